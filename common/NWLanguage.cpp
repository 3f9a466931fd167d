/*
 * Joins the owner's identity with a message id and asks the shared translator, in the operator's
 * language unless the caller names another one.
 */
#include "NWLanguage.h"

namespace NUtils
{

NWLanguage::NWLanguage(const NWClassID& owner) : mOwner(owner) {}

NWLanguage::~NWLanguage() = default;

NWString NWLanguage::GetTranslatedText(const char* id) const
{
    return GetTranslatedText(id, NWTranslator::mCurrentLanguage);
}

NWString NWLanguage::GetTranslatedText(const char* id, NWTranslator::LANG language) const
{
    return NWTranslator::GetTranslator()->GetText(NWStringID(&mOwner, id), language);
}

} // namespace NUtils
