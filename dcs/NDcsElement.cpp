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
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string NDcsElement::TrimFront(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string NDcsElement::RemoveSpecialChars(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
    {
        if (c != mStartOfMessage && c != mEndOfMessage && c != mCRC && c != SUB)
            result.push_back(c);
    }
    while (!result.empty() && result.back() == '\0')
        result.pop_back();
    return result;
}

unsigned int NDcsElement::Split(const std::string& text, const std::string& delimiters, std::vector<std::string>& list)
{
    const std::string trimmed = Trim(text);
    list.clear();
    if (delimiters == ";")
    {
        const std::size_t last = trimmed.find_last_not_of(';');
        if (last == std::string::npos)
        {
            list.assign(2, std::string());
            return 2;
        }
        std::size_t start = 0;
        for (;;)
        {
            const std::size_t cut = trimmed.find(';', start);
            if (cut == std::string::npos || cut > last)
            {
                list.push_back(trimmed.substr(start, last + 1 - start));
                break;
            }
            list.push_back(trimmed.substr(start, cut - start));
            start = cut + 1;
        }
        if (last + 1 < trimmed.size())
            list.emplace_back();
        return static_cast<unsigned int>(list.size());
    }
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
