/*
 * Translates between the names of built-in shader values and their fixed indices, and sets the
 * starting values of the block those indices address. Four constant arrays give index to name
 * directly; for name to index, they are copied with some aliases into a heap table that the Find
 * functions build on demand through Table(). The last part applies the same name and index scheme
 * to mesh channels and records which channel feeds which shader input. The table pointer is a
 * plain global without a lock, so first use and clean-up must not overlap with other lookups.
 */
#include "Runtime/gfx/BuiltinShaderParams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The position of a name is its index, so the order must match BuiltinPerObjectMatrixParam:
// "_Object2World" is entry 2, kShaderMatObject2World. The same position selects the record in
// SetBuiltinMatrixParamRecord.
const char* const kPerObjectMatrixNames[kBuiltinPerObjectMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0",           "_Object2World",
    "_World2Object",      "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};

// Entries 5 to 8 are the four shadow matrices; InitBuiltinShaderParamTable adds aliases that use
// those numbers directly, so moving these names means changing the alias bases too.
const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "velto_MatrixV",
    "glstate_matrix_projection",
    "velto_MatrixVP",
    "_WorldToCamera",
    "_CameraToWorld",
    "_World2Shadow",
    "_World2Shadow1",
    "_World2Shadow2",
    "_World2Shadow3",
    "velto_LightmapMatrix",
    "_Projector",
    "_ProjectorDistance",
    "_ProjectorClip",
    "_GUIClipTextureMatrix",
    "_LightMatrix0",
    "velto_CameraProjection",
    "velto_CameraInvProjection",
};

// The number comments give the index of the name that follows and help to check the order against
// BuiltinVectorParam: "_ProjectionParams" is entry 38 and "velto_LODFade" entry 60. A surplus name
// fails to compile, but a missing one leaves a null at the end, which Fill cannot turn into a
// string.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "velto_LightColor0",
    "velto_LightColor1",
    "velto_LightColor2",
    "velto_LightColor3",
    "velto_LightColor4",
    "velto_LightColor5",
    "velto_LightColor6",
    "velto_LightColor7",
    "velto_LightPosition0",
    "velto_LightPosition1",
    "velto_LightPosition2",
    "velto_LightPosition3",
    "velto_LightPosition4",
    "velto_LightPosition5",
    "velto_LightPosition6",
    "velto_LightPosition7",
    "velto_SpotDirection0",
    "velto_SpotDirection1",
    "velto_SpotDirection2",
    "velto_SpotDirection3",
    "velto_SpotDirection4",
    "velto_SpotDirection5",
    "velto_SpotDirection6",
    "velto_SpotDirection7",
    "velto_LightAtten0",
    "velto_LightAtten1",
    "velto_LightAtten2",
    "velto_LightAtten3",
    "velto_LightAtten4",
    "velto_LightAtten5",
    "velto_LightAtten6",
    "velto_LightAtten7",
    // 32
    "velto_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "velto_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "velto_OrthoParams",
    "_LightPositionRange",
    "velto_Ambient",
    "velto_LightmapFade",
    // 45
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "velto_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "velto_ShadowSplitSpheres0",
    "velto_ShadowSplitSpheres1",
    "velto_ShadowSplitSpheres2",
    "velto_ShadowSplitSpheres3",
    "velto_ShadowSplitSqRadii",
    "velto_ShadowCascadeScales",
    "velto_ShadowFadeCenterAndType",
    // 60
    "velto_LODFade",
    "velto_LightmapST",
    "velto_DynamicLightmapST",
    "velto_SHAr",
    "velto_SHAg",
    "velto_SHAb",
    "velto_SHBr",
    "velto_SHBg",
    "velto_SHBb",
    "velto_SHC",
    // 70
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "velto_DeltaTime",
    "velto_4LightPosX0",
    "velto_4LightPosY0",
    "velto_4LightPosZ0",
    "velto_4LightAtten0",
    // 79
    "velto_FogStart",
    "velto_FogEnd",
    "velto_FogDensity",
    "velto_FogColor",
    "velto_FogParams",
    "velto_ColorSpaceGrey",
    "velto_ColorSpaceDouble",
    "velto_ColorSpaceLuminance",
    "velto_LightGammaCorrectionConsts",
    "velto_NPOTScale",
    // 89
    "velto_CameraWorldClipPlanes0",
    "velto_CameraWorldClipPlanes1",
    "velto_CameraWorldClipPlanes2",
    "velto_CameraWorldClipPlanes3",
    "velto_CameraWorldClipPlanes4",
    "velto_CameraWorldClipPlanes5",
    "velto_AmbientSky",
    "velto_AmbientEquator",
    "velto_AmbientGround",
    "velto_ColorSpaceDielectricSpec",
    // 99
    "_PlanarReflection0",
    "_PlanarReflection1",
    "_PlanarReflection2",
    "_PlanarReflectionTangent0",
    "_PlanarReflectionTangent1",
    "_PlanarReflectionTangent2",
    "_PlanarReflectionBiTangent0",
    "_PlanarReflectionBiTangent1",
    "_PlanarReflectionBiTangent2",
    // 108
    "velto_SpecCube0_HDR",
    "velto_SpecCube0_BoxMax",
    "velto_SpecCube0_BoxMin",
    "velto_SpecCube0_ProbePosition",
    "velto_SpecCube1_HDR",
    "velto_SpecCube1_BoxMax",
    "velto_SpecCube1_BoxMin",
    "velto_SpecCube1_ProbePosition",
};

const char* const kTextureNames[kBuiltinTextureCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "velto_Lightmap",
    "velto_LightmapInd",
    "velto_DynamicLightmap",
    "velto_DynamicDirectionality",
    "velto_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "velto_RandomRotation16",
    "velto_NHxRoughness",
    "velto_SpecCube0",
    "velto_SpecCube1",
    "_PlanarReflectionTex0",
    "_PlanarReflectionTex1",
    "_PlanarReflectionTex2",
};

struct NameIndex
{
    // The name is an owned copy because the aliases are assembled at run time. The index is stored
    // beside it since sorting moves an entry away from its original position, and several names
    // may carry the same index.
    std::string name;
    int index;
};
typedef std::vector<NameIndex> NameList;

struct BuiltinShaderParamTable
{
    NameList perObjectMatrices;
    NameList vectors;
    NameList matrices;
    NameList textures;
};

// Null until the first lookup or explicit initialisation, and null again after clean-up.
BuiltinShaderParamTable* gTable = nullptr;

void Fill(NameList& list, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        list.push_back(NameIndex{names[i], i});
}

void Sort(NameList& list)
{
    // Byte-wise order, so upper-case letters sort before the underscore and the underscore before
    // lower-case letters.
    std::sort(list.begin(), list.end(),
              [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
}

// Compares entry by entry from the front and returns the first exact match. On failure outIndex is
// left untouched, so a caller can preset it; a null outIndex turns the call into a plain existence
// test.
bool Find(const NameList& list, const char* name, int* outIndex)
{
    if (name == nullptr)
        return false;
    for (const NameIndex& entry : list)
    {
        if (entry.name == name)
        {
            if (outIndex != nullptr)
                *outIndex = entry.index;
            return true;
        }
    }
    return false;
}

// Each lookup comes through here, so a lookup after clean-up rebuilds the table instead of reading
// a null pointer.
const BuiltinShaderParamTable& Table()
{
    InitBuiltinShaderParamTable();
    return *gTable;
}

// A negative or too large index gives null rather than reading outside the array.
const char* NameAt(const char* const* names, int count, int index)
{
    return index >= 0 && index < count ? names[index] : nullptr;
}
} // namespace

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    // Zeroes the reserved bytes of the texture entries along with the values. The cast to void* is
    // there because the struct has its own constructor, and compilers warn about a memset over
    // such a type.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // This must follow the memset. It gives the eight light positions, vectors 8 to 15, the value
    // (1, 0, 0, 0) instead of a zero vector.
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    for (BuiltinTextureEnv& env : textures)
    {
        env.dimension = 5;
        env.texGen = -1;
        for (float& f : env.scaleOffset)
            f = 1.0f;
        env.samplerIndex = -1;
    }
}

void InitBuiltinShaderParamTable()
{
    if (gTable != nullptr)
        return;
    // The table is filled through a local pointer and stored in gTable only when complete, so
    // gTable never points to a half-built table.
    BuiltinShaderParamTable* table = new BuiltinShaderParamTable();
    Fill(table->perObjectMatrices, kPerObjectMatrixNames, kBuiltinPerObjectMatrixCount);
    Sort(table->perObjectMatrices);

    Fill(table->vectors, kVectorNames, kBuiltinVectorCount);
    // The older per-light names of the first four lights.
    static const struct
    {
        // The base is the index of light 0 in the matching block of eight vectors, and the light
        // number is added to it. "glstate_light2_position" becomes 8 + 2 = 10, the same index as
        // "velto_LightPosition2".
        const char* suffix;
        int base;
    } kLightAliases[] = {{"diffuse", 0}, {"position", 8}, {"attenuation", 24}, {"spotDirection", 16}};
    for (const auto& alias : kLightAliases)
        for (int light = 0; light < 4; ++light)
            table->vectors.push_back(
                NameIndex{"glstate_light" + std::to_string(light) + "_" + alias.suffix, alias.base + light});
    Sort(table->vectors);

    Fill(table->matrices, kMatrixNames, kBuiltinMatrixCount);
    // The name without a number and the one ending in 0 both mean index 5, "_World2Shadow"; the
    // one ending in 3 means 5 + 3 = 8, "_World2Shadow3".
    table->matrices.push_back(NameIndex{"velto_World2Shadow", 5});
    for (int cascade = 0; cascade < 4; ++cascade)
        table->matrices.push_back(NameIndex{"velto_World2Shadow" + std::to_string(cascade), 5 + cascade});
    Sort(table->matrices);

    Fill(table->textures, kTextureNames, kBuiltinTextureCount);
    Sort(table->textures);
    gTable = table;
}

void CleanupBuiltinShaderParamTable()
{
    // Works without a table as well, since deleting null does nothing. Resetting the pointer lets
    // the next lookup build a new one.
    delete gTable;
    gTable = nullptr;
}

bool FindBuiltinPerObjectMatrix(const char* name, int* outIndex)
{
    return Find(Table().perObjectMatrices, name, outIndex);
}
bool FindBuiltinVector(const char* name, int* outIndex)
{
    return Find(Table().vectors, name, outIndex);
}
bool FindBuiltinMatrix(const char* name, int* outIndex)
{
    return Find(Table().matrices, name, outIndex);
}
bool FindBuiltinTexture(const char* name, int* outIndex)
{
    return Find(Table().textures, name, outIndex);
}

const char* GetBuiltinPerObjectMatrixName(int index)
{
    return NameAt(kPerObjectMatrixNames, kBuiltinPerObjectMatrixCount, index);
}
const char* GetBuiltinMatrixName(int index)
{
    return NameAt(kMatrixNames, kBuiltinMatrixCount, index);
}
const char* GetBuiltinVectorName(int index)
{
    return NameAt(kVectorNames, kBuiltinVectorCount, index);
}
const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, kBuiltinTextureCount, index);
}

bool SetBuiltinMatrixParamRecord(BuiltinMatrixParamRecord* records, const char* name, int index, int rows, int columns,
                                 int constantBufferKey)
{
    // The index found is 0 to 5, so records must have room for kBuiltinPerObjectMatrixCount
    // entries. With any other name, or null, no record is touched.
    int which = -1;
    if (!FindBuiltinPerObjectMatrix(name, &which))
        return false;
    // Rows and columns are narrowed to 16 bits to fit the 12-byte record.
    records[which] =
        BuiltinMatrixParamRecord{index, static_cast<uint16_t>(rows), static_cast<uint16_t>(columns), constantBufferKey};
    return true;
}

VertexChannelBindings::VertexChannelBindings() : targetMask(0), sourceMask(0)
{
    // Filling bytes with -1 gives -1 in each element only because the elements are one byte wide;
    // -1 marks an input that no channel feeds.
    std::memset(channels, -1, sizeof(channels));
}

// The two halves are independent, so a target out of range still records the channel. Bind(3, 5)
// sets channels[5] to 3, bit 5 of targetMask and bit 3 of sourceMask. Binding a target again
// replaces its channel, but bits already set in the masks stay.
void VertexChannelBindings::Bind(int channel, int target)
{
    if (target >= 0 && target < kVertexShaderInputCount)
    {
        channels[target] = static_cast<int8_t>(channel);
        targetMask |= 1u << target;
    }
    // The range test also keeps the shift defined, as shifting a 32-bit value by a negative amount
    // or by 32 or more is not.
    if (channel >= 0 && channel < 32)
        sourceMask |= 1u << channel;
}

namespace
{
const char* const kVertexChannelNames[kVertexChannelCount] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT",
};
}

int GetVertexChannelIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    std::string upper(name);
    // Converts only a to z by hand, so the result does not depend on the locale. "texcoord1" gives
    // 4; the first texture coordinate is plain "TEXCOORD", and "TEXCOORD0" is not found.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (upper == kVertexChannelNames[i])
            return i;
    return -1;
}

const char* GetVertexChannelName(int channel)
{
    return NameAt(kVertexChannelNames, kVertexChannelCount, channel);
}
