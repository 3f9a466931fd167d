#pragma once

#include <atomic>
#include <cstdint>

class NObservable;

// The kind of notification an observer registered for. A notification with
// filter 0 reaches every observer; any other filter only observers of that type.
enum ObserverType : int32_t
{
    OBSERVER_TYPE_ALL = 0, // every change
    OBSERVER_TYPE_UI = 2   // panel-attribute changes (label, visibility, unit, ...)
};

// Receiver of the notifications of an NObservable.
class NObserver
{
public:
    // Inline: thousands of store items and groups are made at start-up.
    NObserver() : mObserverType(OBSERVER_TYPE_ALL) {}
    NObserver(const NObserver& other);
    NObserver& operator=(const NObserver& other);

    // Called on the notifying thread, before NotifyObservers returns.
    virtual void UpdateObserver(NObservable* subject, void* data) = 0;

    // Does not detach the observer from its subjects: an observer that can be
    // destroyed before a subject must remove itself first.
    virtual ~NObserver();

    // One type per observer object, shared by all its subjects: the one given by
    // the last AddObserver call that actually added it somewhere.
    ObserverType GetObserverType() const { return mObserverType.load(std::memory_order_relaxed); }
    void SetObserverType(ObserverType type) { mObserverType.store(type, std::memory_order_relaxed); }

private:
    // Stored under one subject's list lock and read by notifications of others.
    std::atomic<ObserverType> mObserverType;
};
