/*
 * Offers four buttons that open log files and the last downloaded job in the desktop's viewer. The
 * table kButtons ties each button's label and command text to a file. CreatePage builds the menu
 * from it, and UpdateObserver looks up the text that arrives in Command, opens the file through
 * mRunProgram and empties Command for the next press.
 */
#include "PageLogFiles.h"

#include <cstdio>

#include "NFolder.h"
#include "NProgram.h"
#include "PageFrame.h"

const char* const PageLogFiles::kBaseUri = "amqp://page_logfiles";

namespace
{
// The command texts the buttons write and the file each opens, below the working
// folder. Only these exact texts open anything: the path never comes from the panel.
struct LogButton
{
    const char* textId;
    const char* command;
    const char* file;
};
// CreatePage takes the entries by position, so their order is the order of the buttons, and there
// must be at least four.
const LogButton kButtons[] = {
    {"Machine", "machine.log", "/logs/machine.log"},
    {"Cycle", "cycle.log", "/logs/cycle.log"},
    {"LastJobFile", "LastJobFile", "/temp/LastJobDownload.job"},
    {"Comm", "comm.log", "/logs/comm.log"},
};
} // namespace

PageLogFiles_Language::PageLogFiles_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageLogFiles") {}

void PageLogFiles_Language::DefineText()
{
    SetText("Machine", "Machine");
    SetText("Cycle", "Cycle");
    SetText("Tpl", "ToolPath");
    SetText("Comm", "Communication");
    SetText("LastJobFile", "Last Job File");
}

PageLogFiles::PageLogFiles()
    : NWLanguage(PageFrame::LoadTexts<PageLogFiles_Language>("PageLogFiles")),
      mRunProgram([](const std::vector<std::string>& program) { NUtils::RunProgram(program); })
{
    Command.Init("", "Command");
    // The binding has to exist before CreatePage, which reads the command URI from it.
    mCommandBinding = new NUxString(&Command, kBaseUri);
    Command.AddObserver(this);
    CreatePage();
}

PageLogFiles::~PageLogFiles()
{
    Command.RemoveObserver(this);
    delete mCommandBinding;
}

void PageLogFiles::CreatePage()
{
    __set_id("logs");
    const std::string commandUri = mCommandBinding->currentValue.value_URI;
    std::vector<UxCommand> buttons;
    for (const LogButton& b : kButtons)
        buttons.push_back(
            PageFrame::PageCommand(GetTranslatedText(b.textId).GetText(), b.command, commandUri, "manual.svg", false));
    UxPageMenu menu;
    menu.__set_button1(buttons[0]);
    menu.__set_button2(buttons[1]);
    menu.__set_button3(buttons[2]);
    menu.__set_button4(buttons[3]);
    __set_pageMenu(menu);
}

void PageLogFiles::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &Command)
        return;
    const std::string command = Command.GetValue();
    if (command.empty())
        return;
    for (const LogButton& b : kButtons)
    {
        if (command != b.command)
            continue;
        // With the working folder "/opt/app", the text "cycle.log" gives
        // "/opt/app/logs/cycle.log".
        const std::string path = NFolder::GetCurrentWorkingDirectory() + b.file;
        if (command == "LastJobFile")
        {
            std::printf("Try to open xdg-open %s\n", path.c_str());
            std::fflush(stdout);
        }
        mRunProgram({"xdg-open", path});
        break;
    }
    // Emptied after an unknown text as well as after a match, so that the next press of the same
    // button is a change again; the empty value itself returns early above.
    Command.SetValue("");
}
