#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "NBoolParam.h"
#include "NLogSource.h"
#include "NUIBoolParam.h"
#include "NUIStringParam.h"
#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "NWStringID.h"

#include "NPartSetting.h"
#include "NPartStatus.h"

class NObservable;
class NPartCommand;

// Texts of the part base.
class NPart_Language : public NUtils::NWLanguageDefinition
{
public:
    NPart_Language();
    void DefineText() override;
};

// Base of every piece of hardware the application drives. A part has a unique
// name, a revision, values shown for diagnosis (statuses), settings, an error
// state and commands; it owns the commands and the status and setting records.
// A concrete part also derives from NUtils::NWLanguage for its own texts, and a
// part that talks to the I/O controller from the DataGroup of its values.
class NPart
{
public:
    // The title id comes from the concrete part's text table. The flag has no
    // effect on the part.
    NPart(const std::string& uid, const NUtils::NWStringID& titleId, const std::string& revision, bool flag);
    virtual ~NPart();

    NPart(const NPart&) = delete;
    NPart& operator=(const NPart&) = delete;

    // Called by the part update thread; true when the part used its time slot.
    virtual bool SlowUpdate(bool);
    virtual void FastUpdate(bool);
    virtual void ResetInitFlagsIfNeeded(bool);

    std::string GetUID() const;
    // True when the revision text starts with "Sim".
    bool IsInSimulation() const;
    // Takes ownership; listed commands are those the diagnostics page offers.
    void AddCommand(NPartCommand* command, bool listed);
    // Runs the commands marked as hardware stops, logging what fails.
    void StopHardware();
    void ClearError();

    const std::vector<NPartCommand*>& GetCommands() const { return mCommands; }
    const std::vector<NPartCommand*>& GetListedCommands() const { return mListedCommands; }
    const std::vector<std::unique_ptr<NPartStatus>>& GetStatuses() const { return mStatuses; }
    const std::vector<std::unique_ptr<NPartSetting>>& GetSettings() const { return mSettings; }
    const NUtils::NWStringID& GetTitleId() const { return mTitleId; }
    const NUtils::NWException& GetLastError() const { return mLastError; }

    bool NeedsReboot() const { return mNeedToReboot; }
    void SetNeedToReboot() { mNeedToReboot = true; }

    // "Rev." on the panel.
    NUIStringParam mRevision;
    NUIBoolParam mHasError;
    // The panel builder takes only parts that have it set.
    NBoolParam mShown;

protected:
    void AddStatus(const char* labelId, NParam* param);
    void AddSetting(const char* labelId, NParam* param);
    // Gives a command the life every command of a part starts with: it runs even
    // when done, does not check a power line, takes its initial done and can-do
    // values, follows the part parameter its end state depends on (if any), and
    // joins the part's listed commands.
    void InstallCommand(NPartCommand* command, NObservable* endState);
    // An id of the concrete part's own text table.
    NUtils::NWStringID PartId(const char* id) const { return NUtils::NWStringID(&mTitleOwner, id); }

    NLogSource mLogSource;

private:
    std::vector<NPartCommand*> mListedCommands;
    std::vector<std::unique_ptr<NPartStatus>> mStatuses;
    std::vector<std::unique_ptr<NPartSetting>> mSettings;
    NUtils::NWLanguage mTexts;
    std::vector<NPartCommand*> mCommands;
    NUtils::NWClassID mTitleOwner;
    NUtils::NWStringID mTitleId;
    std::string mUID;
    NUtils::NWException mLastError;
    std::atomic<bool> mNeedToReboot;
};
