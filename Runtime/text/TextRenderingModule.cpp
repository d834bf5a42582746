// The text module: the Font class row, the module row, the module object
// that forwards the engine's text requests to the text-mesh cache, and the
// hooks and callbacks it plugs in.
#include "Runtime/text/TextRenderingModule.h"

#include "core/log/CallbackArray.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceModuleCallbacks.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextRendering.h"
#include "Runtime/text/internal/FontEngine.h"

namespace
{
// The cache's operations, or an empty table while no cache is registered.
const TextMeshCacheHooks& CacheHooks()
{
    // Every entry of the default table is null, so callers test the entry they need and never the
    // table itself.
    static const TextMeshCacheHooks kNone;
    // Looked up again on each call, so a table that is set later takes effect without the module
    // being recreated.
    const TextMeshCacheHooks* hooks = Service<const TextMeshCacheHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}

// Keeps no state of its own. The cache requests go through the hook table, each with a neutral
// result when its entry is null, while FindCharacterIndexAtOffset asks the font directly and needs
// no cache.
class TextRenderingModule final : public TextRendering::ITextRendering
{
public:
    TextMeshCacheEntry* GenerateText(const UTF16Buffer& text, Font* font, int anchor, int alignment, bool richText,
                                     bool pixelCorrect, Color32 color, int size, float wrapWidth, float tabSize,
                                     float lineSpacing, float scale, int style) override
    {
        // With no cache registered the result is null, so callers have to be ready for a null
        // entry.
        if (CacheHooks().generate == nullptr)
            return nullptr;
        return CacheHooks().generate(text, font, anchor, alignment, richText, pixelCorrect, color, size, wrapWidth,
                                     tabSize, lineSpacing, scale, style);
    }
    Vector2f GetCursorPosition(TextMeshCacheEntry& entry, const Rectf& rect, int characterIndex) override
    {
        // The fallback is the origin, which a caller cannot tell from a real cursor position
        // there.
        return CacheHooks().cursorPosition != nullptr ? CacheHooks().cursorPosition(entry, rect, characterIndex)
                                                      : Vector2f(0.0f, 0.0f);
    }
    int GetCursorIndexAtPosition(TextMeshCacheEntry& entry, const Rectf& rect, const Vector2f& point) override
    {
        return CacheHooks().cursorIndexAtPosition != nullptr ? CacheHooks().cursorIndexAtPosition(entry, rect, point)
                                                             : 0;
    }
    void FlushCache() override { FlushTextMeshCacheThroughHooks(); }
    unsigned int FindCharacterIndexAtOffset(Font& font, const uint16_t* characters, int count, int size, int style,
                                            float offset) override
    {
        return font.FindCharacterIndexAtOffset(characters, count, size, style, offset);
    }
};

void AgeTextMeshCache()
{
    if (CacheHooks().age != nullptr)
        CacheHooks().age();
}

// The loop's ageing step runs only while the module is up.
void AgeTextMeshCacheWhileUp()
{
    if (Service<TextRendering::ITextRendering>::Get() != nullptr)
        AgeTextMeshCache();
}

// Gives the registeredUnused list a callable entry where the module has nothing to do.
void NoModuleWork() {}

// Only records the callbacks. The module object is created when the initialize list runs and
// destroyed when the cleanup list runs.
void RegisterTextRenderingModule(ModuleCallbackLists& lists)
{
    lists.initialize.Register(&CreateTextRenderingModule);
    lists.registeredUnused.Register(&NoModuleWork);
    lists.cleanup.Register(&DestroyTextRenderingModule);
}

const ClassRegistrationRow kTextClassRows[] = {
    {kClassFont, &Font::RegisterClass, &InitializeFreeType, nullptr, &CleanupFreeType},
};

const ModuleRegistrationRow kTextModuleRows[] = {
    {"TextRendering", &RegisterTextRenderingModule},
};
} // namespace

void FlushTextMeshCacheThroughHooks()
{
    if (CacheHooks().flush != nullptr)
        CacheHooks().flush();
}

void CreateTextRenderingModule()
{
    // A second start-up returns here, before the registrations below, so that no callback is
    // registered twice.
    if (Service<TextRendering::ITextRendering>::Get() != nullptr)
        return;
    Service<TextRendering::ITextRendering>::Set(new TextRenderingModule());
    // Each of these three registrations has its matching Unregister in DestroyTextRenderingModule;
    // a callback added here must be removed there as well.
    GetGlobalCallbacks().levelLoadFinished.Register(&FlushTextMeshCacheThroughHooks);
    // The font texture reset sits in list 0 and the cache flush in list 1. Unregistering uses the
    // same indices.
    GetGfxDeviceModuleCallbacks().textRendering[0].Register(&ResetAllDynamicFontTextures);
    GetGfxDeviceModuleCallbacks().textRendering[1].Register(&FlushTextMeshCacheThroughHooks);
}

void DestroyTextRenderingModule()
{
    TextRendering::ITextRendering* module = Service<TextRendering::ITextRendering>::Get();
    // Without a module there are no registrations to undo, so clean-up may run before start-up or
    // twice.
    if (module == nullptr)
        return;
    // The service still holds the old pointer until the next statement, so nothing that asks for
    // the service may be put between the two.
    delete module;
    Service<TextRendering::ITextRendering>::Set(nullptr);
    GetGlobalCallbacks().levelLoadFinished.Unregister(&FlushTextMeshCacheThroughHooks);
    GetGfxDeviceModuleCallbacks().textRendering[0].Unregister(&ResetAllDynamicFontTextures);
    GetGfxDeviceModuleCallbacks().textRendering[1].Unregister(&FlushTextMeshCacheThroughHooks);
    // Works with the module already gone, because the flush goes through the hook table and not
    // through the module object.
    FlushTextMeshCacheThroughHooks();
}

// The text-mesh cache fills the hooks above (TextMeshCache.h, whose ageing
// function shares a name with this file's hook); GUIText adds its class row.
void RegisterTextMeshCache();
void RegisterGUIText();

void RegisterTextRendering()
{
    // Only adds rows, hooks and the loop callback; no module object exists until the initialize
    // callback runs.
    AddClassRegistrationRows(kTextClassRows);
    AddModuleRegistrationRows(kTextModuleRows);
    RegisterTextMeshCache();
    RegisterGUIText();
    // The guarded version is registered because this callback stays in the loop after
    // DestroyTextRenderingModule, which does not remove it.
    AddPlayerLoopCallback(kStageEarlyUpdate, kOrderText, &AgeTextMeshCacheWhileUp);
}
