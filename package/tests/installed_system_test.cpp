// The programs as the package installs them, started from a private root's install
// folder (through the emulator when the package is for the board and this machine
// is not): Velquo in simulation with the panel peer and a scripted lab host, and the
// I/O controller against a broker of its own.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "DcsHostJob.h"
#include "DcsPeer.h"
#include "PackageTestSupport.h"
#include "PanelPeerProcess.h"
#include "StreamPortLock.h"
#include "VelquoProcess.h"

using namespace packagetest;

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
class InstalledPrograms : public PrivateRoot
{
protected:
    void SetUp() override
    {
        PrivateRoot::SetUp();
        // An installed system's folder would take the program over (it changes into it).
        if (fs::exists("/opt/kestova/velquo"))
            GTEST_SKIP() << "/opt/kestova/velquo exists on this machine";
        ASSERT_EQ(Dpkg({"--install", kDeb}).status, 0);
    }
};

TEST_F(InstalledPrograms, VelquoReachesReadyAndDownloadsAJobFromTheLabHost)
{
    const auto broker = vqxtest::AmqpBrokerFromEnvironment();
    if (!broker)
        GTEST_SKIP() << "no RabbitMQ node: run the tests through scripts/with-brokers.sh";
    setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
    vqxtest::PanelPeerProcess panel(*broker, VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py", UXWIRE_GEN_PY);

    const fs::path jobs = mRoot.Path() / "hostjobs";
    fs::create_directories(jobs);
    DcsHostJob::Packet(400)->WritePacket((jobs / "4711.job").string(), false);
    DcsPeer::Peer host("host", {"--listen", "0", "--jobs", jobs.string(), "--sessions", "3"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    WriteFile(Home() / "setup/machine.xml", velquotest::WorkingFolder::MachineXml("true"));
    WriteFile(Home() / "setup/commPreferences.xml", "<?xml version=\"1.0\"?>\n<root><Ethernet>"
                                                    "<PortEnabled valid=\"yes\" empty=\"no\">true</PortEnabled>"
                                                    "<DcsRoleType valid=\"yes\" empty=\"no\">0</DcsRoleType>"
                                                    "<Connection valid=\"yes\" empty=\"no\">5</Connection>"
                                                    "<IpAddress valid=\"yes\" empty=\"no\">127.0.0.1</IpAddress>"
                                                    "<Port valid=\"yes\" empty=\"no\">" +
                                                        std::to_string(port) + "</Port></Ethernet></root>\n");

    velquotest::Velquo velquo(Home(), (Home() / "bin/Velquo").string(), {});
    ASSERT_TRUE(velquo.WaitFor("Start Cycle")) << velquo.Output();
    // A fresh install restores the process data files from the factory set and asks
    // the operator to confirm; the start-up is over when its log is gone.
    ASSERT_TRUE(velquotest::ConfirmRestoredProcessFiles(panel)) << velquo.Output();
    ASSERT_TRUE(velquotest::WaitUntil([&] { return !fs::exists(Home() / "logs/StartupLog.log"); })) << velquo.Output();
    ASSERT_TRUE(velquotest::WaitUntil([&] {
        return ReadFile(Home() / "logs/cycle.log").find("state: READY") != std::string::npos;
    })) << ReadFile(Home() / "logs/cycle.log");
    ASSERT_TRUE(velquotest::LogInAsTech(panel));

    panel.Send("amqp://page_production_StringJobNumber_Value", "4711");
    EXPECT_TRUE(host.WaitFor("SENT ", 120000));
    // The job's pupil distance on the production page.
    EXPECT_FALSE(velquotest::NextPanelValue(panel, "page_production_right_leftcol_IPD_Value", "32.0").empty())
        << velquo.Output();
    velquo.Signal(SIGTERM);
    EXPECT_EQ(velquo.Finish(), 0) << velquo.Output();
}

// The controller talks to the broker on 127.0.0.1:1883, a fixed port: it runs in
// network and process namespaces of their own, with a mosquitto of its own there,
// all of it ended with the namespace. Without the machine's I2C bus its chips retry
// and say why on the broker, beside the rest of its tree; the subscriber ends once it
// has seen both, or after two minutes.
TEST_F(InstalledPrograms, TheControllerPublishesItsTreeAndWhyItsChipsDoNotAnswer)
{
    const std::string script = "ip link set lo up && "
                               "printf 'listener 1883 127.0.0.1\\nallow_anonymous true\\n' >\"$CONF\" && "
                               "{ /usr/sbin/mosquitto -c \"$CONF\" >/dev/null 2>&1 & } && "
                               "until (exec 3<>/dev/tcp/127.0.0.1/1883) 2>/dev/null; do sleep 0.05; done && "
                               "{ \"$@\" >/dev/null 2>&1 & } && "
                               "mosquitto_sub -h 127.0.0.1 -p 1883 -t 'vqx/#' -v -W 120 | "
                               "awk '/A3959@chuck\\/_currentState /{a=1} /_lastError Unable to open the i2c bus/{b=1} "
                               "{print} a && b {exit}'";
    setenv("CONF", (mRoot.Path() / "mosquitto.conf").c_str(), 1);
    std::vector<std::string> argv = {"unshare", "--net", "--pid", "--fork", "--kill-child",
                                     "bash",    "-c",    script,  "bash"};
    for (const std::string& word : vqxtest::Emulated({(Home() / "bin/nuvrel-plc").string()}))
        argv.push_back(word);
    const Result published = Exec(argv);
    ASSERT_EQ(published.status, 0) << published.out;
    for (const char* line :
         {"vqx/hardware/A3959@chuck/_currentState ", "/_lastError Unable to open the i2c bus: /dev/i2c-1"})
        EXPECT_NE(published.out.find(line), std::string::npos) << line << " missing in:\n" << published.out;
}
} // namespace
