#pragma once

#include <memory>
#include <string>

#include "NDcsEnvironment.h"
#include "NInputStream.h"
#include "NOutputStream.h"

// A DCS byte link: received bytes wait in the input stream, bytes written into the
// output stream are sent by the link's transport.
class NDcsIo
{
public:
    explicit NDcsIo(const NDcsEnvironment& environment);
    virtual ~NDcsIo();

    NDcsIo(const NDcsIo&) = delete;
    NDcsIo& operator=(const NDcsIo&) = delete;

    // Nothing for links other than a file.
    virtual void Read(const std::string& path);
    virtual bool HasConnection() const;
    virtual std::shared_ptr<NUtils::NInputStream> GetInputStream();
    virtual std::shared_ptr<NUtils::NOutputStream> GetOutputStream();

    const NDcsEnvironment& GetEnvironment() const { return mEnvironment; }

protected:
    NDcsEnvironment mEnvironment;
    std::shared_ptr<NUtils::NInputStream> mInputStream;
    std::shared_ptr<NUtils::NOutputStream> mOutputStream;
};
