// The log files page against the panel peer: its menu of four buttons, and the
// files it opens, which only the four exact command texts choose.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "NFolder.h"
#include "PageLogFiles.h"
#include "PanelTest.h"

namespace
{
class LogFilesPageTest : public PanelTest
{
protected:
    static PageLogFiles& Page()
    {
        static PageLogFiles* page = new PageLogFiles();
        return *page;
    }
};

// The opener's stand-in: records each program line instead of showing a file.
struct Recorder
{
    std::mutex mutex;
    std::vector<std::vector<std::string>> runs;
    std::vector<std::vector<std::string>> Runs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return runs;
    }
};
} // namespace

TEST_F(LogFilesPageTest, PublishedMenuHasFourButtonsOnTheCommandValue)
{
    PageLogFiles& page = Page();
    mPanel->connector->PublishPage(&page);
    auto message = mPanel->peer->Next("publishPage");
    while (!message.empty() && message["id"] != "logs")
        message = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(message.empty());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageMenu.button1.label.value", "Machine"},
        {"pageMenu.button1.valueData.value", "machine.log"},
        {"pageMenu.button2.label.value", "Cycle"},
        {"pageMenu.button2.valueData.value", "cycle.log"},
        {"pageMenu.button3.label.value", "Last Job File"},
        {"pageMenu.button3.valueData.value", "LastJobFile"},
        {"pageMenu.button4.label.value", "Communication"},
        {"pageMenu.button4.valueData.value", "comm.log"},
        {"pageMenu.button1.commandType", "2"},
        {"pageMenu.button4.value_URI", "amqp://page_logfiles_Command_Value"},
        {"pageMenu.button2.iconTouched.value", "file://icons/manual.svg"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
    EXPECT_EQ(message.count("pageMenu.button1.eventId"), 0u);
    EXPECT_EQ(message.count("pageMenu.button5.commandType"), 0u);
}

TEST_F(LogFilesPageTest, OnlyTheListedTextsOpenTheirFixedFiles)
{
    PageLogFiles& page = Page();
    Recorder recorder;
    page.mRunProgram = [&](const std::vector<std::string>& program) {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        recorder.runs.push_back(program);
    };
    const std::string cwd = NFolder::GetCurrentWorkingDirectory();
    const std::vector<std::pair<std::string, std::string>> cases{
        {"machine.log", cwd + "/logs/machine.log"},
        {"cycle.log", cwd + "/logs/cycle.log"},
        {"comm.log", cwd + "/logs/comm.log"},
        {"LastJobFile", cwd + "/temp/LastJobDownload.job"},
        {"Cycle.log", ""},
        {"../../etc/passwd", ""},
        {"/etc/passwd", ""},
        {"cycle.log; reboot", ""},
        {"cycle.log other", ""},
        {"Tpl", ""},
    };
    for (const auto& [text, opened] : cases)
    {
        SCOPED_TRACE(text);
        recorder.runs.clear();
        page.Command.SetValue(text);
        EXPECT_EQ(page.Command.GetValue(), "");
        if (opened.empty())
            EXPECT_TRUE(recorder.Runs().empty());
        else
            EXPECT_EQ(recorder.Runs(), (std::vector<std::vector<std::string>>{{"xdg-open", opened}}));
    }
    // The empty text runs nothing.
    recorder.runs.clear();
    page.Command.SetValue("");
    EXPECT_TRUE(recorder.Runs().empty());

    // A press on the panel takes the same road, and the cleared value goes back to it.
    mPanel->peer->Send("amqp://page_logfiles_Command_Value", "cycle.log");
    EXPECT_TRUE(hmitest::WaitUntil([&] { return !recorder.Runs().empty(); }));
    EXPECT_EQ(recorder.Runs().front(), (std::vector<std::string>{"xdg-open", cwd + "/logs/cycle.log"}));
    EXPECT_TRUE(hmitest::WaitUntil([&] { return page.Command.GetValue().empty(); }));
    // The press's thread may still be in the page when the value is cleared.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    page.mRunProgram = [](const std::vector<std::string>&) {};
}
