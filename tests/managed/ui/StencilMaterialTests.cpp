// Stencil material cache: equal requests share one counted variant that the
// last removal destroys, any differing setting makes another, no stencil
// with all colours needs none, the variant's properties (alpha clip only
// when it writes) and its name, a base without the stencil properties comes
// back warned, and removing what the cache never made does nothing.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "managed/ui/StencilMaterial.h"
#include "tests/managed/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using namespace VeltoEngine::UI;
using VE::Material;
using Cache = StencilMaterialCache;

// Makes a material on a small one-pass shader whose Properties block is the given text, so a test
// chooses which stencil properties exist. The name "Base" is part of what the naming test expects,
// both in variant names and in the warning.
Material* NewMaterial(const char* properties)
{
    auto* m = static_cast<Material*>(ambrel::NewObject(VE::ManagedClassOf<Material>()));
    const std::string source = std::string("Shader \"Tests/Masked\" {\nProperties { ") + properties +
                               " }\nSubShader {\nPass {\n"
                               "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                               "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n";
    m->CtorWithContents(ambrel::NewString(source.c_str()));
    m->set_name(ambrel::NewString("Base"));
    return m;
}

// The full set of properties a base needs for the cache to make a variant. _Stencil starts at 0,
// which is what the state test later reads back to show that the base was not written to.
constexpr const char* kStencilProperties =
    "_Stencil (\"s\", Float) = 0 _StencilOp (\"o\", Float) = 0 _StencilComp (\"c\", Float) = 8 "
    "_StencilReadMask (\"r\", Float) = 255 _StencilWriteMask (\"w\", Float) = 255 _ColorMask (\"m\", Float) = 15 "
    "_UseAlphaClip (\"a\", Float) = 0";

// Reads the value from the native material behind the managed object, so a check sees what the
// engine holds. The managed object must still have its native side, since the pointer is used
// without a test.
float Property(Material* m, const char* name)
{
    return static_cast<::Material*>(static_cast<::Object*>(m->m_CachedPtr))
        ->GetFloat(FastPropertyName::IndexForName(name));
}

// The cache is static and outlives each test, so it is emptied both before and after. Tests can
// then count its entries from zero, and no variant is left behind whose base belongs to a finished
// test.
class StencilMaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Cache::ClearAll();
        base = NewMaterial(kStencilProperties);
    }
    void TearDown() override { Cache::ClearAll(); }
    UIWorld world;
    Material* base = nullptr;
};

TEST_F(StencilMaterialTest, EqualRequestsShareOneCountedVariantUntilTheLastRemoval)
{
    Material* a = Cache::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    // Spells out the read and write masks that the call above leaves out. Getting the same
    // material back shows that both default to 255.
    Material* b = Cache::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All, 255, 255);
    ASSERT_NE(a, base);
    EXPECT_EQ(a, b);
    ASSERT_EQ(Cache::Entries()->size, 1);
    auto* entry = static_cast<StencilMaterialEntry*>(ambrel::ListGet(Cache::Entries(), 0));
    // Two equal requests are one entry with a count of 2, so each Add has to be matched by one
    // Remove.
    EXPECT_EQ(entry->count, 2);

    Cache::Remove(a);
    EXPECT_EQ(entry->count, 1);
    EXPECT_EQ(Cache::Entries()->size, 1);
    // Destruction waits for the end of a frame, so a frame has to pass before the check that the
    // variant is alive says anything.
    world.Frame();
    EXPECT_TRUE(VE::EngineObject::op_Implicit(a)) << "still held";
    Cache::Remove(b);
    // The entry leaves the list at once, while the material itself goes at the end of the frame.
    // From here on the entry pointer is no longer read.
    EXPECT_EQ(Cache::Entries()->size, 0);
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(a)) << "destroyed at the end of the frame";
}

// Each later request differs from the first in exactly one setting. If the cache left one of them
// out of its comparison, that request would return an earlier variant.
TEST_F(StencilMaterialTest, AnyDifferingSettingMakesAnotherVariant)
{
    struct Request
    {
        const char* what;
        int32_t id;
        StencilOp op;
        CompareFunction comp;
        ColorWriteMask colors;
        int32_t read, write;
    } requests[] = {
        {"first", 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 255, 255},
        {"stencil id", 2, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 255, 255},
        {"operation", 1, StencilOp::Replace, CompareFunction::Equal, ColorWriteMask::All, 255, 255},
        {"comparison", 1, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All, 255, 255},
        {"colour mask", 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::Alpha, 255, 255},
        {"read mask", 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 255},
        {"write mask", 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 255, 1},
    };
    std::vector<Material*> made;
    for (const Request& r : requests)
    {
        Material* m = Cache::Add(base, r.id, r.op, r.comp, r.colors, r.read, r.write);
        for (Material* earlier : made)
            EXPECT_NE(m, earlier) << r.what;
        made.push_back(m);
    }
    // Seven requests must give seven entries. Nothing is removed in the loop, so a smaller size
    // would mean that two requests were merged.
    EXPECT_EQ(Cache::Entries()->size, int32_t(made.size()));
}

// The clip flag needs both an operation other than Keep and a write mask other than 0. Replace
// with 255 gives 1, Keep with 255 gives 0, and Replace with 0 gives 0.
TEST_F(StencilMaterialTest, TheVariantCarriesTheStencilStateAndClipsOnlyWhenItWrites)
{
    struct Case
    {
        int32_t id;
        StencilOp op;
        ColorWriteMask colors;
        int32_t write;
        bool variant;
        float alphaClip;
    } cases[] = {
        {0, StencilOp::Keep, ColorWriteMask::All, 255, false, 0}, // no stencil, all colours: the base
        {0, StencilOp::Keep, ColorWriteMask::Red, 255, true, 0},  // a colour mask alone needs one
        {3, StencilOp::Replace, ColorWriteMask::All, 255, true, 1},
        {3, StencilOp::Keep, ColorWriteMask::All, 255, true, 0},
        {3, StencilOp::Replace, ColorWriteMask::All, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        // Variants of earlier cases stay in the cache, so the size is compared with the one just
        // before the call: up by one for a variant, unchanged when the base comes back.
        const int32_t before = Cache::Entries()->size;
        // The read mask is 7 throughout, unlike any write mask in the table, so swapped masks
        // would show. The first case gets the base back even with this mask and the Equal
        // comparison, so neither of them calls for a variant by itself.
        Material* m = Cache::Add(base, c.id, c.op, CompareFunction::Equal, c.colors, 7, c.write);
        EXPECT_EQ(m != base, c.variant) << c.id << " " << int(c.op);
        EXPECT_EQ(Cache::Entries()->size, before + (c.variant ? 1 : 0));
        // Without a variant m is the base, which carries none of the requested state, so there is
        // nothing to read back.
        if (!c.variant)
            continue;
        EXPECT_EQ(Property(m, "_Stencil"), float(c.id));
        EXPECT_EQ(Property(m, "_StencilOp"), float(int(c.op)));
        EXPECT_EQ(Property(m, "_StencilComp"), float(int(CompareFunction::Equal)));
        EXPECT_EQ(Property(m, "_StencilReadMask"), 7.0f);
        EXPECT_EQ(Property(m, "_StencilWriteMask"), float(c.write));
        EXPECT_EQ(Property(m, "_ColorMask"), float(int(c.colors)));
        EXPECT_EQ(Property(m, "_UseAlphaClip"), c.alphaClip) << c.id << " " << int(c.op) << " " << c.write;
        EXPECT_EQ(Property(base, "_Stencil"), 0.0f) << "the base is untouched";
    }
}

TEST_F(StencilMaterialTest, ABaseWithoutTheStencilPropertiesComesBackWarnedAndUncounted)
{
    // Has the first two stencil properties but not _StencilComp, so that is the one the warning
    // should name.
    Material* plain = NewMaterial("_Stencil (\"s\", Float) = 0 _StencilOp (\"o\", Float) = 0");
    LogRecorder log;
    EXPECT_EQ(Cache::Add(plain, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All), plain);
    EXPECT_EQ(Cache::Entries()->size, 0);
    ASSERT_EQ(log.Count("_StencilComp"), 1u) << "the first missing property is named";
    // A null base gives null back and adds no entry.
    EXPECT_EQ(Cache::Add(nullptr, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All), nullptr);
    // The short form without an operation returns null even for a usable base. It counts nothing
    // either: the list holds one entry once the next Add has run.
    EXPECT_EQ(Cache::Add(base, 1), nullptr) << "the old form gives nothing";

    // Removing what the cache never made leaves its entries alone.
    Material* kept = Cache::Add(base, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All);
    // None of the three is a variant: one was refused, one is the base of a live entry, one is
    // null. Removing the base must not touch the entry made from it, so the count stays at 1.
    Cache::Remove(plain);
    Cache::Remove(base);
    Cache::Remove(nullptr);
    ASSERT_EQ(Cache::Entries()->size, 1);
    EXPECT_EQ(static_cast<StencilMaterialEntry*>(ambrel::ListGet(Cache::Entries(), 0))->count, 1);
    EXPECT_TRUE(VE::EngineObject::op_Implicit(kept));
}

// The name spells out the state as numbers: Replace is 2, Equal is 3, Red is 8 and All is 15.
// AlphaClip follows the clip rule, so Replace with write mask 12 is True and Keep with 0 is False.
TEST_F(StencilMaterialTest, TheVariantIsNamedAfterItsStateAndItsBase)
{
    struct Case
    {
        StencilOp op;
        ColorWriteMask colors;
        int32_t write;
        const char* name;
    } cases[] = {
        {StencilOp::Replace, ColorWriteMask::Red, 12,
         "Stencil Id:3, Op:2, Comp:3, WriteMask:12, ReadMask:7, ColorMask:8, AlphaClip:True (Base)"},
        {StencilOp::Keep, ColorWriteMask::All, 0,
         "Stencil Id:3, Op:0, Comp:3, WriteMask:0, ReadMask:7, ColorMask:15, AlphaClip:False (Base)"},
    };
    for (const Case& c : cases)
    {
        Material* m = Cache::Add(base, 3, c.op, CompareFunction::Equal, c.colors, 7, c.write);
        ASSERT_NE(m, base);
        EXPECT_EQ(ambrel::StringToUTF8(m->get_name()), c.name);
    }

    // The recorder starts after the variants above are made, so it sees this call alone. The
    // shader has _Stencil but not _StencilOp, and the message must name the material as well as
    // the property.
    LogRecorder log;
    Cache::Add(NewMaterial("_Stencil (\"s\", Float) = 0"), 1, StencilOp::Replace, CompareFunction::Always,
               ColorWriteMask::All);
    EXPECT_EQ(log.Count("Material Base cannot be used for stencil masking: its shader has no _StencilOp property."),
              1u);
}

} // namespace
