/*
 * Lets a test steer a command and count what happens to it. The command runs the test's hooks on
 * initialisation and execution, and its done check looks only at the part's flag, so executing
 * alone does not complete it. Titles and errors of both classes are identified through one shared
 * owner, whose texts are loaded on its first use.
 */
#pragma once

// A part with one kind of command whose behaviour a test chooses: the end state is
// a boolean parameter of the part that the test (or the command itself) sets.

#include <atomic>
#include <functional>
#include <string>

#include "NBoolParam.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NWClassID.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace vqxtest
{

class TestPart_Language : public NUtils::NWLanguageDefinition
{
public:
    TestPart_Language() : NWLanguageDefinition("VQX", "TestPart") {}
    void DefineText() override
    {
        SetText("TITLE", "Test part");
        SetText("COMMAND_MOVE", "Move");
        SetText("ERROR_MOVE", "Error moving");
        SetText("TIMEOUT_MOVE", "Timeout moving");
        SetText("ERR_NOT_MOVED", "Not moved");
    }
};

inline const NUtils::NWClassID& TestPartOwner()
{
    // Static because string IDs are built from its address; the initialiser loads the texts once,
    // even with several threads calling.
    static const NUtils::NWClassID owner = [] {
        TestPart_Language texts;
        texts.LoadText();
        return NUtils::NWClassID("VQX", "TestPart");
    }();
    return owner;
}

class TestPart : public NUtils::NWLanguage, public NPart
{
public:
    explicit TestPart(const std::string& revision = "A")
        : NWLanguage(TestPartOwner()), NPart("TEST", NUtils::NWStringID(&TestPartOwner(), "TITLE"), revision, true)
    {
        mReached.Init(false, "reached");
    }

    using NPart::InstallCommand;

    // The end state of the part's commands.
    NBoolParam mReached;
};

class TestCommand : public NPartCommand
{
public:
    explicit TestCommand(TestPart* part, int timeoutMs = 300)
        : NPartCommand(NUtils::NWStringID(&TestPartOwner(), "COMMAND_MOVE"), part->GetUID()), mPart(part),
          mTimeoutMs(timeoutMs)
    {
    }

    void ExecuteCommand() override
    {
        // Counted before the hook runs, so a hook that reads the count finds its own call
        // included.
        ++mExecuted;
        if (mOnExecute)
            mOnExecute();
    }
    void InitIfNeeded() override
    {
        if (mOnInit)
            mOnInit();
    }
    void PostExecution() override { ++mPostExecuted; }
    void CheckIsDone() override
    {
        // Not done is reported by throwing; a plain return means the end state is reached.
        if (!mPart->mReached.GetValue())
            throw NUtils::NWException(NUtils::NWStringID(&TestPartOwner(), "ERR_NOT_MOVED"));
    }
    void CheckPrecondition() override {}
    int GetTimeoutValueMS() override { return mTimeoutMs; }
    void ExecuteStop() override { ++mStopped; }
    NUtils::NWStringID GetDoError() override { return NUtils::NWStringID(&TestPartOwner(), "ERROR_MOVE"); }
    NUtils::NWStringID GetTimeoutError() override { return NUtils::NWStringID(&TestPartOwner(), "TIMEOUT_MOVE"); }

    // Not owned: the done check reads through it, so the part must still exist then.
    TestPart* mPart;
    int mTimeoutMs;
    // Unlike the atomic counters, the hooks have no synchronisation: set them before another
    // thread can run the command. Either may stay empty.
    std::function<void()> mOnExecute;
    std::function<void()> mOnInit;
    std::atomic<int> mExecuted{0};
    std::atomic<int> mPostExecuted{0};
    std::atomic<int> mStopped{0};
};

} // namespace vqxtest
