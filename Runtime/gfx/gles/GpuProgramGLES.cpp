/*
 * Turns one combined GLSL text into a linked GL program, describes its inputs to the engine and
 * feeds it values at draw time. The constructor splits the text into stages, compiles them, binds
 * attribute locations, links, and then reflects the active uniforms, blocks, images and storage
 * buffers into a GpuProgramParamSet. ApplyGpuProgram later walks a packed value stream in exactly
 * the order of that set, so reflection and application have to change together. Plain vector
 * uniforms pass through a per-program cache that drops repeated values. GL work goes through the
 * current call layer, which must exist before a program is built or applied.
 */
#include "Runtime/gfx/gles/GpuProgramGLES.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/objects/RendererServices.h"

#include <algorithm>
#include <cstring>

namespace
{
// One row per vertex input slot. The row index is the slot given to VertexChannelBindings, while
// location is the GL attribute index, and the two differ after the unused row.
struct FixedInput
{
    const char* oldName;
    const char* newName;
    int location; // -1 none
    // Engine channel name resolved through GetVertexChannelIndex; null where the row feeds no
    // channel.
    const char* channel;
};

// Row 3 is a placeholder without a location, so from row 4 on the location is the row index minus
// one: in_TEXCOORD0 is slot 4 at attribute 3. BindAttributeLocations relies on this when it places
// the tangent.
const FixedInput kFixedInputs[12] = {
    {"_glesVertex", "in_POSITION0", 0, "Vertex"},
    {"_glesColor", "in_COLOR0", 1, "Color"},
    {"_glesNormal", "in_NORMAL0", 2, "Normal"},
    {"_gles_unused__", "_gles_unused__", -1, nullptr},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, "TexCoord"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, "TexCoord1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, "TexCoord2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, "TexCoord3"},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, "TexCoord4"},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, "TexCoord5"},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, "TexCoord6"},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, "TexCoord7"},
};

// Matched as whole strings, index and member included, so an entry has to be spelled exactly as GL
// reports the uniform.
const char* const kBuiltinUniformPairs[][2] = {
    {"_glesLightSource[0].diffuse", "velto_LightColor0"},
    {"_glesLightSource[1].diffuse", "velto_LightColor1"},
    {"_glesLightSource[2].diffuse", "velto_LightColor2"},
    {"_glesLightSource[3].diffuse", "velto_LightColor3"},
    {"_glesLightSource[0].position", "velto_LightPosition0"},
    {"_glesLightSource[1].position", "velto_LightPosition1"},
    {"_glesLightSource[2].position", "velto_LightPosition2"},
    {"_glesLightSource[3].position", "velto_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "velto_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "velto_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "velto_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "velto_SpotDirection3"},
    {"_glesLightSource[0].atten", "velto_LightAtten0"},
    {"_glesLightSource[1].atten", "velto_LightAtten1"},
    {"_glesLightSource[2].atten", "velto_LightAtten2"},
    {"_glesLightSource[3].atten", "velto_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};

CallLayerGLES& GL()
{
    // Dereferenced without a test, so this may be called only while a call layer is current.
    // CreateGlslGpuProgramGLES and the destructor check for one themselves.
    return *GetCurrentCallLayerGLES();
}

size_t CountOccurrences(const std::string& text, const char* word)
{
    size_t count = 0;
    // Restarting one character after each hit also counts overlapping matches. The callers ask for
    // at least two hits, a declaration and a use.
    for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1))
        ++count;
    return count;
}

std::string TrimLeading(std::string text)
{
    const size_t first = text.find_first_not_of(" \n\t\r");
    // Text that is all white space becomes empty, which is how CompileAndLink recognises an absent
    // stage.
    return first == std::string::npos ? std::string() : text.substr(first);
}

int InternName(const std::string& name)
{
    FastPropertyName property;
    property.Init(name.c_str());
    return property.index;
}
} // namespace

// Drops a first line that begins with "!!" and returns a pointer into the same text. Null and text
// without the marker come back unchanged, and a marker line with no newline yields the empty
// string at its end.
const char* SkipGpuProgramKindLine(const char* text)
{
    if (text == nullptr || text[0] != '!' || text[1] != '!')
        return text;
    const char* end = std::strchr(text, '\n');
    return end != nullptr ? end + 1 : text + std::strlen(text);
}

const char* MapGLSLBuiltinUniformName(const char* name)
{
    for (const auto& pair : kBuiltinUniformPairs)
        if (std::strcmp(pair[0], name) == 0)
            return pair[1];
    // The 11 characters of the prefix are cut, so "hlslcc_zcmp_ShadowMap" becomes "_ShadowMap".
    // The result points into the caller's string, as does the unmapped name below, and lives no
    // longer than that string.
    if (std::strncmp(name, "hlslcc_zcmp", 11) == 0)
        return name + 11;
    return name;
}

// The implementation tag is tested before the cast, so null and programs of another kind both give
// null.
GlslGpuProgramGLES* AsGlslProgram(GpuProgram* program)
{
    return program != nullptr && program->GetImplType() == kGpuProgramImplGLSL ? static_cast<GlslGpuProgramGLES*>(program)
                                                                                : nullptr;
}

GpuProgram* CreateGlslGpuProgramGLES(const char* text, GpuProgramCreationInfo& info)
{
    // Shaders are also parsed where no GL device runs (the data builder, tools):
    // there is nothing to compile them with.
    if (GetCurrentCallLayerGLES() == nullptr)
        return nullptr;
    // An object is returned even when compiling or linking fails; the failure shows in
    // m_NotSupported, not in a null result.
    return new GlslGpuProgramGLES(text, info);
}

// Each extraction works on what the previous one left over, so after the fifth call the remaining
// text is what belongs to no stage block. That shared text is put in front of the stages.
GlslGpuProgramGLES::StageTexts GlslGpuProgramGLES::SplitStages(const char* source)
{
    const std::string text = SkipGpuProgramKindLine(source);
    std::string rest, common;
    const std::string vertex = ExtractShaderBlock("VERTEX", text, &rest);
    const std::string fragment = ExtractShaderBlock("FRAGMENT", rest, &common);
    std::string rest2;
    const std::string geometry = ExtractShaderBlock("GEOMETRY", common, &rest2);
    std::string rest3;
    const std::string domain = ExtractShaderBlock("DOMAIN", rest2, &rest3);
    std::string remaining;
    const std::string hull = ExtractShaderBlock("HULL", rest3, &remaining);
    StageTexts out;
    out.vertex = TrimLeading(remaining + vertex);
    out.fragment = TrimLeading(remaining + fragment);
    // The shared text is added only to a block longer than two characters. Without this test a
    // shader with no geometry, domain or hull block would still get non-empty text for that stage,
    // and CompileAndLink would try to compile it.
    out.geometry = geometry.size() > 2 ? TrimLeading(remaining + geometry) : TrimLeading(geometry);
    out.domain = domain.size() > 2 ? TrimLeading(remaining + domain) : TrimLeading(domain);
    out.hull = hull.size() > 2 ? TrimLeading(remaining + hull) : TrimLeading(hull);
    return out;
}

std::string GlslGpuProgramGLES::PatchFragmentPrecision(const std::string& text, bool highp)
{
    // Head: leading white space and whole lines beginning with '#'.
    size_t pos = 0;
    // Directives such as #version have to stay ahead of other GLSL, so the insertion point is
    // moved past them. For "#version 100\n\nvoid main" the first pass steps over the directive
    // line, and the second stops with pos on "void".
    for (;;)
    {
        const size_t start = text.find_first_not_of(" \t\r\n", pos);
        if (start == std::string::npos || text[start] != '#')
        {
            pos = start == std::string::npos ? text.size() : start;
            break;
        }
        const size_t end = text.find('\n', start);
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    if (text.find("precision highp float") == std::string::npos &&
        text.find("precision mediump float") == std::string::npos)
        return text;
    return text.substr(0, pos) + (highp ? "precision highp float;\n" : "precision mediump float;\n") +
           text.substr(pos);
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* source, GpuProgramCreationInfo& info)
{
    m_ImplType = kGpuProgramImplGLSL;
    const char* body = SkipGpuProgramKindLine(source);
    // Null or empty text ends here, before m_NotSupported is raised and before anything is
    // compiled.
    if (body == nullptr || body[0] == '\0')
        return;
    // Raised first and cleared only on the last line, so each early return below leaves the
    // program marked as unsupported.
    m_NotSupported = true;
    info.GetOrCreateChannelBindings();
    const char* name = info.programName != nullptr ? info.programName : "<unknown>";
    if (!Create(source, info))
    {
        ConsoleProblemPrintf("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }
    GpuProgramParamSet& params = *info.GetOrCreateParamSet();
    ReflectParameters(params, info);
    // Reflection has to come first, since it fills the texture list counted here. A program can
    // link and still be refused: with 16 units, 17 texture parameters are one too many.
    if (static_cast<int>(params.GetTextureParams().size()) > GL().Caps().maxTexUnits)
    {
        ConsoleProblemPrintf(
            "Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // The deletes need a current call layer, so the destructor does nothing when there is none.
    CallLayerGLES* gl = GetCurrentCallLayerGLES();
    if (gl == nullptr)
        return;
    for (uint32_t& shader : m_Shaders)
        gl->DeleteShader(shader);
    gl->DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::Create(const char* text, GpuProgramCreationInfo& info)
{
    return CompileAndLink(SplitStages(text), *info.GetOrCreateChannelBindings());
}

// Compiles the stages, links them and reads back what tessellation and geometry need. m_Shaders
// and m_Stages share one index: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain. Stages 3 to 5
// are compiled only where the device has them, and a program without a vertex shader is a failure.
bool GlslGpuProgramGLES::CompileAndLink(const StageTexts& texts, VertexChannelBindings& bindings)
{
    CallLayerGLES& gl = GL();
    const GfxCapsGLES& caps = gl.Caps();
    bool failed = false;
    if (!texts.vertex.empty())
    {
        // A plain text search made before compiling, so the reason is reported in clear words. The
        // function carries on afterwards, which lets the other stages be compiled and checked too.
        if (!caps.hasVertexTextures &&
            (texts.vertex.find("texture2D") != std::string::npos || texts.vertex.find("tex2D") != std::string::npos))
        {
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
            failed = true;
        }
        else
            m_Shaders[1] = gl.CreateShader(kGLStageVertex, texts.vertex.c_str());
    }
    if (!texts.fragment.empty())
    {
        // Only the ES 2.0 level goes through the precision patch; higher levels compile the
        // fragment text as written.
        const std::string fragment = gl.GetApiLevel() == kGLApiES20
                                         ? PatchFragmentPrecision(texts.fragment, caps.useHighpDefaultPrecision)
                                         : texts.fragment;
        m_Shaders[2] = gl.CreateShader(kGLStageFragment, fragment.c_str());
    }
    if (!texts.geometry.empty() && caps.hasGeometryShaders)
        m_Shaders[3] = gl.CreateShader(kGLStageGeometry, texts.geometry.c_str());
    if (!texts.hull.empty() && caps.hasTessellationShaders)
        m_Shaders[4] = gl.CreateShader(kGLStageTessControl, texts.hull.c_str());
    if (!texts.domain.empty() && caps.hasTessellationShaders)
        m_Shaders[5] = gl.CreateShader(kGLStageTessEvaluation, texts.domain.c_str());
    // The loop does not stop at the first bad shader, so every stage that was created gets its
    // check. Slots holding 0 or the invalid name have nothing to check.
    for (uint32_t& shader : m_Shaders)
        if (shader != 0 && shader != kGLInvalidName && !gl.CheckShader(shader))
            failed = true;
    if (failed || m_Shaders[1] == 0 || m_Shaders[1] == kGLInvalidName)
        return false;
    // The arguments follow pipeline order, not index order: vertex, hull, domain, geometry,
    // fragment.
    m_Program = gl.CreateProgram(m_Shaders[1], m_Shaders[4], m_Shaders[5], m_Shaders[3], m_Shaders[2]);
    // glBindAttribLocation takes effect only at the next link, so this has to stay between
    // creating and linking the program.
    BindAttributeLocations(texts.vertex, bindings);
    gl.LinkProgram(m_Program);
    if (!gl.CheckProgram(m_Program))
    {
        m_Program = 0;
        return false;
    }
    m_Stages[1] = m_Stages[2] = true;
    m_Stages[3] = !texts.geometry.empty();
    m_Stages[4] = !texts.hull.empty();
    m_Stages[5] = !texts.domain.empty();
    if (m_Stages[4])
    {
        GLint vertices = 0;
        // The patch size is fixed by the hull shader's output layout and can be read only from a
        // linked program. ApplyGpuProgram hands it to the device with the program.
        gl.GL().glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertices = vertices;
    }
    if (m_Stages[3])
    {
        GLint type = 0;
        gl.GL().glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type);
        // Translates the GL input primitive to the number kept in m_GeometryInput. Other inputs,
        // such as the adjacency types, have no number here, so the linked program is deleted and
        // creation fails.
        switch (type)
        {
            case GL_POINTS: m_GeometryInput = 5; break;
            case GL_LINES: m_GeometryInput = 3; break;
            case GL_LINE_STRIP: m_GeometryInput = 4; break;
            case GL_TRIANGLES: m_GeometryInput = 0; break;
            case GL_TRIANGLE_STRIP: m_GeometryInput = 1; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                gl.DeleteProgram(m_Program);
                m_Program = 0;
                return false;
        }
    }
    return true;
}

// Finds the inputs by searching the vertex source, because this runs before linking, when GL
// cannot yet list active attributes. A name that appears only in a comment is bound too, which GL
// accepts without effect.
void GlslGpuProgramGLES::BindAttributeLocations(const std::string& vertex, VertexChannelBindings& bindings)
{
    CallLayerGLES& gl = GL();
    const int maxAttribs = gl.Caps().gles.maxVertexAttribs;
    bool bound[kVertexShaderInputCount] = {};
    for (int i = 0; i < 12; ++i)
    {
        const FixedInput& input = kFixedInputs[i];
        // Both spellings share a location, so a shader may use either the _gles names or the in_
        // names.
        for (const char* name : {input.oldName, input.newName})
        {
            if (vertex.find(name) == std::string::npos)
                continue;
            if (input.location < 0)
                continue;
            // The inputs bound so far stay; the program still links (the
            // driver places what is left).
            VELTO_FAIL_IF(input.location >= maxAttribs, "Shader uses too many vertex attributes for this platform");
            gl.GL().glBindAttribLocation(m_Program, static_cast<GLuint>(input.location), name);
            const int channel = input.channel != nullptr ? GetVertexChannelIndex(input.channel) : -1;
            if (channel >= 0)
            {
                // The engine side is given the row index i while GL was given input.location. For
                // TexCoord1 these are slot 5 and attribute 4.
                bindings.Bind(channel, i);
                bound[i] = true;
            }
        }
    }
    // The tessellation position takes slot 0 and attribute 0, the same places as the ordinary
    // vertex position.
    if (CountOccurrences(vertex, "INTERNALTESSPOS") >= 2)
    {
        bindings.Bind(0, 0);
        const char* name = vertex.find("in_INTERNALTESSPOS0") != std::string::npos ? "in_INTERNALTESSPOS0"
                                                                                    : "_glesInternalTessPos";
        gl.GL().glBindAttribLocation(m_Program, 0, name);
    }
    if (CountOccurrences(vertex, "TANGENT") >= 2)
    {
        // The tangent has no row of its own and takes the first free slot from 6 up. With only
        // TEXCOORD0 and TEXCOORD1 in use, slots 4 and 5 are taken, so it gets slot 6 and attribute
        // 5, the place TEXCOORD2 would have had.
        for (int slot = 6; slot <= 26; ++slot)
        {
            if (bound[slot])
                continue;
            bindings.Bind(kVertexChannelTangent, slot);
            const char* name = vertex.find("in_TANGENT0") != std::string::npos ? "in_TANGENT0" : "_glesTANGENT";
            gl.GL().glBindAttribLocation(m_Program, static_cast<GLuint>(slot - 1), name);
            break;
        }
    }
}

void AddImageParamGLES(GpuProgramParamSet& params, int name, int unit)
{
    // Name in the high 32 bits, unit in the low 32: name 5 on unit 2 is stored as
    // 0x0000000500000002. The casts through uint32_t keep a negative unit from spreading its sign
    // bits over the name.
    params.backEndExtras.push_back((static_cast<uint64_t>(static_cast<uint32_t>(name)) << 32) |
                                   static_cast<uint32_t>(unit));
}

size_t GetImageParamCountGLES(const GpuProgramParamSet& params)
{
    return params.backEndExtras.size();
}

// Undoes the packing of AddImageParamGLES. The index must be below GetImageParamCountGLES, and
// both output pointers are written unconditionally.
void GetImageParamGLES(const GpuProgramParamSet& params, size_t index, int* name, int* unit)
{
    const uint64_t packed = params.backEndExtras[index];
    *name = static_cast<int>(static_cast<uint32_t>(packed >> 32));
    *unit = static_cast<int>(static_cast<uint32_t>(packed));
}

// Asks GL for everything a linked program uses and records it in params. Returns the highest
// location of a vector uniform outside blocks, or -1 when there is none, from which the caller
// sizes its uniform cache.
int ReflectGLSLProgramGLES(uint32_t program, bool tessellation, GpuProgramParamSet& params, PropertyNameSet* names)
{
    CallLayerGLES& gl = GL();
    const GfxCapsGLES& caps = gl.Caps();
    // The program has to be current, because the glUniform1i calls that assign sampler units below
    // act on the current program.
    gl.UseProgram(program, tessellation);
    char name[1025];

    // Uniform blocks.
    std::vector<int> blockIndexToBuffer;
    if (caps.hasUniformBuffers)
    {
        GLint blocks = 0;
        gl.GL().glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint b = 0; b < blocks; ++b)
        {
            GLsizei length = 0;
            gl.GL().glGetActiveUniformBlockName(program, static_cast<GLuint>(b), 1024, &length, name);
            name[std::clamp(length, 0, 1024)] = '\0';
            GLint size = 0;
            gl.GL().glGetActiveUniformBlockiv(program, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // Block b is tied to binding point b. blockIndexToBuffer then leads from GL's block
            // index to the buffer's index in params, which need not be the same number.
            gl.GL().glUniformBlockBinding(program, static_cast<GLuint>(b), static_cast<GLuint>(b));
            blockIndexToBuffer.push_back(params.AddConstantBuffer(InternName(name), size, b));
        }
    }

    // Atomic counter buffers: their bindings, by buffer index.
    std::vector<int> counterBufferBinding;
    if (caps.hasComputeShaders)
    {
        GLint count = 0;
        gl.GL().glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            // If the query writes nothing, binding stays -1. The entry is pushed anyway, so that
            // the list position remains GL's buffer index.
            gl.GL().glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &property,
                                           1, nullptr, &binding);
            counterBufferBinding.push_back(binding);
        }
    }
    struct Counter
    {
        std::string name;
        int binding;
        int offset;
    };
    std::vector<Counter> counters;
    // The image list is started afresh, so images from an earlier reflection into the same set do
    // not stay behind.
    params.backEndExtras.clear_dealloc();

    GLint uniforms = 0;
    gl.GL().glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int textureUnit = 0;
    int highestLocation = -1;
    for (GLint u = 0; u < uniforms; ++u)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.GL().glGetActiveUniform(program, static_cast<GLuint>(u), 1024, &length, &arraySize, &type, name);
        name[std::clamp(length, 0, 1024)] = '\0';
        // GLSL built-ins are supplied by GL itself and cannot be set by the engine.
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        std::string reported = name;
        int location = gl.GL().glGetUniformLocation(program, name);
        int buffer = -1;
        // Members of a uniform block have no location. For them the variable is reused as the byte
        // offset inside the block, and buffer tells the two meanings apart: negative means a GL
        // location, otherwise an offset into that buffer.
        if (location == -1 && caps.hasUniformBuffers)
        {
            const GLuint index = static_cast<GLuint>(u);
            GLint offset = 0, block = -1;
            gl.GL().glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            gl.GL().glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            location = offset;
            if (block >= 0 && block < static_cast<GLint>(blockIndexToBuffer.size()))
                buffer = blockIndexToBuffer[static_cast<size_t>(block)];
        }
        bool endsWithZero = false;
        const bool isArray = IsArrayParamName(reported.c_str(), static_cast<int>(reported.size()), arraySize,
                                              &endsWithZero);
        if (arraySize >= 100)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            arraySize = 99;
        }
        std::string base = reported;
        // GL reports an array as "X[0]"; taking off the three characters leaves "X", from which
        // the element names are built.
        if (endsWithZero)
            base = reported.substr(0, reported.size() - 3);
        const std::string engineName = MapGLSLBuiltinUniformName(reported.c_str());
        // Registers a vector uniform. A single value keeps its engine name, except that a
        // one-element array "X[0]" becomes "X0". Longer arrays get an entry for "X" with 0
        // columns, followed by one entry per element named "X0", "X1" and so on.
        auto vector = [&](int kindType, int columns)
        {
            if (!isArray || arraySize <= 1)
            {
                const std::string single = endsWithZero ? base + "0" : engineName;
                params.AddVectorParam(InternName(single), location, kindType, columns, buffer, names);
                if (buffer < 0)
                    highestLocation = std::max(highestLocation, location);
                return;
            }
            params.AddVectorParam(InternName(base), location, kindType, 0, buffer, names);
            for (int i = 0; i < arraySize; ++i)
            {
                const std::string element = base + "[" + std::to_string(i) + "]";
                // Array elements inside a block lie 16 bytes apart, as std140 lays them out: with
                // the array at offset 32, element 2 is at 64. Outside a block GL is asked for each
                // element's location.
                const int elementLocation =
                    buffer >= 0 ? location + 16 * i : gl.GL().glGetUniformLocation(program, element.c_str());
                params.AddVectorParam(InternName(base + std::to_string(i)), elementLocation, kindType, columns, buffer,
                                      names);
                if (buffer < 0)
                    highestLocation = std::max(highestLocation, elementLocation);
            }
        };
        // Matrices do not raise highestLocation, because ApplyGpuProgram sends them straight to GL
        // and never looks them up in the cache.
        auto matrix = [&](int size)
        {
            if (!isArray || arraySize < 2)
            {
                // A one-element array ("X[0]") is the matrix "X0".
                const std::string single = endsWithZero ? base + "0" : engineName;
                params.AddMatrixParam(single.c_str(), InternName(single), location, 0, size, size, buffer, names);
                return;
            }
            for (int i = 0; i < arraySize; ++i)
            {
                const std::string element = base + "[" + std::to_string(i) + "]";
                const std::string elementName = base + std::to_string(i);
                params.AddMatrixParam(elementName.c_str(), InternName(elementName),
                                      gl.GL().glGetUniformLocation(program, element.c_str()), 0, size, size, buffer,
                                      names);
            }
        };
        // Units are handed out in the order GL lists the samplers, starting at 0. The sampler
        // uniform is written once here, and afterwards only the texture bound on that unit has to
        // change.
        auto texture = [&](int dimension)
        {
            gl.GL().glUniform1i(location, textureUnit);
            params.AddTextureParam(InternName(engineName), textureUnit, -1, dimension, names);
            ++textureUnit;
        };
        switch (type)
        {
            case GL_FLOAT: vector(0, 1); break;
            case GL_FLOAT_VEC2: vector(0, 2); break;
            case GL_FLOAT_VEC3: vector(0, 3); break;
            case GL_FLOAT_VEC4: vector(0, 4); break;
            case GL_INT: vector(1, 1); break;
            case GL_INT_VEC2: vector(1, 2); break;
            case GL_INT_VEC3: vector(1, 3); break;
            case GL_INT_VEC4: vector(1, 4); break;
            case GL_BOOL: vector(2, 1); break;
            case GL_BOOL_VEC2: vector(2, 2); break;
            case GL_BOOL_VEC3: vector(2, 3); break;
            case GL_BOOL_VEC4: vector(2, 4); break;
            case GL_UNSIGNED_INT: vector(5, 1); break;
            case GL_UNSIGNED_INT_VEC2: vector(5, 2); break;
            case GL_UNSIGNED_INT_VEC3: vector(5, 3); break;
            case GL_UNSIGNED_INT_VEC4: vector(5, 4); break;
            case GL_FLOAT_MAT3: matrix(3); break;
            case GL_FLOAT_MAT4: matrix(4); break;
            case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: texture(2); break;
            case GL_SAMPLER_3D: texture(3); break;
            case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: texture(4); break;
            case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
            case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
            case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
            case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
            {
                GLint unit = 0;
                // ES does not let glUniform1i set an image uniform; its unit comes from the
                // binding in the shader's layout, so it is read back instead of assigned.
                gl.GL().glGetUniformiv(program, location, &unit);
                AddImageParamGLES(params, InternName(reported), unit);
                break;
            }
            case GL_UNSIGNED_INT_ATOMIC_COUNTER:
            {
                static const char kSuffix[] = "_counter";
                const size_t suffix = sizeof(kSuffix) - 1;
                // Only names with at least one character before "_counter" are taken.
                // "Particles_counter" is stored as "Particles", which the storage block loop below
                // compares with its block names.
                if (!caps.hasComputeShaders || reported.size() < suffix + 1 ||
                    reported.compare(reported.size() - suffix, suffix, kSuffix) != 0)
                    break;
                const GLuint index = static_cast<GLuint>(u);
                GLint bufferIndex = -1, offset = 0;
                gl.GL().glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.GL().glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &bufferIndex);
                const int binding = bufferIndex >= 0 && bufferIndex < static_cast<GLint>(counterBufferBinding.size())
                                        ? counterBufferBinding[static_cast<size_t>(bufferIndex)]
                                        : -1;
                const std::string cut = reported.substr(0, reported.size() - suffix);
                InternName(cut);
                counters.push_back(Counter{cut, binding, offset});
                break;
            }
            default:
                break;
        }
    }
    // Storage blocks, with the counter named after each.
    if (caps.hasComputeShaders)
    {
        GLint blocks = 0;
        gl.GL().glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        for (GLint b = 0; b < blocks; ++b)
        {
            GLsizei length = 0;
            gl.GL().glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(b), 1024, &length,
                                             name);
            name[std::clamp(length, 0, 1024)] = '\0';
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.GL().glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(b), 1, &property, 1,
                                           nullptr, &binding);
            int counterBinding = -1, counterOffset = 0;
            for (const Counter& counter : counters)
                if (counter.name == name)
                {
                    counterBinding = counter.binding;
                    counterOffset = counter.offset;
                    break;
                }
            params.AddBufferParam(InternName(name), binding, names, counterBinding, counterOffset);
        }
    }
    params.EnsureFinalized();
    return highestLocation;
}

void GlslGpuProgramGLES::ReflectParameters(GpuProgramParamSet& params, GpuProgramCreationInfo& info)
{
    const int highestLocation = ReflectGLSLProgramGLES(m_Program, HasTessellation(), params, info.propertyNames);
    // Four words for each location up to the highest, so a highest location of 5 gives 24 words
    // and -1 gives an empty cache. The fill is a NaN bit pattern that no ordinary number matches,
    // so the first real value is always sent.
    m_UniformCache.assign(static_cast<size_t>(highestLocation + 1) * 4, 0xFFFFFFFFu);
}

// Sends one vector to the current program unless the cache shows it already there. GL keeps
// uniform values per program, so the cache stays valid while other programs are in use.
void GlslGpuProgramGLES::SetUniform(int kind, int location, const float* value, int components)
{
    if (location < 0)
        return;
    const size_t slot = static_cast<size_t>(location) * 4;
    // Location 3 owns words 12 to 15. The comparison is bitwise, covers only the components given
    // and uses the floats before any integer conversion. A location beyond the cache is sent every
    // time.
    if (slot + 4 <= m_UniformCache.size())
    {
        if (std::memcmp(&m_UniformCache[slot], value, static_cast<size_t>(components) * 4) == 0)
            return;
        std::memcpy(&m_UniformCache[slot], value, static_cast<size_t>(components) * 4);
    }
    CallLayerGLES& gl = GL();
    if (kind == kUniformKindUnsigned)
    {
        // Unsigned uniforms take only the unsigned calls; the signed ones are
        // refused with GL_INVALID_OPERATION and the value is lost.
        GLuint v[4] = {};
        // Converting a float outside the range of the target type is undefined in C++, so the ends
        // are clamped first: -1 gives 0, 5e9 gives 0xFFFFFFFF, and 2.7 is cut to 2.
        for (int i = 0; i < components; ++i)
            v[i] = value[i] <= 0.0f ? 0u
                   : value[i] >= 4294967295.0f ? 0xFFFFFFFFu
                                               : static_cast<GLuint>(value[i]);
        switch (components)
        {
            case 1: gl.GL().glUniform1uiv(location, 1, v); break;
            case 2: gl.GL().glUniform2uiv(location, 1, v); break;
            case 3: gl.GL().glUniform3uiv(location, 1, v); break;
            default: gl.GL().glUniform4uiv(location, 1, v); break;
        }
        return;
    }
    // GL accepts the signed integer calls for bool uniforms, where any non-zero value is true. The
    // cast cuts toward zero, so 0.5 arrives as false.
    if (kind == kUniformKindInt || kind == kUniformKindBool)
    {
        GLint v[4] = {};
        for (int i = 0; i < components; ++i)
            v[i] = static_cast<GLint>(value[i]);
        switch (components)
        {
            case 1: gl.GL().glUniform1iv(location, 1, v); break;
            case 2: gl.GL().glUniform2iv(location, 1, v); break;
            case 3: gl.GL().glUniform3iv(location, 1, v); break;
            default: gl.GL().glUniform4iv(location, 1, v); break;
        }
        return;
    }
    switch (components)
    {
        case 1: gl.GL().glUniform1fv(location, 1, value); break;
        case 2: gl.GL().glUniform2fv(location, 1, value); break;
        case 3: gl.GL().glUniform3fv(location, 1, value); break;
        default: gl.GL().glUniform4fv(location, 1, value); break;
    }
}

// Makes the program current and reads the value stream in a fixed order: plain values, the values
// of each constant buffer, texture bindings, then one 32-bit handle per storage buffer. A vector
// takes 16 bytes and a matrix 68, so one matrix and two vectors put the next section at byte 100.
void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParamSet& params, const uint8_t* values)
{
    if (m_Program == 0)
        return;
    GfxDeviceGLES* device = GetGLESDeviceState();
    if (device != nullptr)
        device->UseProgram(this, &params, m_Program, HasTessellation(), m_PatchVertices);
    else
        GL().UseProgram(m_Program, HasTessellation());
    // Null values mean that only the program is switched; its uniforms keep what they last held.
    if (values == nullptr)
        return;
    CallLayerGLES& gl = GL();
    const uint8_t* cursor = values;
    auto applyValues = [&](const GpuProgramParamSet::ValueParam* list, size_t count, bool global)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const GpuProgramParamSet::ValueParam& p = list[i];
            if (p.arraySize > 1 || p.isMatrix)
            {
                float m[16];
                // A matrix entry starts with 4 bytes that are stepped over, followed by its 16
                // floats, which makes the 68 bytes added to the cursor.
                std::memcpy(m, cursor + 4, sizeof(m));
                cursor += 68;
                if (!global)
                    continue;
                if (p.rows == 3)
                {
                    // The stream always carries 4x4 matrices in columns. A 3x3 uniform takes the
                    // first three floats of the first three columns, leaving out elements 3, 7, 11
                    // and 12 to 15.
                    const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
                    gl.GL().glUniformMatrix3fv(p.index, 1, GL_FALSE, m3);
                }
                else
                    gl.GL().glUniformMatrix4fv(p.index, 1, GL_FALSE, m);
                continue;
            }
            float v[4];
            std::memcpy(v, cursor, sizeof(v));
            cursor += 16;
            if (global)
                SetUniform(p.type, p.index, v, std::max<int>(p.columns, 1));
            else if (device != nullptr)
            {
                // Values inside a block go into its CPU copy.
                (void)p;
            }
        }
    };
    applyValues(params.GetValueParams().data(), params.GetValueParams().size(), true);
    for (const GpuProgramParamSet::ConstantBuffer& buffer : params.GetConstantBuffers())
    {
        const int index = device != nullptr ? device->SetConstantBufferBinding(buffer.name, buffer.size, buffer.bindIndex) : -1;
        for (const GpuProgramParamSet::ValueParam& p : buffer.params)
        {
            const bool matrix = p.arraySize > 1 || p.isMatrix;
            // Here p.index is the byte offset in the block, not a GL location. The header of a
            // matrix is skipped and 64 bytes are written; a vector writes four bytes per column,
            // so three columns make 12.
            if (index >= 0)
                device->WriteConstantBufferData(index, static_cast<uint32_t>(p.index), matrix ? cursor + 4 : cursor,
                                                matrix ? 64u : static_cast<uint32_t>(std::max<int>(p.columns, 1) * 4));
            // The cursor moves on even when the buffer has no binding and nothing was written.
            // Otherwise every later value, texture and handle would be read from the wrong place.
            cursor += matrix ? 68 : 16;
        }
    }
    if (device == nullptr)
        return;
    // The returned pointer is the end of the texture bindings, which is where the storage buffer
    // handles begin.
    const GfxTextureBinding* afterTextures =
        params.ApplyTextureParams(reinterpret_cast<const GfxTextureBinding*>(cursor), *device, kShaderFragment);
    // The storage buffers the values name, each on its binding with the
    // program's counter for it.
    const uint8_t* handles = reinterpret_cast<const uint8_t*>(afterTextures);
    for (const GpuProgramParamSet::BufferParam& buffer : params.GetBufferParams())
    {
        uint32_t id = 0;
        std::memcpy(&id, handles, sizeof(id));
        // Each buffer parameter has a handle in the stream, so the step is taken before the test
        // below, which passes over unnamed parameters and zero handles.
        handles += sizeof(id);
        if (buffer.name != -1 && id != 0)
            device->BindComputeStorageBuffer(id, buffer.bindIndex, false, buffer.extra0, buffer.extra1);
    }
}
