#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NDynamicSetupData.h"
#include "NDynamicSetupFile.h"
#include "NDynamicSetupGroup.h"
#include "NDynamicSetupSystem.h"
#include "NIntParam.h"
#include "NObserver.h"
#include "NParamGroup.h"
#include "NStringParam.h"
#include "NWException.h"
#include "SetupTestFolder.h"
#include "XMLNode.h"

using NUtils::NParamGroup;

namespace
{
const std::string kHead = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n";

// The example file: an item "a" (abc) in the root and a group "g" with an item "b" (1).
const std::string kExample = kHead + "<root>\n\t<a>abc</a>\n\t<g>\n\t\t<b>1</b>\n\t</g>\n</root>\n<crc>2070</crc>\n";

// A material-like group: "Material" groups with a name and a counter.
class Material : public NParamGroup
{
public:
    Material(NParamGroup* parent, const std::string& name) : NParamGroup("Material", parent, 0)
    {
        mName.Init(name, "name");
        mCount.Init(0, 0, 1000, "count");
        Add(&mName);
        Add(&mCount);
    }

    NStringParam mName;
    NIntParam mCount;
};

std::string LoadError(NDynamicSetupFile& file, const std::string& path)
{
    try
    {
        file.LoadFile(path, false);
    }
    catch (const NUtils::NWException& e)
    {
        return e.ToString();
    }
    return "loaded";
}

uint32_t Crc(const std::vector<std::pair<std::string, std::string>>& items)
{
    XMLNode root = XMLNode::createXMLTopNode("root");
    for (const auto& item : items)
    {
        XMLNode child = root.addChild(item.first.c_str());
        if (!item.second.empty())
            child.addText(item.second.c_str());
    }
    return NDynamicSetupGroup::GetCRC(root);
}

class DynamicSetupTest : public SetupTestFolder
{
protected:
    // The example's content written through linked parameters.
    void BuildExample(NDynamicSetupFile& file)
    {
        mA.Init("abc", "a");
        mB.Init(1, 0, 10, "b");
        mG.Add(&mB);
        file.AddParam(&mA);
        file.Add(&mG);
    }

    NStringParam mA;
    NIntParam mB;
    NParamGroup mG{"g", nullptr, 0};
};
} // namespace

TEST(DynamicSetupCrcTest, WeightedChecksumValues)
{
    EXPECT_EQ(Crc({{"a", "abc"}}), 1820u);
    EXPECT_EQ(Crc({{"a", ""}}), 1230u);
    EXPECT_EQ(Crc({}), 1133u);
    EXPECT_EQ(Crc({{"a", "abcdefghijklmnopqrstuvwxyz"}}), 1133u + 25557u + 97u);

    XMLNode root = XMLNode::createXMLTopNode("root");
    root.addChild("a").addText("abc");
    root.addChild("g").addChild("b").addText("1");
    root.addAttribute("ignored", "yes");
    EXPECT_EQ(NDynamicSetupGroup::GetCRC(root), 2070u);

    // Sums stay below 2^30 - 1 however long the text.
    const std::string longText(100000, '\xFF');
    EXPECT_LT(Crc({{"a", longText}}), 1073741823u);
}

TEST_F(DynamicSetupTest, SavesTheExampleByteForByteAndLoadsItBack)
{
    const std::string path = Path("example.xml");
    {
        NDynamicSetupFile file(path, "");
        BuildExample(file);
        file.Save(false);
    }
    EXPECT_EQ(ReadFile("example.xml"), kExample);
    EXPECT_FALSE(Exists("example.xml.tmp"));
    EXPECT_TRUE(LogHas("Saved: " + path));

    NDynamicSetupFile loaded(path, "");
    loaded.Load();
    EXPECT_TRUE(loaded.IsFileLoaded());
    EXPECT_FALSE(loaded.IsDefaultLoaded());
    EXPECT_EQ(loaded.GetData("a")->GetValue(), "abc");
    EXPECT_EQ(loaded.GetGroup("g", 0, false)->GetData("b")->GetValue(), "1");
    EXPECT_TRUE(LogHas("Setup file loaded: " + path + "."));
}

TEST_F(DynamicSetupTest, ChecksumGuardsNamesAndTextsOnly)
{
    struct Case
    {
        const char* name;
        std::string content;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"ok.xml", kExample, "loaded"},
        {"layout.xml", kHead + "<root><a  x=\"1\">abc</a>\n\n<g><b>1</b></g></root>\n\n<crc>2070</crc>", "loaded"},
        {"nocrc.xml", kHead + "<root><a>anything</a></root>", "loaded"},
        {"padded.xml", kHead + "<root><a>abc</a><g><b>1</b></g></root><crc>  +2070xyz</crc>", "loaded"},
        {"text.xml", kHead + "<root><a>abd</a><g><b>1</b></g></root><crc>2070</crc>", "ERR_CRC"},
        {"name.xml", kHead + "<root><a>abc</a><h><b>1</b></h></root><crc>2070</crc>", "ERR_CRC"},
        {"emptycrc.xml", kHead + "<root><a>abc</a><g><b>1</b></g></root><crc></crc>", "ERR_CRC"},
        {"noroot.xml", kHead + "<other><a>abc</a></other>", "ERR_DATA"},
        {"onlycrc.xml", kHead + "<crc>1</crc>", "ERR_DATA"},
        {"onlydeclaration.xml", kHead, "ERR_DATA"},
        {"nodeclaration.xml", "<root><a>abc</a></root>", "ERR_OPEN"},
        {"empty.xml", "", "ERR_OPEN"},
        {"truncated.xml", kExample.substr(0, kExample.size() / 2), "ERR_OPEN"},
    };
    for (const Case& c : cases)
    {
        WriteFile(c.name, c.content);
        NDynamicSetupFile file(Path(c.name), "");
        const std::string outcome = LoadError(file, Path(c.name));
        EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.name << ": " << outcome;
        if (outcome != "loaded")
        {
            EXPECT_NE(outcome.find(Path(c.name)), std::string::npos) << outcome;
        }
    }
    NDynamicSetupFile file(Path("missing.xml"), "");
    EXPECT_NE(LoadError(file, Path("missing.xml")).find("Unable to open setup file <" + Path("missing.xml") + ">."),
              std::string::npos);
}

TEST_F(DynamicSetupTest, ValuesWithOuterBlanksKeepTheFileValid)
{
    // The reader drops blanks at both ends of texts; the stored text and the
    // checksum must agree with it, or the whole file would fall back at the next start.
    const std::string path = Path("blanks.xml");
    NStringParam padded;
    padded.Init("  two words\t\r\n", "padded");
    NStringParam lines;
    lines.Init("first\r\nsecond\rthird", "lines");
    NStringParam blank;
    blank.Init(" ", "blank");
    {
        NDynamicSetupFile file(path, "");
        file.AddParam(&padded);
        file.AddParam(&lines);
        file.AddParam(&blank);
        file.Save(false);
    }
    NDynamicSetupFile loaded(path, "");
    EXPECT_EQ(LoadError(loaded, path), "loaded");
    EXPECT_EQ(loaded.GetData("padded")->GetValue(), "two words");
    EXPECT_EQ(loaded.GetData("lines")->GetValue(), "first\nsecond\nthird");
}

TEST_F(DynamicSetupTest, ASaveOfWhatTheFileHoldsLeavesTheFileInPlace)
{
    const auto inode = [this](const std::string& name) {
        struct stat info;
        return ::stat(Path(name).c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const std::string path = Path("same.xml");
    NDynamicSetupFile file(path, "");
    BuildExample(file);
    file.Save(false);
    const ino_t written = inode("same.xml");
    ASSERT_NE(written, ino_t(0));

    // Nothing changed: the file is not replaced, and a copy an interrupted save
    // left beside it goes, so that no load takes it for the newer version.
    WriteFile("same.xml.tmp", kExample.substr(0, 20));
    file.Save(false);
    EXPECT_EQ(inode("same.xml"), written);
    EXPECT_EQ(ReadFile("same.xml"), kExample);
    EXPECT_FALSE(Exists("same.xml.tmp"));

    // A change is written as before.
    mA.SetValue("abd");
    file.Save(true);
    EXPECT_NE(inode("same.xml"), written);
    EXPECT_NE(ReadFile("same.xml").find("<a>abd</a>"), std::string::npos);
}

TEST_F(DynamicSetupTest, LoadPrefersAValidCopyAndFallsBackFromABadOne)
{
    const std::string path = Path("set.xml");
    WriteFile("set.xml", kExample);
    std::string newer = kHead + "<root><a>new</a></root><crc>" + std::to_string(Crc({{"a", "new"}})) + "</crc>";

    // A complete copy (a save cut off before its rename) is the newest version:
    // it is loaded and takes the file's place.
    WriteFile("set.xml.tmp", newer);
    {
        NDynamicSetupFile file(path, "");
        file.Load();
        EXPECT_TRUE(file.IsFileLoaded());
        EXPECT_EQ(file.GetData("a")->GetValue(), "new");
        EXPECT_TRUE(LogHas("Temporary file loaded: " + path + ".tmp"));
    }
    EXPECT_FALSE(Exists("set.xml.tmp"));
    EXPECT_EQ(ReadFile("set.xml"), newer);

    // A partial or corrupted copy is ignored and left on disk; the file is loaded.
    WriteFile("set.xml", kExample);
    for (const std::string& copy : {kExample.substr(0, kExample.size() - 10), kExample.substr(0, 20),
                                    std::string(kExample).replace(kExample.find("abc"), 3, "abd")})
    {
        WriteFile("set.xml.tmp", copy);
        NDynamicSetupFile file(path, "");
        file.Load();
        EXPECT_TRUE(file.IsFileLoaded());
        EXPECT_EQ(file.GetData("a")->GetValue(), "abc");
        EXPECT_EQ(ReadFile("set.xml.tmp"), copy);
    }

    // The next save replaces both.
    NDynamicSetupFile file(path, "");
    file.Load();
    file.Save(false);
    EXPECT_FALSE(Exists("set.xml.tmp"));
    EXPECT_EQ(ReadFile("set.xml"),
              kHead + "<root>\n\t<a>abc</a>\n\t<g>\n\t\t<b>1</b>\n\t</g>\n</root>\n<crc>2070</crc>\n");
}

TEST_F(DynamicSetupTest, CorruptedFileFallsBackToDefaultsAndSaysSo)
{
    const std::string path = Path("materials.xml");
    const std::string defaults = Path("defaults/materials.xml");
    WriteFile("defaults/materials.xml", kHead + "<root><a>factory</a><g><b>5</b></g></root>");
    WriteFile("materials.xml", std::string(kExample).replace(kExample.find("abc"), 3, "xyz"));

    NDynamicSetupFile file(path, defaults);
    file.Load();
    EXPECT_TRUE(file.IsDefaultLoaded());
    EXPECT_FALSE(file.IsFileLoaded());
    EXPECT_EQ(file.GetData("a")->GetValue(), "factory");
    EXPECT_EQ(file.GetData("a")->GetDefaultValue(), "factory");
    EXPECT_EQ(file.GetGroup("g", 0, false)->GetData("b")->GetDefaultValue(), "5");
    EXPECT_TRUE(LogHas("Default file loaded: " + defaults));
    EXPECT_TRUE(LogHas("[ERR] NSetupFile: Unable to load setup file: " + path + "."));

    // A good file overrides the defaults' values but keeps their defaults.
    WriteFile("materials.xml", kExample);
    NDynamicSetupFile good(path, defaults);
    good.Load();
    EXPECT_TRUE(good.IsDefaultLoaded());
    EXPECT_TRUE(good.IsFileLoaded());
    EXPECT_EQ(good.GetData("a")->GetValue(), "abc");
    EXPECT_EQ(good.GetData("a")->GetDefaultValue(), "factory");

    // Nothing readable at all: no groups, no crash, and the log says so.
    NDynamicSetupFile none(Path("nothing.xml"), Path("defaults/nothing.xml"));
    none.Load();
    EXPECT_FALSE(none.IsDefaultLoaded());
    EXPECT_FALSE(none.IsFileLoaded());
    EXPECT_TRUE(none.GetGroups().empty());
    EXPECT_TRUE(LogHas("[ERR] NSetupFile: Failed to load default file: " + Path("defaults/nothing.xml")));
}

TEST_F(DynamicSetupTest, SameNamedGroupsAndItems)
{
    WriteFile("three.xml", kHead + "<root><Material><name>A</name></Material><Material><name>B</name></Material>"
                                   "<Material><name>C</name></Material><v>1</v><v>2</v></root>");
    NDynamicSetupFile file(Path("three.xml"), "");
    file.Load();
    EXPECT_EQ(file.GetNbrOfGroup("Material"), 3u);
    EXPECT_EQ(file.GetNbrOfGroup("material"), 0u);
    EXPECT_EQ(file.GetGroup("Material", 2, false)->GetData("name")->GetValue(), "C");
    EXPECT_EQ(file.GetGroup("Material", 2, false)->GetIndex(), 2u);
    EXPECT_THROW(file.GetGroup("Material", 3, false), NUtils::NWException);
    EXPECT_THROW(file.GetData("missing"), NUtils::NWException);
    EXPECT_EQ(file.GetData("v")->GetValue(), "2");
    NDynamicSetupGroup* created = file.GetGroup("New", 0, true);
    EXPECT_EQ(file.GetGroup("New", 0, false), created);
}

TEST_F(DynamicSetupTest, ItemsBeforeAGroupOfTheSameNameCountInItsIndex)
{
    WriteFile("mixed.xml", kHead + "<root><a>1</a><a><b>2</b></a><c>3</c><a><b>4</b></a><c><b>5</b></c></root>");
    NDynamicSetupFile file(Path("mixed.xml"), "");
    file.Load();
    ASSERT_TRUE(file.IsFileLoaded());
    EXPECT_EQ(file.GetNbrOfGroup("a"), 2u);
    EXPECT_EQ(file.GetGroup("a", 1, false)->GetData("b")->GetValue(), "2");
    EXPECT_EQ(file.GetGroup("a", 2, false)->GetData("b")->GetValue(), "4");
    EXPECT_EQ(file.GetGroup("c", 1, false)->GetData("b")->GetValue(), "5");
    EXPECT_THROW(file.GetGroup("a", 0, false), NUtils::NWException);
    EXPECT_EQ(file.GetData("a")->GetValue(), "1");
}

TEST_F(DynamicSetupTest, SameNamedParametersKeepOneItemAtTheSweep)
{
    NIntParam first;
    NIntParam second;
    first.Init(1, 0, 10, "x");
    second.Init(2, 0, 10, "x");
    NParamGroup group("g", nullptr, 0);
    group.Add(&first);
    group.Add(&second);
    NDynamicSetupFile file(Path("twice.xml"), "");
    file.Add(&group);
    file.Save(false);
    // Both parameters claim the first item of their name, so the second item goes.
    const std::string text = ReadFile("twice.xml");
    EXPECT_NE(text.find("<x>1</x>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<x>2</x>"), std::string::npos) << text;
}

TEST_F(DynamicSetupTest, MergeLinksStoredValuesAndSaveSweepsUnclaimedItems)
{
    const std::string path = Path("materials.xml");
    WriteFile("materials.xml", kHead + "<root><Material><name>Stored</name><count>7</count><old>x</old></Material>"
                                       "<Material><name>Second</name></Material><loose><item>1</item></loose></root>");
    // The owner's groups outlive the file, whose items leave their parameters'
    // observer lists when it is destroyed.
    NParamGroup library("root", nullptr, 0);
    std::vector<std::unique_ptr<Material>> materials;
    NDynamicSetupFile file(path, "");
    file.Load();

    // The owner builds its groups after what the file holds and merges them.
    for (unsigned i = 0; i < file.GetNbrOfGroup("Material"); ++i)
    {
        const std::string name = file.GetGroup("Material", i, false)->GetData("name")->GetValue();
        materials.push_back(std::make_unique<Material>(&library, name));
        file.Merge(materials.back().get());
    }
    EXPECT_EQ(materials[0]->mCount.GetValue(), 7);
    EXPECT_EQ(materials[1]->mCount.GetValue(), 0);
    // The second group lacked "count": an item was added from the parameter.
    EXPECT_EQ(file.GetGroup("Material", 1, false)->GetData("count")->GetValue(), "0");
    // Merging keeps what no parameter claims.
    EXPECT_EQ(file.GetGroup("Material", 0, false)->GetData("old")->GetValue(), "x");

    // A third material is new: Merge adds a group for it.
    materials.push_back(std::make_unique<Material>(&library, "Third"));
    file.Merge(materials.back().get());
    EXPECT_EQ(file.GetNbrOfGroup("Material"), 3u);

    materials[0]->mCount.SetValue(8);
    EXPECT_TRUE(file.HasChanged());
    file.Save(true);
    EXPECT_FALSE(file.HasChanged());
    EXPECT_TRUE(LogHas("Updated: " + path));

    // Under a linked group the unclaimed item is gone; the unlinked group stays.
    const std::string text = ReadFile("materials.xml");
    EXPECT_EQ(text.find("<old>"), std::string::npos) << text;
    EXPECT_NE(text.find("<loose>"), std::string::npos) << text;
    EXPECT_NE(text.find("<count>8</count>"), std::string::npos) << text;
    EXPECT_NE(text.find("<name>Third</name>"), std::string::npos) << text;

    // Nothing changed: nothing is written.
    std::filesystem::remove(path);
    file.Save(true);
    EXPECT_FALSE(Exists("materials.xml"));
}

TEST_F(DynamicSetupTest, MergedParametersTakeTheFilesValuesAndTheFactoryDefaults)
{
    WriteFile("defaults/materials.xml",
              kHead + "<root><Material><name>Factory</name><count>5</count></Material></root>");
    WriteFile("materials.xml", kHead + "<root><Material><name>Stored</name><count>7</count></Material></root>");
    NParamGroup library("root", nullptr, 0);
    Material material(&library, "built");
    NDynamicSetupFile file(Path("materials.xml"), Path("defaults/materials.xml"));
    file.Load();
    file.Merge(&material);
    EXPECT_EQ(material.mName.GetValue(), "Stored");
    EXPECT_EQ(material.mName.GetDefaultValue(), "Factory");
    EXPECT_EQ(material.mCount.GetValue(), 7);
    EXPECT_EQ(material.mCount.GetDefaultValue(), 5);

    // A file read again reaches the linked parameters; a change of theirs reaches the items.
    WriteFile("again.xml", kHead + "<root><Material><count>9</count></Material></root>");
    file.LoadFile(Path("again.xml"), false);
    EXPECT_EQ(material.mCount.GetValue(), 9);
    EXPECT_EQ(material.mCount.GetDefaultValue(), 5);
    material.mName.SetValue("renamed");
    EXPECT_EQ(file.GetGroup("Material", 0, false)->GetData("name")->GetValue(), "renamed");
    EXPECT_EQ(file.GetGroup("Material", 0, false)->GetData("count")->GetValue(), "9");
}

TEST_F(DynamicSetupTest, LinkingAndDefaults)
{
    NIntParam param;
    param.Init(3, 0, 10, "value");
    NDynamicSetupData data(&param);
    EXPECT_EQ(data.GetValue(), "3");
    EXPECT_EQ(data.GetDefaultValue(), "3");
    EXPECT_THROW(data.LinkParam(&param, false), NUtils::NWException);
    NDynamicSetupData other(std::string("other"));
    EXPECT_THROW(other.LinkParam(&param, false), NUtils::NWException);
    EXPECT_EQ(other.GetParam(), nullptr);

    param.SetValue(4);
    EXPECT_TRUE(data.HasChanged());
    EXPECT_EQ(data.GetValue(), "4");

    // Defaults read from the factory file reach the parameter when it is linked;
    // resetting the data takes non-empty defaults only.
    WriteFile("d.xml", kHead + "<root><value>6</value><nodefault></nodefault></root>");
    NIntParam linked;
    linked.Init(1, 0, 10, "value");
    NDynamicSetupFile file(Path("file.xml"), Path("d.xml"));
    file.Load();
    file.GetData("value")->LinkParam(&linked, true);
    EXPECT_EQ(linked.GetValue(), 6);
    EXPECT_EQ(linked.GetDefaultValue(), 6);
    linked.SetValue(2);
    EXPECT_EQ(file.GetData("value")->GetValue(), "2");
    file.ResetToDefaultData();
    EXPECT_EQ(file.GetData("value")->GetValue(), "6");
    EXPECT_EQ(file.GetData("nodefault")->GetValue(), "");
    EXPECT_EQ(linked.GetValue(), 2);
}

TEST_F(DynamicSetupTest, TmpPathEndingAndFailedWrites)
{
    NDynamicSetupFile renamed(Path("x.tmp.xml"), "");
    EXPECT_EQ(renamed.GetPath(), Path("x.xml"));

    const std::string path = Path("fail.xml");
    NDynamicSetupFile file(path, "");
    BuildExample(file);
    file.Save(false);
    std::filesystem::create_directory(Path("fail.xml.tmp"));
    mA.SetValue("changed");
    file.Save(true);
    EXPECT_EQ(ReadFile("fail.xml"), kExample);
    EXPECT_TRUE(LogHas("Unable to write " + path + ".tmp"));

    // The change is written by the next save although its flag was cleared.
    std::filesystem::remove(Path("fail.xml.tmp"));
    EXPECT_FALSE(file.HasChanged());
    file.Save(true);
    EXPECT_NE(ReadFile("fail.xml").find("<a>changed</a>"), std::string::npos);
}

TEST_F(DynamicSetupTest, SaveThreadWritesChangedFiles)
{
    const std::string path = Path("thread.xml");
    NDynamicSetupFile file(path, "");
    BuildExample(file);
    file.Save(false);
    NDynamicSetupSystem::Add(&file);
    NDynamicSetupSystem* setup = NDynamicSetupSystem::GetSetup();
    EXPECT_EQ(setup, NDynamicSetupSystem::mSetupSys);
    setup->Resume();

    mB.SetValue(9);
    EXPECT_TRUE(WaitFor([this] { return ReadFile("thread.xml").find("<b>9</b>") != std::string::npos; }));
    EXPECT_TRUE(LogHas("Updated: " + path));
    NDynamicSetupFile reloaded(path, "");
    EXPECT_EQ(LoadError(reloaded, path), "loaded");

    // The end of a run: stop, wait while running, delete, empty the slot.
    NDynamicSetupSystem::Remove(&file);
    setup->mStop = true;
    EXPECT_TRUE(WaitFor([setup] { return !setup->mRunning; }));
    delete setup;
    NDynamicSetupSystem::mSetupSys = nullptr;
}

// Ending the store waits for a running save loop, deletes the instance and empties
// the slot; with nothing left it does nothing, and a later use makes a new one.
TEST_F(DynamicSetupTest, StopAndDeleteEndsTheStoreAndEmptiesItsSlot)
{
    NDynamicSetupSystem* setup = NDynamicSetupSystem::GetSetup();
    setup->Resume();
    EXPECT_TRUE(WaitFor([setup] { return setup->mRunning.load(); }));
    NDynamicSetupSystem::StopAndDelete();
    EXPECT_EQ(NDynamicSetupSystem::mSetupSys, nullptr);
    NDynamicSetupSystem::StopAndDelete();
    EXPECT_EQ(NDynamicSetupSystem::mSetupSys, nullptr);
    EXPECT_NE(NDynamicSetupSystem::GetSetup(), nullptr);
}

// Hundreds of same-named groups and a group of thousands of items: every value
// reaches its own parameter, and the saved file loads back to the same values.
TEST_F(DynamicSetupTest, LargeFileMergesEveryGroupAndSavesItBack)
{
    constexpr int kMaterials = 300;
    constexpr int kItems = 3000;
    std::string text = kHead + "<root>";
    for (int i = 0; i < kMaterials; ++i)
        text += "<Material><name>M" + std::to_string(i) + "</name><count>" + std::to_string(i % 1000) +
                "</count></Material>";
    text += "<Big>";
    for (int i = 0; i < kItems; ++i)
        text += "<v" + std::to_string(i) + ">" + std::to_string(i * 3) + "</v" + std::to_string(i) + ">";
    text += "</Big></root>";
    WriteFile("large.xml", text);

    NParamGroup library("root", nullptr, 0);
    std::vector<std::unique_ptr<Material>> materials;
    NParamGroup big("Big", nullptr, 0);
    std::vector<std::unique_ptr<NIntParam>> values;
    NDynamicSetupFile file(Path("large.xml"), "");
    file.Load();
    ASSERT_TRUE(file.IsFileLoaded());
    for (int i = 0; i < kMaterials; ++i)
    {
        materials.push_back(std::make_unique<Material>(&library, "unset"));
        file.Merge(materials.back().get());
    }
    // Claimed in reverse order, so that no item is found where a walk from the front would look first.
    for (int i = kItems - 1; i >= 0; --i)
    {
        values.push_back(std::make_unique<NIntParam>());
        values.back()->Init(-1, -1, 1000000, "v" + std::to_string(i));
        big.Add(values.back().get());
    }
    file.Merge(&big);

    for (int i : {0, 1, kMaterials / 2, kMaterials - 1})
    {
        EXPECT_EQ(materials[i]->mName.GetValue(), "M" + std::to_string(i));
        EXPECT_EQ(materials[i]->mCount.GetValue(), i % 1000);
    }
    for (int i : {0, 1, kItems / 2, kItems - 1})
        EXPECT_EQ(values[kItems - 1 - i]->GetValue(), i * 3) << i;

    materials[kMaterials - 1]->mCount.SetValue(999);
    values.front()->SetValue(7);
    file.Save(true);
    NDynamicSetupFile reloaded(Path("large.xml"), "");
    ASSERT_EQ(LoadError(reloaded, Path("large.xml")), "loaded");
    EXPECT_EQ(reloaded.GetNbrOfGroup("Material"), static_cast<unsigned>(kMaterials));
    EXPECT_EQ(reloaded.GetGroup("Material", kMaterials - 1, false)->GetData("count")->GetValue(), "999");
    EXPECT_EQ(reloaded.GetGroup("Big", 0, false)->GetData("v" + std::to_string(kItems - 1))->GetValue(), "7");
    EXPECT_EQ(reloaded.GetGroup("Big", 0, false)->GetData("v0")->GetValue(), "0");
}

// A parameter's observer may read another file while the first one is being imported:
// each read keeps its own list of elements.
TEST_F(DynamicSetupTest, AReadStartedByAnObserverLeavesTheOuterReadWhole)
{
    const std::string path = Path("example.xml");
    {
        NDynamicSetupFile file(path, "");
        BuildExample(file);
        file.Save(false);
    }
    std::string other = kHead + "<root>";
    for (int i = 0; i < 200; ++i)
        other += "<x" + std::to_string(i) + ">" + std::to_string(i) + "</x" + std::to_string(i) + ">";
    WriteFile("other.xml", other + "</root>\n");

    class ReadsAnotherFile : public NObserver
    {
    public:
        explicit ReadsAnotherFile(std::string path) : mFile(std::move(path), "") {}
        void UpdateObserver(NObservable*, void*) override
        {
            if (!mFile.IsFileLoaded())
                mFile.Load();
        }
        NDynamicSetupFile mFile;
    } reader(Path("other.xml"));

    NDynamicSetupFile file(path, "");
    BuildExample(file);
    mA.SetValue("changed");
    mB.SetValue(5);
    mA.AddObserver(&reader);
    ASSERT_EQ(LoadError(file, path), "loaded");
    mA.RemoveObserver(&reader);
    ASSERT_TRUE(reader.mFile.IsFileLoaded());
    EXPECT_EQ(reader.mFile.GetData("x199")->GetValue(), "199");
    EXPECT_EQ(mA.GetValue(), "abc");
    // "b" comes after "a" in the file: it is read once the inner read is over.
    EXPECT_EQ(mB.GetValue(), 1);
}

// Reading and checking a file walk its nesting; a file nested past the limit is
// refused like any malformed file instead of exhausting the stack.
TEST_F(DynamicSetupTest, NestingBeyondTheLimitIsRefused)
{
    const struct
    {
        unsigned depth;
        bool withCrc;
        bool loads;
    } cases[] = {
        {NDynamicSetupFile::MAX_DEPTH, false, true},
        {NDynamicSetupFile::MAX_DEPTH + 1, false, false},
        {50000, true, false},
        {50000, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        std::string nested;
        nested.reserve(c.depth * 7 + 16);
        for (unsigned i = 0; i < c.depth; ++i)
            nested += "<g>";
        nested += "1";
        for (unsigned i = 0; i < c.depth; ++i)
            nested += "</g>";
        const std::string name = "deep" + std::to_string(c.depth) + (c.withCrc ? "crc" : "") + ".xml";
        WriteFile(name, kHead + "<root>" + nested + "</root>" + (c.withCrc ? "<crc>1</crc>" : ""));

        NDynamicSetupFile file(Path(name), "");
        EXPECT_EQ(LoadError(file, Path(name)),
                  c.loads ? "loaded"
                          : "NUtils_NDynamicSetupFile_ERR_DATA : Malformed setup file <" + Path(name) + ">.");
        file.Load();
        EXPECT_EQ(file.IsFileLoaded(), c.loads);
    }
    EXPECT_TRUE(LogHas("is nested deeper than " + std::to_string(NDynamicSetupFile::MAX_DEPTH) + " levels."));
}

namespace
{
// What a reading of a file gives the import and the check, in plain values.
struct Reading
{
    bool read = false;
    std::vector<std::string> entries;
    uint32_t sum = 0;
    std::string check;
};

std::string Describe(const NDynamicSetupGroup::FileEntry& entry)
{
    return std::string(entry.mName, entry.mNameSize) + "=" +
           (entry.mText != nullptr ? "'" + std::string(entry.mText, entry.mTextSize) + "'" : "none") + "/" +
           std::to_string(entry.mEnd);
}

Reading ParserReading(const std::string& path, unsigned maxDepth)
{
    Reading reading;
    const XMLNode document = XMLNode::openFileHelper(path.c_str());
    const XMLNode root = document.getChildNode("root");
    std::vector<NDynamicSetupGroup::FileEntry> entries;
    if (root.isEmpty() || !NDynamicSetupGroup::ReadElements(root, maxDepth, entries, reading.sum))
        return reading;
    reading.read = true;
    for (const auto& entry : entries)
        reading.entries.push_back(Describe(entry));
    const XMLNode crc = document.getChildNode("crc");
    const char* text = crc.getText();
    reading.check = crc.isEmpty() ? "absent" : text == nullptr ? "empty" : text;
    return reading;
}

Reading ScanReading(const std::string& bytes, unsigned maxDepth)
{
    Reading reading;
    std::vector<NDynamicSetupGroup::FileEntry> entries;
    NDynamicSetupGroup::FileCheck check{};
    reading.read = NDynamicSetupGroup::ScanElements(bytes.data(), bytes.size(), maxDepth, entries, reading.sum, check);
    if (!reading.read)
        return Reading();
    for (const auto& entry : entries)
        reading.entries.push_back(Describe(entry));
    reading.check = !check.mPresent          ? "absent"
                    : check.mText == nullptr ? "empty"
                                             : std::string(check.mText, check.mTextSize);
    return reading;
}
} // namespace

// Files in the store's own form are read from their bytes without the XML parser; they must
// give what the parser's reading gives, and every other file is left to the parser.
TEST_F(DynamicSetupTest, PlainFilesReadFromTheirBytesAsTheParserReadsThem)
{
    const std::string noBom = "<?xml version=\"1.0\"?>";
    const struct
    {
        std::string content;
        bool plain;
    } cases[] = {
        {kExample, true},
        {kHead + "<root><a/><b></b><c> \t\n </c><d>  two\nlines\t</d><e>\xC3\xA9t\xC3\xA9</e></root>", true},
        {kHead + "<ROOT><g><h>1</h><j>x</j></g><g><i>2</i></g><v-1.x_y>3</v-1.x_y></ROOT>\n<CRC> 77 </CRC>", true},
        {kHead + "<g>text<b>1</b>more</g>", false},
        {kHead + "<root><g>text<b>1</b>more</g></root><crc/>", true},
        {kHead + "<x><root><a>1</a></root></x><crc>5</crc><root><a>2</a></root><crc>6</crc>", true},
        {kHead + "<crc>9</crc>\n\n<root>\n<a>1</a>\n</root>\n", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><a>1</a></root>", true},
        {noBom + "<root><a>1</a></root>", true},
        {kHead + "<root><a>x &amp; y</a></root>", false},
        {kHead + "<root><a>1</a>\r\n</root>", false},
        {kHead + "<root><!-- note --><a>1</a></root>", false},
        {kHead + "<root><a><![CDATA[1]]></a></root>", false},
        {kHead + "<root><a id=\"1\">1</a></root>", false},
        {kHead + "<root><a>1</a ></root>", false},
        {kHead + "<root><a>1</b></root>", false},
        {kHead + "<root><a>1</a>", false},
        {kHead + "<root><a>1</a></root>tail", false},
        {kHead + "<root><ns:a>1</ns:a></root>", false},
        {kHead + "<root><\xC3\xA9>1</\xC3\xA9></root>", false},
        {kHead + "<root><a>1</a></root><crc>1<x/></crc>", false},
        {kHead + std::string("<root><a>1\0</a></root>", 22), false},
        {kHead + "<other/>", false},
        {"<root><a>1</a></root>", false},
        {"<?xml version=\"1.0\" encoding=\"latin1\"?><root><a>\xE9</a></root>", false},
        {kHead + "<root><g><g><g>1</g></g></g></root>", false},
        {kHead + "<root><g><g>1</g></g></root>", true},
        // Names longer than the checksum's 20 weights, of an item and of a group.
        {kHead + "<root>\n\t<an_item_named_past_twenty>5</an_item_named_past_twenty>\n\t<group_named_past_twenty>" +
             "<b>2</b></group_named_past_twenty>\n</root>\n<crc>0</crc>\n",
         true},
        // Items and groups among texts, closed and empty elements and blanks everywhere.
        {kHead + "<root> <g> <a>1</a> x <b/> <c></c> </g> <d>2</d> <e> <f>3</f>y</e> </root>", true},
        {kHead + "<root>\n\t<g>\n\t\t<a>1</a>\n\t</h>\n</root>", false},
        {kHead + "<root>\n\t<g>\n\t\t<a>1</a>\n\t<g>\n</root>", false},
    };
    // Nesting of three groups is past this limit; two are within it.
    const unsigned maxDepth = 2;
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.content);
        const std::string name = "plain" + std::to_string(number++) + ".xml";
        WriteFile(name, c.content);
        const Reading scanned = ScanReading(c.content, maxDepth);
        EXPECT_EQ(scanned.read, c.plain);
        if (!scanned.read)
            continue;
        const Reading parsed = ParserReading(Path(name), maxDepth);
        ASSERT_TRUE(parsed.read);
        EXPECT_EQ(scanned.entries, parsed.entries);
        EXPECT_EQ(scanned.sum, parsed.sum);
        EXPECT_EQ(scanned.check, parsed.check);
    }
}

// Files left to the parser load as before: the same values as the plain form of the same content.
TEST_F(DynamicSetupTest, FilesOutsideThePlainFormLoadThroughTheParser)
{
    const uint32_t crc = Crc({{"a", "x & y"}, {"b", "1"}});
    WriteFile("other.xml", kHead +
                               "<!-- kept by hand -->\r\n<root>\r\n<a>x &amp; y</a>\r\n<b id=\"7\">1</b></root><crc>" +
                               std::to_string(crc) + "</crc>");
    NDynamicSetupFile file(Path("other.xml"), "");
    EXPECT_EQ(LoadError(file, Path("other.xml")), "loaded");
    EXPECT_EQ(file.GetData("a")->GetValue(), "x & y");
    EXPECT_EQ(file.GetData("b")->GetValue(), "1");
}
