// The bird view page: its structure as the panel receives it and the picture it
// chooses for the cycle's waiting states, read from the working folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "NBlockerCycleStatus.h"
#include "NTray.h"
#include "PageBirdView.h"
#include "PanelPicture.h"
#include "PanelTest.h"

namespace
{
using hmitest::Shown;

// The page, its status and tray live for the whole test program, as in the run.
struct BirdView
{
    BirdView() : status(nullptr)
    {
        status.mTray = &tray;
        page = new PageBirdView(&status);
    }
    NJob::NTray tray;
    NBlockerCycleStatus status;
    PageBirdView* page;
};

class BirdViewTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (IsSkipped())
            return;
        mPrevious = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-birdview-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        std::filesystem::current_path(mFolder);
        std::filesystem::create_directories("calImages");
        // The idle picture has an alpha channel, which the panel must not get.
        cv::Mat idle(40, 60, CV_8UC4, cv::Scalar(0, 0, 255, 128));
        cv::imwrite(PageBirdView::kIdlePicture, idle);
        cv::Mat finished(30, 50, CV_8UC3, cv::Scalar(255, 0, 0));
        cv::imwrite(PageBirdView::kFinishedPicture, finished);
    }

    void TearDown() override
    {
        if (mFolder.empty())
            return;
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mFolder);
    }

    static BirdView& View()
    {
        static BirdView* view = new BirdView();
        return *view;
    }

    std::filesystem::path mPrevious;
    std::filesystem::path mFolder;
};
} // namespace

TEST_F(BirdViewTest, PublishedPageHasTheNameTheStateAndAHiddenEmptyPicture)
{
    BirdView& view = View();
    mPanel->connector->PublishPage(view.page);
    auto page = mPanel->peer->Next("publishPage");
    while (!page.empty() && page["id"] != "birdview")
        page = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page["pageBirdView.appName.value"], "Velquo");
    EXPECT_EQ(page["pageBirdView.appName.value_URI"], "amqp://page_bird_view_AppName_Value");
    EXPECT_EQ(page["pageBirdView.appStatus.value_URI"], "amqp://page_bird_view_CycleState_Value");
    EXPECT_EQ(page["pageBirdView.appImage.image_data.value"], "");
    EXPECT_EQ(page["pageBirdView.appImage.visible.value"], "false");
}

TEST_F(BirdViewTest, WaitingStatesChooseThePictureByTheLensesRecutFlags)
{
    BirdView& view = View();
    struct Case
    {
        const char* state;
        bool rightRecut;
        bool leftRecut;
        int expectedRows; // 40 idle, 30 finished, 0 the previous one stays
    };
    const std::vector<Case> cases{
        {"READY", false, false, 40},
        {"READY", false, true, 30},
        {"DIAGNOSTICS_READY", true, true, 40},
        {"READY", true, false, 30},
        {"CALIBRATION_READY", true, false, 40},
        {"ready", false, true, 0},
        {"READY ", false, true, 0},
        {"JOB_DOWNLOAD", false, true, 0},
    };
    int shownRows = -1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.state) + (c.rightRecut ? " R" : "") + (c.leftRecut ? " L" : ""));
        view.tray.RightLens.Recut.SetValue(c.rightRecut);
        view.tray.LeftLens.Recut.SetValue(c.leftRecut);
        view.status.CycleState.SetValue("");
        view.status.CycleState.SetValue(c.state);
        const cv::Mat shown = Shown(view.page->ImageString.GetValue());
        ASSERT_FALSE(shown.empty());
        if (c.expectedRows != 0)
            shownRows = c.expectedRows;
        EXPECT_EQ(shown.rows, shownRows);
        EXPECT_EQ(shown.channels(), 3);
    }
    // The idle picture came out opaque, in its own colour.
    view.status.CycleState.SetValue("DIAGNOSTICS_READY");
    const cv::Mat idle = Shown(view.page->ImageString.GetValue());
    EXPECT_EQ(idle.at<cv::Vec3b>(5, 5), cv::Vec3b(0, 0, 255));

    // The panel gets the picture through the binding, shown.
    view.status.CycleState.SetValue("READY");
    EXPECT_EQ(Sent("page_bird_view_ImageString_Visible").second, "true");
}

TEST_F(BirdViewTest, AMissingPictureKeepsTheOneShownAndIsReportedOnce)
{
    BirdView& view = View();
    view.tray.RightLens.Recut.SetValue(false);
    view.tray.LeftLens.Recut.SetValue(false);
    view.status.CycleState.SetValue("READY");
    const std::string before = view.page->ImageString.GetValue();
    ASSERT_FALSE(Shown(before).empty());

    std::filesystem::remove(PageBirdView::kFinishedPicture);
    std::filesystem::remove(PageBirdView::kIdlePicture);
    std::filesystem::create_directory(PageBirdView::kIdlePicture); // not a picture either
    view.tray.LeftLens.Recut.SetValue(true);
    {
        hmitest::TraceTap tap;
        for (const char* state : {"JOB_DOWNLOAD", "READY", "CYCLE", "READY", "DIAGNOSTICS_READY"})
            EXPECT_NO_THROW(view.status.CycleState.SetValue(state));
        // The tap reads the trace on a thread of its own: wait for both files' lines.
        EXPECT_TRUE(tap.WaitFor(PageBirdView::kFinishedPicture));
        EXPECT_TRUE(tap.WaitFor(PageBirdView::kIdlePicture));
        const std::string text = tap.Text();
        size_t count = 0;
        for (size_t at = text.find("not shown"); at != std::string::npos; at = text.find("not shown", at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << text; // one line per file
    }
    EXPECT_EQ(view.page->ImageString.GetValue(), before);
}
