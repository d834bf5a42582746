/*
 * Takes the place of a graphics device without drawing anything. Most overridden calls are noted
 * by name with their arguments printed as text, and tests then search that log. Beside the log it
 * keeps the state that callers read back, such as matrices, targets and scissor, and real memory
 * behind buffers and dynamic chunks so that writes can be inspected. A property block set on the
 * device waits until the next draw, through DrawBuffers or DrawChunk, takes it. Turning
 * recordCalls off stops the log and the copied draws, but the state, the counters and the buffers
 * still work.
 */
#include "tests/support/RecordingGfxDevice.h"

#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GpuProgramParamSet.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace velto::test
{
// Hands out the same two arrays for every request. A new chunk therefore overwrites the previous
// one's contents, and may move the memory its pointers refer to.
bool RecordingDynamicVBO::GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                                   GfxPrimitiveType topology)
{
    // Counted before the failure check, so refused requests are included. A refused request leaves
    // the caller's chunk untouched.
    ++requests;
    if (failRequests)
        return false;
    const size_t bytes = static_cast<size_t>(stride) * maxVertices;
    // The arrays only grow and are not cleared between requests, so a chunk may start out holding
    // an earlier one's data.
    if (m_Vertices.size() < bytes)
        m_Vertices.resize(bytes);
    if (m_Indices.size() < maxIndices)
        m_Indices.resize(maxIndices);
    chunk.stride = stride;
    chunk.vertices = m_Vertices.data();
    // Null rather than a pointer to unused memory, so that DrawChunk can tell a chunk without
    // indices.
    chunk.indices = maxIndices != 0 ? m_Indices.data() : nullptr;
    chunk.topology = topology;
    chunk.vertexCount = maxVertices;
    chunk.indexCount = maxIndices;
    // Copied now because ReleaseChunk later lowers the counts in the caller's chunk; this copy
    // keeps the sizes asked for.
    lastRequest = chunk;
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices)
{
    ++releases;
    // The counts drop from what was reserved to what was written. Reserve 100 vertices and write
    // 40, and DrawChunk counts and copies 40.
    chunk.vertexCount = vertices;
    chunk.indexCount = indices;
}

void RecordingDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                                    VertexDeclaration*)
{
    ++drawCount;
    drawnVertices += chunk.vertexCount;
    // Taken even when the contents are not kept: the block belongs to this draw alone and would
    // otherwise pass to the next. Without a device the draw has no properties.
    GfxPropertyBlockCopy properties = device != nullptr ? device->TakePropertyBlock() : GfxPropertyBlockCopy();
    if (!keepContents)
        return;
    DrawnChunk drawnChunk;
    drawnChunk.properties = std::move(properties);
    drawnChunk.stride = chunk.stride;
    drawnChunk.topology = chunk.topology;
    drawnChunk.vertexCount = chunk.vertexCount;
    drawnChunk.indexCount = chunk.indexCount;
    drawnChunk.bindings = bindings;
    // A deep copy, since the next GetChunk reuses the memory these pointers refer to.
    if (chunk.vertices != nullptr)
        drawnChunk.vertices.assign(chunk.vertices,
                                   chunk.vertices + static_cast<size_t>(chunk.vertexCount) * chunk.stride);
    if (chunk.indices != nullptr)
        drawnChunk.indices.assign(chunk.indices, chunk.indices + chunk.indexCount);
    drawn.push_back(std::move(drawnChunk));
}

RecordingGfxDevice::RecordingGfxDevice(int renderer, int level)
    : m_World(Matrix4x4f::IdentityTag()), m_View(Matrix4x4f::IdentityTag()), m_Projection(Matrix4x4f::IdentityTag())
{
    apiLevel = level;
    m_Renderer = renderer;
    // The flags tell the device's own two surfaces from created ones, and CopyRenderSurfaceDesc
    // takes care not to change them.
    m_BackColor.backBuffer = true;
    m_BackDepth.backBuffer = true;
    m_BackDepth.colorSurface = false;
    m_BackBufferColor = &m_BackColor;
    m_BackBufferDepth = &m_BackDepth;
    // The back buffer is the target from the start, so GetActiveRenderColorSurface(0) has an
    // answer before any SetRenderTargets.
    m_Targets.color[0] = &m_BackColor;
    m_Targets.depth = &m_BackDepth;
    m_Targets.colorCount = 1;
    // A device with render textures of any size, published in the capability
    // record as a real device does when it starts.
    GfxCaps& caps = GetGfxCaps();
    // The capability record is reached through a global function, not held by the device, so this
    // changes what code that never sees this object reads as well.
    caps.hasRenderTextures = true;
    caps.npotRenderTextureSupport = 2;
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // The clean-up below goes through the recorded methods, and its calls should not be added to
    // the log.
    recordCalls = false;
    // Done in this body and not left to the base destructor: there, virtual calls would no longer
    // reach the overrides of this class.
    ReleaseSharedResources();
    // The head is read afresh each time round, because DeleteVertexBuffer unlinks and frees it.
    // That unlinking is also what ends the loop.
    while (GetVertexBufferList().IsLinked())
        DeleteVertexBuffer(static_cast<VertexBuffer*>(GetVertexBufferList().next));
    while (GetIndexBufferList().IsLinked())
        DeleteIndexBuffer(static_cast<IndexBuffer*>(GetIndexBufferList().next));
}

void RecordingGfxDevice::Record(const char* name, const char* format, ...)
{
    if (!recordCalls)
        return;
    // Holds 511 characters and the terminator. vsnprintf cuts longer text, so a long list of
    // textures or property values is logged only up to there.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    calls.push_back(GfxCall{name, buffer});
}

// For calls without arguments. LastArgs gives an empty string for these.
void RecordingGfxDevice::Record(const char* name)
{
    if (recordCalls)
        calls.push_back(GfxCall{name, ""});
}

size_t RecordingGfxDevice::Count(const std::string& name) const
{
    // Counts the calls noted while recordCalls was on; a name that never occurs gives 0.
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const GfxCall& call) { return call.name == name; }));
}

std::vector<std::string> RecordingGfxDevice::Names() const
{
    std::vector<std::string> names;
    for (const GfxCall& call : calls)
        names.push_back(call.name);
    return names;
}

std::vector<std::string> RecordingGfxDevice::NamesFrom(const std::string& from) const
{
    std::vector<std::string> names = Names();
    auto it = std::find(names.begin(), names.end(), from);
    // Starts at the first match and keeps everything after it: from "B" in A B C B gives B C B. If
    // the name is absent, find returns the end and the result is empty.
    return std::vector<std::string>(it, names.end());
}

std::string RecordingGfxDevice::LastArgs(const std::string& name) const
{
    // Searched from the back, so the latest call wins. An empty result means either no such call
    // or one without arguments; Count tells the two apart.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return it->args;
    return "";
}

void RecordingGfxDevice::SetTargetSize(int width, int height)
{
    m_BackColor.width = width;
    m_BackColor.height = height;
}

void RecordingGfxDevice::InvalidateState()
{
    // Noted before the base class runs, here and in the other overrides that forward, so that any
    // device calls the base makes appear after the call that caused them.
    Record("InvalidateState");
    GfxDevice::InvalidateState();
}

void RecordingGfxDevice::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    Record("Clear", "%u, %g %g %g %g, %g, %d", clearFlags, color[0], color[1], color[2], color[3], depth, stencil);
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool enable)
{
    Record("SetInvertProjectionMatrix", "%d", enable);
    GfxDevice::SetInvertProjectionMatrix(enable);
}

namespace
{
// Returns one object per distinct description, so equal descriptions give equal pointers and
// callers may compare states by address. The objects are held through unique_ptr, which keeps
// those addresses valid when the vector grows. They live as long as the device; callers do not
// free them.
template <typename Object, typename Desc>
Object* Intern(std::vector<std::unique_ptr<Object>>& objects, const Desc& desc)
{
    for (const std::unique_ptr<Object>& object : objects)
        if (SameStateDesc(object->sourceState, desc))
            return object.get();
    objects.push_back(std::make_unique<Object>(Object{desc}));
    return objects.back().get();
}
} // namespace

DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    // Noted on every request, also when an existing state is returned. The number of these calls
    // is thus not the number of distinct states; the same holds for the three methods below.
    Record("CreateBlendState");
    return Intern(m_BlendStates, state);
}

DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    Record("CreateDepthState");
    return Intern(m_DepthStates, state);
}

DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    Record("CreateStencilState");
    return Intern(m_StencilStates, state);
}

DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    Record("CreateRasterState");
    return Intern(m_RasterStates, state);
}

void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state)
{
    // The address is logged, which differs between runs. A test has to compare it with the pointer
    // it got from CreateBlendState, not with fixed text.
    Record("SetBlendState", "%p", static_cast<const void*>(state));
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    Record("SetRasterState", "%p", static_cast<const void*>(state));
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    Record("SetDepthState", "%p", static_cast<const void*>(state));
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Record("SetStencilState", "%p, %d", static_cast<const void*>(state), stencilRef);
}

void RecordingGfxDevice::SetSRGBWrite(bool enable)
{
    Record("SetSRGBWrite", "%d", enable);
    srgbWrite = enable;
}

void RecordingGfxDevice::SetUserBackfaceMode(bool enable)
{
    Record("SetUserBackfaceMode", "%d", enable);
    m_UserBackfaceMode = enable;
}

void RecordingGfxDevice::SetForceCullMode(int cullMode)
{
    Record("SetForceCullMode", "%d", cullMode);
    m_ForcedCullMode = cullMode;
}

void RecordingGfxDevice::SetWireframe(bool wire)
{
    Record("SetWireframe", "%d", wire);
}

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Elements 12 to 14 of the column-major matrix are the translation, so a move by (0.5, 0, 0)
    // is logged as "0.5 0 0". Rotation and scale are not in the log.
    Record("SetWorldMatrix", "%g %g %g", matrix[12], matrix[13], matrix[14]);
    m_World = matrix;
}

void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    Record("SetViewMatrix");
    m_View = matrix;
    // The matrix is kept twice: as a member, and among the built-in shader parameters. Both copies
    // have to change together.
    std::memcpy(m_BuiltinParams.matrices[kShaderMatView].m, matrix.m_Data, sizeof(matrix.m_Data));
}

void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Record("SetProjectionMatrix");
    m_Projection = matrix;
    // Stored exactly as given, with no change for depth range or a flipped target, so tests can
    // compare it with the matrix they passed in.
    std::memcpy(m_BuiltinParams.matrices[kShaderMatProj].m, matrix.m_Data, sizeof(matrix.m_Data));
}

void RecordingGfxDevice::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    matrix = m_World;
}

void RecordingGfxDevice::SetInvertWinding(bool invert)
{
    Record("SetInvertWinding", "%d", invert);
    // The log has the argument as passed, while the field has what ShouldFlipFrontFace makes of
    // it; the two may differ.
    frontFaceFlipped = ShouldFlipFrontFace(invert);
}

void RecordingGfxDevice::SetViewport(const RectInt& rect)
{
    Record("SetViewport", "%d %d %d %d", rect.x, rect.y, rect.width, rect.height);
    m_Viewport = rect;
}

void RecordingGfxDevice::SetScissorRect(const RectInt& rect)
{
    Record("SetScissorRect", "%d %d %d %d", rect.x, rect.y, rect.width, rect.height);
    m_Scissor = rect;
    // Setting a rectangle also turns the scissor on. DisableScissor clears only this flag and
    // leaves the rectangle stored.
    m_ScissorEnabled = true;
}

void RecordingGfxDevice::DisableScissor()
{
    Record("DisableScissor");
    m_ScissorEnabled = false;
}

void RecordingGfxDevice::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    std::string text;
    // Each binding is added as " texture unit/sampler/texture ID". One binding of texture 7 at
    // unit 0 with sampler 0, for stage 1, is logged as "1, 1: 0/0/7".
    for (int i = 0; i < count; ++i)
        text += " " + std::to_string(bindings[i].textureIndex) + "/" + std::to_string(bindings[i].samplerIndex) + "/" +
                std::to_string(bindings[i].texture);
    Record("SetTextures", "%d, %d:%s", stage, count, text.c_str());
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, const GfxTextureSettings&)
{
    Record("SetTextureParams", "%u", texture);
}

void RecordingGfxDevice::SetGpuProgramParameters(const GfxPropertyBlock& block)
{
    // Each entry as name/rows x columns/texture dimension@offset, then the values.
    std::string text;
    for (size_t i = 0; i < block.entryCount; ++i)
    {
        const GfxPropertyEntry& e = block.entries[i];
        // An entry named 5 with 4 rows, 1 column, dimension 0 and offset 0 reads "5/4x1/0@0". The
        // bar after the entries is written even when there are none, so the values can always be
        // found behind it.
        text += (i == 0 ? "" : " ") + std::to_string(e.name) + "/" + std::to_string(e.rows) + "x" +
                std::to_string(e.columns) + "/" + std::to_string(e.textureDimension) + "@" + std::to_string(e.offset);
    }
    text += " |";
    for (size_t i = 0; i < block.valueCount; ++i)
        text += " " + std::to_string(block.values[i]);
    Record("SetGpuProgramParameters", "%s", text.c_str());
}

void RecordingGfxDevice::SetMaterialProperties(const ShaderPropertySheet& properties)
{
    // Only the sheet's address is noted. Its values are not copied, so a test cannot learn from
    // the log what they were at this moment.
    Record("SetMaterialProperties", "%p", static_cast<const void*>(&properties));
}

void RecordingGfxDevice::SetPropertyBlock(const GfxPropertyBlock& block)
{
    Record("SetPropertyBlock", "hash %08x, %zu entries", block.hash, block.entryCount);
    // Waits here for the next draw. A second block set before that draw replaces the first, and
    // SetShadersThreadable drops it, so a block has to be set after the pass it goes with.
    m_PendingProperties.Assign(block);
}

GfxPropertyBlockCopy RecordingGfxDevice::TakePropertyBlock()
{
    GfxPropertyBlockCopy taken = std::move(m_PendingProperties);
    // A moved-from object may hold anything, so it is cleared explicitly. A second draw without a
    // new block then gets no properties.
    m_PendingProperties.Clear();
    return taken;
}

bool RecordingGfxDevice::IsShaderActive(ShaderType) const
{
    return false;
}

void RecordingGfxDevice::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    Record("DestroyGpuProgramParameters", "%p", static_cast<void*>(parameters));
    // The device frees the parameters it is handed, so the caller must not use them afterwards.
    delete parameters;
}

void RecordingGfxDevice::RegisterConstantBuffer(int nameIndex, int sizeInBytes)
{
    Record("RegisterConstantBuffer", "%d, %d", nameIndex, sizeInBytes);
}

void RecordingGfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                              const GpuProgramParamSet* const paramSets[kShaderTypeCount],
                                              const uint8_t* const values[kShaderTypeCount])
{
    Record("SetShadersThreadable", "%p %p", static_cast<void*>(programs[kShaderVertex]),
           static_cast<void*>(programs[kShaderFragment]));
    if (recordCalls)
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            // A stage without a parameter set or values gets size 0. The assign below then empties
            // its entry, so nothing of the previous pass is left there.
            const size_t size = paramSets[i] != nullptr && values[i] != nullptr ? paramSets[i]->GetValuesSize() : 0;
            lastShaderValues[i].assign(values[i], values[i] + size);
        }
    // A new pass brings all its values, as on the back ends.
    m_PendingProperties.Clear();
}

IndexBuffer* RecordingGfxDevice::CreateIndexBuffer()
{
    Record("CreateIndexBuffer");
    RecordingIndexBuffer* buffer = new RecordingIndexBuffer();
    // The list in the base class is how the device finds buffers nobody deleted: the destructor
    // walks it and frees what is left.
    LinkIndexBuffer(buffer);
    return buffer;
}

void RecordingGfxDevice::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                           uint32_t flags)
{
    Record("UpdateIndexBuffer", "%d, %d, %zu, %s, %u", usage, mode, size, data ? "data" : "null", flags);
    RecordingIndexBuffer* own = static_cast<RecordingIndexBuffer*>(buffer);
    // With null data the buffer still gets its size, which is how room is made for a later
    // BeginIndexBufferWrite. Bytes added by growing are zero, and older ones keep their values.
    own->data.resize(size);
    if (data != nullptr)
        std::memcpy(own->data.data(), data, size);
    own->sizeInBytes = static_cast<uint32_t>(size);
    // Index updates go to the write counters, while vertex updates go to the upload counters. The
    // full size is counted even when no data came with it.
    m_Stats.counters.bufferWrites += 1;
    m_Stats.counters.writeBytes += static_cast<uint32_t>(size);
}

void* RecordingGfxDevice::BeginIndexBufferWrite(IndexBuffer* buffer, size_t offset, size_t size)
{
    Record("BeginIndexBufferWrite", "%zu, %zu", offset, size);
    RecordingIndexBuffer* own = static_cast<RecordingIndexBuffer*>(buffer);
    // The range must fit the size given by the last update. In a buffer of 100 bytes, 32 bytes at
    // offset 80 would end at 112, so the result is null. Tests get the same result on demand
    // through failBufferWrites.
    if (failBufferWrites || offset + size > own->data.size())
        return nullptr;
    // Points into the buffer itself, so what the caller writes is there at once and the End call
    // has nothing to copy. The pointer holds until an update resizes the buffer.
    return own->data.data() + offset;
}

void RecordingGfxDevice::EndIndexBufferWrite(IndexBuffer*, size_t bytesWritten)
{
    Record("EndIndexBufferWrite", "%zu", bytesWritten);
}

void RecordingGfxDevice::DeleteIndexBuffer(IndexBuffer* buffer)
{
    Record("DeleteIndexBuffer");
    if (buffer == nullptr)
        return;
    // Must come before the delete, or the device's list would keep a link to freed memory. The
    // destructor's loop relies on it as well.
    buffer->Unlink();
    delete buffer;
}

VertexBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    Record("CreateVertexBuffer");
    RecordingVertexBuffer* buffer = new RecordingVertexBuffer();
    LinkVertexBuffer(buffer);
    return buffer;
}

void RecordingGfxDevice::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data,
                                            uint32_t flags)
{
    Record("UpdateVertexBuffer", "%d, %d, %zu, %s, %u", usage, mode, size, data ? "data" : "null", flags);
    // Valid because buffers of this device come from its own CreateVertexBuffer, which makes this
    // type. A buffer from another device must not be passed in.
    RecordingVertexBuffer* own = static_cast<RecordingVertexBuffer*>(buffer);
    own->data.resize(size);
    if (data != nullptr)
        std::memcpy(own->data.data(), data, size);
    own->sizeInBytes = static_cast<uint32_t>(size);
    m_Stats.counters.bufferUploads += 1;
    m_Stats.counters.uploadBytes += static_cast<uint32_t>(size);
}

void* RecordingGfxDevice::BeginVertexBufferWrite(VertexBuffer* buffer, size_t offset, size_t size)
{
    Record("BeginVertexBufferWrite", "%zu, %zu", offset, size);
    RecordingVertexBuffer* own = static_cast<RecordingVertexBuffer*>(buffer);
    // The same limit as for index buffers: writing cannot make the buffer larger, so an update has
    // to have given it enough room.
    if (failBufferWrites || offset + size > own->data.size())
        return nullptr;
    return own->data.data() + offset;
}

void RecordingGfxDevice::EndVertexBufferWrite(VertexBuffer*, size_t bytesWritten)
{
    Record("EndVertexBufferWrite", "%zu", bytesWritten);
}

void RecordingGfxDevice::DeleteVertexBuffer(VertexBuffer* buffer)
{
    Record("DeleteVertexBuffer");
    // Null is accepted, but the call is in the log all the same.
    if (buffer == nullptr)
        return;
    buffer->Unlink();
    delete buffer;
}

VertexDeclaration* RecordingGfxDevice::GetVertexDeclaration(const VertexChannelsLayout&)
{
    // There are no declarations here. Draws just store the pointer they are given, so null does no
    // harm.
    return nullptr;
}

void RecordingGfxDevice::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                     const VertexChannelBindings& bindings)
{
    ++drawCount;
    // Taken before the early return below, so that a draw made while recording is off still uses
    // up its block.
    GfxPropertyBlockCopy properties = TakePropertyBlock();
    // Counted as a back end counts: one draw call, a batch per range.
    for (int i = 0; i < rangeCount; ++i)
    {
        // An index count of 0 marks a range drawn without indices, whose primitives come from its
        // vertices. A triangle list with 6 indices over 4 vertices counts 2 primitives.
        const uint32_t count = ranges[i].indexCount != 0 ? ranges[i].indexCount : ranges[i].vertexCount;
        // The last argument is true for the first range only: three ranges add one draw call and
        // three batches.
        m_Stats.AddDrawRange(ranges[i].vertexCount, GetPrimitiveCount(count, ranges[i].topology), i == 0);
    }
    // The draw count and the statistics above are kept up even when the draw itself is not stored.
    if (!recordCalls)
        return;
    Record("DrawBuffers", "%s, %d streams, %d ranges", indexBuffer ? "indexed" : "no indices", streamCount, rangeCount);
    RecordedDraw draw;
    draw.indexBuffer = indexBuffer;
    // Streams and ranges are copied, since the caller's arrays need not outlive the call. The
    // buffers they name are still only pointers.
    draw.streams.assign(streams, streams + streamCount);
    draw.ranges.assign(ranges, ranges + rangeCount);
    draw.declaration = declaration;
    draw.bindings = bindings;
    draw.properties = std::move(properties);
    if (streamCount > 0 && streams[0].buffer != nullptr)
    {
        const RecordingVertexBuffer* buffer = static_cast<const RecordingVertexBuffer*>(streams[0].buffer);
        // A snapshot of the first stream at this draw, so later updates, or deleting the buffer,
        // do not change what the test sees. Other streams are not copied.
        draw.vertexBytes = buffer->data;
    }
    draws.push_back(std::move(draw));
}

void RecordingGfxDevice::FlushBufferJobs()
{
    Record("FlushBufferJobs");
    GfxDevice::FlushBufferJobs();
}

void RecordingGfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    Record("SetRenderTargets", "%d", setup.colorCount);
    // The setup is copied, but the surfaces in it stay the caller's: destroying one that is still
    // set leaves its pointer here.
    m_Targets = setup;
}

RenderSurfaceBase* RecordingGfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                                int depth, int dimension, int format, uint32_t flags)
{
    Record("CreateRenderColorSurface", "%u, %d x %d", texture, width, height);
    // The caller owns the surface and gives it back through DestroyRenderSurface. The last two
    // values below mark it as a colour surface and not a back buffer.
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    *surface = RenderSurfaceBase{texture, width, height, samples, depth, dimension, format, flags, true, false};
    return surface;
}

RenderSurfaceBase* RecordingGfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                                int dimension, int depthFormat, uint32_t flags)
{
    Record("CreateRenderDepthSurface", "%u, %d x %d", texture, width, height);
    // Differs from a colour surface in its depth of 1 and in the flag that says it holds no
    // colour.
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    *surface = RenderSurfaceBase{texture, width, height, samples, 1, dimension, depthFormat, flags, false, false};
    return surface;
}

void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    Record("DestroyRenderSurface");
    delete surface;
    // The pointer comes in by reference so that the caller's own variable is cleared.
    // DeallocRenderSurface takes a copy and leaves the caller's pointer as it was.
    surface = nullptr;
}

void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*)
{
    Record("ResolveColorSurface");
}

void RecordingGfxDevice::DiscardContents(RenderSurfaceBase*&)
{
    Record("DiscardContents");
}

RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderColorSurface(int index) const
{
    // An index outside the range gives null instead of reading past the array. The colour count is
    // not looked at.
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Targets.color[index] : nullptr;
}

RenderSurfaceBase* RecordingGfxDevice::AllocRenderSurface(bool colorSurface)
{
    Record("AllocRenderSurface", "%d", colorSurface);
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    // Only the kind is set; the rest is left at its defaults until something like
    // CopyRenderSurfaceDesc fills it in.
    surface->colorSurface = colorSurface;
    return surface;
}

void RecordingGfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    Record("CopyRenderSurfaceDesc", "%d x %d", source->width, source->height);
    // The assignment below copies every field, this flag included. Saving it keeps a surface what
    // it was: a copy of the back buffer's description does not become a back buffer.
    const bool backBuffer = destination->backBuffer;
    *destination = *source;
    destination->backBuffer = backBuffer;
}

void RecordingGfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    Record("DeallocRenderSurface");
    delete surface;
}

void RecordingGfxDevice::RenderSurfaceHint(RenderSurfaceBase*, int mode, int hint)
{
    Record("RenderSurfaceHint", "%d, %d", mode, hint);
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const uint8_t*, size_t size, int width,
                                         int height, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    // Uploads leave their sizes and formats in the log but not their pixels, and the data pointer
    // is never read. The other upload methods do the same.
    Record("UploadTexture2D", "%u, %d, %zu, %d x %d, %d, %d, %u, %d", texture, dimension, size, width, height, format,
           mipCount, uploadFlags, colorSpace);
}

void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t*, size_t size, int mipLevel, int x,
                                                int y, int width, int height, int format, int colorSpace)
{
    Record("UploadTextureSubData2D", "%u, %zu, %d, %d %d %d %d, %d, %d", texture, size, mipLevel, x, y, width, height,
           format, colorSpace);
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, size_t size, int faceDataSize, int width,
                                           int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    Record("UploadTextureCube", "%u, %zu, %d, %d, %d, %d, %u, %d", texture, size, faceDataSize, width, format, mipCount,
           uploadFlags, colorSpace);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, size_t size, int width, int height,
                                         int depth, int format, int mipCount, uint32_t uploadFlags)
{
    Record("UploadTexture3D", "%u, %zu, %d x %d x %d, %d, %d, %u", texture, size, width, height, depth, format,
           mipCount, uploadFlags);
}

void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    Record("DeleteTexture", "%u", texture);
}

void RecordingGfxDevice::RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int dimension)
{
    Record("RegisterNativeTexture", "%u, %ld, %d", texture, static_cast<long>(native), dimension);
    GfxDevice::RegisterNativeTexture(texture, native, dimension);
}

void RecordingGfxDevice::BeginFrame()
{
    Record("BeginFrame");
    // The flag follows BeginFrame and EndFrame alone; presenting does not change it.
    m_InsideFrame = true;
}

void RecordingGfxDevice::EndFrame()
{
    Record("EndFrame");
    m_InsideFrame = false;
}

void RecordingGfxDevice::PresentFrame()
{
    Record("PresentFrame");
}

void RecordingGfxDevice::RequestPresentFrame(const void* data)
{
    Record("RequestPresentFrame", "%s", data ? "data" : "null");
    GfxDevice::RequestPresentFrame(data);
}

void RecordingGfxDevice::RecycleDynamicVBO()
{
    Record("RecycleDynamicVBO");
    GfxDevice::RecycleDynamicVBO();
}

bool RecordingGfxDevice::IsValidState()
{
    Record("IsValidState");
    // A test plays a lost device by setting this to false; callers then see it until
    // HandleInvalidState succeeds.
    return validState;
}

bool RecordingGfxDevice::HandleInvalidState()
{
    Record("HandleInvalidState");
    // handleInvalidResult decides the outcome. If true, the device recovers and the next
    // IsValidState returns true; if false, it stays invalid and the caller is told so.
    if (handleInvalidResult)
        validState = true;
    return handleInvalidResult;
}

void RecordingGfxDevice::FinishRendering()
{
    Record("FinishRendering");
}

bool RecordingGfxDevice::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba)
{
    Record("ReadbackImage", "%d %d %d %d", x, y, width, height);
    // There are no pixels to read, so the image is all zero. The caller's memory must hold four
    // bytes a pixel: 32 x 16 needs 2048. The cast comes first so that the product is worked out in
    // size_t.
    std::memset(rgba, 0, static_cast<size_t>(width) * height * 4);
    return true;
}

bool RecordingGfxDevice::ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX,
                                             int destY)
{
    Record("ReadbackIntoTexture", "%u, %d %d %d %d, %d %d", texture, x, y, width, height, destX, destY);
    // Reports success although no texture is changed, so callers go on as after a real readback.
    return true;
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceBase*, int x, int y, int width, int height)
{
    Record("GrabIntoRenderTexture", "%d %d %d %d", x, y, width, height);
}

void RecordingGfxDevice::BeforeDrawCall()
{
    Record("BeforeDrawCall");
}

void RecordingGfxDevice::ResetFrameStats()
{
    Record("ResetFrameStats");
    GfxDevice::ResetFrameStats();
}

void RecordingGfxDevice::BeginFrameStats()
{
    Record("BeginFrameStats");
    GfxDevice::BeginFrameStats();
}

void RecordingGfxDevice::EndFrameStats()
{
    Record("EndFrameStats");
    GfxDevice::EndFrameStats();
}

void RecordingGfxDevice::RecreateDeviceResources()
{
    Record("RecreateDeviceResources");
}

void RecordingGfxDevice::SetStereoTarget(int eye)
{
    Record("SetStereoTarget", "%d", eye);
}

void RecordingGfxDevice::BeforePluginEvent()
{
    Record("BeforePluginEvent");
    GfxDevice::BeforePluginEvent();
}

void RecordingGfxDevice::AfterPluginEvent()
{
    Record("AfterPluginEvent");
    GfxDevice::AfterPluginEvent();
}

DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    Record("CreateDynamicVBO");
    RecordingDynamicVBO* vbo = new RecordingDynamicVBO();
    // Lets DrawChunk take the property block waiting on this device; without it, chunks would be
    // drawn with no properties. It is a plain pointer, so the device must outlive any drawing
    // through this object.
    vbo->device = this;
    return vbo;
}
} // namespace velto::test
