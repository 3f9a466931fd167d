#pragma once

#include <string>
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
    // Without leading spaces; trailing ones stay.
    static std::string TrimFront(const std::string& text);
    // Drops every FS, RS, GS and SUB, then the NUL bytes at the end.
    static std::string RemoveSpecialChars(const std::string& text);
    // Cuts the trimmed text at each delimiter character. With exactly ";" empty
    // fields count ("a;;b" gives three) but a run of trailing semicolons gives one
    // empty field, and an empty text gives two; with other delimiters empty pieces
    // are dropped.
    static unsigned int Split(const std::string& text, const std::string& delimiters, std::vector<std::string>& list);
};
