// Every command the client writes reaches the real device with the
// arguments of the direct call: the test walks the command table
// (GfxCommands.def) and runs each command's round trip through a threaded
// client (ring and worker thread) and an unthreaded one (direct calls), both
// against the tracing device.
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
// Make in the fixture loads this right after creating a client, which is how a test gets from the
// client to the tracing device behind it.
std::atomic<TracingGfxDevice*> TracingGfxDevice::last{nullptr};
// TearDown sets this back to false, so a test that turns it on cannot make device creation fail
// for the tests after it.
std::atomic<bool> TracingGfxDevice::failCreation{false};

namespace
{
// One row of the round trip table: which command it covers, how to issue it through the client,
// and what the tracing device should have logged afterwards.
struct RoundTrip
{
    // Matched against the ids of kCommands. The search takes the first row with a given id, so a
    // second row with the same id would not run and the size check at the end of the test would
    // fail.
    uint32_t id;
    // The name under which the tracing device logs the call. It is mostly the command's own name,
    // but kGfxCmd_WriteIndexBuffer and kGfxCmd_WriteVertexBuffer arrive as EndIndexBufferWrite and
    // EndVertexBufferWrite.
    const char* call;
    // Runs twice, on a new direct client and then on a new threaded one, so it must not rely on
    // objects made by an earlier run.
    std::function<void(GfxDeviceClient&)> run;
    // The text expected for the last call logged under that name. With nullptr the test checks
    // just that the call arrived, which suits rows whose arguments are addresses that differ from
    // run to run.
    const char* args;
};

// Builds an identity matrix with the offset in elements 12 to 14. A trace can then identify a
// matrix by a few numbers: Translation(1, 2, 3) is logged by SetWorldMatrix as "1 2 3".
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m(Matrix4x4f::IdentityTag{});
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

int gPluginEvents = 0;
// Gives the plugin event commands a real function address to carry. The word layout test also
// compares that address with the recorded words.
void CountPluginEvent(int)
{
    ++gPluginEvents;
}

// A geometry callback with the signature DynamicBatchGeometry takes. It leaves both output arrays
// untouched and returns 0.
uint32_t WriteNothing(void*, uint8_t*, uint16_t*, uint32_t)
{
    return 0;
}

// Builds the rows in one go. The lambdas capture nothing: what they share is static, so they stay
// valid after this function has returned. Argument values within a row mostly differ from each
// other, so that swapped arguments show up in the logged text.
std::vector<RoundTrip> Table()
{
    // Static so that the Clear lambda can name it without a capture and still read it once Table
    // has returned.
    static const float kColor[4] = {1, 0.5f, 0.25f, 1};
    // The shared payload for uploads, compute data and programs. It is static for the same reason
    // as kColor, and 64 bytes is the largest size the rows pass with it.
    static uint8_t pixels[64] = {};
    // Marks the last byte. Rows that send the full 64 bytes and log that byte, such as
    // SetComputeBufferData with "3 64 9", fail if the tail of the payload is lost on the way.
    pixels[63] = 9;
    return {
        {kGfxCmd_InvalidateState, "InvalidateState", [](GfxDeviceClient& c) { c.InvalidateState(); }, ""},
        {kGfxCmd_SetDeviceValue, "SetDeviceValue", [](GfxDeviceClient& c) { c.SetDeviceValue(12); }, "12"},
        {kGfxCmd_Clear, "Clear", [](GfxDeviceClient& c) { c.Clear(7, kColor, 0.5f, 3); }, "7, 1 0.5 0.25 1, 0.5, 3"},
        {kGfxCmd_SetUserBackfaceMode, "SetUserBackfaceMode", [](GfxDeviceClient& c) { c.SetUserBackfaceMode(true); },
         "1"},
        {kGfxCmd_SetForceCullMode, "SetForceCullMode", [](GfxDeviceClient& c) { c.SetForceCullMode(2); }, "2"},
        {kGfxCmd_SetInvertProjectionMatrix, "SetInvertProjectionMatrix",
         [](GfxDeviceClient& c) { c.SetInvertProjectionMatrix(true); }, "1"},
        {kGfxCmd_BlendBarrier, "BlendBarrier", [](GfxDeviceClient& c) { c.BlendBarrier(); }, ""},
        {kGfxCmd_CreateBlendState, "CreateBlendState", [](GfxDeviceClient& c) { c.CreateBlendState(GfxBlendState{}); },
         ""},
        {kGfxCmd_CreateDepthState, "CreateDepthState", [](GfxDeviceClient& c) { c.CreateDepthState(GfxDepthState{}); },
         ""},
        {kGfxCmd_CreateStencilState, "CreateStencilState",
         [](GfxDeviceClient& c) { c.CreateStencilState(GfxStencilState{}); }, ""},
        {kGfxCmd_CreateRasterState, "CreateRasterState",
         [](GfxDeviceClient& c) { c.CreateRasterState(GfxRasterState{}); }, ""},
        {kGfxCmd_SetBlendState, "SetBlendState",
         [](GfxDeviceClient& c) { c.SetBlendState(c.CreateBlendState(GfxBlendState{})); }, nullptr},
        {kGfxCmd_SetDepthState, "SetDepthState",
         [](GfxDeviceClient& c) { c.SetDepthState(c.CreateDepthState(GfxDepthState{})); }, nullptr},
        {kGfxCmd_SetStencilState, "SetStencilState",
         [](GfxDeviceClient& c) { c.SetStencilState(c.CreateStencilState(GfxStencilState{}), 5); }, nullptr},
        {kGfxCmd_SetRasterState, "SetRasterState",
         [](GfxDeviceClient& c) { c.SetRasterState(c.CreateRasterState(GfxRasterState{})); }, nullptr},
        {kGfxCmd_SetSRGBWrite, "SetSRGBWrite", [](GfxDeviceClient& c) { c.SetSRGBWrite(true); }, "1"},
        {kGfxCmd_SetWorldMatrix, "SetWorldMatrix", [](GfxDeviceClient& c) { c.SetWorldMatrix(Translation(1, 2, 3)); },
         "1 2 3"},
        {kGfxCmd_SetViewMatrix, "SetViewMatrix", [](GfxDeviceClient& c) { c.SetViewMatrix(Translation(4, 5, 6)); }, ""},
        {kGfxCmd_SetProjectionMatrix, "SetProjectionMatrix",
         [](GfxDeviceClient& c) { c.SetProjectionMatrix(Translation(0, 0, 1)); }, ""},
        {kGfxCmd_SetLODFade, "SetLODFade", [](GfxDeviceClient& c) { c.SetLODFade(0.25f); }, "0.25"},
        {kGfxCmd_SetInvertWinding, "SetInvertWinding", [](GfxDeviceClient& c) { c.SetInvertWinding(true); }, "1"},
        {kGfxCmd_SetViewport, "SetViewport", [](GfxDeviceClient& c) { c.SetViewport(RectInt(1, 2, 30, 40)); },
         "1 2 30 40"},
        {kGfxCmd_SetScissorRect, "SetScissorRect", [](GfxDeviceClient& c) { c.SetScissorRect(RectInt(5, 6, 7, 8)); },
         "5 6 7 8"},
        {kGfxCmd_DisableScissor, "DisableScissor", [](GfxDeviceClient& c) { c.DisableScissor(); }, ""},
        {kGfxCmd_SetTextures, "SetTextures",
         [](GfxDeviceClient& c)
         {
             // The two bindings share no value, so the text "0/1/11 2/3/12" shows that both
             // elements arrived, in order, with their members in place.
             const GfxTextureBinding bindings[2] = {{0, 1, 11}, {2, 3, 12}};
             c.SetTextures(kShaderFragment, 2, bindings);
         },
         "2, 2: 0/1/11 2/3/12"},
        {kGfxCmd_SetTextureParams, "SetTextureParams",
         [](GfxDeviceClient& c) { c.SetTextureParams(33, GfxTextureSettings{}); }, "33"},
        {kGfxCmd_SetMaterialProperties, "SetMaterialProperties",
         [](GfxDeviceClient& c) { c.SetMaterialProperties(*reinterpret_cast<const ShaderPropertySheet*>(pixels)); },
         nullptr},
        {kGfxCmd_CreateGpuProgram, "CreateGpuProgram",
         [](GfxDeviceClient& c)
         {
             // Left at its defaults, since the expected text covers the program source alone.
             GpuProgramCreationInfo info;
             c.CreateGpuProgram("!!GLES3x", info);
         },
         "!!GLES3x"},
        {kGfxCmd_SetShadersThreadable, "SetShadersThreadable",
         [](GfxDeviceClient& c)
         {
             // Zero-initialised, so each shader slot is null. The client's entry point is
             // SetShadersMainThread, while the command and the device call it leads to are named
             // SetShadersThreadable.
             GpuProgram* programs[kShaderTypeCount] = {};
             c.SetShadersMainThread(programs, nullptr);
         },
         "(nil) (nil)"},
        {kGfxCmd_DestroyGpuProgramParameters, "DestroyGpuProgramParameters",
         [](GfxDeviceClient& c) { c.DestroyGpuProgramParameters(new GpuProgramParameters()); }, nullptr},
        {kGfxCmd_RegisterConstantBuffer, "RegisterConstantBuffer",
         [](GfxDeviceClient& c) { c.RegisterConstantBuffer(4, 64); }, "4, 64"},
        {kGfxCmd_FlushBufferJobs, "FlushBufferJobs", [](GfxDeviceClient& c) { c.FlushBufferJobs(); }, ""},
        {kGfxCmd_ReleaseBufferJobFence, "ReleaseBufferJobFence",
         [](GfxDeviceClient& c) { c.ReleaseBufferJobFence(c.GetBufferJobHandles().AllocateHandle()); }, nullptr},
        {kGfxCmd_ScheduleBufferWriteJobs, "ScheduleBufferWriteJobs",
         [](GfxDeviceClient& c)
         {
             FencedRecord record;
             c.ScheduleBufferWriteJobs(nullptr, &record, 1);
         },
         "1"},
        {kGfxCmd_ScheduleDrawBufferJobs, "ScheduleDrawBufferJobs",
         [](GfxDeviceClient& c)
         {
             // Two records and kPrimitiveLines give "2, 3": the record count, then the numeric
             // value of the primitive type, the same 3 that DrawNullGeometryIndirect logs for
             // lines.
             FencedRecord records[2];
             DynamicVBOChunk chunk;
             c.ScheduleDrawBufferJobs(nullptr, records, 2, kPrimitiveLines, chunk);
         },
         "2, 3"},
        {kGfxCmd_BeginDynamicBatching, "BeginDynamicBatching",
         [](GfxDeviceClient& c)
         { c.BeginDynamicBatching(VertexChannelBindings(), 3, 24, nullptr, 100, 150, kPrimitiveTriangles); },
         "3 24 100 150 0"},
        {kGfxCmd_AddStaticBatchStats, "AddStaticBatchStats", [](GfxDeviceClient& c) { c.AddStaticBatchStats(1, 2, 3); },
         "1 2 3"},
        {kGfxCmd_DynamicBatchMesh, "DynamicBatchMesh",
         [](GfxDeviceClient& c)
         {
             // The text starts with 9, the x offset of this matrix, and 2, the third member, so it
             // proves the contents of the instance arrived and not just some instance.
             BatchInstance instance{Translation(9, 0, 0), nullptr, 2, 0};
             BatchVertexSource source{};
             c.DynamicBatchMesh(instance, source, 1, 4, nullptr, 6, 16);
         },
         "9 2 1 4 6 16"},
        {kGfxCmd_DynamicBatchGeometry, "DynamicBatchGeometry",
         [](GfxDeviceClient& c) { c.DynamicBatchGeometry(&WriteNothing, nullptr, 8, 12); }, "(nil) 8 12"},
        {kGfxCmd_DynamicBatchSprite, "DynamicBatchSprite",
         [](GfxDeviceClient& c)
         {
             // The offset is in y here, and the expected text begins with that 3. The colour is
             // logged in hexadecimal, as ff00ff00.
             BatchInstance instance{Translation(0, 3, 0), nullptr, 0, 0};
             c.DynamicBatchSprite(instance, nullptr, 4, nullptr, 6, 0xff00ff00u);
         },
         "3 4 6 ff00ff00"},
        {kGfxCmd_EndDynamicBatching, "EndDynamicBatching", [](GfxDeviceClient& c) { c.EndDynamicBatching(2); }, "2"},
        {kGfxCmd_AddDynamicBatchStats, "AddDynamicBatchStats",
         [](GfxDeviceClient& c) { c.AddDynamicBatchStats(4, 5, 6); }, "4 5 6"},
        {kGfxCmd_AddSetPassCall, "AddSetPassCall", [](GfxDeviceClient& c) { c.AddSetPassCall(); }, ""},
        {kGfxCmd_ReleaseSharedMeshData, "ReleaseSharedMeshData",
         [](GfxDeviceClient& c) { c.ReleaseSharedMeshData(nullptr); }, ""},
        {kGfxCmd_ReleaseSharedTextureData, "ReleaseSharedTextureData",
         [](GfxDeviceClient& c) { c.ReleaseSharedTextureData(nullptr); }, ""},
        {kGfxCmd_ReleaseSharedObject, "ReleaseSharedObject", [](GfxDeviceClient& c) { c.ReleaseSharedObject(nullptr); },
         ""},
        {kGfxCmd_CreateGPUSkinPoseBuffer, "CreateGPUSkinPoseBuffer",
         [](GfxDeviceClient& c) { c.DeleteGPUSkinPoseBuffer(c.CreateGPUSkinPoseBuffer()); }, ""},
        {kGfxCmd_DeleteGPUSkinPoseBuffer, "DeleteGPUSkinPoseBuffer",
         [](GfxDeviceClient& c) { c.DeleteGPUSkinPoseBuffer(c.CreateGPUSkinPoseBuffer()); }, ""},
        {kGfxCmd_UpdateSkinPoseBuffer, "UpdateSkinPoseBuffer",
         [](GfxDeviceClient& c)
         {
             GPUSkinPoseBuffer* buffer = c.CreateGPUSkinPoseBuffer();
             // The two bones differ in x. The expected "2 8" is the bone count followed by the x
             // of the last bone, so an array cut short after the first matrix would be noticed.
             const Matrix4x4f bones[2] = {Translation(1, 0, 0), Translation(8, 0, 0)};
             c.UpdateSkinPoseBuffer(buffer, bones, 2);
             // Deleting here does not disturb the check, because LastArgs looks up calls by name
             // and the deletion is logged under another one.
             c.DeleteGPUSkinPoseBuffer(buffer);
         },
         "2 8"},
        {kGfxCmd_SkinOnGPU, "SkinOnGPU",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* a = c.CreateVertexBuffer();
             VertexBuffer* b = c.CreateVertexBuffer();
             GPUSkinPoseBuffer* poses = c.CreateGPUSkinPoseBuffer();
             // Handles are logged as 1 when set and 0 when null, as their addresses vary. "1 0 1
             // 1" therefore says that the null second argument stayed null and the other three
             // resolved to objects; "30 4 1 1" are the remaining arguments, with true as 1.
             c.SkinOnGPU(a, nullptr, b, poses, 30, 4, 1, true);
             c.DeleteGPUSkinPoseBuffer(poses);
             c.DeleteVertexBuffer(a);
             c.DeleteVertexBuffer(b);
         },
         "1 0 1 1 30 4 1 1"},
        {kGfxCmd_CreateRenderColorSurface, "CreateRenderColorSurface",
         [](GfxDeviceClient& c)
         {
             // Width and height differ, so "21, 64 x 32" would expose the two being swapped.
             RenderSurfaceBase* s = c.CreateRenderColorSurface(21, 64, 32, 1, 1, 2, 0, 0);
             c.DestroyRenderSurface(s);
         },
         "21, 64 x 32"},
        {kGfxCmd_CreateRenderDepthSurface, "CreateRenderDepthSurface",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderDepthSurface(22, 16, 8, 1, 2, 3, 0);
             c.DestroyRenderSurface(s);
         },
         "22, 16 x 8"},
        {kGfxCmd_DestroyRenderSurface, "DestroyRenderSurface",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderColorSurface(23, 4, 4, 1, 1, 2, 0, 0);
             // Here the destruction is the call under test; in the two rows above it is just
             // cleanup.
             c.DestroyRenderSurface(s);
         },
         ""},
        {kGfxCmd_DiscardContents, "DiscardContents",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* s = c.CreateRenderColorSurface(24, 4, 4, 1, 1, 2, 0, 0);
             // The surface has to exist on the device before its contents can be discarded, and it
             // is destroyed after that, so this row also relies on the three commands staying in
             // order.
             c.DiscardContents(s);
             c.DestroyRenderSurface(s);
         },
         ""},
        {kGfxCmd_SetRenderTargets, "SetRenderTargets",
         [](GfxDeviceClient& c)
         {
             RenderTargetSetup setup;
             // The one member set away from its default, and the one the expected text shows.
             setup.colorCount = 1;
             c.SetRenderTargets(setup);
         },
         "1"},
        {kGfxCmd_ResolveColorSurface, "ResolveColorSurface",
         [](GfxDeviceClient& c) { c.ResolveColorSurface(c.GetBackBufferColorSurface(), nullptr); }, ""},
        {kGfxCmd_ResolveDepthIntoTexture, "ResolveDepthIntoTexture",
         [](GfxDeviceClient& c) { c.ResolveDepthIntoTexture(nullptr, c.GetBackBufferDepthSurface()); }, "0 1"},
        {kGfxCmd_RenderSurfaceHint, "RenderSurfaceHint", [](GfxDeviceClient& c) { c.RenderSurfaceHint(nullptr, 2, 3); },
         "2, 3"},
        {kGfxCmd_RegisterNativeTexture, "RegisterNativeTexture",
         [](GfxDeviceClient& c) { c.RegisterNativeTexture(40, 1234, 2); }, "40, 1234, 2"},
        {kGfxCmd_UnregisterNativeTexture, "UnregisterNativeTexture",
         [](GfxDeviceClient& c) { c.UnregisterNativeTexture(40); }, "40"},
        {kGfxCmd_UploadTexture2D, "UploadTexture2D",
         [](GfxDeviceClient& c) { c.UploadTexture2D(41, 2, pixels, 64, 4, 4, 4, 1, 0, 1); },
         "41, 2, 64, 4 x 4, 4, 1, 0, 1"},
        {kGfxCmd_UploadTextureSubData2D, "UploadTextureSubData2D",
         [](GfxDeviceClient& c) { c.UploadTextureSubData2D(41, pixels, 16, 0, 1, 2, 2, 2, 4, 0); },
         "41, 16, 0, 1 2 2 2, 4, 0"},
        {kGfxCmd_UploadTextureCube, "UploadTextureCube",
         [](GfxDeviceClient& c) { c.UploadTextureCube(42, pixels, 64, 8, 2, 4, 1, 0, 0); }, "42, 64, 8, 2, 4, 1, 0, 0"},
        {kGfxCmd_UploadTexture3D, "UploadTexture3D",
         [](GfxDeviceClient& c) { c.UploadTexture3D(43, pixels, 64, 2, 2, 4, 4, 1, 1); }, "43, 64, 2 x 2 x 4, 4, 1, 1"},
        {kGfxCmd_DeleteTexture, "DeleteTexture", [](GfxDeviceClient& c) { c.DeleteTexture(41); }, "41"},
        {kGfxCmd_DeviceQuery, "DeviceQuery",
         [](GfxDeviceClient& c)
         {
             // The text "1 6" is the first and the last value, which shows that the array
             // travelled at its full length of six.
             const int32_t values[6] = {1, 2, 3, 4, 5, 6};
             // 77 is the tracing device's answer. A threaded client has to get it back from the
             // worker before it can return, so this row checks the reply path as well as the
             // arguments.
             EXPECT_EQ(c.DeviceQuery(values), 77u);
         },
         "1 6"},
        {kGfxCmd_DeviceDataCommand, "DeviceDataCommand",
         [](GfxDeviceClient& c)
         {
             const int32_t values[4] = {7, 0, 0, 8};
             // The expected "7 8 64 3 9" reads as the first and last of the four values, the data
             // size, the last argument, and the final byte of pixels.
             c.DeviceDataCommand(values, pixels, 64, 3);
         },
         "7 8 64 3 9"},
        {kGfxCmd_BeginFrame, "BeginFrame", [](GfxDeviceClient& c) { c.BeginFrame(); }, ""},
        {kGfxCmd_EndFrame, "EndFrame",
         [](GfxDeviceClient& c)
         {
             // Opens a frame first, so that the EndFrame under test closes one that was begun.
             c.BeginFrame();
             c.EndFrame();
         },
         ""},
        {kGfxCmd_PresentFrame, "PresentFrame", [](GfxDeviceClient& c) { c.PresentFrame(); }, ""},
        {kGfxCmd_FinishRendering, "FinishRendering", [](GfxDeviceClient& c) { c.FinishRendering(); }, ""},
        {kGfxCmd_ImmediateVertex, "ImmediateVertex", [](GfxDeviceClient& c) { c.ImmediateVertex(1, 2, 3); }, "1 2 3"},
        {kGfxCmd_ImmediateNormal, "ImmediateNormal", [](GfxDeviceClient& c) { c.ImmediateNormal(0, 1, 0); }, "0 1 0"},
        {kGfxCmd_ImmediateColor, "ImmediateColor", [](GfxDeviceClient& c) { c.ImmediateColor(1, 0, 0, 0.5f); },
         "1 0 0 0.5"},
        {kGfxCmd_ImmediateTexCoordAll, "ImmediateTexCoordAll",
         [](GfxDeviceClient& c) { c.ImmediateTexCoordAll(0.5f, 0.25f, 0); }, "0.5 0.25 0"},
        {kGfxCmd_ImmediateTexCoord, "ImmediateTexCoord", [](GfxDeviceClient& c) { c.ImmediateTexCoord(2, 1, 1, 0); },
         "2 1 1 0"},
        {kGfxCmd_ImmediateBegin, "ImmediateBegin",
         [](GfxDeviceClient& c)
         {
             VertexChannelBindings bindings;
             // The expected "2 3" is the value of kPrimitiveQuads followed by this channel entry,
             // which shows that the bindings behind the pointer were carried along.
             bindings.channels[0] = 3;
             c.ImmediateBegin(kPrimitiveQuads, &bindings);
         },
         "2 3"},
        {kGfxCmd_ImmediateEnd, "ImmediateEnd", [](GfxDeviceClient& c) { c.ImmediateEnd(); }, ""},
        {kGfxCmd_ReadbackImage, "ReadbackImage",
         [](GfxDeviceClient& c)
         {
             // Room for the 2 x 2 pixels requested below, at 4 bytes each.
             uint8_t rgba[16];
             // The result comes from the device, so on a threaded client the call must wait for
             // the worker. The wait also matters for rgba, which is a local array and is gone once
             // the lambda returns.
             EXPECT_TRUE(c.ReadbackImage(1, 2, 2, 2, rgba));
         },
         "1 2 2 2"},
        {kGfxCmd_ReadbackIntoTexture, "ReadbackIntoTexture",
         [](GfxDeviceClient& c) { EXPECT_TRUE(c.ReadbackIntoTexture(50, 1, 2, 3, 4, 5, 6)); }, "50, 1 2 3 4, 5 6"},
        {kGfxCmd_GrabIntoRenderTexture, "GrabIntoRenderTexture",
         [](GfxDeviceClient& c) { c.GrabIntoRenderTexture(nullptr, 1, 2, 3, 4); }, "1 2 3 4"},
        {kGfxCmd_ResetContextState, "ResetContextState", [](GfxDeviceClient& c) { c.ResetContextState(3); }, "3"},
        {kGfxCmd_ResetFrameStats, "ResetFrameStats", [](GfxDeviceClient& c) { c.ResetFrameStats(); }, ""},
        {kGfxCmd_BeginFrameStats, "BeginFrameStats", [](GfxDeviceClient& c) { c.BeginFrameStats(); }, ""},
        {kGfxCmd_EndFrameStats, "EndFrameStats",
         [](GfxDeviceClient& c)
         {
             // Pairs with the EndFrameStats under test, as BeginFrame does with EndFrame.
             c.BeginFrameStats();
             c.EndFrameStats();
         },
         ""},
        {kGfxCmd_SaveStats, "SaveStats", [](GfxDeviceClient& c) { c.SaveStats(); }, ""},
        {kGfxCmd_RestoreStats, "RestoreStats", [](GfxDeviceClient& c) { c.RestoreStats(); }, ""},
        {kGfxCmd_SetGlobalDepthBias, "SetGlobalDepthBias", [](GfxDeviceClient& c) { c.SetGlobalDepthBias(1.5f, 2); },
         "1.5 2"},
        {kGfxCmd_SetWireframe, "SetWireframe", [](GfxDeviceClient& c) { c.SetWireframe(true); }, "1"},
        {kGfxCmd_CreateIndexBuffer, "CreateIndexBuffer",
         [](GfxDeviceClient& c) { c.DeleteIndexBuffer(c.CreateIndexBuffer()); }, ""},
        {kGfxCmd_UpdateIndexBuffer, "UpdateIndexBuffer",
         [](GfxDeviceClient& c)
         {
             IndexBuffer* buffer = c.CreateIndexBuffer();
             // The log shows the word "data" in place of the pointer, because the address the
             // device receives need not be the one passed here.
             c.UpdateIndexBuffer(buffer, 1, 2, 64, pixels, 0);
             c.DeleteIndexBuffer(buffer);
         },
         "1, 2, 64, data, 0"},
        {kGfxCmd_WriteIndexBuffer, "EndIndexBufferWrite",
         [](GfxDeviceClient& c)
         {
             IndexBuffer* buffer = c.CreateIndexBuffer();
             // Null data gives the buffer its size of 64 bytes without any contents, so that there
             // is something to open for writing.
             c.UpdateIndexBuffer(buffer, 0, 0, 64, nullptr, 0);
             // Asks for bytes 8 to 24 of the 64. Begin returns memory to fill, and it is the
             // matching End that reaches the device under the name this row looks up.
             void* memory = c.BeginIndexBufferWrite(buffer, 8, 16);
             // Fills exactly the 16 bytes asked for; writing more would run past the range the
             // client handed out.
             std::memset(memory, 1, 16);
             // The number of bytes written, which is the "16" of the expected text. The memory
             // from Begin must not be touched after this call.
             c.EndIndexBufferWrite(buffer, 16);
             c.DeleteIndexBuffer(buffer);
         },
         "16"},
        {kGfxCmd_DeleteIndexBuffer, "DeleteIndexBuffer",
         [](GfxDeviceClient& c) { c.DeleteIndexBuffer(c.CreateIndexBuffer()); }, ""},
        {kGfxCmd_CreateVertexBuffer, "CreateVertexBuffer",
         [](GfxDeviceClient& c) { c.DeleteVertexBuffer(c.CreateVertexBuffer()); }, ""},
        {kGfxCmd_UpdateVertexBuffer, "UpdateVertexBuffer",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.UpdateVertexBuffer(buffer, 3, 1, 32, pixels, 0);
             c.DeleteVertexBuffer(buffer);
         },
         "3, 1, 32, data, 0"},
        {kGfxCmd_WriteVertexBuffer, "EndVertexBufferWrite",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.UpdateVertexBuffer(buffer, 0, 0, 32, nullptr, 0);
             // The size passed is 0, yet 32 bytes are filled: this row relies on 0 standing for
             // the whole buffer, whose size the update above set to 32. The index buffer row uses
             // an explicit offset and size instead.
             std::memset(c.BeginVertexBufferWrite(buffer, 0, 0), 2, 32);
             c.EndVertexBufferWrite(buffer, 32);
             c.DeleteVertexBuffer(buffer);
         },
         "32"},
        {kGfxCmd_DeleteVertexBuffer, "DeleteVertexBuffer",
         [](GfxDeviceClient& c) { c.DeleteVertexBuffer(c.CreateVertexBuffer()); }, ""},
        {kGfxCmd_GetVertexDeclaration, "GetVertexDeclaration",
         [](GfxDeviceClient& c)
         {
             VertexChannelsLayout layout{};
             // Marks the zeroed layout with one value that the expected text can show.
             layout.channels[0].format = 6;
             c.GetVertexDeclaration(layout);
         },
         "6"},
        {kGfxCmd_DrawBuffers, "DrawBuffers",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             c.UpdateVertexBuffer(buffer, 0, 0, 32, pixels, 0);
             // Both streams use the same buffer, with different second members.
             const VertexStreamSource streams[2] = {{buffer, 16}, {buffer, 8}};
             DrawBuffersRange ranges[3];
             // The index buffer is null, which the trace reports as "no indices". The stream and
             // range counts differ, 2 and 3, so that mixing them up would change the text.
             c.DrawBuffers(nullptr, streams, 2, ranges, 3, nullptr, VertexChannelBindings());
             c.DeleteVertexBuffer(buffer);
         },
         "no indices, 2 streams, 3 ranges"},
        {kGfxCmd_RecycleDynamicVBO, "RecycleDynamicVBO", [](GfxDeviceClient& c) { c.RecycleDynamicVBO(); }, ""},
        {kGfxCmd_AllocRenderSurface, "AllocRenderSurface",
         [](GfxDeviceClient& c) { c.DeallocRenderSurface(c.AllocRenderSurface(false)); }, "0"},
        {kGfxCmd_CopyRenderSurfaceDesc, "CopyRenderSurfaceDesc",
         [](GfxDeviceClient& c)
         {
             RenderSurfaceBase* a = c.CreateRenderColorSurface(60, 10, 20, 1, 1, 2, 0, 0);
             // A surface that is allocated but not created. It is given back with
             // DeallocRenderSurface, while the one from CreateRenderColorSurface goes to
             // DestroyRenderSurface; the two pairs must not be crossed.
             RenderSurfaceBase* b = c.AllocRenderSurface(true);
             c.CopyRenderSurfaceDesc(b, a);
             // Read straight after the call with no FinishRendering in between, so the client's
             // own surface object must already hold the copied description even when the worker
             // has yet to replay the command.
             EXPECT_EQ(b->width, 10);
             c.DestroyRenderSurface(a);
             c.DeallocRenderSurface(b);
         },
         "10 x 20"},
        {kGfxCmd_DeallocRenderSurface, "DeallocRenderSurface",
         [](GfxDeviceClient& c) { c.DeallocRenderSurface(c.AllocRenderSurface(true)); }, ""},
        {kGfxCmd_IssuePluginEvent, "IssuePluginEvent", [](GfxDeviceClient& c) { c.IssuePluginEvent(17); }, "17"},
        {kGfxCmd_IssuePluginEventAndData, "IssuePluginEventAndData",
         [](GfxDeviceClient& c) { c.IssuePluginEventAndData(&CountPluginEvent, 18); }, "18"},
        {kGfxCmd_SetComputeBufferData, "SetComputeBufferData",
         [](GfxDeviceClient& c) { c.SetComputeBufferData(3, pixels, 64); }, "3 64 9"},
        {kGfxCmd_GetComputeBufferData, "GetComputeBufferData",
         [](GfxDeviceClient& c)
         {
             // Zeroed so that the 42 checked below can only have come from the call.
             uint8_t out[4] = {};
             c.GetComputeBufferData(4, out, 4);
             // 42 is what the tracing device supplies. The data must be in place when the call
             // returns, since the caller reads it at once and the array is local.
             EXPECT_EQ(out[0], 42);
         },
         "4 4"},
        {kGfxCmd_CopyComputeBufferCount, "CopyComputeBufferCount",
         [](GfxDeviceClient& c) { c.CopyComputeBufferCount(1, 2, 3); }, "1 2 3"},
        {kGfxCmd_SetRandomWriteTargetTexture, "SetRandomWriteTargetTexture",
         [](GfxDeviceClient& c) { c.SetRandomWriteTargetTexture(1, 70); }, "1 70"},
        {kGfxCmd_SetRandomWriteTargetBuffer, "SetRandomWriteTargetBuffer",
         [](GfxDeviceClient& c) { c.SetRandomWriteTargetBuffer(2, 71); }, "2 71"},
        {kGfxCmd_ClearRandomWriteTargets, "ClearRandomWriteTargets",
         [](GfxDeviceClient& c) { c.ClearRandomWriteTargets(); }, ""},
        {kGfxCmd_CreateComputeProgram, "CreateComputeProgram",
         [](GfxDeviceClient& c)
         {
             // The expected "64 9" is the size and the last byte, so the program's code has to
             // arrive complete.
             ComputeProgram* program = c.CreateComputeProgram(pixels, 64);
             c.DestroyComputeProgram(program);
         },
         "64 9"},
        {kGfxCmd_DestroyComputeProgram, "DestroyComputeProgram",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             c.DestroyComputeProgram(program);
             // The client clears the caller's pointer as part of the destruction, so a destroyed
             // program cannot be used again through it.
             EXPECT_EQ(program, nullptr);
         },
         "1"},
        {kGfxCmd_ResolveComputeProgramResources, "ResolveComputeProgramResources",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             // The program is logged as 1, meaning not null: the handle created a line earlier has
             // to resolve to the device's program by the time this command is replayed.
             c.ResolveComputeProgramResources(program, nullptr);
             c.DestroyComputeProgram(program);
         },
         "1"},
        {kGfxCmd_CreateComputeConstantBuffers, "CreateComputeConstantBuffers",
         [](GfxDeviceClient& c)
         {
             const uint32_t sizes[2] = {16, 48};
             uint32_t handles[2] = {};
             // The text "2 48" is the count and the last size. The handles are filled in by this
             // call and needed right after it, so a threaded client has to have them ready on
             // return.
             c.CreateComputeConstantBuffers(2, sizes, handles);
             c.DestroyComputeConstantBuffers(2, handles);
         },
         "2 48"},
        {kGfxCmd_DestroyComputeConstantBuffers, "DestroyComputeConstantBuffers",
         [](GfxDeviceClient& c)
         {
             const uint32_t sizes[2] = {16, 48};
             uint32_t handles[2] = {};
             c.CreateComputeConstantBuffers(2, sizes, handles);
             // The expected "2 501" is the count and the second handle. The tracing device numbers
             // these buffers from 500, as the single-buffer update row shows with "1 500", so the
             // second of two is 501.
             c.DestroyComputeConstantBuffers(2, handles);
             // The handles are reset to 0 in the caller's array, in the same way that
             // DestroyComputeProgram clears its pointer.
             EXPECT_EQ(handles[1], 0u);
         },
         "2 501"},
        {kGfxCmd_CreateComputeBuffer, "CreateComputeBuffer",
         [](GfxDeviceClient& c) { c.CreateComputeBuffer(5, 100, 16, 2); }, "5 100 16 2"},
        {kGfxCmd_DestroyComputeBuffer, "DestroyComputeBuffer", [](GfxDeviceClient& c) { c.DestroyComputeBuffer(5); },
         "5"},
        {kGfxCmd_UpdateComputeConstantBuffers, "UpdateComputeConstantBuffers",
         [](GfxDeviceClient& c)
         {
             const uint32_t sizes[1] = {16};
             uint32_t handles[1] = {};
             c.CreateComputeConstantBuffers(1, sizes, handles);
             // The one buffer created on this new client has handle 500, which gives "1 500". No
             // data is passed, so the row checks the count and the handle.
             c.UpdateComputeConstantBuffers(1, handles, nullptr);
             c.DestroyComputeConstantBuffers(1, handles);
         },
         "1 500"},
        {kGfxCmd_UnimplementedComputeHook, "UnimplementedComputeHook",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             c.UnimplementedComputeHook(program);
             c.DestroyComputeProgram(program);
         },
         "1"},
        {kGfxCmd_UpdateComputeResources, "UpdateComputeResources",
         [](GfxDeviceClient& c) { c.UpdateComputeResources(nullptr); }, "(nil)"},
        {kGfxCmd_DispatchComputeProgram, "DispatchComputeProgram",
         [](GfxDeviceClient& c)
         {
             ComputeProgram* program = c.CreateComputeProgram(pixels, 4);
             // Three different group counts follow the program, which is logged as 1 for not null,
             // and together they give "1 2 3 4".
             c.DispatchComputeProgram(program, 2, 3, 4);
             c.DestroyComputeProgram(program);
         },
         "1 2 3 4"},
        {kGfxCmd_DrawNullGeometry, "DrawNullGeometry",
         [](GfxDeviceClient& c) { c.DrawNullGeometry(kPrimitivePoints, 6, 2); }, "5 6 2"},
        {kGfxCmd_DrawNullGeometryIndirect, "DrawNullGeometryIndirect",
         [](GfxDeviceClient& c) { c.DrawNullGeometryIndirect(kPrimitiveLines, 9, 16); }, "3 9 16"},
        {kGfxCmd_SetStereoTarget, "SetStereoTarget", [](GfxDeviceClient& c) { c.SetStereoTarget(1); }, "1"},
        {kGfxCmd_DisplayModuleNotifyA, "DisplayModuleNotifyA", [](GfxDeviceClient& c) { c.DisplayModuleNotifyA(4); },
         "4"},
        {kGfxCmd_DisplayModuleNotifyB, "DisplayModuleNotifyB", [](GfxDeviceClient& c) { c.DisplayModuleNotifyB(5); },
         "5"},
        {kGfxCmd_DisplayModuleNotifyC, "DisplayModuleNotifyC", [](GfxDeviceClient& c) { c.DisplayModuleNotifyC(6); },
         "6"},
        {kGfxCmd_SetTextureName, "SetTextureName", [](GfxDeviceClient& c) { c.SetTextureName(80, "albedo"); },
         "80 albedo"},
        {kGfxCmd_SetRenderSurfaceName, "SetRenderSurfaceName",
         [](GfxDeviceClient& c) { c.SetRenderSurfaceName(c.GetBackBufferColorSurface(), "back"); }, "1 back"},
        {kGfxCmd_SetIndexBufferName, "SetIndexBufferName",
         [](GfxDeviceClient& c)
         {
             IndexBuffer* buffer = c.CreateIndexBuffer();
             c.SetIndexBufferName(buffer, "");
             c.DeleteIndexBuffer(buffer);
         },
         "1 "},
        {kGfxCmd_SetVertexBufferName, "SetVertexBufferName",
         [](GfxDeviceClient& c)
         {
             VertexBuffer* buffer = c.CreateVertexBuffer();
             // The name is set while the buffer is alive. The text is sent as a string of its own
             // next to the handle, and the trace shows the handle as 1.
             c.SetVertexBufferName(buffer, "positions");
             c.DeleteVertexBuffer(buffer);
         },
         "1 positions"},
        {kGfxCmd_SetGpuProgramName, "SetGpuProgramName",
         [](GfxDeviceClient& c) { c.SetGpuProgramName(nullptr, "skin"); }, "(nil) skin"},
        {kGfxCmd_QueryOptionalFeature, "QueryOptionalFeature",
         [](GfxDeviceClient& c) { EXPECT_TRUE(c.QueryOptionalFeature(7)); }, "7"},
    };
}

// The rows of the command table, as the worker's dispatch sees them.
struct CommandRow
{
    uint32_t id;
    const char* name;
};
// Expands each GFX_CMD entry of the command list into a row, with #Name turning the identifier
// into text. A command added to the list thus shows up in the tests without an edit here, and
// fails them until it has a round trip or is listed as tested elsewhere.
const CommandRow kCommands[] = {
#define GFX_CMD(Name, Id) {Id, #Name},
#include "Runtime/gfx/threaded/GfxCommands.def"
};
// Stops the build if the rows expanded here and the count the runtime uses ever disagree.
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == kGfxCommandCount);

// Adds nothing to ClientTest but a suite name of its own. The tracing factory is installed before
// each test and the client destroyed after it by the base class.
class CommandRoundTripTest : public ClientTest
{
};

// Goes through the command list, not the round trip table, so that a command without a row is
// found. Each row then runs on both kinds of client and the device's log is compared with the same
// expected text, which makes the direct client the reference for the threaded one.
TEST_F(CommandRoundTripTest, EveryHandledIdReachesTheDeviceWithTheDirectCallsArguments)
{
    // Built once and shared by all commands and both modes; each run gets a new client, not a new
    // table.
    const std::vector<RoundTrip> table = Table();
    // Commands the round trips do not write: the ownership pair, fences,
    // statistics, quit, the dynamic VBO, display lists and the handler without
    // a writer have tests of their own.
    const std::vector<uint32_t> elsewhere = {
        kGfxCmd_HandleInvalidState,     kGfxCmd_InsertCPUFence,        kGfxCmd_SynchronizeStats, kGfxCmd_Quit,
        kGfxCmd_DynamicVBOReleaseChunk, kGfxCmd_DynamicVBODrawChunk,   kGfxCmd_CallDisplayList,  kGfxCmd_EndDisplayList,
        kGfxCmd_AcquireThreadOwnership, kGfxCmd_ReleaseThreadOwnership};
    // Collects the ids whose round trips were run. The two checks after the loop depend on it.
    std::vector<uint32_t> covered;
    for (const CommandRow& command : kCommands)
    {
        // Adds the id and name to any failure below, which otherwise would not tell which command
        // was being tested.
        SCOPED_TRACE(testing::Message() << command.id << " " << command.name);
        EXPECT_TRUE(IsHandledGfxCommand(command.id));
        const auto row =
            std::find_if(table.begin(), table.end(), [&](const RoundTrip& trip) { return trip.id == command.id; });
        if (row == table.end())
        {
            // A command with no row must be listed as tested elsewhere; a newly added one that is
            // in neither place fails here by name.
            EXPECT_NE(std::find(elsewhere.begin(), elsewhere.end(), command.id), elsewhere.end())
                << "no round trip for " << command.name;
            continue;
        }
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(testing::Message() << row->call << (threaded ? " threaded" : " direct"));
            // Make destroys the previous client first, so references to a client or device from an
            // earlier pass are dead from here on.
            GfxDeviceClient& c = Make(threaded);
            // Real waits for the worker before the log is cleared. Calls made while the client was
            // being set up are thereby finished and removed, and cannot be taken for the call
            // under test.
            Real().ClearCalls();
            row->run(c);
            // Waits again, this time for the commands the row has just written. Reading the log
            // earlier could miss calls the worker has not replayed yet.
            TracingGfxDevice& device = Real();
            // At least one and not exactly one, because some rows make the call more than once. It
            // is an ASSERT so that the arguments of a call that never came are not looked up.
            ASSERT_GE(device.Count(row->call), 1u);
            if (row->args != nullptr)
            {
                // Compares the last call of that name.
                EXPECT_EQ(device.LastArgs(row->call), row->args);
            }
        }
        // Added once per matched row, so the size check below fails for a row whose id is not in
        // the command list and also for two rows sharing an id.
        covered.push_back(command.id);
    }
    // Every round trip names a command of the table.
    EXPECT_EQ(covered.size(), table.size());
    // The rest of the range has no handler.
    for (uint32_t id = kGfxCmd_First; id <= kGfxCmd_Last; ++id)
    {
        // An id counts as listed if it was covered above or is named in elsewhere.
        const bool listed = std::find(covered.begin(), covered.end(), id) != covered.end() ||
                            std::find(elsewhere.begin(), elsewhere.end(), id) != elsewhere.end();
        // Works in both directions: it fails for a handled id that no test accounts for, and for a
        // listed id that the dispatch does not handle.
        EXPECT_EQ(listed, IsHandledGfxCommand(id)) << id;
    }
}

// The stream layout of commands as a display list records them: each case
// starts a list of its own, so its words sit at the offsets the layout rule
// gives (the id, then pieces; records holding 64-bit words start at a
// multiple of 8; the gap before one is left unwritten). Round trips cannot
// see a change here: writer and reader would agree on it.
TEST_F(CommandRoundTripTest, RecordedCommandsKeepTheirWordLayout)
{
    // One command and the words it should leave in a display list.
    struct Case
    {
        const char* name;
        // Makes the call and returns the expected words. It is a function and not a fixed array
        // because some words are addresses known only at run time.
        std::function<std::vector<uint32_t>(GfxDeviceClient&)> record;
    };
    // A word of an alignment gap: any value.
    constexpr uint32_t kGap = 0xA5A5A5A5u;
    // A 64-bit value is expected as two words with the low half first, so 0x1122334455 becomes
    // 0x22334455 and then 0x11.
    auto low = [](uint64_t value) { return uint32_t(value); };
    auto high = [](uint64_t value) { return uint32_t(value >> 32); };
    // Gives the bit pattern of a float through memcpy, since a cast would convert the value: 1.0f
    // is the word 0x3F800000, not 1.
    auto bits = [](float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    };
    const Case cases[] = {
        {"Clear, a record of 4-byte members with an array",
         [&](GfxDeviceClient& c)
         {
             const float color[4] = {1, 0.5f, 0.25f, 2};
             // The members are 4 bytes wide, so the record follows the id directly and there is no
             // gap word.
             c.Clear(7, color, 0.75f, 3);
             return std::vector<uint32_t>{kGfxCmd_Clear, 7, bits(1), bits(0.5f), bits(0.25f), bits(2), bits(0.75f), 3};
         }},
        {"SetStencilState, a handle, the value and a zero pad",
         [&](GfxDeviceClient& c)
         {
             // Uses the same default description as the state made before recording started. The
             // expected words hold no create command, so this call has to return the existing
             // state without writing one.
             const DeviceStencilState* state = c.CreateStencilState(GfxStencilState{});
             c.SetStencilState(state, 5);
             const uint64_t word = uint64_t(reinterpret_cast<uintptr_t>(state));
             // The id takes bytes 0 to 4 and the handle must start at byte 8, which leaves one gap
             // word. After the handle come the value 5 and a zero word that fills the record up to
             // 16 bytes.
             return std::vector<uint32_t>{kGfxCmd_SetStencilState, kGap, low(word), high(word), 5, 0};
         }},
        {"RegisterNativeTexture, members in layout order, not the call's",
         [&](GfxDeviceClient& c)
         {
             c.RegisterNativeTexture(7, NativeTexturePtr(0x1122334455), 3);
             // The call passes 7, the pointer, then 3, but the record holds the two 32-bit members
             // first and the 64-bit pointer after them. Reordering the struct would change these
             // words.
             return std::vector<uint32_t>{kGfxCmd_RegisterNativeTexture, kGap, 7, 3, 0x22334455u, 0x11u};
         }},
        {"CreateComputeBuffer, 64-bit members from size_t parameters",
         [&](GfxDeviceClient& c)
         {
             c.CreateComputeBuffer(5, 10, 16, 3);
             // The call's order is 5, 10, 16, 3. The record puts 5 and 3 first, then 10 and 16 as
             // 64-bit members, each with a high word of 0.
             return std::vector<uint32_t>{kGfxCmd_CreateComputeBuffer, kGap, 5, 3, 10, 0, 16, 0};
         }},
        {"SetInvertWinding, a flag word",
         [&](GfxDeviceClient& c)
         {
             c.SetInvertWinding(true);
             // The bool takes a whole 32-bit word, which keeps whatever follows it on a 4-byte
             // boundary.
             return std::vector<uint32_t>{kGfxCmd_SetInvertWinding, 1};
         }},
        {"SetRandomWriteTargetTexture, two pieces",
         [&](GfxDeviceClient& c)
         {
             c.SetRandomWriteTargetTexture(2, 9);
             // Two separate 32-bit pieces, which need no gap and no padding after the id.
             return std::vector<uint32_t>{kGfxCmd_SetRandomWriteTargetTexture, 2, 9};
         }},
        {"DrawNullGeometry, an enum and a count carried unsigned",
         [&](GfxDeviceClient& c)
         {
             c.DrawNullGeometry(kPrimitiveLines, 6, 2);
             return std::vector<uint32_t>{kGfxCmd_DrawNullGeometry, uint32_t(kPrimitiveLines), 6, 2};
         }},
        {"IssuePluginEventAndData, a function pointer as a 64-bit word",
         [&](GfxDeviceClient& c)
         {
             c.IssuePluginEventAndData(&CountPluginEvent, 4);
             // Goes through uintptr_t and is then widened, so the word is 64 bits even where
             // pointers are shorter.
             const uint64_t word = uint64_t(reinterpret_cast<uintptr_t>(&CountPluginEvent));
             // Same shape as the stencil state: a gap up to byte 8, the 64-bit word, then the
             // 32-bit argument and its zero pad.
             return std::vector<uint32_t>{kGfxCmd_IssuePluginEventAndData, kGap, low(word), high(word), 4, 0};
         }},
    };
    for (const Case& layout : cases)
    {
        SCOPED_TRACE(layout.name);
        // A new unthreaded client for each case, so the recorded list is the product of this one
        // command.
        GfxDeviceClient& c = Make(false);
        // States are made before the list so that it holds only the command.
        c.CreateStencilState(GfxStencilState{});
        ASSERT_TRUE(c.BeginDisplayListRecording());
        // Runs between the begin and the end of the recording, which is why the lambda both issues
        // the command and builds its expectation.
        std::vector<uint32_t> expected = layout.record(c);
        // Ending the recording adds a terminating command to the list, so the expected words need
        // it too.
        expected.push_back(kGfxCmd_EndDisplayList);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndDisplayListRecording(list, nullptr));
        // Sizes are in bytes. For SetInvertWinding that is the id, the flag and the terminator: 3
        // words, 12 bytes. This has to be an ASSERT, because the copy below writes GetSize bytes
        // into a vector sized from the expected words.
        ASSERT_EQ(list->GetSize(), expected.size() * 4);
        std::vector<uint32_t> words(expected.size());
        std::memcpy(words.data(), list->GetBytes(), list->GetSize());
        // Gap words hold whatever was in the memory before, so they are overwritten with the
        // marker to make the comparison of the whole list repeatable.
        for (size_t i = 0; i < words.size(); ++i)
            if (expected[i] == kGap)
                words[i] = kGap;
        EXPECT_EQ(words, expected);
        // Gives up the reference that EndDisplayListRecording handed to the test.
        list->Release();
    }
}

// Writes words straight into the ring that no client method would produce, then checks three
// things: the worker reports the unknown id, it replays nothing of what follows in the same batch,
// and it goes on working afterwards.
TEST_F(CommandRoundTripTest, UnhandledIdsAreReportedAndTheCorruptRestIsDropped)
{
    for (uint32_t id : {10002u, 10093u, 10115u, 10125u, 10152u, 10164u, 0u})
    {
        SCOPED_TRACE(id);
        // Threaded, because the raw words need a ring and a worker to read them.
        GfxDeviceClient& c = Make(true);
        // A known valid command just before the bad one. Its id is the 10023 that the message
        // checked below reports as the last command.
        c.SetViewport(RectInt(0, 0, 8, 8));
        velto::test::ScopedLogCapture log;
        // The stream the client itself writes to. Going to it directly bypasses the client's
        // methods and lets the test choose any id.
        ProducerConsumerStream& ring = c.GetCurrentStream();
        ring.WriteValueType<uint32_t>(id);
        // Garbage that must not be replayed (would read as a Clear).
        ring.WriteValueType<uint32_t>(kGfxCmd_Clear);
        // Publishes the words; until then the worker cannot see them.
        ring.SubmitWrites();
        // Waits until the worker has read up to the published end. Otherwise the SetViewport below
        // could be in the ring while the worker is still dropping the rest, and be dropped with
        // it.
        while (ring.GetPublishedReadPosition() != ring.GetPublishedWritePosition())
            std::this_thread::yield();
        // Uses a different size from the first viewport, so that seeing it in the log proves the
        // worker picked up again after the bad command.
        c.SetViewport(RectInt(0, 0, 9, 9));
        TracingGfxDevice& device = Real();
        // The id is printed as a signed int to match the message; for id 0 the text is "Gfx
        // command not handled: 0 (Last command: 10023)".
        EXPECT_TRUE(log.Contains("Gfx command not handled: " + std::to_string(int(id)) + " (Last command: 10023)"));
        // The garbage word was a valid Clear id, so a worker that merely skipped the unknown id
        // would have replayed it.
        EXPECT_EQ(device.Count("Clear"), 0u);
        EXPECT_EQ(device.LastArgs("SetViewport"), "0 0 9 9");
    }
}

// Sends commands with valid ids whose counts are out of range. The worker must check a count
// before using it to read or index arrays, so the test expects a report and no such call on the
// device.
TEST_F(CommandRoundTripTest, CountsBeyondTheLimitsAreRefusedBeforeUse)
{
    struct Case
    {
        uint32_t id;
        // Signed, as in the stream, so that a negative count can be sent as well as one that is
        // too large.
        int32_t count;
    };
    // Two counts that are too large and one that is negative: a check against the upper limit
    // alone would let the -1 through.
    for (const Case& bad : {Case{kGfxCmd_DrawBuffers, 5}, Case{kGfxCmd_CreateComputeConstantBuffers, 17},
                            Case{kGfxCmd_DestroyComputeConstantBuffers, -1}})
    {
        SCOPED_TRACE(bad.id);
        GfxDeviceClient& c = Make(true);
        velto::test::ScopedLogCapture log;
        ProducerConsumerStream& ring = c.GetCurrentStream();
        ring.WriteValueType<uint32_t>(bad.id);
        // DrawBuffers carries its stream count inside a record, while the other two commands send
        // the count as a single word after the id.
        if (bad.id == kGfxCmd_DrawBuffers)
        {
            // Zeroed so that streamCount is the one value in the record that is out of range.
            GfxCmdDrawBuffers draw{};
            draw.streamCount = bad.count;
            ring.WriteValueType(draw);
        }
        else
        {
            // The arrays that would normally follow are not written. The worker has to refuse on
            // the count alone, as reading further would look for bytes that were never sent.
            ring.WriteValueType<int32_t>(bad.count);
        }
        ring.SubmitWrites();
        // Lets the worker finish with the bad command first, so that the finish command issued by
        // Real is not among the bytes it drops.
        while (ring.GetPublishedReadPosition() != ring.GetPublishedWritePosition())
            std::this_thread::yield();
        TracingGfxDevice& device = Real();
        EXPECT_TRUE(log.Contains("carries counts beyond its limits"));
        // A refused command must not reach the device at all, not even with its count cut down to
        // the limit.
        EXPECT_EQ(device.Count("DrawBuffers"), 0u);
        EXPECT_EQ(device.Count("CreateComputeConstantBuffers"), 0u);
    }
}
} // namespace
} // namespace threaded_test
