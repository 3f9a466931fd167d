// The cycle preferences page against the panel peer: the data tree of the preference
// groups, the saved-job history's buttons, and the DCS link buttons, which raise the
// host instance's requests or connect to a scripted lab host.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DcsSessionSupport.h"
#include "NBlockerCycleHostInstance.h"
#include "NBlockingPreferences.h"
#include "NCommPreferences.h"
#include "NCycleMessage.h"
#include "NDcsConnectionToHost.h"
#include "NDcsOptions.h"
#include "NJobStoragePreferences.h"
#include "NPreferences.h"
#include "NUIIntParam.h"
#include "PageCyclePreferences.h"
#include "PageTestMachine.h"
#include "PanelTest.h"
#include "peer/DcsPeer.h"

namespace
{
// Drives the cycle preferences page over the shared test machine and reads the effects in the
// published message, the page's data tree, the savedJobs folder, the host instance's request flags
// and the status's host connection. Commands written into the page are judged as soon as the write
// returns, those sent by the peer are waited for. Page, options and host instance are shared by
// the tests, so each test sets the link options and flags it relies on. The order of the tests
// matters too: the first counts six list items, and the second appends more to the same tree.
const char* const kPreferencesCommandUri = "amqp://page_cycle_preferences_Command_Value";

class CyclePreferencesPageTest : public PanelTest
{
protected:
    // Never started: the requests the page raises stay up for the test to read.
    static NBlockerCycleHostInstance& Host()
    {
        static NBlockerCycleHostInstance* host = new NBlockerCycleHostInstance();
        return *host;
    }

    static PageCyclePreferences& Page()
    {
        // The host instance is attached before anyone gets the page, because the listen commands
        // raise their requests on it. The page keeps a plain pointer to it, and neither is deleted
        // during the run.
        static PageCyclePreferences* page = [] {
            pagetest::MachineSide& side = pagetest::Machine();
            auto* built = new PageCyclePreferences(side.machine, side.status, side.interface);
            built->mHostInstance = &Host();
            return built;
        }();
        return *page;
    }

    static NPreferences& Preferences() { return *pagetest::Machine().machine->mPreferences; }
    static NCommPreferences& Comm() { return *Preferences().mCommPreferences; }

    // Clears the same six flags that Requests reads, so that what is found after a command comes
    // from that command. A flag added to one of the two lists belongs in the other as well.
    static void LowerRequests()
    {
        NBlockerCycleHostInstance& host = Host();
        for (auto* flag :
             {&host.mConnectSerialRequest, &host.mDisconnectSerialRequest, &host.mStartUdpServerRequest,
              &host.mRefuseEthernetRequest, &host.mConnectUsbSerialRequest, &host.mDisconnectUsbSerialRequest})
            flag->store(false);
    }

    // The raised requests by name.
    static std::vector<std::string> Requests()
    {
        NBlockerCycleHostInstance& host = Host();
        std::vector<std::string> raised;
        // The names come back in the order of this table, not in the order the requests were
        // raised. Stopping Ethernet first and serial second still reads as "disconnect serial",
        // "refuse ethernet".
        const std::pair<const char*, std::atomic<bool>*> flags[] = {
            {"connect serial", &host.mConnectSerialRequest}, {"disconnect serial", &host.mDisconnectSerialRequest},
            {"start udp", &host.mStartUdpServerRequest},     {"refuse ethernet", &host.mRefuseEthernetRequest},
            {"connect usb", &host.mConnectUsbSerialRequest}, {"disconnect usb", &host.mDisconnectUsbSerialRequest}};
        for (const auto& [name, flag] : flags)
            if (flag->load())
                raised.push_back(name);
        return raised;
    }

    // Directory iteration has no fixed order, hence the sort. It compares text, not job numbers,
    // so 17.job and 30.job come before 5.job in the expected lists. The path is relative and
    // depends on the working folder.
    static std::vector<std::string> SavedJobs()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("savedJobs"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The shared message is shown only while someone watches it, as the message page does.
struct MessageWatcher : NObserver
{
    // The message is handed this object's address, so the watcher must be destroyed before the
    // message. Being registered is all it is needed for, which is why its update does nothing.
    explicit MessageWatcher(NCycleMessage& message) : watched(message) { watched.AddObserver(this); }
    ~MessageWatcher() override { watched.RemoveObserver(this); }
    void UpdateObserver(NObservable*, void*) override {}
    NCycleMessage& watched;
};
} // namespace

TEST_F(CyclePreferencesPageTest, PublishedTreeHoldsEveryGroupWithItsTabs)
{
    PageCyclePreferences& page = Page();
    mPanel->connector->PublishPage(&page);
    auto message = mPanel->peer->Next("publishPage");
    // Messages with another id are passed over; an empty one stops the search and fails the
    // assertion.
    while (!message.empty() && message["id"] != "cyclepreferences")
        message = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(message.empty());

    // The tree follows the machine's preference groups: list item i shows group i, and its uid is
    // i + 1 as text. The history is item 1 and has uid "2".
    const std::string items = "pageDataTree.listItems.";
    const std::string history = items + "1.tabs.";
    const std::string comm = items + "2.tabs.";
    const std::string blocking = items + "3.tabs.0.groups.0.widgets.";
    NDcsOptions* serial = Comm().mSerialOptions;
    // Widget numbering depends on the kind of tab. A group's own tab starts at index 1, as the
    // history's settings and the blocking group show, while a sub-group's tab starts at 0 and
    // carries on into its second column, where the first widget has index 5.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageDataTree.selectedItemUid.value_URI", "amqp://page_cycle_preferences_selectedItemUid"},
        {items + "len", "6"},
        // The cycle root holds nothing: present, hidden and disabled.
        {items + "0.itemUid", "1"},
        {items + "0.itemIndex", "1"},
        {items + "0.itemLabel.value", "Cycle"},
        {items + "0.itemVisible.value", "false"},
        {items + "0.itemEnabled.value", "false"},
        {items + "0.selectedTabUid.value_URI", "amqp://page_cycle_preferences_Cycle_selectedtabUid"},
        {items + "0.tabs.len", "0"},
        // The history's settings tab goes behind its "History" tab.
        {items + "1.itemUid", "2"},
        {items + "1.itemLabel.value", "Job History Settings"},
        {items + "1.itemVisible.value", "true"},
        {history + "len", "2"},
        {history + "0.tabUid", "Job History Settings"},
        {history + "0.tabIndex", "99"},
        {history + "0.groups.len", "1"},
        {history + "0.groups.0.groupIndex", "0"},
        {history + "0.groups.0.col", "1"},
        {history + "0.groups.0.widgets.len", "8"},
        {history + "0.groups.0.widgets.0.index", "1"},
        {history + "1.tabUid", "History"},
        {history + "1.tabLabel.value", "History"},
        {history + "1.tabIndex", "2"},
        // Ten parameters of a sub-group: five per column, indexed from 0 across both.
        {history + "1.groups.len", "2"},
        {history + "1.groups.0.groupIndex", "1"},
        {history + "1.groups.1.groupIndex", "2"},
        {history + "1.groups.1.col", "2"},
        {history + "1.groups.0.widgets.len", "5"},
        {history + "1.groups.1.widgets.len", "5"},
        {history + "1.groups.0.widgets.0.index", "0"},
        {history + "1.groups.0.widgets.0.stringWidget.keyPadEntry.value", "true"},
        {history + "1.groups.0.widgets.3.actionWidget.valueData.value", "JOB_NEXT_JOB"},
        {history + "1.groups.0.widgets.3.actionWidget.value_URI", kPreferencesCommandUri},
        {history + "1.groups.1.widgets.0.index", "5"},
        {history + "1.groups.1.widgets.0.actionWidget.valueData.value", "JOB_VIEW"},
        // The link options are sub-groups of the communication preferences.
        {items + "2.itemLabel.value", "Comm Preferences"},
        {comm + "len", "3"},
        {comm + "0.tabUid", "Serial"},
        {comm + "0.tabIndex", "1"},
        {comm + "1.tabUid", "Ethernet"},
        {comm + "1.groups.0.groupIndex", "2"},
        {comm + "2.tabUid", "USB to Serial"},
        // The blocking preferences' special group.
        {items + "3.itemLabel.value", "Blocking Preferences"},
        {items + "3.tabs.0.groups.len", "1"},
        {blocking + "len", "7"},
        {blocking + "2.comboEntryWidget.label.value", "BF Seg \u2194"},
        {blocking + "2.index", "3"},
        {blocking + "3.comboEntryWidget.label.value", "BF Seg \u2195"},
        {blocking + "6.index", "7"},
        {blocking + "6.boolWidget.visible.value", "true"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
    // For these two only the kind of widget matters, a selection and a double, so it is enough
    // that the field exists, whatever its label says.
    EXPECT_EQ(message.count(blocking + "0.selectionWidget.label.value"), 1u);
    EXPECT_EQ(message.count(blocking + "5.doubleWidget.label.value"), 1u);

    // The serial link's buttons write their action values into the page's command.
    std::vector<std::string> actions;
    // Collects the values of the fields in the serial tab that end in
    // "actionWidget.valueData.value", which is 28 characters long. The size is compared first
    // because the subtraction is unsigned and would wrap for a shorter name. The list keeps the
    // message's own order of fields, in which Connect comes before Disconnect.
    for (const auto& [field, value] : message)
        if (field.rfind(comm + "0.", 0) == 0 && field.size() > 28 &&
            field.compare(field.size() - 28, 28, "actionWidget.valueData.value") == 0)
            actions.push_back(value);
    EXPECT_EQ(actions,
              (std::vector<std::string>{serial->Connect.GetActionValue(), serial->Disconnect.GetActionValue()}));

    // The other groups' own tabs: ten widgets in the first column, the rest in a second.
    NMachine* machine = pagetest::Machine().machine;
    // Items 0 to 3 were compared field by field above. For the others the parameter count decides:
    // 10 still gives one column, while 12 gives two, with ten widgets in the first.
    for (size_t i = 4; i < machine->mPreferenceGroups.mChildGroups.size(); ++i)
    {
        const size_t count = machine->mPreferenceGroups.mChildGroups[i]->mParameters.size();
        const std::string tab = items + std::to_string(i) + ".tabs.0.groups.";
        EXPECT_EQ(message[tab + "len"], count > 10 ? "2" : "1") << i;
        EXPECT_EQ(message[tab + "0.widgets.len"], std::to_string(std::min<size_t>(count, 10))) << i;
    }
}

TEST_F(CyclePreferencesPageTest, ColumnsSplitAfterTenOwnAndFiveSubGroupParameters)
{
    PageCyclePreferences& page = Page();
    // The bindings live for the run, so the group's parameters do as well.
    static NUtils::NParamGroup* group = [] {
        auto* built = new NUtils::NParamGroup("Ten", nullptr, 0);
        auto* sub = new NUtils::NParamGroup("Six", built, 0);
        // Indices 0 to 9 go to the group itself and 10 to 15 to its sub-group. Ten is the most
        // that one own column takes, and six is one more than a sub-group's column takes, so both
        // limits are met exactly.
        for (int i = 0; i < 16; ++i)
        {
            auto* param = new NUIIntParam();
            param->Init(i, 0, 100, "P" + std::to_string(i));
            (i < 10 ? built : sub)->Add(param);
        }
        return built;
    }();
    NUtils::NParamGroup empty("Empty", nullptr, 0);
    page.AddListItemAndTabForGroup(group);
    page.AddListItemAndTabForGroup(&empty);
    // A null group adds no item. The list therefore ends with "Ten" and "Empty", and the checks
    // below find "Ten" second from the end.
    page.AddListItemAndTabForGroup(nullptr);

    const auto& items = page.pageDataTree.listItems;
    ASSERT_GE(items.size(), 2u);
    const UxDataTreeListItem& item = items[items.size() - 2];
    // The uid is the item's index plus one. With six items there before, the size is now 8, "Ten"
    // is at index 6 and its uid is "7".
    EXPECT_EQ(item.itemUid, std::to_string(items.size() - 1));
    // The sub-group's six parameters must not be counted among the group's own; with sixteen of
    // them the expected columns would be different.
    ASSERT_EQ(group->mParameters.size(), 10u);
    // Ten own parameters stay in one column; the sub-group's six take two.
    ASSERT_EQ(item.tabs.size(), 2u);
    EXPECT_EQ(item.tabs[0].groups.size(), 1u);
    EXPECT_EQ(item.tabs[0].groups[0].widgets.size(), 10u);
    ASSERT_EQ(item.tabs[1].groups.size(), 2u);
    EXPECT_EQ(item.tabs[1].groups[0].widgets.size(), 5u);
    ASSERT_EQ(item.tabs[1].groups[1].widgets.size(), 1u);
    // The sixth parameter of the sub-group: counted from 0 across both columns, it has index 5
    // although it is the first in its column.
    EXPECT_EQ(item.tabs[1].groups[1].widgets[0].index, 5);
    EXPECT_EQ(item.tabs[1].tabIndex, 2);

    // An eleventh own parameter opens the second column.
    auto* eleventh = new NUIIntParam();
    eleventh->Init(0, 0, 1, "P11");
    group->Add(eleventh);
    // Adding the same group again appends a new item and leaves the earlier one as it is. The new
    // item is the last, which moves "Empty" to second from the end. The references taken before
    // the list grew are not used after this point.
    page.AddListItemAndTabForGroup(group);
    const UxDataTreeListItem& grown = page.pageDataTree.listItems.back();
    ASSERT_EQ(grown.tabs[0].groups.size(), 2u);
    EXPECT_EQ(grown.tabs[0].groups[0].widgets.size(), 10u);
    ASSERT_EQ(grown.tabs[0].groups[1].widgets.size(), 1u);
    // In a group's own tab the index starts again at 1 in the second column, unlike in a
    // sub-group's tab, where it runs on.
    EXPECT_EQ(grown.tabs[0].groups[1].widgets[0].index, 1);
    EXPECT_EQ(grown.tabs[0].groups[1].col, widgetGroupUseCol::SECOND_COL);

    // A group without parameters still gets its item, so that later items keep their place, but it
    // is hidden, disabled and without tabs, like the cycle root in the published tree.
    const UxDataTreeListItem& emptyItem = page.pageDataTree.listItems[page.pageDataTree.listItems.size() - 2];
    EXPECT_EQ(emptyItem.itemLabel.value, "Empty");
    EXPECT_FALSE(emptyItem.itemVisible.value);
    EXPECT_FALSE(emptyItem.itemEnabled.value);
    EXPECT_TRUE(emptyItem.tabs.empty());
}

TEST_F(CyclePreferencesPageTest, HistoryButtonsBrowseViewProtectAndDelete)
{
    PageCyclePreferences& page = Page();
    NJobStoragePreferences& history = *Preferences().mJobStoragePreferences;
    NBlockerCycle& cycle = *pagetest::Machine().cycle;
    // The steps below need an order in which job 17 comes directly after job 5.
    history.SortOrder.GoToID(1, NListParam::CHANGE_SELECTED);
    // The _p at the end of a name marks a protected job, so 17 starts protected and the other two
    // do not.
    for (const char* name : {"5.job", "17_p.job", "30.job"})
        std::ofstream(std::string("savedJobs/") + name) << "JOB=" << name << "\r\n";
    // The history's own thread lists the folder.
    ASSERT_TRUE(hmitest::WaitUntil(
        [&] {
            // The history's thread changes this list while the test looks at it, so its size is
            // read only under the list's lock.
            std::lock_guard<std::recursive_mutex> lock(history.mListLock);
            return history.mNumberList.size() == 3;
        },
        std::chrono::seconds(20)));
    // The search field makes the first job the current one.
    history.JobNumberSearch.SetValue("5");
    ASSERT_EQ(history.JobNumber.GetValue(), "5");

    // A press on the panel moves on to the next job.
    mPanel->peer->Send(kPreferencesCommandUri, "JOB_NEXT_JOB");
    ASSERT_TRUE(hmitest::WaitUntil([&] { return history.JobNumber.GetValue() == "17"; }));
    // The press's thread sets the job's protection after its number.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    EXPECT_TRUE(history.Protected.GetValue());
    EXPECT_TRUE(hmitest::WaitUntil([&] { return page.Command.GetValue().empty(); }));

    // View hands the cycle the job's path with command 2.
    NCycleCommand* command = cycle.GetCommand();
    // Lowered first, so that finding it raised can only be the work of JOB_VIEW, and lowered again
    // afterwards so that no command is left waiting on the shared cycle.
    command->newCommand.SetValue(false);
    page.Command.SetValue("JOB_VIEW");
    EXPECT_TRUE(command->newCommand.GetValue());
    EXPECT_EQ(command->commandId.GetValue(), 2);
    EXPECT_EQ(command->stringParameterA.GetValue(), "savedJobs/17_p.job");
    command->newCommand.SetValue(false);

    // The protection is kept in the file name, so toggling renames the file: 17_p.job becomes
    // 17.job, and the second press brings the suffix back. Only the current job is touched.
    page.Command.SetValue("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_EQ(SavedJobs(), (std::vector<std::string>{"17.job", "30.job", "5.job"}));
    EXPECT_FALSE(history.Protected.GetValue());
    page.Command.SetValue("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_EQ(SavedJobs(), (std::vector<std::string>{"17_p.job", "30.job", "5.job"}));

    // Needs job 17 protected again by the second toggle: 5 and 30 go and 17_p.job stays. Deleting
    // all then takes the protected job as well. In the reverse order the first command would have
    // nothing left to tell apart.
    page.Command.SetValue("JOB_DELETE_UNPROTECTED");
    EXPECT_EQ(SavedJobs(), std::vector<std::string>{"17_p.job"});
    page.Command.SetValue("JOB_DELETE_ALL");
    EXPECT_TRUE(SavedJobs().empty());
}

TEST_F(CyclePreferencesPageTest, ListenButtonsRaiseTheHostInstanceRequests)
{
    PageCyclePreferences& page = Page();
    HmiCycleInterface& interface = *pagetest::Machine().interface;
    NDcsOptions* serial = Comm().mSerialOptions;
    NDcsOptions* ethernet = Comm().mEthernetOptions;
    NDcsOptions* usb = Comm().mUsbSerialOptions;
    serial->PortEnabled.SetValue(true);
    ethernet->PortEnabled.SetValue(true);
    // One press: the command, the options and port type prepared for it, the requests it must
    // raise and the connected state expected afterwards.
    struct Case
    {
        const char* command;
        NDcsOptions* options;
        int port;
        std::vector<std::string> raised;
        bool connected;
    };
    // The link's name in the command and the port type decide together. "Serial" and "USB to
    // Serial" both run on the serial port type but raise different requests, and with no port type
    // even a known name raises none.
    const Case cases[] = {
        {"HOST_START_LISTEN_Ethernet", ethernet, NDcsOptions::PORT_ETHERNET, {"start udp"}, true},
        {"HOST_STOP_LISTEN_Ethernet", ethernet, NDcsOptions::PORT_ETHERNET, {"refuse ethernet"}, false},
        {"HOST_START_LISTEN_Serial", serial, NDcsOptions::PORT_SERIAL, {"connect serial"}, true},
        {"HOST_STOP_LISTEN_Serial", serial, NDcsOptions::PORT_SERIAL, {"disconnect serial"}, false},
        {"HOST_START_LISTEN_USB to Serial", usb, NDcsOptions::PORT_SERIAL, {"connect usb"}, true},
        {"HOST_STOP_LISTEN_USB to Serial", usb, NDcsOptions::PORT_SERIAL, {"disconnect usb"}, false},
        // Neither serial nor Ethernet: only the panel comes back to this page.
        {"HOST_START_LISTEN_Serial", serial, NDcsOptions::PORT_NONE, {}, false},
        {"HOST_START_LISTEN_Other", serial, NDcsOptions::PORT_SERIAL, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command + std::string(" port ") + std::to_string(c.port));
        // Leaving a port type can raise a stop request of its own, as the steps after this loop
        // show. The port is therefore set before the flags are lowered, or the row that puts
        // Serial on no port could count "disconnect serial" as the command's doing.
        c.options->ConnectionPortType.GoToID(c.port, NListParam::CHANGE_SELECTED);
        c.options->ConnectedToHost.SetValue(false);
        LowerRequests();
        interface.CurrentPage.SetValue("home");
        page.Command.SetValue(c.command);
        EXPECT_EQ(page.Command.GetValue(), "");
        EXPECT_EQ(Requests(), c.raised);
        // The USB rows are judged by their requests alone, so their connected column is not
        // compared. For the other links Connect and Disconnect are opposites: whichever fits the
        // connected state is enabled. That is checked only where the press raised a request.
        if (c.options != usb)
        {
            EXPECT_EQ(c.options->ConnectedToHost.GetValue(), c.connected);
            if (!c.raised.empty())
            {
                EXPECT_EQ(c.options->Connect.mEnabled, !c.connected);
                EXPECT_EQ(c.options->Disconnect.mEnabled, c.connected);
            }
        }
        // A start press for a known link brings the panel back to this page, even when it raised
        // nothing because the port type is none. Stop presses and the unknown link leave the panel
        // on "home".
        const bool listened = std::string(c.command).find("START") != std::string::npos &&
                              std::string(c.command).find("Other") == std::string::npos;
        EXPECT_EQ(interface.CurrentPage.GetValue(), listened ? "cyclepreferences" : "home");
    }

    // Switching a link off, or changing its port, stops both of its roles.
    ethernet->ConnectionPortType.GoToID(NDcsOptions::PORT_ETHERNET, NListParam::CHANGE_SELECTED);
    // Set by hand, so that the check after switching the port off can see the page clear it.
    ethernet->ConnectedToHost.SetValue(true);
    LowerRequests();
    ethernet->PortEnabled.SetValue(false);
    EXPECT_EQ(Requests(), std::vector<std::string>{"refuse ethernet"});
    EXPECT_FALSE(ethernet->ConnectedToHost.GetValue());
    LowerRequests();
    ethernet->PortEnabled.SetValue(true);
    EXPECT_TRUE(Requests().empty());
    serial->ConnectionPortType.GoToID(NDcsOptions::PORT_SERIAL, NListParam::CHANGE_SELECTED);
    serial->ConnectedToHost.SetValue(true);
    LowerRequests();
    // Ethernet's connected flag is already false here, yet leaving its port type still raises
    // "refuse ethernet". The request follows from the port type being left, not from the flag.
    ethernet->ConnectionPortType.GoToID(NDcsOptions::PORT_NONE, NListParam::CHANGE_SELECTED);
    serial->ConnectionPortType.GoToID(NDcsOptions::PORT_NONE, NListParam::CHANGE_SELECTED);
    // Each stops the role it served on the port type it had, not on the new one.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"disconnect serial", "refuse ethernet"}));
    EXPECT_FALSE(serial->ConnectedToHost.GetValue());
    LowerRequests();
    // Coming from no port type there is no role to stop, so the change raises nothing.
    serial->ConnectionPortType.GoToID(NDcsOptions::PORT_SERIAL, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(Requests().empty());

    // The panel's press takes the same road.
    ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_HOST, NListParam::CHANGE_SELECTED);
    ethernet->ConnectionPortType.GoToID(NDcsOptions::PORT_ETHERNET, NListParam::CHANGE_SELECTED);
    ethernet->Connect.SetEnabled(true);
    LowerRequests();
    // One press is enough.
    mPanel->peer->Send(kPreferencesCommandUri, ethernet->Connect.GetActionValue());
    EXPECT_TRUE(hmitest::WaitUntil([&] { return Host().mStartUdpServerRequest.load(); }));
}

TEST_F(CyclePreferencesPageTest, HostConnectFollowsTheLabHostConnection)
{
    PageCyclePreferences& page = Page();
    pagetest::MachineSide& side = pagetest::Machine();
    MessageWatcher watcher(side.cycle->GetMessage());
    NDcsOptions* ethernet = Comm().mEthernetOptions;
    ethernet->PortEnabled.SetValue(true);
    ethernet->ConnectionPortType.GoToID(NDcsOptions::PORT_ETHERNET, NListParam::CHANGE_SELECTED);
    ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_DEVICE, NListParam::CHANGE_SELECTED);
    ethernet->Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
    // The page is the calling side in this test: address and port are taken from the options, so
    // both must be in place before the connect command is written.
    ethernet->IpAddress.SetValue("127.0.0.1");

    // Port 0 lets the system pick a free port, and the peer then tells which one it got.
    DcsPeer::Peer host("host", {"--listen", "0"});
    const unsigned short port = host.ListeningPort();
    ASSERT_NE(port, 0);
    ethernet->Port.SetValue(port);
    page.Command.SetValue("CONNECT_TO_HOST_Ethernet");
    // The connection is made before the write to Command returns, so it can be read without
    // waiting. The peer works at its own pace, which is why its receipt of the INI request is
    // waited for.
    EXPECT_NE(side.status->GetHostConnection(true), nullptr);
    EXPECT_TRUE(ethernet->ConnectedToHost.GetValue());
    EXPECT_FALSE(ethernet->Connect.mEnabled);
    EXPECT_TRUE(ethernet->Disconnect.mEnabled);
    EXPECT_EQ(side.interface->CurrentPage.GetValue(), "cyclepreferences");
    EXPECT_TRUE(host.WaitFor("RECV REQ=INI").has_value());

    // The cycle's download and the production page's save use the link on their
    // threads while the panel drops it: each holds its own copy until it is done.
    std::atomic<bool> dropped{false};
    std::atomic<int> uses{0};
    std::thread user([&] {
        // The count covers every pass, with or without a link. Its second condition forces at
        // least one pass even if the drop is over before this thread gets to run.
        while (!dropped || uses == 0)
        {
            // Once the drop has gone through, null is the expected answer, so only a link that was
            // really obtained is examined.
            if (const auto link = side.status->GetHostConnection(true))
            {
                EXPECT_EQ(link->GetOptions(), ethernet);
            }
            ++uses;
        }
    });
    // Must not be an ASSERT: returning from the test here would destroy a thread that has not been
    // joined, which ends the whole program.
    EXPECT_TRUE(hmitest::WaitUntil([&] { return uses > 0; }));
    page.Command.SetValue("DISCONNECT_FROM_HOST_Ethernet");
    // Set only after the command has returned, so that the thread keeps taking the link during the
    // whole drop. The join comes before the checks and before the locals the thread refers to go
    // away.
    dropped = true;
    user.join();
    EXPECT_EQ(side.status->GetHostConnection(true), nullptr);
    EXPECT_FALSE(ethernet->ConnectedToHost.GetValue());
    EXPECT_TRUE(ethernet->Connect.mEnabled);

    // Nobody listens: the link stays unconnected and the page shows it.
    ethernet->Port.SetValue(DcsSession::FreePort());
    page.Command.SetValue("CONNECT_TO_HOST_Ethernet");
    // A failed connect leaves no link in the status, and the buttons are those of an unconnected
    // link: Connect can be pressed again and Disconnect cannot.
    EXPECT_EQ(side.status->GetHostConnection(true), nullptr);
    EXPECT_FALSE(ethernet->ConnectedToHost.GetValue());
    EXPECT_TRUE(ethernet->Connect.mEnabled);
    EXPECT_FALSE(ethernet->Disconnect.mEnabled);
    EXPECT_EQ(side.interface->CurrentPage.GetValue(), "cyclepreferences");
}
