#include "HmiToParamBroker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "HmiTrace.h"
#include "NSemaphoreLock.h"
#include "NThread.h"
#include "NUserManagement.h"
#include "ParamToHmiBroker.h"
#include "ThriftBody.h"

std::unique_ptr<HmiToParamBroker> HmiToParamBroker::mInstance;

namespace
{
constexpr auto kPass = std::chrono::milliseconds(10);
const char* const kHidden = "(hidden)";

// Setter threads still running, over every broker. Never destroyed: a detached
// setter may still end while the process exits and runs the static destructors.
struct Setters
{
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};
Setters& gSetters = *new Setters();

void SetterStarted()
{
    std::lock_guard<std::mutex> lock(gSetters.mutex);
    ++gSetters.running;
}

void SetterEnded()
{
    std::lock_guard<std::mutex> lock(gSetters.mutex);
    --gSetters.running;
    gSetters.done.notify_all();
}

// Why the panel may not write a parameter with these attributes; empty when it may.
std::string AccessRefusal(const NUIParam& access)
{
    if (!access.mEnabled)
        return "the parameter is disabled";
    if (access.mMinUserLevel == 0)
        return std::string();
    const int level = NUserManagement::GetInstance()->UserLevel.GetValue();
    if (level >= 0 && static_cast<uint32_t>(level) >= access.mMinUserLevel)
        return std::string();
    return "it needs user level " + std::to_string(access.mMinUserLevel) + ", the current level is " +
           std::to_string(level);
}
} // namespace

HmiToParamBroker* HmiToParamBroker::GetInstance()
{
    // The light's thread reads the broker's tick from the machine's start on, while
    // the main thread builds the panel: the first call may come from either.
    static std::once_flag created;
    std::call_once(created, [] { mInstance.reset(new HmiToParamBroker()); });
    return mInstance.get();
}

HmiToParamBroker::HmiToParamBroker()
    : NThreadNew("HmiToParamBroker"), Kestova::Services::Connector::KestovaServiceTMessageConsumer<UxGetSetValue>(
                                          "dataChanged"),
      mLastHmiTick(NThread::GetTickMs()), mSemaphore("HmiToParamBrokerSema", 1, 1)
{
}

HmiToParamBroker::~HmiToParamBroker()
{
    // Setter threads already started are not awaited: they hold no reference to
    // the broker.
    StopAndJoin();
}

bool HmiToParamBroker::IsSecretName(const std::string& name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("pass") != std::string::npos || lower.find("code") != std::string::npos;
}

void HmiToParamBroker::Register(const std::string& uri, const ObjectFunctionIndex& entry)
{
    NSemaphoreLock lock(mSemaphore);
    // The first registration of a URI is the one that receives its writes; copied
    // bindings and buttons writing into a page's value register it again.
    mFunctionMap.emplace(uri, std::vector<ObjectFunctionIndex>{entry});
}

void HmiToParamBroker::GuardCommand(const std::string& uri, NUIButtonParam* button)
{
    if (button == nullptr)
        return;
    NSemaphoreLock lock(mSemaphore);
    std::vector<NUIButtonParam*>& buttons = mCommandGuards[uri];
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end())
        buttons.push_back(button);
}

void HmiToParamBroker::KeepFromPanel(const NParam* param)
{
    if (param == nullptr)
        return;
    NSemaphoreLock lock(mSemaphore);
    mAppOwned.insert(param);
}

void HmiToParamBroker::KeepFromPanel(const std::string& uri)
{
    if (uri.empty())
        return;
    NSemaphoreLock lock(mSemaphore);
    mReadOnlyUris.insert(uri);
}

void HmiToParamBroker::ProcessMessage(std::string body)
{
    UxGetSetValue message;
    try
    {
        Kestova::Services::Connector::DecodeBody(body, message);
    }
    catch (const std::exception& e)
    {
        HmiTrace("HmiToParamBroker dropped a value message of %zu bytes that does not decode: %s", body.size(),
                 e.what());
        return;
    }
    ProcessTMessage(&message);
}

void HmiToParamBroker::ProcessTMessage(UxGetSetValue* message)
{
    // An unset text reads as the empty one.
    ReceiveWrite(message->uri, message->valueString, NThread::GetTickMs());
}

bool HmiToParamBroker::IsSecretUri(const std::string& uri) const
{
    return mFunctionMap.at(uri).front().secret;
}

void HmiToParamBroker::ReceiveWrite(const std::string& uri, const std::string& value, uint64_t tickMs)
{
    NSemaphoreLock lock(mSemaphore);
    mLastHmiTick = tickMs;
    // Checked on arrival, so URIs nobody bound neither wait in the queue nor leave
    // a tick behind: the panel cannot grow the broker's maps.
    if (mFunctionMap.find(uri) == mFunctionMap.end())
    {
        HmiTrace("HmiToParamBroker ignored a write of %s: no parameter is bound to it", uri.c_str());
        return;
    }
    // Whatever waited for this URI is older than this write: it is dropped.
    const auto waiting = mWaiting.find(uri);
    if (waiting != mWaiting.end())
    {
        HmiTrace("Skip update for %s and value %s Because too frequent", uri.c_str(),
                 IsSecretUri(uri) ? kHidden : waiting->second.c_str());
        mWaiting.erase(waiting);
    }
    const auto last = mLastUpdateTicks.find(uri);
    // A tick below the last accepted one means the clock went back: accepted.
    if (last != mLastUpdateTicks.end() && tickMs >= last->second && tickMs - last->second <= kMinWriteSpacingMs)
    {
        mWaiting.emplace(uri, value);
        return;
    }
    mLastUpdateTicks[uri] = tickMs;
    mQueue.emplace_back(uri, value);
}

void HmiToParamBroker::TakeDueWrites(uint64_t tickMs)
{
    NSemaphoreLock lock(mSemaphore);
    for (auto waiting = mWaiting.begin(); waiting != mWaiting.end();)
    {
        uint64_t& last = mLastUpdateTicks[waiting->first];
        if (tickMs <= last + kMinWriteSpacingMs)
        {
            ++waiting;
            continue;
        }
        last = tickMs;
        mQueue.emplace_back(waiting->first, waiting->second);
        waiting = mWaiting.erase(waiting);
    }
}

std::string HmiToParamBroker::Refusal(const std::pair<std::string, std::string>& write,
                                      const std::vector<ObjectFunctionIndex>& entries) const
{
    if (mReadOnlyUris.count(write.first) != 0)
        return "the panel shows it read-only";
    for (const ObjectFunctionIndex& entry : entries)
    {
        if (mAppOwned.count(entry.param) != 0)
            return "only the application sets it";
        if (entry.access != nullptr)
        {
            const std::string refusal = AccessRefusal(*entry.access);
            if (!refusal.empty())
                return refusal;
        }
        if (entry.storesValue)
        {
            const std::string refusal = entry.param->TextRefusal(write.second);
            if (!refusal.empty())
                return "the value " + (entry.secret ? std::string(kHidden) : "\"" + write.second + "\"") + " " +
                       refusal;
        }
    }
    // Buttons that write their action value into this URI: the value names the
    // button pressed. Buttons sharing an action value allow it when one of them does.
    const auto guards = mCommandGuards.find(write.first);
    if (guards == mCommandGuards.end())
        return std::string();
    std::string refusal;
    for (NUIButtonParam* button : guards->second)
    {
        if (button->GetActionValue() != write.second)
            continue;
        const std::string why = AccessRefusal(*button);
        if (why.empty())
            return std::string();
        refusal = "its button " + button->GetName() + " refuses it: " + why;
    }
    return refusal;
}

std::pair<std::string, std::string> HmiToParamBroker::ApplyFront()
{
    const std::pair<std::string, std::string> write = mQueue.front();
    mQueue.pop_front();
    const auto registered = mFunctionMap.find(write.first);
    if (registered == mFunctionMap.end())
        return {};
    const std::vector<ObjectFunctionIndex> entries = registered->second;
    const std::string refusal = Refusal(write, entries);
    if (!refusal.empty())
    {
        const ObjectFunctionIndex& entry = entries.front();
        std::pair<std::string, std::string> answer;
        if (entry.shown != nullptr && entry.param != nullptr)
            answer = {write.first, entry.shown(*entry.param)};
        HmiTrace("HmiToParamBroker refused a write of %s: %s", write.first.c_str(), refusal.c_str());
        return answer;
    }
    try
    {
        for (const ObjectFunctionIndex& entry : entries)
        {
            if (entry.object == nullptr || entry.function == nullptr)
                continue;
            HmiTrace("Calling function for %s at %llu", write.first.c_str(),
                     static_cast<unsigned long long>(NThread::GetTickMs()));
            SetterStarted();
            try
            {
                std::thread(ExecuteUpdate, entry, write).detach();
            }
            catch (...)
            {
                SetterEnded();
                throw;
            }
        }
    }
    catch (const std::exception& e)
    {
        HmiTrace("HmiToParamBroker::Execute exception: %s occured for URI= %s", e.what(), write.first.c_str());
    }
    return {};
}

void HmiToParamBroker::Execute()
{
    while (!mStopThread)
    {
        TakeDueWrites(NThread::GetTickMs());
        std::pair<std::string, std::string> answer;
        {
            NSemaphoreLock lock(mSemaphore);
            if (!mQueue.empty())
                answer = ApplyFront();
        }
        // Outside the lock: the sender may wait for the connector, whose reader
        // thread hands in the panel's writes under it.
        if (!answer.first.empty())
            ParamToHmiBroker::GetInstance()->PublishEvent(answer.first, answer.second);
        std::this_thread::sleep_for(kPass);
    }
}

bool HmiToParamBroker::WaitForSetters(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(gSetters.mutex);
    return gSetters.done.wait_for(lock, limit, [] { return gSetters.running == 0; });
}

void ExecuteUpdate(ObjectFunctionIndex entry, std::pair<std::string, std::string> write)
{
    struct Ended
    {
        ~Ended() { SetterEnded(); }
    } ended;
    if (entry.object == nullptr || entry.function == nullptr || entry.invoke == nullptr)
        return;
    ParamToHmiBroker* toPanel = ParamToHmiBroker::GetInstance();
    const uint64_t sentBefore = toPanel->PublishedCount(write.first);
    try
    {
        entry.invoke(entry.object, entry.function, write.second);
    }
    catch (...)
    {
        HmiTrace("Error issuing hmi to param update in thread for  %s with %s", write.first.c_str(),
                 entry.secret ? kHidden : write.second.c_str());
    }
    // Nothing went back: the parameter holds what it held (a text that converts to
    // it, a setter that failed), and the panel still shows what it wrote.
    if (entry.shown != nullptr && entry.param != nullptr && toPanel->PublishedCount(write.first) == sentBefore)
        toPanel->PublishEvent(write.first, entry.shown(*entry.param));
}
