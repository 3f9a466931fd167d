/*
 * Starts a link without a connection and deletes whatever connection it later holds.
 */
#include "DeviceConnectionAndEnvironment.h"

#include "NDcsConnectionToDevice.h"

DeviceConnectionAndEnvironment::DeviceConnectionAndEnvironment() : mConnection(nullptr) {}

DeviceConnectionAndEnvironment::~DeviceConnectionAndEnvironment()
{
    delete mConnection;
}
