// The home page against the panel peer: its structure, the log-in following the
// user level, and the set-up and reset commands that reach the cycle only for a
// technician while the cycle is ready.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NTray.h"
#include "NUserManagement.h"
#include "PageHome.h"
#include "PageTestMachine.h"
#include "PanelTest.h"

namespace
{
// Publishes one home page to the panel peer and compares the fields that arrive, then writes
// command texts into that page and reads what the cycle's command object holds afterwards. The
// user level and the cycle state are set before a text is written, because they decide whether it
// gets through. Page, machine and cycle are shared by both tests, so the second one resets the
// command fields before it reads them and ends at user level 0.
class HomePageTest : public PanelTest
{
protected:
    static PageHome& Home()
    {
        // Built on the first call and not deleted, so the bindings the page registers stay valid
        // for the rest of the run.
        static PageHome* page = new PageHome(pagetest::Machine().machine, pagetest::Machine().cycle);
        return *page;
    }
};
} // namespace

TEST_F(HomePageTest, PublishedPageCarriesNavigationVersionSetupAndLogIn)
{
    PageHome& home = Home();
    mPanel->connector->PublishPage(&home);
    auto page = mPanel->peer->Next("publishPage");
    // Messages of other pages may come first and are skipped. An empty message ends the loop too,
    // so a page that does not arrive fails the assertion below instead of looping forever.
    while (!page.empty() && page["id"] != "home")
        page = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(page.empty());
    // In these rows commandType 0 goes with a newPageId, commandType 2 with a value_URI and the
    // text to write there. Button9 names two commands: RESET_MACHINE as its eventId, SETUP_MACHINE
    // as its value.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageHome.version.value", "1.7.0~alpha.1"},
        {"pageHome.button1.newPageId", "production"},
        {"pageHome.button1.label.value", "Production"},
        {"pageHome.button2.newPageId", "diagnostic"},
        {"pageHome.button2.iconTouched.value", "file://icons/manual_touch.svg"},
        {"pageHome.button3.newPageId", "maintenance"},
        {"pageHome.button4.newPageId", "cyclepreferences"},
        {"pageHome.buttonA.newPageId", "logs"},
        {"pageHome.buttonB.newPageId", "user"},
        {"pageHome.buttonC.newPageId", "support"},
        {"pageHome.button5.commandType", "0"},
        {"pageHome.button5.newPageId", "cyclemessage"},
        {"pageHome.button5.label.value", "CycleMessage"},
        {"pageHome.button5.iconRunning.value", "file://icons/manual.svg"},
        {"pageHome.button9.commandType", "2"},
        {"pageHome.button9.eventId", "RESET_MACHINE"},
        {"pageHome.button9.valueData.value", "SETUP_MACHINE"},
        {"pageHome.button9.value_URI", "amqp://pagehome_Command_Value"},
        {"pageHome.button9.label.value", "Setup Machine"},
        {"pageHome.button9.visible.value_URI", "amqp://pagehome_setup_ShowSetup_Value"},
        {"pageHome.button9.disable.value_URI", "amqp://pagehome_resetbtn_CycleRunning_Value"},
        {"pageHome.buttonPower.newPageId", "exit"},
        {"pageHome.buttonPower.iconNormal.value", "file://icons/shutDown.svg"},
        {"pageHome.buttonPower.label.value", ""},
        {"pageHome.inactivityTimeout.value", "120"},
        {"pageHome.inactivityTimeout.value_URI", "amqp://pagehome__InactivityTimeout_Value"},
        {"pageHome.birdviewTimeout.value", "5"},
        {"pageHome.userMgmt.header.value", "User Management"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(page[field], value) << field;
    // Counting the key tells a field that was left out from one sent with an empty value.
    EXPECT_EQ(page.count("pageHome.button6.commandType"), 0u);
    EXPECT_EQ(pagetest::Machine().machine->mMachineParts->mSoftwareVersion.GetValue(), "1.7.0~alpha.1");
}

TEST_F(HomePageTest, SetupFollowsTheUserLevelAndReachesTheReadyCycleOnlyForATechnician)
{
    PageHome& home = Home();
    NBlockerCycle* cycle = pagetest::Machine().cycle;
    NCycleCommand* command = cycle->GetCommand();

    // This is the value that button9's visible field is bound to in the published page.
    NotifyUserLevel(1);
    EXPECT_EQ(Sent("pagehome_setup_ShowSetup_Value").second, "true");
    NotifyUserLevel(0);
    EXPECT_EQ(Sent("pagehome_setup_ShowSetup_Value").second, "false");

    struct Case
    {
        int level;
        const char* state;
        const char* text;
        int sent;         // -1: nothing
        const char* left; // the command value afterwards
    };
    // The first row stands twice: the value went back to empty, so the same press acts again.
    // CALIBRATION_READY shows that a state merely containing READY is not enough. Refused set-up
    // and reset texts are cleared as well, while SHUTDOWN, which the page does not take, stays in
    // the value.
    const std::vector<Case> cases{
        {1, "READY", "SETUP_MACHINE", 9, ""},     {1, "READY", "SETUP_MACHINE", 9, ""},
        {1, "READY", "RESET_MACHINE", 11, ""},    {1, "CALIBRATION_READY", "SETUP_MACHINE", -1, ""},
        {0, "READY", "SETUP_MACHINE", -1, ""},    {0, "READY", "RESET_MACHINE", -1, ""},
        {1, "READY", "SHUTDOWN", -1, "SHUTDOWN"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at level " + std::to_string(c.level) + " in " + c.state);
        NotifyUserLevel(c.level);
        pagetest::Machine().status->CycleState.SetValue(c.state);
        command->newCommand.SetValue(false);
        // No command has the id -1, so a refused row must still show it: level 0 with
        // SETUP_MACHINE ends with newCommand false and commandId -1.
        command->commandId.SetValue(-1);
        home.Command.SetValue(c.text);
        EXPECT_EQ(home.Command.GetValue(), c.left);
        EXPECT_EQ(command->newCommand.GetValue(), c.sent >= 0);
        EXPECT_EQ(command->commandId.GetValue(), c.sent >= 0 ? c.sent : -1);
        // The SHUTDOWN row leaves its text behind; the next write has to start from an empty
        // value.
        home.Command.SetValue("");
    }

    // The press from the panel takes the same road.
    NotifyUserLevel(1);
    pagetest::Machine().status->CycleState.SetValue("READY");
    command->newCommand.SetValue(false);
    mPanel->peer->Send("amqp://pagehome_Command_Value", "SETUP_MACHINE");
    // The panel's write arrives on another thread, hence the wait. The id is read right after it,
    // so it must be in place before newCommand turns true; the last row left it at -1, so a 9
    // comes from this press.
    EXPECT_TRUE(hmitest::WaitUntil([&] { return command->newCommand.GetValue(); }));
    EXPECT_EQ(command->commandId.GetValue(), 9);
    NotifyUserLevel(0);
}
