#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NChuck.h"
#include "NLogSource.h"
#include "NObserver.h"
#include "NTopSideClamp.h"

class NUIListParam;

// The blocking chucks the machine knows, one file each in the chuck folder, and
// the two built-in top-side clamps. It can follow a panel list of chucks and one
// of clamps and then marks the selected entry installed and the others not.
class NChuckStore : public NObserver
{
public:
    explicit NChuckStore(std::string folder);
    NChuckStore(const NChuckStore&) = delete;
    NChuckStore& operator=(const NChuckStore&) = delete;
    // Withdraws the chucks from the periodic store before they go.
    ~NChuckStore() override;

    // Loads every file of the folder whose name ends in its only ".xml", is no
    // ".counters.xml" file and whose path holds no "- Copy" (the folder is created
    // when missing; a folder that cannot be read gives no chucks), then adds the
    // clamps "19x19" and "17x17".
    void Load();
    // A selection (kind 5) in a followed list installs the selected chuck or
    // clamp and uninstalls the others of its kind.
    void UpdateObserver(NObservable* subject, void* change) override;

    const std::vector<std::unique_ptr<NChuck>>& GetChucks() const;
    const std::vector<std::unique_ptr<NTopSideClamp>>& GetTopSideClamps() const;

    // The followed panel lists (not owned); the owner of the panel sets them.
    NUIListParam* mChuckList;
    NUIListParam* mClampList;

private:
    std::string mFolder;
    std::vector<std::unique_ptr<NChuck>> mChucks;
    std::vector<std::unique_ptr<NTopSideClamp>> mTopSideClamps;
    std::vector<std::string> mRegistered;
    NLogSource mLogSource;
};
