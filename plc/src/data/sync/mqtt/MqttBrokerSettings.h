#pragma once

#include <string>

// Where the MQTT broker of the machine listens. Both programs use the broker on
// the same computer; tests point the settings at a broker of their own.
struct MqttBrokerSettings
{
    std::string mHost = "127.0.0.1";
    unsigned int mPort = 1883;

    // The connection string the MQTT client takes: "tcp://" host ":" port.
    std::string GetConnectionString() const;
};
