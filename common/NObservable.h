#pragma once

#include <atomic>
#include <vector>

#include "NObserver.h"
#include "NSpinLock.h"

// Subject of the observer mechanism. It keeps a plain list of observers that it
// does not own and calls them synchronously when it has been marked as changed.
//
// Parameters are changed from the panel's threads, the cycle and the DCS links
// at once, so the list is guarded by a lock of its own and the pending change
// (flag, origin, filter) is atomic. No lock is held while an observer runs: a
// notification reads one list entry at a time under the lock and calls it after
// letting go, so observers may register, remove, change and notify again on
// any subject. An observer removed on one thread while another thread is
// already calling it still finishes that call: whoever deletes an observer
// keeps it from being notified first, as before.
//
// Calling convention for every subject: change the state, SetChanged(origin),
// for a panel-attribute change SetNotificationFilter(OBSERVER_TYPE_UI), then
// NotifyObservers (unless asked not to notify; the next notification then
// delivers all pending changes at once).
class NObservable
{
public:
    NObservable();
    // A copy is a new subject: it starts idle and without observers.
    NObservable(const NObservable& other);
    NObservable& operator=(const NObservable& other);
    // Observers are neither told nor deleted.
    virtual ~NObservable();

    // Appends the observer and stores the type in it; an observer already listed
    // is left as it is, type included.
    void AddObserver(NObserver* observer, ObserverType type = OBSERVER_TYPE_ALL);
    // Removes every occurrence; an absent observer is ignored.
    void RemoveObserver(NObserver* observer);
    std::size_t CountObservers() const;
    // True when the given observer is the only one.
    bool IsObservedOnlyBy(const NObserver* observer) const;

    void NotifyObservers();
    void NotifyObservers(void* data);
    // Reports the given subject as the notifying one to this object's observers.
    void NotifyObservers(NObservable* subject, void* data);

    // Marks the subject changed; origin is the object on whose behalf the change
    // was made (null when none). The mechanism itself never reads the origin.
    void SetChanged(void* origin = nullptr);
    bool HasChanged() const;
    void* GetChangeOrigin() const;

    void SetNotificationFilter(ObserverType filter);
    ObserverType GetNotificationFilter() const { return mNotificationFilter.load(std::memory_order_acquire); }
    // Whether anyone listens; the cycle ends when no panel observes its message.
    bool HasObservers() const;

protected:
    // Ends a pending change as a notification does, telling nobody: for a
    // subject whose only observer worked the change out itself.
    void ClearChanged();

private:
    // The observer at the position, read under the list lock; null past the end.
    NObserver* ObserverAt(std::size_t position) const;

    std::atomic<bool> mChanged;
    std::atomic<void*> mChangeOrigin;
    std::atomic<ObserverType> mNotificationFilter;
    mutable NSpinLock mListLock;
    std::vector<NObserver*> mObservers;
};
