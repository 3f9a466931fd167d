#pragma once

#include <atomic>
#include <cstdint>

#include "NObserver.h"
#include "NObserverList.h"
#include "NSpinLock.h"

// Subject of the observer mechanism. It keeps a plain list of observers that it
// does not own and calls them synchronously when it has been marked as changed.
//
// Parameters are changed from the panel's threads, the cycle and the DCS links
// at once, so the list is guarded by a lock of its own and the pending change
// (flag, origin, filter) is atomic. No lock is held while an observer runs: a
// notification reads the list under the lock and calls after letting go, and
// reads it afresh whenever it changed since, so observers may register, remove,
// change and notify again on any subject, with the order a single thread
// gives. A removal returns once no other thread still calls the observer for
// this subject, so its owner may then delete it; a removal made on a thread
// that is itself inside a call of the observer (for any subject) waits for no
// call of it (see NObserverCalls). Hence no caller may hold a lock across
// RemoveObserver that the observer takes when called.
//
// Calling convention for every subject: change the state, SetChanged(origin),
// for a panel-attribute change SetNotificationFilter(OBSERVER_TYPE_UI), then
// NotifyObservers (unless asked not to notify; the next notification then
// delivers all pending changes at once).
class NObservable
{
public:
    // Inline: owners make thousands of parameters at start-up.
    NObservable() : mChanged(false), mNotificationFilter(OBSERVER_TYPE_ALL), mChangeOrigin(nullptr) {}
    // A copy is a new subject: it starts idle and without observers.
    NObservable(const NObservable& other);
    NObservable& operator=(const NObservable& other);
    // Observers are neither told nor deleted.
    virtual ~NObservable();

    // Appends the observer and stores the type in it; an observer already listed
    // is left as it is, type included.
    void AddObserver(NObserver* observer, ObserverType type = OBSERVER_TYPE_ALL);
    // Removes every occurrence; an absent observer is ignored. Waits until no
    // other thread's notification of this subject calls the observer, unless
    // this thread is inside a call of the observer itself.
    void RemoveObserver(NObserver* observer);
    std::size_t CountObservers() const;
    // True when the given observer is the only one. Inline: a trace's resize
    // asks it of every parameter of its points.
    bool IsObservedOnlyBy(const NObserver* observer) const
    {
        std::size_t count = 0;
        NObserver* head[1];
        uint32_t generation = 0;
        if (ReadHead(1, count, head, generation))
            return count == 1 && head[0] == observer;
        return IsObservedOnlyByLocked(observer);
    }

    void NotifyObservers() { NotifyObservers(this, nullptr); }
    void NotifyObservers(void* data) { NotifyObservers(this, data); }
    // Reports the given subject as the notifying one to this object's observers.
    // Inline up to the call of the observers: owners initialise thousands of
    // parameters before anyone observes them, and each store notifies.
    void NotifyObservers(NObservable* subject, void* data)
    {
        if (!mChanged.load(std::memory_order_acquire))
            return;
        // Two threads notifying one change may both deliver it; neither loses one.
        mChanged.store(false, std::memory_order_release);
        // Nobody listens yet: an addition made before this call has stored its
        // count, and one made meanwhile may or may not be called.
        if (mObservers.MirroredCount() != 0)
            CallObservers(subject, data);
        mNotificationFilter.store(OBSERVER_TYPE_ALL, std::memory_order_release);
    }

    // Marks the subject changed; origin is the object on whose behalf the change
    // was made (null when none). The mechanism itself never reads the origin.
    void SetChanged(void* origin = nullptr)
    {
        mChangeOrigin.store(origin, std::memory_order_relaxed);
        mChanged.store(true, std::memory_order_release);
    }
    bool HasChanged() const { return mChanged.load(std::memory_order_acquire); }
    void* GetChangeOrigin() const { return mChangeOrigin.load(std::memory_order_acquire); }

    void SetNotificationFilter(ObserverType filter) { mNotificationFilter.store(filter, std::memory_order_release); }
    ObserverType GetNotificationFilter() const { return mNotificationFilter.load(std::memory_order_acquire); }
    // Whether anyone listens; the cycle ends when no panel observes its message.
    bool HasObservers() const;

protected:
    // Ends a pending change as a notification does, telling nobody: for a
    // subject whose only observer worked the change out itself.
    void ClearChanged()
    {
        mChanged.store(false, std::memory_order_release);
        mNotificationFilter.store(OBSERVER_TYPE_ALL, std::memory_order_release);
    }

private:
    // Entries a notification reads at a time.
    static constexpr std::size_t WINDOW = 8;
    // Entries mirrored for reading without the lock: most subjects have fewer.
    static constexpr std::size_t HEAD = NObserverList::HEAD;

    // The entries a notification read last, with the list's generation then.
    struct Window
    {
        NObserver* mEntries[WINDOW];
        std::size_t mStart = 0;
        std::size_t mCount = 0;
        uint32_t mGeneration = 0;
        bool mRead = false;
    };

    // Copies up to WINDOW observers from the position on with the list's
    // generation; returns how many. From the mirrors when the list is short and
    // no change is under way, otherwise under the list lock.
    std::size_t ReadObservers(std::size_t from, NObserver** window, uint32_t& generation) const;
    // The mirrored length and up to `wanted` first entries (those the list has),
    // as one view: false while a change of the list is under way.
    bool ReadHead(std::size_t wanted, std::size_t& count, NObserver** head, uint32_t& generation) const
    {
        generation = mObservers.Generation().load(std::memory_order_acquire);
        if (generation % 2 != 0)
            return false;
        count = mObservers.MirroredCount();
        for (std::size_t i = 0; i < wanted && i < count; ++i)
            head[i] = mObservers.MirroredEntry(i);
        return mObservers.Generation().load(std::memory_order_relaxed) == generation;
    }
    // The pass of NotifyObservers over the observers, once the change is taken.
    void CallObservers(NObservable* subject, void* data);
    // IsObservedOnlyBy read under the list lock, while the list changes.
    bool IsObservedOnlyByLocked(const NObserver* observer) const;
    // The observer at the position, from the window while the list has not
    // changed since, otherwise read afresh; null past the end.
    NObserver* ObserverAt(std::size_t position, Window& window) const;
    // Changes the list under the lock, the generation with it; the generation
    // is made odd with the given ordering.
    template <class Change>
    void ChangeList(std::memory_order marking, Change change);

    // What every store of a parameter and every notification reads comes first,
    // the list's length and head with it: a trace's resize reads it for
    // thousands of points at a time.
    std::atomic<bool> mChanged;
    mutable NSpinLock mListLock;
    std::atomic<ObserverType> mNotificationFilter;
    std::atomic<void*> mChangeOrigin;
    // With its generation: a notification knows what it read is still the
    // list without taking the lock again, and the mirrors are read as one view
    // by a sequence check.
    NObserverList mObservers;
};
