#pragma once

// The pages stream on fixed ports (8080, 8081), so two test programs that start
// those streams cannot run at once on one machine, even from different build
// trees. A test file whose tests start them registers the lock,
// VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock): the program holds a machine-wide
// lock while a test of that file runs (not while CTest only lists them); the lock
// goes with the process. A test program that such a program starts (a test run
// again in a namespace of its own) runs in its turn and takes no lock.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "FileEnvironment.h"

namespace vqxtest
{
class StreamPortLock : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const kHeld = "VQX_STREAM_PORTS_HELD";
        if (std::getenv(kHeld) != nullptr)
            return;
        const int fd = ::open("/tmp/vqx-stream-ports.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0) << "cannot open the stream port lock";
        while (::flock(fd, LOCK_EX) != 0)
        {
        }
        mFd = fd;
        setenv(kHeld, "1", 1);
    }

private:
    int mFd = -1;
};
} // namespace vqxtest
