#pragma once

#include <string>
#include <vector>

#include "NParamGroup.h"
#include "NSetupAddress.h"
#include "NWLanguage.h"

class NDcsOptions;
class NParam;

// How the machine talks to the lab host: the serial, Ethernet and USB-to-serial
// link settings, stored by address in the folders "Serial", "Ethernet" and
// "USBSerial" of "commPreferences.xml".
class NCommPreferences : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    NCommPreferences();
    // Forgets the group's file and the stored settings in the setup store.
    ~NCommPreferences() override;

    NDcsOptions* mSerialOptions;
    NDcsOptions* mEthernetOptions;
    NDcsOptions* mUsbSerialOptions;

private:
    // Registers the stored settings of the options under the folder and loads them.
    void Store(NDcsOptions* options, const std::string& folder);

    std::vector<std::pair<NSetupAddress*, NParam*>> mStored;
    std::vector<NSetupAddress*> mAddresses;
};
