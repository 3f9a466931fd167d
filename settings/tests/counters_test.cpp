/*
 * Follows the machine and material counters through starts, saves, resets and damaged files. A
 * restart is played by letting one NCounters go out of scope and building the next over the same
 * setup folder. Results are read from the live parameters and also from the stored XML, so a count
 * that never reached the disk is noticed. The library function passed to NCounters decides which
 * materials it knows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NCounters.h"
#include "NDynamicSetupFile.h"
#include "NGenericCounter.h"
#include "NListItem.h"
#include "NMaterialCounter.h"
#include "NPartCounter.h"
#include "NSetupSystem.h"
#include "NUIListParam.h"
#include "NWException.h"
#include "SettingsTestSupport.h"
#include "XMLNode.h"

namespace
{
const char* const kMaterialFile = "setup/materials.counters.xml";

// Fills a list as the material library does: the placeholder, then the materials.
std::function<void(NUIListParam*)> Library(std::vector<std::string> materials)
{
    // The materials are captured by copy because the returned function is called after this one
    // has ended and its argument is gone.
    return [materials](NUIListParam* list) {
        list->AddItem(new NListItem("?", "", -1, false, nullptr));
        for (std::size_t i = 0; i < materials.size(); ++i)
            list->AddItem(new NListItem(materials[i], "", static_cast<int>(i), true, nullptr));
    };
}

class CountersTest : public SettingsTest
{
protected:
    // The names and full counts of the stored material records, in file order.
    std::vector<std::string> StoredMaterials() const
    {
        std::vector<std::string> names;
        const XMLNode group =
            XMLNode::openFileHelper(Path(kMaterialFile).c_str()).getChildNode("root").getChildNode("materialCounters");
        for (int i = 0; i < group.nChildNode("counters"); ++i)
        {
            const XMLNode record = group.getChildNode("counters", i);
            // Gives one short text per record, such as "PC=7", so that a single comparison covers
            // names, counts and order.
            names.push_back(std::string(record.getChildNode("Name").getText()) + "=" +
                            record.getChildNode("FullCount").getText());
        }
        return names;
    }

    int Starts(NCounters& counters)
    {
        return counters.mMachineCounters.GetCounter("software_start")->counter.GetValue();
    }
};

class Listener : public NObserver
{
public:
    // The data pointer carries a plain number here, so it is stored as an integer and not
    // followed.
    void UpdateObserver(NObservable*, void* data) override { mData.push_back(reinterpret_cast<intptr_t>(data)); }
    std::vector<intptr_t> mData;
};
} // namespace

TEST_F(CountersTest, FirstStartCountsOneStartAndStoresEveryMaterial)
{
    {
        // Constructing the counters is itself the start that gets counted; nothing else in the
        // test raises software_start.
        NCounters counters(nullptr, Library({"CR39", "PC", "Trivex"}));
        EXPECT_EQ(Starts(counters), 1);
        NPartCounter* blocked = counters.mMachineCounters.GetCounter("lenses_blocked");
        EXPECT_EQ(blocked->counter.GetValue(), 0);
        // This is the largest value of a 32-bit int.
        EXPECT_EQ(blocked->life.GetValue(), 2147483647);
        // No save has been asked for yet, so these records were written during construction. The
        // placeholder "?" is not among them.
        EXPECT_EQ(StoredMaterials(), (std::vector<std::string>{"CR39=0", "PC=0", "Trivex=0"}));
        EXPECT_THROW(counters.mMachineCounters.GetCounter("spindle"), NUtils::NWException);

        // The label of no material lives in memory only, and only once.
        NMaterialCounter* none = counters.mMaterialCounters.GetMaterialCounter("?");
        // The second lookup must return the record that the first one made, not another.
        EXPECT_EQ(counters.mMaterialCounters.GetMaterialCounter("?"), none);
        counters.mMaterialCounters.GetMaterialCounter("PC")->FullCount.SetValue(7);
        counters.mMaterialCounters.Save();
        EXPECT_EQ(StoredMaterials(), (std::vector<std::string>{"CR39=0", "PC=7", "Trivex=0"}));
        // The next NCounters reads its start count from the file, so the 1 has to be stored for
        // the second start to give 2.
        NSetupSystem::Save(true);
    }
    // A material gone from the library keeps its record, ahead of new ones.
    NCounters counters(nullptr, Library({"PC", "Hi-Index"}));
    EXPECT_EQ(Starts(counters), 2);
    // CR39 and Trivex are no longer in the library but keep their places, PC keeps its 7, and only
    // Hi-Index is appended.
    EXPECT_EQ(StoredMaterials(), (std::vector<std::string>{"CR39=0", "PC=7", "Trivex=0", "Hi-Index=0"}));
    EXPECT_EQ(counters.mMaterialCounters.GetMaterialCounter("PC")->FullCount.GetValue(), 7);
}

TEST_F(CountersTest, WithoutMaterialLibraryTheMaterialFileIsLeftAlone)
{
    // An empty function stands for having no library, as opposed to a library with an empty list.
    NCounters counters(nullptr, {});
    EXPECT_TRUE(counters.mMaterialCounters.mCounters.empty());
    EXPECT_FALSE(Exists(kMaterialFile));
}

TEST_F(CountersTest, ResetsClearTheirRecordOnlyWhenZeroIsWritten)
{
    NMaterialCounter record("PC");
    Listener listener;
    record.AddObserver(&listener);
    EXPECT_EQ(record.AvgTime.GetValue(), 0.0);
    record.TotalTime.SetValue(10);
    // With a FullCount of 0 there is nothing to divide by, and the average stays 0.
    record.UpdateAverageTime();
    EXPECT_EQ(record.AvgTime.GetValue(), 0.0);
    record.FullCount.SetValue(4);
    record.StopCount.SetValue(2);
    record.RecutCount.SetValue(1);
    // 10 over 4 full cycles gives 2.5; the 2 stops and the recut don't enter into it.
    record.UpdateAverageTime();
    EXPECT_DOUBLE_EQ(record.AvgTime.GetValue(), 2.5);

    // Reset rests at 1, and writing 1 changes nothing. Writing 0 clears the record, after which
    // the parameter returns to 1, ready for the next reset.
    record.Reset.SetValue(1);
    EXPECT_EQ(record.FullCount.GetValue(), 4);
    record.Reset.SetValue(0);
    for (const NUIIntParam* count : {&record.FullCount, &record.StopCount, &record.RecutCount})
        EXPECT_EQ(count->GetValue(), 0);
    EXPECT_EQ(record.TotalTime.GetValue(), 0.0);
    EXPECT_EQ(record.AvgTime.GetValue(), 0.0);
    EXPECT_EQ(record.Reset.GetValue(), 1);
    // One notice in all: neither the count changes above nor the single fields cleared by the
    // reset add their own.
    EXPECT_EQ(listener.mData.size(), 1u);

    NGenericCounter lensType("Single Vision");
    // The space in the label becomes an underscore in the parameter's name.
    EXPECT_EQ(lensType.Count.GetName(), "Single_VisionCount");
    lensType.Count.SetValue(5);
    lensType.Reset.SetValue(0);
    EXPECT_EQ(lensType.Count.GetValue(), 0);
    EXPECT_EQ(lensType.Reset.GetValue(), 1);
}

TEST_F(CountersTest, ToolStoreChangesReachTheCountersObservers)
{
    NObservable toolStore;
    Listener listener;
    // Declared after the store and the listener, so it is destroyed first, while both still exist.
    NCounters counters(&toolStore, {});
    counters.AddObserver(&listener);
    toolStore.SetChanged();
    // No data is given here, so the 999 seen by the listener is added on the way through
    // NCounters.
    toolStore.NotifyObservers();
    EXPECT_EQ(listener.mData, (std::vector<intptr_t>{999}));
}

TEST_F(CountersTest, UnreadableCounterFilesAreSetAsideAndStartOver)
{
    // Cut off in the middle of a tag name, as if writing had stopped there.
    const std::string truncated = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>\n\t<counters>\n\t\t<software_st";
    struct Case
    {
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        {"setup/machine.counters.xml", truncated},
        {"setup/generic.counters.xml", "not xml at all"},
        {kMaterialFile, truncated},
        // Well formed, but its checksum does not match.
        {kMaterialFile, "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><materialCounters><counters><Name>PC</Name>"
                        "<FullCount>3</FullCount></counters></materialCounters></root><crc>1</crc>\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WriteFile(c.file, c.content);
        {
            NCounters counters(nullptr, Library({"CR39"}));
            EXPECT_EQ(Starts(counters), 1);
            // Only CR39 from the library is present; the PC record in the file with the wrong
            // checksum is not carried over.
            EXPECT_EQ(counters.mMaterialCounters.mCounters.size(), 1u);
            NSetupSystem::Save(true);
        }
        // The set-aside copy must equal the input byte for byte. The material file comes up twice,
        // so its second copy has to replace the first.
        EXPECT_EQ(ReadFile(std::string(c.file) + ".bad"), c.content);
        EXPECT_FALSE(XMLNode::openFileHelper(Path(c.file).c_str()).getChildNode("root").isEmpty());
        // substr(6) drops "setup/", because the log gives the bare file name.
        EXPECT_TRUE(LogHas(NLog::LOG_SYS, std::string(c.file).substr(6) + " is unreadable"));
        // All three files go, or the next case would find a stored start and count 2.
        for (const char* file : {"setup/machine.counters.xml", "setup/generic.counters.xml", kMaterialFile})
            std::filesystem::remove(Path(file));
    }
}

TEST_F(CountersTest, RecordsStoredTwiceKeepTheirCounts)
{
    {
        // A file holding "PC" twice, as no machine writes it.
        NUtils::NParamGroup group("materialCounters", nullptr, 0);
        NMaterialCounter first("PC");
        NMaterialCounter second("PC");
        NMaterialCounter third("CR39");
        first.FullCount.SetValue(1);
        second.FullCount.SetValue(2);
        third.FullCount.SetValue(3);
        // The records are put into the group directly, since GetMaterialCounter would return the
        // existing "PC" instead of making a second.
        for (NMaterialCounter* record : {&first, &second, &third})
            group.Add(&record->mGroup);
        NDynamicSetupFile file(kMaterialFile, "");
        file.Add(&group);
        file.Save(false);
    }
    NCounters counters(nullptr, Library({"CR39"}));
    // A lookup finds the first of the two, with 1. The second stays in the file with its 2, and
    // the order is kept.
    EXPECT_EQ(counters.mMaterialCounters.GetMaterialCounter("PC")->FullCount.GetValue(), 1);
    EXPECT_EQ(counters.mMaterialCounters.GetMaterialCounter("CR39")->FullCount.GetValue(), 3);
    EXPECT_EQ(StoredMaterials(), (std::vector<std::string>{"PC=1", "PC=2", "CR39=3"}));
}
