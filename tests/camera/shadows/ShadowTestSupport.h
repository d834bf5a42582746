/*
 * Builds input for the shadow and per-object light code by hand, without a cull: renderers with
 * fixed bounds, visible records that match them, and active-light records filled from real lights.
 * In a Scene, a renderer and its record are added together and share an index, and the record
 * points back to its renderer. ShadowFixture installs a quality level before the test body runs,
 * so a test need only make cameras and lights, and may change the level through SetQuality.
 */
#pragma once
// Records, renderers and active lights made in tests of the shadow and
// per-object light code.
#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "tests/GI/LightTestSupport.h"

#include <memory>
#include <vector>

namespace shadows_test
{
class TestRenderer : public BaseRenderer
{
public:
    TestRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override { ++renders; }
    int BaseGetLayer() const override { return layer; }
    int BaseGetMaterialCount() const override { return int(materials.size()); }
    PPtr<Material> BaseGetMaterial(int index) const override { return materials[size_t(index)]; }
    // Only counts the call; the matrix and boxes stay as SetWorldBounds left them.
    void BaseUpdateTransformInfo() override { ++transformUpdates; }
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    // Writes the cached values directly and clears both dirty flags, so they count as up to date.
    // The matrix only translates: a box centred at (3, 0, 0) gets a local box around the origin
    // and a translation of 3 along x.
    void SetWorldBounds(const AABB& bounds)
    {
        m_WorldAABB = bounds;
        m_LocalAABB = AABB(Vector3f(0, 0, 0), bounds.m_Extent);
        m_WorldMatrix.MakeTranslation(bounds.m_Center);
        m_BoundsDirty = false;
        m_TransformDirty = false;
    }

    int layer = 0;
    std::vector<PPtr<Material>> materials;
    int renders = 0;
    int transformUpdates = 0;
};

// Shaped like the cull's visible records.
struct Record
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
};

// Renderers at given box centres with given half sizes.
struct Scene
{
    // Held by pointer so that a renderer keeps its address when the vector grows; the records and
    // the references returned by Add rely on that.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<Record> records;

    // The record is a copy of the bounds at this moment. Calling SetWorldBounds on the returned
    // renderer later does not change it.
    TestRenderer& Add(const Vector3f& center, const Vector3f& extent = Vector3f(0.5f, 0.5f, 0.5f))
    {
        renderers.push_back(std::make_unique<TestRenderer>());
        TestRenderer& r = *renderers.back();
        r.SetWorldBounds(AABB(center, extent));
        Record rec;
        rec.worldMatrix.MakeTranslation(center);
        rec.worldAABB = AABB(center, extent);
        rec.localAABB = AABB(Vector3f(0, 0, 0), extent);
        rec.renderer = &r;
        records.push_back(rec);
        return r;
    }
};

// An active-light record of a light as culling makes it.
inline ActiveLight MakeActive(Light& light, float importance)
{
    ActiveLight a;
    a.light = &light;
    a.type = light.GetType();
    a.cullingMask = light.GetCullingMask();
    a.renderMode = light.GetRenderMode();
    a.importance = importance;
    a.position = light.GetWorldPosition();
    a.range = light.GetRange();
    a.visible = true;
    a.fade = 1.0f;
    if (a.type == kLightDirectional)
        a.bounds = AABB(Vector3f(0, 0, 0), Vector3f(1e30f, 1e30f, 1e30f));
    else
    {
        // Every other type, spots included, gets a cube around its position: at (0, 5, 0) with
        // range 10 it spans y from -5 to 15.
        const float r = light.GetRange();
        a.bounds = AABB(light.GetWorldPosition(), Vector3f(r, r, r));
    }
    return a;
}
// A screen of 1024 x 768, one quality level (shadow distance 50, the given
// projection and cascades) and cameras and lights made on demand.
class ShadowFixture : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        InitializeScreenManager();
        SetRenderingSizeFromSurface(1024, 768);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        SetQuality(1, 4);
        SetManagerSlot(kQualitySettingsSlot, quality);
    }
    void TearDown() override
    {
        // The slot is emptied first, so it never points at a destroyed object.
        SetManagerSlot(kQualitySettingsSlot, nullptr);
        DestroySingleObject(quality);
        LightFixture::TearDown();
    }
    // Replaces the whole list with one level, so a later call that leaves out the distance puts it
    // back to 50.
    void SetQuality(int projection, int cascades, float distance = 50.0f)
    {
        QualitySetting level;
        level.name = "Test";
        level.shadows = 2;
        level.shadowDistance = distance;
        level.shadowProjection = projection;
        level.shadowCascades = cascades;
        level.shadowResolution = 2;
        quality->SetLevels({level}, 0);
    }
    // At the origin looking down +z (its transform's forward), 60 degrees.
    Camera& MakeCamera(const Vector3f& position = Vector3f(0, 0, 0))
    {
        Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(position);
        Camera& c = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        c.SetNear(1.0f);
        c.SetFar(100.0f);
        c.SetFieldOfView(60.0f);
        return c;
    }

    QualitySettings* quality = nullptr;
};
} // namespace shadows_test
