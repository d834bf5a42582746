#pragma once
// The process-wide text-mesh cache: one entry (a ready Mesh, the text's
// rectangle and its cursor positions) per distinct text, font and layout
// settings, searched linearly with the numeric keys compared first. An entry
// not asked for during more than 5 frames goes at the per-frame ageing hook.
// A flush (scene loads, atlas rebuilds, device events) takes every entry out
// of the cache at once but keeps it alive until the next ageing hook, so an
// entry a caller got earlier in the frame stays valid for the rest of it.
// Main thread only.
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/memory/dynamic_array.h"
#include "core/utility/UTF16Buffer.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>

class Mesh;
namespace TextRenderingPrivate
{
class Font;
}

class TextMeshCacheEntry
{
public:
    TextMeshCacheEntry();
    ~TextMeshCacheEntry();
    TextMeshCacheEntry(const TextMeshCacheEntry&) = delete;
    TextMeshCacheEntry& operator=(const TextMeshCacheEntry&) = delete;

    // Lays the text out with the font and fills the mesh.
    void Generate(TextRenderingPrivate::Font& font);

    // Where the pen origin goes inside rect for the entry's anchor.
    Vector2f GetAnchorOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    Mesh* mesh = nullptr;
    // The mesh's ID: engine shutdown destroys every object before the cache's
    // cleanup runs, so the entry only destroys a mesh that still exists.
    InstanceID meshID = 0;
    InstanceID font = 0;
    Rectf rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    int32_t size = 0;
    float scale = 1.0f;
    int32_t style = 0;
    Color32 color = Color32(255, 255, 255, 255);
    UTF16Buffer text;
    uint32_t textHash = 0; // compared before the text itself
    dynamic_array<Vector2f> cursorPositions;
    int32_t lastUsedFrame = 0;
};

// The entry for the text and settings, laid out on a miss; font null means
// the built-in "Arial.ttf". Null when there is no font at all. The entry is
// borrowed: valid until it is aged out, and at least until the frame ends.
TextMeshCacheEntry* GetCachedTextMesh(const UTF16Buffer& text, TextRenderingPrivate::Font* font, int anchor,
                                      int alignment, bool richText, bool pixelCorrect, Color32 color, int size,
                                      float wrapWidth, float tabSize, float lineSpacing, float scale, int style);

// The per-frame hook: deletes the entries flushed since the last call and
// those not used for more than 5 frames.
void AgeTextMeshCache();
// Takes every entry out of the cache; they are deleted at the next ageing.
void FlushTextMeshCache();
// Deletes every entry, flushed ones included (shut-down and tests).
void ReleaseTextMeshCache();
// Entries in the cache, and flushed entries still alive.
size_t GetTextMeshCacheSize();
size_t GetRetiredTextMeshCount();

// Fills the text module's cache hooks and the cache's shut-down entry.
void RegisterTextMeshCache();
