#pragma once

#include <mutex>
#include <string>

class DataChangeSignal;

// A named leaf of the synchronised value tree. The flags tell the MQTT client
// what to do with the value; the stored value itself lives in the kinds.
class DataValue
{
public:
    explicit DataValue(std::string name);
    virtual ~DataValue() = default;

    // Text form for the wire; taking it clears the changed-locally flag.
    virtual std::string SerializeForRemote() = 0;
    // Stores a text received from the broker; a text the kind cannot read
    // leaves the value and its flags as they were.
    virtual void DeserializeFromRemote(const std::string& text) = 0;

    std::string GetName() const;
    // Both read under the value lock: the MQTT threads write the flags.
    bool HasChangedLocally() const;
    bool HasChangeRemotely() const;

    bool IsConnected() const;
    void SetIsConnected(bool isConnected);

    void ListenToRemoteChanges(bool listen);
    bool IsListeningToRemoteChanges() const;

    void SetNotMaster();
    bool IsMaster() const;

    void SetTopicLink(std::string topic);
    std::string GetTopicLink() const;
    bool HasTopicLink() const;

    // The signal of the client that mirrors the value's tree, raised at every
    // local write; null while no client runs over the tree. Not owned.
    void SetChangeSignal(DataChangeSignal* signal);

protected:
    DataValue(const DataValue& other);
    DataValue& operator=(const DataValue& other);

    // Copies the two changed flags of another value; the caller holds gDataLock.
    void CopyChangedFlags(const DataValue& other);
    // Marks the value for publishing and tells the mirroring client; the caller
    // holds gDataLock, which keeps the client from going away meanwhile.
    void MarkChangedLocally();
    // One line per text that the kind refused to read.
    void ReportRejectedText(const std::string& text) const;

    // One lock for every value of the process: it guards each stored value and
    // the two changed flags, and is held only inside a single value's step.
    static std::mutex gDataLock;

    std::string mName;
    std::string mTopicLink;
    bool mListenForRemoteChanges = false;
    bool mIsMaster;
    bool mHasChangedLocally = false;
    bool mHasChangedRemotely = false;
    bool mIsConnected = false;

private:
    // Read and written under gDataLock.
    DataChangeSignal* mChangeSignal = nullptr;
};
