/*
 * Builds the settings group that holds the default block position for each lens type. The
 * constructor works in three stages: it loads the texts, gives the parameters their names, items,
 * ranges and labels, then adds them to the group.
 */
#include "NBlockingPreferences.h"

#include "NListItem.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

NBlockingPreferences_Language::NBlockingPreferences_Language() : NWLanguageDefinition("VQX", "NBlockingPreferences") {}

void NBlockingPreferences_Language::DefineText()
{
    // The ids are the keys the constructor passes to GetTranslatedText, so an id renamed here has
    // to be renamed there too.
    SetText("SV_GEO", "SV Frame Center");
    SetText("SV_OC", "SV Optical Center");
    SetText("BF_GEO", "BF Frame Center");
    SetText("CROSS", "Fitting Cross");
    SetText("ERP", "Engravings");
    SetText("CROSS_HEIGHT", "Fitting Cross Height");
    SetText("UseHostCalc", "Use Host Calc");
}

NBlockingPreferences::NBlockingPreferences(NUtils::NParamGroup* parent)
    : NParamGroup("root", parent, 0), NWLanguage(NUtils::NWClassID("VQX", "NBlockingPreferences"))
{
    // Loaded before the lists are filled, because the item texts and labels are looked up during
    // the steps below.
    NBlockingPreferences_Language texts;
    texts.LoadText();
    mDisplayLabel = "Blocking Preferences";

    Single_Vision_Blocking.SetName("Single_Vision_Blocking");
    // The id has to be unique only within its list, but it must stay stable: a saved 2 means the
    // optical centre whatever the label's language.
    AddItem(Single_Vision_Blocking, GetTranslatedText("SV_GEO").GetText(), 1);
    AddItem(Single_Vision_Blocking, GetTranslatedText("SV_OC").GetText(), 2);
    Single_Vision_Blocking.SetUILabel("Single Vision");
    Bifocal_Trifocal_Blocking.SetName("Bifocal_Trifocal_Blocking");
    AddItem(Bifocal_Trifocal_Blocking, GetTranslatedText("BF_GEO").GetText(), 1);
    Bifocal_Trifocal_Blocking.SetUILabel("Bifocal /  Trifocal");
    // Starts at 5 within 0 to 10. The range has no negative values, so the direction is held
    // separately by BfSegInOut, as BfSegUpDown does for DefaultSegY.
    DefaultSegX.Init(5, 0, 10, "DefaultSegX");
    BfSegInOut.SetName("BfSegInOut");
    AddItem(BfSegInOut, "In", 1);
    AddItem(BfSegInOut, "Out", 2);
    DefaultSegY.Init(5, 0, 10, "DefaultSegY");
    BfSegUpDown.SetName("BfSegUpDown");
    AddItem(BfSegUpDown, "Up", 1);
    AddItem(BfSegUpDown, "Down", 2);
    // Makes "Down" the initial choice. It has to follow the AddItem calls, since the list has no
    // item with id 2 before them.
    BfSegUpDown.GoToID(2, NListParam::CHANGE_SELECTED);
    Progressive_Blocking.SetName("Progressive_Blocking");
    // The ids here are 3 and 4, not 1 and 2; renumbering them would change what saved files
    // select.
    AddItem(Progressive_Blocking, GetTranslatedText("CROSS").GetText(), 3);
    AddItem(Progressive_Blocking, GetTranslatedText("ERP").GetText(), 4);
    Progressive_Blocking.SetUILabel("Progressive");
    DefaultCrosHeigght.Init(4, 0, 10, "DefaultCrosHeigght");
    DefaultCrosHeigght.SetUILabel(GetTranslatedText("CROSS_HEIGHT").GetText());
    UseHostCalc.Init(true, "UseHostCalc");
    UseHostCalc.SetUILabel(GetTranslatedText("UseHostCalc").GetText());

    Add(&Single_Vision_Blocking);
    Add(&Bifocal_Trifocal_Blocking);
    Add(&DefaultSegX);
    Add(&BfSegInOut);
    Add(&DefaultSegY);
    Add(&BfSegUpDown);
    Add(&Progressive_Blocking);
    Add(&DefaultCrosHeigght);
    Add(&UseHostCalc);
}

NBlockingPreferences::~NBlockingPreferences()
{
    NSetupSystem::RemoveParamGroup("blockingpreferences.xml");
}

void NBlockingPreferences::AddItem(NUIListParam& list, const char* text, int id)
{
    list.AddItem(new NListItem(text, "", id, true, nullptr));
}
