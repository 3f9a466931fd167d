// A translation file of one module, as a translator or a stick may deliver it, read
// into the French table and looked up for every registered text.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "FuzzInput.h"
#include "NWClassID.h"
#include "NWString.h"
#include "NWStringID.h"
#include "NWTranslator.h"

using NUtils::NWTranslator;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchFolder();
    static const NUtils::NWClassID owner("M", "C");
    static const char* const ids[] = {"T", "U", "EMPTY"};
    NWTranslator* translator = NWTranslator::GetTranslator();
    {
        std::lock_guard<std::recursive_mutex> lock(translator->GetLock());
        NUtils::NWTranslatorClassMap& english = translator->mLanguage[NWTranslator::LANG_EN]["M"];
        english.mClasses["C"]["T"].SetText("Hello");
        english.mClasses["C"]["U"].SetText("A <%NAME%> text");
        english.mClasses["C"]["EMPTY"].SetText("");
        english.mLoaded = true;
        // Read again for every input, as a first start would.
        translator->mLanguage[NWTranslator::LANG_FR].erase("M");
    }
    std::filesystem::create_directories("lang");
    std::ofstream("lang/M.fr.xliff", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    for (const char* id : ids)
        translator->GetText(NUtils::NWStringID(&owner, id), NWTranslator::LANG_FR);
    return 0;
}
