#pragma once
// Loopback peers for the transport's tests: started on any port, polled in
// short bounded loops.
#include "Platform/raknet/RakPeerInterface.h"

#include <functional>
#include <memory>

namespace raknet_test
{
struct PeerDeleter
{
    void operator()(raknet::RakPeerInterface* p) const { raknet::DestroyPeer(p); }
};
using PeerPtr = std::unique_ptr<raknet::RakPeerInterface, PeerDeleter>;

PeerPtr StartPeer(unsigned short maxConnections);
unsigned short PortOf(raknet::RakPeerInterface& peer);

// Polls until the predicate holds, at most about two seconds.
bool WaitFor(const std::function<bool()>& done);

// Receives from the peer until a packet with the ID arrives (others are
// given back); copies its sender. False after about two seconds.
bool WaitForPacket(raknet::RakPeerInterface& peer, uint8_t id, raknet::SystemAddress* sender = nullptr,
                   std::vector<uint8_t>* data = nullptr);
} // namespace raknet_test
