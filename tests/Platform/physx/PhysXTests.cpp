// The rigid-body stand-in on its own: creation, stepping on a dispatcher with
// reports inside the fetch, filter-shader pair flags, triggers, ray casts
// with face indices, overlaps and the cooked format's checks.
#include "Platform/physx/PhysX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
// Cooked bytes with the 32-bit word at `offset` replaced by `value`.
std::vector<unsigned char> WithWord(std::vector<unsigned char> bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

struct Errors : PxErrorCallback
{
    std::vector<std::string> messages;
    void reportError(PxErrorCode::Enum, const char* message, const char*, int) override { messages.push_back(message); }
};

struct Allocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

// Runs every task on a thread of its own, so the step is really off the caller.
struct ThreadDispatcher : PxCpuDispatcher
{
    std::mutex mutex;
    std::vector<std::thread> threads;
    size_t Submitted()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads.size();
    }
    void submitTask(PxBaseTask& task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        threads.emplace_back([&task] {
            task.run();
            task.release();
        });
    }
    PxU32 getWorkerCount() const override { return 1; }
    ~ThreadDispatcher() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& t : threads)
            t.join();
    }
};

// Long-lived, as a scene owner's completion task is: the thread that ran it
// may still be in its release when the owner sees it done.
struct Completion : PxLightCpuTask
{
    std::atomic<bool> done{false};
    void run() override { done = true; }
    const char* getName() const override { return "done"; }
};

struct Events : PxSimulationEventCallback
{
    std::thread::id thread;
    std::vector<PxU16> contactEvents;
    std::vector<std::pair<PxShape*, PxShape*>> contactShapes; // of each event, in its order
    std::vector<PxU32> contactCounts;
    std::vector<PxVec3> normals;
    std::vector<PxPairFlag::Enum> triggerStatus;
    std::vector<PxU8> triggerFlags;
    std::vector<PxU16> contactFlags;
    std::vector<PxU16> headerFlags;
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 n) override
    {
        thread = std::this_thread::get_id();
        headerFlags.push_back(header.flags);
        for (PxU32 i = 0; i < n; ++i)
        {
            contactEvents.push_back(pairs[i].events);
            contactShapes.emplace_back(pairs[i].shapes[0], pairs[i].shapes[1]);
            contactCounts.push_back(pairs[i].contactCount);
            contactFlags.push_back(pairs[i].flags);
            if (pairs[i].contactCount > 0)
                normals.push_back(pairs[i].points[0].normal);
            // Room for one point, then a sentinel that must stay as it is.
            PxContactPairPoint one[2], all[64];
            one[1].separation = 1234.5f;
            const PxU32 a = pairs[i].extractContacts(one, 1), b = pairs[i].extractContacts(all, 64);
            extracted.push_back({a, b, a > 0 && std::memcmp(&one[0], &pairs[i].points[0], sizeof one[0]) == 0 &&
                                             one[1].separation == 1234.5f &&
                                             std::memcmp(all, pairs[i].points, b * sizeof all[0]) == 0});
        }
    }
    // Of each pair: points extracted with room for one and for 64, and
    // whether they are the pair's own and nothing past the room was written.
    struct Extracted
    {
        PxU32 intoOne, intoMany;
        bool same;
    };
    std::vector<Extracted> extracted;
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            triggerStatus.push_back(pairs[i].status);
            triggerFlags.push_back(pairs[i].flags);
        }
    }
};

// Word 0 bit 0 set on both: suppressed; bit 1 on either: solved without
// reports; otherwise triggers get found/lost and solid pairs contact solving
// with touch reports and points.
PxFilterFlags TestShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                         PxPairFlags& flags, const void*, PxU32)
{
    if ((d0.word0 & d1.word0 & 1) != 0)
        return PxFilterFlag::eSUPPRESS;
    if (((d0.word0 | d1.word0) & 2) != 0)
        flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    else if (((a0 | a1) & PxFilterObjectFlagTrigger) != 0)
        flags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT | PxPairFlag::eNOTIFY_TOUCH_FOUND |
                PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    return 0;
}

struct MemoryOut : PxOutputStream
{
    std::vector<unsigned char> bytes;
    PxU32 write(const void* src, PxU32 n) override
    {
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(src), static_cast<const unsigned char*>(src) + n);
        return n;
    }
};

struct MemoryIn : PxInputStream
{
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    explicit MemoryIn(const std::vector<unsigned char>& b) : bytes(b) {}
    PxU32 read(void* dst, PxU32 n) override
    {
        const size_t k = std::min<size_t>(n, bytes.size() - at);
        if (k > 0)
            std::memcpy(dst, bytes.data() + at, k);
        at += k;
        return static_cast<PxU32>(k);
    }
};

class PhysXStandIn : public ::testing::Test
{
protected:
    Errors errors;
    Allocator allocator;
    Completion done; // outlives the dispatcher's threads
    ThreadDispatcher dispatcher;
    Events events;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;

    // A scene description with Earth's gravity, the fixture's dispatcher and
    // the given filter shader.
    PxSceneDesc FallingSceneDesc(PxSimulationFilterShader shader = &TestShader)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = shader;
        return desc;
    }

    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
        PxSceneDesc desc = FallingSceneDesc();
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
        scene->setSimulationEventCallback(&events);
        material = physics->createMaterial(0.5f, 0.5f, 0);
    }
    void TearDown() override
    {
        if (scene != nullptr)
        {
            const PxU32 types = PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
            std::vector<PxActor*> actors(scene->getNbActors(types));
            scene->getActors(types, actors.data(), static_cast<PxU32>(actors.size()));
            for (PxActor* actor : actors)
                actor->release();
            scene->release();
        }
        if (cooking != nullptr)
            cooking->release();
        if (physics != nullptr)
            physics->release();
        if (foundation != nullptr)
            foundation->release();
    }

    // The fabric of one triangle over three points `stride` bytes apart
    // (null when it is refused), gravity along -y.
    PxClothFabric* OneTriangleFabric(const void* points, PxU32 stride)
    {
        static const PxU16 triangle[] = {0, 1, 2};
        PxClothMeshDesc desc;
        desc.points = {3, stride, points};
        desc.triangles = {1, sizeof(triangle), triangle};
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        return PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0));
    }

    // A triangle mesh of the one triangle over `points`, cooked and made
    // (null when refused).
    PxTriangleMesh* OneTriangleMesh(const PxVec3 (&points)[3])
    {
        static const PxU16 triangle[] = {0, 1, 2};
        PxTriangleMeshDesc desc;
        desc.points = {3, sizeof(PxVec3), points};
        desc.triangles = {1, sizeof(triangle), triangle};
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        MemoryOut out;
        if (!cooking->cookTriangleMesh(desc, out))
            return nullptr;
        MemoryIn in(out.bytes);
        return physics->createTriangleMesh(in);
    }

    // A 20 x 20 floor of two triangles at y = 0 facing up; a degenerate
    // triangle comes first so that cooking shifts the indices.
    std::vector<unsigned char> CookFloor()
    {
        const PxVec3 points[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
        const PxU16 triangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
        PxTriangleMeshDesc desc;
        desc.points = {4, sizeof(PxVec3), points};
        desc.triangles = {3, 3 * sizeof(PxU16), triangles};
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        MemoryOut out;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, out));
        return out.bytes;
    }

    PxTriangleMesh* Floor()
    {
        const std::vector<unsigned char> bytes = CookFloor();
        MemoryIn in(bytes);
        return physics->createTriangleMesh(in);
    }

    // A hull of the box of these half extents, cooked and made; null when
    // either fails.
    PxConvexMesh* BoxHull(const PxVec3& half)
    {
        std::vector<PxVec3> corners;
        for (int i = 0; i < 8; ++i)
            corners.emplace_back((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
        PxConvexMeshDesc desc;
        desc.points = {8, sizeof(PxVec3), corners.data()};
        MemoryOut out;
        if (!cooking->cookConvexMesh(desc, out))
            return nullptr;
        MemoryIn in(out.bytes);
        return physics->createConvexMesh(in);
    }

    PxRigidStatic* AddStatic(const PxGeometry& g, const PxTransform& pose, PxShapeFlags flags = 11)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        actor->createShape(g, *material, flags);
        scene->addActor(*actor);
        return actor;
    }

    // A ball just above a wide ground box, both in the scene.
    struct BallOnGround
    {
        PxRigidStatic* ground;
        PxShape* groundShape;
        PxRigidDynamic* ball;
        PxShape* ballShape;
    };
    BallOnGround AddBallOnGround()
    {
        BallOnGround b{};
        b.ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        b.ground->getShapes(&b.groundShape, 1);
        b.ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
        b.ballShape = b.ball->createShape(PxSphereGeometry(0.5f), *material, 11);
        scene->addActor(*b.ball);
        return b;
    }

    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            done.done = false;
            done.setContinuation(*scene->getTaskManager(), nullptr);
            ASSERT_TRUE(scene->simulate(1.0f / 60, &done));
            done.removeReference();
            while (!done.done)
                std::this_thread::yield();
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }
};

// The engine writes the platform's flags and kinds as numbers (shape flags
// 11, pair flags 0x21C, query flags 15, phase type 3, ...): each name must
// carry the number the engine means by it.
TEST(PhysXNumbers, EachNameCarriesTheNumberTheEngineWrites)
{
    const struct
    {
        const char* name;
        long long value, expected;
    } cases[] = {
        {"debug info", PxErrorCode::eDEBUG_INFO, 1},
        {"debug warning", PxErrorCode::eDEBUG_WARNING, 2},
        {"performance warning", PxErrorCode::ePERF_WARNING, 128},
        {"simulation shape", PxShapeFlag::eSIMULATION_SHAPE, 1},
        {"query shape", PxShapeFlag::eSCENE_QUERY_SHAPE, 2},
        {"trigger shape", PxShapeFlag::eTRIGGER_SHAPE, 4},
        {"visualization", PxShapeFlag::eVISUALIZATION, 8},
        {"convex geometry", PxGeometryType::eCONVEXMESH, 4},
        {"cloth actors", PxActorTypeSelectionFlag::eCLOTH, 32},
        {"hit position", PxHitFlag::ePOSITION, 1},
        {"hit distance", PxHitFlag::eDISTANCE, 2},
        {"hit normal", PxHitFlag::eNORMAL, 4},
        {"hit uv", PxHitFlag::eUV, 8},
        {"default hit: position, distance, normal", PxHitFlag::eDEFAULT, 7},
        {"static query", PxQueryFlag::eSTATIC, 1},
        {"dynamic query", PxQueryFlag::eDYNAMIC, 2},
        {"pre-filter", PxQueryFlag::ePREFILTER, 4},
        {"post-filter", PxQueryFlag::ePOSTFILTER, 8},
        {"solve contact", PxPairFlag::eSOLVE_CONTACT, 1},
        {"touch found", PxPairFlag::eNOTIFY_TOUCH_FOUND, 4},
        {"touch persists", PxPairFlag::eNOTIFY_TOUCH_PERSISTS, 8},
        {"touch lost", PxPairFlag::eNOTIFY_TOUCH_LOST, 16},
        {"contact points", PxPairFlag::eNOTIFY_CONTACT_POINTS, 0x200},
        {"discrete contact", PxPairFlag::eDETECT_DISCRETE_CONTACT, 0x400},
        {"continuous contact", PxPairFlag::eDETECT_CCD_CONTACT, 0x800},
        {"suppress", PxFilterFlag::eSUPPRESS, 2},
        {"trigger attribute", PxFilterObjectFlagTrigger, 0x20},
        {"scene ccd", PxSceneFlag::eENABLE_CCD, 4},
        {"adaptive force", PxSceneFlag::eADAPTIVE_FORCE, 16},
        {"swept contact", PxClothFlag::eSWEPT_CONTACT, 2},
        {"vertical phase", PxClothFabricPhaseType::eVERTICAL, 1},
        {"horizontal phase", PxClothFabricPhaseType::eHORIZONTAL, 2},
        {"bending phase", PxClothFabricPhaseType::eBENDING, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // The other flag sets combine with |: each member its own bit.
    const std::vector<std::vector<long long>> sets = {
        {PxErrorCode::eDEBUG_INFO, PxErrorCode::eDEBUG_WARNING, PxErrorCode::eINVALID_PARAMETER,
         PxErrorCode::eINVALID_OPERATION, PxErrorCode::eOUT_OF_MEMORY, PxErrorCode::eINTERNAL_ERROR,
         PxErrorCode::eABORT, PxErrorCode::ePERF_WARNING},
        {PxActorTypeSelectionFlag::eRIGID_STATIC, PxActorTypeSelectionFlag::eRIGID_DYNAMIC,
         PxActorTypeSelectionFlag::eCLOTH},
        {PxActorFlag::eVISUALIZATION, PxActorFlag::eDISABLE_GRAVITY, PxActorFlag::eSEND_SLEEP_NOTIFIES,
         PxActorFlag::eDISABLE_SIMULATION},
        {PxRigidBodyFlag::eKINEMATIC, PxRigidBodyFlag::eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES,
         PxRigidBodyFlag::eENABLE_CCD},
        {PxPairFlag::eMODIFY_CONTACTS, PxPairFlag::eSOLVE_CONTACT, PxPairFlag::eNOTIFY_TOUCH_FOUND},
        {PxFilterFlag::eKILL, PxFilterFlag::eSUPPRESS},
        {PxSceneFlag::eENABLE_ACTIVETRANSFORMS, PxSceneFlag::eENABLE_CCD, PxSceneFlag::eADAPTIVE_FORCE},
        {PxMaterialFlag::eDISABLE_FRICTION, PxMaterialFlag::eDISABLE_STRONG_FRICTION},
        {PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER},
        {PxContactPairFlag::eREMOVED_SHAPE_0, PxContactPairFlag::eREMOVED_SHAPE_1,
         PxContactPairFlag::eINTERNAL_HAS_IMPULSES},
        {PxContactPairHeaderFlag::eREMOVED_ACTOR_0, PxContactPairHeaderFlag::eREMOVED_ACTOR_1},
        {PxMeshFlag::eFLIPNORMALS, PxMeshFlag::e16_BIT_INDICES},
        {PxConvexFlag::e16_BIT_INDICES, PxConvexFlag::eCOMPUTE_CONVEX},
        {PxClothFlag::eGPU, PxClothFlag::eSWEPT_CONTACT, PxClothFlag::eSCENE_COLLISION},
    };
    for (size_t i = 0; i < sets.size(); ++i)
    {
        long long seen = 0;
        for (long long bit : sets[i])
        {
            EXPECT_TRUE(bit > 0 && (bit & (bit - 1)) == 0) << "set " << i << ": " << bit << " is one bit";
            EXPECT_EQ(seen & bit, 0) << "set " << i << ": " << bit << " is its own";
            seen |= bit;
        }
    }
}

TEST(PhysXCreation, RefusesWrongVersionsAndSecondInstances)
{
    Errors errors;
    Allocator allocator;
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION + 1, allocator, errors), nullptr);
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr) << "one foundation per process";
    EXPECT_EQ(PxCreateCooking(PX_PHYSICS_VERSION + 1, *foundation, PxCookingParams(PxTolerancesScale())), nullptr)
        << "cooking of another version";
    PxTolerancesScale bad;
    bad.length = 0;
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, bad), nullptr);
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION + 1, *foundation, PxTolerancesScale()), nullptr)
        << "physics of another version";
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale()), nullptr)
        << "one physics per process";
    EXPECT_TRUE(PxInitExtensions(*physics));
    PxSceneDesc desc(physics->getTolerancesScale());
    EXPECT_EQ(physics->createScene(desc), nullptr) << "no dispatcher, no shader";
    physics->release();
    // Released, the one instance may be made again.
    physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    EXPECT_TRUE(PxInitExtensions(*physics));
    physics->release();
    foundation->release();
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    foundation->release();
}

TEST_F(PhysXStandIn, SphereOnMeshReportsFoundPersistsAndLostInsideTheFetch)
{
    PxTriangleMesh* floor = Floor();
    ASSERT_NE(floor, nullptr);
    AddStatic(PxTriangleMeshGeometry(floor, PxMeshScale()), PxTransform());
    floor->release(); // the shape keeps it
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
    PxShape* shape = ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    ASSERT_NE(shape, nullptr);
    scene->addActor(*ball);
    Step(30);
    ASSERT_GE(events.contactEvents.size(), 2u);
    EXPECT_EQ(events.contactEvents[0], PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(events.contactEvents.back(), PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
    EXPECT_GT(events.contactCounts[0], 0u);
    EXPECT_EQ(events.thread, std::this_thread::get_id()) << "reports arrive on the fetching thread";
    // The normal points from the floor (shape 1) to the ball (shape 0) or the
    // other way, but along y.
    EXPECT_NEAR(std::fabs(events.normals[0].y), 1.0f, 1e-3f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f) << "the ball rests on the floor";

    events.contactEvents.clear();
    shape->release();
    Step();
    ASSERT_EQ(events.contactEvents.size(), 1u);
    EXPECT_EQ(events.contactEvents[0], PxPairFlag::eNOTIFY_TOUCH_LOST);
    const PxU16 removed =
        events.contactFlags.back() & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1);
    EXPECT_NE(removed, 0) << "the ball's shape went away";
    // The header names the same side's actor as removed, and only it.
    EXPECT_EQ(events.headerFlags.back() & 3, removed == PxContactPairFlag::eREMOVED_SHAPE_0
                                                 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0
                                                 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
}

// A touching shape that stops taking part in the simulation ends its touch
// at the next step, on either side of the pair.
// Extraction copies as many of a pair's points as the buffer has room for.
TEST_F(PhysXStandIn, ContactExtractionFillsAtMostTheBuffer)
{
    AddBallOnGround();
    Step(30);
    ASSERT_FALSE(events.extracted.empty());
    for (size_t i = 0; i < events.extracted.size(); ++i)
    {
        ASSERT_GT(events.contactCounts[i], 0u) << "the ball rests on the ground";
        EXPECT_EQ(events.extracted[i].intoOne, 1u);
        EXPECT_EQ(events.extracted[i].intoMany, std::min(events.contactCounts[i], 64u));
        EXPECT_TRUE(events.extracted[i].same);
    }
}

TEST_F(PhysXStandIn, AShapeThatLeavesTheSimulationLosesItsTouch)
{
    for (const bool groundLeaves : {false, true})
    {
        auto [ground, groundShape, ball, ballShape] = AddBallOnGround();
        Step(30);
        ASSERT_FALSE(events.contactEvents.empty()) << groundLeaves;
        ASSERT_EQ(events.contactEvents.back(), PxPairFlag::eNOTIFY_TOUCH_PERSISTS) << groundLeaves;
        events.contactEvents.clear();
        (groundLeaves ? groundShape : ballShape)->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
        Step();
        ASSERT_EQ(events.contactEvents.size(), 1u) << groundLeaves;
        EXPECT_EQ(events.contactEvents[0], PxPairFlag::eNOTIFY_TOUCH_LOST) << groundLeaves;
        events.contactEvents.clear();
        Step();
        EXPECT_TRUE(events.contactEvents.empty()) << groundLeaves;
        ball->release();
        ground->release();
    }
}

// A pair touches while its shapes are no farther apart than the sum of
// their contact offsets, and the step that finds them farther apart reports
// the touch lost; each shape of a body keeps its own touch with the ground.
TEST_F(PhysXStandIn, ATouchEndsAtTheStepThatFindsTheShapesBeyondTheirContactOffsets)
{
    const struct
    {
        const char* what;
        bool ballAlone; // else a box on the left and a ball on the right
        float offset;   // of every shape
        float lift;     // of the body
        bool raiseLeft; // the left shape alone moves up 1
        bool leftLost, rightLost;
    } cases[] = {
        {"lifted within the offsets", false, 0.02f, 0.03f, false, false, false},
        {"lifted past the offsets", false, 0.02f, 0.05f, false, true, true},
        {"lifted past smaller offsets", false, 0.005f, 0.015f, false, true, true},
        {"the left shape raised", false, 0.02f, 0, true, true, false},
        {"a ball alone lifted within the offsets", true, 0.02f, 0.03f, false, false, false},
        {"a ball alone lifted past smaller offsets", true, 0.005f, 0.03f, false, true, false},
    };
    for (const auto& c : cases)
    {
        PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        PxShape* groundShape = nullptr;
        ground->getShapes(&groundShape, 1);
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.25f, 0), PxQuat()));
        body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        PxShape* left = c.ballAlone ? body->createShape(PxSphereGeometry(0.25f), *material, 11)
                                    : body->createShape(PxBoxGeometry(PxVec3(1, 0.25f, 1)), *material, 11);
        PxShape* right = c.ballAlone ? nullptr : body->createShape(PxSphereGeometry(0.25f), *material, 11);
        if (right != nullptr)
        {
            left->setLocalPose(PxTransform(PxVec3(-2, 0, 0), PxQuat()));
            right->setLocalPose(PxTransform(PxVec3(2, 0, 0), PxQuat()));
        }
        for (PxShape* s : {groundShape, left, right})
            if (s != nullptr)
                s->setContactOffset(c.offset);
        scene->addActor(*body);
        Step(3);
        // The events the last step brought to the pair of the ground and `shape`.
        auto eventsOf = [&](PxShape* shape) {
            std::vector<PxU16> seen;
            for (size_t i = 0; i < events.contactEvents.size(); ++i)
                if (shape != nullptr && (events.contactShapes[i] == std::make_pair(shape, groundShape) ||
                                         events.contactShapes[i] == std::make_pair(groundShape, shape)))
                    seen.push_back(events.contactEvents[i]);
            return seen;
        };
        const std::vector<PxU16> none, persists{PxPairFlag::eNOTIFY_TOUCH_PERSISTS},
            lost{PxPairFlag::eNOTIFY_TOUCH_LOST};
        const std::vector<PxU16>& rightPersists = right != nullptr ? persists : none;
        auto clear = [&] {
            events.contactEvents.clear();
            events.contactShapes.clear();
        };
        clear();
        Step();
        ASSERT_EQ(eventsOf(left), persists) << c.what << ": the body rests on the ground";
        ASSERT_EQ(eventsOf(right), rightPersists) << c.what;
        if (c.lift > 0)
        {
            PxTransform pose = body->getGlobalPose();
            pose.p.y += c.lift;
            body->setGlobalPose(pose);
        }
        if (c.raiseLeft)
            left->setLocalPose(PxTransform(PxVec3(-2, 1, 0), PxQuat()));
        clear();
        Step();
        EXPECT_EQ(eventsOf(left), c.leftLost ? lost : persists) << c.what << ": left";
        EXPECT_EQ(eventsOf(right), c.rightLost ? lost : rightPersists) << c.what << ": right";
        clear();
        Step();
        EXPECT_EQ(eventsOf(left), c.leftLost ? none : persists) << c.what << ": left, a step on";
        EXPECT_EQ(eventsOf(right), c.rightLost ? none : rightPersists) << c.what << ": right, a step on";
        body->release();
        ground->release();
        clear();
    }
}

// When one shape of a touching pair goes, the lost touch names that shape
// and its actor as removed, on its own side of the pair only, whichever
// side that is.
TEST_F(PhysXStandIn, AGoneShapeIsNamedRemovedOnItsOwnSide)
{
    for (const bool groundGoes : {false, true})
    {
        auto [ground, groundShape, ball, ballShape] = AddBallOnGround();
        Step(20);
        events.contactEvents.clear();
        events.contactFlags.clear();
        events.headerFlags.clear();
        (groundGoes ? groundShape : ballShape)->release();
        Step();
        ASSERT_EQ(events.contactEvents.size(), 1u) << groundGoes;
        EXPECT_EQ(events.contactEvents[0], PxPairFlag::eNOTIFY_TOUCH_LOST) << groundGoes;
        const PxU16 removed =
            events.contactFlags[0] & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1);
        ASSERT_TRUE(removed == PxContactPairFlag::eREMOVED_SHAPE_0 || removed == PxContactPairFlag::eREMOVED_SHAPE_1)
            << groundGoes << ": one side, got " << removed;
        EXPECT_EQ(events.headerFlags[0] & 3, removed == PxContactPairFlag::eREMOVED_SHAPE_0
                                                 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0
                                                 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1)
            << groundGoes;
        ball->release();
        ground->release();
    }
}

// A body of two shapes on the ground, one asking for no reports: the other
// still reports its touch, whichever of the two is the quiet one.
TEST_F(PhysXStandIn, AQuietShapeDoesNotSilenceItsNeighbour)
{
    for (const int quiet : {0, 1})
    {
        PxRigidStatic* ground =
            AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.45f, 0), PxQuat()));
        PxShape* feet[2];
        for (int i = 0; i < 2; ++i)
        {
            feet[i] = body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, 11);
            feet[i]->setLocalPose(PxTransform(PxVec3(i == 0 ? -1.0f : 1.0f, 0, 0), PxQuat()));
        }
        feet[quiet]->setSimulationFilterData(PxFilterData(2, 0, 0, 0));
        scene->addActor(*body);
        events.contactEvents.clear();
        Step(3);
        EXPECT_EQ(std::count(events.contactEvents.begin(), events.contactEvents.end(), PxPairFlag::eNOTIFY_TOUCH_FOUND),
                  1)
            << "quiet foot " << quiet;
        body->release();
        ground->release();
    }
}

TEST_F(PhysXStandIn, SuppressedPairsNeitherCollideNorReport)
{
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxShape* groundShape;
    ground->getShapes(&groundShape, 1);
    groundShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.5f), *material, 11)->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    scene->addActor(*ball);
    Step(30);
    EXPECT_TRUE(events.contactEvents.empty());
    EXPECT_LT(ball->getGlobalPose().p.y, -0.5f) << "the ball falls through";
}

// A body of several shapes meets the ground when any one of its shapes'
// pairs with the ground is kept, and falls through when the shader lets
// every one go.
TEST_F(PhysXStandIn, ABodyOfSeveralShapesCollidesWhenAnyOfItsShapePairsIsKept)
{
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxShape* groundShape;
    ground->getShapes(&groundShape, 1);
    groundShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    const struct
    {
        const char* what;
        PxU32 leftWord, rightWord;
        bool rests;
    } cases[] = {
        {"both shapes let go", 1, 1, false},
        {"the right shape kept", 1, 0, true},
        {"both kept", 0, 0, true},
    };
    for (const auto& c : cases)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
        PxShape* left = body->createShape(PxSphereGeometry(0.5f), *material, 11);
        PxShape* right = body->createShape(PxSphereGeometry(0.5f), *material, 11);
        left->setLocalPose(PxTransform(PxVec3(-1, 0, 0), PxQuat()));
        right->setLocalPose(PxTransform(PxVec3(1, 0, 0), PxQuat()));
        left->setSimulationFilterData(PxFilterData(c.leftWord, 0, 0, 0));
        right->setSimulationFilterData(PxFilterData(c.rightWord, 0, 0, 0));
        scene->addActor(*body);
        Step(30);
        if (c.rests)
            EXPECT_GT(body->getGlobalPose().p.y, 0.3f) << c.what << ": held by the ground";
        else
            EXPECT_LT(body->getGlobalPose().p.y, -0.5f) << c.what << ": falls through";
        body->release();
    }
}

// As the test shader, but a pair it suppresses gets every report flag
// written first: the flags of a suppressed pair count for nothing.
PxFilterFlags FlagWritingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                                PxFilterData d1, PxPairFlags& flags, const void* block, PxU32 size)
{
    if ((d0.word0 & d1.word0 & 1) != 0)
    {
        flags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST |
                PxPairFlag::eNOTIFY_CONTACT_POINTS;
        return PxFilterFlag::eSUPPRESS;
    }
    return TestShader(a0, d0, a1, d1, flags, block, size);
}

// Of a body's shapes, only the pair the shader keeps reports its touch, also
// when the shader wrote report flags for the pair it suppressed.
TEST_F(PhysXStandIn, ASuppressedShapePairOfATouchingBodyReportsNothing)
{
    PxSceneDesc desc = FallingSceneDesc(&FlagWritingShader);
    PxScene* own = physics->createScene(desc);
    ASSERT_NE(own, nullptr);
    own->setSimulationEventCallback(&events);
    std::swap(own, scene);
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxShape* groundShape;
    ground->getShapes(&groundShape, 1);
    groundShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
    PxShape* left = body->createShape(PxSphereGeometry(0.5f), *material, 11);
    PxShape* right = body->createShape(PxSphereGeometry(0.5f), *material, 11);
    left->setLocalPose(PxTransform(PxVec3(-1, 0, 0), PxQuat()));
    right->setLocalPose(PxTransform(PxVec3(1, 0, 0), PxQuat()));
    left->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    scene->addActor(*body);
    Step(20);
    size_t ofLeft = 0, ofRight = 0;
    for (const auto& [s0, s1] : events.contactShapes)
    {
        ofLeft += s0 == left || s1 == left;
        ofRight += s0 == right || s1 == right;
    }
    EXPECT_EQ(ofLeft, 0u) << "the suppressed pair";
    EXPECT_GT(ofRight, 0u) << "the kept pair";
    body->release();
    ground->release();
    std::swap(own, scene);
    own->release();
}

// A pair a filter change lets go wakes its sleeping body only if the two
// touched: a resting ball whose bounds overlap a turned box's but which
// does not touch it sleeps on; once it loses the ground, it wakes.
TEST_F(PhysXStandIn, APairLetGoWakesItsBodyOnlyIfTheyTouched)
{
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    // A cube turned 45 degrees about z, a third of a metre from the ball,
    // its bounds over the ball's.
    const float sHalf = std::sin(3.14159265f / 8), cHalf = std::cos(3.14159265f / 8);
    PxRigidStatic* beside = AddStatic(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)),
                                    PxTransform(PxVec3(1.2f, 1.2f, 0), PxQuat(0, 0, sHalf, cHalf)));
    PxShape* besideShape;
    beside->getShapes(&besideShape, 1);
    besideShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxShape* groundShape;
    ground->getShapes(&groundShape, 1);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
    PxShape* ballShape = ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*ball);
    Step(60);
    ASSERT_TRUE(ball->isSleeping()) << "at rest on the ground";
    ballShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    Step(2);
    EXPECT_TRUE(ball->isSleeping()) << "the pair let go did not touch";
    groundShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    Step(2);
    EXPECT_FALSE(ball->isSleeping()) << "the ground's pair let go touched";
    ball->release();
    beside->release();
    ground->release();
}

TEST_F(PhysXStandIn, APairIsJudgedAgainWhenFilterDataChangeWhileItLasts)
{
    // A ball resting on the ground keeps its pair; once both shapes carry
    // the suppressing bit the pair is let go and the ball falls through.
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxShape* groundShape;
    ground->getShapes(&groundShape, 1);
    groundShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
    PxShape* ballShape = ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*ball);
    Step(30);
    ASSERT_GT(ball->getGlobalPose().p.y, 0.4f) << "resting on the ground";
    ASSERT_FALSE(events.contactEvents.empty());
    EXPECT_EQ(events.contactEvents.back(), PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
    ballShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    events.contactEvents.clear();
    Step(30);
    EXPECT_LT(ball->getGlobalPose().p.y, -0.5f) << "the changed pair no longer collides";
    EXPECT_EQ(events.contactEvents, (std::vector<PxU16>{PxPairFlag::eNOTIFY_TOUCH_LOST}))
        << "its touch is lost once, and nothing persists";
    ballShape->setSimulationFilterData(PxFilterData(0, 0, 0, 0));
    ball->setGlobalPose(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
    ball->setLinearVelocity(PxVec3(0, 0, 0));
    Step(30);
    EXPECT_GT(ball->getGlobalPose().p.y, 0.4f) << "and collides again once changed back";
}

TEST_F(PhysXStandIn, APairThatReportsNothingStartsReportingWhenItsFilterDataChange)
{
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.6f, 0), PxQuat()));
    PxShape* ballShape = ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    ballShape->setSimulationFilterData(PxFilterData(2, 0, 0, 0));
    scene->addActor(*ball);
    Step(30);
    EXPECT_GT(ball->getGlobalPose().p.y, 0.4f) << "the quiet pair still collides";
    EXPECT_TRUE(events.contactEvents.empty());
    ballShape->setSimulationFilterData(PxFilterData(0, 0, 0, 0));
    Step(2);
    ASSERT_EQ(events.contactEvents.size(), 2u) << "the pair reports from the step after the change";
    EXPECT_EQ(events.contactEvents[0], PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(events.contactEvents[1], PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
    EXPECT_GT(events.contactCounts[0], 0u);
    (void)ground;
}

TEST_F(PhysXStandIn, TriggersReportEnterAndExitOnly)
{
    AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(0, -2, 0), PxQuat()),
              PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.25f), *material, 11);
    scene->addActor(*ball);
    Step(90);
    ASSERT_EQ(events.triggerStatus.size(), 2u);
    EXPECT_EQ(events.triggerStatus[0], PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(events.triggerStatus[1], PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_TRUE(events.contactEvents.empty()) << "a trigger pair is no contact";
    EXPECT_LT(ball->getGlobalPose().p.y, -3.0f) << "triggers do not stop bodies";
}

// One trigger pair seen through a pass: touch found once when the shapes
// start to overlap, nothing while they overlap, touch lost once they are
// apart. Shapes sit at their local pose, whichever side the trigger is on
// and however the moving body carries its shapes.
TEST_F(PhysXStandIn, ATriggerReportsFoundThenLostOnceForAnyLayoutOfTheShapes)
{
    constexpr PxShapeFlags kSolid = 11, kTrigger = PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    struct Placed
    {
        PxShapeFlags flags;
        PxVec3 at; // local pose
    };
    const struct
    {
        const char* name;
        float moverHeight;
        std::vector<Placed> mover; // spheres of radius 0.25
        float zoneHeight;
        Placed zone; // a box of half size 1
    } cases[] = {
        {"solid body at its origin", 0, {{kSolid, {0, 0, 0}}}, 0, {kTrigger, {0, 0, 0}}},
        {"solid body's shape off its origin", 3, {{kSolid, {0, -3, 0}}}, 0, {kTrigger, {0, 0, 0}}},
        {"one of two solid shapes passes", 3, {{kSolid, {0, 0, 0}}, {kSolid, {0, -3, 0}}}, 0, {kTrigger, {0, 0, 0}}},
        {"static trigger off its origin", 0, {{kSolid, {0, 0, 0}}}, 5, {kTrigger, {0, -5, 0}}},
        {"trigger-only body", 0, {{kTrigger, {0, 0, 0}}}, 0, {kSolid, {0, 0, 0}}},
        {"trigger-only body, trigger off its origin", 3, {{kTrigger, {0, -3, 0}}}, 0, {kSolid, {0, 0, 0}}},
        {"body's trigger off its origin", 3, {{kSolid, {0, 0, 0}}, {kTrigger, {0, -3, 0}}}, 0, {kSolid, {0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidStatic* zone = physics->createRigidStatic(PxTransform(PxVec3(0, c.zoneHeight, 0), PxQuat()));
        zone->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), *material, c.zone.flags)
            ->setLocalPose(PxTransform(c.zone.at, PxQuat()));
        scene->addActor(*zone);
        PxRigidDynamic* mover = physics->createRigidDynamic(PxTransform(PxVec3(-4, c.moverHeight, 0), PxQuat()));
        for (const Placed& p : c.mover)
            mover->createShape(PxSphereGeometry(0.25f), *material, p.flags)->setLocalPose(PxTransform(p.at, PxQuat()));
        mover->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        scene->addActor(*mover);
        mover->setLinearVelocity(PxVec3(8, 0, 0));
        events.triggerStatus.clear();
        // The passing sphere overlaps the box while its centre is within
        // 1.25 of x = 0: from the end of step 21 to that of step 39 of 60.
        // A step reports from the poses it starts from.
        std::vector<int> at;
        for (int step = 1; step <= 60; ++step)
        {
            const size_t before = events.triggerStatus.size();
            Step();
            for (size_t i = before; i < events.triggerStatus.size(); ++i)
                at.push_back(step);
        }
        EXPECT_NEAR(mover->getGlobalPose().p.x, 4.0f, 0.05f) << "the body moves whatever its shapes";
        EXPECT_TRUE(events.contactEvents.empty()) << "a trigger pair is no contact";
        ASSERT_EQ(events.triggerStatus.size(), 2u);
        EXPECT_EQ(events.triggerStatus[0], PxPairFlag::eNOTIFY_TOUCH_FOUND);
        EXPECT_EQ(events.triggerStatus[1], PxPairFlag::eNOTIFY_TOUCH_LOST);
        EXPECT_NEAR(at[0], 22, 1);
        EXPECT_NEAR(at[1], 41, 1);
        mover->release();
        zone->release();
        Step(); // the released pair leaves nothing behind
        events.triggerStatus.clear();
    }
}

// Two triggers pass through each other without a report.
std::vector<std::pair<PxFilterObjectAttributes, PxFilterObjectAttributes>> gShaderSaw;
PxFilterFlags RecordingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                              PxPairFlags& flags, const void* block, PxU32 size)
{
    gShaderSaw.emplace_back(std::min(a0, a1), std::max(a0, a1));
    return PxDefaultSimulationFilterShader(a0, d0, a1, d1, flags, block, size);
}

// The shader is told each shape's actor kind (0 static, 1 dynamic) and
// whether it is a trigger; the default shader solves solid pairs and only
// reports trigger pairs.
TEST_F(PhysXStandIn, TheFilterShaderSeesEachShapesKindAndTheDefaultOneKeepsTriggersApart)
{
    scene->release();
    PxSceneDesc desc = FallingSceneDesc(&RecordingShader);
    scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    scene->setSimulationEventCallback(&events);
    gShaderSaw.clear();
    BallOnGround b = AddBallOnGround();
    AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(0, 0.5f, 0), PxQuat()),
              PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    Step(60);
    const std::pair<PxFilterObjectAttributes, PxFilterObjectAttributes> solid{0u, 1u}, trigger{1u, 0x20u};
    EXPECT_NE(std::find(gShaderSaw.begin(), gShaderSaw.end(), solid), gShaderSaw.end()) << "ball on the ground";
    EXPECT_NE(std::find(gShaderSaw.begin(), gShaderSaw.end(), trigger), gShaderSaw.end()) << "ball in the trigger";
    for (const auto& seen : gShaderSaw)
        EXPECT_TRUE(seen == solid || seen == trigger) << seen.first << " " << seen.second;
    // Asked when the bounds start to overlap, not again while they do.
    EXPECT_EQ(std::count(gShaderSaw.begin(), gShaderSaw.end(), solid), 1);
    EXPECT_NEAR(b.ball->getGlobalPose().p.y, 0.5f, 0.05f) << "the ground holds the ball, the trigger does not";
    ASSERT_EQ(events.triggerStatus.size(), 1u);
    EXPECT_EQ(events.triggerStatus[0], PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_TRUE(events.contactEvents.empty()) << "a solid pair of the default shader reports nothing";
}

// A trigger pair whose shape goes away while they overlap is lost with the
// side that went named: 1 the trigger's shape, 2 the other's.
TEST_F(PhysXStandIn, ATriggerPairLostToAGoneShapeNamesItsSide)
{
    for (bool triggerGoes : {false, true})
    {
        SCOPED_TRACE(triggerGoes ? "the trigger goes" : "the ball goes");
        events.triggerStatus.clear();
        events.triggerFlags.clear();
        PxRigidStatic* trigger = AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(0, 0, 0), PxQuat()),
                                           PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0), PxQuat()));
        ball->createShape(PxSphereGeometry(0.25f), *material, 11);
        ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        scene->addActor(*ball);
        Step(2);
        ASSERT_EQ(events.triggerStatus.size(), 1u);
        (triggerGoes ? static_cast<PxActor*>(trigger) : ball)->release();
        Step();
        ASSERT_EQ(events.triggerStatus.size(), 2u);
        EXPECT_EQ(events.triggerStatus[1], PxPairFlag::eNOTIFY_TOUCH_LOST);
        EXPECT_EQ(events.triggerFlags[0], 0u);
        EXPECT_EQ(events.triggerFlags[1], triggerGoes ? 1u : 2u);
        (triggerGoes ? static_cast<PxActor*>(ball) : trigger)->release();
    }
}

TEST_F(PhysXStandIn, TriggersDoNotMeetOtherTriggers)
{
    constexpr PxShapeFlags kTrigger = PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(), kTrigger);
    PxRigidDynamic* mover = physics->createRigidDynamic(PxTransform(PxVec3(-2, 0, 0), PxQuat()));
    mover->createShape(PxSphereGeometry(0.25f), *material, kTrigger);
    mover->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    scene->addActor(*mover);
    mover->setLinearVelocity(PxVec3(8, 0, 0));
    Step(30);
    EXPECT_TRUE(events.triggerStatus.empty());
    EXPECT_NEAR(mover->getGlobalPose().p.x, 2.0f, 0.05f);
}

// A dynamic body is simulated whatever shapes it has: with only a trigger,
// only a query shape or none it falls as one with a solid shape does.
TEST_F(PhysXStandIn, ADynamicBodyFallsWhateverItsShapes)
{
    const struct
    {
        const char* name;
        PxShapeFlags flags; // 0: no shape
    } cases[] = {{"solid", 11}, {"trigger", PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE},
                 {"query only", PxShapeFlag::eSCENE_QUERY_SHAPE}, {"no shape", 0}};
    std::vector<PxRigidDynamic*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(float(i) * 3, 10, 0), PxQuat()));
        if (cases[i].flags != 0)
            body->createShape(PxSphereGeometry(0.25f), *material, cases[i].flags);
        scene->addActor(*body);
        bodies.push_back(body);
    }
    Step(30);
    // Half a second of free fall: 10 - 9.81 / 8.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(bodies[i]->getGlobalPose().p.y, 8.77f, 0.05f);
        EXPECT_NEAR(bodies[i]->getLinearVelocity().y, -4.9f, 0.05f);
    }
}

struct AllTouches : PxRaycastCallback
{
    PxRaycastHit buffer[2];
    std::vector<PxRaycastHit> all;
    AllTouches() : PxRaycastCallback(buffer, 2) {}
    bool processTouches(const PxRaycastHit* hits, PxU32 n) override
    {
        all.insert(all.end(), hits, hits + n);
        return true;
    }
};

struct TouchFilter : PxQueryFilterCallback
{
    PxQueryHitType::Enum type = PxQueryHitType::eTOUCH;
    bool dropStartInside = false;
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
    {
        return type;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        return dropStartInside && static_cast<const PxRaycastHit&>(hit).distance <= 0 ? PxQueryHitType::eNONE : type;
    }
};

TEST_F(PhysXStandIn, RaysReportFaceIndicesThroughTheRemapAndSkipBackFaces)
{
    PxTriangleMesh* floor = Floor();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->getNbTriangles(), 2u) << "the degenerate triangle is dropped";
    AddStatic(PxTriangleMeshGeometry(floor, PxMeshScale(PxVec3(2, 1, 2), PxQuat())), PxTransform());
    floor->release();
    struct Case
    {
        PxVec3 origin, dir;
        bool hit;
        PxU32 face;
    } cases[] = {
        {{15, 5, -5}, {0, -1, 0}, true, 1}, // scaled: x = 15 is inside the 40-wide floor
        {{-5, 5, 5}, {0, -1, 0}, true, 2},
        {{0, -5, 0}, {0, 1, 0}, false, 0}, // from below: the back face
        {{25, 5, 0}, {0, -1, 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        PxRaycastBuffer hit;
        const bool found = scene->raycast(c.origin, c.dir, PX_MAX_F32, hit, PxHitFlag::eDEFAULT | PxHitFlag::eUV);
        ASSERT_EQ(found, c.hit) << c.origin.x << "," << c.origin.y;
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.block.distance, 5.0f, 1e-3f);
        EXPECT_NEAR(hit.block.normal.y, 1.0f, 1e-4f);
        EXPECT_EQ(hit.block.flags, 15u) << "position (1), distance (2), normal (4) and the triangle coordinates (8)";
        EXPECT_EQ(floor->getTrianglesRemap()[hit.block.faceIndex], c.face);
        EXPECT_GE(hit.block.u, 0.0f);
        EXPECT_GE(hit.block.v, 0.0f);
        EXPECT_LE(hit.block.u + hit.block.v, 1.0f + 1e-4f);
    }
}

// A mesh's scale stretches it along each axis on its own; the 20-wide
// floor reaches x = 15 or z = 15 only when stretched along that axis.
TEST_F(PhysXStandIn, AMeshScaleStretchesEachAxisOnItsOwn)
{
    PxTriangleMesh* floor = Floor();
    ASSERT_NE(floor, nullptr);
    const struct
    {
        PxVec3 scale;
        bool alongX, alongZ;
    } cases[] = {{{1, 1, 1}, false, false}, {{1, 1, 3}, false, true}, {{3, 1, 1}, true, false},
                 {{1, 2, 3}, false, true},  {{3, 2, 1}, true, false}};
    for (const auto& c : cases)
    {
        PxRigidStatic* actor =
            AddStatic(PxTriangleMeshGeometry(floor, PxMeshScale(c.scale, PxQuat())), PxTransform(PxVec3(0, 0, 0), PxQuat()));
        PxRaycastBuffer hit;
        EXPECT_EQ(scene->raycast(PxVec3(15, 5, 0), PxVec3(0, -1, 0), 10, hit), c.alongX)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        EXPECT_EQ(scene->raycast(PxVec3(0, 5, 15), PxVec3(0, -1, 0), 10, hit), c.alongZ)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        actor->release();
    }
    floor->release();
}

// A hull shape stands where its points are, each axis scaled on its own: a
// ray down each axis meets the hull's face on that axis.
TEST_F(PhysXStandIn, AHullShapeMeetsRaysAtItsOwnFacesOnEachAxis)
{
    PxConvexMesh* hull = BoxHull(PxVec3(2, 0.5f, 1));
    ASSERT_NE(hull, nullptr);
    for (const PxVec3 scale : {PxVec3(1, 1, 1), PxVec3(1, 2, 3)})
    {
        PxRigidStatic* actor = AddStatic(PxConvexMeshGeometry(hull, PxMeshScale(scale, PxQuat())), PxTransform());
        const PxVec3 half(2 * scale.x, 0.5f * scale.y, 1 * scale.z);
        for (int axis = 0; axis < 3; ++axis)
        {
            PxVec3 from(0, 0, 0), dir(0, 0, 0);
            (&from.x)[axis] = 10;
            (&dir.x)[axis] = -1;
            PxRaycastBuffer hit;
            ASSERT_TRUE(scene->raycast(from, dir, 20, hit)) << axis;
            EXPECT_NEAR(hit.block.distance, 10 - (&half.x)[axis], 1e-3f) << "axis " << axis << ", scale " << scale.y;
            EXPECT_NEAR((&hit.block.normal.x)[axis], 1.0f, 1e-3f) << axis;
        }
        actor->release();
    }
    hull->release();
}

// A mesh cooked with flipped normals faces the other way: rays meet it from
// the side it now faces, with that normal; indices read the same at either
// width.
TEST_F(PhysXStandIn, AFlippedMeshFacesTheOtherWay)
{
    const PxVec3 points[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    const PxU16 small[] = {0, 2, 1, 0, 3, 2}; // facing up
    const PxU32 wide[] = {0, 2, 1, 0, 3, 2};
    for (bool flip : {false, true})
        for (bool sixteen : {true, false})
        {
            PxTriangleMeshDesc desc;
            desc.points = {4, sizeof(PxVec3), points};
            desc.triangles = sixteen ? PxBoundedData{2, 3 * sizeof(PxU16), small} : PxBoundedData{2, 3 * sizeof(PxU32), wide};
            desc.flags = PxU16((sixteen ? PxMeshFlag::e16_BIT_INDICES : 0) | (flip ? PxMeshFlag::eFLIPNORMALS : 0));
            MemoryOut out;
            ASSERT_TRUE(cooking->cookTriangleMesh(desc, out));
            MemoryIn in(out.bytes);
            PxTriangleMesh* mesh = physics->createTriangleMesh(in);
            ASSERT_NE(mesh, nullptr);
            PxRigidStatic* actor = AddStatic(PxTriangleMeshGeometry(mesh, PxMeshScale()), PxTransform());
            mesh->release();
            PxRaycastBuffer down, up;
            EXPECT_EQ(scene->raycast(PxVec3(1, 5, 1), PxVec3(0, -1, 0), 10, down), !flip) << flip << sixteen;
            ASSERT_EQ(scene->raycast(PxVec3(1, -5, 1), PxVec3(0, 1, 0), 10, up), flip) << flip << sixteen;
            const PxRaycastHit& hit = flip ? up.block : down.block;
            EXPECT_NEAR(hit.normal.y, flip ? -1.0f : 1.0f, 1e-4f) << flip << sixteen;
            EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
            actor->release();
        }
}

// A ray meets a ball where the ray's and the ball's equations meet, also
// near its rim, and the ball faces out from its centre there: in a scene,
// and asked of the ball alone.
TEST_F(PhysXStandIn, ARayMeetsABallWhereTheirEquationsMeet)
{
    const PxVec3 centre(2, 1, -1);
    const PxTransform pose(centre, PxQuat());
    PxRigidStatic* ball = AddStatic(PxSphereGeometry(0.5f), pose);
    for (const float off : {0.0f, 0.3f, 0.45f, 0.49f})
    {
        // Along x, off the centre by `off` in y: the surface at
        // x = centre.x - sqrt(r^2 - off^2).
        const PxVec3 from(-3, centre.y + off, centre.z);
        const float t = (centre.x - from.x) - std::sqrt(0.25f - off * off);
        const PxVec3 at(from.x + t, from.y, from.z);
        const PxVec3 out((at.x - centre.x) / 0.5f, (at.y - centre.y) / 0.5f, 0);
        PxRaycastBuffer inScene;
        ASSERT_TRUE(scene->raycast(from, PxVec3(1, 0, 0), 20, inScene)) << off;
        PxRaycastHit alone;
        ASSERT_EQ(PxGeometryQuery::raycast(from, PxVec3(1, 0, 0), PxSphereGeometry(0.5f), pose, 20, PxHitFlag::eDEFAULT,
                                           1, &alone),
                  1u)
            << off;
        for (const PxRaycastHit* hit : {&inScene.block, &alone})
        {
            EXPECT_NEAR(hit->distance, t, 1e-4f) << off;
            EXPECT_NEAR(hit->position.x, at.x, 1e-4f) << off;
            EXPECT_NEAR(hit->position.y, at.y, 1e-4f) << off;
            EXPECT_NEAR(hit->normal.x, out.x, 1e-4f) << off;
            EXPECT_NEAR(hit->normal.y, out.y, 1e-4f) << off;
            EXPECT_NEAR(hit->normal.z, 0.0f, 1e-4f) << off;
        }
    }
    ball->release();
}

TEST_F(PhysXStandIn, RaysFromInsideAPrimitiveHitItAtDistanceZero)
{
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(0, 0, 0), PxQuat()));
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(5, 0, 0), PxQuat()));
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(9, 0, 0), PxQuat()));
    TouchFilter filter;
    AllTouches touches;
    PxQueryFilterData fd(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, touches, PxHitFlag::eDEFAULT, fd, &filter))
        << "touches alone are hits";
    ASSERT_EQ(touches.all.size(), 3u) << "touch buffers of 2 are handed over as they fill";
    AllTouches none;
    EXPECT_FALSE(scene->raycast(PxVec3(0, 5, 0), PxVec3(1, 0, 0), 100, none, PxHitFlag::eDEFAULT, fd, &filter))
        << "a ray above the spheres touches nothing";
    EXPECT_TRUE(none.all.empty());
    int inside = 0;
    for (const PxRaycastHit& h : touches.all)
        inside += h.distance == 0 ? 1 : 0;
    EXPECT_EQ(inside, 1) << "the sphere around the origin, at 0 and only there";
    // A callback without room for touches ends the query with no hit, also
    // one that would take more.
    struct NoRoom : PxRaycastCallback
    {
        NoRoom() : PxRaycastCallback(nullptr, 0) {}
        bool processTouches(const PxRaycastHit*, PxU32) override { return true; }
    } noRoom;
    PxRaycastBuffer noBuffer;
    for (PxRaycastCallback* callback : {static_cast<PxRaycastCallback*>(&noRoom), static_cast<PxRaycastCallback*>(&noBuffer)})
    {
        EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, *callback, PxHitFlag::eDEFAULT, fd, &filter));
        EXPECT_EQ(callback->nbTouches, 0u);
    }
    // A buffer that fills ends the query with what it holds.
    PxRaycastHit room[2];
    PxRaycastBuffer twoOfThree(room, 2);
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, twoOfThree, PxHitFlag::eDEFAULT, fd, &filter));
    ASSERT_EQ(twoOfThree.getNbTouches(), 2u);
    EXPECT_NE(twoOfThree.getTouch(0).shape, twoOfThree.getTouch(1).shape);

    filter.type = PxQueryHitType::eBLOCK;
    filter.dropStartInside = true;
    PxRaycastBuffer block;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100, block, PxHitFlag::eDEFAULT, fd, &filter));
    EXPECT_NEAR(block.block.distance, 4.0f, 1e-3f) << "the post-filter dropped the inside hit";
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 3.5f, block, PxHitFlag::eDEFAULT, fd, &filter))
        << "the next sphere is beyond the distance";
    // Inside a sphere's box but outside the sphere, pointing away: no hit.
    filter.dropStartInside = false;
    EXPECT_FALSE(scene->raycast(PxVec3(0.9f, 0.9f, 0), PxVec3(0, 1, 0), 100, block, PxHitFlag::eDEFAULT, fd, &filter));
}

// A scene steps on its own dispatcher and only a step in flight has results
// to check: before the first step and after a fetch there are none.
TEST_F(PhysXStandIn, StepsGoToTheScenesDispatcherAndOnlyAStepInFlightHasResults)
{
    EXPECT_FALSE(scene->checkResults(false));
    EXPECT_FALSE(scene->checkResults(true)) << "nothing to wait for";
    const size_t before = dispatcher.Submitted();
    Step();
    EXPECT_GT(dispatcher.Submitted(), before);
    EXPECT_FALSE(scene->checkResults(false));
}

// Keeps the tasks it is given until told to run them: a step stays in
// flight for as long as the test wants.
struct HeldDispatcher : PxCpuDispatcher
{
    std::vector<PxBaseTask*> tasks;
    void submitTask(PxBaseTask& task) override { tasks.push_back(&task); }
    PxU32 getWorkerCount() const override { return 1; }
    void RunAll()
    {
        while (!tasks.empty())
        {
            PxBaseTask* task = tasks.front();
            tasks.erase(tasks.begin());
            task->run();
            task->release();
        }
    }
};

// While the step runs a check that does not wait says not yet and a fetch
// that does not wait fetches nothing; once it ran both see it, once.
TEST_F(PhysXStandIn, AStepStillRunningIsNotReadyUntilItsTasksRan)
{
    HeldDispatcher held;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.cpuDispatcher = &held;
    desc.filterShader = &TestShader;
    PxScene* other = physics->createScene(desc);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->simulate(1.0f / 60));
    ASSERT_FALSE(held.tasks.empty());
    EXPECT_FALSE(other->checkResults(false));
    EXPECT_FALSE(other->fetchResults(false));
    // Neither waits unless asked to (a wait here would never end).
    EXPECT_FALSE(other->checkResults());
    EXPECT_FALSE(other->fetchResults());
    held.RunAll();
    EXPECT_TRUE(other->checkResults(false));
    EXPECT_TRUE(other->fetchResults(false));
    EXPECT_FALSE(other->checkResults(false)) << "fetched once";
    other->release();
}

// The wheels' rest masses add up to the body's and balance it about its
// centre of mass in the plane across gravity, for any layout: lopsided
// three- and five-wheel ones and wheels in a line, with gravity along each
// axis.
TEST_F(PhysXStandIn, SprungMassesSumToTheTotalAndBalanceAnyLayout)
{
    const std::vector<PxVec3> layouts[] = {
        {{1.0f, 0.2f, 0.0f}, {-1.0f, -0.1f, 0.5f}, {0.3f, 0.4f, -2.0f}},
        {{1.2f, 0.0f, 1.5f}, {-0.8f, 0.0f, 1.7f}, {1.1f, 0.0f, -1.4f}, {-1.3f, 0.0f, -1.2f}, {0.1f, 0.0f, 0.4f}},
        // In a line through the centre of mass, along each axis: balanced
        // along the line.
        {{0.1f, 0.0f, 1.5f}, {0.1f, 0.0f, -1.0f}},
        {{1.5f, 0.0f, 0.2f}, {-1.0f, 0.0f, 0.2f}, {0.4f, 0.0f, 0.2f}},
        {{0.1f, 1.0f, 0.2f}, {0.1f, -2.0f, 0.2f}, {0.1f, 0.5f, 0.2f}},
        {{1.1f, 0.0f, 1.2f}, {-1.9f, 0.0f, -1.8f}, {0.6f, 0.0f, 0.7f}}}; // and across the axes
    const PxVec3 centre(0.1f, 0.0f, 0.2f);
    const float total = 1200.0f;
    for (const std::vector<PxVec3>& points : layouts)
        for (PxU32 gravity = 0; gravity < 3; ++gravity)
        {
            SCOPED_TRACE(testing::Message() << points.size() << " wheels, gravity axis " << gravity);
            // One slot past the wheels, which must stay as it was.
            std::vector<PxReal> masses(points.size() + 1, -7.0f);
            PxVehicleComputeSprungMasses(PxU32(points.size()), points.data(), centre, total, gravity, masses.data());
            EXPECT_EQ(masses.back(), -7.0f) << "a mass written past the wheels";
            const int a = gravity == 0 ? 1 : 0, b = gravity == 2 ? 1 : 2;
            auto coord = [](const PxVec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
            double sum = 0, momentA = 0, momentB = 0;
            for (size_t i = 0; i < points.size(); ++i)
            {
                sum += masses[i];
                momentA += masses[i] * (coord(points[i], a) - coord(centre, a));
                momentB += masses[i] * (coord(points[i], b) - coord(centre, b));
            }
            EXPECT_NEAR(sum, total, 1e-2);
            EXPECT_NEAR(momentA, 0.0, 1e-2);
            EXPECT_NEAR(momentB, 0.0, 1e-2);
        }
}

// A ray that is not a ray (no length, not finite, a negative reach) is
// refused with one report and leaves the buffer without a hit, whatever
// the buffer held before.
TEST_F(PhysXStandIn, AnInvalidRayIsRefusedWithAReportAndNoHit)
{
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(0, 0, 0), PxQuat()));
    const PxQueryFilterData fd(PxFilterData(), PxQueryFlag::eSTATIC);
    const struct
    {
        const char* what;
        PxVec3 origin, direction;
        PxReal distance;
    } cases[] = {{"zero direction", {0, 0, -5}, {0, 0, 0}, 10},
                 {"origin not finite", {NAN, 0, -5}, {0, 0, 1}, 10},
                 {"direction not finite", {0, 0, -5}, {0, INFINITY, 1}, 10},
                 {"negative distance", {0, 0, -5}, {0, 0, 1}, -1},
                 {"distance not a number", {0, 0, -5}, {0, 0, 1}, NAN}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 10, hit, PxHitFlag::eDEFAULT, fd));
        ASSERT_TRUE(hit.hasBlock) << "a valid ray hits the sphere";
        errors.messages.clear();
        EXPECT_FALSE(scene->raycast(c.origin, c.direction, c.distance, hit, PxHitFlag::eDEFAULT, fd));
        EXPECT_FALSE(hit.hasBlock);
        EXPECT_EQ(hit.nbTouches, 0u);
        EXPECT_EQ(errors.messages.size(), 1u);
    }
}

// The error level chooses which codes reach the error callback.
TEST_F(PhysXStandIn, OnlyTheCodesOfTheErrorLevelAreReported)
{
    PxRaycastBuffer hit;
    const struct
    {
        PxErrorCode::Enum level;
        size_t reports;
    } cases[] = {{PxErrorCode::eDEBUG_WARNING, 0},
                 {PxErrorCode::eDEBUG_INFO, 0},
                 {PxErrorCode::ePERF_WARNING, 0},
                 {PxErrorCode::eINVALID_PARAMETER, 1},
                 {PxErrorCode::Enum(PxErrorCode::eDEBUG_INFO | PxErrorCode::eINVALID_PARAMETER), 1},
                 {PxErrorCode::eMASK_ALL, 1}};
    // The engine tells reports apart by these numbers.
    EXPECT_EQ(PxErrorCode::eDEBUG_INFO, 1);
    EXPECT_EQ(PxErrorCode::eDEBUG_WARNING, 2);
    EXPECT_EQ(PxErrorCode::ePERF_WARNING, 128);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        foundation->setErrorLevel(c.level);
        errors.messages.clear();
        EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 0), 10, hit));
        EXPECT_EQ(errors.messages.size(), c.reports);
    }
}

// A query meets static actors only when it asks for them and moving ones
// only when it asks for those, before any filter is asked.
TEST_F(PhysXStandIn, QueriesMeetOnlyTheKindsOfActorTheirFlagsAskFor)
{
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(0, 0, 0), PxQuat()));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(5, 0, 0), PxQuat()));
    body->createShape(PxSphereGeometry(1), *material, 11);
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    scene->addActor(*body);
    TouchFilter filter;
    filter.type = PxQueryHitType::eBLOCK;
    const struct
    {
        PxU32 flags;
        bool statics, dynamics;
    } cases[] = {
        {PxQueryFlag::eSTATIC, true, false},
        {PxQueryFlag::eDYNAMIC, false, true},
        {PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC, true, true},
        {PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER, true, false},
        {PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER, false, true},
        {PxQueryFlag::ePREFILTER, false, false},
    };
    for (const auto& c : cases)
    {
        const PxQueryFilterData fd(PxFilterData(), c.flags);
        for (float x : {0.0f, 5.0f})
        {
            const bool expected = x == 0 ? c.statics : c.dynamics;
            PxRaycastBuffer ray;
            EXPECT_EQ(scene->raycast(PxVec3(x, 5, 0), PxVec3(0, -1, 0), 10, ray, PxHitFlag::eDEFAULT, fd, &filter),
                      expected)
                << "ray, flags " << c.flags << " at " << x;
            PxOverlapHit hits[2];
            PxOverlapBuffer overlap(hits, 2);
            scene->overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(x, 0, 0), PxQuat()), overlap, fd, &filter);
            EXPECT_EQ(overlap.hasBlock || overlap.getNbTouches() > 0, expected) << "overlap, flags " << c.flags << " at " << x;
        }
    }
}

TEST_F(PhysXStandIn, OverlapsAndGeometryRaysMatchTheShapes)
{
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(0, 0, 0), PxQuat()));
    AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(2.5f, 0, 0), PxQuat()));
    PxOverlapHit buffer[8];
    PxOverlapBuffer found(buffer, 8);
    PxQueryFilterData fd(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER);
    TouchFilter filter;
    scene->overlap(PxBoxGeometry(PxVec3(0.2f, 0.2f, 0.2f)), PxTransform(PxVec3(1.45f, 0.9f, 0), PxQuat()), found, fd,
                   &filter);
    ASSERT_EQ(found.getNbTouches(), 1u) << "the box's corner region is outside the sphere";
    EXPECT_EQ(found.getTouch(0).shape->getGeometryType(), PxGeometryType::eBOX);
    // A geometry no shape could have finds nothing and leaves no old result.
    found.hasBlock = true;
    EXPECT_FALSE(scene->overlap(PxSphereGeometry(0), PxTransform(PxVec3(0, 0, 0), PxQuat()), found, fd, &filter));
    EXPECT_FALSE(found.hasBlock);
    EXPECT_EQ(found.getNbTouches(), 0u);

    PxRaycastHit hit;
    const PxTransform pose(PxVec3(0, 0, 3), PxQuat());
    EXPECT_EQ(PxGeometryQuery::raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), PxSphereGeometry(1), pose, 10, 7, 1, &hit), 1u);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.position.z, 2.0f, 1e-4f) << "the near side of the sphere";
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(PxGeometryQuery::raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), PxSphereGeometry(1), pose, 1.5f, 7, 1, &hit),
              0u);
}

// The height at which a ray straight down from 10 m first hits, or -1.
float HeightBelow(PxScene& scene, float x)
{
    PxRaycastBuffer hit;
    const PxQueryFilterData fd(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC);
    if (!scene.raycast(PxVec3(x, 10, 0), PxVec3(0, -1, 0), 20, hit, PxHitFlag::eDEFAULT, fd))
        return -1;
    return 10 - hit.block.distance;
}

// The engine asks for rays without end with the largest distance: they
// still find what lies under them, however far the scene's actors spread.
TEST_F(PhysXStandIn, ARayOfTheLargestDistanceFindsTheNearestShape)
{
    PxTriangleMesh* floor = Floor();
    ASSERT_NE(floor, nullptr);
    const struct
    {
        const char* name;
        float farAway; // x of a second actor, 0 for none
    } cases[] = {{"a small scene", 0}, {"an actor far out", 3e19f}, {"an actor at the float limit", 3e38f}};
    for (const auto& c : cases)
    {
        std::vector<PxRigidStatic*> actors{
            AddStatic(PxBoxGeometry(PxVec3(1, 0.5f, 1)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat())),
            AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(20, -1, 0), PxQuat())),
            AddStatic(PxTriangleMeshGeometry(floor, PxMeshScale()), PxTransform(PxVec3(0, 0, 40), PxQuat()))};
        if (c.farAway != 0)
            actors.push_back(AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(c.farAway, 0, 0), PxQuat())));
        for (float x : {0.0f, 20.0f})
            for (float z : {0.0f, 40.0f})
            {
                if (x != 0 && z != 0)
                    continue;
                PxRaycastBuffer hit;
                ASSERT_TRUE(scene->raycast(PxVec3(x, 5, z), PxVec3(0, -1, 0), PX_MAX_F32, hit)) << c.name << " " << x << " " << z;
                EXPECT_NEAR(hit.block.distance, 5.0f, 1e-3f) << c.name << " " << x << " " << z;
                EXPECT_NEAR(hit.block.position.y, 0.0f, 1e-3f) << c.name << " " << x << " " << z;
            }
        for (PxRigidStatic* a : actors)
            a->release();
    }
    floor->release();
    // The only actor a thin wall far off: a ray reaches its face, at the
    // far end of everything the scene holds.
    PxRigidStatic* wall = AddStatic(PxBoxGeometry(PxVec3(0.05f, 1, 1)), PxTransform(PxVec3(20, 0, 0), PxQuat()));
    for (PxReal distance : {PX_MAX_F32, 100.0f})
    {
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), distance, hit)) << distance;
        EXPECT_NEAR(hit.block.distance, 19.95f, 1e-3f);
    }
    wall->release();
}

TEST_F(PhysXStandIn, QueriesFindBodiesWhereTheirLastStepLeftThem)
{
    // Queries see each body as its last fetched step left it, however many
    // steps ran since the last query, also for a body that went to sleep
    // since and one that left the scene.
    AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxRigidDynamic* falling = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    falling->createShape(PxSphereGeometry(0.5f), *material, 11);
    PxRigidDynamic* sleeper = physics->createRigidDynamic(PxTransform(PxVec3(3, 5, 0), PxQuat()));
    sleeper->createShape(PxSphereGeometry(0.5f), *material, 11);
    PxRigidDynamic* leaving = physics->createRigidDynamic(PxTransform(PxVec3(-3, 5, 0), PxQuat()));
    leaving->createShape(PxSphereGeometry(0.5f), *material, 11);
    // The first one added leaves: the others' records take its places.
    for (PxRigidDynamic* body : {leaving, falling, sleeper})
        scene->addActor(*body);
    EXPECT_NEAR(HeightBelow(*scene, 0), 5.5f, 1e-3f);

    Step(20);
    sleeper->putToSleep();
    const float asleepAt = sleeper->getGlobalPose().p.y;
    Step(10);
    leaving->release();
    const float top = falling->getGlobalPose().p.y + 0.5f;
    ASSERT_LT(top, 5.0f) << "the ball fell";
    EXPECT_NEAR(HeightBelow(*scene, 0), top, 1e-3f);
    EXPECT_NEAR(HeightBelow(*scene, 3), asleepAt + 0.5f, 1e-3f) << "moved, then slept before any query";
    EXPECT_NEAR(HeightBelow(*scene, -3), 0.0f, 1e-3f) << "the released ball is gone: the ray reaches the ground";

    PxOverlapHit buffer[4];
    PxOverlapBuffer found(buffer, 4);
    const PxQueryFilterData dynamics(PxFilterData(), PxQueryFlag::eDYNAMIC);
    Step(5);
    const PxVec3 now = falling->getGlobalPose().p;
    scene->overlap(PxSphereGeometry(0.1f), PxTransform(now, PxQuat()), found, dynamics);
    EXPECT_EQ(found.getNbTouches() + (found.hasBlock ? 1u : 0u), 1u) << "an overlap finds the ball where it is";
    PxOverlapBuffer old(buffer, 4);
    scene->overlap(PxSphereGeometry(0.1f), PxTransform(PxVec3(0, 5, 0), PxQuat()), old, dynamics);
    EXPECT_EQ(old.getNbTouches() + (old.hasBlock ? 1u : 0u), 0u) << "and not where it was";
}

// Bodies that moved in several steps since the last query, taken out of the
// scene one after the other: queries no longer find them, and find them
// again where they are once they are back.
TEST_F(PhysXStandIn, BodiesTakenOutAfterStepsWithoutQueriesAreFoundOnlyOnceBack)
{
    AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxRigidDynamic* balls[3];
    for (int i = 0; i < 3; ++i)
    {
        balls[i] = physics->createRigidDynamic(PxTransform(PxVec3(3.0f * i, 5, 0), PxQuat()));
        balls[i]->createShape(PxSphereGeometry(0.5f), *material, 11);
        scene->addActor(*balls[i]);
    }
    Step(3);
    for (int i : {1, 0})
        scene->removeActor(*balls[i]);
    EXPECT_NEAR(HeightBelow(*scene, 0), 0.0f, 1e-3f) << "a removed ball is not hit";
    EXPECT_NEAR(HeightBelow(*scene, 3), 0.0f, 1e-3f);
    EXPECT_NEAR(HeightBelow(*scene, 6), balls[2]->getGlobalPose().p.y + 0.5f, 1e-3f);
    for (int i : {0, 1})
        scene->addActor(*balls[i]);
    Step(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(HeightBelow(*scene, 3.0f * i), balls[i]->getGlobalPose().p.y + 0.5f, 1e-3f) << i;
    Step(2);
    balls[0]->release();
    EXPECT_NEAR(HeightBelow(*scene, 0), 0.0f, 1e-3f) << "a released ball is gone";
    EXPECT_NEAR(HeightBelow(*scene, 3), balls[1]->getGlobalPose().p.y + 0.5f, 1e-3f);
}

// Bodies that moved since the last query leave in any order: each one
// staying is still found where its last step left it, none leaving is.
TEST_F(PhysXStandIn, BodiesThatStayAreFoundWhereTheyMovedWhicheverOthersLeave)
{
    AddStatic(PxBoxGeometry(PxVec3(20, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    const std::vector<std::vector<int>> orders = {{0, 3}, {3, 0}, {1, 0}, {0, 1, 2}, {2, 1}, {3, 1, 0}};
    for (const std::vector<int>& leaving : orders)
    {
        PxRigidDynamic* balls[4];
        for (int i = 0; i < 4; ++i)
        {
            balls[i] = physics->createRigidDynamic(PxTransform(PxVec3(3.0f * i, 5, 0), PxQuat()));
            balls[i]->createShape(PxSphereGeometry(0.5f), *material, 11);
            scene->addActor(*balls[i]);
        }
        Step(10);
        for (int i : leaving)
            scene->removeActor(*balls[i]);
        for (int i = 0; i < 4; ++i)
        {
            const bool left = std::find(leaving.begin(), leaving.end(), i) != leaving.end();
            const float expected = left ? 0.0f : balls[i]->getGlobalPose().p.y + 0.5f;
            ASSERT_LT(balls[i]->getGlobalPose().p.y, 4.9f) << "it fell";
            EXPECT_NEAR(HeightBelow(*scene, 3.0f * i), expected, 1e-3f) << "ball " << i << " of order from " << leaving[0];
        }
        for (PxRigidDynamic* ball : balls)
            ball->release();
    }
}

// A continuous body is stopped by a thin wall it would cross within one
// step; a discrete one at that speed passes through it.
TEST_F(PhysXStandIn, AContinuousBodyDoesNotPassThroughAThinWall)
{
    AddStatic(PxBoxGeometry(PxVec3(0.05f, 5, 5)), PxTransform(PxVec3(5, 0, 0), PxQuat()));
    for (bool continuous : {true, false})
    {
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0), PxQuat()));
        ball->createShape(PxSphereGeometry(0.25f), *material, 11);
        ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        ball->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, continuous);
        scene->addActor(*ball);
        ball->setLinearVelocity(PxVec3(90, 0, 0)); // 1.5 per step
        Step(20);
        const float x = ball->getGlobalPose().p.x;
        if (continuous)
            EXPECT_LT(x, 5.0f - 0.05f - 0.2f) << "stopped in front of the wall";
        else
            EXPECT_GT(x, 5.0f) << "a discrete body passes through";
        ball->release();
    }
}

// The sweep of a continuous body meets only what the filter shader keeps,
// from the scene's first step on.
TEST_F(PhysXStandIn, AContinuousBodyPassesThroughAWallTheShaderLetsGo)
{
    PxRigidStatic* wall = AddStatic(PxBoxGeometry(PxVec3(0.05f, 5, 5)), PxTransform(PxVec3(5, 0, 0), PxQuat()));
    PxShape* wallShape = nullptr;
    wall->getShapes(&wallShape, 1);
    PxFilterData apart;
    apart.word0 = 1; // on both sides: suppressed
    wallShape->setSimulationFilterData(apart);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(4, 0, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.25f), *material, 11)->setSimulationFilterData(apart);
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    ball->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
    scene->addActor(*ball);
    ball->setLinearVelocity(PxVec3(90, 0, 0)); // 1.5 per step: past the wall in one
    Step();
    EXPECT_GT(ball->getGlobalPose().p.x, 5.25f);
}

// A moving body whose shapes are not all query shapes: queries find the
// query shape where the step left it and never the other.
TEST_F(PhysXStandIn, QueriesSeeOnlyTheQueryShapesOfAMovingBody)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 10, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, PxShapeFlag::eSIMULATION_SHAPE)
        ->setLocalPose(PxTransform(PxVec3(3, 0, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*body);
    Step(10);
    const PxReal y = body->getGlobalPose().p.y;
    ASSERT_LT(y, 9.9f) << "it fell";
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 20, 0), PxVec3(0, -1, 0), 40, hit));
    EXPECT_NEAR(hit.block.position.y, y + 0.5f, 1e-3f);
    EXPECT_FALSE(scene->raycast(PxVec3(3, 20, 0), PxVec3(0, -1, 0), 40, hit)) << "a simulation-only shape";
}

TEST_F(PhysXStandIn, AQueryWhileTheSceneStepsReadsNoBody)
{
    // The step moves the bodies on the dispatcher's thread: a query made
    // before the fetch reads none of them, and finds the shapes where the
    // query before the step found them.
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*ball);
    Step(10);
    const float before = ball->getGlobalPose().p.y + 0.5f;
    ASSERT_NEAR(HeightBelow(*scene, 0), before, 1e-3f);
    for (int i = 0; i < 5; ++i)
    {
        done.done = false;
        done.setContinuation(*scene->getTaskManager(), nullptr);
        ASSERT_TRUE(scene->simulate(1.0f / 60, &done));
        done.removeReference();
        EXPECT_NEAR(HeightBelow(*scene, 0), before, 1e-3f);
        while (!done.done)
            std::this_thread::yield();
        ASSERT_TRUE(scene->fetchResults(true));
    }
    EXPECT_NEAR(HeightBelow(*scene, 0), ball->getGlobalPose().p.y + 0.5f, 1e-3f);
    EXPECT_LT(HeightBelow(*scene, 0), before);
}

TEST_F(PhysXStandIn, ContactsTakeTheMaterialsAsTheyAreWhenTheSceneSteps)
{
    // A ball dropped on a box bounces by the combined restitution. The
    // materials change after the shapes are in the scene; each drop must
    // use the values of its own step.
    PxMaterial* dull = physics->createMaterial(0.5f, 0.5f, 0);
    PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 1);
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *dull, 11);
    scene->addActor(*ground);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0), PxQuat()));
    PxShape* shape = ball->createShape(PxSphereGeometry(0.25f), *dull, 11);
    scene->addActor(*ball);
    // The highest point after the first touch of a drop from 2 m.
    const auto drop = [&] {
        ball->setGlobalPose(PxTransform(PxVec3(0, 2, 0), PxQuat()));
        ball->setLinearVelocity(PxVec3(0, 0, 0));
        ball->setAngularVelocity(PxVec3(0, 0, 0));
        float highest = -1;
        bool touched = false;
        for (int i = 0; i < 150; ++i)
        {
            Step();
            const float y = ball->getGlobalPose().p.y;
            touched = touched || y < 0.3f;
            if (touched)
                highest = std::max(highest, y);
        }
        return highest;
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool bounces;
    };
    const Case cases[] = {
        {"two dull materials", [] {}, false},
        {"the ball's material made bouncy in place",
         [&] {
             dull->setRestitution(1);
             dull->setRestitutionCombineMode(PxCombineMode::eMAX);
         },
         true},
        {"and back", [&] {
             dull->setRestitution(0);
             dull->setRestitutionCombineMode(PxCombineMode::eAVERAGE);
         },
         false},
        {"the ball's shape given the bouncy material", [&] {
             PxMaterial* m = bouncy;
             shape->setMaterials(&m, 1);
         },
         true},
        {"a dull second shape above the bouncy one: contacts name their own shape's material", [&] {
             ball->createShape(PxSphereGeometry(0.25f), *dull, 11)->setLocalPose(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
         },
         true},
    };
    for (const Case& c : cases)
    {
        c.change();
        const float highest = drop();
        if (c.bounces)
            EXPECT_GT(highest, 1.0f) << c.what;
        else
            EXPECT_LT(highest, 0.5f) << c.what;
    }
    dull->release();
    bouncy->release();
}

// A contact slower than the scene's bounce threshold does not bounce, one
// faster does, whatever the restitution: the threshold of the description
// first, then one set on the scene.
TEST_F(PhysXStandIn, OnlyContactsFasterThanTheBounceThresholdBounce)
{
    PxMaterial* bouncy = physics->createMaterial(0.5f, 0.5f, 1);
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    // The ball's upward speed after meeting the ground at `speed`.
    const auto bounce = [&](PxScene& where, float speed) {
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.3f, 0), PxQuat()));
        ball->createShape(PxSphereGeometry(0.25f), *bouncy, 11);
        ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        where.addActor(*ball);
        ball->setLinearVelocity(PxVec3(0, -speed, 0));
        for (int i = 0; i < 30; ++i)
        {
            EXPECT_TRUE(where.simulate(1.0f / 60));
            EXPECT_TRUE(where.fetchResults(true));
        }
        const float vy = ball->getLinearVelocity().y;
        ball->release();
        return vy;
    };
    const struct
    {
        float threshold, speed;
    } cases[] = {{2, 1}, {2, 3}, {0.5f, 1}, {0, 1}, {4, 3}};
    for (const auto& c : cases)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = &dispatcher;
        desc.filterShader = &TestShader;
        desc.bounceThresholdVelocity = c.threshold;
        PxScene* other = physics->createScene(desc);
        ASSERT_NE(other, nullptr);
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *material, 11);
        other->addActor(*ground);
        for (float threshold : {c.threshold, c.speed > c.threshold ? c.speed * 2 : c.speed / 2})
        {
            if (threshold != c.threshold)
                other->setBounceThresholdVelocity(threshold);
            EXPECT_EQ(other->getBounceThresholdVelocity(), threshold);
            const float vy = bounce(*other, c.speed);
            if (c.speed > threshold)
                EXPECT_GT(vy, c.speed / 2) << threshold << " " << c.speed;
            else
                EXPECT_NEAR(vy, 0.0f, 0.1f) << threshold << " " << c.speed;
        }
        ground->release();
        other->release();
    }
    bouncy->release();
}

// Two bodies of several shapes each meet head on: the contact takes the
// restitution of their shapes' materials, as it does for bodies of one.
TEST_F(PhysXStandIn, BodiesOfSeveralShapesBounceByTheirShapesMaterials)
{
    PxMaterial* bouncy = physics->createMaterial(0, 0, 1);
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    PxMaterial* dull = physics->createMaterial(0, 0, 0);
    for (PxMaterial* m : {bouncy, dull})
    {
        PxRigidDynamic* bodies[2];
        for (int i = 0; i < 2; ++i)
        {
            bodies[i] = physics->createRigidDynamic(PxTransform(PxVec3(i == 0 ? -2.0f : 2.0f, 0, 0), PxQuat()));
            for (float y : {-0.5f, 0.5f})
                bodies[i]->createShape(PxSphereGeometry(0.5f), *m, 11)->setLocalPose(PxTransform(PxVec3(0, y, 0), PxQuat()));
            bodies[i]->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
            scene->addActor(*bodies[i]);
        }
        bodies[0]->setLinearVelocity(PxVec3(4, 0, 0));
        Step(60);
        const float apart = bodies[1]->getLinearVelocity().x - bodies[0]->getLinearVelocity().x;
        EXPECT_NEAR(apart, m == bouncy ? 4.0f : 0.0f, 0.5f) << (m == bouncy ? "bouncy" : "dull");
        for (PxRigidDynamic* b : bodies)
            b->release();
    }
    bouncy->release();
    dull->release();
}

TEST_F(PhysXStandIn, DamagedCookedDataGivesNoMeshAndOneReport)
{
    const std::vector<unsigned char> good = CookFloor();
    auto with = [&](size_t offset, uint32_t value) { return WithWord(good, offset, value); };
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut inside the header", std::vector<unsigned char>(good.begin(), good.begin() + 10)},
        {"cut inside the triangles", std::vector<unsigned char>(good.begin(), good.end() - 12)},
        {"bad magic", with(0, 0x12345678)},
        {"unknown version", with(4, 2)},
        {"convex kind", with(8, 2)},
        {"huge vertex count on a short stream", with(12, (1u << 22))},
        {"vertex count past the limit", with(16, 0xFFFFFFFFu)},
        {"index past the vertices", with(20 + 4 * 12, 4)},
        {"vertex not a number", with(20 + 12 + 4, 0x7FC00000u)},
        {"vertex infinite", with(20, 0xFF800000u)},
        {"remap out of range", with(good.size() - 4, 0x80000000u)},
    };
    for (const Case& c : cases)
    {
        errors.messages.clear();
        MemoryIn in(c.bytes);
        EXPECT_EQ(physics->createTriangleMesh(in), nullptr) << c.what;
        EXPECT_EQ(errors.messages.size(), 1u) << c.what;
    }
    MemoryIn in(good);
    PxTriangleMesh* mesh = physics->createTriangleMesh(in);
    ASSERT_NE(mesh, nullptr);
    mesh->release();
    // Counts past the limits (2^22 vertices, 2^23 triangles) are refused from
    // the header alone; at the limits the reader goes on to the vertices.
    const struct
    {
        size_t offset;
        uint32_t count;
        bool readsOn;
    } limits[] = {{12, (1u << 22) + 1, false}, {12, 1u << 22, true}, {16, (1u << 23) + 1, false}, {16, 1u << 23, true}};
    for (const auto& l : limits)
    {
        const std::vector<unsigned char> bytes = with(l.offset, l.count);
        MemoryIn counted(bytes);
        EXPECT_EQ(physics->createTriangleMesh(counted), nullptr);
        EXPECT_EQ(counted.at > 20, l.readsOn) << l.offset << ": " << l.count;
    }
    // The largest source triangle a face index can name is still read.
    const std::vector<unsigned char> largest = with(good.size() - 4, 0x7FFFFFFFu);
    MemoryIn atLimit(largest);
    mesh = physics->createTriangleMesh(atLimit);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTrianglesRemap()[mesh->getNbTriangles() - 1], 0x7FFFFFFFu);
    mesh->release();
    MemoryIn asConvex(good);
    EXPECT_EQ(physics->createConvexMesh(asConvex), nullptr) << "a triangle mesh is no hull";
}

// A description that cannot be read is refused before anything is written:
// no points or triangles, strides shorter than an element, a point that is
// not finite; each with one report.
TEST_F(PhysXStandIn, CookingRefusesDescriptionsItCannotReadWithOneReportAndNoBytes)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const PxVec3 notFinite[] = {{0, 0, 0}, {1, NAN, 0}, {0, 1, 0}};
    const PxU16 triangle[] = {0, 1, 2};
    const PxBoundedData goodPoints{3, sizeof(PxVec3), points};
    const PxBoundedData goodTriangles{1, 6, triangle};
    const struct
    {
        const char* what;
        PxBoundedData points, triangles;
    } cases[] = {{"no points", {0, sizeof(PxVec3), points}, goodTriangles},
                 {"no point data", {3, sizeof(PxVec3), nullptr}, goodTriangles},
                 {"short point stride", {3, 8, points}, goodTriangles},
                 {"a point not finite", {3, sizeof(PxVec3), notFinite}, goodTriangles},
                 {"no triangles", goodPoints, {0, 6, triangle}},
                 {"no triangle data", goodPoints, {1, 6, nullptr}},
                 {"short triangle stride", goodPoints, {1, 4, triangle}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PxTriangleMeshDesc desc;
        desc.points = c.points;
        desc.triangles = c.triangles;
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        MemoryOut out;
        errors.messages.clear();
        EXPECT_FALSE(cooking->cookTriangleMesh(desc, out));
        EXPECT_TRUE(out.bytes.empty());
        EXPECT_EQ(errors.messages.size(), 1u);
    }
    PxTriangleMeshDesc desc;
    desc.points = goodPoints;
    desc.triangles = goodTriangles;
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    MemoryOut out;
    EXPECT_TRUE(cooking->cookTriangleMesh(desc, out)) << "the same mesh, readable";
}

// A cooked hull is its points and nothing else: a stream that claims
// triangles or fewer than four points is refused, four points are enough.
TEST_F(PhysXStandIn, DamagedCookedHullsGiveNoHull)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    PxConvexMeshDesc hull;
    hull.points = {4, sizeof(PxVec3), points};
    MemoryOut out;
    ASSERT_TRUE(cooking->cookConvexMesh(hull, out));
    const std::vector<unsigned char> good = out.bytes;
    auto with = [&](size_t offset, uint32_t value) { return WithWord(good, offset, value); };
    const struct
    {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"three points", with(12, 3)},
        {"no points", with(12, 0)},
        {"a triangle", with(16, 1)},
        {"triangle mesh kind", with(8, 1)},
        {"cut inside the points", std::vector<unsigned char>(good.begin(), good.end() - 4)},
    };
    for (const auto& c : cases)
    {
        errors.messages.clear();
        MemoryIn in(c.bytes);
        EXPECT_EQ(physics->createConvexMesh(in), nullptr) << c.what;
        EXPECT_EQ(errors.messages.size(), 1u) << c.what;
    }
    MemoryIn in(good);
    PxConvexMesh* mesh = physics->createConvexMesh(in);
    ASSERT_NE(mesh, nullptr) << "four points make a hull";
    EXPECT_EQ(mesh->getNbVertices(), 4u);
    mesh->release();
}

// Past its vertex limit a hull keeps its extreme points: a cube's corners
// among points inside it give a hull of the eight corners.
TEST_F(PhysXStandIn, AHullPastItsVertexLimitKeepsItsCorners)
{
    std::vector<PxVec3> points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    for (int i = 0; i < 20; ++i)
        points.emplace_back(0.04f * i - 0.4f, 0.03f * i - 0.3f, 0.5f - 0.05f * i);
    PxConvexMeshDesc hull;
    hull.points = {static_cast<PxU32>(points.size()), sizeof(PxVec3), points.data()};
    hull.vertexLimit = 16;
    MemoryOut out;
    ASSERT_TRUE(cooking->cookConvexMesh(hull, out));
    MemoryIn in(out.bytes);
    PxConvexMesh* mesh = physics->createConvexMesh(in);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbVertices(), 8u);
    for (PxU32 i = 0; i < 8; ++i)
    {
        const PxVec3 v = mesh->getVertices()[i];
        EXPECT_NEAR(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z), 3.0f, 1e-4f) << "a corner: " << i;
    }
    mesh->release();
}

// A cooked mesh of more points and triangles than a stream reads at a time
// comes back whole, each point and corner where it was.
TEST_F(PhysXStandIn, ALargeCookedMeshReadsBackWhole)
{
    const PxU32 side = 130; // 16,900 points, 33,282 triangles
    std::vector<PxVec3> points;
    for (PxU32 z = 0; z < side; ++z)
        for (PxU32 x = 0; x < side; ++x)
            points.emplace_back(float(x), 0.001f * float((x * 7 + z * 3) % 11), float(z));
    std::vector<PxU32> corners;
    for (PxU32 z = 0; z + 1 < side; ++z)
        for (PxU32 x = 0; x + 1 < side; ++x)
        {
            const PxU32 i = z * side + x;
            for (PxU32 c : {i, i + side, i + 1, i + 1, i + side, i + side + 1})
                corners.push_back(c);
        }
    PxTriangleMeshDesc desc;
    desc.points = {static_cast<PxU32>(points.size()), sizeof(PxVec3), points.data()};
    desc.triangles = {static_cast<PxU32>(corners.size() / 3), 3 * sizeof(PxU32), corners.data()};
    MemoryOut out;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, out));
    MemoryIn in(out.bytes);
    PxTriangleMesh* mesh = physics->createTriangleMesh(in);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbVertices(), points.size());
    ASSERT_EQ(mesh->getNbTriangles(), corners.size() / 3);
    EXPECT_EQ(std::memcmp(mesh->getVertices(), points.data(), points.size() * sizeof(PxVec3)), 0);
    const PxU32* read = mesh->getTriangles();
    EXPECT_TRUE(std::equal(corners.begin(), corners.end(), read));
    for (PxU32 t = 0; t < mesh->getNbTriangles(); ++t)
        ASSERT_EQ(mesh->getTrianglesRemap()[t], t) << "no triangle is dropped";
    mesh->release();
}

// A description's own vertex limit is 256: that many points are kept as
// they are, one more makes a hull of 256.
TEST_F(PhysXStandIn, AHullDescriptionKeepsAtMost256PointsByDefault)
{
    for (PxU32 count : {256u, 257u})
    {
        std::vector<PxVec3> points;
        // Points on a sphere: every one is a corner of the hull.
        for (PxU32 i = 0; i < count; ++i)
        {
            const float y = 1 - 2 * (i + 0.5f) / count, r = std::sqrt(1 - y * y), a = 2.3999632f * i;
            points.emplace_back(r * std::cos(a), y, r * std::sin(a));
        }
        PxConvexMeshDesc hull;
        hull.points = {count, sizeof(PxVec3), points.data()};
        MemoryOut out;
        ASSERT_TRUE(cooking->cookConvexMesh(hull, out));
        MemoryIn in(out.bytes);
        PxConvexMesh* mesh = physics->createConvexMesh(in);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getNbVertices(), 256u) << count;
        mesh->release();
    }
}

// Cooked bytes are handed out to be kept and read later, so the stored form
// must not drift: "VCMS", version 1, kind 2 for a hull, vertex count,
// triangle count 0, then the points. Bytes written that way by hand are read
// back as that hull, and cooking writes the same header.
TEST_F(PhysXStandIn, AHullStoredInTheCookedLayoutIsReadBackAndCookingWritesIt)
{
    std::vector<unsigned char> bytes = {'V', 'C', 'M', 'S'};
    const auto word = [&bytes](const void* p) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + 4);
    };
    const PxU32 header[] = {1, 2, 8, 0};
    for (const PxU32& w : header)
        word(&w);
    std::vector<PxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 3.0f : -3.0f);
    for (const PxVec3& c : corners)
        for (const float f : {c.x, c.y, c.z})
            word(&f);
    MemoryIn in(bytes);
    PxConvexMesh* mesh = physics->createConvexMesh(in);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getNbVertices(), 8u);
    for (PxU32 i = 0; i < 8; ++i)
    {
        const PxVec3 v = mesh->getVertices()[i];
        EXPECT_TRUE(v.x == corners[i].x && v.y == corners[i].y && v.z == corners[i].z) << i;
    }
    mesh->release();

    PxConvexMeshDesc hull;
    hull.points = {8, sizeof(PxVec3), corners.data()};
    MemoryOut out;
    ASSERT_TRUE(cooking->cookConvexMesh(hull, out));
    ASSERT_GE(out.bytes.size(), 20u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 20, out.bytes.begin()));
}

// A shape holds one reference on the mesh it stands on, convex or triangle,
// and gives it back when its actor goes.
TEST_F(PhysXStandIn, AShapeHoldsItsMeshUntilItsActorGoes)
{
    std::vector<PxVec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    PxConvexMeshDesc hull;
    hull.points = {8, sizeof(PxVec3), corners.data()};
    MemoryOut out;
    ASSERT_TRUE(cooking->cookConvexMesh(hull, out));
    MemoryIn in(out.bytes);
    PxConvexMesh* convex = physics->createConvexMesh(in);
    PxTriangleMesh* triangles = Floor();
    ASSERT_NE(convex, nullptr);
    ASSERT_NE(triangles, nullptr);
    PxRigidStatic* onConvex = AddStatic(PxConvexMeshGeometry(convex, PxMeshScale()), PxTransform());
    PxRigidStatic* onTriangles = AddStatic(PxTriangleMeshGeometry(triangles, PxMeshScale()), PxTransform());
    EXPECT_EQ(convex->getReferenceCount(), 2u);
    EXPECT_EQ(triangles->getReferenceCount(), 2u);
    onConvex->release();
    EXPECT_EQ(convex->getReferenceCount(), 1u);
    EXPECT_EQ(triangles->getReferenceCount(), 2u);
    onTriangles->release();
    EXPECT_EQ(triangles->getReferenceCount(), 1u);
    convex->release();
    triangles->release();
}

// A ray's hit on a mesh triangle carries (u, v) with
// hit point = (1 - u - v) p0 + u p1 + v p2 over the triangle's corners, also
// on a triangle whose edges are not at right angles.
TEST_F(PhysXStandIn, AMeshHitsBarycentricCoordinatesRebuildTheHitPoint)
{
    // The triangle at the origin, its points moved off it, and the actor moved.
    const struct
    {
        PxVec3 pointsAt, actorAt;
    } placements[] = {{{0, 0, 0}, {0, 0, 0}}, {{3, 1, -2}, {0, 0, 0}}, {{0, 0, 0}, {-5, 0.5f, 4}}};
    auto plus = [](const PxVec3& p, const PxVec3& q) { return PxVec3(p.x + q.x, p.y + q.y, p.z + q.z); };
    for (const auto& at : placements)
    {
        const PxVec3 points[] = {at.pointsAt, plus(at.pointsAt, PxVec3(1, 0, 3)), plus(at.pointsAt, PxVec3(4, 0, 0))};
        PxTriangleMesh* mesh = OneTriangleMesh(points);
        ASSERT_NE(mesh, nullptr);
        PxRigidStatic* actor = AddStatic(PxTriangleMeshGeometry(mesh, PxMeshScale()), PxTransform(at.actorAt, PxQuat()));
        const PxU32* corner = mesh->getTriangles();
        const PxVec3* vertex = mesh->getVertices();
        const PxVec3 shift = plus(at.pointsAt, at.actorAt);
        const PxVec3 origins[] = {{1.5f, 2, 1}, {2.5f, 2, 0.5f}, {0.8f, 2, 1.9f}};
        const PxHitFlags withUV = PxHitFlag::eDEFAULT | PxHitFlag::eUV;
        for (const PxVec3& o : origins)
        {
            PxRaycastBuffer hit;
            ASSERT_TRUE(scene->raycast(plus(o, shift), PxVec3(0, -1, 0), 10, hit, withUV)) << o.x << "," << o.z;
            EXPECT_EQ(hit.block.flags, withUV);
            const PxReal u = hit.block.u, v = hit.block.v, w = 1 - u - v;
            const PxVec3 a = vertex[corner[0]], b = vertex[corner[1]], c = vertex[corner[2]];
            // In the mesh's own frame: the hit less the actor's place.
            EXPECT_NEAR(w * a.x + u * b.x + v * c.x, o.x + at.pointsAt.x, 1e-4f) << o.x << "," << o.z << " " << shift.x;
            EXPECT_NEAR(w * a.z + u * b.z + v * c.z, o.z + at.pointsAt.z, 1e-4f) << o.x << "," << o.z << " " << shift.x;
        }
        actor->release();
        mesh->release();
    }
}

// A hit carries the fields asked for and says so; the others are left at
// their defaults, on a mesh hit, a hit from inside a shape and a single
// geometry's hit alike. The distance orders hits and is always there.
TEST_F(PhysXStandIn, AHitCarriesTheFieldsAskedFor)
{
    const PxVec3 points[] = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 0}};
    PxTriangleMesh* mesh = OneTriangleMesh(points);
    ASSERT_NE(mesh, nullptr);
    AddStatic(PxTriangleMeshGeometry(mesh, PxMeshScale()), PxTransform());
    AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(20, 0, 0), PxQuat()));
    using namespace PxHitFlag;
    // The engine asks by number: 15 for all four, 7 without the coordinates.
    const PxU32 bits[] = {ePOSITION, eDISTANCE, eNORMAL, eUV};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bits[i], 1u << i);
    EXPECT_EQ(PxU32(eDEFAULT), 7u);
    for (PxHitFlags asked : {PxHitFlags(ePOSITION), PxHitFlags(eNORMAL), PxHitFlags(eDISTANCE), PxHitFlags(eUV),
                             PxHitFlags(eDEFAULT | eUV), PxHitFlags(0)})
    {
        SCOPED_TRACE(asked);
        PxRaycastBuffer onMesh, inside;
        ASSERT_TRUE(scene->raycast(PxVec3(1, 2, 1), PxVec3(0, -1, 0), 10, onMesh, asked));
        ASSERT_TRUE(scene->raycast(PxVec3(20, 0, 0), PxVec3(0, -1, 0), 10, inside, asked));
        PxRaycastHit single;
        ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), PxSphereGeometry(1), PxTransform(), 10,
                                           asked, 1, &single),
                  1u);
        for (const PxRaycastHit* hit : {&onMesh.block, &inside.block, &single})
        {
            EXPECT_EQ(hit->flags & ~asked, 0u) << "says only what was asked";
            EXPECT_EQ((hit->flags & ePOSITION) != 0, (asked & ePOSITION) != 0);
            EXPECT_EQ(hit->position.y != 0 || hit->position.x != 0, (asked & ePOSITION) != 0);
            EXPECT_EQ(hit->normal.y != 0, (asked & eNORMAL) != 0);
        }
        EXPECT_NEAR(onMesh.block.distance, 2, 1e-4f);
        EXPECT_NEAR(single.distance, 4, 1e-4f);
        EXPECT_EQ(onMesh.block.u + onMesh.block.v > 0, (asked & eUV) != 0);
        EXPECT_EQ((onMesh.block.flags & eUV) != 0, (asked & eUV) != 0);
        // The mesh alone, as one geometry: the same triangle and coordinates.
        PxRaycastHit alone;
        ASSERT_EQ(PxGeometryQuery::raycast(PxVec3(1, 2, 1), PxVec3(0, -1, 0), PxTriangleMeshGeometry(mesh, PxMeshScale()),
                                           PxTransform(), 10, asked, 1, &alone),
                  1u);
        EXPECT_EQ(alone.faceIndex, onMesh.block.faceIndex);
        EXPECT_EQ(alone.faceIndex, 0u);
        EXPECT_EQ(alone.flags, onMesh.block.flags);
        EXPECT_FLOAT_EQ(alone.u, onMesh.block.u);
        EXPECT_FLOAT_EQ(alone.v, onMesh.block.v);
    }
    mesh->release();
}

// The shapes of one actor never meet each other: a trigger inside its own
// body's solid shape reports nothing.
TEST_F(PhysXStandIn, AnActorsShapesDoNotMeetEachOther)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    body->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), *material,
                      PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    scene->addActor(*body);
    Step(5);
    EXPECT_TRUE(events.triggerStatus.empty());
    EXPECT_TRUE(events.contactEvents.empty());
}

TEST_F(PhysXStandIn, CookingRefusesBadDescriptions)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const PxU16 outOfRange[] = {0, 1, 3};
    const PxU16 degenerate[] = {0, 1, 1};
    MemoryOut out;
    PxTriangleMeshDesc desc;
    desc.points = {3, sizeof(PxVec3), points};
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    desc.triangles = {1, 6, outOfRange};
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, out));
    desc.triangles = {1, 6, degenerate};
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, out));
    PxConvexMeshDesc hull;
    hull.points = {3, sizeof(PxVec3), points};
    EXPECT_FALSE(cooking->cookConvexMesh(hull, out)) << "three points make no hull";
    EXPECT_EQ(errors.messages.size(), 3u);
}
} // namespace

TEST_F(PhysXStandIn, ClothFabricsRefuseBadIndicesAndClothsRestOnSpheresAndCapsules)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const PxU16 bad[] = {0, 1, 7};
    PxClothMeshDesc desc;
    desc.points = {3, sizeof(PxVec3), points};
    desc.triangles = {1, sizeof(bad), bad};
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    const size_t before = errors.messages.size();
    EXPECT_EQ(PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0)), nullptr);
    EXPECT_EQ(errors.messages.size(), before + 1);

    const PxU16 good[] = {0, 1, 2};
    desc.triangles.data = good;
    PxClothFabric* fabric = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0));
    ASSERT_NE(fabric, nullptr);
    // Corners 0 and 1 fixed; corner 2 free, its edges slack so only the
    // colliders hold it.
    const PxClothParticle particles[] = {{points[0], 0}, {points[1], 0}, {points[2], 1}};
    const struct
    {
        const char* name;
        std::vector<PxClothCollisionSphere> spheres;
        bool capsule;
        float restY; // the free particle's height after a second
    } cases[] = {
        {"no collider: falls", {}, false, -4.0f},
        {"a sphere below", {{PxVec3(0, -1, 1), 0.5f}}, false, -0.5f},
        {"two spheres apart: falls between", {{PxVec3(-1, -1, 1), 0.5f}, {PxVec3(1, -1, 1), 0.5f}}, false, -4.0f},
        {"the capsule between them", {{PxVec3(-1, -1, 1), 0.5f}, {PxVec3(1, -1, 1), 0.5f}}, true, -0.5f},
        {"a capsule of one place: a sphere", {{PxVec3(0, -1, 1), 0.5f}, {PxVec3(0, -1, 1), 0.5f}}, true, -0.5f},
        {"a tapered capsule: the radius half way", {{PxVec3(-1, -1, 1), 0.5f}, {PxVec3(1, -1, 1), 1.0f}}, true, -0.25f},
        {"a sphere around a fixed corner does not move it", {{PxVec3(0, -0.2f, 0), 0.5f}}, false, -4.0f},
    };
    EXPECT_EQ(physics->createCloth(PxTransform(), *fabric, nullptr, 0), nullptr) << "no particles, no cloth";
    {
        PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
        ASSERT_NE(cloth, nullptr);
        const PxClothCollisionSphere two[] = {{PxVec3(0, 0, 0), 1}, {PxVec3(1, 0, 0), 1}};
        cloth->setCollisionSpheres(two, 2);
        cloth->addCollisionCapsule(0, 1);
        PxU32 first = 9, second = 9;
        cloth->getCollisionCapsule(1, first, second);
        EXPECT_EQ(first + second, 0u) << "no second capsule";
        cloth->getCollisionCapsule(0, first, second);
        EXPECT_EQ(second, 1u);
        cloth->release();
    }
    for (const auto& c : cases)
    {
        PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
        ASSERT_NE(cloth, nullptr);
        cloth->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, PxClothStretchConfig{0, 1, 1, 1});
        cloth->setCollisionSpheres(c.spheres.data(), static_cast<PxU32>(c.spheres.size()));
        if (c.capsule)
            cloth->addCollisionCapsule(0, 1);
        scene->addActor(*cloth);
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 1u);
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC),
                  0u);
        for (int i = 0; i < 60; ++i)
        {
            ASSERT_TRUE(scene->simulate(1.0f / 60));
            ASSERT_TRUE(scene->fetchResults(true));
        }
        PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(cloth->lockParticleData(PxClothParticleDataFlag::eREAD), nullptr) << "locked once";
        const float y = data->particles[2].pos.y;
        EXPECT_EQ(data->particles[0].pos.y, 0.0f) << c.name << ": fixed";
        data->unlock();
        if (c.restY > -1)
            EXPECT_NEAR(y, c.restY, 0.02f) << c.name;
        else
            EXPECT_LT(y, c.restY) << c.name;
        EXPECT_NEAR(cloth->getWorldBounds(1).minimum.y, y, 1e-5f) << c.name;
        EXPECT_NEAR(cloth->getWorldBounds(1).maximum.y, 0.0f, 1e-5f) << c.name << ": the fixed corners are highest";
        EXPECT_NEAR(cloth->getWorldBounds(2).maximum.y, -y / 2, 1e-4f) << c.name << ": inflated about the centre";
        cloth->release();
        EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 0u);
    }
    fabric->release();
}

// A fabric needs points and whole triangles to read: each part missing or
// too narrow is refused on its own, with one report.
TEST_F(PhysXStandIn, AFabricRefusesEachMissingOrNarrowPartOfItsMesh)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const PxU16 small[] = {0, 1, 2};
    const PxU32 wide[] = {0, 1, 2};
    auto good = [&] {
        PxClothMeshDesc d;
        d.points = {3, sizeof(PxVec3), points};
        d.triangles = {1, sizeof(small), small};
        d.flags = PxMeshFlag::e16_BIT_INDICES;
        return d;
    };
    using Change = std::function<void(PxClothMeshDesc&)>;
    const struct
    {
        const char* name;
        Change change;
        bool made;
    } cases[] = {
        {"the good one", [](PxClothMeshDesc&) {}, true},
        {"32-bit indices", [&](PxClothMeshDesc& d) { d.flags = 0, d.triangles = {1, sizeof(wide), wide}; }, true},
        {"no points", [](PxClothMeshDesc& d) { d.points.count = 0; }, false},
        {"points without data", [](PxClothMeshDesc& d) { d.points.data = nullptr; }, false},
        {"points closer than a vector", [](PxClothMeshDesc& d) { d.points.stride = sizeof(PxVec3) - 1; }, false},
        {"no triangles", [](PxClothMeshDesc& d) { d.triangles.count = 0; }, false},
        {"triangles without data", [](PxClothMeshDesc& d) { d.triangles.data = nullptr; }, false},
        {"16-bit triangles closer than three indices", [](PxClothMeshDesc& d) { d.triangles.stride = 5; }, false},
        {"32-bit triangles closer than three indices",
         [&](PxClothMeshDesc& d) { d.flags = 0, d.triangles = {1, sizeof(wide) - 1, wide}; }, false},
    };
    for (const auto& c : cases)
    {
        PxClothMeshDesc desc = good();
        c.change(desc);
        const size_t before = errors.messages.size();
        PxClothFabric* fabric = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0));
        EXPECT_EQ(fabric != nullptr, c.made) << c.name;
        EXPECT_EQ(errors.messages.size(), before + (c.made ? 0 : 1)) << c.name;
        if (fabric != nullptr)
        {
            EXPECT_EQ(fabric->getNbParticles(), 3u) << c.name;
            fabric->release();
        }
    }
}

// What the engine gives a cloth reads back as given, each setting on its
// own; stretch settings go to their own phase only.
TEST_F(PhysXStandIn, AClothReadsBackEachSettingItWasGiven)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    PxClothFabric* fabric = OneTriangleFabric(points, sizeof(PxVec3));
    ASSERT_NE(fabric, nullptr);
    const PxClothParticle particles[] = {{points[0], 0}, {points[1], 1}, {points[2], 1}};
    PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->getNbParticles(), 3u);

    // Particles written while locked are the cloth's once unlocked; an
    // unlocked cloth can be locked again.
    for (int round = 0; round < 2; ++round)
    {
        PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eWRITE);
        ASSERT_NE(data, nullptr) << round;
        EXPECT_EQ(data->particles[2].pos.z, round == 0 ? 1.0f : 4.0f);
        data->particles[2].pos.z = 4;
        data->previousParticles[2].pos.z = 4;
        data->unlock();
    }
    // Current and previous particles given apart, each kept on its own.
    const PxClothParticle moved[] = {{points[0], 0}, {PxVec3(2, 0, 0), 1}, {PxVec3(0, 0, 3), 1}};
    cloth->setParticles(moved, nullptr);
    {
        PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->particles[1].pos.x, 2.0f);
        EXPECT_EQ(data->particles[2].pos.z, 3.0f);
        EXPECT_EQ(data->previousParticles[2].pos.z, 4.0f) << "kept";
        data->unlock();
    }
    cloth->setParticles(nullptr, particles);
    {
        PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->particles[2].pos.z, 3.0f) << "kept";
        EXPECT_EQ(data->previousParticles[2].pos.z, 1.0f);
        data->unlock();
    }

    const PxClothStretchConfig bending{0.25f, 0.5f, 0.75f, 2};
    cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, bending);
    cloth->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, PxClothStretchConfig{0.125f, 1, 1, 1});
    cloth->setStretchConfig(PxClothFabricPhaseType::eHORIZONTAL, PxClothStretchConfig{0.375f, 1, 1, 1});
    const PxClothStretchConfig read = cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    EXPECT_EQ(read.stiffness, 0.25f);
    EXPECT_EQ(read.stiffnessMultiplier, 0.5f);
    EXPECT_EQ(read.compressionLimit, 0.75f);
    EXPECT_EQ(read.stretchLimit, 2.0f);
    EXPECT_EQ(cloth->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness, 0.125f);
    EXPECT_EQ(cloth->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).stiffness, 0.375f);
    EXPECT_EQ(cloth->getStretchConfig(PxClothFabricPhaseType::eSHEARING).stiffness, 1.0f) << "untouched";

    cloth->setTetherConfig(PxClothTetherConfig(0, 1.5f));
    EXPECT_EQ(cloth->getTetherConfig().stiffness, 0.0f);
    EXPECT_EQ(cloth->getTetherConfig().stretchLimit, 1.5f);
    cloth->setDampingCoefficient(PxVec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(cloth->getDampingCoefficient().x, 0.1f);
    EXPECT_EQ(cloth->getDampingCoefficient().y, 0.2f);
    EXPECT_EQ(cloth->getDampingCoefficient().z, 0.3f);
    cloth->setInertiaScale(0.5f);
    cloth->setFrictionCoefficient(0.25f);
    cloth->setCollisionMassScale(3);
    cloth->setSolverFrequency(120);
    cloth->setSleepLinearVelocity(0.75f);
    EXPECT_EQ(cloth->getInertiaScale(), 0.5f);
    EXPECT_EQ(cloth->getFrictionCoefficient(), 0.25f);
    EXPECT_EQ(cloth->getCollisionMassScale(), 3.0f);
    EXPECT_EQ(cloth->getSolverFrequency(), 120.0f);
    EXPECT_EQ(cloth->getSleepLinearVelocity(), 0.75f);

    EXPECT_EQ(cloth->getClothFlags(), 0u);
    cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, true);
    cloth->setClothFlag(PxClothFlag::eSCENE_COLLISION, true);
    EXPECT_EQ(cloth->getClothFlags(), PxU32(PxClothFlag::eSWEPT_CONTACT | PxClothFlag::eSCENE_COLLISION));
    cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, false);
    EXPECT_EQ(cloth->getClothFlags(), PxU32(PxClothFlag::eSCENE_COLLISION));

    // One virtual particle per triangle, weights a third each.
    const PxU32 indices[] = {0, 1, 2, 0, 2, 1, 0, 0};
    const PxVec3 weights[] = {{1.0f / 3, 1.0f / 3, 1.0f / 3}, {0.5f, 0.25f, 0.25f}};
    cloth->setVirtualParticles(2, indices, 2, weights);
    ASSERT_EQ(cloth->getNbVirtualParticles(), 2u);
    ASSERT_EQ(cloth->getNbVirtualParticleWeights(), 2u);
    PxU32 outIndices[8] = {};
    PxVec3 outWeights[2];
    cloth->getVirtualParticles(outIndices);
    cloth->getVirtualParticleWeights(outWeights);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(outIndices[i], indices[i]) << i;
    EXPECT_EQ(outWeights[1].x, 0.5f);
    EXPECT_EQ(outWeights[1].z, 0.25f);
    cloth->setVirtualParticles(0, nullptr, 0, nullptr);
    EXPECT_EQ(cloth->getNbVirtualParticles(), 0u);
    EXPECT_EQ(cloth->getNbVirtualParticleWeights(), 0u);

    // Constraints: one per particle while set, none once removed.
    const PxClothParticleSeparationConstraint separation[] = {{points[0], 0}, {points[1], 0.5f}, {points[2], 0.5f}};
    EXPECT_EQ(cloth->getNbSeparationConstraints(), 0u);
    cloth->setSeparationConstraints(separation);
    EXPECT_EQ(cloth->getNbSeparationConstraints(), 3u);
    cloth->setSeparationConstraints(nullptr);
    EXPECT_EQ(cloth->getNbSeparationConstraints(), 0u);
    EXPECT_EQ(cloth->getNbMotionConstraints(), 0u);
    cloth->setMotionConstraints(separation);
    EXPECT_EQ(cloth->getNbMotionConstraints(), 3u);

    // Spheres read back; capsules between them count, until a sphere goes.
    const PxClothCollisionSphere spheres[] = {{PxVec3(1, 2, 3), 0.5f}, {PxVec3(4, 5, 6), 0.25f}};
    cloth->setCollisionSpheres(spheres, 2);
    cloth->addCollisionCapsule(0, 1);
    cloth->addCollisionCapsule(1, 2);
    ASSERT_EQ(cloth->getNbCollisionSpheres(), 2u);
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 1u);
    PxClothCollisionSphere outSpheres[2];
    cloth->getCollisionSpheres(outSpheres);
    EXPECT_EQ(outSpheres[1].pos.y, 5.0f);
    EXPECT_EQ(outSpheres[1].radius, 0.25f);
    cloth->setCollisionSpheres(spheres, 1);
    EXPECT_EQ(cloth->getNbCollisionSpheres(), 1u);
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 0u);
    cloth->release();
    fabric->release();
}

// The free corner of a one-triangle cloth under each per-particle rule: the
// two other corners are fixed and the edges slack, so only the rule moves it.
TEST_F(PhysXStandIn, AClothParticleKeepsToItsConstraintsPoseAndDamping)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    PxClothFabric* fabric = OneTriangleFabric(points, sizeof(PxVec3));
    ASSERT_NE(fabric, nullptr);
    const PxClothParticle particles[] = {{points[0], 0}, {points[1], 0}, {points[2], 1}};
    using Setup = std::function<void(PxCloth&)>;
    const auto QuarterTurnZ = [] { return PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, std::sqrt(0.5f), std::sqrt(0.5f))); };
    auto motion = [&](float radius) {
        return [&points, radius](PxCloth& c) {
            const PxClothParticleMotionConstraint m[] = {{points[0], 0}, {points[1], 0}, {points[2], radius}};
            c.setMotionConstraints(m);
        };
    };
    const struct
    {
        const char* name;
        Setup setup;
        int steps;
        PxVec3 expected; // the free corner in world space
        float tolerance;
    } cases[] = {
        // Free fall over n steps of h: y = -g h^2 n (n + 1) / 2.
        {"nothing: free fall", [](PxCloth&) {}, 60, {0, -9.81f / 3600 * 1830, 1}, 1e-3f},
        {"gravity off stays", [](PxCloth& c) { c.setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true); }, 60, {0, 0, 1},
         0},
        {"inside a wide motion sphere: untouched", motion(10), 10, {0, -9.81f / 3600 * 55, 1}, 1e-4f},
        {"a motion sphere holds it at its radius", motion(0.5f), 60, {0, -0.5f, 1}, 1e-4f},
        {"a negative radius pins it", motion(-1), 60, {0, 0, 1}, 0},
        {"motion constraints removed", [&](PxCloth& c) { motion(0.5f)(c), c.setMotionConstraints(nullptr); }, 60,
         {0, -9.81f / 3600 * 1830, 1}, 1e-3f},
        {"a separation sphere below holds it on its surface",
         [&](PxCloth& c) {
             const PxClothParticleSeparationConstraint s[] = {{points[0], 0}, {points[1], 0}, {PxVec3(0, -1, 1), 0.5f}};
             c.setSeparationConstraints(s);
         },
         60, {0, -0.5f, 1}, 0.02f},
        {"previous positions behind it give it their velocity",
         [&](PxCloth& c) {
             c.setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
             const PxClothParticle previous[] = {particles[0], particles[1], {PxVec3(-0.1f, 0, 1), 1}};
             c.setParticles(nullptr, previous);
         },
         2, {0.2f, 0, 1}, 1e-5f},
        {"a motion sphere holds a moving particle on the side it went",
         [&](PxCloth& c) {
             c.setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
             const PxClothParticle previous[] = {particles[0], particles[1], {PxVec3(-0.1f, 0, 1), 1}};
             c.setParticles(nullptr, previous);
             motion(0.15f)(c);
         },
         2, {0.15f, 0, 1}, 1e-5f},
        {"full damping: every step starts at rest",
         [](PxCloth& c) { c.setDampingCoefficient(PxVec3(1, 1, 1)); }, 60, {0, -9.81f / 3600 * 60, 1}, 1e-4f},
        // The frame moves +2 on x; the particle keeps its place by the
        // inertia scale and goes with the frame by the rest.
        {"inertia 0 goes with the frame",
         [](PxCloth& c) {
             c.setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
             c.setInertiaScale(0);
             c.setTargetPose(PxTransform(PxVec3(2, 0, 0), PxQuat()));
         },
         1, {2, 0, 1}, 1e-5f},
        {"inertia 1 stays in the world",
         [](PxCloth& c) {
             c.setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
             c.setTargetPose(PxTransform(PxVec3(2, 0, 0), PxQuat()));
         },
         1, {0, 0, 1}, 1e-5f},
        {"inertia 0.25 lags a quarter",
         [](PxCloth& c) {
             c.setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
             c.setInertiaScale(0.25f);
             c.setTargetPose(PxTransform(PxVec3(2, 0, 0), PxQuat()));
         },
         1, {1.5f, 0, 1}, 1e-5f},
        // Turned a quarter about z, the cloth's own -y is the world's +x:
        // gravity still pulls down the world, and a motion sphere given in
        // the cloth's frame holds it below its centre in the world.
        {"a turned cloth falls down the world", [&](PxCloth& c) { c.setGlobalPose(QuarterTurnZ()); }, 60,
         {0, -9.81f / 3600 * 1830, 1}, 1e-3f},
        {"a turned cloth's motion sphere holds it below",
         [&](PxCloth& c) { c.setGlobalPose(QuarterTurnZ()), motion(0.5f)(c); }, 60, {0, -0.5f, 1}, 1e-4f},
    };
    for (const auto& c : cases)
    {
        PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
        ASSERT_NE(cloth, nullptr);
        cloth->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, PxClothStretchConfig{0, 1, 1, 1});
        c.setup(*cloth);
        for (int i = 0; i < c.steps; ++i)
            cloth->step(1.0f / 60, PxVec3(0, -9.81f, 0));
        PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(data, nullptr);
        const PxVec3 world = cloth->getGlobalPose().transformPoint(data->particles[2].pos);
        data->unlock();
        EXPECT_NEAR(world.x, c.expected.x, c.tolerance) << c.name;
        EXPECT_NEAR(world.y, c.expected.y, c.tolerance) << c.name;
        EXPECT_NEAR(world.z, c.expected.z, c.tolerance) << c.name;
        cloth->release();
    }
    // The constraints read back as given, and not at all once removed.
    PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
    PxClothParticleMotionConstraint out[3];
    EXPECT_FALSE(cloth->getMotionConstraints(out));
    motion(0.75f)(*cloth);
    ASSERT_TRUE(cloth->getMotionConstraints(out));
    EXPECT_EQ(out[2].radius, 0.75f);
    EXPECT_EQ(out[2].pos.z, 1.0f);
    cloth->setMotionConstraints(nullptr);
    EXPECT_FALSE(cloth->getMotionConstraints(out));
    // A step of no time moves nothing, whatever velocity the particles have.
    const PxClothParticle behind[] = {particles[0], particles[1], {PxVec3(-0.1f, 0, 1), 1}};
    cloth->setParticles(nullptr, behind);
    for (float dt : {0.0f, -1.0f, std::nanf("")})
        cloth->step(dt, PxVec3(0, -9.81f, 0));
    PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->particles[2].pos.x, 0.0f);
    EXPECT_EQ(data->particles[2].pos.y, 0.0f);
    data->unlock();
    cloth->release();
    fabric->release();
}

namespace
{
// The batch query's pre-filter: a ray whose word 0 equals the shape's word 0
// passes through it.
PxQueryHitType::Enum SkipSameWord0(PxFilterData query, PxFilterData shape, const void*, PxU32, PxHitFlags&)
{
    return query.word0 != 0 && query.word0 == shape.word0 ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
}
} // namespace

// Each wheel keeps the settings given to it; a wheel number past the wheels
// changes nothing and reads the first wheel's data, no filter data, and a
// disabled wheel.
TEST(PhysXWheels, AWheelNumberPastTheWheelsReadsTheFirstAndWritesNothing)
{
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(2);
    for (PxU32 i = 0; i < 2; ++i)
    {
        wheels->setWheelData(i, PxVehicleWheelData{0.25f + float(i)});
        PxVehicleSuspensionData s;
        s.mSpringStrength = 100.0f + float(i);
        wheels->setSuspensionData(i, s);
        wheels->setSceneQueryFilterData(i, PxFilterData{7 + i, 0, 0, 0});
        wheels->setSuspForceAppPointOffset(i, PxVec3(0, -0.5f - float(i), 0));
        wheels->setTireForceAppPointOffset(i, PxVec3(0, -0.75f - float(i), 0));
        wheels->setSuspTravelDirection(i, PxVec3(0.6f * float(i), -0.8f - 0.2f * float(1 - i), 0));
    }
    for (PxU32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(wheels->wheel(i).suspensionForcePoint.y, -0.5f - float(i)) << "each wheel keeps its own";
        EXPECT_EQ(wheels->wheel(i).tireForcePoint.y, -0.75f - float(i));
        EXPECT_EQ(wheels->wheel(i).travelDirection.x, 0.6f * float(i));
    }
    for (PxU32 past : {2u, 9u})
    {
        SCOPED_TRACE(past);
        wheels->setWheelData(past, PxVehicleWheelData{5});
        PxVehicleSuspensionData s;
        s.mSpringStrength = 5;
        wheels->setSuspensionData(past, s);
        wheels->setSceneQueryFilterData(past, PxFilterData{5, 0, 0, 0});
        wheels->setWheelCentreOffset(past, PxVec3(5, 5, 5));
        wheels->setSuspForceAppPointOffset(past, PxVec3(5, 5, 5));
        wheels->setTireForceAppPointOffset(past, PxVec3(5, 5, 5));
        wheels->setSuspTravelDirection(past, PxVec3(5, 5, 5));
        wheels->disableWheel(past);
        EXPECT_EQ(wheels->getWheelData(past).mRadius, 0.25f);
        EXPECT_EQ(wheels->getSuspensionData(past).mSpringStrength, 100.0f);
        EXPECT_EQ(wheels->getSceneQueryFilterData(past).word0, 0u);
        EXPECT_TRUE(wheels->getIsWheelDisabled(past));
        for (PxU32 i = 0; i < 2; ++i)
        {
            EXPECT_EQ(wheels->getWheelData(i).mRadius, 0.25f + float(i));
            EXPECT_EQ(wheels->getSuspensionData(i).mSpringStrength, 100.0f + float(i));
            EXPECT_EQ(wheels->getSceneQueryFilterData(i).word0, 7 + i);
            EXPECT_FALSE(wheels->getIsWheelDisabled(i));
            EXPECT_EQ(wheels->wheel(i).centreOffset.x, 0.0f);
            EXPECT_EQ(wheels->wheel(i).suspensionForcePoint.y, -0.5f - float(i));
            EXPECT_EQ(wheels->wheel(i).tireForcePoint.y, -0.75f - float(i));
            EXPECT_EQ(wheels->wheel(i).travelDirection.x, 0.6f * float(i));
        }
    }
    wheels->free();
}

TEST_F(PhysXStandIn, WheelRaysGoThroughThePreFilterAndGiveTheWheelResults)
{
    const PxSphereGeometry ground(1);
    AddStatic(ground, PxTransform(PxVec3(0, -1, 0), PxQuat()));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
    PxShape* chassis = body->createShape(PxSphereGeometry(0.4f), *material, 11);
    chassis->setQueryFilterData(PxFilterData{7, 0, 0, 0});
    scene->addActor(*body);

    // Wheel 0 under the body, its ray starting inside it; wheel 1 off the
    // ground's side; wheel 2 disabled.
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(3);
    for (PxU32 i = 0; i < 3; ++i)
    {
        wheels->setWheelData(i, PxVehicleWheelData{0.25f});
        PxVehicleSuspensionData s;
        s.mMaxCompression = 0.1f;
        s.mMaxDroop = 0.3f;
        s.mSpringStrength = 100;
        wheels->setSuspensionData(i, s);
        wheels->setSceneQueryFilterData(i, PxFilterData{7, 0, 0, 0});
    }
    wheels->setWheelCentreOffset(0, PxVec3(0, -0.3f, 0));
    wheels->setWheelCentreOffset(1, PxVec3(3, -0.3f, 0));
    wheels->disableWheel(2);
    PxVehicleWheels* vehicle = PxVehicleWheels::create(*physics, *body, *wheels);
    wheels->free();
    ASSERT_NE(vehicle, nullptr);

    PxRaycastQueryResult results[2];
    PxRaycastHit hits[2];
    PxBatchQueryDesc desc;
    desc.maxRaycastsPerExecute = 2;
    desc.userRaycastResultBuffer = results;
    desc.userRaycastHitBuffer = hits;
    desc.raycastHitBufferSize = 1;
    EXPECT_EQ(PxCreateBatchQuery(*scene, desc), nullptr) << "fewer hits than rays";
    desc.raycastHitBufferSize = 2;
    desc.preFilterShader = &SkipSameWord0;
    PxBatchQuery* query = PxCreateBatchQuery(*scene, desc);
    ASSERT_NE(query, nullptr);
    PxVehicleDrivableSurfaceToTireFrictionPairs* friction = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    ASSERT_NE(friction, nullptr);
    EXPECT_EQ(friction->getTypePairFriction(0, 0), 1.0f);

    PxWheelQueryResult wheelResults[3];
    PxVehicleWheelQueryResult perVehicle{wheelResults, 3};
    auto update = [&](PxU32 room) {
        PxVehicleSuspensionRaycasts(query, 1, &vehicle, room, results);
        PxVehicleUpdates(1.0f / 60, PxVec3(0, -9.81f, 0), *friction, 1, &vehicle, &perVehicle);
    };
    update(2);
    EXPECT_EQ(query->getNbResults(), 2u) << "one ray per enabled wheel";
    // Wheel 0: the ray starts at y = 0.3, passes the body and meets the
    // ground at y = 0; the wheel's rest centre is at 0.2, its bottom at -0.05.
    ASSERT_FALSE(wheelResults[0].isInAir);
    ASSERT_NE(wheelResults[0].tireContactShape, nullptr);
    EXPECT_NE(wheelResults[0].tireContactShape, chassis);
    EXPECT_EQ(wheelResults[0].tireContactActor, wheelResults[0].tireContactShape->getActor());
    EXPECT_NEAR(wheelResults[0].tireContactPoint.y, 0.0f, 1e-4f);
    EXPECT_NEAR(wheelResults[0].suspJounce, 0.05f, 1e-4f);
    EXPECT_NEAR(wheelResults[0].suspSpringForce, 5.0f, 1e-3f);
    EXPECT_NEAR(wheelResults[0].suspLineLength, 0.65f, 1e-5f);
    EXPECT_NEAR(wheelResults[0].suspLineStart.y, 0.3f, 1e-5f);
    EXPECT_NEAR(wheelResults[0].suspLineDir.y, -1.0f, 1e-5f);
    EXPECT_NEAR(wheelResults[0].tireContactNormal.y, 1.0f, 1e-4f) << "the ground's top faces up";
    EXPECT_EQ(wheelResults[0].tireSurfaceMaterial, material) << "the ground's material";
    EXPECT_NEAR(wheelResults[1].suspLineStart.x, 3.0f, 1e-5f);
    EXPECT_EQ(wheelResults[1].tireContactShape, nullptr);
    EXPECT_EQ(wheelResults[1].tireSurfaceMaterial, nullptr);
    EXPECT_TRUE(wheelResults[1].isInAir);
    EXPECT_NEAR(wheelResults[1].suspJounce, -0.3f, 1e-5f) << "an airborne wheel hangs at full droop";
    EXPECT_TRUE(wheelResults[2].isInAir);

    // Once the pre-filter no longer lets the body through, the ray stops
    // inside it at once.
    vehicle->getWheelsSimData().setSceneQueryFilterData(0, PxFilterData{8, 0, 0, 0});
    update(2);
    EXPECT_EQ(wheelResults[0].tireContactShape, chassis);
    // A vehicle whose rays do not fit the results casts none: all in air.
    update(1);
    EXPECT_TRUE(wheelResults[0].isInAir);
    // Results fill only the room given: the wheels past it are not written.
    PxWheelQueryResult roomForTwo[3];
    roomForTwo[2].suspLineLength = 123;
    PxVehicleWheelQueryResult twoOfThree{roomForTwo, 2};
    PxVehicleUpdates(1.0f / 60, PxVec3(0, -9.81f, 0), *friction, 1, &vehicle, &twoOfThree);
    EXPECT_NEAR(roomForTwo[1].suspLineStart.x, 3.0f, 1e-5f);
    EXPECT_EQ(roomForTwo[2].suspLineLength, 123.0f);
    // A wheel's centre is given from the centre of mass: moving the centre
    // moves the ray's start with it.
    body->setCMassLocalPose(PxTransform(PxVec3(0.5f, 0.1f, 0), PxQuat()));
    PxVehicleUpdates(1.0f / 60, PxVec3(0, -9.81f, 0), *friction, 1, &vehicle, &twoOfThree);
    EXPECT_NEAR(roomForTwo[0].suspLineStart.y, 0.4f, 1e-5f);
    EXPECT_NEAR(roomForTwo[1].suspLineStart.x, 3.5f, 1e-5f);

    friction->release();
    query->release();
    vehicle->release();
}

// A turned body casts its wheel's ray from the wheel centre turned with it
// and along its turned travel direction: the tyre meets the ground where
// that line does. A travel direction of no length is straight down the body.
TEST_F(PhysXStandIn, ATurnedBodysWheelRayRunsFromAndAlongTheTurnedWheel)
{
    AddStatic(PxBoxGeometry(PxVec3(20, 1, 20)), PxTransform(PxVec3(0, -1, 0), PxQuat()));
    // 30 degrees about (1, 1, 1): every component of the turn counts.
    const float h = std::sin(15.0f * 3.14159265f / 180.0f) / std::sqrt(3.0f);
    const float s15 = std::sin(15.0f * 3.14159265f / 180.0f), c15 = std::cos(15.0f * 3.14159265f / 180.0f);
    const struct
    {
        const char* what;
        PxQuat turn;
        PxVec3 at, travel, along;
    } cases[] = {
        {"turned", PxQuat(h, h, h, std::cos(15.0f * 3.14159265f / 180.0f)), PxVec3(0.2f, 0.6f, -0.1f),
         PxVec3(0.1f, -1.0f, 0.2f), PxVec3(0.1f, -1.0f, 0.2f)},
        {"no travel direction", PxQuat(), PxVec3(6, 0.6f, 0), PxVec3(0, 0, 0), PxVec3(0, -1, 0)},
        // About (1, 2, 3): no two components of the turn alike.
        {"turned about a lopsided axis",
         PxQuat(s15 / std::sqrt(14.0f), 2 * s15 / std::sqrt(14.0f), 3 * s15 / std::sqrt(14.0f), c15),
         PxVec3(-3, 0.6f, 2), PxVec3(0.1f, -1.0f, 0.2f), PxVec3(0.1f, -1.0f, 0.2f)},
    };
    const PxVec3 offset(0.4f, -0.2f, 0.3f);
    for (const auto& k : cases)
    {
        const PxQuat turn = k.turn;
        const PxVec3 at = k.at;
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at, turn));
        PxShape* chassis = body->createShape(PxSphereGeometry(0.2f), *material, 11);
        chassis->setQueryFilterData(PxFilterData{7, 0, 0, 0});
        scene->addActor(*body);
        PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(1);
        wheels->setWheelData(0, PxVehicleWheelData{0.25f});
        PxVehicleSuspensionData suspension;
        suspension.mMaxCompression = 0.3f;
        suspension.mMaxDroop = 1.0f;
        suspension.mSpringStrength = 100;
        wheels->setSuspensionData(0, suspension);
        wheels->setSceneQueryFilterData(0, PxFilterData{7, 0, 0, 0});
        wheels->setWheelCentreOffset(0, offset);
        wheels->setSuspTravelDirection(0, k.travel);
        PxVehicleWheels* vehicle = PxVehicleWheels::create(*physics, *body, *wheels);
        wheels->free();
        ASSERT_NE(vehicle, nullptr);
        PxRaycastQueryResult results[1];
        PxRaycastHit hits[1];
        PxBatchQueryDesc desc;
        desc.maxRaycastsPerExecute = 1;
        desc.userRaycastResultBuffer = results;
        desc.userRaycastHitBuffer = hits;
        desc.raycastHitBufferSize = 1;
        desc.preFilterShader = &SkipSameWord0;
        PxBatchQuery* query = PxCreateBatchQuery(*scene, desc);
        ASSERT_NE(query, nullptr);
        PxVehicleDrivableSurfaceToTireFrictionPairs* friction =
            PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
        PxWheelQueryResult wheel[1];
        PxVehicleWheelQueryResult perVehicle{wheel, 1};
        PxVehicleSuspensionRaycasts(query, 1, &vehicle, 1, results);
        PxVehicleUpdates(1.0f / 60, PxVec3(0, -9.81f, 0), *friction, 1, &vehicle, &perVehicle);

        // The rotation written out: v' = v + 2w (u x v) + 2 u x (u x v).
        auto rotate = [&](const PxVec3& v)
        {
            const float ux = turn.x, uy = turn.y, uz = turn.z, w = turn.w;
            const float cx = uy * v.z - uz * v.y, cy = uz * v.x - ux * v.z, cz = ux * v.y - uy * v.x;
            const float dx = uy * cz - uz * cy, dy = uz * cx - ux * cz, dz = ux * cy - uy * cx;
            return PxVec3(v.x + 2 * (w * cx + dx), v.y + 2 * (w * cy + dy), v.z + 2 * (w * cz + dz));
        };
        const PxVec3 c = rotate(offset), d = rotate(k.along);
        const PxVec3 centre(at.x + c.x, at.y + c.y, at.z + c.z);
        const float s = -centre.y / d.y;
        ASSERT_FALSE(wheel[0].isInAir) << k.what;
        EXPECT_NEAR(wheel[0].tireContactPoint.x, centre.x + s * d.x, 1e-3f) << k.what;
        EXPECT_NEAR(wheel[0].tireContactPoint.y, 0.0f, 1e-3f) << k.what;
        EXPECT_NEAR(wheel[0].tireContactPoint.z, centre.z + s * d.z, 1e-3f) << k.what;
        friction->release();
        query->release();
        vehicle->release();
        body->release();
    }
}

// A batch query takes the rays its buffers have room for and drops the
// rest; the results come in queue order.
TEST_F(PhysXStandIn, ABatchQueryDropsTheRaysBeyondItsRoom)
{
    AddStatic(PxBoxGeometry(PxVec3(20, 1, 20)), PxTransform(PxVec3(0, -1, 0), PxQuat()));
    PxRaycastQueryResult results[3];
    PxRaycastHit hits[3];
    PxBatchQueryDesc desc;
    desc.maxRaycastsPerExecute = 2;
    desc.userRaycastResultBuffer = results;
    desc.userRaycastHitBuffer = hits;
    desc.raycastHitBufferSize = 2;
    PxBatchQuery* query = PxCreateBatchQuery(*scene, desc);
    ASSERT_NE(query, nullptr);
    int tags[3] = {};
    results[2].userData = &tags[0];
    query->raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), 10, PxFilterData(), &tags[0]);
    query->raycast(PxVec3(0, 5, 0), PxVec3(0, 1, 0), 10, PxFilterData(), &tags[1]);
    query->raycast(PxVec3(1, 5, 0), PxVec3(0, -1, 0), 10, PxFilterData(), &tags[2]);
    query->execute();
    EXPECT_EQ(query->getNbResults(), 2u);
    EXPECT_EQ(results[0].userData, &tags[0]);
    EXPECT_TRUE(results[0].hasBlock);
    EXPECT_NEAR(results[0].block.distance, 5.0f, 1e-4f);
    EXPECT_EQ(results[1].userData, &tags[1]);
    EXPECT_FALSE(results[1].hasBlock) << "the second ray points away";
    EXPECT_EQ(results[2].userData, &tags[0]) << "no room: the third ray is dropped";
    EXPECT_FALSE(results[2].hasBlock);
    query->release();
}

TEST_F(PhysXStandIn, AKinematicBodyReachesItsTargetInOneStepAndOnlyThen)
{
    PxRigidDynamic* driven = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    driven->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, 11);
    driven->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*driven);
    PxRigidDynamic* idle = physics->createRigidDynamic(PxTransform(PxVec3(20, 5, 0), PxQuat()));
    idle->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material, 11);
    idle->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*idle);

    driven->setKinematicTarget(PxTransform(PxVec3(3, 2, 1), PxQuat()));
    Step();
    const PxVec3 p = driven->getGlobalPose().p;
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    PxTransform target;
    EXPECT_FALSE(driven->getKinematicTarget(target)) << "a reached target is used up";
    EXPECT_NEAR(idle->getGlobalPose().p.y, 5.0f, 1e-5f) << "a kinematic body without a target neither moves nor falls";
    Step(3);
    EXPECT_NEAR(driven->getGlobalPose().p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(driven->getGlobalPose().p.y, 2.0f, 1e-5f);
}

TEST_F(PhysXStandIn, AFrictionPairOutsideTheTableChangesNoOtherPairAndReadsAsNone)
{
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 3);
    ASSERT_NE(pairs, nullptr);
    for (PxU32 s = 0; s < 3; ++s)
        for (PxU32 t = 0; t < 2; ++t)
            pairs->setTypePairFriction(s, t, 1.0f + float(s * 2 + t));
    pairs->setTypePairFriction(0, 2, 9.0f); // tire type out of range
    pairs->setTypePairFriction(3, 0, 9.0f); // surface type out of range
    for (PxU32 s = 0; s < 3; ++s)
        for (PxU32 t = 0; t < 2; ++t)
            EXPECT_EQ(pairs->getTypePairFriction(s, t), 1.0f + float(s * 2 + t)) << s << " " << t;
    // and reads as no friction, not as a neighbour's.
    EXPECT_EQ(pairs->getTypePairFriction(0, 2), 0.0f);
    EXPECT_EQ(pairs->getTypePairFriction(1, 2), 0.0f);
    EXPECT_EQ(pairs->getTypePairFriction(3, 0), 0.0f);
    pairs->release();
}

// A shape collides and is found where its local pose puts it on the actor,
// also after the pose changes; new geometry of another type, or not valid,
// is refused.
TEST_F(PhysXStandIn, AShapeSitsAtItsLocalPoseAndKeepsItsGeometryType)
{
    PxRigidStatic* actor = AddStatic(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, 0), PxQuat()));
    PxShape* shape = nullptr;
    ASSERT_EQ(actor->getShapes(&shape, 1), 1u);
    Step();
    EXPECT_NEAR(HeightBelow(*scene, 0), 0.5f, 1e-4f);
    shape->setLocalPose(PxTransform(PxVec3(3, 0, 0), PxQuat()));
    Step();
    EXPECT_NEAR(HeightBelow(*scene, 3), 0.5f, 1e-4f);
    EXPECT_EQ(HeightBelow(*scene, 0), -1);
    shape->setLocalPose(PxTransform(PxVec3(0, 0, 0), PxQuat()));
    Step();
    EXPECT_NEAR(HeightBelow(*scene, 0), 0.5f, 1e-4f);
    EXPECT_EQ(HeightBelow(*scene, 3), -1);

    // On a moving body the offset travels with it.
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(10, 0, 0), PxQuat()));
    PxShape* carried = body->createShape(PxSphereGeometry(0.5f), *material, 11);
    carried->setLocalPose(PxTransform(PxVec3(3, 0, 0), PxQuat()));
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*body);
    body->setKinematicTarget(PxTransform(PxVec3(20, 0, 0), PxQuat()));
    Step();
    EXPECT_NEAR(HeightBelow(*scene, 23), 0.5f, 1e-4f);
    EXPECT_EQ(HeightBelow(*scene, 20), -1);

    shape->setGeometry(PxBoxGeometry(PxVec3(2, 2, 2)));
    EXPECT_EQ(shape->getGeometryType(), PxGeometryType::eSPHERE);
    shape->setGeometry(PxSphereGeometry(1));
    PxSphereGeometry sphere;
    ASSERT_TRUE(shape->getSphereGeometry(sphere));
    EXPECT_EQ(sphere.radius, 1.0f);
    Step();
    EXPECT_NEAR(HeightBelow(*scene, 0), 1.0f, 1e-4f);

    // A sphere of no size is refused with a report; the shape keeps its own.
    errors.messages.clear();
    shape->setGeometry(PxSphereGeometry(0));
    EXPECT_EQ(errors.messages.size(), 1u);
    ASSERT_TRUE(shape->getSphereGeometry(sphere));
    EXPECT_EQ(sphere.radius, 1.0f);
    Step();
    EXPECT_NEAR(HeightBelow(*scene, 0), 1.0f, 1e-4f);
}

// Setting a velocity wakes a sleeping body unless the caller says not to.
// Spreading a mass needs a solid simulation shape: a body of none, or of
// triggers only, refuses and keeps its mass and inertia; a solid ball takes
// the mass with its 2/5 m r^2.
TEST_F(PhysXStandIn, SpreadingAMassNeedsASolidShape)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    body->setMass(2);
    body->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3)) << "no shape";
    body->createShape(PxSphereGeometry(0.5f), *material, PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    EXPECT_FALSE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3)) << "a trigger only";
    EXPECT_EQ(body->getMass(), 2.0f);
    EXPECT_EQ(body->getMassSpaceInertiaTensor().y, 1.0f);
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    EXPECT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3));
    EXPECT_EQ(body->getMass(), 3.0f);
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().y, 0.4f * 3 * 0.25f, 1e-5f);
    body->release();
}

// A mass spreads over a body's solid shapes by their volumes (one density):
// the centre of mass where the shares balance, and the inertia about it,
// each shape's own turned into the body's frame and moved by
// m (|d|^2 E - d d^T), given on its principal axes (the mass pose's rotation
// turns them into the body's frame). A hull counts as the box of its bounds.
TEST_F(PhysXStandIn, AMassSpreadsOverTheShapesByVolume)
{
    const PxVec3 hullHalf(2, 0.5f, 1);
    PxConvexMesh* hull = BoxHull(hullHalf);
    ASSERT_NE(hull, nullptr);
    const float pi = 3.14159265f;
    enum Kind
    {
        kBall,
        kBox,
        kHull
    };
    struct Shape
    {
        Kind kind;
        PxVec3 size; // a ball's radius in x, a box's half extents
        PxTransform at;
    };
    const PxQuat quarterAboutZ(0, 0, std::sin(pi / 4), std::cos(pi / 4));
    const struct
    {
        const char* what;
        std::vector<Shape> shapes;
    } cases[] = {
        {"one ball at the origin", {{kBall, PxVec3(0.5f, 0, 0), PxTransform(PxVec3(0, 0, 0), PxQuat())}}},
        {"two balls either side on x",
         {{kBall, PxVec3(0.5f, 0, 0), PxTransform(PxVec3(-1, 0, 0), PxQuat())},
          {kBall, PxVec3(0.5f, 0, 0), PxTransform(PxVec3(1, 0, 0), PxQuat())}}},
        {"a ball and a cube off it on every axis",
         {{kBall, PxVec3(0.5f, 0, 0), PxTransform(PxVec3(0, 0, 0), PxQuat())},
          {kBox, PxVec3(0.5f, 0.5f, 0.5f), PxTransform(PxVec3(2, 1, 0.5f), PxQuat())}}},
        {"a long box turned a quarter about z, off the origin",
         {{kBox, PxVec3(1, 0.5f, 0.25f), PxTransform(PxVec3(0, 3, 0), quarterAboutZ)}}},
        {"a ball and a hull above it",
         {{kBall, PxVec3(0.5f, 0, 0), PxTransform(PxVec3(0, 0, 0), PxQuat())},
          {kHull, hullHalf, PxTransform(PxVec3(1, 0, 3), PxQuat())}}},
    };
    // What each shape holds of 3 kg, and its own inertia on its own axes.
    auto volumeOf = [&](const Shape& s) {
        return s.kind == kBall ? 4.0f / 3.0f * pi * s.size.x * s.size.x * s.size.x : 8 * s.size.x * s.size.y * s.size.z;
    };
    auto ownInertia = [&](const Shape& s, float m) {
        if (s.kind == kBall)
            return PxVec3(0.4f * m * s.size.x * s.size.x, 0.4f * m * s.size.x * s.size.x,
                          0.4f * m * s.size.x * s.size.x);
        const PxVec3 h = s.size;
        return PxVec3(m / 3 * (h.y * h.y + h.z * h.z), m / 3 * (h.x * h.x + h.z * h.z), m / 3 * (h.x * h.x + h.y * h.y));
    };
    auto matrixOf = [](const PxQuat& q, float r[3][3]) {
        const float m[3][3] = {
            {1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.z * q.w), 2 * (q.x * q.z + q.y * q.w)},
            {2 * (q.x * q.y + q.z * q.w), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.x * q.w)},
            {2 * (q.x * q.z - q.y * q.w), 2 * (q.y * q.z + q.x * q.w), 1 - 2 * (q.x * q.x + q.y * q.y)}};
        std::memcpy(r, m, sizeof m);
    };
    for (const auto& c : cases)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
        float volume = 0;
        for (const Shape& shape : c.shapes)
        {
            PxShape* made = shape.kind == kBox    ? body->createShape(PxBoxGeometry(shape.size), *material, 11)
                            : shape.kind == kBall ? body->createShape(PxSphereGeometry(shape.size.x), *material, 11)
                                                  : body->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(1, 1, 1), PxQuat())),
                                                                      *material, 11);
            made->setLocalPose(shape.at);
            volume += volumeOf(shape);
        }
        PxVec3 centre(0, 0, 0);
        for (const Shape& shape : c.shapes)
        {
            const float m = 3 * volumeOf(shape) / volume;
            centre = PxVec3(centre.x + m * shape.at.p.x / 3, centre.y + m * shape.at.p.y / 3,
                            centre.z + m * shape.at.p.z / 3);
        }
        float expected[3][3] = {};
        for (const Shape& shape : c.shapes)
        {
            const float m = 3 * volumeOf(shape) / volume;
            const PxVec3 own = ownInertia(shape, m);
            const float ownAxes[3] = {own.x, own.y, own.z};
            float r[3][3];
            matrixOf(shape.at.q, r);
            const float d[3] = {shape.at.p.x - centre.x, shape.at.p.y - centre.y, shape.at.p.z - centre.z};
            const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    for (int k = 0; k < 3; ++k)
                        expected[i][j] += r[i][k] * ownAxes[k] * r[j][k];
                    expected[i][j] += m * ((i == j ? dd : 0) - d[i] * d[j]);
                }
        }

        ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 3)) << c.what;
        EXPECT_EQ(body->getMass(), 3.0f) << c.what;
        const PxTransform pose = body->getCMassLocalPose();
        EXPECT_NEAR(pose.p.x, centre.x, 1e-4f) << c.what;
        EXPECT_NEAR(pose.p.y, centre.y, 1e-4f) << c.what;
        EXPECT_NEAR(pose.p.z, centre.z, 1e-4f) << c.what;
        // R diag(I) R^T, back in the body's frame.
        const PxVec3 i3 = body->getMassSpaceInertiaTensor();
        const float principal[3] = {i3.x, i3.y, i3.z};
        float r[3][3];
        matrixOf(pose.q, r);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                float t = 0;
                for (int k = 0; k < 3; ++k)
                    t += r[i][k] * principal[k] * r[j][k];
                EXPECT_NEAR(t, expected[i][j], 2e-3f) << c.what << ", " << i << j;
            }
        body->release();
    }
    hull->release();
}

// A body whose centre of mass is off its origin turns about that centre;
// setting the centre leaves the body where it is.
TEST_F(PhysXStandIn, ABodyTurnsAboutItsCentreOfMass)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*body);
    body->setAngularDamping(0);
    body->setCMassLocalPose(PxTransform(PxVec3(1, 0, 0), PxQuat()));
    EXPECT_EQ(body->getCMassLocalPose().p.x, 1.0f);
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-6f) << "the body stays where it is";
    // A quarter turn a second about z, for a second: the origin, one to the
    // centre's left, goes round it to one below it.
    body->setAngularVelocity(PxVec3(0, 0, 3.14159265f / 2));
    Step(60);
    const PxTransform pose = body->getGlobalPose();
    EXPECT_NEAR(pose.p.x, 1.0f, 0.02f);
    EXPECT_NEAR(pose.p.y, -1.0f, 0.02f);
    EXPECT_NEAR(pose.p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(pose.q.z), std::sin(3.14159265f / 4), 0.01f) << "turned a quarter about z";
    const PxVec3 v = body->getLinearVelocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.0f, 1e-3f) << "the centre of mass stays put";
    body->release();
}

TEST_F(PhysXStandIn, VelocitiesWakeASleepingBodyByDefault)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*body);
    const struct
    {
        bool angular, passWake, wake;
    } cases[] = {{false, false, true}, {true, false, true}, {false, true, false}, {true, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angular * 2 + c.passWake);
        body->putToSleep();
        ASSERT_TRUE(body->isSleeping());
        const PxVec3 v(0, 1, 0);
        if (c.angular)
            c.passWake ? body->setAngularVelocity(v, false) : body->setAngularVelocity(v);
        else
            c.passWake ? body->setLinearVelocity(v, false) : body->setLinearVelocity(v);
        EXPECT_EQ(body->isSleeping(), !c.wake);
    }
}

// A new mass or inertia neither wakes a sleeping body nor puts an awake
// one to sleep, however it came to sleep or to wake: the engine wakes a
// body itself where it means to (freeing a frozen axis, say).
TEST_F(PhysXStandIn, MassAndInertiaLeaveABodyAsleepOrAwakeAsItWas)
{
    AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    using Act = std::function<void(PxRigidDynamic&)>;
    const struct
    {
        const char* how;
        Act before;
        bool asleep;
    } states[] = {
        {"put to sleep", [](PxRigidDynamic& b) { b.putToSleep(); }, true},
        {"woken up", [](PxRigidDynamic& b) { b.putToSleep(), b.wakeUp(); }, false},
        {"woken by a velocity", [](PxRigidDynamic& b) { b.putToSleep(), b.setLinearVelocity(PxVec3(0, 0.5f, 0)); },
         false},
        {"awake from the start", [](PxRigidDynamic&) {}, false},
        {"asleep after resting", [this](PxRigidDynamic&) { Step(400); }, true},
    };
    const struct
    {
        const char* what;
        Act change;
    } changes[] = {
        {"mass", [](PxRigidDynamic& b) { b.setMass(3); }},
        {"inertia", [](PxRigidDynamic& b) { b.setMassSpaceInertiaTensor(PxVec3(2, 2, 2)); }},
    };
    for (const auto& state : states)
        for (const auto& change : changes)
        {
            PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
            ball->createShape(PxSphereGeometry(0.5f), *material, 11);
            scene->addActor(*ball);
            state.before(*ball);
            ASSERT_EQ(ball->isSleeping(), state.asleep) << state.how;
            change.change(*ball);
            EXPECT_EQ(ball->isSleeping(), state.asleep) << state.how << ", then a new " << change.what;
            Step();
            EXPECT_EQ(ball->isSleeping(), state.asleep) << state.how << ", then a new " << change.what << " and a step";
            ball->release();
        }
}

// A sleeping ball rests on the ground: what takes the ground's touch away
// wakes it, unless told not to; what it does not touch leaves it asleep.
TEST_F(PhysXStandIn, ABodyThatLosesItsTouchWakesUnlessToldNot)
{
    enum Act
    {
        kReleaseGround,
        kRemoveGround,
        kRemoveGroundQuietly,
        kReleaseGroundShape,
        kReleaseGroundsOtherShape,
        kReleaseFar
    };
    const struct
    {
        const char* what;
        Act act;
        bool wakes;
    } cases[] = {
        {"the ground released", kReleaseGround, true},
        {"the ground removed", kRemoveGround, true},
        {"the ground removed, not waking", kRemoveGroundQuietly, false},
        {"the ground's shape released", kReleaseGroundShape, true},
        {"another shape of the ground released", kReleaseGroundsOtherShape, false},
        {"an actor far off released", kReleaseFar, false},
    };
    for (const auto& c : cases)
    {
        PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        PxRigidStatic* far = AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(50, 0, 0), PxQuat()));
        PxShape* otherShape = ground->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), *material, 11);
        otherShape->setLocalPose(PxTransform(PxVec3(-50, 0, 0), PxQuat()));
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
        ball->createShape(PxSphereGeometry(0.5f), *material, 11);
        scene->addActor(*ball);
        Step(10);
        ball->putToSleep();
        Step(2);
        ASSERT_TRUE(ball->isSleeping()) << c.what;
        const float y = ball->getGlobalPose().p.y;
        PxShape* groundShape = nullptr;
        ground->getShapes(&groundShape, 1);
        switch (c.act)
        {
        case kReleaseGround: ground->release(), ground = nullptr; break;
        case kRemoveGround: scene->removeActor(*ground); break;
        case kRemoveGroundQuietly: scene->removeActor(*ground, false); break;
        case kReleaseGroundShape: groundShape->release(); break;
        case kReleaseGroundsOtherShape: otherShape->release(); break;
        case kReleaseFar: far->release(), far = nullptr; break;
        }
        EXPECT_EQ(ball->isSleeping(), !c.wakes) << c.what;
        Step(10);
        if (c.wakes)
            EXPECT_LT(ball->getGlobalPose().p.y, y - 0.05f) << c.what << ": it falls";
        else
            EXPECT_EQ(ball->getGlobalPose().p.y, y) << c.what << ": it stays";
        for (PxRigidActor* actor : {static_cast<PxRigidActor*>(ball), static_cast<PxRigidActor*>(ground),
                                    static_cast<PxRigidActor*>(far)})
            if (actor != nullptr)
                actor->release();
    }
    // The same for a sleeping body underneath that goes.
    AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxRigidDynamic* slab = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.25f, 0), PxQuat()));
    slab->createShape(PxBoxGeometry(PxVec3(2, 0.25f, 2)), *material, 11);
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 1, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    for (PxRigidDynamic* b : {slab, ball})
        scene->addActor(*b);
    Step(10);
    for (PxRigidDynamic* b : {slab, ball})
        b->putToSleep();
    Step(2);
    ASSERT_TRUE(ball->isSleeping());
    slab->release();
    EXPECT_FALSE(ball->isSleeping()) << "the body under it went";
}

// A body at rest sleeps once its energy has stayed under its threshold for
// the scene's wake counter time, and not before.
TEST_F(PhysXStandIn, ARestingBodySleepsWhenItsSceneWakeCounterRunsOut)
{
    for (const float wakeCounter : {0.4f, 1.0f})
    {
        PxSceneDesc desc = FallingSceneDesc();
        desc.wakeCounterResetValue = wakeCounter;
        PxScene* own = physics->createScene(desc);
        ASSERT_NE(own, nullptr);
        std::swap(own, scene);
        PxRigidStatic* ground =
            AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.25f, 0), PxQuat()));
        box->createShape(PxBoxGeometry(PxVec3(0.25f, 0.25f, 0.25f)), *material, 11);
        scene->addActor(*box);
        // Steps of 1/60 s: at rest from the first.
        const int steps = static_cast<int>(std::lround(wakeCounter * 60));
        Step(steps - 6);
        EXPECT_FALSE(box->isSleeping()) << "0.1 s before the wake counter " << wakeCounter << " s runs out";
        Step(12);
        EXPECT_TRUE(box->isSleeping()) << "0.1 s after the wake counter " << wakeCounter << " s ran out";
        box->wakeUp();
        Step(steps - 6);
        EXPECT_FALSE(box->isSleeping()) << "woken, the wake counter " << wakeCounter << " s starts again";
        box->release();
        ground->release();
        std::swap(own, scene);
        own->release();
    }
}

// Only a kinematic body takes a target, and losing the kinematic flag
// drops the target it had.
TEST_F(PhysXStandIn, OnlyKinematicBodiesKeepATarget)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*body);
    PxTransform target;
    body->setKinematicTarget(PxTransform(PxVec3(4, 5, 0), PxQuat()));
    EXPECT_FALSE(body->getKinematicTarget(target)) << "a dynamic body ignores targets";
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    body->setKinematicTarget(PxTransform(PxVec3(4, 5, 0), PxQuat()));
    ASSERT_TRUE(body->getKinematicTarget(target));
    EXPECT_EQ(target.p.x, 4.0f);
    body->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    EXPECT_TRUE(body->getKinematicTarget(target)) << "other flags, or staying kinematic, keep it";
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    EXPECT_FALSE(body->getKinematicTarget(target));
    Step();
    EXPECT_NEAR(body->getGlobalPose().p.x, 0.0f, 1e-4f) << "nor goes to it";
}

// A fabric has a stretch phase for its edges and a bending phase only when
// two triangles share an edge.
TEST_F(PhysXStandIn, AFabricBendsOnlyAcrossSharedEdges)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 2}};
    const struct
    {
        std::vector<PxU16> triangles;
        std::vector<PxClothFabricPhaseType::Enum> phases;
    } cases[] = {{{0, 1, 2}, {PxClothFabricPhaseType::eVERTICAL}},
                 {{0, 1, 2, 1, 3, 2}, {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eBENDING}},
                 // Only an edge of two corners is shared: one corner, the
                 // same triangle twice or a point of a degenerate one is not.
                 {{0, 1, 2, 2, 3, 4}, {PxClothFabricPhaseType::eVERTICAL}},
                 {{0, 1, 2, 2, 1, 0}, {PxClothFabricPhaseType::eVERTICAL}},
                 {{0, 0, 1, 0, 0, 2}, {PxClothFabricPhaseType::eVERTICAL}}};
    for (const auto& c : cases)
    {
        PxClothMeshDesc desc;
        desc.points = {5, sizeof(PxVec3), points};
        desc.triangles = {static_cast<PxU32>(c.triangles.size() / 3), 3 * sizeof(PxU16), c.triangles.data()};
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        PxClothFabric* fabric = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0));
        ASSERT_NE(fabric, nullptr);
        std::vector<PxClothFabricPhaseType::Enum> phases;
        for (PxU32 p = 0; p < fabric->getNbPhases(); ++p)
            phases.push_back(fabric->getPhaseType(p));
        EXPECT_EQ(phases, c.phases) << "case " << &c - cases;
        fabric->release();
    }
}

// A step needs a positive length, and a step of no length is reported as
// the caller's fault; and one step runs at a time.
TEST_F(PhysXStandIn, ASceneRefusesAStepOfNoLengthOrWhileOneRuns)
{
    for (PxReal dt : {0.0f, -1.0f / 60, float(NAN)})
    {
        errors.messages.clear();
        EXPECT_FALSE(scene->simulate(dt, nullptr)) << dt;
        EXPECT_EQ(errors.messages.size(), 1u) << dt;
    }
    errors.messages.clear();
    done.done = false;
    done.setContinuation(*scene->getTaskManager(), nullptr);
    ASSERT_TRUE(scene->simulate(1.0f / 60, &done));
    done.removeReference();
    EXPECT_FALSE(scene->simulate(1.0f / 60, nullptr)) << "one step at a time";
    while (!done.done)
        std::this_thread::yield();
    ASSERT_TRUE(scene->fetchResults(true));
    Step();
}

// An actor is in one scene once: adding it again changes nothing.
TEST_F(PhysXStandIn, AnActorAddedTwiceIsInTheSceneOnce)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*body);
    scene->addActor(*body);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    Step(10);
    EXPECT_NEAR(body->getGlobalPose().p.y, 5 - 0.5f * 9.81f * (10.0f / 60) * (11.0f / 60), 0.05f)
        << "stepped once per step";
    scene->removeActor(*body);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    body->release();
}

// A geometry ray that starts inside a sphere, box or capsule hits at
// distance 0 facing back along the ray; one that starts just outside meets
// the surface ahead.
TEST_F(PhysXStandIn, GeometryRaysFromInsideEachPrimitiveHitAtZero)
{
    const PxTransform pose(PxVec3(1, 2, 3), PxQuat(0, 0, 0.7071068f, 0.7071068f)); // turned about z
    const struct
    {
        const char* what;
        PxGeometryHolder geometry;
        PxVec3 inside, outside; // local to the pose
    } cases[] = {
        {"sphere", PxGeometryHolder(PxSphereGeometry(1)), {0.9f, 0, 0}, {1.1f, 0, 0}},
        {"box", PxGeometryHolder(PxBoxGeometry(PxVec3(2, 0.5f, 0.5f))), {1.9f, 0.4f, 0}, {1.9f, 0.6f, 0}},
        {"capsule", PxGeometryHolder(PxCapsuleGeometry(0.5f, 2)), {2.4f, 0, 0}, {0, 0.6f, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PxRaycastHit hit;
        const PxVec3 dir(0, 0, 1);
        ASSERT_EQ(PxGeometryQuery::raycast(pose.transformPoint(c.inside), dir, c.geometry.any(), pose, 10, 7, 1, &hit), 1u);
        EXPECT_EQ(hit.distance, 0.0f);
        EXPECT_EQ(hit.normal.z, -1.0f);
        // From outside, along the ray that passes the primitive by: no hit at 0.
        const PxU32 n = PxGeometryQuery::raycast(pose.transformPoint(c.outside), dir, c.geometry.any(), pose, 10, 7, 1, &hit);
        EXPECT_TRUE(n == 0 || hit.distance > 0);
    }
}

// A material changed in place reaches the static shapes that use it at the
// next step: a ground made bouncy throws a dull ball back up.
TEST_F(PhysXStandIn, AGroundMaterialChangedInPlaceMakesItBounce)
{
    PxMaterial* ground = physics->createMaterial(0.5f, 0.5f, 0);
    PxMaterial* ball = physics->createMaterial(0.5f, 0.5f, 0);
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    floor->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *ground, 11);
    scene->addActor(*floor);
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.25f), *ball, 11);
    scene->addActor(*body);
    Step();
    ground->setRestitution(1);
    ground->setRestitutionCombineMode(PxCombineMode::eMAX);
    float highest = -1;
    bool touched = false;
    for (int i = 0; i < 150; ++i)
    {
        Step();
        const float y = body->getGlobalPose().p.y;
        touched = touched || y < 0.3f;
        if (touched)
            highest = std::max(highest, y);
    }
    EXPECT_GT(highest, 1.0f);
}

TEST_F(PhysXStandIn, SprungMassesNeedBothArrays)
{
    const PxVec3 places[] = {{1, 0, 0}, {-1, 0, 0}};
    PxReal masses[2] = {-7, -7};
    PxVehicleComputeSprungMasses(2, nullptr, PxVec3(0, 0, 0), 100, 1, masses);
    EXPECT_EQ(masses[0], -7.0f);
    PxVehicleComputeSprungMasses(2, places, PxVec3(0, 0, 0), 100, 1, nullptr);
    PxVehicleComputeSprungMasses(0, places, PxVec3(0, 0, 0), 100, 1, masses);
    EXPECT_EQ(masses[0], -7.0f);
    PxVehicleComputeSprungMasses(2, places, PxVec3(0, 0, 0), 100, 1, masses);
    EXPECT_FLOAT_EQ(masses[0], 50);
}

// What an actor and a shape say they are.
TEST_F(PhysXStandIn, ActorsAndShapesAnswerForTheirOwnKind)
{
    PxRigidStatic* still = AddStatic(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, 0), PxQuat()));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    PxShape* box = body->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *material, 11);
    EXPECT_EQ(body->getConcreteType(), 5) << "5 is a dynamic actor";
    EXPECT_NE(still->getConcreteType(), 5);
    PxShape* sphere = nullptr;
    still->getShapes(&sphere, 1);
    PxBoxGeometry b;
    PxSphereGeometry s;
    PxCapsuleGeometry c;
    PxTriangleMeshGeometry t;
    PxConvexMeshGeometry v;
    EXPECT_FALSE(sphere->getBoxGeometry(b));
    EXPECT_FALSE(sphere->getCapsuleGeometry(c));
    EXPECT_FALSE(sphere->getTriangleMeshGeometry(t));
    EXPECT_FALSE(sphere->getConvexMeshGeometry(v));
    EXPECT_FALSE(box->getSphereGeometry(s));
    ASSERT_TRUE(box->getBoxGeometry(b));
    EXPECT_EQ(b.halfExtents.z, 3.0f);
    body->release();
}

// Materials, shapes and actors read back what they were given, each field
// on its own: the engine writes them one by one and reads some back.
TEST_F(PhysXStandIn, MaterialsShapesAndActorsReadBackWhatTheyWereGiven)
{
    PxMaterial* m = physics->createMaterial(0.25f, 0.5f, 0.75f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getStaticFriction(), 0.25f);
    EXPECT_EQ(m->getDynamicFriction(), 0.5f);
    EXPECT_EQ(m->getRestitution(), 0.75f);
    m->setStaticFriction(0.125f);
    m->setDynamicFriction(0.375f);
    m->setRestitution(0.625f);
    m->setFrictionCombineMode(PxCombineMode::eMIN);
    m->setRestitutionCombineMode(PxCombineMode::eMULTIPLY);
    m->setFlag(PxMaterialFlag::eDISABLE_FRICTION, true);
    m->setFlag(PxMaterialFlag::eDISABLE_STRONG_FRICTION, true);
    m->setFlag(PxMaterialFlag::eDISABLE_FRICTION, false);
    EXPECT_EQ(m->getStaticFriction(), 0.125f);
    EXPECT_EQ(m->getDynamicFriction(), 0.375f);
    EXPECT_EQ(m->getRestitution(), 0.625f);
    EXPECT_EQ(m->getFrictionCombineMode(), PxCombineMode::eMIN);
    EXPECT_EQ(m->getRestitutionCombineMode(), PxCombineMode::eMULTIPLY);
    EXPECT_EQ(m->getFlags(), PxU16(PxMaterialFlag::eDISABLE_STRONG_FRICTION));

    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    PxShape* shape = body->createShape(PxSphereGeometry(0.5f), *material, 11);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getActor(), body);
    EXPECT_EQ(shape->getFlags(), 11u);
    EXPECT_EQ(shape->getMaterial(), material);
    shape->setMaterials(&m, 1);
    EXPECT_EQ(shape->getMaterial(), m);
    shape->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
    shape->setQueryFilterData(PxFilterData(5, 6, 7, 8));
    const PxFilterData sim = shape->getSimulationFilterData(), query = shape->getQueryFilterData();
    EXPECT_EQ(std::vector<PxU32>({sim.word0, sim.word1, sim.word2, sim.word3}), std::vector<PxU32>({1, 2, 3, 4}));
    EXPECT_EQ(std::vector<PxU32>({query.word0, query.word1, query.word2, query.word3}),
              std::vector<PxU32>({5, 6, 7, 8}));
    shape->setFlag(PxShapeFlag::eVISUALIZATION, false);
    EXPECT_EQ(shape->getFlags(), 3u);
    shape->setFlags(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    EXPECT_EQ(shape->getFlags(), 6u);
    shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, false);
    shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, true);
    EXPECT_EQ(shape->getFlags(), 3u);
    shape->setLocalPose(PxTransform(PxVec3(1, 2, 3), PxQuat(0, 0, std::sqrt(0.5f), std::sqrt(0.5f))));
    EXPECT_EQ(shape->getLocalPose().p.y, 2.0f);
    EXPECT_EQ(shape->getLocalPose().q.z, std::sqrt(0.5f));

    EXPECT_EQ(body->getActorFlags(), 0u);
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    body->setActorFlag(PxActorFlag::eSEND_SLEEP_NOTIFIES, true);
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
    EXPECT_EQ(body->getActorFlags(), PxU32(PxActorFlag::eSEND_SLEEP_NOTIFIES));
    EXPECT_EQ(body->getNbShapes(), 1u);
    body->release();
    m->release();
}

// Actors are counted and listed by kind, a page at a time from a start
// index; an actor's shapes likewise.
TEST_F(PhysXStandIn, ActorsAndShapesAreListedByKindAPageAtATime)
{
    std::vector<PxActor*> statics, dynamics;
    for (int i = 0; i < 2; ++i)
        statics.push_back(AddStatic(PxSphereGeometry(1), PxTransform(PxVec3(10.0f * i, 0, 0), PxQuat())));
    for (int i = 0; i < 3; ++i)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(10.0f * i, 5, 0), PxQuat()));
        body->createShape(PxSphereGeometry(0.5f), *material, 11);
        scene->addActor(*body);
        dynamics.push_back(body);
    }
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    PxClothFabric* fabric = OneTriangleFabric(points, sizeof(PxVec3));
    ASSERT_NE(fabric, nullptr);
    const PxClothParticle particles[] = {{points[0], 0}, {points[1], 0}, {points[2], 1}};
    PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
    scene->addActor(*cloth);
    const PxU32 rigid = PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    const struct
    {
        PxU32 types;
        std::vector<PxActor*> expected;
    } cases[] = {
        {PxActorTypeSelectionFlag::eRIGID_STATIC, statics},
        {PxActorTypeSelectionFlag::eRIGID_DYNAMIC, dynamics},
        {PxActorTypeSelectionFlag::eCLOTH, {cloth}},
        {rigid, {statics[0], statics[1], dynamics[0], dynamics[1], dynamics[2]}},
        {rigid | PxActorTypeSelectionFlag::eCLOTH, {statics[0], statics[1], dynamics[0], dynamics[1], dynamics[2], cloth}},
        {0, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(scene->getNbActors(c.types), c.expected.size()) << c.types;
        std::vector<PxActor*> all(c.expected.size() + 1, nullptr);
        EXPECT_EQ(scene->getActors(c.types, all.data(), PxU32(all.size())), c.expected.size()) << c.types;
        all.pop_back();
        std::vector<PxActor*> a = all, b = c.expected;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << c.types << ": each actor of those kinds once";
        // Two at a time from each start: the same list, in pieces.
        std::vector<PxActor*> paged;
        for (PxU32 start = 0; start < c.expected.size(); start += 2)
        {
            PxActor* page[2] = {};
            const PxU32 n = scene->getActors(c.types, page, 2, start);
            EXPECT_EQ(n, std::min<PxU32>(2, PxU32(c.expected.size()) - start)) << c.types << " from " << start;
            paged.insert(paged.end(), page, page + n);
        }
        EXPECT_EQ(paged, all) << c.types;
    }
    PxRigidDynamic* body = static_cast<PxRigidDynamic*>(dynamics[0]);
    PxShape* more[2] = {body->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), *material, 11),
                        body->createShape(PxCapsuleGeometry(0.5f, 1), *material, 11)};
    ASSERT_EQ(body->getNbShapes(), 3u);
    PxShape* shapes[3] = {};
    ASSERT_EQ(body->getShapes(shapes, 3), 3u);
    PxShape* page[2] = {};
    EXPECT_EQ(body->getShapes(page, 2, 1), 2u);
    EXPECT_EQ(page[0], more[0]);
    EXPECT_EQ(page[1], more[1]);
    EXPECT_EQ(body->getShapes(page, 2, 2), 1u);
    EXPECT_EQ(page[0], more[1]);
    EXPECT_EQ(body->getShapes(page, 2, 3), 0u);
    EXPECT_EQ(body->getShapes(page, 1, 0), 1u);
    EXPECT_EQ(page[0], shapes[0]);
    cloth->release();
    fabric->release();
}

// Each geometry getter answers for a shape of its own kind only, with the
// geometry the shape was made with.
TEST_F(PhysXStandIn, EachGeometryGetterAnswersForItsOwnKindOnly)
{
    PxTriangleMesh* floor = Floor();
    ASSERT_NE(floor, nullptr);
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    PxConvexMeshDesc hullDesc;
    hullDesc.points = {4, sizeof(PxVec3), points};
    MemoryOut out;
    ASSERT_TRUE(cooking->cookConvexMesh(hullDesc, out));
    MemoryIn in(out.bytes);
    PxConvexMesh* hull = physics->createConvexMesh(in);
    ASSERT_NE(hull, nullptr);
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    const PxShape* shapes[] = {
        actor->createShape(PxSphereGeometry(0.5f), *material, 11),
        actor->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *material, 11),
        actor->createShape(PxCapsuleGeometry(0.25f, 0.75f), *material, 11),
        actor->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(2, 2, 2), PxQuat())), *material, 11),
        actor->createShape(PxTriangleMeshGeometry(floor, PxMeshScale(PxVec3(3, 1, 3), PxQuat())), *material, 11)};
    for (int kind = 0; kind < 5; ++kind)
    {
        ASSERT_NE(shapes[kind], nullptr) << kind;
        const PxShape& shape = *shapes[kind];
        PxSphereGeometry s;
        PxBoxGeometry b;
        PxCapsuleGeometry c;
        PxConvexMeshGeometry v;
        PxTriangleMeshGeometry t;
        EXPECT_EQ(shape.getSphereGeometry(s), kind == 0) << kind;
        EXPECT_EQ(shape.getBoxGeometry(b), kind == 1) << kind;
        EXPECT_EQ(shape.getCapsuleGeometry(c), kind == 2) << kind;
        EXPECT_EQ(shape.getConvexMeshGeometry(v), kind == 3) << kind;
        EXPECT_EQ(shape.getTriangleMeshGeometry(t), kind == 4) << kind;
        switch (kind)
        {
        case 0: EXPECT_EQ(s.radius, 0.5f); break;
        case 1: EXPECT_EQ(b.halfExtents.y, 2.0f); break;
        case 2:
            EXPECT_EQ(c.radius, 0.25f);
            EXPECT_EQ(c.halfHeight, 0.75f);
            break;
        case 3:
            EXPECT_EQ(v.convexMesh, hull);
            EXPECT_EQ(v.scale.scale.y, 2.0f);
            break;
        default:
            EXPECT_EQ(t.triangleMesh, floor);
            EXPECT_EQ(t.scale.scale.x, 3.0f);
        }
    }
    // Offsets read back as set; one that is no distance is refused.
    PxShape* shape = actor->createShape(PxSphereGeometry(1), *material, 11);
    shape->setContactOffset(0.03f);
    shape->setRestOffset(0.005f);
    for (float bad : {-1.0f, std::nanf(""), INFINITY})
        shape->setContactOffset(bad);
    EXPECT_EQ(shape->getContactOffset(), 0.03f);
    EXPECT_EQ(shape->getRestOffset(), 0.005f);
    actor->release();
    hull->release();
    floor->release();
}

// A shape needs a geometry it can stand for: sizes positive and finite, a
// mesh, and a finite scale on every axis. Anything else gives no shape and
// one report.
TEST_F(PhysXStandIn, AShapeNeedsPositiveFiniteSizesAndAFiniteMeshScale)
{
    PxTriangleMesh* floor = Floor();
    ASSERT_NE(floor, nullptr);
    const float nan = std::nanf(""), inf = INFINITY;
    using Make = std::function<PxShape*(PxRigidActor&)>;
    auto sphere = [&](float r) -> Make { return [=, this](PxRigidActor& a) { return a.createShape(PxSphereGeometry(r), *material, 11); }; };
    auto box = [&](PxVec3 h) -> Make { return [=, this](PxRigidActor& a) { return a.createShape(PxBoxGeometry(h), *material, 11); }; };
    auto capsule = [&](float r, float hh) -> Make {
        return [=, this](PxRigidActor& a) { return a.createShape(PxCapsuleGeometry(r, hh), *material, 11); };
    };
    auto mesh = [&](PxTriangleMesh* m, PxVec3 s) -> Make {
        return [=, this](PxRigidActor& a) {
            return a.createShape(PxTriangleMeshGeometry(m, PxMeshScale(s, PxQuat())), *material, 11);
        };
    };
    const struct
    {
        const char* name;
        Make make;
        bool made;
    } cases[] = {
        {"sphere", sphere(0.5f), true},
        {"sphere of radius 0", sphere(0), false},
        {"sphere of negative radius", sphere(-1), false},
        {"sphere of radius NaN", sphere(nan), false},
        {"sphere of infinite radius", sphere(inf), false},
        {"box", box(PxVec3(1, 2, 3)), true},
        {"flat box", box(PxVec3(1, 0, 1)), false},
        {"box with a NaN side", box(PxVec3(1, 1, nan)), false},
        {"box of no width", box(PxVec3(0, 1, 1)), false},
        {"box of negative depth", box(PxVec3(1, 1, -1)), false},
        {"capsule", capsule(0.5f, 1), true},
        {"capsule of no length: a sphere", capsule(0.5f, 0), true},
        {"capsule of radius 0", capsule(0, 1), false},
        {"capsule of negative length", capsule(0.5f, -1), false},
        {"capsule of infinite length", capsule(0.5f, inf), false},
        {"mesh", mesh(floor, PxVec3(1, 1, 1)), true},
        {"scaled mesh", mesh(floor, PxVec3(2, 1, 2)), true},
        {"mesh scaled NaN on x", mesh(floor, PxVec3(nan, 1, 1)), false},
        {"mesh scaled infinite on y", mesh(floor, PxVec3(1, inf, 1)), false},
        {"mesh scaled NaN on z", mesh(floor, PxVec3(1, 1, nan)), false},
        {"no mesh", mesh(nullptr, PxVec3(1, 1, 1)), false},
        {"no hull", [this](PxRigidActor& a) { return a.createShape(PxConvexMeshGeometry(nullptr, PxMeshScale()), *material, 11); },
         false},
    };
    for (const auto& c : cases)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
        const size_t before = errors.messages.size();
        PxShape* shape = c.make(*actor);
        EXPECT_EQ(shape != nullptr, c.made) << c.name;
        EXPECT_EQ(actor->getNbShapes(), c.made ? 1u : 0u) << c.name;
        EXPECT_EQ(errors.messages.size(), before + (c.made ? 0 : 1)) << c.name;
        actor->release();
    }
    floor->release();
}

// A static actor moved while in the scene is found and met at its new place
// by what its shape takes part in: queries, the simulation, or both.
TEST_F(PhysXStandIn, AStaticMovedInTheSceneIsMetAtItsNewPlace)
{
    const struct
    {
        const char* name;
        PxShapeFlags flags;
        bool queried, simulated;
    } cases[] = {
        {"queries and simulation", PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE, true, true},
        {"queries only", PxShapeFlag::eSCENE_QUERY_SHAPE, true, false},
        {"simulation only", PxShapeFlag::eSIMULATION_SHAPE, false, true},
    };
    for (const auto& c : cases)
    {
        PxRigidStatic* ledge = AddStatic(PxBoxGeometry(PxVec3(1, 0.5f, 1)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()),
                                         c.flags);
        ledge->setGlobalPose(PxTransform(PxVec3(5, -0.5f, 0), PxQuat()));
        EXPECT_EQ(HeightBelow(*scene, 0), -1.0f) << c.name << ": gone from the old place";
        EXPECT_NEAR(HeightBelow(*scene, 5), c.queried ? 0.0f : -1.0f, 1e-4f) << c.name;
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(5, 0.6f, 0), PxQuat()));
        ball->createShape(PxSphereGeometry(0.5f), *material, PxShapeFlag::eSIMULATION_SHAPE);
        scene->addActor(*ball);
        Step(30);
        EXPECT_EQ(ball->getGlobalPose().p.y > 0.4f, c.simulated) << c.name << ": the ball rests on it";
        ball->release();
        ledge->release();
    }
}

// A body is awake only in a scene; a scene asked to remove an actor of
// another scene leaves it where it is.
// A scene released with its bodies still in it wakes none of them: a body
// asleep on the ground comes back asleep in the next scene.
TEST_F(PhysXStandIn, ASceneReleasedWithItsBodiesWakesNone)
{
    PxSceneDesc desc = FallingSceneDesc();
    PxScene* first = physics->createScene(desc);
    ASSERT_NE(first, nullptr);
    std::swap(first, scene);
    PxRigidStatic* ground = AddStatic(PxBoxGeometry(PxVec3(10, 0.5f, 10)), PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*ball);
    Step(5);
    ball->putToSleep();
    Step(2);
    ASSERT_TRUE(ball->isSleeping());
    std::swap(first, scene);
    first->release(); // the ground goes first, then the ball
    scene->addActor(*ball);
    EXPECT_TRUE(ball->isSleeping());
    ground->release();
}

TEST_F(PhysXStandIn, ABodyOutsideASceneSleepsAndOnlyItsOwnSceneRemovesIt)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    body->createShape(PxSphereGeometry(0.5f), *material, 11);
    EXPECT_TRUE(body->isSleeping()) << "never in a scene";
    scene->addActor(*body);
    EXPECT_FALSE(body->isSleeping());

    PxSceneDesc desc(physics->getTolerancesScale());
    desc.cpuDispatcher = &dispatcher;
    desc.filterShader = &TestShader;
    PxScene* other = physics->createScene(desc);
    ASSERT_NE(other, nullptr);
    other->removeActor(*body);
    other->release();
    EXPECT_EQ(body->getScene(), scene);
    EXPECT_EQ(scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    EXPECT_NEAR(HeightBelow(*scene, 0), 5.5f, 1e-4f) << "still found by its scene's queries";
    Step(10);
    EXPECT_LT(body->getGlobalPose().p.y, 4.9f) << "and still simulated";

    scene->removeActor(*body);
    EXPECT_EQ(body->getScene(), nullptr);
    EXPECT_TRUE(body->isSleeping()) << "taken out of its scene";
    EXPECT_EQ(HeightBelow(*scene, 0), -1.0f);
    body->release();
}

// A new scene gravity reaches the bodies already in it that use gravity,
// and only those.
// Turning gravity off or on for a body already in the scene holds from the
// next step; the flag means nothing to a static actor.
TEST_F(PhysXStandIn, TheGravityFlagOfABodyInTheSceneHoldsFromTheNextStep)
{
    PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 50, 0), PxQuat()));
    ball->createShape(PxSphereGeometry(0.5f), *material, 11);
    scene->addActor(*ball);
    PxRigidStatic* wall = AddStatic(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(20, 0, 0), PxQuat()));
    wall->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    Step(30);
    const float falling = ball->getLinearVelocity().y;
    EXPECT_NEAR(falling, -9.81f / 2, 0.05f);
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    Step(30);
    EXPECT_NEAR(ball->getLinearVelocity().y, falling, 1e-3f) << "no gravity: the speed it had";
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, false);
    Step(30);
    EXPECT_NEAR(ball->getLinearVelocity().y, falling - 9.81f / 2, 0.05f) << "gravity again";
    EXPECT_EQ(wall->getGlobalPose().p.y, 0.0f);
}

TEST_F(PhysXStandIn, ANewGravityReachesTheBodiesThatUseGravity)
{
    PxRigidDynamic* falling = physics->createRigidDynamic(PxTransform(PxVec3(0, 5, 0), PxQuat()));
    falling->createShape(PxSphereGeometry(0.5f), *material, 11);
    PxRigidDynamic* floating = physics->createRigidDynamic(PxTransform(PxVec3(5, 5, 0), PxQuat()));
    floating->createShape(PxSphereGeometry(0.5f), *material, 11);
    floating->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    scene->addActor(*falling);
    scene->addActor(*floating);
    scene->setGravity(PxVec3(0, 6, 0));
    Step(30);
    EXPECT_NEAR(falling->getLinearVelocity().y, 3.0f, 0.05f) << "half a second of the new gravity, upwards";
    EXPECT_EQ(floating->getGlobalPose().p.y, 5.0f);
    EXPECT_EQ(floating->getLinearVelocity().y, 0.0f);
}

// Two materials meet by the later of their combine modes (average, min,
// multiply, max): a box sliding on a frictionless floor keeps its speed or
// loses it by the combined friction.
TEST_F(PhysXStandIn, TheLaterFrictionCombineModeOfTwoMaterialsWins)
{
    using M = PxCombineMode::Enum;
    const struct
    {
        M floor, box;
        float friction; // of floor 0 and box 0.8
    } cases[] = {
        {PxCombineMode::eAVERAGE, PxCombineMode::eAVERAGE, 0.4f}, {PxCombineMode::eMIN, PxCombineMode::eAVERAGE, 0},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMAX, 0.8f},     {PxCombineMode::eMULTIPLY, PxCombineMode::eAVERAGE, 0},
        {PxCombineMode::eMAX, PxCombineMode::eMIN, 0.8f},
    };
    // A box of one shape and one of two halves, whose contacts find their
    // materials by shape.
    for (int halves = 1; halves <= 2; ++halves)
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.floor << " meets " << c.box << ", box of " << halves);
        PxMaterial* floorMaterial = physics->createMaterial(0, 0, 0);
        PxMaterial* boxMaterial = physics->createMaterial(0.8f, 0.8f, 0);
        floorMaterial->setFrictionCombineMode(c.floor);
        boxMaterial->setFrictionCombineMode(c.box);
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0), PxQuat()));
        floor->createShape(PxBoxGeometry(PxVec3(50, 0.5f, 50)), *floorMaterial, 11);
        scene->addActor(*floor);
        PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(0, 0.5f, 0), PxQuat()));
        for (int h = 0; h < halves; ++h)
            box->createShape(PxBoxGeometry(PxVec3(0.5f / halves, 0.5f, 0.5f)), *boxMaterial, 11)
                ->setLocalPose(PxTransform(PxVec3(halves == 1 ? 0 : (h - 0.5f) * 0.5f, 0, 0), PxQuat()));
        scene->addActor(*box);
        Step(5); // settled on the floor
        box->setLinearVelocity(PxVec3(4, 0, 0));
        Step(15);
        ASSERT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.05f) << "on the floor";
        const float expected = 4 - c.friction * 9.81f * 0.25f;
        EXPECT_NEAR(box->getLinearVelocity().x, expected, 0.45f) << "cases lie a metre per second apart";
        box->release();
        floor->release();
        floorMaterial->release();
        boxMaterial->release();
    }
}

// The solver runs frequency x step length passes over the edges, at least
// one and at most 64: a soft edge (stiffness 0.5) takes back half of what is
// left of its stretch in each pass.
TEST_F(PhysXStandIn, TheSolverFrequencyGivesTheNumberOfPassesOfAStep)
{
    // Two fixed particles at the origin, one free one a metre along z: two
    // edges of rest length 1 between the free particle and the origin.
    const PxVec3 points[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    PxClothFabric* fabric = OneTriangleFabric(points, sizeof(PxVec3));
    ASSERT_NE(fabric, nullptr);
    const struct
    {
        PxReal frequency;
        float z; // of the free particle after one step from z = 2
    } cases[] = {{60, 1.25f}, {120, 1.0625f}, {0, 1.25f}, {1e6f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        const PxClothParticle particles[] = {{points[0], 0}, {points[1], 0}, {PxVec3(0, 0, 2), 1}};
        PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
        ASSERT_NE(cloth, nullptr);
        for (PxU32 phase = PxClothFabricPhaseType::eVERTICAL; phase <= PxClothFabricPhaseType::eSHEARING; ++phase)
            cloth->setStretchConfig(static_cast<PxClothFabricPhaseType::Enum>(phase), PxClothStretchConfig{0.5f, 1, 1, 1});
        cloth->setSolverFrequency(c.frequency);
        cloth->step(1.0f / 60, PxVec3(0, 0, 0));
        PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(data->particles[2].pos.z, c.z, 1e-4f);
        data->unlock();
        cloth->release();
    }
    fabric->release();
}

// A fabric's edges keep the lengths its points gave them: the free corner
// of a stiff triangle hangs from the fixed two at its rest distances. The
// points come with a stride past their three coordinates.
TEST_F(PhysXStandIn, AStiffFabricHangsAtItsRestLengths)
{
    struct Point
    {
        PxVec3 p;
        float padding;
    };
    const Point points[] = {{{0, 0, 0}, 5}, {{1, 0, 0}, 5}, {{0, 0, 1}, 5}};
    PxClothFabric* fabric = OneTriangleFabric(points, sizeof(Point));
    ASSERT_NE(fabric, nullptr);
    const PxClothParticle particles[] = {{points[0].p, 0}, {points[1].p, 0}, {points[2].p, 1}};
    PxCloth* cloth = physics->createCloth(PxTransform(), *fabric, particles, 0);
    ASSERT_NE(cloth, nullptr);
    cloth->setDampingCoefficient(PxVec3(0.2f, 0.2f, 0.2f));
    for (int i = 0; i < 120; ++i)
        cloth->step(1.0f / 60, PxVec3(0, -9.81f, 0));
    PxClothParticleData* data = cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
    ASSERT_NE(data, nullptr);
    const PxVec3 free = data->particles[2].pos;
    data->unlock();
    EXPECT_LT(free.y, -0.5f) << "it swung down";
    const auto distance = [](const PxVec3& a, const PxVec3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    EXPECT_NEAR(distance(free, points[0].p), 1.0f, 0.05f);
    EXPECT_NEAR(distance(free, points[1].p), std::sqrt(2.0f), 0.07f);
    cloth->release();
    fabric->release();
}
