#pragma once

#include "NDcsEnvironment.h"

class NDcsConnectionToDevice;

// One host-role link: the settings and the connection that uses them.
class DeviceConnectionAndEnvironment
{
public:
    DeviceConnectionAndEnvironment();
    // The connection goes first: it ends its thread before its settings go.
    virtual ~DeviceConnectionAndEnvironment();

    DeviceConnectionAndEnvironment(const DeviceConnectionAndEnvironment&) = delete;
    DeviceConnectionAndEnvironment& operator=(const DeviceConnectionAndEnvironment&) = delete;

    NDcsEnvironment mEnvironment;
    NDcsConnectionToDevice* mConnection;
};
