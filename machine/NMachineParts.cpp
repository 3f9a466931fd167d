/*
 * Builds the machine's parts from the settings in machine.xml, keeps them updated from one thread
 * and tears them down again. The constructor loads the settings, starts the simulator and creates
 * the parts; once the owner resumes the thread, Execute waits for mCycleReady and then runs
 * UpdateParts, starting again after a failure. The lookups, the update loop and a scheduled stop
 * all work on mParts, which is filled during construction and emptied only after the thread has
 * ended, so the loop walks it without a lock.
 */
#include "NMachineParts.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "NBarcodeReader.h"
#include "NBlockChuck_RevA.h"
#include "NBlockChuck_Simulated.h"
#include "NCamera_RevA.h"
#include "NCamera_Simulated.h"
#include "NFootSwitch_RevA.h"
#include "NFootSwitch_Simulated.h"
#include "NLight_RevA.h"
#include "NLight_Simulated.h"
#include "NLog.h"
#include "NScheduler.h"
#include "NSchedulerTask_STOP_MACHINE.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWStringIdVar.h"

NMachineParts_Language::NMachineParts_Language() : NWLanguageDefinition("VQX", "NMachineParts") {}

void NMachineParts_Language::DefineText()
{
    SetText("NO_OPERATOR_DOOR", "No valid operator revision defined in machine.xml");
    SetText("NO_LENS_CLAMP", "No valid lens clamp revision defined in machine.xml");
    SetText("NO_SPINDLE", "No valid spindle revision defined in machine.xml");
    SetText("NO_AXIS_X", "No valid X axis revision defined in machine.xml");
    SetText("NO_AXIS_Z", "No valid Z axis revision defined in machine.xml");
    SetText("NO_AXIS_C", "No valid C axis revision defined in machine.xml");
    SetText("NO_AXIS_P", "No valid P axis revision defined in machine.xml");
    SetText("NO_SAFETY", "No valid safety revision defined in machine.xml");
    SetText("NO_VACUUM", "No valid vacuum revision defined in machine.xml");
    SetText("NO_DRILL", "No valid drill revision defined in machine.xml");
    SetText("NO_MULTI_AXIS", "No valid multi-axis part available in the machine.");
    SetText("NO_PROBE", "No valid probe revision defined in machine.xml");
    SetText("NO_MISTER", "No valid mister revision defined in machine.xml");
    SetText("NO_POWER_SUPPLY", "No valid power supply revision defined in machine.xml");
    SetText("NO_AUX_SPINDLE", "No valid aux. spindle revision defined in machine.xml");
    SetText("NO_PART_TESTER", "Part tester doesn't exist");
    SetText("NO_BARCODE_READER", "Barcode reader doesn't exist");
    SetText("MACHINE_ERROR", "Machine error:");
}

namespace
{
const NUtils::NWClassID& Owner()
{
    return NUtils::TextOwner<NMachineParts_Language>("VQX", "NMachineParts");
}

std::string English(const NUtils::NWException& error)
{
    return error.GetStringTranslated(NUtils::NWTranslator::LANG_EN);
}

constexpr int kPassMs = 10;
constexpr int kFastPeriodMs = 100;
// Time for one round of slow updates, divided evenly among the parts: with five parts each gets
// 200 / 5 = 40 ms.
constexpr int kSlowCycleMs = 200;
constexpr std::int64_t kOverrunMs = 30;
constexpr std::int64_t kSpindleOverrunMs = 200;
} // namespace

NMachineParts::NMachineParts(bool, NScheduler* scheduler, NBoolParam* inactivity,
                             NLight::PanelActivityTick panelActivityTick)
    : NThread(this, 3, "NMachine"), NWLanguage(Owner()), mScheduler(scheduler), mCycleReady(false),
      mStopState(NSchedulerTask_STOP_MACHINE::STOP_NONE), mStopUpdate(false), mAddress("machine.xml:/hardware/"),
      mLogSource("NMachineParts"), mCamera(nullptr), mLight(nullptr), mChuck(nullptr), mFootSwitch(nullptr),
      mInactivity(inactivity)
{
    mSimulationMode.Init(false, "SimulationMode");
    mCameraRevision.Init("A", "CameraRevision");
    mLightRevision.Init("A", "LightRevision");
    mChuckRevision.Init("A", "ChuckRevision");
    mFootSwitchRevision.Init("A", "FootSwitchRevision");
    mSerialNumber.Init("0000", "SerialNumber");
    mSoftwareVersion.Init("", "SoftwareVersion");

    for (NParam* setting : {static_cast<NParam*>(&mSimulationMode), static_cast<NParam*>(&mCameraRevision),
                            static_cast<NParam*>(&mLightRevision), static_cast<NParam*>(&mChuckRevision),
                            static_cast<NParam*>(&mFootSwitchRevision), static_cast<NParam*>(&mSerialNumber),
                            static_cast<NParam*>(&mSoftwareVersion)})
        NSetupSystem::Add(&mAddress, setting);
    // Must stay after the registration loop and before CreateParts, which reads the simulation
    // mode and the revisions.
    NSetupFileCheck::Load(&mAddress);

    mSimulator.Resume();
    // A constructor that throws gets no destructor call, so the clean-up is done here in the
    // destructor's order: simulator first, then the parts built so far.
    try
    {
        CreateParts(std::move(panelActivityTick));
    }
    catch (...)
    {
        mSimulator.Stop();
        DeleteParts();
        throw;
    }
}

NMachineParts::~NMachineParts()
{
    // The thread may be inside a part's update: it must have left the loop before
    // any part goes.
    mStopUpdate = true;
    if (IsResumed())
        WaitUntilEnded();
    // The simulator changes the simulated parts' parameters, and through their
    // observers reaches the parts' commands: it ends before any part goes.
    mSimulator.Stop();
    DeleteParts();
}

void NMachineParts::DeleteParts()
{
    // The last part created goes first, because later parts use earlier ones: the foot switch was
    // given the chuck, and the camera the light's parameters.
    while (!mParts.empty())
    {
        delete mParts.back();
        mParts.pop_back();
    }
    mCamera = nullptr;
    mLight = nullptr;
    mChuck = nullptr;
    mFootSwitch = nullptr;
    // Undoes the constructor's registrations while the parameters, which are members, still exist.
    for (NParam* setting : {static_cast<NParam*>(&mSimulationMode), static_cast<NParam*>(&mCameraRevision),
                            static_cast<NParam*>(&mLightRevision), static_cast<NParam*>(&mChuckRevision),
                            static_cast<NParam*>(&mFootSwitchRevision), static_cast<NParam*>(&mSerialNumber),
                            static_cast<NParam*>(&mSoftwareVersion)})
        NSetupSystem::Remove(&mAddress, setting);
}

void NMachineParts::VerifyDefaultRevision(const std::string& defaultRevision, NStringParam* revision)
{
    if (revision->GetValue() == "NONE")
        revision->SetValue(defaultRevision);
}

// Turns a failure of the maker into an exception that names the part. A part joins mParts only
// once it is complete, so DeleteParts never meets a half-built one.
template <class Part, class Make>
Part* NMachineParts::Build(const char* name, Make make)
{
    Part* part = nullptr;
    try
    {
        part = make();
    }
    catch (const NUtils::NWException& error)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR, "Unable to create the %s:\n%s", name,
                  English(error).c_str());
        throw NUtils::NWException(error, NUtils::NWStringIdVar(NUtils::NWStringID(&Owner(), "MACHINE_ERROR"),
                                                               NUtils::NWStringVar("PART", name)));
    }
    catch (const std::exception& error)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR, "Unable to create the %s:\n%s", name, error.what());
        // A standard exception has only plain text, so it becomes an NWException first and is then
        // wrapped in MACHINE_ERROR like the case above.
        throw NUtils::NWException(
            NUtils::NWException(std::string(name) + ": " + error.what()),
            NUtils::NWStringIdVar(NUtils::NWStringID(&Owner(), "MACHINE_ERROR"), NUtils::NWStringVar("PART", name)));
    }
    mParts.push_back(part);
    return part;
}

// Creation order matters: a part must exist before another takes its address, so the light comes
// before the camera and the chuck before the foot switch.
void NMachineParts::CreateParts(NLight::PanelActivityTick panelActivityTick)
{
    std::printf("CreateParts \n");
    // Only these two settings turn NONE into A; a chuck or foot switch revision of NONE fails the
    // test below and gives the simulated part.
    VerifyDefaultRevision("A", &mCameraRevision);
    VerifyDefaultRevision("A", &mLightRevision);
    const bool simulation = mSimulationMode.GetValue();
    // Hardware is chosen only outside simulation mode and for exactly "A": with the mode off, a
    // light revision "B" still gives NLight_Simulated.
    const auto real = [simulation](const NStringParam& revision) { return !simulation && revision.GetValue() == "A"; };

    mLight = Build<NLight>("light", [&]() -> NLight* {
        if (real(mLightRevision))
            return new NLight_RevA(mInactivity, panelActivityTick);
        return new NLight_Simulated(mInactivity, panelActivityTick, &mSimulator);
    });
    mCamera = Build<NCamera>("camera", [&]() -> NCamera* {
        if (real(mCameraRevision))
            return new NCamera_RevA(&mLight->mIsOn, &mLight->mIntensity);
        return new NCamera_Simulated(&mLight->mIsOn, &mLight->mIntensity);
    });
    mChuck = Build<NBlockChuck>("chuck", [&]() -> NBlockChuck* {
        if (real(mChuckRevision))
            return new NBlockChuck_RevA();
        return new NBlockChuck_Simulated(&mSimulator);
    });
    mFootSwitch = Build<NFootSwitch>("foot switch", [&]() -> NFootSwitch* {
        if (real(mFootSwitchRevision))
            return new NFootSwitch_RevA(mChuck);
        return new NFootSwitch_Simulated(mChuck);
    });
    // These calls are outside Build, so a failure here leaves without MACHINE_ERROR; the
    // constructor still cleans up.
    mFootSwitch->Resume();
    mCamera->StartPart();
    NBarcodeReader* reader = Build<NBarcodeReader>("barcode reader", [] { return new NBarcodeReader("A"); });
    reader->Resume();
}

// Searches in creation order. The error id is taken from this class's text table, not from the
// part's.
NPart* NMachineParts::GetPart(const std::string& uid, const char* errorId) const
{
    for (NPart* part : mParts)
        if (part->GetUID() == uid)
            return part;
    throw NUtils::NWException(NUtils::NWStringID(&Owner(), errorId));
}

// Like the other typed lookups, this goes by UID. An absent UID throws, while a part of another
// type under that UID gives null through the dynamic_cast.
NCamera* NMachineParts::GetCamera() const
{
    return dynamic_cast<NCamera*>(GetPart("CAMERA", "CAMERA"));
}

NLight* NMachineParts::GetLight() const
{
    return dynamic_cast<NLight*>(GetPart("LIGHT", "LIGHT"));
}

NBlockChuck* NMachineParts::GetChuck() const
{
    return dynamic_cast<NBlockChuck*>(GetPart("CHUCK", "CHUCK"));
}

NFootSwitch* NMachineParts::GetFootSwitch() const
{
    return dynamic_cast<NFootSwitch*>(GetPart("FOOT_SWITCH", "FOOT_SWITCH"));
}

NBarcodeReader* NMachineParts::GetBarcodeReader() const
{
    return dynamic_cast<NBarcodeReader*>(GetPart("BARCODE_READER", "NO_BARCODE_READER"));
}

void NMachineParts::SetMachineNeedToReboot()
{
    for (NPart* part : mParts)
        part->SetNeedToReboot();
}

// Queues the stop, waits, and on a timeout tries to take the task back. A task that can no longer
// be withdrawn counts as run, so false means it really left the queue.
bool NMachineParts::StopFromThread(NUtils::NWException* cause)
{
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Stop scheduled");
    auto* task = new NSchedulerTask_STOP_MACHINE(mParts, mStopState, mLogSource, cause);
    mScheduler->AddTask(task);
    // The task is the scheduler's from here on: once it has run it may be gone.
    if (mScheduler->WaitForTask(task, 50, 100) || !mScheduler->Withdraw(task))
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Scheduled stop done.");
        return true;
    }
    const NUtils::NWException timeout("Timeout executing task");
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR, "Failed to stop machine from scheduler with error:\n%s",
              English(timeout).c_str());
    return false;
}

// Sleeps at most 10 ms at a time, so a stop is noticed quickly even during a long wait. With 3 ms
// left it sleeps just those 3 ms.
bool NMachineParts::Pause(int milliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!mStopUpdate)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
    }
    return false;
}

// UpdateParts returns normally only when a stop is set, so the 5 s wait and the next round follow
// a failure. The new run begins again with the first part.
void NMachineParts::Execute()
{
    // The stop flag is left as it is: a stop requested before the thread ran
    // must still end it.
    for (;;)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Waiting for cycle to init. Technosoft.");
        while (!mCycleReady && Pause(100))
        {
        }
        if (!mStopUpdate)
        {
            NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Update Thread started.");
            try
            {
                UpdateParts();
            }
            catch (abi::__forced_unwind&)
            {
                // Cancelling a thread unwinds it with this exception, and it must be rethrown:
                // ending it in the catch-all below would abort the process.
                throw;
            }
            catch (const NUtils::NWException& error)
            {
                std::printf("Machine Event listener not working because:\n");
                error.DebugPrint();
            }
            catch (...)
            {
                std::printf("Machine Event listener not working\n");
            }
        }
        if (mStopUpdate)
            break;
        std::printf("Waiting 5 secs before retrying....\n");
        if (!Pause(5000))
            break;
    }
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Update Thread ended.");
}

// Serves two schedules from one thread: all parts get FastUpdate about every 100 ms, and one part
// at a time gets SlowUpdate. A part's NWException is logged and the loop goes on; other exceptions
// leave to Execute.
void NMachineParts::UpdateParts()
{
    std::uint64_t tick = GetTickMs();
    std::uint64_t nextFast = tick;
    std::uint64_t nextSlow = tick;
    std::size_t index = 0;
    while (!mStopUpdate)
    {
        tick = GetTickMs();
        if (tick >= nextFast)
        {
            for (NPart* part : mParts)
            {
                try
                {
                    part->FastUpdate(false);
                }
                catch (const NUtils::NWException& error)
                {
                    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR,
                              "Failed to perform a fast update on part %s with error:\n%s", part->GetUID().c_str(),
                              English(error).c_str());
                }
            }
            // Counts from the start of this round, not its end, so the time the updates took is
            // part of the 100 ms.
            nextFast = tick + kFastPeriodMs;
            // Read again so that the slow slot starts after the fast updates and is not charged
            // for them.
            tick = GetTickMs();
        }
        if (!mParts.empty())
        {
            const std::uint64_t slot = kSlowCycleMs / mParts.size();
            // The second test catches a clock set back.
            if (tick >= nextSlow || tick + slot < nextSlow)
            {
                NPart* part = mParts[index];
                bool used = false;
                try
                {
                    used = part->SlowUpdate(false);
                }
                catch (const NUtils::NWException& error)
                {
                    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR,
                              "Failed to perform a slow update on part %s with error:\n%s", part->GetUID().c_str(),
                              English(error).c_str());
                    // A failed update counts as used time, so the next part waits for the end of
                    // the slot.
                    used = true;
                }
                const std::uint64_t after = GetTickMs();
                const std::uint64_t expectedEnd = tick + slot;
                const std::int64_t limit = part->GetUID() == "SPINDLE" ? kSpindleOverrunMs : kOverrunMs;
                // Signed, because a quick update ends before its slot does: from tick 1000 with a
                // 40 ms slot, ending at 1005 gives -35, and ending at 1075 gives 35, which is over
                // the 30 ms limit.
                const std::int64_t excess = static_cast<std::int64_t>(after) - static_cast<std::int64_t>(expectedEnd);
                if (excess > limit)
                {
                    const std::string text = "SlowUpdate of " + part->GetUID() + " Took Longer than Update Interval ";
                    NLog::Log(&mLogSource, NLog::LOG_BLOCKLESS, NLog::LOG_DETAIL, "%s by (%d ms) (%d ms)", text.c_str(),
                              static_cast<int>(excess), static_cast<int>(slot));
                }
                // A used slot holds the next part back until it ends. An unused one is given up:
                // nextSlow is then already due, so the next part follows after the 10 ms pause.
                nextSlow = used ? expectedEnd : tick;
                index = (index + 1) % mParts.size();
            }
        }
        Pause(kPassMs);
    }
}
