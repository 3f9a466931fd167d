/*
 * Builds the panel page for the machine's preferences and carries out the commands its buttons
 * send. CreatePage turns each preference group into a list item, its parameters and sub-groups
 * into tabs, and their parameters into widgets in one or two columns. Buttons write a text into
 * the shared Command parameter; UpdateObserver picks it up, empties it and passes it to
 * HandleCommand, which works on stored jobs, the host connection or the device connection. Host
 * connections are attempted within the call, while device connections are only requested through
 * flags on the host instance. The page also watches the serial and Ethernet links and closes
 * connections when a port is disabled or changes type.
 */
#include "PageCyclePreferences.h"

#include <cstdio>
#include <exception>

#include "CONNECT_TO_HOST.h"
#include "HmiCycleInterface.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleHostInstance.h"
#include "NBlockerCycleStatus.h"
#include "NBlockingPreferences.h"
#include "NCommPreferences.h"
#include "NDcsConnectionToHost.h"
#include "NDcsOptions.h"
#include "NJobStoragePreferences.h"
#include "NMachine.h"
#include "NParam.h"
#include "NParamGroup.h"
#include "NPreferences.h"
#include "NUxFields.h"
#include "NUxGenerator.h"
#include "PageFrame.h"

// Prefix of the URIs built here; item, tab and group names are appended to it with underscores.
const char* const PageCyclePreferences::kBaseUri = "amqp://page_cycle_preferences";

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
// The cycle command that carries the path of a saved job to view.
constexpr int kViewJobCommand = 2;
// Own parameters per column of a group's own tab, and per column of a sub-group's tab.
constexpr size_t kOwnColumnSize = 10;
constexpr size_t kSubColumnSize = 5;
// Compared with a group's display name as a whole, so a change to that name must be made here too.
const char* const kJobHistoryLabel = "Job History Settings";

// Gives a text that starts empty and has its value bound to the URI; the selected item and
// selected tab use it.
UxString ValueAt(const std::string& uri)
{
    UxString text = Text("");
    text.__set_value_URI(uri);
    return text;
}

// The result is more than a label: it also goes into tab ids and widget URIs, so changing a root
// group's label changes those as well.
std::string DisplayName(NUtils::NParamGroup* group)
{
    return group->GetName() == "root" ? group->mDisplayLabel : group->GetName();
}

// The name serves as both id and label. The two columns of a tab therefore share them and differ
// only in index and column.
UxWidgetGroup WidgetGroup(const std::string& name, int index, widgetGroupUseCol::type column)
{
    UxWidgetGroup group;
    group.groupUid = name;
    group.__set_groupIndex(static_cast<int16_t>(index));
    group.__set_groupLabel(Text(name));
    group.__set_groupVisible(Flag(true));
    group.__set_groupEnabled(Flag(true));
    group.__set_col(column);
    return group;
}

// Tab indexes start at 1, because the size is read before the push. The returned reference points
// into the item's vector and holds only until the next tab is added.
UxDataTreeTab& AddTab(UxDataTreeListItem& item, const std::string& name)
{
    UxDataTreeTab tab;
    tab.tabUid = name;
    tab.__set_tabIndex(static_cast<int16_t>(item.tabs.size() + 1));
    tab.__set_tabLabel(Text(name));
    tab.__set_tabVisible(Flag(true));
    tab.__set_tabEnabled(Flag(true));
    item.tabs.push_back(tab);
    return item.tabs.back();
}

// The search field takes its number from the panel's key pad.
void ApplyKeyPad(UxWidget& widget, NParam* param, NJobStoragePreferences* history)
{
    // The parameter is recognised by its address, not its name. The null test comes first because
    // the address is formed through the history pointer.
    if (history != nullptr && param == &history->JobNumberSearch)
        widget.stringWidget.__set_keyPadEntry(Flag(true));
}

// First button enabled and second disabled (connect), or the other way round.
void SetButtons(NDcsOptions* options, bool connectState)
{
    options->Connect.SetEnabled(connectState);
    options->Disconnect.SetEnabled(!connectState);
}
} // namespace

PageCyclePreferences_Language::PageCyclePreferences_Language()
    : NWLanguageDefinition(PageFrame::kTextModule, "PageCyclePreferences")
{
}

void PageCyclePreferences_Language::DefineText() {}

// The interface may be null. The cycle is then null too, and ViewJob, ShowPage and
// HandleHostConnect each check for that.
PageCyclePreferences::PageCyclePreferences(NMachine* machine, NBlockerCycleStatus* status, HmiCycleInterface* interface)
    : NWLanguage(PageFrame::LoadTexts<PageCyclePreferences_Language>("PageCyclePreferences")), mMachine(machine),
      mStatus(status), mCycle(interface != nullptr ? interface->GetCycle() : nullptr), mInterface(interface)
{
    CreatePage();
}

PageCyclePreferences::~PageCyclePreferences()
{
    // Undoes the registrations made in CreatePage, so that no later change notifies a destroyed
    // page.
    Command.RemoveObserver(this);
    for (NDcsOptions* options : {mSerial, mEthernet})
    {
        if (options == nullptr)
            continue;
        options->PortEnabled.RemoveObserver(this);
        options->ConnectionPortType.RemoveObserver(this);
    }
    // Created in CreatePage and owned by the page. It was built on Command, so it goes while
    // Command still exists.
    delete mCommandBinding;
}

void PageCyclePreferences::CreatePage()
{
    __set_id("cyclepreferences");
    // Replaces the whole tree, so it has to come before the selected item's URI and the list items
    // are written into it.
    __set_pageDataTree(UxPageDataTree());
    Command.Init("", "Command");
    // The binding must exist before the groups are walked, since every button of a sub-group is
    // converted with it.
    mCommandBinding = new NUxString(&Command, kBaseUri);
    Command.AddObserver(this);
    pageDataTree.__set_selectedItemUid(ValueAt(std::string(kBaseUri) + "_selectedItemUid"));
    if (mMachine == nullptr)
        return;
    // Without a machine the page keeps an empty tree. With a machine but no preferences the groups
    // are still listed, but no link is watched.
    for (NUtils::NParamGroup* group : mMachine->mPreferenceGroups.mChildGroups)
        AddListItemAndTabForGroup(group);
    if (mMachine->mPreferences == nullptr)
        return;
    mSerial = mMachine->mPreferences->mCommPreferences->mSerialOptions;
    mEthernet = mMachine->mPreferences->mCommPreferences->mEthernetOptions;
    // The port types are noted before the observers are added, so the first change already finds
    // the type that was in use before it.
    mSerialPortType = mSerial->ConnectionPortType.GetId();
    mEthernetPortType = mEthernet->ConnectionPortType.GetId();
    for (NDcsOptions* options : {mSerial, mEthernet})
    {
        options->PortEnabled.AddObserver(this);
        options->ConnectionPortType.AddObserver(this);
    }
}

// Adds one list item for the group: a tab for its own parameters, if it has some, then a tab for
// each sub-group. A null group adds nothing.
void PageCyclePreferences::AddListItemAndTabForGroup(NUtils::NParamGroup* group)
{
    if (group == nullptr)
        return;
    NPreferences* preferences = mMachine != nullptr ? mMachine->mPreferences : nullptr;
    NBlockingPreferences* blocking = preferences != nullptr ? preferences->mBlockingPreferences : nullptr;
    NJobStoragePreferences* history = preferences != nullptr ? preferences->mJobStoragePreferences : nullptr;
    const std::string name = DisplayName(group);

    // The reference stays valid through this call because no further list item is added in it. The
    // number is the size after adding, so the first item gets index 1 and id "1".
    pageDataTree.listItems.emplace_back();
    UxDataTreeListItem& item = pageDataTree.listItems.back();
    const int number = static_cast<int>(pageDataTree.listItems.size());
    item.__set_selectedTabUid(ValueAt(std::string(kBaseUri) + "_" + name + "_selectedtabUid"));
    item.itemUid = std::to_string(number);
    item.__set_itemIndex(static_cast<int16_t>(number));
    item.__set_itemLabel(Text(name));
    item.__set_itemVisible(Flag(true));
    item.__set_itemEnabled(Flag(true));
    std::printf("CreateCyclePreferences for : %s with # param %zu\n", name.c_str(), group->mParameters.size());

    if (!group->mParameters.empty())
    {
        UxDataTreeTab& tab = AddTab(item, name);
        UxWidgetGroup first = WidgetGroup(name, 0, widgetGroupUseCol::FIRST_COL);
        UxWidgetGroup second = WidgetGroup(name, 1, widgetGroupUseCol::SECOND_COL);
        // One of the four segment parameters in the group is enough to hand the whole tab to
        // AddBlockParams, which lays out a fixed set of widgets instead of walking the group's
        // list.
        bool blockOffsets = false;
        if (blocking != nullptr)
        {
            for (NParam* param : group->mParameters)
                blockOffsets = blockOffsets || param == &blocking->DefaultSegX || param == &blocking->BfSegInOut ||
                               param == &blocking->DefaultSegY || param == &blocking->BfSegUpDown;
        }
        if (blockOffsets)
        {
            AddBlockParams(first, second);
            tab.groups.push_back(first);
        }
        else
        {
            // The URI names item, tab and group in turn. On a group's own tab all three are the
            // display name; a sub-group's tab uses its own name in the middle and the parent's
            // plain name last.
            const std::string base = std::string(kBaseUri) + "_" + name + "_" + name + "_" + name;
            for (size_t i = 0; i < group->mParameters.size(); ++i)
            {
                NParam* param = group->mParameters[i];
                if (param == nullptr)
                    continue;
                // The column follows the position in the list, and a null entry still takes up its
                // position. With 12 parameters, positions 0 to 9 go to the first column and 10 and
                // 11 to the second.
                UxWidget& widget = PageFrame::AddWidget(i < kOwnColumnSize ? first : second, param, base);
                ApplyKeyPad(widget, param, history);
            }
            tab.groups.push_back(first);
            if (group->mParameters.size() > kOwnColumnSize)
                tab.groups.push_back(second);
        }
    }

    std::printf("CreateCyclePreferences for : %s with # group %zu\n", name.c_str(), group->mChildGroups.size());
    for (size_t n = 0; n < group->mChildGroups.size(); ++n)
    {
        NUtils::NParamGroup* sub = group->mChildGroups[n];
        if (sub == nullptr)
            continue;
        const std::string subName = sub->GetName();
        std::printf("[ %s , %s ]\n", subName.c_str(), sub->mDisplayLabel.c_str());
        UxDataTreeTab& tab = AddTab(item, subName);
        // Indexes move with n: the first sub-group's columns get 1 and 2, the next one's 2 and 3.
        // They overlap between tabs but differ within a tab.
        UxWidgetGroup first = WidgetGroup(subName, static_cast<int>(n) + 1, widgetGroupUseCol::FIRST_COL);
        UxWidgetGroup second = WidgetGroup(subName, static_cast<int>(n) + 2, widgetGroupUseCol::SECOND_COL);
        const std::string base = std::string(kBaseUri) + "_" + name + "_" + subName + "_" + group->GetName();
        for (size_t j = 0; j < sub->mParameters.size(); ++j)
        {
            NParam* param = sub->mParameters[j];
            if (param == nullptr)
                continue;
            UxWidget widget;
            // A button has no value to edit, so it becomes an action widget tied to the command
            // binding, through which its text reaches UpdateObserver. The type test is also what
            // justifies the downcast.
            if (param->GetType() == NParam::PARAM_UI_BUTTON)
            {
                std::printf("Create command widget for %s\n", param->GetName().c_str());
                widget.__set_actionWidget(
                    NUxGenerator::ConvertCommand(static_cast<NUIButtonParam*>(param), base, mCommandBinding));
            }
            else
                widget = NUxGenerator::ConvertParamToWidget(param, base);
            // The index runs on across both columns, so the second column starts at 5, not at 0.
            widget.__set_index(static_cast<int16_t>(j));
            ApplyKeyPad(widget, param, history);
            (j < kSubColumnSize ? first : second).widgets.push_back(widget);
        }
        // A sub-group without parameters keeps its tab, but the tab gets no widget groups.
        if (!sub->mParameters.empty())
        {
            tab.groups.push_back(first);
            if (sub->mParameters.size() > kSubColumnSize)
                tab.groups.push_back(second);
        }
    }

    // An empty group is hidden rather than left out, so its entry still counts in the numbering of
    // the items after it.
    if (group->mParameters.empty() && group->mChildGroups.empty())
    {
        item.itemVisible.value = false;
        item.itemEnabled.value = false;
    }
    // The history's own tab goes behind its "History" tab.
    if (name == kJobHistoryLabel && !item.tabs.empty())
        item.tabs.front().__set_tabIndex(99);
    std::fflush(stdout);
}

// Reached only when the caller found a segment parameter, which requires preferences and blocking
// preferences to exist; hence no null checks here. The second column is not filled, and the caller
// adds only the first.
void PageCyclePreferences::AddBlockParams(UxWidgetGroup& first, UxWidgetGroup&)
{
    NBlockingPreferences* blocking = mMachine->mPreferences->mBlockingPreferences;
    // Item and tab carry the group's display name, as its widget groups do.
    const std::string base =
        std::string(kBaseUri) + "_" + first.groupUid + "_" + first.groupUid + "_" + blocking->GetName();
    // Joins a value and its list of choices in one combo entry. The label is replaced before the
    // widget is handed to the group.
    const auto combo = [&](NParam* value, NListParam* list, const char* label) {
        UxWidget widget = NUxGenerator::ConvertParamsToWidget(value, list, base);
        widget.comboEntryWidget.label.value = label;
        PageFrame::AddWidget(first, widget);
    };
    PageFrame::AddWidget(first, &blocking->Single_Vision_Blocking, base);
    PageFrame::AddWidget(first, &blocking->Bifocal_Trifocal_Blocking, base);
    // The two labels differ only in their arrow: left-right for the X offset, up-down for the Y
    // offset.
    combo(&blocking->DefaultSegX, &blocking->BfSegInOut, "BF Seg \u2194");
    combo(&blocking->DefaultSegY, &blocking->BfSegUpDown, "BF Seg \u2195");
    PageFrame::AddWidget(first, &blocking->Progressive_Blocking, base);
    PageFrame::AddWidget(first, &blocking->DefaultCrosHeigght, base);
    PageFrame::AddWidget(first, &blocking->UseHostCalc, base);
}

// The subject's address decides what happened: a command text, a port switched on or off, or a
// changed port type.
void PageCyclePreferences::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &Command)
    {
        const std::string text = Command.GetValue();
        if (text.empty())
            return;
        std::printf("PageCyclePreferences::UpdateObserver\nCommand value to process %s\n", text.c_str());
        std::fflush(stdout);
        // The local text is a copy and survives the reset. Emptying Command first lets the same
        // button count as a change next time, and a notification caused by the reset ends at the
        // empty test above. Without a status the command is consumed but not carried out.
        Command.SetValue("");
        if (mStatus != nullptr)
            HandleCommand(text);
        return;
    }
    for (NDcsOptions* options : {mSerial, mEthernet})
    {
        if (options == nullptr)
            continue;
        // Only switching a port off acts here, and it closes both roles the link can serve, host
        // and device. Switching it on connects nothing by itself.
        if (subject == &options->PortEnabled && !options->PortEnabled.GetValue())
        {
            HandleHostDisconnect(options);
            HandleDeviceDisconnect(options);
        }
        else if (subject == &options->ConnectionPortType)
        {
            // The role served so far ran on the port type the link had before.
            std::atomic<int>& last = options == mSerial ? mSerialPortType : mEthernetPortType;
            // Stores the new type and fetches the old one in one step. If a link goes from serial
            // to Ethernet, the old type makes StopDevices request the serial disconnect; the
            // current type would refuse Ethernet instead and leave the serial side alone.
            const int before = last.exchange(options->ConnectionPortType.GetId());
            HandleHostDisconnect(options);
            StopDevices(options, before);
        }
    }
}

// Commands are recognised by parts of their text, and the tests run one after another.
// "DISCONNECT_FROM_HOST" does not contain "CONNECT_TO_HOST", so a disconnect never triggers the
// connect branch. A host command without a known link suffix does nothing.
void PageCyclePreferences::HandleCommand(const std::string& text)
{
    NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
    const auto has = [&text](const char* part) { return text.find(part) != std::string::npos; };
    if (has("JOB_"))
    {
        // Viewing needs the cycle, so it is handled by this page; other job commands go to the job
        // storage preferences.
        if (text == "JOB_VIEW")
            ViewJob();
        else
            mMachine->mPreferences->mJobStoragePreferences->HandleCommand(text);
    }
    if (has("CONNECT_TO_HOST"))
    {
        if (has("_Serial"))
            HandleHostConnect(comm->mSerialOptions);
        else if (has("_Ethernet"))
            HandleHostConnect(comm->mEthernetOptions);
    }
    if (has("DISCONNECT_FROM_HOST"))
    {
        if (has("_Serial"))
            HandleHostDisconnect(comm->mSerialOptions);
        else if (has("_Ethernet"))
            HandleHostDisconnect(comm->mEthernetOptions);
    }
    const bool startListen = has("HOST_START_LISTEN");
    if (startListen || has("HOST_STOP_LISTEN"))
    {
        // The first matching suffix wins, so a text with both "_USB" and "_Serial" goes to the USB
        // link. With no match the pointer is null and nothing happens.
        NDcsOptions* options = has("_USB")        ? comm->mUsbSerialOptions
                               : has("_Serial")   ? comm->mSerialOptions
                               : has("_Ethernet") ? comm->mEthernetOptions
                                                  : nullptr;
        if (options != nullptr && startListen)
            HandleDeviceConnect(options);
        else if (options != nullptr)
            HandleDeviceDisconnect(options);
    }
}

void PageCyclePreferences::ViewJob()
{
    // No job chosen, shown as an empty path or "(None)", ends the call, as does a missing cycle.
    // An empty result from CheckedPath also stops the command from being sent.
    const std::string current = mMachine->mPreferences->mJobStoragePreferences->CurrentPath();
    if (current.empty() || current == "(None)" || mCycle == nullptr)
        return;
    const std::string path = NJobStoragePreferences::CheckedPath(current);
    if (path.empty())
        return;
    // The path must be in place before the command is sent, because the command refers to it
    // through this parameter.
    mCycle->GetCommand()->stringParameterA.SetValue(path);
    mCycle->SendCommand(kViewJobCommand, true);
}

void PageCyclePreferences::ShowPage(const char* page)
{
    if (mInterface != nullptr)
        mInterface->CurrentPage.SetValue(page);
}

// The status keeps two host connections, chosen by a flag: false for serial, true for Ethernet.
// Other options, such as the USB link, count as not connected.
bool PageCyclePreferences::HostConnected(NDcsOptions* options) const
{
    NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
    if (options == comm->mSerialOptions)
        return mStatus->GetHostConnection(false) != nullptr;
    if (options == comm->mEthernetOptions)
        return mStatus->GetHostConnection(true) != nullptr;
    return false;
}

// The instance is fetched at the first device request and kept for later ones.
NBlockerCycleHostInstance& PageCyclePreferences::HostInstance()
{
    if (mHostInstance == nullptr)
        mHostInstance = NBlockerCycleHostInstance::GetInstance();
    return *mHostInstance;
}

// Shows the message page during the attempt, which is given the cycle's message, and returns to
// the preferences whether it succeeds or fails.
void PageCyclePreferences::HandleHostConnect(NDcsOptions* options)
{
    std::printf("Handle Host Connect for %s\n", NDcsOptionsTypeToString(options->GetKind()).c_str());
    std::fflush(stdout);
    ShowPage("cyclemessage");
    try
    {
        // Thrown into the handler below, so that a missing cycle takes the same way out as a
        // failed attempt, with buttons and page still updated.
        if (mCycle == nullptr)
            throw std::runtime_error("no cycle");
        NBlockerCycleStates::CONNECT_TO_HOST::Attempt(mStatus, mMachine, options, &mCycle->GetMessage());
    }
    catch (...)
    {
        std::printf("Error connecting to host \n");
        std::fflush(stdout);
    }
    // The outcome is read from the status after the attempt, so the buttons match the connection
    // actually held even when an exception cut the attempt short.
    const bool connected = HostConnected(options);
    SetButtons(options, !connected);
    options->ConnectedToHost.SetValue(connected);
    ShowPage("cyclepreferences");
}

void PageCyclePreferences::HandleHostDisconnect(NDcsOptions* options)
{
    std::printf("Handle host disconnect\n");
    std::fflush(stdout);
    // Exceptions stop here, so callers that go on to stop the devices still get to that step. For
    // a link other than serial or Ethernet only the buttons and the connected flag change.
    try
    {
        SetButtons(options, true);
        options->ConnectedToHost.SetValue(false);
        NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
        if (options == comm->mSerialOptions)
            mStatus->SetHostConnection(false, nullptr);
        else if (options == comm->mEthernetOptions)
            mStatus->SetHostConnection(true, nullptr);
    }
    catch (...)
    {
    }
}

// Opens nothing itself: it raises a request on the host instance. Buttons and connected flag
// follow the request, not its outcome. Other port types raise no request and leave both unchanged.
void PageCyclePreferences::HandleDeviceConnect(NDcsOptions* options)
{
    const int port = options->ConnectionPortType.GetId();
    std::printf("Create Instances for devices to connect: %d\n", port);
    std::fflush(stdout);
    const bool usb = options->GetKind() == DCS_OPTIONS_USB_SERIAL;
    if (port == NDcsOptions::PORT_SERIAL || port == NDcsOptions::PORT_ETHERNET)
    {
        NBlockerCycleHostInstance& host = HostInstance();
        // The port type is tested before the link's kind, so a USB link set to Ethernet asks for
        // the UDP server. The release store makes earlier writes visible to a thread that reads
        // the flag with acquire.
        if (port == NDcsOptions::PORT_ETHERNET)
            host.mStartUdpServerRequest.store(true, std::memory_order_release);
        else if (usb)
            host.mConnectUsbSerialRequest.store(true, std::memory_order_release);
        else
            host.mConnectSerialRequest.store(true, std::memory_order_release);
        SetButtons(options, false);
        options->ConnectedToHost.SetValue(true);
    }
    ShowPage("cyclepreferences");
}

void PageCyclePreferences::HandleDeviceDisconnect(NDcsOptions* options)
{
    StopDevices(options, options->ConnectionPortType.GetId());
}

// Takes the port type as an argument because after a type change the options already hold the new
// one, while the devices to stop belong to the old. For types other than serial and Ethernet it
// returns before touching buttons or flags.
void PageCyclePreferences::StopDevices(NDcsOptions* options, int portType)
{
    std::printf("Handle Device disconnect\n");
    std::fflush(stdout);
    const bool usb = options->GetKind() == DCS_OPTIONS_USB_SERIAL;
    if (portType != NDcsOptions::PORT_SERIAL && portType != NDcsOptions::PORT_ETHERNET)
        return;
    NBlockerCycleHostInstance& host = HostInstance();
    if (portType == NDcsOptions::PORT_ETHERNET)
        host.mRefuseEthernetRequest.store(true, std::memory_order_release);
    else if (usb)
        host.mDisconnectUsbSerialRequest.store(true, std::memory_order_release);
    else
        host.mDisconnectSerialRequest.store(true, std::memory_order_release);
    SetButtons(options, true);
    options->ConnectedToHost.SetValue(false);
}
