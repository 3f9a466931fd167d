#pragma once

// Runs the I/O controller's assembly on the simulated motion board (the program
// vqx_plc_sim, see helpers/plc_sim.cpp for its control channel) as a child
// process and talks to it. Free of the test framework: any folder's tests may
// include it (add plc/tests to the include path and pass the program's path,
// $<TARGET_FILE:vqx_plc_sim>).
//
//   vqxtest::PrivateBroker broker;  broker.Start();
//   vqxtest::PlcSim plc(VQX_PLC_SIM, {broker.GetBroker()});
//   plc.WaitReady();  vqxtest::WaitForControllerTree(broker.GetBroker());
//   ... mosquitto_pub vqx/logic/chuck/_requestedState EXTENDED ...
//   plc.Chuck()->extended

#include "MqttPeers.h"

#include "data/sync/mqtt/MqttBrokerSettings.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vqxtest
{

struct PlcChuckStatus
{
    // 0 is the retracted end, 1 the extended end.
    double position = 0;
    bool retracted = false;
    bool extended = false;
    // "off", "extending" or "retracting".
    std::string motor;
    double speedPercent = 0;
};

class PlcSim
{
public:
    struct Options
    {
        MqttBrokerSettings broker;
        std::string clientId = "nvr-io";
        // The chuck's travel at full speed, from one end to the other.
        int travelMs = 600;
        double startPosition = 0.5;
        // Empty: the machine's own network interfaces.
        std::string netRoot;
    };

    // Ignores SIGPIPE in this process: a command written after the controller
    // ended must fail, not end the test.
    PlcSim(const std::string& program, const Options& options)
    {
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> argv = {program,
                                         "--mqtt-host",
                                         options.broker.mHost,
                                         "--mqtt-port",
                                         std::to_string(options.broker.mPort),
                                         "--client-id",
                                         options.clientId,
                                         "--travel-ms",
                                         std::to_string(options.travelMs),
                                         "--start-position",
                                         std::to_string(options.startPosition)};
        if (!options.netRoot.empty())
            argv.insert(argv.end(), {"--net-root", options.netRoot});
        mProcess = std::make_unique<ChildProcess>(argv, true, toChild[0]);
        close(toChild[0]);
        mInput = toChild[1];
    }

    // Stops the controller as "stop" does and waits for it; kills it when it
    // does not end.
    ~PlcSim()
    {
        if (mInput >= 0)
            Stop(std::chrono::seconds(10));
    }

    PlcSim(const PlcSim&) = delete;
    PlcSim& operator=(const PlcSim&) = delete;

    // True once the assembly is built and its loop starts.
    bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto line = mProcess->ReadLine(timeout);
        return line && *line == "ready";
    }

    // The answer's text after "ok" (empty for a plain "ok"); nothing on an
    // error answer or when no answer comes in time.
    std::optional<std::string> Command(const std::string& line,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const std::string text = line + "\n";
        if (write(mInput, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return std::nullopt;
        const auto answer = mProcess->ReadLine(timeout);
        if (!answer || answer->rfind("ok", 0) != 0)
            return std::nullopt;
        return answer->size() > 3 ? answer->substr(3) : std::string();
    }

    bool PressFootSwitch() { return Command("press").has_value(); }
    bool ReleaseFootSwitch() { return Command("release").has_value(); }
    bool RemoveChip(int addr) { return Command("remove " + std::to_string(addr)).has_value(); }
    bool RestoreChip(int addr) { return Command("restore " + std::to_string(addr)).has_value(); }
    bool FailTransfers(int addr, int count)
    {
        return Command("fail " + std::to_string(addr) + " " + std::to_string(count)).has_value();
    }

    std::optional<int> ReadRegister(int addr, int reg)
    {
        const auto value = Command("read " + std::to_string(addr) + " " + std::to_string(reg));
        if (!value)
            return std::nullopt;
        return std::atoi(value->c_str());
    }

    std::optional<PlcChuckStatus> Chuck()
    {
        const auto answer = Command("chuck");
        if (!answer)
            return std::nullopt;
        PlcChuckStatus status;
        std::istringstream words(*answer);
        for (std::string word; words >> word;)
        {
            const size_t equals = word.find('=');
            const std::string key = word.substr(0, equals);
            const std::string value = word.substr(equals + 1);
            if (key == "position")
                status.position = std::atof(value.c_str());
            else if (key == "retracted")
                status.retracted = value == "1";
            else if (key == "extended")
                status.extended = value == "1";
            else if (key == "motor")
                status.motor = value;
            else if (key == "speed")
                status.speedPercent = std::atof(value.c_str());
        }
        return status;
    }

    // Ends the controller at once, as a crash or a power cut of its board would:
    // no stop pass empties its topics, and the broker publishes its last will.
    void Kill()
    {
        mProcess->Kill(SIGKILL);
        mProcess->Wait();
        close(mInput);
        mInput = -1;
    }

    // Asks the controller to stop its machines and end; the exit status as
    // waitpid gives it, or nothing when it had to be killed.
    std::optional<int> Stop(std::chrono::milliseconds timeout)
    {
        Command("stop", timeout);
        close(mInput);
        mInput = -1;
        return mProcess->WaitFor(timeout);
    }

private:
    std::unique_ptr<ChildProcess> mProcess;
    int mInput = -1;
};

// Waits until a controller on the broker has announced its whole tree: the
// runner's "stopRequested" is the last value of its first pass.
inline bool WaitForControllerTree(const MqttBrokerSettings& broker,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    ChildProcess sub({"mosquitto_sub", "-h", broker.mHost, "-p", std::to_string(broker.mPort), "-q", "1", "-C", "1",
                      "-W", std::to_string(seconds < 1 ? 1 : seconds), "-t", "vqx/runners/vqx/stopRequested"},
                     true);
    const std::string received = sub.ReadAll();
    const int status = sub.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !received.empty();
}

} // namespace vqxtest
