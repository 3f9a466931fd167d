#pragma once

#include <mutex>
#include <string>

#include "NParam.h"
#include "NUIParam.h"

// A panel command button. It stands for an action value (its name while that is
// empty); a press arrives from the panel as a received value, which notifies the
// button's observers when it is not empty. It has no value state of its own: it
// is always valid, never set and at its default. The DCS options relabel their
// buttons while the panel bindings read them and presses arrive on the panel's
// threads, so both texts are kept behind the button's lock.
class NUIButtonParam : public NUIParam, public NParam
{
public:
    NUIButtonParam();

    std::string GetActionValue() const;
    // Stores the value and notifies, also when it did not change.
    void SetActionValue(std::string value);
    // The panel's press: prints it, stores it and, when not empty, notifies every
    // observer with (button, null).
    void SetReceivedValue(std::string text);

    static void StaticSetReceivedValue(NUIButtonParam* button, std::string text);

    // The panel's press through the generic value path; the notification filter
    // in place is kept. The trailing arguments are ignored.
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    bool IsValid() const override;
    void SetDefaultValueAsString(const std::string& text) override;
    bool IsSetToDefault() const override;
    void ResetToDefault() override;
    std::string GetDefaultToString() const override;
    // The received value.
    std::string ToString() const override;
    void UpdateFromLink() override;
    void AutoEnableLink() override;

private:
    void Press(const char* source, const std::string& text);

    mutable std::mutex mTextLock;
    std::string mActionValue;
    std::string mReceivedValue;
};
