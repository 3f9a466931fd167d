#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "NLog.h"
#include "NLogSource.h"
#include "NTcpConnection.h"
#include "NThread.h"
#include "NWLanguage.h"

namespace NUtils
{
// Listening side of the TCP transport: accepts clients on its own thread and keeps
// one connection per client address. A client that connects again from the same
// address replaces its old connection.
//
// A connection that has ended (its peer closed, or it was cut off) is let go at once,
// which joins its thread; the listening loop wakes for that.
//
// CreateNewConnection must give every connection a stream pair of its own; a new
// connection whose input or output stream a live connection of another client
// already uses is refused (logged and closed), so that the data of two clients
// never mixes in one stream. Owners reach a client's streams through
// GetConnections().
//
// Calling order: construct, Open, Resume; destroying the server ends everything.
// A subclass whose CreateNewConnection uses members of its own calls EndListening
// first in its destructor (see there).
class NTcpServer : public NThread, public NWLanguage
{
public:
    using ConnectionMap = std::map<std::string, std::shared_ptr<NTcpConnection>>;

    NTcpServer(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category);
    ~NTcpServer() override;

    // Creates and binds the listening socket; throws NWUtilsException.
    void Open();
    void Execute() override;
    // Lets go of every connection that has ended, or of all of them.
    void CleanupConnection(bool all);
    void Stop();
    // Removes all connections and closes the listening socket.
    void Close();

    virtual std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) = 0;

    // A copy of the connections by client address, taken under the map's lock.
    ConnectionMap GetConnections() const;
    // The port the socket is bound to (the system's choice when opened on "0"); 0 when not open.
    unsigned short GetLocalPort() const;

protected:
    // Sets the stop request and waits until the listening loop has returned. The
    // base destructor does this too, but only after a subclass's part is gone, while
    // the loop could still be calling the subclass's CreateNewConnection.
    void EndListening();

private:
    void AcceptOne(int socket, const std::string& client);
    bool SharesStreams(const NTcpConnection& connection) const;
    static void StopAndWait(NTcpConnection& connection);

    std::string mAddress;
    std::string mPort;
    std::atomic<int> mSocket;
    std::atomic<bool> mStopRequest;
    // Raised by each connection as it ends (eventfd).
    int mEndWakeUp;
    NLogSource mLogSource;
    NLog::LOG_CATEGORY mLogCategory;
    mutable std::mutex mConnectionsLock;
    ConnectionMap mConnections;
};
} // namespace NUtils
