#pragma once

#include "data/sync/mqtt/MqttClient.h"
#include "i2c/I2cBus.h"
#include "system/IoSystem.h"
#include "system/vqx/board/MotionBoard.h"
#include "system/vqx/logic/Chuck.h"
#include "system/vqx/logic/FootSwitch.h"
#include "system/vqx/logic/Light.h"
#include "system/vqx/logic/NetworkLed.h"
#include "system/vqx/logic/NetworkLedLines.h"
#include "system/vqx/program/FullTest.h"

#include <memory>
#include <string>

// The blocker's I/O controller: the value tree "vqx" with its runner, the MQTT
// client, the bus with the motion board, the four logic machines and the full
// test. The bus (not owned, it must outlive the system) and the LED lines are
// handed in, so that the same assembly runs on the machine's hardware and on a
// simulated bus.
class System_VQX
{
public:
    static inline const std::string CLIENT_ID = "nvr-io";

    System_VQX(const std::string& mqttServerAddr, I2cBus* bus, std::unique_ptr<NetworkLedLines> ledLines,
               const std::string& clientId = CLIENT_ID,
               const std::string& netClassRoot = NetworkLed::DEFAULT_NET_CLASS_ROOT);
    // Stops the MQTT client before anything it reads goes away.
    virtual ~System_VQX();

    System_VQX(const System_VQX&) = delete;
    System_VQX& operator=(const System_VQX&) = delete;

    // Starts the client, runs the loop until every machine has stopped, stops the
    // client; returns the exit code.
    int Run();

    int GetI2cDeviceDetected() const;
    IoSystem* GetIoSystem();
    MotionBoard* GetMotionBoard();
    Chuck* GetChuck();
    Light* GetLight();
    FootSwitch* GetFootSwitch();
    NetworkLed* GetNetworkLed();
    FullTest* GetFullTest();

private:
    I2cBus* mI2cBus;
    int mI2cDeviceDetected = 0;
    std::unique_ptr<MotionBoard> mMotionBoard;
    std::unique_ptr<Chuck> mChuck;
    std::unique_ptr<Light> mLight;
    std::unique_ptr<FootSwitch> mFootSwitch;
    std::unique_ptr<NetworkLed> mNetworkLeds;
    std::unique_ptr<FullTest> mFullTest;
    std::string mMqttServerAddr;
    std::unique_ptr<MqttClient> mMqttClient;
    std::unique_ptr<IoSystem> mIoSystem;
};
