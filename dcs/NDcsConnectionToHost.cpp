#include "NDcsConnectionToHost.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "NDcsDrillDatabase.h"
#include "NDcsFrameDatabase.h"
#include "NDcsJobFilePath.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NDcsTcp.h"
#include "NFolder.h"
#include "NParam.h"
#include "NThread.h"
#include "NTray.h"

namespace
{
const char* const TEMP_FOLDER = "temp";
} // namespace

NDcsConnectionToHost::NDcsConnectionToHost(const NDcsEnvironment& environment, NDcsOptions* options)
    : NDcsConnection(environment, options, DCS_CONN_TO_HOST, "DcsToHost"), mTraceFormat(-1)
{
    if (mOptions != nullptr)
    {
        for (NParam* param : mOptions->mParameters)
            param->AddObserver(this);
    }
    std::printf("InitIOForConnectionType clear existing\n");
}

NDcsConnectionToHost::~NDcsConnectionToHost()
{
    std::printf("~NDcsConnectionToHost\n");
    if (mOptions != nullptr)
    {
        for (NParam* param : mOptions->mParameters)
            param->RemoveObserver(this);
    }
}

void NDcsConnectionToHost::UpdateObserver(NObservable* subject, void* data)
{
    NDcsConnection::UpdateObserver(subject, data);
}

bool NDcsConnectionToHost::IsReady()
{
    if (IsOutOfStep())
        return false;
    if (mTcpIo != nullptr)
    {
        if (mTcpIo->GetClient())
            return mTcpIo->GetClient()->IsConnected();
        return mTcpIo->GetServer() && mTcpIo->GetServer()->CountOpenConnections() > 0;
    }
    return mSerialIo != nullptr;
}

void NDcsConnectionToHost::CheckStatus(const NDcsPacket& reply) const
{
    const NDcsRecord* status = reply.findRecord("STATUS");
    if (status == nullptr || status->GetValueCount() == 0 || status->GetValue(0)->GetInt() != 0)
    {
        std::printf("Invalid status in response\n");
        // The host's own words go with the error, for the logs of whoever catches it.
        NUtils::NWStringVar variables;
        variables.Set("STRING_A", status == nullptr ? std::string("missing") : status->ToString());
        throw NUtils::NWException(
            NUtils::NWException(NUtils::NWStringID(&GetOwner(), "ERR_STATUS"), variables),
            NUtils::NWStringIdVar(NUtils::NWStringID(&GetOwner(), "ERR_NON_ZERO_STATUS"), NUtils::NWStringVar()));
    }
}

std::string NDcsConnectionToHost::RequestText() const
{
    return mEnvironment.mInitType == NDcsOptions::INIT_NONE ? "REQ=FBK" : "REQ=" + std::to_string(mRequestId);
}

void NDcsConnectionToHost::InitializeIfNeeded()
{
    if (mEnvironment.mInitType == NDcsOptions::INIT_AUTO)
    {
        const uint64_t startMs = NThread::GetTickMs();
        while (!IsReady() && NThread::GetTickMs() - startMs <= 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!IsReady() || mEnvironment.mInitType != NDcsOptions::INIT_AUTO)
        return;

    std::printf("Init Device at %llu\n", static_cast<unsigned long long>(NThread::GetTickMs()));
    NDcsPacket request;
    request.addRecord(new NDcsRecord("REQ=INI"));
    SendPacketAndGetAck(&request);
    NDcsPacket first;
    GetPacketAndSendAck(&first);
    CheckStatus(first);

    NDcsPacket answer;
    const std::string serial = mOptions != nullptr ? mOptions->SerialNumber.GetValue() : std::string();
    for (const std::string line : {"ANS=INI", "STATUS=0", "DEV=FBK", "VEN=KVZ", "MODEL=VQX", "OMAV=3.11"})
        answer.addRecord(new NDcsRecord(line));
    answer.addRecord(new NDcsRecord("SN=" + serial));
    AddInterfaceRecords(&answer);
    answer.addRecord(new NDcsRecord("DEF=FIRSTREQ"));
    std::string line;
    for (std::size_t i = 0; i < mEnvironment.mDefLabels.size(); ++i)
    {
        if (line.empty())
            line = "D=";
        line += mEnvironment.mDefLabels[i];
        if (line.size() >= 71 || i + 1 == mEnvironment.mDefLabels.size())
        {
            answer.addRecord(new NDcsRecord(line));
            line.clear();
        }
        else
        {
            line += ";";
        }
    }
    answer.addRecord(new NDcsRecord("ENDDEF=FIRSTREQ"));
    SendPacketAndGetAck(&answer);

    NDcsPacket second;
    GetPacketAndSendAck(&second);
    CheckStatus(second);
    const NDcsRecord* def = second.findRecord("DEF");
    if (def == nullptr || def->GetValueCount() < 2)
    {
        std::printf("Invalid def in response\n");
        throw Error("ERR_INVALID_DEF_RESPONSE");
    }
    mRequestId = static_cast<uint32_t>(def->GetValue(1)->GetInt());
    const NDcsRecord* format = second.findRecord("TRCFMT");
    if (format != nullptr)
    {
        std::printf("%s\n", format->ToString().c_str());
        if (format->HasValue(0))
        {
            mTraceFormat = format->GetValue(0)->GetInt();
            std::printf("Using traceformat = %d\n", mTraceFormat);
        }
    }
}

void NDcsConnectionToHost::DownloadJob(const std::string& jobNumber, NJob::NTray* tray, NDcsFrameDatabase* frames,
                                       NDcsDrillDatabase* drills, NDcsInterpreter* interpreter, bool keepCopy,
                                       std::string folder)
{
    // The number names the kept copy; refused before anything reaches the host.
    const std::string copyFolder = folder.empty() ? std::string(".") : folder;
    NFolder::CreateFolder(copyFolder);
    const std::string copyPath = NDcsJobFilePath::Resolve(copyFolder, jobNumber, ".job");

    while (NThread::GetTickMs() - mStartTickMs < mEnvironment.mRequestGapMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::string requested = jobNumber;
    if (mOptions != nullptr && mOptions->StripLeadingZeros.GetValue())
    {
        requested.erase(0, requested.find_first_not_of('0'));
        // A number of zeros only is still the job 0.
        if (requested.empty() && !jobNumber.empty())
            requested = "0";
    }
    NDcsPacket request;
    request.addRecord(new NDcsRecord(RequestText()));
    request.addRecord(new NDcsRecord("JOB=" + requested));
    if (mEnvironment.mInitType == NDcsOptions::INIT_NONE)
    {
        for (const char* line : {"DEV=FBK", "VEN=KVZ", "MODEL=VQX"})
            request.addRecord(new NDcsRecord(line));
        AddInterfaceRecords(&request);
    }
    SendPacketAndGetAck(&request);
    NDcsPacket packet;
    GetPacketAndSendAck(&packet);

    NFolder::CreateFolder(TEMP_FOLDER);
    packet.WritePacket("temp/LastJobDownload.job", true);
    CheckStatus(packet);

    auto merged = [&packet](NDcsDatabase* store) {
        if (store == nullptr)
            return false;
        try
        {
            return store->LoadInfo(&packet, store->GetLabels());
        }
        catch (const std::exception&)
        {
            return false;
        }
    };
    const bool fromFrames = merged(frames);
    const bool fromDrills = !fromFrames && merged(drills);
    tray->ClearData(true);
    packet.Parse(tray, interpreter);
    if (fromFrames || fromDrills)
    {
        tray->Number.SetValue(tray->Number.GetValue() + " (" + tray->mFrame.Manufacturer.GetValue() + " " +
                              tray->mFrame.Model.GetValue() + " " + std::to_string(tray->mFrame.EyeSize.GetValue()) +
                              ")");
    }
    tray->MergedWithFrameFile.SetValue(fromFrames);

    packet.WritePacket("temp/LastJob.job", false);
    if (keepCopy && !folder.empty())
        packet.WritePacket(copyPath, false);
}

void NDcsConnectionToHost::SendJobPacket(std::string jobNumber, NDcsPacket* packet)
{
    // A line end or a separator in the number would add records to the request.
    NDcsJobFilePath::CheckName(jobNumber);
    const int format = (mTraceFormat >= 2 && mTraceFormat <= 4) ? mTraceFormat : 1;
    NDcsPacket request;
    request.addRecord(new NDcsRecord(RequestText()));
    request.addRecord(new NDcsRecord("JOB=" + jobNumber));
    request.addRecord(new NDcsRecord("VEN=KVZ"));
    request.addRecord(new NDcsRecord("MODEL=VQX"));
    request.addRecord(new NDcsRecord("TRCFMT=" + std::to_string(format) + ";400;E"));
    SendPacketAndGetAck(&request);
    NDcsPacket requestReply;
    GetPacketAndSendAck(&requestReply);

    packet->addRecordFront(new NDcsRecord("MODEL=VQX"));
    packet->addRecordFront(new NDcsRecord("VEN=KVZ"));
    NDcsRecord* status = packet->findRecord("STATUS");
    if (status != nullptr && status->GetValueCount() > 0)
    {
        status->SetValue(0, "0");
        status->SetRawLine(status->ToString());
    }
    else
        packet->addRecordFront(new NDcsRecord("STATUS=0"));
    if (mEnvironment.mInitType == NDcsOptions::INIT_NONE)
    {
        std::printf("Set ANS=TRC in job packet\n");
        packet->addRecordFront(new NDcsRecord("ANS=FBK"));
    }
    else
    {
        std::printf("SET ANS=%u in job packet\n", mRequestId);
        packet->addRecordFront(new NDcsRecord("ANS=" + std::to_string(mRequestId)));
    }
    NFolder::CreateFolder(TEMP_FOLDER);
    packet->WritePacket("temp/LastSentJob.job", false);

    SendPacketAndGetAck(packet);
    NDcsPacket reply;
    GetPacketAndSendAck(&reply);
    const NDcsRecord* replyStatus = reply.findRecord("STATUS");
    if (replyStatus != nullptr && replyStatus->GetValueCount() > 0 && replyStatus->GetValue(0)->GetInt() != 0)
    {
        NUtils::NWStringVar variables;
        variables.Set("STRING_A", replyStatus->ToString());
        throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "ERR_STATUS"), variables);
    }
}
