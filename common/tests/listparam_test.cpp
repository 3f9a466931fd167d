/*
 * Pins down how string and list parameters store values, report changes and share them across a
 * link. A test drives a parameter through its setters and compares the integers an observer
 * recorded, or their count, with what is expected, so the number and order of notifications are
 * part of the contract. The list tests share a fixture whose entries count their own deletions.
 * Two tests run a writer thread against a reader to check that a text is read whole.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NListItem.h"
#include "NListParam.h"
#include "NStringParam.h"
#include "ParamTestObserver.h"

// ---- string ----

TEST(StringParamTest, EmptyTextIsStoredButNotValid)
{
    // Empty and valid are separate states: storing "" ends the empty state, but the parameter
    // stays invalid until its text has a character in it.
    NStringParam p;
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.ToString(), "");
    p.SetValue("");
    EXPECT_FALSE(p.IsEmpty());
    EXPECT_FALSE(p.IsValid());
    p.SetValue("x");
    EXPECT_TRUE(p.IsValid());
}

TEST(StringParamTest, EveryStoreNotifies)
{
    // Storing an equal text still notifies, through SetValue and both assignments, so an observer
    // can't take a call as proof of a change.
    NStringParam p;
    ParamTestObserver observer;
    p.AddObserver(&observer);
    p.SetValue("same");
    p.SetValue("same");
    p = "same";
    p = std::string("same");
    EXPECT_EQ(observer.Count(), 4);
    EXPECT_TRUE(p.IsSet());
}

TEST(StringParamTest, InitSetsValueDefaultAndName)
{
    NStringParam p;
    p.Init("A", "N");
    EXPECT_EQ(p.GetValue(), "A");
    EXPECT_EQ(p.GetDefaultValue(), "A");
    EXPECT_EQ(p.GetName(), "N");
    EXPECT_TRUE(p.IsSetToDefault());
    p.SetValueAsString("B", false, nullptr, true);
    EXPECT_FALSE(p.IsSetToDefault());
    p.SetDefaultValueAsString("C");
    p.ResetToDefault();
    EXPECT_EQ(p.ToString(), "C");
    EXPECT_EQ(p.GetDefaultToString(), "C");
}

TEST(StringParamTest, AssignmentFromAnotherCopiesTextStateAndDefault)
{
    // The name stays with its object while value and default are copied. The empty state is
    // carried over too, so assignment can turn a valid parameter invalid.
    NStringParam source;
    source.Init("job", "Source");
    NStringParam target;
    target.Init("x", "Target");
    target = source;
    EXPECT_EQ(target.GetValue(), "job");
    EXPECT_EQ(target.GetDefaultValue(), "job");
    EXPECT_EQ(target.GetName(), "Target");
    EXPECT_TRUE(target.IsValid());

    NStringParam empty;
    target = empty;
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_FALSE(target.IsValid());
}

TEST(StringParamTest, SharedTextFlowsOnceWithoutTheDefault)
{
    // LinkWith copies from the caller to its argument: b takes "one" from a but keeps its own
    // default. Linking alone notifies b twice, hence the resets before the next step.
    NStringParam a;
    NStringParam b;
    a.Init("one", "A");
    b.Init("two", "B");
    ParamTestObserver aObserver;
    ParamTestObserver bObserver;
    a.AddObserver(&aObserver);
    b.AddObserver(&bObserver);
    a.LinkWith(&b, true);
    EXPECT_EQ(b.GetValue(), "one");
    EXPECT_EQ(b.GetDefaultValue(), "two");
    EXPECT_EQ(bObserver.Count(), 2);

    aObserver.Reset();
    bObserver.Reset();
    // The link works from either side. One store on b gives one notification on both, so the
    // update doesn't bounce back.
    b.SetValue("three");
    EXPECT_EQ(a.GetValue(), "three");
    EXPECT_EQ(aObserver.Count(), 1);
    EXPECT_EQ(bObserver.Count(), 1);
    EXPECT_TRUE(a.IsLinkEnabled());
    EXPECT_TRUE(b.IsLinkEnabled());
}

TEST(StringParamTest, AutoEnableLinkWithoutPartnerClearsTheFlag)
{
    NStringParam p;
    p.AutoEnableLink();
    EXPECT_FALSE(p.IsLinkEnabled());
}

// ---- list entries ----

TEST(ListItemTest, HidingAnEntryAnnouncesItWithData3AndKeepsItEnabled)
{
    NListItem item("Custom", "", 5, true, nullptr);
    ParamTestObserver observer;
    item.AddObserver(&observer);
    item.SetVisible(true);
    EXPECT_EQ(observer.Count(), 0);
    item.SetVisible(false);
    EXPECT_FALSE(item.IsVisible());
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(observer.mData, (std::vector<int>{3}));
}

// A page refills its entries on its monitor thread while a panel write's thread
// redraws the list from them: each read gives one label and flag a writer stored.
TEST(ListItemTest, EntriesRefilledOnOneThreadReadWholeOnAnother)
{
    // The two labels differ in length and content, so a read that mixed them would match neither.
    // The last index, 1999, is odd, which leaves backup-1.zip as the final label.
    NListItem item("backup-1.zip", "", 1, true, nullptr);
    std::atomic<bool> done(false);
    std::thread page([&] {
        for (int i = 0; i < 2000; ++i)
        {
            item.SetLabel(i % 2 != 0 ? "backup-1.zip" : "a-much-longer-backup-name-2.zip");
            item.SetEnabled(i % 3 != 0);
            item.SetVisible(i % 5 != 0);
        }
        done = true;
    });
    int torn = 0;
    while (!done)
    {
        const std::string label = item.GetLabel();
        if (label != "backup-1.zip" && label != "a-much-longer-backup-name-2.zip")
            ++torn;
        (void)item.IsEnabled();
        (void)item.IsVisible();
    }
    page.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(item.GetLabel(), "backup-1.zip");
}

TEST(ListItemTest, AnnouncesLabelAndEnabledChangesOnly)
{
    // Equal values are silent, and the label comparison minds case. The observer receives 0 for a
    // new label and 1 for a changed enabled flag.
    int data = 0;
    NListItem item("Label", "file://icons//a.png", 3, true, &data);
    EXPECT_TRUE(item.IsVisible());
    ParamTestObserver observer;
    item.AddObserver(&observer);
    item.SetLabel("Label");
    item.SetEnabled(true);
    EXPECT_EQ(observer.Count(), 0);
    item.SetLabel("label");
    item.SetEnabled(false);
    EXPECT_EQ(observer.mData, (std::vector<int>{0, 1}));
    EXPECT_TRUE(item.IsVisible());

    // A copy compares equal and carries the same data pointer, but not the observers: relabelling
    // it leaves the count at 2.
    NListItem copy(item);
    EXPECT_TRUE(copy == item);
    EXPECT_EQ(copy.GetData(), &data);
    copy.SetLabel("other");
    EXPECT_EQ(observer.Count(), 2);
}

// ---- list ----

namespace
{
// An entry that reports its own deletion, to show who owns the entries.
class TrackedItem : public NListItem
{
public:
    // The label is built from the id, so 7 gives Item7. The counter must outlive the entry,
    // because the destructor writes through the pointer.
    TrackedItem(int id, int* deleted, bool enabled = true)
        : NListItem("Item" + std::to_string(id), "", id, enabled, nullptr), mDeleted(deleted)
    {
    }
    ~TrackedItem() override { ++*mDeleted; }

private:
    int* mDeleted;
};

class ListParamTest : public ::testing::Test
{
protected:
    void SetUp() override { list.AddObserver(&observer); }

    // The list takes ownership of the entries, so callers must not delete them.
    void Fill(const std::vector<int>& ids)
    {
        for (int id : ids)
            list.AddItem(new TrackedItem(id, &deleted));
    }

    // Members are destroyed in reverse order, so this counter, declared before the list, still
    // exists for entries deleted while the list is destroyed.
    int deleted = 0;
    NListParam list;
    ParamTestObserver observer;
};
} // namespace

TEST_F(ListParamTest, NewListHasNoValue)
{
    EXPECT_EQ(list.ToString(), "0");
    EXPECT_EQ(list.ToChar(), "?");
    EXPECT_EQ(list.GetLabel(), "");
    EXPECT_TRUE(list.IsSetToDefault());
    EXPECT_EQ(list.GetListItem(-1), nullptr);
    EXPECT_EQ(list.GetId(), 0);
}

TEST_F(ListParamTest, FirstEntrySelectsAndGivesTheDefault)
{
    // The first entry sends 4 and becomes both selection and default; the two after it send 7 and
    // leave the selection alone. Index -1 means the selected entry, and index 3 is past the end
    // and gives null.
    Fill({7, 3, 9});
    EXPECT_EQ(observer.mData, (std::vector<int>{4, 7, 7}));
    EXPECT_EQ(list.GetId(), 7);
    EXPECT_EQ(list.GetDefaultId(), 7);
    EXPECT_EQ(list.GetLabel(), "Item7");
    EXPECT_TRUE(list.IsValid());
    EXPECT_FALSE(list.IsSet());
    EXPECT_EQ(list.GetListItem(-1)->GetId(), 7);
    EXPECT_EQ(list.GetListItem(2)->GetId(), 9);
    EXPECT_EQ(list.GetListItem(3), nullptr);
}

TEST_F(ListParamTest, SelectingById)
{
    Fill({7, 3, 9});
    observer.Reset();
    // The observer receives the reason passed in: 5 for CHANGE_SELECTED here, 10 for
    // CHANGE_TOOL_SELECTED below.
    list.GoToID(9, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(list.GetId(), 9);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_TRUE(list.IsSet());
    EXPECT_EQ(observer.mData, (std::vector<int>{5}));

    list.GoToID(9, NListParam::CHANGE_SELECTED);
    list.GoToID(4, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(list.GetId(), 9);
    EXPECT_EQ(observer.Count(), 1);

    list.GoToIndex(1, NListParam::CHANGE_TOOL_SELECTED);
    list.GoToIndex(5, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(list.GetId(), 3);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_EQ(observer.mData, (std::vector<int>{5, 10}));
}

TEST_F(ListParamTest, RepeatedIdsAreTakenAfterTheSelectedEntry)
{
    // The search for an id starts behind the selected entry and wraps round: from index 1, id 1 is
    // found at index 2, not at 0.
    Fill({1, 2, 1});
    list.GoToID(2, NListParam::CHANGE_SELECTED);
    list.GoToID(1, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    list.GoToID(2, NListParam::CHANGE_SELECTED);
    list.GoToID(1, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    // Index 0 also holds id 1, the id already selected, so this is no change and the selection
    // stays at 2.
    list.GoToIndex(0, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(list.GetSelectedIndex(), 2);
}

TEST_F(ListParamTest, DisabledSelectionIsInvalid)
{
    list.AddItem(new TrackedItem('A', &deleted));
    list.AddItem(new TrackedItem('B', &deleted, false));
    EXPECT_EQ(list.ToChar(), "A");
    // A disabled entry can be selected, but the list is then invalid and shows "?". Enabling that
    // entry is enough to make it valid again.
    list.GoToID('B', NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(list.IsValid());
    EXPECT_EQ(list.ToChar(), "?");
    list.GetListItem(-1)->SetEnabled(true);
    EXPECT_EQ(list.ToChar(), "B");
}

TEST_F(ListParamTest, TextSelectsAndLeavesTheListMarked)
{
    Fill({7, 3, 9});
    observer.Reset();
    // The text is read as an id, not an index: 3 selects the middle entry. The change mark
    // outlasts the notification.
    list.SetValueAsString("3", false, nullptr, true);
    EXPECT_EQ(list.GetId(), 3);
    EXPECT_EQ(observer.mData, (std::vector<int>{5}));
    EXPECT_TRUE(list.HasChanged());

    list.SetValueAsString("42", false, nullptr, true);
    EXPECT_EQ(list.GetId(), 3);
    EXPECT_TRUE(list.HasChanged());
    list.NotifyObservers();
    EXPECT_EQ(observer.Count(), 2);
}

TEST_F(ListParamTest, DefaultAndReset)
{
    Fill({7, 3, 9});
    list.SetDefaultValueAsString("9");
    EXPECT_EQ(list.GetDefaultToString(), "9");
    EXPECT_FALSE(list.IsSetToDefault());
    list.ResetToDefault();
    EXPECT_EQ(list.GetId(), 9);
    EXPECT_TRUE(list.IsSetToDefault());
}

TEST_F(ListParamTest, ClearItemsDeletesEntriesAndAlwaysNotifies)
{
    list.ClearItems();
    EXPECT_EQ(observer.mData, (std::vector<int>{3}));

    Fill({7, 3});
    observer.Reset();
    // The list deletes both entries itself and sends a single 3 for the whole clear, not one per
    // entry.
    list.ClearItems();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.IsValid());
    EXPECT_EQ(list.GetNumberOfItems(), 0);
    EXPECT_EQ(observer.mData, (std::vector<int>{3}));

    // Selecting in a list without entries only marks it empty.
    list.GoToID(7, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(observer.Count(), 1);
}

TEST_F(ListParamTest, ClearedListShowsNoLabelUntilAnEntryArrives)
{
    // Clear drops the value but keeps the entries, unlike ClearItems. The next entry is then
    // treated like a first one: it sends 4 and supplies the default 5, while the selection comes
    // back as 7.
    Fill({7, 3});
    list.Clear();
    EXPECT_EQ(list.GetLabel(), "");
    observer.Reset();
    list.AddItem(new TrackedItem(5, &deleted));
    EXPECT_EQ(observer.mData, (std::vector<int>{4}));
    EXPECT_EQ(list.GetId(), 7);
    EXPECT_EQ(list.GetDefaultId(), 5);
}

TEST_F(ListParamTest, AssignmentWithEqualEntriesOnlyMovesTheSelection)
{
    // Equal entries in another order are enough for the list to keep its own. The selection is
    // matched by id, so 7, at index 0 in the other list, is selected at index 1 here.
    NListParam other;
    other.AddItem(new NListItem("Item7", "", 7, true, nullptr));
    other.AddItem(new NListItem("Item3", "", 3, true, nullptr));
    other.GoToID(7, NListParam::CHANGE_SELECTED);
    Fill({3, 7});
    observer.Reset();
    list = other;
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(list.GetId(), 7);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_EQ(observer.mData, (std::vector<int>{5}));
}

TEST_F(ListParamTest, AssignmentWithOtherEntriesRebuildsThem)
{
    // The expected sequence traces the rebuild: 3 for the clear, 4 for the first copy, 7 for the
    // second and third, and 5 when the selection moves from id 1 to id 2. The default stays with
    // the first copy.
    NListParam other;
    other.AddItem(new NListItem("One", "", 1, true, nullptr));
    other.AddItem(new NListItem("Two", "", 2, true, nullptr));
    other.AddItem(new NListItem("Three", "", 3, true, nullptr));
    other.GoToID(2, NListParam::CHANGE_SELECTED);
    Fill({7, 3});
    observer.Reset();
    list = other;
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list.GetNumberOfItems(), 3);
    EXPECT_NE(list.GetListItem(0), other.GetListItem(0));
    EXPECT_EQ(list.GetLabel(), "Two");
    EXPECT_EQ(list.GetDefaultId(), 1);
    EXPECT_EQ(observer.mData, (std::vector<int>{3, 4, 7, 7, 5}));
}

TEST_F(ListParamTest, SharedSelectionFollowsThePartner)
{
    NListParam partner;
    ParamTestObserver partnerObserver;
    partner.AddObserver(&partnerObserver);
    for (int id : {7, 3, 9})
        partner.AddItem(new NListItem("P" + std::to_string(id), "", id, true, nullptr));
    Fill({7, 3, 9});
    list.LinkWith(&partner, true);
    partnerObserver.Reset();
    observer.Reset();

    list.GoToID(9, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(partner.GetId(), 9);
    EXPECT_EQ(partnerObserver.mData, (std::vector<int>{5}));
    EXPECT_EQ(observer.Count(), 1);
    // A selection of this side's own leaves the partner as it is.
    list.GoToID(7, NListParam::CHANGE_SELECTED, false);
    EXPECT_EQ(list.GetId(), 7);
    EXPECT_EQ(partner.GetId(), 9);
    EXPECT_EQ(partnerObserver.mData, (std::vector<int>{5}));

    partner.SetValueAsString("3", false, nullptr, true);
    EXPECT_EQ(list.GetId(), 3);
    EXPECT_TRUE(list.IsLinkEnabled());

    // Both sides stand at 9 again, so AutoEnableLink keeps the link on. After the partner has
    // turned the link off and moved to 3, the same call leaves it off.
    partner.GoToID(7, NListParam::CHANGE_SELECTED);
    list.GoToID(9, NListParam::CHANGE_SELECTED);
    list.AutoEnableLink();
    EXPECT_TRUE(list.IsLinkEnabled());
    partner.EnableLink(false);
    partner.GoToID(3, NListParam::CHANGE_SELECTED);
    list.AutoEnableLink();
    EXPECT_FALSE(partner.IsLinkEnabled());
}

// The setup store's save thread copies texts while other threads store them.
TEST(StringParamTest, TextsCopiedWhileAnotherThreadStoresThem)
{
    // The reader may copy before the first store, so "start" is accepted too. Texts of 5 and 100
    // characters alternate, so a mixed copy would match none of the three.
    NStringParam p;
    p.Init("start", "S");
    std::atomic<bool> done{false};
    std::atomic<std::size_t> seen{0};
    // The writer goes on until the reader has copied a few times, so the two overlap
    // even when the reader starts late on a loaded machine.
    std::thread writer([&] {
        for (int i = 0; i < 20000 || seen < 100; ++i)
            p.SetValue(i % 2 ? std::string(100, 'x') : std::string("short"));
        done = true;
    });
    while (!done)
    {
        const std::string text = p.ToString();
        EXPECT_TRUE(text == "short" || text == std::string(100, 'x') || text == "start");
        // This also lets the writer finish: it needs 100 copies as well as 20000 stores before it
        // sets done.
        ++seen;
    }
    writer.join();
    EXPECT_GT(seen, 0u);
}
