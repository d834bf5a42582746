/*
 * Measures and draws styled GUI content, and builds the label and button controls on top of that.
 * A control takes its ID and filtered event from GUIState; on repaint DrawGUIStyle snaps the rect
 * to pixels, picks a style state, draws its background, then lays out and draws text and image.
 * The size calculations go through the same text generation as drawing, so both depend on the same
 * font choice and padding. Fonts and materials are looked up lazily through instance IDs kept in
 * file-wide variables, and drawing relies on the clip matrix being set before each draw.
 */
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/camera/effects/GUIElements.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshCache.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cmath>

using TextRenderingPrivate::Font;

namespace
{
// IDs are cached instead of pointers, so each use looks the object up again, and a failed lookup
// falls through to the next choice or to a fresh object.
InstanceID gDefaultFont = 0;
InstanceID gDefaultStyleFont = 0;
InstanceID gTextureMaterial = 0;
InstanceID gTextMaterial = 0;

// Indexed by alignment, three columns by three rows: 5 gives x 1 and y 0.5, the right edge at
// middle height.
const float kFactorX[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
const float kFactorY[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};

// Halves go up, for negative values too: 2.5 gives 3 and -1.5 gives -1.
float Round(float v)
{
    return std::floor(v + 0.5f);
}

ColorRGBA Mul(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

Texture* ResolveTexture(InstanceID id)
{
    return id != 0 ? dynamic_instanceid_cast<Texture>(InstanceIDToObject(id)) : nullptr;
}

Font* ResolveFont(InstanceID id)
{
    return id != 0 ? dynamic_instanceid_cast<Font>(InstanceIDToObject(id)) : nullptr;
}

// The style's own font wins, then the one set by SetGUIStyleDefaultFont, then the built-in font.
// Measuring and drawing must both choose here, or the text would not fit its measured size.
Font* SelectFont(const GUIStyle& style)
{
    if (Font* f = ResolveFont(style.m_Font.GetInstanceID()))
        return f;
    if (Font* f = ResolveFont(gDefaultStyleFont))
        return f;
    return GetGUIDefaultFont();
}

Material* MakeMaterial(InstanceID& cache, const char* shaderName)
{
    if (Material* m = cache != 0 ? dynamic_instanceid_cast<Material>(InstanceIDToObject(cache)) : nullptr)
        return m;
    Shader* shader = dynamic_instanceid_cast<Shader>(GetBuiltinResource(kClassShader, shaderName));
    // The cache is left as it was, so the next call tries the shader again.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    cache = material != nullptr ? material->GetInstanceID() : 0;
    GetGUIClipTexture();
    return material;
}

// Returns the width in pixels that the image takes beside the text, not a scale factor. A 40x40
// image in a 100x20 rect is scaled by 0.5 and returns 20, which leaves 80 for wrapping. It is 0
// unless the image sits to the left, as only then does it narrow the text.
float ImageScaleForWrap(const GUIStyle& style, const Rectf& r, Vector2f image)
{
    if (style.m_ImagePosition != kImageLeft || image.x <= 0.0f)
        return 0.0f;
    const float s = std::clamp(std::min(r.width / image.x, r.height / image.y), 0.0f, 1.0f);
    return Round(image.x * s);
}

// The generated text of the content in the padded rect r; null without text
// or text module.
TextMeshCacheEntry* GenerateText(GUIState& gui, const GUIStyle& style, const GUIContentData& content, const Rectf& r,
                                 Color32 color, Vector2f image, bool styleSizeOnlyWithOwnFont, bool noWrap)
{
    TextRendering::ITextRendering* text = Service<TextRendering::ITextRendering>::Get();
    if (text == nullptr)
        return nullptr;
    Font* font = SelectFont(style);
    float wrap = 0.0f;
    if (style.m_WordWrap && !noWrap)
    {
        if (style.m_ImagePosition == kImageOnly)
            return nullptr;
        wrap = r.width - ImageScaleForWrap(style, r, image);
    }
    int size = style.m_FontSize, fontStyle = style.m_FontStyle;
    // With the flag set, the style's size and font style count only if its own font resolves;
    // otherwise both are passed as 0. CalcGUIStyleMinMaxWidth is the caller that sets it.
    if (styleSizeOnlyWithOwnFont && ResolveFont(style.m_Font.GetInstanceID()) == nullptr)
        size = fontStyle = 0;
    return text->GenerateText(content.text, font, style.m_Alignment, 3, style.m_RichText, true, color, size, wrap,
                              16.0f, 1.0f, gui.pixelsPerPoint, fontStyle);
}

// The result is not clamped: a zero-width rect with 4 of padding on each side gives a width of -8.
Rectf Padded(const GUIStyle& style, const Rectf& r)
{
    const RectOffset& p = style.padding();
    return Rectf(r.x + p.m_Left, r.y + p.m_Top, r.width - p.m_Left - p.m_Right, r.height - p.m_Top - p.m_Bottom);
}

Vector2f ImageSizeFor(const GUIStyle& style, const GUIContentData& content)
{
    Vector2f size(0.0f, 0.0f);
    // A failed lookup leaves size at zero, which callers treat as having no image.
    if (style.m_ImagePosition != kTextOnly)
        GetGUIImageSize(content.image, size);
    return size;
}

// Gives the same colour that DrawContent computes for the normal state, including the halved alpha
// when disabled.
Color32 MeasureColor(const GUIState& gui, const GUIStyle& style)
{
    ColorRGBA c = Mul(Mul(gui.color, gui.contentColor), style.normal().textColor);
    if (gui.enabled == 0)
        c.a *= 0.5f;
    return ColorRGBAToColor32(c);
}

void DrawBackground(GUIState& gui, const GUIStyle& style, const Rectf& r, const GUIStyleState& state)
{
    SetGUIClipTextureMatrix(gui.clip.visibleRect);
    Texture* texture = ResolveTexture(state.background.GetInstanceID());
    if (texture == nullptr)
        return;
    ColorRGBA c = Mul(gui.color, gui.backgroundColor);
    if (gui.enabled == 0)
        c.a *= 0.5f;
    const RectOffset& o = style.overflow();
    const RectOffset& b = style.border();
    // Overflow enlarges the drawn background without moving the content. With x 10, width 100 and
    // overflow 2 left and 3 right, it covers x 8 with width 105.
    const Rectf grown(r.x - o.m_Left, r.y - o.m_Top, r.width + o.GetHorizontal(), r.height + o.GetVertical());
    DrawGUITexture(grown, texture, Rectf(0, 0, 1, 1), b.m_Left, b.m_Right, b.m_Top, b.m_Bottom,
                   ColorRGBAToColor32(c), GetGUITextureMaterial());
}

void DrawText(const GUIStyle& style, const ColorRGBA& color, const Rectf& textRect, TextMeshCacheEntry& entry)
{
    Material* material = GetGUITextMaterial();
    GfxDevice* device = PeekGfxDevice();
    if (material == nullptr || device == nullptr || entry.mesh == nullptr || entry.mesh->GetVertexCount() == 0)
        return;
    static const int colorName = FastPropertyName::IndexForName("_Color");
    static const int mainTex = FastPropertyName::IndexForName("_MainTex");
    material->SetColor(colorName, color);
    // One text material serves all fonts, so the font texture has to be set again for each draw,
    // before SetPass applies the material.
    if (Font* font = SelectFont(style))
        if (Texture* texture = font->GetTexture())
            material->SetTexture(mainTex, texture);
    // The matrices belong to the device and are shared with other drawing, so they are read here
    // and put back after the last pass.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    const Vector2f offset = entry.GetAnchorOffset(textRect);
    Matrix4x4f translation;
    translation.MakeTranslation(Vector3f(offset.x, offset.y, 0.0f));
    device->SetViewMatrix(translation);
    device->SetWorldMatrix(Matrix4x4f::identity);
    const uint32_t channels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    for (int p = 0; p < material->GetPassCount(); ++p)
        if (const VertexChannelBindings* bindings = material->SetPass(p, GetSharedPassContext()))
            DrawMeshDirect(*bindings, *entry.mesh, channels);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}

void DrawContent(GUIState& gui, const GUIStyle& style, const Rectf& r, const GUIContentData& content,
                 const GUIStyleState& state)
{
    // The image is tinted with this colour alone; only the text is also multiplied by the state's
    // text colour.
    ColorRGBA contentColor = Mul(gui.color, gui.contentColor);
    ColorRGBA textColor = Mul(state.textColor, contentColor);
    if (gui.enabled == 0)
    {
        contentColor.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    const Rectf padded = Padded(style, r);
    Vector2f imageSize = ImageSizeFor(style, content);
    TextMeshCacheEntry* text = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    // Text is generated before the layout because its measured size decides how far an image
    // beside or above it must shrink.
    if (style.m_ImagePosition != kImageOnly && content.text.GetLength() > 0)
        if ((text = GenerateText(gui, style, content, padded, ColorRGBAToColor32(textColor), imageSize, false,
                                 false)) != nullptr)
            textSize = Vector2f(text->rect.width, text->rect.height);
    const GUIContentLayout layout =
        LayoutGUIContent(imageSize, textSize, style.m_ContentOffset, padded, style.m_ImagePosition, style.m_Alignment);

    bool clipped = false;
    // A narrower clip is needed only when the content is larger than the padded rect; otherwise
    // the visible rect is enough.
    if (style.m_TextClipping != 0 &&
        (layout.contentSize.x > padded.width || layout.contentSize.y > padded.height))
    {
        const Rectf& v = gui.clip.visibleRect;
        // The clip is the overlap of the shifted padded rect and the visible rect. A padded range
        // of 10 to 110 against a visible range of 50 to 300 gives x 50 and width 60.
        const float x0 = std::max(padded.x + style.m_ContentOffset.x + style.m_ClipOffset.x, v.x);
        const float y0 = std::max(padded.y + style.m_ContentOffset.y + style.m_ClipOffset.y, v.y);
        const float x1 = std::min(padded.x + style.m_ContentOffset.x + style.m_ClipOffset.x + padded.width,
                                  v.x + v.width);
        const float y1 = std::min(padded.y + style.m_ContentOffset.y + style.m_ClipOffset.y + padded.height,
                                  v.y + v.height);
        const Rectf clip(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
        // Nothing would show, so text and image are both skipped. The clip matrix has not been
        // changed yet, so there is nothing to restore.
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetGUIClipTextureMatrix(clip);
        clipped = true;
    }
    else
        SetGUIClipTextureMatrix(gui.clip.visibleRect);

    if (text != nullptr && layout.textRect.width > 0.0f && layout.textRect.height > 0.0f)
        DrawText(style, textColor, layout.textRect, *text);
    if (layout.imageRect.width != 0.0f)
        if (Texture* image = ResolveTexture(content.image))
            DrawGUITexture(layout.imageRect, image, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBAToColor32(contentColor),
                           GetGUITextureMaterial());
    // Puts the wider clip back so that the narrow one does not cut off later drawing.
    if (clipped)
        SetGUIClipTextureMatrix(gui.clip.visibleRect);
}

// The right and bottom edges are excluded, so of two touching rects only one claims a point on the
// shared edge: x 10 is outside a rect from 0 with width 10.
bool Contains(const Rectf& r, float x, float y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}
} // namespace

float GUIAlignmentFactorX(int a)
{
    return a >= 0 && a <= 8 ? kFactorX[a] : 0.0f;
}

float GUIAlignmentFactorY(int a)
{
    return a >= 0 && a <= 8 ? kFactorY[a] : 0.0f;
}

bool GUIStyleStateHasBackground(const GUIStyleState& state)
{
    return ResolveTexture(state.background.GetInstanceID()) != nullptr;
}

// Later checks override earlier ones: hover, then keyboard focus, then active, then disabled. A
// state counts only if its background texture resolves. States 0 to 3 are the off family and 4 to
// 7 the on family, and state 0 is the last resort for both, returned even without a background.
const GUIStyleState& SelectGUIStyleState(const GUIState& gui, const GUIStyle& style, bool hover, bool active, bool on,
                                         bool keyboardFocus)
{
    const GUIStyleState* family = on ? &style.m_States[4] : &style.m_States[0];
    const GUIStyleState& normal = family[0];
    const GUIStyleState& hoverState = family[1];
    const GUIStyleState& activeState = family[2];
    const GUIStyleState& focused = family[3];
    const GUIStyleState* s = hover && GUIStyleStateHasBackground(hoverState) ? &hoverState : nullptr;
    if (keyboardFocus)
    {
        // A focused control without a focused background borrows the hover look, even when the
        // mouse is elsewhere.
        if (GUIStyleStateHasBackground(focused))
            s = &focused;
        else if (GUIStyleStateHasBackground(hoverState))
            s = &hoverState;
    }
    if (hover && active && GUIStyleStateHasBackground(activeState))
        s = &activeState;
    if (gui.enabled == 0)
        s = &normal;
    if (!on)
        return s != nullptr && GUIStyleStateHasBackground(*s) ? *s : style.m_States[0];
    // An on control falls back to its own normal state 4 first, and only then to state 0.
    if (s == nullptr || !GUIStyleStateHasBackground(*s) || gui.enabled == 0)
        s = &normal;
    return GUIStyleStateHasBackground(*s) ? *s : style.m_States[0];
}

// Shrinks the image to fit, aligns the combined block in R, then places both parts within it. For
// ImageLeft with R 100x20 at the origin, a 40x40 image, 30x10 text and alignment 4, the scale is
// min(70/40, 20/40) = 0.5, so the image becomes 20x20 and the block 50x20. The image lands at (25,
// 0) and the text at (46, 5).
GUIContentLayout LayoutGUIContent(Vector2f image, Vector2f text, Vector2f offset, const Rectf& R, int P, int A)
{
    GUIContentLayout out;
    float iw = image.x, ih = image.y;
    const float tw = text.x, th = text.y;
    float cw = 0.0f, ch = 0.0f;
    auto scale = [&](float s) {
        iw = Round(s * iw);
        ih = Round(s * ih);
    };
    switch (P)
    {
    case kImageLeft:
        // Text wider than R makes the first ratio negative; the clamp turns that into 0, and the
        // image then gets no rect. The upper bound of 1 means images are never enlarged.
        if (iw > 0.0f)
            scale(std::clamp(std::min((R.width - tw) / iw, R.height / ih), 0.0f, 1.0f));
        cw = iw + tw;
        ch = std::max(th, ih);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            scale(std::clamp(std::min((R.height - th) / ih, R.width / iw), 0.0f, 1.0f));
        cw = std::max(tw, iw);
        ch = ih + th;
        break;
    case kImageOnly:
        if (iw > 0.0f)
            scale(std::min({R.width / iw, R.height / ih, 1.0f}));
        cw = iw;
        ch = ih;
        break;
    case kTextOnly:
        cw = tw;
        ch = th;
        break;
    default:
        return out;
    }
    out.contentSize = Vector2f(cw, ch);
    // Content larger than R gives a negative difference, so it overhangs according to its
    // alignment: 140 wide in 100, centred, starts at -20. Rounding puts the block on whole pixels.
    const float x = Round(offset.x + R.x + GUIAlignmentFactorX(A) * (R.width - cw));
    const float y = Round(offset.y + R.y + GUIAlignmentFactorY(A) * (R.height - ch));
    switch (P)
    {
    case kImageLeft:
        if (iw > 0.0f)
            out.imageRect = Rectf(x, y + (ch - ih) * 0.5f, iw, ih);
        // The extra pixel between image and text is not part of contentSize.
        if (tw > 0.0f)
            out.textRect = Rectf(iw > 0.0f ? x + iw + 1.0f : x, y + (ch - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            out.imageRect = Rectf(Round(x + (cw - iw) * 0.5f), y, iw, ih);
        // Without an image ih is 0, so the text starts at the top of the block.
        if (tw > 0.0f)
            out.textRect = Rectf(Round(x + (cw - tw) * 0.5f), y + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            out.imageRect = Rectf(Round(x + (cw - iw) * 0.5f), y, iw, ih);
        break;
    default:
        if (tw > 0.0f)
            out.textRect = Rectf(x, y, tw, th);
        break;
    }
    return out;
}

void DrawGUIStyle(GUIState& gui, const GUIStyle& style, const Rectf& position, const GUIContentData& content, bool hover,
                  bool active, bool on, bool keyboardFocus)
{
    const float width = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : position.width;
    const float height = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : position.height;
    // The edges are rounded, not the size, so neighbours sharing an edge stay joined. From x 10.4
    // with width 20.4 the edges become 10 and 31, and a neighbour starting at 30.8 also starts at
    // 31.
    const float x0 = Round(position.x), y0 = Round(position.y);
    const float x1 = Round(position.x + width), y1 = Round(position.y + height);
    const Rectf& visible = gui.clip.visibleRect;
    // Only the vertical range is tested, and a rect that just touches the visible edge is still
    // drawn.
    if (y1 < visible.y || y0 > visible.y + visible.height)
        return;
    const Rectf r(x0, y0, x1 - x0, y1 - y0);
    const GUIStyleState& state =
        SelectGUIStyleState(gui, style, hover && gui.shared->hoverAllowed != 0, active, on, keyboardFocus);
    DrawBackground(gui, style, r, state);
    DrawContent(gui, style, r, content, state);
}

void DrawGUIStyleForControl(GUIState& gui, const GUIStyle& style, const Rectf& position,
                            const GUIContentData& content, int32_t id, bool on)
{
    const EventData& e = gui.GetEvent();
    const bool over = Contains(position, e.mousePositionX, e.mousePositionY);
    const int32_t hot = gui.shared->hotControl;
    bool hover = false;
    if (over && gui.clip.mouseInClip)
    {
        // While another control is hot this one shows no hover, but mouseUsed is still set below
        // because the mouse is over it.
        hover = hot == id || hot == 0;
        gui.mouseUsed = 1;
    }
    // A pressed control loses its active look while the mouse is outside it, and gets it back on
    // return as long as it stays hot.
    const bool active = hot == id && gui.enabled != 0 && over;
    const bool focus = gui.keyboardControl == id && gui.enabled != 0 && gui.hasKeyboardFocus != 0;
    DrawGUIStyle(gui, style, position, content, hover, active, on, focus);
}

float GetGUIStyleLineHeight(const GUIStyle& style)
{
    Font* font = SelectFont(style);
    if (font == nullptr)
        return 0.0f;
    // Scales the font's spacing to the style's size, capped at 500: spacing 18 at font size 16
    // with a style size of 32 gives 36. A font size of 0 would divide by zero, so it takes the
    // unscaled spacing.
    if (style.m_FontSize > 0 && font->GetFontSize() != 0)
        return static_cast<float>(std::min(style.m_FontSize, 500)) * font->GetLineSpacing() /
               static_cast<float>(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f CalcGUIStyleSize(GUIState& gui, const GUIStyle& style, const GUIContentData& content)
{
    // With both sides fixed the content cannot matter, so no text is generated.
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    const Vector2f image = ImageSizeFor(style, content);
    Vector2f text(0.0f, 0.0f);
    if (content.text.GetLength() > 0 && style.m_ImagePosition != kImageOnly)
        if (TextMeshCacheEntry* e = GenerateText(gui, style, content, Padded(style, Rectf(0, 0, 0, 0)),
                                                 MeasureColor(gui, style), image, false, false))
            text = Vector2f(e->rect.width, e->rect.height);
    float w = 0.0f, h = 0.0f;
    switch (style.m_ImagePosition)
    {
    case kImageLeft:
        w = text.x + image.x;
        h = std::max(text.y, image.y);
        break;
    case kImageAbove:
        w = std::max(text.x, image.x);
        h = text.y + image.y;
        break;
    case kImageOnly:
        w = image.x;
        h = image.y;
        break;
    case kTextOnly:
        w = text.x;
        h = text.y;
        break;
    default:
        break;
    }
    const bool hasImage = image.x > 0.0f || image.y > 0.0f;
    // Empty content still gets the height of one line, so an empty control does not collapse to
    // its padding.
    if (style.m_ImagePosition != kImageOnly && !hasImage && content.text.GetLength() == 0)
        h = GetGUIStyleLineHeight(style);
    const RectOffset& p = style.padding();
    // Fixed sizes already include the padding, so it is added only to the measured sides.
    return Vector2f(style.m_FixedWidth != 0.0f ? style.m_FixedWidth : w + p.GetHorizontal(),
                    style.m_FixedHeight != 0.0f ? style.m_FixedHeight : h + p.GetVertical());
}

float CalcGUIStyleHeight(GUIState& gui, const GUIStyle& style, const GUIContentData& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    Vector2f image(0.0f, 0.0f);
    GetGUIImageSize(content.image, image);
    float text = 0.0f;
    if (content.text.GetLength() > 0)
        if (TextMeshCacheEntry* e = GenerateText(gui, style, content, Padded(style, Rectf(0, 0, width, 1000)),
                                                 MeasureColor(gui, style), image, false, false))
            text = e->rect.height;
    float h = 0.0f;
    switch (style.m_ImagePosition)
    {
    case kImageLeft:
        h = std::max(text, image.y);
        break;
    case kImageAbove:
        h = image.y + text;
        break;
    case kImageOnly:
        h = image.y;
        break;
    case kTextOnly:
        h = text;
        break;
    default:
        break;
    }
    return h + style.padding().GetVertical();
}

// Returns false, with both outputs untouched, when the width is not fixed and there is no text
// module.
bool CalcGUIStyleMinMaxWidth(GUIState& gui, const GUIStyle& style, const GUIContentData& content, float& minWidth,
                             float& maxWidth)
{
    if (style.m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.m_FixedWidth;
        return true;
    }
    if (Service<TextRendering::ITextRendering>::Get() == nullptr)
        return false;
    float max = 0.0f;
    if (TextMeshCacheEntry* e = GenerateText(gui, style, content, Rectf(0, 0, 0, 0), Color32(255, 255, 255, 255),
                                             Vector2f(0, 0), true, true))
        max = e->rect.width;
    // Wrapping text may shrink to 32 but not below its own width if that is smaller: text 200 wide
    // gives 32 to 200, text 20 wide gives 20 for both.
    float min = style.m_WordWrap ? std::min(max, 32.0f) : max;
    Vector2f image(0.0f, 0.0f);
    if (GetGUIImageSize(content.image, image))
    {
        // The text width measured above is thrown away here, since only the image will be drawn.
        if (style.m_ImagePosition == kImageOnly)
            min = max = image.x;
        else if (style.m_ImagePosition == kImageAbove)
        {
            min = std::max(min, image.x);
            max = std::max(max, image.x);
        }
        else if (style.m_ImagePosition == kImageLeft)
        {
            min += image.x;
            max += image.x;
        }
    }
    const float pad = static_cast<float>(style.padding().GetHorizontal());
    minWidth = min + pad;
    maxWidth = max + pad;
    return true;
}

// Takes no control ID, so labels can be added or removed without disturbing the IDs of other
// controls.
void DoGUILabel(GUIState& gui, const Rectf& position, const GUIContentData& content, const GUIStyle& style)
{
    if (gui.GetEvent().GetType() == kGUIEventRepaint)
        DrawGUIStyle(gui, style, position, content, false, false, false, false);
}

// Returns true only for the event that completes a click. A press inside makes the button hot, a
// release inside then clicks, and a release outside just lets go. Space clicks as well, if the
// button has keyboard control.
bool DoGUIButton(GUIState& gui, const Rectf& position, const GUIContentData& content, const GUIStyle& style)
{
    // Asked for on each event, before any branch, so that the walk through the ID list stays in
    // step. Focus type 0 keeps the button out of tab navigation.
    const int32_t id = gui.GetControlID(kGUIButtonHint, 0, &position);
    EventData& e = gui.GetEvent();
    const bool inside = Contains(position, e.mousePositionX, e.mousePositionY);
    switch (GetEventTypeForControl(gui, id))
    {
    case kGUIEventMouseDown:
        if (inside)
        {
            gui.shared->hotControl = id;
            // Marking the event used keeps controls that come later in the pass from reacting to
            // the same press.
            e.SetType(kGUIEventUsed);
        }
        return false;
    case kGUIEventMouseUp:
        if (gui.shared->hotControl != id)
            return false;
        // Cleared wherever the mouse is, as otherwise a release outside would leave the button hot
        // and hold back events from other controls.
        gui.shared->hotControl = 0;
        e.SetType(kGUIEventUsed);
        if (inside)
        {
            gui.changed = true;
            return true;
        }
        return false;
    case kGUIEventMouseDrag:
        // Drags are used up only by the button that took the press, so others can still handle
        // theirs.
        if (gui.shared->hotControl == id)
            e.SetType(kGUIEventUsed);
        return false;
    case kGUIEventKeyDown:
        if (e.character == 32 && gui.keyboardControl == id)
        {
            e.SetType(kGUIEventUsed);
            gui.changed = true;
            return true;
        }
        return false;
    case kGUIEventRepaint:
        DrawGUIStyleForControl(gui, style, position, content, id, false);
        return false;
    default:
        return false;
    }
}

Font* GetGUIDefaultFont()
{
    if (Font* f = ResolveFont(gDefaultFont))
        return f;
    Font* font = dynamic_instanceid_cast<Font>(GetBuiltinResource(kClassFont, "Arial.ttf"));
    // A failed load stores 0, so the next call tries again instead of remembering the failure.
    gDefaultFont = font != nullptr ? font->GetInstanceID() : 0;
    VELTO_FAIL_IF_MODE_V(font == nullptr, "Couldn't load default font or font material!", kLogModeMessage, 0, nullptr);
    return font;
}

// Only the ID is stored. Passing 0 makes SelectFont go on to the built-in font.
void SetGUIStyleDefaultFont(InstanceID font)
{
    gDefaultStyleFont = font;
}

Material* GetGUITextureMaterial()
{
    return MakeMaterial(gTextureMaterial, "Internal-GUITextureClip.shader");
}

Material* GetGUITextMaterial()
{
    return MakeMaterial(gTextMaterial, "Internal-GUITextureClipText.shader");
}

// Writes size only on success, so callers set it to zero first and may ignore the result.
bool GetGUIImageSize(InstanceID image, Vector2f& size)
{
    Texture* texture = ResolveTexture(image);
    if (texture == nullptr)
        return false;
    size = Vector2f(static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
    return true;
}
