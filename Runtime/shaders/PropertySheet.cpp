/*
 * Stores shader property values grouped by kind in parallel name, offset and flag arrays over one
 * byte buffer, and keeps each texture property's derived vectors in step with its TexEnv. A setter
 * looks up the name within its kind and either overwrites the bytes at the found offset or appends
 * a new entry. Texture setters pass through GetOrAddTextureEntry, update the TexEnv, then rewrite
 * the vectors through the entry's stored offsets. Writes take a new stamp from a per-thread block.
 * A TexEnv given no texture resolves its default from the device's built-in textures or from the
 * shared pass context's sheet, which is created on first use.
 */
#include "Runtime/shaders/PropertySheet.h"

#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/shaders/FastPropertyName.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Prismel
{
namespace
{
// Indexed by dimension value; 5 ("any") is the declared dimension that the mismatch checks accept
// for every texture.
const char* const kDimensionNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};

// The mask drops the top two bits of the index to get a slot number that cannot be negative.
// Without a device, or with a slot past the table, the result is 0, meaning no texture.
TextureID BuiltinTextureID(int index)
{
    GfxDevice* device = PeekGfxDevice();
    const int slot = index & 0x3FFFFFFF;
    if (device == nullptr || slot >= kBuiltinTextureCount)
        return 0;
    return static_cast<TextureID>(device->GetBuiltinParamValues().textures[slot].textureID);
}

// The texture's own decode mode; its colour-space flag counts only while the
// project renders in linear space.
void TextureDecodeValues(const Texture& texture, float out[4])
{
    Prismel::GetTextureDecodeValues(texture.GetUsageMode(), texture.GetActiveTextureColorSpace() != 0, out);
}
} // namespace

const char* TextureDimensionName(int dimension)
{
    return dimension >= 0 && dimension <= 5 ? kDimensionNames[dimension] : "NONE";
}

// Fills all four components for every mode. The flag matters only for modes 2 and 5, where it
// picks both the multiplier and the second value; modes not listed share the default 1, 0.01, 0,
// 0.
void GetTextureDecodeValues(int usageMode, bool flag, float out[4])
{
    switch (usageMode)
    {
        case 1:
        case 7:
            out[0] = 2, out[1] = 0.01f, out[2] = 0, out[3] = 0;
            break;
        case 2:
        case 5:
            if (flag)
                out[0] = 34.493244f, out[1] = 2.2f;
            else
                out[0] = 5, out[1] = 1;
            out[2] = 0, out[3] = 0;
            break;
        case 4:
            out[0] = 2, out[1] = 0.01f, out[2] = -1, out[3] = 0;
            break;
        default:
            out[0] = 1, out[1] = 0.01f, out[2] = 0, out[3] = 0;
            break;
    }
}

// Takes the unscaled values first and then replaces only out[0], so the other three components
// still come from the mode. For mode 1 and x = 3 the result is 6, 0.01, 0, 0; for mode 2 without
// the flag and x = 2 it is 10, 1, 0, 0. Mode 4 and the default case ignore x.
void GetTextureDecodeValuesScaled(int usageMode, bool flag, float x, float out[4])
{
    GetTextureDecodeValues(usageMode, flag, out);
    switch (usageMode)
    {
        case 0:
            out[0] = flag ? GammaToLinearSpace(x) : x;
            break;
        case 1:
        case 7:
            out[0] = 2 * x;
            break;
        case 2:
        case 5:
            out[0] = flag ? GammaToLinearSpace(x) * 34.493244f : 5 * x;
            break;
        case 4:
            out[0] = 2;
            break;
        default:
            out[0] = 1;
            break;
    }
}

TexEnv::TexEnv(const char* defaultTextureName, int dimension)
{
    // A null or empty name leaves -1, which SetTexture reads as "no fallback". Otherwise only the
    // name index is kept, and it is resolved to a texture when SetTexture runs with id 0.
    defaultTexture = defaultTextureName != nullptr && *defaultTextureName ? FastPropertyName::IndexForName(defaultTextureName) : -1;
    textureDimension = declaredDimension = dimension;
}

// Records the requested id in textureID and the id to use in boundTextureID; they differ when id
// is 0 and a default exists. It also resets uvScale to 1, so a caller that wants another UV scale
// must call SetUVScale afterwards.
void TexEnv::SetTexture(TextureID id, int dimension, const Texture* texture, int stOffsetValue)
{
    stOffset = stOffsetValue;
    textureID = id;
    if (id != 0)
        boundTextureID = id;
    else if (defaultTexture == -1)
        boundTextureID = 0;
    else if (!IsBuiltinPropertyIndex(defaultTexture))
    {
        // The default names a global property, so the id bound there is copied now. A later change
        // to that global reaches this environment only when SetTexture runs again.
        const ShaderPropertySheet::TextureEntry* global = GetSharedPassContext().properties.FindTexture(defaultTexture);
        boundTextureID = global != nullptr ? global->texEnv->boundTextureID : 0;
    }
    else
        boundTextureID = BuiltinTextureID(defaultTexture);
    textureDimension = dimension;
    uvScale[0] = uvScale[1] = 1;
    // A mismatch is only logged; the assignment above stays in place. Callers that pass an id
    // without a texture object skip the check.
    if (texture != nullptr && declaredDimension != 5 && declaredDimension != dimension)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Error assigning %s texture to %s texture property: Dimensions must match",
                      TextureDimensionName(dimension), TextureDimensionName(declaredDimension));
        ErrorString(static_cast<const char*>(message));
    }
}

// Pushes the product of scale and uvScale straight into the owner's value buffer, because the
// stored vector must hold the combined value. With scale 2 and x = 0.5 the stored component is 1.
// Environments without an owner or with stOffset -1 just keep the numbers.
void TexEnv::SetUVScale(float x, float y)
{
    uvScale[0] = x;
    uvScale[1] = y;
    if (owner != nullptr && stOffset >= 0)
    {
        float* st = owner->ValueAt<float>(stOffset);
        st[0] = scale[0] * x;
        st[1] = scale[1] * y;
        st[2] = offset[0];
        st[3] = offset[1];
    }
    if (owner != nullptr && owner->GetObserver() != nullptr)
        owner->GetObserver()->changed = true;
}

void TexEnv::SetScale(float x, float y)
{
    // Snaps to exactly 1 only when both components are within 1e-6 of it, so (1.0000001, 2) is
    // stored unchanged. SetOffset does the same around 0.
    if (std::fabs(x - 1.0f) <= 1e-6f && std::fabs(y - 1.0f) <= 1e-6f)
        x = y = 1.0f;
    scale[0] = x;
    scale[1] = y;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) <= 1e-6f && std::fabs(y) <= 1e-6f)
        x = y = 0.0f;
    offset[0] = x;
    offset[1] = y;
}

// Components 0 and 1 are the scale, 2 and 3 the offset; 4 and above are ignored. Component 3
// writes offset[1].
void TexEnv::SetScaleOffsetComponent(int component, float value)
{
    if (component < 2)
        scale[component] = value;
    else if (component < 4)
        offset[component - 2] = value;
}

void TexEnv::SetTextureFromObject(const Texture* texture, float texelSize[4], int texelSizeSlot, float decode[4],
                                  int decodeSlot)
{
    if (texture == nullptr)
    {
        // Clearing keeps the current dimension and may still bind the default texture. The
        // caller's texelSize and decode arrays are left as they were.
        SetTexture(0, textureDimension, nullptr, -1);
        return;
    }
    // The offset -1 marks that no sheet vector belongs to this environment, so SetUVScale will not
    // write to a value buffer.
    SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, -1);
    const float w = static_cast<float>(texture->GetGLWidth());
    const float h = static_cast<float>(texture->GetGLHeight());
    texelSize[0] = w > 0 ? 1.0f / w : 1.0f;
    texelSize[1] = h > 0 ? 1.0f / h : 1.0f;
    texelSize[2] = w;
    texelSize[3] = h;
    TextureDecodeValues(*texture, decode);
    if (GfxDevice* device = PeekGfxDevice())
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // Each slot is checked on its own, so a caller can publish one vector to the device and
        // pass -1 for the other. The 16 bytes are four floats.
        if (texelSizeSlot >= 0 && texelSizeSlot < kBuiltinVectorCount)
            std::memcpy(&values.vectors[texelSizeSlot], texelSize, 16);
        if (decodeSlot >= 0 && decodeSlot < kBuiltinVectorCount)
            std::memcpy(&values.vectors[decodeSlot], decode, 16);
    }
}
} // namespace Prismel

using Prismel::TexEnv;

uint64_t NextPropertySheetStamp()
{
    // Each thread takes blocks of stamps, so a write costs no atomic.
    constexpr uint64_t kBlock = uint64_t(1) << 20;
    static std::atomic<uint64_t> s_Blocks{0};
    thread_local uint64_t next = 0;
    thread_local uint64_t end = 0;
    if (next == end)
    {
        // Adding 1 before multiplying makes the first block start at 1048576, so a stamp is never
        // 0. Relaxed ordering is enough because only the uniqueness of the block number matters.
        // Both thread locals start at 0, which forces a fetch on a thread's first call.
        next = (s_Blocks.fetch_add(1, std::memory_order_relaxed) + 1) * kBlock;
        end = next + kBlock;
    }
    return next++;
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label) : m_Label(label) {}

// The copied bytes still hold the TexEnv pointers of the defaults, so CloneTexEnvs must run last
// to give this sheet its own. The observer is not taken over here, unlike in CopyFrom.
ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& defaults) : m_Label(label)
{
    std::memcpy(m_Bounds, defaults.m_Bounds, sizeof(m_Bounds));
    m_Names = defaults.m_Names;
    m_Offsets = defaults.m_Offsets;
    m_Values = defaults.m_Values;
    m_Flags = defaults.m_Flags;
    CloneTexEnvs();
}

ShaderPropertySheet::~ShaderPropertySheet()
{
    FreeTexEnvs();
}

// Expects entries that still point at another sheet's environments. Each is replaced by a copy
// whose owner is this sheet; skipping this would make both sheets delete the same object and would
// send SetUVScale writes to the wrong buffer. The copied stOffset stays valid because the value
// layout is identical.
void ShaderPropertySheet::CloneTexEnvs()
{
    for (int i = m_Bounds[kTexture]; i < m_Bounds[kTexture + 1]; ++i)
    {
        TextureEntry* entry = ValueAt<TextureEntry>(m_Offsets[i]);
        TexEnv* copy = new TexEnv(*entry->texEnv);
        copy->owner = this;
        entry->texEnv = copy;
    }
}

void ShaderPropertySheet::FreeTexEnvs()
{
    for (int i = m_Bounds[kTexture]; i < m_Bounds[kTexture + 1]; ++i)
        delete ValueAt<TextureEntry>(m_Offsets[i])->texEnv;
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (&other == this)
        return;
    Touch();
    // Must run before the arrays are replaced, since it finds the environments to delete through
    // the old bounds and offsets.
    FreeTexEnvs();
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    m_Names = other.m_Names;
    m_Offsets = other.m_Offsets;
    m_Values = other.m_Values;
    m_Flags = other.m_Flags;
    m_Observer = other.m_Observer;
    CloneTexEnvs();
}

// Entries of one kind occupy the index range from m_Bounds[kind] up to but not including
// m_Bounds[kind + 1], so the same name can exist under two kinds without clashing.
int ShaderPropertySheet::FindOffset(int name, Kind kind) const
{
    for (int i = m_Bounds[kind]; i < m_Bounds[kind + 1]; ++i)
        if (m_Names[i] == name)
            return m_Offsets[i];
    return -1;
}

int ShaderPropertySheet::IndexOfName(int name, Kind kind) const
{
    for (int i = m_Bounds[kind]; i < m_Bounds[kind + 1]; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

// Searches across all kinds in kind order, so a name present as both a float and a vector yields
// the float's index.
int ShaderPropertySheet::IndexOfName(int name) const
{
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Adds the entry at the end of its kind's range and its zeroed bytes at the end of the buffer.
// Entry indices of later kinds shift by one, but existing byte offsets do not move. The resize may
// reallocate, so pointers obtained earlier from ValueAt or the Find methods must not be used
// afterwards.
uint8_t* ShaderPropertySheet::InsertEntry(int name, Kind kind, size_t size, size_t alignment)
{
    Touch();
    const int position = m_Bounds[kind + 1];
    // The kind's end and every later bound move up together. Adding a vector to bounds 0, 2, 3, 3,
    // 3, 3 puts it at index 3 and gives 0, 2, 4, 4, 4, 4.
    for (int k = kind + 1; k <= kKindCount; ++k)
        ++m_Bounds[k];
    // Rounds up to the alignment, which must be a power of two. With 20 bytes used and alignment 8
    // the offset is 24, leaving 4 bytes of padding.
    const size_t offset = (m_Values.size() + alignment - 1) & ~(alignment - 1);
    m_Names.insert(m_Names.begin() + position, name);
    m_Offsets.insert(m_Offsets.begin() + position, static_cast<int32_t>(offset));
    m_Flags.insert(m_Flags.begin() + position, 0);
    m_Values.resize(offset + size, 0);
    return m_Values.data() + offset;
}

// Like the other Find methods, returns a pointer into the value buffer, good only until the next
// entry is inserted.
const float* ShaderPropertySheet::FindFloat(int name) const
{
    const int o = FindOffset(name, kFloat);
    return o >= 0 ? ValueAt<float>(o) : nullptr;
}
const float* ShaderPropertySheet::FindVector(int name) const
{
    const int o = FindOffset(name, kVector);
    return o >= 0 ? ValueAt<float>(o) : nullptr;
}
const float* ShaderPropertySheet::FindMatrix(int name) const
{
    const int o = FindOffset(name, kMatrix);
    return o >= 0 ? ValueAt<float>(o) : nullptr;
}
const ShaderPropertySheet::TextureEntry* ShaderPropertySheet::FindTexture(int name) const
{
    const int o = FindOffset(name, kTexture);
    return o >= 0 ? ValueAt<TextureEntry>(o) : nullptr;
}
const uint32_t* ShaderPropertySheet::FindBuffer(int name) const
{
    const int o = FindOffset(name, kBuffer);
    return o >= 0 ? ValueAt<uint32_t>(o) : nullptr;
}

// Both branches renew the stamp, through the non-const ValueAt or through InsertEntry. The other
// value setters follow the same pattern.
void ShaderPropertySheet::SetFloat(int name, float value)
{
    int o = FindOffset(name, kFloat);
    float* p = o >= 0 ? ValueAt<float>(o) : reinterpret_cast<float*>(InsertEntry(name, kFloat, 4, 4));
    *p = value;
}

void ShaderPropertySheet::SetVector(int name, const float value[4])
{
    int o = FindOffset(name, kVector);
    float* p = o >= 0 ? ValueAt<float>(o) : reinterpret_cast<float*>(InsertEntry(name, kVector, 16, 4));
    std::memcpy(p, value, 16);
}

void ShaderPropertySheet::SetMatrix(int name, const float value[16])
{
    int o = FindOffset(name, kMatrix);
    float* p = o >= 0 ? ValueAt<float>(o) : reinterpret_cast<float*>(InsertEntry(name, kMatrix, 64, 4));
    std::memcpy(p, value, 64);
}

void ShaderPropertySheet::SetBuffer(int name, uint32_t value)
{
    int o = FindOffset(name, kBuffer);
    uint32_t* p = o >= 0 ? ValueAt<uint32_t>(o) : reinterpret_cast<uint32_t*>(InsertEntry(name, kBuffer, 4, 4));
    *p = value;
}

// Returns the byte offset rather than the entry index, because later insertions shift indices but
// not offsets. A vector that already has this name is reused: its value is overwritten and it
// gains the derived flag.
int ShaderPropertySheet::AddAuxiliaryVector(const char* name, const float value[4])
{
    const int index = FastPropertyName::IndexForName(name);
    SetVector(index, value);
    const int entry = IndexOfName(index, kVector);
    m_Flags[entry] |= kFlagTextureDerived;
    return m_Offsets[entry];
}

void ShaderPropertySheet::AddTextureProperty(int name, TexEnv* texEnv)
{
    texEnv->owner = this;
    const std::string base = FastPropertyName::GetName(name);
    const float st[4] = {1, 1, 0, 0};
    const float texel[4] = {1, 1, 1, 1};
    float hdr[4];
    Prismel::GetTextureDecodeValues(0, false, hdr);
    // The three vectors are added before the texture entry because each insertion can move the
    // buffer, which would leave an entry pointer dangling. Their offsets stay correct and are
    // stored in the entry last.
    const int stOffset = AddAuxiliaryVector((base + "_ST").c_str(), st);
    const int texelOffset = AddAuxiliaryVector((base + "_TexelSize").c_str(), texel);
    const int hdrOffset = AddAuxiliaryVector((base + "_HDR").c_str(), hdr);
    TextureEntry* entry = reinterpret_cast<TextureEntry*>(InsertEntry(name, kTexture, sizeof(TextureEntry), 8));
    entry->texEnv = texEnv;
    entry->stOffset = stOffset;
    entry->texelSizeOffset = texelOffset;
    entry->hdrOffset = hdrOffset;
}

ShaderPropertySheet::TextureEntry* ShaderPropertySheet::GetOrAddTextureEntry(int name)
{
    const int o = FindOffset(name, kTexture);
    if (o >= 0)
        return ValueAt<TextureEntry>(o);
    TexEnv* env = new TexEnv();
    env->textureDimension = 5;
    env->declaredDimension = 5;
    AddTextureProperty(name, env);
    // Looks the entry up afresh after the insertions. The returned pointer holds until another
    // property is added to the sheet.
    return ValueAt<TextureEntry>(FindOffset(name, kTexture));
}

// Recomputes the whole _ST vector from the environment, with uvScale applied to the scale but not
// to the offset. It is needed after TexEnv::SetTexture, which resets uvScale without touching the
// buffer.
void ShaderPropertySheet::WriteST(const TextureEntry& entry)
{
    const TexEnv& env = *entry.texEnv;
    float* st = ValueAt<float>(entry.stOffset);
    st[0] = env.scale[0] * env.uvScale[0];
    st[1] = env.scale[1] * env.uvScale[1];
    st[2] = env.offset[0];
    st[3] = env.offset[1];
}

// A 256 by 128 texture stores 0.00390625, 0.0078125, 256, 128. A zero width or height gives 1 as
// its reciprocal, avoiding a division by zero; no texture gives all ones and the mode 0 decode
// values.
void ShaderPropertySheet::WriteTextureVectors(const TextureEntry& entry, const Texture* texture)
{
    float* texel = ValueAt<float>(entry.texelSizeOffset);
    float* hdr = ValueAt<float>(entry.hdrOffset);
    if (texture != nullptr)
    {
        const float w = static_cast<float>(texture->GetGLWidth());
        const float h = static_cast<float>(texture->GetGLHeight());
        texel[0] = w > 0 ? 1.0f / w : 1.0f;
        texel[1] = h > 0 ? 1.0f / h : 1.0f;
        texel[2] = w;
        texel[3] = h;
        Prismel::TextureDecodeValues(*texture, hdr);
    }
    else
    {
        texel[0] = texel[1] = texel[2] = texel[3] = 1.0f;
        Prismel::GetTextureDecodeValues(0, false, hdr);
    }
}

// Scale and offset survive a texture change, while uvScale goes back to 1; WriteST at the end
// brings the stored vector in line with both.
void ShaderPropertySheet::SetTexture(int name, const Texture* texture)
{
    TextureEntry* entry = GetOrAddTextureEntry(name);
    TexEnv& env = *entry->texEnv;
    if (texture != nullptr)
    {
        env.SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry->stOffset);
        WriteTextureVectors(*entry, texture);
        // Repeats the check made inside TexEnv::SetTexture so that the message can name the
        // property, which the environment does not know.
        if (env.declaredDimension != 5 && env.declaredDimension != texture->GetDimension())
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                          Prismel::TextureDimensionName(texture->GetDimension()),
                          Prismel::TextureDimensionName(env.declaredDimension), FastPropertyName::GetName(name));
            ErrorString(static_cast<const char*>(message));
        }
    }
    else
    {
        env.SetTexture(0, env.textureDimension, nullptr, entry->stOffset);
        WriteTextureVectors(*entry, nullptr);
    }
    WriteST(*entry);
}

void ShaderPropertySheet::SetTextureFromID(int name, TextureID id, int width, int height, float texelWidth,
                                           float texelHeight, float uvScaleX, float uvScaleY)
{
    TextureEntry* entry = GetOrAddTextureEntry(name);
    TexEnv& env = *entry->texEnv;
    float* texel = ValueAt<float>(entry->texelSizeOffset);
    if (id != 0)
    {
        env.SetTexture(id, 2, nullptr, entry->stOffset);
        // Has to follow SetTexture, which sets uvScale to 1 and supplies the offset this call
        // writes through.
        env.SetUVScale(uvScaleX, uvScaleY);
        texel[0] = texelWidth, texel[1] = texelHeight, texel[2] = static_cast<float>(width),
        texel[3] = static_cast<float>(height);
    }
    else
    {
        env.SetTexture(0, env.textureDimension, nullptr, entry->stOffset);
        texel[0] = texel[1] = texel[2] = texel[3] = 1.0f;
    }
    WriteST(*entry);
    Prismel::GetTextureDecodeValues(0, false, ValueAt<float>(entry->hdrOffset));
}

void ShaderPropertySheet::SetTextureWithScaleOffset(int name, const Texture* texture, const float scale[2],
                                                    const float offset[2])
{
    // Assigning the texture first creates the entry if needed; the final WriteST then replaces the
    // vector written with the previous scale and offset.
    SetTexture(name, texture);
    TextureEntry* entry = GetOrAddTextureEntry(name);
    entry->texEnv->SetOffset(offset[0], offset[1]);
    entry->texEnv->SetScale(scale[0], scale[1]);
    WriteST(*entry);
}

// Stores the plain scale in the environment and the scale times uvScale in the buffer, leaving the
// two offset components alone.
void ShaderPropertySheet::SetTextureScale(int name, float x, float y)
{
    TextureEntry* entry = GetOrAddTextureEntry(name);
    entry->texEnv->SetScale(x, y);
    float* st = ValueAt<float>(entry->stOffset);
    st[0] = entry->texEnv->uvScale[0] * x;
    st[1] = entry->texEnv->uvScale[1] * y;
}

void ShaderPropertySheet::SetTextureOffset(int name, float x, float y)
{
    TextureEntry* entry = GetOrAddTextureEntry(name);
    entry->texEnv->SetOffset(x, y);
    float* st = ValueAt<float>(entry->stOffset);
    st[2] = x;
    st[3] = y;
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(int name, int component, float value)
{
    // Rejected before the lookup, so a bad component does not create a texture property as a side
    // effect.
    if (component < 0 || component > 3)
        return;
    TextureEntry* entry = GetOrAddTextureEntry(name);
    entry->texEnv->SetScaleOffsetComponent(component, value);
    float* st = ValueAt<float>(entry->stOffset);
    // With uvScale[0] = 0.5, setting component 0 to 3 keeps 3 in the environment and writes 1.5
    // here. Offset components are written as given.
    st[component] = component == 0 ? value * entry->texEnv->uvScale[0]
                                   : component == 1 ? value * entry->texEnv->uvScale[1] : value;
}

// Counts elements in use, not vector capacity, and leaves out the separately allocated TexEnv
// objects.
size_t ShaderPropertySheet::GetMemoryUsage() const
{
    return m_Names.size() * 4 + m_Offsets.size() * 4 + m_Values.size() + m_Flags.size() + sizeof(*this);
}

namespace
{
ShaderPassContext* gSharedPassContext = nullptr;
}

ShaderPassContext& GetSharedPassContext()
{
    if (gSharedPassContext == nullptr)
        CreateSharedPassContext();
    return *gSharedPassContext;
}

void CreateSharedPassContext()
{
    if (gSharedPassContext == nullptr)
        gSharedPassContext = new ShaderPassContext();
}

// Resetting the pointer lets the next GetSharedPassContext build a new, empty context. References
// obtained earlier are invalid after this call.
void DestroySharedPassContext()
{
    delete gSharedPassContext;
    gSharedPassContext = nullptr;
}

// Does nothing without a device or with an index outside the table. Environments that already fell
// back to this slot keep the id they copied until their SetTexture runs again.
void SetBuiltinTextureEnv(int index, const Texture* texture)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr || index < 0 || index >= kBuiltinTextureCount)
        return;
    BuiltinTextureEnv& env = device->GetBuiltinParamValues().textures[index];
    env.textureID = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID()) : 0;
    env.dimension = texture != nullptr ? texture->GetDimension() : 0;
    env.scaleOffset[0] = env.scaleOffset[1] = 1.0f;
    env.scaleOffset[2] = env.scaleOffset[3] = 0.0f;
}

void SetGlobalTexture(const char* name, const Texture* texture, float scaleX, float scaleY, float offsetX,
                      float offsetY)
{
    const float scale[2] = {scaleX, scaleY};
    const float offset[2] = {offsetX, offsetY};
    GetSharedPassContext().properties.SetTextureWithScaleOffset(FastPropertyName::IndexForName(name), texture, scale,
                                                                offset);
}
