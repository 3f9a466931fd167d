/*
 * Builds the exit exception either from a translatable text, found by its string ID, or from a
 * plain reason passed on as it is.
 */
#include "NCycleExitException.h"

#include "NWClassID.h"
#include "NWStringID.h"

namespace
{
const NUtils::NWClassID& Owner()
{
    // Static because NWStringID is given the address of this object, which therefore has to
    // outlive the ID.
    static const NUtils::NWClassID owner("VQX", "NCycleExitException");
    return owner;
}

const NUtils::NWStringID& MessageId()
{
    static const NUtils::NWStringID id = [] {
        // Runs once, when the first exception without a reason is built; the texts are loaded
        // before the ID that refers to them is created.
        NCycleExitException_Language texts;
        texts.LoadText();
        return NUtils::NWStringID(&Owner(), "CYCLE_EXIT_EXCEPTION");
    }();
    return id;
}
} // namespace

NCycleExitException_Language::NCycleExitException_Language() : NWLanguageDefinition("VQX", "NCycleExitException") {}

void NCycleExitException_Language::DefineText()
{
    SetText("CYCLE_EXIT_EXCEPTION", "A cycle exit has been requested.");
}

NCycleExitException::NCycleExitException() : NWLanguage(Owner()), NWException(MessageId()) {}

NCycleExitException::NCycleExitException(const std::string& reason) : NWLanguage(Owner()), NWException(reason) {}

NCycleExitException::NCycleExitException(const NCycleExitException& other) = default;

NCycleExitException::~NCycleExitException() = default;
