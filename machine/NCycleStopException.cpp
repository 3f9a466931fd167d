/*
 * Builds the stop exception from a text owner and a message id, each created on first use and
 * shared by later exceptions.
 */
#include "NCycleStopException.h"

#include "NWClassID.h"
#include "NWStringID.h"

namespace
{
const NUtils::NWClassID& Owner()
{
    // Static because the message id is given its address, which has to stay valid.
    static const NUtils::NWClassID owner("VQX", "NCycleStopException");
    return owner;
}

const NUtils::NWStringID& MessageId()
{
    // The texts are registered before the first exception carries the id.
    static const NUtils::NWStringID id = [] {
        // Runs once as the initialiser of a local static, even if two threads raise the first
        // exception together.
        NCycleStopException_Language texts;
        texts.LoadText();
        return NUtils::NWStringID(&Owner(), "CYCLE_STOP_EXCEPTION");
    }();
    return id;
}
} // namespace

NCycleStopException_Language::NCycleStopException_Language() : NWLanguageDefinition("VQX", "NCycleStopException") {}

void NCycleStopException_Language::DefineText()
{
    SetText("CYCLE_STOP_EXCEPTION", "");
}

NCycleStopException::NCycleStopException() : NWLanguage(Owner()), NWException(MessageId()) {}

NCycleStopException::NCycleStopException(const NCycleStopException& other) = default;

NCycleStopException::~NCycleStopException() = default;
