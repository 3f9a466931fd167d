// The home page's log-in block: what it carries when the page is published, and a
// log-in and log-out played by the panel peer.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "NThread.h"
#include "NUserManagement.h"
#include "NUxUserManagement.h"
#include "PanelTest.h"

using hmitest::WaitUntil;

namespace
{
const std::string kPrefix = "amqp://usrwidget_Management__";

TEST(UserManagementWidgetTest, FieldsCarryTheUserManagementsValuesUnderTheirUris)
{
    NUserManagement* users = NUserManagement::GetInstance();
    // The tap is set up before the widget, so that a line traced while the widget is being built
    // is still caught.
    hmitest::TraceTap trace;
    NUxUserManagement widget(users, "amqp://usrwidget");
    EXPECT_TRUE(trace.WaitFor("NUxUserManagement::Initialize for amqp://usrwidget_Management_ & "));

    EXPECT_EQ(widget.header.value, "User Management");
    EXPECT_EQ(widget.header.value_URI, kPrefix + "UserManagement_Value");
    // Stops the test here if the list has another size, since items[2] below would then read past
    // its end.
    ASSERT_EQ(widget.userSelection.items.size(), 3u);
    EXPECT_EQ(widget.userSelection.items[2].label.value, "Admin");
    EXPECT_EQ(widget.userSelection.currentUID.value_URI, kPrefix + "UserSelection_Value");
    EXPECT_EQ(widget.input.currentValue.value_URI, kPrefix + "Password_Value");
    EXPECT_TRUE(widget.input.keyPadEntry.value);
    // The keypad flag is carried as a plain value: its address is left unset, which __isset shows.
    EXPECT_FALSE(widget.input.keyPadEntry.__isset.value_URI);
    // Both buttons write their action values into the block's command value.
    const std::pair<const UxCommand*, std::string> buttons[] = {{&widget.buttonOk, "VERIFY"},
                                                                {&widget.buttonCancel, "CLOSE"}};
    // Both buttons write to the same address, so only the value written tells OK from CLOSE.
    for (const auto& button : buttons)
    {
        EXPECT_EQ(button.first->commandType, UxCommandType::SET_VALUE);
        EXPECT_EQ(button.first->value_URI, kPrefix + "Command_Value");
        EXPECT_EQ(button.first->valueData.value, button.second);
    }
    const std::pair<std::string, std::string> uris[] = {{widget.checkResult.value_URI, "CheckResult_Value"},
                                                        {widget.errorMessage.value_URI, "ErrorMsg_Value"},
                                                        {widget.showErrorMessage.value_URI, "ShowErrorMsg_Value"},
                                                        {widget.currentUserLevel.value_URI, "UserLevel_Value"}};
    for (const auto& uri : uris)
        EXPECT_EQ(uri.first, kPrefix + uri.second);
    // Compared with the parameter and not with a fixed number, because the instance is shared and
    // may hold a level set by an earlier test.
    EXPECT_EQ(widget.currentUserLevel.value, users->UserLevel.GetValue());

    // Without a user management the widget can still be built, but its header stays unset.
    NUxUserManagement empty(nullptr, "amqp://usrwidget_none");
    EXPECT_EQ(empty.header.value, "");
    EXPECT_FALSE(empty.__isset.header);
}

using UserManagementPanelTest = PanelTest;

// Each step waits for its effect before the next is sent, because the peer's writes take effect
// some time after Send returns.
TEST_F(UserManagementPanelTest, PanelLogsInAndOutButNeverWritesTheLevel)
{
    NUserManagement* users = NUserManagement::GetInstance();
    // The shared instance keeps its level between tests. Starting at 0 means the 1 awaited below
    // can only come from this log-in.
    users->UserLevel.SetValue(0);
    NUxUserManagement widget(users, "amqp://usrlogin");
    const std::string prefix = "amqp://usrlogin_Management__";

    mPanel->peer->Send(prefix + "UserSelection_Value", "1");
    ASSERT_TRUE(WaitUntil([&] { return users->UserSelection.GetId() == 1; }));
    mPanel->peer->Send(prefix + "Password_Value", "514066");
    ASSERT_TRUE(WaitUntil([&] { return users->Password.GetValue() == "514066"; }));
    // The press is played with the address and value the button itself carries, so the button's
    // wiring is tested along with the log-in.
    mPanel->peer->Send(widget.buttonOk.value_URI, widget.buttonOk.valueData.value);
    ASSERT_TRUE(WaitUntil([&] { return users->UserLevel.GetValue() == 1; }));
    EXPECT_EQ(Sent("usrlogin_Management__UserLevel"), std::make_pair(prefix + "UserLevel_Value", std::string("1")));

    // The panel cannot raise (or lower) the level by writing it, nor its default.
    hmitest::TraceTap trace;
    // Both writes use 2, which differs from the held level 1 and from the default 0, so an
    // accepted write would show in the checks below.
    mPanel->peer->Send(prefix + "UserLevel_Value", "2");
    mPanel->peer->Send(prefix + "UserLevel_DefaultValue", "2");
    EXPECT_TRUE(trace.WaitFor("refused a write of " + prefix + "UserLevel_Value: only the application sets it"));
    EXPECT_TRUE(trace.WaitFor("refused a write of " + prefix + "UserLevel_DefaultValue: only the application sets it"));
    // Read only after both refusals were traced; earlier, the old values could merely mean that
    // the writes had not been handled yet.
    EXPECT_EQ(users->UserLevel.GetValue(), 1);
    EXPECT_EQ(users->UserLevel.GetDefaultValue(), 0);

    // Back to Base: select it and press OK again (later ticks: past the spacing of
    // the writes above).
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    const uint64_t later = NThread::GetTickMs() + 100000;
    broker->ReceiveWrite(prefix + "UserSelection_Value", "0", later);
    ASSERT_TRUE(WaitUntil([&] { return users->UserSelection.GetId() == 0; }));
    broker->ReceiveWrite(widget.buttonOk.value_URI, "VERIFY", later);
    ASSERT_TRUE(WaitUntil([&] { return users->UserLevel.GetValue() == 0; }));
    // The answers to the refused writes above, the held level 1, may come first.
    std::pair<std::string, std::string> sent;
    // Skips repeats of "1" and stops at the first other value, which must be the "0" of the
    // log-out.
    do
        sent = Sent("usrlogin_Management__UserLevel_Value");
    while (sent.second == "1");
    EXPECT_EQ(sent, std::make_pair(prefix + "UserLevel_Value", std::string("0")));
    // Lets setters that are still running end before the local widget is destroyed.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}
} // namespace
