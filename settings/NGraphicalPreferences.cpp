#include "NGraphicalPreferences.h"

#include "NSetupSystem.h"
#include "NWClassID.h"

NGraphicalPreferences_Language::NGraphicalPreferences_Language() : NWLanguageDefinition("VQX", "NGraphicalPreferences")
{
}

void NGraphicalPreferences_Language::DefineText()
{
    SetText("OVERLAY_X", "Overlay X Shift");
    SetText("OVERLAY_Y", "Overlay Y Shift");
    SetText("BIRD_VIEW_TIMEOUT", "Screen Idle Timeout");
}

NGraphicalPreferences::NGraphicalPreferences()
    : NParamGroup("root", nullptr, 0), NWLanguage(NUtils::NWClassID("VQX", "NGraphicalPreferences"))
{
    NGraphicalPreferences_Language texts;
    texts.LoadText();
    mDisplayLabel = "Graphical Preferences";

    HorizontalLineSeparation.Init(1, 0, 10, "HorizontalLineSeparation");
    HorizontalLineSeparation.SetUILabel("X Line Separation");
    VerticalLineSeparation.Init(1, 0, 10, "VerticalLineSeparation");
    VerticalLineSeparation.SetUILabel("Y Line Separation");
    AxisLineSeperation.Init(1, 0, 10, "AxisLineSeperation");
    AxisLineSeperation.SetUILabel("Axis Line Separation");
    for (NUIIntParam* lines : {&HorizontalLineSeparation, &VerticalLineSeparation, &AxisLineSeperation})
        lines->SetUnit(NUIParam::UNIT_MM);
    XOffset.Init(0, -768, 768, "XOffset");
    XOffset.SetUILabel(GetTranslatedText("OVERLAY_X").GetText());
    YOffset.Init(0, -768, 768, "YOffset");
    YOffset.SetUILabel(GetTranslatedText("OVERLAY_Y").GetText());
    BirdViewTimeout.Init(5, -1, 30, "BirdViewTimeout");
    BirdViewTimeout.SetUILabel(GetTranslatedText("BIRD_VIEW_TIMEOUT").GetText());

    Add(&HorizontalLineSeparation);
    Add(&VerticalLineSeparation);
    Add(&AxisLineSeperation);
    Add(&XOffset);
    Add(&YOffset);
    Add(&BirdViewTimeout);
}

NGraphicalPreferences::~NGraphicalPreferences()
{
    NSetupSystem::RemoveParamGroup("graphicalpreferences.xml");
}
