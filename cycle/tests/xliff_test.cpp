/*
 * Runs the XLIFF export once over a small set of texts and follows a translation from file to
 * memory and back. The test defines the texts, plants an older French file, exports, and reads the
 * written files with pugixml before the translator loads one again. The steps share one translator
 * and the lang folder under the working directory, so the texts and the planted file must be in
 * place before ExportXliffFiles runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "CycleTestFolder.h"
#include "NWLanguageDefinition.h"
#include "NWTranslator.h"
#include "XliffExport.h"

namespace
{
// Three texts for three outcomes: KEPT has a matching translation in the planted file, NEW has
// none, and CHANGED has one made for an older source text.
class XliffProbe_Language : public NUtils::NWLanguageDefinition
{
public:
    XliffProbe_Language() : NWLanguageDefinition("NJob", "XliffProbe") {}
    void DefineText() override
    {
        SetText("KEPT", "Kept text");
        SetText("NEW", "New text");
        SetText("CHANGED", "Changed now");
    }
};

using XliffTest = CycleTestFolder;

pugi::xml_node Unit(const pugi::xml_document& document, const char* group, const char* id)
{
    // pugixml answers a missing step with an empty node, so a wrong group or id ends in empty text
    // instead of a crash.
    return document.child("xliff")
        .child("file")
        .child("body")
        .find_child_by_attribute("group", "id", group)
        .find_child_by_attribute("trans-unit", "id", id);
}

TEST_F(XliffTest, ExportKeepsKnownTranslationsAndTheTranslatorLoadsTheFilesBack)
{
    using NUtils::NWTranslator;
    XliffProbe_Language probe;
    probe.LoadText();
    NWTranslator* translator = NWTranslator::GetTranslator();
    // An id that was looked up but never defined.
    translator->mLanguage[NWTranslator::LANG_EN]["NDcs"].mClasses["UndefinedProbe"]["MISSING"];
    // The source texts decide what survives: KEPT repeats the defined text, while CHANGED carries
    // a different one.
    WriteFile("lang/NJob.fr.xliff",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<xliff version=\"1.0\"><file source-language=\"en\" target-language=\"fr\" datatype=\"plaintext\" "
              "original=\"messages\" product-name=\"NJob\"><header/><body><group id=\"XliffProbe\">"
              "<trans-unit id=\"KEPT\"><source>Kept text</source><target state=\"translated\">Texte "
              "gard\xc3\xa9</target></trans-unit>"
              "<trans-unit id=\"CHANGED\"><source>Changed before</source><target "
              "state=\"translated\">Avant</target></trans-unit>"
              "</group></body></file></xliff>\n");

    ExportXliffFiles();

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("lang"))
    {
        ++files;
        EXPECT_EQ(entry.path().string().find(".en."), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, 54);
    // Needs the xmllint tool on the path; a missing tool also gives a nonzero result.
    EXPECT_EQ(std::system("xmllint --noout lang/*.xliff"), 0);

    pugi::xml_document french;
    ASSERT_TRUE(french.load_file("lang/NJob.fr.xliff"));
    pugi::xml_node file = french.child("xliff").child("file");
    EXPECT_STREQ(file.attribute("product-name").value(), "NJob");
    EXPECT_STREQ(file.attribute("target-language").value(), "fr");
    EXPECT_STREQ(Unit(french, "XliffProbe", "KEPT").child("target").text().get(), "Texte gard\xc3\xa9");
    EXPECT_STREQ(Unit(french, "XliffProbe", "KEPT").child("target").attribute("state").value(), "translated");
    EXPECT_TRUE(Unit(french, "XliffProbe", "NEW").child("target").empty());
    EXPECT_STREQ(Unit(french, "XliffProbe", "CHANGED").child("source").text().get(), "Changed now");
    // The old target Avant belonged to the former source, so it must not stand beside the new one.
    EXPECT_TRUE(Unit(french, "XliffProbe", "CHANGED").child("target").empty());
    // The counts agree with the units written.
    int translated = 0;
    int needed = 0;
    // Counts over the whole NJob file, whatever other groups it holds; the conditional picks which
    // counter the increment applies to.
    for (pugi::xml_node group : file.child("body").children("group"))
        for (pugi::xml_node unit : group.children("trans-unit"))
            ++(unit.child("target").empty() ? needed : translated);
    pugi::xml_node note = file.child("header").child("note");
    EXPECT_EQ(std::string(note.text().get()), "Translated count = " + std::to_string(translated));
    EXPECT_EQ(std::string(note.next_sibling("note").text().get()),
              "Needs translation count = " + std::to_string(needed));

    pugi::xml_document dcs;
    ASSERT_TRUE(dcs.load_file("lang/NDcs.de.xliff"));
    pugi::xml_node undefined =
        dcs.child("xliff").child("file").child("body").find_child_by_attribute("group", "id", "UndefinedProbe");
    ASSERT_FALSE(undefined.empty());
    // The group itself is written, but an id without a defined text adds no unit to it.
    EXPECT_TRUE(undefined.first_child().empty());

    pugi::xml_document empty;
    ASSERT_TRUE(empty.load_file("lang/Velquo.jp.xliff"));
    EXPECT_TRUE(empty.child("xliff").child("file").child("body").first_child().empty());
    EXPECT_STREQ(empty.child("xliff").child("file").child("header").child("note").text().get(), "Translated count = 0");

    // A fresh read of the written file gives the translation again.
    translator->mLanguage[NWTranslator::LANG_FR].erase("NJob");
    // With the entry erased, the translation has to come from the file again.
    translator->Load("NJob", NWTranslator::LANG_FR);
    const NUtils::NWClassID owner("NJob", "XliffProbe");
    EXPECT_STREQ(translator->GetText(NUtils::NWStringID(&owner, "KEPT"), NWTranslator::LANG_FR).GetText(),
                 "Texte gard\xc3\xa9");
}

} // namespace
