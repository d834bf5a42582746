/*
 * Turns shader source text into tokens for a parser, one NextToken call at a time, between
 * BeginText and EndText. NextToken wraps Scan, which skips blanks, comments and directives, then
 * measures what stands at m_Pos and hands words to ScanWord. The same word can mean different
 * things in different blocks, so m_Mode picks the tables ScanWord searches, and a matched word may
 * switch the mode for what follows. NextToken also watches short token sequences to leave modes
 * that no single word closes. Strings in token values belong to m_Texts and live until EndText.
 * The end of the text, or a failure that stops scanning, sets m_Ended, after which Scan gives 0.
 */
#include "Runtime/shaders/internal/ShaderScanner.h"

#include "Runtime/shaders/ShaderParserTypes.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Prismel
{
namespace
{
enum : int
{
    // Marks a word that leaves the mode alone. ScanWord tests for it before storing modeAfter, so
    // -1 never reaches m_Mode.
    kStay = -1,
};

// One table entry: the spelling, the token returned for it, the number put in value.i and the mode
// for the text after it.
struct Word
{
    const char* text;
    int token;
    int value;
    int modeAfter;
};

// Searched in the modes GeneralActive names, after the mode's own table. Entries ending in
// kScanInitial also cancel a mode still waiting for its word, such as kScanComparison after a
// ZTest. Two spellings may share a token, as On and True do.
const Word kGeneralWords[] = {
    {"Shader", kTokShader, 0, kStay},
    {"Properties", kTokProperties, 0, kStay},
    {"Range", kTokRange, 0, kStay},
    {"Category", kTokCategory, 0, kStay},
    {"SubShader", kTokSubShader, 0, kStay},
    {"Pass", kTokPass, 0, kScanInitial},
    {"UsePass", kTokUsePass, 0, kScanInitial},
    {"GrabPass", kTokGrabPass, 0, kScanInitial},
    {"Fallback", kTokFallback, 0, kStay},
    {"Dependency", kTokDependency, 0, kStay},
    {"CustomEditor", kTokCustomEditor, 0, kStay},
    {"Tags", kTokTags, 0, kStay},
    {"LOD", kTokLOD, 0, kStay},
    {"Name", kTokName, 0, kStay},
    {"On", kTokOn, 0, kStay},
    {"True", kTokOn, 0, kStay},
    {"Off", kTokOff, 0, kStay},
    {"False", kTokOff, 0, kStay},
    {"Cull", kTokCull, 0, kStay},
    {"Front", kTok_CULL_MODE, 1, kStay},
    {"Back", kTok_CULL_MODE, 2, kStay},
    {"ZWrite", kTokZWrite, 0, kStay},
    {"ZTest", kTokZTest, 0, kScanComparison},
    {"AlphaTest", kTokAlphaTest, 0, kScanComparison},
    {"AlphaToMask", kTokAlphaToMask, 0, kStay},
    {"Offset", kTokOffset, 0, kStay},
    {"Blend", kTokBlend, 0, kScanInitial},
    {"BlendOp", kTokBlendOp, 0, kScanInitial},
    {"ColorMask", kTokColorMask, 0, kScanColorMask},
    {"Stencil", kTokStencil, 0, kScanStencil},
    {"Fog", kTokFog, 0, kScanFog},
    {"Lighting", kTokLighting, 0, kStay},
    {"SeparateSpecular", kTokSeparateSpecular, 0, kStay},
    {"Material", kTokMaterial, 0, kStay},
    {"Ambient", kTokAmbient, 0, kStay},
    {"Diffuse", kTokDiffuse, 0, kStay},
    {"Specular", kTokSpecular, 0, kStay},
    {"Emission", kTokEmission, 0, kStay},
    {"Shininess", kTokShininess, 0, kStay},
    {"Color", kTokColor, 0, kStay},
    {"ColorMaterial", kTokColorMaterial, 0, kScanColorMaterial},
    {"BindChannels", kTokBindChannels, 0, kStay},
    {"Bind", kTokBind, 0, kScanBind},
    {"Program", kTokProgram, 0, kScanInitial},
    {"SubProgram", kTokSubProgram, 0, kScanInitial},
    {"GpuProgramID", kTokGpuProgramID, 0, kStay},
    // Blend factors; the constant-colour ones read as One and Zero.
    {"Zero", kTok_BLEND_FACTOR, 0, kStay},
    {"One", kTok_BLEND_FACTOR, 1, kStay},
    {"DstColor", kTok_BLEND_FACTOR, 2, kStay},
    {"SrcColor", kTok_BLEND_FACTOR, 3, kStay},
    {"OneMinusDstColor", kTok_BLEND_FACTOR, 4, kStay},
    {"SrcAlpha", kTok_BLEND_FACTOR, 5, kStay},
    {"OneMinusSrcColor", kTok_BLEND_FACTOR, 6, kStay},
    {"DstAlpha", kTok_BLEND_FACTOR, 7, kStay},
    {"OneMinusDstAlpha", kTok_BLEND_FACTOR, 8, kStay},
    {"SrcAlphaSaturate", kTok_BLEND_FACTOR, 9, kStay},
    {"OneMinusSrcAlpha", kTok_BLEND_FACTOR, 10, kStay},
    {"ConstantColor", kTok_BLEND_FACTOR, 1, kStay},
    {"OneMinusConstantColor", kTok_BLEND_FACTOR, 0, kStay},
    {"ConstantAlpha", kTok_BLEND_FACTOR, 1, kStay},
    {"OneMinusConstantAlpha", kTok_BLEND_FACTOR, 0, kStay},
};

// The position in this array is the value of the kTok_BLEND_OP token: Add is 0, RevSub 2, Multiply
// 21. Inserting or reordering names therefore changes what the parser receives.
const char* const kBlendOps[] = {"Add", "Sub", "RevSub", "Min", "Max", "LogicalClear", "LogicalSet", "LogicalCopy",
                                 "LogicalCopyInverted", "LogicalNoop", "LogicalInvert", "LogicalAnd", "LogicalNand",
                                 "LogicalOr", "LogicalNor", "LogicalXor", "LogicalEquiv", "LogicalAndReverse",
                                 "LogicalAndInverted", "LogicalOrReverse", "LogicalOrInverted", "Multiply", "Screen",
                                 "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn", "HardLight", "SoftLight",
                                 "Difference", "Exclusion", "HSLHue", "HSLSaturation", "HSLColor", "HSLLuminosity"};

// Searched last, in initial and texture mode. A dimension word switches to texture mode so that a
// block after a texture property reads kTextureWords; NextToken undoes the switch where no such
// block follows. Rect shares code 2 with 2D, and Int reads as Float.
const Word kTextureProgramWords[] = {
    {"SetTexture", kTokSetTexture, 0, kScanTexture},
    {"2D", kTok_TEXTURE_DIMENSION, 2, kScanTexture},
    {"Rect", kTok_TEXTURE_DIMENSION, 2, kScanTexture},
    {"3D", kTok_TEXTURE_DIMENSION, 3, kScanTexture},
    {"Cube", kTok_TEXTURE_DIMENSION, 4, kScanTexture},
    {"Any", kTok_TEXTURE_DIMENSION, 5, kScanTexture},
    {"Float", kTokFloat, 0, kStay},
    {"Int", kTokFloat, 0, kStay},
    {"Vector", kTokVector, 0, kStay},
    {"Matrix", kTokMatrix, 0, kStay},
    {"MatrixHalf", kTokMatrixHalf, 0, kStay},
    {"VectorInt", kTokVectorInt, 0, kStay},
    {"ScalarInt", kTokScalarInt, 0, kStay},
    {"VectorBool", kTokVectorBool, 0, kStay},
    {"ScalarBool", kTokScalarBool, 0, kStay},
    {"VectorHalf", kTokVectorHalf, 0, kStay},
    {"ScalarHalf", kTokScalarHalf, 0, kStay},
    {"VectorShort", kTokVectorShort, 0, kStay},
    {"ScalarShort", kTokScalarShort, 0, kStay},
    {"Keywords", kTokKeywords, 0, kStay},
    {"ConstBuffer", kTokConstBuffer, 0, kStay},
    {"BindCB", kTokBindCB, 0, kStay},
    {"SetBuffer", kTokSetBuffer, 0, kStay},
};

// Words inside a texture block, which win over the other tables. One is a combiner token here but
// a blend factor in initial mode, and Bind keeps texture mode instead of entering kScanBind. The
// four source values stay below 4 because ScanWord adds 4 for the alpha form.
const Word kTextureWords[] = {
    {"ConstantColor", kTokConstantColor, 0, kStay},
    {"Combine", kTokCombine, 0, kStay},
    {"Previous", kTok_COMBINER_SOURCE, 0, kStay},
    {"Texture", kTok_COMBINER_SOURCE, 1, kStay},
    {"Constant", kTok_COMBINER_SOURCE, 2, kStay},
    {"Primary", kTok_COMBINER_SOURCE, 3, kStay},
    {"One", kTokOne, 0, kStay},
    {"Double", kTokDouble, 0, kStay},
    {"Quad", kTokQuad, 0, kStay},
    {"Lerp", kTokLerp, 0, kStay},
    {"Dot3", kTokDot3, 0, kStay},
    {"Dot3rgba", kTokDot3rgba, 0, kStay},
    {"LightmapMode", kTokLightmapMode, 0, kStay},
    {"TexGen", kTokTexGen, 0, kScanTexGen},
    {"Bind", kTokBind, 0, kStay},
};

// Each word returns to texture mode, since TexGen is only recognised there. All carry value 0, so
// the token alone does not tell them apart.
const Word kTexGenWords[] = {
    {"SphereMap", kTok_TEXGEN_MODE, 0, kScanTexture},   {"EyeLinear", kTok_TEXGEN_MODE, 0, kScanTexture},
    {"CubeReflect", kTok_TEXGEN_MODE, 0, kScanTexture}, {"CubeNormal", kTok_TEXGEN_MODE, 0, kScanTexture},
    {"ObjectLinear", kTok_TEXGEN_MODE, 0, kScanTexture},
};

// ZTest and AlphaTest take a single comparison, so each word here ends the mode at once. The codes
// must match those in kStencilWords, as both tables produce kTok_COMPARISON.
const Word kComparisonWords[] = {
    {"Never", kTok_COMPARISON, 1, kScanInitial},   {"Less", kTok_COMPARISON, 2, kScanInitial},
    {"Equal", kTok_COMPARISON, 3, kScanInitial},   {"LEqual", kTok_COMPARISON, 4, kScanInitial},
    {"Greater", kTok_COMPARISON, 5, kScanInitial}, {"NotEqual", kTok_COMPARISON, 6, kScanInitial},
    {"GEqual", kTok_COMPARISON, 7, kScanInitial},  {"Always", kTok_COMPARISON, 8, kScanInitial},
};

// In fog mode no other table is searched, so a word not listed here is an identifier. Off gives a
// fog mode of 0 rather than kTokOff, and Global gives -1. The mode lasts until the closing brace.
const Word kFogWords[] = {
    {"Color", kTokColor, 0, kStay},       {"Mode", kTokMode, 0, kStay},         {"Density", kTokDensity, 0, kStay},
    {"Range", kTokRange, 0, kStay},       {"Off", kTok_FOG_MODE, 0, kStay},     {"Linear", kTok_FOG_MODE, 1, kStay},
    {"Exp", kTok_FOG_MODE, 2, kStay},     {"Exp2", kTok_FOG_MODE, 3, kStay},    {"Global", kTok_FOG_MODE, -1, kStay},
};

// Entries keep the mode because a stencil block holds several commands; the closing brace ends it.
// Pass maps to kTokStencilPass and Zero to stencil operation 1, where the general table has a
// shader pass and blend factor 0.
const Word kStencilWords[] = {
    {"Ref", kTokRef, 0, kStay},
    {"ReadMask", kTokReadMask, 0, kStay},
    {"WriteMask", kTokWriteMask, 0, kStay},
    {"Comp", kTokComp, 0, kStay},
    {"CompFront", kTokCompFront, 0, kStay},
    {"CompBack", kTokCompBack, 0, kStay},
    {"Pass", kTokStencilPass, 0, kStay},
    {"Fail", kTokStencilFail, 0, kStay},
    {"ZFail", kTokStencilZFail, 0, kStay},
    {"PassFront", kTokPassFront, 0, kStay},
    {"FailFront", kTokFailFront, 0, kStay},
    {"ZFailFront", kTokZFailFront, 0, kStay},
    {"PassBack", kTokPassBack, 0, kStay},
    {"FailBack", kTokFailBack, 0, kStay},
    {"ZFailBack", kTokZFailBack, 0, kStay},
    {"Never", kTok_COMPARISON, 1, kStay},
    {"Less", kTok_COMPARISON, 2, kStay},
    {"Equal", kTok_COMPARISON, 3, kStay},
    {"LEqual", kTok_COMPARISON, 4, kStay},
    {"Greater", kTok_COMPARISON, 5, kStay},
    {"NotEqual", kTok_COMPARISON, 6, kStay},
    {"GEqual", kTok_COMPARISON, 7, kStay},
    {"Always", kTok_COMPARISON, 8, kStay},
    {"Keep", kTok_STENCIL_OP, 0, kStay},
    {"Zero", kTok_STENCIL_OP, 1, kStay},
    {"Replace", kTok_STENCIL_OP, 2, kStay},
    {"IncrSat", kTok_STENCIL_OP, 3, kStay},
    {"DecrSat", kTok_STENCIL_OP, 4, kStay},
    {"Invert", kTok_STENCIL_OP, 5, kStay},
    {"IncrWrap", kTok_STENCIL_OP, 6, kStay},
    {"DecrWrap", kTok_STENCIL_OP, 7, kStay},
};

bool IsIdentStart(unsigned char c)
{
    // '#' counts as a letter so that "#LINE", "#error" and "#warning" arrive in Scan as one run.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}
bool IsIdentChar(unsigned char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The bits of a color mask word: R 8, G 4, B 2, A 1.
int ColorMaskBits(const char* p, size_t length)
{
    // Letters may repeat or come in any order: "RGB" gives 8 + 4 + 2 = 14. A '0' adds no bits, so
    // "0" gives an empty mask.
    int mask = 0;
    for (size_t i = 0; i < length; ++i)
    {
        switch (p[i])
        {
            case 'R': case 'r': mask |= 8; break;
            case 'G': case 'g': mask |= 4; break;
            case 'B': case 'b': mask |= 2; break;
            case 'A': case 'a': mask |= 1; break;
            default: break;
        }
    }
    return mask;
}

bool IsMaskChar(unsigned char c)
{
    switch (c)
    {
        case 'R': case 'G': case 'B': case 'A': case 'r': case 'g': case 'b': case 'a': case '0':
            return true;
        default:
            return false;
    }
}

bool WordIs(const char* p, size_t length, const char* word)
{
    // The length test comes first because p is not terminated at the word's end. It also keeps
    // "SrcAlpha" from matching "SrcAlphaSaturate".
    return std::strlen(word) == length && strncasecmp(p, word, length) == 0;
}

// Returns the first match, ignoring case, or null. The pointer refers to a static table and stays
// valid.
template <size_t N> const Word* FindWord(const Word (&table)[N], const char* p, size_t length)
{
    for (const Word& w : table)
        if (WordIs(p, length, w.text))
            return &w;
    return nullptr;
}

// Fog, stencil and texture modes are left out on purpose: their blocks reuse general words such as
// Pass, Color or One with other meanings.
bool GeneralActive(int mode)
{
    return mode == kScanInitial || mode == kScanTexGen || mode == kScanBind || mode == kScanComparison ||
           mode == kScanColorMask;
}
bool TextureProgramActive(int mode)
{
    return mode == kScanInitial || mode == kScanTexture;
}

// Length of a number at p (0: none).
size_t NumberLength(const char* p)
{
    // Accepts an optional minus, digits and an optional fraction: "-1.25" gives 5, "1." gives 2,
    // ".5" gives 2 and a lone "-" gives 0. There is no exponent or plus sign, so "1e3" is the
    // number 1 followed by the word "e3". The zero byte after the text stops the loops, so no end
    // position is needed.
    size_t i = 0;
    if (p[i] == '-')
        ++i;
    const size_t start = i;
    if (IsDigit(static_cast<unsigned char>(p[i])))
    {
        while (IsDigit(static_cast<unsigned char>(p[i])))
            ++i;
        if (p[i] == '.')
        {
            ++i;
            while (IsDigit(static_cast<unsigned char>(p[i])))
                ++i;
        }
        return i;
    }
    if (p[i] == '.' && IsDigit(static_cast<unsigned char>(p[i + 1])))
    {
        ++i;
        while (IsDigit(static_cast<unsigned char>(p[i])))
            ++i;
        return i;
    }
    (void)start;
    return 0;
}

// Expects a length from NumberLength, at least 1. Reading the digits by hand keeps the decimal
// point independent of the C locale. For "-1.25" the value grows from 1 to 1.2 to 1.25 and is
// negated at the end.
float NumberValue(const char* p, size_t length)
{
    size_t i = 0;
    bool negative = false;
    if (p[i] == '-')
    {
        negative = true;
        ++i;
    }
    double value = 0.0;
    while (i < length && IsDigit(static_cast<unsigned char>(p[i])))
        value = value * 10.0 + (p[i++] - '0');
    if (i < length && p[i] == '.')
    {
        ++i;
        double weight = 0.1;
        while (i < length && IsDigit(static_cast<unsigned char>(p[i])))
        {
            value += (p[i++] - '0') * weight;
            weight *= 0.1;
        }
    }
    return static_cast<float>(negative ? -value : value);
}

// Length of a property reference at p (p[0] == '['), 0 when none.
size_t PropertyRefLength(const char* p)
{
    // The name must start with a letter, '_' or '#'; later characters may also be digits, blanks,
    // brackets, commas and dots, so "[Enum(A, B)]" is one reference. A line break or the
    // terminating zero gives 0. The result counts both brackets: "[_Color]" gives 8.
    if (!IsIdentStart(static_cast<unsigned char>(p[1])))
        return 0;
    size_t i = 2;
    for (;;)
    {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (IsIdentChar(c) || c == ' ' || c == '(' || c == ')' || c == ',' || c == '.')
            ++i;
        else if (c == ']')
            return i + 1;
        else
            return 0;
    }
}
} // namespace

void Scanner::BeginText(const char* text, size_t length, ShaderErrors* errors)
{
    // The text is copied, so the caller's buffer is not needed afterwards. The two zero bytes let
    // the scanner look one character ahead and run the measuring helpers at the very end without
    // bounds tests; m_End leaves them out.
    m_Buffer.assign(text, text + length);
    m_Buffer.push_back('\0');
    m_Buffer.push_back('\0');
    m_Pos = 0;
    m_End = length;
    m_Mode = kScanInitial;
    m_Line = 1;
    m_Ended = false;
    m_Errors = errors;
    m_TexturePropertyStep = 0;
    m_ProgramTextureStep = 0;
}

// Frees every string handed out in a token, so the parser must have copied what it keeps before
// calling this.
void Scanner::EndText()
{
    m_Buffer.clear();
    m_Buffer.shrink_to_fit();
    m_Texts.clear();
    m_Pos = m_End = 0;
    m_Mode = kScanInitial;
    m_Line = 1;
    m_Errors = nullptr;
}

void Scanner::ReportParseError(const char* text)
{
    // Without an error sink the message is dropped and scanning goes on the same way.
    if (m_Errors != nullptr)
        m_Errors->Add(std::string("Parse error: ") + text, m_Line, false);
}

char* Scanner::CopyText(const char* begin, size_t length)
{
    // Growing m_Texts moves only the owning pointers, not the characters, so strings returned
    // earlier stay valid. The source need not be terminated, and a length of 0 gives an empty
    // string.
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), begin, length);
    copy[length] = '\0';
    char* result = copy.get();
    m_Texts.push_back(std::move(copy));
    return result;
}

// Expects m_Pos on a line break. CR LF and LF CR count as one line, while two line feeds take two
// calls and count as two.
void Scanner::CountLineBreak()
{
    const char c = m_Buffer[m_Pos];
    const char next = m_Buffer[m_Pos + 1];
    if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))
        m_Pos += 2;
    else
        m_Pos += 1;
    AdvanceLine();
}

bool Scanner::SkipBlockComment()
{
    // m_Pos is just after "/*". The byte after "/" and the one after a run of
    // "*" are taken without a look, line feeds among them.
    const char* b = m_Buffer.data();
    int depth = 1;
    auto afterSlash = [&]
    {
        if (m_Pos < m_End && b[m_Pos++] == '*')
            ++depth;
    };
    for (;;)
    {
        if (m_Pos >= m_End)
        {
            ReportParseError("Block comment not closed (EOF in comment)");
            return false;
        }
        const char c = b[m_Pos++];
        if (c == '\n')
            AdvanceLine();
        else if (c == '\r')
        {
            AdvanceLine();
            // The byte after a carriage return is consumed here, so CR LF is one line and CR CR is
            // two.
            if (m_Pos < m_End)
            {
                if (b[m_Pos] == '\r')
                    AdvanceLine();
                ++m_Pos;
            }
        }
        else if (c == '*')
        {
            while (m_Pos < m_End && b[m_Pos] == '*')
                ++m_Pos;
            // Going back to the top of the loop reports the unclosed comment in one place.
            if (m_Pos >= m_End)
                continue;
            if (b[m_Pos++] == '/')
            {
                if (--depth == 0)
                    return true;
                // Continue as after a '/': a '*' opens a level again.
                afterSlash();
            }
        }
        else if (c == '/')
            afterSlash();
    }
}

bool Scanner::ReadLineDirective()
{
    const char* b = m_Buffer.data();
    unsigned long long value = 0;
    int digits = 0;
    for (;;)
    {
        if (m_Pos >= m_End)
        {
            ReportParseError("EOF in #LINE directive");
            return false;
        }
        const char c = b[m_Pos++];
        if (c == ' ' || c == '\t')
            continue;
        if (IsDigit(static_cast<unsigned char>(c)) && digits < 255)
        {
            // Digits beyond this bound are still consumed but no longer added. The value can reach
            // at most 9999999999, which cannot overflow and is clamped to the int maximum below.
            if (value < 1000000000ull)
                value = value * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            continue;
        }
        break;
    }
    m_Line = static_cast<int>(value > 2147483647ull ? 2147483647ull : value);
    return true;
}

// Adds the rest of the line to the errors, as an error or a warning, and scanning continues in
// both cases. An empty message, or one cut off by the end of the text, is itself a parse error and
// returns false.
bool Scanner::ReadMessageDirective(bool error)
{
    const char* b = m_Buffer.data();
    const char* failure = error ? "#error not terminated" : "#warning not terminated";
    while (m_Pos < m_End && (b[m_Pos] == ' ' || b[m_Pos] == '\t'))
        ++m_Pos;
    if (m_Pos >= m_End || b[m_Pos] == '\n' || b[m_Pos] == '\r')
    {
        ReportParseError(failure);
        return false;
    }
    const size_t start = m_Pos;
    while (m_Pos < m_End && b[m_Pos] != '\n' && b[m_Pos] != '\r')
        ++m_Pos;
    if (m_Pos >= m_End)
    {
        ReportParseError(failure);
        return false;
    }
    if (m_Errors != nullptr)
        m_Errors->Add(std::string(b + start, m_Pos - start), m_Line, !error);
    ++m_Pos; // the line break, not counted
    return true;
}

// Classifies the run characters at m_Pos and moves past them. The mode's own table is tried first,
// then the general words and blend operations, then the texture and program words. A word found in
// none of them becomes an identifier, copied with its case kept.
int Scanner::ScanWord(TokenValue& value, size_t run)
{
    const char* p = m_Buffer.data() + m_Pos;
    const Word* w = nullptr;
    size_t length = run;
    switch (m_Mode)
    {
        case kScanTexture:
            w = FindWord(kTextureWords, p, run);
            if (w != nullptr && w->token == kTok_COMBINER_SOURCE && p[run] == ' ' && strncasecmp(p + run + 1, "alpha", 5) == 0)
            {
                // "texture alpha" is one token: value 1 + 4 = 5, and the position moves over the
                // word, the blank and the five letters.
                value.i = w->value + 4;
                m_Pos += run + 6;
                return kTok_COMBINER_SOURCE;
            }
            break;
        case kScanTexGen:
            w = FindWord(kTexGenWords, p, run);
            break;
        case kScanFog:
            w = FindWord(kFogWords, p, run);
            break;
        case kScanStencil:
            w = FindWord(kStencilWords, p, run);
            break;
        case kScanComparison:
            w = FindWord(kComparisonWords, p, run);
            break;
        case kScanBind:
        {
            // Tried before the general words, so "color" is a channel here and not kTokColor. Any
            // other word falls through to the general table and leaves the mode waiting.
            static const char* const kChannels[] = {"vertex", "color", "color0", "normal", "texcoord"};
            static const int kChannelCodes[] = {0, 1, 1, 2, 3};
            for (int i = 0; i < 5; ++i)
                if (WordIs(p, run, kChannels[i]))
                {
                    value.i = kChannelCodes[i];
                    m_Pos += run;
                    m_Mode = kScanInitial;
                    return kTok_CHANNEL;
                }
            char name[16];
            for (int i = 0; i < 8; ++i)
            {
                std::snprintf(name, sizeof(name), "texcoord%d", i);
                if (WordIs(p, run, name))
                {
                    // The numbered names follow the plain ones: texcoord0 to texcoord7 give 4 to
                    // 11, and attr0 to attr15 give 12 to 27. Plain "texcoord" is 3, distinct from
                    // texcoord0.
                    value.i = 4 + i;
                    m_Pos += run;
                    m_Mode = kScanInitial;
                    return kTok_CHANNEL;
                }
            }
            for (int i = 0; i < 16; ++i)
            {
                std::snprintf(name, sizeof(name), "attr%d", i);
                if (WordIs(p, run, name))
                {
                    value.i = 12 + i;
                    m_Pos += run;
                    m_Mode = kScanInitial;
                    return kTok_CHANNEL;
                }
            }
            break;
        }
        default:
            break;
    }
    if (w == nullptr && GeneralActive(m_Mode))
    {
        // Blend operations are tried only when no general word matches. They leave m_Mode as it
        // is.
        w = FindWord(kGeneralWords, p, run);
        if (w == nullptr)
            for (int i = 0; i < static_cast<int>(sizeof(kBlendOps) / sizeof(kBlendOps[0])); ++i)
                if (WordIs(p, run, kBlendOps[i]))
                {
                    value.i = i;
                    m_Pos += run;
                    return kTok_BLEND_OP;
                }
    }
    if (w == nullptr && TextureProgramActive(m_Mode))
        w = FindWord(kTextureProgramWords, p, run);
    m_Pos += length;
    if (w == nullptr)
    {
        value.s = CopyText(p, run);
        return kTok_IDENTIFIER;
    }
    value.i = w->value;
    if (w->modeAfter != kStay)
        m_Mode = w->modeAfter;
    return w->token;
}

// Scan with a memory of the last few tokens. m_TexturePropertyStep follows a texture property from
// its dimension to its default string, and m_ProgramTextureStep follows SetTexture up to its
// dimension. A token that breaks the sequence resets its counter.
int Scanner::NextToken(TokenValue& value)
{
    if (m_TexturePropertyStep == 4)
    {
        // Rescan in initial mode unless the options block follows.
        const size_t savedPos = m_Pos;
        const int savedLine = m_Line;
        const size_t savedTexts = m_Texts.size();
        // Cleared before the look ahead, so the rescan below runs as an ordinary call.
        m_TexturePropertyStep = 0;
        const int token = Scan(value);
        // For a property ending in = "white" {, the brace is returned with texture mode still on,
        // so the block's words are read from the texture table.
        if (token == '{' || m_Ended)
            return token;
        // The token was read in texture mode, where a word may have another meaning. Its string
        // copies, position and line count are all undone, so the second reading neither keeps
        // spare strings nor counts a line break twice.
        m_Texts.resize(savedTexts);
        m_Pos = savedPos;
        m_Line = savedLine;
        m_Mode = kScanInitial;
    }
    // Kept because Scan may change the mode. A dimension read in initial mode belongs to a
    // property; one read in texture mode belongs to a SetTexture item and must not start the
    // property sequence.
    const int modeBefore = m_Mode;
    const int token = Scan(value);
    // "ZTest On", "AlphaTest [_Mode] ..." and "ColorMask Off" end their command
    // without a word of the mode: back to initial mode.
    if (modeBefore == kScanComparison && (token == kTokOn || token == kTokOff || token == kTok_PROPERTY_REF))
        m_Mode = kScanInitial;
    else if (modeBefore == kScanColorMask && (token == kTokOff || token == kTok_PROPERTY_REF))
        m_Mode = kScanInitial;
    // Track a texture property "( ... , <dimension> ) = <default>".
    if (token == kTok_TEXTURE_DIMENSION && modeBefore == kScanInitial)
        m_TexturePropertyStep = 1;
    else if (m_TexturePropertyStep == 1 && token == ')')
        m_TexturePropertyStep = 2;
    else if (m_TexturePropertyStep == 2 && token == '=')
        m_TexturePropertyStep = 3;
    else if (m_TexturePropertyStep == 3 && token == kTok_STRING)
        m_TexturePropertyStep = 4;
    else
        m_TexturePropertyStep = 0;
    // A program's texture item leaves texture mode after its dimension.
    if (token == kTokSetTexture)
        m_ProgramTextureStep = 1;
    else if (m_ProgramTextureStep == 1 && token == kTok_NUMBER)
        m_ProgramTextureStep = 1;
    else if (m_ProgramTextureStep == 1 && token == kTok_PROPERTY_REF)
        m_ProgramTextureStep = 2;
    else if (m_ProgramTextureStep == 2 && token == kTok_TEXTURE_DIMENSION)
    {
        // For "SetTexture 0 [_MainTex] 2D" the step goes 1, 1, 2 and ends here, so the following
        // lines read general words again. When a brace follows the reference instead, texture mode
        // lasts until the closing brace.
        m_ProgramTextureStep = 0;
        m_Mode = kScanInitial;
    }
    else
        m_ProgramTextureStep = 0;
    return token;
}

// Color material mode reads only its two words: anything else up to one of
// them is skipped, comments and all, so it scans on its own.
int Scanner::ScanColorMaterial(TokenValue& value)
{
    // The comparison is made at each position, not only at word starts, and ignores case. If
    // neither word occurs in the rest of the text, the scan ends there.
    const char* b = m_Buffer.data();
    while (m_Pos < m_End && b[m_Pos] != '\0')
    {
        const char* p = b + m_Pos;
        if (strncasecmp(p, "Emission", 8) == 0)
        {
            m_Pos += 8;
            m_Mode = kScanInitial;
            value.i = 1;
            return kTok_COLOR_MATERIAL_MODE;
        }
        if (strncasecmp(p, "AmbientAndDiffuse", 17) == 0)
        {
            m_Pos += 17;
            m_Mode = kScanInitial;
            value.i = 2;
            return kTok_COLOR_MATERIAL_MODE;
        }
        if (*p == '\n' || *p == '\r')
            CountLineBreak();
        else
            ++m_Pos;
    }
    m_Ended = true;
    return 0;
}

// A quoted string, which may span lines; a quote that is never closed is a
// token of its own.
int Scanner::ScanString(TokenValue& value)
{
    const char* b = m_Buffer.data();
    size_t end = m_Pos + 1;
    while (end < m_End && b[end] != '"')
        ++end;
    if (end < m_End)
    {
        // The position jumps past the whole string, so line feeds inside it must be counted here
        // to keep later error lines right. There are no escapes: the next quote ends the string,
        // and "" gives an empty one.
        for (size_t i = m_Pos + 1; i < end; ++i)
            if (b[i] == '\n')
                AdvanceLine();
        value.s = CopyText(b + m_Pos + 1, end - m_Pos - 1);
        m_Pos = end + 1;
        return kTok_STRING;
    }
    ++m_Pos;
    value.i = '"';
    return '"';
}

// Returns 0 at the end of the text, a token code, or the character itself for punctuation. Blanks,
// comments and directives loop back without returning.
int Scanner::Scan(TokenValue& value)
{
    value.i = 0;
    value.s = nullptr;
    if (m_Ended)
        return 0;
    // Nothing inside the loop enters that mode without returning.
    if (m_Mode == kScanColorMaterial)
        return ScanColorMaterial(value);
    const char* b = m_Buffer.data();
    for (;;)
    {
        // A zero byte inside the text ends it as well.
        if (m_Pos >= m_End || b[m_Pos] == '\0')
        {
            m_Ended = true;
            return 0;
        }
        const unsigned char c = static_cast<unsigned char>(b[m_Pos]);
        if (c == ' ' || c == '\t')
        {
            ++m_Pos;
            continue;
        }
        if (c == '\n' || c == '\r')
        {
            CountLineBreak();
            continue;
        }
        if (c == '/' && b[m_Pos + 1] == '/')
        {
            // Stops in front of the line break, which the next round counts.
            while (m_Pos < m_End && b[m_Pos] != '\n' && b[m_Pos] != '\r')
                ++m_Pos;
            continue;
        }
        if (c == '/' && b[m_Pos + 1] == '*')
        {
            m_Pos += 2;
            if (!SkipBlockComment())
            {
                m_Ended = true;
                return 0;
            }
            continue;
        }
        if (c >= 0x80)
        {
            // The grammar has no token for it: the text ends here, so a byte
            // after the closing "}" is ignored and one inside the shader fails
            // the parse with its one syntax error.
            m_Ended = true;
            return 0;
        }
        if (c == '"')
            return ScanString(value);
        if (c == '[')
        {
            const size_t length = PropertyRefLength(b + m_Pos);
            if (length > 0)
            {
                // The copied name leaves out the brackets: "[_Color]" has length 8 and gives the
                // six characters "_Color".
                value.s = CopyText(b + m_Pos + 1, length - 2);
                m_Pos += length;
                return kTok_PROPERTY_REF;
            }
            ++m_Pos;
            return '[';
        }
        // All candidates are measured from the same position before one is chosen, since a mask
        // may also look like a word or a number.
        const size_t numberLength = NumberLength(b + m_Pos);
        size_t maskLength = 0;
        if (m_Mode == kScanColorMask)
            while (IsMaskChar(static_cast<unsigned char>(b[m_Pos + maskLength])))
                ++maskLength;
        size_t run = 0;
        if (IsIdentStart(c))
            while (IsIdentChar(static_cast<unsigned char>(b[m_Pos + run])))
                ++run;
        // Dimension words that start with a digit.
        if (IsDigit(c) && TextureProgramActive(m_Mode) && (c == '2' || c == '3') &&
            (b[m_Pos + 1] == 'd' || b[m_Pos + 1] == 'D') && numberLength <= 2 && maskLength <= 2)
        {
            // This must come before the number case, which would read "2D" as the number 2 and the
            // word "D".
            m_Pos += 2;
            value.i = c - '0';
            m_Mode = kScanTexture;
            return kTok_TEXTURE_DIMENSION;
        }
        if (maskLength > 0 && maskLength >= run && maskLength >= numberLength)
        {
            // The mask wins only when no other reading is longer. "RGB" ties with the word and "0"
            // ties with the number, so both are masks, while "Back" has only two mask letters
            // against a run of four and goes to ScanWord.
            value.i = ColorMaskBits(b + m_Pos, maskLength);
            m_Pos += maskLength;
            m_Mode = kScanInitial;
            return kTok_COLOR_MASK;
        }
        if (numberLength > 0)
        {
            value.f = NumberValue(b + m_Pos, numberLength);
            m_Pos += numberLength;
            return kTok_NUMBER;
        }
        if (run > 0)
        {
            // Directives are tested before ScanWord, which would return them as identifiers. Any
            // other word starting with '#' does become one.
            const char* p = b + m_Pos;
            if (WordIs(p, run, "#LINE"))
            {
                m_Pos += run;
                if (!ReadLineDirective())
                {
                    m_Ended = true;
                    return 0;
                }
                continue;
            }
            if (WordIs(p, run, "#error") || WordIs(p, run, "#warning"))
            {
                const bool error = WordIs(p, run, "#error");
                m_Pos += run;
                if (!ReadMessageDirective(error))
                {
                    m_Ended = true;
                    return 0;
                }
                continue;
            }
            return ScanWord(value, run);
        }
        ++m_Pos;
        // Texture, fog and stencil blocks end at their closing brace. The other modes are left by
        // the word they wait for or by NextToken.
        if ((c == '}') && (m_Mode == kScanTexture || m_Mode == kScanFog || m_Mode == kScanStencil))
            m_Mode = kScanInitial;
        value.i = c;
        return c;
    }
}
} // namespace Prismel
