/*
 * Keeps the frame's identity and sizes and ties the frame type to the DCS codes in both
 * directions. A type chosen on the right eye is translated through FRAME_CODES into ETYP and FTYP,
 * and an announced code is translated back into a type for both eyes. Both directions run through
 * UpdateObserver, whose own setters can call it again, so the order in which it stores and
 * announces values matters. A loaded frame file also makes the clip-related drill fields of both
 * eyes visible.
 */
#include "NFrame.h"

#include <limits>

#include "NWClassID.h"

namespace NJob
{

namespace
{
constexpr int CODE_LIMIT = std::numeric_limits<int>::max();
constexpr unsigned int CHECK_DBL = 16;
// 21 is 16 + 4 + 1, so a run with one of these three bits includes the codes, while the DBL counts
// only with bit 16.
constexpr unsigned int CHECK_CODES = 21;

// The DCS codes (ETYP, FTYP) of each frame type but "?".
struct FrameCodes
{
    int mFrameType;
    int mEtyp;
    int mFtyp;
};
// A lookup needs both codes: PLASTIC and METAL share ETYP 1, RIMLESS and GROOVE share FTYP 3. The
// pairs are unique, so the table can be read in both directions.
const FrameCodes FRAME_CODES[] = {
    {NEdgeStyle::TYPE_PLASTIC, 1, 1}, {NEdgeStyle::TYPE_METAL, 1, 2},    {NEdgeStyle::TYPE_RIMLESS, 2, 3},
    {NEdgeStyle::TYPE_GROOVE, 3, 3},  {NEdgeStyle::TYPE_CUSTOM, 99, 99},
};

void InitReadOnly(NUIStringParam& param, const char* name, const char* label)
{
    param.Init("", name);
    param.SetUILabel(label);
    param.SetEnabled(false);
}
} // namespace

NFrame_Language::NFrame_Language() : NWLanguageDefinition("NJob", "NFrame") {}

void NFrame_Language::DefineText()
{
    SetText("ERR_MANUFACTURER_INVALID", "The frame manufacturer is invalid.");
    SetText("ERR_MODEL_INVALID", "The frame model is invalid.");
    SetText("ERR_EYE_SIZE_INVALID", "The frame eye size is invalid.");
    SetText("ERR_DBL_INVALID", "The DBL is invalid.");
    SetText("ERR_UPC_INVALID", "The frame UPC is invalid.");
    SetText("ERR_ETYP_INVALID", "The ETYP field is invalid.");
    SetText("ERR_FTYP_INVALID", "The FTYP field is invalid.");
}

NFrame::NFrame(NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NFrame")), mGroup("Frame"), RightEye("RightEye", &mGroup),
      LeftEye("LeftEye", &mGroup)
{
    NFrame_Language texts;
    texts.LoadText();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);

    InitReadOnly(Manufacturer, "Manufacturer", "Mfr");
    InitReadOnly(Model, "Model", "Model");
    EyeSize.Init(0, 0, 80, "EyeSize");
    EyeSize.SetUILabel("EyeSize");
    EyeSize.SetEnabled(false);
    DBL.Init(0.0, 0.0, 40.0, "DBL");
    DBL.SetUILabel("DBL");
    InitReadOnly(UPC, "UPC", "UPC");
    Etyp.Init(0, -CODE_LIMIT, CODE_LIMIT, "Etyp");
    Ftyp.Init(0, -CODE_LIMIT, CODE_LIMIT, "Ftyp");
    DBFileLoaded.Init(false, "DBFileLoaded");
    AttempToLoadChem.Init(false, "AttempToLoadChem");

    // Only these seven become parameters of the group; DBFileLoaded and AttempToLoadChem stay
    // outside it.
    NParam* saved[] = {&Manufacturer, &Model, &EyeSize, &DBL, &UPC, &Etyp, &Ftyp};
    for (NParam* param : saved)
        mGroup.AddParam(param);

    // The left eye's type is not observed, so a change made there alone leaves the codes and the
    // right eye as they are.
    RightEye.mEdgeStyle.Type.AddObserver(this);
    Etyp.AddObserver(this);
    Ftyp.AddObserver(this);
    DBFileLoaded.AddObserver(this);

    mChecks.SetOwner(this);
    mChecks.AddCheck(&Manufacturer, 0, "ERR_MANUFACTURER_INVALID");
    mChecks.AddCheck(&Model, 0, "ERR_MODEL_INVALID");
    mChecks.AddCheck(&EyeSize, 0, "ERR_EYE_SIZE_INVALID");
    mChecks.AddCheck(&DBL, CHECK_DBL, "ERR_DBL_INVALID");
    mChecks.AddCheck(&UPC, 0, "ERR_UPC_INVALID");
    mChecks.AddCheck(&Etyp, CHECK_CODES, "ERR_ETYP_INVALID");
    mChecks.AddCheck(&Ftyp, CHECK_CODES, "ERR_FTYP_INVALID");
}

NFrame::~NFrame()
{
    RightEye.mEdgeStyle.Type.RemoveObserver(this);
    Etyp.RemoveObserver(this);
    Ftyp.RemoveObserver(this);
    DBFileLoaded.RemoveObserver(this);
}

int NFrame::FrameTypeOf(int etyp, int ftyp)
{
    // The pair (1, 2) gives METAL; (1, 3) has no row and gives TYPE_UNKNOWN.
    for (const FrameCodes& codes : FRAME_CODES)
        if (codes.mEtyp == etyp && codes.mFtyp == ftyp)
            return codes.mFrameType;
    return NEdgeStyle::TYPE_UNKNOWN;
}

void NFrame::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &RightEye.mEdgeStyle.Type)
    {
        // A type without a row, such as "?", leaves the codes alone. ETYP is stored silently
        // because announcing it early would pair it with the old FTYP: going from RIMLESS to
        // PLASTIC, (1, 3) would be looked up and found unknown.
        const int frameType = RightEye.mEdgeStyle.Type.GetId();
        for (const FrameCodes& codes : FRAME_CODES)
        {
            if (codes.mFrameType != frameType)
                continue;
            // Only a change of FTYP passes the choice on to the left eye.
            Etyp.SetValueWithoutNotify(codes.mEtyp);
            Ftyp.SetValue(codes.mFtyp);
            break;
        }
    }
    if (subject == &Etyp || subject == &Ftyp)
    {
        // Codes that arrive one after the other may form a pair without a row in between, so id 0
        // is requested until the second one completes the pair.
        const int frameType = FrameTypeOf(Etyp.GetValue(), Ftyp.GetValue());
        RightEye.mEdgeStyle.Type.GoToID(frameType, NListParam::CHANGE_SELECTED);
        LeftEye.mEdgeStyle.Type.GoToID(frameType, NListParam::CHANGE_SELECTED);
    }
    // Only switching the flag on acts; switching it off leaves the fields' visibility as it is.
    if (subject == &DBFileLoaded && DBFileLoaded.GetValue())
    {
        for (NEye* eye : {&RightEye, &LeftEye})
        {
            eye->mDrill.EdgeChemClip.SetVisible(true);
            eye->mDrill.EdgeChemLens.SetVisible(true);
            eye->mDrill.ChemBridgeSize.SetVisible(true);
        }
    }
}

NSetupGroup* NFrame::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NFrame::GetValidCheck() const
{
    return mChecks;
}

} // namespace NJob
