// The simulation started the way the README tells a newcomer: its own command, run
// from the checkout on the build these tests come from, then a panel service on the
// address the script prints, a viewer on the production stream, and Ctrl-C.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "ChildProcess.h"
#include "MjpegPeers.h"
#include "PanelPeerProcess.h"
#include "ReadmeBlocks.h"
#include "StreamPortLock.h"
#include "VelquoProcess.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
namespace fs = std::filesystem;

// The script in a session of its own, as a terminal runs a job: Ctrl-C is a SIGINT to
// its whole process group. Ended that way by the destructor too, so that the script
// still stops the brokers it started.
class RunSim
{
public:
    explicit RunSim(const std::string& command)
    {
        const fs::path previous = fs::current_path();
        fs::current_path(VQX_SOURCE_DIR);
        std::vector<std::string> argv{"setsid"};
        for (std::size_t start = 0, end; start < command.size(); start = end + 1)
        {
            end = command.find_first_of(" \n", start);
            if (end == std::string::npos)
                end = command.size();
            if (end > start)
                argv.push_back(command.substr(start, end - start));
        }
        mProcess = std::make_unique<vqxtest::ChildProcess>(argv, true);
        fs::current_path(previous);
    }

    ~RunSim()
    {
        if (mProcess->Pid() > 0)
        {
            Interrupt();
            if (!mProcess->WaitFor(std::chrono::seconds(120)))
                kill(-mProcess->Pid(), SIGTERM);
        }
    }

    void Interrupt() { kill(-mProcess->Pid(), SIGINT); }

    // The script's output up to the line that starts with the prefix; that line.
    std::string WaitFor(const std::string& prefix)
    {
        for (;;)
        {
            const auto line = mProcess->ReadLine(std::chrono::seconds(600));
            if (!line)
                return std::string();
            mOutput += *line + "\n";
            if (line->find(prefix) != std::string::npos)
                return *line;
        }
    }

    std::string Rest() { return mOutput += mProcess->ReadAll(); }
    vqxtest::ChildProcess& Process() { return *mProcess; }

private:
    std::unique_ptr<vqxtest::ChildProcess> mProcess;
    std::string mOutput;
};

TEST(RunSimTest, TheReadmesCommandStartsTheSimulationForAPanelServiceAndCtrlCEndsIt)
{
    const std::string command = velquotest::ReadmeBlock("scripts/run-sim.sh");
    ASSERT_EQ(command, "bash scripts/run-sim.sh\n");

    std::string pattern = (fs::temp_directory_path() / "vqx-runsim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // The build these tests belong to: "<build>/app/Velquo".
    setenv("VQX_BUILD_DIR", fs::path(VQX_VELQUO).parent_path().parent_path().c_str(), 1);
    setenv("VQX_SIM_DIR", (folder / "sim-work").c_str(), 1);
    {
        RunSim script(command);
        // A configured build is not configured again.
        EXPECT_NE(script.WaitFor("run-sim: ").find("is configured"), std::string::npos) << script.Rest();
        const std::string url = script.WaitFor("Panel broker (AMQP):");
        const std::string prefix = "amqp://127.0.0.1:";
        ASSERT_NE(url.find(prefix), std::string::npos) << script.Rest();
        const int port = std::atoi(url.c_str() + url.find(prefix) + prefix.size());
        ASSERT_FALSE(script.WaitFor("Press Ctrl-C to stop.").empty()) << script.Rest();

        // A panel service on the printed broker gets the pages.
        vqxtest::PanelPeerProcess panel(vqxtest::AmqpBroker{"127.0.0.1", port},
                                        VQX_SOURCE_DIR "/uxwire/tests/peer/panel_peer.py", UXWIRE_GEN_PY);
        bool home = false;
        while (!home)
        {
            auto page = panel.Next("publishPage", 120);
            ASSERT_FALSE(page.empty()) << script.Rest();
            home = page["id"] == "home";
        }
        // The fresh working folder's first question answered with the README's command,
        // the start-up ends on the production page, whose stream a viewer then gets.
        ASSERT_FALSE(velquotest::NextPanelValue(panel, "page_cyclemessage_text_Value",
                                                "Some process data files have been restored")
                         .empty())
            << script.Rest();
        std::string answer = velquotest::ReadmeBlock("send amqp://page_cyclemessage_Response_Value OK");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"<port>", std::to_string(port)},
                                       {"build/sim/uxwire/gen-py", UXWIRE_GEN_PY}})
        {
            ASSERT_NE(answer.find(from), std::string::npos) << answer;
            answer.replace(answer.find(from), from.size(), to);
        }
        vqxtest::ChildProcess readme({"bash", "-c", "cd " VQX_SOURCE_DIR " && " + answer}, true);
        EXPECT_EQ(readme.ReadAll(), "ready\nok\n");
        EXPECT_EQ(readme.Wait(), 0);
        // The README's sign of a machine ready.
        ASSERT_TRUE(velquotest::WaitUntil([&] {
            std::ifstream log(folder / "sim-work/logs/cycle.log");
            const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
            return text.find("Start execution of state: READY") != std::string::npos;
        })) << script.Rest();
        hmitest::MjpegReply reply;
        EXPECT_TRUE(velquotest::WaitUntil([&] {
            reply = hmitest::FetchMjpeg(8080, "/bgr", 1, folder.string());
            return reply.status == 200 && reply.frames.size() == 1u;
        })) << reply.status
            << " " << reply.error;

        script.Interrupt();
        const auto status = script.Process().WaitFor(std::chrono::seconds(120));
        ASSERT_TRUE(status) << script.Rest();
        EXPECT_EQ(*status, 0) << script.Rest();
        EXPECT_NE(script.Rest().find("Velquo has ended."), std::string::npos) << script.Rest();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
} // namespace
