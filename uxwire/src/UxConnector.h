#pragma once

#include "KestovaService.h"

#include <BaseTypes_types.h>
#include <Pages_types.h>
#include <UxServerCommand_types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kestova::Services::Pandri
{

// The application's entry into the panel service: one messaging service "ux" and
// one operation per kind of exchange. Every operation encodes its message during the
// call; the caller's struct is neither kept nor changed. A lost connection is rebuilt
// by the service in the background, never on a caller's thread: meanwhile every
// operation fails at once, and once the connection is back the last value set for
// each URI is sent again, so the panel ends up with what the application last said.
class UxConnector
{
public:
    // Connects at once; a broker that cannot be reached leaves with the service's error.
    UxConnector();
    virtual ~UxConnector();

    UxConnector(const UxConnector&) = delete;
    UxConnector& operator=(const UxConnector&) = delete;

    void PublishPage(UxPage* page);
    void PublishString(UxString* string);
    void SetValue(const std::string& uri, const std::string& value);
    // The panel's text for the URI; without an answer within two waits of 6 s the
    // empty reply fails to decode with "No more data to read.".
    std::string GetValue(const std::string& uri);
    void SetCurrentPage(const std::string& pageName);
    void SetCurrentPageURI(const std::string& uri);
    std::string GetCurrentPage();
    // Announces the application with the value 0; each pulse sends it again counted up.
    void RegisterHeartbeat(const std::string& appId);
    // An id never registered pulses nothing.
    void PulseHeartbeat(const std::string& appId);

    // A send as a plain function, for a thread of its own; passes every error on.
    static void StaticSetValue(UxConnector* connector, const std::string& uri, const std::string& value)
    {
        connector->SetValue(uri, value);
    }

    std::vector<std::unique_ptr<UxHeartbeat>> mHeartbeats;

private:
    // Before mService: its reconnect thread sends them until the service is gone.
    std::mutex mValuesMutex;
    std::map<std::string, std::string> mLastValues;

public:
    // Public: the application registers its consumers on it.
    Kestova::Services::Connector::KestovaService mService;

private:
    template <class T>
    void Send(const char* producerName, T* message, bool correlate, bool wait);
    void SendValue(const std::string& uri, const std::string& value);
    void SendLastValues();
};

} // namespace Kestova::Services::Pandri
