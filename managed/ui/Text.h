#pragma once
// Text: the UI graphic that draws a string in a font. The engine's text
// generator lays the string out inside the rect in font pixels; the mesh
// scales the glyph quads to canvas units and snaps them to the pixel grid at
// the corner or edge the alignment names. Preferred sizes for layout come
// from a second generator, so measuring never disturbs the mesh's result.
// A rebuild of a dynamic font's glyph atlas redraws every text of the font
// (FontRebuildTracker), within the same canvas update when it happens while
// the canvases rebuild.
#include "managed/ui/FontSettings.h"
#include "managed/ui/MaskAwareGraphic.h"

namespace VeltoEngine::UI
{
struct Text : MaskAwareGraphic
{
    // The parent class: the hooks and the geometry update reach it through Base.
    using Base = MaskAwareGraphic;

    // Serialized.
    Ref<FontSettings> m_FontData;
    String* m_Text;
    // Run-time.
    TextGenerator* m_Generator;
    TextGenerator* m_LayoutGenerator;
    // Set while the text builds its own mesh: a rebuild of the atlas then
    // is already part of this build.
    bool m_BuildingOwnMesh;
    // Reused for every quad: building the mesh allocates nothing per glyph.
    ambrel::ArrayOf<UIVertex>* m_ScratchQuad;

    void Ctor();

    String* get_text() { return m_Text; }
    void set_text(String* value);
    Font* get_font() { return m_FontData->font; }
    void set_font(Font* value);
    bool get_richText() { return m_FontData->richText; }
    void set_richText(bool value);
    bool get_autoSize() { return m_FontData->autoSize; }
    void set_autoSize(bool value);
    int32_t get_autoSizeMin() { return m_FontData->autoSizeMin; }
    void set_autoSizeMin(int32_t value);
    int32_t get_autoSizeMax() { return m_FontData->autoSizeMax; }
    void set_autoSizeMax(int32_t value);
    TextAnchor get_alignment() { return m_FontData->alignment; }
    void set_alignment(TextAnchor value);
    int32_t get_fontSize() { return m_FontData->fontSize; }
    void set_fontSize(int32_t value);
    HorizontalWrapMode get_horizontalWrap() { return m_FontData->horizontalWrap; }
    void set_horizontalWrap(HorizontalWrapMode value);
    VerticalWrapMode get_verticalClip() { return m_FontData->verticalClip; }
    void set_verticalClip(VerticalWrapMode value);
    float get_lineSpacing() { return m_FontData->lineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->fontStyle; }
    void set_fontStyle(FontStyle value);

    // Font pixels per canvas unit: the canvas's scale factor for a dynamic
    // font (one glyph pixel per screen pixel), the font's own size over
    // fontSize for a font of fixed glyph bitmaps, 1 without a canvas.
    float get_pixelsPerUnit();
    // Made on first use.
    TextGenerator* get_textGenerator();
    TextGenerator* get_layoutTextGenerator();

    TextGenerationSettings MakeGenerationSettings(Vector2 extents);
    // The corner or edge point of the rect that the alignment refers to.
    static Vector2 AnchorPivot(TextAnchor anchor);
    // The font's atlas was rebuilt: regenerate.
    void RefreshForFontTexture();

    // Graphic.
    Texture* get_mainTexture();
    void OnPopulateMesh(VertexHelper* vh);
    void ApplyGeometry();

    // ILayoutSizeSource.
    void ComputeHorizontalSizes() {}
    void ComputeVerticalSizes() {}
    float get_widthMin() { return 0.0f; }
    float get_widthPreferred();
    float get_widthFlexible() { return -1.0f; }
    float get_heightMin() { return 0.0f; }
    float get_heightPreferred();
    float get_heightFlexible() { return -1.0f; }
    int32_t get_sizePriority() { return 0; }

    // Hooks.
    void OnEnable();
    void OnDisable();

private:
    bool HasLiveFont();
    // The mark of a setting that changes size as well as geometry.
    void MarkGeometryAndLayout();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::Text, "VeltoEngine.UI", "Text")
