/*
 * Builds whole machines with GoogleTest from setup files in a test folder and checks what they
 * load, link and write back. A test first puts its files in place, then constructs an NMachine,
 * which reads them while it is being built, and then compares live parameters, saved files, ".bad"
 * copies and log lines. Where a reload matters, the first machine lives in an inner block, so that
 * it is gone before the second one reads the files. The current language and the user management
 * are static and outlive a machine, so tests that change them put them back. Most tests run with
 * simulated parts; the last one talks to a simulated controller over a private broker.
 */
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../settings/tests/SettingsTestSupport.h"
#include "MqttPeers.h"
#include "NBarcodeReader.h"
#include "NBlockChuck.h"
#include "NBlockerLanguage.h"
#include "NBlockingPreferences.h"
#include "NCamera.h"
#include "NCommPreferences.h"
#include "NConfig.h"
#include "NCounters.h"
#include "NDcsOptions.h"
#include "NFootSwitch.h"
#include "NGraphicalPreferences.h"
#include "NJobStoragePreferences.h"
#include "NLight.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPartCommand.h"
#include "NPartCounter.h"
#include "NPreferences.h"
#include "NSchedulerTask_STOP_MACHINE.h"
#include "NSetupFileCheck.h"
#include "NUserCode.h"
#include "NUserManagement.h"
#include "NUserPreferences.h"
#include "PlcSimPeer.h"
#include "XMLNode.h"

#include "data/sync/mqtt/MqttClient.h"

namespace
{
// The UTF-8 byte order mark and the XML declaration. It serves as the start of the files the tests
// write and of the text they expect back from a save, so it has to match the writer byte for byte.
const std::string kHead = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n";

// Gives a test a setup/machine.xml with simulation switched on before its body runs. A test that
// needs other machine settings writes the file again before it constructs its NMachine, because a
// later change would miss the load.
class MachineTest : public SettingsTest
{
protected:
    // Machines of these tests run their parts simulated unless a test says otherwise.
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The last argument 0 keeps a level that is already set in the environment, so a developer
        // can still ask for more camera output.
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        WriteMachineXml({{"SimulationMode", "true"}});
    }

    // Writes the whole file from the given map, not just the named settings. A caller that wants
    // simulation along with another setting must therefore pass SimulationMode again. Values go in
    // as they are, so they must not contain XML markup characters.
    void WriteMachineXml(const std::map<std::string, std::string>& settings) const
    {
        std::string body;
        for (const auto& [name, value] : settings)
            body += "<" + name + " valid=\"yes\" empty=\"no\">" + value + "</" + name + ">";
        WriteFile("setup/machine.xml", kHead + "<root><hardware>" + body + "</hardware></root>\n");
    }

    // The names of the groups hung into "logic".
    static std::set<std::string> LogicGroups(const NMachine& machine)
    {
        // A set makes the comparison independent of the order in which the groups were added.
        std::set<std::string> names;
        for (auto it = machine.mLogic.GetDataGroupBegin(); it != machine.mLogic.GetDataGroupEnd(); ++it)
            names.insert(it->first);
        return names;
    }

    void SaveGroups() const { NSetupSystem::SaveParamGroups(); }

    // The text of an element below "root" of a setup file.
    std::string Stored(const std::string& file, const std::vector<std::string>& path) const
    {
        // Walks down one element per path entry. A name that is not found gives an empty node, and
        // looking further below an empty node stays empty, so a gap at any depth ends as
        // "(missing)".
        XMLNode node = XMLNode::openFileHelper(Path("setup/" + file).c_str()).getChildNode("root");
        for (const std::string& name : path)
            node = node.getChildNode(name.c_str());
        if (node.isEmpty())
            return "(missing)";
        // An element without text gives a null pointer here. It is returned as an empty string,
        // which keeps "present but empty" apart from "(missing)".
        const char* text = node.getText();
        return text == nullptr ? "" : text;
    }
};
} // namespace

TEST_F(MachineTest, FreshMachineStartsWithTheDeliveredPreferencesAndWritesTheirFiles)
{
    NMachine machine(false);
    NPreferences* preferences = machine.mPreferences;
    NGraphicalPreferences* graphical = preferences->mGraphicalPreferences;
    NBlockingPreferences* blocking = preferences->mBlockingPreferences;
    NUserPreferences* user = preferences->mUserPreferences;
    // The expected texts are those of ToString: floating-point values carry six decimals, as in
    // "12.500000", and the choices of a list appear as the number of the selected entry, as in "2"
    // for BfSegUpDown.
    const std::vector<std::pair<NParam*, std::string>> values = {
        {&graphical->HorizontalLineSeparation, "1"},
        {&graphical->AxisLineSeperation, "1"},
        {&graphical->XOffset, "0.000000"},
        {&graphical->BirdViewTimeout, "5"},
        {&blocking->Single_Vision_Blocking, "1"},
        {&blocking->Bifocal_Trifocal_Blocking, "1"},
        {&blocking->BfSegInOut, "1"},
        {&blocking->BfSegUpDown, "2"},
        {&blocking->Progressive_Blocking, "3"},
        {&blocking->DefaultCrosHeigght, "4.000000"},
        {&blocking->UseHostCalc, "true"},
        {&user->NumericalKeyPad, "true"},
        {&user->UseSound, "false"},
        {&user->HalfEyeRadius, "12.500000"},
        {&preferences->mJobStoragePreferences->MaxStorable, "1000"},
    };
    for (const auto& [param, text] : values)
        EXPECT_EQ(param->ToString(), text) << param->GetName();
    EXPECT_FALSE(user->UseSound.mVisible);
    EXPECT_EQ(blocking->Bifocal_Trifocal_Blocking.GetUILabel(), "Bifocal /  Trifocal");
    EXPECT_EQ(graphical->BirdViewTimeout.GetUILabel(), "Screen Idle Timeout");
    EXPECT_EQ(user->mLanguage->GetUILabel(), "UI Language");

    // The labels are compared as a vector, so the order of the preference groups counts as well as
    // their names.
    std::vector<std::string> children;
    for (const NUtils::NParamGroup* group : machine.mPreferenceGroups.mChildGroups)
        children.push_back(group->mDisplayLabel);
    EXPECT_EQ(children,
              (std::vector<std::string>{"Cycle", "Job History Settings", "Comm Preferences", "Blocking Preferences",
                                        "User Preferences", "Graphical Preferences"}));

    SaveGroups();
    // The parent group's file has an empty root, because the child groups checked next keep their
    // values in files of their own.
    EXPECT_EQ(ReadFile("setup/preferences.xml"), kHead + "<root />\n");
    EXPECT_EQ(Stored("graphicalpreferences.xml", {"BirdViewTimeout"}), "5");
    EXPECT_EQ(Stored("blockingpreferences.xml", {"BfSegUpDown"}), "2");
    // The empty text means that the element was written without a value; an element that was left
    // out would give "(missing)".
    EXPECT_EQ(Stored("jobhistorypreferences.xml", {"History", "JobNumber"}), "");
    EXPECT_EQ(Stored("userpreferences.xml", {"current"}), "0");
    EXPECT_EQ(Stored("language.xml", {"language", "current"}), "0");
    EXPECT_EQ(machine.mCounters->mMachineCounters.GetCounter("software_start")->counter.GetValue(), 1);
}

TEST_F(MachineTest, StoredPreferencesLoadByTheirElementNames)
{
    // "none" without parentheses is a valid XML name but not the time-out's name. Its 20 must be
    // ignored, so BirdViewTimeout is expected to keep its default 5 while XOffset takes 3.5.
    WriteFile("setup/graphicalpreferences.xml", kHead + "<root><XOffset valid=\"yes\" empty=\"no\">3.5</XOffset>"
                                                        "<none valid=\"yes\" empty=\"no\">20</none></root>");
    WriteFile("setup/blockingpreferences.xml",
              kHead + "<root><BfSegUpDown valid=\"yes\" empty=\"no\">1</BfSegUpDown></root>");
    {
        NMachine machine(false);
        EXPECT_DOUBLE_EQ(machine.mPreferences->mGraphicalPreferences->XOffset.GetValue(), 3.5);
        EXPECT_EQ(machine.mPreferences->mGraphicalPreferences->BirdViewTimeout.GetValue(), 5);
        EXPECT_EQ(machine.mPreferences->mBlockingPreferences->BfSegUpDown.GetId(), 1);
        // 12 differs from both the default 5 and the 20 in the ignored element, so finding it in
        // the second machine shows that it came through the saved file.
        machine.mPreferences->mGraphicalPreferences->BirdViewTimeout.SetValue(12);
        SaveGroups();
    }
    NMachine machine(false);
    EXPECT_EQ(machine.mPreferences->mGraphicalPreferences->BirdViewTimeout.GetValue(), 12);
    EXPECT_DOUBLE_EQ(machine.mPreferences->mGraphicalPreferences->XOffset.GetValue(), 3.5);
}

// Other writers of the file keep the time-out under the element name "(none)", which
// is no XML name: such a file loads whole and is written back in our form.
TEST_F(MachineTest, ThePreferenceFileWithTheTimeoutUnnamedLoadsWholeAndIsWrittenBackInOurForm)
{
    // The time-out stands last and behind a comment that contains the same odd tag. The values
    // before it show that the rest of the file is kept, and the 20 shows that the real tag was
    // found.
    WriteFile("setup/graphicalpreferences.xml",
              kHead + "<root>\n\t<HorizontalLineSeparation valid=\"yes\" empty=\"no\">3</HorizontalLineSeparation>\n"
                      "\t<!-- <(none)> stays a comment -->\n\t<XOffset valid=\"yes\" empty=\"no\">12.5</XOffset>\n"
                      "\t<YOffset valid=\"yes\" empty=\"no\">-7.25</YOffset>\n"
                      "\t<(none) valid=\"yes\" empty=\"no\" min=\"-1\" max=\"30\">20</(none)>\n</root>\n");
    NMachine machine(false);
    NGraphicalPreferences* graphical = machine.mPreferences->mGraphicalPreferences;
    EXPECT_EQ(graphical->BirdViewTimeout.GetValue(), 20);
    EXPECT_EQ(graphical->HorizontalLineSeparation.GetValue(), 3);
    EXPECT_DOUBLE_EQ(graphical->XOffset.GetValue(), 12.5);
    EXPECT_DOUBLE_EQ(graphical->YOffset.GetValue(), -7.25);
    EXPECT_FALSE(std::filesystem::exists("setup/graphicalpreferences.xml.bad"));
    SaveGroups();
    EXPECT_EQ(Stored("graphicalpreferences.xml", {"BirdViewTimeout"}), "20");
    EXPECT_EQ(Stored("graphicalpreferences.xml", {"YOffset"}), "-7.250000");
    // The search covers the whole text. The input's comment contained "(none)" too, so this also
    // expects that comments are not carried over into the saved file.
    EXPECT_EQ(ReadFile("setup/graphicalpreferences.xml").find("(none)"), std::string::npos);
}

// Works on strings alone and so needs no fixture or folder. NameTimeoutElement changes its
// argument in place and returns whether it changed anything.
TEST(GraphicalPreferencesTest, OnlyTagsNamedUnnamedAreRenamed)
{
    // The first three rows cover opening, closing and self-closing tags, also with a newline or
    // tab behind the name. The others must stay as they are: the tag inside CDATA or an unclosed
    // comment, a longer name that only begins the same way, a tag cut off at the end of the text,
    // and a file that already has the right name.
    const struct
    {
        std::string text;
        std::string mended; // empty: left as it is
    } cases[] = {
        {"<(none) valid=\"yes\">5</(none)>", "<BirdViewTimeout valid=\"yes\">5</BirdViewTimeout>"},
        {"<a><(none)/><(none)\n>1</(none)\t></a>", "<a><BirdViewTimeout/><BirdViewTimeout\n>1</BirdViewTimeout\t></a>"},
        {"<!-- <(none)> --><(none)>2</(none)>", "<!-- <(none)> --><BirdViewTimeout>2</BirdViewTimeout>"},
        {"<a><![CDATA[<(none)>]]></a>", ""},
        {"<!-- <(none)>", ""},
        {"<(none)x>1</(none)x>", ""},
        {"<(none)", ""},
        {"<BirdViewTimeout>5</BirdViewTimeout>", ""},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(NGraphicalPreferences::NameTimeoutElement(text), !c.mended.empty()) << c.text;
        EXPECT_EQ(text, c.mended.empty() ? c.text : c.mended);
    }
}

TEST_F(MachineTest, ChosenLanguageIsKeptInBothFiles)
{
    {
        NMachine machine(false);
        // LANG_DE has the id 2, which is the "2" expected in both files below.
        machine.mLanguage->mLanguages.GoToID(NUtils::NWTranslator::LANG_DE, NListParam::CHANGE_SELECTED);
        NSetupSystem::Save(true);
        SaveGroups();
        EXPECT_EQ(Stored("language.xml", {"language", "current"}), "2");
        EXPECT_EQ(Stored("userpreferences.xml", {"current"}), "2");
    }
    NMachine machine(false);
    EXPECT_EQ(NUtils::NWTranslator::mCurrentLanguage, NUtils::NWTranslator::LANG_DE);
    EXPECT_EQ(machine.mLanguage->mLanguages.GetNumberOfItems(), 8);
    // The list index is not the language id: German has the id 2 but is fetched here with index 1.
    EXPECT_EQ(machine.mLanguage->mLanguages.GetListItem(1)->GetImage(), "file://icons//GermanFlag.svg");
    // The current language is static and would otherwise stay German for the tests that run after
    // this one.
    NUtils::NWTranslator::mCurrentLanguage = NUtils::NWTranslator::LANG_EN;
}

TEST_F(MachineTest, UnreadablePreferenceFileIsSetAsideAndWrittenAfresh)
{
    // The text ends inside a closing tag, after a complete value. The 7 must still not be used:
    // the load rejects the file as a whole, so the default 1 is expected, and the ".bad" copy must
    // hold exactly these bytes.
    const std::string broken = kHead + "<root><HorizontalLineSeparation valid=\"yes\">7</Horiz";
    WriteFile("setup/graphicalpreferences.xml", broken);
    NMachine machine(false);
    EXPECT_EQ(machine.mPreferences->mGraphicalPreferences->HorizontalLineSeparation.GetValue(), 1);
    EXPECT_EQ(ReadFile("setup/graphicalpreferences.xml.bad"), broken);
    SaveGroups();
    EXPECT_EQ(Stored("graphicalpreferences.xml", {"HorizontalLineSeparation"}), "1");
    EXPECT_TRUE(LogHas(NLog::LOG_SYS, "graphicalpreferences.xml is unreadable"));
}

namespace
{
// The ways a setup file is found at start-up that cannot be read.
enum class Damage
{
    // A lost block: its last bytes are zeros.
    Overwritten,
    // A power cut or a full disk: its last bytes are missing.
    CutShort,
    // Whole, but the program may not read it.
    Unreadable,
};

// The result also becomes part of the test names, so each value needs its own text made of
// letters, digits or underscores only.
const char* Name(Damage damage)
{
    return damage == Damage::Overwritten ? "Overwritten" : damage == Damage::CutShort ? "CutShort" : "Unreadable";
}

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Damage. It makes failure messages show the name of the damage.
void PrintTo(Damage damage, std::ostream* out)
{
    *out << Name(damage);
}

// One setup file with one setting in it. The stored text must differ from the default text, or the
// test could not tell a rejected file from one that was loaded.
struct SetupFileCase
{
    const char* file;
    // Below "root": the stored setting, whose value differs from its default.
    std::vector<std::string> path;
    std::string stored;
    // The default as ToString gives it and as the saved file holds it, such as "100.000000" for a
    // floating-point value.
    std::string defaultText;
};

// Runs the machine fixture once for each kind of damage. The two text kinds change the content of
// the files; the third leaves the content whole and takes away the right to read it.
class SetupFileDamageTest : public MachineTest, public ::testing::WithParamInterface<Damage>
{
protected:
    static std::string Content(const SetupFileCase& c)
    {
        std::string body = c.stored;
        // Builds the elements from the innermost outwards, and only the innermost gets the
        // attributes. The path Ethernet, PortEnabled with "true" first becomes the PortEnabled
        // element around "true", and the next round puts a plain Ethernet element around that.
        for (auto name = c.path.rbegin(); name != c.path.rend(); ++name)
            body = "<" + *name + (name == c.path.rbegin() ? " valid=\"yes\" empty=\"no\">" : ">") + body + "</" +
                   *name + ">";
        // The machine file holds the simulation mode too, which the machine loses with it.
        if (std::string(c.file) == "machine.xml")
            body = "<hardware><SimulationMode valid=\"yes\" empty=\"no\">true</SimulationMode>" +
                   body.substr(std::string("<hardware>").size());
        return kHead + "<root>" + body + "</root>\n";
    }

    // Both kinds of damage hit only the end of the file. The content ends with the closing root
    // tag and a newline, which are 8 bytes: overwriting 8 turns exactly these into zeros, and
    // cutting 5 leaves "</r". The setting itself is still there in full, so the defaults expected
    // later show that an incomplete file is not used in part.
    static std::string Damaged(const std::string& content, Damage damage)
    {
        if (damage == Damage::Overwritten)
            return content.substr(0, content.size() - 8) + std::string(8, '\0');
        if (damage == Damage::CutShort)
            return content.substr(0, content.size() - 5);
        return content;
    }

    // As root, which reads any file, the files are kept from the loads of this
    // thread by taking the file rights of "nobody" on it; the folder becomes that
    // user's, so that the files can be set aside. Until ReadableAgain.
    void MakeUnreadable(const std::vector<std::string>& files)
    {
        // Remembered before anything is changed, so that ReadableAgain knows the files even if an
        // assertion below leaves this function early.
        mUnreadable = files;
        if (geteuid() != 0)
        {
            for (const std::string& file : files)
                std::filesystem::permissions(Path(file), std::filesystem::perms::none);
            return;
        }
        // lchown changes a symbolic link itself and not its target. The iterator does not visit
        // the folder it starts from, which is why that one is changed separately afterwards.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder))
            ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        ASSERT_EQ(chown(mFolder.c_str(), kNobody, kNobody), 0);
        // Has to follow the loop that gives everything to the other user. With root as the owner
        // and rights for the owner alone, these files are then closed to that user, although the
        // folder around them still lets them be renamed.
        for (const std::string& file : files)
        {
            ASSERT_EQ(chown(Path(file).c_str(), 0, 0), 0);
            std::filesystem::permissions(Path(file),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        setfsgid(kNobody);
        setfsuid(kNobody);
        // setfsuid reports no errors; it returns the previous id. A call with the invalid id -1
        // changes nothing and returns the id now in force, which is how the call before it is
        // checked.
        ASSERT_EQ(setfsuid(static_cast<uid_t>(-1)), kNobody);
        mNobody = true;
    }

    // The files, set aside or not, can be read by the test again.
    void ReadableAgain()
    {
        // The flag and the list are reset here, so a second call does nothing. The test calls this
        // itself and TearDown calls it again.
        if (mNobody)
        {
            setfsuid(0);
            setfsgid(0);
            mNobody = false;
        }
        // A file may by now stand under its own name, under its ".bad" name or under both, so both
        // are tried. Root needs no change of rights to read them.
        for (const std::string& file : mUnreadable)
            for (const std::string& path : {file, file + ".bad"})
                if (geteuid() != 0 && std::filesystem::exists(Path(path)))
                    std::filesystem::permissions(Path(path), std::filesystem::perms::owner_read);
        mUnreadable.clear();
    }

    // Comes before the base class cleans up, and also covers a test body that was left early by a
    // fatal assertion. Without it the thread would go on into later tests with the other user's
    // file rights.
    void TearDown() override
    {
        ReadableAgain();
        MachineTest::TearDown();
    }

    static constexpr uid_t kNobody = 65534;
    // True only while this thread works with the other user's file rights.
    bool mNobody = false;
    std::vector<std::string> mUnreadable;
};
} // namespace

TEST_P(SetupFileDamageTest, IsKeptAsideWithItsValuesLoggedAndTheMachineRunsOnDefaults)
{
    // Each row names a file, the path of one setting in it, the value stored there and the default
    // expected once the file has been rejected.
    const std::vector<SetupFileCase> cases{
        {"Config.xml", {"XRatio"}, "12.345", "11.263000"},
        {"camera.xml", {"ExposureuSec"}, "1234", "1000"},
        {"chuck_settings.xml", {"extendTimeoutMs"}, "15000", "20000"},
        {"light_settings.xml", {"Intensity"}, "77", "100.000000"},
        {"machine.xml", {"hardware", "SerialNumber"}, "4711", "0000"},
        {"commPreferences.xml", {"Ethernet", "PortEnabled"}, "true", "false"},
        {"language.xml", {"language", "current"}, "2", "0"},
        {"toolsInstalled.xml", {"MainSpindleUID"}, "T-4711", "?"},
    };
    // The tool store loads its file with the process data of the factory set.
    std::filesystem::copy(std::filesystem::path(VQX_SOURCE_DIR) / "install", Path("."),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    // The files are written after the factory set has been copied, so the damaged ones take the
    // place of any delivered file of the same name.
    std::vector<std::string> files;
    for (const SetupFileCase& c : cases)
    {
        WriteFile("setup/" + std::string(c.file), Damaged(Content(c), GetParam()));
        files.push_back("setup/" + std::string(c.file));
    }
    if (GetParam() == Damage::Unreadable)
    {
        // A fatal assertion inside a helper only leaves the helper. This wrapper ends the test as
        // well, so that it does not go on with rights that are half changed.
        ASSERT_NO_FATAL_FAILURE(MakeUnreadable(files));
    }

    // Without its file the machine is a real one: its controller's broker is not there.
    NMachine machine(false, MqttBrokerSettings{"127.0.0.1", 1});
    // The machine is not asked for these settings; the test registers and loads them itself. That
    // has to happen before ReadableAgain, so that Config.xml meets the same damage as the other
    // files.
    NConfig config;
    config.RegisterAndLoad();
    ReadableAgain();
    // Links each file to the live parameter that its row checks. Every file in the table needs an
    // entry here, since at() throws for one that is absent.
    const std::map<std::string, NParam*> params{
        {"Config.xml", &config.XRatio},
        {"camera.xml", &machine.GetCamera()->mExposureuSec},
        {"chuck_settings.xml", &machine.GetChuck()->mExtendTimeout},
        {"light_settings.xml", &machine.mMachineParts->GetLight()->mIntensity},
        {"machine.xml", &machine.mMachineParts->mSerialNumber},
        {"commPreferences.xml", &machine.mPreferences->mCommPreferences->mEthernetOptions->PortEnabled},
        {"language.xml", &machine.mLanguage->mLanguages},
        {"toolsInstalled.xml", &machine.mProcessData.GetToolStore()->MainSpindleUID},
    };
    // The damaged machine.xml also held the simulation mode "true", so false here shows that this
    // setting was lost with the file.
    EXPECT_FALSE(machine.mMachineParts->mSimulationMode.GetValue());
    NSetupSystem::Save(false);
    const std::vector<std::string> setAside = NSetupFileCheck::TakeSetAside();
    const std::string reason = GetParam() == Damage::Unreadable ? "Permission denied" : "no complete setup file";
    for (const SetupFileCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        // As the machine names it.
        const std::string file = NSetupSystem::mSetupSys.mRootFolder + c.file;
        // The ".bad" copy must match the damaged bytes exactly, the zeros included.
        EXPECT_EQ(ReadFile(file + ".bad"), Damaged(Content(c), GetParam()));
        EXPECT_TRUE(LogHas(NLog::LOG_SYS, file + " is unreadable (" + reason + "); kept as " + file + ".bad"));
        // Together with the next check this compares the default in memory and in the newly saved
        // file, so the damaged content must not come back through the save.
        EXPECT_EQ(params.at(c.file)->ToString(), c.defaultText);
        EXPECT_EQ(Stored(c.file, c.path), c.defaultText);
        EXPECT_EQ(std::count(setAside.begin(), setAside.end(), file), 1);
    }
}

// The last argument names the runs after the damage, for example
// Table/SetupFileDamageTest.IsKeptAsideWithItsValuesLoggedAndTheMachineRunsOnDefaults/CutShort.
INSTANTIATE_TEST_SUITE_P(Table, SetupFileDamageTest,
                         ::testing::Values(Damage::Overwritten, Damage::CutShort, Damage::Unreadable),
                         [](const auto& info) { return std::string(Name(info.param)); });

// A damaged file's whole ".tmp" copy, which the store writes before it replaces
// the file, holds the settings last written; the user preferences keep a copy of
// the language.
TEST_F(MachineTest, LastGoodCopiesOfSetupFilesAreUsed)
{
    // 1234 differs from the camera's default of 1000, so it can only come from a file. The file
    // itself loses its last 5 bytes and ends in "</r", while the ".tmp" copy beside it is whole.
    const std::string camera = kHead + "<root><ExposureuSec valid=\"yes\" empty=\"no\">1234</ExposureuSec></root>\n";
    WriteFile("setup/camera.xml", camera.substr(0, camera.size() - 5));
    WriteFile("setup/camera.xml.tmp", camera);
    // Nothing but zeros and no ".tmp" copy, so the language can only be recovered from the value 2
    // in the user preferences.
    WriteFile("setup/language.xml", std::string(64, '\0'));
    WriteFile("setup/userpreferences.xml", kHead + "<root><current valid=\"yes\" empty=\"no\">2</current></root>\n");
    {
        NMachine machine(false);
        EXPECT_EQ(machine.GetCamera()->mExposureuSec.GetValue(), 1234);
        EXPECT_EQ(machine.mLanguage->mLanguages.GetId(), NUtils::NWTranslator::LANG_DE);
        EXPECT_EQ(NUtils::NWTranslator::mCurrentLanguage, NUtils::NWTranslator::LANG_DE);
        NSetupSystem::Save(true);
    }
    NUtils::NWTranslator::mCurrentLanguage = NUtils::NWTranslator::LANG_EN;
    EXPECT_EQ(ReadFile("setup/camera.xml.bad"), camera.substr(0, camera.size() - 5));
    EXPECT_FALSE(Exists("setup/camera.xml.tmp"));
    EXPECT_EQ(Stored("camera.xml", {"ExposureuSec"}), "1234");
    EXPECT_EQ(Stored("language.xml", {"language", "current"}), "2");
    EXPECT_TRUE(LogHas(NLog::LOG_SYS, "camera.xml.bad, its settings come from ./setup/camera.xml.tmp"));
    // Only language.xml is reported. camera.xml was set aside too, but its settings came back from
    // its own copy, whereas the language file's replacement was a value kept elsewhere.
    EXPECT_EQ(NSetupFileCheck::TakeSetAside(), std::vector<std::string>{"./setup/language.xml"});
}

// A FIFO in a file's place would hold every reader until something writes into it.
TEST_F(MachineTest, SetupFilesThatAreNoRegularFilesAreSetAsideWithoutWaiting)
{
    // Mode 0600 lets the owner read the FIFO, so it is the kind of file and not its rights that
    // must lead to the rejection.
    for (const char* file : {"setup/userpreferences.xml", "setup/camera.xml"})
        ASSERT_EQ(mkfifo(Path(file).c_str(), 0600), 0);
    std::filesystem::create_directories(Path("setup/light_settings.xml"));
    NMachine machine(false);
    EXPECT_EQ(machine.GetCamera()->mExposureuSec.GetValue(), 1000);
    NSetupSystem::Save(false);
    SaveGroups();
    for (const char* file : {"setup/userpreferences.xml", "setup/camera.xml"})
    {
        // The entry under the ".bad" name is still a FIFO, which shows that it was renamed and not
        // copied. The same holds for the directory below.
        EXPECT_TRUE(std::filesystem::is_fifo(Path(std::string(file) + ".bad"))) << file;
        EXPECT_TRUE(LogHas(NLog::LOG_SYS, std::string(file) + " is unreadable (no regular file)")) << file;
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("setup/light_settings.xml.bad")));
    EXPECT_EQ(Stored("camera.xml", {"ExposureuSec"}), "1000");
    EXPECT_EQ(Stored("light_settings.xml", {"Intensity"}), "100.000000");
    EXPECT_EQ(Stored("userpreferences.xml", {"NumericalKeyPad"}), "true");
}

TEST_F(MachineTest, SimulationModeBuildsSimulatedPartsWithoutValueTree)
{
    NMachine machine(false);
    NMachineParts* parts = machine.mMachineParts;
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->mParts.size(), 5u);
    // The casts give the list one common element type, which the loop needs because the parts have
    // different classes.
    for (NPart* part : {static_cast<NPart*>(parts->GetLight()), static_cast<NPart*>(parts->GetCamera()),
                        static_cast<NPart*>(parts->GetChuck()), static_cast<NPart*>(parts->GetFootSwitch())})
        EXPECT_TRUE(part->IsInSimulation()) << part->GetUID();
    // The barcode reader is the exception: it does not report simulation even when the machine's
    // simulation mode is on.
    EXPECT_FALSE(parts->GetBarcodeReader()->IsInSimulation());
    EXPECT_EQ(machine.mMqttClient, nullptr);
    EXPECT_TRUE(LogicGroups(machine).empty());
    EXPECT_FALSE(parts->IsResumed());
    EXPECT_EQ(machine.GetCamera(), parts->GetCamera());
    EXPECT_EQ(machine.GetChuck(), parts->GetChuck());

    // Three commands run as cycle states in the diagnostics.
    std::map<std::string, DIAGNOSTIC_PART_COMMAND_OVERRIDE> overrides;
    // The map is keyed by command objects. Turning them into their id texts allows a comparison
    // with fixed names, and an additional override would fail it too.
    for (const auto& [command, state] : machine.mDiagnosticOverrides)
        overrides[command->GetCommandId().GetId()] = state;
    EXPECT_EQ(overrides, (std::map<std::string, DIAGNOSTIC_PART_COMMAND_OVERRIDE>{
                             {"COMMAND_LIVEFEED", DIAGNOSTICS_RUN_CAMERA_LIVE_FEED},
                             {"COMMAND_SINGLEIMAGE", DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE},
                             {"COMMAND_MACHINE_TEST", DIAGNOSTICS_RUN_MACHINE_TEST}}));
}

TEST_F(MachineTest, JobStoresRunAndSerialNumberReachesTheSerialAndEthernetLinks)
{
    // Replaces the file from SetUp, so the simulation mode has to be given again beside the serial
    // number.
    WriteMachineXml({{"SimulationMode", "true"}, {"SerialNumber", "B-4711"}});
    std::filesystem::create_directories(Path("Frames/ACME"));
    NMachine machine(false);

    EXPECT_EQ(machine.mFrameDatabase.GetLabels(), std::set<std::string>{"*"});
    EXPECT_EQ(machine.mChemistrieDatabase.GetLabels(), std::set<std::string>{"*"});
    EXPECT_EQ(machine.mDrillDatabase.GetLabels().count("DRILLE"), 1u);
    for (NDcsDatabase* store :
         {static_cast<NDcsDatabase*>(&machine.mFrameDatabase), static_cast<NDcsDatabase*>(&machine.mDrillDatabase),
          static_cast<NDcsDatabase*>(&machine.mChemistrieDatabase)})
    {
        EXPECT_TRUE(store->IsResumed());
        // A store can be running and still be loading, so the test waits here before it counts the
        // manufacturers, which come from the single folder created above.
        EXPECT_TRUE(WaitFor([store] { return store->IsLoaded(); }));
    }
    EXPECT_EQ(machine.mFrameDatabase.GetManufacturers().size(), 1u);

    NCommPreferences* comm = machine.mPreferences->mCommPreferences;
    NStringParam& serialNumber = machine.mMachineParts->mSerialNumber;
    struct Case
    {
        NStringParam* written;
        const char* value;
    };
    // The first row writes nothing and checks the number loaded from machine.xml. Each other row
    // writes one of the three linked parameters and expects the other two to follow. Each row has
    // a new value, so one left from the row before cannot pass.
    for (const Case& c :
         {Case{nullptr, "B-4711"}, Case{&serialNumber, "C-1"}, Case{&comm->mEthernetOptions->SerialNumber, "E-2"},
          Case{&comm->mSerialOptions->SerialNumber, "S-3"}})
    {
        SCOPED_TRACE(c.value);
        if (c.written != nullptr)
            c.written->SetValue(c.value);
        EXPECT_EQ(serialNumber.GetValue(), c.value);
        EXPECT_EQ(comm->mSerialOptions->SerialNumber.GetValue(), c.value);
        EXPECT_EQ(comm->mEthernetOptions->SerialNumber.GetValue(), c.value);
        // The USB serial options are not part of the link and must not take over the number.
        EXPECT_NE(comm->mUsbSerialOptions->SerialNumber.GetValue(), c.value);
    }
}

TEST_F(MachineTest, SetupIsValidOnlyWithLoadedProcessData)
{
    // A material without its factory default fails the material library.
    WriteFile("setup/materials.xml",
              "<?xml version=\"1.0\"?>\n<root><Material><Default_Name>X</Default_Name></Material></root>\n");
    {
        // The failed load must not throw out of the constructor: the machine is still built, its
        // counters exist, and only mSetupValid and the log tell of the failure.
        NMachine machine(false);
        EXPECT_FALSE(machine.mSetupValid);
        EXPECT_NE(machine.mCounters, nullptr);
        EXPECT_TRUE(LogHas(NLog::LOG_MACHINE, "Error loading process data:"));
    }
    // The stores are stopped before the files they work on are exchanged.
    StopStores();
    // The faulty file has to go first, because the copy skips files that already exist and would
    // leave it in place.
    std::filesystem::remove(Path("setup/materials.xml"));
    std::filesystem::copy(std::filesystem::path(VQX_SOURCE_DIR) / "install", Path("."),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    NMachine machine(false);
    EXPECT_TRUE(machine.mSetupValid);
    EXPECT_NO_THROW(machine.mProcessData.CheckHasBeenLoaded());
}

TEST_F(MachineTest, StoredHashesOfTheFactoryCodesOutliveTheStartsFirstSave)
{
    // A start of its own: the user management is made by the machine it builds.
    delete NUserManagement::mInstance;
    NUserManagement::mInstance = nullptr;
    const std::string tech = NUserCode::Hash("514066");
    const std::string admin = NUserCode::Hash("628451");
    // Written by hand because WriteMachineXml can only produce the hardware section. Only the
    // hashes of the codes go into the file.
    WriteFile("setup/machine.xml",
              kHead +
                  "<root><hardware><SimulationMode valid=\"yes\" empty=\"no\">true</SimulationMode>"
                  "</hardware>"
                  "<UserManagement><TechFactoryCode valid=\"yes\" empty=\"no\">" +
                  tech + "</TechFactoryCode><AdminFactoryCode valid=\"yes\" empty=\"no\">" + admin +
                  "</AdminFactoryCode></UserManagement></root>\n");
    {
        NMachine machine(false);
        // The start's first save of the setup files rewrote machine.xml.
        EXPECT_EQ(Stored("machine.xml", {"hardware", "SimulationMode"}), "true");
        // The save during the start writes the whole machine.xml. These checks fail if it happens
        // before the stored hashes have been loaded, since they would then be replaced or dropped.
        EXPECT_EQ(Stored("machine.xml", {"UserManagement", "TechFactoryCode"}), tech);
        EXPECT_EQ(Stored("machine.xml", {"UserManagement", "AdminFactoryCode"}), admin);
        EXPECT_EQ(NUserManagement::GetInstance()->TechFactoryCode.GetValue(), tech);
        EXPECT_EQ(NUserManagement::GetInstance()->AdminFactoryCode.GetValue(), admin);
    }
    // Runs after the machine is gone and keeps the hashes loaded here out of later tests. The
    // pointer is cleared so that it does not refer to the deleted object.
    delete NUserManagement::mInstance;
    NUserManagement::mInstance = nullptr;
}

TEST_F(MachineTest, InactivityTimeoutAndLightTimeoutFollowEachOther)
{
    NMachine machine(false);
    NLight* light = machine.mMachineParts->GetLight();
    EXPECT_EQ(machine.mInactivityTimeout.GetValue(), light->mLightTimeout.GetValue());
    // The two directions use different values: 45 goes from the machine to the light, then 200
    // comes back from the light. The last one written is what the file must hold.
    machine.mInactivityTimeout.SetValue(45);
    EXPECT_EQ(light->mLightTimeout.GetValue(), 45);
    light->mLightTimeout.SetValue(200);
    EXPECT_EQ(machine.mInactivityTimeout.GetValue(), 200);
    NSetupSystem::Save(true);
    EXPECT_NE(ReadFile("setup/light_settings.xml").find(">200</Timeout_Seconds>"), std::string::npos);
}

TEST_F(MachineTest, ForceSwitchLetsCommandsRunThatAreDone)
{
    NMachine machine(false);
    // The simulated chuck starts retracted: its retract command is done.
    NPartCommand* retract = machine.GetChuck()->GetRetractCommand();
    // The command must not be allowed to run when done by its own setting, or the force switch
    // would make no visible difference. UpdateCanDo then works out the new state before the test
    // relies on it.
    retract->SetRunEvenIfDone(false);
    retract->UpdateCanDo();
    ASSERT_FALSE(retract->mCanDo.GetValue());
    // UpdateCanDo is not called again here: changing the switch must by itself renew the state of
    // the commands, in both directions.
    machine.mForceSwitch.SetValue(true);
    EXPECT_TRUE(retract->mCanDo.GetValue());
    machine.mForceSwitch.SetValue(false);
    EXPECT_FALSE(retract->mCanDo.GetValue());
}

TEST_F(MachineTest, ClearedStopLetsCommandsRunAgain)
{
    NMachine machine(false);
    // The stop is complete when this call returns, as the next line requires. From then on a
    // command throws instead of running.
    machine.mMachineParts->StopFromThread(nullptr);
    ASSERT_EQ(machine.mMachineParts->mStopState, NSchedulerTask_STOP_MACHINE::STOP_COMPLETED);
    NPartCommand* extend = machine.GetChuck()->GetExtendCommand();
    EXPECT_ANY_THROW(extend->Do(true));

    machine.ClearStopRequest();
    EXPECT_EQ(machine.mMachineParts->mStopState, NSchedulerTask_STOP_MACHINE::STOP_NONE);
    // The request is held at each command, so clearing the machine's stop state alone would not be
    // enough; the commands of all parts are checked.
    for (NPart* part : machine.mMachineParts->mParts)
        for (NPartCommand* command : part->GetCommands())
            EXPECT_FALSE(command->IsStopRequested()) << part->GetUID();
    EXPECT_NO_THROW(extend->Do(true));
    EXPECT_TRUE(machine.GetChuck()->mIsExtended.GetValue());
    EXPECT_TRUE(LogHas(NLog::LOG_MACHINE, "Stop cleared"));
}

// The machine against the I/O controller's whole assembly on its simulated
// board, over a broker of the test's own: "logic" holds the real parts' groups,
// and a chuck command moves the controller's chuck.
TEST_F(MachineTest, RealPartsMeetTheControllerThroughLogic)
{
    // Declared before the simulated controller, so it is destroyed after it, and the controller
    // has its broker for as long as it lives.
    vqxtest::PrivateBroker broker;
    ASSERT_TRUE(broker.Start());
    vqxtest::PlcSim::Options options;
    options.broker = broker.GetBroker();
    vqxtest::PlcSim plc(VQX_PLC_SIM, options);
    ASSERT_TRUE(plc.WaitReady());
    // The machine is built only after the controller has published its tree, as the groups in
    // "logic" are checked right after construction.
    ASSERT_TRUE(vqxtest::WaitForControllerTree(broker.GetBroker()));

    // The chuck revision decides whether the chuck has a group in "logic": "B" leaves it out and
    // "A" adds it. Both rows use the same running controller, with a new machine for each.
    const std::vector<std::pair<std::string, std::set<std::string>>> cases = {
        {"B", {"footSwitch", "light"}},
        {"A", {"chuck", "footSwitch", "light"}},
    };
    for (const auto& [chuckRevision, groups] : cases)
    {
        WriteMachineXml({{"SimulationMode", "false"}, {"ChuckRevision", chuckRevision}});
        NMachine machine(false, broker.GetBroker());
        ASSERT_NE(machine.mMqttClient, nullptr);
        EXPECT_EQ(LogicGroups(machine), groups) << chuckRevision;
        // Compares addresses: the tree must hold the machine's own mLogic object and not another
        // group with the same name.
        EXPECT_EQ(machine.mVqx.GetGroup("logic"), &machine.mLogic);
        EXPECT_TRUE(machine.mMachineParts->IsResumed());
        ASSERT_TRUE(WaitFor([&] { return machine.mMqttClient->IsConnected(); }));
        // Only revision "A" has the chuck in "logic", so only there can the command reach the
        // controller's chuck.
        if (chuckRevision != "A")
            continue;
        // Set by hand, as no cycle is run here that would make the machine ready before the
        // command.
        machine.mMachineParts->mCycleReady = true;
        EXPECT_NO_THROW(machine.GetChuck()->GetExtendCommand()->Do(true));
        // Asks the simulated board itself and not the machine's parameters, so the check covers
        // the whole way over the broker. It does not wait, so the chuck has to be out by the time
        // Do returns.
        const auto chuck = plc.Chuck();
        ASSERT_TRUE(chuck.has_value());
        EXPECT_TRUE(chuck->extended);
    }
}
