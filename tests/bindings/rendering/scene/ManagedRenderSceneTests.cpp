// A Data folder from the data builder with the managed rendering sample and a
// script on it: the player loads it on the real GLES driver, the script
// changes a material to a colour it reads from a texture, moves a sprite and
// gives a collapsed mesh its shape through the managed API, and the frame
// read back from the device shows all three.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/base/Service.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/ContextGlueGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Sprites.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/ManagedRenderContent.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace managedrender
{
namespace VE = VeltoEngine;
using L = databuild::ManagedRenderLayout;

// What the script saw, for the test to compare with the frame.
VE::Color gReadPixel{-1, -1, -1, -1};
// Counts the runs of Start. The test draws three frames and expects exactly 1.
int gStarts = 0;

// Raises a managed exception for a missing object, so callers can chain GetComponent on the result
// without a null check.
VE::GameObject* Find(const char* name)
{
    VE::GameObject* go = VE::GameObject::Find(ambrel::NewString(name));
    if (go == nullptr)
        VE::RaiseNullReference();
    return go;
}

// The three objects it touches are found by the names in the layout that the data builder also
// uses, so scene and script stay in step.
struct ManagedRenderProbe : VE::MonoBehaviour
{
    void Start()
    {
        // Counted before anything that can raise, so a failure further down still shows that Start
        // ran.
        ++gStarts;
        auto* sprite = Find(L::kMovingSprite)->GetComponent<VE::SpriteRenderer>();
        VE::Texture2D* palette = sprite->get_sprite()->get_texture();
        ambrel::ArrayOf<VE::Color>* pixels = palette->GetPixels();
        // Takes the last pixel of the array, which needs a texture of at least one pixel. The
        // value serves twice: as the quad's new colour and as the number the test compares with
        // the palette.
        gReadPixel = (*pixels)[pixels->length - 1];

        auto* quad = Find(L::kTintedQuad)->GetComponent<VE::MeshRenderer>();
        quad->get_material()->set_color(gReadPixel);

        // Right of and below the centre. The test looks for the sprite at (d, -d) and for the
        // clear colour at (d, d), the place it left.
        sprite->get_transform()->set_position(
            VE::Vector3{L::kCenterX + L::kQuadOffset, L::kCenterY - L::kQuadOffset, 0});

        VE::Mesh* mesh = Find(L::kEditedMesh)->GetComponent<VE::MeshFilter>()->get_mesh();
        // Corners of a unit quad around the origin: bottom left, bottom right, top left, top
        // right. The script sets no triangles, so the number and order of the vertices must suit
        // the indices the mesh already has.
        auto* vertices =
            static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), 4));
        (*vertices)[0] = {-0.5f, -0.5f, 0}, (*vertices)[1] = {0.5f, -0.5f, 0};
        (*vertices)[2] = {-0.5f, 0.5f, 0}, (*vertices)[3] = {0.5f, 0.5f, 0};
        mesh->set_vertices(vertices);
        // Comes after set_vertices because the bounds are computed from the vertices; bounds of
        // the collapsed shape would not enclose the new quad.
        mesh->RecalculateBounds();
    }
};
} // namespace managedrender

// Assembly, namespace and class name are repeated in DefineClass and in options.scripts of the
// test; all must match for the scene's script to resolve to this type.
AMBREL_MANAGED_NAME(managedrender::ManagedRenderProbe, "Tests", "ManagedRenderProbe")

AMBREL_REGISTER(ManagedRenderSceneScripts)
{
    using namespace ambrel;
    DefineClass<managedrender::ManagedRenderProbe>("Assembly - Tests.dll", "Tests", "ManagedRenderProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&managedrender::ManagedRenderProbe::Start>("Start");
}

namespace
{
using L = databuild::ManagedRenderLayout;
// The renderbuffers, the surfaces, the viewport, the readback and the arithmetic in QuadPixel all
// use this one size.
constexpr int kWidth = 64, kHeight = 48;

void* CurrentContext()
{
    return eagl::EAGLContext::CurrentContext();
}

// A GLES 3 device drawing into an off-screen back buffer, current for the
// engine while alive.
struct OffscreenDevice
{
    // Members are destroyed in reverse order, so the device goes before the context it draws with.
    // The destructor body runs earlier still, while both are alive.
    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    eagl::CAEAGLLayer layer;
    // Zero until generated. GL ignores the name 0 on deletion, so the destructor also works after
    // a Start that stopped half-way.
    GLuint color = 0, depth = 0;
    uint32_t framebuffer = 0;
    RenderSurfaceGLES colorSurface, depthSurface;

    // Returns false with the reason in why, which must not be null. The context is made current
    // before the device starts because GL calls act on the current context.
    bool Start(std::string* why)
    {
        if (!eagl::IsAvailable())
            return *why = eagl::GetLastError(), false;
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        if (context == nullptr || !eagl::EAGLContext::SetCurrentContext(context.get()))
            return *why = "no GLES 3 context", false;
        // Static because the service keeps the address after Start returns. A static is
        // initialized only once, so the assignment below clears what an earlier Start left.
        static GLESContextGlue glue; // the slot holds it
        glue = GLESContextGlue();
        glue.getCurrentContext = &CurrentContext;
        Service<const GLESContextGlue>::Set(&glue);
        TextureIDMap::Initialize();
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kGLApiES30))
            return *why = "the GLES device did not start", false;
        // The colour storage is taken from the layer further down, so the layer needs its size
        // first.
        layer.SetPixelSize(kWidth, kHeight);
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        gl.glGenRenderbuffers(1, &color);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, color);
        // Works on the bound renderbuffer, hence the bind just before it. The depth buffer gets
        // the same size explicitly, since no layer stands behind it.
        context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer);
        gl.glGenRenderbuffers(1, &depth);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        gl.glGenFramebuffers(1, &framebuffer);
        // Binding the draw target is enough: GL_FRAMEBUFFER in the attach calls below means the
        // draw framebuffer.
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, 0);
        colorSurface.width = depthSurface.width = kWidth;
        colorSurface.height = depthSurface.height = kHeight;
        colorSurface.renderbuffer = color;
        colorSurface.glFormat = GL_RGBA8;
        depthSurface.renderbuffer = depth;
        depthSurface.flags = kSurfaceNoStorage;
        device->SetBackBufferSurfaces(&colorSurface, &depthSurface, framebuffer);
        // Both setters take a raw pointer while the unique_ptr keeps ownership, so this struct has
        // to outlive all engine rendering.
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        return true;
    }
    // The last frame, bottom row first (RGBA).
    std::vector<uint8_t> ReadFrame()
    {
        // The player loop may leave its frame open; it is closed before the pixels are read.
        if (device->IsInsideFrame())
            device->EndFrame();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        device->SetViewport(RectInt(0, 0, kWidth, kHeight));
        device->ReadbackImage(0, 0, kWidth, kHeight, pixels.data());
        return pixels;
    }
    ~OffscreenDevice()
    {
        // Without a device Start never reached the GL objects, and there would be no entry points
        // to delete them with.
        if (device == nullptr)
            return;
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(1, &color);
        gl.glDeleteRenderbuffers(1, &depth);
    }
};

// The pixel at the centre of the unit quad dx, dy units from the sample's centre.
Color32 QuadPixel(const std::vector<uint8_t>& frame, float dx, float dy)
{
    // The view is 2 * kOrthographicSize units high, and the same scale serves x because pixels are
    // square. With a size of 3, for instance, it would be 48 / 6 = 8 pixels per unit, and dx = 1
    // would land at x = 32 + 8 = 40.
    const float pixelsPerUnit = kHeight / (2.0f * L::kOrthographicSize);
    const int x = int(kWidth * 0.5f + dx * pixelsPerUnit), y = int(kHeight * 0.5f + dy * pixelsPerUnit);
    // Rows run bottom first, so y grows upwards without a flip. The centre (32, 24) is at byte (24
    // * 64 + 32) * 4 = 6272.
    const uint8_t* p = frame.data() + (size_t(y) * kWidth + x) * 4;
    return Color32(p[0], p[1], p[2], p[3]);
}

::testing::AssertionResult Near(const Color32& got, const Color32& want)
{
    // The bytes promote to int, so differences keep their sign. A channel may be off by 3 but not
    // by 4, and alpha is not compared.
    const int d[3] = {got.r - want.r, got.g - want.g, got.b - want.b};
    for (int v : d)
        if (std::abs(v) > 3)
            return ::testing::AssertionFailure()
                   << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ") want (" << int(want.r)
                   << ", " << int(want.g) << ", " << int(want.b) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(ManagedRenderScene, AScriptChangesTheFrameThroughTheManagedApi)
{
    ASSERT_TRUE(InitializeEngineNoGraphics());
    databuild::DataBuildOptions options;
    options.managedRenderScene = true;
    options.scripts = {{"Managed Render Script", "Assembly - Tests.dll", "Tests", "ManagedRenderProbe"}};
    const std::string data = databuild::BuildTemporaryDataFolder(options);
    ASSERT_FALSE(data.empty());

    const std::string managed = data + "/Managed";
    const char* argv[] = {"velto"};
    ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv));
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))));
    // Declared in the test's scope, so it is destroyed after the PlayerCleanup call at the end,
    // which may still need the device.
    OffscreenDevice gles;
    std::string why;
    if (!gles.Start(&why))
    {
        // GTEST_SKIP returns from the test, so the player and the temporary folder are cleaned up
        // before it.
        PlayerCleanup(true);
        databuild::RemoveTemporaryDataFolder(data);
        GTEST_SKIP() << why;
    }
    SetRenderingSizeFromSurface(kWidth, kHeight);
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();

    player_test::ManualClock clock;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Time moves only here, so each PlayerLoop sees a step of exactly 1/60 second however fast
        // the machine is.
        clock.Advance(1.0 / 60.0);
        PlayerLoop();
    }
    const std::vector<uint8_t> frame = gles.ReadFrame();

    EXPECT_EQ(managedrender::gStarts, 1);
    const Color32 palette(L::kPaletteR, L::kPaletteG, L::kPaletteB, 255);
    // Compared exactly, since this value was read from the texture and never went through
    // rendering; the frame's pixels get the tolerance of Near.
    EXPECT_EQ(managedrender::gReadPixel.r, L::kPaletteR / 255.0f);
    EXPECT_EQ(managedrender::gReadPixel.g, L::kPaletteG / 255.0f);
    const float d = L::kQuadOffset;
    EXPECT_TRUE(Near(QuadPixel(frame, -d, d), palette)) << "the quad's material has the texture's colour";
    EXPECT_TRUE(Near(QuadPixel(frame, d, d), Color32(0, 0, 0, 255))) << "the sprite left its place";
    EXPECT_TRUE(Near(QuadPixel(frame, d, -d), palette)) << "the sprite's new place";
    // A collapsed mesh covers no pixels, so magenta here means that the new vertices reached the
    // GPU.
    EXPECT_TRUE(Near(QuadPixel(frame, -d, -d), Color32(255, 0, 255, 255))) << "the edited mesh";
    EXPECT_TRUE(Near(QuadPixel(frame, 0, 0), Color32(0, 0, 0, 255))) << "between the quads: the clear colour";

    // The player shuts down and the working directory is reset before the folder it ran from is
    // deleted.
    EXPECT_TRUE(PlayerCleanup(true));
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
}
