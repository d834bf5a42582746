// The threaded device client against the direct device, both over the
// recording device (which stands in for the GPU; it records no calls here):
//  - ring throughput: a mixed frame (state, draws, constant updates, one
//    upload larger than half the ring, streamed in 4096-byte chunks, and the
//    ring wrapping) written by the client and replayed by the worker thread;
//    commands per second ("items") and bytes through the ring ("bytes").
//    Peer: the same frame called on the device directly.
//  - main-thread cost per draw: 10,000 draws written by the client (the
//    worker's replay is not timed) against the same draws on the device.
//  - a blocking round trip: a 1x1 read-back that waits for the worker,
//    against the same call on the device.
//  - main-thread cost per draw on GLES (Mesa, headless EGL): 10,000 draws of
//    one program through the client, whose worker thread holds the context,
//    against the same draws on the GLES device on the main thread; the GL
//    finish after each batch is not timed for either.
// All timed by the wall clock: the client's work waits on another thread.
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/threaded/GfxDeviceClient.h"
#include "tests/gfx/threaded/GLESClientSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
using velto::test::RecordingGfxDevice;

GfxDevice* MakeQuietDevice(int renderer, int)
{
    RecordingGfxDevice* device = new RecordingGfxDevice(renderer);
    device->recordCalls = false;
    device->GetRecordingVBO()->keepContents = false;
    return device;
}

// The client, or the device it would replay to, for one benchmark.
struct Devices
{
    explicit Devices(bool threaded)
    {
        SetGfxDeviceFactory(kGfxFactoryGLES, &MakeQuietDevice);
        if (threaded)
            client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded));
        else
            direct = MakeQuietDevice(kGfxRendererOpenGLES3x, 0);
    }
    ~Devices()
    {
        delete client;
        delete direct;
        SetGfxDeviceFactory(kGfxFactoryGLES, nullptr);
    }
    GfxDevice& Get() { return client != nullptr ? static_cast<GfxDevice&>(*client) : *direct; }

    GfxDeviceClient* client = nullptr;
    GfxDevice* direct = nullptr;
};

constexpr int kFrameDraws = 2000;
constexpr size_t kLargeUpload = 5 * 1024 * 1024; // more than half the 8 MiB ring
// Per draw: world matrix, blend state, constant update, draw; per frame:
// begin, viewport, clear, the upload, end, present.
constexpr int64_t kFrameCommands = int64_t(kFrameDraws) * 4 + 6;

struct FrameData
{
    FrameData() : upload(kLargeUpload, 3), constants(256, 1), vertices(4096, 2) {}
    std::vector<uint8_t> upload;
    std::vector<uint8_t> constants;
    std::vector<uint8_t> vertices;
};

void MixedFrame(GfxDevice& device, VertexBuffer* vertices, VertexBuffer* constants, const FrameData& data)
{
    const float color[4] = {0, 0, 0, 1};
    device.BeginFrame();
    device.SetViewport(RectInt(0, 0, 1280, 720));
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    DeviceBlendState* blend = device.CreateBlendState(GfxBlendState{});
    const VertexStreamSource stream{vertices, 32};
    DrawBuffersRange range;
    range.vertexCount = 64;
    const VertexChannelBindings bindings;
    Matrix4x4f world(Matrix4x4f::IdentityTag{});
    for (int i = 0; i < kFrameDraws; ++i)
    {
        world[12] = float(i);
        device.SetWorldMatrix(world);
        device.SetBlendState(blend);
        device.UpdateVertexBuffer(constants, 0, 0, data.constants.size(), data.constants.data(), 0);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, bindings);
    }
    device.UploadTextureSubData2D(11, data.upload.data(), data.upload.size(), 0, 0, 0, 1024, 1280, 4, 0);
    device.EndFrame();
    device.PresentFrame();
}

void RunMixedFrames(benchmark::State& state, bool threaded)
{
    Devices devices(threaded);
    GfxDevice& device = devices.Get();
    const FrameData data;
    VertexBuffer* vertices = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vertices, 0, 0, data.vertices.size(), data.vertices.data(), 0);
    VertexBuffer* constants = device.CreateVertexBuffer();
    const int64_t startBytes = threaded ? devices.client->GetCurrentStream().GetPublishedWritePosition() : 0;
    for (auto _ : state)
    {
        MixedFrame(device, vertices, constants, data);
        device.FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrameCommands);
    if (threaded)
        state.SetBytesProcessed(devices.client->GetCurrentStream().GetPublishedWritePosition() - startBytes);
    device.DeleteVertexBuffer(vertices);
    device.DeleteVertexBuffer(constants);
}

void BM_Client_RingThroughput_MixedFrame(benchmark::State& state)
{
    RunMixedFrames(state, true);
}
BENCHMARK(BM_Client_RingThroughput_MixedFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Direct_MixedFrame(benchmark::State& state)
{
    RunMixedFrames(state, false);
}
BENCHMARK(BM_Direct_MixedFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kDraws = 10000;

void RunDraws(benchmark::State& state, bool threaded)
{
    Devices devices(threaded);
    GfxDevice& device = devices.Get();
    std::vector<uint8_t> bytes(4096, 2);
    VertexBuffer* vertices = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vertices, 0, 0, bytes.size(), bytes.data(), 0);
    const VertexStreamSource stream{vertices, 32};
    DrawBuffersRange range;
    range.vertexCount = 64;
    const VertexChannelBindings bindings;
    device.FinishRendering();
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, bindings);
        // The worker's replay is not main-thread time.
        state.PauseTiming();
        device.FinishRendering();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
    device.DeleteVertexBuffer(vertices);
}

void BM_Client_MainThreadPer10000Draws(benchmark::State& state)
{
    RunDraws(state, true);
}
BENCHMARK(BM_Client_MainThreadPer10000Draws)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Direct_10000Draws(benchmark::State& state)
{
    RunDraws(state, false);
}
BENCHMARK(BM_Direct_10000Draws)->UseRealTime()->Unit(benchmark::kMicrosecond);

void RunReadbacks(benchmark::State& state, bool threaded)
{
    Devices devices(threaded);
    GfxDevice& device = devices.Get();
    uint8_t rgba[4];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(device.ReadbackImage(0, 0, 1, 1, rgba));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Client_BlockingReadbackRoundTrip(benchmark::State& state)
{
    RunReadbacks(state, true);
}
BENCHMARK(BM_Client_BlockingReadbackRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Direct_Readback(benchmark::State& state)
{
    RunReadbacks(state, false);
}
BENCHMARK(BM_Direct_Readback)->UseRealTime()->Unit(benchmark::kMicrosecond);

const char kColorProgram[] = "!!GLES3\n#ifdef VERTEX\n#version 300 es\nin vec4 in_POSITION0;\n"
                             "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n#endif\n"
                             "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nuniform vec4 _Color;\n"
                             "out vec4 color;\nvoid main() { color = _Color; }\n#endif\n";

class OneColor : public GpuProgramPropertySource
{
public:
    float GetFloat(int, int* kind) const override { return *kind = kPropertySourceMaterial, 0.0f; }
    BuiltinVector GetVector(int, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        return BuiltinVector{1, 0.5f, 0, 1};
    }
    void GetMatrix(int, float out[16], int* kind) const override
    {
        *kind = kPropertySourceMaterial;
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
};

const GpuProgramParamSet* gBenchParamSet = nullptr;
const OneColor gOneColor;

void RunGLESDraws(benchmark::State& state, bool threaded)
{
    gles_client::GLESRig rig;
    if (!rig.Open())
    {
        state.SkipWithError("no EGL context");
        return;
    }
    static GfxClientShaderHooks hooks;
    hooks.getParamSet = [](GpuProgram*) { return gBenchParamSet; };
    hooks.getProperties = [](const ShaderPropertySheet*) -> const GpuProgramPropertySource* { return &gOneColor; };
    Service<const GfxClientShaderHooks>::Set(&hooks);
    {
        std::unique_ptr<GfxDevice> device(threaded ? CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded)
                                                   : CreateRealGfxDevice(kGfxRendererOpenGLES3x));
        if (!threaded)
            SetRealGfxDevice(device.get());
        GpuProgramCreationInfo info;
        GpuProgram* program = device->CreateGpuProgram(kColorProgram, info);
        gBenchParamSet = info.paramSet;
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 2};
        VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
        const float triangle[6] = {-1, -1, 0, -1, -1, 0};
        VertexBuffer* vb = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vb, 0, 0, sizeof(triangle), triangle, 0);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
        if (threaded)
        {
            device->SetShadersMainThread(programs, nullptr);
        }
        else
        {
            GpuProgramParamSet& set = *info.paramSet;
            set.EnsureFinalized();
            std::vector<uint8_t> values(set.GetValuesSize() + 16, 0);
            set.PrepareValues(gOneColor, values.data(), values.data(), nullptr, nullptr);
            const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, &set};
            const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
            static_cast<GfxThreadableDevice&>(*device).SetShadersThreadable(programs, sets, buffers);
        }
        const VertexStreamSource stream{vb, 8};
        DrawBuffersRange range;
        range.vertexCount = 3;
        device->BeginFrame();
        device->FinishRendering();
        for (auto _ : state)
        {
            for (int i = 0; i < kDraws; ++i)
                device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);
            state.PauseTiming();
            device->FinishRendering();
            state.ResumeTiming();
        }
        device->EndFrame();
        state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
        device->DeleteVertexBuffer(vb);
        device->DestroyGpuProgram(program);
        if (!threaded)
            SetRealGfxDevice(nullptr);
    }
    Service<const GfxClientShaderHooks>::Set(nullptr);
    gBenchParamSet = nullptr;
    rig.Close();
}

void BM_GLES_Client_MainThreadPer10000Draws(benchmark::State& state)
{
    RunGLESDraws(state, true);
}
BENCHMARK(BM_GLES_Client_MainThreadPer10000Draws)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_GLES_Direct_10000Draws(benchmark::State& state)
{
    RunGLESDraws(state, false);
}
BENCHMARK(BM_GLES_Direct_10000Draws)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
