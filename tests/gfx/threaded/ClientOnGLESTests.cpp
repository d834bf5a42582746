// The threaded client in front of the GLES device on the real driver: the
// worker thread holds the context, and a frame drawn through the client reads
// back the same pixels as the same frame drawn on the device directly.
#include "Runtime/gfx/GpuProgram.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/threaded/GfxDeviceClient.h"
#include "Runtime/gfx/threaded/GfxDeviceWorker.h"
#include "tests/gfx/threaded/GLESClientSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using velto::test::ScopedLogCapture;

namespace
{
constexpr int kW = gles_client::GLESRig::kWidth;
constexpr int kH = gles_client::GLESRig::kHeight;
// "VeltoGfxDeviceWorker" as the system keeps it (15 characters).
const std::string kWorkerSystemName = std::string("VeltoGfxDeviceWorker").substr(0, 15);

// The vertex stage passes x and y straight through, so vertex data is in clip space and no matrix
// has to be supplied.
const char kColorProgram[] = "!!GLES3\n"
                             "#ifdef VERTEX\n"
                             "#version 300 es\n"
                             "in vec4 in_POSITION0;\n"
                             "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "#version 300 es\n"
                             "precision mediump float;\n"
                             "uniform vec4 _Color;\n"
                             "out vec4 color;\n"
                             "void main() { color = _Color; }\n"
                             "#endif\n";

// Every vector property reads as one colour.
class ColorProperties : public GpuProgramPropertySource
{
public:
    explicit ColorProperties(BuiltinVector c) : color(c) {}
    // The comma operator sets the kind first and then returns the value on its right; the other
    // one-line getters work the same way.
    float GetFloat(int, int* kind) const override { return *kind = kPropertySourceMaterial, 0.0f; }
    BuiltinVector GetVector(int, int* kind) const override { return *kind = kPropertySourceMaterial, color; }
    void GetMatrix(int, float out[16], int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        // Indices 0, 5, 10 and 15 are the diagonal, so each matrix reads as the identity.
        for (int i = 0; i < 16; ++i)
            out[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    bool GetTexture(int, TextureID* texture, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        *texture = 0;
        return true;
    }
    uint32_t GetBuffer(int, int* kind) const override { return *kind = kPropertySourceMaterial, 0u; }
    BuiltinVector color;
};

// The shader system's side of SetShadersMainThread, as the client reads it.
std::map<GpuProgram*, const GpuProgramParamSet*>& ParamSets()
{
    // DrawFrame adds its program before the first draw and removes it before the program is
    // destroyed; the getParamSet hook looks it up.
    static std::map<GpuProgram*, const GpuProgramParamSet*> sets;
    return sets;
}
const ShaderPropertySheet* AsSheet(const ColorProperties& p)
{
    // The result is no real sheet and must not be read as one; the getProperties hook turns it
    // back. That works because GpuProgramPropertySource is the only base and so sits at the start
    // of the object. Another base placed before it would break the round trip.
    return reinterpret_cast<const ShaderPropertySheet*>(&p);
}

class ClientOnGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.Open()) << eagl::GetLastError();
        // Static because Service keeps being used with this address after SetUp has returned.
        static GfxClientShaderHooks hooks;
        hooks.getParamSet = [](GpuProgram* program) -> const GpuProgramParamSet* {
            auto it = ParamSets().find(program);
            // A program that isn't registered gives null and adds no entry to the map.
            return it != ParamSets().end() ? it->second : nullptr;
        };
        hooks.getProperties = [](const ShaderPropertySheet* sheet) {
            return reinterpret_cast<const GpuProgramPropertySource*>(sheet);
        };
        Service<const GfxClientShaderHooks>::Set(&hooks);
    }
    void TearDown() override
    {
        // The hooks go before the map they read is cleared, and the rig closes last, after the
        // test's devices are gone.
        Service<const GfxClientShaderHooks>::Set(nullptr);
        ParamSets().clear();
        rig.Close();
    }

    // Sets the program with its colour the way each kind of device takes it.
    static void SetProgram(GfxDevice& device, GpuProgram* program, const GpuProgramParamSet* set,
                           const ColorProperties& color)
    {
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
        // A device without the flag is given the program and the sheet, and the values are found
        // through the hooks. A device with it expects finished value buffers, so the rest of this
        // function does that work by hand.
        if (!device.IsThreadableFlagSet())
            return device.SetShadersMainThread(programs, AsSheet(color));
        GpuProgramParamSet& mutableSet = const_cast<GpuProgramParamSet&>(*set);
        // Finalized before its size is read for the buffer below.
        mutableSet.EnsureFinalized();
        std::vector<uint8_t> values(set->GetValuesSize() + 16, 0);
        mutableSet.PrepareValues(color, values.data(), values.data(), nullptr, nullptr);
        const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, set};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, sets, buffers);
    }

    // Clear, a full-screen triangle, a blended one inside a scissor, and a
    // dynamic-buffer update between the draws; read back whole.
    static std::vector<uint8_t> DrawFrame(GfxDevice& device)
    {
        // Both devices run this same function, so any difference in the pixels comes from the
        // device and not from the commands.
        GpuProgramCreationInfo info;
        GpuProgram* program = device.CreateGpuProgram(kColorProgram, info);
        EXPECT_NE(program, nullptr);
        // EXPECT doesn't stop the function, so a missing piece returns an empty image here, which
        // the caller's size check turns into a failure.
        if (program == nullptr || info.paramSet == nullptr || info.channelBindings == nullptr)
            return {};
        ParamSets()[program] = info.paramSet;

        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 2};
        VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
        // Reaches out to 3, so its long edge x + y = 2 only touches the corner (1, 1) and the
        // whole clip square is covered.
        const float full[6] = {-1, -1, 3, -1, -1, 3};
        // Covers the part where x + y is at most 0, the lower left half of the screen.
        const float corner[6] = {-1, -1, 1, -1, -1, 1};
        VertexBuffer* vb = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(vb, 0, 0, sizeof(full), full, 0);

        GfxRasterState noCull;
        noCull.cullMode = 0;
        DeviceRasterState* raster = device.CreateRasterState(noCull);
        GfxBlendState alpha;
        alpha.srcBlend = alpha.srcBlendAlpha = 5;  // source alpha
        alpha.dstBlend = alpha.dstBlendAlpha = 10; // one minus source alpha
        DeviceBlendState* blend = device.CreateBlendState(alpha);
        DeviceBlendState* opaque = device.CreateBlendState(GfxBlendState{});

        device.BeginFrame();
        device.SetViewport(RectInt(0, 0, kW, kH));
        const float clear[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        device.SetRasterState(raster);
        const VertexStreamSource stream = {vb, 8};
        DrawBuffersRange range;
        range.vertexCount = 3;

        device.SetBlendState(opaque);
        const ColorProperties red(BuiltinVector{1, 0, 0, 1});
        SetProgram(device, program, info.paramSet, red);
        // Cuts the full-screen triangle so that red fills only the left half.
        device.SetScissorRect(RectInt(0, 0, kW / 2, kH));
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);

        // Overwrites the buffer the red draw has just used. The red draw must still see the large
        // triangle and the next one the small; if the threaded client let the update overtake the
        // first draw, the images would differ.
        device.UpdateVertexBuffer(vb, 0, 0, sizeof(corner), corner, 0);
        device.SetBlendState(blend);
        const ColorProperties halfGreen(BuiltinVector{0, 1, 0, 0.5f});
        SetProgram(device, program, info.paramSet, halfGreen);
        // Starts a quarter of the way in, so part of the green falls on red and the first quarter
        // stays pure red.
        device.SetScissorRect(RectInt(kW / 4, 0, kW / 2, kH));
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);
        device.DisableScissor();
        device.EndFrame();

        // The fill value makes pixels that the read-back didn't write stand out from black ones.
        std::vector<uint8_t> pixels(size_t(kW) * kH * 4, 0xCD);
        // Read before PresentFrame, since the contents of a back buffer aren't guaranteed once it
        // has been presented.
        EXPECT_TRUE(device.ReadbackImage(0, 0, kW, kH, pixels.data()));
        device.PresentFrame();
        device.DeleteVertexBuffer(vb);
        // Removed before the program is destroyed, so the map doesn't keep a dangling key that a
        // later program at the same address could match.
        ParamSets().erase(program);
        device.DestroyGpuProgram(program);
        return pixels;
    }

    gles_client::GLESRig rig;
};

const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y)
{
    // Row 0 is the bottom row, as GL reads back; x and y must lie inside the kW x kH image.
    return pixels.data() + (size_t(y) * kW + x) * 4;
}
} // namespace

TEST_F(ClientOnGLES, TheWorkerHoldsTheContextAndTheFrameMatchesTheDirectDevice)
{
    std::vector<uint8_t> direct;
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        // This device lives only in this block: it has to be gone before the client is created,
        // because both run on the rig's one context.
        std::unique_ptr<GfxDevice> device(CreateRealGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
        SetRealGfxDevice(device.get());
        direct = DrawFrame(*device);
        // The global pointer doesn't own the device, so it is cleared before the unique_ptr frees
        // it.
        SetRealGfxDevice(nullptr);
    }
    ASSERT_EQ(direct.size(), size_t(kW) * kH * 4);
    // The frame is what it should be: red left, red under half green in the
    // second quarter, green over the clear colour where only it reaches.
    const uint8_t* left = At(direct, 2, kH / 4);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    const uint8_t* both = At(direct, kW * 3 / 8, 2);
    // Half green over red: 0.5 * 0 + 0.5 * 1 = 0.5 for red and 0.5 * 1 + 0.5 * 0 = 0.5 for green,
    // so 127.5 of 255, with one step allowed for rounding.
    EXPECT_NEAR(both[0], 128, 1);
    EXPECT_NEAR(both[1], 128, 1);
    // Near the top right corner, where x + y is well above 0, so the small triangle doesn't reach
    // it and the clear colour shows: 0.3 * 255 = 76.5.
    const uint8_t* right = At(direct, kW - 2, kH - 2);
    EXPECT_NEAR(right[2], 77, 1); // clear blue 0.3, untouched

    std::vector<uint8_t> threaded;
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        std::unique_ptr<GfxDevice> client(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded));
        ASSERT_NE(client, nullptr);
        SetGfxDevice(client.get());
        GfxDeviceClient& c = static_cast<GfxDeviceClient&>(*client);
        ASSERT_TRUE(c.IsThreaded());
        // Creation ran here; from the hand-over on the context is the worker's.
        EXPECT_EQ(eagl::EAGLContext::CurrentContext(), nullptr);
        threaded = DrawFrame(*client);
        // The worker runs the commands on its own thread, so they must be finished before the rig
        // is asked who held the context.
        client->FinishRendering();
        EXPECT_EQ(rig.HolderName(), kWorkerSystemName);
        EXPECT_NE(rig.HolderId(), std::this_thread::get_id());
        // The call layer keeps its own record of the owning thread, which has to move together
        // with the context.
        EXPECT_EQ(rig.made->GetCallLayer().GetOwnerThread(), rig.HolderId());
        EXPECT_EQ(eagl::EAGLContext::CurrentContext(), nullptr);
        // Cleared while the client still exists; the end of this block destroys it, which the
        // check below relies on.
        SetGfxDevice(nullptr);
    }
    // Destruction took the context back to this thread to free the device.
    EXPECT_EQ(eagl::EAGLContext::CurrentContext(), rig.context.get());
    ASSERT_EQ(threaded.size(), direct.size());
    // Compared as a plain condition, so a mismatch doesn't print the whole image.
    EXPECT_TRUE(threaded == direct);
}

TEST_F(ClientOnGLES, ThreadOwnershipMovesTheContextToTheCallerAndBack)
{
    ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
    std::unique_ptr<GfxDevice> client(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded));
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client.get());
    // Drains the work of creation, so the worker has nothing pending when the context is taken
    // from it.
    client->FinishRendering();
    client->AcquireThreadOwnership();
    EXPECT_EQ(eagl::EAGLContext::CurrentContext(), rig.context.get());
    EXPECT_EQ(rig.made->GetCallLayer().GetOwnerThread(), std::this_thread::get_id());
    // GL works here while the worker stands aside.
    uint8_t pixel[4] = {};
    // Goes to the device behind the client, which works only while this thread holds the context.
    // Only success is checked, as nothing has been drawn yet.
    EXPECT_TRUE(rig.made->ReadbackImage(0, 0, 1, 1, pixel));
    // Must follow each acquire: the client's later commands run on the worker, which needs the
    // context back.
    client->ReleaseThreadOwnership();
    EXPECT_EQ(eagl::EAGLContext::CurrentContext(), nullptr);
    const float color[4] = {0, 1, 0, 1};
    client->Clear(kGfxClearColor, color, 1.0f, 0);
    // Clear and read-back go through the client again; a green value of 255 proves that the worker
    // resumed and ran both in order.
    EXPECT_TRUE(client->ReadbackImage(0, 0, 1, 1, pixel));
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(rig.HolderName(), kWorkerSystemName);
    // The client is destroyed when the test returns, so the global pointer is cleared first.
    SetGfxDevice(nullptr);
}
