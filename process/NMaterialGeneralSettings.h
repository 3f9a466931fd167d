#pragma once

#include "NMaterialSettings.h"

// Spindle speed, take-off and fragment count of a machining pass.
class NMaterialGeneralSettings : public NMaterialSettings
{
public:
    NMaterialGeneralSettings();
};
