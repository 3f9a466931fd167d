#include "NObservable.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace
{
// Removals waiting for a call to leave an observer sleep here: one pair for all
// subjects, as such waits are rare and short.
std::mutex gCallEndedLock;
std::condition_variable gCallEnded;

void SignalCallEnded()
{
    { std::lock_guard<std::mutex> lock(gCallEndedLock); }
    gCallEnded.notify_all();
}
} // namespace

NObservable::NObservable()
    : mChanged(false), mChangeOrigin(nullptr), mNotificationFilter(OBSERVER_TYPE_ALL), mGeneration(0), mCount(0),
      mHead{}
{
}

NObservable::NObservable(const NObservable&) : NObservable() {}

NObservable& NObservable::operator=(const NObservable&)
{
    // Observers registered with one subject must not start hearing another.
    return *this;
}

NObservable::~NObservable() = default;

template <class Change>
void NObservable::ChangeList(Change change)
{
    std::lock_guard<NSpinLock> lock(mListLock);
    const uint32_t generation = mGeneration.load(std::memory_order_relaxed);
    mGeneration.store(generation + 1, std::memory_order_release);
    change();
    for (std::size_t i = 0; i < HEAD; ++i)
        mHead[i].store(i < mObservers.size() ? mObservers[i] : nullptr, std::memory_order_release);
    mCount.store(mObservers.size(), std::memory_order_release);
    mGeneration.store(generation + 2, std::memory_order_release);
}

void NObservable::AddObserver(NObserver* observer, ObserverType type)
{
    ChangeList([&] {
        if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end())
            return;
        mObservers.push_back(observer);
        observer->SetObserverType(type);
    });
}

void NObservable::RemoveObserver(NObserver* observer)
{
    ChangeList([&] { mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end()); });
    WaitForCalls(observer);
}

void NObservable::WaitForCalls(const NObserver* observer)
{
    const std::thread::id self = std::this_thread::get_id();
    // Taken only once a call was found, then held from each look to the wait, so
    // that a call leaving in between cannot signal before the wait starts.
    std::unique_lock<std::mutex> wait(gCallEndedLock, std::defer_lock);
    for (;;)
    {
        bool running = false;
        {
            std::lock_guard<NSpinLock> lock(mListLock);
            for (Call* call = mCalls; call != nullptr; call = call->next)
            {
                // A call on this thread is the caller's own: the observer removing
                // itself, or something it called.
                if (call->observer == observer && call->thread != self)
                {
                    call->waited = true;
                    running = true;
                }
            }
        }
        if (!running)
            return;
        if (!wait.owns_lock())
            wait.lock();
        else
            gCallEnded.wait(wait);
    }
}

NObserver* NObservable::NextCall(Call& call, std::size_t index)
{
    bool waited = false;
    NObserver* observer = nullptr;
    {
        std::lock_guard<NSpinLock> lock(mListLock);
        if (index == 0)
        {
            call.next = mCalls;
            mCalls = &call;
        }
        waited = call.waited;
        call.waited = false;
        observer = index < mObservers.size() ? mObservers[index] : nullptr;
        call.observer = observer;
        if (observer == nullptr)
            UnlinkCall(call);
    }
    if (waited)
        SignalCallEnded();
    return observer;
}

void NObservable::EndCall(Call& call)
{
    bool waited = false;
    {
        std::lock_guard<NSpinLock> lock(mListLock);
        waited = call.waited;
        UnlinkCall(call);
    }
    if (waited)
        SignalCallEnded();
}

void NObservable::UnlinkCall(Call& call)
{
    Call** link = &mCalls;
    while (*link != &call)
        link = &(*link)->next;
    *link = call.next;
}

bool NObservable::ReadHead(std::size_t wanted, std::size_t& count, NObserver** head, uint32_t& generation) const
{
    generation = mGeneration.load(std::memory_order_acquire);
    if (generation % 2 != 0)
        return false;
    count = mCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < wanted && i < count; ++i)
        head[i] = mHead[i].load(std::memory_order_acquire);
    return mGeneration.load(std::memory_order_relaxed) == generation;
}

std::size_t NObservable::CountObservers() const
{
    std::size_t count = 0;
    NObserver* head[HEAD];
    uint32_t generation = 0;
    if (ReadHead(0, count, head, generation))
        return count;
    std::lock_guard<NSpinLock> lock(mListLock);
    return mObservers.size();
}

bool NObservable::IsObservedOnlyBy(const NObserver* observer) const
{
    std::size_t count = 0;
    NObserver* head[HEAD];
    uint32_t generation = 0;
    if (ReadHead(1, count, head, generation))
        return count == 1 && head[0] == observer;
    std::lock_guard<NSpinLock> lock(mListLock);
    return mObservers.size() == 1 && mObservers.front() == observer;
}

void NObservable::NotifyObservers()
{
    NotifyObservers(this, nullptr);
}

void NObservable::NotifyObservers(void* data)
{
    NotifyObservers(this, data);
}

void NObservable::NotifyObservers(NObservable* subject, void* data)
{
    if (!mChanged.load(std::memory_order_acquire))
        return;
    // Two threads notifying one change may both deliver it; neither loses one.
    mChanged.store(false, std::memory_order_release);
    // Nothing to call and nothing to wait for: most parameters have no observer.
    if (CountObservers() != 0)
    {
        // Observers may add or remove observers while being called, so each
        // entry is taken by its index in the list as it stands after the last
        // call.
        Call call;
        try
        {
            for (std::size_t i = 0;; ++i)
            {
                NObserver* observer = NextCall(call, i);
                if (observer == nullptr)
                    break;
                const ObserverType filter = GetNotificationFilter();
                if (filter == OBSERVER_TYPE_ALL || filter == observer->GetObserverType())
                    observer->UpdateObserver(subject, data);
            }
        }
        catch (...)
        {
            EndCall(call);
            throw;
        }
    }
    mNotificationFilter.store(OBSERVER_TYPE_ALL, std::memory_order_release);
}

void NObservable::SetChanged(void* origin)
{
    mChangeOrigin.store(origin, std::memory_order_relaxed);
    mChanged.store(true, std::memory_order_release);
}

void NObservable::ClearChanged()
{
    mChanged.store(false, std::memory_order_release);
    mNotificationFilter.store(OBSERVER_TYPE_ALL, std::memory_order_release);
}

bool NObservable::HasChanged() const
{
    return mChanged.load(std::memory_order_acquire);
}

void* NObservable::GetChangeOrigin() const
{
    return mChangeOrigin.load(std::memory_order_acquire);
}

void NObservable::SetNotificationFilter(ObserverType filter)
{
    mNotificationFilter.store(filter, std::memory_order_release);
}

bool NObservable::HasObservers() const
{
    return CountObservers() != 0;
}
