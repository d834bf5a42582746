/*
 * Runs recorded command buffers and manages their lifetime, their temporary textures and the lists
 * that hold them per event. Execute creates a CommandBufferExecutor, whose Run decodes the stream
 * command by command, turns instance IDs into objects and issues the device calls. Run puts back
 * the render targets it changed and the stencil flag, while global properties stay in the caller's
 * pass context and temporaries stay on the buffer until released. CommandBufferEventLists owns one
 * reference for each entry. Plug-in callbacks live in one table shared by all buffers, and streams
 * name them by index.
 */
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/commandbuffer/CommandStream.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Entries are only ever appended, so an index stored in a stream keeps naming the same callback.
std::vector<GfxPluginEventCallback> gCallbacks;

// ID 0 gives null without a lookup. Draw commands skip on null, whereas SetRenderTargets takes it
// as the back buffer.
template <class T> T* Resolve(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceid_cast<T>(Object::IDToPointer(instanceID)) : nullptr;
}

void LogOnce(LogMode mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogOnce(LogMode mode, const char* format, ...)
{
    // Longer messages are cut at 1023 characters; vsnprintf still ends them with a zero.
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    LogMessageOnce(message, mode, 0);
}

// Puts the draw's inline values on the device for the passes that follow.
void ApplyPropertyBlock(GfxDevice& device, const DecodedCommand& command)
{
    if (command.propertyData == nullptr)
        return;
    // The stream bytes are copied into typed vectors first, because the reader makes no promise
    // about their alignment for these types.
    std::vector<ShaderPropertyBlock::Descriptor> descriptors(command.propertyCount);
    std::vector<uint32_t> values(command.valueCount);
    ReadPropertyBlockData(command, descriptors.data(), values.data());
    ShaderPropertySheet sheet(kMemShader);
    for (const ShaderPropertyBlock::Descriptor& d : descriptors)
    {
        // The offset counts 32-bit words, not bytes, and the reader has already checked that the
        // value lies inside the array.
        const float* v = reinterpret_cast<const float*>(values.data() + d.offset);
        if (d.rows == 4 && d.columns == 4)
            sheet.SetMatrix(d.name, v);
        else if (d.rows == 1 && d.columns == 1)
            sheet.SetFloat(d.name, v[0]);
        else
        {
            // Missing components stay zero: a 1x3 value (1, 2, 3) is set as (1, 2, 3, 0).
            float vector[4] = {0, 0, 0, 0};
            std::copy(v, v + std::min<int>(d.columns, 4), vector);
            sheet.SetVector(d.name, vector);
        }
    }
    device.SetMaterialProperties(sheet);
}

// Passes first..last of a material, or an empty range with the message for
// an index out of range.
bool PassRange(Material& material, int pass, const char* what, int& first, int& last)
{
    const int count = material.GetPassCount();
    // Pass -1 means all passes: three passes give 0 to 2. A material with none gives 0 to -1, so
    // the callers' loops run zero times and nothing is logged.
    if (pass == -1)
    {
        first = 0;
        last = count - 1;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        LogOnce(kLogModeError, "RenderingCommandBuffer: invalid pass index %i in %s", pass, what);
        return false;
    }
    first = last = pass;
    return true;
}

// The draw commands test this before they ask the material for its passes.
bool HasShader(Material* material)
{
    return material != nullptr && material->GetShader() != nullptr;
}

// Copies the sixteen floats in storage order, without transposing.
Matrix4x4f MatrixFrom(const float values[16])
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = values[i];
    return m;
}
} // namespace

// The decoding loop and what each command does; a friend of the buffer.
class CommandBufferExecutor
{
public:
    CommandBufferExecutor(RenderingCommandBuffer& buffer, ShaderPassContext& context)
        : m_Buffer(buffer), m_Context(context), m_Device(GetGfxDevice())
    {
    }

    void Run();

private:
    bool ResolveTarget(const CmdTarget& target, const char* commandName, RenderTexture*& texture);
    void DrawRenderer(const CmdDrawRenderer& c);
    void DrawMesh(const DecodedCommand& c);
    void DrawProcedural(const DecodedCommand& c, bool indirect);
    void SetRenderTarget(const CmdSetRenderTarget& c);
    void SetRenderTargets(const CmdSetRenderTargets& c);
    void BlitCommand(const CmdBlit& c);
    void GetTemporary(const CmdGetTemporaryRT& c);
    void ReleaseTemporary(int32_t name);
    void PluginEvent(const CmdPluginEventPayload& c);

    // Names the buffer in log messages and holds the temporaries, which outlast this executor.
    RenderingCommandBuffer& m_Buffer;
    ShaderPassContext& m_Context;
    GfxDevice& m_Device;
    // Set by the commands that switch render targets, so that Run restores them only when needed.
    bool m_TargetsChanged = false;
};

// On entry texture holds what the caller resolved from the plain instance ID. A built-in type from
// 1 to 14 takes precedence over a temporary name, and with neither the value stays as it is. A
// false result means the caller must drop its command; a true result may still come with a null
// texture.
bool CommandBufferExecutor::ResolveTarget(const CmdTarget& target, const char* commandName, RenderTexture*& texture)
{
    const int type = target.builtinType;
    if (type >= 1 && type <= 14)
    {
        Camera* camera = GetCameraManager().GetCurrentCamera();
        // Types 1 and 2 never fail. Without a current camera they leave the caller's value in
        // place, and the command goes ahead with it.
        if (type == 1)
        {
            if (camera != nullptr)
                texture = GetActiveRenderTexture();
            return true;
        }
        if (type == 2)
        {
            if (camera != nullptr)
                texture = Resolve<RenderTexture>(camera->GetTargetTexture());
            return true;
        }
        // The remaining types are answered by a service. No camera, no service and an unknown
        // texture all end in the same warning.
        const CommandBufferBuiltinTextures* builtins = Service<const CommandBufferBuiltinTextures>::Get();
        RenderTexture* found = camera != nullptr && builtins != nullptr ? builtins->texture(*camera, type) : nullptr;
        if (found == nullptr)
        {
            LogOnce(kLogModeWarning, "CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                    type, m_Buffer.GetName().c_str(), commandName);
            return false;
        }
        texture = found;
        return true;
    }
    if (target.temporaryName == kCmdNoTemporary)
        return true;
    RenderTexture* temporary = m_Buffer.FindTemporary(target.temporaryName);
    // The name must have been taken by an earlier GetTemporary on this buffer and not released
    // since.
    if (temporary == nullptr)
    {
        LogOnce(kLogModeWarning, "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                FastPropertyName::GetName(target.temporaryName), m_Buffer.GetName().c_str(), commandName);
        return false;
    }
    texture = temporary;
    return true;
}

void CommandBufferExecutor::DrawRenderer(const CmdDrawRenderer& c)
{
    Renderer* renderer = Resolve<Renderer>(c.renderer);
    Material* material = Resolve<Material>(c.material);
    if (renderer == nullptr || !HasShader(material))
        return;
    int first, last;
    if (!PassRange(*material, c.pass, "DrawRenderer", first, last))
        return;
    // The submesh comes from the script as it was given.
    const int subset = renderer->GetSubsetIndex(c.submesh);
    // A negative subset is how GetSubsetIndex's answer is recognized as unusable, and the draw is
    // dropped.
    if (subset < 0)
    {
        LogOnce(kLogModeError, "RenderingCommandBuffer: invalid submesh index %i in DrawRenderer", int(c.submesh));
        return;
    }
    // The transform is brought up to date before the matrix and its type are read in the next
    // step.
    renderer->UpdateTransformInfo();
    m_Device.SetWorldMatrixAndType(renderer->GetWorldMatrix(), uint32_t(renderer->GetTransformType()));
    // A pass whose SetPass gives no bindings is skipped, and the others still draw.
    for (int p = first; p <= last; ++p)
        if (const VertexChannelBindings* bindings = material->SetPass(p, m_Context))
            renderer->Render(subset, *bindings);
}

void CommandBufferExecutor::DrawMesh(const DecodedCommand& c)
{
    Material* material = Resolve<Material>(c.drawMesh.material);
    Mesh* mesh = Resolve<Mesh>(c.drawMesh.mesh);
    if (mesh == nullptr || !HasShader(material))
        return;
    int first, last;
    if (!PassRange(*material, c.drawMesh.pass, "DrawMesh", first, last))
        return;
    // One world matrix serves all passes, so it is set once before the loop.
    m_Device.SetWorldMatrixAndType(MatrixFrom(c.drawMesh.matrix), 1);
    for (int p = first; p <= last; ++p)
        if (const VertexChannelBindings* bindings = material->SetPass(p, m_Context))
        {
            // This follows SetPass in every round, so the inline values are the last properties to
            // reach the device before the draw.
            ApplyPropertyBlock(m_Device, c);
            // A negative submesh draws submesh 0 here, while DrawRenderer logs an error for a
            // subset it cannot use.
            DrawMeshSubset(*bindings, *mesh, uint32_t(std::max<int>(c.drawMesh.submesh, 0)), nullptr);
        }
}

void CommandBufferExecutor::DrawProcedural(const DecodedCommand& c, bool indirect)
{
    // The two records share a union, so each field must be read through the member that was
    // decoded.
    const float* matrix = indirect ? c.drawProceduralIndirect.matrix : c.drawProcedural.matrix;
    const int32_t materialID = indirect ? c.drawProceduralIndirect.material : c.drawProcedural.material;
    const int32_t pass = indirect ? c.drawProceduralIndirect.pass : c.drawProcedural.pass;
    Material* material = Resolve<Material>(materialID);
    if (!HasShader(material))
        return;
    int first, last;
    if (!PassRange(*material, pass, indirect ? "DrawProceduralIndirect" : "DrawProcedural", first, last))
        return;
    m_Device.SetWorldMatrixAndType(MatrixFrom(matrix), 1);
    // The bindings are only tested for null: a procedural draw has no mesh whose channels would
    // need them.
    for (int p = first; p <= last; ++p)
        if (material->SetPass(p, m_Context) != nullptr)
        {
            ApplyPropertyBlock(m_Device, c);
            if (indirect)
                ::DrawProceduralIndirect(c.drawProceduralIndirect.topology,
                                         ComputeBufferID(c.drawProceduralIndirect.argumentBuffer),
                                         c.drawProceduralIndirect.argumentOffset);
            else
                ::DrawProcedural(c.drawProcedural.topology, c.drawProcedural.vertexCount, c.drawProcedural.instanceCount);
        }
}

void CommandBufferExecutor::SetRenderTarget(const CmdSetRenderTarget& c)
{
    RenderTexture* texture = Resolve<RenderTexture>(c.target.texture);
    // If the target cannot be resolved, the previous one stays active and later draws go there.
    if (!ResolveTarget(c.target, "SetRenderTarget", texture))
        return;
    RenderTexture::SetActive(texture, c.mipLevel, c.cubeFace, 0);
    m_TargetsChanged = true;
}

void CommandBufferExecutor::SetRenderTargets(const CmdSetRenderTargets& c)
{
    // The decoder checks the record's length but not this count, and the arrays hold eight
    // entries. A count of 0 becomes 1 and 12 becomes 8.
    const int count = std::clamp(c.colorCount, 1, int(kCmdMaxColorTargets));
    RenderSurfaceBase* colors[kCmdMaxColorTargets] = {};
    RenderTexture* textures[kCmdMaxColorTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* texture = Resolve<RenderTexture>(c.colorTextures[i]);
        const CmdTarget target{c.colorTextures[i], c.colorBuiltinTypes[i], c.colorTemporaryNames[i]};
        // Nothing has been bound yet at this point, so one missing colour buffer leaves the whole
        // earlier set of targets in place.
        if (!ResolveTarget(target, "SetRenderTarget color buffer", texture))
            return;
        // The texture must exist on the device before its surfaces are asked for. A null texture
        // selects the back buffer's surface.
        texture = RenderTexture::EnsureCreated(texture);
        textures[i] = texture;
        colors[i] = texture != nullptr ? texture->GetColorSurface() : m_Device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = Resolve<RenderTexture>(c.depth.texture);
    if (!ResolveTarget(c.depth, "SetRenderTarget depth buffer", depthTexture))
        return;
    depthTexture = RenderTexture::EnsureCreated(depthTexture);
    RenderSurfaceBase* depth =
        depthTexture != nullptr ? depthTexture->GetDepthSurface() : m_Device.GetBackBufferDepthSurface();
    // Colours and depth are bound in one call, after all of them have been resolved.
    RenderTexture::SetActiveSurfaces(count, colors, depth, textures, c.mipLevel, c.cubeFace, 0);
    m_TargetsChanged = true;
}

void CommandBufferExecutor::BlitCommand(const CmdBlit& c)
{
    // A plain source may be any kind of texture, so it is looked up as Texture and not as
    // RenderTexture.
    Texture* source = Resolve<Texture>(c.source.texture);
    if (c.source.builtinType != 0 || c.source.temporaryName != kCmdNoTemporary)
    {
        // For a built-in or temporary source the plain ID is ignored: resolved starts as null, and
        // stays null for types 1 and 2 without a camera.
        RenderTexture* resolved = nullptr;
        if (!ResolveTarget(c.source, "Blit source", resolved))
            return;
        source = resolved;
    }
    RenderTexture* destination = Resolve<RenderTexture>(c.destination.texture);
    if (!ResolveTarget(c.destination, "Blit destination", destination))
        return;
    // An ID of 0, or one that does not resolve to a material, gives a plain copy, and the pass
    // index is then unused.
    if (Material* material = Resolve<Material>(c.material))
        Blit(source, destination, material, c.pass, true, -1);
    else
        BlitCopy(source, destination);
    m_TargetsChanged = true;
}

void CommandBufferExecutor::GetTemporary(const CmdGetTemporaryRT& c)
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    RenderTexture* texture =
        pool->GetTemporary(c.width, c.height, c.depthBits, c.format, 0, c.readWrite, c.antiAliasing);
    if (texture == nullptr)
        return;
    texture->SetFilterMode(c.filterMode);
    // The texture is published under its name for the shaders that follow and recorded on the
    // buffer for ResolveTarget and for its later release.
    m_Context.properties.SetTexture(c.name, texture);
    // A repeated name adds a second entry; FindTemporary and ReleaseTemporary both take the first
    // match.
    m_Buffer.m_Temporaries.push_back(RenderingCommandBuffer::Temporary{c.name, texture});
}

void CommandBufferExecutor::ReleaseTemporary(int32_t name)
{
    auto& temporaries = m_Buffer.m_Temporaries;
    for (size_t i = 0; i < temporaries.size(); ++i)
        if (temporaries[i].name == name)
        {
            if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
                pool->ReleaseTemporary(temporaries[i].texture);
            // The last entry fills the gap, so the order is not kept: removing A from A, B, C
            // leaves C, B. A name that is not listed does nothing.
            temporaries[i] = temporaries.back();
            temporaries.pop_back();
            return;
        }
}

void CommandBufferExecutor::PluginEvent(const CmdPluginEventPayload& c)
{
    // The stream names a callback by its index in the table; a stream can
    // never make us call an address it carries.
    GfxPluginEventCallback callback =
        c.callbackIndex < gCallbacks.size() ? gCallbacks[size_t(c.callbackIndex)] : nullptr;
    // Registration asserts against null callbacks, so null here stands for an index outside the
    // table.
    if (callback == nullptr)
    {
        LogOnce(kLogModeError, "RenderingCommandBuffer: unknown plug-in callback %llu in %s",
                static_cast<unsigned long long>(c.callbackIndex), m_Buffer.GetName().c_str());
        return;
    }
    m_Device.IssuePluginEventAndData(callback, c.eventID);
}

void CommandBufferExecutor::Run()
{
    // The reader keeps a raw pointer into these bytes, so the stream must not change until the
    // loop ends.
    const std::vector<uint8_t>& stream = m_Buffer.m_Stream;
    if (stream.empty())
        return;

    ScopedDeviceMatrices matrices(m_Device);
    RenderSurfaceBase* savedColors[kMaxSupportedRenderTargets] = {};
    RenderTexture* savedTextures[kMaxSupportedRenderTargets] = {};
    // At least one target is saved, so slot 0 is recorded even when the device reports none. The
    // loop is also bounded by the size of the arrays.
    const int savedCount = std::max(1, m_Device.GetActiveRenderTargetCount());
    for (int i = 0; i < savedCount && i < int(kMaxSupportedRenderTargets); ++i)
    {
        savedColors[i] = m_Device.GetActiveRenderColorSurface(i);
        savedTextures[i] = static_cast<RenderTexture*>(m_Device.GetActiveRenderTextures()[i]);
    }
    RenderSurfaceBase* savedDepth = m_Device.GetActiveRenderDepthSurface();
    const int savedFace = m_Device.GetActiveCubeFace();
    // This is a reference to a shared flag, so the old value is kept and written back at the end;
    // otherwise passes set after this buffer would see true as well.
    bool& stencilFlag = Prismel::PassesMaySetStencil();
    const bool savedStencil = stencilFlag;
    stencilFlag = true;

    CommandStreamReader reader(stream.data(), stream.size());
    DecodedCommand c;
    for (;;)
    {
        const CommandDecodeStatus status = reader.Next(c);
        if (status == kDecodeEnd)
            break;
        // With an unknown code the record's length is unknown too, so the next command cannot be
        // found and the run stops. Commands already executed keep their effect.
        if (status == kDecodeUnknownCode)
        {
            LogOnce(kLogModeError, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                    reader.GetFailedCode(), reader.GetPreviousCode(), m_Buffer.GetName().c_str());
            break;
        }
        if (status != kDecodeOK)
        {
            // The reader has not moved, so the offset logged is the read position before the
            // failing command.
            LogOnce(kLogModeError, "RenderingCommandBuffer: malformed command %d at offset %zu in %s",
                    reader.GetFailedCode(), reader.GetOffset(), m_Buffer.GetName().c_str());
            break;
        }
        switch (c.code)
        {
        case kCmdDrawRenderer: DrawRenderer(c.drawRenderer); break;
        case kCmdDrawMesh: DrawMesh(c); break;
        case kCmdDrawProcedural: DrawProcedural(c, false); break;
        case kCmdDrawProceduralIndirect: DrawProcedural(c, true); break;
        case kCmdSetRenderTarget: SetRenderTarget(c.setRenderTarget); break;
        case kCmdSetRenderTargets: SetRenderTargets(c.setRenderTargets); break;
        case kCmdBlit: BlitCommand(c.blit); break;
        case kCmdClearRenderTarget:
            // Clears whichever targets are active now, so it depends on the target commands before
            // it.
            m_Device.Clear(c.clear.clearFlags, c.clear.color, c.clear.depth, c.clear.stencil);
            break;
        case kCmdGetTemporaryRT: GetTemporary(c.getTemporary); break;
        case kCmdReleaseTemporaryRT: ReleaseTemporary(c.releaseTemporary.name); break;
        // Global values go into the caller's context and are not undone when the run ends, so
        // later buffers and passes given the same context see them.
        case kCmdSetGlobalFloat: m_Context.properties.SetFloat(c.setFloat.name, c.setFloat.value); break;
        case kCmdSetGlobalVector: m_Context.properties.SetVector(c.setVector.name, c.setVector.value); break;
        case kCmdSetGlobalMatrix: m_Context.properties.SetMatrix(c.setMatrix.name, c.setMatrix.value); break;
        case kCmdSetGlobalTexture:
        {
            RenderTexture* texture = Resolve<RenderTexture>(c.setTexture.source.texture);
            // An unresolved source leaves the earlier value of the property as it was.
            if (ResolveTarget(c.setTexture.source, "SetGlobalTexture", texture))
                m_Context.properties.SetTexture(c.setTexture.name, texture);
            break;
        }
        case kCmdIssuePluginEvent: PluginEvent(c.pluginEvent); break;
        default: break;
        }
    }

    // Reached after a malformed stream too, since the errors above only break out of the loop.
    if (m_TargetsChanged)
        RenderTexture::SetActiveSurfaces(savedCount, savedColors, savedDepth, savedTextures, 0, savedFace, 0);
    stencilFlag = savedStencil;
}

// A null name becomes an empty string, since std::string must not be built from null.
RenderingCommandBuffer::RenderingCommandBuffer(const char* name) : m_Name(name != nullptr ? name : "") {}

// Temporaries that the stream never released go back to the pool here.
RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseTemporaries();
}

bool RenderingCommandBuffer::Release(RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return false;
    // acq_rel: the thread that deletes sees every write made before the
    // other references were dropped.
    const int32_t before = buffer->m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
    VELTO_ASSERT(before > 0);
    // fetch_sub returns the count before the drop, so 1 marks the last reference. The result is
    // true only when the buffer was deleted, and the caller must not touch it after that.
    if (before != 1)
        return false;
    delete buffer;
    return true;
}

void RenderingCommandBuffer::Execute(ShaderPassContext& passContext)
{
    CommandBufferExecutor(*this, passContext).Run();
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    // With no pool to return them to, the entries are just dropped; the list ends up empty either
    // way, so a second call is harmless.
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated())
        for (const Temporary& t : m_Temporaries)
            pool->ReleaseTemporary(t.texture);
    m_Temporaries.clear();
}

RenderTexture* RenderingCommandBuffer::FindTemporary(int nameID) const
{
    for (const Temporary& t : m_Temporaries)
        if (t.name == nameID)
            return t.texture;
    return nullptr;
}

// A negative count gives no lists, instead of turning into a huge size_t.
CommandBufferEventLists::CommandBufferEventLists(int count) : m_Lists(size_t(std::max(count, 0))) {}

CommandBufferEventLists::~CommandBufferEventLists()
{
    ClearAll();
}

void CommandBufferEventLists::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    VELTO_FAIL_IF(event < 0 || event >= GetListCount(), "Command buffer event out of range");
    VELTO_FAIL_IF(buffer == nullptr, "Command buffer is null");
    // Each entry holds its own reference, so a buffer added twice is counted twice and runs twice
    // per event.
    buffer->AddRef();
    m_Lists[size_t(event)].push_back(buffer);
}

void CommandBufferEventLists::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    VELTO_FAIL_IF(event < 0 || event >= GetListCount(), "Command buffer event out of range");
    auto& list = m_Lists[size_t(event)];
    // The entries are counted before they are erased and released only afterwards, so the list
    // never holds a deleted buffer. For A, B, A, removing A leaves B and drops two references.
    const size_t n = size_t(std::count(list.begin(), list.end(), buffer));
    list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
    for (size_t i = 0; i < n; ++i)
        RenderingCommandBuffer::Release(buffer);
}

void CommandBufferEventLists::RemoveCommandBuffers(int event)
{
    VELTO_FAIL_IF(event < 0 || event >= GetListCount(), "Command buffer event out of range");
    // The list is moved out first, so it is already empty while buffers are being deleted. The
    // clear is needed because a moved-from vector is only guaranteed to be valid, not empty.
    auto list = std::move(m_Lists[size_t(event)]);
    m_Lists[size_t(event)].clear();
    for (RenderingCommandBuffer* buffer : list)
        RenderingCommandBuffer::Release(buffer);
}

const std::vector<RenderingCommandBuffer*>& CommandBufferEventLists::GetList(int event) const
{
    // Gives an event out of range something to refer to that outlives the call.
    static const std::vector<RenderingCommandBuffer*> empty;
    return event >= 0 && event < GetListCount() ? m_Lists[size_t(event)] : empty;
}

void CommandBufferEventLists::ClearAll()
{
    for (int event = 0; event < GetListCount(); ++event)
        RemoveCommandBuffers(event);
}

void CommandBufferEventLists::ExecuteEvent(int event, ShaderPassContext& passContext)
{
    if (event < 0 || event >= GetListCount())
        return;
    // A buffer may change the lists while it runs (a plug-in event): run a
    // copy, each buffer held for the length of its run.
    const std::vector<RenderingCommandBuffer*> list = m_Lists[size_t(event)];
    // Holding all buffers before the first one runs also protects those later in the copy, which
    // an earlier one may remove from the list.
    for (RenderingCommandBuffer* buffer : list)
        buffer->AddRef();
    for (RenderingCommandBuffer* buffer : list)
        buffer->Execute(passContext);
    for (RenderingCommandBuffer* buffer : list)
        RenderingCommandBuffer::Release(buffer);
}

// The buffers stay listed and can run again; only their pooled textures are given back.
void CommandBufferEventLists::ReleaseTemporaries()
{
    for (const auto& list : m_Lists)
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTemporaries();
}

uint32_t RegisterCommandBufferCallback(GfxPluginEventCallback callback)
{
    VELTO_ASSERT(callback != nullptr);
    // Registering the same callback again returns its first index, so repeated recording does not
    // grow the table.
    for (size_t i = 0; i < gCallbacks.size(); ++i)
        if (gCallbacks[i] == callback)
            return uint32_t(i);
    gCallbacks.push_back(callback);
    return uint32_t(gCallbacks.size() - 1);
}

GfxPluginEventCallback GetCommandBufferCallback(uint32_t index)
{
    // An index that was never handed out gives null, so callers must test the result.
    return index < gCallbacks.size() ? gCallbacks[index] : nullptr;
}
