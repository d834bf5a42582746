// Script components per frame: the update pass over 10,000 behaviours with an
// empty Update, and 10,000 coroutines that yield null, stepped by the
// delayed-call pass for 100 frames, side by side with one no-argument
// ScriptingInvocation (goals: Update at most 1x, a coroutine step at most 3x),
// and the update pass beside an empty C++ virtual call per object. Beside
// them, what managed code pays per reference and per virtual call: a
// reference's truth test and member access against a raw pointer with the
// same checks written out (goal: at most 1.1x), and a virtual call
// dispatched from the registration block against the look-up-then-invoke
// function it replaces (goal: at most 1x).
#include "managed/engine-api/Behaviours.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Virtual.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace benchscripts
{
struct EmptyUpdate : VeltoEngine::MonoBehaviour
{
    void Update() {}
};

struct Yielder : VeltoEngine::MonoBehaviour
{
    ambrel::Iterator YieldNull(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
            co_yield nullptr;
    }
};

// A managed virtual method with a base body and one override.
struct Shape : ambrel::Object
{
    int32_t size;
    void Grow() { size += 1; }
};
struct Square : Shape
{
    void Grow() { size += 2; }
};
} // namespace benchscripts

AMBREL_MANAGED_NAME(benchscripts::Shape, "Bench", "Shape")
AMBREL_MANAGED_NAME(benchscripts::Square, "Bench", "Square")
AMBREL_MANAGED_NAME(benchscripts::EmptyUpdate, "Bench", "EmptyUpdate")
AMBREL_MANAGED_NAME(benchscripts::Yielder, "Bench", "Yielder")

AMBREL_REGISTER(BenchBehaviours)
{
    using namespace ambrel;
    DefineClass<benchscripts::EmptyUpdate>("Assembly - Bench.dll", "Bench", "EmptyUpdate")
        .Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<benchscripts::Yielder>("Assembly - Bench.dll", "Bench", "Yielder")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&benchscripts::Yielder::YieldNull>("YieldNull");
    DefineClass<benchscripts::Shape>("Assembly - Bench.dll", "Bench", "Shape")
        .Field("size", &benchscripts::Shape::size)
        .Method<&benchscripts::Shape::Grow>("Grow", kMethodPublic | kMethodVirtual);
    DefineClass<benchscripts::Square>("Assembly - Bench.dll", "Bench", "Square")
        .Parent("Bench", "Shape")
        .Method<&benchscripts::Square::Grow>("Grow", kMethodPublic | kMethodVirtual);
}

namespace benchpeer
{
// The peer of the update pass: an empty virtual Update on 10,000 C++ objects,
// each its own allocation and reached through a base pointer, so the compiler
// can neither inline nor devirtualise the call (external linkage: another
// unit could derive from it).
struct NativeBehaviour
{
    virtual ~NativeBehaviour() = default;
    virtual void Update() = 0;
};
struct NativeEmptyUpdate final : NativeBehaviour
{
    void Update() override { benchmark::ClobberMemory(); }
};
} // namespace benchpeer

namespace
{
constexpr int kBehaviours = 10000;
constexpr int kCoroutines = 10000;
constexpr int kFrames = 100;

double gNow = 0.0;
double Now()
{
    return gNow;
}

std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;
TimeManager* gTime = nullptr;

bool StartWorld()
{
    static bool started = false;
    static bool ok = false;
    if (started)
        return ok;
    started = true;
    StartObjectModelClasses();

    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-behaviours";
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
    gImages = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
               ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - Bench.dll")};
    SetScriptingManagerTables(&gImages, &gCommon);
    FillCommonScriptingClasses(gCommon);

    SetTimeSinceStartupSourceForTests(&Now);
    gTime = NewObject<TimeManager>();
    gTime->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, gTime);
    SetManagerSlot(kDelayedCallManagerSlot, NewObject<DelayedCallManager>());
    // As in the player: without a scripting manager each AddComponent scans
    // every live object for the script asset, and setup grows quadratically.
    SetManagerSlot(kMonoManagerSlot, NewObject<MonoManager>());
    ok = true;
    return ok;
}

std::vector<MonoBehaviour*> MakeBehaviours(const char* className, int count)
{
    ScriptingClassPtr klass = FindScriptingClass("Assembly - Bench.dll", "Bench", className);
    std::vector<MonoBehaviour*> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Bench", "Transform", nullptr);
        out.push_back(CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr)));
    }
    return out;
}

void DestroyBehaviours(const std::vector<MonoBehaviour*>& behaviours)
{
    for (MonoBehaviour* b : behaviours)
        DestroyObjectImmediate(b->GetGameObjectPtr(), true);
}

void NextFrame()
{
    gNow += 0.02;
    gTime->Update();
}

void BM_UpdatePassEmptyUpdate(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::vector<MonoBehaviour*> behaviours = MakeBehaviours("EmptyUpdate", kBehaviours);
    GetBehaviourManager().Update(); // Start runs once, outside the measurement
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.counters["ns_per_behaviour"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyBehaviours(behaviours);
}
BENCHMARK(BM_UpdatePassEmptyUpdate)->Unit(benchmark::kMicrosecond);

void BM_VirtualUpdateLoop(benchmark::State& state)
{
    std::vector<benchpeer::NativeBehaviour*> behaviours;
    behaviours.reserve(kBehaviours);
    for (int i = 0; i < kBehaviours; ++i)
        behaviours.push_back(new benchpeer::NativeEmptyUpdate());
    for (auto _ : state)
    {
        for (benchpeer::NativeBehaviour* b : behaviours)
        {
            benchmark::DoNotOptimize(b);
            b->Update();
        }
    }
    state.counters["ns_per_behaviour"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (benchpeer::NativeBehaviour* b : behaviours)
        delete b;
}
BENCHMARK(BM_VirtualUpdateLoop)->Unit(benchmark::kMicrosecond);

// The reference both goals are stated against: one no-argument
// ScriptingInvocation of an empty Update.
void BM_InvocationNoArguments(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::vector<MonoBehaviour*> behaviours = MakeBehaviours("EmptyUpdate", 1);
    ScriptingMethodPtr update = FindScriptingMethod(behaviours[0]->GetScriptClass(), "Update", 0);
    ScriptingObjectPtr target = behaviours[0]->GetInstance();
    for (auto _ : state)
    {
        ScriptingInvocation invocation(update);
        invocation.target = target;
        benchmark::DoNotOptimize(invocation.Invoke());
    }
    // A rate counter, as the engine cases have, so both sides of each pair
    // are read over the same (processor) clock.
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyBehaviours(behaviours);
}
BENCHMARK(BM_InvocationNoArguments);

// 10,000 coroutines spread over 100 behaviours, each yielding null 100
// times: one iteration starts them and runs the 100 frames' delayed-call
// passes that step them to their end.
void BM_CoroutinesYieldingNull(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::vector<MonoBehaviour*> owners = MakeBehaviours("Yielder", 100);
    ScriptingMethodPtr method = FindScriptingMethod(owners[0]->GetScriptClass(), "YieldNull", 1);
    DelayedCallManager& calls = GetDelayedCallManager();
    int64_t steps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kCoroutines; ++i)
        {
            MonoBehaviour* owner = owners[static_cast<size_t>(i) % owners.size()];
            ScriptingInvocation invocation(method);
            invocation.target = owner->GetInstance();
            invocation.arguments.AddInt(kFrames);
            owner->CreateCoroutine(invocation.Invoke(), method);
        }
        state.ResumeTiming();
        for (int frame = 0; frame <= kFrames; ++frame)
        {
            NextFrame();
            calls.Update(kRunDynamicFrameRate);
        }
        steps += static_cast<int64_t>(kCoroutines) * kFrames;
    }
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (GetLiveCoroutineRecordCount() != 0)
        state.SkipWithError("coroutines were left running");
    DestroyBehaviours(owners);
}
BENCHMARK(BM_CoroutinesYieldingNull)->Unit(benchmark::kMillisecond)->Iterations(3);
// The comparison for the coroutine figure: the same 10,000 x 100 delayed
// calls queued and run with a native callback instead of a managed step.
InstanceID gOwner = 0;
void NativeContinue(Object*, void* remaining)
{
    int* left = static_cast<int*>(remaining);
    if (--*left > 0)
        GetDelayedCallManager().CallDelayed(&NativeContinue, gOwner, remaining, nullptr,
                                            kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, 0.0f);
}

void BM_DelayedCallsOnly(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::vector<MonoBehaviour*> owners = MakeBehaviours("Yielder", 1);
    gOwner = owners[0]->GetInstanceID();
    std::vector<int> remaining(kCoroutines);
    DelayedCallManager& calls = GetDelayedCallManager();
    int64_t steps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int& r : remaining)
        {
            r = kFrames;
            calls.CallDelayed(&NativeContinue, gOwner, &r, nullptr, kRunDynamicFrameRate | kWaitForNextFrame, 0.0f,
                              0.0f);
        }
        state.ResumeTiming();
        for (int frame = 0; frame <= kFrames; ++frame)
        {
            NextFrame();
            calls.Update(kRunDynamicFrameRate);
        }
        steps += static_cast<int64_t>(kCoroutines) * kFrames;
    }
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyBehaviours(owners);
}
BENCHMARK(BM_DelayedCallsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- references and virtual calls ----------------------------------------
// Managed objects live in a managed array held by a GC handle, where the
// collector sees them.
template <typename T> ambrel::ArrayOf<T*>* NewHeldArray(int count)
{
    auto* array =
        static_cast<ambrel::ArrayOf<T*>*>(ambrel::NewArray(ambrel::ClassOf<T>(), static_cast<uintptr_t>(count)));
    ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(array));
    return array;
}

ambrel::ArrayOf<benchscripts::EmptyUpdate*>* ManagedBehaviours(const std::vector<MonoBehaviour*>& behaviours)
{
    auto* array = NewHeldArray<benchscripts::EmptyUpdate>(static_cast<int>(behaviours.size()));
    for (size_t i = 0; i < behaviours.size(); ++i)
        (*array)[i] = reinterpret_cast<benchscripts::EmptyUpdate*>(behaviours[i]->GetInstance());
    return array;
}

// One pass over the behaviours' managed objects: test each, read a member.
template <bool kReference> void TestAndAccess(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::vector<MonoBehaviour*> behaviours = MakeBehaviours("EmptyUpdate", kBehaviours);
    auto* objects = ManagedBehaviours(behaviours);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (uintptr_t i = 0; i < objects->length; ++i)
        {
            if constexpr (kReference)
            {
                ambrel::Ref<benchscripts::EmptyUpdate> r = (*objects)[i];
                if (r)
                    sum += r->m_InstanceID;
            }
            else
            {
                // The same checks written out, as the code did before.
                benchscripts::EmptyUpdate* p = (*objects)[i];
                if (VeltoEngine::EngineObject::op_Implicit(p))
                {
                    if (p == nullptr)
                        ambrel::RaiseNullReference();
                    sum += p->m_InstanceID;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyBehaviours(behaviours);
}
void BM_ReferenceTestAndAccess(benchmark::State& state)
{
    TestAndAccess<true>(state);
}
BENCHMARK(BM_ReferenceTestAndAccess)->Unit(benchmark::kMicrosecond);
void BM_RawPointerTestAndAccess(benchmark::State& state)
{
    TestAndAccess<false>(state);
}
BENCHMARK(BM_RawPointerTestAndAccess)->Unit(benchmark::kMicrosecond);

// Half the shapes override Grow, half run the base body, interleaved.
ambrel::ArrayOf<benchscripts::Shape*>* MixedShapes()
{
    static ambrel::ArrayOf<benchscripts::Shape*>* shapes = nullptr;
    if (shapes == nullptr)
    {
        shapes = NewHeldArray<benchscripts::Shape>(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i)
            (*shapes)[size_t(i)] =
                i % 2 == 0 ? ambrel::New<benchscripts::Shape>() : ambrel::New<benchscripts::Square>();
    }
    return shapes;
}

// The hand-written form the dispatch replaces: the base method found once,
// the override looked up per call, then invoked.
void CallGrowByHand(benchscripts::Shape* self)
{
    if (self == nullptr)
        ambrel::RaiseNullReference();
    static const ambrel::Method* const base = ambrel::DeclaredMethod(ambrel::ClassOf<benchscripts::Shape>(), "Grow", 0);
    const ambrel::Method* m = nullptr;
    if (self->klass != base->klass)
        if (const ambrel::Method* found = ambrel::GetVirtualMethod(self->klass, base);
            found != nullptr && found != base && found->invoker != nullptr)
            m = found;
    if (m == nullptr)
    {
        self->Grow();
        return;
    }
    ambrel::Object* exception = nullptr;
    ambrel::Invoke(m, self, nullptr, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

template <bool kGenerated> void VirtualCalls(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    auto* shapes = MixedShapes();
    for (auto _ : state)
        for (uintptr_t i = 0; i < shapes->length; ++i)
        {
            benchscripts::Shape* shape = (*shapes)[i];
            if constexpr (kGenerated)
                ambrel::CallVirtual<&benchscripts::Shape::Grow>(shape);
            else
                CallGrowByHand(shape);
        }
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_GeneratedVirtualCall(benchmark::State& state)
{
    VirtualCalls<true>(state);
}
BENCHMARK(BM_GeneratedVirtualCall)->Unit(benchmark::kMicrosecond);
void BM_HandThunkVirtualCall(benchmark::State& state)
{
    VirtualCalls<false>(state);
}
BENCHMARK(BM_HandThunkVirtualCall)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
const BenchPair kPairs[] = {
    {"empty Update per behaviour vs one invocation", "BM_UpdatePassEmptyUpdate@ns_per_behaviour",
     "BM_InvocationNoArguments@ns_per_call", 1.0},
    {"empty Update per behaviour vs a C++ virtual call", "BM_UpdatePassEmptyUpdate@ns_per_behaviour",
     "BM_VirtualUpdateLoop@ns_per_behaviour", 0.0},
    {"coroutine step vs one invocation", "BM_CoroutinesYieldingNull/iterations:3@ns_per_step",
     "BM_InvocationNoArguments@ns_per_call", 3.0},
    {"delayed-call step vs one invocation", "BM_DelayedCallsOnly/iterations:3@ns_per_step",
     "BM_InvocationNoArguments@ns_per_call", 0.0},
    {"delayed-call step vs coroutine step", "BM_DelayedCallsOnly/iterations:3@ns_per_step",
     "BM_CoroutinesYieldingNull/iterations:3@ns_per_step", 1.0},
    {"reference test and member access vs a raw pointer with the same checks",
     "BM_ReferenceTestAndAccess@ns_per_object", "BM_RawPointerTestAndAccess@ns_per_object", 1.1},
    {"generated virtual call vs the hand-written thunk", "BM_GeneratedVirtualCall@ns_per_call",
     "BM_HandThunkVirtualCall@ns_per_call", 1.0},
};
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
