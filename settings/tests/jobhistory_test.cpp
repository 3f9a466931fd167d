/*
 * Tests the saved-job history: ordering by number and by age, browsing, searching, deleting and
 * protecting, and the thread that follows the savedJobs folder. Several tests hand UpdateLists a
 * map of paths and ages and then drive the parameters and HandleCommand without starting the
 * thread, so the lists change only when the test says so. Two tests call Resume instead; from then
 * on Listed and NumberList read the lists under mListLock, and WaitFor bridges the delay. The
 * current job is an index into the list of the chosen order, UINT64_MAX meaning none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "NJobStoragePreferences.h"
#include "SettingsTestSupport.h"

namespace
{
std::vector<std::string> Names(const std::vector<JobNameStruct>& list)
{
    // A path without a slash stays whole, since rfind gives npos and npos + 1 wraps to 0.
    std::vector<std::string> names;
    for (const JobNameStruct& job : list)
        names.push_back(job.fileName.substr(job.fileName.rfind('/') + 1));
    return names;
}

using Names_t = std::vector<std::string>;

class JobHistoryTest : public SettingsTest
{
protected:
    void AddJob(const std::string& name, long age = 0) const
    {
        WriteFile("savedJobs/" + name, "JOB=" + name + "\r\n");
        SetAge("savedJobs/" + name, age);
    }

    // Gives the common length of both lists, or SIZE_MAX while they differ, so a wait for a
    // certain count cannot end on half-updated lists.
    size_t Listed(NJobStoragePreferences& history)
    {
        std::lock_guard<std::recursive_mutex> lock(history.mListLock);
        return history.mNumberList.size() == history.mDateList.size() ? history.mNumberList.size() : SIZE_MAX;
    }

    Names_t NumberList(NJobStoragePreferences& history)
    {
        std::lock_guard<std::recursive_mutex> lock(history.mListLock);
        return Names(history.mNumberList);
    }
};
} // namespace

TEST(JobNumberTest, NumberComesFromTheStartOfTheName)
{
    // The leading number counts, sign included, and zeros in front drop out: 0042 gives 42. A name
    // that does not start with a number gives 0, even when digits follow as in x12.
    const std::pair<const char*, int> cases[] = {
        {"savedJobs/4711.job", 4711}, {"savedJobs/4711_p.job", 4711}, {"savedJobs/0042.job", 42},
        {"savedJobs/-3.job", -3},     {"savedJobs/x12.job", 0},       {"savedJobs/notes.txt", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(NJobStoragePreferences::JobNumberOf(name), number) << name;
}

TEST_F(JobHistoryTest, ListsOrderByNumberAndAgeAndSearchFindsTheJob)
{
    NJobStoragePreferences history(nullptr);
    EXPECT_EQ(history.mCurrentIndex, UINT64_MAX);
    // By number these read 0 (abc), 5, 17, 17, 30, 42; by age 1, 3, 5, 10, 20, 50. The map sorts
    // its keys and '.' comes before '_', so 17.job is added ahead of 17_p.job.
    history.UpdateLists({{"savedJobs/0042.job", 3},
                         {"savedJobs/17.job", 20},
                         {"savedJobs/17_p.job", 10},
                         {"savedJobs/30.job", 5},
                         {"savedJobs/5.job", 50},
                         {"savedJobs/abc.job", 1}});
    // Equal numbers and equal ages keep the order in which the files were added.
    EXPECT_EQ(Names(history.mNumberList), (Names_t{"abc.job", "5.job", "17.job", "17_p.job", "30.job", "0042.job"}));
    EXPECT_EQ(Names(history.mDateList), (Names_t{"abc.job", "0042.job", "30.job", "17_p.job", "17.job", "5.job"}));
    EXPECT_EQ(history.JobNumber.GetValue(), "0");
    EXPECT_EQ(history.mCurrentIndex, 0u);

    // The search compares numbers, not text: 0042 finds index 5, shown as 42.
    history.JobNumberSearch.SetValue("0042");
    EXPECT_EQ(history.mCurrentIndex, 5u);
    EXPECT_EQ(history.JobNumber.GetValue(), "42");
    // Two jobs have the number 17; the search takes the first in the order, the unprotected 17.job
    // at index 2.
    history.JobNumberSearch.SetValue("17");
    EXPECT_EQ(history.mCurrentIndex, 2u);
    EXPECT_FALSE(history.Protected.GetValue());
    // A number that is not listed turns the search field to -1 and leaves the current job alone.
    history.JobNumberSearch.SetValue("99");
    EXPECT_EQ(history.JobNumberSearch.GetValue(), "-1");
    EXPECT_EQ(history.mCurrentIndex, 2u);
    EXPECT_EQ(history.JobNumber.GetValue(), "17");

    // By date the browsing follows the youngest first.
    history.SortOrder.GoToID(2, NListParam::CHANGE_SELECTED);
    // The same search now runs over the date list, where 17_p.job (age 10) stands before 17.job
    // (age 20), so it lands on the protected one.
    history.JobNumberSearch.SetValue("17");
    EXPECT_EQ(history.mCurrentIndex, 3u);
    EXPECT_TRUE(history.Protected.GetValue());
    history.UpdateLists({});
    EXPECT_EQ(history.JobNumber.GetValue(), "");
    EXPECT_FALSE(history.Protected.GetValue());
    EXPECT_EQ(history.mCurrentIndex, UINT64_MAX);
}

TEST_F(JobHistoryTest, ThreadFollowsTheFolder)
{
    AddJob("5.job", 100);
    AddJob("30.job", 50);
    NJobStoragePreferences history(nullptr);
    history.Resume();
    ASSERT_TRUE(WaitFor([&] { return history.NumStored.GetValue() == 2; }));

    AddJob("17.job");
    // The figure and the lists are separate state, so the wait asks for both.
    ASSERT_TRUE(WaitFor([&] { return history.NumStored.GetValue() == 3 && Listed(history) == 3; }));
    EXPECT_EQ(NumberList(history), (Names_t{"5.job", "17.job", "30.job"}));

    // Two jobs written within the same second both join the lists.
    AddJob("40.job");
    AddJob("41_p.job");
    ASSERT_TRUE(WaitFor([&] { return Listed(history) == 5; }));
    EXPECT_EQ(NumberList(history), (Names_t{"5.job", "17.job", "30.job", "40.job", "41_p.job"}));
    // Of the five jobs only 41_p.job carries the _p mark; the expected 4 is the number of jobs
    // without it.
    EXPECT_TRUE(WaitFor([&] { return history.NumStored.GetValue() == 5 && history.NumProtected.GetValue() == 4; }));

    // A deleted job makes the lists start over with the first job of the order.
    history.JobNumberSearch.SetValue("30");
    std::filesystem::remove(Path("savedJobs/5.job"));
    ASSERT_TRUE(WaitFor([&] { return Listed(history) == 4; }));
    EXPECT_EQ(NumberList(history), (Names_t{"17.job", "30.job", "40.job", "41_p.job"}));
    // The search had made 30 current, yet after the deletion the current job is index 0 of the new
    // list, job 17.
    EXPECT_EQ(history.JobNumber.GetValue(), "17");
    EXPECT_EQ(history.mCurrentIndex, 0u);
}

TEST_F(JobHistoryTest, FiguresOutsideTheirPanelLimitsDoNotDuplicateJobs)
{
    for (int i = 0; i < 250; ++i)
        AddJob(std::to_string(i) + ".job", i);
    NJobStoragePreferences history(nullptr);
    history.Resume();
    // The figure holds 250 as an invalid value, which reads as its default.
    ASSERT_TRUE(WaitFor([&] { return !history.NumStored.IsValid(); }));
    AddJob("1000.job");
    // If the thread took the figure's default for the number of jobs it already knows, it could
    // add known jobs again; the exact counts of 251 and then 252 rule that out.
    ASSERT_TRUE(WaitFor([&] { return Listed(history) == 251; }));
    AddJob("1001.job");
    ASSERT_TRUE(WaitFor([&] { return Listed(history) == 252; }));
    EXPECT_EQ(NumberList(history).back(), "1001.job");
}

namespace
{
// The history over the files of "savedJobs" as they are now, without its thread.
void Rescan(NJobStoragePreferences& history)
{
    std::map<std::string, long> files;
    // The right side is evaluated before the new key goes in, so the ages run 0, 1, 2 in directory
    // order. That order is unspecified, so callers cannot rely on a certain date order.
    for (const auto& entry : std::filesystem::directory_iterator("savedJobs"))
        files["savedJobs/" + entry.path().filename().string()] = static_cast<long>(files.size());
    history.UpdateLists(files);
}

// Sorted because directory iteration has no fixed order. As text, 17.job comes before 5.job, and
// 5.job before 5_p.job.
Names_t Folder()
{
    Names_t names;
    for (const auto& entry : std::filesystem::directory_iterator("savedJobs"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(JobHistoryTest, BrowsingWrapsAtBothEndsInEitherOrder)
{
    AddJob("5.job", 10);
    AddJob("17_p.job", 30);
    AddJob("30.job", 20);
    NJobStoragePreferences history(nullptr);
    // Each row: the order, the command, the job shown after it (starting on the first).
    const struct
    {
        int order;
        std::vector<std::string> commands;
        std::vector<std::string> shown;
    } cases[] = {
        {1, {"JOB_NEXT_JOB", "JOB_NEXT_JOB", "JOB_NEXT_JOB"}, {"17", "30", "5"}},
        {1, {"JOB_PREV_JOB", "JOB_PREV_JOB"}, {"30", "17"}},
        // Youngest first: 5, 30, 17.
        {2, {"JOB_NEXT_JOB", "JOB_NEXT_JOB", "JOB_NEXT_JOB"}, {"30", "17", "5"}},
        {2, {"JOB_PREV_JOB", "JOB_PREV_JOB"}, {"17", "30"}},
    };
    for (const auto& c : cases)
    {
        history.SortOrder.GoToID(c.order, NListParam::CHANGE_SELECTED);
        std::map<std::string, long> ages{{"savedJobs/5.job", 10}, {"savedJobs/17_p.job", 30}, {"savedJobs/30.job", 20}};
        // Updating with the same files puts the browsing back on the first job, which is 5 in both
        // orders; otherwise a row could start where the last one ended.
        history.UpdateLists(ages);
        ASSERT_EQ(history.JobNumber.GetValue(), "5");
        for (size_t i = 0; i < c.commands.size(); ++i)
        {
            EXPECT_TRUE(history.HandleCommand(c.commands[i]));
            EXPECT_EQ(history.JobNumber.GetValue(), c.shown[i]) << c.order << " step " << i;
            EXPECT_EQ(history.Protected.GetValue(), c.shown[i] == "17");
        }
    }
    // No job: nothing shown, and nothing to protect.
    history.UpdateLists({});
    history.HandleCommand("JOB_NEXT_JOB");
    EXPECT_EQ(history.JobNumber.GetValue(), "");
    // Browsing with no job leaves the flag on, whereas emptying the lists alone leaves it off, as
    // the ordering test shows.
    EXPECT_TRUE(history.Protected.GetValue());
    EXPECT_EQ(history.mCurrentIndex, UINT64_MAX);
    EXPECT_FALSE(history.HandleCommand("JOB_OTHER"));
}

TEST_F(JobHistoryTest, DeletingKeepsWhatItMust)
{
    NJobStoragePreferences history(nullptr);
    history.SortOrder.GoToID(1, NListParam::CHANGE_SELECTED);
    const auto fill = [this] {
        for (const char* name : {"5.job", "17_p.job", "30.job", "41_p.job"})
            AddJob(name);
    };
    fill();
    // The history has not been given a list yet, so the command has to find the files in the
    // folder itself.
    history.HandleCommand("JOB_DELETE_UNPROTECTED");
    EXPECT_EQ(Folder(), (Names_t{"17_p.job", "41_p.job"}));

    fill();
    Rescan(history);
    history.HandleCommand("JOB_NEXT_JOB");
    // Taken before the deletion, since CurrentPath may name another job afterwards. The step
    // forward has selected 17_p.job, so deleting the current job works on a protected one too.
    const std::string current = history.CurrentPath();
    history.HandleCommand("JOB_DELETE_CURRENT");
    EXPECT_FALSE(std::filesystem::exists(current));
    EXPECT_EQ(Folder().size(), 3u);

    history.HandleCommand("JOB_DELETE_ALL");
    EXPECT_EQ(Folder(), Names_t{});

    // A listed path that leads out of the folder is never deleted.
    WriteFile("outside.job", "JOB=1\r\n");
    AddJob("1.job");
    history.UpdateLists({{"savedJobs/../outside.job", 0}});
    // The path begins with savedJobs/ but resolves to outside.job beside that folder. The commands
    // below test something only if this entry really is the current one.
    ASSERT_EQ(history.CurrentPath(), "savedJobs/../outside.job");
    history.HandleCommand("JOB_DELETE_CURRENT");
    history.HandleCommand("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_TRUE(Exists("outside.job"));
    EXPECT_EQ(history.CurrentPath(), "savedJobs/../outside.job");
    EXPECT_EQ(Folder(), Names_t{"1.job"});
}

TEST_F(JobHistoryTest, ProtectionTogglesAndAFailedRenameChangesNothing)
{
    AddJob("5.job");
    AddJob("17.job");
    NJobStoragePreferences history(nullptr);
    history.SortOrder.GoToID(1, NListParam::CHANGE_SELECTED);
    Rescan(history);
    ASSERT_EQ(history.CurrentPath(), "savedJobs/5.job");

    // The state shows in the file name: toggling renames 5.job to 5_p.job and back, and both lists
    // must follow.
    history.HandleCommand("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_EQ(history.CurrentPath(), "savedJobs/5_p.job");
    EXPECT_TRUE(history.Protected.GetValue());
    EXPECT_EQ(Folder(), (Names_t{"17.job", "5_p.job"}));
    {
        // The other order's entry names the file as it is now.
        std::lock_guard<std::recursive_mutex> lock(history.mListLock);
        Names_t dated = Names(history.mDateList);
        std::sort(dated.begin(), dated.end());
        EXPECT_EQ(dated, (Names_t{"17.job", "5_p.job"}));
    }
    history.HandleCommand("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_EQ(history.CurrentPath(), "savedJobs/5.job");
    EXPECT_FALSE(history.Protected.GetValue());
    EXPECT_EQ(Folder(), (Names_t{"17.job", "5.job"}));

    // The file has gone: the rename fails, the entry and the flag stay.
    std::filesystem::remove(Path("savedJobs/5.job"));
    history.HandleCommand("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_EQ(history.CurrentPath(), "savedJobs/5.job");
    EXPECT_FALSE(history.Protected.GetValue());
    EXPECT_EQ(Folder(), Names_t{"17.job"});

    // A file of the other state exists: it is not overwritten.
    AddJob("5.job");
    // On POSIX a plain rename replaces an existing target without an error, so the toggle has to
    // notice 5_p.job beforehand.
    WriteFile("savedJobs/5_p.job", "JOB=other\r\n");
    history.HandleCommand("JOB_TOGGLE_PROTECTION_STATUS");
    EXPECT_EQ(history.CurrentPath(), "savedJobs/5.job");
    EXPECT_EQ(Folder(), (Names_t{"17.job", "5.job", "5_p.job"}));
}
