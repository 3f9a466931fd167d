/*
 * Runs the cycle's host side against a machine built by the fixture, first the environment
 * builders and then the live UDP announcement path. The first test compares what two
 * ConfigureEnvironment functions make of the same communication settings. The other two start a
 * real NBlockerCycleHostInstance, raise its server request, wait until the UDP server exists and
 * then send it an announcement datagram over loopback. An announcement must match its sender's
 * address before a link is opened. The instance needs its machine, message and status pointers
 * before it serves a request, so both tests set these and then wait for the request flag to drop.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CONNECT_TO_HOST.h"
#include "CycleMachine.h"
#include "DcsPeer.h"
#include "NBlockerCycleHostInstance.h"
#include "NCommPreferences.h"
#include "NDcsEnvironment.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NDcsUdpServer.h"
#include "NPreferences.h"
#include "READY.h"

using NBlockerCycleStates::CONNECT_TO_HOST;

namespace
{
class HostInstanceTest : public CycleMachineTest
{
protected:
    void SetUp() override
    {
        CycleMachineTest::SetUp();
        // The cycle is built with READY as its first state, but never started here: these tests
        // use the machine and its settings without running the cycle.
        Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
            return new NBlockerCycleStates::READY(status, machine, false);
        });
        // Fetched after Build because it is reached through mMachine. The machine's preferences
        // keep the object, so the fixture never deletes it.
        mComm = mMachine->mPreferences->mCommPreferences;
    }

    // An announcement as a device sends it, from the loopback address.
    static void Announce(unsigned short udpPort, const std::string& ip, unsigned short devicePort)
    {
        // Each record is one KEY=value line. IP and PORT are what the device claims about itself,
        // and may differ from the address the datagram really comes from; the refusal test relies
        // on that.
        NDcsPacket packet;
        for (const std::string& line : {std::string("REQ=CON"), "IP=" + ip, "PORT=" + std::to_string(devicePort),
                                        std::string("DEV=EDG"), std::string("VEN=XYZ")})
            packet.addRecord(new NDcsRecord(line));
        const std::string frame = packet.ToFrame();
        const int sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Port and address go into the socket structure in network byte order, hence htons and
        // htonl.
        to.sin_port = htons(udpPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(sock, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        close(sock);
    }

    NCommPreferences* mComm = nullptr;
};

TEST_F(HostInstanceTest, EnvironmentsFollowTheCommunicationSettings)
{
    // One row pairs a set of options and the simulation switch with the device path expected from
    // them.
    struct Case
    {
        NDcsOptions* options;
        bool simulation;
        const char* address;
    };
    NDcsOptions* serial = mComm->mSerialOptions;
    NDcsOptions* usb = mComm->mUsbSerialOptions;
    // The USB options are switched to the serial port type so that their row expects a device
    // path.
    usb->ConnectionPortType.GoToID(NDcsOptions::PORT_SERIAL, NListParam::CHANGE_SELECTED);
    // The first and third rows share the same options, so simulation alone accounts for the change
    // from /dev/ttyAMA0 to /dev/tty-ext.
    for (const Case& c :
         {Case{serial, false, "/dev/ttyAMA0"}, Case{usb, false, "/dev/ttyUSB0"}, Case{serial, true, "/dev/tty-ext"}})
    {
        mMachine->mMachineParts->mSimulationMode.SetValue(c.simulation);
        // A fresh environment for each row keeps one row's values from satisfying the next.
        NDcsEnvironment env;
        NBlockerCycleHostInstance::ConfigureEnvironment(&env, mMachine.get(), c.options);
        EXPECT_EQ(env.mAddress, c.address);
        EXPECT_EQ(env.mRoleType, 1);
        EXPECT_EQ(env.mModel, "VQX");
        EXPECT_EQ(env.mModelName, "Velquo");
    }
    // These two ids stand for several values at once: two point counts times three angles gives
    // six trace formats, with the angle changing fastest, 400E, 400U, 400C and then 800E.
    serial->TrcNumPts.GoToID(3, NListParam::CHANGE_SELECTED);
    serial->TrcAngle.GoToID(4, NListParam::CHANGE_SELECTED);
    NDcsEnvironment all;
    NBlockerCycleHostInstance::ConfigureEnvironment(&all, mMachine.get(), serial);
    std::vector<std::string> formats;
    for (const NDcsTrcfmtStruct& format : all.mTraceFormats)
        formats.push_back(std::to_string(format.mPoints) + format.mAngle);
    EXPECT_EQ(formats, (std::vector<std::string>{"400E", "400U", "400C", "800E", "800U", "800C"}));

    serial->Trcfmt.GoToID(3, NListParam::CHANGE_SELECTED);
    // Here the ids are the values themselves, 800 and 'E', so a single format is left instead of
    // six.
    serial->TrcNumPts.GoToID(800, NListParam::CHANGE_SELECTED);
    serial->TrcAngle.GoToID('E', NListParam::CHANGE_SELECTED);
    NDcsEnvironment one;
    // The same serial options go through the other builder, which yields role type 0 where the
    // host instance's builder gave 1.
    CONNECT_TO_HOST::ConfigureEnvironment(&one, mMachine.get(), serial);
    ASSERT_EQ(one.mTraceFormats.size(), 1u);
    EXPECT_EQ(one.mTraceFormats[0].mFormat, 3);
    EXPECT_EQ(one.mTraceFormats[0].mPoints, 800);
    EXPECT_EQ(one.mTraceFormats[0].mAngle, 'E');
    EXPECT_EQ(one.mRoleType, 0);
}

TEST_F(HostInstanceTest, AnAnnouncementNamingAnotherAddressIsRefused)
{
    NDcsOptions* ethernet = mComm->mEthernetOptions;
    ethernet->PortEnabled.SetValue(true);
    ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_HOST, NListParam::CHANGE_SELECTED);
    ethernet->Connection.GoToID(NDcsOptions::CONNECTION_LOCAL, NListParam::CHANGE_SELECTED);

    // Port 0 lets the system pick a free port, so the test cannot collide with another server. The
    // real number is read back later through GetLocalPort.
    NBlockerCycleHostInstance::mUdpPort = "0";
    NBlockerCycleHostInstance host;
    host.Resume();
    // A request raised before the pointers are set waits for them.
    host.mStartUdpServerRequest = true;
    host.mMachine = mMachine.get();
    host.mCycleMessage = &mCycle->GetMessage();
    host.mStatus = mStatus;
    // A cleared flag alone does not prove that a server was made, so both are checked. The
    // assertion also guards the pointer that is dereferenced next.
    ASSERT_TRUE(Eventually([&] { return !host.mStartUdpServerRequest && host.mUdpServer != nullptr; }));

    // A device announces only itself: naming another machine's address is refused.
    Announce(host.mUdpServer.load()->GetLocalPort(), "10.11.12.13", 33512);
    EXPECT_TRUE(LogHas(NLog::LOG_COMM, "Refused announcement from 127.0.0.1"));
}

TEST_F(HostInstanceTest, AnAnnouncedDeviceIsServedOnItsOwnPort)
{
    // The settings name another port: the link must take the one the device announced.
    NDcsOptions* ethernet = mComm->mEthernetOptions;
    ethernet->PortEnabled.SetValue(true);
    ethernet->ConnectionPortType.GoToID(NDcsOptions::PORT_ETHERNET, NListParam::CHANGE_SELECTED);
    ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_HOST, NListParam::CHANGE_SELECTED);
    ethernet->Connection.GoToID(NDcsOptions::CONNECTION_LOCAL, NListParam::CHANGE_SELECTED);
    ethernet->Port.SetValue(1);

    // The peer also listens on port 0 and reports the port it was given. That port goes into the
    // announcement, while the settings say 1, so a link made from the settings would miss the
    // peer.
    DcsPeer::Peer edger("device", {"--listen", "0", "ini"});
    const unsigned short devicePort = edger.ListeningPort();
    ASSERT_NE(devicePort, 0);

    NBlockerCycleHostInstance::mUdpPort = "0";
    NBlockerCycleHostInstance host;
    // Unlike in the test above, the pointers and the request are in place before the instance is
    // resumed.
    host.mMachine = mMachine.get();
    host.mCycleMessage = &mCycle->GetMessage();
    host.mStatus = mStatus;
    host.mStartUdpServerRequest = true;
    host.Resume();
    ASSERT_TRUE(Eventually([&] { return !host.mStartUdpServerRequest && host.mUdpServer != nullptr; }));

    Announce(host.mUdpServer.load()->GetLocalPort(), "127.0.0.1", devicePort);
    // The edger's initialisation is answered over the link the announcement opened.
    EXPECT_EQ(edger.WaitFor("RECV "), "ANS=INI|STATUS=0");
    EXPECT_EQ(edger.WaitFor("DONE"), "");
}

} // namespace
