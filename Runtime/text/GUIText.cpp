/*
 * Draws a piece of text straight onto the screen and reports the rectangle it covers. Both paths
 * take the same steps: GetFontAndMaterial settles which font and material to use, GetTextMesh
 * fetches the laid-out mesh with its size and anchor offset, and the transform's position places
 * it as a fraction of the view. m_PixelCorrect chooses between whole-pixel placement and scaling
 * by the transform, so a change to the placement in Draw needs its counterpart in GetScreenRect.
 * The built-in font's instance ID is shared by all texts and forgotten at class cleanup.
 */
#include "Runtime/text/GUIText.h"

#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "core/log/LogAssert.h"
#include "core/math/Matrix4x4.h"
#include "core/utility/UTF16Buffer.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshCache.h"

#include <cmath>

namespace TextRenderingPrivate
{
namespace
{
// The built-in font, loaded on first need and kept.
InstanceID gDefaultFont = 0;

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
float SnapValue(float v)
{
    return std::floor(v + 0.5f);
}

// Holds an instance ID rather than a pointer, so a font destroyed in the meantime fails the lookup
// and is fetched again. A failed load stores 0, and the next call tries once more.
Font* DefaultFont()
{
    if (gDefaultFont != 0)
        if (Font* font = dynamic_instanceid_cast<Font>(Object::IDToPointer(gDefaultFont)))
            return font;
    Font* font = dynamic_instanceid_cast<Font>(GetBuiltinResource(kClassFont, "Arial.ttf"));
    gDefaultFont = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

Vector3f TransformPosition(GUIText& text)
{
    const Transform* t = text.GetTransformPtr();
    return t != nullptr ? t->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f TransformScale(GUIText& text)
{
    const Transform* t = text.GetTransformPtr();
    return t != nullptr ? t->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(x, y, 0.0f));
    return m;
}

Matrix4x4f Scale(float x, float y)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(x, y, 1.0f));
    return m;
}

const uint32_t kTextDrawChannels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(GUIText)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(GUIText)

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

GUIText::~GUIText() = default;

// Reached through the registration row at the end of the file. With the ID cleared, the next
// DefaultFont call loads the font afresh.
void GUIText::CleanupClass()
{
    gDefaultFont = 0;
}

void GUIText::Reset()
{
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
}

// Null is allowed: GetFontAndMaterial then puts the built-in font in its place.
void GUIText::SetFont(Font* font)
{
    m_Font = font;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

// On return either both outputs are set or both are null. The text's own material wins over its
// font's, and the built-in font fills only what is still missing. If the built-in font or its
// material can't be had, even a font that was found is given up.
void GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return;

    Font* fallback = DefaultFont();
    if (fallback == nullptr)
    {
        LogString("Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return;
    }
    Material* fallbackMaterial = fallback->GetMaterial();
    if (fallbackMaterial == nullptr)
    {
        LogString("Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
        return;
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallbackMaterial;
}

// The four outputs are written only when an entry is returned; on null they keep the caller's
// values.
TextMeshCacheEntry* GUIText::GetTextMesh(Font& font, float& width, float& height, float& ox, float& oy)
{
    const UTF16Buffer text(m_Text.c_str());
    TextMeshCacheEntry* entry =
        GetCachedTextMesh(text, &font, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect, m_Color, m_FontSize, 0.0f,
                          m_TabSize, m_LineSpacing, 1.0f, m_FontStyle);
    if (entry == nullptr)
        return nullptr;
    width = entry->rect.width;
    height = entry->rect.height;
    // Needs the size read just above: a mesh 30 wide and 10 high passes (0, 0, -30, 20).
    const Vector2f o = entry->GetAnchorOffset(Rectf(0.0f, 0.0f, -width, 2.0f * height));
    ox = o.x;
    oy = o.y;
    return entry;
}

void GUIText::Draw(const Rectf& cameraPixelRect)
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    float width = 0.0f, height = 0.0f, ox = 0.0f, oy = 0.0f;
    TextMeshCacheEntry* entry = GetTextMesh(*font, width, height, ox, oy);
    if (entry == nullptr || entry->mesh == nullptr || entry->mesh->GetVertexCount() == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    ScopedDeviceMatrices saved(device);
    // Centred text moves right by half its width and right-aligned text by all of it.
    // Pixel-correct text rounds the half, so a width of 33 shifts by 17 rather than 16.5 and stays
    // on whole pixels.
    float x = ox;
    if (m_Alignment == 1)
        x = ox + (m_PixelCorrect ? SnapValue(width / 2.0f) : width / 2.0f);
    else if (m_Alignment == 2)
        x = ox + width;

    const Vector3f pos = TransformPosition(*this);
    Matrix4x4f projection;
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        // One unit is one pixel here, with y pointing up. The rightmost matrix acts first: the
        // mesh is shifted by its offsets, flipped in y, then moved to a rounded pixel. At x 0.5 in
        // a view 801 wide, with no pixel offset, that is floor(401.0) = 401.
        projection.MakeOrthographic(0.0f, cameraPixelRect.width, 0.0f, cameraPixelRect.height, -1.0f, 100.0f);
        world = Translation(std::floor(pos.x * cameraPixelRect.width + m_PixelOffset.x + 0.5f),
                            std::floor(pos.y * cameraPixelRect.height + m_PixelOffset.y + 0.5f)) *
                Scale(1.0f, -1.0f) * Translation(x, -oy);
    }
    else
    {
        // The view spans 0 to 1 on both axes, so sizes are fractions of it and m_PixelOffset plays
        // no part. With a pixel scale of 0.1 and a transform scale of 1, sx is 0.005 and text 20
        // units wide covers a tenth of the view. The minus in sy does the y flip.
        projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        const Vector3f lossy = TransformScale(*this);
        const float sx = lossy.x * font->GetPixelScale() * 0.05f;
        const float sy = lossy.y * font->GetPixelScale() * -0.05f;
        world = Translation(pos.x + x * sx, pos.y - oy * sy) * Scale(sx, sy);
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(world);

    const int passes = material->GetPassCount();
    for (int p = 0; p < passes; ++p)
    {
        const VertexChannelBindings* channels = material->SetPass(p, GetSharedPassContext());
        // A pass that yields no channel bindings is skipped and the remaining ones are still
        // drawn.
        if (channels != nullptr)
            DrawMeshDirect(*channels, *entry->mesh, kTextDrawChannels);
    }
}

Rectf GUIText::GetScreenRect(const Rectf& cameraPixelRect)
{
    if (m_Text.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    // Testing the font is enough, because GetFontAndMaterial clears both together.
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    float width = 0.0f, height = 0.0f, ox = 0.0f, oy = 0.0f;
    if (GetTextMesh(*font, width, height, ox, oy) == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);

    // The screen's size; without a screen (headless tools), the camera's.
    ScreenManager* screen = GetScreenManagerPtr();
    const float W = screen != nullptr ? static_cast<float>(screen->GetWidth()) : cameraPixelRect.width;
    const float H = screen != nullptr ? static_cast<float>(screen->GetHeight()) : cameraPixelRect.height;
    const Vector3f pos = TransformPosition(*this);
    Rectf r;
    if (m_PixelCorrect)
    {
        // The height is negative because the text runs downward from its top edge while y points
        // up; the end of the function turns it round.
        r = Rectf(ox + std::floor(m_PixelOffset.x + W * pos.x + 0.5f),
                  oy + std::floor(H * pos.y + m_PixelOffset.y + 0.5f), width, -height);
    }
    else
    {
        const Vector3f lossy = TransformScale(*this);
        const float sx = lossy.x * font->GetPixelScale() * 0.05f;
        const float sy = lossy.y * font->GetPixelScale() * -0.05f;
        // Position and size are fractions of the view until multiplied by W and H.
        r = Rectf((pos.x + ox * sx) * W, (pos.y - oy * sy) * H, width * sx * W, height * sy * H);
    }
    // Moves the origin to the lower edge so that callers get no negative height: y 100 with height
    // -20 becomes y 80 with height 20.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}
} // namespace TextRenderingPrivate

namespace
{
const ClassRegistrationRow kGUITextClassRows[] = {
    {kClassGUIText, &GUIText::RegisterClass, nullptr, nullptr, &GUIText::CleanupClass},
};
} // namespace

void RegisterGUIText()
{
    AddClassRegistrationRows(kGUITextClassRows);
}
