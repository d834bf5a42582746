/*
 * Turns a string and its font settings into glyph quads, and measures the size the string would
 * like to have. A setter stores a changed value and only marks the graphic dirty; the later
 * rebuild reaches OnPopulateMesh, which runs the mesh generator and hands its vertices over quad
 * by quad. Both the mesh and the measuring build their input in MakeGenerationSettings. The factor
 * from get_pixelsPerUnit goes into the generator with those settings and is divided out of its
 * results, so the two uses must agree. OnEnable, OnDisable and set_font keep the
 * FontRebuildTracker registration in step with the font and the enabled state.
 */
#include "managed/ui/Text.h"

#include "managed/ui/LayoutRebuild.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
String* gEmpty = nullptr;

// Made on the first call and shared by all texts afterwards, so a cleared text costs no
// allocation.
String* Empty()
{
    if (gEmpty == nullptr)
        gEmpty = ambrel::NewString("");
    return gEmpty;
}

// Clears the rebuild guard however the build ends.
struct OwnBuild
{
    bool& flag;
    // The destructor writes false instead of restoring the earlier value, so two guards on one
    // flag must not nest: the inner one would end the protection of the outer. A copy would clear
    // the flag early in the same way, hence the deleted copy operations.
    explicit OwnBuild(bool& f) : flag(f) { flag = true; }
    ~OwnBuild() { flag = false; }
    OwnBuild(const OwnBuild&) = delete;
    OwnBuild& operator=(const OwnBuild&) = delete;
};
} // namespace

void Text::Ctor()
{
    Base::Ctor();
    m_FontData = FontSettings::get_defaultFontData();
    m_Text = Empty();
    // Four slots, one for each corner of a glyph quad; OnPopulateMesh indexes them with 0 to 3.
    m_ScratchQuad = static_cast<ambrel::ArrayOf<UIVertex>*>(ambrel::NewArray(ambrel::ClassOf<UIVertex>(), 4));
    m_UseLegacyMeshPath = false;
}

bool Text::HasLiveFont()
{
    return ambrel::IsAlive(get_font());
}

void Text::MarkGeometryAndLayout()
{
    // Both marks go through virtual dispatch, so a derived class that overrides one of them still
    // gets the call.
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
    ambrel::CallVirtual<&Graphic::MarkLayoutDirty>(this);
}

// ---- properties ----------------------------------------------------------------------------------------
void Text::set_text(String* value)
{
    if (ambrel::IsNullOrEmpty(value))
    {
        // Null and empty count as the same text: assigning null to a label that already holds ""
        // marks nothing.
        if (ambrel::IsNullOrEmpty(m_Text))
            return;
        // The shared empty string is stored in place of null, so get_text returns a string object
        // even after set_text(nullptr).
        m_Text = Empty();
        // The layout too: a label sized by its text must shrink.
        MarkGeometryAndLayout();
        return;
    }
    // Compares the characters, not the object: a newly built string with equal content keeps the
    // old one and causes no rebuild.
    if (ambrel::StringEquals(m_Text, value))
        return;
    m_Text = value;
    MarkGeometryAndLayout();
}

void Text::set_font(Font* value)
{
    if (Ref<Font>(m_FontData->font) == value)
        return;
    // Untrack is given just the text, so it has to run while get_font still returns the old font;
    // Track below runs once the new font is stored.
    FontRebuildTracker::Untrack(this);
    m_FontData->font = value;
    // Tracked only while enabled: a disabled text joins the font on enable.
    if (ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        FontRebuildTracker::Track(this);
    // The font also supplies the texture (get_mainTexture), so marking geometry and layout would
    // not be enough here.
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

// Name is pasted into the setter's name and also used as the FontSettings field, so both must be
// spelled alike. An equal value returns before any mark, which makes it cheap to assign the same
// setting every frame.
#define VELTO_TEXT_SETTER(Name, Type)                                                                                  \
    void Text::set_##Name(Type value)                                                                                  \
    {                                                                                                                  \
        if (m_FontData->Name == value)                                                                                 \
            return;                                                                                                    \
        m_FontData->Name = value;                                                                                      \
        MarkGeometryAndLayout();                                                                                       \
    }
VELTO_TEXT_SETTER(richText, bool)
VELTO_TEXT_SETTER(autoSize, bool)
VELTO_TEXT_SETTER(autoSizeMin, int32_t)
VELTO_TEXT_SETTER(autoSizeMax, int32_t)
VELTO_TEXT_SETTER(alignment, TextAnchor)
VELTO_TEXT_SETTER(fontSize, int32_t)
VELTO_TEXT_SETTER(horizontalWrap, HorizontalWrapMode)
VELTO_TEXT_SETTER(verticalClip, VerticalWrapMode)
VELTO_TEXT_SETTER(lineSpacing, float)
VELTO_TEXT_SETTER(fontStyle, FontStyle)
#undef VELTO_TEXT_SETTER

float Text::get_pixelsPerUnit()
{
    Canvas* canvas = get_canvas();
    if (canvas == nullptr)
        return 1.0f;
    Ref<Font> font = get_font();
    // A text without a font takes the same route as one with a dynamic font.
    if (!font || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t own = font->get_fontSize();
    // Keeps the ratio below positive, since callers divide by it.
    if (m_FontData->fontSize <= 0 || own <= 0)
        return 1.0f;
    // A bitmap font made at size 32 and shown at fontSize 16 gives 2: a glyph 32 font pixels high
    // ends up 16 units high.
    return float(own) / float(m_FontData->fontSize);
}

TextGenerator* Text::get_textGenerator()
{
    // The text's length at first use sets the starting capacity; later texts reuse the same
    // generator whatever their length. The length is read only when m_Text is neither null nor
    // empty.
    if (m_Generator == nullptr)
        m_Generator = ambrel::IsNullOrEmpty(m_Text)
                          ? New<TextGenerator>()
                          : New<TextGenerator, &TextGenerator::CtorWithCapacity>(m_Text->length);
    return m_Generator;
}

TextGenerator* Text::get_layoutTextGenerator()
{
    if (m_LayoutGenerator == nullptr)
        m_LayoutGenerator = New<TextGenerator>();
    return m_LayoutGenerator;
}

Texture* Text::get_mainTexture()
{
    // The glyphs are in the font's texture, so it goes first. A missing font, material or texture
    // each falls through to the next source, but once m_Material is set its texture is the answer,
    // even when that is null.
    if (Ref<Font> font = get_font())
        if (Ref<Material> material = font->get_material())
            if (Ref<Texture> texture = material->get_mainTexture())
                return texture;
    if (Ref<Material> own = m_Material)
        return own->get_mainTexture();
    return Base::get_mainTexture();
}

// ---- generation ----------------------------------------------------------------------------------------
TextGenerationSettings Text::MakeGenerationSettings(Vector2 extents)
{
    // Zeroed first, so any field not assigned below has a defined value.
    TextGenerationSettings s{};
    s.generationExtents = extents;
    Ref<Font> font = get_font();
    // A font of fixed glyph bitmaps has one size: the sizes stay 0.
    if (font && font->get_dynamic())
    {
        s.fontSize = m_FontData->fontSize;
        s.resizeTextMinSize = m_FontData->autoSizeMin;
        s.resizeTextMaxSize = m_FontData->autoSizeMax;
    }
    s.textAnchor = m_FontData->alignment;
    s.scaleFactor = get_pixelsPerUnit();
    s.color = m_Color;
    s.font = font;
    Ref<RectTransform> rect = get_rectTransform();
    // The rect transform is used without a check, so the text needs one before it can generate or
    // measure.
    s.pivot = rect->get_pivot();
    s.richText = m_FontData->richText;
    s.lineSpacing = m_FontData->lineSpacing;
    s.fontStyle = m_FontData->fontStyle;
    s.resizeTextForBestFit = m_FontData->autoSize;
    s.horizontalOverflow = m_FontData->horizontalWrap;
    s.verticalOverflow = m_FontData->verticalClip;
    // This class reads vertices and preferred sizes from its generators, not bounds.
    s.updateBounds = false;
    return s;
}

Vector2 Text::AnchorPivot(TextAnchor anchor)
{
    // x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top.
    // OnPopulateMesh compares these results with == against 0 and 1, so they must stay exact
    // constants.
    switch (anchor)
    {
        case TextAnchor::UpperLeft:
            return Vector2{0.0f, 1.0f};
        case TextAnchor::UpperCenter:
            return Vector2{0.5f, 1.0f};
        case TextAnchor::UpperRight:
            return Vector2{1.0f, 1.0f};
        case TextAnchor::MiddleLeft:
            return Vector2{0.0f, 0.5f};
        case TextAnchor::MiddleCenter:
            return Vector2{0.5f, 0.5f};
        case TextAnchor::MiddleRight:
            return Vector2{1.0f, 0.5f};
        case TextAnchor::LowerLeft:
            return Vector2{0.0f, 0.0f};
        case TextAnchor::LowerCenter:
            return Vector2{0.5f, 0.0f};
        case TextAnchor::LowerRight:
            return Vector2{1.0f, 0.0f};
    }
    // Reached for a value outside the enum, which is treated like LowerLeft.
    return Vector2{0.0f, 0.0f};
}

void Text::OnPopulateMesh(VertexHelper* vh)
{
    // Leaves before the helper is touched, so its contents stay as the caller passed them.
    if (!HasLiveFont())
        return;
    // An atlas rebuild during this generation must not rebuild this text again.
    OwnBuild own(m_BuildingOwnMesh);
    Ref<RectTransform> rectTransform = get_rectTransform();
    const Rect rect = rectTransform->get_rect();
    TextGenerator* generator = get_textGenerator();
    generator->Populate(ambrel::IsNullOrEmpty(m_Text) ? Empty() : m_Text, MakeGenerationSettings(rect.get_size()));

    // The point the alignment holds to snaps to the pixel grid; every glyph
    // moves with it.
    const Vector2 pivot = AnchorPivot(m_FontData->alignment);
    // Only right alignments use xMax and only lower ones yMin. Centre and middle hold to the left
    // and top edges: MiddleCenter has the pivot (0.5, 0.5) and so takes (xMin, yMax).
    const Vector2 reference{pivot.x == 1.0f ? rect.get_xMax() : rect.get_xMin(),
                            pivot.y == 0.0f ? rect.get_yMin() : rect.get_yMax()};
    // The shift that brings the reference onto the grid: if (10.3, 20) snaps to (10, 20), every
    // vertex moves by about (-0.3, 0).
    const Vector2 rounding = SnapPoint(reference) - reference;
    const bool snaps = rounding != Vector2::get_zero();

    ambrel::List* verts = generator->get_verts();
    // A bare pointer into the list's storage, valid as long as the generator is not populated
    // again; the loop below only reads through it.
    const UIVertex* source = ValueLists::Items<UIVertex>(verts);
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    // The generator's last four vertices are never drawn.
    const int32_t count = verts->size - 4;
    UIVertex* quad = m_ScratchQuad->begin();
    vh->Clear();
    for (int32_t i = 0; i < count; ++i)
    {
        // The corner within the current quad: i = 5 gives 1, the second corner of the second quad.
        const int32_t k = i & 3;
        quad[k] = source[i];
        // Scaling comes before the shift because rounding is already in canvas units. At 2 pixels
        // per unit, x = 40 becomes 20, and a rounding of -0.3 then gives 19.7.
        quad[k].position = quad[k].position * unitsPerPixel;
        if (snaps)
        {
            quad[k].position.x += rounding.x;
            quad[k].position.y += rounding.y;
        }
        // Emits a quad once its fourth corner is written; the next glyph overwrites the same four
        // slots.
        if (k == 3)
            vh->AddQuad(m_ScratchQuad);
    }
}

void Text::ApplyGeometry()
{
    // Without a live font the base update is skipped altogether, so OnPopulateMesh is not reached
    // from here.
    if (HasLiveFont())
        Base::ApplyGeometry();
}

void Text::RefreshForFontTexture()
{
    // The tracker can still call a text that was destroyed; it is dropped from the tracker here,
    // before any other member is used.
    if (HasBeenDestroyed())
    {
        FontRebuildTracker::Untrack(this);
        return;
    }
    // Must come before Invalidate, which would otherwise discard the generator's result in the
    // middle of the build that is using it.
    if (m_BuildingOwnMesh)
        return;
    // Done for a disabled text too, since its stored glyph coordinates refer to the old atlas. The
    // layout generator is left alone because this class takes only sizes from it.
    get_textGenerator()->Invalidate();
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    // Inside the canvas update a mark would wait for the next frame (and is
    // refused while graphics rebuild): rebuild now.
    if (CanvasRebuildRegistry::IsGraphicRebuilding() || CanvasRebuildRegistry::IsLayoutRebuilding())
        ambrel::CallVirtual<&Graphic::ApplyGeometry>(this);
    else
        ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

// ---- layout --------------------------------------------------------------------------------------------
float Text::get_widthPreferred()
{
    // Zero extents keep the current rect out of the measurement, so the preferred width does not
    // depend on the width the layout last assigned.
    const TextGenerationSettings settings = MakeGenerationSettings(Vector2::get_zero());
    // The generator answers in font pixels: 120 at 2 pixels per unit is a preferred width of 60.
    return get_layoutTextGenerator()->GetPreferredWidth(ambrel::IsNullOrEmpty(m_Text) ? Empty() : m_Text, settings) /
           get_pixelsPerUnit();
}

float Text::get_heightPreferred()
{
    Ref<RectTransform> rect = get_rectTransform();
    // The height depends on where lines wrap, so the rect's current width goes in. A layout has to
    // set the width before it asks for the height, or it gets the height for the old width.
    const TextGenerationSettings settings = MakeGenerationSettings(Vector2{rect->get_rect().width, 0.0f});
    return get_layoutTextGenerator()->GetPreferredHeight(ambrel::IsNullOrEmpty(m_Text) ? Empty() : m_Text, settings) /
           get_pixelsPerUnit();
}

// ---- hooks ---------------------------------------------------------------------------------------------
void Text::OnEnable()
{
    Base::OnEnable();
    // While disabled the text was untracked and heard of no atlas rebuild, so what the generator
    // holds may be out of date.
    get_textGenerator()->Invalidate();
    FontRebuildTracker::Track(this);
}

void Text::OnDisable()
{
    // Leaves the tracker before the base shuts down, the reverse of the order in OnEnable.
    FontRebuildTracker::Untrack(this);
    Base::OnDisable();
}
} // namespace VeltoEngine::UI

// Registers the class with the managed runtime. The names are plain strings, so renaming a C++
// member does not change the managed name that scripts and saved data use.
AMBREL_CLASSES(VeltoUIText)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using T = VeltoEngine::UI::Text;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // For state that is not saved: the generators are made again on first use and the scratch quad
    // in Ctor.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    const char* ns = kUINamespace;
    // Menu "UI/Text", position 10.
    DefineClass<T>(kUIAssembly, ns, "Text")
        .Parent(ManagedName<T::Base>::nameSpace, ManagedName<T::Base>::name)
        .Implements(ns, "ILayoutSizeSource")
        .Field("m_FontData", &T::m_FontData, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Text", &T::m_Text, kFieldFamily)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Generator", &T::m_Generator, kRunTime)
        .Field("m_LayoutGenerator", &T::m_LayoutGenerator, kRunTime)
        .Field("m_BuildingOwnMesh", &T::m_BuildingOwnMesh, kFieldFamily | kFieldNotSerialized)
        .Field("m_ScratchQuad", &T::m_ScratchQuad, kRunTime)
        .Method<&T::Ctor>(".ctor", kMethodFamily)
        .Method<&T::get_text>("get_text")
        .Method<&T::set_text>("set_text")
        .Method<&T::get_font>("get_font")
        .Method<&T::set_font>("set_font")
        .Method<&T::get_richText>("get_richText")
        .Method<&T::set_richText>("set_richText")
        .Method<&T::get_autoSize>("get_autoSize")
        .Method<&T::set_autoSize>("set_autoSize")
        .Method<&T::get_autoSizeMin>("get_autoSizeMin")
        .Method<&T::set_autoSizeMin>("set_autoSizeMin")
        .Method<&T::get_autoSizeMax>("get_autoSizeMax")
        .Method<&T::set_autoSizeMax>("set_autoSizeMax")
        .Method<&T::get_alignment>("get_alignment")
        .Method<&T::set_alignment>("set_alignment")
        .Method<&T::get_fontSize>("get_fontSize")
        .Method<&T::set_fontSize>("set_fontSize")
        .Method<&T::get_horizontalWrap>("get_horizontalWrap")
        .Method<&T::set_horizontalWrap>("set_horizontalWrap")
        .Method<&T::get_verticalClip>("get_verticalClip")
        .Method<&T::set_verticalClip>("set_verticalClip")
        .Method<&T::get_lineSpacing>("get_lineSpacing")
        .Method<&T::set_lineSpacing>("set_lineSpacing")
        .Method<&T::get_fontStyle>("get_fontStyle")
        .Method<&T::set_fontStyle>("set_fontStyle")
        .Method<&T::get_pixelsPerUnit>("get_pixelsPerUnit")
        .Method<&T::get_textGenerator>("get_textGenerator")
        .Method<&T::get_layoutTextGenerator>("get_layoutTextGenerator")
        .Method<&T::MakeGenerationSettings>("MakeGenerationSettings")
        .Method<&T::AnchorPivot>("AnchorPivot")
        .Method<&T::RefreshForFontTexture>("RefreshForFontTexture")
        .Method<&T::get_mainTexture>("get_mainTexture", kVirtual)
        .Method<&T::OnPopulateMesh>("OnPopulateMesh", kMethodFamily | kMethodVirtual)
        .Method<&T::ApplyGeometry>("ApplyGeometry", kMethodFamily | kMethodVirtual)
        .Method<&T::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)
        .Method<&T::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)
        .Method<&T::get_widthMin>("get_widthMin", kVirtual)
        .Method<&T::get_widthPreferred>("get_widthPreferred", kVirtual)
        .Method<&T::get_widthFlexible>("get_widthFlexible", kVirtual)
        .Method<&T::get_heightMin>("get_heightMin", kVirtual)
        .Method<&T::get_heightPreferred>("get_heightPreferred", kVirtual)
        .Method<&T::get_heightFlexible>("get_heightFlexible", kVirtual)
        .Method<&T::get_sizePriority>("get_sizePriority", kVirtual)
        .Method<&T::OnEnable>("OnEnable", kVirtual)
        .Method<&T::OnDisable>("OnDisable", kVirtual);
}
