#pragma once

#include <atomic>

class NObservable;
class NObserver;

// The observer calls under way on every thread. A notification calls its
// observers without holding a lock, so an observer removed on one thread may
// still be running on another; a removal waits here until no other thread
// calls it for that subject any more, and its owner may then delete it.
//
// A removal made on a thread that is itself inside a call of the observer (for
// any subject, the call's own included) waits for nothing: it cannot wait for
// its own call, and two such removals on two threads would wait for each
// other. Its caller cannot delete the observer before that call has returned
// anyway; the owner that deletes it removes it from outside its calls.
//
// A notification shows each call in a slot of its thread before it reads
// anything of the observer and checks that the subject's list is still the
// one it read; a removal changes the list before it looks at the slots. Both
// steps are sequentially consistent, so either the removal sees the call or
// the notification sees the change and reads the list again.
class NObserverCalls
{
public:
    // The records of the calls, kept with the code.
    struct Block;
    struct Thread;

    // One pass's record. Written by the owning thread only: the subject when a
    // pass takes the slot, then the observer around each call. The subject is
    // stored before the observer, so a removal that reads a called observer
    // reads its subject or a later one, never an earlier.
    struct Slot
    {
        std::atomic<const NObservable*> mSubject{nullptr};
        std::atomic<NObserver*> mObserver{nullptr};
    };

    // One notification pass over a subject's observers on the calling thread.
    class Pass
    {
    public:
        explicit Pass(const NObservable* subject);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        // Shows the observer as called; the caller then checks that its
        // subject's list has not changed since it read the observer there,
        // before it reads anything of the observer.
        void Calling(NObserver* observer) { mSlot.mObserver.store(observer, std::memory_order_seq_cst); }
        // The call has returned, or will not be made.
        void Called() { mSlot.mObserver.store(nullptr, std::memory_order_release); }

    private:
        Thread& mThread;
        Slot& mSlot;
    };

    // For a removal, after the observer has left the subject's list: returns
    // once no thread but the calling one is inside a call of the observer for
    // the subject, or at once when the calling thread is inside a call of the
    // observer itself.
    static void WaitForOtherCalls(const NObservable* subject, const NObserver* observer);
};
