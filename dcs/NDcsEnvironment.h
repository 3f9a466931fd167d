#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NDcsTrcfmtStruct.h"
#include "NSerialPort.h"

// The settings of one DCS connection, copied by the connection and by each of its links.
class NDcsEnvironment
{
public:
    NDcsEnvironment() = default;
    NDcsEnvironment(const NDcsEnvironment&) = default;
    NDcsEnvironment& operator=(const NDcsEnvironment&) = default;
    virtual ~NDcsEnvironment() = default;

    // " DCSEnvironment " and the connection, initialisation and role types, to the console.
    void DebugPrint() const;

    // Least time between setting up a lab-host connection and a job request.
    uint64_t mRequestGapMs = 3000;
    // Longest wait for a confirmation byte.
    uint64_t mAckTimeoutMs = 6000;
    // Carried with the settings; nothing reads it.
    uint64_t mLongTimeoutMs = 12000;
    // Longest silence while receiving a packet.
    uint64_t mReceiveTimeoutMs = 5000;
    // Longest time a whole packet may take to arrive, however steadily its bytes
    // come (the link's setting "AnswerTimeout").
    uint64_t mAnswerTimeoutMs = 300000;
    // Resends after an unrecognised confirmation.
    uint32_t mRetries = 0;
    // 0 none, 1 local file, 2 serial, 3 Auto-Connect, 4 Local, 5 Remote, 6 and 7 further serial kinds.
    int32_t mConnectionType = 0;
    // 0 Auto, 1 Preset, 2 None.
    int32_t mInitType = 0;
    // 0 the blocker is a DCS device, 1 the blocker is a DCS host.
    int32_t mRoleType = 0;
    std::string mJobFolder;
    // Without the point.
    std::string mJobExtension = "job";
    // IPv4 address (Ethernet) or serial device path.
    std::string mAddress;
    // TCP port as decimal text.
    std::string mPort;
    std::string mDev = "FBK";
    std::string mVen = "KVZ";
    std::string mModel;
    std::string mModelName;
    std::string mSerialNumber;
    NUtils::NSerialPortSetting mSerialSetting;
    std::vector<NDcsTrcfmtStruct> mTraceFormats;
    std::vector<std::string> mDefLabels;
    // The lab host a listening device accepts (dotted IPv4); empty accepts any one
    // peer. A listening device serves one peer at a time in either case.
    std::string mHostAddress;
};
