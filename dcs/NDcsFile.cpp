/*
 * Reads a job file whole and in binary mode, then puts it into the input stream in one call, so
 * its bytes wait there like those of any other link.
 */
#include "NDcsFile.h"

#include "NFileReader.h"
#include "NLog.h"
#include "NStreamTransfer.h"

NDcsFile::NDcsFile(const NDcsEnvironment& environment) : NDcsIo(environment) {}

void NDcsFile::Read(const std::string& path)
{
    NFileReader reader(path, NFileReader::MODE_BINARY);
    if (!reader.Open())
        return;
    const std::string content = reader.ToString();
    if (!NUtils::PutIntoStream(*mInputStream, content.data(), content.size()))
        NLog::Log("DcsFile", NLog::LOG_DCS, NLog::LOG_ERROR,
                  "The job file %s holds more than the %zu bytes a packet may hold: not read", path.c_str(),
                  MAX_MESSAGE_BYTES);
}
