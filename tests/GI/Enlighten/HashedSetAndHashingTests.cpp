// The GI runtime's lazily sorted sets and their difference, and the rounded
// and material hashes that decide when inputs are sent to the solver again.
#include "Runtime/GI/Enlighten/GIParameterHashing.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

#include <gtest/gtest.h>

namespace
{
// The record kind of element. The sets sort, match and hash by key alone; payload is there so that
// a test can tell which of two records with equal keys was kept.
struct Keyed
{
    Hash128 key;
    int32_t payload;
};

Hash128 K(uint64_t a, uint64_t b = 0)
{
    return Hash128(a, b);
}

// Rebuilds the expected set hash by hand: both seeds start at zero, and each key is hashed with
// the result so far as its seed. The result therefore depends on the order of the keys, so callers
// must list them ascending and without duplicates.
Hash128 ChainHash(std::initializer_list<Hash128> keys)
{
    uint64_t a = 0, b = 0;
    for (const Hash128& k : keys)
        SpookyHash::Hash128(&k, sizeof(k), &a, &b);
    return Hash128(a, b);
}
} // namespace

TEST(HashedSortedSetTest, ReadsSortByUnsignedKeyKeepTheFirstOfEqualKeysAndHashTheKeysInOrder)
{
    HashedSortedSet<Keyed> set;
    EXPECT_EQ(set.GetHash(), Hash128()) << "the empty set";
    set.Add({K(2), 1});
    set.Add({K(~0ull), 2}); // above every small key: compared unsigned
    set.Add({K(1, 5), 3});
    set.Add({K(2), 4});     // a duplicate key: the first stays
    set.Add({K(1, 4), 5});
    const auto& e = set.Elements();
    ASSERT_EQ(e.size(), 4u);
    // The first word decides and the second breaks ties: (1, 4) comes before (1, 5), and both come
    // before (2, 0).
    EXPECT_EQ(e[0].key, K(1, 4));
    EXPECT_EQ(e[1].key, K(1, 5));
    EXPECT_EQ(e[2].key, K(2));
    EXPECT_EQ(e[2].payload, 1);
    EXPECT_EQ(e[3].key, K(~0ull));
    // The hash covers the keys as they are read, not as they were added: K(2) is chained once
    // although it was added twice, and no payload goes in.
    EXPECT_EQ(set.GetHash(), ChainHash({K(1, 4), K(1, 5), K(2), K(~0ull)}));

    // Removing refreshes the order and the hash; a missing key changes nothing.
    set.Remove(K(1, 4));
    set.Remove(K(7));
    EXPECT_EQ(set.GetHash(), ChainHash({K(1, 5), K(2), K(~0ull)}));
    EXPECT_EQ(set.Elements().front().key, K(1, 5));
    EXPECT_NE(set.Find(K(2)), nullptr);
    EXPECT_EQ(set.Find(K(1, 4)), nullptr);

    // Cleared, it is the empty set again, hash included; then it fills anew.
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.GetHash(), Hash128());
    set.Add({K(3), 6});
    set.Add({K(1), 7});
    // GetHash is the first read after these two adds, so it has to put 3, 1 into the order 1, 3
    // itself instead of relying on an earlier call to Elements.
    EXPECT_EQ(set.GetHash(), ChainHash({K(1), K(3)}));
}

TEST(HashedSortedSetTest, TheDifferenceListsAddedAndRemovedKeysAscendingAndIsEmptyForEqualSets)
{
    HashedSortedSet<Keyed> current;
    // Each payload repeats its key, so the removed records can be recognised below by payload
    // alone.
    for (uint64_t k : {5, 1, 3, 9})
        current.Add({K(k), static_cast<int32_t>(k)});
    HashedSortedSet<Hash128> wanted; // bare keys against records
    for (uint64_t k : {4, 3, 9, 0})
        wanted.Add(K(k));
    std::vector<Hash128> added;
    std::vector<Keyed> removed;
    // The sets share 3 and 9. Only wanted has 0 and 4, only current has 1 and 5, and the return
    // value counts both lists: 2 + 2 = 4. Added entries have the type of the wanted set, removed
    // ones are the full records of the current set.
    EXPECT_EQ(ComputeSetDifference(current, wanted, added, removed), 4u);
    EXPECT_EQ(added, (std::vector<Hash128>{K(0), K(4)}));
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].payload, 1);
    EXPECT_EQ(removed[1].payload, 5);

    HashedSortedSet<Hash128> same;
    for (uint64_t k : {9, 3, 5, 1})
        same.Add(K(k));
    // Both vectors still hold the results of the call above, so finding them empty shows that the
    // function clears its outputs before filling them.
    EXPECT_EQ(ComputeSetDifference(current, same, added, removed), 0u);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(removed.empty());

    HashedSortedSet<Hash128> none;
    EXPECT_EQ(ComputeSetDifference(current, none, added, removed), 4u) << "everything removed";
}

TEST(HashedSortedSetTest, SortedGuidListsInsertOnceInOrder)
{
    std::vector<Hash128> list;
    // The list is a plain vector that stays sorted after every insertion: {3}, {1, 3}, {1, 3}, {1,
    // 2, 3}, {1, 2, 3}. Inserting a key that is present leaves it as it was.
    for (uint64_t k : {3, 1, 3, 2, 1})
        InsertSortedUnique(list, K(k));
    EXPECT_EQ(list, (std::vector<Hash128>{K(1), K(2), K(3)}));
}

TEST(GIParameterHashingTest, ValuesRoundToThousandthsTowardZero)
{
    // The table fits adding a half to the thousandths and then cutting off the fraction: 0.6 + 0.5
    // = 1.1 gives 1, but -0.6 + 0.5 = -0.1 gives 0, and -1.7 + 0.5 = -1.2 gives -1. Positive and
    // negative values of the same size can thus round differently.
    struct Case
    {
        float value;
        int32_t rounded;
    } cases[] = {{0.0014f, 1}, {-0.0012f, 0}, {-0.0017f, -1}, {0.0004f, 0}, {0.0006f, 1}, {-0.0006f, 0}, {2.5f, 2500}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundForGIHash(c.value), c.rounded) << c.value;

    // In thousandths a rounds to {0, 1, 0}, the same as b, while c gives {0, 2, 0}.
    const float a[3] = {0.0004f, 0.0006f, -0.0006f};
    const float b[3] = {0.0f, 0.001f, 0.0f};
    const float c[3] = {0.0f, 0.002f, 0.0f};
    EXPECT_EQ(HashVector3Rounded(a), HashVector3Rounded(b));
    EXPECT_NE(HashVector3Rounded(a), HashVector3Rounded(c));

    float m[16] = {};
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    const Hash128 h = HashMatrixRounded(m);
    m[15] += 0.0003f;
    EXPECT_EQ(HashMatrixRounded(m), h) << "noise below a thousandth";
    // The two changes add up: the element is now 15.0023, which rounds to 15002 where the
    // reference hash saw 15000.
    m[15] += 0.002f;
    EXPECT_NE(HashMatrixRounded(m), h);
}

TEST(GIParameterHashingTest, ATexturesPairHashesItsNameThenItsScaleAndOffsetAsFourFloats)
{
    // One property: the pair is the name's hash continued over scale x, y and
    // offset x, y (16 bytes); then the pairs, the lightmap flags and the
    // keywords, each continuing the hash.
    Material* m = Material::CreateMaterial(nullptr, 0);
    VeltoPropertySheet& saved = m->GetSavedProperties();
    // With the three maps emptied, the one texture entry set below is the only property that
    // enters the hash.
    saved.m_TexEnvs.clear();
    saved.m_Floats.clear();
    saved.m_Colors.clear();
    VeltoTexEnv env;
    env.m_Scale = Vector2f(2, 3);
    env.m_Offset = Vector2f(0.25f, 0.5f);
    saved.m_TexEnvs[FastPropertyName::IndexForName("_MainTex")] = env;
    m->SetShaderKeywords("_EMISSION");
    uint64_t a = 0, b = 0;
    // The lengths 8 here and 9 for the keyword are the characters without the closing zero, which
    // is not hashed.
    SpookyHash::Hash128("_MainTex", 8, &a, &b);
    const float values[4] = {2, 3, 0.25f, 0.5f};
    SpookyHash::Hash128(values, sizeof(values), &a, &b);
    const Hash128 pair(a, b);
    // The pair is a finished hash of its own. The material's chain starts from zero again and
    // takes the pair in as data.
    a = b = 0;
    SpookyHash::Hash128(&pair, sizeof(pair), &a, &b);
    // The flags are read from the material, so the expected hash holds whatever value a new
    // material starts with.
    const uint32_t flags = m->GetLightmapFlags();
    SpookyHash::Hash128(&flags, 4, &a, &b);
    SpookyHash::Hash128("_EMISSION", 9, &a, &b);
    EXPECT_EQ(HashMaterialProperties(m), Hash128(a, b));
}

TEST(GIParameterHashingTest, MaterialHashIgnoresTexturesAndOrderButNotFlagsKeywordsOrValues)
{
    EXPECT_EQ(HashMaterialProperties(nullptr), Hash128());
    const int tex = FastPropertyName::IndexForName("_MainTex");
    const int glow = FastPropertyName::IndexForName("_Glow");
    const int colour = FastPropertyName::IndexForName("_Color");

    // Both branches store the same values. Only the order of insertion and the referenced texture
    // differ, and neither may reach the hash.
    auto make = [&](bool reversed, InstanceID texture) {
        Material* m = Material::CreateMaterial(nullptr, 0);
        VeltoPropertySheet& saved = m->GetSavedProperties();
        saved.m_TexEnvs.clear();
        saved.m_Floats.clear();
        saved.m_Colors.clear();
        VeltoTexEnv env;
        env.m_Texture.SetInstanceID(texture);
        env.m_Scale = Vector2f(2, 2);
        if (reversed)
        {
            saved.m_Colors[colour] = ColorRGBA(1, 0, 0, 1);
            saved.m_Floats[glow] = 0.5f;
            saved.m_TexEnvs[tex] = env;
        }
        else
        {
            saved.m_TexEnvs[tex] = env;
            saved.m_Floats[glow] = 0.5f;
            saved.m_Colors[colour] = ColorRGBA(1, 0, 0, 1);
        }
        return m;
    };
    Material* base = make(false, 11);
    const Hash128 h = HashMaterialProperties(base);
    EXPECT_NE(h, Hash128());
    EXPECT_EQ(HashMaterialProperties(make(true, 22)), h) << "another texture, another order";

    // Each variant starts from a fresh material equal to base, so exactly one difference can
    // account for the changed hash.
    Material* changed = make(false, 11);
    changed->GetSavedProperties().m_TexEnvs[tex].m_Offset = Vector2f(0.5f, 0);
    EXPECT_NE(HashMaterialProperties(changed), h) << "texture offset";
    changed = make(false, 11);
    changed->GetSavedProperties().m_Floats[glow] = 0.25f;
    EXPECT_NE(HashMaterialProperties(changed), h) << "float";
    changed = make(false, 11);
    // Flipping one bit makes the flags differ from those of base whatever they are.
    changed->SetLightmapFlags(base->GetLightmapFlags() ^ 1u);
    EXPECT_NE(HashMaterialProperties(changed), h) << "lightmap flags";
    changed = make(false, 11);
    changed->SetShaderKeywords("_EMISSION");
    EXPECT_NE(HashMaterialProperties(changed), h) << "keywords";
}
