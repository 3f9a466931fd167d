/*
 * Adds three labelled values; fragments is hidden on the panel yet stays in the group, so it
 * remains part of the record.
 */
#include "NMaterialGeneralSettings.h"

#include "NUIIntParam.h"

NMaterialGeneralSettings::NMaterialGeneralSettings() : NMaterialSettings("GeneralSettings")
{
    AddDouble("toolRpm", 5, 5, 20, NUIParam::UNIT_KRPM, 2, "K (RPM)");
    AddDouble("takeOff", 0.01, 0.01, 10, NUIParam::UNIT_MM, 3, "TakeOff");
    AddInt("fragments", 1, 1, 10, "Fragments")->SetVisible(false);
}
