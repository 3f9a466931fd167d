#pragma once

#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

// Text of the stop exception: empty, so a plain stop shows nothing to the operator.
class NCycleStopException_Language : public NUtils::NWLanguageDefinition
{
public:
    NCycleStopException_Language();
    void DefineText() override;
};

// Raised where work must end because a stop of the machine was requested. Part
// commands raise it for a stop without a cause and pass it on unchanged; the cycle
// turns it into its stop handling.
class NCycleStopException : public NUtils::NWLanguage, public NUtils::NWException
{
public:
    NCycleStopException();
    NCycleStopException(const NCycleStopException& other);
    ~NCycleStopException() override;
};
