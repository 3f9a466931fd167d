// The production page against the panel peer and simulated machine parts: its
// structure, its commands, the job files it writes, the job number road to the
// cycle, and the live image with overlay on its MJPEG stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "CyclePanel.h"
#include "DOWNLOAD_JOB.h"
#include "DcsHostJob.h"
#include "HmiToParamBroker.h"
#include "MjpegPeers.h"
#include "NBarcodeReader.h"
#include "NBlockChuck.h"
#include "NBlockingPreferences.h"
#include "NCamera.h"
#include "NFootSwitch.h"
#include "NLogSource.h"
#include "NMachineParts.h"
#include "NPreferences.h"
#include "PageProduction.h"
#include "PageTestMachine.h"
#include "PageTestTray.h"
#include "PanelTest.h"
#include "StreamPortLock.h"

VQX_FILE_ENVIRONMENT(new vqxtest::StreamPortLock);

namespace
{
const char* const kProductionCommandUri = "amqp://page_production_Command_Value";

PageProduction* gPage = nullptr;

class ProductionPageTest : public PanelTest
{
protected:
    static PageProduction& Page()
    {
        if (gPage == nullptr)
        {
            pagetest::MachineSide& side = pagetest::Machine();
            gPage = new PageProduction(side.machine, side.status, side.interface);
            gPage->Resume();
            // The page's thread codes pictures of the machine's camera and tray.
            side.BeforeEnd([] { gPage->StopAndJoin(); });
        }
        return *gPage;
    }

    static pagetest::MachineSide& Side() { return pagetest::Machine(); }
    static NJob::NTray& Tray() { return *pagetest::Machine().tray; }

    void SetUp() override
    {
        PanelTest::SetUp();
        if (IsSkipped())
            return;
        Page();
        Side().cycle->GetCommand()->newCommand.SetValue(false);
    }

    // The frames of a stream received so far, from the one at the index on.
    static std::vector<std::string> Frames(const std::string& received, size_t from = 0)
    {
        std::vector<std::string> frames;
        size_t at = received.find("\r\n\r\n");
        const std::string length = "Content-Length: ";
        while (at != std::string::npos)
        {
            const size_t field = received.find(length, at);
            const size_t head = received.find("\r\n\r\n", field);
            if (field == std::string::npos || head == std::string::npos)
                break;
            const size_t bytes = std::stoul(received.substr(field + length.size()));
            if (received.size() < head + 4 + bytes)
                break;
            frames.push_back(received.substr(head + 4, bytes));
            at = head + 4 + bytes;
        }
        return std::vector<std::string>(frames.begin() + static_cast<long>(std::min(from, frames.size())),
                                        frames.end());
    }

    // A viewer of the page's stream, once its path answers: it exists from the
    // first pass that finds the page shown.
    static std::unique_ptr<hmitest::RawClient> Viewer()
    {
        std::unique_ptr<hmitest::RawClient> viewer;
        const bool answered = hmitest::WaitUntil([&] {
            viewer = std::make_unique<hmitest::RawClient>(PageProduction::kStreamPort);
            viewer->Send("GET /bgr HTTP/1.1\r\n\r\n");
            return viewer->ReadAtLeast(12).substr(0, 12) == "HTTP/1.1 200";
        });
        return answered ? std::move(viewer) : nullptr;
    }

    static cv::Mat Decode(const std::string& jpeg)
    {
        return cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
    }

    // The grey of the simulated camera in a frame: the colour most of the picture
    // has, since the overlay covers only its lines.
    static int Grey(const std::string& jpeg)
    {
        const cv::Mat picture = cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_GRAYSCALE);
        std::vector<int> counts(256);
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x)
                ++counts[picture.at<uchar>(y, x)];
        return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    }

    // The cycle's download of a saved job on a thread of its own, as the engine's
    // thread runs a state; the test plays the cycle message page.
    struct Download
    {
        explicit Download(const std::string& number) : state(Side().status, Side().machine, number)
        {
            state.mMessage = &Side().cycle->GetMessage();
            state.mLogSource = &log;
            thread = std::thread([this] {
                try
                {
                    state.ExecuteState();
                }
                catch (const std::exception& e)
                {
                    failure = e.what();
                }
            });
        }
        ~Download() { End(); }

        // What the download threw, once it has ended.
        std::string End()
        {
            if (thread.joinable())
                thread.join();
            return failure;
        }

        NLogSource log{"Trosk"};
        NBlockerCycleStates::DOWNLOAD_JOB state;
        std::string failure;
        std::thread thread;
    };

    static std::vector<std::string> SavedJobs()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Side().folder))
        {
            if (entry.path().extension() == ".job")
                names.push_back(std::filesystem::relative(entry.path(), Side().folder).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};
} // namespace

TEST_F(ProductionPageTest, PublishedPageCarriesTheStreamTheButtonsAndFourEyeGroups)
{
    mPanel->connector->PublishPage(&Page());
    auto page = mPanel->peer->Next("publishPage");
    while (!page.empty() && page["id"] != "production")
        page = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(page.empty());
    const std::string p = "pageCustom._VelquoProductionPage.";
    const std::string feed = page[p + "liveFeed.image_data.value"];
    EXPECT_EQ(feed.rfind("http://", 0), 0u);
    EXPECT_EQ(feed.substr(feed.size() - 9), ":8080/bgr");
    EXPECT_EQ(page[p + "liveFeed.visible.value"], "true");
    EXPECT_EQ(page[p + "rightButtons.widgets.len"], "11");
    EXPECT_EQ(page[p + "rightButtons.groupUid"], "1");
    EXPECT_EQ(page[p + "rightButtons.widgets.0.stringWidget.label.value"], "Job#");
    EXPECT_EQ(page[p + "rightButtons.widgets.0.stringWidget.keyPadEntry.value"], "true");
    const std::vector<std::tuple<int, std::string, std::string, std::string>> buttons{
        {3, "ADJUST", "Adjust", "ShowDefaultControls"},
        {4, "DETAILS", "Details", "ShowDefaultControls"},
        {5, "BACK", "Back", "ShowCameraControl"},
        {6, "FOCUS_UP", "Focus Higher", "ShowCameraControl"},
        {10, "RESET", "Auto Adjust", "ShowCameraControl"}};
    for (const auto& [index, command, label, flag] : buttons)
    {
        SCOPED_TRACE(command);
        const std::string w = p + "rightButtons.widgets." + std::to_string(index) + ".";
        EXPECT_EQ(page[w + "index"], std::to_string(index + 1));
        EXPECT_EQ(page[w + "actionWidget.valueData.value"], command);
        EXPECT_EQ(page[w + "actionWidget.label.value"], label);
        EXPECT_EQ(page[w + "actionWidget.value_URI"], kProductionCommandUri);
        EXPECT_EQ(page[w + "actionWidget.visible.value_URI"], "amqp://page_production_" + flag + "_Value");
    }
    EXPECT_EQ(page[p + "rightButtons.widgets.1.actionWidget.valueData.value"], "EYE");
    EXPECT_EQ(page[p + "bottomDataEntry.len"], "4");
    EXPECT_EQ(page[p + "bottomDataEntry.0.groupUid"], "amqp://page_production_right_leftcol");
    EXPECT_EQ(page[p + "bottomDataEntry.1.groupLabel.value"], "Right Eye");
    EXPECT_EQ(page[p + "bottomDataEntry.3.groupLabel.value"], "Left Eye");
    EXPECT_EQ(page[p + "bottomDataEntry.2.groupVisible.value"], "false");
    EXPECT_EQ(page[p + "chuckBtn.valueData.value"], "CYCLE_CHUCK");
    EXPECT_EQ(page[p + "chuckBtn.bgColor.value"], "bg-blue-focus");
    EXPECT_EQ(page[p + "saveBtn.label.value"], "Save/Store");
    EXPECT_EQ(page[p + "clearBtn.valueData.value"], "CLEAR");
    EXPECT_EQ(page[p + "bottomBarVisible.value_URI"], "amqp://page_production_ShowDetails_Value");
}

TEST_F(ProductionPageTest, ButtonsSwitchControlsEyesAndClearTheJob)
{
    PageProduction& page = Page();
    NBlockerCycleStatus& status = *Side().status;
    status.ActiveEye.SetValue('R');
    mPanel->peer->Send(kProductionCommandUri, "EYE");
    ASSERT_TRUE(hmitest::WaitUntil([&] { return status.ActiveEye.GetValue() == 'L'; }));
    EXPECT_TRUE(hmitest::WaitUntil([&] { return page.Command.GetValue().empty(); }));
    // The panel write's setter thread has finished the command (it goes on to the
    // lenses' offsets) before this thread gives the page the next ones.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));

    struct Case
    {
        const char* command;
        bool defaults, camera, block;
    };
    for (const Case& c : std::vector<Case>{{"ADJUST", false, true, false},
                                           {"BACK", true, false, false},
                                           {"BLOCK", false, false, true},
                                           {"UNKNOWN", false, false, true},
                                           {"CLEAR", true, false, false}})
    {
        SCOPED_TRACE(c.command);
        page.Command.SetValue(c.command);
        EXPECT_EQ(page.ShowDefaultControls.GetValue(), c.defaults);
        EXPECT_EQ(page.ShowCameraControl.GetValue(), c.camera);
        EXPECT_EQ(page.ShowBlockControl.GetValue(), c.block);
        EXPECT_EQ(page.Command.GetValue(), "");
    }
    EXPECT_EQ(status.ActiveEye.GetValue(), 'R');
    EXPECT_EQ(page.StringJobNumber.GetValue(), "");
    const bool details = page.ShowDetails.GetValue();
    page.Command.SetValue("DETAILS");
    EXPECT_EQ(page.ShowDetails.GetValue(), !details);
}

TEST_F(ProductionPageTest, LensTypeButtonStepsBothLensesAndChoosesTheBlockMethod)
{
    PageProduction& page = Page();
    Side().status->ActiveEye.SetValue('R');
    NBlockingPreferences& blocking = *Side().machine->mPreferences->mBlockingPreferences;
    blocking.Bifocal_Trifocal_Blocking.GoToID(1, NListParam::CHANGE_SELECTED);
    struct Case
    {
        int type;
        int next;
        int method; // 0: not checked
    };
    for (const Case& c : std::vector<Case>{{1, 2, 3}, {3, 4, 0}, {4, 1, 0}, {0x8001, 2, 5}})
    {
        SCOPED_TRACE(c.type);
        Tray().RightLens.Type.SetValue(c.type);
        page.Command.SetValue("LTYPE");
        EXPECT_EQ(Tray().RightLens.Type.GetValue() & 0xFF, c.next);
        EXPECT_EQ(Tray().LeftLens.Type.GetValue() & 0xFF, c.next);
        if (c.method != 0)
        {
            EXPECT_EQ(Tray().RightLens.BlockMethodList.GetId(), c.method);
        }
    }
}

// A single-vision lens is offered its two block methods only: the panel's choice of
// another, or of the "(Hidden)" entry, is refused and the method held goes back.
TEST_F(ProductionPageTest, ABlockMethodTheLensDoesNotOfferIsRefusedAndTheHeldOneGoesBack)
{
    pagetest::FillLensTypes(Tray());
    NJob::NLens& lens = Tray().RightLens;
    lens.Type.SetValue(4);
    lens.Type.SetValue(1);
    ASSERT_EQ(lens.DCSLType.GetId(), 1);
    const std::string held = std::to_string(lens.BlockMethodList.GetId());
    ASSERT_TRUE(held == "1" || held == "2") << held;
    const std::string uri = "amqp://page_production_right_rightcol_BlockMethodList_Value";
    const std::string marker = "rightcol_BlockMethodList_Value";
    // The methods the two lens types chose on the way reach the panel first.
    for (int sent = 0; sent < 3 && Sent(marker, 2).second != held; ++sent)
    {
    }
    for (const char* written : {"7", "4"})
    {
        SCOPED_TRACE(written);
        mPanel->peer->Send(uri, written);
        EXPECT_EQ(Sent(marker), std::make_pair(uri, held));
        EXPECT_EQ(std::to_string(lens.BlockMethodList.GetId()), held);
    }
    const std::string other = held == "1" ? "2" : "1";
    mPanel->peer->Send(uri, other);
    EXPECT_EQ(Sent(marker), std::make_pair(uri, other));
    EXPECT_EQ(std::to_string(lens.BlockMethodList.GetId()), other);
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}

TEST_F(ProductionPageTest, SaveWritesOnlyInsideTheJobFolder)
{
    PageProduction& page = Page();
    struct Case
    {
        const char* number;
        bool protectedJob;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {"", false, {}},
        {"../x", false, {}},
        {"..", false, {}},
        {".", true, {}},
        {"a/b", false, {}},
        {"4711", false, {"savedJobs/4711.job"}},
        {"4712", true, {"savedJobs/4711.job", "savedJobs/4712_p.job"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        Tray().Number.SetValue(c.number);
        Side().status->CurrentJobProtection.SetValue(c.protectedJob);
        EXPECT_NO_THROW(page.Command.SetValue("SAVE"));
        EXPECT_EQ(SavedJobs(), c.files);
    }
    EXPECT_FALSE(std::filesystem::exists(Side().folder.parent_path() / "x.job"));
    Side().status->CurrentJobProtection.SetValue(false);
    Tray().Number.SetValue("");
}

TEST_F(ProductionPageTest, AJobNumberTypedOrScannedAsksTheCycleForTheJob)
{
    PageProduction& page = Page();
    NCycleCommand& command = *Side().cycle->GetCommand();
    mPanel->peer->Send("amqp://page_production_StringJobNumber_Value", "1234");
    ASSERT_TRUE(hmitest::WaitUntil([&] { return command.newCommand.GetValue(); }));
    EXPECT_EQ(command.commandId.GetValue(), 1);
    EXPECT_EQ(command.stringParameterA.GetValue(), "1234");
    EXPECT_TRUE(hmitest::WaitUntil([&] { return page.StringJobNumber.GetValue().empty(); }));

    // The panel write's setter thread has finished with the page before the scan.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    // A scan of the number already in the field downloads it again.
    command.newCommand.SetValue(false);
    NBarcodeReader* reader = Side().machine->mMachineParts->GetBarcodeReader();
    ASSERT_NE(reader, nullptr);
    reader->mBarcode.SetValue("5555");
    EXPECT_TRUE(command.newCommand.GetValue());
    EXPECT_EQ(command.stringParameterA.GetValue(), "5555");
}

// The operator types the next job while the cycle still prepares the last one,
// here held by its question about a drill record: the page clears the tray for the
// new job, and hands the job to the cycle, once the last download is whole.
TEST_F(ProductionPageTest, AJobTypedWhileTheCycleEndsADownloadClearsTheTrayOnceTheDownloadIsWhole)
{
    PageProduction& page = Page();
    // A saved job as the lab host sent it, with a hole wider than the machine drills.
    const std::unique_ptr<NDcsPacket> job = DcsHostJob::Packet(400);
    job->addRecord(new NDcsRecord("DRILLE=R;C;4;-3;9;6;-3;1.2;1;A;5;;;;;;0"));
    std::ofstream("savedJobs/321.job", std::ios::binary) << job->ToFrame();
    NCycleCommand& command = *Side().cycle->GetCommand();
    CyclePanel messages(Side().cycle->GetMessage());
    Download download("321");
    const bool asked = messages.WaitForQuestion();
    if (asked)
    {
        mPanel->peer->Send("amqp://page_production_StringJobNumber_Value", "4712");
        EXPECT_TRUE(hmitest::WaitUntil([&] { return page.StringJobNumber.GetValue() == "4712"; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(command.newCommand.GetValue());
        EXPECT_GT(Tray().RightLens.EdgeShape.NumPoints.GetValue(), 0);
        messages.Answer(NCycleMessage::RES_YES);
    }
    const std::string failure = download.End();
    ASSERT_TRUE(asked) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(30)));
    EXPECT_TRUE(command.newCommand.GetValue());
    EXPECT_EQ(command.stringParameterA.GetValue(), "4712");
    EXPECT_FALSE(Tray().JobDataReady.GetValue());
    EXPECT_EQ(Tray().RightLens.EdgeShape.NumPoints.GetValue(), 0);
    EXPECT_EQ(page.StringJobNumber.GetValue(), "");
}

// Jobs typed while the cycle downloads the last one, again and again: the tray ends
// with the whole job or cleared for the new one, never a mix of the two.
TEST_F(ProductionPageTest, AJobTypedDuringADownloadLeavesTheTrayWholeOrCleared)
{
    Page();
    std::ofstream("savedJobs/322.job", std::ios::binary) << DcsHostJob::Frame(400);
    CyclePanel messages(Side().cycle->GetMessage());
    NCycleCommand& command = *Side().cycle->GetCommand();
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        const std::string number = std::to_string(5000 + round);
        Download download("322");
        mPanel->peer->Send("amqp://page_production_StringJobNumber_Value", number);
        EXPECT_EQ(download.End(), "");
        // The panel's writes of one field are spaced: the round ends once its own has
        // reached the cycle.
        EXPECT_TRUE(hmitest::WaitUntil(
            [&] { return command.newCommand.GetValue() && command.stringParameterA.GetValue() == number; }));
        EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(30)));
        EXPECT_EQ(Tray().JobDataReady.GetValue(), Tray().RightLens.EdgeShape.NumPoints.GetValue() > 0);
        command.newCommand.SetValue(false);
    }
}

TEST_F(ProductionPageTest, TheLiveImageStreamsTheOverlayWhileTheProductionPageIsShown)
{
    Page();
    Side().interface->CurrentPage.SetValue("production");
    const std::string folder = (Side().folder / "live").string();
    std::filesystem::create_directories(folder);
    // The stream's path exists once the page's thread has published its first frame.
    auto reply = hmitest::FetchMjpeg(PageProduction::kStreamPort, "/bgr", 3, folder);
    for (int attempt = 0; attempt < 100 && reply.status == 404; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reply = hmitest::FetchMjpeg(PageProduction::kStreamPort, "/bgr", 3, folder);
    }
    ASSERT_EQ(reply.status, 200) << reply.error;
    ASSERT_EQ(reply.frames.size(), 3u);
    for (const auto& frame : reply.frames)
    {
        const cv::Mat image = cv::imread(frame, cv::IMREAD_COLOR);
        EXPECT_EQ(image.cols, 768);
        EXPECT_EQ(image.rows, 768);
    }
}

TEST_F(ProductionPageTest, AViewerGetsFramesWhileThePageIsShownAndNothingIsMadeWhileItIsNot)
{
    Page();
    // The simulated camera's picture: a grey that steps by 3 with every picture made.
    NCamera* camera = Side().machine->mMachineParts->GetCamera();
    ASSERT_NE(camera, nullptr);
    const std::string revision = camera->mRevision.GetValue();
    camera->mRevision.SetValue("Simulated");
    Side().interface->CurrentPage.SetValue("production");
    const std::unique_ptr<hmitest::RawClient> viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    // A viewer that connects gets its first frame from the next pass.
    ASSERT_TRUE(viewer->ReadUntil([](const std::string& text) { return !Frames(text).empty(); }));
    const std::string jpeg = Frames(viewer->Received()).front();
    const cv::Mat first = cv::imdecode(std::vector<uchar>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
    EXPECT_EQ(first.cols, 768);
    EXPECT_EQ(first.rows, 768);

    // Another page: no frame comes, and none is made, so the first frame after the
    // page is back is one grey step on from the last one before it.
    Side().interface->CurrentPage.SetValue("home");
    size_t seen = Frames(viewer->Received()).size();
    while (viewer->ReadUntil([&](const std::string& text) { return Frames(text).size() > seen; },
                             std::chrono::milliseconds(500)))
        seen = Frames(viewer->Received()).size();
    const int before = Grey(Frames(viewer->Received()).back());
    Side().interface->CurrentPage.SetValue("production");
    ASSERT_TRUE(viewer->ReadUntil([&](const std::string& text) { return Frames(text).size() > seen; }));
    EXPECT_EQ(Grey(Frames(viewer->Received(), seen).front()), (before + 3) % 255);
    camera->mRevision.SetValue(revision);
}

TEST_F(ProductionPageTest, WhileTheChuckIsExtendedThePictureOfTheInsertIsShownAsItsFileLastHeldIt)
{
    Page();
    NMachineParts* parts = Side().machine->mMachineParts;
    NCamera* camera = parts->GetCamera();
    NBlockChuck* chuck = parts->GetChuck();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(chuck, nullptr);
    const std::string revision = camera->mRevision.GetValue();
    camera->mRevision.SetValue("Simulated");
    const std::filesystem::path file = PageProduction::kInsertPicture;
    std::filesystem::create_directories(file.parent_path());
    const auto write = [&](const cv::Scalar& colour, int size) {
        ASSERT_TRUE(cv::imwrite(file.string(), cv::Mat(size, size, CV_8UC3, colour)));
    };
    // The insert's pictures are one colour but for the labels; the live image is
    // larger than the second one.
    const auto mostly = [](int channel) {
        return [channel](const cv::Mat& picture) {
            const cv::Scalar mean = cv::mean(picture);
            return mean[channel] > 180 && mean[(channel + 1) % 3] < 60 && mean[(channel + 2) % 3] < 60;
        };
    };
    const auto red = mostly(2);
    const auto blue = mostly(0);
    const auto live = [](const cv::Mat& picture) { return picture.cols == 768; };
    write(cv::Scalar(0, 0, 255), 768);
    chuck->mIsExtended.SetValue(true);
    Side().interface->CurrentPage.SetValue("production");
    const std::unique_ptr<hmitest::RawClient> viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    const auto lastIs = [&](const std::function<bool(const cv::Mat&)>& shown) {
        return viewer->ReadUntil([&](const std::string& text) {
            const std::vector<std::string> frames = Frames(text);
            return !frames.empty() && shown(Decode(frames.back()));
        });
    };
    // Without a job the picture is shown as it is; a job's number and the eye are
    // written on it.
    const auto labelled = [&](bool expected) {
        return [&, expected](const cv::Mat& picture) {
            std::vector<cv::Mat> channels;
            cv::split(picture, channels);
            double darkest = 0;
            cv::minMaxLoc(channels[2], &darkest);
            return red(picture) && (darkest < 60) == expected;
        };
    };
    Tray().Number.SetValue("");
    ASSERT_TRUE(lastIs(labelled(false)));
    Tray().Number.SetValue("7001");
    EXPECT_TRUE(lastIs(labelled(true)));
    Tray().Number.SetValue("");
    ASSERT_TRUE(lastIs(labelled(false)));

    // The file's bytes spoilt behind the page's back in one step, its time and size
    // kept: the page shows the picture it read, so it reads no file for each frame.
    const auto time = std::filesystem::last_write_time(file);
    const auto size = std::filesystem::file_size(file);
    const std::filesystem::path spoilt = file.string() + ".spoilt";
    std::ofstream(spoilt, std::ios::binary) << std::string(size, 'x');
    std::filesystem::last_write_time(spoilt, time);
    std::filesystem::rename(spoilt, file);
    const size_t seen = Frames(viewer->Received()).size();
    ASSERT_TRUE(viewer->ReadUntil([&](const std::string& text) { return Frames(text).size() >= seen + 3; }));
    for (const std::string& frame : Frames(viewer->Received(), seen))
        EXPECT_TRUE(red(Decode(frame)));

    // A new picture in the file is read; a file that goes leaves the live image.
    write(cv::Scalar(255, 0, 0), 640);
    EXPECT_TRUE(lastIs(blue));
    std::filesystem::remove(file);
    EXPECT_TRUE(lastIs(live));

    chuck->mIsExtended.SetValue(false);
    camera->mRevision.SetValue(revision);
}
