// The dynamic font atlas: an 8-bit alpha texture cut into square blocks,
// filled by a corner packer, rebuilt (and grown) when a frame's glyphs do not
// fit, up to the device's limit.
#include "Runtime/text/DynamicFontAtlas.h"

#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Chooses between two write paths: true edits a CPU-side image that is uploaded later as a whole,
// false sends each glyph straight to the device. WriteTexels, ClearTexture, ResetCachedTexture and
// RequestCharactersInTexture all branch on it.
bool gUseCPUImage = false;
// Above zero while text meshes refresh after a rebuild, so a rebuild caused by that refresh
// doesn't notify listeners itself.
int gRebuildDepth = 0;
int gRequestDepth = 0;
std::vector<FontTextureRebuiltCallback> gRebuiltCallbacks;

// Doubles from 1, so 0 gives 1 and 100 gives 128. Stopping at 0x80000000 keeps the shift from
// wrapping to 0 and looping forever.
unsigned int PowerOfTwoAtLeast(unsigned int v)
{
    unsigned int p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

int CurrentFrame()
{
    return GetGameClock().frameCount;
}

// A device limit of zero or less counts as unknown, and kMaxFontAtlasSize is used instead.
unsigned int AtlasLimit()
{
    const int max = GetTextureCaps().maxTextureSize;
    return unsigned(std::min(max > 0 ? max : int(kMaxFontAtlasSize), int(kMaxFontAtlasSize)));
}

int UploadColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : 0;
}

// Writes a w x h block of texels at (x, y): to the device, or into the CPU
// image (uploaded by the caller). Never outside the texture.
void WriteTexels(Texture2D& texture, const uint8_t* data, int x, int y, int w, int h)
{
    // The texels in data must be tightly packed, w bytes per row, because both paths below use w
    // as the row pitch.
    NoteTextureContentChange();
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > texture.GetDataWidth() || y + h > texture.GetDataHeight())
        return;
    if (gUseCPUImage)
    {
        ImageReference image;
        if (!texture.GetWritableImage(image))
            return;
        // The cast only satisfies the constructor; source is just read by the blit.
        ImageReference source(w, h, w, kTexFormatAlpha8, const_cast<uint8_t*>(data));
        ImageReference target = image.ClipRect(x, y, w, h);
        if (target.HasData())
            BlitImage(target, source, 0);
        return;
    }
    if (GfxDevice* device = PeekGfxDevice())
        device->UploadTextureSubData2D(texture.GetTextureID(), data, size_t(w) * size_t(h), 0, x, y, w, h,
                                       kTexFormatAlpha8, UploadColorSpace(texture));
}

// The texel count a glyph run needs zero-filled, on the stack when small.
void ClearTexture(Texture2D& texture, int w, int h)
{
    const size_t bytes = size_t(w) * size_t(h);
    if (gUseCPUImage)
    {
        ImageReference image;
        // Cleared row by row because a row's stride may exceed its width; Alpha8 takes one byte
        // per texel, so the width is also the byte count.
        if (texture.GetWritableImage(image))
            for (int row = 0; row < image.GetHeight(); ++row)
                std::memset(image.GetRowPtr(row), 0, size_t(image.GetWidth()));
        texture.RebuildMipMapsAndUpload();
        return;
    }
    // Small atlases clear from the stack, larger ones from the temporary
    // allocator.
    uint8_t small[1984];
    dynamic_array<uint8_t> large(kMemTempAlloc);
    uint8_t* zeros = small;
    if (bytes > sizeof(small))
    {
        large.resize_initialized(bytes, 0);
        zeros = large.data();
    }
    else
        std::memset(small, 0, bytes);
    WriteTexels(texture, zeros, 0, 0, w, h);
}

// One glyph to put back after a rebuild. A size of -1 marks a character of the caller's text,
// whose size and style come from the format stack; other entries carry their own.
struct RequestEntry
{
    unsigned int character;
    int size;
    int style;
};
} // namespace

// Only sets the flag. A texture's readability is changed in ResetCachedTexture, so an existing
// atlas adapts at its next reset.
void SetFontAtlasUsesCPUImage(bool useCPUImage)
{
    gUseCPUImage = useCPUImage;
}

bool GetFontAtlasUsesCPUImage()
{
    return gUseCPUImage;
}

namespace TextRenderingPrivate
{
// Starts an empty block: no placed rectangles and one candidate corner at its origin. Coordinates
// are relative to the block. Clearing the corners invalidates the cursor, so it has to be set
// again here.
void Font::ResetPacker()
{
    m_BlockRects.clear();
    m_BlockCorners.clear();
    m_BlockCorners.insert(BlockCorner{0, 0});
    m_CornerCursor = m_BlockCorners.begin();
}

// Drops all glyph records and rebuilds the atlas at m_AtlasWidth x m_AtlasHeight. Returns false if
// there is no texture, if it can't be initialised, or if the wanted size exceeded the limit; in
// the last case the atlas is still usable at the clamped size.
bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    // Records go first, since their UVs refer to texels that are about to be cleared.
    m_CharacterRects.clear();
    CacheRects();
    const unsigned int limit = AtlasLimit();
    bool fits = true;
    if (m_AtlasWidth > limit || m_AtlasHeight > limit)
    {
        ErrorString(FormatString("Failed to update dynamic font (%s) texture; all the needed characters do not fit "
                                 "onto a single texture (max size %i). Try using less text or a smaller font size.",
                                 GetName(), int(limit)));
        m_AtlasWidth = limit;
        m_AtlasHeight = limit;
        // The atlas is still rebuilt at the limit below: the packer must
        // never address texels the texture does not have.
        fits = false;
    }
    Texture2D* texture = dynamic_instanceid_cast<Texture2D>(m_Texture.Get());
    if (texture == nullptr)
        return false;
    if (gUseCPUImage)
        texture->SetIsReadable(true);
    else
        texture->MarkMadeNonReadable();
    GfxDevice* device = PeekGfxDevice();
    const bool metal = device != nullptr && device->GetRenderer() == kGfxRendererMetal;
    if (texture->GetDataWidth() != int(m_AtlasWidth) || texture->GetDataHeight() != int(m_AtlasHeight) ||
        !texture->IsUploaded() || metal)
    {
        if (!texture->InitTexture(int(m_AtlasWidth), int(m_AtlasHeight), kTexFormatAlpha8, 0, 1, -1, 0))
            return false;
        texture->RebuildMipMapsAndUpload();
    }
    ClearTexture(*texture, int(m_AtlasWidth), int(m_AtlasHeight));
    ResetPacker();
    m_BlockIndex = 0;
    // Blocks hold about eight glyphs of the font's size per side, never shrink except to fit the
    // atlas width, and are a power of two when this term wins. Font size 16 asks for 128; size 20
    // asks for 160 and gets 256.
    m_BlockSize =
        std::min(m_AtlasWidth, std::max(m_BlockSize, PowerOfTwoAtLeast(8u * unsigned(std::max(m_FontSize, 0)))));
    return fits;
}

// Doubles the shorter side, or the height when both are equal: 256x256 becomes 256x512, then
// 512x512. Only the numbers change here; ResetCachedTexture must follow to resize the texture and
// restart the packer. A largest size of 100 asks for blocks of 512.
void Font::GrowTexture(int largestSize)
{
    if (m_AtlasWidth < m_AtlasHeight)
        m_AtlasWidth *= 2;
    else
        m_AtlasHeight *= 2;
    m_BlockSize =
        std::min(m_AtlasWidth, std::max(m_BlockSize, PowerOfTwoAtLeast(4u * unsigned(std::max(largestSize, 0)))));
}

// Coordinates are relative to the current block. Edges are half-open, so touching rectangles don't
// overlap: with one at x 0 and width 10, another may start at x 10.
bool Font::IsRectFree(int x, int y, int w, int h) const
{
    if (x < 0 || y < 0 || x + w > int(m_BlockSize) || y + h > int(m_BlockSize))
        return false;
    for (const BlockRect& r : m_BlockRects)
        if (x < r.x + r.width && y < r.y + r.height && r.x < x + w && r.y < y + h)
            return false;
    return true;
}

void Font::AddCharacterInfoEntry(unsigned int character, const Rectf& uv, const Rectf& vert, bool flipped, int size,
                                 int style, float advance)
{
    CharacterInfo record;
    // Stored relative to m_AsciiStartOffset in unsigned arithmetic; RequestCharactersInTexture
    // adds the offset back when it collects glyphs for a rebuild.
    record.index = unsigned(character) - unsigned(m_AsciiStartOffset);
    record.uv = uv;
    record.vert = vert;
    record.width = advance;
    // Zero stands for the font's own size, matching the way RequestCharactersInTexture normalises
    // sizes before its lookup.
    record.size = size == m_FontSize ? 0 : size;
    record.style = style;
    record.lastUsedFrame = CurrentFrame();
    record.flipped = flipped;
    m_CharacterRects.push_back(record);
    EnterRecord(record);
}

// Renders a glyph, packs it into the current block or a later one, writes its texels and records
// it. Returns false only when no remaining block has room, which tells the caller to rebuild; a
// glyph that can't be rendered still gets a record and returns true.
bool Font::AddCharacterToTexture(unsigned int character, int size, int style)
{
    RenderedGlyph glyph;
    const bool rendered = RenderGlyph(character, size, style | int(m_DefaultStyle), glyph);
    int w = glyph.width, h = glyph.rows;
    float advance = glyph.advance;
    Rectf vert = glyph.rect;
    if (!rendered || (glyph.bitmap == nullptr && w * h != 0))
    {
        // A glyph FreeType could not give is packed as an empty one.
        w = h = 0;
        advance = rendered ? advance : 0.0f;
        if (!rendered)
            vert = Rectf(0, 0, 0, 0);
        glyph.bitmap = nullptr;
    }

    // Wide glyphs are stored transposed, so that blocks fill by height.
    std::vector<uint8_t> buffer;
    const uint8_t* texels = glyph.bitmap;
    bool flipped = false;
    if (texels != nullptr && w > h)
    {
        buffer.resize(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                buffer[size_t(w - 1 - i) * size_t(h) + size_t(h - 1 - j)] = texels[size_t(j) * glyph.pitch + i];
        std::swap(w, h);
        texels = buffer.data();
        flipped = true;
    }
    else if (texels != nullptr && glyph.pitch > w)
    {
        // Removes the padding at the end of each source row, since WriteTexels expects rows of
        // exactly w bytes.
        buffer.resize(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j)
            std::memcpy(&buffer[size_t(j) * w], texels + size_t(j) * glyph.pitch, size_t(w));
        texels = buffer.data();
    }
    else if (texels == nullptr && w > h)
    {
        // Keeps the flipped flag in step with the dimensions even when there are no texels to
        // move.
        std::swap(w, h);
        flipped = true;
    }

    const int pad = m_CharacterPadding;
    // Grows the quad by the padding on every side. The height is negative, running down from y:
    // with padding 1, y 8 and height -10 become y 9 and height -12, covering 9 to -3 instead of 8
    // to -2.
    vert = Rectf(vert.x - pad, vert.y + pad, vert.width + 2 * pad, vert.height - 2 * pad);

    // Padding counts on both sides, spacing once: width 10 with padding 1 and spacing 1 reserves
    // 13.
    const int rw = w + m_CharacterSpacing + 2 * pad;
    const int rh = h + m_CharacterSpacing + 2 * pad;
    const unsigned int blocks = (m_AtlasWidth / m_BlockSize) * (m_AtlasHeight / m_BlockSize);
    // The search resumes at the cursor left by the previous glyph. If it runs out of corners it
    // wraps to the first one, and only a pass that began there proves the block full.
    bool startedAtFirst = m_CornerCursor == m_BlockCorners.begin();
    auto corner = m_CornerCursor;
    BlockRect placed{0, 0, 0, 0};
    for (;;)
    {
        if (corner == m_BlockCorners.end())
        {
            if (startedAtFirst)
            {
                // Blocks are used in order and earlier ones aren't revisited. A glyph larger than
                // a block ends here too, after failing in each remaining one.
                if (m_BlockIndex + 1 >= blocks)
                    return false;
                ++m_BlockIndex;
                ResetPacker();
            }
            corner = m_BlockCorners.begin();
            startedAtFirst = true;
            continue;
        }
        if (IsRectFree(corner->x, corner->y, rw, rh))
        {
            int x = corner->x, y = corner->y;
            // Slides the rectangle towards lower x, then lower y, to close gaps that the corner
            // alone would leave.
            while (x - 1 > 0 && IsRectFree(x - 1, y, rw, rh))
                --x;
            while (y - 1 > 0 && IsRectFree(x, y - 1, rw, rh))
                --y;
            placed = BlockRect{x, y, rw, rh};
            m_BlockRects.push_back(placed);
            auto next = std::next(corner);
            // The following corner is kept by value and looked up again once the set has changed.
            // Real corners are never negative, so -1 can mark the end.
            const BlockCorner nextValue = next != m_BlockCorners.end() ? *next : BlockCorner{-1, -1};
            m_BlockCorners.erase(corner);
            // The used corner gives way to two, beside and beyond the rectangle: a 13x13 one at
            // (0, 0) leaves (13, 0) and (0, 13).
            m_BlockCorners.insert(BlockCorner{x + rw, y});
            m_BlockCorners.insert(BlockCorner{x, y + rh});
            m_CornerCursor = nextValue.x < 0 ? m_BlockCorners.end() : m_BlockCorners.find(nextValue);
            break;
        }
        ++corner;
    }

    // Blocks run along a row, then on to the next row. With 128-texel blocks in a 256-wide atlas,
    // block 3 starts at 384 % 256 = 128 across and 128 * (384 / 256) = 128 down.
    const int u = int((m_BlockIndex * m_BlockSize) % m_AtlasWidth) + placed.x;
    const int v = int(m_BlockSize * ((m_BlockIndex * m_BlockSize) / m_AtlasWidth)) + placed.y;
    if (texels != nullptr)
        if (Texture2D* texture = dynamic_instanceid_cast<Texture2D>(m_Texture.Get()))
            WriteTexels(*texture, texels, u + pad, v + pad, w, h);
    // Covers glyph and padding but not spacing, with a negative height like the quad's. A 10x12
    // glyph with padding 1 at the origin of a 256x256 atlas gets (0, 14/256, 12/256, -14/256).
    const Rectf uv(float(u) / float(m_AtlasWidth), float(v + h + 2 * pad) / float(m_AtlasHeight),
                   float(w + 2 * pad) / float(m_AtlasWidth), -float(h + 2 * pad) / float(m_AtlasHeight));
    AddCharacterInfoEntry(character, uv, vert, flipped, size, style, advance);
    return true;
}

// Makes sure the printable characters of the text are in the atlas, at the size and style in force
// at each position. When the atlas fills up, it collects the glyphs to keep, resets the texture
// and starts over from the first entry. False means the rebuild failed, for example at the size
// limit.
bool Font::RequestCharactersInTexture(const uint16_t* characters, int count, int size, int style,
                                      const FormatChange* changes, size_t changeCount)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.Get() == nullptr && !ResetCachedTexture())
        return false;
    int largestSize = 0;
    bool added = false;
    bool rebuilt = false;
    std::vector<RequestEntry> entries; // per-character requests after a rebuild
    // The format stack keeps its storage between requests (main thread; a
    // request made from inside another, through its callbacks, takes its own).
    static std::vector<FormatState> sharedStack;
    std::vector<FormatState> ownStack;
    std::vector<FormatState>& stack = gRequestDepth == 0 ? sharedStack : ownStack;
    struct DepthScope
    {
        DepthScope() { ++gRequestDepth; }
        ~DepthScope() { --gRequestDepth; }
    } depth;
    bool restart = true;
    while (restart)
    {
        restart = false;
        // Each pass replays the format changes from the beginning, so the stack must return to the
        // caller's base size and style.
        stack.assign(1, FormatState());
        stack[0].style = style;
        stack[0].size = size;
        size_t change = 0;
        const int total = entries.empty() ? count : int(entries.size());
        for (int e = 0; e < total; ++e)
        {
            // Format changes only address the caller's text, not the glyphs
            // collected after it.
            while (change < changeCount && e >= changes[change].position && (entries.empty() || e < count))
            {
                ApplyFormatChange(stack, changes[change]);
                // Jumps over text that belongs to the change and isn't drawn: a change at position
                // 3 with skipCount 3 resumes at 6. The skip may pass the end, hence the check
                // after the loop.
                e += changes[change].skipCount;
                ++change;
            }
            if (e >= total)
                break;
            unsigned int ch = entries.empty() ? characters[e] : entries[e].character;
            int s = stack.back().size, st = stack.back().style;
            if (!entries.empty() && entries[e].size != -1)
            {
                s = entries[e].size;
                st = entries[e].style;
            }
            // Asking for the font's size explicitly or through 0 has to find the same record.
            if (s == m_FontSize)
                s = 0;
            if (s > kMaxFontSize)
                s = kMaxFontSize;
            largestSize = std::max(largestSize, s == 0 ? m_FontSize : s);
            // Codes up to 31 are control characters and take no room in the atlas.
            if (ch <= 31 || HasCharacterInTexture(ch, s, st))
                continue;
            if (AddCharacterToTexture(ch, s, st))
            {
                added = true;
                continue;
            }
            // Full: rebuild with this frame's glyphs, growing when they are many.
            if (rebuilt)
                GrowTexture(largestSize);
            else
            {
                const size_t before = m_CharacterRects.size();
                std::vector<RequestEntry> used;
                used.reserve(size_t(count) + before);
                // The caller's text comes first, so entry indices still match the positions in the
                // format changes.
                for (int i = 0; i < count; ++i)
                    used.push_back(RequestEntry{characters[i], -1, -1});
                const int frame = CurrentFrame();
                // The lookup tables carry the frame stamps.
                for (const CharacterInfo& r : m_AsciiGlyphs)
                    if (r.width != 0.0f && r.lastUsedFrame == frame)
                        used.push_back(RequestEntry{r.index + unsigned(m_AsciiStartOffset), r.size, r.style});
                for (const CharacterInfo& r : m_OtherGlyphs)
                    if (r.lastUsedFrame == frame)
                        used.push_back(RequestEntry{r.index + unsigned(m_AsciiStartOffset), r.size, r.style});
                entries.swap(used);
                // A rebuild at the same size helps only if enough old glyphs drop out. With 100
                // records before, 60 entries keep the size and 90 grow it. Repeated characters in
                // the text count each time.
                if (double(entries.size()) > 0.8 * double(before))
                    GrowTexture(largestSize);
            }
            rebuilt = true;
            // Must come after the collection above, because it clears the records.
            if (!ResetCachedTexture())
                return false;
            restart = true;
            break;
        }
    }
    // In CPU mode the glyphs so far exist only in the image; one upload after the loop serves them
    // all.
    if (gUseCPUImage && added)
        if (Texture2D* texture = dynamic_instanceid_cast<Texture2D>(m_Texture.Get()))
            texture->RebuildMipMapsAndUpload();
    if (rebuilt)
    {
        // Refreshing meshes can request characters and rebuild again. The inner call then finds
        // the depth still at 1 after its own decrement and stays silent, so listeners hear once,
        // from the outermost rebuild, after the meshes are refreshed.
        ++gRebuildDepth;
        RefreshAllTextMeshes();
        --gRebuildDepth;
        if (gRebuildDepth == 0)
            InvokeTextureRebuiltCallback();
    }
    return true;
}

// Adds up advances until the sum passes offset and returns that character's index: advances of 10
// each and offset 15 give 1. Returns count if the text ends first, and 0xFFFFFFFF when a character
// has no advance.
unsigned int Font::FindCharacterIndexAtOffset(const uint16_t* characters, int count, int size, int style, float offset)
{
    RequestCharactersInTexture(characters, count, 0, 0, nullptr, 0);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float advance = GetCharacterWidth(characters[i], size, style);
        if (advance == 0.0f)
            return 0xFFFFFFFFu;
        sum += advance;
        if (sum > offset)
            return unsigned(i);
    }
    return unsigned(count);
}

void Font::InvokeTextureRebuiltCallback()
{
    // Iterates over a copy so that callbacks may register or unregister during the loop; such
    // changes count from the next notification.
    for (FontTextureRebuiltCallback callback : std::vector<FontTextureRebuiltCallback>(gRebuiltCallbacks))
        callback(*this);
    const ManagedFontTextureRebuilt* managed = Service<const ManagedFontTextureRebuilt>::Get();
    if (managed != nullptr && GetScriptingObject() != nullptr)
        managed->notify(*this);
}
} // namespace TextRenderingPrivate

// Fonts that aren't dynamic return early from the reset. Meshes are refreshed once, after the last
// font, since their UVs refer to the old atlases.
void ResetAllDynamicFontTextures()
{
    std::vector<Object*> fonts;
    FindAllObjectsDerivedFrom(kClassFont, fonts, false);
    for (Object* o : fonts)
        static_cast<Font*>(o)->ResetCachedTexture();
    RefreshAllTextMeshes();
}

void RefreshAllTextMeshes()
{
    FlushTextMeshCacheThroughHooks();
}

// Registering the same callback twice has no further effect, so one unregister is enough to remove
// it.
void RegisterFontTextureRebuiltCallback(FontTextureRebuiltCallback callback)
{
    if (std::find(gRebuiltCallbacks.begin(), gRebuiltCallbacks.end(), callback) == gRebuiltCallbacks.end())
        gRebuiltCallbacks.push_back(callback);
}

// Does nothing for a callback that isn't registered.
void UnregisterFontTextureRebuiltCallback(FontTextureRebuiltCallback callback)
{
    gRebuiltCallbacks.erase(std::remove(gRebuiltCallbacks.begin(), gRebuiltCallbacks.end(), callback),
                            gRebuiltCallbacks.end());
}
