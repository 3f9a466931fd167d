/*
 * Runs two input prompts in a row, the first for the serial number and the second for the Tech
 * code, and stores each answer before moving on. Both prompts block in SendCycleMessage, which
 * leaves the answer in the message object that was passed in. Afterwards the cycle goes to
 * WAIT_FOR_RESET, whatever was answered.
 */
#include "MACHINE_SETUP.h"

#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NUserManagement.h"
#include "WAIT_FOR_RESET.h"

MACHINE_SETUP_Language::MACHINE_SETUP_Language() : NWLanguageDefinition("VQX", "MACHINE_SETUP") {}

void MACHINE_SETUP_Language::DefineText()
{
    SetText("INPUT_SERIAL", "Please Input the Machine Serial Number");
    SetText("PASSWORD_PROTECT", "Set Tech User Management Password");
}

namespace NBlockerCycleStates
{
namespace
{
// The user level from which the panel offers the setup (Tech).
constexpr int kSetupLevel = 1;
} // namespace

MACHINE_SETUP::MACHINE_SETUP(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<MACHINE_SETUP_Language>("MACHINE_SETUP"))
{
}

MACHINE_SETUP::~MACHINE_SETUP() = default;

bool MACHINE_SETUP::Allowed()
{
    // The comparison includes the level itself, so level 1 passes, as does anything above it, and
    // level 0 is refused.
    return NUserManagement::GetInstance()->UserLevel.GetValue() >= kSetupLevel;
}

void MACHINE_SETUP::ExecuteState()
{
    NCycleMessage serial;
    serial.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    serial.text.SetValue(GetTranslatedText("INPUT_SERIAL").GetText());
    // MACHINE_STARTUP takes "0000" as a number not yet set, so confirming it unchanged brings this
    // setup back at the next start outside simulation mode.
    serial.stringValueA.SetValue("0000");
    serial.stringValueA.SetVisible(true);
    serial.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    SendCycleMessage(serial);
    mMachine->mMachineParts->mSerialNumber.SetValue(serial.stringValueA.GetValue());

    // The code is a secret: it stays out of the log, and only OK applies it.
    NCycleMessage code;
    code.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    code.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK_CANCEL);
    code.stringValueA.SetValue("");
    code.stringValueA.SetVisible(true);
    code.mSecret = true;
    code.text.SetValue(GetTranslatedText("PASSWORD_PROTECT").GetText());
    SendCycleMessage(code);
    // Cancel or an empty entry keeps the present code.
    if (code.responseId.GetValue() == NCycleMessage::RES_OK && !code.stringValueA.GetValue().empty())
        NUserManagement::GetInstance()->SetTechCode(code.stringValueA.GetValue());
}

NCycleState* MACHINE_SETUP::GetNextState(NCycleCommand* command)
{
    // A pending command is consumed here without being acted on.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    return new WAIT_FOR_RESET(mBlockerStatus, mMachine, nullptr);
}
} // namespace NBlockerCycleStates
