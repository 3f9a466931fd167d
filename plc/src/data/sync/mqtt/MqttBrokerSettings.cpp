/*
 * Joins host and port into the form that PortOf in MqttClient takes apart.
 */
#include "data/sync/mqtt/MqttBrokerSettings.h"

std::string MqttBrokerSettings::GetConnectionString() const
{
    return "tcp://" + mHost + ":" + std::to_string(mPort);
}
