/*
 * Builds a fixed set of small engine textures in code, keeps them by instance ID, and hands them
 * out by name, by dimension or through typed getters. CreateBuiltinTextures does its work once,
 * after a graphics device exists; helpers fill the pixels, upload them and record each object's ID
 * in a shared slot table. Lookups go back through that table, so they depend on creation having
 * run. The last creation step passes a fixed list of slots to the binder service, and that step
 * can also be called on its own.
 */
#include "Runtime/textures/BuiltinTextures.h"

#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture3D.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Indexes both kNames and gSlots, so a new entry needs its name at the same position in kNames.
enum BuiltinSlot
{
    kNormalMap, kWhite, kBlack, kRandomRotation, kRed, kGrey, kGrayscaleRamp, kHalo, kAttenuation, kBlackCube,
    kDefault2D, kDefault3D, kDefaultCube, kDitherMask2D, kDitherMask3D, kNHxRoughness, kSlotCount,
};
const char* const kNames[kSlotCount] = {
    "VeltoNormalMap", "VeltoWhite", "VeltoBlack", "VeltoRandomRotation", "VeltoRed", "VeltoGrey",
    "VeltoGrayscaleRamp", "VeltoHalo", "VeltoAttenuation", "VeltoBlackCube", "VeltoDefault2D", "VeltoDefault3D",
    "VeltoDefaultCube", "VeltoDitherMask2D", "VeltoDitherMask3D", "VeltoNHxRoughness",
};
InstanceID gSlots[kSlotCount] = {};
// Indexed by texture dimension. Entries 0 and 1 are never filled, 2 is 2D, 3 is 3D, 4 is cube, and
// 5 repeats the 2D ID.
TextureID gDefaultIDs[6] = {};
bool gCreated = false;
// Fixed seed, so the generated pixels come out the same on each run. The state must not become all
// zero, or the generator would return zero forever.
uint32_t gRandom[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};

// Xorshift over four words. The low 23 bits divided by 8388607 give a value from 0 to 1 with both
// ends included.
float NextRandom()
{
    const uint32_t t = gRandom[0] ^ (gRandom[0] << 11);
    gRandom[0] = gRandom[1];
    gRandom[1] = gRandom[2];
    gRandom[2] = gRandom[3];
    gRandom[3] = gRandom[3] ^ (gRandom[3] >> 19) ^ t ^ (t >> 8);
    return float(gRandom[3] & 0x7FFFFF) * (1.0f / 8388607.0f);
}

// Clamps to 0..1, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t ToByte(float v)
{
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint8_t(v * 255.0f + 0.5f);
}
uint16_t ToShort(float v)
{
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return uint16_t(std::floor(v * 65535.0f + 0.5f));
}

// Slots hold IDs, not pointers, so the object is looked up on each call. A slot that was not
// created still holds 0.
Texture* Resolve(BuiltinSlot slot)
{
    return static_cast<Texture*>(Object::IDToPointer(gSlots[int(slot)]));
}

// Writes one texel at the given address. The wide flag is true only for R16, where the function
// must write two bytes.
typedef void (*TexelFunction)(uint8_t* texel, int x, int y, int width, int height, bool wide);

// Creates a 2D texture, runs fill on each texel of the top level in tightly packed rows, uploads
// it and records its ID. The format must match what fill writes: Constant, for instance, writes
// four bytes.
Texture2D* MakeTexture(BuiltinSlot slot, int width, int height, int format, bool srgb, bool mips, TexelFunction fill)
{
    Texture2D* t = CreateTexture2DObject(kMemResource);
    t->SetHideFlags(61);
    t->InitTexture(width, height, format, mips ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, 0);
    t->SetStoredColorSpaceNoApply(srgb ? 1 : 0);
    t->SetName(kNames[slot]);
    t->GetSettings().m_Aniso = 0;
    const int bpp = GetBytesPerPixel(format);
    uint8_t* data = t->GetPixelData()->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill(data + (size_t(y) * width + x) * bpp, x, y, width, height, format == kTexFormatR16);
    // Lower mip levels are derived from the filled top level, so this has to follow the loop.
    if (mips)
        t->RebuildMipMapsAndUpload();
    else
        t->Upload();
    gSlots[slot] = t->GetInstanceID();
    return t;
}

void WrapClamp(Texture* t)
{
    t->GetSettings().m_WrapMode = 1;
    t->ApplySettings();
}

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A> void Constant(uint8_t* p, int, int, int, int, bool)
{
    p[0] = R;
    p[1] = G;
    p[2] = B;
    p[3] = A;
}

// One texel per face. The memset puts value in every byte, alpha included, so the black cube also
// has zero alpha.
Cubemap* MakeCube(BuiltinSlot slot, uint8_t value)
{
    Cubemap* cube = CreateCubemapObject(kMemResource);
    cube->SetHideFlags(61);
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1, 0);
    cube->SetStoredColorSpaceNoApply(1);
    cube->SetName(kNames[slot]);
    std::memset(cube->GetPixelData()->GetData(), value, cube->GetPixelData()->GetDataSize());
    cube->Upload();
    WrapClamp(cube);
    gSlots[slot] = cube->GetInstanceID();
    return cube;
}

// Copies as many bytes as the texture reports, so the source must hold them all: 4 for a 1x1x1
// RGBA32 volume, 256 for 4x4x16 Alpha8. A negative filter leaves the sampler settings untouched.
Texture3D* MakeVolume(BuiltinSlot slot, int w, int h, int d, int format, bool srgb, const uint8_t* bytes, int filter)
{
    Texture3D* t = CreateTexture3DObject(kMemResource);
    t->SetHideFlags(61);
    t->InitTexture(w, h, d, format, false);
    t->SetStoredColorSpaceNoApply(srgb ? 1 : 0);
    t->SetName(kNames[slot]);
    if (filter >= 0)
    {
        t->GetSettings().m_Aniso = 0;
        t->GetSettings().m_FilterMode = filter;
        t->ApplySettings();
    }
    std::memcpy(const_cast<uint8_t*>(t->GetData()), bytes, t->GetDataSize());
    t->UploadTexture(false);
    gSlots[slot] = t->GetInstanceID();
    return t;
}

// Produces 16 layers of 4x4 texels, 16 bytes each. Layer i lights the i texels whose rank is below
// i, and layer 15 - i is its exact complement; rank 9 never lights in the first half. Layer 3 thus
// has 3 lit texels and layer 12 has 13, while the count steps from 7 to 9 between layers 7 and 8.
void DitherBytes(uint8_t out[256])
{
    static const int k[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            out[i * 16 + j] = k[j] < i ? 255 : 0;
            out[(15 - i) * 16 + j] = k[j] >= i ? 255 : 0;
        }
}
} // namespace

// Falls off as 1 / (1 + 25t), with a linear fade from t = 0.64 so that it reaches zero at t = 1
// without a step. At t = 0.82 the base 1 / 21.5 = 0.047 is halved to about 0.023.
float LightAttenuation(float t)
{
    if (t > 1.0f)
        return 0.0f;
    float v = 1.0f / (1.0f + 25.0f * t);
    if (t >= 0.64000005f)
        v *= 1.0f - (t - 0.64000005f) / 0.35999995f;
    return v;
}

void CreateBuiltinTextures()
{
    // Without a device the flag stays false, so a later call can still create the textures.
    if (gCreated || PeekGfxDevice() == nullptr)
        return;
    gCreated = true;
    const bool r16 = GetTextureCaps().supportsTextureFormat[kTexFormatR16];
    const bool has3D = GetGfxCaps().has3DTextures;
    // Falls back to 8 bits when R16 is unsupported. The last attenuation column shows the
    // difference: about 0.0001 is stored as 7 in 16 bits but as 0 in 8.
    const int wideFormat = r16 ? kTexFormatR16 : kTexFormatAlpha8;

    MakeTexture(kNormalMap, 4, 4, kTexFormatRGBA32, false, false, &Constant<127, 127, 255, 127>);
    MakeTexture(kWhite, 4, 4, kTexFormatRGBA32, true, false, &Constant<255, 255, 255, 255>);
    MakeTexture(kBlack, 4, 4, kTexFormatRGBA32, true, false, &Constant<0, 0, 0, 0>);
    // Each texel holds a random 2x2 rotation as cos, -sin, sin, cos, mapped from -1..1 to 0..1. A
    // quarter turn gives roughly 128, 0, 255, 128.
    MakeTexture(kRandomRotation, 16, 16, kTexFormatRGBA32, false, false, [](uint8_t* p, int, int, int, int, bool) {
        const float a = NextRandom() * 6.2831855f;
        p[0] = p[3] = ToByte(std::cos(a) * 0.5f + 0.5f);
        p[1] = ToByte(0.5f - std::sin(a) * 0.5f);
        p[2] = ToByte(std::sin(a) * 0.5f + 0.5f);
    });
    MakeTexture(kRed, 4, 4, kTexFormatRGBA32, true, true, &Constant<255, 0, 0, 0>);
    MakeTexture(kGrey, 4, 4, kTexFormatRGBA32, true, false, &Constant<127, 127, 127, 127>);
    WrapClamp(MakeTexture(kGrayscaleRamp, 256, 2, kTexFormatRGBA32, false, false,
                          [](uint8_t* p, int x, int, int, int, bool) { p[0] = p[1] = p[2] = p[3] = uint8_t(x); }));
    // Measures from texel centres, and one minus the squared distance gives the brightness: 255 in
    // the middle, 8 at the middle of the left edge, 0 outside the circle.
    WrapClamp(MakeTexture(kHalo, 64, 64, kTexFormatAlpha8, false, false, [](uint8_t* p, int x, int y, int, int, bool) {
        const float fx = (x - 32 + 0.5f) / 32.0f, fy = (y - 32 + 0.5f) / 32.0f;
        const float g = fx * fx + fy * fy;
        p[0] = g <= 1.0f ? uint8_t(std::floor((1.0f - g) * 255.0f + 0.5f)) : 0;
    }));
    WrapClamp(MakeTexture(kAttenuation, 1024, 1, wideFormat, false, false, [](uint8_t* p, int x, int, int, int, bool wide) {
        const float v = LightAttenuation(x / 1024.0f);
        if (wide)
        {
            const uint16_t s = ToShort(v);
            std::memcpy(p, &s, 2);
        }
        else
            p[0] = ToByte(v);
    }));
    MakeCube(kBlackCube, 0);

    gDefaultIDs[2] = MakeTexture(kDefault2D, 16, 16, kTexFormatRGBA32, true, false, &Constant<128, 128, 128, 128>)
                         ->GetTextureID();
    if (has3D)
    {
        // The dimension 3 default ID and the 3D dither slot stay 0 on devices without 3D textures.
        const uint8_t grey[4] = {128, 128, 128, 128};
        gDefaultIDs[3] = MakeVolume(kDefault3D, 1, 1, 1, kTexFormatRGBA32, true, grey, -1)->GetTextureID();
    }
    gDefaultIDs[4] = MakeCube(kDefaultCube, 128)->GetTextureID();

    uint8_t dither[256];
    DitherBytes(dither);
    Texture2D* mask2D = CreateTexture2DObject(kMemResource);
    mask2D->SetHideFlags(61);
    // Stacks the 16 dither layers vertically, 4 x 64, so the same 256 bytes serve the 2D and the
    // 3D mask unchanged.
    mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0);
    mask2D->SetName(kNames[kDitherMask2D]);
    mask2D->GetSettings().m_Aniso = 0;
    mask2D->GetSettings().m_FilterMode = 0;
    mask2D->ApplySettings();
    std::memcpy(mask2D->GetPixelData()->GetData(), dither, 256);
    gSlots[kDitherMask2D] = mask2D->GetInstanceID();
    if (has3D)
        MakeVolume(kDitherMask3D, 4, 4, 16, kTexFormatAlpha8, false, dither, 0);
    mask2D->RebuildMipMapsAndUpload();

    // A table of normalised specular power lobes: x selects the cosine, y the roughness. Values
    // are scaled down by a constant and clamped to 1.
    WrapClamp(MakeTexture(kNHxRoughness, 256, 64, wideFormat, false, false,
                          [](uint8_t* p, int x, int y, int W, int H, bool wide) {
                              // The column coordinate is the fourth power of the cosine, so the
                              // fourth root recovers it and more columns fall near the highlight
                              // peak.
                              const float b = std::pow(x / float(W - 1), 0.25f);
                              // Dividing by 63.5 keeps r below 1 in the last row.
                              const float r = y / (H - 0.5f);
                              // The argument stays between 0.03 and 0.998, so the logarithm is
                              // finite and never zero, which the division below relies on. The
                              // exponent n runs from about 3 million in row 0 down to about 1.1 in
                              // the last row.
                              const float l = std::log2((1 - r) * 0.968f + 0.03f);
                              const float n = 0.25f * (10.0f / l) * (10.0f / l);
                              float v = (n + 2) / 6.2831855f * std::pow(b, n) / 445.72195f;
                              v = v < 0 ? 0 : (v > 1 ? 1 : v);
                              // Applies the sRGB encoding by hand, since the texture itself is
                              // created as non-sRGB.
                              float e;
                              if (v <= 0)
                                  e = 0;
                              else if (v <= 0.0031308f)
                                  e = v * 12.92f;
                              else if (v < 1)
                                  e = 1.055f * std::pow(v, 0.41666f) - 0.055f;
                              else
                                  e = std::pow(v, 0.45454547f);
                              // Fades the peak column for the smoothest rows, where the lobe would
                              // otherwise be a single full-bright column. Rows 0 to 3 are scaled
                              // by 0, 0.31, 0.63 and 0.94; row 4 is past the limit.
                              if (x >= W - 1 && r <= 0.05f)
                                  e *= r / 0.05f;
                              if (wide)
                              {
                                  const uint16_t s = ToShort(e);
                                  std::memcpy(p, &s, 2);
                              }
                              else
                                  p[0] = ToByte(e);
                          }));
    gDefaultIDs[5] = gDefaultIDs[2];
    // Must come last, because it resolves the slots filled above.
    SetBuiltinDeviceTextures();
}

// Does nothing when no binder service is registered. IDs are resolved again on each call, so it
// can be repeated to bind the current objects.
void SetBuiltinDeviceTextures()
{
    const BuiltinTextureBinder* binder = Service<const BuiltinTextureBinder>::Get();
    if (binder == nullptr)
        return;
    // The position in this list is the index passed to bind, so reordering entries changes which
    // texture lands where.
    static const BuiltinSlot kBindings[20] = {
        kWhite, kBlack, kRed, kGrey, kGrey, kGrayscaleRamp, kGrayscaleRamp, kNormalMap, kBlackCube, kBlack,
        kBlack, kBlack, kBlack, kBlack, kBlack, kDitherMask3D, kDitherMask2D, kRandomRotation, kNHxRoughness,
        kBlackCube,
    };
    for (int i = 0; i < 20; ++i)
        binder->bind(i, Resolve(kBindings[i]));
}

// The cast is unchecked here and in the getters below, so each slot must keep the texture type it
// was created with.
Texture2D* GetWhiteTexture()
{
    return static_cast<Texture2D*>(Resolve(kWhite));
}
Texture2D* GetBlackTexture()
{
    return static_cast<Texture2D*>(Resolve(kBlack));
}
Texture2D* GetAttenuationTexture()
{
    return static_cast<Texture2D*>(Resolve(kAttenuation));
}
Texture2D* GetHaloTexture()
{
    return static_cast<Texture2D*>(Resolve(kHalo));
}
Cubemap* GetBlackCubeTexture()
{
    return static_cast<Cubemap*>(Resolve(kBlackCube));
}
// Matches the exact, case-sensitive name, which must not be null; an unknown name gives null.
Texture* GetBuiltinTexture(const char* name)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (std::strcmp(kNames[i], name) == 0)
            return Resolve(BuiltinSlot(i));
    return nullptr;
}
TextureID GetBlackTextureID()
{
    Texture* t = Resolve(kBlack);
    return t ? t->GetTextureID() : 0;
}
TextureID GetBlackCubeTextureID()
{
    Texture* t = Resolve(kBlackCube);
    return t ? t->GetTextureID() : 0;
}
// Returns the ID cached at creation, or 0 for a dimension out of range or without a default.
TextureID GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? gDefaultIDs[dimension] : 0;
}
