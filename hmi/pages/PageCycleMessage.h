#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "NBoolParam.h"
#include "NCycleMessage.h"
#include "NObserver.h"
#include "NSemaphore.h"
#include "NStringParam.h"
#include "NThread.h"
#include "NUIButtonParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class HmiCycleInterface;
class NUxBool;
class NUxCommand;
class NUxCycleControl;
class NUxDouble;
class NUxImage;
class NUxInteger;
class NUxList;
class NUxString;

class PageCycleMessage_Language : public NUtils::NWLanguageDefinition
{
public:
    PageCycleMessage_Language();
    void DefineText() override;
};

// The panel page "cyclemessage", through which the blocking cycle speaks to the
// operator: it shows the shared cycle message (text, image, inputs, answer buttons),
// keeps the panel on itself while a question waits, and writes the answer back for
// the waiting cycle state. The message's image streams on port 8081; the current
// picture is sent on every pass, so a viewer that connects late still gets it.
class PageCycleMessage : public UxPage, public NObserver, public NUtils::NWLanguage, public NThread
{
public:
    static const char* const kBaseUri;
    static constexpr int kStreamPort = 8081;
    // Images taller than this are halved before they are coded.
    static const int kMaxImageRows = 500;

    PageCycleMessage(NCycleMessage* sharedMessage, HmiCycleInterface* interface);
    ~PageCycleMessage() override;

    PageCycleMessage(const PageCycleMessage&) = delete;
    PageCycleMessage& operator=(const PageCycleMessage&) = delete;

    void Configure();
    UxCommand ConvertButton(std::string name);
    void ClearInput();
    void UpdateObserver(NObservable* subject, void* data) override;
    void Execute() override;

    const NUxString& GetResponseBinding() const { return *mResponseBinding; }
    // The message as the page's widgets show it and the operator edits it.
    const NCycleMessage& GetPageCopy() const { return mCopy; }
    // The JPEG of the message's image as the stream sends it; empty before the first.
    std::string GetJpeg();

    NStringParam Response;
    NStringParam Image;
    NUIButtonParam YesButton;
    NUIButtonParam NoButton;
    NUIButtonParam OkButton;
    NUIButtonParam CancelButton;
    NBoolParam ImageVisible;

private:
    void ShowMessage();
    void TakeAnswer();
    void EncodeImage();
    // Copies the JPEG into the stream's own buffer, which keeps its room.
    void CopyJpeg(std::string& frame);

    NCycleMessage* mShared;
    NCycleMessage mCopy;
    HmiCycleInterface* mInterface;
    std::map<int, std::string> mPageIds;
    std::atomic<bool> mPageChangeAllowed{false};
    // Raised by the page's end: the forcing thread and the stream's pass end.
    std::atomic<bool> mStopThreads{false};
    std::atomic<bool> mNewImage{true};
    NSemaphore ImageSema;
    std::string mJpeg;
    std::thread mForcing;

    NUxString* mResponseBinding = nullptr;
    NUxString* mTextBinding = nullptr;
    NUxImage* mImageBinding = nullptr;
    NUxBool* mImageVisibleBinding = nullptr;
    NUxInteger* mIntBinding = nullptr;
    NUxDouble* mDoubleBinding = nullptr;
    NUxString* mStringBinding = nullptr;
    NUxList* mListBinding = nullptr;
    std::vector<NUxCommand*> mButtonBindings;
    NUxCycleControl* mCycleControl = nullptr;
};

// Keeps the panel on the message page while a question waits (its own thread).
void PageChangeDisabled(HmiCycleInterface* interface, NCycleMessage* message, std::atomic<bool>& pageChangeAllowed,
                        std::atomic<bool>& stopForcing);
