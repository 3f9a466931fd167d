#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "NParam.h"

// Text parameter with a default. Valid only while its text is not empty.
// Every store notifies, also when the text did not change.
class NStringParam : public NParam
{
public:
    NStringParam();

    // SetValue, then the default becomes the value, then the name is set.
    virtual void Init(std::string value, std::string name);

    void SetValue(std::string value);
    std::string GetValue() const;
    std::string GetDefaultValue() const;

    bool IsValid() const override;
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    void SetDefaultValueAsString(const std::string& text) override;
    bool IsSetToDefault() const override;
    void ResetToDefault() override;
    std::string GetDefaultToString() const override;
    std::string ToString() const override;
    // Takes the partner's value (not its default).
    void UpdateFromLink() override;
    void AutoEnableLink() override;
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    NStringParam& operator=(const char* text);
    NStringParam& operator=(std::string text);
    // SetValue with the other's value, then its empty flag, validity and default.
    NStringParam& operator=(const NStringParam& other);

protected:
    // The text a reader copies.
    std::string ValueCopy() const;

    // Carried in the binary form only.
    int32_t mAttribute;
    // The setup store's save thread copies the texts while a panel or cycle thread
    // may be storing a new one; a text copied mid-assignment would crash, so every
    // access to the two texts holds this lock (never while observers run).
    mutable std::mutex mTextLock;
    std::string mValue;
    std::string mDefaultValue;
};
