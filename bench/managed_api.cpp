// A script's frame of rendering-API work against the same work done natively:
// 1,000 objects, each with its own material, get a new main colour and a new
// position per frame. The script holds managed wrappers and goes through the
// managed API (property ID of the main colour, internal calls, `this`
// resolved per call); the native peer holds the engine objects and calls
// Material::SetColor and Transform::SetPosition directly.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Objects.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;

struct Scene
{
    std::vector<Material*> materials;
    std::vector<Transform*> transforms;
    // Managed references live in managed arrays, where the collector sees them.
    ambrel::ArrayOf<VeltoEngine::Material*>* managedMaterials = nullptr;
    ambrel::ArrayOf<VeltoEngine::Transform*>* managedTransforms = nullptr;
};
Scene gScene;
ScriptingGCHandle gMaterialsHandle = 0, gTransformsHandle = 0;

bool StartRuntime()
{
    // The engine's modules and managed classes are registered before the
    // metadata is written from the registry; its internal calls join the
    // call registry when the runtime starts.
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velto-bench-managed-api";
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
        return false;
    if (GetMonoManagerPtr() == nullptr)
    {
        MonoManager* manager = NewObject<MonoManager>();
        manager->GetAssemblyNames() = {"VeltoEngine.dll"};
        manager->PostLoad(kPostLoadFromFile);
        SetManagerSlot(kMonoManagerSlot, manager);
    }
    return true;
}

void BuildScene()
{
    gScene.managedMaterials = static_cast<ambrel::ArrayOf<VeltoEngine::Material*>*>(
        ambrel::NewArray(VeltoEngine::ManagedClassOf<VeltoEngine::Material>(), kObjects));
    gScene.managedTransforms = static_cast<ambrel::ArrayOf<VeltoEngine::Transform*>*>(
        ambrel::NewArray(VeltoEngine::ManagedClassOf<VeltoEngine::Transform>(), kObjects));
    gMaterialsHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(gScene.managedMaterials));
    gTransformsHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(gScene.managedTransforms));
    for (int i = 0; i < kObjects; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Tinted", "Transform", nullptr);
        Material* material = Material::CreateMaterial(nullptr, 0);
        gScene.materials.push_back(material);
        gScene.transforms.push_back(&go.GetTransform());
        (*gScene.managedMaterials)[size_t(i)] =
            reinterpret_cast<VeltoEngine::Material*>(GetOrCreateScriptingObject(material));
        (*gScene.managedTransforms)[size_t(i)] =
            reinterpret_cast<VeltoEngine::Transform*>(GetOrCreateScriptingObject(&go.GetTransform()));
    }
}

bool SetUp()
{
    if (!StartRuntime())
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        return false;
    }
    BuildScene();
    return true;
}

// The frame's values: every object gets a different colour and position, and
// they change from frame to frame.
inline float Wave(int64_t frame, int i)
{
    return static_cast<float>((frame * 7 + i) % 997) * 0.001f;
}

void BM_ScriptColourAndPosition(benchmark::State& state)
{
    int64_t frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const float v = Wave(frame, i);
            (*gScene.managedMaterials)[size_t(i)]->set_color(VeltoEngine::Color{v, 1.0f - v, 0.5f, 1.0f});
            (*gScene.managedTransforms)[size_t(i)]->set_position(VeltoEngine::Vector3{v, v * 2.0f, 0.0f});
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_ScriptColourAndPosition)->Unit(benchmark::kMicrosecond);

void BM_NativeColourAndPosition(benchmark::State& state)
{
    const int colorID = FastPropertyName::IndexForName("_Color");
    int64_t frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const float v = Wave(frame, i);
            gScene.materials[size_t(i)]->SetColor(colorID, ColorRGBA(v, 1.0f - v, 0.5f, 1.0f));
            gScene.transforms[size_t(i)]->SetPosition(Vector3f(v, v * 2.0f, 0.0f));
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_NativeColourAndPosition)->Unit(benchmark::kMicrosecond);

const BenchPair kPairs[] = {
    {"script colour and position of 1,000 objects vs native calls", "BM_ScriptColourAndPosition",
     "BM_NativeColourAndPosition", 3.0},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
