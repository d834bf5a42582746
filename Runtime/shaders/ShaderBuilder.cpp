// From a parse to the runtime shader: properties, subshaders, passes,
// programs with their variants; fallback, dependencies and pruning.
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>

// ---- Messages ----

bool ShaderErrorRecord::operator<(const ShaderErrorRecord& o) const
{
    // Errors sort before warnings, and within each by file, line, platform and text. The keep flag
    // is not compared, so records that differ only in it rank as equal.
    if (warning != o.warning)
        return !warning;
    if (file != o.file)
        return file < o.file;
    if (line != o.line)
        return line < o.line;
    if (platform != o.platform)
        return platform < o.platform;
    return message < o.message;
}

void ShaderErrors::Add(const std::string& message, int line, bool warning, bool keep)
{
    ShaderErrorRecord r;
    r.message = message;
    r.line = line;
    r.warning = warning;
    r.keep = keep;
    m_Errors.insert(std::move(r));
}

// Warnings alone don't count, so ParseShaderAndBuild goes on to build a shader that only drew
// warnings.
bool ShaderErrors::HasErrors() const
{
    for (const ShaderErrorRecord& r : m_Errors)
        if (!r.warning)
            return true;
    return false;
}

// Drops what the previous parse reported but leaves records added with keep. Erasing gives the
// next iterator, which is why the loop header has no step of its own.
void ShaderErrors::ClearForParse()
{
    for (auto it = m_Errors.begin(); it != m_Errors.end();)
        it = it->keep ? std::next(it) : m_Errors.erase(it);
}

// The position in the list is the channel number, so its order must not change. Case is ignored
// but the whole name must match: "texcoord1" gives 4, an unknown name -1.
int ShaderSourceChannelFromName(const char* name)
{
    static const char* const kNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    for (int i = 0; i < 8; ++i)
        if (strcasecmp(name, kNames[i]) == 0)
            return i;
    return -1;
}

namespace Prismel
{
// ---- Tags ----
namespace
{
// Makes tags case-insensitive: "Queue" and "QUEUE" are one key with one ID.
struct CaseLess
{
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
struct TagTable
{
    std::map<std::string, int, CaseLess> ids;
    // An ID is the table's size before the insert, so LIGHTMODE gets 0, Vertex 3 and SHADOWSUPPORT
    // 11. Moving an entry changes these numbers, and an entry repeated in another case would not
    // be inserted, which shifts the later ones down by one.
    TagTable()
    {
        static const char* const kFixed[] = {"LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM",
                                             "VertexLMRGBM", "true", "QUEUE", "REQUIREOPTIONS",
                                             "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT"};
        for (const char* t : kFixed)
            ids.emplace(t, static_cast<int>(ids.size()));
    }
};
std::mutex gTagMutex;
TagTable* gTags = nullptr;
// The caller must hold gTagMutex, since neither the creation nor the returned table is guarded
// here.
TagTable& Tags()
{
    if (gTags == nullptr)
        gTags = new TagTable();
    return *gTags;
}
} // namespace

// Gives a new text the next free number; entries are not removed one by one, so an ID stays unique
// until CleanupShaderLanguage. The first spelling is the one kept: "True" finds the fixed entry 6
// and is later read back as "true".
int GetShaderTagID(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gTagMutex);
    TagTable& table = Tags();
    auto it = table.ids.find(text);
    if (it != table.ids.end())
        return it->second;
    const int id = static_cast<int>(table.ids.size());
    table.ids.emplace(text, id);
    return id;
}

// The table is keyed by text, so the way back is a linear search. It returns a copy because the
// entry is only protected while the lock is held.
std::string GetShaderTagName(int id)
{
    std::lock_guard<std::mutex> lock(gTagMutex);
    for (const auto& e : Tags().ids)
        if (e.second == id)
            return e.first;
    return "<unknown tag>";
}

// One name shared by all parses. Code that may start a parse inside another one saves the name and
// puts it back, as EnsureParsed and FindShaderForDependency do.
std::string& CurrentParsedShaderName()
{
    static std::string name;
    return name;
}

void InitializeShaderLanguage()
{
    InitializeShaderKeywords();
    std::lock_guard<std::mutex> lock(gTagMutex);
    Tags();
}

void CleanupShaderLanguage()
{
    {
        std::lock_guard<std::mutex> lock(gTagMutex);
        delete gTags;
        gTags = nullptr;
    }
    CleanupShaderKeywords();
}

// The fog values start as references to named properties instead of constants, so a shader that
// sets no fog of its own follows those properties.
ParserShaderState ParserShaderState::MakeRoot()
{
    ParserShaderState s;
    s.fogStart = ShaderValue(0, FastPropertyName::IndexForName("velto_FogStart"));
    s.fogEnd = ShaderValue(0, FastPropertyName::IndexForName("velto_FogEnd"));
    s.fogDensity = ShaderValue(0, FastPropertyName::IndexForName("velto_FogDensity"));
    s.fogColor = ShaderColorValue();
    s.fogColor.ref = FastPropertyName::IndexForName("velto_FogColor");
    s.fogColor.refName = "velto_FogColor";
    return s;
}

namespace
{
bool IsNullRenderer()
{
    GfxDevice* device = PeekGfxDevice();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

// Makes one variant from its source and the parser's parameter lists. Property names are turned
// into indices here, and the names used are gathered in the pass's property set.
ProgramVariant* BuildProgramVariant(const ParserSubProgram& sub, PropertyNameSet* properties, int rendererType)
{
    ProgramVariant* variant = new ProgramVariant(sub.source.c_str(), properties);
    variant->keywords = sub.keywords;
    // For this renderer type the variant carries only source and keywords; the channel and
    // parameter lists below are not applied.
    if (rendererType == 15)
        return variant;
    // The parser's bindings are used only if the variant has no channels yet. A mask of 5 (bits 0
    // and 2) binds targets 0 and 2. With no bindings at all, source channel 0 goes to target 0, so
    // that the variant has at least one channel.
    if (variant->channels.targetMask == 0)
    {
        if (sub.bindings.targetMask != 0)
        {
            for (int t = 0; t < 28; ++t)
                if (sub.bindings.targetMask & (1u << t))
                    variant->channels.Bind(sub.bindings.targets[t], t);
        }
        else
            variant->channels.Bind(0, 0);
    }
    GpuProgramParamSet& params = variant->params;
    for (const ParserValueParam& p : sub.valueParams)
        params.AddVectorParam(FastPropertyName::IndexForName(p.name.c_str()), p.index, p.baseType, p.columns, -1,
                              properties);
    for (const ParserMatrixParam& p : sub.matrixParams)
        params.AddMatrixParam(p.name.c_str(), FastPropertyName::IndexForName(p.name.c_str()), p.index, p.baseType,
                              p.rows, 4, -1, properties);
    for (size_t i = 0; i < sub.constantBuffers.size(); ++i)
    {
        const ParserConstantBuffer& cb = sub.constantBuffers[i];
        const int nameIndex = FastPropertyName::IndexForName(cb.name.c_str());
        // Rounds up to a multiple of 16: 20 becomes 32, and 32 stays 32.
        const int size = (cb.size + 15) & ~15;
        // Stays -1 if no binding names this buffer. The search doesn't stop at a match, so the
        // last binding of that name counts.
        int bind = -1;
        for (const auto& b : sub.constantBufferBindings)
            if (b.first == cb.name)
                bind = b.second;
        const int index = params.AddConstantBuffer(nameIndex, size, bind);
        if (GfxDevice* device = PeekGfxDevice())
            device->RegisterConstantBuffer(nameIndex, size);
        // The index ties these parameters to the buffer just added; the loose ones above pass -1
        // instead.
        for (const ParserValueParam& p : cb.valueParams)
            params.AddVectorParam(FastPropertyName::IndexForName(p.name.c_str()), p.index, p.baseType, p.columns, index,
                                  properties);
        for (const ParserMatrixParam& p : cb.matrixParams)
            params.AddMatrixParam(p.name.c_str(), FastPropertyName::IndexForName(p.name.c_str()), p.index, p.baseType,
                                  p.rows, 4, index, properties);
    }
    params.Finalize();
    for (const ParserTextureParam& t : sub.textureParams)
        params.AddTextureParam(FastPropertyName::IndexForName(t.name.c_str()), t.index, t.samplerIndex, t.dimension,
                               properties);
    for (const auto& b : sub.buffers)
        params.AddBufferParam(FastPropertyName::IndexForName(b.first.c_str()), b.second, properties, -1, -1);
    return variant;
}

Program* BuildProgram(const ParserProgram& parsed, int stage, int gpuProgramID, PropertyNameSet* properties,
                      int rendererType)
{
    // Program needs 16-byte alignment, hence the placement new into an aligned block. The caller
    // gets a reference that it must release.
    Program* program = new (VELTO_MALLOC_ALIGNED(kMemShader, sizeof(Program), 16))
        Program(static_cast<int>(parsed.subPrograms.size()), stage);
    program->gpuProgramID = gpuProgramID;
    for (size_t i = 0; i < parsed.subPrograms.size(); ++i)
    {
        const ParserSubProgram& sub = *parsed.subPrograms[i];
        // Variants for native shadow samplers are left out where the device has none. With the
        // null renderer, or no device, they are kept, because its caps say nothing about a real
        // one.
        if (!IsNullRenderer() && !GetGfxCaps().hasShadowSamplers && sub.keywords.IsEnabled(kKeywordShadowsNative))
            continue;
        if (IsGpuProgramKindUnsupported(sub.source))
            continue;
        ProgramVariant* variant = BuildProgramVariant(sub, properties, rendererType);
        if (i == 0)
        {
            // The first variant decides at load whether the pass can run. Where
            // a link is costly only what needs none is checked here; a program
            // that then fails to link falls back when it is first drawn.
            const bool deferred = GetGfxCaps().linksProgramsAtFirstUse && !IsNullRenderer();
            if (!deferred)
                variant->EnsureGpuProgram();
            // The number of textures is known from the parse, so it can be checked even when
            // linking is put off. With 16 units, 16 textures pass and 17 mark the variant
            // unsupported.
            if ((deferred || variant->gpuProgram != nullptr) &&
                static_cast<int>(variant->params.GetTextureParams().size()) > GetGfxCaps().maxTexUnits)
                variant->unsupported = true;
        }
        program->AddVariant(variant);
    }
    return program;
}

// Gives null for a deferred pass on a device without deferred shading; BuildSubShader then leaves
// out that one pass and keeps the rest.
Pass* BuildPass(const ParserPass& parsed, int rendererType)
{
    auto lightMode = parsed.state.tags.find(kTagLightMode);
    if (!GetGfxCaps().hasDeferredShading && lightMode != parsed.state.tags.end() &&
        lightMode->second == GetShaderTagID("Deferred"))
        return nullptr;
    Pass* pass = new Pass(kPassNormal);
    pass->state.InitFromParse(parsed.state, pass->properties);
    pass->tags = parsed.state.tags;
    // A pass that uses fixed-function lighting but names no light mode is treated as a Vertex
    // pass.
    if (parsed.state.lighting && pass->tags.find(kTagLightMode) == pass->tags.end())
        pass->tags[kTagLightMode] = kTagVertex;
    pass->name = parsed.state.name;
    for (int slot = 0; slot < 6; ++slot)
    {
        if (!parsed.programs[slot])
            continue;
        Program* program = BuildProgram(*parsed.programs[slot], slot, parsed.state.gpuProgramID, &pass->properties,
                                        rendererType);
        pass->state.SetProgram(slot, program);
        // The pass state holds the program from here on, so the reference from BuildProgram is
        // given up.
        program->Release();
    }
    pass->state.PruneUnsupported();
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrab);
    pass->name = parsed.name;
    pass->tags = parsed.tags;
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName::IndexForName(parsed.textureName.c_str());
    return pass;
}

// Builds the passes in the order of the text. A null result means that a UsePass brought in
// nothing; BuildShader then skips the subshader and the others can still serve.
SubShader* BuildSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader>>* dependencies, bool baked,
                          ShaderErrors& errors, int rendererType)
{
    SubShader* sub = new SubShader();
    sub->passes.reserve(parsed.passes.size());
    for (const auto& basePass : parsed.passes)
    {
        if (basePass->kind == kParserPassNormal)
        {
            if (Pass* pass = BuildPass(static_cast<const ParserPass&>(*basePass), rendererType))
                sub->passes.push_back(pass);
        }
        else if (basePass->kind == kParserPassUse)
        {
            const std::string& reference = basePass->name;
            // Shader names contain slashes themselves, so the last one is the separator: "Legacy
            // Shaders/VertexLit/SHADOWCASTER" splits into "Legacy Shaders/VertexLit" and
            // "SHADOWCASTER". A slash at position 0 would leave an empty shader name.
            const size_t slash = reference.rfind('/');
            const size_t before = sub->passes.size();
            if (slash == std::string::npos || slash == 0)
                errors.Add("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false);
            else if (Shader* other =
                         ScriptMapper::FindShaderForDependency(reference.substr(0, slash), dependencies, baked))
            {
                // Only the first subshader is searched. The other shader has been pruned by its
                // own build, so this is the first of its subshaders that can run here.
                if (other->GetRuntime() != nullptr && !other->GetRuntime()->subShaders.empty())
                    other->GetRuntime()->subShaders[0]->AddPassesNamed(reference.substr(slash + 1), *sub);
            }
            // Comparing the count covers each way to fail at once: a malformed reference, an
            // unknown shader, one without a form, or no pass of that name. Deleting the subshader
            // also releases the passes gathered so far.
            if (sub->passes.size() == before)
            {
                delete sub;
                return nullptr;
            }
        }
        else
            sub->passes.push_back(BuildGrabPass(static_cast<const ParserGrabPass&>(*basePass)));
    }
    for (const auto& t : parsed.tags)
        sub->tags.insert(t);
    sub->lod = parsed.lod;
    return sub;
}

CompiledShader* BuildShader(const ParserShader& parsed, std::vector<PPtr<Shader>>* dependencies, bool baked,
                            ShaderErrors& errors, int rendererType)
{
    // An unbaked list is refilled by the lookups during this build, so entries from the last text
    // must go first. A baked list is where those lookups search, and clearing it would lose the
    // shaders.
    if (!baked && dependencies != nullptr)
        dependencies->clear();
    CompiledShader* shader = new CompiledShader();
    shader->name = parsed.name;
    // Only a warning: the fallback name stays empty and ResolveFallback then does nothing, so the
    // shader has to do with its own subshaders.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.Add("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    else
        shader->fallbackName = parsed.fallback;
    shader->customEditor = parsed.customEditor;
    shader->dependencies = parsed.dependencies;
    ShaderPropertySheet* sheet = velto::NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
    for (const ParserProperty& p : parsed.properties)
    {
        const int index = FastPropertyName::IndexForName(p.name.c_str());
        int entry = -1;
        switch (p.type)
        {
            case kParserPropertyTexture:
                sheet->AddTextureProperty(index, new TexEnv(p.defaultTextureName.c_str(), p.textureDimension));
                entry = sheet->IndexOfName(index, ShaderPropertySheet::kTexture);
                break;
            case kParserPropertyFloat:
            case kParserPropertyRange:
                sheet->SetFloat(index, p.defaultValue[0]);
                entry = sheet->IndexOfName(index, ShaderPropertySheet::kFloat);
                break;
            // Colours and vectors share this case, as both are stored as four values.
            default:
                sheet->SetVector(index, p.defaultValue);
                entry = sheet->IndexOfName(index, ShaderPropertySheet::kVector);
                break;
        }
        // Colours get the flag without asking for it, other types only when marked as gamma. A
        // negative entry means that the property was not found in the sheet under that type.
        if ((p.type == kParserPropertyColor || (p.flags & kPropertyFlagGamma) != 0) && entry >= 0)
            sheet->SetEntryFlag(entry);
    }
    shader->defaults = sheet;
    shader->subShaders.reserve(parsed.subShaders.size());
    for (const auto& parsedSub : parsed.subShaders)
        if (SubShader* sub = BuildSubShader(*parsedSub, dependencies, baked, errors, rendererType))
            shader->subShaders.push_back(sub);
    // The fallback's subshaders have to be in place before ResolveDependencies, because that also
    // prunes what can't run. It reads the defaults as well, so the sheet must be set by now.
    shader->ResolveFallback(dependencies, baked);
    shader->ResolveDependencies(dependencies, baked);
    return shader;
}
} // namespace

// Returns null when the text doesn't parse, when the parse reported an error, or when no subshader
// is left after the fallback. The caller owns the returned form. The parse tree is handed out
// through "parsed" even if the text had errors.
CompiledShader* ParseShaderAndBuild(const char* text, size_t length, std::vector<PPtr<Shader>>* dependencies,
                                    bool baked, std::unique_ptr<ParserShader>* parsed, ShaderErrors& errors,
                                    int rendererType, Shader* shaderObject)
{
    errors.ClearForParse();
    std::unique_ptr<ParserShader> result = ParseShaderText(text, length, rendererType, errors);
    if (!result)
    {
        if (parsed != nullptr)
            parsed->reset();
        return nullptr;
    }
    // Taken before the move below. Moving the unique_ptr passes on ownership but leaves the tree
    // where it is, so the reference stays good.
    ParserShader& p = *result;
    if (parsed != nullptr)
        *parsed = std::move(result);
    if (errors.HasErrors())
        return nullptr;
    CompiledShader* shader = BuildShader(p, dependencies, baked, errors, rendererType);
    if (shader == nullptr)
        return nullptr;
    if (!shader->subShaders.empty())
        return shader;
    // A shader that switches its fallback off fails without this message. Otherwise a warning is
    // added, whose wording depends on whether the shader object is persistent.
    if (!p.fallbackOff)
    {
        if (shaderObject == nullptr || shaderObject->IsPersistent())
            errors.Add("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)", -1, true);
        else
            errors.Add("Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?",
                       -1, true);
    }
    delete shader;
    return nullptr;
}

// ---- Subshaders ----

SubShader::SubShader(const SubShader& source)
    : passes(source.passes), tags(source.tags), lod(source.lod), castsShadows(source.castsShadows),
      shadowCasterPass(source.shadowCasterPass)
{
    // The copy shares the passes and holds its own reference to each, so they survive when the
    // source's form is deleted. The analysed fields, such as the light mode mask, are not copied;
    // Analyze fills them in later.
    for (Pass* p : passes)
        p->AddRef();
}

SubShader::~SubShader()
{
    Pass::InvalidateRecords();
    for (Pass* p : passes)
        p->Release();
}

// Real tag IDs start at 0, so -1 can't be mistaken for a value.
int SubShader::GetTag(int tag) const
{
    auto it = tags.find(tag);
    return it != tags.end() ? it->second : -1;
}

// Compares names with case and adds every match in order. The target takes a reference of its own,
// since both subshaders release the pass in the end.
void SubShader::AddPassesNamed(const std::string& passName, SubShader& target) const
{
    for (Pass* p : passes)
        if (p->name == passName)
        {
            target.passes.push_back(p);
            p->AddRef();
        }
}

int SubShader::FindShadowCasterPassIndex() const
{
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const int mode = passes[i]->GetTag(kTagLightMode);
        if (mode != -1 && strcasecmp(GetShaderTagName(mode).c_str(), "SHADOWCASTER") == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Sums up the passes for FinishSetup. It needs their pass types, so ResolveLightMode must have run
// on them before.
void SubShader::Analyze()
{
    lightModeMask = 0;
    forwardAddShadows = false;
    lightingPath = false;
    bool sawAlways = false;
    for (Pass* p : passes)
    {
        const int type = p->passType;
        // Only these types belong to a light mode group; others leave the mask as it is. A pass of
        // group 2 sets bit 2, which is 4.
        if ((type >= 1 && type <= 7) || type == 10)
            lightModeMask |= 1 << GetLightModeGroup(type);
        if (lightModeMask & ((1 << 0) | (1 << 2) | (1 << 3)))
            lightingPath = true;
        if (type == 0)
            sawAlways = true;
        if (type == 5)
        {
            hasForwardAdd = true;
            for (Program* program : p->state.programs)
                if (program != nullptr && program->HasShadowKeywords())
                    forwardAddShadows = true;
            if (p->tags.count(kTagShadowSupport))
                forwardAddShadows = true;
        }
    }
    // With nothing but type 0 passes to go by, the subshader offers itself for groups 0 and 2 (1 +
    // 4 = 5). lightingPath stays false, as it was decided in the loop.
    if (lightModeMask == 0 && sawAlways)
        lightModeMask = 5;
    shadowCasterPass = FindShadowCasterPassIndex();
    if (GetTag(kTagForceNoShadowCasting) == kTagTrue)
        castsShadows = false;
    // -1 means no queue of its own, and GetSubShaderQueue then uses the shader's. A tag that can't
    // be read as a queue is reported and leaves it at -1.
    queue = -1;
    const int q = GetTag(kTagQueue);
    if (q != -1)
    {
        const std::string text = GetShaderTagName(q);
        int value = 0;
        if (ParseRenderQueue(text.c_str(), &value))
            queue = value;
        else
            ErrorString("Undefined Queue: '" + text + "'");
    }
}

// Removes passes that can't run. False means that the whole subshader is of no use, and the caller
// has to delete it.
bool SubShader::PrunePasses(const CompiledShader& shader)
{
    std::vector<int> removedGroups;
    bool removed = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* p = passes[i];
        p->ResolveLightMode();
        if (p->IsSupported(shader))
        {
            ++i;
            continue;
        }
        const int mode = p->GetTag(kTagLightMode);
        // A pass without a light mode, or with one of the vertex modes, can't be left out: without
        // it the subshader fails as a whole.
        if (mode == -1 || mode == kTagVertex || mode == kTagVertexLM || mode == kTagVertexLMRGBM)
            return false;
        // Noted before the Release below, which may destroy the pass.
        removedGroups.push_back(GetLightModeGroup(p->passType));
        passes.erase(passes.begin() + static_cast<long>(i));
        p->Release();
        removed = true;
        Pass::InvalidateRecords();
    }
    // The passes of one group work together, so the rest of a group goes with the one that failed.
    // With groups 2, 2 and 3 and the first pass unsupported, only the pass of group 3 is left.
    for (size_t i = 0; i < passes.size();)
    {
        if (std::find(removedGroups.begin(), removedGroups.end(), GetLightModeGroup(passes[i]->passType)) !=
            removedGroups.end())
        {
            passes[i]->Release();
            passes.erase(passes.begin() + static_cast<long>(i));
            removed = true;
            Pass::InvalidateRecords();
        }
        else
            ++i;
    }
    // Erasing shifts the positions, so a stored index may now point at another pass or past the
    // end.
    if (removed && shadowCasterPass != -1)
        shadowCasterPass = FindShadowCasterPassIndex();
    if (!passes.empty())
        return true;
    ConsoleProblemPrintf("WARNING: Shader Unsupported: '%s' - All passes removed\n", CurrentParsedShaderName().c_str());
    return false;
}

// ---- Compiled shader ----

CompiledShader::CompiledShader() {}

CompiledShader::~CompiledShader()
{
    Pass::InvalidateRecords();
    if (defaults != nullptr)
        defaults->Release();
    for (SubShader* s : subShaders)
        delete s;
}

void CompiledShader::ResolveFallback(std::vector<PPtr<Shader>>* dependencies, bool baked)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = ScriptMapper::FindShaderForDependency(fallbackName, dependencies, baked);
    if (fallback == nullptr)
    {
        ConsoleProblemPrintf("Shader '%s': fallback shader '%s' not found\n", name.c_str(), fallbackName.c_str());
        return;
    }
    CompiledShader* form = fallback->GetRuntime();
    // A null form can mean that the fallback is itself still being parsed, as when two shaders
    // name each other. A shader must not take its own subshaders either, as the loop below would
    // grow the list it walks.
    if (form == nullptr || form == this)
    {
        ConsoleProblemPrintf("Shader '%s': failed to set fallback shader '%s'\n", name.c_str(), fallbackName.c_str());
        return;
    }
    // Appended after the shader's own subshaders, so those are preferred. The fallback's form
    // already includes what it took from its own fallback, so a chain needs no further steps here.
    for (SubShader* s : form->subShaders)
        subShaders.push_back(new SubShader(*s));
}

// A missing dependency is only reported. For an unbaked shader the lookup also puts the found
// shader in the dependency list, so it matters even though the result is just compared with null.
void CompiledShader::ResolveDependencies(std::vector<PPtr<Shader>>* deps, bool baked)
{
    for (const auto& d : dependencies)
        if (ScriptMapper::FindShaderForDependency(d.second, deps, baked) == nullptr)
            ConsoleProblemPrintf("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), d.first.c_str(),
                                 d.second.c_str());
    // Prunes first, so that only passes that stay add to the state properties. Grab passes have no
    // state to collect from.
    PruneUnsupportedSubShaders();
    for (SubShader* s : subShaders)
        for (Pass* p : s->passes)
            if (p->kind == kPassNormal)
                p->state.CollectStateProperties(*defaults, stateProperties);
}

void CompiledShader::PruneUnsupportedSubShaders()
{
    // Goes from the back so that an erase doesn't move subshaders still to be visited. With three
    // it visits 2, 1 and 0; with none the test fails at once.
    for (size_t i = subShaders.size(); i-- > 0;)
        if (!subShaders[i]->PrunePasses(*this))
        {
            delete subShaders[i];
            subShaders.erase(subShaders.begin() + static_cast<long>(i));
        }
}

// Works out what depends on the whole set of subshaders: the one for each light mode group, the
// active one, and the queue, projector and batching settings. It starts afresh each time, so it
// can be run again.
void CompiledShader::FinishSetup()
{
    lightingPath = false;
    for (SubShader* s : subShaders)
    {
        for (Pass* p : s->passes)
            p->ResolveLightMode();
        s->Analyze();
        lightingPath = lightingPath || s->lightingPath;
    }
    // -1 means that the shader sets no limit of its own. With a limit of 200 a subshader of LOD
    // 400 is passed over and one of 200 is usable.
    const int limit = maximumLOD == -1 ? Shader::GetGlobalMaximumLOD() : maximumLOD;
    auto usable = [&](const SubShader& s) { return !s.passes.empty() && s.lod <= limit; };
    activeSubShader = -1;
    for (int g = 0; g < 5; ++g)
    {
        groupSlots[g] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
        {
            if (!usable(*subShaders[i]))
                continue;
            // The first usable subshader becomes the active one, whatever groups it serves.
            if (activeSubShader == -1)
                activeSubShader = static_cast<int>(i);
            if (subShaders[i]->lightModeMask & (1 << g))
            {
                groupSlots[g] = static_cast<int>(i);
                break;
            }
        }
    }
    // Drops a group if a lower-numbered group is served by an earlier subshader. With group 0 in
    // subshader 0 and group 2 in subshader 1, group 2 is cleared; if both are in subshader 0 they
    // stay. Group 1 is never cleared but does count against higher groups.
    for (int g = 0; g < 5; ++g)
    {
        if (g == 1 || groupSlots[g] == -1)
            continue;
        for (int k = 0; k < g; ++k)
            if (groupSlots[k] != -1 && groupSlots[k] < groupSlots[g])
            {
                groupSlots[g] = -1;
                break;
            }
    }
    // Nothing is usable, so 0 stands in. It is a real index only if there are subshaders, hence
    // the return below before it is used.
    if (activeSubShader == -1)
        activeSubShader = 0;
    queue = 2000;
    ignoreProjector = false;
    batchingMode = 0;
    if (subShaders.empty())
        return;
    // The settings below come from the active subshader alone; tags on the others have no effect
    // on them.
    const SubShader& active = *subShaders[static_cast<size_t>(activeSubShader)];
    const int q = active.GetTag(kTagQueue);
    if (q != -1)
    {
        const std::string text = GetShaderTagName(q);
        int value = 0;
        if (ParseRenderQueue(text.c_str(), &value))
            queue = value;
        else
            ErrorString("Undefined Queue: '" + text + "'");
    }
    const int projector = active.GetTag(kTagIgnoreProjector);
    // An exact comparison is enough for any case in the shader text, because the tag table returns
    // its own spelling, "true".
    ignoreProjector = projector != -1 && GetShaderTagName(projector) == "true";
    const int batching = active.GetTag(GetShaderTagID("DisableBatching"));
    if (batching != -1)
    {
        const std::string text = GetShaderTagName(batching);
        // IsBatchingDisabled reads these: 1 for no batching, 2 for none during a LOD fade, and 0
        // for any other text.
        batchingMode = text == "true" ? 1 : (text == "LodFading" ? 2 : 0);
    }
}

// With activeOnly only the active subshader is asked. Otherwise the first subshader that has the
// tag answers, even if it is not the one in use.
int CompiledShader::GetTag(int tag, bool activeOnly) const
{
    if (subShaders.empty())
        return -1;
    if (activeOnly)
        return subShaders[static_cast<size_t>(activeSubShader)]->GetTag(tag);
    for (const SubShader* s : subShaders)
    {
        const int v = s->GetTag(tag);
        if (v != -1)
            return v;
    }
    return -1;
}

// The index is not checked, so it must be that of an existing subshader.
int CompiledShader::GetSubShaderQueue(int index) const
{
    const int own = subShaders[static_cast<size_t>(index)]->queue;
    return own != -1 ? own : queue;
}

// Each caller gets its own copy, so changing its values leaves the shader's defaults alone. The
// defaults must exist, which BuildShader sees to.
ShaderPropertySheet* CompiledShader::CreatePropertySheet(MemoryLabel label) const
{
    return velto::NewWithLabel<ShaderPropertySheet>(label, label, *defaults);
}

// Covers each subshader, not just the active one. Grab passes are skipped, as they carry no render
// state of their own.
void CompiledShader::PrepareStateBlocks(int stateKey, const ShaderPropertySheet* sheet, const ShaderPassContext& context)
{
    for (SubShader* s : subShaders)
        for (Pass* p : s->passes)
            if (p->kind == kPassNormal)
                p->state.PrepareStateBlock(stateKey, sheet, context);
}
} // namespace Prismel
