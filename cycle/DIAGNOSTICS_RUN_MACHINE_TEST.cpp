/*
 * Runs the chuck, the light and a serial line in a loop until the operator resumes or stops.
 * ExecuteState takes the line over through PortTypeLease, asks for the baud rate, opens the port
 * and then repeats passes of light on, extend, light off, retract and one letter. Afterwards it
 * closes the port, turns the light off, retracts the chuck and clears both requests, and
 * GetNextState returns to the diagnostics screen.
 */
#include "DIAGNOSTICS_RUN_MACHINE_TEST.h"

#include <unistd.h>

#include <memory>

#include "DIAGNOSTICS_READY.h"
#include "NBlockChuck.h"
#include "NBlockerCycleStatus.h"
#include "NCommPreferences.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NDcsOptions.h"
#include "NLight.h"
#include "NListItem.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPartCommand.h"
#include "NPreferences.h"
#include "NSerialPort.h"

DIAGNOSTICS_RUN_MACHINE_TEST_Language::DIAGNOSTICS_RUN_MACHINE_TEST_Language()
    : NWLanguageDefinition("VQX", "DIAGNOSTICS_RUN_MACHINE_TEST")
{
}

void DIAGNOSTICS_RUN_MACHINE_TEST_Language::DefineText()
{
    SetText("", "");
}

namespace
{
// The serial link keeps off the line while the test uses it and gets its port
// type back however the test ends (resume, stop or failure).
class PortTypeLease
{
public:
    // Saves the type before switching to PORT_NONE: mSaved is set in the initializer list, ahead
    // of the body.
    explicit PortTypeLease(NListParam& portType) : mPortType(portType), mSaved(portType.GetId())
    {
        mPortType.GoToID(NDcsOptions::PORT_NONE, NListParam::CHANGE_SELECTED);
    }
    ~PortTypeLease()
    {
        // Skipped when the type is already the saved one, so a port that was at PORT_NONE sees no
        // change.
        if (mPortType.GetId() != mSaved)
            mPortType.GoToID(mSaved, NListParam::CHANGE_SELECTED);
    }
    PortTypeLease(const PortTypeLease&) = delete;
    PortTypeLease& operator=(const PortTypeLease&) = delete;

private:
    NListParam& mPortType;
    int mSaved;
};
} // namespace

namespace NBlockerCycleStates
{
DIAGNOSTICS_RUN_MACHINE_TEST::DIAGNOSTICS_RUN_MACHINE_TEST(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine),
      NWLanguage(Texts<DIAGNOSTICS_RUN_MACHINE_TEST_Language>("DIAGNOSTICS_RUN_MACHINE_TEST"))
{
}

DIAGNOSTICS_RUN_MACHINE_TEST::~DIAGNOSTICS_RUN_MACHINE_TEST() = default;

std::string DIAGNOSTICS_RUN_MACHINE_TEST::SerialDevice() const
{
    NDcsOptions* serial = mMachine->mPreferences->mCommPreferences->mSerialOptions;
    return mMachine->mMachineParts->mSimulationMode.GetValue() ? serial->SimulationSerialPort.GetValue()
                                                               : std::string("/dev/ttyAMA0");
}

void DIAGNOSTICS_RUN_MACHINE_TEST::ExecuteState()
{
    ShowScreen(SCREEN_CYCLE_MESSAGE);
    NCycleMessage running;
    running.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
    running.text.SetValue("Running Machine Test");

    // Declared before port, so it is destroyed after it: when a step throws, the line is closed
    // first and only then given back.
    PortTypeLease lease(mMachine->mPreferences->mCommPreferences->mSerialOptions->ConnectionPortType);
    NLight* light = mMachine->mMachineParts->GetLight();
    NBlockChuck* chuck = mMachine->GetChuck();
    const double savedIntensity = light->mIntensity.GetValue();

    NUtils::NSerialPortSetting setting;
    setting.mSpeedIndex = 0;
    setting.mStopBits = 1;
    setting.mParity = 0;
    setting.mDataBits = 8;
    setting.mFlowControl = 0;
    auto port = std::make_unique<NUtils::NSerialPort>(SerialDevice(), nullptr, nullptr);

    NCycleMessage speed;
    speed.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    speed.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    speed.text.SetValue("Select Baud Rate");
    const char* const speeds[] = {"9600", "19200", "38400", "57600", "115200"};
    for (int id = 0; id < 5; ++id)
        speed.listValueA.AddItem(new NListItem(speeds[id], "", id, true, nullptr));
    SendCycleMessage(speed);
    SendCycleMessage(running);
    // Id 0 is the 9600 entry and index 0 is already set, so only 1 to 4 change it; id 4 picks
    // 115200. An id outside the list also leaves index 0.
    const int chosen = speed.listValueA.GetId();
    if (chosen >= 1 && chosen <= 4)
        setting.mSpeedIndex = chosen;
    port->Open();
    port->SetPortSetting(setting);

    int intensity = 0;
    unsigned passes = 0;
    while (!mBlockerStatus->ResumeRequested.GetValue() && !mBlockerStatus->StopRequested.GetValue())
    {
        light->mIntensity.SetValue(intensity);
        light->GetTurnOnCommand()->Do(true);
        // Gives 0, 10 and so on up to 90, then 0 again: 90 + 10 reaches 100 and is wrapped before
        // it is used.
        intensity += 10;
        if (intensity >= 100)
            intensity = 0;
        chuck->GetExtendCommand()->Do(true);
        light->GetTurnOffCommand()->Do(true);
        chuck->GetRetractCommand()->Do(true);
        if (port->GetFileDescriptor() > 0)
        {
            // A for pass 0, Z for pass 25 and A again for pass 26; passes without an open line are
            // not counted.
            const char letter = static_cast<char>('A' + passes % 26);
            port->Write(&letter, 1);
            // The reply is read to take it off the line and is not compared with the letter.
            char reply[1024];
            (void)!read(port->GetFileDescriptor(), reply, sizeof reply);
            ++passes;
        }
    }
    // Closes the line ("Port closed").
    port.reset();

    light->mIntensity.SetValue(static_cast<int>(savedIntensity));
    light->GetTurnOffCommand()->Do(true);
    chuck->GetRetractCommand()->Do(true);
    // Both requests only end the test; left set, they would act on what follows it.
    mBlockerStatus->ResumeRequested.SetValue(false);
    mBlockerStatus->StopRequested.SetValue(false);
}

NCycleState* DIAGNOSTICS_RUN_MACHINE_TEST::GetNextState(NCycleCommand*)
{
    return new DIAGNOSTICS_READY(mBlockerStatus, mMachine, true);
}
} // namespace NBlockerCycleStates
