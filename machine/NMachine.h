#pragma once

#include <map>

#include "NBoolParam.h"
#include "NDcsChemistrieDatabase.h"
#include "NDcsDrillDatabase.h"
#include "NDcsFrameDatabase.h"
#include "NDcsInterpreter.h"
#include "NIntParam.h"
#include "NLensProfileOptions.h"
#include "NLight.h"
#include "NLogSource.h"
#include "NObserver.h"
#include "NParamGroup.h"
#include "NProcessData.h"
#include "NUIBoolParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

#include "data/DataGroup.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"

class MqttClient;
class NBlockChuck;
class NBlockerLanguage;
class NCamera;
class NCounters;
class NMachineParts;
class NPartCommand;
class NPreferences;
class NScheduler;

// The cycle state that runs a diagnostics command instead of the command itself.
enum DIAGNOSTIC_PART_COMMAND_OVERRIDE
{
    DIAGNOSTICS_RUN_CAMERA_LIVE_FEED = 0,
    DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE = 1,
    DIAGNOSTICS_RUN_MACHINE_TEST = 2
};

// Texts of the machine object.
class NMachine_Language : public NUtils::NWLanguageDefinition
{
public:
    NMachine_Language();
    void DefineText() override;
};

// The machine inside the application: it builds, in a fixed order, the frame,
// drill and clip-on stores, the site rules, the settings folder, the language list, the scheduler, the parts with
// their update thread, the value tree with its MQTT client towards the I/O
// controller, the process data, the preferences and the counters, and owns them
// for the whole run. The cycle, the pages and the DCS host reach them through its
// members.
class NMachine : public NObserver, public NUtils::NWLanguage
{
public:
    // The broker is the local one unless a caller names another. The panel
    // activity tick goes to the light. A failure outside the guarded process
    // data load (a part that cannot be built, the site rules) releases what was
    // built and reaches the caller.
    explicit NMachine(bool, const MqttBrokerSettings& broker = MqttBrokerSettings(),
                      NLight::PanelActivityTick panelActivityTick = nullptr);
    // Stops the MQTT client before the parts whose values it mirrors go.
    ~NMachine() override;

    NMachine(const NMachine&) = delete;
    NMachine& operator=(const NMachine&) = delete;

    // A change of the force switch: every command of every part takes it as its
    // force flag and re-evaluates whether it can run. A change of the serial
    // number or of the Ethernet link's copy of it reaches the other.
    void UpdateObserver(NObservable* subject, void* data) override;

    // Ends a machine stop: errors of the parts and stops of their commands are
    // cleared and the stop state goes back to none.
    void ClearStopRequest();
    NCamera* GetCamera() const;
    NBlockChuck* GetChuck() const;
    bool IsExitRequested() const { return false; }

    NLogSource mLogSource;
    NScheduler* mScheduler;
    NProcessData mProcessData;
    NCounters* mCounters;
    NBlockerLanguage* mLanguage;
    // Set once construction found the process data loaded.
    bool mSetupValid;
    // Null in simulation mode.
    MqttClient* mMqttClient;
    DataGroup mVqx;
    DataGroup mLogic;
    // Built, never hung into the tree.
    DataGroup mHardware;
    NPreferences* mPreferences;
    NEdgeProfile::NLensProfileOptions mLensProfileOptions;
    // The preference groups as children: root, job storage, communication,
    // blocking, user, graphical.
    NUtils::NParamGroup mPreferenceGroups;
    // Their threads start once the setup stores run.
    NDcsFrameDatabase mFrameDatabase;
    NDcsDrillDatabase mDrillDatabase;
    NDcsChemistrieDatabase mChemistrieDatabase;
    NMachineParts* mMachineParts;
    NDcsInterpreter mDcsInterpreter;
    std::map<NPartCommand*, DIAGNOSTIC_PART_COMMAND_OVERRIDE> mDiagnosticOverrides;
    // True while the panel reports no operator activity.
    NBoolParam mInactivityStatus;
    // Seconds; follows the light's time-out both ways.
    NIntParam mInactivityTimeout;
    NUIBoolParam mForceSwitch;

private:
    void BuildLanguageList();
    // Builds the client and its value tree; the constructor starts it last.
    void BuildMqttClient(const MqttBrokerSettings& broker);
    void BuildPreferences();
    void CreateCounters();
    // The serial and Ethernet link options carry the machine's serial number.
    void LinkSerialNumber();
    void FillDiagnosticOverrides();
    // Releases what the constructor built, in the order of destruction.
    void Release();
};
