#pragma once

#include <cstddef>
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
    // The most bytes a peer may have waiting unread in a link's input stream: a peer
    // sends one packet and waits for its confirmation, and the largest packet a host
    // sends, a job with six unevenly spaced traces (frame and two shelf traces of
    // both eyes) of 10,000 points each as decimal text, is about 720 KB. A peer past
    // this is not speaking the protocol: its TCP connection is ended, and on a serial
    // line or UDP the bytes are dropped.
    static constexpr std::size_t MAX_MESSAGE_BYTES = 2 * 1024 * 1024;

    // An input stream bounded to MAX_MESSAGE_BYTES, as every DCS link receives into.
    static std::shared_ptr<NUtils::NInputStream> NewInputStream();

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
