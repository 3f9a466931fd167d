/*
 * Checks the site rules that change a packet's records by label: suppress removes them, equate
 * copies one to another, override replaces values. Each test prepares the rule file, or leaves it
 * missing or damaged, and then creates an NDcsInterpreter. The order matters, because the
 * constructor does the loading. Lines framed as a host would send them are received into a packet,
 * the rules are applied to it, and the raw lines left over are compared in order. Further checks
 * cover the selection lists shown to the user and what remains in the rule file.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DcsSiteRules.h"
#include "DcsTestSupport.h"
#include "NDcsInterpreter.h"
#include "NDcsPacket.h"

using namespace DcsTest;

namespace
{
class SiteRulesTest : public SiteRulesFolder
{
protected:
    static std::string RuleFile() { return ReadFile(NDcsInterpreter::FILE_PATH); }

    // Binary mode keeps the bytes as they are, which the test comparing whole files needs. A file
    // that cannot be opened gives an empty string.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The packet of the lines after the rules, as its records' raw lines.
    static std::vector<std::string> Applied(const NDcsInterpreter& interpreter, const std::vector<std::string>& lines)
    {
        // The lines pass through a frame and Receive first, so the rules meet records as the
        // receiver builds them, including odd spellings such as "do =R".
        NDcsPacket packet;
        Receive(packet, FrameOf(lines));
        interpreter.ApplyInterpreter(&packet);
        std::vector<std::string> result;
        for (std::size_t i = 0; i < packet.GetRecordCount(); ++i)
            result.push_back(packet.GetRecord(i)->GetRawLine());
        return result;
    }

    // Works on any rule list with an mSelectionList. Empty slots are returned too, as empty
    // labels, so the tests also pin the length of the list.
    template <class List>
    static std::vector<std::string> Entries(const List& list)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < list.mSelectionList.GetNumberOfItems(); ++i)
            labels.push_back(list.mSelectionList.GetListItem(i)->GetLabel());
        return labels;
    }
};
} // namespace

TEST_F(SiteRulesTest, SuppressRulesRemoveEveryRecordOfTheirLabel)
{
    // The rule's label is stored in capitals, and records match regardless of case or of a blank
    // before the equals sign. DBL shares a first letter with DO but stays.
    WriteRules({Suppress("do"), Suppress("REM")});
    NDcsInterpreter interpreter;
    EXPECT_EQ(Applied(interpreter, {"JOB=1", "DO=B", "do =R", "DBL=18"}),
              (std::vector<std::string>{"JOB=1", "DBL=18"}));
    EXPECT_EQ(interpreter.mSuppressList.GetRules()[0]->Label.GetValue(), "DO");
}

TEST_F(SiteRulesTest, EquateRulesReplaceTheFirstDestinationByACopyOfTheSource)
{
    // The source is named first, the destination second. SEGHT into OCHT drops the first OCHT and
    // appends OCHT=20;21 at the end, while the later OCHT=1;1 stays. In the first packet the LENS
    // and TIND rules find no source, so LIND keeps 1.5.
    WriteRules({Equate("seght", "ocht"), Equate("LENS", "LIND"), Equate("FCRV", "FCRV"), Equate("TIND", "LIND")});
    NDcsInterpreter interpreter;
    EXPECT_EQ(Applied(interpreter, {"SEGHT=20;21", "OCHT=18;18", "DBL=18", "OCHT=1;1", "FCRV=4;5", "LIND=1.5"}),
              (std::vector<std::string>{"SEGHT=20;21", "DBL=18", "OCHT=1;1", "FCRV=4;5", "LIND=1.5", "OCHT=20;21"}));
    // An equate rule of one label into itself changes nothing, and the rules after it apply.
    EXPECT_EQ(Applied(interpreter, {"FCRV=4;5", "TIND=1.6", "LIND=1.5"}),
              (std::vector<std::string>{"FCRV=4;5", "TIND=1.6", "LIND=1.6"}));
    // Entries read destination before source, the reverse of the arguments to Equate. Ten slots
    // are listed: an empty one, the four rules and five unused ones.
    EXPECT_EQ(Entries(interpreter.mEquateList),
              (std::vector<std::string>{"", "OCHT_EQU_TO_SEGHT", "LIND_EQU_TO_LENS", "FCRV_EQU_TO_FCRV",
                                        "LIND_EQU_TO_TIND", "", "", "", "", ""}));
}

TEST_F(SiteRulesTest, OverrideRulesChangeTheFirstRecordOfTheirLabel)
{
    // "a ; b" loses its blanks and is put in capitals. With both sides filled, the text gives one
    // value to each eye, and a single-valued record such as DBL takes the first. If a side is
    // empty, the whole text replaces each value: ";5" twice, joined by a semicolon, is ";5;;5". A
    // lone "3" fills all three values of FCRV. LIND has no record, and none is added.
    WriteRules({Override("SPH", "a ; b"), Override("CYL", ";5"), Override("AX", "5;"), Override("DBL", "17;x"),
                Override("FCRV", "3"), Override("LIND", "1.6;1.5")});
    NDcsInterpreter interpreter;
    EXPECT_EQ(
        Applied(interpreter, {"sph = -1.25;-1.5", "SPH=1;1", "CYL=0;0", "AX=90;80", "DBL=18", "FCRV=4;5;6", "JOB=1"}),
        (std::vector<std::string>{"sph =A;B", "SPH=1;1", "CYL=;5;;5", "AX=5;;5;", "DBL=17", "FCRV=3;3;3", "JOB=1"}));
}

TEST_F(SiteRulesTest, OverrideComesAfterEquate)
{
    // The equate rule first makes OCHT 20;21, then the override turns it into 19;19. In the
    // opposite order the result would be 20;21.
    WriteRules({Equate("SEGHT", "OCHT"), Override("OCHT", "19")});
    NDcsInterpreter interpreter;
    EXPECT_EQ(Applied(interpreter, {"SEGHT=20;21", "OCHT=18;18"}),
              (std::vector<std::string>{"SEGHT=20;21", "OCHT=19;19"}));
}

TEST_F(SiteRulesTest, DuplicatesLoadOnceAndEveryRuleKeepsItsOwnGroup)
{
    // Labels are compared after capitalizing, so "a" repeats "A" and "x" to "y" repeats "X" to
    // "Y". "Y" to "X" runs the other way and counts as a rule of its own.
    WriteRules({Suppress("A"), Suppress("a"), Suppress("B"), Equate("X", "Y"), Equate("x", "y"), Equate("Y", "X")});
    {
        // The inner scope ends this interpreter before the file is examined.
        NDcsInterpreter interpreter;
        ASSERT_EQ(interpreter.mSuppressList.GetRules().size(), 2u);
        EXPECT_EQ(interpreter.mSuppressList.GetRules()[1]->Label.GetValue(), "B");
        EXPECT_EQ(interpreter.mEquateList.GetRules().size(), 2u);
        EXPECT_EQ(Applied(interpreter, {"A=1", "B=2", "C=3"}), (std::vector<std::string>{"C=3"}));
    }
    // The file still holds every group, each with its own texts.
    const std::string text = RuleFile();
    std::size_t at = 0;
    for (const char* label : {"<Label>A</Label>", "<Label>a</Label>", "<Label>B</Label>"})
    {
        // Each search starts at the previous hit, so the three labels must appear in this order.
        // The duplicate "a" has to be there with its own spelling.
        at = text.find(label, at);
        EXPECT_NE(at, std::string::npos) << label << "\n" << text;
    }
    NDcsInterpreter again;
    ASSERT_EQ(again.mSuppressList.GetRules().size(), 2u);
    EXPECT_EQ(again.mSuppressList.GetRules()[1]->Label.GetValue(), "B");
}

TEST_F(SiteRulesTest, RulesBeyondTheNineShownAreAppliedToo)
{
    std::vector<FileRule> rules;
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i)
    {
        // Twelve rules exceed the nine slots that the selection list has for them.
        rules.push_back(Suppress("L" + std::to_string(i)));
        lines.push_back("L" + std::to_string(i) + "=1");
    }
    lines.push_back("KEPT=1");
    WriteRules(rules);
    NDcsInterpreter interpreter;
    EXPECT_EQ(interpreter.mSuppressList.GetRules().size(), 12u);
    EXPECT_EQ(Applied(interpreter, lines), (std::vector<std::string>{"KEPT=1"}));

    const std::vector<std::string> entries = Entries(interpreter.mSuppressList);
    // L9 to L11 are missing from the list although their rules were applied above.
    EXPECT_EQ(entries, (std::vector<std::string>{"", "L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}));
    const NListItem* first = interpreter.mSuppressList.mSelectionList.GetListItem(0);
    const NListItem* filled = interpreter.mSuppressList.mSelectionList.GetListItem(9);
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_EQ(first->GetData(), nullptr);
    EXPECT_TRUE(filled->IsEnabled() && filled->IsVisible());
    // Slot 0 is the empty, disabled one, so slot 9 refers to the rule at index 8. Its id is its
    // position plus one.
    EXPECT_EQ(filled->GetData(), interpreter.mSuppressList.GetRules()[8]);
    EXPECT_EQ(filled->GetId(), 10);
}

TEST_F(SiteRulesTest, AFieldWithoutItsItemsEndsTheReadingOfItsKind)
{
    // The second Suppress group lacks a label, so the rule for C after it is not loaded. The
    // Override groups are still read, up to the one without a value, which leaves CYL unchanged.
    WriteRules({Suppress("A"),
                {"Suppress", {{"Other", "x"}}},
                Suppress("C"),
                Override("DBL", "17"),
                {"Override", {{"Label", "SPH"}}},
                Override("CYL", "0")});
    NDcsInterpreter interpreter;
    EXPECT_EQ(Applied(interpreter, {"A=1", "C=1", "DBL=18", "SPH=1", "CYL=1"}),
              (std::vector<std::string>{"C=1", "DBL=17", "SPH=1", "CYL=1"}));
}

TEST_F(SiteRulesTest, MissingFileAppliesNoRuleAndIsCreated)
{
    {
        NDcsInterpreter interpreter;
        EXPECT_EQ(Applied(interpreter, {"DO=B", "SPH=1"}), (std::vector<std::string>{"DO=B", "SPH=1"}));
        // The lists have their ten slots even when there is no rule to show.
        for (const auto* list : {&interpreter.mSuppressList.mSelectionList, &interpreter.mOverrideList.mSelectionList,
                                 &interpreter.mEquateList.mSelectionList})
            EXPECT_EQ(list->GetNumberOfItems(), 10);
        EXPECT_TRUE(interpreter.mEquateList.mRemoveButton.mEnabled);
        EXPECT_EQ(interpreter.mEquateList.mRemoveButton.GetActionValue(), "Equate_Remove");
        EXPECT_EQ(interpreter.mOverrideList.mSelectionList.GetName(), "OverrideValueList");
        EXPECT_EQ(interpreter.mOverrideList.mSelectionList.GetUILabel(), "Override Value List");
        ASSERT_EQ(interpreter.mParameters.size(), 9u);
        EXPECT_EQ(interpreter.mParameters[1]->GetName(), "Suppress_Add");
    }
    EXPECT_TRUE(std::filesystem::exists(NDcsInterpreter::FILE_PATH));
}

// A rule file the store refuses (here a hand edit after the checksum was written)
// still holds the lab's rules; it must not be overwritten by an empty one.
TEST_F(SiteRulesTest, UnreadableFileIsKeptAsItIs)
{
    WriteRules({Suppress("DO")});
    std::string text = RuleFile();
    // 17 is the length of the text being replaced. The rule now names REM, but the file no longer
    // agrees with its checksum.
    text.replace(text.find("<Label>DO</Label>"), 17, "<Label>REM</Label>");
    {
        std::ofstream out(NDcsInterpreter::FILE_PATH, std::ios::binary | std::ios::trunc);
        out << text;
    }
    {
        NDcsInterpreter interpreter;
        // Neither the former rule for DO nor the edited one for REM takes effect.
        EXPECT_EQ(Applied(interpreter, {"DO=B", "REM=x"}), (std::vector<std::string>{"DO=B", "REM=x"}));
    }
    EXPECT_EQ(RuleFile(), text);
}
