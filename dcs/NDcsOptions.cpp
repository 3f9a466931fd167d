/*
 * Builds the connection settings of one port kind and keeps their fields and buttons consistent
 * while they change. The constructor loads the texts, fills the parameters, and adds them to the
 * group; from then on UpdateObserver reacts to changes of port, role, connection and status by
 * relabelling buttons and showing, locking or clearing fields. For the USB kind a thread also
 * looks for an adapter at intervals and locks the port switch while none is present. That thread
 * and the destructor share the stop flag under mDetectionLock.
 */
#include "NDcsOptions.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "NListItem.h"
#include "NNetworkTools.h"
#include "NWClassID.h"

// These texts also form the group name, the display label and the ends of the button action
// strings, so they are identifiers: changing or translating one changes all of those.
std::string NDcsOptionsTypeToString(NDcsOptionsType kind)
{
    switch (kind)
    {
    case DCS_OPTIONS_SERIAL:
        return "Serial";
    case DCS_OPTIONS_ETHERNET:
        return "Ethernet";
    case DCS_OPTIONS_USB_SERIAL:
        return "USB to Serial";
    default:
        return "DcsOptions";
    }
}

NDcsOptions_Language::NDcsOptions_Language() : NWLanguageDefinition("NDcs", "NDcsOptions") {}

void NDcsOptions_Language::DefineText()
{
    SetText("None", "None");
    SetText("Auto-Connect", "Auto-Connect");
    SetText("Local", "Local");
    SetText("HOST", "Host");
    SetText("DEVICE", "Device");
    SetText("Remote", "Remote");
    SetText("Serial", "Serial");
    SetText("Ethernet", "Ethernet");
    SetText("Serial - (Jorv)", "Serial - (Jorv)");
    SetText("Serial - (Fremm)", "Serial - (Fremm)");
    SetText("Automatic", "Automatic");
    SetText("Back", "Back");
    SetText("Center", "Center");
    SetText("Base", "Base");
    SetText("Base %", "Base %");
    SetText("Fixed", "Fixed");
    SetText("Percent", "Percent");
    SetText("Front", "Front");
    SetText("EVEN", "E (Even)");
    SetText("UNEVEN", "U (Uneven)");
    SetText("CREATIVE", "C (Creative)");
    SetText("ALL", "All");
    SetText("400", "400");
    SetText("800", "800");
    SetText("BOTH", "Both");
    SetText("PORT_TYPE", "Port Type");
    SetText("CONNECTION_TYPE", "Connection Type");
    SetText("DCS_ROLE_TYPE", "(Blocker is a) DCS Role Type");
    SetText("DCS_ROLE_DEVICE", "Device");
    SetText("DCS_ROLE_HOST", "Host");
    SetText("ALLOW_INCOMING", "Allow Incoming");
    SetText("IGNORE_INCOMING", "Ingore Incoming");
    SetText("CONNECT", "Connect");
    SetText("DISCONNECT", "Disconnect");
    SetText("PORT_ENABLED", "Port Enabled");
}

namespace
{
// A private LAN address as the peer's address until the operator sets one.
const char* const DEFAULT_IP_ADDRESS = "192.168.1.100";

// Each pair is a display text and an id. Selections are made and compared by id, so the texts can
// be translated freely.
void AddItems(NUIListParam& list, std::initializer_list<std::pair<std::string, int>> items)
{
    for (const auto& item : items)
        list.AddItem(new NListItem(item.first, "", item.second, true, nullptr));
}
} // namespace

NDcsOptions::NDcsOptions(NDcsOptionsType kind)
    : NParamGroup(NDcsOptionsTypeToString(kind), nullptr, 0), NWLanguage(NUtils::NWClassID("NDcs", "NDcsOptions")),
      mKind(kind), mStopDetection(false), mUsbDeviceFolder("/dev")
{
    NDcsOptions_Language texts;
    // The texts are loaded before InitCommSettings looks them up.
    texts.LoadText();
    mDisplayLabel = "DCS_" + NDcsOptionsTypeToString(kind);

    InitCommSettings();
    StripLeadingZeros.Init(false, "StripLeadingZeros");
    StripLeadingZeros.SetUILabel("Strip Leading Zeroes");
    StripLeadingZeros.SetVisible(false);
    EnableOptionsIfNeededForUSB();

    Add(&PortEnabled);
    Add(&DcsRoleType);
    Add(&StripLeadingZeros);
    // The serial kinds have their connection fixed to CONNECTION_SERIAL by InitCommSettings, so it
    // is no setting of theirs.
    if (mKind == DCS_OPTIONS || mKind == DCS_OPTIONS_ETHERNET)
        Add(&Connection);
    Add(&IpAddress);
    Add(&Port);
    Add(&SimulationSerialPort);
    Add(&BaudRate);
    Add(&Initialization);
    Add(&Trcfmt);
    Add(&TrcNumPts);
    Add(&TrcAngle);
    Add(&AnswerTimeout);
    Add(&Connect);
    Add(&Disconnect);
    Add(&ConnectedToHost);

    // Observed only from here, after the first USB check, which may already have cleared the
    // value.
    ConnectedToHost.AddObserver(this);
    HideConnectionFieldsAsNeeded();
    // Started last, so the thread finds the parameters it changes already set up.
    if (mKind == DCS_OPTIONS_USB_SERIAL)
        mDetectionThread = std::make_unique<std::thread>([this] { SerialUSBDetectionThread(); });
}

NDcsOptions::~NDcsOptions()
{
    // These calls mirror the AddObserver calls in the constructor and InitCommSettings; a newly
    // observed parameter needs its line here too.
    ConnectedToHost.RemoveObserver(this);
    ConnectionPortType.RemoveObserver(this);
    Connection.RemoveObserver(this);
    Initialization.RemoveObserver(this);
    PortEnabled.RemoveObserver(this);
    DcsRoleType.RemoveObserver(this);
    if (mDetectionThread)
    {
        {
            std::lock_guard<std::mutex> lock(mDetectionLock);
            // Set under the lock, so the thread cannot test the flag, miss the notification and
            // then sleep a whole period.
            mStopDetection = true;
        }
        mDetectionWake.notify_all();
        // Waits for a check that is still running, since it uses members that are about to be
        // destroyed.
        mDetectionThread->join();
    }
}

std::string NDcsOptions::OwnAddress() const
{
    return NNetworkTools::GetLocalIPV4Address();
}

void NDcsOptions::InitCommSettings()
{
    // A translated text lives only as long as its holder: take a copy.
    const auto T = [this](const char* id) -> std::string { return GetTranslatedText(id).GetText(); };
    const bool serialKind = mKind == DCS_OPTIONS_SERIAL || mKind == DCS_OPTIONS_USB_SERIAL;

    PortEnabled.Init(false, "PortEnabled");
    PortEnabled.SetUILabel(T("PORT_ENABLED"));

    ConnectionPortType.SetName("ConnectionPortType");
    ConnectionPortType.SetUILabel(T("PORT_TYPE"));
    AddItems(ConnectionPortType, {{T("None"), PORT_NONE}});
    if (mKind != DCS_OPTIONS_ETHERNET)
        AddItems(ConnectionPortType, {{T("Serial"), PORT_SERIAL}});
    if (mKind == DCS_OPTIONS || mKind == DCS_OPTIONS_ETHERNET)
        AddItems(ConnectionPortType, {{T("Ethernet"), PORT_ETHERNET}});
    ConnectionPortType.GoToID(serialKind                      ? PORT_SERIAL
                              : mKind == DCS_OPTIONS_ETHERNET ? PORT_ETHERNET
                                                              : PORT_NONE,
                              NListParam::CHANGE_SELECTED);
    ConnectionPortType.SetVisible(false);

    DcsRoleType.SetName("DcsRoleType");
    DcsRoleType.SetUILabel(T("DCS_ROLE_TYPE"));
    // The USB kind offers the host role alone.
    if (mKind != DCS_OPTIONS_USB_SERIAL)
        AddItems(DcsRoleType, {{T("DCS_ROLE_DEVICE"), ROLE_DEVICE}});
    AddItems(DcsRoleType, {{T("DCS_ROLE_HOST"), ROLE_HOST}});

    Connection.SetName("Connection");
    Connection.SetUILabel(T("CONNECTION_TYPE"));
    AddItems(Connection, {{T("None"), CONNECTION_NONE},
                          {T("Auto-Connect"), CONNECTION_AUTO},
                          {T("Local"), CONNECTION_LOCAL},
                          {T("Remote"), CONNECTION_REMOTE},
                          {T("Serial"), CONNECTION_SERIAL}});
    Connection.GoToID(serialKind ? CONNECTION_SERIAL : CONNECTION_NONE, NListParam::CHANGE_SELECTED);
    Connection.SetVisible(false);

    IpAddress.Init(DEFAULT_IP_ADDRESS, "IpAddress");
    IpAddress.SetUILabel("IP Address");
    Port.Init(33512, 0, 65535, "Port");
    Port.SetUILabel("Port");
    SimulationSerialPort.Init(mKind == DCS_OPTIONS_USB_SERIAL ? "/dev/ttyUSB0" : "/dev/tty-ext",
                              "SimulationSerialPort");

    BaudRate.SetName("BaudRate");
    BaudRate.SetUILabel("BaudRate");
    // The ids are positions, not rates: 57600 has the id 3.
    AddItems(BaudRate, {{"9600", 0}, {"19200", 1}, {"38400", 2}, {"57600", 3}, {"115200", 4}});
    BaudRate.SetVisible(serialKind);

    Initialization.SetName("Initialization");
    Initialization.SetUILabel("InitializationType");
    AddItems(Initialization, {{"Auto", INIT_AUTO}, {"Preset", INIT_PRESET}, {"None", INIT_NONE}});

    Trcfmt.SetName("Trcfmt");
    Trcfmt.SetUILabel("TraceFormat");
    AddItems(Trcfmt, {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}});

    TrcNumPts.SetName("TrcNumPts");
    TrcNumPts.SetUILabel("TraceNumPts");
    // Here the ids are the point counts themselves, except 3, which stands for both.
    AddItems(TrcNumPts, {{"400", 400}, {"800", 800}, {T("BOTH"), 3}});
    TrcNumPts.GoToID(3, NListParam::CHANGE_SELECTED);

    TrcAngle.SetName("TrcAngle");
    TrcAngle.SetUILabel("TraceAngle");
    // The ids are the format letters as character codes ('E' is 69), except 4, which stands for
    // all.
    AddItems(TrcAngle, {{T("EVEN"), 'E'}, {T("UNEVEN"), 'U'}, {T("CREATIVE"), 'C'}, {T("ALL"), 4}});
    TrcAngle.GoToID(4, NListParam::CHANGE_SELECTED);

    // A setting of the lab's set-up, kept off the panel.
    AnswerTimeout.Init(DEFAULT_ANSWER_TIMEOUT_S, 10, 3600, "AnswerTimeout");
    // This value is in seconds, while NDcsEnvironment::mAnswerTimeoutMs is in milliseconds: 300 s
    // there is 300000.
    AnswerTimeout.SetUILabel("Answer time-out (s)");
    AnswerTimeout.SetVisible(false);

    ConnectedToHost.Init(false, "ConnectedToHost");
    ConnectedToHost.SetUILabel("Connected");

    SerialNumber.Init("", "");

    // Observing starts after the default selections above, so these do not run UpdateObserver on
    // parameters that are not yet set up.
    PortEnabled.AddObserver(this);
    DcsRoleType.AddObserver(this);
    ConnectionPortType.AddObserver(this);
    Connection.AddObserver(this);
    Initialization.AddObserver(this);

    Connect.SetName("Connect");
    Disconnect.SetName("Disconnect");
    UpdateButtonLabelsAndActions();
}

void NDcsOptions::SetBothButtonsEnabled(bool enabled)
{
    Connect.SetEnabled(enabled);
    Disconnect.SetEnabled(enabled);
}

void NDcsOptions::ClearConnectedToHost()
{
    ConnectedToHost.SetValue(false, true);
}

// Derives the button states from the port switch, the port type and the initialisation type. A
// disabled port overrides the argument: the status is cleared even when connected is true.
void NDcsOptions::UpdateConnectionStatus(bool connected)
{
    std::printf("NDcsOptions::UpdateConnectStatus(%d)\n", connected ? 1 : 0);
    if (!PortEnabled.GetValue())
    {
        SetBothButtonsEnabled(false);
        ClearConnectedToHost();
        return;
    }
    ConnectedToHost.SetValue(connected);
    if (ConnectionPortType.GetId() == PORT_NONE)
    {
        SetBothButtonsEnabled(false);
    }
    else if (Initialization.GetId() != INIT_NONE)
    {
        // Exactly one button is usable: Disconnect while connected, Connect otherwise.
        Connect.SetEnabled(!connected);
        Disconnect.SetEnabled(connected);
    }
    else
    {
        // Without initialisation the status does not decide which button makes sense, so both stay
        // usable.
        SetBothButtonsEnabled(true);
    }
}

// The role selects the action strings, for example "HOST_START_LISTEN_Ethernet" or
// "CONNECT_TO_HOST_Serial". The labels speak of incoming connections where this side waits for its
// peer: a host on Ethernet with Remote or on a serial port, a device on Ethernet with Local.
void NDcsOptions::UpdateButtonLabelsAndActions()
{
    std::printf("NDcsOptions::UpdateButtonLabelsAndActions\n");
    const std::string kind = NDcsOptionsTypeToString(mKind);
    const int port = ConnectionPortType.GetId();
    const int connection = Connection.GetId();
    bool incoming = false;
    if (DcsRoleType.GetId() == ROLE_HOST)
    {
        Connect.SetActionValue("HOST_START_LISTEN_" + kind);
        Disconnect.SetActionValue("HOST_STOP_LISTEN_" + kind);
        incoming = (port == PORT_ETHERNET && connection == CONNECTION_REMOTE) || port == PORT_SERIAL;
    }
    else
    {
        Connect.SetActionValue("CONNECT_TO_HOST_" + kind);
        Disconnect.SetActionValue("DISCONNECT_FROM_HOST_" + kind);
        incoming = port == PORT_ETHERNET && connection == CONNECTION_LOCAL;
    }
    Connect.SetUILabel(GetTranslatedText(incoming ? "ALLOW_INCOMING" : "CONNECT").GetText());
    Disconnect.SetUILabel(GetTranslatedText(incoming ? "IGNORE_INCOMING" : "DISCONNECT").GetText());
}

// Runs until GetListItem returns null past the last item; an id that is not in the list changes
// nothing.
void NDcsOptions::ShowConnectionItem(int id, bool visible)
{
    for (int i = 0;; ++i)
    {
        NListItem* item = Connection.GetListItem(i);
        if (item == nullptr)
            return;
        if (item->GetId() == id)
            item->SetVisible(visible);
    }
}

// Works in two steps: the port type decides which connection items are offered, then the selected
// connection decides whether address and port are shown. The second step must read the selection
// afresh, because the first may have moved it to None.
void NDcsOptions::HideConnectionFieldsAsNeeded()
{
    switch (ConnectionPortType.GetId())
    {
    case PORT_SERIAL:
        Connection.SetEnabled(true);
        for (int id : {CONNECTION_AUTO, CONNECTION_LOCAL, CONNECTION_REMOTE})
            ShowConnectionItem(id, false);
        ShowConnectionItem(CONNECTION_NONE, true);
        ShowConnectionItem(CONNECTION_SERIAL, true);
        IpAddress.SetValue("");
        break;
    case PORT_ETHERNET:
        Connection.SetEnabled(true);
        for (int id : {CONNECTION_NONE, CONNECTION_AUTO, CONNECTION_LOCAL, CONNECTION_REMOTE})
            ShowConnectionItem(id, true);
        ShowConnectionItem(CONNECTION_SERIAL, false);
        break;
    default:
        Connection.GoToID(CONNECTION_NONE, NListParam::CHANGE_SELECTED);
        Connection.SetEnabled(false);
        SetBothButtonsEnabled(false);
        // The same default as in InitCommSettings; change both together.
        Port.SetValue(33512);
        IpAddress.SetValue("");
        break;
    }
    SimulationSerialPort.SetVisible(false);
    switch (Connection.GetId())
    {
    case CONNECTION_AUTO:
        IpAddress.SetVisible(false);
        Port.SetVisible(true);
        break;
    case CONNECTION_LOCAL:
    case CONNECTION_REMOTE:
        IpAddress.SetVisible(true);
        Port.SetVisible(true);
        break;
    default:
        IpAddress.SetVisible(false);
        Port.SetVisible(false);
        break;
    }
}

// Handles each observed parameter by comparing the subject's address, so one call runs just the
// branches that concern it. The base class gets every notification afterwards.
void NDcsOptions::UpdateObserver(NObservable* subject, void* data)
{
    if (subject == &PortEnabled)
    {
        if (!PortEnabled.GetValue())
        {
            SetBothButtonsEnabled(false);
            ClearConnectedToHost();
        }
        else
        {
            // Only Connect is enabled, as switching the port on does not make a connection.
            Connect.SetEnabled(true);
        }
    }
    if (subject == &DcsRoleType || subject == &Connection)
        UpdateButtonLabelsAndActions();
    if (subject == &ConnectionPortType)
    {
        std::printf("ConnectionPortType changed\n");
        HideConnectionFieldsAsNeeded();
    }
    const bool device = DcsRoleType.GetId() == ROLE_DEVICE;
    const int connection = Connection.GetId();
    if (subject == &ConnectedToHost || subject == &Connection)
    {
        // A new connection type counts as disconnected, so false is passed on for it; a status
        // change passes on its own value.
        if (!PortEnabled.GetValue())
            SetBothButtonsEnabled(false);
        else
            UpdateConnectionStatus(subject == &ConnectedToHost ? ConnectedToHost.GetValue() : false);
        // This can empty IpAddress, so the machine's own address is filled in after it.
        HideConnectionFieldsAsNeeded();
        const bool listening =
            (device && connection == CONNECTION_LOCAL) || (!device && connection == CONNECTION_REMOTE);
        // A listening side is reached at its own address, so that is shown and locked against
        // editing.
        if (listening)
        {
            IpAddress.SetValue(OwnAddress());
            IpAddress.SetEnabled(false);
        }
        else
        {
            IpAddress.SetEnabled(true);
        }
    }
    if (subject == &Initialization && Initialization.GetId() == INIT_NONE)
    {
        // Without initialisation the buttons stay as they are for these combinations of role and
        // connection; for the others both are disabled.
        const bool keep = (device && (connection == CONNECTION_AUTO || connection == CONNECTION_LOCAL)) ||
                          (!device && (connection == CONNECTION_REMOTE || ConnectionPortType.GetId() == PORT_SERIAL));
        if (!keep)
            SetBothButtonsEnabled(false);
    }
    NParamGroup::UpdateObserver(subject, data);
}

void NDcsOptions::SetUsbDeviceFolder(const std::string& folder)
{
    // The detection thread reads the folder under the same lock.
    std::lock_guard<std::mutex> lock(mDetectionLock);
    mUsbDeviceFolder = folder;
}

bool NDcsOptions::UsbAdapterPresent() const
{
    std::string folder;
    {
        // The folder is copied under the lock and scanned without it, so a slow directory holds up
        // neither SetUsbDeviceFolder nor the destructor.
        std::lock_guard<std::mutex> lock(mDetectionLock);
        folder = mUsbDeviceFolder;
    }
    std::error_code error;
    // The error_code forms do not throw: a folder that is missing or unreadable counts as no
    // adapter.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    {
        // rfind at position 0 tests the start of the name: ttyUSB0 matches, ttyS0 does not.
        if (entry->path().filename().string().rfind("ttyUSB", 0) == 0)
            return true;
    }
    return false;
}

void NDcsOptions::EnableOptionsIfNeededForUSB()
{
    if (mKind != DCS_OPTIONS_USB_SERIAL)
        return;
    // Keeps the test and the changes that follow from it together when checks overlap. It has to
    // be a different mutex from mDetectionLock, which UsbAdapterPresent locks itself.
    std::lock_guard<std::mutex> lock(mUsbCheckLock);
    if (!UsbAdapterPresent())
    {
        PortEnabled.SetValue(false, true);
        PortEnabled.SetEnabled(false);
        SetBothButtonsEnabled(false);
        return;
    }
    // A returning adapter only unlocks the switch; the port stays off until it is switched on
    // again.
    PortEnabled.SetEnabled(true);
}

void NDcsOptions::SerialUSBDetectionThread()
{
    std::unique_lock<std::mutex> lock(mDetectionLock);
    while (!mStopDetection)
    {
        // Released during the check, because UsbAdapterPresent locks this non-recursive mutex and
        // would otherwise deadlock.
        lock.unlock();
        EnableOptionsIfNeededForUSB();
        lock.lock();
        // Sleeps for one period between checks, but ends at once when the destructor sets the
        // flag; the predicate keeps a spurious wake-up from cutting the wait short.
        mDetectionWake.wait_for(lock, std::chrono::seconds(USB_CHECK_PERIOD_S),
                                [this] { return mStopDetection.load(); });
    }
}
