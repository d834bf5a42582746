// The collision module: planes from transforms, the response to a hit (bounce,
// damping, life lost, kills), world collisions through a stand-in ray query
// with its budget window and voxel cache, and the events for scripts.
#include "core/math/Quaternion.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/particles/ParticlePhysics.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using particles_test::ParticleFixture;

// A floor at y = 0 made of one collider. Records what it was asked.
class FloorWorld : public IRaycast
{
public:
    // The two IDs differ so that an event which mixes up collider and body shows it.
    int32_t colliderID = 11;
    int32_t bodyID = 12;
    std::vector<int32_t> castTags; // the tags of every segment asked, in order
    // One entry per batch call, unlike castTags and segments, which grow by one entry per ray.
    std::vector<bool> staticOnlyCalls;
    std::vector<CollisionRay> segments;

    // Reports a hit only for a segment that starts strictly above y = 0 and ends on or below it. A
    // ray that starts on the floor, runs upwards or has almost no length misses. Hits are packed
    // at the front of the output array and their number is returned, so a hit's place there says
    // nothing about which ray made it.
    int BatchSegmentCast(const CollisionRay* rays, int count, CollisionRayHit* hits, uint32_t, bool staticOnly,
                         int) override
    {
        staticOnlyCalls.push_back(staticOnly);
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            const CollisionRay& r = rays[i];
            castTags.push_back(r.index);
            segments.push_back(r);
            if (Magnitude(r.end - r.start) <= 1e-6f || !(r.start.y > 0.0f && r.end.y <= 0.0f))
                continue;
            // The share of the segment above the floor: from y = 0.01 to y = -0.01 it is 0.01 /
            // 0.02 = 0.5. The check above has made sure that the divisor is positive.
            const float t = r.start.y / (r.start.y - r.end.y);
            // The first member is the ray's position in this batch, not its tag r.index. The two
            // differ when the batch doesn't begin at particle 0.
            hits[n++] = CollisionRayHit{i, r.start + (r.end - r.start) * t, Vector3f(0, 1, 0), colliderID, bodyID};
        }
        return n;
    }
};

// Shared set-up for the collision tests. They drive the module by hand: PrepareForUpdate builds
// the frame's data, Place puts the particles where a step would have left them, UpdateCollisions
// resolves the hits and UpdateFinished releases the frame's data.
class CollisionFixture : public ParticleFixture
{
protected:
    void TearDown() override
    {
        // The tests register a FloorWorld that lives on their own stack and is gone by now.
        // Clearing the service first keeps the base teardown from reaching it.
        Service<IRaycast>::Set(nullptr);
        ParticleFixture::TearDown();
    }

    // A system whose collision module is on, of the given type.
    ParticleSystem& MakeColliding(int type)
    {
        ParticleSystem& ps = MakeSystem();
        ps.GetCollisionModule().SetEnabled(true);
        ps.GetCollisionModule().type = type;
        return ps;
    }

    // The plane passes through the position with the rotated up axis as its normal, so the
    // identity rotation gives a floor.
    Transform& MakePlane(const Vector3f& position, const Quaternionf& rotation)
    {
        Velto::GameObject& go = CreateGameObject("Plane", "Transform", nullptr);
        objects.push_back(&go);
        Transform& t = go.GetTransform();
        t.SetPosition(position);
        t.SetRotation(rotation);
        return t;
    }

    // The positions are those after the step, so the way travelled lies behind them: y = -0.01
    // with a speed of -1 over 0.02 s means that the particle came from y = 0.01. Module velocity
    // is zeroed, which makes the given velocity the whole motion, and age starts at 0 of a
    // lifetime of 1.
    static void Place(ParticleSystem& ps, const std::vector<Vector3f>& positions, const Vector3f& velocity)
    {
        ParticleArrays& p = ps.GetParticles();
        p.Resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            p.position[i] = positions[i];
            p.velocity[i] = velocity;
            p.moduleVelocity[i] = Vector3f(0, 0, 0);
            p.agePercent[i] = 0.0f;
            p.invStartLifetime[i] = 1.0f;
            p.randomSeed[i] = uint32_t(i);
        }
    }
};

// A quaternion holds half the angle, hence 360 rather than 180 in the divisor. 90 degrees give
// sine and cosine 0.7071, which turns the up axis (0, 1, 0) to (-1, 0, 0).
Quaternionf AboutZ(float degrees)
{
    const float h = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, 0.0f, std::sin(h), std::cos(h));
}
} // namespace

TEST_F(CollisionFixture, PlanesComeFromTheirTransformsInReferenceOrder)
{
    // The plane's up axis is its normal; in local simulation both the normal
    // and the offset are seen from the system. A missing reference is
    // skipped, the order of the others kept.
    ParticleSystem& ps = MakeColliding(kCollisionPlanes);
    // Moving the system along x alone changes the tilted plane's offset in local simulation but
    // not the floor's, whose normal has no x part.
    ps.GetTransform().SetPosition(Vector3f(1, 0, 0));
    Transform& tilted = MakePlane(Vector3f(3, 2, 0), AboutZ(90.0f)); // normal (-1, 0, 0)
    Transform& floor = MakePlane(Vector3f(0, -2, 0), Quaternionf(0, 0, 0, 1));
    // Slots 1 and 4 are filled and the others left empty, so the table has to close the gaps: slot
    // 1 becomes entry 0 and slot 4 entry 1.
    ps.GetCollisionModule().planes[1] = PPtr<Transform>(&tilted);
    ps.GetCollisionModule().planes[4] = PPtr<Transform>(&floor);
    // The offset d is minus the dot product of normal and point. In world space the tilted plane
    // gives -(-1 * 3) = 3. Seen from the system at x = 1 its point is at x = 2, which gives 2. The
    // floor gives -(1 * -2) = 2 both ways.
    struct Case
    {
        bool local;
        float tiltedD;
        float floorD;
    } cases[] = {{true, 2.0f, 2.0f}, {false, 3.0f, 2.0f}};
    for (const Case& c : cases)
    {
        ps.GetMainSettings().moveWithTransform = c.local;
        ps.PrepareForUpdate(false, 0.02f);
        const ParticleFrameTable<ParticleCollisionPlane>& planes = ps.GetState().collisionPlanes;
        ASSERT_EQ(planes.count, 2) << c.local;
        EXPECT_NEAR(planes.data[0].normal.x, -1.0f, 1e-5f);
        EXPECT_NEAR(planes.data[0].normal.y, 0.0f, 1e-5f);
        EXPECT_NEAR(planes.data[0].d, c.tiltedD, 1e-5f) << c.local;
        EXPECT_NEAR(planes.data[1].normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(planes.data[1].d, c.floorD, 1e-5f) << c.local;
        // Ends the frame that PrepareForUpdate began. The loop prepares again for the other
        // simulation space, so each round has to release its own table.
        ps.UpdateFinished();
        EXPECT_EQ(ps.GetState().collisionPlanes.data, nullptr) << "freed with the frame";
        EXPECT_EQ(ps.GetState().collisionPlanes.count, 0);
    }
}

TEST_F(CollisionFixture, APlaneHitBouncesDampsAgesAndKills)
{
    // One particle over a floor at y = 0 (particle radius 0.01), moving
    // (1, -2, 0) of which moduleVelocity holds `module`.
    struct Case
    {
        const char* name;
        float height;
        float bounce, dampen, energyLoss, minKillSpeed;
        Vector3f module;
        bool survives;
        Vector3f velocity; // own velocity afterwards
        float age;         // agePercent afterwards, from 1 before
    } cases[] = {
        {"touching at the radius", 0.01f, 1, 0, 0, 0, {0, 0, 0}, true, {1, 2, 0}, 1},
        {"just beyond the radius", 0.0101f, 1, 0, 0, 0, {0, 0, 0}, true, {1, -2, 0}, 1},
        {"no bounce keeps the tangent", 0.01f, 0, 0, 0, 0, {0, 0, 0}, true, {1, 0, 0}, 1},
        {"bounce 2 doubles the normal speed", 0.01f, 2, 0, 0, 0, {0, 0, 0}, true, {1, 4, 0}, 1},
        {"damping scales both", 0.01f, 1, 0.5f, 0, 0, {0, 0, 0}, true, {0.5f, 1, 0}, 1},
        {"module velocity stays the module's", 0.01f, 1, 0, 0, 0, {0, -1, 0}, true, {1, 3, 0}, 1},
        {"half the life per hit", 0.01f, 1, 0, 0.5f, 0, {0, 0, 0}, true, {1, 2, 0}, 51},
        {"all the life at the first hit", 0.01f, 1, 0, 1, 0, {0, 0, 0}, false, {}, 0},
        {"too slow after the bounce", 0.01f, 1, 0.5f, 0, 1.2f, {0, 0, 0}, false, {}, 0},
    };
    // In the table the incoming motion splits into a tangent part of 1 and a normal part of -2.
    // Bounce 1 turns the normal part to 2, and damping 0.5 then leaves (0.5, 1, 0). That is a
    // speed of about 1.12, under the 1.2 of the last row, so the particle dies there.
    ParticleSystem& ps = MakeColliding(kCollisionPlanes);
    Transform& floor = MakePlane(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    CollisionModule& c = ps.GetCollisionModule();
    c.planes[0] = PPtr<Transform>(&floor);
    // Messages are switched on so that the empty event list checked below comes from the plane
    // mode and not from the setting.
    c.collisionMessages = true;
    for (const Case& k : cases)
    {
        c.bounce = k.bounce;
        c.dampen = k.dampen;
        c.energyLossOnCollision = k.energyLoss;
        c.minKillSpeed = k.minKillSpeed;
        ps.PrepareForUpdate(false, 0.02f);
        // The module's share is taken out of the particle's own velocity, so that the sum is (1,
        // -2, 0) in every row. With a module velocity of -1 the own part starts at -1; the bounce
        // has to bring the sum to 2, so the own part ends at 2 - (-1) = 3.
        Place(ps, {Vector3f(0, k.height, 0)}, Vector3f(1, -2, 0) - k.module);
        ps.GetParticles().moduleVelocity[0] = k.module;
        // Age counts in percent. A loss of 0.5 adds 50 and takes 1 to 51; a loss of 1 adds 100,
        // which passes the end of life and removes the particle.
        ps.GetParticles().agePercent[0] = 1.0f; // aged by the step before
        ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
        // A killed particle is removed within the same call, so its arrays may only be read when
        // the row survives.
        ASSERT_EQ(ps.GetParticleCount(), k.survives ? 1u : 0u) << k.name;
        if (k.survives)
        {
            const Vector3f v = ps.GetParticles().velocity[0];
            EXPECT_NEAR(v.x, k.velocity.x, 1e-5f) << k.name;
            EXPECT_NEAR(v.y, k.velocity.y, 1e-5f) << k.name;
            EXPECT_NEAR(ps.GetParticles().agePercent[0], k.age, 1e-4f) << k.name;
        }
        EXPECT_TRUE(ps.GetParticles().collisionEvents.GetCurrent().empty()) << "planes never report: " << k.name;
        ps.UpdateFinished();
    }
}

TEST_F(CollisionFixture, APlaneHitMovesTheParticleOutOfTheRadius)
{
    // Half the radius deep, falling: the contact is at the radius, and the
    // depth is mirrored above it (bounce 1), or flattened onto it (bounce 0).
    ParticleSystem& ps = MakeColliding(kCollisionPlanes);
    Transform& floor = MakePlane(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    ps.GetCollisionModule().planes[0] = PPtr<Transform>(&floor);
    // The contact height is the radius, 0.01, and the particle is 0.005 below it. Bounce 1 puts it
    // as far above, at 0.015; bounce 0 leaves it at 0.01.
    const struct
    {
        float bounce;
        float height;
    } cases[] = {{1.0f, 0.015f}, {0.0f, 0.01f}};
    for (const auto& k : cases)
    {
        ps.GetCollisionModule().bounce = k.bounce;
        ps.PrepareForUpdate(false, 0.02f);
        Place(ps, {Vector3f(0, 0.005f, 0)}, Vector3f(0, -1, 0));
        ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
        EXPECT_NEAR(ps.GetParticles().position[0].y, k.height, 1e-6f) << k.bounce;
        ps.UpdateFinished();
    }
}

TEST_F(CollisionFixture, WorldHitsReportOneMessagePairPerBody)
{
    // Three particles fall through a floor whose two colliders belong to one
    // body: three events, sorted, and one message pair at the body.
    Velto::GameObject& wall = CreateGameObject("Body", "Transform", "TestCatchAll", nullptr);
    objects.push_back(&wall);
    // The ID of a real component serves as the body's ID, because the message at the end needs an
    // object that can receive it.
    const InstanceID body = wall.FindComponentExact(objects_test::kClassTestCatchAll)->GetInstanceID();
    FloorWorld world;
    world.bodyID = body;
    Service<IRaycast>::Set(&world);
    ParticleSystem& ps = MakeColliding(kCollisionWorld);
    ps.GetCollisionModule().collisionMessages = true;
    ps.GetInitialModule().startSpeed.SetScalar(0.0f);
    ps.Play();
    ps.PrepareForUpdate(false, 0.02f);
    // With a fall of 0.02 in the step, the first two come from y = 0.01 and y = 0.005 and cross
    // the floor. The third goes from 0.52 to 0.5 and doesn't.
    Place(ps, {Vector3f(0, -0.01f, 0), Vector3f(1, -0.015f, 0), Vector3f(2, 0.5f, 0)}, Vector3f(0, -1, 0));
    // One ray for each particle, so that no particle goes without a cast for lack of budget.
    ps.GetState().rayBudget = 3;
    ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
    const auto& events = ps.GetParticles().collisionEvents.GetCurrent();
    ASSERT_EQ(events.size(), 2u) << "the third is still above the floor";
    for (const ParticleCollisionEvent& e : events)
    {
        EXPECT_EQ(e.colliderInstanceID, 11);
        EXPECT_EQ(e.rigidbodyOrColliderInstanceID, body);
        EXPECT_NEAR(e.intersection.y, 1e-5f, 1e-6f) << "the contact sits just off the surface";
        EXPECT_FLOAT_EQ(e.velocity.y, -1.0f) << "the velocity before the bounce";
    }
    EXPECT_GT(ps.GetParticles().velocity[0].y, 0.0f);
    EXPECT_GT(ps.GetParticles().position[0].y, 0.0f) << "bounced back over the floor";
    EXPECT_FALSE(world.staticOnlyCalls.at(0)) << "full quality tests dynamic colliders too";
    ps.UpdateFinished();

    // A third hit by another collider of the same body, next step.
    world.colliderID = 13;
    Place(ps, {Vector3f(0, -0.01f, 0)}, Vector3f(0, -1, 0));
    ps.GetState().rayBudget = 1;
    ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
    // Cleared right before the frame is finished, so that only messages sent by that call are
    // counted.
    objects_test::ReceivedMessages().clear();
    FinishParticleSystemsFrame();
    // Counts just the body's half of the pair; the other half goes to the particle system's own
    // object.
    size_t heard = 0;
    for (const objects_test::Received& r : objects_test::ReceivedMessages())
        heard += r.message == "OnParticleCollision" && r.receiver == body;
    EXPECT_EQ(heard, 1u);
}

TEST_F(CollisionFixture, WorldModeBouncesOffAMeshColliderOfThe3DScene)
{
    // The 3D physics module's own query: a floor mesh at y = 0.
    ASSERT_NE(GetPhysXRaycast(), nullptr);
    Service<IRaycast>::Set(GetPhysXRaycast());
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f points[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Both triangles are wound so that (b - a) x (c - a) is (0, 100, 0): the floor faces up,
    // towards the falling particles.
    const uint16_t triangles[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(points, 4);
    mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    Velto::GameObject& floor = CreateGameObject("Floor", "Transform", nullptr);
    objects.push_back(&floor);
    MeshCollider& collider = *static_cast<MeshCollider*>(AddComponent(floor, kClassMeshCollider, nullptr, nullptr));
    collider.SetSharedMesh(mesh->GetInstanceID());
    // Without a shape the rays would find nothing, and the test would fail further down with a
    // less useful message.
    ASSERT_NE(collider.GetShape(), nullptr);

    ParticleSystem& ps = MakeColliding(kCollisionWorld);
    ps.GetCollisionModule().collisionMessages = true;
    ps.GetInitialModule().startSpeed.SetScalar(0.0f);
    ps.Play();
    ps.PrepareForUpdate(false, 0.02f);
    // The floor spans -5 to 5 in x and z, so the particle at x = 7 falls past it although its
    // height matches the first one's.
    Place(ps, {Vector3f(0, -0.01f, 0), Vector3f(1, -0.015f, 1), Vector3f(7, -0.01f, 0)}, Vector3f(0, -1, 0));
    ps.GetState().rayBudget = 3;
    ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
    const auto& events = ps.GetParticles().collisionEvents.GetCurrent();
    ASSERT_EQ(events.size(), 2u) << "the third particle is beside the floor";
    for (const ParticleCollisionEvent& e : events)
    {
        EXPECT_EQ(e.colliderInstanceID, collider.GetInstanceID());
        EXPECT_EQ(e.rigidbodyOrColliderInstanceID, collider.GetInstanceID()) << "no body: the collider's own";
    }
    EXPECT_GT(ps.GetParticles().velocity[0].y, 0.0f) << "bounced";
    EXPECT_GT(ps.GetParticles().position[0].y, 0.0f);
    EXPECT_LT(ps.GetParticles().velocity[2].y, 0.0f) << "fell past the edge";
    ps.UpdateFinished();
    // The collider is switched off before the mesh it was built from is destroyed.
    collider.SetEnabled(false);
    DestroySingleObject(mesh);
}

// The fixture clears the ray query after each test, so none is registered here. The collision step
// must then leave both position and velocity as they were.
TEST_F(CollisionFixture, WithoutARayQueryWorldCollisionsPassThrough)
{
    ParticleSystem& ps = MakeColliding(kCollisionWorld);
    ps.PrepareForUpdate(false, 0.02f);
    Place(ps, {Vector3f(0, -0.01f, 0)}, Vector3f(0, -1, 0));
    // The budget is there on purpose: the particle has to pass through because there is no query,
    // not because there are no rays left.
    ps.GetState().rayBudget = 1;
    ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
    EXPECT_FLOAT_EQ(ps.GetParticles().velocity[0].y, -1.0f);
    EXPECT_FLOAT_EQ(ps.GetParticles().position[0].y, -0.01f);
}

TEST_F(CollisionFixture, CachedQualityCastsAWindowAndReusesTheVoxels)
{
    // 25 particles and 10 rays a frame: the window walks 0-9, 10-19, 20-24
    // and starts over; particles outside it find the planes rays found.
    FloorWorld world;
    Service<IRaycast>::Set(&world);
    ParticleSystem& ps = MakeColliding(kCollisionWorld);
    CollisionModule& c = ps.GetCollisionModule();
    c.quality = kCollisionQualityCached;
    // All positions lie within a quarter of a unit of each other, so they share one cell and a
    // plane found by one ray serves them all.
    c.voxelSize = 100.0f; // one voxel for all
    ps.PrepareForUpdate(false, 0.02f);
    std::vector<Vector3f> positions;
    for (int i = 0; i < 25; ++i)
        positions.push_back(Vector3f(0.01f * i, 0.5f, 0));
    // The third window stops at the last particle instead of wrapping within the frame: it casts 5
    // rays and leaves 5 of the budget of 10.
    const int windows[][2] = {{0, 10}, {10, 20}, {20, 25}, {0, 10}};
    for (const auto& w : windows)
    {
        // Every round starts from the same particles, so whatever the last round did to their
        // motion doesn't reach the next.
        Place(ps, positions, Vector3f(0, -1, 0));
        world.castTags.clear();
        ps.GetState().rayBudget = 10;
        ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
        // The tags are the particles' indices, so this comparison checks which particles were cast
        // and in what order.
        std::vector<int32_t> expected;
        for (int i = w[0]; i < w[1]; ++i)
            expected.push_back(i);
        EXPECT_EQ(world.castTags, expected) << w[0];
        EXPECT_TRUE(world.staticOnlyCalls.back()) << "the cache holds static colliders only";
        EXPECT_EQ(ps.GetState().rayBudget, 10 - (w[1] - w[0]));
    }
    // The rays ran 4 voxel sizes ahead and found the floor: every particle
    // now bounces, cast or not.
    Place(ps, positions, Vector3f(0, -1, 0));
    // Now just below the floor, after a step that began at y = 0.019, so each particle's path
    // crosses the cached plane.
    for (Vector3f& p : ps.GetParticles().position)
        p.y = -0.001f;
    // With no budget no ray can be cast, and a bounce can come only from the cache.
    ps.GetState().rayBudget = 0;
    world.castTags.clear();
    ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
    EXPECT_TRUE(world.castTags.empty());
    for (size_t i = 0; i < 25; ++i)
        EXPECT_GT(ps.GetParticles().velocity[i].y, 0.0f) << i;
}

TEST_F(CollisionFixture, VoxelSizesOfZeroOrBelowCastForwardAndKeyFinitely)
{
    // Stored sizes are not bounded; the cache and the ray length must not
    // take them as they are (a negative size would cast backwards, a zero one
    // divide the cells by zero).
    FloorWorld world;
    Service<IRaycast>::Set(&world);
    // Negative zero equals zero, and NaN makes every ordered comparison false, so a plain "below
    // zero" check would let both through. 0.5 is the ordinary size for comparison.
    const float sizes[] = {0.0f, -1.0f, -0.0f, NAN, 0.5f};
    for (float size : sizes)
    {
        // A new system for each size starts with an empty cache, which the entry count of 1 below
        // relies on. The ray query is shared, so its record is cleared instead.
        ParticleSystem& ps = MakeColliding(kCollisionWorld);
        CollisionModule& c = ps.GetCollisionModule();
        c.quality = kCollisionQualityCached;
        c.voxelSize = size;
        const float used = c.GetEffectiveVoxelSize();
        EXPECT_GT(used, 0.0f) << size;
        EXPECT_TRUE(std::isfinite(used)) << size;
        ps.PrepareForUpdate(false, 0.02f);
        world.segments.clear();
        // Just through the floor in this step.
        Place(ps, {Vector3f(0, -0.00001f, 0), Vector3f(0, -0.00001f, 0)}, Vector3f(0, -0.001f, 0));
        // Two particles at the same spot but a single ray: the first is cast and fills the cache,
        // and the second has to find the plane there within the same call.
        ps.GetState().rayBudget = 1;
        ps.UpdateCollisions(ps.GetParticles(), 0, 0.02f);
        ASSERT_EQ(world.segments.size(), 1u) << size;
        // The step moves only 0.00002, from 0.00001 above the floor to 0.00001 below it. The ray's
        // length therefore comes from the voxel size, four times the size in use, while its
        // direction comes from the motion.
        const Vector3f cast = world.segments[0].end - world.segments[0].start;
        EXPECT_LT(cast.y, 0.0f) << "along the motion: " << size;
        EXPECT_NEAR(Magnitude(cast), 4.0f * used, 1e-6f) << size;
        EXPECT_EQ(c.cache.GetEntryCount(), 1u) << size;
        EXPECT_GT(ps.GetParticles().velocity[1].y, 0.0f) << "the uncast one found the cached floor: " << size;
        ps.UpdateFinished();
    }
}

namespace
{
// The hook is a plain function pointer and can't carry the wall along, so the wall is passed to it
// through this global.
Velto::GameObject* gWallToDestroy = nullptr;

// Runs after a message is delivered and acts once. The global is cleared before the wall is
// destroyed, so a further call, even one during the destruction, returns at once.
void DestroyTheWall(Object*)
{
    if (gWallToDestroy == nullptr)
        return;
    Velto::GameObject* wall = gWallToDestroy;
    gWallToDestroy = nullptr;
    DestroyObjectImmediate(wall, true);
}
} // namespace

TEST_F(CollisionFixture, AScriptDestroyingTheOtherSideStopsItsMessage)
{
    // The system's own script hears the first message of the pair and
    // destroys what the particles hit: the second message has no receiver.
    Velto::GameObject& wall = CreateGameObject("Wall", "Transform", "TestCatchAll", nullptr);
    // The ID is taken while the wall exists; after the hook has run, the object can't be asked any
    // more. The wall is not added to the fixture's objects, since the test itself destroys it.
    const InstanceID wallID = wall.FindComponentExact(objects_test::kClassTestCatchAll)->GetInstanceID();
    ParticleSystem& ps = MakeColliding(kCollisionWorld);
    // Gives the particle system a receiver of its own. Without it the first message would reach no
    // script and the hook wouldn't run.
    ASSERT_NE(AddComponent(ps.GetGameObject(), objects_test::kClassTestCatchAll, nullptr, nullptr), nullptr);
    ps.GetCollisionModule().collisionMessages = true;
    ps.GetParticles().SetCollisionEventsEnabled(true);
    // The event is put in by hand, so no ray query or moving particle is needed; both IDs name the
    // wall's component.
    ParticleCollisionEvent hit = {};
    hit.colliderInstanceID = hit.rigidbodyOrColliderInstanceID = wallID;
    ps.GetParticles().collisionEvents.Add(hit);
    ps.Play();
    gWallToDestroy = &wall;
    objects_test::gAfterMessage = &DestroyTheWall;
    objects_test::ReceivedMessages().clear();
    FinishParticleSystemsFrame();
    // Taken out before the checks, because a failing ASSERT leaves the function and the hook would
    // stay in place for later tests.
    objects_test::gAfterMessage = nullptr;
    ASSERT_EQ(gWallToDestroy, nullptr) << "the system's script heard its message";
    for (const objects_test::Received& r : objects_test::ReceivedMessages())
        EXPECT_NE(r.receiver, wallID) << r.message;
}

// Needs no particle system: CheckConsistency works on the module's own numbers.
TEST(CollisionModuleRepair, StoredNumbersOutsideTheirRangesOrNaNComeBackInside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One stored number goes into all three fields, whose upper limits differ: 5 comes back as 1
    // for dampen, 2 for bounce and 1 for the energy loss. NaN is neither below nor above a limit
    // and has to end at 0, and a number within range stays exactly as it is.
    const struct
    {
        float stored, dampen, bounce, energyLoss;
    } cases[] = {{nan, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 1.0f, 2.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        CollisionModule m;
        m.dampen = m.bounce = m.energyLossOnCollision = c.stored;
        m.CheckConsistency();
        EXPECT_EQ(m.dampen, c.dampen) << c.stored;
        EXPECT_EQ(m.bounce, c.bounce) << c.stored;
        EXPECT_EQ(m.energyLossOnCollision, c.energyLoss) << c.stored;
    }
}
