// Compute programs, random-write targets and memory barriers; the screen
// blitter.
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <string>

struct ComputeProgram
{
    uint32_t program = 0;
};

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_HighestRandomWrite && i < kMaxRandomWriteTargets; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
            m_RandomWriteTextures[i] = 0;
        else
            m_RandomWriteBuffers[i] = 0;
    }
    m_HighestRandomWrite = -1;
}

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!Caps().hasComputeShaders || code == nullptr || size == 0)
        return nullptr;
    const std::string source(reinterpret_cast<const char*>(code), size);
    uint32_t shader = m_GL.CreateShader(kGLStageCompute, source.c_str());
    if (!m_GL.CheckShader(shader))
        return nullptr;
    uint32_t program = m_GL.GL().glCreateProgram();
    m_GL.GL().glAttachShader(program, shader);
    m_GL.LinkProgram(program);
    m_GL.DeleteShader(shader);
    GLint status = 0;
    m_GL.GL().glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != 1)
    {
        // A handle of a deleted program would read as a usable one.
        ErrorString("ERROR: Unable to link compute shader!");
        m_GL.DeleteProgram(program);
        return nullptr;
    }
    ComputeProgram* handle = new ComputeProgram();
    handle->program = program;
    return handle;
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    m_GL.DeleteProgram(program->program);
    delete program;
    program = nullptr;
}

void GfxDeviceGLES::IssuePendingBarriers()
{
    if (m_PendingBarriers == 0)
        return;
    const uint32_t both = m_PendingBarriers & m_WantedBarriers;
    if (both != 0)
    {
        m_GL.GL().glMemoryBarrier(both);
        const EnumTablesGLES& t = m_GL.Tables();
        for (int kind = 0; kind < 13; ++kind)
            if (both & t.memoryBarrier[kind])
                m_LastBarrier[kind] = m_BarrierCounter;
        m_PendingBarriers &= ~both;
    }
    ++m_BarrierCounter;
    m_WantedBarriers = 0x3C2F;
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ)
{
    if (program == nullptr)
        return;
    m_GL.UseProgram(program->program);
    m_Program = nullptr;
    m_WantedBarriers = 0x382C;
    IssuePendingBarriers();
    m_GL.GL().glDispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY),
                                static_cast<GLuint>(groupsZ));
}

// ---- screen blitter -------------------------------------------------------------------------------------
bool ScreenBlitterGLES::Init(GfxDeviceGLES& device, int kind)
{
    if (m_Initialized)
        return m_Program != 0;
    m_Initialized = true;
    CallLayerGLES& gl = device.GetCallLayer();
    static const char* kVertex = "precision mediump float;attribute vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                                 "varying vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                                 "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
    const std::string fragment = std::string("precision mediump float;varying vec2 texCoord;\nuniform sampler2D tex;\n"
                                             "void main()\n{\n    vec4 c = texture2D(tex, texCoord);\n"
                                             "    gl_FragColor = ") +
                                 (kind == 0 ? "vec4(c.rgb, 1.0)" : "c") + ";\n}\n";
    uint32_t vs = gl.CreateShader(kGLStageVertex, kVertex);
    uint32_t fs = gl.CreateShader(kGLStageFragment, fragment.c_str());
    const bool compiled = gl.CheckShader(vs) & gl.CheckShader(fs);
    if (compiled)
    {
        m_Program = gl.CreateProgram(vs, 0, 0, 0, fs);
        gl.GL().glBindAttribLocation(m_Program, 0, "vertex");
        gl.LinkProgram(m_Program);
        if (!gl.CheckProgram(m_Program))
            m_Program = 0;
    }
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    if (m_Program == 0)
        return false;
    m_TexLocation = gl.GL().glGetUniformLocation(m_Program, "tex");
    m_RectLocation = gl.GL().glGetUniformLocation(m_Program, "uvOffsetAndScale");
    const float vertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
    const uint16_t indices[3] = {0, 1, 2};
    m_VertexBuffer = gl.CreateBuffer(kGLBufferArray, sizeof(vertices), vertices, GL_STATIC_DRAW);
    m_IndexBuffer = gl.CreateBuffer(kGLBufferElementArray, sizeof(indices), indices, GL_STATIC_DRAW);
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_Depth = device.CreateDepthState(depth);
    m_Stencil = device.CreateStencilState(GfxStencilState());
    m_Blend = device.CreateBlendState(GfxBlendState());
    GfxRasterState raster;
    raster.cullMode = 0;
    m_Raster = device.CreateRasterState(raster);
    return true;
}

void ScreenBlitterGLES::Draw(GfxDeviceGLES& device, uint32_t textureName, const float rect[4])
{
    if (m_Program == 0)
        return;
    CallLayerGLES& gl = device.GetCallLayer();
    device.BindPendingRenderTarget();
    gl.UseProgram(m_Program);
    device.m_Program = nullptr;
    device.m_ProgramParams = nullptr;
    gl.SetVertexAttribute(0, m_VertexBuffer, kGLAttribFloat, 4, 0, 16, 0);
    for (int location = 1; location < gl.Caps().gles.maxVertexAttribs; ++location)
        gl.DisableVertexAttribute(location);
    gl.BindIndexBuffer(m_IndexBuffer);
    device.BindTextureToUnit(textureName, 2, 0, 4);
    gl.GL().glUniform1i(m_TexLocation, 0);
    gl.GL().glUniform4fv(m_RectLocation, 1, rect);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    gl.DrawElements(kPrimitiveTriangles, nullptr, 3, 0, 1);
    gl.BindIndexBuffer(0);
}

void ScreenBlitterGLES::BlitTexture(GfxDeviceGLES& device, uint32_t textureName)
{
    const float rect[4] = {0, 0, 1, 1};
    Draw(device, textureName, rect);
}

void ScreenBlitterGLES::BlitTextureRect(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, uint32_t textureName,
                                        float x, float y, float width, float height, const RectInt& viewport)
{
    const float rect[4] = {x / static_cast<float>(sourceWidth), y / static_cast<float>(sourceHeight),
                           width / static_cast<float>(sourceWidth), height / static_cast<float>(sourceHeight)};
    const RectInt savedViewport = device.GetViewport();
    const bool scissor = device.IsScissorEnabled();
    const RectInt savedScissor = device.GetScissorRect();
    device.SetViewport(viewport);
    device.DisableScissor();
    Draw(device, textureName, rect);
    device.SetViewport(savedViewport);
    if (scissor)
        device.SetScissorRect(savedScissor);
}

void ScreenBlitterGLES::Release(CallLayerGLES& gl)
{
    gl.DeleteProgram(m_Program);
    m_Program = 0;
    if (m_VertexBuffer != 0)
        gl.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != 0)
        gl.DeleteBuffer(m_IndexBuffer);
    m_VertexBuffer = m_IndexBuffer = 0;
    m_Initialized = false;
}

// ---- compute buffers ------------------------------------------------------------------------------
namespace
{
enum : int
{
    kBarrierCommand = 5,
    kBarrierBufferUpdate = 8,
    kBarrierShaderStorage = 12,
};
enum : uint32_t
{
    kComputeBufferIndirectArguments = 1u << 8,
};
} // namespace

void GfxDeviceGLES::MarkBarrierPending(int kind, uint32_t stamp)
{
    if (m_LastBarrier[kind] < stamp)
        m_PendingBarriers |= m_GL.Tables().memoryBarrier[kind];
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    const size_t size = count * stride;
    if (size == 0)
        return;
    DestroyComputeBuffer(id);
    ComputeBufferGLES& record = m_ComputeBuffers[id];
    record.flags = flags;
    record.storage = GetBufferManagerGLES().AcquireBuffer(size, kBufferCompute);
    const std::vector<uint8_t> zeros(size, 0);
    record.storage->Recreate(size, zeros.data());
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    if (found->second.storage != nullptr)
        found->second.storage->Release();
    m_ComputeBuffers.erase(found);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || data == nullptr || size == 0)
        return;
    ComputeBufferGLES& record = found->second;
    if (record.storage->IsInFlight() || record.storage->GetSize() < size)
    {
        // Rename: the GPU may still read the old storage.
        record.storage->Release();
        record.storage = GetBufferManagerGLES().AcquireBuffer(size, kBufferCompute);
    }
    else if (Caps().hasComputeShaders && m_LastBarrier[kBarrierBufferUpdate] < record.stamp)
    {
        m_GL.GL().glMemoryBarrier(m_GL.Tables().memoryBarrier[kBarrierBufferUpdate]);
        m_LastBarrier[kBarrierBufferUpdate] = m_BarrierCounter++;
    }
    record.storage->Upload(0, size, data);
    record.stamp = m_BarrierCounter;
    MarkBarrierPending(kBarrierBufferUpdate, record.stamp);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* data, size_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || data == nullptr || size == 0)
        return;
    ComputeBufferGLES& record = found->second;
    if (Caps().hasComputeShaders && m_LastBarrier[kBarrierBufferUpdate] < record.stamp)
    {
        m_GL.GL().glMemoryBarrier(m_GL.Tables().memoryBarrier[kBarrierBufferUpdate]);
        m_LastBarrier[kBarrierBufferUpdate] = m_BarrierCounter++;
    }
    size = std::min(size, record.storage->GetSize());
    const void* mapped = record.storage->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(data, mapped, size);
    record.storage->Unmap();
}

void GfxDeviceGLES::BindComputeStorageBuffer(ComputeBufferID id, int binding, bool markWritten)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || !Caps().hasComputeShaders)
        return;
    ComputeBufferGLES& record = found->second;
    m_GL.BindStorageBuffer(binding, record.storage->GetName());
    record.storage->MarkUsed();
    MarkBarrierPending(kBarrierShaderStorage, record.stamp);
    if (record.flags & kComputeBufferIndirectArguments)
        MarkBarrierPending(kBarrierCommand, record.stamp);
    if (markWritten)
    {
        record.stamp = m_BarrierCounter + 1;
        record.storage->MarkWritten();
    }
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset)
{
    auto found = m_ComputeBuffers.find(buffer);
    if (found == m_ComputeBuffers.end() || !Caps().hasDrawIndirect)
        return;
    m_WantedBarriers |= m_GL.Tables().memoryBarrier[kBarrierCommand];
    BeforeDrawCall();
    m_GL.BindDrawIndirectBuffer(found->second.storage->GetName());
    m_GL.DrawArraysIndirect(topology, offset);
    found->second.storage->MarkUsed();
    GfxDevice::DrawNullGeometryIndirect(topology, buffer, offset);
}
