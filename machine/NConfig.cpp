/*
 * Gives the overlay settings their defaults and limits, ties a leading group of them to the setup
 * store and moves values between instances. CopyFrom overwrites the line spacings, offsets and
 * image size, so it has to come before ApplyGraphicalPreferences and FollowImageSize, which adjust
 * those same values. FollowImageSize takes its ratios from a second instance because it overwrites
 * its own XRatio and YRatio.
 */
#include "NConfig.h"

#include <limits>

#include "NGraphicalPreferences.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"

namespace
{
// Must equal the number of entries in Stored's table, since registering and removing both loop up
// to it.
constexpr int kStoredCount = 11;
constexpr double kLargestRatio = std::numeric_limits<float>::max();
} // namespace

NConfig::NConfig() : mAddress("Config.xml:/"), mRegistered(false)
{
    TransparencyEnabled.Init(true, "TransparencyEnabled");
    ImageWidth.Init(768, 0, std::numeric_limits<int>::max(), "ImageWidth");
    ImageHeight.Init(768, 0, std::numeric_limits<int>::max(), "ImageHeight");
    XRatio.Init(11.263, 0, kLargestRatio, "XRatio");
    YRatio.Init(11.263, 0, kLargestRatio, "YRatio");
    XRatio2.Init(11.263, 0, kLargestRatio, "XRatio2");
    YRatio2.Init(11.263, 0, kLargestRatio, "YRatio2");
    XRatio3.Init(9.3858, 0, kLargestRatio, "XRatio3");
    YRatio3.Init(9.3858, 0, kLargestRatio, "YRatio3");
    MachineType.Init(2, 0, std::numeric_limits<int>::max(), "MachineType");
    DrawingScale.Init(2, 1, 4, "DrawingScale");
    BlockPatternID.Init(1, 0, 100, "BlockPatternID");
    BlockHostCalc.Init(true, "BlockHostCalc");
    // The limits follow the image size as it is before anything is loaded.
    CenterXOffset.Init(0, -ImageWidth.GetValue(), ImageWidth.GetValue(), "CenterXOffset");
    // With the default height of 768 this allows -768 to 768; FollowImageSize changes the height
    // without setting new limits.
    CenterYOffset.Init(0, -ImageHeight.GetValue(), ImageHeight.GetValue(), "CenterYOffset");
    VerticalLineSpace.Init(1, 0, 3, "VerticalLineSpace");
    HorizontalLineSpace.Init(1, 0, 3, "HorizontalLineSpace");
    GridLineSpace.Init(1, 0, 10, "GridLineSpace");
}

NConfig::~NConfig()
{
    // An instance that was never registered has put nothing into the store to take back.
    if (!mRegistered)
        return;
    // The store was handed pointers to this object's members, so they are withdrawn before the
    // members are destroyed.
    for (int i = 0; i < kStoredCount; ++i)
        NSetupSystem::Remove(&mAddress, Stored(i));
}

NParam* NConfig::Stored(int index)
{
    // Built anew on each call, as it holds the addresses of this object's own members. The index
    // must lie between 0 and 10.
    NParam* const stored[kStoredCount] = {
        &TransparencyEnabled, &ImageWidth,  &ImageHeight, &XRatio, &YRatio, &XRatio2, &YRatio2, &XRatio3, &YRatio3,
        &MachineType,         &DrawingScale};
    return stored[index];
}

void NConfig::RegisterAndLoad()
{
    for (int i = 0; i < kStoredCount; ++i)
        NSetupSystem::Add(&mAddress, Stored(i));
    // Set before loading, so the destructor still removes the entries if loading throws.
    mRegistered = true;
    NSetupFileCheck::Load(&mAddress);
}

void NConfig::CopyFrom(const NConfig& other)
{
    // The address and the registered flag are not copied, so the target keeps its own tie to the
    // store, or none.
    TransparencyEnabled = other.TransparencyEnabled;
    ImageWidth = other.ImageWidth;
    ImageHeight = other.ImageHeight;
    XRatio = other.XRatio;
    YRatio = other.YRatio;
    XRatio2 = other.XRatio2;
    YRatio2 = other.YRatio2;
    XRatio3 = other.XRatio3;
    YRatio3 = other.YRatio3;
    MachineType = other.MachineType;
    DrawingScale = other.DrawingScale;
    BlockPatternID = other.BlockPatternID;
    BlockHostCalc = other.BlockHostCalc;
    CenterXOffset = other.CenterXOffset;
    CenterYOffset = other.CenterYOffset;
    VerticalLineSpace = other.VerticalLineSpace;
    HorizontalLineSpace = other.HorizontalLineSpace;
    GridLineSpace = other.GridLineSpace;
}

void NConfig::ApplyGraphicalPreferences(const NGraphicalPreferences& preferences)
{
    VerticalLineSpace.SetValue(preferences.VerticalLineSeparation.GetValue());
    HorizontalLineSpace.SetValue(preferences.HorizontalLineSeparation.GetValue());
    GridLineSpace.SetValue(preferences.AxisLineSeperation.GetValue());
    CenterXOffset.SetValue(-preferences.XOffset.GetValue());
    CenterYOffset.SetValue(preferences.YOffset.GetValue());
}

bool NConfig::FollowImageSize(int width, int height, const NConfig& stored)
{
    // An unchanged size returns before the ratios are touched, so newly stored ratios alone do not
    // arrive through this method.
    if (width == ImageWidth.GetValue() && height == ImageHeight.GetValue())
        return false;
    ImageWidth.SetValue(width);
    ImageHeight.SetValue(height);
    const NDoubleParam* x = nullptr;
    const NDoubleParam* y = nullptr;
    // The width alone selects the pair: an image 836 wide, of whatever height, puts the stored
    // XRatio2 and YRatio2 into this object's XRatio and YRatio.
    if (width == 768)
        x = &stored.XRatio, y = &stored.YRatio;
    else if (width == 836)
        x = &stored.XRatio2, y = &stored.YRatio2;
    else if (width == 1080)
        x = &stored.XRatio3, y = &stored.YRatio3;
    // The pointers are set in pairs, so testing x covers y as well.
    if (x != nullptr)
    {
        XRatio.SetValue(x->GetValue());
        YRatio.SetValue(y->GetValue());
    }
    return true;
}
