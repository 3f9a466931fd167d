#pragma once

#include <cstdio>
#include <string>

// Writes texts to one file in a chosen open mode.
class NFileWriter
{
public:
    enum MODE
    {
        MODE_WRITE = 0,        // "w": created or truncated
        MODE_WRITE_BINARY = 1, // "wb": created or truncated
        MODE_APPEND = 2        // "a"
    };

    // Backslashes in the path become slashes. Nothing is opened yet.
    NFileWriter(std::string path, NFileWriter::MODE mode = MODE_WRITE_BINARY);
    virtual ~NFileWriter();

    NFileWriter(const NFileWriter&) = delete;
    NFileWriter& operator=(const NFileWriter&) = delete;

    // Opens the file when the path is not empty; true when it is open.
    bool Open();
    bool IsOpen() const;

    // Writes the text's bytes when open, otherwise does nothing. A short write
    // prints "Unable to write <text>" on standard output. False when not open or
    // short.
    bool Write(std::string text);
    // Closes the file; false when it was not open or its buffered bytes could not
    // be written out (a full disk often shows only here).
    bool Close();

    // True when the path names any existing entry (file or folder), links followed.
    static bool FileExists(std::string path);

private:
    std::string mPath;
    FILE* mFile;
    char mMode[3];
};
