#pragma once
// Property values by name index: floats, vectors, matrices, textures and
// buffers in one value buffer at stable offsets. Each texture keeps its
// texture environment and three derived vectors (_ST, _TexelSize, _HDR).
#include "core/memory/ThreadSharedObject.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <cstdint>
#include <vector>

class Texture;
class ShaderPropertySheet;

namespace Prismel
{
typedef ::ShaderPropertySheet PropertySheet;

struct TexEnv
{
    int textureDimension = 2;
    int declaredDimension = 5;
    TextureID textureID = 0;
    TextureID boundTextureID = 0;
    ShaderPropertySheet* owner = nullptr;
    int stOffset = -1;
    float uvScale[2] = {1, 1};
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    int defaultTexture = -1;

    TexEnv() = default;
    // From a parsed texture property: its default texture and dimension.
    TexEnv(const char* defaultTextureName, int dimension);

    void SetTexture(TextureID id, int dimension, const Texture* texture, int stOffsetValue);
    void SetUVScale(float x, float y);
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int component, float value);
    // For the device's built-in textures: fills the texel-size and decode
    // vectors (and the device's built-in vector slots unless -1).
    void SetTextureFromObject(const Texture* texture, float texelSize[4], int texelSizeSlot, float decode[4],
                              int decodeSlot);
};

const char* TextureDimensionName(int dimension);
void GetTextureDecodeValues(int usageMode, bool colorSpaceFlag, float out[4]);
void GetTextureDecodeValuesScaled(int usageMode, bool colorSpaceFlag, float intensity, float out[4]);
} // namespace Prismel

// A stamp no sheet has carried before (any thread).
uint64_t NextPropertySheetStamp();

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    enum Kind
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kBuffer = 4,
        kKindCount = 5,
    };
    enum Flags : uint8_t
    {
        kFlagGamma = 1 << 0,
        kFlagTextureDerived = 1 << 1,
    };
    struct TextureEntry
    {
        Prismel::TexEnv* texEnv;
        int32_t stOffset;
        int32_t texelSizeOffset;
        int32_t hdrOffset;
    };
    static_assert(sizeof(TextureEntry) == 24);
    struct Observer
    {
        bool changed = false;
    };

    explicit ShaderPropertySheet(MemoryLabel label = kMemShader);
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& defaults);
    ~ShaderPropertySheet() override;
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    void CopyFrom(const ShaderPropertySheet& other);
    void Release() { ThreadSharedObject::Release(m_Label); }

    void SetFloat(int name, float value);
    void SetVector(int name, const float value[4]);
    void SetMatrix(int name, const float value[16]);
    void SetBuffer(int name, uint32_t value);
    void SetTexture(int name, const Texture* texture);
    void SetTextureFromID(int name, TextureID id, int width, int height, float texelWidth, float texelHeight,
                          float uvScaleX, float uvScaleY);
    void SetTextureWithScaleOffset(int name, const Texture* texture, const float scale[2], const float offset[2]);
    void SetTextureScale(int name, float x, float y);
    void SetTextureOffset(int name, float x, float y);
    void SetTextureScaleOffsetComponent(int name, int component, float value);
    TextureEntry* GetOrAddTextureEntry(int name);
    // Takes ownership of texEnv.
    void AddTextureProperty(int name, Prismel::TexEnv* texEnv);
    int AddAuxiliaryVector(const char* name, const float value[4]);

    // Lookups: null (or -1) when the kind has no entry of that name.
    const float* FindFloat(int name) const;
    const float* FindVector(int name) const;
    const float* FindMatrix(int name) const;
    const TextureEntry* FindTexture(int name) const;
    const uint32_t* FindBuffer(int name) const;
    // The writable lookups count as a change.
    float* FindFloat(int name)
    {
        Touch();
        return const_cast<float*>(static_cast<const ShaderPropertySheet*>(this)->FindFloat(name));
    }
    float* FindVector(int name)
    {
        Touch();
        return const_cast<float*>(static_cast<const ShaderPropertySheet*>(this)->FindVector(name));
    }
    // Entry index of a name of any kind, -1 when absent.
    int IndexOfName(int name) const;
    int IndexOfName(int name, Kind kind) const;
    void SetEntryFlag(int entry, uint8_t flag = kFlagGamma)
    {
        Touch();
        m_Flags[entry] |= flag;
    }
    uint8_t GetEntryFlags(int entry) const { return m_Flags[entry]; }

    size_t GetMemoryUsage() const;
    int GetKindBegin(int kind) const { return m_Bounds[kind]; }
    int GetKindEnd(int kind) const { return m_Bounds[kind + 1]; }
    const std::vector<int32_t>& GetNames() const { return m_Names; }
    const std::vector<int32_t>& GetOffsets() const { return m_Offsets; }
    const uint8_t* GetValueBuffer() const { return m_Values.data(); }
    template <typename T> T* ValueAt(int offset)
    {
        Touch();
        return reinterpret_cast<T*>(m_Values.data() + offset);
    }
    template <typename T> const T* ValueAt(int offset) const { return reinterpret_cast<const T*>(m_Values.data() + offset); }
    void SetObserver(Observer* observer) { m_Observer = observer; }
    Observer* GetObserver() const { return m_Observer; }
    void SetOwnerObject(int instanceID) { m_OwnerObject = instanceID; }
    // Changes with every write to the sheet and differs between sheets, so
    // an equal stamp means the same sheet with the same contents.
    uint64_t GetStamp() const { return m_Stamp; }

private:
    void Touch() { m_Stamp = NextPropertySheetStamp(); }
    int FindOffset(int name, Kind kind) const;
    uint8_t* InsertEntry(int name, Kind kind, size_t size, size_t alignment);
    void CloneTexEnvs();
    void FreeTexEnvs();
    void WriteTextureVectors(const TextureEntry& entry, const Texture* texture);
    void WriteST(const TextureEntry& entry);

    MemoryLabel m_Label;
    int32_t m_Bounds[kKindCount + 1] = {0, 0, 0, 0, 0, 0};
    std::vector<int32_t> m_Names;
    std::vector<int32_t> m_Offsets;
    std::vector<uint8_t> m_Values;
    std::vector<uint8_t> m_Flags;
    Observer* m_Observer = nullptr;
    int m_OwnerObject = 0;
    uint64_t m_Stamp = NextPropertySheetStamp();
};

// The keyword set and global properties pass application receives.
struct ShaderPassContext
{
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;

    ShaderPassContext() = default;
    ShaderPassContext(const ShaderPassContext& other) : keywords(other.keywords) { properties.CopyFrom(other.properties); }
};

ShaderPassContext& GetSharedPassContext();
void CreateSharedPassContext();
void DestroySharedPassContext();

// The device's built-in texture environment of index i (the default
// textures "white", "black", ... that shaders fall back to); null clears it.
void SetBuiltinTextureEnv(int index, const Texture* texture);
// The shared context's global texture of that name, with scale and offset.
void SetGlobalTexture(const char* name, const Texture* texture, float scaleX, float scaleY, float offsetX,
                      float offsetY);
