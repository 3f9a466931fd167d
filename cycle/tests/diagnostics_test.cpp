// The diagnostics screen's states on a machine in simulation: part commands, the
// camera programs and the machine test over a serial line made of two ptys.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "CycleMachine.h"
#include "DIAGNOSTICS_READY.h"
#include "DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE.h"
#include "DcsPeer.h"
#include "NBlockChuck.h"
#include "NCamera.h"
#include "NCommPreferences.h"
#include "NDcsOptions.h"
#include "NLight.h"
#include "NPartCommand.h"
#include "NPreferences.h"

using NBlockerCycleStates::DIAGNOSTICS_READY;

namespace
{
class DiagnosticsTest : public CycleMachineTest
{
protected:
    // Static, so that it can be handed to Build as the function that creates the first state.
    static NCycleState* Diagnostics(NBlockerCycleStatus* status, NMachine* machine)
    {
        return new DIAGNOSTICS_READY(status, machine, true);
    }

    void SetUp() override
    {
        CycleMachineTest::SetUp();
        Build(Diagnostics);
        Start();
        ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    }

    // What the panel-to-cycle interface does for a command button.
    void RunPartCommand(NPartCommand* command)
    {
        // The part command is stored before the command is raised, because the cycle may take it
        // at once.
        mCycle->mCommandObject.mPartCommand = command;
        Command(ExecutePartCommand);
    }

    // Finds the camera's command by its class and returns the first match, or null if the camera
    // has none of that kind.
    template <class Command>
    NPartCommand* CameraCommand()
    {
        for (NPartCommand* command : mMachine->GetCamera()->GetCommands())
            if (dynamic_cast<Command*>(command) != nullptr)
                return command;
        return nullptr;
    }

    // The cycle clears newCommand when it takes a command, so this waits for that and not for any
    // effect.
    bool CommandTaken()
    {
        return Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); });
    }

    NBlockChuck* Chuck() { return mMachine->GetChuck(); }
    NLight* Light() { return mMachine->mMachineParts->GetLight(); }
    // Returned by reference, so a test changes the machine's own preference through it.
    NListParam& PortType() { return mMachine->mPreferences->mCommPreferences->mSerialOptions->ConnectionPortType; }
};
} // namespace

TEST_F(DiagnosticsTest, APartCommandRunsOnceAndOnlyForTheCommandThatChoseIt)
{
    RunPartCommand(Chuck()->GetExtendCommand());
    // The chuck is waited for first: DIAGNOSTICS_READY is also the state before the command is
    // taken, so the state alone would prove nothing.
    ASSERT_TRUE(Eventually([&] { return Chuck()->mIsExtended.GetValue(); }));
    ASSERT_TRUE(CommandTaken());
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    RunPartCommand(Chuck()->GetRetractCommand());
    ASSERT_TRUE(Eventually([&] { return !Chuck()->mIsExtended.GetValue(); }));
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    const size_t runs = States().size();

    // Unrelated commands later neither run the last part command again nor keep it.
    for (int id : {StartProcess, RunDiagnostics, ExecutePartCommand})
    {
        Command(id);
        ASSERT_TRUE(CommandTaken()) << id;
    }
    EXPECT_EQ(mCycle->mCommandObject.mPartCommand, nullptr);
    EXPECT_EQ(States().size(), runs);
    EXPECT_FALSE(Chuck()->mIsExtended.GetValue());
    EXPECT_EQ(States(), (std::vector<std::string>{"DIAGNOSTICS_READY", "DIAGNOSTICS_RUN", "DIAGNOSTICS_READY",
                                                  "DIAGNOSTICS_RUN", "DIAGNOSTICS_READY"}));
    // The screen is shown once: a part command comes back without a new one.
    EXPECT_EQ(mPanel->Screens(), std::vector<int>{SCREEN_DIAGNOSTIC});
}

TEST_F(DiagnosticsTest, LiveFeedShowsTheCentreBrightnessUntilResumed)
{
    RunPartCommand(CameraCommand<NCamera::NCommandLiveFeed>());
    ASSERT_TRUE(InState("DIAGNOSTICS_RUN_CAMERA_LIVE_FEED"));
    // The two screens come first, so four messages mean at least two live frames.
    ASSERT_TRUE(Eventually([&] { return mPanel->Messages().size() >= 4; }));
    mStatus->ResumeRequested.SetValue(true);
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    // The request is used up on leaving. Left set, it would end the next state that waits for a
    // resume.
    EXPECT_FALSE(mStatus->ResumeRequested.GetValue());

    int frames = 0;
    for (const CyclePanel::Shown& shown : mPanel->Messages())
    {
        if (shown.type != NCycleMessage::MSG_TYPE_SILENT)
            continue;
        ++frames;
        char* end = nullptr;
        // strtod stops at the first character that is not part of a number, so an end at the
        // terminating zero means the whole text is one.
        const double mean = std::strtod(shown.text.c_str(), &end);
        EXPECT_EQ(*end, '\0') << shown.text;
        EXPECT_TRUE(mean >= 0 && mean <= 255) << shown.text;
        // Exactly six decimals: in "127.500000" the point is at 3 and the length is 10.
        EXPECT_EQ(shown.text.find('.') + 7, shown.text.size()) << shown.text;
        EXPECT_TRUE(shown.hasImage);
    }
    EXPECT_GE(frames, 2);
    // DIAGNOSTICS_READY shows its screen once it runs.
    const std::vector<int> screens{SCREEN_DIAGNOSTIC, SCREEN_CYCLE_MESSAGE, SCREEN_DIAGNOSTIC};
    EXPECT_TRUE(Eventually([&] { return mPanel->Screens() == screens; }));
    EXPECT_EQ(mPanel->Screens(), screens);
}

TEST_F(DiagnosticsTest, SingleImageIsWrittenAsOneFileAndShownUntilOk)
{
    mPanel->Queue(NCycleMessage::RES_OK);
    RunPartCommand(CameraCommand<NCamera::NCommandSingleImage>());
    ASSERT_TRUE(InState("DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE"));
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));

    const std::string file = NBlockerCycleStates::DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE::kImageFile;
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_FALSE(std::filesystem::exists("temp/images"));
    const cv::Mat image = cv::imread(file);
    EXPECT_EQ(image.cols, 1024);
    EXPECT_EQ(image.rows, 768);
    const std::vector<CyclePanel::Shown> shown = mPanel->Messages();
    // Entry 0 is the screen shown at the start, so the image message is entry 1.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].type, NCycleMessage::MSG_TYPE_INPUT);
    EXPECT_EQ(shown[1].buttons, NCycleMessage::MSG_BUTTONS_OK);
    EXPECT_TRUE(mPanel->LastScreenBecomes(SCREEN_DIAGNOSTIC));
}

TEST_F(DiagnosticsTest, MachineTestCyclesChuckAndLightAndWritesTheAlphabetAtTheChosenSpeed)
{
    // The two ends of one line: what the cycle writes to the first is read from the second.
    const std::string line = Path("line-app"), far = Path("line-far");
    DcsPeer::PtyPair pty(line, far);
    mMachine->mPreferences->mCommPreferences->mSerialOptions->SimulationSerialPort.SetValue(line);
    PortType().GoToID(NDcsOptions::PORT_SERIAL, NListParam::CHANGE_SELECTED);
    // The fraction is there to show what comes back at the end: 55.7 returns as 55.
    Light()->mIntensity.SetValue(55.7);
    // Collects each value the light is given. The callback runs on the thread that changes the
    // parameter, hence the lock.
    struct Recorder : NObserver
    {
        NUIDoubleParam* param;
        std::mutex lock;
        std::vector<double> values;
        void UpdateObserver(NObservable*, void*) override
        {
            std::lock_guard<std::mutex> guard(lock);
            values.push_back(param->GetValue());
        }
    } recorder;
    // Set before the observer is added, as the first notification already reads through this
    // pointer.
    recorder.param = &Light()->mIntensity;
    Light()->mIntensity.AddObserver(&recorder);

    // Index 4 picks the fifth speed in the list, checked below as 115200 baud.
    mPanel->Queue(NCycleMessage::RES_OK, "", false, 4);
    RunPartCommand(Chuck()->GetMachineTestCommand());
    ASSERT_TRUE(InState("DIAGNOSTICS_RUN_MACHINE_TEST"));
    const int reader = open(far.c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(reader, 0);
    std::string received;
    // 28 passes: the alphabet and its start again.
    while (received.size() < 28)
    {
        char chunk[64];
        const ssize_t got = read(reader, chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        received.append(chunk, static_cast<size_t>(got));
    }
    // While the machine test has the line, the serial link's port type is set to none.
    EXPECT_EQ(PortType().GetId(), NDcsOptions::PORT_NONE);
    // The line runs at the speed chosen (the last of the five).
    const int side = open(line.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(side, 0);
    termios attributes{};
    ASSERT_EQ(tcgetattr(side, &attributes), 0);
    EXPECT_EQ(cfgetospeed(&attributes), static_cast<speed_t>(B115200));
    close(side);
    mStatus->ResumeRequested.SetValue(true);
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    close(reader);
    // Removed before the recorder goes out of scope, since a later light change would call a dead
    // object. From here on the values can be read without the lock.
    Light()->mIntensity.RemoveObserver(&recorder);

    EXPECT_EQ(received.substr(0, 28), "ABCDEFGHIJKLMNOPQRSTUVWXYZAB");
    const std::vector<std::string> questions = mPanel->Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Select Baud Rate");
    EXPECT_EQ(mPanel->Messages()[2].listItems, 5);
    // The light steps 0, 10 ... 90, 0 ... and gets its old value back without the fraction.
    ASSERT_GE(recorder.values.size(), 12u);
    // The last value is the restored one and stays out of the pattern. Entry 9 must be 90 and
    // entry 10 is 0 again, so at least 12 values cover one wrap.
    for (size_t i = 0; i + 1 < recorder.values.size(); ++i)
        EXPECT_EQ(recorder.values[i], static_cast<double>((i % 10) * 10)) << i;
    EXPECT_EQ(recorder.values.back(), 55.0);
    EXPECT_FALSE(Light()->mIsOn.GetValue());
    EXPECT_FALSE(Chuck()->mIsExtended.GetValue());
    EXPECT_FALSE(mStatus->ResumeRequested.GetValue());
    EXPECT_FALSE(mStatus->StopRequested.GetValue());
    // The serial link gets its port type back.
    EXPECT_EQ(PortType().GetId(), NDcsOptions::PORT_SERIAL);
    EXPECT_TRUE(mPanel->LastScreenBecomes(SCREEN_DIAGNOSTIC));
}

TEST_F(DiagnosticsTest, AStopDuringTheSpeedQuestionEndsTheMachineTestAndGivesThePortTypeBack)
{
    PortType().GoToID(NDcsOptions::PORT_SERIAL, NListParam::CHANGE_SELECTED);
    // No answer is queued, so the speed question stays open until the stop.
    RunPartCommand(Chuck()->GetMachineTestCommand());
    ASSERT_TRUE(mPanel->WaitForQuestion());
    EXPECT_EQ(PortType().GetId(), NDcsOptions::PORT_NONE);
    mCycle->Stop();
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    // The port type comes back on this way out too, not only after a resume.
    EXPECT_EQ(PortType().GetId(), NDcsOptions::PORT_SERIAL);
}
