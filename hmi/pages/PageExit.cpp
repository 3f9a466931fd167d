/*
 * Carries out the buttons of the exit page. Shutdown, restart and exit write a text into Command;
 * the observer empties Command again and hands the matching programs to Run, which syncs the disks
 * first. The user level is observed as well, to enable or disable the exit button. Back is a page
 * change and does not pass through Command.
 */
#include "PageExit.h"

#include <cstdio>

#include "NProgram.h"
#include "NUserManagement.h"
#include "NUxGenerator.h"
#include "PageFrame.h"

const char* const PageExit::kBaseUri = "amqp://page_exit";

PageExit_Language::PageExit_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageExit") {}

void PageExit_Language::DefineText()
{
    SetText("MESSAGE", "Shutdown, Restart, Exit Software or Back");
    SetText("SHUTDOWN", "Shutdown");
    SetText("RESTART", "Restart");
    SetText("EXIT", "Exit SW");
    SetText("BACK", "Back");
}

PageExit::PageExit(NMachine* machine)
    : NWLanguage(PageFrame::LoadTexts<PageExit_Language>("PageExit")),
      mRunProgram([](const std::vector<std::string>& program) { NUtils::RunProgram(program); }), mMachine(machine)
{
    // The page is created before the observers are added, so Command already has its start value
    // and its binding when the first change arrives.
    CreatePage();
    Command.AddObserver(this);
    NUserManagement::GetInstance()->UserLevel.AddObserver(this);
}

PageExit::~PageExit()
{
    // The user level belongs to the shared user management, which would otherwise go on notifying
    // a page that no longer exists.
    Command.RemoveObserver(this);
    NUserManagement::GetInstance()->UserLevel.RemoveObserver(this);
    delete mCommandBinding;
}

void PageExit::CreatePage()
{
    __set_id("exit");
    Command.Init("", "Command");
    mCommandBinding = new NUxString(&Command, kBaseUri);
    const std::string commandUri = mCommandBinding->currentValue.value_URI;

    ExitSW.SetName("ExitSW");
    ExitSW.SetUILabel(GetTranslatedText("EXIT").GetText());
    ExitSW.SetActionValue("EXIT");
    // Bound with the command value as its target: the press lands in "Command", and
    // the broker refuses it while the button is disabled.
    UxCommand exit = NUxGenerator::ConvertCommand(&ExitSW, kBaseUri, mCommandBinding);

    UxPageMessage message;
    UxString text;
    text.value = GetTranslatedText("MESSAGE").GetText();
    message.__set_text(text);
    message.__set_buttonYes(
        PageFrame::PageCommand(GetTranslatedText("SHUTDOWN").GetText(), "SHUTDOWN", commandUri, ""));
    message.__set_buttonNo(PageFrame::PageCommand(GetTranslatedText("RESTART").GetText(), "RESTART", commandUri, ""));
    exit.__set_value_URI(commandUri);
    message.__set_buttonOk(exit);
    UxCommand back;
    back.commandType = UxCommandType::CHANGE_PAGE;
    back.label.value = GetTranslatedText("BACK").GetText();
    // The label text was written straight into the field, so its presence flag is raised by hand;
    // the __set_ calls raise theirs themselves.
    back.__isset.label = true;
    back.__set_newPageId("back");
    message.__set_buttonCancel(back);
    __set_pageMessage(message);
}

void PageExit::Run(const std::vector<std::vector<std::string>>& programs)
{
    // Each program has ended before the next starts, so the sync is complete before
    // the computer goes down or the programs end.
    mRunProgram({"/usr/bin/sync"});
    for (const auto& program : programs)
        mRunProgram(program);
}

void PageExit::UpdateObserver(NObservable* subject, void*)
{
    NUIIntParam& level = NUserManagement::GetInstance()->UserLevel;
    if (subject == &level)
    {
        // Level 0 disables the button, level 1 and above enable it.
        ExitSW.SetEnabled(level.GetValue() >= 1);
        return;
    }
    if (subject != &Command)
        return;
    // A copy, because Command is emptied before the text is compared. If that reset comes back
    // here as a change, the check for empty ends it.
    const std::string command = Command.GetValue();
    if (command.empty())
        return;
    // Back to empty, so that the next press of the same button is a change again.
    Command.SetValue("");
    if (command == "SHUTDOWN")
        Run({{"shutdown", "now"}});
    else if (command == "RESTART")
        Run({{"systemctl", "reboot"}});
    else if (command == "EXIT")
    {
        // Checked again when the command arrives, so the refusal does not depend on the button's
        // state on the panel.
        if (level.GetValue() < 1)
        {
            std::printf("PageExit: EXIT refused below user level 1\n");
            std::fflush(stdout);
            return;
        }
        Run({{"pkill", "firefox"}, {"pkill", "firefox-esr"}, {"pkill", "Velquo"}, {"pkill", "Velquo_TMP"}});
    }
}
