// The same commands through the Metal device (on the stand-in) and the GLES
// device (on Mesa), one after the other: a multisampled target resolved, a
// grab into a render texture and a read-back of the screen give the same
// pixels.
#include "tests/gfx/gles/MesaDeviceFixture.h"
#include "tests/gfx/metal/MetalDeviceFixture.h"

#include "Runtime/gfx/gles/GpuProgramGLES.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
using velto::test::MesaDeviceTest;
using velto::test::MetalDeviceTest;
using velto::test::ScopedLogCapture;

// A triangle in clip space (x, y pairs) and its colour.
struct Triangle
{
    // Three vertices, 24 bytes. The GLES side uploads them as they are with a stride of 8; the
    // Metal side first widens each pair to x, y, z.
    float xy[6];
    float color[4];
};
using DrawTriangle = std::function<void(const Triangle&)>;

constexpr int kSurfaceSize = 16;
// The grabbed square starts at (3, 5), so it covers columns 3 to 10 and rows 5 to 12 and stays
// inside the 16 x 16 source.
constexpr int kGrabSize = 8;
// Columns 5 to 24 and rows 2 to 11, which lie inside the Metal fixture's 32 x 16 screen. No side
// touches the screen's edge, so a wrong offset or a flipped row order shifts the picture.
constexpr int kReadX = 5, kReadY = 2, kReadWidth = 20, kReadHeight = 10;

// Plain pointers without a destructor: whoever calls CreateSurfaces must hand the result to
// DestroySurfaces while the same device is alive.
struct Surfaces
{
    RenderSurfaceBase* msaa = nullptr;
    RenderSurfaceBase* resolved = nullptr;
    RenderSurfaceBase* source = nullptr;
    RenderSurfaceBase* grabbed = nullptr;
    // Only the two surfaces whose contents are read after the frame get a texture ID; the other
    // two are created with ID 0.
    TextureID resolvedID = 0, grabbedID = 0;
};

Surfaces CreateSurfaces(GfxDevice& device)
{
    Surfaces s;
    s.resolvedID = device.CreateTextureID();
    s.grabbedID = device.CreateTextureID();
    // The one surface created with 4 samples; the others pass 1. The tolerance at the end of the
    // test is derived from this number.
    s.msaa = device.CreateRenderColorSurface(0, kSurfaceSize, kSurfaceSize, 4, 1, 2, kRTFormatARGB32, 0);
    s.resolved =
        device.CreateRenderColorSurface(s.resolvedID, kSurfaceSize, kSurfaceSize, 1, 1, 2, kRTFormatARGB32, 0);
    s.source = device.CreateRenderColorSurface(0, kSurfaceSize, kSurfaceSize, 1, 1, 2, kRTFormatARGB32, 0);
    s.grabbed = device.CreateRenderColorSurface(s.grabbedID, kGrabSize, kGrabSize, 1, 1, 2, kRTFormatARGB32, 0);
    return s;
}

// The pointers in s are left as they were, so s must not be used after this.
void DestroySurfaces(GfxDevice& device, Surfaces& s)
{
    for (RenderSurfaceBase* surface : {s.msaa, s.resolved, s.source, s.grabbed})
        device.DestroyRenderSurface(surface);
}

// The commands both devices run, inside a frame: slanted edges into the
// multisampled target and into the source, a grab of an off-centre square
// of the source, the resolve, and a read-back of a rectangle of the screen.
std::vector<uint8_t> RunCommands(GfxDevice& device, const Surfaces& s, const RenderTargetSetup& screen,
                                 const DrawTriangle& draw)
{
    // With culling off, coverage doesn't depend on which winding a device takes as the front,
    // which matters when the two sides disagree on the direction of rows.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCull));
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    RenderTargetSetup target;
    target.colorCount = 1;
    target.color[0] = s.msaa;
    device.SetRenderTargets(target);
    device.Clear(kGfxClearColor, black, 1.0f, 0);
    // Green is 0 outside this triangle and 255 inside it, so the resolved image can be checked for
    // both values in channel 1.
    draw({{-1, -1, 1, -0.6f, -0.2f, 1}, {0, 1, 0.5f, 1}});
    target.color[0] = s.source;
    device.SetRenderTargets(target);
    device.Clear(kGfxClearColor, white, 1.0f, 0);
    // Blue on white: red is 255 outside the triangle and 0 inside, which the test looks for in
    // channel 0 of the grab.
    draw({{-0.8f, -1, 1, 1, -1, 0.5f}, {0, 0, 1, 1}});
    // The call names no source, so s.source must still be the current target here. The margins
    // differ (3 and 5), so counting rows from the wrong end would take rows 3 to 10 instead of 5
    // to 12 and change the pixels.
    device.GrabIntoRenderTexture(s.grabbed, 3, 5, kGrabSize, kGrabSize);
    // Moves off the source before the resolve, so neither surface of the resolve is the current
    // target when it runs.
    device.SetRenderTargets(screen);
    device.ResolveColorSurface(s.msaa, s.resolved);
    // Depth is cleared as well because the screen setup carries a depth surface; the two earlier
    // setups name only a colour surface.
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    draw({{-1, -1, 1, -0.3f, 0.1f, 1}, {1, 0.25f, 0, 1}});
    // 20 * 10 * 4 = 800 bytes, zeroed, so a failed read-back still returns an image of the right
    // size.
    std::vector<uint8_t> readBack(size_t(kReadWidth) * kReadHeight * 4);
    EXPECT_TRUE(device.ReadbackImage(kReadX, kReadY, kReadWidth, kReadHeight, readBack.data()));
    return readBack;
}

struct Pixels
{
    std::vector<uint8_t> resolved, grabbed, readBack;
};

// The GLES device of the Mesa fixture, set up and torn down inside another
// test.
class GLESSide : public MesaDeviceTest
{
public:
    using MesaDeviceTest::SetUp;
    using MesaDeviceTest::TearDown;
    // testing::Test leaves this pure virtual. It needs a body so that the test can create the
    // fixture as an ordinary object.
    void TestBody() override {}

    // Needs a completed SetUp, since it uses the fixture's device throughout.
    Pixels Run()
    {
        GpuProgramCreationInfo info;
        // Building the program also fills info, whose parameter set and channel bindings the draws
        // below use.
        GlslGpuProgramGLES program(kSolidProgram, info);
        EXPECT_TRUE(program.IsSupported());
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 2};
        VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
        std::vector<VertexBuffer*> buffers;
        // The extra 64 bytes guarantee room for the 16-byte colour copied to the front, whatever
        // size the set reports.
        std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
        // Each triangle gets its own vertex buffer, so a later upload can't alter an earlier draw.
        // The buffers are deleted once all pixels have been read.
        auto draw = [&](const Triangle& t)
        {
            VertexBuffer* vb = device->CreateVertexBuffer();
            device->UpdateVertexBuffer(vb, 0, 0, sizeof(t.xy), t.xy, 0);
            buffers.push_back(vb);
            std::memcpy(values.data(), t.color, sizeof(t.color));
            // One GLES program holds both stages and sits in slot 1; the slots not listed are
            // null.
            GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
            const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, info.paramSet};
            const uint8_t* passValues[kShaderTypeCount] = {nullptr, values.data()};
            device->SetShadersThreadable(programs, sets, passValues);
            VertexStreamSource stream = {vb, 8};
            DrawBuffersRange range;
            range.vertexCount = 3;
            device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);
        };
        Surfaces s = CreateSurfaces(*device);
        RenderTargetSetup screen;
        screen.colorCount = 1;
        screen.color[0] = device->GetBackBufferColorGLES();
        screen.depth = device->GetBackBufferDepthGLES();
        device->BeginFrame();
        Pixels out;
        out.readBack = RunCommands(*device, s, screen, draw);
        device->EndFrame();
        // Both textures are read after the frame has ended and before DestroySurfaces releases
        // them.
        out.resolved = velto::test::ReadTextureLevel0(*device, s.resolvedID, kSurfaceSize, kSurfaceSize);
        out.grabbed = velto::test::ReadTextureLevel0(*device, s.grabbedID, kGrabSize, kGrabSize);
        DestroySurfaces(*device, s);
        for (VertexBuffer* vb : buffers)
            device->DeleteVertexBuffer(vb);
        return out;
    }

private:
    static constexpr char kSolidProgram[] = "!!GLES3\n"
                                            "#ifdef VERTEX\n"
                                            "#version 300 es\n"
                                            "in vec4 in_POSITION0;\n"
                                            "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                                            "#endif\n"
                                            "#ifdef FRAGMENT\n"
                                            "#version 300 es\n"
                                            "precision highp float;\n"
                                            "uniform vec4 _Color;\n"
                                            "out vec4 color;\n"
                                            "void main() { color = _Color; }\n"
                                            "#endif\n";
};

// A Metal texture's level 0 as GL stores it: RGBA, bottom row first.
std::vector<uint8_t> ReadMetalTexture(mtl::Texture* texture)
{
    const size_t w = texture->Width(), h = texture->Height();
    std::vector<uint8_t> top(w * h * 4), out(w * h * 4);
    texture->GetBytes(top.data(), w * 4, mtl::Region::Make2D(0, 0, w, h), 0);
    const bool bgra = texture->GetPixelFormat() == mtl::PixelFormatBGRA8Unorm;
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
        {
            // Output row y comes from row h - 1 - y: with h = 16, output row 0 is Metal's row 15.
            const uint8_t* p = &top[((h - 1 - y) * w + x) * 4];
            uint8_t* q = &out[(y * w + x) * 4];
            // Red and blue change places only for BGRA textures; green and alpha keep their
            // position.
            q[0] = bgra ? p[2] : p[0], q[1] = p[1], q[2] = bgra ? p[0] : p[2], q[3] = p[3];
        }
    return out;
}

// Pixels whose channels differ by more than the tolerance.
int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    // A size mismatch gives -1, which fails the comparisons with 0 instead of reading past the
    // shorter image.
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance)
            {
                ++count;
                // One differing channel is enough, so a pixel counts once however many of its
                // channels differ.
                break;
            }
    return count;
}
} // namespace

TEST_F(MetalDeviceTest, ResolveGrabAndReadBackGiveTheGLESDevicesPixels)
{
    // SetColorPass in the draw callback uses the programs and parameter sets made here.
    MakeColorPrograms();
    ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
    Surfaces s = CreateSurfaces(*device);
    ASSERT_TRUE(s.msaa && s.resolved && s.source && s.grabbed);
    auto draw = [&](const Triangle& t)
    {
        SetColorPass(t.color[0], t.color[1], t.color[2], t.color[3]);
        // Adds z = 0.5. Metal's clip depth runs from 0 to 1 and GL's from -1 to 1, so this matches
        // the depth that the GLES shader's z = 0.0 gives.
        const float v[] = {t.xy[0], t.xy[1], 0.5f, t.xy[2], t.xy[3], 0.5f, t.xy[4], t.xy[5], 0.5f};
        VertexBuffer* vb = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vb, 0, 0, sizeof(v), v, 0);
        // Handed to the fixture's list, which TearDown empties.
        buffers.push_back(vb);
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        VertexChannelBindings bindings;
        bindings.Bind(0, 12);
        const VertexStreamSource stream = {vb, 12};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), bindings);
    };
    StartFrame();
    RenderTargetSetup screen;
    screen.colorCount = 1;
    // Valid only after StartFrame, which wraps this frame's drawable as the back buffer.
    screen.color[0] = device->GetBackBufferColorMetal();
    screen.depth = device->GetBackBufferDepthMetal();
    Pixels metal;
    metal.readBack = RunCommands(*device, s, screen, draw);
    EndFrame();
    // EndFrame has committed the frame's commands by now; the textures must be read before
    // DestroySurfaces.
    metal.resolved = ReadMetalTexture(static_cast<RenderSurfaceMetal*>(s.resolved)->texture.get());
    metal.grabbed = ReadMetalTexture(static_cast<RenderSurfaceMetal*>(s.grabbed)->texture.get());
    DestroySurfaces(*device, s);

    GLESSide gles;
    gles.SetUp();
    // An ASSERT inside gles.SetUp only leaves that function, so its failure has to be checked here
    // before Run uses the device.
    ASSERT_FALSE(HasFatalFailure());
    const Pixels reference = gles.Run();
    gles.TearDown();

    // The scenes are not trivial: the grab and the resolve hold both colours.
    auto has = [](const std::vector<uint8_t>& p, size_t channel, uint8_t value)
    {
        for (size_t i = channel; i < p.size(); i += 4)
            if (p[i] == value)
                return true;
        return false;
    };
    EXPECT_TRUE(has(reference.grabbed, 0, 0) && has(reference.grabbed, 0, 255));
    EXPECT_TRUE(has(reference.resolved, 1, 0) && has(reference.resolved, 1, 255));
    EXPECT_EQ(DifferentPixels(metal.readBack, reference.readBack, 0), 0);
    EXPECT_EQ(DifferentPixels(metal.grabbed, reference.grabbed, 0), 0);
    // The stand-in rasterizes upside down (Metal's rows run from the top), so
    // its four samples sit mirrored in each pixel: an edge pixel may have one
    // sample more or less covered than on GLES, never more, and the covered
    // pixels are the same.
    const int samplesOff = DifferentPixels(metal.resolved, reference.resolved, 0);
    // One of four samples moves a channel by at most 255 / 4 = 63.75, which rounds to 64, the
    // value of 255 / 4 + 1. Two samples would move it by about 128 and fail.
    EXPECT_EQ(DifferentPixels(metal.resolved, reference.resolved, 255 / 4 + 1), 0);
    // Fewer than 25 of the 256 pixels may differ at all, which leaves room for edge pixels only.
    EXPECT_LT(samplesOff, kSurfaceSize * kSurfaceSize / 10);
}
