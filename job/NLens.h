#pragma once

#include <cstdint>
#include <string>

#include "NBevel.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NEdgeAngle.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NLensCurve.h"
#include "NLensDecentration.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NStepBevel.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of a lens.
class NLens_Language : public NUtils::NWLanguageDefinition
{
public:
    NLens_Language();
    void DefineText() override;
};

// One lens of the job ("RightLens" or "LeftLens"), built once with the tray and
// reset for every job: identity and options, its two surfaces, thickness and
// diameter, material, sizes, pupillary distances and heights, the DCS
// decentration fields, the block method, its working traces, bevel, step bevel
// and groove angle, the decentration with the resulting offsets, and the data of
// a clip-on lens while the job edits the clip.
//
// Values carrying a DCS value bear the DCS label as their name. The lens observes
// some of its own values and keeps the derived ones in step, except while a job
// download fills it (DownloadingFromJob); lowering that flag derives them once.
class NLens : public NObserver, public NUtils::NWLanguage
{
public:
    // Edge-style ids of the eye (frame types) that UpdateFieldVisibility knows.
    enum EDGE_STYLE
    {
        EDGE_PLASTIC = 1,
        EDGE_METAL = 2,
        EDGE_RIMLESS = 3,
        EDGE_GROOVE = 4
    };
    // Ids of DCSLType that the lens selects.
    enum DCS_LENS_TYPE
    {
        DCS_SINGLE_VISION = 1,
        DCS_MULTIFOCAL = 2,
        DCS_PROGRESSIVE = 4
    };
    // Material id a reader clip is made of.
    static constexpr int READER_CLIP_MATERIAL = 5;

    // name: "RightLens" or "LeftLens"; parent: the tray's group; frameDBL: the
    // frame's DBL (not owned), which the decentration reads.
    NLens(const char* name, NSetupGroup* parent, NDoubleParam* frameDBL);
    NLens(const NLens&) = delete;
    NLens& operator=(const NLens&) = delete;
    // The group stays listed in its parent.
    ~NLens() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    // The pupillary distance to use: the near PD for a near lens type when it is
    // given, else the far PD, else the near PD, else 0.
    double GetPD() const;
    // FCOCIN - FBOCIN, negated on the right lens.
    double GetFrameToBlockX() const;
    // Set the frame-centre fields FCOCIN and FCOCUP; the lens's own reaction
    // updates the decentration entry and FrameToBlockX / FrameToBlockY.
    void SetFrameToBlockX(double value);
    void SetFrameToBlockY(double value);
    // Forgets the DCS decentration labels (emptied, no notification) and the
    // decentration entry; the offsets are no longer decided, and loading the next
    // job decides nothing until the tray has (NTray::UpdateDxDy).
    void SetDecentrationInvalid();
    // Shows and hides the bevel and groove fields for an edge style of the eye.
    void UpdateFieldVisibility(int edgeStyle);
    // Resets the lens for a new job; the lens then shows its own data.
    void ClearLens();
    // After a download: a safety bevel is on exactly when the host gave it a
    // width, and unknown when the width is; the kept copies of the three flags
    // take the flags (a polish that is off counts as unknown).
    void TakeSafetyBevelsFromWidths();

    // Keeps the lens's curves, thickness, diameter, material and flags as backup.
    // Does nothing while the lens shows clip data: its backup already holds the
    // lens's own data.
    void SetChemBackupData();
    // Shows the data of the clip ("Sun" or "Reader") instead of the lens's. The
    // first switch backs the lens's data up; a switch while the clip data is
    // already shown keeps that backup and the one clip check entry.
    void SwitchToChemClipData(std::string clip);
    // Puts the backed-up lens data back. Does nothing while the lens shows its
    // own data: the backup may be older than that data.
    void SwitchToLensData();

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;
    // True from SwitchToChemClipData until SwitchToLensData or ClearLens.
    bool ShowsClipData() const;

private:
    void Initialize();
    void InitializeParameters();
    void RegisterParameters();
    void RegisterChecks();
    void WireDecentration();
    void StartObserving();

    // The derived values that follow a change of one observed value.
    void UpdateDerivedValues(NObservable* subject);
    void ApplyCrib();
    void SelectDCSLType();

    // Backs up curves, diameter, thickness and material.
    void BackupSurfaceData();
    // Clip surfaces: back curves from the front curve, fixed diameter and thickness;
    // without the lens's own surface data the front base curve is marked invalid.
    void ApplyClipSurfaces();
    void AddClipCheck();
    void RemoveClipCheck();
    // flag := false (or the given value); observers hear of a change with the flag as data.
    static void SetFlagSilently(NBoolParam& flag, bool value);
    // Link switching of the three clip flags.
    struct FlagLinks
    {
        bool mFrontSB;
        bool mBackSB;
        bool mPolish;
    };
    FlagLinks SuspendFlagLinks();
    void RestoreFlagLinks(const FlagLinks& links, bool passValues);

    // FIXED edge angle: its Modifier shown, otherwise hidden.
    static void ApplyFixedRule(NEdgeAngle& angle);

    NSetupGroup mGroup;
    NJobValidCheck mChecks;

public:
    NBoolParam DownloadingFromJob;
    NStringParam Manufacturer;
    NStringParam Name;
    NIntParam Type; // DCS lens-type bits; the low eight bits count
    NDoubleParam Index;
    NUIBoolParam AR;
    NUIBoolParam Thick;
    NBoolParam Polarized;
    NBoolParam GradientTinted;
    NStringParam Tint;
    NLensCurve FrontCurve;
    NLensCurve BackCurve;
    NUIDoubleParam Thickness;
    NUIDoubleParam Diameter;
    NUIListParam BlockMethodList;

private:
    // Lens data kept while the clip data is shown.
    NLensCurve mBackupFrontCurve;
    NLensCurve mBackupBackCurve;
    double mBackupThickness;
    double mBackupDiameter;
    int32_t mBackupMaterialId;

public:
    NUIDoubleParam ZOffset;
    NUIDoubleParam Crib;
    NUIDoubleParam BlankToBlockX;
    NUIDoubleParam BlankToBlockY;
    NUIDoubleParam FrameToBlockX;
    NUIDoubleParam FrameToBlockY;
    NDoubleParam Sphere;
    NDoubleParam Cylinder;
    NShape EdgeShape;
    NBevel BevelPosition;
    NShape ShelfShape;
    NStepBevel ShelfPostion;
    NEdgeAngle GrooveAngle;
    NUIBoolParam Polish;
    NUIBoolParam FrontSB;
    NUIDoubleParam FrontSBWidth;
    NUIBoolParam BackSB;
    NUIBoolParam StepBevel;
    NUIDoubleParam BackSBWidth;
    NUIDoubleParam BoxSize;
    NUIDoubleParam CircSize;
    NUIDoubleParam UserBoxSize;
    NUIDoubleParam UserCircSize;
    NUIDoubleParam UserShelfBoxSize;
    NUIDoubleParam ChemistrieClipBoxAdj;
    NIntParam LMATTYPE;
    NIntParam LMATID;
    NUIListParam Material;
    NUIDoubleParam IPD;
    NUIDoubleParam NPD;
    NUIDoubleParam PD;
    NUIDoubleParam OCHT;
    NUIDoubleParam SEGHT;
    NUIDoubleParam SEGWIDTH;
    NUIListParam SegType;
    NDoubleParam BCOCIN;
    NDoubleParam BCOCUP;
    NDoubleParam FBOCIN;
    NDoubleParam FBOCUP;
    NDoubleParam FBERIN;
    NDoubleParam FBERUP;
    NDoubleParam FBSGIN;
    NDoubleParam FBSGUP;
    NDoubleParam SGOCIN;
    NDoubleParam SGOCUP;
    NDoubleParam TIND;
    NDoubleParam EROCIN;
    NDoubleParam EROCUP;
    NDoubleParam ERDRIN;
    NDoubleParam ERDRUP;
    NDoubleParam ERNRIN;
    NDoubleParam ERNRUP;
    NDoubleParam ADD;
    NDoubleParam ADD2;
    NDoubleParam LDDRCYL;
    NDoubleParam LDDRSPH;
    NDoubleParam LDNRCYL;
    NDoubleParam LDNRSPH;
    NDoubleParam LDCYL;
    NDoubleParam LDSPH;
    NDoubleParam LDADD;
    NDoubleParam BCSGIN;
    NDoubleParam BCSGUP;
    NDoubleParam FCOCIN;
    NDoubleParam FCOCUP;
    NBoolParam Recut;
    NBoolParam ChemClipRecut;
    NBoolParam Finished;
    NIntParam RecutCounter;
    NDoubleParam FBFCIN;
    NDoubleParam FBFCUP;
    NDoubleParam ERSGIN;
    NDoubleParam ERSGUP;

private:
    NDoubleParam* mFrameDBL;

public:
    NLensDecentration Decentration;
    NUIIntParam FittingCrossHeight;

    // The plain flags, named like the panel flags, not shown: they keep the panel
    // flags while the clip data is shown, and a job download raises each one whose
    // panel flag the job turned on.
    NBoolParam mBackupPolish;
    NBoolParam mBackupFrontSB;
    NBoolParam mBackupBackSB;

public:
    NIntParam CPID;
    NBoolParam ForceInitialProbing;
    NUIStringParam ABCSize;
    // Filled by whoever builds the tray: 1 single vision, 2 bi/trifocal, 4 progressive.
    NUIListParam DCSLType;

private:
    bool mShowsClipData;
};

} // namespace NJob
