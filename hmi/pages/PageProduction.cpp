/*
 * Runs the production page of the panel: it lays out buttons and lens fields, turns presses,
 * barcodes and foot switch signals into job and chuck actions, and streams the live picture. Input
 * and machine changes arrive in UpdateObserver, which sorts them by subject. Two renderers draw
 * the right and left overlays; CopyOverlay keeps a copy under a semaphore, and the page's own
 * thread mixes it with the camera picture in ComposeFrame. Steps that save, clear or replace the
 * job hold the tray's job lock meanwhile. Shutdown ends the page thread before the renderers.
 */
#include "PageProduction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HmiCycleInterface.h"
#include "LeftWidgetGroup.h"
#include "N2DGraphics.h"
#include "NBarcodeReader.h"
#include "NBlockChuck.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NBlockingPreferences.h"
#include "NCamera.h"
#include "NDcsConnectionToHost.h"
#include "NDcsJobFilePath.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NFootSwitch.h"
#include "NGraphicalPreferences.h"
#include "NLight.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPageStream.h"
#include "NPartCommand.h"
#include "NPreferences.h"
#include "NSemaphoreLock.h"
#include "NTray.h"
#include "NUdpClient.h"
#include "NUserPreferences.h"
#include "NUxFields.h"
#include "NUxGenerator.h"
#include "NWStringVar.h"
#include "PageFrame.h"
#include "RightWidgetGroup.h"

const char* const PageProduction::kBaseUri = "amqp://page_production";
// CreatePage writes the same path as a literal into the address for the panel. The two have to
// change together, or the panel asks for a stream on which nothing is published.
const char* const PageProduction::kStreamPath = "/bgr";
// A relative path, so the picture is looked up from the program's working directory.
const char* const PageProduction::kInsertPicture = "calImages/InsertBlock.png";

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
const int kDownloadJob = 1;
const char* const kJobFolder = "savedJobs";

} // namespace

PageProduction_Language::PageProduction_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageProduction") {}

void PageProduction_Language::DefineText()
{
    // The ids from here to DETAILS are also the command words that HandleCommand compares, because
    // ConvertToCommand uses one name as text id and as the value sent. Renaming one means changing
    // it in CreatePage and HandleCommand too.
    SetText("FOCUS_UP", "Focus Higher");
    SetText("FOCUS_DOWN", "Focus Lower");
    SetText("EXPOSURE_UP", "Brighten");
    SetText("EXPOSURE_DOWN", "Darken");
    SetText("RESET", "Auto Adjust");
    SetText("BACK", "Back");
    SetText("ADJUST", "Adjust");
    SetText("DETAILS", "Details");
    SetText("BLOCK", "Blocking");
    SetText("EXTEND", "Extend");
    SetText("RETRACT", "Retract");
    SetText("Protect", "Protect");
    SetText("CAMERA_ZOOM", "Zoom");
    SetText("SAVE", "Save/Store");
    SetText("CLEAR", "Clear");
    SetText("BLOCK_BACK", "Back");
    // DownloadJob puts the entered number in place of %STRING_A%. A translation has to keep that
    // mark, or the notice no longer tells which job was refused.
    SetText("JOB_NOT_DOWNLOADED", "Job %STRING_A% was not downloaded: it was entered while a message waited for an "
                                  "answer. Enter the job number again.");
}

PageProduction::PageProduction(NMachine* machine, NBlockerCycleStatus* status, HmiCycleInterface* interface)
    : NWLanguage(PageFrame::LoadTexts<PageProduction_Language>("PageProduction")), NThreadNew("PageProductionThread"),
      mMachine(machine), mStatus(status), mInterface(interface), RightGraphicsSema("RightGraphicsSema", 1, 1),
      LeftGraphicsSema("LeftGraphicsSema", 1, 1)
{
    // The parameters get their start values before CreatePage runs, since it wraps them in
    // bindings and copies their current values into the buttons.
    Command.Init("", "Command");
    StringJobNumber.Init("", "StringJobNumber");
    StringJobNumber.SetUILabel("Job#");
    CycleChuck.Init("Retract", "CycleChuck");
    ShowDefaultControls.Init(true, "ShowDefaultControls");
    ShowBlockControl.Init(false, "ShowBlockControl");
    ShowCameraControl.Init(false, "ShowCameraControl");
    ShowDetails.Init(false, "ShowDetails");
    mLiveImage.Init("", "");
    CreatePage();

    NMachineParts* parts = mMachine->mMachineParts;
    mStatus->CycleState.AddObserver(this);
    static_cast<NBarcodeReader*>(parts->GetPart("BARCODE_READER", "NO_BARCODE_READER"))->mBarcode.AddObserver(this);
    static_cast<NFootSwitch*>(parts->GetPart("FOOT_SWITCH", "FOOT_SWITCH"))->mShouldAdvanceJob.AddObserver(this);

    NJob::NTray* tray = mStatus->mTray;
    NJob::NLens& right = tray->RightLens;
    NJob::NLens& left = tray->LeftLens;
    // The ten values linked here are tied between the two lenses. The lens type is not among them,
    // which is why LensTypeStep writes it to both lenses itself.
    right.Decentration.InOut.LinkWith(&left.Decentration.InOut, false);
    right.Decentration.XDir.LinkWith(&left.Decentration.XDir, false);
    right.Decentration.UpDown.LinkWith(&left.Decentration.UpDown, false);
    right.Decentration.YDir.LinkWith(&left.Decentration.YDir, false);
    right.PD.LinkWith(&left.PD, false);
    right.IPD.LinkWith(&left.IPD, false);
    right.NPD.LinkWith(&left.NPD, false);
    right.OCHT.LinkWith(&left.OCHT, false);
    right.SEGHT.LinkWith(&left.SEGHT, false);
    right.SEGWIDTH.LinkWith(&left.SEGWIDTH, false);
}

PageProduction::~PageProduction()
{
    // The thread has to end before anything is taken apart: Execute reads the machine parts, the
    // status and both overlays on every pass.
    StopAndJoin();
    NMachineParts* parts = mMachine->mMachineParts;
    Command.RemoveObserver(this);
    StringJobNumber.RemoveObserver(this);
    mStatus->CycleState.RemoveObserver(this);
    if (NBarcodeReader* reader = parts->GetBarcodeReader())
        reader->mBarcode.RemoveObserver(this);
    if (NFootSwitch* footSwitch = parts->GetFootSwitch())
        footSwitch->mShouldAdvanceJob.RemoveObserver(this);
}

void PageProduction::StopAndJoin()
{
    // The page thread goes first because ComposeFrame can ask both renderers to resize, so they
    // have to be there until its last pass is over.
    NThreadNew::StopAndJoin();
    // A renderer may be in a redraw the page asked for: it ends before what it draws with.
    for (N2DGraphics* graphics : {mRightGraphics, mLeftGraphics})
    {
        if (graphics != nullptr)
            graphics->StopAndJoin();
    }
}

void PageProduction::CreatePage()
{
    __set_id("production");
    // A button press reaches the page as a text written to Command through this binding's address.
    // UpdateObserver then passes the text on to HandleCommand.
    Command.AddObserver(this);
    mCommandBinding = new NUxString(&Command, kBaseUri);
    mJobNumberBinding = new NUxString(&StringJobNumber, kBaseUri);
    // Marks the job number as a field that is filled from the key pad. Typed numbers and scanned
    // barcodes end up in the same parameter and so take the same way into DownloadJob.
    mJobNumberBinding->__set_keyPadEntry(Flag(true));
    StringJobNumber.AddObserver(this);
    mChuckBinding = new NUxString(&CycleChuck, kBaseUri);
    mDefaultControlsBinding = new NUxBool(&ShowDefaultControls, kBaseUri);
    mBlockControlBinding = new NUxBool(&ShowBlockControl, kBaseUri);
    mCameraControlBinding = new NUxBool(&ShowCameraControl, kBaseUri);

    CreateGraphics();

    UxVelquoProductionPage production;
    mLiveImageBinding = new NUxImage(&mLiveImage, kBaseUri);
    production.liveFeed = *mLiveImageBinding;
    // Zeroed, so that it reads as an empty string if the lookup writes nothing. The address is
    // asked for once, while the page is built; a later change of the machine's address does not
    // reach the panel from here.
    char address[64] = {};
    NUtils::NUdpClient::GetLocalIPAddress(address);
    production.liveFeed.image_data.value =
        std::string("http://") + address + ":" + std::to_string(kStreamPort) + "/bgr";
    production.liveFeed.__set_visible(Flag(true));

    UxWidgetGroup& buttons = production.rightButtons;
    buttons.__set_col(widgetGroupUseCol::FIRST_COL);
    buttons.__set_groupEnabled(Flag(true));
    buttons.__set_groupLabel(Text(""));
    buttons.__set_groupVisible(Flag(true));
    buttons.__set_groupIndex(1);
    buttons.groupUid = "1";
    UxWidget jobNumber;
    jobNumber.__set_stringWidget(*mJobNumberBinding);
    PageFrame::AddWidget(buttons, jobNumber);
    // These two buttons start from commands bound to the status, so their captions come from
    // there. The texts of this page hold no entry for EYE or LTYPE.
    auto* eye = new NUxCommand(&mStatus->ActiveEyeBtn, kBaseUri, mCommandBinding);
    auto* lensType = new NUxCommand(&mStatus->ActuveLTypeBtn, kBaseUri, mCommandBinding);
    mButtonBindings = {eye, lensType};
    PageFrame::AddWidget(buttons, ConvertToCommand("EYE", mDefaultControlsBinding, eye));
    PageFrame::AddWidget(buttons, ConvertToCommand("LTYPE", mDefaultControlsBinding, lensType));
    // The default buttons and the camera buttons share one column and are told apart by their
    // visibility flag. ADJUST swaps the first set for the second, and BACK swaps them again
    // through ResetControls.
    for (const char* name : {"ADJUST", "DETAILS"})
        PageFrame::AddWidget(buttons, ConvertToCommand(name, mDefaultControlsBinding, nullptr));
    for (const char* name : {"BACK", "FOCUS_UP", "FOCUS_DOWN", "EXPOSURE_UP", "EXPOSURE_DOWN", "RESET"})
        PageFrame::AddWidget(buttons, ConvertToCommand(name, mCameraControlBinding, nullptr));

    production.bottomBarVisible = NUxGenerator::ConvertBool(&ShowDetails, kBaseUri).currentValue;

    NJob::NTray* tray = mStatus->mTray;
    // Both lenses are observed, whichever eye is active. UpdateObserver uses the method list of
    // the active lens alone, but follows type and segment changes on either one.
    for (NJob::NLens* lens : {&tray->RightLens, &tray->LeftLens})
    {
        lens->BlockMethodList.AddObserver(this);
        lens->SegType.AddObserver(this);
        lens->DCSLType.AddObserver(this);
    }
    mStatus->UseHostCalc.AddObserver(this);
    NGraphicalPreferences* graphics = mMachine->mPreferences->mGraphicalPreferences;
    graphics->AxisLineSeperation.AddObserver(this);
    graphics->HorizontalLineSeparation.AddObserver(this);
    graphics->VerticalLineSeparation.AddObserver(this);

    // Two groups for the right eye come first, then two for the left; their position here gives
    // them the group indexes 1 to 4.
    mEyeGroups = {new LeftWidgetGroup(mMachine, mStatus, 'R', "amqp://page_production_right_leftcol"),
                  new RightWidgetGroup(mMachine, mStatus, 'R', "amqp://page_production_right_rightcol"),
                  new LeftWidgetGroup(mMachine, mStatus, 'L', "amqp://page_production_left_leftcol"),
                  new RightWidgetGroup(mMachine, mStatus, 'L', "amqp://page_production_left_rightcol")};
    for (size_t i = 0; i < mEyeGroups.size(); ++i)
    {
        // The index has to be set before push_back, which takes a copy of the group as it is at
        // that moment.
        mEyeGroups[i]->__set_groupIndex(static_cast<int16_t>(i + 1));
        production.bottomDataEntry.push_back(*mEyeGroups[i]);
    }

    const std::string commandUri = mCommandBinding->currentValue.value_URI;
    auto bigButton = [&](const std::string& label, const char* icon, const char* colour, const char* command) {
        UxCommand button = PageFrame::PageCommand(label, command, commandUri, "", false);
        // PageCommand is given no icon. Unsetting these three marks leaves the touched, disabled
        // and running icons out of the command, so that just the normal icon set below is sent.
        button.__isset.iconTouched = button.__isset.iconDisabled = button.__isset.iconRunning = false;
        button.__set_iconNormal(Text(icon));
        button.__set_bgColor(Text(colour));
        button.__set_disable(Flag(false));
        return button;
    };
    production.chuckBtn =
        bigButton(mChuckBinding->currentValue.value, "file://icons/clamp.svg", "bg-blue-focus", "CYCLE_CHUCK");
    // Replaces the plain text passed to bigButton by the whole bound value with its address. That
    // lets the label follow CycleChuck when UpdateObserver switches it between Retract and Extend.
    production.chuckBtn.label = mChuckBinding->currentValue;
    production.saveBtn = bigButton(GetTranslatedText("SAVE").GetText(), "", "bg-green-500", "SAVE");
    production.clearBtn = bigButton(GetTranslatedText("CLEAR").GetText(), "", "bg-red-500", "CLEAR");

    NBlockChuck* chuck = mMachine->mMachineParts->GetChuck();
    // A machine may have no chuck. The page then keeps its button, and CycleChuckStep returns at
    // once when it is pressed.
    if (chuck != nullptr)
        chuck->mIsExtended.AddObserver(this);
    UxCustomPage custom;
    // The page is handed over by value, so production has to be complete here; later changes to
    // the local object would not show.
    custom.__set__VelquoProductionPage(production);
    __set_pageCustom(custom);
}

void PageProduction::CreateGraphics()
{
    // The stored configuration is loaded once and copied. The graphical preferences and later
    // adjustments go into the drawing copy that both renderers share, so they do not alter the
    // stored values, which FollowImageSize still needs as its second input.
    mStoredConfig.RegisterAndLoad();
    mDrawingConfig.CopyFrom(mStoredConfig);
    NGraphicalPreferences* graphics = mMachine->mPreferences->mGraphicalPreferences;
    mDrawingConfig.ApplyGraphicalPreferences(*graphics);
    graphics->XOffset.AddObserver(this);
    graphics->YOffset.AddObserver(this);
    NJob::NTray* tray = mStatus->mTray;
    // Each renderer makes its first overlay on its own thread (a new renderer asks
    // for a redraw), so the start-up does not wait for the drawing.
    mRightGraphics = new N2DGraphics(tray, 'R', &mDrawingConfig);
    mRightGraphics->EncodedImageData.AddObserver(this);
    mLeftGraphics = new N2DGraphics(tray, 'L', &mDrawingConfig);
    mLeftGraphics->EncodedImageData.AddObserver(this);
    // The threads start after the page observes both image outputs. Started sooner, a renderer
    // could publish its first overlay with nobody there to copy it.
    mRightGraphics->Resume();
    mLeftGraphics->Resume();
}

// Builds one button for the right column. The name serves three purposes: it is the value written
// to Command on a press, the id of the label text and the key that picks the icon. With a bound
// command the result is a copy of that command with the button's behaviour laid over it.
UxWidget PageProduction::ConvertToCommand(std::string name, NUxBool* visibility, NUxCommand* command)
{
    UxCommand button;
    button.commandType = UxCommandType::SET_VALUE;
    button.__set_disable(Flag(false));
    button.__set_visible(visibility->currentValue);
    button.__set_valueData(Text(name));
    button.__set_value_URI(mCommandBinding->currentValue.value_URI);
    button.__set_label(Text(GetTranslatedText(name.c_str()).GetText()));
    std::string icon;
    // An empty icon and no icon differ. EYE sets the four icon fields to an empty text, which
    // blanks what a bound command brought along, while FOCUS_UP ends with hasIcon false and leaves
    // the fields untouched. The search for BACK also matches longer names such as BLOCK_BACK.
    bool hasIcon = true;
    if (name == "MENU")
        icon = "file://icons/minus.svg";
    else if (name == "EYE" || name == "LTYPE" || name == "PROTECT")
        icon = "";
    else if (name == "BLOCK")
        icon = "file://icons/plus.svg";
    else if (name == "DETAILS")
        icon = "file://icons/Up.svg";
    else if (name.find("BACK") != std::string::npos)
        icon = "file://icons/back.svg";
    else
        hasIcon = false;
    if (hasIcon)
    {
        button.__set_iconNormal(Text(icon));
        button.__set_iconTouched(Text(icon));
        button.__set_iconDisabled(Text(icon));
        button.__set_iconRunning(Text(icon));
    }
    UxWidget widget;
    if (command == nullptr)
    {
        widget.__set_actionWidget(button);
        return widget;
    }
    // The label is left out of the fields copied below on purpose of the binding: the bound
    // command keeps its own caption, and the text looked up above is dropped.
    UxCommand bound = *command;
    bound.commandType = button.commandType;
    bound.__set_disable(button.disable);
    bound.__set_visible(button.visible);
    bound.__set_valueData(button.valueData);
    bound.__set_value_URI(button.value_URI);
    if (hasIcon)
    {
        bound.__set_iconNormal(button.iconNormal);
        bound.__set_iconTouched(button.iconTouched);
        bound.__set_iconDisabled(button.iconDisabled);
        bound.__set_iconRunning(button.iconRunning);
    }
    widget.__set_actionWidget(bound);
    return widget;
}

NJob::NLens& PageProduction::ActiveLens() const
{
    // Any value other than R counts as the left eye. CurrentLabels makes the same choice, so the
    // lens used and the letter shown agree.
    return mStatus->ActiveEye.GetValue() == 'R' ? mStatus->mTray->RightLens : mStatus->mTray->LeftLens;
}

void PageProduction::ResetControls()
{
    // Brings back the default buttons and hides the other two sets. ShowDetails is not touched, so
    // an open details bar stays open.
    ShowDefaultControls.SetValue(true);
    ShowCameraControl.SetValue(false);
    ShowBlockControl.SetValue(false);
}

void PageProduction::HandleCommand(std::string command)
{
    std::printf("Handle Command %s %llu\n", command.c_str(), static_cast<unsigned long long>(NThread::GetTickMs()));
    std::fflush(stdout);
    NMachineParts* parts = mMachine->mMachineParts;
    // Camera and chuck may both be missing. Chuck actions test for null where they are used, while
    // the camera commands stand together behind one null test at the end of the chain. A new
    // command that works without a camera has to go before that test. An unknown command falls
    // through without effect.
    NCamera* camera = parts->GetCamera();
    NBlockChuck* chuck = parts->GetChuck();
    if (command == "MENU")
        mInterface->CurrentPage.SetValue("home");
    else if (command == "BACK")
        ResetControls();
    else if (command == "EYE")
    {
        // The lock covers both steps, so that others who take it do not meet the new eye together
        // with offsets still worked out for the old one.
        const auto job = mStatus->mTray->LockJob();
        mStatus->ActiveEye.SetValue(mStatus->ActiveEye.GetValue() == 'R' ? 'L' : 'R');
        mStatus->mTray->UpdateDxDy();
    }
    else if (command == "ADJUST")
    {
        // The details bar is closed as well when the camera buttons come up, and BACK does not
        // open it again.
        ShowCameraControl.SetValue(true);
        ShowDefaultControls.SetValue(false);
        ShowDetails.SetValue(false);
    }
    else if (command == "LTYPE")
        LensTypeStep();
    else if (command == "DETAILS")
        ShowDetails.SetValue(!ShowDetails.GetValue());
    else if (command == "BLOCK")
    {
        ShowDefaultControls.SetValue(false);
        ShowCameraControl.SetValue(false);
        ShowBlockControl.SetValue(true);
    }
    else if (command == "CYCLE_CHUCK")
        CycleChuckStep();
    else if (command == "SAVE")
        SaveStep();
    else if (command == "BLOCK_BACK")
    {
        ResetControls();
        if (chuck != nullptr)
            chuck->GetRetractCommand()->Do(true);
    }
    else if (command == "CLEAR")
    {
        ResetControls();
        {
            // The inner scope gives the job lock back before the chuck is told to retract, so
            // nobody waits for the job during that command.
            const auto job = mStatus->mTray->LockJob();
            mStatus->mTray->ClearData(false);
            mStatus->ActiveEye.SetValue('R');
        }
        if (chuck != nullptr)
            chuck->GetRetractCommand()->Do(true);
        // The empty text does not start a download, since UpdateObserver ignores an empty job
        // number.
        StringJobNumber.SetValue("");
    }
    else if (camera == nullptr)
        return;
    else if (command == "RESET")
    {
        camera->ResetFocus();
        camera->ResetExposure();
    }
    else if (command == "CAMERA_ZOOM")
        camera->ConfigureZoom();
    else if (command == "EXPOSURE_UP")
        camera->IncreaseExposure();
    else if (command == "EXPOSURE_DOWN")
        camera->DecreaseExposure();
    else if (command == "FOCUS_UP")
        camera->RaiseFocus();
    else if (command == "FOCUS_DOWN")
        camera->LowerFocus();
}

void PageProduction::LensTypeStep()
{
    NJob::NTray* tray = mStatus->mTray;
    // Held to the end of the method, so that the new type and the block methods and offsets that
    // follow from it change together for both lenses.
    const auto job = tray->LockJob();
    const int eye = mStatus->ActiveEye.GetValue();
    if (eye == 'R' || eye == 'L')
    {
        const int type = (eye == 'R' ? tray->RightLens : tray->LeftLens).Type.GetValue();
        // The low byte steps from 1 to 2, from 2 or 3 to 4, and from anything else to 1. A type of
        // 0x8002 has the low byte 2 and becomes 0x8004, and the next step makes it 0x8001.
        const int t = type & 0xFF;
        // The bits above the low byte (segment kinds such as round or executive)
        // stay: the block method chosen below depends on them.
        const int next = (type & ~0xFF) | (t == 1 ? 2 : (t == 2 || t == 3) ? 4 : 1);
        // Both lenses get the type worked out from the active one, even if the other lens had a
        // different type before.
        tray->RightLens.Type.SetValue(next);
        tray->LeftLens.Type.SetValue(next);
    }
    if (NCamera* camera = mMachine->mMachineParts->GetCamera())
        camera->ResetExposureIfNotSteady();
    // Has to follow the type change, because the block method is chosen from the type stored in
    // the lens.
    SyncLTypeFields(&tray->RightLens);
    SyncLTypeFields(&tray->LeftLens);
}

// Derives the block method and the default offsets of one lens from its type and the blocking
// preferences. LensTypeStep calls it for both lenses while it holds the job lock.
void PageProduction::SyncLTypeFields(NJob::NLens* lens)
{
    NBlockingPreferences* blocking = mMachine->mPreferences->mBlockingPreferences;
    const int type = lens->Type.GetValue();
    const int low = type & 0xFF;
    // The tests in this method are separate, not alternatives, so a later one can overrule an
    // earlier one. A type of 0x2002 first selects method 1 or 2 because of its 0x2000 bit and then
    // a method from 3 to 6 because of its low byte.
    if (low == 1 || (type & 0x2000) != 0)
        lens->BlockMethodList.GoToID(blocking->Single_Vision_Blocking.GetId() == 1 ? 1 : 2,
                                     NListParam::CHANGE_SELECTED);
    if (low == 2 || low == 3)
    {
        // The preference decides within a pair and the 0x8000 bit picks the pair. With preference
        // 1, type 0x8002 gives method 5 and type 0x1002 gives method 3; with another preference
        // they give 6 and 4.
        const bool geometric = blocking->Bifocal_Trifocal_Blocking.GetId() == 1;
        const int round = geometric ? 5 : 6;
        const int other = geometric ? 3 : 4;
        if ((type & 0x8000) != 0)
            lens->BlockMethodList.GoToID(round, NListParam::CHANGE_SELECTED);
        else
        {
            NLensDecentration& decentration = lens->Decentration;
            // Zero is taken as not entered, and just then the default distance and its direction
            // are filled in together. A distance from the job keeps its own direction.
            if (decentration.InOut.GetValue() == 0)
            {
                decentration.InOut.SetValue(blocking->DefaultSegX.GetValue());
                decentration.XDir.GoToID(blocking->BfSegInOut.GetId(), NListParam::CHANGE_SELECTED);
            }
            if (decentration.UpDown.GetValue() == 0)
            {
                decentration.UpDown.SetValue(blocking->DefaultSegY.GetValue());
                decentration.YDir.GoToID(blocking->BfSegUpDown.GetId(), NListParam::CHANGE_SELECTED);
            }
            lens->BlockMethodList.GoToID(other, NListParam::CHANGE_SELECTED);
        }
    }
    if (low == 4)
    {
        lens->BlockMethodList.GoToID(blocking->Progressive_Blocking.GetId() == 3 ? 7 : 8, NListParam::CHANGE_SELECTED);
        // The preference is the fallback. If both FBSGUP and FBOCUP are present, their difference
        // wins; otherwise a present SGOCUP is used with its sign turned. For 18.5 and 15.0 the
        // height is 3.5 and is stored as 3, since the cast drops the fraction; an SGOCUP of 2.5
        // gives -2.
        double height = blocking->DefaultCrosHeigght.GetValue();
        if (!lens->FBSGUP.IsEmpty() && !lens->FBOCUP.IsEmpty())
            height = lens->FBSGUP.GetValue() - lens->FBOCUP.GetValue();
        else if (!lens->SGOCUP.IsEmpty())
            height = -lens->SGOCUP.GetValue();
        lens->FittingCrossHeight.SetValue(static_cast<int>(height));
    }
}

// Follows a type or segment that was changed in the lens data, as opposed to the LTYPE button. It
// narrows the list of block methods to those that fit and moves the selection when the current one
// does not.
void PageProduction::LTypeFromNLens(NObservable* source, NJob::NLens* lens)
{
    NBlockingPreferences* blocking = mMachine->mPreferences->mBlockingPreferences;
    NUIListParam& methods = lens->BlockMethodList;
    // Enables the items whose ids are listed and disables the rest of the list. The selection
    // itself is not changed here.
    auto offer = [&](std::initializer_list<int> ids) {
        for (int i = 0; i < methods.GetNumberOfItems(); ++i)
        {
            NListItem* item = methods.GetListItem(i);
            bool offered = false;
            for (int id : ids)
                offered = offered || item->GetId() == id;
            item->SetEnabled(offered);
        }
    };
    auto select = [&](NUIListParam& preference) { methods.GoToID(preference.GetId(), NListParam::CHANGE_SELECTED); };
    auto bySegment = [&] {
        const int segment = lens->SegType.GetId();
        if (segment == 0x2000)
        {
            offer({1, 2});
            if (methods.GetId() > 1)
                select(blocking->Single_Vision_Blocking);
        }
        else if (segment == 0x1000 || segment == 0x4000)
        {
            offer({3});
            if (methods.GetId() != 3)
                select(blocking->Bifocal_Trifocal_Blocking);
        }
        else if (segment == 0x8000)
        {
            offer({5});
            if (methods.GetId() != 5 && methods.GetId() != 6)
                select(blocking->Bifocal_Trifocal_Blocking);
        }
    };
    // A segment change counts while the type is 2, and a change to type 2 looks at the segment as
    // it stands. The two values can therefore arrive in either order. Types other than 1, 2 and 4
    // leave the list as it is.
    if (source == &lens->DCSLType)
    {
        const int type = lens->DCSLType.GetId();
        if (type == 1)
        {
            offer({1, 2});
            if (methods.GetId() > 1)
                select(blocking->Single_Vision_Blocking);
        }
        else if (type == 2)
            bySegment();
        else if (type == 4)
        {
            offer({7, 8});
            if (methods.GetId() < 7)
                select(blocking->Progressive_Blocking);
        }
    }
    else if (source == &lens->SegType && lens->DCSLType.GetId() == 2)
        bySegment();
}

NDcsOptions* PageProduction::LinkOptions(bool ethernet) const
{
    // The link settings travel with the host connections that run on them.
    const std::shared_ptr<NDcsConnectionToHost> connection = mStatus->GetHostConnection(ethernet);
    return connection ? connection->GetOptions() : nullptr;
}

bool PageProduction::LinkIsDevice(NDcsOptions* options) const
{
    // A link without options counts as no device, so callers can pass on what LinkOptions returns
    // without a test of their own.
    return options != nullptr && options->PortEnabled.GetValue() &&
           options->DcsRoleType.GetId() == NDcsOptions::ROLE_DEVICE;
}

bool PageProduction::WriteJobFile(const std::string& number, const std::string& suffix, NDcsPacket& packet)
{
    std::string path;
    try
    {
        // Resolve throws when folder, number and suffix do not give an acceptable file name. That
        // costs the file alone: SaveStep still sends the packet to the hosts afterwards.
        path = NDcsJobFilePath::Resolve(kJobFolder, number, suffix);
    }
    catch (const NUtils::NWException&)
    {
        std::printf("Job number not saved: it does not name a file in %s\n", kJobFolder);
        std::fflush(stdout);
        return false;
    }
    packet.WritePacket(path, false);
    return true;
}

void PageProduction::CycleChuckStep()
{
    NMachineParts* parts = mMachine->mMachineParts;
    NBlockChuck* chuck = parts->GetChuck();
    if (chuck == nullptr)
        return;
    // An extended chuck is just retracted. The eye change and the job change below belong to
    // extending, so one full cycle of the chuck moves the work on by one step.
    if (chuck->mIsExtended.GetValue())
    {
        chuck->GetRetractCommand()->Do(true);
        if (NCamera* camera = parts->GetCamera())
            camera->ResetExposureIfNotSteady();
        return;
    }
    std::printf("Cycling Chuck from Retracted To Extended, Starting with Eye = %d\n", mStatus->ActiveEye.GetValue());
    NUserPreferences* user = mMachine->mPreferences->mUserPreferences;
    // With both preferences on, the first extension goes from the right eye to the left. The next
    // one finds the left eye active, stores and clears the job, and returns to the right eye for a
    // new one.
    if (user->EyeToggle.GetValue() && mStatus->ActiveEye.GetValue() == 'R')
    {
        std::printf("Handle Eye Toggle \n");
        mStatus->ActiveEye.SetValue('L');
    }
    else if (user->LeftEyeRefresh.GetValue() && mStatus->ActiveEye.GetValue() == 'L')
    {
        std::printf("Handle Eye Refresh \n");
        NJob::NTray* tray = mStatus->mTray;
        // Held while the job is read, written and cleared, so that no new job can slip in between
        // the copy and the clearing. It is released before the chuck extends.
        const auto job = tray->LockJob();
        mStatus->ActiveEye.SetValue('R');
        const std::string number = tray->Number.GetValue();
        // The job file is written here when neither host link is an enabled device link and the
        // job has a number. The job is cleared in either case.
        if (!LinkIsDevice(LinkOptions(false)) && !LinkIsDevice(LinkOptions(true)) && !number.empty())
        {
            NDcsPacket packet;
            NDcsParser parser(&packet, 1);
            parser.Parse(*tray, false);
            WriteJobFile(number, ".job", packet);
        }
        // Comes after the packet is written, because the parser reads the job from the tray. The
        // number was copied earlier for the same reason.
        tray->ClearData(false);
        StringJobNumber.SetValue("");
    }
    else
        std::printf("dont eye toggle or eye refresh because conditions dont match\n");
    std::fflush(stdout);
    chuck->GetExtendCommand()->Do(true);
}

// Sends the job over one link and reads the tray again if the link needs another trace format. The
// caller therefore has to hold the job lock, as SaveStep does.
void PageProduction::SendToHost(NDcsConnectionToHost* connection, NDcsOptions* options, NDcsPacket& packet,
                                const std::string& number)
{
    if (connection == nullptr)
        return;
    // A link that is not ready or not enabled is skipped with a message. The job is not queued
    // here for a later attempt.
    if (!connection->IsReady() || options == nullptr || !options->PortEnabled.GetValue())
    {
        std::printf("host connection not ready \n");
        std::fflush(stdout);
        return;
    }
    std::printf("Transfer job packet\n");
    std::fflush(stdout);
    const int format = connection->GetTraceFormat();
    // The packet that came in was made with format 1. It is sent as it is if the options or the
    // connection ask for 1, or if the connection reports -1; for a format of 4, say, a second
    // packet is built from the tray below.
    if (options->Trcfmt.GetId() == 1 || format == 1 || format == -1)
    {
        connection->SendJobPacket(number, &packet);
        return;
    }
    NDcsPacket own;
    NDcsParser parser(&own, format);
    parser.Parse(*mStatus->mTray, true);
    connection->SendJobPacket(number, &own);
}

void PageProduction::SaveStep()
{
    NJob::NTray* tray = mStatus->mTray;
    // The job is read here and, for a host of another trace format, once more.
    const auto job = tray->LockJob();
    const std::string number = tray->Number.GetValue();
    // Without a number there is no file name and nothing to send under, so the whole step ends
    // here.
    if (number.empty())
        return;
    NDcsPacket packet;
    NDcsParser parser(&packet, 1);
    parser.Parse(*tray, false);
    // A protected job gets its own suffix: number 1234 is passed on with _p.job instead of .job,
    // so the plain file of that number is not overwritten.
    WriteJobFile(number, mStatus->CurrentJobProtection.GetValue() ? "_p.job" : ".job", packet);
    // Each send holds its own copy of the link: the panel may drop it meanwhile.
    for (const bool ethernet : {false, true})
    {
        const std::shared_ptr<NDcsConnectionToHost> connection = mStatus->GetHostConnection(ethernet);
        SendToHost(connection.get(), connection ? connection->GetOptions() : nullptr, packet, number);
    }
}

void PageProduction::DownloadJob(const std::string& number)
{
    std::printf("Downloading Job %s\n", number.c_str());
    std::fflush(stdout);
    {
        // A download the cycle still runs ends first: the tray is cleared for the new
        // job once the last one is whole.
        const auto job = mStatus->mTray->LockJob();
        mStatus->mTray->ClearData(false);
        mRightGraphics->HandleRedraw();
    }
    NBlockerCycle* cycle = mInterface->GetCycle();
    // The command itself carries a code and no number, so the parameter has to be in place before
    // SendCommand starts the download.
    cycle->GetCommand()->stringParameterA.SetValue(number);
    // A job entered while a message waits for its answer is not taken: the operator
    // reads why once that message is answered.
    if (!cycle->SendCommand(kDownloadJob, true))
        cycle->PostNotice(NUtils::NWStringVar("STRING_A", number)
                              .ReplaceVariables(GetTranslatedText("JOB_NOT_DOWNLOADED").GetText()));
    ShowDetails.SetValue(mMachine->mPreferences->mUserPreferences->ShowDetailsDefault.GetValue());
    // Emptied so that the same number, entered again, counts as a change. The notification this
    // causes ends at the test for an empty number in UpdateObserver.
    StringJobNumber.SetValue("");
    NCamera* camera = mMachine->mMachineParts->GetCamera();
    // A camera with automatic exposure is left to adjust itself; one without it starts the new job
    // from a reset exposure.
    if (camera != nullptr && !camera->mAutoExposure.GetValue())
        camera->ResetExposure();
}

// Runs when a renderer has published a new overlay and takes over a copy for the page thread.
// ComposeFrame reads the same image and version under the same semaphore, one for each eye, so it
// cannot meet a half-replaced overlay.
void PageProduction::CopyOverlay(N2DGraphics* graphics)
{
    const bool right = graphics == mRightGraphics;
    std::printf(right ? "Update Right Overlay image \n" : "Update left Overlay image \n");
    std::fflush(stdout);
    NSemaphoreLock hold(right ? RightGraphicsSema : LeftGraphicsSema);
    cv::Mat& overlay = right ? mRightOverlay : mLeftOverlay;
    // Raised under the semaphore together with the new image. ComposeFrame compares it with the
    // version it used last to see whether its mirrored copy is stale.
    ++(right ? mRightOverlayVersion : mLeftOverlayVersion);
    // A deep copy: a plain assignment of a cv::Mat would share the pixels with the renderer, which
    // may draw the next overlay into them.
    overlay = graphics->GetOverlayImage().clone();
    // ComposeFrame blends nothing but four-channel overlays. The conversion adds a fourth channel
    // that is fully opaque.
    if (!overlay.empty() && overlay.channels() != 4)
        cv::cvtColor(overlay, overlay, cv::COLOR_BGR2BGRA);
}

// Compares the subject's address with the things the page observes. The tests are independent, and
// several of the actions set other observed values, so the method can be entered again before it
// returns; the order of copying, clearing and acting below allows for that.
void PageProduction::UpdateObserver(NObservable* subject, void*)
{
    NMachineParts* parts = mMachine->mMachineParts;
    NJob::NTray* tray = mStatus->mTray;
    if (subject == &Command && !Command.GetValue().empty())
    {
        // The text is copied and Command emptied before the work starts. The nested call finds an
        // empty text and does nothing, and a second press of the same button is a change again.
        const std::string command = Command.GetValue();
        Command.SetValue("");
        HandleCommand(command);
    }
    if (subject == &mStatus->CycleState)
    {
        // The light may switch by itself while the cycle is READY; any other state turns that off.
        if (NLight* light = parts->GetLight())
            light->SetAutomaticSwitching(mStatus->CycleState.GetValue() == "READY");
    }
    // The right renderer publishes its first overlay before the left one exists.
    if (mRightGraphics != nullptr && subject == &mRightGraphics->EncodedImageData)
        CopyOverlay(mRightGraphics);
    if (mLeftGraphics != nullptr && subject == &mLeftGraphics->EncodedImageData)
        CopyOverlay(mLeftGraphics);
    NFootSwitch* footSwitch = parts->GetFootSwitch();
    if (footSwitch != nullptr && subject == &footSwitch->mShouldAdvanceJob && footSwitch->mShouldAdvanceJob.GetValue())
    {
        // The signal is taken back first, so that the nested notification finds it false and one
        // press of the foot switch moves the chuck once.
        footSwitch->mShouldAdvanceJob.SetValue(false);
        HandleCommand("CYCLE_CHUCK");
    }
    NBarcodeReader* reader = parts->GetBarcodeReader();
    if (reader != nullptr && subject == &reader->mBarcode)
    {
        // Setting a value that is already there would not count as a change. The notification is
        // therefore forced, so that scanning the same code again still starts a download.
        if (reader->mBarcode.GetValue() == StringJobNumber.GetValue())
        {
            StringJobNumber.SetChanged();
            StringJobNumber.NotifyObservers();
        }
        else
            StringJobNumber.SetValue(reader->mBarcode.GetValue());
    }
    // Both ways of entering a job meet here, the key pad and the barcode reader.
    if (subject == &StringJobNumber && !StringJobNumber.GetValue().empty())
        DownloadJob(StringJobNumber.GetValue());
    NJob::NLens& active = ActiveLens();
    // The drawing has one block pattern, taken from the active lens. A change in the other lens's
    // list is passed over.
    if (subject == &active.BlockMethodList)
        mDrawingConfig.BlockPatternID.SetValue(active.BlockMethodList.GetId());
    if (subject == &mStatus->UseHostCalc)
        mDrawingConfig.BlockHostCalc.SetValue(mStatus->UseHostCalc.GetValue());
    NGraphicalPreferences* graphics = mMachine->mPreferences->mGraphicalPreferences;
    if (subject == &graphics->AxisLineSeperation)
        mDrawingConfig.GridLineSpace.SetValue(graphics->AxisLineSeperation.GetValue());
    if (subject == &graphics->VerticalLineSeparation)
        mDrawingConfig.VerticalLineSpace.SetValue(graphics->VerticalLineSeparation.GetValue());
    if (subject == &graphics->HorizontalLineSeparation)
        mDrawingConfig.HorizontalLineSpace.SetValue(graphics->HorizontalLineSeparation.GetValue());
    // The sign is turned for X but not for Y: an XOffset of 5 becomes a centre offset of -5.
    // ComposeFrame mirrors the overlay left to right before it is shown.
    if (subject == &graphics->XOffset)
        mDrawingConfig.CenterXOffset.SetValue(-graphics->XOffset.GetValue());
    if (subject == &graphics->YOffset)
        mDrawingConfig.CenterYOffset.SetValue(graphics->YOffset.GetValue());
    NBlockChuck* chuck = parts->GetChuck();
    // The label names what the next press will do, not the present state.
    if (chuck != nullptr && subject == &chuck->mIsExtended)
        CycleChuck.SetValue(chuck->mIsExtended.GetValue() ? "Retract" : "Extend");
    for (NJob::NLens* lens : {&tray->RightLens, &tray->LeftLens})
    {
        if (subject == &lens->DCSLType || subject == &lens->SegType)
            LTypeFromNLens(subject, lens);
    }
}

// Writes the eye letter and the job number into the picture. It has to run after the overlay is
// mirrored, or the text would read backwards. The colour has full opacity, so the text also
// survives the blending of a transparent overlay.
void PageProduction::Label(cv::Mat& image, const Labels& labels) const
{
    const int font = cv::FONT_HERSHEY_DUPLEX;
    const cv::Scalar black(0, 0, 0, 255);
    // The letter sits lower while the details are open. In a picture of 640 by 480 it starts at
    // 480, 160 with details and at 480, 96 without; the number moves from a height of 75 to 120.
    cv::putText(image, std::string(1, labels.eye),
                cv::Point(image.cols * 3 / 4, labels.details ? image.rows / 3 : image.rows / 5), font, 4.0, black, 3,
                8);
    if (!labels.number.empty())
        cv::putText(image, labels.number, cv::Point(25, labels.details ? image.rows / 4 : 75), font, 1.0, black, 2, 8);
}

// Gathers what is written into the picture, so that one comparison tells whether a labelled image
// has to be made anew.
PageProduction::Labels PageProduction::CurrentLabels() const
{
    Labels labels;
    labels.eye = mStatus->ActiveEye.GetValue() == 'R' ? 'R' : 'L';
    labels.details = ShowDetails.GetValue();
    const NJob::NTray* tray = mStatus->mTray;
    labels.number = tray->Number.GetValue();
    // The mark is added for a job whose source has the id 0, and not when there is no number to
    // attach it to.
    if (!labels.number.empty() && tray->Source.GetId() == 0)
        labels.number += "(I)";
    return labels;
}

// Makes the next picture of the stream from overlay, camera image and labels. The result points
// into the buffers of frame and holds until the next call; null means there is nothing to show on
// this pass. The buffers are kept between calls, so unchanged parts are not made again.
const cv::Mat* PageProduction::ComposeFrame(FrameBuffers& frame)
{
    const Labels labels = CurrentLabels();
    const bool right = labels.eye == 'R';
    cv::Mat& overlay = frame.overlay;
    {
        NSemaphoreLock hold(right ? RightGraphicsSema : LeftGraphicsSema);
        // The mirrored, labelled overlay changes only with the overlay or its labels.
        const std::uint64_t version = right ? mRightOverlayVersion : mLeftOverlayVersion;
        // The two eyes count their versions separately, so both may stand at 3. Switching the eye
        // is still noticed, because the eye letter is one of the labels compared here.
        if (version != frame.overlayVersion || !(labels == frame.labels))
        {
            cv::flip(right ? mRightOverlay : mLeftOverlay, overlay, 1);
            if (!overlay.empty())
                Label(overlay, labels);
            frame.overlayVersion = version;
            // Counts the changes of the mirrored overlay, including those that come from labels
            // alone. The version cannot serve for that, since a new job number leaves it as it is.
            ++frame.made;
            frame.labels = labels;
        }
    }
    NMachineParts* parts = mMachine->mMachineParts;
    NCamera* camera = parts->GetCamera();
    if (camera != nullptr && camera->IsZoomChanging())
        return nullptr;
    // The size of the overlay is the target size: a camera picture of another size is scaled to it
    // at the end.
    const cv::Size size = overlay.size();

    cv::Mat& image = frame.image;
    const std::string state = mStatus->CycleState.GetValue();
    // During diagnostics and calibration the page keeps its hands off the camera and shows the
    // overlay alone, since those cycles may be using the camera themselves.
    const bool cameraFree = state.find("DIAG") == std::string::npos && state.find("CALIBRATION") == std::string::npos;
    if (camera != nullptr && cameraFree && camera->IsInSimulation())
    {
        // The grey covers the whole picture: nothing of the overlay needs copying first.
        frame.grey = (frame.grey + 3) % 255;
        image.create(size, overlay.type());
        if (!image.empty())
            image.setTo(cv::Scalar(frame.grey, frame.grey, frame.grey, image.channels() == 4 ? 255 : 0));
    }
    else
    {
        // Puts a picture in place for the cases in which the camera adds none, such as a missing
        // camera or a light that is off.
        overlay.copyTo(image);
        if (camera != nullptr && cameraFree)
        {
            NLight* light = parts->GetLight();
            if (light == nullptr || !light->mIsOn.GetValue())
            {
                // Without light the exposure is held and no image is taken. The mark makes the
                // first lit pass reset the exposure once, before it captures.
                camera->LockExposure();
                frame.exposureLocked = true;
            }
            else
            {
                if (frame.exposureLocked)
                    camera->ResetExposure();
                camera->CaptureSingleImage(image, true, true);
                frame.exposureLocked = false;
            }
        }
    }
    // Catches a capture that left no image. If the overlay is empty too, the second test below
    // gives the pass up.
    if (image.empty())
    {
        std::printf("Error getting camera image size = 0, showing only overlay\n");
        overlay.copyTo(image);
    }
    if (image.empty())
        return nullptr;

    const cv::Mat* shown = &overlay;
    if (image.size() != size && !overlay.empty())
    {
        // A camera picture larger in both directions gets the overlay centred on a transparent
        // canvas of its own size. For 1280 by 960 and an overlay of 640 by 480 the overlay starts
        // at 320, 240. A difference of one pixel is let pass.
        if (image.cols > size.width + 1 && image.rows > size.height + 1)
        {
            frame.canvas.create(image.size(), overlay.type());
            frame.canvas.setTo(cv::Scalar(255, 255, 255, 0));
            overlay.copyTo(frame.canvas(
                cv::Rect((image.cols - size.width) / 2, (image.rows - size.height) / 2, size.width, size.height)));
            shown = &frame.canvas;
        }
        // Tells whether the drawing configuration was changed to suit the camera picture. Both
        // renderers then draw at the new size, and their overlays arrive later through
        // CopyOverlay; until then the canvas bridges the difference.
        if (mDrawingConfig.FollowImageSize(image.cols, image.rows, mStoredConfig))
        {
            mRightGraphics->Resize();
            mLeftGraphics->Resize();
        }
    }
    const cv::Mat* picture = &image;
    // Without a fourth channel the overlay has no transparency to blend by, and the picture goes
    // on without it.
    if (shown->channels() == 4 && (image.channels() == 3 || image.channels() == 4))
    {
        // The runs follow the overlay and, on a canvas, the picture's size.
        if (frame.runsFor != frame.made || frame.runsSize != shown->size())
        {
            frame.runs.Find(*shown);
            frame.runsFor = frame.made;
            frame.runsSize = shown->size();
        }
        // In place: the image, its fourth channel left out, is coded as it stands.
        frame.runs.Blend(image);
    }
    // Brings the picture back to the overlay's size after the blending, so a camera picture of
    // 1280 by 960 leaves as 640 by 480 if that is the overlay's size.
    if (picture->size() != size && !size.empty())
    {
        cv::resize(*picture, frame.scaled, size, 0, 0, cv::INTER_LINEAR);
        picture = &frame.scaled;
    }

    NBlockChuck* chuck = parts->GetChuck();
    // While the chuck is extended, the insert picture takes the place of the live one. The live
    // picture is composed all the same, so capture, exposure and resizing go on; it is also what
    // is shown if there is no insert picture.
    if (chuck != nullptr && chuck->mIsExtended.GetValue())
    {
        if (const cv::Mat* insert = InsertPicture(frame, labels))
            picture = insert;
    }
    return picture;
}

// Keeps the insert picture in memory and looks at the file's time and size on each call, so a
// replaced file shows up without a restart. Returns null if there is no picture that can be read.
const cv::Mat* PageProduction::InsertPicture(FrameBuffers& frame, const Labels& labels) const
{
    std::error_code error;
    // These forms report a failure through error instead of throwing, so a missing file does not
    // cost the whole frame.
    std::filesystem::file_time_type time = std::filesystem::last_write_time(kInsertPicture, error);
    std::uintmax_t size = error ? 0 : std::filesystem::file_size(kInsertPicture, error);
    if (error)
    {
        // A missing file gets fixed values, so it compares equal on the next pass and no reading
        // is tried until a file appears.
        time = std::filesystem::file_time_type::min();
        size = 0;
    }
    if (time != frame.insertTime || size != frame.insertSize)
    {
        // An unreadable file leaves an empty image here. As its time and size are noted all the
        // same, it is not read again until one of them changes.
        frame.insertFile = size > 0 ? cv::imread(kInsertPicture, cv::IMREAD_COLOR) : cv::Mat();
        frame.insertTime = time;
        frame.insertSize = size;
        // The labelled copy belongs to the old file and has to be dropped, since unchanged labels
        // alone would keep it in use.
        frame.insert.release();
    }
    if (frame.insertFile.empty())
        return nullptr;
    if (frame.insert.empty() || !(labels == frame.insertLabels))
    {
        // The labels are drawn into a fresh copy of the file's picture, because text once drawn
        // cannot be taken out again when the job or the eye changes.
        frame.insertFile.copyTo(frame.insert);
        // The picture is labelled only for a job: without one it shows the insert alone.
        if (!labels.number.empty())
            Label(frame.insert, labels);
        frame.insertLabels = labels;
    }
    return &frame.insert;
}

// The page's thread: it keeps the stream server running and publishes a picture on each pass if
// somebody can see it. The stop flag is read once per pass, so StopAndJoin may have to wait for
// the current frame and its pause.
void PageProduction::Execute()
{
    NPageStream stream(kStreamPort, [](const char* what) {
        std::printf("Issue starting jpeg streamer %s\n", what);
        std::fflush(stdout);
    });
    // A failed start is tried again on every pass.
    stream.Start();
    tessvan::MJPEGStreamer& streamer = stream.Streamer();
    FrameBuffers frame;
    frame.grey = std::rand() % 255;
    NMachineParts* parts = mMachine->mMachineParts;
    while (!mStopThread)
    {
        stream.KeepRunning();
        NBlockChuck* chuck = parts->GetChuck();
        NLight* light = parts->GetLight();
        const bool extended = chuck != nullptr && chuck->mIsExtended.GetValue();
        const bool lit = light != nullptr && light->mIsOn.GetValue();
        // A moving picture is worth about 30 passes a second, a pause of 33 milliseconds, and
        // needs light or simulation. An extended chuck shows a still picture, so 100 milliseconds
        // are enough, as they are in the dark.
        int pause = extended ? 100 : (lit || parts->mSimulationMode.GetValue()) ? 33 : 100;
        // Nothing is made that nobody sees: the picture only while the page is
        // shown and someone watches the stream. A viewer that connects meanwhile
        // gets its first frame from the next pass.
        if (mInterface->CurrentPage.GetValue() == "production" && streamer.isRunning())
        {
            streamer.open(kStreamPath);
            if (streamer.viewers(kStreamPath) > 0)
                pause = PublishFrame(streamer, frame, pause);
        }
        stream.WaitForBeat(std::chrono::milliseconds(pause));
    }
}

int PageProduction::PublishFrame(tessvan::MJPEGStreamer& streamer, FrameBuffers& frame, int pause)
{
    // An exception that left this method would also leave the loop in Execute and end the stream,
    // so it is caught for the single frame.
    try
    {
        // Null comes back while the zoom is moving or when there is no image at all. The next try
        // then follows after 33 milliseconds, whatever pause was passed in.
        const cv::Mat* picture = ComposeFrame(frame);
        if (picture == nullptr)
            return 33;
        // Encoder and payload live in frame, so they are used again from one picture to the next.
        // The picture has to be coded before ComposeFrame runs again, since it points into the
        // same buffers.
        frame.encoder.Encode(*picture, frame.payload);
        streamer.publish(kStreamPath, frame.payload);
    }
    catch (const std::exception& error)
    {
        // A frame that cannot be composed or coded is skipped; the next pass tries again.
        std::printf("PageProduction: frame skipped: %s\n", error.what());
        std::fflush(stdout);
    }
    return pause;
}
