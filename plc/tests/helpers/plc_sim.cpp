// vqx_plc_sim: the I/O controller's whole assembly and 10 ms loop on a simulated
// bus carrying the motion board (see sim/SimulatedMotionBoard.h), against an MQTT
// broker. Tests start it as a child process (PlcSimPeer.h) and steer it through
// a line-based control channel:
//
//   standard input, one command a line          standard output, one answer a line
//   press | release      foot switch             ok
//   read ADDR REG        a chip's register       ok VALUE
//   remove ADDR | restore ADDR                   ok      (the chip stops / starts answering)
//   fail ADDR COUNT      next COUNT transfers    ok      (fail as if the chip did not answer)
//   chuck                the simulated chuck     ok position=P retracted=0|1 extended=0|1
//   motor=off|extending|retracting speed=S stop                 stop the controller     ok      (the program ends once
//   every machine has stopped)
//
// ADDR and REG are decimal or 0x-prefixed hexadecimal. An unknown or malformed
// command answers "error TEXT". "ready" is printed once the assembly is built.
// The end of standard input stops the controller too. Everything else the
// controller prints goes to standard error.
//
// Options: --mqtt-host H --mqtt-port P (default VQX_TEST_MQTT_HOST and
// VQX_TEST_MQTT_PORT, else the broker on 127.0.0.1:1883), --client-id ID
// (default nvr-io), --travel-ms MS (chuck travel at full speed, default 600),
// --start-position F (0 retracted end to 1 extended end, default 0.5),
// --net-root PATH (network interfaces folder, default /sys/class/net).

#include "sim/SimulatedI2cBus.h"
#include "sim/SimulatedMotionBoard.h"
#include "sim/SimulatedNetworkLedLines.h"

#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "system/vqx/System_VQX.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using vqxsim::SimulatedI2cBus;
using vqxsim::SimulatedMotionBoard;

int gControl = -1;

void Answer(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(gControl, text.data(), text.size()) < 0)
        std::perror("control channel");
}

bool ParseNumber(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0';
}

bool ParseAddress(std::istringstream& words, unsigned char& addr)
{
    std::string text;
    long value = 0;
    if (!(words >> text) || !ParseNumber(text, value) || value < 0 || value > 127)
        return false;
    addr = static_cast<unsigned char>(value);
    return true;
}

std::string Execute(const std::string& line, SimulatedI2cBus& bus, SimulatedMotionBoard& board,
                    std::map<unsigned char, vqxsim::SimulatedChip*>& chips, System_VQX& system)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    unsigned char addr = 0;
    if (command == "press" || command == "release")
    {
        board.SetFootSwitchPressed(command == "press");
        return "ok";
    }
    if (command == "read")
    {
        std::string regText;
        long reg = 0;
        if (!ParseAddress(words, addr) || !(words >> regText) || !ParseNumber(regText, reg) || reg < 0 || reg > 255)
            return "error usage: read ADDR REG";
        if (chips.count(addr) == 0)
            return "error no chip at that address";
        int value = 0;
        bus.Locked([&] { value = chips[addr]->Peek(static_cast<int>(reg)); });
        return "ok " + std::to_string(value);
    }
    if (command == "remove" || command == "restore")
    {
        if (!ParseAddress(words, addr))
            return "error usage: " + command + " ADDR";
        bus.SetPresent(addr, command == "restore");
        return "ok";
    }
    if (command == "fail")
    {
        std::string countText;
        long count = 0;
        if (!ParseAddress(words, addr) || !(words >> countText) || !ParseNumber(countText, count) || count < 0)
            return "error usage: fail ADDR COUNT";
        bus.FailNextTransfers(addr, static_cast<int>(count));
        return "ok";
    }
    if (command == "chuck")
    {
        const auto chuck = board.GetChuck();
        const char* motor = chuck.direction > 0 ? "extending" : chuck.direction < 0 ? "retracting" : "off";
        char text[160];
        std::snprintf(text, sizeof text, "ok position=%.3f retracted=%d extended=%d motor=%s speed=%.1f",
                      chuck.position, chuck.retracted ? 1 : 0, chuck.extended ? 1 : 0, motor, chuck.speedPercent);
        return text;
    }
    if (command == "stop")
    {
        system.GetIoSystem()->GetRunner()->Stop();
        return "ok";
    }
    return "error unknown command: " + command;
}
} // namespace

int main(int argc, char** argv)
{
    MqttBrokerSettings broker;
    if (const char* host = std::getenv("VQX_TEST_MQTT_HOST"))
        broker.mHost = host;
    if (const char* port = std::getenv("VQX_TEST_MQTT_PORT"))
        broker.mPort = static_cast<unsigned int>(std::strtoul(port, nullptr, 10));
    std::string clientId = System_VQX::CLIENT_ID;
    std::string netRoot = NetworkLed::DEFAULT_NET_CLASS_ROOT;
    SimulatedMotionBoard::Settings settings;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--mqtt-host")
            broker.mHost = value;
        else if (option == "--mqtt-port")
            broker.mPort = static_cast<unsigned int>(std::strtoul(value.c_str(), nullptr, 10));
        else if (option == "--client-id")
            clientId = value;
        else if (option == "--travel-ms")
            settings.travelMs = std::strtod(value.c_str(), nullptr);
        else if (option == "--start-position")
            settings.startPosition = std::strtod(value.c_str(), nullptr);
        else if (option == "--net-root")
            netRoot = value;
        else
        {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (argc % 2 == 0)
    {
        std::fprintf(stderr, "option %s needs a value\n", argv[argc - 1]);
        return 2;
    }

    // The answers keep standard output to themselves; the drivers' own prints
    // go to standard error.
    gControl = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);

    SimulatedI2cBus bus;
    SimulatedMotionBoard board(bus, settings);
    std::map<unsigned char, vqxsim::SimulatedChip*> chips = {{SimulatedMotionBoard::ADDR_DIO, &board.Dio()},
                                                             {SimulatedMotionBoard::ADDR_PWM, &board.Pwm()},
                                                             {SimulatedMotionBoard::ADDR_MOTOR_REF, &board.MotorRef()}};
    System_VQX system(broker.GetConnectionString(), &bus, std::make_unique<vqxsim::SimulatedNetworkLedLines>(),
                      clientId, netRoot);

    // Detached: it may still wait on standard input when the controller ends.
    std::thread([&] {
        std::string line;
        while (std::getline(std::cin, line))
            Answer(Execute(line, bus, board, chips, system));
        system.GetIoSystem()->GetRunner()->Stop();
    }).detach();

    Answer("ready");
    const int result = system.Run();
    std::_Exit(result);
}
