/*
 * Feeds malformed, forged and excessive messages to real network managers and checks that their
 * state does not change or stays within a fixed share per player. Hand-built packets go straight
 * into HandleMessage through Deliver, without passing a socket. The tests of the shares connect a
 * server and a client instead and pump both until the expected count is reached. Log lines are
 * part of the checked result, so a capture has to begin after the set-up whose lines must not be
 * counted.
 */
#include "Platform/raknet/RakPeerInterface.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

using namespace network_test;

namespace
{
struct Crafted
{
    const char* what;
    std::vector<uint8_t> bytes;
    // It is matched as a case-sensitive substring, so it may leave out the parts that vary.
    const char* logged; // a part of the one line it logs
};

std::vector<uint8_t> CallPacket(const char* name, bool cut)
{
    raknet::BitStream params, out;
    params.WriteInt32(1);
    raknet::WriteCallPacket(out, name, &params, nullptr);
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    // Takes three bytes off the end, one fewer than the packet's only parameter fills, so the call
    // is short but not empty.
    if (cut)
        bytes.resize(bytes.size() - 3);
    return bytes;
}

// The packet only points into the bytes, which are this function's own copy and live until
// HandleMessage has returned. The sender is a fixed address, not one taken from a connection,
// which makes it a stranger to the manager.
void Deliver(NetworkManager& manager, std::vector<uint8_t> bytes)
{
    raknet::Packet packet;
    packet.systemAddress = raknet::SystemAddress::Make("127.0.0.1", 40000);
    packet.length = static_cast<uint32_t>(bytes.size());
    // The size is given in bytes and in bits and both have to agree: 5 bytes are 40 bits.
    packet.bitSize = packet.length * 8;
    packet.data = bytes.data();
    manager.HandleMessage(&packet);
}
} // namespace

// What a stranger sends a running server: each packet is dropped with one
// log line and changes nothing; no call but a registered one runs.
TEST(NetworkHostileInput, DropsMalformedPacketsWithOneLine)
{
    Peer server;
    ASSERT_EQ(server.manager->InitializeServer(4, 0), 0);
    server.manager->SetDebugLevel(0);
    // The first byte is the message ID, and numbers follow with the highest byte first.
    // Neighbouring cases can differ by one byte: 127, 0x40 ends inside the view ID, while 127,
    // 0x40, 0x05 is a whole ID that no view holds. The last case has an ID and eight bytes of time
    // but no message behind them, so it is reported under 27 itself.
    const Crafted cases[] = {
        {"a request without its version", {131}, "Malformed client initialisation request"},
        {"a client initialisation at the server", {129, 0, 0, 0, 1}, "Ignored a client initialisation"},
        {"a state update with a cut view ID", {127, 0x40}, "Malformed state update"},
        {"a state update of an unknown view", {127, 0x40, 0x05}, "Received state update for view id"},
        {"a remove-calls command from a stranger", {130, 0, 0, 0, 0}, "Ignored a remove RPCs command"},
        {"a call of an unregistered name", CallPacket("Shutdown", false), "'Shutdown'"},
        {"a call of a built-in name, cut", CallPacket("__RPCNetworkDestroy", true), "malformed"},
        {"a relayed message without a proxy", {135, 1, 2, 3, 4, 5, 6, 19}, "Ignored a relayed message"},
        {"a proxy answer from a stranger", {136, 0, 0, 0, 1, 0, 9}, "Ignored a proxy answer"},
        {"an unknown ID", {200, 1}, "Unhandled message 200"},
        {"a punchthrough result while not using NAT", {74, 1}, "Ignored NAT punchthrough message 74"},
        {"a 9-byte timestamp packet", {27, 0, 0, 0, 0, 0, 0, 0, 1}, "Unhandled message 27"},
    };
    for (const Crafted& c : cases)
    {
        // A new capture for each case keeps the lines of earlier packets out of the count. The
        // server is the same throughout, so a change left by one packet would still show in the
        // later cases.
        velto::test::ScopedLogCapture capture;
        Deliver(*server.manager, c.bytes);
        std::vector<velto::test::LogEntry> entries = capture.Entries();
        std::vector<velto::test::LogEntry> errors;
        for (const auto& e : entries)
        {
            if (e.message.find("View ID") == std::string::npos) // the lookup's own line
                errors.push_back(e);
        }
        // This has to be an ASSERT, because the next line reads the first entry.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].message.find(c.logged), std::string::npos) << c.what << ": " << errors[0].message;
        EXPECT_EQ(server.manager->GetPlayerCount(), 0) << c.what;
    }
    EXPECT_TRUE(server.events.list.empty());
}

// A client takes its initialisation only from the server it connected to,
// and refuses batch counts the packet cannot hold.
TEST(NetworkHostileInput, RefusesForgedAndOversizedClientInitialisations)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    int32_t ownID = client.manager->GetPlayerID();
    // Begins after the connection is made, so the single line expected below can only come from
    // the forged packet.
    velto::test::ScopedLogCapture capture;
    Deliver(*client.manager, {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(client.manager->GetPlayerID(), ownID);
    EXPECT_EQ(client.manager->GetPlayerCount(), 1);
    EXPECT_EQ(capture.Entries().size(), 1u);
}

namespace
{
// The counter comes in through the user pointer given at registration, so one function can count
// for both sides.
void CountCall(void* user, raknet::BitStream&, const NetworkMessageInfo&)
{
    ++*static_cast<int*>(user);
}
} // namespace

// Every later player receives the buffered calls: one client cannot grow the
// buffer past its share.
TEST(NetworkHostileInput, BoundsTheCallsOneClientBuffers)
{
    Peer server, client;
    int atServer = 0, atClient = 0;
    // Both sides register the name before they connect, since a call of an unregistered name is
    // dropped and would never be counted.
    server.manager->RegisterRPC("Mark", &CountCall, &atServer);
    client.manager->RegisterRPC("Mark", &CountCall, &atClient);
    ASSERT_TRUE(ConnectPair(server, client));
    server.manager->SetDebugLevel(-1);
    // More than the share of 512: all 600 calls run at the server, but the last 88 are not kept
    // for later players.
    const int sent = 600;
    for (int i = 0; i < sent; ++i)
        client.manager->RPC("Mark", NetworkViewID(), 0, kRPCOthersBuffered, nullptr);
    ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return atServer == sent; }));
    EXPECT_EQ(server.manager->GetBufferedCalls().size(), 512u);
}

// A client asking for view-ID batches again and again: the server's batch
// table stops growing at the player's share, with one line for the refusals.
TEST(NetworkHostileInput, BoundsTheViewIDBatchesOneClientAsksFor)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    ViewIDBatchAllocator& table = server.manager->GetViewIDAllocator();
    const int32_t before = table.GetAllocatedBatchCount(); // the client's initial batches
    // The batches the client got on connecting count towards its share too, so more than 40 of
    // these requests have to be refused if it began with any.
    const int asked = ViewIDBatchAllocator::kMaxBatchesPerPlayer + 40;
    velto::test::ScopedLogCapture capture;
    for (int i = 0; i < asked; ++i)
        ASSERT_TRUE(client.manager->RequestViewIDBatch());
    ViewIDBatchAllocator& own = client.manager->GetViewIDAllocator();
    ASSERT_TRUE(Pump({server.manager, client.manager},
                     [&] {
                         return own.GetReceivedBatches().size() ==
                                static_cast<size_t>(ViewIDBatchAllocator::kMaxBatchesPerPlayer);
                     }));
    // The condition is never true, so this pumps for its full time. Without it the counts below
    // could be read before the surplus requests reach the server.
    Pump({server.manager, client.manager}, [] { return false; }); // the refused rest arrives
    EXPECT_EQ(table.GetAllocatedBatchCount(), ViewIDBatchAllocator::kMaxBatchesPerPlayer);
    EXPECT_GT(table.GetAllocatedBatchCount(), before);
    EXPECT_EQ(own.GetReceivedBatches().size(), static_cast<size_t>(ViewIDBatchAllocator::kMaxBatchesPerPlayer));
    int refusals = 0;
    // Adds 1 for each matching line. One line is expected although at least 40 requests are
    // refused.
    for (const velto::test::LogEntry& e : capture.Entries())
        refusals += e.message.find("view-ID batch for player 1 was refused") != std::string::npos;
    EXPECT_EQ(refusals, 1);
}
