#include "NObservable.h"

#include <mutex>

#include "NObserverCalls.h"

NObservable::NObservable(const NObservable&) : NObservable() {}

NObservable& NObservable::operator=(const NObservable&)
{
    // Observers registered with one subject must not start hearing another.
    return *this;
}

NObservable::~NObservable() = default;

template <class Change>
void NObservable::ChangeList(std::memory_order marking, Change change)
{
    std::lock_guard<NSpinLock> lock(mListLock);
    const uint32_t generation = mObservers.Generation().load(std::memory_order_relaxed);
    // The odd generation is seen before the mirrors below by whoever reads one
    // of them: their stores release it.
    mObservers.Generation().store(generation + 1, marking);
    change();
    mObservers.Generation().store(generation + 2, std::memory_order_release);
}

void NObservable::AddObserver(NObserver* observer, ObserverType type)
{
    // Unlike a removal, an addition waits for no call, so it is marked without
    // the sequentially consistent store. A notification on another thread that
    // misses the mark only misses the new observer, which may or may not be
    // called by a pass under way: the entries it read stay at their positions
    // (an addition appends), and the list and its mirrors are still read whole
    // (under the lock, or by the generation check that the mirrors' release
    // stores make sound). A removal after it marks sequentially consistent
    // again, and the generations only grow, so a notification that shows its
    // call and then finds the generation it read still misses no removal.
    ChangeList(std::memory_order_relaxed, [&] {
        if (mObservers.contains(observer))
            return;
        mObservers.push_back(observer);
        observer->SetObserverType(type);
    });
}

void NObservable::RemoveObserver(NObserver* observer)
{
    // Sequentially consistent against a notification that shows its call and
    // then checks the generation (see NotifyObservers).
    ChangeList(std::memory_order_seq_cst, [&] { mObservers.remove(observer); });
    // A notification on another thread may have read the observer before it
    // left; its owner may delete it once this returns.
    NObserverCalls::WaitForOtherCalls(this, observer);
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

bool NObservable::IsObservedOnlyByLocked(const NObserver* observer) const
{
    std::lock_guard<NSpinLock> lock(mListLock);
    return mObservers.size() == 1 && mObservers[0] == observer;
}

std::size_t NObservable::ReadObservers(std::size_t from, NObserver** window, uint32_t& generation) const
{
    std::size_t count = 0;
    NObserver* head[HEAD];
    if (ReadHead(HEAD, count, head, generation) && count <= HEAD)
    {
        std::size_t read = 0;
        for (; from + read < count; ++read)
            window[read] = head[from + read];
        return read;
    }
    std::lock_guard<NSpinLock> lock(mListLock);
    generation = mObservers.Generation().load(std::memory_order_relaxed);
    count = 0;
    for (; count < WINDOW && from + count < mObservers.size(); ++count)
        window[count] = mObservers[from + count];
    return count;
}

NObserver* NObservable::ObserverAt(std::size_t position, Window& window) const
{
    const bool current = window.mRead && mObservers.Generation().load(std::memory_order_acquire) == window.mGeneration;
    if (!current || position - window.mStart >= window.mCount)
    {
        // Unchanged and read to its end: nothing follows.
        if (current && window.mCount < WINDOW)
            return nullptr;
        window.mCount = ReadObservers(position, window.mEntries, window.mGeneration);
        window.mStart = position;
        window.mRead = true;
        if (window.mCount == 0)
            return nullptr;
    }
    return window.mEntries[position - window.mStart];
}

void NObservable::CallObservers(NObservable* subject, void* data)
{
    // Observers may add or remove observers while being called, so the list is
    // indexed afresh after every call that changed it.
    Window window;
    std::size_t position = 0;
    NObserver* observer = ObserverAt(position, window);
    if (observer != nullptr)
    {
        NObserverCalls::Pass pass(this);
        do
        {
            // The call is shown, and the list checked once more, before
            // anything of the observer is read (its type included): a removal
            // either waits for the call or has changed the list, which is then
            // read again at the same position.
            pass.Calling(observer);
            if (mObservers.Generation().load(std::memory_order_seq_cst) != window.mGeneration)
            {
                pass.Called();
                continue;
            }
            const ObserverType filter = GetNotificationFilter();
            if (filter == OBSERVER_TYPE_ALL || filter == observer->GetObserverType())
                observer->UpdateObserver(subject, data);
            pass.Called();
            ++position;
        } while ((observer = ObserverAt(position, window)) != nullptr);
    }
}

bool NObservable::HasObservers() const
{
    return CountObservers() != 0;
}
