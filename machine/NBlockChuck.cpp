/*
 * Sets up what the chuck's variants share: the texts, the parameters with their defaults and
 * ranges, the status and settings lists, and the storage of the four settings. SlowUpdate turns
 * the reported state and the two limit switches into mIsExtended, against which the extend,
 * retract and machine-test commands check their end state. The constructor creates no commands: a
 * variant has to hand them over through InstallCommands, and until then the four command getters
 * return null.
 */
#include "NBlockChuck.h"

#include <initializer_list>

#include "NPartCommand.h"
#include "NSetupAddress.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

NBlockChuck_Language::NBlockChuck_Language() : NWLanguageDefinition("VQX", "NBlockChuck") {}

void NBlockChuck_Language::DefineText()
{
    SetText("TITLE", "Chuck");
    SetText("REVISION", "Rev.");
    SetText("IS_EXTENDED", "Is Extended");
    SetText("CHUCK_%", "Intensity %");
    SetText("CHUCK_TIMEOUT", "Timeout Sec");
    SetText("CURR_STATE", "Current State");
    SetText("REQ_STATE", "Requested State");
    SetText("COMMAND_EXTEND", "Extend");
    SetText("COMMAND_RETRACT", "Retract");
    SetText("TIMEOUT_EXTEND", "Timeout extending");
    SetText("ERR_NOT_EXTEND", "Error not extended");
    SetText("ERROR_EXTEND", "Error extending");
    SetText("TIMEOUT_RETRACT", "Timeout retracting");
    SetText("ERR_NOT_RETRACT", "Error not retracted");
    SetText("ERROR_RETRACT", "Error retracting");
    SetText("EXTEND_SENSOR", "Extend Sensor");
    SetText("RETRACT_SENSOR", "Retract Sensor");
    SetText("EXTEND_TIMEOUT", "Extend Timeout");
    SetText("RETRACT_TIMEOUT", "Retract Timeout");
    SetText("EXTEND_%", "Extend Speed %");
    SetText("RETRACT_%", "Retract Speed %");
    SetText("COMMAND_MACHINE_TEST", "Machine Test");
    SetText("COMMAND_RESET", "Reset");
}

namespace
{
// One class id serves both the language base and the part's title, so both refer to the texts of
// NBlockChuck_Language.
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NBlockChuck_Language>("VQX", "NBlockChuck");
}
} // namespace

NBlockChuck::NBlockChuck(const std::string& revision)
    : NWLanguage(Owner()), NPart("CHUCK", NUtils::NWStringID(&Owner(), "TITLE"), revision, true), DataGroup("chuck"),
      mExtendCommand(nullptr), mRetractCommand(nullptr), mMachineTestCommand(nullptr), mResetCommand(nullptr)
{
    // The numbers are the start value and the lower and upper limits: 20 s within 10 to 30 s here,
    // 85 % within 50 to 100 % for the speeds.
    mExtendTimeout.Init(20000, 10000, 30000, "extendTimeoutMs");
    mRetractTimeout.Init(20000, 10000, 30000, "retractTimeoutMs");
    mRetractedSensor.Init(false, "chuckRetractedSensor");
    mExtendedSensor.Init(false, "chuckExtendedSensor");
    mExtendSpeed.Init(85, 50, 100, "extendSpeedPercent");
    mRetractSpeed.Init(85, 50, 100, "retractSpeedPercent");
    mCurrentState.Init("OFF", "_currentState");
    mRequestedState.Init("OFF", "_requestedState");
    mIsExtended.Init(false, "");

    AddStatus("REVISION", &mRevision);
    AddStatus("IS_EXTENDED", &mIsExtended);
    AddStatus("CURR_STATE", &mCurrentState);
    AddStatus("REQ_STATE", &mRequestedState);
    AddStatus("RETRACT_SENSOR", &mRetractedSensor);
    AddStatus("EXTEND_SENSOR", &mExtendedSensor);

    AddSetting("EXTEND_TIMEOUT", &mExtendTimeout);
    AddSetting("RETRACT_TIMEOUT", &mRetractTimeout);
    AddSetting("EXTEND_%", &mExtendSpeed);
    AddSetting("RETRACT_%", &mRetractSpeed);

    // The storage comes last: the parameters need their names and defaults first, and an Init
    // after the load would replace the loaded values.
    NSetupAddress address("chuck_settings.xml:/");
    NSetupSystem::Add(&address, &mExtendTimeout);
    NSetupSystem::Add(&address, &mRetractTimeout);
    NSetupSystem::Add(&address, &mExtendSpeed);
    NSetupSystem::Add(&address, &mRetractSpeed);
    NSetupFileCheck::Load(&address);
}

NBlockChuck::~NBlockChuck()
{
    NSetupAddress address("chuck_settings.xml:/");
    // The store was given pointers to these members, which end with this object, so each setting
    // added in the constructor has to be removed here.
    for (NParam* param :
         std::initializer_list<NParam*>{&mExtendTimeout, &mRetractTimeout, &mExtendSpeed, &mRetractSpeed})
        NSetupSystem::Remove(&address, param);
}

bool NBlockChuck::SlowUpdate(bool)
{
    // The order decides: "OFF" clears the flag first, then a closed switch overrules it. With
    // "OFF" and the extended switch on, the flag goes to false and back to true. If both switches
    // are on, extended wins; if neither is, the flag keeps its last value unless the state is
    // "OFF".
    if (mCurrentState.GetValue() == "OFF")
        mIsExtended.SetValue(false);
    if (mExtendedSensor.GetValue())
        mIsExtended.SetValue(true);
    else if (mRetractedSensor.GetValue())
        mIsExtended.SetValue(false);
    return false;
}

// All four parameters have the same type, so arguments in the wrong order would compile and give
// the getters the wrong commands.
void NBlockChuck::InstallCommands(NPartCommand* extend, NPartCommand* retract, NPartCommand* machineTest,
                                  NPartCommand* reset)
{
    mExtendCommand = extend;
    mRetractCommand = retract;
    mMachineTestCommand = machineTest;
    mResetCommand = reset;
    InstallCommand(extend, &mIsExtended);
    InstallCommand(retract, &mIsExtended);
    InstallCommand(machineTest, nullptr);
    InstallCommand(reset, &mCurrentState);
}
