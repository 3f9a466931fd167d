/*
 * Puts together the start page and handles its set-up and reset commands. CreatePage binds the
 * page's fields to parameters of the machine, the cycle and the user management. After that,
 * control comes in through UpdateObserver: a change of user level switches the flags of the setup
 * button, and a text in Command goes to SendWhenReady, which decides whether the cycle is asked.
 */
#include "PageHome.h"

#include <cstdio>
#include <initializer_list>

#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NBlockerLanguage.h"
#include "NGraphicalPreferences.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPreferences.h"
#include "NUserManagement.h"
#include "NUxFields.h"
#include "NUxGenerator.h"
#include "NUxUserManagement.h"
#include "PageFrame.h"
#include "VqxVersion.h"

const char* const PageHome::kBaseUri = "amqp://pagehome";
const char* const PageHome::kVersion = VQX_VERSION;

PageHome_Language::PageHome_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageHome") {}

void PageHome_Language::DefineText()
{
    SetText("", "");
}

using NUxFields::Flag;

PageHome::PageHome(NMachine* machine, NBlockerCycle* cycle)
    : NWLanguage(PageFrame::LoadTexts<PageHome_Language>("PageHome")), mMachine(machine), mCycle(cycle)
{
    // Both start as for user level 0, hidden and disabled, and have to be initialised before
    // CreatePage binds them.
    DisableSetupBtn.Init(true, "DisableSetupBtn");
    ShowSetup.Init(false, "ShowSetup");
    CreatePage();
}

PageHome::~PageHome()
{
    // The observers are removed first, so that no change reaches the page while its bindings are
    // being deleted.
    Command.RemoveObserver(this);
    NUserManagement::GetInstance()->UserLevel.RemoveObserver(this);
    delete mUserManagement;
    delete mCommandBinding;
    delete mCycleRunningBinding;
    delete mShowSetupBinding;
    delete mDisableSetupBinding;
}

// Meant to run once, from the constructor, since the destructor deletes one set of bindings. It
// needs the machine with its parts, language and preferences, and the cycle with its status; none
// of them is checked for null.
void PageHome::CreatePage()
{
    Command.Init("", "Command");
    mCommandBinding = new NUxString(&Command, kBaseUri);
    Command.AddObserver(this);
    NUserManagement::GetInstance()->UserLevel.AddObserver(this);

    __set_pageHome(UxPageHome());
    __set_id("home");
    pageHome.button4.__set_newPageId("cyclepreferences");
    pageHome.button2.__set_newPageId("diagnostic");
    pageHome.__isset.button3 = true;
    pageHome.__isset.button4 = true;

    UxCommand messages = PageFrame::Navigation("CycleMessage", "cyclemessage", "manual.svg");
    messages.__set_visible(Flag(true));
    messages.__set_disable(Flag(false));
    pageHome.__set_button5(messages);

    UxCommand setup =
        PageFrame::PageCommand("Setup Machine", "SETUP_MACHINE", mCommandBinding->currentValue.value_URI, "manual.svg");
    setup.__set_eventId("RESET_MACHINE");
    mShowSetupBinding = new NUxBool(&ShowSetup, "amqp://pagehome_setup");
    mDisableSetupBinding = new NUxBool(&DisableSetupBtn, "amqp://pagehome_resetbtn");
    NBlockerCycleStatus* status = mCycle->mBlockerStatus;
    mCycleRunningBinding = new NUxBool(&status->CycleRunning, "amqp://pagehome_resetbtn");
    // They only show and gate the setup button; the panel never sets them.
    for (const NParam* shown :
         std::initializer_list<const NParam*>{&ShowSetup, &DisableSetupBtn, &status->CycleRunning})
        HmiToParamBroker::GetInstance()->KeepFromPanel(shown);
    // Two separate parameters steer the button: ShowSetup, set from user level 1 up, makes it
    // visible, and CycleRunning greys it while the cycle runs.
    setup.__set_visible(mShowSetupBinding->currentValue);
    setup.__set_disable(mCycleRunningBinding->currentValue);
    pageHome.__set_button9(setup);

    UxString version;
    version.value = kVersion;
    pageHome.version = version;
    // The same text goes to the machine parts, so that page and machine give one version.
    mMachine->mMachineParts->mSoftwareVersion.SetValue(kVersion);

    UxCommand power = PageFrame::Navigation("", "exit", "shutDown.svg");
    power.__set_disable(Flag(false));
    power.__set_visible(Flag(true));
    pageHome.buttonPower = power;

    const UxWidget language = NUxGenerator::ConvertParamToWidget(&mMachine->mLanguage->mLanguages, "amqp://language_");
    // Only the selection part of the widget is used, so the language parameter has to be of a kind
    // that converts to a selection.
    pageHome.__set_languageList(language.selectionWidget);

    pageHome.__set_inactivityStatus(
        NUxGenerator::ConvertBool(&mMachine->mInactivityStatus, "amqp://pagehome_").currentValue);
    pageHome.__set_inactivityTimeout(
        NUxGenerator::ConvertInteger(&mMachine->mInactivityTimeout, "amqp://pagehome_").currentValue);
    pageHome.__set_birdviewTimeout(
        NUxGenerator::ConvertInteger(&mMachine->mPreferences->mGraphicalPreferences->BirdViewTimeout,
                                     "amqp://pagehome_")
            .currentValue);

    mUserManagement = new NUxUserManagement(NUserManagement::GetInstance(), "amqp://pagehome_usr");
    pageHome.__set_userMgmt(*mUserManagement);
}

// Empties Command before any check, so that after a refusal too the next press of the same button
// is a change again. Level 0 is refused with a trace. From level 1 up the command goes out only in
// the state "READY"; in any other state it is dropped without a trace and not kept for later.
void PageHome::SendWhenReady(const char* trace, int commandId)
{
    std::printf("%s\n", trace);
    Command.SetValue("");
    // The panel hides the button below technician level; a write that reaches the
    // command value all the same is refused here.
    const int level = NUserManagement::GetInstance()->UserLevel.GetValue();
    if (level < 1)
    {
        std::printf("PageHome: command %d refused at user level %d\n", commandId, level);
        std::fflush(stdout);
        return;
    }
    std::fflush(stdout);
    if (mCycle->mBlockerStatus->CycleState.GetValue() == "READY")
        mCycle->SendCommand(commandId, false);
}

void PageHome::UpdateObserver(NObservable* subject, void*)
{
    NUIIntParam& level = NUserManagement::GetInstance()->UserLevel;
    if (subject == &level)
    {
        const bool above = level.GetValue() > 0;
        ShowSetup.SetValue(above);
        DisableSetupBtn.SetValue(!above);
        return;
    }
    if (subject != &Command)
        return;
    // Any other text matches neither branch and has no effect, including the empty one that
    // SendWhenReady writes.
    const std::string command = Command.GetValue();
    if (command == "RESET_MACHINE")
        SendWhenReady("Issue reset command, todo :)", kResetCommand);
    else if (command == "SETUP_MACHINE")
        SendWhenReady("Issue setup command, todo :)", kMachineSetupCommand);
}
