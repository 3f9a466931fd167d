// nuvrel-plc: the blocker's I/O controller. Takes no arguments and reads no
// configuration file; logs to the system log.
#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "i2c/I2cBus_OrangePi.h"
#include "system/vqx/System_VQX.h"
#include "system/vqx/logic/GpiodNetworkLedLines.h"

#include <memory>
#include <syslog.h>

int main()
{
    syslog(LOG_NOTICE, "Velquo IO application started");
    // The broker on this computer, as the settings default to.
    I2cBus_OrangePi bus("/dev/i2c-1");
    System_VQX system(MqttBrokerSettings().GetConnectionString(), &bus, std::make_unique<GpiodNetworkLedLines>());
    const int result = system.Run();
    syslog(LOG_NOTICE, "IO application ended");
    return result;
}
