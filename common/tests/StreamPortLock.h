#pragma once

// The pages stream on fixed ports (8080, 8081), so two test programs that start
// those streams cannot run at once on one machine, even from different build
// trees. A test file whose tests start them registers the lock,
// VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock): the program holds a machine-wide
// lock while a test of that file runs (not while CTest only lists them); the lock
// goes with the process.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileEnvironment.h"

namespace vqxtest
{
class StreamPortLock : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const int fd = ::open("/tmp/vqx-stream-ports.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0) << "cannot open the stream port lock";
        while (::flock(fd, LOCK_EX) != 0)
        {
        }
        mFd = fd;
    }

private:
    int mFd = -1;
};
} // namespace vqxtest
