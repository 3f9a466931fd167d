/*
 * Assembles the controller and runs it. The constructor builds from the bottom up: value tree and
 * MQTT client, bus, motion board, logic machines, and the test program that uses them. Run then
 * connects the bus, starts the client and blocks in the I/O loop until all machines have stopped.
 * Bus failures end neither construction nor Run.
 */
#include "system/vqx/System_VQX.h"

#include <exception>
#include <syslog.h>
#include <utility>

namespace
{
const std::string kSystemName = "vqx";
constexpr unsigned int kMqttPassPeriodMs = 50;
constexpr unsigned char kScanFirst = 10;
constexpr unsigned char kScanLast = 112;
} // namespace

System_VQX::System_VQX(const std::string& mqttServerAddr, I2cBus* bus, std::unique_ptr<NetworkLedLines> ledLines,
                       const std::string& clientId, const std::string& netClassRoot)
    : mI2cBus(bus), mMqttServerAddr(mqttServerAddr)
{
    // Comes first because the client and the motion board are both handed its pointer.
    mIoSystem = std::make_unique<IoSystem>(kSystemName);
    mMqttClient = std::make_unique<MqttClient>(mMqttServerAddr, clientId, mIoSystem.get(), kMqttPassPeriodMs);
    // The broker publishes this when the connection is lost without a proper disconnect. The topic
    // becomes "vqx/runners/vqx/currentState", so subscribers see "DISCONNECTED" where the runner
    // had published "RUNNING".
    mMqttClient->SetLastWill(kSystemName + "/runners/" + kSystemName + "/currentState", "DISCONNECTED");

    try
    {
        mI2cBus->Connect();
        // If connecting or scanning throws, the count keeps its initial 0 and construction goes
        // on.
        mI2cDeviceDetected = static_cast<int>(mI2cBus->ScanBus(kScanFirst, kScanLast).size());
    }
    catch (const std::exception&)
    {
        // Each chip's machine reports and retries its own bus errors.
    }

    // Must precede the logic machines, which take pointers to its inputs and outputs. Its
    // constructor also registers the chips, so within a level they run before the logic.
    mMotionBoard = std::make_unique<MotionBoard>(mI2cBus, mIoSystem.get());
    mLight = std::make_unique<Light>(mMotionBoard->GetLightPwm());
    mChuck = std::make_unique<Chuck>(mMotionBoard->GetMotorDriver(), mMotionBoard->GetLeftProxIn(),
                                     mMotionBoard->GetRightProxIn());
    mFootSwitch = std::make_unique<FootSwitch>(mMotionBoard->GetFootSwitchIn());
    mNetworkLeds = std::make_unique<NetworkLed>(std::move(ledLines), netClassRoot);
    mFullTest = std::make_unique<FullTest>(mChuck.get(), mFootSwitch.get(), mLight.get());

    mIoSystem->AddLogic(mLight.get());
    mIoSystem->AddLogic(mChuck.get());
    mIoSystem->AddLogic(mFootSwitch.get());
    mIoSystem->AddLogic(mNetworkLeds.get());
    // Registered last, so at each level the test runs after the light, chuck and foot switch it
    // works with.
    mIoSystem->AddProgram(mFullTest.get());
}

System_VQX::~System_VQX()
{
    // Members are destroyed in reverse order of declaration, so mIoSystem goes before mMqttClient,
    // which holds a pointer to it. Without this stop the client could still be working on a
    // destroyed tree.
    if (mMqttClient)
        mMqttClient->Stop();
}

int System_VQX::Run()
{
    try
    {
        mI2cBus->Connect();
    }
    catch (const std::exception&)
    {
        // As at start: the chips retry and report on their own.
    }

    if (mMqttClient)
    {
        syslog(LOG_INFO, "Starting MQTT Client");
        mMqttClient->Start();
    }
    else
    {
        syslog(LOG_INFO, "Skipping starting MQTT Client !!!");
    }

    if (mIoSystem)
    {
        syslog(LOG_INFO, "Running I/O System");
        // Blocks here for the controller's whole working life; the client is stopped only
        // afterwards, so it is still running while the machines shut down.
        mIoSystem->Run();
    }
    else
    {
        syslog(LOG_INFO, "Error I/O System");
    }

    if (mMqttClient)
    {
        syslog(LOG_INFO, "Stopping MQTT Client");
        mMqttClient->Stop();
    }
    else
    {
        syslog(LOG_INFO, "Skipping stopping MQTT Client !!!");
    }
    return 0;
}

int System_VQX::GetI2cDeviceDetected() const
{
    return mI2cDeviceDetected;
}

IoSystem* System_VQX::GetIoSystem()
{
    return mIoSystem.get();
}

MotionBoard* System_VQX::GetMotionBoard()
{
    return mMotionBoard.get();
}

Chuck* System_VQX::GetChuck()
{
    return mChuck.get();
}

Light* System_VQX::GetLight()
{
    return mLight.get();
}

FootSwitch* System_VQX::GetFootSwitch()
{
    return mFootSwitch.get();
}

NetworkLed* System_VQX::GetNetworkLed()
{
    return mNetworkLeds.get();
}

FullTest* System_VQX::GetFullTest()
{
    return mFullTest.get();
}
