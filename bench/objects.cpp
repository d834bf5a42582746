// Object-model benchmarks: world positions of a large hierarchy after its root
// or a few of its nodes move (the cached local-to-world chain against one
// top-down pass computing each node once from its parent),
// engine-message delivery to many components, and prefab instantiation.
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/RegistrationLists.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <unordered_map>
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

// The peer a sceptic would write: one top-down pass over the nodes (parents
// come before their children), each world matrix computed once from its
// parent's, into a flat array.
struct TopDownPass
{
    std::vector<int> parents;
    std::vector<Matrix4x4f> world;

    explicit TopDownPass(const std::vector<Transform*>& nodes) : world(nodes.size())
    {
        std::unordered_map<const Transform*, int> index;
        for (size_t i = 0; i < nodes.size(); ++i)
            index[nodes[i]] = int(i);
        for (const Transform* t : nodes)
            parents.push_back(t->GetParent() != nullptr ? index.at(t->GetParent()) : -1);
    }
    float Run(const std::vector<Transform*>& nodes)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const Transform& t = *nodes[i];
            Matrix4x4f local;
            local.MakeTranslationRotationScale(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
            if (parents[i] < 0)
                world[i] = local;
            else
                MultiplyAffineMatrices(world[size_t(parents[i])], local, world[i]);
            sum += world[i].GetPosition().x;
        }
        return sum;
    }
};

// What moves each frame: the root (every node's world matrix changes) or
// eight nodes spread over the tree (the case the cache is for).
constexpr int kMovedFew = 8;
void MoveNodes(const std::vector<Transform*>& nodes, bool few, float x)
{
    if (!few)
    {
        nodes.front()->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        return;
    }
    static unsigned seed = 99;
    for (int k = 0; k < kMovedFew; ++k)
    {
        seed = seed * 1103515245u + 12345u;
        Transform* t = nodes[1 + (seed >> 8) % (nodes.size() - 1)];
        t->SetLocalPosition(Vector3f(0.5f + x * 1e-6f, 0.25f, -0.125f));
    }
}

void TransformWorldPositionsCached(benchmark::State& state)
{
    StartObjectModel();
    const bool few = state.range(0) != 0;
    std::vector<Transform*> nodes = BuildWideDeepTree();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        MoveNodes(nodes, few, x);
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
    state.SetLabel(few ? "8 nodes moved" : "root moved");
    DestroyObjectImmediate(nodes.front()->GetGameObjectPtr(), true);
}

void TransformWorldPositionsTopDown(benchmark::State& state)
{
    StartObjectModel();
    const bool few = state.range(0) != 0;
    std::vector<Transform*> nodes = BuildWideDeepTree();
    TopDownPass pass(nodes);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        MoveNodes(nodes, few, x);
        benchmark::DoNotOptimize(pass.Run(nodes));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
    state.SetLabel(few ? "8 nodes moved" : "root moved");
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

BENCHMARK(TransformWorldPositionsCached)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformWorldPositionsTopDown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SendMessageToComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstantiatePrefab)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Goal: with a few nodes moved, the cache at least 2x faster (0.5x the time).
    static const BenchPair pairs[] = {
        {"world positions, root moved: cached vs top-down", "TransformWorldPositionsCached/0",
         "TransformWorldPositionsTopDown/0", 0.0},
        {"world positions, 8 moved: cached vs top-down", "TransformWorldPositionsCached/1",
         "TransformWorldPositionsTopDown/1", 0.5},
    };
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(pairs));
}
