#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "NDcsEnvironment.h"
#include "NLogSource.h"
#include "NObserver.h"
#include "NSemaphore.h"
#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NDcsFile;
class NDcsIo;
class NDcsOptions;
class NDcsPacket;
class NDcsSerial;
class NDcsTcp;
class NDcsUdp;

enum DcsConnType : int32_t
{
    DCS_CONN_TO_HOST = 0,
    DCS_CONN_TO_DEVICE = 1,
    DCS_CONN_LOCAL_FILE = 2
};

// Texts of the DCS connections.
class NDcsConnection_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsConnection_Language();
    void DefineText() override;
};

// Base of every DCS session: owns the byte links, sets them up for its role and
// carries the two confirmed exchanges every session rests on: send a packet and
// wait for the peer's ACK, receive one framed packet and answer it with ACK or NAK.
// Callers never run two exchanges on one connection at the same time.
class NDcsConnection : public NUtils::NWLanguage, public NObserver
{
public:
    static constexpr char ACK = 0x06;
    static constexpr char NAK = 0x15;
    static constexpr char FS = 0x1C;
    static constexpr char GS = 0x1D;
    static constexpr char ESC = 0x1B;

    NDcsConnection(const NDcsEnvironment& environment, NDcsOptions* options, DcsConnType type, std::string name);
    ~NDcsConnection() override;

    // The settings of the link this connection runs on (not owned).
    NDcsOptions* GetOptions() const { return mOptions; }

    NDcsConnection(const NDcsConnection&) = delete;
    NDcsConnection& operator=(const NDcsConnection&) = delete;

    // Signals "PacketSema".
    void UpdateObserver(NObservable* subject, void* data) override;

    void ClearIOPointers();
    // Link set-up when the blocker is a device of a lab host.
    void InitIOForConnectionToHost();
    // Link set-up when the blocker is the host of edgers and tracers.
    void InitIOForConnectionToDevice();
    // File, else serial, else TCP, else UDP link; without any: null, or the plain
    // exception "ERR_NO_CONNECTION_SETUP" when one is required.
    NDcsIo* GetActiveConnection(bool required);
    // One TRCFMT record per offered trace format, then DRLFMT C, E and B.
    void AddInterfaceRecords(NDcsPacket* packet);
    // Returns once the peer confirmed with ACK.
    void SendPacketAndGetAck(NDcsPacket* packet);
    // Receives one framed packet into the empty packet; ACKs a valid one, NAKs and
    // throws "ERR_CRC_MISSMATCH" for a bad or cut-short one. A packet still arriving
    // when the environment's answer time-out has passed since the wait began is
    // dropped with "ERR_NO_RESPONSE_FROM_HOST", and the connection is out of step.
    void GetPacketAndSendAck(NDcsPacket* packet);
    // Whether an answer was cut off by its time-out while the peer was still sending
    // it: the peer is in the middle of a message, so the link can carry no further
    // exchange and its owner drops the connection.
    bool IsOutOfStep() const { return mOutOfStep; }

    // Ends every wait of the exchanges with "ERR_SHUTDOWN_REQ".
    void RequestShutdown() { mShutdown = true; }

    // Places a link into the file slot (the local-file connection's creators do).
    void SetFileIo(NDcsFile* file);

    const NDcsEnvironment& GetEnvironment() const { return mEnvironment; }
    DcsConnType GetConnType() const { return mConnType; }
    const std::string& GetName() const { return mName; }
    NDcsSerial* GetSerialIo() const { return mSerialIo; }
    NDcsTcp* GetTcpIo() const { return mTcpIo; }
    NDcsUdp* GetUdpIo() const { return mUdpIo; }

protected:
    NDcsSerial* mSerialIo;
    NDcsTcp* mTcpIo;
    NDcsUdp* mUdpIo;
    NDcsIo* mFileIo;

public:
    uint64_t mStartTickMs;

protected:
    NSemaphore mPacketSema;
    NDcsEnvironment mEnvironment;
    NDcsOptions* mOptions;
    DcsConnType mConnType;
    std::string mName;
    std::atomic<bool> mShutdown;
    std::atomic<bool> mOutOfStep;

public:
    uint32_t mRequestId;

protected:
    // The exception with the connection's text of the id.
    NUtils::NWException Error(const char* id) const;
    // Logs the shutdown and throws "ERR_SHUTDOWN_REQ".
    [[noreturn]] void ThrowShutdown() const;
    void ObserveActiveLink();

    NLogSource mLogSource;

private:
    // What is left to make after the links both roles make alike.
    enum class SharedIo
    {
        NoOptions, // nothing can be made
        Done,      // the file or serial link, or none for an unknown port type
        Ethernet   // the role's own network links
    };
    // The file link of a local-file connection and the serial link.
    SharedIo InitSharedIo(const char* role, const char* source);
};
