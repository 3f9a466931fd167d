#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "DataEntry_types.h"
#include "NBoolParam.h"
#include "NConfig.h"
#include "NJpegEncoder.h"
#include "NObserver.h"
#include "NOverlayRuns.h"
#include "NSemaphore.h"
#include "NStringParam.h"
#include "NThreadNew.h"
#include "NUIStringParam.h"
#include "NUxBool.h"
#include "NUxCommand.h"
#include "NUxImage.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class HmiCycleInterface;
class N2DGraphics;
class NBlockerCycleStatus;
class NDcsConnectionToHost;
class NDcsOptions;
class NDcsPacket;
class NMachine;
namespace NJob
{
class NLens;
}
namespace tessvan
{
class MJPEGStreamer;
}

class PageProduction_Language : public NUtils::NWLanguageDefinition
{
public:
    PageProduction_Language();
    void DefineText() override;
};

// The panel page "production", the operator's working screen: the live image with
// the blocking overlay of the active eye, the job number entry, eye, lens-type and
// camera buttons, the lens data of both eyes and the chuck, save and clear buttons.
// Scanned barcodes and the foot switch start the same actions as the buttons. Its
// thread composes camera frame and overlay and streams them on port 8080.
class PageProduction : public UxPage, public NUtils::NWLanguage, public NObserver, public NThreadNew
{
public:
    static const char* const kBaseUri;
    static constexpr int kStreamPort = 8080;
    static const char* const kStreamPath;
    // Shown instead of the live image while the chuck is extended.
    static const char* const kInsertPicture;

    PageProduction(NMachine* machine, NBlockerCycleStatus* status, HmiCycleInterface* interface);
    ~PageProduction() override;

    PageProduction(const PageProduction&) = delete;
    PageProduction& operator=(const PageProduction&) = delete;

    void CreatePage();
    void HandleCommand(std::string command);
    UxWidget ConvertToCommand(std::string name, NUxBool* visibility, NUxCommand* command);
    void UpdateObserver(NObservable* subject, void* data) override;
    void SyncLTypeFields(NJob::NLens* lens);
    void LTypeFromNLens(NObservable* source, NJob::NLens* lens);
    void Execute() override;
    // Ends the image thread and both overlay renderers; whoever ends the program
    // before the page calls it first.
    void StopAndJoin();

    const NUxString& GetCommandBinding() const { return *mCommandBinding; }

    NStringParam Command;
    NUIStringParam StringJobNumber;
    NUIStringParam CycleChuck;
    NBoolParam ShowDefaultControls;
    NBoolParam ShowBlockControl;
    NBoolParam ShowCameraControl;
    NBoolParam ShowDetails;

private:
    void CreateGraphics();
    void DownloadJob(const std::string& number);
    void CycleChuckStep();
    void SaveStep();
    void LensTypeStep();
    // Writes the tray as "savedJobs/<number><suffix>"; a number that does not name a
    // file inside "savedJobs" writes nothing.
    bool WriteJobFile(const std::string& number, const std::string& suffix, NDcsPacket& packet);
    void SendToHost(NDcsConnectionToHost* connection, NDcsOptions* options, NDcsPacket& packet,
                    const std::string& number);
    NDcsOptions* LinkOptions(bool ethernet) const;
    bool LinkIsDevice(NDcsOptions* options) const;
    void CopyOverlay(N2DGraphics* graphics);
    NJob::NLens& ActiveLens() const;
    void ResetControls();
    // What the labels of a picture say: the eye letter, where they stand, the job
    // number with its source mark.
    struct Labels
    {
        char eye = 0;
        bool details = false;
        std::string number;
        bool operator==(const Labels& other) const
        {
            return eye == other.eye && details == other.details && number == other.number;
        }
    };

    // What the image thread keeps from one pass to the next: the camera's
    // exposure state, the simulated grey, and the pictures and bytes of a frame,
    // written over in each pass so that a steady stream allocates no frame anew.
    struct FrameBuffers
    {
        int grey = 0;
        bool exposureLocked = false;
        cv::Mat overlay; // the active eye's overlay, mirrored and labelled
        std::uint64_t overlayVersion = 0;
        Labels labels;          // those of the overlay
        std::uint64_t made = 0; // counts the makings of that overlay
        // Where the overlay shown may cover the picture, found again only when the
        // overlay is made again or the size of what is shown changes.
        NOverlayRuns runs;
        std::uint64_t runsFor = 0;
        cv::Size runsSize;
        cv::Mat image;  // the camera picture, the overlay then blended into it
        cv::Mat canvas; // the overlay centred on a larger camera picture
        cv::Mat scaled; // the picture brought back to the overlay's size
        cv::Mat insert; // the picture shown while the chuck is extended, labelled
        // That picture as its file held it, and the file's time and size then (a
        // missing file's are the earliest time and no size): it is read again only
        // when the file changes, comes or goes.
        cv::Mat insertFile;
        std::filesystem::file_time_type insertTime = std::filesystem::file_time_type::min();
        std::uintmax_t insertSize = 0;
        Labels insertLabels; // those of the labelled picture
        NJpegEncoder encoder{90};
        std::string payload; // the picture's JPEG file
    };

    // The picture of one pass of the thread (one of the frame's buffers); none
    // when the camera is busy or there is nothing to show yet.
    const cv::Mat* ComposeFrame(FrameBuffers& frame);
    // Composes, codes and publishes one frame; the pause before the next pass.
    int PublishFrame(tessvan::MJPEGStreamer& streamer, FrameBuffers& frame, int pause);
    // The labelled picture shown while the chuck is extended; none when its file
    // is missing or unreadable.
    const cv::Mat* InsertPicture(FrameBuffers& frame, const Labels& labels) const;
    Labels CurrentLabels() const;
    void Label(cv::Mat& image, const Labels& labels) const;

    NMachine* mMachine;
    NBlockerCycleStatus* mStatus;
    HmiCycleInterface* mInterface;

    NStringParam mLiveImage;
    NUxString* mCommandBinding = nullptr;
    NUxString* mJobNumberBinding = nullptr;
    NUxString* mChuckBinding = nullptr;
    NUxBool* mDefaultControlsBinding = nullptr;
    NUxBool* mBlockControlBinding = nullptr;
    NUxBool* mCameraControlBinding = nullptr;
    NUxImage* mLiveImageBinding = nullptr;
    std::vector<UxWidgetGroup*> mEyeGroups;
    std::vector<NUxCommand*> mButtonBindings;

    NConfig mStoredConfig;
    NConfig mDrawingConfig;
    N2DGraphics* mRightGraphics = nullptr;
    N2DGraphics* mLeftGraphics = nullptr;
    cv::Mat mRightOverlay;
    cv::Mat mLeftOverlay;
    // Counts the overlay copies, so the image thread sees a new one. Used under
    // the eye's semaphore; atomic because the pass may read both eyes' counts
    // when it picks one.
    std::atomic<std::uint64_t> mRightOverlayVersion{0};
    std::atomic<std::uint64_t> mLeftOverlayVersion{0};
    NSemaphore RightGraphicsSema;
    NSemaphore LeftGraphicsSema;
};
