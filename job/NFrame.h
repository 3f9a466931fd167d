#pragma once

#include "NBoolParam.h"
#include "NChemistrieHelper.h"
#include "NDrillFeatureMgr.h"
#include "NEye.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of the frame.
class NFrame_Language : public NUtils::NWLanguageDefinition
{
public:
    NFrame_Language();
    void DefineText() override;
};

// The frame of the job: its identity and sizes, the two eyes, the pairing of
// drill features between the eyes and the clip-on bridge. The right eye's frame
// type and the DCS frame codes ETYP and FTYP follow each other, and a host's
// codes choose the frame type of both eyes.
class NFrame : public NObserver, public NUtils::NWLanguage
{
public:
    // The group "Frame" is appended to parent's child groups.
    explicit NFrame(NSetupGroup* parent);
    NFrame(const NFrame&) = delete;
    NFrame& operator=(const NFrame&) = delete;
    ~NFrame() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    // The frame type whose DCS codes are (etyp, ftyp); 0 ("?") when none is.
    static int FrameTypeOf(int etyp, int ftyp);

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup mGroup;
    NJobValidCheck mChecks;

public:
    NEye RightEye;
    NEye LeftEye;
    NDrillFeatureMgr mDrillFeatureMgr;
    NChemistrieHelper mChemistrieHelper;
    NUIStringParam Manufacturer;
    NUIStringParam Model;
    NUIIntParam EyeSize;
    NUIDoubleParam DBL;
    NUIStringParam UPC;
    NIntParam Etyp;
    NIntParam Ftyp;
    // A frame file of the frame store was found for the job.
    NBoolParam DBFileLoaded;
    // Switched on to load the clip-on data into the job.
    NBoolParam AttempToLoadChem;
};

} // namespace NJob
