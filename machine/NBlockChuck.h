#pragma once

#include <string>

#include "NPart.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

#include "data/DataGroup.h"

class NPartCommand;

// Texts of the block chuck.
class NBlockChuck_Language : public NUtils::NWLanguageDefinition
{
public:
    NBlockChuck_Language();
    void DefineText() override;
};

// The block chuck, moved by the I/O controller's motor between its retracted and
// extended limit switches. The part mirrors the chuck's state and settings as
// parameters, keeps the settings in "chuck_settings.xml" and offers extend,
// retract, machine test and reset. Its values form the group "chuck".
class NBlockChuck : public NUtils::NWLanguage, public NPart, public DataGroup
{
public:
    // Loads the stored settings.
    explicit NBlockChuck(const std::string& revision);
    ~NBlockChuck() override;

    // Derives whether the chuck is extended from the state and the limit switches
    // the I/O controller reports.
    bool SlowUpdate(bool) override;

    NPartCommand* GetExtendCommand() const { return mExtendCommand; }
    NPartCommand* GetRetractCommand() const { return mRetractCommand; }
    NPartCommand* GetMachineTestCommand() const { return mMachineTestCommand; }
    NPartCommand* GetResetCommand() const { return mResetCommand; }

    // Settings passed to the I/O controller.
    NUIIntParam mExtendTimeout;
    NUIIntParam mRetractTimeout;
    // The limit switches, as the I/O controller reports them.
    NUIBoolParam mRetractedSensor;
    NUIBoolParam mExtendedSensor;
    NUIDoubleParam mExtendSpeed;
    NUIDoubleParam mRetractSpeed;
    NUIStringParam mCurrentState;
    NUIStringParam mRequestedState;
    // The end state the extend, retract and machine-test commands wait for.
    NUIBoolParam mIsExtended;

protected:
    // Called by each variant with its own commands, in this order.
    void InstallCommands(NPartCommand* extend, NPartCommand* retract, NPartCommand* machineTest, NPartCommand* reset);

private:
    NPartCommand* mExtendCommand;
    NPartCommand* mRetractCommand;
    NPartCommand* mMachineTestCommand;
    NPartCommand* mResetCommand;
};
