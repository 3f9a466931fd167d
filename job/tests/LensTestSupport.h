#pragma once

#include "NDoubleParam.h"
#include "NLens.h"
#include "NListItem.h"
#include "NSetupGroup.h"

namespace LensTest
{

// The two lenses as the tray holds them: under one group, sharing the frame's
// DBL, with the lens-type list the tray fills.
struct TwoLenses
{
    TwoLenses() : tray("Tray"), right("RightLens", &tray, &dbl), left("LeftLens", &tray, &dbl)
    {
        dbl.Init(18.0, 0.0, 40.0, "DBL");
        for (NJob::NLens* lens : {&right, &left})
        {
            lens->DCSLType.AddItem(new NListItem("Single Vision", "", 1, true, nullptr));
            lens->DCSLType.AddItem(new NListItem("Bifocal/Trifocal", "", 2, true, nullptr));
            lens->DCSLType.AddItem(new NListItem("Progressive", "", 4, true, nullptr));
        }
    }

    NSetupGroup tray;
    NDoubleParam dbl;
    NJob::NLens right;
    NJob::NLens left;
};

} // namespace LensTest
