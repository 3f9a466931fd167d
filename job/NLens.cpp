/*
 * Holds the lens data of one eye, from material, sizes and curves to the DCS fields, and keeps the
 * dependent values in step. Initialize sets everything up in fixed stages; afterwards an announced
 * change reaches UpdateObserver, which works out diameter, lens type, frame-to-block offsets or PD
 * from it. While DownloadingFromJob is on this work waits, and it is caught up when the flag goes
 * off. The same fields can also show the data of a clip-on: the first switch backs up the lens's
 * own values, and mShowsClipData records that this backup is the one to restore.
 */
#include "NLens.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>

#include "NListItem.h"
#include "NShapeClear.h"
#include "NUIParam.h"
#include "NWClassID.h"

namespace NJob
{

namespace
{

constexpr int INT_LIMIT = std::numeric_limits<int32_t>::max();
constexpr double DCS_LIMIT = 30.0;
constexpr double DEFAULT_INDEX = 1.53;
constexpr unsigned int FORMAT_OPTIONS_SIZE = 1;
constexpr unsigned int DCS_CHECK_MASK = 16;
// Check entry of the front base curve while the clip data is shown.
constexpr unsigned int CLIP_CHECK_MASK = 4;
// The id is the key of the text and also part of what RemoveClipCheck matches, so defining, adding
// and removing must share this constant.
const char* const CLIP_CHECK_ID = "ERR_FRNT_INVALID";
// The clip's fixed blank.
constexpr double CLIP_DIAMETER = 80.0;
constexpr double CLIP_THICKNESS = 3.0;
const char* const READER_CLIP = "Reader";
// Serves as default and lower limit of LMATTYPE and LMATID and as the id of the "?" material, so
// all three express "unknown" alike.
constexpr int MATERIAL_UNKNOWN = -1;
constexpr int BLOCK_METHOD_HIDDEN = 4;
constexpr int DEFAULT_FITTING_CROSS_HEIGHT = 4;
const char* const EMPTY_SIZES = "A: B: C:";

// The DCS decentration and prescription fields, in the order they are saved and
// their texts are defined. The first ten texts end with a full stop.
struct DcsField
{
    // A pointer to member lets one static table serve every lens object; this->* binds a row to
    // the lens at hand.
    NDoubleParam NLens::*mParam;
    const char* mName;
    const char* mId;
    unsigned int mMask; // 0: no check entry
};

// Initialising, registering, checking, clearing and the texts all walk this table, so a new field
// needs a member and a row. A row inserted among the first ten pushes another one out of the group
// whose texts end with a full stop.
const DcsField DCS_FIELDS[] = {
    {&NLens::BCOCIN, "BCOCIN", "ERR_BCOCIN_INVALID", 0},
    {&NLens::BCOCUP, "BCOCUP", "ERR_BCOCUP_INVALID", 0},
    {&NLens::FBOCIN, "FBOCIN", "ERR_FBOCIN_INVALID", 0},
    {&NLens::FBOCUP, "FBOCUP", "ERR_FBOCUP_INVALID", 0},
    {&NLens::FBERIN, "FBERIN", "ERR_FBERIN_INVALID", DCS_CHECK_MASK},
    {&NLens::FBERUP, "FBERUP", "ERR_FBERUP_INVALID", DCS_CHECK_MASK},
    {&NLens::FBSGIN, "FBSGIN", "ERR_FBSGIN_INVALID", 0},
    {&NLens::FBSGUP, "FBSGUP", "ERR_FBSGUP_INVALID", 0},
    {&NLens::SGOCIN, "SGOCIN", "ERR_SGOCIN_INVALID", DCS_CHECK_MASK},
    {&NLens::SGOCUP, "SGOCUP", "ERR_SGOCUP_INVALID", DCS_CHECK_MASK},
    {&NLens::TIND, "TIND", "ERR_TIND_INVALID", DCS_CHECK_MASK},
    {&NLens::EROCIN, "EROCIN", "ERR_EROCIN_INVALID", DCS_CHECK_MASK},
    {&NLens::EROCUP, "EROCUP", "ERR_EROCUP_INVALID", DCS_CHECK_MASK},
    {&NLens::ERDRIN, "ERDRIN", "ERR_ERDRIN_INVALID", DCS_CHECK_MASK},
    {&NLens::ERDRUP, "ERDRUP", "ERR_ERDRUP_INVALID", DCS_CHECK_MASK},
    {&NLens::ERNRIN, "ERNRIN", "ERR_ERNRIN_INVALID", DCS_CHECK_MASK},
    {&NLens::ERNRUP, "ERNRUP", "ERR_ERNRUP_INVALID", DCS_CHECK_MASK},
    {&NLens::ADD, "ADD", "ERR_ADD_INVALID", DCS_CHECK_MASK},
    {&NLens::ADD2, "ADD2", "ERR_ADD2_INVALID", DCS_CHECK_MASK},
    {&NLens::LDDRSPH, "LDDRSPH", "ERR_LDDRSPH_INVALID", DCS_CHECK_MASK},
    {&NLens::LDDRCYL, "LDDRCYL", "ERR_LDDRCYL_INVALID", DCS_CHECK_MASK},
    {&NLens::LDNRSPH, "LDNRSPH", "ERR_LDNRSPH_INVALID", DCS_CHECK_MASK},
    {&NLens::LDNRCYL, "LDNRCYL", "ERR_LDNRCYL_INVALID", DCS_CHECK_MASK},
    {&NLens::LDSPH, "LDSPH", "ERR_LDSPH_INVALID", DCS_CHECK_MASK},
    {&NLens::LDCYL, "LDCYL", "ERR_LDCYL_INVALID", DCS_CHECK_MASK},
    {&NLens::LDADD, "LDADD", "ERR_LDADD_INVALID", DCS_CHECK_MASK},
    {&NLens::BCSGIN, "BCSGIN", "ERR_BCSGIN_INVALID", 0},
    {&NLens::BCSGUP, "BCSGUP", "ERR_BCSGUP_INVALID", 0},
    {&NLens::FCOCIN, "FCOCIN", "ERR_FCOCIN_INVALID", DCS_CHECK_MASK},
    {&NLens::FCOCUP, "FCOCUP", "ERR_FCOCUP_INVALID", DCS_CHECK_MASK},
    {&NLens::FBFCIN, "FBFCIN", "ERR_FBFCIN_INVALID", DCS_CHECK_MASK},
    {&NLens::FBFCUP, "FBFCUP", "ERR_FBFCUP_INVALID", DCS_CHECK_MASK},
    {&NLens::ERSGIN, "ERSGIN", "ERR_ERSGIN_INVALID", DCS_CHECK_MASK},
    {&NLens::ERSGUP, "ERSGUP", "ERR_ERSGUP_INVALID", DCS_CHECK_MASK},
};
constexpr size_t DCS_TEXTS_WITH_STOP = 10;

// TIND is singled out because its range is 1 to 2: the 0.0 that the other rows start with and are
// cleared to would lie outside its limits.
bool IsTind(const DcsField& field)
{
    return field.mParam == &NLens::TIND;
}

// A value whose emptiness leaves it valid, in mm.
void InitOptionalLength(NUIDoubleParam& param, double min, double max, const char* name)
{
    param.Init(0.0, min, max, name);
    param.SetEmptyMeansInvalid(false);
    param.SetUnit(NUIParam::UNIT_MM);
}

void InitLabelled(NUIDoubleParam& param, double min, double max, const char* name, const char* label)
{
    param.Init(0.0, min, max, name);
    param.SetUILabel(label);
}

void InitSize(NUIDoubleParam& param, double min, double max, const char* name)
{
    param.Init(0.0, min, max, name);
    param.SetUnit(NUIParam::UNIT_MM);
    param.SetFormatOptions(FORMAT_OPTIONS_SIZE);
}

void AddItem(NListParam& list, const char* label, int id, bool enabled = true)
{
    list.AddItem(new NListItem(label, "", id, enabled, nullptr));
}

} // namespace

NLens_Language::NLens_Language() : NWLanguageDefinition("NJob", "NLens") {}

void NLens_Language::DefineText()
{
    SetText("ERR_MANUFACTURER_INVALID", "The lens manufacturer is invalid.");
    SetText("ERR_NAME_INVALID", "The lens name is invalid.");
    SetText("ERR_TYPE_INVALID", "The lens type is invalid.");
    SetText("ERR_INDEX_INVALID", "The lens index is invalid.");
    SetText("ERR_AR_INVALID", "The lens AR option is invalid.");
    SetText("ERR_THICK_INVALID", "The lens thick option is invalid.");
    SetText("ERR_POLARIZED_INVALID", "The lens polarized option is invalid.");
    SetText("ERR_GRADIENT_TINTED_INVALID", "The lens gradient tinted option is invalid.");
    SetText("ERR_TINT_INVALID", "The lens tint is invalid.");
    SetText("ERR_THICKNESS_INVALID", "The lens thickness is invalid.");
    SetText("ERR_DIAMETER_INVALID", "The lens diameter is invalid.");
    SetText("ERR_CRIB_INVALID", "The Crib ammount is invalid.");
    SetText("ERR_SPHERE_INVALID", "The lens sphere is invalid.");
    SetText("ERR_CYLINDER_INVALID", "The lens cylinder is invalid.");
    SetText("ERR_POLISH_INVALID", "The lens polish option is invalid.");
    SetText("ERR_FRONT_SB_INVALID", "The lens front safety bevel option is invalid.");
    SetText("ERR_FRONT_SB_WIDTH_INVALID", "The lens front safety bevel width is invalid.");
    SetText("ERR_BACK_SB_INVALID", "The lens back safety bevel option is invalid.");
    SetText("ERR_BACK_SB_WIDTH_INVALID", "The lens back safety bevel width is invalid.");
    SetText("ERR_BOX_SIZE_INVALID", "The lens box size is invalid.");
    SetText("ERR_CIRC_SIZE_INVALID", "The lens circumference size is invalid.");
    SetText("ERR_LMATTYPE_INVALID", "The DCS field LMATTYPE is invalid.");
    SetText("ERR_LMATID_INVALID", "The DCS field LMATID is invalid.");
    SetText("ERR_MATERIAL_INVALID", "The lens material is invalid.");
    SetText("ERR_IPD_INVALID", "The far PD is invalid.");
    SetText("ERR_NPD_INVALID", "The near PD is invalid.");
    SetText("ERR_PD_INVALID", "The PD is invalid.");
    SetText("ERR_OCHT_INVALID", "The OC Height is invalid.");
    SetText("ERR_SEGHT_INVALID", "The Segment Height is invalid.");
    // Counts rows so that the first ten texts get their full stop: SGOCUP at position 9 still has
    // one, TIND at position 10 has none.
    size_t position = 0;
    for (const DcsField& field : DCS_FIELDS)
    {
        std::string text = std::string("The lens ") + field.mName + " is invalid";
        if (position++ < DCS_TEXTS_WITH_STOP)
            text += ".";
        if (field.mParam == &NLens::ERNRUP)
            text = "THe lens ERNRUP is invalid";
        SetText(field.mId, text.c_str());
    }
    SetText(CLIP_CHECK_ID, "The lens Front Curve is invalid");
}

// The backup curves are built with a null parent, unlike FrontCurve and BackCurve, so they do not
// hang in the lens's group.
NLens::NLens(const char* name, NSetupGroup* parent, NDoubleParam* frameDBL)
    : NWLanguage(NUtils::NWClassID("NJob", "NLens")), mGroup(name), FrontCurve(true, "FrontCurve", &mGroup),
      BackCurve(false, "BackCurve", &mGroup), mBackupFrontCurve(true, "BackupBackCurve", nullptr),
      mBackupBackCurve(false, "BackupBackCurve", nullptr), mBackupThickness(0.0), mBackupDiameter(0.0),
      mBackupMaterialId(0), EdgeShape("EdgeShape", &mGroup), BevelPosition("BevelPosition", &mGroup),
      ShelfShape("ShelfShape", &mGroup), ShelfPostion("ShelfPostion", &mGroup), GrooveAngle("GrooveAngle", &mGroup),
      mFrameDBL(frameDBL), mShowsClipData(false)
{
    NLens_Language texts;
    texts.LoadText();
    // Both shape pointers are set before Clear and AddObservers run, so that these calls find them
    // in place.
    ShelfPostion.mShelfShape = &ShelfShape;
    ShelfPostion.mEdgeShape = &EdgeShape;
    ShelfPostion.Clear();
    ShelfPostion.AddObservers();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);
    Initialize();
}

NLens::~NLens()
{
    // This list must match the subjects observed in InitializeParameters (Type, DCSLType, SegType)
    // and in StartObserving. A subject added there belongs here too, or it would keep a pointer to
    // this lens while the members are being destroyed.
    NObservable* observed[] = {
        &Type,        &DCSLType,           &SegType, &FBOCIN, &FBOCUP, &BCOCIN, &BCOCUP, &FCOCIN, &FCOCUP, &IPD, &NPD,
        &EdgeShape.B, &DownloadingFromJob, &Crib};
    for (NObservable* subject : observed)
        subject->RemoveObserver(this);
}

void NLens::Initialize()
{
    // The stages build on each other: parameters get names and limits before they are registered
    // and checked, and Decentration gets its pointers before the fields it depends on are
    // observed. Observing those fields comes last, so their starting values do not set off any
    // derivation.
    mChecks.SetOwner(this);
    InitializeParameters();
    RegisterParameters();
    RegisterChecks();
    WireDecentration();
    StartObserving();
}

void NLens::InitializeParameters()
{
    DownloadingFromJob.Init(false, "DownloadingFromJob");
    Manufacturer.Init("", "Manufacturer");
    Name.Init("", "Name");
    Type.Init(0, 0, INT_LIMIT, "Type");
    Index.Init(DEFAULT_INDEX, 0.0, 2.0, "Index");
    AR.Init(false, "AR");
    AR.SetUILabel("AR");
    Thick.Init(false, "Thick");
    Thick.SetUILabel("Thick");
    Polarized.Init(false, "Polarized");
    GradientTinted.Init(false, "GradientTinted");
    Tint.Init("", "Tint");

    InitOptionalLength(Thickness, 0.0, 30.0, "Thickness");
    Thickness.SetUILabel("Thickness");
    InitOptionalLength(Diameter, 0.0, 100.0, "Diameter");
    Diameter.SetUILabel("Diameter");

    BlockMethodList.SetName("BlockMethodList");
    AddItem(BlockMethodList, "SV Frame Center", 1);
    AddItem(BlockMethodList, "SV Optical Center", 2);
    AddItem(BlockMethodList, "BF Frame Center", 3);
    AddItem(BlockMethodList, "(Hidden)", BLOCK_METHOD_HIDDEN, false);
    AddItem(BlockMethodList, "Round Frame Center", 5);
    AddItem(BlockMethodList, "Round Optical Center", 6);
    AddItem(BlockMethodList, "Fitting Cross", 7);
    AddItem(BlockMethodList, "Engravings", 8);
    BlockMethodList.GoToID(1, NListParam::CHANGE_SELECTED);
    BlockMethodList.SetUILabel("Block Method");

    ZOffset.Init(0.0, -100.0, 100.0, "ZOffset");
    // The range reaches below zero because ApplyCrib takes a negative crib as an amount to remove
    // from the diameter.
    InitOptionalLength(Crib, -100.0, 100.0, "Crib");
    InitOptionalLength(BlankToBlockX, -45.0, 45.0, "BlankToBlockX");
    BlankToBlockX.SetUILabel("DX");
    InitOptionalLength(BlankToBlockY, -45.0, 45.0, "BlankToBlockY");
    BlankToBlockY.SetUILabel("DY");
    InitOptionalLength(FrameToBlockX, -45.0, 45.0, "FrameToBlockX");
    InitOptionalLength(FrameToBlockY, -45.0, 45.0, "FrameToBlockY");
    Sphere.Init(0.0, -DCS_LIMIT, DCS_LIMIT, "Sphere");
    Cylinder.Init(0.0, -DCS_LIMIT, DCS_LIMIT, "Cylinder");

    Polish.Init(false, "Polish");
    Polish.SetUILabel("Polish");
    FrontSB.Init(false, "FrontSB");
    FrontSBWidth.Init(0.0, 0.0, 3.0, "FrontSBWidth");
    BackSB.Init(false, "BackSB");
    StepBevel.Init(false, "StepBevel");
    BackSBWidth.Init(0.0, 0.0, 3.0, "BackSBWidth");
    BackSBWidth.SetUILabel("BSB");
    BackSBWidth.SetVisible(true);

    InitSize(BoxSize, -40.0, 260.0, "BoxSize");
    InitSize(CircSize, -100.0, 260.0, "CircSize");
    InitSize(UserBoxSize, -40.0, 260.0, "UserBoxSize");
    UserBoxSize.SetEmptyMeansInvalid(false);
    UserBoxSize.SetUILabel("Box");
    InitSize(UserCircSize, -100.0, 260.0, "UserCircSize");
    UserCircSize.SetEmptyMeansInvalid(false);
    UserCircSize.SetUILabel("Circ");
    UserCircSize.SetVisible(false);
    InitSize(UserShelfBoxSize, -40.0, 260.0, "UserShelfBoxSize");
    UserShelfBoxSize.SetEmptyMeansInvalid(false);
    ChemistrieClipBoxAdj.Init(0.0, -10.0, 10.0, "ChemistrieClipBoxAdj");

    LMATTYPE.Init(MATERIAL_UNKNOWN, MATERIAL_UNKNOWN, INT_LIMIT, "LMATTYPE");
    LMATID.Init(MATERIAL_UNKNOWN, MATERIAL_UNKNOWN, INT_LIMIT, "LMATID");
    Material.SetName("Material");
    // The placeholder is disabled and has id -1, the id ClearLens goes back to.
    AddItem(Material, "?", MATERIAL_UNKNOWN, false);
    Material.SetUILabel("Material");

    InitLabelled(IPD, 0.0, 80.0, "IPD", "Distance PD");
    InitLabelled(NPD, 0.0, 80.0, "NPD", "NPD");
    InitLabelled(PD, 0.0, 80.0, "PD", "PD");
    InitLabelled(OCHT, 0.0, 80.0, "OCHT", "OC Height");
    InitLabelled(SEGHT, 0.0, 80.0, "SEGHT", "Seg Height");
    InitLabelled(SEGWIDTH, 0.0, 80.0, "SEGWIDTH", "Seg Width");

    SegType.SetName("SegType");
    // These ids lie above the low byte that SelectDCSLType and GetPD keep of Type, so a Type of
    // 0x4002 still reads as type 2 there.
    AddItem(SegType, "Flat Top", 0x4000);
    AddItem(SegType, "Curve Top", 0x1000);
    AddItem(SegType, "Round ", 0x8000);
    AddItem(SegType, "Executive ", 0x2000);
    SegType.SetUILabel("Segment Type");

    for (const DcsField& field : DCS_FIELDS)
    {
        if (IsTind(field))
            TIND.Init(DEFAULT_INDEX, 1.0, 2.0, field.mName);
        else
            (this->*field.mParam).Init(0.0, -DCS_LIMIT, DCS_LIMIT, field.mName);
    }
    Recut.Init(false, "Recut");
    ChemClipRecut.Init(false, "ChemClipRecut");
    Finished.Init(false, "Finished");
    RecutCounter.Init(0, 0, INT_LIMIT, "RecutCounter");

    FittingCrossHeight.Init(DEFAULT_FITTING_CROSS_HEIGHT, 0, 10, "FittingCrossHeight");
    FittingCrossHeight.SetUILabel("Fitting Cross Height");
    // The backup flags bear the names of the live flags. RegisterParameters leaves them out of the
    // group, so the names do not meet there.
    mBackupPolish.Init(false, "Polish");
    mBackupFrontSB.Init(false, "FrontSB");
    mBackupBackSB.Init(false, "BackSB");
    CPID.Init(0, 0, INT_LIMIT, "CPID");
    ForceInitialProbing.Init(false, "ForceInitialProbing");
    ABCSize.Init(EMPTY_SIZES, "ABCSize");
    ABCSize.SetUILabel("Sizes");
    ABCSize.SetEnabled(false);
    DCSLType.SetName("DCSLType");
    DCSLType.SetUILabel("Type");

    Type.AddObserver(this);
    DCSLType.AddObserver(this);
    SegType.AddObserver(this);
    mBackupFrontSB.SetEmpty(true);
    mBackupBackSB.SetEmpty(true);

    // A new front surface has its axis and prism given (0); only the curves are unset.
    FrontCurve.LayoutAxis.SetValue(0.0);
    FrontCurve.Prism.SetValue(0.0);
    FrontCurve.PrismAxis.SetValue(0.0);
    BackCurve.BaseCurve.SetFormatOptions(FORMAT_OPTIONS_SIZE);
    BackCurve.CrossCurve.SetFormatOptions(FORMAT_OPTIONS_SIZE);
}

void NLens::RegisterParameters()
{
    // The order here, followed by the DCS table, CPID and RecutCounter, is the order of
    // registration. The block method, DCSLType, SegType, StepBevel and the recut and finished
    // flags are not registered and so do not travel with the group.
    NParam* leading[] = {&Manufacturer,
                         &Name,
                         &Type,
                         &Index,
                         &AR,
                         &Thick,
                         &Polarized,
                         &GradientTinted,
                         &Tint,
                         &Thickness,
                         &ZOffset,
                         &Diameter,
                         &Crib,
                         &BlankToBlockX,
                         &BlankToBlockY,
                         &FrameToBlockX,
                         &FrameToBlockY,
                         &Sphere,
                         &Cylinder,
                         &Polish,
                         &FrontSB,
                         &FrontSBWidth,
                         &BackSB,
                         &BackSBWidth,
                         &BoxSize,
                         &CircSize,
                         &UserBoxSize,
                         &UserCircSize,
                         &UserShelfBoxSize,
                         &ChemistrieClipBoxAdj,
                         &LMATTYPE,
                         &LMATID,
                         &Material,
                         &IPD,
                         &NPD,
                         &PD,
                         &OCHT,
                         &SEGHT,
                         &SEGWIDTH};
    for (NParam* param : leading)
        mGroup.AddParam(param);
    for (const DcsField& field : DCS_FIELDS)
        mGroup.AddParam(&(this->*field.mParam));
    mGroup.AddParam(&CPID);
    mGroup.AddParam(&RecutCounter);
}

void NLens::RegisterChecks()
{
    struct Check
    {
        const NParam* mParam;
        unsigned int mMask;
        const char* mId;
    };
    // Masks are sets of bits: 48 is 32 + 16 and 36 is 32 + 4. A run with 32 therefore asks for
    // thickness, diameter and material but not for the manufacturer, which has only 16. Order
    // matters too, because a run reports the first failure it meets.
    const Check checks[] = {
        {&Manufacturer, 16, "ERR_MANUFACTURER_INVALID"},
        {&Name, 16, "ERR_NAME_INVALID"},
        {&Type, 16, "ERR_TYPE_INVALID"},
        {&Index, 48, "ERR_INDEX_INVALID"},
        {&AR, 0, "ERR_AR_INVALID"},
        {&Thick, 0, "ERR_THICK_INVALID"},
        {&Polarized, 16, "ERR_POLARIZED_INVALID"},
        {&GradientTinted, 16, "ERR_GRADIENT_TINTED_INVALID"},
        {&Tint, 16, "ERR_TINT_INVALID"},
        {&Thickness, 48, "ERR_THICKNESS_INVALID"},
        {&Diameter, 32, "ERR_DIAMETER_INVALID"},
        {&Crib, 0, "ERR_CRIB_INVALID"},
        {&Sphere, 48, "ERR_SPHERE_INVALID"},
        {&Cylinder, 48, "ERR_CYLINDER_INVALID"},
        {&Polish, 0, "ERR_POLISH_INVALID"},
        {&FrontSB, 0, "ERR_FRONT_SB_INVALID"},
        {&BackSB, 0, "ERR_BACK_SB_INVALID"},
        {&BoxSize, 0, "ERR_BOX_SIZE_INVALID"},
        {&CircSize, 0, "ERR_CIRC_SIZE_INVALID"},
        {&LMATTYPE, 32, "ERR_LMATTYPE_INVALID"},
        {&LMATID, 32, "ERR_LMATID_INVALID"},
        {&Material, 36, "ERR_MATERIAL_INVALID"},
        {&IPD, 16, "ERR_IPD_INVALID"},
        {&NPD, 16, "ERR_NPD_INVALID"},
        {&PD, 0, "ERR_PD_INVALID"},
        {&OCHT, 16, "ERR_OCHT_INVALID"},
        {&SEGHT, 16, "ERR_SEGHT_INVALID"},
    };
    for (const Check& check : checks)
        mChecks.AddCheck(check.mParam, check.mMask, check.mId);
    // Rows with mask 0 get no entry at all, whereas the mask-0 entries above are added but can
    // never make a run throw.
    for (const DcsField& field : DCS_FIELDS)
        if (field.mMask != 0)
            mChecks.AddCheck(&(this->*field.mParam), field.mMask, field.mId);
}

void NLens::WireDecentration()
{
    // Any name containing "Right" counts as right here, while GetFrameToBlockX compares with the
    // whole name "RightLens". A renamed group must suit both tests.
    Decentration.mIsRight = mGroup.GetName().find("Right") != std::string::npos;
    // Decentration receives addresses and not copies, so it works on the lens's live fields. The
    // DBL belongs to someone else and must stay alive as long as it is used through this pointer.
    Decentration.mBlankToBlockX = &BlankToBlockX;
    Decentration.mBlankToBlockY = &BlankToBlockY;
    Decentration.mIPD = &IPD;
    Decentration.mNPD = &NPD;
    Decentration.mDBL = mFrameDBL;
    Decentration.mOCHT = &OCHT;
    Decentration.mSEGHT = &SEGHT;
    Decentration.mBCSGIN = &BCSGIN;
    Decentration.mBCSGUP = &BCSGUP;
    Decentration.mBCOCIN = &BCOCIN;
    Decentration.mBCOCUP = &BCOCUP;
    Decentration.mFBOCIN = &FBOCIN;
    Decentration.mFBOCUP = &FBOCUP;
    Decentration.mFBSGIN = &FBSGIN;
    Decentration.mFBSGUP = &FBSGUP;
}

void NLens::StartObserving()
{
    NObservable* observed[] = {
        &FBOCIN, &FBOCUP, &BCOCIN, &BCOCUP, &FCOCIN, &FCOCUP, &IPD, &NPD, &EdgeShape.B, &DownloadingFromJob, &Crib};
    for (NObservable* subject : observed)
        subject->AddObserver(this);
}

// Crib takes a route of its own and returns early, Type first selects the DCS lens type, and the
// other subjects go straight to UpdateDerivedValues. SetValue calls made on the way can enter this
// method again with another subject.
void NLens::UpdateObserver(NObservable* subject, void*)
{
    // A download fills many fields; the derived values follow once it ends.
    if (DownloadingFromJob.GetValue())
        return;
    // The flag is itself observed. When it goes off, its value is already false, so the guard
    // above lets this call through and the waiting work is done here.
    if (subject == &DownloadingFromJob)
    {
        // Last the frame-centre fields, which the download sets while the lens does
        // not listen (as the job brings them, or as the tray works them out from a
        // height): the entry follows them from here.
        NParam* derivedFrom[] = {&Type, &IPD, &NPD, &EdgeShape.B, &Crib, &FCOCIN, &FCOCUP};
        for (NParam* param : derivedFrom)
        {
            // Each round enters this method again with the parameter as subject, as if it had just
            // changed: Crib goes through ApplyCrib, Type through SelectDCSLType, IPD and NPD
            // through GetPD.
            param->SetChanged(nullptr);
            param->NotifyObservers();
        }
    }
    else if (subject == &Crib)
    {
        // Returning here keeps a crib change away from UpdateDerivedValues, which would otherwise
        // mark both decentration offsets as given.
        ApplyCrib();
        return;
    }
    else if (subject == &Type)
    {
        SelectDCSLType();
    }
    UpdateDerivedValues(subject);
}

void NLens::ApplyCrib()
{
    // A negative crib is an allowance: -5 on a diameter of 70 gives 65. A positive one is the new
    // diameter itself, so 60 gives 60, and 0 changes nothing.
    double crib = Crib.GetValue();
    if (crib < 0.0)
    {
        Diameter.SetValue(Diameter.GetValue() + crib);
        // Read again because setting the diameter can reach observers that change the crib in the
        // meantime.
        crib = Crib.GetValue();
    }
    if (crib > 0.0)
        Diameter.SetValue(crib);
}

void NLens::SelectDCSLType()
{
    // Only the low byte holds the lens type. Types 2, 3 and 5 all count as multifocal, and for a
    // type not named here, such as 0, the selection stays where it is.
    const int type = Type.GetValue() & 0xFF;
    if (type == DCS_SINGLE_VISION || type == DCS_PROGRESSIVE)
        DCSLType.GoToID(type, NListParam::CHANGE_SELECTED);
    else if (type == 2 || type == 3 || type == 5)
        DCSLType.GoToID(DCS_MULTIFOCAL, NListParam::CHANGE_SELECTED);
    // Announced on every call, so observers are told even when the selection did not move.
    DCSLType.SetChanged(nullptr);
    DCSLType.NotifyObservers();
}

void NLens::UpdateDerivedValues(NObservable* subject)
{
    // A job being loaded leaves its offsets to the tray, which derives them from
    // the job's labels once the job is complete.
    if (!Decentration.mAwaitingLabels)
    {
        // Outside a loading job, any subject that gets this far marks both offsets as given, even
        // if it is not a decentration field itself.
        Decentration.mDxGiven = true;
        Decentration.mDyGiven = true;
    }
    if (subject == &FCOCIN || subject == &BCOCIN)
    {
        // The field that changed supplies the entry, but FrameToBlockX is worked out from FCOCIN
        // and FBOCIN whichever of the two it was. The argument true stands for the in/out
        // direction, false below for up/down.
        Decentration.FollowField(true, (subject == &FCOCIN ? FCOCIN : BCOCIN).GetValue());
        FrameToBlockX.SetValue(GetFrameToBlockX());
    }
    else if (subject == &FCOCUP || subject == &BCOCUP)
    {
        Decentration.FollowField(false, (subject == &FCOCUP ? FCOCUP : BCOCUP).GetValue());
        // The vertical offset has the same sign for both lenses: FCOCUP 3 and FBOCUP 1 give 2 on
        // either side, whereas GetFrameToBlockX negates the right lens.
        FrameToBlockY.SetValue(FCOCUP.GetValue() - FBOCUP.GetValue());
    }
    else if (subject == &Type || subject == &IPD || subject == &NPD)
    {
        // PD is not among the lens's observed fields, so setting it does not lead back here.
        PD.SetValue(GetPD());
    }
}

double NLens::GetPD() const
{
    // With an IPD of 64 and an NPD of 61, type 2 gives 61 and type 1 gives 64. If only one
    // distance is valid it is used whatever the type, and if neither is, the default of IPD is
    // returned.
    const int type = Type.GetValue() & 0xFF;
    const bool nearType = type == 2 || type == 3 || type == 5 || type == 6 || type == 7;
    if (IPD.IsValid())
        return NPD.IsValid() && nearType ? NPD.GetValue() : IPD.GetValue();
    return NPD.IsValid() ? NPD.GetValue() : IPD.GetDefaultValue();
}

double NLens::GetFrameToBlockX() const
{
    // FCOCIN 5 and FBOCIN 2 give 3, and -3 for the lens whose group is named exactly "RightLens".
    const double d = FCOCIN.GetValue() - FBOCIN.GetValue();
    return mGroup.GetName() == "RightLens" ? -d : d;
}

void NLens::SetFrameToBlockX(double value)
{
    std::cout << "SetFrameToBlockX " << value << std::endl;
    // The value is stored as FCOCIN. FrameToBlockX is then worked out from it, with FBOCIN
    // included, when the change comes back through UpdateObserver.
    FCOCIN.SetValue(value);
}

void NLens::SetFrameToBlockY(double value)
{
    std::cout << "SetFrameToBlockY " << value << std::endl;
    FCOCUP.SetValue(value);
}

void NLens::SetDecentrationInvalid()
{
    NParam* labels[] = {&BCOCIN, &BCOCUP, &FBOCIN, &FBOCUP, &FBSGIN, &FBSGUP, &BCSGIN, &BCSGUP};
    for (NParam* label : labels)
        label->SetEmpty(true);
    Decentration.InOut.SetValue(0.0);
    Decentration.UpDown.SetValue(0.0);
    // Cleared only after the fields above are emptied and zeroed, because announcements from those
    // setters can pass through UpdateDerivedValues and mark the offsets as given.
    Decentration.mDxGiven = false;
    Decentration.mDyGiven = false;
    // From here on UpdateDerivedValues leaves the two "given" flags alone, so later changes do not
    // count as given offsets while the labels are awaited.
    Decentration.mAwaitingLabels = true;
    Decentration.mDxFromLabels = false;
    Decentration.mDyFromLabels = false;
}

void NLens::ApplyFixedRule(NEdgeAngle& angle)
{
    // The modifier is shown only for a fixed angle. The item count is tested first, so an empty
    // type list hides it without being asked for an id.
    angle.Modifier.SetVisible(angle.Type.GetNumberOfItems() > 0 && angle.Type.GetId() == NEdgeAngle::TYPE_FIXED);
}

void NLens::UpdateFieldVisibility(int edgeStyle)
{
    // A style without a case here leaves every field as visible as it was.
    switch (edgeStyle)
    {
    case EDGE_PLASTIC:
    case EDGE_METAL:
        BevelPosition.Type.SetVisible(true);
        BevelPosition.Curve.SetVisible(true);
        BevelPosition.Modifier.SetVisible(true);
        GrooveAngle.Type.SetVisible(false);
        GrooveAngle.Modifier.SetVisible(false);
        // Runs after the bevel fields have been switched on, so BevelPosition's own rules have the
        // last word on what stays visible.
        BevelPosition.UpdateFieldVisibility();
        ApplyFixedRule(BevelPosition.EdgeAngle);
        break;
    case EDGE_RIMLESS:
        // The bevel fields are switched off and BevelPosition's own visibility rules are not run
        // afterwards, since they could bring fields back.
        BevelPosition.Type.SetVisible(false);
        BevelPosition.Curve.SetVisible(false);
        BevelPosition.Modifier.SetVisible(false);
        GrooveAngle.Type.SetVisible(false);
        GrooveAngle.Modifier.SetVisible(false);
        ApplyFixedRule(BevelPosition.EdgeAngle);
        // A rimless edge has no bevel for the step to follow.
        if (ShelfPostion.Type.GetListItem(-1) != nullptr && ShelfPostion.Type.GetId() == NBevel::POSITION_BEVEL)
            ShelfPostion.Type.GoToID(NBevel::POSITION_FIXED, NListParam::CHANGE_SELECTED);
        break;
    case EDGE_GROOVE:
        BevelPosition.Type.SetVisible(true);
        BevelPosition.Curve.SetVisible(true);
        GrooveAngle.Type.SetVisible(true);
        GrooveAngle.Modifier.SetVisible(true);
        BevelPosition.UpdateFieldVisibility();
        ApplyFixedRule(BevelPosition.EdgeAngle);
        // Overrides the visibility set for the groove modifier a few lines up: it stays only if
        // the groove angle's type is fixed.
        ApplyFixedRule(GrooveAngle);
        break;
    default:
        break;
    }
}

// Returns the lens to its starting state for the next job. The setters may announce their changes,
// so UpdateObserver can work on half-cleared data meanwhile; this is why derived fields are zeroed
// again after the fields they come from.
void NLens::ClearLens()
{
    // The entry follows the cleared fields again.
    Decentration.mDxFromLabels = false;
    Decentration.mDyFromLabels = false;
    Manufacturer.SetValue("");
    Name.SetValue("");
    Type.SetValue(0);
    ClearShape(EdgeShape);
    ClearShape(ShelfShape);
    Index.SetValue(DEFAULT_INDEX);
    AR.SetValue(false);
    Thick.SetValue(false);
    Polarized.SetValue(false);
    GradientTinted.SetValue(false);
    Tint.SetValue("");

    NUIDoubleParam* lengths[] = {&Thickness,     &ZOffset,       &Diameter,      &Crib,
                                 &BlankToBlockX, &BlankToBlockY, &FrameToBlockX, &FrameToBlockY};
    for (NUIDoubleParam* length : lengths)
        length->SetValue(0.0);
    Sphere.SetValue(0.0);
    Cylinder.SetValue(0.0);

    Polish.SetValue(false);
    // The backups are cleared along with the live flags, so that no polish or bevel choice of the
    // last job remains in them.
    mBackupPolish.SetValue(false);
    FrontSB.SetValue(false);
    mBackupFrontSB.SetValue(false);
    FrontSBWidth.SetValue(0.0);
    BackSB.SetValue(false);
    mBackupBackSB.SetValue(false);
    BackSBWidth.SetValue(0.0);
    StepBevel.SetValue(false);

    NUIDoubleParam* sizes[] = {&BoxSize,          &CircSize,    &UserBoxSize, &ChemistrieClipBoxAdj,
                               &UserShelfBoxSize, &UserCircSize};
    for (NUIDoubleParam* size : sizes)
        size->SetValue(0.0);

    LMATTYPE.SetValue(MATERIAL_UNKNOWN);
    LMATID.SetValue(MATERIAL_UNKNOWN);
    // Selected explicitly, because the Type of 0 set above matches no case in SelectDCSLType and
    // would leave the last job's choice standing.
    DCSLType.GoToID(DCS_SINGLE_VISION, NListParam::CHANGE_SELECTED);
    Material.GoToID(MATERIAL_UNKNOWN, NListParam::CHANGE_SELECTED);

    NUIDoubleParam* distances[] = {&IPD, &NPD, &PD, &OCHT, &SEGHT, &SEGWIDTH};
    for (NUIDoubleParam* distance : distances)
        distance->SetValue(0.0);

    // The rows are cleared one by one, so the observer can see mixed values: BCOCIN is cleared
    // while FBOCIN still holds the old one. With FCOCIN 0 and an old FBOCIN of 2, a left lens gets
    // a FrameToBlockX of -2 for the moment.
    for (const DcsField& field : DCS_FIELDS)
        (this->*field.mParam).SetValue(IsTind(field) ? DEFAULT_INDEX : 0.0);
    Recut.SetValue(false);
    ChemClipRecut.SetValue(false);
    Finished.SetValue(false);
    RecutCounter.SetValue(0);
    CPID.SetValue(0);
    ForceInitialProbing.SetValue(false);
    ABCSize.SetValue(EMPTY_SIZES);
    FittingCrossHeight.SetValue(DEFAULT_FITTING_CROSS_HEIGHT);

    BackCurve.Clear();
    FrontCurve.Clear();

    Thickness.Clear();
    ZOffset.Clear();
    Diameter.Clear();
    Crib.Clear();

    BlankToBlockX.SetValue(0.0);
    BlankToBlockY.SetValue(0.0);
    // Zeroed a second time, since the DCS loop above can have written offsets into both
    // frame-to-block fields through UpdateObserver.
    FrameToBlockX.SetValue(0.0);
    FrameToBlockY.SetValue(0.0);
    Recut.SetValue(false);
    ChemClipRecut.SetValue(false);
    Finished.SetValue(false);
    RecutCounter.SetValue(0);

    BevelPosition.Clear();
    ShelfPostion.Clear(true, true);

    UserBoxSize.SetValue(0.0);
    UserCircSize.SetValue(0.0);
    ChemistrieClipBoxAdj.SetValue(0.0);
    Material.SetEnabled(true);
    BlockMethodList.GoToID(1, NListParam::CHANGE_SELECTED);

    // A new job shows the lens's own data; a clip switch of the last job must
    // neither leave its check entry nor keep the next switch from backing up.
    if (mShowsClipData)
    {
        // The clip state is dropped without SwitchToLensData, because the backup belongs to the
        // job being cleared and must not be written back over the emptied fields.
        RemoveClipCheck();
        mShowsClipData = false;
    }
}

void NLens::TakeSafetyBevelsFromWidths()
{
    // The width decides the flag: 0.3 switches the bevel on and 0 switches it off. Emptiness is
    // passed on separately, after the value, so that a width that was never given leaves a flag
    // that counts as not given.
    FrontSB.SetValue(FrontSBWidth.GetValue() != 0.0);
    FrontSB.SetEmpty(FrontSBWidth.IsEmpty());
    BackSB.SetValue(BackSBWidth.GetValue() != 0.0);
    BackSB.SetEmpty(BackSBWidth.IsEmpty());
    // The backups take the same state as the live flags, so both agree until a clip switch changes
    // the live ones.
    mBackupFrontSB.SetValue(FrontSB.GetValue());
    mBackupFrontSB.SetEmpty(FrontSBWidth.IsEmpty());
    mBackupBackSB.SetValue(BackSB.GetValue());
    mBackupBackSB.SetEmpty(BackSBWidth.IsEmpty());
    mBackupPolish.SetValue(Polish.GetValue());
    // The polish backup counts as filled only when polish is on, whereas the bevel backups follow
    // the emptiness of their widths.
    mBackupPolish.SetEmpty(!Polish.GetValue());
}

void NLens::BackupSurfaceData()
{
    // Covers just the values that showing a clip can overwrite apart from the three flags, which
    // the callers back up themselves.
    mBackupBackCurve = BackCurve;
    mBackupFrontCurve = FrontCurve;
    mBackupDiameter = Diameter.GetValue();
    mBackupThickness = Thickness.GetValue();
    // An empty material list has no id to ask for, so 0 is remembered.
    mBackupMaterialId = Material.GetNumberOfItems() > 0 ? Material.GetId() : 0;
}

void NLens::SetChemBackupData()
{
    // While a clip is shown, the live fields hold the clip's values, and a backup taken now would
    // replace the lens's own data with them.
    if (mShowsClipData)
        return;
    BackupSurfaceData();
    mBackupFrontSB = FrontSB;
    mBackupBackSB = BackSB;
    mBackupPolish = Polish;
}

void NLens::AddClipCheck()
{
    // Makes a run with bit 4 report the front base curve if ApplyClipSurfaces marks it invalid. It
    // is added once per stay in clip data, to match the single entry that RemoveClipCheck takes
    // out.
    mChecks.AddCheck(&FrontCurve.BaseCurve, CLIP_CHECK_MASK, CLIP_CHECK_ID);
}

void NLens::RemoveClipCheck()
{
    for (auto entry = mChecks.mEntries.begin(); entry != mChecks.mEntries.end(); ++entry)
    {
        // Parameter, mask and id must all match, so another check on the same curve survives. The
        // ids are compared as text, not by address.
        if (entry->mParam == &FrontCurve.BaseCurve && entry->mMask == CLIP_CHECK_MASK &&
            std::strcmp(entry->mId, CLIP_CHECK_ID) == 0)
        {
            mChecks.mEntries.erase(entry);
            // Leaves at once because erase makes the iterator unusable; at most one entry goes per
            // call.
            return;
        }
    }
}

void NLens::ApplyClipSurfaces()
{
    NUIDoubleParam& frontBase = FrontCurve.BaseCurve;
    // A curve that still has its default value counts as not given, and so does an empty thickness
    // or diameter. One such value is enough to stop the clip surfaces from being built.
    const bool missing = BackCurve.BaseCurve.GetValue() == BackCurve.BaseCurve.GetDefaultValue() ||
                         BackCurve.CrossCurve.GetValue() == BackCurve.CrossCurve.GetDefaultValue() ||
                         Thickness.IsEmpty() || Diameter.IsEmpty() ||
                         frontBase.GetValue() == frontBase.GetDefaultValue();
    if (missing)
    {
        // Reported by the clip check entry; the lens data stays as it is.
        frontBase.SetValid(false);
        return;
    }
    // The clip sits on the front of the lens: its back surface is the lens's front.
    const double front = frontBase.GetValue();
    // A front base curve of 6.0 gives -6.0 for both back curves. The front curve itself is not
    // changed here, so a second clip switch arrives at the same surfaces.
    BackCurve.BaseCurve.SetValue(-front);
    BackCurve.CrossCurve.SetValue(-front);
    Diameter.SetValue(CLIP_DIAMETER);
    Thickness.SetValue(CLIP_THICKNESS);
}

void NLens::SetFlagSilently(NBoolParam& flag, bool value)
{
    // The value is stored first and announced by the separate call below, with the flag itself
    // passed along as data.
    flag.SetValue(value, false, nullptr, false, false);
    flag.NotifyObservers(static_cast<NParam*>(&flag));
}

NLens::FlagLinks NLens::SuspendFlagLinks()
{
    // Records which flags had a working link before all three are cut, so that intermediate values
    // do not travel to the partners. A flag without a partner is recorded as not linked. The
    // result must go to RestoreFlagLinks, otherwise the links stay off.
    const FlagLinks links{FrontSB.GetPartner() != nullptr && FrontSB.IsLinkEnabled(),
                          BackSB.GetPartner() != nullptr && BackSB.IsLinkEnabled(),
                          Polish.GetPartner() != nullptr && Polish.IsLinkEnabled()};
    FrontSB.EnableLink(false);
    BackSB.EnableLink(false);
    Polish.EnableLink(false);
    return links;
}

void NLens::RestoreFlagLinks(const FlagLinks& links, bool passValues)
{
    const std::pair<NUIBoolParam*, bool> flags[] = {
        {&FrontSB, links.mFrontSB}, {&BackSB, links.mBackSB}, {&Polish, links.mPolish}};
    for (const auto& [flag, linked] : flags)
    {
        // The link is switched back first, so that the partner's update below runs with it in
        // place. A flag that was not linked before stays unlinked.
        flag->EnableLink(linked);
        if (passValues && linked && !flag->IsEmpty())
        {
            // No null test is needed: linked is true only if SuspendFlagLinks found a partner. An
            // empty flag never gets here, so it passes nothing on.
            NParam* partner = flag->GetPartner();
            partner->UpdateFromLink();
            partner->SetChanged(nullptr);
            partner->NotifyObservers();
        }
    }
}

void NLens::SwitchToChemClipData(std::string clip)
{
    std::cout << "Switch To Clip Data" << std::endl;
    // Only the first switch backs up: later ones would back up the clip data.
    const bool fromLensData = !mShowsClipData;
    if (fromLensData)
    {
        // Must come before ApplyClipSurfaces, which overwrites the back curve, diameter and
        // thickness being saved here.
        BackupSurfaceData();
        AddClipCheck();
    }
    ApplyClipSurfaces();

    // The links are cut before the first flag changes, and each flag is backed up just before it
    // is overwritten.
    const FlagLinks links = SuspendFlagLinks();
    if (fromLensData)
        mBackupFrontSB = FrontSB;
    SetFlagSilently(FrontSB, false);
    if (fromLensData)
        mBackupBackSB = BackSB;
    SetFlagSilently(BackSB, false);
    if (fromLensData)
        mBackupPolish = Polish;
    if (clip == READER_CLIP)
    {
        // Only the reader clip is polished and brings its own material; the other clips switch
        // polish off.
        SetFlagSilently(Polish, true);
        Material.GoToID(READER_CLIP_MATERIAL, NListParam::CHANGE_SELECTED);
    }
    else
    {
        SetFlagSilently(Polish, false);
        // Any other clip keeps the lens's material, also after a reader clip.
        if (!fromLensData)
            Material.GoToID(mBackupMaterialId, NListParam::CHANGE_SELECTED);
    }
    // The partners are updated once, from the final flag values, after all three have been set.
    RestoreFlagLinks(links, true);
    // Set even if ApplyClipSurfaces found values missing, because the check entry, the invalid
    // mark and the changed flags still have to be undone by SwitchToLensData.
    mShowsClipData = true;
}

void NLens::SwitchToLensData()
{
    std::cout << "Switch TO Lens Data" << std::endl;
    // Without clip data shown the backup may be older than the lens's data.
    if (!mShowsClipData)
        return;
    // Takes back the invalid mark that ApplyClipSurfaces may have left, before the backed-up
    // curves are restored.
    FrontCurve.BaseCurve.SetValid(true);
    BackCurve = mBackupBackCurve;
    FrontCurve = mBackupFrontCurve;
    Diameter.SetValue(mBackupDiameter);
    Thickness.SetValue(mBackupThickness);

    // The flags are restored with the links cut, so the lens's own values do not reach the
    // partners one at a time.
    const FlagLinks links = SuspendFlagLinks();
    FrontSB.SetValue(mBackupFrontSB.GetValue(), false, nullptr, true, false);
    BackSB.SetValue(mBackupBackSB.GetValue(), false, nullptr, true, false);
    Polish.SetValue(mBackupPolish.GetValue(), false, nullptr, true, false);
    Material.GoToID(mBackupMaterialId, NListParam::CHANGE_SELECTED);
    // Unlike the switch to clip data, the links come back without passing values on, so this call
    // does not push the restored flags to the partners.
    RestoreFlagLinks(links, false);

    // Entry and flag go together: with the flag off, the next clip switch takes a new backup and
    // adds the entry again.
    RemoveClipCheck();
    mShowsClipData = false;
}

NSetupGroup* NLens::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NLens::GetValidCheck() const
{
    return mChecks;
}

bool NLens::ShowsClipData() const
{
    return mShowsClipData;
}

} // namespace NJob
