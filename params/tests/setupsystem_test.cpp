/*
 * Drives the setup store through real files: parameters and groups are registered under addresses
 * such as "machine.xml:/hardware/", then saved, loaded and compared with the text on disk.
 * Save(false) writes files whether changed or not, Save(true) only those with changes, and
 * SaveParamGroups handles the files that belong to whole groups. The order is register, load, then
 * save: an existing file with an unread registration is held back so that initial values do not
 * replace stored ones. A write goes to a ".tmp" copy which is read back and then takes the file's
 * place. Since the store is shared by the tests, the fixture gives it a new folder each time and
 * takes it down afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NAngle.h"
#include "NAngleParam.h"
#include "NIntParam.h"
#include "NParamGroup.h"
#include "NSetupAddress.h"
#include "NSetupFile.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NStringParam.h"
#include "NUIIntParam.h"
#include "NXmlSetupParser.h"
#include "SetupTestFolder.h"
#include "XMLNode.h"

namespace
{
// The UTF-8 byte order mark, which the store puts in front of the files it writes. Reading does
// not need it, as several files below lack it.
const char* const kBom = "\xEF\xBB\xBF";

// An integer whose text form can be made to fail, as it would when memory runs out
// while a file is written.
class FailingParam : public NIntParam
{
public:
    // Throws while mFail is up, which breaks a save in the middle of producing the file's text;
    // otherwise it gives the usual integer text.
    std::string ToString() const override
    {
        if (mFail)
            throw std::runtime_error("out of memory");
        return NIntParam::ToString();
    }
    bool mFail = false;
};

// The store is one object for the whole program: each test points it at its own
// folder and dismantles its registrations afterwards. Parameters are members so
// that they outlive the dismantling.
class SetupSystemTest : public SetupTestFolder
{
protected:
    void SetUp() override
    {
        SetupTestFolder::SetUp();
        // The trailing slash parts the folder from the file names, which are given without one.
        NSetupSystem::mSetupSys.mRootFolder = mFolder.string() + "/";
        mSpeed.Init(50, 0, 100, "Speed");
        // An eighth of a full turn is 45 degrees and half a turn is 180, the figures in the
        // expected file below. The parameter is set up in angles but written in degrees.
        mAngle.InitAngle(NAngle(NAngle::TWO_PI / 8), NAngle(0.0), NAngle(NAngle::TWO_PI / 2), "Angle");
        mName.Init("first", "Name");
    }

    // Groups are locals of the tests: their registrations go before the shut-down
    // saves what is still registered.
    void TearDown() override
    {
        // The names are gathered by RegisterGroup. Taking the groups out first matters because the
        // tests' locals are already destroyed when this runs, and a save would reach into them.
        for (const std::string& name : mGroupNames)
            NSetupSystem::RemoveParamGroup(name);
        NSetupSystem::ShutDown();
        // The store lives on into the next test, which needs the stop flag down again.
        NSetupSystem::mSetupSys.mStop = false;
    }

    // Registers the parameter in the folder that the address names after the colon; the part
    // before it is the file.
    void Register(const std::string& address, NParam* param)
    {
        NSetupAddress setupAddress(address);
        NSetupSystem::Add(&setupAddress, param);
    }

    void Load(const std::string& address)
    {
        NSetupAddress setupAddress(address);
        NSetupSystem::Load(&setupAddress);
    }

    // Remembers the name so that TearDown can remove the group. The store cuts a name at ":", and
    // removal wants the cut form, so a test that registers a name with a folder part must remove
    // it itself.
    void RegisterGroup(const std::string& name, NUtils::NParamGroup* group)
    {
        mGroupNames.push_back(name);
        NSetupSystem::AddParamGroup(name, group);
    }

    // Each integer is allocated on its own, so the address handed to the store stays valid when
    // the vector grows. The fixture keeps ownership, and the limits are 0 to 100.
    NIntParam* MakeInt(const std::string& name, int value)
    {
        mInts.push_back(std::make_unique<NIntParam>());
        mInts.back()->Init(value, 0, 100, name);
        return mInts.back().get();
    }

    NIntParam mSpeed;
    NAngleParam mAngle;
    NStringParam mName;
    NUIIntParam mPanel;
    NStringParam mEmpty;
    FailingParam mFailing;
    std::vector<std::unique_ptr<NIntParam>> mInts;
    std::vector<std::string> mGroupNames;
};

// The exact bytes expected for mSpeed and mAngle at their initial values: one tab for each level,
// limits as attributes, angles with twelve decimals and their limits with six.
const std::string kSetupExample = std::string(kBom) +
                                  "<?xml version=\"1.0\"?>\n"
                                  "<root>\n"
                                  "\t<hardware>\n"
                                  "\t\t<Speed valid=\"yes\" empty=\"no\" min=\"0\" max=\"100\">50</Speed>\n"
                                  "\t\t<Angle valid=\"yes\" empty=\"no\" min=\"0.000000\" max=\"180.000000\">"
                                  "45.000000000000</Angle>\n"
                                  "\t</hardware>\n"
                                  "</root>\n";
} // namespace

TEST(SetupAddressTest, FileNamesAndFolders)
{
    struct Case
    {
        const char* address;
        const char* fileName;
        // Counts the names that are not empty. "a.xml:/one/two/" gives 2, although asking for
        // folder 2 still yields the empty text after the last slash.
        uint32_t folders;
        // What GetFolder returns from index 0 on, read past the end on purpose: a trailing slash
        // adds one empty name, and beyond it comes "(none)".
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"machine.xml:/hardware/", "machine.xml", 1, {"hardware", "", "(none)", "(none)"}},
        {"camera.xml:/", "camera.xml", 0, {"", "(none)"}},
        {"Config.xml", "Config.xml", 0, {"(none)"}},
        {"commPreferences.xml:/Serial", "commPreferences.xml", 1, {"Serial", "(none)"}},
        {"a.xml:/one/two/", "a.xml", 2, {"one", "two", "", "(none)"}},
    };
    for (const Case& c : cases)
    {
        NSetupAddress address(c.address);
        EXPECT_EQ(address.GetFileName(), c.fileName) << c.address;
        EXPECT_EQ(address.GetNumberOfFolder(), c.folders) << c.address;
        for (unsigned i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(address.GetFolder(i), c.names[i]) << c.address << " folder " << i;
    }
}

TEST_F(SetupSystemTest, WritesTheFileFormByteForByteAndStrictReadersAcceptIt)
{
    Register("machine.xml:/hardware/", &mSpeed);
    Register("machine.xml:/hardware/", &mAngle);
    // The same parameter at the same address once more; the expected file holds a single Speed
    // element, so the repeat adds nothing.
    Register("machine.xml:/hardware/", &mSpeed);
    NSetupSystem::Save(false);
    EXPECT_EQ(ReadFile("machine.xml"), kSetupExample);
    // The copy has taken the place of the file, so nothing is left beside it, and the set flags
    // are down once the values are on disk.
    EXPECT_FALSE(Exists("machine.xml.tmp"));
    EXPECT_FALSE(mSpeed.IsSet());
    EXPECT_FALSE(mAngle.IsSet());

    // Readers other than the store's own parser must accept the file too; one that rejects it ends
    // with a nonzero status.
    EXPECT_EQ(Run("xmllint --noout " + Path("machine.xml")), 0);
    // The script checks names, text and attributes. A failed assert makes Python exit with a
    // nonzero status, which fails the comparison below.
    WriteFile("check.py", "import sys, xml.etree.ElementTree as ET\n"
                          "root = ET.parse(sys.argv[1]).getroot()\n"
                          "assert root.tag == 'root', root.tag\n"
                          "speed = root.find('hardware/Speed')\n"
                          "assert speed.text == '50', speed.text\n"
                          "assert speed.attrib == {'valid': 'yes', 'empty': 'no', 'min': '0', 'max': '100'}\n"
                          "assert root.find('hardware/Angle').attrib['max'] == '180.000000'\n");
    EXPECT_EQ(Run("/usr/bin/python3 " + Path("check.py") + " " + Path("machine.xml")), 0);
}

TEST_F(SetupSystemTest, RemovedParameterIsNeitherWrittenNorRead)
{
    Register("machine.xml:/hardware/", &mSpeed);
    Register("machine.xml:/hardware/", &mAngle);
    NSetupAddress address("machine.xml:/hardware/");
    NSetupSystem::Remove(&address, &mSpeed);
    NSetupAddress unknown("other.xml:/hardware/");
    // Removing from a file that was never registered does nothing, and leaves the parameters of
    // machine.xml alone.
    NSetupSystem::Remove(&unknown, &mSpeed);
    NSetupSystem::Save(false);
    EXPECT_EQ(ReadFile("machine.xml").find("Speed"), std::string::npos);
    EXPECT_NE(ReadFile("machine.xml").find("Angle"), std::string::npos);

    WriteFile("machine.xml", kSetupExample);
    // 7 differs from the 50 in the file, so a load that still reached the removed parameter would
    // show.
    mSpeed.SetValue(7);
    Load("machine.xml:/hardware/");
    EXPECT_EQ(mSpeed.GetValue(), 7);
}

TEST_F(SetupSystemTest, PanelKindsCarryNoLimitsAndEmptyTextsKeepBothTags)
{
    mPanel.Init(3, 0, 9, "Panel");
    mEmpty.Init("", "Empty");
    Register("kinds.xml:/", &mPanel);
    Register("kinds.xml:/", &mEmpty);
    NSetupSystem::Save(false);
    const std::string text = ReadFile("kinds.xml");
    // The parameter has limits, 0 to 9, but this kind is written without min and max.
    EXPECT_NE(text.find("<Panel valid=\"yes\" empty=\"no\">3</Panel>"), std::string::npos) << text;
    // An empty text is written as not valid, which is what keeps it from being applied when the
    // file is read again.
    EXPECT_NE(text.find("<Empty valid=\"no\" empty=\"no\"></Empty>"), std::string::npos) << text;

    // Read back, the empty text is not applied.
    mEmpty.SetValue("kept");
    Load("kinds.xml:/");
    EXPECT_EQ(mEmpty.GetValue(), "kept");
}

TEST_F(SetupSystemTest, OneParameterUnderTwoAddressesIsWrittenInBothPlaces)
{
    Register("two.xml:/a/", &mSpeed);
    // Without a trailing slash the last part is still a folder: the parameter goes into "c" inside
    // "b", not into "b" under the name "c".
    Register("two.xml:/b/c", &mSpeed);
    NSetupSystem::Save(false);
    const XMLNode root = XMLNode::openFileHelper(Path("two.xml").c_str()).getChildNode("root");
    EXPECT_STREQ(root.getChildNode("a").getChildNode("Speed").getText(), "50");
    EXPECT_STREQ(root.getChildNode("b").getChildNode("c").getChildNode("Speed").getText(), "50");
}

TEST_F(SetupSystemTest, ReadingAppliesOnlyValidNonEmptyTextsAndStoresTheFlags)
{
    struct Case
    {
        const char* name;
        const char* element; // inside <HARDWARE>
        // The parameters start at 1, so a 1 here means that the text of the element was not
        // applied.
        int value;
        bool valid;
        bool empty;
    };
    // Element and attribute names match in any case, but the word "yes" must be lower case, and a
    // missing valid counts as no. EmptyYes ends up not valid although its file says so, since
    // emptiness makes it invalid by default. NoText stores its flags without a value, and Missing
    // keeps the flags it had.
    const std::vector<Case> cases = {
        {"Applied", "<Applied valid=\"yes\" empty=\"no\">11</Applied>", 11, true, false},
        {"UpperCase", "<UPPERCASE VALID=\"yes\" Empty=\"no\">12</UPPERCASE>", 12, true, false},
        {"NotValid", "<NotValid valid=\"no\" empty=\"no\">13</NotValid>", 1, false, false},
        {"EmptyYes", "<EmptyYes valid=\"yes\" empty=\"yes\">14</EmptyYes>", 1, false, true},
        {"CapitalYes", "<CapitalYes valid=\"Yes\" empty=\"no\">15</CapitalYes>", 1, false, false},
        {"NoValid", "<NoValid empty=\"no\">16</NoValid>", 1, false, false},
        {"NoText", "<NoText valid=\"yes\" empty=\"no\"></NoText>", 1, true, false},
        {"Missing", "", 1, true, false},
    };
    std::string file = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Root>\n\t<HARDWARE>\n";
    for (const Case& c : cases)
    {
        Register("rules.xml:/hardware/", MakeInt(c.name, 1));
        file += std::string("\t\t") + c.element + "\n";
    }
    // An element for which no parameter is registered is passed over.
    file += "\t\t<Unknown valid=\"yes\" empty=\"no\">99</Unknown>\n\t</HARDWARE>\n</Root>\n";
    WriteFile("rules.xml", file);

    Load("rules.xml:/hardware/");
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // The loop above made one integer for each case, in order, so both lists share an index.
        const NIntParam& param = *mInts[i];
        EXPECT_EQ(param.GetValue(), cases[i].value) << cases[i].name;
        EXPECT_EQ(param.IsValid(), cases[i].valid) << cases[i].name;
        EXPECT_EQ(param.IsEmpty(), cases[i].empty) << cases[i].name;
    }
    // A parameter whose empty value does not make it invalid keeps the flags as
    // the file says.
    NIntParam* tolerant = MakeInt("Tolerant", 1);
    tolerant->SetEmptyMeansInvalid(false);
    Register("rules.xml:/hardware/", tolerant);
    // Cuts the text before the Unknown element and closes it again with the new one, leaving the
    // cases in front as they were.
    WriteFile("rules.xml", file.substr(0, file.find("\t\t<Unknown")) +
                               "\t\t<Tolerant valid=\"yes\" empty=\"yes\">5</Tolerant>\n\t</HARDWARE>\n</Root>\n");
    Load("rules.xml:/hardware/");
    EXPECT_TRUE(tolerant->IsValid());
    EXPECT_TRUE(tolerant->IsEmpty());
    // The flags are taken over, but empty="yes" still keeps the 5 from being applied.
    EXPECT_EQ(tolerant->GetValue(), 1);
}

TEST_F(SetupSystemTest, MissingMalformedAndEmptyFilesReadAsEmpty)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"missing.xml", ""},
        {"empty.xml", ""},
        {"nodeclaration.xml", "<root><f><Speed valid=\"yes\" empty=\"no\">7</Speed></f></root>"},
        {"truncated.xml", "<?xml version=\"1.0\"?>\n<root>\n\t<f>\n\t\t<Speed valid=\"yes\" empty=\"no\">7</Sp"},
        {"garbage.xml", "\x01\x02 not xml at all"},
        {"otherroot.xml", "<?xml version=\"1.0\"?>\n<other><f><Speed valid=\"yes\" empty=\"no\">7</Speed></f></other>"},
    };
    for (const auto& file : files)
    {
        // The first file is left out so that it is really absent, whereas empty.xml exists without
        // a single byte.
        if (file.first != "missing.xml")
            WriteFile(file.first, file.second);
        const std::string address = file.first + ":/f/g/";
        Register(address, &mSpeed);
        Load(address);
        EXPECT_EQ(mSpeed.GetValue(), 50) << file.first;
        // The folders named by the address exist even though the file lacks them.
        NSetupFile* setupFile = NSetupSystem::GetFile(file.first);
        // Stops the test here on null, because the next line goes through this folder.
        ASSERT_NE(setupFile->GetGroup("f"), nullptr) << file.first;
        EXPECT_NE(setupFile->GetGroup("f")->GetGroup("g"), nullptr) << file.first;
    }
    // Loading an address whose file has no file object reads nothing.
    Load("nofileobject.xml:/");
    EXPECT_FALSE(Exists("nofileobject.xml"));
}

TEST_F(SetupSystemTest, SaveWritesOnlyChangedFilesAndLoadRaisesTheSetFlag)
{
    Register("a.xml:/f/", &mSpeed);
    Register("b.xml:/", &mName);
    NSetupSystem::Save(false);
    ASSERT_TRUE(Exists("a.xml"));
    ASSERT_TRUE(Exists("b.xml"));
    // With the files deleted, their return is the proof that a save wrote them. A save of changes
    // does not bring back a file that is merely gone once its values have been saved.
    std::filesystem::remove(Path("a.xml"));
    std::filesystem::remove(Path("b.xml"));

    NSetupSystem::Save(true);
    EXPECT_FALSE(Exists("a.xml"));
    EXPECT_FALSE(Exists("b.xml"));

    mName.SetValue("second");
    NSetupSystem::Save(true);
    EXPECT_FALSE(Exists("a.xml"));
    EXPECT_NE(ReadFile("b.xml").find(">second</Name>"), std::string::npos);
    EXPECT_FALSE(mName.IsSet());

    mName.SetValue("third");
    // The load puts back the saved "second" over the "third" that never reached the disk.
    Load("b.xml:/");
    EXPECT_EQ(mName.GetValue(), "second");
    // The load leaves the flag up; it is a successful save that lowers it.
    EXPECT_TRUE(mName.IsSet());
}

TEST_F(SetupSystemTest, SameNamedFoldersAreAllWrittenAndAllReadTheFirstElement)
{
    // Nothing is registered for this name yet; asking for the file creates its object.
    NSetupFile* file = NSetupSystem::GetFile("dup.xml");
    NIntParam* first = MakeInt("Value", 1);
    NIntParam* second = MakeInt("Value", 2);
    // The folders are put in by hand to get two of one name side by side.
    file->mGroups.push_back(new NSetupGroup("dup"));
    file->mGroups.push_back(new NSetupGroup("dup"));
    file->mGroups[0]->AddParam(first);
    file->mGroups[1]->AddParam(second);
    NSetupSystem::Save(false);
    const std::string text = ReadFile("dup.xml");
    EXPECT_NE(text.find(">1</Value>"), std::string::npos);
    EXPECT_NE(text.find(">2</Value>"), std::string::npos);

    Load("dup.xml:/");
    EXPECT_EQ(first->GetValue(), 1);
    // The second folder's 2 is in the file, but each folder looks up its element by name and finds
    // the first one, so both parameters read 1.
    EXPECT_EQ(second->GetValue(), 1);
}

TEST_F(SetupSystemTest, GroupFiles)
{
    NUtils::NParamGroup group("root", nullptr, 0);
    NUtils::NParamGroup child("Child", &group, 0);
    group.Add(&mSpeed);
    child.Add(&mName);
    std::filesystem::create_directories(Path("ChuckStore"));
    RegisterGroup("ChuckStore/chuck1.xml", &group);
    NUtils::NParamGroup other("root", nullptr, 0);
    other.Add(&mAngle);
    // The file name ends at the colon, so this group is stored in graphicalpreferences.xml.
    RegisterGroup("graphicalpreferences.xml:/Graphics/", &other);

    // Unchanged groups are written when their file is missing, not otherwise.
    group.mChanged = false;
    other.mChanged = false;
    // Both flags are down, yet both files appear because they did not exist. Save(true) differs
    // here, as it leaves a missing file missing when nothing changed.
    NSetupSystem::SaveParamGroups();
    const std::string text = ReadFile("ChuckStore/chuck1.xml");
    // The group's own parameters come first, then each child group as a nested element under its
    // name.
    EXPECT_EQ(text, std::string(kBom) + "<?xml version=\"1.0\"?>\n<root>\n"
                                        "\t<Speed valid=\"yes\" empty=\"no\" min=\"0\" max=\"100\">50</Speed>\n"
                                        "\t<Child>\n\t\t<Name valid=\"yes\" empty=\"no\">first</Name>\n\t</Child>\n"
                                        "</root>\n");
    EXPECT_TRUE(Exists("graphicalpreferences.xml"));
    // Foreign text in the file makes any further write visible: with the flag down and the file
    // present, it must survive the next save.
    WriteFile("ChuckStore/chuck1.xml", "changed by hand");
    NSetupSystem::SaveParamGroups();
    EXPECT_EQ(ReadFile("ChuckStore/chuck1.xml"), "changed by hand");

    // A change raises the root's flag; the save writes and clears it.
    mName.SetValue("second");
    EXPECT_TRUE(group.mChanged);
    NSetupSystem::SaveParamGroups();
    EXPECT_FALSE(group.mChanged);
    EXPECT_NE(ReadFile("ChuckStore/chuck1.xml").find(">second</Name>"), std::string::npos);

    mName.SetValue("third");
    mSpeed.SetValue(60);
    // The load replaces both unsaved changes with the values of the last save, "second" and 50.
    NSetupSystem::LoadParamGroup("ChuckStore/chuck1.xml");
    EXPECT_EQ(mName.GetValue(), "second");
    EXPECT_EQ(mSpeed.GetValue(), 50);

    // Registered under the name cut at ":"; removed only by exactly that name.
    NSetupSystem::RemoveParamGroup("graphicalpreferences.xml:/Graphics/");
    std::filesystem::remove(Path("graphicalpreferences.xml"));
    NSetupSystem::SaveParamGroups();
    EXPECT_TRUE(Exists("graphicalpreferences.xml"));
    NSetupSystem::RemoveParamGroup("graphicalpreferences.xml");
    std::filesystem::remove(Path("graphicalpreferences.xml"));
    NSetupSystem::SaveParamGroups();
    EXPECT_FALSE(Exists("graphicalpreferences.xml"));
}

// A save that comes between an owner's registration and its load (the save thread's
// or the stop signal's while the panel is built, a full save) would write the
// parameters' initial values over the stored file, and the load would then read them.
TEST_F(SetupSystemTest, ASaveBeforeTheLoadKeepsTheStoredFile)
{
    // Cut in the middle of an attribute, as a broken write would leave it.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<root>\n\t<hardware>\n\t\t<Speed valid=\"yes\" em";
    const std::string other = std::string(kBom) +
                              "<?xml version=\"1.0\"?>\n<root>\n\t<hardware>\n"
                              "\t\t<Speed valid=\"yes\" empty=\"no\" min=\"0\" max=\"100\">70</Speed>\n"
                              "\t</hardware>\n</root>\n";
    for (const std::string& stored : {other, damaged})
    {
        WriteFile("machine.xml", stored);
        // Puts back the initial value, which the load of the first pass replaced with 70, and
        // raises the set flag so that the save of changes has a reason to write.
        mSpeed.SetValue(50);
        Register("machine.xml:/hardware/", &mSpeed);
        NSetupSystem::Save(true);
        NSetupSystem::Save(false);
        EXPECT_EQ(ReadFile("machine.xml"), stored);

        NSetupAddress address("machine.xml:/hardware/");
        // Unlike the store's plain Load, this one looks at the file first: a damaged file is moved
        // to a ".bad" copy and its path is noted, while an intact one is simply read.
        NSetupFileCheck::Load(&address);
        NSetupSystem::Save(true);
        if (stored == damaged)
        {
            EXPECT_EQ(ReadFile("machine.xml.bad"), damaged);
            EXPECT_EQ(NSetupFileCheck::TakeSetAside(), std::vector<std::string>{Path("machine.xml")});
            EXPECT_EQ(mSpeed.GetValue(), 50);
            // With the damaged text set aside, nothing is left to protect, and a new file is
            // written from the value in memory.
            EXPECT_NE(ReadFile("machine.xml").find(">50</Speed>"), std::string::npos);
        }
        else
        {
            EXPECT_EQ(mSpeed.GetValue(), 70);
            // The stored text already has the store's own form, so writing 70 again gives the same
            // bytes.
            EXPECT_EQ(ReadFile("machine.xml"), stored);
        }
        // Registering anew in the next pass makes the file count as unread again.
        NSetupSystem::Remove(&address, &mSpeed);
    }

    // A later owner in a file read before (the panel's pages in the machine's files)
    // holds back the first owner's change, also from the stop's save, until it has
    // read its own values.
    WriteFile("machine.xml", kSetupExample);
    Register("machine.xml:/hardware/", &mSpeed);
    Load("machine.xml:/hardware/");
    NSetupSystem::Save(true);
    // This text lacks the byte order mark and the limits of Speed, so any rewriting by the store
    // would change it.
    WriteFile("machine.xml", "<?xml version=\"1.0\"?>\n<root>\n\t<hardware>\n\t\t<Speed valid=\"yes\" empty=\"no\">50"
                             "</Speed>\n\t</hardware>\n\t<update>\n\t\t<Name valid=\"yes\" empty=\"no\">stored</Name>\n"
                             "\t</update>\n</root>\n");
    const std::string both = ReadFile("machine.xml");
    Register("machine.xml:/update/", &mName);
    mSpeed.SetValue(71);
    // The unread mName holds back the whole file, the new 71 of the already loaded mSpeed
    // included.
    NSetupSystem::Save(true);
    EXPECT_EQ(ReadFile("machine.xml"), both);
    // Reads only the folder named here. Speed is not read again, so its 71 is still there for the
    // next save instead of the file's 50.
    Load("machine.xml:/update/");
    EXPECT_EQ(mName.GetValue(), "stored");
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("machine.xml").find(">71</Speed>"), std::string::npos);
    EXPECT_NE(ReadFile("machine.xml").find(">stored</Name>"), std::string::npos);

    // A third registration that is never read, so the save within the shut-down has to pass over
    // the file although Speed has changed.
    Register("machine.xml:/other/", MakeInt("Other", 1));
    mSpeed.SetValue(72);
    const std::string beforeStop = ReadFile("machine.xml");
    NSetupSystem::ShutDown();
    EXPECT_EQ(ReadFile("machine.xml"), beforeStop);
}

TEST_F(SetupSystemTest, AFileIsSavedOnceItsRegistrationsAreReadOrGoneOrItIsMissing)
{
    // A load of a folder reads the registrations below it.
    WriteFile("counters.xml", "<?xml version=\"1.0\"?>\n<root><counters><a><Count valid=\"yes\" empty=\"no\">7</Count>"
                              "</a><b><Count valid=\"yes\" empty=\"no\">8</Count></b></counters></root>\n");
    // Both parameters bear the same name; only their folders a and b tell them apart.
    NIntParam* first = MakeInt("Count", 0);
    NIntParam* second = MakeInt("Count", 0);
    Register("counters.xml:/counters/a/", first);
    Register("counters.xml:/counters/b/", second);
    // One load of the parent folder covers a and b, giving 7 and 8, and leaves no registration
    // unread.
    Load("counters.xml:/counters/");
    EXPECT_EQ(first->GetValue(), 7);
    EXPECT_EQ(second->GetValue(), 8);
    first->SetValue(9);
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("counters.xml").find("<a>\n\t\t\t<Count valid=\"yes\" empty=\"no\" min=\"0\" max=\"100\">9"),
              std::string::npos)
        << ReadFile("counters.xml");

    // A registration taken out before its load no longer holds the file back.
    NSetupAddress third("counters.xml:/counters/c/");
    NIntParam* gone = MakeInt("Count", 0);
    NSetupSystem::Add(&third, gone);
    NSetupSystem::Remove(&third, gone);
    first->SetValue(10);
    // Had the removed registration still counted as unread, the 10 would be held back.
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("counters.xml").find(">10</Count>"), std::string::npos);

    // A missing file is written with the values at once, and saved from then on
    // although its owner never reads it.
    Register("fresh.xml:/", &mName);
    // There is no file whose values could be lost, so the unread registration does not hold this
    // save back.
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("fresh.xml").find(">first</Name>"), std::string::npos);
    mName.SetValue("second");
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("fresh.xml").find(">second</Name>"), std::string::npos);
}

TEST_F(SetupSystemTest, AGroupFileIsNotSavedBeforeItsGroupIsRead)
{
    NUtils::NParamGroup group("root", nullptr, 0);
    group.Add(&mName);
    const std::string stored =
        "<?xml version=\"1.0\"?>\n<root>\n\t<Name valid=\"yes\" empty=\"no\">stored</Name>\n</root>\n";
    // The text has no byte order mark, which a save would add, so even a rewrite with equal values
    // would be noticed.
    WriteFile("ChuckStore/chuck1.xml", stored);
    mName.SetValue("initial");
    RegisterGroup("ChuckStore/chuck1.xml", &group);
    // The group does count as changed; the missing load is the only thing that holds the save back
    // below.
    ASSERT_TRUE(group.mChanged);
    NSetupSystem::SaveParamGroups();
    EXPECT_EQ(ReadFile("ChuckStore/chuck1.xml"), stored);

    NSetupSystem::LoadParamGroup("ChuckStore/chuck1.xml");
    EXPECT_EQ(mName.GetValue(), "stored");
    mName.SetValue("changed");
    NSetupSystem::SaveParamGroups();
    EXPECT_NE(ReadFile("ChuckStore/chuck1.xml").find(">changed</Name>"), std::string::npos);

    // A group registered again in place of the first is read anew before a save.
    NStringParam other;
    other.Init("replacement", "Name");
    NUtils::NParamGroup replacement("root", nullptr, 0);
    replacement.Add(&other);
    const std::string changed = ReadFile("ChuckStore/chuck1.xml");
    // The name is the same but the group is another: the earlier load counted for the first group
    // only, so the file is held back again.
    RegisterGroup("ChuckStore/chuck1.xml", &replacement);
    // Raised by hand so that the save has a reason to write and is stopped only by the unread
    // file.
    replacement.mChanged = true;
    NSetupSystem::SaveParamGroups();
    EXPECT_EQ(ReadFile("ChuckStore/chuck1.xml"), changed);
    NSetupSystem::LoadParamGroup("ChuckStore/chuck1.xml");
    EXPECT_EQ(other.GetValue(), "changed");

    // A group read from its file's mended text has read the file as well.
    RegisterGroup("ChuckStore/chuck1.xml", &group);
    // The values come from the parsed text handed over and not from the file, which still says
    // "changed". This counts as reading, so the next save may write "stored" over it.
    NSetupSystem::LoadParamGroup("ChuckStore/chuck1.xml", XMLNode::openText(stored));
    NSetupSystem::SaveParamGroups();
    EXPECT_NE(ReadFile("ChuckStore/chuck1.xml").find(">stored</Name>"), std::string::npos);
}

TEST_F(SetupSystemTest, LeftoverCopiesNeverReplaceTheFile)
{
    // A power cut while the copy was written (partial copy) or before its rename
    // (complete copy) leaves the file as it was; reading takes the file.
    Register("machine.xml:/hardware/", &mSpeed);
    Register("machine.xml:/hardware/", &mAngle);
    NSetupSystem::Save(false);
    const std::string old = ReadFile("machine.xml");
    // First half of a file, then a whole one, for the two moments at which the power may fail.
    for (const std::string& copy : {old.substr(0, old.size() / 2), old})
    {
        std::string newer = copy;
        // The copy gets 70 where it contains the value, so a reader that took the copy would not
        // see 50. The half copy may end before that place, hence the check.
        const std::size_t at = newer.find(">50<");
        if (at != std::string::npos)
            newer.replace(at, 4, ">70<");
        WriteFile("machine.xml.tmp", newer);
        // Neither the 50 of the file nor the 70 of the copy, so the value afterwards tells where
        // it was read from.
        mSpeed.SetValue(10);
        Load("machine.xml:/hardware/");
        EXPECT_EQ(mSpeed.GetValue(), 50);
        EXPECT_EQ(ReadFile("machine.xml"), old);
    }
    // The next save replaces the leftover copy and the file completely.
    mSpeed.SetValue(51);
    NSetupSystem::Save(true);
    EXPECT_FALSE(Exists("machine.xml.tmp"));
    EXPECT_NE(ReadFile("machine.xml").find(">51</Speed>"), std::string::npos);
}

// A value whose validity flips with every set, set without pause while saves run:
// a save never writes a text with the flags of another value (an integer out of its
// range reads "?"), and the last value is written although sets and saves overlapped.
TEST_F(SetupSystemTest, SetRacingASaveIsNeverLost)
{
    NIntParam* racing = MakeInt("Racing", 0);
    Register("race.xml:/", racing);
    std::atomic<bool> stop{false};
    std::atomic<int> last{0};
    std::thread setter([&] {
        for (int i = 0; !stop; ++i)
        {
            // The limits are 0 to 100, so this value is invalid and the next one valid: for i =
            // 250 the sets are 1250 and then 50. A text paired with the flags of its neighbour
            // shows at once.
            racing->SetValue(1000 + i);
            racing->SetValue(i % 100);
            // The stop flag is looked at only between rounds, so after the join this is the value
            // the parameter was left with, and it is a valid one.
            last = i % 100;
        }
    });
    // The texts are only gathered here and judged after the join: a failed ASSERT leaves the
    // function, and destroying a thread that is still joinable ends the program.
    std::vector<std::string> saved;
    for (int save = 0; save < 10; ++save)
    {
        NSetupSystem::Save(true);
        const std::string text = ReadFile("race.xml");
        const std::size_t start = text.find("<Racing");
        const std::size_t end = text.find("</Racing>");
        // If the element is not found the whole text is kept, so that the assertion below can
        // print it.
        saved.push_back(start == std::string::npos || end == std::string::npos ? text
                                                                               : text.substr(start, end - start));
    }
    stop = true;
    setter.join();
    for (const std::string& element : saved)
    {
        const std::size_t text = element.find('>');
        ASSERT_TRUE(element.rfind("<Racing", 0) == 0 && text != std::string::npos) << element;
        const std::string value = element.substr(text + 1);
        const bool valid = element.find("valid=\"yes\"") != std::string::npos;
        // A valid flag must go with a number and an invalid one with "?"; both mixtures fail.
        EXPECT_EQ(valid, value != "?") << element;
        if (valid)
        {
            EXPECT_LE(std::atoi(value.c_str()), 100) << element;
        }
    }
    // No set follows this save. If an earlier save had lowered the flag of a set it had not
    // written, nothing would count as changed and the file would keep an older value.
    NSetupSystem::Save(true);
    EXPECT_NE(
        ReadFile("race.xml")
            .find("<Racing valid=\"yes\" empty=\"no\" min=\"0\" max=\"100\">" + std::to_string(last) + "</Racing>"),
        std::string::npos)
        << ReadFile("race.xml");
}

TEST_F(SetupSystemTest, FailedWriteKeepsTheOldFileAndIsRetried)
{
    Register("machine.xml:/hardware/", &mSpeed);
    NSetupSystem::Save(false);
    const std::string old = ReadFile("machine.xml");

    // A folder where the copy must go makes writing the copy fail.
    std::filesystem::create_directory(Path("machine.xml.tmp"));
    mSpeed.SetValue(70);
    NSetupSystem::Save(true);
    EXPECT_EQ(ReadFile("machine.xml"), old);
    EXPECT_TRUE(LogHas("Unable to write " + Path("machine.xml.tmp")));

    // The change is not lost: the next save writes it although no flag is set.
    std::filesystem::remove(Path("machine.xml.tmp"));
    // The failed save has already lowered the parameter's flag, so the retry rests on the store
    // remembering that the file is unsaved.
    ASSERT_FALSE(mSpeed.IsSet());
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("machine.xml").find(">70</Speed>"), std::string::npos);

    // A copy that would not read back (a parameter never named) is not used.
    NIntParam* unnamed = MakeInt("(none)", 1);
    Register("machine.xml:/hardware/", unnamed);
    // The new registration would otherwise hold the file back, and the save would never get as far
    // as reading its copy.
    Load("machine.xml:/hardware/");
    const std::string good = ReadFile("machine.xml");
    NSetupSystem::Save(false);
    EXPECT_EQ(ReadFile("machine.xml"), good);
    // The rejected copy is removed as well, and the last good file stays.
    EXPECT_FALSE(Exists("machine.xml.tmp"));
    EXPECT_TRUE(LogHas("Unable to read back " + Path("machine.xml.tmp")));

    // Group files likewise keep their changed flag until written.
    NUtils::NParamGroup group("root", nullptr, 0);
    group.Add(&mName);
    RegisterGroup("group.xml", &group);
    std::filesystem::create_directory(Path("group.xml.tmp"));
    mName.SetValue("changed");
    NSetupSystem::SaveParamGroups();
    EXPECT_FALSE(Exists("group.xml"));
    EXPECT_TRUE(group.mChanged);
}

TEST_F(SetupSystemTest, SavesThatKeepFailingAreReportedOnceUntilEveryFileIsSaved)
{
    struct Recorder : NObserver
    {
        // Keeps the failure text as it stands at each notification, so the list shows how often
        // the store reported and in which order.
        void UpdateObserver(NObservable*, void*) override
        {
            seen.push_back(NSetupSystem::mSetupSys.mSaveFailure.GetValue());
        }
        std::vector<std::string> seen;
    } recorder;
    Register("machine.xml:/hardware/", &mSpeed);
    NUtils::NParamGroup group("root", nullptr, 0);
    group.Add(&mName);
    RegisterGroup("group.xml", &group);
    // Both files are written once before the observer is added, so the list begins with the
    // failures made below.
    NSetupSystem::Save(false);
    NSetupSystem::SaveParamGroups();
    NSetupSystem::mSetupSys.mSaveFailure.AddObserver(&recorder);

    // Both files fail, period after period: the first failure is heard of once.
    std::filesystem::create_directory(Path("machine.xml.tmp"));
    std::filesystem::create_directory(Path("group.xml.tmp"));
    mSpeed.SetValue(70);
    mName.SetValue("changed");
    for (int period = 0; period < 3; ++period)
    {
        NSetupSystem::Save(true);
        NSetupSystem::SaveParamGroups();
    }
    // The plain save runs first, so its file gives the text. The failure of group.xml and the
    // later rounds add no entry: six failed writes, one report.
    const std::string failure = "Unable to write " + Path("machine.xml.tmp") + ": Is a directory";
    EXPECT_EQ(recorder.seen, std::vector<std::string>{failure});

    // One file saved is not every file saved; the last one ends the failure.
    std::filesystem::remove(Path("machine.xml.tmp"));
    NSetupSystem::Save(true);
    // group.xml still cannot be written, so the reported failure stands unchanged.
    EXPECT_EQ(NSetupSystem::mSetupSys.mSaveFailure.GetValue(), failure);
    std::filesystem::remove(Path("group.xml.tmp"));
    NSetupSystem::SaveParamGroups();
    // The empty text is the sign that no file is left unsaved.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{failure, ""}));
    EXPECT_NE(ReadFile("group.xml").find(">changed</Name>"), std::string::npos);

    // A later failure is a new one.
    std::filesystem::create_directory(Path("group.xml.tmp"));
    mName.SetValue("again");
    NSetupSystem::SaveParamGroups();
    // The recorder is a local of this test, so it must leave the store's list before it is
    // destroyed.
    NSetupSystem::mSetupSys.mSaveFailure.RemoveObserver(&recorder);
    EXPECT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen.back(), "Unable to write " + Path("group.xml.tmp") + ": Is a directory");
    std::filesystem::remove(Path("group.xml.tmp"));
}

TEST_F(SetupSystemTest, AFailedSaveGivesTheStoreBack)
{
    mFailing.Init(1, 0, 10, "Failing");
    Register("failing.xml:/", &mFailing);
    // Raised only after the registration, so that the save is the first to meet the failure.
    mFailing.mFail = true;
    EXPECT_THROW(NSetupSystem::Save(false), std::runtime_error);

    // Registering afterwards must not wait for ever on the store lock. A store that
    // kept it would also hang the tear-down, so such a failure ends the program.
    std::atomic<bool> registered(false);
    // Registering runs in a thread of its own because it could block for good. It is detached,
    // since joining a blocked thread would hang the test as well.
    std::thread([this, &registered] {
        Register("failing.xml:/", &mSpeed);
        registered = true;
    }).detach();
    if (!WaitFor([&registered] { return registered.load(); }, 10))
    {
        std::fprintf(stderr, "The store lock was not given back after a failed save.\n");
        // Ends the program without running destructors or exit handlers, which might wait for the
        // same lock.
        std::_Exit(EXIT_FAILURE);
    }
    mFailing.mFail = false;
    // With the text available again the same file is written, so the exception left the
    // registration usable.
    NSetupSystem::Save(false);
    EXPECT_NE(ReadFile("failing.xml").find(">1</Failing>"), std::string::npos);
}

TEST_F(SetupSystemTest, SaveThreadWritesChangesAndShutDownEndsIt)
{
    Register("thread.xml:/", &mSpeed);
    NUtils::NParamGroup group("root", nullptr, 0);
    group.Add(&mName);
    RegisterGroup("threadgroup.xml", &group);
    NSetupSystem::Save(false);
    // Set before the thread is started, so that its rounds follow each other quickly and the waits
    // below stay short.
    NSetupSystem::mSetupSys.mSavePeriod = 1;
    NSetupSystem::mSetupSys.Resume();

    mSpeed.SetValue(61);
    mName.SetValue("by thread");
    // The thread saves in its own time, so the file is looked at repeatedly until the value
    // appears.
    EXPECT_TRUE(WaitFor([this] { return ReadFile("thread.xml").find(">61</Speed>") != std::string::npos; }));
    EXPECT_TRUE(WaitFor([this] { return ReadFile("threadgroup.xml").find(">by thread</Name>") != std::string::npos; }));

    // The shut-down saves the last change once more and stops the thread, which
    // then writes nothing.
    mSpeed.SetValue(62);
    NSetupSystem::ShutDown();
    // Read without waiting: the last save is complete when ShutDown returns. The thread itself may
    // end a little later, which is why its finish is waited for.
    EXPECT_NE(ReadFile("thread.xml").find(">62</Speed>"), std::string::npos);
    EXPECT_TRUE(WaitFor([] { return NSetupSystem::mSetupSys.mFinished.load(); }));
}

TEST_F(SetupSystemTest, SetupFileReadsAFileOfItsOwn)
{
    // The job tree keeps a setup file of its own, outside the store.
    NSetupFile file("job.xml");
    NSetupGroup frame("Frame");
    // The folder is a local listed by its address, so it has to exist as long as the file object
    // is used.
    file.mGroups.push_back(&frame);
    frame.AddParam(&mSpeed);
    // Added to the file object itself, which acts as the topmost folder; the element stands
    // directly under the root.
    file.AddParam(&mName);
    NXmlSetupParser parser;
    // Writer and reader are called directly with full paths, so neither registration nor the
    // store's root folder plays a part.
    ASSERT_TRUE(parser.Write(Path("job.xml"), &file));
    // Both values are moved away first, so 50 and "first" can only come from the file.
    mSpeed.SetValue(1);
    mName.SetValue("other");
    file.Read(Path("job.xml"));
    EXPECT_EQ(mSpeed.GetValue(), 50);
    EXPECT_EQ(mName.GetValue(), "first");
}
