// The built-in parameter names, the device's block of their values and the
// vertex channel bindings.
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "tests/gfx/GfxTestSupport.h"

#include <cstring>

using gfx_test::CurrentDeviceTest;

// Each row runs one lookup and checks both the return value and the index it reports. Matching is
// by exact case: velto_LightColor0 is found at 0, while velto_lightcolor0 is a miss.
TEST(BuiltinParamNames, LookupsFindNamesAndAliasesExactly)
{
    struct Case
    {
        bool (*find)(const char*, int*);
        const char* name;
        bool found;
        int index;
    };
    // Indices of the per-light names advance with the light number, so light 2's position is at 10
    // and light 3's spot direction at 19. velto_World2Shadow is an alias and must give the same
    // index, 5, as velto_World2Shadow0.
    const Case cases[] = {
        {FindBuiltinVector, "glstate_light2_position", true, 10},
        {FindBuiltinVector, "glstate_light3_spotDirection", true, 19},
        {FindBuiltinVector, "glstate_light0_attenuation", true, 24},
        {FindBuiltinVector, "velto_LightColor0", true, 0},
        {FindBuiltinVector, "velto_lightcolor0", false, -1},
        {FindBuiltinVector, "velto_SpecCube1_ProbePosition", true, 115},
        {FindBuiltinVector, "glstate_light4_position", false, -1},
        {FindBuiltinMatrix, "velto_World2Shadow0", true, 5},
        {FindBuiltinMatrix, "velto_World2Shadow", true, 5},
        {FindBuiltinMatrix, "velto_World2Shadow3", true, 8},
        {FindBuiltinMatrix, "velto_CameraInvProjection", true, 16},
        {FindBuiltinTexture, "grey", true, 4},
        {FindBuiltinTexture, "_PlanarReflectionTex2", true, 23},
        {FindBuiltinPerObjectMatrix, "glstate_matrix_mvp", true, 0},
        {FindBuiltinPerObjectMatrix, "glstate_matrix_invtrans_modelview0", true, 5},
        {FindBuiltinPerObjectMatrix, "velto_MatrixV", false, -1},
    };
    for (const Case& c : cases)
    {
        // The start value of -1 is also what a miss must end with, so a lookup may either leave
        // the output alone or write -1 when it returns false.
        int index = -1;
        EXPECT_EQ(c.find(c.name, &index), c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_STREQ(GetBuiltinVectorName(83), "velto_FogParams");
    EXPECT_STREQ(GetBuiltinMatrixName(13), "_GUIClipTextureMatrix");
    EXPECT_STREQ(GetBuiltinTextureName(15), "_DitherMaskLOD");
    EXPECT_STREQ(GetBuiltinPerObjectMatrixName(3), "_World2Object");
    // The row for velto_SpecCube1_ProbePosition puts that name at 115, and the next index must
    // give null rather than read past the names.
    EXPECT_EQ(GetBuiltinVectorName(116), nullptr);
}

// Getting a name by index and looking it up again must end at the same index. Two entries sharing
// one name would fail here, because a lookup by that name can report just one of them.
TEST(BuiltinParamNames, EveryNameOfEachGroupFindsItsOwnIndex)
{
    struct Group
    {
        int count;
        const char* (*name)(int);
        bool (*find)(const char*, int*);
    };
    const Group groups[] = {
        {kBuiltinVectorCount, GetBuiltinVectorName, FindBuiltinVector},
        {kBuiltinMatrixCount, GetBuiltinMatrixName, FindBuiltinMatrix},
        {kBuiltinTextureCount, GetBuiltinTextureName, FindBuiltinTexture},
        {kBuiltinPerObjectMatrixCount, GetBuiltinPerObjectMatrixName, FindBuiltinPerObjectMatrix},
    };
    for (const Group& group : groups)
        for (int i = 0; i < group.count; ++i)
        {
            int found = -1;
            // The assertion ends the test at the first name that isn't found, since the comparison
            // of indices below would mean nothing then.
            ASSERT_TRUE(group.find(group.name(i), &found)) << group.name(i);
            EXPECT_EQ(found, i) << group.name(i);
        }
}

// Checks what the constructor alone leaves in the block, before a device has written to it.
TEST(BuiltinParamValues, StartZeroExceptLightPositionsAndTextureEntries)
{
    BuiltinShaderParamValues values;
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        // Vectors 8 to 15 start with x at 1 and w at 0; the other vectors have 0 in both
        // components. Clearing the whole block to zero would therefore not restore its starting
        // state.
        const bool lightPosition = i >= 8 && i < 16;
        EXPECT_EQ(values.vectors[i].x, lightPosition ? 1.0f : 0.0f) << i;
        EXPECT_EQ(values.vectors[i].w, 0.0f) << i;
    }
    // One entry serves as the sample. Its -1 fields and its scale of 1 are further values that
    // zero-filling would get wrong.
    const BuiltinTextureEnv& env = values.textures[7];
    EXPECT_EQ(env.textureID, 0);
    EXPECT_EQ(env.dimension, 5);
    EXPECT_EQ(env.texGen, -1);
    EXPECT_EQ(env.scaleOffset[3], 1.0f);
    EXPECT_EQ(env.samplerIndex, -1);
}

// x keeps the fade as given, while y is rounded down to a sixteenth and held at 15/16 or less. For
// 0.99, 0.99 * 16 = 15.84 becomes 15, and 15/16 is 0.9375. A fade of 1.0 would come to 16/16 and
// is held at 0.9375 too. Sixteenths are exact in a float, so plain equality works.
TEST_F(CurrentDeviceTest, LODFadeQuantizesToSixteenthsBelowTheTop)
{
    struct Case
    {
        float fade;
        float quantized;
    };
    for (const Case& c :
         {Case{0.5f, 0.5f}, Case{0.99f, 0.9375f}, Case{1.0f, 0.9375f}, Case{0.1f, 0.0625f}, Case{0.0f, 0.0f}})
    {
        device->SetLODFade(c.fade);
        const BuiltinVector& v = device->GetBuiltinParamValues().vectors[kShaderVecLODFade];
        EXPECT_EQ(v.x, c.fade);
        EXPECT_EQ(v.y, c.quantized) << c.fade;
        EXPECT_EQ(v.z, 0.0f);
    }
}

// Inversion negates the y row of the stored projection, and it must act on a change of the flag,
// not on each call. The second call with true would otherwise turn -2 back into 2.
TEST_F(CurrentDeviceTest, InvertingTheProjectionFlipsItOnceAndRestoresIt)
{
    Matrix4x4f projection{Matrix4x4f::IdentityTag()};
    // The two elements changed here both lie in row 1. Storage is by column, so element (row,
    // column) is at row + 4 * column: (1, 1) is m[5] and (1, 3) is m[13].
    projection.Get(1, 1) = 2.0f;
    projection.Get(1, 3) = 3.0f;
    device->SetProjectionMatrix(projection);
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    // The pointer is taken once and read after each call, so the device has to update the matrix
    // in place within its block.
    const float* m = values.matrices[kShaderMatProj].m;

    device->SetInvertProjectionMatrix(true);
    device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(m[5], -2.0f);
    EXPECT_EQ(m[13], -3.0f);
    // The x component carries the sign of the flip and has to change together with the matrix, or
    // shaders reading it would disagree with the projection in use.
    EXPECT_EQ(values.vectors[kShaderVecProjectionParams].x, -1.0f);
    device->SetInvertProjectionMatrix(false);
    EXPECT_EQ(m[5], 2.0f);
    EXPECT_EQ(m[13], 3.0f);
    EXPECT_EQ(values.vectors[kShaderVecProjectionParams].x, 1.0f);
}

// The second argument says that the target uses GL clip space, and the third asks for y to be
// inverted. With the second one true the matrix must come back byte for byte the same, even though
// inversion is asked for.
TEST_F(CurrentDeviceTest, DeviceProjectionRemapsDepthAndOptionallyInvertsY)
{
    Matrix4x4f source;
    // Sixteen different values make a swapped row or column show up in the comparisons.
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<float>(i + 1);
    Matrix4x4f gl = source;
    device->CalculateDeviceProjectionMatrix(gl, true, true);
    EXPECT_EQ(std::memcmp(gl.m_Data, source.m_Data, sizeof(gl.m_Data)), 0) << "GL clip space stays";

    Matrix4x4f m = source;
    device->CalculateDeviceProjectionMatrix(m, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(m.Get(0, c), source.Get(0, c));
        EXPECT_EQ(m.Get(1, c), -source.Get(1, c));
        // Half of z plus half of w takes clip depth from the range -w..w to 0..w. In column 0 the
        // source rows hold 1, 2, 3 and 4, so the result is 1, -2, 3.5 and 4.
        EXPECT_EQ(m.Get(2, c), 0.5f * source.Get(2, c) + 0.5f * source.Get(3, c));
        EXPECT_EQ(m.Get(3, c), source.Get(3, c));
    }
}

// channels is indexed by target and holds the source bound to it, with -1 for an unbound target.
// The two masks have one bit per source and one per target.
TEST(VertexChannelBindings, BindSetsTheTargetOnlyForARealInput)
{
    VertexChannelBindings bindings;
    EXPECT_EQ(bindings.targetMask, 0u);
    EXPECT_EQ(bindings.sourceMask, 0u);
    for (int8_t entry : bindings.channels)
        EXPECT_EQ(entry, -1);
    // A target of -1 records that source 3 is wanted but gives it no place, so the target mask and
    // the table stay as they were.
    bindings.Bind(3, -1);
    EXPECT_EQ(bindings.sourceMask, 1u << 3);
    EXPECT_EQ(bindings.targetMask, 0u);
    for (int8_t entry : bindings.channels)
        EXPECT_EQ(entry, -1);
    // Source 2 goes to target 5. Bit 3 of the source mask is still set from the earlier call,
    // because Bind adds to the masks and doesn't restart them.
    bindings.Bind(2, 5);
    EXPECT_EQ(bindings.channels[5], 2);
    EXPECT_EQ(bindings.targetMask, 1u << 5);
    EXPECT_EQ(bindings.sourceMask, (1u << 3) | (1u << 2));
}

// Unlike the built-in parameter names, channel names ignore case. A texcoord without a number is
// channel 3, and texcoord2 is 3 + 2 = 5. TEXCOORD4 would come to 7 by that sum, which is the
// tangent's index, so it has to be rejected.
TEST(VertexChannelBindings, ChannelNamesAreFoundWhateverTheirCase)
{
    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"VERTEX", 0}, Case{"texcoord2", 5}, Case{"TexCoord", 3}, Case{"tangent", 7},
                          Case{"TEXCOORD4", -1}, Case{"", -1}, Case{"COLOUR", -1}})
        EXPECT_EQ(GetVertexChannelIndex(c.name), c.index) << c.name;
}

// The name picks the slot to fill: _World2Object is per-object matrix 3, so records[3] is written.
// The index stored inside the record is the caller's own 7 and has nothing to do with the slot.
TEST(BuiltinMatrixRecords, OnlyPerObjectMatricesFillARecord)
{
    BuiltinMatrixParamRecord records[kBuiltinPerObjectMatrixCount] = {};
    // The key 0x10005 needs more than 16 bits, so a narrower field would cut it down to 5.
    EXPECT_TRUE(SetBuiltinMatrixParamRecord(records, "_World2Object", 7, 4, 3, 0x10005));
    EXPECT_EQ(records[3].index, 7);
    EXPECT_EQ(records[3].rows, 4);
    EXPECT_EQ(records[3].columns, 3);
    EXPECT_EQ(records[3].constantBufferKey, 0x10005);
    // A name outside the per-object group has no slot in the array, and the false result tells the
    // caller that the matrix must be handled in another way.
    EXPECT_FALSE(SetBuiltinMatrixParamRecord(records, "velto_MatrixVP", 1, 4, 4, 0));
}
