/*
 * Maps keyword names to small integer indices through one mutex-guarded registry, and converts
 * between keyword text and bit sets. The registry is created on first use or by an explicit
 * initialization, which seeds it with the built-in names. Parsing splits text into names and looks
 * each one up, so it can register new keywords as a side effect. Going back, set bits are turned
 * into sorted names and then joined with spaces. Cleanup frees the registry, and a later lookup
 * builds a fresh one with only the built-ins.
 */
#include "Runtime/shaders/ShaderKeywords.h"

#include "core/log/LogAssert.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
// Orders by text, not address, so a caller's pointer finds the registry's own copy of an equal
// name.
struct CStrLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct KeywordRegistry
{
    // The keys and the entries of names are the same heap strings, so they are freed once, through
    // this map.
    std::map<const char*, int, CStrLess> byName;
    const char* names[kMaxShaderKeywords] = {};
};

// The refused keyword's entry: an error of its own mode bits.
constexpr LogMode kLogModeKeywordLimit = 0x100;

KeywordRegistry* gRegistry = nullptr;
std::mutex gKeywordMutex;

// Position is the index: SHADOWS_DEPTH sits at 6 to match kKeywordShadowsDepth. Reordering or
// inserting entries would break the header's constants.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2",
    "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "VELTO_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE"};

// The caller must hold gKeywordMutex.
int RegisterLocked(KeywordRegistry& registry, const char* name)
{
    auto it = registry.byName.find(name);
    if (it != registry.byName.end())
        return it->second;
    // Names are never removed singly, so the size is the next free index: after the 31 built-ins,
    // the first new name gets 31.
    const int count = static_cast<int>(registry.byName.size());
    if (count < kMaxShaderKeywords)
    {
        // The registry needs its own copy because the parser passes pointers into a temporary
        // buffer.
        const size_t length = std::strlen(name) + 1;
        char* copy = static_cast<char*>(std::malloc(length));
        std::memcpy(copy, name, length);
        registry.byName.emplace(copy, count);
        registry.names[count] = copy;
        return count;
    }
    std::string message = "Maximum number (" + std::to_string(kMaxShaderKeywords) + ") of shader keywords exceeded, keyword " +
                          name +
                          " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                          "Keywords used in project now:";
    for (const auto& entry : registry.byName)
    {
        message += ' ';
        message += entry.first;
    }
    LogMessageOnce(message, kLogModeKeywordLimit, 0);
    return -1;
}

KeywordRegistry& Registry()
{
    // Takes gKeywordMutex itself, and std::mutex is not recursive, so callers must call Registry()
    // before they lock.
    if (gRegistry == nullptr)
        InitializeShaderKeywords();
    return *gRegistry;
}
} // namespace

void InitializeShaderKeywords()
{
    std::lock_guard<std::mutex> lock(gKeywordMutex);
    if (gRegistry != nullptr)
        return;
    gRegistry = new KeywordRegistry();
    for (const char* name : kBuiltinKeywords)
        RegisterLocked(*gRegistry, name);
}

void CleanupShaderKeywords()
{
    std::lock_guard<std::mutex> lock(gKeywordMutex);
    if (gRegistry == nullptr)
        return;
    for (auto& entry : gRegistry->byName)
        std::free(const_cast<char*>(entry.first));
    delete gRegistry;
    gRegistry = nullptr;
}

int GetShaderKeywordIndex(const char* name)
{
    KeywordRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(gKeywordMutex);
    return RegisterLocked(registry, name);
}

const char* GetShaderKeywordName(int index)
{
    KeywordRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(gKeywordMutex);
    // A returned name points into the registry and is valid only until cleanup.
    if (index < 0 || index >= kMaxShaderKeywords || registry.names[index] == nullptr)
        return "";
    return registry.names[index];
}

int GetShaderKeywordCount()
{
    KeywordRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(gKeywordMutex);
    return static_cast<int>(registry.byName.size());
}

void ParseShaderKeywordString(const char* text, ShaderKeywordSet& out)
{
    out.Clear();
    const size_t length = std::strlen(text);
    char stackBuffer[1984];
    // 1,983 characters plus the terminator exactly fill the stack buffer.
    char* buffer = length <= 1983 ? stackBuffer : static_cast<char*>(std::malloc(length + 1));
    std::memcpy(buffer, text, length + 1);
    char* p = buffer;
    char* end = buffer + length;
    while (p < end)
    {
        char* space = static_cast<char*>(std::memchr(p, ' ', static_cast<size_t>(end - p)));
        char* pieceEnd = space != nullptr ? space : end;
        // Leading, trailing or doubled spaces give empty pieces, which must not be registered as
        // keywords.
        if (pieceEnd != p)
        {
            *pieceEnd = '\0';
            const int index = GetShaderKeywordIndex(p);
            if (index >= 0)
                out.Enable(index);
        }
        // Without a further space this moves p past end, which ends the loop.
        p = pieceEnd + 1;
    }
    if (buffer != stackBuffer)
        std::free(buffer);
}

int ShaderKeywordSetCount(const ShaderKeywordSet& set)
{
    return std::popcount(set.words[0]) + std::popcount(set.words[1]);
}

void ShaderKeywordSetToNames(const ShaderKeywordSet& set, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(ShaderKeywordSetCount(set)));
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (set.IsEnabled(i))
            out.emplace_back(GetShaderKeywordName(i));
    // Sorting makes the result independent of registration order: bits 0 and 3 give POINT, then
    // SPOT.
    std::sort(out.begin(), out.end());
}

void ShaderKeywordSetToString(const ShaderKeywordSet& set, std::string& out)
{
    std::vector<std::string> names;
    ShaderKeywordSetToNames(set, names);
    out.clear();
    size_t total = 0;
    for (const std::string& n : names)
        total += n.size() + 1;
    // One more than needed, as no space precedes the first name: POINT and SPOT reserve 11 and use
    // 10.
    out.reserve(total);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            out += ' ';
        out += names[i];
    }
}
