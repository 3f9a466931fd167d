/*
 * Reads a file through a C stream that the object owns from Open until its destructor. GetLine and
 * ToString share the stream position, so ToString after some GetLine calls returns only the rest.
 */
#include "NFileReader.h"

#include <sys/stat.h>

#include "NPathText.h"

NFileReader::NFileReader(std::string path, NFileReader::MODE mode)
    : mPath(NToForwardSlashes(std::move(path))), mMode((mode & MODE_BINARY) != 0 ? "rb" : "r"), mFile(nullptr)
{
}

NFileReader::~NFileReader()
{
    if (mFile != nullptr)
        std::fclose(mFile);
}

bool NFileReader::Open()
{
    // A repeated Open keeps the stream and its position.
    if (mFile == nullptr && !mPath.empty())
        mFile = std::fopen(mPath.c_str(), mMode.c_str());
    return mFile != nullptr;
}

bool NFileReader::IsOpen() const
{
    return mFile != nullptr;
}

bool NFileReader::IsEndOfFile() const
{
    return mFile == nullptr || std::feof(mFile) != 0;
}

std::string NFileReader::GetLine()
{
    std::string line;
    if (mFile == nullptr)
        return line;
    // An int, because EOF must stay distinct from the byte 0xFF.
    int byte;
    while ((byte = std::fgetc(mFile)) != EOF)
    {
        line += static_cast<char>(byte);
        if (byte == '\n')
            break;
    }
    // The "\n" goes first, which exposes the "\r" of a "\r\n" ending; "ab\r\n" gives "ab", while
    // "ab\r\r\n" keeps one "\r".
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string NFileReader::ToString()
{
    std::string text;
    if (mFile == nullptr)
        return text;
    char block[65536];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof(block), mFile)) > 0)
        text.append(block, count);
    return text;
}

bool NFileReader::FileExists(const char* path)
{
    if (path == nullptr)
        return false;
    struct stat info
    {
    };
    return stat(NToForwardSlashes(path).c_str(), &info) == 0;
}
