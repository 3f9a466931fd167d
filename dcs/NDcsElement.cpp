#include "NDcsElement.h"

const char NDcsElement::mStartOfMessage = 0x1C;
const char NDcsElement::mEndOfMessage = 0x1D;
const char NDcsElement::mCRC = 0x1E;
const char NDcsElement::mESC = 0x1B;
const char* const NDcsElement::mEOL = "\r\n";

namespace
{
const char SUB = 0x1A;
} // namespace

NDcsElement::~NDcsElement() = default;

std::string NDcsElement::Trim(const std::string& text)
{
    return std::string(TrimView(text));
}

std::string NDcsElement::RemoveSpecialChars(const std::string& text)
{
    // Every byte is written and the end moves past the kept ones only: a
    // received job is thousands of bytes, a handful of them framing.
    std::string result(text.size(), '\0');
    char* end = result.data();
    for (const char c : text)
    {
        *end = c;
        end += c != mStartOfMessage && c != mEndOfMessage && c != mCRC && c != SUB;
    }
    while (end != result.data() && end[-1] == '\0')
        --end;
    result.resize(static_cast<std::size_t>(end - result.data()));
    return result;
}

unsigned int NDcsElement::Split(const std::string& text, const std::string& delimiters, std::vector<std::string>& list)
{
    list.clear();
    if (delimiters == ";")
    {
        ForEachSemicolonPiece(text, [&list](std::string_view piece) { list.emplace_back(piece); });
        return static_cast<unsigned int>(list.size());
    }
    const std::string trimmed = Trim(text);
    std::size_t start = 0;
    while (start < trimmed.size())
    {
        std::size_t cut = trimmed.find_first_of(delimiters, start);
        if (cut == std::string::npos)
            cut = trimmed.size();
        if (cut > start)
            list.push_back(trimmed.substr(start, cut - start));
        start = cut + 1;
    }
    return static_cast<unsigned int>(list.size());
}
