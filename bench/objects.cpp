// Object-model benchmarks: world positions of a large hierarchy after its root
// moves (cached local-to-world chain against a plain recursive product),
// engine-message delivery to many components, and prefab instantiation.
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/RegistrationLists.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
int64_t gDeliveries = 0;

// A component that handles "OnTransformChanged".
class BenchReceiver : public Velto::Component
{
    VELTO_OBJECT_CLASS(BenchReceiver, Velto::Component, 311, "BenchReceiver", false)
public:
    BenchReceiver(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void Handle(Object*, int, MessageData* data) { gDeliveries += data->GetInt(); }
    static void InitializeClass()
    {
        RegisterMessageHandler(311, kOnTransformChanged, &BenchReceiver::Handle, kMessageParamInt);
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(BenchReceiver)

void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartObjectModelClasses(
        [] {
            RegisterClassCallbacks(311, &BenchReceiver::RegisterClass, &BenchReceiver::InitializeClass, nullptr,
                                   nullptr);
        });
}

Velto::GameObject& NewNode(Transform* parent)
{
    Velto::GameObject& go = CreateGameObject("Node", "Transform", nullptr);
    if (parent != nullptr)
        go.GetTransform().SetParent(parent, kLocalPositionStays);
    go.GetTransform().SetLocalPosition(Vector3f(0.5f, 0.25f, -0.125f));
    go.GetTransform().SetLocalRotation(Quaternionf(0.0f, 0.0998334f, 0.0f, 0.9950042f));
    return go;
}

// 10,000 nodes: a root, 320 chains 31 levels deep under it, and leaves.
std::vector<Transform*> BuildWideDeepTree()
{
    std::vector<Transform*> nodes;
    Velto::GameObject& root = NewNode(nullptr);
    nodes.push_back(&root.GetTransform());
    for (int chain = 0; chain < 320; ++chain)
    {
        Transform* parent = nodes.front();
        for (int depth = 0; depth < 31; ++depth)
        {
            parent = &NewNode(parent).GetTransform();
            nodes.push_back(parent);
        }
    }
    while (nodes.size() < 10000)
        nodes.push_back(&NewNode(nodes.front()).GetTransform());
    return nodes;
}

Matrix4x4f RecursiveLocalToWorld(const Transform& t)
{
    Matrix4x4f local;
    local.MakeTranslationRotationScale(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    if (t.GetParent() == nullptr)
        return local;
    return RecursiveLocalToWorld(*t.GetParent()) * local;
}

void TransformWorldPositionsCached(benchmark::State& state)
{
    StartObjectModel();
    std::vector<Transform*> nodes = BuildWideDeepTree();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        nodes.front()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        float sum = 0.0f;
        Matrix4x4f m;
        for (Transform* t : nodes)
        {
            t->GetLocalToWorldMatrix(m);
            sum += m.GetPosition().x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
    DestroyObjectImmediate(nodes.front()->GetGameObjectPtr(), true);
}

void TransformWorldPositionsRecursive(benchmark::State& state)
{
    StartObjectModel();
    std::vector<Transform*> nodes = BuildWideDeepTree();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        nodes.front()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        float sum = 0.0f;
        for (Transform* t : nodes)
            sum += RecursiveLocalToWorld(*t).GetPosition().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
    DestroyObjectImmediate(nodes.front()->GetGameObjectPtr(), true);
}

void SendMessageToComponents(benchmark::State& state)
{
    StartObjectModel();
    // 1,000 game objects with 10 receivers each.
    std::vector<Velto::GameObject*> objects;
    for (int i = 0; i < 1000; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Receiver", "Transform", nullptr);
        for (int c = 0; c < 10; ++c)
            AddComponentUnchecked(go, 311, nullptr, nullptr);
        objects.push_back(&go);
    }
    MessageData data = MessageData::Int(1);
    gDeliveries = 0;
    for (auto _ : state)
    {
        for (Velto::GameObject* go : objects)
            go->SendMessage(kOnTransformChanged, data);
    }
    benchmark::DoNotOptimize(gDeliveries);
    state.SetItemsProcessed(gDeliveries);
    // Seconds per delivery, shown in nanoseconds.
    state.counters["delivery"] =
        benchmark::Counter(static_cast<double>(gDeliveries), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (Velto::GameObject* go : objects)
        DestroyObjectImmediate(go, true);
}

// The argument is the number of components per node besides the transform;
// those are copied through the memory stream, game objects and transforms are
// rebuilt directly.
void InstantiatePrefab(benchmark::State& state)
{
    StartObjectModel();
    // 1,000 game objects with their transforms: 10 branches of 3 levels.
    std::vector<Transform*> nodes;
    Velto::GameObject& root = NewNode(nullptr);
    nodes.push_back(&root.GetTransform());
    while (nodes.size() < 1000)
    {
        Transform* parent = nodes[(nodes.size() - 1) / 10];
        nodes.push_back(&NewNode(parent).GetTransform());
    }
    if (state.range(0) > 0)
    {
        for (Transform* node : nodes)
            AddComponentsByName(node->GetGameObject(), "Light", nullptr);
    }
    root.SetActive(false); // a prefab: clones are made active below
    for (auto _ : state)
    {
        Object* clone = InstantiateObject(root);
        state.PauseTiming();
        DestroyObjectImmediate(clone, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    DestroyObjectImmediate(&root, true);
}
} // namespace

BENCHMARK(TransformWorldPositionsCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformWorldPositionsRecursive)->Unit(benchmark::kMicrosecond);
BENCHMARK(SendMessageToComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstantiatePrefab)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
