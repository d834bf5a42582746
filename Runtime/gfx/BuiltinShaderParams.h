#pragma once
// The engine-provided shader values: their names, the block of current values
// every device keeps, and the record that maps shader vertex inputs to mesh
// channels.
#include <cstdint>

enum : int32_t
{
    kBuiltinPerObjectMatrixCount = 6,
    kBuiltinMatrixCount = 17,
    kBuiltinVectorCount = 116,
    kBuiltinTextureCount = 24,
};

enum BuiltinPerObjectMatrixParam : int32_t
{
    kShaderMatMVP = 0,
    kShaderMatMV = 1,
    kShaderMatObject2World = 2,
    kShaderMatWorld2Object = 3,
    kShaderMatTransMV = 4,
    kShaderMatInvTransMV = 5,
};

enum BuiltinMatrixParam : int32_t
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
};

enum BuiltinVectorParam : int32_t
{
    kShaderVecLightPosition0 = 8,
    kShaderVecProjectionParams = 38,
    kShaderVecLODFade = 60,
};

struct BuiltinVector
{
    float x, y, z, w;
};

struct BuiltinMatrix
{
    float m[16]; // column-major
};

// One default-texture entry (the texture-environment layout of the shader
// system).
struct BuiltinTextureEnv
{
    int32_t textureID;
    int32_t dimension;
    uint8_t reserved0[16];
    int32_t texGen;
    float scaleOffset[4];
    uint8_t reserved1[8];
    int32_t samplerIndex;
};
static_assert(sizeof(BuiltinTextureEnv) == 56);

struct BuiltinShaderParamValues
{
    BuiltinVector vectors[kBuiltinVectorCount];
    BuiltinMatrix matrices[kBuiltinMatrixCount];
    BuiltinTextureEnv textures[kBuiltinTextureCount];

    BuiltinShaderParamValues();
};
static_assert(sizeof(BuiltinShaderParamValues) == 116 * 16 + 17 * 64 + 24 * 56);

// Built-in matrix parameter record of a program: where it takes one of the
// six per-object matrices. index -1: not used.
struct BuiltinMatrixParamRecord
{
    int32_t index;
    uint16_t rows;
    uint16_t columns;
    int32_t constantBufferKey;
};
static_assert(sizeof(BuiltinMatrixParamRecord) == 12);

// Builds the name table once; later calls do nothing.
void InitBuiltinShaderParamTable();
void CleanupBuiltinShaderParamTable();

// Exact, case-sensitive lookups (aliases included). The table is built on
// first use.
bool FindBuiltinPerObjectMatrix(const char* name, int* outIndex = nullptr);
bool FindBuiltinVector(const char* name, int* outIndex = nullptr);
bool FindBuiltinMatrix(const char* name, int* outIndex = nullptr);
bool FindBuiltinTexture(const char* name, int* outIndex = nullptr);

const char* GetBuiltinPerObjectMatrixName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinTextureName(int index);

// Fills records[its index] when name is a per-object matrix.
bool SetBuiltinMatrixParamRecord(BuiltinMatrixParamRecord* records, const char* name, int index, int rows, int columns,
                                 int constantBufferKey);

enum VertexChannel : int32_t
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord1 = 4,
    kVertexChannelTexCoord2 = 5,
    kVertexChannelTexCoord3 = 6,
    kVertexChannelTangent = 7,
    kVertexChannelCount = 8,
};

enum : int32_t
{
    kVertexShaderInputCount = 28,
};

// Which mesh channel feeds each shader input.
struct VertexChannelBindings
{
    uint32_t targetMask;
    uint32_t sourceMask;
    int8_t channels[kVertexShaderInputCount];

    VertexChannelBindings();
    // Channel c feeds input t; t -1 only marks the channel used.
    void Bind(int channel, int target);
};
static_assert(sizeof(VertexChannelBindings) == 36);

// Upper-cases the name (ASCII) and finds it among the channel names; -1 when
// absent.
int GetVertexChannelIndex(const char* name);
const char* GetVertexChannelName(int channel);
