// The machine application: settles the working folder, counts start-ups that never
// finished and recovers from a run of them, builds machine, tray and cycle, then
// either hands over to the panel (normal run) or ends after one of the two short
// modes ("--cmd": command-line test, "--xliff": translation export).

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "HmiToParamBroker.h"
#include "MACHINE_STARTUP.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleHostInstance.h"
#include "NBlockerCycleStatus.h"
#include "NFolder.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NSetupSystem.h"
#include "NSystemOperations.h"
#include "NTray.h"
#include "NWException.h"
#include "StartupSteps.h"
#include "SystemVQX.h"
#include "XliffExport.h"

void segfault_handler(int)
{
    const int fd = ::open("logs/segfault.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        std::perror("error openning segfault log, caught segfault");
        _exit(1);
    }
    void* frames[32];
    const int count = backtrace(frames, 32);
    static const char header[] = "--- Stack Trace---\n";
    (void)!::write(STDERR_FILENO, header, sizeof header - 1);
    backtrace_symbols_fd(frames, count, fd);
    _exit(1);
}

namespace
{
void OnSegfault(int signal, siginfo_t*, void*)
{
    segfault_handler(signal);
}

int gStopPipe[2] = {-1, -1};

// Where the program is for a stop signal. While the machine reads its settings, a
// save would write the initial values of those not read yet over their files; once
// the program ends by itself, its own end saves them.
enum class StopStage
{
    Starting,
    Running,
    Ending
};
std::atomic<StopStage> gStopStage{StopStage::Starting};

void OnStopSignal(int)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = 0;
    (void)!::write(gStopPipe[1], &byte, 1);
    errno = savedErrno;
}

// The exit page, Ctrl-C and the service manager end the program by a signal. The
// settings changed since the setup store's last periodic save are written first, so
// that nothing the operator set is lost; then the process ends at once, as the signal
// would. A signal that comes while the machine is still being built waits for its
// settings to be read.
// The signals are kept off every thread started from here on (each inherits the mask
// of this first one) but the handler's own, so that the handler runs there at once:
// on a thread blocked in a read that the handler restarts, such as the command-line
// mode's read of its input, a signal may wait for that read to end.
void SaveSettingsOnStopSignals()
{
    if (::pipe2(gStopPipe, O_CLOEXEC) != 0)
        return;
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    std::thread([stops] {
        ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
        char byte;
        while (::read(gStopPipe[0], &byte, 1) < 0)
        {
        }
        while (gStopStage == StopStage::Starting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (gStopStage == StopStage::Ending)
            return;
        std::printf("Stop signal: saving the settings\n");
        std::fflush(stdout);
        NSetupSystem::Save(true);
        NSetupSystem::SaveParamGroups();
        _exit(0);
    }).detach();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    // The interrupted thread goes on with what it was doing: the handler thread ends
    // the program.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

enum class Mode
{
    Normal,
    CommandLine,
    Xliff
};

int Run(Mode mode)
{
    const long startups = VelquoStartup::CountStartup();
    std::printf("Startup Count with Error = %ld\n", startups);
    if (startups >= VelquoStartup::kRecoveryCount)
        VelquoStartup::RecoverSetup();

    SystemVQX system;
    // However Run ends, the assembly's end saves the settings: a stop signal from then
    // on leaves that to it.
    struct Ending
    {
        ~Ending() { gStopStage = StopStage::Ending; }
    } ending;
    std::printf("Create Machine \n");
    std::fflush(stdout);
    system.mMachine =
        new NMachine(true, MqttBrokerSettings(), [] { return HmiToParamBroker::GetInstance()->mLastHmiTick.load(); });
    gStopStage = StopStage::Running;
    system.mSystemOperations = new NSystemOperations(system.mMachine, &system.mMachine->mMachineParts->mSerialNumber);
    if (mode == Mode::Xliff)
        ExportXliffFiles();
    system.CreateTray();

    std::printf("Create Cycle \n");
    std::fflush(stdout);
    system.mCycleStatus = new NBlockerCycleStatus(system.mMachine->mPreferences);
    system.mCycleStatus->mTray = system.mTray;
    if (system.mTray != nullptr)
    {
        system.mTray->RightLens.DCSLType.AddObserver(system.mCycleStatus);
        system.mTray->LeftLens.DCSLType.AddObserver(system.mCycleStatus);
    }
    NCycleState* first = new NBlockerCycleStates::MACHINE_STARTUP(system.mCycleStatus, system.mMachine);
    system.mCycle = new NBlockerCycle(first, system.mCycleStatus, system.mMachine);

    NBlockerCycleHostInstance* host = NBlockerCycleHostInstance::GetInstance();
    host->mCycleMessage = &system.mCycle->GetMessage();
    host->mStatus = system.mCycleStatus;
    host->mMachine = system.mMachine;

    if (mode == Mode::Normal)
        system.CreateUI();
    if (mode == Mode::CommandLine)
    {
        std::printf("Test command line\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        if (!VelquoStartup::ParseWholeNumber(line))
        {
            std::fprintf(stderr, "Test command line: \"%s\" is not a whole number\n", line.c_str());
            system.mResult = 1;
        }
    }
    // The cycle's thread never ran: the host instance must stop using what the
    // assembly is about to delete.
    host->mCycleMessage = nullptr;
    host->mStatus = nullptr;
    host->mMachine = nullptr;
    return system.mResult;
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything is read or changed.
    SaveSettingsOnStopSignals();
    std::printf("Hello World!\n\n");
    const std::string cwd = NFolder::GetCurrentWorkingDirectory();
    std::printf("CWD = %s\n", cwd.c_str());
    std::fflush(stdout);
    // The start-up waits for the services of the board that start with it.
    ::usleep(3000000);
    if (const auto folder = VelquoStartup::WorkingFolderFor(cwd))
        (void)!::chdir(folder->c_str());

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnSegfault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);

    Mode mode = Mode::Normal;
    if (argc >= 2)
    {
        if (std::strcmp(argv[1], "--cmd") == 0)
            mode = Mode::CommandLine;
        else if (std::strcmp(argv[1], "--xliff") == 0)
            mode = Mode::Xliff;
    }

    try
    {
        return Run(mode);
    }
    catch (NUtils::NWException& e)
    {
        std::printf("Start-up failed: ");
        e.DebugPrint();
    }
    catch (const std::exception& e)
    {
        std::printf("Start-up failed: %s\n", e.what());
    }
    std::fflush(stdout);
    return 1;
}
