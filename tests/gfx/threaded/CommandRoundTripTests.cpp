// Every command the client writes reaches the real device with the
// arguments of the direct call: one table over the command ids, run through
// a threaded client (ring and worker thread) and an unthreaded one (direct
// calls), both against the tracing device.
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/threaded/GfxCommandPayloads.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "tests/gfx/threaded/ClientTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace threaded_test
{
std::atomic<TracingGfxDevice*> TracingGfxDevice::last{nullptr};
std::atomic<bool> TracingGfxDevice::failCreation{false};

namespace
{
struct RoundTrip
{
    uint32_t id;
    const char* call;
    std::function<void(GfxDeviceClient&)> run;
    const char* args;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m(Matrix4x4f::IdentityTag{});
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

int gPluginEvents = 0;
void CountPluginEvent(int)
{
    ++gPluginEvents;
}

uint32_t WriteNothing(void*, uint8_t*, uint16_t*, uint32_t)
{
    return 0;
}

std::vector<RoundTrip> Table()
{
    static const float kColor[4] = {1, 0.5f, 0.25f, 1};
    static uint8_t pixels[64] = {};
    pixels[63] = 9;
    return {
        {10001, "InvalidateState", [](GfxDeviceClient& c) { c.InvalidateState(); }, ""},
        {10003, "SetDeviceValue", [](GfxDeviceClient& c) { c.SetDeviceValue(12); }, "12"},
        {10004, "Clear", [](GfxDeviceClient& c) { c.Clear(7, kColor, 0.5f, 3); }, "7, 1 0.5 0.25 1, 0.5, 3"},
        {10005, "SetUserBackfaceMode", [](GfxDeviceClient& c) { c.SetUserBackfaceMode(true); }, "1"},
        {10006, "SetForceCullMode", [](GfxDeviceClient& c) { c.SetForceCullMode(2); }, "2"},
        {10007, "SetInvertProjectionMatrix", [](GfxDeviceClient& c) { c.SetInvertProjectionMatrix(true); }, "1"},
        {10008, "BlendBarrier", [](GfxDeviceClient& c) { c.BlendBarrier(); }, ""},
        {10009, "CreateBlendState", [](GfxDeviceClient& c) { c.CreateBlendState(GfxBlendState{}); }, ""},
        {10010, "CreateDepthState", [](GfxDeviceClient& c) { c.CreateDepthState(GfxDepthState{}); }, ""},
        {10011, "CreateStencilState", [](GfxDeviceClient& c) { c.CreateStencilState(GfxStencilState{}); }, ""},
        {10012, "CreateRasterState", [](GfxDeviceClient& c) { c.CreateRasterState(GfxRasterState{}); }, ""},
        {10013, "SetBlendState", [](GfxDeviceClient& c) { c.SetBlendState(c.CreateBlendState(GfxBlendState{})); },
         nullptr},
        {10014, "SetDepthState", [](GfxDeviceClient& c) { c.SetDepthState(c.CreateDepthState(GfxDepthState{})); },
         nullptr},
        {10015, "SetStencilState",
         [](GfxDeviceClient& c) { c.SetStencilState(c.CreateStencilState(GfxStencilState{}), 5); }, nullptr},
        {10016, "SetRasterState", [](GfxDeviceClient& c) { c.SetRasterState(c.CreateRasterState(GfxRasterState{})); },
         nullptr},
        {10017, "SetSRGBWrite", [](GfxDeviceClient& c) { c.SetSRGBWrite(true); }, "1"},
        {10018, "SetWorldMatrix", [](GfxDeviceClient& c) { c.SetWorldMatrix(Translation(1, 2, 3)); }, "1 2 3"},
        {10019, "SetViewMatrix", [](GfxDeviceClient& c) { c.SetViewMatrix(Translation(4, 5, 6)); }, ""},
        {10020, "SetProjectionMatrix", [](GfxDeviceClient& c) { c.SetProjectionMatrix(Translation(0, 0, 1)); }, ""},
        {10021, "SetLODFade", [](GfxDeviceClient& c) { c.SetLODFade(0.25f); }, "0.25"},
        {10022, "SetInvertWinding", [](GfxDeviceClient& c) { c.SetInvertWinding(true); }, "1"},
        {10023, "SetViewport", [](GfxDeviceClient& c) { c.SetViewport(RectInt(1, 2, 30, 40)); }, "1 2 30 40"},
        {10024, "SetScissorRect", [](GfxDeviceClient& c) { c.SetScissorRect(RectInt(5, 6, 7, 8)); }, "5 6 7 8"},
        {10025, "DisableScissor", [](GfxDeviceClient& c) { c.DisableScissor(); }, ""},
        {10026, "SetTextures",
         [](GfxDeviceClient& c)
         {
             const GfxTextureBinding bindings[2] = {{0, 1, 11}, {2, 3, 12}};
             c.SetTextures(kShaderFragment, 2, bindings);
         },
         "2, 2: 0/1/11 2/3/12"},
        {10027, "SetTextureParams", [](GfxDeviceClient& c) { c.SetTextureParams(33, GfxTextureSettings{}); }, "33"},
        {10028, "SetMaterialProperties",
         [](GfxDeviceClient& c) { c.SetMaterialProperties(*reinterpret_cast<const ShaderPropertySheet*>(pixels)); },
         nullptr},
        {10029, "CreateGpuProgram",
         [](GfxDeviceClient& c)
         {
             GpuProgramCreationInfo info;
             c.CreateGpuProgram("!!GLES3x", info);
         },
         "!!GLES3x"},
        {10030, "SetShadersThreadable",
         [](GfxDeviceClient& c)
         {
             GpuProgram* programs[kShaderTypeCount] = {};
             c.SetShadersMainThread(programs, nullptr);
         },
         "(nil) (nil)"},
        {10031, "DestroySubProgram", [](GfxDeviceClient& c) { c.DestroySubProgram(pixels); }, nullptr},
        {10032, "RegisterConstantBuffer", [](GfxDeviceClient& c) { c.RegisterConstantBuffer(4, 64); }, "4, 64"},
        {10033, "FlushBufferJobs", [](GfxDeviceClient& c) { c.FlushBufferJobs(); }, ""},
        {10034, "ReleaseBufferJobFence",
         [](GfxDeviceClient& c) { c.ReleaseBufferJobFence(c.GetBufferJobHandles().AllocateHandle()); }, nullptr},
        {10035, "ScheduleBufferWriteJobs",
         [](GfxDeviceClient& c)
         {
             FencedRecord record;
             c.ScheduleBufferWriteJobs(nullptr, &record, 1);
         },
         "1"},
        {10036, "ScheduleDrawBufferJobs",
         [](GfxDeviceClient& c)
         {
             FencedRecord records[2];
             DynamicVBOChunk chunk;
             c.ScheduleDrawBufferJobs(nullptr, records, 2, kPrimitiveLines, chunk);
         },
         "2, 3"},
        {10037, "BeginDynamicBatching",
         [](GfxDeviceClient& c)
         { c.BeginDynamicBatching(VertexChannelBindings(), 3, 24, nullptr, 100, 150, kPrimitiveTriangles); },
         "3 24 100 150 0"},
        {10038, "AddStaticBatchStats", [](GfxDeviceClient& c) { c.AddStaticBatchStats(1, 2, 3); }, "1 2 3"},
        {10039, "DynamicBatchMesh",
         [](GfxDeviceClient& c)
         {
             BatchInstance instance{Translation(9, 0, 0), nullptr, 2, 0};
             BatchVertexSource source{};
             c.DynamicBatchMesh(instance, source, 1, 4, nullptr, 6, 16);
         },
         "9 2 1 4 6 16"},
        {10040, "DynamicBatchGeometry",
         [](GfxDeviceClient& c) { c.DynamicBatchGeometry(&WriteNothing, nullptr, 8, 12); }, "(nil) 8 12"},
        {10041, "DynamicBatchSprite",
         [](GfxDeviceClient& c)
         {
             BatchInstance instance{Translation(0, 3, 0), nullptr, 0, 0};
             c.DynamicBatchSprite(instance, nullptr, 4, nullptr, 6, 0xff00ff00u);
         },
         "3 4 6 ff00ff00"},
        {10042, "EndDynamicBatching", [](GfxDeviceClient& c) { c.EndDynamicBatching(2); }, "2"},
        {10043, "AddDynamicBatchStats", [](GfxDeviceClient& c) { c.AddDynamicBatchStats(4, 5, 6); }, "4 5 6"},
        {10044, "AddSetPassCall", [](GfxDeviceClient& c) { c.AddSetPassCall(); }, ""},
        {10045, "ReleaseSharedMeshData", [](GfxDeviceClient& c) { c.ReleaseSharedMeshData(nullptr); }, ""},
        {10046, "ReleaseSharedTextureData", [](GfxDeviceClient& c) { c.ReleaseSharedTextureData(nullptr); }, ""},
        {10047, "ReleaseSharedObject", [](GfxDeviceClient& c) { c.ReleaseSharedObject(nullptr); }, ""},
        {10048, "CreateGPUSkinPoseBuffer",
         [](GfxDeviceClient& c) { c.DeleteGPUSkinPoseBuffer(c.CreateGPUSkinPoseBuffer()); }, ""},
        {10049, "DeleteGPUSkinPoseBuffer",
         [](GfxDeviceClient& c) { c.DeleteGPUSkinPoseBuffer(c.CreateGPUSkinPoseBuffer()); }, ""},
        {10050, "UpdateSkinPoseBuffer",
         [](GfxDeviceClient& c)
         {
             GPUSkinPoseBuffer* buffer = c.CreateGPUSkinPoseBuffer();
             const Matrix4x4f bones[2] = {Translation(1, 0, 0), Translation(8, 0, 0)};
             c.UpdateSkinPoseBuffer(buffer, bones, 2);
             c.DeleteGPUSkinPoseBuffer(buffer);
         },
         "2 8"},
        {10051, "SkinOnGPU",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* a = c.CreateVertexBuffer();
             VertexBuffer* b = c.CreateVertexBuffer();
             GPUSkinPoseBuffer* poses = c.CreateGPUSkinPoseBuffer();
             c.SkinOnGPU(a, nullptr, b, poses, 30, 4, 1, true);
             c.DeleteGPUSkinPoseBuffer(poses);
             c.DeleteVertexBuffer(a);
             c.DeleteVertexBuffer(b);
         },
         "1 0 1 1 30 4 1 1"},
        {10052, "CreateRenderColorSurface",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderColorSurface(21, 64, 32, 1, 1, 2, 0, 0);
             c.DestroyRenderSurface(s);
         },
         "21, 64 x 32"},
        {10053, "CreateRenderDepthSurface",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderDepthSurface(22, 16, 8, 1, 2, 3, 0);
             c.DestroyRenderSurface(s);
         },
         "22, 16 x 8"},
        {10054, "DestroyRenderSurface",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderColorSurface(23, 4, 4, 1, 1, 2, 0, 0);
             c.DestroyRenderSurface(s);
         },
         ""},
        {10055, "DiscardContents",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderColorSurface(24, 4, 4, 1, 1, 2, 0, 0);
             c.DiscardContents(s);
             c.DestroyRenderSurface(s);
         },
         ""},
        {10056, "SetRenderTargets",
         [](GfxDeviceClient& c)
         {
             RenderTargetSetup setup;
             setup.colorCount = 1;
             c.SetRenderTargets(setup);
         },
         "1"},
        {10057, "ResolveColorSurface",
         [](GfxDeviceClient& c) { c.ResolveColorSurface(c.GetBackBufferColorSurface(), nullptr); }, ""},
        {10058, "ResolveDepthIntoTexture",
         [](GfxDeviceClient& c) { c.ResolveDepthIntoTexture(nullptr, c.GetBackBufferDepthSurface()); }, "0 1"},
        {10059, "RenderSurfaceHint", [](GfxDeviceClient& c) { c.RenderSurfaceHint(nullptr, 2, 3); }, "2, 3"},
        {10060, "RegisterNativeTexture", [](GfxDeviceClient& c) { c.RegisterNativeTexture(40, 1234, 2); },
         "40, 1234, 2"},
        {10061, "UnregisterNativeTexture", [](GfxDeviceClient& c) { c.UnregisterNativeTexture(40); }, "40"},
        {10062, "UploadTexture2D", [](GfxDeviceClient& c) { c.UploadTexture2D(41, 2, pixels, 64, 4, 4, 4, 1, 0, 1); },
         "41, 2, 64, 4 x 4, 4, 1, 0, 1"},
        {10063, "UploadTextureSubData2D",
         [](GfxDeviceClient& c) { c.UploadTextureSubData2D(41, pixels, 16, 0, 1, 2, 2, 2, 4, 0); },
         "41, 16, 0, 1 2 2 2, 4, 0"},
        {10064, "UploadTextureCube", [](GfxDeviceClient& c) { c.UploadTextureCube(42, pixels, 64, 8, 2, 4, 1, 0, 0); },
         "42, 64, 8, 2, 4, 1, 0, 0"},
        {10065, "UploadTexture3D", [](GfxDeviceClient& c) { c.UploadTexture3D(43, pixels, 64, 2, 2, 4, 4, 1, 1); },
         "43, 64, 2 x 2 x 4, 4, 1, 1"},
        {10066, "DeleteTexture", [](GfxDeviceClient& c) { c.DeleteTexture(41); }, "41"},
        {10067, "DeviceQuery",
         [](GfxDeviceClient& c)
         {
             const int32_t values[6] = {1, 2, 3, 4, 5, 6};
             EXPECT_EQ(c.DeviceQuery(values), 77u);
         },
         "1 6"},
        {10068, "DeviceDataCommand",
         [](GfxDeviceClient& c)
         {
             const int32_t values[4] = {7, 0, 0, 8};
             c.DeviceDataCommand(values, pixels, 64, 3);
         },
         "7 8 64 3 9"},
        {10069, "BeginFrame", [](GfxDeviceClient& c) { c.BeginFrame(); }, ""},
        {10070, "EndFrame",
         [](GfxDeviceClient& c)
         {
             c.BeginFrame();
             c.EndFrame();
         },
         ""},
        {10071, "PresentFrame", [](GfxDeviceClient& c) { c.PresentFrame(); }, ""},
        {10073, "FinishRendering", [](GfxDeviceClient& c) { c.FinishRendering(); }, ""},
        {10075, "ImmediateVertex", [](GfxDeviceClient& c) { c.ImmediateVertex(1, 2, 3); }, "1 2 3"},
        {10076, "ImmediateNormal", [](GfxDeviceClient& c) { c.ImmediateNormal(0, 1, 0); }, "0 1 0"},
        {10077, "ImmediateColor", [](GfxDeviceClient& c) { c.ImmediateColor(1, 0, 0, 0.5f); }, "1 0 0 0.5"},
        {10078, "ImmediateTexCoordAll", [](GfxDeviceClient& c) { c.ImmediateTexCoordAll(0.5f, 0.25f, 0); },
         "0.5 0.25 0"},
        {10079, "ImmediateTexCoord", [](GfxDeviceClient& c) { c.ImmediateTexCoord(2, 1, 1, 0); }, "2 1 1 0"},
        {10080, "ImmediateBegin",
         [](GfxDeviceClient& c)
         {
             VertexChannelBindings bindings;
             bindings.channels[0] = 3;
             c.ImmediateBegin(kPrimitiveQuads, &bindings);
         },
         "2 3"},
        {10081, "ImmediateEnd", [](GfxDeviceClient& c) { c.ImmediateEnd(); }, ""},
        {10082, "ReadbackImage",
         [](GfxDeviceClient& c)
         {
             uint8_t rgba[16];
             EXPECT_TRUE(c.ReadbackImage(1, 2, 2, 2, rgba));
         },
         "1 2 2 2"},
        {10083, "ReadbackIntoTexture",
         [](GfxDeviceClient& c) { EXPECT_TRUE(c.ReadbackIntoTexture(50, 1, 2, 3, 4, 5, 6)); }, "50, 1 2 3 4, 5 6"},
        {10084, "GrabIntoRenderTexture", [](GfxDeviceClient& c) { c.GrabIntoRenderTexture(nullptr, 1, 2, 3, 4); },
         "1 2 3 4"},
        {10085, "ResetContextState", [](GfxDeviceClient& c) { c.ResetContextState(3); }, "3"},
        {10086, "ResetFrameStats", [](GfxDeviceClient& c) { c.ResetFrameStats(); }, ""},
        {10087, "BeginFrameStats", [](GfxDeviceClient& c) { c.BeginFrameStats(); }, ""},
        {10088, "EndFrameStats",
         [](GfxDeviceClient& c)
         {
             c.BeginFrameStats();
             c.EndFrameStats();
         },
         ""},
        {10089, "SaveStats", [](GfxDeviceClient& c) { c.SaveStats(); }, ""},
        {10090, "RestoreStats", [](GfxDeviceClient& c) { c.RestoreStats(); }, ""},
        {10092, "SetGlobalDepthBias", [](GfxDeviceClient& c) { c.SetGlobalDepthBias(1.5f, 2); }, "1.5 2"},
        {10094, "SetWireframe", [](GfxDeviceClient& c) { c.SetWireframe(true); }, "1"},
        {10096, "CreateIndexBuffer", [](GfxDeviceClient& c) { c.DeleteIndexBuffer(c.CreateIndexBuffer()); }, ""},
        {10097, "UpdateIndexBuffer",
         [](GfxDeviceClient& c)
         {
             IndexBuffer* buffer = c.CreateIndexBuffer();
             c.UpdateIndexBuffer(buffer, 1, 2, 64, pixels, 0);
             c.DeleteIndexBuffer(buffer);
         },
         "1, 2, 64, data, 0"},
        {10098, "EndIndexBufferWrite",
         [](GfxDeviceClient& c)
         {
             IndexBuffer* buffer = c.CreateIndexBuffer();
             c.UpdateIndexBuffer(buffer, 0, 0, 64, nullptr, 0);
             void* memory = c.BeginIndexBufferWrite(buffer, 8, 16);
             std::memset(memory, 1, 16);
             c.EndIndexBufferWrite(buffer, 16);
             c.DeleteIndexBuffer(buffer);
         },
         "16"},
        {10099, "DeleteIndexBuffer", [](GfxDeviceClient& c) { c.DeleteIndexBuffer(c.CreateIndexBuffer()); }, ""},
        {10100, "CreateVertexBuffer", [](GfxDeviceClient& c) { c.DeleteVertexBuffer(c.CreateVertexBuffer()); }, ""},
        {10101, "UpdateVertexBuffer",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.UpdateVertexBuffer(buffer, 3, 1, 32, pixels, 0);
             c.DeleteVertexBuffer(buffer);
         },
         "3, 1, 32, data, 0"},
        {10102, "EndVertexBufferWrite",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.UpdateVertexBuffer(buffer, 0, 0, 32, nullptr, 0);
             std::memset(c.BeginVertexBufferWrite(buffer, 0, 0), 2, 32);
             c.EndVertexBufferWrite(buffer, 32);
             c.DeleteVertexBuffer(buffer);
         },
         "32"},
        {10103, "DeleteVertexBuffer", [](GfxDeviceClient& c) { c.DeleteVertexBuffer(c.CreateVertexBuffer()); }, ""},
        {10104, "GetVertexDeclaration",
         [](GfxDeviceClient& c)
         {
             VertexChannelsLayout layout{};
             layout.channels[0].format = 6;
             c.GetVertexDeclaration(layout);
         },
         "6"},
        {10105, "DrawBuffers",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.UpdateVertexBuffer(buffer, 0, 0, 32, pixels, 0);
             const VertexStreamSource streams[2] = {{buffer, 16}, {buffer, 8}};
             DrawBuffersRange ranges[3];
             c.DrawBuffers(nullptr, streams, 2, ranges, 3, nullptr, VertexChannelBindings());
             c.DeleteVertexBuffer(buffer);
         },
         "no indices, 2 streams, 3 ranges"},
        {10108, "RecycleDynamicVBO", [](GfxDeviceClient& c) { c.RecycleDynamicVBO(); }, ""},
        {10117, "AllocRenderSurface", [](GfxDeviceClient& c) { c.DeallocRenderSurface(c.AllocRenderSurface(false)); },
         "0"},
        {10118, "CopyRenderSurfaceDesc",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* a = c.CreateRenderColorSurface(60, 10, 20, 1, 1, 2, 0, 0);
             RenderSurfaceBase* b = c.AllocRenderSurface(true);
             c.CopyRenderSurfaceDesc(b, a);
             EXPECT_EQ(b->width, 10);
             c.DestroyRenderSurface(a);
             c.DeallocRenderSurface(b);
         },
         "10 x 20"},
        {10119, "DeallocRenderSurface", [](GfxDeviceClient& c) { c.DeallocRenderSurface(c.AllocRenderSurface(true)); },
         ""},
        {10131, "IssuePluginEvent", [](GfxDeviceClient& c) { c.IssuePluginEvent(17); }, "17"},
        {10132, "IssuePluginEventAndData", [](GfxDeviceClient& c) { c.IssuePluginEventAndData(&CountPluginEvent, 18); },
         "18"},
        {10133, "SetComputeBufferData", [](GfxDeviceClient& c) { c.SetComputeBufferData(3, pixels, 64); }, "3 64 9"},
        {10134, "GetComputeBufferData",
         [](GfxDeviceClient& c)
         {
             uint8_t out[4] = {};
             c.GetComputeBufferData(4, out, 4);
             EXPECT_EQ(out[0], 42);
         },
         "4 4"},
        {10135, "CopyComputeBufferCount", [](GfxDeviceClient& c) { c.CopyComputeBufferCount(1, 2, 3); }, "1 2 3"},
        {10136, "SetRandomWriteTargetTexture", [](GfxDeviceClient& c) { c.SetRandomWriteTargetTexture(1, 70); },
         "1 70"},
        {10137, "SetRandomWriteTargetBuffer", [](GfxDeviceClient& c) { c.SetRandomWriteTargetBuffer(2, 71); }, "2 71"},
        {10138, "ClearRandomWriteTargets", [](GfxDeviceClient& c) { c.ClearRandomWriteTargets(); }, ""},
        {10139, "CreateComputeProgram",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 64);
             c.DestroyComputeProgram(program);
         },
         "64 9"},
        {10140, "DestroyComputeProgram",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             c.DestroyComputeProgram(program);
             EXPECT_EQ(program, nullptr);
         },
         "1"},
        {10141, "ResolveComputeProgramResources",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             c.ResolveComputeProgramResources(program, nullptr);
             c.DestroyComputeProgram(program);
         },
         "1"},
        {10142, "CreateComputeConstantBuffers",
         [](GfxDeviceClient& c)
         {
             const uint32_t sizes[2] = {16, 48};
             uint32_t handles[2] = {};
             c.CreateComputeConstantBuffers(2, sizes, handles);
             c.DestroyComputeConstantBuffers(2, handles);
         },
         "2 48"},
        {10143, "DestroyComputeConstantBuffers",
         [](GfxDeviceClient& c)
         {
             const uint32_t sizes[2] = {16, 48};
             uint32_t handles[2] = {};
             c.CreateComputeConstantBuffers(2, sizes, handles);
             c.DestroyComputeConstantBuffers(2, handles);
             EXPECT_EQ(handles[1], 0u);
         },
         "2 501"},
        {10144, "CreateComputeBuffer", [](GfxDeviceClient& c) { c.CreateComputeBuffer(5, 100, 16, 2); }, "5 100 16 2"},
        {10145, "DestroyComputeBuffer", [](GfxDeviceClient& c) { c.DestroyComputeBuffer(5); }, "5"},
        {10146, "UpdateComputeConstantBuffers",
         [](GfxDeviceClient& c)
         {
             const uint32_t sizes[1] = {16};
             uint32_t handles[1] = {};
             c.CreateComputeConstantBuffers(1, sizes, handles);
             c.UpdateComputeConstantBuffers(1, handles, nullptr);
             c.DestroyComputeConstantBuffers(1, handles);
         },
         "1 500"},
        {10147, "UnimplementedComputeHook",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             c.UnimplementedComputeHook(program);
             c.DestroyComputeProgram(program);
         },
         "1"},
        {10148, "UpdateComputeResources", [](GfxDeviceClient& c) { c.UpdateComputeResources(nullptr); }, "(nil)"},
        {10149, "DispatchComputeProgram",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             c.DispatchComputeProgram(program, 2, 3, 4);
             c.DestroyComputeProgram(program);
         },
         "1 2 3 4"},
        {10150, "DrawNullGeometry", [](GfxDeviceClient& c) { c.DrawNullGeometry(kPrimitivePoints, 6, 2); }, "5 6 2"},
        {10151, "DrawNullGeometryIndirect",
         [](GfxDeviceClient& c) { c.DrawNullGeometryIndirect(kPrimitiveLines, 9, 16); }, "3 9 16"},
        {10154, "SetStereoTarget", [](GfxDeviceClient& c) { c.SetStereoTarget(1); }, "1"},
        {10155, "DisplayModuleNotifyA", [](GfxDeviceClient& c) { c.DisplayModuleNotifyA(4); }, "4"},
        {10156, "DisplayModuleNotifyB", [](GfxDeviceClient& c) { c.DisplayModuleNotifyB(5); }, "5"},
        {10157, "DisplayModuleNotifyC", [](GfxDeviceClient& c) { c.DisplayModuleNotifyC(6); }, "6"},
        {10158, "SetTextureName", [](GfxDeviceClient& c) { c.SetTextureName(80, "albedo"); }, "80 albedo"},
        {10159, "SetRenderSurfaceName",
         [](GfxDeviceClient& c) { c.SetRenderSurfaceName(c.GetBackBufferColorSurface(), "back"); }, "1 back"},
        {10160, "SetIndexBufferName",
         [](GfxDeviceClient& c)
         {
             IndexBuffer* buffer = c.CreateIndexBuffer();
             c.SetIndexBufferName(buffer, "");
             c.DeleteIndexBuffer(buffer);
         },
         "1 "},
        {10161, "SetVertexBufferName",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.SetVertexBufferName(buffer, "positions");
             c.DeleteVertexBuffer(buffer);
         },
         "1 positions"},
        {10162, "SetGpuProgramName", [](GfxDeviceClient& c) { c.SetGpuProgramName(nullptr, "skin"); }, "(nil) skin"},
        {10163, "QueryOptionalFeature", [](GfxDeviceClient& c) { EXPECT_TRUE(c.QueryOptionalFeature(7)); }, "7"},
    };
}

class CommandRoundTripTest : public ClientTest
{
};

TEST_F(CommandRoundTripTest, EveryHandledIdReachesTheDeviceWithTheDirectCallsArguments)
{
    const std::vector<RoundTrip> table = Table();
    std::vector<uint32_t> covered;
    for (const RoundTrip& row : table)
    {
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << row.id << " " << row.call << (threaded ? " threaded" : " direct"));
            GfxDeviceClient& c = Make(threaded);
            Real().ClearCalls();
            row.run(c);
            TracingGfxDevice& device = Real();
            ASSERT_GE(device.Count(row.call), 1u);
            if (row.args != nullptr)
            {
                EXPECT_EQ(device.LastArgs(row.call), row.args);
            }
        }
        covered.push_back(row.id);
    }
    // Ids the table does not write: the ownership pair, fences, statistics,
    // quit, the dynamic VBO, display lists and the handler without a writer
    // have tests of their own; the rest have no handler.
    const std::vector<uint32_t> elsewhere = {10072, 10074, 10091, 10095, 10106, 10107, 10109, 10110, 10120, 10121};
    for (uint32_t id = kGfxCmd_First; id <= kGfxCmd_Last; ++id)
    {
        const bool listed = std::find(covered.begin(), covered.end(), id) != covered.end() ||
                            std::find(elsewhere.begin(), elsewhere.end(), id) != elsewhere.end();
        EXPECT_EQ(listed, IsHandledGfxCommand(id)) << id;
    }
}

TEST_F(CommandRoundTripTest, UnhandledIdsAreReportedAndTheCorruptRestIsDropped)
{
    for (uint32_t id : {10002u, 10093u, 10115u, 10125u, 10152u, 10164u, 0u})
    {
        SCOPED_TRACE(id);
        GfxDeviceClient& c = Make(true);
        c.SetViewport(RectInt(0, 0, 8, 8));
        velto::test::ScopedLogCapture log;
        ProducerConsumerStream& ring = c.GetCurrentStream();
        ring.WriteValueType<uint32_t>(id);
        // Garbage that must not be replayed (would read as a Clear).
        ring.WriteValueType<uint32_t>(kGfxCmd_Clear);
        ring.SubmitWrites();
        while (ring.GetPublishedReadPosition() != ring.GetPublishedWritePosition())
            std::this_thread::yield();
        c.SetViewport(RectInt(0, 0, 9, 9));
        TracingGfxDevice& device = Real();
        EXPECT_TRUE(log.Contains("Gfx command not handled: " + std::to_string(int(id)) + " (Last command: 10023)"));
        EXPECT_EQ(device.Count("Clear"), 0u);
        EXPECT_EQ(device.LastArgs("SetViewport"), "0 0 9 9");
    }
}

TEST_F(CommandRoundTripTest, CountsBeyondTheLimitsAreRefusedBeforeUse)
{
    struct Case
    {
        uint32_t id;
        int32_t count;
    };
    for (const Case& bad : {Case{kGfxCmd_DrawBuffers, 5}, Case{kGfxCmd_CreateComputeConstantBuffers, 17},
                            Case{kGfxCmd_DestroyComputeConstantBuffers, -1}})
    {
        SCOPED_TRACE(bad.id);
        GfxDeviceClient& c = Make(true);
        velto::test::ScopedLogCapture log;
        ProducerConsumerStream& ring = c.GetCurrentStream();
        ring.WriteValueType<uint32_t>(bad.id);
        if (bad.id == kGfxCmd_DrawBuffers)
        {
            GfxCmdDrawBuffers draw{};
            draw.streamCount = bad.count;
            ring.WriteValueType(draw);
        }
        else
        {
            ring.WriteValueType<int32_t>(bad.count);
        }
        ring.SubmitWrites();
        while (ring.GetPublishedReadPosition() != ring.GetPublishedWritePosition())
            std::this_thread::yield();
        TracingGfxDevice& device = Real();
        EXPECT_TRUE(log.Contains("carries counts beyond its limits"));
        EXPECT_EQ(device.Count("DrawBuffers"), 0u);
        EXPECT_EQ(device.Count("CreateComputeConstantBuffers"), 0u);
    }
}
} // namespace
} // namespace threaded_test
