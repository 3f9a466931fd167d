#pragma once

class NObservable;
class NObserver;

// The observer calls under way on every thread. A notification calls its
// observers without holding a lock, so an observer removed on one thread may
// still be running on another; a removal waits here until no other thread
// calls it for that subject any more, and its owner may then delete it. Calls
// on the removing thread itself are not waited for: a removal from inside the
// call, or from a notification nested in it, cannot wait for itself.
//
// A notification shows each call in a slot of its thread before it checks
// that the subject's list is still the one it read; a removal changes the list
// before it looks at the slots. Both steps are sequentially consistent, so
// either the removal sees the call or the notification sees the change and
// reads the list again.
class NObserverCalls
{
public:
    // The records of the calls, kept with the code.
    struct Slot;
    struct Block;
    struct Thread;

    // One notification pass over a subject's observers on the calling thread.
    class Pass
    {
    public:
        explicit Pass(const NObservable* subject);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        // Shows the observer as called; the caller then checks that its
        // subject's list has not changed since it read the observer there.
        void Calling(NObserver* observer);
        // The call has returned.
        void Called();

    private:
        Thread& mThread;
        Slot& mSlot;
    };

    // Returns once no thread but the calling one is inside a call of the
    // observer for the subject. For a removal, after the observer has left the
    // subject's list.
    static void WaitForOtherCalls(const NObservable* subject, const NObserver* observer);
};
