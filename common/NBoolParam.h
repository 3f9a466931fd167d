#pragma once

#include <atomic>
#include <string>

#include "NParam.h"

// Boolean parameter. It is never empty after construction and counts as valid
// while it is not empty; the valid flag itself is not used by this kind.
class NBoolParam : public NParam
{
public:
    explicit NBoolParam(bool unused = true);

    // Clears the empty flag, raises the set flag, stores the value; notifies a
    // change when notify is set; passes the value to a sharing partner when
    // partner is set, changed or not. The first flag has no effect.
    virtual void SetValue(bool value, bool flag = false, void* origin = nullptr, bool notify = true,
                          bool partner = true);
    // SetValue through the virtual call, then the name. The default is not touched.
    virtual void Init(bool value, std::string name);

    bool GetValue() const;
    bool GetDefaultValue() const;

    bool IsValid() const override;
    // True exactly for "1", "true", "yes", "oui" and "ja".
    void SetValueAsString(const std::string& text, bool flag, void* origin, bool notify) override;
    void SetDefaultValueAsString(const std::string& text) override;
    bool IsSetToDefault() const override;
    void ResetToDefault() override;
    std::string GetDefaultToString() const override;
    std::string ToString() const override;
    void UpdateFromLink() override;
    void AutoEnableLink() override;
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override;
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override;

    // Copies the valid flag and the value (not the empty flag, not the default);
    // always notifies and updates a sharing partner.
    NBoolParam& operator=(const NBoolParam& other);

    static bool ReadBool(const std::string& text);

protected:
    // Stores the other's value and valid flag under the state lock, as read
    // under the other's: the copy part of the copy assignment.
    void CopyState(const NBoolParam& other);

    // Threads poll flags that another thread raises (a worker's error flag is raised
    // after its error is stored); the atomic store and load order the two.
    std::atomic<bool> mValue;
    NAtomicValue<bool> mDefaultValue;
};
