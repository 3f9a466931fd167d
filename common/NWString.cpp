/*
 * Keeps one text either as an owned, normalised heap copy or as a borrowed pointer, with mOwned
 * deciding whether Release frees it. Text given to SetText passes through Normalize and StoreCopy,
 * so owned texts share one form and can be compared.
 */
#include "NWString.h"

#include <cstring>
#include <stdexcept>

namespace NUtils
{

const char NWString::NO_TEXT[] = "(NO MESSAGE DEFINED)";

NWString::NWString() : mText(NO_TEXT), mOwned(false) {}

NWString::NWString(const char* text) : mText(NO_TEXT), mOwned(false)
{
    if (text == nullptr)
        throw std::invalid_argument("NWString: null text");
    SetText(text);
}

NWString::NWString(const NWString& other) : mText(NO_TEXT), mOwned(false)
{
    *this = other;
}

NWString& NWString::operator=(const NWString& other)
{
    if (this == &other)
        return *this;
    if (other.mOwned)
    {
        SetText(other.mText);
    }
    else
    {
        // Sharing the pointer keeps NO_TEXT recognisable by its address, which a copied text would
        // lose.
        Release();
        mText = other.mText;
        mOwned = false;
    }
    return *this;
}

NWString::~NWString()
{
    Release();
}

void NWString::SetText(std::string text)
{
    StoreCopy(Normalize(std::move(text)));
}

void NWString::Release()
{
    if (mOwned)
        delete[] mText;
    mText = NO_TEXT;
    mOwned = false;
}

void NWString::StoreCopy(const std::string& normalised)
{
    char* copy = new char[normalised.size() + 1];
    std::memcpy(copy, normalised.c_str(), normalised.size() + 1);
    // The old text goes only after the allocation succeeded, so a failing new leaves the object
    // unchanged.
    Release();
    mText = copy;
    mOwned = true;
}

void NWString::ChangeNewLineToSpace(std::string& text)
{
    // Pairs go first, else the LF alone would be replaced and its CR stay behind.
    for (std::size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos))
        text.replace(pos, 2, " ");
    for (char& c : text)
    {
        if (c == '\n')
            c = ' ';
    }
}

std::string NWString::Normalize(std::string text)
{
    ChangeNewLineToSpace(text);
    const std::size_t last = text.find_last_not_of(' ');
    // Nothing but blanks, or nothing at all, gives an empty text.
    if (last == std::string::npos)
        return std::string();
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace NUtils
