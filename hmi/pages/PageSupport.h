#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "NObserver.h"
#include "NStringParam.h"
#include "NUIStringParam.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class PageSupport_Language : public NUtils::NWLanguageDefinition
{
public:
    PageSupport_Language();
    void DefineText() override;
};

// What the page last learnt of the remote-support tool.
struct RemoteToolStatus
{
    bool installed = false;
    bool online = false;
    bool idKnown = false;
    std::string id;
};

// The panel page "support": starts and stops the remote-support tool's service and
// shows whether the tool is installed, online and under which id. A status thread asks
// the tool once a second.
class PageSupport : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kBaseUri;
    // Runs one program to its end and gives its standard output; empty when it cannot
    // run.
    using Runner = std::function<std::string(const std::vector<std::string>&)>;

    // The runner defaults to the program runner; tests hand in a stand-in.
    explicit PageSupport(Runner runner = Runner());
    ~PageSupport() override;

    PageSupport(const PageSupport&) = delete;
    PageSupport& operator=(const PageSupport&) = delete;

    void UpdateObserver(NObservable* subject, void* data) override;

    // The program's output, read to its end; the program never goes through a shell.
    std::string ProcessExec(const std::vector<std::string>& program);

    RemoteToolStatus GetToolStatus();

    NStringParam Command;
    NUIStringParam StatusText;

private:
    void StatusThread();
    void StatusPass();
    void SetStatus(const std::string& message);

    Runner mRunner;
    std::mutex mLock;
    RemoteToolStatus mTool;
    std::atomic<bool> mStop{false};
    std::mutex mEndLock;
    std::condition_variable mEndSignal;
    bool mEnded = false;
    NUxString* mCommandBinding = nullptr;
    NUxString* mStatusBinding = nullptr;
};
