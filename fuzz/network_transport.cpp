// What a hostile peer sends below the network manager's messages. A
// transport peer listens on loopback with a password and the NAT
// punch-through client attached; the input is a run of pieces, each a head
// byte and up to 63 bytes (the low six bits of the head; a length past the
// input takes what is left). The head's top two bits pick the route:
// 0: a datagram to the peer's socket (a ping when it has the ping's form);
// 1: a message on the attacker's transport connection, channel 0 (the
// handshake: hello, accept and refusal behind a zero byte; anything else
// once accepted; a NAT introduction has its address pinned to loopback so
// nothing leaves the machine); 2: a packet as the connection tester's peer
// hands it to the test; 3: a NAT message to a network manager that uses NAT.
// Each input starts on a fresh connection, and the attacker reconnects
// whenever the peer refused or dropped it. Nothing crashes; the peer never counts more connections than it
// takes, and answers within the input's time.
#include "Platform/raknet/Plugins.h"
#include "Platform/raknet/RakPeerInterface.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/online/network/ConnectionTester.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/NetworkPacket.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct World
{
    raknet::RakPeerInterface* peer = nullptr;
    raknet::NatPunchthroughClient punchthrough;
    unsigned short port = 0;
    ENetHost* attacker = nullptr;
    ENetPeer* link = nullptr;
    bool linked = false;
    int socket = -1;
    sockaddr_in target{};
    NetworkManager* manager = nullptr;
    ConnectionTester* tester = nullptr;
};

World* Start()
{
    static World* world = []() -> World*
    {
        StartObjectModelClasses();
        if (enet_initialize() != 0)
            return nullptr;
        auto* w = new World();
        w->peer = raknet::CreatePeer();
        if (!w->peer->Startup(2, 1, 0))
            return nullptr;
        w->peer->SetIncomingPassword("pw", 2);
        w->peer->AttachPlugin(&w->punchthrough);
        w->port = w->peer->GetInternalID().port;
        w->attacker = enet_host_create(nullptr, 1, 8, 0, 0);
        w->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        w->target.sin_family = AF_INET;
        w->target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        w->target.sin_port = htons(w->port);
        w->manager = NewObject<NetworkManager>();
        w->manager->Reset();
        w->manager->SetDebugLevel(-1);
        w->manager->SetUseNat(true);
        // The tester's own peer aims at a port nobody answers on loopback.
        w->tester = new ConnectionTester(*w->manager, raknet::SystemAddress::Make("127.0.0.1", 9), 2);
        if (w->attacker == nullptr || w->socket < 0)
            return nullptr;
        return w;
    }();
    return world;
}

// Services both ends for a few rounds; the peer as its owner does.
void Pump(World& w, int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        ENetEvent event;
        while (enet_host_service(w.attacker, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                w.linked = true;
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
            {
                w.linked = false;
                w.link = nullptr;
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        while (raknet::Packet* p = w.peer->Receive())
            w.peer->DeallocatePacket(p);
        uint8_t answer[64];
        while (recv(w.socket, answer, sizeof(answer), 0) > 0)
        {
        }
    }
}

// A fresh transport connection when the last one is gone or was settled.
void EnsureLink(World& w)
{
    if (w.link != nullptr && w.linked)
        return;
    if (w.link == nullptr)
    {
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = w.port;
        w.link = enet_host_connect(w.attacker, &address, 8, 0);
    }
    for (int i = 0; i < 200 && w.link != nullptr && !w.linked; ++i)
    {
        Pump(w, 1);
        if (!w.linked)
            usleep(50);
    }
}

raknet::Packet PacketOf(std::vector<uint8_t>& bytes)
{
    return network_input::PacketOf(bytes, "127.0.0.1", 9, 11);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = Start();
    if (world == nullptr)
        __builtin_trap();
    World& w = *world;
    // Each input begins with a connection of its own.
    if (w.link != nullptr)
    {
        enet_peer_disconnect_now(w.link, 0);
        w.link = nullptr;
        w.linked = false;
        Pump(w, 1);
    }
    for (size_t at = 0; at < size;)
    {
        const uint8_t head = data[at++];
        size_t n = head & 63;
        n = n < size - at ? n : size - at;
        std::vector<uint8_t> bytes(data + at, data + at + n);
        at += n;
        switch (head >> 6)
        {
            case 0:
                sendto(w.socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&w.target),
                       sizeof(w.target));
                Pump(w, 2);
                break;
            case 1:
            {
                if (bytes.empty())
                    break;
                // An introduction's address (the complemented IPv4 after the
                // initiator byte) is always loopback's.
                if (bytes[0] == raknet::kIdNatIntroduction && bytes.size() >= 6)
                {
                    const uint32_t loopback = ~htonl(INADDR_LOOPBACK);
                    std::memcpy(&bytes[2], &loopback, 4);
                }
                EnsureLink(w);
                if (w.link == nullptr || !w.linked)
                    break;
                enet_peer_send(w.link, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
                enet_host_flush(w.attacker);
                Pump(w, 3);
                break;
            }
            case 2:
            {
                if (bytes.empty())
                    break;
                raknet::Packet p = PacketOf(bytes);
                w.tester->HandlePacket(p);
                break;
            }
            default:
            {
                if (bytes.empty())
                    break;
                raknet::Packet p = PacketOf(bytes);
                w.manager->HandleMessage(&p);
                break;
            }
        }
    }
    Require(w.peer->NumberOfConnections() <= w.peer->GetMaximumNumberOfPeers());
    return 0;
}
