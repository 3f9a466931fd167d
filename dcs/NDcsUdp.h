#pragma once

#include <memory>

#include "NDcsIo.h"
#include "NDcsUdpClient.h"

// UDP as a link. A device that connects automatically announces itself through it
// to the whole network; in every other case it is a bare pair of streams.
class NDcsUdp : public NDcsIo
{
public:
    static constexpr const char* ANNOUNCEMENT_PORT = "33511";

    explicit NDcsUdp(const NDcsEnvironment& environment);

    // Null when the link makes no announcement.
    const std::shared_ptr<NDcsUdpClient>& GetClient() const { return mClient; }
    // The announcement gives the own address; the connection writes it here too.
    void SetAddress(const std::string& address) { mEnvironment.mAddress = address; }

private:
    std::shared_ptr<NDcsUdpClient> mClient;
};
