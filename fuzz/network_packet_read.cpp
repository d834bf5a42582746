// Packets from a hostile peer, as the network manager, the master-server
// client and the transport's table reader see them. Byte 0 picks the
// receiver: even a running server, odd a client whose connection to the
// sender was just accepted. The rest is a run of packets, each a length byte
// and that many bytes, all from one loopback sender. Two views take state:
// scene ID 1 observes a transform, scene ID 2 a 3D body; bit 1 of byte 0
// swaps their modes (delta compressed, unreliable). Nothing crashes, no
// read goes past a packet, and nothing grows without bound: the player
// table, buffered calls and host list stay within what the packets could
// add; the body's state stays finite.
#include "Platform/raknet/Plugins.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/MasterServerInterface.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/NetworkPacket.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Ignore(void*, raknet::BitStream& in, const NetworkMessageInfo&)
{
    int32_t v = 0;
    in.ReadInt32(v);
}

// The player has no body class; this program syncs a body.
void RegisterBodyClass()
{
    RegisterClassCallbacks(kClassRigidbody, &Rigidbody::RegisterClass, nullptr, nullptr, nullptr);
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Views
{
    NetworkView* transform;
    NetworkView* body;
    Rigidbody* rigidbody;
};

using network_input::AddView;

Views MakeViews(NetworkManager& manager)
{
    static ModuleCallbackLists physics;
    RegisterPhysicsModuleCallbacks(physics);
    physics.initialize.Invoke();
    Velto::GameObject& moved = CreateGameObjectWithHideFlags("moved", true, 0, "Transform", nullptr);
    Velto::GameObject& falling = CreateGameObjectWithHideFlags("body", true, 0, "Transform", nullptr);
    AddComponent(falling, kClassRigidbody, nullptr, nullptr);
    AddComponent(falling, kClassSphereCollider, nullptr, nullptr);
    static_cast<Collider*>(falling.FindComponentDerivedFrom(kClassSphereCollider))->PostLoad(0);
    Rigidbody* body = static_cast<Rigidbody*>(falling.FindComponentDerivedFrom(kClassRigidbody));
    if (body == nullptr || body->GetActor() == nullptr)
        std::abort();
    return {&AddView(moved, manager, moved.GetTransform(), 1), &AddView(falling, manager, *body, 2), body};
}

using network_input::PacketOf;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartObjectModelClasses(&RegisterBodyClass), true);
    (void)started;
    static NetworkManager* manager = []
    {
        NetworkManager* m = NewObject<NetworkManager>();
        m->Reset();
        m->SetDebugLevel(-1);
        m->RegisterRPC("Score", &Ignore, nullptr);
        return m;
    }();
    static MasterServerInterface* master = []
    {
        MasterServerInterface* m = NewObject<MasterServerInterface>();
        m->SetNetworkManager(manager);
        m->SetMasterAddress(raknet::SystemAddress::Make("127.0.0.1", 23466));
        return m;
    }();
    static Views views = MakeViews(*manager);
    if (size == 0)
        return 0;
    manager->Disconnect(0, true);
    bool swapped = (data[0] & 2) != 0;
    views.transform->SetStateSynchronization(swapped ? 2 : 1);
    views.body->SetStateSynchronization(swapped ? 1 : 2);
    size_t packets = 0;
    if ((data[0] & 1) == 0)
    {
        if (manager->InitializeServer(4, 0) != 0)
            std::abort();
    }
    else
    {
        std::vector<uint8_t> accepted = {raknet::kIdConnectionAccepted};
        raknet::Packet p = PacketOf(accepted);
        manager->HandleMessage(&p);
    }
    for (size_t at = 1; at < size; ++packets)
    {
        size_t n = data[at++];
        n = n < size - at ? n : size - at;
        std::vector<uint8_t> bytes(data + at, data + at + n);
        at += n;
        if (bytes.empty())
            continue;
        raknet::Packet p = PacketOf(bytes);
        manager->HandleMessage(&p);
        master->HandleMessage(&p);
        raknet::BitStream in(bytes.data(), bytes.size());
        raknet::Table table;
        table.Deserialize(in);
        in.ResetReadPointer();
        raknet::RowUpdate update;
        raknet::ReadRowUpdate(in, update);
    }
    if (static_cast<size_t>(manager->GetPlayerCount()) > packets + 1 || manager->GetBufferedCalls().size() > packets ||
        master->GetHostList().size() > raknet::kMaxRows * packets)
        std::abort();
    const Rigidbody& body = *views.rigidbody;
    if (!Finite(body.GetPosition()) || !Finite(body.GetVelocity()) || !Finite(body.GetAngularVelocity()))
        std::abort();
    return 0;
}
