/*
 * Forms the common base of the cameras: texts, settings with their storage, the zoom switch, the
 * commands, and default bodies for operations a variant may override. Most of those defaults do
 * nothing or return a fixed value. The commands reach the camera through mCamera: connect and
 * disconnect call StartPart and StopPart, while live feed and single image have empty bodies. A
 * variant has to call InstallCommands itself, as the constructor here does not.
 */
#include "NCamera.h"

#include <iostream>

#include "NSetupAddress.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

NCamera_Language::NCamera_Language() : NWLanguageDefinition("VQX", "NCamera") {}

void NCamera_Language::DefineText()
{
    SetText("TITLE", "Camera");
    SetText("COMMAND_CONNECT", "Connect");
    SetText("COMMAND_DISCONNECT", "Disconnect");
    SetText("COMMAND_LIVEFEED", "Live Feed");
    SetText("COMMAND_SINGLEIMAGE", "Single Image");
    SetText("TEMP", "Device Temperature");
    SetText("VIMBA_SET_PIXEL_FORMAT_ERROR", "Unable to specify camera pixel format");
    SetText("VIMBA_GET_WIDTH_ERROR", "Unable to retrieve camera resolution");
    SetText("VIMBA_GET_HEIGHT_ERROR", "Unable to retrieve camera resolution");
    SetText("VIMBA_ACQUIRE_SINGLE_IMAGE_ERROR", "Unable to take camera image");
    SetText("VIMBA_OPEN_CAMERA_ERROR", "Unable to connect to camera");
    SetText("VIMBA_RUN_COMMAND_ERROR", "Unable to run specified camera command");
    SetText("ERR_NO_CAMERA", "No camera has been found");
    SetText("EXPOSURE_LBL", "Exposure µSec");
    SetText("AUTO_EXPOSURE_LBL", "Auto Exposure?");
    SetText("EXPOSURE_INC_%", "Exposure +- %");
    SetText("IDEAL_COLOR", "Ideal Color");
    SetText("ROI_RADIUS", "ROI Radius");
    SetText("LIGHT_ADJ", "Can Adjust Light %");
}

namespace
{
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NCamera_Language>("VQX", "NCamera");
}
} // namespace

// The two light pointers are only stored here, so the parameters behind them have to outlive the
// camera.
NCamera::NCamera(const std::string& revision, NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity)
    : NWLanguage(Owner()), NPart("CAMERA", NUtils::NWStringID(&Owner(), "TITLE"), revision, true), mZoomIndex(0),
      mZoomChanging(false), mLightOn(lightOn), mLightIntensity(lightIntensity)
{
    // Start value, lower and upper limit: 1000 µs, adjustable from 1 to 25000 µs.
    mExposureuSec.Init(1000, 1, 25000, "ExposureuSec");
    mExposureuSec.SetUILabel("Exposure µSec");
    mAutoExposure.Init(true, "Auto_Exposure");
    mAutoExposure.SetUILabel("Auto Exposure");
    mExposureIncPer.Init(10, 5, 33, "ExposureIncPer");
    mExposureIncPer.SetUILabel("Exposure Inc %");
    mIdealColor.Init(175, 100, 200, "IdealColor");
    // As half a side, 150 measures a square of 300 by 300 pixels; the limits allow sides from 200
    // to 400.
    mIdealColorROIRadius.Init(150, 100, 200, "IdealColorROIRadius");
    mCanAdjustLight.Init(false, "CanAdjustLight");

    AddSetting("EXPOSURE_LBL", &mExposureuSec);
    AddSetting("AUTO_EXPOSURE_LBL", &mAutoExposure);
    AddSetting("EXPOSURE_INC_%", &mExposureIncPer);
    AddSetting("IDEAL_COLOR", &mIdealColor);
    AddSetting("ROI_RADIUS", &mIdealColorROIRadius);
    AddSetting("LIGHT_ADJ", &mCanAdjustLight);

    // Loading comes after every Init, whose defaults would otherwise replace the stored values.
    NSetupAddress address("camera.xml:/");
    for (NParam* param : std::initializer_list<NParam*>{&mExposureuSec, &mExposureIncPer, &mAutoExposure, &mIdealColor,
                                                        &mIdealColorROIRadius, &mCanAdjustLight})
        NSetupSystem::Add(&address, param);
    NSetupFileCheck::Load(&address);
}

NCamera::~NCamera()
{
    NSetupAddress address("camera.xml:/");
    // The same parameters as in the constructor: a setting added there needs its removal here, or
    // the store would keep a pointer to a member that is gone.
    for (NParam* param : std::initializer_list<NParam*>{&mExposureuSec, &mExposureIncPer, &mAutoExposure, &mIdealColor,
                                                        &mIdealColorROIRadius, &mCanAdjustLight})
        NSetupSystem::Remove(&address, param);
}

void NCamera::StopPart() {}

void NCamera::ResetPart() {}

void NCamera::Resume() {}

void NCamera::Terminate() {}

void NCamera::Execute() {}

void NCamera::StartContinuousCapture() {}

void NCamera::StopContinuousCapture() {}

// A variant that does not override this counts as connected at all times, even before StartPart.
bool NCamera::IsCameraConnected()
{
    return true;
}

void NCamera::GetCameraInfo(std::string*, std::string*, std::string*, std::string*, std::string*) {}

// The feature getters ignore the name and return false, an empty text or 0, so a caller cannot
// tell a missing feature from one that has this value.
bool NCamera::GetFeatureBool(std::string)
{
    return false;
}

std::string NCamera::GetFeatureEnum(std::string)
{
    return std::string();
}

double NCamera::GetFeatureFloat(std::string)
{
    return 0;
}

long NCamera::GetFeatureInteger(std::string)
{
    return 0;
}

// The feature setters drop the value: reading the feature back from this base still gives the
// fixed answer.
void NCamera::SetFeatureBool(std::string, bool) {}

void NCamera::SetFeatureEnum(std::string, std::string) {}

void NCamera::SetFeatureFloat(std::string, double) {}

void NCamera::SetFeatureInteger(std::string, long) {}

bool NCamera::IsASync()
{
    return false;
}

void NCamera::ResetFocus() {}

void NCamera::ResetExposure() {}

void NCamera::RaiseFocus() {}

void NCamera::LowerFocus() {}

void NCamera::LockExposure() {}

void NCamera::IncreaseExposure() {}

void NCamera::DecreaseExposure() {}

void NCamera::LoadDistortionMatrix() {}

void NCamera::ResetExposureIfNotSteady() {}

// This and ConfigureSlowLarge are the hooks ConfigureZoom calls. If a variant overrides neither,
// the zoom index still switches but the camera is not reconfigured.
void NCamera::ConfigureFast() {}

void NCamera::ConfigureSlowLarge() {}

// From index 0 the sum gives 1, which is raised to 2 and selects ConfigureSlowLarge; from 2 it
// gives 3 % 3 = 0 and selects ConfigureFast.
void NCamera::ConfigureZoom()
{
    mZoomChanging = true;
    // Index 1 is never chosen here: the zoom alternates between 0 and 2.
    int index = (mZoomIndex + 1) % 3;
    if (index == 1)
        index = 2;
    // Set before the hook runs, so an override that reads the zoom index already sees the new one.
    mZoomIndex = index;
    std::cout << "Setting Zoom to " << index << std::endl;
    if (index == 2)
        ConfigureSlowLarge();
    else
        ConfigureFast();
    // Cleared only after the hook has returned, so that IsZoomChanging covers the whole
    // reconfiguration.
    mZoomChanging = false;
}

void NCamera::InstallCommands()
{
    // A braced list is evaluated from left to right, so the commands are created and installed in
    // the order written. The null means that none of them follows a parameter.
    for (NPartCommand* command :
         std::initializer_list<NPartCommand*>{new NCommandConnect(this), new NCommandDisconnect(this),
                                              new NCommandLiveFeed(this), new NCommandSingleImage(this)})
        InstallCommand(command, nullptr);
}

NCamera::NCommandConnect::NCommandConnect(NCamera* camera) : NCameraCommand(camera, "COMMAND_CONNECT") {}

void NCamera::NCommandConnect::ExecuteCommand()
{
    // StartPart is pure virtual, so connecting is the variant's work.
    mCamera->StartPart();
}

NCamera::NCommandDisconnect::NCommandDisconnect(NCamera* camera) : NCameraCommand(camera, "COMMAND_DISCONNECT") {}

void NCamera::NCommandDisconnect::ExecuteCommand()
{
    // Has an effect only in a variant that overrides StopPart, whose body in this base is empty.
    mCamera->StopPart();
}

NCamera::NCommandLiveFeed::NCommandLiveFeed(NCamera* camera) : NCameraCommand(camera, "COMMAND_LIVEFEED") {}

void NCamera::NCommandLiveFeed::ExecuteCommand() {}

NCamera::NCommandSingleImage::NCommandSingleImage(NCamera* camera) : NCameraCommand(camera, "COMMAND_SINGLEIMAGE") {}

void NCamera::NCommandSingleImage::ExecuteCommand() {}
