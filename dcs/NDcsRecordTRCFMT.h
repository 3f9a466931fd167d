#pragma once

#include <string>
#include <vector>

#include "NDcsRecordNonChiral.h"

class NBoolParam;
class NDcsPacket;

namespace NJob
{
class NShape;
class NShapePointValues;
} // namespace NJob

// The format record of a trace ("TRCFMT" for the frame, "SHLFFMT" and "_SHLFFMT"
// for the shelves): format;points;spacing;side;F, followed directly by the radius
// records and, unless the angles are evenly spaced, the angle records.
class NDcsRecordTRCFMT : public NDcsRecordNonChiral
{
public:
    enum NTraceFormat
    {
        FORMAT_DECIMAL = 1,
        FORMAT_ABSOLUTE = 2,
        FORMAT_DIFFERENTIAL = 3,
        FORMAT_PACKED = 4
    };

    // Frame traces whose radii lie outside (0, 45] mm are unusable; shelves are not checked.
    static constexpr double MAX_FRAME_RADIUS = 45.0;

    explicit NDcsRecordTRCFMT(const std::string& line);
    ~NDcsRecordTRCFMT() override;

    // The radius and angle labels that follow this record's label; both texts stay
    // as they are for another label.
    void GetRadiusAndAngleLabels(std::string* radiusLabel, std::string* angleLabel) const;

    // Reads every trace of this record's label from the packet into the shape of the
    // side its format record names ("R" or "B" right, "L" left); either shape and
    // either flag may be null. A received flag is raised when its shape then holds
    // points. When only one side came and both shapes are given, the other shape
    // becomes its mirror image.
    // A point count above the trace cap throws the shape's "ERR_SHAPE_TOO_MANY_POINTS"
    // before any point is made; more values than points throw
    // "ERR_SHAPE_POINT_OUT_OF_RANGE" with the values before them applied; a binary text
    // too short for its points throws the decoder's error.
    void Parse(NDcsPacket* packet, NJob::NShape* right, NJob::NShape* left, NBoolParam* rightReceived,
               NBoolParam* leftReceived);

    // Appends the format record and the radius (and, unless evenly spaced, angle)
    // records of the shape. A binary format outside 2 to 4 throws after the format
    // record was added.
    void FormatShapeData(NDcsPacket* packet, const NJob::NShape* shape, const char* side, NTraceFormat format);

    // "E" evenly spaced, "U" angles running one way round, "C" angles that turn back.
    static std::string SpacingLetter(const NJob::NShape* shape);

    NJob::NShape* mRightShape;
    NJob::NShape* mLeftShape;
    bool mRightGiven;
    bool mLeftGiven;
    // The packet record reached last.
    NDcsRecord* mCurrentRecord;

private:
    // Applies the run of records with the label that follows mCurrentRecord, from
    // point 0 on; the run is passed over without a shape. Gives the index after the
    // last point filled. With values, into those of the shape's new points
    // (NDcsRecordRA::Parse).
    unsigned ParseRun(NDcsPacket* packet, const std::string& label, NJob::NShape* shape, int format,
                      std::vector<NJob::NShapePointValues>* values);
    // The radius run, the check of the frame radii and the angle run (or angles
    // evenly spaced without one) of one trace, into the shape's points or, with
    // values, into those of its new points.
    void ParseTrace(NDcsPacket* packet, const std::string& radiusLabel, const std::string& angleLabel,
                    NJob::NShape* shape, int format, std::vector<NJob::NShapePointValues>* values);
};
