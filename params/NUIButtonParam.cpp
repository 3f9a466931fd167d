/*
 * Keeps two texts, the action the button stands for and the last one received. Both ways in for a
 * press end in Press, which prints, stores and then notifies unless the text is empty; they differ
 * in whether the notification filter is set first. The other value operations give fixed answers
 * or do nothing.
 */
#include "NUIButtonParam.h"

#include <cstdio>

NUIButtonParam::NUIButtonParam() : NUIParam(), NParam(PARAM_UI_BUTTON, false) {}

std::string NUIButtonParam::GetActionValue() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mActionValue.empty() ? GetName() : mActionValue;
}

void NUIButtonParam::SetActionValue(std::string value)
{
    {
        std::lock_guard<std::mutex> lock(mTextLock);
        mActionValue = std::move(value);
    }
    // The lock is already released here: an observer calling GetActionValue during the
    // notification would otherwise lock the same non-recursive mutex twice.
    SetChanged(nullptr);
    NotifyObservers();
}

void NUIButtonParam::Press(const char* source, const std::string& text)
{
    std::printf("NUIButtonParam::%s %s\n", source, text.c_str());
    std::fflush(stdout);
    {
        std::lock_guard<std::mutex> lock(mTextLock);
        mReceivedValue = text;
    }
    // An empty text has still replaced the received value, so ToString returns "" afterwards.
    if (text.empty())
        return;
    SetChanged(nullptr);
    NotifyObservers();
}

void NUIButtonParam::SetReceivedValue(std::string text)
{
    SetNotificationFilter(OBSERVER_TYPE_ALL);
    Press("SetReceivedValue", text);
}

void NUIButtonParam::StaticSetReceivedValue(NUIButtonParam* button, std::string text)
{
    button->SetReceivedValue(std::move(text));
}

void NUIButtonParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    Press("SetValueAsString", text);
}

bool NUIButtonParam::IsValid() const
{
    return true;
}

void NUIButtonParam::SetDefaultValueAsString(const std::string&) {}

bool NUIButtonParam::IsSetToDefault() const
{
    return true;
}

void NUIButtonParam::ResetToDefault() {}

std::string NUIButtonParam::GetDefaultToString() const
{
    return GetActionValue();
}

std::string NUIButtonParam::ToString() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mReceivedValue;
}

void NUIButtonParam::UpdateFromLink() {}

void NUIButtonParam::AutoEnableLink() {}
