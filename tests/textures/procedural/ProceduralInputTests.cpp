// Input values of procedural materials (enumeration check, clamping and
// rounding, change detection, the relink of size and seed) and the
// material's serialized form in its read rules.
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "tests/textures/TextureTestSupport.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
using textures_test::TexturesTest;

// Fixture around one sample material whose three inputs are "$outputsize" at index 0, the seed at
// 1 and "tint" at 2. Most tests reshape input 2 with Make, push a value through SetInputValue and
// then look at the stored number and at the flags of the input and the material.
class ProceduralInputs : public TexturesTest
{
protected:
    void SetUp() override
    {
        TexturesTest::SetUp();
        CreateSubstanceSystem();
        sample = databuild::BuildSampleProceduralMaterial(databuild::BuildSampleSubstancePackage(2), nullptr,
                                                          LoadGenerate);
    }
    void TearDown() override
    {
        // The list type is spelled out because the four pointers have different classes, and a
        // plain braced list of them would not deduce one element type. The material goes before
        // the textures and the archive it refers to, and the base class's teardown runs last.
        for (Object* o : std::initializer_list<Object*>{sample.material, sample.diffuse, sample.normal, sample.archive})
            DestroySingleObject(o);
        TexturesTest::TearDown();
    }
    // Rewrites input 2 of the sample in place and returns a reference to it. Two calls in one test
    // therefore hand out the same object: the second call resets what the first reference sees.
    // Scalars, enumeration and type are reset, while the texture reference is left as it was. The
    // reference dies if the input list grows.
    SubstanceInput& Make(int internalType, uint32_t flags, float minimum, float maximum)
    {
        SubstanceInput& in = sample.material->GetInputs()[2];
        in.internalType = internalType;
        in.flags = flags;
        in.minimum = minimum;
        in.maximum = maximum;
        in.enumValues.clear();
        in.type = 0;
        for (float& s : in.value.scalar)
            s = 0.0f;
        return in;
    }
    // Builds a value from up to four numbers; the texture half keeps its default, so this suits
    // numeric kinds.
    static SubstanceValue Value(float a, float b = 0, float c = 0, float d = 0)
    {
        SubstanceValue v;
        v.scalar[0] = a;
        v.scalar[1] = b;
        v.scalar[2] = c;
        v.scalar[3] = d;
        return v;
    }
    // Plain pointers, created in SetUp and destroyed in TearDown; a test must not destroy them
    // itself without accounting for that.
    databuild::SampleProceduralMaterial sample;
};

TEST_F(ProceduralInputs, IntegerKindsRoundAndClampTowardZero)
{
    // One row: whether the input is clamped, its bounds, the number given and the number that must
    // be stored.
    struct Case
    {
        bool clamped;
        float minimum, maximum, given, stored;
    };
    // Unclamped numbers gain 0.5 and lose their fraction: 10.6 gives 11.1 and so 11, -0.7 gives
    // -0.2 and so 0, -1.7 gives -1.2 and so -1. With the bounds crossed (5 and 3) the minimum is
    // tested first and ends the matter: 4.2 is below 5 and becomes 5, while 5.0 is not below 5 but
    // above 3 and becomes 3. A minimum of 0.9 yields 0, so bounds are cut, not rounded. 3e9 is
    // held at the int maximum, which as a float is 2147483648.
    const Case cases[] = {
        {true, 0, 10, 10.6f, 10},  {true, 0, 10, -0.7f, 0},   {false, 0, 10, 10.6f, 11},
        {false, 0, 10, -0.7f, 0},  {false, 0, 10, -1.7f, -1}, {true, 5, 3, 4.2f, 5},
        {true, 5, 3, 5.0f, 3},     {true, 5, 3, 7.0f, 3},     {true, 0.9f, 10.9f, 0.2f, 0},
        {false, 0, 0, 3e9f, 2147483647.0f},
        // Not a number has no integer: 0, as the computation pushes it.
        {false, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        SubstanceInput& in = Make(4, c.clamped ? uint32_t(kInputClamped) : 0u, c.minimum, c.maximum);
        in.value.scalar[0] = 99.0f; // so that every case counts as a change
        // Goes in through the public setter, so rounding, clamping and change detection are
        // exercised together.
        sample.material->SetInputValue(&in, Value(c.given));
        EXPECT_EQ(in.value.scalar[0], c.stored) << c.given << " clamped " << c.clamped << " [" << c.minimum << ", "
                                                << c.maximum << "]";
        EXPECT_NE(in.flags & kInputChanged, 0u);
    }
}

// The number of components follows from internalType. For code 2, 1.5 and -2 are pulled to the
// bounds 1 and 0, 0.5 passes, and the fourth number is neither clamped nor copied.
TEST_F(ProceduralInputs, FloatVectorClampsOnlyItsComponents)
{
    SubstanceInput& in = Make(2, kInputClamped, 0, 1);
    // A marker in the unused fourth slot: if the setter copied all four numbers, the 7 passed
    // below would replace it.
    in.value.scalar[3] = 42.0f;
    sample.material->SetInputValue(&in, Value(1.5f, -2, 0.5f, 7));
    EXPECT_EQ(in.value.scalar[0], 1.0f);
    EXPECT_EQ(in.value.scalar[1], 0.0f);
    EXPECT_EQ(in.value.scalar[2], 0.5f);
    EXPECT_EQ(in.value.scalar[3], 42.0f) << "code 2 has three components";
    // Unclamped floats are taken as they are.
    SubstanceInput& free = Make(0, 0, 0, 1);
    // -3.25 lies outside the bounds 0 and 1, yet it is stored, because bounds count only when the
    // clamp flag is set.
    sample.material->SetInputValue(&free, Value(-3.25f));
    EXPECT_EQ(free.value.scalar[0], -3.25f);
}

// For an enumeration the given number is cut to an integer just for the look-up. If that integer
// is listed, the number itself is stored with its fraction; otherwise the first item's value is.
// So 1.9 looks up 1, misses and stores 0, while 2.7 looks up 2, hits and stays 2.7 although the
// maximum is 1.
TEST_F(ProceduralInputs, EnumerationTakesOnlyListedValues)
{
    SubstanceInput& in = Make(4, kInputClamped, 0, 1);
    in.type = 7;
    in.enumValues = {{0, "a"}, {2, "b"}};
    // Starts from a number that is not listed, so that the fallback to 0 shows as a change.
    in.value.scalar[0] = 5;
    sample.material->SetInputValue(&in, Value(1.9f));
    EXPECT_EQ(in.value.scalar[0], 0.0f) << "1 is not listed: the first item";
    sample.material->SetInputValue(&in, Value(2.7f));
    EXPECT_EQ(in.value.scalar[0], 2.7f) << "2 is listed; neither rounded nor clamped";
    // Puts an ordinary number back first, so the not-a-number found afterwards must come from the
    // next call.
    in.value.scalar[0] = 2;
    sample.material->SetInputValue(&in, Value(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(in.value.scalar[0])) << "not a number looks up 0, which is listed";
    // Past the int range a value is held at its ends before the look-up.
    in.enumValues = {{0, "a"}, {INT_MIN, "lowest"}, {INT_MAX, "highest"}};
    for (float v : {-3e9f, 3e9f})
    {
        // Converting 3e9 straight to int would be undefined in C++, hence the hold at the ends.
        // The look-up then finds INT_MIN or INT_MAX, and the given float is kept exactly.
        sample.material->SetInputValue(&in, Value(v));
        EXPECT_EQ(in.value.scalar[0], v) << v;
    }
}

// Texture inputs skip the comparison with the old value that numeric inputs get, so setting the
// same texture twice flags the input twice.
TEST_F(ProceduralInputs, ATextureInputTakesTheNewTextureAndCountsAsChangedEveryTime)
{
    SubstanceInput& in = Make(5, 0, 0, 1);
    in.type = 8;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    SubstanceValue v;
    v.texture = PPtr<Texture2D>(texture);
    sample.material->SetInputValue(&in, v);
    EXPECT_EQ(in.value.texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_NE(in.flags & kInputChanged, 0u);
    // Without this reset the flag left by the first call would satisfy the check after the second.
    in.flags = 0;
    sample.material->SetInputValue(&in, v);
    EXPECT_EQ(in.value.texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_NE(in.flags & kInputChanged, 0u) << "the same texture again";
    DestroySingleObject(texture);
}

// An input is flagged when its stored number really changes, and under a caching behaviour the
// material is flagged along with it. The steps share one material, so their order matters: the
// unchanged case has to come before the one that sets the material's flag.
TEST_F(ProceduralInputs, ChangeDetectionAndTheCacheFlag)
{
    SubstanceInput& in = Make(0, 0, 0, 1);
    sample.material->SetLoadingBehavior(LoadGenerateCached);
    // Make left the scalar at 0, so this stores the number already there.
    sample.material->SetInputValue(&in, Value(0.0f));
    EXPECT_EQ(in.flags & kInputChanged, 0u) << "the same number";
    EXPECT_EQ(sample.material->GetFlags() & kPMFlagInputsChanged, 0u);
    sample.material->SetInputValue(&in, Value(0.5f));
    EXPECT_NE(in.flags & kInputChanged, 0u);
    EXPECT_NE(sample.material->GetFlags() & kPMFlagInputsChanged, 0u) << "behaviour 4 caches";
    // A texture input counts as changed even with the same texture.
    SubstanceInput& texture = Make(5, 0, 0, 1);
    texture.type = 8;
    sample.material->SetInputValue(&texture, SubstanceValue());
    EXPECT_NE(texture.flags & kInputChanged, 0u);
    // A kind without a component count takes no number.
    SubstanceInput& unsupported = Make(6, 0, 0, 1);
    // Code 6 yields no components, so the 3 is dropped and, with nothing stored, nothing is
    // flagged.
    sample.material->SetInputValue(&unsupported, Value(3));
    EXPECT_EQ(unsupported.value.scalar[0], 0.0f);
    EXPECT_EQ(unsupported.flags & kInputChanged, 0u);
    sample.material->SetInputValue(nullptr, Value(1)); // nothing happens
}

// Only the caching behaviours, 4 and 5, learn that their cache no longer
// matches a changed input.
TEST_F(ProceduralInputs, AChangeMarksTheCacheStaleUnderTheCachingBehavioursOnly)
{
    // The stored numbers, not the names: data written elsewhere holds them.
    const std::pair<int, bool> behaviours[] = {{0, false}, {1, false}, {2, false},
                                               {3, false}, {4, true},  {5, true}};
    for (const auto& [behaviour, stale] : behaviours)
    {
        SubstanceInput& in = Make(0, 0, 0, 1);
        // Clears the stale mark of the round before; otherwise behaviour 5 would pass on the mark
        // that behaviour 4 left behind.
        sample.material->SetFlags(0);
        sample.material->SetLoadingBehavior(behaviour);
        sample.material->SetInputValue(&in, Value(0.75f));
        EXPECT_NE(in.flags & kInputChanged, 0u) << behaviour;
        EXPECT_EQ((sample.material->GetFlags() & kPMFlagInputsChanged) != 0, stale) << behaviour;
    }
}

// While the material's constant size and seed flag is set, touching the seed first undoes that
// link: the flag goes, the inputs are marked for reapplying and the package data is fetched again.
// This happens even when the seed's number stays the same.
TEST_F(ProceduralInputs, SeedOnAConstantSizeSeedMaterialReleasesTheLink)
{
    ProceduralMaterial& m = *sample.material;
    m.SetFlags(kPMFlagConstSizeSeed);
    SubstanceInput& seed = m.GetInputs()[1];
    seed.flags = 0;
    m.SetInputValue(&seed, Value(seed.value.scalar[0]));
    EXPECT_EQ(m.GetFlags() & kPMFlagConstSizeSeed, 0u) << "even unchanged";
    EXPECT_NE(seed.flags & kInputReapply, 0u) << "the release marks every input";
    EXPECT_TRUE(m.GetData().packageData) << "the package data was taken again";
    // Without the flag the seed is an ordinary input.
    seed.flags = 0;
    // The first call removed the material's flag, so this identical call takes the ordinary path,
    // finds no change and leaves the seed's flags at 0.
    m.SetInputValue(&seed, Value(seed.value.scalar[0]));
    EXPECT_EQ(seed.flags, 0u);
}

// Serializes an object into a memory buffer. Writing is not free of side effects: a material loses
// its changed-inputs bit afterwards, though the bytes still contain it. CompleteWriting must come
// before the buffer is returned.
dynamic_array<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    object.TransferBinaryWrite(w);
    w.CompleteWriting();
    return data;
}

// Reads without a type tree, so the bytes must have exactly the field order and sizes that the
// object's current transfer expects, as those from Write do.
void ReadBinary(Object& object, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer r(0, kMemBaseObject);
    r.GetReader().Init(&source, 0, data.size());
    object.TransferBinaryRead(r);
}

// Runs the object's transfer with a builder in place of a reader, which yields the names, order
// and versions of its fields. Tests then alter copies of that tree to imitate older data.
TypeTree TreeOf(Object& object)
{
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0);
    object.TransferTypeTreeBuild(build);
    return tree;
}

// Reads the bytes as the tree describes them and matches fields by name, so a renamed node leaves
// its field unread while its bytes are still stepped over. Tree and bytes must describe the same
// layout.
void ReadTypeChecked(Object& object, const dynamic_array<uint8_t>& data, const TypeTree& tree)
{
    MemoryCacheReader source(data);
    TypeCheckedReadTransfer r(0, kMemBaseObject);
    r.SetupRead(&source, 0, data.size(), tree);
    object.TransferTypeCheckedRead(r);
    r.End();
}

// Renames the first node of that name (the field then reads as not stored).
void Rename(TypeTree& tree, const char* from, const char* to)
{
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::string(it.Name()) == from)
        {
            tree.SetNodeName(it, to);
            return;
        }
    }
    // FAIL returns from this helper alone: the test is marked as failed, but its caller carries on
    // with the unchanged tree.
    FAIL() << from;
}

// Two flag words change on the way through. The material's 0x20021 comes back as 0x20: the
// changed-inputs bit 0x20000 and the bit 0x1 are dropped. The input's 0x14 comes back as 0x18: 0x4
// is dropped, 0x8 is set and 0x10 survives.
TEST_F(ProceduralInputs, BinaryReadKeepsValuesAndAppliesTheFlagRules)
{
    ProceduralMaterial& m = *sample.material;
    m.SetFlags(0x20021);
    m.SetLoadingBehavior(LoadGenerateCached);
    m.GetInputs()[2].flags = 0x14;
    m.GetInputs()[2].value.scalar[1] = 0.125f;
    m.SetPrototypeName("");
    m.SetName("stored name");
    dynamic_array<uint8_t> bytes = Write(m);
    EXPECT_EQ(m.GetFlags(), 0x21u) << "the writer clears the changed-inputs bit after writing";
    ProceduralMaterial* read = NewObject<ProceduralMaterial>();
    ReadBinary(*read, bytes);
    EXPECT_EQ(read->GetFlags(), 0x20u);
    EXPECT_EQ(read->GetLoadingBehavior(), LoadGenerateCached) << "the stored behaviour wins";
    ASSERT_EQ(read->GetInputs().size(), 3u);
    EXPECT_EQ(read->GetInputs()[2].flags, 0x18u);
    EXPECT_EQ(read->GetInputs()[2].value.scalar[1], 0.125f);
    EXPECT_EQ(read->GetInputs()[2].alteredTexturesUID, (std::set<uint32_t>{databuild::kSampleDiffuseUid}));
    EXPECT_EQ(read->GetInputs()[0].name, "$outputsize");
    EXPECT_EQ(read->GetPrototypeName(), "stored name") << "an empty name takes the material's";
    EXPECT_EQ(read->GetTextures().size(), 2u);
    EXPECT_EQ(read->GetPackageInstanceID(), sample.archive->GetInstanceID());
    DestroySingleObject(read);
}

// Writes the material once and reads the same bytes under three altered trees, each standing for
// data of another age. Only names and the root's version differ, so the field sizes still fit the
// bytes.
TEST_F(ProceduralInputs, TypeCheckedReadOfMissingFields)
{
    ProceduralMaterial& m = *sample.material;
    m.SetFlags(0x20021);
    m.SetLoadingBehavior(LoadGenerateCached);
    TypeTree tree = TreeOf(m);
    dynamic_array<uint8_t> bytes = Write(m);
    // "m_LoadingBehavior" not stored: the behaviour of bit 0x1.
    TypeTree noBehaviour = tree;
    Rename(noBehaviour, "m_LoadingBehavior", "m_Stored");
    Rename(noBehaviour, "m_GenerateMipmaps", "m_OtherFlag");
    ProceduralMaterial* read = NewObject<ProceduralMaterial>();
    ReadTypeChecked(*read, bytes, noBehaviour);
    EXPECT_EQ(read->GetFlags(), 0x20u);
    // With no stored behaviour, bit 0x1 of the stored flags (0x20021) selects behaviour 1; the bit
    // itself is then gone from the flags.
    EXPECT_EQ(read->GetLoadingBehavior(), 1);
    EXPECT_TRUE(read->GetGenerateMipmaps());
    // Stored version 2: one "m_MaximumSize" gives both sides.
    TypeTree old = tree;
    old.Node(old.Root()).m_Version = 2;
    // The four bytes of the width now act as the single maximum size. The height is renamed as
    // well, so it cannot supply a value of its own.
    Rename(old, "m_Width", "m_MaximumSize");
    Rename(old, "m_Height", "m_Unused");
    ProceduralMaterial* legacy = NewObject<ProceduralMaterial>();
    ReadTypeChecked(*legacy, bytes, old);
    EXPECT_EQ(legacy->GetWidth(), 9);
    EXPECT_EQ(legacy->GetHeight(), 9);
    EXPECT_EQ(legacy->GetLoadingBehavior(), LoadGenerateCached);
    // Stored version 3 has two sides of its own (a height of 10 here).
    dynamic_array<uint8_t> sides = bytes;
    // Width and height as little-endian 32-bit integers, with the following byte included to make
    // a chance match elsewhere less likely.
    const uint8_t nineByNine[] = {9, 0, 0, 0, 9, 0, 0, 0, 1};
    uint8_t* at = std::search(sides.begin(), sides.end(), std::begin(nineByNine), std::end(nineByNine));
    ASSERT_NE(at, sides.end());
    // Offset 4 is the lowest byte of the height, so the height becomes 10 and the width stays 9.
    at[4] = 10;
    TypeTree three = tree;
    three.Node(three.Root()).m_Version = 3;
    ProceduralMaterial* third = NewObject<ProceduralMaterial>();
    ReadTypeChecked(*third, sides, three);
    EXPECT_EQ(third->GetWidth(), 9);
    EXPECT_EQ(third->GetHeight(), 10);
    DestroySingleObject(read);
    DestroySingleObject(legacy);
    DestroySingleObject(third);
}

// The reference visit passes the textures, the package and each input's
// texture last, in that order, answers replace them with write-back, and it
// clears the flag that marks the cached outputs stale.
TEST_F(ProceduralInputs, AReferenceVisitEndsWithTexturesPackageAndInputTexturesAndClearsTheStaleFlag)
{
    // Notes every reference it is asked about and answers with the same one, except that the
    // chosen reference is answered with 0.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<InstanceID> seen;
        InstanceID replaced = 0;
        InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id == replaced ? 0 : id;
        }
    };
    ProceduralMaterial& m = *sample.material;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    SubstanceInput& in = Make(5, 0, 0, 1);
    in.value.texture = PPtr<Texture2D>(texture);
    std::vector<InstanceID> tail;
    for (const PPtr<ProceduralTexture>& t : m.GetTextures())
        tail.push_back(t.GetInstanceID());
    tail.push_back(m.GetPackageInstanceID());
    for (const SubstanceInput& input : m.GetInputs())
        tail.push_back(input.value.texture.GetInstanceID());
    // Two textures, one package and three inputs; inputs without a texture are visited too and
    // contribute 0.
    ASSERT_EQ(tail.size(), 6u);
    ASSERT_NE(tail[2], 0);
    // The round without write-back must come first: it leaves the input's texture in place, so the
    // second round still visits the same references before clearing it.
    for (const bool writeBack : {false, true})
    {
        // Each visit clears this flag, so it has to be set again for the second round to prove
        // anything.
        m.SetFlags(m.GetFlags() | kPMFlagInputsChanged);
        Recorder recorder;
        recorder.replaced = texture->GetInstanceID();
        PPtrVisitTransfer visit(recorder, 0, writeBack);
        m.TransferPPtrVisit(visit);
        ASSERT_GE(recorder.seen.size(), tail.size());
        // Only the end of the list is compared, since the material's other references come before
        // it.
        EXPECT_EQ(std::vector<InstanceID>(recorder.seen.end() - std::ptrdiff_t(tail.size()), recorder.seen.end()), tail);
        EXPECT_EQ(m.GetFlags() & kPMFlagInputsChanged, 0u) << writeBack;
        EXPECT_EQ(in.value.texture.GetInstanceID(), writeBack ? 0 : texture->GetInstanceID());
    }
    DestroySingleObject(texture);
}

// The copy appended at index 3 shares the name "tint". Only index 2 takes the 0.5; the copy keeps
// the sample's 0.85. A name that matches nothing is ignored.
TEST_F(ProceduralInputs, SetInputByNameTakesTheFirstOfTwoNames)
{
    ProceduralMaterial& m = *sample.material;
    m.GetInputs().push_back(m.GetInputs()[2]);
    m.GetInputs()[2].flags = m.GetInputs()[3].flags = 0;
    m.GetInputs()[2].minimum = m.GetInputs()[3].minimum = -1e9f;
    m.SetInputByName("tint", Value(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m.GetInputs()[2].value.scalar[0], 0.5f);
    EXPECT_EQ(m.GetInputs()[3].value.scalar[0], 0.85f);
    m.SetInputByName("nothing", Value(1)); // no input of that name
    // A broken material takes no values.
    m.SetFlags(m.GetFlags() | kPMFlagBroken);
    m.GetInputs()[2].flags = 0;
    m.SetInputByName("tint", Value(0.25f, 0.25f, 0.25f));
    // Still the 0.5 from the first call: the 0.25 was refused and the input was not flagged.
    EXPECT_EQ(m.GetInputs()[2].value.scalar[0], 0.5f);
    EXPECT_EQ(m.GetInputs()[2].flags & kInputChanged, 0u);
}
} // namespace
