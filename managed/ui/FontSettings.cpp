/*
 * Supplies default text settings, clamps loaded ones, and keeps the list of texts to refresh when
 * a font's texture is rebuilt. Track files a text under the font it has at that moment, and
 * Untrack looks under the font it has when called, so a text must be untracked before its font
 * changes. Both edit the two parallel lists in step and switch the one engine subscription on with
 * the first font and off with the last. The rebuild handler reads the same lists to find whom to
 * refresh.
 */
#include "managed/ui/FontSettings.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Events.h"
#include "managed/ui/PooledCollections.h"
#include "managed/ui/Text.h"

#include <algorithm>

namespace VeltoEngine::UI
{
namespace
{
// Globals, so the collector sees them. The two lists run in parallel: the
// texts of gFonts[i] are gTexts[i]. Fonts are few, so a scan finds one.
ambrel::List* gFonts = nullptr; // List`1 of Font
ambrel::List* gTexts = nullptr; // List`1 of List`1 of Text
// The handler on the engine's event, subscribed while gFonts is not empty.
ambrel::Delegate* gHandler = nullptr;

// Both lists are made together, so a null test on gFonts answers for gTexts too. They stay
// allocated once emptied, which is why the subscription logic tests the size and not the pointer.
void EnsureLists()
{
    if (gFonts != nullptr)
        return;
    gFonts = ambrel::NewList(ManagedClassOf<Font>());
    gTexts = ambrel::NewList(ambrel::ClassOf<ambrel::List>());
}

// By reference: a font destroyed while its texts are tracked still leaves.
int32_t SlotOf(Font* font)
{
    // gFonts is null until the first text is tracked, so lookups before that end here.
    if (gFonts == nullptr || font == nullptr)
        return -1;
    for (int32_t i = 0; i < gFonts->size; ++i)
        if (ambrel::ListGet(gFonts, i) == font)
            return i;
    return -1;
}

// Compares by reference and returns the first match, or -1. The list must not be null.
int32_t IndexIn(ambrel::List* list, Object* item)
{
    VELTO_ASSERT(list != nullptr);
    for (int32_t i = 0; i < list->size; ++i)
        if (ambrel::ListGet(list, i) == item)
            return i;
    return -1;
}

// Builds the delegate once and hands the same object to both the subscribe and the unsubscribe
// call. The method is found by its registered name and its single parameter, so a rename in the
// class registration below must be made here too. The target is null because the method is static.
ambrel::Delegate* Handler()
{
    if (gHandler == nullptr)
    {
        const ambrel::Method* method = DeclaredMethod(ManagedClassOf<FontRebuildTracker>(), "OnFontTextureRebuilt", 1);
        gHandler = Events::NewEventAction(Events::EventActionClass({ManagedClassOf<Font>()}), nullptr, method);
    }
    return gHandler;
}
} // namespace

// ---- FontSettings ---------------------------------------------------------------------------------------
FontSettings* FontSettings::get_defaultFontData()
{
    // The font, the style and the autoSize switch are not assigned here and stay as New leaves
    // them, so the size bounds are filled in while best fit is still off.
    auto* s = New<FontSettings>();
    s->fontSize = 14;
    s->autoSizeMin = 10;
    s->autoSizeMax = 40;
    s->alignment = TextAnchor::UpperLeft;
    s->richText = true;
    s->horizontalWrap = HorizontalWrapMode::Wrap;
    s->verticalClip = VerticalWrapMode::Truncate;
    s->lineSpacing = 1.0f;
    return s;
}

void FontSettings::OnAfterDeserialize()
{
    // A stored 500 becomes 300 and a stored -5 becomes 0. The setters do not clamp, so this range
    // is only enforced on loading.
    fontSize = std::clamp(fontSize, 0, kMaxSize);
    autoSizeMin = std::clamp(autoSizeMin, 0, kMaxSize);
    autoSizeMax = std::clamp(autoSizeMax, 0, kMaxSize);
}

// ---- FontRebuildTracker ---------------------------------------------------------------------------------
void FontRebuildTracker::Track(Text* text)
{
    if (text == nullptr)
        return;
    Font* font = text->get_font();
    if (!ambrel::IsAlive(font))
        return;
    EnsureLists();
    int32_t slot = SlotOf(font);
    if (slot < 0)
    {
        // The first tracked font subscribes; later ones share the one handler.
        if (gFonts->size == 0)
            Font::add_textureRebuilt(Handler());
        // Taken before the adds, this is the index both new elements will get: with two fonts
        // tracked, the third goes to slot 2 in each list.
        slot = gFonts->size;
        ambrel::ListAdd(gFonts, font);
        ambrel::ListAdd(gTexts, ambrel::NewList(ManagedClassOf<Text>()));
    }
    auto* texts = static_cast<ambrel::List*>(ambrel::ListGet(gTexts, slot));
    // Tracking a text twice adds it once, so it refreshes once per rebuild and a single Untrack
    // removes it.
    if (IndexIn(texts, text) < 0)
        ambrel::ListAdd(texts, text);
}

void FontRebuildTracker::Untrack(Text* text)
{
    if (text == nullptr)
        return;
    // There is no liveness test here, unlike in Track, so texts of a destroyed font can still be
    // taken out.
    const int32_t slot = SlotOf(text->get_font());
    if (slot < 0)
        return;
    auto* texts = static_cast<ambrel::List*>(ambrel::ListGet(gTexts, slot));
    const int32_t at = IndexIn(texts, text);
    if (at >= 0)
        ambrel::ListRemoveAt(texts, at);
    // The font keeps its slot as long as one text uses it.
    if (texts->size > 0)
        return;
    // Both lists must lose the same slot. Later fonts move down by one, so after slot 0 goes, the
    // former slot 1 is slot 0 in both; a slot number is therefore looked up afresh in each call
    // and not kept.
    ambrel::ListRemoveAt(gFonts, slot);
    ambrel::ListRemoveAt(gTexts, slot);
    // The last font left: nothing to hear until a font is tracked again.
    if (gFonts->size == 0)
        Font::remove_textureRebuilt(Handler());
}

void FontRebuildTracker::OnFontTextureRebuilt(Font* font)
{
    const int32_t slot = SlotOf(font);
    if (slot < 0)
        return;
    // A refresh may untrack texts (a destroyed one leaves), so the pass runs
    // over a copy of the list.
    auto* texts = static_cast<ambrel::List*>(ambrel::ListGet(gTexts, slot));
    ambrel::List* pass = SharedListPool::Take(ManagedClassOf<Text>());
    // Walking the live list would skip texts: if the first of two untracks itself, the second
    // moves to index 0 while the loop goes on to index 1. With the copy, a text untracked during
    // the pass is still refreshed in it, and one tracked during the pass waits for the next
    // rebuild.
    for (int32_t i = 0; i < texts->size; ++i)
        ambrel::ListAdd(pass, ambrel::ListGet(texts, i));
    try
    {
        for (int32_t i = 0; i < pass->size; ++i)
        {
            auto* text = static_cast<Text*>(ambrel::ListGet(pass, i));
            // One failing text is logged; the others still get their glyphs.
            try
            {
                text->RefreshForFontTexture();
            }
            catch (const ambrel::ManagedException& e)
            {
                // Only managed exceptions are absorbed here; anything else leaves the loop through
                // the outer handler.
                Debug::LogException(static_cast<ambrel::Exception*>(e.GetObject()), text);
            }
        }
    }
    catch (...)
    {
        // The pooled list has to go back on this path as well, before the exception travels on.
        SharedListPool::Give(pass);
        throw;
    }
    SharedListPool::Give(pass);
}

int32_t FontRebuildTracker::TrackedFontCount()
{
    return gFonts != nullptr ? gFonts->size : 0;
}

int32_t FontRebuildTracker::TrackedTextCount(Font* font)
{
    // A null font has no slot either, so it also counts 0.
    const int32_t slot = SlotOf(font);
    return slot < 0 ? 0 : static_cast<ambrel::List*>(ambrel::ListGet(gTexts, slot))->size;
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIFontSettings)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using F = FontSettings;
    const char* ns = kUINamespace;
    constexpr uint16_t kStored = kFieldPrivate;
    // The strings given for the fields are the names found in stored data, so changing one would
    // cut off the values saved under it.
    DefineClass<F>(kUIAssembly, ns, "FontSettings")
        .Flags(kTypePublic | kTypeSerializable)
        .Implements("VeltoEngine", "ISerializationCallbackReceiver")
        .Field("font", &F::font, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("fontSize", &F::fontSize, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("fontStyle", &F::fontStyle, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("autoSize", &F::autoSize, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("autoSizeMin", &F::autoSizeMin, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("autoSizeMax", &F::autoSizeMax, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("alignment", &F::alignment, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("richText", &F::richText, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("horizontalWrap", &F::horizontalWrap, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("verticalClip", &F::verticalClip, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("lineSpacing", &F::lineSpacing, kStored)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&F::get_defaultFontData>("get_defaultFontData")
        .Method<&F::get_font>("get_font")
        .Method<&F::set_font>("set_font")
        .Method<&F::get_fontSize>("get_fontSize")
        .Method<&F::set_fontSize>("set_fontSize")
        .Method<&F::get_fontStyle>("get_fontStyle")
        .Method<&F::set_fontStyle>("set_fontStyle")
        .Method<&F::get_autoSize>("get_autoSize")
        .Method<&F::set_autoSize>("set_autoSize")
        .Method<&F::get_autoSizeMin>("get_autoSizeMin")
        .Method<&F::set_autoSizeMin>("set_autoSizeMin")
        .Method<&F::get_autoSizeMax>("get_autoSizeMax")
        .Method<&F::set_autoSizeMax>("set_autoSizeMax")
        .Method<&F::get_alignment>("get_alignment")
        .Method<&F::set_alignment>("set_alignment")
        .Method<&F::get_richText>("get_richText")
        .Method<&F::set_richText>("set_richText")
        .Method<&F::get_horizontalWrap>("get_horizontalWrap")
        .Method<&F::set_horizontalWrap>("set_horizontalWrap")
        .Method<&F::get_verticalClip>("get_verticalClip")
        .Method<&F::set_verticalClip>("set_verticalClip")
        .Method<&F::get_lineSpacing>("get_lineSpacing")
        .Method<&F::set_lineSpacing>("set_lineSpacing")
        .Method<&F::OnBeforeSerialize>("OnBeforeSerialize", kMethodPublic | kMethodVirtual)
        .Method<&F::OnAfterDeserialize>("OnAfterDeserialize", kMethodPublic | kMethodVirtual);

    using T = FontRebuildTracker;
    // Sealed and abstract together is how .NET metadata marks a static class. It has no instance
    // fields, hence the size of a bare Object.
    DefineClass(kUIAssembly, ns, "FontRebuildTracker", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&T::Track>("Track")
        .Method<&T::Untrack>("Untrack")
        .Method<&T::OnFontTextureRebuilt>("OnFontTextureRebuilt", kMethodPrivate | kMethodStatic)
        .Method<&T::TrackedFontCount>("TrackedFontCount")
        .Method<&T::TrackedTextCount>("TrackedTextCount");
}
