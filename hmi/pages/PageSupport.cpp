/*
 * Drives a remote-support tool by running external programs and shows their result as one status
 * text on a panel page. A detached thread repeats StatusPass, which stores its findings in mTool
 * under mLock, while panel commands arrive through Command and UpdateObserver. Both sides run
 * programs through mRunner and write StatusText. The destructor waits for the thread to end before
 * it takes the page apart.
 */
#include "PageSupport.h"

#include <chrono>
#include <thread>

#include "NProgram.h"
#include "NWStringVar.h"
#include "PageFrame.h"

const char* const PageSupport::kBaseUri = "amqp://page_support";

PageSupport_Language::PageSupport_Language() : NWLanguageDefinition(PageFrame::kTextModule, "PageSupport") {}

void PageSupport_Language::DefineText()
{
    SetText("SUPPORT", "Remote Support");
    SetText("BACK", "Back");
    SetText("STOP", "Stop Remote Support");
    SetText("START", "Start Remote Support");
    SetText("STATUS", "%STRING_A%");
}

PageSupport::PageSupport(Runner runner)
    : NWLanguage(PageFrame::LoadTexts<PageSupport_Language>("PageSupport")), mRunner(std::move(runner))
{
    if (!mRunner)
        mRunner = [](const std::vector<std::string>& program) { return NUtils::RunProgram(program); };
    __set_id("support");
    Command.Init("", "Command");
    StatusText.Init("(Unknown)", "StatusText");
    StatusText.SetVisible(true);
    mCommandBinding = new NUxString(&Command, kBaseUri);
    mStatusBinding = new NUxString(&StatusText, kBaseUri);
    HmiToParamBroker::GetInstance()->KeepFromPanel(&StatusText);
    const std::string commandUri = mCommandBinding->currentValue.value_URI;

    UxPageMessage message;
    message.__set_text(mStatusBinding->currentValue);
    message.__set_buttonYes(PageFrame::PageCommand(GetTranslatedText("START").GetText(), "START", commandUri, ""));
    message.__set_buttonNo(PageFrame::PageCommand(GetTranslatedText("STOP").GetText(), "STOP", commandUri, ""));
    message.__set_buttonCancel(PageFrame::Navigation(GetTranslatedText("BACK").GetText(), "back", ""));
    __set_pageMessage(message);

    Command.AddObserver(this);
    // Started last, because the thread at once uses the runner, the texts and StatusText set up
    // above.
    std::thread([this] { StatusThread(); }).detach();
}

PageSupport::~PageSupport()
{
    mStop = true;
    {
        // A detached thread cannot be joined, so mEnded stands in for the join. The wait can last
        // as long as the programs of a pass still running; deleting the bindings earlier would
        // pull them from under that pass.
        std::unique_lock<std::mutex> lock(mEndLock);
        mEndSignal.wait(lock, [this] { return mEnded; });
    }
    Command.RemoveObserver(this);
    delete mCommandBinding;
    delete mStatusBinding;
}

std::string PageSupport::ProcessExec(const std::vector<std::string>& program)
{
    return mRunner(program);
}

RemoteToolStatus PageSupport::GetToolStatus()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mTool;
}

void PageSupport::SetStatus(const std::string& message)
{
    const std::string text =
        NUtils::NWStringVar("STRING_A", message).ReplaceVariables(GetTranslatedText("STATUS").GetText());
    StatusText.SetValue(text);
}

void PageSupport::StatusPass()
{
    bool installed;
    {
        std::lock_guard<std::mutex> lock(mLock);
        installed = mTool.installed;
    }
    // A tool once found is not looked up again; while it is missing, each pass searches anew.
    // Programs run outside mLock, so GetToolStatus never waits for one.
    if (!installed)
    {
        installed = ProcessExec({"which", "anydesk"}).find("anydesk") != std::string::npos;
        std::lock_guard<std::mutex> lock(mLock);
        mTool.installed = installed;
    }
    if (!installed)
    {
        SetStatus("No remote support tool installed");
        return;
    }
    // The search tells the two states apart, since "offline" does not contain "online". Empty
    // output from a failed run also counts as not online.
    const bool online = ProcessExec({"anydesk", "--get-status"}).find("online") != std::string::npos;
    const std::string id = ProcessExec({"anydesk", "--get-id"});
    RemoteToolStatus tool;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mTool.online = online;
        // An empty answer clears idKnown but keeps the last id in mTool.
        mTool.idKnown = !id.empty();
        if (!id.empty())
            mTool.id = id;
        tool = mTool;
    }
    // When the tool is online without a known id, neither branch runs and the previous text stays.
    if (!tool.online)
        SetStatus("Offline / No internet connection");
    else if (tool.idKnown)
        SetStatus("Anydesk Online, ID = " + tool.id);
}

void PageSupport::StatusThread()
{
    while (!mStop)
    {
        // The pause adds up to 20 x 50 ms = 1 s, on top of the time the pass itself takes.
        StatusPass();
        // Sleeps in short steps so that the page's end does not wait a whole second.
        for (int i = 0; i < 20 && !mStop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Setting mEnded under the lock keeps the destructor from missing the signal between its test
    // and its sleep.
    std::lock_guard<std::mutex> lock(mEndLock);
    mEnded = true;
    mEndSignal.notify_all();
}

void PageSupport::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &Command)
        return;
    const std::string command = Command.GetValue();
    if (command.empty())
        return;
    // Cleared before acting, so the same command can be given again; a notification caused by the
    // clearing ends at the empty check above.
    Command.SetValue("");
    if (command != "START" && command != "STOP")
        return;
    // Until a pass has found the tool, commands are dropped here, already cleared.
    if (!GetToolStatus().installed)
        return;
    if (command == "START")
    {
        ProcessExec({"sudo", "/usr/bin/systemctl", "start", "anydesk"});
        // Only a passing text: the next pass that sets a status replaces it.
        StatusText.SetValue("Starting...");
    }
    else
    {
        ProcessExec({"sudo", "/usr/bin/systemctl", "stop", "anydesk"});
        StatusText.SetValue("Stopping...");
        std::lock_guard<std::mutex> lock(mLock);
        mTool.online = false;
    }
}
