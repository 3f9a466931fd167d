#pragma once

#include <vector>

#include "NObserver.h"

// Subject of the observer mechanism. It keeps a plain list of observers that it
// does not own and calls them synchronously when it has been marked as changed.
// No lock is taken: owners keep registration and notification apart.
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
    std::size_t CountObservers() const { return mObservers.size(); }
    // True when the given observer is the only one.
    bool IsObservedOnlyBy(const NObserver* observer) const
    {
        return mObservers.size() == 1 && mObservers.front() == observer;
    }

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
    ObserverType GetNotificationFilter() const { return mNotificationFilter; }
    // Whether anyone listens; the cycle ends when no panel observes its message.
    bool HasObservers() const;

protected:
    // Ends a pending change as a notification does, telling nobody: for a
    // subject whose only observer worked the change out itself.
    void ClearChanged();

private:
    bool mChanged;
    void* mChangeOrigin;
    ObserverType mNotificationFilter;
    std::vector<NObserver*> mObservers;
};
