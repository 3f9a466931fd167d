#pragma once

#include "NIoDataDouble.h"
#include "NIoDataInteger.h"
#include "NIoDataString.h"
#include "NLight.h"
#include "NLightCommand.h"

#include "data/DataValueString.h"

// The real light: talks to the I/O controller only through the values of its
// group "light". The intensity is the application's setting: the controller is
// given it at every connection, whenever it reports another value, and with every
// turn-on.
class NLight_RevA : public NLight
{
public:
    // Builds the commands and the synchronised values.
    NLight_RevA(NBoolParam* inactivity, PanelActivityTick lastPanelMessageTick);
    ~NLight_RevA() override;

    // Publishes the intensity again, then requests "ON".
    class NCommandTurnOn : public NLightCommand
    {
    public:
        explicit NCommandTurnOn(NLight_RevA* light);
        void ExecuteCommand() override;
    };

    class NCommandTurnOff : public NLightCommand
    {
    public:
        explicit NCommandTurnOff(NLight_RevA* light);
        void ExecuteCommand() override;
    };

private:
    NIoDataInteger mOpenTimeValue;
    NIoDataInteger mCloseTimeValue;
    NIoDataString mCurrentStateValue;
    NIoDataString mRequestedStateValue;
    NIoDataDouble mIntensityValue;
    DataValueString mLastErrorValue;
};
