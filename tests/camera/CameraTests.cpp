// Camera: defaults and repairs, the pixel viewport, validity, matrices and
// point conversions, the stored form, and the camera manager's ordering.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "core/base/Service.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A camera stored before the orthographic flag took its present name.
struct OldCamera
{
    // Writes two fields and nothing else, so a camera reading this data has to keep its own values
    // for the rest. Each one-byte value is followed by an align, which the reader has to match.
    template <class T> void Transfer(T& t)
    {
        uint8_t enabled = 1;
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        bool ortho = true;
        t.Transfer(ortho, "is ortho graphic");
        t.Align();
    }
};

// The camera manager is shared by the whole process, so it is cleared before and after each test;
// otherwise cameras left by one test would upset the list sizes and order another one checks. The
// 1024 by 768 surface is the basis of the pixel values expected below.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(1024, 768);
        GetCameraManager().Clear();
    }
    void TearDown() override
    {
        // Destroyed while the manager still lists them; Clear then drops whatever is left.
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        GetCameraManager().Clear();
    }
    // The camera is in the manager's lists as soon as it is made, without a further call. The
    // fixture owns its game object.
    Camera& MakeCamera(const char* name = "Camera")
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", "Camera", nullptr);
        objects.push_back(&go);
        return *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    }
    std::vector<Velto::GameObject*> objects;
};

TEST_F(CameraTest, ResetGivesTheDefaults)
{
    Camera& c = MakeCamera();
    c.Reset();
    EXPECT_EQ(c.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(c.GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(c.GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(c.GetFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(c.GetOrthographicSize(), 5.0f);
    EXPECT_EQ(c.GetClearFlags(), 1u);
    EXPECT_EQ(c.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetRenderingPath(), -1);
    EXPECT_EQ(c.GetTargetEye(), 3);
    // The expected channels are 49, 77, 121 and 5 divided by 255, rounded to six places, hence the
    // tolerance.
    EXPECT_NEAR(c.GetBackgroundColor().r, 0.192157f, 1e-6f);
    EXPECT_NEAR(c.GetBackgroundColor().g, 0.301961f, 1e-6f);
    EXPECT_NEAR(c.GetBackgroundColor().b, 0.474510f, 1e-6f);
    EXPECT_NEAR(c.GetBackgroundColor().a, 0.019608f, 1e-6f);
}

TEST_F(CameraTest, ConsistencyRepairsClipPlanesAndPath)
{
    struct Case
    {
        bool ortho;
        float nearIn, farIn, nearOut, farOut;
        int pathIn, pathOut;
    };
    // Row one, in perspective: near 0.001 is raised to 0.01, far 0.005 moves to 0.02 so that it
    // stays beyond near, and path 7 is cut to 3. Row two: an orthographic camera may keep a
    // negative near plane, and path -4 becomes -1. Row three: NaN planes fall back to the
    // defaults, while a valid path is left alone.
    const Case cases[] = {
        {false, 0.001f, 0.005f, 0.01f, 0.02f, 7, 3},
        {true, -5.0f, 10.0f, -5.0f, 10.0f, -4, -1},
        {false, NAN, NAN, 0.3f, 1000.0f, 1, 1},
    };
    // One camera serves all rows, which works because each row sets every input it checks.
    Camera& c = MakeCamera();
    for (const Case& k : cases)
    {
        c.SetOrthographic(k.ortho);
        c.SetNear(k.nearIn);
        c.SetFar(k.farIn);
        c.SetRenderingPath(k.pathIn);
        c.CheckConsistency();
        EXPECT_FLOAT_EQ(c.GetNear(), k.nearOut);
        EXPECT_NEAR(c.GetFar(), k.farOut, 1e-6f);
        EXPECT_EQ(c.GetRenderingPath(), k.pathOut);
    }
}

TEST_F(CameraTest, PixelViewportAspectAndValidity)
{
    Camera& c = MakeCamera();
    // The right half of 1024 by 768 starts at 0.5 * 1024 = 512 and is 512 wide, and 512 / 768
    // gives the aspect of 0.666667.
    c.SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(c.GetScreenViewportRect(), Rectf(512, 0, 512, 768));
    EXPECT_NEAR(c.GetAspect(), 0.666667f, 1e-5f);
    // 0.8 + 0.5 reaches past the right edge, so the rectangle is clipped at 1: x is 0.8 * 1024 =
    // 819.2 and the width 0.2 * 1024 = 204.8.
    c.SetNormalizedViewportRect(Rectf(0.8f, 0, 0.5f, 1));
    const Rectf r = c.GetScreenViewportRect();
    EXPECT_NEAR(r.x, 819.2f, 1e-3f);
    EXPECT_NEAR(r.width, 204.8f, 1e-3f);

    c.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    EXPECT_TRUE(c.IsValidToRender());
    // 0.00001 * 1024 is about a hundredth of a pixel, too narrow to render.
    c.SetNormalizedViewportRect(Rectf(0, 0, 0.00001f, 1));
    EXPECT_FALSE(c.IsValidToRender());
    // Starts exactly at the right edge, so clipping leaves no width at all.
    c.SetNormalizedViewportRect(Rectf(1, 0, 1, 1));
    EXPECT_FALSE(c.IsValidToRender());
    c.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    // The full viewport was put back first, so the empty range between the clip planes is the one
    // thing that can fail here.
    c.SetFar(c.GetNear());
    EXPECT_FALSE(c.IsValidToRender());
}

TEST_F(CameraTest, PointsRoundTripAndTheCameraPlaneFails)
{
    Camera& c = MakeCamera();
    c.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 3));
    const Vector3f world(1.5f, 2.5f, 13.0f); // 10 in front: view space looks down -z, the transform down +z
    bool ok = false;
    const Vector3f s = c.WorldToScreenPoint(world, &ok);
    ASSERT_TRUE(ok);
    // The z of a screen point is the distance in front of the camera in world units, 13 - 3 = 10.
    // ScreenToWorldPoint needs it to find the way back.
    EXPECT_NEAR(s.z, 10.0f, 1e-4f);
    const Vector3f back = c.ScreenToWorldPoint(s, &ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);

    // Shares the camera's z of 3, so its depth is 0 and the perspective divide has no result. The
    // call reports false and returns zeros.
    const Vector3f onPlane = c.WorldToScreenPoint(Vector3f(5, 2, 3), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(onPlane, Vector3f(0, 0, 0));

    // Orthographic rays are parallel wherever they start on the screen, so the dot product of the
    // two unit directions is 1. The camera is not rotated, so both point down +z.
    c.SetOrthographic(true);
    const Ray a = c.ScreenPointToRay(Vector3f(10, 10, 0));
    const Ray b = c.ScreenPointToRay(Vector3f(900, 700, 0));
    EXPECT_NEAR(Dot(a.direction, b.direction), 1.0f, 1e-6f);
    EXPECT_NEAR(a.direction.z, 1.0f, 1e-6f);
}

TEST_F(CameraTest, ObliqueProjectionsKeepTheSkyboxImplicitAndFallBackToForward)
{
    Camera& c = MakeCamera();
    // Static because the service keeps a pointer to it, not a copy. Both hooks answer yes, so the
    // environment does not rule out the deferred path.
    static const CameraEnvironmentHooks kDeferredCapable{.supportsRenderPath = [](int) { return true; },
                                                         .renderTexturesSupported = [] { return true; }};
    Service<const CameraEnvironmentHooks>::Set(&kDeferredCapable);
    c.SetRenderingPath(kRenderPathDeferred);
    // Shows that deferred is really chosen with these hooks; the forward result further down can
    // then come only from the changed matrix.
    EXPECT_EQ(c.CalculateRenderingPath(), kRenderPathDeferred);
    Matrix4x4f m = c.GetProjectionMatrix();
    // This element is 0 in the camera's ordinary projection. A value here makes depth depend on x,
    // which tilts the near plane and makes the projection oblique.
    m.Get(2, 0) = 0.25f;
    c.SetProjectionMatrix(m);
    EXPECT_EQ(c.CalculateRenderingPath(), kRenderPathForward);
    EXPECT_TRUE(c.GetMatrixState().implicitSkyboxProjection);
    // The services are global and would carry over into later tests. The checks above are EXPECTs,
    // which do not leave the function, so this clean-up is reached even when one fails.
    Service<const CameraEnvironmentHooks>::Set(nullptr);
    Service<const CameraTargetTextureSize>::Set(nullptr);
}

TEST_F(CameraTest, HelpersFrustumAndRects)
{
    Rectf a(0, 0, 10, 10);
    // Changes its first argument in place. The rectangles do not touch: the left edge would be 20
    // and the right 10, and the width must come out as 0 rather than -10.
    IntersectRects(a, Rectf(20, 20, 5, 5));
    EXPECT_EQ(a.width, 0.0f);
    EXPECT_EQ(a.height, 0.0f);

    // The frustum of a camera at the origin contains a point 10 ahead only.
    Camera& c = MakeCamera();
    Plane planes[6];
    c.CalculateFrustumPlanes(planes);
    // Plane normals point inwards, so a point inside has a distance of zero or more to all six.
    // Index 4 is the near plane and 5 the far one.
    for (const Plane& p : planes)
        EXPECT_GE(p.GetDistanceToPoint(Vector3f(0, 0, 10)), 0.0f);
    EXPECT_LT(planes[4].GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f) << "behind the near plane";
    EXPECT_LT(planes[5].GetDistanceToPoint(Vector3f(0, 0, 2000)), 0.0f) << "beyond the far plane";

    // A span of 2 gives a scale of 2 / 2 = 1, and its centre at 1 an offset of -1, so x = 0 maps
    // to -1 and x = 2 to 1.
    const Matrix4x4f ortho = MakeRectOrtho(Rectf(0, 0, 2, 2));
    EXPECT_FLOAT_EQ(ortho.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(ortho.Get(0, 3), -1.0f);
}

TEST_F(CameraTest, StoredFormRoundTripsAndReadsTheOldOrthographicName)
{
    Camera& c = MakeCamera();
    // The stored values differ from the ones Reset gives, for instance far 50 against 1000, so a
    // field lost on the way does not pass unnoticed.
    c.SetClearFlags(kClearSolidColor);
    c.SetBackgroundColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    c.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    c.SetNear(2.0f);
    c.SetFar(50.0f);
    c.SetFieldOfView(33.0f);
    c.SetOrthographic(true);
    c.SetOrthographicSize(7.0f);
    c.SetCullingMask(0x00FF00FFu);
    c.SetRenderingPath(0);
    c.SetTargetDisplay(1);
    c.SetTargetEye(1);
    c.SetHDR(true);
    c.SetOcclusionCulling(false);
    c.SetStereoConvergence(4.0f);
    c.SetStereoSeparation(0.5f);
    c.SetStereoMirrorMode(true);
    // Both byte orders, each with and without type trees, make four passes, each reading into a
    // new camera so that no value carries over.
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {false, true})
        {
            Camera* read = NewObject<Camera>();
            ASSERT_TRUE(player_test::RoundTrip(c, *read, bigEndian, typeTrees));
            EXPECT_EQ(read->GetClearFlags(), uint32_t(kClearSolidColor));
            // Compared exactly: storing a float must keep its bits, so no tolerance is needed.
            EXPECT_EQ(read->GetBackgroundColor().b, 0.3f);
            EXPECT_EQ(read->GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
            EXPECT_EQ(read->GetNear(), 2.0f);
            EXPECT_EQ(read->GetFar(), 50.0f);
            EXPECT_EQ(read->GetFieldOfView(), 33.0f);
            EXPECT_TRUE(read->GetOrthographic());
            EXPECT_EQ(read->GetOrthographicSize(), 7.0f);
            EXPECT_EQ(read->GetCullingMask(), 0x00FF00FFu);
            EXPECT_EQ(read->GetRenderingPath(), 0);
            EXPECT_EQ(read->GetTargetDisplay(), 1u);
            EXPECT_EQ(read->GetTargetEye(), 1);
            EXPECT_TRUE(read->GetHDR());
            EXPECT_FALSE(read->GetOcclusionCulling());
            EXPECT_EQ(read->GetStereoConvergence(), 4.0f);
            EXPECT_EQ(read->GetStereoSeparation(), 0.5f);
            EXPECT_TRUE(read->GetStereoMirrorMode());
            DestroySingleObject(read);
        }

    OldCamera old;
    Camera* read = NewObject<Camera>();
    // Gives the fields missing from the old data known values; the far plane check below depends
    // on it.
    read->Reset();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCamera, old), *read));
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_FLOAT_EQ(read->GetFar(), 1000.0f) << "fields not stored keep their values";
    DestroySingleObject(read);
}

TEST_F(CameraTest, ManagerSortsByDepthStablyAndDefersChangesWhileRendering)
{
    Camera& a = MakeCamera("a");
    Camera& b = MakeCamera("b");
    Camera& c = MakeCamera("c");
    b.SetDepth(-1.0f);
    // Setting the depth that a already has must not move c ahead of it, as the order check below
    // shows.
    c.SetDepth(0.0f);
    CameraManager& m = GetCameraManager();
    ASSERT_EQ(m.GetScreenCameras().size(), 3u);
    EXPECT_EQ(m.GetScreenCameras()[0], &b);
    EXPECT_EQ(m.GetScreenCameras()[1], &a) << "equal depths keep their joining order";
    EXPECT_EQ(m.GetScreenCameras()[2], &c);

    // Static so that the callback can use them without a capture. They outlive the test, which is
    // why the list is cleared before use.
    static std::vector<Camera*> rendered;
    static Camera* disableDuring;
    rendered.clear();
    disableDuring = &c;
    m.SetRenderCameraFunc([](Camera& cam) {
        rendered.push_back(&cam);
        // Acts during the first camera's turn only, when c is still waiting for its own.
        if (&cam == rendered.front())
            disableDuring->SetEnabled(false);
    });
    m.RenderCameras();
    EXPECT_EQ(rendered, (std::vector<Camera*>{&b, &a})) << "a camera leaving mid-frame is not rendered";
    EXPECT_EQ(m.GetScreenCameras().size(), 2u);

    // A target that names no render texture leaves the camera on the screen.
    c.SetTargetTexture(1234);
    c.SetEnabled(true);
    EXPECT_EQ(m.GetTextureCameras().size(), 0u);
    EXPECT_EQ(m.GetScreenCameras().size(), 3u);
    RenderTexture* target = NewObject<RenderTexture>();
    target->Reset();
    // An ID that names a real render texture moves the camera between the lists at once: three on
    // the screen become two, plus one for textures.
    c.SetTargetTexture(target->GetInstanceID());
    EXPECT_EQ(m.GetTextureCameras().size(), 1u);
    EXPECT_EQ(m.GetScreenCameras().size(), 2u);
    // The camera lets go of the texture before it is destroyed.
    c.SetTargetTexture(0);
    DestroySingleObject(target);
    // Replaces the recording callback on the shared manager; the culling test below needs
    // RenderCameras to cull.
    m.SetRenderCameraFunc(&CameraManager::CullCamera);
}
} // namespace

namespace
{
class SeenRenderer : public BaseRenderer
{
public:
    explicit SeenRenderer(const Vector3f& c) : BaseRenderer(kRendererMesh)
    {
        m_WorldAABB = AABB(c, Vector3f(0.5f, 0.5f, 0.5f));
        // Marks the hand-set bounds as up to date. BaseUpdateTransformInfo is empty here, so it
        // would not supply them.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const VertexChannelBindings&) override {}
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 0; }
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override {}
};

TEST_F(CameraTest, RenderingTheCamerasCullsTheSceneAndTellsTheRenderers)
{
    GetRendererScene().Clear();
    MakeCamera();
    SeenRenderer ahead(Vector3f(0, 0, 10)), behind(Vector3f(0, 0, -10));
    GetRendererScene().AddRenderer(&ahead);
    GetRendererScene().AddRenderer(&behind);
    // Starts both renderers as not visible, so visibility seen afterwards comes from this
    // RenderCameras call.
    GetRendererScene().NotifyBecameInvisible();
    GetCameraManager().RenderCameras();
    EXPECT_TRUE(ahead.IsVisibleInScene());
    EXPECT_FALSE(behind.IsVisibleInScene());
    // The scene holds pointers to the two renderers on the stack and must drop them before the
    // test returns.
    GetRendererScene().Clear();
}
} // namespace

namespace
{
// Notes whether the watched renderer still waits for its registration when
// the particle step runs.
struct WatchingParticles : IParticleSystem
{
    void SyncAndUpdateAll() override
    {
        ++calls;
        // Sampled during the call because the renderer's queue state has changed by the time the
        // whole pass returns.
        watchedWasQueued = watched != nullptr && watched->IsQueuedForRegistration();
    }
    int calls = 0;
    bool watchedWasQueued = false;
    const Renderer* watched = nullptr;
};

TEST_F(CameraTest, TheSceneRegistrationPassFinishesTheParticlesBeforeTheRenderers)
{
    GetRendererScene().Clear();
    WatchingParticles particles;
    // The service points to a local, so it is set back to null before the test ends.
    Service<IParticleSystem>::Set(&particles);
    Velto::GameObject& go = CreateGameObject("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    objects.push_back(&go);
    Renderer& renderer = *static_cast<Renderer*>(go.FindComponentExact(kClassMeshRenderer));
    // Puts the renderer in the queue first; the pass must then call the particle step while it
    // still waits, and register it afterwards.
    renderer.QueueSceneRegistration(true);
    particles.watched = &renderer;
    UpdateRendererSceneRegistrations();
    EXPECT_EQ(particles.calls, 1);
    EXPECT_TRUE(particles.watchedWasQueued);
    EXPECT_FALSE(renderer.IsQueuedForRegistration());
    EXPECT_GE(renderer.GetSceneHandle(), 0);
    Service<IParticleSystem>::Set(nullptr);
    UpdateRendererSceneRegistrations();
    EXPECT_EQ(particles.calls, 1) << "without the module the step is skipped";
}

TEST_F(CameraTest, ScreenResizesReachImplicitAspects)
{
    Camera& follows = MakeCamera("follows");
    Camera& fixed = MakeCamera("fixed");
    fixed.SetAspect(2.0f);
    // 600 / 300 gives 2, the same as the fixed camera's aspect, so this size alone does not tell
    // the two apart. At 300 by 600 the following camera drops to 0.5 while the one set through
    // SetAspect stays at 2.
    SetRenderingSizeFromSurface(600, 300);
    EXPECT_FLOAT_EQ(follows.GetAspect(), 2.0f);
    SetRenderingSizeFromSurface(300, 600);
    EXPECT_FLOAT_EQ(follows.GetAspect(), 0.5f);
    EXPECT_FLOAT_EQ(fixed.GetAspect(), 2.0f);
}
} // namespace
