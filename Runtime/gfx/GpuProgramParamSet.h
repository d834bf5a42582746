#pragma once
// Which shader properties a compiled program reads and where, and the packing
// of their current values into the one buffer a back end uploads.
#include "core/memory/SortedIntSet.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

class GfxDevice;

// Property-name indices: built-in vectors, matrices and textures carry the
// top bits 01, 10 and 11; user names lie below.
enum : int32_t
{
    kPropertyNameBuiltinFirst = 0x40000000,
};

// Where a property value came from, as the property lookup reports it.
enum ShaderPropertySourceKind : int32_t
{
    kPropertySourceNone = 0,
    kPropertySourceMaterial = 1,
    kPropertySourceGlobal = 2,
    kPropertySourceBuiltin = 4,
};

// The current property values PrepareValues reads.
class GpuProgramPropertySource
{
public:
    virtual ~GpuProgramPropertySource() = default;
    virtual float GetFloat(int name, int* sourceKind) const = 0;
    virtual BuiltinVector GetVector(int name, int* sourceKind) const = 0;
    virtual void GetMatrix(int name, float out[16], int* sourceKind) const = 0;
    // False when the texture property cannot be resolved.
    virtual bool GetTexture(int name, TextureID* texture, int* sourceKind) const = 0;
    virtual uint32_t GetBuffer(int name, int* sourceKind) const = 0;
};

// Names a shader's programs read, with the bytes their values take.
struct PropertyNameSet
{
    SortedIntSet names;
    uint32_t byteCount = 0;
};

// The values PrepareValues took from material, global or built-in sources,
// with their offsets from the buffer base.
struct PropertyUsageRecord
{
    struct Entry
    {
        int32_t sourceKind;
        int32_t name;
        uint32_t offset;
    };
    enum Class
    {
        kFloats,
        kVectors,
        kMatrices,
        kTextures,
        kBuffers,
        kClassCount
    };
    std::vector<Entry> lists[kClassCount];
};

class GpuProgramParamSet
{
public:
    struct ValueParam
    {
        int32_t name;
        int32_t index;
        int32_t arraySize;
        int32_t type;
        uint8_t rows;
        uint8_t columns;
        uint8_t isMatrix;
    };
    struct NameLookup
    {
        int32_t name;
        int16_t constantBuffer; // -1: global
        uint16_t position;
    };
    struct TextureParam
    {
        int32_t name;
        int32_t textureIndex;
        int32_t samplerIndex;
        int32_t dimension;
    };
    struct BufferParam
    {
        int32_t name;
        int32_t bindIndex;
        int32_t extra0;
        int32_t extra1;
    };
    struct ConstantBuffer
    {
        int32_t name;
        std::vector<ValueParam> params;
        int32_t size;      // raised to a multiple of 16
        int32_t bindIndex; // -1: none named
        int32_t Key() const { return (name & 0xFFFF) | (size << 16); }
    };
    enum State : uint32_t
    {
        kStateNew = 0,
        kStateChanged = 1,
        kStateFinalized = 2,
    };

    GpuProgramParamSet();

    // Returns the new buffer's index.
    int AddConstantBuffer(int name, int sizeInBytes, int bindIndex);
    void AddVectorParam(int name, int index, int type, int columns, int constantBuffer,
                        PropertyNameSet* names = nullptr);
    // A per-object matrix only fills its built-in record.
    void AddMatrixParam(const char* nameText, int name, int index, int type, int rows, int columns, int constantBuffer,
                        PropertyNameSet* names = nullptr);
    void AddTextureParam(int name, int textureIndex, int samplerIndex, int dimension, PropertyNameSet* names = nullptr);
    void AddBufferParam(int name, int bindIndex, PropertyNameSet* names = nullptr, int extra0 = 0, int extra1 = 0);

    void EnsureFinalized()
    {
        if (m_State == kStateChanged)
            Finalize();
    }
    void Finalize();

    const ValueParam* FindValueParam(int name, int* outConstantBuffer = nullptr) const;
    const TextureParam* FindTextureParam(int name, int dimension) const;

    // Packs the current values into destination (16-byte aligned, at least
    // GetValuesSize bytes); answers the end of the written data.
    uint8_t* PrepareValues(const GpuProgramPropertySource& properties, uint8_t* destination, const uint8_t* bufferBase,
                           PropertyUsageRecord* usage, bool* outMissingTexture);
    // SetTextures for this set's texture bindings; answers the bindings after them.
    const GfxTextureBinding* ApplyTextureParams(const GfxTextureBinding* bindings, GfxDevice& device,
                                                ShaderType stage) const;

    uint32_t GetValuesSize() const { return m_ValuesSize; }
    State GetState() const { return static_cast<State>(m_State); }
    const dynamic_array<ValueParam>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<NameLookup>& GetNameLookup() const { return m_NameLookup; }
    const dynamic_array<TextureParam>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BufferParam>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixParamRecord* GetBuiltinMatrixParams() const { return m_BuiltinParams; }
    BuiltinMatrixParamRecord* GetBuiltinMatrixParams() { return m_BuiltinParams; }

    // Filled and read by the back ends only.
    dynamic_array<uint64_t> backEndExtras;
    dynamic_array<uint32_t> backEndWords;

private:
    void AppendValue(const ValueParam& param, int constantBuffer);
    static void NoteName(PropertyNameSet* names, int name, uint32_t bytes);

    dynamic_array<ValueParam> m_ValueParams;
    dynamic_array<NameLookup> m_NameLookup;
    dynamic_array<TextureParam> m_TextureParams;
    dynamic_array<BufferParam> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixParamRecord m_BuiltinParams[kBuiltinPerObjectMatrixCount];
    uint32_t m_ValuesSize = 0;
    uint32_t m_State = kStateNew;
};
static_assert(sizeof(GpuProgramParamSet::ValueParam) == 20);
static_assert(sizeof(GpuProgramParamSet::NameLookup) == 8);

// Whether the name ends in "[0]" (names of at least 4 characters only), or the
// array has more than one element.
bool IsArrayParamName(const char* name, int length, int arraySize, bool* outEndsWithZeroIndex = nullptr);
