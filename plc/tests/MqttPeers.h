#pragma once

// Peers that the MQTT client tests and the round-trip benchmark share: the broker
// that scripts/with-brokers.sh started, and child processes such as mosquitto_sub
// and mosquitto_pub (ChildProcess.h). Free of the test framework, so that the
// benchmark can include it too.

#include "data/sync/mqtt/MqttBrokerSettings.h"

#include "ChildProcess.h"

#include <cstdlib>
#include <optional>

namespace vqxtest
{

// The broker that scripts/with-brokers.sh started for this run, if any.
inline std::optional<MqttBrokerSettings> BrokerFromEnvironment()
{
    const char* host = std::getenv("VQX_TEST_MQTT_HOST");
    const char* port = std::getenv("VQX_TEST_MQTT_PORT");
    if (host == nullptr || port == nullptr || *host == '\0' || *port == '\0')
        return std::nullopt;
    MqttBrokerSettings broker;
    broker.mHost = host;
    broker.mPort = static_cast<unsigned int>(std::strtoul(port, nullptr, 10));
    return broker;
}

} // namespace vqxtest
