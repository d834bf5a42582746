/*
 * Adds Metal programs to a shader text by walking its "vp" blocks in order. In each block the GLES
 * 3 subprograms are cut into a vertex and a fragment stage, both stages are translated line by
 * line, and the results are inserted before the closing braces of the "vp" block and of the "fp"
 * block that goes with it. Positions are plain offsets into the growing text, so an insertion
 * shifts what lies behind it, and each round must set its next search position past what it has
 * handled.
 */
#include "tools/databuild/MetalPrograms.h"

#include "Runtime/gfx/GpuProgram.h"

#include <cstdio>
#include <regex>
#include <sstream>
#include <vector>

namespace databuild
{
namespace
{
struct Uniform
{
    std::string precision;
    std::string type;
    std::string name;
};

// Size and alignment in a std140 block.
bool Std140(const std::string& type, int& size, int& align)
{
    // A vec3 takes 12 bytes but aligns to 16, so a float behind it fills the gap: vec3 at 0, float
    // at 12. For a type not listed here size and align are left untouched, so the caller must test
    // the result first.
    if (type == "float" || type == "int" || type == "bool")
        size = align = 4;
    else if (type == "vec2" || type == "ivec2")
        size = align = 8;
    else if (type == "vec3" || type == "ivec3")
        size = 12, align = 16;
    else if (type == "vec4" || type == "ivec4")
        size = align = 16;
    else if (type == "mat4")
        size = 64, align = 16;
    else
        return false;
    return true;
}

bool IsSampler(const std::string& type)
{
    return type.rfind("sampler", 0) == 0;
}

const char* TextureDimension(const std::string& type)
{
    if (type == "samplerCube")
        return "CUBE";
    if (type == "sampler3D")
        return "3D";
    return "2D";
}

// Maps a GLSL input name to the channel name of a Bind line. Null means the name is not in the
// table: the caller then writes no Bind line but still gives the input a location.
const char* ChannelOfInput(const std::string& name)
{
    static const char* const kInputs[][2] = {
        {"in_POSITION0", "vertex"},    {"in_NORMAL0", "normal"},       {"in_COLOR0", "color"},
        {"in_TEXCOORD0", "texcoord"},  {"in_TEXCOORD1", "texcoord1"},  {"in_TEXCOORD2", "texcoord2"},
        {"in_TEXCOORD3", "texcoord3"}, {"in_TANGENT0", "tangent"},
    };
    for (const auto& input : kInputs)
        if (name == input[0])
            return input[1];
    return nullptr;
}

// The index of the closing brace of the block opened at 'open', skipping
// quoted strings; npos when unbalanced.
size_t MatchingBrace(const std::string& text, size_t open)
{
    // The text at 'open' must be the brace itself, which takes depth from 0 to 1. Program sources
    // are full of braces but sit in quotes, so for { "a}" } the last brace is returned. With
    // 'open' at npos the loop never runs and npos comes back, which callers use as their test for
    // a missing brace.
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '{')
            ++depth;
        else if (!quoted && c == '}' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The program string of a block ("!!..."), and the lines before it.
bool SplitSubProgram(const std::string& body, std::string& header, std::string& source)
{
    // Looking for the quote together with "!!" steps over quoted keywords that stand before the
    // program. The source ends at the next quote, so it can't contain one itself.
    const size_t quote = body.find("\"!!");
    if (quote == std::string::npos)
        return false;
    const size_t end = body.find('"', quote + 1);
    if (end == std::string::npos)
        return false;
    header = body.substr(0, quote);
    source = body.substr(quote + 1, end - quote - 1);
    return true;
}

// Copies from "Keywords" through its closing brace and adds a newline. Without such a part the
// result is empty, so it can be put in front of the other lines either way.
std::string KeywordLines(const std::string& header)
{
    const size_t at = header.find("Keywords");
    if (at == std::string::npos)
        return std::string();
    const size_t end = header.find('}', at);
    return end == std::string::npos ? std::string() : header.substr(at, end - at + 1) + "\n";
}

// The stage text of a combined GLES 3 source: the shared part with the
// stage's block.
std::string StageText(const std::string& source, const char* stage)
{
    // Both blocks are taken out whichever stage is asked for, the second from what the first cut
    // left, so that the remainder is the part the two stages share.
    std::string withoutVertex, remainder;
    const std::string vertexBlock = ExtractShaderBlock("VERTEX", source, &withoutVertex);
    const std::string fragmentBlock = ExtractShaderBlock("FRAGMENT", withoutVertex, &remainder);
    const std::string& block = std::string(stage) == "VERTEX" ? vertexBlock : fragmentBlock;
    std::string version = "#version 300 es\n";
    // GLSL wants #version ahead of everything else, so the line is lifted out of the shared part
    // and put in front again at the end.
    const size_t v = remainder.find("#version");
    if (v != std::string::npos)
    {
        const size_t end = remainder.find('\n', v);
        version = remainder.substr(v, end == std::string::npos ? std::string::npos : end - v + 1);
        if (version.back() != '\n')
            version += '\n';
        // If a newline was appended above, version is one character longer than the text it came
        // from; erase stops at the end of the string, so the count does no harm.
        remainder.erase(v, version.size());
    }
    return version + remainder + "\n" + block;
}
} // namespace

// Sorts the lines into version, value uniforms, samplers, vertex inputs and the rest, then puts
// the text together anew. Value uniforms are gathered first and laid out after the loop, because
// the block has to stand before the body that uses them.
MetalStage TranslateStageToMetal(const std::string& glsl, bool vertex)
{
    // A declaration has to fill its line to match. The precision group keeps its trailing blanks
    // ("lowp "), so it can be joined directly to the type, and it is empty when no precision is
    // given.
    static const std::regex kUniform(R"(^\s*uniform\s+(lowp\s+|mediump\s+|highp\s+)?(\w+)\s+(\w+)\s*;\s*$)");
    static const std::regex kInput(R"(^\s*(in|attribute)\s+(lowp\s+|mediump\s+|highp\s+)?(\w+)\s+(\w+)\s*;\s*$)");
    static const std::regex kMain(R"(\bvoid\s+main\s*\(\s*\))");
    std::istringstream in(glsl);
    std::string line, version, body;
    std::vector<Uniform> values;
    std::string samplers, bindings, textures;
    std::vector<std::pair<std::string, int>> slots; // sampler name -> slot
    int textureSlot = 0, attribute = 0;
    std::smatch m;
    while (std::getline(in, line))
    {
        if (line.rfind("#version", 0) == 0)
        {
            version = line + "\n";
            continue;
        }
        if (std::regex_match(line, m, kUniform))
        {
            const std::string precision = m[1].str(), type = m[2].str(), name = m[3].str();
            if (IsSampler(type))
            {
                // Declarations stay where they are (inside their #if
                // branches); the name's slot is defined once, up front. A
                // sampler declared again keeps its slot.
                int known = -1;
                for (const auto& s : slots)
                    if (s.first == name)
                        known = s.second;
                const int index = known >= 0 ? known : textureSlot;
                const std::string slot = (vertex ? "VertexTexture" : "FragmentTexture") + std::to_string(index);
                // The declaration carries the slot name, for example "uniform lowp sampler2D
                // FragmentTexture0;", while a #define from the old name to the slot keeps the uses
                // in the body working.
                body += "uniform " + precision + type + " " + slot + ";\n";
                if (known < 0)
                {
                    slots.push_back({name, index});
                    samplers += "#define " + name + " " + slot + "\n";
                    textures += "SetTexture " + std::to_string(index) + " [" + name + "] " + TextureDimension(type) +
                                " " + std::to_string(index) + "\n";
                    ++textureSlot;
                }
            }
            else
            {
                // Unlike samplers, a value uniform leaves the body, also from inside an #if
                // branch. A name may appear in the block once, so a repeat is dropped. Members of
                // a block without an instance name are visible globally, so the body can go on
                // using the plain names.
                bool known = false;
                for (const Uniform& u : values)
                    known = known || u.name == name;
                if (!known)
                    values.push_back({precision, type, name});
            }
            continue;
        }
        // In a fragment stage "in" lines are varyings and fall through to the body unchanged.
        if (vertex && std::regex_match(line, m, kInput))
        {
            const std::string name = m[4].str();
            if (const char* channel = ChannelOfInput(name))
                bindings += std::string("Bind \"") + channel + "\" ATTR" + std::to_string(attribute) + "\n";
            // The location must equal the ATTR number in the Bind line; both come from the same
            // counter, which follows the order of declaration.
            body += "layout(location = " + std::to_string(attribute) + ") in " + m[2].str() + m[3].str() + " " + name +
                    ";\n";
            ++attribute;
            continue;
        }
        body += std::regex_replace(line, kMain, "void xlatMtlMain()") + "\n";
    }
    std::string block, params;
    int offset = 0;
    for (const Uniform& u : values)
    {
        int size = 0, align = 0;
        if (!Std140(u.type, size, align))
            continue;
        // Rounds up to the type's alignment. For float, vec3, float the offsets are 0, 16 and 28:
        // the vec3 moves from 4 to 16 and ends at 28, where the last float fits without a gap.
        offset = (offset + align - 1) / align * align;
        block += "    " + u.precision + u.type + " " + u.name + ";\n";
        if (u.type == "mat4")
            params += "Matrix " + std::to_string(offset) + " [" + u.name + "]\n";
        else if (u.type == "float")
            params += "Float " + std::to_string(offset) + " [" + u.name + "]\n";
        else
        {
            // For a vector type the last character is its column count: vec3 writes a trailing "
            // 3", vec4 leaves the count out.
            const int columns = u.type.back() - '0';
            params += "Vector " + std::to_string(offset) + " [" + u.name + "]" +
                      (columns != 4 ? " " + std::to_string(columns) : std::string()) + "\n";
        }
        offset += size;
    }
    // The buffer size is a multiple of 16, so a mat4 and a float, 68 bytes, give 80.
    const int total = (offset + 15) / 16 * 16;
    std::string text = version.empty() ? "#version 300 es\n" : version;
    // GLSL allows no empty block, so a stage without value uniforms gets neither the block nor,
    // below, the ConstBuffer and BindCB lines.
    if (!block.empty())
        text += std::string("layout(std140) uniform ") + (vertex ? "VertexBuffer0" : "FragmentBuffer0") + " {\n" +
                block + "};\n";
    // The defines must come before the body, since a macro takes effect from its line onwards.
    text += samplers + body;
    MetalStage stage;
    stage.program = std::string(vertex ? "metal_vs" : "metal_fs") + "\n" + text;
    stage.bindings = bindings;
    if (!block.empty())
        stage.bindings += "ConstBuffer \"$Globals\" " + std::to_string(total) + "\n" + params +
                          "BindCB \"$Globals\" 0\n";
    stage.bindings += textures;
    return stage;
}

namespace
{
std::string SubProgramText(const std::string& keywords, const MetalStage& stage)
{
    return "SubProgram \"metal \" {\n" + keywords + stage.bindings + "\"" + stage.program + "\"\n}\n";
}

// The next block named `Program "<name>"` at or after 'from'; npos for none.
size_t FindProgram(const std::string& text, const char* name, size_t from)
{
    return text.find(std::string("Program \"") + name + "\"", from);
}
} // namespace

std::string AddMetalPrograms(const std::string& shaderText)
{
    // The gles3 subprograms stay in the text, so running this on its own result adds the metal
    // ones again.
    std::string text = shaderText;
    size_t search = 0;
    for (;;)
    {
        const size_t vp = FindProgram(text, "vp", search);
        if (vp == std::string::npos)
            break;
        const size_t vpOpen = text.find('{', vp);
        const size_t vpClose = vpOpen == std::string::npos ? std::string::npos : MatchingBrace(text, vpOpen);
        if (vpClose == std::string::npos)
            break;
        // Each GLES 3 subprogram of the vertex program, in order.
        std::string vertexPrograms, fragmentPrograms;
        // Nothing is inserted during this inner loop, so sub, open, close and vpClose all refer to
        // the same state of the text.
        size_t sub = vpOpen;
        while ((sub = text.find("SubProgram \"gles3 \"", sub)) != std::string::npos && sub < vpClose)
        {
            const size_t open = text.find('{', sub);
            const size_t close = MatchingBrace(text, open);
            if (close == std::string::npos || close > vpClose)
                break;
            std::string header, source;
            size_t prefix = 0;
            // A subprogram that fails one of these tests is passed over and the walk goes on to
            // the next. The prefix length set here tells where the GLSL starts.
            if (SplitSubProgram(text.substr(open + 1, close - open - 1), header, source) &&
                source.rfind("!!GLES3", 0) == 0 && DetectGpuProgramKind(source, &prefix) != kGpuProgramUnknown &&
                source.find("#ifdef VERTEX") != std::string::npos)
            {
                const std::string glsl = source.substr(prefix);
                const std::string keywords = KeywordLines(header);
                // Both stages get the same keywords and are appended in the same order, so vertex
                // and fragment variants pair up.
                vertexPrograms += SubProgramText(keywords, TranslateStageToMetal(StageText(glsl, "VERTEX"), true));
                fragmentPrograms +=
                    SubProgramText(keywords, TranslateStageToMetal(StageText(glsl, "FRAGMENT"), false));
            }
            sub = close + 1;
        }
        if (vertexPrograms.empty())
        {
            // Moves on even when nothing was added; otherwise the next round would find this block
            // again and never end.
            search = vpClose + 1;
            continue;
        }
        text.insert(vpClose, vertexPrograms);
        // The insertion pushes the closing brace back, and the 1 steps over it. With vpClose at
        // 100 and 40 characters inserted, the brace is at 140 and afterVp is 141.
        const size_t afterVp = vpClose + vertexPrograms.size() + 1;
        const size_t fp = FindProgram(text, "fp", afterVp);
        const size_t nextVp = FindProgram(text, "vp", afterVp);
        const size_t fpOpen = fp == std::string::npos ? std::string::npos : text.find('{', fp);
        const size_t fpClose = fpOpen == std::string::npos ? std::string::npos : MatchingBrace(text, fpOpen);
        // An "fp" block belongs to this vertex program only if it comes before the next "vp";
        // otherwise it is another pass's and a new block is made right behind this one. The
        // offsets were found after the first insertion, so they are still good.
        if (fp != std::string::npos && (nextVp == std::string::npos || fp < nextVp) && fpClose != std::string::npos)
        {
            text.insert(fpClose, fragmentPrograms);
            search = fpClose + fragmentPrograms.size() + 1;
        }
        else
        {
            const std::string program = "\nProgram \"fp\" {\n" + fragmentPrograms + "}\n";
            text.insert(afterVp, program);
            search = afterVp + program.size();
        }
    }
    return text;
}
} // namespace databuild
