#pragma once

#include "NParamGroup.h"
#include "NWLanguage.h"

// How the machine talks to the lab host: the serial, Ethernet and USB-to-serial
// link settings, stored by address in the folders "Serial", "Ethernet" and
// "USBSerial" of "commPreferences.xml".
class NCommPreferences : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    NCommPreferences();
    // Forgets the group's file in the setup store.
    ~NCommPreferences() override;
};
