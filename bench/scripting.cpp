// Engine -> managed calls through ScriptingInvocation, against a direct C++
// virtual call, and a resolved internal-call round trip (managed -> engine).
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "managed/engine-api/Objects.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench
{
struct Vector3
{
    float x, y, z;
};

// The native object the internal calls reach.
struct NativeMover
{
    Vector3 position{1, 2, 3};
};

struct Mover : ambrel::Object
{
    int32_t instanceID;
    NativeMover* cachedPtr;
    int32_t calls;

    void Update() { ++calls; }
    void Step(int32_t a, float b, ambrel::Object* c)
    {
        calls += a + static_cast<int32_t>(b) + (c != nullptr);
    }
    // What a managed Transform.position get then set does.
    void MoveBy(float dx)
    {
        Vector3 p;
        AMBREL_ICALL("Bench.Mover::INTERNAL_get_position(Bench.Vector3&)", void (*)(Mover*, Vector3*))(this, &p);
        p.x += dx;
        AMBREL_ICALL("Bench.Mover::INTERNAL_set_position(Bench.Vector3&)", void (*)(Mover*, Vector3*))(this, &p);
    }
};

void Mover_INTERNAL_get_position(Mover* self, Vector3* out)
{
    *out = self->cachedPtr->position;
}
void Mover_INTERNAL_set_position(Mover* self, Vector3* value)
{
    self->cachedPtr->position = *value;
}
VELTO_INTERNAL_CALL("Bench.Mover::INTERNAL_get_position", Mover_INTERNAL_get_position)
VELTO_INTERNAL_CALL("Bench.Mover::INTERNAL_set_position", Mover_INTERNAL_set_position)

// The comparison: a plain C++ virtual call. Left to itself the compiler
// guesses the one implementation it sees, compares the vtable entry and
// inlines the body into the loop, so that baseline measures an increment, not
// a call; the out-of-line body keeps the call (as a component's Update in
// another translation unit would be).
struct Behaviour
{
    virtual ~Behaviour() = default;
    virtual void Update() = 0;
};
struct CountingBehaviour : Behaviour
{
    int calls = 0;
    __attribute__((noinline)) void Update() override { ++calls; }
};
__attribute__((noinline)) Behaviour* MakeBehaviour()
{
    return new CountingBehaviour();
}

}

AMBREL_MANAGED_NAME(bench::Vector3, "Bench", "Vector3")
AMBREL_MANAGED_NAME(bench::Mover, "Bench", "Mover")

AMBREL_REGISTER(BenchScripting)
{
    using namespace ambrel;
    using bench::Mover;
    DefineValueType<bench::Vector3>("Bench.dll", "Bench", "Vector3")
        .Field("x", &bench::Vector3::x)
        .Field("y", &bench::Vector3::y)
        .Field("z", &bench::Vector3::z);
    DefineClass<Mover>("Bench.dll", "Bench", "Mover")
        .Field("calls", &Mover::calls)
        .Method<&Mover::Update>("Update")
        .Method<&Mover::Step>("Step")
        .Method<&Mover::MoveBy>("MoveBy");
}

namespace
{
ScriptingObjectPtr gMover = nullptr;
ScriptingMethodPtr gUpdate = nullptr;
ScriptingMethodPtr gStep = nullptr;
bench::NativeMover gNative;

bool StartRuntime()
{
    // The engine's modules and managed classes are registered before the
    // metadata is written from the registry; its internal calls join the
    // call registry when the runtime starts.
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-managed";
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
    ScriptingClassPtr mover =
        GetScriptingClassFromImage(ScriptingOpenAssembly(GetScriptingDomain(), "Bench.dll"), "Bench", "Mover");
    gMover = NewScriptingObject(mover);
    ScriptingGCHandleNew(gMover); // kept for the whole run
    reinterpret_cast<bench::Mover*>(gMover)->cachedPtr = &gNative;
    gUpdate = FindScriptingMethod(mover, "Update", 0);
    gStep = FindScriptingMethod(mover, "Step", 3);
    return gUpdate != nullptr && gStep != nullptr;
}

void BM_DirectVirtualCall(benchmark::State& state)
{
    bench::Behaviour* b = bench::MakeBehaviour();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(b);
        b->Update();
    }
    delete b;
}
BENCHMARK(BM_DirectVirtualCall);


void BM_InvocationNoArguments(benchmark::State& state)
{
    for (auto _ : state)
    {
        ScriptingInvocation invocation(gUpdate);
        invocation.target = gMover;
        benchmark::DoNotOptimize(invocation.Invoke());
    }
}
BENCHMARK(BM_InvocationNoArguments);

void BM_InvocationThreeArguments(benchmark::State& state)
{
    for (auto _ : state)
    {
        ScriptingInvocation invocation(gStep);
        invocation.target = gMover;
        invocation.arguments.AddInt(1);
        invocation.arguments.AddFloat(2.0f);
        invocation.arguments.AddObject(gMover);
        benchmark::DoNotOptimize(invocation.Invoke());
    }
}
BENCHMARK(BM_InvocationThreeArguments);

// The runtime's invoker alone, without the invocation object.
void BM_RuntimeInvokerOnly(benchmark::State& state)
{
    const auto* update = reinterpret_cast<const ambrel::Method*>(gUpdate);
    auto* target = reinterpret_cast<ambrel::Object*>(gMover);
    for (auto _ : state)
    {
        ambrel::Object* exception = nullptr;
        benchmark::DoNotOptimize(ambrel::Invoke(update, target, nullptr, &exception));
    }
}
BENCHMARK(BM_RuntimeInvokerOnly);

void BM_InternalCallRoundTrip(benchmark::State& state)
{
    auto* mover = reinterpret_cast<bench::Mover*>(gMover);
    for (auto _ : state)
    {
        mover->MoveBy(0.5f);
        benchmark::DoNotOptimize(gNative.position.x);
    }
}
BENCHMARK(BM_InternalCallRoundTrip);

// A live transform behind a managed VeltoEngine.Transform.
VeltoEngine::Transform* TransformWrapper()
{
    static VeltoEngine::Transform* wrapper = [] {
        StartObjectModelClasses();
        Velto::GameObject& go = CreateGameObject("Mover", "Transform", nullptr);
        ScriptingObjectPtr managed =
            NewScriptingObject(reinterpret_cast<ScriptingClassPtr>(VeltoEngine::ManagedClassOf<VeltoEngine::Transform>()));
        ConnectScriptingWrapper(managed, go.GetTransform());
        return reinterpret_cast<VeltoEngine::Transform*>(managed);
    }();
    return wrapper;
}

// transform.position = transform.position + step, from managed code: two
// resolved internal calls per iteration.
void BM_TransformPositionGetSetRoundTrip(benchmark::State& state)
{
    VeltoEngine::Transform* transform = TransformWrapper();
    const VeltoEngine::Vector3 step{0.001f, 0.0f, 0.0f};
    for (auto _ : state)
        transform->set_position(VeltoEngine::Vector3::op_Addition(transform->get_position(), step));
    benchmark::DoNotOptimize(transform->get_position().x);
}
BENCHMARK(BM_TransformPositionGetSetRoundTrip);

// The same on the native transform directly: the cost without the binding.
void BM_TransformPositionGetSetNative(benchmark::State& state)
{
    Transform* transform = static_cast<Transform*>(static_cast<Object*>(TransformWrapper()->m_CachedPtr));
    const Vector3f step(0.001f, 0.0f, 0.0f);
    for (auto _ : state)
        transform->SetPosition(transform->GetPosition() + step);
    benchmark::DoNotOptimize(transform->GetPosition().x);
}
BENCHMARK(BM_TransformPositionGetSetNative);
}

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
