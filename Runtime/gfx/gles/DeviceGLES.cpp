// Device creation, contexts, the frame, render state and transforms.
#include "Runtime/gfx/gles/DeviceGLES.h"

#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/GLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/gfx/gles/SkinningGLES.h"
#include "Platform/eagl/EAGL.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <cstring>

namespace
{

// Turns a state description into a map key by copying its raw bytes, so T must be trivially
// copyable. Two descriptions share one cached state object only when their bytes match in full,
// padding included.
template <typename T> std::vector<uint8_t> KeyOf(const T& value)
{
    std::vector<uint8_t> key(sizeof(T));
    std::memcpy(key.data(), &value, sizeof(T));
    return key;
}

// The glue hook decides when one is installed; otherwise the handle is the current EAGL context.
// The result is the key under which SetActiveContext files its per-context record, so both sources
// must give a stable handle for the same context.
void* CurrentNativeContext()
{
    if (ContextGlueGLES().getCurrentContext != nullptr)
        return ContextGlueGLES().getCurrentContext();
    return eagl::EAGLContext::CurrentContext();
}

// Looks only at the four factors. The blend operation and the write mask play no part, so a state
// that merely masks channels still counts as no blend; SetBlendState therefore deals with the mask
// before it asks this.
bool IsNoBlend(const BlendStateGLES* s)
{
    const GfxBlendState& d = s->sourceState;
    return d.srcBlend == 1 && d.dstBlend == 0 && d.srcBlendAlpha == 1 && d.dstBlendAlpha == 0;
}
} // namespace

// Without a registered query service the answer is 3, which SelectGLESApiLevel turns into level 2
// when the request is automatic.
int GetShellRenderingAPI()
{
    const GLESShellRenderingAPIQuery* query = Service<const GLESShellRenderingAPIQuery>::Get();
    return query != nullptr ? query->selectedAPI() : 3;
}

// Finds the core level of the context that is current now. glGetString is fetched through the
// given source because Init calls this before m_GL has loaded its entry points. No source
// function, no version string, an ES context or a version below 3.2 gives the fallback.
int DesktopLevelOfCurrentContext(const GLEntryPointSource& source, int fallback)
{
    typedef const GLubyte*(GL_APIENTRY * GetStringFunc)(GLenum);
    GetStringFunc getString =
        source.core != nullptr ? reinterpret_cast<GetStringFunc>(source.core("glGetString", source.user)) : nullptr;
    const GLubyte* raw = getString != nullptr ? getString(GL_VERSION) : nullptr;
    if (raw == nullptr)
        return fallback;
    const std::string version = reinterpret_cast<const char*>(raw);
    // ES version strings begin with this prefix, while desktop strings begin with the number
    // itself, which is what the parsing below relies on.
    if (version.rfind("OpenGL ES", 0) == 0)
        return fallback;
    // atoi stops at the first character that is not a digit, so trailing vendor text does no harm.
    // "4.1 Metal" gives major 4 and minor 1, hence 41 and kGLApiCore41; "4.6.0" gives 46, which
    // the next test caps at kGLApiCore45.
    const int major = std::atoi(version.c_str());
    const size_t dot = version.find('.');
    const int minor = dot != std::string::npos ? std::atoi(version.c_str() + dot + 1) : 0;
    const int number = major * 10 + minor;
    if (number >= 45)
        return kGLApiCore45;
    // Must stay in descending order, since the loop takes the first entry that the number reaches.
    // 33 passes over 44 to 40 and stops at kGLApiCore33; 31 reaches none and falls through to the
    // fallback.
    static const std::pair<int, int> kLevels[] = {{44, kGLApiCore44}, {43, kGLApiCore43}, {42, kGLApiCore42},
                                                  {41, kGLApiCore41}, {40, kGLApiCore40}, {33, kGLApiCore33},
                                                  {32, kGLApiCore32}};
    for (const auto& [at, desktopLevel] : kLevels)
        if (number >= at)
            return desktopLevel;
    return fallback;
}

// An explicit request wins over the shell's selection. For an automatic request, selections 2 to 5
// become levels 1 to 4, and a selection outside that range gives kGLApiES31AEP.
int SelectGLESApiLevel(int request, int selection)
{
    if (request != kGfxApiLevelAutomatic)
        return request;
    if (selection >= 2 && selection <= 5)
        return selection - 1;
    return kGLApiES31AEP;
}

// The first argument is ignored. When Init fails the device is deleted, and its destructor also
// clears the current-device pointer that Init may have set, so no dangling pointer stays behind
// the null result.
GfxDevice* CreateGfxDeviceGLES(int, int request)
{
    int level = SelectGLESApiLevel(request, GetShellRenderingAPI());
    GfxDeviceGLES* device = new GfxDeviceGLES();
    if (!device->Init(level))
    {
        delete device;
        return nullptr;
    }
    return device;
}

// ---- construction ---------------------------------------------------------------------------------
GfxDeviceGLES::GfxDeviceGLES()
    : m_Declarations(
          this, [](void*, const VertexChannelsLayout& layout) -> VertexDeclaration* { return CreateVertexDeclarationGLES(layout); },
          [](void*, VertexDeclaration* declaration) { DestroyVertexDeclarationGLES(declaration); })
{
    m_BackColor.colorSurface = true;
    m_BackColor.backBuffer = true;
    m_BackDepth.colorSurface = false;
    m_BackDepth.backBuffer = true;
}

// The deletions below are GL calls, so the context that owns the names should still be current
// here. Things that give buffers back are released first, and the buffer manager they came from is
// destroyed after them.
GfxDeviceGLES::~GfxDeviceGLES()
{
    // Programs, buffers and textures that objects hold go with this
    // context; the next device makes them again.
    if (GetGLESDeviceState() == this)
        ReleaseGfxResourcesOfDevice(*this);
    DeletePendingPrograms();
    // The storages belong to the buffer manager's pool, so they have to be released before
    // DestroyBufferManagerGLES further down.
    for (auto& entry : m_ComputeBuffers)
        if (entry.second.storage != nullptr)
            entry.second.storage->Release();
    m_ComputeBuffers.clear();
    ReleaseComputeResources(false);
    ReleaseSkinningProgramsGLES();
    ReleaseSharedResources();
    DeleteDynamicVBO();
    ReleaseFlushFence(true);
    for (ConstantBufferGLES& buffer : m_ConstantBuffers)
        m_GL.DeleteBuffer(buffer.name);
    m_ConstantBuffers.clear();
    DestroyBufferManagerGLES();
    m_Declarations.Clear();
    // Zero marks a preset whose sampler was not created, so there is nothing to delete for it.
    for (uint32_t& sampler : m_PresetSamplers)
        if (sampler != 0)
            m_GL.DeleteSampler(sampler);
    // Framebuffers and vertex arrays are not shared between GL contexts. Only the current
    // context's names can be deleted here; the same number in another record could denote a
    // different object in the current context.
    for (auto& entry : m_Contexts)
    {
        for (auto& fb : entry.second->framebuffers.framebuffers)
        {
            uint32_t name = fb.second;
            if (entry.second.get() == m_CurrentContext && name != 0 && name != m_BackColor.renderbuffer)
                m_GL.DeleteFramebuffer(name);
        }
        if (entry.second.get() == m_CurrentContext)
        {
            entry.second->framebuffers.blitter.Release(m_GL);
            m_GL.DeleteVertexArray(entry.second->vertexArray);
        }
    }
    m_Contexts.clear();
    if (ContextGlueGLES().releaseBlitter != nullptr)
        ContextGlueGLES().releaseBlitter();
    // Another device may have made itself current in the meantime, and its pointer must survive
    // this destructor.
    if (GetGLESDeviceState() == this)
        SetGLESDeviceState(nullptr);
}

// The order matters. A context must be current before its version can be asked, m_GL.Init must
// have run before the capabilities and enum tables are read, and the context record and default
// state objects depend on both.
bool GfxDeviceGLES::Init(int level, const GLEntryPointSource& source)
{
    // 1. The master context.
    if (ContextGlueGLES().initEngineContext != nullptr)
        ContextGlueGLES().initEngineContext(level == kGLApiES20 ? 2 : 3);
    // A desktop context (the desktop-context option) runs at its core level.
    if (HasCommandLineArgument("force-desktop-glcontext"))
        level = DesktopLevelOfCurrentContext(source, level);
    // 2. This device's state block is the current one.
    SetGLESDeviceState(this);
    m_Level = level;
    // 3. Renderer id.
    if (level == kGLApiES20)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (IsES3xLevel(level))
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (IsDesktopLevel(level))
        m_Renderer = kGfxRendererOpenGLCore;
    // 4. Entry points and capabilities.
    m_Contexts.clear();
    m_GL.SetMatrixDirtyBits(&m_MatrixDirty);
    // From here on Caps() and m_GL.Tables() can be used. SetActiveContext below already needs
    // them, to decide on a vertex array object and to translate the default states.
    m_GL.Init(CurrentNativeContext(), level, source, GetGfxCapsGLES());
    // 5. The master context.
    SetActiveContext(reinterpret_cast<void*>(1));
    // 6.
    const GfxCapsGLES& caps = Caps();
    ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", IsGLESLevel(level) ? " ES " : " ",
                  caps.glMajorVersion, caps.glMinorVersion);
    // 7. Default states.
    GfxDepthState depthOff;
    // A depth function of 0 makes SetDepthState switch the depth test off. This object also
    // replaces the requested state when the depth surface has no storage.
    depthOff.depthWrite = 0;
    depthOff.depthFunc = 0;
    m_DepthOff = static_cast<const DepthStateGLES*>(CreateDepthState(depthOff));
    GfxBlendState noColor;
    // Stands in for blend states that write no color, so that switching between such states with
    // different factors costs no GL calls.
    noColor.renderTargetWriteMask = 0;
    m_NoColorBlend = static_cast<const BlendStateGLES*>(CreateBlendState(noColor));
    ClearRandomWriteTargets();
    std::fill(std::begin(m_LastBarrier), std::end(m_LastBarrier), 0u);
    m_BarrierCounter = 1;
    m_PendingBarriers = 0;
    // SetActiveContext ran this once already, but m_DepthOff was still null then and m_Depth was
    // left alone. This second run makes the depth-off state the tracked one.
    ApplyDefaultStates();
    InvalidateState();
    // 8.
    m_Threadable = true;
    SetGlobalDepthBias(0.0f, 0.0f);
    return true;
}

namespace
{
// The device that free functions work on. It is a plain pointer without ownership: Init sets it
// and the destructor clears it.
GfxDeviceGLES* gDeviceState = nullptr;
}

GfxDeviceGLES* GetGLESDeviceState()
{
    return gDeviceState;
}

void SetGLESDeviceState(GfxDeviceGLES* device)
{
    gDeviceState = device;
}

// Creates the vertex array in whichever GL context is current, so the context that the handle
// names should be the current one. The map owns the record; the raw pointer stays valid while the
// entry exists because the record lives on the heap. Without vertex array support the name keeps
// its default.
ContextGLES* GfxDeviceGLES::CreateContextRecord(void* handle)
{
    auto record = std::make_unique<ContextGLES>();
    if (Caps().hasVertexArrayObjects && m_GL.EntryPoints().glGenVertexArrays != nullptr)
        record->vertexArray = m_GL.CreateVertexArray();
    ContextGLES* raw = record.get();
    m_Contexts[handle] = std::move(record);
    return raw;
}

// Switches the device's bookkeeping to another context; it does not make the native context
// current. The handle value 1 is a marker for the master context. On the first call, with no
// records yet, the marker is resolved to the context current at that moment, and that one becomes
// the master.
void GfxDeviceGLES::SetActiveContext(void* handle)
{
    if (handle == reinterpret_cast<void*>(1) && !m_Contexts.empty())
    {
        m_CurrentHandle = m_MasterHandle;
        m_CurrentContext = m_MasterContext;
    }
    else
    {
        if (handle == reinterpret_cast<void*>(1))
            handle = CurrentNativeContext();
        // The second test forces a record to be created even when the handle equals
        // m_CurrentHandle before any record exists, as a null native handle might.
        if (handle != m_CurrentHandle || m_CurrentContext == nullptr)
        {
            auto found = m_Contexts.find(handle);
            ContextGLES* record = found != m_Contexts.end() ? found->second.get() : nullptr;
            if (record == nullptr)
            {
                // Has to be read before CreateContextRecord adds its entry, or the map would no
                // longer be empty and no master would be chosen.
                const bool first = m_Contexts.empty();
                record = CreateContextRecord(handle);
                if (first)
                {
                    m_MasterHandle = handle;
                    m_MasterContext = record;
                }
            }
            m_CurrentHandle = handle;
            m_CurrentContext = record;
        }
    }
    // Runs even if the context did not change, so calling this with the same handle also serves to
    // drop all cached state. The lines after it depend on m_CurrentContext being set, which both
    // branches above ensure.
    m_GL.ResetStateCache(m_CurrentHandle, m_CurrentContext->vertexArray);
    ResetStateBlock();
    ApplyDefaultStates();
    ResetFramebufferCache(m_CurrentContext->framebuffers, m_BackBufferFramebuffer);
}

// Puts the cached values back to ones that do not match a real binding, such as an invalid texture
// name or stencil reference -1, so that the next request is not skipped as redundant. It makes no
// GL calls.
void GfxDeviceGLES::ResetStateBlock()
{
    m_MirroredWinding = false;
    m_SRGBWrite = false;
    m_StencilRef = -1;
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    for (TextureUnit& unit : m_Units)
        unit = {kGLInvalidName, 4, 0};
    m_HighestUnit = 0;
    m_Viewport = {0, 0, 0, 0};
}

// Issues no GL calls itself. It only records which state objects count as current, and the
// Set...State methods send just the differences from these, so the context must really be in these
// states when this runs.
void GfxDeviceGLES::ApplyDefaultStates()
{
    if (m_DepthOff != nullptr)
        m_Depth = m_DepthOff;
    GfxBlendState blend;
    m_Blend = static_cast<const BlendStateGLES*>(CreateBlendState(blend));
    GfxStencilState stencil;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    m_Stencil = static_cast<const StencilStateGLES*>(CreateStencilState(stencil));
    GfxRasterState raster;
    m_Raster = static_cast<const RasterStateGLES*>(CreateRasterState(raster));
    m_ScissorEnabled = false;
}

// Drops what the device believes about the GL state, for use after other code has touched the
// context. The front face is sent right away, after ResetStateBlock has cleared the mirrored
// winding it depends on.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Sets all three dirty bits: 1 for world, 2 for view and 4 for projection.
    m_MatrixDirty = 7;
    ResetStateBlock();
    if (m_CurrentContext != nullptr)
        m_GL.ResetStateCache(m_CurrentHandle, m_CurrentContext->vertexArray);
    ApplyDefaultStates();
    ApplyFrontFace();
    if (m_CurrentContext != nullptr)
    {
        // No requested rectangle has a negative size, so the comparison in ApplyViewportAndScissor
        // fails and both rectangles are sent again. With isBound cleared, SetViewport and
        // SetScissorRect only store their values until a framebuffer is bound.
        m_CurrentContext->framebuffers.appliedViewport = {-1, -1, -1, -1};
        m_CurrentContext->framebuffers.appliedScissor = {-1, -1, -1, -1};
        m_CurrentContext->framebuffers.isBound = false;
        m_CurrentContext->framebuffers.boundName = kGLInvalidName;
    }
}

// Resources are recreated only if the hook both succeeds and reports a loss. The cached state is
// dropped either way, and the result is true in both cases.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    if (ContextGlueGLES().checkContextLost != nullptr && ContextGlueGLES().checkContextLost(&lost) && lost)
        RecreateResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::RecreateResources()
{
    // Every GL object died with the context: names are forgotten, never
    // deleted (a dead name may already be a live object of the new context),
    // also those the objects held, which they make again below.
    m_GL.SetForgetDeletions(true);
    ReleaseFlushFence(false);
    ReleaseGfxResourcesOfDevice(*this);
    for (auto& entry : m_ComputeBuffers)
        if (entry.second.storage != nullptr)
        {
            // The size is read while the old storage is still held. The map entry stays and only
            // its storage is replaced, so users of the key still find a buffer of the same size;
            // the old contents are not carried over.
            const size_t size = entry.second.storage->GetSize();
            entry.second.storage->Forget();
            entry.second.storage->Release();
            entry.second.storage = GetBufferManagerGLES().AcquireBuffer(size, kBufferCompute);
        }
    ReleaseComputeResources(true);
    DestroyAllBuffersGLES(true);
    ReleaseSkinningProgramsGLES(true);
    DeleteDynamicVBO();
    GetDynamicVBO();
    for (auto& entry : m_Contexts)
    {
        // Framebuffers are emptied rather than rebuilt, and vertex array 0 means the context's
        // default one from here on.
        entry.second->framebuffers.framebuffers.clear();
        entry.second->vertexArray = 0;
    }
    for (ConstantBufferGLES& buffer : m_ConstantBuffers)
    {
        // The constant data has a copy in client memory, so the new buffer can be filled at once.
        // Binding -1 says it is attached to no slot, and the dirty flag makes the data count as
        // not yet uploaded.
        buffer.name = m_GL.CreateBuffer(kGLBufferUniform, buffer.data.size(), buffer.data.data(), GL_DYNAMIC_DRAW);
        buffer.binding = -1;
        buffer.dirty = true;
    }
    // Zero means not created, so stale sampler names can be neither used nor deleted.
    std::fill(std::begin(m_PresetSamplers), std::end(m_PresetSamplers), 0u);
    // The reload below creates and binds objects, and must not have its calls skipped because a
    // cached name from the dead context happens to match.
    InvalidateState();
    // What the objects gave back comes again through the owners (textures,
    // programs, geometry); behind the client they were not asked here and
    // the reloaders do what they can.
    if (AreGfxResourcesReleased())
        ReloadReleasedGfxResources();
    else
        ReloadGfxResources(kGfxReloadAll);
    // Forgetting stays on through the reload, since owners may still drop old names while they
    // make new ones. The last InvalidateState then clears whatever bindings the reload left in the
    // caches.
    m_GL.SetForgetDeletions(false);
    InvalidateState();
}

// The context is made current on the calling thread before m_GL takes that thread as its owner.
void GfxDeviceGLES::AcquireThreadOwnership()
{
    if (ContextGlueGLES().makeEngineContextCurrent != nullptr)
        ContextGlueGLES().makeEngineContextCurrent();
    m_GL.SetOwnerThread(std::this_thread::get_id());
}

// Only detaches the context from this thread; the owner recorded in m_GL stays until the next
// AcquireThreadOwnership.
void GfxDeviceGLES::ReleaseThreadOwnership()
{
    if (ContextGlueGLES().clearCurrentContext != nullptr)
        ContextGlueGLES().clearCurrentContext();
}

// Needs an active context. The load actions are set before the targets so that the default
// surfaces are bound with their old contents declared unneeded, which spares tile-based GPUs from
// loading them.
void GfxDeviceGLES::BeginFrame()
{
    DeletePendingPrograms();
    m_InsideFrame = true;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    m_BackColor.loadAction = kLoadActionDontCare;
    m_BackDepth.loadAction = kLoadActionDontCare;
    RenderTargetSetup setup;
    setup.color[0] = cache.defaultSetup.color[0];
    setup.depth = cache.defaultSetup.depth;
    setup.colorCount = 1;
    SetRenderTargets(setup);
}

// Returns to the default targets, lets go of contents that presenting does not need, then advances
// the buffer frame and limits the frames in flight.
void GfxDeviceGLES::EndFrame()
{
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    RenderTargetSetup setup;
    setup.color[0] = cache.defaultSetup.color[0];
    setup.depth = cache.defaultSetup.depth;
    setup.colorCount = 1;
    if (Caps().hasInvalidateFramebuffer)
    {
        SetRenderTargets(setup);
        // SetRenderTargets only notes the request. The bind has to happen here, because
        // cache.currentName must be the framebuffer whose attachments are invalidated next.
        BindPendingRenderTarget();
        // All eight color flags stay false, since the color image is still to be presented.
        bool colors[8] = {};
        InvalidateAttachments(cache.defaultSetup, cache.currentName, colors, true);
    }
    SetRenderTargets(setup);
    AdvanceBufferFrameGLES();
    LimitFramesInFlight();
    m_InsideFrame = false;
    // Decides from this frame's vertex count how the next frame is treated. With an interval of
    // 1000, a frame of 1000 vertices sets the flag and one of 999 clears it; an interval of 0 sets
    // it for any frame. The count must be read before it is reset.
    m_FramesInPieces = m_FrameVertices >= static_cast<uint32_t>(Caps().flushVertexInterval);
    m_FrameVertices = 0;
}

void GfxDeviceGLES::PresentFrame()
{
    if (ContextGlueGLES().notifyPresent != nullptr)
        ContextGlueGLES().notifyPresent();
}

// glFinish blocks until the GPU has completed all earlier commands, so this stalls the calling
// thread.
void GfxDeviceGLES::FinishRendering()
{
    DeletePendingPrograms();
    m_GL.GL().glFinish();
}

int GfxDeviceGLES::GetDefaultHDRRenderTextureFormat() const
{
    // Half floats first, full floats where only those render; no float
    // target at all leaves the LDR default.
    const bool* formats = Caps().supportsRenderTextureFormat;
    return formats[2] ? 2 : (formats[11] ? 11 : GetDefaultRenderTextureFormat());
}

// Eye 0 is the left back buffer and any other value the right one. This needs a context with
// stereo back buffers.
void GfxDeviceGLES::SetStereoTarget(int eye)
{
    const uint32_t buffer = eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT;
    m_GL.SetDrawBuffers(1, &buffer);
}

// Line smoothing exists as a capability only in desktop GL; on ES levels the call does nothing.
void GfxDeviceGLES::SetAntiAliasedLines(bool on)
{
    if (!IsDesktopLevel(m_Level))
        return;
    if (on)
        m_GL.Enable(kGLCapLineSmooth);
    else
        m_GL.Disable(kGLCapLineSmooth);
}

// Render targets are bound lazily. Plugin code draws with raw GL calls and sees only the real
// binding, so a pending one must be carried out first.
void GfxDeviceGLES::BeforePluginEvent()
{
    BindPendingRenderTarget();
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    TextureGLES* record = FindTexture(texture);
    if (record == nullptr || record->name == 0 || name == nullptr || !Caps().hasDebugLabels)
        return;
    // A generated name is no texture object until it is first bound, and
    // labelling it before then is GL_INVALID_VALUE.
    const int unit = std::max(0, m_GL.GetActiveTextureUnit());
    // The active unit may be reported as negative when unknown, hence the clamp to 0 before it
    // indexes m_Units. Passing the unit's own sampler preset back leaves that part of the unit as
    // it was.
    BindTextureToUnit(record->name, record->dimension, unit, m_Units[unit].samplerPreset);
    m_GL.SetObjectLabel(kGLObjectTexture, record->name, -1, name);
}

// A surface without storage has no GL object to label. One backed by a texture is labelled through
// that texture, and the renderbuffer is used only when there is no texture.
void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || (surface->flags & kSurfaceNoStorage))
        return;
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    if (surface->textureID != 0)
        SetTextureName(surface->textureID, name);
    else if (s->renderbuffer != 0)
        m_GL.SetObjectLabel(kGLObjectRenderbuffer, s->renderbuffer, -1, name);
}

void GfxDeviceGLES::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    const uint32_t gl = GetBufferName(buffer);
    if (gl != 0 && name != nullptr)
        m_GL.SetObjectLabel(kGLObjectBuffer, gl, -1, name);
}

void GfxDeviceGLES::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    const uint32_t gl = GetBufferName(buffer);
    if (gl != 0 && name != nullptr)
        m_GL.SetObjectLabel(kGLObjectBuffer, gl, -1, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    GlslGpuProgramGLES* glsl = AsGlslProgram(program);
    if (glsl != nullptr && glsl->GetProgramName() != 0 && name != nullptr)
        m_GL.SetObjectLabel(kGLObjectProgram, glsl->GetProgramName(), -1, name);
}

// ---- render state -----------------------------------------------------------------------------------------
DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // operator[] inserts an empty slot on a miss, which is then filled once. Equal descriptions
    // thus yield the same pointer for as long as the cache lives, and SetBlendState can detect a
    // redundant change by comparing pointers. The depth, stencil and raster versions work the same
    // way.
    std::unique_ptr<BlendStateGLES>& slot = m_BlendStates[KeyOf(state)];
    if (!slot)
    {
        const EnumTablesGLES& t = m_GL.Tables();
        slot = std::make_unique<BlendStateGLES>();
        slot->sourceState = state;
        // A factor beyond the table falls back to entry 0 instead of reading past its end; the
        // operations below are bounded likewise.
        auto factor = [&t](uint8_t f) { return static_cast<uint16_t>(t.blendFactor[f < 11 ? f : 0]); };
        slot->srcColor = factor(state.srcBlend);
        slot->dstColor = factor(state.dstBlend);
        slot->srcAlpha = factor(state.srcBlendAlpha);
        slot->dstAlpha = factor(state.dstBlendAlpha);
        slot->opColor = static_cast<uint16_t>(t.blendEquation[state.blendOp < 36 ? state.blendOp : 0]);
        slot->opAlpha = static_cast<uint16_t>(t.blendEquation[state.blendOpAlpha < 36 ? state.blendOpAlpha : 0]);
        auto minMax = [](uint8_t op) { return op == 3 || op == 4; };
        auto advanced = [](uint8_t op) { return op >= 21 && op <= 35; };
        // Bit 1 marks a min/max operation and bit 2 an advanced one, in either color or alpha.
        // Color operation 3 with alpha operation 0 gives 1, and 21 for both gives 2. SetBlendState
        // checks these bits against the capabilities.
        slot->equationKind = static_cast<uint16_t>((minMax(state.blendOp) || minMax(state.blendOpAlpha) ? 1 : 0) |
                                                   (advanced(state.blendOp) || advanced(state.blendOpAlpha) ? 2 : 0));
    }
    return slot.get();
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    std::unique_ptr<DepthStateGLES>& slot = m_DepthStates[KeyOf(state)];
    if (!slot)
    {
        slot = std::make_unique<DepthStateGLES>();
        slot->sourceState = state;
        slot->glFunc = m_GL.Tables().compareFunction[state.depthFunc < 9 ? state.depthFunc : 0];
    }
    return slot.get();
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    std::unique_ptr<StencilStateGLES>& slot = m_StencilStates[KeyOf(state)];
    if (!slot)
    {
        const EnumTablesGLES& t = m_GL.Tables();
        slot = std::make_unique<StencilStateGLES>();
        slot->sourceState = state;
        // Both lambdas map an out-of-range value to table entry 0.
        auto func = [&t](uint8_t f) { return static_cast<uint16_t>(t.compareFunction[f < 9 ? f : 0]); };
        auto op = [&t](uint8_t o) { return static_cast<uint16_t>(t.stencilOperation[o < 8 ? o : 0]); };
        StencilStateGLESDesc& d = slot->gl;
        d.enabled = state.stencilEnable;
        d.readMask = state.readMask;
        d.writeMask = state.writeMask;
        d.frontFunc = func(state.stencilFuncFront);
        d.frontPass = op(state.stencilPassOpFront);
        d.frontFail = op(state.stencilFailOpFront);
        d.frontZFail = op(state.stencilZFailOpFront);
        d.backFunc = func(state.stencilFuncBack);
        d.backPass = op(state.stencilPassOpBack);
        d.backFail = op(state.stencilFailOpBack);
        d.backZFail = op(state.stencilZFailOpBack);
    }
    return slot.get();
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    std::unique_ptr<RasterStateGLES>& slot = m_RasterStates[KeyOf(state)];
    if (!slot)
    {
        // Keeps no translated GL values; ApplyRasterState works from the source description
        // directly.
        slot = std::make_unique<RasterStateGLES>();
        slot->sourceState = state;
    }
    return slot.get();
}

// Derives a variant that differs only in its write mask, from the given state or, for null, from
// the current one. The result comes from the cache, so the same input gives the same object;
// nothing is sent to GL.
const BlendStateGLES* GfxDeviceGLES::BlendWithMask(const BlendStateGLES* state, uint8_t mask)
{
    GfxBlendState desc = (state != nullptr ? state : m_Blend)->sourceState;
    desc.renderTargetWriteMask = mask;
    return static_cast<const BlendStateGLES*>(CreateBlendState(desc));
}

// Like BlendWithMask, for the depth write flag: null means the current state, and the cached
// variant is returned without being applied.
const DepthStateGLES* GfxDeviceGLES::DepthWithWrite(const DepthStateGLES* state, bool write)
{
    GfxDepthState desc = (state != nullptr ? state : m_Depth)->sourceState;
    desc.depthWrite = write ? 1 : 0;
    return static_cast<const DepthStateGLES*>(CreateDepthState(desc));
}

const StencilStateGLES* GfxDeviceGLES::StencilWithWriteMask(const StencilStateGLES* state, uint8_t mask)
{
    GfxStencilState desc = (state != nullptr ? state : m_Stencil)->sourceState;
    desc.writeMask = mask;
    return static_cast<const StencilStateGLES*>(CreateStencilState(desc));
}

// Sends only what differs from the tracked state. Null is ignored. The state may be replaced
// before the comparison, so m_Blend holds what was really applied, not always the object passed
// in.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* object)
{
    const BlendStateGLES* state = static_cast<const BlendStateGLES*>(object);
    if (state == nullptr)
        return;
    const FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    const RenderSurfaceBase* color = cache.current.colorCount > 0 ? cache.current.color[0] : nullptr;
    // A surface without storage must not receive color, so the mask is forced to 0 while the other
    // blend settings are kept.
    if (color != nullptr && (color->flags & kSurfaceNoStorage))
        state = BlendWithMask(state, 0);
    else if (state->sourceState.renderTargetWriteMask == 0 && m_NoColorBlend != nullptr)
        state = m_NoColorBlend;
    if (state == m_Blend)
        return;
    const BlendStateGLES* previous = m_Blend;
    m_Blend = state;
    const uint8_t mask = state->sourceState.renderTargetWriteMask;
    // Bits 8, 4, 2 and 1 are red, green, blue and alpha. Mask 14 is binary 1110, which writes red,
    // green and blue and leaves alpha alone.
    if (previous == nullptr || mask != previous->sourceState.renderTargetWriteMask)
        m_GL.GL().glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    const bool wasOff = previous == nullptr || IsNoBlend(previous);
    if (IsNoBlend(state))
    {
        // wasOff is also true when no previous state is known, but blending may then still be on
        // in GL, so that case has to disable it too.
        if (!wasOff || previous == nullptr)
            m_GL.Disable(kGLCapBlend);
        // Factors and equation are not sent while blending is off. That is why the tests below
        // resend both when wasOff is set, instead of trusting the previous object's values.
        return;
    }
    if (wasOff)
        m_GL.Enable(kGLCapBlend);
    if (wasOff || previous->srcColor != state->srcColor || previous->dstColor != state->dstColor ||
        previous->srcAlpha != state->srcAlpha || previous->dstAlpha != state->dstAlpha)
        m_GL.GL().glBlendFuncSeparate(state->srcColor, state->dstColor, state->srcAlpha, state->dstAlpha);
    if (wasOff || previous->opColor != state->opColor || previous->opAlpha != state->opAlpha)
    {
        if ((state->equationKind & 1) && !Caps().hasBlendMinMax)
            return;
        // The advanced equations are accepted only by glBlendEquation, which sets color and alpha
        // together; the separate call does not take them.
        if (state->equationKind & 2)
        {
            if (Caps().hasBlendAdvanced)
                m_GL.GL().glBlendEquation(state->opColor);
            return;
        }
        m_GL.GL().glBlendEquationSeparate(state->opColor, state->opAlpha);
    }
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* object)
{
    const DepthStateGLES* state = static_cast<const DepthStateGLES*>(object);
    if (state == nullptr)
        return;
    const FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    // Without depth storage there is nothing to test or write, so the depth-off state is used
    // whatever was asked for.
    if (cache.current.depth != nullptr && (cache.current.depth->flags & kSurfaceNoStorage) && m_DepthOff != nullptr)
        state = m_DepthOff;
    if (state == m_Depth)
        return;
    const DepthStateGLES* previous = m_Depth;
    m_Depth = state;
    const uint8_t func = state->sourceState.depthFunc;
    // 0xFF matches no real function, so an unknown previous state sends everything. Going from
    // function 0 to 4 enables the test and sets the function, from 4 to 2 only sets the function,
    // and from 4 to 0 only disables the test.
    const uint8_t previousFunc = previous != nullptr ? previous->sourceState.depthFunc : 0xFF;
    if (func != previousFunc)
    {
        if (func != 0)
        {
            if (previousFunc == 0 || previous == nullptr)
                m_GL.Enable(kGLCapDepthTest);
            m_GL.GL().glDepthFunc(state->glFunc);
        }
        else
            m_GL.Disable(kGLCapDepthTest);
    }
    if (previous == nullptr || previous->sourceState.depthWrite != state->sourceState.depthWrite)
        m_GL.GL().glDepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

// The reference is part of the comparison, since the same state with a new reference must still be
// sent. The pointer handed to m_GL refers into the cached object, which outlives this call.
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* object, int stencilRef)
{
    const StencilStateGLES* state = static_cast<const StencilStateGLES*>(object);
    if (state == nullptr || (state == m_Stencil && stencilRef == m_StencilRef))
        return;
    m_Stencil = state;
    m_StencilRef = stencilRef;
    m_GL.SetStencilState(&state->gl, stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* object)
{
    ApplyRasterState(static_cast<const RasterStateGLES*>(object != nullptr ? object : m_Raster));
}

void GfxDeviceGLES::ApplyRasterState(const RasterStateGLES* state)
{
    if (state == nullptr)
        return;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        GfxRasterState desc = state->sourceState;
        // The sum is made in float and cut back to an integer: a state bias of 2 with a global
        // bias of 0.5 gives 2.5 and is stored as 2. The slope bias below keeps its fraction.
        desc.depthBias = static_cast<int32_t>(static_cast<float>(desc.depthBias) + m_GlobalDepthBias);
        desc.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        state = static_cast<const RasterStateGLES*>(CreateRasterState(desc));
    }
    // -1 means no cull mode is forced. The override is applied after the bias, and both go through
    // the cache, so the pointer comparison that follows sees the effective state.
    if (m_ForcedCullMode != -1)
    {
        GfxRasterState desc = state->sourceState;
        desc.cullMode = m_ForcedCullMode;
        state = static_cast<const RasterStateGLES*>(CreateRasterState(desc));
    }
    if (state == m_Raster)
        return;
    const RasterStateGLES* previous = m_Raster;
    m_Raster = state;
    const GfxRasterState& d = state->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != d.cullMode)
        m_GL.SetCullMode(d.cullMode);
    if (previous == nullptr || previous->sourceState.slopeScaledDepthBias != d.slopeScaledDepthBias ||
        static_cast<float>(previous->sourceState.depthBias) != static_cast<float>(d.depthBias))
    {
        m_GL.GL().glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
        // The offset capability is needed only while one of the two values is nonzero; with both
        // at zero it is switched off.
        if (d.slopeScaledDepthBias != 0.0f || d.depthBias != 0)
            m_GL.Enable(kGLCapPolygonOffsetFill);
        else
            m_GL.Disable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    ApplyRasterState(m_Raster);
}

// Only stores the values. They are added in the next ApplyRasterState and cause no GL call here.
void GfxDeviceGLES::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

// Without the coherent variant, advanced blending reads the destination color, and overlapping
// draws need this barrier between them to see each other's results. With coherent support, or no
// advanced blending, it is a no-op.
void GfxDeviceGLES::BlendBarrier()
{
    if (Caps().hasBlendAdvanced && !Caps().hasBlendAdvancedCoherent && m_GL.EntryPoints().glBlendBarrier != nullptr)
        m_GL.GL().glBlendBarrier();
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Each of the two flags flips the winding, so two flips cancel out. Both off or both on gives
    // GL_CW; exactly one on gives GL_CCW.
    m_GL.GL().glFrontFace(m_UserBackfaceMode == m_MirroredWinding ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertWinding(bool invert)
{
    if (invert == m_MirroredWinding)
        return;
    m_MirroredWinding = invert;
    ApplyFrontFace();
}

// ---- transforms ------------------------------------------------------------------------------------------
void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    // Bit 1 makes GetWorldViewMatrix multiply again when it is next asked.
    m_MatrixDirty |= 1u;
}

// Combines the view with the projection stored at this moment, so the projection should be set
// first. The world matrix is reset to identity, so an object's world matrix has to be set after
// this call.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 3u;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatView].m, matrix.m_Data, sizeof(float) * 16);
    const Matrix4x4f viewProjection = m_Projection * matrix;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatViewProj].m, viewProjection.m_Data, sizeof(float) * 16);
    m_World = Matrix4x4f(Matrix4x4f::IdentityTag());
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatProj].m, matrix.m_Data, sizeof(float) * 16);
    // Bit 4 concerns the projection alone; the world-view product does not depend on it and stays
    // valid.
    m_MatrixDirty |= 4u;
}

// Rebuilds the matrix from the shader parameters into one shared cache. The reference shows the
// new view after a later call, so copy it if the old value is to be kept.
const Matrix4x4f& GfxDeviceGLES::GetViewMatrix() const
{
    m_ViewCache = Matrix4x4f(m_BuiltinParams.matrices[kShaderMatView].m);
    return m_ViewCache;
}

void GfxDeviceGLES::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    GfxDeviceGLES* self = const_cast<GfxDeviceGLES*>(this);
    // Computed on demand: bits 1 and 2 say that world or view changed since the last product.
    // Clearing just those turns 7 into 4, which leaves the projection bit for its own users.
    if (m_MatrixDirty & 3u)
    {
        const Matrix4x4f& view = GetViewMatrix();
        self->m_WorldView = view * m_World;
        self->m_MatrixDirty &= ~3u;
    }
    matrix = m_WorldView;
}

// ---- viewport and scissor ----------------------------------------------------------------------------------
void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    cache.wantedViewport = rect;
    // While no framebuffer is bound the rectangle is only remembered, and ApplyViewportAndScissor
    // sends it later. An unchanged rectangle is not sent twice.
    if (cache.isBound && !(cache.appliedViewport == rect))
    {
        cache.appliedViewport = rect;
        m_GL.GL().glViewport(rect.x, rect.y, rect.width, rect.height);
    }
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The test is enabled at once, even if the rectangle itself has to wait for a bound
    // framebuffer.
    if (!m_ScissorEnabled)
    {
        m_GL.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    cache.wantedScissor = rect;
    if (cache.isBound && !(cache.appliedScissor == rect))
    {
        cache.appliedScissor = rect;
        m_GL.GL().glScissor(rect.x, rect.y, rect.width, rect.height);
    }
}

// Turns off only the test. The stored rectangle stays, so a later SetScissorRect with the same one
// re-enables the test without sending the rectangle again.
void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
    {
        m_GL.Disable(kGLCapScissorTest);
        m_ScissorEnabled = false;
    }
}

// Brings GL in line with the rectangles wanted for the current context. After InvalidateState the
// applied ones are all -1, so both are sent; otherwise only those that changed.
void GfxDeviceGLES::ApplyViewportAndScissor()
{
    FramebufferCacheGLES& cache = m_CurrentContext->framebuffers;
    if (!(cache.appliedViewport == cache.wantedViewport))
    {
        cache.appliedViewport = cache.wantedViewport;
        const RectInt& r = cache.wantedViewport;
        m_GL.GL().glViewport(r.x, r.y, r.width, r.height);
    }
    if (!(cache.appliedScissor == cache.wantedScissor))
    {
        cache.appliedScissor = cache.wantedScissor;
        const RectInt& r = cache.wantedScissor;
        m_GL.GL().glScissor(r.x, r.y, r.width, r.height);
    }
}

// Installs the creation functions through which devices and GLSL programs are made, so it must run
// before either is requested from these factories.
void RegisterGfxDeviceGLES()
{
    SetGfxDeviceFactory(kGfxFactoryGLES, &CreateGfxDeviceGLES);
    SetGpuProgramFactory(kGpuProgramFactoryGLSL, &CreateGlslGpuProgramGLES);
}
