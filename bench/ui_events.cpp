// Pointer dispatch of the managed UI: one finger over a canvas of 500
// raycast targets, per frame: the touch module's record, the raycast of
// every target and the sort of the hits, hover enter and exit, and a press
// and release every 61 frames. One iteration is one frame; the counters give
// native allocations and managed bytes per frame. With the finger held they
// must be 0 (the pools promise it); each press makes the finger's new record
// and its hover list, as the touch module drops a lifted finger's record.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/Raycasters.h"
#include "managed/ui/TouchInputModule.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace benchui
{
using namespace VeltoEngine::UI;
namespace VE = VeltoEngine;

constexpr int kColumns = 25, kRows = 20, kTargets = kColumns * kRows;
constexpr float kCellW = 25.6f, kCellH = 48.0f; // a 640 x 960 screen

// Counts what it receives, as a button's handlers would.
struct Target : VE::MonoBehaviour
{
    int32_t received;
    void HandlePointerEnter(PointerEventRecord*) { ++received; }
    void HandlePointerExit(PointerEventRecord*) { ++received; }
    void HandlePointerDown(PointerEventRecord*) { ++received; }
    void HandlePointerUp(PointerEventRecord*) { ++received; }
    void HandlePointerClick(PointerEventRecord*) { ++received; }
};

// Tests the pointer against every target's rectangle, as the graphic
// raycaster does with its graphics: each rectangle covers two by two cells,
// so about four targets lie under any point, each at its own depth.
struct GridRaycaster : RaycasterBase
{
    ambrel::ArrayOf<VE::GameObject*>* targets;
    void CastPointer(PointerEventRecord* record, ambrel::List* hits)
    {
        const VE::Vector2 p = record->get_pointerPosition();
        for (int i = 0; i < kTargets; ++i)
        {
            const float x = static_cast<float>(i % kColumns) * kCellW;
            const float y = static_cast<float>(i / kColumns) * kCellH;
            if (p.x < x || p.x >= x + 2.0f * kCellW || p.y < y || p.y >= y + 2.0f * kCellH)
                continue;
            RaycastHitInfo hit{};
            hit.m_HitObject = (*targets)[static_cast<size_t>(i)];
            hit.m_Raycaster = this;
            hit.m_HitDepth = i;
            hit.m_ScreenPosition = p;
            HitList::Add(hits, hit);
        }
    }
    VE::Camera* get_raycastCamera() { return nullptr; }
};
} // namespace benchui

AMBREL_MANAGED_NAME(benchui::Target, "Bench", "Target")
AMBREL_MANAGED_NAME(benchui::GridRaycaster, "Bench", "GridRaycaster")

AMBREL_REGISTER(BenchUIEvents)
{
    using namespace ambrel;
    using namespace benchui;
    const char* dll = "Bench UI.dll";
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<Target>(dll, "Bench", "Target")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPointerExitTarget")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerUpTarget")
        .Implements(ui, "IPointerClickTarget")
        .Field("received", &Target::received)
        .Method<&Target::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&Target::HandlePointerExit>("HandlePointerExit", kVirtual)
        .Method<&Target::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&Target::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&Target::HandlePointerClick>("HandlePointerClick", kVirtual);
    DefineClass<GridRaycaster>(dll, "Bench", "GridRaycaster")
        .Parent(ui, "RaycasterBase")
        .Field("targets", &GridRaycaster::targets)
        .Method<&GridRaycaster::CastPointer>("CastPointer", kVirtual)
        .Method<&GridRaycaster::get_raycastCamera>("get_raycastCamera", kVirtual);
}

namespace
{
using namespace benchui;

VE::Touch gFinger{};
bool gFingerDown = false;
int32_t FingerCount()
{
    return gFingerDown ? 1 : 0;
}
VE::Touch FingerAt(int32_t)
{
    return gFinger;
}
const TouchFeed kFeed{&FingerCount, &FingerAt};

EventSystem* gSystem = nullptr;
TimeManager* gTime = nullptr;
ScriptingGCHandle gTargetsHandle = 0;
ambrel::ArrayOf<VE::GameObject*>* gTargets = nullptr;

VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

bool SetUp()
{
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-ui-events";
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    StartObjectModelClasses();
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        return false;
    }
    MonoManager* manager = NewObject<MonoManager>();
    manager->GetAssemblyNames() = {"VeltoEngine.dll", "VeltoEngine.UI.dll", "Bench UI.dll"};
    manager->PostLoad(kPostLoadFromFile);
    SetManagerSlot(kMonoManagerSlot, manager);
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    gTime = NewObject<TimeManager>();
    gTime->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, gTime);

    VE::GameObject* events = NewGameObject("Events", nullptr);
    gSystem = events->AddComponent<EventSystem>();
    events->AddComponent<TouchInputModule>();
    TouchInputModule::SetTouchFeed(&kFeed);
    VE::GameObject* canvas = NewGameObject("Canvas", nullptr);
    auto* targets = static_cast<ambrel::ArrayOf<VE::GameObject*>*>(
        ambrel::NewArray(VE::ManagedClassOf<VE::GameObject>(), kTargets));
    gTargetsHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(targets));
    std::vector<VE::GameObject*> columns;
    for (int c = 0; c < kColumns; ++c)
        columns.push_back(NewGameObject(("Column" + std::to_string(c)).c_str(), canvas));
    for (int i = 0; i < kTargets; ++i)
    {
        VE::GameObject* go = NewGameObject(("Button" + std::to_string(i)).c_str(), columns[size_t(i % kColumns)]);
        go->AddComponent<Target>();
        (*targets)[size_t(i)] = go;
    }
    auto* raycaster = canvas->AddComponent<GridRaycaster>();
    raycaster->targets = targets;
    gTargets = targets;
    gSystem->Update(); // the module takes charge
    return gSystem->get_activeInputModule() != nullptr;
}

int64_t Received()
{
    int64_t sum = 0;
    for (int i = 0; i < kTargets; ++i)
        sum += (*gTargets)[size_t(i)]->GetComponent<Target>()->received;
    return sum;
}

// Frame f of a 61-frame stroke: down, 59 moves across the grid, up.
void SetFinger(int64_t frame)
{
    const int step = static_cast<int>(frame % 61);
    const int stroke = static_cast<int>((frame / 61) % 7);
    gFinger.m_FingerId = 0;
    gFinger.m_Phase = step == 0 ? VE::TouchPhase::Began : (step == 60 ? VE::TouchPhase::Ended : VE::TouchPhase::Moved);
    gFinger.m_Position =
        VE::Vector2{10.0f + 10.5f * static_cast<float>(step), 100.0f + 110.0f * static_cast<float>(stroke)};
    gFingerDown = true;
}

void BM_OneFingerOver500Targets(benchmark::State& state)
{
    int64_t frame = 0;
    // Warm-up: every pool and scratch list reaches its steady size.
    for (; frame < 61 * 7 * 2; ++frame)
    {
        SetFinger(frame);
        gSystem->Update();
    }
    const int64_t received = Received();
    const long native = g_Allocations.load();
    const int64_t managed = ambrel::GetTotalAllocatedBytes();
    StartCounting();
    for (auto _ : state)
    {
        SetFinger(frame++);
        gSystem->Update();
    }
    StopCounting();
    const double n = static_cast<double>(state.iterations());
    state.counters["native_allocs/frame"] = static_cast<double>(g_Allocations.load() - native) / n;
    state.counters["managed_bytes/frame"] = static_cast<double>(ambrel::GetTotalAllocatedBytes() - managed) / n;
    state.counters["targets"] = kTargets;
    state.counters["handled/frame"] = static_cast<double>(Received() - received) / n;
}
BENCHMARK(BM_OneFingerOver500Targets)->Unit(benchmark::kMicrosecond);

// The steady state between presses: the finger stays down and sweeps back
// and forth across a row, so hover changes every few frames.
void BM_OneFingerHeldOver500Targets(benchmark::State& state)
{
    int64_t frame = 0;
    auto place = [&]
    {
        const int step = static_cast<int>(frame % 120);
        const float x = 10.0f + 5.25f * static_cast<float>(step < 60 ? step : 120 - step);
        gFinger.m_Phase = frame == 0 ? VE::TouchPhase::Began : VE::TouchPhase::Moved;
        gFinger.m_Position = VE::Vector2{x, 300.0f};
        gFingerDown = true;
        ++frame;
    };
    for (int i = 0; i < 240; ++i)
    {
        place();
        gSystem->Update();
    }
    const int64_t received = Received();
    const long native = g_Allocations.load();
    const int64_t managed = ambrel::GetTotalAllocatedBytes();
    StartCounting();
    for (auto _ : state)
    {
        place();
        gSystem->Update();
    }
    StopCounting();
    const double n = static_cast<double>(state.iterations());
    state.counters["native_allocs/frame"] = static_cast<double>(g_Allocations.load() - native) / n;
    state.counters["managed_bytes/frame"] = static_cast<double>(ambrel::GetTotalAllocatedBytes() - managed) / n;
    state.counters["handled/frame"] = static_cast<double>(Received() - received) / n;
    // Lift the finger for the next benchmark.
    gFinger.m_Phase = VE::TouchPhase::Ended;
    gSystem->Update();
    gFingerDown = false;
}
BENCHMARK(BM_OneFingerHeldOver500Targets)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
