#pragma once

// What the package tests share: running the Debian tools, temporary folders, the
// two built packages and a private root that dpkg installs into.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "VqxVersion.h"

namespace packagetest
{
namespace fs = std::filesystem;
struct Result
{
    int status = -1;
    std::string out;
};

// Runs a program (never through a shell) and keeps its standard output.
inline Result Exec(const std::vector<std::string>& argv)
{
    vqxtest::ChildProcess child(argv, true);
    Result result;
    result.out = child.ReadAll();
    const int status = child.Wait();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The architecture the package was built for: a cross build's is not this machine's.
inline std::string Arch()
{
    return VQX_DEB_ARCH;
}

inline std::string DebOf(const std::string& folder, const std::string& version)
{
    return folder + "/velquo-app_" + version + "_" + Arch() + ".deb";
}

inline const std::string kDeb = DebOf(VQX_DEB_DIR, VQX_VERSION);
inline const std::string kOlderDeb = DebOf(VQX_DEB_DIR "/older", VQX_DEB_OLDER_VERSION);
inline const std::string kHome = "opt/kestova/velquo";

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder below the system's temporary folder, removed afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vqx-package-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// The line of "dpkg-deb --contents" for one path: mode, owner, size, date, path.
inline std::string ContentsLine(const std::string& contents, const std::string& path)
{
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.rfind(" ./");
        if (at != std::string::npos && line.substr(at + 3) == path)
            return line;
    }
    return "";
}

// dpkg itself installs, upgrades, removes and purges in a private root; the
// maintainer scripts act on that root (DPKG_ROOT) and leave the live system alone.
// The root takes a package for the board as well as one for this machine.
class PrivateRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log"})
            fs::create_directories(mRoot.Path() / folder);
        WriteFile(mRoot.Path() / "var/lib/dpkg/status", "");
        WriteFile(mRoot.Path() / "var/lib/dpkg/available", "");
    }

    Result Dpkg(const std::vector<std::string>& action)
    {
        std::vector<std::string> argv = {"dpkg",
                                         "--root=" + mRoot.Path().string(),
                                         "--force-script-chrootless",
                                         "--force-depends",
                                         "--force-architecture",
                                         "--log=/dev/null"};
        argv.insert(argv.end(), action.begin(), action.end());
        return Exec(argv);
    }

    fs::path Home() const { return mRoot.Path() / kHome; }

    TempFolder mRoot;
};
} // namespace packagetest
