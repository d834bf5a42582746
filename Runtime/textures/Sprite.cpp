/*
 * Builds, loads and measures a sprite: a small mesh around a pivot plus a linear mapping from
 * vertex positions to texture pixels. Initialize makes the mesh either by tracing the texture's
 * alpha or as a quad, and loading reads it back. In both cases texture coordinates are derived
 * afterwards by UpdateUVs, guarded by a dirty flag that stays set until the texture has a usable
 * size. Sprites also keep an intrusive list of their users, who are told on destruction after the
 * render thread has finished with the geometry.
 */
#include "Runtime/textures/Sprite.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/SpriteOutline.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cmath>

VELTO_IMPLEMENT_OBJECT_CLASS(Sprite)

template <class TransferFunction> void SpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(pos, "pos", 0x200000);
    // The requires test drops this branch for transfer types that have no stored version to ask
    // about.
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        // Older files stored the texture coordinate with the position.
        if (transfer.IsStoredVersionAtMost(1))
            transfer.Transfer(uv, "uv", 0x200000);
    }
}

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    // The 16-bit indices can leave the stream unaligned, so it is realigned before the rectangle.
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", 0x200000);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", 0x200000);
}

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    transfer.Transfer(m_Border, "m_Border", 0x200000);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    // Current data carries no uv, so vertices already in the array would otherwise risk keeping
    // old coordinates through a read.
    if constexpr (TransferFunction::IsReading())
        for (SpriteVertex& v : m_RD.vertices)
            v.uv = Vector2f(0, 0);
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The flag is not stored, so it is set here for PostLoad's unforced UpdateUVs to do its
        // work.
        m_RD.uvsDirty = true;
        // Indices come from files: a triangle list whose indices all name a
        // vertex, or nothing.
        const size_t count = m_RD.vertices.size();
        const bool inRange = std::all_of(m_RD.indices.begin(), m_RD.indices.end(),
                                         [count](uint16_t i) { return size_t(i) < count; });
        // An empty list passes both tests. With 4 vertices, an index of 4 or a list of 5 indices
        // discards the whole list.
        if (!inRange || m_RD.indices.size() % 3 != 0)
        {
            ErrorStringObject("Sprite data is corrupt: its indices do not fit its vertices", GetInstanceID());
            m_RD.indices.clear();
        }
        // Written as a negated comparison so that NaN is caught along with zero and negatives; the
        // value is a divisor in GetBounds.
        if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
            m_PixelsToUnits = 100.0f;
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Sprite)

void SpriteRenderData::GenerateQuad(const Rectf& rect, const Vector2f& offset, float ppu)
{
    // Undoes the division and pivot shift of the positions below. For a rect at x 10, 32 wide,
    // with offset 0 and ppu 16, the left vertex is at -1 and maps to -1 * 16 + 26 = 10, the right
    // one at 1 maps to 42.
    uvTransform = Vector4f(ppu, rect.width / 2 + rect.x + offset.x, ppu, rect.height / 2 + rect.y + offset.y);
    const float w = rect.width, h = rect.height, ox = offset.x, oy = offset.y;
    vertices.resize(4);
    vertices[0].pos = Vector3f((-w / 2 - ox) / ppu, (h / 2 - oy) / ppu, 0);
    vertices[1].pos = Vector3f((w / 2 - ox) / ppu, (h / 2 - oy) / ppu, 0);
    vertices[2].pos = Vector3f((-w / 2 - ox) / ppu, (-h / 2 - oy) / ppu, 0);
    vertices[3].pos = Vector3f((w / 2 - ox) / ppu, (-h / 2 - oy) / ppu, 0);
    for (SpriteVertex& v : vertices)
        v.uv = Vector2f(0, 0);
    // Vertices run top left, top right, bottom left, bottom right, so both triangles wind
    // clockwise with y up.
    indices = {0, 1, 2, 2, 1, 3};
}

void SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    // The returns below leave uvsDirty set, so a call made before the texture resolves or has a
    // size is simply repeated later.
    if (!uvsDirty && !force)
        return;
    Texture2D* t = texture.Get();
    if (t == nullptr)
        return;
    const float W = float(t->GetGLWidth()), H = float(t->GetGLHeight());
    if (!(W > 0.0f) || !(H > 0.0f))
        return;
    const float sx = uvTransform.x, ox = uvTransform.y, sy = uvTransform.z, oy = uvTransform.w;
    const Rectf& T = textureRect;
    const uint32_t rotation = GetPackingRotation();
    // Since ox holds the rect's x plus the pivot distance, subtracting that distance leaves the
    // rect's right edge in A, and likewise the top edge in B. For the quad at x 10, 32 wide, A is
    // 42.
    const float A = T.width + ox - rect.width * pivot.x;
    const float B = T.height + oy - rect.height * pivot.y;
    for (SpriteVertex& v : vertices)
    {
        const float x = v.pos.x, y = v.pos.y;
        const float uBase = (x * sx + ox) / W, vBase = (y * sy + oy) / H;
        // Reflects u about the middle of the rectangle: in that quad, pixel 10 goes to (42 - 32) +
        // (42 - 10) = 42, and 42 goes to 10.
        const float uMirror = (A - T.width) / W + (A / W - uBase);
        const float vMirror = (B - T.height) / H + (B / H - vBase);
        switch (rotation)
        {
        case kSpriteRotationNone: v.uv = Vector2f(uBase, vBase); break;
        case kSpriteRotationFlipHorizontal: v.uv = Vector2f(uMirror, vBase); break;
        case kSpriteRotationFlipVertical: v.uv = Vector2f(uBase, vMirror); break;
        case kSpriteRotation180: v.uv = Vector2f(uMirror, vMirror); break;
        // Exchanges the position's axes: u follows y and v follows x, each with the scale and
        // offset of the texture axis it lands on.
        case kSpriteRotation90: v.uv = Vector2f((y * sx + ox) / W, (x * sy + oy) / H); break;
        default: break;
        }
    }
    uvsDirty = false;
}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Sprite::~Sprite()
{
    WaitForRenderFence();
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        uint32_t extrude, uint32_t meshType, const Vector4f& border)
{
    m_Rect = rect;
    // The pivot's distance from the rect's centre in pixels: for a width of 32, pivot 0 gives -16
    // and 0.5 gives 0.
    m_Offset = Vector2f(rect.x + rect.width * pivot.x - (rect.x + rect.width * 0.5f),
                        rect.y + rect.height * pivot.y - (rect.y + rect.height * 0.5f));
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = PPtr<Texture2D>(texture);
    bool tight = false;
    // Tracing needs CPU pixel data and a rect of at least 32 x 32; anything else gets the quad.
    if (meshType == kSpriteMeshTight && rect.width >= 32 && rect.height >= 32 && texture != nullptr &&
        texture->GetPixelData() != nullptr)
    {
        Rectf bounds(0, 0, 0, 0);
        Vector4f transform = m_RD.uvTransform;
        std::vector<SpriteVertex> vertices;
        std::vector<uint16_t> indices;
        GenerateSpriteMesh(texture, rect, m_Offset, 0, 1, int(extrude), 1, nullptr, pixelsToUnits, -1.0f, &vertices,
                           &indices, &bounds, &transform);
        // Tracing writes into locals, so a failed or empty trace leaves m_RD untouched for the
        // quad below.
        if (!indices.empty())
        {
            m_RD.vertices.swap(vertices);
            m_RD.indices.swap(indices);
            m_RD.uvTransform = transform;
            // The traced bounds are relative to the sprite's region: (4, 6, 20, 18) in a rect at
            // (10, 20) becomes (14, 26, 20, 18).
            m_RD.textureRect = Rectf(bounds.x + rect.x, bounds.y + rect.y, bounds.width, bounds.height);
            m_RD.settingsRaw |= 0x40u;
            tight = true;
        }
    }
    if (!tight)
    {
        m_RD.GenerateQuad(rect, m_Offset, pixelsToUnits);
        m_RD.textureRect = rect;
        // Bit 6 follows the mesh type asked for, while the other bits, packing rotation among
        // them, are kept.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~0x40u) | ((meshType & 1u) << 6);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    m_RD.uvsDirty = true;
    m_RD.UpdateUVs(false, pivot, m_Rect);
}

Vector2f Sprite::GetNormalizedPivot() const
{
    const Rectf& T = m_RD.textureRect;
    // Inverts the offset made in Initialize: -8 over a width of 32 gives 0.5 - 0.25 = 0.25. A side
    // of zero length counts as centred.
    return Vector2f(0.5f + (T.width != 0 ? m_Offset.x / T.width : 0.0f),
                    0.5f + (T.height != 0 ? m_Offset.y / T.height : 0.0f));
}

void Sprite::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_RD.UpdateUVs(false, GetNormalizedPivot(), m_Rect);
}

AABB Sprite::GetBounds(float cx, float cy) const
{
    const float ppu = m_PixelsToUnits;
    const float w = m_Rect.width / ppu, h = m_Rect.height / ppu;
    const float ox = m_Offset.x / ppu, oy = m_Offset.y / ppu;
    // The pivot lands on (cx, cy). At 100 pixels per unit, a 200-pixel width with pivot 0 has
    // offset -1, so x runs from 0 to 2. AABB takes the centre and half sizes.
    const float x0 = cx - w / 2 - ox, x1 = cx + w / 2 - ox;
    const float y0 = cy - h / 2 - oy, y1 = cy + h / 2 - oy;
    return AABB(Vector3f((x0 + x1) / 2, (y0 + y1) / 2, 0), Vector3f((x1 - x0) / 2, (y1 - y0) / 2, 0.1f));
}

Vector4f Sprite::GetPadding() const
{
    const Vector2f& o = m_RD.textureRectOffset;
    const Rectf& T = m_RD.textureRect;
    // Empty margins in the order left, bottom, right, top. A 32-wide rect whose texture part
    // starts at 4 and is 20 wide has 8 left on the right.
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + T.width), m_Rect.height - (o.y + T.height));
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* t = m_RD.texture.Get();
    if (t == nullptr || t->GetGLWidth() <= 0 || t->GetGLHeight() <= 0)
        return Vector4f(0, 0, 1, 1);
    const float W = float(t->GetGLWidth()), H = float(t->GetGLHeight());
    const Rectf& T = m_RD.textureRect;
    return Vector4f(T.x / W, T.y / H, (T.x + T.width) / W, (T.y + T.height) / H);
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* t = m_RD.texture.Get();
    if (t == nullptr || t->GetGLWidth() <= 0 || t->GetGLHeight() <= 0)
        return Vector4f(0, 0, 1, 1);
    const float W = float(t->GetGLWidth()), H = float(t->GetGLHeight());
    const Rectf& T = m_RD.textureRect;
    const float px = m_RD.textureRectOffset.x, py = m_RD.textureRectOffset.y;
    const float l = m_Border.x, b = m_Border.y, r = m_Border.z, top = m_Border.w;
    // Borders are measured from the full rect, so the margin already trimmed away is taken off
    // first. With the margins 4 and 8, a left border of 6 lies 2 pixels inside the texture
    // rectangle, and so does a right border of 10.
    return Vector4f((T.x + l - px) / W, (T.y + b - py) / H,
                    (T.x + T.width - (r - (m_Rect.width - (px + T.width)))) / W,
                    (T.y + T.height - (top - (m_Rect.height - (py + T.height)))) / H);
}

bool Sprite::GenerateOutline(int alphaTolerance, int keepHoles, std::vector<std::vector<Vector2f>>& paths,
                             int extrude, float detail)
{
    paths.clear();
    // The mesh outputs are null, so the sprite's own geometry does not change.
    GenerateSpriteMesh(m_RD.texture.Get(), m_Rect, m_Offset, alphaTolerance, keepHoles,
                       extrude < 0 ? int(m_Extrude) : extrude, 1, &paths, m_PixelsToUnits, detail, nullptr, nullptr,
                       nullptr, nullptr);
    return !paths.empty();
}

void Sprite::AddUser(SpriteUser& user)
{
    if (user.sprite == this)
        return;
    // A user has a single pair of links and can be in one list only, so it leaves its old sprite
    // first.
    if (user.sprite != nullptr)
        user.sprite->RemoveUser(user);
    user.sprite = this;
    user.prev = nullptr;
    user.next = m_Users;
    if (m_Users != nullptr)
        m_Users->prev = &user;
    m_Users = &user;
}

void Sprite::RemoveUser(SpriteUser& user)
{
    // Calling this for a user of another sprite, or of none, does nothing, so repeated removal is
    // harmless.
    if (user.sprite != this)
        return;
    if (user.prev != nullptr)
        user.prev->next = user.next;
    else
        m_Users = user.next;
    if (user.next != nullptr)
        user.next->prev = user.prev;
    user.prev = user.next = nullptr;
    user.sprite = nullptr;
}

void Sprite::WaitForRenderFence()
{
    if (!m_FenceValid)
        return;
    // Without a device there is nothing to wait on, but the fence is still dropped. Clearing the
    // flag makes the destructor's call a no-op after OnBeforeDestroy unless a new fence was set.
    if (GfxDevice* device = PeekGfxDevice())
        device->WaitOnCPUFence(m_RenderFence);
    m_FenceValid = false;
}

void Sprite::NotifyUsers()
{
    while (m_Users != nullptr)
    {
        SpriteUser& user = *m_Users;
        // Unlinked before the callback and not touched after it, so the callback may free the user
        // or attach it to another sprite. Attaching it to this one again would keep the loop
        // running.
        RemoveUser(user);
        if (user.onSpriteDestroyed)
            user.onSpriteDestroyed(user);
    }
}

void Sprite::OnBeforeDestroy()
{
    WaitForRenderFence();
    NotifyUsers();
    Super::OnBeforeDestroy();
}

void Sprite::MarkAllUVsDirty()
{
    std::vector<Object*> sprites;
    FindAllObjectsDerivedFrom(kClassSprite, sprites, false);
    // Only marks; the coordinates change at each sprite's next UpdateUVs.
    for (Object* o : sprites)
        static_cast<Sprite*>(o)->m_RD.uvsDirty = true;
}

bool RectToPixelBounds(int width, int height, const Rectf& rect, int& x0, int& y0, int& x1, int& y1)
{
    // Converting a float beyond int's range is undefined in C++, so large values are limited
    // first.
    auto toInt = [](float v) { return int(std::clamp(v, -1.0e9f, 1.0e9f)); };
    x0 = toInt(std::floor(rect.x));
    y0 = toInt(std::floor(rect.y));
    x1 = toInt(std::ceil(rect.x + rect.width));
    y1 = toInt(std::ceil(rect.y + rect.height));
    // Tested before the far edges are clamped, with one pixel of slack: in a 64-wide texture, x
    // 40.5 with width 24 rounds up to 65, passes, and is cut to 64.
    const bool outside = x0 < 0 || y0 < 0 || x1 > width + 1 || y1 > height + 1 || !std::isfinite(rect.x) ||
                         !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    return outside;
}

void GenerateSpriteMesh(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, int alphaTolerance,
                        int keepHoles, int extrude, int generatorFlag, std::vector<std::vector<Vector2f>>* outlines,
                        float ppu, float detail, std::vector<SpriteVertex>* vertices, std::vector<uint16_t>* indices,
                        Rectf* shapeBounds, Vector4f* uvTransform)
{
    // Early returns leave the outputs as they were, so callers start with empty vectors and test
    // them afterwards.
    if (texture == nullptr)
        return;
    const int tw = texture->GetDataWidth(), th = texture->GetDataHeight();
    int x0, y0, x1, y1;
    if (RectToPixelBounds(tw, th, rect, x0, y0, x1, y1))
        return;
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0)
        return;
    std::vector<uint8_t> region(size_t(w) * h * 4);
    {
        std::vector<Color32> whole(size_t(tw) * th);
        VELTO_FAIL_IF_MODE(!texture->GetPixels32(0, whole.data(), int(whole.size())),
                           "Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                           "make the texture readable?",
                           kLogModeError, texture->GetInstanceID());
        // Cuts the region out into tightly packed rows of w pixels, so outline points are relative
        // to (x0, y0).
        for (int row = 0; row < h; ++row)
            std::memcpy(region.data() + size_t(row) * w * 4, whole.data() + size_t(y0 + row) * tw + x0, size_t(w) * 4);
    }
    SpriteOutlineGenerator generator;
    const int extrudeUsed = extrude <= 0 ? 1 : std::min(extrude, 32);
    // A detail from 0 to 1 is inverted, so 0.25 becomes 0.75; a negative one is passed on
    // unchanged.
    const float detailUsed = detail >= 0.0f ? 1.0f - std::clamp(detail, 0.0f, 1.0f) : detail;
    GenerateOutlines(generator, region.data(), w, h, alphaTolerance, keepHoles, extrudeUsed, generatorFlag, detailUsed,
                     1.0f);
    const float I = w / 2.0f + pivot.x - (rect.x - x0);
    const float J = h / 2.0f + pivot.y - (rect.y - y0);
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(ppu, I + rect.x, ppu, J + rect.y);
    if (outlines != nullptr)
    {
        outlines->resize(generator.paths.size());
        for (size_t i = 0; i < generator.paths.size(); ++i)
        {
            std::vector<Vector2f>& out = (*outlines)[i];
            out.clear();
            for (const OutlinePoint& p : generator.paths[i].points)
                out.push_back(Vector2f((p.x - I) / ppu, (p.y - J) / ppu));
        }
    }
    if (vertices != nullptr && indices != nullptr)
    {
        std::vector<Vector2f> points;
        std::vector<int32_t> triangles;
        TriangulateOutlines(generator, points, triangles);
        // 16-bit indices reach 65535, hence at most 65536 points; beyond that the mesh outputs
        // stay unwritten.
        if (!triangles.empty() && points.size() <= 65536)
        {
            vertices->clear();
            indices->clear();
            // Reversing the whole list turns a, b, c into c, b, a, which flips each triangle's
            // winding and keeps the triples together.
            std::reverse(triangles.begin(), triangles.end());
            for (int32_t i : triangles)
                indices->push_back(uint16_t(i));
            for (const Vector2f& p : points)
            {
                SpriteVertex v;
                v.pos = Vector3f((p.x - I) / ppu, (p.y - J) / ppu, 0);
                v.uv = Vector2f(0, 0);
                vertices->push_back(v);
            }
        }
    }
    // Without any outline to measure, the bounds cover the whole region.
    if (shapeBounds != nullptr)
    {
        Rectf bounds;
        *shapeBounds = GetOutlineBounds(generator, bounds) ? bounds : Rectf(0, 0, float(w), float(h));
    }
}

uint32_t GetSpriteChannelMask(uint32_t sourceChannelMask)
{
    // A source mask of 0x93 gives 0x8F: 0x82 passes through and bit 4 is dropped.
    return 0xDu | (sourceChannelMask & 0x82u);
}
