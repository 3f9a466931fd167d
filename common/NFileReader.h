#pragma once

#include <cstdio>
#include <string>

// Reads one file as lines or as a whole text. A reader that could not open its
// file gives empty texts.
class NFileReader
{
public:
    // A bit set: MODE_BINARY opens with "rb", anything without it with "r".
    enum MODE
    {
        MODE_TEXT = 0,
        MODE_BINARY = 4
    };

    // Backslashes in the path become slashes. Nothing is opened yet.
    NFileReader(std::string path, NFileReader::MODE mode);
    virtual ~NFileReader();

    NFileReader(const NFileReader&) = delete;
    NFileReader& operator=(const NFileReader&) = delete;

    // Opens the file when the path is not empty; true when it is open.
    bool Open();
    bool IsOpen() const;
    // True without an open file, or once a read has met the end of the file.
    // Tells an empty line from the end of the file after GetLine.
    bool IsEndOfFile() const;

    // The next line without its "\n" or "\r\n" (a last "\r" without "\n" is
    // dropped too); empty at the end of the file.
    std::string GetLine();
    // Every byte from the current position to the end, zero bytes included.
    std::string ToString();

    // True when the path names any existing entry (file or folder), links followed.
    static bool FileExists(const char* path);

private:
    std::string mPath;
    std::string mMode;
    FILE* mFile;
};
