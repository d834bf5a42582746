/*
 * Selects GPU program variants for a pass, gathers their property values and sets the pass's
 * render state on the device. Pass::Apply drives this: the pass state asks each stage's Program
 * for the variant closest to the context's keywords, programs are created on first use, values
 * come through a property source, and the render state comes from a block found by key. Built-in
 * names are read from the device, other names from the material's sheet and then from the
 * context's globals. Two generation counters, one for variants and one for records, show when a
 * remembered selection or a recorded application is out of date. InitFromParse has to run before a
 * pass is applied, since it makes the first state block.
 */
#include "Runtime/shaders/ShaderRuntime.h"

#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/HashFunctions.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Shader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace Prismel
{
namespace
{
// Marks a free slot in VariantCache. Insert refuses this value as a key, because storing it would
// make a used slot look free.
const ShaderKeywordSet kEmptyCacheKey = [] {
    ShaderKeywordSet k;
    k.words[0] = ~uint64_t(0);
    return k;
}();

bool IsNullDevice()
{
    GfxDevice* device = PeekGfxDevice();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

// GPU programs back to their variants, for the threaded client's hooks.
std::mutex gProgramMapMutex;
// Holds plain pointers, guarded by the mutex above. An entry is added when a variant's program is
// created and must be erased before the variant goes, which DestroyVariant does.
std::unordered_map<const GpuProgram*, ProgramVariant*> gProgramVariants;

// A null variant removes the program's entry instead of storing null.
void NoteProgram(const GpuProgram* program, ProgramVariant* variant)
{
    std::lock_guard<std::mutex> lock(gProgramMapMutex);
    if (variant != nullptr)
        gProgramVariants[program] = variant;
    else
        gProgramVariants.erase(program);
}

bool gRuntimeInitialized = false;
// Indexed by texture dimension, where 5 stands for any dimension. These are what a texture lookup
// returns when nothing else fits, so they must exist before the first lookup.
TexEnv* gDefaultTexEnvs[6] = {};

// Truncates toward zero, then limits to lo..hi: 12.7 with 0..10 becomes 12, then 10. NaN and both
// infinities count as 0 before the limits. The inner bound 2147483520 is the largest float below 2
// to the power 31; converting anything larger to int would be undefined.
int ClampInt(float v, int lo, int hi)
{
    const int i = std::isfinite(v) ? static_cast<int>(std::max(-2147483648.0f, std::min(v, 2147483520.0f))) : 0;
    return std::min(std::max(i, lo), hi);
}

// A ref of -1 marks a literal; otherwise ref is a property index and val is not used.
float Resolve(const ShaderValue& v, const ShaderPropertySheet* sheet, const ShaderPassContext& context)
{
    return v.ref == -1 ? v.val : LookupFloatProperty(sheet, context, v.ref);
}

// The property source of a variant's parameter set: material, then global,
// then the device's built-in values.
class SheetPropertySource : public GpuProgramPropertySource
{
public:
    // Keeps the sheet pointer and a reference to the context, so a source must not outlive either
    // of them.
    SheetPropertySource(const ShaderPropertySheet* sheet, const ShaderPassContext& context)
        : m_Sheet(sheet), m_Context(context)
    {
    }
    // Translates the source codes of the lookup functions. Codes 3 (no name) and 4 (not found)
    // both end up as no source.
    static int Kind(int source)
    {
        switch (source)
        {
            case 0: return kPropertySourceMaterial;
            case 1: return kPropertySourceGlobal;
            case 2: return kPropertySourceBuiltin;
            default: return kPropertySourceNone;
        }
    }
    float GetFloat(int name, int* sourceKind) const override
    {
        int s = 3;
        const float v = LookupFloatProperty(m_Sheet, m_Context, name, &s);
        if (sourceKind)
            *sourceKind = Kind(s);
        return v;
    }
    BuiltinVector GetVector(int name, int* sourceKind) const override
    {
        int s = 3;
        float v[4];
        LookupVectorProperty(m_Sheet, m_Context, name, v, &s);
        if (sourceKind)
            *sourceKind = Kind(s);
        return BuiltinVector{v[0], v[1], v[2], v[3]};
    }
    void GetMatrix(int name, float out[16], int* sourceKind) const override
    {
        int s = 3;
        LookupMatrixProperty(m_Sheet, m_Context, name, out, &s);
        if (sourceKind)
            *sourceKind = Kind(s);
    }
    bool GetTexture(int name, TextureID* texture, int* sourceKind) const override
    {
        int s = 3;
        // Dimension 5 accepts a texture of any dimension. The lookup always yields an environment,
        // if need be a default one, which is why this method can return true every time.
        const TexEnv& env = LookupTextureProperty(m_Sheet, m_Context, name, 5, &s);
        *texture = env.boundTextureID;
        if (sourceKind)
            *sourceKind = Kind(s);
        return true;
    }
    uint32_t GetBuffer(int name, int* sourceKind) const override
    {
        int s = 3;
        const uint32_t v = LookupBufferProperty(m_Sheet, m_Context, name, &s);
        if (sourceKind)
            *sourceKind = Kind(s);
        return v;
    }

private:
    const ShaderPropertySheet* m_Sheet;
    const ShaderPassContext& m_Context;
};
// The source of an application being recorded: notes whether any value
// came from the device's built-in values or from the global properties (or
// fell through them to a default a global would override).
class NotingPropertySource : public SheetPropertySource
{
public:
    using SheetPropertySource::SheetPropertySource;
    // Each override asks the base with a local kind, so the source is noted even when the caller
    // passes null for sourceKind.
    float GetFloat(int name, int* sourceKind) const override
    {
        int kind = kPropertySourceNone;
        const float v = SheetPropertySource::GetFloat(name, &kind);
        return Report(kind, sourceKind), v;
    }
    BuiltinVector GetVector(int name, int* sourceKind) const override
    {
        int kind = kPropertySourceNone;
        const BuiltinVector v = SheetPropertySource::GetVector(name, &kind);
        return Report(kind, sourceKind), v;
    }
    void GetMatrix(int name, float out[16], int* sourceKind) const override
    {
        int kind = kPropertySourceNone;
        SheetPropertySource::GetMatrix(name, out, &kind);
        Report(kind, sourceKind);
    }
    bool GetTexture(int name, TextureID* texture, int* sourceKind) const override
    {
        int kind = kPropertySourceNone;
        const bool found = SheetPropertySource::GetTexture(name, texture, &kind);
        return Report(kind, sourceKind), found;
    }
    uint32_t GetBuffer(int name, int* sourceKind) const override
    {
        int kind = kPropertySourceNone;
        const uint32_t v = SheetPropertySource::GetBuffer(name, &kind);
        return Report(kind, sourceKind), v;
    }
    // Mutable because the getters that set them are const. Apply clears readsBuiltin before each
    // stage to get an answer per stage, while readsContext collects over all stages.
    mutable bool readsBuiltin = false;
    mutable bool readsContext = false;

private:
    void Report(int kind, int* sourceKind) const
    {
        if (kind == kPropertySourceBuiltin)
            readsBuiltin = true;
        else if (kind != kPropertySourceMaterial)
            readsContext = true;
        if (sourceKind)
            *sourceKind = kind;
    }
};

// What the pass being applied on this thread reads, for the client's hook.
struct CurrentApply
{
    const ShaderPropertySheet* sheet = nullptr;
    const ShaderPassContext* context = nullptr;
};
// Set just around SetShadersMainThread in Apply, and per thread, so that a hook called from inside
// it reads the context of that application.
thread_local CurrentApply tCurrentApply;

// Returns null for a program that is not in the map. The result points into the variant, so it is
// good only as long as the variant lives; the lock covers just the search.
const GpuProgramParamSet* ParamSetOfProgram(GpuProgram* program)
{
    std::lock_guard<std::mutex> lock(gProgramMapMutex);
    auto it = gProgramVariants.find(program);
    return it != gProgramVariants.end() ? &it->second->params : nullptr;
}

// The source belongs to this thread and is replaced by the next call, so a caller must finish with
// one sheet before asking for another on the same thread. Outside an application the shared
// context is used.
const GpuProgramPropertySource* PropertiesOfSheet(const ShaderPropertySheet* sheet)
{
    thread_local std::unique_ptr<SheetPropertySource> source;
    const ShaderPassContext& context =
        tCurrentApply.context != nullptr ? *tCurrentApply.context : GetSharedPassContext();
    source = std::make_unique<SheetPropertySource>(sheet, context);
    return source.get();
}
} // namespace

const GfxClientShaderHooks& GetShaderSystemClientHooks()
{
    static const GfxClientShaderHooks kHooks{&ParamSetOfProgram, &PropertiesOfSheet};
    return kHooks;
}

namespace
{
// Falls back to an empty table when no service is set, so callers test single hooks and never the
// table itself.
const GrabPassHooks& GrabHooks()
{
    static constexpr GrabPassHooks kNone{};
    const GrabPassHooks* hooks = Service<const GrabPassHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}

// The grab textures of the camera rendering now.
void* gUnnamedGrab = nullptr;
std::vector<std::pair<int, void*>> gGrabTextureList;

// Copies the screen into a temporary texture and binds it for the passes that follow. An unnamed
// grab is taken anew at each pass and replaces the one before, while a named grab is reused until
// the list is cleared. Without a size or a way to get a texture nothing happens.
void ApplyGrabPass(const Pass& pass)
{
    const GrabPassHooks& h = GrabHooks();
    int width = 0, height = 0;
    bool hdr = false;
    if (h.getGrabSize == nullptr || h.getTemporary == nullptr || !h.getGrabSize(&width, &height, &hdr))
        return;
    void* texture = nullptr;
    if (pass.grabTextureName == -1)
    {
        // The previous unnamed texture goes back before a new one is taken, so at most one is held
        // at a time.
        if (gUnnamedGrab != nullptr && h.releaseTemporary != nullptr)
            h.releaseTemporary(gUnnamedGrab);
        gUnnamedGrab = h.getTemporary(width, height, hdr);
        texture = gUnnamedGrab;
        if (texture != nullptr && h.grabPixels != nullptr)
            h.grabPixels(texture);
    }
    else
    {
        for (const auto& entry : gGrabTextureList)
            if (entry.first == pass.grabTextureName)
                texture = entry.second;
        if (texture == nullptr)
        {
            // Grabbed once per camera render under each name.
            texture = h.getTemporary(width, height, hdr);
            // Leaving before the list is touched means a failed request is tried again at the next
            // pass with this name.
            if (texture == nullptr)
                return;
            gGrabTextureList.emplace_back(pass.grabTextureName, texture);
            if (h.grabPixels != nullptr)
                h.grabPixels(texture);
        }
    }
    if (texture != nullptr && h.bindGlobal != nullptr)
    {
        // Looked up once, on the first bind, and kept for later ones.
        static const int kGrabTexture = FastPropertyName::IndexForName("_GrabTexture");
        h.bindGlobal(texture, pass.grabTextureName == -1 ? kGrabTexture : pass.grabTextureName);
    }
}
} // namespace

// Gives the textures back and clears the bookkeeping. The pointers are dropped even when there is
// no release hook, so later passes start with fresh grabs.
void ReleaseGrabTextures()
{
    const GrabPassHooks& hooks = GrabHooks();
    if (hooks.releaseTemporary != nullptr)
    {
        if (gUnnamedGrab != nullptr)
            hooks.releaseTemporary(gUnnamedGrab);
        for (const auto& entry : gGrabTextureList)
            hooks.releaseTemporary(entry.second);
    }
    gUnnamedGrab = nullptr;
    gGrabTextureList.clear();
}

// Drops the pointers without returning the textures, for when they must not be released through
// the hook.
void ForgetGrabTextures()
{
    gUnnamedGrab = nullptr;
    gGrabTextureList.clear();
}

// ---- Variant cache ----

uint64_t VariantCache::Hash(const ShaderKeywordSet& key)
{
    uint64_t h = key.words[0] * 4097u + 0x7ED55D16u;
    h = h ^ 0xC761C23Cu ^ (h >> 19);
    return h * 33u + 0x165667B1u;
}

void VariantCache::Reset()
{
    // The size must be a power of two, since slots are picked with size - 1 as a mask. Grow keeps
    // this by doubling.
    m_Keys.assign(32, kEmptyCacheKey);
    m_Values.assign(32, nullptr);
    m_Count = 0;
}

bool VariantCache::Find(const ShaderKeywordSet& key, ProgramVariant*& out) const
{
    const size_t mask = m_Keys.size() - 1;
    size_t index = Hash(key) & mask;
    // The step grows by one each time, so from slot 1 the search visits 2, 4, 7, 11 and so on.
    // With a power of two size this reaches every slot, and as Insert keeps at least half of them
    // free, a missing key ends at a free slot.
    for (size_t step = 1;; ++step)
    {
        ++probes;
        const ShaderKeywordSet& k = m_Keys[index];
        if (k == key)
        {
            out = m_Values[index];
            return true;
        }
        if (k == kEmptyCacheKey)
            return false;
        index = (index + step) & mask;
    }
}

// Slots depend on the table size, so the entries are inserted again instead of copied. They fill
// at most a quarter of the doubled table, so these inserts cannot trigger another Grow.
void VariantCache::Grow()
{
    std::vector<ShaderKeywordSet> keys;
    std::vector<ProgramVariant*> values;
    keys.swap(m_Keys);
    values.swap(m_Values);
    m_Keys.assign(keys.size() * 2, kEmptyCacheKey);
    m_Values.assign(keys.size() * 2, nullptr);
    m_Count = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != kEmptyCacheKey)
            Insert(keys[i], values[i]);
}

void VariantCache::Insert(const ShaderKeywordSet& key, ProgramVariant* value)
{
    if (key == kEmptyCacheKey)
        return; // cannot be a key; looked up again each time
    // Grows before the table would be more than half full: with 32 slots the 17th key gives 34 >
    // 32 and doubles it to 64. Because the test comes before the search, replacing the value of an
    // existing key can also cause growth.
    if ((m_Count + 1) * 2 > m_Keys.size())
        Grow();
    const size_t mask = m_Keys.size() - 1;
    size_t index = Hash(key) & mask;
    for (size_t step = 1;; ++step)
    {
        if (m_Keys[index] == key)
        {
            m_Values[index] = value;
            return;
        }
        if (m_Keys[index] == kEmptyCacheKey)
        {
            m_Keys[index] = key;
            m_Values[index] = value;
            ++m_Count;
            return;
        }
        index = (index + step) & mask;
    }
}

// ---- Variants and programs ----

ProgramVariant::ProgramVariant(const char* sourceText, PropertyNameSet* creationContext)
    : source(sourceText ? sourceText : ""), shaderName(CurrentParsedShaderName()), context(creationContext)
{
}

ProgramVariant::~ProgramVariant() = default;

// Creates the GPU program on first use and does nothing once there is one. With no device, or when
// creation fails, the source text is kept, so a later call tries again.
void ProgramVariant::EnsureGpuProgram()
{
    if (gpuProgram != nullptr)
        return;
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    GpuProgramCreationInfo info;
    info.programName = shaderName.c_str();
    info.propertyNames = context;
    gpuProgram = device->CreateGpuProgram(source.c_str(), info);
    if (gpuProgram == nullptr)
        return;
    device->SetGpuProgramName(gpuProgram, shaderName.c_str());
    // Registered as soon as the program exists, so that ParamSetOfProgram can find this variant's
    // parameters from the program.
    NoteProgram(gpuProgram, this);
    if (info.paramSet != nullptr && info.paramSet != &params)
    {
        params = *info.paramSet;
    }
    if (info.channelBindings != nullptr)
        channels = *info.channelBindings;
    // Swapping with an empty string frees the memory, which clear() need not do. The text is not
    // needed again once the program exists.
    std::string().swap(source);
}

Program::Program(int variantCapacity, int stage) : m_Stage(stage)
{
    m_Variants.reserve(static_cast<size_t>(std::max(variantCapacity, 0)));
    m_VariantKeywords.reserve(static_cast<size_t>(std::max(variantCapacity, 0)));
}

// Destroys a variant and its program; null is accepted. The map entry is removed first, so no
// lookup can reach a variant that is being freed. With a device, both objects are handed to it to
// destroy; without one they are deleted here.
void Program::DestroyVariant(ProgramVariant* variant)
{
    if (variant == nullptr)
        return;
    if (variant->gpuProgram != nullptr)
    {
        NoteProgram(variant->gpuProgram, nullptr);
        if (GfxDevice* device = PeekGfxDevice())
            device->DestroyGpuProgram(variant->gpuProgram);
        else
            delete variant->gpuProgram;
        variant->gpuProgram = nullptr;
    }
    if (GfxDevice* device = PeekGfxDevice())
        device->DestroyGpuProgramParameters(variant);
    else
        delete variant;
}

Program::~Program()
{
    for (ProgramVariant* v : m_Variants)
        DestroyVariant(v);
}

// Takes ownership of the variant. One already known not to work is destroyed at once and only its
// keyword set is kept, so the pointer must not be used after this call. On the null device, or
// with no device, support is not judged and the variant is kept.
void Program::AddVariant(ProgramVariant* variant)
{
    // A lookup that found nothing before may find this one now.
    s_VariantsGeneration.fetch_add(1, std::memory_order_acq_rel);
    Pass::InvalidateRecords();
    m_Filled = true;
    if ((variant->unsupported || (variant->gpuProgram != nullptr && !variant->gpuProgram->IsSupported())) &&
        !IsNullDevice())
    {
        m_Unsupported.push_back(variant->keywords);
        DestroyVariant(variant);
        return;
    }
    m_Variants.push_back(variant);
    // Runs parallel to m_Variants: index i in both lists means the same variant, so each add or
    // remove has to change both.
    m_VariantKeywords.push_back(variant->keywords);
}

// Scores each set as its shared keywords minus 16 for each keyword that was not asked for. For a
// request of A, B and C, a variant with A and B scores 2, one with none scores 0, and one with A,
// B and D scores 2 - 16 = -14. On a tie the earlier variant wins. Returns -1 when the list is
// empty or each set in it is marked unsupported.
int Program::FindBestVariantIndex(const ShaderKeywordSet& requested, const std::vector<ShaderKeywordSet>& variants,
                                  const std::vector<ShaderKeywordSet>& unsupported)
{
    int best = INT32_MIN;
    int result = -1;
    for (size_t i = 0; i < variants.size(); ++i)
    {
        const ShaderKeywordSet& k = variants[i];
        const int matches = std::popcount(k.words[0] & requested.words[0]) + std::popcount(k.words[1] & requested.words[1]);
        const int extras = std::popcount(k.words[0] & ~requested.words[0]) + std::popcount(k.words[1] & ~requested.words[1]);
        const int score = matches - 16 * extras;
        if (score > best && std::find(unsupported.begin(), unsupported.end(), k) == unsupported.end())
        {
            best = score;
            result = static_cast<int>(i);
        }
    }
    return result;
}

// Gives the variant for a request, from the cache if it was asked for before. The matched set is
// the variant's own keywords, or the request itself when nothing was found. A variant that turns
// out not to work is still returned, with the unsupported status, so callers must check the status
// as well as the pointer.
ProgramVariant* Program::FindVariant(const ShaderKeywordSet& requested, ShaderKeywordSet* matched, int* status)
{
    *status = kProgramStatusOK;
    *matched = requested;
    if (m_Variants.empty() && gpuProgramID == -1)
        return nullptr;
    ProgramVariant* cached = nullptr;
    if (m_Cache.Find(requested, cached))
    {
        if (cached != nullptr)
            *matched = cached->keywords;
        return cached;
    }
    const int i = FindBestVariantIndex(requested, m_VariantKeywords, m_Unsupported);
    ProgramVariant* variant = i >= 0 ? m_Variants[static_cast<size_t>(i)] : nullptr;
    if (variant != nullptr)
    {
        *matched = variant->keywords;
        variant->EnsureGpuProgram();
        if ((variant->gpuProgram == nullptr || variant->unsupported || !variant->gpuProgram->IsSupported()) &&
            !IsNullDevice())
        {
            // Both sets are marked, the one asked for and the one the chosen variant really has,
            // since they can differ. This path leaves before the cache insert, so the failed
            // choice is not remembered.
            MarkKeywordsUnsupported(requested);
            MarkKeywordsUnsupported(*matched);
            *status = kProgramStatusUnsupported;
            m_Filled = true;
            return variant;
        }
    }
    // Null is stored too, so a request without any match does not run the scoring again.
    m_Cache.Insert(requested, variant);
    return variant;
}

void Program::MarkKeywordsUnsupported(const ShaderKeywordSet& set)
{
    if (std::find(m_Unsupported.begin(), m_Unsupported.end(), set) == m_Unsupported.end())
        m_Unsupported.push_back(set);
}

// Removes the variants whose keywords equal one of the sets. Both generations move on first, so
// selections and records that point at these variants are no longer taken as current.
void Program::RemoveVariants(const std::vector<ShaderKeywordSet>& sets)
{
    s_VariantsGeneration.fetch_add(1, std::memory_order_acq_rel);
    Pass::InvalidateRecords();
    // The cache holds plain pointers to variants, including ones about to be destroyed.
    m_Cache.Reset();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_Variants.size();)
        {
            if (m_VariantKeywords[i] == set)
            {
                DestroyVariant(m_Variants[i]);
                // The last variant fills the gap, which avoids shifting the lists but changes
                // their order. The index stays where it is, because the variant just moved in has
                // not been compared yet.
                m_Variants[i] = m_Variants.back();
                m_VariantKeywords[i] = m_VariantKeywords.back();
                m_Variants.pop_back();
                m_VariantKeywords.pop_back();
            }
            else
                ++i;
        }
    }
}

// Worked out again from nothing, so the flag also goes back to false once no remaining variant has
// any of bits 6 to 8.
void Program::UpdateShadowKeywordFlag()
{
    m_ShadowKeywords = false;
    for (const ShaderKeywordSet& k : m_VariantKeywords)
        if (k.words[0] & 0x1C0u)
            m_ShadowKeywords = true;
}

// ---- Pass state: programs ----

PassState::~PassState()
{
    for (Program*& p : programs)
        if (p != nullptr)
        {
            p->Release();
            p = nullptr;
        }
}

// Puts a program on a stage and takes a reference to it. Null is ignored, and a program that is
// not usable marks the whole state unsupported and is not stored. The program's unsupported sets
// are collected here so that PruneUnsupported can remove them from the other stages too.
void PassState::SetProgram(int stage, Program* program)
{
    if (program == nullptr)
        return;
    if (program->IsUsable())
    {
        for (const ShaderKeywordSet& k : program->GetUnsupported())
            unsupportedKeywords.push_back(k);
        // The reference is taken before the old one is given up. With the same program set twice,
        // the opposite order could drop its last reference.
        program->AddRef();
        if (programs[stage] != nullptr)
            programs[stage]->Release();
        programs[stage] = program;
        // The remembered selection may hold variants of the program just replaced.
        m_LastSelection.valid = false;
        Pass::InvalidateRecords();
        program->UpdateShadowKeywordFlag();
    }
    else
        unsupported = true;
}

// A keyword set that fails on one stage is removed from all of them, since the stages of a pass
// are used together. The state becomes unsupported if a program is left with nothing usable.
void PassState::PruneUnsupported()
{
    if (unsupportedKeywords.empty())
        return;
    for (Program* p : programs)
        if (p != nullptr)
        {
            p->RemoveVariants(unsupportedKeywords);
            if (!p->IsUsable())
                unsupported = true;
        }
}

// Skips the selection when the keywords and the variants generation are the same as last time.
// Returns false when the error shader's variants were put into out; that result is not remembered,
// so the next application selects again.
bool PassState::SelectVariantsForApply(Shader* shader, const Pass& pass, ProgramVariant* out[6],
                                       const ShaderPassContext& context)
{
    LastSelection& last = m_LastSelection;
    // Read before selecting, so that a change made by the selection itself shows up in the
    // comparison below.
    const uint32_t generation = Program::GetVariantsGeneration();
    if (last.valid && last.generation == generation && last.keywords == context.keywords)
    {
        for (int i = 0; i < 6; ++i)
            out[i] = last.variants[i];
        return true;
    }
    last.valid = false;
    const ShaderKeywordSet requested = context.keywords;
    if (!SelectVariants(shader, pass, out, context))
        return false;
    // Only a selection that changed nothing is remembered: one that
    // restarted has marked sets unsupported and dropped variants.
    if (Program::GetVariantsGeneration() != generation)
        return true;
    last.keywords = requested;
    last.generation = generation;
    for (int i = 0; i < 6; ++i)
        last.variants[i] = out[i];
    last.valid = true;
    return true;
}

bool PassState::SelectVariants(Shader* shader, const Pass& pass, ProgramVariant* out[6],
                               const ShaderPassContext& context)
{
    (void)pass;
    const ShaderKeywordSet requested = context.keywords;
    int restarts = 0;
    bool failed = false;
    for (int stage = 0; stage < 6; ++stage)
    {
        out[stage] = nullptr;
        if (programs[stage] == nullptr)
            continue;
        ShaderKeywordSet matched;
        int status = 0;
        out[stage] = programs[stage]->FindVariant(requested, &matched, &status);
        if (status == kProgramStatusUnsupported)
        {
            for (Program* p : programs)
                if (p != nullptr)
                {
                    p->MarkKeywordsUnsupported(requested);
                    p->MarkKeywordsUnsupported(matched);
                }
            for (int i = 0; i < 6; ++i)
                out[i] = nullptr;
            ++restarts;
            // The loop's own increment turns -1 into stage 0. Nine restarts are allowed; the tenth
            // failure sets failed, and the pass then uses the error shader.
            if (restarts < 10 && !failed)
                stage = -1;
            else
                failed = true;
        }
    }
    bool useError = false;
    if (restarts > 0)
    {
        for (Program* p : programs)
            if (p != nullptr)
                for (const ShaderKeywordSet& k : p->GetUnsupported())
                    if (std::find(unsupportedKeywords.begin(), unsupportedKeywords.end(), k) == unsupportedKeywords.end())
                        unsupportedKeywords.push_back(k);
        PruneUnsupported();
        useError = unsupported || failed;
    }
    if (!useError)
    {
        ProgramVariant* fragment = out[kShaderFragment];
        // A fragment program of implementation type 6 cannot be used without a vertex variant, so
        // that pair falls through to the error shader.
        const bool standsAlone = out[kShaderVertex] != nullptr || fragment == nullptr ||
                                 fragment->gpuProgram == nullptr || fragment->gpuProgram->GetImplType() != 6;
        if (standsAlone)
            return true;
    }
    // The error shader's first pass, first variant per stage.
    for (int i = 0; i < 6; ++i)
        out[i] = nullptr;
    Shader* errorShader = Shader::GetErrorShader();
    CompiledShader* errorForm = errorShader != nullptr ? errorShader->GetRuntime() : nullptr;
    if (errorForm != nullptr && !errorForm->subShaders.empty() && !errorForm->GetActiveSubShader().passes.empty())
    {
        Pass* errorPass = errorForm->GetActiveSubShader().passes[0];
        for (int i = 0; i < 6; ++i)
        {
            Program* p = errorPass->state.programs[i];
            if (p != nullptr && !p->GetVariants().empty())
            {
                out[i] = p->GetVariants()[0];
                // These variants did not come through FindVariant, so their programs may not have
                // been created yet.
                out[i]->EnsureGpuProgram();
            }
        }
    }
    // The error shader is not queued for itself. After a restart the shader's support is checked
    // again; without one it is queued for the error form directly.
    if (shader != nullptr && shader != errorShader)
    {
        if (restarts > 0)
            Shader::QueueForSupportRecheck(shader);
        else
            Shader::QueueForErrorForm(shader);
    }
    return false;
}

// ---- Pass state: render state ----

void PassState::InitFromParse(const ParserShaderState& parsed, PropertyNameSet& passProperties)
{
    // Leaves a value either a literal with ref -1 or a reference with val 0. The comparisons with
    // plain literals, such as the stencil defaults in PrepareStateBlock, rely on that form.
    auto norm = [](const ShaderValue& v) { return v.ref != -1 ? ShaderValue(0, v.ref) : ShaderValue(v.val, -1); };
    blend[0] = norm(parsed.srcBlend);
    blend[1] = norm(parsed.destBlend);
    blend[2] = norm(parsed.srcBlendAlpha);
    blend[3] = norm(parsed.destBlendAlpha);
    blend[4] = norm(parsed.blendOp);
    blend[5] = norm(parsed.blendOpAlpha);
    blend[6] = norm(parsed.colorMask);
    blend[7] = norm(parsed.alphaToMask);
    depthWrite = norm(parsed.zWrite);
    depthTest = norm(parsed.zTest);
    cull = norm(parsed.cull);
    depthBias = norm(parsed.offsetUnits);
    slopeDepthBias = norm(parsed.offsetFactor);
    auto lightMode = parsed.tags.find(kTagLightMode);
    // A shadow caster pass with an offset of exactly 1, 1 gets no depth bias from its state. The
    // tag is compared without regard to case, and any other offset is kept as written.
    if (parsed.offsetFactor == ShaderValue(1) && parsed.offsetUnits == ShaderValue(1) && !parsed.tags.empty() &&
        lightMode != parsed.tags.end() && strcasecmp(GetShaderTagName(lightMode->second).c_str(), "SHADOWCASTER") == 0)
    {
        depthBias = ShaderValue(0);
        slopeDepthBias = ShaderValue(0);
    }
    stencilRef = norm(parsed.stencilRef);
    if (stencilRef.ref != -1 && !IsBuiltinPropertyIndex(stencilRef.ref))
    {
        // Counts 4 bytes only when the name is new to the set, so a property that is already
        // listed is not counted twice.
        if (passProperties.names.Insert(stencilRef.ref).second)
            passProperties.byteCount += 4;
    }
    readMask = norm(parsed.stencilReadMask);
    writeMask = norm(parsed.stencilWriteMask);
    for (int side = 0; side < 3; ++side)
    {
        stencil[side][0] = norm(parsed.stencil[side].comp);
        stencil[side][1] = norm(parsed.stencil[side].pass);
        stencil[side][2] = norm(parsed.stencil[side].fail);
        stencil[side][3] = norm(parsed.stencil[side].zfail);
    }
    gpuProgramID = parsed.gpuProgramID;
    // Makes the block for key 0 from the global values. It comes first in the list, where
    // IsBlendSupported reads it and where Apply falls back when a key has no block.
    PrepareStateBlock(0, &GetSharedPassContext().properties, GetSharedPassContext());
}

// Collects the properties that the render state reads, each once, and adds them to the shader's
// own list. Literals and built-in names are left out. The stencil reference is not visited because
// Apply reads it each time, outside the state blocks.
void PassState::CollectStateProperties(const ShaderPropertySheet& defaults, std::vector<int>& shaderList)
{
    stateProperties.clear();
    needsPerDrawKey = false;
    // This order fixes the order of stateProperties, and ComputeStateKey hashes the values in that
    // same order.
    const ShaderValue* order[] = {&blend[0], &blend[1], &blend[2], &blend[3], &blend[6], &blend[7], &blend[4],
                                  &blend[5], &depthWrite, &depthTest, &cull, &depthBias, &slopeDepthBias, &readMask,
                                  &writeMask};
    auto visit = [&](const ShaderValue& v) {
        if (v.ref == -1 || IsBuiltinPropertyIndex(v.ref))
            return;
        if (std::find(stateProperties.begin(), stateProperties.end(), v.ref) == stateProperties.end())
            stateProperties.push_back(v.ref);
        // The shader's defaults have no value for this property, so one key per material is not
        // enough and Apply works the key out for each draw.
        if (defaults.FindFloat(v.ref) == nullptr)
            needsPerDrawKey = true;
    };
    for (const ShaderValue* v : order)
        visit(*v);
    for (int side = 0; side < 3; ++side)
        for (int i = 0; i < 4; ++i)
            visit(stencil[side][i]);
    for (int p : stateProperties)
        if (std::find(shaderList.begin(), shaderList.end(), p) == shaderList.end())
            shaderList.push_back(p);
}

// Returns the block for the key if there is one, without looking at the sheet again; otherwise it
// resolves each value, creates the device states and stores the block. The key therefore has to
// stand for the values that are read here.
const PassStateBlock& PassState::PrepareStateBlock(int key, const ShaderPropertySheet* sheet,
                                                   const ShaderPassContext& context)
{
    for (const PassStateBlock& b : blocks)
        if (b.key == key)
            return b;
    PassStateBlock block;
    block.key = key;
    auto r = [&](const ShaderValue& v) { return Resolve(v, sheet, context); };
    GfxBlendState& bs = block.blendDesc;
    bs.srcBlend = static_cast<uint8_t>(ClampInt(r(blend[0]), 0, 10));
    bs.dstBlend = static_cast<uint8_t>(ClampInt(r(blend[1]), 0, 10));
    bs.srcBlendAlpha = static_cast<uint8_t>(ClampInt(r(blend[2]), 0, 10));
    bs.dstBlendAlpha = static_cast<uint8_t>(ClampInt(r(blend[3]), 0, 10));
    bs.blendOp = static_cast<uint8_t>(ClampInt(r(blend[4]), 0, 35));
    bs.blendOpAlpha = static_cast<uint8_t>(ClampInt(r(blend[5]), 0, 35));
    bs.renderTargetWriteMask = static_cast<uint8_t>(ClampInt(r(blend[6]), 0, 15));
    bs.alphaToMask = r(blend[7]) != 0.0f;
    block.depthDesc.depthWrite = r(depthWrite) != 0.0f;
    block.depthDesc.depthFunc = static_cast<uint8_t>(ClampInt(r(depthTest), 0, 8));
    const int cullMode = ClampInt(r(cull), 0, 2);
    block.rasterDesc.cullMode = cullMode;
    block.rasterDesc.depthBias = ClampInt(r(depthBias), INT32_MIN, INT32_MAX);
    block.rasterDesc.slopeScaledDepthBias = r(slopeDepthBias);
    GfxStencilState& ss = block.stencilDesc;
    // The masks keep their low 8 bits instead of being limited to a range: 511 gives 255, 256
    // gives 0 and -1 gives 255.
    ss.readMask = static_cast<uint8_t>(ClampInt(r(readMask), INT32_MIN, INT32_MAX) & 0xFF);
    ss.writeMask = static_cast<uint8_t>(ClampInt(r(writeMask), INT32_MIN, INT32_MAX) & 0xFF);
    ss.stencilEnable = 0;
    ss.stencilFuncFront = ss.stencilFuncBack = 8;
    auto isDefault = [](const ShaderValue* s) {
        return s[0] == ShaderValue(8) && s[1] == ShaderValue(0) && s[2] == ShaderValue(0) && s[3] == ShaderValue(0);
    };
    const ShaderValue* frontSide;
    const ShaderValue* backSide;
    // With the shared set at its defaults, each side uses its own set. Otherwise the shared set
    // serves both sides, except that the front takes its own at cull mode 1 and the back takes its
    // own at cull mode 2.
    if (isDefault(stencil[0]))
    {
        frontSide = stencil[1];
        backSide = stencil[2];
    }
    else
    {
        frontSide = cullMode == 1 ? stencil[1] : stencil[0];
        backSide = cullMode == 2 ? stencil[2] : stencil[0];
    }
    // A side left at its defaults does not switch the stencil on; a single side with other values
    // is enough to enable it for both.
    if (!isDefault(frontSide))
    {
        ss.stencilFuncFront = static_cast<uint8_t>(ClampInt(r(frontSide[0]), 0, 8));
        ss.stencilPassOpFront = static_cast<uint8_t>(ClampInt(r(frontSide[1]), 0, 7));
        ss.stencilFailOpFront = static_cast<uint8_t>(ClampInt(r(frontSide[2]), 0, 7));
        ss.stencilZFailOpFront = static_cast<uint8_t>(ClampInt(r(frontSide[3]), 0, 7));
        ss.stencilEnable = 1;
    }
    if (!isDefault(backSide))
    {
        ss.stencilFuncBack = static_cast<uint8_t>(ClampInt(r(backSide[0]), 0, 8));
        ss.stencilPassOpBack = static_cast<uint8_t>(ClampInt(r(backSide[1]), 0, 7));
        ss.stencilFailOpBack = static_cast<uint8_t>(ClampInt(r(backSide[2]), 0, 7));
        ss.stencilZFailOpBack = static_cast<uint8_t>(ClampInt(r(backSide[3]), 0, 7));
        ss.stencilEnable = 1;
    }
    // Without a device the block still holds the full descriptions, and IsBlendSupported needs no
    // more than those.
    if (GfxDevice* device = PeekGfxDevice())
    {
        block.blend = device->CreateBlendState(block.blendDesc);
        block.depth = device->CreateDepthState(block.depthDesc);
        block.raster = device->CreateRasterState(block.rasterDesc);
        block.stencil = device->CreateStencilState(block.stencilDesc);
    }
    blocks.push_back(block);
    return blocks.back();
}

// Judges the first block only, and accepts a state that has no block yet.
bool PassState::IsBlendSupported() const
{
    if (unsupported)
        return false;
    if (blocks.empty())
        return true;
    const GfxCaps& caps = GetGfxCaps();
    const GfxBlendState& b = blocks[0].blendDesc;
    const int s = b.srcBlend, d = b.dstBlend, o = b.blendOp, oa = b.blendOpAlpha;
    if ((s == 3 || s == 6 || d == 2 || d == 4) && !caps.hasBlendDstColor)
        return false;
    if (!caps.hasSeparateAlphaBlend && (b.srcBlendAlpha != s || b.dstBlendAlpha != d || oa != o))
        return false;
    if (((o >= 1 && o <= 2) || (oa >= 1 && oa <= 2)) && !caps.hasBlendSubtract)
        return false;
    if (((o >= 3 && o <= 4) || (oa >= 3 && oa <= 4)) && !caps.hasBlendMinMax)
        return false;
    if (o >= 5 && o <= 20 && !caps.hasBlendLogicOps)
        return false;
    // The operations from 21 up must be the same for colour and alpha. Colour 21 with alpha 0
    // fails here, and colour 0 with alpha 21 fails at the next test.
    if (o >= 21 && o <= 35 && (!caps.hasBlendAdvanced || oa != o))
        return false;
    if (oa >= 21 && oa <= 35 && o != oa)
        return false;
    return true;
}

// Hashes the current values of the collected properties into a block key. With no properties the
// key is 0, which is the block made by InitFromParse. Up to 480 values fit on the stack, so the
// usual case allocates nothing.
int PassState::ComputeStateKey(const ShaderPropertySheet* sheet, const ShaderPassContext& context) const
{
    if (stateProperties.empty())
        return 0;
    float stackBuffer[480];
    std::vector<float> heap;
    float* values = stackBuffer;
    if (stateProperties.size() > 480)
    {
        heap.resize(stateProperties.size());
        values = heap.data();
    }
    for (size_t i = 0; i < stateProperties.size(); ++i)
        values[i] = LookupFloatProperty(sheet, context, stateProperties[i]);
    return static_cast<int>(MurmurHash2(values, stateProperties.size() * 4, 0x9747B28C));
}

// ---- Passes ----

Pass::Pass(int k) : kind(k) {}

void Pass::Release()
{
    if (--m_RefCount == 0)
    {
        // Records keep plain pointers to a pass, so they must be out of date before the memory is
        // freed.
        InvalidateRecords();
        delete this;
    }
}

// Records remember the generation they were made in, so moving the counter on makes all earlier
// ones stale without having to find them.
void Pass::InvalidateRecords()
{
    s_Generation.fetch_add(1, std::memory_order_acq_rel);
}

// Storage is the one thing a record owns; its programs, parameters and states belong to others.
// Apply fills in pass last, so a null pass marks a record that holds no application.
void AppliedPassRecord::Clear()
{
    if (storage != nullptr)
        VELTO_FREE(kMemShader, storage);
    storage = nullptr;
    pass = nullptr;
    form = nullptr;
    subShaderIndex = passIndex = -1;
}

int Pass::GetTag(int tag) const
{
    auto it = tags.find(tag);
    return it != tags.end() ? it->second : -1;
}

int GetLightModeGroup(int passType)
{
    // Indexed by pass type, in the order of the names in ResolveLightMode. FORWARDBASE is 4 and
    // FORWARDADD is 5, and both give group 2. Types outside 0..11 give 5, the group ALWAYS has.
    static const int kGroups[12] = {5, 0, 1, 1, 2, 2, 3, 3, 5, 5, 4, 5};
    return passType >= 0 && passType < 12 ? kGroups[passType] : 5;
}

// Works out the pass type from the light mode tag. A missing tag gives type 0, ALWAYS, and so does
// an unknown name, which also logs an error. The position of a name in the table is its type, so
// the order must not change without the group table.
void Pass::ResolveLightMode()
{
    static const char* const kNames[12] = {"ALWAYS",       "VERTEX",        "VERTEXLM",     "VERTEXLMRGBM",
                                           "FORWARDBASE",  "FORWARDADD",    "PREPASSBASE",  "PREPASSFINAL",
                                           "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",   "META"};
    passType = 0;
    const int mode = GetTag(kTagLightMode);
    if (mode != -1)
    {
        const std::string text = GetShaderTagName(mode);
        bool found = false;
        for (int i = 0; i < 12; ++i)
            if (strcasecmp(text.c_str(), kNames[i]) == 0)
            {
                passType = i;
                found = true;
                break;
            }
        if (!found)
            ErrorString("Invalid lightMode: " + text);
    }
    state.passType = passType;
    softVegetation = false;
    const int options = GetTag(kTagRequireOptions);
    if (options != -1)
    {
        std::string text = GetShaderTagName(options);
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        // Finds the option anywhere in the text, so it may stand among others. The upper-casing
        // above makes the match ignore case.
        softVegetation = text.find("SOFTVEGETATION") != std::string::npos;
    }
}

// A grab pass has no programs and depends on render texture support alone. Other passes need both
// a vertex and a fragment program, and a blend mode the device can do.
bool Pass::IsSupported(const CompiledShader& shader) const
{
    if (kind == kPassGrab)
    {
        const GfxCaps& caps = GetGfxCaps();
        return caps.hasRenderTextures && caps.npotRenderTextureSupport > 0 && caps.hasGrabPass;
    }
    if (state.programs[kShaderVertex] == nullptr)
    {
        ConsoleProblemPrintf("WARNING: Shader Unsupported: '%s' - Pass '%s' has no vertex shader\n",
                             shader.name.c_str(), name.c_str());
        return false;
    }
    if (state.programs[kShaderFragment] == nullptr)
    {
        ConsoleProblemPrintf("WARNING: Shader Unsupported: '%s' - Pass '%s' has no fragment shader\n",
                             shader.name.c_str(), name.c_str());
        return false;
    }
    return state.IsBlendSupported();
}

// Applies a pass in three steps: choose variants, send programs with their values, then set the
// render state. It returns the vertex variant's channel bindings, or null when there is no vertex
// variant or the pass is a grab. If a record is given, it is filled in only when the whole
// application can be replayed later.
const VertexChannelBindings* Pass::Apply(Pass& pass, int stateKey, const ShaderPropertySheet* sheet,
                                         const ShaderPassContext& context, Shader* shader, int passIndex,
                                         AppliedPassRecord* record)
{
    (void)passIndex;
    // Cleared first, so any path that does not record leaves an empty record instead of an old
    // one.
    if (record != nullptr)
        record->Clear();
    GfxDevice& device = GetGfxDevice();
    if (pass.kind == kPassGrab)
    {
        ApplyGrabPass(pass);
        return nullptr;
    }
    // Taken before anything is asked: a variant made on the way counts.
    const uint32_t passGeneration = Pass::GetGeneration();
    ProgramVariant* variants[6];
    // A selection that fell back to the error shader queues the shader each time: never replayed.
    const bool selected = pass.state.SelectVariantsForApply(shader, pass, variants, context);
    GpuProgram* gpuPrograms[6] = {};
    for (int i = 0; i < 6; ++i)
        gpuPrograms[i] = variants[i] != nullptr ? variants[i]->gpuProgram : nullptr;
    // A state key computed per draw rules recording out, because a replay would keep the state of
    // this draw.
    bool recordable = record != nullptr && selected && device.IsThreadableFlagSet() && !pass.state.needsPerDrawKey;
    uint8_t liveStages = 0;
    bool readsContext = false;
    const GpuProgramParamSet* paramSets[6] = {};
    const uint8_t* values[6] = {};
    alignas(16) uint8_t stackValues[2048];
    size_t used = 0;
    if (device.IsThreadableFlagSet())
    {
        NotingPropertySource source(sheet, context);
        uint8_t* heapBlocks[6];
        int heapBlockCount = 0;
        for (int i = 0; i < 6; ++i)
        {
            if (variants[i] == nullptr)
                continue;
            GpuProgramParamSet& params = variants[i]->params;
            // The size and layout of the values are read right after this, so the set has to be
            // finalized first.
            if (params.GetState() != GpuProgramParamSet::kStateFinalized)
                params.Finalize();
            paramSets[i] = &params;
            const size_t size = params.GetValuesSize();
            if (size == 0)
                continue;
            uint8_t* buffer;
            // Rounded up to a multiple of 16 so that the next stage's values start aligned: 20
            // bytes take 32.
            const size_t aligned = (size + 15) & ~size_t(15);
            if (used + aligned <= sizeof(stackValues))
            {
                buffer = stackValues + used;
                used += aligned;
            }
            else
            {
                buffer = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemShader, aligned, 16));
                heapBlocks[heapBlockCount++] = buffer;
                // A record copies stackValues alone, so values placed on the heap cannot be kept
                // in it.
                recordable = false;
            }
            bool missing = false;
            source.readsBuiltin = false;
            params.PrepareValues(source, buffer, buffer, nullptr, &missing);
            if (source.readsBuiltin)
                liveStages |= uint8_t(1u << i);
            // Stages with no values keep a null pointer here, and the record keeps it null as
            // well.
            values[i] = buffer;
        }
        readsContext = source.readsContext;
        // The heap blocks are freed right after this call and the stack buffer ends with the
        // function, so the device must be done with the values when it returns.
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(gpuPrograms, paramSets, values);
        for (int b = 0; b < heapBlockCount; ++b)
            VELTO_FREE(kMemShader, heapBlocks[b]);
    }
    else
    {
        // Lets PropertiesOfSheet find this context if the device calls the hook from within the
        // next line. It is reset straight away because the context is only borrowed.
        tCurrentApply = CurrentApply{sheet, &context};
        device.SetShadersMainThread(gpuPrograms, sheet);
        tCurrentApply = CurrentApply{};
    }

    int key = stateKey;
    if (pass.state.needsPerDrawKey)
    {
        key = pass.state.ComputeStateKey(sheet, context);
        // The returned block is not used; the call makes sure that the search below finds one for
        // this key.
        pass.state.PrepareStateBlock(key, sheet, context);
    }
    int blockIndex = -1;
    for (size_t b = 0; b < pass.state.blocks.size(); ++b)
        if (pass.state.blocks[b].key == key)
        {
            blockIndex = static_cast<int>(b);
            break;
        }
    // The key passed in may have no block of its own, in which case the first one is used.
    if (blockIndex < 0 && !pass.state.blocks.empty())
        blockIndex = 0;
    int stencilRefValue = 0;
    if (blockIndex >= 0)
    {
        const PassStateBlock* block = &pass.state.blocks[static_cast<size_t>(blockIndex)];
        device.SetBlendState(block->blend);
        device.SetDepthState(block->depth);
        device.SetRasterState(block->raster);
        int refSource = 0;
        const float ref = pass.state.stencilRef.ref == -1
                              ? pass.state.stencilRef.val
                              : LookupFloatProperty(sheet, context, pass.state.stencilRef.ref, &refSource);
        // The lookup's sources: 0 the sheet, 1 the globals, 2 a built-in
        // value (read anew each time: never replayed), 3 a default.
        if (refSource == 2)
            recordable = false;
        else if (refSource != 0)
            readsContext = true;
        stencilRefValue = ClampInt(ref, INT32_MIN, INT32_MAX);
        if (detail::gPassesMaySetStencil)
            device.SetStencilState(block->stencil, stencilRefValue);
        else
            device.SetStencilRefBase(stencilRefValue);
    }
    const VertexChannelBindings* channels =
        variants[kShaderVertex] != nullptr ? &variants[kShaderVertex]->channels : nullptr;
    // Only an application that changed nothing on the way is kept.
    if (recordable && passGeneration == Pass::GetGeneration())
    {
        if (used > 0)
        {
            record->storage = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemShader, used, 16));
            std::memcpy(record->storage, stackValues, used);
        }
        for (int i = 0; i < 6; ++i)
        {
            record->programs[i] = gpuPrograms[i];
            record->params[i] = paramSets[i];
            // Moves each pointer from the stack buffer to the same distance into the copy: values
            // that began 32 bytes into stackValues begin 32 bytes into storage.
            record->values[i] = values[i] != nullptr ? record->storage + (values[i] - stackValues) : nullptr;
        }
        record->device = &device;
        record->sheetStamp = sheet != nullptr ? sheet->GetStamp() : 0;
        // A stamp of 0 notes that no global value was read, so the record does not depend on the
        // globals.
        record->contextStamp = readsContext ? context.properties.GetStamp() : 0;
        record->keywords = context.keywords;
        record->generation = passGeneration;
        record->stateKey = stateKey;
        record->liveStages = liveStages;
        record->setsState = blockIndex >= 0;
        if (blockIndex >= 0)
        {
            const PassStateBlock& block = pass.state.blocks[static_cast<size_t>(blockIndex)];
            record->blend = block.blend;
            record->depth = block.depth;
            record->raster = block.raster;
            record->stencil = block.stencil;
        }
        record->stencilRef = stencilRefValue;
        record->channels = channels;
        record->pass = &pass;
    }
    return channels;
}

// Brings a record up to date before it is replayed by writing again the values of the stages that
// read built-in values. With liveStages at 18, which is binary 10010, these are stages 1 and 4;
// the rest keep what was recorded.
void Pass::PrepareLiveValues(AppliedPassRecord& record, const ShaderPropertySheet* sheet,
                             const ShaderPassContext& context)
{
    SheetPropertySource source(sheet, context);
    for (int i = 0; i < 6; ++i)
        if ((record.liveStages >> i) & 1)
        {
            bool missing = false;
            // The casts are needed because the record keeps const pointers, though values points
            // into storage the record owns.
            const_cast<GpuProgramParamSet*>(record.params[i])
                ->PrepareValues(source, const_cast<uint8_t*>(record.values[i]), record.values[i], nullptr, &missing);
        }
}

// Hashes what a pass would send: 8 bytes for the pass address, 16 for the keywords, then each
// stage's values one after another. As the address is part of it, a hash means something only
// within this run and while the pass exists.
uint32_t Pass::ComputeValuesHash(Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet* sheet,
                                 const ShaderPassContext& context, Shader* shader)
{
    (void)shader;
    ProgramVariant* variants[6] = {};
    size_t size = 24;
    for (int i = 0; i < 6; ++i)
    {
        if (pass.state.programs[i] == nullptr)
            continue;
        ShaderKeywordSet matched;
        int status = 0;
        variants[i] = pass.state.programs[i]->FindVariant(keywords, &matched, &status);
        if (variants[i] != nullptr)
        {
            variants[i]->params.EnsureFinalized();
            size += variants[i]->params.GetValuesSize();
        }
    }
    // Filled with zeros and rounded up to 16 bytes, but the hash at the end covers size bytes and
    // leaves the rounding out.
    std::vector<uint8_t> buffer((size + 15) & ~size_t(15), 0);
    const Pass* self = &pass;
    std::memcpy(buffer.data(), &self, sizeof(self));
    std::memcpy(buffer.data() + 8, keywords.words, 16);
    SheetPropertySource source(sheet, context);
    uint8_t* cursor = buffer.data() + 24;
    for (ProgramVariant* v : variants)
        if (v != nullptr && v->params.GetValuesSize() > 0)
        {
            bool missing = false;
            v->params.PrepareValues(source, cursor, cursor, nullptr, &missing);
            cursor += v->params.GetValuesSize();
        }
    return MurmurHash2(buffer.data(), size, 0x9747B28C);
}

// Reads a queue name with an optional offset, ignoring case: Geometry gives 2000, Geometry+10
// gives 2010 and Transparent-1 gives 2999. Text after the number is ignored. If the name is
// unknown or is followed by something that is not a number, it returns false and leaves out
// unchanged.
bool ParseRenderQueue(const char* text, int* out)
{
    static const char* const kNames[] = {"BACKGROUND", "GEOMETRY", "ALPHATEST", "TRANSPARENT", "OVERLAY"};
    static const int kValues[] = {1000, 2000, 2450, 3000, 4000};
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < 5; ++i)
    {
        const size_t n = std::strlen(kNames[i]);
        if (upper.compare(0, n, kNames[i]) != 0)
            continue;
        if (upper.size() == n)
        {
            *out = kValues[i];
            return true;
        }
        const char* rest = upper.c_str() + n;
        char* end = nullptr;
        const long number = std::strtol(rest, &end, 10);
        if (end != rest)
        {
            *out = kValues[i] + static_cast<int>(number);
            return true;
        }
    }
    return false;
}

// ---- Property lookups ----

float LookupFloatProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index, int* source)
{
    if (index == -1)
    {
        if (source)
            *source = 3;
        return 0.0f;
    }
    if (IsBuiltinPropertyIndex(index))
    {
        if (source)
            *source = 2;
        GfxDevice* device = PeekGfxDevice();
        // The low 30 bits of a built-in index are its slot in the device's table. A built-in float
        // is the x of a vector slot.
        const int slot = index & 0x3FFFFFFF;
        if (device == nullptr || slot >= kBuiltinVectorCount)
            return 0.0f;
        return device->GetBuiltinParamValues().vectors[slot].x;
    }
    if (sheet != nullptr)
        if (const float* v = sheet->FindFloat(index))
        {
            if (source)
                *source = 0;
            return *v;
        }
    if (const float* v = context.properties.FindFloat(index))
    {
        if (source)
            *source = 1;
        return *v;
    }
    if (source)
        *source = 4;
    return 0.0f;
}

// Follows the same order and source codes as the float lookup. The output is cleared first, so
// each path that finds nothing leaves four zeros.
void LookupVectorProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index, float out[4],
                          int* source)
{
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (index == -1)
    {
        if (source)
            *source = 3;
        return;
    }
    if (IsBuiltinPropertyIndex(index))
    {
        if (source)
            *source = 2;
        GfxDevice* device = PeekGfxDevice();
        const int slot = index & 0x3FFFFFFF;
        if (device != nullptr && slot < kBuiltinVectorCount)
            std::memcpy(out, &device->GetBuiltinParamValues().vectors[slot], 16);
        return;
    }
    if (sheet != nullptr)
        if (const float* v = sheet->FindVector(index))
        {
            if (source)
                *source = 0;
            std::memcpy(out, v, 16);
            return;
        }
    if (const float* v = context.properties.FindVector(index))
    {
        if (source)
            *source = 1;
        std::memcpy(out, v, 16);
        return;
    }
    if (source)
        *source = 4;
}

void LookupMatrixProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index, float out[16],
                          int* source)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The identity is the result when no matrix is found, so a missing matrix leaves positions as
    // they are instead of collapsing them to zero.
    std::memcpy(out, kIdentity, 64);
    if (index != -1 && IsBuiltinPropertyIndex(index))
    {
        if (source)
            *source = 2;
        GfxDevice* device = PeekGfxDevice();
        const int slot = index & 0x3FFFFFFF;
        if (device != nullptr && slot < kBuiltinMatrixCount)
            std::memcpy(out, device->GetBuiltinParamValues().matrices[slot].m, 64);
        return;
    }
    if (sheet != nullptr)
        if (const float* v = sheet->FindMatrix(index))
        {
            if (source)
                *source = 0;
            std::memcpy(out, v, 64);
            return;
        }
    if (const float* v = context.properties.FindMatrix(index))
    {
        if (source)
            *source = 1;
        std::memcpy(out, v, 64);
        return;
    }
    if (source)
        *source = 4;
}

// A buffer ID of 0 counts as not set, so a zero in the sheet still lets the global buffer through.
uint32_t LookupBufferProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index, int* source)
{
    if (index == -1)
    {
        if (source)
            *source = 3;
        return 0;
    }
    if (sheet != nullptr)
        if (const uint32_t* v = sheet->FindBuffer(index); v != nullptr && *v != 0)
        {
            if (source)
                *source = 0;
            return *v;
        }
    if (const uint32_t* v = context.properties.FindBuffer(index); v != nullptr && *v != 0)
    {
        if (source)
            *source = 1;
        return *v;
    }
    if (source)
        *source = 4;
    return 0;
}

namespace
{
// Built-in texture environments as TexEnvs (made on use).
const TexEnv* BuiltinTexEnv(int index, int wanted)
{
    // One environment per thread, rewritten by each successful call. A built-in result must be
    // used or copied before the next built-in lookup on the same thread.
    static thread_local TexEnv env;
    GfxDevice* device = PeekGfxDevice();
    const int slot = index & 0x3FFFFFFF;
    if (device == nullptr || slot >= kBuiltinTextureCount)
        return nullptr;
    const BuiltinTextureEnv& b = device->GetBuiltinParamValues().textures[slot];
    if (b.textureID == 0 || (wanted != 5 && b.dimension != wanted))
        return nullptr;
    env = TexEnv();
    env.textureID = env.boundTextureID = static_cast<TextureID>(b.textureID);
    env.textureDimension = env.declaredDimension = b.dimension;
    return &env;
}

// An environment with nothing bound never matches, not even for dimension 5, so the lookup goes on
// to its next source.
bool Matches(const TexEnv& env, int wanted)
{
    return env.boundTextureID != 0 && (wanted == 5 || env.textureDimension == wanted);
}
} // namespace

// Finds a texture of the wanted dimension and falls back to a default environment, so the
// reference is always to a real object. Dimensions outside 0..5 are treated as 5. A built-in name
// that has no fitting texture goes straight to the default without asking the sheet or the
// globals.
const TexEnv& LookupTextureProperty(const ShaderPropertySheet* sheet, const ShaderPassContext& context, int index,
                                    int dimension, int* source)
{
    InitializeShaderRuntime();
    const int d = dimension >= 0 && dimension <= 5 ? dimension : 5;
    if (index != -1 && IsBuiltinPropertyIndex(index))
    {
        if (const TexEnv* env = BuiltinTexEnv(index, d))
        {
            if (source)
                *source = 2;
            return *env;
        }
    }
    else if (index != -1)
    {
        if (sheet != nullptr)
            if (const ShaderPropertySheet::TextureEntry* e = sheet->FindTexture(index))
            {
                if (Matches(*e->texEnv, d))
                {
                    if (source)
                        *source = 0;
                    return *e->texEnv;
                }
                // The sheet knows the name but has no texture of its own, so its built-in default
                // is tried. This comes before the globals, which means a declared default hides a
                // global texture of the same name.
                if (e->texEnv->textureID == 0 && IsBuiltinPropertyIndex(e->texEnv->defaultTexture))
                    if (const TexEnv* env = BuiltinTexEnv(e->texEnv->defaultTexture, d))
                    {
                        if (source)
                            *source = 2;
                        return *env;
                    }
            }
        if (const ShaderPropertySheet::TextureEntry* e = context.properties.FindTexture(index))
            if (Matches(*e->texEnv, d))
            {
                if (source)
                    *source = 1;
                return *e->texEnv;
            }
    }
    if (source)
        *source = 4;
    return *gDefaultTexEnvs[d];
}

// May be called any number of times; texture lookups call it themselves, so the defaults exist
// even if nothing started the runtime before. The limit set here is the largest int, so it holds
// back no shader by its LOD.
void InitializeShaderRuntime()
{
    if (gRuntimeInitialized)
        return;
    gRuntimeInitialized = true;
    Shader::SetGlobalMaximumLOD(2147483647);
    for (int i = 0; i < 6; ++i)
    {
        gDefaultTexEnvs[i] = new TexEnv();
        gDefaultTexEnvs[i]->textureDimension = gDefaultTexEnvs[i]->declaredDimension = i;
    }
}

// Deletes the default environments, so references to them from earlier texture lookups end here.
// Clearing the flag lets a later lookup build them again.
void CleanupShaderRuntime()
{
    if (!gRuntimeInitialized)
        return;
    gRuntimeInitialized = false;
    for (TexEnv*& env : gDefaultTexEnvs)
    {
        delete env;
        env = nullptr;
    }
    CurrentParsedShaderName().clear();
}
} // namespace Prismel
