/*
 * Serves text meshes from a process-wide store and lays a text out only on a miss.
 * GetCachedTextMesh turns its arguments into normalised keys, scans the hashes, and for a new text
 * runs TextMeshCacheEntry::Generate, which drives a TextMeshGenerator and copies its vertices,
 * indices and cursors into a Mesh. These are all relative to a pen origin, so the two cursor
 * queries convert through GetAnchorOffset to the caller's rectangle. gCache and gCacheHashes are
 * parallel arrays and must change together. Entries leave by ageing, or through gRetired after a
 * flush.
 */
#include "Runtime/text/TextMeshCache.h"

#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/math/AABB.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/TextMeshGeneratorFont.h"
#include "Runtime/text/TextRenderingModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using TextRenderingPrivate::Font;

namespace
{
// Larger sizes of a dynamic font share one key: requests for 600 and 500 both look up 500.
// TextMeshGenerator caps its line heights at the same number, so the two limits belong together.
const int kMaxFontSizeForCache = 500;
const int kEntryMaxAge = 5;
// One past the nine real anchors 0 to 8. In a lookup it accepts an entry whatever its anchor and
// alignment.
const int kAnchorAny = 9;
const int kMeshHideFlags = 61;
const uint32_t kTextMeshChannels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
// Index scratch for material 0 up to this many bytes lives on the stack.
const size_t kStackIndexBytes = 2000;

// Owns its entries through raw pointers, so clear() alone frees none of them.
dynamic_array<TextMeshCacheEntry*> gCache(kMemLabelDynamicArray);
// The text hash of each entry of gCache, at the same index: a lookup scans
// these words and reads an entry only when its hash matches.
dynamic_array<uint32_t> gCacheHashes(kMemLabelDynamicArray);
// Flushed entries: out of the cache, alive until the next ageing.
dynamic_array<TextMeshCacheEntry*> gRetired(kMemLabelDynamicArray);
// An ID rather than a pointer: a font destroyed in the meantime looks up as null instead of
// dangling. 0 means none fetched yet.
InstanceID gDefaultFont = 0;

int CurrentFrame()
{
    return GetGameClock().frameCount;
}

float SnapValue(float v)
{
    // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(v + 0.5f);
}

Font* DefaultFont()
{
    if (gDefaultFont != 0)
        if (Font* font = dynamic_instanceid_cast<Font>(Object::IDToPointer(gDefaultFont)))
            return font;
    // A failed fetch stores 0, so the next call tries again.
    Font* font = dynamic_instanceid_cast<Font>(GetBuiltinResource(kClassFont, "Arial.ttf"));
    gDefaultFont = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

// FNV-1a over the code units: most entries differ here, before any text is
// compared.
uint32_t HashText(const UTF16Buffer& text)
{
    uint32_t h = 2166136261u;
    const uint16_t* c = text.GetCharacters();
    for (int32_t i = 0; i < text.GetLength(); ++i)
        h = (h ^ c[i]) * 16777619u;
    return h;
}

bool SameText(const UTF16Buffer& a, const UTF16Buffer& b)
{
    const int32_t n = a.GetLength();
    // The length test comes first, so memcmp stays inside both buffers, and an empty text never
    // passes its pointers on.
    return n == b.GetLength() &&
           (n == 0 || std::memcmp(a.GetCharacters(), b.GetCharacters(), static_cast<size_t>(n) * 2) == 0);
}

void DeleteEntries(dynamic_array<TextMeshCacheEntry*>& entries)
{
    for (size_t i = entries.size(); i-- > 0;)
        delete entries[i];
    entries.clear();
}

// Index storage for material 0 that never grows during the layout: six
// indices per character, 16-byte aligned, on the stack when small.
struct IndexScratch
{
    alignas(16) uint16_t stackIndices[kStackIndexBytes / 2];
    dynamic_array<uint16_t> heap{kMemLabelTempAlloc};

    void Attach(dynamic_array<uint16_t>& list, size_t indices)
    {
        uint16_t* storage = stackIndices;
        // 164 characters ask for 990 indices, which gives 1980 + 15 bytes and stays on the stack;
        // 165 ask for 996, which gives 2007 and goes to the heap.
        if (indices * 2 + 15 >= kStackIndexBytes)
        {
            heap.resize_uninitialized(indices);
            storage = heap.data();
        }
        // The list borrows this storage, and clear() then empties it while leaving the room for
        // appends. The scratch must outlive every use of the list.
        list.assign_external(storage, storage + indices);
        list.clear();
    }
};

void ReleaseCacheAtShutdown(void*)
{
    ReleaseTextMeshCache();
    // ReleaseTextMeshCache leaves this ID alone; resetting it makes a later DefaultFont fetch the
    // built-in font afresh.
    gDefaultFont = 0;
}
} // namespace

TextMeshCacheEntry::TextMeshCacheEntry() : cursorPositions(kMemLabelDynamicArray) {}

TextMeshCacheEntry::~TextMeshCacheEntry()
{
    if (mesh != nullptr && Object::IDToPointer(meshID) == mesh)
        DestroySingleObject(mesh);
}

void TextMeshCacheEntry::Generate(Font& f)
{
    using namespace TextRenderingPrivate;
    const int32_t length = text.GetLength();
    dynamic_array<UIVertex> vertices(kMemLabelTempAlloc);
    // Four vertices per character, and four more for the closing quad that EndLine writes after
    // the last one.
    vertices.resize_uninitialized(static_cast<size_t>(length) * 4 + 4);

    TextMeshGeneratorSettings s;
    s.color = color;
    s.size = size;
    s.width = wrapWidth;
    // With this height no ordinary text runs out of vertical room, so the overflow setting below
    // does not cut it.
    s.height = std::numeric_limits<float>::max();
    s.richText = richText;
    s.style = style;
    s.sizeMultiplier = 1.0f;
    s.lineSpacing = lineSpacing;
    s.scale = scale;
    s.alignment = alignment;
    s.tabSize = TextSaturatingInt(tabSize);
    s.pixelCorrect = pixelCorrect;
    s.allowVerticalOverflow = false;

    FontLayoutSource source(f);
    // Declared before gen so that it is destroyed after it: gen's index list points into this
    // storage.
    IndexScratch scratch;
    TextMeshGenerator gen(text.GetCharacters(), length, source, s, vertices);
    // Must follow the constructor, which resets the lists, and come before Generate, which appends
    // to them.
    scratch.Attach(gen.GetIndices(0), static_cast<size_t>(std::min(length, int32_t(kTextMaxCharacters))) * 6 + 6);
    gen.Prepare();
    gen.Generate();
    rect = gen.GetRect();

    // A mesh destroyed elsewhere is noticed through its ID and replaced; one that still exists is
    // emptied and refilled.
    if (mesh == nullptr || Object::IDToPointer(meshID) != mesh)
    {
        mesh = NewObject<Mesh>();
        meshID = mesh->GetInstanceID();
        mesh->Reset();
        mesh->PostLoad(4);
        mesh->SetHideFlags(kMeshHideFlags);
    }
    else
        mesh->Clear(false);

    // Only the vertices the layout wrote; every index names one of them.
    const uint32_t count = static_cast<uint32_t>(gen.GetVertexCount());
    mesh->ResizeVertices(count, kTextMeshChannels);
    VertexData& vd = mesh->GetWritableVertexData();
    StrideIterator<Vector3f> position = vd.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    StrideIterator<Color32> colour = vd.MakeStrideIterator<Color32>(kShaderChannelColor, kChannelFormatColor, 4);
    StrideIterator<Vector2f> uv = vd.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    if (!position.IsNull() && !colour.IsNull() && !uv.IsNull())
        for (uint32_t i = 0; i < count; ++i, ++position, ++colour, ++uv)
        {
            *position = vertices[i].position;
            *colour = vertices[i].color;
            *uv = vertices[i].uv0;
        }
    // The submeshes are created before SetIndices fills them. A material without triangles still
    // counts, so submesh numbers stay equal to material numbers.
    mesh->SetSubMeshCount(static_cast<uint32_t>(gen.GetMaterialCount()), false);
    for (int32_t m = 0; m < gen.GetMaterialCount(); ++m)
    {
        const dynamic_array<uint16_t>& indices = gen.GetIndices(m);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(m),
                             kMeshTopologyTriangles, kSetIndices16Bit);
    }
    // The box is given as centre and half size: a rect with x -50, width 100, y 0 and height 40
    // gives centre (0, 20) and extents (50, 20), flat in z.
    mesh->SetLocalAABB(AABB(Vector3f(rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, 0.0f),
                            Vector3f(rect.width / 2.0f, rect.height / 2.0f, 0.0f)));
    mesh->SetChannelsDirty(kTextMeshChannels, true);

    // A copy, because gen and the workspace it owns end with this function.
    cursorPositions.assign(gen.GetCursorPositions().begin(), gen.GetCursorPositions().end());
}

// Anchors count row by row, three to a row. Anchor 5 is column 2, row 1: in a rect at (10, 20) of
// 200 by 100, with text 40 high, x is 210 and y is (20 + 120 - 40) / 2 = 50. Anchors outside 0 to
// 8 give the origin.
Vector2f TextMeshCacheEntry::GetAnchorOffset(const Rectf& r) const
{
    const float H = rect.height;
    float x = 0.0f;
    float y = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3;
        const int row = anchor / 3;
        // No text width is subtracted here: the generator has already shifted centred lines left
        // by half their width and right-aligned lines by all of it.
        x = column == 0 ? r.x : column == 1 ? r.x + r.width / 2.0f : r.x + r.width;
        y = row == 0 ? r.y : row == 1 ? (r.y + (r.y + r.height) - H) / 2.0f : r.y + r.height - H;
    }
    if (pixelCorrect)
    {
        x = SnapValue(x);
        y = SnapValue(y);
    }
    return Vector2f(x, y);
}

// An index outside the text is clamped, not rejected: a negative one gives the first cursor, one
// past the end gives the last.
Vector2f TextMeshCacheEntry::GetCursorPosition(const Rectf& r, int index) const
{
    if (cursorPositions.empty())
        return GetAnchorOffset(r);
    if (index < 0)
        index = 0;
    else
    {
        index = std::min(index, text.GetLength());
        // The same 16-bit vertex limit as in TextMeshGenerator::Prepare, reached from index 16383
        // on, since 16383 * 4 + 4 is 65536.
        if (static_cast<int64_t>(index) * 4 + 4 > 65535)
            index = TextRenderingPrivate::kTextMaxCharacters;
    }
    index = std::min(index, static_cast<int>(cursorPositions.size()) - 1);
    return cursorPositions[static_cast<size_t>(index)] + GetAnchorOffset(r);
}

// Binary search over the cursors, which run down the lines and from left to right within one. Each
// cursor owns the span between the midpoints to its neighbours: with cursors at x 0, 10 and 20, a
// point at 14 lies between 5 and 15 and gives index 1.
int TextMeshCacheEntry::GetCursorIndexAtPosition(const Rectf& r, const Vector2f& point) const
{
    const Vector2f p = point - GetAnchorOffset(r);
    float lineHeight = 0.0f;
    // If the font is gone the line height stays 0, and the search then goes by y alone.
    if (Font* f = dynamic_instanceid_cast<Font>(Object::IDToPointer(font)))
    {
        const int fontSize = f->GetFontSize();
        lineHeight = f->GetLineSpacing();
        if (size != 0 && fontSize != 0)
            lineHeight = static_cast<float>(std::min(size, kMaxFontSizeForCache)) * f->GetLineSpacing() /
                         static_cast<float>(fontSize);
        if (pixelCorrect)
            lineHeight = SnapValue(lineHeight);
    }

    const int count = static_cast<int>(cursorPositions.size());
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f& P = cursorPositions[static_cast<size_t>(mid)];
        if (P.y <= p.y - lineHeight)
            lo = mid + 1;
        else if (p.y < P.y)
            hi = mid - 1;
        else
        {
            const Vector2f& next = cursorPositions[static_cast<size_t>(mid + 1 < count ? mid + 1 : mid)];
            // A neighbour on another line is replaced by a far-off x, so the first and last
            // cursors of a line also take the points beyond its ends.
            const float nx = next.y == P.y ? next.x : 10000.0f;
            if ((P.x + nx) / 2.0f < p.x)
                lo = mid + 1;
            else
            {
                const Vector2f& previous = cursorPositions[static_cast<size_t>(mid > 0 ? mid - 1 : 0)];
                const float qx = previous.y == P.y ? previous.x : -10000.0f;
                if ((P.x + qx) / 2.0f <= p.x)
                    return mid;
                hi = mid - 1;
            }
        }
    }
    // Reached when no span holds the point, for example right of the last cursor, where hi is the
    // last index. With no cursors hi is -1 and the result is 0.
    return std::max(hi, 0);
}

TextMeshCacheEntry* GetCachedTextMesh(const UTF16Buffer& text, Font* font, int anchor, int alignment, bool richText,
                                      bool pixelCorrect, Color32 color, int size, float wrapWidth, float tabSize,
                                      float lineSpacing, float scale, int style)
{
    if (font == nullptr)
        font = DefaultFont();
    if (font == nullptr)
        return nullptr;

    const bool dynamic = font->IsDynamic();
    // Other fonts have one size and style here, so both keys become 0 and requests differing only
    // in them share an entry.
    const int styleKey = dynamic ? style : 0;
    const int sizeKey = dynamic ? std::min(size, kMaxFontSizeForCache) : 0;
    const bool ignoredOverride = !dynamic && (size != 0 || style != 0);
    // Alignment 3 follows the anchor's column: anchor 5 gives 2, right. This happens before the
    // search so that both spellings find the same entry.
    if (anchor >= 0 && anchor <= 8 && alignment == 3)
        alignment = anchor % 3;
    const InstanceID fontID = font->GetInstanceID();
    const uint32_t textHash = HashText(text);

    const uint32_t* hashes = gCacheHashes.data();
    for (size_t i = 0, n = gCacheHashes.size(); i < n; ++i)
    {
        if (hashes[i] != textHash)
            continue;
        TextMeshCacheEntry* e = gCache[i];
        if (e->font != fontID || (anchor != kAnchorAny && (e->anchor != anchor || e->alignment != alignment)) ||
            e->wrapWidth != wrapWidth || e->tabSize != tabSize || e->lineSpacing != lineSpacing || e->size != sizeKey ||
            e->scale != scale || e->style != styleKey || e->richText != richText || e->pixelCorrect != pixelCorrect ||
            !(e->color == color) || !SameText(e->text, text))
            continue;
        e->lastUsedFrame = CurrentFrame();
        return e;
    }

    // Tested only after the search has failed, so a text that keeps hitting the cache does not
    // repeat the warning.
    if (ignoredOverride)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    TextMeshCacheEntry* e = new TextMeshCacheEntry();
    e->font = fontID;
    e->anchor = anchor == kAnchorAny ? 0 : anchor;
    e->alignment = alignment;
    e->pixelCorrect = pixelCorrect;
    e->wrapWidth = wrapWidth;
    e->lineSpacing = lineSpacing;
    e->tabSize = tabSize;
    e->richText = richText;
    e->size = sizeKey;
    e->scale = scale;
    e->style = styleKey;
    e->color = color;
    e->text = text; // an owned copy
    e->textHash = textHash;
    e->Generate(*font);
    e->lastUsedFrame = CurrentFrame();
    // Added only after Generate: a flush that runs during the layout cannot retire this entry.
    // Both arrays grow together to keep their indices equal.
    gCache.push_back(e);
    gCacheHashes.push_back(textHash);
    return e;
}

void AgeTextMeshCache()
{
    DeleteEntries(gRetired);
    const int frame = CurrentFrame();
    // Runs backwards because erase moves the later elements down, and those have been visited
    // already.
    for (size_t i = gCache.size(); i-- > 0;)
    {
        // An entry last used in frame 10 survives the ageing of frame 15 and goes in frame 16.
        if (frame - gCache[i]->lastUsedFrame > kEntryMaxAge)
        {
            delete gCache[i];
            gCache.erase(gCache.begin() + i);
            gCacheHashes.erase(gCacheHashes.begin() + i);
        }
    }
}

void FlushTextMeshCache()
{
    // Callers may still hold entries from earlier in the frame (an atlas
    // rebuilt by a later request flushes): retire them, delete them later.
    for (size_t i = gCache.size(); i-- > 0;)
        gRetired.push_back(gCache[i]);
    // Drops only the pointers; the entries now belong to gRetired.
    gCache.clear();
    gCacheHashes.clear();
}

// Deletes at once, without waiting for the next ageing, so pointers handed out by
// GetCachedTextMesh are dead afterwards.
void ReleaseTextMeshCache()
{
    DeleteEntries(gRetired);
    DeleteEntries(gCache);
    gCacheHashes.clear_dealloc();
}

size_t GetTextMeshCacheSize()
{
    return gCache.size();
}

size_t GetRetiredTextMeshCount()
{
    return gRetired.size();
}

namespace
{
// Takes the entry as an ordinary argument, so the hook table can hold this function beside the
// free ones.
Vector2f CursorPositionHook(TextMeshCacheEntry& entry, const Rectf& rect, int index)
{
    return entry.GetCursorPosition(rect, index);
}

int CursorIndexHook(TextMeshCacheEntry& entry, const Rectf& rect, const Vector2f& point)
{
    return entry.GetCursorIndexAtPosition(rect, point);
}
} // namespace

void RegisterTextMeshCache()
{
    // Static because its address is handed out and must stay valid after this function returns.
    static const TextMeshCacheHooks kHooks{&GetCachedTextMesh, &CursorPositionHook, &CursorIndexHook,
                                           &FlushTextMeshCache, &AgeTextMeshCache};
    Service<const TextMeshCacheHooks>::Set(&kHooks);
    // Registering again sets the same hooks but must not add a second shutdown entry.
    static bool shutdownEntryAdded = false;
    if (!shutdownEntryAdded)
    {
        shutdownEntryAdded = true;
        AddStartupShutdownEntry(nullptr, &ReleaseCacheAtShutdown, 0, nullptr);
    }
}
