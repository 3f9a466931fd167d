#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "NBoolParam.h"
#include "NLight.h"
#include "NLogSource.h"
#include "NSetupAddress.h"
#include "NSimulator.h"
#include "NStringParam.h"
#include "NThread.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NBarcodeReader;
class NBlockChuck;
class NCamera;
class NFootSwitch;
class NPart;
class NScheduler;

namespace NUtils
{
class NWException;
}

// Texts of the parts container.
class NMachineParts_Language : public NUtils::NWLanguageDefinition
{
public:
    NMachineParts_Language();
    void DefineText() override;
};

// Every machine part of the application. "machine.xml" says which hardware the
// machine has; each part is created real or simulated from it. The update thread
// gives the parts their slow updates in turn so that their parameters follow the
// hardware, and a machine stop is scheduled and followed from here.
class NMachineParts : public NThread, public NUtils::NWLanguage
{
public:
    // The scheduler and the inactivity parameter are the machine's; not owned.
    // The panel activity tick goes to the light (see NLight). Creates the parts;
    // the update thread runs only once the owner resumes it. A part that cannot
    // be built fails the construction with "MACHINE_ERROR" naming the part; the
    // parts built until then are released.
    NMachineParts(bool, NScheduler* scheduler, NBoolParam* inactivity,
                  NLight::PanelActivityTick panelActivityTick = nullptr);
    // Stops the update thread and the simulator and waits for their end before
    // the parts go.
    ~NMachineParts() override;

    NMachineParts(const NMachineParts&) = delete;
    NMachineParts& operator=(const NMachineParts&) = delete;

    // The update thread.
    void Execute() override;

    // Sets the revision to the default when it reads exactly "NONE".
    static void VerifyDefaultRevision(const std::string& defaultRevision, NStringParam* revision);

    // The first part with exactly this UID; throws the error id of this class
    // when there is none.
    NPart* GetPart(const std::string& uid, const char* errorId) const;
    NCamera* GetCamera() const;
    NLight* GetLight() const;
    NBlockChuck* GetChuck() const;
    NFootSwitch* GetFootSwitch() const;
    NBarcodeReader* GetBarcodeReader() const;

    // Schedules a machine stop on the scheduler and waits about 5 s for it to
    // run: true once it has. A stop still waiting then is logged, taken back out
    // of the queue and answered with false: run late, it would stop the commands
    // issued after the caller went on without it. Never throws.
    bool StopFromThread(NUtils::NWException* cause);
    // Every part needs a reboot; nothing clears it before the program ends.
    void SetMachineNeedToReboot();

    // Owned, in creation order: light, camera, chuck, foot switch, barcode reader.
    std::vector<NPart*> mParts;
    NScheduler* mScheduler;
    NSimulator mSimulator;
    // Set by the cycle's start-up state; the update thread waits for it.
    std::atomic<bool> mCycleReady;
    // NSchedulerTask_STOP_MACHINE::STOP_STATE: none, requested, completed.
    std::atomic<int> mStopState;

    // Settings in "machine.xml:/hardware/".
    NBoolParam mSimulationMode;
    NStringParam mCameraRevision;
    NStringParam mLightRevision;
    NStringParam mChuckRevision;
    NStringParam mFootSwitchRevision;
    NStringParam mSerialNumber;
    NStringParam mSoftwareVersion;

private:
    void CreateParts(NLight::PanelActivityTick panelActivityTick);
    // Appends the part; a part that could not be built is reported by its name.
    template <class Part, class Make>
    Part* Build(const char* name, Make make);
    // One run of the update loop until the stop flag; failures other than those
    // of a part's own update leave it.
    void UpdateParts();
    // Sleeps in short steps; false once the stop flag is set.
    bool Pause(int milliseconds) const;
    void DeleteParts();

    std::atomic<bool> mStopUpdate;
    NSetupAddress mAddress;
    NLogSource mLogSource;
    NCamera* mCamera;
    NLight* mLight;
    NBlockChuck* mChuck;
    NFootSwitch* mFootSwitch;
    NBoolParam* mInactivity;
};
