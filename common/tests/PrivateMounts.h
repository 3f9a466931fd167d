#pragma once

// Tests that need a small file system of their own, to fill it up, run in a mount
// namespace of their own: the test runs itself again under "unshare --mount", where
// it mounts tiny tmpfs instances over folders of its working tree. They are seen by
// that run and the programs it starts only, and go with it. Mounting needs root,
// which the tests have; elsewhere such a test is skipped.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace vqxtest
{
enum class MountNamespace
{
    Inside,        // this run is the one in the namespace: go on with the test
    RanInside,     // the test ran in the namespace; its failures are this run's
    SkippedInside, // the test ran in the namespace and skipped itself there
    Unavailable,   // no namespace may be made here
};

// Outside the namespace, runs the current test again inside one (its output passed
// on when it fails) and tells how it went; inside, gives Inside.
inline MountNamespace RunInPrivateMounts()
{
    static const char* const kMarker = "VQX_PRIVATE_MOUNTS";
    if (std::getenv(kMarker) != nullptr)
        return MountNamespace::Inside;
    {
        ChildProcess probe({"unshare", "--mount", "--propagation", "private", "true"});
        const int status = probe.Wait();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return MountNamespace::Unavailable;
    }
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    setenv(kMarker, "1", 1);
    ChildProcess run({"unshare", "--mount", "--propagation", "private",
                      std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name},
                     true);
    unsetenv(kMarker);
    std::string output;
    while (auto line = run.ReadLine(std::chrono::hours(1)))
        output += *line + "\n";
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output.find("[  SKIPPED ]") != std::string::npos ? MountNamespace::SkippedInside : MountNamespace::RanInside;
}

// A tmpfs of the given size over a folder (made when missing), holding a copy of
// what the folder held; unmounted by the destructor, which leaves the folder as it
// was before. Fill takes every free byte, Free gives them back.
class Tmpfs
{
public:
    Tmpfs(std::filesystem::path folder, std::size_t kib) : mFolder(std::move(folder))
    {
        namespace fs = std::filesystem;
        fs::create_directories(mFolder);
        const fs::path aside = mFolder.string() + ".aside";
        fs::copy(mFolder, aside, fs::copy_options::recursive);
        const std::string options = "size=" + std::to_string(kib) + "k";
        if (mount("tmpfs", mFolder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            throw std::runtime_error("cannot mount a tmpfs over " + mFolder.string() + ": " + std::strerror(errno));
        fs::copy(aside, mFolder, fs::copy_options::recursive);
        fs::remove_all(aside);
    }
    ~Tmpfs()
    {
        Free();
        umount2(mFolder.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    void Fill() const
    {
        const int fd = open(FillPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << FillPath();
        const std::vector<char> block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0)
        {
        }
        const int reason = errno;
        close(fd);
        ASSERT_EQ(reason, ENOSPC) << FillPath();
    }
    void Free() const
    {
        std::error_code ignored;
        std::filesystem::remove(FillPath(), ignored);
    }

private:
    std::string FillPath() const { return (mFolder / ".fill").string(); }

    std::filesystem::path mFolder;
};
} // namespace vqxtest
