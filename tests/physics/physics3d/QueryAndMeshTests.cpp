// Ray queries, the segment cast, mesh cooking and the mesh collider's rules.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TransformScaleKind.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/physics/physics3d/Physics3DTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

using namespace physics3d_test;
using namespace physx;
using velto::test::ScopedLogCapture;

namespace
{
class QueryTest : public Physics3DTest
{
protected:
    SphereCollider& Ball(const char* name, const Vector3f& at, bool trigger = false, int layer = 0)
    {
        Velto::GameObject& go = Make(name, at, {});
        go.SetLayer(layer);
        AddComponent(go, kClassSphereCollider, nullptr, nullptr);
        SphereCollider& s = Get<SphereCollider>(go);
        s.PostLoad(0);
        s.SetIsTrigger(trigger);
        return s;
    }
    MeshCollider& Floor(float half)
    {
        Mesh& mesh = MakeFloorMesh(half);
        Velto::GameObject& go = Make("FloorObject", Vector3f(0, 0, 0), {kClassMeshCollider});
        MeshCollider& m = Get<MeshCollider>(go);
        m.SetSharedMesh(mesh.GetInstanceID());
        return m;
    }
};

// A hit off a ball's top carries the surface's normal there, pointing from
// the centre through the hit point, every component in its place; from the
// closest-hit and the all-hits query alike.
TEST_F(QueryTest, AHitCarriesTheSurfacesNormalAndPoint)
{
    Ball("Ball", Vector3f(0, 0, 0));
    const Ray ray(Vector3f(0.3f, 5, -0.15f), Vector3f(0, -1, 0));
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(ray, -1, 0, hit, 10));
    dynamic_array<PhysicsQueryHit> all(kMemPhysics);
    GetPhysXRaycast()->RaycastAll(ray, -1, 0, all, 10);
    ASSERT_EQ(all.size(), 1u);
    for (const PhysicsQueryHit& h : {hit, all[0]})
    {
        EXPECT_NEAR(h.point.x, 0.3f, 1e-4f);
        EXPECT_NEAR(h.point.z, -0.15f, 1e-4f);
        EXPECT_GT(h.point.y, 0.3f);
        EXPECT_NEAR(h.distance, 5 - h.point.y, 1e-4f);
        // The stand-in platform's sphere normals are a few hundredths off.
        const Vector3f radial = Normalize(h.point);
        EXPECT_NEAR(h.normal.x, radial.x, 0.05f);
        EXPECT_NEAR(h.normal.y, radial.y, 0.05f);
        EXPECT_NEAR(h.normal.z, radial.z, 0.05f);
    }
}

TEST_F(QueryTest, ClosestHitSkipsTheColliderTheRayStartsIn)
{
    SphereCollider& inside = Ball("Inside", Vector3f(0, 0, 0));
    SphereCollider& next = Ball("Next", Vector3f(5, 0, 0));
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), -1, 0, hit,
                                           std::numeric_limits<float>::infinity()));
    EXPECT_EQ(hit.collider, &next);
    EXPECT_NE(hit.collider, &inside);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.faceIndex, -1) << "a sphere has no triangles";
    EXPECT_EQ(GetPhysXRaycast()->GetHitGameObject(hit), next.GetGameObjectPtr());
    EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), -1, 0, hit, 4.0f));
}

// All hits of a ray come back however many there are, more than its touch
// buffer holds at once, each shape once; they are appended to what the
// array held. The manager's hit vector is what the query fills (emptied
// first); without a manager object the query works all the same.
TEST_F(QueryTest, RaycastAllReturnsMoreHitsThanItsBufferHolds)
{
    constexpr int kBalls = 300;
    for (int i = 0; i < kBalls; ++i)
        Ball("Row", Vector3f(1.5f * i, 0, 0));
    manager().GetQueryHits().push_back(PhysicsQueryHit{});
    for (bool withManager : {true, false})
    {
        SCOPED_TRACE(withManager ? "with a manager" : "without a manager");
        SetManagerSlot(kPhysicsManagerSlot, withManager ? &manager() : nullptr);
        dynamic_array<PhysicsQueryHit> hits(kMemTempAlloc);
        hits.push_back(PhysicsQueryHit{});
        GetPhysXRaycast()->RaycastAll(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), -1, 0, hits, 1000);
        SetManagerSlot(kPhysicsManagerSlot, &manager());
        ASSERT_EQ(hits.size(), size_t(kBalls) + 1);
        EXPECT_EQ(hits[0].collider, nullptr) << "the entry that was there stays first";
        std::vector<const Collider*> colliders;
        for (size_t i = 1; i < hits.size(); ++i)
            colliders.push_back(hits[i].collider);
        std::sort(colliders.begin(), colliders.end());
        EXPECT_EQ(std::unique(colliders.begin(), colliders.end()), colliders.end()) << "each ball once";
        if (withManager)
        {
            ASSERT_EQ(manager().GetQueryHits().size(), size_t(kBalls));
            for (size_t i = 0; i < size_t(kBalls); ++i)
                ASSERT_EQ(manager().GetQueryHits()[i].collider, hits[i + 1].collider) << i;
        }
    }
}

TEST_F(QueryTest, LayerMaskAndTriggerModeFilterHits)
{
    Ball("Solid", Vector3f(3, 0, 0), false, 4);
    Ball("Trigger", Vector3f(6, 0, 0), true, 0);
    const struct
    {
        const char* what;
        int32_t mask;
        int mode;
        bool globalHitsTriggers;
        size_t hits;
    } cases[] = {
        {"everything", -1, kQueryTriggerCollide, false, 2},
        {"triggers ignored", -1, kQueryTriggerIgnore, true, 1},
        {"global rule off", -1, kQueryTriggerUseGlobal, false, 1},
        {"global rule on", -1, kQueryTriggerUseGlobal, true, 2},
        {"layer 4 masked out", ~(1 << 4), kQueryTriggerCollide, true, 1},
        {"mask 0", 0, kQueryTriggerCollide, true, 0},
    };
    for (const auto& c : cases)
    {
        manager().m_QueriesHitTriggers = c.globalHitsTriggers;
        dynamic_array<PhysicsQueryHit> hits(kMemTempAlloc);
        GetPhysXRaycast()->RaycastAll(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), c.mask, c.mode, hits, 100);
        EXPECT_EQ(hits.size(), c.hits) << c.what;
    }
}

TEST_F(QueryTest, MeshHitsNameTheSourceTriangle)
{
    // A degenerate first triangle collides with nothing but keeps its index,
    // so the hit faces are the source's 1 and 2.
    Mesh* mesh = NewObject<Mesh>();
    m_Objects.push_back(mesh);
    const Vector3f points[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    const uint16_t triangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    mesh->SetVertices(points, 4);
    mesh->SetIndices(triangles, 9, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    Velto::GameObject& go = Make("FloorObject", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& floor = Get<MeshCollider>(go);
    floor.SetSharedMesh(mesh->GetInstanceID());
    ASSERT_NE(floor.GetShape(), nullptr);
    EXPECT_TRUE(floor.UsesSharedMesh());
    const struct
    {
        Vector3f origin;
        int face;
    } cases[] = {{{5, 3, -5}, 1}, {{-5, 3, 5}, 2}};
    // The hit's triangle coordinates rebuild the hit point over the corners
    // of the platform mesh's triangle, for the closest hit and for all hits.
    PxTriangleMeshGeometry cooked;
    ASSERT_TRUE(floor.GetShape()->getTriangleMeshGeometry(cooked));
    const PxTriangleMesh& platform = *cooked.triangleMesh;
    auto rebuilt = [&](const PhysicsQueryHit& hit) {
        PxU32 t = 0;
        while (t < platform.getNbTriangles() && int(platform.getTrianglesRemap()[t]) != hit.faceIndex)
            ++t;
        EXPECT_LT(t, platform.getNbTriangles());
        const PxVec3 a = platform.getVertices()[platform.getTriangles()[3 * t]];
        const PxVec3 b = platform.getVertices()[platform.getTriangles()[3 * t + 1]];
        const PxVec3 c = platform.getVertices()[platform.getTriangles()[3 * t + 2]];
        const float u = hit.uv.x, v = hit.uv.y, w = 1 - u - v;
        return Vector3f(w * a.x + u * b.x + v * c.x, w * a.y + u * b.y + v * c.y, w * a.z + u * b.z + v * c.z);
    };
    for (const auto& c : cases)
    {
        PhysicsQueryHit hit{};
        ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(c.origin, Vector3f(0, -1, 0)), -1, 0, hit, 10));
        dynamic_array<PhysicsQueryHit> all(kMemPhysics);
        GetPhysXRaycast()->RaycastAll(Ray(c.origin, Vector3f(0, -1, 0)), -1, 0, all, 10);
        ASSERT_EQ(all.size(), 1u);
        for (const PhysicsQueryHit& h : {hit, all[0]})
        {
            EXPECT_EQ(h.faceIndex, c.face);
            EXPECT_EQ(h.collider, &floor);
            EXPECT_NEAR(h.normal.y, 1.0f, 1e-4f);
            EXPECT_NEAR(h.distance, 3.0f, 1e-4f);
            EXPECT_NEAR(h.point.x, c.origin.x, 1e-4f);
            EXPECT_NEAR(h.point.z, c.origin.z, 1e-4f);
            const Vector3f p = rebuilt(h);
            EXPECT_NEAR(p.x, c.origin.x, 1e-3f);
            EXPECT_NEAR(p.z, c.origin.z, 1e-3f);
        }
    }
    PhysicsQueryHit below{};
    EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, -3, 0), Vector3f(0, 1, 0)), -1, 0, below, 10))
        << "a mesh's back faces are not hit";
    // A platform face the cooked mesh does not have names no source triangle.
    PxRaycastHit last;
    last.shape = floor.GetShape();
    last.faceIndex = platform.getNbTriangles() - 1;
    EXPECT_EQ(ConvertHit(last).faceIndex, int(platform.getTrianglesRemap()[last.faceIndex]));
    for (PxU32 face : {platform.getNbTriangles(), platform.getNbTriangles() + 5, 0xFFFFFFFFu})
    {
        last.faceIndex = face;
        EXPECT_EQ(ConvertHit(last).faceIndex, -1) << face;
    }
}

TEST_F(QueryTest, SegmentCastReportsTheClosestSolidHitPerSegment)
{
    Floor(10);
    SphereCollider& ball = Ball("Ball", Vector3f(0, 1, 0));
    Ball("Trigger", Vector3f(5, 1, 0), true);
    const CollisionRay segments[] = {
        {7, Vector3f(0, 5, 0), Vector3f(0, -5, 0)},     // the ball first, then the floor
        {8, Vector3f(5, 5, 0), Vector3f(5, -5, 0)},     // through the trigger onto the floor
        {9, Vector3f(-5, 5, 0), Vector3f(-5, 4, 0)},    // ends short of everything
        {10, Vector3f(1, 1, 1), Vector3f(1, 1, 1)},      // no length
        {11, Vector3f(-9, 1, 0), Vector3f(0, 1, 0)},     // the ball near the far end of a long one
    };
    CollisionRayHit hits[5];
    const int n = GetPhysXRaycast()->BatchSegmentCast(segments, 5, hits, 0xFFFFFFFFu, false, kQueryTriggerCollide);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(hits[0].index, 0);
    EXPECT_NEAR(hits[0].point.y, 1.5f, 1e-3f);
    EXPECT_EQ(hits[0].colliderInstanceID, ball.GetInstanceID());
    EXPECT_EQ(hits[0].rigidbodyOrColliderInstanceID, ball.GetInstanceID());
    EXPECT_EQ(hits[1].index, 1);
    EXPECT_NEAR(hits[1].point.y, 0.0f, 1e-3f) << "triggers never stop a segment";
    EXPECT_EQ(hits[2].index, 4);
    EXPECT_NEAR(hits[2].point.x, -0.5f, 1e-3f);
    EXPECT_EQ(hits[2].colliderInstanceID, ball.GetInstanceID());
}

// One batch looks at no more than 256 shapes around its segments: of 260
// balls, each crossed by its own segment, 256 are met.
TEST_F(QueryTest, SegmentCastMeetsAtMost256Shapes)
{
    constexpr int kBalls = 260;
    std::vector<CollisionRay> segments;
    for (int i = 0; i < kBalls; ++i)
    {
        Ball("Ball", Vector3f(2.0f * i, 0, 0));
        segments.push_back({i, Vector3f(2.0f * i, 5, 0), Vector3f(2.0f * i, -5, 0)});
    }
    std::vector<CollisionRayHit> hits(kBalls);
    EXPECT_EQ(GetPhysXRaycast()->BatchSegmentCast(segments.data(), kBalls, hits.data(), 0xFFFFFFFFu, false,
                                                  kQueryTriggerCollide),
              256);
}

// A segment must be longer than 1e-6 to be cast at all: one shorter that
// crosses the floor hits nothing, one just longer hits it.
TEST_F(QueryTest, SegmentCastSkipsSegmentsOfNoLength)
{
    Floor(10);
    const struct
    {
        float top, bottom;
        bool hits;
    } cases[] = {
        {0, 0, false},        // on the surface
        {3e-7f, -4e-7f, false}, // 7e-7 long, across it
        {5e-7f, -5e-7f, false}, // exactly 1e-6 long: not above it
        {1e-6f, -1e-6f, true},  // 2e-6 long
        {0.5f, -0.5f, true},
    };
    for (const auto& c : cases)
    {
        const CollisionRay segment[] = {{3, Vector3f(2, c.top, 3), Vector3f(2, c.bottom, 3)}};
        CollisionRayHit hits[1];
        const int n = GetPhysXRaycast()->BatchSegmentCast(segment, 1, hits, 0xFFFFFFFFu, false, kQueryTriggerCollide);
        EXPECT_EQ(n, c.hits ? 1 : 0) << c.top << " to " << c.bottom;
        if (n == 1)
        {
            EXPECT_NEAR(hits[0].point.y, 0, 1e-6f);
        }
    }
}

// A segment along one axis has bounds flat on the other two; far from the
// origin, where a float's spacing is wider than the batch's margin, the
// batch still finds the ball the segment crosses.
TEST_F(QueryTest, SegmentCastFindsABallFarFromTheOrigin)
{
    for (float x : {100.0f, 300.0f, 1000.0f, 5000.0f})
    {
        SphereCollider& ball = Ball("Ball", Vector3f(x, 0, x));
        const CollisionRay segments[] = {{0, Vector3f(x, 5, x), Vector3f(x, -5, x)}};
        CollisionRayHit hits[1];
        ASSERT_EQ(GetPhysXRaycast()->BatchSegmentCast(segments, 1, hits, 0xFFFFFFFFu, false, kQueryTriggerCollide), 1)
            << x;
        EXPECT_NEAR(hits[0].point.y, 0.5f, 1e-3f) << x;
        EXPECT_EQ(hits[0].colliderInstanceID, ball.GetInstanceID()) << x;
        ball.SetEnabled(false);
    }
}

// A candidate is met anywhere within its whole bounds: segments that graze a
// ball near its rim, along each axis, hit it where its surface is.
TEST_F(QueryTest, SegmentCastMeetsABallNearItsRimOnEveryAxis)
{
    Ball("Ball", Vector3f(0, 1, 0));
    const float rim = std::sqrt(0.25f - 0.16f); // of a 0.5 ball, 0.4 off its centre
    const struct
    {
        Vector3f start, end, hit;
    } cases[] = {
        {{0.4f, 5, 0}, {0.4f, -5, 0}, {0.4f, 1 + rim, 0}},
        {{0, 5, -0.4f}, {0, -5, -0.4f}, {0, 1 + rim, -0.4f}},
        {{-5, 1.4f, 0}, {5, 1.4f, 0}, {-rim, 1.4f, 0}},
        {{0, 1.4f, 5}, {0, 1.4f, -5}, {0, 1.4f, rim}},
        {{5, 1, 0.4f}, {-5, 1, 0.4f}, {rim, 1, 0.4f}},
    };
    for (const auto& c : cases)
    {
        const CollisionRay segment[] = {{0, c.start, c.end}};
        CollisionRayHit hits[1];
        ASSERT_EQ(GetPhysXRaycast()->BatchSegmentCast(segment, 1, hits, 0xFFFFFFFFu, false, kQueryTriggerCollide), 1)
            << c.start.x << "," << c.start.y << "," << c.start.z;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(hits[0].point[axis], c.hit[axis], 1e-4f) << c.start.x << "," << c.start.y << " axis " << axis;
        // The ball's surface faces out from its centre there.
        const Vector3f out = (c.hit - Vector3f(0, 1, 0)) / 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(hits[0].normal[axis], out[axis], 1e-4f) << c.start.x << "," << c.start.y << " normal " << axis;
    }
}

// The nearest solid hit wins whatever order the shapes are met in, and a
// segment that starts inside a ball does not stop there. The two stacks
// are made in opposite orders, the floor between them.
TEST_F(QueryTest, SegmentCastTakesTheNearestHitInAnyOrder)
{
    SphereCollider& highA = Ball("HighA", Vector3f(0, 3, 0));
    SphereCollider& lowA = Ball("LowA", Vector3f(0, 1, 0));
    Floor(10);
    SphereCollider& lowB = Ball("LowB", Vector3f(3, 1, 0));
    SphereCollider& highB = Ball("HighB", Vector3f(3, 3, 0));
    const CollisionRay segments[] = {
        {0, Vector3f(0, 6, 0), Vector3f(0, -5, 0)}, {1, Vector3f(3, 6, 0), Vector3f(3, -5, 0)},
        {2, Vector3f(0, 3, 0), Vector3f(0, -5, 0)}, {3, Vector3f(3, 3, 0), Vector3f(3, -5, 0)},
    };
    const SphereCollider* expected[] = {&highA, &highB, &lowA, &lowB};
    const float heights[] = {3.5f, 3.5f, 1.5f, 1.5f};
    CollisionRayHit hits[4];
    ASSERT_EQ(GetPhysXRaycast()->BatchSegmentCast(segments, 4, hits, 0xFFFFFFFFu, false, kQueryTriggerCollide), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(hits[i].colliderInstanceID, expected[i]->GetInstanceID()) << "segment " << i;
        EXPECT_NEAR(hits[i].point.y, heights[i], 1e-3f) << "segment " << i;
    }
}

// Two hits as near: the candidate the platform's overlap lists first wins.
TEST_F(QueryTest, SegmentCastKeepsTheFirstOfTwoHitsAsNear)
{
    SphereCollider& a = Ball("A", Vector3f(0, 1, 0));
    SphereCollider& b = Ball("B", Vector3f(0, 1, 0));
    const CollisionRay segment[] = {{0, Vector3f(0, 5, 0), Vector3f(0, -5, 0)}};
    CollisionRayHit hit[1];
    ASSERT_EQ(GetPhysXRaycast()->BatchSegmentCast(segment, 1, hit, 0xFFFFFFFFu, false, kQueryTriggerCollide), 1);
    // The batch's box: the segment's, 1e-5 wider on every side.
    PxOverlapHit touches[8];
    PxOverlapBuffer overlap(touches, 8);
    CastFilter all(nullptr, false, -1, kQueryTriggerCollide);
    GetPhysicsScene()->overlap(PxBoxGeometry(PxVec3(1e-5f, 5 + 1e-5f, 1e-5f)), PxTransform(PxVec3(0, 0, 0), PxQuat()),
                               overlap,
                               PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &all);
    ASSERT_EQ(overlap.getNbTouches(), 2u);
    const Collider* first = static_cast<const Collider*>(touches[0].shape->userData);
    ASSERT_TRUE(first == &a || first == &b);
    EXPECT_EQ(hit[0].colliderInstanceID, first->GetInstanceID());
}

class MeshCookingTest : public Physics3DTest
{
};

std::atomic<int> gPhysicsBlocksTaken{0}, gPhysicsBlocksFreed{0};
void NoteTaken(void*, size_t, int32_t, MemoryLabel label, int32_t, const char*, int)
{
    if (label == kMemPhysics)
        ++gPhysicsBlocksTaken;
}
void NoteFreed(void* block, MemoryLabel label)
{
    if (block != nullptr && label == kMemPhysics)
        ++gPhysicsBlocksFreed;
}
constexpr AllocationObserver kPhysicsBlockCounter = {nullptr, &NoteTaken, nullptr, &NoteFreed, nullptr};

TEST_F(MeshCookingTest, StreamGrowsOnFillAndReadsOnlyTheCallersBytes)
{
    // Each buffer a growing stream leaves behind is freed, the last with it.
    gPhysicsBlocksTaken = gPhysicsBlocksFreed = 0;
    SetAllocationObserver(&kPhysicsBlockCounter);
    {
        MemoryStream grown(nullptr, 0);
        std::vector<unsigned char> chunk(3000);
        for (int i = 0; i < 4; ++i)
            grown.write(chunk.data(), static_cast<PxU32>(chunk.size()));
        EXPECT_EQ(grown.GetCapacity(), 3u * 4096u);
    }
    SetAllocationObserver(nullptr);
    EXPECT_EQ(gPhysicsBlocksTaken.load(), 4) << "the empty buffer it was made with and three grown ones";
    EXPECT_EQ(gPhysicsBlocksFreed.load(), 4);

    MemoryStream stream(nullptr, 8);
    unsigned char bytes[8] = {};
    stream.write(bytes, 7);
    EXPECT_EQ(stream.GetCapacity(), 8u);
    stream.write(bytes, 1);
    EXPECT_EQ(stream.GetCapacity(), 8u + 4096u) << "filling to capacity grows (strict comparison)";
    std::vector<unsigned char> big(5000);
    stream.write(big.data(), 5000);
    EXPECT_EQ(stream.GetCapacity(), 8u + 4096u + 10000u);
    EXPECT_EQ(stream.GetLength(), 5008u);

    unsigned char source[100];
    std::memset(source, 7, sizeof source);
    MemoryStream reader(source, 100);
    unsigned char out[64];
    EXPECT_EQ(reader.read(out, 64), 64u);
    EXPECT_EQ(reader.read(out, 64), 36u);
    EXPECT_EQ(reader.read(out, 64), 0u);
}

// A mesh whose collision data cannot be extracted is not cooked at all:
// no bytes, no platform mesh, and no message beyond the extraction's.
TEST_F(MeshCookingTest, ARefusedExtractionCooksNothing)
{
    Mesh* empty = NewObject<Mesh>();
    m_Objects.push_back(empty);
    Mesh* quads = NewObject<Mesh>();
    m_Objects.push_back(quads);
    const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const uint16_t four[] = {0, 1, 3, 2};
    quads->SetVertices(points, 4);
    quads->SetIndices(four, 4, 0, kMeshTopologyQuads, kSetIndices16Bit);
    Matrix4x4f identity;
    identity.MakeIdentity();
    const struct
    {
        Mesh* mesh;
        size_t messages;
    } cases[] = {{empty, 0}, {quads, 1}};
    for (const auto& c : cases)
        for (bool convex : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.messages << " message(s), convex " << convex);
            ScopedLogCapture log;
            MemoryStream stream(nullptr, 0);
            EXPECT_FALSE(CookCollisionMesh(*c.mesh, convex, identity, 0, stream));
            EXPECT_EQ(stream.GetLength(), 0u);
            EXPECT_EQ(CreateMeshFromMesh(*c.mesh, convex, identity, 0), nullptr);
            EXPECT_EQ(log.Messages().size(), 2 * c.messages) << "once per extraction";
        }
}

TEST_F(MeshCookingTest, ExtractionWeldsAndRefusesUnsupportedTopologies)
{
    Mesh* empty = NewObject<Mesh>();
    m_Objects.push_back(empty);
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices, remap;
    {
        ScopedLogCapture log;
        EXPECT_FALSE(ExtractCollisionData(*empty, vertices, indices, remap));
        EXPECT_TRUE(log.Messages().empty()) << "no vertices, no message";
    }
    // Two triangles sharing an edge through duplicated positions.
    const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const uint16_t triangles[] = {0, 2, 1, 3, 5, 4};
    Mesh* mesh = NewObject<Mesh>();
    m_Objects.push_back(mesh);
    mesh->SetVertices(points, 6);
    mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(indices[2], indices[3]) << "both triangles index the merged vertex";

    const struct
    {
        int topology;
        bool hint;
    } refused[] = {{kMeshTopologyQuads, true}, {kMeshTopologyLines, false}};
    for (const auto& c : refused)
    {
        const uint16_t four[] = {0, 1, 2, 4};
        mesh->SetIndices(four, 4, 0, c.topology, kSetIndices16Bit);
        ScopedLogCapture log;
        EXPECT_FALSE(ExtractCollisionData(*mesh, vertices, indices, remap));
        ASSERT_EQ(log.Messages().size(), 1u);
        const std::string m = log.Messages()[0];
        EXPECT_NE(m.find("uses unsupported primitive type"), std::string::npos) << m;
        EXPECT_EQ(m.find("Keep Quads") != std::string::npos, c.hint) << m;
        EXPECT_NE(m.find("Mesh name"), std::string::npos) << m;
    }
    // A submesh without indices and a mesh whose vertices are not kept.
    const struct
    {
        bool readable;
        const char* message;
    } unreadable[] = {{true, "Failed getting triangles. Submesh 0 has no indices."},
                      {false, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible."}};
    for (const auto& c : unreadable)
    {
        mesh->SetIndices(c.readable ? nullptr : triangles, c.readable ? 0 : 6, 0, kMeshTopologyTriangles,
                         kSetIndices16Bit);
        mesh->SetIsReadable(c.readable);
        ScopedLogCapture log;
        EXPECT_FALSE(ExtractCollisionData(*mesh, vertices, indices, remap)) << c.message;
        ASSERT_EQ(log.Messages().size(), 1u) << c.message;
        EXPECT_EQ(log.Messages()[0].rfind(c.message, 0), 0u) << log.Messages()[0];
    }
    mesh->SetIsReadable(true);
}

TEST_F(MeshCookingTest, CookedBytesMakeATriangleMeshAndDamagedOnesNone)
{
    Mesh& mesh = MakeFloorMesh(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    CookMesh(mesh, false, 3, bytes);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(GetCooking()->getParams().targetPlatform, 3u);
    void* created = CreateMeshFromStream(false, bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<PxTriangleMesh*>(created)->getNbTriangles(), 2u);
    static_cast<PxTriangleMesh*>(created)->release();
    ScopedLogCapture log;
    EXPECT_EQ(CreateMeshFromStream(false, bytes.data(), 30), nullptr);
    EXPECT_EQ(CreateMeshFromStream(true, bytes.data(), static_cast<int32_t>(bytes.size())), nullptr);
    EXPECT_EQ(log.Messages().size(), 2u) << "each refusal reported once through the error callback";
}

TEST_F(MeshCookingTest, TopologiesAreNamedByValueAndAnyOtherIsUnknown)
{
    const struct
    {
        int topology;
        const char* name;
    } cases[] = {{0, "kPrimitiveTriangles"}, {1, "kPrimitiveTriangleStrip"}, {2, "kPrimitiveQuads"},
                 {3, "kPrimitiveLines"},     {4, "kPrimitiveLineStrip"},     {5, "kPrimitivePoints"},
                 {6, "Unknown type"},        {-1, "Unknown type"},           {1000, "Unknown type"}};
    for (const auto& c : cases)
        EXPECT_STREQ(TopologyName(c.topology), c.name) << c.topology;
}

// Bytes that are not there, or a size below zero, make no mesh and are not
// read.
TEST_F(MeshCookingTest, NoBytesOrANegativeSizeMakeNoMesh)
{
    Mesh& mesh = MakeFloorMesh(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    CookMesh(mesh, false, 0, bytes);
    ASSERT_FALSE(bytes.empty());
    ScopedLogCapture log;
    for (bool convex : {false, true})
    {
        EXPECT_EQ(CreateMeshFromStream(convex, nullptr, 64), nullptr);
        EXPECT_EQ(CreateMeshFromStream(convex, bytes.data(), -1), nullptr);
        EXPECT_EQ(CreateMeshFromStream(convex, bytes.data(), std::numeric_limits<int32_t>::min()), nullptr);
    }
}

// A mesh is named in messages by the path of the object it was made for
// (none for a shared mesh), its asset path (none in a player) and its name.
TEST_F(MeshCookingTest, MessagesNameTheMeshByOwnerAssetPathAndName)
{
    Mesh& shared = MakeFloorMesh(1);
    EXPECT_EQ(MeshDescription(shared), "Mesh asset path \"\" Mesh name \"Floor\"");
    Velto::GameObject& holder = Make("Holder", Vector3f(0, 0, 0), {});
    Mesh* own = nullptr;
    {
        ScopedLogCapture log; // made outside play: the engine warns of the copy
        own = Mesh::InstantiateForOwner(&shared, holder);
    }
    ASSERT_NE(own, nullptr);
    m_Objects.push_back(own);
    const std::string path = FormatSceneHierarchyPath(&holder).c_str();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(MeshDescription(*own), path + ", Mesh asset path \"\" Mesh name \"Floor Instance\"");
}

// Cooking for a target platform leaves the cooking parameters as they
// were, after a cook that fails as after one that works; a failed cook
// leaves no bytes.
TEST_F(MeshCookingTest, CookingForAPlatformPutsTheParametersBack)
{
    PxCooking* cooking = GetCooking();
    ASSERT_NE(cooking, nullptr);
    const PxCookingParams before = cooking->getParams();
    PxCookingParams odd = before;
    odd.targetPlatform = 7;
    cooking->setParams(odd);
    Mesh& floor = MakeFloorMesh(1);
    Mesh* empty = NewObject<Mesh>();
    m_Objects.push_back(empty);
    for (Mesh* mesh : {&floor, empty})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_initialized(5, 1);
        CookMesh(*mesh, true, 2, bytes);
        EXPECT_EQ(cooking->getParams().targetPlatform, 7u);
        EXPECT_EQ(bytes.empty(), mesh == empty);
    }
    cooking->setParams(before);
}

class MeshColliderTest : public QueryTest
{
};

TEST_F(MeshColliderTest, ScaleDecidesBetweenTheSharedMeshAndABakedCopy)
{
    Mesh& mesh = MakeFloorMesh(1);
    const struct
    {
        const char* what;
        Vector3f parentScale;
        float rotation; // of the child, degrees about y
        bool shared;
        Vector3f meshScale;
    } cases[] = {
        {"non-uniform without rotation", {2, 3, 4}, 0, true, {2, 3, 4}},
        {"non-uniform with a rotation between", {2, 1, 1}, 45, false, {1, 1, 1}},
        {"negative", {-1, -1, -1}, 0, false, {1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        Velto::GameObject& parent = Make("Parent", Vector3f(0, 0, 0), {});
        parent.GetTransform().SetLocalScale(c.parentScale);
        Velto::GameObject& child = Make("Child", Vector3f(0, 0, 0), {});
        child.GetTransform().SetParent(&parent.GetTransform(), kLocalPositionStays);
        child.GetTransform().SetLocalRotation(QuaternionFromEuler(Vector3f(0, c.rotation * 3.14159265f / 180, 0)));
        AddComponent(child, kClassMeshCollider, nullptr, nullptr);
        MeshCollider& m = Get<MeshCollider>(child);
        m.SetSharedMesh(mesh.GetInstanceID());
        ASSERT_NE(m.GetShape(), nullptr) << c.what;
        EXPECT_EQ(m.UsesSharedMesh(), c.shared) << c.what;
        EXPECT_NEAR(m.GetMeshScale().scale.x, c.meshScale.x, 1e-4f) << c.what;
        EXPECT_NEAR(m.GetMeshScale().scale.y, c.meshScale.y, 1e-4f) << c.what;
        // A baked copy is held by its shape alone; the shared one by the
        // mesh's table as well.
        PxTriangleMeshGeometry g;
        ASSERT_TRUE(m.GetShape()->getTriangleMeshGeometry(g)) << c.what;
        EXPECT_EQ(g.triangleMesh->getReferenceCount(), c.shared ? 2u : 1u) << c.what;
        m.SetEnabled(false);
        m.ReleaseShape();
    }
}

// Only the 3x3 part of the scale matrix decides, and only with the
// non-uniform bit: skew above 0.01 or a negative diagonal element bakes.
TEST_F(MeshColliderTest, ABakedScaleIsNeededForSkewOrAMirrorOfANonUniformScale)
{
    Velto::GameObject& go = Make("Judge", Vector3f(0, 0, 0), {kClassMeshCollider});
    const MeshCollider& m = Get<MeshCollider>(go);
    const struct
    {
        const char* what;
        int kind;
        int row, col; // the element changed, -1 for none
        float value;
        bool baked;
    } cases[] = {
        {"plain non-uniform", kNonUniformScaleTransform, -1, -1, 0, false},
        {"skew 0.02", kNonUniformScaleTransform, 1, 0, 0.02f, true},
        {"skew -0.02 above the diagonal", kNonUniformScaleTransform, 0, 2, -0.02f, true},
        {"skew 0.01 is not above", kNonUniformScaleTransform, 2, 1, 0.01f, false},
        {"mirrored x", kNonUniformScaleTransform, 0, 0, -2, true},
        {"mirrored y", kNonUniformScaleTransform, 1, 1, -3, true},
        {"mirrored z", kNonUniformScaleTransform, 2, 2, -4, true},
        {"a zero axis", kNonUniformScaleTransform, 1, 1, 0, false},
        {"a translation column is no skew", kNonUniformScaleTransform, 0, 3, 5, false},
        {"nor is a bottom row", kNonUniformScaleTransform, 3, 0, 5, false},
        {"skew without the non-uniform bit", kUniformScaleTransform, 1, 0, 0.5f, false},
        {"mirror without the non-uniform bit", kUniformScaleTransform | 4, 0, 0, -2, false},
        {"skew with more bits than the non-uniform one", kNonUniformScaleTransform | 4, 1, 0, 0.5f, true},
    };
    for (const auto& c : cases)
    {
        Matrix4x4f matrix;
        matrix.MakeIdentity();
        matrix.Get(0, 0) = 2;
        matrix.Get(1, 1) = 3;
        matrix.Get(2, 2) = 4;
        if (c.row >= 0)
            matrix.Get(c.row, c.col) = c.value;
        EXPECT_EQ(m.NeedsBakedScale(matrix, c.kind), c.baked) << c.what;
    }
}

// The last shape of a shared mesh takes the table's copy with it: the next
// user cooks the mesh as it is by then, even a change made while nobody
// used it. Both forms, hull and triangles.
TEST_F(MeshColliderTest, TheLastShapeOfASharedMeshTakesItAlong)
{
    for (bool convex : {false, true})
    {
        SCOPED_TRACE(convex ? "hull" : "triangles");
        Mesh& mesh = MakeFloorMesh(1);
        Velto::GameObject& go = Make("User", Vector3f(0, 0, 0), {kClassMeshCollider});
        MeshCollider& m = Get<MeshCollider>(go);
        m.SetConvex(convex);
        m.SetSharedMesh(mesh.GetInstanceID());
        ASSERT_NE(m.GetShape(), nullptr);
        ASSERT_TRUE(m.UsesSharedMesh());
        m.ReleaseShape();
        const Vector3f wider[] = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
        mesh.SetVertices(wider, 4);
        m.CreateShapeIfActive();
        ASSERT_NE(m.GetShape(), nullptr);
        const PxVec3* vertices = nullptr;
        PxU32 count = 0;
        if (convex)
        {
            PxConvexMeshGeometry g;
            ASSERT_TRUE(m.GetShape()->getConvexMeshGeometry(g));
            vertices = g.convexMesh->getVertices();
            count = g.convexMesh->getNbVertices();
        }
        else
        {
            PxTriangleMeshGeometry g;
            ASSERT_TRUE(m.GetShape()->getTriangleMeshGeometry(g));
            vertices = g.triangleMesh->getVertices();
            count = g.triangleMesh->getNbVertices();
        }
        ASSERT_GT(count, 0u);
        float widest = 0;
        for (PxU32 i = 0; i < count; ++i)
            widest = std::max(widest, std::fabs(vertices[i].x));
        EXPECT_EQ(widest, 3.0f) << "cooked again from the changed mesh";
        m.SetEnabled(false);
    }
}

// A convex collider under a mirroring scale bakes its own hull, held by its
// shape alone; a new scale bakes another in its place.
TEST_F(MeshColliderTest, AMirroredHullIsBakedAndHeldByItsShapeAlone)
{
    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("Mirror", Vector3f(0, 0, 0), {kClassMeshCollider});
    go.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetConvex(true);
    m.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_FALSE(m.UsesSharedMesh());
    PxConvexMeshGeometry hull;
    ASSERT_TRUE(m.GetShape()->getConvexMeshGeometry(hull));
    EXPECT_EQ(hull.convexMesh->getReferenceCount(), 1u);
    go.GetTransform().SetLocalScale(Vector3f(-2, 1, 1));
    ASSERT_TRUE(m.GetShape()->getConvexMeshGeometry(hull));
    EXPECT_EQ(hull.convexMesh->getReferenceCount(), 1u);
    float widest = 0;
    for (PxU32 i = 0; i < hull.convexMesh->getNbVertices(); ++i)
        widest = std::max(widest, std::fabs(hull.convexMesh->getVertices()[i].x));
    EXPECT_FLOAT_EQ(widest, 2.0f) << "the new scale baked in";
    m.SetEnabled(false);
    EXPECT_EQ(m.GetShape(), nullptr);
}

// A scale that takes a collider from the shared mesh to a baked copy lets
// go of the shared one it no longer uses: the next user cooks the mesh
// afresh, here after a change made while nobody used it.
TEST_F(MeshColliderTest, AScaleThatLeavesTheSharedMeshLetsGoOfIt)
{
    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("User", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_TRUE(m.UsesSharedMesh());
    go.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    ASSERT_NE(m.GetShape(), nullptr);
    ASSERT_FALSE(m.UsesSharedMesh()) << "a mirror is baked";
    m.SetEnabled(false);
    const Vector3f wider[] = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
    mesh.SetVertices(wider, 4);
    auto* shared = static_cast<PxTriangleMesh*>(GetSharedCollisionMesh(mesh, false));
    ASSERT_NE(shared, nullptr);
    float widest = 0;
    for (PxU32 i = 0; i < shared->getNbVertices(); ++i)
        widest = std::max(widest, std::fabs(shared->getVertices()[i].x));
    EXPECT_EQ(widest, 3.0f);
    DropUnusedSharedCollisionMeshes(mesh.GetInstanceID());
}

// A mesh with vertices but no triangles (no triangle or strip submesh of
// three indices or more) gives its collider no shape, and nothing is said:
// the mesh is not cooked at all. One triangle is enough for a shape.
TEST_F(MeshColliderTest, AMeshWithoutTrianglesGivesNoShapeAndNoMessage)
{
    const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const uint16_t indices[] = {0, 1, 3, 2};
    const struct
    {
        const char* what;
        int topology;
        uint32_t count;
        bool shape;
    } cases[] = {
        {"quads", kMeshTopologyQuads, 4, false},
        {"lines", kMeshTopologyLines, 4, false},
        {"points", kMeshTopologyPoints, 4, false},
        {"no triangle indices", kMeshTopologyTriangles, 0, false},
        {"two strip indices", kMeshTopologyTriangleStrip, 2, false},
        {"one triangle", kMeshTopologyTriangles, 3, true},
        {"a strip of one triangle", kMeshTopologyTriangleStrip, 3, true},
    };
    for (const auto& c : cases)
        for (bool convex : {false, true})
        {
            Mesh* mesh = NewObject<Mesh>();
            m_Objects.push_back(mesh);
            mesh->SetVertices(points, 4);
            mesh->SetIndices(indices, c.count, 0, c.topology, kSetIndices16Bit);
            Velto::GameObject& go = Make("NoTriangles", Vector3f(0, 0, 0), {});
            AddComponent(go, kClassMeshCollider, nullptr, nullptr);
            MeshCollider& m = Get<MeshCollider>(go);
            m.SetConvex(convex);
            ScopedLogCapture log;
            m.SetSharedMesh(mesh->GetInstanceID());
            Step();
            EXPECT_EQ(m.GetShape() != nullptr, c.shape) << c.what << (convex ? ", convex" : "");
            EXPECT_TRUE(log.Messages().empty()) << c.what << ": " << log.Messages()[0];
        }
}

// What a load wrote into the collider's fields reaches its shape at
// PostLoad: a convex flag the shape disagrees with rebuilds it as the flag
// says, and another mesh is taken up.
struct StoredMeshColliderFields : MeshCollider
{
    static bool& Convex(MeshCollider& m) { return m.*(&StoredMeshColliderFields::m_Convex); }
    static PPtr<Mesh>& MeshOf(MeshCollider& m) { return m.*(&StoredMeshColliderFields::m_Mesh); }
};

TEST_F(MeshColliderTest, PostLoadBringsTheShapeToTheStoredFlagAndMesh)
{
    Mesh& first = MakeFloorMesh(1);
    Mesh& second = MakeFloorMesh(3);
    Velto::GameObject& go = Make("Loaded", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetSharedMesh(first.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    for (bool convex : {true, false, true})
    {
        StoredMeshColliderFields::Convex(m) = convex;
        m.PostLoad(0);
        ASSERT_NE(m.GetShape(), nullptr) << convex;
        EXPECT_EQ(static_cast<int>(m.GetShape()->getGeometryType()), convex ? 4 : 5) << convex;
    }
    StoredMeshColliderFields::MeshOf(m) = PPtr<Mesh>::FromInstanceID(second.GetInstanceID());
    m.PostLoad(0);
    ASSERT_NE(m.GetShape(), nullptr);
    PxConvexMeshGeometry hull;
    ASSERT_TRUE(m.GetShape()->getConvexMeshGeometry(hull));
    EXPECT_EQ(hull.convexMesh, GetSharedCollisionMesh(second, true)) << "the stored mesh's hull";
    m.SetEnabled(false);
    DropUnusedSharedCollisionMeshes(first.GetInstanceID());
    DropUnusedSharedCollisionMeshes(second.GetInstanceID());
}

// A mesh marked for cooking per collider is baked with its collider's scale;
// only an odd negative scale turns its triangles over, so a floor scaled up
// or left unscaled still faces up and is hit from above, as far out as its
// scale puts its edge.
TEST_F(MeshColliderTest, AMeshCookedPerColliderTakesTheScaleAndFacesUp)
{
    const struct
    {
        float scale;
        float inside, outside; // x of rays from above
    } cases[] = {{1, 0.9f, 1.1f}, {2, 1.9f, 2.1f}};
    float z = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        z += 10;
        Mesh* mesh = NewObject<Mesh>();
        m_Objects.push_back(mesh);
        const Vector3f points[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
        const uint16_t triangles[] = {0, 2, 1, 0, 3, 2};
        mesh->SetVertices(points, 4);
        mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit | kSetIndicesRebakePhysics);
        ASSERT_TRUE(mesh->NeedsPhysicsRebake());
        Velto::GameObject& go = Make("Baked", Vector3f(0, 0, z), {});
        go.GetTransform().SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        AddComponent(go, kClassMeshCollider, nullptr, nullptr);
        MeshCollider& m = Get<MeshCollider>(go);
        m.SetSharedMesh(mesh->GetInstanceID());
        ASSERT_NE(m.GetShape(), nullptr);
        EXPECT_FALSE(m.UsesSharedMesh());
        PhysicsQueryHit hit{};
        EXPECT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(c.inside, 5, z), Vector3f(0, -1, 0)), -1, 0, hit, 10));
        EXPECT_EQ(hit.collider, &m);
        EXPECT_NEAR(hit.point.y, 0, 1e-4f);
        EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(c.outside, 5, z), Vector3f(0, -1, 0)), -1, 0, hit, 10));
        m.SetEnabled(false);
    }
}

// The shapes carry the geometry type numbers readers switch on: 0 for a
// sphere, 4 for a convex mesh, 5 for a triangle mesh.
TEST_F(MeshColliderTest, ShapesCarryTheirGeometryTypeNumbers)
{
    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("Mesh", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_EQ(static_cast<int>(m.GetShape()->getGeometryType()), 5);
    m.SetConvex(true);
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_EQ(static_cast<int>(m.GetShape()->getGeometryType()), 4);
    Velto::GameObject& ball = Make("Ball", Vector3f(5, 0, 0), {kClassSphereCollider});
    Get<SphereCollider>(ball).PostLoad(0);
    ASSERT_NE(Get<SphereCollider>(ball).GetShape(), nullptr);
    EXPECT_EQ(static_cast<int>(Get<SphereCollider>(ball).GetShape()->getGeometryType()), 0);
}

// A shared collision mesh that a shape still uses is kept and handed out
// again, not cooked anew; once no shape uses it, it goes.
TEST_F(MeshColliderTest, ASharedMeshInUseStaysTheOneHandedOut)
{
    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("User", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    ASSERT_TRUE(m.UsesSharedMesh());
    PxTriangleMeshGeometry used;
    ASSERT_TRUE(m.GetShape()->getTriangleMeshGeometry(used));
    EXPECT_EQ(GetSharedCollisionMesh(mesh, false), used.triangleMesh);
    DropUnusedSharedCollisionMeshes(mesh.GetInstanceID());
    EXPECT_EQ(GetSharedCollisionMesh(mesh, false), used.triangleMesh) << "the collider still uses it";
    EXPECT_EQ(used.triangleMesh->getReferenceCount(), 2u) << "the table's and the shape's";
    m.SetEnabled(false);
    EXPECT_NE(GetSharedCollisionMesh(mesh, false), nullptr) << "cooked again once it went";
    DropUnusedSharedCollisionMeshes(mesh.GetInstanceID());
}

// A collider that bakes its own copy of a mesh leaves the mesh's shared
// collision mesh alone when it goes.
TEST_F(MeshColliderTest, APrivateCopyGoingLeavesTheSharedMeshInPlace)
{
    Mesh& mesh = MakeFloorMesh(1);
    PxTriangleMesh* shared = static_cast<PxTriangleMesh*>(GetSharedCollisionMesh(mesh, false));
    ASSERT_NE(shared, nullptr);
    Velto::GameObject& go = Make("Flipped", Vector3f(0, 0, 0), {kClassMeshCollider});
    go.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    ASSERT_FALSE(m.UsesSharedMesh()) << "a flipping scale is baked";
    m.SetEnabled(false);
    ASSERT_EQ(GetSharedCollisionMesh(mesh, false), shared) << "not dropped and cooked again";
    EXPECT_EQ(shared->getReferenceCount(), 1u) << "the table's own";
    DropUnusedSharedCollisionMeshes(mesh.GetInstanceID());
}

// A convex collider of a shared mesh uses the mesh's shared hull, kept by
// the table and the shape.
TEST_F(MeshColliderTest, AConvexColliderUsesTheSharedHullOfTheMesh)
{
    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("Hull", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetConvex(true);
    m.SetSharedMesh(mesh.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    ASSERT_TRUE(m.UsesSharedMesh());
    PxConvexMeshGeometry used;
    ASSERT_TRUE(m.GetShape()->getConvexMeshGeometry(used));
    EXPECT_EQ(GetSharedCollisionMesh(mesh, true), used.convexMesh);
    EXPECT_EQ(used.convexMesh->getNbVertices(), 4u);
    EXPECT_EQ(used.convexMesh->getReferenceCount(), 2u) << "the table's and the shape's";
    m.SetEnabled(false);
    DropUnusedSharedCollisionMeshes(mesh.GetInstanceID());
}

// A mesh keeps its hull and its triangle mesh for all their users: the last
// user of one going leaves the other where it is, for each of the two.
TEST_F(MeshColliderTest, OneSharedFormGoingKeepsTheOtherInUse)
{
    Mesh& mesh = MakeFloorMesh(1);
    for (bool hullStays : {true, false})
    {
        SCOPED_TRACE(hullStays ? "the hull stays" : "the triangle mesh stays");
        MeshCollider* users[2] = {};
        for (bool convex : {false, true})
        {
            Velto::GameObject& go = Make(convex ? "Hull" : "Triangles", Vector3f(0, 0, 0), {});
            AddComponent(go, kClassMeshCollider, nullptr, nullptr);
            MeshCollider& m = Get<MeshCollider>(go);
            m.SetConvex(convex);
            m.SetSharedMesh(mesh.GetInstanceID());
            ASSERT_NE(m.GetShape(), nullptr);
            ASSERT_TRUE(m.UsesSharedMesh());
            users[convex] = &m;
        }
        PxConvexMeshGeometry hull;
        PxTriangleMeshGeometry triangles;
        ASSERT_TRUE(users[1]->GetShape()->getConvexMeshGeometry(hull));
        ASSERT_TRUE(users[0]->GetShape()->getTriangleMeshGeometry(triangles));
        users[hullStays ? 0 : 1]->SetEnabled(false);
        if (hullStays)
        {
            EXPECT_EQ(GetSharedCollisionMesh(mesh, true), hull.convexMesh) << "not cooked again";
            EXPECT_EQ(hull.convexMesh->getReferenceCount(), 2u) << "the table's and the shape's";
        }
        else
        {
            EXPECT_EQ(GetSharedCollisionMesh(mesh, false), triangles.triangleMesh) << "not cooked again";
            EXPECT_EQ(triangles.triangleMesh->getReferenceCount(), 2u) << "the table's and the shape's";
        }
        users[hullStays ? 1 : 0]->SetEnabled(false);
        DropUnusedSharedCollisionMeshes(mesh.GetInstanceID());
    }
}

// Dropping every shared collision mesh (as at shut-down) lets go of the
// table's reference on each, hull or triangle mesh, whichever a mesh has;
// the shapes keep theirs, and the next request cooks anew.
TEST_F(MeshColliderTest, DroppingEverySharedMeshLetsGoOfTheTablesReferences)
{
    Mesh& hullMesh = MakeFloorMesh(1);
    Mesh& triangleMesh = MakeFloorMesh(2);
    // All at once, or mesh by mesh (each holding one kind only).
    for (bool eachMesh : {false, true})
    {
        SCOPED_TRACE(eachMesh ? "mesh by mesh" : "all at once");
        MeshCollider* users[2] = {};
        for (bool convex : {true, false})
        {
            Velto::GameObject& go = Make(convex ? "Hull" : "Triangles", Vector3f(convex ? 0.0f : 10.0f, 0, 0), {});
            AddComponent(go, kClassMeshCollider, nullptr, nullptr);
            MeshCollider& m = Get<MeshCollider>(go);
            m.SetConvex(convex);
            m.SetSharedMesh((convex ? hullMesh : triangleMesh).GetInstanceID());
            ASSERT_NE(m.GetShape(), nullptr);
            users[convex] = &m;
        }
        PxConvexMeshGeometry hull;
        PxTriangleMeshGeometry triangles;
        ASSERT_TRUE(users[1]->GetShape()->getConvexMeshGeometry(hull));
        ASSERT_TRUE(users[0]->GetShape()->getTriangleMeshGeometry(triangles));
        ASSERT_EQ(hull.convexMesh->getReferenceCount(), 2u);
        ASSERT_EQ(triangles.triangleMesh->getReferenceCount(), 2u);
        if (eachMesh)
        {
            DropSharedCollisionMeshes(hullMesh);
            DropSharedCollisionMeshes(triangleMesh);
        }
        else
            DropAllSharedCollisionMeshes();
        EXPECT_EQ(hull.convexMesh->getReferenceCount(), 1u) << "the shape's";
        EXPECT_EQ(triangles.triangleMesh->getReferenceCount(), 1u) << "the shape's";
        void* again = GetSharedCollisionMesh(hullMesh, true);
        EXPECT_NE(again, nullptr);
        EXPECT_NE(again, static_cast<void*>(hull.convexMesh)) << "cooked anew";
        for (MeshCollider* m : users)
            m->SetEnabled(false);
        DropAllSharedCollisionMeshes();
    }
}

// A hull is cooked with a limit of 256 vertices: a mesh of 257 points on a
// sphere, every one a corner, gives a hull of 256.
TEST_F(MeshColliderTest, AHullKeepsAtMost256Vertices)
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 257; ++i)
    {
        const float y = 1 - 2 * (i + 0.5f) / 257, r = std::sqrt(1 - y * y), a = 2.3999632f * i;
        points.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    std::vector<uint16_t> triangles;
    for (uint16_t i = 1; i + 1 < 257; ++i)
        triangles.insert(triangles.end(), {0, i, uint16_t(i + 1)});
    Mesh* mesh = NewObject<Mesh>();
    m_Objects.push_back(mesh);
    mesh->SetVertices(points.data(), points.size());
    mesh->SetIndices(triangles.data(), triangles.size(), 0, kMeshTopologyTriangles, kSetIndices16Bit);
    PxConvexMesh* hull = static_cast<PxConvexMesh*>(GetSharedCollisionMesh(*mesh, true));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 256u);
    DropUnusedSharedCollisionMeshes(mesh->GetInstanceID());
}

// A concave collider may sit on a kinematic body but not on a moving one:
// there it gets no shape and the next step reports it, once; a collider
// destroyed while its report waits is not reported.
TEST_F(MeshColliderTest, AConcaveColliderOnAMovingBodyIsRefusedAndReported)
{
    Mesh& mesh = MakeFloorMesh(1);
    const char* const kRefusal = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Velto "
                                 "5.\nIf you want to use a non-convex mesh either make the Rigidbody kinematic or "
                                 "remove the Rigidbody component.";
    for (bool kinematic : {true, false})
    {
        SCOPED_TRACE(kinematic ? "kinematic" : "moving");
        Velto::GameObject& go = Make(kinematic ? "Still" : "Moving", Vector3f(0, 0, 0),
                                     {kClassRigidbody, kClassSphereCollider, kClassMeshCollider});
        Rigidbody& body = Get<Rigidbody>(go);
        body.SetIsKinematic(kinematic);
        MeshCollider& m = Get<MeshCollider>(go);
        ScopedLogCapture log;
        m.SetSharedMesh(mesh.GetInstanceID());
        EXPECT_EQ(m.GetShape() != nullptr, kinematic);
        Step();
        Step();
        if (kinematic)
        {
            EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
            continue;
        }
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0].rfind(kRefusal, 0), 0u) << log.Messages()[0];
        EXPECT_NE(log.Messages()[0].find("Moving"), std::string::npos) << log.Messages()[0];
        // Refused again, then destroyed before the step that would report it.
        m.CreateShape(nullptr);
        objects_test::DestroyNow(&m);
        log.Clear();
        Step();
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    }
}

TEST_F(MeshColliderTest, ConcaveTriggersAreRefusedAndLoadedOnesReportedAtTheNextStep)
{
    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("Concave", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetConvex(true);
    m.SetSharedMesh(mesh.GetInstanceID());
    m.SetIsTrigger(true);
    {
        ScopedLogCapture log;
        m.SetConvex(false);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Triggers on concave MeshColliders are not supported");
        EXPECT_TRUE(m.GetConvex());
    }
    // As loaded from a scene: concave and a trigger.
    m.m_Convex = false;
    m.CreateShape(nullptr);
    EXPECT_EQ(m.GetShape(), nullptr);
    ScopedLogCapture log;
    Step();
    ASSERT_EQ(log.Messages().size(), 1u);
    const std::string text = log.Messages()[0];
    EXPECT_EQ(text.rfind("Non-convex MeshCollider cannot be used as a trigger in Velto 5.", 0), 0u) << text;
    EXPECT_NE(text.find("Concave"), std::string::npos) << "names the hierarchy path: " << text;
    EXPECT_NE(text.find("Mesh name \"Floor\""), std::string::npos) << text;
    Step();
    EXPECT_EQ(log.Messages().size(), 1u) << "reported once";

    // Of two waiting colliders, one switched off meanwhile is not reported;
    // the other still is.
    Velto::GameObject& otherGo = Make("Other", Vector3f(5, 0, 0), {kClassMeshCollider});
    MeshCollider& other = Get<MeshCollider>(otherGo);
    other.SetConvex(true);
    other.SetSharedMesh(mesh.GetInstanceID());
    other.SetIsTrigger(true);
    other.m_Convex = false;
    other.CreateShape(nullptr);
    m.CreateShape(nullptr);
    other.SetEnabled(false);
    log.Clear();
    Step();
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Concave"), std::string::npos) << log.Messages()[0];

    // One that gets its shape meanwhile (made convex) is not reported either.
    m.CreateShape(nullptr);
    ASSERT_EQ(m.GetShape(), nullptr);
    m.SetConvex(true);
    ASSERT_NE(m.GetShape(), nullptr);
    log.Clear();
    Step();
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
}
// A collider is one of its mesh's users: when the mesh goes, so does the
// collider's shape, and rays no longer meet it.
TEST_F(MeshColliderTest, ACollidersShapeGoesWithItsMesh)
{
    MeshCollider& floor = Floor(10);
    ASSERT_NE(floor.GetShape(), nullptr);
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(1, 3, 1), Vector3f(0, -1, 0)), -1, 0, hit, 10));
    objects_test::DestroyNow(floor.m_Mesh.Get());
    EXPECT_EQ(floor.GetShape(), nullptr);
    EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(1, 3, 1), Vector3f(0, -1, 0)), -1, 0, hit, 10));
}

TEST_F(MeshColliderTest, AChangedMeshIsCookedAgainForItsColliders)
{
    MeshCollider& floor = Floor(10);
    ASSERT_TRUE(floor.UsesSharedMesh());
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(1, 3, 1), Vector3f(0, -1, 0)), -1, 0, hit, 10));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    // The mesh moves up by one: the next shape must not reuse the old cooking.
    Mesh* mesh = floor.m_Mesh.Get();
    const Vector3f raised[] = {{-10, 1, -10}, {10, 1, -10}, {10, 1, 10}, {-10, 1, 10}};
    mesh->SetVertices(raised, 4);
    floor.SetEnabled(false);
    floor.SetEnabled(true);
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(1, 3, 1), Vector3f(0, -1, 0)), -1, 0, hit, 10));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
}
} // namespace
