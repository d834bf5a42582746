#pragma once
// The text module's interface to the rest of the engine, and the text-mesh
// cache operations the module forwards to. The module object exists between
// module start-up and clean-up (Service<ITextRendering> gives null outside).
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/base/Service.h"
#include "core/utility/UTF16Buffer.h"

#include <cstdint>

class TextMeshCacheEntry;
namespace TextRenderingPrivate
{
class Font;
}

namespace TextRendering
{
// Slot order is the contract.
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    virtual TextMeshCacheEntry* GenerateText(const UTF16Buffer& text, TextRenderingPrivate::Font* font, int anchor,
                                             int alignment, bool richText, bool pixelCorrect, Color32 color, int size,
                                             float wrapWidth, float tabSize, float lineSpacing, float scale,
                                             int style) = 0;
    virtual Vector2f GetCursorPosition(TextMeshCacheEntry& entry, const Rectf& rect, int characterIndex) = 0;
    virtual int GetCursorIndexAtPosition(TextMeshCacheEntry& entry, const Rectf& rect, const Vector2f& point) = 0;
    virtual void FlushCache() = 0;
    virtual unsigned int FindCharacterIndexAtOffset(TextRenderingPrivate::Font& font, const uint16_t* characters,
                                                    int count, int size, int style, float offset) = 0;
};
} // namespace TextRendering

// The text-mesh cache's operations, Service<const TextMeshCacheHooks>, filled
// by the cache's own registration (inside RegisterTextRendering). A null
// entry, or no table, does nothing (or gives null).
struct TextMeshCacheHooks
{
    TextMeshCacheEntry* (*generate)(const UTF16Buffer& text, TextRenderingPrivate::Font* font, int anchor,
                                    int alignment, bool richText, bool pixelCorrect, Color32 color, int size,
                                    float wrapWidth, float tabSize, float lineSpacing, float scale,
                                    int style) = nullptr;
    Vector2f (*cursorPosition)(TextMeshCacheEntry& entry, const Rectf& rect, int characterIndex) = nullptr;
    int (*cursorIndexAtPosition)(TextMeshCacheEntry& entry, const Rectf& rect, const Vector2f& point) = nullptr;
    void (*flush)() = nullptr;
    void (*age)() = nullptr; // player-loop hook: ages the entries once per frame
};

// The module's life, as the module callback lists run it (tests call them).
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
// The cache's flush through the hooks (scene loads, atlas rebuilds, device events).
void FlushTextMeshCacheThroughHooks();
