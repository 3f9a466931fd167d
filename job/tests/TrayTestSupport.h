#pragma once

#include "JobTestSupport.h"
#include "NDrillFeature.h"
#include "NListItem.h"
#include "NTray.h"

namespace TrayTest
{

// The tray as the start-up builds it, with the lens types the start-up fills in.
class Tray : public NJob::NTray
{
public:
    Tray()
    {
        for (NJob::NLens* lens : {&RightLens, &LeftLens})
        {
            lens->DCSLType.AddItem(new NListItem("Single Vision", "", 1, true, nullptr));
            lens->DCSLType.AddItem(new NListItem("Bifocal/Trifocal", "", 2, true, nullptr));
            lens->DCSLType.AddItem(new NListItem("Progressive", "", 4, true, nullptr));
        }
    }

    // Both eyes and lenses take a round trace of radius r with n points, as a
    // download leaves them.
    void GiveTraces(double r, int n = 360)
    {
        struct Side
        {
            NJob::NEye& mEye;
            NJob::NLens& mLens;
        };
        for (const Side& side : {Side{mFrame.RightEye, RightLens}, Side{mFrame.LeftEye, LeftLens}})
        {
            JobTest::AddCircle(side.mEye.EdgeTrace, r, n);
            side.mEye.EdgeTrace.Recalculate();
            side.mLens.EdgeShape = side.mEye.EdgeTrace;
            side.mLens.EdgeShape.mNeedsRecalculate = true;
            side.mLens.EdgeShape.Recalculate();
        }
    }
};

// A free feature of the kind a host or the panel gives.
inline NJob::NDrillFeature Feature(int type, int coordSystem, int side, double x, double y, int tag = 0)
{
    NJob::NDrillFeature feature("", nullptr);
    feature.Type.GoToID(type, NListParam::CHANGE_SELECTED);
    feature.CoordSystem.GoToID(coordSystem, NListParam::CHANGE_SELECTED);
    feature.Side.GoToID(side, NListParam::CHANGE_SELECTED);
    feature.AngleMode.GoToID(NJob::NDrillFeature::ANGLE_MODE_FRONT, NListParam::CHANGE_SELECTED);
    feature.StartX.SetValue(x);
    feature.EndX.SetValue(x);
    feature.StartY.SetValue(y);
    feature.EndY.SetValue(y);
    feature.Diameter.SetValue(2.0);
    feature.DrillTag.SetValue(tag);
    feature.Linked.SetValue(true);
    return feature;
}

} // namespace TrayTest
