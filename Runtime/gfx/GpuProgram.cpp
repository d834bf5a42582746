/*
 * Recognises a shader program's language from the start of its text and hands the text to the
 * factory that can build it. CreateGpuProgramFromSource checks the kind against the real device's
 * renderer and API level, and falls back on the capability flags for the GLES kinds.
 * IsGpuProgramKindUnsupported gives a similar verdict for the current device without building
 * anything. Factories have to be set beforehand, because an empty slot gives a null program.
 * ExtractShaderBlock stands apart and works on text alone.
 */
#include "Runtime/gfx/GpuProgram.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GpuProgramParamSet.h"

#include <algorithm>
#include <cstring>

namespace
{
GpuProgramFactory gFactories[kGpuProgramFactoryCount] = {};

// One row of the prefix table. The removed field is how many leading characters the factory does
// not get to see; 0 leaves the prefix in the text.
struct PrefixRow
{
    const char* prefix;
    GpuProgramKind kind;
    size_t removed;
};

// Longer prefixes before the shorter ones they start with.
const PrefixRow kPrefixes[] = {
    {"!!GLSL", kGpuProgramGLSL, 0},
    {"!!GLES31AEP", kGpuProgramGLES31AEP, 11},
    {"!!GLES31", kGpuProgramGLES31, 8},
    {"!!GLES3", kGpuProgramGLES3, 7},
    {"!!GLES", kGpuProgramGLES, 6},
    {"!!GL3x", kGpuProgramGL3x, 6},
    {"!!GL4x", kGpuProgramGL4x, 6},
    {"metal_vs", kGpuProgramMetal, 0},
    {"metal_fs", kGpuProgramMetal, 0},
    {"vs_2_0", kGpuProgramDirect3D, 0},
    {"vs_3_0", kGpuProgramDirect3D, 0},
    {"ps_2_0", kGpuProgramDirect3D, 0},
    {"ps_3_0", kGpuProgramDirect3D, 0},
    {"vs_4_0_level_9", kGpuProgramDirect3D, 0},
    {"ps_4_0_level_9", kGpuProgramDirect3D, 0},
    {"vs_dx11", kGpuProgramDirect3D, 0},
    {"vs_4_0", kGpuProgramDirect3D, 0},
    {"vs_5_0", kGpuProgramDirect3D, 0},
    {"ps_dx11", kGpuProgramDirect3D, 0},
    {"ps_4_0", kGpuProgramDirect3D, 0},
    {"ps_5_0", kGpuProgramDirect3D, 0},
    {"gs_4_0", kGpuProgramDirect3D, 0},
    {"gs_5_0", kGpuProgramDirect3D, 0},
    {"hs_5_0", kGpuProgramDirect3D, 0},
    {"ds_5_0", kGpuProgramDirect3D, 0},
    {"agal_vs", kGpuProgramAGAL, 0},
    {"agal_ps", kGpuProgramAGAL, 0},
    {"!!ARBvp1.0", kGpuProgramARB, 0},
    {"3.0-!!ARBvp1.0", kGpuProgramARB, 0},
    {"!!ARBfp1.0", kGpuProgramARB, 0},
    {"3.0-!!ARBfp1.0", kGpuProgramARB, 0},
};

bool IsGLESFamily(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Whether the context's API level takes the GLES kind by itself.
bool LevelFits(GpuProgramKind kind, int level)
{
    // The GLES ranges nest, so a newer context takes older programs: level 3 fits GLES31, GLES3
    // and GLES but not GLES31AEP. On the desktop side level 10 fits GL3x only, while 11 to 13 fit
    // GL4x as well.
    switch (kind)
    {
        case kGpuProgramGLES31AEP:
            return level == 4;
        case kGpuProgramGLES31:
            return level == 3 || level == 4;
        case kGpuProgramGLES3:
            return level >= 2 && level <= 4;
        case kGpuProgramGLES:
            return level >= 1 && level <= 4;
        case kGpuProgramGL3x:
            return level >= 6 && level <= 13;
        case kGpuProgramGL4x:
            return level >= 11 && level <= 13;
        default:
            return false;
    }
}

// The compatibility flag that lets a context take the GLES kind anyway.
bool CapabilityAccepts(GpuProgramKind kind)
{
    const GfxCaps& caps = GetGfxCaps();
    switch (kind)
    {
        // Both ES 3.1 kinds share one flag, so a context that sets it takes GLES31AEP text at any
        // level.
        case kGpuProgramGLES31AEP:
        case kGpuProgramGLES31:
            return caps.acceptsES31Programs;
        case kGpuProgramGLES3:
            return caps.acceptsES30Programs;
        case kGpuProgramGLES:
            return caps.acceptsES20Programs;
        default:
            return false;
    }
}

// A new program's constant buffers are announced to the device, which makes
// one GPU buffer per name and size.
GpuProgram* MakeProgram(GpuProgramFactoryKind factory, const char* text, GpuProgramCreationInfo& info)
{
    GpuProgram* program = gFactories[factory] != nullptr ? gFactories[factory](text, info) : nullptr;
    GfxDevice* device = PeekRealGfxDevice();
    // The parameter set is read after the factory has run, since the factory receives info by
    // reference and may create the set there. Nothing is registered when the program could not be
    // made.
    if (program != nullptr && device != nullptr && info.paramSet != nullptr)
        for (const GpuProgramParamSet::ConstantBuffer& buffer : info.paramSet->GetConstantBuffers())
            device->RegisterConstantBuffer(buffer.name, buffer.size);
    return program;
}
} // namespace

// The info owns both objects, so pointers from the two GetOrCreate methods end with it.
GpuProgramCreationInfo::~GpuProgramCreationInfo()
{
    delete paramSet;
    delete channelBindings;
}

GpuProgramParamSet* GpuProgramCreationInfo::GetOrCreateParamSet()
{
    if (paramSet == nullptr)
        paramSet = new GpuProgramParamSet();
    return paramSet;
}

VertexChannelBindings* GpuProgramCreationInfo::GetOrCreateChannelBindings()
{
    if (channelBindings == nullptr)
        channelBindings = new VertexChannelBindings();
    return channelBindings;
}

// Rows are tried in order and the first match wins, which is why "vs_4_0_level_9" stands before
// "vs_4_0". Text starting with "!!GLES31AEP" gives a length of 11, while "metal_vs" gives 0.
// Unknown text also gives 0, so the length alone does not tell whether a prefix matched.
GpuProgramKind DetectGpuProgramKind(std::string_view source, size_t* outPrefixLength)
{
    for (const PrefixRow& row : kPrefixes)
    {
        // substr stops at the end of the text, so a source shorter than the prefix simply fails to
        // match.
        if (source.substr(0, std::strlen(row.prefix)) == row.prefix)
        {
            if (outPrefixLength != nullptr)
                *outPrefixLength = row.removed;
            return row.kind;
        }
    }
    if (outPrefixLength != nullptr)
        *outPrefixLength = 0;
    return kGpuProgramUnknown;
}

// False does not promise that creation will work: without a device, or for AGAL and unrecognised
// text, the answer is false, yet CreateGpuProgramFromSource returns null in those cases.
bool IsGpuProgramKindUnsupported(std::string_view source)
{
    const GfxDevice* device = PeekGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    // This return also covers a null device, which was given the null renderer above, so the
    // device can be used below.
    if (renderer == kGfxRendererNull)
        return false;
    const int level = device->GetApiLevel();
    const GpuProgramKind kind = DetectGpuProgramKind(source);
    switch (kind)
    {
        case kGpuProgramGLSL:
            return true;
        case kGpuProgramGLES31AEP:
        case kGpuProgramGLES31:
        case kGpuProgramGLES3:
        case kGpuProgramGLES:
            if (!IsGLESFamily(renderer))
                return true;
            // The capability flag is asked only when the level does not fit.
            return LevelFits(kind, level) ? false : !CapabilityAccepts(kind);
        case kGpuProgramGL3x:
        case kGpuProgramGL4x:
            // The desktop GL kinds have no capability fallback; the level has to fit.
            return !(IsGLESFamily(renderer) && LevelFits(kind, level));
        case kGpuProgramDirect3D:
            return true;
        case kGpuProgramMetal:
            return renderer != kGfxRendererMetal;
        case kGpuProgramARB:
            return true;
        default:
            return false;
    }
}

// Returns null whenever no program can be made. The real device is asked here, not the current
// one, and without a device the renderer is the null one, which the GLES, desktop GL and Metal
// cases all turn down.
GpuProgram* CreateGpuProgramFromSource(const char* source, GpuProgramCreationInfo& info)
{
    // Null source becomes empty text, which matches no prefix. The cases that add prefixLength to
    // source are therefore reached only with a real pointer.
    const std::string_view text = source != nullptr ? std::string_view(source) : std::string_view();
    const GfxDevice* device = PeekRealGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    const int level = device != nullptr ? device->GetApiLevel() : 0;
    size_t prefixLength = 0;
    const GpuProgramKind kind = DetectGpuProgramKind(text, &prefixLength);
    switch (kind)
    {
        case kGpuProgramGLSL:
            return nullptr;
        case kGpuProgramGLES31AEP:
        case kGpuProgramGLES31:
        case kGpuProgramGLES3:
        case kGpuProgramGLES:
            if (!IsGLESFamily(renderer))
                return nullptr;
            if (!LevelFits(kind, level) && !CapabilityAccepts(kind))
                return nullptr;
            return MakeProgram(kGpuProgramFactoryGLSL, source + prefixLength, info);
        case kGpuProgramGL3x:
        case kGpuProgramGL4x:
            if (!IsGLESFamily(renderer) || !LevelFits(kind, level))
                return nullptr;
            return MakeProgram(kGpuProgramFactoryGLSL, source + prefixLength, info);
        case kGpuProgramDirect3D:
        case kGpuProgramAGAL:
        case kGpuProgramARB:
            return nullptr;
        case kGpuProgramMetal:
            // Metal text goes on whole, because its prefix has a removed length of 0.
            return renderer == kGfxRendererMetal ? MakeProgram(kGpuProgramFactoryMetal, source, info) : nullptr;
        case kGpuProgramUnknown:
            break;
    }
    // The text must be exactly this marker; anything after it leads to the general warning below.
    if (text == "!!error")
    {
        ConsoleProblemPrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    VELTO_FAIL_IF_MODE_V(text.empty(), "GpuProgram creation error: empty shader string", kLogModeWarning, 0, nullptr);
    // At most ten characters are quoted, which keeps a long shader out of the log.
    const std::string start(text.substr(0, std::min<size_t>(10, text.size())));
    const std::string message = "Failed to create a shader variant (starts with '" + start +
                                "'). You probably have precompiled shader asset from an old Velto version.";
    WarningString(message.c_str());
    return nullptr;
}

// A kind outside the table is ignored, and a null factory empties the slot.
void SetGpuProgramFactory(GpuProgramFactoryKind kind, GpuProgramFactory factory)
{
    if (kind >= 0 && kind < kGpuProgramFactoryCount)
        gFactories[kind] = factory;
}

namespace
{
bool IsBlockSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

constexpr std::string_view kEndif = "#endif";
constexpr std::string_view kIf = "#if";
} // namespace

// Joins the bodies of all "#ifdef symbol" blocks and puts the text around them in remainder, if
// given. For VERTEX and "#ifdef VERTEX\nA\n#endif\nB" the result is "\nA\n" and the remainder "B".
// "#else" gets no special treatment and stays in the body. The source must not view remainder's
// own storage, which is cleared before the search.
std::string ExtractShaderBlock(const char* symbol, std::string_view source, std::string* remainder)
{
    const std::string opener = std::string("#ifdef ") + (symbol != nullptr ? symbol : "");
    std::string result;
    if (remainder != nullptr)
        remainder->clear();
    const size_t size = source.size();
    size_t end = 0; // just after the previous block's "#endif"
    size_t from = 0;
    bool found = false;
    for (;;)
    {
        const size_t open = source.find(opener, from);
        if (open == std::string_view::npos)
            break;
        const size_t body = open + opener.size();
        // Looking for VERTEX also finds "#ifdef VERTEX2"; the character after the match, here '2',
        // tells them apart.
        if (body >= size || !IsBlockSpace(source[body]))
        {
            // The symbol continues (or the text ends): not this block.
            from = open + 1;
            continue;
        }
        size_t scan = body;
        size_t close = std::string_view::npos;
        // Depth counts the conditionals still open. Whichever of "#if" and "#endif" comes first is
        // handled first, and "#if" also matches "#ifdef" and "#ifndef", so a nested conditional
        // does not close the block early.
        for (int depth = 1;;)
        {
            const size_t endif = source.find(kEndif, scan);
            if (endif == std::string_view::npos)
                break;
            const size_t nested = source.find(kIf, scan);
            if (nested != std::string_view::npos && nested < endif)
            {
                ++depth;
                scan = nested + kIf.size();
                continue;
            }
            scan = endif + kEndif.size();
            if (--depth == 0)
            {
                close = endif;
                break;
            }
        }
        // A block that is never closed ends the search. Its opener and text are not extracted and
        // stay in the remainder, while blocks found earlier are kept.
        if (close == std::string_view::npos)
            break;
        result.append(source.substr(body, close - body));
        if (remainder != nullptr)
        {
            // The "#endif" and the one character after it are dropped; every
            // read stays inside the text and before this block's opener.
            const size_t start = found ? std::min(end + 1, open) : 0;
            // When the next opener directly follows "#endif", end equals open, and the min makes
            // the length 0; end + 1 would make the unsigned subtraction wrap.
            remainder->append(source.substr(start, open - start));
        }
        end = close + kEndif.size();
        // The search resumes after the whole block, so an opener of the same symbol nested inside
        // it is not extracted a second time.
        from = end;
        found = true;
    }
    if (remainder != nullptr)
    {
        // With no block found the remainder is the whole source. Otherwise the tail is added,
        // again without the one character after "#endif", and nothing is added when the text ends
        // there.
        if (!found)
            remainder->assign(source);
        else if (end + 1 < size)
            remainder->append(source.substr(end + 1));
    }
    return result;
}
