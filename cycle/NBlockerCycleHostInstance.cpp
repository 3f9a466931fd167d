/*
 * Runs the host side of the device links on one background thread. Other threads set atomic
 * request flags; about once a second Execute has ServeRequests clear and serve them, then
 * PollAnnouncements read what reached the UDP listener. An accepted announcement becomes a link in
 * mAnnouncedDevices, which holds at most MAX_ANNOUNCED entries and changes under mAnnouncedLock.
 * The links are owned through raw pointers and deleted here when they are replaced, refused or
 * disconnected, or when the instance is destroyed.
 */
#include "NBlockerCycleHostInstance.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "CONNECT_TO_HOST.h"
#include "DeviceConnectionAndEnvironment.h"
#include "NCommPreferences.h"
#include "NDcsConnectionToDevice.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NDcsRecord.h"
#include "NDcsUdpServer.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPreferences.h"
#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NUdpClient.h"
#include "NUdpConnection.h"

std::unique_ptr<NBlockerCycleHostInstance> NBlockerCycleHostInstance::mInstance;
std::string NBlockerCycleHostInstance::mUdpPort = "33511";

namespace
{
const NLogSource kLog("BlockerHostInstance");

std::string FirstValue(const NDcsPacket& packet, const char* label)
{
    // A missing record and a record without values both give an empty string, so callers need only
    // one test.
    const NDcsRecord* record = packet.findRecord(label);
    if (record == nullptr || record->GetValueCount() == 0)
        return std::string();
    return record->GetValue(0)->Get();
}

// The sender's address without its port.
std::string HostOf(const std::string& address)
{
    // Cuts at the last colon, so "host:4000" gives "host". Without a colon rfind returns npos and
    // the whole text is kept.
    return address.substr(0, address.rfind(':'));
}
} // namespace

NBlockerCycleHostInstance* NBlockerCycleHostInstance::GetInstance()
{
    static std::once_flag created;
    // Concurrent first callers wait here until the instance exists and its thread has been
    // resumed. mInstance keeps the ownership, so callers must not delete the returned pointer.
    std::call_once(created, [] {
        mInstance.reset(new NBlockerCycleHostInstance());
        mInstance->Resume();
    });
    return mInstance.get();
}

NBlockerCycleHostInstance::NBlockerCycleHostInstance()
    : NThreadNew("BlockerHostInstance"), mConnectSerialRequest(false), mDisconnectSerialRequest(false),
      mStartUdpServerRequest(false), mRefuseEthernetRequest(false), mConnectUsbSerialRequest(false),
      mDisconnectUsbSerialRequest(false), mAnnouncedIndex(0), mUdpServer(nullptr), mStatus(nullptr), mMachine(nullptr),
      mCycleMessage(nullptr), mSerialDevice(nullptr), mUsbSerialDevice(nullptr)
{
    mAnnouncedDevices.reserve(MAX_ANNOUNCED);
}

NBlockerCycleHostInstance::~NBlockerCycleHostInstance()
{
    // The thread is joined before anything is deleted, because Execute works with the serial
    // links, the announced links and the listener.
    StopAndJoin();
    HandleRefuseEthernet();
    delete mSerialDevice;
    delete mUsbSerialDevice;
}

void NBlockerCycleHostInstance::Execute()
{
    while (!mStopThread)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Tested again after the sleep, so that a stop requested meanwhile does not start another
        // round.
        if (mStopThread)
            return;
        // These pointers start as null. Until all three are set the rounds do nothing, and flags
        // raised early stay raised for a later round.
        if (mMachine == nullptr || mCycleMessage == nullptr || mStatus == nullptr)
            continue;
        ServeRequests();
        PollAnnouncements();
    }
}

void NBlockerCycleHostInstance::ServeRequests()
{
    NCommPreferences* comm = mMachine.load()->mPreferences->mCommPreferences;
    try
    {
        // exchange reads and clears a flag in one step, so a request raised while this one is
        // being served is kept for the next round. If a step throws, its own flag is already
        // cleared and is not retried, while the steps skipped after it keep their flags.
        if (mConnectSerialRequest.exchange(false))
        {
            delete mSerialDevice;
            // Set to null before the new link is built: CreateSerialLink may throw, and the old
            // pointer would then be deleted a second time later.
            mSerialDevice = nullptr;
            mSerialDevice = CreateSerialLink(comm->mSerialOptions);
        }
        // Served after the connect request, so when both flags are up in one round the link ends
        // closed.
        if (mDisconnectSerialRequest.exchange(false))
        {
            delete mSerialDevice;
            mSerialDevice = nullptr;
        }
        if (mStartUdpServerRequest.exchange(false))
        {
            // A repeated start request drops the old listener and its links first, so
            // OpenUdpServer does not overwrite a pointer that is still owned.
            if (mUdpServer != nullptr || !mAnnouncedDevices.empty())
                HandleRefuseEthernet();
            OpenUdpServer();
        }
        if (mRefuseEthernetRequest.exchange(false))
            HandleRefuseEthernet();
        if (mConnectUsbSerialRequest.exchange(false))
        {
            delete mUsbSerialDevice;
            mUsbSerialDevice = nullptr;
            mUsbSerialDevice = CreateSerialLink(comm->mUsbSerialOptions);
        }
    }
    catch (const std::exception& e)
    {
        NLog::Log(&kLog, NLog::LOG_COMM, NLog::LOG_ERROR, "Host link request failed: %s", e.what());
    }
    catch (...)
    {
        NLog::Log(&kLog, NLog::LOG_COMM, NLog::LOG_ERROR, "Host link request failed");
    }
    // Placed after the try block, so a USB disconnect is served even when an earlier request of
    // the same round threw.
    if (mDisconnectUsbSerialRequest.exchange(false))
    {
        delete mUsbSerialDevice;
        mUsbSerialDevice = nullptr;
    }
}

DeviceConnectionAndEnvironment* NBlockerCycleHostInstance::CreateSerialLink(NDcsOptions* options)
{
    // The unique_ptr frees the half-built link if a later step throws; release then hands the
    // finished link to the caller. The environment is filled first because the connection is
    // constructed from it.
    auto link = std::make_unique<DeviceConnectionAndEnvironment>();
    ConfigureEnvironment(&link->mEnvironment, mMachine, options);
    link->mConnection = new NDcsConnectionToDevice(link->mEnvironment, options);
    return link.release();
}

void NBlockerCycleHostInstance::OpenUdpServer()
{
    // Sixteen characters hold the longest dotted IPv4 text, 15 characters, and its terminator.
    char local[16] = {};
    NUtils::NUdpClient::GetLocalIPAddress(local);
    const std::string address = local;
    std::printf("NUdpServer::Open\n");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("Start udpserver for %s:%s\n", address.c_str(), mUdpPort.c_str());
    NLog::Log(&kLog, NLog::LOG_COMM, NLog::LOG_INFO, "(UDP) TCP/IP server starting <%s:%s>", address.c_str(),
              mUdpPort.c_str());
    // The listener is published in mUdpServer only after Open and Resume have returned. A throw
    // from either frees it here and leaves the member as it was.
    auto server = std::make_unique<NDcsUdpServer>(address, mUdpPort, "DCS_Udp_Server");
    server->Open();
    server->Resume();
    NLog::Log(&kLog, NLog::LOG_COMM, NLog::LOG_INFO, "Server created");
    mUdpServer = server.release();
}

void NBlockerCycleHostInstance::HandleRefuseEthernet()
{
    // The links are moved to a local list under the lock and deleted after its release, so nobody
    // waits on the lock while link threads are being joined.
    std::vector<DeviceConnectionAndEnvironment*> links;
    {
        std::lock_guard<std::mutex> lock(mAnnouncedLock);
        links.swap(mAnnouncedDevices);
        // The swap gave the reserved capacity away with the old list, so it is reserved again.
        mAnnouncedDevices.reserve(MAX_ANNOUNCED);
        mAnnouncedIndex = 0;
    }
    // Each connection stops and joins its own thread before it goes.
    for (auto link = links.rbegin(); link != links.rend(); ++link)
        delete *link;
    // The member becomes null before the listener is deleted. A second call finds null, which
    // delete ignores.
    delete mUdpServer.exchange(nullptr);
}

void NBlockerCycleHostInstance::PollAnnouncements()
{
    NDcsUdpServer* server = mUdpServer;
    if (server == nullptr)
        return;
    for (const auto& connection : server->GetConnections())
    {
        const std::shared_ptr<NUtils::NInputStream>& stream = connection->GetInputStream();
        if (!stream)
            continue;
        // The packet read takes the stream's lock itself.
        while (NUtils::WaitingBytes(*stream) > 0)
        {
            // The count shows whether a pass consumed anything. With 40 bytes before and 40 after,
            // the loop ends and the stream is looked at again in the next round; with 40 before
            // and 12 after, it reads on.
            const std::size_t before = NUtils::WaitingBytes(*stream);
            // A device that cannot be reached costs its link, never the thread.
            try
            {
                HandleAnnouncement(stream, NUtils::NUdpConnection::ToText(connection->GetPeer()));
            }
            catch (const std::exception& e)
            {
                NLog::Log(&kLog, NLog::LOG_COMM, NLog::LOG_ERROR, "Announced device not served: %s", e.what());
            }
            if (NUtils::WaitingBytes(*stream) == before)
                break;
        }
    }
}

void NBlockerCycleHostInstance::UpdateObserver(NObservable* subject, void*)
{
    NDcsUdpServer* server = mUdpServer;
    if (server == nullptr)
        return;
    // The notifying stream is matched to its connection by pointer, which also yields the sender's
    // address. A subject that belongs to no connection is ignored.
    for (const auto& connection : server->GetConnections())
        if (connection->GetInputStream().get() == subject)
            HandleAnnouncement(connection->GetInputStream(), NUtils::NUdpConnection::ToText(connection->GetPeer()));
}

void NBlockerCycleHostInstance::HandleAnnouncement(const std::shared_ptr<NUtils::NInputStream>& stream,
                                                   const std::string& senderAddress)
{
    NDcsPacket packet;
    try
    {
        packet.RecvPacket(stream);
    }
    catch (const std::exception&)
    {
        // Bytes without a packet's start: nothing usable waits.
        NSemaphoreLock lock(*stream);
        // Emptying the stream makes the waiting count fall to zero, so PollAnnouncements does not
        // meet the same unusable bytes again.
        while (!stream->IsEmpty())
            stream->PopFront();
        return;
    }
    if (!packet.IsValid() || FirstValue(packet, "REQ") != "CON")
        return;
    const std::string ip = FirstValue(packet, "IP");
    const std::string port = FirstValue(packet, "PORT");
    if (ip.empty() || port.empty())
        return;
    // A device announces only itself: a link goes to the address the datagram came from.
    if (ip != HostOf(senderAddress))
    {
        NLog::Log(&kLog, NLog::LOG_COMM, NLog::LOG_WARNING, "Refused announcement from %s naming %s",
                  senderAddress.c_str(), ip.c_str());
        return;
    }
    std::printf("Handling Conn Packet\n");
    auto link = std::make_unique<DeviceConnectionAndEnvironment>();
    ConfigureEnvironment(&link->mEnvironment, mMachine,
                         mMachine.load()->mPreferences->mCommPreferences->mEthernetOptions);
    // The announced address and port replace whatever ConfigureEnvironment took from the options.
    // They must be in place before the connection is constructed from this environment.
    link->mEnvironment.mAddress = ip;
    link->mEnvironment.mPort = port;
    link->mConnection = new NDcsConnectionToDevice(link->mEnvironment,
                                                   mMachine.load()->mPreferences->mCommPreferences->mEthernetOptions);
    link->mConnection->mStartTickMs = NThread::GetTickMs();

    DeviceConnectionAndEnvironment* replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(mAnnouncedLock);
        // The modulo keeps the index within 0 to 9. It advances with each accepted link but
        // selects an entry only once the list is full; the link found there is then replaced and
        // deleted below.
        mAnnouncedIndex = (mAnnouncedIndex + 1) % MAX_ANNOUNCED;
        if (static_cast<int>(mAnnouncedDevices.size()) < MAX_ANNOUNCED)
        {
            mAnnouncedDevices.push_back(link.release());
        }
        else
        {
            replaced = mAnnouncedDevices[mAnnouncedIndex];
            mAnnouncedDevices[mAnnouncedIndex] = link.release();
        }
    }
    // Outside the lock: the old connection joins its thread first.
    delete replaced;
}

void NBlockerCycleHostInstance::ConfigureEnvironment(NDcsEnvironment* env, NMachine* machine, NDcsOptions* options)
{
    env->mRoleType = NDcsOptions::ROLE_HOST;
    env->mAnswerTimeoutMs = options->GetAnswerTimeoutMs();
    env->mDev = "FBK";
    env->mVen = "KVZ";
    env->mJobFolder = "savedJobs";
    env->mJobExtension = "job";
    env->mModel = "VQX";
    env->mModelName = "Velquo";
    if (options->ConnectionPortType.GetId() == NDcsOptions::PORT_SERIAL)
    {
        if (machine->mMachineParts->mSimulationMode.GetValue())
            env->mAddress = options->SimulationSerialPort.GetValue();
        else
            env->mAddress = options->GetKind() == DCS_OPTIONS_USB_SERIAL ? "/dev/ttyUSB0" : "/dev/ttyAMA0";
        env->mSerialSetting.mSpeedIndex = options->BaudRate.GetId();
    }
    else
    {
        env->mSerialSetting.mSpeedIndex = options->BaudRate.GetId();
        env->mConnectionType = options->Connection.GetId();
        env->mInitType = options->Initialization.GetId();
        env->mAddress = options->IpAddress.GetValue();
        env->mPort = std::to_string(options->Port.GetValue());
    }
    // Only the branch for non-serial ports assigns mConnectionType, so for a serial link this
    // tests the value the environment already held. Types 6 and 7 get one entry with the chosen
    // format; the others get the list that CONNECT_TO_HOST builds.
    if (env->mConnectionType == 6 || env->mConnectionType == 7)
        env->mTraceFormats.push_back(NDcsTrcfmtStruct{options->Trcfmt.GetId(), 400, 'E', 'B'});
    else
        NBlockerCycleStates::CONNECT_TO_HOST::AppendTraceFormats(env, options);
    // Labels are appended, not replaced, so the function expects a fresh environment; a second
    // call on the same one would add them twice.
    for (const std::string& label : NDcsParser::BlockerDefRecords())
        env->mDefLabels.push_back(label);
}
