// Velquo started from a private root's install folder, under strace: in simulation
// (the command-line test mode) and in the translation export mode. The program finds
// its library in the tree and reads and writes only below its working folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "PackageTestSupport.h"
#include "StreamPortLock.h"

using namespace packagetest;

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

// The package tests share the private root; this file's tests have a suite of their own.
class InstalledTree : public PrivateRoot
{
};

TEST_F(InstalledTree, VelquoRunsFromTheInstalledTreeAlone)
{
    // An installed system's folder would take the program over (it changes into it).
    if (fs::exists("/opt/kestova/velquo"))
        GTEST_SKIP() << "/opt/kestova/velquo exists on this machine";
    ASSERT_EQ(Dpkg({"--install", kDeb}).status, 0);
    WriteFile(Home() / "setup/machine.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware><SimulationMode "
                                            "valid=\"yes\" empty=\"no\">true</SimulationMode></hardware></root>\n");
    fs::remove_all(Home() / "lang");
    setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);

    for (const std::string mode : {"--cmd", "--xliff"})
    {
        const fs::path trace = mRoot.Path() / ("trace" + mode);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        const fs::path previous = fs::current_path();
        fs::current_path(Home());
        std::vector<std::string> argv = {"strace", "-f", "-qq", "-e", "trace=%file", "-o", trace.string()};
        for (const std::string& word : vqxtest::Emulated({(Home() / "bin/Velquo").string(), mode}))
            argv.push_back(word);
        vqxtest::ChildProcess velquo(argv, true, input[0]);
        fs::current_path(previous);
        close(input[0]);
        if (mode == "--cmd")
        {
            std::optional<std::string> line;
            while ((line = velquo.ReadLine(std::chrono::seconds(120))) &&
                   line->find("Test command line") == std::string::npos)
            {
            }
            ASSERT_TRUE(line) << "no command-line test prompt";
            ASSERT_EQ(write(input[1], "7\n", 2), 2);
        }
        close(input[1]);
        const std::string out = velquo.ReadAll();
        const int status = velquo.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mode << ": " << out;

        // Every absolute path below /opt the program touched lies in the private
        // root; the only look at the real install folder is the change into it,
        // which fails here and leaves the program in the tree.
        std::istringstream lines(ReadFile(trace));
        bool libraryFromTree = false;
        for (std::string line; std::getline(lines, line);)
        {
            if (line.find("libuxwire.so") != std::string::npos && line.find(" = -1 ") == std::string::npos)
                libraryFromTree = line.find("\"" + mRoot.Path().string() + "/") != std::string::npos;
            const size_t at = line.find("\"/opt/");
            if (at == std::string::npos)
                continue;
            EXPECT_TRUE(line.find("chdir(\"/opt/kestova/velquo/\")") != std::string::npos &&
                        line.find("= -1 ENOENT") != std::string::npos)
                << mode << " outside the tree: " << line;
        }
        EXPECT_TRUE(libraryFromTree) << mode << ": libuxwire.so not loaded from the tree";
    }
    // The start-up counter and the export landed in the tree's working folder.
    EXPECT_TRUE(fs::exists(Home() / "logs/StartupLog.log"));
    EXPECT_TRUE(fs::exists(Home() / "lang/Velquo.fr.xliff"));
}
