#pragma once
// The records a parse of shader text produces: the shader with its
// properties, subshaders and passes, the render state each pass inherits, the
// program blocks, the set of messages, and the tag table.
#include "Runtime/shaders/ShaderKeywords.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// One message of a parse (or of a later step).
struct ShaderErrorRecord
{
    std::string message;
    std::string messageDetails;
    std::string file;
    int platform = -1;
    int line = 0;
    bool warning = false;
    bool keep = false;

    bool operator<(const ShaderErrorRecord& o) const;
};

class ShaderErrors
{
public:
    void Add(const std::string& message, int line, bool warning, bool keep = false);
    bool HasErrors() const;
    void ClearForParse();
    const std::set<ShaderErrorRecord>& GetErrors() const { return m_Errors; }
    void Clear() { m_Errors.clear(); }

private:
    std::set<ShaderErrorRecord> m_Errors;
};

// A render-state setting: a literal, or a property read at draw time.
struct ShaderValue
{
    float val = 0.0f;
    int32_t ref = -1;

    ShaderValue() = default;
    ShaderValue(float v, int32_t r = -1) : val(v), ref(r) {}
    bool IsLiteral() const { return ref == -1; }
    bool operator==(const ShaderValue& o) const { return val == o.val && ref == o.ref; }
};

struct ShaderColorValue
{
    ShaderValue components[4];
    int32_t ref = -1;
    std::string refName;

    ShaderColorValue() = default;
    ShaderColorValue(float r, float g, float b, float a)
    {
        components[0] = ShaderValue(r);
        components[1] = ShaderValue(g);
        components[2] = ShaderValue(b);
        components[3] = ShaderValue(a);
    }
};

// Which mesh channel feeds each shader input (28 inputs).
struct ShaderChannelBindings
{
    int32_t targets[28];
    uint32_t targetMask = 0;
    uint32_t sourceMask = 0;

    ShaderChannelBindings()
    {
        for (int32_t& t : targets)
            t = -1;
    }
    void Bind(int source, int target)
    {
        targets[target] = source;
        targetMask |= 1u << target;
        if (source >= 0)
            sourceMask |= 1u << source;
    }
};
// "VERTEX" 0 ... "TANGENT" 7 (any case); -1 otherwise.
int ShaderSourceChannelFromName(const char* name);

struct ParserStencilSide
{
    ShaderValue pass{0}, fail{0}, zfail{0}, comp{8};
};

namespace Prismel
{
typedef std::map<int, int> TagMap;

struct ParserShaderState
{
    std::string name;
    ShaderValue zTest{4};
    ShaderValue zWrite{1};
    int alphaTest = 0;
    ShaderValue alphaTestRef{0};
    ShaderValue shininess{0};
    ShaderValue cull{2};
    ShaderValue offsetFactor{0};
    ShaderValue offsetUnits{0};
    bool lighting = false;
    ShaderValue alphaToMask{0};
    ShaderValue srcBlend{1}, destBlend{0}, srcBlendAlpha{1}, destBlendAlpha{0};
    ShaderValue blendOp{0}, blendOpAlpha{0};
    ShaderValue colorMask{15};
    ShaderColorValue constantColor{0, 0, 0, 1.1f};
    ShaderColorValue diffuse{0, 0, 0, 1}, ambient{0, 0, 0, 1}, specular{0, 0, 0, 1}, emission{0, 0, 0, 1};
    bool separateSpecular = false;
    ParserStencilSide stencil[3]; // both, front, back
    ShaderValue stencilReadMask{255}, stencilWriteMask{255}, stencilRef{0};
    ShaderValue fogStart, fogEnd, fogDensity;
    ShaderColorValue fogColor;
    int fogMode = -1;
    int gpuProgramID = -1;
    int colorMaterial = 0;
    ShaderChannelBindings channels;
    TagMap tags;
    int lod = 0;

    // The root defaults (the fog values read the global fog properties).
    static ParserShaderState MakeRoot();
};

struct ParserTextureStage
{
    int texture = -1;
    uint32_t colorCombiner = 0x1010000;
    uint32_t alphaCombiner = 0x1050004;
    ShaderColorValue constantColor{0, 0, 0, 0};
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

struct ParserValueParam
{
    std::string name;
    int baseType = 0;
    int index = 0;
    int columns = 1;
};
struct ParserMatrixParam
{
    std::string name;
    int baseType = 0;
    int index = 0;
    int rows = 4;
};
struct ParserTextureParam
{
    std::string name;
    int index = 0;
    int samplerIndex = 0;
    int dimension = 2;
};
struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserValueParam> valueParams;
    int size = 0;
};

struct ParserSubProgram
{
    std::string source;
    ShaderChannelBindings bindings;
    ShaderKeywordSet keywords;
    std::vector<ParserValueParam> valueParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserTextureParam> textureParams;
    std::vector<std::pair<std::string, int>> buffers;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<std::pair<std::string, int>> constantBufferBindings;
};

struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

struct ParserBasePass
{
    explicit ParserBasePass(int k) : kind(k) {}
    virtual ~ParserBasePass() = default;
    int kind;
    std::string name;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kParserPassNormal) {}
    ParserShaderState state;
    std::vector<ParserTextureStage> textureStages;
    std::unique_ptr<ParserProgram> programs[6];
};

struct ParserUsePass : ParserBasePass
{
    ParserUsePass() : ParserBasePass(kParserPassUse) {}
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    std::string textureName;
    TagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    TagMap tags;
    int lod = 0;
};

enum ParserPropertyType
{
    kParserPropertyColor = 0,
    kParserPropertyVector = 1,
    kParserPropertyFloat = 2,
    kParserPropertyRange = 3,
    kParserPropertyTexture = 4,
};

enum ParserPropertyFlags
{
    kPropertyFlagHideInInspector = 1 << 0,
    kPropertyFlagPerRendererData = 1 << 1,
    kPropertyFlagNoScaleOffset = 1 << 2,
    kPropertyFlagNormal = 1 << 3,
    kPropertyFlagHDR = 1 << 4,
    kPropertyFlagGamma = 1 << 5,
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int type = 0;
    int flags = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    std::string defaultTextureName;
    int textureDimension = 5;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

// Fixed tag IDs.
enum ShaderTagID
{
    kTagLightMode = 0,
    kTagShadowCaster = 1,
    kTagShadowCollector = 2,
    kTagVertex = 3,
    kTagVertexLM = 4,
    kTagVertexLMRGBM = 5,
    kTagTrue = 6,
    kTagQueue = 7,
    kTagRequireOptions = 8,
    kTagForceNoShadowCasting = 9,
    kTagIgnoreProjector = 10,
    kTagShadowSupport = 11,
};

// Tag texts interned to IDs, case-insensitively; safe across threads.
int GetShaderTagID(const std::string& text);
// "<unknown tag>" when no text has the ID.
std::string GetShaderTagName(int id);

// Parses one shader text; null when the text does not parse (messages go to
// errors). rendererType selects the API of the kept subprograms.
std::unique_ptr<ParserShader> ParseShaderText(const char* text, size_t length, int rendererType, ShaderErrors& errors);
// The name the most recent parse recorded.
std::string& CurrentParsedShaderName();

// Language start-up: the keyword registry and the tag table.
void InitializeShaderLanguage();
void CleanupShaderLanguage();
} // namespace Prismel
