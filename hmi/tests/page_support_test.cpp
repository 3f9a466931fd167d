// The support page with a stand-in for the remote-support tool: the status it shows
// for each state of the tool, and the start and stop commands, which run the service
// only when the tool is installed. No session is ever started.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "PageSupport.h"
#include "PanelTest.h"

namespace
{
// Answers the tool's queries as configured and records every program line.
struct ToolStandIn
{
    std::mutex mutex;
    bool installed = false;
    std::string status;
    std::string id;
    std::vector<std::vector<std::string>> runs;

    std::string Run(const std::vector<std::string>& program)
    {
        std::lock_guard<std::mutex> lock(mutex);
        runs.push_back(program);
        if (program == std::vector<std::string>{"which", "anydesk"})
            return installed ? "/usr/bin/anydesk\n" : "";
        if (program == std::vector<std::string>{"anydesk", "--get-status"})
            return status;
        if (program == std::vector<std::string>{"anydesk", "--get-id"})
            return id;
        return "";
    }
    void Set(bool isInstalled, std::string statusText, std::string idText)
    {
        std::lock_guard<std::mutex> lock(mutex);
        installed = isInstalled;
        status = std::move(statusText);
        id = std::move(idText);
    }
    int Count(const std::vector<std::string>& program)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& run : runs)
            n += run == program ? 1 : 0;
        return n;
    }
};

const std::vector<std::string> kStart{"sudo", "/usr/bin/systemctl", "start", "anydesk"};
const std::vector<std::string> kStop{"sudo", "/usr/bin/systemctl", "stop", "anydesk"};

class SupportPageTest : public PanelTest
{
protected:
    ToolStandIn tool;
    bool WaitForStatus(PageSupport& page, const std::string& text)
    {
        return hmitest::WaitUntil([&] { return page.StatusText.GetValue() == text; });
    }
};
} // namespace

TEST_F(SupportPageTest, StatusFollowsTheToolAndCommandsNeedItInstalled)
{
    PageSupport page([this](const std::vector<std::string>& p) { return tool.Run(p); });
    EXPECT_EQ(page.id, "support");

    // Not installed: the status says so and START runs nothing.
    EXPECT_TRUE(WaitForStatus(page, "No remote support tool installed"));
    page.Command.SetValue("START");
    EXPECT_EQ(page.Command.GetValue(), "");
    EXPECT_EQ(tool.Count(kStart), 0);

    // Installed but offline, then online with its id (and its line break).
    tool.Set(true, "offline\n", "");
    EXPECT_TRUE(WaitForStatus(page, "Offline / No internet connection"));
    tool.Set(true, "online\n", "123 456 789\n");
    EXPECT_TRUE(WaitForStatus(page, "Anydesk Online, ID = 123 456 789\n"));
    EXPECT_TRUE(page.GetToolStatus().idKnown);

    // STOP from the panel runs the service command and shows at once; the next pass
    // shows what the tool then reports.
    tool.Set(true, "offline\n", "");
    mPanel->peer->Send("amqp://page_support_Command_Value", "STOP");
    EXPECT_TRUE(hmitest::WaitUntil([&] { return tool.Count(kStop) == 1; }));
    EXPECT_TRUE(WaitForStatus(page, "Offline / No internet connection"));
    EXPECT_TRUE(hmitest::WaitUntil([&] { return page.Command.GetValue().empty(); }));

    page.Command.SetValue("START");
    EXPECT_EQ(tool.Count(kStart), 1);
    EXPECT_EQ(page.Command.GetValue(), "");

    // Any other text runs nothing.
    page.Command.SetValue("START; rm -rf /");
    EXPECT_EQ(page.Command.GetValue(), "");
    EXPECT_EQ(tool.Count(kStart), 1);
}

TEST_F(SupportPageTest, PublishedMessageHasStartStopAndBack)
{
    PageSupport page([this](const std::vector<std::string>& p) { return tool.Run(p); });
    mPanel->connector->PublishPage(&page);
    auto message = mPanel->peer->Next("publishPage");
    while (!message.empty() && message["id"] != "support")
        message = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(message.empty());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageMessage.text.value_URI", "amqp://page_support_StatusText_Value"},
        {"pageMessage.buttonYes.eventId", "START"},
        {"pageMessage.buttonYes.label.value", "Start Remote Support"},
        {"pageMessage.buttonYes.value_URI", "amqp://page_support_Command_Value"},
        {"pageMessage.buttonNo.valueData.value", "STOP"},
        {"pageMessage.buttonNo.label.value", "Stop Remote Support"},
        {"pageMessage.buttonCancel.newPageId", "back"},
        {"pageMessage.buttonCancel.label.value", "Back"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
}
