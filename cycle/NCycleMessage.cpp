/*
 * Holds one operator message with its answer and moves it between objects and streams. The
 * constructor sets ranges and hides the optional values, CopyTo transfers the content to another
 * message, and WriteObject and ReadObject store and restore it in one fixed field order. The name
 * tables turn numeric codes into readable text, which CopyTo uses for its log line.
 */
#include "NCycleMessage.h"

#include <algorithm>
#include <vector>

#include "NCycleLimits.h"
#include "NInputStream.h"
#include "NLog.h"
#include "NOutputStream.h"
#include "NWUtilsException.h"

namespace
{
using NCycleLimits::kDoubleLimit;
using NCycleLimits::kIntLimit;

// A value without an entry gives an empty string. The parameters' ranges are far wider than the
// tables, so such values can occur and must not fail a log line.
std::string NameIn(const std::map<int, std::string>& names, int value)
{
    const auto found = names.find(value);
    return found != names.end() ? found->second : std::string();
}
} // namespace

NCycleMessage::NCycleMessage()
    : mGroup("message", nullptr, 0),
      mLogSource("CycleMessage"), mTypeNames{{MSG_TYPE_SILENT, "MSG_TYPE_SILENT"},
                                             {MSG_TYPE_INPUT, "MSG_TYPE_INPUT"},
                                             {MSG_TYPE_ERROR, "MSG_TYPE_ERROR"},
                                             {MSG_TYPE_SHOW_SCREEN, "MSG_TYPE_SHOW_SCREEN"}},
      mButtonsNames{{MSG_BUTTONS_NONE, "MSG_BUTTONS_NONE"},
                    {MSG_BUTTONS_OK, "MSG_BUTTONS_OK"},
                    {MSG_BUTTONS_OK_CANCEL, "MSG_BUTTONS_OK_CANCEL"},
                    {MSG_BUTTONS_YES_NO, "MSG_BUTTONS_YES_NO"},
                    {MSG_BUTTONS_YES_NO_CANCEL, "MSG_BUTTONS_YES_NO_CANCEL"},
                    {MSG_BUTTONS_PLUS_MINUS_CANCEL, "MSG_BUTTONS_PLUS_MINUS_CANCEL"}},
      mResponseNames{{RES_NONE, "RES_NONE"},     {RES_OK, "RES_OK"},       {RES_YES, "RES_YES"},  {RES_NO, "RES_NO"},
                     {RES_CANCEL, "RES_CANCEL"}, {RES_MINUS, "RES_MINUS"}, {RES_PLUS, "RES_PLUS"}},
      mSecret(false)
{
    buttons.Init(0, 0, kIntLimit, "buttons");
    type.Init(0, 0, kIntLimit, "type");
    text.Init("", "text");
    responseId.Init(0, 0, kIntLimit, "responseId");
    intValueA.Init(0, 0, kIntLimit, "intValueA");
    doubleValueA.Init(0, -kDoubleLimit, kDoubleLimit, "doubleValueA");
    stringValueA.Init("", "stringValueA");
    listValueA.SetName("listValueA");
    state.Init(0, 0, 4, "state");

    for (NParam* param : std::initializer_list<NParam*>{&buttons, &type, &text, &responseId, &intValueA, &doubleValueA,
                                                        &stringValueA, &listValueA, &state})
        mGroup.Add(param);

    text.SetEmpty(true);
    intValueA.SetEmpty(true);
    doubleValueA.SetEmpty(true);
    stringValueA.SetEmpty(true);
    listValueA.SetEmpty(true);
    // The value fields start hidden and without a label, so a message that wants one of them has
    // to make it visible itself.
    for (NUIParam* value : std::initializer_list<NUIParam*>{&intValueA, &doubleValueA, &stringValueA, &listValueA})
    {
        value->SetVisible(false);
        value->SetUILabel("");
    }
}

NCycleMessage::~NCycleMessage() = default;

std::string NCycleMessage::TypeName(int value) const
{
    return NameIn(mTypeNames, value);
}

std::string NCycleMessage::ButtonsName(int value) const
{
    return NameIn(mButtonsNames, value);
}

std::string NCycleMessage::ResponseName(int value) const
{
    return NameIn(mResponseNames, value);
}

void NCycleMessage::CopyTo(NCycleMessage* target, bool whole)
{
    // A message without buttons is copied without a log line.
    if (buttons.GetValue() != MSG_BUTTONS_NONE)
        NLog::Log(&mLogSource, NLog::LOG_UI, NLog::LOG_DETAIL, "%s %s %s", TypeName(type.GetValue()).c_str(),
                  ButtonsName(buttons.GetValue()).c_str(), text.GetValue().c_str());

    // The target goes idle before its fields change, so its former state does not stand beside
    // half-copied content. The source's state is not copied; moving the target on is left to the
    // caller.
    target->state.SetValue(MSG_STATE_IDLE);
    target->type.SetValue(type.GetValue());
    target->buttons.SetValue(buttons.GetValue());
    target->text.SetValue(text.GetValue());
    if (target != this)
        target->image = image;
    target->mSecret = mSecret;

    target->intValueA = intValueA;
    target->doubleValueA = doubleValueA;
    target->stringValueA = stringValueA;

    const int items = listValueA.GetNumberOfItems();
    if (whole)
    {
        target->listValueA = listValueA;
        if (items > 0)
            target->listValueA.SetVisible(true);
        else if (target->listValueA.mVisible)
            target->listValueA.SetVisible(false);
    }
    else
    {
        // Only items that both lists have are updated, in label and enabled flag. With 5 items
        // here and 3 in the target, items 0 to 2 are updated and none is added; with 2 here and 3
        // there, the target's third keeps its old label.
        const int common = std::min(items, target->listValueA.GetNumberOfItems());
        for (int i = 0; i < common; ++i)
        {
            NListItem* from = listValueA.GetListItem(i);
            NListItem* to = target->listValueA.GetListItem(i);
            to->SetLabel(from->GetLabel());
            to->SetEnabled(from->IsEnabled());
        }
        target->listValueA.SetVisible(items > 0);
        // The items were changed one by one behind the list's back, so the list is marked as
        // changed and its observers are told explicitly.
        target->listValueA.SetChanged();
        target->listValueA.NotifyObservers();
    }

    target->responseId.SetValue(responseId.GetValue());
}

// The field order is the stream format: ReadObject has to read in the same order, so a change here
// needs the same change there. The image goes out as a 32-bit count followed by its bytes; 3 bytes
// give the count 3 and then those bytes, an empty image just the count 0.
void NCycleMessage::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    type.WriteObject(stream);
    buttons.WriteObject(stream);
    text.WriteObject(stream);
    const std::vector<unsigned char>& bytes = image.GetBytes();
    stream->WriteInt32(static_cast<int32_t>(bytes.size()));
    for (unsigned char byte : bytes)
        stream->Write(static_cast<char>(byte));
    responseId.WriteObject(stream);
    intValueA.WriteObject(stream);
    doubleValueA.WriteObject(stream);
    stringValueA.WriteObject(stream);
    listValueA.WriteObject(stream);
    state.WriteObject(stream);
}

void NCycleMessage::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    type.ReadObject(stream);
    buttons.ReadObject(stream);
    text.ReadObject(stream);
    const int32_t length = stream->ReadInt32();
    // Checked before the buffer is allocated. A negative count such as -1 would turn into a huge
    // size when cast, so the sign is tested first; a count above the stream's size cannot be real
    // either. The type, buttons and text have already been replaced when this throws.
    if (length < 0 || static_cast<std::size_t>(length) > stream->GetSize())
        throw NUtils::NWUtilsException(stream.get(), "IO_STREAM_EMPTY");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(stream->ReadByte());
    image.Set(bytes);
    responseId.ReadObject(stream);
    intValueA.ReadObject(stream);
    doubleValueA.ReadObject(stream);
    stringValueA.ReadObject(stream);
    listValueA.ReadObject(stream);
    state.ReadObject(stream);
}
