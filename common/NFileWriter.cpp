/*
 * Writes texts through a C stream opened by Open and released by Close or the destructor. The
 * constructor only prepares the path and the fopen mode text, so Write fails until Open has
 * succeeded.
 */
#include "NFileWriter.h"

#include <cstdio>

#include "NFileReader.h"
#include "NPathText.h"

namespace
{
const char* ModeText(NFileWriter::MODE mode)
{
    switch (mode)
    {
    case NFileWriter::MODE_WRITE:
        return "w";
    case NFileWriter::MODE_APPEND:
        return "a";
    case NFileWriter::MODE_WRITE_BINARY:
        break;
    }
    // Reached by MODE_WRITE_BINARY and by a value that matches no enumerator.
    return "wb";
}
} // namespace

NFileWriter::NFileWriter(std::string path, NFileWriter::MODE mode)
    : mPath(NToForwardSlashes(std::move(path))), mFile(nullptr), mMode{}
{
    // The longest mode text, "wb", fills the three bytes together with its terminating zero.
    std::snprintf(mMode, sizeof(mMode), "%s", ModeText(mode));
}

NFileWriter::~NFileWriter()
{
    if (mFile != nullptr)
        std::fclose(mFile);
}

bool NFileWriter::Open()
{
    if (mFile == nullptr && !mPath.empty())
        mFile = std::fopen(mPath.c_str(), mMode);
    return mFile != nullptr;
}

bool NFileWriter::IsOpen() const
{
    return mFile != nullptr;
}

bool NFileWriter::Write(std::string text)
{
    if (mFile == nullptr)
        return false;
    if (std::fwrite(text.data(), 1, text.size(), mFile) < text.size())
    {
        std::printf("Unable to write %s\n", text.c_str());
        return false;
    }
    return true;
}

bool NFileWriter::Close()
{
    if (mFile == nullptr)
        return false;
    const bool closed = std::fclose(mFile) == 0;
    // Cleared even when fclose fails, since the stream is gone either way and the destructor must
    // not close it again.
    mFile = nullptr;
    return closed;
}

bool NFileWriter::FileExists(std::string path)
{
    return NFileReader::FileExists(path.c_str());
}
