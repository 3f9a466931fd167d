/*
 * Creates one set of link options per connection type, adds each to the group, and ties its
 * settings to a folder of the file. Store records each tie in mStored and mAddresses so that the
 * destructor can undo it.
 */
#include "NCommPreferences.h"

#include "NDcsOptions.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

NCommPreferences::NCommPreferences()
    : NParamGroup("root", nullptr, 0), NWLanguage(NUtils::NWClassID("VQX", "NCommPreferences")),
      mSerialOptions(new NDcsOptions(DCS_OPTIONS_SERIAL)), mEthernetOptions(new NDcsOptions(DCS_OPTIONS_ETHERNET)),
      mUsbSerialOptions(new NDcsOptions(DCS_OPTIONS_USB_SERIAL))
{
    mDisplayLabel = "Comm Preferences";
    Add(mSerialOptions);
    Add(mEthernetOptions);
    Add(mUsbSerialOptions);
    Store(mSerialOptions, "Serial");
    Store(mEthernetOptions, "Ethernet");
    Store(mUsbSerialOptions, "USBSerial");
}

// The settings leave the setup store first, because the entries of mStored point into both the
// addresses and the options deleted afterwards.
NCommPreferences::~NCommPreferences()
{
    NSetupSystem::RemoveParamGroup("commPreferences.xml");
    for (const auto& entry : mStored)
        NSetupSystem::Remove(entry.first, entry.second);
    for (NSetupAddress* address : mAddresses)
        delete address;
    delete mUsbSerialOptions;
    delete mEthernetOptions;
    delete mSerialOptions;
}

void NCommPreferences::Store(NDcsOptions* options, const std::string& folder)
{
    // For the folder "Serial" this gives "commPreferences.xml:/Serial/".
    auto* address = new NSetupAddress("commPreferences.xml:/" + folder + "/");
    mAddresses.push_back(address);
    std::vector<NParam*> stored{&options->PortEnabled, &options->DcsRoleType,    &options->StripLeadingZeros,
                                &options->IpAddress,   &options->Port,           &options->SimulationSerialPort,
                                &options->BaudRate,    &options->Initialization, &options->Trcfmt,
                                &options->TrcNumPts,   &options->TrcAngle};
    // Connection is stored for the Ethernet options alone; the other two kinds have no such entry
    // in their folders.
    if (options->GetKind() == DCS_OPTIONS_ETHERNET)
        stored.push_back(&options->Connection);
    for (NParam* param : stored)
    {
        NSetupSystem::Add(address, param);
        mStored.emplace_back(address, param);
    }
    // Loading comes last, when the folder's settings are all registered under the address.
    NSetupFileCheck::Load(address);
}
