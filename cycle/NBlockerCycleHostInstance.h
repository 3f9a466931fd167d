#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NThreadNew.h"

class DeviceConnectionAndEnvironment;
class NBlockerCycleStatus;
class NCycleMessage;
class NDcsEnvironment;
class NDcsOptions;
class NDcsUdpServer;
class NMachine;

namespace NUtils
{
class NInputStream;
}

// The blocker as a DCS host of edgers and tracers: owns the host-role links over
// the serial port, over a USB-to-serial adapter and, on Ethernet, a UDP listener
// on port 33511 whose connection announcements ("REQ=CON") each open a TCP link to
// the announcing device. Other threads only raise the request flags; this thread
// serves them once a second, in a fixed order.
class NBlockerCycleHostInstance : public NObserver, public NThreadNew
{
public:
    // Most announced devices served at once.
    static constexpr int MAX_ANNOUNCED = 10;

    // The instance, created and started by the first call.
    static NBlockerCycleHostInstance* GetInstance();

    NBlockerCycleHostInstance();
    ~NBlockerCycleHostInstance() override;

    // One announcement waiting in the stream of a listener connection.
    void UpdateObserver(NObservable* subject, void* data) override;
    void Execute() override;

    // Drops every announced link and the UDP listener.
    void HandleRefuseEthernet();
    // Fills the settings of a host-role link from one set of communication settings.
    static void ConfigureEnvironment(NDcsEnvironment* env, NMachine* machine, NDcsOptions* options);

    std::atomic<bool> mConnectSerialRequest;
    std::atomic<bool> mDisconnectSerialRequest;
    std::atomic<bool> mStartUdpServerRequest;
    std::atomic<bool> mRefuseEthernetRequest;
    std::atomic<bool> mConnectUsbSerialRequest;
    std::atomic<bool> mDisconnectUsbSerialRequest;
    int32_t mAnnouncedIndex;
    // Set and cleared by the instance's thread; others may look whether it is there.
    std::atomic<NDcsUdpServer*> mUdpServer;
    std::atomic<NBlockerCycleStatus*> mStatus;
    std::atomic<NMachine*> mMachine;
    std::atomic<NCycleMessage*> mCycleMessage;
    DeviceConnectionAndEnvironment* mSerialDevice;
    DeviceConnectionAndEnvironment* mUsbSerialDevice;
    std::vector<DeviceConnectionAndEnvironment*> mAnnouncedDevices;

    // The listening port; tests open it elsewhere than the devices' 33511.
    static std::string mUdpPort;

    static std::unique_ptr<NBlockerCycleHostInstance> mInstance;

private:
    void ServeRequests();
    DeviceConnectionAndEnvironment* CreateSerialLink(NDcsOptions* options);
    void OpenUdpServer();
    // Takes the announcements that wait in the listener's connections.
    void PollAnnouncements();
    void HandleAnnouncement(const std::shared_ptr<NUtils::NInputStream>& stream, const std::string& senderAddress);

    // Guards the announced links and the index against the listener's side.
    std::mutex mAnnouncedLock;
};
