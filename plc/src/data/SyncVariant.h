#pragma once

// The value tree and its MQTT client serve both programs of the machine. The I/O
// controller and the application differ in a few defaults and in where the
// synchronisation layer reports: the controller to the system log, the
// application to standard output. A process sets its variant once at start-up,
// before it builds its value tree.
enum class SyncVariant
{
    IoController,
    Application
};

void SetSyncVariant(SyncVariant variant);
SyncVariant GetSyncVariant();

// Writes one line to the system log in the I/O controller; the application's
// synchronisation layer writes nothing there.
void SyncLog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
