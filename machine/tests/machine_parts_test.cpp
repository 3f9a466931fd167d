/*
 * Builds the container of machine parts from a machine.xml written for each test and checks the
 * choice between real and simulated parts, lookup by uid, the slow update thread, destruction and
 * the scheduled stop. The update thread needs both Resume and mCycleReady before it gives parts
 * their turns, and the scheduler works through its tasks only after its own Resume, so tests use
 * these switches to hold a thread back. Probe parts are appended to mParts and go with the
 * container; the atomic flags they share with the test report what happened on other threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MachineTestSupport.h"
#include "NBarcodeReader.h"
#include "NBlockChuck.h"
#include "NCamera.h"
#include "NFootSwitch.h"
#include "NLight.h"
#include "NMachineParts.h"
#include "NPartCommand.h"
#include "NScheduler.h"
#include "NSchedulerTask_STOP_MACHINE.h"
#include "NSimulatorCommand.h"
#include "TestPart.h"

using namespace vqxtest;

namespace
{

// Values go in unescaped, so they must hold no XML special characters. An empty map gives an empty
// hardware element, which leaves every revision to its default.
std::string MachineXml(const std::map<std::string, std::string>& settings)
{
    std::string body;
    for (const auto& [name, value] : settings)
        body += "<" + name + " valid=\"yes\" empty=\"no\">" + value + "</" + name + ">";
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware>" + body + "</hardware></root>\n";
}

// A part whose slow update a test shapes: it counts its turns, may fail every
// time, may take long, and tells whether it went while the update thread was
// still inside it.
class UpdatePart : public NUtils::NWLanguage, public NPart
{
public:
    UpdatePart(const std::string& uid, std::atomic<bool>* goneWhileUpdating = nullptr)
        : NWLanguage(TestPartOwner()), NPart(uid, NUtils::NWStringID(&TestPartOwner(), "TITLE"), "A", true),
          mGoneWhileUpdating(goneWhileUpdating)
    {
    }

    // Runs on the thread that destroys the container; mUpdating still being up means the update
    // thread was inside SlowUpdate at that moment.
    ~UpdatePart() override
    {
        if (mGoneWhileUpdating != nullptr && mUpdating)
            *mGoneWhileUpdating = true;
    }

    bool SlowUpdate(bool) override
    {
        mUpdating = true;
        ++mTurns;
        if (mTakesMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(mTakesMs));
        // Lowered before the throw, or a failing turn would leave the flag up and look like an
        // update that never ended.
        mUpdating = false;
        if (mFails)
            throw NUtils::NWException(NUtils::NWStringID(&TestPartOwner(), "ERR_NOT_MOVED"));
        return false;
    }

    std::atomic<int> mTurns{0};
    std::atomic<bool> mUpdating{false};
    // Plain fields, unlike the atomics: set them before the update thread can give the part a
    // turn.
    bool mFails = false;
    int mTakesMs = 0;
    std::atomic<bool>* mGoneWhileUpdating;
};

// A part that notes whether it went while the flag it watches was up.
class WatchingPart : public UpdatePart
{
public:
    WatchingPart(const std::atomic<bool>& busy, std::atomic<bool>& goneWhileBusy)
        : UpdatePart("WATCHING"), mBusy(busy), mGoneWhileBusy(goneWhileBusy)
    {
    }
    ~WatchingPart() override
    {
        if (mBusy)
            mGoneWhileBusy = true;
    }

private:
    const std::atomic<bool>& mBusy;
    std::atomic<bool>& mGoneWhileBusy;
};

// A simulator entry that takes long to apply, as one whose observers do much.
class SlowEntry : public NSimulatorCommand
{
public:
    explicit SlowEntry(std::atomic<bool>& applying) : NSimulatorCommand(0, "SLOW"), mApplying(applying) {}
    // The flag is up for the whole 1.5 s, long enough for a test to see it and begin the
    // destruction while the entry still runs.
    void Execute() override
    {
        mApplying = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        mApplying = false;
    }

private:
    std::atomic<bool>& mApplying;
};

class MachinePartsTest : public PartTest
{
protected:
    void SetUp() override
    {
        PartTest::SetUp();
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
    }

    // The container holds a plain pointer to the scheduler, so it goes first.
    void StopHelpers() override
    {
        mContainer.reset();
        mScheduler.reset();
        PartTest::StopHelpers();
    }

    // The settings must be in place before the container is constructed, which picks its parts by
    // them. The reference ends with mContainer; reset that before calling again, because replacing
    // the scheduler would leave the old container with a dangling pointer.
    NMachineParts& Build(const std::map<std::string, std::string>& settings)
    {
        WriteSetupFile("machine.xml", MachineXml(settings));
        mScheduler = std::make_unique<NScheduler>();
        mContainer = std::make_unique<NMachineParts>(false, mScheduler.get(), &mInactivity);
        return *mContainer;
    }

    NBoolParam mInactivity;
    std::unique_ptr<NScheduler> mScheduler;
    std::unique_ptr<NMachineParts> mContainer;
};

TEST_F(MachinePartsTest, RevisionsOfMachineXmlChooseRealOrSimulatedParts)
{
    struct Case
    {
        std::map<std::string, std::string> settings;
        // Simulated or not: light, camera, chuck, foot switch.
        std::vector<bool> simulated;
        // What the file holds afterwards.
        std::map<std::string, std::string> stored;
    };
    // With nothing stored the parts are real, and SimulationMode makes these four simulated. NONE
    // simulates the chuck, while light and camera fall back to A and have that stored. Other
    // values, such as B for the light or a lower-case a for the chuck, simulate the part, so the
    // comparison minds case; the lower-case a stays in the file as written.
    const std::vector<Case> cases = {
        {{}, {false, false, false, false}, {{"CameraRevision", "A"}, {"SerialNumber", "0000"}}},
        {{{"SimulationMode", "true"}}, {true, true, true, true}, {{"SimulationMode", "true"}}},
        {{{"CameraRevision", "NONE"},
          {"LightRevision", "NONE"},
          {"ChuckRevision", "NONE"},
          {"FootSwitchRevision", "a"}},
         {false, false, true, true},
         {{"CameraRevision", "A"}, {"LightRevision", "A"}, {"ChuckRevision", "NONE"}, {"FootSwitchRevision", "a"}}},
        {{{"ChuckRevision", "a"}, {"LightRevision", "B"}}, {true, false, true, false}, {{"ChuckRevision", "a"}}},
    };
    for (const Case& c : cases)
    {
        NMachineParts& parts = Build(c.settings);
        std::vector<std::string> uids;
        for (NPart* part : parts.mParts)
            uids.push_back(part->GetUID());
        EXPECT_EQ(uids, (std::vector<std::string>{"LIGHT", "CAMERA", "CHUCK", "FOOT_SWITCH", "BARCODE_READER"}));
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(parts.mParts[i]->IsInSimulation(), c.simulated[i]) << uids[i];
            // The real camera names its revision itself.
            const std::string real = uids[i] == "CAMERA" ? "RevA" : "A";
            EXPECT_EQ(parts.mParts[i]->mRevision.GetValue(), c.simulated[i] ? "Simulated" : real) << uids[i];
        }
        // The barcode reader is real in every mode.
        EXPECT_EQ(parts.GetBarcodeReader()->mRevision.GetValue(), "A");
        NSetupSystem::Save(false);
        const std::string file = ReadFile((mFolder / "machine.xml").string());
        for (const auto& [name, value] : c.stored)
            EXPECT_NE(file.find(">" + value + "</" + name + ">"), std::string::npos) << name << " in\n" << file;
        mContainer.reset();
    }
}

TEST_F(MachinePartsTest, PartsAreFoundByTheirExactUid)
{
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    EXPECT_EQ(parts.GetLight(), parts.mParts[0]);
    EXPECT_EQ(parts.GetCamera(), parts.mParts[1]);
    EXPECT_EQ(parts.GetChuck(), parts.mParts[2]);
    EXPECT_EQ(parts.GetFootSwitch(), parts.mParts[3]);
    EXPECT_EQ(parts.GetBarcodeReader(), parts.mParts[4]);

    // The first text comes from the message id given to GetPart; the second uid differs from an
    // existing one in case alone and must still fail.
    const std::vector<std::pair<std::string, std::string>> missing = {
        {"SPINDLE", "No valid spindle revision defined in machine.xml"},
        {"light", "LIGHT"},
    };
    for (const auto& [uid, text] : missing)
    {
        try
        {
            parts.GetPart(uid, uid == "SPINDLE" ? "NO_SPINDLE" : "LIGHT");
            ADD_FAILURE() << uid << " was found";
        }
        catch (const NUtils::NWException& error)
        {
            EXPECT_NE(error.GetStringTranslated(NUtils::NWTranslator::LANG_EN).find(text), std::string::npos)
                << error.GetStringTranslated(NUtils::NWTranslator::LANG_EN);
        }
    }
}

TEST_F(MachinePartsTest, UpdateThreadWaitsForTheCycleThenGivesEveryPartItsTurnDespiteFailures)
{
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    auto* failing = new UpdatePart("FAILING");
    failing->mFails = true;
    auto* counting = new UpdatePart("COUNTING");
    parts.mParts.push_back(failing);
    parts.mParts.push_back(counting);
    parts.Resume();

    // Once this line is logged the thread is known to run, so a count of 0 means it is waiting and
    // not that it has yet to start.
    ASSERT_TRUE(MachineLogHas("Waiting for cycle to init. Technosoft."));
    EXPECT_EQ(counting->mTurns, 0);
    parts.mCycleReady = true;
    // The failing part stands before the counting one: an exception that ended the pass would keep
    // the second at 0, and one that ended the thread would keep the first at 1.
    EXPECT_TRUE(WaitFor([&] { return failing->mTurns >= 3 && counting->mTurns >= 3; }));
    EXPECT_TRUE(MachineLogHas("Failed to perform a slow update on part FAILING with error:\n"));
}

TEST_F(MachinePartsTest, SlowUpdateThatOverrunsItsSlotIsLogged)
{
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    auto* slow = new UpdatePart("SLOW");
    slow->mTakesMs = 300;
    parts.mParts.push_back(slow);
    parts.mCycleReady = true;
    parts.Resume();

    // Six parts share 200 ms: 33 ms each.
    EXPECT_TRUE(WaitFor([] {
        return ReadFile(NLog::GetLogFileName(NLog::LOG_BLOCKLESS))
                   .find("SlowUpdate of SLOW Took Longer than Update Interval  by (") != std::string::npos;
    }));
    EXPECT_NE(ReadFile(NLog::GetLogFileName(NLog::LOG_BLOCKLESS)).find(" ms) (33 ms)"), std::string::npos);
}

TEST_F(MachinePartsTest, DestructionWaitsForTheUpdateThreadToLeaveThePart)
{
    std::atomic<bool> goneWhileUpdating{false};
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    auto* slow = new UpdatePart("SLOW", &goneWhileUpdating);
    slow->mTakesMs = 1500;
    parts.mParts.push_back(slow);
    parts.mCycleReady = true;
    parts.Resume();
    // Without this wait the container might be gone before the thread ever entered the part, and
    // the test would pass without testing anything.
    ASSERT_TRUE(WaitFor([&] { return slow->mUpdating.load(); }));

    mContainer.reset();
    EXPECT_FALSE(goneWhileUpdating);
    EXPECT_TRUE(MachineLogHas("Update Thread ended."));
}

TEST_F(MachinePartsTest, DestructionWaitsForTheSimulatorToLeaveItsEntry)
{
    std::atomic<bool> applying{false};
    std::atomic<bool> goneWhileApplying{false};
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    // Its destructor runs when the container deletes its parts, so it notes whether the simulator
    // was still inside the entry by then.
    parts.mParts.push_back(new WatchingPart(applying, goneWhileApplying));
    parts.mSimulator.Schedule(new SlowEntry(applying));
    ASSERT_TRUE(WaitFor([&] { return applying.load(); }));

    mContainer.reset();
    EXPECT_FALSE(goneWhileApplying);
}

TEST_F(MachinePartsTest, ScheduledStopStopsEveryCommand)
{
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    // Without this the stop would never be carried out and the call below would time out, as in
    // the test of the stop that never ran.
    mScheduler->Resume();
    // Returns once the scheduler has run the stop, so the state and the requests can be read
    // without waiting.
    EXPECT_TRUE(parts.StopFromThread(nullptr));
    EXPECT_EQ(parts.mStopState, NSchedulerTask_STOP_MACHINE::STOP_COMPLETED);
    for (NPart* part : parts.mParts)
        for (NPartCommand* command : part->GetCommands())
            EXPECT_TRUE(command->IsStopRequested()) << part->GetUID();
    EXPECT_TRUE(MachineLogHas("Scheduled stop done."));
}

// Stands in line behind a withdrawn stop: once it has run, so would the stop have.
class MarkerTask : public NSchedulerTask
{
public:
    MarkerTask() : NSchedulerTask("MARKER") {}
    void Execute() override {}
};

TEST_F(MachinePartsTest, AStopTheSchedulerNeverRanIsReportedAndNeverRunsLate)
{
    NMachineParts& parts = Build({{"SimulationMode", "true"}});
    // The scheduler has not been resumed, so the task cannot run. The call gives up after its
    // timeout, returns false and leaves the state at STOP_NONE.
    EXPECT_FALSE(parts.StopFromThread(nullptr));
    EXPECT_EQ(parts.mStopState, NSchedulerTask_STOP_MACHINE::STOP_NONE);
    EXPECT_TRUE(MachineLogHas("Failed to stop machine from scheduler with error:\nTimeout executing task"));

    // The scheduler comes back: the commands issued from now on are not stopped.
    auto* marker = new MarkerTask();
    mScheduler->AddTask(marker);
    mScheduler->Resume();
    ASSERT_TRUE(mScheduler->WaitForTask(marker, 600, 10));
    EXPECT_EQ(parts.mStopState, NSchedulerTask_STOP_MACHINE::STOP_NONE);
    for (NPart* part : parts.mParts)
        for (NPartCommand* command : part->GetCommands())
            EXPECT_FALSE(command->IsStopRequested()) << part->GetUID();
}

} // namespace
