#pragma once

#include <string>

#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Text of the exit exception.
class NCycleExitException_Language : public NUtils::NWLanguageDefinition
{
public:
    NCycleExitException_Language();
    void DefineText() override;
};

// Ends the cycle: the engine calls the state's exit handler and leaves its loop.
class NCycleExitException : public NUtils::NWLanguage, public NUtils::NWException
{
public:
    NCycleExitException();
    // Carries an untranslated reason instead of the exit text.
    explicit NCycleExitException(const std::string& reason);
    NCycleExitException(const NCycleExitException& other);
    ~NCycleExitException() override;
};
