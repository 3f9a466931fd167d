#pragma once

#include <map>
#include <string>

class NDcsPacket;
class NStringParam;

// Connects DCS records with the job tree: the map of the DCS labels this machine
// understands, each with the code that says how its record is read and written.
// Every packet is a parser over itself; other code builds a parser over a packet
// when it needs another trace format.
class NDcsParser
{
public:
    // How a label's record is read and written. Codes 6 and 8 are not given to
    // any label.
    enum DISPATCH_CODE : unsigned int
    {
        CODE_NON_CHIRAL = 0,
        CODE_CHIRAL_ID = 1,
        CODE_NON_CHIRAL_DBL = 2,
        CODE_CHIRAL = 3,
        CODE_CHIRAL_SINGLE = 4,
        CODE_CHIRAL_POWER = 5,
        CODE_TEXT = 7,
        CODE_CHIRAL_SINGLE_TEXT = 9,
        CODE_EDGE_ANGLE = 10,
        CODE_POSITION = 11,
        CODE_LENS_TYPE = 12,
        CODE_EDGE_STYLE = 13,
        CODE_DRILLS = 14,
        CODE_SIDE_DRILLS = 15,
        CODE_EDGE_ANGLE_SEGMENTS = 16,
        CODE_TRACE = 17,
        CODE_INDEX = 18,
        CODE_STATUS = 19,
        CODE_SHELF_HEIGHT = 20
    };

    // The packet is not owned; traceFormat is the TRCFMT format uploads write.
    NDcsParser(NDcsPacket* packet, int traceFormat);
    virtual ~NDcsParser();

    NDcsParser(const NDcsParser&) = delete;
    NDcsParser& operator=(const NDcsParser&) = delete;

    // Keyed by the upper-case label.
    const std::map<std::string, unsigned int>& GetLabelMap() const { return mLabelMap; }

    // Drops the characters that file names cannot hold (/ \ : * ? " < > |) from the
    // parameter's text.
    void RemoveSpecialCharacters(NStringParam* param) const;

    // The radius and angle labels that follow a trace format record of the given
    // (upper-case) label; false, and both texts unchanged, for any other label.
    static bool GetTraceLabels(const std::string& formatLabel, std::string* radiusLabel,
                               std::string* angleLabel);
    // Whether the (upper-case) label carries trace radii ("R", "S", "_S") or trace
    // angles ("A", "SA", "_SA").
    static bool IsTraceRadiusLabel(const std::string& label);
    static bool IsTraceAngleLabel(const std::string& label);

protected:
    std::map<std::string, unsigned int> mLabelMap;
    NDcsPacket* mPacket;
    int mTraceFormat;
};
