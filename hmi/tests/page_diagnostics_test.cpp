// The diagnostics page: its list of parts with their settings, status and command
// tabs as the panel receives them, and command buttons pressed by the panel peer
// that the running cycle carries out on the simulated machine, for a technician only.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DiagnosticsSide.h"
#include "HmiCycleInterface.h"
#include "NBlockChuck.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NFootSwitch.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NUserManagement.h"
#include "PageDiagnostics.h"
#include "PanelTest.h"
#include "SideEnd.h"

using hmitest::WaitUntil;

namespace
{
// Checks the diagnostics page in two ways: one test builds the tabs of a stub part directly, the
// other two read the page as the panel peer receives it from a machine side in simulation mode.
// That machine side is built on the first call of Side() and shared, so a changed user level or
// chuck position carries over to the next test. Published() sends the page and returns its fields,
// from which the tests take part items and button texts. Those texts go back through the peer as
// presses, and the tests wait for the chuck and the cycle state to follow.
DiagnosticsSide* gSide = nullptr;

// Built on first use, so the tabs test, which never calls this, runs without a machine side. gSide
// is therefore still null when gSideEnd below is initialised.
DiagnosticsSide& Side()
{
    // The foot switch is left out of the page.
    if (gSide == nullptr)
        gSide = new DiagnosticsSide({{"SimulationMode", "true"}}, MqttBrokerSettings(), [](NMachine& machine) {
            // The hidden part gives the published page something to leave out: a later test
            // expects fewer items than parts and no item for the foot switch.
            machine.mMachineParts->GetFootSwitch()->mShown.SetValue(false);
        });
    return *gSide;
}

// The page stays (pages and bindings live for the run); the machine side ends after
// the last test.
::testing::Environment* const gSideEnd = hmitest::EndAfterLastTest(gSide);

// A part with seven commands, one with blanks and ":" in its id, and no settings.
class CommandStub : public NPartCommand
{
public:
    // The id combines the owner's names with the given text, just as the part's title id does. The
    // tabs test only lists these commands and never runs them, so empty overrides are enough.
    CommandStub(const NUtils::NWClassID* owner, const char* id) : NPartCommand(NUtils::NWStringID(owner, id), "stub") {}
    void ExecuteCommand() override {}
    void InitIfNeeded() override {}
    void PostExecution() override {}
    void CheckIsDone() override {}
    void CheckPrecondition() override {}
    int GetTimeoutValueMS() override { return 1000; }
    void ExecuteStop() override {}
    NUtils::NWStringID GetDoError() override { return GetCommandId(); }
    NUtils::NWStringID GetTimeoutError() override { return GetCommandId(); }
};

class PartStub : public NPart
{
public:
    // "Sim 1" is the revision text that must come back in brackets at the end of the item's label.
    PartStub() : NPart("STUB", NUtils::NWStringID(&kOwner, "TITLE"), "Sim 1", false)
    {
        // Seven commands are two more than a column holds, so the split is five and two. "C 4:x"
        // is the fifth and lands last in the first column, at index 4, where the test reads its
        // command text.
        for (const char* id : {"C0", "C1", "C2", "C3", "C 4:x", "C5", "C6"})
            AddCommand(new CommandStub(&kOwner, id), true);
    }
    static const NUtils::NWClassID kOwner;
};
// These two names form the front of the uids the test expects, as in VQX_PartStub_TITLE.
const NUtils::NWClassID PartStub::kOwner("VQX", "PartStub");

class DiagnosticsPageTest : public PanelTest
{
protected:
    // Returns the fields of the next message for this page and skips publishPage messages for
    // other pages. An empty message ends the loop and is returned as it is, so callers must check
    // the result, or a text taken from it, before relying on it.
    vqxtest::PanelPeerProcess::Fields Published()
    {
        mPanel->connector->PublishPage(Side().page);
        auto message = mPanel->peer->Next("publishPage");
        while (!message.empty() && message["id"] != "diagnostic")
            message = mPanel->peer->Next("publishPage");
        return message;
    }

    static std::string Key(NPart* part) { return part->GetTitleId().ToString(); }
};
} // namespace

TEST(DiagnosticsPageTabsTest, CommandsFillTwoColumnsOfFiveAndEmptySettingsKeepTheirTab)
{
    PartStub part;
    // No machine is needed here: the item list starts empty and the part is handed straight to
    // CreateTabsForPart.
    PageDiagnostics page(nullptr, nullptr);
    EXPECT_TRUE(page.pageDataTree.listItems.empty());
    UxDataTreeListItem item;
    page.CreateTabsForPart(&part, &item);

    EXPECT_EQ(item.itemUid, "VQX_PartStub_TITLE");
    // Eight is the length of " (Sim 1)", so only the revision is compared and the title before it
    // may be anything.
    EXPECT_EQ(item.itemLabel.value.substr(item.itemLabel.value.size() - 8), " (Sim 1)");
    ASSERT_EQ(item.tabs.size(), 3u);
    const char* labels[] = {"Settings", "Status", "Commands"};
    for (size_t t = 0; t < 3; ++t)
    {
        EXPECT_EQ(item.tabs[t].tabUid, "VQX_PartStub_TITLE_" + std::string(labels[t]));
        EXPECT_EQ(item.tabs[t].tabLabel.value, labels[t]);
        // Tabs count from 1 while widgets count from 0: the Commands tab, at t = 2, has index 3.
        EXPECT_EQ(item.tabs[t].tabIndex, static_cast<int16_t>(t + 1));
    }
    // A tab without entries still has its one group. The published page test relies on this when
    // it reads the widget count of groups.0 for every part.
    ASSERT_EQ(item.tabs[0].groups.size(), 1u);
    EXPECT_TRUE(item.tabs[0].groups[0].widgets.empty());

    const std::vector<UxWidgetGroup>& columns = item.tabs[2].groups;
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].col, widgetGroupUseCol::FIRST_COL);
    EXPECT_EQ(columns[1].col, widgetGroupUseCol::SECOND_COL);
    ASSERT_EQ(columns[0].widgets.size(), 5u);
    ASSERT_EQ(columns[1].widgets.size(), 2u);
    for (int16_t k = 0; k < 5; ++k)
        EXPECT_EQ(columns[0].widgets[k].index, k);
    // The index starts again in each column: the seventh command is the second one here, so it has
    // index 1 and not 6.
    EXPECT_EQ(columns[1].widgets[1].index, 1);
    const UxCommand& odd = columns[0].widgets[4].actionWidget;
    // The blank and the colon of "C 4:x" both arrive as underscores, behind the part's title id.
    EXPECT_EQ(odd.valueData.value, "VQX_PartStub_TITLE_C_4_x");
    EXPECT_EQ(odd.value_URI, "amqp://system_Command_Value");
    EXPECT_EQ(odd.commandType, UxCommandType::SET_VALUE);
    EXPECT_EQ(odd.bgColor.value, "bg-white");
}

TEST_F(DiagnosticsPageTest, EveryShownPartHasItsItemWithSettingsStatusAndCommands)
{
    DiagnosticsSide& side = Side();
    auto page = Published();
    ASSERT_FALSE(page.empty());
    // The items must keep the order of mParts with the hidden parts left out, so a position in
    // this list is also the position in the message.
    std::vector<NPart*> shown;
    for (NPart* part : side.machine->mMachineParts->mParts)
        if (part->mShown.GetValue())
            shown.push_back(part);
    // Without a hidden part the count below would also pass for a page that ignored mShown.
    ASSERT_LT(shown.size(), side.machine->mMachineParts->mParts.size());
    ASSERT_EQ(page["pageDataTree.listItems.len"], std::to_string(shown.size()));
    EXPECT_EQ(page.count("pageDataTree.selectedItemUid.value"), 1u);
    EXPECT_EQ(diagtest::ItemOf(page, side.machine->mMachineParts->GetFootSwitch()), "");

    for (size_t i = 0; i < shown.size(); ++i)
    {
        NPart* part = shown[i];
        const std::string item = "pageDataTree.listItems." + std::to_string(i) + ".";
        SCOPED_TRACE(Key(part));
        EXPECT_EQ(page[item + "itemUid"], Key(part));
        EXPECT_EQ(page[item + "itemIndex"], std::to_string(i + 1));
        const std::string label = page[item + "itemLabel.value"];
        // The 3 stands for the blank and the two brackets: for a revision "A" the last four
        // characters must be " (A)".
        EXPECT_EQ(label.substr(label.size() - part->mRevision.GetValue().size() - 3),
                  " (" + part->mRevision.GetValue() + ")");
        EXPECT_EQ(page[item + "tabs.len"], "3");
        EXPECT_EQ(page[item + "tabs.0.groups.0.widgets.len"], std::to_string(part->GetSettings().size()));
        EXPECT_EQ(page[item + "tabs.1.groups.0.widgets.len"], std::to_string(part->GetStatuses().size()));
        EXPECT_EQ(page[item + "tabs.2.tabUid"], Key(part) + "_Commands");
        const std::vector<NPartCommand*>& commands = part->GetListedCommands();
        // Only the first column, groups.0, is compared, hence the limit of five; the split into
        // columns is covered by the tabs test.
        for (size_t k = 0; k < commands.size() && k < 5; ++k)
        {
            const std::string button = item + "tabs.2.groups.0.widgets." + std::to_string(k) + ".actionWidget.";
            EXPECT_EQ(page[button + "valueData.value"],
                      HmiCycleInterface::PartCommandText(part->GetTitleId(), commands[k]->GetCommandId()));
            EXPECT_EQ(page[button + "value_URI"], "amqp://system_Command_Value");
        }
    }
    // A status value is bound under the page's own URI and labelled.
    NBlockChuck* chuck = side.machine->GetChuck();
    const std::string item = diagtest::ItemOf(page, chuck);
    ASSERT_FALSE(item.empty());
    bool found = false;
    // The end of the URI is left open, so the fields under the chuck's status tab are searched for
    // a value that starts with the page's prefix. rfind with position 0 matches at the start only.
    for (const auto& [field, value] : page)
        if (field.rfind(item + "tabs.1.", 0) == 0 &&
            value.rfind("amqp://page_diagnostic_status_" + Key(chuck) + "_", 0) == 0)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(DiagnosticsPageTest, ACommandButtonMovesTheChuckForATechnicianOnly)
{
    DiagnosticsSide& side = Side();
    NBlockChuck* chuck = side.machine->GetChuck();
    NUIIntParam& level = NUserManagement::GetInstance()->UserLevel;
    auto page = Published();
    const std::string extend = diagtest::ButtonText(page, chuck, chuck->GetExtendCommand());
    const std::string retract = diagtest::ButtonText(page, chuck, chuck->GetRetractCommand());
    ASSERT_FALSE(extend.empty());
    // When this test runs alone, Side() has only just built the machine side, so the cycle gets up
    // to a minute to become ready.
    ASSERT_TRUE(
        WaitUntil([&] { return side.status->CycleState.GetValue() == "DIAGNOSTICS_READY"; }, std::chrono::seconds(60)));
    // The later checks need a retracted chuck at the start: the refused press must leave this
    // false and the accepted one must turn it true.
    ASSERT_FALSE(chuck->mIsExtended.GetValue());

    // The peer presses as the panel does; a press the bridge drops as too close to the
    // last one is pressed again.
    auto PressUntil = [&](const std::string& text, const std::function<bool()>& done) {
        for (int press = 0; press < 10; ++press)
        {
            mPanel->peer->Send("amqp://system_Command_Value", text);
            // A new press goes out only when the chuck has not got there within three seconds, so
            // ten presses give up after about 30 seconds.
            if (WaitUntil(done, std::chrono::seconds(3)))
                return true;
        }
        return false;
    };
    {
        level.SetValue(0);
        // The tap is in place before the press so that the refusal cannot pass unseen. Waiting for
        // its line also proves that the press arrived, which a chuck that stays still would not
        // show.
        hmitest::TraceTap trace;
        mPanel->peer->Send("amqp://system_Command_Value", extend);
        ASSERT_TRUE(trace.WaitFor("Refused command " + extend));
    }
    EXPECT_FALSE(chuck->mIsExtended.GetValue());
    // A refused press must not leave a part command with the cycle either.
    EXPECT_EQ(side.cycle->mCommandObject.mPartCommand, nullptr);

    level.SetValue(1);
    ASSERT_TRUE(PressUntil(extend, [&] { return chuck->mIsExtended.GetValue(); }));
    ASSERT_TRUE(PressUntil(retract, [&] { return !chuck->mIsExtended.GetValue(); }));
    ASSERT_TRUE(WaitUntil([&] { return side.status->CycleState.GetValue() == "DIAGNOSTICS_READY"; }));
    EXPECT_EQ(side.interface->Command.GetValue(), "");
    // The diagnostics screen stays: no screen message after a part command.
    EXPECT_TRUE(side.messages->Screens().empty());
    // The level belongs to the shared NUserManagement instance and outlasts this test, so it goes
    // back to 0.
    level.SetValue(0);
}
