/*
 * Covers how NProcessDataLibrary turns the files of a folder into tool types, fills them from
 * factory copies and writes them back. Small helpers build the XML from the inside out, phases
 * into materials into tool types, and the fixture starts with no factory process files, so a test
 * sees only what it wrote itself. Files have to be written before Load is called. Results are read
 * from the object tree or, after a save, straight from the XML, because the tree does not hold
 * everything a file contains.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NDynamicSetupFile.h"
#include "NPhaseSettings.h"
#include "NProcessDataLibrary.h"
#include "ProcessTestFolder.h"
#include "XMLNode.h"

namespace
{
// The second argument is put behind the name as raw XML. It can hold settings the loader knows as
// well as elements it does not.
std::string Phase(const std::string& name, const std::string& more = "")
{
    return "<Phase><name>" + name + "</name>" + more + "</Phase>";
}

// Default_Name repeats the name, so the material counts as its own factory material and not as one
// derived from another.
std::string Material(const std::string& name, const std::string& phases)
{
    return "<Material><name>" + name + "</name><Default_Name>" + name + "</Default_Name>" + phases + "</Material>";
}

// The name is made from the uid, for example "T tools" for "T", so a test can tell the two
// elements apart.
std::string ToolType(const std::string& uid, const std::string& materials)
{
    return "<ToolType><uid>" + uid + "</uid><name>" + uid + " tools</name>" + materials + "</ToolType>";
}

// Names of the phases that were really loaded, in their order. Compare StoredPhases, which shows
// what is on disk.
std::vector<std::string> PhaseNames(const NProcessMaterial& material)
{
    std::vector<std::string> names;
    for (const auto& phase : material.GetPhases())
        names.push_back(phase->GetSettings()->GetPhaseName());
    return names;
}

// The phase names of each stored material of a process file, as a reader of the
// file sees them.
std::vector<std::vector<std::string>> StoredPhases(const std::string& path, int toolType = 0)
{
    // Parses the file anew without the library, so phases that the load skipped appear here too.
    // The tool type is chosen by its zero-based position in the file, not by uid.
    std::vector<std::vector<std::string>> result;
    const XMLNode type = XMLNode::openFileHelper(path.c_str()).getChildNode("root").getChildNode("ToolType", toolType);
    for (int m = 0; m < type.nChildNode("Material"); ++m)
    {
        const XMLNode material = type.getChildNode("Material", m);
        // Added before the phases are looked at, so a material without phases still gets an empty
        // entry and the positions match those in the file.
        result.emplace_back();
        for (int p = 0; p < material.nChildNode("Phase"); ++p)
        {
            const char* text = material.getChildNode("Phase", p).getChildNode("name").getText();
            // A name element without text gives a null pointer, from which no std::string may be
            // built.
            result.back().push_back(text != nullptr ? text : "");
        }
    }
    return result;
}
} // namespace

class ProcessLibraryTest : public ProcessTestFolder
{
protected:
    // The shipped process files are removed after the base class has done its set-up; otherwise
    // their tool types and defaults would mix with those of the tests. The working folder is made
    // here because no NProcessData start-up runs that would do it.
    void SetUp() override
    {
        ProcessTestFolder::SetUp();
        std::filesystem::remove_all(Path("defaults/process"));
        std::filesystem::create_directories(Path("defaults/process"));
        std::filesystem::create_directories(Path("setup/process"));
    }

    // As a member it is constructed before SetUp has prepared the folders, which is why each test
    // calls Load itself once its files are written. The working folder comes first, the factory
    // folder second.
    NProcessDataLibrary mLibrary{"./setup/process/", "./defaults/process/"};
};

TEST_F(ProcessLibraryTest, LoadsOnlyFilesEndingInTheirOnlyXml)
{
    // All five files get the same content, so only the name can decide which one is loaded.
    const std::string content = ToolType("T", Material("Plastic", Phase("Roughing")));
    // The rejected names cover a copy made by hand, an ending behind ".xml", capital letters and a
    // doubled ".xml". The copy is ignored although its ending is right.
    for (const char* name : {"T.xml", "T - Copy.xml", "T.xml.bak", "T.XML", "T.xml.xml"})
        WriteSetupFile(std::string("setup/process/") + name, content);
    mLibrary.Load();
    // An ASSERT, since the next line uses index 0.
    ASSERT_EQ(mLibrary.GetToolTypes().size(), 1u);
    EXPECT_EQ(mLibrary.GetToolTypes()[0]->GetFile()->GetPath(), "./setup/process/T.xml");
    EXPECT_EQ(mLibrary.GetToolType("T")->name.GetValue(), "T tools");
    EXPECT_TRUE(ToolsLogHas("Ignoring file <./setup/process/T - Copy.xml>"));
    EXPECT_TRUE(ToolsLogHas("Ignoring file <./setup/process/T.XML>"));
    EXPECT_TRUE(ToolsLogHas("Loading file <./setup/process/T.xml>"));
}

TEST_F(ProcessLibraryTest, LookupsRaiseTheirTexts)
{
    // An empty folder is no error for Load; the complaint comes only when a tool type is asked
    // for.
    mLibrary.Load();
    std::string text;
    EXPECT_EQ(ThrownId([&] { mLibrary.GetToolType("T"); }, &text), "TOOL_TYPE_DOESNT_EXIST");
    EXPECT_NE(text.find("Tool type <T> doesn't exist"), std::string::npos);

    // Two kinds of duplicates: A.xml has the material "Plastic" twice with different phases, and
    // B.xml uses the uid of A.xml again but has no materials.
    WriteSetupFile("setup/process/A.xml",
                   ToolType("T", Material("Plastic", Phase("Roughing")) + Material("Plastic", Phase("Finishing"))));
    WriteSetupFile("setup/process/B.xml", ToolType("T", ""));
    // The same library object loads a second time and now finds the files written since the first
    // call.
    mLibrary.Load();
    ASSERT_EQ(mLibrary.GetToolTypes().size(), 2u);
    NProcessToolType* first = mLibrary.GetToolTypes()[0].get();
    // With a repeated uid the lookup returns the first entry of the list, whichever file that came
    // from.
    EXPECT_EQ(mLibrary.GetToolType("T"), first);
    // The test does not rely on the order in which the two files were listed. It recognises the
    // tool type of A.xml by its two materials.
    NProcessToolType* a = mLibrary.GetToolTypes()[0]->GetMaterials().size() == 2 ? mLibrary.GetToolTypes()[0].get()
                                                                                 : mLibrary.GetToolTypes()[1].get();
    // Of two materials with one name, the first is found.
    EXPECT_EQ(a->GetProcessMaterial("Plastic"), a->GetMaterials()[0].get());
    EXPECT_EQ(ThrownId([&] { a->GetProcessMaterial("Glass"); }, &text), "MATERIAL_NOT_FOUND");
    EXPECT_NE(text.find("Material <Glass> is not defined for this tool"), std::string::npos);
    // "Finishing" exists only in the second "Plastic". The lookup stays within the material it is
    // called on and does not go on to its namesake.
    EXPECT_EQ(ThrownId([&] { a->GetMaterials()[0]->GetPhase("Finishing"); }, &text), "PHASE_NOT_FOUND");
    EXPECT_NE(text.find("Phase <Finishing> doesn't exist."), std::string::npos);
}

// Phases from an unknown one on are not read, but a save writes back everything
// the file held: those phases, a material whose name repeats with its own phases
// and a second tool type.
TEST_F(ProcessLibraryTest, SavingKeepsWhatLoadingDidNotRead)
{
    const std::string secondType = ToolType("OTHER", Material("Glass", Phase("Roughing")));
    // The first "Plastic" has an unknown phase between two known ones, "Poly" has only known
    // phases, and the last material repeats the name "Plastic" with a phase of its own.
    WriteSetupFile("setup/process/T.xml",
                   ToolType("T", Material("Plastic", Phase("Roughing", "<Spiral><SpiralSettings><feed>2.5</feed>"
                                                                       "</SpiralSettings></Spiral>") +
                                                         Phase("Sanding", "<grit>400</grit>") + Phase("Finishing")) +
                                     Material("Poly", Phase("Roughing") + Phase("Finishing")) +
                                     Material("Plastic", Phase("Drilling"))) +
                       secondType);
    mLibrary.Load();
    NProcessToolType* type = mLibrary.GetToolType("T");
    ASSERT_EQ(type->GetMaterials().size(), 3u);
    // Reading stops at "Sanding", so "Finishing" behind it is missing as well, although it is a
    // known phase. The stop affects this material only, as the next two lines show.
    EXPECT_EQ(PhaseNames(*type->GetMaterials()[0]), (std::vector<std::string>{"Roughing"}));
    EXPECT_EQ(PhaseNames(*type->GetMaterials()[1]), (std::vector<std::string>{"Roughing", "Finishing"}));
    EXPECT_EQ(PhaseNames(*type->GetMaterials()[2]), (std::vector<std::string>{"Drilling"}));
    NPhaseSettings* rough = type->GetMaterials()[0]->GetPhases()[0]->GetSettings();
    // Child group 0 is Spiral and its child 2 is SpiralSettings, so the path depends on the order
    // of the groups.
    NParam* feed = rough->GetGroup()->mChildGroups[0]->mChildGroups[2]->GetParam("feed");
    EXPECT_EQ(feed->ToString(), "2.500000");

    // A real change is made before saving, so the test shows that the new value and the unread
    // parts end up in the same file.
    feed->SetValueAsString("3", false, nullptr, true);
    type->GetFile()->Save(true);
    // Order matters as well: "Sanding" has to return between the two known phases, and "Drilling"
    // must stay with the second "Plastic" instead of being merged into the first.
    EXPECT_EQ(StoredPhases(Path("setup/process/T.xml")),
              (std::vector<std::vector<std::string>>{
                  {"Roughing", "Sanding", "Finishing"}, {"Roughing", "Finishing"}, {"Drilling"}}));
    const XMLNode root = XMLNode::openFileHelper(Path("setup/process/T.xml").c_str()).getChildNode("root");
    // Phase 1 is the unread one. Its own child element has to survive, not just its name.
    const XMLNode sanding = root.getChildNode("ToolType").getChildNode("Material").getChildNode("Phase", 1);
    EXPECT_STREQ(sanding.getChildNode("grit").getText(), "400");
    EXPECT_EQ(StoredPhases(Path("setup/process/T.xml"), 1), (std::vector<std::vector<std::string>>{{"Roughing"}}));
    // The changed value is stored with six decimals, so "3" is read back as "3.000000".
    EXPECT_STREQ(root.getChildNode("ToolType")
                     .getChildNode("Material")
                     .getChildNode("Phase")
                     .getChildNode("Spiral")
                     .getChildNode("SpiralSettings")
                     .getChildNode("feed")
                     .getText(),
                 "3.000000");
}

TEST_F(ProcessLibraryTest, FactoryCopyFillsWhatTheFileLacks)
{
    // Compared with this factory copy, the working file written next lacks the toolRpm setting of
    // "Plastic" and the whole material "Poly".
    WriteSetupFile("defaults/process/T.xml",
                   ToolType("T", Material("Plastic", Phase("Roughing", "<Spiral><GeneralSettings><toolRpm>12"
                                                                       "</toolRpm></GeneralSettings></Spiral>")) +
                                     Material("Poly", Phase("Finishing"))));
    WriteSetupFile("setup/process/T.xml", ToolType("T", Material("Plastic", Phase("Roughing"))));
    mLibrary.Load();
    NProcessToolType* type = mLibrary.GetToolType("T");
    ASSERT_EQ(type->GetMaterials().size(), 2u);
    // The material taken from the factory copy comes after the file's own, hence index 1.
    EXPECT_EQ(PhaseNames(*type->GetMaterials()[1]), (std::vector<std::string>{"Finishing"}));
    NParam* rpm =
        type->GetMaterials()[0]->GetPhases()[0]->GetSettings()->GetGroup()->mChildGroups[0]->mChildGroups[0]->GetParam(
            "toolRpm");
    // With no value of its own in the file, the parameter has the factory's 12 both as value and
    // as default.
    EXPECT_EQ(rpm->ToString(), "12.000000");
    EXPECT_EQ(rpm->GetDefaultToString(), "12.000000");
}

// A file the store cannot read leaves a tool type made of the factory copy (or
// an empty one); the damaged file is kept for inspection and never saved over.
TEST_F(ProcessLibraryTest, DamagedFilesAreKeptAsTheyAre)
{
    const std::string factory = ToolType("T", Material("Plastic", Phase("Roughing")));
    // Only Cut.xml has a factory copy. Its uid is "T", so finding "T" after the load proves that
    // the copy was used, since the working file is empty.
    WriteSetupFile("defaults/process/Cut.xml", factory);
    const struct
    {
        const char* name;
        std::string content;
    } damaged[] = {{"Cut.xml", ""},
                   {"Trunc.xml", "<?xml version=\"1.0\"?>\n<root><ToolType><uid>X</uid><Mat"},
                   {"Junk.xml", "not xml at all \x01\x02"}};
    for (const auto& file : damaged)
        WriteFile(std::string("setup/process/") + file.name, file.content);
    mLibrary.Load();
    // Each damaged file still yields a tool type, including the two without a factory copy.
    ASSERT_EQ(mLibrary.GetToolTypes().size(), 3u);
    EXPECT_EQ(mLibrary.GetToolType("T")->GetMaterials().size(), 1u);
    for (const auto& file : damaged)
    {
        // The whole content is compared, so even a rewrite that only tidied the file would be
        // noticed.
        EXPECT_EQ(ReadFile(std::string("setup/process/") + file.name), file.content) << file.name;
        EXPECT_TRUE(ToolsLogHas(std::string("File <./setup/process/") + file.name + "> is damaged")) << file.name;
    }
}

TEST_F(ProcessLibraryTest, MaterialWithoutNameStopsTheLoadAndTouchesNoFile)
{
    // Header and root are written out here so that the same string can be compared with the file
    // afterwards. The second material has no name element, which is what stops the load.
    const std::string broken = "<?xml version=\"1.0\"?>\n<root>" +
                               ToolType("T", Material("Plastic", Phase("Roughing")) +
                                                 "<Material><Phase><name>Roughing</name></Phase></Material>") +
                               "</root>\n";
    WriteFile("setup/process/T.xml", broken);
    std::string text;
    EXPECT_EQ(ThrownId([&] { mLibrary.Load(); }, &text), "NON_TRANSLATED_ERROR");
    EXPECT_NE(text.find("NSetupGroup::GetData - name not found."), std::string::npos);
    // The exception leaves a partly filled library behind: the tool type is already in the list
    // with the one material read before the fault. Code that catches the error must not take the
    // list for complete.
    ASSERT_EQ(mLibrary.GetToolTypes().size(), 1u);
    EXPECT_EQ(mLibrary.GetToolTypes()[0]->GetMaterials().size(), 1u);
    // The half-read tree was not saved over the file, which would have lost the second material.
    EXPECT_EQ(ReadFile("setup/process/T.xml"), broken);
    EXPECT_TRUE(ToolsLogHas("Unable to load file <./setup/process/T.xml>"));
}
