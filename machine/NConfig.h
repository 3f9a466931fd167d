#pragma once

#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NSetupAddress.h"

class NGraphicalPreferences;

// What the blocking overlay is drawn with: image size, pixels per millimetre for
// the three camera image widths, drawing scale, transparency, what the overlay
// shows and the spacing of grid and block-pattern lines. The production page
// keeps two: the stored settings, whose first eleven values live in
// "Config.xml", and a working copy that follows the operator's preferences, the
// lens's block method and the camera image, and that the renderers draw from.
class NConfig
{
public:
    // Every value at its default.
    NConfig();
    // Leaves the setup store when registered.
    virtual ~NConfig();

    NConfig(const NConfig&) = delete;
    NConfig& operator=(const NConfig&) = delete;

    // The stored settings: the first eleven values go to "Config.xml:/" and are
    // loaded from there.
    void RegisterAndLoad();
    // Every value, limits included, from the other settings.
    void CopyFrom(const NConfig& other);
    // Line spacings and centre offsets from the operator's graphical preferences;
    // the horizontal offset is taken with its sign turned.
    void ApplyGraphicalPreferences(const NGraphicalPreferences& preferences);
    // Follows a camera image of the given size; the ratios come from the stored
    // settings for the widths 768, 836 and 1080 and stay for any other width.
    // True when the size changed: the renderers must then be resized.
    bool FollowImageSize(int width, int height, const NConfig& stored);

    NBoolParam TransparencyEnabled;
    NIntParam ImageWidth;
    NIntParam ImageHeight;
    NDoubleParam XRatio;
    NDoubleParam YRatio;
    NDoubleParam XRatio2;
    NDoubleParam YRatio2;
    NDoubleParam XRatio3;
    NDoubleParam YRatio3;
    // 1: drill view, 2: blocking view, other: outline only.
    NIntParam MachineType;
    // The overlay is drawn this many times larger and then reduced.
    NIntParam DrawingScale;
    NIntParam BlockPatternID;
    NBoolParam BlockHostCalc;
    // Canvas pixels; right and down.
    NDoubleParam CenterXOffset;
    NDoubleParam CenterYOffset;
    // Millimetres.
    NIntParam VerticalLineSpace;
    NIntParam HorizontalLineSpace;
    NIntParam GridLineSpace;

private:
    NParam* Stored(int index);

    NSetupAddress mAddress;
    bool mRegistered;
};
