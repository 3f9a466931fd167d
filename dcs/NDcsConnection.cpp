/*
 * Sets up the byte links of a session and runs its two confirmed exchanges over them. An init
 * method, or SetFileIo, has to fill a link slot first; GetActiveConnection then picks the link
 * whose streams both exchanges use. The input stream notifies this object as an observer, which
 * signals mPacketSema and wakes a receive in progress. Waits run in slices of about 10 ms so that
 * time-outs and mShutdown are noticed soon, and failures leave as exceptions carrying an id from
 * the text table below. A receive cut off by its overall limit also sets mOutOfStep for the owner
 * to see.
 */
#include "NDcsConnection.h"

#include <poll.h>

#include <cstdio>

#include "NDcsFile.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NDcsSerial.h"
#include "NDcsTcp.h"
#include "NDcsUdp.h"
#include "NLog.h"
#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NThread.h"
#include "NUdpClient.h"
#include "NWClassID.h"

NDcsConnection_Language::NDcsConnection_Language() : NWLanguageDefinition("NDcs", "NDcsConnection") {}

// Error finds its text by these ids, so an id passed to it needs an entry here.
void NDcsConnection_Language::DefineText()
{
    SetText("ERR_INVALID_DATA_FROM_HOST", "Invalid data was received from the host.");
    SetText("ERR_NO_RESPONSE_FROM_HOST", "No response (ACK/NAK) was received from the host.");
    SetText("ERR_RECEIVED_NAK_FROM_HOST", "A NAK was received from the host.");
    SetText("ERR_UNRECOGNIZED_CONFIRMATION", "An unrecognized confirmation was received from the host.");
    SetText("ERR_NON_ZERO_STATUS", "The response status returned from the host is non-zero.");
    SetText("ERR_INVALID_DEF_RESPONSE", "The DEF response from the host is invalid.");
    SetText("ERR_INVALID_REQUEST", "An invalid request we recevied from the device.");
    SetText("ERR_NO_LOCAL_FILE", "The requested local job file does not exist");
    SetText("ERR_CRC_MISSMATCH", "The sent CRC does not match the calculated CRC");
    SetText("ERR_SHUTDOWN_REQ", "Shutdown requested");
    SetText("ERR_STATUS", "The response status returned from the host is %STRING_A%");
    SetText("ERR_ACK_NOT_SENT", "The acknowledgement could not be sent to the peer.");
}

namespace
{
// Sixteen bytes hold the longest dotted IPv4 address, 15 characters, plus its terminating zero.
// The buffer starts zeroed, so a lookup that writes nothing yields an empty string, which
// InitIOForConnectionToDevice tests for.
std::string OwnIpAddress()
{
    char address[16] = {};
    NUtils::NUdpClient::GetLocalIPAddress(address);
    return address;
}
} // namespace

// Makes no link yet. The name is copied into mName and only then moved into mLogSource; this holds
// because members are initialised in declaration order and mName is declared first.
NDcsConnection::NDcsConnection(const NDcsEnvironment& environment, NDcsOptions* options, DcsConnType type,
                               std::string name)
    : NWLanguage(NUtils::NWClassID("NDcs", "NDcsConnection")), mSerialIo(nullptr), mTcpIo(nullptr), mUdpIo(nullptr),
      mFileIo(nullptr), mStartTickMs(0), mPacketSema("PacketSema", 1, 1000000), mEnvironment(environment),
      mOptions(options), mConnType(type), mName(name), mShutdown(false), mOutOfStep(false), mRequestId(0),
      mLogSource(std::move(name))
{
    NDcsConnection_Language texts;
    texts.LoadText();
}

NDcsConnection::~NDcsConnection()
{
    std::printf("~NDcsConnection() \n");
    // Runs after the destructors of derived classes, so a derived class whose thread uses the
    // links must have joined it by now.
    ClearIOPointers();
}

void NDcsConnection::UpdateObserver(NObservable*, void*)
{
    // Wakes the TimedP in GetPacketAndSendAck, which then looks at the stream again; the signal
    // itself says nothing about what arrived.
    mPacketSema.V();
}

NUtils::NWException NDcsConnection::Error(const char* id) const
{
    return NUtils::NWException(this, id);
}

void NDcsConnection::ThrowShutdown() const
{
    NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_ERROR, "Stop waiting for response due to shutdown request");
    throw Error("ERR_SHUTDOWN_REQ");
}

// Leaves every slot null, so a repeated call does nothing. The lambda is generic because the slots
// have different pointer types.
void NDcsConnection::ClearIOPointers()
{
    std::printf("ClearIOPointers\n");
    auto clear = [this](auto*& slot) {
        if (slot == nullptr)
            return;
        // The input stream is shared and may outlive its link, so the observer is taken off before
        // the link is deleted; otherwise the stream could still notify a connection that is gone.
        slot->GetInputStream()->RemoveObserver(this);
        delete slot;
        slot = nullptr;
    };
    clear(mFileIo);
    clear(mSerialIo);
    clear(mTcpIo);
    clear(mUdpIo);
}

// Takes ownership of the file link and deletes the previous one first, so the argument must not be
// the link already in the slot. The new link is not observed here.
void NDcsConnection::SetFileIo(NDcsFile* file)
{
    if (mFileIo != nullptr)
    {
        mFileIo->GetInputStream()->RemoveObserver(this);
        delete mFileIo;
    }
    mFileIo = file;
}

void NDcsConnection::ObserveActiveLink()
{
    // Throws when no link was made, for instance after InitSharedIo met an unknown port type:
    // InitIOForConnectionToHost then fails here instead of leaving a connection without a link.
    NDcsIo* active = GetActiveConnection(true);
    const std::shared_ptr<NUtils::NInputStream> input = active->GetInputStream();
    NSemaphoreLock lock(*input);
    input->AddObserver(this);
    input->SetTerminator(GS, true);
    input->SetGuard(ESC, true);
}

NDcsConnection::SharedIo NDcsConnection::InitSharedIo(const char* role, const char* source)
{
    std::printf("NDcsConnection::InitIOForConnectionTo%s\n", role);
    std::printf("Options ptr is %p type is %d\n", static_cast<void*>(mOptions), static_cast<int>(mConnType));
    if (mOptions == nullptr)
        return SharedIo::NoOptions;
    // A local-file connection is settled before the port type is looked at, so the serial and
    // Ethernet settings have no effect on it.
    if (mEnvironment.mConnectionType == 1 && mConnType == DCS_CONN_LOCAL_FILE)
    {
        SetFileIo(new NDcsFile(mEnvironment));
        NLog::Log(source, NLog::LOG_DCS, NLog::LOG_INFO, "File DCS IO Created");
        return SharedIo::Done;
    }
    switch (mOptions->ConnectionPortType.GetId())
    {
    case NDcsOptions::PORT_SERIAL:
        mSerialIo = new NDcsSerial(mEnvironment);
        NLog::Log(source, NLog::LOG_DCS, NLog::LOG_INFO, "Serial DCS IO Created");
        return SharedIo::Done;
    case NDcsOptions::PORT_ETHERNET:
        // The network links are left to the caller because the two roles choose address, port and
        // announcement differently.
        return SharedIo::Ethernet;
    default:
        std::printf("no dcs io created\n");
        return SharedIo::Done;
    }
}

void NDcsConnection::InitIOForConnectionToHost()
{
    const SharedIo shared = InitSharedIo("Host", "DcsConnectionToHost");
    if (shared == SharedIo::NoOptions)
        return;
    if (shared == SharedIo::Ethernet)
    {
        // The port of the settings replaces whatever the environment held, whereas the device role
        // keeps a port that is already set.
        mEnvironment.mPort = std::to_string(mOptions->Port.GetValue());
        mUdpIo = new NDcsUdp(mEnvironment);
        if (mUdpIo->GetClient())
        {
            // The address has to be in the environment before the TCP link is built from it below.
            mEnvironment.mAddress = OwnIpAddress();
            mUdpIo->SetAddress(mEnvironment.mAddress);
        }
        mTcpIo = new NDcsTcp(mEnvironment);
        if (mUdpIo->GetClient())
        {
            const NDcsEnvironment& link = mUdpIo->GetEnvironment();
            std::string address = link.mAddress;
            // The host is to reach this machine by the announced address. The loopback address
            // would lead the host back to itself, so the machine's own address takes its place.
            if (address.empty() || address == "127.0.0.1")
                address = OwnIpAddress();
            NDcsPacket announcement;
            announcement.addRecord(new NDcsRecord("REQ=CON"));
            announcement.addRecord(new NDcsRecord("IP=" + address));
            announcement.addRecord(new NDcsRecord("PORT=" + link.mPort));
            const std::pair<const char*, const std::string*> optional[] = {{"DEV", &link.mDev},
                                                                           {"VEN", &link.mVen},
                                                                           {"MODEL", &link.mModel},
                                                                           {"MNAME", &link.mModelName},
                                                                           {"SN", &link.mSerialNumber}};
            // An empty field is left out altogether, so the host does not get a label without a
            // value such as "SN=".
            for (const auto& entry : optional)
            {
                if (!entry.second->empty())
                    announcement.addRecord(new NDcsRecord(std::string(entry.first) + "=" + *entry.second));
            }
            // The announcement goes straight to the UDP output and no ACK is awaited, although
            // later exchanges run over TCP.
            announcement.SendPacket(mUdpIo->GetOutputStream());
        }
    }
    ObserveActiveLink();
}

void NDcsConnection::InitIOForConnectionToDevice()
{
    // File and serial links are finished at this point, and without options or a known port type
    // there is nothing to add.
    if (InitSharedIo("Device", "DcsConnectionToDevice") != SharedIo::Ethernet)
        return;
    // A device that announced itself named its own port: the settings' port is
    // only the default of a link configured by hand.
    if (mEnvironment.mPort.empty())
        mEnvironment.mPort = std::to_string(mOptions->Port.GetValue());
    if (mEnvironment.mAddress.empty())
    {
        mEnvironment.mAddress = OwnIpAddress();
        std::printf("StrAddr = %s\n", mEnvironment.mAddress.c_str());
        // Own address lookup may come back empty; loopback then still gives the links a usable
        // address.
        if (mEnvironment.mAddress.empty())
            mEnvironment.mAddress = "127.0.0.1";
    }
    mUdpIo = new NDcsUdp(mEnvironment);
    // With the automatic setting UDP stays the only network link and carries the exchanges;
    // otherwise TCP is made as well and GetActiveConnection prefers it.
    const bool tcp = mOptions->Connection.GetId() != NDcsOptions::CONNECTION_AUTO;
    if (tcp)
        mTcpIo = new NDcsTcp(mEnvironment);
    NLog::Log("DcsConnectionToDevice", NLog::LOG_DCS, NLog::LOG_INFO, "Ethernet DCS IO Created");
    std::printf(tcp ? "Created UDP & TCP for dcs\n" : "Created only UDP for dcs\n");
}

NDcsIo* NDcsConnection::GetActiveConnection(bool required)
{
    if (mFileIo != nullptr)
        return mFileIo;
    if (mSerialIo != nullptr)
        return mSerialIo;
    // Comes before UDP because both may exist side by side; the exchanges then belong to TCP.
    if (mTcpIo != nullptr)
        return mTcpIo;
    if (mUdpIo != nullptr)
        return mUdpIo;
    if (required)
        throw NUtils::NWException(std::string("ERR_NO_CONNECTION_SETUP"));
    return nullptr;
}

void NDcsConnection::AddInterfaceRecords(NDcsPacket* packet)
{
    for (const NDcsTrcfmtStruct& format : mEnvironment.mTraceFormats)
    {
        // A format 1 with 400 points, angle 'E' and side 'B' becomes "TRCFMT=1;400;E;B". Angle and
        // side are single characters, and std::string(1, c) writes them as such where to_string
        // would write their numeric codes.
        packet->addRecord(new NDcsRecord("TRCFMT=" + std::to_string(format.mFormat) + ";" +
                                         std::to_string(format.mPoints) + ";" + std::string(1, format.mAngle) + ";" +
                                         std::string(1, format.mSide)));
    }
    for (const char* kind : {"C", "E", "B"})
        packet->addRecord(new NDcsRecord(std::string("DRLFMT=") + kind));
}

// Sends the packet and judges the first byte that comes back. Only a wrong byte leads to another
// attempt; silence and shutdown throw at once without a resend.
void NDcsConnection::SendPacketAndGetAck(NDcsPacket* packet)
{
    NDcsIo* io = GetActiveConnection(true);
    const std::shared_ptr<NUtils::NInputStream> input = io->GetInputStream();
    // The count is checked at the end of an attempt: with mRetries at 2 the attempts are 0, 1 and
    // 2, so the packet goes out three times before the last wrong byte throws.
    for (uint32_t attempt = 0;; ++attempt)
    {
        {
            NSemaphoreLock lock(*input);
            // Bytes left from earlier traffic would otherwise be taken for the confirmation of
            // this packet. It must happen before the send, or a quick ACK could be thrown away.
            input->Discard();
        }
        packet->SendPacket(io->GetOutputStream());
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO, "Wait for Response");

        // Each attempt gets the full ACK time-out again.
        const uint64_t startMs = NThread::GetTickMs();
        for (;;)
        {
            if (NUtils::WaitingBytes(*input) > 0)
            {
                std::printf("Got Response %llu\n", static_cast<unsigned long long>(NThread::GetTickMs()));
                break;
            }
            if (NThread::GetTickMs() - startMs > mEnvironment.mAckTimeoutMs)
            {
                NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_ERROR,
                          "Timeout waiting for response. Max Time Allowed %d",
                          static_cast<int>(mEnvironment.mAckTimeoutMs));
                throw Error("ERR_NO_RESPONSE_FROM_HOST");
            }
            if (mShutdown)
                ThrowShutdown();
            // The stream's wake-up handle turns readable as soon as the byte comes.
            int handle = -1;
            {
                // The lock covers only the fetching of the handle; holding it during poll would
                // keep the stream from taking in the awaited byte.
                NSemaphoreLock lock(*input);
                handle = input->GetWakeUpHandle();
            }
            pollfd wake{handle, POLLIN, 0};
            // Ten milliseconds bound the wait so that the time-out and mShutdown are checked again
            // even if nothing arrives. A negative handle is ignored by poll, which then simply
            // sleeps for the slice.
            poll(&wake, 1, 10);
        }

        char confirmation = 0;
        {
            NSemaphoreLock lock(*input);
            confirmation = input->Front();
        }
        if (confirmation == ACK)
            return;
        if (attempt == mEnvironment.mRetries)
        {
            if (confirmation != NAK)
                throw Error("ERR_UNRECOGNIZED_CONFIRMATION");
            // A NAK counts as any other byte, but the logs name it.
            const NUtils::NWStringID unrecognized(&GetOwner(), "ERR_UNRECOGNIZED_CONFIRMATION");
            throw NUtils::NWException(Error("ERR_RECEIVED_NAK_FROM_HOST"),
                                      NUtils::NWStringIdVar(unrecognized, NUtils::NWStringVar()));
        }
    }
}

// Works in three steps: wait until a message is complete or the peer falls silent, read and check
// it, then confirm it and wait until the confirmation has left. The packet is already filled when
// the check or the ACK fails, so a caller must not use it after an exception.
void NDcsConnection::GetPacketAndSendAck(NDcsPacket* packet)
{
    NDcsIo* io = GetActiveConnection(true);
    const std::shared_ptr<NUtils::NInputStream> input = io->GetInputStream();
    // A message is complete when the bytes waiting end with the terminator; a
    // terminator of a message already taken does not count.
    auto look = [&input](std::size_t& count) {
        NSemaphoreLock lock(*input);
        count = input->GetSize();
        return count > 0 && input->GetLastByte() == GS;
    };

    std::size_t startCount = 0;
    bool complete = look(startCount);
    std::size_t lastCount = startCount;
    const uint64_t startMs = NThread::GetTickMs();
    // Two deadlines run together. With a receive time-out of 2000 ms, bytes arriving 1500 and 3000
    // ms after the start move this one to 3500 and 5000 ms, while lastMs stays where it is.
    uint64_t deadlineMs = startMs + mEnvironment.mReceiveTimeoutMs;
    // The silence deadline moves with every byte: without a last one, a peer sending
    // a byte now and then would hold the exchange, and its caller, for ever.
    const uint64_t lastMs = startMs + mEnvironment.mAnswerTimeoutMs;
    for (;;)
    {
        std::size_t count = 0;
        const bool ended = look(count);
        const uint64_t nowMs = NThread::GetTickMs();
        // New bytes both extend the silence deadline and decide completeness afresh: a GS that
        // ended the buffer a moment ago no longer counts once further bytes follow it.
        if (count != lastCount)
        {
            lastCount = count;
            deadlineMs = nowMs + mEnvironment.mReceiveTimeoutMs;
            complete = ended;
        }
        if (complete)
        {
            NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO, "Received EOM character, stop receiving");
            // Shutdown wins over a complete message: the loop goes on to ThrowShutdown, and the
            // message is neither read nor acknowledged.
            if (!mShutdown)
                break;
        }
        if (mShutdown)
            ThrowShutdown();
        // Tested before the silence deadline, so when both have passed the bytes are dropped
        // rather than read as a cut-short packet.
        if (nowMs >= lastMs)
        {
            {
                NSemaphoreLock lock(*input);
                input->Discard();
            }
            // Nothing in this class clears the flag again; the rest of the peer's message may
            // still be on its way and would be read as the start of the next one.
            mOutOfStep = true;
            NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_ERROR,
                      "No whole packet within the answer time-out of %llu s: stop receiving",
                      static_cast<unsigned long long>(mEnvironment.mAnswerTimeoutMs / 1000));
            throw Error("ERR_NO_RESPONSE_FROM_HOST");
        }
        if (nowMs >= deadlineMs)
        {
            // A message that arrived before the wait began, then silence, is judged
            // like one that arrived during it.
            bool messageWaiting = false;
            {
                NSemaphoreLock lock(*input);
                messageWaiting = input->Holds(FS);
            }
            // Leaving the loop here means the bytes are read although no terminator ended them;
            // the framing check below then answers with NAK. Without new bytes and without an FS
            // in the buffer there is nothing to judge, and the peer gets no answer.
            if (lastCount != startCount || messageWaiting)
                break;
            if (mEnvironment.mRoleType == 0)
                NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO, "Timeout in wait for data from connection");
            throw Error("ERR_NO_RESPONSE_FROM_HOST");
        }
        // The terminator signals the semaphore: a complete message ends the wait at once.
        mPacketSema.TimedP(10);
    }
    NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO, "Done waiting for data timeout = false. Took %d",
              static_cast<int>(NThread::GetTickMs() - startMs));

    packet->RecvPacket(input);
    const std::string& raw = packet->GetRawText();
    // A packet cut short by silence reaches this point too, so the closing GS is checked
    // separately from the packet's own validity.
    const bool framed = !raw.empty() && raw.back() == GS;
    const std::shared_ptr<NUtils::NOutputStream> output = io->GetOutputStream();
    if (!framed || !packet->IsValid())
    {
        NUtils::PutIntoStream(*output, &NAK, 1);
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_ERROR,
                  framed ? "CRC Does not match" : "CRC Does not match: the packet ended without its end of message");
        throw Error("ERR_CRC_MISSMATCH");
    }

    NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO, "write acknowledgement");
    NUtils::PutIntoStream(*output, &ACK, 1);
    const uint64_t ackMs = NThread::GetTickMs();
    // The stream's drained handle ends each wait as soon as the transport took the
    // byte; the slices keep the time-out and a shutdown in sight.
    while (!NUtils::WaitForDrain(*output, 10))
    {
        if (mShutdown)
            ThrowShutdown();
        if (NThread::GetTickMs() - ackMs > mEnvironment.mAckTimeoutMs)
        {
            // Nothing takes the byte (the peer is gone): take it back so that it
            // does not precede the next message.
            {
                NSemaphoreLock lock(*output);
                output->Discard();
            }
            NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_ERROR, "Acknowledgement not sent within %d ms",
                      static_cast<int>(mEnvironment.mAckTimeoutMs));
            // The packet was valid, yet the exchange counts as failed because the peer never got
            // its ACK.
            throw Error("ERR_ACK_NOT_SENT");
        }
    }
    std::printf("Took %llu mSec for acknlowledgement to be read\n",
                static_cast<unsigned long long>(NThread::GetTickMs() - ackMs));
    NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_INFO, "Return valid packet");
}
