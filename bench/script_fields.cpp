// Script-field loading: a scene of 5,000 script components with mixed fields
// (ints, a float, a bool, a string, a vector, arrays of ints, strings and
// references, a list of nested objects, a nested object and a reference),
// written by the engine's write transfer and read back into fresh managed
// instances. Cold: the class's command lists are built by the first object of
// each load; warm: they exist already; uncached: every object builds its own
// (what the cache saves). Counters give objects/s and bytes/s.
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/Mono/serialization/ScriptingTransferCommandCache.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/objects/services/MonoBehaviour.h"
#include "tests/Mono/serialization/ScriptFieldClasses.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace scriptfields;
constexpr int kObjects = 5000;

enum CacheMode
{
    kCold,
    kWarm,
    kUncached
};

struct Scene
{
    ScriptingClassPtr klass = nullptr;
    ScriptingGCHandle sources = 0;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    MonoScriptCache warm;
};

ScriptingArrayPtr NewHolder()
{
    return NewScriptingArray(Class("System", "Object"), sizeof(void*), kObjects);
}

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
    scene->warm.klass = scene->klass;
    std::vector<Target*> targets;
    for (int i = 0; i < 50; ++i)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(Object::Produce(kClassMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScript(TestClass("Target"), nullptr, nullptr);
        targets.push_back(As<Target>(behaviour->GetInstance()));
    }
    ScriptingArrayPtr holder = NewHolder();
    scene->sources = ScriptingGCHandleNew(holder);
    for (int i = 0; i < kObjects; ++i)
    {
        ScriptingObjectPtr o = NewInstance(scene->klass);
        SetScriptingArrayElement(holder, i, o);
        SceneScript& s = *As<SceneScript>(o);
        s.id = i;
        s.hitPoints = 100 + i % 7;
        s.speed = 1.5f * static_cast<float>(i % 11);
        s.active = i % 3 != 0;
        s.label = As<String>(NewScriptingString(("Enemy " + std::to_string(i)).c_str()));
        s.offset = {1, 2, static_cast<float>(i)};
        s.levels = NewArrayOf<int32_t>(Class("System", "Int32"), 8);
        for (int k = 0; k < 8; ++k)
            (*s.levels)[k] = k * i;
        s.tags = NewArrayOf<String*>(Class("System", "String"), 2);
        (*s.tags)[0] = As<String>(NewScriptingString("enemy"));
        (*s.tags)[1] = As<String>(NewScriptingString(i % 2 ? "ground" : "air"));
        ScriptingClassPtr listClass =
            ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldByName(scene->klass, "parts")));
        s.parts = As<ambrel::List>(NewInstance(listClass));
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
        s.target = targets[static_cast<size_t>(i) % targets.size()];
        s.links = NewArrayOf<Target*>(TestClass("Target"), 3);
        for (int k = 0; k < 3; ++k)
            (*s.links)[k] = targets[static_cast<size_t>(i + k) % targets.size()];
    }
    MemoryCacheWriter sink(scene->bytes);
    BinaryWriteTransfer transfer(0, &sink);
    for (int i = 0; i < kObjects; ++i)
        TransferScriptingObject(transfer, GetScriptingArrayElement(holder, i), scene->klass, &scene->warm);
    transfer.CompleteWriting();
    return *scene;
}

MonoScriptCache* CacheFor(Scene& scene, CacheMode mode, MonoScriptCache& cold)
{
    if (mode == kWarm)
        return &scene.warm;
    if (mode == kCold)
    {
        DestroyScriptingTransferCommandCache(cold.transferCommands.exchange(nullptr));
        cold.klass = scene.klass;
        return &cold;
    }
    return nullptr;
}

void ReadScene(benchmark::State& state, CacheMode mode)
{
    Scene& scene = GetScene();
    MonoScriptCache cold;
    for (auto _ : state)
    {
        state.PauseTiming();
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
        ScriptingGCHandleFree(handle);
        state.ResumeTiming();
    }
    DestroyScriptingTransferCommandCache(cold.transferCommands.exchange(nullptr));
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scene.bytes.size()));
}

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
} // namespace

BENCHMARK(BM_ScriptFieldsReadCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsReadWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsReadUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsWriteCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsWriteWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFieldsWriteUncached)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
