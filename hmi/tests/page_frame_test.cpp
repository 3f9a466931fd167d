// The page set as the start-up publishes it, and the exit page, against the panel
// peer on the run's RabbitMQ node.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "NUserManagement.h"
#include "PageExit.h"
#include "PageSet.h"
#include "PanelTest.h"

namespace
{
// What a page would have run, in order; the sync takes a while, as the real one may.
class ProgramRecorder
{
public:
    void Run(const std::vector<std::string>& program)
    {
        std::string line;
        for (const auto& word : program)
            line += (line.empty() ? "" : " ") + word;
        if (line == "/usr/bin/sync")
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            line = "sync finished";
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Pages live for the whole run, as the bindings and the broker's setters they
// register do: one of each per test program.
ProgramRecorder gRecorder;

PageExit& Exit()
{
    static PageExit page(nullptr);
    page.mRunProgram = [](const std::vector<std::string>& program) { gRecorder.Run(program); };
    return page;
}

class PageFrameTest : public PanelTest
{
protected:
    // The next message of an operation whose field holds the value, skipping others.
    vqxtest::PanelPeerProcess::Fields NextWith(const std::string& operation, const std::string& field,
                                               const std::string& value)
    {
        for (;;)
        {
            auto fields = mPanel->peer->Next(operation, 10);
            if (fields.empty() || fields[field] == value)
                return fields;
        }
    }
};
} // namespace

TEST_F(PageFrameTest, GlobalValuesComeFirstInOrderThenThePagesAndTheConnectionLostPageLast)
{
    PageExit& exit = Exit();
    PageSet set;
    set.AddPage(&exit);
    set.AddCommandValue(&exit.GetCommandBinding());
    set.Publish(*mPanel->connector);

    auto first = NextWith("publishString", "value_URI", "amqp://system_CurrentPage_Value");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first["value"], "cyclemessage");
    std::vector<std::string> uris{"amqp://system_Command_Value"};
    uris.insert(uris.end(), PageSet::kCommandValueUris.begin(), PageSet::kCommandValueUris.end());
    ASSERT_EQ(uris.size(), 12u);
    for (const auto& uri : uris)
    {
        auto value = mPanel->peer->Next("publishString");
        EXPECT_EQ(value["value_URI"], uri);
        EXPECT_EQ(value["value"], "");
    }
    EXPECT_EQ(uris[8], "amqp://pagehome_usr_Management__Command_Value");

    // Only the exit page is built here: the others are left out, the lost page is last.
    auto page = NextWith("publishPage", "id", "exit");
    ASSERT_FALSE(page.empty());
    auto lost = mPanel->peer->Next("publishPage");
    EXPECT_EQ(lost["id"], "connectionlost");
    EXPECT_EQ(lost["pageMessage.text.value"], "No/Lost Connection to main application");
    EXPECT_EQ(lost.count("pageMessage.text.value_URI"), 0u);

    auto heartbeat = NextWith("newHeartbeat", "appId", "Velquo");
    EXPECT_EQ(heartbeat["value"], "0");

    // The exit page's structure as the panel receives it.
    EXPECT_EQ(page["pageMessage.text.value"], "Shutdown, Restart, Exit Software or Back");
    const std::string commandUri = "amqp://page_exit_Command_Value";
    const std::vector<std::tuple<std::string, std::string, std::string>> buttons{
        {"buttonYes", "Shutdown", "SHUTDOWN"}, {"buttonNo", "Restart", "RESTART"}, {"buttonOk", "Exit SW", "EXIT"}};
    for (const auto& [field, label, command] : buttons)
    {
        SCOPED_TRACE(field);
        EXPECT_EQ(page["pageMessage." + field + ".label.value"], label);
        EXPECT_EQ(page["pageMessage." + field + ".commandType"], "2");
        EXPECT_EQ(page["pageMessage." + field + ".valueData.value"], command);
        EXPECT_EQ(page["pageMessage." + field + ".value_URI"], commandUri);
    }
    EXPECT_EQ(page["pageMessage.buttonYes.eventId"], "SHUTDOWN");
    EXPECT_EQ(page["pageMessage.buttonCancel.label.value"], "Back");
    EXPECT_EQ(page["pageMessage.buttonCancel.commandType"], "0");
    EXPECT_EQ(page["pageMessage.buttonCancel.newPageId"], "back");
}

TEST_F(PageFrameTest, ExitPageSyncsFirstAndLeavesTheProgramOnlyForATechnician)
{
    PageExit& exit = Exit();
    ProgramRecorder& recorder = gRecorder;
    const std::string commandUri = "amqp://page_exit_Command_Value";

    NotifyUserLevel(0);
    EXPECT_EQ(Sent("page_exit_ExitSW_Disable"),
              std::make_pair(std::string("amqp://page_exit_ExitSW_Disable"), std::string("true")));
    // Refused by the page itself, whatever reaches its command value.
    exit.Command.SetValue("EXIT");
    EXPECT_TRUE(recorder.Lines().empty());
    EXPECT_EQ(exit.Command.GetValue(), "");

    NotifyUserLevel(1);
    EXPECT_EQ(Sent("page_exit_ExitSW_Disable").second, "false");

    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"SHUTDOWN", {"sync finished", "shutdown now"}},
        {"RESTART", {"sync finished", "systemctl reboot"}},
        {"EXIT", {"sync finished", "pkill firefox", "pkill firefox-esr", "pkill Velquo", "pkill Velquo_TMP"}},
        // The command value went back to empty: the same press again acts again.
        {"EXIT", {"sync finished", "pkill firefox", "pkill firefox-esr", "pkill Velquo", "pkill Velquo_TMP"}},
    };
    // The first press comes from the panel; the others straight into the command
    // value, since the broker takes one write per URI within 250 ms.
    bool fromPanel = true;
    for (const auto& [command, lines] : cases)
    {
        const auto& expected = lines; // lambdas may not capture a structured binding before C++20
        SCOPED_TRACE(command);
        recorder.Clear();
        if (fromPanel)
            mPanel->peer->Send(commandUri, command);
        else
            exit.Command.SetValue(command);
        fromPanel = false;
        ASSERT_TRUE(hmitest::WaitUntil([&] { return recorder.Lines().size() >= expected.size(); }));
        EXPECT_EQ(recorder.Lines(), expected);
        ASSERT_TRUE(hmitest::WaitUntil([&] { return exit.Command.GetValue().empty(); }));
    }

    recorder.Clear();
    exit.Command.SetValue("REBOOT_NOW");
    EXPECT_TRUE(recorder.Lines().empty());
    NotifyUserLevel(0);
}
