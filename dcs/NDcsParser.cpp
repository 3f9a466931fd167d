#include "NDcsParser.h"

#include "NStringParam.h"

namespace
{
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

struct TraceLabels
{
    const char* mFormat;
    const char* mRadius;
    const char* mAngle;
};

const TraceLabels TRACE_LABELS[] = {
    {"TRCFMT", "R", "A"},
    {"SHLFFMT", "S", "SA"},
    {"_SHLFFMT", "_S", "_SA"},
};
} // namespace

NDcsParser::NDcsParser(NDcsPacket* packet, int traceFormat) : mPacket(packet), mTraceFormat(traceFormat)
{
    for (const LabelEntry& entry : LABELS)
        mLabelMap.emplace(entry.mLabel, entry.mCode);
}

NDcsParser::~NDcsParser() = default;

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

bool NDcsParser::GetTraceLabels(const std::string& formatLabel, std::string* radiusLabel,
                                std::string* angleLabel)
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

bool NDcsParser::IsTraceRadiusLabel(const std::string& label)
{
    for (const TraceLabels& labels : TRACE_LABELS)
    {
        if (label == labels.mRadius)
            return true;
    }
    return false;
}

bool NDcsParser::IsTraceAngleLabel(const std::string& label)
{
    for (const TraceLabels& labels : TRACE_LABELS)
    {
        if (label == labels.mAngle)
            return true;
    }
    return false;
}
