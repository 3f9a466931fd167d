/*
 * Acts as the host of one edger or tracer on a thread of its own. Execute receives a packet and
 * offers it to the handlers for initialisation, job requests and trace uploads in that order; a
 * handler turns down a packet that is not its own by throwing. The handlers run their further
 * exchanges on the same thread, which keeps two exchanges from overlapping on the link. Device
 * type and request id are remembered from one packet to the next. The constructor starts the
 * thread once the links stand, and the destructor joins it before they go.
 */
#include "NDcsConnectionToDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "NDcsIo.h"
#include "NDcsJobFilePath.h"
#include "NDcsLabel.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NFileReader.h"
#include "NLog.h"
#include "NSemaphoreLock.h"

namespace
{
// Field 0 of the packet's first record of the label, when it has one.
bool FirstField(const NDcsPacket& packet, const char* label, std::string& value)
{
    // On false the value is left as it was, so callers can preset it and ignore the result, as
    // HandleIni does with its definition.
    const NDcsRecord* record = packet.findRecord(label);
    if (record == nullptr || record->GetValueCount() == 0)
        return false;
    value = record->GetValue(0)->Get();
    return true;
}

// A job sent as "123" in quotes is looked up as 123, while the answers repeat the text as the
// device sent it.
std::string WithoutQuotes(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}
} // namespace

NDcsConnectionToDevice::NDcsConnectionToDevice(const NDcsEnvironment& environment, NDcsOptions* options)
    : NDcsConnection(environment, options, DCS_CONN_TO_DEVICE, "DcsToDevice"), NThreadNew("NDcsConnectionToDevice"),
      mDeviceRequestId(0), mAnswerWithDeviceType(false)
{
    NLog::Log("DcsToDevice", NLog::LOG_COMM, NLog::LOG_INFO, "Create NDcsConnectionToDevice");
    std::printf("InitIOForConnectionType clear existing\n");
    ClearIOPointers();
    if (mEnvironment.mRoleType != 0)
        InitIOForConnectionToDevice();
    else
        InitIOForConnectionToHost();
    // The device set-up does not observe its link, so observer, terminator and guard are set here.
    // The link is not required: without one the object still exists, and each receive in Execute
    // throws.
    if (NDcsIo* link = GetActiveConnection(false))
    {
        const std::shared_ptr<NUtils::NInputStream> input = link->GetInputStream();
        NSemaphoreLock lock(*input);
        input->AddObserver(this);
        input->SetTerminator(GS, true);
        input->SetGuard(ESC, true);
    }
    // Has to come last, since Execute uses the links and members prepared above.
    Resume();
}

NDcsConnectionToDevice::~NDcsConnectionToDevice()
{
    std::printf("~NDcsConnectionToDevice()\n");
    RequestShutdown();
    // The join belongs in this destructor: afterwards this class's members are destroyed and the
    // base class deletes the links, and Execute uses both. Requesting the shutdown first ends a
    // long wait that would hold up the join.
    StopAndJoin();
}

void NDcsConnectionToDevice::UpdateObserver(NObservable* subject, void* data)
{
    NDcsConnection::UpdateObserver(subject, data);
}

NUtils::NWException NDcsConnectionToDevice::Rejection(const char* id) const
{
    return NUtils::NWException(NUtils::NWStringID(&GetOwner(), id));
}

void NDcsConnectionToDevice::Execute()
{
    while (!mStopThread)
    {
        // An idle link is normal here: the receive times out with an exception, which is dropped,
        // and the loop starts the next wait.
        try
        {
            NDcsPacket packet;
            GetPacketAndSendAck(&packet);
            NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_DETAIL, "Handle incoming packet");
            std::printf("Handle incoming packet\nReceived packet from host\n%s\n", packet.toString().c_str());
            // The exceptions serve as the selection. The job handler throws for a tracer's packet,
            // which is how an upload reaches HandleTraceUpload at the end of the chain.
            try
            {
                HandleIni(&packet);
            }
            catch (...)
            {
                try
                {
                    HandleJobDownloadFromEdger(&packet);
                }
                catch (...)
                {
                    try
                    {
                        HandleTraceUpload(&packet);
                    }
                    catch (...)
                    {
                    }
                }
            }
        }
        catch (...)
        {
        }
        // Pauses about 100 ms between rounds, in ten slices so that a stop request is noticed
        // after roughly 10 ms.
        for (int i = 0; i < 10 && !mStopThread; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Four packets make up the initialisation: the device's request, a first answer with status 0, the
// device's description of itself, and a second answer with the definition and trace format. Both
// checks throw before anything is sent in reply to the packet they judge.
void NDcsConnectionToDevice::HandleIni(NDcsPacket* packet)
{
    std::string req;
    if (!FirstField(*packet, "REQ", req) || req != "INI")
        throw Error("ERR_INVALID_REQUEST");
    std::printf("Handling INI packet\n");
    NDcsPacket first;
    first.addRecord(new NDcsRecord("ANS=INI"));
    first.addRecord(new NDcsRecord("STATUS=0"));
    SendPacketAndGetAck(&first);

    NDcsPacket answer;
    GetPacketAndSendAck(&answer);
    std::string ans;
    if (!FirstField(answer, "ANS", ans) || ans != "INI")
        throw Error("ERR_INVALID_REQUEST");
    std::string device;
    // A description without DEV keeps the type known so far.
    if (FirstField(answer, "DEV", device))
        mDeviceType = device;
    std::string definition;
    FirstField(answer, "DEF", definition);

    static std::mt19937 random(std::random_device{}());
    // The id lies between 0 and 9999.
    mDeviceRequestId = static_cast<int32_t>(random() % 10000);
    NDcsPacket second;
    second.addRecord(new NDcsRecord("ANS=INI"));
    second.addRecord(new NDcsRecord("STATUS=0"));
    // With the id 4711, a definition "A" gives "DEF=A;4711", and a missing or empty one gives
    // "DEF=FIRSTREQ;4711".
    second.addRecord(new NDcsRecord("DEF=" + (definition.empty() ? std::string("FIRSTREQ") : definition) + ";" +
                                    std::to_string(mDeviceRequestId)));
    second.addRecord(new NDcsRecord("TRCFMT=1;400;E;B"));
    SendPacketAndGetAck(&second);
}

void NDcsConnectionToDevice::HandleJobDownloadFromEdger(NDcsPacket* packet)
{
    std::string device;
    if (FirstField(*packet, "DEV", device))
    {
        if (device == "EDG")
            std::printf("Edger requesting a job \n");
        else if (device == "TRC")
        {
            std::printf("Tracer uploading a job\n");
            // Thrown before any member changes, so the packet passes to the upload handler
            // untouched.
            throw Rejection("NOT_DOWNLOAD");
        }
    }
    std::string req;
    if (!FirstField(*packet, "REQ", req))
    {
        std::printf("Not valid job request packet invalid %s\n", packet->toString().c_str());
        throw Rejection("ERR_INVALID_ID");
    }
    if (req == "EDG")
    {
        mDeviceType = "EDG";
        mAnswerWithDeviceType = true;
    }
    else if (req == "TRC")
    {
        std::printf("Not job request, but an upload request\n");
        throw Rejection("ERR_INVALID_ID");
    }
    else
    {
        // The record surely exists, because FirstField has just read it. A request "REQ=4711" is
        // answered with "ANS=4711", whereas "REQ=EDG" is answered with "ANS=EDG".
        mDeviceRequestId = packet->findRecord("REQ")->GetValue(0)->GetInt();
        mAnswerWithDeviceType = false;
    }
    std::string job;
    if (!FirstField(*packet, "JOB", job))
    {
        std::printf("Not valid job record in request packet\n");
        throw Rejection("ERR_NOT_REQUESTING_JOB");
    }
    std::printf("Handling Job Request packet\nReceievd job request for %s\n", job.c_str());

    const std::string name = WithoutQuotes(job);
    const std::string ans = "ANS=" + (mAnswerWithDeviceType ? mDeviceType : std::to_string(mDeviceRequestId));
    NDcsPacket answer;
    std::string plain;
    std::string processed;
    // A refused name leaves both paths empty, so neither file is looked for and the device
    // receives the same "JOB NOT FOUND" answer as for an absent job.
    if (NDcsJobFilePath::IsValidName(name))
    {
        plain = NDcsJobFilePath::Resolve(mEnvironment.mJobFolder, name, "." + mEnvironment.mJobExtension);
        processed = NDcsJobFilePath::Resolve(mEnvironment.mJobFolder, name, "_p." + mEnvironment.mJobExtension);
    }
    else
    {
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_WARNING, "Refused the job name of a request: %s",
                  NLog::GetCStyleSafeString(job).c_str());
    }
    const bool hasProcessed = !processed.empty() && NFileReader::FileExists(processed.c_str());
    const bool hasPlain = !plain.empty() && NFileReader::FileExists(plain.c_str());
    if (hasProcessed || hasPlain)
    {
        // The file with "_p" before its extension wins when both exist: for job 123 and extension
        // "dat", 123_p.dat is sent rather than 123.dat.
        answer.ReadPacket(hasProcessed ? processed : plain);
        // ANS and STATUS stored in the file belong to an earlier exchange and would stand beside
        // the fresh ones added below.
        for (const char* label : {"ANS", "STATUS"})
        {
            if (NDcsRecord* record = answer.findRecord(label))
                answer.RemoveRecord(record);
        }
        if (answer.findRecord("JOB") == nullptr)
            answer.addRecordFront(new NDcsRecord("JOB=" + job));
        for (const char* label : {"LMATID", "LMATTYPE"})
        {
            NDcsRecord* record = answer.findRecord(label);
            if (record == nullptr)
                continue;
            for (std::size_t i = 0; i < record->GetValueCount(); ++i)
            {
                // One field of -1 is enough to drop the whole record. The break is needed because
                // the record must not be read after its removal.
                if (record->GetValue(static_cast<int>(i))->GetInt() == -1)
                {
                    answer.RemoveRecord(record);
                    break;
                }
            }
        }
        // Each insertion goes to the front, so they run in reverse: the packet begins with ANS,
        // then STATUS, followed by JOB if it was added above.
        answer.addRecordFront(new NDcsRecord("STATUS=0"));
        answer.addRecordFront(new NDcsRecord(ans));
    }
    else
    {
        answer.addRecord(new NDcsRecord(ans));
        answer.addRecord(new NDcsRecord("STATUS=1;\"JOB NOT FOUND\""));
    }
    SendPacketAndGetAck(&answer);
}

void NDcsConnectionToDevice::HandleTraceUpload(NDcsPacket* packet)
{
    std::string req;
    std::string device;
    const bool hasReq = FirstField(*packet, "REQ", req);
    // Either label marks an upload; DEV is read only when REQ is not TRC. The REQ text is repeated
    // in ANS whichever of the two matched.
    const bool upload = (hasReq && req == "TRC") || (FirstField(*packet, "DEV", device) && device == "TRC");
    std::string job;
    if (!upload || !FirstField(*packet, "JOB", job))
    {
        std::printf("Not a valid job upload packet\n");
        throw Rejection("ERR_NOT_TRACE_UPLOAD");
    }
    // The name is checked before anything is answered: a refused upload gets a
    // status that names the refusal instead of the go-ahead.
    std::string path;
    try
    {
        path = NDcsJobFilePath::Resolve(mEnvironment.mJobFolder, WithoutQuotes(job), "." + mEnvironment.mJobExtension);
    }
    catch (const NUtils::NWException& e)
    {
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_WARNING, "Refused the job name of an upload: %s",
                  e.ToString().c_str());
        NDcsPacket refusal;
        refusal.addRecord(new NDcsRecord("ANS=" + req));
        refusal.addRecord(new NDcsRecord("STATUS=6;\"JOB NAME REFUSED\""));
        SendPacketAndGetAck(&refusal);
        return;
    }

    // Sent twice: as the go-ahead for the trace and again after the trace has come in.
    NDcsPacket answer;
    answer.addRecord(new NDcsRecord("ANS=" + req));
    answer.addRecord(new NDcsRecord("JOB=" + job));
    answer.addRecord(new NDcsRecord("STATUS=0"));
    SendPacketAndGetAck(&answer);

    NDcsPacket trace;
    GetPacketAndSendAck(&trace);
    // The stored job ends up with a DO of B, R or L; a missing, empty or different value becomes
    // B.
    NDcsRecord* done = trace.findRecord("DO");
    if (done == nullptr)
        trace.addRecord(new NDcsRecord("DO=B"));
    else if (done->GetValueCount() == 0 || done->GetValue(0)->Get().empty())
    {
        // A record without a field keeps its place and gets the field.
        done->SetValues("B");
    }
    else
    {
        const std::string side = done->GetValue(0)->Get();
        if (side != "B" && side != "R" && side != "L")
        {
            // The replacement is appended, so unlike a record that is merely empty this one moves
            // to the end.
            trace.RemoveRecord(done);
            trace.addRecord(new NDcsRecord("DO=B"));
        }
    }
    if (NFileReader::FileExists(path.c_str()))
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_WARNING, "Trace upload replaces the job file %s", path.c_str());
    try
    {
        trace.WritePacket(path, false);
    }
    catch (const NUtils::NWException& e)
    {
        NLog::Log(&mLogSource, NLog::LOG_DCS, NLog::LOG_ERROR, "Trace not stored: %s", e.ToString().c_str());
    }
    SendPacketAndGetAck(&answer);
}
