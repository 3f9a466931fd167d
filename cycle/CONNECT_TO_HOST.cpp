/*
 * Gives the cycle status its sources of jobs: a local one for saved files, created once, and a
 * host connection built from one set of communication options. ConnectToHost fills an environment
 * with timeouts, identity and address, opens the connection and stores it in the serial or
 * Ethernet slot of the status. Errors during opening are logged and do not leave the method, so
 * callers learn the outcome from the slot. The class runs either as a normal cycle state or,
 * through Attempt, as a temporary object for a single try.
 */
#include "CONNECT_TO_HOST.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "NBlockerCycleStatus.h"
#include "NCommPreferences.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NDcsConnectionToHost.h"
#include "NDcsConnectionToLocalFile.h"
#include "NDcsEnvironment.h"
#include "NDcsFile.h"
#include "NDcsOptions.h"
#include "NDcsParser.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPreferences.h"
#include "NThread.h"
#include "READY.h"

CONNECT_TO_HOST_Language::CONNECT_TO_HOST_Language() : NWLanguageDefinition("VQX", "CONNECT_TO_HOST") {}

void CONNECT_TO_HOST_Language::DefineText()
{
    SetText("CONNECTING_TO_HOST", "Connecting to host...");
}

namespace NBlockerCycleStates
{
namespace
{
// These are option ids, not amounts: 3 selects both point counts, 4 selects all angle letters, and
// 0 is the list position of 9600 baud.
constexpr int kTrcNumPtsBoth = 3;
constexpr int kTrcAngleAll = 4;
constexpr int kBaud9600 = 0;

// The exception being handled, as the logs write it.
std::string CurrentCause()
{
    try
    {
        throw;
    }
    catch (const NUtils::NWException& e)
    {
        return e.ToString();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "an unknown error";
    }
}
} // namespace

CONNECT_TO_HOST::CONNECT_TO_HOST(NBlockerCycleStatus* status, NMachine* machine, NBlockerCycleState* returnState,
                                 NDcsOptions* options)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CONNECT_TO_HOST_Language>("CONNECT_TO_HOST")),
      mReturnState(returnState), mOptions(options)
{
}

CONNECT_TO_HOST::~CONNECT_TO_HOST() = default;

void CONNECT_TO_HOST::ExecuteState()
{
    ConnectToLocal(mBlockerStatus, mMachine, mOptions);
    ConnectToHost();
}

NCycleState* CONNECT_TO_HOST::HandleError(std::string)
{
    return new READY(mBlockerStatus, mMachine, true);
}

NCycleState* CONNECT_TO_HOST::GetNextState(NCycleCommand*)
{
    // The pointer is cleared as the state is handed over, so a second call yields a new READY and
    // not the same object again.
    if (mReturnState != nullptr)
    {
        NCycleState* next = mReturnState;
        mReturnState = nullptr;
        return next;
    }
    return new READY(mBlockerStatus, mMachine, false);
}

void CONNECT_TO_HOST::ConnectToLocal(NBlockerCycleStatus* status, NMachine* machine, NDcsOptions* options)
{
    if (status->mLocalJobSource)
        return;
    NDcsEnvironment env;
    // The options may be null; the local source then goes without the identity, trace formats and
    // labels that ConfigureEnvironment adds.
    if (options != nullptr)
        ConfigureEnvironment(&env, machine, options);
    env.mConnectionType = 1;
    env.mJobFolder = "savedJobs";
    env.mJobExtension = "job";
    auto source = std::make_shared<NDcsConnectionToLocalFile>(env);
    source->SetFileIo(new NDcsFile(env));
    // Stored only once its file access is set, so the status does not expose a half-built source.
    status->mLocalJobSource = source;
}

void CONNECT_TO_HOST::AppendTraceFormats(NDcsEnvironment* env, NDcsOptions* options)
{
    const int format = options->Trcfmt.GetId();
    // Appends one entry for each pair. With both counts and all angles chosen that makes 2 * 3 = 6
    // entries: 400 with E, U and C, then 800 with the same letters. Existing entries stay, so a
    // second call on the same environment would double them.
    std::vector<int> counts;
    if (options->TrcNumPts.GetId() == kTrcNumPtsBoth)
        counts = {400, 800};
    else
        counts = {options->TrcNumPts.GetId()};
    std::vector<char> angles;
    if (options->TrcAngle.GetId() == kTrcAngleAll)
        angles = {'E', 'U', 'C'};
    else
        angles = {static_cast<char>(options->TrcAngle.GetId())};
    for (int count : counts)
        for (char angle : angles)
            env->mTraceFormats.push_back(NDcsTrcfmtStruct{format, count, angle, 'B'});
}

void CONNECT_TO_HOST::ConfigureEnvironment(NDcsEnvironment* env, NMachine*, NDcsOptions* options)
{
    env->mRoleType = NDcsOptions::ROLE_DEVICE;
    env->mAnswerTimeoutMs = options->GetAnswerTimeoutMs();
    env->mDev = "FBK";
    env->mVen = "KVZ";
    AppendTraceFormats(env, options);
    for (const std::string& label : NDcsParser::BlockerDefRecords())
        env->mDefLabels.push_back(label);
}

std::string CONNECT_TO_HOST::HostName(const char* link, const NDcsEnvironment& env)
{
    // The colon appears only with a port, so a serial link reads "the serial host /dev/ttyAMA0".
    return std::string("the ") + link + " host " + env.mAddress + (env.mPort.empty() ? "" : ":" + env.mPort);
}

void CONNECT_TO_HOST::LogFailure(const NLogSource* log, const std::string& what, const std::string& cause)
{
    std::string line = what + ": " + cause;
    // Line breaks become spaces before the remaining characters are escaped. The finished text is
    // passed as an argument to "%s", so a percent sign in it is not taken for a format.
    std::replace(line.begin(), line.end(), '\n', ' ');
    line = NLog::GetCStyleSafeString(line);
    NLog::Log(log, NLog::LOG_CYCLE, NLog::LOG_WARNING, "%s", line.c_str());
    NLog::Log(log, NLog::LOG_DCS, NLog::LOG_WARNING, "%s", line.c_str());
}

void CONNECT_TO_HOST::Attempt(NBlockerCycleStatus* status, NMachine* machine, NDcsOptions* options,
                              NCycleMessage* message)
{
    // The state and its log source live on the stack for this call only. With no return state
    // given, ConnectToHost is called directly and the cycle does not change state.
    CONNECT_TO_HOST connection(status, machine, nullptr, options);
    NLogSource source(status->GetLogSource());
    connection.mMessage = message;
    connection.mLogSource = &source;
    connection.ConnectToHost();
}

void CONNECT_TO_HOST::ConnectToHost()
{
    NCycleMessage progress;
    progress.text.SetValue(GetTranslatedText("CONNECTING_TO_HOST").GetText());
    SendCycleMessage(progress);

    NDcsEnvironment env;
    // Starting values for every link type; a serial link at the slowest setting extends three of
    // them below.
    env.mRequestGapMs = 3000;
    env.mAckTimeoutMs = 6000;
    env.mLongTimeoutMs = 12000;
    env.mReceiveTimeoutMs = 5000;
    env.mRetries = 0;
    env.mConnectionType = mOptions->Connection.GetId();
    env.mInitType = mOptions->Initialization.GetId();
    env.mSerialSetting = NUtils::NSerialPortSetting{};
    env.mSerialSetting.mSpeedIndex = 0;
    ConfigureEnvironment(&env, mMachine, mOptions);
    switch (env.mConnectionType)
    {
    case NDcsOptions::CONNECTION_LOCAL:
    case NDcsOptions::CONNECTION_REMOTE:
        env.mAddress = mOptions->IpAddress.GetValue();
        env.mPort = std::to_string(mOptions->Port.GetValue());
        break;
    case NDcsOptions::CONNECTION_SERIAL:
        env.mAddress = mMachine->mMachineParts->mSimulationMode.GetValue() ? mOptions->SimulationSerialPort.GetValue()
                                                                           : "/dev/ttyAMA0";
        env.mSerialSetting.mSpeedIndex = mOptions->BaudRate.GetId();
        if (env.mSerialSetting.mSpeedIndex == kBaud9600)
        {
            // At 9600 baud the longer transfer needs more patience: the acknowledge timeout
            // becomes 8000 ms, the long one 14000 ms and the receive one 7000 ms.
            env.mAckTimeoutMs += 2000;
            env.mLongTimeoutMs += 2000;
            env.mReceiveTimeoutMs += 2000;
        }
        break;
    default:
        break;
    }

    NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
    // Compares addresses, not contents: the options must be one of the two objects held by the
    // preferences, because that identity decides which slot is filled. A copy with equal values
    // opens no connection.
    if (mOptions != comm->mSerialOptions && mOptions != comm->mEthernetOptions)
        return;
    const bool ethernet = mOptions == comm->mEthernetOptions;

    try
    {
        env.DebugPrint();
        auto connection = std::make_shared<NDcsConnectionToHost>(env, mOptions);
        std::printf("InitIOForConnectionType clear existing\n");
        connection->ClearIOPointers();
        if (env.mRoleType == NDcsOptions::ROLE_HOST)
            connection->InitIOForConnectionToDevice();
        else
            connection->InitIOForConnectionToHost();
        // Stored before it is initialised, so the status already holds the connection while
        // InitializeIfNeeded runs. If that throws, the handler below empties the slot again.
        mBlockerStatus->SetHostConnection(ethernet, connection);
        connection->mStartTickMs = NThread::GetTickMs();
        connection->InitializeIfNeeded();
        // An empty message replaces the progress text.
        NCycleMessage blank;
        SendCycleMessage(blank);
        mOptions->UpdateConnectionStatus(true);
        std::printf("End of connecttohost\n");
    }
    catch (...)
    {
        mBlockerStatus->SetHostConnection(ethernet, nullptr);
        LogFailure(mLogSource, "Connection to " + HostName(ethernet ? "Ethernet" : "serial", env) + " failed",
                   CurrentCause());
        // As after a connection: the progress text does not outlive the attempt.
        NCycleMessage blank;
        SendCycleMessage(blank);
    }
}
} // namespace NBlockerCycleStates
