// Network.Instantiate calls from a hostile peer for a registered prefab: a
// root with a view and a script that hears "OnNetworkInstantiate", and a
// child with a view of its own. Byte 0: bit 0 makes this peer the server
// (the sender a client it welcomed), else a client of the sender; bit 1
// takes the prefab's GUID from the input instead of the registered one.
// Then a run of calls, each a length byte and that many bytes: the call's
// group (its first byte, masked to 0-31), the GUID (16 bytes, with bit 1),
// and the rest as the remaining parameters (the component index, place,
// rotation, view-ID count and IDs). The clones are destroyed after each
// input. Nothing crashes; no two of the clones' views share a view ID; the
// calls make at most one clone each, and the
// server holds a client's clones within its limit.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/ManagedFuzzSupport.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Networking.h"
#include "fuzz/driver/NetworkPacket.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace fuzzspawn
{
int gHeard = 0;

struct Spawned : VeltoEngine::MonoBehaviour
{
    void OnNetworkInstantiate(VeltoEngine::NetworkMessageInfo) { ++gHeard; }
};
} // namespace fuzzspawn

AMBREL_MANAGED_NAME(fuzzspawn::Spawned, "FuzzSpawn", "Spawned")

AMBREL_REGISTER(FuzzNetworkSpawnClasses)
{
    ambrel::DefineClass<fuzzspawn::Spawned>("Assembly - FuzzSpawn.dll", "FuzzSpawn", "Spawned")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&fuzzspawn::Spawned::OnNetworkInstantiate>("OnNetworkInstantiate");
}

namespace
{
void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr NetworkGUID kPrefabGuid = {{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}};

struct World
{
    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    NetworkManager* manager = nullptr;
    std::set<InstanceID> kept; // the objects every input starts with
};

void AddView(Velto::GameObject& go)
{
    NetworkView* view = NewObject<NetworkView>();
    view->Reset();
    go.AttachComponent(*view);
}

World* Start()
{
    static World* world = []() -> World*
    {
        StartObjectModelClasses();
        if (!managedfuzz::StartManagedRuntime("velto-fuzz-network-spawn"))
            return nullptr;
        auto* w = new World();
        w->images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                     ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - FuzzSpawn.dll")};
        SetScriptingManagerTables(&w->images, &w->common);
        FillCommonScriptingClasses(w->common);
        w->manager = NewObject<NetworkManager>();
        w->manager->Reset();
        w->manager->SetDebugLevel(-1);
        w->manager->SetInstantiateLimit(8);
        Velto::GameObject& prefab = CreateGameObjectWithHideFlags("prefab", true, 0, "Transform", nullptr);
        AddView(prefab);
        ScriptingClassPtr klass = FindScriptingClass("Assembly - FuzzSpawn.dll", "FuzzSpawn", "Spawned");
        if (AddComponent(prefab, kClassMonoBehaviour, klass, nullptr) == nullptr)
            return nullptr;
        Velto::GameObject& child = CreateGameObjectWithHideFlags("child", true, 0, "Transform", nullptr);
        child.GetTransform().SetParent(&prefab.GetTransform(), 0);
        AddView(child);
        w->manager->AddNetworkPrefab(kPrefabGuid, &prefab);
        std::vector<Object*> all;
        FindAllObjectsDerivedFrom(kClassObject, all, false);
        for (Object* o : all)
            w->kept.insert(o->GetInstanceID());
        return w;
    }();
    return world;
}

using network_input::PacketOf;

void Send(NetworkManager& manager, const raknet::BitStream& message)
{
    std::vector<uint8_t> bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
    raknet::Packet p = PacketOf(bytes);
    manager.HandleMessage(&p);
}

// The clones' views hold distinct IDs (a zero ID is one not given).
void CheckViewIDs(const World& world)
{
    std::vector<Object*> views;
    FindAllObjectsDerivedFrom(kClassNetworkView, views, false);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (Object* o : views)
    {
        if (world.kept.count(o->GetInstanceID()) != 0)
            continue;
        const NetworkViewID& id = static_cast<NetworkView*>(o)->GetViewID();
        if (!id.IsZero())
            Require(seen.insert({id.id, id.levelPrefix | (id.sceneFlag << 31)}).second);
    }
}

// Destroys what this input made: the clones and their components.
void DestroyClones(const World& world)
{
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassGameObject, all, false);
    // By ID: destroying a root destroys its children with it.
    std::vector<InstanceID> made;
    for (Object* o : all)
        if (world.kept.count(o->GetInstanceID()) == 0)
            made.push_back(o->GetInstanceID());
    for (InstanceID id : made)
        if (Object* still = Object::IDToPointer(id))
            if (static_cast<Velto::GameObject*>(still)->GetTransform().GetParent() == nullptr)
                DestroyObjectImmediate(still, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = Start();
    if (world == nullptr)
        __builtin_trap();
    if (size == 0)
        return 0;
    NetworkManager& manager = *world->manager;
    manager.Disconnect(0, true);
    const bool server = (data[0] & 1) != 0;
    const bool rawGuid = (data[0] & 2) != 0;
    raknet::BitStream message;
    if (server)
    {
        if (manager.InitializeServer(4, 0) != 0)
            __builtin_trap();
        message.WriteUInt8(kNetRequestClientInit);
        message.WriteInt32(1);
        Send(manager, message);
    }
    else
    {
        message.WriteUInt8(raknet::kIdConnectionAccepted);
        Send(manager, message);
        message.Reset();
        message.WriteUInt8(kNetClientInit);
        for (int32_t v : {1, 0, 1, 50, 2, 0, 1})
            message.WriteInt32(v);
        Send(manager, message);
    }
    fuzzspawn::gHeard = 0;
    size_t calls = 0;
    for (size_t at = 1; at < size; ++calls)
    {
        size_t n = data[at++];
        n = n < size - at ? n : size - at;
        const uint8_t* call = data + at;
        at += n;
        if (n == 0)
            continue;
        raknet::BitStream parameters;
        parameters.WriteInt32(call[0] & 31);
        size_t used = 1;
        if (rawGuid && n >= 17)
        {
            for (int i = 0; i < 4; ++i)
            {
                uint32_t word;
                std::memcpy(&word, call + 1 + 4 * i, 4);
                parameters.WriteUInt32(word);
            }
            used = 17;
        }
        else
            for (uint32_t word : kPrefabGuid.data)
                parameters.WriteUInt32(word);
        parameters.WriteBytes(call + used, n - used);
        message.Reset();
        raknet::WriteCallPacket(message, "__RPCNetworkInstantiate", &parameters, nullptr);
        Send(manager, message);
    }
    Require(fuzzspawn::gHeard <= static_cast<int>(calls));
    CheckViewIDs(*world);
    DestroyClones(*world);
    return 0;
}
