#pragma once

#include <vector>

#include "NParam.h"
#include "NWLanguage.h"

namespace NJob
{

// The validity check list every job object carries: (parameter, mask, message id)
// entries, run with a mask that selects which of them count.
class NJobValidCheck
{
public:
    struct Entry
    {
        const NParam* mParam;
        unsigned int mMask;
        const char* mId; // static text, not owned
    };

    // Owner null: Run checks nothing until the owning object sets its texts.
    NJobValidCheck();

    void SetOwner(const NUtils::NWLanguage* owner);
    const NUtils::NWLanguage* GetOwner() const;

    // Appends one entry; equal entries are not detected.
    void AddCheck(const NParam* param, unsigned int mask, const char* id);

    // Throws NUtils::NWException with the owner's id of the first entry whose mask
    // shares a bit with the given one and whose parameter is not valid. Every
    // parameter is asked for its validity, selected or not.
    void Run(unsigned int mask) const;

private:
    const NUtils::NWLanguage* mOwner;

public:
    // A plain member list: owners append to it and the lens erases its clip-on entry.
    std::vector<Entry> mEntries;
};

} // namespace NJob
