// The device and the objects it makes, over the stand-in's GL context.
#include "Platform/eagl/EAGL.h"
#include "Platform/metal/MetalInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace mtl
{
namespace
{
// GL_EXT_texture_filter_anisotropic's names (not in the core header).
constexpr GLenum kGLTextureMaxAnisotropy = 0x84FE;
constexpr GLenum kGLMaxTextureMaxAnisotropy = 0x84FF;

// Scans the context's extension list one entry at a time and compares whole strings, so a name
// that is merely the prefix of a longer extension does not match. A GL context has to be current,
// and a null entry is skipped instead of reaching strcmp.
bool HasGLExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e != nullptr && std::strcmp(e, name) == 0)
            return true;
    }
    return false;
}

// The names HasClassNamed answers true for. The comparison is exact and case-sensitive.
const char* const kClassNames[] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
};

// Pairs a Metal pixel format with its GL description. A format without a row has no GL storage, so
// texture creation refuses it and IsRenderable rejects it.
struct FormatRow
{
    PixelFormat pixel;
    GLFormat gl;
};

// Fills the fields that uncompressed formats share and leaves the special flags at GLFormat's
// defaults; MakeFormatRows sets those afterwards. The floating flag is what later sends GetBytes
// down its float readback path.
GLFormat Plain(GLenum internalFormat, GLenum format, GLenum type, bool floating = false)
{
    GLFormat f;
    f.internalFormat = internalFormat;
    f.format = format;
    f.type = type;
    f.floating = floating;
    return f;
}

// Describes a format stored in 4x4 texel blocks of blockBytes each. The format and type fields
// stay at their defaults, since compressed uploads name the internal format alone.
GLFormat Compressed(GLenum internalFormat, int blockBytes)
{
    GLFormat f;
    f.internalFormat = internalFormat;
    f.compressed = true;
    f.blockSize = 4;
    f.blockBytes = blockBytes;
    return f;
}

// Builds the table once. The formats that need more than a plain GL triple are prepared first as
// named locals, because their flags change how storage, upload and readback behave.
std::vector<FormatRow> MakeFormatRows()
{
    std::vector<FormatRow> rows;
    // Alpha-only texels live in the red channel of an R8 texture. The alphaOnly flag makes
    // NewTextureStorage set a swizzle so that shaders see the value as alpha.
    GLFormat a8 = Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    a8.alphaOnly = true;
    // BGRA data is held in GL as RGBA. The swapRB flag makes ReplaceRegion and GetBytes exchange
    // red and blue on the CPU, so callers keep seeing BGRA bytes.
    GLFormat bgra = Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    bgra.swapRB = true;
    GLFormat bgraSRGB = Plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    bgraSRGB.swapRB = true;
    // The depth format is backed by a combined depth and stencil texture, which is why
    // NewTextureStorage also selects the depth part for sampling. PixelFormatBytes still reports
    // the 4 bytes of the Metal format, not the size of the GL texel.
    GLFormat depth = Plain(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    depth.depth = true;
    GLFormat stencil = Plain(GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
    stencil.stencil = true;
    // Integer formats cannot be read back through the normalised or float paths; the integer flag
    // picks GL_RGBA_INTEGER in GetBytes.
    GLFormat u32 = Plain(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT);
    u32.integer = true;
    GLFormat rg32u = Plain(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT);
    rg32u.integer = true;
    GLFormat rgba32u = Plain(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT);
    rgba32u.integer = true;
    rows = {
        {PixelFormatA8Unorm, a8},
        {PixelFormatR8Unorm, Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE)},
        {PixelFormatR16Float, Plain(GL_R16F, GL_RED, GL_HALF_FLOAT, true)},
        {PixelFormatB5G6R5Unorm, Plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5)},
        {PixelFormatA1BGR5Unorm, Plain(GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1)},
        {PixelFormatABGR4Unorm, Plain(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4)},
        {PixelFormatR32Uint, u32},
        {PixelFormatR32Float, Plain(GL_R32F, GL_RED, GL_FLOAT, true)},
        {PixelFormatRG16Float, Plain(GL_RG16F, GL_RG, GL_HALF_FLOAT, true)},
        {PixelFormatRGBA8Unorm, Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)},
        {PixelFormatRGBA8Unorm_sRGB, Plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE)},
        {PixelFormatBGRA8Unorm, bgra},
        {PixelFormatBGRA8Unorm_sRGB, bgraSRGB},
        {PixelFormatRGB10A2Unorm, Plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV)},
        {PixelFormatRG11B10Float, Plain(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, true)},
        {PixelFormatRG32Uint, rg32u},
        {PixelFormatRG32Float, Plain(GL_RG32F, GL_RG, GL_FLOAT, true)},
        {PixelFormatRGBA16Float, Plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true)},
        {PixelFormatRGBA32Uint, rgba32u},
        {PixelFormatRGBA32Float, Plain(GL_RGBA32F, GL_RGBA, GL_FLOAT, true)},
        {PixelFormatEAC_R11Unorm, Compressed(GL_COMPRESSED_R11_EAC, 8)},
        {PixelFormatEAC_R11Snorm, Compressed(GL_COMPRESSED_SIGNED_R11_EAC, 8)},
        {PixelFormatEAC_RG11Unorm, Compressed(GL_COMPRESSED_RG11_EAC, 16)},
        {PixelFormatEAC_RG11Snorm, Compressed(GL_COMPRESSED_SIGNED_RG11_EAC, 16)},
        {PixelFormatEAC_RGBA8, Compressed(GL_COMPRESSED_RGBA8_ETC2_EAC, 16)},
        {PixelFormatEAC_RGBA8_sRGB, Compressed(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 16)},
        {PixelFormatETC2_RGB8, Compressed(GL_COMPRESSED_RGB8_ETC2, 8)},
        {PixelFormatETC2_RGB8_sRGB, Compressed(GL_COMPRESSED_SRGB8_ETC2, 8)},
        {PixelFormatETC2_RGB8A1, Compressed(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8)},
        {PixelFormatETC2_RGB8A1_sRGB, Compressed(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8)},
        {PixelFormatDepth32Float, depth},
        {PixelFormatStencil8, stencil},
    };
    return rows;
}

// The function-local static is built on first use and initialised once even if several threads
// arrive together, so the table does not depend on the order of static initialisation across
// translation units.
const std::vector<FormatRow>& FormatRows()
{
    static const std::vector<FormatRow> rows = MakeFormatRows();
    return rows;
}

// Inserts text after the source's "#version" line (or at the start).
std::string InsertAfterVersion(const std::string& source, const std::string& text)
{
    // GLSL wants "#version" ahead of other code, so text can go no earlier than the following
    // line. For "#version 300 es\nvoid f(){}" the newline is at index 15 and the insertion point
    // is 16; without a version line it stays 0.
    size_t at = 0;
    const size_t version = source.find("#version");
    if (version != std::string::npos)
    {
        const size_t end = source.find('\n', version);
        at = end == std::string::npos ? source.size() : end + 1;
    }
    std::string out = source.substr(0, at);
    // When the version line is the last one and has no newline, one is added; otherwise the
    // inserted text would become part of the directive.
    if (at == source.size() && at > 0 && source.back() != '\n')
        out += '\n';
    out += text;
    out += source.substr(at);
    return out;
}

// The GL text of one function: the vertex stage moves Metal's clip space
// (depth 0..1, framebuffer rows from the top) into GL's.
std::string GLText(const std::string& body, const std::string& name, FunctionType type)
{
    // A fragment function needs no wrapper: a macro renames it to main, the entry point GL looks
    // for.
    if (type == FunctionTypeFragment)
        return InsertAfterVersion(body, "#define " + name + " main\n");
    // The vertex function gets a private name so that the main appended below can call it first
    // and then adjust the gl_Position it wrote.
    std::string text = InsertAfterVersion(body, "#define " + name + " xlat_stand_in_entry\n");
    // The macro is undefined before the wrapper, because a function that is itself called "main"
    // would otherwise have the wrapper's name rewritten too. The depth step maps 0..w to -w..w:
    // with w = 1, z = 0 gives -1, 0.5 gives 0 and 1 gives 1. Negating y puts Metal's top row at
    // GL's row 0.
    text += "\n#undef " + name +
            "\nvoid main() { xlat_stand_in_entry(); gl_Position.y = -gl_Position.y;"
            " gl_Position.z = 2.0 * gl_Position.z - gl_Position.w; }\n";
    return text;
}

} // namespace

std::vector<LibrarySection> SplitLibrarySource(const std::string& source)
{
    std::vector<LibrarySection> sections;
    size_t pos = 0;
    while (pos < source.size())
    {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos)
            end = source.size();
        const std::string line = source.substr(pos, end - pos);
        // rfind with position 0 tests the start of the line only, so an indented marker counts as
        // ordinary text.
        const bool vertex = line.rfind("#pragma vertex ", 0) == 0;
        const bool fragment = line.rfind("#pragma fragment ", 0) == 0;
        if (vertex || fragment)
        {
            // 15 and 17 are the lengths of the two marker prefixes, including their trailing
            // space.
            std::string name = line.substr(vertex ? 15 : 17);
            // Trailing spaces and the carriage return of a CRLF file are cut off, since the name
            // goes into a #define and is later compared exactly by NewFunctionWithName.
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r'))
                name.pop_back();
            sections.push_back({name, vertex ? FunctionTypeVertex : FunctionTypeFragment, std::string()});
        }
        else if (!sections.empty())
            sections.back().body += line + "\n";
        // Steps over the newline. On a last line without one, end equals the source size, so pos
        // passes it and the loop stops.
        pos = end + 1;
    }
    // A source without markers is one function under a fixed name. Its stage is inferred: text
    // that mentions gl_Position is a vertex function, anything else, even an empty source, is a
    // fragment function.
    if (sections.empty())
    {
        const FunctionType type =
            source.find("gl_Position") != std::string::npos ? FunctionTypeVertex : FunctionTypeFragment;
        sections.push_back({"xlatMtlMain", type, source});
    }
    return sections;
}

namespace
{

// Returns the compile log without its trailing terminators and newlines, so that
// NewLibraryWithSource can join several logs with single line breaks. The length GL reports counts
// the terminating null, which is why it has to be trimmed from the string.
std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

// The program counterpart of ShaderLog. It has to run before the program is deleted.
std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n'))
        log.pop_back();
    return log;
}

// "<prefix><index>" gives the index; -1 for any other name.
int IndexedName(const char* name, const char* prefix)
{
    // If the first n characters match, name has at least n of them, so name[n] can be read; at
    // worst it is the terminator, which fails the digit test.
    const size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0 || name[n] < '0' || name[n] > '9')
        return -1;
    int value = 0;
    for (const char* p = name + n; *p != '\0'; ++p)
    {
        // GL reports an array uniform with a subscript, so "FragmentTexture3[0]" still gives 3.
        // Another trailing character, as in "VertexBuffer2x", makes the whole name count as
        // foreign and gives -1.
        if (*p == '[')
            break;
        if (*p < '0' || *p > '9')
            return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// Metal numbers buffers and textures per stage, while a GL program shares one set of bindings
// between stages. Vertex blocks take uniform bindings 0 to 11 and fragment blocks 12 to 23;
// fragment textures take units 0 to 15 and vertex textures 16 to 31. Each base is also the limit
// for the range below it.
enum : int
{
    kFragmentBlockBase = 12,
    kVertexTextureUnitBase = 16,
};
} // namespace

bool HasClassNamed(const char* name)
{
    // strcmp needs a real string, so a null name is answered before the loop.
    if (name == nullptr)
        return false;
    for (const char* known : kClassNames)
        if (std::strcmp(known, name) == 0)
            return true;
    return false;
}

// Looks the format up by linear search. On a miss it returns false and leaves *out untouched, so a
// caller that ignores the result works with whatever it had there.
bool GetGLFormat(PixelFormat format, GLFormat* out)
{
    for (const FormatRow& row : FormatRows())
        if (row.pixel == format)
        {
            *out = row.gl;
            return true;
        }
    return false;
}

// Gives bytes per pixel for uncompressed formats, bytes per 4x4 block for compressed ones and 0
// for unknown ones. A non-zero answer does not prove that a texture can be made.
size_t PixelFormatBytes(PixelFormat format)
{
    switch (format)
    {
        case PixelFormatA8Unorm:
        case PixelFormatR8Unorm:
        // This format, like R16Unorm below, has a size here but no row in the GL table, so
        // NewTextureWithDescriptor still returns null for it.
        case PixelFormatR8Unorm_sRGB:
        case PixelFormatStencil8:
            return 1;
        case PixelFormatR16Unorm:
        case PixelFormatR16Float:
        case PixelFormatB5G6R5Unorm:
        case PixelFormatA1BGR5Unorm:
        case PixelFormatABGR4Unorm:
            return 2;
        case PixelFormatR32Uint:
        case PixelFormatR32Float:
        case PixelFormatRG16Float:
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
        case PixelFormatRGB10A2Unorm:
        case PixelFormatRG11B10Float:
        case PixelFormatDepth32Float:
            return 4;
        case PixelFormatRG32Uint:
        case PixelFormatRG32Float:
        case PixelFormatRGBA16Float:
            return 8;
        case PixelFormatRGBA32Uint:
        case PixelFormatRGBA32Float:
            return 16;
        default:
        {
            // Compressed formats take their block size from the table: ETC2_RGB8 gives 8 and
            // EAC_RGBA8 gives 16.
            GLFormat f;
            return GetGLFormat(format, &f) && f.compressed ? static_cast<size_t>(f.blockBytes) : 0u;
        }
    }
}

bool IsCompressedPixelFormat(PixelFormat format)
{
    // A range test that relies on the enum keeping the compressed formats contiguous. The range is
    // wider than the GL table: it starts at a PVRTC format, for which GetGLFormat finds no row.
    if (format >= PixelFormatPVRTC_RGB_2BPP && format <= PixelFormatETC2_RGB8A1_sRGB)
        return true;
    return false;
}

// ---- context -------------------------------------------------------------------------------------
namespace
{
// Set once the process exits: the EGL and GL state may be gone, so objects
// released from then on give their GL objects up with the process.
std::atomic<bool> gExiting{false};
} // namespace

// The acquire load pairs with the release store made by the exit handler that
// CreateSystemDefaultDevice registers. Destructors of GL-owning objects ask this before they touch
// the context.
bool IsProcessExiting()
{
    return gExiting.load(std::memory_order_acquire);
}

// Makes the device's context current for the lifetime of the scope. If it is current already
// nothing is switched, so nested scopes on one device cost just a comparison.
ContextScope::ContextScope(DeviceImpl* device)
{
    m_Previous = eagl::EAGLContext::CurrentContext();
    if (m_Previous != device->context.get())
    {
        eagl::EAGLContext::SetCurrentContext(device->context.get());
        m_Switched = true;
    }
}

ContextScope::~ContextScope()
{
    // Restores the caller's context, but only if this scope replaced it; an inner scope therefore
    // leaves the context in place for the outer one.
    if (m_Switched)
        eagl::EAGLContext::SetCurrentContext(m_Previous);
}

// Attaches one image of a texture to the framebuffer currently bound at target. The meaning of
// slice follows the texture: a cube face, a depth plane or array layer, or nothing for the
// remaining kinds.
void AttachTexture(GLenum target, GLenum attachment, Texture* texture, uint64_t level, uint64_t slice)
{
    const GLuint name = CommandRunner::TextureName(texture);
    const GLenum type = CommandRunner::TextureTarget(texture);
    const GLint lvl = static_cast<GLint>(level);
    // The six face enums are consecutive, so the face is an offset from positive X. The modulo
    // keeps it within the cube: slice 7 selects face 1.
    if (type == GL_TEXTURE_CUBE_MAP)
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(slice % 6),
                               name, lvl);
    else if (type == GL_TEXTURE_3D || type == GL_TEXTURE_2D_ARRAY)
        glFramebufferTextureLayer(target, attachment, name, lvl, static_cast<GLint>(slice));
    else
        glFramebufferTexture2D(target, attachment, type, name, lvl);
}

// ---- device ----------------------------------------------------------------------------------------
Device::Device() : m_Impl(new DeviceImpl) {}

Device::~Device()
{
    // During exit the context pointer is released without being destroyed, because the state
    // behind it may already be gone. Its memory goes with the process.
    if (IsProcessExiting())
    {
        (void)m_Impl->context.release();
        return;
    }
    if (m_Impl->context)
    {
        // The scope closes at the end of this block, ahead of the destruction of m_Impl, so the
        // deletions run with the context current and the caller's context is back before this one
        // is destroyed.
        ContextScope scope(m_Impl.get());
        glDeleteVertexArrays(1, &m_Impl->vao);
        glDeleteFramebuffers(1, &m_Impl->drawFramebuffer);
        glDeleteFramebuffers(1, &m_Impl->readFramebuffer);
        glDeleteBuffers(1, &m_Impl->scratchUniforms);
        glDeleteBuffers(24, m_Impl->scratchBlocks);
        if (m_Impl->flushFence != nullptr)
            glDeleteSync(m_Impl->flushFence);
    }
}

// Sends queued commands to the driver but keeps at most one flush fence outstanding. Unless force
// is set, it returns false and does nothing while the previous fence is unsignalled, which holds
// back callers that flush faster than the GPU works. The device's context must be current.
bool FlushToDriver(DeviceImpl* device, bool force)
{
    if (device->flushFence != nullptr)
    {
        // A zero timeout makes this a poll, not a wait. A failed wait is treated like an
        // unsignalled fence.
        const GLenum status = glClientWaitSync(device->flushFence, 0, 0);
        if (!force && status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED)
            return false;
        // With force the old fence may be dropped while still pending; nothing waits for it.
        glDeleteSync(device->flushFence);
    }
    glFlush();
    device->flushFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return true;
}

// Returns null when EAGL is unavailable, the context cannot be made or its version is too low. All
// GL objects the device shares among its work are created here, under a scope on the new context.
Ref<Device> Device::CreateSystemDefaultDevice()
{
    if (!eagl::IsAvailable())
        return nullptr;
    // The static runs the registration once per process. Exit handlers and static destructors run
    // in reverse order of registration, so a static object built before this point is destroyed
    // after the flag is set and skips its GL calls.
    static const bool registered = [] {
        std::atexit([] { gExiting.store(true, std::memory_order_release); });
        return true;
    }();
    (void)registered;
    std::unique_ptr<eagl::EAGLContext> context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    if (!context)
        return nullptr;
    Ref<Device> device = Ref<Device>::Adopt(new Device);
    DeviceImpl* impl = device->m_Impl.get();
    impl->context = std::move(context);
    // Declared after device, so on an early return the scope ends first and the previous context
    // is restored before the device and its context go away.
    ContextScope scope(impl);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Versions compare as two digits: 3.1 becomes 31 and is refused, 3.2 becomes 32 and passes.
    if (major * 10 + minor < 32)
        return nullptr;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    impl->name = std::string("Metal stand-in on ") + (renderer != nullptr ? renderer : "OpenGL ES");
    glGenVertexArrays(1, &impl->vao);
    glGenFramebuffers(1, &impl->drawFramebuffer);
    glGenFramebuffers(1, &impl->readFramebuffer);
    glGenBuffers(1, &impl->scratchUniforms);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &impl->uniformOffsetAlignment);
    // Keeps the alignment positive whatever the query returned.
    if (impl->uniformOffsetAlignment < 1)
        impl->uniformOffsetAlignment = 1;
    // The limit may be queried only if the extension exists. Otherwise maxAnisotropy keeps its
    // initial value.
    if (HasGLExtension("GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(kGLMaxTextureMaxAnisotropy, &impl->maxAnisotropy);
    return device;
}

const std::string& Device::Name() const
{
    return m_Impl->name;
}

const Device::RunStats& Device::GetRunStats() const
{
    return m_Impl->stats;
}

Ref<CommandQueue> Device::NewCommandQueue()
{
    return Ref<CommandQueue>::Adopt(new CommandQueue(this, m_Impl.get()));
}

// Allocates CPU memory only. The GL buffer appears when CommandRunner::BufferName first needs it,
// so no context is required here. The options are ignored.
Ref<Buffer> Device::NewBufferWithLength(uint64_t length, uint64_t /*options*/)
{
    return Ref<Buffer>::Adopt(new Buffer(m_Impl.get(), static_cast<size_t>(length)));
}

Ref<Buffer> Device::NewBufferWithBytes(const void* bytes, uint64_t length, uint64_t options)
{
    Ref<Buffer> buffer = NewBufferWithLength(length, options);
    // With a null pointer the buffer is still created and keeps the zeros from its constructor.
    if (bytes != nullptr && length > 0)
        std::memcpy(buffer->Contents(), bytes, static_cast<size_t>(length));
    return buffer;
}

// m_Bytes is the master copy that Contents exposes to the CPU; the GL buffer is a copy brought up
// to date range by range.
Buffer::Buffer(DeviceImpl* device, size_t length) : m_Device(device), m_Bytes(length, 0) {}

Buffer::~Buffer()
{
    // A zero name means that no run ever used the buffer, so there is no GL object to delete and
    // no need to switch contexts.
    if (m_GLBuffer != 0 && !IsProcessExiting())
    {
        ContextScope scope(m_Device);
        glDeleteBuffers(1, &m_GLBuffer);
    }
}

// Returns the GL buffer for a Buffer after making sure that the bytes [begin, end) have been sent
// during the current run. Bytes outside the requested range may be stale in GL, so a caller must
// name everything it is about to read. The runner's context must be current.
GLuint CommandRunner::BufferName(CommandRunner& runner, Buffer* buffer, uint64_t begin, uint64_t end)
{
    if (buffer->m_GLBuffer == 0)
        glGenBuffers(1, &buffer->m_GLBuffer);
    const uint64_t size = buffer->m_Bytes.size();
    // The copy-write target is used so that the upload leaves the vertex, index and uniform buffer
    // bindings alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->m_GLBuffer);
    // Storage is allocated when the GL size differs from the CPU size. It is created without data;
    // the contents arrive through the ranges below.
    if (buffer->m_GLSize != size)
    {
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
        buffer->m_GLSize = static_cast<size_t>(size);
    }
    // The CPU may write between runs, never during one: a run's first read
    // of a range sends it.
    if (buffer->m_UploadedForRun != runner.device->runSerial)
    {
        // A new run serial means the CPU may have changed anything since, so the record of sent
        // ranges is thrown away.
        buffer->m_UploadedRanges.clear();
        buffer->m_UploadedForRun = runner.device->runSerial;
    }
    // An end past the buffer is clamped. If begin then lies at or beyond end nothing is sent, and
    // the name is returned all the same.
    end = std::min(end, size);
    auto& ranges = buffer->m_UploadedRanges;
    // Each upload goes through here so that the byte count in the run statistics matches what was
    // really sent.
    auto send = [&](uint64_t from, uint64_t to) {
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(from), static_cast<GLsizeiptr>(to - from),
                        buffer->m_Bytes.data() + from);
        runner.device->stats.bufferUploadBytes += to - from;
    };
    if (begin < end)
    {
        // Send the gaps of [begin, end) and merge it into the sent ranges.
        uint64_t cursor = begin;
        // Finds the first sent range that ends at or after begin. The search needs the ranges
        // sorted and disjoint, which the merge below maintains. Since the test is a strict
        // less-than, a range that merely touches begin is included and gets merged.
        auto it = std::lower_bound(ranges.begin(), ranges.end(), std::make_pair(begin, uint64_t(0)),
                                   [](const auto& a, const auto& b) { return a.second < b.first; });
        auto first = it;
        uint64_t mergedBegin = begin, mergedEnd = end;
        // With [0,64) and [128,192) already sent, a request for [32,256) skips to 64, sends
        // [64,128), skips to 192 and leaves [192,256) for the step after the loop. The record
        // becomes the single range [0,256).
        for (; it != ranges.end() && it->first <= end; ++it)
        {
            if (it->first > cursor)
                send(cursor, it->first);
            cursor = std::max(cursor, it->second);
            mergedBegin = std::min(mergedBegin, it->first);
            mergedEnd = std::max(mergedEnd, it->second);
        }
        // Sends what lies beyond the last overlapping range, or the whole request if none
        // overlapped.
        if (cursor < end)
            send(cursor, end);
        // The overlapped ranges are replaced by their union at the same position, which keeps the
        // list sorted. If nothing overlapped, the erase is empty and the new range is simply
        // inserted there.
        it = ranges.erase(first, it);
        ranges.insert(it, std::make_pair(mergedBegin, mergedEnd));
    }
    return buffer->m_GLBuffer;
}

// ---- textures ----------------------------------------------------------------------------------
Ref<Texture> Device::NewTextureWithDescriptor(const TextureDescriptor& desc)
{
    // Rejects what NewTextureStorage does not check for itself: formats without a table row, empty
    // or oversized dimensions, and zero level or sample counts.
    GLFormat f;
    if (!GetGLFormat(desc.pixelFormat, &f) || desc.width == 0 || desc.height == 0 || desc.width > 16384 ||
        desc.height > 16384 || desc.mipmapLevelCount == 0 || desc.sampleCount == 0)
        return nullptr;
    // A multisample texture has a single level and cannot be compressed, while the other types
    // must ask for exactly one sample.
    if (desc.textureType == TextureType2DMultisample && (f.compressed || desc.mipmapLevelCount != 1))
        return nullptr;
    if (desc.textureType != TextureType2DMultisample && desc.sampleCount != 1)
        return nullptr;
    Ref<Texture> texture = Ref<Texture>::Adopt(new Texture(m_Impl.get(), desc));
    // The constructor cannot return a failure, so a zero name is how it reports that GL refused
    // the storage.
    if (texture->m_GLName == 0)
        return nullptr;
    return texture;
}

// Creates immutable storage for all levels and returns the texture name, or 0 if GL raised an
// error. The chosen target is written to *target. It expects a validated descriptor and a current
// context, and leaves nothing bound at that target.
GLuint NewTextureStorage(const TextureDescriptor& desc, unsigned* target)
{
    GLFormat f;
    GetGLFormat(desc.pixelFormat, &f);
    // Clears errors left by earlier calls; otherwise the check at the end would blame this texture
    // for them.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    const GLsizei w = static_cast<GLsizei>(desc.width), h = static_cast<GLsizei>(desc.height);
    const GLsizei levels = static_cast<GLsizei>(desc.mipmapLevelCount);
    switch (desc.textureType)
    {
        case TextureType2DMultisample:
            *target = GL_TEXTURE_2D_MULTISAMPLE;
            glBindTexture(*target, name);
            glTexStorage2DMultisample(*target, static_cast<GLsizei>(desc.sampleCount), f.internalFormat, w, h,
                                      GL_TRUE);
            break;
        case TextureTypeCube:
            *target = GL_TEXTURE_CUBE_MAP;
            glBindTexture(*target, name);
            glTexStorage2D(*target, levels, f.internalFormat, w, h);
            break;
        case TextureType3D:
            *target = GL_TEXTURE_3D;
            glBindTexture(*target, name);
            glTexStorage3D(*target, levels, f.internalFormat, w, h, static_cast<GLsizei>(desc.depth));
            break;
        // Any type not handled above gets ordinary 2D storage; the descriptor's depth counts for
        // 3D textures alone.
        default:
            *target = GL_TEXTURE_2D;
            glBindTexture(*target, name);
            glTexStorage2D(*target, levels, f.internalFormat, w, h);
            break;
    }
    if (f.alphaOnly && *target != GL_TEXTURE_2D_MULTISAMPLE)
    {
        // Undoes the storage of alpha in red: a stored byte of 255 is sampled as (0, 0, 0, 1), as
        // Metal gives for an alpha-only format.
        glTexParameteri(*target, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
        glTexParameteri(*target, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        glTexParameteri(*target, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        glTexParameteri(*target, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    // The storage holds depth and stencil together; this mode makes a shader sample the depth
    // value.
    if (f.depth && *target != GL_TEXTURE_2D_MULTISAMPLE)
        glTexParameteri(*target, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
    glBindTexture(*target, 0);
    if (glGetError() == GL_NO_ERROR)
        return name;
    // One error, such as exhausted memory, discards the texture, so a half-made one never reaches
    // a caller.
    glDeleteTextures(1, &name);
    return 0;
}

Texture::Texture(DeviceImpl* device, const TextureDescriptor& desc) : m_Device(device), m_Desc(desc)
{
    ContextScope scope(device);
    m_GLName = NewTextureStorage(desc, &m_GLTarget);
}

Texture::~Texture()
{
    // A texture whose creation failed has name 0 and is released without touching GL.
    if (m_GLName != 0 && !IsProcessExiting())
    {
        ContextScope scope(m_Device);
        glDeleteTextures(1, &m_GLName);
        if (m_GLSpare != 0)
            glDeleteTextures(1, &m_GLSpare);
    }
}

namespace
{
// Works in place on 4-byte pixels; count is in pixels, not bytes. Applying it twice restores the
// input, so upload and readback share it.
void SwapRedBlue(uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

// Converts a 32-bit float to the bits of a 16-bit half, rounding to nearest with ties away from
// zero. GetBytes uses it because it reads half-float textures as full floats.
uint16_t FloatToHalfBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from bias 127 to bias 15. For 1.0 it comes out as 15, and the result is
    // 0x3C00.
    int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity keeps its sign. A NaN gets a set mantissa bit, since dropping its low bits could
    // otherwise turn it into infinity.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    // Values from 65536 upwards do not fit and become infinity.
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (exponent <= 0)
    {
        // Magnitudes below 2^-25, half the smallest subnormal, round to a signed zero.
        if (exponent < -10)
            return static_cast<uint16_t>(sign);
        // A subnormal half has no implicit leading one, so it is made explicit before shifting.
        // For 2^-24 the exponent is -9, the shift 23 and the result 1, the smallest half.
        mantissa |= 0x800000u;
        const uint32_t shift = static_cast<uint32_t>(14 - exponent);
        uint32_t half = mantissa >> shift;
        if ((mantissa >> (shift - 1)) & 1u)
            half += 1;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13);
    // Bit 12 is the highest bit dropped. Adding one may carry into the exponent, and that is
    // correct: 65520 gives 0x7BFF before rounding and 0x7C00, infinity, after it.
    if (mantissa & 0x1000u)
        half += 1;
    return static_cast<uint16_t>(half);
}
} // namespace

// Uploads one 2D region into a level. Calls with no data, a depth, stencil or multisample texture,
// or a region that is empty or leaves the level are ignored without a report. The slice selects a
// cube face; for a 3D texture origin.z selects the single plane written.
void Texture::ReplaceRegion(const Region& region, uint64_t level, uint64_t slice, const void* bytes,
                            uint64_t bytesPerRow, uint64_t bytesPerImage)
{
    GLFormat f;
    if (bytes == nullptr || m_GLName == 0 || !GetGLFormat(m_Desc.pixelFormat, &f) || f.depth || f.stencil ||
        m_GLTarget == GL_TEXTURE_2D_MULTISAMPLE || level >= m_Desc.mipmapLevelCount)
        return;
    // Each level halves the size but never goes below one texel: a width of 16 at level 5 shifts
    // to 0 and is taken as 1.
    const uint64_t levelW = std::max<uint64_t>(m_Desc.width >> level, 1);
    const uint64_t levelH = std::max<uint64_t>(m_Desc.height >> level, 1);
    if (region.origin.x + region.size.width > levelW || region.origin.y + region.size.height > levelH ||
        region.size.width == 0 || region.size.height == 0)
        return;
    ContextScope scope(m_Device);
    glBindTexture(m_GLTarget, m_GLName);
    const GLenum target =
        m_GLTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(slice % 6) : m_GLTarget;
    const GLint x = static_cast<GLint>(region.origin.x), y = static_cast<GLint>(region.origin.y);
    const GLsizei w = static_cast<GLsizei>(region.size.width), h = static_cast<GLsizei>(region.size.height);
    const GLint lvl = static_cast<GLint>(level);
    if (f.compressed)
    {
        // Partial blocks count as whole ones. A 10 by 6 region covers 3 by 2 blocks, which is 48
        // bytes at 8 bytes per block. The source is read as tightly packed; bytesPerRow plays no
        // part here.
        const uint64_t blocksW = (region.size.width + 3) / 4, blocksH = (region.size.height + 3) / 4;
        const GLsizei size = static_cast<GLsizei>(blocksW * blocksH * static_cast<uint64_t>(f.blockBytes));
        if (m_GLTarget == GL_TEXTURE_3D)
            glCompressedTexSubImage3D(target, lvl, x, y, static_cast<GLint>(region.origin.z), w, h, 1,
                                      f.internalFormat, size, bytes);
        else
            glCompressedTexSubImage2D(target, lvl, x, y, w, h, f.internalFormat, size, bytes);
        glBindTexture(m_GLTarget, 0);
        return;
    }
    const size_t pixelBytes = PixelFormatBytes(m_Desc.pixelFormat);
    // A row pitch of 0 means that the source rows follow each other without padding.
    const uint64_t rowBytes = bytesPerRow != 0 ? bytesPerRow : region.size.width * pixelBytes;
    // Rows are gathered into a tight copy, which removes the caller's padding and allows the
    // channel swap without writing to the caller's memory.
    std::vector<uint8_t> packed(static_cast<size_t>(region.size.width * region.size.height) * pixelBytes);
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    for (uint64_t row = 0; row < region.size.height; ++row)
        std::memcpy(packed.data() + row * region.size.width * pixelBytes, src + row * rowBytes,
                    static_cast<size_t>(region.size.width) * pixelBytes);
    if (f.swapRB)
        SwapRedBlue(packed.data(), packed.size() / 4);
    (void)bytesPerImage;
    // Tight rows need alignment 1: three one-byte pixels make a 3-byte row, where GL's default of
    // 4 would expect padding. The default is put back afterwards for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (m_GLTarget == GL_TEXTURE_3D)
        glTexSubImage3D(target, lvl, x, y, static_cast<GLint>(region.origin.z), w, h, 1, f.format, f.type,
                        packed.data());
    else
        glTexSubImage2D(target, lvl, x, y, w, h, f.format, f.type, packed.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(m_GLTarget, 0);
}

// Reads a region back through the device's read framebuffer, since OpenGL ES has no call that
// fetches texture contents directly. GL delivers a few fixed layouts, so most formats are read
// wider and then packed to the Metal layout. Unsupported textures and regions outside the level
// leave the output untouched.
void Texture::GetBytes(void* bytes, uint64_t bytesPerRow, const Region& region, uint64_t level)
{
    GLFormat f;
    if (bytes == nullptr || m_GLName == 0 || !GetGLFormat(m_Desc.pixelFormat, &f) || f.compressed || f.depth ||
        f.stencil || m_GLTarget == GL_TEXTURE_2D_MULTISAMPLE || level >= m_Desc.mipmapLevelCount)
        return;
    const uint64_t levelW = std::max<uint64_t>(m_Desc.width >> level, 1);
    const uint64_t levelH = std::max<uint64_t>(m_Desc.height >> level, 1);
    if (region.origin.x + region.size.width > levelW || region.origin.y + region.size.height > levelH)
        return;
    ContextScope scope(m_Device);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->readFramebuffer);
    // Here origin.z picks the image: a cube face or a plane of a 3D texture.
    AttachTexture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, this, level, region.origin.z);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const size_t count = static_cast<size_t>(region.size.width * region.size.height);
    const size_t pixelBytes = PixelFormatBytes(m_Desc.pixelFormat);
    std::vector<uint8_t> packed(count * pixelBytes);
    const GLint x = static_cast<GLint>(region.origin.x), y = static_cast<GLint>(region.origin.y);
    const GLsizei w = static_cast<GLsizei>(region.size.width), h = static_cast<GLsizei>(region.size.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (f.integer)
    {
        // Integer textures are read as four 32-bit channels and only those the format has are
        // kept: one for R32Uint, two for RG32Uint.
        std::vector<uint32_t> rgba(count * 4);
        glReadPixels(x, y, w, h, GL_RGBA_INTEGER, GL_UNSIGNED_INT, rgba.data());
        const size_t comps = pixelBytes / 4;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(packed.data() + i * pixelBytes, &rgba[i * 4], comps * 4);
    }
    else if (f.floating)
    {
        std::vector<float> rgba(count * 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_FLOAT, rgba.data());
        const bool half = f.type == GL_HALF_FLOAT;
        const size_t comps = f.format == GL_RED ? 1 : f.format == GL_RG ? 2 : 4;
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < comps; ++c)
            {
                if (half)
                {
                    // Half-float channels arrive as full floats and are narrowed one at a time, so
                    // an RG16Float pixel fills two 2-byte slots.
                    const uint16_t bits = FloatToHalfBits(rgba[i * 4 + c]);
                    std::memcpy(packed.data() + i * pixelBytes + c * 2, &bits, 2);
                }
                else
                    std::memcpy(packed.data() + i * pixelBytes + c * 4, &rgba[i * 4 + c], 4);
            }
    }
    else if (pixelBytes == 4 && f.format == GL_RGBA && f.type == GL_UNSIGNED_BYTE)
    {
        // GL already delivers these pixels in their stored layout; BGRA formats need red and blue
        // exchanged to match what the caller uploaded.
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, packed.data());
        if (f.swapRB)
            SwapRedBlue(packed.data(), count);
    }
    else if (f.type == GL_UNSIGNED_INT_2_10_10_10_REV)
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, packed.data());
    else
    {
        // The remaining formats are read as 8-bit RGBA and reduced to one or two bytes per pixel.
        std::vector<uint8_t> rgba(count * 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // An alpha-only texture keeps its values in red.
        if (pixelBytes == 1)
            for (size_t i = 0; i < count; ++i)
                packed[i] = rgba[i * 4];
        else if (pixelBytes == 2)
            for (size_t i = 0; i < count; ++i)
            {
                const uint8_t* p = &rgba[i * 4];
                // Scales an 8-bit value to n bits with rounding: 128 in 5 bits is (128 * 31 + 127)
                // / 255 = 16, and 255 gives 31. For a single alpha bit the threshold lies between
                // 127 and 128.
                const auto bits = [](uint8_t v, unsigned n) { return (unsigned(v) * ((1u << n) - 1u) + 127u) / 255u; };
                // Channels are packed with red in the highest bits, matching the packed types used
                // for upload. Full red in 5-6-5 is 31 << 11, or 0xF800.
                uint16_t word = 0;
                if (f.type == GL_UNSIGNED_SHORT_5_6_5)
                    word = uint16_t(bits(p[0], 5) << 11 | bits(p[1], 6) << 5 | bits(p[2], 5));
                else if (f.type == GL_UNSIGNED_SHORT_4_4_4_4)
                    word = uint16_t(bits(p[0], 4) << 12 | bits(p[1], 4) << 8 | bits(p[2], 4) << 4 | bits(p[3], 4));
                else if (f.type == GL_UNSIGNED_SHORT_5_5_5_1)
                    word = uint16_t(bits(p[0], 5) << 11 | bits(p[1], 5) << 6 | bits(p[2], 5) << 1 | bits(p[3], 1));
                std::memcpy(packed.data() + i * 2, &word, 2);
            }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows are copied one by one to the caller's pitch, so padding bytes between them are not
    // overwritten.
    uint8_t* dst = static_cast<uint8_t*>(bytes);
    const uint64_t rowBytes = bytesPerRow != 0 ? bytesPerRow : region.size.width * pixelBytes;
    for (uint64_t row = 0; row < region.size.height; ++row)
        std::memcpy(dst + row * rowBytes, packed.data() + row * region.size.width * pixelBytes,
                    static_cast<size_t>(region.size.width) * pixelBytes);
}

// ---- samplers and depth-stencil states ----------------------------------------------------------
Ref<SamplerState> Device::NewSamplerStateWithDescriptor(const SamplerDescriptor& desc)
{
    return Ref<SamplerState>::Adopt(new SamplerState(m_Impl.get(), desc));
}

SamplerState::SamplerState(DeviceImpl* device, const SamplerDescriptor& desc) : m_Device(device), m_Desc(desc)
{
    SetLabel(desc.label);
    ContextScope scope(device);
    glGenSamplers(1, &m_GLName);
    // GL folds the minification and mip filters into one enum, so both are combined here. Without
    // a mip filter the plain enum remains, and sampling stays on the base level.
    const bool linear = desc.minFilter == SamplerMinMagFilterLinear;
    GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (desc.mipFilter == SamplerMipFilterNearest)
        minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (desc.mipFilter == SamplerMipFilterLinear)
        minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(m_GLName, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(m_GLName, GL_TEXTURE_MAG_FILTER,
                        desc.magFilter == SamplerMinMagFilterLinear ? GL_LINEAR : GL_NEAREST);
    // Repeat is kept; each other address mode becomes clamp to edge.
    auto wrap = [](SamplerAddressMode m) { return m == SamplerAddressModeRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; };
    glSamplerParameteri(m_GLName, GL_TEXTURE_WRAP_S, wrap(desc.sAddressMode));
    glSamplerParameteri(m_GLName, GL_TEXTURE_WRAP_T, wrap(desc.tAddressMode));
    glSamplerParameteri(m_GLName, GL_TEXTURE_WRAP_R, wrap(desc.rAddressMode));
    // A sampler filters anisotropically as far as the context can: the same
    // texels as a GL sampler with that maximum.
    if (device->maxAnisotropy > 1.0f && desc.maxAnisotropy > 1)
        glSamplerParameterf(m_GLName, kGLTextureMaxAnisotropy,
                            std::min(device->maxAnisotropy, static_cast<GLfloat>(desc.maxAnisotropy)));
}

SamplerState::~SamplerState()
{
    if (IsProcessExiting())
        return;
    ContextScope scope(m_Device);
    glDeleteSamplers(1, &m_GLName);
}

// Makes no GL object. The state just carries the descriptor, so no context is needed.
Ref<DepthStencilState> Device::NewDepthStencilStateWithDescriptor(const DepthStencilDescriptor& desc)
{
    Ref<DepthStencilState> state = Ref<DepthStencilState>::Adopt(new DepthStencilState);
    state->m_Desc = desc;
    state->SetLabel(desc.label);
    return state;
}

// ---- libraries ---------------------------------------------------------------------------------
Ref<Library> Device::NewLibraryWithSource(const std::string& source, Ref<Error>* error)
{
    // Compiles each section of the source into a Function. One failing section fails the whole
    // library. The error is cleared first so that a stale one from an earlier call does not
    // survive a success.
    if (error != nullptr)
        *error = nullptr;
    ContextScope scope(m_Impl.get());
    Ref<Library> library = Ref<Library>::Adopt(new Library);
    library->m_Device = m_Impl.get();
    // Messages are collected over all sections, each prefixed with its function name, so one call
    // reports every broken function.
    std::string failures;
    for (const LibrarySection& section : SplitLibrarySource(source))
    {
        const std::string text = GLText(section.body, section.name, section.type);
        const GLuint shader = glCreateShader(section.type == FunctionTypeVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* chars = text.c_str();
        glShaderSource(shader, 1, &chars, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            failures += (failures.empty() ? "" : "\n") + section.name + ": " + ShaderLog(shader);
            // A shader that failed has no Function to own it and must be deleted here. The ones
            // that compiled are deleted by their Function.
            glDeleteShader(shader);
            continue;
        }
        library->m_Functions.push_back(
            Ref<Function>::Adopt(new Function(m_Impl.get(), section.name, section.type, text, shader)));
    }
    if (!failures.empty())
    {
        if (error != nullptr)
            *error = Ref<Error>::Adopt(new Error("Compilation failed", failures));
        // Returning here drops the library and with it the functions already compiled. It was
        // declared after the scope, so their shaders are deleted while the context is still
        // current.
        return nullptr;
    }
    return library;
}

Function::~Function()
{
    if (IsProcessExiting())
        return;
    ContextScope scope(m_Device);
    // GL postpones the deletion while the shader is attached to a program, so a function may be
    // released before the pipelines linked from it.
    glDeleteShader(m_GLShader);
}

// Names match exactly and the first match wins. A null or unknown name gives null.
Ref<Function> Library::NewFunctionWithName(const char* name) const
{
    for (const Ref<Function>& function : m_Functions)
        if (name != nullptr && function->Name() == name)
            return function;
    return nullptr;
}

std::vector<std::string> Library::FunctionNames() const
{
    std::vector<std::string> names;
    for (const Ref<Function>& function : m_Functions)
        names.push_back(function->Name());
    return names;
}

// ---- pipeline states ---------------------------------------------------------------------------
namespace
{
// An invalid format counts as renderable because it marks an unused colour attachment.
bool IsRenderable(PixelFormat format)
{
    GLFormat f;
    return format == PixelFormatInvalid || (GetGLFormat(format, &f) && !f.compressed && !f.depth && !f.stencil);
}
} // namespace

// Checks the descriptor, links the program, checks its vertex inputs and then fixes the block and
// texture bindings by name. The checks that need no GL come first, so they fail before a program
// exists; later failures must delete it themselves.
Ref<RenderPipelineState> Device::NewRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& desc,
                                                                      Ref<Error>* error)
{
    // Fills the error if the caller asked for one and returns a null state, so each check can end
    // in a single statement.
    auto fail = [error](const char* description, const std::string& reason) {
        if (error != nullptr)
            *error = Ref<Error>::Adopt(new Error(description, reason));
        return Ref<RenderPipelineState>();
    };
    if (error != nullptr)
        *error = nullptr;
    if (!desc.vertexFunction || desc.vertexFunction->GetFunctionType() != FunctionTypeVertex)
        return fail("Invalid vertex function", "a render pipeline needs a vertex function");
    if (desc.fragmentFunction && desc.fragmentFunction->GetFunctionType() != FunctionTypeFragment)
        return fail("Invalid fragment function", "the fragment function is of another stage");
    for (int i = 0; i < kMaxColorAttachments; ++i)
        if (!IsRenderable(desc.colorAttachments[i].pixelFormat))
            return fail("Invalid pixel format",
                        "colour attachment " + std::to_string(i) + " has a format that cannot be rendered to");
    if (desc.vertexDescriptor)
        for (int a = 0; a < kMaxVertexAttributes; ++a)
        {
            const VertexAttributeDescriptor& attr = desc.vertexDescriptor->attributes[a];
            if (attr.format == VertexFormatInvalid)
                continue;
            // The buffer index is tested before it is used to index the layouts. A stride of 0
            // marks a layout that was not set.
            if (attr.bufferIndex >= kMaxBufferArguments || desc.vertexDescriptor->layouts[attr.bufferIndex].stride == 0)
                return fail("Invalid vertex descriptor",
                            "attribute " + std::to_string(a) + " reads a buffer without a layout");
        }

    ContextScope scope(m_Impl.get());
    const GLuint program = glCreateProgram();
    glAttachShader(program, desc.vertexFunction->m_GLShader);
    GLuint fragment = 0;
    if (desc.fragmentFunction)
        glAttachShader(program, desc.fragmentFunction->m_GLShader);
    else
    {
        // A pipeline may omit the fragment function, but an OpenGL ES program needs both stages to
        // link, so an empty shader fills the gap.
        fragment = glCreateShader(GL_FRAGMENT_SHADER);
        const char* text = "#version 300 es\nvoid main() {}\n";
        glShaderSource(fragment, 1, &text, nullptr);
        glCompileShader(fragment);
        glAttachShader(program, fragment);
    }
    glLinkProgram(program);
    // This merely marks the shader; it lives on while the program has it attached.
    if (fragment != 0)
        glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        // The log belongs to the program and has to be copied before the deletion.
        const std::string log = ProgramLog(program);
        glDeleteProgram(program);
        return fail("Link failed", log);
    }
    // Every vertex input the function reads needs a valid attribute.
    GLint inputs = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &inputs);
    for (GLint i = 0; i < inputs; ++i)
    {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        const GLint location = glGetAttribLocation(program, name);
        // Built-in inputs such as gl_VertexID may be listed as active but take no attribute.
        if (location < 0 || std::strncmp(name, "gl_", 3) == 0)
            continue;
        // The shader's location doubles as the index into the descriptor: an input at location 3
        // needs a valid attributes[3]. Inputs the linker removed as unused are not listed and may
        // stay unset.
        if (!desc.vertexDescriptor || location >= kMaxVertexAttributes ||
            desc.vertexDescriptor->attributes[location].format == VertexFormatInvalid)
        {
            glDeleteProgram(program);
            return fail("Invalid vertex format",
                        std::string("vertex input '") + name + "' (attribute " + std::to_string(location) +
                            ") has no valid vertex format");
        }
    }

    // From here on the state owns the program and its destructor deletes it.
    Ref<RenderPipelineState> state = Ref<RenderPipelineState>::Adopt(new RenderPipelineState);
    state->m_Device = m_Impl.get();
    state->m_Program = program;
    state->m_Desc = desc;
    state->SetLabel(desc.label);
    if (desc.vertexDescriptor)
    {
        state->m_Vertex = *desc.vertexDescriptor;
        state->m_HasVertexDescriptor = true;
    }
    GLint blocks = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint b = 0; b < blocks; ++b)
    {
        char name[128];
        glGetActiveUniformBlockName(program, static_cast<GLuint>(b), sizeof(name), nullptr, name);
        GLint size = 0;
        glGetActiveUniformBlockiv(program, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        const int vertexIndex = IndexedName(name, "VertexBuffer");
        const int fragmentIndex = IndexedName(name, "FragmentBuffer");
        // Blocks are matched by name. The limit keeps vertex blocks out of the fragment bindings;
        // blocks with other names or higher indices are neither bound nor recorded.
        if (vertexIndex >= 0 && vertexIndex < kFragmentBlockBase)
        {
            glUniformBlockBinding(program, static_cast<GLuint>(b), static_cast<GLuint>(vertexIndex));
            state->m_VertexBlocks.push_back({vertexIndex, static_cast<unsigned>(vertexIndex)});
            // The data size of each block is recorded next to its binding, in the same order.
            state->m_VertexBlockSizes.push_back({vertexIndex, static_cast<unsigned>(size)});
        }
        else if (fragmentIndex >= 0 && fragmentIndex < kFragmentBlockBase)
        {
            // Fragment blocks are shifted past the vertex ones: FragmentBuffer2 gets binding 14.
            const unsigned binding = static_cast<unsigned>(kFragmentBlockBase + fragmentIndex);
            glUniformBlockBinding(program, static_cast<GLuint>(b), binding);
            state->m_FragmentBlocks.push_back({fragmentIndex, binding});
            state->m_FragmentBlockSizes.push_back({fragmentIndex, static_cast<unsigned>(size)});
        }
    }
    // glUniform1i writes to the program in use. Sampler units are stored in the program, so
    // setting them once here is enough for later draws.
    glUseProgram(program);
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint u = 0; u < uniforms; ++u)
    {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(u), sizeof(name), nullptr, &size, &type, name);
        const GLint location = glGetUniformLocation(program, name);
        // Uniforms that are members of a block have no location of their own and are skipped.
        if (location < 0)
            continue;
        const int fragmentIndex = IndexedName(name, "FragmentTexture");
        const int vertexIndex = IndexedName(name, "VertexTexture");
        // Fragment textures use their index as the unit, while vertex textures are shifted by 16:
        // VertexTexture2 reads unit 18.
        if (fragmentIndex >= 0 && fragmentIndex < kVertexTextureUnitBase)
            glUniform1i(location, fragmentIndex);
        else if (vertexIndex >= 0 && vertexIndex < kVertexTextureUnitBase)
            glUniform1i(location, kVertexTextureUnitBase + vertexIndex);
    }
    // Leaves no program in use instead of restoring the earlier one, so code that draws has to
    // select its program again.
    glUseProgram(0);
    return state;
}

RenderPipelineState::~RenderPipelineState()
{
    if (m_Program != 0 && !IsProcessExiting())
    {
        ContextScope scope(m_Device);
        glDeleteProgram(m_Program);
    }
}

// ---- the layer ---------------------------------------------------------------------------------
Ref<Drawable> MetalLayer::NextDrawable()
{
    // A requested failure applies to one call: the flag is cleared and the next call proceeds
    // normally.
    if (m_FailNext)
    {
        m_FailNext = false;
        return nullptr;
    }
    if (!m_Device || m_Width <= 0 || m_Height <= 0)
        return nullptr;
    // Textures of another size or format are dropped; a texture is free
    // when only the pool holds it.
    m_Pool.erase(std::remove_if(m_Pool.begin(), m_Pool.end(),
                                [this](const Ref<Texture>& t) {
                                    return t->Width() != static_cast<uint64_t>(m_Width) ||
                                           t->Height() != static_cast<uint64_t>(m_Height) ||
                                           t->GetPixelFormat() != m_PixelFormat;
                                }),
                 m_Pool.end());
    // Reuses the first idle texture; the new drawable's reference marks it as busy until it is
    // released.
    for (Ref<Texture>& texture : m_Pool)
        if (texture->RetainCount() == 1)
            return Ref<Drawable>::Adopt(new Drawable(this, texture));
    // The pool holds at most three textures. When all are in use the call returns null at once
    // instead of waiting for one.
    if (m_Pool.size() >= 3)
        return nullptr;
    TextureDescriptor desc;
    desc.pixelFormat = m_PixelFormat;
    desc.width = static_cast<uint64_t>(m_Width);
    desc.height = static_cast<uint64_t>(m_Height);
    Ref<Texture> texture = m_Device->NewTextureWithDescriptor(desc);
    if (!texture)
        return nullptr;
    texture->SetLabel("CAMetalLayerDrawable");
    m_Pool.push_back(texture);
    return Ref<Drawable>::Adopt(new Drawable(this, texture));
}

void MetalLayer::Present(Drawable& drawable)
{
    // Asked before the count advances, so that the answer concerns the frame being presented now.
    const bool keep = KeepsNextPresentedFrame();
    ++m_PresentCount;
    // Reading pixels back makes the CPU wait for the GPU, so it is done only for frames that are
    // to be kept.
    if (!keep)
        return;
    Texture* texture = drawable.GetTexture();
    m_Frame.width = static_cast<int>(texture->Width());
    m_Frame.height = static_cast<int>(texture->Height());
    // The frame starts as zeros at 4 bytes per pixel. If the drawable's format has another pixel
    // size, it stays zeroed and the callback is not invoked.
    m_Frame.pixels.assign(static_cast<size_t>(m_Frame.width) * static_cast<size_t>(m_Frame.height) * 4, 0);
    const size_t pixelBytes = PixelFormatBytes(texture->GetPixelFormat());
    if (pixelBytes != 4)
        return;
    texture->GetBytes(m_Frame.pixels.data(), static_cast<uint64_t>(m_Frame.width) * 4,
                      Region::Make2D(0, 0, texture->Width(), texture->Height()), 0);
    const PixelFormat format = texture->GetPixelFormat();
    // GetBytes returns Metal's byte order, so BGRA drawables are swapped once more to leave the
    // kept frame in RGBA order.
    if (format == PixelFormatBGRA8Unorm || format == PixelFormatBGRA8Unorm_sRGB)
        SwapRedBlue(m_Frame.pixels.data(), m_Frame.pixels.size() / 4);
    if (m_OnPresent)
        m_OnPresent(m_Frame);
}
} // namespace mtl
