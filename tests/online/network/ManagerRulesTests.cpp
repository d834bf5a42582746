#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/MasterServerInterface.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <limits>

using namespace network_test;

namespace
{
double gNow = 100.0;
double TestClock()
{
    return gNow;
}

uint64_t Sent(NetworkManager& m)
{
    return m.GetPeer().GetStatistics().messagesSent;
}

// A server-owned view of a fresh object on each side of a connected pair.
struct SyncedObject
{
    SyncedObject(NetworkManager& server, NetworkManager& client, int mode)
        : sent(objects_test::NewGameObject("sent")), applied(objects_test::NewGameObject("applied")),
          onServer(AddView(sent, server)), onClient(AddView(applied, client))
    {
        NetworkViewID id = server.GetViewIDAllocator().AllocateServerViewID();
        for (auto [view, go] : {std::pair{&onServer, &sent}, std::pair{&onClient, &applied}})
        {
            view->SetStateSynchronization(mode);
            view->SetObserved(&objects_test::TransformOf(*go));
            view->SetViewID(id);
        }
        server.AddView(onServer);
        client.AddView(onClient);
    }
    ~SyncedObject()
    {
        objects_test::DestroyNow(&sent);
        objects_test::DestroyNow(&applied);
    }
    Velto::GameObject& sent;
    Velto::GameObject& applied;
    NetworkView& onServer;
    NetworkView& onClient;
};
} // namespace

// State goes out on the first frame later than the last send by more than
// 1/send rate; the last send time becomes that frame's time. Without players
// nothing goes out and the time stays.
TEST(NetworkRules, SendsStateAtTheSendRateFromTheFrameTime)
{
    Peer server, client;
    ASSERT_EQ(server.manager->InitializeServer(4, 0), 0);
    server.manager->SetRealtimeSource(&TestClock);
    gNow = 100.0;
    server.manager->NetworkUpdate();
    EXPECT_EQ(server.manager->GetLastSendTime(), -1.0) << "no players";
    ASSERT_EQ(client.manager->ConnectToServer("127.0.0.1", server.manager->GetPort(), ""), 0);
    ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return client.manager->IsClient(); }));
    EXPECT_EQ(server.manager->GetLastSendTime(), 100.0);
    const struct
    {
        double now;
        double lastSend;
    } frames[] = {{100.05, 100.0}, {100.0 + 1.0 / 15, 100.0}, {100.07, 100.07}, {100.2, 100.2}};
    for (const auto& f : frames)
    {
        gNow = f.now;
        server.manager->NetworkUpdate();
        EXPECT_DOUBLE_EQ(server.manager->GetLastSendTime(), f.lastSend) << "frame at " << f.now;
    }
}

// A new player gets the initial state (reliable) first; afterwards an
// unchanged object sends nothing in mode 1 and everything in mode 2; a view
// out of scope for the player sends it nothing.
TEST(NetworkRules, SendsInitialStateThenOnlyWhatTheModeAsksFor)
{
    for (int mode : {1, 2})
    {
        Peer server, client;
        server.manager->SetSendRate(1000);
        ASSERT_TRUE(ConnectPair(server, client));
        SyncedObject object(*server.manager, *client.manager, mode);
        ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return object.onClient.HasReceivedInitialState(); }));
        EXPECT_TRUE(object.onServer.IsInitialStateSent(0));
        uint64_t before = Sent(*server.manager);
        for (int i = 0; i < 5; ++i)
        {
            server.manager->NetworkUpdate();
            raknet::SleepMS(2);
        }
        uint64_t unchanged = Sent(*server.manager) - before;
        if (mode == 1)
            EXPECT_EQ(unchanged, 0u);
        else
            EXPECT_GE(unchanged, 3u);

        object.onServer.SetScope(0, false);
        before = Sent(*server.manager);
        objects_test::TransformOf(object.sent).SetLocalPosition(Vector3f(9, 9, 9));
        for (int i = 0; i < 5; ++i)
        {
            server.manager->NetworkUpdate();
            raknet::SleepMS(2);
        }
        EXPECT_EQ(Sent(*server.manager), before) << "mode " << mode << ": out of scope";
    }
}

// Mode 1 applies no update before an initial state: the delta would be
// against a state the client never had.
TEST(NetworkRules, AClientIgnoresAnUpdateBeforeTheInitialState)
{
    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    SyncedObject object(*server.manager, *client.manager, 1);
    raknet::BitStream update;
    update.WriteUInt8(kNetStateUpdate);
    object.onServer.GetViewID().Write(update);
    std::vector<uint8_t> bytes(update.GetData(), update.GetData() + update.GetNumberOfBytesUsed());
    raknet::Packet packet;
    packet.systemAddress = client.manager->GetServerAddress();
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    velto::test::ScopedLogCapture capture;
    client.manager->HandleMessage(&packet);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_NE(capture.Entries()[0].message.find("no initial state has ever been sent"), std::string::npos);
}

// A client's disconnect tells its scripts while the players are still there;
// a peer that is not connected sends nothing.
TEST(NetworkRules, DisconnectTellsScriptsBeforeClearingThePlayers)
{
    Peer idle;
    idle.manager->Disconnect(0, true);
    EXPECT_TRUE(idle.events.list.empty());

    Peer server, client;
    ASSERT_TRUE(ConnectPair(server, client));
    static int playersAtEvent = -1;
    static NetworkManager* watched = nullptr;
    watched = client.manager;
    client.manager->SetEventListener(
        [](void*, const char* message, int)
        {
            if (std::string(message) == "OnDisconnectedFromServer")
                playersAtEvent = watched->GetPlayerCount();
        },
        nullptr);
    client.manager->Disconnect(0, true);
    EXPECT_EQ(playersAtEvent, 1);
    EXPECT_EQ(client.manager->GetPlayerCount(), 0);
    EXPECT_EQ(client.manager->GetPeerType(), kNetPeerNone);
}

// On a local network a client pings the host's addresses and connects to
// the first that answers; a pong nobody waits for only logs.
TEST(NetworkRules, ConnectsToTheFirstLocalAddressThatAnswers)
{
    Peer server, client;
    ASSERT_EQ(server.manager->InitializeServer(4, 0), 0);
    client.manager->ConnectByLocalPing({"127.0.0.1"}, server.manager->GetPort(), "");
    ASSERT_TRUE(Pump({server.manager, client.manager}, [&] { return client.manager->IsClient(); }));
    EXPECT_EQ(server.manager->GetPlayerCount(), 1);

    std::vector<uint8_t> pong = {raknet::kIdPong, 0, 0, 0, 0, 0, 0, 0, 0};
    raknet::Packet packet;
    packet.systemAddress = raknet::SystemAddress::Make("127.0.0.1", 9);
    packet.data = pong.data();
    packet.length = static_cast<uint32_t>(pong.size());
    velto::test::ScopedLogCapture capture;
    server.manager->HandleMessage(&packet);
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(server.manager->GetPlayerCount(), 1);
}

// A proxy at IPv4 0 with no default host to resolve is not connected to
// (the system would send to this machine): the client logs why and gives -2.
TEST(NetworkRules, DoesNotConnectToAProxyThatDidNotResolve)
{
    Peer client;
    raknet::SystemAddress proxy;
    proxy.binaryAddress = 0;
    proxy.port = 10746;
    client.manager->SetProxy(proxy, true, "");
    velto::test::ScopedLogCapture capture;
    EXPECT_EQ(client.manager->ConnectToServer("127.0.0.1", 25000, ""), -2);
    EXPECT_FALSE(client.manager->GetPeer().IsConnected(proxy, true));
    std::string all;
    for (const velto::test::LogEntry& e : capture.Entries())
        all += e.message + "\n";
    EXPECT_NE(all.find("Cannot resolve proxy address"), std::string::npos) << all;
    EXPECT_NE(all.find("Failed to connect to proxy server at"), std::string::npos) << all;
}

// The host list takes well-formed rows only, and the addresses of a row up
// to its first empty slot.
TEST(NetworkRules, HostListSkipsMalformedRowsAndReadsAddressSlots)
{
    Peer peer;
    MasterServerInterface* master = NewObject<MasterServerInterface>();
    master->SetNetworkManager(peer.manager);
    raknet::Table table;
    for (int i = 0; i < 4; ++i)
        table.columns.push_back({"own", raknet::kCellNumeric});
    const raknet::CellType types[] = {raknet::kCellNumeric, raknet::kCellText,    raknet::kCellNumeric,
                                      raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellBinary,
                                      raknet::kCellNumeric, raknet::kCellText,    raknet::kCellText};
    for (raknet::CellType t : types)
        table.columns.push_back({"c", t});
    auto row = [&](const std::string& ip, double port)
    {
        raknet::Table::Row r;
        r.cells.resize(table.columns.size());
        for (size_t i = 0; i < r.cells.size(); ++i)
        {
            r.cells[i].isEmpty = false;
            r.cells[i].type = table.columns[i].type;
        }
        r.cells[5].bytes = "Arena";
        r.cells[9].bytes = ip;
        r.cells[10].number = port;
        r.cells[12].bytes = "42";
        return r;
    };
    std::string two("10.0.0.1\0\0\0\0\0\0\0\0"
                    "10.0.0.2\0\0\0\0\0\0\0\0",
                    32);
    table.rows = {row(two + std::string(16, '\0'), 7), row(std::string(40, 'x'), 7), row(two, 0)};
    raknet::BitStream out;
    out.WriteUInt8(raknet::kIdDatabaseQueryReply);
    table.Serialize(out);
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    raknet::Packet packet;
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    velto::test::ScopedLogCapture capture;
    master->HandleMessage(&packet);
    ASSERT_EQ(master->GetHostList().size(), 2u) << "the row with port 0 is malformed";
    EXPECT_EQ(master->GetHostList()[0].ip, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_TRUE(master->GetHostList()[1].ip.empty());
    bool sizeLogged = false, malformedLogged = false;
    for (const auto& e : capture.Entries())
    {
        sizeLogged |= e.message == "Malformed data inside IP information packet. Size was 40.000000";
        malformedLogged |= e.message.find("Received malformed data in the host list") != std::string::npos;
    }
    EXPECT_TRUE(sizeLogged);
    EXPECT_TRUE(malformedLogged);
    EXPECT_TRUE(peer.events.Has("OnMasterServerEvent", 4));
    objects_test::DestroyNow(master);
}

// A host's numbers become 32-bit integers: a number no such integer holds
// (huge, infinite, not a number) makes its row malformed; whole numbers at
// the ends of the range are read as they are.
TEST(NetworkRules, HostListRefusesNumbersOutsideTheIntegerRange)
{
    Peer peer;
    MasterServerInterface* master = NewObject<MasterServerInterface>();
    master->SetNetworkManager(peer.manager);
    raknet::Table table;
    for (int i = 0; i < 4; ++i)
        table.columns.push_back({"own", raknet::kCellNumeric});
    const raknet::CellType types[] = {raknet::kCellNumeric, raknet::kCellText,    raknet::kCellNumeric,
                                      raknet::kCellNumeric, raknet::kCellNumeric, raknet::kCellBinary,
                                      raknet::kCellNumeric, raknet::kCellText,    raknet::kCellText};
    for (raknet::CellType t : types)
        table.columns.push_back({"c", t});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        size_t cell;
        double number;
        bool taken;
    } cases[] = {
        {4, 1e300, false},         {6, nan, false},           {7, -inf, false},
        {10, 2147483648.0, false}, {6, -2147483649.0, false}, {10, nan, false},
        {7, 2147483647.0, true},   {6, -2147483648.0, true},  {10, 25000.0, true},
    };
    size_t expected = 0;
    for (const auto& c : cases)
    {
        raknet::Table::Row r;
        r.cells.resize(table.columns.size());
        for (size_t i = 0; i < r.cells.size(); ++i)
        {
            r.cells[i].isEmpty = false;
            r.cells[i].type = table.columns[i].type;
        }
        r.cells[5].bytes = "Arena";
        r.cells[9].bytes = std::string("10.0.0.1\0\0\0\0\0\0\0\0", 16);
        r.cells[10].number = 7;
        r.cells[12].bytes = "42";
        r.cells[c.cell].number = c.number;
        table.rows.push_back(r);
        expected += c.taken ? 1 : 0;
    }
    raknet::BitStream out;
    out.WriteUInt8(raknet::kIdDatabaseQueryReply);
    table.Serialize(out);
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    raknet::Packet packet;
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    master->HandleMessage(&packet);
    const std::vector<HostData>& hosts = master->GetHostList();
    ASSERT_EQ(hosts.size(), expected);
    EXPECT_EQ(hosts[0].playerLimit, 2147483647);
    EXPECT_EQ(hosts[1].connectedPlayers, -2147483647 - 1);
    EXPECT_EQ(hosts[2].port, 25000);
    objects_test::DestroyNow(master);
}

// An instantiation that names a view ID a live view already holds, or one
// ID twice, is refused whole (no clone, one line): two views of one ID
// would split the messages meant for one. Here a client hears its server
// instantiate twice with the same ID, once with an ID twice (a prefab of
// one view takes the first), then with a new one.
TEST(NetworkRules, AnInstantiationWithAViewIDInUseIsRefused)
{
    Peer peer;
    NetworkManager& manager = *peer.manager;
    auto deliver = [&](const raknet::BitStream& message)
    {
        std::vector<uint8_t> bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
        raknet::Packet p;
        p.systemAddress = raknet::SystemAddress::Make("127.0.0.1", 40000);
        p.guid.g = 7;
        p.data = bytes.data();
        p.length = static_cast<uint32_t>(bytes.size());
        p.bitSize = p.length * 8;
        manager.HandleMessage(&p);
    };
    raknet::BitStream message;
    message.WriteUInt8(raknet::kIdConnectionAccepted);
    deliver(message);
    message.Reset();
    message.WriteUInt8(kNetClientInit);
    for (int32_t v : {1, 0, 1, 50, 2, 0, 1})
        message.WriteInt32(v);
    deliver(message);

    Velto::GameObject& prefab = objects_test::NewGameObject("twice", true);
    AddView(prefab, manager);
    NetworkGUID guid;
    guid.data[1] = 9;
    manager.AddNetworkPrefab(guid, &prefab);
    velto::test::ScopedLogCapture capture;
    const std::vector<std::vector<uint32_t>> calls = {{300}, {300}, {302, 302}, {301}};
    for (const std::vector<uint32_t>& named : calls)
    {
        raknet::BitStream parameters;
        parameters.WriteInt32(0);
        for (uint32_t word : guid.data)
            parameters.WriteUInt32(word);
        parameters.WriteUInt8(255);
        for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            parameters.WriteFloat(f);
        parameters.WriteUInt32(static_cast<uint32_t>(named.size()));
        for (uint32_t id : named)
            NetworkViewID::Allocated(id).Write(parameters);
        message.Reset();
        raknet::WriteCallPacket(message, "__RPCNetworkInstantiate", &parameters, nullptr);
        deliver(message);
    }
    std::vector<Object*> views;
    FindAllObjectsDerivedFrom(kClassNetworkView, views, false);
    int with300 = 0, with301 = 0, with302 = 0;
    for (Object* o : views)
    {
        with300 += static_cast<NetworkView*>(o)->GetViewID() == NetworkViewID::Allocated(300);
        with301 += static_cast<NetworkView*>(o)->GetViewID() == NetworkViewID::Allocated(301);
        with302 += static_cast<NetworkView*>(o)->GetViewID() == NetworkViewID::Allocated(302);
    }
    EXPECT_EQ(with300, 1);
    EXPECT_EQ(with301, 1);
    EXPECT_EQ(with302, 0) << "one call naming an ID twice";
    EXPECT_EQ(capture.Count("Network.Instantiate was refused: view ID 'AllocatedID: 300' is already in use."), 1u);
    EXPECT_EQ(capture.Count("Network.Instantiate was refused: view ID 'AllocatedID: 302' is already in use."), 1u);
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassGameObject, all, false);
    for (Object* o : all)
        if (o != &prefab && std::string(static_cast<Velto::GameObject*>(o)->GetName()).rfind("twice", 0) == 0)
            objects_test::DestroyNow(o);
    objects_test::DestroyNow(&prefab);
}
