// Compute programs, random-write targets and memory barriers; the screen
// blitter.
#include "core/log/LogAssert.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/ComputeResources.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/objects/ShaderPropertyNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Runs compute shaders on the GL device, tracks which memory barriers their writes call for, and
// draws textures to the screen with a small blitter. The Update and Bind methods bind resources
// and only mark barriers as pending; DispatchComputeProgram then issues those it wants, so binding
// comes before the dispatch. Each buffer or texture carries a stamp of its last write, which is
// compared with m_LastBarrier, the value of m_BarrierCounter at the last barrier of each kind.
// Buffer storage comes from the shared buffer manager and is swapped for fresh storage when the
// GPU may still be reading it.
struct ComputeProgram
{
    uint32_t program = 0;
};

// A slot holds either a texture or a buffer, so setting one zeroes the other.
// ClearRandomWriteTargets depends on this.
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    VELTO_FAIL_IF_MODE(index < 0 || index >= kMaxRandomWriteTargets, "Random write target index out of bounds",
                       kLogModeWarning, 0);
    // The highest slot in use, inclusive, bounds the loop that clears the targets; slots above it
    // have not been set since the last clear.
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    VELTO_FAIL_IF_MODE(index < 0 || index >= kMaxRandomWriteTargets, "Random write target index out of bounds",
                       kLogModeWarning, 0);
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_HighestRandomWrite && i < kMaxRandomWriteTargets; ++i)
    {
        // At most one of the two is set per slot, so clearing the one that is non-zero empties the
        // slot.
        if (m_RandomWriteTextures[i] != 0)
            m_RandomWriteTextures[i] = 0;
        else
            m_RandomWriteBuffers[i] = 0;
    }
    // With -1 the loop above does nothing until a target is set again.
    m_HighestRandomWrite = -1;
}

// Compiles and links GLSL source text into a handle the caller owns and gives back through
// DestroyComputeProgram. The result is null without compute support, for empty code, and when
// compiling or linking fails.
ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!Caps().hasComputeShaders || code == nullptr || size == 0)
        return nullptr;
    // The code comes as pointer and length, with no terminator promised, while CreateShader takes
    // a C string. The copy supplies the terminator.
    const std::string source(reinterpret_cast<const char*>(code), size);
    uint32_t shader = m_GL.CreateShader(kGLStageCompute, source.c_str());
    if (!m_GL.CheckShader(shader))
        return nullptr;
    uint32_t program = m_GL.GL().glCreateProgram();
    m_GL.GL().glAttachShader(program, shader);
    m_GL.LinkProgram(program);
    // The program holds its linked code and its link status itself, so the shader can go before
    // the status is read.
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

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    m_GL.DeleteProgram(program->program);
    delete program;
    program = nullptr;
}

// Sets one uniform, or an array of them, through the glProgramUniform calls, which name the
// program directly and leave the bound program alone. param.type picks how the data is read: 0 as
// floats, 1 as signed and 2 as unsigned integers; other types set nothing.
void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformGLES& param, size_t byteSize,
                                      const void* data)
{
    if (program == nullptr || data == nullptr)
        return;
    // Sizes are compared in 4-byte elements. A 4 by 4 matrix array of length 2 expects 4 * 4 * 2 =
    // 32 elements, which is 128 bytes; a trailing part of an element is rounded away.
    const int expected = param.rows * param.columns * param.arraySize;
    const int given = static_cast<int>(byteSize / 4);
    char message[160];
    if (given > expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess "
                      "data is being discarded.",
                      given, expected);
        WarningString(static_cast<const char*>(message));
    }
    VELTO_FAIL_IF(given < expected, "ComputeShader: Trying to set uniform with " + std::to_string(given) +
                                        " elements whereas " + std::to_string(expected) +
                                        " were expected. Could not set uniform.");
    const GLEntryPoints& gl = m_GL.GL();
    const GLuint name = program->program;
    const GLint location = param.location;
    // The count comes from the parameter and not from byteSize, so GL reads just the expected
    // elements. This is how excess data gets discarded.
    const GLsizei count = param.arraySize;
    const float* f = static_cast<const float*>(data);
    const GLint* i = static_cast<const GLint*>(data);
    const GLuint* u = static_cast<const GLuint*>(data);
    const int rows = param.rows, columns = param.columns;
    if (param.type == 0 && rows == 1)
    {
        switch (columns)
        {
            case 1:
                gl.glProgramUniform1fv(name, location, count, f);
                break;
            case 2:
                gl.glProgramUniform2fv(name, location, count, f);
                break;
            case 3:
                gl.glProgramUniform3fv(name, location, count, f);
                break;
            case 4:
                gl.glProgramUniform4fv(name, location, count, f);
                break;
            default:
                break;
        }
        return;
    }
    if (param.type == 0)
    {
        // Packs the shape into two decimal digits for the switch: 3 rows and 4 columns give 34,
        // which selects the 3x4 call. The digits follow the GL function's suffix.
        const int shape = rows * 10 + columns;
        switch (shape)
        {
            case 22:
                gl.glProgramUniformMatrix2fv(name, location, count, GL_FALSE, f);
                break;
            case 23:
                gl.glProgramUniformMatrix2x3fv(name, location, count, GL_FALSE, f);
                break;
            case 24:
                gl.glProgramUniformMatrix2x4fv(name, location, count, GL_FALSE, f);
                break;
            case 32:
                gl.glProgramUniformMatrix3x2fv(name, location, count, GL_FALSE, f);
                break;
            case 33:
                gl.glProgramUniformMatrix3fv(name, location, count, GL_FALSE, f);
                break;
            case 34:
                gl.glProgramUniformMatrix3x4fv(name, location, count, GL_FALSE, f);
                break;
            case 42:
                gl.glProgramUniformMatrix4x2fv(name, location, count, GL_FALSE, f);
                break;
            case 43:
                gl.glProgramUniformMatrix4x3fv(name, location, count, GL_FALSE, f);
                break;
            case 44:
                gl.glProgramUniformMatrix4fv(name, location, count, GL_FALSE, f);
                break;
            default:
                break; // a column of rows has no adapter
        }
        return;
    }
    // GL has no integer matrix uniforms, so integer data with more than one row is dropped here.
    if (rows != 1)
        return;
    if (param.type == 1)
    {
        switch (columns)
        {
            case 1:
                gl.glProgramUniform1iv(name, location, count, i);
                break;
            case 2:
                gl.glProgramUniform2iv(name, location, count, i);
                break;
            case 3:
                gl.glProgramUniform3iv(name, location, count, i);
                break;
            case 4:
                gl.glProgramUniform4iv(name, location, count, i);
                break;
            default:
                break;
        }
    }
    else if (param.type == 2)
    {
        switch (columns)
        {
            case 1:
                gl.glProgramUniform1uiv(name, location, count, u);
                break;
            case 2:
                gl.glProgramUniform2uiv(name, location, count, u);
                break;
            case 3:
                gl.glProgramUniform3uiv(name, location, count, u);
                break;
            case 4:
                gl.glProgramUniform4uiv(name, location, count, u);
                break;
            default:
                break;
        }
    }
}

// Issues the barriers that are both pending and wanted in one glMemoryBarrier call. Pending bits
// that are not wanted stay pending for a later call. With nothing pending, neither the counter nor
// the wanted mask changes.
void GfxDeviceGLES::IssuePendingBarriers()
{
    if (m_PendingBarriers == 0)
        return;
    const uint32_t both = m_PendingBarriers & m_WantedBarriers;
    if (both != 0)
    {
        m_GL.GL().glMemoryBarrier(both);
        const EnumTablesGLES& t = m_GL.Tables();
        // Kinds are indices into the barrier table and m_LastBarrier, 0 to 12, while the mask
        // holds GL bits. Each kind whose bit was issued records the current counter value.
        for (int kind = 0; kind < 13; ++kind)
            if (both & t.memoryBarrier[kind])
                m_LastBarrier[kind] = m_BarrierCounter;
        m_PendingBarriers &= ~both;
    }
    // Stepping the counter after recording it keeps later stamps above the barriers just issued.
    // It also catches up with resources bound for writing, which were stamped one ahead: with the
    // counter at 7 they carry 8, the barrier records 7, and the counter becomes 8.
    ++m_BarrierCounter;
    // Puts back the default mask, so that a narrower or wider choice made for one dispatch or draw
    // does not carry over to the next.
    m_WantedBarriers = 0x3C2F;
}

// Runs the program with whatever is bound at this point. The pending barriers are issued between
// binding and dispatch, so that this dispatch sees the writes of earlier ones.
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int groupsX, int groupsY, int groupsZ)
{
    if (program == nullptr)
        return;
    m_GL.UseProgram(program->program);
    // GL now has the compute program in use, so the graphics program recorded here no longer
    // matches and is forgotten.
    m_Program = nullptr;
    // Replaces the wanted mask for this dispatch; pending bits outside it wait for a later call.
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
    // Set before the work starts, so a failed build is not tried again on each call; later calls
    // just report whether there is a program. Release clears it.
    m_Initialized = true;
    CallLayerGLES& gl = device.GetCallLayer();
    static const char* kVertex =
        "precision mediump float;attribute vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
        "varying vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
        "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
    const std::string fragment = std::string("precision mediump float;varying vec2 texCoord;\nuniform sampler2D tex;\n"
                                             "void main()\n{\n    vec4 c = texture2D(tex, texCoord);\n"
                                             "    gl_FragColor = ") +
                                 (kind == 0 ? "vec4(c.rgb, 1.0)" : "c") + ";\n}\n";
    uint32_t vs = gl.CreateShader(kGLStageVertex, kVertex);
    uint32_t fs = gl.CreateShader(kGLStageFragment, fragment.c_str());
    // The single & makes both checks run, so the fragment shader is checked even when the vertex
    // shader has failed.
    const bool compiled = gl.CheckShader(vs) & gl.CheckShader(fs);
    if (compiled)
    {
        m_Program = gl.CreateProgram(vs, 0, 0, 0, fs);
        // GL applies attribute bindings at link time, so this has to come before LinkProgram. Draw
        // feeds its vertices to location 0.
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
    // One triangle larger than the screen, each vertex being x, y, u, v. Clipping leaves the
    // square from -1 to 1, and halfway along the edges, at x = 1 or y = 1, the texture coordinate
    // is 1. So the visible part spans 0 to 1 without a diagonal seam.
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

// Draws the texture over the current viewport. rect holds the offset in its first two values and
// the scale in the last two, both in texture coordinates. It leaves the blitter's program and
// render states set on the device, and does nothing if Init found no usable program.
void ScreenBlitterGLES::Draw(GfxDeviceGLES& device, uint32_t textureName, const float rect[4])
{
    if (m_Program == 0)
        return;
    CallLayerGLES& gl = device.GetCallLayer();
    // The draw must land in the target that was last asked for, so a pending switch is carried out
    // first.
    device.BindPendingRenderTarget();
    gl.UseProgram(m_Program);
    // The device's record of program and parameters is dropped, since the blitter bound its own
    // program behind it.
    device.m_Program = nullptr;
    device.m_ProgramParams = nullptr;
    gl.SetVertexAttribute(0, m_VertexBuffer, kGLAttribFloat, 4, 0, 16, 0);
    // Only location 0 is used here. Arrays left enabled by earlier draws would still be fetched
    // from their own buffers.
    for (int location = 1; location < gl.Caps().gles.maxVertexAttribs; ++location)
        gl.DisableVertexAttribute(location);
    gl.BindIndexBuffer(m_IndexBuffer);
    // The texture goes to unit 0, which is the value the sampler uniform gets next. glUniform
    // calls act on the program in use, so they must follow UseProgram.
    device.BindTextureToUnit(textureName, 2, 0, 4);
    gl.GL().glUniform1i(m_TexLocation, 0);
    gl.GL().glUniform4fv(m_RectLocation, 1, rect);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    // The null pointer is an offset of zero into the bound index buffer, not client memory.
    gl.DrawElements(kPrimitiveTriangles, nullptr, 3, 0, 1);
    gl.BindIndexBuffer(0);
}

// Offset 0 and scale 1 show the whole texture in the viewport the caller has set.
void ScreenBlitterGLES::BlitTexture(GfxDeviceGLES& device, uint32_t textureName)
{
    const float rect[4] = {0, 0, 1, 1};
    Draw(device, textureName, rect);
}

// Draws a pixel rectangle of the source into the given viewport, then puts back the viewport and
// scissor. The source width and height must not be zero, as they are divided by.
void ScreenBlitterGLES::BlitTextureRect(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, uint32_t textureName,
                                        float x, float y, float width, float height, const RectInt& viewport)
{
    // Turns pixels into texture coordinates. For a 200 by 100 source, the rectangle at 50, 25 of
    // size 100 by 50 becomes offset 0.25, 0.25 and scale 0.5, 0.5, so sampling runs from 0.25 to
    // 0.75.
    const float rect[4] = {x / static_cast<float>(sourceWidth), y / static_cast<float>(sourceHeight),
                           width / static_cast<float>(sourceWidth), height / static_cast<float>(sourceHeight)};
    const RectInt savedViewport = device.GetViewport();
    const bool scissor = device.IsScissorEnabled();
    const RectInt savedScissor = device.GetScissorRect();
    device.SetViewport(viewport);
    // A scissor rectangle left from earlier drawing could cut off part of the target viewport.
    device.DisableScissor();
    Draw(device, textureName, rect);
    device.SetViewport(savedViewport);
    // The rectangle is set again only if the scissor was on; otherwise it stays disabled.
    if (scissor)
        device.SetScissorRect(savedScissor);
}

// Deletes the GL objects and resets the flag, so that Init can build them again.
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
// Barrier kinds: indices into the memoryBarrier table and m_LastBarrier, not GL bits.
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
// Room for 256 counters of four bytes in each slot's buffer.
constexpr size_t kCounterBufferBytesGLES = 1024;
} // namespace

// Marks a barrier as pending if the resource was written after the last barrier of this kind. With
// the last barrier at 4, a stamp of 5 needs one and a stamp of 4 does not. Nothing reaches GL
// until IssuePendingBarriers runs.
void GfxDeviceGLES::MarkBarrierPending(int kind, uint32_t stamp)
{
    if (m_LastBarrier[kind] < stamp)
        m_PendingBarriers |= m_GL.Tables().memoryBarrier[kind];
}

// The immediate form of MarkBarrierPending, for CPU access and copies that happen right away
// rather than at the next dispatch or draw.
void GfxDeviceGLES::IssueBarrierIfNeeded(int kind, uint32_t stamp)
{
    if (m_LastBarrier[kind] >= stamp)
        return;
    const uint32_t bit = m_GL.Tables().memoryBarrier[kind];
    m_GL.GL().glMemoryBarrier(bit);
    // Records the old counter value and then steps it, so a write stamped from now on compares as
    // newer than this barrier.
    m_LastBarrier[kind] = m_BarrierCounter++;
    // The barrier just issued also covers what was pending for this kind.
    m_PendingBarriers &= ~bit;
}

// Creates zero-filled storage of count * stride bytes under the id, replacing a buffer that
// already has it. A size of zero returns before that, leaving an existing buffer in place.
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    const size_t size = count * stride;
    if (size == 0)
        return;
    DestroyComputeBuffer(id);
    ComputeBufferGLES& record = m_ComputeBuffers[id];
    record.flags = flags;
    record.storage = GetBufferManagerGLES().AcquireBuffer(size, kBufferCompute);
    // The zeros give the buffer defined contents for shaders that read it before writing. They
    // take a temporary CPU copy as large as the buffer.
    const std::vector<uint8_t> zeros(size, 0);
    record.storage->Recreate(size, zeros.data());
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    // The storage goes back through Release before the record that points to it is erased.
    if (found->second.storage != nullptr)
        found->second.storage->Release();
    m_ComputeBuffers.erase(found);
}

// Writes size bytes from the start of the buffer. Storage that is in flight or too small is
// replaced instead of waited for.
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
    else if (Caps().hasComputeShaders)
        IssueBarrierIfNeeded(kBarrierBufferUpdate, record.stamp);
    record.storage->Upload(0, size, data);
    // The counter is already past the recorded barriers, so this stamp makes later uses of the
    // buffer ask for one.
    record.stamp = m_BarrierCounter;
    MarkBarrierPending(kBarrierBufferUpdate, record.stamp);
}

// Copies buffer contents back to the CPU. The barrier comes before the mapping so that shader
// writes are visible in it, and mapping for reading can make the CPU wait for the GPU. The
// destination stays untouched if mapping fails.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* data, size_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || data == nullptr || size == 0)
        return;
    ComputeBufferGLES& record = found->second;
    if (Caps().hasComputeShaders)
        IssueBarrierIfNeeded(kBarrierBufferUpdate, record.stamp);
    // A request larger than the buffer is cut short; the rest of the caller's memory is not
    // written.
    size = std::min(size, record.storage->GetSize());
    const void* mapped = record.storage->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(data, mapped, size);
    record.storage->Unmap();
}

// Binds a buffer for shader access and, if a counter slot is given, the counter that goes with it.
// Barriers are only marked here and are issued at the dispatch.
void GfxDeviceGLES::BindComputeStorageBuffer(ComputeBufferID id, int binding, bool markWritten, int counterSlot,
                                             int counterOffset, bool resetCounter, bool markUsed)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || !Caps().hasComputeShaders)
        return;
    ComputeBufferGLES& record = found->second;
    m_GL.BindStorageBuffer(binding, record.storage->GetName());
    if (markUsed)
        record.storage->MarkUsed();
    // Compares the stamp of the previous write, so it has to run before markWritten replaces the
    // stamp.
    MarkBarrierPending(kBarrierShaderStorage, record.stamp);
    if (record.flags & kComputeBufferIndirectArguments)
        MarkBarrierPending(kBarrierCommand, record.stamp);
    if (markWritten)
    {
        // The write happens in the coming dispatch, after its barriers. One ahead of the counter
        // keeps the stamp newer than a barrier that dispatch records: at counter 7 the barrier
        // stores 7 and the stamp is 8, so the next binding asks for a new barrier.
        record.stamp = m_BarrierCounter + 1;
        record.storage->MarkWritten();
    }
    // A slot of -1 means the buffer has no counter, and the storage binding above still stands.
    // Slots run from 0 to 7, and the four bytes must fit into the 1024, so the last valid offset
    // is 1020.
    if (counterSlot < 0 || counterSlot >= 8 || counterOffset < 0 ||
        static_cast<size_t>(counterOffset) + 4 > kCounterBufferBytesGLES)
        return;
    // Remembered so that CopyComputeBufferCount can find the counter later.
    record.counterSlot = counterSlot;
    record.counterOffset = counterOffset;
    // There is one counter buffer per slot, shared by the storage buffers that use different
    // offsets in it. It is created zeroed on first use.
    DataBufferGLES*& counter = m_CounterBuffers[counterSlot];
    if (counter == nullptr)
    {
        counter = GetBufferManagerGLES().AcquireBuffer(kCounterBufferBytesGLES, kBufferCounter);
        const std::vector<uint8_t> zeros(kCounterBufferBytesGLES, 0);
        counter->Recreate(kCounterBufferBytesGLES, zeros.data());
    }
    // Clears only this buffer's four bytes, because other counters may live in the same slot.
    if (resetCounter)
    {
        void* mapped = counter->Map(static_cast<size_t>(counterOffset), 4, GL_MAP_WRITE_BIT);
        if (mapped != nullptr)
        {
            std::memset(mapped, 0, 4);
            counter->Unmap();
        }
    }
    m_GL.BindAtomicCounterBuffer(counterSlot, counter->GetName());
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset)
{
    auto found = m_ComputeBuffers.find(buffer);
    if (found == m_ComputeBuffers.end() || !Caps().hasDrawIndirect)
        return;
    // Adds the command barrier to what is wanted, so that arguments a compute shader wrote are
    // visible when GL reads them as draw commands. BindComputeStorageBuffer marks that kind for
    // buffers flagged as indirect arguments.
    m_WantedBarriers |= m_GL.Tables().memoryBarrier[kBarrierCommand];
    BeforeDrawCall();
    m_GL.BindDrawIndirectBuffer(found->second.storage->GetName());
    m_GL.DrawArraysIndirect(topology, offset);
    found->second.storage->MarkUsed();
    GfxDevice::DrawNullGeometryIndirect(topology, buffer, offset);
}

// ---- counters, constant buffers, resources ------------------------------------------------------------------
namespace
{
enum : int
{
    kBarrierTextureFetch = 3,
    kBarrierImageAccess = 4,
    kBarrierAtomicCounter = 11,
};

std::string NameOfProperty(int index)
{
    return FastPropertyName::GetName(index);
}
} // namespace

// Releases the counter and constant buffers, either for good or after a lost context. In the
// second case each constant buffer is replaced in its slot, so handles given out earlier stay
// valid, though the contents must be uploaded again.
void GfxDeviceGLES::ReleaseComputeResources(bool contextLost)
{
    auto renew = [contextLost](DataBufferGLES*& buffer)
    {
        if (buffer == nullptr)
            return;
        // Size and usage are read before the release, as the replacement is acquired from them.
        const size_t size = buffer->GetSize();
        const int usage = buffer->GetUsageClass();
        // GL names die with their context, so the buffer drops its name before it goes back to the
        // manager.
        if (contextLost)
            buffer->Forget();
        buffer->Release();
        buffer = contextLost ? GetBufferManagerGLES().AcquireBuffer(size, usage) : nullptr;
    };
    for (DataBufferGLES*& counter : m_CounterBuffers)
    {
        // Counters start from zero again with the next binding.
        if (counter != nullptr && contextLost)
            counter->Forget();
        if (counter != nullptr)
            counter->Release();
        counter = nullptr;
    }
    for (DataBufferGLES*& buffer : m_ComputeConstantBuffers)
        renew(buffer);
    // Emptying the list makes all earlier handles resolve to null.
    if (!contextLost)
        m_ComputeConstantBuffers.clear();
}

// Returns the format itself if it can be bound to an image unit, or 0 if not;
// BindRandomWriteTexture uses the 0 as its test.
uint32_t GfxDeviceGLES::ImageUnitFormat(uint32_t internal) const
{
    // The formats ES 3.1 allows on image units; desktop levels add the
    // two-channel ones.
    switch (internal)
    {
        case GL_RGBA8:
        case GL_RGBA16F:
        case GL_RGBA32F:
        case GL_R32F:
        case GL_RGBA32I:
        case GL_R32I:
        case GL_RGBA8UI:
        case GL_R32UI:
            return internal;
        // Besides the two-channel formats, this desktop-only group holds R16F, R8 and RGB10_A2.
        case GL_RG32F:
        case GL_RG16F:
        case GL_R16F:
        case GL_RG32I:
        case GL_R8:
        case GL_RGB10_A2:
            return Caps().isDesktopContext ? internal : 0;
        default:
            return 0;
    }
}

void GfxDeviceGLES::BindRandomWriteTexture(TextureID texture, int unit)
{
    if (texture == 0)
        return;
    TextureGLES* record = FindTexture(texture);
    const uint32_t format = record != nullptr ? ImageUnitFormat(record->renderInternalFormat) : 0;
    VELTO_FAIL_IF_MODE(record == nullptr || record->name == 0 || format == 0,
                       "Bad render texture format for random writes: Not supported as GL image unit format.",
                       kLogModeWarning, 0);
    // The earlier write is checked first, then the texture is stamped one ahead of the counter for
    // the coming dispatch, as with storage buffers.
    MarkBarrierPending(kBarrierImageAccess, record->writeStamp);
    record->writeStamp = m_BarrierCounter + 1;
    // Anything but a plain 2D texture is bound with all its layers, so the shader can address
    // slices or faces. Only mip level 0 is bound, for writing only.
    const GLboolean layered = record->dimension != 2 ? GL_TRUE : GL_FALSE;
    m_GL.GL().glBindImageTexture(static_cast<GLuint>(unit), record->name, 0, layered, 0, GL_WRITE_ONLY, format);
}

// Copies the four-byte counter of the source into the destination at a byte offset, for instance
// into the arguments of an indirect draw. In a 16-byte destination, offset 12 is the last that
// fits.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID sourceID, ComputeBufferID destinationID, uint32_t offset)
{
    auto source = m_ComputeBuffers.find(sourceID), destination = m_ComputeBuffers.find(destinationID);
    if (source == m_ComputeBuffers.end() || destination == m_ComputeBuffers.end() || !Caps().hasComputeShaders)
        return;
    const ComputeBufferGLES& from = source->second;
    DataBufferGLES* counter = GetCounterBuffer(from.counterSlot);
    // Only a buffer bound with a counter has one.
    if (counter == nullptr || destination->second.storage->GetSize() < offset + 4u)
        return;
    // The copy runs at once, so earlier writes to the counter and to both buffers must be made
    // visible now. Calls already covered by a barrier cost nothing.
    IssueBarrierIfNeeded(kBarrierBufferUpdate, from.stamp);
    IssueBarrierIfNeeded(kBarrierAtomicCounter, from.stamp);
    IssueBarrierIfNeeded(kBarrierBufferUpdate, destination->second.stamp);
    destination->second.storage->CopyFrom(*counter, static_cast<size_t>(from.counterOffset), offset, 4);
    destination->second.stamp = m_BarrierCounter;
}

// Handles are slot index plus one, which leaves 0 for no buffer. Handles out of range and emptied
// slots give null.
DataBufferGLES* GfxDeviceGLES::GetComputeConstantBuffer(uint32_t handle) const
{
    return handle != 0 && handle <= m_ComputeConstantBuffers.size() ? m_ComputeConstantBuffers[handle - 1] : nullptr;
}

// Acquires one buffer per size and returns a handle for each. A size of zero, or missing compute
// support, yields handle 0. Contents come later from UpdateComputeConstantBuffers.
void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, uint32_t* outHandles)
{
    if (outHandles == nullptr || sizes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        outHandles[i] = 0;
        if (!Caps().hasComputeShaders || sizes[i] == 0)
            continue;
        DataBufferGLES* buffer = GetBufferManagerGLES().AcquireBuffer(sizes[i], kBufferComputeConstant);
        // Emptied slots are used again before the list grows. With slots A, empty, B the new
        // buffer takes index 1 and gets handle 2, so a handle may name a new buffer after its old
        // one was destroyed.
        auto freeSlot = std::find(m_ComputeConstantBuffers.begin(), m_ComputeConstantBuffers.end(), nullptr);
        if (freeSlot == m_ComputeConstantBuffers.end())
            freeSlot = m_ComputeConstantBuffers.insert(m_ComputeConstantBuffers.end(), nullptr);
        *freeSlot = buffer;
        outHandles[i] = static_cast<uint32_t>(freeSlot - m_ComputeConstantBuffers.begin()) + 1;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, uint32_t* handles)
{
    if (handles == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (DataBufferGLES* buffer = GetComputeConstantBuffer(handles[i]))
        {
            buffer->Release();
            // The slot is emptied, not erased, because erasing would shift the buffers behind it
            // and change what their handles mean.
            m_ComputeConstantBuffers[handles[i] - 1] = nullptr;
        }
        handles[i] = 0;
    }
}

// Uploads the constant buffers marked dirty and binds them all to their binding points, dirty or
// not. A dirty mask of 5 uploads buffers 0 and 2 and only binds buffer 1.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const uint32_t* handles, const void* bindings)
{
    const auto* update = static_cast<const ComputeConstantBufferUpdate*>(bindings);
    if (handles == nullptr || update == nullptr || update->sizes == nullptr || update->bindingPoints == nullptr ||
        !Caps().hasComputeShaders)
        return;
    // The dirty mask is tested with a 32-bit shift, which is undefined from 32 on.
    for (int i = 0; i < count && i < 32; ++i)
    {
        // A negative binding point leaves the buffer out of this update.
        if (update->bindingPoints[i] < 0 || GetComputeConstantBuffer(handles[i]) == nullptr)
            continue;
        // A reference to the slot, so that replacing the buffer below also changes what the handle
        // resolves to.
        DataBufferGLES*& buffer = m_ComputeConstantBuffers[handles[i] - 1];
        if ((update->dirtyMask & (1u << i)) && update->data != nullptr && update->offsets != nullptr)
        {
            const size_t size = std::min<size_t>(update->sizes[i], buffer->GetSize());
            if (buffer->IsInFlight())
            {
                // The GPU may still read it: write a fresh one.
                const size_t capacity = buffer->GetSize();
                buffer->Release();
                buffer = GetBufferManagerGLES().AcquireBuffer(capacity, kBufferComputeConstant);
            }
            buffer->Upload(0, size, update->data + update->offsets[i]);
        }
        m_GL.BindUniformBuffer(update->bindingPoints[i], buffer->GetName());
        buffer->MarkUsed();
    }
}

// Binds everything a kernel uses: sampled textures, buffers it reads, then its random-write
// targets. Run it before DispatchComputeProgram, which issues the barriers marked here.
void GfxDeviceGLES::UpdateComputeResources(const void* bindings)
{
    const auto* b = static_cast<const ComputeResourceBindings*>(bindings);
    if (b == nullptr || !Caps().hasComputeShaders)
        return;
    for (int i = 0; i < b->textureCount; ++i)
    {
        TextureGLES* record = b->textures[i] != 0 ? FindTexture(b->textures[i]) : nullptr;
        if (record == nullptr)
            continue;
        MarkBarrierPending(kBarrierTextureFetch, record->writeStamp);
        BindTextureToUnit(record->name, record->dimension, b->textureUnits[i],
                          b->samplerPresets != nullptr ? b->samplerPresets[i] : 4);
    }
    // Read bindings come before write bindings. Binding for writing moves the stamp ahead, and a
    // buffer bound both ways would then look newly written to its own read binding.
    for (int i = 0; i < b->bufferCount; ++i)
        BindComputeStorageBuffer(b->buffers[i], b->bufferBindings[i], false,
                                 b->bufferCounterSlots != nullptr ? b->bufferCounterSlots[i] : -1,
                                 b->bufferCounterOffsets != nullptr ? b->bufferCounterOffsets[i] : 0, false, true);
    for (int i = 0; i < b->randomWriteCount; ++i)
    {
        const uint32_t binding = b->randomWriteBindings[i];
        // One flag bit in the binding tells images from buffers; the remaining bits are the image
        // unit.
        if (binding & kComputeBindingIsImage)
            BindRandomWriteTexture(b->randomWriteTextures[i], static_cast<int>(binding & ~kComputeBindingIsImage));
        else
            BindComputeStorageBuffer(b->randomWriteBuffers[i], static_cast<int>(binding), true,
                                     b->randomWriteCounterSlots != nullptr ? b->randomWriteCounterSlots[i] : -1,
                                     b->randomWriteCounterOffsets != nullptr ? b->randomWriteCounterOffsets[i] : 0,
                                     false, true);
    }
}

// Reflects the linked program and fills the kernel's tables. A first resolve builds the lists; an
// update keeps them and matches entries by name to refresh their bindings. Constant buffers are
// listed anew in both cases.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, void* tablesPointer)
{
    auto* tables = static_cast<ComputeResourceTables*>(tablesPointer);
    if (program == nullptr || tables == nullptr || tables->kernel == nullptr || !Caps().hasComputeShaders)
        return;
    ComputeKernelResources& kernel = *tables->kernel;
    const bool update = tables->update;
    if (!update)
    {
        kernel.images.clear();
        kernel.imageKinds.clear();
        kernel.buffers.clear();
        kernel.randomWriteBuffers.clear();
    }
    kernel.constantBuffers.clear();

    m_Program = nullptr;
    m_ProgramParams = nullptr;
    GpuProgramParamSet params;
    ReflectGLSLProgramGLES(program->program, false, params);

    if (tables->textures != nullptr)
        for (const GpuProgramParamSet::TextureParam& t : params.GetTextureParams())
            tables->textures->push_back({NameOfProperty(t.name), t.textureIndex, t.dimension});

    for (const GpuProgramParamSet::ConstantBuffer& cb : params.GetConstantBuffers())
    {
        const std::string name = NameOfProperty(cb.name);
        if (tables->layouts != nullptr)
        {
            // Layouts are shared by name, so a constant buffer that is already listed is not added
            // twice.
            auto layout = std::find_if(tables->layouts->begin(), tables->layouts->end(),
                                       [&name](const ComputeConstantBufferLayout& l) { return l.name == name; });
            if (layout == tables->layouts->end())
            {
                tables->layouts->push_back({});
                // push_back may move the elements, so the iterator is taken again.
                layout = tables->layouts->end() - 1;
                layout->name = name;
                layout->size = cb.size;
            }
            // Members are filled in only once; a layout that already has them keeps them.
            if (layout->members.empty())
                for (const GpuProgramParamSet::ValueParam& v : cb.params)
                {
                    ComputeConstantBufferLayout::Member m;
                    m.name = NameOfProperty(v.name);
                    m.offset = v.index;
                    m.type = v.type == 1 ? 1 : v.type == 5 ? 2 : 0;
                    m.rows = v.rows;
                    m.columns = v.columns;
                    // A value that is not an array counts as an array of one, which keeps element
                    // counts above zero.
                    m.arraySize = std::max(1, v.arraySize);
                    layout->members.push_back(std::move(m));
                }
        }
        kernel.constantBuffers.push_back({name, cb.bindIndex});
    }

    for (const GpuProgramParamSet::BufferParam& bp : params.GetBufferParams())
    {
        ComputeKernelResources::Buffer entry{NameOfProperty(bp.name), bp.bindIndex, bp.extra0, bp.extra1};
        if (!update)
        {
            kernel.buffers.push_back(std::move(entry));
            continue;
        }
        // Generic because it searches two lists with different element types.
        auto same = [&entry](const auto& e) { return e.name == entry.name; };
        auto found = std::find_if(kernel.buffers.begin(), kernel.buffers.end(), same);
        if (found != kernel.buffers.end())
        {
            found->binding = entry.binding;
            // A negative slot means the reflection gave no counter, and the entry then keeps the
            // one it had.
            if (entry.counterSlot >= 0)
            {
                found->counterSlot = entry.counterSlot;
                found->counterOffset = entry.counterOffset;
            }
        }
        else
        {
            auto written = std::find_if(kernel.randomWriteBuffers.begin(), kernel.randomWriteBuffers.end(), same);
            if (written != kernel.randomWriteBuffers.end())
                written->binding = entry.binding;
        }
    }
    // Storage blocks are the program's random-write buffers too: appended,
    // or on an update given their new binding.
    for (const GpuProgramParamSet::BufferParam& bp : params.GetBufferParams())
    {
        if (bp.name == -1)
            continue;
        ComputeKernelResources::Named entry{NameOfProperty(bp.name), bp.bindIndex};
        auto written = std::find_if(kernel.randomWriteBuffers.begin(), kernel.randomWriteBuffers.end(),
                                    [&entry](const ComputeKernelResources::Named& e) { return e.name == entry.name; });
        // On a first resolve a storage block ends up both here and in kernel.buffers. On an
        // update, unknown names are not added, and entries the program no longer has stay with
        // their old binding.
        if (!update)
            kernel.randomWriteBuffers.push_back(std::move(entry));
        else if (written != kernel.randomWriteBuffers.end())
            written->binding = entry.binding;
    }

    const size_t imageCount = GetImageParamCountGLES(params);
    if (!update)
    {
        for (size_t i = 0; i < imageCount; ++i)
        {
            int name = 0, unit = 0;
            GetImageParamGLES(params, i, &name, &unit);
            kernel.images.push_back({NameOfProperty(name), unit});
            // images and imageKinds run in parallel, one kind for each image at the same index.
            kernel.imageKinds.push_back(4);
        }
        return;
    }
    // From the end, so that removing keeps the walk valid.
    for (size_t k = kernel.images.size(); k-- > 0;)
    {
        bool present = false;
        for (size_t i = 0; i < imageCount && !present; ++i)
        {
            int name = 0, unit = 0;
            GetImageParamGLES(params, i, &name, &unit);
            if (NameOfProperty(name) == kernel.images[k].name)
            {
                kernel.images[k].binding = unit;
                present = true;
            }
        }
        if (!present)
        {
            // Unlike buffers, images missing from the program are removed. Both lists lose the
            // same index, or the kinds behind it would belong to the wrong images.
            kernel.images.erase(kernel.images.begin() + static_cast<std::ptrdiff_t>(k));
            if (k < kernel.imageKinds.size())
                kernel.imageKinds.erase(kernel.imageKinds.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}
