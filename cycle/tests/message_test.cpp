/*
 * Checks how a cycle state passes a message to the operator panel and gets the answer back, and
 * how a message survives its stream form. Talker sends a local NCycleMessage; its content goes
 * through mShared, the message the observers watch, and the outcome is written back to the local
 * one. CyclePanel plays an operator who answers, Silent one who never does. Sending blocks while
 * an answer or acknowledgement is due, so a test either queues the answer first or acts from a
 * second thread. A stop request in mStatus breaks that wait.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CyclePanel.h"
#include "CycleTestFolder.h"
#include "NCycleMessage.h"
#include "NCycleState.h"
#include "NCycleStatus.h"
#include "NCycleStopException.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NOutputStream.h"
#include "NSemaphoreLock.h"
#include "NWUtilsException.h"

namespace
{
// A state used only for its message handshake.
class Talker : public NCycleState
{
public:
    explicit Talker(NCycleStatus* status) : NCycleState(status) {}
    void ExecuteState() override {}
    void HandleExit() override {}
    NCycleState* HandleStop(bool) override { return nullptr; }
    NCycleState* HandleError(std::string) override { return nullptr; }
    NCycleState* GetNextState(NCycleCommand*) override { return nullptr; }
    NMachine* GetMachinePointer() override { return nullptr; }
};

// Listens without ever answering.
struct Silent : NObserver
{
    void UpdateObserver(NObservable*, void*) override {}
};

class MessageTest : public CycleTestFolder
{
protected:
    void SetUp() override
    {
        CycleTestFolder::SetUp();
        // Gives the state its outgoing channel. The tests attach their observers to this same
        // object, so it has to be set before the first send.
        mTalker.mMessage = &mShared;
    }

    // Order matters here: mTalker is initialised with the address of mStatus, and members are
    // destroyed in reverse, so the talker goes before the objects it points to.
    NCycleStatus mStatus;
    NCycleMessage mShared;
    Talker mTalker{&mStatus};
};

TEST_F(MessageTest, AMessageWithoutButtonsNeverWaitsAndBecomesTheStateInfo)
{
    Silent silent;
    mShared.AddObserver(&silent);
    NCycleMessage progress;
    progress.text.SetValue("Connecting");
    // Sent on the test's own thread with nobody to answer, so a wait here would hang the test. The
    // call must return with both copies of the message in the SHOWN state.
    mTalker.SendCycleMessage(progress);
    EXPECT_EQ(mStatus.StateInfo.GetValue(), "Connecting");
    EXPECT_EQ(mShared.state.GetValue(), NCycleMessage::MSG_STATE_SHOWN);
    EXPECT_EQ(progress.state.GetValue(), NCycleMessage::MSG_STATE_SHOWN);
}

TEST_F(MessageTest, TheAnswerAndTheVisibleValueComeBack)
{
    CyclePanel panel(mShared);
    NCycleMessage question;
    question.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK_CANCEL);
    // The value is made visible because the visible value is the one expected back with the
    // answer.
    question.intValueA.SetVisible(true);
    // SendCycleMessage blocks this thread until the answer comes, so the operator has to act from
    // another one.
    std::thread operatorThread([&] {
        ASSERT_TRUE(panel.WaitForQuestion());
        // The value is entered before the answer, because the answer is what releases the waiting
        // sender.
        mShared.intValueA.SetValue(5);
        panel.Answer(NCycleMessage::RES_OK);
    });
    mTalker.SendCycleMessage(question);
    operatorThread.join();
    EXPECT_EQ(question.responseId.GetValue(), NCycleMessage::RES_OK);
    EXPECT_EQ(question.intValueA.GetValue(), 5);
    EXPECT_EQ(question.state.GetValue(), NCycleMessage::MSG_STATE_ANSWERED);
}

TEST_F(MessageTest, AScreenSwitchWaitsForTheAcknowledgementUntilAStop)
{
    Silent silent;
    mShared.AddObserver(&silent);
    NCycleMessage screen;
    // No buttons are set, yet this type still waits: the panel has to acknowledge the switch,
    // which Silent never does.
    screen.type.SetValue(NCycleMessage::MSG_TYPE_SHOW_SCREEN);
    screen.intValueA.SetValue(1);
    std::thread stopper([&] {
        // Holding the stop back until the message is shown makes sure it hits the wait itself, not
        // the time before it.
        ASSERT_TRUE(Eventually([&] { return mShared.state.GetValue() == NCycleMessage::MSG_STATE_SHOWN; }));
        mStatus.StopRequested.SetValue(true);
    });
    EXPECT_THROW(mTalker.SendCycleMessage(screen), NCycleStopException);
    stopper.join();
    // Both copies must end as GIVEN_UP, so neither the sender nor a late observer takes the
    // message for one still open.
    EXPECT_EQ(screen.state.GetValue(), NCycleMessage::MSG_STATE_GIVEN_UP);
    EXPECT_EQ(mShared.state.GetValue(), NCycleMessage::MSG_STATE_GIVEN_UP);
}

TEST_F(MessageTest, ASecretAnswerIsNeverLogged)
{
    CyclePanel panel(mShared);
    NCycleMessage code;
    code.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    code.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    code.stringValueA.SetVisible(true);
    code.mSecret = true;
    // Queued ahead of the send, so the panel can answer without a second thread.
    panel.Queue(NCycleMessage::RES_OK, "4711-secret", true);
    mTalker.SendCycleMessage(code);
    EXPECT_EQ(code.stringValueA.GetValue(), "4711-secret");

    // The second message is not secret and serves as a marker. It is sent after the secret one, so
    // once its text is in the log file, a line about the first answer would be there as well and
    // the search below means something.
    NCycleMessage plain;
    plain.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    plain.stringValueA.SetVisible(true);
    panel.Queue(NCycleMessage::RES_OK, "open-text", true);
    mTalker.SendCycleMessage(plain);

    const std::string log = NLog::GetLogFileName(NLog::LOG_UI);
    ASSERT_TRUE(Eventually([&] { return ReadFile(log).find("open-text") != std::string::npos; }));
    const std::string lines = ReadFile(log);
    EXPECT_EQ(lines.find("4711-secret"), std::string::npos) << lines;
    // The response id is still logged; it is the typed text that must stay out.
    EXPECT_NE(lines.find("Response RES_OK"), std::string::npos);
}

TEST_F(MessageTest, StreamFormRoundTripsWithItsImage)
{
    NCycleMessage original;
    original.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
    original.buttons.SetValue(NCycleMessage::MSG_BUTTONS_YES_NO);
    original.text.SetValue("Keep the job?");
    // The zero byte in the middle would cut the image short if it were handled as a C string.
    original.image.Set({0x89, 'P', 'N', 'G', 0, 1, 2, 3});
    original.responseId.SetValue(NCycleMessage::RES_NO);
    original.intValueA.SetValue(42);
    original.stringValueA.SetValue("A-17");
    original.listValueA.AddItem(new NListItem("9600", "", 0, true, nullptr));
    original.listValueA.AddItem(new NListItem("19200", "", 1, true, nullptr));
    // Selecting the second entry, index 1, shows that the index really travels, since 0 could be
    // mistaken for a default.
    original.listValueA.GoToID(1, NListParam::CHANGE_SELECTED);
    original.state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);

    auto out = std::make_shared<NUtils::NOutputStream>();
    auto in = std::make_shared<NUtils::NInputStream>();
    {
        // The stream's lock is held over both the writing and the draining. The loop moves the
        // content front to back, so the order is kept.
        NSemaphoreLock lock(*out);
        original.WriteObject(out);
        while (!out->IsEmpty())
        {
            in->Write(out->Front());
            out->PopFront();
        }
    }
    NCycleMessage copy;
    {
        NSemaphoreLock lock(*in);
        copy.ReadObject(in);
        // Reading must use up exactly what was written; a leftover would mean that writer and
        // reader disagree about the layout.
        EXPECT_TRUE(in->IsEmpty());
    }
    EXPECT_EQ(copy.type.GetValue(), NCycleMessage::MSG_TYPE_ERROR);
    EXPECT_EQ(copy.buttons.GetValue(), NCycleMessage::MSG_BUTTONS_YES_NO);
    EXPECT_EQ(copy.text.GetValue(), "Keep the job?");
    EXPECT_EQ(copy.image.GetBytes(), original.image.GetBytes());
    EXPECT_EQ(copy.responseId.GetValue(), NCycleMessage::RES_NO);
    EXPECT_EQ(copy.intValueA.GetValue(), 42);
    EXPECT_EQ(copy.stringValueA.GetValue(), "A-17");
    EXPECT_EQ(copy.listValueA.GetSelectedIndex(), 1); // a list travels as its selected index
    EXPECT_EQ(copy.state.GetValue(), NCycleMessage::MSG_STATE_ANSWERED);

    // A stream cut inside the image is refused, not read past its end.
    auto cut = std::make_shared<NUtils::NInputStream>();
    {
        NSemaphoreLock lock(*out);
        // The loop above emptied this stream, so the second copy starts at its front. The first 40
        // elements are passed on, which ends the data inside the image.
        original.WriteObject(out);
        for (int i = 0; i < 40 && !out->IsEmpty(); ++i)
        {
            cut->Write(out->Front());
            out->PopFront();
        }
    }
    NCycleMessage broken;
    NSemaphoreLock lock(*cut);
    EXPECT_THROW(broken.ReadObject(cut), NUtils::NWUtilsException);
}

} // namespace
