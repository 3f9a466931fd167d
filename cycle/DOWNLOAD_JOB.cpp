/*
 * Fetches a job by number and makes the tray ready for work. ExecuteState holds the job lock while
 * DownloadJob clears the tray, renews missing or out-of-step host links and asks the serial host,
 * then the Ethernet host, then the local job files, stopping at the first that delivers.
 * PostDownloadSteps then completes the data in a fixed order: materials, angle limits, shapes,
 * validity checks, links, and last the observers. Once the lock is gone, a positive job status
 * with a known code becomes an exception. Stop, exit and machine-init exceptions pass through the
 * source fallbacks instead of counting as a failed source.
 */
#include "DOWNLOAD_JOB.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "CONNECT_TO_HOST.h"
#include "NBlockerCycleStatus.h"
#include "NBlockingPreferences.h"
#include "NCommPreferences.h"
#include "NCycleCommand.h"
#include "NCycleExitException.h"
#include "NCycleMessage.h"
#include "NCycleStopException.h"
#include "NDcsConnectionToHost.h"
#include "NDcsConnectionToLocalFile.h"
#include "NDcsIo.h"
#include "NDcsJobFilePath.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NFileWriter.h"
#include "NFolder.h"
#include "NJobStoragePreferences.h"
#include "NLensToolSelection.h"
#include "NMachine.h"
#include "NMachineInitException.h"
#include "NPreferences.h"
#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NTray.h"
#include "READY.h"

DOWNLOAD_JOB_Language::DOWNLOAD_JOB_Language() : NWLanguageDefinition("VQX", "DOWNLOAD_JOB") {}

void DOWNLOAD_JOB_Language::DefineText()
{
    // The ids join these texts to the code: mStatusCodes in ExecuteState, the shape checks in
    // PostDownloadSteps and the drill question name them as strings, so a renamed id has to change
    // in both places.
    SetText("JOB_NOT_FOUND", "Job not found.");
    SetText("CANT_STORE_DATA", "Can\xe2\x80\x99t store data; job is protected.");
    SetText("GENERAL_ERROR", "General, defined by host or device; the description field describes the error.");
    SetText("CANNOT_PROCESS_JOB", "Cannot process job(data is available in host system, but is not appropriate for "
                                  "the device making the request).");
    SetText("NEED_INITIALIZATION",
            "Need initialization.This would normally be sent by a host when it has been re - started after an auto - "
            "format or preset initialization session has taken place");
    SetText("INVALID_JOB_ID", "Invalid job ID.");
    SetText("MISSING_RECORD",
            "Missing record.The record label for the missing record should appear in the description field.");
    SetText("HOST_ERROR", "Host error.Some internal error prevents the host from meeting the request.The error should "
                          "be described in the description field.");
    SetText("INCOMPATIBLE_DEVICE_HOST", "Incompatible device / host");
    SetText("OUT_OF_RANGE", "A value in a record is out of range.The offending record label should appear in the "
                            "description field.");
    SetText("RECEIVER_IS_BUSY", "Receiver is busy, temporarily unable to fulfill the request.");
    SetText("OUT_OF_SYNC",
            "Out of sync.When a host or device receives an out - of - sync packet, it should issue this status code "
            "and both sides should abort the session.The receiver of such a packet sends a confirmation to the "
            "sender.");
    SetText("INVALID_INITIALIZATION", "Invalid initialization.Something is wrong with the initialization packet.");
    SetText("AUTO_FORMAT_NOT_SUPPORTED",
            "Auto format not supported.This is sent by a host which cannot perform auto format initialization but "
            "which can perform preset initialization.This lets the device know that it should proceed with preset "
            "format initialization.");
    SetText("INITIALIZATION_NOT_SUPPORTED",
            "Initialization not supported.This is sent when a host that cannot perform any type of initialization.");
    SetText("INVALID_REQUEST", "Invalid request.This is sent when a host cannot identify the type of request the "
                               "device is making.");
    SetText("UNSUPPORTED_TRACING_FORMAT",
            "Unsupported tracing format.This is sent when a device attempts to use a tracing form that is not "
            "supported by the host.The status code modifiers(see Table A.22) may be added to this error code to help "
            "indicate the exact nature of the error.");
    SetText("FORMAT_ERROR", "Format error.This is sent when a device or host receives a packet that contains data that "
                            "cannot be parsed in accordance with this Standard.");
    SetText("PROCESS_FAILED",
            "Process failed.This is used only in INF requests sent from devices to hosts to indicate that the process "
            "associated with the most recent request for the job indicated has been completed.This status indicates "
            "that the process did not finish successfully.");
    SetText("INVALID_TOKEN",
            "Invalid TOKEN.This is sent by LDS in an LMS file or packet when a TOKEN value supplied is not accepted "
            "for processing without additional billing, for a reason which may be further detailed in an XSTATUS "
            "record.");
    // The split after the opening quote's bytes is needed: a hex escape takes in each hex digit
    // that follows, so the c of clicks joined to it would become part of the escape.
    SetText("SUBSCRIPTION_INVALID",
            "Subscription invalid, or click count exhausted.This is sent by an LDS in an LMS file or packet when "
            "either the subscription agreement for the lab has expired or, in a context in which \xe2\x80\x9c"
            "clicks\xe2\x80\x9d for lens designs are prepaid, the number of prepaid clicks has been exhausted.");
    SetText("ANOMALOUS_DEVICE_STATE_WARNING",
            "Anomalous device state warning, indicating a possible problem condition with a device(see section "
            "7.3.7).");
    SetText("ANOMALOUS_DEVICE_STATE_ERROR",
            "Anomalous device state error, indicating that a device is in a non - functional state(see section 7.3.7)");
    SetText("RIGHT_LENS_TRACE_INVALID", "The provided trace data for the right lens is invalid");
    SetText("LEFT_LENS_TRACE_INVALID", "The provided trace data for the left lens is invalid");
    SetText("RIGHT_LENS_SHELF_INVALID", "The provided trace data for the Right Lens Shelf is invalid");
    SetText("LEFT_LENS_SHELF_INVALID", "The provided trace data for the Left Lens Shelf is invalid");
    SetText("LENS_DRILL_ERROR",
            "The Drill Records for this job were not all Valid, would you like to continue with the "
            "invalid feature(s) disabled?");
    // ThrowIfNotStored puts the job number in place of %STRING_A%.
    SetText("JOB_FILE_NOT_WRITTEN", "Job %STRING_A% was received but is not loaded: its job file could not be stored.");
}

namespace NBlockerCycleStates
{
namespace
{
// One row of the link table: the same parameter of the right and left side. With unlinkAtStart the
// pair is unlinked before the old job is cleared; the others are not touched until DecideLinks.
// The row number picks out the pairs with a rule of their own.
struct LinkPair
{
    NParam* right;
    NParam* left;
    bool unlinkAtStart;
    int row;
};

// The rows of the link table that are decided apart from the others.
constexpr int kLinkRowAR = 14;
// LinkTable writes this constant into the StepBevel row and DecideLinks looks for it, so no other
// pair may share its number.
constexpr int kLinkRowStepBevel = 49;

// The right and left parameters of the job whose links a download decides again.
std::vector<LinkPair> LinkTable(NJob::NTray& tray)
{
    NJob::NLens& r = tray.RightLens;
    NJob::NLens& l = tray.LeftLens;
    NJob::NEye& re = tray.mFrame.RightEye;
    NJob::NEye& le = tray.mFrame.LeftEye;
    std::vector<LinkPair> pairs = {
        {&r.DCSLType, &l.DCSLType, true, 1},
        {&r.UserBoxSize, &l.UserBoxSize, true, 2},
        {&r.UserCircSize, &l.UserCircSize, true, 3},
        {&re.mEdgeStyle.Type, &le.mEdgeStyle.Type, false, 4},
        {&re.mGroove.Width, &le.mGroove.Width, true, 5},
        {&re.mGroove.Depth, &le.mGroove.Depth, true, 6},
        {&r.IPD, &l.IPD, true, 7},
        {&r.NPD, &l.NPD, true, 8},
        {&r.PD, &l.PD, true, 9},
        {&r.OCHT, &l.OCHT, true, 10},
        {&r.SEGHT, &l.SEGHT, true, 11},
        {&r.SEGWIDTH, &l.SEGWIDTH, true, 12},
        {&r.Material, &l.Material, true, 13},
        {&r.AR, &l.AR, true, kLinkRowAR},
        {&r.BevelPosition.Type, &l.BevelPosition.Type, true, 15},
        {&r.BevelPosition.Modifier, &l.BevelPosition.Modifier, true, 16},
        {&r.BevelPosition.EdgeAngle.Type, &l.BevelPosition.EdgeAngle.Type, false, 17},
        {&r.BevelPosition.EdgeAngle.Modifier, &l.BevelPosition.EdgeAngle.Modifier, false, 18},
        {&r.BevelPosition.Curve, &l.BevelPosition.Curve, true, 19},
        {&r.Thick, &l.Thick, true, 20},
        {&r.FrontSB, &l.FrontSB, true, 21},
        {&r.BackSB, &l.BackSB, true, 22},
        {&r.Polish, &l.Polish, true, 23},
        {&r.FrontSBWidth, &l.FrontSBWidth, true, 24},
        {&r.BackSBWidth, &l.BackSBWidth, true, 25},
        {&r.BackCurve.BaseCurve, &l.BackCurve.BaseCurve, true, 26},
        {&r.BackCurve.CrossCurve, &l.BackCurve.CrossCurve, true, 27},
        {&r.Thickness, &l.Thickness, true, 28},
        {&r.Diameter, &l.Diameter, true, 29},
        {&r.BlankToBlockX, &l.BlankToBlockX, true, 30},
        {&r.BlankToBlockY, &l.BlankToBlockY, true, 31},
        {&r.BackCurve.LayoutAxis, &l.BackCurve.LayoutAxis, true, 32},
        {&r.BackCurve.Prism, &l.BackCurve.Prism, true, 33},
        {&r.BackCurve.PrismAxis, &l.BackCurve.PrismAxis, true, 34},
        {&r.FrontCurve.BaseCurve, &l.FrontCurve.BaseCurve, true, 35},
    };
    // Both eyes need a tool selection; otherwise the nine tool rows are left out, and the later
    // rows keep their numbers because those are written out.
    if (re.GetToolSelection() != nullptr && le.GetToolSelection() != nullptr)
    {
        NLensToolSelection& rt = *re.GetToolSelection();
        NLensToolSelection& lt = *le.GetToolSelection();
        const std::vector<std::pair<NParam*, NParam*>> tools = {{&rt.Roughing, &lt.Roughing},
                                                                {&rt.Finishing, &lt.Finishing},
                                                                {&rt.DryPolishing, &lt.DryPolishing},
                                                                {&rt.WetPolishing, &lt.WetPolishing},
                                                                {&rt.Drilling, &lt.Drilling},
                                                                {&rt.Shelving, &lt.Shelving},
                                                                {&rt.Grooving, &lt.Grooving},
                                                                {&rt.FrontSafetyBevelling, &lt.FrontSafetyBevelling},
                                                                {&rt.BackSafetyBevelling, &lt.BackSafetyBevelling}};
        // Nine tools take rows 36 to 44, so the pairs after them start at 45; a tenth tool would
        // give 45 twice.
        int row = 36;
        for (const auto& tool : tools)
            pairs.push_back({tool.first, tool.second, true, row++});
    }
    const std::vector<LinkPair> rest = {
        {&r.ShelfPostion.Type, &l.ShelfPostion.Type, true, 45},
        {&r.ShelfPostion.Modifier, &l.ShelfPostion.Modifier, true, 46},
        {&r.ShelfPostion.Curve, &l.ShelfPostion.Curve, true, 47},
        {&r.UserShelfBoxSize, &l.UserShelfBoxSize, true, 48},
        {&r.StepBevel, &l.StepBevel, true, kLinkRowStepBevel},
        {&r.ShelfPostion.HeightTop, &l.ShelfPostion.HeightTop, true, 50},
        {&r.ShelfPostion.HeightTopLeft, &l.ShelfPostion.HeightTopLeft, true, 51},
        {&r.ShelfPostion.HeightTopRight, &l.ShelfPostion.HeightTopRight, true, 52},
        {&r.ShelfPostion.HeightLeft, &l.ShelfPostion.HeightLeft, true, 53},
        {&r.ShelfPostion.HeightRight, &l.ShelfPostion.HeightRight, true, 54},
        {&r.ShelfPostion.HeightBottom, &l.ShelfPostion.HeightBottom, true, 55},
        {&r.ShelfPostion.HeightBotRight, &l.ShelfPostion.HeightBotRight, true, 56},
        {&r.ShelfPostion.HeightBotLeft, &l.ShelfPostion.HeightBotLeft, true, 57},
        {&r.ShelfPostion.HeightAll, &l.ShelfPostion.HeightAll, true, 58},
        {&r.Decentration.InOut, &l.Decentration.InOut, true, 59},
        {&r.Decentration.XDir, &l.Decentration.XDir, true, 60},
        {&r.Decentration.UpDown, &l.Decentration.UpDown, true, 61},
        {&r.Decentration.YDir, &l.Decentration.YDir, true, 62},
    };
    pairs.insert(pairs.end(), rest.begin(), rest.end());
    return pairs;
}

// Calls the observers without setting a value, so those that depend on the subject react to the
// new job even where the value stayed the same.
void Notify(NObservable& subject)
{
    subject.SetChanged();
    subject.NotifyObservers();
}

// Valid alone is not enough: an empty parameter counts as holding nothing, and callers then take
// their fallback.
bool HoldsValue(const NParam& param)
{
    return param.IsValid() && !param.IsEmpty();
}

// For side R, the values B and R give true and L gives false. An empty value gives false for
// either side, and sides[0] is not read then.
bool Includes(const std::string& sides, char side)
{
    return sides == "B" || (!sides.empty() && sides[0] == side);
}

// Cycle control (stop, exit, forced reset) is never taken for a failed source.
[[noreturn]] void PassOnControl(const NUtils::NWException& e)
{
    // Each type is copied and thrown as its own class. Throwing e itself would copy only the
    // NWException part, and a handler for NCycleStopException would no longer catch it. IsControl
    // has to be true first: for another type the reference cast at the end fails with
    // std::bad_cast.
    if (auto* stop = dynamic_cast<const NCycleStopException*>(&e))
        throw NCycleStopException(*stop);
    if (auto* init = dynamic_cast<const NMachineInitException*>(&e))
        throw NMachineInitException(*init);
    throw NCycleExitException(dynamic_cast<const NCycleExitException&>(e));
}

bool IsControl(const NUtils::NWException& e)
{
    return dynamic_cast<const NCycleStopException*>(&e) != nullptr ||
           dynamic_cast<const NMachineInitException*>(&e) != nullptr ||
           dynamic_cast<const NCycleExitException*>(&e) != nullptr;
}
} // namespace

DOWNLOAD_JOB::DOWNLOAD_JOB(NBlockerCycleStatus* status, NMachine* machine, std::string jobNumber)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<DOWNLOAD_JOB_Language>("DOWNLOAD_JOB")),
      mJobNumber(std::move(jobNumber))
{
}

DOWNLOAD_JOB::~DOWNLOAD_JOB() = default;

// The message is not used. READY gets true here and false after a normal end in GetNextState.
NCycleState* DOWNLOAD_JOB::HandleError(std::string)
{
    return new READY(mBlockerStatus, mMachine, true);
}

NCycleState* DOWNLOAD_JOB::GetNextState(NCycleCommand*)
{
    return new READY(mBlockerStatus, mMachine, false);
}

void DOWNLOAD_JOB::ExecuteState()
{
    if (mLogSource != nullptr)
        NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Request to download job '%s'.", mJobNumber.c_str());
    {
        // The panel's steps on the job wait until it is whole.
        const auto job = mBlockerStatus->mTray->LockJob();
        DownloadJob();
    }
    // The lock ended with the block above, so the pause and the throw below do not keep the panel
    // waiting for the job.
    const int status = mBlockerStatus->mTray->Status.GetValue();
    if (status <= 0)
        return;
    const char* const ids[] = {"JOB_NOT_FOUND",
                               "CANT_STORE_DATA",
                               "GENERAL_ERROR",
                               "CANNOT_PROCESS_JOB",
                               "NEED_INITIALIZATION",
                               "INVALID_JOB_ID",
                               "MISSING_RECORD",
                               "HOST_ERROR",
                               "INCOMPATIBLE_DEVICE_HOST",
                               "OUT_OF_RANGE",
                               "RECEIVER_IS_BUSY",
                               "OUT_OF_SYNC",
                               "INVALID_INITIALIZATION",
                               "AUTO_FORMAT_NOT_SUPPORTED",
                               "INITIALIZATION_NOT_SUPPORTED",
                               "INVALID_REQUEST",
                               "UNSUPPORTED_TRACING_FORMAT",
                               "FORMAT_ERROR",
                               "PROCESS_FAILED",
                               "INVALID_TOKEN",
                               "SUBSCRIPTION_INVALID"};
    // ids starts at 0 and the codes at 1, so code 1 takes ids[0], JOB_NOT_FOUND, and code 21 takes
    // ids[20], SUBSCRIPTION_INVALID.
    for (unsigned int code = 1; code <= 21; ++code)
        mStatusCodes[code] = ids[code - 1];
    mStatusCodes[30] = "ANOMALOUS_DEVICE_STATE_WARNING";
    mStatusCodes[31] = "ANOMALOUS_DEVICE_STATE_ERROR";
    // Only the low seven bits select the text: 130 & 127 is 2, CANT_STORE_DATA. A code without an
    // entry, such as 22, or 128, which leaves 0, ends the state without an error.
    const auto found = mStatusCodes.find(static_cast<unsigned int>(status) & 127u);
    if (found == mStatusCodes.end())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    throw NUtils::NWException(this, found->second.c_str());
}

// Leaves an emptied job behind: both lenses are cleared, whichever side failed, and the active eye
// goes to R. JobDataReady, turned off at the start of DownloadJob, goes back on.
void DOWNLOAD_JOB::HandleTraceError()
{
    NJob::NTray* tray = mBlockerStatus->mTray;
    tray->JobDataReady.SetValue(true);
    tray->RightLens.ClearLens();
    tray->LeftLens.ClearLens();
    mBlockerStatus->ActiveEye.SetValue('R');
}

// Works in three parts: empty the tray and renew the host links, try the sources in turn, then run
// PostDownloadSteps on what arrived. When neither a host nor the local files deliver, it throws
// after HandleTraceError has cleared the lenses, and PostDownloadSteps is not reached.
void DOWNLOAD_JOB::DownloadJob()
{
    NJob::NTray* tray = mBlockerStatus->mTray;
    tray->JobDataReady.SetValue(false);
    tray->mFrame.DBFileLoaded.SetValue(false);
    // The links go before ClearData, and on both partners, so that the right and left values of
    // the new job can come in apart. DecideLinks walks the same table once the values are known.
    for (const LinkPair& pair : LinkTable(*tray))
        if (pair.unlinkAtStart)
        {
            pair.right->EnableLink(false);
            pair.left->EnableLink(false);
        }
    tray->ClearData(true);
    tray->RightLens.SetDecentrationInvalid();
    tray->LeftLens.SetDecentrationInvalid();

    NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
    const std::pair<NDcsOptions*, bool> sets[] = {{comm->mSerialOptions, false}, {comm->mEthernetOptions, true}};
    for (const auto& set : sets)
    {
        std::shared_ptr<NDcsConnectionToHost> held = mBlockerStatus->GetHostConnection(set.second);
        if (held && !held->IsOutOfStep())
            continue;
        // A link whose last answer was cut off by its time-out is still in the middle
        // of that answer: it is closed before it is made anew.
        if (held)
        {
            // The status holds one reference and held another; both are let go, so the old link is
            // not kept alive from here while Attempt makes the new one.
            mBlockerStatus->SetHostConnection(set.second, nullptr);
            held.reset();
        }
        // A disabled port or one in another role is passed over. An out-of-step link on such a
        // port has been dropped by then, so it is not asked for the job either.
        if (set.first->DcsRoleType.GetId() != NDcsOptions::ROLE_DEVICE || !set.first->PortEnabled.GetValue())
            continue;
        try
        {
            CONNECT_TO_HOST::Attempt(mBlockerStatus, mMachine, set.first, mMessage);
        }
        catch (const NUtils::NWException& e)
        {
            // A failed attempt is dropped here, since another host or the local files may still
            // deliver; a stop or exit goes on up.
            if (IsControl(e))
                PassOnControl(e);
        }
        catch (const std::exception&)
        {
        }
    }

    ShowScreen(SCREEN_PRODUCTION);

    const bool store = mMachine->mPreferences->mJobStoragePreferences->StoreDownloaded.GetValue();
    bool delivered = false;
    // Copies: the panel may drop a link while its download runs here.
    const std::pair<std::shared_ptr<NDcsConnectionToHost>, bool> hosts[] = {
        {mBlockerStatus->GetHostConnection(false), false}, {mBlockerStatus->GetHostConnection(true), true}};
    for (const auto& host : hosts)
    {
        // The first host that delivers ends the search, so with both links up Ethernet is asked
        // only after serial has failed.
        if (delivered || !host.first)
            continue;
        try
        {
            host.first->DownloadJob(mJobNumber, tray, &mMachine->mFrameDatabase, &mMachine->mDrillDatabase,
                                    &mMachine->mDcsInterpreter, store, "savedJobs");
            std::printf(!host.second ? "GotJob from Serial \n" : "Got job from ethernet \n");
            tray->Source.GoToID(1, NListParam::CHANGE_SELECTED);
            delivered = true;
        }
        catch (const NUtils::NWException& e)
        {
            if (IsControl(e))
                PassOnControl(e);
            if (!host.second)
                std::printf("Error getting job from serial %s\n", e.ToString().c_str());
            else
                std::printf("error getting job from ethernet \n");
            // The operator's message stays general; the logs say why, source by source.
            CONNECT_TO_HOST::LogFailure(
                mLogSource,
                "Job '" + mJobNumber + "' not retrieved from " +
                    CONNECT_TO_HOST::HostName(host.second ? "Ethernet" : "serial", host.first->GetEnvironment()),
                e.ToString());
            // The failed host may have filled part of the tray, so the lenses are cleared before
            // the next source is tried. A job that arrived but could not be written ends the
            // search in ThrowIfNotStored.
            HandleTraceError();
            ThrowIfNotStored(e);
        }
    }

    if (!delivered)
    {
        // Connected only when the status has none yet, so a source from an earlier download is
        // used again.
        if (!mBlockerStatus->mLocalJobSource)
            CONNECT_TO_HOST::ConnectToLocal(mBlockerStatus, mMachine, nullptr);
        try
        {
            ReadLocalJobFile();
        }
        catch (const NUtils::NWException& e)
        {
            if (IsControl(e))
                PassOnControl(e);
            CONNECT_TO_HOST::LogFailure(mLogSource,
                                        "Job '" + mJobNumber + "' not retrieved from the job files in " +
                                            mBlockerStatus->mLocalJobSource->GetEnvironment().mJobFolder,
                                        e.ToString());
            HandleTraceError();
            ThrowIfNotStored(e);
            // The operator gets one general text here, because by now the linked hosts and the
            // local files have failed; the particular errors went to the log.
            throw NUtils::NWException(std::string("Unable to retrieve job from host or local file"));
        }
    }
    else if (!mBlockerStatus->mLocalJobSource)
    {
        CONNECT_TO_HOST::ConnectToLocal(mBlockerStatus, mMachine, nullptr);
    }
    PostDownloadSteps();
}

void DOWNLOAD_JOB::ThrowIfNotStored(const NUtils::NWException& e)
{
    // The source delivered: another source, or an older saved copy, would meet the
    // same disk, and the operator is told what failed.
    if (!NDcsPacket::IsJobFileWriteFailure(e))
        return;
    throw NUtils::NWException(e, NUtils::NWStringIdVar(NUtils::NWStringID(&GetOwner(), "JOB_FILE_NOT_WRITTEN"),
                                                       NUtils::NWStringVar("STRING_A", mJobNumber)));
}

void DOWNLOAD_JOB::ReadLocalJobFile()
{
    NDcsConnectionToLocalFile* source = mBlockerStatus->mLocalJobSource.get();
    std::string folder = source->GetEnvironment().mJobFolder;
    std::string extension = source->GetEnvironment().mJobExtension;
    // A setting of job or .job gives .job in both cases; an empty setting gives a single dot.
    if (extension.empty() || extension[0] != '.')
        extension = "." + extension;
    const std::string bare = NFolder::RemoveSlash(folder);
    folder = NFolder::AddSlash(bare);

    // The job number names a file only after the job-file path check.
    std::string path = NDcsJobFilePath::Resolve(bare, mJobNumber, extension);
    std::printf("Looking for File %s\n", path.c_str());
    NFolder listing(bare);
    listing.ScanForFiles();
    // A number without a file of its own is tried once more with two leading zeros: job 1234 with
    // extension .job looks for 001234.job. The listing is compared by whole file name, and a hit
    // goes through Resolve again like the first path.
    if (!NFileWriter::FileExists(path))
    {
        const std::string alternative = "00" + mJobNumber + extension;
        bool found = false;
        for (unsigned int i = 0; i < listing.GetScannedFiles().size() && !found; ++i)
            found = listing.GetFileName(i) == alternative;
        if (!found)
            throw NUtils::NWException(source, "ERR_NO_LOCAL_FILE");
        path = NDcsJobFilePath::Resolve(bare, "00" + mJobNumber, extension);
        std::printf("Modifying to also look for File %s\n", path.c_str());
    }

    NDcsIo* link = source->GetActiveConnection(true);
    link->Read(path);
    std::istringstream content;
    {
        std::shared_ptr<NUtils::NInputStream> input = link->GetInputStream();
        // The stream is shared with the link, so its semaphore is held while the text is copied
        // out; the block ends the lock before the text is decoded.
        NSemaphoreLock lock(*input);
        input->ToStringStream(&content);
    }
    const std::string text = content.str();
    // A file as the host sent it (framed, with its CRC record) or in record form.
    NDcsPacket packet;
    // This is the ASCII file separator, which starts a framed packet. One anywhere in the text
    // sends it through RecvPacket; a text without one is decoded as plain records.
    if (text.find('\x1c') != std::string::npos)
    {
        auto framed = std::make_shared<NUtils::NInputStream>();
        NUtils::PutIntoStream(*framed, text.data(), text.size());
        packet.RecvPacket(framed);
    }
    else
    {
        packet.DecodePacket(text);
    }
    // Checked before the tray is filled, so a damaged file puts no values in the job.
    if (!packet.IsValid())
        throw NUtils::NWException(source, "ERR_CRC_MISSMATCH");

    NJob::NTray* tray = mBlockerStatus->mTray;
    NFolder::CreateFolder("temp");
    // Written before Parse, so this copy does not depend on Parse succeeding; LastJob.job below is
    // written only after it.
    packet.WritePacket("temp/LastJobDownload.job", true);
    packet.Parse(tray, nullptr);
    tray->MergedWithFrameFile.SetValue(false);
    packet.WritePacket("temp/LastJob.job", false);
    tray->Source.GoToID(0, NListParam::CHANGE_SELECTED);
}

// The order matters: materials come before the tool lists, shapes before their checks, and checks
// before the links. The closing notifications come last, when the values they are about have been
// set. A failed shape check throws from the middle, so the steps after it do not run.
void DOWNLOAD_JOB::PostDownloadSteps()
{
    NJob::NTray* tray = mBlockerStatus->mTray;
    NJob::NLens* lenses[] = {&tray->RightLens, &tray->LeftLens};
    NJob::NEye* eyes[] = {&tray->mFrame.RightEye, &tray->mFrame.LeftEye};
    NBlockingPreferences* blocking = mMachine->mPreferences->mBlockingPreferences;

    mBlockerStatus->UseHostCalc.SetValue(blocking->UseHostCalc.GetValue());
    std::printf("PostDownloadSteps\nRightLens LType = %d\nLeftLens LType = %d\n", tray->RightLens.Type.GetValue(),
                tray->LeftLens.Type.GetValue());
    // A lens type of 0 becomes 1, so that SyncLTypeFields finds a base type and sets a block
    // method for it.
    for (NJob::NLens* lens : lenses)
        if (lens->Type.GetValue() == 0)
            lens->Type.SetValue(1);
    const std::string sides = tray->DO.GetValue();
    // For B, both eyes, work starts with the right one; a value other than R or B gives L.
    mBlockerStatus->ActiveEye.SetValue(sides == "R" || sides == "B" ? 'R' : 'L');
    // A flag the job turned on reaches the plain flag; an off one leaves it.
    for (NJob::NLens* lens : lenses)
        for (auto [panel, plain] :
             {std::make_pair(&lens->FrontSB, &lens->mBackupFrontSB),
              std::make_pair(&lens->BackSB, &lens->mBackupBackSB), std::make_pair(&lens->Polish, &lens->mBackupPolish)})
            if (panel->GetValue())
                plain->SetValue(true);

    NProcessData& process = mMachine->mProcessData;
    process.CheckHasBeenLoaded();
    for (NJob::NLens* lens : lenses)
        process.GetMaterialLibrary()->UpdateMaterialList(&lens->Material);
    // Remembers which side got its material. A side whose update throws is left out of UpdateLists
    // further down, and the other side goes on.
    bool materialSet[2] = {false, false};
    for (int side = 0; side < 2; ++side)
    {
        try
        {
            NJob::NLens* lens = lenses[side];
            // LMATID is used when it holds a value other than -1; otherwise UpdateLensFromLmattype
            // takes over.
            if (HoldsValue(lens->LMATID) && lens->LMATID.GetValue() != -1)
                UpdateLensFromLmatid(lens);
            else
                UpdateLensFromLmattype(lens);
            materialSet[side] = true;
        }
        catch (...)
        {
        }
    }

    const double maxTilt = mMachine->mLensProfileOptions.Shelf.MaxTiltShelf.GetRawValue();
    for (NUIAngleParam* angle :
         {&tray->RightLens.BevelPosition.EdgeAngle.Modifier, &tray->LeftLens.BevelPosition.EdgeAngle.Modifier,
          &tray->RightLens.ShelfPostion.EdgeAngle.Modifier, &tray->LeftLens.ShelfPostion.EdgeAngle.Modifier,
          &tray->RightLens.GrooveAngle.Modifier, &tray->LeftLens.GrooveAngle.Modifier})
    {
        NDoubleParam::StaticSetMinValue(angle, "0");
        NDoubleParam::StaticSetMaxValue(angle, std::to_string(maxTilt));
        // Set again after the limits, so the value from the job meets the new range of 0 to
        // maxTilt, not the one it was parsed under.
        angle->SetValue(angle->GetRawValue());
    }

    for (int side = 0; side < 2; ++side)
    {
        const std::pair<NJob::NShape*, NJob::NShape*> shapes[] = {{&lenses[side]->EdgeShape, &eyes[side]->EdgeTrace},
                                                                  {&lenses[side]->ShelfShape, &eyes[side]->ShelfTrace}};
        for (const auto& shape : shapes)
        {
            // Only a shape whose source is its own eye's trace is copied; one with another source
            // is left as it is.
            if (shape.first->mSourceShape != shape.second)
                continue;
            // The lock covers copy, flag and recalculation, so a reader that takes it does not
            // find new points with old results. The flag is set after the copy, which could
            // otherwise overwrite it.
            const auto lock = shape.first->LockTrace();
            *shape.first = *shape.second;
            shape.first->mNeedsRecalculate = true;
            shape.first->Recalculate();
            shape.first->mIsMoved = false;
        }
    }
    // The flags may still be set when Recalculate returns, and the steps below need finished edge
    // shapes. The wait polls every 100 ms and runs after the trace locks above have been released.
    while (tray->RightLens.EdgeShape.mNeedsRecalculate || tray->LeftLens.EdgeShape.mNeedsRecalculate)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    tray->UpdateDxDy();
    for (int side = 0; side < 2; ++side)
        if (materialSet[side] && eyes[side]->GetToolSelection() != nullptr)
            eyes[side]->GetToolSelection()->UpdateLists();

    const struct
    {
        NJob::NShape* shape;
        char side;
        const char* id;
    } checks[] = {{&tray->RightLens.EdgeShape, 'R', "RIGHT_LENS_TRACE_INVALID"},
                  {&tray->LeftLens.EdgeShape, 'L', "LEFT_LENS_TRACE_INVALID"},
                  {&tray->RightLens.ShelfShape, 'R', "RIGHT_LENS_SHELF_INVALID"},
                  {&tray->LeftLens.ShelfShape, 'L', "LEFT_LENS_SHELF_INVALID"}};
    // Sides the job does not include are passed over: with R, only the two right shapes are
    // tested. The first failure is the one reported, edge shapes before shelf shapes.
    for (const auto& check : checks)
    {
        if (!Includes(sides, check.side))
            continue;
        try
        {
            check.shape->CheckIsJobValid(16);
        }
        catch (const NUtils::NWException&)
        {
            HandleTraceError();
            throw NUtils::NWException(this, check.id);
        }
    }

    CheckDrillRecords();

    {
        const auto lock = tray->RightLens.EdgeShape.LockTrace();
        eyes[0]->EdgeTrace.mSide = 'R';
        tray->RightLens.EdgeShape.mSide = 'R';
        eyes[1]->EdgeTrace.mSide = 'L';
        tray->LeftLens.EdgeShape.mSide = 'L';
    }

    DecideLinks();
    tray->UpdateJobRequiredParams(eyes[0], lenses[0]);
    tray->UpdateJobRequiredParams(eyes[1], lenses[1]);

    NJob::NDrill& rightDrill = eyes[0]->mDrill;
    NJob::NDrill& leftDrill = eyes[1]->mDrill;
    // Features are linked only when both eyes have the same number of them and at least one: 2 and
    // 2 are compared, 2 and 1 are not.
    if (!rightDrill.mFeatures.empty() && rightDrill.mFeatures.size() == leftDrill.mFeatures.size())
    {
        // Linked is tested on both in the inner loop, so once a pair is made neither joins a
        // second one; a right feature takes the first free left one that mirrors it.
        for (NJob::NDrillFeature* right : rightDrill.mFeatures)
            for (NJob::NDrillFeature* left : leftDrill.mFeatures)
                if (!right->Linked.GetValue() && !left->Linked.GetValue() &&
                    left->IsMirrorImage(*right, rightDrill.mShape))
                {
                    right->Linked.SetValue(true);
                    left->Linked.SetValue(true);
                }
    }

    // From here on a change of material or frame type on the panel rebuilds the eye's tool lists.
    for (NJob::NEye* eye : eyes)
        if (eye->GetToolSelection() != nullptr)
            eye->GetToolSelection()->ObserveLists();

    // Set before the notifications, so observers that look at the flag find the job ready.
    tray->JobDataReady.SetValue(true);
    for (NJob::NLens* lens : lenses)
    {
        const NUIDoubleParam& heightAll = lens->ShelfPostion.HeightAll;
        if ((heightAll.IsValid() ? heightAll.GetValue() : heightAll.GetDefaultValue()) != 0.0)
            Notify(lens->ShelfPostion);
    }
    for (NJob::NEye* eye : eyes)
        if (eye->GetToolSelection() != nullptr)
            Notify(eye->GetToolSelection()->Finishing);
    rightDrill.PostJobInitialize();
    leftDrill.PostJobInitialize();
    for (NJob::NLens* lens : lenses)
        Notify(lens->Type);
    std::printf("Adjust block method to match preference\n");
    SyncLTypeFields(lenses[0]);
    SyncLTypeFields(lenses[1]);
    Notify(mBlockerStatus->ActiveEye);
}

void DOWNLOAD_JOB::CheckDrillRecords()
{
    NJob::NTray* tray = mBlockerStatus->mTray;
    const std::string sides = tray->DO.GetValue();
    bool deleted = false;
    for (auto [eye, side] : {std::make_pair(&tray->mFrame.RightEye, 'R'), std::make_pair(&tray->mFrame.LeftEye, 'L')})
    {
        NJob::NDrill& drill = eye->mDrill;
        if (!Includes(sides, side) || drill.NumFeatures.GetValue() <= 0)
            continue;
        // i moves on only after a good feature. If the feature at index 1 of 3 is bad, deleting it
        // moves the one at index 2 down to 1, which the next pass tests; stepping i as well would
        // skip it.
        for (unsigned int i = 0; i < drill.mFeatures.size();)
        {
            try
            {
                drill.mFeatures[i]->GetValidCheck().Run(16);
                ++i;
            }
            catch (const NUtils::NWException&)
            {
                drill.DeleteFeature(i);
                deleted = true;
            }
        }
    }
    if (!deleted)
        return;
    // A question: the operator's NO must be waited for and honoured.
    NCycleMessage question;
    question.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_YES_NO);
    question.text.SetValue(NUtils::NWException(this, "LENS_DRILL_ERROR").GetStringTranslatedForUI());
    SendCycleMessage(question);
    // The bad features are already gone at this point, so another answer keeps the job without
    // them, while NO clears both lenses.
    if (question.responseId.GetValue() == NCycleMessage::RES_NO)
        HandleTraceError();
}

void DOWNLOAD_JOB::SyncLTypeFields(NJob::NLens* lens)
{
    NBlockingPreferences* blocking = mMachine->mPreferences->mBlockingPreferences;
    // Reads the type anew at each call, so a change that an earlier GoToID sets off is seen,
    // whereas base stays as it was on entry.
    auto type = [lens] { return lens->Type.IsValid() ? lens->Type.GetValue() : lens->Type.GetDefaultValue(); };
    // The low byte is the base kind and the bits tested above it are flags: 32770 is 32768 + 2, so
    // base is 2 with the 32768 flag set.
    const int base = type() & 255;
    if (base == 1 || (type() & 8192) != 0)
        lens->BlockMethodList.GoToID(blocking->Single_Vision_Blocking.GetId() == 1 ? 1 : 2,
                                     NListParam::CHANGE_SELECTED);
    if (base == 2 || base == 3)
    {
        const int t = type();
        // The first flag found in this order wins, and with none the segment is 16384. For 32770
        // it is 32768, round is true, and preference id 1 picks method 5; type 2 alone gives
        // segment 16384 and, with the same preference, method 3.
        const int segment = (t & 16384) ? 16384 : (t & 4096) ? 4096 : (t & 32768) ? 32768 : (t & 8192) ? 8192 : 16384;
        lens->SegType.GoToID(segment, NListParam::CHANGE_SELECTED);
        const bool round = (type() & 32768) != 0;
        if (blocking->Bifocal_Trifocal_Blocking.GetId() == 1)
            lens->BlockMethodList.GoToID(round ? 5 : 3, NListParam::CHANGE_SELECTED);
        else if (blocking->Bifocal_Trifocal_Blocking.GetNumberOfItems() == 0)
            lens->BlockMethodList.GoToID(round ? 6 : 4, NListParam::CHANGE_SELECTED);
    }
    if (base == 4)
    {
        lens->BlockMethodList.GoToID(blocking->Progressive_Blocking.GetId() == 3 ? 7 : 8, NListParam::CHANGE_SELECTED);
        int height;
        // The difference comes first, then SGOCUP with its sign turned, then the preference. The
        // cast drops the fraction toward zero: 20.5 and 16 give 4, and an SGOCUP of -4.7 also
        // gives 4.
        if (HoldsValue(lens->FBSGUP) && HoldsValue(lens->FBOCUP))
            height = static_cast<int>(lens->FBSGUP.GetValue() - lens->FBOCUP.GetValue());
        else if (HoldsValue(lens->SGOCUP))
            height = static_cast<int>(-lens->SGOCUP.GetValue());
        else
            height = static_cast<int>(blocking->DefaultCrosHeigght.GetValue());
        lens->FittingCrossHeight.SetValue(height);
    }
    if (base == 2 || base == 3 || base == 4)
        Notify(lens->SEGHT);
    else
        Notify(lens->OCHT);
}

// Goes through the table with the new job's values and leaves the pairs to the tray's UpdateLink,
// apart from StepBevel on a job with a right shelf trace. AR gets an extra step after its update.
void DOWNLOAD_JOB::DecideLinks()
{
    NJob::NTray* tray = mBlockerStatus->mTray;
    for (const LinkPair& pair : LinkTable(*tray))
    {
        // With points in the right shelf trace, the StepBevel pair is linked when both sides read
        // the same as text. UpdateLink is not asked then, and with different values no link is
        // turned on.
        if (pair.row == kLinkRowStepBevel && tray->mFrame.RightEye.ShelfTrace.NumPoints.GetValue() > 0)
        {
            if (pair.right->ToString() == pair.left->ToString())
                pair.right->EnableLink(true);
            continue;
        }
        tray->UpdateLink(pair.right, pair.left);
        if (pair.row == kLinkRowAR && tray->RightLens.AR.GetValue() == tray->LeftLens.AR.GetValue())
        {
            for (NUIBoolParam* ar : {&tray->RightLens.AR, &tray->LeftLens.AR})
            {
                ar->SetStoredFlags(false, true);
                Notify(*ar);
            }
        }
    }
}
} // namespace NBlockerCycleStates
