// Geometry and constants of the Metal device: index and vertex buffers with
// three copies for dynamic data, the ring of constant buffers, program
// parameters, the per-draw built-in matrices and DrawBuffers.
#include "core/log/LogAssert.h"
#include "core/math/HalfFloat.h"
#include "Runtime/gfx/GfxDeviceStats.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/metal/DeviceMetal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// One vertex or index buffer as up to three Metal buffers of equal length. Usage mode 0 fills slot
// 0 alone; other modes fill all three, and BeginWrite moves current on to the next slot at the
// first write of a frame. The read fields describe the current buffer only, so code that puts
// another buffer in that slot has to reset read.
template <typename Base> class BufferMetalImpl : public Base
{
public:
    // Drops the contents: the current buffer becomes a new one of the size.
    virtual void Reallocate(mtl::Device& device)
    {
        if (buffers[current])
            buffers[current] = device.NewBufferWithLength(size, 0);
    }
    // Picks the update scheme: 0 keeps one copy that is replaced at each update, 1 is updated in
    // place, 2 is the dynamic ring that RenameIfRead leaves alone.
    int usageMode = 0;
    int secondArgument = 0;
    // Taken from the length of the buffer that UpdateBuffer really got, so it is 0 when none could
    // be made.
    size_t size = 0;
    mtl::Ref<mtl::Buffer> buffers[3];
    bool dynamic = false;
    int current = 0;
    // Frame in which BeginWrite last moved to another slot. Further writes of that frame stay in
    // the same buffer and add to it.
    uint32_t lastWriteFrame = 0;
    // The frame and command buffer of the last draw recorded with the
    // current buffer: a draw reads the contents when its commands run.
    bool read = false;
    uint32_t readFrame = 0;
    uint64_t readCommands = 0;
    // Buffers taken out of use while draws still read them, reused once
    // their frame has completed.
    struct Retired
    {
        mtl::Ref<mtl::Buffer> buffer;
        uint32_t frame;
        uint64_t commands;
    };
    // Oldest first: RenameIfRead appends at the end and drops from the front when the list is
    // full.
    std::vector<Retired> retired;
};
typedef BufferMetalImpl<IndexBuffer> IndexBufferMetal;
typedef BufferMetalImpl<VertexBuffer> VertexBufferMetal;

// Where the device's recorded work stands, for writes into buffers it reads.
struct PendingReads
{
    // Not owned. The struct is a snapshot taken anew for each update or write, so it must not be
    // kept across frames or command buffers.
    mtl::Device* device;
    uint32_t frame, completed;
    uint64_t commands;
    bool recording;
    // A read is pending while its command buffer is still being recorded, or while its frame has
    // not completed. With frame 7 completed, a read in frame 8 is pending; one in frame 7 is not,
    // unless its commands are the ones being recorded now.
    bool Pending(uint32_t readFrame, uint64_t readCommands) const
    {
        return (recording && readCommands == commands) || readFrame > completed;
    }
};

PendingReads PendingReadsOf(const GfxDeviceMetal& d, mtl::Device& device)
{
    return {&device, d.GetFrameCounter(), d.GetLastCompletedFrame(), d.GetCommandSerial(),
            d.GetCurrentCommandBuffer() != nullptr};
}

// Gives the buffer a new size, mode and, if data is not null, new contents. Every copy the mode
// uses is filled alike, so the contents are right whichever slot BeginWrite turns to next. With
// null data a reused buffer keeps its old bytes.
template <typename T>
void UpdateBuffer(const PendingReads& gpu, T& buffer, int mode, int second, size_t size, const void* data)
{
    mtl::Device& device = *gpu.device;
    const mtl::Buffer* before = buffer.buffers[buffer.current].get();
    const int count = mode != 0 ? 3 : 1;
    for (int i = 0; i < count; ++i)
    {
        // A reference to the slot, so assigning to it below swaps the buffer that the object
        // holds.
        mtl::Ref<mtl::Buffer>& b = buffer.buffers[i];
        // Refilled in place, but for the buffer a recorded draw still reads
        // (the dynamic VBO's ring, usage 2, is left as it is).
        const bool read = data != nullptr && mode == 1 && i == buffer.current && buffer.read &&
                          gpu.Pending(buffer.readFrame, buffer.readCommands);
        // Mode 0 never passes this test: it gets a new buffer at each update, and draws recorded
        // earlier keep the old one. A changed length or mode also forces new buffers.
        if (b && b->Length() == size && mode == buffer.usageMode && (mode == 1 || mode == 2) && !read)
        {
            if (data != nullptr && size > 0)
                std::memcpy(b->Contents(), data, size);
        }
        else
            b = data != nullptr ? device.NewBufferWithBytes(data, size, 0) : device.NewBufferWithLength(size, 0);
        buffer.size = b ? static_cast<size_t>(b->Length()) : 0;
    }
    // Coming from a dynamic mode to mode 0, the two unused copies are released here.
    for (int i = count; i < 3; ++i)
        buffer.buffers[i] = nullptr;
    // Mode 0 fills slot 0 alone, so current has to point there or CurrentBuffer would return an
    // emptied slot.
    if (mode == 0)
        buffer.current = 0;
    // No draw has used a buffer that was just put in. Comparing addresses works because the
    // replacement is made before the slot lets go of the old buffer, so the two cannot share one.
    if (buffer.buffers[buffer.current].get() != before)
        buffer.read = false;
    buffer.usageMode = mode;
    buffer.secondArgument = second;
    buffer.dynamic = mode != 0;
    buffer.sizeInBytes = static_cast<uint32_t>(buffer.size);
}

// A write into a buffer that a recorded draw still reads goes into another
// buffer: the draw keeps the vertices it was given, as a draw on a device
// that reads them at once does. The dynamic VBO's ring (usage 2) writes each
// range once a frame and is left as it is.
template <typename T> void RenameIfRead(T& buffer, const PendingReads& gpu, size_t offset, size_t size)
{
    mtl::Ref<mtl::Buffer>& b = buffer.buffers[buffer.current];
    // Nothing to do when no recorded draw can still see the bytes. This keeps the common write
    // free of allocation and copying.
    if (!b || buffer.usageMode == 2 || !buffer.read || !gpu.Pending(buffer.readFrame, buffer.readCommands))
        return;
    mtl::Ref<mtl::Buffer> next;
    for (size_t i = 0; i < buffer.retired.size(); ++i)
    {
        const auto& r = buffer.retired[i];
        // A spare must match the length exactly, since UpdateBuffer may have resized the buffer
        // after the spare was retired, and its own last read must be over.
        if (r.buffer->Length() == b->Length() && !gpu.Pending(r.frame, r.commands))
        {
            next = r.buffer;
            buffer.retired.erase(buffer.retired.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    if (!next)
        next = gpu.device->NewBufferWithLength(b->Length(), 0);
    if (!next)
        return;
    // A size of 0 stands for the whole buffer. For a length of 1024, offset 0 with size 256 copies
    // the old contents first, while offset 0 with size 1024 or 0 copies nothing, so that caller
    // has to fill everything.
    const bool part = size != 0 && (offset != 0 || offset + size < b->Length());
    if (part)
        std::memcpy(next->Contents(), b->Contents(), b->Length());
    // The recorded draws hold their own references; a few spares are kept.
    constexpr size_t kMaxRetired = 16;
    if (buffer.retired.size() >= kMaxRetired)
        buffer.retired.erase(buffer.retired.begin());
    // This has to come before the assignment below: b refers to the slot itself, and afterwards it
    // would name the new buffer instead of the one being retired.
    buffer.retired.push_back({b, buffer.readFrame, buffer.readCommands});
    b = next;
    buffer.read = false;
}


// Returns the address to write at, or null without a buffer or with an offset past its end. Only
// the offset is checked, so the caller must keep offset plus size within the length. The pointer
// is for this write alone, as a later write may land in another buffer.
template <typename T> void* BeginWrite(T& buffer, const PendingReads& gpu, size_t offset, size_t size)
{
    const uint32_t frame = gpu.frame;
    if (buffer.dynamic && frame != buffer.lastWriteFrame)
    {
        buffer.lastWriteFrame = frame;
        // Taken before current moves on, because it is the source for the copy below.
        mtl::Buffer* last = buffer.buffers[buffer.current].get();
        buffer.current = (buffer.current + 1) % 3;
        buffer.read = false; // the copy of three frames ago
        // A write of a part of a buffer updated in place (usage 1) keeps the
        // rest: the frame's buffer starts as a copy of the last one written.
        // The dynamic VBO's ring (usage 2) fills its buffers anew each frame.
        mtl::Buffer* next = buffer.buffers[buffer.current].get();
        // As in RenameIfRead, size 0 means the whole buffer, and then the old contents are not
        // carried over.
        const bool part = buffer.usageMode == 1 && size != 0 && (offset != 0 || offset + size < buffer.size);
        if (part && last != nullptr && next != nullptr && last != next)
            std::memcpy(next->Contents(), last->Contents(), std::min(last->Length(), next->Length()));
    }
    // For a dynamic buffer this acts on a second write in a frame, after a draw has used the
    // first: the rotation above has just cleared read otherwise. A mode 0 buffer does not rotate
    // and relies on this call alone.
    RenameIfRead(buffer, gpu, offset, size);
    // Looked up again, since the rename may have put another buffer in the slot.
    mtl::Buffer* b = buffer.buffers[buffer.current].get();
    if (b == nullptr || offset > b->Length())
        return nullptr;
    return static_cast<uint8_t*>(b->Contents()) + offset;
}

// The cast is unchecked: T must be the type the buffer was created with. The result can change
// with each write or update, so callers fetch it anew for each use.
template <typename T> mtl::Buffer* CurrentBuffer(GfxBuffer* buffer)
{
    T* b = static_cast<T*>(buffer);
    return b != nullptr ? b->buffers[b->current].get() : nullptr;
}

mtl::PrimitiveType PrimitiveMetal(int topology)
{
    switch (topology)
    {
        case kPrimitiveTriangleStrip:
            return mtl::PrimitiveTypeTriangleStrip;
        case kPrimitiveLines:
            return mtl::PrimitiveTypeLine;
        case kPrimitiveLineStrip:
            return mtl::PrimitiveTypeLineStrip;
        case kPrimitivePoints:
            return mtl::PrimitiveTypePoint;
        // Any topology without a case of its own is drawn as a triangle list.
        default:
            return mtl::PrimitiveTypeTriangle;
    }
}

// Truncation toward zero, clamped to the 32-bit range (NaN gives 0): values
// come from materials and scripts.
int32_t TruncateToInt(float value)
{
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // tests below are false for it and the cast would be undefined.
    if (!(value == value))
        return 0;
    // As a float this constant rounds up to 2147483648, so the test catches exactly the values
    // that do not fit. The next lower float, 2147483520, still converts.
    if (value >= 2147483647.0f)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int literal, even with a minus
    // sign in front.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

uint16_t Half(float value)
{
    uint16_t h;
    FloatToHalf(GetHalfFloatTables(), &value, &h);
    return h;
}
} // namespace

// ---- buffers ----------------------------------------------------------------------------------------
IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    IndexBufferMetal* buffer = new IndexBufferMetal;
    LinkIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    VertexBufferMetal* buffer = new VertexBufferMetal;
    LinkVertexBuffer(buffer);
    return buffer;
}

// The names shift on the way down: usage here becomes the mode of UpdateBuffer, which decides the
// number of copies, and mode is merely stored as secondArgument. The upload is counted once at its
// own size, however many copies are filled.
void GfxDeviceMetal::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                       uint32_t /*flags*/)
{
    if (buffer == nullptr)
        return;
    UpdateBuffer(PendingReadsOf(*this, *m_Device), *static_cast<IndexBufferMetal*>(buffer), usage, mode, size, data);
    if (data != nullptr)
    {
        m_Stats.counters.bufferUploads += 1;
        m_Stats.counters.uploadBytes += static_cast<uint32_t>(size);
    }
}

void GfxDeviceMetal::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                        uint32_t /*flags*/)
{
    if (buffer == nullptr)
        return;
    UpdateBuffer(PendingReadsOf(*this, *m_Device), *static_cast<VertexBufferMetal*>(buffer), usage, mode, size, data);
    if (data != nullptr)
    {
        m_Stats.counters.bufferUploads += 1;
        m_Stats.counters.uploadBytes += static_cast<uint32_t>(size);
    }
}

void* GfxDeviceMetal::BeginIndexBufferWrite(IndexBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    auto* b = static_cast<IndexBufferMetal*>(buffer);
    m_Stats.counters.bufferWrites += 1;
    // Counts the size of the whole buffer, not of the requested range.
    m_Stats.counters.writeBytes += static_cast<uint32_t>(b->size);
    return BeginWrite(*b, PendingReadsOf(*this, *m_Device), offset, size);
}

void* GfxDeviceMetal::BeginVertexBufferWrite(VertexBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    auto* b = static_cast<VertexBufferMetal*>(buffer);
    m_Stats.counters.bufferWrites += 1;
    m_Stats.counters.writeBytes += static_cast<uint32_t>(b->size);
    return BeginWrite(*b, PendingReadsOf(*this, *m_Device), offset, size);
}

void GfxDeviceMetal::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Undoes the link made in CreateIndexBuffer and must come before the object is freed.
    buffer->Unlink();
    delete static_cast<IndexBufferMetal*>(buffer);
}

void GfxDeviceMetal::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->Unlink();
    // DrawBuffers skips a bind when the address equals the one noted here. A later buffer could be
    // given the address of a freed one, so the notes are dropped and the next draw binds its
    // streams again. Index buffers need no such step, as they are passed with each draw.
    for (mtl::Buffer*& bound : m_BoundVertexBuffers)
        bound = nullptr;
    delete static_cast<VertexBufferMetal*>(buffer);
}

// The label goes to the copy that is current at the time of the call; the other copies of a
// dynamic buffer stay as they are.
void GfxDeviceMetal::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (mtl::Buffer* b = CurrentBuffer<IndexBufferMetal>(buffer))
        b->SetLabel(name != nullptr ? name : "");
}

void GfxDeviceMetal::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (mtl::Buffer* b = CurrentBuffer<VertexBufferMetal>(buffer))
        b->SetLabel(name != nullptr ? name : "");
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.Get(layout);
}

// ---- constant ring ----------------------------------------------------------------------------------
void GfxDeviceMetal::NextConstantBuffer()
{
    ConstantRing& r = m_Ring;
    r.active = (r.active + 1) % 4;
    const uint32_t frame = GetFrameCounter();
    // A slot is overwritten only once its frame has completed. With frame 10 completed, a slot
    // stamped 10 is reused and one stamped 11 gets a new buffer. So a frame that goes round all
    // four slots does not overwrite its own constants.
    if (!r.buffers[r.active] || r.bufferFrames[r.active] > GetLastCompletedFrame())
    {
        r.buffers[r.active] = m_Device->NewBufferWithLength(kConstantBufferSize, 0);
        char label[32];
        std::snprintf(label, sizeof(label), "ConstBuffer_%i", static_cast<int>(frame));
        r.buffers[r.active]->SetLabel(label);
    }
    r.bufferFrames[r.active] = frame;
    r.contents = static_cast<uint8_t*>(r.buffers[r.active]->Contents());
    r.blockBase = 0;
}

// Lays out one block for the programs just set, with the stages' constants one after another. Only
// constant buffer 0 of each stage gets room, which is why the writers below skip the others. A
// block size of 0 means that no stage has constants, and they test for that.
void GfxDeviceMetal::OpenConstantBlock()
{
    ConstantRing& r = m_Ring;
    // Steps past the previous block and has to run while blockSize still holds that block's size.
    r.blockBase += r.blockSize;
    r.blockSize = 0;
    std::fill(std::begin(r.stageOffsets), std::end(r.stageOffsets), 0u);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgramParamSet* params = m_ParamSets[stage];
        if (m_Programs[stage] == nullptr || params == nullptr || params->GetConstantBuffers().empty())
            continue;
        r.stageOffsets[stage] = r.blockSize;
        r.blockSize += static_cast<uint32_t>(std::max(params->GetConstantBuffers()[0].size, 0));
    }
    // Rounds up to a multiple of 64. Stages of 96 and 64 bytes get offsets 0 and 96, and their 160
    // bytes become a block of 192.
    r.blockSize = (r.blockSize + 63u) & ~63u;
    if (r.blockBase + r.blockSize > kConstantBufferSize)
        NextConstantBuffer();
}

// Runs after a draw has bound its block and continues in a copy behind it. The recorded draw keeps
// its bytes, and constants that nobody sets again carry over to the next draw. A block of 192
// bytes at 512 continues at 704.
void GfxDeviceMetal::AdvanceConstantBlock()
{
    ConstantRing& r = m_Ring;
    if (r.blockSize == 0)
        return;
    // Must be taken before NextConstantBuffer, which points contents at another buffer.
    const uint8_t* old = r.contents + r.blockBase;
    // Holds the old buffer, and so the memory that old points into, until the copy is done.
    mtl::Ref<mtl::Buffer> keep = r.buffers[r.active];
    uint32_t base = r.blockBase + r.blockSize;
    if (base + r.blockSize > kConstantBufferSize)
    {
        NextConstantBuffer();
        base = 0;
    }
    std::memmove(r.contents + base, old, r.blockSize);
    r.blockBase = base;
}

void GfxDeviceMetal::WriteVectorConstant(int stage, int offset, int type, int columns, const float value[4])
{
    if (offset < 0 || columns <= 0)
        return;
    columns = std::min(columns, 4);
    uint8_t* dst = StageConstants(stage) + offset;
    // Asks for the full 16 bytes whatever the type and column count, so a short vector at the very
    // end of the buffer is dropped too.
    if (m_Ring.blockBase + m_Ring.stageOffsets[stage] + static_cast<uint32_t>(offset) + 16u > kConstantBufferSize)
        return;
    switch (type)
    {
        case 0:
            std::memcpy(dst, value, static_cast<size_t>(columns) * 4);
            break;
        case 3:
            for (int c = 0; c < columns; ++c)
            {
                const uint16_t h = Half(value[c]);
                std::memcpy(dst + c * 2, &h, 2);
            }
            break;
        case 4:
            for (int c = 0; c < columns; ++c)
            {
                // Keeps the low 16 bits, so signed and unsigned values share this case: -1 and
                // 65535 both store 0xFFFF, and 70000 wraps to 4464.
                const int16_t v = static_cast<int16_t>(TruncateToInt(value[c]));
                std::memcpy(dst + c * 2, &v, 2);
            }
            break;
        default:
            for (int c = 0; c < columns; ++c)
            {
                const int32_t v = TruncateToInt(value[c]);
                std::memcpy(dst + c * 4, &v, 4);
            }
            break;
    }
}

// Type 0 stores the 16 floats as they are; otherwise each becomes a half and the matrix takes 32
// bytes. The range check asks for 64 in both cases.
void GfxDeviceMetal::WriteMatrixConstant(int stage, int offset, int type, const float value[16])
{
    if (offset < 0 ||
        m_Ring.blockBase + m_Ring.stageOffsets[stage] + static_cast<uint32_t>(offset) + 64u > kConstantBufferSize)
        return;
    uint8_t* dst = StageConstants(stage) + offset;
    if (type == 0)
    {
        std::memcpy(dst, value, 64);
        return;
    }
    for (int i = 0; i < 16; ++i)
    {
        const uint16_t h = Half(value[i]);
        std::memcpy(dst + i * 2, &h, 2);
    }
}

// ---- programs and parameters ------------------------------------------------------------------------
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                                          const uint8_t* const values[kShaderTypeCount])
{
    EnsureRenderPass();
    m_PendingProperties.Clear();
    m_RestorePassValues = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = static_cast<GpuProgramMetal*>(programs[stage]);
        m_ParamSets[stage] = paramSets[stage];
        m_PassValues[stage].clear();
        if (values[stage] != nullptr && paramSets[stage] != nullptr)
            m_PassValues[stage].assign(values[stage], values[stage] + paramSets[stage]->GetValuesSize());
    }
    // Needs the programs and param sets of all stages, which give the block its size and offsets,
    // and must come before the programs are applied, since constants are written into the open
    // block.
    OpenConstantBlock();
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_ParamSets[stage] != nullptr)
            m_Programs[stage]->ApplyGpuProgram(*m_ParamSets[stage], values[stage]);
}

bool GfxDeviceMetal::IsShaderActive(ShaderType stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    delete parameters;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_ParamSets[stage] = nullptr;
        }
    // Pipelines made with the program keep its function alive; their keys
    // name the program's address, so they are dropped with it.
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
    {
        PipelineKey key;
        // The map's key is the raw bytes of a PipelineKey. They are copied out rather than cast,
        // as the string's storage need not be aligned for the struct.
        std::memcpy(&key, it->first.data(), sizeof(key));
        if (key.vertexProgram == program || key.fragmentProgram == program)
        {
            // Has to happen before the erase frees the pipeline. Otherwise DrawBuffers could find
            // a new pipeline at the same address and take it for the one already set.
            if (m_BoundPipeline == it->second.get())
                m_BoundPipeline = nullptr;
            it = m_Pipelines.erase(it);
        }
        else
            ++it;
    }
    delete program;
}

// Reads a packed stream: the global parameters, then those of each constant buffer, then the
// texture bindings. Nothing in it gives positions, so each part has to be stepped over to find the
// next. If the data ends early the function stops there, and what was written before stays.
void GfxDeviceMetal::WriteProgramConstants(int stage, const GpuProgramParamSet& params, const uint8_t* values)
{
    if (values == nullptr)
        return;
    const uint8_t* p = values;
    const uint8_t* end = values + params.GetValuesSize();
    // Moves p over a list of parameters, writing them if asked. A matrix or array is a 4-byte
    // count followed by that many floats, 68 bytes for a full matrix; anything else takes 16 bytes
    // whatever its column count.
    auto walk = [&](const std::vector<GpuProgramParamSet::ValueParam>* list, const GpuProgramParamSet::ValueParam* data,
                    size_t count, bool write) {
        (void)list;
        for (size_t i = 0; i < count; ++i)
        {
            const GpuProgramParamSet::ValueParam& param = data[i];
            if (param.isMatrix || param.arraySize > 1)
            {
                if (p + 4 > end)
                    return false;
                int32_t n;
                std::memcpy(&n, p, 4);
                // The count comes with the data: never past 16 nor the buffer.
                if (n < 0 || n > 16 || p + 4 + static_cast<size_t>(n) * 4 > end)
                    return false;
                // Starts as zeros because all 16 elements are written below: with a count of 12
                // the last four become 0.
                float m[16] = {};
                std::memcpy(m, p + 4, static_cast<size_t>(n) * 4);
                if (write)
                {
                    if (param.type == 0)
                        WriteMatrixConstant(stage, param.index, 0, m);
                    else
                    {
                        uint8_t* dst = StageConstants(stage) + param.index;
                        for (int k = 0; k < 16; ++k)
                        {
                            if (param.type == 2)
                                dst[k] = m[k] != 0.0f ? 1 : 0;
                            else if (param.type == 3)
                            {
                                const uint16_t h = Half(m[k]);
                                std::memcpy(dst + k * 2, &h, 2);
                            }
                            else if (param.type == 4)
                            {
                                const uint16_t v = static_cast<uint16_t>(TruncateToInt(m[k]));
                                std::memcpy(dst + k * 2, &v, 2);
                            }
                            else
                            {
                                const int32_t v = TruncateToInt(m[k]);
                                std::memcpy(dst + k * 4, &v, 4);
                            }
                        }
                    }
                }
                // Steps by what the stream holds, not by what was stored, and does so without
                // writing as well.
                p += 4 + static_cast<size_t>(n) * 4;
                continue;
            }
            if (p + 16 > end)
                return false;
            float v[4];
            std::memcpy(v, p, 16);
            if (write)
            {
                if (param.type == 2)
                {
                    uint8_t* dst = StageConstants(stage) + param.index;
                    for (int c = 0; c < std::min<int>(param.columns, 4); ++c)
                        dst[c] = v[c] != 0.0f ? 1 : 0;
                }
                else
                    WriteVectorConstant(stage, param.index, param.type, param.columns, v);
            }
            p += 16;
        }
        return true;
    };
    // The globals are walked just to move p past them.
    const auto& globals = params.GetValueParams();
    if (!walk(nullptr, globals.data(), globals.size(), false))
        return;
    const auto& buffers = params.GetConstantBuffers();
    // The ring block has room for constant buffer 0 alone; the others are stepped over to reach
    // the textures.
    for (size_t b = 0; b < buffers.size(); ++b)
        if (!walk(nullptr, buffers[b].params.data(), buffers[b].params.size(), b == 0 && m_Ring.blockSize > 0))
            return;
    const GfxTextureBinding* textures = reinterpret_cast<const GfxTextureBinding*>(p);
    // The bindings are applied only if the whole list lies within the values.
    if (!params.GetTextureParams().empty() &&
        p + params.GetTextureParams().size() * sizeof(GfxTextureBinding) <= end)
        params.ApplyTextureParams(textures, *this, static_cast<ShaderType>(stage));
}

// Looks up each entry of the block by name in the stage's parameters and writes it over the
// current value. Entries that the program does not use or that do not fit are skipped one by one,
// so one block can serve different programs.
void GfxDeviceMetal::ApplyParameterValues(int stage, const GfxPropertyBlock& block)
{
    const GpuProgramParamSet* params = m_ParamSets[stage];
    if (params == nullptr)
        return;
    for (size_t i = 0; i < block.entryCount; ++i)
    {
        const GfxPropertyEntry& e = block.entries[i];
        // Counted in 32-bit words; a texture is a single word holding its id. A 4x4 matrix at
        // offset 8 takes 16 words and needs a valueCount of at least 24.
        const size_t words = e.textureDimension != 0 ? 1u : size_t(e.rows) * size_t(e.columns);
        if (e.offset < 0 || words == 0 || size_t(e.offset) + words > block.valueCount)
            continue;
        const uint32_t* value = block.values + e.offset;
        if (e.textureDimension != 0)
        {
            const GpuProgramParamSet::TextureParam* texture = params->FindTextureParam(e.name, e.textureDimension);
            if (texture == nullptr)
                continue;
            const GfxTextureBinding binding{texture->textureIndex, texture->samplerIndex, TextureID(value[0])};
            SetTextures(static_cast<ShaderType>(stage), 1, &binding);
            continue;
        }
        int buffer = -1;
        const GpuProgramParamSet::ValueParam* param = params->FindValueParam(e.name, &buffer);
        if (param == nullptr || buffer != 0 || m_Ring.blockSize == 0)
            continue;
        if (e.rows * e.columns == 16 || e.rows == 4)
        {
            // Four rows with fewer than four columns also get here. A 4x3 entry has 12 words, and
            // reading 16 would run past it.
            if (words < 16)
                continue;
            float m[16];
            std::memcpy(m, value, 64);
            WriteMatrixConstant(stage, param->index, param->type, m);
            continue;
        }
        float v[4] = {0, 0, 0, 0};
        // An entry of four columns gives four floats, others just their first; the rest of v stays
        // 0.
        std::memcpy(v, value, (e.columns == 4 && words >= 4 ? 4 : 1) * 4);
        WriteVectorConstant(stage, param->index, param->type, param->columns, v);
    }
}

void GfxDeviceMetal::SetGpuProgramParameters(const GfxPropertyBlock& block)
{
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr)
            ApplyParameterValues(stage, block);
}

// Nothing reaches the constants yet: BeforeDrawCall applies the block to the next draw and then
// clears it.
void GfxDeviceMetal::SetPropertyBlock(const GfxPropertyBlock& block)
{
    m_PendingProperties.Assign(block);
}

// ---- draws ------------------------------------------------------------------------------------------
void GfxDeviceMetal::WriteBuiltinMatrices(int stage)
{
    const GpuProgramParamSet* params = m_ParamSets[stage];
    if (params == nullptr || m_Ring.blockSize == 0)
        return;
    const BuiltinMatrixParamRecord* records = params->GetBuiltinMatrixParams();
    m_BuiltinMatrixSlots[stage] = const_cast<BuiltinMatrixParamRecord*>(records);
    // Most programs read only the MVP: a matrix no record asks for is not
    // made. Written in the matrices' order: where two share a slot, the same one wins.
    auto reads = [records](int which) { return records[which].index >= 0; };
    auto write = [&](int which, const Matrix4x4f& m)
    { WriteMatrixConstant(stage, records[which].index, 0, m.GetPtr()); };
    if (reads(kShaderMatMVP))
        write(kShaderMatMVP, m_DeviceProjection * m_WorldView);
    if (reads(kShaderMatMV))
        write(kShaderMatMV, m_WorldView);
    if (reads(kShaderMatObject2World))
        write(kShaderMatObject2World, m_World);
    // Scratch space for the derived matrices below; each case fills it anew.
    Matrix4x4f made;
    if (reads(kShaderMatWorld2Object))
    {
        Matrix4x4f::InvertAffine(m_World, made);
        write(kShaderMatWorld2Object, made);
    }
    if (reads(kShaderMatTransMV))
    {
        made = m_WorldView;
        made.Transpose();
        write(kShaderMatTransMV, made);
    }
    // The inverse transpose keeps normals perpendicular to their surface when the world matrix
    // scales unevenly.
    if (reads(kShaderMatInvTransMV))
    {
        Matrix4x4f::InvertAffine(m_WorldView, made);
        made.Transpose();
        write(kShaderMatInvTransMV, made);
    }
}

// Brings the constants up to date for one draw and binds them. The order decides who wins: pass
// values first, then the draw's own properties, then the built-in matrices. Binding follows the
// writes, and the block advances last.
void GfxDeviceMetal::BeforeDrawCall()
{
    // Usually DrawBuffers has done this already. It matters when the previous draw returned early
    // for lack of an encoder, after its properties had been applied.
    RestorePassValues();
    if (m_TransformDirty & 3u)
    {
        m_WorldView = m_View * m_World;
        // Clears just the two bits answered for here; others stay set.
        m_TransformDirty &= ~3u;
    }
    EnsureRenderPass();
    if (!m_PendingProperties.IsEmpty())
        SetGpuProgramParameters(m_PendingProperties.View());
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr)
            continue;
        WriteBuiltinMatrices(stage);
        if (m_Encoder && m_Ring.blockSize > 0)
        {
            mtl::Buffer* buffer = m_Ring.buffers[m_Ring.active].get();
            const uint64_t offset = m_Ring.blockBase + m_Ring.stageOffsets[stage];
            // Constants sit at index 0 in both stages. Vertex streams therefore start at 1 in
            // DrawBuffers.
            if (stage == kShaderVertex)
                m_Encoder->SetVertexBuffer(buffer, offset, 0);
            else
                m_Encoder->SetFragmentBuffer(buffer, offset, 0);
        }
    }
    // From here on writes go to the copy, so the block just bound must not be touched again.
    AdvanceConstantBlock();
    if (!m_PendingProperties.IsEmpty())
    {
        m_PendingProperties.Clear();
        // The copied block still holds this draw's properties, so the pass values have to be
        // written back before the next draw.
        m_RestorePassValues = true;
    }
}

void GfxDeviceMetal::RestorePassValues()
{
    // A renderer's values hold for its draw only: once it is recorded, the
    // next block and the bindings get the pass's values back.
    if (!m_RestorePassValues)
        return;
    m_RestorePassValues = false;
    // Goes through WriteProgramConstants, so the pass's textures are bound again along with its
    // constants.
    for (int stage = 1; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_ParamSets[stage] != nullptr && !m_PassValues[stage].empty())
            WriteProgramConstants(stage, *m_ParamSets[stage], m_PassValues[stage].data());
}

// Records one draw per range, all with the same streams, index buffer and pipeline. BeforeDrawCall
// has to run before anything is encoded, as it ensures the render pass and binds the constants.
void GfxDeviceMetal::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const VertexChannelBindings& bindings)
{
    if (declaration == nullptr)
        return;
    PipelineKey key;
    BuildPipelineKey(key, streams, streamCount, declaration, bindings);
    mtl::RenderPipelineState* pipeline = GetPipelineState(key);
    BeforeDrawCall();
    if (!m_Encoder)
        return;
    if (pipeline != m_BoundPipeline)
    {
        m_Encoder->SetRenderPipelineState(pipeline);
        m_BoundPipeline = pipeline;
    }
    ApplyDepthStencilAndRaster();
    // When the flag is set, the textures noted for each stage are bound once more; ids -1 and 0
    // stand for no texture and are passed over.
    if (m_RebindTextures)
    {
        m_RebindTextures = false;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            for (int unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit] != TextureID(-1) && m_BoundTextures[stage][unit] != 0)
                    BindTextureMetal(stage, unit, unit, m_BoundTextures[stage][unit]);
    }
    mtl::Buffer* indices = CurrentBuffer<IndexBufferMetal>(indexBuffer);
    // Writes after this draw must leave what it reads.
    const uint32_t frame = GetFrameCounter();
    // Notes the frame and command serial of this draw, which RenameIfRead and UpdateBuffer compare
    // with the device's progress before they touch the contents.
    const auto markRead = [&](auto* b) {
        if (b == nullptr)
            return;
        b->read = true;
        b->readFrame = frame;
        b->readCommands = m_CommandSerial;
    };
    markRead(static_cast<IndexBufferMetal*>(indexBuffer));
    for (int k = 0; k < streamCount && k < 4; ++k)
        markRead(static_cast<VertexBufferMetal*>(streams[k].buffer));
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        // The base vertex is applied as a byte offset into each stream, so the streams are bound
        // again only when it changes. Base 100 with a stride of 32 gives offset 3200. The indices
        // stay relative to it, which lets 16-bit ones reach beyond vertex 65535.
        if (i == 0 || r.baseVertex != ranges[i - 1].baseVertex)
            for (int k = 0; k < streamCount && k < 4; ++k)
            {
                mtl::Buffer* buffer = CurrentBuffer<VertexBufferMetal>(streams[k].buffer);
                // Widened before the multiplication, so a large base vertex cannot overflow 32
                // bits.
                const uint64_t offset = uint64_t(r.baseVertex) * streams[k].stride;
                if (buffer != m_BoundVertexBuffers[k + 1] || offset != m_BoundVertexOffsets[k + 1])
                {
                    m_BoundVertexBuffers[k + 1] = buffer;
                    m_BoundVertexOffsets[k + 1] = offset;
                    m_Encoder->SetVertexBuffer(buffer, offset, static_cast<uint64_t>(k + 1));
                }
            }
        // Index 5 lies just above the four stream slots, 1 to 4.
        if (key.needsDefaultInput)
            m_Encoder->SetVertexBuffer(m_DefaultVertex.get(), 0, 5);
        const mtl::PrimitiveType type = PrimitiveMetal(r.topology);
        uint32_t n;
        if (indexBuffer != nullptr)
        {
            if (indices != nullptr)
                m_Encoder->DrawIndexedPrimitives(type, r.indexCount, mtl::IndexTypeUInt16, indices, r.firstIndexByte);
            n = r.indexCount;
        }
        else
        {
            m_Encoder->DrawPrimitives(type, r.firstVertex, r.vertexCount);
            n = r.vertexCount;
        }
        const uint32_t primitives = GetPrimitiveCount(n, r.topology);
        m_Stats.counters.batches += 1;
        m_Stats.counters.triangles += primitives;
        m_Stats.counters.primitives += primitives;
        m_Stats.counters.vertices += r.vertexCount;
        // Each range counts as a batch, but the whole call as one draw call, and a call without
        // ranges as none.
        if (i == 0)
            m_Stats.counters.drawCalls += 1;
    }
    // Puts the pass values back at once, so that constants set before the next draw are written
    // over them and not the other way round.
    RestorePassValues();
}
