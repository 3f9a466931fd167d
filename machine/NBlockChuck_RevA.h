#pragma once

#include "NBlockChuck.h"
#include "NBlockChuckCommand.h"
#include "NIoDataBoolean.h"
#include "NIoDataDouble.h"
#include "NIoDataInteger.h"
#include "NIoDataString.h"

#include "data/DataValueString.h"

// The real chuck: talks to the I/O controller only through the values of its
// group "chuck". The settings the application stores are its own: the controller
// is given them at every connection and whenever it reports other values.
class NBlockChuck_RevA : public NBlockChuck
{
public:
    // Builds the commands and the synchronised values.
    NBlockChuck_RevA();
    ~NBlockChuck_RevA() override;

    // Requests a state of the I/O controller's chuck. A move that its command gives
    // up on (time-out or stop) is stopped by requesting "OFF".
    class NRequestCommand : public NBlockChuckCommand
    {
    public:
        NRequestCommand(NBlockChuck_RevA* chuck, const Definition& definition);
        void ExecuteCommand() override;
        void ExecuteStop() override;
    };

    class NCommandExtend : public NRequestCommand
    {
    public:
        explicit NCommandExtend(NBlockChuck_RevA* chuck) : NRequestCommand(chuck, EXTEND) {}
    };

    class NCommandRetract : public NRequestCommand
    {
    public:
        explicit NCommandRetract(NBlockChuck_RevA* chuck) : NRequestCommand(chuck, RETRACT) {}
    };

    class NCommandMachineTest : public NRequestCommand
    {
    public:
        explicit NCommandMachineTest(NBlockChuck_RevA* chuck) : NRequestCommand(chuck, MACHINE_TEST) {}
    };

    class NCommandReset : public NRequestCommand
    {
    public:
        explicit NCommandReset(NBlockChuck_RevA* chuck) : NRequestCommand(chuck, RESET) {}
    };

private:
    // Sends the request even when it is the one last sent: the controller may be
    // in another state since (after its own error, or before the application ran).
    void Request(const char* state);

    NIoDataString mCurrentStateValue;
    NIoDataString mRequestedStateValue;
    DataValueString mLastErrorValue;
    NIoDataInteger mExtendTimeoutValue;
    NIoDataInteger mRetractTimeoutValue;
    NIoDataBoolean mRetractedSensorValue;
    NIoDataBoolean mExtendedSensorValue;
    NIoDataDouble mExtendSpeedValue;
    NIoDataDouble mRetractSpeedValue;
};
