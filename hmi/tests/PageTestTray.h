#pragma once

// The tray as the start-up builds it for the pages: the lens-type entries that the
// tray's creator adds to both lenses' "DCSLType" (the lenses add none).

#include "NListItem.h"
#include "NTray.h"

namespace pagetest
{
inline void FillLensTypes(NJob::NTray& tray)
{
    for (NJob::NLens* lens : {&tray.RightLens, &tray.LeftLens})
    {
        if (lens->DCSLType.GetNumberOfItems() != 0)
            continue;
        lens->DCSLType.AddItem(new NListItem("Single Vision", "", 1, true, nullptr));
        lens->DCSLType.AddItem(new NListItem("Bifocal/Trifocal", "", 2, true, nullptr));
        lens->DCSLType.AddItem(new NListItem("Progressive", "", 4, true, nullptr));
        lens->DCSLType.SetEnabled(false);
        lens->DCSLType.GoToID(1, NListParam::CHANGE_SELECTED);
    }
}
} // namespace pagetest
