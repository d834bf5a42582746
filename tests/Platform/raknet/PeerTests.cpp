/*
 * Runs whole peers against each other on the loopback address and checks what comes out of their
 * receive queues. A test starts its peers, connects one to the port another reports, then polls
 * with WaitForPacket or WaitFor, because a connection and its data take time to arrive. Functions
 * registered for calls write into a Recorded value reached through the user-data pointer, and the
 * test inspects it once the receiving side has been polled. The last test also opens connections
 * with raw ENet hosts on their own threads, to reach a state the peer interface does not produce
 * by itself.
 */
#include "Platform/raknet/RakPeerInterface.h"
#include "tests/Platform/raknet/RakNetTestSupport.h"

#include <atomic>
#include <cstring>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace raknet;
using namespace raknet_test;

namespace
{
// What the registered functions saw, in call order. Entries of names and values share an index;
// timestamps is filled by RecordCall alone and stays empty for calls that RecordOddCall handles.
struct Recorded
{
    std::vector<std::string> names;
    std::vector<uint32_t> values;
    std::vector<uint64_t> timestamps;
};

// The input's size comes in bits, so it is rounded up to bytes for the stream: 32 bits give (32 +
// 7) / 8 = 4 bytes, 33 bits would give 5.
void RecordCall(CallParameters* p)
{
    // The cast is unchecked: whoever registers this function must pass a Recorded as its user
    // data.
    auto* r = static_cast<Recorded*>(p->userData);
    BitStream in(p->input, (p->numberOfBitsOfData + 7) / 8);
    uint32_t v = 0;
    in.ReadUInt32(v);
    r->names.push_back(p->functionName);
    r->values.push_back(v);
    r->timestamps.push_back(p->remoteTimestamp);
}

// A true result means no more than that the attempt has begun. The outcome, a refusal included,
// arrives later as a packet, so callers still have to wait for one. The length passed leaves out
// the terminating zero, and the default password has length 0.
bool Connect(RakPeerInterface& client, RakPeerInterface& server, const char* password = "")
{
    return client.Connect("127.0.0.1", PortOf(server), password, static_cast<int>(std::string(password).size()));
}
} // namespace

TEST(RakPeer, ConnectsOnLoopbackAndCarriesDataBothWays)
{
    // The server is not received from while the client waits for its acceptance, so the handshake
    // has to complete without any call from the server's owner.
    PeerPtr server = StartPeer(4), client = StartPeer(1);
    ASSERT_TRUE(Connect(*client, *server));
    SystemAddress serverSeen, clientSeen;
    ASSERT_TRUE(WaitForPacket(*client, kIdConnectionAccepted, &serverSeen));
    ASSERT_TRUE(WaitForPacket(*server, kIdNewIncomingConnection, &clientSeen));
    EXPECT_EQ(serverSeen.port, PortOf(*server));
    EXPECT_EQ(client->GetGuidFromSystemAddress(serverSeen), server->GetGuid());
    EXPECT_EQ(server->GetGuidFromSystemAddress(clientSeen), client->GetGuid());
    EXPECT_TRUE(client->IsConnected(serverSeen));

    BitStream out;
    // The message ID is the first byte of the payload; WaitForPacket and the receive loops match
    // on it.
    out.WriteUInt8(kIdUserPacket + 3);
    out.WriteUInt32(42);
    ASSERT_TRUE(client->Send(out, kHighPriority, kReliableOrdered, 0, serverSeen, false));
    std::vector<uint8_t> data;
    ASSERT_TRUE(WaitForPacket(*server, kIdUserPacket + 3, nullptr, &data));
    // The 32-bit 42 travels most significant byte first, so the four bytes after the ID are 0, 0,
    // 0, 42.
    EXPECT_EQ(data, (std::vector<uint8_t>{kIdUserPacket + 3, 0, 0, 0, 42}));

    server->CloseConnection(clientSeen, true);
    EXPECT_TRUE(WaitForPacket(*client, kIdDisconnected));
}

// A wrong password is refused with 23 and nothing the client sends gets
// through; a full server refuses with 18.
TEST(RakPeer, RefusesAWrongPasswordAndAFullServer)
{
    // With a single slot, the order of the clients matters: the wrong password must not use the
    // slot up, or the right one would be refused next, and the late client must find it taken.
    PeerPtr server = StartPeer(1);
    server->SetIncomingPassword("secret", 6);
    PeerPtr wrong = StartPeer(1), right = StartPeer(1), late = StartPeer(1);
    // Same length and same first five letters as the real password, so a comparison of lengths or
    // prefixes, or one that ignores case, would let it in.
    ASSERT_TRUE(Connect(*wrong, *server, "secreT"));
    EXPECT_TRUE(WaitForPacket(*wrong, kIdInvalidPassword));
    ASSERT_TRUE(Connect(*right, *server, "secret"));
    EXPECT_TRUE(WaitForPacket(*right, kIdConnectionAccepted));
    ASSERT_TRUE(Connect(*late, *server, "secret"));
    EXPECT_TRUE(WaitForPacket(*late, kIdNoFreeIncomingConnections));
    // Neither refused client may stay in the count.
    EXPECT_TRUE(WaitFor([&] { return server->NumberOfConnections() == 1; }));
}

// Calls reach only registered functions, with their parameters and the
// sender's time on the receiver's clock; an unknown name is an error text.
TEST(RakPeer, RunsRegisteredCallsAndRefusesUnknownNames)
{
    PeerPtr server = StartPeer(2), client = StartPeer(1);
    Recorded recorded;
    server->RegisterFunction("Score", &RecordCall, &recorded);
    ASSERT_TRUE(Connect(*client, *server));
    SystemAddress serverAddress;
    ASSERT_TRUE(WaitForPacket(*client, kIdConnectionAccepted, &serverAddress));
    BitStream params;
    params.WriteUInt32(7);
    uint64_t now = GetTimeMS();
    ASSERT_TRUE(client->Call("Score", &params, kHighPriority, kReliableOrdered, 0, serverAddress, false, &now));
    // Sent after the registered call, reliable and ordered on the same channel 0. Once its error
    // text shows up, the first call has already been through the loop, so recorded can be checked
    // without another wait.
    ASSERT_TRUE(client->Call("Unknown", &params, kHighPriority, kReliableOrdered, 0, serverAddress, false, nullptr));
    std::vector<uint8_t> unknown;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // ReceiveIgnoreRPC hands call packets to the test instead of running them, which lets
            // the test execute them itself and see the returned error text.
            while (Packet* p = server->ReceiveIgnoreRPC())
            {
                if (PacketMessageID(p->data, p->length) == kIdCall)
                {
                    const char* error = server->ExecuteCallPacket(p->data, p->length, p->systemAddress);
                    // The text is copied before the packet is released, so the check does not
                    // depend on how long the returned pointer stays valid.
                    if (error != nullptr)
                        unknown.assign(error, error + std::strlen(error));
                }
                server->DeallocatePacket(p);
            }
            return !unknown.empty();
        }));
    ASSERT_EQ(recorded.names, std::vector<std::string>{"Score"});
    EXPECT_EQ(recorded.values[0], 7u);
    // Both peers live in one process and read one clock, so the sender's time converted to the
    // receiver's clock must land close to the original; a second of slack covers slow machines.
    EXPECT_NEAR(static_cast<double>(recorded.timestamps[0]), static_cast<double>(now), 1000.0);
    EXPECT_NE(std::string(unknown.begin(), unknown.end()).find("'Unknown'"), std::string::npos);
}

TEST(RakPeer, RefusesMalformedCallPackets)
{
    // No connection is needed: the packet is built in memory and given straight to
    // ExecuteCallPacket with the unassigned address as its sender.
    PeerPtr peer = StartPeer(1);
    Recorded recorded;
    peer->RegisterFunction("F", &RecordCall, &recorded);
    BitStream good;
    BitStream params;
    params.WriteUInt32(1);
    WriteCallPacket(good, "F", &params, nullptr);
    std::vector<uint8_t> bytes(good.GetData(), good.GetData() + good.GetNumberOfBytesUsed());
    // Every cut of a good packet is refused; the whole one runs.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_NE(peer->ExecuteCallPacket(bytes.data(), n, kUnassignedSystemAddress), nullptr) << n;
    // An error result is not enough. A cut packet must also be refused before the function runs,
    // otherwise a name would have been recorded.
    EXPECT_TRUE(recorded.names.empty());
    EXPECT_EQ(peer->ExecuteCallPacket(bytes.data(), bytes.size(), kUnassignedSystemAddress), nullptr);
    EXPECT_EQ(recorded.names.size(), 1u);
}

TEST(RakPeer, AnswersUnconnectedPingsWithAPong)
{
    // The pinged peer is never received from, so its answer must go out without its owner's help.
    // No connection is made in either direction.
    PeerPtr a = StartPeer(1), b = StartPeer(1);
    ASSERT_TRUE(a->Ping("127.0.0.1", PortOf(*b)));
    SystemAddress from;
    ASSERT_TRUE(WaitForPacket(*a, kIdPong, &from));
    EXPECT_EQ(from.port, PortOf(*b));
}

namespace
{
// Reads one bit and then 32, 33 in all, so the input spans 5 bytes and the integer's lowest bit is
// alone in the last one. Losing that partial byte would damage the value.
void RecordOddCall(CallParameters* p)
{
    auto* r = static_cast<Recorded*>(p->userData);
    BitStream in(p->input, (p->numberOfBitsOfData + 7) / 8);
    bool first = false;
    uint32_t v = 0;
    in.ReadBit(first);
    in.ReadUInt32(v);
    r->names.push_back(first ? "set" : "clear");
    r->values.push_back(v);
}
} // namespace

// Parameters that end inside a byte reach the function as the sender wrote
// them, the last bits included.
TEST(RakPeer, CarriesCallParametersThatEndInsideAByte)
{
    PeerPtr server = StartPeer(2), client = StartPeer(1);
    Recorded recorded;
    server->RegisterFunction("Odd", &RecordOddCall, &recorded);
    ASSERT_TRUE(Connect(*client, *server));
    SystemAddress serverAddress;
    ASSERT_TRUE(WaitForPacket(*client, kIdConnectionAccepted, &serverAddress));
    // Both values end in a 1 bit, so a dropped last bit shows: 7 would come out as 6. The second
    // also has its top bit set, which checks the edge next to the leading flag.
    for (uint32_t value : {7u, 0x80000001u})
    {
        BitStream params;
        params.WriteBit(true);
        params.WriteUInt32(value);
        ASSERT_TRUE(client->Call("Odd", &params, kHighPriority, kReliableOrdered, 0, serverAddress, false, nullptr));
    }
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // Plain Receive runs the calls it meets, so recorded fills up although the test
            // executes nothing itself. Packets it does return still have to be given back.
            if (Packet* p = server->Receive())
                server->DeallocatePacket(p);
            return recorded.values.size() == 2;
        }));
    EXPECT_EQ(recorded.names, (std::vector<std::string>{"set", "set"}));
    EXPECT_EQ(recorded.values, (std::vector<uint32_t>{7u, 0x80000001u}));
}

// Each peer's thread services the socket whenever its owner stalls, between
// the owner's sends, flushes, receives and releases: every numbered message
// still arrives once and in order on both sides, some sent unflushed (the
// thread sends them), some large enough to be freed rather than pooled.
// The thread-sanitizer build runs this for the transport's locking.
TEST(RakPeer, KeepsOrderWhileItsThreadServicesBetweenTheOwnersCalls)
{
    PeerPtr server = StartPeer(1), client = StartPeer(1);
    ASSERT_TRUE(Connect(*client, *server));
    SystemAddress serverSeen, clientSeen;
    ASSERT_TRUE(WaitForPacket(*client, kIdConnectionAccepted, &serverSeen));
    ASSERT_TRUE(WaitForPacket(*server, kIdNewIncomingConnection, &clientSeen));
    constexpr uint32_t kCount = 300;
    // One direction's progress on each end. sent is both a count and the number of the next
    // message; received is both a count and the number expected next.
    struct Side
    {
        RakPeerInterface* peer;
        SystemAddress other;
        uint32_t sent = 0, received = 0;
        bool inOrder = true;
    } sides[2] = {{client.get(), serverSeen}, {server.get(), clientSeen}};
    // One buffer serves both sides and all messages, and is overwritten right after a send, so
    // Send must be done with the caller's bytes when it returns.
    std::vector<uint8_t> payload(600);
    // The round limit ends the loop if messages are lost, so the counts below fail instead of the
    // test hanging. At three messages a round, 300 are sent within 100 rounds; the rest is time
    // for delivery.
    for (int round = 0; round < 2000 && (sides[0].received < kCount || sides[1].received < kCount); ++round)
    {
        for (Side& s : sides)
        {
            for (int burst = 0; burst < 3 && s.sent < kCount; ++burst, ++s.sent)
            {
                // Every seventh is large: past the pooled size.
                size_t length = s.sent % 7 == 0 ? payload.size() : 5;
                payload[0] = kIdUserPacket + 1;
                // memcpy because the number starts at byte 1, which is not aligned for a uint32_t.
                // Host byte order will do, as both ends run in this process.
                std::memcpy(&payload[1], &s.sent, 4);
                ASSERT_TRUE(s.peer->Send(payload.data(), length, kHighPriority, kReliableOrdered, 0, s.other, false));
            }
            // Rounds 0, 3, 6 and so on leave their messages queued for the peer's thread to send.
            if (round % 3 != 0)
                s.peer->FlushSends();
            while (Packet* p = s.peer->Receive())
            {
                // Connection notices may turn up here too. The length test guards the four bytes
                // read behind the ID.
                if (p->data[0] == kIdUserPacket + 1 && p->length >= 5)
                {
                    uint32_t n = 0;
                    std::memcpy(&n, p->data + 1, 4);
                    // Once false, it stays false. After 0, 1, 2 the next number must be 3, so a
                    // repeated 2 or an early 4 both fail.
                    s.inOrder = s.inOrder && n == s.received;
                    ++s.received;
                }
                s.peer->DeallocatePacket(p);
            }
        }
        // Longer than the threads' sleep: they service meanwhile.
        SleepMS(round % 4 == 0 ? 4 : 1);
    }
    for (const Side& s : sides)
    {
        EXPECT_EQ(s.received, kCount);
        EXPECT_TRUE(s.inOrder);
    }
}

// Peers that open the transport's connection and never say hello, each
// reconnecting at once when it is dropped, must not keep out a client with
// the right password: half-open connections have a small pool of their own
// and a short deadline. Two good clients in turn, while the attack runs.
TEST(RakPeer, HalfOpenPeersReconnectingWhenDroppedDoNotKeepOutAGoodClient)
{
    PeerPtr server = StartPeer(1);
    server->SetIncomingPassword("secret", 6);
    // ENet has to be initialised before the threads create hosts of their own.
    ASSERT_EQ(enet_initialize(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> connects{0};
    std::vector<std::thread> attackers;
    // Read once here, so the threads use a plain number and never touch the server object.
    const unsigned short port = PortOf(*server);
    for (int i = 0; i < 4; ++i)
        attackers.emplace_back(
            [&]
            {
                // No address means a host that only connects outwards; it has one peer, four
                // channels and no bandwidth limit.
                ENetHost* host = enet_host_create(nullptr, 1, 4, 0, 0);
                ENetAddress address;
                enet_address_set_host(&address, "127.0.0.1");
                address.port = port;
                ENetPeer* peer = enet_host_connect(host, &address, 4, 0);
                while (!stop)
                {
                    ENetEvent event;
                    // Waits at most 5 ms for an event, which also bounds how long a quiet thread
                    // takes to notice stop.
                    while (enet_host_service(host, &event, 5) > 0)
                    {
                        if (event.type == ENET_EVENT_TYPE_CONNECT)
                            ++connects;
                        else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                            peer = enet_host_connect(host, &address, 4, 0);
                        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                            enet_packet_destroy(event.packet);
                    }
                    // enet_host_connect gives null when it cannot start an attempt, and no event
                    // follows from that, so the retry has to happen here.
                    if (peer == nullptr)
                        peer = enet_host_connect(host, &address, 4, 0);
                }
                enet_host_destroy(host);
            });
    // The attackers hold what they can before the client comes (the threads
    // must be joined: nothing below returns early).
    EXPECT_TRUE(WaitFor([&] { return connects >= 3; }));
    SleepMS(1000);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        PeerPtr client = StartPeer(1);
        // EXPECT, not ASSERT: a failed ASSERT would return from the test with threads still
        // joinable, and destroying a joinable std::thread ends the process.
        EXPECT_TRUE(Connect(*client, *server, "secret"));
        uint8_t outcome = 0;
        SystemAddress serverSeen;
        // 1600 rounds of 5 ms allow about eight seconds, more than the two of WaitForPacket, and
        // the server's queue is drained along the way. An outcome of 0 means nothing has been
        // decided yet.
        for (int i = 0; i < 1600 && outcome == 0; ++i)
        {
            while (Packet* p = client->Receive())
            {
                if (p->data[0] == kIdConnectionAccepted || p->data[0] == kIdConnectionAttemptFailed ||
                    p->data[0] == kIdNoFreeIncomingConnections)
                {
                    outcome = p->data[0];
                    serverSeen = p->systemAddress;
                }
                client->DeallocatePacket(p);
            }
            while (Packet* p = server->Receive())
                server->DeallocatePacket(p);
            SleepMS(5);
        }
        EXPECT_EQ(outcome, kIdConnectionAccepted);
        if (outcome == kIdConnectionAccepted)
            client->CloseConnection(serverSeen, true);
        // The server has one slot, so the next attempt makes sense only after this client's
        // connection is gone.
        EXPECT_TRUE(WaitFor(
            [&]
            {
                while (Packet* p = server->Receive())
                    server->DeallocatePacket(p);
                return server->NumberOfConnections() == 0;
            }));
    }
    // Must come before the joins, since the threads loop until they see it.
    stop = true;
    for (std::thread& t : attackers)
        t.join();
    // Four threads with one connection each: nine or more connects mean that at least one thread
    // got in three times.
    EXPECT_GT(connects.load(), 8) << "the attackers were dropped and came back";
}
