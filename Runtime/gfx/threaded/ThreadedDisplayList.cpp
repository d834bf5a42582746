/*
 * Turns a finished recording into a command list that can be replayed, and fills in its
 * property-driven values at each call. The recording context gathers the bytes, patch positions
 * and state flags, and the list constructor copies them, so the context can be reset for the next
 * recording. While the client writes commands, Call puts the evaluated values in the stream behind
 * the list pointer and ReadParameters takes them out in the same order. Otherwise PatchImmediate
 * writes them straight into the list, which is then replayed at once. Both sides walk the same
 * patch arrays, so these must stay unchanged after construction.
 */
#include "Runtime/gfx/threaded/ThreadedDisplayList.h"

#include "core/memory/MemoryManager.h"
#include "core/threads/ProducerConsumerStream.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "Runtime/gfx/threaded/GfxDeviceClient.h"
#include "Runtime/gfx/threaded/GfxDeviceWorker.h"

#include <cstring>

namespace
{
// Where PrepareValues put each kind's value relative to the offset it noted:
// matrices follow their 4-byte row count, texture IDs the two binding words.
const uint32_t kValueOffsetInRecord[kPatchKindCount] = {0, 0, 4, 8, 0};
// WriteParameters and ReadParameters both size their pieces from this table, so an entry must
// equal the byte count that Evaluate writes for its kind.
const uint32_t kValueSize[kPatchKindCount] = {4, 16, 64, 4, 4};
} // namespace

uint32_t GetPatchValueSize(int kind)
{
    return kind >= 0 && kind < kPatchKindCount ? kValueSize[kind] : 0;
}

DisplayListRecordingContext::DisplayListRecordingContext()
{
    stream = velto::NewWithLabel<ProducerConsumerStream>(kMemGfxThread);
}

DisplayListRecordingContext::~DisplayListRecordingContext()
{
    velto::DeleteWithLabel(stream, kMemGfxThread);
}

void DisplayListRecordingContext::Reset()
{
    stream->Rewind();
    for (dynamic_array<DisplayListPatch>& list : patches)
        list.clear();
    // Only forgets the pointers. The list built from this context copied them and releases them in
    // its destructor, so a Release here would drop the same references twice.
    calledLists.clear();
    discard = false;
    setsShaders = false;
    std::memset(stageActive, 0, sizeof(stageActive));
    stencilRefBase = 0;
}

void DisplayListRecordingContext::AddPatches(const PropertyUsageRecord& usage)
{
    // Turns record offsets into value offsets: a matrix noted at 100 is patched at 104, past its
    // row count, and a texture noted at 100 at 108.
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        for (const PropertyUsageRecord::Entry& entry : usage.lists[kind])
            patches[kind].push_back(
                DisplayListPatch{entry.name, 0, int64_t(entry.offset) + int64_t(kValueOffsetInRecord[kind])});
}

ThreadedDisplayList::ThreadedDisplayList(const void* bytes, size_t size, const DisplayListRecordingContext& context,
                                         GfxDeviceClient* client)
    : m_Bytes(kMemGfxThread), m_Client(client), m_SetsShaders(context.setsShaders),
      m_StencilRefBase(context.stencilRefBase)
{
    m_Bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        m_Patches[kind] = context.patches[kind];
    }
    std::memcpy(m_StageActive, context.stageActive, sizeof(m_StageActive));
    m_CalledLists = context.calledLists;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Gives back the references that Call took when these lists were called inside the recording;
    // until then they outlive this list.
    for (ThreadedDisplayList* list : m_CalledLists)
        list->Release();
}

void ThreadedDisplayList::Release()
{
    ThreadSharedObject::Release(kMemGfxThread);
}

// Writes exactly kValueSize[kind] bytes to out. Without a property source the result is zero, or
// the identity for a matrix. The source kind is a required out argument whose value is not used
// here.
void ThreadedDisplayList::Evaluate(int kind, const DisplayListPatch& patch, const GpuProgramPropertySource* properties,
                                   uint8_t* out) const
{
    int sourceKind = kPropertySourceNone;
    switch (kind)
    {
        case kPatchFloat:
        {
            const float value = properties != nullptr ? properties->GetFloat(patch.name, &sourceKind) : 0.0f;
            std::memcpy(out, &value, 4);
            break;
        }
        case kPatchVector:
        {
            const BuiltinVector value =
                properties != nullptr ? properties->GetVector(patch.name, &sourceKind) : BuiltinVector{0, 0, 0, 0};
            std::memcpy(out, &value, 16);
            break;
        }
        case kPatchMatrix:
        {
            float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            if (properties != nullptr)
                properties->GetMatrix(patch.name, matrix, &sourceKind);
            std::memcpy(out, matrix, 64);
            break;
        }
        case kPatchTexture:
        {
            TextureID texture = 0;
            // A failed lookup is forced back to 0, whatever GetTexture may have left in the
            // variable.
            if (properties == nullptr || !properties->GetTexture(patch.name, &texture, &sourceKind))
                texture = 0;
            std::memcpy(out, &texture, 4);
            break;
        }
        default:
        {
            const uint32_t handle = properties != nullptr ? properties->GetBuffer(patch.name, &sourceKind) : 0;
            std::memcpy(out, &handle, 4);
            break;
        }
    }
}

void ThreadedDisplayList::Store(int kind, const DisplayListPatch& patch, const uint8_t* value)
{
    const uint32_t size = kValueSize[kind];
    // A patch that does not fit is skipped: a matrix at offset 100 needs at least 164 recorded
    // bytes. The negative test must come first, because the cast to size_t would turn a negative
    // offset into a huge one.
    if (patch.dataOffset < 0 || size_t(patch.dataOffset) + size > m_Bytes.size())
        return;
    std::memcpy(m_Bytes.data() + patch.dataOffset, value, size);
}

void ThreadedDisplayList::WriteParameters(ProducerConsumerStream& stream,
                                          const GpuProgramPropertySource* properties) const
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        const dynamic_array<DisplayListPatch>& list = m_Patches[kind];
        // Empty kinds write no piece at all, and ReadParameters skips them by the same test. A
        // list with two floats and one matrix thus sends 8 bytes, then 64.
        if (list.empty())
            continue;
        uint8_t* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(int32_t(list.size() * kValueSize[kind]), 4));
        if (out == nullptr)
            return;
        for (const DisplayListPatch& patch : list)
        {
            Evaluate(kind, patch, properties, out);
            out += kValueSize[kind];
        }
    }
}

bool ThreadedDisplayList::ReadParameters(ProducerConsumerStream& stream)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        const dynamic_array<DisplayListPatch>& list = m_Patches[kind];
        if (list.empty())
            continue;
        const uint8_t* in =
            static_cast<const uint8_t*>(stream.GetReadDataPointer(int32_t(list.size() * kValueSize[kind]), 4));
        // False means the stream had no piece to give; kinds handled before this one are already
        // patched.
        if (in == nullptr)
            return false;
        for (const DisplayListPatch& patch : list)
        {
            Store(kind, patch, in);
            in += kValueSize[kind];
        }
    }
    return true;
}

void ThreadedDisplayList::PatchImmediate(const GpuProgramPropertySource* properties)
{
    // Large enough for the biggest kind, the 64-byte matrix.
    uint8_t value[64];
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        for (const DisplayListPatch& patch : m_Patches[kind])
        {
            Evaluate(kind, patch, properties, value);
            Store(kind, patch, value);
        }
}

void ThreadedDisplayList::Call(const GpuProgramPropertySource* properties)
{
    GfxDeviceClient& client = *m_Client;
    if (client.IsRecordingCommands())
    {
        // From the ring, the worker's level keeps this reference until the
        // list's end; inside a recording the recorded list keeps it, and the
        // worker takes one of its own at each replay.
        AddRef();
        if (client.IsRecordingDisplayList())
            client.GetCurrentContext().calledLists.push_back(this);
        client.WriteCommand(kGfxCmd_CallDisplayList);
        // The worker gets the bare address, which is why the reference is taken before anything is
        // written.
        client.WritePointer(this);
        WriteParameters(client.GetCurrentStream(), properties);
        client.Submit();
    }
    else
    {
        // Must come before the replay, which reads the values from the recorded bytes.
        PatchImmediate(properties);
        client.GetWorker()->CallImmediate(this);
    }
    // The replayed commands change device state without passing through the client's setters, so
    // its record is updated here. Stage flags are left alone when the list sets no shaders.
    if (m_SetsShaders)
        client.SetActiveStageFlags(m_StageActive);
    client.SetStencilRefBase(m_StencilRefBase);
}
