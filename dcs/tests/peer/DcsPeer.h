#pragma once

// The scripted DCS peers (dcs_peer.py beside this header) for C++ tests: a lab host,
// an edger and a tracer, started as child processes, and a serial line made of a
// pty pair. The script's documentation lists its options and the lines it prints.

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace DcsPeer
{
inline std::string Script()
{
    return std::string(VQX_SOURCE_DIR) + "/dcs/tests/peer/dcs_peer.py";
}

// One scripted peer; killed by the destructor when it still runs.
class Peer
{
public:
    // role: "host" or "device"; args as the script takes them.
    Peer(const std::string& role, const std::vector<std::string>& args) : mProcess(Command(role, args), true) {}

    // The next line that starts with the prefix, skipping the others; nothing when
    // the peer ended or printed none within the time. Every line read is kept.
    std::optional<std::string> WaitFor(const std::string& prefix, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            std::optional<std::string> line = mProcess.ReadLine(left);
            if (!line)
                return std::nullopt;
            mLines.push_back(*line);
            if (line->rfind(prefix, 0) == 0)
                return line->substr(prefix.size());
        }
    }

    // The port a listening peer took ("READY <port>").
    unsigned short ListeningPort()
    {
        const std::optional<std::string> ready = WaitFor("READY ");
        return ready ? static_cast<unsigned short>(std::stoi(*ready)) : 0;
    }

    const std::vector<std::string>& Lines() const { return mLines; }
    vqxtest::ChildProcess& Process() { return mProcess; }

private:
    static std::vector<std::string> Command(const std::string& role, const std::vector<std::string>& args)
    {
        std::vector<std::string> command{"/usr/bin/python3", "-u", Script(), role};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    vqxtest::ChildProcess mProcess;
    std::vector<std::string> mLines;
};

// A serial line: two linked ptys made by socat, named by the given paths.
class PtyPair
{
public:
    PtyPair(const std::string& first, const std::string& second)
        : mFirst(first), mSecond(second),
          mSocat({"socat", "-d", "-d", "pty,raw,echo=0,link=" + first, "pty,raw,echo=0,link=" + second})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        struct stat info
        {
        };
        while ((stat(first.c_str(), &info) != 0 || stat(second.c_str(), &info) != 0) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const std::string& First() const { return mFirst; }
    const std::string& Second() const { return mSecond; }

private:
    std::string mFirst;
    std::string mSecond;
    vqxtest::ChildProcess mSocat;
};
} // namespace DcsPeer
