// The Debian package as the build makes it, read with the Debian tools themselves:
// dpkg-deb and lintian on the file, dpkg installing into a private root, and apt
// listing a local repository through a private configuration. Nothing is installed
// on this machine.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppPackageVersionInfo.h"
#include "AptPackage.h"
#include "PackageTestSupport.h"
#include "PageHome.h"

using namespace packagetest;

TEST(DebianPackage, CarriesTheShownVersionAndDeclaresWhatTheProgramsNeed)
{
    ASSERT_TRUE(fs::exists(kDeb)) << kDeb;
    EXPECT_EQ(Exec({"dpkg-deb", "--field", kDeb, "Package"}).out, "velquo-app\n");
    // The version the home page shows is the package's.
    EXPECT_EQ(Exec({"dpkg-deb", "--field", kDeb, "Version"}).out, std::string(PageHome::kVersion) + "\n");
    EXPECT_EQ(Exec({"dpkg-deb", "--field", kDeb, "Architecture"}).out, Arch() + "\n");

    // Declared, not bundled: the brokers, the tools of the update page and the
    // libraries the programs link (found by dpkg-shlibdeps).
    const std::string depends = Exec({"dpkg-deb", "--field", kDeb, "Depends"}).out;
    for (const char* package : {"mosquitto", "rabbitmq-server", "unzip", "sudo", "libthrift", "librabbitmq",
                                "libpaho-mqtt", "libgpiod", "libi2c", "libc6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " missing in: " << depends;

    // Broker settings are configuration files: an administrator's edit survives.
    const std::string conffiles = Exec({"dpkg-deb", "--info", kDeb, "conffiles"}).out;
    EXPECT_NE(conffiles.find("/etc/mosquitto/conf.d/velquo.conf"), std::string::npos) << conffiles;
    EXPECT_NE(conffiles.find("/etc/rabbitmq/conf.d/50-velquo.conf"), std::string::npos) << conffiles;
}

// Every library the packed programs and libuxwire load (their NEEDED entries) comes
// from a package that Depends names: the package database of the system they were
// built against (the cross build's sysroot) tells which package holds each one.
TEST(DebianPackage, DependsOnThePackageOfEveryLibraryTheProgramsLoad)
{
    TempFolder tree;
    ASSERT_EQ(Exec({"dpkg-deb", "-x", kDeb, tree.Path().string()}).status, 0);
    const std::string depends = Exec({"dpkg-deb", "--field", kDeb, "Depends"}).out;
    std::set<std::string> named;
    std::istringstream entries(depends);
    for (std::string entry; std::getline(entries, entry, ',');)
    {
        std::istringstream words(entry);
        std::string name;
        words >> name;
        named.insert(name);
    }
    const std::string admindir = std::string(VQX_DEB_SYSROOT) + "/var/lib/dpkg";
    int libraries = 0;
    for (const char* file : {"bin/Velquo", "bin/nuvrel-plc", "lib/libuxwire.so"})
    {
        std::istringstream dynamic(Exec({"readelf", "--dynamic", (tree.Path() / kHome / file).string()}).out);
        for (std::string line; std::getline(dynamic, line);)
        {
            const size_t open = line.find("(NEEDED)");
            if (open == std::string::npos)
                continue;
            const std::string soname = line.substr(line.find('[') + 1, line.find(']') - line.find('[') - 1);
            if (soname == "libuxwire.so")
                continue;
            std::string owner;
            for (const char* folder : {"/lib/", "/usr/lib/"})
            {
                const Result found = Exec({"dpkg-query", "--admindir=" + admindir, "--search",
                                           folder + std::string(VQX_DEB_MULTIARCH) + "/" + soname});
                if (found.status == 0)
                    owner = found.out.substr(0, found.out.find_first_of(":,"));
            }
            ASSERT_FALSE(owner.empty()) << soname << " of " << file << " belongs to no package";
            EXPECT_EQ(named.count(owner), 1u)
                << owner << " (" << soname << " of " << file << ") missing in: " << depends;
            ++libraries;
        }
    }
    EXPECT_GT(libraries, 10);
}

TEST(DebianPackage, InstallsProgramsFactorySetAndUnitsWithPlainModes)
{
    const Result contents = Exec({"dpkg-deb", "--contents", kDeb});
    ASSERT_EQ(contents.status, 0);
    const struct
    {
        std::string path;
        std::string mode;
    } expected[] = {
        {kHome + "/bin/nuvrel-plc", "-rwxr-xr-x root/root"},
        {kHome + "/lib/libuxwire.so", "-rw-r--r-- root/root"},
        {kHome + "/defaults/materials.xml", "-rw-r--r-- root/root"},
        {kHome + "/defaults/process/Standard.xml", "-rw-r--r-- root/root"},
        {kHome + "/defaults/toolCatalog/90825.xml", "-rw-r--r-- root/root"},
        {"usr/share/velquo-app/setup/ChuckStore/Standard.xml", "-rw-r--r-- root/root"},
        {kHome + "/calImages/MACHINE_IDLE.png", "-rw-r--r-- root/root"},
        {kHome + "/calImages/MACHINE_IDLE_FINISHED.png", "-rw-r--r-- root/root"},
        {kHome + "/calImages/InsertBlock.png", "-rw-r--r-- root/root"},
        {"lib/systemd/system/velquo.service", "-rw-r--r-- root/root"},
        {"lib/systemd/system/nuvrel-plc.service", "-rw-r--r-- root/root"},
        {"lib/systemd/system/rabbitmq-server.service.d/velquo-loopback.conf", "-rw-r--r-- root/root"},
        {"lib/systemd/system/epmd.socket.d/velquo-loopback.conf", "-rw-r--r-- root/root"},
        {"etc/mosquitto/conf.d/velquo.conf", "-rw-r--r-- root/root"},
        {"etc/rabbitmq/conf.d/50-velquo.conf", "-rw-r--r-- root/root"},
        {"usr/share/doc/velquo-app/copyright", "-rw-r--r-- root/root"},
        {kHome + "/bin/Velquo", "-rwxr-xr-x root/root"},
        // The translation files, one per text module and language.
        {kHome + "/lang/Velquo.de.xliff", "-rw-r--r-- root/root"},
        {kHome + "/lang/NJob.jp.xliff", "-rw-r--r-- root/root"},
    };
    for (const auto& file : expected)
    {
        const std::string line = ContentsLine(contents.out, file.path);
        EXPECT_EQ(line.substr(0, file.mode.size()), file.mode) << file.path << ": " << line;
    }

    // The machine's own folders are not the package's: dpkg must never own them.
    for (const char* folder : {"setup", "logs", "savedJobs", "backups", "jobs"})
        EXPECT_EQ(contents.out.find(" ./" + kHome + "/" + folder + "/"), std::string::npos) << folder;
}

TEST(DebianPackage, UnitsAndBrokerSettingsKeepEverythingOnThisMachine)
{
    TempFolder tree;
    ASSERT_EQ(Exec({"dpkg-deb", "-x", kDeb, tree.Path().string()}).status, 0);
    const std::string plc = ReadFile(tree.Path() / "lib/systemd/system/nuvrel-plc.service");
    const std::string app = ReadFile(tree.Path() / "lib/systemd/system/velquo.service");
    for (const std::string* unit : {&plc, &app})
    {
        EXPECT_NE(unit->find("WorkingDirectory=/opt/kestova/velquo\n"), std::string::npos) << *unit;
        EXPECT_NE(unit->find("Restart=on-failure\n"), std::string::npos) << *unit;
    }
    EXPECT_NE(plc.find("ExecStart=/opt/kestova/velquo/bin/nuvrel-plc\n"), std::string::npos);
    EXPECT_NE(app.find("ExecStart=/opt/kestova/velquo/bin/Velquo\n"), std::string::npos);
    // The controller comes up first.
    EXPECT_NE(app.find("After=nuvrel-plc.service"), std::string::npos) << app;

    const std::string mosquitto = ReadFile(tree.Path() / "etc/mosquitto/conf.d/velquo.conf");
    EXPECT_NE(mosquitto.find("listener 1883 127.0.0.1\n"), std::string::npos) << mosquitto;
    EXPECT_NE(mosquitto.find("set_tcp_nodelay true\n"), std::string::npos) << mosquitto;
    const std::string rabbit = ReadFile(tree.Path() / "etc/rabbitmq/conf.d/50-velquo.conf");
    EXPECT_NE(rabbit.find("listeners.tcp.default = 127.0.0.1:5672\n"), std::string::npos) << rabbit;
    EXPECT_NE(ReadFile(tree.Path() / "lib/systemd/system/epmd.socket.d/velquo-loopback.conf")
                  .find("ListenStream=127.0.0.1:4369"),
              std::string::npos);
}

TEST(DebianPackage, LintianFindsNoErrorAndEveryOverrideSaysWhy)
{
    // Lintian leaves a cache file in its temporary folder: give it one that goes.
    const TempFolder scratch;
    const Result lintian = Exec({"env", "TMPDIR=" + scratch.Path().string(), "lintian", "--fail-on", "error",
                                 "--tag-display-limit", "0", kDeb});
    EXPECT_EQ(lintian.status, 0) << lintian.out;
    EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;

    // A tag is overridden only below a comment that gives the reason.
    std::istringstream overrides(ReadFile(VQX_PACKAGE_SOURCE_DIR "/debian/lintian-overrides"));
    bool reasoned = false;
    for (std::string line; std::getline(overrides, line);)
    {
        if (line.rfind("#", 0) == 0)
            reasoned = true;
        else if (line.empty())
            reasoned = false;
        else
            EXPECT_TRUE(reasoned) << "override without a reason: " << line;
    }
}

TEST_F(PrivateRoot, UpgradeAndRemoveKeepTheMachinesFilesAndPurgeDeletesThem)
{
    ASSERT_EQ(Dpkg({"--install", kOlderDeb}).status, 0);
    // The configure step made the working folders and seeded the setup.
    for (const char* folder : {"setup", "logs", "savedJobs", "backups", "jobs", "temp"})
        EXPECT_TRUE(fs::is_directory(Home() / folder)) << folder;
    const std::string factoryChuck = ReadFile(mRoot.Path() / "usr/share/velquo-app/setup/ChuckStore/Standard.xml");
    EXPECT_EQ(ReadFile(Home() / "setup/ChuckStore/Standard.xml"), factoryChuck);
    const std::string factoryMaterials = ReadFile(Home() / "defaults/materials.xml");
    ASSERT_FALSE(factoryMaterials.empty());

    // What the machine writes in service, and a factory file changed by hand.
    const std::vector<std::pair<std::string, std::string>> machineFiles = {
        {"setup/ChuckStore/Standard.xml", "<root>the machine's chuck</root>"},
        {"setup/password.xml", "<root>stored code</root>"},
        {"setup/machine.xml", "<root>serial 4711</root>"},
        {"logs/cycle.log", "cycle started"},
        {"savedJobs/1234.job", "job"},
        {"savedJobs/77_p.job", "protected job"},
        {"backups/4711_2026.zip", "archive"},
    };
    for (const auto& [path, text] : machineFiles)
        WriteFile(Home() / path, text);
    WriteFile(Home() / "defaults/materials.xml", "edited");

    ASSERT_EQ(Dpkg({"--install", kDeb}).status, 0);
    EXPECT_EQ(Exec({"dpkg-query", "--admindir=" + (mRoot.Path() / "var/lib/dpkg").string(), "--showformat=${Version}",
                    "--show", "velquo-app"})
                  .out,
              VQX_VERSION);
    for (const auto& [path, text] : machineFiles)
        EXPECT_EQ(ReadFile(Home() / path), text) << "upgrade changed " << path;
    EXPECT_EQ(ReadFile(Home() / "defaults/materials.xml"), factoryMaterials) << "factory files are replaced";

    ASSERT_EQ(Dpkg({"--remove", "velquo-app"}).status, 0);
    EXPECT_FALSE(fs::exists(Home() / "bin/nuvrel-plc"));
    EXPECT_FALSE(fs::exists(Home() / "defaults/materials.xml"));
    for (const auto& [path, text] : machineFiles)
        EXPECT_EQ(ReadFile(Home() / path), text) << "remove changed " << path;
    EXPECT_TRUE(fs::exists(mRoot.Path() / "etc/mosquitto/conf.d/velquo.conf")) << "configuration stays until purge";

    ASSERT_EQ(Dpkg({"--purge", "velquo-app"}).status, 0);
    EXPECT_FALSE(fs::exists(mRoot.Path() / "opt/kestova"));
    EXPECT_FALSE(fs::exists(mRoot.Path() / "etc/mosquitto/conf.d/velquo.conf"));
}

// The maintainer scripts' service handling on a system run by systemd, in a mount
// namespace of its own: /run holds the systemd marker, /opt and the package's share
// folder are empty, and the systemd tools are stand-ins that log their arguments.
class MaintainerScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Exec({"dpkg-deb", "--control", kDeb, (mTemp.Path() / "control").string()}).status, 0);
        for (const char* tool : {"systemctl", "deb-systemd-helper", "deb-systemd-invoke"})
            WriteFile(mTemp.Path() / "bin" / tool,
                      std::string("#!/bin/sh\necho ") + tool + " \"$@\" >>\"$TOOL_LOG\"\n");
        Exec({"chmod", "-R", "0755", (mTemp.Path() / "bin").string()});
    }

    // Runs one script with its arguments and returns the stand-ins' log.
    std::string RunScript(const std::string& script, const std::string& args, bool systemd)
    {
        const std::string log = (mTemp.Path() / "tools.log").string();
        fs::remove(log);
        const std::string body = "set -e; mount -t tmpfs none /run; mount -t tmpfs none /opt; "
                                 "mount -t tmpfs none /usr/share; mkdir -p /usr/share/velquo-app/setup; " +
                                 std::string(systemd ? "mkdir -p /run/systemd/system; " : "") + "TOOL_LOG=" + log +
                                 " PATH=" + (mTemp.Path() / "bin").string() + ":$PATH DPKG_ROOT= sh " +
                                 (mTemp.Path() / "control" / script).string() + " " + args;
        const Result result = Exec({"unshare", "--mount", "--propagation", "private", "sh", "-c", body});
        EXPECT_EQ(result.status, 0) << script << " " << args << ": " << result.out;
        return ReadFile(log);
    }

    TempFolder mTemp;
};

TEST_F(MaintainerScripts, StartOnFirstInstallOnlyAndNeverWithoutSystemd)
{
    const struct
    {
        std::string script;
        std::string args;
        bool systemd;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"postinst",
         "configure",
         true,
         {"deb-systemd-helper enable nuvrel-plc.service", "deb-systemd-helper enable velquo.service",
          "systemctl --system daemon-reload", "deb-systemd-invoke start nuvrel-plc.service velquo.service"},
         {"restart", "stop"}},
        // An upgrade runs under the application's own update page: no restart, which
        // would end the package manager the application started.
        {"postinst", "configure 1.6.2", true, {"systemctl --system daemon-reload"}, {"start", "restart", "stop"}},
        {"postinst", "configure", false, {"deb-systemd-helper enable velquo.service"}, {"start", "daemon-reload"}},
        {"prerm", "upgrade 1.8.0", true, {}, {"stop", "start"}},
        {"prerm", "remove", true, {"deb-systemd-invoke stop velquo.service nuvrel-plc.service"}, {"start"}},
    };
    for (const auto& c : cases)
    {
        const std::string log = RunScript(c.script, c.args, c.systemd);
        for (const auto& call : c.present)
            EXPECT_NE(log.find(call), std::string::npos) << c.script << " " << c.args << ": " << log;
        for (const auto& word : c.absent)
            EXPECT_EQ(log.find(word), std::string::npos) << c.script << " " << c.args << ": " << log;
    }
}

// "apt list -a velquo-app" of a local repository with two versions, through a private
// apt configuration, read by the update page's own parser and version rules.
TEST(PackageRepository, AptListOfTwoBuildsFeedsTheUpdatePagesRules)
{
    TempFolder temp;
    const fs::path repo = temp.Path() / "repo";
    fs::create_directories(repo);
    fs::copy_file(kDeb, repo / fs::path(kDeb).filename());
    fs::copy_file(kOlderDeb, repo / fs::path(kOlderDeb).filename());

    // dpkg-scanpackages names the files relative to its working folder.
    const std::string packages = [&] {
        const std::string cwd = fs::current_path().string();
        fs::current_path(repo);
        const std::string out = Exec({"dpkg-scanpackages", "--multiversion", "."}).out;
        fs::current_path(cwd);
        return out;
    }();
    ASSERT_NE(packages.find("Package: velquo-app"), std::string::npos) << packages;
    WriteFile(repo / "Packages", packages);

    for (const char* folder : {"state/lists/partial", "cache/archives/partial", "parts", "sources.list.d", "prefs.d"})
        fs::create_directories(temp.Path() / folder);
    WriteFile(temp.Path() / "status", "");
    WriteFile(temp.Path() / "sources.list", "deb [trusted=yes] file:" + repo.string() + " ./\n");
    const std::vector<std::string> privateApt = {
        "-o", "Dir::Etc::SourceList=" + (temp.Path() / "sources.list").string(),
        "-o", "Dir::Etc::SourceParts=" + (temp.Path() / "sources.list.d").string(),
        "-o", "Dir::Etc::Parts=" + (temp.Path() / "parts").string(),
        "-o", "Dir::Etc::PreferencesParts=" + (temp.Path() / "prefs.d").string(),
        "-o", "Dir::State=" + (temp.Path() / "state").string(),
        "-o", "Dir::State::status=" + (temp.Path() / "status").string(),
        "-o", "Dir::Cache=" + (temp.Path() / "cache").string(),
        "-o", "APT::Sandbox::User=root",
        "-o", "Debug::NoLocking=true"};
    std::vector<std::string> update = {"apt-get", "-q"};
    update.insert(update.end(), privateApt.begin(), privateApt.end());
    update.push_back("update");
    ASSERT_EQ(Exec(update).status, 0);
    std::vector<std::string> list = {"apt"};
    list.insert(list.end(), privateApt.begin(), privateApt.end());
    list.insert(list.end(), {"list", "-a", "velquo-app"});
    const Result listed = Exec(list);
    ASSERT_EQ(listed.status, 0) << listed.out;

    const std::vector<AptPackage> records = AptPackage::ParseList(listed.out);
    ASSERT_EQ(records.size(), 2u) << listed.out;
    std::vector<std::string> versions;
    for (const AptPackage& record : records)
    {
        EXPECT_EQ(record.name, "velquo-app") << listed.out;
        EXPECT_EQ(record.architecture, Arch()) << listed.out;
        EXPECT_FALSE(record.suite.empty()) << listed.out;
        versions.push_back(record.version);
    }
    // apt lists the newest first.
    EXPECT_EQ(versions, (std::vector<std::string>{VQX_VERSION, VQX_DEB_OLDER_VERSION})) << listed.out;

    // The new-only filter keeps the running version and drops the older build.
    const AppPackageVersionInfo running(PageHome::kVersion);
    EXPECT_FALSE(AppPackageVersionInfo(versions[0]) < running);
    EXPECT_TRUE(AppPackageVersionInfo(versions[1]) < running);
}
