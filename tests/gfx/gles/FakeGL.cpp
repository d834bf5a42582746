/*
 * Serves GL entry points that run without a driver. Source() hands out Lookup, which maps a
 * requested name either to a hand-written function that answers from the instance's fields or to a
 * macro-generated one that records the call and returns a fixed value. GL functions carry no user
 * pointer, so they reach their state through gCurrent, and an instance has to be current while its
 * entry points are being called. Calls are appended to that instance's list in the order made, and
 * Count and Calls search the list by name afterwards.
 */
#include "tests/gfx/gles/FakeGL.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fakegl
{
namespace
{
// Set by the constructor and by Source(), cleared by the destructor of the instance it points to.
// The entry points dereference it unchecked, so the instance must outlive whatever still calls
// them.
FakeGL* gCurrent = nullptr;

// One numeric type lets any argument list fit a single vector. A double holds every 32-bit integer
// and float exactly, while 64-bit values above 2^53 may round. In the generated functions a
// pointer becomes 0 but keeps its place, so argument indices still match the GL signature.
template <typename T> double ToArg(T value)
{
    // The branch has to be constexpr: a static_cast from a pointer to double does not compile, so
    // it must be discarded for pointer types.
    if constexpr (std::is_pointer_v<T>)
        return 0.0;
    else
        return static_cast<double>(value);
}

// Picks an answer that lets the caller carry on: GL_TRUE is what calls such as glUnmapBuffer
// return on success, and the zero from R{} reads as GL_NO_ERROR where an error code is expected.
template <typename R> R DefaultReturn()
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else if constexpr (std::is_same_v<R, GLboolean>)
        return GL_TRUE;
    else
        return R{};
}

// The args parameter is the parenthesised argument list, so writing it after the lambda calls the
// lambda at once. The generic pack then converts each argument by its own type, and an empty list
// records an empty vector. #name records the core spelling, whatever name was asked of Lookup.
#define FAKE_GENERIC(ret, name, params, args)                                                                          \
    ret GL_APIENTRY Generic_##name params                                                                              \
    {                                                                                                                  \
        [](auto... a) { gCurrent->Record(#name, {ToArg(a)...}); } args;                                                 \
        return DefaultReturn<ret>();                                                                                   \
    }
// Expands to one Generic_ function per listed entry point, including those that also have a Fake_
// version; Lookup prefers the latter.
VELTO_GLES_ENTRY_POINTS(FAKE_GENERIC)
#undef FAKE_GENERIC

void GenNames(GLsizei n, GLuint* names)
{
    // With nextName at 5 and n = 3 this writes 5, 6, 7 and leaves 8. The counter starts at 1, so 0
    // stays free for "no object", and because all object kinds share it, a texture name never
    // equals a buffer name within one instance.
    for (GLsizei i = 0; i < n; ++i)
        names[i] = gCurrent->nextName++;
}

const GLubyte* GL_APIENTRY Fake_glGetString(GLenum name)
{
    // The returned pointer refers to a string inside the instance. It holds until that string is
    // changed or the instance is destroyed.
    FakeGL& f = *gCurrent;
    f.Record("glGetString", {ToArg(name)});
    const std::string* text = nullptr;
    switch (name)
    {
        case GL_VENDOR: text = &f.vendor; break;
        case GL_RENDERER: text = &f.renderer; break;
        case GL_VERSION: text = &f.version; break;
        case GL_EXTENSIONS:
            // The joined text lives in a member because a local would be gone when the caller
            // reads the pointer. A non-empty extensionString wins; otherwise a list of "A" and "B"
            // becomes "A B", with no leading or trailing space. It is rebuilt on each query, so a
            // later change to the list is seen.
            f.joinedExtensions = f.extensionString;
            if (f.joinedExtensions.empty())
                for (const std::string& e : f.extensions)
                    f.joinedExtensions += (f.joinedExtensions.empty() ? "" : " ") + e;
            text = &f.joinedExtensions;
            break;
        default: return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

const GLubyte* GL_APIENTRY Fake_glGetStringi(GLenum name, GLuint index)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetStringi", {ToArg(name), ToArg(index)});
    // The indexed query reads only the list and ignores extensionString, so a test that sets just
    // the string reports no extensions here.
    if (name != GL_EXTENSIONS || index >= f.extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(f.extensions[index].c_str());
}

void GL_APIENTRY Fake_glGetIntegerv(GLenum pname, GLint* data)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetIntegerv", {ToArg(pname)});
    // The count comes from the list itself, so it agrees with glGetStringi, and an entry for this
    // key in integers has no effect.
    if (pname == GL_NUM_EXTENSIONS)
    {
        *data = static_cast<GLint>(f.extensions.size());
        return;
    }
    // For a key the test did not fill, the caller's variable keeps its old value; only the
    // recorded call shows that it was asked.
    auto found = f.integers.find(pname);
    if (found != f.integers.end())
        *data = found->second;
}

void GL_APIENTRY Fake_glGenBuffers(GLsizei n, GLuint* names)
{
    // The output pointer is left out of the record, so the argument list has one element here, as
    // in the other Gen functions.
    gCurrent->Record("glGenBuffers", {ToArg(n)});
    GenNames(n, names);
}
void GL_APIENTRY Fake_glGenTextures(GLsizei n, GLuint* names)
{
    gCurrent->Record("glGenTextures", {ToArg(n)});
    GenNames(n, names);
}
void GL_APIENTRY Fake_glGenFramebuffers(GLsizei n, GLuint* names)
{
    gCurrent->Record("glGenFramebuffers", {ToArg(n)});
    GenNames(n, names);
}
void GL_APIENTRY Fake_glGenRenderbuffers(GLsizei n, GLuint* names)
{
    gCurrent->Record("glGenRenderbuffers", {ToArg(n)});
    GenNames(n, names);
}
void GL_APIENTRY Fake_glGenVertexArrays(GLsizei n, GLuint* names)
{
    gCurrent->Record("glGenVertexArrays", {ToArg(n)});
    GenNames(n, names);
}
void GL_APIENTRY Fake_glGenSamplers(GLsizei n, GLuint* names)
{
    gCurrent->Record("glGenSamplers", {ToArg(n)});
    GenNames(n, names);
}
GLuint GL_APIENTRY Fake_glCreateShader(GLenum type)
{
    gCurrent->Record("glCreateShader", {ToArg(type)});
    return gCurrent->nextName++;
}
GLuint GL_APIENTRY Fake_glCreateProgram()
{
    gCurrent->Record("glCreateProgram", {});
    return gCurrent->nextName++;
}
void GL_APIENTRY Fake_glGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetShaderiv", {ToArg(shader), ToArg(pname)});
    // The status is shared by all shaders of the instance; the shader name is only recorded. Tests
    // therefore fail every stage at once, not one of them.
    if (pname == GL_COMPILE_STATUS)
        *params = f.compileStatus;
    else if (pname == GL_INFO_LOG_LENGTH)
        *params = f.infoLog.empty() ? 0 : static_cast<GLint>(f.infoLog.size() + 1);
    else
        *params = 0;
}
void GL_APIENTRY Fake_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetShaderInfoLog", {ToArg(shader)});
    // The reported length counts the terminator but the length returned here does not: for a log
    // of "abc" the query above answers 4, and a buffer of 4 receives 3 characters plus the zero. A
    // shorter buffer cuts the text to size - 1.
    const size_t n = std::min(f.infoLog.size(), static_cast<size_t>(std::max(size - 1, 0)));
    std::memcpy(log, f.infoLog.data(), n);
    log[n] = '\0';
    if (length != nullptr)
        *length = static_cast<GLsizei>(n);
}
void GL_APIENTRY Fake_glGetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetProgramiv", {ToArg(program), ToArg(pname)});
    // Link failure is separate from compile failure, but both read the same infoLog. The active
    // uniform count bounds the indices a caller may pass to glGetActiveUniform.
    if (pname == GL_LINK_STATUS)
        *params = f.linkStatus;
    else if (pname == GL_INFO_LOG_LENGTH)
        *params = f.infoLog.empty() ? 0 : static_cast<GLint>(f.infoLog.size() + 1);
    else if (pname == GL_ACTIVE_UNIFORMS)
        *params = static_cast<GLint>(f.uniforms.size());
    else
        *params = 0;
}
void GL_APIENTRY Fake_glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetProgramInfoLog", {ToArg(program)});
    const size_t n = std::min(f.infoLog.size(), static_cast<size_t>(std::max(size - 1, 0)));
    std::memcpy(log, f.infoLog.data(), n);
    log[n] = '\0';
    if (length != nullptr)
        *length = static_cast<GLsizei>(n);
}
void GL_APIENTRY Fake_glGetActiveUniform(GLuint program, GLuint index, GLsizei size, GLsizei* length, GLint* count,
                                         GLenum* type, GLchar* name)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetActiveUniform", {ToArg(program), ToArg(index)});
    // An index beyond the list throws std::out_of_range, so a caller that walks too far ends the
    // test loudly. The three output values are written without null checks.
    const FakeGL::Uniform& u = f.uniforms.at(index);
    const size_t n = std::min(u.name.size(), static_cast<size_t>(size - 1));
    std::memcpy(name, u.name.data(), n);
    name[n] = '\0';
    *length = static_cast<GLsizei>(n);
    *count = u.size;
    *type = u.type;
}
GLint GL_APIENTRY Fake_glGetUniformLocation(GLuint program, const GLchar* name)
{
    FakeGL& f = *gCurrent;
    f.Record("glGetUniformLocation", {ToArg(program)});
    for (const FakeGL::Uniform& u : f.uniforms)
        if (u.name == name)
            return u.location;
    // Elements "base[i]" of a reported "base[0]".
    const std::string text = name;
    // atoi reads the digits after the bracket and stops at "]". With "_Colors[0]" reported at
    // location 10, a query for "_Colors[2]" finds no exact match and gives 10 + 2 = 12.
    const size_t bracket = text.find('[');
    if (bracket != std::string::npos)
        for (const FakeGL::Uniform& u : f.uniforms)
            if (u.name.compare(0, bracket, text, 0, bracket) == 0)
                return u.location + std::atoi(text.c_str() + bracket + 1);
    return -1;
}
GLenum GL_APIENTRY Fake_glCheckFramebufferStatus(GLenum target)
{
    gCurrent->Record("glCheckFramebufferStatus", {ToArg(target)});
    return gCurrent->framebufferStatus;
}
void* GL_APIENTRY Fake_glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    FakeGL& f = *gCurrent;
    f.Record("glMapBufferRange", {ToArg(target), ToArg(offset), ToArg(length), ToArg(access)});
    // Zero-fills the range, dropping what an earlier mapping wrote, and may move the storage, so a
    // pointer from an earlier map must not be used after this. The offset is recorded but does not
    // shift the pointer.
    f.mapped.assign(static_cast<size_t>(length), 0);
    return f.mapped.data();
}

// Fences are names from the shared counter; waits answer syncStatus.
GLsync GL_APIENTRY Fake_glFenceSync(GLenum condition, GLbitfield flags)
{
    FakeGL& f = *gCurrent;
    f.Record("glFenceSync", {ToArg(condition), ToArg(flags)});
    // The handle is the number itself dressed as a pointer, so it is never to be dereferenced. It
    // is non-null because names start at 1.
    return reinterpret_cast<GLsync>(static_cast<uintptr_t>(f.nextName++));
}
GLenum GL_APIENTRY Fake_glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    FakeGL& f = *gCurrent;
    // GLsync is a pointer type, which ToArg would flatten to 0. Casting by hand keeps the fence's
    // number, so a test can match a wait or a delete to the fence that was created.
    f.Record("glClientWaitSync", {double(reinterpret_cast<uintptr_t>(sync)), ToArg(flags), ToArg(timeout)});
    return f.syncStatus;
}
void GL_APIENTRY Fake_glDeleteSync(GLsync sync)
{
    gCurrent->Record("glDeleteSync", {double(reinterpret_cast<uintptr_t>(sync))});
}

// Function addresses do not depend on an instance, so one table is built on first use and shared;
// the state is looked up through gCurrent at call time.
const std::map<std::string, void*>& Specials()
{
    static const std::map<std::string, void*> table = {
        {"glGetString", reinterpret_cast<void*>(&Fake_glGetString)},
        {"glGetStringi", reinterpret_cast<void*>(&Fake_glGetStringi)},
        {"glGetIntegerv", reinterpret_cast<void*>(&Fake_glGetIntegerv)},
        {"glGenBuffers", reinterpret_cast<void*>(&Fake_glGenBuffers)},
        {"glGenTextures", reinterpret_cast<void*>(&Fake_glGenTextures)},
        {"glGenFramebuffers", reinterpret_cast<void*>(&Fake_glGenFramebuffers)},
        {"glGenRenderbuffers", reinterpret_cast<void*>(&Fake_glGenRenderbuffers)},
        {"glGenVertexArrays", reinterpret_cast<void*>(&Fake_glGenVertexArrays)},
        {"glGenSamplers", reinterpret_cast<void*>(&Fake_glGenSamplers)},
        {"glCreateShader", reinterpret_cast<void*>(&Fake_glCreateShader)},
        {"glCreateProgram", reinterpret_cast<void*>(&Fake_glCreateProgram)},
        {"glGetShaderiv", reinterpret_cast<void*>(&Fake_glGetShaderiv)},
        {"glGetShaderInfoLog", reinterpret_cast<void*>(&Fake_glGetShaderInfoLog)},
        {"glGetProgramiv", reinterpret_cast<void*>(&Fake_glGetProgramiv)},
        {"glGetProgramInfoLog", reinterpret_cast<void*>(&Fake_glGetProgramInfoLog)},
        {"glGetActiveUniform", reinterpret_cast<void*>(&Fake_glGetActiveUniform)},
        {"glGetUniformLocation", reinterpret_cast<void*>(&Fake_glGetUniformLocation)},
        {"glCheckFramebufferStatus", reinterpret_cast<void*>(&Fake_glCheckFramebufferStatus)},
        {"glMapBufferRange", reinterpret_cast<void*>(&Fake_glMapBufferRange)},
        {"glFenceSync", reinterpret_cast<void*>(&Fake_glFenceSync)},
        {"glClientWaitSync", reinterpret_cast<void*>(&Fake_glClientWaitSync)},
        {"glDeleteSync", reinterpret_cast<void*>(&Fake_glDeleteSync)},
    };
    return table;
}

const std::map<std::string, void*>& Generics()
{
    static const std::map<std::string, void*> table = {
#define FAKE_ENTRY(ret, name, params, args) {#name, reinterpret_cast<void*>(&Generic_##name)},
        VELTO_GLES_ENTRY_POINTS(FAKE_ENTRY)
#undef FAKE_ENTRY
    };
    return table;
}

void* Lookup(const char* name, void*)
{
    FakeGL& f = *gCurrent;
    // The name is compared as requested, before any suffix is cut. Listing a core name thus hides
    // that spelling alone, and an extension spelling has to be listed on its own.
    if (std::find(f.missing.begin(), f.missing.end(), name) != f.missing.end())
        return nullptr;
    auto special = Specials().find(name);
    if (special != Specials().end())
        return special->second;
    // Extension names fill the core slots of the same shape.
    std::string core = name;
    for (const char* suffix : {"EXT", "OES", "KHR", "ARB", "NV", "IMG", "APPLE", "QCOM"})
    {
        // At most one suffix is cut: "glDrawBuffersEXT" loses 3 characters and becomes
        // "glDrawBuffers". The size test keeps a name that consists only of a suffix from becoming
        // empty.
        const size_t n = std::strlen(suffix);
        if (core.size() > n && core.compare(core.size() - n, n, suffix) == 0)
        {
            core.resize(core.size() - n);
            break;
        }
    }
    // This extension call differs from its core successor by more than a suffix, so it is renamed
    // after the cut. A test counts it as glInvalidateFramebuffer.
    if (core == "glDiscardFramebuffer")
        core = "glInvalidateFramebuffer";
    // A name outside the entry point list answers null, as a driver without the function may.
    auto generic = Generics().find(core);
    return generic != Generics().end() ? generic->second : nullptr;
}
} // namespace

FakeGL::FakeGL()
{
    gCurrent = this;
    // Plausible limits for an ES 3.0 device. The two uniform limits agree with each other, 256
    // vectors of 4 components being 1024; a test that lowers one should keep them in step.
    integers = {{GL_MAJOR_VERSION, 3},
                {GL_MINOR_VERSION, 0},
                {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 16},
                {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16},
                {GL_MAX_TEXTURE_SIZE, 4096},
                {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 4096},
                {GL_MAX_RENDERBUFFER_SIZE, 4096},
                {GL_MAX_COLOR_ATTACHMENTS, 4},
                {GL_MAX_VERTEX_ATTRIBS, 16},
                {GL_MAX_UNIFORM_BUFFER_BINDINGS, 24},
                {GL_MAX_UNIFORM_BLOCK_SIZE, 16384},
                {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024},
                {GL_MAX_VERTEX_UNIFORM_VECTORS, 256},
                {GL_MAX_SAMPLES, 4},
                {GL_RED_BITS, 8},
                {GL_GREEN_BITS, 8},
                {GL_BLUE_BITS, 8}};
}

FakeGL::~FakeGL()
{
    // Destroying an instance that is no longer current must not take the pointer away from the
    // newer one. An older instance is not restored by itself; its Source() makes it current again.
    if (gCurrent == this)
        gCurrent = nullptr;
}

FakeGL& FakeGL::Current()
{
    return *gCurrent;
}

GLEntryPointSource FakeGL::Source()
{
    // Lookup and the entry points act on whichever instance is current, so asking for a source
    // also switches to this instance.
    gCurrent = this;
    GLEntryPointSource source;
    source.core = &Lookup;
    source.extension = &Lookup;
    return source;
}

size_t FakeGL::Count(const std::string& name) const
{
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&name](const Call& c) { return c.name == name; }));
}

std::vector<Call> FakeGL::Calls(const std::string& name) const
{
    // Copies the matches in call order, so the result stays valid after ClearCalls or further
    // recording.
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}
} // namespace fakegl
