#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NWLanguageDefinition.h"

class NBoolParam;
class NDcsInterpreter;
class NDcsPacket;
class NDcsRecord;
class NParam;
class NStringParam;

namespace NJob
{
class NTray;
}

// Texts of the DCS parser.
class NDcsParser_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsParser_Language();
    void DefineText() override;
};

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

    using MapEntry = std::pair<const std::string, unsigned int>;

    // Drops the characters that file names cannot hold (/ \ : * ? " < > |) from the
    // parameter's text.
    void RemoveSpecialCharacters(NStringParam* param) const;

    // The job download: applies the site rules (when given) to the packet, then
    // reads its labels into the tray, which the caller has cleared. The lenses
    // leave their download state whichever way the download ends. A record the
    // job refuses throws "ERR_LABEL_REFUSED" naming the label, with the refusal
    // as cause; the labels read before it stay applied.
    void Parse(NJob::NTray* tray, NDcsInterpreter* interpreter) const;
    // Reads the first record of the label (else of the alternative label) into one
    // or two parameters by the label's code. Without a record two parameters are
    // emptied and one stays as it is.
    void Parse(const std::string& label, NParam* right, NParam* left, std::string alternative) const;
    // Reads the records of a structured label into the right and left job objects
    // of its kind: edge angles, edge styles, drills, side drills, edge-angle
    // segments, traces (with the eyes' received flags) or step bevels (with the
    // lenses' step-bevel flags). A record the job refuses throws
    // "ERR_LABEL_REFUSED" naming the label, with the refusal as cause.
    void Parse(const std::string& label, void* right, void* left, NBoolParam* rightFlag, NBoolParam* leftFlag) const;
    // The reads of the one-field and the two-field codes; nothing unless the
    // entry's code is the code.
    void ParseNonChiralIfNeeded(unsigned int code, const MapEntry& entry, NDcsRecord* record, NParam* right,
                                NParam* left) const;
    void ParseChiralIfNeeded(unsigned int code, const MapEntry& entry, NDcsRecord* record, NParam* right,
                             NParam* left) const;

    // The job upload: appends the tray's records in the blocker's order; reduced
    // leaves out the lens geometry labels FRNT to SGOCUP. The tray is only read.
    void Parse(const NJob::NTray& tray, bool reduced);
    // Appends the record of a value label built from one or two parameters.
    void Parse(const std::string& label, const NParam* right, const NParam* left);
    // Appends the records of a structured label from the right and left job objects.
    void Parse(const std::string& label, const void* right, const void* left);
    // The writes of the one-field and the two-field codes; nothing unless the
    // entry's code is the code.
    void ParseNonChiralIfNeeded(unsigned int code, const MapEntry& entry, const NParam* param);
    void ParseChiralIfNeeded(unsigned int code, const MapEntry& entry, const std::string& label, const NParam* right,
                             const NParam* left);
    // The labels the blocker asks a lab host for in the definition block of its
    // initialisation, in order.
    static std::vector<std::string> BlockerDefRecords();

    // The radius and angle labels that follow a trace format record of the given
    // (upper-case) label; false, and both texts unchanged, for any other label.
    static bool GetTraceLabels(const std::string& formatLabel, std::string* radiusLabel, std::string* angleLabel);
    // Whether the (upper-case) label carries trace radii ("R", "S", "_S") or trace
    // angles ("A", "SA", "_SA").
    static bool IsTraceRadiusLabel(const std::string& label);
    static bool IsTraceAngleLabel(const std::string& label);

private:
    // The reads of the structured codes, from the label's first record.
    void ParseObjects(const MapEntry& entry, const NDcsRecord* first, void* right, void* left, NBoolParam* rightFlag,
                      NBoolParam* leftFlag) const;

protected:
    // The same for every parser, made once: each packet is a parser.
    const std::map<std::string, unsigned int>& mLabelMap;
    NDcsPacket* mPacket;
    int mTraceFormat;
};
