// Parameter sets: what adding records, the name lookup after Finalize, and the
// packed value buffer.
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "tests/gfx/GfxTestSupport.h"

#include <cstring>
#include <map>

using gfx_test::CurrentDeviceTest;
typedef GpuProgramParamSet::ValueParam ValueParam;

namespace
{
// Property values keyed by name; names from 500 on cannot be resolved as
// textures.
class FakeProperties : public GpuProgramPropertySource
{
public:
    // The added half sets a scalar apart from a vector component, so name 2 reads back as 2.5 and
    // can't be mistaken for the start of a vector.
    float GetFloat(int name, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        return static_cast<float>(name) + 0.5f;
    }
    // Four consecutive values show a swapped or missing component: name 1 gives 1, 2, 3, 4.
    BuiltinVector GetVector(int name, int* kind) const override
    {
        *kind = kPropertySourceGlobal;
        const float f = static_cast<float>(name);
        return BuiltinVector{f, f + 1, f + 2, f + 3};
    }
    // Elements count up from a hundred times the name, so matrix 3 holds 300 to 315 and one
    // element read at a known offset proves the packing position.
    void GetMatrix(int name, float out[16], int* kind) const override
    {
        *kind = kPropertySourceBuiltin;
        for (int i = 0; i < 16; ++i)
            out[i] = static_cast<float>(name * 100 + i);
    }
    // The texture id is written even when the result is false. Name 600 yields 1600 and a failure,
    // which is how a test makes PrepareValues report something missing.
    bool GetTexture(int name, TextureID* texture, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        *texture = static_cast<TextureID>(name + 1000);
        return name < 500;
    }
    // The source kind is deliberately the "none" value: PrepareValues still packs the buffer value
    // but keeps it out of the usage record.
    uint32_t GetBuffer(int name, int* kind) const override
    {
        *kind = kPropertySourceNone;
        return static_cast<uint32_t>(name + 7);
    }
};

// Copies the bytes instead of casting the pointer, because reading a byte array through a pointer
// to another type breaks the language's aliasing rules. T has to be trivially copyable.
template <typename T> T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
} // namespace

TEST(ParamSets, PerObjectMatricesOnlyFillTheirBuiltinRecord)
{
    GpuProgramParamSet set;
    for (int i = 0; i < kBuiltinPerObjectMatrixCount; ++i)
        EXPECT_EQ(set.GetBuiltinMatrixParams()[i].index, -1);
    // A recognised per-object matrix name goes into the fixed table, where index -1 marks an
    // unused slot. It adds no value record, takes no room in the value buffer and leaves the state
    // at new.
    set.AddMatrixParam("glstate_matrix_mvp", 3, 4, 0, 4, 4, -1);
    EXPECT_EQ(set.GetBuiltinMatrixParams()[kShaderMatMVP].index, 4);
    EXPECT_EQ(set.GetBuiltinMatrixParams()[kShaderMatMVP].rows, 4);
    EXPECT_TRUE(set.GetValueParams().empty());
    EXPECT_EQ(set.GetValuesSize(), 0u);
    EXPECT_EQ(set.GetState(), GpuProgramParamSet::kStateNew);
}

TEST(ParamSets, SizesCountEveryKindOfRecord)
{
    GpuProgramParamSet set;
    const int buffer = set.AddConstantBuffer(9, 40, -1);
    EXPECT_EQ(set.GetConstantBuffers()[buffer].size, 48) << "raised to a multiple of 16";
    // The key joins the name in the low 16 bits with the raised size above it, so it is built from
    // 48 and not from the 40 passed in.
    EXPECT_EQ(set.GetConstantBuffers()[buffer].Key(), 9 | (48 << 16));
    set.AddVectorParam(1, 0, 0, 4, buffer);
    set.AddVectorParam(2, 16, 0, 4, buffer);
    set.AddMatrixParam("user", 3, 32, 0, 4, 4, buffer);
    // Two vectors at 16 bytes and one matrix at 68 (a 4-byte count and 16 floats) make 100. The
    // texture below adds 12 and the buffer 4, giving 116.
    EXPECT_EQ(set.GetValuesSize(), 100u);
    EXPECT_EQ(set.GetState(), GpuProgramParamSet::kStateChanged);
    set.AddTextureParam(4, 0, 0, 2);
    set.AddBufferParam(5, 0);
    EXPECT_EQ(set.GetValuesSize(), 116u);
    EXPECT_TRUE(set.GetValueParams().empty()) << "constant-buffer values are not global";
}

TEST_F(CurrentDeviceTest, BufferParamsOfGLESDevicesAreIndexedByBinding)
{
    GpuProgramParamSet set;
    set.AddBufferParam(5, 3);
    // Binding 3 becomes the position in the list, so the list grows to four entries and positions
    // 0 to 2 are filled with placeholders named -1.
    ASSERT_EQ(set.GetBufferParams().size(), 4u);
    for (int i = 0; i < 3; ++i)
    {
        const GpuProgramParamSet::BufferParam& gap = set.GetBufferParams()[i];
        EXPECT_EQ(gap.name, -1);
        EXPECT_EQ(gap.bindIndex, 0);
        EXPECT_EQ(gap.extra0, -1);
        EXPECT_EQ(gap.extra1, -1);
    }
    EXPECT_EQ(set.GetBufferParams()[3].name, 5);
    // The placeholders take room too: four entries at 4 bytes each, although one buffer was added.
    EXPECT_EQ(set.GetValuesSize(), 16u);

    device->SetRenderer(kGfxRendererMetal);
    GpuProgramParamSet other;
    other.AddBufferParam(5, 3);
    EXPECT_EQ(other.GetBufferParams().size(), 1u) << "other devices append";
}

TEST(ParamSets, NameSetsCollectUserNamesOnceWithTheirBytes)
{
    GpuProgramParamSet set;
    PropertyNameSet names;
    set.AddVectorParam(7, 0, 0, 4, -1, &names);
    set.AddVectorParam(7, 1, 0, 4, -1, &names);
    set.AddMatrixParam("m", 8, 2, 0, 4, 4, -1, &names);
    set.AddTextureParam(kPropertyNameBuiltinFirst + 3, 0, 0, 2, &names);
    set.AddTextureParam(-1, 1, 1, 2, &names);
    EXPECT_EQ(names.names.GetValues(), (std::vector<int>{-1, 7, 8}));
    // Name 7 is counted once although it was added twice, and the built-in texture name isn't
    // counted. What remains is one vector, one matrix and the texture named -1, 96 bytes in all.
    EXPECT_EQ(names.byteCount, 16u + 68u + 12u);
}

TEST(ParamSets, FinalizeSortsByNameAndTheLookupFindsEveryList)
{
    GpuProgramParamSet set;
    const int buffer = set.AddConstantBuffer(50, 32, 0);
    set.AddVectorParam(30, 0, 0, 4, -1);
    set.AddVectorParam(10, 1, 0, 4, -1);
    set.AddVectorParam(20, 2, 0, 4, buffer);
    set.AddVectorParam(-5, 3, 0, 4, -1);
    // Finalizing puts the records in name order, so the indices given at the adding calls, not the
    // list positions, identify a record from here on.
    set.EnsureFinalized();
    EXPECT_EQ(set.GetState(), GpuProgramParamSet::kStateFinalized);
    std::vector<int> order;
    for (const GpuProgramParamSet::NameLookup& entry : set.GetNameLookup())
        order.push_back(entry.name);
    EXPECT_EQ(order, (std::vector<int>{-5, 10, 20, 30}));
    // Starts at a value no lookup returns, so the checks prove that the call writes it: the
    // constant buffer's index for name 20, and -1 for the global name 10.
    int cb = 99;
    const ValueParam* found = set.FindValueParam(20, &cb);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index, 2);
    EXPECT_EQ(cb, buffer);
    EXPECT_EQ(set.FindValueParam(10, &cb)->index, 1);
    EXPECT_EQ(cb, -1);
    EXPECT_EQ(set.FindValueParam(11), nullptr);

    set.AddTextureParam(4, 0, 0, 2);
    set.AddTextureParam(4, 1, 1, 3);
    // Two textures share name 4, so the lookup must also match the last argument of the adding
    // call. 3 picks the second record, and 4 matches neither.
    EXPECT_EQ(set.FindTextureParam(4, 3)->textureIndex, 1);
    EXPECT_EQ(set.FindTextureParam(4, 4), nullptr);
}

TEST(ParamSets, PrepareValuesPacksFloatsVectorsMatricesTexturesAndBuffers)
{
    GpuProgramParamSet set;
    set.AddVectorParam(2, 0, 0, 1, -1); // a float
    set.AddVectorParam(1, 1, 0, 4, -1);
    set.AddMatrixParam("m", 3, 2, 0, 4, 4, -1);
    set.AddTextureParam(4, 5, 6, 2);
    set.AddTextureParam(600, 7, 8, 2);
    set.AddBufferParam(9, 0);
    // A lone float takes a full 16-byte slot like a vector. The sum is 128 bytes, well inside the
    // 256-byte buffer below, which PrepareValues is given without a length.
    ASSERT_EQ(set.GetValuesSize(), 16u + 16u + 68u + 24u + 4u);
    alignas(16) uint8_t buffer[256] = {};
    FakeProperties properties;
    PropertyUsageRecord usage;
    bool missing = false;
    // Nothing finalizes the set beforehand, so PrepareValues has to bring the records into name
    // order itself. The returned end must agree with GetValuesSize, which callers can use to size
    // the buffer.
    const uint8_t* end = set.PrepareValues(properties, buffer, buffer, &usage, &missing);
    EXPECT_EQ(static_cast<size_t>(end - buffer), set.GetValuesSize());

    // Sorted by name: vector 1, float 2, matrix 3.
    EXPECT_EQ(Read<float>(buffer + 0), 1.0f);
    EXPECT_EQ(Read<float>(buffer + 12), 4.0f);
    EXPECT_EQ(Read<float>(buffer + 16), 2.5f);
    EXPECT_EQ(Read<float>(buffer + 20), 0.0f);
    EXPECT_EQ(Read<float>(buffer + 28), 0.0f);
    // A matrix starts with its element count, so its floats begin at 36 and the last of the 16
    // lies at 36 + 15 * 4 = 96.
    EXPECT_EQ(Read<int32_t>(buffer + 32), 16);
    EXPECT_EQ(Read<float>(buffer + 36), 300.0f);
    EXPECT_EQ(Read<float>(buffer + 96), 315.0f);
    const GfxTextureBinding texture = Read<GfxTextureBinding>(buffer + 100);
    EXPECT_EQ(texture.textureIndex, 5);
    EXPECT_EQ(texture.samplerIndex, 6);
    EXPECT_EQ(texture.texture, 1004u);
    // The two 12-byte texture bindings fill 100 to 123, which puts the buffer value at 124. It is
    // 9 + 7.
    EXPECT_EQ(Read<uint32_t>(buffer + 124), 16u);

    EXPECT_TRUE(missing) << "texture 600 cannot be resolved";
    ASSERT_EQ(usage.lists[PropertyUsageRecord::kFloats].size(), 1u);
    EXPECT_EQ(usage.lists[PropertyUsageRecord::kFloats][0].offset, 16u);
    EXPECT_EQ(usage.lists[PropertyUsageRecord::kMatrices][0].sourceKind, kPropertySourceBuiltin);
    // The unresolved texture is entered as well, so a failed lookup raises the missing flag
    // without dropping the record.
    EXPECT_EQ(usage.lists[PropertyUsageRecord::kTextures].size(), 2u);
    EXPECT_TRUE(usage.lists[PropertyUsageRecord::kBuffers].empty()) << "source kind 0 is not entered";
}

TEST_F(CurrentDeviceTest, TextureParamsAreAppliedOnlyWhenTheSetHasSome)
{
    GpuProgramParamSet empty;
    const GfxTextureBinding bindings[2] = {{0, 0, 11}, {1, 1, 12}};
    // The returned pointer is the first binding not consumed. A set without textures returns its
    // input and makes no device call, while two textures move it on by two.
    EXPECT_EQ(empty.ApplyTextureParams(bindings, *device, kShaderFragment), bindings);
    EXPECT_EQ(device->Count("SetTextures"), 0u);
    GpuProgramParamSet set;
    set.AddTextureParam(4, 0, 0, 2);
    set.AddTextureParam(5, 1, 1, 2);
    EXPECT_EQ(set.ApplyTextureParams(bindings, *device, kShaderFragment), bindings + 2);
    EXPECT_EQ(device->LastArgs("SetTextures"), "2, 2: 0/0/11 1/1/12");
}

TEST(ParamSets, ArrayNamesEndInIndexZeroOrHaveMoreThanOneElement)
{
    struct Case
    {
        const char* name;
        int length;
        int arraySize;
        bool isArray;
        bool endsWithZero;
    };
    // The length limits what is looked at: "a[0]" cut to 3 characters no longer ends in "[0]". A
    // bare "[0]" has no name before the suffix and is no array, while "abc" counts as one through
    // its size of 2 alone.
    const Case cases[] = {
        {"a[0]", 4, 1, true, true},  {"a[0]", 3, 1, false, false},    {"abc", 3, 2, true, false},
        {"[0]", 3, 1, false, false}, {"lights[0]", 9, 1, true, true}, {"x[1]", 4, 1, false, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails in both directions.
        bool zero = !c.endsWithZero;
        EXPECT_EQ(IsArrayParamName(c.name, c.length, c.arraySize, &zero), c.isArray) << c.name << c.length;
        EXPECT_EQ(zero, c.endsWithZero) << c.name << c.length;
    }
}
