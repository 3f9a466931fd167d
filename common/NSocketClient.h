#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "NInputStream.h"
#include "NLog.h"
#include "NLogSource.h"
#include "NOutputStream.h"
#include "NWClassID.h"
#include "NWLanguage.h"

namespace NUtils
{
// What the TCP and UDP clients share: the peer's address and port, the streams and
// name their connections are made with, the log they write to and the list of
// connections made so far. Connection is the transport's connection class, Texts
// its text table, whose class the client speaks for.
template <class Connection, class Texts>
class NSocketClient : public NWLanguage
{
public:
    NSocketClient(const NSocketClient&) = delete;
    NSocketClient& operator=(const NSocketClient&) = delete;

    // A copy of the connections in the order they were made.
    std::vector<std::shared_ptr<Connection>> GetConnections() const
    {
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        return mConnections;
    }

protected:
    NSocketClient(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category,
                  const char* textClass)
        : NWLanguage(NWClassID("NUtils", textClass)), mAddress(std::move(address)), mPort(std::move(port)),
          mName("(no name)"), mLogSource(std::move(name)), mLogCategory(category)
    {
        Texts texts;
        texts.LoadText();
    }

    // The first step of Connect: what the next connection is made with.
    void KeepStreams(std::string name, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out)
    {
        mName = std::move(name);
        mInputStream = std::move(in);
        mOutputStream = std::move(out);
    }

    // Starts a connection's thread, lets it open and lists it.
    void StartConnection(const std::shared_ptr<Connection>& connection)
    {
        connection->Resume();
        connection->OnOpening();
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        mConnections.push_back(connection);
    }

    // Empties the list. The caller releases what it gets outside the lock, where each
    // last release waits for that connection's thread.
    std::vector<std::shared_ptr<Connection>> TakeConnections()
    {
        std::vector<std::shared_ptr<Connection>> connections;
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        connections.swap(mConnections);
        return connections;
    }

    std::string mAddress;
    std::string mPort;
    std::shared_ptr<NInputStream> mInputStream;
    std::shared_ptr<NOutputStream> mOutputStream;
    std::string mName;
    NLogSource mLogSource;
    NLog::LOG_CATEGORY mLogCategory;

private:
    mutable std::mutex mConnectionsLock;
    std::vector<std::shared_ptr<Connection>> mConnections;
};
} // namespace NUtils
