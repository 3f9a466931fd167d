/*
 * Runs the complete start-up load of NProcessData over real files and checks both the objects its
 * getters hand out and what it leaves on disk or in the log. A test first shapes the working
 * folder, then constructs NProcessData and calls Load, because the files found at that moment
 * decide what is copied, made or removed. The getters are usable only after a load that succeeded;
 * before that they throw. The raw XML written by some tests is kept small so that each expected
 * value can be traced to one element.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NPhaseSettings.h"
#include "NProcessData.h"
#include "ProcessTestFolder.h"
#include "XMLNode.h"

namespace
{
// The name is the catalog id, one space, a uid of exactly 17 digits and the extension. "90825
// 1.counters.xml" does not fit, as it has one digit and a further name part.
const std::regex kCreatedAssembly("90825 [0-9]{17}\\.xml");

// Builds a single Material element without a root around it, so several can be joined into one
// file. The name and trigger texts are inserted as they are, without XML escaping, so they must
// not contain markup characters.
std::string Material(const std::string& name, const std::string& defaultName, int type, int lmatId,
                     const std::string& trigger)
{
    return "<Material><name>" + name + "</name><Default_Name>" + defaultName + "</Default_Name><dcs_lmattype>" +
           std::to_string(type) + "</dcs_lmattype><roughTriggerThick>" + trigger +
           "</roughTriggerThick><LensType><Regular><dcs_lmatid>" + std::to_string(lmatId) +
           "</dcs_lmatid></Regular></LensType></Material>";
}
} // namespace

class ProcessDataTest : public ProcessTestFolder
{
protected:
    // The assembly files of the tool store made from catalog assembly 90825.
    std::vector<std::string> CreatedAssemblies() const
    {
        std::vector<std::string> names;
        for (const std::string& name : FilesIn("setup/toolstore"))
        {
            // regex_match has to cover the whole name; a search would also accept longer names
            // that merely contain such a part.
            if (std::regex_match(name, kCreatedAssembly))
                names.push_back(name);
        }
        return names;
    }

    // Load gets a pointer to this source. As a member of the fixture it outlives the NProcessData
    // objects, which are locals of the test bodies.
    NLogSource mMachineLog{"Machine"};
};

// The shipped factory set in a fresh working folder: the first start copies the
// process file and makes the tool store's assembly from the catalog; the second
// finds both and copies or makes nothing.
TEST_F(ProcessDataTest, FirstAndSecondStartOnTheFactorySet)
{
    // Taken before the first load, so the comparison at the end covers both starts.
    const auto catalogWritten = std::filesystem::last_write_time(Path("defaults/toolCatalog/90825.xml"));
    std::string uid;
    std::filesystem::file_time_type processWritten;
    {
        // The block ends the life of the first object before the second is built, as a restart
        // would. Only the uid and the time stamp are carried over; everything else the second
        // start knows has to come from disk.
        NProcessData data;
        data.Load(&mMachineLog);
        // An ASSERT, because the getters below throw when nothing was loaded and would hide the
        // real cause.
        ASSERT_NO_THROW(data.CheckHasBeenLoaded());
        EXPECT_TRUE(data.ProcessFilesAdded());
        EXPECT_EQ(FilesIn("setup/process"), (std::vector<std::string>{"Standard.xml"}));
        ASSERT_EQ(CreatedAssemblies().size(), 1u);
        EXPECT_EQ(data.GetMaterialLibrary()->GetMaterials().size(), 2u);
        EXPECT_EQ(data.GetChuckStore()->GetChucks().size(), 1u);

        const auto& assemblies = data.GetToolStore()->GetListOfAssembly().GetAssemblies();
        ASSERT_EQ(assemblies.size(), 1u);
        const NToolAssembly& assembly = *assemblies[0];
        uid = assembly.uid.GetValue();
        // The file name repeats the id and uid stored inside. Since CreatedAssemblies accepted the
        // name, this also proves that the uid has 17 digits.
        EXPECT_EQ(CreatedAssemblies()[0], "90825 " + uid + ".xml");
        EXPECT_EQ(assembly.id.GetValue(), "90825");
        EXPECT_EQ(assembly.name.GetValue(), "Standard assembly");
        // rfind with start position 0 can match at index 0 only, so this is a "starts with" test;
        // the rest of the text is left open.
        EXPECT_EQ(assembly.description.GetValue().rfind("Created on ", 0), 0u);
        EXPECT_FALSE(assembly.uid.mEnabled);
        ASSERT_EQ(assembly.GetTools().size(), 2u);
        EXPECT_EQ(assembly.GetTools()[1]->counterID.GetValue(), "Bevel");
        EXPECT_NE(assembly.GetTools()[1]->GetProcessData().GetToolType(), nullptr);
        ASSERT_EQ(assembly.GetMeasures().size(), 2u);
        EXPECT_DOUBLE_EQ(assembly.GetMeasures()[0]->value.GetValue(), 5);
        EXPECT_DOUBLE_EQ(assembly.GetMeasures()[1]->value.GetValue(), 20);
        // Read after the first load has made the file, as the second start is the one that must
        // leave it alone.
        processWritten = std::filesystem::last_write_time(Path("setup/process/Standard.xml"));
    }
    {
        NProcessData data;
        data.Load(&mMachineLog);
        EXPECT_FALSE(data.ProcessFilesAdded());
        // Comparing the whole list shows two things at once: no second assembly was made, and the
        // one present still has the uid of the first start.
        EXPECT_EQ(CreatedAssemblies(), (std::vector<std::string>{"90825 " + uid + ".xml"}));
        const auto& assemblies = data.GetToolStore()->GetListOfAssembly().GetAssemblies();
        ASSERT_EQ(assemblies.size(), 1u);
        EXPECT_EQ(assemblies[0]->uid.GetValue(), uid);
        // Although the assembly was now read from the tool store, its file still takes the catalog
        // file as its source of defaults.
        EXPECT_EQ(assemblies[0]->GetFile()->GetDefaultPath(), "./defaults/toolCatalog/90825.xml");
        EXPECT_EQ(assemblies[0]->GetTools().size(), 2u);
        EXPECT_DOUBLE_EQ(assemblies[0]->GetMeasures()[1]->value.GetValue(), 20);
    }
    // Reading a file is no change: neither start wrote the factory catalog, and
    // the second did not write the process file again.
    EXPECT_EQ(std::filesystem::last_write_time(Path("defaults/toolCatalog/90825.xml")), catalogWritten);
    EXPECT_EQ(std::filesystem::last_write_time(Path("setup/process/Standard.xml")), processWritten);
}

// The assembly made at start-up can be mounted in the same run: its uid is
// stored and its tools get the location.
TEST_F(ProcessDataTest, AssemblyMadeAtStartUpCanBeMountedAtOnce)
{
    NProcessData data;
    data.Load(&mMachineLog);
    NToolStore* store = data.GetToolStore();
    // Index 0 is enough, because the factory set leads to exactly one assembly in a fresh folder.
    NToolAssembly& assembly = *store->GetListOfAssembly().GetAssemblies()[0];
    // Setting the parameter is the whole act of mounting: the uid in the store and the location of
    // the tools follow from it without a further call.
    assembly.IsInstalled.SetValue(true);
    EXPECT_EQ(store->MainSpindleUID.GetValue(), assembly.uid.GetValue());
    EXPECT_EQ(assembly.GetTools()[0]->GetLocation(), store->GetMainSpindle());
}

// Dump files are cleared from the tool store during the load, whether ".dump" ends the name or
// stands before ".xml".
TEST_F(ProcessDataTest, ToolStorePreparation)
{
    WriteFile("setup/toolstore/old.dump", "x");
    WriteFile("setup/toolstore/crash.dump.xml", "x");
    // This name starts like an assembly of 90825 but is none. The assembly must still be made
    // although the file is there, hence the count of one below.
    WriteFile("setup/toolstore/90825 1.counters.xml", "x");
    NProcessData data;
    data.Load(&mMachineLog);
    EXPECT_FALSE(Exists("setup/toolstore/old.dump"));
    EXPECT_FALSE(Exists("setup/toolstore/crash.dump.xml"));
    EXPECT_EQ(CreatedAssemblies().size(), 1u);
}

TEST_F(ProcessDataTest, TwoCatalogAssembliesOfTheFactoryIdMakeNone)
{
    // The copy has another file name but the same id inside, so the id no longer points to one
    // catalog assembly. The load then succeeds without making any, and the catalog keeps both
    // entries.
    std::filesystem::copy(Path("defaults/toolCatalog/90825.xml"), Path("defaults/toolCatalog/90825b.xml"));
    NProcessData data;
    data.Load(&mMachineLog);
    EXPECT_NO_THROW(data.CheckHasBeenLoaded());
    EXPECT_TRUE(CreatedAssemblies().empty());
    EXPECT_EQ(data.GetToolCatalog()->GetListOfAssembly().GetAssemblies().size(), 2u);
}

// After a recovery moved "setup" aside the start-up makes the folders again; a
// folder the file system refuses is logged and the start-up goes on without it.
TEST_F(ProcessDataTest, StartUpWithoutOrWithABrokenSetupFolder)
{
    // With the whole folder gone, the load has to make the three sub-folders before it can copy
    // the process file or make the assembly.
    std::filesystem::remove_all(Path("setup"));
    {
        NProcessData data;
        data.Load(&mMachineLog);
        EXPECT_NO_THROW(data.CheckHasBeenLoaded());
        for (const char* folder : {"setup/process", "setup/toolstore", "setup/ChuckStore"})
            EXPECT_TRUE(std::filesystem::is_directory(Path(folder))) << folder;
        EXPECT_EQ(CreatedAssemblies().size(), 1u);
    }
    std::filesystem::remove_all(Path("setup/toolstore"));
    // A plain file that already has the folder's name prevents both making and listing the folder.
    // Only the tool store stays empty; the material library still gets its two factory materials.
    WriteFile("setup/toolstore", "a file where the folder belongs");
    NProcessData data;
    data.Load(&mMachineLog);
    EXPECT_NO_THROW(data.CheckHasBeenLoaded());
    EXPECT_TRUE(data.GetToolStore()->GetListOfAssembly().GetAssemblies().empty());
    EXPECT_EQ(data.GetMaterialLibrary()->GetMaterials().size(), 2u);
    EXPECT_TRUE(ToolsLogHas("Unable to read folder <./setup/toolstore/>"));
}

TEST_F(ProcessDataTest, FailuresLeaveTheDataUnloadedAndAreLogged)
{
    // Without the factory file, the only material is the one written next, and it has no name
    // element. That makes the load fail.
    std::filesystem::remove(Path("defaults/materials.xml"));
    WriteSetupFile("setup/materials.xml", "<Material><Default_Name>X</Default_Name></Material>");
    NProcessData data;
    // Load does not pass the error on to its caller; an exception here would end the test. The
    // failure shows only in the log and in the getters, which throw from then on.
    data.Load(&mMachineLog);
    std::string text;
    EXPECT_EQ(ThrownId([&] { data.GetMaterialLibrary(); }, &text), "NON_TRANSLATED_ERROR");
    EXPECT_NE(text.find("No Process data loaded."), std::string::npos);
    EXPECT_EQ(ThrownId([&] { data.GetToolStore(); }), "NON_TRANSLATED_ERROR");
    EXPECT_TRUE(CategoryLogHas(NLog::LOG_MACHINE, "Error loading process data:"));

    NProcessData loaded;
    // With the faulty file removed as well, neither folder has a materials.xml, and the load
    // succeeds all the same.
    std::filesystem::remove(Path("setup/materials.xml"));
    loaded.Load(&mMachineLog);
    // The second call on a loaded object only logs a message and leaves the data in place.
    loaded.Load(&mMachineLog);
    EXPECT_NO_THROW(loaded.CheckHasBeenLoaded());
    EXPECT_TRUE(CategoryLogHas(NLog::LOG_MACHINE, "Process data already loaded."));
}

// A material derived from a factory material (Default_Name names it) takes that
// material's defaults; its name and ids keep their own as defaults.
TEST_F(ProcessDataTest, DerivedMaterialsTakeTheirFactoryDefaults)
{
    // The factory file knows only P, with a trigger of 3. The working file adds P2, which names P
    // as its default and has type 2, material id 7 and a trigger of 5.
    WriteSetupFile("defaults/materials.xml", Material("P", "P", 1, 1, "3"));
    WriteSetupFile("setup/materials.xml", Material("P", "P", 1, 1, "3") + Material("P2", "P", 2, 7, "5"));
    // The same relation for process data: the factory material turns at 12, the derived one at 15,
    // and only the working file contains the derived one.
    const std::string plastic = "<Material><name>Plastic</name><Default_Name>Plastic</Default_Name><Phase><name>"
                                "Roughing</name><Spiral><GeneralSettings><toolRpm>12</toolRpm></GeneralSettings>"
                                "</Spiral></Phase></Material>";
    const std::string derived = "<Material><name>Plastic2</name><Default_Name>Plastic</Default_Name><Phase><name>"
                                "Roughing</name><Spiral><GeneralSettings><toolRpm>15</toolRpm></GeneralSettings>"
                                "</Spiral></Phase></Material>";
    WriteSetupFile("defaults/process/Standard.xml", "<ToolType><uid>STANDARD</uid>" + plastic + "</ToolType>");
    WriteSetupFile("setup/process/Standard.xml", "<ToolType><uid>STANDARD</uid>" + plastic + derived + "</ToolType>");
    NProcessData data;
    data.Load(&mMachineLog);

    const NMaterial& p2 = *data.GetMaterialLibrary()->GetMaterials()[1];
    // The value 5 comes from P2 itself and the default 3 from P. Type, id and name would be 1, 1
    // and "P" if they were inherited too, so the next lines check for 2, 7 and "P2".
    EXPECT_EQ(p2.roughTriggerThick.GetDefaultToString(), "3.000000");
    EXPECT_DOUBLE_EQ(p2.roughTriggerThick.GetValue(), 5);
    EXPECT_EQ(p2.dcs_lmattype.GetDefaultToString(), "2");
    EXPECT_EQ(p2.Regular.MaterialId.GetDefaultToString(), "7");
    EXPECT_EQ(p2.name.GetDefaultToString(), "P2");

    const NProcessMaterial& plastic2 = *data.GetProcessDataLibrary()->GetToolType("STANDARD")->GetMaterials()[1];
    // The indexes lead from the phase's group to Spiral and on to GeneralSettings. They depend on
    // the order of the child groups, so a new group placed in front breaks this lookup.
    NParam* rpm =
        plastic2.GetPhases()[0]->GetSettings()->GetGroup()->mChildGroups[0]->mChildGroups[0]->GetParam("toolRpm");
    EXPECT_EQ(rpm->ToString(), "15.000000");
    EXPECT_EQ(rpm->GetDefaultToString(), "12.000000");
    EXPECT_EQ(plastic2.name.GetDefaultToString(), "Plastic2");
}
