#pragma once
// Shader keywords: names registered process-wide to indices 0-127, and the
// 128-bit sets of them that select shader variants.
#include <cstdint>
#include <string>
#include <vector>

struct ShaderKeywordSet
{
    uint64_t words[2] = {0, 0};

    bool IsEnabled(int index) const { return (words[index >> 6] >> (index & 63)) & 1u; }
    void Enable(int index) { words[index >> 6] |= uint64_t(1) << (index & 63); }
    void Disable(int index) { words[index >> 6] &= ~(uint64_t(1) << (index & 63)); }
    void Clear() { words[0] = words[1] = 0; }
    bool IsEmpty() const { return (words[0] | words[1]) == 0; }
    bool operator==(const ShaderKeywordSet& o) const { return words[0] == o.words[0] && words[1] == o.words[1]; }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }
};

enum : int
{
    kMaxShaderKeywords = 128,
    kKeywordSpot = 0,
    kKeywordShadowsDepth = 6,
    kKeywordShadowsNative = 11,
    kBuiltinShaderKeywordCount = 31,
};

void InitializeShaderKeywords();
void CleanupShaderKeywords();
// The index of the name, registering it when new; -1 (with an error logged
// once) when 128 names are registered already: a 129th name must not take
// another keyword's bit.
int GetShaderKeywordIndex(const char* name);
// "" for an index without a name.
const char* GetShaderKeywordName(int index);
int GetShaderKeywordCount();

// Space-separated names; no allocation for texts of up to 1,983 characters.
void ParseShaderKeywordString(const char* text, ShaderKeywordSet& out);
inline void ParseShaderKeywordString(const std::string& text, ShaderKeywordSet& out)
{
    ParseShaderKeywordString(text.c_str(), out);
}
void ShaderKeywordSetToNames(const ShaderKeywordSet& set, std::vector<std::string>& out);
void ShaderKeywordSetToString(const ShaderKeywordSet& set, std::string& out);
int ShaderKeywordSetCount(const ShaderKeywordSet& set);
