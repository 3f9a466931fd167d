#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "NParamGroup.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

enum NDcsOptionsType : int32_t
{
    DCS_OPTIONS = 0,
    DCS_OPTIONS_SERIAL = 1,
    DCS_OPTIONS_ETHERNET = 2,
    DCS_OPTIONS_USB_SERIAL = 3
};

// "DcsOptions", "Serial", "Ethernet", "USB to Serial"; "DcsOptions" for any other value.
std::string NDcsOptionsTypeToString(NDcsOptionsType kind);

// Texts of the DCS communication options.
class NDcsOptions_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsOptions_Language();
    void DefineText() override;
};

// The operator's settings of one DCS link kind. The group keeps its panel
// attributes in step with its own values: it observes its parameters and shows,
// hides, enables and relabels fields and buttons as they change. The USB kind
// looks every 30 s whether a USB serial adapter is present.
class NDcsOptions : public NUtils::NParamGroup, public NUtils::NWLanguage
{
public:
    // Items of "ConnectionPortType".
    static constexpr int PORT_NONE = 0;
    static constexpr int PORT_SERIAL = 2;
    static constexpr int PORT_ETHERNET = 8;
    // Items of "Connection".
    static constexpr int CONNECTION_NONE = 0;
    static constexpr int CONNECTION_SERIAL = 2;
    static constexpr int CONNECTION_AUTO = 3;
    static constexpr int CONNECTION_LOCAL = 4;
    static constexpr int CONNECTION_REMOTE = 5;
    // Items of "DcsRoleType".
    static constexpr int ROLE_DEVICE = 0;
    static constexpr int ROLE_HOST = 1;
    // Items of "Initialization".
    static constexpr int INIT_AUTO = 0;
    static constexpr int INIT_PRESET = 1;
    static constexpr int INIT_NONE = 2;
    static constexpr int USB_CHECK_PERIOD_S = 30;
    // "AnswerTimeout", in seconds: a job of 10,000 trace points with their angles as
    // decimal text (about 130 KB) takes some 135 s at 9600 baud; a lab waits a few
    // minutes at most before it asks again.
    static constexpr int DEFAULT_ANSWER_TIMEOUT_S = 300;

    explicit NDcsOptions(NDcsOptionsType kind);
    ~NDcsOptions() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    void UpdateConnectionStatus(bool connected);
    void UpdateButtonLabelsAndActions();
    void HideConnectionFieldsAsNeeded();
    // Enables "PortEnabled" when a USB serial adapter is present; otherwise switches
    // the port off and disables it with both buttons.
    void EnableOptionsIfNeededForUSB();
    // Where the adapters' device nodes appear; "/dev" unless set.
    void SetUsbDeviceFolder(const std::string& folder);

    NDcsOptionsType GetKind() const { return mKind; }
    // "AnswerTimeout" in milliseconds, for the link's environment.
    uint64_t GetAnswerTimeoutMs() const { return static_cast<uint64_t>(AnswerTimeout.GetValue()) * 1000; }

private:
    void InitCommSettings();
    void SerialUSBDetectionThread();
    bool UsbAdapterPresent() const;
    void ShowConnectionItem(int id, bool visible);
    void SetBothButtonsEnabled(bool enabled);
    void ClearConnectedToHost();
    std::string OwnAddress() const;

    NDcsOptionsType mKind;
    std::unique_ptr<std::thread> mDetectionThread;
    std::atomic<bool> mStopDetection;
    mutable std::mutex mDetectionLock;
    // The detection thread and the settings' own callers look for the adapter one
    // at a time, so that the port's fields change from one look only.
    std::mutex mUsbCheckLock;
    std::condition_variable mDetectionWake;
    std::string mUsbDeviceFolder;

public:
    NUIBoolParam PortEnabled;
    NUIListParam ConnectionPortType;
    NUIListParam DcsRoleType;
    NUIBoolParam StripLeadingZeros;
    NUIListParam Connection;
    NUIStringParam IpAddress;
    NUIIntParam Port;
    NUIStringParam SimulationSerialPort;
    NUIListParam BaudRate;
    NUIListParam Initialization;
    NUIListParam Trcfmt;
    NUIListParam TrcNumPts;
    NUIListParam TrcAngle;
    // Longest time, in seconds, one packet from the peer may take to arrive.
    NUIIntParam AnswerTimeout;
    NUIBoolParam ConnectedToHost;
    NUIButtonParam Connect;
    NUIButtonParam Disconnect;
    // Linked to the machine's serial number; sent as SN. Not in the group.
    NUIStringParam SerialNumber;
};
