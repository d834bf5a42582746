/*
 * Starts peers for the transport's tests and polls them until a condition holds or the time is up.
 */
#include "tests/Platform/raknet/RakNetTestSupport.h"

#include <gtest/gtest.h>

namespace raknet_test
{
// EXPECT is needed here, as ASSERT works only in functions returning void.
PeerPtr StartPeer(unsigned short maxConnections)
{
    PeerPtr peer(raknet::CreatePeer());
    EXPECT_TRUE(peer->Startup(maxConnections, 1, 0));
    return peer;
}

unsigned short PortOf(raknet::RakPeerInterface& peer)
{
    return peer.GetInternalID().port;
}

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 400; ++i)
    {
        if (done())
            return true;
        raknet::SleepMS(5);
    }
    // One last look after the final sleep; 400 rounds of 5 ms make the two seconds.
    return done();
}

bool WaitForPacket(raknet::RakPeerInterface& peer, uint8_t id, raknet::SystemAddress* sender,
                   std::vector<uint8_t>* data)
{
    return WaitFor(
        [&]
        {
            while (raknet::Packet* p = peer.Receive())
            {
                bool match = p->data[0] == id;
                if (match && sender != nullptr)
                    *sender = p->systemAddress;
                if (match && data != nullptr)
                    data->assign(p->data, p->data + p->length);
                // Sender and data are copied before this release. Packets behind the match stay
                // queued for the next wait.
                peer.DeallocatePacket(p);
                if (match)
                    return true;
            }
            return false;
        });
}
} // namespace raknet_test
