// A client process for the last-will test: publishes "RUNNING" under the given
// group with the will "DISCONNECTED" on the same topic, then waits to be killed.
#include "data/DataGroup.h"
#include "data/DataValueString.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "data/sync/mqtt/MqttClient.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s HOST PORT CLIENT_ID GROUP\n", argv[0]);
        return 2;
    }
    MqttBrokerSettings broker;
    broker.mHost = argv[1];
    broker.mPort = static_cast<unsigned int>(std::strtoul(argv[2], nullptr, 10));
    const std::string group = argv[4];

    DataGroup root("vqx");
    DataGroup testGroup(group);
    DataGroup runners("runners");
    DataGroup runner("vqx");
    DataValueString currentState("currentState", "RUNNING");
    runner.AddValue(&currentState);
    runners.AddGroup(&runner);
    testGroup.AddGroup(&runners);
    root.AddGroup(&testGroup);

    MqttClient client(broker.GetConnectionString(), argv[3], &root, 50);
    client.SetLastWill("vqx/" + group + "/runners/vqx/currentState", "DISCONNECTED");
    client.Start();
    for (;;)
        pause();
}
