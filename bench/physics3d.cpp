// 3D physics. Ray casts: 10,000 rays against 1,000 static sphere colliders
// and a 20,000-triangle mesh collider, through the engine's Physics.Raycast
// path (PhysXRaycast::Raycast, the call under the managed one) and through
// Bullet's own rayTest over an equal world built in the same run. Stepping:
// 500 dynamic spheres falling onto a mesh floor for 600 steps of 1/60 s,
// through the player loop (game objects, poses written back to transforms)
// and as Bullet's own world. Cooking a 20,000-triangle mesh, with its bytes.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Both sides of a pair take their counts and sizes from these constants and the position helpers
// below, so a change here keeps the two worlds equal.
constexpr int kSpheres = 1000;
constexpr int kRays = 10000;
// The grid has (kGrid + 1) squared points, here 101 x 101 = 10,201, which must stay within reach
// of 16-bit indices. The largest grid that fits is 255 cells: 256 x 256 = 65,536 points, last
// index 65,535.
constexpr int kGrid = 100; // 100 x 100 quads: 20,000 triangles
constexpr float kHalf = 100.0f;
constexpr int kBodies = 500;
constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;

// Time as the player loop sees it. It moves only when EngineStepping changes it, so the number of
// simulated steps does not depend on how fast the machine runs.
double gNow = 0.0;
double Now()
{
    return gNow;
}

// Each engine benchmark calls this first. The managers stay in their slots for the rest of the
// process, so later calls return at once and do not register classes or create managers a second
// time.
void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // The player has no body class; the benchmark simulates bodies.
    StartObjectModelClasses(
        [] { RegisterClassCallbacks(kClassRigidbody, &Rigidbody::RegisterClass, nullptr, nullptr, nullptr); });
    // The fake clock goes in before the time manager is created and reset, so no reading of the
    // real clock gets into its start time.
    SetTimeSinceStartupSourceForTests(&Now);
    TimeManager* time = NewObject<TimeManager>();
    // One fixed step equals the amount EngineStepping adds to the clock per frame, which pairs one
    // physics step with one frame.
    time->SetFixedDeltaTime(kStep);
    time->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, time);
    SetManagerSlot(kInputManagerSlot, NewObject<InputManager>());
    PhysicsManager* manager = NewObject<PhysicsManager>();
    SetManagerSlot(kPhysicsManagerSlot, manager);
    manager->Reset();
    manager->PostLoad(0);
}

// A square grid of cells x cells quads at y = 0, half wide, facing up.
void GridGeometry(int cells, float half, std::vector<Vector3f>& points, std::vector<uint16_t>& indices)
{
    points.clear();
    indices.clear();
    // There is one more point than cells along each side. Points are stored row by row in z, so
    // the point at column x and row z has index z * n + x.
    const int n = cells + 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            points.push_back(Vector3f(-half + 2 * half * x / cells, 0, -half + 2 * half * z / cells));
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            // a and b are the near corners of the quad, c and d the ones a row further in z. With
            // 100 cells, the first quad has a = 0, b = 1, c = 101, d = 102 and gives the triangles
            // 0, 102, 1 and 0, 101, 102. In both, the cross product of the first two edges points
            // to +y; swapping two indices would turn the triangle over.
            const uint16_t a = uint16_t(z * n + x), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, d, b, a, c, d});
        }
}

// The caller owns the mesh and must destroy it with DestroySingleObject, after the objects whose
// colliders refer to it.
Mesh* GridMesh(int cells, float half)
{
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices;
    GridGeometry(cells, half, points, indices);
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetVertices(points.data(), points.size());
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                     kSetIndices16Bit);
    return mesh;
}

// 40 columns by 25 rows, 2 units apart. Sphere 0 is at x = -40, z = -25; sphere 999 has column 39
// and row 24, so x = 38, z = 23. At height 1 and the peer's radius of 0.5, spheres touch neither
// each other nor the floor.
Vector3f SpherePosition(int i)
{
    return Vector3f(-40.0f + 2.0f * float(i % 40), 1.0f, -25.0f + 2.0f * float(i / 40));
}

// The rays: from 10 m up, down with a small deterministic slant.
std::vector<Ray> MakeRays()
{
    std::vector<Ray> rays;
    // The seed starts over on each call, so the engine and Bullet get the same rays.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low 8 bits are dropped and the remaining 24 fit a float exactly, so the result lies
        // in [0, 1) and never rounds up to 1.
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < kRays; ++i)
    {
        const Vector3f origin(-45 + 90 * next(), 10, -30 + 60 * next());
        // The sideways parts stay within 0.1 per unit of fall, so a ray drifts at most 1 unit on
        // its 10 units down to the floor. From origins within 45 and 30 units of the centre it
        // cannot pass the floor's edge at 100, so each ray has something to hit.
        Vector3f dir(0.2f * next() - 0.1f, -1, 0.2f * next() - 0.1f);
        rays.push_back(Ray(origin, dir / Magnitude(dir)));
    }
    return rays;
}

// ---- ray casts ------------------------------------------------------------------------------------

struct RayWorld
{
    std::vector<Velto::GameObject*> objects;
    Mesh* mesh = nullptr;
    void Build()
    {
        mesh = GridMesh(kGrid, kHalf);
        Velto::GameObject& floor = CreateGameObject("Floor", "Transform", nullptr);
        static_cast<MeshCollider*>(AddComponent(floor, kClassMeshCollider, nullptr, nullptr))
            ->SetSharedMesh(mesh->GetInstanceID());
        objects.push_back(&floor);
        for (int i = 0; i < kSpheres; ++i)
        {
            Velto::GameObject& go = CreateGameObject("Sphere", "Transform", nullptr);
            go.GetTransform().SetPosition(SpherePosition(i));
            static_cast<SphereCollider*>(AddComponent(go, kClassSphereCollider, nullptr, nullptr))->PostLoad(0);
            objects.push_back(&go);
        }
    }
    ~RayWorld()
    {
        // The objects go first and the mesh last, because the floor's collider refers to the mesh
        // by its instance ID.
        for (Velto::GameObject* go : objects)
            DestroyObjectImmediate(go, true);
        DestroySingleObject(mesh);
    }
};

void EngineRaycasts(benchmark::State& state)
{
    Start();
    RayWorld world;
    world.Build();
    const std::vector<Ray> rays = MakeRays();
    const float inf = std::numeric_limits<float>::infinity();
    int64_t hits = 0;
    for (auto _ : state)
    {
        // Reset per pass, so the counter shows the hits of one set of rays however many iterations
        // the library picks. It should agree with the peer's count; a difference means the two
        // worlds are no longer equal.
        hits = 0;
        for (const Ray& ray : rays)
        {
            PhysicsQueryHit hit;
            // The mask -1 has all layer bits set, so no collider is left out by its layer.
            hits += GetPhysXRaycast()->Raycast(ray, -1, kQueryTriggerUseGlobal, hit, inf) ? 1 : 0;
            benchmark::DoNotOptimize(hit.distance);
        }
    }
    state.counters["hits"] = double(hits);
    // The rate is rays per second over all iterations, and kInvert turns it into seconds per ray:
    // a pass of 5 ms over 10,000 rays shows as 500 ns.
    state.counters["time_per_ray"] = benchmark::Counter(double(kRays), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void BulletRaycasts(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices16;
    GridGeometry(kGrid, kHalf, points, indices16);
    // The array below reads 32-bit indices, so the 16-bit ones are widened first. It keeps
    // pointers to the indices and points without copying them, so both vectors must outlive the
    // shape and must not be resized.
    std::vector<int> indices(indices16.begin(), indices16.end());
    btTriangleIndexVertexArray array(int(indices.size() / 3), indices.data(), 3 * sizeof(int), int(points.size()),
                                     &points[0].x, sizeof(Vector3f));
    btBvhTriangleMeshShape floorShape(&array, true, true);
    // A plain btCollisionObject is static unless its flags are changed, which suits a world that
    // is only queried.
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    world.addCollisionObject(&floor);
    // Bullet objects hold only a pointer to their shape, so one sphere serves all of them. Its
    // radius has to match that of the engine's colliders, which keep the value they are created
    // with.
    btSphereShape sphere(0.5f);
    std::vector<std::unique_ptr<btCollisionObject>> spheres;
    for (int i = 0; i < kSpheres; ++i)
    {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&sphere);
        const Vector3f p = SpherePosition(i);
        // The pose is set before the object is added, since adding it computes the box that the
        // broadphase files it under.
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(o.get());
        spheres.push_back(std::move(o));
    }
    world.updateAabbs();
    const std::vector<Ray> rays = MakeRays();
    int64_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const Ray& ray : rays)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // Bullet casts a segment, not an endless ray. 300 units is far more than the roughly
            // 10 a ray needs to reach the floor, so the end point cuts off no hit. The hit
            // fraction is relative to this length: a hit 10 units away gives about 0.033.
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * 300.0f;
            btCollisionWorld::ClosestRayResultCallback closest(from, to);
            world.rayTest(from, to, closest);
            hits += closest.hasHit() ? 1 : 0;
            benchmark::DoNotOptimize(closest.m_closestHitFraction);
        }
    }
    state.counters["hits"] = double(hits);
    state.counters["time_per_ray"] = benchmark::Counter(double(kRays), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    // The world holds raw pointers and is declared before the objects, so it is destroyed after
    // them. They are taken out first so that it is left with no dangling pointers.
    for (auto& o : spheres)
        world.removeCollisionObject(o.get());
    world.removeCollisionObject(&floor);
}

// ---- stepping ---------------------------------------------------------------------------------------

Vector3f BodyPosition(int i)
{
    // Five layers of 20 x 5 balls, 0.6 apart. Ball 499 has column 19, layer 4 and row 4, so it
    // starts at (6.4, 3.4, -2.6). The spacing exceeds the 0.5 diameter, so no two balls overlap at
    // the start.
    return Vector3f(-5.0f + 0.6f * float(i % 20), 1.0f + 0.6f * float(i / 100), -5.0f + 0.6f * float((i / 20) % 5));
}

void EngineStepping(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        // Each iteration needs a fresh pile, because the balls have fallen and settled by the end
        // of a run. Building and destroying it is kept out of the time.
        state.PauseTiming();
        std::vector<Velto::GameObject*> objects;
        Mesh* mesh = GridMesh(20, 20);
        Velto::GameObject& floor = CreateGameObject("Floor", "Transform", nullptr);
        static_cast<MeshCollider*>(AddComponent(floor, kClassMeshCollider, nullptr, nullptr))
            ->SetSharedMesh(mesh->GetInstanceID());
        objects.push_back(&floor);
        for (int i = 0; i < kBodies; ++i)
        {
            Velto::GameObject& go = CreateGameObject("Ball", "Transform", nullptr);
            go.GetTransform().SetPosition(BodyPosition(i));
            AddComponent(go, kClassRigidbody, nullptr, nullptr);
            SphereCollider* s = static_cast<SphereCollider*>(AddComponent(go, kClassSphereCollider, nullptr, nullptr));
            // Must equal the radius in BulletStepping, or the two piles settle differently.
            s->SetRadius(0.25f);
            s->PostLoad(0);
            objects.push_back(&go);
        }
        GetTimeManager().ResetTime(true);
        gNow = 0.0;
        // The first frame, at time 0, is run untimed. The timed loop therefore starts at 1 and
        // covers 599 frames, the count by which time_per_step divides.
        PlayerLoop();
        state.ResumeTiming();
        for (int s = 1; s < kSteps; ++s)
        {
            gNow += kStep;
            PlayerLoop();
        }
        state.PauseTiming();
        // Fixed time reached, in units of one step. It shows whether the player loop really
        // simulated about as many steps as the peer.
        state.counters["fixed_steps"] = GetTimeManager().GetFixedTime() / kStep;
        for (Velto::GameObject* go : objects)
            DestroyObjectImmediate(go, true);
        DestroySingleObject(mesh);
        // The timer has to be running at the end of the loop body, since both the next PauseTiming
        // and the library's own stop after the last iteration expect that.
        state.ResumeTiming();
    }
    state.counters["time_per_step"] = benchmark::Counter(
        double(kSteps - 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Bullet multiplies the two frictions of a contact where the engine's
// default material averages them (0.6 and 0.6 give 0.6): each of the peer's
// objects takes the square root, so that every contact has the engine's 0.6.
const float kPeerFriction = std::sqrt(0.6f);

void BulletStepping(benchmark::State& state)
{
    std::vector<Vector3f> points;
    std::vector<uint16_t> indices16;
    GridGeometry(20, 20, points, indices16);
    std::vector<int> indices(indices16.begin(), indices16.end());
    btTriangleIndexVertexArray array(int(indices.size() / 3), indices.data(), 3 * sizeof(int), int(points.size()),
                                     &points[0].x, sizeof(Vector3f));
    btBvhTriangleMeshShape floorShape(&array, true, true);
    btVector3 inertia;
    // All balls share one mass and radius, so the inertia is computed once: for a solid sphere 0.4
    // * 1 * 0.25 * 0.25 = 0.025 about each axis.
    btSphereShape(0.25f).calculateLocalInertia(1.0f, inertia);
    // A body at rest sleeps after the engine's scenes' wake counter time
    // (Bullet keeps it in one global, which the engine's scene sets too).
    gDeactivationTime = 0.4f;
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        btCollisionObject floor;
        floor.setCollisionShape(&floorShape);
        floor.setFriction(kPeerFriction);
        world.addCollisionObject(&floor);
        // A shape of its own for each body, as each of the engine's sphere
        // colliders has.
        std::vector<std::unique_ptr<btSphereShape>> spheres;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            const Vector3f p = BodyPosition(i);
            spheres.push_back(std::make_unique<btSphereShape>(0.25f));
            // As the engine's bodies: its default material's friction, a
            // body's angular drag and the manager's sleep threshold.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, spheres.back().get(), inertia);
            // The motion state is null, so the body takes its start pose from this field and
            // Bullet writes no poses back during a step.
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            info.m_friction = kPeerFriction;
            info.m_angularDamping = 0.05f;
            // The threshold is a kinetic energy per unit of mass, while Bullet compares speeds.
            // From v * v / 2 = 0.005 follows v = sqrt(0.01) = 0.1.
            info.m_linearSleepingThreshold = info.m_angularSleepingThreshold = std::sqrt(2.0f * 0.005f);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        // With 0 substeps Bullet advances by exactly the time given, in one step, without its
        // accumulator or interpolation. The loop runs 599 times, as the engine's timed part does.
        for (int s = 1; s < kSteps; ++s)
            world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        // Read before the bodies are removed, because removal also drops their pairs and contacts.
        state.counters["pairs"] = double(broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
        state.counters["manifolds"] = double(dispatcher.getNumManifolds());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        world.removeCollisionObject(&floor);
        state.ResumeTiming();
    }
    state.counters["time_per_step"] = benchmark::Counter(
        double(kSteps - 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- cooking --------------------------------------------------------------------------------------------

void CookTwentyThousandTriangles(benchmark::State& state)
{
    Start();
    Mesh* mesh = GridMesh(kGrid, kHalf);
    // One buffer serves all iterations, and its size after the last cook is what the bytes counter
    // reports.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        CookMesh(*mesh, false, 3, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["triangles"] = double(kGrid * kGrid * 2);
    DestroySingleObject(mesh);
}
} // namespace

BENCHMARK(BulletRaycasts)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineRaycasts)->Unit(benchmark::kMillisecond);
// Stepping is judged by wall time, so work done on other threads is not missed. UseRealTime also
// adds "/real_time" to the benchmark's name, and the names in kPairs must include it.
BENCHMARK(BulletStepping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineStepping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CookTwentyThousandTriangles)->Unit(benchmark::kMillisecond);

namespace
{
// Each entry names an engine benchmark and its peer exactly as registered, so renaming a function
// means changing it here too. Cooking has no peer and is therefore not listed.
const BenchPair kPairs[] = {
    {"raycasts", "EngineRaycasts", "BulletRaycasts", 1.3},
    {"stepping", "EngineStepping/real_time", "BulletStepping/real_time", 1.2},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.pairs = kPairs;
    // Taken from the array itself, so a new pair needs no second edit.
    program.pairCount = sizeof(kPairs) / sizeof(kPairs[0]);
    return RunBenchmarkProgram(argc, argv, program);
}
