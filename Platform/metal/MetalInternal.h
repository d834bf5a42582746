#pragma once
// The stand-in's own parts: its GL context, the GL form of each pixel format
// and the recorded command. Only the stand-in's translation units include
// this (it brings in the GL headers).
#include "Platform/metal/Metal.h"

#include <GLES3/gl32.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eagl
{
class EAGLContext;
}

namespace mtl
{
struct CommandRunner;

struct Command
{
    std::function<void(CommandRunner&)> run;
};

// How a pixel format is stored in GL. BGRA formats keep RGBA storage and
// swap red and blue on the way in and out; A8 keeps its alpha in red and
// reads it back through a swizzle.
struct GLFormat
{
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool swapRB = false;
    bool alphaOnly = false;
    bool depth = false;
    bool stencil = false;
    bool compressed = false;
    bool integer = false;
    bool floating = false;
    int blockSize = 1;
    int blockBytes = 0;
};
// False for a format the stand-in cannot store.
bool GetGLFormat(PixelFormat format, GLFormat* out);
// True once the process is exiting (GL objects are no longer given back).
bool IsProcessExiting();

struct DeviceImpl
{
    std::unique_ptr<eagl::EAGLContext> context;
    std::string name;
    Device::RunStats stats;
    uint64_t runSerial = 0;
    GLuint vao = 0;
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint scratchUniforms = 0;
    // Blocks copied out for uniform bindings whose offset GL cannot take.
    GLuint scratchBlocks[24] = {};
    GLint uniformOffsetAlignment = 16;
    // Largest sampler anisotropy the context filters with (1: none).
    GLfloat maxAnisotropy = 1.0f;
    uint64_t lastBufferId = 0;
    // Signalled when the driver has done what the last flush gave it.
    GLsync flushFence = nullptr;
};

// Hands the context's commands to the driver when it has finished the last
// ones (or always, with force), and fences them; false: not handed over.
bool FlushToDriver(DeviceImpl* device, bool force);

// Vertices a commit draws before it gives an idle driver what is pending.
constexpr uint64_t kIdleFlushVertices = 4096;

// Makes the stand-in's context current on this thread for its lifetime and
// puts back the one that was current.
class ContextScope
{
public:
    explicit ContextScope(DeviceImpl* device);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    // Whether another context was current (it is put back at the end).
    bool Switched() const { return m_Switched; }

private:
    eagl::EAGLContext* m_Previous = nullptr;
    bool m_Switched = false;
};

// A GL texture holding the descriptor's storage (0 on failure), on the
// current context.
GLuint NewTextureStorage(const TextureDescriptor& desc, unsigned* target);

// Attaches level and slice of a texture to the bound framebuffer target.
void AttachTexture(GLenum target, GLenum attachment, Texture* texture, uint64_t level, uint64_t slice);

// Names the GL objects of resources for the executing commands.
struct CommandRunner
{
    struct Binding
    {
        Ref<Buffer> buffer;
        uint64_t offset = 0;
    };
    DeviceImpl* device = nullptr;
    // The open pass.
    RenderPassDescriptor pass;
    uint64_t targetWidth = 0, targetHeight = 0;
    Ref<RenderPipelineState> pipeline;
    Ref<DepthStencilState> depthStencil;
    uint32_t stencilReference = 0;
    CullMode cullMode = CullModeNone;
    Winding winding = WindingClockwise;
    float depthBias = 0, slopeScale = 0;
    Binding vertexBuffers[kMaxBufferArguments];
    Binding fragmentBuffers[kMaxBufferArguments];
    Ref<Texture> vertexTextures[kMaxTextureArguments];
    Ref<Texture> fragmentTextures[kMaxTextureArguments];
    Ref<SamplerState> vertexSamplers[kMaxTextureArguments];
    Ref<SamplerState> fragmentSamplers[kMaxTextureArguments];

    // The buffer's GL name, bytes [begin, end) as the CPU holds them now:
    // only what a command reads is sent, once per run.
    static GLuint BufferName(CommandRunner& runner, Buffer* buffer, uint64_t begin, uint64_t end);
    static GLuint TextureName(Texture* t) { return t->m_GLName; }
    static GLenum TextureTarget(Texture* t) { return t->m_GLTarget; }
    static GLuint SamplerName(SamplerState* s) { return s->m_GLName; }
    static GLuint ProgramName(RenderPipelineState* p) { return p->m_Program; }
    static const RenderPipelineState& Pipeline(RenderPipelineState* p) { return *p; }
    static const std::vector<uint8_t>& Bytes(Buffer* b) { return b->m_Bytes; }
    // Counts a draw's vertices; flushes an idle driver every so many.
    void Drew(uint64_t vertices);
    uint64_t verticesSinceFlush = 0;
};
} // namespace mtl
