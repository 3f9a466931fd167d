/*
 * Runs a tool store against real XML files in a test folder and checks which assemblies load,
 * where they are mounted, which tools are offered and what ends up in the logs and on disk. The
 * fixture loads the process library first, because the store holds a pointer to it. The tests then
 * write their setup and catalog files and only afterwards call Load, which reads them. The last
 * test instead creates and destroys stores of its own while a second thread saves the settings.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NListItem.h"
#include "NListParam.h"
#include "NProcessDataLibrary.h"
#include "NSetupAddress.h"
#include "NSetupGroup.h"
#include "NToolStore.h"
#include "ProcessTestFolder.h"
#include "XMLNode.h"

namespace
{
// The text goes in unescaped, so arguments must not hold markup characters. processData is matched
// to the uid of a process file, such as "STANDARD" or "NARROW".
std::string Tool(const std::string& name, const std::string& geometry, int uid, const std::string& processData)
{
    return "<tool><name>" + name + "</name><geometry>" + geometry + "</geometry><uid>" + std::to_string(uid) +
           "</uid><processData>" + processData + "</processData></tool>";
}

// Returns only the children of the root element, so a caller using WriteFile has to add the
// declaration and root itself. In the tests below, fourAxes decides the location: true mounts on
// the drill, false on the main spindle.
std::string Assembly(const std::string& uid, bool fourAxes, const std::string& tools)
{
    return "<id>" + uid + "</id><uid>" + uid + "</uid><name>assembly " + uid + "</name><CanDoFourAxes>" +
           (fourAxes ? "true" : "false") + "</CanDoFourAxes><toolAssembly>" + tools + "</toolAssembly>";
}

// Keeps the list's order, so comparing the result checks the sequence as well as the content.
std::vector<std::string> Labels(const NListParam& list, bool enabledOnly)
{
    std::vector<std::string> labels;
    for (int i = 0; i < list.GetNumberOfItems(); ++i)
    {
        if (!enabledOnly || list.GetListItem(i)->IsEnabled())
            labels.push_back(list.GetListItem(i)->GetLabel());
    }
    return labels;
}
} // namespace

// A tool store over the shipped process file ("STANDARD": Plastic and
// Polycarbonate, nine phases) and a narrow tool type that knows Plastic
// roughing only.
class ToolStoreTest : public ProcessTestFolder
{
protected:
    void SetUp() override
    {
        ProcessTestFolder::SetUp();
        // The folders must exist before the copy below, which does not create missing parent
        // folders.
        std::filesystem::create_directories(Path("setup/process"));
        std::filesystem::create_directories(Path("setup/toolstore"));
        std::filesystem::copy(Path("defaults/process/Standard.xml"), Path("setup/process/Standard.xml"));
        WriteSetupFile("setup/process/Narrow.xml",
                       "<ToolType><uid>NARROW</uid><Material><name>Plastic</name><Default_Name>Plastic"
                       "</Default_Name><Phase><name>Roughing</name></Phase></Material></ToolType>");
        // Loaded last, so that both process files are in place when the library reads its folder.
        mLibrary.Load();
    }

    // Stores the uids of the mounted assemblies. It has to run before Load for the store to pick
    // them up.
    void WriteInstalled(const std::string& main, const std::string& drill)
    {
        WriteFile("setup/toolsInstalled.xml", "<?xml version=\"1.0\"?>\n<root><MainSpindleUID valid=\"yes\" "
                                              "empty=\"no\">" +
                                                  main +
                                                  "</MainSpindleUID><DrillUID valid=\"yes\" "
                                                  "empty=\"no\">" +
                                                  drill + "</DrillUID></root>\n");
    }

    // Returns the first assembly with this uid, or null if none is loaded. The pointer is
    // borrowed: the store's list keeps ownership.
    NToolAssembly* Find(const std::string& uid)
    {
        for (const auto& assembly : mStore.GetListOfAssembly().GetAssemblies())
        {
            if (assembly->uid.GetValue() == uid)
                return assembly.get();
        }
        return nullptr;
    }

    // Must stay declared before mStore, which takes its address: members are built in this order
    // and destroyed in reverse, so the library outlives the store.
    NProcessDataLibrary mLibrary{"./setup/process/", "./defaults/process/"};
    NToolStore mStore{"./setup/toolstore/", "./defaults/toolCatalog/", &mLibrary, nullptr};
};

TEST_F(ToolStoreTest, FileNamesDecideWhatLoads)
{
    // A null reason marks the one file that must load. The others must each leave a log line with
    // their reason; "T1 - Copy.txt" has both a wrong ending and a copy's name, so it gets the
    // combined text.
    const struct
    {
        const char* name;
        const char* reason;
    } files[] = {{"T1.xml", nullptr},       {"T1.xml.bak", "not valid"},
                 {"T1.XML", "not valid"},   {"T1.counters.xml", "not valid"},
                 {"T1 - Copy.xml", "copy"}, {"T1 - Copy.txt", "not valid and or copy"}};
    for (const auto& file : files)
        WriteSetupFile(std::string("setup/toolstore/") + file.name, Assembly("T1", false, ""));
    mStore.Load();
    EXPECT_EQ(mStore.GetListOfAssembly().GetAssemblies().size(), 1u);
    for (const auto& file : files)
    {
        if (file.reason != nullptr)
        {
            EXPECT_TRUE(
                ToolsLogHas(std::string("Ignoring file <./setup/toolstore/") + file.name + "> because " + file.reason));
        }
    }
}

// "A12 spare.xml" starts with the id A12, so the catalog's A12.xml supplies what the file lacks,
// here the description. For the measure both files define, the catalog's label wins over "own".
TEST_F(ToolStoreTest, AFileNamedAfterAnIdTakesTheCatalogFileAsDefaults)
{
    WriteSetupFile("defaults/toolCatalog/A12.xml",
                   Assembly("A12", false, "") + "<description>from the catalog</description><toolEditing><Measure>"
                                                "<label>catalog</label><type>Abs</type></Measure></toolEditing>");
    WriteSetupFile("setup/toolstore/A12 spare.xml",
                   "<uid>S</uid><toolEditing><Measure><label>own</label><type>Abs</type></Measure></toolEditing>");
    WriteSetupFile("setup/toolstore/A12.xml", Assembly("B", false, ""));
    mStore.Load();
    NToolAssembly* spare = Find("S");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->GetFile()->GetDefaultPath(), "./defaults/toolCatalog/A12.xml");
    EXPECT_EQ(spare->description.GetValue(), "from the catalog");
    ASSERT_EQ(spare->GetMeasures().size(), 1u);
    EXPECT_EQ(spare->GetMeasures()[0]->label.GetValue(), "catalog");
    // The file named exactly A12.xml gets no default path, although the catalog has a file of that
    // name.
    EXPECT_EQ(Find("B")->GetFile()->GetDefaultPath(), "");
}

// D is stored as the drill's uid but cannot do four axes, so it lands on the main spindle: the
// stored uid selects the assembly, its kind selects the location. The stored "M" matches no
// assembly, and loading still completes.
TEST_F(ToolStoreTest, StoredUidsMountAssembliesByTheirKind)
{
    WriteSetupFile("setup/toolstore/D.xml", Assembly("D", false, Tool("d", "CYLINDER", 1, "STANDARD")));
    WriteSetupFile("setup/toolstore/X.xml", Assembly("X", true, ""));
    WriteSetupFile("setup/toolstore/Q.xml", Assembly("?", false, ""));
    WriteInstalled("M", "D");
    mStore.Load();
    EXPECT_EQ(Find("D")->GetLocation(), mStore.GetMainSpindle());
    // Mounting reaches down to the tools, which take over the assembly's location.
    EXPECT_TRUE(Find("D")->GetTools()[0]->Installed.GetValue());
    EXPECT_EQ(Find("D")->GetTools()[0]->GetLocation(), mStore.GetMainSpindle());
    EXPECT_FALSE(Find("X")->IsInstalled.GetValue());
    EXPECT_FALSE(Find("?")->IsInstalled.GetValue());
    EXPECT_TRUE(mStore.IsLoaded());
}

// No toolsInstalled.xml is written here, so the uids keep their defaults. The "?" assembly can do
// four axes and therefore goes to the drill.
TEST_F(ToolStoreTest, DefaultUidsMountOnlyAnAssemblyOfUidQuestionMark)
{
    WriteSetupFile("setup/toolstore/D.xml", Assembly("D", false, ""));
    WriteSetupFile("setup/toolstore/Q.xml", Assembly("?", true, ""));
    mStore.Load();
    EXPECT_FALSE(Find("D")->IsInstalled.GetValue());
    EXPECT_EQ(Find("?")->GetLocation(), mStore.GetDrill());
}

// One assembly per location: mounting one takes the other of its kind off, and
// taking the mounted one off clears its stored uid.
TEST_F(ToolStoreTest, MountingKeepsOneAssemblyPerLocation)
{
    WriteSetupFile("setup/toolstore/X.xml", Assembly("X", true, Tool("x", "CYLINDER", 1, "STANDARD")));
    WriteSetupFile("setup/toolstore/Y.xml", Assembly("Y", true, ""));
    WriteSetupFile("setup/toolstore/M.xml", Assembly("M", false, ""));
    WriteInstalled("M", "X");
    mStore.Load();
    ASSERT_TRUE(Find("X")->IsInstalled.GetValue());

    // Setting the parameter is enough to mount. Y replaces X on the drill, both uid parameters
    // follow, X's tool loses its location, and M stays on the main spindle.
    Find("Y")->IsInstalled.SetValue(true);
    EXPECT_EQ(mStore.DrillUID.GetValue(), "Y");
    EXPECT_EQ(mStore.GetDrill()->toolAssemblyUID.GetValue(), "Y");
    EXPECT_FALSE(Find("X")->IsInstalled.GetValue());
    EXPECT_FALSE(Find("X")->GetTools()[0]->HasLocation());
    EXPECT_EQ(Find("Y")->GetLocation(), mStore.GetDrill());
    EXPECT_TRUE(Find("M")->IsInstalled.GetValue());

    Find("Y")->IsInstalled.SetValue(false);
    EXPECT_EQ(mStore.DrillUID.GetValue(), "");
    EXPECT_EQ(Find("Y")->GetLocation(), nullptr);
    EXPECT_EQ(mStore.MainSpindleUID.GetValue(), "M");

    // Reads the saved file directly, so the check covers what reached the disk and not just the
    // parameters in memory.
    NSetupSystem::Save(true);
    const XMLNode root = XMLNode::openFileHelper(Path("setup/toolsInstalled.xml").c_str()).getChildNode("root");
    EXPECT_STREQ(root.getChildNode("MainSpindleUID").getText(), "M");
}

// M is mounted and U is not, so U's tool "spare" is listed but disabled. "loose" has process data
// "?" and appears in no list.
TEST_F(ToolStoreTest, ToolListsFollowMountsGeometryAndProcessData)
{
    WriteSetupFile("setup/toolstore/M.xml",
                   Assembly("M", false,
                            Tool("cyl", "CYLINDER", 1, "STANDARD") + Tool("bev", "BEVEL", 2, "STANDARD") +
                                Tool("narrow", "ANGLED", 3, "NARROW") + Tool("loose", "CYLINDER", 4, "?")));
    WriteSetupFile("setup/toolstore/U.xml", Assembly("U", false, Tool("spare", "CYLINDER", 5, "STANDARD")));
    WriteInstalled("M", "?");
    // The store lists the assemblies in the order the folder lists their files, which
    // differs between file systems (tmpfs lists the newest first).
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(Path("setup/toolstore")))
        listed.push_back(entry.path().filename().string());
    const bool spareFirst =
        std::find(listed.begin(), listed.end(), "U.xml") < std::find(listed.begin(), listed.end(), "M.xml");
    mStore.Load();
    // Moves a trailing "spare" to the front when U.xml is listed first: cyl, bev, spare becomes
    // spare, cyl, bev. The empty check protects back() for the Glass case.
    const auto inListingOrder = [&](std::vector<std::string> labels) {
        if (spareFirst && !labels.empty() && labels.back() == "spare")
            std::rotate(labels.begin(), labels.end() - 1, labels.end());
        return labels;
    };

    // With byGeometry set, nonBevel picks which mounted tools are enabled: true gives cyl and
    // narrow, false gives bev. Without it both kinds are enabled. Narrow is missing outside
    // Plastic roughing, and no process data covers Glass.
    const struct
    {
        const char* material;
        const char* phase;
        bool nonBevel;
        bool byGeometry;
        std::vector<std::string> all;
        std::vector<std::string> enabled;
    } cases[] = {
        {"Plastic", "Roughing", true, true, {"cyl", "bev", "narrow", "spare"}, {"cyl", "narrow"}},
        {"Plastic", "Finishing", false, true, {"cyl", "bev", "spare"}, {"bev"}},
        {"Polycarbonate", "Drilling", false, false, {"cyl", "bev", "spare"}, {"cyl", "bev"}},
        {"Glass", "Roughing", false, false, {}, {}},
    };
    for (const auto& c : cases)
    {
        NListParam list;
        mStore.GetListOfTool(&list, c.material, c.phase, c.nonBevel, c.byGeometry);
        EXPECT_EQ(Labels(list, false), inListingOrder(c.all)) << c.material << " " << c.phase;
        EXPECT_EQ(Labels(list, true), c.enabled) << c.material << " " << c.phase;
    }
    NListParam list;
    mStore.GetListOfTool(&list, "Plastic", "Finishing", false, true);
    // The index of "cyl": 1 when "spare" precedes it, otherwise 0.
    const unsigned first = spareFirst ? 1 : 0;
    EXPECT_EQ(list.GetListItem(first)->GetId(), 1);
    EXPECT_EQ(list.GetListItem(first)->GetData(), Find("M")->GetTools()[0].get());

    // The narrow tool is left out of every list it cannot serve, logged once per
    // tool, material and phase.
    NLog::Log("ToolStoreTest", NLog::LOG_TOOLS, NLog::LOG_INFO, "end of lists");
    // The marker is logged after the lists, so it must be found before the earlier lines are
    // counted.
    ASSERT_TRUE(ToolsLogHas("end of lists"));
    // The Plastic Finishing list was built twice, once from the table and once above, yet only one
    // line is expected.
    EXPECT_EQ(CountInLog(NLog::LOG_TOOLS, "Tool <narrow> left out of the Finishing list"), 1u);
}

TEST_F(ToolStoreTest, UnknownGeometryStopsTheListAndTouchesNoFile)
{
    const std::string content =
        "<?xml version=\"1.0\"?>\n<root>" + Assembly("W", false, Tool("w", "WHEEL", 1, "STANDARD")) + "</root>\n";
    // Written as a complete document, so the final comparison can be made byte for byte.
    WriteFile("setup/toolstore/W.xml", content);
    std::string text;
    ThrownId([&] { mStore.Load(); }, &text);
    EXPECT_NE(text.find("Trying to create a tool geometry that doesn't exist."), std::string::npos);
    // The exception leaves the assembly in the list, but the store does not count as loaded.
    EXPECT_EQ(mStore.GetListOfAssembly().GetAssemblies().size(), 1u);
    EXPECT_FALSE(mStore.IsLoaded());
    EXPECT_EQ(ReadFile("setup/toolstore/W.xml"), content);
}

// The text breaks off inside a tag. The assembly still loads with the one tool from catalog file
// K.xml, and the damaged file must stay unchanged.
TEST_F(ToolStoreTest, DamagedAssemblyFileIsKept)
{
    WriteSetupFile("defaults/toolCatalog/K.xml", Assembly("K", false, Tool("k", "CYLINDER", 1, "STANDARD")));
    const std::string truncated = "<?xml version=\"1.0\"?>\n<root><uid>K1</uid><toolAss";
    WriteFile("setup/toolstore/K spare.xml", truncated);
    mStore.Load();
    ASSERT_EQ(mStore.GetListOfAssembly().GetAssemblies().size(), 1u);
    EXPECT_EQ(mStore.GetListOfAssembly().GetAssemblies()[0]->GetTools().size(), 1u);
    EXPECT_EQ(ReadFile("setup/toolstore/K spare.xml"), truncated);
    EXPECT_TRUE(ToolsLogHas("File <./setup/toolstore/K spare.xml> is damaged"));
}

TEST_F(ToolStoreTest, StoresGoingWhileTheSettingsAreSavedLeaveNothingBehind)
{
    WriteInstalled("A1", "D1");
    std::atomic<bool> gone{false};
    std::atomic<int> saves{0};
    std::thread saver([&] {
        while (!gone)
        {
            NSetupSystem::Save(true);
            ++saves;
        }
    });
    // Waits for the first save; otherwise all 50 stores could be gone before the saver thread
    // starts, and nothing would overlap.
    while (saves == 0)
        std::this_thread::yield();
    for (int i = 0; i < 50; ++i)
    {
        NToolStore store{"./setup/toolstore/", "./defaults/toolCatalog/", &mLibrary, nullptr};
        store.Load();
    }
    // The thread uses these locals by reference and must be joined before they go out of scope.
    gone = true;
    saver.join();

    // Nothing of the gone stores is left for a later save to read.
    NSetupAddress address("toolsInstalled.xml:/");
    EXPECT_TRUE(NSetupSystem::GetGroup(NSetupSystem::GetFile("toolsInstalled.xml"), &address)->mParams.empty());
}
