/*
 * Owns the table of GL function pointers for one context and remembers the state it last sent, so
 * that a repeated bind or enable costs no driver call. Init loads the pointers, detects the
 * capabilities and builds the tables that turn small engine indexes into GL enums; the other
 * methods index those tables without further checks. ResetStateCache then puts the context into a
 * known state and marks the remembered values valid, and until it has run most setters pass each
 * call through. The delete methods also clean the remembered bindings, because GL hands out freed
 * names again and a stale entry would make a later bind look redundant.
 */
#include "Runtime/gfx/gles/CallLayerGLES.h"

#include "core/log/Assert.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/gles/FormatsGLES.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
// Not owned. Init and SetCurrentCallLayerGLES set it, and the destructor of the layer it points to
// clears it.
CallLayerGLES* gCurrentLayer = nullptr;
// Written by Init alone, so switching layers with SetCurrentCallLayerGLES or destroying one leaves
// the level of the last Init here.
int gCurrentLevel = 0;

// Same order as the shaderStage table in BuildEnumTables. CheckShader finds an index in that table
// and prints the name from this one, so the two have to change together.
const char* const kStageNames[kGLStageCount] = {
    "vertex shader",
    "tessellation control shader",
    "tessellation evaluation shader",
    "geometry evaluation shader",
    "fragment evaluation shader",
    "compute evaluation shader",
};

// Fills one slot through the core or the extension lookup of the source. A source without that
// lookup leaves the slot alone, but a lookup that finds nothing overwrites it with null. Callers
// that want to keep a pointer they already have must therefore test the slot first.
template <typename F> void Resolve(F& slot, const GLEntryPointSource& source, const char* name, bool extension)
{
    void* (*lookup)(const char*, void*) = extension ? source.extension : source.core;
    if (lookup != nullptr)
        slot = reinterpret_cast<F>(lookup(name, source.user));
}

// Matrix dirty bits of the device: world, view, projection.
constexpr uint32_t kAllMatrixBits = 7u;
} // namespace

// An index outside the table gives an empty string rather than null, so the result can go straight
// into a %s.
const char* GetGLShaderStageName(int stage)
{
    return stage >= 0 && stage < kGLStageCount ? kStageNames[stage] : "";
}

CallLayerGLES* GetCurrentCallLayerGLES()
{
    return gCurrentLayer;
}

int GetCurrentGLApiLevel()
{
    return gCurrentLevel;
}

// Changes the pointer only: no GL context is made current, and the level returned by
// GetCurrentGLApiLevel stays as it was.
void SetCurrentCallLayerGLES(CallLayerGLES* layer)
{
    gCurrentLayer = layer;
}

CallLayerGLES::CallLayerGLES()
{
    // Kind 2 is the 2D entry of the textureTarget table. Kinds 0 and 1 have no GL target, so a
    // zero here would not be a kind that BindTexture could restore.
    std::fill(std::begin(m_UnitKind), std::end(m_UnitKind), 2);
    m_Owner = std::this_thread::get_id();
}

CallLayerGLES::~CallLayerGLES()
{
    // Only the current layer clears the pointer. If a new layer was made current before the old
    // one is destroyed, the new one stays in place.
    if (gCurrentLayer == this)
        gCurrentLayer = nullptr;
}

void CallLayerGLES::CheckOwnerThread() const
{
    // GL has one current context per thread: a call from another thread
    // would land on whatever that thread has current.
    VELTO_ASSERT(std::this_thread::get_id() == m_Owner);
}

// The order matters. The level must be set before the entry points load, because HasExtension
// picks its query by level; detection needs the loaded pointers; the enum tables read the detected
// capabilities; and the probe comes after the format table is built. The layer keeps a pointer to
// caps, so caps has to outlive it.
void CallLayerGLES::Init(void* nativeContext, int level, const GLEntryPointSource& source, GfxCapsGLES& caps)
{
    m_NativeContext = nativeContext;
    m_Level = level;
    m_Caps = &caps;
    // The thread that calls Init becomes the owner, even if another thread constructed the layer.
    m_Owner = std::this_thread::get_id();
    gCurrentLayer = this;
    gCurrentLevel = level;
    caps.gles.apiLevel = level;
    LoadEntryPoints(level, source);
    DetectCapsGLES(*this, caps, level);
    // The named-object (DSA) entry points are not looked up: keep to the
    // bind-and-call forms everywhere.
    caps.dsaMode = 0;
    BuildEnumTables();
    BuildTextureFormatTableGLES(caps, level);
    ProbeRenderTextureFormats();
    PublishGraphicsCaps(caps);
}

// Works in two passes. The first asks for each listed entry point under its core name, and the
// second fills gaps from extensions. The second pass depends on the first, since HasExtension
// itself calls glGetString, glGetStringi and glGetIntegerv through the pointers just loaded.
void CallLayerGLES::LoadEntryPoints(int level, const GLEntryPointSource& source)
{
    // Starts from an empty table so that a repeated Init cannot keep pointers that belong to an
    // earlier context.
    m_Api = GLEntryPoints();
// The macro turns the slot's own name into the string that is looked up, so a slot has to be
// spelled exactly like its GL function.
#define VELTO_GLES_LOAD(ret, name, params, args) Resolve(m_Api.name, source, #name, false);
    VELTO_GLES_ENTRY_POINTS(VELTO_GLES_LOAD)
#undef VELTO_GLES_LOAD
    // Names of core entry points at some level only; nothing else stands in.
    const bool desktop = IsDesktopLevel(level);
    // The OES name is tried first and the EXT name only if that gave null. If both fail, the slot
    // stays null and SetPatchVertices just records the count.
    if (m_Api.glPatchParameteri == nullptr)
        Resolve(m_Api.glPatchParameteri, source, "glPatchParameteriOES", true);
    if (m_Api.glPatchParameteri == nullptr)
        Resolve(m_Api.glPatchParameteri, source, "glPatchParameteriEXT", true);
    if (!desktop)
    {
        // Desktop-only names stay null on ES contexts even if the image has
        // them (a desktop library in the same process).
        m_Api.glPolygonMode = nullptr;
        // Clear and SetDrawBuffers take a null pointer here as the sign to use glClearDepthf and
        // glDrawBuffers, the forms that ES contexts have.
        m_Api.glClearDepth = nullptr;
        m_Api.glDrawBuffer = nullptr;
    }
    // Extension forms, each only into a null slot and only when listed.
    auto ext = [this](const char* name) { return HasExtension(name); };
    if (ext("GL_EXT_multisampled_render_to_texture"))
    {
        // Taken even when the core lookup already filled the slot, so CreateRenderbuffer allocates
        // through the EXT form whenever this extension is listed. The IMG branch below keeps a
        // core pointer instead.
        Resolve(m_Api.glRenderbufferStorageMultisample, source, "glRenderbufferStorageMultisampleEXT", true);
        Resolve(m_Api.glFramebufferTexture2DMultisample, source, "glFramebufferTexture2DMultisampleEXT", true);
    }
    else if (ext("GL_IMG_multisampled_render_to_texture"))
    {
        if (m_Api.glRenderbufferStorageMultisample == nullptr)
            Resolve(m_Api.glRenderbufferStorageMultisample, source, "glRenderbufferStorageMultisampleIMG", true);
        Resolve(m_Api.glFramebufferTexture2DMultisample, source, "glFramebufferTexture2DMultisampleIMG", true);
    }
    if (m_Api.glRenderbufferStorageMultisample == nullptr && ext("GL_APPLE_framebuffer_multisample"))
        Resolve(m_Api.glRenderbufferStorageMultisample, source, "glRenderbufferStorageMultisampleAPPLE", true);
    if (ext("GL_EXT_debug_label"))
        Resolve(m_Api.glLabelObject, source, "glLabelObjectEXT", true);
    // The 3D texture functions come as a set: the upload form is looked up together with the
    // allocation form, with the state of the first slot deciding for both.
    if (m_Api.glTexImage3D == nullptr && ext("GL_OES_texture_3D"))
    {
        Resolve(m_Api.glTexImage3D, source, "glTexImage3DOES", true);
        Resolve(m_Api.glTexSubImage3D, source, "glTexSubImage3DOES", true);
    }
    // One test covers three functions, so that generating, binding and deleting vertex arrays come
    // from the same source and are not a mix of core and OES forms.
    if (m_Api.glBindVertexArray == nullptr && ext("GL_OES_vertex_array_object"))
    {
        Resolve(m_Api.glBindVertexArray, source, "glBindVertexArrayOES", true);
        Resolve(m_Api.glDeleteVertexArrays, source, "glDeleteVertexArraysOES", true);
        Resolve(m_Api.glGenVertexArrays, source, "glGenVertexArraysOES", true);
    }
    if (m_Api.glDrawBuffers == nullptr)
    {
        // EXT is preferred and NV is asked only when EXT is not listed. A context with neither
        // leaves the slot null, which SetDrawBuffers checks before it calls.
        if (ext("GL_EXT_draw_buffers"))
            Resolve(m_Api.glDrawBuffers, source, "glDrawBuffersEXT", true);
        else if (ext("GL_NV_draw_buffers"))
            Resolve(m_Api.glDrawBuffers, source, "glDrawBuffersNV", true);
    }
    if (m_Api.glReadBuffer == nullptr && ext("GL_NV_read_buffer"))
        Resolve(m_Api.glReadBuffer, source, "glReadBufferNV", true);
    if (m_Api.glBlitFramebuffer == nullptr && ext("GL_NV_framebuffer_blit"))
        Resolve(m_Api.glBlitFramebuffer, source, "glBlitFramebufferNV", true);
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can sit in that slot and InvalidateFramebuffer needs no
    // second path.
    if (m_Api.glInvalidateFramebuffer == nullptr && ext("GL_EXT_discard_framebuffer"))
        Resolve(m_Api.glInvalidateFramebuffer, source, "glDiscardFramebufferEXT", true);
    if (m_Api.glMapBufferRange == nullptr && ext("GL_EXT_map_buffer_range"))
    {
        Resolve(m_Api.glMapBufferRange, source, "glMapBufferRangeEXT", true);
        Resolve(m_Api.glFlushMappedBufferRange, source, "glFlushMappedBufferRangeEXT", true);
        // A mapped range is useless without a way to unmap it, and the unmap function carries the
        // suffix of a different extension. It is looked up separately, and only if the core name
        // was not found.
        if (m_Api.glUnmapBuffer == nullptr)
            Resolve(m_Api.glUnmapBuffer, source, "glUnmapBufferOES", true);
    }
    // Both forms are loaded together, because DrawElements tests only the non-instanced pointer
    // before it calls either of them.
    if (m_Api.glDrawElementsBaseVertex == nullptr)
    {
        if (ext("GL_OES_draw_elements_base_vertex"))
        {
            Resolve(m_Api.glDrawElementsBaseVertex, source, "glDrawElementsBaseVertexOES", true);
            Resolve(m_Api.glDrawElementsInstancedBaseVertex, source, "glDrawElementsInstancedBaseVertexOES", true);
        }
        else if (ext("GL_EXT_draw_elements_base_vertex"))
        {
            Resolve(m_Api.glDrawElementsBaseVertex, source, "glDrawElementsBaseVertexEXT", true);
            Resolve(m_Api.glDrawElementsInstancedBaseVertex, source, "glDrawElementsInstancedBaseVertexEXT", true);
        }
    }
    if (m_Api.glTexStorage2D == nullptr && ext("GL_EXT_texture_storage"))
    {
        Resolve(m_Api.glTexStorage2D, source, "glTexStorage2DEXT", true);
        Resolve(m_Api.glTexStorage3D, source, "glTexStorage3DEXT", true);
    }
    // KHR and NV name the same barrier, and KHR wins when both are listed. Without either
    // extension the slot keeps what the core lookup gave.
    if (ext("GL_KHR_blend_equation_advanced"))
        Resolve(m_Api.glBlendBarrier, source, "glBlendBarrierKHR", true);
    else if (ext("GL_NV_blend_equation_advanced"))
        Resolve(m_Api.glBlendBarrier, source, "glBlendBarrierNV", true);
    // Runs last on purpose: its macro fills only slots that are still null, so the choices made
    // above take precedence over the forms in there.
    LoadExtensionFallbacks(level, source);
}

// A null slot takes the extension form when the driver lists the extension.
#define VELTO_GLES_FALLBACK(slot, name)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (m_Api.slot == nullptr)                                                                                     \
            Resolve(m_Api.slot, source, name, true);                                                                   \
    } while (false)

// Each check goes through HasExtension, which walks the driver's list again on every call. That is
// acceptable while loading but too slow for a draw path, where the caps flags serve instead. Where
// several extensions offer the same slot, the order of the blocks is the order of preference.
void CallLayerGLES::LoadExtensionFallbacks(int level, const GLEntryPointSource& source)
{
    auto ext = [this](const char* name) { return HasExtension(name); };
    if (ext("GL_EXT_direct_state_access"))
    {
        VELTO_GLES_FALLBACK(glTextureStorage1D, "glTextureStorage1DEXT");
        VELTO_GLES_FALLBACK(glTextureStorage2D, "glTextureStorage2DEXT");
        VELTO_GLES_FALLBACK(glTextureStorage2DMultisample, "glTextureStorage2DMultisampleEXT");
        VELTO_GLES_FALLBACK(glTextureStorage3D, "glTextureStorage3DEXT");
        VELTO_GLES_FALLBACK(glTextureStorage3DMultisample, "glTextureStorage3DMultisampleEXT");
        VELTO_GLES_FALLBACK(glTextureSubImage1D, "glTextureSubImage1DEXT");
        VELTO_GLES_FALLBACK(glTextureSubImage2D, "glTextureSubImage2DEXT");
        VELTO_GLES_FALLBACK(glTextureSubImage3D, "glTextureSubImage3DEXT");
        VELTO_GLES_FALLBACK(glTextureBuffer, "glTextureBufferEXT");
        VELTO_GLES_FALLBACK(glTextureBufferRange, "glTextureBufferRangeEXT");
        VELTO_GLES_FALLBACK(glTextureParameteri, "glTextureParameteriEXT");
        VELTO_GLES_FALLBACK(glTextureParameterIiv, "glTextureParameterIivEXT");
        VELTO_GLES_FALLBACK(glTextureParameterIuiv, "glTextureParameterIuivEXT");
        VELTO_GLES_FALLBACK(glTextureParameterf, "glTextureParameterfEXT");
        VELTO_GLES_FALLBACK(glTextureParameterfv, "glTextureParameterfvEXT");
        VELTO_GLES_FALLBACK(glTextureParameteriv, "glTextureParameterivEXT");
        VELTO_GLES_FALLBACK(glCompressedTextureSubImage1D, "glCompressedTextureSubImage1DEXT");
        VELTO_GLES_FALLBACK(glCompressedTextureSubImage2D, "glCompressedTextureSubImage2DEXT");
        VELTO_GLES_FALLBACK(glCompressedTextureSubImage3D, "glCompressedTextureSubImage3DEXT");
        VELTO_GLES_FALLBACK(glCopyTextureSubImage1D, "glCopyTextureSubImage1DEXT");
        VELTO_GLES_FALLBACK(glCopyTextureSubImage2D, "glCopyTextureSubImage2DEXT");
        VELTO_GLES_FALLBACK(glCopyTextureSubImage3D, "glCopyTextureSubImage3DEXT");
        VELTO_GLES_FALLBACK(glGenerateTextureMipmap, "glGenerateTextureMipmapEXT");
        VELTO_GLES_FALLBACK(glGetCompressedTextureImage, "glGetCompressedTextureImageEXT");
        VELTO_GLES_FALLBACK(glGetTextureImage, "glGetTextureImageEXT");
        VELTO_GLES_FALLBACK(glGetTextureLevelParameterfv, "glGetTextureLevelParameterfvEXT");
        VELTO_GLES_FALLBACK(glGetTextureLevelParameteriv, "glGetTextureLevelParameterivEXT");
        VELTO_GLES_FALLBACK(glGetTextureParameterfv, "glGetTextureParameterfvEXT");
        VELTO_GLES_FALLBACK(glGetTextureParameteriv, "glGetTextureParameterivEXT");
        VELTO_GLES_FALLBACK(glNamedBufferData, "glNamedBufferDataEXT");
        VELTO_GLES_FALLBACK(glNamedBufferSubData, "glNamedBufferSubDataEXT");
        VELTO_GLES_FALLBACK(glFlushMappedNamedBufferRange, "glFlushMappedNamedBufferRangeEXT");
        VELTO_GLES_FALLBACK(glMapNamedBufferRange, "glMapNamedBufferRangeEXT");
        VELTO_GLES_FALLBACK(glUnmapNamedBuffer, "glUnmapNamedBufferEXT");
        VELTO_GLES_FALLBACK(glCheckNamedFramebufferStatus, "glCheckNamedFramebufferStatusEXT");
        VELTO_GLES_FALLBACK(glGetNamedFramebufferParameteriv, "glGetNamedFramebufferParameterivEXT");
        VELTO_GLES_FALLBACK(glGetNamedFramebufferAttachmentParameteriv,
                            "glGetNamedFramebufferAttachmentParameterivEXT");
        VELTO_GLES_FALLBACK(glNamedRenderbufferStorage, "glNamedRenderbufferStorageEXT");
        VELTO_GLES_FALLBACK(glNamedRenderbufferStorageMultisample, "glNamedRenderbufferStorageMultisampleEXT");
    }
    // The OES form is tried first. The second test looks at the slot again, so the EXT form is
    // used only if OES was not listed or its lookup returned null.
    if (m_Api.glPatchParameterfv == nullptr && ext("GL_OES_tessellation_shader"))
        Resolve(m_Api.glPatchParameterfv, source, "glPatchParameterfvOES", true);
    if (m_Api.glPatchParameterfv == nullptr && ext("GL_EXT_tessellation_shader"))
        Resolve(m_Api.glPatchParameterfv, source, "glPatchParameterfvEXT", true);
    // Multisampling forms of the other vendors, and the tiler resolves.
    if (ext("GL_NV_framebuffer_multisample"))
        VELTO_GLES_FALLBACK(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    if (ext("GL_APPLE_framebuffer_multisample"))
        VELTO_GLES_FALLBACK(glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    if (ext("GL_QCOM_alpha_test"))
        VELTO_GLES_FALLBACK(glAlphaFunc, "glAlphaFuncQCOM");
    // Debug output and labels.
    if (IsGLESLevel(level) && ext("GL_KHR_debug"))
    {
        // On ES the functions of GL_KHR_debug carry the KHR suffix, while desktop GL exposes them
        // under the plain names that the core pass already asked for. That is why this block is
        // limited to ES levels.
        VELTO_GLES_FALLBACK(glDebugMessageControl, "glDebugMessageControlKHR");
        VELTO_GLES_FALLBACK(glDebugMessageCallback, "glDebugMessageCallbackKHR");
        VELTO_GLES_FALLBACK(glDebugMessageInsert, "glDebugMessageInsertKHR");
        VELTO_GLES_FALLBACK(glObjectLabel, "glObjectLabelKHR");
        VELTO_GLES_FALLBACK(glGetObjectLabel, "glGetObjectLabelKHR");
        VELTO_GLES_FALLBACK(glPushDebugGroup, "glPushDebugGroupKHR");
        VELTO_GLES_FALLBACK(glPopDebugGroup, "glPopDebugGroupKHR");
    }
    // This older desktop extension covers messages only. Labels and debug groups are not part of
    // it, so their slots are not touched here.
    if (ext("GL_ARB_debug_output"))
    {
        VELTO_GLES_FALLBACK(glDebugMessageControl, "glDebugMessageControlARB");
        VELTO_GLES_FALLBACK(glDebugMessageCallback, "glDebugMessageCallbackARB");
        VELTO_GLES_FALLBACK(glDebugMessageInsert, "glDebugMessageInsertARB");
    }
    if (ext("GL_EXT_debug_marker"))
    {
        VELTO_GLES_FALLBACK(glPushGroupMarker, "glPushGroupMarkerEXT");
        VELTO_GLES_FALLBACK(glPopGroupMarker, "glPopGroupMarkerEXT");
    }
    if (ext("GL_EXT_debug_label"))
        VELTO_GLES_FALLBACK(glGetLabelObject, "glGetObjectLabelEXT");
    // Queries.
    if (ext("GL_EXT_disjoint_timer_query") || ext("GL_EXT_occlusion_query_boolean"))
    {
        // Either extension brings these five functions under the same EXT names, so one of them is
        // enough for basic queries. Timestamps and 64-bit results need the timer extension and are
        // loaded apart.
        VELTO_GLES_FALLBACK(glGenQueries, "glGenQueriesEXT");
        VELTO_GLES_FALLBACK(glDeleteQueries, "glDeleteQueriesEXT");
        VELTO_GLES_FALLBACK(glBeginQuery, "glBeginQueryEXT");
        VELTO_GLES_FALLBACK(glEndQuery, "glEndQueryEXT");
        VELTO_GLES_FALLBACK(glGetQueryObjectuiv, "glGetQueryObjectuivEXT");
    }
    if (ext("GL_EXT_disjoint_timer_query"))
    {
        VELTO_GLES_FALLBACK(glQueryCounter, "glQueryCounterEXT");
        VELTO_GLES_FALLBACK(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    }
    // Only reached with an effect when the EXT timer form left these slots empty, since the macro
    // does not replace a pointer.
    if (ext("GL_NV_timer_query"))
    {
        VELTO_GLES_FALLBACK(glQueryCounter, "glQueryCounterNV");
        VELTO_GLES_FALLBACK(glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    }
    // Buffer mapping and program binaries.
    if (ext("GL_EXT_map_buffer_range"))
        VELTO_GLES_FALLBACK(glUnmapBuffer, "glUnmapBufferEXT");
    // Accepts two spellings of the extension name. The unmap slot may already be filled by the
    // range-mapping code, in which case it is kept.
    if (ext("GL_OES_mapbuffer") || ext("GL_OES_map_buffer"))
    {
        VELTO_GLES_FALLBACK(glMapBuffer, "glMapBufferOES");
        VELTO_GLES_FALLBACK(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (ext("GL_OES_get_program_binary"))
    {
        // Reading a program binary back and loading it again only make sense as a pair, so both
        // are taken under one check.
        VELTO_GLES_FALLBACK(glGetProgramBinary, "glGetProgramBinaryOES");
        VELTO_GLES_FALLBACK(glProgramBinary, "glProgramBinaryOES");
    }
}
#undef VELTO_GLES_FALLBACK

// Each table maps an engine index to a GL enum purely by position. Inserting or reordering an
// entry changes the meaning of the indexes callers pass, so a table and its index constants must
// change together. kGLNoEquivalent marks an index with no GL counterpart. The capabilities must be
// detected first, since several entries depend on them.
void CallLayerGLES::BuildEnumTables()
{
    const GfxCapsGLES& c = *m_Caps;
    EnumTablesGLES& t = m_Tables;
    const uint32_t N = kGLNoEquivalent;
    // Without separate read and draw targets both indexes give GL_FRAMEBUFFER. BindFramebuffer
    // recognises that value and then records one bind for both entries.
    t.framebufferTarget[0] = c.hasSeparateReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    t.framebufferTarget[1] = c.hasSeparateReadDrawFramebuffer ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    // The index is the texture dimension used all through this class: 2 is 2D, 3 is 3D and 4 is
    // cube. Dimensions 0 and 1 have no target, and neither does 3 on a context without 3D
    // textures.
    t.textureTarget[0] = t.textureTarget[1] = N;
    t.textureTarget[2] = GL_TEXTURE_2D;
    t.textureTarget[3] = c.has3DTextures ? GL_TEXTURE_3D : N;
    t.textureTarget[4] = GL_TEXTURE_CUBE_MAP;
    t.depthFormat[0] = 0;
    t.depthFormat[1] = c.hasDepthNonLinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    // Prefers packed depth and stencil, then plain 24-bit depth, then whatever was chosen for
    // index 1. Index 1 therefore has to be assigned before this line.
    t.depthFormat[2] =
        c.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8 : (c.hasDepth24 ? GL_DEPTH_COMPONENT24 : t.depthFormat[1]);
    // The ES 2.0 half-float extension uses a different enum value from the later core one, and a
    // driver rejects the wrong one, so the level decides.
    const uint32_t half = m_Level == kGLApiES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const uint32_t vertexTypes[] = {GL_FLOAT, half, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::copy(std::begin(vertexTypes), std::end(vertexTypes), t.vertexType);
    // BindBuffer uses one index both here and in m_Buffers, the record of current bindings. The
    // order must match the kGLBuffer constants, or a bind would go to one target and be remembered
    // for another.
    const uint32_t bufferTargets[] = {
        GL_ELEMENT_ARRAY_BUFFER,  GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,     GL_PIXEL_UNPACK_BUFFER,  GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_PARAMETER_BUFFER_ARB,  GL_QUERY_BUFFER,         GL_UNIFORM_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    std::copy(std::begin(bufferTargets), std::end(bufferTargets), t.bufferTarget);
    // The mix of names is what GL_EXT_debug_label expects: it defines new _OBJECT_EXT enums for
    // some kinds and reuses the core enums for the others, such as textures and samplers.
    const uint32_t labels[] = {GL_BUFFER_OBJECT_EXT,
                               GL_SHADER_OBJECT_EXT,
                               GL_PROGRAM_OBJECT_EXT,
                               GL_VERTEX_ARRAY_OBJECT_EXT,
                               GL_QUERY_OBJECT_EXT,
                               GL_PROGRAM_PIPELINE_OBJECT_EXT,
                               GL_TRANSFORM_FEEDBACK,
                               GL_SAMPLER,
                               GL_TEXTURE,
                               GL_RENDERBUFFER,
                               GL_FRAMEBUFFER};
    std::copy(std::begin(labels), std::end(labels), t.objectLabel);
    // Index 0 and index 8 both give GL_ALWAYS, so a compare function of 0 passes every fragment.
    const uint32_t compare[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    std::copy(std::begin(compare), std::end(compare), t.compareFunction);
    const uint32_t stencilOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    std::copy(std::begin(stencilOps), std::end(stencilOps), t.stencilOperation);
    const uint32_t factors[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
    std::copy(std::begin(factors), std::end(factors), t.blendFactor);
    // Fills the whole table first because the entries set below leave a gap. Indexes 0 to 4 are
    // the basic equations and 21 to 35 the advanced ones, so 5 to 20 stay without an equivalent.
    // For example, 21 gives GL_MULTIPLY_KHR and 35 gives GL_HSL_LUMINOSITY_KHR.
    std::fill(std::begin(t.blendEquation), std::end(t.blendEquation), N);
    const uint32_t basic[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    std::copy(std::begin(basic), std::end(basic), t.blendEquation);
    const uint32_t advanced[] = {GL_MULTIPLY_KHR,       GL_SCREEN_KHR,     GL_OVERLAY_KHR,       GL_DARKEN_KHR,
                                 GL_LIGHTEN_KHR,        GL_COLORDODGE_KHR, GL_COLORBURN_KHR,     GL_HARDLIGHT_KHR,
                                 GL_SOFTLIGHT_KHR,      GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR,     GL_HSL_HUE_KHR,
                                 GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR,  GL_HSL_LUMINOSITY_KHR};
    std::copy(std::begin(advanced), std::end(advanced), t.blendEquation + 21);
    const uint32_t stages[] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                               GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
    std::copy(std::begin(stages), std::end(stages), t.shaderStage);
    // Index 2 is a topology GL cannot draw directly, so Topology hands back kGLNoEquivalent for it
    // just as for an index out of range.
    const uint32_t topologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, N, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    std::copy(std::begin(topologies), std::end(topologies), t.topology);
    // Index 0 reads nothing, 1 has no enum and makes BlitFramebuffer leave the read buffer alone,
    // 2 is the back buffer, and 3 to 10 are color attachments 0 to 7. For example, 5 gives
    // GL_COLOR_ATTACHMENT2.
    t.readBuffer[0] = GL_NONE;
    t.readBuffer[1] = N;
    t.readBuffer[2] = GL_BACK;
    for (int i = 0; i < 8; ++i)
        t.readBuffer[3 + i] = GL_COLOR_ATTACHMENT0 + i;
    const uint32_t minNoMips[] = {GL_NEAREST, GL_LINEAR, N};
    const uint32_t minMips[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // Magnification does not use mip levels in GL, so filter 2 falls back to the same linear
    // filter as 1.
    const uint32_t mag[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    std::copy(std::begin(minNoMips), std::end(minNoMips), t.minFilterNoMips);
    std::copy(std::begin(minMips), std::end(minMips), t.minFilterMips);
    std::copy(std::begin(mag), std::end(mag), t.magFilter);
    // Only two modes exist, and callers mask their value with 1 before indexing: an input of 3
    // becomes 1 and clamps.
    t.wrapMode[0] = GL_REPEAT;
    t.wrapMode[1] = GL_CLAMP_TO_EDGE;
    t.blitMask[0] = GL_COLOR_BUFFER_BIT;
    t.blitMask[1] = GL_DEPTH_BUFFER_BIT;
    t.blitMask[2] = GL_STENCIL_BUFFER_BIT;
    t.blitMask[3] = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    // The position of an entry is also its bit in the 64-bit m_Enabled mask, so the list cannot
    // grow beyond 64 capabilities.
    const uint32_t capabilities[kGLCapCount] = {GL_BLEND,
                                                GL_COLOR_LOGIC_OP,
                                                GL_CULL_FACE,
                                                GL_DEBUG_OUTPUT,
                                                GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                                GL_DEPTH_CLAMP,
                                                GL_DEPTH_TEST,
                                                GL_DITHER,
                                                GL_FRAMEBUFFER_SRGB,
                                                GL_LINE_SMOOTH,
                                                GL_MULTISAMPLE,
                                                GL_POLYGON_OFFSET_FILL,
                                                GL_POLYGON_OFFSET_LINE,
                                                GL_POLYGON_OFFSET_POINT,
                                                GL_POLYGON_SMOOTH,
                                                GL_PRIMITIVE_RESTART,
                                                GL_PRIMITIVE_RESTART_FIXED_INDEX,
                                                GL_RASTERIZER_DISCARD,
                                                GL_SAMPLE_ALPHA_TO_COVERAGE,
                                                GL_SAMPLE_ALPHA_TO_ONE,
                                                GL_SAMPLE_COVERAGE,
                                                GL_SAMPLE_SHADING,
                                                GL_SAMPLE_MASK,
                                                GL_SCISSOR_TEST,
                                                GL_STENCIL_TEST,
                                                GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                                GL_PROGRAM_POINT_SIZE};
    std::copy(std::begin(capabilities), std::end(capabilities), t.capability);
    // The values double from entry to entry except that 0x10 is left out, so index 3 gives 0x8 and
    // index 4 gives 0x20. An index is therefore not simply the number of the bit.
    const uint32_t barriers[] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    std::copy(std::begin(barriers), std::end(barriers), t.memoryBarrier);
}

uint32_t CallLayerGLES::Topology(int topology) const
{
    // A program with tessellation stages accepts only patches, whatever topology the mesh has. The
    // flag comes from the last UseProgram, so the program has to be set before the draw asks for
    // its mode.
    if (m_ProgramHasTessellation)
        return GL_PATCHES;
    return topology >= 0 && topology < 6 ? m_Tables.topology[topology] : kGLNoEquivalent;
}

// ---- queries -------------------------------------------------------------------------------
std::string CallLayerGLES::GetString(int which)
{
    if (m_Api.glGetString == nullptr)
        return "";
    // GL numbers vendor, renderer, version and extensions consecutively, so which is an offset
    // from GL_VENDOR: 0 is the vendor, 2 the version and 3 the extension list. A null answer from
    // the driver becomes an empty string.
    const GLubyte* text = GL().glGetString(GL_VENDOR + which);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int CallLayerGLES::GetInteger(unsigned pname)
{
    // GL does not write the output when it rejects a query, so an unsupported name gives 0 rather
    // than garbage.
    GLint value = 0;
    if (m_Api.glGetIntegerv != nullptr)
        GL().glGetIntegerv(pname, &value);
    return value;
}

// Before the first pass of LoadEntryPoints has run, the pointers are null and each name counts as
// absent. An ES 2.0 context offers the list as one string, while the other levels are asked name
// by name through glGetStringi.
bool CallLayerGLES::HasExtension(const char* name)
{
    // The switch makes every extension look absent. Optional paths then fall back to core
    // functions, which helps to tell a driver extension problem from an engine one.
    if (HasCommandLineArgument("no-extensions"))
        return false;
    const size_t n = std::strlen(name);
    if (m_Level == kGLApiES20)
    {
        if (m_Api.glGetString == nullptr)
            return false;
        const GLubyte* raw = GL().glGetString(GL_EXTENSIONS);
        const char* list = reinterpret_cast<const char*>(raw);
        // An empty name is refused here because the search below advances by the length of the
        // name, and a step of zero would loop forever.
        if (list == nullptr || n == 0)
            return false;
        // Whole names only: "GL_OES_texture_float" must not stop at
        // "GL_OES_texture_float_linear" listed before it.
        for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        {
            // The character before the match is read only when the match is not at the start of
            // the list, so p[-1] stays inside the string.
            const bool startOk = p == list || p[-1] == ' ';
            const bool endOk = p[n] == '\0' || p[n] == ' ';
            if (startOk && endOk)
                return true;
        }
        return false;
    }
    if (m_Api.glGetStringi == nullptr)
        return false;
    const int count = GetInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const GLubyte* ext = GL().glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (ext != nullptr && std::strcmp(reinterpret_cast<const char*>(ext), name) == 0)
            return true;
    }
    return false;
}

// Reports what the driver lists and ignores the no-extensions switch. In the indexed form each
// name gets a space in front, so two names A and B come back as " A B" with a leading space.
std::string CallLayerGLES::GetExtensionString()
{
    if (m_Level == kGLApiES20)
        return GetString(3);
    std::string result;
    if (m_Api.glGetStringi == nullptr)
        return result;
    const int count = GetInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i)
    {
        const GLubyte* ext = GL().glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (ext != nullptr)
        {
            result += ' ';
            result += reinterpret_cast<const char*>(ext);
        }
    }
    return result;
}

// The optional fields are asked for only when the matching capability exists, since the query
// would otherwise raise a GL error, and they stay 0 if it does not. It also works before Init has
// set the caps, returning just the color and depth bits.
GLQueryInterface::FramebufferBits CallLayerGLES::GetFramebufferBits()
{
    FramebufferBits bits = {};
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    if (m_Caps != nullptr && m_Caps->hasPackedDepthStencil)
        bits.stencil = GetInteger(GL_STENCIL_BITS);
    if (m_Caps != nullptr && m_Caps->hasMultiSample)
    {
        bits.samples = GetInteger(GL_SAMPLES);
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (m_Caps != nullptr && m_Caps->hasCoverageSample)
    {
        bits.coverageBuffers = GetInteger(GL_COVERAGE_BUFFERS_NV);
        bits.coverageSamples = GetInteger(GL_COVERAGE_SAMPLES_NV);
    }
    return bits;
}

int CallLayerGLES::GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widens before multiplying because the byte count overflows a 32-bit long. For example,
    // 1048576 pages of 4096 bytes are 4294967296 bytes, and shifting right by 20 gives 4096 MB. A
    // failed sysconf returns -1 and ends in the 0 above.
    return static_cast<int>((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}

// ---- shaders and programs -------------------------------------------------------------------
uint32_t CallLayerGLES::CreateShader(int stage, const char* source)
{
    const uint32_t shader = GL().glCreateShader(m_Tables.shaderStage[stage]);
    GL().glShaderSource(shader, 1, &source, nullptr);
    GL().glCompileShader(shader);
    return shader;
}

// On failure it prints the source, the stage and the driver's log, then deletes the shader and
// sets the caller's variable to kGLInvalidName. CreateProgram skips that value, so a failed shader
// is not attached by accident.
bool CallLayerGLES::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    GL().glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    GL().glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        // One byte more than the driver asked for, zero-filled, so the text is terminated whatever
        // the driver writes.
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        GL().glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        GL().glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength >= 1)
        {
            std::vector<char> source(static_cast<size_t>(sourceLength) + 1, '\0');
            GL().glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            GL().glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            // Turns the GL shader type back into a stage index by searching the table, since the
            // layer does not store the stage. If nothing matches, the message names stage 0.
            int stage = 0;
            for (int i = 0; i < kGLStageCount; ++i)
                if (m_Tables.shaderStage[i] == static_cast<uint32_t>(type))
                    stage = i;
            ConsoleProblemPrintf("-------- Shader compilation failed\n");
            PrintLongMessageLines(source.data(), 1023, 0);
            ConsoleProblemPrintf("-------- failed compiling:\n");
            ConsoleProblemPrintf("%s\n", GetGLShaderStageName(stage));
        }
        ConsoleProblemPrintf("-------- GLSL error:\n\n");
        PrintLongMessageLines(log.data(), 1023, 0);
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    // The invalid name is set after the call, because DeleteShader writes 0 when deletions are
    // being forgotten and otherwise leaves the variable unchanged.
    DeleteShader(shader);
    shader = kGLInvalidName;
    return false;
}

void CallLayerGLES::DeleteShader(uint32_t& shader)
{
    // With m_ForgetDeletions set, the delete methods drop the name without a GL call, so objects
    // can be torn down when the names no longer belong to a usable context.
    if (m_ForgetDeletions)
    {
        shader = 0;
        return;
    }
    if (shader != 0 && shader != kGLInvalidName)
        GL().glDeleteShader(shader);
}

// Stages that are 0 or kGLInvalidName are left out, so optional stages need no separate overload.
// The program is not linked yet: attributes or outputs can still be bound before LinkProgram, and
// CheckProgram reads the result.
uint32_t CallLayerGLES::CreateProgram(uint32_t vs, uint32_t tcs, uint32_t tes, uint32_t gs, uint32_t fs)
{
    const uint32_t program = GL().glCreateProgram();
    for (uint32_t shader : {vs, tcs, tes, gs, fs})
        if (shader != 0 && shader != kGLInvalidName)
            GL().glAttachShader(program, shader);
    return program;
}

void CallLayerGLES::LinkProgram(uint32_t program)
{
    GL().glLinkProgram(program);
}

bool CallLayerGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    GL().glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    GL().glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    // The length GL reports includes the terminator, so 1 means an empty log and is treated like a
    // missing one.
    if (logLength > 1)
    {
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        GL().glGetProgramInfoLog(program, logLength, nullptr, log.data());
        ErrorString(std::string("-------- GLSL link error: ") + log.data() + "\n\n");
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    program = kGLInvalidName;
    return false;
}

// The tessellation flag is taken as a property of the program: it is stored only when the program
// changes, and Topology uses it for each following draw. A repeated call with the same name
// returns before looking at it.
void CallLayerGLES::UseProgram(uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && program == m_Program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    GL().glUseProgram(program);
}

void CallLayerGLES::DeleteProgram(uint32_t& program)
{
    if (m_ForgetDeletions)
    {
        program = 0;
        return;
    }
    if (program == 0 || program == kGLInvalidName)
        return;
    // GL postpones the deletion of a program that is still in use. Unbinding it first lets the
    // delete happen now and keeps m_Program from matching a new program that receives the same
    // name. The caller's variable keeps the old name on this path.
    if (program == m_Program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        GL().glUseProgram(0);
    }
    GL().glDeleteProgram(program);
}

// ---- drawing ------------------------------------------------------------------------------------
void CallLayerGLES::DrawArrays(int topology, int first, int count, int instances)
{
    const uint32_t mode = Topology(topology);
    // An instance count of 0 or 1 takes the plain call, and so does any count on a context without
    // instancing.
    if (instances > 1 && m_Caps->hasInstancing)
        GL().glDrawArraysInstanced(mode, first, count, instances);
    else
        GL().glDrawArrays(mode, first, count);
}

// Indexes are 16-bit throughout, and indexOffset is a byte offset into the bound index buffer, not
// a count: an offset of 12 starts at index 6. The plain calls at the end have no base vertex
// parameter.
void CallLayerGLES::DrawElements(int topology, const void* indexOffset, int count, int baseVertex, int instances)
{
    const uint32_t mode = Topology(topology);
    const bool instanced = instances >= 2 && m_Caps->hasInstancing;
    if (baseVertex != 0 && m_Caps->hasBaseVertex && m_Api.glDrawElementsBaseVertex != nullptr)
    {
        if (instanced)
            GL().glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indexOffset, instances, baseVertex);
        else
            GL().glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indexOffset, baseVertex);
        return;
    }
    if (instanced)
        GL().glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indexOffset, instances);
    else
        GL().glDrawElements(mode, count, GL_UNSIGNED_SHORT, indexOffset);
}

// Feeds the vertices into the buffers bound with BindTransformFeedbackBuffer. GL accepts only
// points, lines or triangles as the capture mode, which are topologies 5, 3 and 0; the strips are
// valid for drawing but not here.
void CallLayerGLES::DrawCapture(int topology, int count)
{
    const uint32_t mode = Topology(topology);
    GL().glBeginTransformFeedback(mode);
    GL().glDrawArrays(mode, 0, count);
    GL().glEndTransformFeedback();
}

void CallLayerGLES::DrawArraysIndirect(int topology, uintptr_t offset)
{
    // GL reads the draw arguments from the buffer bound to the indirect target, and the pointer
    // parameter is a byte offset into it. BindDrawIndirectBuffer has to come first.
    GL().glDrawArraysIndirect(Topology(topology), reinterpret_cast<const void*>(offset));
}

// Only the clear values of the planes in mask are sent. glClear itself obeys the write masks and
// the scissor test, and ResetStateCache leaves depth writes off, so a depth clear after a reset
// needs the depth mask switched on first.
void CallLayerGLES::Clear(uint32_t mask, const float color[4], float depth, int stencil)
{
    if (mask & GL_COLOR_BUFFER_BIT)
        GL().glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // ES contexts have only the float form, and LoadEntryPoints cleared the double one there.
        // Desktop contexts use the double form unless the float one is known to exist.
        if (m_Caps->hasClearDepthf || m_Api.glClearDepth == nullptr)
            GL().glClearDepthf(depth);
        else
            GL().glClearDepth(depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        GL().glClearStencil(stencil);
    GL().glClear(mask);
}

void CallLayerGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && count == m_PatchVertices)
        return;
    // The count is remembered even if the entry point is missing. ResetStateCache stores -1, which
    // no real count equals, so the first call after it reaches GL.
    m_PatchVertices = count;
    if (m_Api.glPatchParameteri != nullptr)
        GL().glPatchParameteri(GL_PATCH_VERTICES, count);
}

// ---- framebuffers ----------------------------------------------------------------------------------
bool CallLayerGLES::BindFramebuffer(int target, uint32_t framebuffer)
{
    // Compared even while the cache is invalid.
    if (m_Framebuffer[target] == framebuffer)
        return false;
    const uint32_t glTarget = m_Tables.framebufferTarget[target];
    if (glTarget == GL_FRAMEBUFFER)
        m_Framebuffer[0] = m_Framebuffer[1] = framebuffer;
    else
        m_Framebuffer[target] = framebuffer;
    GL().glBindFramebuffer(glTarget, framebuffer);
    return true;
}

// GL can only check a bound framebuffer, so it is bound for drawing and the previous one is put
// back. For this query GL_FRAMEBUFFER means the draw binding, which is the one set here.
bool CallLayerGLES::CheckFramebufferStatus(uint32_t framebuffer)
{
    const uint32_t previous = m_Framebuffer[kGLFramebufferDraw];
    BindFramebuffer(kGLFramebufferDraw, framebuffer);
    const GLenum status = GL().glCheckFramebufferStatus(GL_FRAMEBUFFER);
    BindFramebuffer(kGLFramebufferDraw, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void CallLayerGLES::DeleteFramebuffer(uint32_t& framebuffer)
{
    if (m_ForgetDeletions)
    {
        framebuffer = 0;
        return;
    }
    if (framebuffer == 0 || framebuffer == kGLInvalidName)
        return;
    // Both bindings are tested because the same framebuffer may be bound for reading and drawing.
    // Leaving a record behind would make BindFramebuffer skip a new framebuffer that reuses the
    // name. The variable then becomes kGLInvalidName and not 0, as 0 names the default
    // framebuffer.
    if (m_Framebuffer[kGLFramebufferDraw] == framebuffer)
        BindFramebuffer(kGLFramebufferDraw, 0);
    if (m_Framebuffer[kGLFramebufferRead] == framebuffer)
        BindFramebuffer(kGLFramebufferRead, 0);
    GL().glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kGLInvalidName;
}

void CallLayerGLES::SetDrawBuffers(int count, const uint32_t* buffers)
{
    // ES has only the list form, so it is used there even for one buffer, while desktop sends a
    // single buffer through glDrawBuffer. That path reads the first element, so the list must not
    // be empty.
    if ((count > 1 || !IsDesktopLevel(m_Level)) && m_Api.glDrawBuffers != nullptr)
        GL().glDrawBuffers(count, buffers);
    else if (m_Api.glDrawBuffer != nullptr)
        GL().glDrawBuffer(buffers[0]);
}

// Copies a rectangle from src to dst, resolving samples and scaling as needed, and leaves both
// framebuffer bindings as it found them. maskIndex selects an entry of blitMask, not GL bits. The
// intermediate framebuffer is touched only in the two-step case; it must then be single-sampled
// and reach at least to srcX + srcW and srcY + srcH.
void CallLayerGLES::BlitFramebuffer(uint32_t src, int readBuffer, uint32_t dst, uint32_t intermediate, int srcX,
                                    int srcY, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH, int maskIndex)
{
    const bool scaled = srcW != dstW || srcH != dstH;
    const uint32_t previousDraw = m_Framebuffer[kGLFramebufferDraw];
    const uint32_t previousRead = m_Framebuffer[kGLFramebufferRead];
    // GL_SAMPLES describes the current draw framebuffer, so the source is bound for drawing just
    // to learn its sample count.
    BindFramebuffer(kGLFramebufferDraw, src);
    const int samples = GetInteger(GL_SAMPLES);
    const bool multisampled = samples > 1;
    const uint32_t filter = scaled && multisampled ? GL_SCALED_RESOLVE_FASTEST_EXT : (scaled ? GL_LINEAR : GL_NEAREST);
    const uint32_t mask = m_Tables.blitMask[maskIndex];
    // Core GL cannot resolve and scale in one blit. Without the scaled resolve extension, a
    // 4-sample 1920x1080 source going to 960x540 is first resolved at 1920x1080 into the
    // intermediate and then scaled down.
    const bool twoStep = scaled && multisampled && !m_Caps->hasScaledResolveBlit;

    const int oldReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(kGLFramebufferRead, src);
    bool readChanged = false;
    if (readBuffer != 1 && m_Api.glReadBuffer != nullptr)
    {
        // The default framebuffer has no color attachments to choose from, so a source of 0 reads
        // from the back buffer whatever index was passed.
        GL().glReadBuffer(m_Tables.readBuffer[src != 0 ? readBuffer : 2]);
        readChanged = true;
    }
    if (twoStep)
    {
        BindFramebuffer(kGLFramebufferDraw, intermediate);
        GL().glBlitFramebuffer(srcX, srcY, srcX + srcW, srcY + srcH, srcX, srcY, srcX + srcW, srcY + srcH, mask,
                               GL_NEAREST);
        // The resolved image now becomes the source. Both bindings have to move before the second
        // blit, or it would read the multisampled framebuffer again.
        BindFramebuffer(kGLFramebufferRead, intermediate);
        BindFramebuffer(kGLFramebufferDraw, dst);
        GL().glBlitFramebuffer(srcX, srcY, srcX + srcW, srcY + srcH, dstX, dstY, dstX + dstW, dstY + dstH, mask,
                               GL_LINEAR);
    }
    else
    {
        BindFramebuffer(kGLFramebufferDraw, dst);
        GL().glBlitFramebuffer(srcX, srcY, srcX + srcW, srcY + srcH, dstX, dstY, dstX + dstW, dstY + dstH, mask,
                               filter);
    }
    BindFramebuffer(kGLFramebufferRead, previousRead);
    if (readChanged)
    {
        BindFramebuffer(kGLFramebufferRead, src);
        GL().glReadBuffer(static_cast<GLenum>(oldReadBuffer));
        BindFramebuffer(kGLFramebufferRead, previousRead);
    }
    BindFramebuffer(kGLFramebufferDraw, previousDraw);
}

void CallLayerGLES::BlitFramebufferIfSupported(uint32_t src, int readBuffer, uint32_t dst, int width, int height,
                                               int maskIndex)
{
    if (!m_Caps->hasBlitFramebuffer)
        return;
    // Source and target have the same size, so the two-step path cannot be taken and the
    // intermediate can be passed as 0.
    BlitFramebuffer(src, readBuffer, dst, 0, 0, 0, width, height, 0, 0, width, height, maskIndex);
}

// Uses multisampled storage only when more than one sample is wanted and the context can provide
// it, and otherwise makes a single-sampled buffer without reporting it. The renderbuffer binding
// is not cached, so it is simply left at 0.
uint32_t CallLayerGLES::CreateRenderbuffer(int samples, uint32_t format, int width, int height)
{
    GLuint name = 0;
    GL().glGenRenderbuffers(1, &name);
    GL().glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (samples > 1 && m_Caps->hasMultiSample && m_Api.glRenderbufferStorageMultisample != nullptr)
        GL().glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        GL().glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    GL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void CallLayerGLES::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (m_ForgetDeletions)
    {
        renderbuffer = 0;
        return;
    }
    if (renderbuffer == 0 || renderbuffer == kGLInvalidName)
        return;
    GL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GL().glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = 0;
}

// target is a GL enum here, not one of the indexes that BindFramebuffer takes. Invalidation only
// tells the driver that the contents are no longer needed, so skipping it where it is unsupported
// changes cost and not the defined result.
void CallLayerGLES::InvalidateFramebuffer(uint32_t target, int count, const uint32_t* attachments)
{
    if (count > 0 && m_Caps->hasInvalidateFramebuffer && m_Api.glInvalidateFramebuffer != nullptr)
        GL().glInvalidateFramebuffer(target, count, attachments);
}

// ---- capabilities and fixed state ------------------------------------------------------------------
void CallLayerGLES::Enable(int cap)
{
    // The table index doubles as the bit number: GL_DEPTH_TEST at index 6 is bit value 64. While
    // the cache is invalid the call goes to GL regardless of the bit, and the bit is still
    // updated, which is how ResetStateCache builds the mask.
    const uint64_t bit = uint64_t(1) << cap;
    if (m_CacheValid && (m_Enabled & bit))
        return;
    m_Enabled |= bit;
    GL().glEnable(m_Tables.capability[cap]);
}

void CallLayerGLES::Disable(int cap)
{
    const uint64_t bit = uint64_t(1) << cap;
    if (m_CacheValid && !(m_Enabled & bit))
        return;
    m_Enabled &= ~bit;
    GL().glDisable(m_Tables.capability[cap]);
}

// Compares the address of the description and not its contents. A description must therefore stay
// alive and unchanged while it is in use, since edited values behind the same pointer would not
// reach GL. The check does not look at m_CacheValid; ResetStateCache clears the remembered pointer
// instead. The fields hold GL enums already and are passed on untranslated.
void CallLayerGLES::SetStencilState(const StencilStateGLESDesc* desc, int ref)
{
    if (desc == m_LastStencil && ref == m_LastStencilRef)
        return;
    m_LastStencil = desc;
    m_LastStencilRef = ref;
    if (desc->enabled)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    if (m_Caps->hasTwoSidedStencil)
    {
        GL().glStencilFuncSeparate(GL_FRONT, desc->frontFunc, ref, desc->readMask);
        GL().glStencilOpSeparate(GL_FRONT, desc->frontFail, desc->frontZFail, desc->frontPass);
        GL().glStencilFuncSeparate(GL_BACK, desc->backFunc, ref, desc->readMask);
        GL().glStencilOpSeparate(GL_BACK, desc->backFail, desc->backZFail, desc->backPass);
    }
    else
    {
        // Without two-sided stencil the front settings apply to both faces and the back ones are
        // ignored.
        GL().glStencilFunc(desc->frontFunc, ref, desc->readMask);
        GL().glStencilOp(desc->frontFail, desc->frontZFail, desc->frontPass);
    }
    GL().glStencilMask(desc->writeMask);
}

void CallLayerGLES::SetPolygonFill(bool line)
{
    if (!m_Caps->hasPolygonMode || m_Api.glPolygonMode == nullptr)
        return;
    // m_PolygonLine is an int so that it can also hold -1 for unknown, which equals neither fill
    // nor line and forces the first call through.
    if (m_CacheValid && m_PolygonLine == static_cast<int>(line))
        return;
    m_PolygonLine = line;
    // GL has a separate polygon offset switch for lines, so it follows the polygon mode here.
    // Otherwise a depth bias would stop working as soon as wireframe is on.
    if (line)
        Enable(kGLCapPolygonOffsetLine);
    else
        Disable(kGLCapPolygonOffsetLine);
    GL().glPolygonMode(GL_FRONT_AND_BACK, line ? GL_LINE : GL_FILL);
}

// Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. The face is chosen before
// culling is enabled. Any other value is only remembered and leaves GL as it was.
void CallLayerGLES::SetCullMode(int mode)
{
    if (m_CacheValid && mode == m_CullMode)
        return;
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGLCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        GL().glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
}

// ---- textures ------------------------------------------------------------------------------------
void CallLayerGLES::ActivateTextureUnit(int unit)
{
    if (m_CacheValid && unit == m_ActiveUnit)
        return;
    m_ActiveUnit = unit;
    GL().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

// Works on the active unit, taking unit 0 while the active unit is unknown. Each unit remembers
// one texture and its kind, so binding the same name under another kind still reaches GL: 0 as 2D
// followed by 0 as cube are two binds.
void CallLayerGLES::BindTexture(uint32_t texture, int dimension)
{
    const int unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    if (m_CacheValid && m_UnitTexture[unit] == texture && m_UnitKind[unit] == dimension)
        return;
    GL().glBindTexture(m_Tables.textureTarget[dimension], texture);
    m_UnitTexture[unit] = texture;
    m_UnitKind[unit] = dimension;
}

void CallLayerGLES::ActivateTextureUnitAndBind(int unit, uint32_t texture, int dimension)
{
    // The unit must be switched first, because BindTexture reads the active unit for both its
    // cache lookup and its GL call.
    ActivateTextureUnit(unit);
    BindTexture(texture, dimension);
}

// The dimension is not needed: glGenTextures only reserves a name, and the first bind decides what
// kind of texture it becomes.
uint32_t CallLayerGLES::CreateTexture(int)
{
    GLuint name = 0;
    GL().glGenTextures(1, &name);
    return name;
}

// Changes the texture currently bound to the active unit, so that texture must have been bound
// with the same dimension. The settings are stored in the texture and are not cached here.
void CallLayerGLES::SetTextureSampling(int dimension, int filter, int wrap, int anisotropy, bool hasMips, float bias)
{
    const uint32_t target = m_Tables.textureTarget[dimension];
    const GLint wrapValue = static_cast<GLint>(m_Tables.wrapMode[wrap & 1]);
    GL().glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapValue);
    GL().glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapValue);
    if (m_Caps->has3DTextures)
        GL().glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapValue);
    filter = std::clamp(filter, 0, 2);
    GL().glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(m_Tables.magFilter[filter]));
    GL().glTexParameteri(
        target, GL_TEXTURE_MIN_FILTER,
        static_cast<GLint>(hasMips ? m_Tables.minFilterMips[filter] : m_Tables.minFilterNoMips[filter]));
    // The request is limited to what the driver allows: 16 on a device with a maximum of 8 becomes
    // 8. Zero or less leaves the texture's current value alone.
    if (anisotropy > 0 && m_Caps->hasAnisoFilter)
        GL().glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                             static_cast<float>(std::min(m_Caps->maxAnisotropy, anisotropy)));
    if (m_Caps->hasMipLevelBias)
        GL().glTexParameterf(target, GL_TEXTURE_LOD_BIAS, bias);
}

// Borrows the active unit, then restores both the texture and the kind it held, so callers need
// not rebind. The base level must have been uploaded before, since the other levels are computed
// from it.
void CallLayerGLES::GenerateMipmaps(uint32_t texture, int dimension)
{
    const int unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    const uint32_t previous = m_UnitTexture[unit];
    const int previousKind = m_UnitKind[unit];
    BindTexture(texture, dimension);
    GL().glGenerateMipmap(m_Tables.textureTarget[dimension]);
    BindTexture(previous, previousKind);
}

void CallLayerGLES::DeleteTexture(uint32_t& texture)
{
    if (m_ForgetDeletions)
    {
        texture = 0;
        return;
    }
    if (texture == 0 || texture == kGLInvalidName)
        return;
    const int previous = m_ActiveUnit;
    const int units = std::min<int>(m_Caps != nullptr ? m_Caps->maxTexImageUnits : 0, kGLMaxCachedTextureUnits);
    // Unbinds the texture from each unit that remembers it. Otherwise a new texture that receives
    // the same name would match the record, and BindTexture would skip the bind it needs.
    for (int unit = 0; unit < units; ++unit)
        if (m_UnitTexture[unit] == texture)
        {
            ActivateTextureUnit(unit);
            BindTexture(0, m_UnitKind[unit]);
        }
    // The loop may have switched units, so the earlier one is made active again. A value of -1
    // means no unit was known and there is nothing to restore.
    if (previous >= 0)
        ActivateTextureUnit(previous);
    GL().glDeleteTextures(1, &texture);
    texture = kGLInvalidName;
}

// While a sampler object is bound to a unit, its settings replace those stored in the texture
// there. Filter, wrap and anisotropy are limited in the same way as in SetTextureSampling.
uint32_t CallLayerGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    GLuint sampler = 0;
    GL().glGenSamplers(1, &sampler);
    const GLint wrapValue = static_cast<GLint>(m_Tables.wrapMode[wrap & 1]);
    GL().glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapValue);
    GL().glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapValue);
    if (m_Caps->has3DTextures)
        GL().glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapValue);
    filter = std::clamp(filter, 0, 2);
    GL().glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(m_Tables.magFilter[filter]));
    GL().glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(m_Tables.minFilterNoMips[filter]));
    if (anisotropy > 0 && m_Caps->hasAnisoFilter)
        GL().glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(m_Caps->maxAnisotropy, anisotropy));
    return sampler;
}

void CallLayerGLES::BindSampler(int unit, uint32_t sampler)
{
    // unit is used as an array index without a check, so it must stay below the number of cached
    // units.
    if (m_CacheValid && m_UnitSampler[unit] == sampler)
        return;
    m_UnitSampler[unit] = sampler;
    GL().glBindSampler(static_cast<GLuint>(unit), sampler);
}

void CallLayerGLES::DeleteSampler(uint32_t& sampler)
{
    if (m_ForgetDeletions)
    {
        sampler = 0;
        return;
    }
    if (sampler == 0 || sampler == kGLInvalidName)
        return;
    // Units that held the sampler are marked unknown instead of 0, so the next BindSampler reaches
    // GL whatever it asks for, including 0.
    for (uint32_t& s : m_UnitSampler)
        if (s == sampler)
            s = kGLInvalidName;
    GL().glDeleteSamplers(1, &sampler);
    sampler = 0;
}

// ---- buffers ----------------------------------------------------------------------------------------
uint32_t CallLayerGLES::BindBuffer(uint32_t buffer, int targetIndex)
{
    const int index = m_Caps->bindBufferToOwnTarget ? targetIndex : m_Caps->bufferUpdateTarget;
    const uint32_t target = m_Tables.bufferTarget[index];
    // Index buffers take their own path so that the matrix dirty bits are set on this route too.
    if (index == kGLBufferElementArray)
    {
        BindIndexBuffer(buffer);
        return target;
    }
    // Only the first kGLCachedBufferTargetCount targets are remembered. The rest are bound on each
    // call, which costs a little but cannot go stale.
    if (index < kGLCachedBufferTargetCount && m_CacheValid && m_Buffers[index] == buffer)
        return target;
    if (index < kGLCachedBufferTargetCount)
        m_Buffers[index] = buffer;
    GL().glBindBuffer(target, buffer);
    return target;
}

// A real change of index buffer also marks world, view and projection dirty in the device, so code
// that changes this binding elsewhere has to do the same, as DeleteBuffer does. The pointer to the
// dirty bits is optional.
void CallLayerGLES::BindIndexBuffer(uint32_t buffer)
{
    if (m_CacheValid && m_Buffers[kGLBufferElementArray] == buffer)
        return;
    m_Buffers[kGLBufferElementArray] = buffer;
    GL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    if (m_MatrixDirty != nullptr)
        *m_MatrixDirty |= kAllMatrixBits;
}

void CallLayerGLES::BindDrawIndirectBuffer(uint32_t buffer)
{
    if (m_CacheValid && m_Buffers[kGLBufferDrawIndirect] == buffer)
        return;
    m_Buffers[kGLBufferDrawIndirect] = buffer;
    GL().glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
}

// Binds to a numbered slot that shader blocks read from, and remembers each slot separately. slot
// is not checked and must be below kGLUniformBufferSlots; the three binders below follow the same
// pattern with their own arrays.
void CallLayerGLES::BindUniformBuffer(int slot, uint32_t buffer)
{
    if (m_UniformSlots[slot] == buffer && m_CacheValid)
        return;
    m_UniformSlots[slot] = buffer;
    GL().glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), buffer);
}

// Has to run before DrawCapture, as GL rejects a change of these bindings while a capture is
// active.
void CallLayerGLES::BindTransformFeedbackBuffer(int slot, uint32_t buffer)
{
    if (m_FeedbackSlots[slot] == buffer && m_CacheValid)
        return;
    m_FeedbackSlots[slot] = buffer;
    GL().glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(slot), buffer);
}

void CallLayerGLES::BindStorageBuffer(int slot, uint32_t buffer)
{
    if (m_StorageSlots[slot] == buffer && m_CacheValid)
        return;
    m_StorageSlots[slot] = buffer;
    GL().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(slot), buffer);
}

void CallLayerGLES::BindAtomicCounterBuffer(int slot, uint32_t buffer)
{
    if (m_CounterSlots[slot] == buffer && m_CacheValid)
        return;
    m_CounterSlots[slot] = buffer;
    GL().glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(slot), buffer);
}

// The new buffer stays bound to its target and is remembered there. A null data pointer allocates
// storage with undefined contents, to be filled later with BufferSubData or a mapping.
uint32_t CallLayerGLES::CreateBuffer(int targetIndex, size_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    GL().glGenBuffers(1, &name);
    const uint32_t target = BindBuffer(name, targetIndex);
    GL().glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    return name;
}

// Replaces the whole storage, so the old contents are gone and the size may change. Draws already
// submitted still read the old data, which is why this can be cheaper than overwriting a buffer in
// use.
void CallLayerGLES::BufferData(uint32_t buffer, int targetIndex, size_t size, const void* data, uint32_t usage)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    GL().glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
}

// Writes into existing storage: offset plus size must lie within what BufferData or CreateBuffer
// allocated, as GL rejects the upload otherwise.
void CallLayerGLES::BufferSubData(uint32_t buffer, int targetIndex, size_t offset, size_t size, const void* data)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    GL().glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

// access holds raw GL map bits. The result is null if GL refuses the mapping, so it has to be
// checked before writing, and the buffer must normally be unmapped before a draw uses it.
void* CallLayerGLES::MapBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t size, uint32_t access)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    return GL().glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), access);
}

void CallLayerGLES::UnmapBuffer(uint32_t buffer, int targetIndex)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    GL().glUnmapBuffer(target);
}

// The offset counts from the start of the mapped range, not of the buffer: with a mapping that
// begins at byte 256, an offset of 64 flushes from byte 320. The range must have been mapped with
// the explicit flush bit.
void CallLayerGLES::FlushMappedBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t size)
{
    const uint32_t target = BindBuffer(buffer, targetIndex);
    GL().glFlushMappedBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size));
}

void CallLayerGLES::CopyBufferSubData(uint32_t src, uint32_t dst, size_t srcOffset, size_t dstOffset, size_t size)
{
    const int writeIndex = m_Caps->bindBufferToOwnTarget ? kGLBufferCopyWrite : m_Caps->bufferUpdateTarget;
    (void)writeIndex;
    // Binds the two copy targets directly. BindBuffer could send both buffers to the same update
    // target, and the second would then push out the first. If source and destination are the same
    // buffer, the two ranges must not overlap.
    if (!(m_CacheValid && m_Buffers[kGLBufferCopyWrite] == dst))
    {
        m_Buffers[kGLBufferCopyWrite] = dst;
        GL().glBindBuffer(GL_COPY_WRITE_BUFFER, dst);
    }
    if (!(m_CacheValid && m_Buffers[kGLBufferCopyRead] == src))
    {
        m_Buffers[kGLBufferCopyRead] = src;
        GL().glBindBuffer(GL_COPY_READ_BUFFER, src);
    }
    GL().glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(srcOffset),
                             static_cast<GLintptr>(dstOffset), static_cast<GLsizeiptr>(size));
}

// Removes the buffer from each place that remembers it before deleting it, because GL may give the
// same name to the next buffer. The name 0 is not a buffer, so it skips the delete call, while
// kGLInvalidName returns at once. Either way the variable ends as kGLInvalidName, unless deletions
// are being forgotten.
void CallLayerGLES::DeleteBuffer(uint32_t& buffer)
{
    if (m_ForgetDeletions)
    {
        buffer = 0;
        return;
    }
    if (buffer == kGLInvalidName)
        return;
    // Unbinds one target if the buffer is recorded there. The allowed flag keeps targets the
    // context does not support away from GL, where binding them would raise an error. With a valid
    // cache a name of 0 needs no work, since the record already says 0.
    auto clear = [&](int index, uint32_t target, bool allowed)
    {
        if (allowed && m_Buffers[index] == buffer && (!m_CacheValid || buffer != 0))
        {
            m_Buffers[index] = 0;
            GL().glBindBuffer(target, 0);
        }
    };
    clear(kGLBufferArray, GL_ARRAY_BUFFER, true);
    // Written out instead of using the helper because losing the index buffer must also mark the
    // matrices dirty, as in BindIndexBuffer.
    if (m_Buffers[kGLBufferElementArray] == buffer && (!m_CacheValid || buffer != 0))
    {
        m_Buffers[kGLBufferElementArray] = 0;
        GL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (m_MatrixDirty != nullptr)
            *m_MatrixDirty |= kAllMatrixBits;
    }
    clear(kGLBufferQuery, GL_QUERY_BUFFER, m_Caps->hasQueryBuffer);
    clear(kGLBufferParameter, GL_PARAMETER_BUFFER_ARB, m_Caps->hasIndirectParameters);
    clear(kGLBufferCopyRead, GL_COPY_READ_BUFFER, m_Caps->hasCopyBuffer);
    clear(kGLBufferCopyWrite, GL_COPY_WRITE_BUFFER, m_Caps->hasCopyBuffer);
    clear(kGLBufferDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER, m_Caps->hasComputeShaders);
    clear(kGLBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER, m_Caps->hasDrawIndirect);
    // The same cleanup for numbered slots. It takes no capability flag: after a reset the slots
    // hold 0, so a buffer's name is found there only if one of the slot binders put it there.
    auto clearSlots = [&](uint32_t* slots, int count, uint32_t target)
    {
        for (int i = 0; i < count; ++i)
            if (slots[i] == buffer && (!m_CacheValid || buffer != 0))
            {
                slots[i] = 0;
                GL().glBindBufferBase(target, static_cast<GLuint>(i), 0);
            }
    };
    clearSlots(m_UniformSlots, kGLUniformBufferSlots, GL_UNIFORM_BUFFER);
    clearSlots(m_FeedbackSlots, kGLTransformFeedbackSlots, GL_TRANSFORM_FEEDBACK_BUFFER);
    clearSlots(m_StorageSlots, kGLStorageBufferSlots, GL_SHADER_STORAGE_BUFFER);
    clearSlots(m_CounterSlots, kGLAtomicCounterSlots, GL_ATOMIC_COUNTER_BUFFER);
    // Forgets the attribute pointers that read from this buffer. Otherwise SetVertexAttribute
    // would find an identical record for a new buffer with the recycled name and would not set the
    // pointer again.
    for (AttributeRecord& record : m_Attributes)
        if (record.buffer == buffer)
            record = AttributeRecord();
    if (buffer != 0)
        GL().glDeleteBuffers(1, &buffer);
    buffer = kGLInvalidName;
}

// ---- vertex arrays and attributes ---------------------------------------------------------------------
uint32_t CallLayerGLES::CreateVertexArray()
{
    GLuint name = 0;
    GL().glGenVertexArrays(1, &name);
    return name;
}

void CallLayerGLES::DeleteVertexArray(uint32_t& array)
{
    if (m_ForgetDeletions)
    {
        array = 0;
        return;
    }
    if (array == 0)
        return;
    // GL falls back to vertex array 0 by itself when the bound one is deleted, so only the record
    // needs to follow.
    if (m_VertexArray == array)
        m_VertexArray = 0;
    GL().glDeleteVertexArrays(1, &array);
    array = 0;
}

void CallLayerGLES::BindVertexArray(uint32_t array)
{
    if (m_CacheValid && m_VertexArray == array)
        return;
    m_VertexArray = array;
    GL().glBindVertexArray(array);
}

// Enabling the attribute and setting its pointer are cached separately, so a re-enabled attribute
// with an unchanged layout costs one call. index must be below 32 to fit the mask, and count must
// be 1 to 4.
void CallLayerGLES::SetVertexAttribute(int index, uint32_t buffer, int kind, int count, int typeIndex, int stride,
                                       uintptr_t offset)
{
    const uint32_t bit = 1u << index;
    if (!(m_EnabledAttributes & bit) || !m_CacheValid)
    {
        m_EnabledAttributes |= bit;
        GL().glEnableVertexAttribArray(static_cast<GLuint>(index));
    }
    AttributeRecord record = {};
    record.offset = offset;
    record.stride = static_cast<uint32_t>(stride);
    record.buffer = buffer;
    // Packs kind into bits 0 and 1, count minus one into bits 2 and 3, and the type index from bit
    // 4. For example, kind 1 with 3 components of type 2 gives 1 + 8 + 32 = 41.
    record.format = static_cast<uint32_t>(kind & 3) | (static_cast<uint32_t>((count - 1) & 3) << 2) |
                    (static_cast<uint32_t>(typeIndex & 7) << 4);
    // Attributes beyond the cached range have no record, so their pointer is sent on each call.
    if (index < static_cast<int>(kGLMaxCachedAttributes))
    {
        if (m_CacheValid && std::memcmp(&record, &m_Attributes[index], sizeof(record)) == 0)
            return;
        m_Attributes[index] = record;
    }
    // GL stores the buffer bound to GL_ARRAY_BUFFER at the moment the pointer is set. The bind
    // must therefore come before the pointer call, which then takes offset as a byte position in
    // that buffer.
    if (!(m_CacheValid && m_Buffers[kGLBufferArray] == buffer))
    {
        m_Buffers[kGLBufferArray] = buffer;
        GL().glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    const void* pointer = reinterpret_cast<const void*>(offset);
    const uint32_t type = m_Tables.vertexType[typeIndex];
    // The integer form hands whole numbers to the shader. The other form converts to float, and
    // normalized data is scaled as well, so an unsigned byte of 255 arrives as 1.0 instead of
    // 255.0.
    if (kind == kGLAttribInteger)
        GL().glVertexAttribIPointer(static_cast<GLuint>(index), count, type, stride, pointer);
    else
        GL().glVertexAttribPointer(static_cast<GLuint>(index), count, type, kind == kGLAttribNormalized, stride,
                                   pointer);
}

void CallLayerGLES::DisableVertexAttribute(int index)
{
    const uint32_t bit = 1u << index;
    if (m_CacheValid && !(m_EnabledAttributes & bit))
        return;
    // The pointer record is kept, as GL also remembers the pointer of a disabled attribute.
    // Enabling it again with the same layout then needs no new pointer.
    m_EnabledAttributes &= ~bit;
    GL().glDisableVertexAttribArray(static_cast<GLuint>(index));
}

void CallLayerGLES::SetObjectLabel(int kind, uint32_t name, int length, const char* text)
{
    if (!m_Caps->hasDebugLabels || m_Api.glLabelObject == nullptr || text == nullptr)
        return;
    // The EXT form takes no negative length for a terminated string.
    const GLsizei n = length < 0 ? static_cast<GLsizei>(std::strlen(text)) : length;
    GL().glLabelObject(m_Tables.objectLabel[kind], name, n, text);
}

// ---- the known state ----------------------------------------------------------------------------------
void CallLayerGLES::ResetStateCache(void* nativeContext, uint32_t defaultVertexArray)
{
    const GfxCapsGLES& c = *m_Caps;
    m_NativeContext = nativeContext;
    // While this is false, the cached setters used below send their call even if the old records
    // already match.
    m_CacheValid = false;
    m_Enabled = 0;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (c.hasSRGBWriteControl)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (IsDesktopLevel(m_Level) && c.hasMultiSample)
        Enable(kGLCapMultisample);
    if (c.isDesktopContext && IsDesktopLevel(m_Level))
        Enable(kGLCapTextureCubeMapSeamless);

    // Depth, color mask and blend values are sent directly and have no record in this function, so
    // code that tracks them elsewhere has to start from these same values.
    GL().glDepthFunc(GL_NEVER);
    GL().glDepthMask(GL_FALSE);
    GL().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL().glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    GL().glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        GL().glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        GL().glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    GL().glStencilMask(0xFF);
    // SetStencilState ignores m_CacheValid, so clearing the remembered description is what makes
    // its next call reach GL.
    m_LastStencil = nullptr;
    m_LastStencilRef = -1;
    // Back faces are culled, and clockwise triangles count as the front. GL's own default is
    // counter-clockwise, so the winding has to be set too.
    SetCullMode(2);
    GL().glFrontFace(GL_CW);
    m_PolygonLine = -1;
    SetPolygonFill(false);

    // Starts from unknown rather than 0, so that a unit the loop below does not reach is not
    // assumed to be unbound.
    std::fill(std::begin(m_UnitSampler), std::end(m_UnitSampler), kGLInvalidName);
    if (c.hasSamplerObjects && m_Api.glBindSampler != nullptr)
        for (int unit = 0; unit < std::min<int>(c.maxTexUnits, kGLMaxCachedTextureUnits); ++unit)
            BindSampler(unit, 0);

    // Targets that are not reset below keep the invalid name, which matches no real buffer, so
    // their first bind is sent.
    std::fill(std::begin(m_Buffers), std::end(m_Buffers), kGLInvalidName);
    BindIndexBuffer(0);
    m_Buffers[kGLBufferArray] = 0;
    GL().glBindBuffer(GL_ARRAY_BUFFER, 0);
    auto reset = [&](int index, uint32_t target, bool allowed)
    {
        if (!allowed)
            return;
        m_Buffers[index] = 0;
        GL().glBindBuffer(target, 0);
    };
    reset(kGLBufferQuery, GL_QUERY_BUFFER, c.hasQueryBuffer);
    reset(kGLBufferParameter, GL_PARAMETER_BUFFER_ARB, c.hasIndirectParameters);
    reset(kGLBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER, c.hasDrawIndirect);
    reset(kGLBufferCopyRead, GL_COPY_READ_BUFFER, c.hasCopyBuffer);
    reset(kGLBufferCopyWrite, GL_COPY_WRITE_BUFFER, c.hasCopyBuffer);
    std::fill(std::begin(m_UniformSlots), std::end(m_UniformSlots), 0u);
    std::fill(std::begin(m_FeedbackSlots), std::end(m_FeedbackSlots), 0u);
    std::fill(std::begin(m_StorageSlots), std::end(m_StorageSlots), 0u);
    std::fill(std::begin(m_CounterSlots), std::end(m_CounterSlots), 0u);
    // Each loop stops at the smaller of the driver's limit and the cache size: binding beyond the
    // first is a GL error, and the second bounds the arrays. With a driver limit of 4, for
    // example, slots 0 to 3 are unbound.
    if (c.hasUniformBuffers)
        for (int i = 0; i < std::min<int>(c.maxUniformBufferBindings, kGLUniformBufferSlots); ++i)
            GL().glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
    m_PatchVertices = -1;
    if (c.hasTransformFeedback)
        for (int i = 0; i < std::min<int>(c.maxTransformFeedbackBuffers, kGLTransformFeedbackSlots); ++i)
            GL().glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), 0);
    if (c.hasComputeShaders)
    {
        for (int i = 0; i < std::min<int>(c.maxShaderStorageBufferBindings, kGLStorageBufferSlots); ++i)
            GL().glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
        for (int i = 0; i < std::min<int>(c.maxAtomicCounterBufferBindings, kGLAtomicCounterSlots); ++i)
            GL().glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 0);
        reset(kGLBufferDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER, true);
    }

    m_Program = 0;
    m_ProgramHasTessellation = false;
    GL().glUseProgram(0);

    m_ActiveUnit = -1;
    // Counts down so that unit 0 is the last one touched and stays active. m_ActiveUnit was set to
    // -1 before, so the first switch is sent in any case. The 2 is the 2D kind.
    for (int unit = std::min<int>(c.maxTexUnits, kGLMaxCachedTextureUnits) - 1; unit >= 0; --unit)
    {
        m_UnitTexture[unit] = 0;
        ActivateTextureUnitAndBind(unit, 0, 2);
    }

    // Rows of pixel data are treated as tightly packed. With GL's default alignment of 4, a row of
    // 5 pixels at 3 bytes each would be read as 16 bytes instead of 15, and the image would shear.
    GL().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The framebuffers are read back and not forced to 0, so what the platform bound stays bound
    // and BindFramebuffer compares against the truth. On a context with one combined binding, the
    // draw query gives that binding, as both enums share one value.
    m_Framebuffer[kGLFramebufferDraw] = static_cast<uint32_t>(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    m_Framebuffer[kGLFramebufferRead] = c.hasSeparateReadDrawFramebuffer
                                            ? static_cast<uint32_t>(GetInteger(GL_READ_FRAMEBUFFER_BINDING))
                                            : m_Framebuffer[kGLFramebufferDraw];

    m_DefaultVertexArray = defaultVertexArray;
    if (c.hasVertexArrayObjects && m_Api.glBindVertexArray != nullptr)
    {
        // Must come before the attribute loop below, because enabled attributes belong to the
        // bound vertex array. Disabling them earlier would change a different array.
        m_VertexArray = defaultVertexArray;
        GL().glBindVertexArray(defaultVertexArray);
    }

    for (int i = 0; i < c.gles.maxVertexAttribs; ++i)
        GL().glDisableVertexAttribArray(static_cast<GLuint>(i));
    m_EnabledAttributes = 0;
    std::fill(std::begin(m_Attributes), std::end(m_Attributes), AttributeRecord());

    // Set last: from here on the records above agree with GL and repeats are skipped.
    m_CacheValid = true;
}

// Forwards to the shared probe with this layer and its caps. Init calls it only after the texture
// format table has been built.
void CallLayerGLES::ProbeRenderTextureFormats()
{
    ProbeRenderTextureFormatsGLES(*this, *m_Caps);
}
