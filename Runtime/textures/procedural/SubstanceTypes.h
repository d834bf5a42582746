#pragma once
// The records of procedural materials: inputs and their values, output
// descriptions, the run-time record that the processing side copies, and
// the counted linked data and package data those copies share.
#include "core/memory/EngineString.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/PPtr.h"

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Texture2D;
class Image;
struct SubstanceHandle;

// "m_Flags" of a procedural material.
enum : uint32_t
{
    kPMFlagLegacyGenerate = 0x1,
    kPMFlagAnimated = 0x4,
    kPMFlagCloneAsleep = 0x8,
    kPMFlagConstSizeSeed = 0x20,
    kPMFlagForceGenerate = 0x40,
    kPMFlagClone = 0x80,
    kPMFlagBroken = 0x800,
    kPMFlagReadable = 0x1000,
    kPMFlagCacheWritten = 0x10000,
    kPMFlagInputsChanged = 0x20000,
};

// "m_LoadingBehavior".
enum ProceduralLoadMode : int32_t
{
    LoadNothing = 0,
    LoadGenerate = 1,
    LoadGenerateKeep = 2,
    LoadStoredOnly = 3,
    LoadGenerateCached = 4,
    LoadNothingCached = 5,
};

// "flags" of an input.
enum : uint32_t
{
    kInputNoHint = 0x1,
    kInputChanged = 0x2,
    kInputStoredChanged = 0x4,
    kInputReapply = 0x8,
    kInputClamped = 0x10,
};

// Components compared, copied and pushed for an "internalType"; 0 for images
// (5) and the kinds without a count.
int SubstanceInputComponentCount(int internalType);
bool IsSubstanceIntegerInput(int internalType);

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;
    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    EngineString text;
    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    EngineString name;
    EngineString label;
    EngineString group;
    EngineString visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedUid = 0; // run-time only
    std::vector<EngineString> componentLabels;
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0.0f;
    uint32_t flags = kInputReapply;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The description of one output (a ProceduralTexture keeps the original).
struct SubstanceOutputDescriptor
{
    int32_t textureInstanceID = 0;
    int32_t type = 0;
    int32_t flags = 0;
    int32_t alphaSource = 0;
    uint32_t preShuffleUid = 0;
    int32_t textureFormat = 33;
    int32_t format = 0;
    uint8_t alphaSourceIsGrayscale = 1;
    uint8_t alphaSourceIsInverted = 0;
    int32_t mipmaps = 0;
    uint64_t textureUID = 0;     // package UID << 32 | linked UID
    uint64_t alphaSourceUID = 0; // the same halves
    int32_t uploadState = 0;
    uint8_t hasBeenUploaded = 0;
    int32_t usageMode = 0;

    uint32_t PackageUid() const { return uint32_t(textureUID >> 32); }
    uint32_t LinkedUid() const { return uint32_t(textureUID); }
    void SetLinkedUid(uint32_t uid) { textureUID = (textureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t AlphaPackageUid() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t AlphaLinkedUid() const { return uint32_t(alphaSourceUID); }
    void SetAlphaLinkedUid(uint32_t uid) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | uid; }
};

// The texture format an output is generated in, from its "Format" setting.
int SubstanceTextureFormatFromSetting(int format);

// One generated output: every level's pixels ("Substance" label).
struct SubstanceTextureResult
{
    void* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t kitByte1 = 0;
    uint8_t kitByte2 = 0;
    uint8_t mipCount = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(SubstanceTextureResult) == 16, "a result is 16 bytes");

struct SubstanceInputImage
{
    int32_t textureInstanceID = 0;
    uint8_t description[32] = {};
    Image* image = nullptr;    // owned, "Substance"
    void* buffer = nullptr;    // owned, "Substance"
    SubstanceInputImage() = default;
    // A copy carries the ID and the description, never the image or buffer.
    SubstanceInputImage(const SubstanceInputImage& other);
    SubstanceInputImage& operator=(const SubstanceInputImage& other);
    ~SubstanceInputImage();
    void FreeImage();
    void FreeBuffer();
};

// A link result, shared by the records linked together.
struct SubstanceLinkedData
{
    void* block = nullptr;
    SubstanceHandle* engineHandle = nullptr;
    std::atomic<int> referenceCount{0};
    bool blockNotOwned = false;
    int budgetLevel = 0;
    int secondBudgetLevel = 4;

    // Null when the allocation fails.
    static SubstanceLinkedData* Create();
    void Retain() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference forgets the handle in the processing system,
    // releases it and frees the block (unless not owned) and the record.
    void Release();
    bool CopyData(const void* data, size_t size, const std::vector<struct ProceduralMaterialData*>& snapshots);
};

// A package's bytes and the linked blocks kept for clones, per prototype.
struct SubstancePackageData
{
    struct Stored
    {
        void* block;
        size_t size;
    };
    std::map<EngineString, Stored> linkedData;
    std::vector<uint8_t> bytes;
    bool pushed = false;
    std::set<EngineString> pushedPrototypes;
    std::atomic<int> referenceCount{0};

    ~SubstancePackageData();
    void Retain() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    bool HasLinkedData(const EngineString& prototype) const { return linkedData.count(prototype) != 0; }
    const Stored& GetLinkedData(const EngineString& prototype) const { return linkedData.at(prototype); }
    bool SaveLinkedData(const EngineString& prototype, const void* block, size_t size);
};

// A counted reference to either record.
template <class T> class SubstanceRef
{
public:
    SubstanceRef() = default;
    explicit SubstanceRef(T* p) : m_P(p)
    {
        if (m_P != nullptr)
            m_P->Retain();
    }
    SubstanceRef(const SubstanceRef& o) : SubstanceRef(o.m_P) {}
    SubstanceRef& operator=(const SubstanceRef& o)
    {
        if (o.m_P != nullptr)
            o.m_P->Retain();
        Reset();
        m_P = o.m_P;
        return *this;
    }
    ~SubstanceRef() { Reset(); }
    void Reset()
    {
        if (m_P != nullptr)
            m_P->Release();
        m_P = nullptr;
    }
    T* Get() const { return m_P; }
    T* operator->() const { return m_P; }
    explicit operator bool() const { return m_P != nullptr; }

private:
    T* m_P = nullptr;
};

// What the processing side copies of a material.
struct ProceduralMaterialData
{
    int32_t materialInstanceID = 0;
    SubstanceRef<SubstanceLinkedData> linkedData;
    SubstanceRef<SubstancePackageData> packageData;
    EngineString prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceInputImage> imageInputs;
    std::vector<SubstanceOutputDescriptor> outputs;
    Hash128 hash;
    int32_t loadingBehavior = LoadGenerate;

    bool IsBroken() const { return (flags & kPMFlagBroken) != 0; }
    void PushOutputsToTextures();
    void DropInputImages();
};
