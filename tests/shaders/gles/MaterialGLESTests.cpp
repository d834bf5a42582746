// Materials on the engine's GLES device and the real driver: the built-in
// clear shader through the clear's pass hooks, a quad drawn with
// "Sprites-Default" over the built-in white texture, and a sprite's geometry
// and texture drawn through the same material; each read back from the
// presented frame.
#include "Platform/eagl/EAGL.h"
#include "core/base/Service.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/ShaderClear.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace
{
// The presented frame's size in pixels. Clip space -1..1 spans it, so clip x = 0 falls between
// columns 15 and 16, and the tests pick their pixels from that split.
constexpr int kWidth = 32, kHeight = 16;

// A plain function, so that its address fits the glue's getCurrentContext slot.
void* CurrentEAGLContext()
{
    return eagl::EAGLContext::CurrentContext();
}

// Whether the first variant of a pass's vertex program has its GPU program.
bool PassIsLinked(Shader& shader, size_t pass)
{
    const Prismel::SubShader& sub = shader.GetRuntime()->GetActiveSubShader();
    const Prismel::Program* program = sub.passes[pass]->state.programs[kShaderVertex];
    // The tests run left to right: a pass without a vertex program, or a program without variants,
    // counts as not linked instead of being dereferenced.
    return program != nullptr && !program->GetVariants().empty() && program->GetVariants()[0]->gpuProgram != nullptr;
}

// The data builder's text of a built-in shader, registered as the resource
// of that name on first use.
Shader* BuiltinShader(const char* fileName)
{
    // Holds IDs, not pointers: the object is looked up anew on each call, so no pointer is kept
    // from one test to the next.
    static std::map<std::string, InstanceID> made;
    // For a name not asked for before, operator[] adds a default ID. That has to find no shader,
    // so that the code goes on to make one.
    if (Shader* existing = dynamic_instanceid_cast<Shader>(Object::IDToPointer(made[fileName])))
        return existing;
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(databuild::FindBuiltinShaderSource(fileName)));
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    if (!manager.AreAllResourcesAccessible())
        manager.InitializeResources();
    // Registered only once the script is set, so a lookup by this name finds a shader that already
    // has its source.
    manager.RegisterResource(kClassShader, fileName, shader->GetInstanceID());
    made[fileName] = shader->GetInstanceID();
    return shader;
}

// One GLES context, device and screen for the program: GL objects that
// shaders and textures made stay valid from one test to the next.
struct GLESWorld
{
    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    eagl::CAEAGLLayer layer;
    GLuint renderbuffer = 0;
    uint32_t framebuffer = 0;
    RenderSurfaceGLES color, depth;
    // Empty when the world came up. A constructor cannot use ASSERT, so it leaves the reason here
    // and SetUp fails each test with it.
    std::string failure;

    GLESWorld()
    {
        objects_test::EnsureObjectModel();
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        // The context must be current before the device starts, as GL calls act on the thread's
        // current context.
        if (context == nullptr || !eagl::EAGLContext::SetCurrentContext(context.get()))
        {
            failure = "no ES 3 context";
            return;
        }
        static GLESContextGlue glue; // the slot holds it
        glue = GLESContextGlue();
        glue.getCurrentContext = &CurrentEAGLContext;
        Service<const GLESContextGlue>::Set(&glue);
        TextureIDMap::Initialize();
        {
            // Keeps the device's start-up messages out of the test output; the capture ends with
            // this block.
            velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback);
            device = std::make_unique<GfxDeviceGLES>();
            if (!device->Init(kGLApiES30))
            {
                failure = "the device did not start";
                return;
            }
        }
        // The size has to be set before the storage is made, since the renderbuffer takes its
        // dimensions from the layer.
        layer.SetPixelSize(kWidth, kHeight);
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // The storage comes from the layer, not from glRenderbufferStorage, so that presenting
        // this renderbuffer delivers a frame to the layer.
        context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer);
        gl.glGenFramebuffers(1, &framebuffer);
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        // In ES 3, GL_FRAMEBUFFER means the draw binding when attaching, so this reaches the
        // framebuffer bound on the line before.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, 0);
        color.width = depth.width = kWidth;
        color.height = depth.height = kHeight;
        color.renderbuffer = renderbuffer;
        color.glFormat = GL_RGBA8;
        // Matches the framebuffer above, which has a colour attachment and no depth attachment.
        depth.flags = kSurfaceNoStorage;
        // The device gets the addresses of two members of this struct, so the world must stay
        // where it is and live as long as the device uses them.
        device->SetBackBufferSurfaces(&color, &depth, framebuffer);
        // Both slots are filled before the shaders and textures below are made, so that these are
        // created on this device.
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        velto::test::ScopedLogCapture quiet;
        // The error shader's resource is registered before GetErrorShader asks for it. The call's
        // result is dropped; it is made here while the log is captured.
        BuiltinShader("Internal-ErrorShader.shader");
        Shader::GetErrorShader();
        BuiltinShader("Internal-Clear.shader");
        CreateBuiltinTextures();
    }

    void Drain() const
    {
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        // GL may hold several error flags and glGetError returns and clears one at a time, hence
        // the loop.
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
    }

    // Presents and returns the frame, top row first.
    const eagl::CAEAGLLayer::Frame& Present()
    {
        device->EndFrame();
        // PresentRenderbuffer shows whichever renderbuffer is bound, and the drawing or EndFrame
        // may have bound another.
        device->GetCallLayer().GL().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        Drain();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a frame.
        EXPECT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER)) << eagl::GetLastError();
        return layer.GetLastPresentedFrame();
    }
};

GLESWorld& World()
{
    // Made on the first call and never deleted, so no GL object is torn down while the program's
    // statics are being destroyed.
    static GLESWorld* world = new GLESWorld();
    return *world;
}

Color32 PixelAt(const eagl::CAEAGLLayer::Frame& frame, int x, int yFromBottom)
{
    // Tests count rows from the bottom as GL does, while the frame starts at the top. With a
    // height of 16, row 0 from the bottom is stored row 15, and row 12 is stored row 3.
    const int row = frame.height - 1 - yFromBottom;
    // Four bytes a pixel, rows packed without padding. Pixel (20, 4) is in stored row 11, so it
    // starts at byte (11 * 32 + 20) * 4 = 1488.
    const uint8_t* p = frame.pixels.data() + (size_t(row) * frame.width + x) * 4;
    return Color32(p[0], p[1], p[2], p[3]);
}

// Gives each test the same start: a begun frame, identity matrices and a blue target, so that any
// pixel still blue was not drawn on.
class MaterialGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A machine without EAGL skips the tests. World() is first called after this check, so
        // nothing is built there; once EAGL is available, a world that fails to start is a test
        // failure.
        if (!eagl::IsAvailable())
            GTEST_SKIP() << eagl::GetLastError();
        ASSERT_TRUE(World().failure.empty()) << World().failure;
        device = World().device.get();
        // Present ends the frame begun here.
        device->BeginFrame();
        device->SetViewport(RectInt(0, 0, kWidth, kHeight));
        // With three identity matrices, vertex positions are clip-space coordinates as they stand.
        const Matrix4x4f identity(Matrix4x4f::IdentityTag{});
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        const float blue[4] = {0, 0, 1, 1};
        device->Clear(kGfxClearAll, blue, 1.0f, 0);
    }

    // A quad in clip space from (x0, y0) to (x1, y1) with UVs 0..1.
    void DrawQuad(const VertexChannelBindings& bindings, float x0, float y0, float x1, float y1)
    {
        device->ImmediateBegin(kPrimitiveQuads, &bindings);
        device->ImmediateColor(1, 1, 1, 1);
        // Each corner serves twice: as the UV, and as the weight between the two ends. With x0 =
        // -1 and x1 = 0, a weight of 1 gives x = 0. The order runs round the outline, as a quad
        // needs.
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const auto& c : corners)
        {
            // The texture coordinate comes before its vertex, because ImmediateVertex completes a
            // vertex with the attributes current at that moment. The colour is set once and holds
            // for all four.
            device->ImmediateTexCoordAll(c[0], c[1], 0);
            device->ImmediateVertex(x0 + (x1 - x0) * c[0], y0 + (y1 - y0) * c[1], 0);
        }
        device->ImmediateEnd();
    }

    // Borrowed from the world, which owns it.
    GfxDeviceGLES* device = nullptr;
};
} // namespace

TEST_F(MaterialGLESTest, TheClearShaderClearsThroughItsPassHooks)
{
    const ClearShaderHooks* hooks = Service<const ClearShaderHooks>::Get();
    // An empty slot or a missing function counts as 0 passes, so the test fails with a message
    // instead of calling through null.
    ASSERT_EQ(hooks != nullptr && hooks->passCount != nullptr ? hooks->passCount() : 0, 8)
        << "the textures' slot is filled by the shaders";
    const float green[4] = {0, 1, 0, 1};
    ClearWithShader(1, green, 1.0f, 0, nullptr);
    const eagl::CAEAGLLayer::Frame& frame = World().Present();
    ASSERT_EQ(frame.width, kWidth);
    // Opposite corners are read, so a clear that covered only part of the target would leave one
    // of them blue.
    EXPECT_EQ(PixelAt(frame, 0, 0), Color32(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(frame, kWidth - 1, kHeight - 1), Color32(0, 255, 0, 255));
}

TEST_F(MaterialGLESTest, SpritesDefaultDrawsAQuadOverTheBuiltinWhiteTexture)
{
    Shader* sprites = BuiltinShader("Sprites-Default.shader");
    ASSERT_TRUE(sprites->IsSupported());
    Material* material = Material::CreateMaterial(sprites, 0);
    // The vertex colour and the default texture are both white, so the quad comes out in exactly
    // this colour.
    material->SetColor(FastPropertyName::IndexForName("_Color"), ColorRGBA(1, 0, 0, 1));
    const VertexChannelBindings* bindings = material->SetPass(0, GetSharedPassContext());
    ASSERT_NE(bindings, nullptr);
    // The left half; the texture is the default "white" the device holds.
    DrawQuad(*bindings, -1, -1, 0, 1);
    const eagl::CAEAGLLayer::Frame& frame = World().Present();
    // The quad covers columns 0 to 15. Column 4 lies well inside it and column 28 well outside,
    // away from the edge at 16.
    EXPECT_EQ(PixelAt(frame, 4, 8), Color32(255, 0, 0, 255)) << "inside the quad";
    EXPECT_EQ(PixelAt(frame, kWidth - 4, 8), Color32(0, 0, 255, 255)) << "the cleared colour beside it";
    // Only the material is destroyed; the shader stays registered for the tests that ask
    // BuiltinShader for it again.
    DestroySingleObject(material);
}

TEST_F(MaterialGLESTest, ASpriteDrawsItsTextureThroughTheMaterial)
{
    // 2 x 2 texels, row 0 at the bottom: green, yellow / white, half-transparent red.
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->InitTexture(2, 2, kTexFormatRGBA32);
    const uint8_t texels[16] = {0, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 0, 0, 128};
    std::copy(std::begin(texels), std::end(texels), texture->GetPixelData()->GetData());
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    // The texels were written straight into the texture's memory; Apply comes after them so that
    // the device gets the finished pixels.
    texture->Apply(false, false);
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    // 2 texels at 2 per unit make a sprite one unit wide and high; the centred pivot puts its
    // corners at -0.5 and 0.5.
    sprite->Initialize(texture, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 2.0f, 0, kSpriteMeshFullRect,
                       Vector4f(0, 0, 0, 0));
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4u);
    // A full rectangle is two triangles over four shared corners, so six indices.
    ASSERT_EQ(rd.indices.size(), 6u);

    Shader* shader = BuiltinShader("Sprites-Default.shader");
    Material* material = Material::CreateMaterial(shader, 0);
    // The texture is taken from the sprite's render data and not from the local variable, so the
    // sprite's own reference is tested too.
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), rd.texture.Get());
    const VertexChannelBindings* bindings = material->SetPass(0, GetSharedPassContext());
    ASSERT_NE(bindings, nullptr);
    // The sprite spans one unit around its pivot; scaled into the right half.
    Matrix4x4f world;
    // In x, -0.5..0.5 is moved to 0..1, which is columns 16 to 31. In y it is doubled to -1..1,
    // the full height. Each texel then covers 8 x 8 pixels.
    world.MakeTranslationRotationScale(Vector3f(0.5f, 0, 0), Quaternionf::identity(), Vector3f(1, 2, 1));
    device->SetWorldMatrix(world);
    device->ImmediateBegin(kPrimitiveTriangles, bindings);
    device->ImmediateColor(1, 1, 1, 1);
    // Immediate mode takes no index buffer, so the indices are expanded into six vertices.
    for (uint16_t index : rd.indices)
    {
        const SpriteVertex& v = rd.vertices[index];
        device->ImmediateTexCoordAll(v.uv.x, v.uv.y, 0);
        device->ImmediateVertex(v.pos.x, v.pos.y, v.pos.z);
    }
    device->ImmediateEnd();

    const eagl::CAEAGLLayer::Frame& frame = World().Present();
    EXPECT_EQ(PixelAt(frame, 4, 8), Color32(0, 0, 255, 255)) << "the left half stays cleared";
    // Columns 16 to 23 and rows 0 to 7 show texel (0, 0). The points read here are in the middle
    // of their 8 x 8 blocks, clear of the borders between texels.
    EXPECT_EQ(PixelAt(frame, 20, 4), Color32(0, 255, 0, 255)) << "bottom left texel";
    EXPECT_EQ(PixelAt(frame, 28, 4), Color32(255, 255, 0, 255)) << "bottom right texel";
    EXPECT_EQ(PixelAt(frame, 20, 12), Color32(255, 255, 255, 255)) << "top left texel";
    // Premultiplied over blue: red at half alpha gives (128, 0, 127).
    const Color32 blended = PixelAt(frame, 28, 12);
    // Red is 255 * 128 / 255 = 128, and the blue behind keeps 255 * (1 - 128 / 255) = 127. The
    // margin of 2 allows for the driver's rounding; green is exact, as neither colour has any.
    EXPECT_NEAR(blended.r, 128, 2);
    EXPECT_EQ(blended.g, 0);
    EXPECT_NEAR(blended.b, 127, 2);

    // The users go before what they use: the material and the sprite both refer to the texture.
    DestroySingleObject(material);
    DestroySingleObject(sprite);
    DestroySingleObject(texture);
}

// The driver compiles at link: a loaded shader links a pass's program when
// the pass is first set, and never one of a pass nobody draws with.
TEST_F(MaterialGLESTest, APassIsLinkedWhenFirstSetNotWhenItsShaderLoads)
{
    // A shader of its own, not the one from BuiltinShader: that one is shared, and an earlier test
    // may already have linked its passes by drawing with them.
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(databuild::FindBuiltinShaderSource("Internal-Clear.shader")));
    ASSERT_TRUE(shader->IsSupported());
    const size_t passes = shader->GetRuntime()->GetActiveSubShader().passes.size();
    // The test needs one pass to set and another to leave alone.
    ASSERT_GE(passes, 2u);
    for (size_t i = 0; i < passes; ++i)
        EXPECT_FALSE(PassIsLinked(*shader, i)) << "pass " << i << " linked at load";
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(material->SetPass(1, GetSharedPassContext()), nullptr);
    EXPECT_TRUE(PassIsLinked(*shader, 1));
    EXPECT_FALSE(PassIsLinked(*shader, 0)) << "a pass not set stays unlinked";
    DestroySingleObject(material);
    // Never registered as a resource, so the test that made it destroys it.
    DestroySingleObject(shader);
}
