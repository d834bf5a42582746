/*
 * Reduces matrices, vectors and material properties to 128-bit hashes through SpookyHash. Matrix
 * and vector floats are rounded to integers first, while material values go in as raw bytes, so
 * there even a tiny change of a float counts. In each chain a and b are both the seed and the
 * result of a call, so every step depends on the ones before it.
 */
#include "Runtime/GI/Enlighten/GIParameterHashing.h"

#include "core/utility/HashFunctions.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

#include <algorithm>
#include <cstring>
#include <vector>

int32_t RoundForGIHash(float value)
{
    // 1.2346 becomes 1235.1 and is kept as 1235; -1.2346 becomes -1234.1 and is kept as -1234.
    return static_cast<int32_t>(value * 1000.0f + 0.5f);
}

namespace
{
template <int N> Hash128 HashRounded(const float* values)
{
    int32_t rounded[N];
    for (int i = 0; i < N; ++i)
        rounded[i] = RoundForGIHash(values[i]);
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(rounded, sizeof(rounded), &a, &b);
    return Hash128(a, b);
}

struct PropertyHasher
{
    std::vector<Hash128> pairs;

    // One pair per property: its name, then its value bytes.
    void Add(int nameIndex, const void* value, size_t size)
    {
        uint64_t a = 0, b = 0;
        const char* name = FastPropertyName::GetName(nameIndex);
        SpookyHash::Hash128(name, std::strlen(name), &a, &b);
        // Seeded with the name's hash, so equal bytes under two different names give different
        // pairs.
        SpookyHash::Hash128(value, size, &a, &b);
        pairs.emplace_back(a, b);
    }
};
} // namespace

Hash128 HashMatrixRounded(const float* matrix16)
{
    return HashRounded<16>(matrix16);
}

Hash128 HashVector3Rounded(const float* vector3)
{
    return HashRounded<3>(vector3);
}

Hash128 HashMaterialProperties(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    const VeltoPropertySheet& saved = material->GetSavedProperties();
    PropertyHasher hasher;
    for (const auto& [name, env] : saved.m_TexEnvs)
    {
        float scaleOffset[4] = {env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y};
        hasher.Add(name, scaleOffset, sizeof(scaleOffset));
    }
    for (const auto& [name, value] : saved.m_Floats)
        hasher.Add(name, &value, sizeof(float));
    for (const auto& [name, colour] : saved.m_Colors)
    {
        float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
        hasher.Add(name, rgba, sizeof(rgba));
    }
    // Sorted as unsigned 128-bit numbers, so the order properties were added
    // in does not matter.
    std::sort(hasher.pairs.begin(), hasher.pairs.end());
    // Sorted pairs, then flags, then keyword text: the order of these steps is part of the result,
    // so changing it changes the hashes.
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(hasher.pairs.data(), hasher.pairs.size() * sizeof(Hash128), &a, &b);
    uint32_t flags = material->GetLightmapFlags();
    SpookyHash::Hash128(&flags, sizeof(flags), &a, &b);
    const std::string& keywords = material->GetShaderKeywords();
    SpookyHash::Hash128(keywords.data(), keywords.size(), &a, &b);
    return Hash128(a, b);
}
