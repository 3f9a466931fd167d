// Stands in for the I/O controller's light where a test or benchmark cannot run
// the controller program: the light's values under ROOT/logic/light, the
// controller's 10 ms loop and its MQTT client with the 50 ms pass. A request "ON"
// or "OFF" is reported as the state in the loop that sees it, as the controller
// does once it has set the lamp's output. Ends cleanly on SIGTERM or SIGINT.
#include "data/DataGroup.h"
#include "data/DataValueDouble.h"
#include "data/DataValueString.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "data/sync/mqtt/MqttClient.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
std::atomic<bool> gStop{false};

void RequestStop(int)
{
    gStop = true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s HOST PORT ROOT\n", argv[0]);
        return 2;
    }
    MqttBrokerSettings broker;
    broker.mHost = argv[1];
    broker.mPort = static_cast<unsigned int>(std::strtoul(argv[2], nullptr, 10));
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);

    DataGroup root(argv[3]);
    DataGroup logic("logic");
    DataGroup light("light");
    DataValueString currentState("_currentState", "OFF");
    DataValueString requestedState("_requestedState", "OFF");
    DataValueString lastError("_lastError", "");
    DataValueDouble intensity("lightIntencityPercent", 0);
    requestedState.SetNotMaster();
    requestedState.ListenToRemoteChanges(true);
    intensity.ListenToRemoteChanges(true);
    for (DataValue* value : {static_cast<DataValue*>(&currentState), static_cast<DataValue*>(&requestedState),
                             static_cast<DataValue*>(&lastError), static_cast<DataValue*>(&intensity)})
        light.AddValue(value);
    logic.AddGroup(&light);
    root.AddGroup(&logic);

    MqttClient client(broker.GetConnectionString(), std::string(argv[3]) + "-io", &root, 50);
    client.Start();

    while (!gStop)
    {
        const std::string request = requestedState.Get();
        if (request == "ON" || request == "OFF")
            currentState.Set(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    client.Stop();
    return 0;
}
