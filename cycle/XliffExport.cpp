/*
 * Builds the translation files from the texts held by the translator, with counts of translated
 * and missing texts in each header. ExportXliffFiles goes through languages and modules, loads
 * each pair under the translator's lock and lets WriteModule turn it into a document. Both work on
 * the translator's own maps, not on copies, so a lookup there can also add an entry.
 */
#include "XliffExport.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <pugixml.hpp>

#include "NSystemTime.h"
#include "NWString.h"
#include "NWTranslator.h"
#include "NXLiffFile.h"

namespace
{
const char* const kModules[] = {"NUtils", "Velquo", "NJob", "NDcs", "NTechnosoft", "NTool"};

// NO_TEXT marks a text without wording. An English one is left out of the file; a translation
// counts as missing.
bool IsPlaceholder(const NUtils::NWString& text)
{
    return text.GetText() == NUtils::NWString::NO_TEXT;
}

// The caller must hold the translator's lock, since the shared maps are read and extended here.
// The English map drives the loops, so a translation whose id has no English text does not reach
// the file.
void WriteModule(NUtils::NWTranslator* translator, const std::string& module, NUtils::NWTranslator::LANG language)
{
    using NUtils::NWTranslator;
    NUtils::NWTranslatorClassMap& english = translator->mLanguage[NWTranslator::LANG_EN][module];
    NUtils::NWTranslatorClassMap& target = translator->mLanguage[language][module];
    // Serves only to supply the file name; the content is built below.
    const NUtils::NXLiffFile file(module, &english, NWTranslator::mLanguageID[NWTranslator::LANG_EN], &target,
                                  NWTranslator::mLanguageID[language]);
    unsigned translated = 0;
    unsigned needed = 0;
    std::unique_ptr<NSystemTime> now(NSystemTime::GetCurrentTimes());

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node xliff = document.append_child("xliff");
    xliff.append_attribute("version") = "1.0";
    pugi::xml_node fileNode = xliff.append_child("file");
    fileNode.append_attribute("source-language") = NWTranslator::mLanguageID[NWTranslator::LANG_EN];
    fileNode.append_attribute("target-language") = NWTranslator::mLanguageID[language];
    fileNode.append_attribute("datatype") = "plaintext";
    fileNode.append_attribute("original") = "messages";
    fileNode.append_attribute("date") = now->ToString(false).c_str();
    fileNode.append_attribute("product-name") = module.c_str();
    pugi::xml_node header = fileNode.append_child("header");
    pugi::xml_node body = fileNode.append_child("body");

    for (auto& englishClass : english.mClasses)
    {
        NUtils::NWTranslatorTextMap& targetTexts = target.mClasses[englishClass.first];
        pugi::xml_node group = body.append_child("group");
        group.append_attribute("id") = englishClass.first.c_str();
        for (auto& text : englishClass.second)
        {
            // The lookup comes before the placeholder check, so the target map gets an entry for
            // skipped texts too.
            NUtils::NWString& translation = targetTexts[text.first];
            if (IsPlaceholder(text.second))
                continue;
            pugi::xml_node unit = group.append_child("trans-unit");
            unit.append_attribute("id") = text.first.c_str();
            unit.append_child("source").text() = text.second.GetText();
            const std::string targetText = IsPlaceholder(translation) ? "" : translation.GetText();
            // A missing translation still leaves a unit with its source, just without a target.
            // With three English texts, one translated, one untranslated and one a placeholder,
            // the file gets two units and the counts are 1 and 1.
            if (targetText.empty())
            {
                ++needed;
                continue;
            }
            pugi::xml_node targetNode = unit.append_child("target");
            targetNode.append_attribute("state") = "translated";
            targetNode.text() = targetText.c_str();
            ++translated;
        }
    }

    // The header node was added before the body, so the notes stand ahead of the units although
    // the counts are known only now.
    char note[100];
    std::snprintf(note, sizeof(note), "Translated count = %u", translated);
    header.append_child("note").text() = note;
    std::snprintf(note, sizeof(note), "Needs translation count = %u", needed);
    header.append_child("note").text() = note;
    // A file that cannot be written is skipped; the export goes on with the next.
    document.save_file(file.GetFileName().c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
}
} // namespace

void ExportXliffFiles()
{
    using NUtils::NWTranslator;
    std::printf("Updating XLiff files.\n");
    for (int index = NWTranslator::LANG_EN; index < NWTranslator::LANG_COUNT; ++index)
    {
        const auto language = static_cast<NWTranslator::LANG>(index);
        for (const char* module : kModules)
        {
            NWTranslator* translator = NWTranslator::GetTranslator();
            // Held for one module at a time, so other threads can use the translator between two
            // files.
            std::lock_guard<std::recursive_mutex> lock(translator->GetLock());
            translator->Load(module, language);
            translator->mLanguage[NWTranslator::LANG_EN][module];
            translator->mLanguage[language][module];
            // English comes first in the loop and writes no file; its round loads the source texts
            // that the other languages are listed against.
            if (language != NWTranslator::LANG_EN)
                WriteModule(translator, module, language);
        }
    }
    std::printf("Done.\n");
}
