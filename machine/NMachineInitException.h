#pragma once

#include "NWException.h"
#include "NWLanguage.h"
#include "NWStringID.h"

// Tells the cycle that a part needs its initialisation before it can work again.
// The part that raises it names the message; part commands pass it on unchanged.
class NMachineInitException : public NUtils::NWLanguage, public NUtils::NWException
{
public:
    // The message id of the raising part's own text table.
    explicit NMachineInitException(const NUtils::NWStringID& id);
    NMachineInitException(const NMachineInitException& other);
    ~NMachineInitException() override;
};
