// Command buffers and encoders: encoders record, a commit runs the recorded
// passes in order on the stand-in's context.
#include "Platform/metal/MetalInternal.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cstring>

namespace mtl
{
namespace
{
enum : int
{
    // A vertex block at buffer argument n uses uniform binding n, and a fragment block at argument
    // n uses 12 + n, so fragment argument 3 lands on binding 15. Vertex block indices must stay
    // below 12, or the two stages would share a binding.
    kFragmentBlockBase = 12,
    // Fragment textures take units 0 to 15 and vertex textures 16 to 31. The sampler uniforms of
    // the linked programs have to point at the same units.
    kVertexTextureUnitBase = 16,
    kTextureUnitsPerStage = 16,
    kVertexInputs = 16,
    kUniformBindings = 24,
};

// The table is indexed by the enum's value, so its order must follow the order of CompareFunction.
// A value past the end becomes GL_ALWAYS, which lets the test pass.
GLenum CompareToGL(CompareFunction f)
{
    static const GLenum kTable[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= CompareFunctionAlways ? kTable[f] : GL_ALWAYS;
}

// Indexed by enum value like CompareToGL. An unknown operation keeps the stored stencil value.
GLenum StencilOpToGL(StencilOperation op)
{
    static const GLenum kTable[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                    GL_DECR_WRAP};
    return op <= StencilOperationDecrementWrap ? kTable[op] : GL_KEEP;
}

// Factors past BlendFactorSourceAlphaSaturated have no entry here and fall back to GL_ONE. A new
// entry must go in at the position of its enum value, and the bound in the return has to move with
// it.
GLenum BlendFactorToGL(BlendFactor f)
{
    static const GLenum kTable[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE};
    return f <= BlendFactorSourceAlphaSaturated ? kTable[f] : GL_ONE;
}

GLenum BlendOpToGL(BlendOperation op)
{
    static const GLenum kTable[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op <= BlendOperationMax ? kTable[op] : GL_FUNC_ADD;
}

// A type without a case of its own is drawn as separate triangles.
GLenum PrimitiveToGL(PrimitiveType type)
{
    switch (type)
    {
        case PrimitiveTypePoint:
            return GL_POINTS;
        case PrimitiveTypeLine:
            return GL_LINES;
        case PrimitiveTypeLineStrip:
            return GL_LINE_STRIP;
        case PrimitiveTypeTriangleStrip:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLES;
    }
}

// The component count, type and normalize flag in the form glVertexAttribPointer takes them.
struct AttributeFormat
{
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// The component count comes from the distance between enum values, so the formats of one family
// must stay consecutive: VertexFormatFloat3 is 2 past VertexFormatFloat and gives 2 + 1 = 3, while
// the half and byte families start at 2 components. For other formats it returns false and leaves
// *out unwritten, so callers must test the result before reading it.
bool GetAttributeFormat(VertexFormat format, AttributeFormat* out)
{
    switch (format)
    {
        case VertexFormatFloat:
        case VertexFormatFloat2:
        case VertexFormatFloat3:
        case VertexFormatFloat4:
            *out = {static_cast<GLint>(format - VertexFormatFloat + 1), GL_FLOAT, GL_FALSE};
            return true;
        case VertexFormatHalf2:
        case VertexFormatHalf3:
        case VertexFormatHalf4:
            *out = {static_cast<GLint>(format - VertexFormatHalf2 + 2), GL_HALF_FLOAT, GL_FALSE};
            return true;
        case VertexFormatUChar4Normalized:
            *out = {4, GL_UNSIGNED_BYTE, GL_TRUE};
            return true;
        case VertexFormatUChar2:
        case VertexFormatUChar3:
        case VertexFormatUChar4:
            *out = {static_cast<GLint>(format - VertexFormatUChar2 + 2), GL_UNSIGNED_BYTE, GL_FALSE};
            return true;
        default:
            return false;
    }
}

// Widens a 16-bit float to 32 bits by moving its fields: the sign goes from bit 15 to bit 31, the
// exponent bias changes from 15 to 127 and the mantissa shifts up by 13. For 0x3C00 the exponent
// is 15 and the mantissa 0, so the new exponent is 127 and the result is 1.0.
float HalfToFloat(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    uint32_t exponent = (h >> 10) & 0x1Fu;
    uint32_t mantissa = h & 0x3FFu;
    uint32_t bits;
    // Exponent 0 means zero or a subnormal, and exponent 31 means infinity or NaN. Neither can go
    // through the plain bias change at the end. Zero keeps its sign.
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // A subnormal half is a normal float, so its mantissa is shifted up until the implicit
            // bit 0x400 appears, with the exponent falling by one per shift. For 0x0001 that takes
            // 10 shifts, from 113 to 103, which gives 2^-24. The loop ends because the mantissa is
            // not zero here.
            exponent = 127 - 15 + 1;
            while ((mantissa & 0x400u) == 0)
            {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&value, &bits, 4);
    return value;
}

// A constant-step attribute: one value for every vertex, read from the
// buffer's contents.
void SetConstantAttribute(GLuint location, VertexFormat format, const std::vector<uint8_t>& bytes, uint64_t offset)
{
    AttributeFormat f;
    // Components the format does not carry keep 0, 0, 0, 1, the same fill GL uses for short array
    // attributes.
    float v[4] = {0, 0, 0, 1};
    if (!GetAttributeFormat(format, &f))
        return;
    const size_t componentBytes = f.type == GL_FLOAT ? 4 : f.type == GL_HALF_FLOAT ? 2 : 1;
    // The whole value has to lie inside the buffer. Three floats at offset 8 need at least 20
    // bytes.
    if (offset + static_cast<uint64_t>(f.size) * componentBytes > bytes.size())
        return;
    for (GLint c = 0; c < f.size; ++c)
    {
        const uint8_t* p = bytes.data() + offset + static_cast<size_t>(c) * componentBytes;
        if (f.type == GL_FLOAT)
            std::memcpy(&v[c], p, 4);
        else if (f.type == GL_HALF_FLOAT)
        {
            // The offset may be odd, so the value is copied out instead of being read through a
            // uint16_t pointer.
            uint16_t h;
            std::memcpy(&h, p, 2);
            v[c] = HalfToFloat(h);
        }
        else
            v[c] = f.normalized ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
    }
    // GL uses the current attribute value only while the location's array is disabled. An array
    // left enabled by an earlier draw would hide the constant.
    glDisableVertexAttribArray(location);
    glVertexAttrib4fv(location, v);
}

// Halves the size once per level and stops at 1: a width of 5 is 2 at level 1 and 1 at level 3,
// where the shift alone would give 0.
uint64_t LevelSize(uint64_t size, uint64_t level)
{
    return std::max<uint64_t>(size >> level, 1);
}

// Puts size bytes of a buffer argument on a uniform binding point, straight from the buffer where
// GL allows it and through a scratch buffer otherwise. With no buffer set or a size of 0, the
// binding point is left as it was.
void BindUniformBlock(CommandRunner& runner, unsigned binding, const CommandRunner::Binding& source, unsigned size)
{
    if (!source.buffer || size == 0)
        return;
    const std::vector<uint8_t>& bytes = CommandRunner::Bytes(source.buffer.get());
    // Used as a divisor below, so the device must have filled it in with a nonzero value before
    // the first draw.
    const uint64_t alignment = static_cast<uint64_t>(runner.device->uniformOffsetAlignment);
    // GL rejects a uniform range whose offset is not a multiple of the alignment, and a range past
    // the buffer's end does not back the whole block. With an alignment of 256, offset 512 can be
    // bound directly and offset 300 cannot.
    if (source.offset % alignment == 0 && source.offset + size <= bytes.size())
    {
        const GLuint name = CommandRunner::BufferName(runner, source.buffer.get(), source.offset, source.offset + size);
        glBindBufferRange(GL_UNIFORM_BUFFER, binding, name, static_cast<GLintptr>(source.offset), size);
        return;
    }
    // Unaligned or short: the block is copied out (zeros past the end).
    std::vector<uint8_t> block(size, 0);
    // An offset at or past the end copies nothing, and the test also keeps the subtraction from
    // wrapping. A 64-byte block at offset 100 of a 128-byte buffer gets 28 bytes of data and 36
    // zeros.
    if (source.offset < bytes.size())
        std::memcpy(block.data(), bytes.data() + source.offset,
                    std::min<size_t>(size, bytes.size() - static_cast<size_t>(source.offset)));
    // One scratch buffer is created per binding point on first use and kept on the device for
    // later draws. glBufferData replaces its contents, while draws already issued still read the
    // data they were given.
    if (runner.device->scratchBlocks[binding] == 0)
        glGenBuffers(1, &runner.device->scratchBlocks[binding]);
    glBindBuffer(GL_UNIFORM_BUFFER, runner.device->scratchBlocks[binding]);
    glBufferData(GL_UNIFORM_BUFFER, size, block.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, runner.device->scratchBlocks[binding]);
}
} // namespace

// The pass and draw steps, run at commit.
struct PassRunner
{
    // Runs first in a pass: it resets the runner and the GL state, attaches the targets and
    // performs the clears. ClearEarly also calls it, ahead of the commit.
    static void Begin(CommandRunner& r, const RenderPassDescriptor& pass);
    static void End(CommandRunner& r);
    // Vertices [firstVertex, endVertex) are read by the draw.
    static bool PrepareDraw(CommandRunner& r, uint64_t firstVertex, uint64_t endVertex);
    static void ApplyFixedState(CommandRunner& r, const RenderPipelineDescriptor& desc);
    static void ApplyVertexInputs(CommandRunner& r, const RenderPipelineState& state, uint64_t firstVertex,
                                  uint64_t endVertex);
    static void BindTextures(CommandRunner& r);
};

// The order matters: attachments first, then draw buffers and write masks, then the clears,
// because glClearBuffer works on the bound framebuffer and obeys the masks and the scissor.
void PassRunner::Begin(CommandRunner& r, const RenderPassDescriptor& pass)
{
    // The runner keeps its own copy of the pass because End needs the store actions and resolve
    // textures later.
    r.pass = pass;
    // A new pass inherits nothing from the encoder before it. Until a pipeline is set again,
    // PrepareDraw turns draws away.
    r.pipeline = nullptr;
    r.depthStencil = nullptr;
    r.stencilReference = 0;
    r.cullMode = CullModeNone;
    r.winding = WindingClockwise;
    r.depthBias = r.slopeScale = 0;
    for (int i = 0; i < kMaxBufferArguments; ++i)
        r.vertexBuffers[i] = r.fragmentBuffers[i] = CommandRunner::Binding();
    for (int i = 0; i < kMaxTextureArguments; ++i)
    {
        r.vertexTextures[i] = r.fragmentTextures[i] = nullptr;
        r.vertexSamplers[i] = r.fragmentSamplers[i] = nullptr;
    }
    r.device->stats.renderPasses += 1;

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.device->drawFramebuffer);
    GLenum drawBuffers[kMaxColorAttachments];
    // Width 0 stands for no target found yet. If it is still 0 after the attachments are read,
    // PrepareDraw skips the pass's draws.
    r.targetWidth = r.targetHeight = 0;
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachmentDescriptor& a = pass.colorAttachments[i];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (a.texture)
        {
            AttachTexture(GL_DRAW_FRAMEBUFFER, attachment, a.texture.get(), a.level, a.slice);
            drawBuffers[i] = attachment;
            // The first color attachment with a texture sets the target size, taken at the level
            // it renders to. A 256 by 128 texture at level 2 gives 64 by 32.
            if (r.targetWidth == 0)
            {
                r.targetWidth = LevelSize(a.texture->Width(), a.level);
                r.targetHeight = LevelSize(a.texture->Height(), a.level);
            }
        }
        else
        {
            // The framebuffer object is shared by the passes, so an unused slot must be detached
            // or it would still hold an earlier pass's texture.
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            // Entry i of the list may only name attachment i or GL_NONE in OpenGL ES, so empty
            // slots are marked in place and the list is not packed.
            drawBuffers[i] = GL_NONE;
        }
    }
    glDrawBuffers(kMaxColorAttachments, drawBuffers);
    // A depth texture holds the pass's stencil too (it is stored with a
    // stencil part), so a separate stencil texture is attached only alone.
    Texture* depth = pass.depthAttachment.texture.get();
    Texture* stencil = pass.stencilAttachment.texture.get();
    // Clears both the depth and the stencil attachment point of the previous pass before either is
    // filled again.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (depth != nullptr)
        AttachTexture(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depth, pass.depthAttachment.level,
                      pass.depthAttachment.slice);
    else if (stencil != nullptr)
        AttachTexture(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, stencil, pass.stencilAttachment.level,
                      pass.stencilAttachment.slice);
    // A pass without color targets takes its size from the depth texture, or from the stencil
    // texture if there is no depth.
    Texture* sized = depth != nullptr ? depth : stencil;
    if (r.targetWidth == 0 && sized != nullptr)
    {
        r.targetWidth = sized->Width();
        r.targetHeight = sized->Height();
    }

    // A new encoder's viewport and scissor cover the whole target.
    glViewport(0, 0, static_cast<GLsizei>(r.targetWidth), static_cast<GLsizei>(r.targetHeight));
    glDepthRangef(0.0f, 1.0f);
    // Scissor and write masks still hold what the last draw or pass set, and both would limit the
    // clears below. They are opened fully first.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachmentDescriptor& a = pass.colorAttachments[i];
        glColorMaski(static_cast<GLuint>(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (!a.texture || a.loadAction != LoadActionClear)
            continue;
        // The clear call has to match the format's kind: integer targets need the integer variant,
        // and the others take floats.
        GLFormat f;
        GetGLFormat(a.texture->GetPixelFormat(), &f);
        if (f.integer)
        {
            // Brings a double into the uint32 range before the cast, since casting an out-of-range
            // value is undefined. -3 and NaN give 0, 7.9 gives 7 and 5e9 gives 0xFFFFFFFF.
            auto clamp = [](double c) { return c > 0 ? (c < 4294967295.0 ? static_cast<GLuint>(c) : 0xFFFFFFFFu) : 0u; };
            const GLuint v[4] = {clamp(a.clearColor.red), clamp(a.clearColor.green), clamp(a.clearColor.blue),
                                 clamp(a.clearColor.alpha)};
            glClearBufferuiv(GL_COLOR, i, v);
        }
        else
        {
            const GLfloat v[4] = {static_cast<GLfloat>(a.clearColor.red), static_cast<GLfloat>(a.clearColor.green),
                                  static_cast<GLfloat>(a.clearColor.blue), static_cast<GLfloat>(a.clearColor.alpha)};
            glClearBufferfv(GL_COLOR, i, v);
        }
    }
    // The load action counts only when the attachment has a texture.
    const bool clearDepth = depth != nullptr && pass.depthAttachment.loadAction == LoadActionClear;
    const bool clearStencil = stencil != nullptr && pass.stencilAttachment.loadAction == LoadActionClear;
    const GLfloat d = static_cast<GLfloat>(pass.depthAttachment.clearDepth);
    const GLint s = static_cast<GLint>(pass.stencilAttachment.clearStencil);
    // When both parts are cleared, one call does it, so a packed depth-stencil texture is cleared
    // as a whole.
    if (clearDepth && clearStencil)
        glClearBufferfi(GL_DEPTH_STENCIL, 0, d, s);
    else if (clearDepth)
        glClearBufferfv(GL_DEPTH, 0, &d);
    else if (clearStencil)
        glClearBufferiv(GL_STENCIL, 0, &s);
}

// Closes a pass: it resolves the multisampled color attachments that ask for it, then unbinds the
// framebuffer and drops the pass. EndEncoding records it as the last command of a render encoder.
void PassRunner::End(CommandRunner& r)
{
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachmentDescriptor& a = r.pass.colorAttachments[i];
        // A resolve needs the source, the store action and a destination. If one is missing, the
        // attachment is left alone.
        if (!a.texture || a.storeAction != StoreActionMultisampleResolve || !a.resolveTexture)
            continue;
        // The pass's framebuffer, still holding its attachments, becomes the read side, and the
        // device's other framebuffer takes the resolve texture as the draw side.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.device->drawFramebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.device->readFramebuffer);
        AttachTexture(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, a.resolveTexture.get(), 0, a.slice);
        const GLenum one = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &one);
        // OpenGL ES requires equal source and destination rectangles when the source is
        // multisampled, so the same w and h serve for both.
        const GLint w = static_cast<GLint>(a.texture->Width()), h = static_cast<GLint>(a.texture->Height());
        // A scissor set during the pass would clip the blit.
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Releases the references to the pass's textures. The loop above reads r.pass through the
    // reference a, so this must come after it.
    r.pass = RenderPassDescriptor();
    r.pipeline = nullptr;
}

// Sends the pipeline's and encoder's fixed state to GL in full on every prepared draw. The
// recorded setters for this state change runner fields alone, so their order before a draw does
// not matter. Viewport and scissor are separate and go to GL from their own commands.
void PassRunner::ApplyFixedState(CommandRunner& r, const RenderPipelineDescriptor& desc)
{
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPipelineColorAttachmentDescriptor& c = desc.colorAttachments[i];
        const GLuint index = static_cast<GLuint>(i);
        if (c.blendingEnabled)
        {
            glEnablei(GL_BLEND, index);
            glBlendFuncSeparatei(index, BlendFactorToGL(c.sourceRGBBlendFactor),
                                 BlendFactorToGL(c.destinationRGBBlendFactor), BlendFactorToGL(c.sourceAlphaBlendFactor),
                                 BlendFactorToGL(c.destinationAlphaBlendFactor));
            glBlendEquationSeparatei(index, BlendOpToGL(c.rgbBlendOperation), BlendOpToGL(c.alphaBlendOperation));
        }
        else
            glDisablei(GL_BLEND, index);
        glColorMaski(index, (c.writeMask & ColorWriteMaskRed) != 0, (c.writeMask & ColorWriteMaskGreen) != 0,
                     (c.writeMask & ColorWriteMaskBlue) != 0, (c.writeMask & ColorWriteMaskAlpha) != 0);
    }
    // Without a state: no depth test, no depth write, no stencil test.
    const DepthStencilDescriptor none;
    const DepthStencilDescriptor& ds = r.depthStencil ? r.depthStencil->Descriptor() : none;
    // GL writes no depth while the depth test is disabled, so the test stays on and the compare
    // function decides what passes.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareToGL(ds.depthCompareFunction));
    glDepthMask(ds.depthWriteEnabled ? GL_TRUE : GL_FALSE);
    // GL has one switch for both faces, so a descriptor on either face turns the test on for both.
    if (ds.frontFaceStencil || ds.backFaceStencil)
    {
        glEnable(GL_STENCIL_TEST);
        // Stands in for a face without a descriptor. Its write mask is forced to 0 below, so that
        // face cannot change the stencil buffer.
        const StencilDescriptor off;
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        const StencilDescriptor* descs[2] = {ds.frontFaceStencil.get(), ds.backFaceStencil.get()};
        for (int f = 0; f < 2; ++f)
        {
            const StencilDescriptor& s = descs[f] != nullptr ? *descs[f] : off;
            glStencilFuncSeparate(faces[f], CompareToGL(s.stencilCompareFunction),
                                  static_cast<GLint>(r.stencilReference), s.readMask);
            glStencilOpSeparate(faces[f], StencilOpToGL(s.stencilFailureOperation),
                                StencilOpToGL(s.depthFailureOperation), StencilOpToGL(s.depthStencilPassOperation));
            glStencilMaskSeparate(faces[f], descs[f] != nullptr ? s.writeMask : 0u);
        }
    }
    else
        glDisable(GL_STENCIL_TEST);
    if (r.cullMode == CullModeNone)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(r.cullMode == CullModeFront ? GL_FRONT : GL_BACK);
    }
    // Rows are mirrored against GL's, which turns the winding round.
    glFrontFace(r.winding == WindingCounterClockwise ? GL_CW : GL_CCW);
    if (r.depthBias != 0 || r.slopeScale != 0)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL takes the slope factor first and the constant units second, the reverse of
        // SetDepthBias.
        glPolygonOffset(r.slopeScale, r.depthBias);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
}

// Points the vertex attributes at the bound buffers for the vertices [firstVertex, endVertex),
// then binds the uniform blocks of both stages. Which attributes and blocks exist comes from the
// pipeline state, and the buffers come from the runner.
void PassRunner::ApplyVertexInputs(CommandRunner& r, const RenderPipelineState& state, uint64_t firstVertex,
                                   uint64_t endVertex)
{
    // Attribute arrays and the index buffer binding belong to the vertex array object, so it must
    // be bound before either is set.
    glBindVertexArray(r.device->vao);
    for (GLuint a = 0; a < kVertexInputs; ++a)
    {
        // A pipeline without a vertex descriptor gets its arrays disabled, so nothing from an
        // earlier draw is fetched.
        const VertexAttributeDescriptor* attr = state.m_HasVertexDescriptor ? &state.m_Vertex.attributes[a] : nullptr;
        AttributeFormat f;
        // The checks run from left to right: the pointer is tested before its use, and f is filled
        // by the format check. The index check protects the buffer lookups below.
        if (attr == nullptr || !GetAttributeFormat(attr->format, &f) || attr->bufferIndex >= kMaxBufferArguments)
        {
            glDisableVertexAttribArray(a);
            continue;
        }
        const VertexBufferLayoutDescriptor& layout = state.m_Vertex.layouts[attr->bufferIndex];
        const CommandRunner::Binding& binding = r.vertexBuffers[attr->bufferIndex];
        // With no buffer set, the shader reads the constant 0, 0, 0, 1 at this location.
        if (!binding.buffer)
        {
            glDisableVertexAttribArray(a);
            glVertexAttrib4f(a, 0, 0, 0, 1);
            continue;
        }
        if (layout.stepFunction == VertexStepFunctionConstant)
        {
            SetConstantAttribute(a, attr->format, CommandRunner::Bytes(binding.buffer.get()),
                                 binding.offset + attr->offset);
            continue;
        }
        // The attribute's bytes of the vertices drawn (a whole 16-byte
        // attribute past its offset, clamped to the buffer).
        const uint64_t base = binding.offset + attr->offset;
        // With binding offset 64, attribute offset 12, stride 32 and vertices [10, 14), base is
        // 76, begin is 76 + 320 = 396 and end is 76 + 13 * 32 + 16 = 508. An empty vertex range
        // gives an empty byte range.
        const uint64_t begin = base + firstVertex * layout.stride;
        const uint64_t end = endVertex > firstVertex ? base + (endVertex - 1) * layout.stride + 16 : begin;
        // glVertexAttribPointer captures whatever buffer is bound to GL_ARRAY_BUFFER, so the bind
        // has to come before it.
        glBindBuffer(GL_ARRAY_BUFFER, CommandRunner::BufferName(r, binding.buffer.get(), begin, end));
        glEnableVertexAttribArray(a);
        // The pointer starts at vertex 0, not at firstVertex, because the draw call adds the start
        // or the index itself.
        glVertexAttribPointer(a, f.size, f.type, f.normalized, static_cast<GLsizei>(layout.stride),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(binding.offset + attr->offset)));
    }
    // The key serves both as the buffer argument index and as the binding point, and the value is
    // the block's size in bytes.
    for (const auto& block : state.m_VertexBlockSizes)
        BindUniformBlock(r, static_cast<unsigned>(block.first), r.vertexBuffers[block.first], block.second);
    for (const auto& block : state.m_FragmentBlockSizes)
        BindUniformBlock(r, static_cast<unsigned>(kFragmentBlockBase + block.first), r.fragmentBuffers[block.first],
                         block.second);
}

// Rebinds the 16 units of each stage for a draw, with stage 0 as fragment and stage 1 as vertex.
// Empty slots are unbound too, so a texture of an earlier draw or pass does not stay visible.
void PassRunner::BindTextures(CommandRunner& r)
{
    for (int stage = 0; stage < 2; ++stage)
        for (int i = 0; i < kTextureUnitsPerStage; ++i)
        {
            Texture* texture = stage == 0 ? r.fragmentTextures[i].get() : r.vertexTextures[i].get();
            SamplerState* sampler = stage == 0 ? r.fragmentSamplers[i].get() : r.vertexSamplers[i].get();
            const GLuint unit = static_cast<GLuint>(stage == 0 ? i : kVertexTextureUnitBase + i);
            glActiveTexture(GL_TEXTURE0 + unit);
            if (texture != nullptr)
                glBindTexture(CommandRunner::TextureTarget(texture), CommandRunner::TextureName(texture));
            else
            {
                glBindTexture(GL_TEXTURE_2D, 0);
                glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
                glBindTexture(GL_TEXTURE_3D, 0);
            }
            // Sampler 0 makes GL fall back to the texture's own sampling parameters.
            glBindSampler(unit, sampler != nullptr ? CommandRunner::SamplerName(sampler) : 0);
        }
    // Other texture binds, such as the one in GenerateMipmapsForTexture, act on the active unit,
    // so it is put back to 0.
    glActiveTexture(GL_TEXTURE0);
}

// Makes GL ready for one draw, or returns false when no pipeline is set or the pass has no target.
// The caller must then skip its draw call. It leaves the vertex array object bound, which the
// indexed draw relies on.
bool PassRunner::PrepareDraw(CommandRunner& r, uint64_t firstVertex, uint64_t endVertex)
{
    if (!r.pipeline || r.targetWidth == 0)
        return false;
    const RenderPipelineState& state = CommandRunner::Pipeline(r.pipeline.get());
    glUseProgram(CommandRunner::ProgramName(r.pipeline.get()));
    ApplyFixedState(r, state.m_Desc);
    ApplyVertexInputs(r, state, firstVertex, endVertex);
    BindTextures(r);
    r.device->stats.draws += 1;
    return true;
}

// ---- encoders -------------------------------------------------------------------------------------
void CommandEncoder::Record(Command&& command)
{
    // Commands recorded after the end are dropped silently. Encoders append to the single list of
    // their command buffer, so the commit runs them in recording order.
    if (!m_Ended)
        m_Buffer->m_Commands->push_back(std::move(command));
}

void CommandEncoder::EndEncoding()
{
    // Calling it twice is harmless, which Commit uses by ending its encoders without asking
    // whether they are open.
    if (m_Ended)
        return;
    // Only a render pass needs a closing step. It must be recorded before m_Ended is set, because
    // Record ignores commands from then on.
    if (dynamic_cast<RenderCommandEncoder*>(this) != nullptr)
        Record({[](CommandRunner& r) { PassRunner::End(r); }});
    m_Ended = true;
}

void RenderCommandEncoder::SetRenderPipelineState(RenderPipelineState* state)
{
    // The command holds its own reference, so the caller may release the state before the commit.
    // Commit drops it when it clears the command list.
    Ref<RenderPipelineState> ref(state);
    Record({[ref](CommandRunner& r) { r.pipeline = ref; }});
}

void RenderCommandEncoder::SetDepthStencilState(DepthStencilState* state)
{
    Ref<DepthStencilState> ref(state);
    Record({[ref](CommandRunner& r) { r.depthStencil = ref; }});
}

void RenderCommandEncoder::SetStencilReferenceValue(uint32_t value)
{
    Record({[value](CommandRunner& r) { r.stencilReference = value; }});
}

void RenderCommandEncoder::SetCullMode(CullMode mode)
{
    Record({[mode](CommandRunner& r) { r.cullMode = mode; }});
}

void RenderCommandEncoder::SetFrontFacingWinding(Winding winding)
{
    Record({[winding](CommandRunner& r) { r.winding = winding; }});
}

// The clamp argument is ignored, as the polygon offset call used here has no parameter for it.
void RenderCommandEncoder::SetDepthBias(float bias, float slopeScale, float /*clamp*/)
{
    Record({[bias, slopeScale](CommandRunner& r) {
        r.depthBias = bias;
        r.slopeScale = slopeScale;
    }});
}

void RenderCommandEncoder::SetTriangleFillMode(TriangleFillMode /*mode*/)
{
    // OpenGL ES draws no outlines of filled triangles; triangles stay filled.
}

void RenderCommandEncoder::SetViewport(const Viewport& v)
{
    // Goes straight to GL rather than through the runner, and holds until the next viewport
    // command or the next pass. The casts drop fractions, so an origin of 10.7 becomes 10.
    Record({[v](CommandRunner&) {
        glViewport(static_cast<GLint>(v.originX), static_cast<GLint>(v.originY), static_cast<GLsizei>(v.width),
                   static_cast<GLsizei>(v.height));
        glDepthRangef(static_cast<GLfloat>(v.znear), static_cast<GLfloat>(v.zfar));
    }});
}

void RenderCommandEncoder::SetScissorRect(const ScissorRect& s)
{
    Record({[s](CommandRunner&) {
        // Begin turns the scissor test off, so it is enabled with each rectangle and stays on for
        // the rest of the pass.
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(s.x), static_cast<GLint>(s.y), static_cast<GLsizei>(s.width),
                  static_cast<GLsizei>(s.height));
    }});
}

void RenderCommandEncoder::SetVertexBuffer(Buffer* buffer, uint64_t offset, uint64_t index)
{
    // The index is checked while recording because the command later indexes the runner's array
    // without a check of its own.
    VELTO_FAIL_IF(index >= kMaxBufferArguments, "RenderCommandEncoder::SetVertexBuffer: argument index " + std::to_string(index) + " is out of range");
    Ref<Buffer> ref(buffer);
    // The command keeps the buffer and offset, not the contents, and the bytes are looked up when
    // the draw runs at commit. A null buffer clears the slot.
    Record({[ref, offset, index](CommandRunner& r) { r.vertexBuffers[index] = {ref, offset}; }});
}

void RenderCommandEncoder::SetFragmentBuffer(Buffer* buffer, uint64_t offset, uint64_t index)
{
    VELTO_FAIL_IF(index >= kMaxBufferArguments, "RenderCommandEncoder::SetFragmentBuffer: argument index " + std::to_string(index) + " is out of range");
    Ref<Buffer> ref(buffer);
    Record({[ref, offset, index](CommandRunner& r) { r.fragmentBuffers[index] = {ref, offset}; }});
}

void RenderCommandEncoder::SetVertexTexture(Texture* texture, uint64_t index)
{
    // The limit is the number of units per stage, since BindTextures visits no slot beyond it. A
    // null texture empties the slot.
    VELTO_FAIL_IF(index >= kTextureUnitsPerStage, "RenderCommandEncoder::SetVertexTexture: argument index " + std::to_string(index) + " is out of range");
    Ref<Texture> ref(texture);
    Record({[ref, index](CommandRunner& r) { r.vertexTextures[index] = ref; }});
}

void RenderCommandEncoder::SetFragmentTexture(Texture* texture, uint64_t index)
{
    VELTO_FAIL_IF(index >= kTextureUnitsPerStage, "RenderCommandEncoder::SetFragmentTexture: argument index " + std::to_string(index) + " is out of range");
    Ref<Texture> ref(texture);
    Record({[ref, index](CommandRunner& r) { r.fragmentTextures[index] = ref; }});
}

void RenderCommandEncoder::SetVertexSamplerState(SamplerState* sampler, uint64_t index)
{
    VELTO_FAIL_IF(index >= kTextureUnitsPerStage, "RenderCommandEncoder::SetVertexSamplerState: argument index " + std::to_string(index) + " is out of range");
    Ref<SamplerState> ref(sampler);
    Record({[ref, index](CommandRunner& r) { r.vertexSamplers[index] = ref; }});
}

void RenderCommandEncoder::SetFragmentSamplerState(SamplerState* sampler, uint64_t index)
{
    VELTO_FAIL_IF(index >= kTextureUnitsPerStage, "RenderCommandEncoder::SetFragmentSamplerState: argument index " + std::to_string(index) + " is out of range");
    Ref<SamplerState> ref(sampler);
    Record({[ref, index](CommandRunner& r) { r.fragmentSamplers[index] = ref; }});
}

// The count becomes an exclusive end for PrepareDraw: start 6 and count 3 make the range [6, 9).
// If the draw is refused, it is not counted towards the flush either.
void RenderCommandEncoder::DrawPrimitives(PrimitiveType type, uint64_t vertexStart, uint64_t vertexCount)
{
    Record({[type, vertexStart, vertexCount](CommandRunner& r) {
        if (PassRunner::PrepareDraw(r, vertexStart, vertexStart + vertexCount))
        {
            glDrawArrays(PrimitiveToGL(type), static_cast<GLint>(vertexStart), static_cast<GLsizei>(vertexCount));
            r.Drew(vertexCount);
        }
    }});
}

// Scans the indices at commit to learn which vertices the draw reads, because PrepareDraw needs
// that range for the vertex buffers. A null index buffer records nothing.
void RenderCommandEncoder::DrawIndexedPrimitives(PrimitiveType type, uint64_t indexCount, IndexType indexType,
                                                 Buffer* indexBuffer, uint64_t indexBufferOffset)
{
    if (indexBuffer == nullptr)
        return;
    Ref<Buffer> ref(indexBuffer);
    Record({[type, indexCount, indexType, ref, indexBufferOffset](CommandRunner& r) {
        const uint64_t indexBytes = indexType == IndexTypeUInt32 ? 4 : 2;
        if (indexBufferOffset + indexCount * indexBytes > ref->Length())
            return; // reads past the index buffer
        // The vertices the indices name.
        const uint8_t* indices = CommandRunner::Bytes(ref.get()).data() + indexBufferOffset;
        // The starting values are reversed so that the first index replaces both.
        uint64_t lowest = UINT64_MAX, highest = 0;
        for (uint64_t i = 0; i < indexCount; ++i)
        {
            uint64_t index;
            if (indexBytes == 4)
            {
                uint32_t v;
                std::memcpy(&v, indices + i * 4, 4);
                index = v;
            }
            else
            {
                uint16_t v;
                std::memcpy(&v, indices + i * 2, 2);
                index = v;
            }
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
        }
        // With no indices the loop leaves lowest at UINT64_MAX, so both are reset and the vertex
        // range becomes the empty [0, 0).
        if (indexCount == 0)
            lowest = highest = 0;
        // The end is exclusive: indices 4, 7 and 5 give the range [4, 8).
        if (!PassRunner::PrepareDraw(r, lowest, indexCount == 0 ? 0 : highest + 1))
            return;
        // The element buffer binding is stored in the vertex array object that PrepareDraw binds.
        // Bound any earlier, it could land in a different one.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, CommandRunner::BufferName(r, ref.get(), indexBufferOffset,
                                                                        indexBufferOffset + indexCount * indexBytes));
        glDrawElements(PrimitiveToGL(type), static_cast<GLsizei>(indexCount),
                       indexType == IndexTypeUInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(indexBufferOffset)));
        r.Drew(indexCount);
    }});
}

// Records a copy between two texture levels without scaling or a framebuffer. A null texture on
// either side records nothing.
void BlitCommandEncoder::CopyFromTexture(Texture* source, uint64_t sourceSlice, uint64_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, Texture* destination,
                                         uint64_t destinationSlice, uint64_t destinationLevel,
                                         Origin destinationOrigin)
{
    if (source == nullptr || destination == nullptr)
        return;
    Ref<Texture> src(source), dst(destination);
    Record({[=](CommandRunner&) {
        // If the rectangle passes the edge of either level, the whole copy is skipped, not cut
        // down. Level 2 of a 64-wide texture is 16 wide, so origin 10 with width 8 reaches 18 and
        // copies nothing.
        if (sourceOrigin.x + sourceSize.width > LevelSize(src->Width(), sourceLevel) ||
            sourceOrigin.y + sourceSize.height > LevelSize(src->Height(), sourceLevel) ||
            destinationOrigin.x + sourceSize.width > LevelSize(dst->Width(), destinationLevel) ||
            destinationOrigin.y + sourceSize.height > LevelSize(dst->Height(), destinationLevel))
            return;
        // glCopyImageSubData has one z for depth, array layer and cube face. A 3D texture
        // therefore passes its origin's z and other kinds pass the slice.
        auto z = [](Texture* t, uint64_t slice, uint64_t origin) {
            return static_cast<GLint>(CommandRunner::TextureTarget(t) == GL_TEXTURE_3D ? origin : slice);
        };
        // A source depth of 0 is raised to 1, since GL would copy nothing for a depth of 0.
        glCopyImageSubData(CommandRunner::TextureName(src.get()), CommandRunner::TextureTarget(src.get()),
                           static_cast<GLint>(sourceLevel), static_cast<GLint>(sourceOrigin.x),
                           static_cast<GLint>(sourceOrigin.y), z(src.get(), sourceSlice, sourceOrigin.z),
                           CommandRunner::TextureName(dst.get()), CommandRunner::TextureTarget(dst.get()),
                           static_cast<GLint>(destinationLevel), static_cast<GLint>(destinationOrigin.x),
                           static_cast<GLint>(destinationOrigin.y), z(dst.get(), destinationSlice, destinationOrigin.z),
                           static_cast<GLsizei>(sourceSize.width), static_cast<GLsizei>(sourceSize.height),
                           static_cast<GLsizei>(std::max<uint64_t>(sourceSize.depth, 1)));
    }});
}

void BlitCommandEncoder::GenerateMipmapsForTexture(Texture* texture)
{
    VELTO_FAIL_IF(texture == nullptr, "BlitCommandEncoder::GenerateMipmapsForTexture: no texture");
    Ref<Texture> ref(texture);
    Record({[ref](CommandRunner&) {
        const GLenum target = CommandRunner::TextureTarget(ref.get());
        // A multisampled texture has no mip chain, and glGenerateMipmap does not accept its
        // target.
        if (target == GL_TEXTURE_2D_MULTISAMPLE)
            return;
        glBindTexture(target, CommandRunner::TextureName(ref.get()));
        glGenerateMipmap(target);
        glBindTexture(target, 0);
    }});
}

// The driver's threads start on a commit's first draws while the rest are
// handed over: an idle driver is given what is pending every so many
// vertices, as the GLES device does.
void CommandRunner::Drew(uint64_t vertices)
{
    verticesSinceFlush += vertices;
    // The driver is asked only once enough vertices have gathered. If FlushToDriver returns false,
    // the count is kept and the next draw tries again.
    if (verticesSinceFlush >= kIdleFlushVertices && FlushToDriver(device, false))
        verticesSinceFlush = 0;
}

// ---- command buffers --------------------------------------------------------------------------------
Ref<CommandBuffer> CommandQueue::CommandBufferNew()
{
    // Adopt takes over the reference the new object starts with, without adding another.
    return Ref<CommandBuffer>::Adopt(new CommandBuffer(m_Device));
}

// The id marks textures whose spare storage this buffer has cleared. The counter is raised before
// use, so when it starts from 0 no buffer gets 0, the value that means no owner.
CommandBuffer::CommandBuffer(DeviceImpl* device)
    : m_Device(device), m_Id(++device->lastBufferId), m_Commands(new std::vector<Command>)
{
}

CommandBuffer::~CommandBuffer()
{
    // Matters for a buffer that was never committed: its marks are removed so later passes can use
    // the spares again. After a commit the list is already empty.
    for (Ref<Texture>& t : m_Spares)
        t->m_SpareOwner = 0;
    delete m_Commands;
}

// The driver's threads can clear a pass's attachments while the CPU still
// records the frame, as they do on the GLES device. A clear reads nothing
// the CPU writes, so it can run at once; it goes into spare storage of each
// cleared attachment, which takes the attachment's place only when the pass
// runs at the commit: until then readers and buffers committed before this
// one see the attachment as it was, as on a queue.
bool CommandBuffer::ClearEarly(const RenderPassDescriptor& pass)
{
    // Gathers the attachments that have a texture. One texture can appear twice, as both depth and
    // stencil.
    std::vector<const RenderPassAttachmentDescriptor*> attachments;
    for (const RenderPassColorAttachmentDescriptor& a : pass.colorAttachments)
        if (a.texture)
            attachments.push_back(&a);
    for (const RenderPassAttachmentDescriptor* a : {static_cast<const RenderPassAttachmentDescriptor*>(&pass.depthAttachment),
                                                    static_cast<const RenderPassAttachmentDescriptor*>(&pass.stencilAttachment)})
        if (a->texture)
            attachments.push_back(a);
    // Whole single-level 2D textures only, none loaded, none whose spare
    // another pass cleared and has not committed yet.
    bool clears = false;
    for (const RenderPassAttachmentDescriptor* a : attachments)
    {
        const Texture* t = a->texture.get();
        // One unsuitable attachment refuses the whole pass. The checks finish before any GL call
        // or change to a texture, so the caller can fall back to a normal Begin at commit.
        if (t->GetTextureType() != TextureType2D || t->MipmapLevelCount() != 1 || t->SampleCount() != 1 ||
            a->level != 0 || a->slice != 0 || a->loadAction == LoadActionLoad || a->resolveTexture ||
            a->storeAction == StoreActionMultisampleResolve || t->m_GLName == 0 || t->m_SpareOwner != 0)
            return false;
        clears = clears || a->loadAction == LoadActionClear;
    }
    // With nothing to clear there is no work to bring forward.
    if (!clears)
        return false;
    ContextScope scope(m_Device);
    std::vector<Ref<Texture>> spares;
    for (const RenderPassAttachmentDescriptor* a : attachments)
    {
        Texture* t = a->texture.get();
        // A texture used for both depth and stencil must enter the list once. Two entries would
        // swap its storage twice and undo the swap.
        if (a->loadAction != LoadActionClear || std::find(spares.begin(), spares.end(), a->texture) != spares.end())
            continue;
        // The spare is created on first need and stays with the texture. After the commit's swap,
        // the old storage becomes the spare for a later pass.
        if (t->m_GLSpare == 0)
        {
            unsigned target = 0;
            t->m_GLSpare = NewTextureStorage(t->m_Desc, &target);
            // Names have not been swapped yet, so returning here leaves the textures showing their
            // own storage. Spares already created stay for later use.
            if (t->m_GLSpare == 0)
                return false;
        }
        spares.push_back(a->texture);
    }
    // Begin attaches a texture by its current name, so the spares are put in that place for the
    // duration of the clear.
    for (Ref<Texture>& t : spares)
        std::swap(t->m_GLName, t->m_GLSpare);
    // A runner of its own keeps this early pass apart from the one Commit creates.
    CommandRunner runner;
    runner.device = m_Device;
    PassRunner::Begin(runner, pass);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Device->stats.renderPasses -= 1; // counted when the pass runs
    m_Device->stats.earlyClears += 1;
    // Leaving the context hands the clear to the driver; a context that
    // stays current flushes it when the driver has finished the last work.
    if (!scope.Switched())
        FlushToDriver(m_Device, false);

    // The pass runs at the commit into the cleared storage, which becomes
    // the attachments' own from then on.
    RenderPassDescriptor replay = pass;
    // The clear has already been done, so the replayed pass must load its result. Left as a clear,
    // it would do the work a second time.
    for (RenderPassColorAttachmentDescriptor& a : replay.colorAttachments)
        if (a.texture && a.loadAction == LoadActionClear)
            a.loadAction = LoadActionLoad;
    for (RenderPassAttachmentDescriptor* a : {static_cast<RenderPassAttachmentDescriptor*>(&replay.depthAttachment),
                                              static_cast<RenderPassAttachmentDescriptor*>(&replay.stencilAttachment)})
        if (a->texture && a->loadAction == LoadActionClear)
            a->loadAction = LoadActionLoad;
    for (Ref<Texture>& t : spares)
    {
        // Puts the old storage back so that work committed before this buffer still sees the
        // previous contents.
        std::swap(t->m_GLName, t->m_GLSpare);
        // The mark makes other passes, including later ones of this buffer, fail the check above
        // and leave the pending clear alone.
        t->m_SpareOwner = m_Id;
        m_Spares.push_back(t);
    }
    // Takes the place of the Begin command the caller would have recorded. The swap must come
    // before Begin, which attaches whatever storage is current then.
    m_Commands->push_back({[replay, spares](CommandRunner& r) {
        for (const Ref<Texture>& t : spares)
            std::swap(t->m_GLName, t->m_GLSpare);
        PassRunner::Begin(r, replay);
    }});
    return true;
}

// Counts the begin and end steps of passes as well as the recorded calls, and is 0 after a commit.
size_t CommandBuffer::CommandCount() const
{
    return m_Commands->size();
}

// Returns null once the buffer is committed or while another encoder is open. Encoders share one
// command list, so two open at once would mix their commands.
Ref<RenderCommandEncoder> CommandBuffer::RenderCommandEncoderWithDescriptor(const RenderPassDescriptor& pass)
{
    if (m_Status != CommandBufferStatusNotEnqueued)
        return nullptr;
    for (const Ref<CommandEncoder>& open : m_Encoders)
        if (!open->IsEnded())
            return nullptr;
    Ref<RenderCommandEncoder> encoder = Ref<RenderCommandEncoder>::Adopt(new RenderCommandEncoder(this));
    // The buffer keeps a reference so that Commit can end an encoder the caller left open or
    // released.
    m_Encoders.push_back(Ref<CommandEncoder>(encoder.get()));
    // ClearEarly adds the pass's begin command itself when it returns true. Recording another
    // would begin the pass twice.
    if (!ClearEarly(pass))
        encoder->Record({[pass](CommandRunner& r) { PassRunner::Begin(r, pass); }});
    return encoder;
}

// Follows the same rules as the render encoder, but records no begin step since copies need no
// pass.
Ref<BlitCommandEncoder> CommandBuffer::BlitCommandEncoderNew()
{
    if (m_Status != CommandBufferStatusNotEnqueued)
        return nullptr;
    for (const Ref<CommandEncoder>& open : m_Encoders)
        if (!open->IsEnded())
            return nullptr;
    Ref<BlitCommandEncoder> encoder = Ref<BlitCommandEncoder>::Adopt(new BlitCommandEncoder(this));
    m_Encoders.push_back(Ref<CommandEncoder>(encoder.get()));
    return encoder;
}

// Empty handlers, and handlers added after the commit has started, are ignored.
void CommandBuffer::AddCompletedHandler(Handler handler)
{
    if (m_Status == CommandBufferStatusNotEnqueued && handler)
        m_Handlers.push_back(std::move(handler));
}

// Only notes the drawable, which is shown at the end of Commit after the commands have run.
void CommandBuffer::PresentDrawable(Drawable* drawable)
{
    if (m_Status == CommandBufferStatusNotEnqueued && drawable != nullptr)
        m_Presents.push_back(Ref<Drawable>(drawable));
}

// Runs the recorded work on the calling thread and returns with the buffer completed. A second
// call does nothing.
void CommandBuffer::Commit()
{
    if (m_Status != CommandBufferStatusNotEnqueued)
        return;
    // Set before anything runs, so no encoder, handler or present can be added from here on.
    m_Status = CommandBufferStatusCommitted;
    // An encoder left open ends here, as far as it recorded.
    for (Ref<CommandEncoder>& encoder : m_Encoders)
        encoder->EndEncoding();
    {
        ContextScope scope(m_Device);
        m_Device->runSerial += 1;
        // One runner serves the whole buffer, and Begin resets the pass state between encoders.
        CommandRunner runner;
        runner.device = m_Device;
        for (Command& command : *m_Commands)
            command.run(runner);
        // The commands have swapped in the cleared storage by now, so the textures are free for
        // another early clear.
        for (Ref<Texture>& t : m_Spares)
            t->m_SpareOwner = 0;
        m_Spares.clear();
        // Leaves no framebuffer, vertex array or program of this buffer bound for the next user of
        // the context.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        FlushToDriver(m_Device, true);
        m_Device->stats.commandBuffers += 1;
        // Presents come after the commands and the flush, so the drawables' contents have been
        // submitted. A drawable without a layer is passed over.
        for (Ref<Drawable>& drawable : m_Presents)
            if (drawable->Layer() != nullptr)
                drawable->Layer()->Present(*drawable);
    }
    // Clearing the commands releases the buffers, textures and states they captured.
    m_Commands->clear();
    m_Encoders.clear();
    m_Presents.clear();
    // Set before the handlers run, so a handler that reads the status sees the buffer as
    // completed.
    m_Status = CommandBufferStatusCompleted;
    std::vector<Handler> handlers;
    // The handlers are moved to a local list and run outside the context scope, before Commit
    // returns. The member is already empty while they run.
    handlers.swap(m_Handlers);
    for (Handler& handler : handlers)
        handler(this);
}
} // namespace mtl
