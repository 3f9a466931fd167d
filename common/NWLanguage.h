#pragma once

#include "NWClassID.h"
#include "NWString.h"
#include "NWTranslator.h"

namespace NUtils
{

// A class's access to its translated texts; classes that show texts derive from it.
class NWLanguage
{
public:
    explicit NWLanguage(const NWClassID& owner);
    virtual ~NWLanguage();

    // The text of one of the owner's ids in the operator's current language.
    NWString GetTranslatedText(const char* id) const;
    // The same in a given language (English for logs) without touching the operator's one.
    NWString GetTranslatedText(const char* id, NWTranslator::LANG language) const;

    const NWClassID& GetOwner() const { return mOwner; }

private:
    NWClassID mOwner;
};

// The class id "module", "name" of a class whose texts the table Texts holds; the
// table is loaded the first time the id is asked for, before anyone reads a text.
template <class Texts>
const NWClassID& TextOwner(const char* module, const char* name)
{
    static const NWClassID owner = [module, name] {
        Texts texts;
        texts.LoadText();
        return NWClassID(module, name);
    }();
    return owner;
}

} // namespace NUtils
