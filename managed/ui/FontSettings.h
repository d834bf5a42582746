#pragma once
// FontSettings: the typographic settings of a UI text, stored with it.
// FontRebuildTracker: the texts that use each font, so that a rebuild of a
// dynamic font's glyph atlas (which moves every glyph's texture
// coordinates) makes each of them redraw. The tracker listens to the
// engine's font event only while it tracks a font, so each rebuild reaches
// each tracked text once.
#include "managed/engine-api/TextGenerators.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
struct Text;

struct FontSettings : ambrel::Object
{
    // Serialized; the stored names are these (older data uses them too).
    Font* font;
    int32_t fontSize;
    FontStyle fontStyle;
    bool autoSize;
    int32_t autoSizeMin;
    int32_t autoSizeMax;
    TextAnchor alignment;
    bool richText;
    HorizontalWrapMode horizontalWrap;
    VerticalWrapMode verticalClip;
    float lineSpacing;

    // The sizes a loaded record is clamped to.
    static constexpr int32_t kMaxSize = 300;

    // A record with the defaults (size 14, best fit 10 to 40, rich text,
    // line spacing 1); the plain constructor leaves everything zero.
    static FontSettings* get_defaultFontData();

    Font* get_font() { return font; }
    void set_font(Font* value) { font = value; }
    int32_t get_fontSize() { return fontSize; }
    void set_fontSize(int32_t value) { fontSize = value; }
    FontStyle get_fontStyle() { return fontStyle; }
    void set_fontStyle(FontStyle value) { fontStyle = value; }
    bool get_autoSize() { return autoSize; }
    void set_autoSize(bool value) { autoSize = value; }
    int32_t get_autoSizeMin() { return autoSizeMin; }
    void set_autoSizeMin(int32_t value) { autoSizeMin = value; }
    int32_t get_autoSizeMax() { return autoSizeMax; }
    void set_autoSizeMax(int32_t value) { autoSizeMax = value; }
    TextAnchor get_alignment() { return alignment; }
    void set_alignment(TextAnchor value) { alignment = value; }
    bool get_richText() { return richText; }
    void set_richText(bool value) { richText = value; }
    HorizontalWrapMode get_horizontalWrap() { return horizontalWrap; }
    void set_horizontalWrap(HorizontalWrapMode value) { horizontalWrap = value; }
    VerticalWrapMode get_verticalClip() { return verticalClip; }
    void set_verticalClip(VerticalWrapMode value) { verticalClip = value; }
    float get_lineSpacing() { return lineSpacing; }
    void set_lineSpacing(float value) { lineSpacing = value; }

    // Serialization callbacks: the three sizes come back within [0, 300].
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};

// Static: font -> the texts drawn with it, in tracking order.
struct FontRebuildTracker
{
    // Null texts, and texts without a live font, are ignored.
    static void Track(Text* text);
    static void Untrack(Text* text);
    // The engine's font-texture-rebuilt event: each text of the font
    // refreshes, in tracking order.
    static void OnFontTextureRebuilt(Font* font);

    // What is tracked now: fonts, and the texts of one font (0 when the
    // font is not tracked).
    static int32_t TrackedFontCount();
    static int32_t TrackedTextCount(Font* font);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::FontSettings, "VeltoEngine.UI", "FontSettings")
AMBREL_MANAGED_NAME(VeltoEngine::UI::FontRebuildTracker, "VeltoEngine.UI", "FontRebuildTracker")
