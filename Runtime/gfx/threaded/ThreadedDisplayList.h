#pragma once
// A recorded run of device commands, replayed as a nested stream as often as
// it is called. Shader values that came from properties or built-ins are
// patched on every call from the caller's property source.
#include "core/memory/ThreadSharedObject.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GfxDeviceClient;
class ThreadedDisplayList;
class GpuProgramPropertySource;
struct PropertyUsageRecord;
class ProducerConsumerStream;

// Where a patched value lies in the recorded bytes and which property it came
// from.
struct DisplayListPatch
{
    int32_t name;
    int32_t reserved;
    int64_t dataOffset;
};
static_assert(sizeof(DisplayListPatch) == 16);

enum DisplayListPatchKind : int32_t
{
    kPatchFloat = 0,
    kPatchVector = 1,
    kPatchMatrix = 2,
    kPatchTexture = 3,
    kPatchBuffer = 4,
    kPatchKindCount = 5,
};

// Bytes a patched value takes in the stream, by kind.
uint32_t GetPatchValueSize(int kind);

// One stream's recording state (the ring's context keeps only the flags).
struct DisplayListRecordingContext
{
    DisplayListRecordingContext();
    ~DisplayListRecordingContext();
    DisplayListRecordingContext(const DisplayListRecordingContext&) = delete;
    DisplayListRecordingContext& operator=(const DisplayListRecordingContext&) = delete;

    // Back to empty, keeping the stream's and the lists' storage.
    void Reset();
    // The values PrepareValues took from properties, as patches.
    void AddPatches(const PropertyUsageRecord& usage);

    ProducerConsumerStream* stream;
    dynamic_array<DisplayListPatch> patches[kPatchKindCount];
    // Lists called inside the recording, one reference each, handed to the
    // list the recording becomes.
    dynamic_array<ThreadedDisplayList*> calledLists;
    bool discard = false;
    bool setsShaders = false;
    bool stageActive[kShaderTypeCount] = {};
    int32_t stencilRefBase = 0;
};

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    // Copies the bytes, the patches and the recorded flags; one reference.
    ThreadedDisplayList(const void* bytes, size_t size, const DisplayListRecordingContext& context,
                        GfxDeviceClient* client);
    ~ThreadedDisplayList() override;

    // Main thread: replays the list once with values from properties (null:
    // every patched value reads as missing).
    void Call(const GpuProgramPropertySource* properties);
    void Release();

    const uint8_t* GetBytes() const { return m_Bytes.data(); }
    size_t GetSize() const { return m_Bytes.size(); }
    bool SetsShaders() const { return m_SetsShaders; }
    const bool* GetStageFlags() const { return m_StageActive; }
    int32_t GetStencilRefBase() const { return m_StencilRefBase; }

    // The patch values, list by list, as one piece per kind.
    void WriteParameters(ProducerConsumerStream& stream, const GpuProgramPropertySource* properties) const;
    // Render thread: copies the values of one call into the recorded bytes.
    bool ReadParameters(ProducerConsumerStream& stream);
    // Direct mode: evaluates every patch straight into the recorded bytes.
    void PatchImmediate(const GpuProgramPropertySource* properties);

private:
    void Evaluate(int kind, const DisplayListPatch& patch, const GpuProgramPropertySource* properties,
                  uint8_t* out) const;
    void Store(int kind, const DisplayListPatch& patch, const uint8_t* value);

    dynamic_array<uint8_t> m_Bytes;
    dynamic_array<DisplayListPatch> m_Patches[kPatchKindCount];
    dynamic_array<ThreadedDisplayList*> m_CalledLists;
    GfxDeviceClient* m_Client;
    bool m_SetsShaders;
    bool m_StageActive[kShaderTypeCount];
    int32_t m_StencilRefBase;
};
