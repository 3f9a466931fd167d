/*
 * Checks how English texts are registered, translated from XLIFF files and completed with
 * variables, and how NWString and NWStringVar treat plain text. A TestTable registers its texts
 * when LoadText is called, a Python script writes files under lang, and Text looks a text up in a
 * given language. Order matters: the first lookup of a module in a language reads that module's
 * file, so tables and files must be in place before it. The translator is shared by the whole
 * process, which is why the tests use different module names and TearDown puts the language back
 * to English.
 */
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "NWException.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "NWString.h"
#include "NWStringVar.h"
#include "NWTranslator.h"
#include "NXLiffFile.h"
#include "TextsTempFolder.h"

namespace
{

using NUtils::NWClassID;
using NUtils::NWLanguage;
using NUtils::NWString;
using NUtils::NWStringID;
using NUtils::NWStringVar;
using NUtils::NWTranslator;

// A text table whose texts are given by the test.
class TestTable : public NUtils::NWLanguageDefinition
{
public:
    TestTable(const std::string& module, const std::string& className,
              std::vector<std::pair<const char*, const char*>> texts)
        : NWLanguageDefinition(module, className), mTexts(std::move(texts))
    {
    }

    void DefineText() override
    {
        // Counts the calls made through LoadText, which lets a test prove that loading twice
        // defines the texts once.
        ++mDefinitions;
        for (const auto& text : mTexts)
            SetText(text.first, text.second);
    }

    int mDefinitions = 0;

private:
    std::vector<std::pair<const char*, const char*>> mTexts;
};

class TranslatorTest : public TextsTempFolder
{
protected:
    void TearDown() override
    {
        // mCurrentLanguage is static, so a language set by one test would carry over into the
        // next.
        NWTranslator::mCurrentLanguage = NWTranslator::LANG_EN;
        TextsTempFolder::TearDown();
    }

    static std::string Text(const std::string& module, const std::string& className, const char* id,
                            NWTranslator::LANG language)
    {
        // owner is a named local because NWStringID takes its address. The characters are copied
        // into the returned string before owner and the temporaries go.
        const NWClassID owner(module, className);
        return NWTranslator::GetTranslator()->GetText(NWStringID(&owner, id), language).GetText();
    }
};

// Writes XLIFF files the way a translator's tool would, with Python's ElementTree.
const char kXliffWriter[] = R"PY(
import os
import xml.etree.ElementTree as ET

os.makedirs("lang", exist_ok=True)

# With a namespace, ElementTree writes every element with a prefix ("ns0:file").
def xliff(module, language, groups, product=None, ns=None):
    q = (lambda tag: '{%s}%s' % (ns, tag)) if ns else (lambda tag: tag)
    root = ET.Element(q('xliff'), {'version': '1.2'})
    f = ET.SubElement(root, q('file'), {'source-language': 'en', 'target-language': language,
                                        'datatype': 'plaintext', 'original': 'messages',
                                        'product-name': product or module})
    ET.SubElement(ET.SubElement(f, q('header')), q('note')).text = 'Translated count = 0'
    body = ET.SubElement(f, q('body'))
    for group_id, units in groups:
        group = ET.SubElement(body, q('group'), {'id': group_id})
        for unit_id, source, target, attributes, target_attributes, upper in units:
            names = ('TRANS-UNIT', 'SOURCE', 'TARGET', 'ID') if upper else ('trans-unit', 'source', 'target', 'id')
            unit = ET.SubElement(group, q(names[0]), dict({names[3]: unit_id}, **attributes))
            ET.SubElement(unit, q(names[1])).text = source
            if target is not None:
                ET.SubElement(unit, q(names[2]), target_attributes).text = target
    ET.indent(root)
    return ET.ElementTree(root)

def unit(unit_id, source, target, approved=None, state=None, upper=False):
    attributes = {'approved': approved} if approved else {}
    target_attributes = {'state': state} if state else {}
    return (unit_id, source, target, attributes, target_attributes, upper)
)PY";

// A translation is accepted when it is approved or its state is translated, and when its source
// still equals the registered English text. Otherwise the English text is shown between # marks.
TEST_F(TranslatorTest, LoadsXliffWrittenByElementTree)
{
    // The ids keep the case used in code, while the file below writes mixedcase and NDRILL: ids
    // and class names are matched without regard to case.
    TestTable shape("TXliff", "NShape",
                    {{"APPROVED", "Approved text."},
                     {"STATED", "Stated text."},
                     {"STATE_NEW", "New text."},
                     {"NO_STATE", "Unstated text."},
                     {"CHANGED", "Current text."},
                     {"MixedCase", "Mixed case."},
                     {"LINES", "Line one line two"},
                     {"UPPER", "Upper case names."},
                     {"NO_TARGET", "No target."}});
    // Both tables are loaded before the first French lookup, since the file is matched against the
    // texts known when it is read.
    shape.LoadText();
    TestTable drill("TXliff", "NDrill", {{"ERR_DRILL", "Drill error."}});
    drill.LoadText();

    // The helpers xliff and unit come from kXliffWriter, which is put in front of the calls.
    // UNKNOWN_ID has no registered text and must not disturb the other units. The source of LINES
    // differs from the table in its line break and outer blanks, which normalising evens out.
    RunPython(std::string(kXliffWriter) + R"PY(
xliff('TXliff', 'fr', [
    ('NShape', [
        unit('APPROVED', 'Approved text.', 'Texte approuvé.', approved='yes'),
        unit('STATED', 'Stated text.', 'Texte traduit.', state='translated'),
        unit('STATE_NEW', 'New text.', 'Nouveau texte.', state='new'),
        unit('NO_STATE', 'Unstated text.', 'Sans état.'),
        unit('CHANGED', 'Old text.', 'Ancien texte.', approved='yes'),
        unit('mixedcase', 'Mixed case.', 'Casse mêlée.', approved='yes'),
        unit('LINES', 'Line one\nline two  ', '\n   Ligne un\r\nligne deux  \n', state='translated'),
        unit('UPPER', 'Upper case names.', 'Noms en capitales.', state='translated', upper=True),
        unit('NO_TARGET', 'No target.', None, approved='yes'),
        unit('UNKNOWN_ID', 'Whatever.', 'Peu importe.', approved='yes'),
    ]),
    ('NDRILL', [unit('ERR_DRILL', 'Drill error.', 'Erreur de perçage.', approved='YES', state='translated')]),
]).write('lang/TXliff.fr.xliff', encoding='utf-8', xml_declaration=True)
xliff('TXliff', 'de', [('NShape', [unit('APPROVED', 'Approved text.', 'Genehmigt.', approved='yes')])]
      ).write('lang/TXliff.de.xliff', encoding='utf-8', xml_declaration=False)
xliff('TXliff', 'es', [('NShape', [unit('APPROVED', 'Approved text.', 'Año aprobado.', approved='yes')])]
      ).write('lang/TXliff.es.xliff', encoding='iso-8859-1', xml_declaration=True)
)PY");

    // CHANGED is approved but was translated from "Old text.", so the current English is shown
    // instead. STATE_NEW has the wrong state, NO_STATE has neither approval nor state, and
    // NO_TARGET has nothing to show. The line breaks in the target of LINES turn into blanks and
    // the outer ones are trimmed.
    const struct
    {
        const char* className;
        const char* id;
        const char* expected;
    } french[] = {
        {"NShape", "APPROVED", "Texte approuvé."},  {"NShape", "STATED", "Texte traduit."},
        {"NShape", "STATE_NEW", "#New text.#"},     {"NShape", "NO_STATE", "#Unstated text.#"},
        {"NShape", "CHANGED", "#Current text.#"},   {"NShape", "MixedCase", "Casse mêlée."},
        {"NShape", "LINES", "Ligne un ligne deux"}, {"NShape", "UPPER", "Noms en capitales."},
        {"NShape", "NO_TARGET", "#No target.#"},    {"NDrill", "ERR_DRILL", "Erreur de perçage."},
    };
    for (const auto& c : french)
        EXPECT_EQ(Text("TXliff", c.className, c.id, NWTranslator::LANG_FR), c.expected) << c.id;

    // The German file has no XML declaration and the Spanish one is ISO-8859-1, yet both come back
    // in the encoding of the literals here. English is the source language and carries no marks.
    EXPECT_EQ(Text("TXliff", "NShape", "APPROVED", NWTranslator::LANG_DE), "Genehmigt.");
    EXPECT_EQ(Text("TXliff", "NShape", "APPROVED", NWTranslator::LANG_ES), "Año aprobado.");
    EXPECT_EQ(Text("TXliff", "NShape", "APPROVED", NWTranslator::LANG_EN), "Approved text.");
}

// XLIFF 1.2 files carry their namespace; ElementTree keeps it as a default namespace when told
// to, else as a prefix on every element. Its plain write() gives ASCII with character references.
TEST_F(TranslatorTest, LoadsNamespacedAndAsciiXliffFromElementTree)
{
    TestTable table("TSpaced", "NShape", {{"ERR_A", "Error A."}, {"ERR_B", "Error B."}});
    table.LoadText();
    // The order in the script matters: the French file is written before register_namespace and
    // gets ns0 prefixes, the Italian one after it and gets a default namespace. The Portuguese
    // file has no namespace and is plain ASCII.
    RunPython(std::string(kXliffWriter) + R"PY(
ns = 'urn:oasis:names:tc:xliff:document:1.2'
units = [('NShape', [unit('ERR_A', 'Error A.', 'Étape A.', approved='yes'),
                     unit('ERR_B', 'Error B.', 'Étape B.', state='translated')])]
xliff('TSpaced', 'fr', units, ns=ns).write('lang/TSpaced.fr.xliff', encoding='utf-8', xml_declaration=True)
xliff('TSpaced', 'pt', units).write('lang/TSpaced.pt.xliff')
ET.register_namespace('', ns)
xliff('TSpaced', 'it', units, ns=ns).write('lang/TSpaced.it.xliff', encoding='utf-8', xml_declaration=True)
)PY");
    // Makes sure the files really have the prefix and the character reference (201 is É);
    // otherwise the lookups below could pass without covering those forms.
    ASSERT_NE(ReadFile("lang/TSpaced.fr.xliff").find("<ns0:trans-unit"), std::string::npos);
    ASSERT_NE(ReadFile("lang/TSpaced.pt.xliff").find("&#201;"), std::string::npos);
    for (const NWTranslator::LANG language : {NWTranslator::LANG_FR, NWTranslator::LANG_IT, NWTranslator::LANG_PT})
    {
        EXPECT_EQ(Text("TSpaced", "NShape", "ERR_A", language), "Étape A.") << language;
        EXPECT_EQ(Text("TSpaced", "NShape", "ERR_B", language), "Étape B.") << language;
    }
}

TEST_F(TranslatorTest, RefusesAFileForAnotherModuleAndReadsItOnlyOnce)
{
    TestTable table("TWrong", "NShape", {{"ERR_A", "Error A."}});
    table.LoadText();
    // The product argument replaces the module as product-name, so the file is named after TWrong
    // but claims to belong to another module.
    RunPython(std::string(kXliffWriter) + R"PY(
xliff('TWrong', 'fr', [('NShape', [unit('ERR_A', 'Error A.', 'Erreur A.', approved='yes')])], product='NDcs'
      ).write('lang/TWrong.fr.xliff', encoding='utf-8', xml_declaration=True)
)PY");

    testing::internal::CaptureStdout();
    EXPECT_EQ(Text("TWrong", "NShape", "ERR_A", NWTranslator::LANG_FR), "#Error A.#");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR : The file doesn't contains expected data\nProject data:TWrong from:en to:fr\n");

    // The module counts as read for French: a corrected file is not looked at again this run.
    RunPython(std::string(kXliffWriter) + R"PY(
xliff('TWrong', 'fr', [('NShape', [unit('ERR_A', 'Error A.', 'Erreur A.', approved='yes')])]
      ).write('lang/TWrong.fr.xliff', encoding='utf-8', xml_declaration=True)
)PY");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Text("TWrong", "NShape", "ERR_A", NWTranslator::LANG_FR), "#Error A.#");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // ... but Italian reads it as its own file, which is missing: silently untranslated.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Text("TWrong", "NShape", "ERR_A", NWTranslator::LANG_IT), "#Error A.#");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TranslatorTest, MalformedFileLeavesTheLanguageUntranslatedSilently)
{
    TestTable table("TBroken", "NShape", {{"ERR_A", "Error A."}});
    table.LoadText();
    WriteFile("lang/TBroken.fr.xliff", "<?xml version=\"1.0\"?>\n<xliff><file product-name=\"TBroken\">");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Text("TBroken", "NShape", "ERR_A", NWTranslator::LANG_FR), "#Error A.#");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TranslatorTest, ClassRegisteredAfterTheModuleWasReadStaysUntranslated)
{
    TestTable early("TLate", "NEarly", {{"ERR_A", "Error A."}});
    early.LoadText();
    RunPython(std::string(kXliffWriter) + R"PY(
xliff('TLate', 'fr', [('NEarly', [unit('ERR_A', 'Error A.', 'Erreur A.', approved='yes')]),
                      ('NLate', [unit('ERR_B', 'Error B.', 'Erreur B.', approved='yes')])]
      ).write('lang/TLate.fr.xliff', encoding='utf-8', xml_declaration=True)
)PY");
    // This lookup reads the French file. NLate is not registered yet, so its approved translation
    // is dropped.
    EXPECT_EQ(Text("TLate", "NEarly", "ERR_A", NWTranslator::LANG_FR), "Erreur A.");
    TestTable late("TLate", "NLate", {{"ERR_B", "Error B."}});
    late.LoadText();
    EXPECT_EQ(Text("TLate", "NLate", "ERR_B", NWTranslator::LANG_FR), "#Error B.#");
}

TEST_F(TranslatorTest, FallbacksShowMissingTranslationsAndUnregisteredIds)
{
    // Constructing an NWException registers the texts of its class, which the lookups below need.
    NUtils::NWException registersOwnTexts;
    EXPECT_EQ(Text("NUtils", "NWException", "UNKNOWN_ERROR", NWTranslator::LANG_FR), "#Unknown error.#");
    // An unknown id yields MSG_ID# and the full id, so a lookup gives a readable text even then.
    // In another language that text gets the usual marks around it, hence the # at both ends for
    // German.
    EXPECT_EQ(Text("NUtils", "NWException", "FOO", NWTranslator::LANG_EN), "MSG_ID#NUtils_NWException_FOO");
    EXPECT_EQ(Text("NUtils", "NWException", "FOO", NWTranslator::LANG_DE), "#MSG_ID#NUtils_NWException_FOO#");
    // A language number outside the table (a damaged setting) reads as English.
    EXPECT_EQ(Text("NUtils", "NWException", "UNKNOWN_ERROR", static_cast<NWTranslator::LANG>(42)), "Unknown error.");
}

TEST_F(TranslatorTest, RegistrationNormalisesIdsAndKeepsTheLastText)
{
    // Both ids normalise to ERR_X, so the second text replaces the first. Its CR LF becomes one
    // blank, and the trailing line break is trimmed with the outer blanks.
    TestTable table("TReg", "NShape", {{" ERR_X \r\n", "First."}, {"ERR_X", "  Second\r\ntext\n "}});
    table.LoadText();
    EXPECT_EQ(Text("TReg", "NShape", "ERR_X", NWTranslator::LANG_EN), "Second text");
    EXPECT_EQ(Text("TReg", "NShape", "\nERR_X ", NWTranslator::LANG_EN), "Second text");
    const NWClassID owner("M", "C");
    EXPECT_EQ(NWStringID(&owner, " ERR_X \r\n").GetId(), "ERR_X");
    EXPECT_EQ(NWStringID(&owner, " ERR_X \r\n").ToString(), "M_C_ERR_X");
    EXPECT_THROW(NWStringID(&owner, nullptr), std::invalid_argument);
}

TEST_F(TranslatorTest, TextTableIsDefinedOnceEvenAfterAnEarlyLookup)
{
    // A lookup before the table is loaded leaves an empty entry behind; the table still loads.
    EXPECT_EQ(Text("TOnce", "NShape", "ERR_A", NWTranslator::LANG_EN), "MSG_ID#TOnce_NShape_ERR_A");
    TestTable table("TOnce", "NShape", {{"ERR_A", "Error A."}});
    table.LoadText();
    table.LoadText();
    EXPECT_EQ(table.mDefinitions, 1);
    EXPECT_EQ(Text("TOnce", "NShape", "ERR_A", NWTranslator::LANG_EN), "Error A.");
}

TEST(NWStringTest, NormalisesNewLinesAndOuterBlanks)
{
    // Line breaks turn into blanks first and the outer blanks are trimmed afterwards. Tabs are
    // left alone, even at the ends.
    const std::pair<const char*, const char*> cases[] = {
        {" ERR_X \r\n", "ERR_X"},
        {"a\r\nb\nc", "a b c"},
        {"a\rb", "a\rb"},   // a lone CR stays
        {"\r\r\n\n", "\r"}, // CR, then CR LF and LF become blanks, which are trimmed
        {"\tkeep tabs\t", "\tkeep tabs\t"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NWString::Normalize(c.first), c.second) << c.first;

    std::string text = "x\r\ny\n";
    // Works in place and does not trim: the final line feed stays as a blank, unlike with
    // Normalize.
    NWString::ChangeNewLineToSpace(text);
    EXPECT_EQ(text, "x y ");
}

TEST(NWStringTest, CopiesShareConstantsAndDuplicateOwnedTexts)
{
    const NWString entry;
    // EXPECT_EQ compares the pointers here, not the characters: an NWString without text points at
    // the shared constant, and so does its copy.
    EXPECT_EQ(entry.GetText(), NWString::NO_TEXT);
    EXPECT_STREQ(NWString::NO_TEXT, "(NO MESSAGE DEFINED)");
    NWString copy(entry);
    EXPECT_EQ(copy.GetText(), NWString::NO_TEXT);

    NWString owned("  text\n");
    EXPECT_STREQ(owned.GetText(), "text");
    // The copy moves from the shared constant to a buffer of its own. The pointers must differ, or
    // SetText on owned could change or free what copy shows.
    copy = owned;
    EXPECT_STREQ(copy.GetText(), "text");
    EXPECT_NE(copy.GetText(), owned.GetText());
    owned.SetText("other");
    EXPECT_STREQ(copy.GetText(), "text");
    copy = entry;
    EXPECT_EQ(copy.GetText(), NWString::NO_TEXT);
    copy = copy;
    EXPECT_EQ(copy.GetText(), NWString::NO_TEXT);
}

TEST(NWStringVarTest, ReplacesPlaceholders)
{
    NWStringVar variables("MSG", "disk full");
    EXPECT_EQ(variables.ReplaceVariables("System error: %MSG%"), "System error: disk full");
    EXPECT_EQ(variables.ReplaceVariables("%MSG%, again %MSG%"), "disk full, again disk full");
    EXPECT_EQ(variables.ReplaceVariables("%OTHER% stays"), "%OTHER% stays");

    // A value that holds its own placeholder must neither be expanded for ever nor lost; the text
    // comes out unchanged.
    NWStringVar self("A", "%A%");
    EXPECT_EQ(self.ReplaceVariables("<%A%|%A%>"), "<%A%|%A%>");

    NWStringVar kinds;
    // The value of S holds other placeholders, which are replaced too: %S% gives "%R% and %I%",
    // then "1.5000 and -12". Reals are written with four decimals.
    kinds.Set("S", "%R% and %I%");
    kinds.SetReal("R", 1.5);
    kinds.SetInteger("I", -12);
    EXPECT_EQ(kinds.ReplaceVariables("%S%; %R%; %I%"), "1.5000 and -12; 1.5000; -12");
    kinds.Set("S", "replaced");
    EXPECT_EQ(kinds.ReplaceVariables("%S%"), "replaced");
}

TEST_F(TranslatorTest, TranslatedTextHasItsVariablesReplacedAndNormalised)
{
    TestTable table("TVars", "NShape", {{"ERR_V", "Value %V% of %NAME%"}});
    table.LoadText();
    const NWClassID owner("TVars", "NShape");
    // The line feed in the value becomes a blank in the result, so a variable does not bring a
    // line break into the text. The test writes no Korean file, which explains the marks.
    NWStringVar variables("NAME", "axis\nX");
    variables.SetInteger("V", 3);
    const NWString text = NWTranslator::GetTranslator()->GetText(
        NUtils::NWStringIdVar(NWStringID(&owner, "ERR_V"), variables), NWTranslator::LANG_KO);
    EXPECT_STREQ(text.GetText(), "#Value 3 of axis X#");
}

// Getting an English text for a log must not change the operator's language, which every
// other thread reads at the same time.
TEST_F(TranslatorTest, ExplicitLanguageLookupLeavesTheOperatorsLanguageAlone)
{
    TestTable table("TLog", "NReady", {{"ERR_B", "Block failed."}});
    table.LoadText();
    RunPython(std::string(kXliffWriter) + R"PY(
xliff('TLog', 'fr', [('NReady', [unit('ERR_B', 'Block failed.', 'Blocage échoué.', approved='yes')])]
      ).write('lang/TLog.fr.xliff', encoding='utf-8', xml_declaration=True)
)PY");
    NWTranslator::mCurrentLanguage = NWTranslator::LANG_FR;
    const NWLanguage ready(NWClassID("TLog", "NReady"));
    const NUtils::NWException failure(&ready, "ERR_B");

    // The threads count mismatches instead of asserting: 8 threads with 300 rounds of two checks
    // make 4800 comparisons, reported as one number.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i)
            {
                // Even threads name English explicitly while odd ones rely on the current
                // language, French. If an explicit lookup switched the current language even
                // briefly, the odd threads could get English.
                if (t % 2 == 0)
                {
                    wrong += std::string(ready.GetTranslatedText("ERR_B", NWTranslator::LANG_EN).GetText()) !=
                             "Block failed.";
                    wrong += failure.GetStringTranslated(NWTranslator::LANG_EN) != "Block failed.";
                }
                else
                {
                    wrong += std::string(ready.GetTranslatedText("ERR_B").GetText()) != "Blocage échoué.";
                    wrong += failure.GetStringTranslatedForUI(false) != "Blocage échoué.";
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(NWTranslator::mCurrentLanguage, NWTranslator::LANG_FR);
}

TEST_F(TranslatorTest, ConcurrentRegistrationAndLookupKeepEveryText)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread registers under a class of its own in one shared module, so the threads
            // work on the same module at once while each can still predict its own texts.
            const std::string className = "NClass" + std::to_string(t);
            for (int i = 0; i < 50; ++i)
            {
                const std::string id = "ID" + std::to_string(i);
                const std::string text = className + " text " + std::to_string(i);
                TestTable table("TThreads", className, {});
                // The table has an empty list, so SetText is called directly and registers one
                // text per pass.
                table.SetText(id.c_str(), text.c_str());
                wrong += Text("TThreads", className, id.c_str(), NWTranslator::LANG_EN) != text;
                // 1 + i % 9 runs through the languages 1 to 9: i = 8 gives 9 and i = 9 gives 1
                // again. The test writes no files for this module, so the English text comes back
                // in marks.
                wrong += Text("TThreads", className, id.c_str(), static_cast<NWTranslator::LANG>(1 + i % 9)) !=
                         "#" + text + "#";
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(TranslatorTest, LanguagesAndFileNames)
{
    NWTranslator* translator = NWTranslator::GetTranslator();
    EXPECT_EQ(translator, NWTranslator::GetTranslator());
    // The order must follow the LANG values, since they index the table: 0 is en and 9 is jp.
    const char* const ids[] = {"en", "fr", "de", "it", "es", "pt", "zh", "ko", "el", "jp"};
    for (int i = 0; i < NWTranslator::LANG_COUNT; ++i)
        EXPECT_STREQ(NWTranslator::mLanguageID[i], ids[i]);
    EXPECT_STREQ(translator->mLanguageName[NWTranslator::LANG_EN].GetText(), "English (US)");
    EXPECT_STREQ(translator->mLanguageName[NWTranslator::LANG_JP].GetText(), "日本語");

    // The folder is absent here although the translator exists; constructing the NXLiffFile is
    // what creates it.
    EXPECT_FALSE(std::filesystem::exists("lang"));
    const NUtils::NXLiffFile file("NJob", &translator->mLanguage[0]["NJob"], "en", &translator->mLanguage[1]["NJob"],
                                  "fr");
    EXPECT_EQ(file.GetFileName(), "lang/NJob.fr.xliff");
    EXPECT_TRUE(std::filesystem::is_directory("lang"));
}

} // namespace
