#include "Runtime/online/network/MasterServerInterface.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tools/netservers/NetServices.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace network_test;

namespace
{
// The host publishes its loopback address: tests reach nothing else.
int LoopbackOnly(char slots[10][16])
{
    std::memset(slots, 0, 160);
    std::strcpy(slots[0], "127.0.0.1");
    return 1;
}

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

    hostSide.master->RegisterHost("VeltoArena", "Arena", "x");
    EXPECT_TRUE(host.events.Has("OnMasterServerEvent", 2)) << "not running yet";
    ASSERT_EQ(host.manager->InitializeServer(8, 0), 0);
    hostSide.master->RegisterHost("VeltoArena", "Arena", "first come");
    auto frame = [&]
    {
        host.manager->NetworkUpdate();
        hostSide.master->NetworkUpdate();
        client.manager->NetworkUpdate();
        clientSide.master->NetworkUpdate();
    };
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
    EXPECT_GE(hostSide.master->GetIdentifier(), 1);
    EXPECT_EQ(service.RowCount("VeltoArena"), 1u);

    clientSide.master->QueryHostList("VeltoArena");
    ASSERT_TRUE(pump([&] { return client.events.Has("OnMasterServerEvent", 4); }));
    ASSERT_EQ(clientSide.master->GetHostList().size(), 1u);
    const HostData& listed = clientSide.master->GetHostList()[0];
    EXPECT_EQ(listed.gameName, "Arena");
    EXPECT_EQ(listed.comment, "first come");
    EXPECT_EQ(listed.connectedPlayers, 1) << "the host itself";
    EXPECT_EQ(listed.playerLimit, 9);
    EXPECT_EQ(listed.port, host.manager->GetPort());
    EXPECT_EQ(listed.guid, host.manager->GetPeer().GetGuid().ToString());
    ASSERT_EQ(listed.ip, std::vector<std::string>{"127.0.0.1"});

    ASSERT_EQ(client.manager->ConnectToServer(listed.ip[0].c_str(), listed.port, ""), 0);
    ASSERT_TRUE(pump([&] { return client.manager->IsClient(); }));
    EXPECT_EQ(host.manager->GetPlayerCount(), 1);

    // The host leaves the list when it stops.
    host.manager->Disconnect(100, true);
    EXPECT_TRUE(Pump({}, [&] { return service.RowCount("VeltoArena") == 0; }));
}

TEST(NetworkServices, ConnectionTesterAnswersBothTests)
{
    netservers::ConnectionTesterService tester;
    ASSERT_TRUE(tester.Start(0));
    struct Case
    {
        int mode;
        int status;
    } cases[] = {{1, 2}, {2, 2}}; // no NAT on loopback; the port is reachable
    for (const Case& c : cases)
    {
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
    ASSERT_TRUE(Pump({host.manager}, [&] { return facilitator.PeerCount() == 1; }));

    client.manager->ConnectThroughNat(host.manager->GetPeer().GetGuid(), "");
    ASSERT_TRUE(Pump({host.manager, client.manager}, [&] { return client.manager->IsClient(); }));
    EXPECT_EQ(host.manager->GetPlayerCount(), 1);

    raknet::PeerGuid nobody;
    nobody.g = 12345;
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
    uint64_t sent = host.manager->GetPeer().GetStatistics().messagesSent;
    now += 1;
    side.master->RegisterHost("VeltoArena", "Arena", "again");
    side.master->SendHostUpdate();
    EXPECT_EQ(host.manager->GetPeer().GetStatistics().messagesSent, sent);
    EXPECT_EQ(side.master->GetLastUpdateTime(), 1000);
    // Periodic updates follow a change once the update rate has passed.
    now += 20;
    side.master->SetDedicatedServer(true);
    side.master->NetworkUpdate();
    EXPECT_EQ(host.manager->GetPeer().GetStatistics().messagesSent, sent + 1);
    EXPECT_EQ(side.master->GetLastUpdateTime(), 1021);
}
