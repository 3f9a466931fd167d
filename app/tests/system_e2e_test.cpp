// The whole system the way a lab uses it: the brokers on loopback, Velquo in
// simulation, the panel peer as the operator, a scripted lab host serving jobs.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "MjpegPeers.h"
#include "PanelPeerProcess.h"
#include "ReadmeBlocks.h"
#include "StreamPortLock.h"
#include "VelquoProcess.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
namespace fs = std::filesystem;
using velquotest::Velquo;
using velquotest::WorkingFolder;

const char* const kUsers = "amqp://pagehome_usr_Management__";

class SystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            GTEST_SKIP() << "no RabbitMQ node: run the tests through scripts/with-brokers.sh";
        setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
        mPeer = std::make_unique<vqxtest::PanelPeerProcess>(*broker, VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py",
                                                            UXWIRE_GEN_PY);
        // The exit page ends the program with "pkill Velquo", which on a shared test
        // machine would end every program of that name: a stand-in on the path ends
        // only the program that ran it.
        mFolder.Write("bin/pkill", "#!/bin/sh\n[ \"$1\" = Velquo ] && kill -TERM $PPID\nexit 0\n");
        fs::permissions(mFolder.Path() / "bin/pkill", fs::perms::owner_all);
        static const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((mFolder.Path() / "bin").string() + ":" + path).c_str(), 1);
    }

    // The published home page's fields (skipping the other pages).
    vqxtest::PanelPeerProcess::Fields HomePage() { return Pages({"home"})["home"]; }

    // The fields of the next published pages of the ids, by id (skipping the other
    // pages); a page that did not come is missing.
    std::map<std::string, vqxtest::PanelPeerProcess::Fields> Pages(const std::set<std::string>& ids)
    {
        std::map<std::string, vqxtest::PanelPeerProcess::Fields> pages;
        while (pages.size() < ids.size())
        {
            auto page = mPeer->Next("publishPage", 120);
            if (page.empty())
                break;
            if (ids.count(page["id"]) != 0)
                pages.emplace(page["id"], std::move(page));
        }
        return pages;
    }

    // Started, with the panel published and the machine start-up finished.
    void WaitUntilReady(Velquo& velquo, bool freshFolder)
    {
        ASSERT_TRUE(velquo.WaitFor("Start Cycle")) << velquo.Output();
        if (freshFolder)
        {
            ASSERT_TRUE(velquotest::ConfirmRestoredProcessFiles(*mPeer)) << velquo.Output();
        }
        ASSERT_TRUE(velquotest::WaitUntil([&] { return !mFolder.Exists("logs/StartupLog.log"); })) << velquo.Output();
    }

    // The program applies each panel write on a thread of its own, so writes sent at
    // once may take effect in any order: each one is sent once the one before has
    // come back to the panel, as an operator's typing and pressing come one by one.
    void LogIn()
    {
        mPeer->Send(std::string(kUsers) + "UserSelection_Value", "1");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, "pagehome_usr_Management__UserSelection_Value", "1").empty());
        mPeer->Send(std::string(kUsers) + "Password_Value", "514066");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, "pagehome_usr_Management__Password_Value", "514066").empty());
        mPeer->Send(std::string(kUsers) + "Command_Value", "VERIFY");
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "pagehome_usr_Management__UserLevel_Value", "1").empty());
    }

    WorkingFolder mFolder;
    std::unique_ptr<vqxtest::PanelPeerProcess> mPeer;
};

TEST_F(SystemTest, AJobFromTheLabHostReachesTheProductionPageAndTheSettingsOutliveTheRun)
{
    fs::create_directories(mFolder.Path() / "hostjobs");
    DcsHostJob::Packet(400)->WritePacket((mFolder.Path() / "hostjobs/4711.job").string(), false);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", (mFolder.Path() / "hostjobs").string(), "--sessions", "3"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    // The lab host on the Ethernet set, the blocker as its device: the README's example,
    // on the port the scripted host took.
    std::string settings = velquotest::ReadmeBlock("<Connection valid=\"yes\" empty=\"no\">5</Connection>");
    const std::string readmePort = ">33512</Port>";
    ASSERT_NE(settings.find(readmePort), std::string::npos) << settings;
    settings.replace(settings.find(readmePort), readmePort.size(), ">" + std::to_string(port) + "</Port>");
    mFolder.Write("setup/commPreferences.xml", settings);

    std::string timeoutUri;
    {
        Velquo velquo(mFolder, {});
        auto home = HomePage();
        timeoutUri = home["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        ASSERT_NO_FATAL_FAILURE(LogIn());

        mPeer->Send(timeoutUri, "17");
        mPeer->Send("amqp://page_production_StringJobNumber_Value", "4711");
        EXPECT_TRUE(host.WaitFor("SENT ", 60000));
        // The job's own values reach the panel.
        // The job's pupil distances (32 and 31.5 mm) on the production page.
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_right_leftcol_IPD_Value", "32.0").empty())
            << velquo.Output();
        EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, "page_production_left_leftcol_IPD_Value", "31.5").empty());

        const std::string frames = (mFolder.Path() / "frames").string();
        fs::create_directories(frames);
        const auto reply = hmitest::FetchMjpeg(8080, "/bgr", 1, frames);
        EXPECT_EQ(reply.status, 200) << reply.error;
        ASSERT_EQ(reply.frames.size(), 1u) << reply.error;
        EXPECT_GT(fs::file_size(reply.frames[0]), 100u);

        mPeer->Send("amqp://page_exit_Command_Value", "EXIT");
        EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    }
    EXPECT_NE(mFolder.Read("setup/graphicalpreferences.xml").find(">17</BirdViewTimeout>"), std::string::npos);

    // The second start publishes what the first one saved.
    Velquo again(mFolder, {});
    EXPECT_EQ(HomePage()["pageHome.birdviewTimeout.value"], "17");
    WaitUntilReady(again, false);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Finish(), 0) << again.Output();
}

TEST_F(SystemTest, AKillDuringSettingChangesLeavesEverySetupFileLoadable)
{
    std::string timeoutUri;
    {
        Velquo velquo(mFolder, {});
        timeoutUri = HomePage()["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        for (int i = 0; i < 100; ++i)
            mPeer->Send(timeoutUri, std::to_string(i % 30));
        velquo.Signal(SIGKILL);
        EXPECT_EQ(velquo.Finish(), -1);
    }
    // Every setup file is whole: some hold more than one top-level element, so each is
    // read as a fragment.
    std::vector<std::string> check{"/usr/bin/python3", "-c",
                                   "import re, sys, xml.etree.ElementTree as E\n"
                                   "for f in sys.argv[1:]:\n"
                                   "    t = open(f, encoding='utf-8-sig').read()\n"
                                   "    t = re.sub(r'^\\s*<\\?xml[^>]*\\?>', '', t)\n"
                                   "    try:\n"
                                   "        assert t.strip(), 'empty'\n"
                                   "        E.fromstring('<w>' + t + '</w>')\n"
                                   "    except Exception as e:\n"
                                   "        print(f, e)\n"};
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mFolder.Path() / "setup"))
        if (entry.path().extension() == ".xml")
        {
            check.push_back(entry.path().string());
            ++count;
        }
    ASSERT_GT(count, 10u);
    vqxtest::ChildProcess parse(check, true);
    EXPECT_EQ(parse.ReadAll(), "");
    EXPECT_EQ(parse.Wait(), 0);

    // The next start takes every file as it is: nothing is restored from the factory
    // set, and the setting holds one of the values sent (or the one before).
    Velquo again(mFolder, {});
    const std::string value = HomePage()["pageHome.birdviewTimeout.value"];
    EXPECT_TRUE(value == "5" || (std::atoi(value.c_str()) >= 0 && std::atoi(value.c_str()) < 30)) << value;
    WaitUntilReady(again, false);
    EXPECT_EQ(again.Output().find("Some process data files have been restored"), std::string::npos);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Finish(), 0);
}

// The widget field of a published page whose value URI ends in the suffix: the key of
// its value ("....currentValue.value"), empty when the page has none.
std::string FieldEndingIn(const vqxtest::PanelPeerProcess::Fields& page, const std::string& suffix)
{
    for (const auto& [key, value] : page)
    {
        const std::string uriKey = ".value_URI";
        if (key.size() > uriKey.size() && key.compare(key.size() - uriKey.size(), uriKey.size(), uriKey) == 0 &&
            value.size() > suffix.size() && value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0)
            return key.substr(0, key.size() - uriKey.size()) + ".value";
    }
    return std::string();
}

// Typing errors on the panel: each is refused with a line, the panel is given back
// the value held, and that value is the one the stored file keeps for the next start.
TEST_F(SystemTest, AMistypedSettingGoesBackToTheValueHeldWhichOutlivesTheRun)
{
    std::string timeoutUri;
    std::string shiftKey;
    std::string shiftUri;
    {
        Velquo velquo(mFolder, {});
        auto pages = Pages({"home", "cyclepreferences"});
        shiftKey = FieldEndingIn(pages["cyclepreferences"], "_XOffset_Value");
        ASSERT_FALSE(shiftKey.empty());
        shiftUri = pages["cyclepreferences"][shiftKey + "_URI"];
        timeoutUri = pages["home"]["pageHome.birdviewTimeout.value_URI"];
        ASSERT_FALSE(timeoutUri.empty());
        WaitUntilReady(velquo, true);
        ASSERT_NO_FATAL_FAILURE(LogIn());

        mPeer->Send(timeoutUri, "17");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, timeoutUri, "17").empty());
        mPeer->Send(shiftUri, "2.5");
        ASSERT_FALSE(velquotest::NextPanelValue(*mPeer, shiftUri, "2.500000").empty());
        const std::vector<std::pair<std::string, std::vector<std::string>>> mistyped{
            {timeoutUri, {"45", "1e999", "nan", "x"}}, {shiftUri, {"1e999", "nan", "-999", "x"}}};
        for (const auto& [uri, texts] : mistyped)
        {
            const std::string held = uri == timeoutUri ? "17" : "2.500000";
            for (const std::string& text : texts)
            {
                mPeer->Send(uri, text);
                EXPECT_FALSE(velquotest::NextPanelValue(*mPeer, uri, held, 10).empty()) << uri << " <- " << text;
            }
        }
        EXPECT_TRUE(velquo.WaitFor("refused a write of " + timeoutUri + ": the value \"45\" is outside -1 to 30"));
        EXPECT_TRUE(velquo.WaitFor("refused a write of " + shiftUri + ": the value \"nan\" is not a number"));

        mPeer->Send("amqp://page_exit_Command_Value", "EXIT");
        EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
    }
    // Each element as stored: valid, with the value held.
    const std::string stored = mFolder.Read("setup/graphicalpreferences.xml");
    for (const auto& [name, value] : {std::make_pair("BirdViewTimeout", "17"), std::make_pair("XOffset", "2.500000")})
    {
        const size_t start = stored.find(std::string("<") + name + " ");
        const size_t end = stored.find(std::string("</") + name + ">", start);
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << stored;
        const std::string element = stored.substr(start, end - start);
        EXPECT_NE(element.find("valid=\"yes\""), std::string::npos) << element;
        EXPECT_EQ(element.substr(element.find('>') + 1), value) << element;
    }

    Velquo again(mFolder, {});
    auto pages = Pages({"home", "cyclepreferences"});
    EXPECT_EQ(pages["cyclepreferences"][shiftKey], "2.5");
    EXPECT_EQ(pages["home"]["pageHome.birdviewTimeout.value"], "17");
    WaitUntilReady(again, false);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Finish(), 0) << again.Output();
}
} // namespace
