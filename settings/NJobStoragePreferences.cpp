/*
 * Keeps two sorted lists of the saved job files and carries out the page's commands on them.
 * Execute fills the lists through UpdateLists and then calls Refresh about once a second;
 * browsing, search and commands work on the list SortOrder selects, through the shared
 * mCurrentIndex. Deleting changes only the folder and leaves the lists to a later Refresh.
 * ToggleProtection updates both lists itself, because a rename leaves the number of files equal
 * and Refresh would not notice it. mListLock has to be recursive: Refresh holds it while calling
 * list methods that take it again.
 */
#include "NJobStoragePreferences.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "NDcsJobFilePath.h"
#include "NFolder.h"
#include "NIntParam.h"
#include "NListItem.h"
#include "NSetupSystem.h"
#include "NWClassID.h"

namespace
{
// Both the folder to scan and the prefix CheckedPath demands, so listed paths have to begin with
// exactly this text.
const char* const kJobFolder = "savedJobs";
// ToggleProtection swaps these two endings. The protected one also ends in ".job", so it has to be
// looked for first.
const char* const kProtectedEnd = "_p.job";
const char* const kPlainEnd = ".job";

// Protection is read from the file name alone: "4711_p.job" is protected, "4711.job" is not.
// Renaming the file is therefore all it takes to change it.
bool IsProtected(const std::string& fileName)
{
    return fileName.find("_p.job") != std::string::npos;
}

// The scan gives int64_t ages while UpdateLists takes long; the range constructor converts pair by
// pair. Where long has 32 bits the ages are narrowed.
std::map<std::string, long> AsAges(const std::map<std::string, int64_t>& ages)
{
    return std::map<std::string, long>(ages.begin(), ages.end());
}

// The list must already be sorted by the same key, since the place is found by binary search.
// Inserting 5 into 3, 5, 5, 8 puts it at index 3, after the equal ones and before 8.
template <class Key>
void InsertAfterEqual(std::vector<JobNameStruct>& list, JobNameStruct entry, Key key)
{
    const auto place =
        std::upper_bound(list.begin(), list.end(), entry,
                         [key](const JobNameStruct& a, const JobNameStruct& b) { return key(a) < key(b); });
    list.insert(place, std::move(entry));
}

int32_t NumberKey(const JobNameStruct& job)
{
    return job.jobNumber;
}

// A smaller age means a later write, so ascending order puts the youngest file first.
int64_t AgeKey(const JobNameStruct& job)
{
    return job.age;
}

} // namespace

// "savedJobs/4711.job" is split so that Resolve gets the folder and the bare name "4711.job". A
// missing prefix and a name Resolve rejects both end at the trace below.
std::string NJobStoragePreferences::CheckedPath(const std::string& fileName)
{
    const std::string prefix = std::string(kJobFolder) + "/";
    if (fileName.compare(0, prefix.size(), prefix) == 0)
    {
        // The exception stops here, so callers need only test for an empty path.
        try
        {
            return NDcsJobFilePath::Resolve(kJobFolder, fileName.substr(prefix.size()));
        }
        catch (const std::exception&)
        {
        }
    }
    std::printf("Saved job file refused: %s\n", fileName.c_str());
    return std::string();
}

namespace
{
bool RemoveFile(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::remove(path, error))
        return true;
    // remove() also returns false, but with no error set, when the path did not exist; the two
    // cases get different texts.
    std::printf("Could not delete %s: %s\n", path.c_str(), error ? error.message().c_str() : "no such file");
    return false;
}
} // namespace

NJobStoragePreferences::NJobStoragePreferences(NUtils::NParamGroup* parent)
    : NParamGroup("root", parent, 0), NWLanguage(NUtils::NWClassID("VQX", "NJobStoragePreferences")),
      NThreadNew("JobStorageThread"), History("History", nullptr, 0), mCurrentIndex(UINT64_MAX)
{
    mDisplayLabel = "Job History Settings";
    MaxStorable.Init(1000, 100, 1000, "MaxStorable");
    MaxStorable.SetUILabel("Max # Stored");
    NumStored.Init(0, 0, 200, "NumStored");
    NumStored.SetUILabel("# Jobs");
    NumProtected.Init(0, 0, 200, "NumProtected");
    NumProtected.SetUILabel("# Unprotected");
    Confirmation.Init(false, "Confirmation");
    Confirmation.SetUILabel("Prompt before Deleting");
    DefaultProtect.Init(false, "DefaultProtect");
    DefaultProtect.SetUILabel("Always Protect");
    SortOrder.SetName("SortOrder");
    // The ids 1 and 2 are compared literally in SelectedList, UpdateLists, CurrentPath and
    // ToggleProtection, so they must change together.
    SortOrder.AddItem(new NListItem("Numerical", "", 1, true, nullptr));
    SortOrder.AddItem(new NListItem("Date", "", 2, true, nullptr));
    SortOrder.SetUILabel("Sort Order");
    OverwriteWarning.Init(true, "OverwriteWarning");
    OverwriteWarning.SetUILabel("Overwrite Warning");
    StoreDownloaded.Init(false, "StoreDownloaded");
    StoreDownloaded.SetUILabel("StoreDownloadedJobs");
    for (NParam* param :
         std::initializer_list<NParam*>{&MaxStorable, &NumStored, &NumProtected, &Confirmation, &DefaultProtect,
                                        &SortOrder, &OverwriteWarning, &StoreDownloaded})
        Add(param);

    // Joined before its parameters, so that the tree's root observes them.
    Add(&History);
    JobNumberSearch.Init("", "JobNumberSearch");
    JobNumberSearch.SetUILabel("Job # (Search)");
    JobNumber.Init("", "JobNumber");
    JobNumber.SetUILabel("Job #");
    JobNumber.SetEnabled(false);
    Protected.Init(false, "Protected");
    Protected.SetUILabel("Protected");
    Protected.SetEnabled(false);
    // The name given to a button is also its command: HandleCommand compares the incoming text
    // with GetName().
    const struct
    {
        NUIButtonParam* button;
        const char* name;
        const char* label;
    } buttons[] = {
        {&JOB_PREV_JOB, "JOB_PREV_JOB", "Prev Job"},
        {&JOB_NEXT_JOB, "JOB_NEXT_JOB", "Next Job"},
        {&JOB_VIEW, "JOB_VIEW", "View"},
        {&JOB_TOGGLE_PROTECTION_STATUS, "JOB_TOGGLE_PROTECTION_STATUS", "(Un)Protect"},
        {&JOB_DELETE_ALL, "JOB_DELETE_ALL", "Delete All"},
        {&JOB_DELETE_UNPROTECTED, "JOB_DELETE_UNPROTECTED", "Delete Unprotected"},
        {&JOB_DELETE_CURRENT, "JOB_DELETE_CURRENT", "Delete Current"},
    };
    for (const auto& entry : buttons)
    {
        entry.button->SetName(entry.name);
        entry.button->SetUILabel(entry.label);
    }
    for (NParam* param : std::initializer_list<NParam*>{&JobNumberSearch, &JobNumber, &JOB_PREV_JOB, &JOB_NEXT_JOB,
                                                        &Protected, &JOB_VIEW, &JOB_TOGGLE_PROTECTION_STATUS,
                                                        &JOB_DELETE_ALL, &JOB_DELETE_UNPROTECTED, &JOB_DELETE_CURRENT})
        History.Add(param);
    // UpdateObserver recognises a search by its subject being this field, so the object observes
    // the field directly.
    JobNumberSearch.AddObserver(this);
}

NJobStoragePreferences::~NJobStoragePreferences()
{
    NSetupSystem::RemoveParamGroup("jobhistorypreferences.xml");
    JobNumberSearch.RemoveObserver(this);
    // The thread uses the lists, their lock and the parameters. Members are destroyed before the
    // base classes, so leaving the join to the NThreadNew destructor would be too late.
    StopAndJoin();
}

int32_t NJobStoragePreferences::JobNumberOf(const std::string& fileName)
{
    // "savedJobs/4711_p.job" becomes "savedJobs/4711_p", then "savedJobs/4711", then "4711". Where
    // an ending is absent, find gives npos and substr keeps the whole text.
    std::string name = fileName.substr(0, fileName.find(".job"));
    name = name.substr(0, name.find("_p"));
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return NIntParam::ReadInt(name);
}

void NJobStoragePreferences::AddToNumberList(std::string fileName, long age)
{
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    // Read before the name is moved into the new entry.
    const int32_t number = JobNumberOf(fileName);
    InsertAfterEqual(mNumberList, JobNameStruct{std::move(fileName), number, age}, NumberKey);
    std::printf("NUmerical jobs = %zu\n", mNumberList.size());
}

void NJobStoragePreferences::AddToDateList(std::string fileName, long age)
{
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    const int32_t number = JobNumberOf(fileName);
    InsertAfterEqual(mDateList, JobNameStruct{std::move(fileName), number, age}, AgeKey);
}

void NJobStoragePreferences::UpdateLists(std::map<std::string, long> files)
{
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    // The old index belongs to the old contents, so it is dropped before the lists change.
    mCurrentIndex = UINT64_MAX;
    std::printf("UpdateLists for size %zu\n", files.size());
    // Sorting the whole folder at once orders it as inserting the files one by
    // one in path order would, without a walk through the list per file.
    mDateList.clear();
    for (const auto& [path, age] : files)
        mDateList.push_back(JobNameStruct{path, JobNumberOf(path), age});
    // Copied while still in path order, before the sort by age, so that equal numbers stay in path
    // order: "12.job" comes before "12_p.job".
    mNumberList = mDateList;
    std::stable_sort(mDateList.begin(), mDateList.end(),
                     [](const JobNameStruct& a, const JobNameStruct& b) { return a.age < b.age; });
    std::stable_sort(mNumberList.begin(), mNumberList.end(),
                     [](const JobNameStruct& a, const JobNameStruct& b) { return a.jobNumber < b.jobNumber; });
    // Blanked first because ShowCurrent leaves the fields alone when the list is empty. An empty
    // JobNumber also tells the delete and toggle commands that no job is shown.
    JobNumber.SetValue("");
    Protected.SetValue(false);
    if (SortOrder.GetId() == 1 || SortOrder.GetId() == 2)
        ShowCurrent(SelectedList(), 0);
}

// An id other than 1 yields the date list, so callers that must not act on an unknown order test
// the id themselves. Call with mListLock held, as the reference points into shared state.
std::vector<JobNameStruct>& NJobStoragePreferences::SelectedList()
{
    return SortOrder.GetId() == 1 ? mNumberList : mDateList;
}

// The index must refer to the selected list, because later commands apply it there. An index past
// the end changes nothing.
void NJobStoragePreferences::ShowCurrent(const std::vector<JobNameStruct>& list, std::size_t index)
{
    if (index >= list.size())
        return;
    mCurrentIndex = index;
    JobNumber.SetValue(std::to_string(list[index].jobNumber));
    Protected.SetValue(IsProtected(list[index].fileName));
}

void NJobStoragePreferences::UpdateObserver(NObservable* subject, void* data)
{
    NParamGroup::UpdateObserver(subject, data);
    if (subject != &JobNumberSearch)
        return;
    const std::string search = JobNumberSearch.GetValue();
    // "-1" is what a failed search writes below; ignoring it keeps that write from starting
    // another search.
    if (search.empty() || search == "-1")
        return;
    const int32_t number = NIntParam::ReadInt(search);
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    const std::vector<JobNameStruct>& list = SelectedList();
    // Scanned from the front because the selected list may be sorted by age. Of several jobs with
    // this number the first one is shown.
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].jobNumber == number)
        {
            ShowCurrent(list, i);
            return;
        }
    }
    JobNumberSearch.SetValue("-1");
}

// The first scan happens at once, and each later one follows a wait of 20 steps of 50 ms, so a
// stop request is noticed after about one step instead of a full second.
void NJobStoragePreferences::Execute()
{
    NFolder folder("savedJobs");
    try
    {
        folder.ScanForFiles();
        UpdateLists(AsAges(folder.GetFileAges()));
    }
    catch (const std::exception&)
    {
        // A folder that cannot be read at the start counts as empty; the loop below keeps trying.
        UpdateLists({});
    }
    while (!mStopThread.load(std::memory_order_acquire))
    {
        // One second, in steps short enough for a prompt stop.
        for (int step = 0; step < 20 && !mStopThread.load(std::memory_order_acquire); ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Skips one more folder scan when the stop came during the wait.
        if (mStopThread.load(std::memory_order_acquire))
            break;
        // One failed look does not end the watching. A failing scan throws before Refresh touches
        // the lists, so they keep their entries until the next try.
        try
        {
            Refresh(folder);
        }
        catch (const std::exception&)
        {
            std::printf("Error in jobstorage thread\n");
        }
    }
}

void NJobStoragePreferences::Refresh(NFolder& folder)
{
    folder.ScanForFiles();
    const std::map<std::string, int64_t>& files = folder.GetFileAges();
    const int count = static_cast<int>(files.size());
    const int protectedCount = static_cast<int>(
        std::count_if(files.begin(), files.end(), [](const auto& file) { return IsProtected(file.first); }));
    {
        std::lock_guard<std::recursive_mutex> lock(mListLock);
        // The lists are compared with the folder itself, not with the stored
        // figure: that one may come from the settings file, or lie outside its
        // panel limits and read as its default.
        if (mNumberList.size() != files.size())
        {
            std::unordered_set<std::string> listed;
            for (const JobNameStruct& job : mNumberList)
                listed.insert(job.fileName);
            // True when each listed file still exists, as with 1 and 2 listed and 1, 2 and 3 in
            // the folder: only 3 is then inserted. If a listed file is gone, both lists are
            // rebuilt, which makes the first job current again.
            const bool onlyAdded = std::all_of(listed.begin(), listed.end(),
                                               [&files](const std::string& name) { return files.count(name) > 0; });
            if (!onlyAdded)
                UpdateLists(AsAges(files));
            else
            {
                // Every file that arrived since the last look, also several
                // written within the same second.
                for (const auto& [path, age] : files)
                {
                    if (listed.count(path) > 0)
                        continue;
                    AddToNumberList(path, age);
                    AddToDateList(path, age);
                }
            }
        }
    }
    // Five files of which two are protected give 3 here and 5 in NumStored.
    NumProtected.SetValue(count - protectedCount);
    NumStored.SetValue(count);
}

std::string NJobStoragePreferences::CurrentPath()
{
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    if (SortOrder.GetId() != 1 && SortOrder.GetId() != 2)
        return std::string();
    const std::vector<JobNameStruct>& list = SelectedList();
    // The comparison also covers "no current job", since UINT64_MAX is never below the list size.
    // A copy is returned, so the caller can use it after the lock is released.
    return mCurrentIndex < list.size() ? list[mCurrentIndex].fileName : std::string();
}

bool NJobStoragePreferences::HandleCommand(const std::string& command)
{
    std::printf("NJobStoragePreferences::HandleCommand %s\n", command.c_str());
    if (command == JOB_NEXT_JOB.GetName())
        Step(true);
    else if (command == JOB_PREV_JOB.GetName())
        Step(false);
    else if (command == JOB_DELETE_ALL.GetName())
        DeleteSavedJobs(false);
    else if (command == JOB_DELETE_UNPROTECTED.GetName())
        DeleteSavedJobs(true);
    else if (command == JOB_DELETE_CURRENT.GetName())
    {
        // With no job shown there is nothing to delete, but the command still counts as handled.
        if (JobNumber.GetValue().empty())
            return true;
        // CurrentPath releases the lock on return, so the file is deleted without holding up the
        // lists.
        const std::string current = CurrentPath();
        const std::string path = current.empty() ? current : CheckedPath(current);
        if (!path.empty())
            RemoveFile(path);
    }
    else if (command == JOB_TOGGLE_PROTECTION_STATUS.GetName())
        ToggleProtection();
    else
        return false;
    std::fflush(stdout);
    return true;
}

void NJobStoragePreferences::Step(bool forward)
{
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    std::printf("List Sizes %zu\n", mNumberList.size());
    const std::vector<JobNameStruct>& list = SelectedList();
    if (list.empty())
    {
        mCurrentIndex = UINT64_MAX;
        JobNumber.SetValue("");
        Protected.SetValue(true);
        return;
    }
    // The list is not empty here, so the subtraction cannot wrap. With three jobs last is 2:
    // forward runs 0, 1, 2, 0 and back runs 2, 1, 0, 2.
    const uint64_t last = list.size() - 1;
    // No current entry counts as standing before the first one (going on) or
    // after the last one (going back).
    uint64_t index;
    if (forward)
        index = mCurrentIndex < last ? mCurrentIndex + 1 : 0;
    else
        index = mCurrentIndex > 0 && mCurrentIndex <= last ? mCurrentIndex - 1 : last;
    ShowCurrent(list, index);
}

void NJobStoragePreferences::ToggleProtection()
{
    if (JobNumber.GetValue().empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(mListLock);
    if (SortOrder.GetId() != 1 && SortOrder.GetId() != 2)
        return;
    // The lock stays held through the rename, so the thread cannot reorder the list under the
    // reference taken below.
    std::vector<JobNameStruct>& list = SelectedList();
    if (mCurrentIndex >= list.size())
        return;
    JobNameStruct& entry = list[mCurrentIndex];
    const std::string& from = entry.fileName;
    const std::size_t protectedAt = from.find(kProtectedEnd);
    // "savedJobs/4711.job" becomes "savedJobs/4711_p.job", and the reverse.
    const std::string to = protectedAt == std::string::npos ? from.substr(0, from.find(kPlainEnd)) + kProtectedEnd
                                                            : from.substr(0, protectedAt) + kPlainEnd;
    const std::string oldPath = CheckedPath(from);
    // Both names have to pass the check before the disk is touched.
    const std::string newPath = oldPath.empty() ? oldPath : CheckedPath(to);
    if (newPath.empty())
        return;
    std::printf("Rename %s to %s\n", from.c_str(), to.c_str());
    // Never over another saved job: the file of the other protection state may
    // exist already.
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(newPath, error)))
    {
        std::printf("Rename failed: %s exists\n", to.c_str());
        return;
    }
    if (std::rename(oldPath.c_str(), newPath.c_str()) != 0)
    {
        // The entry keeps the name the file still has.
        std::printf("Rename failed: %s\n", std::strerror(errno));
        return;
    }
    // The same job in the other list follows.
    for (JobNameStruct& other : &list == &mNumberList ? mDateList : mNumberList)
        if (other.fileName == from)
            other.fileName = to;
    // Has to come after the loop: "from" refers to this very string, and changing it earlier would
    // leave the other list without a match.
    entry.fileName = to;
    Protected.SetValue(IsProtected(to));
}

// Works from a fresh scan instead of the lists, so files the thread has not listed yet are
// included. A file that cannot be deleted is traced by RemoveFile and the loop goes on.
void NJobStoragePreferences::DeleteSavedJobs(bool keepProtected)
{
    NFolder folder(kJobFolder);
    try
    {
        folder.ScanForFiles();
    }
    catch (const std::exception&)
    {
        std::printf("Could not list %s\n", kJobFolder);
        return;
    }
    for (const auto& file : folder.GetFileAges())
    {
        if (keepProtected && IsProtected(file.first))
            continue;
        const std::string path = CheckedPath(file.first);
        if (!path.empty())
            RemoveFile(path);
    }
}
