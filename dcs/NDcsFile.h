#pragma once

#include "NDcsIo.h"

// A local job file as a link: Read puts the file's bytes into the input stream.
class NDcsFile : public NDcsIo
{
public:
    explicit NDcsFile(const NDcsEnvironment& environment);

    // A file that cannot be opened adds nothing.
    void Read(const std::string& path) override;
};
