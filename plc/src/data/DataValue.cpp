/*
 * Keeps the state that decides how a named value is synchronised, and turns a local write into a
 * wake-up of the mirroring client. The changed flags and the signal pointer are guarded by the
 * process-wide gDataLock; the name, topic link, role and connection mark are accessed without it.
 */
#include "data/DataValue.h"

#include "data/DataChangeSignal.h"
#include "data/SyncVariant.h"

#include <cstdio>
#include <syslog.h>
#include <utility>

std::mutex DataValue::gDataLock;

DataValue::DataValue(std::string name)
    : mName(std::move(name)),
      // The application's values start as followers; its tree marks the few
      // masters itself.
      mIsMaster(GetSyncVariant() == SyncVariant::IoController)
{
}

// The changed flags and the signal are left out: a copy starts unchanged and tied to no client.
DataValue::DataValue(const DataValue& other)
    : mName(other.mName), mTopicLink(other.mTopicLink), mListenForRemoteChanges(other.mListenForRemoteChanges),
      mIsMaster(other.mIsMaster), mIsConnected(other.mIsConnected)
{
}

// The target keeps its own flags and signal, so it stays with its own tree's client.
DataValue& DataValue::operator=(const DataValue& other)
{
    mName = other.mName;
    mTopicLink = other.mTopicLink;
    mListenForRemoteChanges = other.mListenForRemoteChanges;
    mIsMaster = other.mIsMaster;
    mIsConnected = other.mIsConnected;
    return *this;
}

// Takes no lock, because the caller holds it and a std::mutex must not be locked twice by one
// thread.
void DataValue::CopyChangedFlags(const DataValue& other)
{
    mHasChangedLocally = other.mHasChangedLocally;
    mHasChangedRemotely = other.mHasChangedRemotely;
}

std::string DataValue::GetName() const
{
    return mName;
}

bool DataValue::HasChangedLocally() const
{
    std::lock_guard<std::mutex> lock(gDataLock);
    return mHasChangedLocally;
}

bool DataValue::HasChangeRemotely() const
{
    std::lock_guard<std::mutex> lock(gDataLock);
    return mHasChangedRemotely;
}

bool DataValue::IsConnected() const
{
    return mIsConnected;
}

void DataValue::SetIsConnected(bool isConnected)
{
    mIsConnected = isConnected;
}

void DataValue::ListenToRemoteChanges(bool listen)
{
    mListenForRemoteChanges = listen;
}

bool DataValue::IsListeningToRemoteChanges() const
{
    return mListenForRemoteChanges;
}

void DataValue::SetNotMaster()
{
    mIsMaster = false;
}

bool DataValue::IsMaster() const
{
    return mIsMaster;
}

void DataValue::SetTopicLink(std::string topic)
{
    mTopicLink = std::move(topic);
}

std::string DataValue::GetTopicLink() const
{
    return mTopicLink;
}

bool DataValue::HasTopicLink() const
{
    return !mTopicLink.empty();
}

void DataValue::SetChangeSignal(DataChangeSignal* signal)
{
    std::lock_guard<std::mutex> lock(gDataLock);
    mChangeSignal = signal;
}

// Raise takes the signal's lock inside gDataLock. Code holding the signal's lock must therefore
// not take gDataLock, or the two could deadlock.
void DataValue::MarkChangedLocally()
{
    mHasChangedLocally = true;
    if (mChangeSignal != nullptr)
        mChangeSignal->Raise();
}

void DataValue::ReportRejectedText(const std::string& text) const
{
    // The text comes from another program: show a bounded, printable excerpt.
    const size_t maxShown = 64;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < maxShown; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    // A text of exactly 64 bytes is shown whole; one of 65 gets the dots.
    if (text.size() > maxShown)
        shown += "...";

    if (GetSyncVariant() == SyncVariant::IoController)
        syslog(LOG_WARNING, "MQTT - Rejected payload \"%s\" for %s\n", shown.c_str(), mName.c_str());
    else
        std::printf("MQTT - Rejected payload \"%s\" for %s\n", shown.c_str(), mName.c_str());
}
