#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NCycleMessage.h"
#include "NObserver.h"

// Plays the panel's message page on the engine's shared message, as the page does:
// screen switches, silent messages and input or error messages without buttons are
// acknowledged at once; a message with buttons waits for an answer, which is either
// queued beforehand (Reply) or given later from the test thread (Answer).
class CyclePanel : public NObserver
{
public:
    struct Shown
    {
        int type;
        int buttons;
        std::string text;
        int screen;
        bool stringVisible;
        std::string stringValue;
        int listItems;
        bool secret;
        double doubleValue;
        bool hasImage;
    };

    struct Reply
    {
        int response;
        std::string stringValue;
        bool setString;
        int listId;
        bool setNumber = false;
        double number = 0;
    };

    explicit CyclePanel(NCycleMessage& shared) : mShared(shared) { mShared.AddObserver(this); }
    ~CyclePanel() override
    {
        if (mAttached)
            mShared.RemoveObserver(this);
    }

    // The cycle that owned the shared message has ended, and the message with it: the
    // panel watched to the end and has nothing left to detach from.
    void CycleEnded() { mAttached = false; }

    // Answers the next message with buttons at once.
    void Queue(int response, std::string text = std::string(), bool setText = false, int listId = -1)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mReplies.push_back({response, std::move(text), setText, listId});
    }

    // Answers the next message with buttons at once, with a number in "doubleValueA".
    void QueueNumber(int response, double number)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mReplies.push_back({response, std::string(), false, -1, true, number});
    }

    // Answers the message with buttons that is waiting now.
    void Answer(int response, std::string text = std::string(), bool setText = false)
    {
        std::lock_guard<std::mutex> lock(mLock);
        Apply({response, std::move(text), setText, -1});
    }

    void UpdateObserver(NObservable*, void*) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mShared.state.GetValue() != NCycleMessage::MSG_STATE_SHOWN)
            return;
        const int type = mShared.type.GetValue();
        const int buttons = mShared.buttons.GetValue();
        mShown.push_back({type, buttons, mShared.text.GetValue(), mShared.intValueA.GetValue(),
                          mShared.stringValueA.mVisible, mShared.stringValueA.GetValue(),
                          mShared.listValueA.GetNumberOfItems(), mShared.mSecret, mShared.doubleValueA.GetValue(),
                          !mShared.image.GetBytes().empty()});
        mChanged.notify_all();
        if (type == NCycleMessage::MSG_TYPE_SHOW_SCREEN || buttons == NCycleMessage::MSG_BUTTONS_NONE)
        {
            mShared.state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
            return;
        }
        if (!mReplies.empty())
        {
            const Reply reply = mReplies.front();
            mReplies.pop_front();
            Apply(reply);
        }
    }

    std::vector<Shown> Messages()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mShown;
    }

    // Texts of the messages with buttons, in order.
    std::vector<std::string> Questions()
    {
        std::vector<std::string> texts;
        for (const Shown& shown : Messages())
            if (shown.buttons != NCycleMessage::MSG_BUTTONS_NONE)
                texts.push_back(shown.text);
        return texts;
    }

    // Screens switched to, in order.
    std::vector<int> Screens()
    {
        std::vector<int> screens;
        for (const Shown& shown : Messages())
            if (shown.type == NCycleMessage::MSG_TYPE_SHOW_SCREEN)
                screens.push_back(shown.screen);
        return screens;
    }

    // Waits until the last screen switched to is this one: a state shows its screen
    // after it has become the current state.
    bool LastScreenBecomes(int screen, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, timeout, [&] {
            for (auto shown = mShown.rbegin(); shown != mShown.rend(); ++shown)
                if (shown->type == NCycleMessage::MSG_TYPE_SHOW_SCREEN)
                    return shown->screen == screen;
            return false;
        });
    }

    // Waits until a message with buttons is shown and not answered yet.
    bool WaitForQuestion(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, timeout, [this] {
            return mShared.state.GetValue() == NCycleMessage::MSG_STATE_SHOWN &&
                   mShared.buttons.GetValue() != NCycleMessage::MSG_BUTTONS_NONE;
        });
    }

private:
    void Apply(const Reply& reply)
    {
        if (reply.setString)
            mShared.stringValueA.SetValue(reply.stringValue);
        if (reply.setNumber)
            mShared.doubleValueA.SetValue(reply.number);
        if (reply.listId >= 0)
            mShared.listValueA.GoToID(reply.listId, NListParam::CHANGE_SELECTED);
        mShared.responseId.SetValue(reply.response);
        mShared.state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
    }

    NCycleMessage& mShared;
    bool mAttached = true;
    std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<Reply> mReplies;
    std::vector<Shown> mShown;
};

// Polls a condition every 10 ms until it holds or the (generous) time-out passes.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
