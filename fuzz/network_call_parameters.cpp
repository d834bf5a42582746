// A remote call's parameter bits from a hostile peer, as a script method
// with managed parameters reads them: byte 0 picks the method, the low three
// bits of byte 1 cut that many bits off the end, the rest is the call's
// parameter stream. Every read stays within the stream, an array is no
// longer than the stream's bits could hold, and the method runs exactly
// when the reading says it was called (a thrown exception aside); nothing
// crashes.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkScripting.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/ManagedFuzzSupport.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Networking.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fuzzcalls
{
using VeltoEngine::NetworkMessageInfo;
using VeltoEngine::NetworkPlayer;
using VeltoEngine::NetworkViewID;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Raised by each Receiver method's body and set to zero before each input's call, so afterwards it
// tells how many times the picked method really ran.
int gCalls = 0;
size_t gArrayBytes = 0; // the element bytes of the last call's arrays

// Traps on a null array, so a method that runs must be given an array object even when it holds no
// elements. Lengths are summed as in-memory bytes: three int32_t elements add 12.
template <class T> void Count(ambrel::ArrayOf<T>* array)
{
    if (array == nullptr)
        __builtin_trap();
    gArrayBytes += static_cast<size_t>(array->length) * sizeof(T);
}

struct Receiver : VeltoEngine::MonoBehaviour
{
    void Take(int32_t, float, ambrel::String*, bool, Vector3, Quaternion, NetworkViewID, NetworkPlayer,
              NetworkMessageInfo)
    {
        ++gCalls;
    }
    void TakeArrays(ambrel::ArrayOf<int32_t>* a, ambrel::ArrayOf<Vector3>* b, ambrel::ArrayOf<uint8_t>* c)
    {
        Count(a);
        Count(b);
        Count(c);
        ++gCalls;
    }
    void TakeMoreArrays(ambrel::ArrayOf<float>* a, ambrel::ArrayOf<Quaternion>* b, ambrel::ArrayOf<NetworkViewID>* c,
                        ambrel::ArrayOf<NetworkPlayer>* d)
    {
        Count(a);
        Count(b);
        Count(c);
        Count(d);
        ++gCalls;
    }
    // Both strings must be objects once the method runs. The message info stands between them, so
    // the second string is also checked after a parameter of another kind.
    void TakeTexts(ambrel::String* a, NetworkMessageInfo, ambrel::String* b)
    {
        if (a == nullptr || b == nullptr)
            __builtin_trap();
        ++gCalls;
    }
    void TakeTen(int32_t, int32_t, int32_t, int32_t, int32_t, bool, bool, bool, float, float) { ++gCalls; }
    // Needs no special case in the final check: if the invocation reports no call, the count must
    // still be zero.
    void TakeUnsupported(int32_t, ambrel::ArrayOf<ambrel::String*>*) { ++gCalls; }
    void TakeByte(uint8_t) { ++gCalls; }
    int32_t Returns(int32_t n)
    {
        ++gCalls;
        return n;
    }
    // Counts before raising, so a call that ended in the exception still leaves gCalls at 1.
    void Throws(int32_t)
    {
        ++gCalls;
        VeltoEngine::RaiseArgument("thrown by a call");
    }
};
} // namespace fuzzcalls

AMBREL_MANAGED_NAME(fuzzcalls::Receiver, "FuzzCalls", "Receiver")

AMBREL_REGISTER(FuzzNetworkCallClasses)
{
    using fuzzcalls::Receiver;
    // The assembly, namespace, class and method names here must match the strings that Start and
    // kMethods look up; a method that isn't found makes Start return null, and the entry point
    // then traps.
    ambrel::DefineClass<Receiver>("Assembly - FuzzCalls.dll", "FuzzCalls", "Receiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Receiver::Take>("Take")
        .Method<&Receiver::TakeArrays>("TakeArrays")
        .Method<&Receiver::TakeMoreArrays>("TakeMoreArrays")
        .Method<&Receiver::TakeTexts>("TakeTexts")
        .Method<&Receiver::TakeTen>("TakeTen")
        .Method<&Receiver::TakeUnsupported>("TakeUnsupported")
        .Method<&Receiver::TakeByte>("TakeByte")
        .Method<&Receiver::Returns>("Returns")
        .Method<&Receiver::Throws>("Throws");
}

namespace
{
// The order matters: an index here is also the index into World::methods, and Throws must stay
// last because the entry point recognises it by position.
const char* const kMethods[] = {"Take",     "TakeArrays", "TakeMoreArrays", "TakeTexts", "TakeTen", "TakeUnsupported",
                                "TakeByte", "Returns",    "Throws"};
constexpr size_t kMethodCount = sizeof(kMethods) / sizeof(kMethods[0]);

struct World
{
    // SetScriptingManagerTables receives the addresses of images and common, so the World is
    // allocated once on the heap and never freed.
    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    NetworkManager* manager = nullptr;
    MonoBehaviour* receiver = nullptr;
    ScriptingMethodPtr methods[kMethodCount] = {};
};

World* Start()
{
    // The setup runs once, on the first input, and its result is kept for all later ones, null
    // included.
    static World* world = []() -> World*
    {
        StartObjectModelClasses();
        if (!managedfuzz::StartManagedRuntime("velto-fuzz-network-calls"))
            return nullptr;
        auto* w = new World();
        w->images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                     ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - FuzzCalls.dll")};
        SetScriptingManagerTables(&w->images, &w->common);
        FillCommonScriptingClasses(w->common);
        w->manager = NewObject<NetworkManager>();
        w->manager->Reset();
        w->manager->SetDebugLevel(-1);
        ScriptingClassPtr klass = FindScriptingClass("Assembly - FuzzCalls.dll", "FuzzCalls", "Receiver");
        Velto::GameObject& go = CreateGameObjectWithHideFlags("receiver", true, 0, "Transform", nullptr);
        w->receiver = CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr));
        for (size_t i = 0; i < kMethodCount; ++i)
            w->methods[i] = FindScriptingMethod(klass, kMethods[i], -1);
        if (w->receiver == nullptr)
            return nullptr;
        for (ScriptingMethodPtr m : w->methods)
            if (m == nullptr)
                return nullptr;
        return w;
    }();
    return world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = Start();
    if (world == nullptr)
        __builtin_trap();
    if (size < 2)
        return 0;
    raknet::BitStream stream;
    size_t bits = (size - 2) * 8;
    // With 5 input bytes and a second byte of 3, 24 bits become 21, so the stream can end inside a
    // byte. The min matters when no parameter bytes follow: 0 bits stay 0 instead of wrapping
    // around.
    bits -= std::min<size_t>(bits, data[1] & 7);
    stream.WriteStreamBits(data + 2, bits);
    // With nine methods, a first byte of 10 picks index 1, TakeArrays.
    size_t pick = data[0] % kMethodCount;
    fuzzcalls::gCalls = 0;
    fuzzcalls::gArrayBytes = 0;
    bool called =
        InvokeMethodFromStream(*world->manager, *world->receiver, world->methods[pick], stream,
                               raknet::SystemAddress::Make("127.0.0.1", 40000), NetworkViewID(), 1000, world->receiver);
    // The limit covers all arrays of the call together: with 21 bits, even one int32_t element (32
    // bits) traps.
    if (stream.GetReadOffset() > stream.GetNumberOfBitsUsed() || fuzzcalls::gArrayBytes * 8 > bits)
        __builtin_trap();
    bool threw = pick == kMethodCount - 1;
    // A reported call needs a count of exactly 1, an unreported one 0. Throws may also have run
    // once while the result is false, since its exception can keep the call from being reported; a
    // count of 2 traps for every method.
    if (fuzzcalls::gCalls != ((called || (threw && fuzzcalls::gCalls == 1)) ? 1 : 0))
        __builtin_trap();
    return 0;
}
