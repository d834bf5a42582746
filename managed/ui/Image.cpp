/*
 * Draws a sprite as a UI mesh in one of four styles, and answers layout and hit-test questions
 * about it. OnPopulateMesh picks the builder by m_Type; each builder empties the vertex helper,
 * works out boxes and texture coordinates, and emits quads through AddQuad, with the ImageMesh
 * functions doing the border, radial and tile arithmetic. Setters only store a value and mark the
 * graphic dirty. Borders pass through ClampedBorder and get_pixelsPerUnit both when building and
 * when hit testing, so a change to one side usually needs the same change in the other. The
 * builders share static scratch arrays and must not run at the same time.
 */
#include "managed/ui/Image.h"

#include "core/log/Assert.h"
#include "managed/ui/LayoutRebuild.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/RectTransformUtility.h"

#include <cmath>
#include <string>

namespace VeltoEngine::UI
{
namespace
{

// Mesh building runs on the one UI thread: the scratch quads are shared.
Vector2 s_GridPositions[4];
// Paired entry by entry with s_GridPositions. Entry i supplies the x of column line i and the y of
// row line i, so four entries describe all nine cells of a sliced image.
Vector2 s_GridUvs[4];
// Corners run bottom left, top left, top right, bottom right. CutCorner depends on that order, and
// s_QuadUvs uses it too so that both arrays can take the same cut.
Vector3 s_QuadPositions[4];
Vector3 s_QuadUvs[4];

void AddQuad(VertexHelper* vh, Vector2 min, Vector2 max, Color32 c, Vector2 uvMin, Vector2 uvMax)
{
    VELTO_ASSERT(vh != nullptr);
    // Read before adding, so it is the index of this quad's first vertex. With 4 vertices present,
    // the triangles become 4, 5, 6 and 6, 7, 4.
    const int32_t s = vh->get_vertexCount();
    vh->AddVertex(Vector3{min.x, min.y, 0.0f}, c, Vector2{uvMin.x, uvMin.y});
    vh->AddVertex(Vector3{min.x, max.y, 0.0f}, c, Vector2{uvMin.x, uvMax.y});
    vh->AddVertex(Vector3{max.x, max.y, 0.0f}, c, Vector2{uvMax.x, uvMax.y});
    vh->AddVertex(Vector3{max.x, min.y, 0.0f}, c, Vector2{uvMax.x, uvMin.y});
    vh->AddTriangle(s, s + 1, s + 2);
    vh->AddTriangle(s + 2, s + 3, s);
}

// Takes the corners one by one because a radial cut leaves shapes that are not rectangles; two
// corners may even coincide, which turns the quad into a triangle.
void AddQuad(VertexHelper* vh, const Vector3* p, Color32 c, const Vector3* t)
{
    VELTO_ASSERT(vh != nullptr);
    const int32_t s = vh->get_vertexCount();
    for (int i = 0; i < 4; ++i)
        vh->AddVertex(Vector3{p[i].x, p[i].y, 0.0f}, c, Vector2{t[i].x, t[i].y});
    vh->AddTriangle(s, s + 1, s + 2);
    vh->AddTriangle(s + 2, s + 3, s);
}

// Trims the quad to the part on one side of a ray from the given corner, whose direction has
// cosine c and sine s. The larger of the two is scaled to 1, which puts the ray's end on the far
// edge of the box. For corner 0 of a 100 by 100 box at 22.5 degrees, not inverted, s becomes about
// 0.414 and c becomes 1, so corners 1 and 2 both move to (100, 41.4) and a triangle along the
// bottom remains.
void CutCorner(Vector3* q, float c, float s, bool invert, int32_t corner)
{
    // i0 is the pivot and i2 the corner opposite. Each interpolation runs from i0 towards i2,
    // which works the same for positions and texture coordinates.
    const int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    // From an odd corner the next one in order lies sideways, from an even corner it lies above or
    // below, so the two branches swap the roles of i1 and i3.
    if ((corner & 1) == 1)
    {
        if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                q[i1].x = Mathf::Lerp(q[i0].x, q[i2].x, c);
                q[i2].x = q[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                q[i2].y = Mathf::Lerp(q[i0].y, q[i2].y, s);
                q[i3].y = q[i2].y;
            }
        }
        else
        {
            c = s = 1.0f;
        }
        // Reads the axis of i2 that the step above left alone. Any new write to i2 has to keep
        // that true, or this interpolation would start from a moved corner.
        if (!invert)
            q[i3].x = Mathf::Lerp(q[i0].x, q[i2].x, c);
        else
            q[i1].y = Mathf::Lerp(q[i0].y, q[i2].y, s);
    }
    else
    {
        if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                q[i1].y = Mathf::Lerp(q[i0].y, q[i2].y, s);
                q[i2].y = q[i1].y;
            }
        }
        else if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                q[i2].x = Mathf::Lerp(q[i0].x, q[i2].x, c);
                q[i3].x = q[i2].x;
            }
        }
        else
        {
            // On the exact diagonal no edge point has to move; the last step alone folds the quad
            // into a triangle.
            c = s = 1.0f;
        }
        if (invert)
            q[i3].y = Mathf::Lerp(q[i0].y, q[i2].y, s);
        else
            q[i1].x = Mathf::Lerp(q[i0].x, q[i2].x, c);
    }
}

// Corner points of a sub-rectangle of the box, by fractions of each axis.
void SubQuad(Vector3* q, float x0, float y0, float x1, float y1, Vector2 fx, Vector2 fy)
{
    // fx holds the left and right fractions, fy the bottom and top ones: fx of (0, 0.5) on a box
    // from 10 to 50 gives x 10 and 30.
    q[0].x = q[1].x = Mathf::Lerp(x0, x1, fx.x);
    q[2].x = q[3].x = Mathf::Lerp(x0, x1, fx.y);
    q[0].y = q[3].y = Mathf::Lerp(y0, y1, fy.x);
    q[1].y = q[2].y = Mathf::Lerp(y0, y1, fy.y);
}

float Clamp01OrZero(float v)
{
    return std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
}
} // namespace

namespace ImageMesh
{
// Scales a pair of opposite borders down together when the box is too small for both, keeping
// their proportion: 30 and 10 in a width of 20 get the factor 0.5 and become 15 and 5. Borders
// that already fit are never enlarged.
Vector4 ShrinkBorders(Vector4 border, Rect rect)
{
    const float size[2] = {rect.width, rect.height};
    // x pairs with z as left and right, y with w as bottom and top. The pointers refer to the
    // by-value copy, so the caller's vector stays as it was.
    float* low[2] = {&border.x, &border.y};
    float* high[2] = {&border.z, &border.w};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float combined = *low[axis] + *high[axis];
        // The zero check also keeps the division below from dividing by zero.
        if (combined != 0.0f && size[axis] < combined)
        {
            const float k = size[axis] / combined;
            *low[axis] *= k;
            *high[axis] *= k;
        }
    }
    return border;
}

// Cuts positions and texture coordinates alike, so the picture is uncovered instead of squeezed.
// False means there is nothing to draw; true means the quad should be emitted, whether it was cut
// or left whole.
bool RadialCut(Vector3* positions, Vector3* uvs, float fill, bool invert, int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // Neighbouring corners measure their angle in opposite senses on screen, so the flag flips on
    // odd ones to keep a single sweep direction.
    if ((corner & 1) == 1)
        invert = !invert;
    // Only the direct case needs this shortcut. A full inverted fill goes on with angle 0, and
    // that cut leaves the rectangle unchanged.
    if (!invert && fill > 0.999f)
        return true;
    float a = Mathf::Clamp01(fill);
    // An inverted cut keeps the far side of the ray, so it measures the unfilled share: fill 0.25
    // becomes 0.75, or 67.5 degrees.
    if (invert)
        a = 1.0f - a;
    // Half of pi maps 0..1 to a quarter turn.
    a *= 1.5707964f;
    const float c = Mathf::Cos(a), s = Mathf::Sin(a);
    CutCorner(positions, c, s, invert, corner);
    CutCorner(uvs, c, s, invert, corner);
    return true;
}

// Number of tiles needed to cover the span, the last one perhaps partly: span 250 with tile 100
// needs 3. An empty or broken span needs none, and an unusable tile size yields one, which
// BuildTiled then stretches.
int32_t TileCount(float span, float tile, int32_t limit)
{
    if (!(span > 0.0f) || !std::isfinite(span))
        return 0;
    if (!(tile > 0.0f) || !std::isfinite(tile))
        return 1;
    const double count = std::ceil(double(span) / double(tile));
    if (!(count >= 1.0))
        return 1;
    // Compared with the limit while still a double, because a huge quotient would not fit the
    // integer cast.
    return count > double(limit) ? limit : int32_t(count);
}

void FitTileCounts(int32_t& columns, int32_t& rows, bool drawCentre, bool bordered, int32_t maxQuads)
{
    // A border adds two quads per column, two per row and four corners: 3 columns by 2 rows with
    // centre and border make 6 + 10 + 4 = 20. The 64-bit parameters keep the product from
    // overflowing.
    auto quads = [&](int64_t c, int64_t r) { return (drawCentre ? c * r : 0) + (bordered ? 2 * (c + r) + 4 : 0); };
    if (quads(columns, rows) <= maxQuads)
        return;
    // The quad count grows with the factor: the largest factor that fits,
    // by bisection (at 0 the counts are 1, or 0 for an empty axis, which
    // always fits).
    auto scaled = [](int32_t count, double k)
    { return count == 0 ? 0 : std::max(1, int32_t(std::floor(double(count) * k))); };
    // Throughout the loop, fits is a factor known to stay within the limit and fails one known to
    // exceed it; factor 1 was ruled out by the check above. With 20 by 20 centre tiles and a limit
    // of 100, the search closes in on 0.55 from below and leaves 10 by 10.
    double fits = 0.0, fails = 1.0;
    for (int i = 0; i < 60; ++i)
    {
        const double k = (fits + fails) / 2;
        (quads(scaled(columns, k), scaled(rows, k)) <= maxQuads ? fits : fails) = k;
    }
    // Uses fits and not the last midpoint tried, which may be on the failing side.
    columns = scaled(columns, fits);
    rows = scaled(rows, fits);
}
} // namespace ImageMesh

void Image::Ctor()
{
    MaskAwareGraphic::Ctor();
    m_Type = ImageType::Simple;
    m_DrawCentre = true;
    m_DrawSides = true;
    m_FillShape = FillMethod::Sweep360;
    m_FillFraction = 1.0f;
    m_FillsClockwise = true;
    m_FillStart = 0;
    // A threshold of 1 switches off the alpha test, so the image can be hit anywhere in its
    // rectangle.
    m_AlphaHitThreshold = 1.0f;
    m_UseLegacyMeshPath = false;
}

void Image::set_sprite(Sprite* value)
{
    if (Ref<Sprite>(m_Sprite) == value)
        return;
    m_Sprite = value;
    // The sprite feeds the preferred size and the main texture as well as the mesh, so marking
    // only the vertices would not be enough.
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

// The override wins only while it is alive; once destroyed, the assigned sprite shows again. The
// result can still be null or dead, so callers test it first.
Sprite* Image::get_overrideSprite()
{
    return ambrel::IsAlive(m_SpriteOverride) ? m_SpriteOverride : m_Sprite;
}

void Image::set_overrideSprite(Sprite* value)
{
    if (Ref<Sprite>(m_SpriteOverride) == value)
        return;
    m_SpriteOverride = value;
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

// Writing the value already held returns early, so repeated assignments do not mark the mesh
// dirty.
#define VELTO_IMAGE_VERTEX_SETTER(Name, Field, Type)                                                                   \
    void Image::set_##Name(Type value)                                                                                 \
    {                                                                                                                  \
        if (Field == value)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);                                                        \
    }
VELTO_IMAGE_VERTEX_SETTER(type, m_Type, ImageType)
VELTO_IMAGE_VERTEX_SETTER(preserveAspect, m_KeepAspect, bool)
VELTO_IMAGE_VERTEX_SETTER(fillCenter, m_DrawCentre, bool)
VELTO_IMAGE_VERTEX_SETTER(fillSides, m_DrawSides, bool)
VELTO_IMAGE_VERTEX_SETTER(fillClockwise, m_FillsClockwise, bool)
VELTO_IMAGE_VERTEX_SETTER(fillOrigin, m_FillStart, int32_t)
#undef VELTO_IMAGE_VERTEX_SETTER

void Image::set_fillMethod(FillMethod value)
{
    if (m_FillShape == value)
        return;
    m_FillShape = value;
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
    // The meaning of the origin depends on the shape: 3 is a valid start for a sweep but not for a
    // linear fill. A caller that wants another origin must therefore set it after the method.
    m_FillStart = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamped before the comparison, so setting 1.5 on a full image counts as no change. NaN
    // becomes 0 first, since it would never compare equal.
    value = Clamp01OrZero(value);
    if (m_FillFraction == value)
        return;
    m_FillFraction = value;
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
}

// Looks at the clamped border, so negative or NaN entries count as no border.
bool Image::get_hasBorder()
{
    Sprite* sprite = get_overrideSprite();
    if (!ambrel::IsAlive(sprite))
        return false;
    const Vector4 b = ClampedBorder(sprite);
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// Sprite pixels per canvas unit, by which pixel measures are divided: 200 for the sprite and 100
// for the canvas give 2, so 64 pixels span 32 units. Each side defaults to 100 when its object is
// missing.
float Image::get_pixelsPerUnit()
{
    float spritePixels = 100.0f;
    if (ambrel::IsAlive(m_Sprite))
        spritePixels = m_Sprite->get_pixelsPerUnit();
    float canvasPixels = 100.0f;
    if (Canvas* canvas = get_canvas(); ambrel::IsAlive(canvas))
        canvasPixels = canvas->get_referencePixelsPerUnit();
    const float ppu = spritePixels / canvasPixels;
    // A zero or broken scale would turn every measure infinite.
    return ppu > 0.0f && std::isfinite(ppu) ? ppu : 1.0f;
}

// The result is in sprite pixels. Each border is limited to the full side of the sprite on its
// own, so two opposite ones can still add up to more than that side, and code that subtracts both
// must cope with a negative remainder.
Vector4 Image::ClampedBorder(Sprite* sprite)
{
    Vector4 b = sprite->get_border();
    const Rect sr = sprite->get_rect();
    const float w = sr.width > 0.0f ? sr.width : 0.0f, h = sr.height > 0.0f ? sr.height : 0.0f;
    auto clamp = [](float v, float max) { return std::isnan(v) ? 0.0f : Mathf::Clamp(v, 0.0f, max); };
    return Vector4{clamp(b.x, w), clamp(b.y, h), clamp(b.z, w), clamp(b.w, h)};
}

// The sprite's texture comes first, then the material's, and the shared white texture last, so an
// image without a sprite still shows its colour.
Texture* Image::get_mainTexture()
{
    Sprite* sprite = get_overrideSprite();
    if (ambrel::IsAlive(sprite))
        return sprite->get_texture();
    Material* material = ambrel::CallVirtual<&Graphic::get_material>(this);
    if (ambrel::IsAlive(material))
        if (Texture* texture = material->get_mainTexture(); ambrel::IsAlive(texture))
            return texture;
    return s_WhiteTexture;
}

void Image::OnPopulateMesh(VertexHelper* vh)
{
    if (!ambrel::IsAlive(get_overrideSprite()))
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Type)
    {
        case ImageType::Simple:
            BuildSimple(vh, m_KeepAspect);
            break;
        case ImageType::Sliced:
            BuildSliced(vh);
            break;
        case ImageType::Tiled:
            BuildTiled(vh);
            break;
        case ImageType::Filled:
            BuildFilled(vh, m_KeepAspect);
            break;
        // A stored type outside the known values leaves an empty mesh, not the one from before.
        default:
            vh->Clear();
            break;
    }
}

// Returns left, bottom, right and top of the area to draw, leaving out the sprite's transparent
// padding. The caller must have checked that the sprite is alive.
Vector4 Image::DrawingBox(bool keepAspect)
{
    Sprite* sprite = get_overrideSprite();
    const Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Rect sr = sprite->get_rect();
    const Vector2 size{sr.width, sr.height};
    Rect r = SnappedRect();
    const float w = Mathf::Round(size.x), h = Mathf::Round(size.y);
    // Padding as fractions of the sprite: 10 on the left and 20 on the right of a 100 wide sprite
    // give 0.1 and 0.8, which on a rectangle from 0 to 200 means 20 to 160.
    Vector4 rel{padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h};
    // A zero-sized sprite has no padding to speak of.
    if (!(w > 0.0f))
        rel.x = 0.0f, rel.z = 1.0f;
    if (!(h > 0.0f))
        rel.y = 0.0f, rel.w = 1.0f;
    if (keepAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.width / r.height;
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // Only the dimension with room to spare shrinks, and the pivot decides where the slack
        // goes. A 2:1 sprite in a 200 by 200 rectangle gets height 100, and pivot 0.5 moves it up
        // by 50.
        if (spriteRatio > rectRatio)
        {
            const float old = r.height;
            r.height = r.width * (1.0f / spriteRatio);
            r.y += (old - r.height) * pivot.y;
        }
        else
        {
            const float old = r.width;
            r.width = r.height * spriteRatio;
            r.x += (old - r.width) * pivot.x;
        }
    }
    return Vector4{r.x + r.width * rel.x, r.y + r.height * rel.y, r.x + r.width * rel.z, r.y + r.height * rel.w};
}

void Image::BuildSimple(VertexHelper* vh, bool keepAspect)
{
    vh->Clear();
    const Vector4 b = DrawingBox(keepAspect);
    const Vector4 o = Sprites::DataUtility::GetOuterUV(get_overrideSprite());
    AddQuad(vh, Vector2{b.x, b.y}, Vector2{b.z, b.w}, Color32::op_Implicit(m_Color), Vector2{o.x, o.y},
            Vector2{o.z, o.w});
}

void Image::BuildSliced(VertexHelper* vh)
{
    // Without borders there is nothing to keep unstretched, so one quad does the work. Aspect
    // keeping is passed as off, since sliced images do not use it.
    if (!get_hasBorder())
    {
        BuildSimple(vh, false);
        return;
    }
    Sprite* sprite = get_overrideSprite();
    const float ppu = get_pixelsPerUnit();
    const Rect r = SnappedRect();
    const Vector4 border = ClampedBorder(sprite);
    // Converted to canvas units first and then shrunk, because the rectangle it has to fit is in
    // canvas units.
    const Vector4 b =
        ImageMesh::ShrinkBorders(Vector4{border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu}, r);
    const Vector4 pad = Sprites::DataUtility::GetPadding(sprite);
    const Vector4 p{pad.x / ppu, pad.y / ppu, pad.z / ppu, pad.w / ppu};
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    Vector2* pos = s_GridPositions;
    Vector2* uv = s_GridUvs;
    // Grid lines from one edge to the other: padding, near border, far border, far padding. A
    // width of 200 with borders of 20 and no padding gives x at 0, 20, 180 and 200.
    pos[0] = Vector2{p.x, p.y};
    pos[1] = Vector2{b.x, b.y};
    pos[2] = Vector2{r.width - b.z, r.height - b.w};
    pos[3] = Vector2{r.width - p.z, r.height - p.w};
    for (int i = 0; i < 4; ++i)
    {
        // The lines were measured from zero, so they are moved to the rectangle's own origin here.
        pos[i].x += r.x;
        pos[i].y += r.y;
    }
    // Texture lines ignore any shrinking, so in a small rectangle the corners are squeezed, not
    // cropped.
    uv[0] = Vector2{outer.x, outer.y};
    uv[1] = Vector2{inner.x, inner.y};
    uv[2] = Vector2{inner.z, inner.w};
    uv[3] = Vector2{outer.z, outer.w};
    vh->Clear();
    const Color32 c = Color32::op_Implicit(m_Color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // A side cell has exactly one index in the middle. Corner cells are neither centre nor
            // side, so no flag hides them.
            const bool centre = x == 1 && y == 1, side = (x == 1) != (y == 1);
            if ((centre && !m_DrawCentre) || (side && !m_DrawSides))
                continue;
            AddQuad(vh, Vector2{pos[x].x, pos[y].y}, Vector2{pos[x + 1].x, pos[y + 1].y}, c, Vector2{uv[x].x, uv[y].y},
                    Vector2{uv[x + 1].x, uv[y + 1].y});
        }
}

void Image::BuildTiled(VertexHelper* vh)
{
    Sprite* sprite = get_overrideSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    const Vector4 border = ClampedBorder(sprite);
    const Rect sr = sprite->get_rect();
    const float ppu = get_pixelsPerUnit();
    const Rect r = SnappedRect();
    // Tile size comes from the sprite's own borders, not the shrunk ones: 64 pixels with borders
    // of 16 on each side and a scale of 1 give tiles of 32.
    float tileW = (sr.width - border.x - border.z) / ppu;
    float tileH = (sr.height - border.y - border.w) / ppu;
    const Vector4 b =
        ImageMesh::ShrinkBorders(Vector4{border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu}, r);
    // The inner area that tiles cover, measured from the rectangle's corner; the quad helper below
    // adds the origin.
    const float xMin = b.x, xMax = r.width - b.z, yMin = b.y, yMax = r.height - b.w;
    const Vector2 uvMin{inner.x, inner.y}, uvMax{inner.z, inner.w};
    // Borders that use up the whole sprite leave a tile of size zero, which is replaced by one
    // tile as large as the inner area.
    if (tileW == 0.0f)
        tileW = xMax - xMin;
    if (tileH == 0.0f)
        tileH = yMax - yMin;
    vh->Clear();

    // The counts are fixed before any tile is emitted: a tiny, zero or
    // negative tile, or a huge rect, can neither loop for ever nor run past
    // the vertex limit. Past the limit the tiles grow to cover the span.
    int32_t columns = ImageMesh::TileCount(xMax - xMin, tileW, kMaxTileQuads);
    int32_t rows = ImageMesh::TileCount(yMax - yMin, tileH, kMaxTileQuads);
    // Counts the border quads too, and must come before the step sizes, which depend on the final
    // counts.
    ImageMesh::FitTileCounts(columns, rows, m_DrawCentre, get_hasBorder(), kMaxTileQuads);
    auto step = [](float span, float tile, int32_t count)
    {
        // A reduced count makes each tile larger: span 1000 with tile 1 and 250 columns gives a
        // step of 4. Otherwise the tile keeps its size and only the last one is clipped.
        if (!(tile > 0.0f) || !std::isfinite(tile) || double(tile) * count < double(span))
            return span / float(count);
        return tile;
    };
    // An empty axis has no columns, and the step would divide by that zero.
    if (columns > 0)
        tileW = step(xMax - xMin, tileW, columns);
    if (rows > 0)
        tileH = step(yMax - yMin, tileH, rows);

    // Tile i of an axis: its span and the clipped far UV.
    auto tile = [](float lo, float hi, float size, int32_t i, float uv0, float uv1, float& a, float& z, float& clip)
    {
        a = lo + size * float(i);
        z = a + size;
        clip = uv1;
        // The last tile is cut along with its texture: with hi at 250 and size 100, tile 2 runs
        // from 200 to 300, so it ends at 250 and uses half of the UV range.
        if (z > hi)
        {
            clip = uv0 + (uv1 - uv0) * (hi - a) / (z - a);
            z = hi;
        }
    };
    const Color32 c = Color32::op_Implicit(m_Color);
    const Vector2 o{r.x, r.y};
    auto quad = [&](float x1, float y1, float x2, float y2, Vector2 t0, Vector2 t1) {
        AddQuad(vh, Vector2{x1 + o.x, y1 + o.y}, Vector2{x2 + o.x, y2 + o.y}, c, t0, t1);
    };
    float x1, x2, y1, y2, clipU, clipV;
    if (m_DrawCentre)
        for (int32_t j = 0; j < rows; ++j)
        {
            tile(yMin, yMax, tileH, j, uvMin.y, uvMax.y, y1, y2, clipV);
            for (int32_t i = 0; i < columns; ++i)
            {
                tile(xMin, xMax, tileW, i, uvMin.x, uvMax.x, x1, x2, clipU);
                // Each tile starts again at the inner UV minimum; only its far edge can be
                // clipped.
                quad(x1, y1, x2, y2, uvMin, Vector2{clipU, clipV});
            }
        }
    if (!get_hasBorder())
        return;
    // Left and right strips repeat with the same rows as the centre, so their pattern lines up
    // with it. A side whose border is zero still emits quads of no width, and the formula in
    // FitTileCounts includes them.
    for (int32_t j = 0; j < rows; ++j)
    {
        tile(yMin, yMax, tileH, j, uvMin.y, uvMax.y, y1, y2, clipV);
        quad(0.0f, y1, xMin, y2, Vector2{outer.x, uvMin.y}, Vector2{uvMin.x, clipV});
        quad(xMax, y1, r.width, y2, Vector2{uvMax.x, uvMin.y}, Vector2{outer.z, clipV});
    }
    // Bottom and top strips follow the centre columns in the same way, clipped at the same tile.
    for (int32_t i = 0; i < columns; ++i)
    {
        tile(xMin, xMax, tileW, i, uvMin.x, uvMax.x, x1, x2, clipU);
        quad(x1, 0.0f, x2, yMin, Vector2{uvMin.x, outer.y}, Vector2{clipU, uvMin.y});
        quad(x1, yMax, x2, r.height, Vector2{uvMin.x, uvMax.y}, Vector2{clipU, outer.w});
    }
    // The four corners are drawn once and never repeat.
    quad(0.0f, 0.0f, xMin, yMin, Vector2{outer.x, outer.y}, Vector2{uvMin.x, uvMin.y});
    quad(xMax, 0.0f, r.width, yMin, Vector2{uvMax.x, outer.y}, Vector2{outer.z, uvMin.y});
    quad(0.0f, yMax, xMin, r.height, Vector2{outer.x, uvMax.y}, Vector2{uvMin.x, outer.w});
    quad(xMax, yMax, r.width, r.height, Vector2{uvMax.x, uvMax.y}, Vector2{outer.z, outer.w});
}

void Image::BuildFilled(VertexHelper* vh, bool keepAspect)
{
    vh->Clear();
    const float amount = Clamp01OrZero(m_FillFraction);
    // The same limit as in RadialCut, so a nearly empty fill draws nothing in the linear shapes as
    // well.
    if (amount < 0.001f)
        return;
    Vector4 box = DrawingBox(keepAspect);
    float x0 = box.x, y0 = box.y, x1 = box.z, y1 = box.w;
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(get_overrideSprite());
    float uL = outer.x, vB = outer.y, uR = outer.z, vT = outer.w;
    // Linear fills trim the box and the texture range by the same share, so the sprite is
    // uncovered without distortion.
    if (m_FillShape == FillMethod::Horizontal)
    {
        const float f = (uR - uL) * amount;
        // Origin 1 fills from the right: a box from 0 to 200 with amount 0.25 keeps 150 to 200.
        // Other origins fill from the left.
        if (m_FillStart == 1)
        {
            x0 = x1 - (x1 - x0) * amount;
            uL = uR - f;
        }
        else
        {
            x1 = x0 + (x1 - x0) * amount;
            uR = uL + f;
        }
    }
    else if (m_FillShape == FillMethod::Vertical)
    {
        const float f = (vT - vB) * amount;
        // Origin 1 keeps the top part, so the fill grows downwards; other origins grow upwards
        // from the bottom.
        if (m_FillStart == 1)
        {
            y0 = y1 - (y1 - y0) * amount;
            vB = vT - f;
        }
        else
        {
            y1 = y0 + (y1 - y0) * amount;
            vT = vB + f;
        }
    }
    Vector3* P = s_QuadPositions;
    Vector3* T = s_QuadUvs;
    SubQuad(P, x0, y0, x1, y1, Vector2{0, 1}, Vector2{0, 1});
    SubQuad(T, uL, vB, uR, vT, Vector2{0, 1}, Vector2{0, 1});
    const Color32 c = Color32::op_Implicit(m_Color);
    // A full sweep needs no cutting, and the linear shapes have been trimmed already, so one quad
    // is enough.
    if (amount >= 1.0f || m_FillShape == FillMethod::Horizontal || m_FillShape == FillMethod::Vertical)
    {
        AddQuad(vh, P, c, T);
        return;
    }
    // Origins outside 0..3 would index past the quad's corners.
    const int32_t start = ((m_FillStart % 4) + 4) % 4;
    if (m_FillShape == FillMethod::Sweep90)
    {
        // One cut over the whole box, pivoting on the start corner.
        if (ImageMesh::RadialCut(P, T, amount, m_FillsClockwise, start))
            AddQuad(vh, P, c, T);
        return;
    }
    if (m_FillShape == FillMethod::Sweep180)
    {
        // Two halves, each with its own quarter-turn cut around the middle of the starting edge.
        // The scratch quads are filled again for each half, because cutting alters them.
        for (int32_t side = 0; side < 2; ++side)
        {
            // Starts 2 and 3 swap the halves, so that side 0 remains the first half in clockwise
            // order.
            const int32_t even = start > 1 ? 1 : 0;
            Vector2 fx, fy;
            if (start == 0 || start == 2)
            {
                fy = Vector2{0, 1};
                fx = side == even ? Vector2{0, 0.5f} : Vector2{0.5f, 1};
            }
            else
            {
                fx = Vector2{0, 1};
                fy = side == even ? Vector2{0.5f, 1} : Vector2{0, 0.5f};
            }
            SubQuad(P, x0, y0, x1, y1, fx, fy);
            SubQuad(T, uL, vB, uR, vT, fx, fy);
            // Each half covers 0.5 of the amount: at 0.75 clockwise, side 0 gets 1.5, clamped to
            // full, and side 1 gets 0.5. Counterclockwise the halves fill in reverse order.
            const float value = m_FillsClockwise ? amount * 2.0f - float(side) : amount * 2.0f - float(1 - side);
            // Picks the corner of this half that touches the pivot. For start 0 that is corner 3
            // of the left half and corner 0 of the right half, both at the bottom centre.
            if (ImageMesh::RadialCut(P, T, Mathf::Clamp01(value), m_FillsClockwise, (side + start + 3) % 4))
                AddQuad(vh, P, c, T);
        }
        return;
    }
    if (m_FillShape == FillMethod::Sweep360)
    {
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            // Quarters are numbered like quad corners: 0 bottom left, 1 top left, 2 top right, 3
            // bottom right.
            const Vector2 fx = corner < 2 ? Vector2{0, 0.5f} : Vector2{0.5f, 1};
            const Vector2 fy = (corner == 0 || corner == 3) ? Vector2{0, 0.5f} : Vector2{0.5f, 1};
            SubQuad(P, x0, y0, x1, y1, fx, fy);
            SubQuad(T, uL, vB, uR, vT, fx, fy);
            // k is the quarter's turn in the sweep after shifting by the start. Amount 0.6
            // clockwise gives 2.4 - k, so turns 0 and 1 are full, turn 2 is at 0.4 and turn 3 is
            // empty.
            const int32_t k = (corner + start) % 4;
            const float value = m_FillsClockwise ? amount * 4.0f - float(k) : amount * 4.0f - float(3 - k);
            // The corner opposite a quarter's own number is the one at the centre of the box, so
            // all four cuts share that pivot.
            if (ImageMesh::RadialCut(P, T, Mathf::Clamp01(value), m_FillsClockwise, (corner + 2) % 4))
                AddQuad(vh, P, c, T);
        }
    }
}

void Image::FitToContent()
{
    Sprite* sprite = get_overrideSprite();
    if (!ambrel::IsAlive(sprite))
        return;
    const float ppu = get_pixelsPerUnit();
    const Rect sr = sprite->get_rect();
    RectTransform* rect = get_rectTransform();
    // The size delta equals the real size only while both anchors coincide, so they are brought
    // together first, at the existing minimum.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{sr.width / ppu, sr.height / ppu});
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

float Image::get_widthPreferred()
{
    Sprite* sprite = get_overrideSprite();
    if (!ambrel::IsAlive(sprite))
        return 0.0f;
    // Sliced and tiled images can fill extra space by stretching or repeating, so they ask only
    // for the sprite's minimum size; the other styles ask for its full size.
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().width / get_pixelsPerUnit();
}

float Image::get_heightPreferred()
{
    Sprite* sprite = get_overrideSprite();
    if (!ambrel::IsAlive(sprite))
        return 0.0f;
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().height / get_pixelsPerUnit();
}

// Follows the pointer back through the mesh mapping: screen to rectangle, rectangle to sprite
// pixel, pixel to texture coordinate, and then compares the alpha found there with the threshold.
bool Image::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    if (m_AlphaHitThreshold >= 1.0f)
        return true;
    Sprite* sprite = get_overrideSprite();
    if (!ambrel::IsAlive(sprite))
        return true;
    Vector2 local{0.0f, 0.0f};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local);
    const Rect r = SnappedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // Local points are relative to the pivot; this makes them relative to the lower left corner.
    // With width 200 and pivot 0.5, x -100 becomes 0.
    local.x += pivot.x * r.width;
    local.y += pivot.y * r.height;
    const Rect sr = sprite->get_rect();
    if (m_Type == ImageType::Simple || m_Type == ImageType::Filled)
    {
        // These styles stretch the sprite evenly, so scaling is enough: 50 across a 200 wide
        // rectangle is pixel 25 of a 100 pixel sprite.
        local = Vector2{local.x * sr.width / r.width, local.y * sr.height / r.height};
    }
    else
    {
        const Vector4 border = ClampedBorder(sprite);
        const float ppu = get_pixelsPerUnit();
        const Vector4 b =
            ImageMesh::ShrinkBorders(Vector4{border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu}, r);
        float* pt[2] = {&local.x, &local.y};
        const float rs[2] = {r.width, r.height}, ss[2] = {sr.width, sr.height};
        const float lo[2] = {b.x, b.y}, hi[2] = {b.z, b.w};
        const float blo[2] = {border.x, border.y}, bhi[2] = {border.z, border.w};
        for (int i = 0; i < 2; ++i)
        {
            float& v = *pt[i];
            if (v <= lo[i])
                continue;
            // In the far border the distance to the far edge is kept: 190 in a rectangle of 200
            // becomes 54 in a sprite of 64, both 10 from the end.
            if (rs[i] - v <= hi[i])
            {
                v -= rs[i] - ss[i];
            }
            else if (m_Type == ImageType::Sliced)
            {
                // The stretched middle maps linearly: with borders of 16, 100 of 200 is halfway
                // and lands on pixel 32 of 64.
                const float t = Mathf::InverseLerp(lo[i], rs[i] - hi[i], v);
                v = Mathf::Lerp(blo[i], ss[i] - bhi[i], t);
            }
            else
            {
                // The repeated middle wraps around: with length 32 and borders of 16, 100 becomes
                // 84, wraps to 20 and lands on pixel 36. A sprite with no middle left pins the
                // point to the border's edge.
                const float len = ss[i] - blo[i] - bhi[i];
                v = len > 0.0f ? Mathf::Repeat(v - lo[i], len) + blo[i] : blo[i];
            }
        }
    }
    const Rect tr = sprite->get_textureRect();
    Texture2D* texture = sprite->get_texture();
    // A fraction of the sprite's own area in the texture, which the next two lines turn into
    // coordinates of the whole texture, as it may hold more than this sprite.
    const Vector2 n{local.x / tr.width, local.y / tr.height};
    const float x = Mathf::Lerp(tr.x, tr.x + tr.width, n.x) / float(texture->get_width());
    const float y = Mathf::Lerp(tr.y, tr.y + tr.height, n.y) / float(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(x, y).a >= m_AlphaHitThreshold;
    }
    catch (const ambrel::ManagedException& e)
    {
        // An unreadable texture: say how to mend it and let the ray hit.
        static ambrel::Class* const unreadable = ambrel::FindClassInAnyImage("VeltoEngine", "VeltoException");
        Object* thrown = e.GetObject();
        // Only the engine's own exception type is handled; anything else, or a failed class
        // lookup, is thrown on unchanged.
        if (thrown == nullptr || unreadable == nullptr || !ambrel::IsSubclassOf(thrown->klass, unreadable))
            throw;
        Debug::LogError(
            ambrel::Concat("Using the alpha hit threshold of an image needs its sprite's texture to be readable: ",
                           static_cast<ambrel::Exception*>(thrown)->message,
                           " Make the texture readable and keep it out of packed atlases."),
            this);
        return true;
    }
}

// Repairs loaded values directly in the fields, since they bypass the setters. Linear shapes
// accept origins 0 and 1, sweeps 0 to 3, and anything else becomes 0.
void Image::OnAfterDeserialize()
{
    const bool linear = m_FillShape == FillMethod::Horizontal || m_FillShape == FillMethod::Vertical;
    if (m_FillStart < 0 || (linear && m_FillStart > 1) || m_FillStart > 3)
        m_FillStart = 0;
    m_FillFraction = Clamp01OrZero(m_FillFraction);
}
} // namespace VeltoEngine::UI

// The registered names are what the managed side and stored data see, and some differ from the C++
// fields: m_KeepAspect is registered as m_PreserveAspect. Renaming a C++ field must leave its
// string alone. Fields flagged as not serialized, such as the alpha threshold, are not stored.
AMBREL_CLASSES(VeltoUIImage)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using I = VeltoEngine::UI::Image;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "ImageType");
    DefineEnum<int32_t>(kUIAssembly, ns, "FillMethod");
    // Menu "UI/Image", position 11.
    DefineClass<I>(kUIAssembly, ns, "Image")
        .Parent(ns, "MaskAwareGraphic")
        .Implements(ns, "ILayoutSizeSource")
        .Implements("VeltoEngine", "ICanvasRaycastFilter")
        .Implements("VeltoEngine", "ISerializationCallbackReceiver")
        .Field("m_Sprite", &I::m_Sprite, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_Frame"
        .Field("m_Type", &I::m_Type, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_PreserveAspect", &I::m_KeepAspect, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillCenter", &I::m_DrawCentre, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillMethod", &I::m_FillShape, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillAmount", &I::m_FillFraction, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillClockwise", &I::m_FillsClockwise, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillOrigin", &I::m_FillStart, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_OverrideSprite", &I::m_SpriteOverride, kFieldPrivate | kFieldNotSerialized)
        .Field("m_EventAlphaThreshold", &I::m_AlphaHitThreshold, kFieldPrivate | kFieldNotSerialized)
        .Field("m_FillSides", &I::m_DrawSides, kFieldPrivate | kFieldNotSerialized)
        .Method<&I::Ctor>(".ctor")
        .Method<&I::get_sprite>("get_sprite")
        .Method<&I::set_sprite>("set_sprite")
        .Method<&I::get_overrideSprite>("get_overrideSprite")
        .Method<&I::set_overrideSprite>("set_overrideSprite")
        .Method<&I::get_type>("get_type")
        .Method<&I::set_type>("set_type")
        .Method<&I::get_preserveAspect>("get_preserveAspect")
        .Method<&I::set_preserveAspect>("set_preserveAspect")
        .Method<&I::get_fillCenter>("get_fillCenter")
        .Method<&I::set_fillCenter>("set_fillCenter")
        .Method<&I::get_fillSides>("get_fillSides")
        .Method<&I::set_fillSides>("set_fillSides")
        .Method<&I::get_fillMethod>("get_fillMethod")
        .Method<&I::set_fillMethod>("set_fillMethod")
        .Method<&I::get_fillAmount>("get_fillAmount")
        .Method<&I::set_fillAmount>("set_fillAmount")
        .Method<&I::get_fillClockwise>("get_fillClockwise")
        .Method<&I::set_fillClockwise>("set_fillClockwise")
        .Method<&I::get_fillOrigin>("get_fillOrigin")
        .Method<&I::set_fillOrigin>("set_fillOrigin")
        .Method<&I::get_eventAlphaThreshold>("get_eventAlphaThreshold")
        .Method<&I::set_eventAlphaThreshold>("set_eventAlphaThreshold")
        .Method<&I::get_hasBorder>("get_hasBorder")
        .Method<&I::get_pixelsPerUnit>("get_pixelsPerUnit")
        .Method<&I::get_mainTexture>("get_mainTexture", kVirtual)
        .Method<&I::OnPopulateMesh>("OnPopulateMesh", kMethodFamily | kMethodVirtual)
        .Method<&I::FitToContent>("FitToContent", kVirtual)
        .Method<&I::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)
        .Method<&I::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)
        .Method<&I::get_widthMin>("get_widthMin", kVirtual)
        .Method<&I::get_widthPreferred>("get_widthPreferred", kVirtual)
        .Method<&I::get_widthFlexible>("get_widthFlexible", kVirtual)
        .Method<&I::get_heightMin>("get_heightMin", kVirtual)
        .Method<&I::get_heightPreferred>("get_heightPreferred", kVirtual)
        .Method<&I::get_heightFlexible>("get_heightFlexible", kVirtual)
        .Method<&I::get_sizePriority>("get_sizePriority", kVirtual)
        .Method<&I::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual)
        .Method<&I::OnBeforeSerialize>("OnBeforeSerialize", kVirtual)
        .Method<&I::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
}
