#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "NBoolParam.h"
#include "NFrame.h"
#include "NIntParam.h"
#include "NJobValidCheck.h"
#include "NLens.h"
#include "NObserver.h"
#include "NSetupFile.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// Texts of the tray.
class NTray_Language : public NUtils::NWLanguageDefinition
{
public:
    NTray_Language();
    void DefineText() override;
};

// The job the machine works on: the frame with both eyes, both lenses and the
// job's own values. Built once and reset for every job; the DCS parser, the
// panel and the cycle all work on its values. The tray keeps the values that
// follow others in step: required fields by frame type, the frame-to-block
// offsets by heights, PD and DBL, the traces by the size adjustments, the shelf
// trace by the step bevel, and the switch between lens and clip-on data.
class NTray : public NObserver, public NUtils::NWLanguage
{
public:
    // Masks of the job checks: every check run, or none.
    static constexpr unsigned int CHECK_ALL = 0xFFFFFFFFu;
    static constexpr unsigned int CHECK_NONE = 0;

    NTray();
    NTray(const NTray&) = delete;
    NTray& operator=(const NTray&) = delete;
    // Leaves every parameter it observes before its members go.
    ~NTray() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    // Resets the job for a new download (keepNumber) or a new manual job.
    void ClearData(bool keepNumber);
    // Decides the blank-to-block offsets of both lenses once the job data is
    // complete; from then on the operator's changes decide them again.
    void UpdateDxDy();
    // The received size change (BoxSize, CircSize) applied to the lens's edge shape.
    // Throws the shape's own error when the trace is unusable.
    void UpdateResize(NLens* lens);
    // The operator's size adjustment on top of the received size, for a lens
    // that has a trace.
    void UpdateUserResize(NLens* lens, void* data);
    // A right and a left value stay linked for editing exactly when they are equal.
    void UpdateLink(NParam* right, NParam* left);
    // Which edge and bevel values of one side the job requires.
    void UpdateJobRequiredParams(NEye* eye, NLens* lens);

    // The whole job tree as one XML file; false when it could not be written.
    virtual bool SaveToXml(const std::string& path);
    // Throws "ERR_TRAY_FILE_NOT_FOUND", leaving the tray as it was, when there is
    // no file at the path.
    virtual void ReadFromXml(const std::string& path);

    NSetupFile* GetSetupFile();
    const NJobValidCheck& GetValidCheck() const;

    // Holds the job for a change of it as a whole that threads may make at once:
    // the cycle's download from its first step to the end of the post-download
    // steps, and the panel's steps on the job (clearing it, the eye and lens type
    // steps, saving it). Whoever comes second waits until the first is done.
    std::unique_lock<std::recursive_mutex> LockJob();

private:
    void InitializeParameters();
    void Wire();
    // Every parameter the tray reacts to, right before left.
    std::vector<NObservable*> ObservedSubjects();
    void LoadChemData();
    void SwitchEye(NEye* eye, NEye* other, NLens* lens);
    void ReactToStepBevel(NObservable* subject, NEye& eye, NLens& lens);
    // Value, set flag, validity and changed mark, but no observer hears of it.
    static void SetQuietly(NDoubleParam& param, double value);
    // Every list of the job tree that a job file gives a count for.
    void AllocateStorage();

    // The lock of the tray's eight traces: both eyes' "EdgeTrace" and "ShelfTrace",
    // both lenses' "EdgeShape" and "ShelfShape", which reach it through
    // NShape::LockTrace. Every change of a trace holds it (clearing, reading a job,
    // editing, resizing), and so does every reader on another thread (the overlay
    // renderers). Recursive: a trace change notifies, and the tray's own reaction
    // (a resize) changes a trace again on the same thread.
    // Order: an overlay renderer's redraw lock, then this, then any lock that an
    // observer of a job value takes (the panel broker's queue). Nothing takes a
    // redraw lock while it holds this: a renderer only notes a change when told.
    // Declared first, so that it outlives the traces.
    std::recursive_mutex mTraceLock;
    // The lock of LockJob. Recursive: the download notifies the pages on its own
    // thread. Order: first, before an overlay renderer's redraw lock and the trace
    // lock. Its holder may wait for the operator's answer to a cycle message and for
    // the overlay renderers, which never take it.
    std::recursive_mutex mJobLock;
    NSetupFile mSetupFile;
    NJobValidCheck mJobChecks;

public:
    NFrame mFrame;
    NLens RightLens;
    NLens LeftLens;
    NUIStringParam Number;
    NUIListParam Source;
    NStringParam DO;
    NUIStringParam Remarks;
    NStringParam SideToEdit;
    NIntParam Status;
    NUIStringParam StatusText;
    NBoolParam JobDataReady;
    NUIListParam SizingMethod; // NSizingMethodType
    NBoolParam MergedWithFrameFile;
    NUIStringParam LastJobDuration;
    NBoolParam ExportOnlyTrace;
    NUIBoolParam LinkSides;
};

} // namespace NJob
