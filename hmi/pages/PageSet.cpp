/*
 * Keeps page pointers and command bindings in two maps and sends them to the panel connector in a
 * fixed order. Publish runs PublishPages first, then registers the heartbeat, connects both
 * brokers and has the user level notify its observers. The connector also receives a copy of the
 * set for republishing, so a page or binding added after Publish is absent from later
 * publications. The two static lists decide what goes out: a page whose id is not in
 * kPublicationOrder is stored but not sent.
 */
#include "PageSet.h"

#include <cstdio>

#include "HmiToParamBroker.h"
#include "NUserManagement.h"
#include "PageFrame.h"
#include "ParamToHmiBroker.h"
#include "UxConnector.h"

// PublishPages looks up each id literally, so a new page needs an entry here as well as a call of
// AddPage. The software update page, for instance, sets its id to "update".
const std::vector<std::string> PageSet::kPublicationOrder = {
    "home",        "production", "diagnostic",       "cyclemessage", "maintenance", "counters", "backup",
    "calibration", "logs",       "cyclepreferences", "birdview",     "exit",        "support",  "update"};

// These must equal the bindings' value_URI character for character. An entry without a matching
// binding is still published, with an empty text.
const std::vector<std::string> PageSet::kCommandValueUris = {"amqp://page_production_Command_Value",
                                                             "amqp://page_cyclemessage_Response_Value",
                                                             "amqp://pagebackuprestore_Command_Value",
                                                             "amqp://backuprestore_Command_Value",
                                                             "amqp://page_cycle_preferences_Command_Value",
                                                             "amqp://page_exit_Command_Value",
                                                             "amqp://page_logfiles_Command_Value",
                                                             "amqp://pagehome_usr_Management__Command_Value",
                                                             "amqp://page_support_Command_Value",
                                                             "amqp://pageSoftwareUpdate_Command_Value",
                                                             "amqp://pagehome_Command_Value"};

const char* const PageSet::kConnectionLostText = "No/Lost Connection to main application";
const char* const PageSet::kApplicationId = "Velquo";

namespace
{
UxString Value(const std::string& uri, const std::string& value)
{
    UxString text;
    text.value = value;
    // In Thrift's generated types the setter of an optional field also marks it as present, which
    // a plain assignment does not.
    text.__set_value_URI(uri);
    return text;
}
} // namespace

PageSet::PageSet()
{
    mConnectionLost.__set_id("connectionlost");
    UxPageMessage message;
    UxString text;
    text.value = kConnectionLostText;
    message.__set_text(text);
    mConnectionLost.__set_pageMessage(message);
}

void PageSet::AddPage(UxPage* page)
{
    if (page != nullptr)
        mPages[page->id] = page;
}

void PageSet::AddCommandValue(const UxDataString* binding)
{
    // Only the pointer is kept: the value is read at each publication, while the key is the URI at
    // the time of this call.
    if (binding != nullptr)
        mCommandValues[binding->currentValue.value_URI] = binding;
}

UxPage* PageSet::FindPage(const std::string& id) const
{
    const auto found = mPages.find(id);
    return found == mPages.end() ? nullptr : found->second;
}

void PageSet::PublishPages(Kestova::Services::Pandri::UxConnector& connector)
{
    // A republication after a reconnection passes here too, so it again names cyclemessage as the
    // current page and empties the system command.
    UxString currentPage = Value(PageFrame::kCurrentPageUri, "cyclemessage");
    connector.PublishString(&currentPage);
    UxString systemCommand = Value(PageFrame::kSystemCommandUri, "");
    connector.PublishString(&systemCommand);
    for (const std::string& uri : kCommandValueUris)
    {
        const auto found = mCommandValues.find(uri);
        UxString value = found == mCommandValues.end() ? Value(uri, "") : found->second->currentValue;
        connector.PublishString(&value);
    }
    connector.SetCurrentPageURI(PageFrame::kCurrentPageUri);
    for (const std::string& id : kPublicationOrder)
    {
        UxPage* page = FindPage(id);
        if (page == nullptr)
        {
            std::printf("PageSet: no page \"%s\" to publish\n", id.c_str());
            continue;
        }
        connector.PublishPage(page);
    }
    connector.PublishPage(&mConnectionLost);
    std::fflush(stdout);
}

void PageSet::Publish(Kestova::Services::Pandri::UxConnector& connector)
{
    PublishPages(connector);
    connector.RegisterHeartbeat(kApplicationId);
    ParamToHmiBroker::GetInstance()->SetConnector(&connector);
    connector.mService.RegisterMessageConsumer(HmiToParamBroker::GetInstance());

    NUIIntParam& level = NUserManagement::GetInstance()->UserLevel;
    // No new value is set here, so the change is flagged by hand before the observers are
    // notified.
    level.SetChanged();
    level.SetNotificationFilter(OBSERVER_TYPE_ALL);
    level.NotifyObservers();

    // A panel service that restarted with its broker knows none of the pages; the
    // values the user level and everything since set are sent again after them.
    connector.SetRepublisher([pages = *this, &connector]() mutable { pages.PublishPages(connector); });
}
