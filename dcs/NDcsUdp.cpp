#include "NDcsUdp.h"

NDcsUdp::NDcsUdp(const NDcsEnvironment& environment) : NDcsIo(environment)
{
    if (mEnvironment.mRoleType != 0 || mEnvironment.mConnectionType != 3)
        return;
    mClient = std::make_shared<NDcsUdpClient>("", ANNOUNCEMENT_PORT);
    mClient->Connect("DCS_Udp_Client", mInputStream, mOutputStream);
    // A socket that could not broadcast leaves no working announcement.
    const auto connections = mClient->GetConnections();
    if (connections.empty() || connections.front()->GetSocket() < 0)
        mClient.reset();
}
