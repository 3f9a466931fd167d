#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "NInputStream.h"
#include "NLog.h"
#include "NLogSource.h"
#include "NOutputStream.h"
#include "NThread.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NUtils
{
// Texts of the TCP transport (server, client and connection).
class NTcpConnection_Language : public NWLanguageDefinition
{
public:
    NTcpConnection_Language();
    void DefineText() override;

    // The socket ids and texts; the UDP transport's table defines the same ones.
    static void DefineSocketTexts(NWLanguageDefinition* table);
};

// One connected TCP socket pumped both ways by its own thread: received bytes go
// into the input stream, the output stream's bytes are sent.
//
// Every connection must have a stream pair of its own: bytes of two peers in one
// stream could not be told apart (NTcpServer refuses a connection whose streams
// another live connection uses).
//
// A send that meets a full socket buffer keeps the rest and goes on as soon as the
// socket takes data again; only a peer that takes nothing for mSendTimeoutMs ends
// the connection. The peer closing its side ends the connection too, and so does a
// peer whose unread bytes would pass the input stream's limit (NIoStream): those
// bytes are dropped, so a peer that never ends its message holds no more memory
// than the limit. A connection gives back its buffers once it has closed.
//
// An idle connection sleeps in poll on its socket, on its output stream's wake-up
// handle and on its own stop signal, so bytes written or received are moved at
// once; the idle period only bounds that sleep.
//
// The thread ends with the closing sequence, whose last step sets the socket to -1;
// the destructor waits for that, or closes the socket itself when the thread never ran.
// An ended thread is joined only by the destructor, so the owner of connections lets
// each go once it has ended: SetEndWakeUp tells it when.
class NTcpConnection : public NThread, public NWLanguage
{
public:
    static constexpr std::uint64_t BUFFER_SIZE = 4096000;
    static constexpr int SEND_TIMEOUT_MS = 10000;
    static constexpr int IDLE_PERIOD_MS = 10;

    NTcpConnection(int socket, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out, std::string name,
                   NLog::LOG_CATEGORY category);
    ~NTcpConnection() override;

    void Execute() override;
    virtual void OnOpening();
    virtual void OnClosing();

    void StopRequested();
    // The closing sequence; run by the connection's own thread when its loop ends.
    void Close();

    // -1 once the connection has closed its socket.
    int GetSocket() const { return mSocket; }
    // True once the closing sequence has closed the socket; GetSocket turns -1 moments later.
    bool HasEnded() const { return mClosed; }
    // An eventfd of the owner that the closing sequence raises before the socket turns
    // -1 (so the owner may close it once the socket is -1). Set before Resume.
    void SetEndWakeUp(int handle) { mEndWakeUp = handle; }
    const std::shared_ptr<NInputStream>& GetInputStream() const { return mInputStream; }
    const std::shared_ptr<NOutputStream>& GetOutputStream() const { return mOutputStream; }

    // Sets the status flags plus non-blocking; failures are only printed.
    static void SetNonBlocking(int socket);

protected:
    // Longest time a send waits for the peer to take data; SEND_TIMEOUT_MS unless a
    // subclass sets another before the thread starts.
    int mSendTimeoutMs;
    // Longest sleep of an idle pass; IDLE_PERIOD_MS unless a subclass sets another
    // before the thread starts.
    int mIdlePeriodMs;

private:
    enum class Received
    {
        NOTHING,
        DATA,
        PEER_CLOSED,
        // More than the input stream's limit waits unread.
        TOO_MUCH
    };

    bool SendStep();
    Received ReceiveStep();
    void WaitForSocket() const;

    std::uint64_t mBufferSize;
    // Bytes taken from the output stream and not yet sent. Both buffers are left
    // uninitialised: memory is taken only for what passes through them.
    std::unique_ptr<char[]> mBuffer;
    std::size_t mPendingSize;
    std::size_t mPendingSent;
    std::uint64_t mLastSendProgressMs;
    std::unique_ptr<char[]> mReceiveBuffer;
    std::atomic<int> mSocket;
    std::atomic<bool> mStopRequest;
    std::atomic<bool> mClosed;
    // Raised by StopRequested so that an idle pass ends at once.
    int mStopWakeUp;
    // The output stream's wake-up handle, -1 without an output stream.
    int mOutputWakeUp;
    // The owner's, raised when the connection ends; -1 without one.
    int mEndWakeUp;
    NLogSource mLogSource;
    NLog::LOG_CATEGORY mLogCategory;
    std::shared_ptr<NInputStream> mInputStream;
    std::shared_ptr<NOutputStream> mOutputStream;
};
} // namespace NUtils
