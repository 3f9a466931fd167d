#pragma once

#include <atomic>
#include <string>

#include <opencv2/core.hpp>

#include "NCameraCommand.h"
#include "NPart.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the camera.
class NCamera_Language : public NUtils::NWLanguageDefinition
{
public:
    NCamera_Language();
    void DefineText() override;
};

// The camera that looks at the lens holder: pictures for the live image, the
// calibrations and the diagnostics, with distortion corrected and cropped to the
// zoom window on request. The part keeps the camera settings in "camera.xml" and
// carries the operator's focus, exposure and zoom requests to the camera. Real
// and simulated cameras derive from it.
class NCamera : public NUtils::NWLanguage, public NPart
{
public:
    // The light's on state and intensity (percent) are the light part's; not
    // owned. The settings are loaded from the setup store.
    NCamera(const std::string& revision, NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity);
    ~NCamera() override;

    virtual void StartPart() = 0;
    virtual void StopPart();
    // Six operations of the camera interface that no camera of this machine needs:
    // nothing calls them and they do nothing.
    virtual void ResetPart();
    // The nominal frame size of the camera, whatever the zoom.
    virtual int GetImageWidth() = 0;
    virtual int GetImageHeight() = 0;
    virtual bool IsCameraConnected();
    // Leaves the texts as they are: the camera names nothing of itself.
    virtual void GetCameraInfo(std::string* id, std::string* name, std::string* model, std::string* serial,
                               std::string* interfaceId);
    // Fills the image with the latest picture (left as it is when there is none),
    // corrected for lens distortion and cropped to the zoom window on request.
    virtual void CaptureSingleImage(cv::Mat& image, bool undistort, bool crop) = 0;
    virtual void CaptureSingleImage(cv::Mat* image, bool undistort, bool crop) = 0;
    virtual bool GetFeatureBool(std::string name);
    virtual std::string GetFeatureEnum(std::string name);
    virtual double GetFeatureFloat(std::string name);
    virtual long GetFeatureInteger(std::string name);
    virtual void SetFeatureBool(std::string name, bool value);
    virtual void SetFeatureEnum(std::string name, std::string value);
    virtual void SetFeatureFloat(std::string name, double value);
    virtual void SetFeatureInteger(std::string name, long value);
    virtual void Resume();
    virtual void Terminate();
    virtual bool IsASync();
    virtual void Execute();
    virtual void StartContinuousCapture();
    virtual void StopContinuousCapture();

    // The operator's adjustments; the simulated camera ignores them.
    virtual void ResetFocus();
    virtual void ResetExposure();
    virtual void RaiseFocus();
    virtual void LowerFocus();
    virtual void LockExposure();
    virtual void IncreaseExposure();
    virtual void DecreaseExposure();
    virtual void LoadDistortionMatrix();
    virtual void ResetExposureIfNotSteady();
    virtual void ConfigureFast();
    virtual void ConfigureSlowLarge();
    // Switches between the normal zoom (index 0) and the large one (index 2).
    virtual void ConfigureZoom();

    int GetZoomIndex() const { return mZoomIndex; }
    // True while ConfigureZoom runs.
    bool IsZoomChanging() const { return mZoomChanging; }

    class NCommandConnect : public NCameraCommand
    {
    public:
        explicit NCommandConnect(NCamera* camera);
        void ExecuteCommand() override;
    };

    class NCommandDisconnect : public NCameraCommand
    {
    public:
        explicit NCommandDisconnect(NCamera* camera);
        void ExecuteCommand() override;
    };

    class NCommandLiveFeed : public NCameraCommand
    {
    public:
        explicit NCommandLiveFeed(NCamera* camera);
        void ExecuteCommand() override;
    };

    class NCommandSingleImage : public NCameraCommand
    {
    public:
        explicit NCommandSingleImage(NCamera* camera);
        void ExecuteCommand() override;
    };

    // Exposure time in µs that applies while the program controls the exposure.
    NUIIntParam mExposureuSec;
    // Step of one brighten or darken request, in percent.
    NUIDoubleParam mExposureIncPer;
    // The camera's own automatic exposure is on.
    NUIBoolParam mAutoExposure;
    // Target mean brightness (0 to 255) of the centre of the picture.
    NUIDoubleParam mIdealColor;
    // Half side in pixels of the centre square that is measured.
    NUIDoubleParam mIdealColorROIRadius;
    // The exposure steering may dim the light.
    NUIBoolParam mCanAdjustLight;

protected:
    // Creates the commands connect, disconnect, live feed and single image, in
    // this order; each variant calls it from its constructor.
    void InstallCommands();

    std::atomic<int> mZoomIndex;
    std::atomic<bool> mZoomChanging;
    NUIBoolParam* mLightOn;
    NUIDoubleParam* mLightIntensity;
};
