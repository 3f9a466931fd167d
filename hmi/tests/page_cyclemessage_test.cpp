// The cycle message page against the panel peer: what each kind of message shows,
// the operator's answer reaching the shared message, the panel kept on the page
// while a question waits, and the message's image on its MJPEG stream.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "HmiToParamBroker.h"
#include "MjpegPeers.h"
#include "NCycleMessage.h"
#include "NUxString.h"
#include "PageCycleMessage.h"
#include "PageTestMachine.h"
#include "PanelTest.h"
#include "StreamPortLock.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
const char* const kResponseUri = "amqp://page_cyclemessage_Response_Value";

class CycleMessageTest : public PanelTest
{
protected:
    static PageCycleMessage& Page()
    {
        static PageCycleMessage* page = [] {
            pagetest::MachineSide& side = pagetest::Machine();
            auto* created = new PageCycleMessage(&side.cycle->GetMessage(), side.interface);
            created->Resume();
            // Its threads watch the shared message and the interface's page.
            side.BeforeEnd([created] { delete created; });
            return created;
        }();
        return *page;
    }

    static NCycleMessage& Shared() { return pagetest::Machine().cycle->GetMessage(); }
    static NStringParam& CurrentPage() { return pagetest::Machine().interface->CurrentPage; }

    // What a cycle state does to show a message: fill the shared one, mark it
    // waiting when it has buttons, and tell the observers.
    static void Show(int type, int buttons, const std::string& text, int intValue = 0)
    {
        NCycleMessage& shared = Shared();
        shared.type.SetValue(type);
        shared.buttons.SetValue(buttons);
        shared.text.SetValue(text);
        shared.intValueA.SetValue(intValue);
        shared.state.SetValue(buttons == 0 ? 0 : 1);
        shared.SetChanged();
        shared.NotifyObservers();
    }

    void SetUp() override
    {
        PanelTest::SetUp();
        if (IsSkipped())
            return;
        Page();
        CurrentPage().SetValue("home");
    }
};

std::string PngOfRows(int rows)
{
    cv::Mat picture(rows, 300, CV_8UC3, cv::Scalar(10, 200, 30));
    std::vector<unsigned char> png;
    cv::imencode(".png", picture, png);
    return std::string(png.begin(), png.end());
}
} // namespace

TEST_F(CycleMessageTest, MessagesWithoutButtonsAreAcknowledgedAtOnceAndOnlySilentOnesShown)
{
    Show(NCycleMessage::MSG_TYPE_SILENT, 0, "Chuck moving");
    EXPECT_EQ(Shared().state.GetValue(), 2);
    EXPECT_EQ(Sent("page_cyclemessage_text_Value").second, "Chuck moving");
    EXPECT_EQ(CurrentPage().GetValue(), "home");

    Show(NCycleMessage::MSG_TYPE_INPUT, 0, "Not shown");
    EXPECT_EQ(Shared().state.GetValue(), 2);
    EXPECT_EQ(Page().GetResponseBinding().currentValue.value, "");

    // Screen requests: a screen with a page switches the panel, one without only
    // acknowledges.
    Show(NCycleMessage::MSG_TYPE_SHOW_SCREEN, 0, "", 1);
    EXPECT_EQ(CurrentPage().GetValue(), "production");
    CurrentPage().SetValue("home");
    Show(NCycleMessage::MSG_TYPE_SHOW_SCREEN, 0, "", 2);
    EXPECT_EQ(Shared().state.GetValue(), 2);
    EXPECT_EQ(CurrentPage().GetValue(), "home");
}

TEST_F(CycleMessageTest, AQuestionHoldsThePanelUntilTheOperatorAnswers)
{
    Show(NCycleMessage::MSG_TYPE_INPUT, NCycleMessage::MSG_BUTTONS_YES_NO, "Block the lens?");
    EXPECT_EQ(CurrentPage().GetValue(), "cyclemessage");
    EXPECT_EQ(Shared().state.GetValue(), 1);
    EXPECT_TRUE(Page().YesButton.mVisible);
    EXPECT_TRUE(Page().NoButton.mVisible);
    EXPECT_FALSE(Page().OkButton.mVisible);
    EXPECT_EQ(Page().YesButton.GetUILabel(), "Yes");

    // The operator goes elsewhere: the page brings the panel back.
    CurrentPage().SetValue("home");
    EXPECT_TRUE(hmitest::WaitUntil([] { return CurrentPage().GetValue() == "cyclemessage"; }));

    mPanel->peer->Send(kResponseUri, "YES");
    ASSERT_TRUE(hmitest::WaitUntil([] { return Shared().state.GetValue() == 2; }));
    EXPECT_EQ(Shared().responseId.GetValue(), NCycleMessage::RES_YES);
    EXPECT_FALSE(Page().YesButton.mVisible);
    EXPECT_TRUE(hmitest::WaitUntil([] { return Page().Response.GetValue().empty(); }));

    // Answered: leaving is allowed.
    CurrentPage().SetValue("home");
    EXPECT_FALSE(
        hmitest::WaitUntil([] { return CurrentPage().GetValue() == "cyclemessage"; }, std::chrono::milliseconds(400)));
}

TEST_F(CycleMessageTest, AnswersMapToResponsesAndCopyOnlyVisibleValues)
{
    struct Case
    {
        int buttons;
        const char* answer;
        int response;
        bool staysShown;
    };
    const std::vector<Case> cases{
        {NCycleMessage::MSG_BUTTONS_PLUS_MINUS_CANCEL, "+", NCycleMessage::RES_PLUS, true},
        {NCycleMessage::MSG_BUTTONS_PLUS_MINUS_CANCEL, "-", NCycleMessage::RES_MINUS, true},
        {NCycleMessage::MSG_BUTTONS_OK_CANCEL, "CANCEL", NCycleMessage::RES_CANCEL, false},
        {NCycleMessage::MSG_BUTTONS_OK, "OK", NCycleMessage::RES_OK, false},
        {NCycleMessage::MSG_BUTTONS_OK, "MAYBE", NCycleMessage::RES_NONE, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Show(NCycleMessage::MSG_TYPE_INPUT, c.buttons, "Adjust");
        if (c.buttons == NCycleMessage::MSG_BUTTONS_PLUS_MINUS_CANCEL)
        {
            EXPECT_EQ(Page().YesButton.GetUILabel(), "-");
            EXPECT_EQ(Page().NoButton.GetUILabel(), "+");
        }
        Page().Response.SetValue(c.answer);
        EXPECT_EQ(Shared().state.GetValue(), 2);
        EXPECT_EQ(Shared().responseId.GetValue(), c.response);
        EXPECT_EQ(Page().NoButton.mVisible || Page().OkButton.mVisible, c.staysShown);
        EXPECT_EQ(Page().Response.GetValue(), "");
    }

    // An integer question: the visible field takes the operator's value, a hidden
    // one keeps its own.
    NCycleMessage& shared = Shared();
    shared.intValueA.SetVisible(true);
    shared.doubleValueA.SetVisible(false);
    shared.doubleValueA.SetValue(1.5);
    Show(NCycleMessage::MSG_TYPE_INPUT, NCycleMessage::MSG_BUTTONS_OK, "Count?", 3);
    mPanel->peer->Send("amqp://page_cyclemessage_intValueA_Value", "42");
    // The operator's value is in place before the answer comes.
    ASSERT_TRUE(hmitest::WaitUntil([] { return Page().GetPageCopy().intValueA.GetValue() == 42; }));
    mPanel->peer->Send(kResponseUri, "OK");
    ASSERT_TRUE(hmitest::WaitUntil([] { return Shared().state.GetValue() == 2; }));
    EXPECT_EQ(shared.intValueA.GetValue(), 42);
    EXPECT_DOUBLE_EQ(shared.doubleValueA.GetValue(), 1.5);
    shared.intValueA.SetVisible(false);
}

TEST_F(CycleMessageTest, TheImageIsHalvedAboveFiveHundredRowsAndReachesALateViewer)
{
    const std::string folder = (pagetest::Machine().folder / "frames").string();
    for (const auto& [rows, halved] : std::vector<std::pair<int, int>>{{1000, 500}, {400, 400}})
    {
        const int streamed = halved; // lambdas may not capture a structured binding before C++20
        SCOPED_TRACE(rows);
        const std::string png = PngOfRows(rows);
        Shared().image.Set(std::vector<unsigned char>(png.begin(), png.end()));
        Show(NCycleMessage::MSG_TYPE_SILENT, 0, "Look");
        EXPECT_TRUE(Page().ImageVisible.GetValue());
        ASSERT_TRUE(hmitest::WaitUntil([&] {
            const std::string jpeg = Page().GetJpeg();
            return !jpeg.empty() &&
                   cv::imdecode(std::vector<unsigned char>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR).rows ==
                       streamed;
        }));
        // The stream takes a new picture on its next pass, up to 50 ms after the
        // page made it; until then a viewer finds no stream or the picture before.
        ASSERT_TRUE(hmitest::WaitUntil([&] {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            const auto first = hmitest::FetchMjpeg(PageCycleMessage::kStreamPort, "/bgr", 1, folder);
            return first.status == 200 && first.frames.size() == 1u &&
                   cv::imread(first.frames.front(), cv::IMREAD_COLOR).rows == streamed;
        }));
        // The viewer connects after the picture was made and still gets it, frame
        // after frame.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto reply = hmitest::FetchMjpeg(PageCycleMessage::kStreamPort, "/bgr", 3, folder);
        ASSERT_EQ(reply.status, 200) << reply.error;
        ASSERT_EQ(reply.frames.size(), 3u);
        for (const auto& frame : reply.frames)
            EXPECT_EQ(cv::imread(frame, cv::IMREAD_COLOR).rows, streamed);
    }
    Shared().image.Set({});
    Show(NCycleMessage::MSG_TYPE_SILENT, 0, "No picture");
    EXPECT_FALSE(Page().ImageVisible.GetValue());
}
