#pragma once

#include "NMaterialSettings.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the spiral methods.
class NMaterialSpiralSettings_Language : public NUtils::NWLanguageDefinition
{
public:
    NMaterialSpiralSettings_Language();
    void DefineText() override;
};

// The spiral pass: method, feed and speed. Only the standard and the two-phase
// methods are offered on the panel; a new block starts on the hidden "?".
class NMaterialSpiralSettings : public NMaterialSettings, public NUtils::NWLanguage
{
public:
    NMaterialSpiralSettings();
};
