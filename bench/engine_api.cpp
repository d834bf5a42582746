// The managed engine API's hot paths against what they stand for: a resolved
// internal call against a direct call through a function pointer (and the
// first call's lookup), GetComponent<T>'s typed path against GetComponent(Type),
// persistent-event invokes per listener with their allocations counted, and the
// math value types against the native math they call.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "bench/AllocationCounter.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Objects.h"

#include <atomic>
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Counts for the program's whole run; the benchmarks take differences.
const bool kCounting = (StartCounting(), true);
} // namespace

namespace benchapi
{
using VeltoEngine::EngineObject;

// The native function both call forms reach; out of line, as an engine
// function in another translation unit is.
__attribute__((noinline)) int32_t AddOne(int32_t value)
{
    benchmark::ClobberMemory();
    return value + 1;
}

struct Listener : EngineObject
{
    int32_t calls;
    float last;
    void OnValue(float v)
    {
        ++calls;
        last = v;
    }
};
} // namespace benchapi

AMBREL_MANAGED_NAME(benchapi::Listener, "Bench", "Listener")

AMBREL_REGISTER(BenchEngineApi)
{
    using namespace ambrel;
    DefineClass<benchapi::Listener>("BenchApi.dll", "Bench", "Listener")
        .Parent("VeltoEngine", "Object")
        .Method<&benchapi::Listener::OnValue>("OnValue");
}

namespace
{
using namespace VeltoEngine::Events;
int gFakeNative = 0;

bool StartRuntime()
{
    // The engine's modules and managed classes are registered before the
    // metadata is written from the registry; its internal calls join the
    // call registry when the runtime starts.
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-engine-api";
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
        return false;
    RegisterInternalCall("Bench.Native::AddOne", &benchapi::AddOne);
    return true;
}

// ---- internal calls ----
void BM_DirectFunctionPointerCall(benchmark::State& state)
{
    int32_t (*volatile pointer)(int32_t) = &benchapi::AddOne;
    int32_t (*call)(int32_t) = pointer;
    int32_t v = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(call);
        v = call(v);
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_DirectFunctionPointerCall);

void BM_ResolvedInternalCall(benchmark::State& state)
{
    int32_t v = 0;
    for (auto _ : state)
        v = AMBREL_ICALL("Bench.Native::AddOne(System.Int32)", int32_t(*)(int32_t))(v);
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_ResolvedInternalCall);

// What the first call of a name adds: the lookup by the full name, then by
// the name cut before "(".
void BM_InternalCallFirstLookup(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ambrel::ResolveInternalCall("Bench.Native::AddOne(System.Int32)"));
}
BENCHMARK(BM_InternalCallFirstLookup);

// ---- GetComponent ----
VeltoEngine::GameObject* EightComponentObject()
{
    static VeltoEngine::GameObject* wrapper = []
    {
        StartObjectModelClasses();
        Velto::GameObject& go = CreateGameObject("Holder", "Transform", nullptr);
        if (GetMonoManagerPtr() == nullptr)
        {
            MonoManager* manager = NewObject<MonoManager>();
            manager->GetAssemblyNames() = {"VeltoEngine.dll"};
            manager->PostLoad(kPostLoadFromFile);
            SetManagerSlot(kMonoManagerSlot, manager);
        }
        // Script components without a script: any number fit on one object.
        for (int i = 0; i < 7; ++i)
            AddComponent(go, kClassMonoBehaviour, nullptr, nullptr);
        ScriptingObjectPtr managed = NewScriptingObject(
            reinterpret_cast<ScriptingClassPtr>(VeltoEngine::ManagedClassOf<VeltoEngine::GameObject>()));
        ConnectScriptingWrapper(managed, go);
        return reinterpret_cast<VeltoEngine::GameObject*>(managed);
    }();
    return wrapper;
}

// A type the object does not hold: the generic path walks all 8 components,
// the typed one answers from the game object's class summary.
void BM_GetComponentTypedFastPath(benchmark::State& state)
{
    VeltoEngine::GameObject* go = EightComponentObject();
    state.counters["components"] = static_cast<double>(
        static_cast<Velto::GameObject*>(static_cast<Object*>(go->m_CachedPtr))->GetComponentCount());
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent<VeltoEngine::RectTransform>());
}
BENCHMARK(BM_GetComponentTypedFastPath);

void BM_GetComponentByType(benchmark::State& state)
{
    VeltoEngine::GameObject* go = EightComponentObject();
    ambrel::SystemType* type = VeltoEngine::TypeOf<VeltoEngine::RectTransform>();
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent(type));
}
BENCHMARK(BM_GetComponentByType);

// A type found first (the transform): the fixed cost of each path.
void BM_GetComponentTypedFastPathFound(benchmark::State& state)
{
    VeltoEngine::GameObject* go = EightComponentObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent<VeltoEngine::Transform>());
}
BENCHMARK(BM_GetComponentTypedFastPathFound);

void BM_GetComponentByTypeFound(benchmark::State& state)
{
    VeltoEngine::GameObject* go = EightComponentObject();
    ambrel::SystemType* type = VeltoEngine::TypeOf<VeltoEngine::Transform>();
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent(type));
}
BENCHMARK(BM_GetComponentByTypeFound);

// ---- persistent events ----
ambrel::Class* Single()
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
}

benchapi::Listener* NewListener()
{
    auto* l = static_cast<benchapi::Listener*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<benchapi::Listener>()));
    l->m_InstanceID = 1;
    l->m_CachedPtr = &gFakeNative;
    return l;
}

// An event of `listeners` listeners, persistent (stored, resolved at the
// first invoke) or runtime (added in code), kept alive for the run.
PersistentEventN* BuildEvent(int listeners, bool persistent)
{
    PersistentEventN* event = NewPersistentEvent({Single()});
    ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(event));
    const ambrel::Method* method =
        ambrel::GetMethod(VeltoEngine::ManagedClassOf<benchapi::Listener>(), "OnValue", 52, {Single()});
    for (int i = 0; i < listeners; ++i)
    {
        benchapi::Listener* target = NewListener();
        if (persistent)
        {
            auto* p =
                static_cast<PersistentListener*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<PersistentListener>()));
            p->Ctor();
            p->m_Target = target;
            p->m_MethodName = ambrel::NewString("OnValue");
            p->m_Mode = ListenerMode::EventArguments;
            ambrel::ListAdd(event->m_PersistentListenerGroup->m_ListenerList, p);
        }
        else
            event->AddListener(NewEventAction(EventActionClass({Single()}), target, method));
    }
    Invoke(event, 0.0f); // builds the calls and the execution list
    return event;
}

struct AllocationProbe
{
    int64_t native = g_Allocations.load();
    int64_t managed = ambrel::GetTotalAllocatedBytes();
    void Report(benchmark::State& state) const
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["native_allocs_per_invoke"] = static_cast<double>(g_Allocations.load() - native) / n;
        state.counters["managed_bytes_per_invoke"] =
            static_cast<double>(ambrel::GetTotalAllocatedBytes() - managed) / n;
    }
};

void BM_PersistentEventInvoke(benchmark::State& state)
{
    const int listeners = static_cast<int>(state.range(0));
    PersistentEventN* event = BuildEvent(listeners, state.range(1) != 0);
    float value = 1.0f;
    AllocationProbe probe;
    for (auto _ : state)
    {
        Invoke(event, value);
        value += 1.0f;
    }
    probe.Report(state);
    state.counters["ns_per_listener"] = benchmark::Counter(static_cast<double>(state.iterations()) * listeners,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PersistentEventInvoke)
    ->ArgNames({"listeners", "persistent"})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({1, 0})
    ->Args({10, 0});

// Control: one box and one native allocation per iteration, so the counters
// above are known to see allocations.
void BM_AllocationCounterControl(benchmark::State& state)
{
    float value = 1.0f;
    AllocationProbe probe;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ambrel::Box(Single(), &value));
        int* p = new int(1);
        benchmark::DoNotOptimize(p);
        delete p;
    }
    probe.Report(state);
}
BENCHMARK(BM_AllocationCounterControl);

// ---- math through the API against the native math ----
void BM_ApiQuaternionSlerp(benchmark::State& state)
{
    const VeltoEngine::Quaternion a = VeltoEngine::Quaternion::Euler(10.0f, 20.0f, 30.0f);
    const VeltoEngine::Quaternion b = VeltoEngine::Quaternion::Euler(-40.0f, 70.0f, 5.0f);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(VeltoEngine::Quaternion::Slerp(a, b, t));
        t = t > 1.0f ? 0.0f : t + 0.001f;
    }
}
BENCHMARK(BM_ApiQuaternionSlerp);

void BM_NativeQuaternionSlerp(benchmark::State& state)
{
    const VeltoEngine::Quaternion qa = VeltoEngine::Quaternion::Euler(10.0f, 20.0f, 30.0f);
    const VeltoEngine::Quaternion qb = VeltoEngine::Quaternion::Euler(-40.0f, 70.0f, 5.0f);
    const Quaternionf a(qa.x, qa.y, qa.z, qa.w), b(qb.x, qb.y, qb.z, qb.w);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Slerp(a, b, t));
        t = t > 1.0f ? 0.0f : t + 0.001f;
    }
}
BENCHMARK(BM_NativeQuaternionSlerp);

VeltoEngine::Matrix4x4 ApiMatrix()
{
    return VeltoEngine::Matrix4x4::TRS(VeltoEngine::Vector3{1, 2, 3}, VeltoEngine::Quaternion::Euler(10, 20, 30),
                                       VeltoEngine::Vector3{1.5f, 0.5f, 2.0f});
}

Matrix4x4f NativeMatrix()
{
    const VeltoEngine::Matrix4x4 m = ApiMatrix();
    Matrix4x4f n;
    static_assert(sizeof(n) == sizeof(m));
    std::memcpy(&n, &m, sizeof n);
    return n;
}

void BM_ApiMatrixMultiply(benchmark::State& state)
{
    VeltoEngine::Matrix4x4 a = ApiMatrix(), b = ApiMatrix();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(VeltoEngine::Matrix4x4::op_Multiply(a, b));
    }
}
BENCHMARK(BM_ApiMatrixMultiply);

void BM_NativeMatrixMultiply(benchmark::State& state)
{
    Matrix4x4f a = NativeMatrix(), b = NativeMatrix();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(a * b);
    }
}
BENCHMARK(BM_NativeMatrixMultiply);

void BM_ApiMatrixInverse(benchmark::State& state)
{
    VeltoEngine::Matrix4x4 a = ApiMatrix();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(VeltoEngine::Matrix4x4::Inverse(a));
    }
}
BENCHMARK(BM_ApiMatrixInverse);

void BM_NativeMatrixInverse(benchmark::State& state)
{
    Matrix4x4f a = NativeMatrix(), out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(InvertMatrixGaussJordan(a, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_NativeMatrixInverse);
} // namespace

bool SetUp()
{
    if (StartRuntime())
        return true;
    std::fprintf(stderr, "the managed runtime did not start\n");
    return false;
}

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
