/*
 * Puts the cycle's message on the panel and carries the operator's answer back. A change of the
 * shared message leads to ShowMessage, which copies it into mCopy, the set of values the panel is
 * bound to, and brings the page to the front. A pressed button writes its action value into
 * Response, and TakeAnswer turns that into a response id, copies the inputs back and marks the
 * message answered. Two threads work beside this: Execute streams the message's picture as JPEG,
 * and PageChangeDisabled brings the operator back while a message waits for its answer. The
 * message's state and the atomic flags tie them together.
 */
#include "PageCycleMessage.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HmiCycleInterface.h"
#include "NBlockerCycle.h"
#include "NLog.h"
#include "NPageStream.h"
#include "NSemaphoreLock.h"
#include "NUdpClient.h"
#include "NUxBool.h"
#include "NUxCommand.h"
#include "NUxCycleControl.h"
#include "NUxDouble.h"
#include "NUxFields.h"
#include "NUxImage.h"
#include "NUxInteger.h"
#include "NUxList.h"
#include "NUxString.h"
#include "PageFrame.h"

const char* const PageCycleMessage::kBaseUri = "amqp://page_cyclemessage";

namespace
{
using NUxFields::Flag;
const char* const kButtonBase = "amqp://page_cyclemessage_";
const char* const kStreamPath = "/bgr";
const int kListEntries = 10;
constexpr auto kPeriod = std::chrono::milliseconds(50);

} // namespace

PageCycleMessage_Language::PageCycleMessage_Language()
    : NWLanguageDefinition(PageFrame::kTextModule, "PageCycleMessage")
{
}

void PageCycleMessage_Language::DefineText()
{
    SetText("YES", "Yes");
    SetText("NO", "No");
    SetText("CANCEL", "Cancel");
    SetText("OK", "Ok");
}

PageCycleMessage::PageCycleMessage(NCycleMessage* sharedMessage, HmiCycleInterface* interface)
    : NWLanguage(PageFrame::LoadTexts<PageCycleMessage_Language>("PageCycleMessage")),
      NThread(this, 2, "CycleMessageThread"), mShared(sharedMessage), mInterface(interface),
      ImageSema("ImageSema", 1, 1)
{
    mShared->AddObserver(this);
    // The map is turned round, from page-to-screen into screen-to-page, because ShowMessage gets a
    // screen number. If two pages had the same number, the later one would win.
    for (const auto& [page, screen] : mInterface->GetPageScreens())
        mPageIds[screen] = page;
    Configure();
    ClearInput();
    mPageChangeAllowed = false;
    mStopThreads = false;
    mNewImage = true;
    // Started last, when both flags have their values. They are passed by reference, so later
    // changes reach the thread and the page must join it before they go.
    mForcing =
        std::thread(PageChangeDisabled, mInterface, mShared, std::ref(mPageChangeAllowed), std::ref(mStopThreads));
}

PageCycleMessage::~PageCycleMessage()
{
    mShared->RemoveObserver(this);
    Response.RemoveObserver(this);
    // Both threads use the page's members: they end before those go.
    mStopThreads = true;
    if (mForcing.joinable())
        mForcing.join();
    if (IsResumed())
        WaitUntilEnded();
    // Its ticker reads the cycle's status.
    delete mCycleControl;
    // The bindings live as long as the page; the buttons' bindings answer through
    // the "Response" binding, so they go first.
    for (NUxCommand* button : mButtonBindings)
        delete button;
    delete mListBinding;
    delete mStringBinding;
    delete mDoubleBinding;
    delete mIntBinding;
    delete mImageVisibleBinding;
    delete mTextBinding;
    delete mImageBinding;
    delete mResponseBinding;
}

void PageCycleMessage::Configure()
{
    __set_id("cyclemessage");
    __set_pageMessage(UxPageMessage());

    // The list is filled up to ten empty entries before its binding is made, so the binding finds
    // every slot in place.
    for (int id = mCopy.listValueA.GetNumberOfItems(); id < kListEntries; ++id)
        mCopy.listValueA.AddItem(new NListItem("", "", id, true, nullptr));

    Response.Init("", "Response");
    Image.Init("", "Image");
    mResponseBinding = new NUxString(&Response, kBaseUri);
    Response.AddObserver(this);
    mImageBinding = new NUxImage(&Image, kBaseUri);
    mTextBinding = new NUxString(&mCopy.text, kBaseUri);
    ImageVisible.Init(true, "ImageVisible");
    mImageVisibleBinding = new NUxBool(&ImageVisible, "amqp://page_cyclemessage_imageVis");

    for (NUIParam* input : std::initializer_list<NUIParam*>{&mCopy.intValueA, &mCopy.doubleValueA, &mCopy.stringValueA,
                                                            &mCopy.listValueA})
        input->SetUILabel("");
    // The inputs are bound to the page's copy, not to the shared message: what the operator types
    // reaches the cycle only when TakeAnswer copies it over.
    mIntBinding = new NUxInteger(&mCopy.intValueA, kBaseUri);
    mDoubleBinding = new NUxDouble(&mCopy.doubleValueA, kBaseUri);
    mStringBinding = new NUxString(&mCopy.stringValueA, kBaseUri);
    mListBinding = new NUxList(&mCopy.listValueA, kBaseUri);

    // Name, label, visibility and action value are set before ConvertButton binds the buttons and
    // the page takes copies of those bindings.
    const std::vector<std::pair<NUIButtonParam*, const char*>> buttons{
        {&YesButton, "YES"}, {&NoButton, "NO"}, {&OkButton, "OK"}, {&CancelButton, "CANCEL"}};
    const char* names[] = {"YesButton", "NoButton", "OkButton", "CancelButton"};
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        NUIButtonParam* button = buttons[i].first;
        button->SetName(names[i]);
        button->SetUILabel(GetTranslatedText(buttons[i].second).GetText());
        button->SetVisible(false);
        button->SetActionValue(buttons[i].second);
    }
    pageMessage.__set_buttonYes(ConvertButton("YES"));
    pageMessage.__set_buttonNo(ConvertButton("NO"));
    pageMessage.__set_buttonOk(ConvertButton("OK"));
    pageMessage.__set_buttonCancel(ConvertButton("CANCEL"));

    for (NUIParam* input : std::initializer_list<NUIParam*>{&mCopy.intValueA, &mCopy.doubleValueA, &mCopy.stringValueA,
                                                            &mCopy.listValueA})
        input->SetVisible(false);
    pageMessage.__set_intergerInput(*mIntBinding);
    pageMessage.__set_doubleInput(*mDoubleBinding);
    pageMessage.__set_stringInput(*mStringBinding);
    pageMessage.__set_selectionInput(*mListBinding);

    // A copy of the binding, so the settings below belong to the page's image alone.
    UxImage image = *mImageBinding;
    image.__set_pointerEnable(Flag(false));
    image.__set_enableDoubleTap(Flag(true));
    image.__set_enableZoom(Flag(true));
    char address[64] = {};
    NUtils::NUdpClient::GetLocalIPAddress(address);
    // The path must be the one Execute publishes under, kStreamPath. The address is read once,
    // while the page is built, so a later change of it is not followed.
    image.image_data.value = std::string("http://") + address + ":" + std::to_string(kStreamPort) + "/bgr";
    image.__set_visible(mImageVisibleBinding->currentValue);
    pageMessage.__set_image(image);
    pageMessage.__set_text(mTextBinding->currentValue);

    mCycleControl = new NUxCycleControl(mInterface->GetCycle()->mBlockerStatus, "amqp://page_cyclemessage_cyclecontrol",
                                        PageFrame::kSystemCommandUri);
    pageMessage.__set_cycleControl(*mCycleControl);
}

// A name other than "YES", "NO" or "OK" gives the cancel button. The page keeps the binding in
// mButtonBindings and deletes it at its end; the caller gets a copy.
UxCommand PageCycleMessage::ConvertButton(std::string name)
{
    NUIButtonParam* button = name == "YES"  ? &YesButton
                             : name == "NO" ? &NoButton
                             : name == "OK" ? &OkButton
                                            : &CancelButton;
    auto* binding = new NUxCommand(button, kButtonBase, mResponseBinding);
    mButtonBindings.push_back(binding);
    return *binding;
}

// Clears the page's copy and leaves the shared message alone. mJpeg is kept as well, so the stream
// goes on with its last frame while the image is hidden or absent.
void PageCycleMessage::ClearInput()
{
    for (NUIParam* input : std::initializer_list<NUIParam*>{&mCopy.intValueA, &mCopy.doubleValueA, &mCopy.stringValueA,
                                                            &mCopy.listValueA})
        input->SetVisible(false);
    mCopy.text.SetValue("");
    mCopy.image.Set({});
    for (NUIButtonParam* button : {&YesButton, &NoButton, &OkButton, &CancelButton})
        button->SetVisible(false);
}

std::string PageCycleMessage::GetJpeg()
{
    NSemaphoreLock lock(ImageSema);
    return mJpeg;
}

// Fills the caller's string, so the stream thread can use one buffer for all its frames.
void PageCycleMessage::CopyJpeg(std::string& frame)
{
    NSemaphoreLock lock(ImageSema);
    frame.assign(mJpeg);
}

void PageCycleMessage::EncodeImage()
{
    std::vector<unsigned char> jpeg;
    {
        const std::vector<unsigned char>& png = mCopy.image.GetBytes();
        // When decoding fails, neither mJpeg nor mNewImage is touched and the stream keeps the
        // picture before.
        cv::Mat image = cv::imdecode(png, cv::IMREAD_UNCHANGED);
        if (image.empty())
        {
            std::printf("PageCycleMessage: the message's image does not decode\n");
            std::fflush(stdout);
            return;
        }
        // Halved once, not scaled down to the limit: an image with three times kMaxImageRows still
        // ends with one and a half times as many.
        if (image.rows > kMaxImageRows)
            cv::resize(image, image, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
        cv::imencode(".jpg", image, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    }
    {
        // The coding is done before the lock is taken, so a reader waits just for the copying of
        // the bytes.
        NSemaphoreLock lock(ImageSema);
        mJpeg.assign(jpeg.begin(), jpeg.end());
    }
    // Raised after the new bytes are in place; a stream thread that saw it earlier would take the
    // old picture and clear the flag.
    mNewImage = true;
}

void PageCycleMessage::ShowMessage()
{
    std::printf("CopyFromCycleMessage \n");
    std::fflush(stdout);
    const int buttons = mShared->buttons.GetValue();
    const int type = mShared->type.GetValue();
    mPageChangeAllowed = buttons == NCycleMessage::MSG_BUTTONS_NONE;
    // A request for a page and no message: it is answered at once, and a screen number missing
    // from the map leaves the current page as it is.
    if (type == NCycleMessage::MSG_TYPE_SHOW_SCREEN)
    {
        mShared->state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
        const auto page = mPageIds.find(mShared->intValueA.GetValue());
        if (page != mPageIds.end())
            mInterface->CurrentPage.SetValue(page->second);
        return;
    }
    // Without a button the operator could not answer, so the message is marked answered and not
    // shown.
    if ((type == NCycleMessage::MSG_TYPE_INPUT || type == NCycleMessage::MSG_TYPE_ERROR) &&
        buttons == NCycleMessage::MSG_BUTTONS_NONE)
    {
        mShared->state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
        return;
    }
    // Answered in advance but still copied to the page below. Since the state is then no longer
    // IDLE, it does not become SHOWN and the operator is not held on the page.
    if (type == NCycleMessage::MSG_TYPE_SILENT)
        mShared->state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);

    // Must come before CopyTo, or it would wipe the text and image just copied. It also takes away
    // the buttons of the message before.
    ClearInput();
    mShared->CopyTo(&mCopy, false);
    const bool hasEntries = mShared->listValueA.GetNumberOfItems() > 0;
    mCopy.listValueA.SetVisible(hasEntries);
    for (int i = 0; i < mCopy.listValueA.GetNumberOfItems() && i < kListEntries; ++i)
    {
        NListItem* entry = mCopy.listValueA.GetListItem(i);
        // An entry is shown exactly when it is enabled; with entries in the message, the observers
        // of each one are told as well.
        entry->SetVisible(entry->IsEnabled());
        if (hasEntries)
        {
            entry->SetChanged();
            entry->NotifyObservers();
        }
    }
    if (mCopy.image.GetImageSize() != 0)
    {
        ImageVisible.SetValue(true);
        EncodeImage();
    }
    else
        ImageVisible.SetValue(false);

    switch (buttons)
    {
    case NCycleMessage::MSG_BUTTONS_OK:
        OkButton.SetVisible(true);
        break;
    case NCycleMessage::MSG_BUTTONS_OK_CANCEL:
        OkButton.SetVisible(true);
        CancelButton.SetVisible(true);
        break;
    case NCycleMessage::MSG_BUTTONS_YES_NO:
    case NCycleMessage::MSG_BUTTONS_YES_NO_CANCEL:
        // Label and action are set anew each time, because the plus/minus message uses the same
        // two buttons and leaves "-" and "+" on them.
        YesButton.SetUILabel(GetTranslatedText("YES").GetText());
        YesButton.SetActionValue("YES");
        NoButton.SetUILabel(GetTranslatedText("NO").GetText());
        NoButton.SetActionValue("NO");
        YesButton.SetVisible(true);
        NoButton.SetVisible(true);
        CancelButton.SetVisible(buttons == NCycleMessage::MSG_BUTTONS_YES_NO_CANCEL);
        break;
    // The yes button becomes "-" and the no button "+". The action values are the keys under which
    // TakeAnswer finds RES_MINUS and RES_PLUS.
    case NCycleMessage::MSG_BUTTONS_PLUS_MINUS_CANCEL:
        YesButton.SetUILabel("-");
        YesButton.SetActionValue("-");
        NoButton.SetUILabel("+");
        NoButton.SetActionValue("+");
        YesButton.SetVisible(true);
        NoButton.SetVisible(true);
        CancelButton.SetVisible(true);
        break;
    default:
        break;
    }
    if (buttons != NCycleMessage::MSG_BUTTONS_NONE)
    {
        mInterface->CurrentPage.SetValue("cyclemessage");
        // SHOWN follows only from IDLE, so a state that has already moved on, such as ANSWERED, is
        // not set back.
        if (mShared->state.GetValue() == NCycleMessage::MSG_STATE_IDLE)
            mShared->state.SetValue(NCycleMessage::MSG_STATE_SHOWN);
        // Set again, although the start of the method did so: in between, the forcing thread may
        // have found the state not yet SHOWN and allowed page changes.
        mPageChangeAllowed = false;
    }
}

void PageCycleMessage::TakeAnswer()
{
    const std::string text = Response.GetValue();
    // The last line of this method empties Response; that change must not count as an answer.
    if (text.empty())
        return;
    std::printf("CopyToCycleMessage from UI Response\n");
    std::fflush(stdout);
    static const std::map<std::string, int> responses{
        {"YES", NCycleMessage::RES_YES},       {"NO", NCycleMessage::RES_NO},   {"OK", NCycleMessage::RES_OK},
        {"CANCEL", NCycleMessage::RES_CANCEL}, {"-", NCycleMessage::RES_MINUS}, {"+", NCycleMessage::RES_PLUS}};
    const auto found = responses.find(text);
    // An unknown text still ends the message, with RES_NONE as its response.
    mShared->responseId.SetValue(found == responses.end() ? NCycleMessage::RES_NONE : found->second);
    // The shared message's visible flags decide which inputs it asked for; the values of the
    // others stay as the cycle left them.
    if (mShared->intValueA.mVisible)
        mShared->intValueA.SetValue(mCopy.intValueA.GetValue());
    if (mShared->doubleValueA.mVisible)
        mShared->doubleValueA.SetValue(mCopy.doubleValueA.GetValue());
    if (mShared->stringValueA.mVisible)
        mShared->stringValueA.SetValue(mCopy.stringValueA.GetValue());
    // The selection goes over by entry id, not by position in the list.
    if (mShared->listValueA.mVisible)
        mShared->listValueA.GoToID(mCopy.listValueA.GetId(), NListParam::CHANGE_SELECTED);
    // Cleared before the cycle hears of the answer: it may show its next message at
    // once, whose buttons a later clearing would hide.
    if (text != "-" && text != "+")
        ClearInput();
    // Set after the response id and the inputs, so that whoever waits for ANSWERED finds the whole
    // answer.
    mShared->state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
    Response.SetValue("");
}

void PageCycleMessage::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &Response)
        TakeAnswer();
    else if (subject == mShared)
        ShowMessage();
}

void PageCycleMessage::Execute()
{
    NPageStream stream(kStreamPort, [](const char* what) {
        NLog::Log("Graphics", NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Issue starting jpeg streamer %s", what);
    });
    // If the stream cannot start, this thread ends; messages and answers do not depend on it and
    // go on without the picture.
    if (!stream.Start())
        return;
    tessvan::MJPEGStreamer& streamer = stream.Streamer();
    std::string frame;
    for (;;)
    {
        stream.WaitForBeat(kPeriod);
        if (mStopThreads || !stream.KeepRunning())
            return;
        // The flag is cleared before the copy. A picture that arrives during the copy raises it
        // again and goes out on the next pass; in the reverse order it could be lost.
        if (mNewImage.exchange(false))
            CopyJpeg(frame);
        // Without a new image the current one goes out again: an empty frame would
        // replace it, and a viewer that connects late must still see it. It goes
        // out only while someone watches; a viewer that connects meanwhile gets it
        // from the next pass.
        if (frame.empty())
            continue;
        streamer.open(kStreamPath);
        if (streamer.viewers(kStreamPath) == 0)
            continue;
        // A failed publish ends the loop for good, and with it the stream, but not the page.
        try
        {
            streamer.publish(kStreamPath, frame);
        }
        catch (const std::exception&)
        {
            std::printf("error publishing cyclemessage image\n");
            std::fflush(stdout);
            return;
        }
    }
}

void PageChangeDisabled(HmiCycleInterface* interface, NCycleMessage* message, std::atomic<bool>& pageChangeAllowed,
                        std::atomic<bool>& stopForcing)
{
    while (!stopForcing)
    {
        // With a message SHOWN and the operator on "counters", the next pass sets the page back to
        // "cyclemessage". Once the state is anything else, the pass lifts the ban and leaves the
        // operator where he is.
        if (!pageChangeAllowed && interface->CurrentPage.GetValue() != "cyclemessage")
        {
            if (message->state.GetValue() != NCycleMessage::MSG_STATE_SHOWN)
                pageChangeAllowed = true;
            else
                interface->CurrentPage.SetValue("cyclemessage");
        }
        // The sleep bounds both how long another page can stay up and how long the page's
        // destructor waits for this thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
