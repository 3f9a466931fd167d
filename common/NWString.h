#pragma once

#include <string>

namespace NUtils
{

// One stored text. Either an owned heap copy or a pointer to a text that lives for the
// whole run (NO_TEXT). New table entries point to NO_TEXT, which lets the translator tell
// "never defined" from a defined text by the pointer itself.
class NWString
{
public:
    static const char NO_TEXT[];

    // Points to NO_TEXT, not owned.
    NWString();
    // An owned, normalised copy; a null text is a programming error (std::invalid_argument).
    explicit NWString(const char* text);
    NWString(const NWString& other);
    NWString& operator=(const NWString& other);
    virtual ~NWString();

    // Normalises and stores an owned copy.
    void SetText(std::string text);
    const char* GetText() const { return mText; }

    // CR LF pairs, then remaining LFs, become one blank each; a lone CR stays.
    static void ChangeNewLineToSpace(std::string& text);
    // ChangeNewLineToSpace, then blanks (0x20 only) removed at the end and at the start.
    static std::string Normalize(std::string text);

private:
    void Release();
    void StoreCopy(const std::string& normalised);

    const char* mText;
    bool mOwned;
};

} // namespace NUtils
