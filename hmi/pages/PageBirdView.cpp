/*
 * Shows the cycle's state on the panel and changes the machine picture when that state selects
 * one. The constructor registers the page with the cycle state; from then on UpdateObserver maps
 * the new state to a file, and ShowPicture reads it, recodes it as PNG and puts it as base64 text
 * into ImageString, the value behind the image binding. A state without a picture leaves the last
 * one standing.
 */
#include "PageBirdView.h"

#include <cstdio>
#include <exception>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "NBlockerCycleStatus.h"
#include "NImagePNG.h"
#include "NTray.h"
#include "PageFrame.h"

const char* const PageBirdView::kBaseUri = "amqp://page_bird_view";
const char* const PageBirdView::kIdlePicture = "calImages/MACHINE_IDLE.png";
const char* const PageBirdView::kFinishedPicture = "calImages/MACHINE_IDLE_FINISHED.png";

PageBirdView_Language::PageBirdView_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageBirdView") {}

void PageBirdView_Language::DefineText() {}

PageBirdView::PageBirdView(NBlockerCycleStatus* status)
    : NWLanguage(PageFrame::LoadTexts<PageBirdView_Language>("PageBirdView")), mStatus(status)
{
    mStatus->CycleState.AddObserver(this);
    AppName.Init("Velquo", "AppName");
    mNameBinding = new NUxString(&AppName, kBaseUri);
    // Bound to the status's own value, not to a copy, so the status must outlive the page.
    mStateBinding = new NUxString(&mStatus->CycleState, kBaseUri);
    // Shown only: the cycle's state gates commands and the light.
    HmiToParamBroker::GetInstance()->KeepFromPanel(&AppName);
    HmiToParamBroker::GetInstance()->KeepFromPanel(&mStatus->CycleState);
    ImageString.Init("", "ImageString");
    mImageBinding = new NUxImage(&ImageString, kBaseUri);

    __set_id("birdview");
    __set_pageBirdView(UxPageBirdView());
    pageBirdView.appName = mNameBinding->currentValue;
    pageBirdView.appStatus = mStateBinding->currentValue;
    pageBirdView.appImage = *mImageBinding;
}

PageBirdView::~PageBirdView()
{
    // Deregistered first, so that a later change of state does not reach a page whose bindings are
    // gone.
    mStatus->CycleState.RemoveObserver(this);
    delete mImageBinding;
    delete mStateBinding;
    delete mNameBinding;
}

std::string PageBirdView::PictureFor(const std::string& state) const
{
    if (state == "READY")
    {
        // READY without a tray counts as no recut. One lens marked Recut is enough: right false
        // and left true gives the finished picture.
        const NJob::NTray* tray = mStatus->mTray;
        const bool recut = tray != nullptr && (tray->RightLens.Recut.GetValue() || tray->LeftLens.Recut.GetValue());
        return recut ? kFinishedPicture : kIdlePicture;
    }
    if (state == "DIAGNOSTICS_READY" || state == "CALIBRATION_READY")
        return kIdlePicture;
    return std::string();
}

void PageBirdView::ReportOnce(const std::string& path, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(mReportedLock);
    // The path alone is the key, so a file that first was missing and later fails to be coded is
    // still reported just once.
    if (!mReported.insert(path).second)
        return;
    std::printf("PageBirdView: picture %s not shown: %s\n", path.c_str(), reason.c_str());
    std::fflush(stdout);
}

void PageBirdView::ShowPicture(const std::string& path)
{
    try
    {
        // An alpha channel of the file is dropped: the panel gets an opaque picture.
        const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        if (image.empty())
        {
            ReportOnce(path, "missing or unreadable");
            return;
        }
        std::vector<unsigned char> bytes;
        if (!cv::imencode(".png", image, bytes))
        {
            ReportOnce(path, "cannot be coded as PNG");
            return;
        }
        NUtils::NImagePNG png;
        png.Set(bytes);
        ImageString.SetValue("png64." + png.Base64Encode());
    }
    catch (const std::exception& error)
    {
        ReportOnce(path, error.what());
    }
}

void PageBirdView::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &mStatus->CycleState)
        return;
    const std::string picture = PictureFor(mStatus->CycleState.GetValue());
    if (!picture.empty())
        ShowPicture(picture);
}
