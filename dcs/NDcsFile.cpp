#include "NDcsFile.h"

#include "NFileReader.h"
#include "NStreamTransfer.h"

NDcsFile::NDcsFile(const NDcsEnvironment& environment) : NDcsIo(environment) {}

void NDcsFile::Read(const std::string& path)
{
    NFileReader reader(path, NFileReader::MODE_BINARY);
    if (!reader.Open())
        return;
    const std::string content = reader.ToString();
    NUtils::PutIntoStream(*mInputStream, content.data(), content.size());
}
