/*
 * Turns device calls into text that tests compare exactly: an override formats selected arguments
 * by printf rules and appends them, with the call's name, to the inherited call list. Some
 * overrides then forward to the base device so its own handling still runs; others stop at the
 * entry or return a fixed answer that a test can recognise when it comes back through the client.
 * Arrays are usually reduced to a count and one element. Tests reach the device through the static
 * pointer that the factory stores, and they read the list once the replaying thread has caught up.
 */
#pragma once
// The recording device, with every operation the threaded client carries
// recorded with its arguments (the shared device records only the common
// ones), and a factory that makes it the real device behind a client.
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GpuProgram.h"
#include "tests/support/RecordingGfxDevice.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace threaded_test
{
// Operations without an override here, such as SetViewport, keep the base device's behaviour,
// including what it records. An override that both calls Add and forwards would log the call twice
// if the base already records that name, which matters to tests that compare exact counts.
class TracingGfxDevice : public velto::test::RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;

    // The device the last factory call made (owned by the worker).
    static std::atomic<TracingGfxDevice*> last;
    // While this is set, Make returns null and leaves the last pointer at its earlier value, so a
    // test of failed creation must not take that pointer for a new device. The flag is static and
    // stays set for later tests until it is cleared.
    static std::atomic<bool> failCreation;
    static GfxDevice* Make(int renderer, int)
    {
        if (failCreation.load())
            return nullptr;
        // The raw pointer passes to the caller, which has to delete it; the copy kept in the
        // static pointer owns nothing.
        TracingGfxDevice* device = new TracingGfxDevice(renderer);
        // The atomic store comes after construction, so a thread that loads this pointer sees a
        // fully built device even if another thread created it.
        last.store(device);
        return device;
    }

    // With recordCalls off, the entry is dropped but the caller has already formatted its
    // arguments. Long stress loops switch it off so the list does not grow with them. No lock is
    // taken here, so the list may be read or cleared only while no other thread is replaying
    // calls.
    void Add(const char* name, const std::string& args = std::string())
    {
        if (recordCalls)
            calls.push_back(velto::test::GfxCall{name, args});
    }
    // The attribute lets the compiler check arguments against the format string. The positions are
    // 1 and 2 because a static method has no hidden object parameter; as a non-static method it
    // would need 2 and 3.
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)))
    {
        // vsnprintf cuts the text to 255 characters plus the terminator, so a long object name is
        // recorded shortened and an expected string must allow for that.
        char buffer[256];
        va_list list;
        va_start(list, format);
        std::vsnprintf(buffer, sizeof(buffer), format, list);
        va_end(list);
        return buffer;
    }

    void SetDeviceValue(int value) override
    {
        Add("SetDeviceValue", Format("%d", value));
        RecordingGfxDevice::SetDeviceValue(value);
    }
    void BlendBarrier() override { Add("BlendBarrier"); }
    void SetLODFade(float value) override
    {
        Add("SetLODFade", Format("%g", value));
        RecordingGfxDevice::SetLODFade(value);
    }
    // The source is copied into the entry as a terminated string, so it must not be null. The
    // result is null on every call, so a test that needs a non-null program has to supply its own
    // pointer.
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationInfo&) override
    {
        Add("CreateGpuProgram", source);
        return nullptr;
    }
    void SetShadersMainThread(GpuProgram* const[kShaderTypeCount], const ShaderPropertySheet*) override
    {
        Add("SetShadersMainThread");
    }
    // The job function is not run and the fence record is not touched. A test that waits for the
    // jobs to write something gets no help from this device.
    void ScheduleBufferWriteJobs(BufferJobFunc*, FencedRecord*, int count) override
    {
        Add("ScheduleBufferWriteJobs", Format("%d", count));
    }
    void ScheduleDrawBufferJobs(BufferJobFunc*, FencedRecord*, int count, GfxPrimitiveType topology,
                                DynamicVBOChunk& chunk) override
    {
        // Unlike its neighbours, this entry has a comma between the values: a count of 3 with
        // topology 0 gives "3, 0".
        Add("ScheduleDrawBufferJobs", Format("%d, %d", count, topology));
        drawJobsChunkHandle = chunk.handle;
    }
    void ReleaseBufferJobFence(uint32_t handle) override { Add("ReleaseBufferJobFence", Format("%u", handle)); }
    void AddStaticBatchStats(uint32_t a, uint32_t b, uint32_t c) override
    {
        Add("AddStaticBatchStats", Format("%u %u %u", a, b, c));
    }
    // Every batch is accepted, so a caller's handling of a refused batch is not reached through
    // this device.
    bool BeginDynamicBatching(const VertexChannelBindings&, uint32_t mask, uint32_t stride, VertexDeclaration*,
                              uint32_t vertices, uint32_t indices, GfxPrimitiveType topology) override
    {
        Add("BeginDynamicBatching", Format("%u %u %u %u %d", mask, stride, vertices, indices, topology));
        return true;
    }
    void DynamicBatchMesh(const BatchInstance& instance, const BatchVertexSource&, uint32_t first, uint32_t count,
                          const uint16_t*, uint32_t indexCount, uint32_t flags) override
    {
        // One matrix element stands in for the whole instance transform. The vertex and index
        // pointers are not read, so the entry proves the counts but not the mesh contents.
        Add("DynamicBatchMesh",
            Format("%g %d %u %u %u %u", instance.matrix[12], instance.subMeshIndex, first, count, indexCount, flags));
    }
    void EndDynamicBatching(uint32_t type) override { Add("EndDynamicBatching", Format("%u", type)); }
    // The writer callback is not invoked, so no geometry is produced. The user pointer is printed
    // as an address, and an expected string has to be built from the same pointer with the same
    // format.
    void DynamicBatchGeometry(BatchGeometryWriter, void* userData, uint32_t vertices, uint32_t indices) override
    {
        Add("DynamicBatchGeometry", Format("%p %u %u", userData, vertices, indices));
    }
    void DynamicBatchSprite(const BatchInstance& instance, const void*, uint32_t vertices, const uint16_t*,
                            uint32_t indices, uint32_t color) override
    {
        // The sprite entry samples matrix element 13, where the mesh entry uses 12, and prints the
        // colour in hexadecimal without a prefix: 255 appears as "ff".
        Add("DynamicBatchSprite", Format("%g %u %u %x", instance.matrix[13], vertices, indices, color));
    }
    void AddDynamicBatchStats(uint32_t a, uint32_t b, uint32_t c) override
    {
        Add("AddDynamicBatchStats", Format("%u %u %u", a, b, c));
    }
    void AddSetPassCall() override { Add("AddSetPassCall"); }
    // Forwarding matters here: the object is handed on to the base device, which would otherwise
    // never learn of the release.
    void ReleaseSharedMeshData(ThreadSharedObject* object) override
    {
        Add("ReleaseSharedMeshData");
        RecordingGfxDevice::ReleaseSharedMeshData(object);
    }
    void ReleaseSharedTextureData(ThreadSharedObject* object) override
    {
        Add("ReleaseSharedTextureData");
        RecordingGfxDevice::ReleaseSharedTextureData(object);
    }
    void ReleaseSharedObject(ThreadSharedObject* object) override
    {
        Add("ReleaseSharedObject");
        RecordingGfxDevice::ReleaseSharedObject(object);
    }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        Add("CreateGPUSkinPoseBuffer");
        // The address of a member serves as an opaque handle: non-null, valid as long as the
        // device lives, and not to be dereferenced as a pose buffer. Repeated creations return the
        // same handle, and deletion has nothing to free.
        return reinterpret_cast<GPUSkinPoseBuffer*>(&m_PoseBuffer);
    }
    // Sub-image uploads take this long on the device (a slow replay).
    std::atomic<int> subUploadDelayMs{0};
    // The chunk handle the last ScheduleDrawBufferJobs arrived with (read
    // after FinishRendering).
    uint32_t drawJobsChunkHandle = 0;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                                int height, int format, int colorSpace) override
    {
        // The delay is loaded once per upload and is atomic, so a test can change it while another
        // thread replays. Zero skips the sleep. No entry is added here; the call goes on to the
        // base device.
        if (const int delay = subUploadDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        RecordingGfxDevice::UploadTextureSubData2D(texture, data, size, mip, x, y, width, height, format, colorSpace);
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) override { Add("DeleteGPUSkinPoseBuffer"); }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f* bones, int count) override
    {
        // Sampling the last matrix shows that the array arrived at its full length: three bones
        // whose last matrix holds 2.5 at element 12 give "3 2.5". The count check keeps an empty
        // array from being indexed at -1.
        Add("UpdateSkinPoseBuffer", Format("%d %g", count, count > 0 ? bones[count - 1][12] : 0.0f));
    }
    void SkinOnGPU(VertexBuffer* source, VertexBuffer* skin, VertexBuffer* destination, GPUSkinPoseBuffer* poses,
                   int vertices, int bones, uint32_t flags, bool runNow) override
    {
        Add("SkinOnGPU", Format("%d %d %d %d %d %d %u %d", source != nullptr, skin != nullptr, destination != nullptr,
                                poses != nullptr, vertices, bones, flags, runNow ? 1 : 0));
    }
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        Add("ResolveDepthIntoTexture", Format("%d %d", color != nullptr, depth != nullptr));
    }
    void UnregisterNativeTexture(TextureID texture) override
    {
        Add("UnregisterNativeTexture", Format("%u", texture));
        RecordingGfxDevice::UnregisterNativeTexture(texture);
    }
    // The first and last of the six values are recorded, and the fixed 77 lets a test confirm that
    // the reply travelled back to the caller.
    uint64_t DeviceQuery(const int32_t values[6]) override
    {
        Add("DeviceQuery", Format("%d %d", values[0], values[5]));
        return 77;
    }
    void DeviceDataCommand(const int32_t values[4], const void* data, size_t size, int extra) override
    {
        // The last payload byte shows whether the whole block arrived. Values 1 2 3 4, bytes 7 8 9
        // and extra 0 give "1 4 3 0 9". Null data is recorded as -1 and not read.
        Add("DeviceDataCommand", Format("%d %d %zu %d %d", values[0], values[3], size, extra,
                                        data != nullptr ? static_cast<const uint8_t*>(data)[size - 1] : -1));
    }
    void ImmediateVertex(float x, float y, float z) override { Add("ImmediateVertex", Format("%g %g %g", x, y, z)); }
    void ImmediateNormal(float x, float y, float z) override { Add("ImmediateNormal", Format("%g %g %g", x, y, z)); }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        Add("ImmediateColor", Format("%g %g %g %g", r, g, b, a));
    }
    void ImmediateTexCoordAll(float x, float y, float z) override
    {
        Add("ImmediateTexCoordAll", Format("%g %g %g", x, y, z));
    }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        Add("ImmediateTexCoord", Format("%d %g %g %g", unit, x, y, z));
    }
    void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings* bindings) override
    {
        // Null bindings are recorded as -2, so they can be told apart from bindings whose first
        // channel is 0.
        Add("ImmediateBegin", Format("%d %d", type, bindings != nullptr ? int(bindings->channels[0]) : -2));
    }
    void ImmediateEnd() override { Add("ImmediateEnd"); }
    void ResetContextState(int mode) override { Add("ResetContextState", Format("%d", mode)); }
    void SaveStats() override
    {
        Add("SaveStats");
        RecordingGfxDevice::SaveStats();
    }
    void RestoreStats() override
    {
        Add("RestoreStats");
        RecordingGfxDevice::RestoreStats();
    }
    void SetGlobalDepthBias(float bias, float slope) override
    {
        Add("SetGlobalDepthBias", Format("%g %g", bias, slope));
        RecordingGfxDevice::SetGlobalDepthBias(bias, slope);
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        Add("SetTextureName", Format("%u %s", texture, name));
    }
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override
    {
        Add("SetRenderSurfaceName", Format("%d %s", surface != nullptr, name));
    }
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override
    {
        Add("SetIndexBufferName", Format("%d %s", buffer != nullptr, name));
    }
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override
    {
        Add("SetVertexBufferName", Format("%d %s", buffer != nullptr, name));
    }
    void SetGpuProgramName(GpuProgram* program, const char* name) override
    {
        Add("SetGpuProgramName", Format("%p %s", static_cast<void*>(program), name));
    }
    void IssuePluginEvent(int eventID) override { Add("IssuePluginEvent", Format("%d", eventID)); }
    void IssuePluginEventAndData(GfxPluginEventCallback, int eventID) override
    {
        Add("IssuePluginEventAndData", Format("%d", eventID));
    }
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override
    {
        // A size of zero records -1 without reading the data pointer, which may then be null.
        Add("SetComputeBufferData",
            Format("%u %zu %d", id, size, size != 0 ? int(static_cast<const uint8_t*>(data)[size - 1]) : -1));
    }
    void GetComputeBufferData(ComputeBufferID id, void* data, size_t size) override
    {
        Add("GetComputeBufferData", Format("%u %zu", id, size));
        // Only the first byte is written, as a mark that the device's answer reached the caller's
        // memory; the remaining bytes keep what they held. A size of zero writes nothing.
        if (size != 0)
            static_cast<uint8_t*>(data)[0] = 42;
    }
    void CopyComputeBufferCount(ComputeBufferID a, ComputeBufferID b, uint32_t c) override
    {
        Add("CopyComputeBufferCount", Format("%u %u %u", a, b, c));
    }
    void SetRandomWriteTargetTexture(int index, TextureID texture) override
    {
        Add("SetRandomWriteTargetTexture", Format("%d %u", index, texture));
    }
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override
    {
        Add("SetRandomWriteTargetBuffer", Format("%d %u", index, buffer));
    }
    void ClearRandomWriteTargets() override { Add("ClearRandomWriteTargets"); }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        Add("CreateComputeProgram", Format("%zu %d", size, size != 0 ? int(code[size - 1]) : -1));
        return reinterpret_cast<ComputeProgram*>(&m_ComputeProgram);
    }
    void DestroyComputeProgram(ComputeProgram*& program) override
    {
        // The comparison must come before the pointer is cleared, or the entry would read 0 for
        // every program. The parameter is a reference, so the variable passed in becomes null.
        Add("DestroyComputeProgram", Format("%d", program == reinterpret_cast<ComputeProgram*>(&m_ComputeProgram)));
        program = nullptr;
    }
    void ResolveComputeProgramResources(ComputeProgram* program, void*) override
    {
        Add("ResolveComputeProgramResources",
            Format("%d", program == reinterpret_cast<ComputeProgram*>(&m_ComputeProgram)));
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, uint32_t* handles) override
    {
        Add("CreateComputeConstantBuffers", Format("%d %u", count, count > 0 ? sizes[count - 1] : 0u));
        // Handles are predictable: a count of 3 yields 500, 501 and 502, and destroying those
        // three records "3 502". Numbering restarts with each call, so two sets of buffers share
        // handles.
        for (int i = 0; i < count; ++i)
            handles[i] = 500 + uint32_t(i);
    }
    void DestroyComputeConstantBuffers(int count, uint32_t* handles) override
    {
        Add("DestroyComputeConstantBuffers", Format("%d %u", count, count > 0 ? handles[count - 1] : 0u));
    }
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override
    {
        Add("CreateComputeBuffer", Format("%u %zu %zu %u", id, count, stride, flags));
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { Add("DestroyComputeBuffer", Format("%u", id)); }
    void UpdateComputeConstantBuffers(int count, const uint32_t* handles, const void*) override
    {
        Add("UpdateComputeConstantBuffers", Format("%d %u", count, count > 0 ? handles[count - 1] : 0u));
    }
    void UpdateComputeResources(const void* bindings) override
    {
        Add("UpdateComputeResources", Format("%p", bindings));
    }
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override
    {
        // The leading 1 means the program is the very pointer CreateComputeProgram returned, so a
        // handle altered on its way through the client shows up as 0.
        Add("DispatchComputeProgram",
            Format("%d %d %d %d", program == reinterpret_cast<ComputeProgram*>(&m_ComputeProgram), x, y, z));
    }
    void UnimplementedComputeHook(ComputeProgram* program) override
    {
        Add("UnimplementedComputeHook", Format("%d", program == reinterpret_cast<ComputeProgram*>(&m_ComputeProgram)));
    }
    void DrawNullGeometry(GfxPrimitiveType topology, int vertices, int instances) override
    {
        Add("DrawNullGeometry", Format("%d %d %d", topology, vertices, instances));
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset) override
    {
        Add("DrawNullGeometryIndirect", Format("%d %u %u", topology, buffer, offset));
    }
    void DisplayModuleNotifyA(int value) override { Add("DisplayModuleNotifyA", Format("%d", value)); }
    void DisplayModuleNotifyB(int value) override { Add("DisplayModuleNotifyB", Format("%d", value)); }
    void DisplayModuleNotifyC(int value) override { Add("DisplayModuleNotifyC", Format("%d", value)); }
    bool QueryOptionalFeature(int feature) override
    {
        Add("QueryOptionalFeature", Format("%d", feature));
        // Exactly one feature number is reported as present, so a test can obtain both answers and
        // notice a constant one.
        return feature == 7;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        Add("GetVertexDeclaration", Format("%d", layout.channels[0].format));
        // The same declaration pointer is returned for every layout, so it cannot be used to tell
        // layouts apart.
        return reinterpret_cast<VertexDeclaration*>(&m_Declaration);
    }
    // Ownership calls are only recorded; no context changes hands and the base device is not
    // called.
    void AcquireThreadOwnership() override { Add("AcquireThreadOwnership"); }
    void ReleaseThreadOwnership() override { Add("ReleaseThreadOwnership"); }
    void* GetNativeDevicePointer() override
    {
        Add("GetNativeDevicePointer");
        // This is the same address that GetVertexDeclaration returns, so the two results compare
        // equal.
        return &m_Declaration;
    }
    // Add is not const, so this const query leaves no entry; the value 5 is the only sign that the
    // device answered.
    int GetNativeContext() const override { return 5; }
    // Records the first float of the vertex stage's values.
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParamSet* const sets[kShaderTypeCount],
                              const uint8_t* const values[kShaderTypeCount]) override
    {
        // The -1 remains when the vertex stage has no values, so that case differs from a recorded
        // 0. The bytes are copied with memcpy because a byte pointer need not be aligned for a
        // float.
        float first = -1.0f;
        if (values[kShaderVertex] != nullptr)
            std::memcpy(&first, values[kShaderVertex], sizeof(first));
        // The entry is named "SetShaders", not after the method, and tests must search for that
        // name. A vertex program whose first value is 2 gives "1 2", which is how the display-list
        // tests see that a patched value followed the properties of each call.
        Add("SetShaders", Format("%d %g", programs[kShaderVertex] != nullptr, first));
        RecordingGfxDevice::SetShadersThreadable(programs, sets, values);
    }

private:
    // These three integers exist for their addresses alone; their values are not read. Being
    // separate members, they give pose buffers, compute programs and declarations different
    // pointers.
    int m_PoseBuffer = 0;
    int m_ComputeProgram = 0;
    int m_Declaration = 0;
};
} // namespace threaded_test
