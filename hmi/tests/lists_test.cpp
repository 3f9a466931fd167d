// Selection lists and combined entries: the widget a page carries, what changes
// send, and the panel's selections and edits.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "HmiToParamBroker.h"

#include "NListItem.h"
#include "NThread.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUxComboEntryList.h"
#include "NUxList.h"
#include "PanelTest.h"

using hmitest::WaitUntil;

namespace
{
// Each pair is an entry's label and its id. The entries are allocated here and handed over to the
// list, which deletes them when it is cleared, so no test frees them.
void Fill(NListParam& list, const std::vector<std::pair<std::string, int>>& entries)
{
    for (const auto& entry : entries)
        list.AddItem(new NListItem(entry.first, "", entry.second, true, nullptr));
}

// Ids and positions differ on purpose: "Cross" has id 9 at position 2, and "Optical" has id 7 at
// position 1. A binding that mixed up the two would fail these checks.
TEST(ListWidgetTest, PublishedWithSelectedIdDefaultIdAndOneItemPerEntry)
{
    NUIListParam list;
    list.SetName("Method");
    list.SetUILabel("Block method");
    list.AddItem(new NListItem("Frame", "file://icons/frame.svg", 5, true, nullptr));
    list.AddItem(new NListItem("Optical", "icons/optical.png", 7, true, nullptr));
    list.AddItem(new NListItem("Cross", "", 9, false, nullptr));
    list.SetDefaultValueAsString("7");
    list.GoToID(9, NListParam::CHANGE_SELECTED);
    NUxList binding(&list, "amqp://page_list");
    const std::string p = "amqp://page_list_Method_";

    EXPECT_EQ(binding.currentUID.value, 9);
    EXPECT_EQ(binding.currentUID.value_URI, p + "Value");
    // The default is an id, as the current selection and every item's uID are.
    EXPECT_EQ(binding.defaultUID.value, 7);
    EXPECT_EQ(binding.defaultUID.value_URI, p + "DefaultValue");
    EXPECT_EQ(binding.label.value, "Block method");
    ASSERT_EQ(binding.items.size(), 3u);
    const UxDataSelectionItem& third = binding.items[2];
    EXPECT_EQ(third.index.value, 2);
    // The URIs for index and id carry no position, so they are the same for every item. Label and
    // visibility carry it, as in "Item_2_Label" for the third entry.
    EXPECT_EQ(third.index.value_URI, p + "Index");
    EXPECT_EQ(third.uID.value, 9);
    EXPECT_EQ(third.uID.value_URI, p + "UID");
    EXPECT_EQ(third.label.value_URI, p + "Item_2_Label");
    EXPECT_EQ(third.visible.value_URI, p + "Item_2_Visible");
    EXPECT_FALSE(third.visible.value);
    EXPECT_EQ(binding.items[0].image_data.value, "file://icons/frame.svg");
    EXPECT_EQ(binding.items[1].image_data.value, "");

    // No entry has id 42, so the default falls to -1. The list is bound a second time, under a
    // prefix of its own, to read the new default.
    list.SetDefaultValueAsString("42");
    NUxList unmatched(&list, "amqp://page_list2");
    EXPECT_EQ(unmatched.defaultUID.value, -1);
}

// The tap is opened before the binding because the trace comes out while the list is being bound.
// The expected text is compared as spelled here, so it has to change together with the traced one.
// "Rimless" is the fourth entry, hence index 3.
TEST(ListWidgetTest, RimlessEntryIsTracedAndBoundLikeEveryOther)
{
    NListParam list;
    list.SetName("Edge");
    Fill(list, {{"Metal", 1}, {"Plastic", 2}, {"Groove", 4}, {"Rimless", 12}});
    hmitest::TraceTap trace;
    NUxList binding(&list, "amqp://page_rimless");
    EXPECT_TRUE(trace.WaitFor("Rimelss has index of 3 and a ID of 12"));
    EXPECT_EQ(binding.items[3].label.value, "Rimless");
}

// The generator hands out a copy of the list binding it keeps, while the cycle or a
// panel write changes the list on another thread: the copy is taken whole.
TEST(ListWidgetTest, UnboundCopyIsTakenWholeWhileTheListChangesOnAnotherThread)
{
    NListParam list;
    list.SetName("Side");
    Fill(list, {{"Right", 1}, {"Left", 2}});
    NUxList kept(&list, "amqp://page_copied");
    const int rounds = 2000;
    std::thread cycle([&] {
        // Switches between ids 1 and 2. The last round is i = 1999, and 1999 % 2 + 1 = 2, which is
        // the selection expected after the join.
        for (int i = 0; i < rounds; ++i)
            list.GoToID(i % 2 + 1, NListParam::CHANGE_SELECTED);
    });
    int wrong = 0;
    for (int i = 0; i < rounds; ++i)
    {
        const NUxList copy = NUxList::UnboundCopy(kept);
        // The list holds no ids but 1 and 2, so any other value means a copy taken halfway through
        // a change.
        wrong += copy.currentUID.value == 1 || copy.currentUID.value == 2 ? 0 : 1;
    }
    cycle.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(NUxList::UnboundCopy(kept).currentUID.value, 2);
}

// Takes the panel connection from PanelTest: mPanel->peer writes as the panel does, and Sent gives
// the URI and value of a message that went out to it.
class ListSendTest : public PanelTest
{
};

TEST_F(ListSendTest, PanelSelectsByIdAndRefilledEntriesReachTheirItems)
{
    NUIListParam list;
    list.SetName("Material");
    Fill(list, {{"CR39", 1}, {"Poly", 2}});
    NUxList binding(&list, "amqp://refill");
    // The panel writes the id as text, not the position: "2" selects "Poly", which is at position
    // 1. The write is carried out on another thread, so the test has to wait for the list to
    // change.
    mPanel->peer->Send("amqp://refill_Material_Value", "2");
    ASSERT_TRUE(WaitUntil([&] { return list.GetId() == 2; }));
    // The write's thread may still be telling the binding; the entries stay until it is done.
    ASSERT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    EXPECT_EQ(Sent("refill_"), std::make_pair(std::string("amqp://refill_Material_Value"), std::string("2")));

    // Clearing deletes the entries the items showed; the items follow the new ones.
    list.ClearItems();
    // The binding stays in place while the list is refilled. "Glass" has id 3 but position 0, so
    // its label goes out under the URI that "CR39" had before.
    Fill(list, {{"Glass", 3}});
    EXPECT_EQ(Sent("refill_Material_Item"),
              std::make_pair(std::string("amqp://refill_Material_Item_0_Label"), std::string("Glass")));
    list.GetListItem(0)->SetLabel("Mineral glass");
    EXPECT_EQ(Sent("refill_Material_Item"),
              std::make_pair(std::string("amqp://refill_Material_Item_0_Label"), std::string("Mineral glass")));
}

TEST(ComboWidgetTest, OrdinaryFormFillsTheSlotOfItsValueUnderTheJoinedPrefix)
{
    NUIIntParam count;
    count.Init(3, 0, 10, "Count");
    NUIListParam unit;
    unit.SetName("Unit");
    Fill(unit, {{"mm", 1}, {"in", 2}});
    // Only the list is hidden, not the count, and that alone is expected to hide the combined
    // entry.
    unit.SetVisible(false);
    NUxComboEntryList combo(&count, &unit, "amqp://page_combo");
    combo.Bind();
    // The entry's own fields add their name directly, giving "..._Count_Unit_Visible". The two
    // bindings inside bring an underscore of their own, hence the double one in
    // "..._Count_Unit__Count_Value".
    const std::string p = "amqp://page_combo_Count_Unit_";
    EXPECT_TRUE(combo.__isset.intValue);
    EXPECT_FALSE(combo.__isset.doubleValue || combo.__isset.stringValue || combo.__isset.boolValue);
    EXPECT_EQ(combo.intValue.currentValue.value_URI, p + "_Count_Value");
    EXPECT_EQ(combo.selection.currentUID.value_URI, p + "_Unit_Value");
    EXPECT_EQ(combo.visible.value_URI, p + "Visible");
    EXPECT_FALSE(combo.visible.value);
}

TEST(ComboWidgetTest, EntriesOfMixedKindsGiveOnlyTheSelection)
{
    NUIListParam list;
    list.SetName("Mixed");
    Fill(list, {{"A", 1}, {"B", 2}});
    NUIIntParam first;
    first.Init(4, 0, 9, "First");
    NUIDoubleParam second;
    second.Init(0.5, 0, 1, "Second");
    // One entry holds an integer and the other a double, so no single slot suits both and neither
    // is filled. Selecting an entry must then leave both values as they were.
    list.GetListItem(0)->SetValueParam(&first);
    list.GetListItem(1)->SetValueParam(&second);
    NUxComboEntryList combo(&list, "amqp://page_mixed");
    combo.SpecialInitialize("amqp://page_mixed");
    EXPECT_FALSE(combo.__isset.intValue || combo.__isset.doubleValue);
    EXPECT_EQ(combo.selection.items.size(), 2u);
    list.GoToID(2, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(first.GetValue(), 4);
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.5);
}

class ComboSendTest : public PanelTest
{
};

// Both entries hold doubles, so one double slot serves them all. It belongs to the combo and is
// named "Internal", which keeps its URIs the same whichever entry is selected.
TEST_F(ComboSendTest, SpecialFormShowsTheSelectedEntrysValueAndWritesEditsBackIntoIt)
{
    NUIListParam offsets;
    offsets.SetName("Eye");
    offsets.SetUILabel("Eye offsets");
    Fill(offsets, {{"Right", 82}, {"Left", 76}});
    NUIDoubleParam right;
    right.Init(1.0, 0, 5, "Right");
    NUIDoubleParam left;
    left.Init(2.5, -3, 3, "Left");
    left.SetUILabel("Left offset");
    left.SetUnit(NUIParam::UNIT_MM);
    offsets.GetListItem(0)->SetValueParam(&right);
    offsets.GetListItem(1)->SetValueParam(&left);
    NUxComboEntryList combo(&offsets, "amqp://special");
    combo.SpecialInitialize("amqp://special");
    ASSERT_TRUE(combo.__isset.doubleValue);
    EXPECT_EQ(combo.label.value, "Eye offsets");
    EXPECT_TRUE(combo.doubleValue.visible.value);
    EXPECT_DOUBLE_EQ(combo.doubleValue.currentValue.value, 1.0);
    const std::string value = combo.doubleValue.currentValue.value_URI;
    EXPECT_EQ(value, "amqp://special_Internal_Value");

    mPanel->peer->Send("amqp://special_Eye_Value", "76");
    // The entry's attributes are copied one by one, each told on its own, and the
    // label may go out once before its own copy: the panel ends with every one of
    // the entry's attributes, in whatever order they came.
    const std::map<std::string, std::string> entry = {
        {"amqp://special_Internal_UILabel", "Left offset"},   {value, "2.500000"},
        {"amqp://special_Internal_DefaultValue", "2.500000"}, {"amqp://special_Internal_MinValue", "-3.000000"},
        {"amqp://special_Internal_MaxValue", "3.000000"},     {"amqp://special_Internal_Unit", "mm"}};
    std::map<std::string, std::string> shown;
    // A later message for a URI replaces the earlier one, so repeats and order do not matter. An
    // empty URI ends the loop, and the comparison below then shows what is absent or unexpected.
    while (shown != entry)
    {
        const auto sent = Sent("special_Internal");
        if (sent.first.empty())
            break;
        shown[sent.first] = sent.second;
    }
    EXPECT_EQ(shown, entry);

    // -1.25 lies within Left's range of -3 to 3 but outside Right's 0 to 5, so the edit fits only
    // the entry now selected.
    mPanel->peer->Send(value, "-1.25");
    EXPECT_TRUE(WaitUntil([&] { return left.GetValue() == -1.25; }));
    // The parameters and the combo outlive the writes' threads that tell them.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    EXPECT_DOUBLE_EQ(right.GetValue(), 1.0);
}
} // namespace
