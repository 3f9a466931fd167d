#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../settings/tests/SettingsTestSupport.h"
#include "NBlockerLanguage.h"
#include "NBlockingPreferences.h"
#include "NCommPreferences.h"
#include "NCounters.h"
#include "NGraphicalPreferences.h"
#include "NJobStoragePreferences.h"
#include "NMachine.h"
#include "NPartCounter.h"
#include "NPreferences.h"
#include "NUserPreferences.h"
#include "XMLNode.h"

namespace
{
const std::string kHead = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n";

class MachineTest : public SettingsTest
{
protected:
    void SaveGroups() const { NSetupSystem::SaveParamGroups(); }

    // The text of an element below "root" of a setup file.
    std::string Stored(const std::string& file, const std::vector<std::string>& path) const
    {
        XMLNode node = XMLNode::openFileHelper(Path("setup/" + file).c_str()).getChildNode("root");
        for (const std::string& name : path)
            node = node.getChildNode(name.c_str());
        if (node.isEmpty())
            return "(missing)";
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
    const std::vector<std::pair<NParam*, std::string>> values = {
        {&graphical->HorizontalLineSeparation, "1"}, {&graphical->AxisLineSeperation, "1"},
        {&graphical->XOffset, "0.000000"},          {&graphical->BirdViewTimeout, "5"},
        {&blocking->Single_Vision_Blocking, "1"},   {&blocking->Bifocal_Trifocal_Blocking, "1"},
        {&blocking->BfSegInOut, "1"},               {&blocking->BfSegUpDown, "2"},
        {&blocking->Progressive_Blocking, "3"},     {&blocking->DefaultCrosHeigght, "4.000000"},
        {&blocking->UseHostCalc, "true"},           {&user->NumericalKeyPad, "true"},
        {&user->UseSound, "false"},                 {&user->HalfEyeRadius, "12.500000"},
        {&preferences->mJobStoragePreferences->MaxStorable, "1000"},
    };
    for (const auto& [param, text] : values)
        EXPECT_EQ(param->ToString(), text) << param->GetName();
    EXPECT_FALSE(user->UseSound.mVisible);
    EXPECT_EQ(blocking->Bifocal_Trifocal_Blocking.mUILabel, "Bifocal /  Trifocal");
    EXPECT_EQ(graphical->BirdViewTimeout.mUILabel, "Screen Idle Timeout");
    EXPECT_EQ(user->mLanguage->mUILabel, "UI Language");

    std::vector<std::string> children;
    for (const NUtils::NParamGroup* group : machine.mPreferenceGroups.mChildGroups)
        children.push_back(group->mDisplayLabel);
    EXPECT_EQ(children, (std::vector<std::string>{"Cycle", "Job History Settings", "Comm Preferences",
                                                  "Blocking Preferences", "User Preferences",
                                                  "Graphical Preferences"}));

    SaveGroups();
    EXPECT_EQ(ReadFile("setup/preferences.xml"), kHead + "<root />\n");
    EXPECT_EQ(Stored("graphicalpreferences.xml", {"BirdViewTimeout"}), "5");
    EXPECT_EQ(Stored("blockingpreferences.xml", {"BfSegUpDown"}), "2");
    EXPECT_EQ(Stored("jobhistorypreferences.xml", {"History", "JobNumber"}), "");
    EXPECT_EQ(Stored("userpreferences.xml", {"current"}), "0");
    EXPECT_EQ(Stored("language.xml", {"language", "current"}), "0");
    EXPECT_EQ(machine.mCounters->mMachineCounters.GetCounter("software_start")->counter.GetValue(), 1);
}

TEST_F(MachineTest, StoredPreferencesLoadByTheirElementNames)
{
    WriteFile("setup/graphicalpreferences.xml",
              kHead + "<root><XOffset valid=\"yes\" empty=\"no\">3.5</XOffset>"
                      "<none valid=\"yes\" empty=\"no\">20</none></root>");
    WriteFile("setup/blockingpreferences.xml",
              kHead + "<root><BfSegUpDown valid=\"yes\" empty=\"no\">1</BfSegUpDown></root>");
    {
        NMachine machine(false);
        EXPECT_DOUBLE_EQ(machine.mPreferences->mGraphicalPreferences->XOffset.GetValue(), 3.5);
        EXPECT_EQ(machine.mPreferences->mGraphicalPreferences->BirdViewTimeout.GetValue(), 5);
        EXPECT_EQ(machine.mPreferences->mBlockingPreferences->BfSegUpDown.GetId(), 1);
        machine.mPreferences->mGraphicalPreferences->BirdViewTimeout.SetValue(12);
        SaveGroups();
    }
    NMachine machine(false);
    EXPECT_EQ(machine.mPreferences->mGraphicalPreferences->BirdViewTimeout.GetValue(), 12);
    EXPECT_DOUBLE_EQ(machine.mPreferences->mGraphicalPreferences->XOffset.GetValue(), 3.5);
}

TEST_F(MachineTest, ChosenLanguageIsKeptInBothFiles)
{
    {
        NMachine machine(false);
        machine.mLanguage->mLanguages.GoToID(NUtils::NWTranslator::LANG_DE, NListParam::CHANGE_SELECTED);
        NSetupSystem::Save(true);
        SaveGroups();
        EXPECT_EQ(Stored("language.xml", {"language", "current"}), "2");
        EXPECT_EQ(Stored("userpreferences.xml", {"current"}), "2");
    }
    NMachine machine(false);
    EXPECT_EQ(NUtils::NWTranslator::mCurrentLanguage, NUtils::NWTranslator::LANG_DE);
    EXPECT_EQ(machine.mLanguage->mLanguages.GetNumberOfItems(), 8);
    EXPECT_EQ(machine.mLanguage->mLanguages.GetListItem(1)->GetImage(), "file://icons//GermanFlag.svg");
    NUtils::NWTranslator::mCurrentLanguage = NUtils::NWTranslator::LANG_EN;
}

TEST_F(MachineTest, UnreadablePreferenceFileIsSetAsideAndWrittenAfresh)
{
    const std::string broken = kHead + "<root><HorizontalLineSeparation valid=\"yes\">7</Horiz";
    WriteFile("setup/graphicalpreferences.xml", broken);
    NMachine machine(false);
    EXPECT_EQ(machine.mPreferences->mGraphicalPreferences->HorizontalLineSeparation.GetValue(), 1);
    EXPECT_EQ(ReadFile("setup/graphicalpreferences.xml.bad"), broken);
    SaveGroups();
    EXPECT_EQ(Stored("graphicalpreferences.xml", {"HorizontalLineSeparation"}), "1");
    EXPECT_TRUE(LogHas(NLog::LOG_SYS, "graphicalpreferences.xml is unreadable"));
}
