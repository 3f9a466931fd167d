#pragma once

#include <memory>
#include <string>

#include "NDcsEquateValueList.h"
#include "NDcsOverrideValueList.h"
#include "NDcsSuppressLabelList.h"
#include "NDynamicSetupFile.h"
#include "NParamGroup.h"

class NDcsPacket;

// The lab's site rules: they adapt the packets its host sends to what this machine
// expects, before any label is read. Suppress rules remove every record of a label,
// equate rules copy the record of one label under another, override rules replace
// the values of a label's record. The rules are read once, from the checksummed
// setup file "setup/DCSInterpreter.xml" (below the working folder); a changed file
// takes effect at the next start.
class NDcsInterpreter : public NUtils::NParamGroup
{
public:
    static const char* const FILE_PATH;

    // Loads the rules and registers the file with the checksummed store. A file that
    // is there but cannot be read is left as it is and no rule applies.
    NDcsInterpreter();
    ~NDcsInterpreter() override;

    NDcsInterpreter(const NDcsInterpreter&) = delete;
    NDcsInterpreter& operator=(const NDcsInterpreter&) = delete;

    // Suppress rules, then equate rules, then override rules, each in file order.
    void ApplyInterpreter(NDcsPacket* packet) const;
    void ApplyOverride(NDcsPacket* packet) const;

private:
    // Brings the file in line with the rules and writes it, unless it must be kept.
    void SaveFile(bool keepFile);

    std::unique_ptr<NDynamicSetupFile> mSetupFile;

public:
    NDcsSuppressLabelList mSuppressList;
    NDcsOverrideValueList mOverrideList;
    NDcsEquateValueList mEquateList;
};
