// Script-field loading: a scene of 5,000 script components with mixed fields
// (ints, a float, a bool, a string, a vector, arrays of ints, strings and
// references, a list of nested objects, a nested object and a reference).
// File: the components, their 50 referenced targets and the two script
// assets are written into a real serialized file by the file writer and
// loaded through the persistent manager's loading-thread read (object
// production, script binding, field reads, reference resolution), with the
// file's type trees (script types are then read type-checked) and without
// (binary read). Memory: the fields alone, written by the engine's write
// transfer and read back into fresh managed instances. Cold: the class's
// command lists are built by the first object of each load; warm: they exist
// already; uncached: every object builds its own (what the cache saves).
// Counters give objects/s and bytes/s.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommandCache.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "tests/Mono/serialization/ScriptFieldClasses.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace
{
using namespace scriptfields;
// Nothing in the byte stream of the memory benchmarks records how many objects it holds, so the
// loop that fills it and the loops that read it must all use this one count.
constexpr int kObjects = 5000;

// CacheFor turns the mode into the cache record handed to each transfer. The file benchmarks use
// kCold and kWarm alone.
enum CacheMode
{
    kCold,
    kWarm,
    kUncached
};

// Built once by GetScene and shared by all memory benchmarks, so reads and writes work on the same
// data.
struct Scene
{
    ScriptingClassPtr klass = nullptr;
    // Keeps the array of source objects reachable, and through it each object and its fields. It
    // is never freed, because WriteScene fetches the array from it again.
    ScriptingGCHandle sources = 0;
    // The sources in serialized form: the input of ReadScene, and the size behind bytes/s in both
    // directions.
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    // GetScene sends its own write pass through this record, so it has already been used when a
    // warm benchmark starts.
    MonoScriptCache warm;
};

// An array on the managed heap, so that one GC handle on it keeps all its elements alive. The
// caller must take that handle before allocating anything else.
ScriptingArrayPtr NewHolder()
{
    return NewScriptingArray(Class("System", "Object"), sizeof(void*), kObjects);
}

// All values follow from i, so each run builds the same data. For i = 7: hitPoints 100, speed
// 10.5, active true, levels 0, 7, 14 up to 49, second tag "ground". targets must not be empty,
// since its size is used as a divisor.
void FillSceneScript(SceneScript& s, int i, const std::vector<Target*>& targets)
{
    s.id = i;
    s.hitPoints = 100 + i % 7;
    s.speed = 1.5f * static_cast<float>(i % 11);
    s.active = i % 3 != 0;
    s.label = As<String>(NewScriptingString(("Enemy " + std::to_string(i)).c_str()));
    s.offset = {1, 2, static_cast<float>(i)};
    s.levels = NewArrayOf<int32_t>(Class("System", "Int32"), 8);
    // The last entry is 7 * i, which CountLoaded compares with id after a load. The largest value,
    // 7 * 4999 = 34993, fits easily in an int32.
    for (int k = 0; k < 8; ++k)
        (*s.levels)[k] = k * i;
    s.tags = NewArrayOf<String*>(Class("System", "String"), 2);
    (*s.tags)[0] = As<String>(NewScriptingString("enemy"));
    (*s.tags)[1] = As<String>(NewScriptingString(i % 2 ? "ground" : "air"));
    // The list class is taken from the declared type of the field, so the instance has exactly the
    // element type that "parts" expects.
    ScriptingClassPtr listClass =
        ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldByName(TestClass("SceneScript"), "parts")));
    s.parts = As<ambrel::List>(NewInstance(listClass));
    // The list is filled through its backing array instead of an add method, so size has to be set
    // by hand to the number of entries stored below.
    s.parts->items = NewArrayOf<Inner*>(TestClass("Inner"), 2);
    s.parts->size = 2;
    for (int k = 0; k < 2; ++k)
    {
        Inner* part = As<Inner>(NewInstance(TestClass("Inner")));
        part->a = k;
        part->s = As<String>(NewScriptingString("part"));
        reinterpret_cast<ArrayOf<Inner*>*>(s.parts->items)->operator[](k) = part;
    }
    s.settings = As<Inner>(NewInstance(TestClass("Inner")));
    s.settings->a = i;
    // Both target and links wrap around the target list. With 50 targets, i = 49 gets target 49
    // and links 49, 0 and 1.
    s.target = targets[static_cast<size_t>(i) % targets.size()];
    s.links = NewArrayOf<Target*>(TestClass("Target"), 3);
    for (int k = 0; k < 3; ++k)
        (*s.links)[k] = targets[static_cast<size_t>(i + k) % targets.size()];
}

// The first call starts the runtime and builds the scene; later calls return the same pointer.
// Benchmarks call it ahead of their timing loop, so this work is not measured.
Scene& GetScene()
{
    static Scene* scene = nullptr;
    if (scene)
        return *scene;
    if (!StartScriptFields())
        std::abort();
    SetConsoleHook([](int, const char*, va_list) { return 0; });
    scene = new Scene();
    scene->klass = TestClass("SceneScript");
    // A record needs its class before the first transfer uses it; CacheFor does the same for the
    // cold one.
    scene->warm.klass = scene->klass;
    std::vector<Target*> targets;
    for (int i = 0; i < 50; ++i)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(Object::Produce(kClassMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        // SetScript gives the component its managed instance, so it has to come before
        // GetInstance.
        behaviour->SetScript(TestClass("Target"), nullptr, nullptr);
        targets.push_back(As<Target>(behaviour->GetInstance()));
    }
    ScriptingArrayPtr holder = NewHolder();
    scene->sources = ScriptingGCHandleNew(holder);
    for (int i = 0; i < kObjects; ++i)
    {
        ScriptingObjectPtr o = NewInstance(scene->klass);
        // The object goes into the rooted array before it is filled, because filling allocates
        // strings and arrays and a collection could run in between.
        SetScriptingArrayElement(holder, i, o);
        FillSceneScript(*As<SceneScript>(o), i, targets);
    }
    MemoryCacheWriter sink(scene->bytes);
    BinaryWriteTransfer transfer(0, &sink);
    for (int i = 0; i < kObjects; ++i)
        TransferScriptingObject(transfer, GetScriptingArrayElement(holder, i), scene->klass, &scene->warm);
    // Ends the write before anyone reads scene->bytes or takes its size.
    transfer.CompleteWriting();
    return *scene;
}

// Called once per iteration with the clock stopped. A null result, for kUncached, means that no
// record is shared between objects.
MonoScriptCache* CacheFor(Scene& scene, CacheMode mode, MonoScriptCache& cold)
{
    if (mode == kWarm)
        return &scene.warm;
    if (mode == kCold)
    {
        // The exchange empties the record before the old lists are destroyed, so it never points
        // at freed lists and the next transfer has to build them again.
        DestroyScriptingTransferCommandCache(cold.transferCommands.exchange(nullptr));
        cold.klass = scene.klass;
        return &cold;
    }
    return nullptr;
}

// Each iteration reads the whole stream into 5,000 new instances. Allocating them is kept out of
// the measured time, but the strings, arrays and nested objects created by the read are part of
// it.
void ReadScene(benchmark::State& state, CacheMode mode)
{
    Scene& scene = GetScene();
    MonoScriptCache cold;
    for (auto _ : state)
    {
        state.PauseTiming();
        // New instances each time, so no iteration finds fields already filled by the one before.
        ScriptingArrayPtr holder = NewHolder();
        ScriptingGCHandle handle = ScriptingGCHandleNew(holder);
        for (int i = 0; i < kObjects; ++i)
            SetScriptingArrayElement(holder, i, NewInstance(scene.klass));
        MonoScriptCache* cache = CacheFor(scene, mode, cold);
        state.ResumeTiming();
        MemoryCacheReader source(scene.bytes);
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetReader().Init(&source, 0, scene.bytes.size());
        for (int i = 0; i < kObjects; ++i)
            TransferScriptingObject(transfer, GetScriptingArrayElement(holder, i), scene.klass, cache);
        transfer.GetReader().End();
        state.PauseTiming();
        // Lets the collector reclaim this iteration's objects; otherwise each iteration would keep
        // another 5,000 alive.
        ScriptingGCHandleFree(handle);
        state.ResumeTiming();
    }
    // Frees the lists left by the last cold iteration. The shared warm record keeps its own.
    DestroyScriptingTransferCommandCache(cold.transferCommands.exchange(nullptr));
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scene.bytes.size()));
}

// Writes the same source objects each time, which is why the size of scene.bytes can stand for the
// bytes written per iteration.
void WriteScene(benchmark::State& state, CacheMode mode)
{
    Scene& scene = GetScene();
    MonoScriptCache cold;
    ScriptingArrayPtr holder = static_cast<ScriptingArrayPtr>(ScriptingGCHandleGetTarget(scene.sources));
    dynamic_array<uint8_t> out(kMemTempAlloc);
    for (auto _ : state)
    {
        state.PauseTiming();
        MonoScriptCache* cache = CacheFor(scene, mode, cold);
        // Emptied while the clock is stopped, so each iteration starts with an empty buffer.
        out.clear();
        state.ResumeTiming();
        MemoryCacheWriter sink(out);
        BinaryWriteTransfer transfer(0, &sink);
        for (int i = 0; i < kObjects; ++i)
            TransferScriptingObject(transfer, GetScriptingArrayElement(holder, i), scene.klass, cache);
        transfer.CompleteWriting();
    }
    DestroyScriptingTransferCommandCache(cold.transferCommands.exchange(nullptr));
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scene.bytes.size()));
}

void BM_ScriptFieldsReadCold(benchmark::State& state)
{
    ReadScene(state, kCold);
}
void BM_ScriptFieldsReadWarm(benchmark::State& state)
{
    ReadScene(state, kWarm);
}
void BM_ScriptFieldsReadUncached(benchmark::State& state)
{
    ReadScene(state, kUncached);
}
void BM_ScriptFieldsWriteCold(benchmark::State& state)
{
    WriteScene(state, kCold);
}
void BM_ScriptFieldsWriteWarm(benchmark::State& state)
{
    WriteScene(state, kWarm);
}
void BM_ScriptFieldsWriteUncached(benchmark::State& state)
{
    WriteScene(state, kUncached);
}

// ---- the scene as a file, loaded through the persistent manager ----
struct FileScene
{
    std::string dir;
    std::string withTrees;
    std::string withoutTrees;
    // Target first, then SceneScript. They are still used after GetFileScene has deleted the
    // script assets.
    ScriptingClassPtr classes[2] = {nullptr, nullptr};
};

// Rebuild runs after the names are set, and callers ask the result for its class straight away.
MonoScript* MakeScript(const char* className)
{
    auto* script = static_cast<MonoScript*>(Object::Produce(kClassMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->Reset();
    script->Init(EngineString(), className, "Tests", "ScriptFieldTests.dll", false);
    script->SetName(className);
    script->Rebuild();
    return script;
}

// Unlike the targets in GetScene, these components are given their script asset, since both are
// written to the file.
MonoBehaviour* MakeComponent(MonoScript* script)
{
    auto* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(kClassMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetScript(script->GetClass(), nullptr, script);
    return behaviour;
}

FileScene& GetFileScene()
{
    static FileScene* scene = nullptr;
    if (scene)
        return *scene;
    // Called for its side effect: the scripting runtime must be running before scripts and
    // components are made.
    GetScene();
    scene = new FileScene();
    // mkdtemp replaces the trailing X characters in place, so this must be a writable array;
    // afterwards it holds the directory's name.
    char pattern[] = "/tmp/velto-bench-script-fields-XXXXXX";
    scene->dir = mkdtemp(pattern) ? pattern : "/tmp";
    scene->withTrees = scene->dir + "/scene-with-type-trees";
    scene->withoutTrees = scene->dir + "/scene";
    std::vector<Object*> made;
    MonoScript* targetScript = MakeScript("Target");
    MonoScript* sceneScript = MakeScript("SceneScript");
    scene->classes[0] = targetScript->GetClass();
    scene->classes[1] = sceneScript->GetClass();
    // Scripts come first, then targets, then components; this order decides the file ids below and
    // the order of deletion.
    made = {targetScript, sceneScript};
    std::vector<Target*> targets;
    for (int i = 0; i < 50; ++i)
    {
        MonoBehaviour* target = MakeComponent(targetScript);
        As<Target>(target->GetInstance())->tag = i;
        targets.push_back(As<Target>(target->GetInstance()));
        made.push_back(target);
    }
    for (int i = 0; i < kObjects; ++i)
    {
        MonoBehaviour* component = MakeComponent(sceneScript);
        FillSceneScript(*As<SceneScript>(component->GetInstance()), i, targets);
        made.push_back(component);
    }
    // The same objects are written twice and only the type tree option differs, so both files hold
    // equal content.
    for (bool trees : {true, false})
    {
        SerializedFileWriterOptions options;
        options.typeTrees = trees;
        SerializedFileWriter writer(options);
        // Ids are the position plus one: scripts get 1 and 2, targets 3 to 52, components 53 to
        // 5052.
        for (size_t i = 0; i < made.size(); ++i)
            writer.AddObject(made[i], static_cast<int64_t>(i + 1));
        if (!writer.WriteToFile(trees ? scene->withTrees : scene->withoutTrees))
            std::abort();
    }
    // Going backwards deletes components before the targets they refer to, and the scripts last.
    // With the originals gone, later loads have to produce the objects from the file.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(*it);
    std::atexit(
        []
        {
            std::error_code ec;
            std::filesystem::remove_all(GetFileScene().dir, ec);
        });
    return *scene;
}

// Loaded components whose fields and references arrived: the load is real.
void CountLoaded(Object* object, void* counter)
{
    // Skips the script assets and the 50 targets, so a complete load counts 5,000.
    auto* behaviour = dynamic_instanceid_cast<MonoBehaviour>(object);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr ||
        behaviour->GetScriptClass() != TestClass("SceneScript"))
        return;
    // The fixed indexes 2 and 7 rely on the lengths 3 and 8 set by FillSceneScript. For id 10, the
    // last level must be 70.
    const SceneScript& s = *As<SceneScript>(behaviour->GetInstance());
    if (s.target != nullptr && s.links != nullptr && (*s.links)[2] != nullptr && s.parts != nullptr &&
        s.parts->size == 2 && s.levels != nullptr && (*s.levels)[7] == 7 * s.id)
        ++*static_cast<int*>(counter);
}

void LoadSceneFile(benchmark::State& state, bool trees, CacheMode mode)
{
    FileScene& scene = GetFileScene();
    const std::string& path = trees ? scene.withTrees : scene.withoutTrees;
    // Held across loads: the records (and, warm, their command lists) outlive
    // the loaded components.
    MonoScriptCache* held[2] = {AcquireMonoScriptCache(scene.classes[0], nullptr),
                                AcquireMonoScriptCache(scene.classes[1], nullptr)};
    // An untimed load fills the held records. Its manager is then shut down, so the timed loads
    // start with a new one, as in the cold case.
    if (mode == kWarm)
    {
        InitPersistentManager();
        LoadProgress progress;
        GetPersistentManager().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
        CleanupPersistentManager();
    }
    double loaded = 0;
    int complete = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (mode == kCold)
            for (MonoScriptCache* record : held)
                DestroyScriptingTransferCommandCache(record->transferCommands.exchange(nullptr));
        // Each iteration gets its own manager, set up and shut down with the clock stopped, so
        // nothing registered by one load is there for the next.
        InitPersistentManager();
        state.ResumeTiming();
        LoadProgress progress;
        // Reset per iteration, so the reported counter describes the last load and is not a sum.
        complete = 0;
        progress.AddCallback(&CountLoaded, &complete);
        GetPersistentManager().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
        state.PauseTiming();
        loaded = progress.total;
        CleanupPersistentManager();
        state.ResumeTiming();
    }
    // Gives back the two references acquired above, once no further load needs the records.
    for (MonoScriptCache* record : held)
        MonoScriptCache::Release(record);
    // The size on disk includes any type trees, so bytes/s of the two files rest on different
    // totals; objects/s is the figure to compare.
    const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    state.counters["objects_in_file"] = loaded;
    state.counters["complete_components"] = complete;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    // Counts the scene components alone, while objects_in_file reports the total given by the load
    // progress.
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ScriptFieldsFileLoadCold(benchmark::State& state)
{
    LoadSceneFile(state, true, kCold);
}
void BM_ScriptFieldsFileLoadWarm(benchmark::State& state)
{
    LoadSceneFile(state, true, kWarm);
}
void BM_ScriptFieldsFileLoadNoTypeTreesCold(benchmark::State& state)
{
    LoadSceneFile(state, false, kCold);
}
void BM_ScriptFieldsFileLoadNoTypeTreesWarm(benchmark::State& state)
{
    LoadSceneFile(state, false, kWarm);
}
} // namespace

// UseRealTime bases iteration counts and rates on wall-clock time instead of the CPU time of the
// main thread.
BENCHMARK(BM_ScriptFieldsFileLoadCold)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsFileLoadWarm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsFileLoadNoTypeTreesCold)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsFileLoadNoTypeTreesWarm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsReadCold)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsReadWarm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsReadUncached)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsWriteCold)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsWriteWarm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsWriteUncached)->UseRealTime()->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    // No set-up function is passed: each benchmark builds the scene it needs on first use, so a
    // filtered run without file loads writes no files.
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
