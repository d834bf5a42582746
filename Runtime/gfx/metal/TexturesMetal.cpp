// Textures of the Metal device under the engine's texture IDs, their upload,
// samplers and bindings, render surfaces and read-back.
#include "core/log/LogAssert.h"
#include "core/math/HalfFloat.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/FormatsGLES.h"
#include "Runtime/gfx/metal/DeviceMetal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace mtl;

// ---- formats ----------------------------------------------------------------------------------------
PixelFormat GetMetalPixelFormat(int f, bool sRGB, int* uploadFormat)
{
    // Report the source format as the upload format first, so that cases which convert nothing
    // need not touch it. A caller detects a conversion by comparing the two values, as
    // UploadTextureMetal does.
    if (uploadFormat != nullptr)
        *uploadFormat = f;
    auto upload = [uploadFormat](int to) {
        if (uploadFormat != nullptr)
            *uploadFormat = to;
    };
    switch (f)
    {
        case kTexFormatAlpha8:
            return PixelFormatA8Unorm;
        case kTexFormatARGB4444:
            // The texels keep their 16 bits but are rotated by one nibble before upload.
            // ConvertForUpload does this, and the pixel format returned here is the one
            // kTexFormatRGBA4444 uses directly.
            upload(kTexFormatRGBA4444);
            return PixelFormatABGR4Unorm;
        case kTexFormatRGB24:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
            // Metal has no 24-bit pixel format, so the three-byte layouts grow to four bytes.
            // ARGB32 already has four and is only reordered.
            upload(kTexFormatRGBA32);
            return sRGB ? PixelFormatRGBA8Unorm_sRGB : PixelFormatRGBA8Unorm;
        case kTexFormatRGBA32:
            return sRGB ? PixelFormatRGBA8Unorm_sRGB : PixelFormatRGBA8Unorm;
        case kTexFormatARGBFloat:
        case kTexFormatRGBAFloat:
            return PixelFormatRGBA32Float;
        case kTexFormatRGB565:
            return PixelFormatB5G6R5Unorm;
        case kTexFormatR16:
            return PixelFormatR16Unorm;
        case kTexFormatRGBA4444:
            return PixelFormatABGR4Unorm;
        case kTexFormatBGRA32:
            return sRGB ? PixelFormatBGRA8Unorm_sRGB : PixelFormatBGRA8Unorm;
        case kTexFormatRHalf:
            return PixelFormatR16Float;
        case kTexFormatRGHalf:
            return PixelFormatRG16Float;
        case kTexFormatRGBAHalf:
            return PixelFormatRGBA16Float;
        case kTexFormatRFloat:
            return PixelFormatR32Float;
        case kTexFormatRGFloat:
            return PixelFormatRG32Float;
        case kTexFormatPVRTC_RGB2:
            return sRGB ? PixelFormatPVRTC_RGB_2BPP_sRGB : PixelFormatPVRTC_RGB_2BPP;
        case kTexFormatPVRTC_RGBA2:
            return sRGB ? PixelFormatPVRTC_RGBA_2BPP_sRGB : PixelFormatPVRTC_RGBA_2BPP;
        case kTexFormatPVRTC_RGB4:
            return sRGB ? PixelFormatPVRTC_RGB_4BPP_sRGB : PixelFormatPVRTC_RGB_4BPP;
        case kTexFormatPVRTC_RGBA4:
            return sRGB ? PixelFormatPVRTC_RGBA_4BPP_sRGB : PixelFormatPVRTC_RGBA_4BPP;
        case kTexFormatEAC_R:
            return PixelFormatEAC_R11Unorm;
        case kTexFormatEAC_R_SIGNED:
            return PixelFormatEAC_R11Snorm;
        case kTexFormatEAC_RG:
            return PixelFormatEAC_RG11Unorm;
        case kTexFormatEAC_RG_SIGNED:
            return PixelFormatEAC_RG11Snorm;
        case kTexFormatETC2_RGB:
            return sRGB ? PixelFormatETC2_RGB8_sRGB : PixelFormatETC2_RGB8;
        case kTexFormatETC2_RGBA1:
            return sRGB ? PixelFormatETC2_RGB8A1_sRGB : PixelFormatETC2_RGB8A1;
        case kTexFormatETC2_RGBA8:
            return sRGB ? PixelFormatEAC_RGBA8_sRGB : PixelFormatEAC_RGBA8;
        default:
            // Formats without a Metal counterpart come back as PixelFormatInvalid, with
            // uploadFormat still equal to the format passed in.
            return PixelFormatInvalid;
    }
}

// Maps the engine's render texture format numbers. The sRGB flag matters for the formats with 8
// bits per channel (0, 7, 16 and 20); the others ignore it.
PixelFormat GetMetalRenderTextureFormat(int f, bool sRGB)
{
    switch (f)
    {
        case 0:
        case 20:
            return sRGB ? PixelFormatBGRA8Unorm_sRGB : PixelFormatBGRA8Unorm;
        case 2:
            return PixelFormatRGBA16Float;
        case 4:
            return PixelFormatB5G6R5Unorm;
        case 5:
            return PixelFormatABGR4Unorm;
        case 6:
            return PixelFormatA1BGR5Unorm;
        case 7:
            return sRGB ? PixelFormatRGBA8Unorm_sRGB : PixelFormatRGBA8Unorm;
        case 8:
            return PixelFormatRGB10A2Unorm;
        case 9:
            return PixelFormatRG11B10Float;
        case 11:
            return PixelFormatRGBA32Float;
        case 12:
            return PixelFormatRG32Float;
        case 13:
            return PixelFormatRG16Float;
        case 14:
            return PixelFormatR32Float;
        case 15:
            return PixelFormatR16Float;
        case 16:
            return sRGB ? PixelFormatR8Unorm_sRGB : PixelFormatR8Unorm;
        case 17:
            return PixelFormatRGBA32Uint;
        case 18:
            return PixelFormatRG32Uint;
        case 19:
            return PixelFormatR32Uint;
        default:
            return PixelFormatInvalid;
    }
}

// Names the engine layout that describes the raw bytes read from a texture. An sRGB format and its
// linear twin share one layout, because a read returns the stored bytes without undoing the sRGB
// curve. The sizes in ReadbackBytes must agree with the formats returned here.
int GetReadbackFormatMetal(PixelFormat format)
{
    switch (format)
    {
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
            return kTexFormatRGBA32;
        case PixelFormatRGBA16Float:
            return kTexFormatRGBAHalf;
        case PixelFormatRGBA32Float:
            return kTexFormatRGBAFloat;
        default:
            return kTexFormatBGRA32;
    }
}

namespace
{
// Smallest edge, in texels, that an uploaded mip level may have for a format.
// MetalUploadLevelCount uses it to cut the tail off the mip chain; uncompressed formats return 1
// and lose no level.
int MinimumBlockSize(int format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33)
        return 8;
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

// Takes the plain format numbers 30 to 33, the same four that MinimumBlockSize gives its larger
// edges.
bool IsPVRTC(int format)
{
    return format >= 30 && format <= 33;
}

// The upload conversions of the format table (into RGBA32 or RGBA4444).
void ConvertForUpload(int source, int destination, int pixels, const uint8_t* src, uint8_t* dst)
{
    // The source and destination strides are chosen per case: 24-bit sources advance 3 bytes a
    // pixel and write 4, while the 4444 case advances 2 bytes on both sides and so does not use q.
    // Source formats not listed write nothing.
    for (int i = 0; i < pixels; ++i)
    {
        uint8_t* q = dst + i * 4;
        switch (source)
        {
            case kTexFormatRGB24:
                // The source has no alpha, so the pixel becomes opaque.
                q[0] = src[i * 3], q[1] = src[i * 3 + 1], q[2] = src[i * 3 + 2], q[3] = 255;
                break;
            case kTexFormatBGR24:
                q[0] = src[i * 3 + 2], q[1] = src[i * 3 + 1], q[2] = src[i * 3], q[3] = 255;
                break;
            case kTexFormatARGB32:
                // Alpha moves from the first byte to the last, so the bytes A R G B are stored as
                // R G B A.
                q[0] = src[i * 4 + 1], q[1] = src[i * 4 + 2], q[2] = src[i * 4 + 3], q[3] = src[i * 4];
                break;
            case kTexFormatARGB4444:
            {
                // A R G B nibbles from the top to R G B A.
                uint16_t v;
                std::memcpy(&v, src + i * 2, 2);
                // Rotates the word left by four bits. For 0xF123 the shift left gives 0xF1230, the
                // shift right gives 0xF, and the cast to 16 bits keeps 0x123F: alpha F has moved
                // from the top nibble to the bottom one.
                const uint16_t out = static_cast<uint16_t>((v << 4) | (v >> 12));
                std::memcpy(dst + i * 2, &out, 2);
                break;
            }
            default:
                break;
        }
        (void)destination;
    }
}

// Decodes a 16-bit half float: 1 sign bit, 5 exponent bits and 10 mantissa bits.
float HalfBitsToFloat(uint16_t h)
{
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    // Exponent 0 holds zero and the subnormals, which have no implicit leading bit. Exponent 31
    // holds infinity, or NaN when the mantissa is not zero. Otherwise 0x400 adds the implicit bit:
    // 0x3C00 has exponent 15 and mantissa 0, which gives 1024 * 2^-10 = 1.0.
    float v = exponent == 0    ? std::ldexp(static_cast<float>(mantissa), -24)
              : exponent == 31 ? (mantissa != 0 ? NAN : INFINITY)
                               : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -v : v;
}

uint8_t ToByte(float v)
{
    // Adding 0.5 before the cast rounds to the nearest step instead of truncating: 0.5 becomes
    // 127.5, then 128. Values outside 0 to 1, as float surfaces can hold, are clipped to 0 or 255.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One pixel of a read-back format as RGBA bytes.
void ReadbackToRGBA(int format, const uint8_t* p, uint8_t* q)
{
    switch (format)
    {
        case kTexFormatRGBA32:
            std::memcpy(q, p, 4);
            break;
        case kTexFormatRGBAHalf:
            for (int c = 0; c < 4; ++c)
            {
                uint16_t h;
                std::memcpy(&h, p + c * 2, 2);
                // The high range is lost here: a half of 4.0 becomes 255, just as 1.0 does.
                // ReadbackToFloat is the path that keeps it.
                q[c] = ToByte(HalfBitsToFloat(h));
            }
            break;
        case kTexFormatRGBAFloat:
            for (int c = 0; c < 4; ++c)
            {
                float f;
                std::memcpy(&f, p + c * 4, 4);
                q[c] = ToByte(f);
            }
            break;
        default: // BGRA32
            // Blue and red trade places, while green and alpha stay where they are.
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
            break;
    }
}

// Bytes per pixel of a format from GetReadbackFormatMetal. ReadPixelsMetal sizes its rows with it,
// and the callers step through pixels with it, so a new read-back format has to be added here too.
int ReadbackBytes(int format)
{
    return format == kTexFormatRGBAHalf ? 8 : format == kTexFormatRGBAFloat ? 16 : 4;
}

// One pixel of a read-back format as four floats, without the 8-bit step.
void ReadbackToFloat(int format, const uint8_t* p, float* q)
{
    // Half and float pixels pass through unclamped, so negative values and values above 1 reach
    // the destination if its format can hold them. The 8-bit layouts are scaled to 0 to 1.
    switch (format)
    {
        case kTexFormatRGBAHalf:
            for (int c = 0; c < 4; ++c)
            {
                uint16_t h;
                std::memcpy(&h, p + c * 2, 2);
                q[c] = HalfBitsToFloat(h);
            }
            break;
        case kTexFormatRGBAFloat:
            std::memcpy(q, p, 16);
            break;
        case kTexFormatRGBA32:
            for (int c = 0; c < 4; ++c)
                q[c] = float(p[c]) / 255.0f;
            break;
        default: // BGRA32
            q[0] = float(p[2]) / 255.0f, q[1] = float(p[1]) / 255.0f, q[2] = float(p[0]) / 255.0f;
            q[3] = float(p[3]) / 255.0f;
            break;
    }
}

// Converts a colour value to an unsigned integer of the given width, clamped and rounded to
// nearest. With 5 bits the top value is 31, so 1.0 gives 31 and 0.5 gives 15.5 + 0.5 = 16. The
// result never exceeds the bit width, so PackPixel can OR the shifted fields together without
// masking.
uint32_t ToBits(float v, int bits)
{
    const float top = float((1u << bits) - 1u);
    return uint32_t(std::clamp(v, 0.0f, 1.0f) * top + 0.5f);
}

void StoreHalves(const float* v, int count, uint8_t* out)
{
    const HalfFloatTables& tables = GetHalfFloatTables();
    for (int c = 0; c < count; ++c)
    {
        // The value is copied bytewise because the output pointer is a position in a byte buffer
        // and need not be aligned for uint16_t.
        const uint16_t h = FloatToHalfWithTables(tables, v[c]);
        std::memcpy(out + c * 2, &h, 2);
    }
}

// One colour in a texture's pixel format, laid out as the device stores it
// (the packed 16- and 32-bit formats with red in the top bits, as GL's
// packed types, except RGB10A2 with red in the low bits). False for formats
// a colour cannot be written into (integer, depth, compressed).
bool PackPixel(PixelFormat format, const float* v, uint8_t* out)
{
    // The 16-bit packed formats fill this word and break out of the switch to the shared copy at
    // the end. The other supported formats write their bytes directly and return.
    uint16_t word = 0;
    switch (format)
    {
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
            // The sRGB variants take the value as it is, with no curve applied. Bytes read from an
            // sRGB surface are therefore unchanged when they go into an sRGB texture.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(ToBits(v[c], 8));
            return true;
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
            out[0] = uint8_t(ToBits(v[2], 8)), out[1] = uint8_t(ToBits(v[1], 8)), out[2] = uint8_t(ToBits(v[0], 8));
            out[3] = uint8_t(ToBits(v[3], 8));
            return true;
        case PixelFormatA8Unorm:
            // A single-channel alpha texture takes the colour's fourth component, unlike R8, which
            // takes the first.
            out[0] = uint8_t(ToBits(v[3], 8));
            return true;
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
            out[0] = uint8_t(ToBits(v[0], 8));
            return true;
        case PixelFormatR16Unorm:
            word = uint16_t(ToBits(v[0], 16));
            break;
        case PixelFormatB5G6R5Unorm:
            // Opaque red gives 31 << 11 = 0xF800. Green has 6 bits, which is why its shift is 5
            // and red's is 11.
            word = uint16_t(ToBits(v[0], 5) << 11 | ToBits(v[1], 6) << 5 | ToBits(v[2], 5));
            break;
        case PixelFormatABGR4Unorm:
            word = uint16_t(ToBits(v[0], 4) << 12 | ToBits(v[1], 4) << 8 | ToBits(v[2], 4) << 4 | ToBits(v[3], 4));
            break;
        case PixelFormatA1BGR5Unorm:
            // Alpha is a single bit at the bottom, set from 0.5 upwards by the rounding in ToBits.
            // Opaque red gives 0xF800 | 1 = 0xF801.
            word = uint16_t(ToBits(v[0], 5) << 11 | ToBits(v[1], 5) << 6 | ToBits(v[2], 5) << 1 | ToBits(v[3], 1));
            break;
        case PixelFormatRGB10A2Unorm:
        {
            // Here red sits in the low bits, the reverse of the 16-bit cases: opaque red gives
            // 0x3FF | 3 << 30 = 0xC00003FF.
            const uint32_t packed = ToBits(v[0], 10) | ToBits(v[1], 10) << 10 | ToBits(v[2], 10) << 20 |
                                    ToBits(v[3], 2) << 30;
            std::memcpy(out, &packed, 4);
            return true;
        }
        case PixelFormatR16Float:
        case PixelFormatRG16Float:
        case PixelFormatRGBA16Float:
            StoreHalves(v, format == PixelFormatR16Float ? 1 : format == PixelFormatRG16Float ? 2 : 4, out);
            return true;
        case PixelFormatR32Float:
        case PixelFormatRG32Float:
        case PixelFormatRGBA32Float:
            std::memcpy(out, v, size_t(format == PixelFormatR32Float ? 1 : format == PixelFormatRG32Float ? 2 : 4) * 4);
            return true;
        default:
            // Nothing has been written to out at this point. ReadbackIntoTexture relies on the
            // result to leave the destination texture untouched.
            return false;
    }
    std::memcpy(out, &word, 2);
    return true;
}

// Packs the sampling settings into one integer, a byte apart, as the key of m_Samplers. Filter 1,
// wrap 1, anisotropy 4 and flags 1 give 0x01040101. Any new setting that changes the sampler must
// also enter the key, or textures that differ in it would share one state.
uint32_t SamplerKey(const TextureEntryMetal& e)
{
    return uint32_t(e.filter) | uint32_t(e.wrap) << 8 | uint32_t(e.anisotropy) << 16 | uint32_t(e.flags) << 24;
}
} // namespace

// Number of mip levels to create and fill, leaving out those smaller than the format's minimum
// edge. k is the number of levels below that edge: a full chain from 16 is 16, 8, 4, 2, 1, so k is
// 4, and a 512 texture with 10 levels keeps 6, the last being 16 wide. A chain no longer than k
// still uploads its base level.
int MetalUploadLevelCount(int uploadFormat, int dimension, int mipCount)
{
    // Cube maps in formats 32 and 33 need an edge of 16 rather than the 8 these formats use
    // otherwise.
    const int m = dimension == 4 && (uploadFormat == 32 || uploadFormat == 33) ? 16 : MinimumBlockSize(uploadFormat);
    const int k = CalculateMipMapCountGLES(m, m, 1) - 1;
    return k < mipCount ? mipCount - k : 1;
}

// ---- texture entries --------------------------------------------------------------------------------
struct TextureEntryPool::Block
{
    // Free entries form a list inside the block: the first byte of a free entry holds the index of
    // the next one. One byte can index 255 entries and still leave the value 255 over as the end
    // mark.
    TextureEntryMetal entries[255];
    Block* next;
    // Index of the first free entry. It is meaningful only while freeCount is above 0; in a full
    // block it may hold the end mark 255, which lies outside the array.
    uint8_t firstFree;
    uint8_t freeCount;
};
static_assert(sizeof(TextureEntryPool::Block) <= 4096, "entries, link and counts fit one 4096-byte block");

// Frees the blocks' memory only. Textures still referenced by entries are not released, so entries
// have to be given up through UnregisterNativeTexture first.
TextureEntryPool::~TextureEntryPool()
{
    for (Block* b = m_First; b != nullptr;)
    {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

// Returns a zeroed entry. It tries the block that served the last call, then the first block with
// room, and appends a new block when none has any. Blocks do not move, so an entry's address stays
// valid until it is freed; the texture ID map depends on that, as it stores these addresses.
TextureEntryMetal* TextureEntryPool::Allocate()
{
    Block* block = m_Recent != nullptr && m_Recent->freeCount > 0 ? m_Recent : nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (b->freeCount > 0)
            block = b;
    if (block == nullptr)
    {
        block = static_cast<Block*>(std::aligned_alloc(16, 4096));
        std::memset(block, 0, 4096);
        // Chains the new entries in order: entry 0 points to 1, and entry 254 holds 255. That last
        // index is never followed, because freeCount has reached 0 by then.
        for (int i = 0; i < 255; ++i)
            reinterpret_cast<uint8_t*>(&block->entries[i])[0] = static_cast<uint8_t>(i + 1);
        block->firstFree = 0;
        block->freeCount = 255;
        Block** tail = &m_First;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = block;
    }
    m_Recent = block;
    TextureEntryMetal* entry = &block->entries[block->firstFree];
    // The link to the next free entry must be read before the memset below wipes it.
    block->firstFree = reinterpret_cast<uint8_t*>(entry)[0];
    block->freeCount -= 1;
    std::memset(entry, 0, sizeof(*entry));
    return entry;
}

// Returns an entry to the block whose address range contains it; a pointer from no block is
// ignored. The caller must have released the texture already and must free an entry once only,
// since a second call would link the entry to itself. Empty blocks stay allocated for reuse.
void TextureEntryPool::Free(TextureEntryMetal* entry)
{
    for (Block* b = m_First; b != nullptr; b = b->next)
    {
        if (entry < b->entries || entry >= b->entries + 255)
            continue;
        const uint8_t index = static_cast<uint8_t>(entry - b->entries);
        // The link overwrites the entry's first byte, so its fields must not be read after this.
        reinterpret_cast<uint8_t*>(entry)[0] = b->firstFree;
        b->firstFree = index;
        b->freeCount += 1;
        return;
    }
}

size_t TextureEntryPool::BlockCount() const
{
    size_t n = 0;
    for (Block* b = m_First; b != nullptr; b = b->next)
        ++n;
    return n;
}

TextureEntryPool& GetTextureEntryPoolMetal()
{
    // Lives as long as the process: surfaces of the display are given back
    // at exit, after function statics are gone.
    static TextureEntryPool* const pool = new TextureEntryPool;
    return *pool;
}

// The ID map holds the address of the pool entry, not the Metal texture itself. That lets the
// texture behind an ID be replaced while the ID and its sampling settings stay the same. ID 0
// means no texture.
TextureEntryMetal* GfxDeviceMetal::FindTextureEntry(TextureID texture) const
{
    return texture != 0 ? reinterpret_cast<TextureEntryMetal*>(TextureIDMap::Query(texture)) : nullptr;
}

// Puts a Metal texture under an engine ID, or swaps the one already there. The entry holds its own
// reference, so the caller keeps and releases its own separately. A null texture is allowed and
// leaves an entry that has settings but nothing to bind.
void GfxDeviceMetal::RegisterTextureMetal(TextureID texture, Texture* native)
{
    if (texture == 0)
        return;
    if (TextureEntryMetal* entry = FindTextureEntry(texture))
    {
        // Retain the new texture before releasing the old one. When both are the same object, the
        // opposite order could drop its last reference and destroy it.
        if (native != nullptr)
            native->Retain();
        if (entry->texture != nullptr)
            entry->texture->Release();
        entry->texture = native;
        return;
    }
    TextureEntryMetal* entry = GetTextureEntryPoolMetal().Allocate();
    entry->texture = native;
    if (native != nullptr)
        native->Retain();
    // Settings given before the texture existed apply to it.
    auto pending = m_PendingSettings.find(texture);
    if (pending != m_PendingSettings.end())
    {
        entry->filter = pending->second.filter;
        entry->wrap = pending->second.wrap;
        entry->anisotropy = pending->second.anisotropy;
        entry->flags = pending->second.flags;
        // The stored settings are used once. From here on SetTextureParams finds the entry and
        // writes to it directly.
        m_PendingSettings.erase(pending);
    }
    TextureIDMap::Register(texture, reinterpret_cast<NativeTexturePtr>(entry));
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, NativeTexturePtr native, int /*dimension*/)
{
    RegisterTextureMetal(texture, reinterpret_cast<Texture*>(native));
}

// Drops everything held for an ID: waiting settings, the entry's texture reference, the pool
// entry, the ID mapping and the records of bound slots. Waiting settings are erased even if no
// entry exists, so a later texture under the same ID does not inherit them.
void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    TextureEntryMetal* entry = FindTextureEntry(texture);
    m_PendingSettings.erase(texture);
    if (entry == nullptr)
        return;
    if (entry->texture != nullptr)
        entry->texture->Release();
    GetTextureEntryPoolMetal().Free(entry);
    TextureIDMap::Unregister(texture);
    // SetTextures skips a slot whose recorded ID matches the requested one. Without this, a new
    // texture created under the same ID would be taken as already bound.
    for (auto& stage : m_BoundTextures)
        for (TextureID& bound : stage)
            if (bound == texture)
                bound = 0;
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    UnregisterNativeTexture(texture);
}

// The pointer is borrowed: no reference is added, and it stays good only as long as something else
// holds the texture. It is null for an unknown ID and for an entry without a texture.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    TextureEntryMetal* entry = FindTextureEntry(texture);
    return entry != nullptr ? entry->texture : nullptr;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    TextureEntryMetal* entry = FindTextureEntry(texture);
    if (entry != nullptr && entry->texture != nullptr)
        entry->texture->SetLabel(name != nullptr ? name : "");
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, const GfxTextureSettings& settings)
{
    TextureEntryMetal* entry = FindTextureEntry(texture);
    if (entry == nullptr)
    {
        // The engine sets a texture's sampling before its first upload; the
        // settings wait for the texture instead of being lost.
        if (texture != 0)
        {
            // A repeated call before the first upload overwrites the waiting values, so the last
            // settings win. RegisterTextureMetal copies them into the entry.
            TextureEntryMetal& p = m_PendingSettings[texture];
            p.texture = nullptr;
            p.filter = static_cast<uint8_t>(std::clamp(settings.filterMode, 0, 2));
            p.wrap = static_cast<uint8_t>(std::clamp(settings.wrapMode, 0, 1));
            p.anisotropy = static_cast<uint8_t>(std::clamp(settings.anisoLevel, 0, 255));
            p.flags = settings.hasMipMap ? 1 : 0;
        }
        return;
    }
    // The same clamps as for waiting settings: filter 0 to 2, wrap 0 to 1, and anisotropy to what
    // a byte can hold. Out-of-range input would otherwise be cut to 8 bits and yield an unrelated
    // value. GetSamplerState later limits anisotropy to 16.
    entry->filter = static_cast<uint8_t>(std::clamp(settings.filterMode, 0, 2));
    entry->wrap = static_cast<uint8_t>(std::clamp(settings.wrapMode, 0, 1));
    entry->anisotropy = static_cast<uint8_t>(std::clamp(settings.anisoLevel, 0, 255));
    entry->flags = settings.hasMipMap ? 1 : 0;
    // While this is set, SetTextures binds the slots it is given even if their recorded ID already
    // matches.
    m_RebindTextures = true;
    for (auto& stage : m_BoundTextures)
        for (TextureID& bound : stage)
            if (bound == texture)
                bound = 0; // the next bind takes the new sampler
}

// ---- upload -----------------------------------------------------------------------------------------
void GfxDeviceMetal::UploadTextureMetal(TextureID texture, int dimension, int format, const uint8_t* data,
                                        size_t size, size_t faceStride, int width, int height, int depth,
                                        int mipCount, int colorSpace)
{
    // Shared path of the 2D, cube and 3D uploads: create the texture if the ID has none, then copy
    // face by face, level by level and slice by slice. After the lookup below, an uploadFormat
    // that differs from format means that each slice is converted first.
    int uploadFormat = format;
    const PixelFormat pixel = GetMetalPixelFormat(format, colorSpace == 1, &uploadFormat);
    const int levels = MetalUploadLevelCount(uploadFormat, dimension, mipCount);

    TextureEntryMetal* entry = FindTextureEntry(texture);
    // A texture already under the ID is reused with the size, format and level count it was
    // created with. A later upload therefore has to match them; nothing here compares them.
    Texture* native = entry != nullptr ? entry->texture : nullptr;
    // Holds the reference from creation until the function returns. Registration adds the entry's
    // own reference, which keeps the texture alive afterwards.
    Ref<Texture> made;
    if (native == nullptr)
    {
        TextureDescriptor desc;
        desc.width = static_cast<uint64_t>(width);
        desc.height = static_cast<uint64_t>(height);
        desc.depth = static_cast<uint64_t>(depth);
        desc.pixelFormat = pixel;
        // For a cube this counts whole cubes, not faces. The six faces are addressed as slices 0
        // to 5 in the upload below.
        desc.arrayLength = 1;
        desc.mipmapLevelCount = static_cast<uint64_t>(levels);
        desc.textureType = dimension == 4 ? TextureTypeCube : dimension == 3 ? TextureType3D : TextureType2D;
        made = m_Device->NewTextureWithDescriptor(desc);
        if (!made)
        {
            // On failure the ID is cleared completely, including settings that were waiting for
            // this texture.
            UnregisterNativeTexture(texture);
            return;
        }
        RegisterTextureMetal(texture, made.get());
        native = made.get();
    }
    const int faces = dimension == 4 ? 6 : 1;
    for (int face = 0; face < faces; ++face)
    {
        // Each face starts at its own stride rather than where the previous one ended. Small
        // levels left out of the upload therefore do not shift the faces that follow.
        const size_t faceStart = faceStride * static_cast<size_t>(face);
        // A null data pointer still leaves a created and registered texture, only without
        // contents. If the data ends early, the faces already copied stay and the rest are not
        // written.
        if (data == nullptr || faceStart > size)
            return;
        const uint8_t* src = data + faceStart;
        const uint8_t* end = data + size;
        std::vector<uint8_t> converted;
        // Sized for one slice of level 0, the largest there is, so the same buffer serves the
        // smaller levels and all depth slices.
        if (uploadFormat != format)
            converted.resize(CalculateImageSizeGLES(width, height, uploadFormat));
        for (int l = 0; l < levels; ++l)
        {
            // Each edge is halved per level and stops at 1: for 256 x 64, level 7 is 2 x 1,
            // because 64 >> 7 is 0.
            const int w = std::max(width >> l, 1), h = std::max(height >> l, 1), d = std::max(depth >> l, 1);
            const size_t rowBytes = CalculateImageSizeGLES(w, 1, uploadFormat);
            const size_t imageBytes = CalculateImageSizeGLES(w, h, uploadFormat);
            // Measured in the source format, because this is how far src moves per slice. For
            // RGB24 the converter reads 3 bytes a pixel while 4 are uploaded, so advancing by
            // imageBytes would skip data.
            const size_t sourceImageBytes = CalculateImageSizeGLES(w, h, format);
            for (int z = 0; z < d; ++z)
            {
                // The data may be shorter than its size says: never read past it.
                if (src + sourceImageBytes > end)
                    return;
                const uint8_t* bytes = src;
                if (uploadFormat != format)
                {
                    ConvertForUpload(format, uploadFormat, w * h, src, converted.data());
                    bytes = converted.data();
                }
                const bool pvrtc = IsPVRTC(uploadFormat);
                // The z origin selects the slice of a 3D texture and the slice argument selects
                // the cube face; in a 2D upload both are 0. Metal requires 0 for the row and image
                // sizes of PVRTC data.
                native->ReplaceRegion({{0, 0, static_cast<uint64_t>(z)}, {uint64_t(w), uint64_t(h), 1}},
                                      static_cast<uint64_t>(l), static_cast<uint64_t>(face), bytes,
                                      pvrtc ? 0 : rowBytes, pvrtc ? 0 : imageBytes);
                // Slices lie tightly packed within a level, and the next smaller level follows
                // directly after them.
                src += sourceImageBytes;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width,
                                     int height, int format, int mipCount, uint32_t /*uploadFlags*/, int colorSpace)
{
    // An empty image returns before anything is created, so a texture already under the ID is left
    // as it was.
    if (width == 0 || height == 0)
        return;
    UploadTextureMetal(texture, dimension, format, data, size, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceDataSize,
                                       int width, int format, int mipCount, uint32_t /*uploadFlags*/, int colorSpace)
{
    // Faces are square, so width serves for both edges. A negative face size is taken as 0 before
    // the cast, which would otherwise turn it into a huge offset.
    UploadTextureMetal(texture, 4, format, data, size, static_cast<size_t>(std::max(faceDataSize, 0)), width, width, 1,
                       mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height,
                                     int depth, int format, int mipCount, uint32_t /*uploadFlags*/)
{
    // Volume textures have no colour space argument; passing 0 selects the linear pixel formats.
    UploadTextureMetal(texture, 3, format, data, size, 0, width, height, depth, mipCount, 0);
}

// Replaces a rectangle of one mip level. Unlike the full uploads it converts nothing, so the bytes
// must already have the layout the texture stores. It does nothing if the ID has no texture, since
// there is no descriptor here to create one from.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x,
                                            int y, int width, int height, int format, int /*colorSpace*/)
{
    TextureEntryMetal* entry = FindTextureEntry(texture);
    if (entry == nullptr || entry->texture == nullptr || data == nullptr || x < 0 || y < 0 || width <= 0 ||
        height <= 0)
        return;
    const size_t rowBytes = CalculateImageSizeGLES(width, 1, format);
    // The whole rectangle must be present in the data; a short buffer uploads nothing rather than
    // some of its rows.
    if (rowBytes * static_cast<size_t>(height) > size)
        return;
    entry->texture->ReplaceRegion(Region::Make2D(uint64_t(x), uint64_t(y), uint64_t(width), uint64_t(height)),
                                  static_cast<uint64_t>(mipLevel), data, rowBytes);
}

// ---- samplers and bindings --------------------------------------------------------------------------
SamplerState* GfxDeviceMetal::GetSamplerState(const TextureEntryMetal& entry)
{
    // Sampler states are shared: textures with equal settings get the same object, and a new one
    // is created only for a combination not seen before. Changing a texture's settings therefore
    // selects another state and leaves the existing ones alone.
    const uint32_t key = SamplerKey(entry);
    auto it = m_Samplers.find(key);
    if (it != m_Samplers.end())
        return it->second.get();
    SamplerDescriptor desc;
    // Filter 0 is nearest and both others are linear within a level. Filter 2 differs from 1 in
    // that it also blends between mip levels.
    desc.minFilter = desc.magFilter = entry.filter == 0 ? SamplerMinMagFilterNearest : SamplerMinMagFilterLinear;
    desc.mipFilter = entry.filter == 2 ? SamplerMipFilterLinear : SamplerMipFilterNearest;
    desc.sAddressMode = desc.tAddressMode = desc.rAddressMode =
        entry.wrap == 0 ? SamplerAddressModeRepeat : SamplerAddressModeClampToEdge;
    // Metal accepts 1 to 16 here. A setting of 0 leaves the descriptor's default in place, and
    // larger settings are cut to 16.
    if (entry.anisotropy != 0)
        desc.maxAnisotropy = std::min<uint64_t>(entry.anisotropy, 16);
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", int(entry.filter), int(entry.wrap));
    desc.label = label;
    Ref<SamplerState> state = m_Device->NewSamplerStateWithDescriptor(desc);
    // Take the raw pointer before the reference moves into the map. The map owns the state from
    // then on, and callers only borrow it.
    SamplerState* result = state.get();
    m_Samplers.emplace(key, std::move(state));
    return result;
}

// Sets a texture and its sampler on the current encoder. False means that the ID has no entry;
// SetTextures then leaves its slot record unchanged. A known ID gives true even if there is no
// encoder or no Metal texture to set.
bool GfxDeviceMetal::BindTextureMetal(int stage, int textureIndex, int samplerIndex, TextureID texture)
{
    TextureEntryMetal* entry = FindTextureEntry(texture);
    if (entry == nullptr)
        return false;
    if (!m_Encoder || entry->texture == nullptr)
        return true;
    SamplerState* sampler = GetSamplerState(*entry);
    // Only the fragment and vertex stages have encoder calls here. Other stages set nothing and
    // still report true.
    if (stage == kShaderFragment)
    {
        m_Encoder->SetFragmentTexture(entry->texture, static_cast<uint64_t>(textureIndex));
        m_Encoder->SetFragmentSamplerState(sampler, static_cast<uint64_t>(samplerIndex));
    }
    else if (stage == kShaderVertex)
    {
        m_Encoder->SetVertexTexture(entry->texture, static_cast<uint64_t>(textureIndex));
        m_Encoder->SetVertexSamplerState(sampler, static_cast<uint64_t>(samplerIndex));
    }
    return true;
}

void GfxDeviceMetal::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    // The stage indexes m_BoundTextures directly, so it is checked before any slot is looked at.
    if (stage < 0 || stage >= kShaderTypeCount || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& b = bindings[i];
        // Bindings outside slots 0 to 31 are passed over one by one; the rest of the list is still
        // handled.
        if (b.textureIndex < 0 || b.textureIndex >= 32)
            continue;
        if (b.texture == m_BoundTextures[stage][b.textureIndex] && !m_RebindTextures)
            continue;
        // A negative sampler index means that the sampler uses the same slot number as the
        // texture.
        const int sampler = b.samplerIndex >= 0 ? b.samplerIndex : b.textureIndex;
        if (BindTextureMetal(stage, b.textureIndex, sampler, b.texture))
            m_BoundTextures[stage][b.textureIndex] = b.texture;
    }
}

// ---- render surfaces --------------------------------------------------------------------------------
RenderSurfaceBase* GfxDeviceMetal::AllocRenderSurface(bool colorSurface)
{
    RenderSurfaceMetal* s = new RenderSurfaceMetal;
    s->colorSurface = colorSurface;
    return s;
}

void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // The assignment below copies the whole surface, including its texture references and texture
    // ID, so both surfaces refer to the same textures afterwards. No new storage is created.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    *static_cast<RenderSurfaceMetal*>(destination) = *static_cast<const RenderSurfaceMetal*>(source);
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // Frees the object only. Unlike DestroyRenderSurface, it does not unregister the texture ID or
    // remove the surface from the active setup, so neither may still depend on it.
    delete static_cast<RenderSurfaceMetal*>(surface);
}

// Fills in the description of a surface, allocating one if none is passed. Format, load action and
// textures are not touched: the create functions set format and textures afterwards, and a surface
// that is reused keeps its old ones. A newly allocated surface belongs to the caller.
RenderSurfaceMetal* GfxDeviceMetal::InitRenderSurface(RenderSurfaceMetal* s, bool color, int dimension,
                                                      TextureID texture, int width, int height, int samples,
                                                      bool backBuffer, uint32_t flags)
{
    if (s == nullptr)
        s = new RenderSurfaceMetal;
    s->colorSurface = color;
    s->dimension = dimension;
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = std::clamp(samples, 1, 4);
    s->backBuffer = backBuffer;
    s->flags = flags;
    return s;
}

RenderSurfaceBase* GfxDeviceMetal::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                            int /*depth*/, int dimension, int format, uint32_t flags)
{
    const PixelFormat pixel = GetMetalRenderTextureFormat(format, (flags & kMetalSurfaceSRGB) != 0);
    // Without storage there is nothing to allocate or to sample, so the texture ID is not
    // registered and the result is a description with a size only.
    if (flags & kMetalSurfaceNoStorage)
        return CreateDummySurfaceMetal(true, width, height, false);
    RenderSurfaceMetal* s = InitRenderSurface(nullptr, true, dimension, texture, width, height, samples, false, flags);
    s->format = format;
    TextureDescriptor desc;
    desc.textureType = dimension == 4 ? TextureTypeCube : s->samples > 1 ? TextureType2DMultisample : TextureType2D;
    desc.width = static_cast<uint64_t>(width);
    desc.height = static_cast<uint64_t>(height);
    desc.pixelFormat = pixel;
    // With mipmaps the full chain down from the surface size is allocated; otherwise there is just
    // the base level.
    desc.mipmapLevelCount = (flags & kMetalSurfaceHasMipMap) ? uint64_t(CalculateMipMapCountGLES(width, height, 1)) : 1;
    desc.sampleCount = static_cast<uint64_t>(s->samples);
    s->texture = m_Device->NewTextureWithDescriptor(desc);
    // Puts the surface's texture under the engine ID so that it can be bound like any other. The
    // surface and the entry each hold a reference. If creation failed, the surface is still
    // returned, without a texture.
    if (s->texture && texture != 0)
        RegisterTextureMetal(texture, s->texture.get());
    // A multisampled colour surface gets a single-sample twin of the same size and format.
    // Read-back, grabs and ResolveColorSurface take this second texture when it exists.
    if (s->samples > 1)
    {
        TextureDescriptor resolve = desc;
        resolve.sampleCount = 1;
        resolve.textureType = TextureType2D;
        s->secondTexture = m_Device->NewTextureWithDescriptor(resolve);
    }
    return s;
}

RenderSurfaceBase* GfxDeviceMetal::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                            int dimension, int depthFormat, uint32_t flags)
{
    if (flags & kMetalSurfaceNoStorage)
        return CreateDummySurfaceMetal(false, width, height, false);
    RenderSurfaceMetal* s = InitRenderSurface(nullptr, false, dimension, texture, width, height, samples, false, flags);
    s->format = depthFormat;
    TextureDescriptor desc;
    desc.textureType = dimension == 4 ? TextureTypeCube : s->samples > 1 ? TextureType2DMultisample : TextureType2D;
    desc.width = static_cast<uint64_t>(width);
    desc.height = static_cast<uint64_t>(height);
    desc.pixelFormat = depthFormat != 0 ? PixelFormatDepth32Float : PixelFormatInvalid;
    desc.sampleCount = static_cast<uint64_t>(s->samples);
    s->texture = m_Device->NewTextureWithDescriptor(desc);
    if (s->texture && texture != 0)
        RegisterTextureMetal(texture, s->texture.get());
    // Depth format 2 adds a separate stencil texture with the same size, type and sample count as
    // the depth texture. Note that secondTexture means stencil on a depth surface but the resolved
    // image on a colour surface.
    if (depthFormat == 2)
    {
        TextureDescriptor stencil = desc;
        stencil.pixelFormat = PixelFormatStencil8;
        s->secondTexture = m_Device->NewTextureWithDescriptor(stencil);
    }
    return s;
}

void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    // The screen's surfaces belong to the device and are not deleted here; in that case the
    // caller's pointer keeps its value.
    if (s == nullptr || s->backBuffer || s == &m_BackColor || s == &m_BackDepth)
        return;
    // Clear the surface from the active setup before deleting it. The read-back functions take
    // their source from there and would otherwise follow a dangling pointer.
    for (RenderSurfaceBase*& active : m_Active.setup.color)
        if (active == s)
            active = nullptr;
    if (m_Active.setup.depth == s)
        m_Active.setup.depth = nullptr;
    // This releases the entry's reference and clears the bound slots. Deleting the surface then
    // gives up the surface's own references.
    if (s->textureID != 0)
        UnregisterNativeTexture(s->textureID);
    delete s;
    surface = nullptr;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    auto* src = static_cast<RenderSurfaceMetal*>(source);
    auto* dst = static_cast<RenderSurfaceMetal*>(destination);
    // Nothing is copied or encoded here: the destination takes over a reference to the source's
    // resolved texture, and both surfaces share it afterwards. A source without a second texture
    // leaves the destination unchanged.
    if (src == nullptr || dst == nullptr || !src->secondTexture)
        return;
    dst->texture = src->secondTexture;
    // The destination's ID must follow the exchange, or sampling it would still show the previous
    // texture. A surface with ID 0 is ignored by the registration.
    RegisterTextureMetal(dst->textureID, dst->texture.get());
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase*& surface)
{
    // The surface and its texture stay in place; only the load action changes, so that the next
    // pass need not load the old pixels. Reading from the active surfaces sets it back to load.
    if (surface != nullptr)
        static_cast<RenderSurfaceMetal*>(surface)->loadAction = kMetalLoadActionDontCare;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    auto* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr || (s->flags & kMetalSurfaceNoStorage))
        return;
    if (s->texture)
        s->texture->SetLabel(name != nullptr ? name : "");
    if (s->secondTexture)
        s->secondTexture->SetLabel(name != nullptr ? name : "");
}

RenderSurfaceMetal* InitRenderSurfaceMetal(RenderSurfaceMetal* surface, bool color, int dimension, TextureID texture,
                                           int width, int height, int samples, bool backBuffer, uint32_t flags)
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    // Without a current device the surface is returned untouched, so a null argument gives a null
    // result instead of a new surface.
    if (device == nullptr)
        return surface;
    return device->InitRenderSurface(surface, color, dimension, texture, width, height, samples, backBuffer, flags);
}

// Makes a surface that has a size but no textures, marked kMetalSurfaceNoStorage so that
// SetRenderSurfaceName skips it. It needs no device, and the caller owns the result.
RenderSurfaceMetal* CreateDummySurfaceMetal(bool color, int width, int height, bool backBuffer)
{
    RenderSurfaceMetal* s = new RenderSurfaceMetal;
    s->colorSurface = color;
    s->width = width;
    s->height = height;
    s->samples = 1;
    s->backBuffer = backBuffer;
    s->flags = kMetalSurfaceNoStorage;
    return s;
}

TextureID RegisterSurfaceTextureMetal(RenderSurfaceMetal* surface, Texture* texture)
{
    GfxDeviceMetal* device = GetCurrentDeviceMetal();
    if (surface == nullptr || device == nullptr)
        return 0;
    // An ID is created only once there is a texture to put under it, and it is then kept for the
    // surface's later textures.
    if (surface->textureID == 0 && texture != nullptr)
        surface->textureID = device->CreateTextureID();
    // A null texture with an existing ID empties the entry but keeps the ID and its sampling
    // settings, so the next texture can take its place. The surface's own texture field is not
    // changed here.
    if (surface->textureID != 0)
        device->RegisterTextureMetal(surface->textureID, texture);
    return surface->textureID;
}

// ---- read-back --------------------------------------------------------------------------------------
bool GfxDeviceMetal::ReadPixelsMetal(RenderSurfaceMetal* surface, int x, int y, int width, int height,
                                     ReadPixels& out)
{
    // Reading ends the running pass. The active surfaces are set to load so that the pass that
    // continues the drawing keeps what is already there instead of clearing or dropping it.
    if (auto* c0 = static_cast<RenderSurfaceMetal*>(m_Active.setup.color[0]))
        c0->loadAction = kMetalLoadActionLoad;
    if (auto* d = static_cast<RenderSurfaceMetal*>(m_Active.setup.depth))
        d->loadAction = kMetalLoadActionLoad;
    m_Active.colorLoad[0] = m_Active.depthLoad = kMetalLoadActionLoad;
    if (m_Encoder)
    {
        // Metal requires an encoder to be ended before its command buffer is committed.
        m_Encoder->EndEncoding();
        m_Encoder = nullptr;
    }
    if (m_CommandBuffer)
    {
        m_CommandBuffer->Commit();
        // The CPU read below must see the finished image, so this blocks until the GPU has
        // executed the work committed so far. No command buffer exists afterwards, even if the
        // function then returns false, which is why the callers always start a new one.
        m_CommandBuffer->WaitUntilCompleted();
        m_CommandBuffer = nullptr;
    }
    if (surface == nullptr)
        return false;
    // Multisampled textures cannot be read by the CPU, so the resolved one is taken when it
    // exists.
    Texture* source = surface->secondTexture ? surface->secondTexture.get() : surface->texture.get();
    // The rectangle must lie completely inside the texture; it is refused rather than clipped, and
    // out keeps its previous contents.
    if (source == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > int(source->Width()) ||
        y + height > int(source->Height()))
        return false;
    out.format = GetReadbackFormatMetal(source->GetPixelFormat());
    out.width = width;
    out.height = height;
    out.rowBytes = width * ReadbackBytes(out.format);
    out.bytes.assign(static_cast<size_t>(out.rowBytes) * static_cast<size_t>(height), 0);
    // y counts from the bottom, whereas Metal's rows start at the top. For a texture 1080 high, y
    // = 10 and height = 100 give top = 970. The bytes still arrive with the topmost row first, so
    // callers that want the bottom row first must reverse them.
    const int top = int(source->Height()) - y - height;
    source->GetBytes(out.bytes.data(), uint64_t(out.rowBytes),
                     Region::Make2D(uint64_t(x), uint64_t(top), uint64_t(width), uint64_t(height)), 0);
    return true;
}

bool GfxDeviceMetal::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba)
{
    // The active colour surface 0, as the engine drew into it; between
    // passes (none is active) the screen.
    auto* active = static_cast<RenderSurfaceMetal*>(m_Active.setup.color[0]);
    ReadPixels pixels;
    const bool ok = ReadPixelsMetal(active != nullptr ? active : &m_BackColor, x, y, width, height, pixels);
    // A null destination still runs the read with its wait for the GPU, and the result tells
    // whether the rectangle could be read.
    if (ok && rgba != nullptr)
    {
        // Rows top-down in the read; the destination runs bottom-up.
        for (int row = 0; row < height; ++row)
        {
            // Destination row 0 comes from the last row read. With height 4, rows 0 to 3 take
            // source rows 3 to 0.
            const uint8_t* src = pixels.bytes.data() + size_t(height - 1 - row) * size_t(pixels.rowBytes);
            uint8_t* dst = rgba + size_t(row) * size_t(width) * 4;
            for (int i = 0; i < width; ++i)
                ReadbackToRGBA(pixels.format, src + i * ReadbackBytes(pixels.format), dst + i * 4);
        }
    }
    // Done on failure as well, because ReadPixelsMetal has already committed the old command
    // buffer. The encoder is gone too, so the state recorded as set on it must be invalidated and
    // set again on the next one.
    NewCommandBuffer();
    m_EncoderState = 0;
    InvalidateState();
    return ok;
}

bool GfxDeviceMetal::ReadbackIntoTexture(TextureID texture, int x, int y, int width, int height, int destX,
                                         int destY)
{
    ReadPixels pixels;
    // Unlike ReadbackImage there is no fallback to the screen: without an active colour surface
    // the pending work is still completed, but the read fails.
    bool ok =
        ReadPixelsMetal(static_cast<RenderSurfaceMetal*>(m_Active.setup.color[0]), x, y, width, height, pixels);
    TextureEntryMetal* entry = FindTextureEntry(texture);
    // The destination is checked after the read, so that every outcome reaches the restart of the
    // command buffer at the end.
    ok = ok && entry != nullptr && entry->texture != nullptr && destX >= 0 && destY >= 0 &&
         destX + width <= int(entry->texture->Width()) && destY + height <= int(entry->texture->Height());
    if (ok)
    {
        // Converted into the texture's own format, bottom row first as
        // images are stored.
        const PixelFormat format = entry->texture->GetPixelFormat();
        const size_t bytes = PixelFormatBytes(format);
        // Rows are packed without padding in the texture's own pixel size. The minimum of 1 keeps
        // the buffer from being empty if the format reports 0 bytes per pixel.
        std::vector<uint8_t> converted(size_t(width) * size_t(height) * std::max<size_t>(bytes, 1));
        for (int row = 0; row < height && ok; ++row)
        {
            const uint8_t* src = pixels.bytes.data() + size_t(height - 1 - row) * size_t(pixels.rowBytes);
            for (int i = 0; i < width && ok; ++i)
            {
                float colour[4];
                ReadbackToFloat(pixels.format, src + i * ReadbackBytes(pixels.format), colour);
                // Whether packing works depends on the format alone, so an unsupported one fails
                // at the first pixel, both loops stop and the texture is not touched.
                ok = PackPixel(format, colour, converted.data() + (size_t(row) * size_t(width) + size_t(i)) * bytes);
            }
        }
        // Only mip level 0 is replaced; smaller levels keep their earlier contents.
        if (ok)
            entry->texture->ReplaceRegion(Region::Make2D(uint64_t(destX), uint64_t(destY), uint64_t(width),
                                                         uint64_t(height)),
                                          0, converted.data(), uint64_t(width) * bytes);
    }
    m_EncoderState = 0;
    NewCommandBuffer();
    InvalidateState();
    return ok;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, int x, int y, int width, int height)
{
    auto* destination = static_cast<RenderSurfaceMetal*>(color);
    auto* source = static_cast<RenderSurfaceMetal*>(m_Active.setup.color[0]);
    // Needs an open pass: an encoder, an active colour surface to copy from and a destination that
    // has a texture. Otherwise the grab does nothing.
    if (!m_Encoder || destination == nullptr || source == nullptr || !destination->texture)
        return;
    Texture* src = source->secondTexture ? source->secondTexture.get() : source->texture.get();
    Texture* dst = destination->texture.get();
    if (src == nullptr)
        return;
    // The copy interrupts the pass, so the active surfaces must be loaded again when drawing
    // continues, as in ReadPixelsMetal.
    source->loadAction = kMetalLoadActionLoad;
    if (auto* d = static_cast<RenderSurfaceMetal*>(m_Active.setup.depth))
        d->loadAction = kMetalLoadActionLoad;
    m_Active.colorLoad[0] = m_Active.depthLoad = kMetalLoadActionLoad;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > int(src->Width()) ||
        y + height > int(src->Height()) || width > int(dst->Width()) || height > int(dst->Height()))
        return;
    // The rectangle counts rows from the bottom, as ReadPixelsMetal and the
    // GLES device do, and lands in the destination's bottom rows; Metal's
    // rows run from the top.
    const uint64_t sourceTop = src->Height() - uint64_t(y) - uint64_t(height);
    // With a source 720 high, y = 0 and height = 256, the copy starts at source row 464. In a
    // destination 512 high it lands at row 256 and fills the lower half.
    const uint64_t destinationTop = dst->Height() - uint64_t(height);
    // A texture-to-texture blit does not convert, so it is used only when the formats are equal.
    // It stays on the GPU, while the other branch goes through the CPU and waits.
    if (src->GetPixelFormat() == dst->GetPixelFormat())
    {
        // The encoder's pass writes its resolve first.
        m_Encoder->EndEncoding();
        m_Encoder = nullptr;
        // The blit goes into the same command buffer, after the ended pass, and therefore copies
        // what that pass has drawn. Nothing has to be committed or waited for.
        Ref<BlitCommandEncoder> blit = m_CommandBuffer->BlitCommandEncoderNew();
        if (blit)
        {
            blit->CopyFromTexture(src, 0, 0, {uint64_t(x), sourceTop, 0}, {uint64_t(width), uint64_t(height), 1}, dst,
                                  0, 0, {0, destinationTop, 0});
            blit->EndEncoding();
        }
    }
    else
    {
        ReadPixels pixels;
        if (ReadPixelsMetal(source, x, y, width, height, pixels))
        {
            std::vector<uint16_t> half(size_t(width) * size_t(height) * 4);
            for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            {
                uint8_t rgba[4];
                // The pixels pass through 8 bits per channel, so the halves hold values from 0 to
                // 1 in steps of 1/255. Rows are not reversed here, because source and destination
                // both run from the top.
                ReadbackToRGBA(pixels.format, pixels.bytes.data() + i * size_t(ReadbackBytes(pixels.format)), rgba);
                for (int c = 0; c < 4; ++c)
                {
                    const float v = rgba[c] / 255.0f;
                    FloatToHalf(GetHalfFloatTables(), &v, &half[i * 4 + c]);
                }
            }
            // The converted pixels are four halves, 8 bytes each, which fits this destination
            // format only. With another format the destination keeps its contents.
            if (dst->GetPixelFormat() == PixelFormatRGBA16Float)
                dst->ReplaceRegion({{0, destinationTop, 0}, {uint64_t(width), uint64_t(height), 1}}, 0, 0, half.data(),
                                   uint64_t(width) * 8, uint64_t(width) * 8 * uint64_t(height));
        }
        // Needed in this branch only, since ReadPixelsMetal has committed the command buffer; the
        // blit branch goes on using its own.
        NewCommandBuffer();
    }
    // Both branches have ended the encoder, so the state set on it no longer counts and has to be
    // applied again to the next one.
    m_EncoderState = 0;
    InvalidateState();
}
