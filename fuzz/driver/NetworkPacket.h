#pragma once
// What the network targets share: a packet over the input's bytes as the
// transport hands one to the manager (from one peer, its bits counted), and a
// view on a game object observing one component under a scene view ID.
#include "Platform/raknet/RakPeerInterface.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"

#include <cstdint>
#include <vector>

namespace network_input
{
inline raknet::Packet PacketOf(std::vector<uint8_t>& bytes, const char* host = "127.0.0.1", uint16_t port = 40000,
                               uint64_t guid = 7)
{
    raknet::Packet p;
    p.systemAddress = raknet::SystemAddress::Make(host, port);
    p.guid.g = guid;
    p.length = static_cast<uint32_t>(bytes.size());
    p.bitSize = p.length * 8;
    p.data = bytes.data();
    return p;
}

inline NetworkView& AddView(Velto::GameObject& go, NetworkManager& manager, Object& observed, uint32_t sceneID)
{
    NetworkView* view = NewObject<NetworkView>();
    view->Reset();
    go.AttachComponent(*view);
    view->SetManager(&manager);
    view->SetObserved(&observed);
    view->SetViewID(NetworkViewID{0, sceneID, 1});
    return *view;
}
} // namespace network_input
