#pragma once
// Two network managers in one process on loopback, pumped frame by frame in
// short bounded loops, with the engine messages each one sent.
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/objects/ObjectTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace network_test
{
struct Event
{
    std::string message;
    int value;
};

struct Events
{
    std::vector<Event> list;
    bool Has(const char* message, int value) const;
    static void Record(void* self, const char* message, int value);
};

// A manager of its own (not in the global slot), with its events recorded.
struct Peer
{
    Peer();
    ~Peer();
    NetworkManager* manager = nullptr;
    Events events;
};

// A network view component on the game object, in the manager.
NetworkView& AddView(Velto::GameObject& go, NetworkManager& manager);

// Runs NetworkUpdate on every manager until done holds, at most ~2 seconds.
bool Pump(const std::vector<NetworkManager*>& managers, const std::function<bool()>& done);
// A server on any port and a client connected to it.
bool ConnectPair(Peer& server, Peer& client, const char* password = "");
} // namespace network_test
