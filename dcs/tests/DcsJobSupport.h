/*
 * Holds a job without a tray and moves it through a packet in both directions. WriteJob turns the
 * job's objects into records, and ReadJob parses such records into a job; the two must agree on
 * which object belongs to which label. On writing, the two-sided lists go through WriteSides and
 * several of the other labels through AddRecord. On reading, records are found by label, LineOf
 * gives the text from which a typed record is rebuilt, and a side field, where there is one,
 * selects the eye.
 */
#pragma once

#include <functional>
#include <string>

#include "NBoolParam.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"
#include "NDcsRecordBEVA.h"
#include "NDcsRecordBEVEL.h"
#include "NDcsRecordBEVP.h"
#include "NDcsRecordDRILLE.h"
#include "NDcsRecordDRILLS.h"
#include "NDcsRecordINDEX.h"
#include "NDcsRecordLBEVEL.h"
#include "NDcsRecordLTYPE.h"
#include "NDcsRecordSTATUS.h"
#include "NDcsRecordTRCFMT.h"
#include "NDoubleParam.h"
#include "NDrill.h"
#include "NEdgeStyle.h"
#include "NIntParam.h"
#include "NLens.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NSideDrill.h"
#include "NStringParam.h"

// The job objects the DCS records fill, as the tray holds them, without a tray:
// per eye its traces, edge style, drills and side drills; per lens its bevel, step
// bevel, edge angles, type and index; and the job's status.
namespace DcsTest
{
struct Eye
{
    explicit Eye(const char* name)
        : group(name), edgeTrace("EdgeTrace", &group), shelfTrace("ShelfTrace", &group), style(&group), drill(&group),
          sideDrill(&group)
    {
        received.Init(false, "ReceivedFromHost");
        // Both pointers refer to this object's own trace, so an Eye has to stay where it was built
        // for as long as its drills are used.
        drill.mShape = &edgeTrace;
        sideDrill.mShape = &edgeTrace;
    }

    // Declared first because the traces, the style and the drills are constructed with its
    // address; they are also destroyed before it.
    NSetupGroup group;
    NJob::NShape edgeTrace;
    NJob::NShape shelfTrace;
    NJob::NEdgeStyle style;
    NJob::NDrill drill;
    NJob::NSideDrill sideDrill;
    NBoolParam received;
};

struct Job
{
    Job()
        : tray("Tray"), rightLens("RightLens", &tray, &dbl), leftLens("LeftLens", &tray, &dbl), right("RightEye"),
          left("LeftEye")
    {
        dbl.Init(18.0, 0.0, 40.0, "DBL");
        status.Init(0, -1000, 1000, "Status");
        statusText.Init("", "StatusText");
    }

    // tray and dbl stand before the lenses, which take their addresses. dbl gets its value in the
    // constructor body, when the lenses already exist, so the order of these members matters.
    NSetupGroup tray;
    NDoubleParam dbl;
    NJob::NLens rightLens;
    NJob::NLens leftLens;
    Eye right;
    Eye left;
    NIntParam status;
    NStringParam statusText;
};

// The line a working record is rebuilt from, as the download does.
inline std::string LineOf(const NDcsRecord& record)
{
    // A raw line is used unchanged when the record has one; otherwise the line is formatted from
    // the record's values.
    return record.GetRawLine().empty() ? record.ToString() : record.GetRawLine();
}

// Every record of the label in packet order.
inline void ForEachRecord(const NDcsPacket& packet, const std::string& label,
                          const std::function<void(const NDcsRecord&)>& action)
{
    // Each search starts from the record just handled, so the action must leave that record in the
    // packet. With no record of the label the action does not run.
    for (const NDcsRecord* record = packet.findRecord(label); record != nullptr;
         record = packet.findRecord(label, record))
        action(*record);
}

// The upload of one "right/left" label: pairs that mirror each other as "B"
// records, then the others per side.
template <class Record, class List>
void WriteSides(NDcsPacket& packet, const std::string& label, const List& right, const List& left)
{
    Record writer(label);
    NDcsIndexPairs pairs;
    // The search must come first, as the three calls after it use pairs to tell matched elements
    // from the rest. If right element 0 mirrors left element 2, pairs holds (0, 2): one "B" record
    // is written from the right element, then right 0 and left 2 are skipped in the per-side
    // passes.
    Record::FindMatchingSegments(pairs, &right, &left);
    writer.ProcessMatchingSegments(pairs, &packet, &right);
    writer.ProcessRightSegments(pairs, &packet, &right);
    writer.ProcessLeftSegments(pairs, &packet, &left);
}

// A record filled by its own writer joins the packet.
template <class Record, class... Args>
void AddRecord(NDcsPacket& packet, const std::string& label, Args... args)
{
    auto* record = new Record(label);
    // Parse works in different directions. Here it takes job values into a new record; in ReadJob
    // the bevel, drill, trace and "_LBEVEL" classes use the same name for filling job objects from
    // a record, while the other classes call that Read.
    record->Parse(args...);
    packet.addRecord(record);
}

// Writes the job's traces (in the format), bevels, drills, lens types, index and
// status into the packet, as the upload does label by label.
inline void WriteJob(NDcsPacket& packet, const Job& job, int format)
{
    AddRecord<NDcsRecordSTATUS>(packet, "STATUS", &job.status, &job.statusText);
    WriteSides<NDcsRecordBEVEL>(packet, "_BEVEL", job.right.style, job.left.style);
    WriteSides<NDcsRecordDRILLE>(packet, "DRILLE", job.right.drill, job.left.drill);
    WriteSides<NDcsRecordDRILLS>(packet, "DRILLS", job.right.sideDrill, job.left.sideDrill);
    // The cast makes no range check, so format must be a number that NTraceFormat defines.
    const auto traceFormat = static_cast<NDcsRecordTRCFMT::NTraceFormat>(format);
    for (const char* label : {"TRCFMT", "SHLFFMT"})
    {
        NDcsRecordTRCFMT writer(label);
        // label is a plain character pointer; going through std::string compares the text instead
        // of the addresses.
        const bool edge = std::string(label) == "TRCFMT";
        const NJob::NShape& right = edge ? job.right.edgeTrace : job.right.shelfTrace;
        const NJob::NShape& left = edge ? job.left.edgeTrace : job.left.shelfTrace;
        // A side without points gets no trace record, so a job with only a right trace writes no
        // "L" record for this label.
        if (right.GetNumPoints() > 0)
            writer.FormatShapeData(&packet, &right, "R", traceFormat);
        if (left.GetNumPoints() > 0)
            writer.FormatShapeData(&packet, &left, "L", traceFormat);
    }
    AddRecord<NDcsRecordLTYPE>(packet, "LTYPE", &job.rightLens.Type, &job.leftLens.Type);
    AddRecord<NDcsRecordBEVP>(packet, "BEVP", &job.rightLens.BevelPosition.Type, &job.leftLens.BevelPosition.Type);
    AddRecord<NDcsRecordBEVP>(packet, "SHLFP", &job.rightLens.ShelfPostion.Type, &job.leftLens.ShelfPostion.Type);
    // These writers are handed the packet itself, so they work from a temporary object and not
    // through AddRecord, which stores the object it fills.
    NDcsRecordBEVA("_KVZ_BEVA")
        .Parse(&packet, &job.rightLens.BevelPosition.EdgeAngle, &job.leftLens.BevelPosition.EdgeAngle);
    NDcsRecordBEVA("_KVZ_GRVA").Parse(&packet, &job.rightLens.GrooveAngle, &job.leftLens.GrooveAngle);
    NDcsRecordLBEVEL("_LBEVEL").Parse(&packet, &job.rightLens.GrooveAngle, &job.leftLens.GrooveAngle);
    AddRecord<NDcsRecordINDEX>(packet, "TIND", &job.rightLens.TIND, &job.leftLens.TIND);
}

// The side a record names in field 0: 'R', 'L' or 'B', NUL for anything else.
inline char SideOf(const NDcsRecord& record)
{
    return record.HasValue(0) ? record.GetValue(0)->GetChar() : '\0';
}

// Reads them back from the packet, as the download does label by label.
inline void ReadJob(NDcsPacket& packet, Job& job)
{
    // The packet hands out plain NDcsRecord references, so each step rebuilds a temporary of the
    // class that understands the label.
    ForEachRecord(packet, "STATUS",
                  [&](const NDcsRecord& r) { NDcsRecordSTATUS(LineOf(r)).Read(&job.status, &job.statusText); });
    ForEachRecord(packet, "_BEVEL", [&](const NDcsRecord& r) {
        NDcsRecordBEVEL record(LineOf(r));
        // "R" fills the right style, "L" the left one and "B" both; a record naming another side
        // is skipped. For "_BEVEL=B;2;0;9000" the side is 'B', so the left style goes along as the
        // second target instead of null.
        const char side = SideOf(record);
        if (side == 'R' || side == 'B')
            record.Parse(&job.right.style, side == 'B' ? &job.left.style : nullptr);
        else if (side == 'L')
            record.Parse(&job.left.style, nullptr);
    });
    ForEachRecord(packet, "DRILLE", [&](const NDcsRecord& r) {
        NDcsRecordDRILLE record(LineOf(r));
        const char side = SideOf(record);
        // Unlike the bevels, a drill record gets both eyes in either branch, its own side first,
        // and the flag marks a one-sided record: "B" passes right, left, false; "R" passes right,
        // left, true; "L" passes left, right, true.
        if (side == 'R' || side == 'B')
            record.Parse(&job.right.drill, &job.left.drill, side == 'R');
        else if (side == 'L')
            record.Parse(&job.left.drill, &job.right.drill, true);
    });
    ForEachRecord(packet, "DRILLS", [&](const NDcsRecord& r) {
        NDcsRecordDRILLS record(LineOf(r));
        const char side = SideOf(record);
        if (side == 'R' || side == 'B')
            record.Parse(&job.right.sideDrill, side == 'B' ? &job.left.sideDrill : nullptr);
        else if (side == 'L')
            record.Parse(&job.left.sideDrill, nullptr);
    });
    NDcsRecordTRCFMT("TRCFMT").Parse(&packet, &job.right.edgeTrace, &job.left.edgeTrace, &job.right.received,
                                     &job.left.received);
    // Null stands in for the received flags, so those are handed over for the edge traces only.
    NDcsRecordTRCFMT("SHLFFMT").Parse(&packet, &job.right.shelfTrace, &job.left.shelfTrace, nullptr, nullptr);
    ForEachRecord(packet, "LTYPE", [&](const NDcsRecord& r) {
        NDcsRecordLTYPE(LineOf(r)).Read(&job.rightLens.Type, &job.leftLens.Type);
    });
    ForEachRecord(packet, "BEVP", [&](const NDcsRecord& r) {
        NDcsRecordBEVP(LineOf(r)).Read(&job.rightLens.BevelPosition.Type, &job.leftLens.BevelPosition.Type);
    });
    ForEachRecord(packet, "SHLFP", [&](const NDcsRecord& r) {
        NDcsRecordBEVP(LineOf(r)).Read(&job.rightLens.ShelfPostion.Type, &job.leftLens.ShelfPostion.Type);
    });
    // Just the first record of this label is read, and a missing one leaves the angles as they
    // are; the same holds for "_KVZ_GRVA".
    if (const NDcsRecord* r = packet.findRecord("_KVZ_BEVA"))
        NDcsRecordBEVA(LineOf(*r)).Read(&job.rightLens.BevelPosition.EdgeAngle, &job.leftLens.BevelPosition.EdgeAngle);
    if (const NDcsRecord* r = packet.findRecord("_KVZ_GRVA"))
        NDcsRecordBEVA(LineOf(*r)).Read(&job.rightLens.GrooveAngle, &job.leftLens.GrooveAngle);
    // This label fills the same groove angles as "_KVZ_GRVA". It is read later, so where both set
    // an angle, the value from here stays.
    ForEachRecord(packet, "_LBEVEL", [&](const NDcsRecord& r) {
        NDcsRecordLBEVEL record(LineOf(r));
        // The conditional yields a temporary string, which the reference keeps alive to the end of
        // the lambda.
        const std::string& side = record.HasValue(0) ? record.GetValue(0)->Get() : std::string();
        // Whatever does not start with 'R', a missing side included, goes to the left lens,
        // whereas the bevel and drill steps skip an unknown side.
        if (!side.empty() && side[0] == 'R')
            record.Parse('R', &job.rightLens.GrooveAngle);
        else
            record.Parse('L', &job.leftLens.GrooveAngle);
    });
    ForEachRecord(packet, "TIND", [&](const NDcsRecord& r) {
        NDcsRecordINDEX(LineOf(r)).Read(&job.rightLens.TIND, &job.leftLens.TIND);
    });
}

} // namespace DcsTest
