// A checksummed setup file read straight from its bytes: whatever the bytes, the quick
// reading either leaves the file to the XML parser or gives exactly what the parser's
// reading gives (entries, checksum and the "crc" element's text).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "NDynamicSetupFile.h"
#include "NDynamicSetupGroup.h"
#include "XMLNode.h"

namespace
{
bool SameText(const char* a, uint32_t aSize, const char* b, uint32_t bSize)
{
    if ((a == nullptr) != (b == nullptr))
        return false;
    return a == nullptr || (aSize == bSize && std::memcmp(a, b, aSize) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnterScratchFolder();
    // The bytes as a string: the reading looks at the NUL after them.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* bytes = text.c_str();
    // A small limit as well as the store's, so that refusals for depth are reached too.
    for (const unsigned maxDepth : {3u, NDynamicSetupFile::MAX_DEPTH})
    {
        std::vector<NDynamicSetupGroup::FileEntry> scanned;
        uint32_t scannedSum = 0;
        NDynamicSetupGroup::FileCheck check{};
        if (!NDynamicSetupGroup::ScanElements(bytes, size, maxDepth, scanned, scannedSum, check))
            continue;
        const XMLNode document = XMLNode::openFileHelper(InputAsFile(data, size).c_str());
        const XMLNode root = document.getChildNode("root");
        std::vector<NDynamicSetupGroup::FileEntry> parsed;
        uint32_t parsedSum = 0;
        if (root.isEmpty() || !NDynamicSetupGroup::ReadElements(root, maxDepth, parsed, parsedSum))
            std::abort();
        if (parsed.size() != scanned.size() || parsedSum != scannedSum)
            std::abort();
        for (std::size_t i = 0; i < parsed.size(); ++i)
        {
            if (!SameText(parsed[i].mName, parsed[i].mNameSize, scanned[i].mName, scanned[i].mNameSize) ||
                !SameText(parsed[i].mText, parsed[i].mTextSize, scanned[i].mText, scanned[i].mTextSize) ||
                parsed[i].mEnd != scanned[i].mEnd)
                std::abort();
        }
        const XMLNode crc = document.getChildNode("crc");
        const char* crcText = crc.getText();
        if (crc.isEmpty() == check.mPresent ||
            !SameText(crcText, crcText != nullptr ? static_cast<uint32_t>(std::strlen(crcText)) : 0u, check.mText,
                      check.mTextSize))
            std::abort();
    }
    return 0;
}
