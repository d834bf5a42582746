// The frame hooks over canvases that draw something: which cameras get the
// batches of world and camera canvases in a frame and in an explicit render
// of one camera.
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/shaders/Material.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/ui/UITestSupport.h"

#include <memory>

using namespace ui_test;
using UI::Canvas;

namespace
{
// Counts the intermediate renderers that the UI frame hooks leave on cameras and checks where
// camera canvases are placed. The fixture swaps in a recording device and makes sure a worker job
// queue exists. Each test then builds canvases through DrawingCanvas, so there is something to
// batch, and cameras through TrackedCamera, so their queues are emptied at the end.
// PrepareCanvasesForRendering runs before the queueing hooks, and the counts are read straight
// after each hook.
class CanvasFrameTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // Copied before the device is swapped, so TearDown can put back the caps that were there
        // when the test began.
        m_SavedCaps = GetGfxCaps();
        m_Device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(m_Device.get());
        if (GetWorkerJobQueue() == nullptr)
        {
            CreateWorkerJobQueue();
            m_OwnsQueue = true;
        }
    }
    void TearDown() override
    {
        // Emptied while the camera pointers can still be used, ahead of the base class's
        // tear-down.
        for (Camera* camera : m_Cameras)
            camera->GetIntermediateRenderers().Clear(0);
        UITest::TearDown();
        for (Object* o : m_Assets)
            DestroySingleObject(o);
        // A queue that existed before SetUp is left running; only one created here is destroyed.
        if (m_OwnsQueue)
            DestroyWorkerJobQueue();
        // The global device is a plain pointer into m_Device, so it is cleared before the object
        // behind it is freed.
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGfxCaps() = m_SavedCaps;
    }
    // A canvas with one renderer drawing a 10 x 10 quad with a live material.
    Canvas& DrawingCanvas(const char* name)
    {
        Canvas& canvas = MakeCanvas(name);
        UI::CanvasRenderer& renderer = MakeRenderer("Quad", canvas.GetGameObject());
        Mesh* mesh = NewObject<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
        mesh->SetVertices(corners, 4);
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
        mesh->RecalculateBounds();
        Material* material = NewObject<Material>();
        // Kept so that TearDown destroys both, after the base tear-down and while the recording
        // device is still set.
        m_Assets.push_back(mesh);
        m_Assets.push_back(material);
        renderer.SetMesh(mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        return canvas;
    }
    Camera& TrackedCamera(const char* name)
    {
        Camera& camera = MakeCamera(name);
        m_Cameras.push_back(&camera);
        return camera;
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> m_Device;
    GfxCaps m_SavedCaps;
    bool m_OwnsQueue = false;
    std::vector<Object*> m_Assets;
    std::vector<Camera*> m_Cameras;
};
} // namespace

TEST_F(CanvasFrameTest, ExplicitRenderOfADisabledCameraQueuesWorldCanvasesAndTheCanvasesNamingIt)
{
    Camera& off = TrackedCamera("Off");
    off.SetEnabled(false);
    Camera& other = TrackedCamera("Other");
    DrawingCanvas("World");
    Canvas& mine = DrawingCanvas("Mine");
    mine.SetRenderMode(UI::kRenderCamera);
    mine.SetWorldCamera(&off);
    Canvas& theirs = DrawingCanvas("Theirs");
    theirs.SetRenderMode(UI::kRenderCamera);
    theirs.SetWorldCamera(&other);
    UI::PrepareCanvasesForRendering();

    // The frame's camera hook: a disabled camera gets nothing.
    UI::QueueCameraCanvases();
    EXPECT_EQ(off.GetIntermediateRenderers().GetCount(), 0);
    // The one entry is "Theirs". "World" is not queued by this hook, or the count would be 2.
    EXPECT_EQ(other.GetIntermediateRenderers().GetCount(), 1);

    // Rendering the disabled camera on purpose: the world canvas and the
    // camera canvas that names it, not the one naming the other camera.
    UI::QueueCanvasesForCamera(off);
    // "World" and "Mine" make 2; a 3 here would mean that "Theirs" had been queued as well.
    EXPECT_EQ(off.GetIntermediateRenderers().GetCount(), 2);
    EXPECT_EQ(other.GetIntermediateRenderers().GetCount(), 1);
}

TEST_F(CanvasFrameTest, CameraCanvasWhoseCameraIsGoneIsLeftToTheOverlayPass)
{
    Camera& camera = TrackedCamera("Camera");
    Canvas& canvas = DrawingCanvas("Canvas");
    canvas.SetRenderMode(UI::kRenderCamera);
    canvas.SetWorldCamera(&camera);
    UI::PrepareCanvasesForRendering();
    UI::QueueCameraCanvases();
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 1);
    // Emptied so that the zero expected below can only mean that nothing new was queued.
    camera.GetIntermediateRenderers().Clear(0);

    canvas.SetWorldCamera(nullptr);
    // A position off every axis, so any move by the placement call shows in the comparison.
    canvas.GetTransform().SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    UI::QueueCameraCanvases();
    UI::UpdateCameraCanvasPlacement();
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0);
    EXPECT_EQ(canvas.GetTransform().GetPosition(), Vector3f(3.0f, 4.0f, 5.0f)) << "not placed before a camera";
    // The mode was set to camera and not changed since, so the getter reports the mode in effect:
    // overlay while no camera is named.
    EXPECT_EQ(canvas.GetRenderMode(), UI::kRenderOverlay);
}

TEST_F(CanvasFrameTest, ExplicitCameraRenderPlacesAndRebuildsTheCanvasesFirst)
{
    Camera& camera = TrackedCamera("Camera");
    camera.SetEnabled(false);
    camera.GetTransform().SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    Canvas& canvas = DrawingCanvas("Canvas");
    canvas.SetRenderMode(UI::kRenderCamera);
    canvas.SetPlaneDistance(4.0f);
    canvas.SetWorldCamera(&camera);
    UI::CanvasRenderer& renderer = *static_cast<UI::CanvasRenderer*>(
        canvas.GetTransform().GetChild(0).GetGameObject().FindComponentExact(kClassCanvasRenderer));
    // Preparing first settles the flags from setting the canvas up. The colour change then dirties
    // the renderer again, so the zero after the render must come from the render itself.
    UI::PrepareCanvasesForRendering();
    renderer.SetColor(ColorRGBA(1, 0, 0, 1));
    ASSERT_NE(renderer.GetDirtyFlags(), 0);

    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    EXPECT_EQ(renderer.GetDirtyFlags(), 0) << "the canvas update ran";
    const Vector3f p = canvas.GetTransform().GetPosition();
    // The camera stands at z = -10 and looks along +z; a plane distance of 4 gives -10 + 4 = -6.
    EXPECT_NEAR(p.z, -6.0f, 1e-4f) << "placed in front of the camera";
}
