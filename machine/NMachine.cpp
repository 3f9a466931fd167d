/*
 * Builds the machine in the constructor and takes it down in Release, which serves both the
 * destructor and a failed construction. The build steps depend on one another: the language list
 * comes before the preferences that use it, the scheduler before the parts, and the process data
 * before the counters. At run time UpdateObserver passes the force switch on to the commands and
 * keeps the serial numbers equal, while ClearStopRequest ends a machine stop. In simulation mode
 * the parts' thread is not started and no MQTT client is built.
 */
#include "NMachine.h"

#include <cstdio>

#include "NBlockChuck.h"
#include "NBlockerLanguage.h"
#include "NBlockingPreferences.h"
#include "NCamera.h"
#include "NCommPreferences.h"
#include "NCounters.h"
#include "NDcsOptions.h"
#include "NDynamicSetupSystem.h"
#include "NFolder.h"
#include "NFootSwitch.h"
#include "NGraphicalPreferences.h"
#include "NJobStoragePreferences.h"
#include "NLog.h"
#include "NMachineParts.h"
#include "NMaterialLibrary.h"
#include "NPartCommand.h"
#include "NPreferences.h"
#include "NScheduler.h"
#include "NSchedulerTask_STOP_MACHINE.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NToolStore.h"
#include "NUserManagement.h"
#include "NUserPreferences.h"
#include "NWClassID.h"

#include "data/sync/mqtt/MqttClient.h"

NMachine_Language::NMachine_Language() : NWLanguageDefinition("VQX", "NMachine") {}

void NMachine_Language::DefineText() {}

namespace
{
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NMachine_Language>("VQX", "NMachine");
}
} // namespace

NMachine::NMachine(bool, const MqttBrokerSettings& broker, NLight::PanelActivityTick panelActivityTick)
    : NWLanguage(Owner()), mLogSource("Machine"), mScheduler(nullptr), mCounters(nullptr), mLanguage(nullptr),
      mSetupValid(false), mMqttClient(nullptr), mVqx("vqx"), mLogic("logic"), mHardware("hardware"),
      mPreferences(nullptr), mPreferenceGroups("Preferences", nullptr, 0), mFrameDatabase("Frames", 10000, ".frame"),
      mDrillDatabase("Drill", 10000, ".drill"), mChemistrieDatabase("Chemistrie", 10000, ".Chem"),
      mMachineParts(nullptr)
{
    mFrameDatabase.DefineRecordsToStore();
    mDrillDatabase.DefineRecordsToStore();
    mChemistrieDatabase.GetLabels().insert("*");

    mInactivityStatus.Init(false, "InactivityStatus");
    mInactivityTimeout.Init(120, 5, 300, "InactivityTimeout");
    mForceSwitch.Init(false, "(none)");
    // Notifications can arrive from here on; until the parts exist UpdateObserver returns at once.
    mForceSwitch.AddObserver(this);

    try
    {
        NFolder::CreateFolder("setup");
        // Set before BuildLanguageList, the first step below that loads a settings file.
        NSetupSystem::mSetupSys.mRootFolder = "./setup/";
        NLog::mMinLogLevel = NLog::LOG_DEBUG;
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "----------------------------------------");

        BuildLanguageList();

        mScheduler = new NScheduler();
        mScheduler->Resume();

        // The parts receive the scheduler and the address of mInactivityStatus. As a member, that
        // parameter is destroyed only after Release has deleted the parts.
        mMachineParts = new NMachineParts(false, mScheduler, &mInactivityStatus, std::move(panelActivityTick));
        if (!mMachineParts->mSimulationMode.GetValue())
            mMachineParts->Resume();

        NLight* light = mMachineParts->GetLight();
        // The light has already loaded its stored time-out. Copying it before linking makes that
        // value the starting point instead of the default of 120.
        mInactivityTimeout.SetValue(light->mLightTimeout.GetValue());
        mInactivityTimeout.LinkWith(&light->mLightTimeout, true);

        if (!mMachineParts->mSimulationMode.GetValue())
            BuildMqttClient(broker);

        std::printf("EventManager\n");
        // CreateCounters asks the process data for the tool store and the materials, so the load
        // has to come first.
        mProcessData.Load(&mLogSource);

        // The user management keeps the hashes of the factory codes in
        // machine.xml. A save writes a file from the parameters registered by
        // then, so the user management registers and reads them before the
        // first save of machine.xml (in the preferences' set-up); otherwise
        // that save drops them and every start hashes the codes again.
        NUserManagement::GetInstance();
        BuildPreferences();
        CreateCounters();
        LinkSerialNumber();

        NSetupSystem::Save(true);

        std::printf("Enable Setup System\n");
        // The period is set before Resume, so the store's thread never runs with another one.
        NSetupSystem::mSetupSys.mSavePeriod = 5;
        NSetupSystem::mSetupSys.Resume();
        NDynamicSetupSystem* checksummed = NDynamicSetupSystem::GetSetup();
        checksummed->mEnabled = true;
        checksummed->Resume();

        std::printf("Resume DB Threads\n");
        mFrameDatabase.Resume();
        mDrillDatabase.Resume();
        mChemistrieDatabase.Resume();

        FillDiagnosticOverrides();

        // The client's thread reads the parts' values, which the set-up above
        // still writes: it starts once the machine stands.
        if (mMqttClient != nullptr)
        {
            std::printf("\n\nStart Mqtt Client\n\n \n");
            mMqttClient->Start();
        }
    }
    catch (...)
    {
        // C++ runs no destructor for an object whose constructor throws, so what has been built so
        // far is released here.
        Release();
        throw;
    }
}

NMachine::~NMachine()
{
    Release();
}

// Can be called after any stage of construction, hence the null checks, and each deleted pointer
// is reset to null. The observers go first, so that no change during the teardown reaches
// UpdateObserver through these parameters.
void NMachine::Release()
{
    mForceSwitch.RemoveObserver(this);
    if (mMachineParts != nullptr)
        mMachineParts->mSerialNumber.RemoveObserver(this);
    if (mPreferences != nullptr)
        mPreferences->mCommPreferences->mEthernetOptions->SerialNumber.RemoveObserver(this);
    // The client reads the parts' values on its own thread.
    if (mMqttClient != nullptr)
        mMqttClient->Stop();
    // Null in simulation mode, where the delete does nothing.
    delete mMqttClient;
    mMqttClient = nullptr;
    delete mCounters;
    mCounters = nullptr;
    delete mScheduler;
    mScheduler = nullptr;
    delete mMachineParts;
    mMachineParts = nullptr;
    if (mPreferences != nullptr)
    {
        // Both groups leave the set-up system before they are deleted: its thread is not stopped
        // here and must not find a group that is gone.
        NSetupSystem::RemoveParamGroup("preferences.xml");
        NSetupSystem::RemoveParamGroup("userpreferences.xml");
        // Created separately in BuildPreferences, so deleted separately. It was built with the
        // language list's parameter and therefore goes before mLanguage.
        delete mPreferences->mUserPreferences;
        delete mPreferences;
        mPreferences = nullptr;
    }
    if (mLanguage != nullptr)
    {
        NSetupSystem::Remove(&mLanguage->mAddress, &mLanguage->mLanguages);
        delete mLanguage;
        mLanguage = nullptr;
    }
}

void NMachine::BuildLanguageList()
{
    using NUtils::NWTranslator;
    // Stored in the member at once, so that Release frees it if a later step throws.
    mLanguage = new NBlockerLanguage();
    for (NWTranslator::LANG language :
         {NWTranslator::LANG_EN, NWTranslator::LANG_DE, NWTranslator::LANG_FR, NWTranslator::LANG_ES,
          NWTranslator::LANG_PT, NWTranslator::LANG_IT, NWTranslator::LANG_ZH, NWTranslator::LANG_JP})
        mLanguage->AddLanguage(language);
    mLanguage->mLanguages.SetName("current");
    mLanguage->mLanguages.SetUILabel("Language List");
    NSetupSystem::Add(&mLanguage->mAddress, &mLanguage->mLanguages);
    // The list is filled, named and registered by now, so the stored choice is loaded into a
    // complete list.
    NSetupFileCheck::Load(&mLanguage->mAddress);
    // Relies on the list's ids being LANG values; the cast does not check the range.
    NWTranslator::mCurrentLanguage = static_cast<NWTranslator::LANG>(mLanguage->mLanguages.GetId());
    NSetupSystem::Save(false);
}

void NMachine::BuildMqttClient(const MqttBrokerSettings& broker)
{
    // The client gets the root group while it is still empty. That works because the groups are
    // added below and the client starts only at the end of the constructor.
    mMqttClient = new MqttClient(broker.GetConnectionString(), "nvr-io-client", &mVqx, 100);
    NLight* light = mMachineParts->GetLight();
    NBlockChuck* chuck = mMachineParts->GetChuck();
    NFootSwitch* footSwitch = mMachineParts->GetFootSwitch();
    // Each pair holds one object seen through two of its bases: NPart tells whether it is
    // simulated, DataGroup is what enters the tree. With a simulated chuck and a real light, only
    // the light's group is added.
    for (auto [part, group] : {std::pair<NPart*, DataGroup*>{light, light}, std::pair<NPart*, DataGroup*>{chuck, chuck},
                               std::pair<NPart*, DataGroup*>{footSwitch, footSwitch}})
        if (!part->IsInSimulation())
            mLogic.AddGroup(group);
    // Completes the path from the root: the light's group sits under "logic", which sits under
    // "vqx".
    mVqx.AddGroup(&mLogic);
}

void NMachine::BuildPreferences()
{
    std::printf("NPreferences\n");
    mPreferences = new NPreferences();
    std::printf("add preferences to setup\n");
    NSetupSystem::AddParamGroup("preferences.xml", mPreferences);
    NSetupSystem::Save(true);
    NSetupFileCheck::LoadParamGroup("preferences.xml");

    // Needs mLanguage from BuildLanguageList, whose list parameter it is given.
    mPreferences->mUserPreferences = new NUserPreferences(&mLanguage->mLanguages);
    NSetupSystem::AddParamGroup("userpreferences.xml", mPreferences->mUserPreferences);
    NSetupFileCheck::LoadParamGroup("userpreferences.xml");
    // The user preferences keep a copy of the language: where the language file was
    // lost, the copy is the operator's language.
    NUtils::NWTranslator::mCurrentLanguage = static_cast<NUtils::NWTranslator::LANG>(mLanguage->mLanguages.GetId());

    // Add receives the pointers as they are now, so this has to wait until mUserPreferences has
    // been created.
    mPreferenceGroups.Add(mPreferences);
    mPreferenceGroups.Add(mPreferences->mJobStoragePreferences);
    mPreferenceGroups.Add(mPreferences->mCommPreferences);
    mPreferenceGroups.Add(mPreferences->mBlockingPreferences);
    mPreferenceGroups.Add(mPreferences->mUserPreferences);
    mPreferenceGroups.Add(mPreferences->mGraphicalPreferences);
}

void NMachine::CreateCounters()
{
    std::printf("Tool Store + Material Library\n");
    NToolStore* toolStore = nullptr;
    NMaterialLibrary* materials = nullptr;
    try
    {
        // Both lookups share one try block. If the tool store is found but the material library
        // throws, the handler drops the tool store too, so the counters get both or neither.
        // Exceptions of other types pass on to the constructor's handler.
        toolStore = mProcessData.GetToolStore();
        materials = mProcessData.GetMaterialLibrary();
        mSetupValid = true;
    }
    catch (const NUtils::NWException&)
    {
        // Without process data the counters have neither tool store nor
        // materials, and the set-up does not count as valid.
        toolStore = nullptr;
        materials = nullptr;
        mSetupValid = false;
    }
    // Stays empty without materials. Otherwise it captures the bare library pointer, so the
    // library must outlive the counters that hold the function.
    std::function<void(NUIListParam*)> fillMaterials;
    if (materials != nullptr)
        fillMaterials = [materials](NUIListParam* list) { materials->UpdateMaterialList(list); };
    mCounters = new NCounters(toolStore, fillMaterials);
}

void NMachine::LinkSerialNumber()
{
    NStringParam& serialNumber = mMachineParts->mSerialNumber;
    NCommPreferences* comm = mPreferences->mCommPreferences;
    // Both copies take the machine's number before the link and the observers are in place, so
    // this first alignment starts from the machine's value and does not call UpdateObserver
    // through them.
    comm->mSerialOptions->SerialNumber.SetValue(serialNumber.GetValue());
    comm->mEthernetOptions->SerialNumber.SetValue(serialNumber.GetValue());
    // A value has a single link partner: the serial link's copy takes the link,
    // the Ethernet link's copy follows through this object both ways.
    comm->mSerialOptions->SerialNumber.LinkWith(&serialNumber, true);
    serialNumber.AddObserver(this);
    comm->mEthernetOptions->SerialNumber.AddObserver(this);
}

void NMachine::FillDiagnosticOverrides()
{
    // The commands are recognised by their type, and the map is keyed by the command object. A
    // camera command of another type gets no entry.
    for (NPartCommand* command : GetCamera()->GetCommands())
    {
        if (dynamic_cast<NCamera::NCommandLiveFeed*>(command) != nullptr)
            mDiagnosticOverrides[command] = DIAGNOSTICS_RUN_CAMERA_LIVE_FEED;
        else if (dynamic_cast<NCamera::NCommandSingleImage*>(command) != nullptr)
            mDiagnosticOverrides[command] = DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE;
    }
    mDiagnosticOverrides[GetChuck()->GetMachineTestCommand()] = DIAGNOSTICS_RUN_MACHINE_TEST;
}

void NMachine::UpdateObserver(NObservable* subject, void*)
{
    if (mMachineParts == nullptr)
        return;
    if (mPreferences != nullptr)
    {
        NStringParam* serialNumber = &mMachineParts->mSerialNumber;
        NStringParam* ethernet = &mPreferences->mCommPreferences->mEthernetOptions->SerialNumber;
        NStringParam* from = nullptr;
        NStringParam* to = nullptr;
        // The subject is identified by address. Any subject other than these two serial numbers
        // falls through to the force switch handling below.
        if (subject == static_cast<NObservable*>(serialNumber))
            from = serialNumber, to = ethernet;
        else if (subject == static_cast<NObservable*>(ethernet))
            from = ethernet, to = serialNumber;
        if (from != nullptr)
        {
            // The comparison ends the echo. If the machine's number changes from 17 to 18, the
            // Ethernet copy is set to 18; the notification from that write finds both at 18 and
            // writes nothing.
            const std::string value = from->GetValue();
            if (to->GetValue() != value)
                to->SetValue(value);
            return;
        }
    }
    const bool force = mForceSwitch.GetValue();
    for (NPart* part : mMachineParts->mParts)
        for (NPartCommand* command : part->GetCommands())
        {
            // The flag is set before UpdateCanDo, so the new evaluation already takes it into
            // account.
            command->SetForce(force);
            command->UpdateCanDo();
        }
}

void NMachine::ClearStopRequest()
{
    // The parts must exist when this is called. Their errors and the commands' stop requests are
    // cleared first and the stop state last, so a state of none is not shown while parts are still
    // being cleared.
    for (NPart* part : mMachineParts->mParts)
    {
        part->ClearError();
        for (NPartCommand* command : part->GetCommands())
            command->ClearStopRequest();
    }
    mMachineParts->mStopState = NSchedulerTask_STOP_MACHINE::STOP_NONE;
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Stop cleared");
}

// Like GetChuck, usable only while mMachineParts exists: from its creation in the constructor
// until Release.
NCamera* NMachine::GetCamera() const
{
    return mMachineParts->GetCamera();
}

NBlockChuck* NMachine::GetChuck() const
{
    return mMachineParts->GetChuck();
}
