#pragma once

#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class HmiCycleInterface;

class PageCalibration_Language : public NUtils::NWLanguageDefinition
{
public:
    PageCalibration_Language();
    void DefineText() override;
};

// The panel page "calibration": each button writes its routine's name into the
// system command value, from which the panel-to-cycle interface starts it.
class PageCalibration : public UxPage, public NUtils::NWLanguage
{
public:
    explicit PageCalibration(HmiCycleInterface* cycleInterface);
    void CreatePage();

private:
    HmiCycleInterface* mCycleInterface;
};
