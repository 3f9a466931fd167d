#pragma once

#include "NBoolParam.h"
#include "NDrill.h"
#include "NEdgeStyle.h"
#include "NGroove.h"
#include "NJobValidCheck.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NSideDrill.h"
#include "NUIDoubleParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NLensToolSelection;

namespace NJob
{

// Texts of an eye.
class NEye_Language : public NUtils::NWLanguageDefinition
{
public:
    NEye_Language();
    void DefineText() override;
};

// The frame side of one eye of the job: what the frame opening demands of the
// lens that goes into it. The tray builds "RightEye" and "LeftEye" once and
// reuses them for every job.
class NEye : public NObserver, public NUtils::NWLanguage
{
public:
    // The eye's group is appended to parent's child groups; a new eye is METAL,
    // without segments, traces or features, with the groove hidden and no tool
    // selection.
    NEye(const char* name, NSetupGroup* parent);
    NEye(const NEye&) = delete;
    NEye& operator=(const NEye&) = delete;
    // The tool selection is not owned; the group stays in its parent.
    ~NEye() override;

    // Shows the groove's depth and width while the frame is GROOVE, else hides them.
    void UpdateObserver(NObservable* subject, void* data) override;
    // Attaches the selection and registers its nine requested-tool values in the
    // eye's group, so that they are saved and filled with the eye's data.
    void SetToolSelection(NLensToolSelection* selection);
    NLensToolSelection* GetToolSelection() const;
    // Empties the eye for a new job, the tool lists included.
    void Reset();

    NSetupGroup* GetGroup();
    const NJobValidCheck& GetValidCheck() const;

private:
    NSetupGroup mGroup;
    NJobValidCheck mValidCheck;

public:
    NEdgeStyle mEdgeStyle;
    NShape EdgeTrace;
    NGroove mGroove;
    NShape ShelfTrace;
    NDrill mDrill;
    NSideDrill mSideDrill;
    NBoolParam ReceivedFromHost;
    NUIDoubleParam Curve; // frame curve, dpt
    // The frame type the eye had before it switched to editing a clip-on, which
    // is always RIMLESS; the switch back to the lens restores it.
    int mFrameTypeBeforeClip;

private:
    NLensToolSelection* mToolSelection;
};

} // namespace NJob
