/*
 * Builds the language base from the module and class name of the message id it reports.
 */
#include "NMachineInitException.h"

#include "NWClassID.h"

NMachineInitException::NMachineInitException(const NUtils::NWStringID& id)
    : NWLanguage(NUtils::NWClassID(id.GetModule(), id.GetClassName())), NWException(id)
{
}

NMachineInitException::NMachineInitException(const NMachineInitException& other) = default;

NMachineInitException::~NMachineInitException() = default;
