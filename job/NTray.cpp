/*
 * Holds one job's parameters and keeps the dependent ones in step by observing them. The
 * constructor loads the texts, fills the parameters, wires eyes to lenses and only then registers
 * the tray with the parameters listed by ObservedSubjects. From then on a changed value arrives in
 * UpdateObserver, which compares the subject's address and runs the matching reaction: resizing,
 * offsets, step trace, clip-on data or required fields. Those reactions set further parameters, so
 * UpdateObserver can be entered again before it returns; values that must not cause this are
 * written through SetQuietly. Traces flow from the eyes, which hold the received shape, to the
 * lenses, which hold the resized one, all under a single recursive lock.
 */
#include "NTray.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "NFileReader.h"
#include "NLensToolSelection.h"
#include "NListItem.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NXmlSetupParser.h"

namespace NJob
{

namespace
{
constexpr int MAX_STATUS = 2048;
// A PD above this is binocular: half of it belongs to one lens.
constexpr double LARGEST_MONOCULAR_PD = 40.0;
// Box adjustment of a clip-on (mm) and the bridge hole it is made with.
constexpr double SUN_CLIP_BOX = 1.6;
// Negative, so a reader clip gets smaller where a sun clip gets larger: a user box adjustment of
// 0.5 becomes 0.1 for a reader clip and 2.1 for a sun clip.
constexpr double READER_CLIP_BOX = -0.4;
constexpr double SUN_BRIDGE_HOLE = 3.08;
constexpr double READER_BRIDGE_HOLE = 2.55;
const char* const SUN_CLIP = "Sun";
const char* const READER_CLIP = "Reader";

// Tells observers to look again without setting a value. The data they receive is null, which
// UpdateObserver reads as change code 0, so a frame type announced this way would not rebuild the
// tool lists.
void Notify(NObservable& subject)
{
    subject.SetChanged(nullptr);
    subject.NotifyObservers();
}

// Plain copies of the two sizes, so that a caller can calculate with them after the trace lock is
// released.
struct Box
{
    double width;
    double height;
};

// The trace's box as it stands, read under the trace lock.
Box BoxOf(NShape& trace)
{
    // Held until the return value is built, so width and height come from the same state of the
    // trace. Recalculating first makes them match the points as they are now.
    const auto lock = trace.LockTrace();
    trace.Recalculate();
    return {trace.mBoxWidth, trace.mBoxHeight};
}

// Validity is touched only when the requirement is dropped: an optional field must not keep an old
// invalid mark, while a required one keeps the validity it has.
void SetRequiredAndValid(std::initializer_list<NParam*> params, bool required)
{
    for (NParam* param : params)
    {
        param->SetRequired(required);
        if (!required)
            param->SetValid(true);
    }
}
} // namespace

NTray_Language::NTray_Language() : NWLanguageDefinition("NJob", "NTray") {}

void NTray_Language::DefineText()
{
    // The error keys here are the strings given to mJobChecks and to the exception in ReadFromXml;
    // a key renamed in one place must be renamed in the other.
    SetText("ERR_TRAY_FILE_NOT_FOUND", "The requested file cannot be located.");
    SetText("ERR_JOB_NUMBER_INVALID", "The job number is invalid.");
    SetText("ERR_DO_INVALID", "The DO field is invalid.");
    SetText("ERR_REMARKS_INVALID", "The remarks field is invalid.");
    SetText("ERR_SIDE_TO_EDIT_INVALID", "The side to edit field is invalid.");
    // These texts are their own keys. InitializeParameters looks them up by the same spelling to
    // label the source and sizing lists.
    for (const char* text : {"Local File", "Host", "Recut", "Frame", "Chemistrie", "Box", "Circumference"})
        SetText(text, text);
}

// Initialisation follows the declaration order in the class: mSetupFile comes before the frame and
// lenses that take its address, and mFrame before the lenses that take the address of its DBL. In
// the body, texts are loaded before InitializeParameters asks for translations, and observing
// starts last, so the initial values do not set off reactions on a half-wired tray.
NTray::NTray()
    : NWLanguage(NUtils::NWClassID("NJob", "NTray")), mTraceLock(), mJobLock(), mSetupFile(""), mFrame(&mSetupFile),
      RightLens("RightLens", &mSetupFile, &mFrame.DBL), LeftLens("LeftLens", &mSetupFile, &mFrame.DBL)
{
    NTray_Language texts;
    texts.LoadText();
    InitializeParameters();
    Wire();
    for (NObservable* subject : ObservedSubjects())
        subject->AddObserver(this);
}

// Uses the same list as the constructor, so a parameter added to ObservedSubjects is both
// registered and released without a change here.
NTray::~NTray()
{
    for (NObservable* subject : ObservedSubjects())
        subject->RemoveObserver(this);
}

void NTray::InitializeParameters()
{
    Number.Init("", "Number");
    Number.SetUILabel("Job #");
    Source.SetName("Source");
    Source.SetUILabel("Source");
    // Ids follow the order of the texts: Local File 0, Host 1, Recut 2, Frame 3, Chemistrie 4.
    // Inserting a text in the middle shifts the ids after it.
    int id = 0;
    for (const char* text : {"Local File", "Host", "Recut", "Frame", "Chemistrie"})
        Source.AddItem(new NListItem(GetTranslatedText(text).GetText(), "", id++, true, nullptr));
    DO.Init("", "DO");
    Remarks.Init("", "Remarks");
    Remarks.SetUILabel("Remarks");
    Remarks.SetEnabled(false);
    SideToEdit.Init("B", "SideToEdit");
    Status.Init(0, 0, MAX_STATUS, "Status");
    StatusText.Init("", "StatusText");
    StatusText.SetEnabled(false);
    JobDataReady.Init(false, "JobDataReady");
    SizingMethod.SetName("SizingMethod");
    // The item ids are the NSizingMethodType values themselves, because UpdateUserResize compares
    // the selected id with SIZING_CIRCUMFERENCE.
    SizingMethod.AddItem(new NListItem(GetTranslatedText("Box").GetText(), "", SIZING_BOX, true, nullptr));
    SizingMethod.AddItem(
        new NListItem(GetTranslatedText("Circumference").GetText(), "", SIZING_CIRCUMFERENCE, true, nullptr));
    MergedWithFrameFile.Init(false, "MergedWithFrameFile");
    LastJobDuration.Init("", "LastJobDuration");
    LastJobDuration.SetUILabel("Last Cycle Time");
    LastJobDuration.SetEnabled(false);
    ExportOnlyTrace.Init(false, "ExportOnlyTrace");
    LinkSides.Init(true, "LinkSides");
    LinkSides.SetUILabel("Link Sides");

    // The tray's own values that are registered with the setup file. The others, such as Source,
    // SizingMethod and JobDataReady, are not added here.
    NParam* saved[] = {&Number, &DO, &Remarks, &SideToEdit, &Status, &StatusText, &MergedWithFrameFile};
    for (NParam* param : saved)
        mSetupFile.AddParam(param);

    mJobChecks.SetOwner(this);
    mJobChecks.AddCheck(&Number, CHECK_ALL, "ERR_JOB_NUMBER_INVALID");
    mJobChecks.AddCheck(&DO, CHECK_ALL, "ERR_DO_INVALID");
    mJobChecks.AddCheck(&Remarks, CHECK_NONE, "ERR_REMARKS_INVALID");
    mJobChecks.AddCheck(&SideToEdit, CHECK_ALL, "ERR_SIDE_TO_EDIT_INVALID");
}

// Sets up the pointers between eyes, lenses and the frame's helpers once. They point at members of
// this tray, so they stay good for its lifetime, and it is one reason the tray cannot be copied.
void NTray::Wire()
{
    struct Side
    {
        NEye& mEye;
        NLens& mLens;
        char mLetter;
    };
    const Side sides[] = {{mFrame.RightEye, RightLens, 'R'}, {mFrame.LeftEye, LeftLens, 'L'}};
    for (const Side& side : sides)
    {
        // With one lock behind all of them, locking any trace locks its source and the other side
        // too. UpdateResize relies on this when it locks the lens's shape and then reads the eye's
        // trace.
        for (NShape* trace :
             {&side.mEye.EdgeTrace, &side.mEye.ShelfTrace, &side.mLens.EdgeShape, &side.mLens.ShelfShape})
            trace->ShareTraceLock(&mTraceLock);
        // The eye's trace is the unresized original from which the lens's shape is rebuilt, so
        // repeated resizing does not add up.
        side.mLens.EdgeShape.mSourceShape = &side.mEye.EdgeTrace;
        side.mLens.ShelfShape.mSourceShape = &side.mEye.ShelfTrace;
        side.mLens.EdgeShape.mSide = side.mLetter;
        side.mLens.ShelfShape.mSide = side.mLetter;
        // Drilling refers to the lens's resized shape, not to the received trace of the eye.
        side.mEye.mDrill.mShape = &side.mLens.EdgeShape;
        side.mEye.mDrill.mSide = side.mLetter;
        side.mEye.mSideDrill.mShape = &side.mLens.EdgeShape;
        side.mLens.Decentration.mIsRight = side.mLetter == 'R';
    }
    mFrame.mDrillFeatureMgr.Connect(&mFrame.RightEye, &mFrame.LeftEye, &RightLens.EdgeShape, &LeftLens.EdgeShape);
    mFrame.mChemistrieHelper.Connect(&mFrame.DBL, &mFrame.mDrillFeatureMgr);
}

// The single list of what the tray listens to. A new reaction in UpdateObserver needs its subject
// here as well, or it will not be called.
std::vector<NObservable*> NTray::ObservedSubjects()
{
    NLens* lenses[] = {&RightLens, &LeftLens};
    std::vector<NObservable*> subjects = {&mFrame.RightEye.mEdgeStyle.Type, &mFrame.LeftEye.mEdgeStyle.Type};
    for (NLens* lens : lenses)
        subjects.insert(subjects.end(), {&lens->OCHT, &lens->SEGHT});
    for (NLens* lens : lenses)
        subjects.insert(subjects.end(), {&lens->BoxSize, &lens->CircSize, &lens->UserBoxSize, &lens->UserCircSize,
                                         &lens->UserShelfBoxSize});
    subjects.insert(subjects.end(), {&mFrame.DBL, &RightLens.PD, &LeftLens.PD});
    for (NLens* lens : lenses)
        subjects.insert(subjects.end(), {&lens->StepBevel, static_cast<NObservable*>(&lens->ShelfPostion)});
    subjects.insert(subjects.end(), {&mFrame.AttempToLoadChem, &mFrame.RightEye.mDrill.EdgeChemClip,
                                     &mFrame.LeftEye.mDrill.EdgeChemClip, &Number});
    return subjects;
}

void NTray::ClearData(bool keepNumber)
{
    // Lenses are emptied before the eyes, so the eye traces are still filled while the lens values
    // are reset. The empty-trace check in UpdateUserResize depends on knowing this order.
    RightLens.ClearLens();
    LeftLens.ClearLens();
    mFrame.RightEye.Reset();
    mFrame.LeftEye.Reset();

    NDrillFeatureMgr& manager = mFrame.mDrillFeatureMgr;
    manager.RemoveFeatureObservers();
    mFrame.RightEye.mDrill.SelectedIndex.SetValue(-1);
    mFrame.LeftEye.mDrill.SelectedIndex.SetValue(-1);
    manager.mActiveSide = 'R';

    JobDataReady.SetValue(false);
    Remarks.SetValue("");
    StatusText.SetValue("");
    // Observers of the number hear of a new manual job even when it was empty.
    if (!keepNumber)
        Number.SetValue("");
}

// The blocks are independent tests, not alternatives, and both sides go through the same code by
// way of the table. Subjects are recognised by address, so an unknown one simply falls through.
void NTray::UpdateObserver(NObservable* subject, void* data)
{
    struct Side
    {
        NEye& mEye;
        NLens& mLens;
    };
    const Side sides[] = {{mFrame.RightEye, RightLens}, {mFrame.LeftEye, LeftLens}};

    for (const Side& side : sides)
    {
        NUIListParam& frameType = side.mEye.mEdgeStyle.Type;
        if (subject != &frameType)
            continue;
        // Visibility and required fields follow the frame type on any notification, unlike the
        // tool lists below.
        side.mLens.UpdateFieldVisibility(frameType.GetId());
        UpdateJobRequiredParams(&side.mEye, &side.mLens);
        // Lists are rebuilt for a choice, not while a list is filled or cleared.
        const intptr_t change = reinterpret_cast<intptr_t>(data);
        // The data pointer carries a small number, not an address. Codes 0 and 1 leave the lists
        // alone, and a side without a tool selection is passed over.
        if (change != 0 && change != 1 && side.mEye.GetToolSelection() != nullptr)
            side.mEye.GetToolSelection()->UpdateLists();
    }

    for (const Side& side : sides)
    {
        for (NUIDoubleParam* height : {&side.mLens.OCHT, &side.mLens.SEGHT})
        {
            // A height of 0 counts as not given and leaves the present offset as it is.
            if (subject != height || !height->IsValid() || height->GetValue() == 0.0)
                continue;
            // Turns a height into an offset from the box centre: a height of 22 in a box 36 high
            // gives 22 - 18 = 4. When OCHT and SEGHT both change, the later notification decides.
            side.mLens.SetFrameToBlockY(height->GetValue() - 0.5 * BoxOf(side.mEye.EdgeTrace).height);
        }
    }

    // A download sets the sizes before the traces; the sizes apply once it is done.
    if (!RightLens.DownloadingFromJob.GetValue() && !LeftLens.DownloadingFromJob.GetValue())
    {
        // One lens still downloading holds back the size reactions of both sides.
        for (const Side& side : sides)
            if (subject == &side.mLens.BoxSize || subject == &side.mLens.CircSize)
                UpdateResize(&side.mLens);
        for (const Side& side : sides)
            if (subject == &side.mLens.UserBoxSize || subject == &side.mLens.UserCircSize)
                UpdateUserResize(&side.mLens, data);
        // The shelf trace is resized by box whatever SizingMethod says.
        for (const Side& side : sides)
            if (subject == &side.mLens.UserShelfBoxSize)
                side.mLens.ShelfShape.Resize(side.mLens.UserShelfBoxSize.GetValue(), SIZING_BOX);
    }

    // DBL enters both offsets, so a change of any of the three values recalculates both sides.
    if (subject == &mFrame.DBL || subject == &RightLens.PD || subject == &LeftLens.PD)
    {
        std::cout << "UpdateDecentration (FrameToBlockX)" << std::endl;
        const double dbl = mFrame.DBL.GetValue();
        if (mFrame.DBL.IsValid() && dbl != 0.0)
        {
            for (const Side& side : sides)
            {
                // The limit itself is still monocular: 40 stays 40, while 64 becomes 32.
                double pd = side.mLens.PD.GetValue();
                if (pd > LARGEST_MONOCULAR_PD)
                    pd /= 2.0;
                const double width = BoxOf(side.mEye.EdgeTrace).width;
                // Half the box plus half the DBL is the distance from the middle of the bridge to
                // the box centre. With a width of 50, a DBL of 18 and a PD of 64 the offset is 25
                // + 9 - 32 = 2. A missing trace or PD leaves the old offset.
                if (width != 0.0 && side.mLens.PD.IsValid() && side.mLens.PD.GetValue() != 0.0)
                    side.mLens.SetFrameToBlockX(0.5 * width + 0.5 * dbl - pd);
            }
        }
    }

    if (JobDataReady.GetValue())
        for (const Side& side : sides)
            ReactToStepBevel(subject, side.mEye, side.mLens);

    if (subject == &mFrame.AttempToLoadChem && mFrame.AttempToLoadChem.GetValue())
        LoadChemData();
    // AttempToLoadChem stays true until the end of LoadChemData, so clip flags that change while
    // the clip features are being added do not switch an eye.
    if (JobDataReady.GetValue() && !mFrame.AttempToLoadChem.GetValue())
    {
        if (subject == &mFrame.RightEye.mDrill.EdgeChemClip)
            SwitchEye(&mFrame.RightEye, &mFrame.LeftEye, &RightLens);
        if (subject == &mFrame.LeftEye.mDrill.EdgeChemClip)
            SwitchEye(&mFrame.LeftEye, &mFrame.RightEye, &LeftLens);
    }

    if (subject == &Number)
    {
        // Strips double quotes, so "1234" in quotes is stored as 1234. The value is set again only
        // when something was removed; the notification this causes finds no quotes and ends there.
        std::string number = Number.GetValue();
        const std::size_t length = number.size();
        number.erase(std::remove(number.begin(), number.end(), '"'), number.end());
        if (number.size() != length)
            Number.SetValue(number);
    }
}

// Works in two stages. Switching StepBevel on notifies the step itself, which comes back through
// UpdateObserver as the second case and builds the trace. Later changes of the step enter at that
// second case directly.
void NTray::ReactToStepBevel(NObservable* subject, NEye& eye, NLens& lens)
{
    NStepBevel& step = lens.ShelfPostion;
    if (subject == &lens.StepBevel)
    {
        if (lens.StepBevel.GetValue())
        {
            step.Clear(false, false);
            // With a height known the trace can be built at once; without one the position goes to
            // unknown and no trace is built here.
            if (step.HasHeight())
                Notify(step);
            else
                step.Type.GoToID(NBevel::POSITION_UNKNOWN, NListParam::CHANGE_SELECTED);
            // Marks the modifier as still to be confirmed, and the notification lets its observers
            // see the changed flags.
            step.Modifier.SetRequired(true);
            step.Modifier.SetValid(false);
            Notify(step.Modifier);
        }
        else
        {
            // Both copies must go: the lens's point count decides in UpdateJobRequiredParams
            // whether step values are required, and the eye's copy is the source for later
            // resizing.
            lens.ShelfShape.ClearPoints();
            eye.ShelfTrace.ClearPoints();
            for (NParam* param : std::initializer_list<NParam*>{&step.Type, &step.Modifier, &step.Curve})
                param->SetValid(true);
            Notify(step.Modifier);
        }
    }
    if (subject == static_cast<NObservable*>(&step) && lens.StepBevel.GetValue())
    {
        step.CreateStepBevelFromEdge(lens.GetFrameToBlockX(), lens.FCOCUP.GetValue() - lens.FBOCUP.GetValue());
        // The new trace has to become the eye's before the resize, since the lens's shape is
        // rebuilt from the eye's trace. Without this step the resize would start from the previous
        // shelf trace.
        eye.ShelfTrace = lens.ShelfShape;
        lens.ShelfShape.Resize(lens.UserShelfBoxSize.GetValue(), SIZING_BOX);
    }
}

// Prepares both lenses for a clip-on job: size adjustment first, then the bridge sizes, then the
// backup data, and finally the drill features. The model name or an already recorded clip type
// selects the adjustment; if neither matches it is 0.
void NTray::LoadChemData()
{
    NDrillFeatureMgr& manager = mFrame.mDrillFeatureMgr;
    NChemistrieHelper& helper = mFrame.mChemistrieHelper;
    const std::string model = mFrame.Model.GetValue();
    double adjustment = 0.0;
    if (model == SUN_CLIP || manager.mClipType == SUN_CLIP)
        adjustment = SUN_CLIP_BOX;
    else if (model == READER_CLIP || manager.mClipType == READER_CLIP)
        adjustment = READER_CLIP_BOX;

    // Only the right lens's size is recorded for the helper. An adjustment of 0.5 on a sun clip
    // gives 0.5 before and 2.1 after.
    helper.mBoxSizeBefore = RightLens.UserBoxSize.GetValue();
    helper.mBoxSizeAfter = helper.mBoxSizeBefore + adjustment;
    for (NLens* lens : {&RightLens, &LeftLens})
    {
        // Each lens takes the adjustment itself; a linked partner must not take it twice.
        lens->UserBoxSize.SetValue(lens->UserBoxSize.GetValue() + adjustment, false, nullptr, true, false);
        lens->ChemistrieClipBoxAdj.SetValue(adjustment);
    }

    helper.UpdateBridgeSize();
    mFrame.RightEye.mDrill.UpdateInitialBridgeSize(mFrame.DBL.GetValue(), 0.0);
    mFrame.LeftEye.mDrill.UpdateInitialBridgeSize(mFrame.DBL.GetValue(), 0.0);
    // Taken after the clip adjustment has been set on both lenses.
    RightLens.SetChemBackupData();
    LeftLens.SetChemBackupData();

    // A job merged with a frame file already holds the clip's holes.
    if (!MergedWithFrameFile.GetValue())
    {
        // Replaces the recorded clip type with the model, even when the model is neither clip. In
        // that case no clip features are added and the right eye is set to edge the lens.
        manager.mClipType = model;
        if (model == SUN_CLIP)
            manager.AddClipFeatures(SUN_BRIDGE_HOLE);
        else if (model == READER_CLIP)
            manager.AddClipFeatures(READER_BRIDGE_HOLE);
        else
            mFrame.RightEye.mDrill.EdgeChemLens.SetValue(true);
    }
    manager.UpdateChemFeatures(false);
    // Cleared last, because this also lets UpdateObserver react to the clip flags again.
    mFrame.AttempToLoadChem.SetValue(false);
}

// Moves one eye between clip-on and lens data according to EdgeChemClip. Both directions run in
// the same order: save or prepare the features, convert them to centre coordinates, exchange the
// lens data, correct the box size, then let the feature manager finish with the other eye.
void NTray::SwitchEye(NEye* eye, NEye* other, NLens* lens)
{
    NDrillFeatureMgr& manager = mFrame.mDrillFeatureMgr;
    NUIListParam& frameType = eye->mEdgeStyle.Type;
    const double adjustment = lens->ChemistrieClipBoxAdj.GetValue();
    if (eye->mDrill.EdgeChemClip.GetValue())
    {
        // A clip-on is always edged rimless.
        if (frameType.GetId() != NEdgeStyle::TYPE_RIMLESS)
        {
            // Remembered only when the type really changes, so that a job that was rimless from
            // the start does not overwrite the stored type.
            eye->mFrameTypeBeforeClip = frameType.GetId();
            frameType.GoToID(NEdgeStyle::TYPE_RIMLESS, NListParam::CHANGE_SELECTED);
        }
        // Must come before the conversion below, or the backup would hold the converted locations.
        manager.BackupLocations(eye);
        eye->mDrill.ConvertChemFeaturesToCenter();
        lens->SwitchToChemClipData(mFrame.Model.GetValue());
        // The size is read after the data exchange, so the adjustment goes on top of whatever
        // value the exchange left.
        lens->UserBoxSize.SetValue(lens->UserBoxSize.GetValue() + adjustment, false, nullptr, true, false);
        manager.ExecutePostClip(eye, other);
        mFrame.mChemistrieHelper.AdjustActualBridgeToClosest(false);
    }
    else
    {
        // Goes back only if the type is still rimless; a different type chosen in the meantime is
        // kept.
        if (frameType.GetId() == NEdgeStyle::TYPE_RIMLESS && eye->mFrameTypeBeforeClip != NEdgeStyle::TYPE_RIMLESS)
            frameType.GoToID(eye->mFrameTypeBeforeClip, NListParam::CHANGE_SELECTED);
        manager.ExecutePreLens(eye);
        eye->mDrill.ConvertChemFeaturesToCenter();
        lens->SwitchToLensData();
        lens->UserBoxSize.SetValue(lens->UserBoxSize.GetValue() - adjustment, false, nullptr, true, false);
        manager.ExecutePostLens(eye, other);
        mFrame.mChemistrieHelper.UpdateBridgeSize();
    }
}

// Used for sizes derived inside a resize. BoxSize and CircSize are observed by the tray, so an
// ordinary write would start UpdateResize again from within itself.
void NTray::SetQuietly(NDoubleParam& param, double value)
{
    param.SetThisValue(value, false, nullptr, false);
}

// Resizes the lens's edge shape by the received change and derives the other size from the result.
// An invalid value counts as not given, just like 0.
void NTray::UpdateResize(NLens* lens)
{
    NShape& shape = lens->EdgeShape;
    // The sizes read off the traces belong to the traces resized.
    const auto lock = shape.LockTrace();
    if (shape.GetNumPoints() == 0)
        return;
    NUIDoubleParam& box = lens->BoxSize;
    NUIDoubleParam& circ = lens->CircSize;
    const double boxValue = box.GetValue();
    const double circValue = circ.GetValue();
    const bool boxGiven = box.IsValid() && boxValue != 0.0;
    const bool circGiven = circ.IsValid() && circValue != 0.0;

    // Comes before the first resize and size write, so an unusable trace throws with both sizes
    // unchanged.
    shape.CheckIsJobValid(4);
    // A size change of 0 gives the received trace: its sizes are read off that
    // trace rather than rebuilding the shape for them.
    NShape& received = shape.mSourceShape != nullptr ? *shape.mSourceShape : shape;
    // Brings the received box width and circumference up to date, as they are the base of the
    // differences below.
    received.Recalculate();
    if (boxGiven && !circGiven)
    {
        // The derived value is a difference, not a full length: a received circumference of 150.0
        // that becomes 153.1 gives a CircSize of 3.1.
        const double before = received.mCircumference;
        shape.Resize(boxValue, SIZING_BOX);
        SetQuietly(circ, shape.mCircumference - before);
    }
    else if (circGiven)
    {
        // The circumference wins when both are given.
        const double before = received.mBoxWidth;
        shape.Resize(circValue, SIZING_CIRCUMFERENCE);
        SetQuietly(box, shape.mBoxWidth - before);
    }
    else
    {
        // Overwrites invalid entries with 0 too, and the resize by 0 brings back the received
        // trace.
        SetQuietly(box, 0.0);
        SetQuietly(circ, 0.0);
        shape.Resize(0.0, SIZING_BOX);
    }
}

// Applies the operator's adjustment in two resizes, so that the derived size covers the operator's
// share alone and not the received change.
void NTray::UpdateUserResize(NLens* lens, void*)
{
    NShape& shape = lens->EdgeShape;
    const auto lock = shape.LockTrace();
    // As for the received size: a lens without a trace has nothing to resize.
    // Resizing it would copy the eye's trace into it, so that clearing a job
    // (lenses before eyes, user sizes back to 0) left the old trace on the lens.
    if (shape.GetNumPoints() == 0)
        return;
    // Any selection other than circumference is treated as box.
    const bool byCircumference = SizingMethod.GetId() == SIZING_CIRCUMFERENCE;
    const NSizingMethodType method = byCircumference ? SIZING_CIRCUMFERENCE : SIZING_BOX;
    const double received = (byCircumference ? lens->CircSize : lens->BoxSize).GetValue();
    const double adjustment = (byCircumference ? lens->UserCircSize : lens->UserBoxSize).GetValue();
    // Resize counts from the received trace, so the second call needs the sum. With 1.0 received
    // and 0.5 from the operator the shape is resized to 1.0 and then to 1.5, not to 0.5.
    shape.Resize(received, method);
    const double before = byCircumference ? shape.mBoxWidth : shape.mCircumference;
    // Without an adjustment the second resize would rebuild the same trace.
    if (adjustment != 0.0)
        shape.Resize(received + adjustment, method);
    const double after = byCircumference ? shape.mBoxWidth : shape.mCircumference;
    // Without an adjustment both readings are equal and the derived user size becomes 0.
    SetQuietly(byCircumference ? lens->UserBoxSize : lens->UserCircSize, after - before);
}

void NTray::UpdateDxDy()
{
    for (NLens* lens : {&RightLens, &LeftLens})
    {
        // Both offsets become 0 for any lens type; only the flag handed along depends on single
        // vision.
        const bool singleVision = lens->Type.GetValue() == NLens::DCS_SINGLE_VISION;
        lens->Decentration.SetBlankToBlockX(0.0, singleVision);
        lens->Decentration.SetBlankToBlockY(0.0, singleVision);
        lens->Decentration.mDxGiven = true;
        lens->Decentration.mDyGiven = true;
        lens->Decentration.mAwaitingLabels = false;
    }
}

// Equality is judged on the text of the values, and the partner is the one the parameter itself
// knows. A parameter without a partner gets its link switched off. For equal, non-empty values
// both directions run, so observers of both sides are notified.
void NTray::UpdateLink(NParam* right, NParam* left)
{
    for (NParam* param : {right, left})
    {
        NParam* partner = param->GetPartner();
        const bool equal = partner != nullptr && param->ToString() == partner->ToString();
        param->EnableLink(equal);
        if (equal && !param->IsEmpty())
        {
            partner->UpdateFromLink();
            Notify(*partner);
        }
    }
}

// Starts by dropping the requirements and then adds those that the frame type and the step trace
// call for, so nothing remains from an earlier frame type among the fields reset here.
void NTray::UpdateJobRequiredParams(NEye* eye, NLens* lens)
{
    NBevel& bevel = lens->BevelPosition;
    NStepBevel& step = lens->ShelfPostion;
    for (NParam* param : std::initializer_list<NParam*>{
             &eye->mGroove.Width, &eye->mGroove.Depth, &bevel.Modifier, &bevel.EdgeAngle.Type,
             &bevel.EdgeAngle.Modifier, &step.Modifier, &step.Curve, &step.EdgeAngle.Type, &step.EdgeAngle.Modifier})
        param->SetRequired(false);

    const NUIListParam& frameType = eye->mEdgeStyle.Type;
    if (frameType.GetListItem(-1) != nullptr)
    {
        if (frameType.GetId() == NEdgeStyle::TYPE_GROOVE)
        {
            eye->mGroove.Width.SetRequired(true);
            eye->mGroove.Depth.SetRequired(true);
        }
        else if (frameType.GetId() == NEdgeStyle::TYPE_RIMLESS)
        {
            // A rimless edge has no use for the bevel curve, so an invalid entry there must not
            // count against the job.
            SetRequiredAndValid({&bevel.Curve}, false);
        }
    }

    // The points of the shelf trace decide, not the StepBevel switch.
    if (lens->ShelfShape.GetNumPoints() > 0)
    {
        for (NParam* param : std::initializer_list<NParam*>{&step.Type, &step.Modifier, &step.Curve,
                                                            &step.EdgeAngle.Type, &step.EdgeAngle.Modifier})
            param->SetRequired(true);
        Notify(step.Modifier);
    }
    else
    {
        SetRequiredAndValid({&step.Type, &step.Modifier, &step.Curve}, false);
    }
}

// Changes the live parameters for the time of the write and puts them back afterwards, so the file
// shows 0 for unused widths while the operator's entries survive.
bool NTray::SaveToXml(const std::string& path)
{
    for (NLens* lens : {&RightLens, &LeftLens})
        lens->LMATTYPE.SetValue(lens->Material.GetId());

    // A safety bevel that is off has no width in the file.
    struct Width
    {
        NUIDoubleParam& mWidth;
        bool mOn;
        double mValue;
        bool mValid;
        bool mEmpty;
    };
    Width widths[] = {
        {RightLens.FrontSBWidth, RightLens.FrontSB.GetValue(), 0.0, false, false},
        {RightLens.BackSBWidth, RightLens.BackSB.GetValue(), 0.0, false, false},
        {LeftLens.FrontSBWidth, LeftLens.FrontSB.GetValue(), 0.0, false, false},
        {LeftLens.BackSBWidth, LeftLens.BackSB.GetValue(), 0.0, false, false},
    };
    for (Width& width : widths)
    {
        // Value and flags are saved separately because setting a value also changes its flags.
        width.mValue = width.mWidth.GetRawValue();
        width.mValid = width.mWidth.IsValid();
        width.mEmpty = width.mWidth.IsEmpty();
        if (!width.mOn)
            width.mWidth.SetThisValue(0.0, false, nullptr, false);
    }
    NXmlSetupParser parser;
    // The result is kept rather than returned at once, so the widths are restored after a failed
    // write too.
    const bool written = parser.Write(path, &mSetupFile);
    for (Width& width : widths)
    {
        // The value goes first and the flags second; the other way round, setting the value would
        // overwrite the restored flags.
        width.mWidth.SetThisValue(width.mValue, false, nullptr, false);
        width.mWidth.SetStoredFlags(width.mEmpty, width.mValid);
    }
    return written;
}

// Relies on the counts being read already, so it belongs between the two passes of ReadFromXml.
void NTray::AllocateStorage()
{
    for (NEye* eye : {&mFrame.RightEye, &mFrame.LeftEye})
    {
        eye->EdgeTrace.AllocateStorage();
        eye->ShelfTrace.AllocateStorage();
        eye->mDrill.AllocateStorage();
        eye->mSideDrill.AllocateStorage();
        eye->mEdgeStyle.AllocateStorage();
    }
    for (NLens* lens : {&RightLens, &LeftLens})
    {
        lens->EdgeShape.AllocateStorage();
        lens->ShelfShape.AllocateStorage();
        lens->BevelPosition.EdgeAngle.AllocateStorage();
        lens->ShelfPostion.EdgeAngle.AllocateStorage();
        lens->GrooveAngle.AllocateStorage();
    }
}

void NTray::ReadFromXml(const std::string& path)
{
    if (!NFileReader::FileExists(path.c_str()))
        throw NUtils::NWException(this, "ERR_TRAY_FILE_NOT_FOUND");
    // The reader writes the traces point by point.
    const std::lock_guard<std::recursive_mutex> lock(mTraceLock);
    // The first pass gives the counts of the lists, the second fills them.
    mSetupFile.Read(path);
    // A count in the file is known after the first pass, so the list gets its elements here and
    // the second pass has somewhere to put their values.
    AllocateStorage();
    mSetupFile.Read(path);

    // Brings the visible fields in line with the frame types just read, without depending on a
    // notification from the reader.
    RightLens.UpdateFieldVisibility(mFrame.RightEye.mEdgeStyle.Type.GetId());
    LeftLens.UpdateFieldVisibility(mFrame.LeftEye.mEdgeStyle.Type.GetId());
    // The remembered coordinate system starts as the one from the file, so a later comparison does
    // not refer to an earlier job.
    for (NEye* eye : {&mFrame.RightEye, &mFrame.LeftEye})
        for (NDrillFeature* feature : eye->mDrill.mFeatures)
            feature->mLastCoordSystem = feature->CoordSystem.GetId();
}

NSetupFile* NTray::GetSetupFile()
{
    return &mSetupFile;
}

const NJobValidCheck& NTray::GetValidCheck() const
{
    return mJobChecks;
}

// The caller must keep the returned object for as long as the job has to stay locked; if it is
// discarded, the lock is released at once.
std::unique_lock<std::recursive_mutex> NTray::LockJob()
{
    return std::unique_lock<std::recursive_mutex>(mJobLock);
}

} // namespace NJob
