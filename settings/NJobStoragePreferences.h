#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "NParamGroup.h"
#include "NThreadNew.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NWLanguage.h"

class NFolder;

// One stored job of the history.
struct JobNameStruct
{
    // "savedJobs/" followed by the file name.
    std::string fileName;
    int32_t jobNumber;
    // Whole seconds since the file was last written, at the scan that listed it.
    int64_t age;
};

// The job history: the saved job files in "savedJobs" (one per job, "<number>.job",
// or "<number>_p.job" when protected against deletion), its settings, live
// figures and browsing fields. The thread "JobStorageThread" watches the folder
// once a second and keeps two lists of the jobs, by number and youngest first,
// for the preferences page. The lists and the current index are guarded by
// mListLock, which the page holds too while it works on them.
class NJobStoragePreferences : public NUtils::NParamGroup, public NUtils::NWLanguage, public NThreadNew
{
public:
    // Builds the group "root" ("Job History Settings") with empty lists; the
    // thread is not started.
    explicit NJobStoragePreferences(NUtils::NParamGroup* parent);
    // Forgets "jobhistorypreferences.xml" in the setup store and stops the thread.
    ~NJobStoragePreferences() override;

    // Marks the group changed; a new search text looks the job up.
    void UpdateObserver(NObservable* subject, void* data) override;
    void Execute() override;

    // Rebuilds both lists from a map of file path to age and makes the first job
    // of the selected order the current one.
    void UpdateLists(std::map<std::string, long> files);
    // Insert one file into one list, after the entries with an equal key.
    void AddToNumberList(std::string fileName, long age);
    void AddToDateList(std::string fileName, long age);

    // The history's buttons by their action values: browse the selected list,
    // delete saved jobs, (un)protect the current one. Files are touched only by
    // names that pass the job-file path check in "savedJobs"; a name that fails is
    // traced and left alone. False for a text that names no button.
    bool HandleCommand(const std::string& command);
    // The path of the current job in the selected list; empty when there is none.
    std::string CurrentPath();

    // The path of a listed job file ("savedJobs/" and its name) once the name passed
    // the job-file path check; empty, and traced, otherwise.
    static std::string CheckedPath(const std::string& fileName);

    // The number a job file name starts with ("savedJobs/4711_p.job" gives 4711);
    // 0 when it starts with no number.
    static int32_t JobNumberOf(const std::string& fileName);

    NUIIntParam MaxStorable;
    NUIIntParam NumStored;
    // The number of unprotected jobs, as its panel label says.
    NUIIntParam NumProtected;
    NUIBoolParam Confirmation;
    NUIBoolParam DefaultProtect;
    NUIListParam SortOrder;
    NUIBoolParam OverwriteWarning;
    NUIBoolParam StoreDownloaded;

    NUtils::NParamGroup History;
    NUIStringParam JobNumberSearch;
    NUIStringParam JobNumber;
    NUIButtonParam JOB_PREV_JOB;
    NUIButtonParam JOB_NEXT_JOB;
    NUIBoolParam Protected;
    NUIButtonParam JOB_VIEW;
    NUIButtonParam JOB_TOGGLE_PROTECTION_STATUS;
    NUIButtonParam JOB_DELETE_ALL;
    NUIButtonParam JOB_DELETE_UNPROTECTED;
    NUIButtonParam JOB_DELETE_CURRENT;

    std::vector<JobNameStruct> mDateList;
    std::vector<JobNameStruct> mNumberList;
    // Index into the list of the selected order; all bits set when there is none.
    uint64_t mCurrentIndex;
    std::recursive_mutex mListLock;

private:
    // One look at the folder: the lists follow when the number of files changed,
    // the two figures always.
    void Refresh(NFolder& folder);
    void ShowCurrent(const std::vector<JobNameStruct>& list, std::size_t index);
    // One step through the selected list, wrapping at either end.
    void Step(bool forward);
    void ToggleProtection();
    // Deletes the files of "savedJobs" that the filter keeps.
    static void DeleteSavedJobs(bool keepProtected);
    // The list the browsing follows.
    std::vector<JobNameStruct>& SelectedList();
};
