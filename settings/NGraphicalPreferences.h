#pragma once

#include <string>

#include "NParamGroup.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Texts of the graphical preferences.
class NGraphicalPreferences_Language : public NUtils::NWLanguageDefinition
{
public:
    NGraphicalPreferences_Language();
    void DefineText() override;
};

// How the blocking overlay is drawn and when the idle screen comes up; saved as a
// whole in "graphicalpreferences.xml".
class NGraphicalPreferences : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    NGraphicalPreferences();
    // Forgets the group's file in the setup store.
    ~NGraphicalPreferences() override;

    NUIIntParam HorizontalLineSeparation;
    NUIIntParam VerticalLineSeparation;
    NUIIntParam AxisLineSeperation;
    NUIDoubleParam XOffset;
    NUIDoubleParam YOffset;
    // The screen idle time-out. It cannot keep the name "(none)" of a parameter
    // never named: no XML element may be called so, and the file would never
    // be written.
    NUIIntParam BirdViewTimeout;

    // Files of this group written elsewhere hold the time-out as an element
    // "(none)", which no XML reader takes: its start and end tags are renamed to
    // the time-out's own name. True when the text held such a tag.
    static bool NameTimeoutElement(std::string& text);
};
