/*
 * Moves a lens job between the job tree and a packet of labelled records, in both directions. A
 * fixed table gives each label a code, and the code decides which record class reads or writes its
 * values. On download, the tray overload walks the labels in a set order and hands each one to a
 * label overload, which finds the record in the packet and fills parameters or larger objects. On
 * upload, the const overloads take the same labels and add new records to the same packet. The
 * download order matters, because several later steps use values read earlier: shelf heights
 * depend on shelf traces, and the frame type on drills.
 */
#include "NDcsParser.h"

#include <iterator>
#include <memory>

#include "NBoolParam.h"
#include "NDcsInterpreter.h"
#include "NDcsPacket.h"
#include "NDcsRecordBEVA.h"
#include "NDcsRecordBEVEL.h"
#include "NDcsRecordBEVP.h"
#include "NDcsRecordDRILLE.h"
#include "NDcsRecordDRILLS.h"
#include "NDcsRecordINDEX.h"
#include "NDcsRecordLBEVEL.h"
#include "NDcsRecordLTYPE.h"
#include "NDcsRecordSHLFH.h"
#include "NDcsRecordSTATUS.h"
#include "NDcsRecordTRCFMT.h"
#include "NLensToolSelection.h"
#include "NLog.h"
#include "NStringParam.h"
#include "NTray.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWStringID.h"
#include "NWStringIdVar.h"
#include "NWStringVar.h"

namespace
{
// Ties a label to the code that picks its record layout. Many labels share one code, so a new
// label with a known layout needs only a row here and a call in the tray overloads.
struct LabelEntry
{
    const char* mLabel;
    unsigned int mCode;
};

// In the order of the job tree: job, frame, eyes, lenses.
const LabelEntry LABELS[] = {
    {"JOB", NDcsParser::CODE_TEXT},
    {"STATUS", NDcsParser::CODE_STATUS},
    {"DO", NDcsParser::CODE_TEXT},
    {"REM", NDcsParser::CODE_TEXT},
    {"FMFR", NDcsParser::CODE_TEXT},
    {"FRAM", NDcsParser::CODE_TEXT},
    {"EYESIZ", NDcsParser::CODE_NON_CHIRAL},
    {"DBL", NDcsParser::CODE_NON_CHIRAL_DBL},
    {"FUPC", NDcsParser::CODE_TEXT},
    {"ETYP", NDcsParser::CODE_NON_CHIRAL},
    {"FTYP", NDcsParser::CODE_NON_CHIRAL},
    {"FCRV", NDcsParser::CODE_CHIRAL_SINGLE},
    {"GWIDTH", NDcsParser::CODE_CHIRAL},
    {"GDEPTH", NDcsParser::CODE_CHIRAL},
    {"_BEVEL", NDcsParser::CODE_EDGE_STYLE},
    {"DRILLE", NDcsParser::CODE_DRILLS},
    {"DRILLS", NDcsParser::CODE_SIDE_DRILLS},
    {"HBOX", NDcsParser::CODE_CHIRAL},
    {"VBOX", NDcsParser::CODE_CHIRAL},
    {"CIRC", NDcsParser::CODE_CHIRAL},
    {"TRCFMT", NDcsParser::CODE_TRACE},
    {"SHLFFMT", NDcsParser::CODE_TRACE},
    {"_SHLFFMT", NDcsParser::CODE_TRACE},
    {"LMFR", NDcsParser::CODE_CHIRAL_SINGLE_TEXT},
    {"LNAM", NDcsParser::CODE_CHIRAL_SINGLE_TEXT},
    {"LTYPE", NDcsParser::CODE_LENS_TYPE},
    {"LTYP", NDcsParser::CODE_LENS_TYPE},
    {"LIND", NDcsParser::CODE_CHIRAL},
    {"AR", NDcsParser::CODE_NON_CHIRAL},
    {"CPID", NDcsParser::CODE_NON_CHIRAL},
    {"POLAR", NDcsParser::CODE_NON_CHIRAL},
    {"GRADIENT", NDcsParser::CODE_NON_CHIRAL},
    {"TINT", NDcsParser::CODE_CHIRAL_SINGLE_TEXT},
    {"FRNT", NDcsParser::CODE_CHIRAL_POWER},
    {"GBASE", NDcsParser::CODE_CHIRAL_POWER},
    {"GCROS", NDcsParser::CODE_CHIRAL_POWER},
    {"AX", NDcsParser::CODE_CHIRAL},
    {"PRVM", NDcsParser::CODE_CHIRAL},
    {"PRVA", NDcsParser::CODE_CHIRAL},
    {"CTHICK", NDcsParser::CODE_CHIRAL},
    {"DIA", NDcsParser::CODE_CHIRAL},
    {"CRIB", NDcsParser::CODE_CHIRAL},
    {"SPH", NDcsParser::CODE_CHIRAL_POWER},
    {"CYL", NDcsParser::CODE_CHIRAL_POWER},
    {"BEVP", NDcsParser::CODE_POSITION},
    {"BEVM", NDcsParser::CODE_CHIRAL_POWER},
    {"BEVC", NDcsParser::CODE_CHIRAL_POWER},
    {"_KVZ_BEVA", NDcsParser::CODE_EDGE_ANGLE},
    {"_KVZ_GRVA", NDcsParser::CODE_EDGE_ANGLE},
    {"_BEVAM", NDcsParser::CODE_CHIRAL},
    {"_LBEVEL", NDcsParser::CODE_EDGE_ANGLE_SEGMENTS},
    {"SHLFP", NDcsParser::CODE_POSITION},
    {"SHLFM", NDcsParser::CODE_CHIRAL},
    {"_SHLFP", NDcsParser::CODE_POSITION},
    {"_SHLFM", NDcsParser::CODE_CHIRAL},
    {"SHLFC", NDcsParser::CODE_CHIRAL},
    {"POLISH", NDcsParser::CODE_NON_CHIRAL},
    {"FPINB", NDcsParser::CODE_CHIRAL},
    {"PINB", NDcsParser::CODE_CHIRAL},
    {"BSIZ", NDcsParser::CODE_CHIRAL_POWER},
    {"CSIZ", NDcsParser::CODE_CHIRAL_POWER},
    {"_USERBSIZ", NDcsParser::CODE_CHIRAL_POWER},
    {"_USERCSIZ", NDcsParser::CODE_CHIRAL_POWER},
    {"LMATTYPE", NDcsParser::CODE_CHIRAL_ID},
    {"LMATID", NDcsParser::CODE_CHIRAL_ID},
    {"_KVZ_ROUGH_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_FINISH_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_GROOVE_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_SHELF_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_DRY_POLISH_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_WET_POLISH_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_DRILL_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_FRONT_SB_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"_KVZ_BACK_SB_TOOL", NDcsParser::CODE_CHIRAL_SINGLE},
    {"IPD", NDcsParser::CODE_CHIRAL},
    {"NPD", NDcsParser::CODE_CHIRAL},
    {"OCHT", NDcsParser::CODE_CHIRAL},
    {"SEGHT", NDcsParser::CODE_CHIRAL},
    {"BCOCIN", NDcsParser::CODE_CHIRAL_POWER},
    {"BCOCUP", NDcsParser::CODE_CHIRAL_POWER},
    {"FBOCIN", NDcsParser::CODE_CHIRAL_POWER},
    {"FBOCUP", NDcsParser::CODE_CHIRAL_POWER},
    {"FBERIN", NDcsParser::CODE_CHIRAL_POWER},
    {"FBERUP", NDcsParser::CODE_CHIRAL_POWER},
    {"FBSGIN", NDcsParser::CODE_CHIRAL_POWER},
    {"FBSGUP", NDcsParser::CODE_CHIRAL_POWER},
    {"SGOCIN", NDcsParser::CODE_CHIRAL_POWER},
    {"SGOCUP", NDcsParser::CODE_CHIRAL_POWER},
    {"TIND", NDcsParser::CODE_INDEX},
    {"EROCIN", NDcsParser::CODE_CHIRAL_POWER},
    {"EROCUP", NDcsParser::CODE_CHIRAL_POWER},
    {"ERDRIN", NDcsParser::CODE_CHIRAL_POWER},
    {"ERDRUP", NDcsParser::CODE_CHIRAL_POWER},
    {"ERNRIN", NDcsParser::CODE_CHIRAL_POWER},
    {"ERNRUP", NDcsParser::CODE_CHIRAL_POWER},
    {"ADD", NDcsParser::CODE_CHIRAL_POWER},
    {"ADD1", NDcsParser::CODE_CHIRAL_POWER},
    {"LDDRSPH", NDcsParser::CODE_CHIRAL_POWER},
    {"LDDRCYL", NDcsParser::CODE_CHIRAL_POWER},
    {"LDNRSPH", NDcsParser::CODE_CHIRAL_POWER},
    {"LDNRCYL", NDcsParser::CODE_CHIRAL_POWER},
    {"LDSPH", NDcsParser::CODE_CHIRAL_POWER},
    {"LDCYL", NDcsParser::CODE_CHIRAL_POWER},
    {"LDADD", NDcsParser::CODE_CHIRAL_POWER},
    {"BCSGIN", NDcsParser::CODE_CHIRAL_POWER},
    {"BCSGUP", NDcsParser::CODE_CHIRAL_POWER},
    {"FCOCIN", NDcsParser::CODE_CHIRAL_POWER},
    {"FCOCUP", NDcsParser::CODE_CHIRAL_POWER},
    {"FBFCIN", NDcsParser::CODE_CHIRAL_POWER},
    {"FBFCUP", NDcsParser::CODE_CHIRAL_POWER},
    {"_SHLFH", NDcsParser::CODE_SHELF_HEIGHT},
};

// A trace is spread over three labels: one for the format, one for the radii and one for the
// angles. Each row keeps the labels that belong together.
struct TraceLabels
{
    const char* mFormat;
    const char* mRadius;
    const char* mAngle;
};

// The radius and angle labels differ from row to row, so a radius or angle label alone is enough
// to tell which trace it belongs to.
const TraceLabels TRACE_LABELS[] = {
    {"TRCFMT", "R", "A"},
    {"SHLFFMT", "S", "SA"},
    {"_SHLFFMT", "_S", "_SA"},
};

// Returns the one table built from LABELS, which stays alive until the program ends.
const std::map<std::string, unsigned int>& LabelMap()
{
    // The map is built on the first call. The language guarantees that a local static is
    // initialised once, even when several threads arrive together.
    static const std::map<std::string, unsigned int> map = [] {
        std::map<std::string, unsigned int> labels;
        // emplace does not overwrite, so if a label were listed twice the first row would count.
        for (const LabelEntry& entry : LABELS)
            labels.emplace(entry.mLabel, entry.mCode);
        return labels;
    }();
    return map;
}
} // namespace

NDcsParser_Language::NDcsParser_Language() : NWLanguageDefinition("NDcs", "NDcsParser") {}

void NDcsParser_Language::DefineText()
{
    // %LABEL% is the place filled by the LABEL variable that Refuse passes, so the two names must
    // stay the same.
    SetText("ERR_LABEL_REFUSED", "The DCS record %LABEL% cannot be taken into the job.");
}

// The packet is the source on download and the target on upload, and the label overloads use it
// without a null test. The trace format matters only when traces are written.
NDcsParser::NDcsParser(NDcsPacket* packet, int traceFormat)
    : mLabelMap(LabelMap()), mPacket(packet), mTraceFormat(traceFormat)
{
}

NDcsParser::~NDcsParser() = default;

// Drops the characters that Windows does not accept in file names and keeps the rest in order, so
// "A/B:2" becomes "AB2". A text made only of such characters ends up empty.
void NDcsParser::RemoveSpecialCharacters(NStringParam* param) const
{
    static const std::string forbidden = "/\\:*?\"<>|";
    std::string text = param->GetValue();
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text)
    {
        if (forbidden.find(c) == std::string::npos)
            cleaned.push_back(c);
    }
    param->SetValue(cleaned);
}

// Looks up the radius and angle labels that go with a format label; "SHLFFMT" gives "S" and "SA".
// With an unknown format label the result is false and both output strings keep what they had.
bool NDcsParser::GetTraceLabels(const std::string& formatLabel, std::string* radiusLabel, std::string* angleLabel)
{
    for (const TraceLabels& labels : TRACE_LABELS)
    {
        if (formatLabel == labels.mFormat)
        {
            *radiusLabel = labels.mRadius;
            *angleLabel = labels.mAngle;
            return true;
        }
    }
    return false;
}

// Compares the whole label with case, so "R" and "_S" match but "r" and "TRCFMT" do not.
bool NDcsParser::IsTraceRadiusLabel(const std::string& label)
{
    for (const TraceLabels& labels : TRACE_LABELS)
    {
        if (label == labels.mRadius)
            return true;
    }
    return false;
}

// The counterpart for angles, with the same exact comparison: "A", "SA" and "_SA" match.
bool NDcsParser::IsTraceAngleLabel(const std::string& label)
{
    for (const TraceLabels& labels : TRACE_LABELS)
    {
        if (label == labels.mAngle)
            return true;
    }
    return false;
}

namespace
{
// Labels read two-sided for which the public standard lets a host send one value
// for both eyes.
const char* const ONE_VALUE_FOR_BOTH[] = {"BSIZ", "CSIZ", "HBOX", "VBOX", "CIRC", "BEVP", "SHLFP"};

// The order must match the array of member pointers in the tray download, because the two are
// paired by index. A label moved here alone would send a host's request to another tool.
const char* const TOOL_REQUESTS[] = {"_KVZ_ROUGH_TOOL",      "_KVZ_FINISH_TOOL",     "_KVZ_GROOVE_TOOL",
                                     "_KVZ_DRY_POLISH_TOOL", "_KVZ_WET_POLISH_TOOL", "_KVZ_DRILL_TOOL",
                                     "_KVZ_SHELF_TOOL",      "_KVZ_FRONT_SB_TOOL",   "_KVZ_BACK_SB_TOOL"};

// The label set handed out by BlockerDefRecords. It holds job, frame, lens and prescription
// labels, but no trace, drill, shelf or tool labels.
const char* const BLOCKER_DEF_RECORDS[] = {
    "JOB",    "STATUS", "DO",     "REM",    "FMFR",   "FRAM",   "EYESIZ", "DBL",    "FUPC",   "ETYP",
    "FTYP",   "FCRV",   "LTYPE",  "AR",     "CPID",   "FRNT",   "GBASE",  "GCROS",  "AX",     "PRVM",
    "PRVA",   "CTHICK", "DIA",    "CRIB",   "BEVP",   "BEVM",   "BEVC",   "BSIZ",   "CSIZ",   "LMATTYPE",
    "LMATID", "IPD",    "NPD",    "OCHT",   "SEGHT",  "BCOCIN", "BCOCUP", "BCSGIN", "BCSGUP", "FBOCIN",
    "FBOCUP", "FBERIN", "FBERUP", "FBSGIN", "FBSGUP", "SGOCIN", "SGOCUP", "FCOCIN", "FCOCUP"};

// The lens values read after the heights, each under its own label, in order.
struct LensField
{
    const char* mLabel;
    // A pointer to member rather than to a value, so one row serves the right and the left lens
    // alike.
    NDoubleParam NJob::NLens::*mParam;
};
// The position of TIND matters: the download reads all rows, while the upload stops when it
// reaches TIND and so sends just the rows before it. A row inserted above TIND is therefore also
// uploaded.
const LensField PRESCRIPTION_FIELDS[] = {
    {"BCOCIN", &NJob::NLens::BCOCIN},   {"BCOCUP", &NJob::NLens::BCOCUP},   {"FBOCIN", &NJob::NLens::FBOCIN},
    {"FBOCUP", &NJob::NLens::FBOCUP},   {"FBERIN", &NJob::NLens::FBERIN},   {"FBERUP", &NJob::NLens::FBERUP},
    {"FBSGIN", &NJob::NLens::FBSGIN},   {"FBSGUP", &NJob::NLens::FBSGUP},   {"SGOCIN", &NJob::NLens::SGOCIN},
    {"SGOCUP", &NJob::NLens::SGOCUP},   {"TIND", &NJob::NLens::TIND},       {"EROCIN", &NJob::NLens::EROCIN},
    {"EROCUP", &NJob::NLens::EROCUP},   {"ERDRIN", &NJob::NLens::ERDRIN},   {"ERDRUP", &NJob::NLens::ERDRUP},
    {"ERNRIN", &NJob::NLens::ERNRIN},   {"ERNRUP", &NJob::NLens::ERNRUP},   {"ADD", &NJob::NLens::ADD},
    {"LDDRSPH", &NJob::NLens::LDDRSPH}, {"LDDRCYL", &NJob::NLens::LDDRCYL}, {"LDNRSPH", &NJob::NLens::LDNRSPH},
    {"LDNRCYL", &NJob::NLens::LDNRCYL}, {"LDSPH", &NJob::NLens::LDSPH},     {"LDCYL", &NJob::NLens::LDCYL},
    {"LDADD", &NJob::NLens::LDADD},     {"BCSGIN", &NJob::NLens::BCSGIN},   {"BCSGUP", &NJob::NLens::BCSGUP},
    {"FCOCIN", &NJob::NLens::FCOCIN},   {"FCOCUP", &NJob::NLens::FCOCUP},   {"FBFCIN", &NJob::NLens::FBFCIN},
    {"FBFCUP", &NJob::NLens::FBFCUP},
};

// Tells whether a single value in a two-sided record may stand for both eyes. The code can settle
// it for a whole group of labels; otherwise the label itself must be listed in ONE_VALUE_FOR_BOTH.
bool TakesOneValueForBoth(unsigned int code, const std::string& label)
{
    if (code == NDcsParser::CODE_CHIRAL_SINGLE || code == 6 || code == NDcsParser::CODE_CHIRAL_SINGLE_TEXT)
        return true;
    for (const char* oneForBoth : ONE_VALUE_FOR_BOTH)
        if (label == oneForBoth)
            return true;
    return false;
}

// The line a working record is rebuilt from: the packet's records keep their own.
std::string LineOf(const NDcsRecord& record)
{
    // A record without raw text is rendered from its values instead, so the working record has a
    // line to be built from in either case.
    return record.GetRawLine().empty() ? record.ToString() : record.GetRawLine();
}

// Copies one field into a parameter as text and leaves the conversion to the parameter's own type.
// The callers test HasValue for the field first, because the value is dereferenced here.
void Take(NParam* param, const NDcsRecord& record, int field)
{
    param->SetValueAsString(record.GetValue(field)->Get(), false, nullptr, true);
}

// A record the job refuses fails the download with the label named.
[[noreturn]] void Refuse(const std::string& label, const NUtils::NWException& cause)
{
    // The texts are loaded before the exception below refers to one of them by its id.
    NDcsParser_Language texts;
    texts.LoadText();
    // The address of this object goes into the string id. Static storage keeps that address valid
    // after the throw has left the function.
    static const NUtils::NWClassID owner("NDcs", "NDcsParser");
    // The refusal is passed along as the cause, so the message naming the label does not hide the
    // reason given by the record or the job.
    throw NUtils::NWException(cause, NUtils::NWStringIdVar(NUtils::NWStringID(&owner, "ERR_LABEL_REFUSED"),
                                                           NUtils::NWStringVar("LABEL", label)));
}

// Reads one structured kind of right/left records ("_BEVEL", "DRILLE", "DRILLS"):
// each record names its side in field 0.
template <class Record, class ApplySide>
void ReadSides(const NDcsPacket& packet, const std::string& label, ApplySide apply)
{
    // Passing the last hit back to findRecord continues the search behind it, so a label that
    // occurs several times, such as one record per drill, is read completely.
    for (const NDcsRecord* found = packet.findRecord(label); found != nullptr; found = packet.findRecord(label, found))
    {
        // The callback works on a rebuilt copy of its own type, so the packet's record is not
        // changed by parsing.
        Record record(LineOf(*found));
        // Without a side the record cannot be assigned to an eye, so it is passed over without an
        // error.
        if (!record.HasValue(0))
            continue;
        const char side = record.GetValue(0)->GetChar();
        // "B" stands for both eyes and is passed on as it is; the callback decides how to spread
        // it. Records with another letter are skipped.
        if (side == 'R' || side == 'L' || side == 'B')
            apply(record, side);
    }
}

// Writes one structured kind of right/left records: pairs that mirror each other
// as "B" records, then the others per side.
template <class Record, class List>
void WriteSides(NDcsPacket* packet, const std::string& label, const void* right, const void* left)
{
    // The caller passes untyped pointers, so List must be exactly the type behind them. The
    // compiler cannot check this.
    const List* rightList = static_cast<const List*>(right);
    const List* leftList = static_cast<const List*>(left);
    Record writer(label);
    NDcsIndexPairs pairs;
    // The pairs have to be known before anything is written, as all three steps below take them.
    // With segments a and b on the right, and c and a mirror of b on the left, b goes out once as
    // "B", then a for the right and c for the left.
    Record::FindMatchingSegments(pairs, rightList, leftList);
    writer.ProcessMatchingSegments(pairs, packet, rightList);
    writer.ProcessRightSegments(pairs, packet, rightList);
    writer.ProcessLeftSegments(pairs, packet, leftList);
}

// The lenses leave their download state however the download ends, so that
// they follow later edits again.
class DownloadState
{
public:
    // Raises the download flag on both lenses at once. The tray is held by reference and must
    // outlive this object.
    explicit DownloadState(NJob::NTray& tray) : mTray(tray)
    {
        mTray.RightLens.DownloadingFromJob.SetValue(true);
        mTray.LeftLens.DownloadingFromJob.SetValue(true);
    }
    // A copy would lower the flags when it is destroyed, while the download is still running, so
    // copying is ruled out.
    DownloadState(const DownloadState&) = delete;
    DownloadState& operator=(const DownloadState&) = delete;
    // Takes effect only when the download is left by an exception, since the normal path has
    // already called End.
    ~DownloadState()
    {
        if (mEnded)
            return;
        // An exception that leaves a destructor during unwinding would terminate the program, so
        // errors from lowering the flags stop here.
        try
        {
            End();
        }
        catch (...)
        {
            // The download's own error is the one reported.
        }
    }
    // The normal end of the download calls this directly, so that an error raised by a parameter
    // reaches the caller instead of being swallowed in the destructor.
    void End()
    {
        // Set before the flags are lowered, so that the destructor does not try again if one of
        // the calls below throws.
        mEnded = true;
        mTray.RightLens.DownloadingFromJob.SetValue(false);
        mTray.LeftLens.DownloadingFromJob.SetValue(false);
    }

private:
    NJob::NTray& mTray;
    bool mEnded = false;
};

// The record of the class that writes the label's two parameters, added to the packet.
template <class Record>
void AddRecordOf(NDcsPacket& packet, const std::string& label, const NParam* right, const NParam* left)
{
    // The unique_ptr owns the record while it is being filled, so nothing leaks if Parse throws.
    // Only the finished record is released to the packet.
    auto record = std::make_unique<Record>(label);
    record->Parse(right, left);
    packet.addRecord(record.release());
}
} // namespace

// Reads a record that has one value for the whole job. It does nothing unless the label has the
// given code, so the caller can simply try the codes in turn. Both parameters receive field 0, and
// an empty field empties them.
void NDcsParser::ParseNonChiralIfNeeded(unsigned int code, const MapEntry& entry, NDcsRecord* record, NParam* right,
                                        NParam* left) const
{
    if (entry.second != code)
        return;
    const NDcsRecordNonChiral nonChiral(LineOf(*record));
    for (NParam* param : {right, left})
    {
        // Labels with a single target pass null for the left side.
        if (param == nullptr)
            continue;
        if (nonChiral.HasValue(0))
            Take(param, nonChiral, 0);
        else
            param->SetEmpty(true);
    }
}

// Reads a two-sided record, with the right value in field 0 and the left value in field 1. A side
// without a value is emptied, and a side passed as null is left out.
void NDcsParser::ParseChiralIfNeeded(unsigned int code, const MapEntry& entry, NDcsRecord* record, NParam* right,
                                     NParam* left) const
{
    if (entry.second != code)
        return;
    // The label is tested as well as the code, because some labels accept a single value although
    // their code group does not.
    const NDcsRecordChiral chiral(LineOf(*record), TakesOneValueForBoth(code, entry.first));
    if (right != nullptr)
    {
        if (chiral.HasValue(0))
            Take(right, chiral, 0);
        else
            right->SetEmpty(true);
    }
    if (left != nullptr)
    {
        // The single value is used only when the record has exactly one field. BSIZ with just 0.5
        // gives both lenses 0.5, but when a second field is present and blank the left side is
        // emptied, because the host addressed it and gave nothing.
        if (chiral.HasValue(1))
            Take(left, chiral, 1);
        else if (chiral.mSingleValueForBoth && chiral.GetValueCount() == 1 && chiral.HasValue(0))
            Take(left, chiral, 0);
        else
            left->SetEmpty(true);
    }
}

// Reads one label into one or two parameters. The alternative label helps only to find the record;
// the layout still comes from the first label, so both must share a layout, as SHLFP and _SHLFP
// do.
void NDcsParser::Parse(const std::string& label, NParam* right, NParam* left, std::string alternative) const
{
    NDcsRecord* record = mPacket->findRecord(label);
    if (record == nullptr && !alternative.empty())
        record = mPacket->findRecord(alternative);
    if (record == nullptr)
    {
        // With a pair, a missing record empties both sides, so values of an earlier job do not
        // remain. With a single parameter nothing is changed, which lets a fallback read leave the
        // target as it was.
        if (right != nullptr && left != nullptr)
        {
            right->SetEmpty(true);
            left->SetEmpty(true);
        }
        return;
    }
    const auto entry = mLabelMap.find(label);
    if (entry == mLabelMap.end())
        return;
    // A label has one code, so of all the calls in these two loops at most one acts; the others
    // return at once.
    for (unsigned int code : {CODE_NON_CHIRAL, CODE_NON_CHIRAL_DBL, CODE_TEXT})
        ParseNonChiralIfNeeded(code, *entry, record, right, left);
    for (unsigned int code : {1u, 3u, 4u, 5u, 6u, 8u, 9u})
        ParseChiralIfNeeded(code, *entry, record, right, left);
    // These codes have a record class of their own that knows how to share the fields between the
    // two parameters. The codes handled by the loops above fall through to the default.
    switch (entry->second)
    {
    case CODE_STATUS:
        NDcsRecordSTATUS(LineOf(*record)).Read(right, left);
        break;
    case CODE_POSITION:
        NDcsRecordBEVP(LineOf(*record)).Read(right, left);
        break;
    case CODE_LENS_TYPE:
        NDcsRecordLTYPE(LineOf(*record)).Read(right, left);
        break;
    case CODE_INDEX:
        NDcsRecordINDEX(LineOf(*record)).Read(right, left);
        break;
    case CODE_EDGE_ANGLE:
        NDcsRecordBEVA(LineOf(*record)).Read(right, left);
        break;
    default:
        break;
    }
}

// Reads a label whose target is a whole object, such as a trace or a drill list. The pointers are
// untyped, so the caller must pass the type that ParseObjects casts to for this label's code. If
// the record is missing, the objects and flags stay untouched, so callers must reset them
// beforehand where that matters.
void NDcsParser::Parse(const std::string& label, void* right, void* left, NBoolParam* rightFlag,
                       NBoolParam* leftFlag) const
{
    const NDcsRecord* first = mPacket->findRecord(label);
    const auto entry = mLabelMap.find(label);
    if (first == nullptr || entry == mLabelMap.end())
        return;
    // Only NWException is wrapped with the label; other exception types pass through unchanged.
    try
    {
        ParseObjects(*entry, first, right, left, rightFlag, leftFlag);
    }
    catch (const NUtils::NWException& refusal)
    {
        Refuse(label, refusal);
    }
}

// Chooses the reader for an object label. Codes that use a single record work on the first one
// found, while the others search the packet again for further records with the label.
void NDcsParser::ParseObjects(const MapEntry& entry, const NDcsRecord* first, void* right, void* left,
                              NBoolParam* rightFlag, NBoolParam* leftFlag) const
{
    const std::string& label = entry.first;
    using namespace NJob;
    switch (entry.second)
    {
    case CODE_EDGE_ANGLE:
        NDcsRecordBEVA(LineOf(*first)).Read(static_cast<NEdgeAngle*>(right), static_cast<NEdgeAngle*>(left));
        break;
    case CODE_EDGE_STYLE:
        ReadSides<NDcsRecordBEVEL>(*mPacket, label, [&](NDcsRecordBEVEL& record, char side) {
            // A "B" record goes to the right eye as target and to the left as mirror. An "R" or
            // "L" record has one target and no mirror.
            NEdgeStyle* target = static_cast<NEdgeStyle*>(side == 'L' ? left : right);
            NEdgeStyle* mirror = side == 'B' ? static_cast<NEdgeStyle*>(left) : nullptr;
            // The sizes are taken before parsing because growth of the lists is how the code below
            // sees whether the segment was accepted.
            const std::size_t targetCount = target->mSegments.size();
            const std::size_t mirrorCount = mirror != nullptr ? mirror->mSegments.size() : 0;
            record.Parse(target, mirror);
            // A complete segment that the edge style did not take was refused (the
            // record class logs why); the job must not go on without it.
            bool complete = true;
            // Fields 1 to 3 follow the side in field 0. If one of them is blank the record counts
            // as incomplete, and it does not fail the download when nothing is added.
            for (int field = 1; field < 4; ++field)
                complete = complete && record.HasValue(field);
            // Both lists must have grown when a mirror was asked for. If a "B" record takes the
            // right list from 2 to 3 segments but the left stays at 2, it counts as not taken and
            // the download fails.
            const bool taken =
                target->mSegments.size() > targetCount && (mirror == nullptr || mirror->mSegments.size() > mirrorCount);
            if (complete && !taken)
                throw NUtils::NWException("The edge style did not take the segment " +
                                          NLog::GetCStyleSafeString(record.ToString()) + ".");
        });
        break;
    case CODE_DRILLS:
        ReadSides<NDcsRecordDRILLE>(*mPacket, label, [&](NDcsRecordDRILLE& record, char side) {
            // Parse is given both drills even for a one-sided record; the last argument is true
            // for "R" and "L" and false for "B".
            NDrill* target = static_cast<NDrill*>(side == 'L' ? left : right);
            NDrill* other = static_cast<NDrill*>(side == 'L' ? right : left);
            record.Parse(target, other, side != 'B');
        });
        break;
    case CODE_SIDE_DRILLS:
        ReadSides<NDcsRecordDRILLS>(*mPacket, label, [&](NDcsRecordDRILLS& record, char side) {
            // Here the second drill is passed only for "B"; a one-sided record gets null instead.
            NSideDrill* target = static_cast<NSideDrill*>(side == 'L' ? left : right);
            record.Parse(target, side == 'B' ? static_cast<NSideDrill*>(left) : nullptr);
        });
        break;
    case CODE_EDGE_ANGLE_SEGMENTS:
        // Unlike the kinds read through ReadSides, no record is skipped here: one that starts with
        // "R" goes to the right angle, and one with another side or none goes to the left.
        for (const NDcsRecord* found = first; found != nullptr; found = mPacket->findRecord(label, found))
        {
            NDcsRecordLBEVEL record(LineOf(*found));
            const std::string side = record.HasValue(0) ? record.GetValue(0)->Get() : std::string();
            const char letter = !side.empty() && side[0] == 'R' ? 'R' : 'L';
            record.Parse(letter, static_cast<NEdgeAngle*>(letter == 'R' ? right : left));
        }
        break;
    case CODE_TRACE:
        // The reader gets the packet rather than one record, because the radii and angles stand
        // under labels of their own. The flags are null for shelf traces, where nobody asks
        // whether they were received.
        NDcsRecordTRCFMT(label).Parse(mPacket, static_cast<NShape*>(right), static_cast<NShape*>(left), rightFlag,
                                      leftFlag);
        break;
    case CODE_SHELF_HEIGHT:
    {
        const NDcsRecordChiral heights(LineOf(*first));
        // With a single height the left side falls back to field 0. One value of 2.5 gives both
        // lenses 2.5, while 2.5 and 3 give the right 2.5 and the left 3. With no value at all both
        // heights are emptied.
        const int leftField = heights.HasValue(1) ? 1 : 0;
        const std::pair<void*, NBoolParam*> sides[] = {{right, rightFlag}, {left, leftFlag}};
        const int fields[] = {0, leftField};
        for (int i = 0; i < 2; ++i)
        {
            NStepBevel* step = static_cast<NStepBevel*>(sides[i].first);
            const bool given = heights.HasValue(fields[i]);
            // The flag is written in both cases, so a side without a height is switched off
            // explicitly.
            if (sides[i].second != nullptr)
                sides[i].second->SetValue(given);
            // Heights received for one lens are not copied to the other.
            step->DisableLinks();
            if (given)
                step->HeightAll.SetValue(heights.GetValue(fields[i])->GetFloat());
            else
                step->HeightAll.SetEmpty(true);
        }
        break;
    }
    default:
        break;
    }
}

// Fills the tray from the packet. The interpreter may be null, but the tray may not. If a label is
// refused, the exception leaves the tray partly filled, and only the download flags of the lenses
// are restored.
void NDcsParser::Parse(NJob::NTray* tray, NDcsInterpreter* interpreter) const
{
    using namespace NJob;
    NFrame& frame = tray->mFrame;
    NEye& rightEye = frame.RightEye;
    NEye& leftEye = frame.LeftEye;
    NLens& right = tray->RightLens;
    NLens& left = tray->LeftLens;

    // Cleared here because the trace reader is not called when the packet has no TRCFMT record;
    // the flags would otherwise still tell of an earlier job's trace.
    rightEye.ReceivedFromHost.SetValue(false);
    leftEye.ReceivedFromHost.SetValue(false);
    // Created before the first value is read and kept for the whole function, so that an early
    // exit by exception also ends the download state.
    DownloadState download(*tray);
    // The interpreter works on the packet itself, so it has to run before the first label is
    // looked up.
    if (interpreter != nullptr)
        interpreter->ApplyInterpreter(mPacket);

    // The null left side has a second effect: a label missing from the packet leaves this
    // parameter as it was, while the pairs read through the next helper are emptied.
    const auto one = [this](const char* label, NParam* param) { Parse(label, param, nullptr, std::string()); };
    const auto both = [this](const char* label, NParam* r, NParam* l) { Parse(label, r, l, std::string()); };
    const auto objects = [this](const char* label, void* r, void* l, NBoolParam* rightFlag = nullptr,
                                NBoolParam* leftFlag = nullptr) { Parse(label, r, l, rightFlag, leftFlag); };
    const auto lenses = [&both, &right, &left](const char* label, auto member) {
        both(label, &(right.*member), &(left.*member));
    };

    one("JOB", &tray->Number);
    both("STATUS", &tray->Status, &tray->StatusText);
    one("DO", &tray->DO);
    one("REM", &tray->Remarks);
    one("FMFR", &frame.Manufacturer);
    one("FRAM", &frame.Model);
    // The names are cleaned straight after they were read, before anything further down can use
    // them.
    RemoveSpecialCharacters(&frame.Manufacturer);
    RemoveSpecialCharacters(&frame.Model);
    one("EYESIZ", &frame.EyeSize);
    one("DBL", &frame.DBL);
    one("FUPC", &frame.UPC);
    one("ETYP", &frame.Etyp);
    one("FTYP", &frame.Ftyp);
    both("FCRV", &rightEye.Curve, &leftEye.Curve);
    both("GWIDTH", &rightEye.mGroove.Width, &leftEye.mGroove.Width);
    both("GDEPTH", &rightEye.mGroove.Depth, &leftEye.mGroove.Depth);

    objects("_BEVEL", &rightEye.mEdgeStyle, &leftEye.mEdgeStyle);
    objects("TRCFMT", &rightEye.EdgeTrace, &leftEye.EdgeTrace, &rightEye.ReceivedFromHost, &leftEye.ReceivedFromHost);
    // Both labels fill the same shelf traces, with _SHLFFMT read second.
    objects("SHLFFMT", &rightEye.ShelfTrace, &leftEye.ShelfTrace);
    objects("_SHLFFMT", &rightEye.ShelfTrace, &leftEye.ShelfTrace);
    // Plain shelf heights are used only when neither eye has a traced shelf, so this must follow
    // the two trace reads above. It also sets the StepBevel flags that the end of this function
    // tests.
    if (rightEye.ShelfTrace.GetNumPoints() == 0 && leftEye.ShelfTrace.GetNumPoints() == 0)
        objects("_SHLFH", &right.ShelfPostion, &left.ShelfPostion, &right.StepBevel, &left.StepBevel);

    lenses("LMFR", &NLens::Manufacturer);
    lenses("LNAM", &NLens::Name);
    lenses("LTYPE", &NLens::Type);
    // The second label is tried for each lens alone, with null for the other, so a valid type
    // already read for one lens is not overwritten.
    if (right.Type.IsEmpty() || !right.Type.IsValid())
        Parse("LTYP", &right.Type, nullptr, std::string());
    if (left.Type.IsEmpty() || !left.Type.IsValid())
        Parse("LTYP", nullptr, &left.Type, std::string());

    lenses("LIND", &NLens::Index);
    lenses("AR", &NLens::AR);
    lenses("CPID", &NLens::CPID);
    lenses("POLAR", &NLens::Polarized);
    lenses("GRADIENT", &NLens::GradientTinted);
    lenses("TINT", &NLens::Tint);
    both("FRNT", &right.FrontCurve.BaseCurve, &left.FrontCurve.BaseCurve);
    both("GBASE", &right.BackCurve.BaseCurve, &left.BackCurve.BaseCurve);
    both("GCROS", &right.BackCurve.CrossCurve, &left.BackCurve.CrossCurve);
    both("AX", &right.BackCurve.LayoutAxis, &left.BackCurve.LayoutAxis);
    both("PRVM", &right.BackCurve.Prism, &left.BackCurve.Prism);
    both("PRVA", &right.BackCurve.PrismAxis, &left.BackCurve.PrismAxis);
    lenses("CTHICK", &NLens::Thickness);
    lenses("DIA", &NLens::Diameter);
    lenses("CRIB", &NLens::Crib);
    lenses("SPH", &NLens::Sphere);
    lenses("CYL", &NLens::Cylinder);
    both("BEVP", &right.BevelPosition.Type, &left.BevelPosition.Type);
    both("BEVM", &right.BevelPosition.Modifier, &left.BevelPosition.Modifier);
    both("BEVC", &right.BevelPosition.Curve, &left.BevelPosition.Curve);
    // Without a bevel curve the bevel follows the frame curve.
    if (right.BevelPosition.Curve.IsEmpty() || !right.BevelPosition.Curve.IsValid())
        Parse("FCRV", &right.BevelPosition.Curve, nullptr, std::string());
    // As for the right lens, a single target is passed, so the curve of the other lens is not
    // touched.
    if (left.BevelPosition.Curve.IsEmpty() || !left.BevelPosition.Curve.IsValid())
        Parse("FCRV", nullptr, &left.BevelPosition.Curve, std::string());

    objects("_KVZ_BEVA", &right.BevelPosition.EdgeAngle, &left.BevelPosition.EdgeAngle);
    objects("_KVZ_GRVA", &right.GrooveAngle, &left.GrooveAngle);

    Parse("SHLFP", &right.ShelfPostion.Type, &left.ShelfPostion.Type, "_SHLFP");
    // An empty list entry is turned into an explicit unknown position, so a shelf without a type
    // still has a defined selection.
    for (NLens* lens : {&right, &left})
        if (lens->ShelfPostion.Type.IsEmpty())
            lens->ShelfPostion.Type.GoToID(NBevel::POSITION_UNKNOWN, NListParam::CHANGE_SELECTED);
    Parse("SHLFM", &right.ShelfPostion.Modifier, &left.ShelfPostion.Modifier, "_SHLFM");
    both("SHLFC", &right.ShelfPostion.Curve, &left.ShelfPostion.Curve);
    lenses("POLISH", &NLens::Polish);
    lenses("FPINB", &NLens::FrontSBWidth);
    lenses("PINB", &NLens::BackSBWidth);

    // Must come before the frame type is worked out below, which counts the drill features.
    objects("DRILLE", &rightEye.mDrill, &leftEye.mDrill);

    // Works out ETYP from FTYP only when the host gave none. FTYP 1 and 2 both give ETYP 1, with
    // the FTYP number used as the edge style. FTYP 3 gives ETYP 2 and rimless when there are drill
    // features, otherwise ETYP 3 and groove. With other FTYP values nothing is changed.
    if (frame.Etyp.GetValue() == 0)
    {
        // A host that gives only FTYP: a rimless frame with drills is drilled rimless.
        const int ftyp = frame.Ftyp.GetValue();
        int frameType = NEdgeStyle::TYPE_UNKNOWN;
        int etyp = 0;
        if (ftyp == 1 || ftyp == 2)
        {
            frameType = ftyp;
            etyp = 1;
        }
        else if (ftyp == 3)
        {
            const bool drilled = rightEye.mDrill.NumFeatures.GetValue() > 0;
            frameType = drilled ? NEdgeStyle::TYPE_RIMLESS : NEdgeStyle::TYPE_GROOVE;
            etyp = drilled ? 2 : 3;
        }
        // Zero means that no rule matched, so the edge style type read earlier stays in place.
        if (etyp != 0)
        {
            rightEye.mEdgeStyle.Type.GoToID(frameType, NListParam::CHANGE_SELECTED);
            frame.Etyp.SetValue(etyp);
        }
    }

    // Has to follow the reads of FPINB and PINB, which fill the safety bevel widths of both
    // lenses.
    right.TakeSafetyBevelsFromWidths();
    left.TakeSafetyBevelsFromWidths();

    lenses("BSIZ", &NLens::BoxSize);
    lenses("CSIZ", &NLens::CircSize);
    lenses("_USERBSIZ", &NLens::UserBoxSize);
    lenses("_USERCSIZ", &NLens::UserCircSize);
    lenses("LMATTYPE", &NLens::LMATTYPE);
    lenses("LMATID", &NLens::LMATID);

    NLensToolSelection* rightTools = rightEye.GetToolSelection();
    NLensToolSelection* leftTools = leftEye.GetToolSelection();
    // The requests are read only when both eyes have a tool selection, since each label fills a
    // right and a left parameter together.
    if (rightTools != nullptr && leftTools != nullptr)
    {
        // The members stand in the same order as TOOL_REQUESTS; index 0 pairs _KVZ_ROUGH_TOOL with
        // its label, index 8 _KVZ_BACK_SB_TOOL. Both arrays must be changed together.
        NIntParam NLensToolSelection::*const requests[] = {
            &NLensToolSelection::_KVZ_ROUGH_TOOL,      &NLensToolSelection::_KVZ_FINISH_TOOL,
            &NLensToolSelection::_KVZ_GROOVE_TOOL,     &NLensToolSelection::_KVZ_DRY_POLISH_TOOL,
            &NLensToolSelection::_KVZ_WET_POLISH_TOOL, &NLensToolSelection::_KVZ_DRILL_TOOL,
            &NLensToolSelection::_KVZ_SHELF_TOOL,      &NLensToolSelection::_KVZ_FRONT_SB_TOOL,
            &NLensToolSelection::_KVZ_BACK_SB_TOOL};
        for (std::size_t i = 0; i < std::size(requests); ++i)
            both(TOOL_REQUESTS[i], &(rightTools->*requests[i]), &(leftTools->*requests[i]));
    }

    lenses("IPD", &NLens::IPD);
    lenses("NPD", &NLens::NPD);
    lenses("OCHT", &NLens::OCHT);
    lenses("SEGHT", &NLens::SEGHT);
    for (const LensField& field : PRESCRIPTION_FIELDS)
        lenses(field.mLabel, field.mParam);

    // Ended explicitly here, so that the shape copies and notifications below already run with the
    // download flags lowered.
    download.End();
    {
        const auto lock = right.EdgeShape.LockTrace();
        // The traces and the shapes get their side letter before the shapes are copied and
        // recalculated below.
        rightEye.EdgeTrace.mSide = 'R';
        right.EdgeShape.mSide = 'R';
        leftEye.EdgeTrace.mSide = 'L';
        left.EdgeShape.mSide = 'L';
    }
    for (NLens* lens : {&right, &left})
    {
        NShape& shape = lens->EdgeShape;
        // A lens without a source shape keeps its own edge shape and is not recalculated here.
        if (shape.mSourceShape == nullptr)
            continue;
        // The lock covers the copy and the recalculation together, so a thread that takes the same
        // lock does not see copied points with results that are not yet updated.
        const auto lock = shape.LockTrace();
        shape = *shape.mSourceShape;
        // Marked after the copy, so that the state brought over from the source cannot keep the
        // recalculation from running.
        shape.mNeedsRecalculate = true;
        shape.Recalculate();
    }

    // The sizes apply to the traces now that both are there.
    for (NLens* lens : {&right, &left})
    {
        // The values themselves do not change here. They are marked as changed and announced
        // again, because their first announcement came before the shapes were in place.
        for (NParam* size : {static_cast<NParam*>(&lens->BoxSize), static_cast<NParam*>(&lens->UserBoxSize)})
        {
            size->SetChanged(nullptr);
            size->NotifyObservers();
        }
    }
    for (NLens* lens : {&right, &left})
    {
        // The height is announced only for a lens whose StepBevel flag is on, for example one that
        // received a height under _SHLFH.
        if (!lens->StepBevel.GetValue())
            continue;
        lens->ShelfPostion.HeightAll.SetChanged(nullptr);
        lens->ShelfPostion.HeightAll.NotifyObservers();
    }
}

// The writing counterpart for single-value labels. It adds a new record without looking for an
// existing one, so calling it twice for a label puts two records into the packet.
void NDcsParser::ParseNonChiralIfNeeded(unsigned int code, const MapEntry& entry, const NParam* param)
{
    if (entry.second != code)
        return;
    // Held by the unique_ptr until it is filled; release then passes ownership to the packet.
    auto record = std::make_unique<NDcsRecordNonChiral>(entry.first, true);
    record->Parse(param);
    mPacket->addRecord(record.release());
}

void NDcsParser::ParseChiralIfNeeded(unsigned int code, const MapEntry& entry, const std::string& label,
                                     const NParam* right, const NParam* left)
{
    if (entry.second != code)
        return;
    // Only the code is considered when writing. A label that is merely allowed to arrive with one
    // value, such as HBOX, is not marked as single-valued here.
    auto record = std::make_unique<NDcsRecordChiral>(label, TakesOneValueForBoth(code, std::string()));
    record->Parse(label, right, left);
    mPacket->addRecord(record.release());
}

// Writes one label from parameters, using the same table and the same choice by code as the
// reading overload. An unknown label adds nothing.
void NDcsParser::Parse(const std::string& label, const NParam* right, const NParam* left)
{
    const auto entry = mLabelMap.find(label);
    if (entry == mLabelMap.end())
        return;
    // Only the right parameter is passed on, because these records hold one value. For a label
    // such as POLISH, called with both lenses, the value of the right lens is the one sent.
    for (unsigned int code : {CODE_NON_CHIRAL, CODE_NON_CHIRAL_DBL, CODE_TEXT})
        ParseNonChiralIfNeeded(code, *entry, right);
    for (unsigned int code : {1u, 3u, 4u, 5u, 6u, 8u, 9u})
        ParseChiralIfNeeded(code, *entry, label, right, left);
    switch (entry->second)
    {
    case CODE_STATUS:
        AddRecordOf<NDcsRecordSTATUS>(*mPacket, label, right, left);
        break;
    case CODE_POSITION:
        AddRecordOf<NDcsRecordBEVP>(*mPacket, label, right, left);
        break;
    case CODE_LENS_TYPE:
        AddRecordOf<NDcsRecordLTYPE>(*mPacket, label, right, left);
        break;
    case CODE_INDEX:
        AddRecordOf<NDcsRecordINDEX>(*mPacket, label, right, left);
        break;
    case CODE_EDGE_ANGLE:
        AddRecordOf<NDcsRecordBEVA>(*mPacket, label, right, left);
        break;
    default:
        break;
    }
}

// Writes one label from whole objects. As on the reading side, the pointers must have the type
// that belongs to the label's code, since the casts below are unchecked.
void NDcsParser::Parse(const std::string& label, const void* right, const void* left)
{
    const auto entry = mLabelMap.find(label);
    if (entry == mLabelMap.end())
        return;
    using namespace NJob;
    switch (entry->second)
    {
    case CODE_EDGE_ANGLE:
        NDcsRecordBEVA(label).Parse(mPacket, static_cast<const NEdgeAngle*>(right),
                                    static_cast<const NEdgeAngle*>(left));
        break;
    case CODE_EDGE_STYLE:
        // These list types may need several records for one label, so WriteSides creates them and
        // adds them to the packet itself.
        WriteSides<NDcsRecordBEVEL, NEdgeStyle>(mPacket, label, right, left);
        break;
    case CODE_DRILLS:
        WriteSides<NDcsRecordDRILLE, NDrill>(mPacket, label, right, left);
        break;
    case CODE_SIDE_DRILLS:
        WriteSides<NDcsRecordDRILLS, NSideDrill>(mPacket, label, right, left);
        break;
    case CODE_EDGE_ANGLE_SEGMENTS:
        NDcsRecordLBEVEL(label).Parse(mPacket, static_cast<const NEdgeAngle*>(right),
                                      static_cast<const NEdgeAngle*>(left));
        break;
    case CODE_TRACE:
    {
        // The layout of the trace records comes from the format number given to the constructor.
        NDcsRecordTRCFMT writer(label);
        const auto format = static_cast<NDcsRecordTRCFMT::NTraceFormat>(mTraceFormat);
        const NShape* rightShape = static_cast<const NShape*>(right);
        const NShape* leftShape = static_cast<const NShape*>(left);
        // Each trace is written out whole, as no other thread's change leaves it halfway.
        const auto rightLock =
            rightShape != nullptr ? rightShape->LockTrace() : std::unique_lock<std::recursive_mutex>();
        // Both locks are held until both traces are written. A null shape gets an empty lock, and
        // if both pointers name the same shape, the recursive mutex lets this thread lock it
        // twice.
        const auto leftLock = leftShape != nullptr ? leftShape->LockTrace() : std::unique_lock<std::recursive_mutex>();
        // A shape without points produces no trace records at all, rather than an empty trace.
        if (rightShape != nullptr && rightShape->GetNumPoints() > 0)
            writer.FormatShapeData(mPacket, rightShape, "R", format);
        // If the caller passes the same shape for both sides, it is written once, under "R".
        if (leftShape != nullptr && leftShape != rightShape && leftShape->GetNumPoints() > 0)
            writer.FormatShapeData(mPacket, leftShape, "L", format);
        break;
    }
    case CODE_SHELF_HEIGHT:
        NDcsRecordSHLFH(label).Parse(mPacket, static_cast<const NStepBevel*>(right),
                                     static_cast<const NStepBevel*>(left));
        break;
    default:
        break;
    }
}

// Writes the tray to the packet, adding to whatever it already holds. With reduced set, the lens
// curves, prism, thickness, diameter, fitting distances and prescription rows are left out, while
// frame, edge, shelf and size labels are still sent.
void NDcsParser::Parse(const NJob::NTray& tray, bool reduced)
{
    using namespace NJob;
    const NFrame& frame = tray.mFrame;
    const NEye& rightEye = frame.RightEye;
    const NEye& leftEye = frame.LeftEye;
    const NLens& right = tray.RightLens;
    const NLens& left = tray.LeftLens;
    const auto one = [this](const char* label, const NParam* param) { Parse(label, param, nullptr); };
    const auto both = [this](const char* label, const NParam* r, const NParam* l) { Parse(label, r, l); };
    const auto lenses = [&both, &right, &left](const char* label, auto member) {
        both(label, &(right.*member), &(left.*member));
    };
    // The parameter types of these helpers pick the Parse overload: parameter pointers lead to the
    // one that writes values, untyped pointers to the one that writes objects.
    const auto objects = [this](const char* label, const void* r, const void* l) { Parse(label, r, l); };

    one("JOB", &tray.Number);
    both("STATUS", &tray.Status, &tray.StatusText);
    one("DO", &tray.DO);
    one("REM", &tray.Remarks);
    one("FMFR", &frame.Manufacturer);
    one("FRAM", &frame.Model);
    one("EYESIZ", &frame.EyeSize);
    one("DBL", &frame.DBL);
    one("FUPC", &frame.UPC);
    one("ETYP", &frame.Etyp);
    one("FTYP", &frame.Ftyp);
    both("FCRV", &rightEye.Curve, &leftEye.Curve);
    both("GWIDTH", &rightEye.mGroove.Width, &leftEye.mGroove.Width);
    both("GDEPTH", &rightEye.mGroove.Depth, &leftEye.mGroove.Depth);
    objects("_BEVEL", &rightEye.mEdgeStyle, &leftEye.mEdgeStyle);
    objects("DRILLE", &rightEye.mDrill, &leftEye.mDrill);
    // The box sizes and circumference go out from the lens edge shapes. The tray download does not
    // read these three labels back.
    both("HBOX", &right.EdgeShape.A, &left.EdgeShape.A);
    both("VBOX", &right.EdgeShape.B, &left.EdgeShape.B);
    both("CIRC", &right.EdgeShape.C, &left.EdgeShape.C);
    objects("TRCFMT", &rightEye.EdgeTrace, &leftEye.EdgeTrace);
    // The same shelf traces are sent under both labels, matching the download, which reads both
    // into the same place.
    objects("SHLFFMT", &rightEye.ShelfTrace, &leftEye.ShelfTrace);
    objects("_SHLFFMT", &rightEye.ShelfTrace, &leftEye.ShelfTrace);
    lenses("LTYPE", &NLens::Type);
    // One lens with an empty or invalid type is enough to add the second type label, and the
    // record then covers both lenses.
    if (right.Type.IsEmpty() || !right.Type.IsValid() || left.Type.IsEmpty() || !left.Type.IsValid())
        lenses("LTYP", &NLens::Type);

    if (!reduced)
    {
        both("FRNT", &right.FrontCurve.BaseCurve, &left.FrontCurve.BaseCurve);
        both("GBASE", &right.BackCurve.BaseCurve, &left.BackCurve.BaseCurve);
        both("GCROS", &right.BackCurve.CrossCurve, &left.BackCurve.CrossCurve);
        both("AX", &right.BackCurve.LayoutAxis, &left.BackCurve.LayoutAxis);
        both("PRVM", &right.BackCurve.Prism, &left.BackCurve.Prism);
        both("PRVA", &right.BackCurve.PrismAxis, &left.BackCurve.PrismAxis);
        lenses("CTHICK", &NLens::Thickness);
        lenses("DIA", &NLens::Diameter);
        lenses("IPD", &NLens::IPD);
        lenses("NPD", &NLens::NPD);
        lenses("OCHT", &NLens::OCHT);
        lenses("SEGHT", &NLens::SEGHT);
        for (const LensField& field : PRESCRIPTION_FIELDS)
        {
            // Ends the upload at TIND: the rows from BCOCIN to SGOCUP are sent, TIND and the rows
            // after it are not. This relies on the order of PRESCRIPTION_FIELDS.
            if (field.mParam == &NLens::TIND)
                break;
            lenses(field.mLabel, field.mParam);
        }
    }

    lenses("CRIB", &NLens::Crib);
    both("BEVP", &right.BevelPosition.Type, &left.BevelPosition.Type);
    both("BEVM", &right.BevelPosition.Modifier, &left.BevelPosition.Modifier);
    both("BEVC", &right.BevelPosition.Curve, &left.BevelPosition.Curve);
    both("SHLFP", &right.ShelfPostion.Type, &left.ShelfPostion.Type);
    both("SHLFM", &right.ShelfPostion.Modifier, &left.ShelfPostion.Modifier);
    both("SHLFC", &right.ShelfPostion.Curve, &left.ShelfPostion.Curve);
    lenses("POLISH", &NLens::Polish);
    // The width is sent when at least one lens has this safety bevel switched on, and the record
    // then takes the widths of both lenses.
    if (right.FrontSB.GetValue() || left.FrontSB.GetValue())
        lenses("FPINB", &NLens::FrontSBWidth);
    if (right.BackSB.GetValue() || left.BackSB.GetValue())
        lenses("PINB", &NLens::BackSBWidth);
    lenses("BSIZ", &NLens::BoxSize);
    lenses("CSIZ", &NLens::CircSize);
    // The right lens decides for both: while it holds -1 the record is left out entirely. The same
    // goes for LMATID below.
    if (right.LMATTYPE.GetValue() != -1)
        lenses("LMATTYPE", &NLens::LMATTYPE);
    if (right.LMATID.GetValue() != -1)
        lenses("LMATID", &NLens::LMATID);
}

// Returns a new vector on each call, so the caller may change it without affecting the table.
std::vector<std::string> NDcsParser::BlockerDefRecords()
{
    return std::vector<std::string>(std::begin(BLOCKER_DEF_RECORDS), std::end(BLOCKER_DEF_RECORDS));
}
