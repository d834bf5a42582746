// The Metal display surface: which textures each configuration builds, the
// engine surfaces over them, the drawable of each frame and the present.
#include "Classes/MetalSurface.h"
#include "Runtime/core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/metal/DeviceMetal.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
mtl::Ref<mtl::Device> g_Device;

class MetalSurface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Device = mtl::Device::CreateSystemDefaultDevice();
        if (!g_Device)
            GTEST_SKIP() << "no OpenGL ES 3.2 context for the stand-in";
        static MetalShellGlue glue;
        glue = MetalShellGlue();
        glue.device = [] { return g_Device.get(); };
        Service<const MetalShellGlue>::Set(&glue);
        TextureIDMap::Initialize();
        velto::test::ScopedLogCapture quiet;
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal, 0)));
        ASSERT_TRUE(device);
        surface = NewDisplaySurfaceMTL(g_Device.get());
    }
    void TearDown() override
    {
        if (surface != nullptr)
            DestroyDisplaySurfaceMTL(surface);
        device.reset();
        Service<const MetalShellGlue>::Set(nullptr);
        g_Device = nullptr;
    }
    void Build(uint32_t systemW, uint32_t systemH, uint32_t targetW, uint32_t targetH, int samples, int srgb)
    {
        surface->systemWidth = systemW;
        surface->systemHeight = systemH;
        surface->targetWidth = targetW;
        surface->targetHeight = targetH;
        surface->msaaSamples = samples;
        surface->srgb = srgb;
        RecreateSurfaceMTL(surface, true, true, true);
    }
    static RenderSurfaceMetal* Metal(RenderSurfaceBase* s) { return static_cast<RenderSurfaceMetal*>(s); }

    std::unique_ptr<GfxDeviceMetal> device;
    VeltoDisplaySurfaceMTL* surface = nullptr;
};

TEST_F(MetalSurface, MultisamplingAtScreenSizeResolvesIntoEachFramesDrawable)
{
    Build(64, 32, 64, 32, 4, 0);
    EXPECT_FALSE(surface->targetColorRT);
    ASSERT_TRUE(surface->targetAAColorRT);
    EXPECT_EQ(surface->targetAAColorRT->Label(), "targetAAColorRT");
    EXPECT_EQ(surface->targetAAColorRT->SampleCount(), 4u);
    EXPECT_EQ(surface->depthRB->GetPixelFormat(), mtl::PixelFormatDepth32Float);
    EXPECT_EQ(surface->stencilRB->GetPixelFormat(), mtl::PixelFormatStencil8);
    EXPECT_EQ(surface->systemColorBuffer, nullptr);
    EXPECT_EQ(surface->layer->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm);
    EXPECT_FALSE(surface->layer->FramebufferOnly());
    EXPECT_TRUE(surface->layer->DrawsAsynchronously());
    EXPECT_FALSE(surface->layer->PresentsWithTransaction());

    BeginFrameMTL(surface);
    ASSERT_TRUE(surface->drawable);
    RenderSurfaceMetal* color = Metal(surface->colorBuffer);
    EXPECT_EQ(color->texture, surface->targetAAColorRT);
    EXPECT_EQ(color->secondTexture.get(), surface->drawable->GetTexture());
    EXPECT_EQ(color->samples, 4);
    EndFrameMTL(surface);
    EXPECT_FALSE(surface->drawable);
    EXPECT_FALSE(surface->systemColorRB);
}

TEST_F(MetalSurface, ASmallerRenderingSizeHasATargetTextureAndSystemBuffers)
{
    Build(64, 32, 32, 16, 0, 1);
    ASSERT_TRUE(surface->targetColorRT);
    EXPECT_EQ(surface->targetColorRT->Label(), "targetColorRT");
    EXPECT_EQ(surface->targetColorRT->Width(), 32u);
    // sRGB: the layer and the target take format 81.
    EXPECT_EQ(surface->targetColorRT->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(surface->layer->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(surface->colorFormat, 81u);
    EXPECT_EQ(Metal(surface->colorBuffer)->texture, surface->targetColorRT);
    ASSERT_NE(surface->systemColorBuffer, nullptr);
    ASSERT_NE(surface->systemDepthBuffer, nullptr);

    BeginFrameMTL(surface);
    ASSERT_TRUE(surface->drawable);
    // The system colour buffer follows the frame's drawable.
    EXPECT_EQ(Metal(surface->systemColorBuffer)->texture.get(), surface->drawable->GetTexture());
    EXPECT_EQ(Metal(surface->colorBuffer)->texture, surface->targetColorRT);
    EndFrameMTL(surface);
}

TEST_F(MetalSurface, WithoutADrawableTheFrameKeepsItsBuffersAndPresentsNothing)
{
    Build(64, 32, 64, 32, 0, 0);
    // Without a target the engine colour buffer waits for the drawable.
    EXPECT_TRUE(Metal(surface->colorBuffer)->flags & kMetalSurfaceNoStorage);
    RenderSurfaceBase* before = surface->colorBuffer;
    surface->layer->FailNextDrawable();
    BeginFrameMTL(surface);
    EXPECT_FALSE(surface->drawable);
    EXPECT_EQ(surface->colorBuffer, before);
    PresentSurfaceMTL(surface); // nothing to present: no command buffer is asked for
    BeginFrameMTL(surface);
    ASSERT_TRUE(surface->drawable);
    EXPECT_EQ(Metal(surface->colorBuffer)->texture.get(), surface->drawable->GetTexture());
    EndFrameMTL(surface);
}
} // namespace
