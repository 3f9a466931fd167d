#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "NObservable.h"
#include "NObserver.h"
#include "NetTestSupport.h"
#include "ThreadState.h"

namespace
{
// Records every call into a shared log and may run an action during its call.
class Recorder : public NObserver
{
public:
    Recorder(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}

    void UpdateObserver(NObservable* subject, void* data) override
    {
        mLog->push_back(mName);
        mLastSubject = subject;
        mLastData = data;
        if (mAction)
            mAction();
    }

    std::string mName;
    std::vector<std::string>* mLog;
    std::function<void()> mAction;
    NObservable* mLastSubject = nullptr;
    void* mLastData = nullptr;
};

using Log = std::vector<std::string>;

class ObserverTest : public ::testing::Test
{
protected:
    void Fire()
    {
        subject.SetChanged();
        subject.NotifyObservers();
    }

    Log log;
    NObservable subject;
    Recorder a{"a", &log};
    Recorder b{"b", &log};
    Recorder c{"c", &log};
};
} // namespace

TEST_F(ObserverTest, NotifiesOnlyWhenMarkedAndClearsTheMark)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.NotifyObservers();
    EXPECT_TRUE(log.empty());

    int payload = 0;
    subject.SetChanged(&payload);
    EXPECT_EQ(subject.GetChangeOrigin(), &payload);
    subject.NotifyObservers(&payload);
    EXPECT_EQ(log, (Log{"a", "b"}));
    EXPECT_EQ(a.mLastSubject, &subject);
    EXPECT_EQ(a.mLastData, &payload);
    EXPECT_FALSE(subject.HasChanged());

    subject.NotifyObservers();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ObserverTest, ReportsTheGivenSubject)
{
    NObservable other;
    subject.AddObserver(&a);
    subject.SetChanged();
    subject.NotifyObservers(&other, nullptr);
    EXPECT_EQ(a.mLastSubject, &other);
    EXPECT_EQ(a.mLastData, nullptr);
}

TEST_F(ObserverTest, PanelFilterReachesOnlyPanelObserversAndResets)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b, OBSERVER_TYPE_UI);

    subject.SetNotificationFilter(OBSERVER_TYPE_UI);
    Fire();
    EXPECT_EQ(log, (Log{"b"}));
    EXPECT_EQ(subject.GetNotificationFilter(), OBSERVER_TYPE_ALL);

    Fire();
    EXPECT_EQ(log, (Log{"b", "a", "b"}));
}

TEST_F(ObserverTest, NotificationNobodyHearsStillEndsTheChangeAndItsFilter)
{
    subject.SetNotificationFilter(OBSERVER_TYPE_UI);
    Fire();
    EXPECT_FALSE(subject.HasChanged());
    EXPECT_EQ(subject.GetNotificationFilter(), OBSERVER_TYPE_ALL);

    subject.AddObserver(&a);
    Fire();
    subject.RemoveObserver(&a);
    Fire();
    EXPECT_EQ(log, (Log{"a"}));
}

TEST_F(ObserverTest, UnmarkedNotificationKeepsAPendingFilter)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b, OBSERVER_TYPE_UI);
    subject.SetNotificationFilter(OBSERVER_TYPE_UI);
    subject.NotifyObservers();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(subject.GetNotificationFilter(), OBSERVER_TYPE_UI);

    Fire();
    EXPECT_EQ(log, (Log{"b"}));
}

TEST_F(ObserverTest, AddingTwiceKeepsOneEntryAndTheFirstType)
{
    subject.AddObserver(&a, OBSERVER_TYPE_UI);
    subject.AddObserver(&a, OBSERVER_TYPE_ALL);
    EXPECT_EQ(a.GetObserverType(), OBSERVER_TYPE_UI);
    Fire();
    EXPECT_EQ(log, (Log{"a"}));
}

// Short lists are kept inside the subject and longer ones on the heap: a list that
// grows past the short form and shrinks back keeps its order and its entries.
TEST_F(ObserverTest, ListsKeepTheirOrderAsTheyGrowAndShrink)
{
    std::vector<std::unique_ptr<Recorder>> many;
    Log expected;
    for (int i = 0; i < 11; ++i)
    {
        many.push_back(std::make_unique<Recorder>(std::to_string(i), &log));
        subject.AddObserver(many.back().get());
        expected.push_back(std::to_string(i));
    }
    subject.AddObserver(many[9].get());
    EXPECT_EQ(subject.CountObservers(), 11u);
    Fire();
    EXPECT_EQ(log, expected);

    for (int i : {0, 5, 6, 7, 8, 9, 10})
        subject.RemoveObserver(many[i].get());
    log.clear();
    Fire();
    EXPECT_EQ(log, (Log{"1", "2", "3", "4"}));
    EXPECT_FALSE(subject.IsObservedOnlyBy(many[1].get()));

    subject.AddObserver(many[0].get());
    for (int i : {2, 3, 4})
        subject.RemoveObserver(many[i].get());
    log.clear();
    Fire();
    EXPECT_EQ(log, (Log{"1", "0"}));
    subject.RemoveObserver(many[0].get());
    EXPECT_TRUE(subject.IsObservedOnlyBy(many[1].get()));
}

// A long list lives on the heap and a short one in place: lists that move
// between the two, and grow again after shrinking, keep every entry in order.
TEST_F(ObserverTest, ListsMovingBetweenPlaceAndHeapKeepEveryEntryInOrder)
{
    std::vector<std::unique_ptr<Recorder>> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(std::make_unique<Recorder>(std::to_string(i), &log));
    Log held;
    const auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i)
        {
            subject.AddObserver(many[i].get());
            held.push_back(std::to_string(i));
        }
    };
    const auto removeAllBut = [&](std::size_t keep) {
        while (held.size() > keep)
        {
            // From the front: every entry after it moves.
            subject.RemoveObserver(many[std::stoi(held.front())].get());
            held.erase(held.begin());
        }
    };
    const auto check = [&](const char* step) {
        log.clear();
        Fire();
        EXPECT_EQ(log, held) << step;
        EXPECT_EQ(subject.CountObservers(), held.size()) << step;
    };
    add(0, 7);
    check("grown onto the heap");
    removeAllBut(5);
    check("shrunk on the heap");
    add(7, 20);
    check("grown again past its first room");
    removeAllBut(2);
    check("back in place");
    add(20, 30);
    check("onto the heap once more");
    removeAllBut(1);
    EXPECT_TRUE(subject.IsObservedOnlyBy(many[29].get()));
}

TEST_F(ObserverTest, TypeBelongsToTheObserverAcrossSubjects)
{
    NObservable second;
    subject.AddObserver(&a, OBSERVER_TYPE_UI);
    second.AddObserver(&a, OBSERVER_TYPE_ALL);
    EXPECT_EQ(a.GetObserverType(), OBSERVER_TYPE_ALL);

    subject.SetNotificationFilter(OBSERVER_TYPE_UI);
    Fire();
    EXPECT_TRUE(log.empty());
}

TEST_F(ObserverTest, RemovingAnAbsentObserverChangesNothing)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.RemoveObserver(&c);
    Fire();
    EXPECT_EQ(log, (Log{"a", "b"}));

    subject.RemoveObserver(&a);
    Fire();
    EXPECT_EQ(log, (Log{"a", "b", "b"}));
}

TEST_F(ObserverTest, SelfRemovalSkipsTheNextObserverForThatPass)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    subject.AddObserver(&c);
    a.mAction = [this] { subject.RemoveObserver(&a); };

    Fire();
    EXPECT_EQ(log, (Log{"a", "c"}));
    Fire();
    EXPECT_EQ(log, (Log{"a", "c", "b", "c"}));
}

TEST_F(ObserverTest, ObserverAddedDuringAPassIsCalledInIt)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    a.mAction = [this] { subject.AddObserver(&c); };
    Fire();
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
}

TEST_F(ObserverTest, NestedNotificationRunsAFullPassAndResetsTheFilter)
{
    subject.AddObserver(&a, OBSERVER_TYPE_UI);
    subject.AddObserver(&b);
    subject.AddObserver(&c);
    bool nested = false;
    a.mAction = [this, &nested] {
        if (nested)
            return;
        nested = true;
        Fire();
    };
    subject.SetNotificationFilter(OBSERVER_TYPE_UI);
    Fire();
    // Outer pass calls a (filter 2); the nested pass runs with the filter still
    // 2 and resets it, so the outer pass then reaches b and c as well.
    EXPECT_EQ(log, (Log{"a", "a", "b", "c"}));
}

TEST_F(ObserverTest, ChangeDuringAPassWaitsForTheNextNotification)
{
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    a.mAction = [this] { subject.SetChanged(); };
    Fire();
    EXPECT_EQ(log, (Log{"a", "b"}));
    EXPECT_TRUE(subject.HasChanged());
    a.mAction = nullptr;
    subject.NotifyObservers();
    EXPECT_EQ(log, (Log{"a", "b", "a", "b"}));
}

TEST_F(ObserverTest, DestroyingASubjectNotifiesNobody)
{
    {
        NObservable temporary;
        temporary.AddObserver(&a);
        temporary.SetChanged();
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(ObserverTest, CopyStartsAsANewSubject)
{
    subject.AddObserver(&a);
    subject.SetChanged();
    NObservable copy(subject);
    EXPECT_FALSE(copy.HasChanged());
    copy.SetChanged();
    copy.NotifyObservers();
    EXPECT_TRUE(log.empty());
}

namespace
{
class Counting : public NObserver
{
public:
    void UpdateObserver(NObservable*, void*) override { ++mCalls; }
    std::atomic<int> mCalls{0};
};
} // namespace

// A parameter is told of changes on the cycle thread while panel bindings come
// and go on their threads.
TEST(ObserverThreadTest, ObserversComeAndGoWhileAnotherThreadNotifies)
{
    NObservable subject;
    Counting steady;
    Counting passing[8];
    subject.AddObserver(&steady);

    const int changes = 20000;
    std::atomic<bool> done{false};
    std::thread panel([&] {
        while (!done)
        {
            for (Counting& observer : passing)
                subject.AddObserver(&observer);
            for (Counting& observer : passing)
                subject.RemoveObserver(&observer);
        }
    });
    for (int i = 0; i < changes; ++i)
    {
        subject.SetChanged();
        subject.NotifyObservers();
    }
    done = true;
    panel.join();

    EXPECT_EQ(steady.mCalls, changes);
    EXPECT_EQ(subject.CountObservers(), 1u);
}

namespace
{
// Counts the calls it gets after its owner marked it removed.
class RemovedOnce : public NObserver
{
public:
    explicit RemovedOnce(std::atomic<int>& lateCalls) : mLateCalls(lateCalls) {}
    void UpdateObserver(NObservable*, void*) override
    {
        if (mRemoved)
            ++mLateCalls;
    }
    std::atomic<bool> mRemoved{false};
    std::atomic<int>& mLateCalls;
};
} // namespace

// Additions take a cheaper path than removals: observers added between removals
// while another thread notifies must neither let a removed (and then deleted)
// observer be called nor make the notifier skip or repeat a listed one.
TEST(ObserverThreadTest, AdditionsBetweenRemovalsNeverLetARemovedObserverBeCalled)
{
    NObservable subject;
    Counting steady;
    subject.AddObserver(&steady);
    std::atomic<int> lateCalls{0};

    const int rounds = 20000;
    std::atomic<int> roundsDone{0};
    std::thread panel([&] {
        for (; roundsDone < rounds; ++roundsDone)
        {
            auto first = std::make_unique<RemovedOnce>(lateCalls);
            auto second = std::make_unique<RemovedOnce>(lateCalls);
            subject.AddObserver(first.get());
            subject.AddObserver(second.get());
            subject.RemoveObserver(first.get());
            first->mRemoved = true;
            first.reset();
            // Listed already: the list stays as it is, its generation moves on.
            subject.AddObserver(&steady);
            subject.RemoveObserver(second.get());
            second->mRemoved = true;
        }
    });
    int changes = 0;
    for (; roundsDone < rounds; ++changes)
    {
        subject.SetChanged();
        subject.NotifyObservers();
    }
    panel.join();

    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(steady.mCalls, changes);
    EXPECT_EQ(subject.CountObservers(), 1u);
}

// Changes marked on several threads, each notifying: none is left pending once
// all have notified.
TEST(ObserverThreadTest, ChangesMarkedOnSeveralThreadsLeaveNonePending)
{
    NObservable subject;
    Counting observer;
    subject.AddObserver(&observer);

    const int perThread = 20000;
    std::thread threads[3];
    for (std::thread& thread : threads)
    {
        thread = std::thread([&] {
            for (int i = 0; i < perThread; ++i)
            {
                subject.SetChanged();
                subject.NotifyObservers();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(subject.HasChanged());
    EXPECT_GE(observer.mCalls, 1);
    EXPECT_LE(observer.mCalls, 3 * perThread);
}

namespace
{
// Runs the given action as its call.
class Calling : public NObserver
{
public:
    explicit Calling(std::function<void()> action) : mAction(std::move(action)) {}
    void UpdateObserver(NObservable*, void*) override { mAction(); }
    std::function<void()> mAction;
};
} // namespace

// The owner of an observer deletes it once it has removed it: a notification
// that another thread had already started must have left the call by then.
TEST(ObserverThreadTest, ARemovalReturnsOnlyOnceACallOnAnotherThreadHasEnded)
{
    NObservable subject;
    std::atomic<bool> inside{false};
    std::atomic<bool> removed{false};
    std::atomic<pid_t> remover{0};
    bool leftInTime = true;
    // The call lasts until the removal has returned, or is seen waiting for it.
    Calling observer([&] {
        inside = true;
        leftInTime = nettest::WaitUntil(
            [&] { return removed || (subject.CountObservers() == 0 && remover != 0 && ThreadSleeps(remover)); });
        inside = false;
    });
    subject.AddObserver(&observer);
    std::thread notifier([&] {
        subject.SetChanged();
        subject.NotifyObservers();
    });
    ASSERT_TRUE(nettest::WaitUntil([&] { return inside.load(); }));

    bool returnedDuringTheCall = false;
    std::thread removing([&] {
        remover = gettid();
        subject.RemoveObserver(&observer);
        returnedDuringTheCall = inside;
        removed = true;
    });
    removing.join();
    notifier.join();
    EXPECT_FALSE(returnedDuringTheCall);
    EXPECT_TRUE(leftInTime);
}

// A removal waits for calls of the observer it removes, not for a notification
// that is calling another one (which may wait for the remover in turn).
TEST(ObserverThreadTest, ARemovalDoesNotWaitForCallsOfOtherObservers)
{
    NObservable subject;
    std::atomic<bool> inside{false};
    std::atomic<bool> removed{false};
    bool removalReturned = true;
    Calling busy([&] {
        inside = true;
        removalReturned = nettest::WaitUntil([&] { return removed.load(); });
    });
    Counting removedOne;
    subject.AddObserver(&busy);
    subject.AddObserver(&removedOne);
    std::thread notifier([&] {
        subject.SetChanged();
        subject.NotifyObservers();
    });
    ASSERT_TRUE(nettest::WaitUntil([&] { return inside.load(); }));
    subject.RemoveObserver(&removedOne);
    removed = true;
    notifier.join();
    EXPECT_TRUE(removalReturned);
    // Removed before its turn: not called.
    EXPECT_EQ(removedOne.mCalls, 0);
}

// Calls under way on the removing thread itself are not waited for: an
// observer that removes itself, or that a notification nested in its call
// removes, is left at once.
TEST_F(ObserverTest, RemovalsFromInsideTheCallOnItsOwnThreadDoNotWait)
{
    NObservable second;
    Recorder nested("nested", &log);
    subject.AddObserver(&a);
    subject.AddObserver(&b);
    second.AddObserver(&nested);
    a.mAction = [&] {
        second.SetChanged();
        second.NotifyObservers();
    };
    nested.mAction = [&] {
        subject.RemoveObserver(&a);
        second.RemoveObserver(&nested);
    };
    b.mAction = [&] { subject.RemoveObserver(&b); };
    Fire();
    // b moved into a's place during a's call: its turn comes next time.
    EXPECT_EQ(log, (Log{"a", "nested"}));
    Fire();
    EXPECT_EQ(log, (Log{"a", "nested", "b"}));
    EXPECT_EQ(subject.CountObservers(), 0u);
    EXPECT_EQ(second.CountObservers(), 0u);
}

namespace
{
// An observer on a page of its own that can be made unreadable: a thread that
// touches it then stops in the fault until the test lets it go on. Shows the
// first moment a notification reads anything of the observer.
class FencedObserver
{
public:
    FencedObserver()
    {
        sStopped = false;
        sGoOn = false;
        sPage = mmap(nullptr, PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mObserver = new (sPage) Counting;
        struct sigaction action = {};
        action.sa_sigaction = &Stop;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &mPrevious);
    }
    ~FencedObserver()
    {
        Open();
        sigaction(SIGSEGV, &mPrevious, nullptr);
        mObserver->~Counting();
        munmap(sPage, PAGE);
    }
    FencedObserver(const FencedObserver&) = delete;
    FencedObserver& operator=(const FencedObserver&) = delete;

    Counting& Get() { return *mObserver; }
    void Fence() { mprotect(sPage, PAGE, PROT_NONE); }
    // Readable again; a thread stopped in the fault goes on.
    void Open()
    {
        mprotect(sPage, PAGE, PROT_READ | PROT_WRITE);
        sGoOn = true;
    }
    static bool Stopped() { return sStopped; }

private:
    static constexpr std::size_t PAGE = 4096;

    static void Stop(int, siginfo_t* info, void*)
    {
        const char* address = static_cast<const char*>(info->si_addr);
        const char* page = static_cast<const char*>(sPage);
        if (address < page || address >= page + PAGE)
        {
            // Not ours: the fault happens again without this handler.
            signal(SIGSEGV, SIG_DFL);
            return;
        }
        const int error = errno;
        sStopped = true;
        while (!sGoOn)
            sched_yield();
        errno = error;
    }

    static inline void* sPage = nullptr;
    static inline std::atomic<bool> sStopped{false};
    static inline std::atomic<bool> sGoOn{false};
    Counting* mObserver;
    struct sigaction mPrevious = {};
};
} // namespace

// A notification with a filter reads the observer's type. It shows the call
// first: a removal that comes while the type is being read waits, and an
// owner that deletes the observer once removal returns frees nothing in use.
TEST(ObserverThreadTest, ARemovalWaitsForANotificationReadingTheObserversType)
{
    NObservable subject;
    FencedObserver fenced;
    Counting& observer = fenced.Get();
    subject.AddObserver(&observer, OBSERVER_TYPE_UI);
    fenced.Fence();
    std::thread notifier([&] {
        subject.SetNotificationFilter(OBSERVER_TYPE_UI);
        subject.SetChanged();
        subject.NotifyObservers();
    });
    if (!nettest::WaitUntil([] { return FencedObserver::Stopped(); }))
    {
        fenced.Open();
        notifier.join();
        FAIL() << "the notification never read the observer";
    }

    std::atomic<bool> removed{false};
    std::atomic<pid_t> remover{0};
    std::thread removing([&] {
        remover = gettid();
        subject.RemoveObserver(&observer);
        removed = true;
    });
    const bool settled = nettest::WaitUntil(
        [&] { return removed || (subject.CountObservers() == 0 && remover != 0 && ThreadSleeps(remover)); });
    const bool returnedWhileReading = removed;
    fenced.Open();
    removing.join();
    notifier.join();
    EXPECT_TRUE(settled);
    EXPECT_FALSE(returnedWhileReading);
}

namespace
{
// Removes itself during its call, from the subject it was called for or from
// the other one, once calls of it are under way on two threads.
class RemovingInsideTwoCalls : public NObserver
{
public:
    void UpdateObserver(NObservable* subject, void*) override
    {
        ++mInside;
        nettest::WaitUntil([this] { return mInside == 2; });
        NObservable* from = !mCrossed ? subject : subject == &mSubjects[0] ? &mSubjects[1] : &mSubjects[0];
        from->RemoveObserver(this);
        ++mRemoved;
    }

    bool mCrossed = false;
    NObservable mSubjects[2];
    std::atomic<int> mInside{0};
    std::atomic<int> mRemoved{0};
};
} // namespace

// Two threads each inside a call of one observer remove it, from one subject
// or crosswise: each would wait for the other's call to end, for ever.
TEST(ObserverThreadTest, RemovalsInsideCallsOfTheObserverOnTwoThreadsDoNotWaitForEachOther)
{
    for (const bool crossed : {false, true})
    {
        // Left as it is if the removals never return: the threads still use it.
        auto* rig = new RemovingInsideTwoCalls;
        rig->mCrossed = crossed;
        NObservable& first = rig->mSubjects[0];
        NObservable& second = rig->mSubjects[crossed ? 1 : 0];
        first.AddObserver(rig);
        second.AddObserver(rig);
        std::thread one([&first] {
            first.SetChanged();
            first.NotifyObservers();
        });
        // Marked once the first pass has taken the first change.
        if (!nettest::WaitUntil([rig] { return rig->mInside == 1; }))
        {
            one.detach();
            FAIL() << "the observer was never called";
        }
        std::thread two([&second] {
            second.SetChanged();
            second.NotifyObservers();
        });
        const bool returned = nettest::WaitUntil([rig] { return rig->mRemoved == 2; });
        EXPECT_TRUE(returned) << (crossed ? "crosswise" : "one subject");
        if (!returned)
        {
            one.detach();
            two.detach();
            return;
        }
        one.join();
        two.join();
        EXPECT_EQ(first.CountObservers(), 0u);
        EXPECT_EQ(second.CountObservers(), 0u);
        delete rig;
    }
}
