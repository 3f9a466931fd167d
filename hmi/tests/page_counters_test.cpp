// The counters page against the panel peer: the machine and lens-type tables it
// publishes, and the reset buttons, which clear only the counter they address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NCounterTable.h"
#include "NCounters.h"
#include "NGenericCounter.h"
#include "NMachine.h"
#include "NPartCounter.h"
#include "PageCounters.h"
#include "PageTestMachine.h"
#include "PanelTest.h"

namespace
{
// Exercises a counters page built over the shared test machine: one test publishes it and compares
// the flattened fields the peer receives, the other gives it reset commands and reads the counts
// afterwards. Page and counters are the same objects in both tests, so every case first sets the
// counts it is going to judge. The table of cases writes straight into the page's Command
// parameter and reads the result at once. The last press comes from the peer and is waited for.
class CountersPageTest : public PanelTest
{
protected:
    // Created on the first call and never deleted: the connector is given the page's address, so
    // the page has to outlive the test that publishes it.
    static PageCounters& Page()
    {
        static PageCounters* page = new PageCounters(pagetest::Machine().machine);
        return *page;
    }
    static NCounters& Counters() { return *pagetest::Machine().machine->mCounters; }
};

// Prefix of the fields under the first tab of the first list item, where group 0 is the machine
// table and group 1 the lens types.
const std::string kGroups = "pageDataTree.listItems.0.tabs.0.groups.";
} // namespace

TEST_F(CountersPageTest, PublishedTablesHoldTextsLiveValuesAndResetButtons)
{
    PageCounters& page = Page();
    mPanel->connector->PublishPage(&page);
    auto message = mPanel->peer->Next("publishPage");
    // Skips messages with another id. An empty message ends the loop and then fails the assertion.
    while (!message.empty() && message["id"] != "counters")
        message = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(message.empty());
    // Row 0 of each table holds the titles, so the first counter is in row 1. A button's command
    // names table, row and cell: the machine table has it in cell 3, giving machine_1_3, the lens
    // table in cell 2, giving lenses_2_2 for the second type.
    const std::string machine = kGroups + "0.widgets.0.tableWidget.rows.";
    const std::string lenses = kGroups + "1.widgets.0.tableWidget.rows.";
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageDataTree.selectedItemUid.value_URI", "amqp://pagecounters_selectedItemUid"},
        {"pageDataTree.listItems.0.itemUid", "Counters"},
        {"pageDataTree.listItems.0.tabs.0.tabUid", "amqp://pagecounters_"},
        {kGroups + "len", "2"},
        {kGroups + "0.groupUid", "amqp://pagecounters_machine"},
        {kGroups + "0.groupLabel.value", "machine"},
        {kGroups + "0.groupIndex", "1"},
        {kGroups + "0.col", "1"},
        {kGroups + "0.widgets.len", "1"},
        {kGroups + "1.groupUid", "amqp://pagecounters_lenses"},
        {kGroups + "1.groupIndex", "2"},
        {kGroups + "1.col", "2"},
        {kGroups + "1.widgets.len", "1"},
        {kGroups + "0.widgets.0.tableWidget.hasHeaderRow.value", "true"},
        {machine + "0.cells.len", "4"},
        {machine + "0.cells.0.stringValue.currentValue.value", "Name"},
        {machine + "1.cells.3.command.valueData.value", "RESET_COUNTER_machine_1_3"},
        {machine + "1.cells.3.command.value_URI", "amqp://backuprestore_Command_Value"},
        {machine + "1.cells.3.command.label.value", "Reset"},
        {machine + "1.cells.1.intValue.label.value", ""},
        {machine + "1.cells.1.intValue.readonly.value", "false"},
        {lenses + "0.cells.1.stringValue.currentValue.value", "Count"},
        {lenses + "1.cells.0.stringValue.currentValue.value", "SV"},
        {lenses + "2.cells.2.command.valueData.value", "RESET_COUNTER_lenses_2_2"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
    // Only the presence of an address is required here, not its text; it is what binds the cell to
    // the live count.
    EXPECT_EQ(message.count(machine + "1.cells.1.intValue.currentValue.value_URI"), 1u);
}

TEST_F(CountersPageTest, ResetClearsOnlyTheAddressedCounter)
{
    PageCounters& page = Page();
    NCounters& counters = Counters();
    // Counter index 0 is table row 1, so machine_1_3 must clear this one and machine_2_3 the next.
    NUIIntParam& first = counters.mMachineCounters.mCounters[0]->counter;
    NUIIntParam& second = counters.mMachineCounters.mCounters[1]->counter;
    NGenericCounter* sv = counters.mLensTypeCounters.mCounters[0];
    NGenericCounter* pr = counters.mLensTypeCounters.mCounters[1];

    struct Case
    {
        const char* command;
        bool firstCleared, secondCleared, svCleared, prCleared;
    } cases[] = {
        {"RESET_COUNTER_machine_1_3", true, false, false, false},
        {"RESET_COUNTER_machine_2_3", false, true, false, false},
        {"RESET_COUNTER_lenses_1_2", false, false, true, false},
        {"RESET_COUNTER_machine_0_3", false, false, false, false}, // title row
        {"RESET_COUNTER_machine_1_1", false, false, false, false}, // a count, not a button
        {"RESET_COUNTER_machine_9_3", false, false, false, false},
        {"RESET_COUNTER_machine_1_x", false, false, false, false},
        {"RESET_COUNTER_machine_-1_3", false, false, false, false},
        {"RESET_COUNTER_machine", false, false, false, false},
        {"RESET_COUNTER_other_1_3", false, false, false, false},
        // Material wins over machine: this addresses the material table, which has no
        // such row here.
        {"RESET_COUNTER_material_1_5_machine", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Four different counts, set again for each case, show which counter a command touched.
        SCOPED_TRACE(c.command);
        first.SetValue(5);
        second.SetValue(6);
        sv->Count.SetValue(7);
        pr->Count.SetValue(8);
        page.Command.SetValue(c.command);
        // The command is emptied even when it addresses nothing, as with machine_9_3.
        EXPECT_EQ(page.Command.GetValue(), "");
        EXPECT_EQ(first.GetValue(), c.firstCleared ? 0 : 5);
        EXPECT_EQ(second.GetValue(), c.secondCleared ? 0 : 6);
        EXPECT_EQ(sv->Count.GetValue(), c.svCleared ? 0 : 7);
        EXPECT_EQ(pr->Count.GetValue(), c.prCleared ? 0 : 8);
        // Holds for every case, whether this counter was cleared or not: its reset stands at 1
        // again afterwards.
        EXPECT_EQ(sv->Reset.GetValue(), 1);
    }

    // The panel's press takes the same road, and the cleared count goes back to it.
    // The counter clears its count before it rearms its reset: the wait is for both.
    pr->Count.SetValue(3);
    // This is the address the first test finds published for the reset buttons, so the page
    // answers to it in spite of the name.
    mPanel->peer->Send("amqp://backuprestore_Command_Value", "RESET_COUNTER_lenses_2_2");
    EXPECT_TRUE(hmitest::WaitUntil([&] { return pr->Count.GetValue() == 0 && pr->Reset.GetValue() == 1; }));
    EXPECT_EQ(pr->Count.GetValue(), 0);
    EXPECT_EQ(pr->Reset.GetValue(), 1);
}
