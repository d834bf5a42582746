/*
 * Runs a master server, a connection tester and a facilitator inside the test process and drives
 * peers against them over loopback. Each test starts its service on port 0 and reads the port back
 * with Port(), so no fixed port is needed. The services get no update call here, while a
 * NetworkManager moves forward only when it is pumped. An expectation about the far side therefore
 * follows a Pump or WaitFor on a condition that shows the message has arrived. The last two tests
 * go below NetworkManager to the transport, to send what a normal host would not.
 */
#include "Runtime/online/network/MasterServerInterface.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/Platform/raknet/RakNetTestSupport.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tools/netservers/NetServices.h"

#include <cstring>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace network_test;

namespace
{
// The host publishes its loopback address: tests reach nothing else.
int LoopbackOnly(char slots[10][16])
{
    // The size is written out as 10 * 16 because an array parameter is really a pointer:
    // sizeof(slots) would give the size of that pointer. Clearing all slots leaves the nine unused
    // ones as empty strings.
    std::memset(slots, 0, 160);
    std::strcpy(slots[0], "127.0.0.1");
    return 1;
}

// Links a MasterServerInterface to a manager for the length of a scope, in both directions.
// Declare it after the Peer that owns the manager: locals are destroyed in reverse order, and the
// destructor still calls into the manager.
struct Master
{
    Master(NetworkManager& manager) : manager(manager)
    {
        master = NewObject<MasterServerInterface>();
        master->SetNetworkManager(&manager);
        master->SetAddressSource(&LoopbackOnly);
        manager.SetMasterServerInterface(master);
    }
    ~Master()
    {
        // Unlinked before the object is destroyed, so the manager is not left pointing at freed
        // memory.
        manager.SetMasterServerInterface(nullptr);
        objects_test::DestroyNow(master);
    }
    NetworkManager& manager;
    MasterServerInterface* master;
};

raknet::SystemAddress Loopback(unsigned short port)
{
    return raknet::SystemAddress::Make("127.0.0.1", port);
}
} // namespace

// The host registers, a client lists it and connects from the list.
TEST(NetworkServices, MasterServerListsTheHostAndTheClientConnectsFromTheList)
{
    netservers::MasterServer service;
    ASSERT_TRUE(service.Start(0));
    Peer host, client;
    Master hostSide(*host.manager), clientSide(*client.manager);
    hostSide.master->SetMasterAddress(Loopback(service.Port()));
    clientSide.master->SetMasterAddress(Loopback(service.Port()));

    // Registering before InitializeServer must raise event 2 at once, with nothing pumped in
    // between. Its comment "x" must not turn up in the list later, where "first come" is expected.
    hostSide.master->RegisterHost("VeltoArena", "Arena", "x");
    EXPECT_TRUE(host.events.Has("OnMasterServerEvent", 2)) << "not running yet";
    ASSERT_EQ(host.manager->InitializeServer(8, 0), 0);
    hostSide.master->RegisterHost("VeltoArena", "Arena", "first come");
    // One frame for both sides. The master interfaces need an update of their own besides that of
    // their managers.
    auto frame = [&]
    {
        host.manager->NetworkUpdate();
        hostSide.master->NetworkUpdate();
        client.manager->NetworkUpdate();
        clientSide.master->NetworkUpdate();
    };
    // The manager list given to Pump is empty because frame() already updates both managers. The
    // work is done inside the condition, so done() is tested after a complete frame.
    auto pump = [&](const std::function<bool()>& done)
    {
        return Pump({},
                    [&]
                    {
                        frame();
                        return done();
                    });
    };
    ASSERT_TRUE(pump([&] { return host.events.Has("OnMasterServerEvent", 3); }));
    // The identifier is -1 until the master server has answered, so a value of at least 1 shows
    // that the reply was taken in.
    EXPECT_GE(hostSide.master->GetIdentifier(), 1);
    EXPECT_EQ(service.RowCount("VeltoArena"), 1u);

    clientSide.master->QueryHostList("VeltoArena");
    ASSERT_TRUE(pump([&] { return client.events.Has("OnMasterServerEvent", 4); }));
    ASSERT_EQ(clientSide.master->GetHostList().size(), 1u);
    const HostData& listed = clientSide.master->GetHostList()[0];
    EXPECT_EQ(listed.gameName, "Arena");
    EXPECT_EQ(listed.comment, "first come");
    EXPECT_EQ(listed.connectedPlayers, 1) << "the host itself";
    // The 8 connections given to InitializeServer plus the host itself: 8 + 1 = 9.
    EXPECT_EQ(listed.playerLimit, 9);
    // InitializeServer was given port 0, so the list has to carry the port the host really got,
    // not the one it asked for.
    EXPECT_EQ(listed.port, host.manager->GetPort());
    EXPECT_EQ(listed.guid, host.manager->GetPeer().GetGuid().ToString());
    ASSERT_EQ(listed.ip, std::vector<std::string>{"127.0.0.1"});

    // Address and port both come from the listed row, which shows that the row alone is enough to
    // reach the host.
    ASSERT_EQ(client.manager->ConnectToServer(listed.ip[0].c_str(), listed.port, ""), 0);
    ASSERT_TRUE(pump([&] { return client.manager->IsClient(); }));
    // Unlike connectedPlayers in the list, this count leaves out the host, so the one player is
    // the client.
    EXPECT_EQ(host.manager->GetPlayerCount(), 1);

    // The host leaves the list when it stops.
    host.manager->Disconnect(100, true);
    // Neither manager nor interface is updated in this wait: Disconnect alone must be enough for
    // the row to go.
    EXPECT_TRUE(Pump({}, [&] { return service.RowCount("VeltoArena") == 0; }));
}

TEST(NetworkServices, ConnectionTesterAnswersBothTests)
{
    // One tester serves both cases. Its count of connections back ends at 1 over the two, so just
    // one of the modes makes it connect to the game peer.
    netservers::ConnectionTesterService tester;
    ASSERT_TRUE(tester.Start(0));
    struct Case
    {
        int mode;
        int status;
    } cases[] = {{1, 2}, {2, 2}}; // no NAT on loopback; the port is reachable
    for (const Case& c : cases)
    {
        // A new peer for each case: both expect status 2, so with a shared peer the second wait
        // could pass on the result of the first.
        Peer game;
        ASSERT_EQ(game.manager->InitializeServer(4, 0), 0);
        game.manager->SetConnectionTesterAddress(Loopback(tester.Port()));
        game.manager->StartConnectionTest(c.mode);
        EXPECT_TRUE(Pump({game.manager}, [&] { return game.manager->GetLastTestStatus() == c.status; }))
            << "mode " << c.mode << " status " << game.manager->GetLastTestStatus();
    }
    // The tester counts its connection back once the game peer accepted it.
    EXPECT_TRUE(Pump({}, [&] { return tester.ConnectBacks() == 1; }));
}

// The facilitator introduces a client to a host by the host's identifier;
// the client then connects directly. An unknown identifier fails with 69.
TEST(NetworkServices, FacilitatorIntroducesAClientToItsTarget)
{
    netservers::Facilitator facilitator;
    ASSERT_TRUE(facilitator.Start(0));
    Peer host, client, lost;
    for (Peer* p : {&host, &client, &lost})
        p->manager->SetFacilitatorAddress(Loopback(facilitator.Port()));
    ASSERT_EQ(host.manager->InitializeServer(4, 0), 0);
    ASSERT_TRUE(host.manager->RegisterWithFacilitator());
    // The host must be known to the facilitator before the client asks for it, otherwise the
    // request could overtake the registration and find no target.
    ASSERT_TRUE(Pump({host.manager}, [&] { return facilitator.PeerCount() == 1; }));

    client.manager->ConnectThroughNat(host.manager->GetPeer().GetGuid(), "");
    // Both managers are pumped, since the host has to take part in the introduction and then
    // accept the connection.
    ASSERT_TRUE(Pump({host.manager, client.manager}, [&] { return client.manager->IsClient(); }));
    EXPECT_EQ(host.manager->GetPlayerCount(), 1);

    raknet::PeerGuid nobody;
    nobody.g = 12345;
    // A separate peer makes the failing request, so the failure event cannot be mixed up with the
    // client's successful connection.
    lost.manager->ConnectThroughNat(nobody, "");
    EXPECT_TRUE(Pump({lost.manager}, [&] { return lost.events.Has("OnFailedToConnect", 69); }));
}

// A second registration within 2 seconds, and a host update with nothing
// changed, send nothing.
TEST(NetworkServices, RegistrationsAndUpdatesSendOnlyWhatIsNew)
{
    netservers::MasterServer service;
    ASSERT_TRUE(service.Start(0));
    Peer host;
    Master side(*host.manager);
    side.master->SetMasterAddress(Loopback(service.Port()));
    // Static so that the lambda below can read it without a capture, and so that the test can move
    // the clock by hand.
    static time_t now = 1000;
    side.master->SetSecondsSource([] { return now; });
    ASSERT_EQ(host.manager->InitializeServer(8, 0), 0);
    side.master->RegisterHost("VeltoArena", "Arena", "");
    ASSERT_TRUE(Pump({},
                     [&]
                     {
                         host.manager->NetworkUpdate();
                         side.master->NetworkUpdate();
                         return side.master->GetIdentifier() != -1;
                     }));
    // The baseline is taken after the identifier has arrived, when the first registration is
    // complete. From here on one extra message changes the count.
    uint64_t sent = host.manager->GetPeer().GetStatistics().messagesSent;
    now += 1;
    // The clock stands at 1001, one second after the first registration. The call is dropped
    // although its comment is new, so the interval decides here and not the content.
    side.master->RegisterHost("VeltoArena", "Arena", "again");
    side.master->SendHostUpdate();
    EXPECT_EQ(host.manager->GetPeer().GetStatistics().messagesSent, sent);
    EXPECT_EQ(side.master->GetLastUpdateTime(), 1000);
    // Periodic updates follow a change once the update rate has passed.
    now += 20;
    // The clock is now 1000 + 1 + 20 = 1021. Changing this flag gives the update something new to
    // send, and exactly one message must follow.
    side.master->SetDedicatedServer(true);
    side.master->NetworkUpdate();
    EXPECT_EQ(host.manager->GetPeer().GetStatistics().messagesSent, sent + 1);
    EXPECT_EQ(side.master->GetLastUpdateTime(), 1021);
}

// The master server keeps a host's registration columns only: a host that
// names new columns in every update does not grow its row.
TEST(NetworkServices, MasterServerKeepsOnlyTheRegistrationColumnsOfARow)
{
    netservers::MasterServer service;
    ASSERT_TRUE(service.Start(0));
    raknet_test::PeerPtr host = raknet_test::StartPeer(1);
    // The raw database client is used because it can name any column it likes in a row.
    raknet::LightweightDatabaseClient database;
    host->AttachPlugin(&database);
    ASSERT_TRUE(host->Connect("127.0.0.1", service.Port(), "", 0));
    raknet::SystemAddress master;
    ASSERT_TRUE(raknet_test::WaitForPacket(*host, raknet::kIdConnectionAccepted, &master));
    const uint8_t version[3] = {0, 0, 0};
    // Sends one row of 41 cells: the game name and 40 extra columns whose names hold the round,
    // such as "x3.7". No extra name repeats, so rounds 0 to 50 offer 51 * 40 = 2040 different
    // columns.
    auto update = [&](bool hasRowId, uint32_t rowId, int round)
    {
        std::vector<raknet::RowUpdateCell> cells;
        raknet::RowUpdateCell name;
        name.columnName = "Game name";
        name.value.isEmpty = false;
        name.value.type = raknet::kCellText;
        name.value.bytes = "Arena";
        cells.push_back(name);
        for (int i = 0; i < 40; ++i)
        {
            raknet::RowUpdateCell extra;
            extra.columnName = "x" + std::to_string(round) + "." + std::to_string(i);
            extra.value.isEmpty = false;
            extra.value.number = i;
            cells.push_back(extra);
        }
        EXPECT_TRUE(database.UpdateRow(version, "VeltoArena", "", 0, hasRowId, rowId, cells, master));
    };
    // Round 0 has no row ID yet, so it makes the row. The later rounds address it by the ID in the
    // reply.
    update(false, 0, 0);
    std::vector<uint8_t> reply;
    ASSERT_TRUE(raknet_test::WaitForPacket(*host, 200, nullptr, &reply));
    ASSERT_EQ(reply.size(), 5u);
    // After the message byte comes the row ID, highest byte first: 0, 0, 1, 2 gives 258. The casts
    // come before the shifts because a byte would otherwise be widened to a signed int, which a
    // shift by 24 can overflow.
    const uint32_t id = uint32_t(reply[1]) << 24 | uint32_t(reply[2]) << 16 | uint32_t(reply[3]) << 8 | reply[4];
    for (int round = 1; round <= 50; ++round)
        update(true, id, round);
    // One reply is awaited per update, so the counts below are read after all 50 have been
    // handled.
    for (int round = 1; round <= 50; ++round)
        EXPECT_TRUE(raknet_test::WaitForPacket(*host, 200)) << round;
    EXPECT_EQ(service.RowCount("VeltoArena"), 1u);
    EXPECT_EQ(service.CellCount("VeltoArena"), 1u) << "the game name, of the eight registration columns";
    // The database client is declared after the host and so is destroyed first; detaching it keeps
    // the host from calling a plugin that is gone.
    host->DetachPlugin(&database);
}

// The facilitator knows a peer by the identifier it declares: a second peer
// claiming a live peer's identifier neither takes over its introductions nor,
// leaving, makes it unreachable.
TEST(NetworkServices, FacilitatorKeepsAnIdentifierWithThePeerThatHoldsIt)
{
    netservers::Facilitator facilitator;
    ASSERT_TRUE(facilitator.Start(0));
    raknet_test::PeerPtr holder = raknet_test::StartPeer(1), asker = raknet_test::StartPeer(1);
    for (raknet::RakPeerInterface* p : {holder.get(), asker.get()})
        ASSERT_TRUE(p->Connect("127.0.0.1", facilitator.Port(), "", 0));
    raknet::SystemAddress at;
    ASSERT_TRUE(raknet_test::WaitForPacket(*holder, raknet::kIdConnectionAccepted));
    ASSERT_TRUE(raknet_test::WaitForPacket(*asker, raknet::kIdConnectionAccepted, &at));
    ASSERT_TRUE(raknet_test::WaitFor([&] { return facilitator.PeerCount() == 2; }));

    // The impostor speaks the transport's handshake itself, with the
    // holder's identifier.
    ASSERT_EQ(enet_initialize(), 0);
    // A null address makes a host that takes no incoming connections. It has room for one peer
    // with 4 channels and no bandwidth limits.
    ENetHost* impostor = enet_host_create(nullptr, 1, 4, 0, 0);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = facilitator.Port();
    ENetPeer* link = enet_host_connect(impostor, &address, 4, 0);
    int introductions = 0;
    bool accepted = false, dropped = false;
    // ENet does its work only inside enet_host_service, so this must run in every wait that
    // concerns the impostor. A timeout of 0 drains what is there without blocking.
    auto serviceImpostor = [&]
    {
        ENetEvent event;
        while (enet_host_service(impostor, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
            {
                raknet::BitStream hello;
                hello.WriteUInt8(0);
                hello.WriteUInt8(1);
                hello.WriteUInt64(holder->GetGuid().g);
                hello.WriteUInt64(raknet::GetTimeMS());
                hello.WriteText("", 64);
                enet_peer_send(
                    link, 0,
                    enet_packet_create(hello.GetData(), hello.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE));
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // The length is tested before the bytes are read, and |= keeps the flag set when
                // later packets are something else.
                accepted |= event.packet->dataLength >= 2 && event.packet->data[0] == 0 && event.packet->data[1] == 2;
                introductions += event.packet->dataLength > 0 && event.packet->data[0] == raknet::kIdNatIntroduction;
                enet_packet_destroy(event.packet);
            }
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                dropped = true;
        }
    };
    // Taken in, or sent away at once: either way the facilitator has seen it.
    EXPECT_TRUE(raknet_test::WaitFor(
        [&]
        {
            serviceImpostor();
            return accepted || dropped;
        }));
    raknet::SleepMS(50);
    serviceImpostor();

    // True when the holder receives an introduction after the asker has requested it by
    // identifier. It is used twice: while the impostor may be connected and after it has left.
    auto ask = [&]
    {
        raknet::BitStream request;
        request.WriteUInt8(raknet::kIdNatRequest);
        request.WriteUInt64(holder->GetGuid().g);
        EXPECT_TRUE(asker->Send(request, raknet::kHighPriority, raknet::kReliableOrdered, 0, at, false));
        return raknet_test::WaitForPacket(*holder, raknet::kIdNatIntroduction);
    };
    EXPECT_TRUE(ask()) << "the holder is introduced, not the impostor";
    // Collects whatever reached the impostor meanwhile; without this call an introduction sent to
    // it would go uncounted.
    serviceImpostor();
    EXPECT_EQ(introductions, 0);

    // A link the facilitator has already closed needs no disconnect; otherwise the event arrives
    // through the servicing loop below.
    if (!dropped)
        enet_peer_disconnect(link, 0);
    EXPECT_TRUE(raknet_test::WaitFor(
        [&]
        {
            serviceImpostor();
            return dropped;
        }));
    raknet::SleepMS(50);
    // The holder and the asker remain: the impostor's departure must not take the holder's entry
    // with it.
    EXPECT_EQ(facilitator.PeerCount(), 2u);
    EXPECT_TRUE(ask()) << "the holder is still reachable";
    enet_host_destroy(impostor);
}
