#pragma once

#include "NParamGroup.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIListParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the blocking preferences.
class NBlockingPreferences_Language : public NUtils::NWLanguageDefinition
{
public:
    NBlockingPreferences_Language();
    void DefineText() override;
};

// The default block position rule per lens type; saved as a whole in
// "blockingpreferences.xml". The stored value of a list is its item's id.
class NBlockingPreferences : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    explicit NBlockingPreferences(NUtils::NParamGroup* parent);
    // Forgets the group's file in the setup store.
    ~NBlockingPreferences() override;

    NUIListParam Single_Vision_Blocking;
    NUIListParam Bifocal_Trifocal_Blocking;
    NUIDoubleParam DefaultSegX;
    NUIListParam BfSegInOut;
    NUIDoubleParam DefaultSegY;
    NUIListParam BfSegUpDown;
    NUIListParam Progressive_Blocking;
    NUIDoubleParam DefaultCrosHeigght;
    NUIBoolParam UseHostCalc;

private:
    // Items are labelled in the language current while the group is built.
    void AddItem(NUIListParam& list, const char* text, int id);
};
