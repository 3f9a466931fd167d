#pragma once

// The pages stream on fixed ports (8080, 8081), so two test programs that start
// those streams cannot run at once on one machine, even from different build
// trees. A test file whose tests start them registers the lock,
// VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock): the program holds a machine-wide
// lock while a test of that file runs (not while CTest only lists them); the lock
// goes with the process. A test program that such a program starts (a test run
// again in a namespace of its own) runs in its turn and takes no lock. A wait for
// the lock is written to the test's output, so that a test's own time shows apart
// from the turns of other runs on the machine.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
        const auto asked = std::chrono::steady_clock::now();
        while (::flock(fd, LOCK_EX) != 0)
        {
        }
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - asked;
        if (waited > std::chrono::milliseconds(100))
            std::printf("waited %.1f s for the stream port lock\n", waited.count());
        mFd = fd;
        setenv(kHeld, "1", 1);
    }

private:
    int mFd = -1;
};
} // namespace vqxtest
