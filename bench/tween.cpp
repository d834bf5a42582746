// The tween engine's frame: one UpdateAll over 10,000 running tweeners
// through the engine's own entries, half of them moving a transform's
// position (the position entry), half animating a float property of a
// managed object found by its name (the named float entry, whose setter goes
// through the invoker, as a script's property does), against the floor, a
// plain loop that eases the same values and writes them directly. The engine
// side counts its native and managed allocations per frame (goal 0).
#include "bench/AllocationCounter.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace benchtween
{
// An object with one float property, as a script exposes one.
struct Dial : ambrel::Object
{
    // The direct loop writes this field itself, while the tweeners name it through gDialMember, so
    // both benchmarks animate the same storage.
    float value;
    float get_value() { return value; }
    void set_value(float v) { value = v; }
};
} // namespace benchtween

// Namespace and name must match the DefineClass call below, since both refer to the same managed
// class.
AMBREL_MANAGED_NAME(benchtween::Dial, "Bench", "Dial")

AMBREL_REGISTER(BenchTweenClasses)
{
    using benchtween::Dial;
    ambrel::DefineClass<Dial>("Assembly - Bench.dll", "Bench", "Dial")
        .Field("value", &Dial::value, ambrel::kFieldPrivate)
        .Method<&Dial::get_value>("get_value")
        .Method<&Dial::set_value>("set_value");
}

namespace
{
namespace VE = VeltoEngine;
constexpr int kTweeners = 10000;
// Slot i / 2 serves both kinds: tweener 6 takes transform 3 and tweener 7 takes dial 3. This
// covers both arrays exactly only while kTweeners is even.
constexpr int kEachKind = kTweeners / 2; // even indices move positions, odd ones dials
// A fixed step keeps the simulated time per iteration the same however long the frame really took.
constexpr float kFrame = 1.0f / 60.0f;

// These two have static storage because SetScriptingManagerTables is given their addresses, not
// just their contents.
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;
// The scene's transforms, dials and tweeners, held where the collector sees them.
ambrel::ArrayOf<VE::Transform*>* gTransforms = nullptr;
ambrel::ArrayOf<benchtween::Dial*>* gDials = nullptr;
ambrel::ArrayOf<Tween::Tweener*>* gTweeners = nullptr;
ambrel::String* gDialMember = nullptr;

// Builds the runtime, the managers and the animated objects once per process. Both benchmarks call
// it first, so either can run alone, and later calls return the stored result.
bool StartWorld()
{
    static bool started = false;
    static bool ok = false;
    if (started)
        return ok;
    // Set before the work begins, so a failed start is not tried again: ok stays false and later
    // calls report the failure at once.
    started = true;
    StartObjectModelClasses();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-tween";
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    // The metadata must be on disk before InitializeScriptingRuntime, which is given the same
    // directory.
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
        return false;
    gImages = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
               ScriptingOpenAssembly(GetScriptingDomain(), kGameSupportAssembly),
               ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - Bench.dll")};
    SetScriptingManagerTables(&gImages, &gCommon);
    FillCommonScriptingClasses(gCommon);
    auto* time = NewObject<TimeManager>();
    time->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, time);
    SetManagerSlot(kDelayedCallManagerSlot, NewObject<DelayedCallManager>());
    auto* scripts = NewObject<MonoManager>();
    // The same three assemblies, in the same order, as the images opened into gImages.
    scripts->GetAssemblyNames() = {"VeltoEngine.dll", kGameSupportAssembly, "Assembly - Bench.dll"};
    scripts->PostLoad(kPostLoadFromFile);
    SetManagerSlot(kMonoManagerSlot, scripts);
    auto* tags = NewObject<TagManager>();
    tags->Reset();
    SetManagerSlot(kTagManagerSlot, tags);

    gTransforms = static_cast<ambrel::ArrayOf<VE::Transform*>*>(
        ambrel::NewArray(VE::ManagedClassOf<VE::Transform>(), kEachKind));
    gDials = static_cast<ambrel::ArrayOf<benchtween::Dial*>*>(
        ambrel::NewArray(VE::ManagedClassOf<benchtween::Dial>(), kEachKind));
    gTweeners = static_cast<ambrel::ArrayOf<Tween::Tweener*>*>(
        ambrel::NewArray(VE::ManagedClassOf<Tween::Tweener>(), kTweeners));
    // One string made once and shared by the 5,000 dial tweeners, so it must name the member
    // registered for Dial.
    gDialMember = ambrel::NewString("value");
    for (int i = 0; i < kEachKind; ++i)
    {
        (*gDials)[i] = VE::New<benchtween::Dial>();
        auto* go = VE::New<VE::GameObject, &VE::GameObject::CtorWithName>(ambrel::NewString("Moved"));
        (*gTransforms)[i] = go->get_transform();
        if ((*gTransforms)[i] == nullptr)
        {
            std::fprintf(stderr, "a new game object has no transform\n");
            return false;
        }
    }
    // Reached only when every object exists, so a true result means that both arrays of targets
    // are filled.
    ok = true;
    return ok;
}

// Spreads the end values over a grid: tweener 1234 goes to (34, 12, 1). Dials use x alone, so
// tweener 1235 ends at 35.
VE::Vector3 Target(int i)
{
    return VE::Vector3{float(i % 100), float(i / 100), 1.0f};
}

// Ranges from 0.5 to 1.499 seconds and repeats every 1,000 tweeners: 250 and 1250 both get 0.75.
// The spread keeps the loops from all restarting on the same frame.
float Duration(int i)
{
    return 0.5f + 0.001f * float(i % 1000);
}

// Endless restarting loops, so every frame moves every tweener.
void StartTweeners()
{
    for (int i = 0; i < kTweeners; ++i)
    {
        Tween::TweenParameters* p = VE::New<Tween::TweenParameters>()->SetLoops(-1);
        const VE::Vector3 to = Target(i);
        ambrel::Object* target = nullptr;
        if (i % 2 == 0)
        {
            VE::Transform* t = (*gTransforms)[i / 2];
            // The library calls a benchmark several times, so the object may still hold a value
            // from an earlier run. It goes back to zero before the tweener takes its start.
            t->set_position(VE::Vector3{0.0f, 0.0f, 0.0f});
            p->AddPosition(to.x, to.y, to.z, false);
            target = t;
        }
        else
        {
            benchtween::Dial* dial = (*gDials)[i / 2];
            dial->value = 0.0f;
            p->AddNamedFloat(gDialMember, to.x, false);
            target = dial;
        }
        (*gTweeners)[i] = Tween::TweenEngine::To(target, Duration(i), p);
    }
}

// Kills every tweener, then runs one update with no time step. None may remain, because the next
// run adds 10,000 again and expects exactly that RunningCount.
void StopTweeners()
{
    for (int i = 0; i < kTweeners; ++i)
        ambrel::CallVirtual<&Tween::TweenBase::Kill>((*gTweeners)[i]);
    Tween::TweenEngine::UpdateAll(Tween::TweenUpdateKind::Update, 0.0f);
}

void BM_TweenUpdateAll(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Starting the tweeners and their first update stay outside the timed loop, so their one-time
    // cost and allocations are not measured.
    StartTweeners();
    // The first update starts every tweener (its entries take their start).
    Tween::TweenEngine::UpdateAll(Tween::TweenUpdateKind::Update, kFrame);
    long allocations = 0;
    int64_t managedBytes = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        // Read outside the counting window, so nothing this query does is added to the native
        // count.
        const int64_t before = ambrel::GetTotalAllocatedBytes();
        StartCounting();
        Tween::TweenEngine::UpdateAll(Tween::TweenUpdateKind::Update, kFrame);
        StopCounting();
        managedBytes += ambrel::GetTotalAllocatedBytes() - before;
        allocations += g_Allocations.load();
    }
    // The loops are endless, so the count must not change. With fewer tweeners, the time per
    // tweener would be divided by too many.
    if (Tween::TweenEngine::RunningCount() != kTweeners)
        state.SkipWithError("tweeners left the engine");
    state.counters["native_allocations_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["managed_bytes_per_frame"] = double(managedBytes) / double(state.iterations());
    // Rate and invert together give elapsed seconds / (iterations * tweeners): 100 iterations in
    // 0.05 s give 5e-8, shown as 50n.
    state.counters["ns_per_tweener"] = benchmark::Counter(double(state.iterations()) * kTweeners,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    StopTweeners();
}
BENCHMARK(BM_TweenUpdateAll)->Unit(benchmark::kMicrosecond);

// The floor: the same eased positions and floats, computed and written in one loop.
void BM_DirectEaseLoop(benchmark::State& state)
{
    if (!StartWorld())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Start, change and duration are worked out before timing. Both kinds share the vector layout,
    // and dials read only x.
    std::vector<VE::Vector3> start(kTweeners), change(kTweeners);
    std::vector<float> duration(kTweeners);
    for (int i = 0; i < kTweeners; ++i)
    {
        if (i % 2 == 0)
        {
            (*gTransforms)[i / 2]->set_position(VE::Vector3{0.0f, 0.0f, 0.0f});
            start[size_t(i)] = (*gTransforms)[i / 2]->get_position();
        }
        else
        {
            (*gDials)[i / 2]->value = 0.0f;
            start[size_t(i)] = VE::Vector3{(*gDials)[i / 2]->value, 0.0f, 0.0f};
        }
        change[size_t(i)] = Target(i) - start[size_t(i)];
        duration[size_t(i)] = Duration(i);
    }
    float elapsed = 0.0f;
    for (auto _ : state)
    {
        elapsed += kFrame;
        for (int i = 0; i < kTweeners; ++i)
        {
            const float d = duration[size_t(i)];
            // Wraps like a restarting loop. For tweener 250, with duration 0.75, an elapsed time
            // of 0.9 leaves 0.15, so the factor is 0.2 and x is 10 on the way to 50.
            const float t = std::fmod(elapsed, d);
            const float factor = t * 1.0f / d + 0.0f; // the linear curve
            if (i % 2 == 0)
                (*gTransforms)[i / 2]->set_position(start[size_t(i)] + change[size_t(i)] * factor);
            else
                (*gDials)[i / 2]->value = start[size_t(i)].x + change[size_t(i)].x * factor;
        }
    }
    // Computed exactly as in BM_TweenUpdateAll, so that the two figures can be compared.
    state.counters["ns_per_tweener"] = benchmark::Counter(double(state.iterations()) * kTweeners,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectEaseLoop)->Unit(benchmark::kMicrosecond);

// The text after @ names the counter to compare, so renaming a benchmark or its counter means
// changing these strings too.
const BenchPair kPairs[] = {
    {"UpdateAll of 10,000 tweeners (position, named float) vs direct loop", "BM_TweenUpdateAll@ns_per_tweener",
     "BM_DirectEaseLoop@ns_per_tweener", 0.0},
};
} // namespace

// No setUp hook is given, because each benchmark calls StartWorld itself.
int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
