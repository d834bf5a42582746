// 2D physics. The reference scene (500 circles of radius 0.05 on a grid above
// a static two-sided edge, 600 steps of 1/60 s, 8 and 3 iterations) run
// through the engine (game objects, fixed steps of PlayerLoop, poses written
// back to transforms) and written directly against the same patched Box2D,
// each scene in a fresh world with the same floor (a two-sided chain, as the
// edge collider builds it);
// the same scene with a collision receiver on every body; ray casts against
// 1000 colliders, the rebuild of a concave 64-point polygon collider and the
// churn of contacts that begin and end every step.
#include "core/log/CallbackArray.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kCircles = 500;
constexpr float kRadius = 0.05f;
constexpr float kFriction = 0.3f;
constexpr float kDefaultFriction = 0.4f; // a collider without a material
constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

// Engine time in seconds, moved by hand. Start installs Now as the time source, so a frame sees
// the time EngineScene has set, however long the frame really took.
double gNow = 0.0;
double Now()
{
    return gNow;
}

// A component that takes the two collision messages, as a script would.
class CollisionReceiver2D : public Velto::Component
{
    // The class id 312 has to agree with the handler registrations below, the class callbacks in
    // Start and the AddComponent call in BuildEngineScene.
    VELTO_OBJECT_CLASS(CollisionReceiver2D, Velto::Component, 312, "CollisionReceiver2D", false)
public:
    CollisionReceiver2D(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    // Enter and stay share one handler, so a lasting contact is counted again on every step that
    // reports it.
    static void InitializeClass()
    {
        RegisterMessageHandler(312, kOnCollisionEnter2D, &OnCollision, kMessageParamCollision2D);
        RegisterMessageHandler(312, kOnCollisionStay2D, &OnCollision, kMessageParamCollision2D);
    }
    static void OnCollision(Object*, int, MessageData* data)
    {
        // The payload type follows from kMessageParamCollision2D, given at registration; a handler
        // for another parameter kind could not read it this way.
        const ContactRecord2D& record = *data->GetPointer<ContactRecord2D>();
        s_Contacts += record.pointCount;
        ++s_Messages;
        benchmark::DoNotOptimize(record.normal);
    }
    // Totals over all receivers. EngineScene clears them for each scene and adds them to its own
    // sums afterwards.
    static inline int64_t s_Contacts = 0;
    static inline int64_t s_Messages = 0;
};
VELTO_IMPLEMENT_OBJECT_CLASS(CollisionReceiver2D)

Physics2DSettings* gSettings = nullptr;
// One material shared by all circles, which refer to it by instance id. The floor has none and so
// keeps the default friction.
PhysicsMaterial2D* gMaterial = nullptr;

// Sets up classes, clock, managers and settings once per process. Every benchmark calls it first,
// and the library may call a benchmark function several times while it settles the iteration
// count, so later calls must do nothing.
void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartObjectModelClasses(
        []
        {
            RegisterClassCallbacks(312, &CollisionReceiver2D::RegisterClass, &CollisionReceiver2D::InitializeClass,
                                   nullptr, nullptr);
        });
    SetTimeSinceStartupSourceForTests(&Now);
    TimeManager* time = NewObject<TimeManager>();
    time->SetFixedDeltaTime(kStep);
    time->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, time);
    SetManagerSlot(kInputManagerSlot, NewObject<InputManager>());
    gSettings = NewObject<Physics2DSettings>();
    gSettings->Reset();
    // The same gravity the raw scene passes to b2World. The field is written directly, so
    // ApplyGravity comes after it.
    gSettings->m_Gravity = Vector2f(0.0f, -9.8f);
    SetManagerSlot(kPhysics2DSettingsSlot, gSettings);
    gSettings->ApplyGravity();
    gSettings->ApplySolverSettings();
    gMaterial = NewObject<PhysicsMaterial2D>();
    gMaterial->SetFriction(kFriction);
}

// Fills 10 rows of 50 from the bottom up. Circle 123 is in column 23 of row 2, at (-0.24, 0.24).
// The spacing of 0.12 exceeds the diameter of 0.1, so no circles overlap at the start.
Vector2f GridPosition(int i)
{
    return Vector2f(-3.0f + 0.12f * static_cast<float>(i % 50), 0.12f * static_cast<float>(i / 50));
}

// ---- raw Box2D -----------------------------------------------------------------------------------
void RawBox2DScene(benchmark::State& state)
{
    // Needed here too, although no game objects are made: gSettings is null until Start has run.
    Start();
    // The same process-wide tunables the engine steps with.
    gSettings->ApplySolverSettings();
    for (auto _ : state)
    {
        // Building and destroying the world is kept out of the time, which covers the 600 steps
        // alone.
        state.PauseTiming();
        auto owned = std::make_unique<b2World>(b2Vec2(0.0f, -9.8f));
        b2World& world = *owned;
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        // The floor as the engine's edge collider builds it: one open
        // two-sided chain with the default material's friction.
        const b2Vec2 line[] = {b2Vec2(-20.0f, -6.0f), b2Vec2(20.0f, -6.0f)};
        // A chain needs a neighbour vertex at each end. The line's own end points are passed, as
        // nothing adjoins this floor.
        b2ChainShape chain;
        chain.m_radius = b2_polygonRadius;
        chain.CreateChain(line, 2, line[0], line[1]);
        chain.m_twoSided = true;
        b2FixtureDef floorFixture;
        floorFixture.shape = &chain;
        floorFixture.friction = kDefaultFriction;
        // CreateFixture clones the shape, so radius, vertices and the two-sided flag must be set
        // by now. The cloning also lets one circle and one fixture definition serve all 500
        // bodies.
        ground->CreateFixture(&floorFixture);
        b2CircleShape circle;
        circle.m_radius = kRadius;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        // Density 1 gives each circle a mass of pi * 0.05 * 0.05, about 0.00785, which
        // BuildEngineScene sets by hand.
        fixture.density = 1.0f;
        fixture.friction = kFriction;
        std::vector<b2Body*> bodies;
        for (int i = 0; i < kCircles; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            const Vector2f p = GridPosition(i);
            def.position.Set(p.x, p.y);
            b2Body* body = world.CreateBody(&def);
            body->CreateFixture(&fixture);
            bodies.push_back(body);
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
            world.Step(kStep, 8, 3);
        benchmark::DoNotOptimize(bodies.back()->GetPosition());
        state.PauseTiming();
        state.counters["final_contacts"] = world.GetContactCount();
        // The world owns the bodies, so these pointers are dropped before it goes.
        bodies.clear();
        owned.reset();
        state.ResumeTiming();
    }
    // Time divided by all steps run: a scene of 30 ms shows as 50 microseconds per step.
    state.counters["time_per_step"] = benchmark::Counter(
        static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- the engine ----------------------------------------------------------------------------------
std::vector<Velto::GameObject*> BuildEngineScene(bool receivers)
{
    // Holds the floor first, then the circles. The caller has to destroy every entry before it
    // builds the next scene.
    std::vector<Velto::GameObject*> objects;
    Velto::GameObject& floor = CreateGameObject("Floor", "Transform", nullptr);
    AddComponent(floor, kClassEdgeCollider2D, nullptr, nullptr);
    const Vector2f line[] = {{-20.0f, -6.0f}, {20.0f, -6.0f}};
    static_cast<EdgeCollider2D*>(floor.FindComponentDerivedFrom(kClassEdgeCollider2D))->SetPoints(line, 2);
    objects.push_back(&floor);
    for (int i = 0; i < kCircles; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Circle", "Transform", nullptr);
        const Vector2f p = GridPosition(i);
        // Placed before the body and collider are added, so neither has to be moved afterwards.
        go.GetTransform().SetPosition(Vector3f(p.x, p.y, 0.0f));
        Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, kClassRigidbody2D, nullptr, nullptr));
        // The mass Box2D gives a circle of density 1.
        body->m_Mass = kPi * kRadius * kRadius;
        // Zero matches the default angular damping of the raw b2BodyDef. Both fields are written
        // directly, and PostLoad follows so that the body is set up from them.
        body->m_AngularDrag = 0.0f;
        body->PostLoad(0);
        CircleCollider2D* circle =
            static_cast<CircleCollider2D*>(AddComponent(go, kClassCircleCollider2D, nullptr, nullptr));
        circle->SetRadius(kRadius);
        // Gives the circles friction 0.3, as in the raw scene.
        circle->SetMaterial(gMaterial->GetInstanceID());
        if (receivers)
            AddComponent(go, 312, nullptr, nullptr);
        objects.push_back(&go);
    }
    return objects;
}

// Runs the scene through whole player frames. Each iteration builds the objects, takes the first
// step untimed, times the remaining 599 frames, then tears everything down and has the world
// rebuilt.
void EngineScene(benchmark::State& state, bool receivers)
{
    Start();
    int64_t contacts = 0, messages = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Velto::GameObject*> objects = BuildEngineScene(receivers);
        // Cleared before the untimed first frame. That frame adds nothing to the totals, as the
        // circles start 0.02 apart and almost 6 units above the floor.
        CollisionReceiver2D::s_Contacts = CollisionReceiver2D::s_Messages = 0;
        GetTimeManager().ResetTime(true);
        gNow = 0.0;
        PlayerLoop(); // the first frame takes its step at once
        state.ResumeTiming();
        // Starts at 1 because the frame above already took one of the kSteps steps.
        for (int s = 1; s < kSteps; ++s)
        {
            // The clock moves by the same value that was set as the fixed delta, so each frame is
            // due one fixed step.
            gNow += kStep;
            PlayerLoop();
        }
        state.PauseTiming();
        state.counters["final_contacts"] = GetWorld2D()->GetContactCount();
        // Simulated time over step length: a frame that ran no step, or two, would show up here.
        state.counters["fixed_steps"] = GetTimeManager().GetFixedTime() / kStep;
        // Summed here because the static totals start from zero again with the next scene.
        contacts += CollisionReceiver2D::s_Contacts;
        messages += CollisionReceiver2D::s_Messages;
        for (Velto::GameObject* go : objects)
            DestroyObjectImmediate(go, true);
        // As between two scenes: the emptied world is built anew, so each
        // scene starts from a fresh world as the raw one does.
        if (GetWorld2D()->GetBodyCount() != 1 || GetGroundBody2D()->GetFixtureList() != nullptr)
            state.SkipWithError("the scene left bodies or fixtures behind; the world would not be rebuilt");
        GetGlobalCallbacks().sceneUnloaded.Invoke();
        state.ResumeTiming();
    }
    // Divides by 599, the number of timed frames, and not by kSteps; otherwise the untimed first
    // step would make the engine look faster than it is.
    state.counters["time_per_step"] = benchmark::Counter(
        static_cast<double>(kSteps - 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (receivers)
    {
        // An average over all scenes and timed steps, including the early ones in which the
        // circles are still falling.
        state.counters["messages_per_step"] =
            static_cast<double>(messages) / static_cast<double>(state.iterations()) / (kSteps - 1);
        state.counters["contact_points_per_step"] =
            static_cast<double>(contacts) / static_cast<double>(state.iterations()) / (kSteps - 1);
    }
}

void EngineSceneBM(benchmark::State& state)
{
    EngineScene(state, false);
}

void EngineSceneWithReceiversBM(benchmark::State& state)
{
    EngineScene(state, true);
}

// ---- queries, rebuilds, churn --------------------------------------------------------------------
void RaycastAllThousand(benchmark::State& state)
{
    Start();
    std::vector<Velto::GameObject*> objects;
    for (int i = 0; i < 1000; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
        // The boxes are 0.25 wide and 0.5 apart, so they leave gaps and the ray meets each one
        // separately. The last is centred at x = 499.5.
        go.GetTransform().SetPosition(Vector3f(static_cast<float>(i) * 0.5f, 0.0f, 0.0f));
        AddComponent(go, kClassBoxCollider2D, nullptr, nullptr);
        static_cast<BoxCollider2D*>(go.FindComponentDerivedFrom(kClassBoxCollider2D))->SetSize(Vector2f(0.25f, 1.0f));
        objects.push_back(&go);
    }
    // Kept outside the loop so that its storage can serve every cast.
    RaycastHits2D hits(kMemTempAlloc);
    const float inf = std::numeric_limits<float>::infinity();
    for (auto _ : state)
    {
        // The ray runs along y = 0.1, inside the boxes' height of -0.5 to 0.5, from x = -1 to x =
        // 999. It passes through all 1000 boxes, so this is the case with the most hits.
        const int n = GetPhysics2DManager()->RaycastAll(Vector2f(-1.0f, 0.1f), Vector2f(1.0f, 0.0f), ~0, hits, 1000.0f,
                                                        -inf, inf);
        benchmark::DoNotOptimize(n);
    }
    // Read from the last cast; 1000 means that each box was reported once.
    state.counters["hits"] = static_cast<double>(hits.size());
    for (Velto::GameObject* go : objects)
        DestroyObjectImmediate(go, true);
}

void ConcavePolygonRebuild(benchmark::State& state)
{
    Start();
    Velto::GameObject& go = CreateGameObject("Star", "Transform", nullptr);
    AddComponent(go, kClassRigidbody2D, nullptr, nullptr);
    PolygonCollider2D* polygon =
        static_cast<PolygonCollider2D*>(AddComponent(go, kClassPolygonCollider2D, nullptr, nullptr));
    // The radius alternates between 2 and 1, which gives 32 spikes. Point 16 lies at (0, 2). Each
    // odd point is an inward corner, so the outline is concave.
    std::vector<Vector2f> star;
    for (int i = 0; i < 64; ++i)
    {
        const float a = 2.0f * kPi * static_cast<float>(i) / 64.0f;
        const float r = (i % 2) ? 1.0f : 2.0f;
        star.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    // The path is set once; the loop times RefreshShapes on an unchanged outline.
    polygon->GetPolygon()->SetOnePath(star.data(), 64);
    for (auto _ : state)
        polygon->RefreshShapes();
    // A Box2D polygon is convex and has few vertices, so the star has to be split into several
    // fixtures. This shows how many.
    state.counters["pieces"] = polygon->GetFixtureCount();
    DestroyObjectImmediate(&go, true);
}

// 200 pairs of trigger boxes on kinematic bodies: every step each pair either
// begins or ends touching.
void ContactChurn(benchmark::State& state)
{
    Start();
    constexpr int kPairs = 200;
    std::vector<Velto::GameObject*> objects;
    std::vector<b2Body*> movers;
    for (int i = 0; i < kPairs; ++i)
    {
        for (int side = 0; side < 2; ++side)
        {
            Velto::GameObject& go = CreateGameObject("Churn", "Transform", nullptr);
            // Pair i sits at x = 3i and 3i + 0.5. No box size is set here, so the test relies on a
            // default width between 0.5 and 1.5: wider boxes would never part, narrower ones never
            // touch.
            go.GetTransform().SetPosition(Vector3f(static_cast<float>(i) * 3.0f + side * 0.5f, 50.0f, 0.0f));
            Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, kClassRigidbody2D, nullptr, nullptr));
            // Kinematic bodies ignore gravity, so between steps they stay where the loop puts
            // them.
            body->m_IsKinematic = true;
            body->PostLoad(0);
            BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(go, kClassBoxCollider2D, nullptr, nullptr));
            box->SetIsTrigger(true);
            objects.push_back(&go);
            // The second box of each pair does the moving, so the index in movers is the pair
            // number. The raw pointers are used until the objects are destroyed below.
            if (side == 1)
                movers.push_back(body->GetBody());
        }
    }
    Physics2DManager& manager = *GetPhysics2DManager();
    bool apart = false;
    for (auto _ : state)
    {
        // Flipped before the move, so the first iteration parts pairs that no step has yet seen
        // touching; contacts begin with the second.
        apart = !apart;
        // The Box2D body is moved directly, without going through the game object's transform.
        // Pair 1 has its mover at x = 3.5 or 4.5. At 4.5 it is also 1.5 away from pair 2 at x = 6,
        // so neighbouring pairs don't touch either.
        for (size_t i = 0; i < movers.size(); ++i)
            movers[i]->SetTransform(b2Vec2(static_cast<float>(i) * 3.0f + (apart ? 1.5f : 0.5f), 50.0f), 0.0f);
        // Called directly and not through PlayerLoop, so gNow plays no part and the rest of the
        // frame is not timed.
        manager.FixedUpdate();
    }
    // A constant for reading the time against, not a measurement.
    state.counters["pairs_per_step"] = kPairs;
    for (Velto::GameObject* go : objects)
        DestroyObjectImmediate(go, true);
}
} // namespace

BENCHMARK(RawBox2DScene)->Unit(benchmark::kMillisecond)->UseRealTime();
// Name sets the reported name; the function itself needs another one because EngineScene is the
// helper that takes the extra flag.
BENCHMARK(EngineSceneBM)->Name("EngineScene")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineSceneWithReceiversBM)->Name("EngineSceneWithReceivers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RaycastAllThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConcavePolygonRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(ContactChurn)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv)
{
    // No set-up function is given, as each benchmark calls Start itself.
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
