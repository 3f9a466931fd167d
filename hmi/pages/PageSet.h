#pragma once

#include <map>
#include <string>
#include <vector>

#include "DataWidget_types.h"
#include "Pages_types.h"

namespace Kestova::Services::Pandri
{
class UxConnector;
}

// The panel's pages as the start-up publishes them: the global values, the current
// page URI, every page message once in the panel's order, the connection-lost page,
// then the heartbeat and the two brokers' connection to the panel. Pages and command
// bindings are not owned and must live as long as the connector they were published
// to: it publishes them again after each reconnection. A page not built (yet) is left
// out of the publication.
class PageSet
{
public:
    // Page ids in the order of publication.
    static const std::vector<std::string> kPublicationOrder;
    // The global values after the current page and the system command: the command
    // value URIs of the pages, in the order of publication.
    static const std::vector<std::string> kCommandValueUris;
    static const char* const kConnectionLostText;
    static const char* const kApplicationId;

    PageSet();

    // By its id; a second page with the same id replaces the first.
    void AddPage(UxPage* page);
    // A page's command binding: its current value is published under its URI.
    void AddCommandValue(const UxDataString* binding);
    UxPage* FindPage(const std::string& id) const;
    const UxPage& GetConnectionLostPage() const { return mConnectionLost; }

    // Publishes everything and wires the brokers to the connector, then has every
    // follower of the user level take the level in force. Errors of the connector
    // are passed on: the start-up cannot go on without its panel. The connector
    // keeps a copy of the set to publish the pages again once a lost connection is
    // back.
    void Publish(Kestova::Services::Pandri::UxConnector& connector);

private:
    // The global values, the current page URI, the pages and the connection-lost page.
    void PublishPages(Kestova::Services::Pandri::UxConnector& connector);

    std::map<std::string, UxPage*> mPages;
    std::map<std::string, const UxDataString*> mCommandValues;
    UxPage mConnectionLost;
};
