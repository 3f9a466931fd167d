#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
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
