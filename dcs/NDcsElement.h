#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text helpers and framing bytes shared by every part of a DCS message.
class NDcsElement
{
public:
    static const char mStartOfMessage; // FS
    static const char mEndOfMessage;   // GS
    static const char mCRC;            // RS, ends the record block before the CRC record
    static const char mESC;            // escapes control bytes inside binary trace texts
    static const char* const mEOL;     // CR LF

    virtual ~NDcsElement();

    // Only the space character counts as blank: tabs, CR and LF stay.
    static std::string Trim(const std::string& text);
    // The same part of the text, not copied.
    static std::string_view TrimView(std::string_view text)
    {
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos)
            return std::string_view();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
    // Drops every FS, RS, GS and SUB, then the NUL bytes at the end.
    static std::string RemoveSpecialChars(const std::string& text);
    // Cuts the trimmed text at each delimiter character. With exactly ";" empty
    // fields count ("a;;b" gives three) but a run of trailing semicolons gives one
    // empty field, and an empty text gives two; with other delimiters empty pieces
    // are dropped.
    static unsigned int Split(const std::string& text, const std::string& delimiters, std::vector<std::string>& list);
    // Hands each piece of the trimmed text, cut at ";" as Split cuts it, to
    // piece in order, without copying it.
    template <class Piece>
    static void ForEachSemicolonPiece(std::string_view text, Piece piece)
    {
        const std::string_view trimmed = TrimView(text);
        const std::size_t last = trimmed.find_last_not_of(';');
        if (last == std::string_view::npos)
        {
            piece(std::string_view());
            piece(std::string_view());
            return;
        }
        for (std::size_t start = 0;;)
        {
            const std::size_t cut = trimmed.find(';', start);
            if (cut == std::string_view::npos || cut > last)
            {
                piece(trimmed.substr(start, last + 1 - start));
                break;
            }
            piece(trimmed.substr(start, cut - start));
            start = cut + 1;
        }
        if (last + 1 < trimmed.size())
            piece(std::string_view());
    }
};
