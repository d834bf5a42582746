// The managed Graphics, GL, RenderTexture, Screen and settings classes on a
// recording device: immediate mode and its matrix stacks, clears, render
// targets and their mix check, temporaries, and the screen's requests.
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/engine-api/ComputeBuffers.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Screen.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/RenderTargetCaps.h"
#include "tests/support/ScopedLogCapture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;
using velto::test::ScopedLogCapture;

// Stands in for the real device and keeps what the tests read back: the primitive of each Begin,
// the number of Ends, and the arguments of each indirect draw. The vertex channel bindings are
// ignored. The two lists only grow, so a test that checks several cases clears them itself between
// cases.
class ImmediateRecordingDevice : public velto::test::RecordingGfxDevice
{
public:
    void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings*) override { begun.push_back(type); }
    void ImmediateEnd() override { ++ended; }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset) override
    {
        indirect.push_back({int(topology), buffer, offset});
    }
    struct IndirectDraw
    {
        int topology;
        ComputeBufferID buffer;
        uint32_t offset;
    };
    std::vector<int> begun;
    int ended = 0;
    std::vector<IndirectDraw> indirect;
};

// Swaps process-wide state for the length of one test: the current device, the capabilities, the
// screen manager and the active render texture. Every test gets its own m_Device, so no recorded
// calls carry over from one test to the next.
class GraphicsBindings : public bindingtest::ScriptBindingTest
{
protected:
    void SetUp() override
    {
        // The copy must be taken before SetRenderTargetCaps changes the shared structure, because
        // TearDown writes it back whole. Tests may therefore alter any capability.
        m_SavedCaps = GetGfxCaps();
        velto::test::SetRenderTargetCaps();
        SetGfxDevice(&m_Device);
        InitializeScreenManager();
        // ScreenSettingsLayersAndGizmos reads this size back as the screen's width and height.
        SetRenderingSizeFromSurface(320, 240);
    }
    void TearDown() override
    {
        // The order matters: the active target is dropped before the textures are destroyed, so it
        // cannot point to a dead one, and the textures go while the device is still installed. The
        // device pointer is cleared last, since m_Device dies with the fixture.
        RenderTexture::SetActive(nullptr);
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        SetGfxDevice(nullptr);
        GetGfxCaps() = m_SavedCaps;
    }
    // NewObject only allocates, so the constructor is called by hand, and it is what fills
    // m_CachedPtr. The native texture goes into m_Objects for TearDown to destroy. A test that
    // destroys it earlier has to take it off that list, or it would be destroyed twice; pop_back
    // does this only for the texture made last.
    VE::RenderTexture* NewRenderTexture(int32_t width, int32_t height, int32_t depth)
    {
        auto* texture = static_cast<VE::RenderTexture*>(ambrel::NewObject(VE::ManagedClassOf<VE::RenderTexture>()));
        texture->Ctor(width, height, depth);
        m_Objects.push_back(static_cast<Object*>(texture->m_CachedPtr));
        return texture;
    }
    // Needs a texture whose native object still exists, because m_CachedPtr is dereferenced
    // without a check.
    static RenderTexture& NativeOf(VE::RenderTexture* texture)
    {
        return *static_cast<RenderTexture*>(texture->m_CachedPtr);
    }
    // Compares bits rather than values, so 0 and -0 count as different. That suits matrices that
    // should be passed through or loaded unchanged.
    static bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static Matrix4x4f Translation(float x)
    {
        // Element 12 holds the x offset, so Translation(5) is the identity with a 5 there. The
        // tests use x as a label that tells one saved matrix from another.
        Matrix4x4f m = Matrix4x4f::identity;
        m.m_Data[12] = x;
        return m;
    }

    ImmediateRecordingDevice m_Device;
    GfxCaps m_SavedCaps;
    // Native objects that TearDown destroys, in order of creation. No entry may already have been
    // destroyed by the test.
    std::vector<Object*> m_Objects;
};

TEST_F(GraphicsBindings, BeginTakesFourModesAndMapsThemToPrimitives)
{
    struct Case
    {
        int32_t mode;
        int primitive; // -1: refused
    };
    // Each named mode is paired with the device primitive it must become. The plain numbers, zero
    // and a negative one among them, must raise the exception.
    const Case cases[] = {{VE::GL::LINES, kPrimitiveLines},
                          {VE::GL::TRIANGLES, kPrimitiveTriangles},
                          {VE::GL::TRIANGLE_STRIP, kPrimitiveTriangleStrip},
                          {VE::GL::QUADS, kPrimitiveQuads},
                          {0, -1},
                          {2, -1},
                          {3, -1},
                          {6, -1},
                          {-7, -1}};
    for (const Case& c : cases)
    {
        // Starting from an empty list, a refused mode must leave it empty, which shows that the
        // check comes before the device call. An accepted mode must leave exactly one entry.
        m_Device.begun.clear();
        const std::string error = ExceptionMessage([&] { VE::GL::Begin(c.mode); });
        if (c.primitive < 0)
        {
            EXPECT_EQ(error, "VeltoException: Invalid mode for GL.Begin") << c.mode;
            EXPECT_TRUE(m_Device.begun.empty()) << c.mode;
        }
        else
        {
            EXPECT_EQ(error, "") << c.mode;
            EXPECT_EQ(m_Device.begun, std::vector<int>{c.primitive}) << c.mode;
        }
    }
    VE::GL::End();
    // Four Begins were accepted above without an End between them, so a count of one also shows
    // that Begin does not end an earlier batch by itself.
    EXPECT_EQ(m_Device.ended, 1);
}

TEST_F(GraphicsBindings, MatrixStacksSaveFifteenLevelsAndReportTheirEnds)
{
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kPreprocess);
        // Sixteen pops are one more than the fifteen levels that can be saved, so the stacks are
        // empty afterwards whatever an earlier test pushed. The messages this causes are captured
        // and dropped with the scope.
        for (int i = 0; i < 16; ++i) // empty the stacks whatever ran before
            VE::GL::PopMatrix();
    }
    // A view other than the identity is set first, so the identity found after the pop can only
    // have been loaded by the pop.
    m_Device.SetViewMatrix(Translation(5));
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        VE::GL::PopMatrix();
        // One managed call works on three stacks and each reports its own end, hence three
        // messages from a single pop.
        EXPECT_EQ(log.Count("Matrix stack empty"), 3u);
    }
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), Matrix4x4f::identity)) << "a refused pop loads the bottom";
    EXPECT_TRUE(SameMatrix(m_Device.GetProjectionMatrix(), Matrix4x4f::identity));

    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        // Saves x = 1 at the bottom up to x = 15 at the top. These fifteen pushes must log
        // nothing; the sixteenth, made while the view is still 15, is refused.
        for (int level = 1; level <= 15; ++level)
        {
            m_Device.SetViewMatrix(Translation(float(level)));
            VE::GL::PushMatrix();
        }
        EXPECT_TRUE(log.Entries().empty());
        VE::GL::PushMatrix();
        EXPECT_EQ(log.Count("Matrix stack full depth reached"), 3u);
    }
    // The value 99 is never pushed, so each pop has to replace it with a saved matrix. Had the
    // refused push been stored after all, 15 would come back twice and the second pop would show
    // 15 where 14 is expected.
    m_Device.SetViewMatrix(Translation(99));
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    for (int level = 15; level >= 1; --level)
    {
        VE::GL::PopMatrix();
        EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), Translation(float(level)))) << level;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GraphicsBindings, ClearsOrthoAndDeviceProjections)
{
    m_Device.ClearCalls();
    VE::GL::Clear(true, true, VE::Color{1, 0, 0, 1});
    VE::GL::Clear(false, true, VE::Color{0, 1, 0, 1}, 0.5f);
    VE::GL::Clear(true, false, VE::Color{0, 0, 0, 0}, 0.25f);
    std::vector<std::string> clears;
    for (const velto::test::GfxCall& call : m_Device.calls)
        if (call.name == "Clear")
            clears.push_back(call.args);
    // Each text starts with the clear flags: the first argument adds 6 and the second adds 1, so
    // both together give 7. The first call passes no depth and gets 1; the others show the depth
    // they were given.
    EXPECT_EQ(clears, (std::vector<std::string>{"7, 1 0 0 1, 1, 0", "1, 0 1 0 1, 0.5, 0", "6, 0 0 0 0, 0.25, 0"}));

    VE::GL::LoadOrtho();
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), Matrix4x4f::identity));
    const float* p = m_Device.GetProjectionMatrix().m_Data;
    // The unit square fills clip space: (0,0) -> (-1,-1), (1,1) -> (1,1).
    EXPECT_FLOAT_EQ(p[0] * 1 + p[12], 1.0f);
    // An offset of -1 together with the check above means a scale of 2: 2 * 0 - 1 = -1 and 2 * 1 -
    // 1 = 1.
    EXPECT_FLOAT_EQ(p[12], -1.0f);
    EXPECT_FLOAT_EQ(p[5] * 1 + p[13], 1.0f);

    // The managed and native matrices are separate types with the same layout, so the bytes are
    // copied across. The offset makes the matrix asymmetric: a transposed load would move the 3
    // from element 12 to element 3 and fail the comparison.
    Matrix4x4f loaded = Translation(3);
    VE::Matrix4x4 asManaged;
    std::memcpy(&asManaged, &loaded, sizeof loaded);
    VE::GL::LoadProjectionMatrix(asManaged);
    EXPECT_TRUE(SameMatrix(m_Device.GetProjectionMatrix(), loaded));
    VE::GL::LoadIdentity();
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), Matrix4x4f::identity));

    // This is a reference to the shared capabilities, so setting usesGLProjection below changes
    // what GetGPUProjectionMatrix does on its next call.
    GfxCaps& caps = GetGfxCaps();
    const bool saved = caps.usesGLProjection;
    VE::Matrix4x4 identity;
    std::memcpy(&identity, &Matrix4x4f::identity, sizeof identity);
    caps.usesGLProjection = true;
    const VE::Matrix4x4 gl = VE::GL::GetGPUProjectionMatrix(identity, true);
    EXPECT_EQ(0, std::memcmp(&gl, &identity, sizeof gl)) << "GL clip space: unchanged";
    caps.usesGLProjection = false;
    const VE::Matrix4x4 flipped = VE::GL::GetGPUProjectionMatrix(identity, true);
    const VE::Matrix4x4 upright = VE::GL::GetGPUProjectionMatrix(identity, false);
    caps.usesGLProjection = saved;
    const float* f = reinterpret_cast<const float*>(&flipped);
    const float* u = reinterpret_cast<const float*>(&upright);
    EXPECT_EQ(f[5], -1.0f) << "rendering into a texture flips y";
    EXPECT_EQ(u[5], 1.0f);
    // Depth runs from -w to w on input, and z' = 0.5z + 0.5w takes -w to 0 and w to w. Only the
    // scale of 0.5 is checked here.
    EXPECT_EQ(u[10], 0.5f) << "depth to [0, w]";
}

TEST_F(GraphicsBindings, RenderTargetsFromTexturesOrTheScreen)
{
    VE::RenderTexture* a = NewRenderTexture(64, 64, 16);
    VE::RenderTexture* b = NewRenderTexture(32, 32, 0);

    VE::Graphics::SetRenderTarget(a);
    EXPECT_EQ(GetActiveRenderTexture(), &NativeOf(a)) << "the buffers create the surfaces";
    VE::Graphics::SetRenderTarget(nullptr);
    EXPECT_EQ(GetActiveRenderTexture(), nullptr) << "null selects the screen";

    // Makes b the target before the refused calls, so that a refusal can be told from a switch to
    // a or to the screen.
    VE::RenderTexture::set_active(b);
    EXPECT_EQ(GetActiveRenderTexture(), &NativeOf(b));
    // An instance ID of 0 with a null pointer stands for the screen's buffer.
    VE::RenderBuffer screen{0, nullptr};
    VE::RenderBuffer color = a->get_colorBuffer();
    VE::RenderBuffer depth = a->get_depthBuffer();
    EXPECT_EQ(color.m_RenderTextureInstanceID, NativeOf(a).GetInstanceID());
    EXPECT_EQ(color.m_BufferPtr, NativeOf(a).GetColorSurface());
    EXPECT_EQ(depth.m_BufferPtr, NativeOf(a).GetDepthSurface());
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        // Each call takes one half from a and the other from the screen, and each must log the
        // message naming the half that came from the screen.
        VE::Graphics::Internal_SetRTSimple(color, screen, 0, -1);
        VE::Graphics::Internal_SetRTSimple(screen, depth, 0, -1);
        EXPECT_EQ(log.Count("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to "
                            "set depth buffer from the screen."),
                  1u);
        EXPECT_EQ(log.Count("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to "
                            "set color buffer from the screen."),
                  1u);
    }
    EXPECT_EQ(GetActiveRenderTexture(), &NativeOf(b)) << "a refused mix leaves the target";
    // The same two buffers are accepted once both come from a, so the refusals above were about
    // the mix and not about the buffers.
    VE::Graphics::Internal_SetRTSimple(color, depth, 0, -1);
    EXPECT_EQ(GetActiveRenderTexture(), &NativeOf(a));

    // A destroyed texture hands out the zero buffer and selects the screen.
    VE::RenderTexture* gone = NewRenderTexture(8, 8, 0);
    // Only the native half dies; the managed object stays usable. It was the last one added, so
    // pop_back removes the right entry from the clean-up list.
    DestroySingleObject(&NativeOf(gone));
    m_Objects.pop_back();
    const VE::RenderBuffer zero = gone->get_colorBuffer();
    EXPECT_EQ(zero.m_RenderTextureInstanceID, 0);
    EXPECT_EQ(zero.m_BufferPtr, nullptr);
    // The texture a is still active here, so a null target afterwards is a real change to the
    // screen.
    VE::Graphics::SetRenderTarget(gone);
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
}

TEST_F(GraphicsBindings, RenderTextureSetUpAndTemporaries)
{
    VE::RenderTexture* texture = NewRenderTexture(64, 32, 24);
    RenderTexture& native = NativeOf(texture);
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    EXPECT_EQ(native.GetDepthFormat(), 2);
    EXPECT_FALSE(native.GetSRGBReadWrite()) << "gamma colour space";
    EXPECT_FALSE(native.IsCreated()) << "surfaces come on first use";
    EXPECT_EQ(texture->get_format(), static_cast<VE::RenderTextureFormat>(native.GetColorFormat()));
    // Zero and negative bits give no depth buffer (0), 1 to 16 give format 1, and more than 16
    // gives format 2. The pairs 16 -> 1 and 17 -> 2 sit on either side of the boundary.
    const std::pair<int32_t, int> depths[] = {{24, 2}, {16, 1}, {1, 1}, {17, 2}, {0, 0}, {-5, 0}};
    for (const auto& [bits, format] : depths)
    {
        texture->set_depth(bits);
        EXPECT_EQ(native.GetDepthFormat(), format) << bits;
    }
    texture->set_width(128);
    EXPECT_EQ(native.GetWidth(), 128);

    InitTemporaryRenderTexturePool();
    // The short form fills in the rest: no depth, one sample, and the format the device names as
    // its default, which is why that value is asked of the device below and not written out.
    VE::RenderTexture* temp = VE::RenderTexture::GetTemporary(256, 256);
    ASSERT_NE(temp, nullptr);
    RenderTexture& pooled = NativeOf(temp);
    EXPECT_EQ(pooled.GetWidth(), 256);
    EXPECT_EQ(pooled.GetDepthFormat(), 0) << "no depth buffer";
    EXPECT_EQ(pooled.GetAntiAliasing(), 1);
    EXPECT_EQ(pooled.GetColorFormat(), m_Device.GetDefaultRenderTextureFormat());
    EXPECT_FALSE(pooled.IsCreated());
    VE::RenderTexture* deep = VE::RenderTexture::GetTemporary(16, 16, 24, VE::RenderTextureFormat::ARGB32);
    EXPECT_EQ(NativeOf(deep).GetDepthFormat(), 2);
    // Temporaries belong to the pool and were never added to m_Objects, so they are handed back
    // here and the pool is emptied at the end. Releasing null must be accepted without an error.
    VE::RenderTexture::ReleaseTemporary(temp);
    VE::RenderTexture::ReleaseTemporary(deep);
    VE::RenderTexture::ReleaseTemporary(nullptr);
    ReleaseAllTemporaryRenderTextures();
}

TEST_F(GraphicsBindings, ArgumentErrorsOfDrawingAndTargets)
{
    // Disposing leaves a managed buffer without its native one, a different input from a null
    // reference. Both must end in the same error.
    auto* buffer = static_cast<VE::ComputeBuffer*>(ambrel::NewObject(VE::ManagedClassOf<VE::ComputeBuffer>()));
    buffer->Ctor(1, 4);
    buffer->Dispose();
    // Fetches the registered native functions directly, so these cases test the native checks
    // without going through the managed members.
    auto drawMeshNow = apitest::NativeCall<void (*)(ScriptingObjectPtr, const Matrix4x4f*, int32_t)>(
        "VeltoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2");
    auto drawIndirect = apitest::NativeCall<void (*)(int32_t, ScriptingObjectPtr, int32_t)>(
        "VeltoEngine.Graphics::DrawProceduralIndirect");
    VE::RenderTexture* dead = NewRenderTexture(8, 8, 0);
    DestroySingleObject(&NativeOf(dead));
    m_Objects.pop_back();

    // A failing call either raises an exception or logs an error and returns. An empty exception
    // text means nothing may be raised, and a null logged text means the log is not checked.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string exception; // "" when only logged
        const char* logged;
    };
    const Case cases[] = {
        {"random-write target without buffer", [] { VE::Graphics::SetRandomWriteTarget(0, nullptr); },
         "NullReferenceException: GetRef", nullptr},
        {"random-write target disposed", [&] { VE::Graphics::SetRandomWriteTarget(1, buffer); },
         "NullReferenceException: GetRef", nullptr},
        {"draw a mesh before SetPass", [&] { drawMeshNow(nullptr, &Matrix4x4f::identity, -1); }, "",
         "DrawMesh requires material.SetPass before!"},
        {"indirect draw without buffer", [&] { drawIndirect(0, nullptr, 0); }, "",
         "Graphics.DrawProceduralIndirect with null buffer"},
        {"indirect draw disposed", [&] { drawIndirect(0, reinterpret_cast<ScriptingObjectPtr>(buffer), 0); }, "",
         "Graphics.DrawProceduralIndirect with null buffer"},
        {"blit without material", [] { VE::Graphics::Blit(nullptr, nullptr, nullptr); }, "",
         "Graphics.Blit: material is null"},
        {"multi-tap blit without material", [] { VE::Graphics::BlitMultiTap(nullptr, nullptr, nullptr, nullptr); },
         "", "Graphics.BlitMultiTap: material is null"},
        {"GUI hit test of a null layer",
         [] {
             VE::Vector3 p{0, 0, 0};
             VE::GUILayer::INTERNAL_CALL_HitTest(nullptr, p);
         },
         "NullReferenceException: ", nullptr},
        {"size of a destroyed render texture", [&] { dead->get_width(); }, "NullReferenceException: ", nullptr},
        {"setter of a destroyed render texture", [&] { dead->set_depth(16); }, "NullReferenceException: ", nullptr},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        m_Device.ClearCalls();
        EXPECT_EQ(ExceptionMessage(c.call), c.exception) << c.what;
        if (c.logged != nullptr)
        {
            EXPECT_EQ(log.Count(c.logged), 1u) << c.what;
        }
        // Whichever way the error is reported, the call must give up before it draws.
        EXPECT_EQ(m_Device.drawCount, 0u) << c.what;
    }
    VE::Graphics::ClearRandomWriteTargets();
}

TEST_F(GraphicsBindings, ProceduralIndirectDrawsReachTheDeviceThroughTheManagedMember)
{
    ScriptingClassPtr graphics = apitest::EngineClass("Graphics");
    EXPECT_NE(FindScriptingMethod(graphics, "DrawMeshNow", 2), nullptr);
    EXPECT_NE(FindScriptingMethod(graphics, "INTERNAL_CALL_Internal_DrawMeshNow2", 3), nullptr);
    ScriptingMethodPtr method = FindScriptingMethod(graphics, "DrawProceduralIndirect", 3);
    ASSERT_NE(method, nullptr);
    // Calls the managed member through an invocation, adding the arguments in the order of its
    // parameters. A non-null exception fails the check, so the later calls without a native buffer
    // also prove that nothing is raised.
    auto draw = [&](VE::MeshTopology topology, VE::ComputeBuffer* buffer, int32_t offset)
    {
        ScriptingInvocation call(method);
        call.arguments.AddEnum(static_cast<int32_t>(topology));
        call.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(buffer));
        call.arguments.AddInt(offset);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr);
    };

    // Indirect draws need compute and instancing support, which the recording
    // device leaves off.
    GfxCaps& caps = GetGfxCaps();
    // The destructor restores both flags on every way out, including the early return of a failed
    // ASSERT. The old values are copied when the object is built, so it has to come before the
    // assignments below.
    struct RestoreCaps
    {
        GfxCaps& caps;
        bool compute, instancing;
        ~RestoreCaps()
        {
            caps.hasComputeShaders = compute;
            caps.hasInstancing = instancing;
        }
    } restore{caps, caps.hasComputeShaders, caps.hasInstancing};
    caps.hasComputeShaders = true;
    caps.hasInstancing = true;
    auto* args = static_cast<VE::ComputeBuffer*>(ambrel::NewObject(VE::ManagedClassOf<VE::ComputeBuffer>()));
    args->CtorWithType(4, 4, VE::ComputeBufferType::DrawIndirect);
    // The ID is read while the native buffer exists; after Dispose there is nothing left to ask.
    const ComputeBufferID gpu = static_cast<ComputeBuffer*>(args->m_Ptr)->GetBufferID();
    draw(VE::MeshTopology::Lines, args, 16);
    draw(VE::MeshTopology::Points, args, 0);
    ASSERT_EQ(m_Device.indirect.size(), 2u);
    // The managed topology has to arrive translated into the device's own primitive type, with the
    // buffer ID and offset unchanged.
    EXPECT_EQ(m_Device.indirect[0].topology, kPrimitiveLines);
    EXPECT_EQ(m_Device.indirect[0].buffer, gpu);
    EXPECT_EQ(m_Device.indirect[0].offset, 16u);
    EXPECT_EQ(m_Device.indirect[1].topology, kPrimitivePoints);

    // Without a native buffer nothing is drawn; the error is logged, not raised.
    args->Dispose();
    // The disposed buffer and the null reference must behave alike: no draw and exactly one
    // message each.
    for (VE::ComputeBuffer* buffer : {args, static_cast<VE::ComputeBuffer*>(nullptr)})
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        m_Device.indirect.clear();
        draw(VE::MeshTopology::Triangles, buffer, 0);
        EXPECT_TRUE(m_Device.indirect.empty());
        EXPECT_EQ(log.CountExact("Graphics.DrawProceduralIndirect with null buffer"), 1u);
    }
}

TEST_F(GraphicsBindings, ScreenSettingsLayersAndGizmos)
{
    EXPECT_EQ(VE::Screen::get_width(), 320);
    EXPECT_EQ(VE::Screen::get_height(), 240);
    VE::Screen::SetResolution(640, 480, true);
    // SetResolution leaves a request in the manager, which is what can be read here. The reference
    // must not be used after DestroyScreenManager below.
    const ScreenManager::ResolutionRequest& request = GetScreenManager().GetResolutionRequest();
    EXPECT_EQ(request.width, 640);
    EXPECT_EQ(request.height, 480);
    EXPECT_EQ(request.fullScreen, 1);
    EXPECT_EQ(request.refreshRate, 0) << "no preference";
    VE::Screen::SetResolution(800, 600, false, 30);
    EXPECT_EQ(GetScreenManager().GetResolutionRequest().refreshRate, 30);
    // Negative values are special: -1 turns the system's idle timer off and -2 turns it on again.
    VE::Screen::set_sleepTimeout(-1);
    EXPECT_FALSE(ShellIsIdleTimerEnabled()) << "never sleep";
    VE::Screen::set_sleepTimeout(-2);
    EXPECT_TRUE(ShellIsIdleTimerEnabled()) << "back to the system";
    // Before there is a screen: no size, and requests are dropped.
    DestroyScreenManager();
    EXPECT_EQ(VE::Screen::get_width(), 0);
    EXPECT_EQ(VE::Screen::get_dpi(), 0.0f);
    // With no manager to hold them, these two calls only have to return without failing.
    VE::Screen::SetResolution(10, 10, false);
    VE::Screen::set_sleepTimeout(-1);
    InitializeScreenManager();

    EXPECT_EQ(VE::QualitySettings::get_activeColorSpace(), VE::ColorSpace::Gamma);

    EXPECT_EQ(VE::LayerMask::NameToLayer(ambrel::NewString("No Such Layer")), -1);
    // The conversions keep the raw bits: 1 << 9 is 512 and comes back as 512, not as layer 9.
    // Likewise 3 stays 3, which selects layers 0 and 1.
    VE::LayerMask mask = VE::LayerMask::op_Implicit(1 << 9);
    EXPECT_EQ(mask.get_value(), 1 << 9);
    mask.set_value(3);
    EXPECT_EQ(VE::LayerMask::op_Implicit(mask), 3);
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        // Layers run from 0 to 31, so 32 is the first index out of range. It gives an empty text
        // and one logged error, not an exception.
        EXPECT_EQ(apitest::Text(VE::LayerMask::LayerToName(32)), "");
        EXPECT_EQ(log.Count("Layer index out of bounds"), 1u);
    }

    // Red has a green part of 0, so reading 1 there shows that the setter had no effect. The red
    // part is 1 either way and could not show it.
    VE::Gizmos::set_color(VE::Color{1, 0, 0, 1});
    const VE::Color color = VE::Gizmos::get_color();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f) << "white in the player whatever was set";
    const VE::Matrix4x4 matrix = VE::Gizmos::get_matrix();
    EXPECT_EQ(0, std::memcmp(&matrix, &Matrix4x4f::identity, sizeof matrix));
    VE::Gizmos::DrawLine(VE::Vector3{0, 0, 0}, VE::Vector3{1, 1, 1});
    VE::Gizmos::DrawWireCube(VE::Vector3{0, 0, 0}, VE::Vector3{1, 1, 1});
}
} // namespace
