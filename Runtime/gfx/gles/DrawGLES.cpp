// Buffers, programs, uniform buffers and the draws of the GLES device.
#include "core/log/LogAssert.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GenericDynamicVBO.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/gfx/gles/SkinningGLES.h"

#include <algorithm>
#include <cstring>

namespace
{
DrawBufferGLES& Impl(IndexBuffer* buffer)
{
    return static_cast<IndexBufferGLES*>(buffer)->impl;
}
DrawBufferGLES& Impl(VertexBuffer* buffer)
{
    return static_cast<VertexBufferGLES*>(buffer)->impl;
}

uint32_t PrimitiveCount(int topology, uint32_t count)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count >= 2 ? count - 2 : 0;
        case kPrimitiveQuads: return count / 4 * 2;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count >= 1 ? count - 1 : 0;
        case kPrimitivePoints: return count;
        default: return 0;
    }
}

} // namespace

uint32_t GfxDeviceGLES::GetBufferName(GfxBuffer* buffer)
{
    const DrawBufferGLES* impl = DrawBufferOfGLES(buffer);
    return impl != nullptr && impl->GetStorage() != nullptr ? impl->GetStorage()->GetName() : 0;
}

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBufferGLES* buffer = new IndexBufferGLES();
    LinkIndexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                      uint32_t)
{
    if (buffer == nullptr)
        return;
    buffer->sizeInBytes = static_cast<uint32_t>(size);
    Impl(buffer).Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginIndexBufferWrite(IndexBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? Impl(buffer).BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndIndexBufferWrite(IndexBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        Impl(buffer).EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->Unlink();
    delete static_cast<IndexBufferGLES*>(buffer);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* buffer = new VertexBufferGLES();
    LinkVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                       uint32_t)
{
    if (buffer == nullptr)
        return;
    buffer->sizeInBytes = static_cast<uint32_t>(size);
    Impl(buffer).Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginVertexBufferWrite(VertexBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? Impl(buffer).BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndVertexBufferWrite(VertexBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        Impl(buffer).EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    DropSkinRequestsUsingGLES(buffer);
    buffer->Unlink();
    delete static_cast<VertexBufferGLES*>(buffer);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Declarations.Get(layout);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // A buffer per chunk, re-specified to its size: no draw waits on a
    // buffer the GPU still reads.
    return new GenericDynamicVBO(*this, kDynamicVBOBufferPerChunk, 0, 0);
}

// ---- programs -----------------------------------------------------------------------------------------
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                                         const uint8_t* const values[kShaderTypeCount])
{
    // A new pass brings all its values: nothing of a renderer's block stays.
    m_PendingProperties.Clear();
    m_PropertiesInEffect = false;
    m_PassValues.clear();
    GlslGpuProgramGLES* program = AsGlslProgram(programs[kShaderVertex]);
    if (program == nullptr || paramSets[kShaderVertex] == nullptr)
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        return;
    }
    if (values[kShaderVertex] != nullptr)
        m_PassValues.assign(values[kShaderVertex], values[kShaderVertex] + paramSets[kShaderVertex]->GetValuesSize());
    program->ApplyGpuProgram(*paramSets[kShaderVertex], values[kShaderVertex]);
}

void GfxDeviceGLES::SetGpuProgramParameters(const GfxPropertyBlock& block)
{
    if (m_Program == nullptr || m_ProgramParams == nullptr || m_Program->GetProgramName() == 0)
        return;
    // Compute or a blit may have bound another program since this one was
    // made current; the uniform calls below go to the bound one.
    m_GL.UseProgram(m_Program->GetProgramName(), m_Program->HasTessellation());
    const GpuProgramParamSet& params = *m_ProgramParams;
    for (size_t i = 0; i < block.entryCount; ++i)
    {
        const GfxPropertyEntry& e = block.entries[i];
        const size_t words = e.textureDimension != 0 ? 1u : size_t(e.rows) * size_t(e.columns);
        if (e.offset < 0 || words == 0 || size_t(e.offset) + words > block.valueCount)
            continue;
        const uint32_t* value = block.values + e.offset;
        if (e.textureDimension != 0)
        {
            const GpuProgramParamSet::TextureParam* texture = params.FindTextureParam(e.name, e.textureDimension);
            if (texture == nullptr)
                continue;
            const GfxTextureBinding binding{texture->textureIndex, texture->samplerIndex, TextureID(value[0])};
            SetTextures(kShaderFragment, 1, &binding);
            continue;
        }
        int constantBuffer = -1;
        const GpuProgramParamSet::ValueParam* param = params.FindValueParam(e.name, &constantBuffer);
        if (param == nullptr || e.arraySize != 1 || param->arraySize > 1)
            continue;
        const bool matrix = param->isMatrix && param->rows == 4 && param->columns == 4 && e.rows == 4 && e.columns == 4;
        const bool vector = !param->isMatrix && e.rows == 1 && e.columns >= 1 && e.columns <= 4;
        if (!matrix && !vector)
            continue;
        float v[16] = {};
        std::memcpy(v, value, words * 4);
        const int columns = std::max<int>(param->columns, 1);
        if (constantBuffer >= 0)
        {
            // A block member's index is its offset in the block: it goes into
            // the block's copy, uploaded before the next draw.
            const GpuProgramParamSet::ConstantBuffer& buffer = params.GetConstantBuffers()[size_t(constantBuffer)];
            const int index = SetConstantBufferBinding(buffer.name, buffer.size, buffer.bindIndex);
            if (index >= 0)
                WriteConstantBufferData(index, uint32_t(param->index), v, matrix ? 64u : uint32_t(columns * 4));
        }
        else if (matrix)
            m_GL.GL().glUniformMatrix4fv(param->index, 1, GL_FALSE, v);
        else
            m_Program->SetUniform(param->type, param->index, v, columns);
    }
}

void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    delete parameters;
}

void GfxDeviceGLES::SetPropertyBlock(const GfxPropertyBlock& block)
{
    if (block.IsEmpty())
        m_PendingProperties.Clear();
    else
        m_PendingProperties.Assign(block);
}

void GfxDeviceGLES::ApplyPendingProperties()
{
    if (m_Program == nullptr || m_ProgramParams == nullptr || m_PassValues.empty())
    {
        m_PendingProperties.Clear();
        m_PropertiesInEffect = false;
        return;
    }
    if (!m_PendingProperties.IsEmpty())
    {
        std::vector<uint8_t> values = m_PassValues;
        const bool changed = OverridePackedValues(*m_ProgramParams, m_PendingProperties.View(), values.data());
        m_PendingProperties.Clear();
        if (changed)
        {
            m_Program->ApplyGpuProgram(*m_ProgramParams, values.data());
            m_PropertiesInEffect = true;
            return;
        }
    }
    // The draw before used a block: this one sees the pass's values.
    if (m_PropertiesInEffect)
    {
        m_Program->ApplyGpuProgram(*m_ProgramParams, m_PassValues.data());
        m_PropertiesInEffect = false;
    }
}

void GfxDeviceGLES::UseProgram(GlslGpuProgramGLES* program, const GpuProgramParamSet* params, uint32_t glName,
                               bool tessellation, int patchVertices)
{
    m_GL.UseProgram(glName, tessellation);
    if (tessellation)
        m_GL.SetPatchVertices(patchVertices);
    // The same program may have had its matrices set by other code (compute,
    // a blit) since: upload the built-in matrices again before the next draw.
    m_MatrixDirty |= 7u;
    m_Program = program;
    m_ProgramParams = params;
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    return m_Program != nullptr && m_Program->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // GL names die with a context current: off its thread the calls would
    // reach no context (and the bound program is the owner's to clear).
    if (m_GL.GetNativeContext() != nullptr && ContextGlueGLES().getCurrentContext != nullptr &&
        ContextGlueGLES().getCurrentContext() != m_GL.GetNativeContext())
    {
        std::lock_guard<std::mutex> lock(m_PendingProgramsLock);
        m_PendingPrograms.push_back(program);
        return;
    }
    if (AsGlslProgram(program) == m_Program)
    {
        m_Program = nullptr;
        m_ProgramParams = nullptr;
    }
    delete program;
}

void GfxDeviceGLES::DeletePendingPrograms()
{
    std::vector<GpuProgram*> programs;
    {
        std::lock_guard<std::mutex> lock(m_PendingProgramsLock);
        programs.swap(m_PendingPrograms);
    }
    for (GpuProgram* program : programs)
    {
        if (AsGlslProgram(program) == m_Program)
        {
            m_Program = nullptr;
            m_ProgramParams = nullptr;
        }
        delete program;
    }
}

void GfxDeviceGLES::RegisterConstantBuffer(int nameIndex, int sizeInBytes)
{
    const int32_t key = (nameIndex & 0xFFFF) | (sizeInBytes << 16);
    for (const ConstantBufferGLES& buffer : m_ConstantBuffers)
        if (buffer.key == key)
            return;
    ConstantBufferGLES buffer;
    buffer.key = key;
    buffer.data.assign(static_cast<size_t>(std::max(sizeInBytes, 0)), 0);
    buffer.name = m_GL.CreateBuffer(kGLBufferUniform, buffer.data.size(), buffer.data.data(), GL_DYNAMIC_DRAW);
    buffer.binding = -1;
    buffer.dirty = true;
    m_ConstantBuffers.push_back(std::move(buffer));
}

int GfxDeviceGLES::SetConstantBufferBinding(int name, int size, int binding)
{
    const int32_t key = (name & 0xFFFF) | (size << 16);
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
        if (m_ConstantBuffers[i].key == key)
        {
            m_ConstantBuffers[i].binding = binding;
            return static_cast<int>(i);
        }
    return -1;
}

void GfxDeviceGLES::WriteConstantBufferData(int index, uint32_t offset, const void* data, uint32_t size)
{
    if (index < 0 || index >= static_cast<int>(m_ConstantBuffers.size()))
        return;
    ConstantBufferGLES& buffer = m_ConstantBuffers[static_cast<size_t>(index)];
    if (static_cast<size_t>(offset) + size > buffer.data.size())
        return;
    uint8_t* target = buffer.data.data() + offset;
    if (std::memcmp(target, data, size) != 0)
    {
        std::memcpy(target, data, size);
        buffer.dirty = true;
    }
}

void GfxDeviceGLES::UploadDirtyConstantBuffers()
{
    for (ConstantBufferGLES& buffer : m_ConstantBuffers)
    {
        if (buffer.dirty)
            m_GL.BufferSubData(buffer.name, kGLBufferUniform, 0, buffer.data.size(), buffer.data.data());
        if (buffer.binding >= 0 && m_GL.GetUniformBufferBinding(buffer.binding) != buffer.name)
            m_GL.BindUniformBuffer(buffer.binding, buffer.name);
        buffer.dirty = false;
    }
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    const uint32_t dirty = m_MatrixDirty;
    if (dirty == 0 || m_ProgramParams == nullptr)
    {
        m_MatrixDirty = 0;
        return;
    }
    const bool worldOrView = (dirty & 3u) != 0;
    const BuiltinMatrixParamRecord* records = m_ProgramParams->GetBuiltinMatrixParams();
    // Most programs read only the MVP: a matrix no record asks for is not made.
    auto reads = [records](int which) { return records[which].index >= 0; };
    auto upload = [&](int which, const Matrix4x4f& m)
    {
        const BuiltinMatrixParamRecord& r = records[which];
        if (r.constantBufferKey == 0 || r.constantBufferKey == -1)
        {
            m_GL.GL().glUniformMatrix4fv(r.index, 1, GL_FALSE, m.m_Data);
            return;
        }
        for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
            if (m_ConstantBuffers[i].key == r.constantBufferKey)
                WriteConstantBufferData(static_cast<int>(i), static_cast<uint32_t>(r.index), m.m_Data, 64);
    };
    // Made even when unread: it refreshes the device's world-view matrix.
    Matrix4x4f worldView;
    GetWorldViewMatrix(worldView);
    if (reads(kShaderMatMVP))
        upload(kShaderMatMVP, m_Projection * worldView);
    if (worldOrView && reads(kShaderMatMV))
        upload(kShaderMatMV, worldView);
    if (dirty & 1u)
    {
        if (reads(kShaderMatObject2World))
            upload(kShaderMatObject2World, m_World);
        if (reads(kShaderMatWorld2Object))
        {
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(m_World, inverse);
            upload(kShaderMatWorld2Object, inverse);
        }
    }
    if (worldOrView && reads(kShaderMatTransMV))
    {
        Matrix4x4f transposed = worldView;
        transposed.Transpose();
        upload(kShaderMatTransMV, transposed);
    }
    if (worldOrView && reads(kShaderMatInvTransMV))
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(worldView, inverse);
        inverse.Transpose();
        upload(kShaderMatInvTransMV, inverse);
    }
    m_MatrixDirty = 0;
}

void GfxDeviceGLES::BeforeDrawCall()
{
    BindPendingRenderTarget();
    if (m_PropertiesInEffect || !m_PendingProperties.IsEmpty())
        ApplyPendingProperties();
    UploadBuiltinMatrices();
    UploadDirtyConstantBuffers();
    if (Caps().hasComputeShaders)
    {
        // Random-write slots: textures on the image unit of their index,
        // buffers on the storage binding of it, with the counter the
        // program's buffer at that binding names, reset for this draw.
        for (int slot = 0; slot <= m_HighestRandomWrite && slot < kMaxRandomWriteTargets; ++slot)
        {
            if (m_RandomWriteTextures[slot] != 0)
                BindRandomWriteTexture(m_RandomWriteTextures[slot], slot);
            else if (m_RandomWriteBuffers[slot] != 0)
            {
                int counterSlot = -1, counterOffset = 0;
                if (m_ProgramParams != nullptr)
                    for (const GpuProgramParamSet::BufferParam& buffer : m_ProgramParams->GetBufferParams())
                        if (buffer.name != -1 && buffer.bindIndex == slot)
                        {
                            counterSlot = buffer.extra0;
                            counterOffset = buffer.extra1;
                            break;
                        }
                BindComputeStorageBuffer(m_RandomWriteBuffers[slot], slot, true, counterSlot, counterOffset, true);
            }
        }
        IssuePendingBarriers();
    }
}

void GfxDeviceGLES::SetupVertexAttributes(const VertexChannelBindings& bindings, const VertexChannelsLayout& layout,
                                          const VertexStreamSource* streams, int streamCount, uint32_t firstVertex,
                                          uint32_t vertexCount)
{
    const int maxAttribs = Caps().gles.maxVertexAttribs;
    uint32_t used = 0;
    for (int slot = 0; slot < kVertexShaderInputCount; ++slot)
    {
        if (!(bindings.targetMask & (1u << slot)))
            continue;
        const int channel = bindings.channels[slot];
        if (channel < 0 || channel >= kVertexChannelCount)
            continue;
        const VertexChannelsLayout::Channel& info = layout.channels[channel];
        if (info.dimension == 0 || info.stream > streamCount)
            continue;
        VertexBuffer* buffer;
        uint32_t stride;
        if (info.stream == streamCount)
        {
            if (vertexCount == 0)
                continue;
            buffer = GetDefaultVertexBuffer(channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0,
                                            static_cast<int>(vertexCount), &stride);
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = streams[info.stream].stride;
        }
        int location;
        if (slot <= 2)
            location = slot;
        else if (slot == 3)
        {
            ConsoleProblemPrintf("Warning: unspecified texcoord bound\n");
            continue;
        }
        else if (slot <= 11)
            location = slot - 1;
        else
            location = slot - 12;
        const bool normalized = slot == 1 || slot >= 12;
        int kind = normalized ? kGLAttribNormalized : kGLAttribFloat;
        int count = info.dimension;
        if (info.format == 4)
            kind = kGLAttribInteger;
        if (info.format == 2)
            count = 4;
        if (location >= maxAttribs)
        {
            ConsoleProblemPrintf("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        // Formats: 0 float, 1 half, 2 unsigned byte, 3 byte, 4 unsigned int.
        static const int kTypeIndex[5] = {0, 1, 2, 3, 4};
        const int typeIndex = kTypeIndex[info.format < 5 ? info.format : 0];
        m_GL.SetVertexAttribute(location, GetBufferName(buffer), kind, count, typeIndex, static_cast<int>(stride),
                                info.offset + static_cast<uintptr_t>(firstVertex) * stride);
        used |= 1u << location;
    }
    for (int location = 1; location < maxAttribs; ++location)
        if (!(used & (1u << location)))
            m_GL.DisableVertexAttribute(location);
}

void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const VertexChannelBindings& bindings)
{
    if (declaration == nullptr || rangeCount <= 0)
        return;
    uint32_t maxVertices = 0;
    for (int i = 0; i < rangeCount; ++i)
        maxVertices = std::max(maxVertices, ranges[i].vertexCount);
    const uint32_t baseVertex = ranges[0].baseVertex;
    const bool baseVertexInDraw = Caps().hasBaseVertex;
    SetupVertexAttributes(bindings, GetVertexDeclarationLayoutGLES(declaration), streams, streamCount,
                          baseVertexInDraw ? 0 : baseVertex, maxVertices);
    BeforeDrawCall();
    const uint32_t indexName = GetBufferName(indexBuffer);
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        if (m_Program != nullptr && m_Program->HasStage(kShaderGeometry) &&
            m_Program->GetGeometryInputTopology() != r.topology)
            LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                           kLogModeError, 0);
        const int instances = static_cast<int>(std::max(r.instanceCount, 1u));
        uint32_t count;
        if (indexBuffer != nullptr)
        {
            m_GL.BindIndexBuffer(indexName);
            m_GL.DrawElements(r.topology, reinterpret_cast<const void*>(static_cast<uintptr_t>(r.firstIndexByte)),
                              static_cast<int>(r.indexCount), baseVertexInDraw ? static_cast<int>(baseVertex) : 0,
                              instances);
            count = r.indexCount;
        }
        else
        {
            m_GL.DrawArrays(r.topology, static_cast<int>(r.firstVertex), static_cast<int>(r.vertexCount), instances);
            count = r.vertexCount;
        }
        const uint32_t primitives = PrimitiveCount(r.topology, count);
        m_Stats.counters.drawCalls += 1;
        m_Stats.counters.triangles += primitives;
        m_Stats.counters.primitives += primitives;
        m_Stats.counters.vertices += r.vertexCount;
    }
    m_Stats.counters.batches += 1;
    if (Caps().flushVertexInterval > 0)
    {
        uint32_t vertices = 0;
        for (int i = 0; i < rangeCount; ++i)
            vertices += ranges[i].vertexCount;
        FlushIfDue(vertices);
    }
    if (indexBuffer != nullptr && Impl(indexBuffer).GetStorage() != nullptr)
        Impl(indexBuffer).GetStorage()->MarkUsed();
    for (int s = 0; s < streamCount; ++s)
    {
        const DrawBufferGLES* vb = DrawBufferOfGLES(streams[s].buffer);
        if (vb != nullptr && vb->GetStorage() != nullptr)
            vb->GetStorage()->MarkUsed();
    }
}

// Hands the driver what is pending once the interval is reached, or early
// when it has finished everything handed over before: its threads then start
// at once, without the frame being cut into more pieces than keep them busy.
void GfxDeviceGLES::FlushIfDue(uint32_t vertices)
{
    const GfxCapsGLES& caps = Caps();
    m_VerticesSinceFlush += vertices;
    m_FrameVertices += vertices;
    bool due = m_VerticesSinceFlush >= static_cast<uint32_t>(caps.flushVertexInterval);
    if (!due && m_VerticesSinceFlush >= static_cast<uint32_t>(caps.flushIdleVertexMinimum) && EarlyFlushPays())
        due = DriverIdle();
    if (due)
        FlushToDriver();
}

// Each piece wakes every raster thread and puts them to sleep again. A frame
// of fewer vertices than one interval is made before its threads would have
// finished much of an early piece: handed over whole at its end, it costs
// them one wake-up instead of two or three, the clear done in the same pass.
bool GfxDeviceGLES::EarlyFlushPays() const
{
    return m_FramesInPieces;
}

bool GfxDeviceGLES::FencedFlushes() const
{
    const GLEntryPoints& api = m_GL.EntryPoints();
    return Caps().flushIdleVertexMinimum > 0 && api.glFenceSync != nullptr && api.glClientWaitSync != nullptr &&
           api.glDeleteSync != nullptr;
}

bool GfxDeviceGLES::DriverIdle()
{
    if (!FencedFlushes())
        return false;
    if (m_FlushFence == nullptr)
        return true;
    const GLenum status = m_GL.GL().glClientWaitSync(m_FlushFence, 0, 0);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

void GfxDeviceGLES::FlushToDriver()
{
    m_GL.GL().glFlush();
    m_VerticesSinceFlush = 0;
    if (FencedFlushes())
    {
        ReleaseFlushFence(true);
        m_FlushFence = m_GL.GL().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
}

void GfxDeviceGLES::ReleaseFlushFence(bool deleteName)
{
    for (GLsync* fence : {&m_FlushFence, &m_FrameFence})
    {
        if (*fence != nullptr && deleteName && m_GL.EntryPoints().glDeleteSync != nullptr)
            m_GL.GL().glDeleteSync(*fence);
        *fence = nullptr;
    }
}

// A driver that rasterizes at a flush may keep a frame handed over whole at
// its end without starting it until something waits on it: frames then pile
// up in its queue (tens of megabytes) and are drawn all at once, a stall of
// hundreds of milliseconds. At most one frame stays in flight.
void GfxDeviceGLES::LimitFramesInFlight()
{
    if (!FencedFlushes())
        return;
    if (m_FrameFence != nullptr)
    {
        constexpr GLuint64 kWaitLimitNs = 1000000000ull;
        m_GL.GL().glClientWaitSync(m_FrameFence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitLimitNs);
        m_GL.GL().glDeleteSync(m_FrameFence);
    }
    m_FrameFence = m_GL.GL().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_GL.DrawArrays(topology, 0, vertexCount, instanceCount);
    GfxDevice::DrawNullGeometry(topology, vertexCount, instanceCount);
}
