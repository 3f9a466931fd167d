#pragma once

#include "NSetupAddress.h"
#include "NUIListParam.h"
#include "NWTranslator.h"

// The machine's language setting: the list of offered languages, whose selected
// id is the operator's language, stored under "language.xml:/language/".
class NBlockerLanguage
{
public:
    NBlockerLanguage();

    NBlockerLanguage(const NBlockerLanguage&) = delete;
    NBlockerLanguage& operator=(const NBlockerLanguage&) = delete;

    // Appends the language with its display name and flag; the first one added
    // becomes the selected one.
    void AddLanguage(NUtils::NWTranslator::LANG language);

    NSetupAddress mAddress;
    NUIListParam mLanguages;
};
