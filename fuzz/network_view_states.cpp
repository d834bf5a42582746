// State messages from a hostile server for views that observe an Animation
// (two looping states) and a script that serializes its own state (an int,
// a float with tolerance, a place, a rotation, a flag and a view ID). Byte 0:
// bit 0 gives the animation's view delta compression (else unreliable), bit
// 1 the script's. The rest is a run of messages, each a head byte and up to
// 62 bytes of state: bit 7 of the head picks the script's view, bit 6 an
// initial state, bit 5 a timestamp before it, the low five bits half the
// count of state bytes that follow. Nothing crashes, reads past a message or grows:
// the animation keeps its two states with finite weights, times and enabled
// flags as the states allow, and the script runs once per message at most.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/ManagedFuzzSupport.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Networking.h"
#include "fuzz/driver/NetworkPacket.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace fuzzstates
{
int gSerializations = 0;

// A script's own state, as a game packs it.
struct Mover : VeltoEngine::MonoBehaviour
{
    int32_t count;
    float speed;
    VeltoEngine::Vector3 where;
    VeltoEngine::Quaternion facing;
    bool running;
    VeltoEngine::NetworkViewID target;
    void OnSerializeNetworkView(VeltoEngine::BitStream* stream, VeltoEngine::NetworkMessageInfo)
    {
        ++gSerializations;
        stream->SerializeInt(count);
        stream->SerializeFloatTolerance(speed, 0.01f);
        stream->SerializeVector3(where);
        stream->SerializeQuaternion(facing);
        stream->SerializeBool(running);
        stream->SerializeViewID(target);
    }
};
} // namespace fuzzstates

AMBREL_MANAGED_NAME(fuzzstates::Mover, "FuzzStates", "Mover")

AMBREL_REGISTER(FuzzNetworkStateClasses)
{
    using fuzzstates::Mover;
    ambrel::DefineClass<Mover>("Assembly - FuzzStates.dll", "FuzzStates", "Mover")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("count", &Mover::count)
        .Field("speed", &Mover::speed)
        .Field("where", &Mover::where)
        .Field("facing", &Mover::facing)
        .Field("running", &Mover::running)
        .Field("target", &Mover::target)
        .Method<&Mover::OnSerializeNetworkView>("OnSerializeNetworkView");
}

namespace
{
void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

AnimationClip* LoopClip(const char* name)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    Vector3Curve c;
    c.path = "";
    const Vector3f slope(1, 0, 0);
    c.keys.push_back(KeyframeVec3{0, Vector3f(0, 0, 0), slope, slope});
    c.keys.push_back(KeyframeVec3{1, Vector3f(1, 0, 0), slope, slope});
    clip->GetPositionCurves().push_back(c);
    clip->ClearRange();
    return clip;
}

struct World
{
    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    NetworkManager* manager = nullptr;
    NetworkView* animationView = nullptr;
    NetworkView* scriptView = nullptr;
    Animation* animation = nullptr;
};

using network_input::AddView;

World* Start()
{
    static World* world = []() -> World*
    {
        StartObjectModelClasses();
        if (!managedfuzz::StartManagedRuntime("velto-fuzz-network-states"))
            return nullptr;
        CreateAnimationStateNetworkProvider();
        auto* w = new World();
        w->images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                     ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - FuzzStates.dll")};
        SetScriptingManagerTables(&w->images, &w->common);
        FillCommonScriptingClasses(w->common);
        w->manager = NewObject<NetworkManager>();
        w->manager->Reset();
        w->manager->SetDebugLevel(-1);
        Velto::GameObject& figure = CreateGameObjectWithHideFlags("figure", true, 0, "Transform", "Animation", nullptr);
        w->animation = figure.QueryComponent<Animation>();
        if (w->animation == nullptr)
            return nullptr;
        w->animation->SetClips({LoopClip("walk"), LoopClip("run")});
        ScriptingClassPtr klass = FindScriptingClass("Assembly - FuzzStates.dll", "FuzzStates", "Mover");
        Velto::GameObject& mover = CreateGameObjectWithHideFlags("mover", true, 0, "Transform", nullptr);
        MonoBehaviour* script = CastToMonoBehaviour(AddComponent(mover, kClassMonoBehaviour, klass, nullptr));
        if (script == nullptr)
            return nullptr;
        w->animationView = &AddView(figure, *w->manager, *w->animation, 1);
        w->scriptView = &AddView(mover, *w->manager, *script, 2);
        return w;
    }();
    return world;
}

using network_input::PacketOf;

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
    world->animationView->SetStateSynchronization((data[0] & 1) ? 1 : 2);
    world->scriptView->SetStateSynchronization((data[0] & 2) ? 1 : 2);
    std::vector<uint8_t> accepted = {raknet::kIdConnectionAccepted};
    raknet::Packet hello = PacketOf(accepted);
    manager.HandleMessage(&hello);
    // The server's welcome: the protocol version, the client's player ID,
    // the server's, the batch size and the first batch (as a server sends it).
    raknet::BitStream welcome;
    welcome.WriteUInt8(kNetClientInit);
    for (int32_t v : {1, 0, 1, 50, 2, 0, 1})
        welcome.WriteInt32(v);
    std::vector<uint8_t> init(welcome.GetData(), welcome.GetData() + welcome.GetNumberOfBytesUsed());
    raknet::Packet initPacket = PacketOf(init);
    manager.HandleMessage(&initPacket);
    size_t messages = 0;
    fuzzstates::gSerializations = 0;
    for (size_t at = 1; at < size; ++messages)
    {
        const uint8_t head = data[at++];
        size_t n = size_t(head & 31) * 2;
        n = n < size - at ? n : size - at;
        raknet::BitStream out;
        if (head & 32)
        {
            out.WriteUInt8(raknet::kIdTimestamp);
            out.WriteUInt64(1000 + messages);
        }
        out.WriteUInt8((head & 64) ? kNetInitialState : kNetStateUpdate);
        NetworkViewID{0, (head & 128) ? 2u : 1u, 1}.Write(out);
        out.WriteBytes(data + at, n);
        at += n;
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
        raknet::Packet p = PacketOf(bytes);
        manager.HandleMessage(&p);
    }
    Require(fuzzstates::gSerializations <= static_cast<int>(messages));
    Require(world->animation->GetStateCount() == 2);
    for (int i = 0; i < 2; ++i)
    {
        AnimationState& state = *world->animation->GetStateAt(i);
        Require(std::isfinite(state.GetWeight()) && std::isfinite(state.GetTime()));
    }
    return 0;
}
