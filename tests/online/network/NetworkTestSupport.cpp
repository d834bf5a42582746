/*
 * Gives the network tests managers whose messages are recorded and a bounded loop that steps them.
 * A Peer hands its Events to its manager as listener, and ConnectPair joins two peers by running
 * Pump until both sides see the connection.
 */
#include "tests/online/network/NetworkTestSupport.h"

#include "Platform/raknet/RakNetTypes.h"

namespace network_test
{
bool Events::Has(const char* message, int value) const
{
    for (const Event& e : list)
    {
        if (e.message == message && e.value == value)
            return true;
    }
    return false;
}

void Events::Record(void* self, const char* message, int value)
{
    static_cast<Events*>(self)->list.push_back({message, value});
}

Peer::Peer()
{
    objects_test::EnsureObjectModel();
    manager = NewObject<NetworkManager>();
    manager->Reset();
    manager->SetEventListener(&Events::Record, &events);
}

Peer::~Peer()
{
    // Runs before the events member is destroyed, so a message sent during teardown still has a
    // list to land in.
    objects_test::DestroyNow(manager);
}

NetworkView& AddView(Velto::GameObject& go, NetworkManager& manager)
{
    NetworkView& view = objects_test::AddTestComponent<NetworkView>(go);
    view.SetManager(&manager);
    return view;
}

bool Pump(const std::vector<NetworkManager*>& managers, const std::function<bool()>& done)
{
    for (int i = 0; i < 400; ++i)
    {
        for (NetworkManager* m : managers)
            m->NetworkUpdate();
        if (done())
            return true;
        raknet::SleepMS(5);
    }
    // One last check after the final sleep; 400 rounds of 5 ms give the two seconds.
    return done();
}

bool ConnectPair(Peer& server, Peer& client, const char* password)
{
    if (server.manager->InitializeServer(4, 0) != 0)
        return false;
    // The server was opened on port 0, so its real port is read back.
    if (client.manager->ConnectToServer("127.0.0.1", server.manager->GetPort(), password) != 0)
        return false;
    return Pump({server.manager, client.manager},
                [&] { return client.manager->IsClient() && server.manager->GetPlayerCount() == 1; });
}
} // namespace network_test
