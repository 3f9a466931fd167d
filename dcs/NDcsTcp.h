#pragma once

#include <memory>

#include "NDcsIo.h"
#include "NDcsTcpClient.h"
#include "NDcsTcpServer.h"

// TCP as a link. By role and connection kind it listens (device: Auto-Connect and
// Local; host: Remote), connects out (device: Remote; host: Auto-Connect and Local)
// or holds no TCP object at all.
class NDcsTcp : public NDcsIo
{
public:
    explicit NDcsTcp(const NDcsEnvironment& environment);
    ~NDcsTcp() override;

    // With a server: whether a peer is connected; otherwise true.
    bool HasConnection() const override;
    std::shared_ptr<NUtils::NInputStream> GetInputStream() override;
    std::shared_ptr<NUtils::NOutputStream> GetOutputStream() override;

    const std::shared_ptr<NDcsTcpClient>& GetClient() const { return mClient; }
    const std::shared_ptr<NDcsTcpServer>& GetServer() const { return mServer; }

private:
    std::shared_ptr<NDcsTcpClient> mClient;
    std::shared_ptr<NDcsTcpServer> mServer;
};
