/*
 * Decides at construction, from role and connection kind, whether the link listens, connects out
 * or holds no TCP object, and starts the chosen side at once. The stream getters hand out the
 * server's pair when there is a server, otherwise the link's own pair, which is also the one the
 * client is connected with. A server and a client do not exist together.
 */
#include "NDcsTcp.h"

#include <cstdio>

#include "NWException.h"

namespace
{
enum class TcpPart
{
    NONE,
    SERVER,
    CLIENT
};

// Role 0 is the device and any other role counts as the host. Kinds 3 and 4 make the device
// listen, kind 5 swaps the sides: role 0 with kind 5 gives CLIENT.
TcpPart PartOf(int role, int kind)
{
    const bool device = role == 0;
    switch (kind)
    {
    case 3:
    case 4:
        return device ? TcpPart::SERVER : TcpPart::CLIENT;
    case 5:
        return device ? TcpPart::CLIENT : TcpPart::SERVER;
    default:
        return TcpPart::NONE;
    }
}
} // namespace

NDcsTcp::NDcsTcp(const NDcsEnvironment& environment) : NDcsIo(environment)
{
    const TcpPart part = PartOf(mEnvironment.mRoleType, mEnvironment.mConnectionType);
    if (part == TcpPart::SERVER)
    {
        std::printf("Create NDcsTcpServer for %s : %s\n", mEnvironment.mAddress.c_str(), mEnvironment.mPort.c_str());
        // A device serves its lab host only; the host role serves whichever device connects.
        const std::string host = mEnvironment.mRoleType == 0 ? mEnvironment.mHostAddress : std::string();
        mServer = std::make_shared<NDcsTcpServer>(mEnvironment.mAddress, mEnvironment.mPort, host);
        mServer->Open();
        mServer->Resume();
    }
    else if (part == TcpPart::CLIENT)
    {
        std::printf("Create NDcsTcpClient for %s %s\n", mEnvironment.mAddress.c_str(), mEnvironment.mPort.c_str());
        mClient = std::make_shared<NDcsTcpClient>(mEnvironment.mAddress, mEnvironment.mPort);
        try
        {
            mClient->Connect("DCS_Tcp_Client", mInputStream, mOutputStream);
        }
        catch (const NUtils::NWException& e)
        {
            std::printf("Unable to open tcp client because of %s\n", e.GetStringTranslatedForUI().c_str());
            // Rethrowing ends the constructor, so no link object comes into being and ~NDcsTcp
            // does not run.
            throw;
        }
    }
}

NDcsTcp::~NDcsTcp()
{
    std::printf("~NDcsTcp()\n");
}

bool NDcsTcp::HasConnection() const
{
    return !mServer || mServer->CountOpenConnections() > 0;
}

std::shared_ptr<NUtils::NInputStream> NDcsTcp::GetInputStream()
{
    return mServer ? mServer->GetInputStream() : mInputStream;
}

std::shared_ptr<NUtils::NOutputStream> NDcsTcp::GetOutputStream()
{
    return mServer ? mServer->GetOutputStream() : mOutputStream;
}
