/*
 * Checks how the chuck store reads its folder, which file names it takes, how selections in lists
 * set the installed flags, and when a chuck file is written back. The tests work in their own copy
 * of the install tree, so they delete and write below "setup" freely. They lay out the folder
 * first and then call Load, since the store holds no chucks or clamps to check before that.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NChuckStore.h"
#include "NListItem.h"
#include "NUIListParam.h"
#include "ProcessTestFolder.h"

namespace
{
// Leaves out BSize and Installed. ASize is 22, which differs from the 20 of a chuck whose file
// gives no size.
std::string ChuckFile(const std::string& name, const std::string& uid)
{
    return "<?xml version=\"1.0\"?>\n<root><name valid=\"yes\" empty=\"no\">" + name +
           "</name><uid valid=\"yes\" empty=\"no\">" + uid +
           "</uid><ASize valid=\"yes\" empty=\"no\">22</ASize>"
           "</root>\n";
}

std::vector<std::string> Names(const NChuckStore& store)
{
    std::vector<std::string> names;
    for (const auto& chuck : store.GetChucks())
        names.push_back(chuck->name.GetValue());
    // Sorted because the order of a folder listing is not fixed, so tests can compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

class ChuckStoreTest : public ProcessTestFolder
{
protected:
    // Constructed before SetUp enters the test's working folder; the relative path fits because
    // the folder is read only in Load.
    NChuckStore mStore{"./setup/ChuckStore/"};
};

TEST_F(ChuckStoreTest, ShippedChuckAndTheBuiltInClamps)
{
    mStore.Load();
    ASSERT_EQ(mStore.GetChucks().size(), 1u);
    const NChuck& chuck = *mStore.GetChucks()[0];
    EXPECT_EQ(chuck.name.GetValue(), "Standard");
    EXPECT_EQ(chuck.uid.GetValue(), 1);
    EXPECT_TRUE(chuck.Installed.GetValue());
    ASSERT_EQ(mStore.GetTopSideClamps().size(), 2u);
    EXPECT_EQ(mStore.GetTopSideClamps()[0]->name.GetValue(), "19x19");
    EXPECT_EQ(mStore.GetTopSideClamps()[1]->ASize.GetValue(), 17);
    EXPECT_EQ(mStore.GetTopSideClamps()[1]->uid.GetValue(), 2);
}

TEST_F(ChuckStoreTest, FileNamesDecideWhatLoads)
{
    std::filesystem::remove_all(Path("setup/ChuckStore"));
    // Each file carries its own file name as the chuck name, so the names found after Load tell
    // which files were taken. Of these five only "a.xml" passes.
    for (const char* name : {"a.xml", "a - Copy.xml", "a.counters.xml", "notes.txt", "b.xml.xml"})
        WriteFile(std::string("setup/ChuckStore/") + name, ChuckFile(name, "3"));
    // An empty root is still a valid chuck file: it loads with an empty name, uid 0, both sizes 20
    // and not installed.
    WriteFile("setup/ChuckStore/new.xml", "<?xml version=\"1.0\"?>\n<root></root>\n");
    mStore.Load();
    EXPECT_EQ(Names(mStore), (std::vector<std::string>{"", "a.xml"}));
    for (const auto& chuck : mStore.GetChucks())
    {
        if (chuck->name.GetValue().empty())
        {
            EXPECT_EQ(chuck->uid.GetValue(), 0);
            EXPECT_EQ(chuck->ASize.GetValue(), 20);
            EXPECT_EQ(chuck->BSize.GetValue(), 20);
            EXPECT_FALSE(chuck->Installed.GetValue());
        }
    }
    for (const char* ignored : {"a - Copy.xml", "a.counters.xml", "notes.txt", "b.xml.xml"})
        EXPECT_TRUE(ToolsLogHas(std::string("Ignoring file <./setup/ChuckStore/") + ignored + ">")) << ignored;
}

// After a recovery moved "setup" aside the chuck folder is missing: it is made
// and read as empty. A folder that cannot be read is logged and gives no chuck;
// either way the clamps are there.
TEST_F(ChuckStoreTest, MissingOrUnreadableFolderGivesNoChucks)
{
    std::filesystem::remove_all(Path("setup"));
    mStore.Load();
    EXPECT_TRUE(mStore.GetChucks().empty());
    EXPECT_EQ(mStore.GetTopSideClamps().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(Path("setup/ChuckStore")));

    std::filesystem::remove_all(Path("setup/ChuckStore"));
    // A plain file in the folder's place makes the folder impossible to list or create.
    WriteFile("setup/ChuckStore", "a file where the folder belongs");
    NChuckStore blocked("./setup/ChuckStore/");
    blocked.Load();
    EXPECT_TRUE(blocked.GetChucks().empty());
    EXPECT_EQ(blocked.GetTopSideClamps().size(), 2u);
    EXPECT_TRUE(ToolsLogHas("Unable to read folder <./setup/ChuckStore/>"));
}

TEST_F(ChuckStoreTest, FollowedListInstallsTheSelectedChuckOnly)
{
    std::filesystem::remove_all(Path("setup/ChuckStore"));
    for (const char* uid : {"1", "2", "3"})
        WriteFile(std::string("setup/ChuckStore/c") + uid + ".xml", ChuckFile(uid, uid));
    mStore.Load();
    NUIListParam chucks;
    NUIListParam clamps;
    for (const auto& chuck : mStore.GetChucks())
        chucks.AddItem(new NListItem(chuck->name.GetValue(), "", chuck->uid.GetValue(), true, chuck.get()));
    for (const auto& clamp : mStore.GetTopSideClamps())
        clamps.AddItem(new NListItem(clamp->name.GetValue(), "", clamp->uid.GetValue(), true, clamp.get()));
    // The lists are filled before the store observes them, so the notices it gets come from the
    // selections below and not from adding items.
    mStore.mChuckList = &chucks;
    mStore.mClampList = &clamps;
    chucks.AddObserver(&mStore);
    clamps.AddObserver(&mStore);

    chucks.GoToIndex(1, NListParam::CHANGE_SELECTED);
    // Compares with the data pointer of the selected item and not with a fixed uid, because the
    // order in which the three files were loaded may vary.
    for (const auto& chuck : mStore.GetChucks())
        EXPECT_EQ(chuck->Installed.GetValue(), chuck.get() == chucks.GetListItem(1)->GetData());

    clamps.GoToIndex(1, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(mStore.GetTopSideClamps()[0]->Installed.GetValue());
    EXPECT_TRUE(mStore.GetTopSideClamps()[1]->Installed.GetValue());
    // Selecting a clamp must leave the chuck chosen before installed, although one store observes
    // both lists.
    EXPECT_TRUE(static_cast<NChuck*>(chucks.GetListItem(1)->GetData())->Installed.GetValue());
}

// Loading is no change: a chuck file is written again only when the chuck
// changes, so a value out of range in it survives the start-up.
TEST_F(ChuckStoreTest, LoadingDoesNotRewriteTheFiles)
{
    // The uid 5000 is out of range, so the parameter is invalid after Load. The text is compared
    // as a whole after saving, so any rewriting of the file would show.
    const std::string content = ChuckFile("big", "5000");
    WriteFile("setup/ChuckStore/Standard.xml", content);
    mStore.Load();
    EXPECT_FALSE(mStore.GetChucks()[0]->uid.IsValid());
    NSetupSystem::SaveParamGroups();
    EXPECT_EQ(ReadFile("setup/ChuckStore/Standard.xml"), content);

    // A real change marks the chuck for saving, and the same call that wrote nothing before now
    // writes the file.
    mStore.GetChucks()[0]->ASize.SetValue(25);
    NSetupSystem::SaveParamGroups();
    EXPECT_NE(ReadFile("setup/ChuckStore/Standard.xml").find(">25</ASize>"), std::string::npos);
}
