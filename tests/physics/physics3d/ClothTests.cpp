// Cloth: set-up and its refusals, parameter checks, colliders, and skinning
// through the module interface with a step of the cloth scene between.
#include "tests/physics/physics3d/Physics3DTestSupport.h"

#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/physics/physics3d/Cloth.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace physx;
using namespace physics3d_test;
using velto::test::ScopedLogCapture;

namespace
{
objects_test::TestClassRegistrar gClothRegistrar(kClassCloth, &Cloth::RegisterClass);

class ClothTest : public Physics3DTest
{
protected:
    void SetUp() override
    {
        Physics3DTest::SetUp();
        RegisterPhysicsModuleCallbacks(lists);
        lists.initialize.Invoke();
    }
    void TearDown() override
    {
        lists.cleanup.Invoke();
        Physics3DTest::TearDown();
    }
    ModuleCallbackLists lists;
    // A flat 3 x 2 grid in the y = 0 plane: the row at z = 0 first, then
    // the row at z = 1; four triangles.
    Mesh& MakeSheet()
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName("Sheet");
        const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
        const uint16_t triangles[] = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
        mesh->SetVertices(points, 6);
        mesh->SetIndices(triangles, 12, 0, kMeshTopologyTriangles, kSetIndices16Bit);
        m_Objects.push_back(mesh);
        return *mesh;
    }
    // A game object with a skinned renderer of the sheet and a cloth whose
    // z = 0 row is fixed and whose other row may move maxDistance.
    Cloth& MakeCloth(const Vector3f& at, float maxDistance = 0.5f, bool withRenderer = true)
    {
        Velto::GameObject& go = withRenderer ? Make("Cloth", at, {kClassSkinnedMeshRenderer, kClassCloth})
                                             : Make("Cloth", at, {kClassCloth});
        if (withRenderer)
            Get<SkinnedMeshRenderer>(go).SetMesh(&MakeSheet());
        Cloth& cloth = Get<Cloth>(go);
        cloth.GetCoefficients().assign(6, ClothConstrainCoefficients{});
        for (int i = 0; i < 3; ++i)
            cloth.GetCoefficients()[i].maxDistance = 0;
        for (int i = 3; i < 6; ++i)
            cloth.GetCoefficients()[i].maxDistance = maxDistance;
        return cloth;
    }
    static SkinnedMeshRenderer* RendererOf(Cloth& cloth)
    {
        return static_cast<SkinnedMeshRenderer*>(
            cloth.GetGameObject().FindComponentDerivedFrom(kClassSkinnedMeshRenderer));
    }
    static PxU32 ClothActors()
    {
        PxScene* scene = GetClothScene();
        return scene != nullptr ? scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH) : 0;
    }
    static void StepClothScene(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            ASSERT_TRUE(GetClothScene()->simulate(1.0f / 60));
            ASSERT_TRUE(GetClothScene()->fetchResults(true));
        }
    }
    IPhysics& physics() { return *Service<IPhysics>::Get(); }
};

struct SkinnedVertex
{
    Vector3f position;
    Vector3f normal;
};

TEST(ClothMesh, DegenerateTrianglesAreReplacedByTheLastOne)
{
    // The middle and the last triangle repeat an index.
    std::vector<uint16_t> triangles = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 9};
    Cloth::RemoveDegenerateTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint16_t>{0, 1, 2, 5, 6, 7}));

    std::vector<uint16_t> allBad = {1, 1, 2, 4, 5, 4};
    Cloth::RemoveDegenerateTriangles(allBad);
    EXPECT_TRUE(allBad.empty());

    // Indices past the last whole triangle make none.
    std::vector<uint16_t> ragged = {0, 1, 2, 3, 4};
    Cloth::RemoveDegenerateTriangles(ragged);
    EXPECT_EQ(ragged, (std::vector<uint16_t>{0, 1, 2}));
}

TEST(ClothMesh, NormalsAreAreaWeightedAndZeroWithoutFaces)
{
    // Vertex 0 joins a face of area 0.5 facing +y and one of area 2 facing +x;
    // vertex 5 is in no triangle.
    const std::vector<Vector3f> p = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 2}, {7, 7, 7}};
    const std::vector<uint16_t> t = {0, 1, 2, 0, 3, 4};
    std::vector<Vector3f> n;
    Cloth::ComputeNormals(p, t, n);
    ASSERT_EQ(n.size(), 6u);
    const Vector3f expected = Normalize(Vector3f(4, 1, 0));
    EXPECT_NEAR(n[0].x, expected.x, 1e-5f);
    EXPECT_NEAR(n[0].y, expected.y, 1e-5f);
    EXPECT_NEAR(n[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(n[3].x, 1.0f, 1e-5f);
    EXPECT_EQ(n[5], Vector3f(0, 0, 0));

    // Only a normal shorter than 1e-5 is dropped: one exactly that long is
    // still a direction.
    const std::vector<Vector3f> tiny = {{0, -5, 0}, {0, -5, 1}, {1e-5f, -5, 0},
                                        {0, -6, 0}, {0, -6, 1}, {0.9e-5f, -6, 0}};
    Cloth::ComputeNormals(tiny, {0, 1, 2, 3, 4, 5}, n);
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[0], Vector3f(0, 1, 0));
    EXPECT_EQ(n[3], Vector3f(0, 0, 0));
}

TEST_F(ClothTest, OutOfRangeParametersAreReplacedWithTheirMessage)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0));
    const struct
    {
        const char* name;
        std::function<void()> set;
        std::function<float()> get;
        float stored;
        const char* message; // null: accepted silently
    } cases[] = {
        {"bending 1.5", [&] { cloth.SetBendingStiffness(1.5f); }, [&] { return cloth.GetBendingStiffness(); }, 1,
         "value must be smaller than or equal to 1"},
        {"bending -1", [&] { cloth.SetBendingStiffness(-1); }, [&] { return cloth.GetBendingStiffness(); }, 0,
         "value must be greater than or equal to 0"},
        {"stretching 0", [&] { cloth.SetStretchingStiffness(0); }, [&] { return cloth.GetStretchingStiffness(); },
         0, "value must be greater than 0"},
        {"stretching 2", [&] { cloth.SetStretchingStiffness(2); }, [&] { return cloth.GetStretchingStiffness(); },
         1, "value must be smaller than or equal to 1"},
        {"stretching 0.5", [&] { cloth.SetStretchingStiffness(0.5f); },
         [&] { return cloth.GetStretchingStiffness(); }, 0.5f, nullptr},
        {"damping 3", [&] { cloth.SetDamping(3); }, [&] { return cloth.GetDamping(); }, 1,
         "value must be smaller than or equal to 1"},
        {"friction -0.5", [&] { cloth.SetFriction(-0.5f); }, [&] { return cloth.GetFriction(); }, 0,
         "value must be greater than or equal to 0"},
        {"collision mass -2", [&] { cloth.SetCollisionMassScale(-2); },
         [&] { return cloth.GetCollisionMassScale(); }, 0, "value must be greater than or equal to 0"},
        {"collision mass 5", [&] { cloth.SetCollisionMassScale(5); }, [&] { return cloth.GetCollisionMassScale(); },
         5, nullptr},
        {"solver frequency 0", [&] { cloth.SetSolverFrequency(0); },
         [&] { return static_cast<float>(cloth.GetSolverFrequency()); }, 1,
         "value must be greater than or equal to 1"},
        {"sleep -1", [&] { cloth.SetSleepThreshold(-1); }, [&] { return cloth.GetSleepThreshold(); }, 0,
         "value must be greater than or equal to 0"},
        // The ends of each range are in it.
        {"bending 0", [&] { cloth.SetBendingStiffness(0); }, [&] { return cloth.GetBendingStiffness(); }, 0, nullptr},
        {"bending 1", [&] { cloth.SetBendingStiffness(1); }, [&] { return cloth.GetBendingStiffness(); }, 1, nullptr},
        {"stretching 1", [&] { cloth.SetStretchingStiffness(1); }, [&] { return cloth.GetStretchingStiffness(); }, 1,
         nullptr},
        {"damping 0", [&] { cloth.SetDamping(0); }, [&] { return cloth.GetDamping(); }, 0, nullptr},
        {"damping 1", [&] { cloth.SetDamping(1); }, [&] { return cloth.GetDamping(); }, 1, nullptr},
        {"friction 0", [&] { cloth.SetFriction(0); }, [&] { return cloth.GetFriction(); }, 0, nullptr},
        {"friction 1", [&] { cloth.SetFriction(1); }, [&] { return cloth.GetFriction(); }, 1, nullptr},
        {"collision mass 0", [&] { cloth.SetCollisionMassScale(0); }, [&] { return cloth.GetCollisionMassScale(); },
         0, nullptr},
        {"solver frequency 1", [&] { cloth.SetSolverFrequency(1); },
         [&] { return static_cast<float>(cloth.GetSolverFrequency()); }, 1, nullptr},
        {"sleep 0", [&] { cloth.SetSleepThreshold(0); }, [&] { return cloth.GetSleepThreshold(); }, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        c.set();
        EXPECT_FLOAT_EQ(c.get(), c.stored) << c.name;
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.name;
        EXPECT_EQ(log.Entries()[0].instanceID, cloth.GetInstanceID()) << c.name;
    }
}

// The cloth scene is made on first use, at the manager's gravity and without
// scene flags, and then handed out again for every cloth.
TEST_F(ClothTest, TheClothSceneIsMadeOnceAtTheManagersGravity)
{
    ASSERT_EQ(GetClothScene(), nullptr);
    manager().m_Gravity = Vector3f(1, -2, 3);
    PxScene* scene = GetOrCreateClothScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene, GetPhysicsScene());
    const PxVec3 g = scene->getGravity();
    EXPECT_EQ(Vector3f(g.x, g.y, g.z), Vector3f(1, -2, 3));
    EXPECT_EQ(scene->getFlags(), 0u);
    // The main scene's description but for the flags and the filter shader.
    EXPECT_EQ(SceneDescriptionNumbers(scene->getDescription()),
              SceneDescriptionNumbers(GetPhysicsScene()->getDescription()));
    EXPECT_EQ(scene->getDescription().filterShader, &PxDefaultSimulationFilterShader);
    EXPECT_EQ(scene->getDescription().cpuDispatcher, GetPhysicsScene()->getDescription().cpuDispatcher);
    EXPECT_EQ(GetOrCreateClothScene(), scene);
    Cloth& first = MakeCloth(Vector3f(0, 0, 0));
    Cloth& second = MakeCloth(Vector3f(5, 0, 0));
    first.Initialize();
    second.Initialize();
    EXPECT_EQ(GetClothScene(), scene);
    EXPECT_EQ(ClothActors(), 2u);
    first.ReleaseCloth();
    second.ReleaseCloth();
}

TEST_F(ClothTest, InitializeBuildsAPlatformClothWithTheParameters)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0));
    cloth.SetUseGravity(false);
    cloth.SetUseTethers(true);
    cloth.SetUseContinuousCollision(true);
    cloth.SetUseVirtualParticles(true);
    cloth.SetBendingStiffness(0.25f);
    cloth.SetStretchingStiffness(0.75f);
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->userData, &cloth);
    EXPECT_EQ(RendererOf(cloth)->GetCloth(), &cloth);
    EXPECT_EQ(ClothActors(), 1u);
    EXPECT_EQ(px->getNbParticles(), 6u);
    EXPECT_TRUE(cloth.HasFixedParticles());
    {
        // The particle records: the welded positions, inverse mass 0 where
        // the max distance is 0 and 1 where it is above.
        PxClothParticleData* data = px->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < 6; ++i)
        {
            const PxClothParticle& p = data->particles[i];
            EXPECT_EQ(Vector3f(p.pos.x, p.pos.y, p.pos.z), cloth.GetParticlePositions()[size_t(i)]) << i;
            EXPECT_EQ(p.invWeight, i < 3 ? 0.0f : 1.0f) << i;
        }
        data->unlock();
    }
    EXPECT_NE(px->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0u);
    EXPECT_NE(px->getClothFlags() & PxClothFlag::eSWEPT_CONTACT, 0u);
    EXPECT_FLOAT_EQ(px->getTetherConfig().stiffness, 1.0f) << "tethers with fixed particles";
    ASSERT_EQ(px->getNbVirtualParticles(), 4u) << "one per triangle";
    ASSERT_EQ(px->getNbVirtualParticleWeights(), 1u);
    // Each names its triangle's particles and the one weight, the centre.
    PxU32 indices[16];
    PxVec3 weight;
    px->getVirtualParticles(indices);
    px->getVirtualParticleWeights(&weight);
    const PxU32 expected[] = {0, 3, 1, 0, 1, 3, 4, 0, 1, 4, 2, 0, 2, 4, 5, 0};
    EXPECT_TRUE(std::equal(indices, indices + 16, expected));
    EXPECT_FLOAT_EQ(weight.x, 1.0f / 3);
    EXPECT_FLOAT_EQ(weight.y, 1.0f / 3);
    EXPECT_FLOAT_EQ(weight.z, 1.0f / 3);
    EXPECT_FLOAT_EQ(px->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness, 0.25f);
    EXPECT_FLOAT_EQ(px->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness, 0.75f);
    EXPECT_FLOAT_EQ(px->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).stiffness, 0.75f);
    EXPECT_FLOAT_EQ(px->getSolverFrequency(), 300.0f);
    // Bounds of the flat sheet at the identity pose.
    EXPECT_EQ(cloth.GetBoundsCenter(), Vector3f(1, 0, 0.5f));
    EXPECT_EQ(cloth.GetBoundsExtents(), Vector3f(1, 0, 0.5f));

    // A setter reaches the existing platform cloth.
    cloth.SetUseGravity(true);
    EXPECT_EQ(px->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0u);
    cloth.SetUseVirtualParticles(false);
    EXPECT_EQ(px->getNbVirtualParticles(), 0u);

    cloth.ReleaseCloth();
    EXPECT_EQ(cloth.GetPlatformCloth(), nullptr);
    EXPECT_EQ(RendererOf(cloth)->GetCloth(), nullptr);
    EXPECT_EQ(ClothActors(), 0u);
}

// Every setter reaches a live platform cloth, with its value replaced first
// when it is out of range.
TEST_F(ClothTest, EachSetterReachesTheLivePlatformCloth)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0));
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    const struct
    {
        const char* name;
        std::function<void()> set;
        std::function<float()> applied;
        float expected;
    } cases[] = {
        {"bending", [&] { cloth.SetBendingStiffness(0.4f); },
         [&] { return px->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness; }, 0.4f},
        {"stretching", [&] { cloth.SetStretchingStiffness(0.6f); },
         [&] { return px->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness; }, 0.6f},
        {"damping", [&] { cloth.SetDamping(0.3f); }, [&] { return px->getDampingCoefficient().y; }, 0.3f},
        {"damping replaced", [&] { cloth.SetDamping(7); }, [&] { return px->getDampingCoefficient().z; }, 1},
        {"inertia scale", [&] { cloth.SetInertiaScale(0.7f); }, [&] { return px->getInertiaScale(); }, 0.7f},
        {"friction", [&] { cloth.SetFriction(0.45f); }, [&] { return px->getFrictionCoefficient(); }, 0.45f},
        {"collision mass", [&] { cloth.SetCollisionMassScale(2.5f); }, [&] { return px->getCollisionMassScale(); },
         2.5f},
        {"solver frequency", [&] { cloth.SetSolverFrequency(120); }, [&] { return px->getSolverFrequency(); }, 120},
        {"sleep threshold", [&] { cloth.SetSleepThreshold(0.2f); }, [&] { return px->getSleepLinearVelocity(); },
         0.2f},
        {"sleep replaced", [&] { cloth.SetSleepThreshold(-3); }, [&] { return px->getSleepLinearVelocity(); }, 0},
        {"tethers off", [&] { cloth.SetUseTethers(false); }, [&] { return px->getTetherConfig().stiffness; }, 0},
        {"tethers on", [&] { cloth.SetUseTethers(true); }, [&] { return px->getTetherConfig().stiffness; }, 1},
        {"continuous collision off", [&] { cloth.SetUseContinuousCollision(false); },
         [&] { return (px->getClothFlags() & PxClothFlag::eSWEPT_CONTACT) != 0 ? 1.0f : 0.0f; }, 0},
    };
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    for (const auto& c : cases)
    {
        c.set();
        EXPECT_FLOAT_EQ(c.applied(), c.expected) << c.name;
    }
}

// Tethers pull only with something to hang from: stiffness 1 needs the
// request and a fixed particle; the stretch limit is 1 either way.
TEST_F(ClothTest, TethersPullOnlyWhenAskedAndSomethingIsFixed)
{
    const struct
    {
        bool tethers;
        float maxDistanceOfTheFixedRow;
        float stiffness;
    } cases[] = {{true, 0, 1}, {true, 0.5f, 0}, {false, 0, 0}, {false, 0.5f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tethers " << c.tethers << ", row " << c.maxDistanceOfTheFixedRow);
        Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
        for (int i = 0; i < 3; ++i)
            cloth.GetCoefficients()[size_t(i)].maxDistance = c.maxDistanceOfTheFixedRow;
        cloth.SetUseTethers(c.tethers);
        cloth.Initialize();
        ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
        EXPECT_EQ(cloth.HasFixedParticles(), c.maxDistanceOfTheFixedRow == 0);
        EXPECT_FLOAT_EQ(cloth.GetPlatformCloth()->getTetherConfig().stiffness, c.stiffness);
        EXPECT_FLOAT_EQ(cloth.GetPlatformCloth()->getTetherConfig().stretchLimit, 1.0f);
        cloth.ReleaseCloth();
    }
}

// Coefficients are cleared only for another mesh that replaces one still
// there: after its mesh was destroyed, a cloth keeps them for the next.
TEST_F(ClothTest, AClothWhoseMeshWasDestroyedKeepsItsCoefficients)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
    cloth.Initialize();
    ASSERT_TRUE(cloth.HasFixedParticles());
    SkinnedMeshRenderer& renderer = *RendererOf(cloth);
    objects_test::DestroyNow(renderer.GetMesh());
    renderer.SetMesh(&MakeSheet());
    Vector3f positions[6] = {};
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    EXPECT_TRUE(cloth.HasFixedParticles()) << "the first row is still fixed";
    EXPECT_EQ(cloth.GetCoefficients()[0].maxDistance, 0.0f);
    EXPECT_EQ(cloth.GetCoefficients()[4].maxDistance, 0.5f);
    cloth.ReleaseCloth();
}

TEST_F(ClothTest, InitializeRefusesWithoutRendererOrFreeParticles)
{
    {
        Cloth& bare = MakeCloth(Vector3f(0, 0, 0), 0.5f, false);
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        bare.Initialize();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cannot initialize Cloth: Missing SkinnedMeshRenderer component");
        EXPECT_EQ(log.Entries()[0].instanceID, bare.GetInstanceID());
        EXPECT_EQ(bare.GetPlatformCloth(), nullptr);
    }
    {
        // A renderer without a mesh: the cloth takes the renderer and stops
        // without a word.
        Cloth& meshless = MakeCloth(Vector3f(-5, 0, 0));
        RendererOf(meshless)->SetMesh(nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        meshless.Initialize();
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        EXPECT_EQ(meshless.GetPlatformCloth(), nullptr);
        EXPECT_EQ(RendererOf(meshless)->GetCloth(), &meshless);
        meshless.ReleaseCloth();
    }
    // Every coefficient (0, x): all particles fixed, one plain log line per
    // initialisation, the renderer keeps its cloth pointer.
    Cloth& fixed = MakeCloth(Vector3f(5, 0, 0), 0.0f);
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    fixed.Initialize();
    fixed.Initialize();
    EXPECT_EQ(log.CountExact("All cloth particles are fixed so the Cloth component is not initialized"), 2u);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(fixed.GetPlatformCloth(), nullptr);
    EXPECT_EQ(RendererOf(fixed)->GetCloth(), &fixed);
    EXPECT_EQ(ClothActors(), 0u);
    fixed.ReleaseCloth();
    EXPECT_EQ(RendererOf(fixed)->GetCloth(), nullptr);
}

TEST_F(ClothTest, SphereAndCapsuleCollidersBecomeSpheresInTheRendererFrame)
{
    Cloth& cloth = MakeCloth(Vector3f(10, 0, 0));
    Velto::GameObject& a = Make("A", Vector3f(11, 0, 0), {kClassSphereCollider});
    Velto::GameObject& b = Make("B", Vector3f(10, 0, 3), {kClassSphereCollider});
    Velto::GameObject& c = Make("C", Vector3f(10, 2, 0), {});
    AddComponent(c, kClassCapsuleCollider, nullptr, nullptr);
    SphereCollider* sa = &Get<SphereCollider>(a);
    SphereCollider* sb = &Get<SphereCollider>(b);
    CapsuleCollider& capsule = Get<CapsuleCollider>(c);
    capsule.m_Direction = 0;
    capsule.m_Height = 4; // radius 0.5: spheres 1.5 either side of the centre

    cloth.GetSphereColliders() = {{sa, sa}};
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbCollisionSpheres(), 1u) << "a pair of one collider is one sphere";
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbCollisionCapsules(), 0u);
    EXPECT_EQ(cloth.GetCollisionSpheres()[0].pos.x, 1.0f) << "world x 11 is x 1 from the renderer";
    EXPECT_EQ(cloth.GetCollisionSpheres()[0].radius, 0.5f);

    cloth.GetSphereColliders() = {{sa, sb}, {sb, nullptr}};
    cloth.GetCapsuleColliders() = {&capsule};
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->getNbCollisionSpheres(), 4u) << "A, B, and the capsule's two";
    ASSERT_EQ(px->getNbCollisionCapsules(), 2u);
    PxU32 first = 0, second = 0;
    px->getCollisionCapsule(0, first, second);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    px->getCollisionCapsule(1, first, second);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(second, 3u);
    const std::vector<PxClothCollisionSphere>& s = cloth.GetCollisionSpheres();
    EXPECT_NEAR(s[1].pos.z, 3.0f, 1e-5f);
    EXPECT_NEAR(s[2].pos.x, 1.5f, 1e-5f);
    EXPECT_NEAR(s[2].pos.y, 2.0f, 1e-5f);
    EXPECT_NEAR(s[3].pos.x, -1.5f, 1e-5f);
    EXPECT_NEAR(s[3].radius, 0.5f, 1e-5f);

    // Each skinning update moves the spheres with their colliders; the
    // capsules between them stay.
    a.GetTransform().SetPosition(Vector3f(12, 0, 0));
    Vector3f positions[6] = {};
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
    PxClothCollisionSphere given[4];
    px->getCollisionSpheres(given);
    EXPECT_NEAR(given[0].pos.x, 2.0f, 1e-5f);
    EXPECT_EQ(px->getNbCollisionCapsules(), 2u);

    // A collider destroyed since keeps its slot as a sphere of radius 0.
    objects_test::DestroyNow(sa);
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
    ASSERT_EQ(px->getNbCollisionSpheres(), 4u);
    px->getCollisionSpheres(given);
    EXPECT_EQ(given[0].radius, 0.0f);
    EXPECT_NEAR(given[1].pos.z, 3.0f, 1e-5f);
    // So does a capsule collider: both its spheres.
    objects_test::DestroyNow(&capsule);
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
    ASSERT_EQ(px->getNbCollisionSpheres(), 4u);
    px->getCollisionSpheres(given);
    EXPECT_EQ(given[2].radius, 0.0f);
    EXPECT_EQ(given[3].radius, 0.0f);
    EXPECT_NEAR(given[1].pos.z, 3.0f, 1e-5f);
    EXPECT_EQ(px->getNbCollisionCapsules(), 2u);
    cloth.ReleaseCloth();
}

// Each capsule collider takes the next two spheres after the sphere
// colliders' and is the capsule between them.
TEST_F(ClothTest, EachCapsuleColliderTakesTheNextTwoSpheres)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0));
    Velto::GameObject& a = Make("A", Vector3f(1, 0, 0), {kClassSphereCollider});
    std::vector<CapsuleCollider*> capsules;
    for (const float x : {3.0f, 6.0f})
    {
        Velto::GameObject& c = Make("C", Vector3f(x, 0, 0), {});
        AddComponent(c, kClassCapsuleCollider, nullptr, nullptr);
        capsules.push_back(&Get<CapsuleCollider>(c));
    }
    SphereCollider* sa = &Get<SphereCollider>(a);
    cloth.GetSphereColliders() = {{sa, sa}};
    cloth.GetCapsuleColliders() = {capsules[0], capsules[1]};
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->getNbCollisionSpheres(), 5u) << "A and two for each capsule";
    ASSERT_EQ(px->getNbCollisionCapsules(), 2u);
    for (PxU32 i = 0; i < 2; ++i)
    {
        PxU32 first = 0, second = 0;
        px->getCollisionCapsule(i, first, second);
        EXPECT_EQ(first, 1 + 2 * i) << "capsule " << i;
        EXPECT_EQ(second, 2 + 2 * i) << "capsule " << i;
    }
    const std::vector<PxClothCollisionSphere>& s = cloth.GetCollisionSpheres();
    EXPECT_NEAR(s[3].pos.x + s[4].pos.x, 12.0f, 1e-4f) << "the second capsule's spheres about its centre";
    cloth.ReleaseCloth();
}

TEST_F(ClothTest, SkinningThroughTheModuleSimulatesWithinTheMaxDistanceAndWritesBack)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    SkinnedVertex vertices[6];
    auto skin = [&] {
        for (int i = 0; i < 6; ++i)
            vertices[i] = {rest[i], Vector3f(0, 1, 0)};
    };
    skin();
    cloth.RequestReset();
    physics().UpdateClothSkinning(cloth, &vertices[0].position, &vertices[0].normal, sizeof(SkinnedVertex), false);
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbMotionConstraints(), 6u);
    StepClothScene(60);
    skin();
    physics().UpdateClothSkinning(cloth, &vertices[0].position, &vertices[0].normal, sizeof(SkinnedVertex), true);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vertices[i].position, rest[i]) << "fixed particle " << i;
    for (int i = 3; i < 6; ++i)
    {
        EXPECT_LT(vertices[i].position.y, -0.2f) << "free particle " << i << " falls";
        EXPECT_LE(Magnitude(vertices[i].position - rest[i]), 0.5f + 1e-4f) << "within its max distance";
        EXPECT_NEAR(Magnitude(vertices[i].normal), 1.0f, 1e-4f);
        EXPECT_GT(vertices[i].normal.z, 0.05f) << "the sheet hangs, its normals tilt";
    }
    EXPECT_LT(cloth.GetBoundsCenter().y, -0.1f) << "bounds follow the simulated particles";
    // Centre and half size of the platform cloth's world box.
    const PxBounds3 box = cloth.GetPlatformCloth()->getWorldBounds(1.0f);
    const Vector3f lo(box.minimum.x, box.minimum.y, box.minimum.z), hi(box.maximum.x, box.maximum.y, box.maximum.z);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_NEAR(cloth.GetBoundsCenter()[a], (lo[a] + hi[a]) / 2, 1e-5f) << a;
        EXPECT_NEAR(cloth.GetBoundsExtents()[a], (hi[a] - lo[a]) / 2, 1e-5f) << a;
    }
    EXPECT_GT(cloth.GetBoundsExtents().y, 0.1f) << "the hanging sheet has height";

    // An object that is not a cloth is left alone.
    Velto::GameObject& other = Make("Other", Vector3f(0, 0, 0), {kClassSphereCollider});
    physics().UpdateClothSkinning(Get<SphereCollider>(other), &vertices[0].position, nullptr, sizeof(SkinnedVertex),
                                  true);
    cloth.ReleaseCloth();
}

// The fabric holds every triangle of the mesh: with no distance limit the
// free row hangs from the fixed one by the sheet's edges (rest length 1),
// the last triangle's corner as well as the first's.
TEST_F(ClothTest, TheFreeRowHangsOnEveryEdgeOfTheFabric)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 3.4028235e38f);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    Vector3f positions[6];
    std::copy(rest, rest + 6, positions);
    cloth.RequestReset();
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
    StepClothScene(60);
    std::copy(rest, rest + 6, positions);
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), true);
    for (int i = 3; i < 6; ++i)
    {
        EXPECT_LT(positions[i].y, -0.3f) << "free particle " << i << " swings down";
        EXPECT_NEAR(Magnitude(positions[i] - positions[i - 3]), 1.0f, 0.05f) << "particle " << i << " on its edge";
    }
    EXPECT_NEAR(Magnitude(positions[5] - positions[4]), 1.0f, 0.05f);
    cloth.ReleaseCloth();
}

TEST_F(ClothTest, TheRendererMayBeDestroyedBeforeTheCloth)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0));
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    objects_test::DestroyNow(RendererOf(cloth));
    Vector3f positions[6] = {};
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), true);
    cloth.ReleaseCloth();
    EXPECT_EQ(cloth.GetPlatformCloth(), nullptr);
    EXPECT_EQ(ClothActors(), 0u);
}

// Coefficients belong to the mesh they were made for: another mesh, even
// of the same size, or the same mesh grown or shrunk, starts from fresh
// (free) coefficients.
TEST_F(ClothTest, ANewMeshRebuildsTheClothAndClearsItsCoefficients)
{
    const struct
    {
        const char* name;
        std::function<void(SkinnedMeshRenderer&)> change;
        PxU32 particles;
    } cases[] = {
        {"another mesh", [this](SkinnedMeshRenderer& r) { r.SetMesh(&MakeFloorMesh(1)); }, 4},
        {"another mesh of as many vertices", [this](SkinnedMeshRenderer& r) { r.SetMesh(&MakeSheet()); }, 6},
        {"the same mesh with fewer vertices",
         [](SkinnedMeshRenderer& r) {
             const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
             const uint16_t triangles[] = {0, 2, 1, 1, 2, 3};
             r.GetMesh()->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit);
             r.GetMesh()->SetVertices(points, 4);
         },
         4},
        // A released cloth has forgotten its renderer: skinning finds it on
        // the game object again.
        {"another mesh after a release",
         [this](SkinnedMeshRenderer& r) {
             static_cast<Cloth*>(r.GetCloth())->ReleaseCloth();
             r.SetMesh(&MakeFloorMesh(1));
         },
         4},
    };
    for (const auto& c : cases)
    {
        Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
        cloth.Initialize();
        ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
        ASSERT_TRUE(cloth.HasFixedParticles());
        Vector3f positions[6] = {};
        c.change(*RendererOf(cloth));
        physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
        ASSERT_NE(cloth.GetPlatformCloth(), nullptr) << c.name;
        EXPECT_EQ(cloth.GetPlatformCloth()->getNbParticles(), c.particles) << c.name;
        EXPECT_FALSE(cloth.HasFixedParticles()) << c.name << ": the old mesh's fixed coefficients are gone";
        EXPECT_EQ(cloth.GetCoefficients().size(), c.particles) << c.name;
        EXPECT_EQ(ClothActors(), 1u) << c.name;
        cloth.ReleaseCloth();
    }
}
TEST_F(ClothTest, TheFramePassStepsTheClothSceneReadsBackAndReleasesItWhenEmpty)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    cloth.RequestReset();
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);

    manager().UpdateClothPass(0.02f);
    manager().UpdateClothPass(0.04f);
    EXPECT_FLOAT_EQ(manager().GetSmoothedFrameDelta(), 0.99f * 0.02f + 0.01f * 0.04f);
    for (int i = 0; i < 30; ++i)
        manager().UpdateClothPass(1.0f / 60);
    EXPECT_EQ(positions[0], Vector3f(0, 0, 0)) << "fixed";
    EXPECT_LT(positions[4].y, -0.2f) << "the pass stepped and wrote the free particle back";
    {
        // A frame of no length reads back without a step.
        ScopedLogCapture log;
        const Vector3f before = positions[4];
        manager().UpdateClothPass(0);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
        EXPECT_EQ(positions[4], before);
    }

    cloth.ReleaseCloth();
    ASSERT_NE(GetClothScene(), nullptr);
    manager().UpdateClothPass(1.0f / 60);
    EXPECT_EQ(GetClothScene(), nullptr) << "a cloth scene without cloths is released";
    manager().UpdateClothPass(1.0f / 60); // and nothing happens without one
}

TEST_F(ClothTest, TheSkinnedRendererDrawsTheClothsSimulatedVerticesAndBounds)
{
    velto::test::RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    // Away from the origin, so the bounds must be brought into the root's frame.
    Cloth& cloth = MakeCloth(Vector3f(0, 5, 0), 0.5f);
    SkinnedMeshRenderer& renderer = *RendererOf(cloth);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    renderer.HandleBecameVisible();
    UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer(), nullptr) << "the rendering pass leaves a cloth's renderer alone";

    cloth.RequestReset();
    for (int i = 0; i < 30; ++i)
        manager().UpdateClothPass(1.0f / 60);

    auto* buffer = static_cast<velto::test::RecordingVertexBuffer*>(renderer.GetSkinnedVertexBuffer());
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->data.size(), 6 * sizeof(Vector3f));
    Vector3f drawn[6];
    std::memcpy(drawn, buffer->data.data(), sizeof(drawn));
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(drawn[i], rest[i]) << "fixed particle " << i;
    for (int i = 3; i < 6; ++i)
    {
        EXPECT_LT(drawn[i].y, -0.2f) << "the buffer holds the simulated particle " << i;
        EXPECT_EQ(drawn[i], cloth.GetParticlePositions()[size_t(i)]);
    }
    const AABB& box = renderer.GetSkinnedAABB();
    EXPECT_NEAR(box.m_Center.y, cloth.GetBoundsCenter().y - 5, 1e-4f);
    EXPECT_NEAR(box.m_Extent.x, cloth.GetBoundsExtents().x, 1e-4f);
    EXPECT_LT(box.m_Center.y, -0.1f) << "the hanging sheet's bounds, not the mesh's";

    // The cloth wrote into the renderer's vertices; once the renderer is gone
    // the next pass writes nowhere (a sanitizer build sees a stray write).
    renderer.ReleaseDeviceBuffers();
    objects_test::DestroyNow(&renderer);
    manager().UpdateClothPass(1.0f / 60);
    EXPECT_EQ(ClothActors(), 1u);
    cloth.ReleaseCloth();
    SetGfxDevice(nullptr);
}

TEST_F(ClothTest, ARendererWhoseClothWasNotCreatedKeepsItsOwnBoundsThroughThePass)
{
    velto::test::RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    Cloth& live = MakeCloth(Vector3f(-5, 0, 0), 0.5f); // keeps the cloth scene stepping
    live.Initialize();
    ASSERT_NE(live.GetPlatformCloth(), nullptr);

    // Built once, then again with every particle fixed: the second set-up
    // stops before making a cloth but the renderer still names it, and the
    // cloth's bounds are those of the cloth it no longer has.
    Cloth& fixed = MakeCloth(Vector3f(0, 5, 0), 0.5f);
    fixed.Initialize();
    ASSERT_NE(fixed.GetPlatformCloth(), nullptr);
    for (ClothConstrainCoefficients& c : fixed.GetCoefficients())
        c.maxDistance = 0;
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        fixed.Initialize();
    }
    ASSERT_EQ(fixed.GetPlatformCloth(), nullptr);
    SkinnedMeshRenderer& renderer = *RendererOf(fixed);
    ASSERT_EQ(renderer.GetCloth(), &fixed);
    renderer.HandleBecameVisible();
    renderer.UpdateTransformInfo();
    const AABB before = renderer.GetSkinnedAABB();
    EXPECT_NEAR(before.m_Center.x, 1, 1e-5f) << "the sheet's own bounds, in the root's frame";
    EXPECT_NEAR(before.m_Center.y, 0, 1e-5f);

    for (int i = 0; i < 3; ++i)
        manager().UpdateClothPass(1.0f / 60);
    ASSERT_NE(GetClothScene(), nullptr);
    const AABB& after = renderer.GetSkinnedAABB();
    EXPECT_EQ(after.m_Center, before.m_Center) << "no cloth, no cloth bounds for its renderer";
    EXPECT_EQ(after.m_Extent, before.m_Extent);

    fixed.ReleaseCloth();
    live.ReleaseCloth();
    SetGfxDevice(nullptr);
}

TEST_F(ClothTest, AFiniteCollisionSphereDistanceGivesSeparationConstraints)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    SkinnedVertex vertices[6];
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    auto skin = [&] {
        for (int i = 0; i < 6; ++i)
            vertices[i] = {rest[i], Vector3f(0, 1, 0)};
        physics().UpdateClothSkinning(cloth, &vertices[0].position, &vertices[0].normal, sizeof(SkinnedVertex), false);
    };
    skin();
    EXPECT_EQ(px->getNbSeparationConstraints(), 0u) << "unlimited distances constrain nothing";

    cloth.GetCoefficients()[4].collisionSphereDistance = 0.25f;
    skin();
    EXPECT_EQ(px->getNbSeparationConstraints(), 6u) << "one constrained particle sets them all";
    // Its sphere lies under the skin, 0.25 + e deep with radius e = min(1.118,
    // 2 x 0.5): the falling particle stops on it, 0.25 below the skin, above
    // where its 0.5 of motion would let it go.
    StepClothScene(60);
    PxClothParticleData* data = px->lockParticleData(PxClothParticleDataFlag::eREAD);
    ASSERT_NE(data, nullptr);
    const PxVec3 held = data->particles[4].pos;
    data->unlock();
    EXPECT_NEAR(held.y, -0.25f, 0.05f);
    EXPECT_GE(Magnitude(Vector3f(held.x - 1, held.y + 1.25f, held.z - 1)), 1.0f - 1e-3f);

    cloth.GetCoefficients()[4].collisionSphereDistance = 3.4028235e38f;
    skin();
    EXPECT_EQ(px->getNbSeparationConstraints(), 0u) << "none constrained removes them";
    cloth.ReleaseCloth();
}

// Each skinning gives the platform cloth one motion and one separation
// constraint per particle, from its coefficients, the skin and the
// renderer's mean lossy scale s (here 2): motion radius = max distance x s
// (unlimited stays unlimited); separation e = min(g, 2 x max distance) with
// g the length of the mesh's extents, centre = skin - normal x
// (collision sphere distance + e), radius e x s where that depth is finite.
TEST_F(ClothTest, TheConstraintsCarryTheSkinTheCoefficientsAndTheScale)
{
    constexpr float kUnlimited = 3.4028235e38f;
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
    RendererOf(cloth)->GetTransform().SetLocalScale(Vector3f(1, 2, 3));
    std::vector<ClothConstrainCoefficients>& k = cloth.GetCoefficients();
    k[1].collisionSphereDistance = 0.3f; // fixed, max distance 0
    k[3] = {0.25f, 0.1f};
    k[4] = {2.0f, 0.0f};
    k[5] = {kUnlimited, 0.5f};
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    SkinnedVertex vertices[6];
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    const Vector3f normals[] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0.6f, 0.8f}, {0, -1, 0}};
    for (int i = 0; i < 6; ++i)
        vertices[i] = {rest[i] + Vector3f(0.5f, 0.25f * float(i), -0.5f), normals[i]};
    physics().UpdateClothSkinning(cloth, &vertices[0].position, &vertices[0].normal, sizeof(SkinnedVertex), false);
    ASSERT_EQ(px->getNbMotionConstraints(), 6u);
    ASSERT_EQ(px->getNbSeparationConstraints(), 6u);
    PxClothParticleMotionConstraint motion[6], separation[6];
    ASSERT_TRUE(px->getMotionConstraints(motion));
    ASSERT_TRUE(px->getSeparationConstraints(separation));
    const float g = std::sqrt(1.25f); // the sheet's extents (1, 0, 0.5)
    const struct
    {
        float motionRadius, depth, separationRadius;
    } expected[] = {
        {0, kUnlimited, 0}, // no sphere distance: no finite depth, radius e = 0 unscaled
        {0, 0.3f, 0},
        {0, kUnlimited, 0},
        {0.5f, 0.6f, 1.0f},
        {4.0f, g, 2 * g},
        {kUnlimited, 0.5f + g, 2 * g},
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const Vector3f skin = vertices[i].position;
        EXPECT_EQ(Vector3f(motion[i].pos.x, motion[i].pos.y, motion[i].pos.z), skin);
        EXPECT_FLOAT_EQ(motion[i].radius, expected[i].motionRadius);
        EXPECT_FLOAT_EQ(separation[i].radius, expected[i].separationRadius);
        if (expected[i].depth == kUnlimited)
            continue;
        const Vector3f centre = skin - normals[i] * expected[i].depth;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((&separation[i].pos.x)[a], centre[a], 1e-5f) << "axis " << a;
    }
    cloth.ReleaseCloth();
}

// Skinning without positions gives the cloth nothing; a cloth whose
// particles someone holds locked neither reads them back nor resets them.
TEST_F(ClothTest, SkinningWithoutPositionsOrWithLockedParticlesLeavesTheCloth)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 0.5f);
    cloth.Initialize();
    PxCloth* px = cloth.GetPlatformCloth();
    ASSERT_NE(px, nullptr);
    physics().UpdateClothSkinning(cloth, nullptr, nullptr, sizeof(Vector3f), true);
    EXPECT_EQ(px->getNbMotionConstraints(), 0u);

    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    Vector3f positions[6];
    std::copy(rest, rest + 6, positions);
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), false);
    StepClothScene(20);
    PxClothParticleData* held = px->lockParticleData(PxClothParticleDataFlag::eREAD);
    ASSERT_NE(held, nullptr);
    const float fallen = held->particles[4].pos.y;
    ASSERT_LT(fallen, -0.1f);
    const Vector3f far[] = {{0, 9, 0}, {1, 9, 0}, {2, 9, 0}, {0, 9, 1}, {1, 9, 1}, {2, 9, 1}};
    std::copy(far, far + 6, positions);
    cloth.RequestReset();
    physics().UpdateClothSkinning(cloth, positions, nullptr, sizeof(Vector3f), true);
    EXPECT_EQ(positions[4], far[4]) << "nothing read back";
    EXPECT_EQ(held->particles[4].pos.y, fallen) << "nor put back on the skin";
    held->unlock();
    cloth.ReleaseCloth();
}

// A reset request puts the particles back on the skinned positions at the
// next skinning, once; without one the simulation keeps its own.
TEST_F(ClothTest, AResetRequestPutsTheParticlesBackOnTheSkinOnce)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 3.4028235e38f);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    SkinnedVertex vertices[6];
    auto skin = [&] {
        for (int i = 0; i < 6; ++i)
            vertices[i] = {rest[i], Vector3f(0, 1, 0)};
    };
    const auto lowest = [&] {
        float y = 0;
        for (const SkinnedVertex& v : vertices)
            y = std::min(y, v.position.y);
        return y;
    };
    skin();
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), false);
    StepClothScene(30);
    skin();
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), true);
    ASSERT_LT(lowest(), -0.2f) << "the free particles fell";
    skin();
    cloth.RequestReset();
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), true);
    EXPECT_EQ(lowest(), 0.0f) << "back on the skin";
    StepClothScene(30);
    skin();
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), true);
    EXPECT_LT(lowest(), -0.2f) << "the request was used up";
    cloth.ReleaseCloth();
}

// The read-back blends towards the skin only where motion constraints were
// set: a cloth skinned at full simulation weight with unlimited distances
// has none, whatever weight it has by the time it is read.
TEST_F(ClothTest, ReadBackBlendsOnlyWithMotionConstraints)
{
    Cloth& cloth = MakeCloth(Vector3f(0, 0, 0), 3.4028235e38f);
    for (ClothConstrainCoefficients& c : cloth.GetCoefficients())
        c.maxDistance = 3.4028235e38f; // nothing held: the whole sheet falls
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    SkinnedVertex vertices[6];
    // Stepped, then read at half weight: each vertex its particle's position,
    // with no constraint to blend towards.
    const auto expectSimulatedPositions = [&](const char* which)
    {
        StepClothScene(10);
        cloth.SetSimulationWeight(0.5f);
        cloth.ReadBack();
        PxClothParticleData* particles = cloth.GetPlatformCloth()->lockParticleData(PxClothParticleDataFlag::eREAD);
        ASSERT_NE(particles, nullptr);
        for (int i = 0; i < 6; ++i)
        {
            const PxVec3 sim = particles->particles[i].pos;
            EXPECT_EQ(vertices[i].position, Vector3f(sim.x, sim.y, sim.z)) << which << ", vertex " << i;
        }
        particles->unlock();
    };
    for (int i = 0; i < 6; ++i)
        vertices[i] = {rest[i], Vector3f(0, 1, 0)};
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), false);
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbMotionConstraints(), 0u);
    StepClothScene(30);
    cloth.SetSimulationWeight(0.5f);
    cloth.ReadBack();
    const float fallen = vertices[4].position.y;
    EXPECT_LT(fallen, -0.2f);
    PxClothParticleData* data = cloth.GetPlatformCloth()->lockParticleData(PxClothParticleDataFlag::eREAD);
    ASSERT_NE(data, nullptr);
    float simulated = 0;
    for (PxU32 p = 0; p < cloth.GetPlatformCloth()->getNbParticles(); ++p)
        simulated = std::min(simulated, data->particles[p].pos.y);
    data->unlock();
    float lowest = 0;
    for (const SkinnedVertex& v : vertices)
        lowest = std::min(lowest, v.position.y);
    EXPECT_FLOAT_EQ(lowest, simulated)
        << "the simulated positions, not half way to the skin";

    // Skinned again at that weight, the unlimited constraints carry the skin
    // and the read-back goes half way to it.
    for (int i = 0; i < 6; ++i)
        vertices[i] = {rest[i], Vector3f(0, 1, 0)};
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), false);
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbMotionConstraints(), 6u);
    cloth.ReadBack();
    float blended = 0;
    for (const SkinnedVertex& v : vertices)
        blended = std::min(blended, v.position.y);
    EXPECT_FLOAT_EQ(blended, simulated * 0.5f) << "half way to the skin at y = 0";
    // On every axis: each vertex half way between its particle and its skin.
    data = cloth.GetPlatformCloth()->lockParticleData(PxClothParticleDataFlag::eREAD);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 6; ++i)
    {
        const PxVec3 sim = data->particles[i].pos;
        const Vector3f want = (Vector3f(sim.x, sim.y, sim.z) + rest[i]) * 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(vertices[i].position[axis], want[axis], 1e-5f) << "vertex " << i << " axis " << axis;
    }
    data->unlock();

    // Skinned at full weight again, the constraints go; a weight set
    // afterwards finds none to blend with.
    cloth.SetSimulationWeight(1);
    for (int i = 0; i < 6; ++i)
        vertices[i] = {rest[i], Vector3f(0, 1, 0)};
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), false);
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbMotionConstraints(), 0u);
    expectSimulatedPositions("skinned at full weight again");

    // Constraints set, then the cloth made again: the new platform cloth has
    // none until they are set on it.
    for (int i = 0; i < 6; ++i)
        vertices[i] = {rest[i], Vector3f(0, 1, 0)};
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), false);
    ASSERT_EQ(cloth.GetPlatformCloth()->getNbMotionConstraints(), 6u);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    cloth.SetSimulationWeight(1);
    physics().UpdateClothSkinning(cloth, &vertices[0].position, nullptr, sizeof(SkinnedVertex), false);
    EXPECT_EQ(cloth.GetPlatformCloth()->getNbMotionConstraints(), 0u);
    expectSimulatedPositions("the new cloth");
    cloth.ReleaseCloth();
}
// The skin comes in the renderer's frame; the platform cloth is moved to
// that frame's world pose, all four rotation parts in place.
TEST_F(ClothTest, SkinningMovesTheClothToTheRenderersWorldPose)
{
    Cloth& cloth = MakeCloth(Vector3f(1, 2, 3));
    const Quaternionf turn = Normalize(Quaternionf(0.1f, 0.3f, 0.5f, 0.8f));
    RendererOf(cloth)->GetTransform().SetRotation(turn);
    cloth.Initialize();
    ASSERT_NE(cloth.GetPlatformCloth(), nullptr);
    const Vector3f rest[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    cloth.RequestReset();
    physics().UpdateClothSkinning(cloth, rest, nullptr, sizeof(Vector3f), false);
    const PxTransform poses[] = {cloth.GetPlatformCloth()->getTargetPose(), cloth.GetPlatformCloth()->getGlobalPose()};
    for (const PxTransform& pose : poses)
    {
        EXPECT_EQ(Vector3f(pose.p.x, pose.p.y, pose.p.z), Vector3f(1, 2, 3));
        EXPECT_FLOAT_EQ(pose.q.x, turn.x);
        EXPECT_FLOAT_EQ(pose.q.y, turn.y);
        EXPECT_FLOAT_EQ(pose.q.z, turn.z);
        EXPECT_FLOAT_EQ(pose.q.w, turn.w);
    }
    cloth.ReleaseCloth();
}
} // namespace
