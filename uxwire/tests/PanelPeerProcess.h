#pragma once

// Test peers of the connector, shared by its tests and benchmarks: the RabbitMQ node
// that scripts/with-brokers.sh started, a node of a test's own that it may stop, kill
// and start again, and the Python stand-in for the panel service (peer/panel_peer.py)
// driven as a child process. Free of the test framework.

#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vqxtest
{

struct AmqpBroker
{
    std::string host;
    int port = 0;
    // Empty: the node's default virtual host.
    std::string vhost{};

    std::string Url() const { return "amqp://" + host + ":" + std::to_string(port) + "/" + vhost; }
};

// The virtual host this program holds on the run's node, so that programs running side
// by side keep their fixed queue names apart. VQX_TEST_AMQP_SLOTS names a folder with
// one file per virtual host of the node (scripts/with-brokers.sh): the program locks
// the first file no other program holds, for as long as it runs. Empty (the default
// host) without such a folder.
inline std::string ClaimAmqpVirtualHost()
{
    static const std::string claimed = [] {
        const char* folder = std::getenv("VQX_TEST_AMQP_SLOTS");
        if (folder == nullptr || *folder == '\0')
            return std::string();
        std::vector<std::filesystem::path> slots;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            slots.push_back(entry.path());
        if (slots.empty())
            throw std::runtime_error(std::string("no virtual host slots in ") + folder);
        std::sort(slots.begin(), slots.end());
        auto claim = [](const std::filesystem::path& slot, int how) {
            const int fd = ::open(slot.c_str(), O_RDONLY | O_CLOEXEC);
            int rc;
            while ((rc = ::flock(fd, how)) != 0 && errno == EINTR)
            {
            }
            if (fd >= 0 && rc == 0)
                return true; // held until the program ends
            if (fd >= 0)
                close(fd);
            return false;
        };
        for (const auto& slot : slots)
            if (claim(slot, LOCK_EX | LOCK_NB))
                return slot.filename().string();
        // More programs than slots: queue behind one of them.
        const auto& slot = slots[getpid() % slots.size()];
        if (!claim(slot, LOCK_EX))
            throw std::runtime_error("cannot lock " + slot.string());
        return slot.filename().string();
    }();
    return claimed;
}

// The RabbitMQ node of this run, if any, on this program's virtual host.
inline std::optional<AmqpBroker> AmqpBrokerFromEnvironment()
{
    const char* host = std::getenv("VQX_TEST_AMQP_HOST");
    const char* port = std::getenv("VQX_TEST_AMQP_PORT");
    if (host == nullptr || port == nullptr || *host == '\0' || *port == '\0')
        return std::nullopt;
    return AmqpBroker{host, std::atoi(port), ClaimAmqpVirtualHost()};
}

// A RabbitMQ node of one test alone (scripts/rabbitmq-node.sh), which it may stop or
// kill and start again on the same port; stopped and removed by the destructor.
class PrivateAmqpNode
{
public:
    PrivateAmqpNode()
    {
        char folder[] = "/tmp/vqx-amqp-node.XXXXXX";
        if (mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mFolder = folder;
    }

    ~PrivateAmqpNode()
    {
        Run("stop");
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    PrivateAmqpNode(const PrivateAmqpNode&) = delete;
    PrivateAmqpNode& operator=(const PrivateAmqpNode&) = delete;

    // The node's port, the same on every start; 0 when it did not start.
    int Start()
    {
        const std::string out = Run("start");
        return out.empty() ? 0 : std::atoi(out.c_str());
    }

    void Stop() { Run("stop"); }
    // Ends the node at once, as a crash would.
    void Kill() { Run("kill"); }

private:
    std::string Run(const char* command)
    {
        ChildProcess script({"bash", VQX_SOURCE_DIR "/scripts/rabbitmq-node.sh", command, mFolder}, true);
        std::string out = script.ReadAll();
        script.Wait();
        return out;
    }

    std::string mFolder;
};

// The panel peer as a child process; every call waits for the peer's answer.
class PanelPeerProcess
{
public:
    using Fields = std::map<std::string, std::string>;

    PanelPeerProcess(const AmqpBroker& broker, const std::string& script, const std::string& genPy)
    {
        // A socket pair rather than a pipe: a command to a peer that has died fails
        // instead of ending the test program with SIGPIPE.
        int pipeFds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0)
            throw std::runtime_error("socketpair failed");
        mInput = pipeFds[1];
        mProcess = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", script, "--host", broker.host, "--port",
                                     std::to_string(broker.port), "--vhost", broker.vhost.empty() ? "/" : broker.vhost,
                                     "--gen-py", genPy},
            true, pipeFds[0]);
        close(pipeFds[0]);
        const auto ready = mProcess->ReadLine(std::chrono::seconds(60));
        if (!ready || *ready != "ready")
            throw std::runtime_error("panel peer did not start: " + ready.value_or("(no output)"));
    }

    // Ends the peer by a signal: asking it on its input could meet a peer that its
    // broker's end has already ended.
    ~PanelPeerProcess()
    {
        mProcess.reset();
        close(mInput);
    }

    PanelPeerProcess(const PanelPeerProcess&) = delete;
    PanelPeerProcess& operator=(const PanelPeerProcess&) = delete;

    // The oldest unread message of an operation ("setValue", "publishPage", ...) as its
    // flattened fields and properties ("uri", "prop.app_id", ...); empty when none came.
    Fields Next(const std::string& operation, double seconds = 10)
    {
        const std::string reply = Command({"next", operation, std::to_string(seconds)});
        Fields fields;
        std::vector<std::string> words = Split(reply);
        if (words.empty() || words[0] != "msg")
            return fields;
        for (size_t i = 2; i < words.size(); ++i)
        {
            const size_t eq = words[i].find('=');
            fields[words[i].substr(0, eq)] = eq == std::string::npos ? std::string() : words[i].substr(eq + 1);
        }
        return fields;
    }

    // A value change on "dataChanged", as the panel sends it.
    void Send(const std::string& uri, const std::string& value) { Command({"send", uri, value}); }
    // Count value changes of the URI back to back, with the texts "1" to count.
    void Burst(const std::string& uri, int count) { Command({"burst", uri, std::to_string(count)}); }
    // A value change of the URI whose text is size letters "x".
    void SendLong(const std::string& uri, std::size_t size) { Command({"long", uri, std::to_string(size)}); }
    // The text that getValue requests for the URI are answered with.
    void Set(const std::string& uri, const std::string& value) { Command({"set", uri, value}); }
    void AnswerRequests(bool on) { Command({"answer", on ? "on" : "off"}); }

private:
    static std::string Escape(const std::string& text)
    {
        std::string out;
        for (char c : text)
        {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out;
    }

    static std::vector<std::string> Split(const std::string& line)
    {
        std::vector<std::string> words(1);
        for (size_t i = 0; i < line.size(); ++i)
        {
            if (line[i] == '\t')
                words.emplace_back();
            else if (line[i] == '\\' && i + 1 < line.size())
            {
                const char next = line[++i];
                words.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
            }
            else
                words.back() += line[i];
        }
        return words;
    }

    std::string Command(const std::vector<std::string>& words)
    {
        std::string line;
        for (const auto& word : words)
            line += (line.empty() ? "" : "\t") + Escape(word);
        line += '\n';
        if (send(mInput, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("panel peer is gone");
        const auto reply = mProcess->ReadLine(std::chrono::seconds(120));
        if (!reply)
            throw std::runtime_error("panel peer did not answer " + words[0]);
        return *reply;
    }

    int mInput = -1;
    std::unique_ptr<ChildProcess> mProcess;
};

} // namespace vqxtest
