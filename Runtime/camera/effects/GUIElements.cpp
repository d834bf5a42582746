/*
 * Draws textures as pixel-space quads, either for GUITexture components or straight through
 * DrawGUITexture. Elements queue their coming and going in a registry; GUILayer::Render applies
 * that queue, sorts the elements by local z and draws those its camera's culling mask admits.
 * HitTest walks the same registry as the last ApplyPendingChanges left it. A component draws with
 * its own cached property sheet and the built-in shader's passes, DrawGUITexture with a given or
 * shared material; both use the same nine-slice writer and chunk drawing.
 */
#include "Runtime/camera/effects/GUIElements.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Matrix4x4.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <algorithm>
#include <cmath>

namespace
{
// Made on first use, forgotten (not destroyed) by the class's shutdown step.
struct GUITextureResources
{
    // Instance IDs instead of pointers, so an object destroyed elsewhere resolves to null and is
    // fetched or made again.
    InstanceID shader = 0;
    InstanceID material = 0;
};
GUITextureResources gResources;
LazyVertexFormat gGUIFormat{kEffectVertexChannels, nullptr};

int MainTex()
{
    static const int name = FastPropertyName::IndexForName("_MainTex");
    return name;
}

Shader* GUITextureShader()
{
    if (Shader* shader = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gResources.shader)))
        return shader;
    Shader* shader = dynamic_instanceid_cast<Shader>(GetBuiltinResource(kClassShader, "Internal-GUITexture.shader"));
    // A missing shader leaves the ID at 0, so the next call asks for the resource again.
    gResources.shader = shader != nullptr ? shader->GetInstanceID() : 0;
    return shader;
}

Material* GUITextureMaterial()
{
    if (Material* material = dynamic_instanceid_cast<Material>(Object::IDToPointer(gResources.material)))
        return material;
    Shader* shader = GUITextureShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    gResources.material = material->GetInstanceID();
    return material;
}

bool IsPowerOfTwo(int v)
{
    // A power of two has a single bit set, which v & (v - 1) clears: 64 & 63 is 0, but 96 & 95 is
    // 64. The first test rules out 0, which would pass the second.
    return v > 0 && (v & (v - 1)) == 0;
}

float Round(float v)
{
    // Halves go up even below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
    // Moving a rectangle by whole pixels therefore does not change its rounded size.
    return std::floor(v + 0.5f);
}

Velto::GameObject* GameObjectOf(const Velto::Component& c)
{
    return c.GetGameObjectPtr();
}

float LocalZ(const GUIElement& element)
{
    const Transform* t = element.GetTransformPtr();
    return t != nullptr ? t->GetLocalPosition().z : 0.0f;
}

uint32_t LayerBit(const GUIElement& element)
{
    const Velto::GameObject* go = GameObjectOf(element);
    // The mask keeps the shift within 32 bits. An element without a game object gets 0 and so
    // matches no culling mask.
    return go != nullptr ? 1u << (go->GetLayer() & 31) : 0u;
}

GUIElement* ResolveElement(InstanceID id)
{
    return PPtr<GUIElement>::FromInstanceID(id).Get();
}

// Writes the 16 vertices and 54 indices of a nine-slice quad into a dynamic
// chunk; false when the buffer refuses.
bool WriteNineSlice(DynamicVBOChunk& chunk, const float xs[4], const float us[4], const float ys[4],
                    const float vs[4], uint32_t color)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    if (!vbo.GetChunk(chunk, sizeof(EffectVertex), 16, 54, kPrimitiveTriangles))
        return false;
    EffectVertex* v = reinterpret_cast<EffectVertex*>(chunk.vertices);
    // Vertices are written row by row, so the one at (row, column) has index 4 * row + column,
    // which the index loop relies on.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            *v++ = EffectVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    uint16_t* index = chunk.indices;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // b is the cell's first corner, b + 1 the next column and b + 4 the next row. Cell r =
            // 1, c = 2 has b = 6 and the triangles 6, 10, 7 and 7, 10, 11; nine cells of 6 make
            // the 54 indices.
            const uint16_t b = uint16_t(4 * r + c);
            const uint16_t cell[6] = {b, uint16_t(b + 4), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 4),
                                      uint16_t(b + 5)};
            index = std::copy(cell, cell + 6, index);
        }
    vbo.ReleaseChunk(chunk, 16, 54);
    return true;
}

void DrawChunkWith(const DynamicVBOChunk& chunk, const VertexChannelBindings* bindings)
{
    // Without bindings this pass is skipped, while the caller's loop goes on with the next one.
    if (bindings == nullptr)
        return;
    GetGfxDevice().GetDynamicVBO().DrawChunk(chunk, *bindings,
                                             gGUIFormat.Get()->GetVertexDeclaration(bindings->sourceMask));
}
} // namespace

// Registry.

void GUIElementRegistry::ApplyPendingChanges()
{
    // Replayed in queue order, so when an element is added and then removed between two calls, the
    // removal wins.
    for (const Change& c : m_PendingChanges)
    {
        if (c.add)
            m_Elements.insert(c.element);
        else
            m_Elements.erase(c.element);
    }
    m_PendingChanges.clear();
}

GUIElementRegistry& GetGUIElementRegistry()
{
    static GUIElementRegistry registry;
    return registry;
}

// GUIElement.

VELTO_IMPLEMENT_OBJECT_CLASS(GUIElement)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(GUIElement)

GUIElement::~GUIElement() = default;

void GUIElement::RegisterWithManagers()
{
    // Queued rather than inserted at once, so the element set does not change under a loop that is
    // walking it. The ID lets an element destroyed in the meantime simply fail to resolve.
    GetGUIElementRegistry().QueueChange(true, GetInstanceID());
}

void GUIElement::UnregisterFromManagers()
{
    GetGUIElementRegistry().QueueChange(false, GetInstanceID());
}

// GUILayer.

VELTO_IMPLEMENT_OBJECT_CLASS(GUILayer)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(GUILayer)

GUILayer::~GUILayer() = default;

void GUILayer::Render()
{
    GUIElementRegistry& registry = GetGUIElementRegistry();
    registry.ApplyPendingChanges();
    if (registry.GetElements().empty())
        return;
    // IDs that no longer resolve are dropped here; the raw pointers live only for this call.
    std::vector<GUIElement*> elements;
    elements.reserve(registry.GetElements().size());
    for (InstanceID id : registry.GetElements())
        if (GUIElement* e = ResolveElement(id))
            elements.push_back(e);
    // Lower z is drawn first, so higher z ends up on top. The stable sort keeps the registry's
    // order among equal z, so overlapping elements do not swap places between frames.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });

    Velto::GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf rect = camera->GetScreenViewportRect();
    GfxDevice& device = GetGfxDevice();
    // With sRGB writes off the elements' colours reach the target without a conversion. The former
    // setting is put back after the loop for whatever is drawn next.
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (GUIElement* e : elements)
        if ((LayerBit(*e) & cullingMask) != 0)
            e->Draw(rect);
    device.SetSRGBWrite(srgb);
}

GUIElement* GUILayer::HitTest(const Vector3f& s)
{
    Velto::GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    // The near distance only fills the z that the conversion takes; just x and y of the result are
    // used.
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(s.x, s.y, camera->GetNear()));
    // The range is half open: 0 belongs to this viewport, 1 no longer does. Written as a negation,
    // the test also turns away NaN.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    ScreenManager* screen = GetScreenManagerPtr();
    const float sw = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float sh = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const float px = v.x * sw, py = v.y * sh;
    const Rectf cameraRect = camera->GetScreenViewportRect();
    // Layer 2 is never hit.
    const uint32_t mask = camera->GetCullingMask() & ~4u;
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (InstanceID id : GetGUIElementRegistry().GetElements())
    {
        GUIElement* e = ResolveElement(id);
        if (e == nullptr || (LayerBit(*e) & mask) == 0)
            continue;
        const Rectf r = e->GetScreenRect(cameraRect);
        // The far edges are excluded, so of two elements side by side only one is hit on their
        // common border, and one without width or height is never hit.
        if (!(r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + r.height))
            continue;
        const float z = LocalZ(*e);
        // The null test lets the first hit in even when its z is below the initial bestZ of 0. At
        // equal z the element met first is kept.
        if (best == nullptr || z > bestZ)
        {
            best = e;
            bestZ = z;
        }
    }
    return best;
}

// GUITexture.

VELTO_IMPLEMENT_OBJECT_CLASS(GUITexture)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(GUITexture)

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_CachedMipShift(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
}

void GUITexture::CleanupClass()
{
    gResources = GUITextureResources();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0, 0, 0, 0);
}

void GUITexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The texture reference has been loaded by now, so the sheet can be built. If shader or
    // texture is still missing, Draw tries again.
    UpdatePropertySheet();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    // Borders are counted in texels: Draw uses them as pixel widths on screen and divides them by
    // the texture size for the coordinates. They are not part of the property sheet, so it needs
    // no rebuild.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Get();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture != nullptr)
    {
        // Remembered so that Draw can tell when the texture has changed size since the sheet was
        // built.
        m_CachedTextureWidth = texture->GetDataWidth();
        m_CachedTextureHeight = texture->GetDataHeight();
        // The master limit drops top mips, so it does not concern a texture that has no mip chain.
        m_CachedMipShift = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    }
    else
        m_CachedMipShift = Texture::GetMasterTextureLimit();
    // For a null texture this returns early and the old sheet stays, but Draw leaves before it
    // would use it.
    UpdatePropertySheet();
}

void GetGUITextureScale(const Texture& texture, int mipShift, float& x, float& y)
{
    x = y = 1.0f;
    const int dw = texture.GetDataWidth(), dh = texture.GetDataHeight();
    if (texture.GetDimension() != 2 || (IsPowerOfTwo(dw) && IsPowerOfTwo(dh)) || texture.SupportsNonPowerOfTwoSize() ||
        texture.GetUsageMode() == 6)
        return;
    // An image padded into larger storage covers only part of it: 100 texels in 128 give a scale
    // of 0.78125, so coordinate 1 lands on the image's edge. If the shift takes the storage size
    // down to 0, the scale stays 1 and no division by zero occurs.
    const int gw = texture.GetGLWidth() >> mipShift, gh = texture.GetGLHeight() >> mipShift;
    if (gw >= 1)
        x = float(dw >> mipShift) / float(gw);
    if (gh >= 1)
        y = float(dh >> mipShift) / float(gh);
}

void GUITexture::GetTextureScale(float& x, float& y) const
{
    x = m_Scale[0];
    y = m_Scale[1];
}

void GUITexture::UpdatePropertySheet()
{
    Shader* shader = GUITextureShader();
    Texture* texture = GetTexture();
    if (shader == nullptr || texture == nullptr)
        return;
    // The old sheet is given up only once shader and texture are known to be there to make a new
    // one.
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release();
    m_PropertySheet = shader->MakeProperties(GetMemoryLabel());
    // Reads m_CachedMipShift, so callers must update that field before calling. m_Scale is then
    // filled before the sheet takes it.
    GetGUITextureScale(*texture, m_CachedMipShift, m_Scale[0], m_Scale[1]);
    const float offset[2] = {0.0f, 0.0f};
    m_PropertySheet->SetTextureWithScaleOffset(MainTex(), texture, m_Scale, offset);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Transform* t = GetTransformPtr();
    const Vector3f p = t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = t != nullptr ? t->GetLossyScale() : Vector3f(1, 1, 1);
    const float w = cameraRect.width, h = cameraRect.height;
    const Rectf& i = m_PixelInset;
    // The transform counts in fractions of the camera rectangle, the inset in pixels. Width 800,
    // p.x 0.5, s.x 0.25 and an inset of x 10 and width 20 give x0 = 310 and x1 = 530. The
    // rectangle's own x and y are not read, so the result is relative to its corner.
    const float x0 = w * (p.x - s.x * 0.5f) + i.x;
    const float y0 = h * (p.y - s.y * 0.5f) + i.y;
    const float x1 = w * (p.x + s.x * 0.5f) + i.x + i.width;
    const float y1 = h * (p.y + s.y * 0.5f) + i.y + i.height;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void GUITexture::Draw(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int mipShift = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // The texture's size or the master limit can change without a call to SetTexture, so both are
    // compared on each draw.
    if (texture->GetDataWidth() != m_CachedTextureWidth || texture->GetDataHeight() != m_CachedTextureHeight ||
        mipShift != m_CachedMipShift || m_PropertySheet == nullptr)
    {
        m_CachedTextureWidth = texture->GetDataWidth();
        m_CachedTextureHeight = texture->GetDataHeight();
        m_CachedMipShift = mipShift;
        UpdatePropertySheet();
    }
    Shader* shader = GUITextureShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr || m_PropertySheet == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    ScopedDeviceMatrices matrices(device);
    Matrix4x4f projection;
    // One unit is one pixel with the origin in the camera rectangle's lower left corner, so the
    // values from GetScreenRect serve directly as vertex positions.
    projection.MakeOrthographic(0.0f, cameraRect.width, 0.0f, cameraRect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    const Rectf r = GetScreenRect(cameraRect);
    // The edges are rounded rather than position and size, so two elements that share an edge meet
    // without a gap or overlap.
    const float xMin = Round(r.x), xMax = Round(r.x + r.width);
    const float yMin = Round(r.y), yMax = Round(r.y + r.height);
    // At least 1, because the border coordinates are divided by these sizes.
    const float tw = float(std::max(1, texture->GetDataWidth())), th = float(std::max(1, texture->GetDataHeight()));
    // The borders keep their pixel size while the middle stretches. A quad from 100 to 300 with a
    // left border of 8 and a texture 64 wide has its second column at x = 108 and u = 0.125.
    const float xs[4] = {xMin, xMin + float(m_LeftBorder), xMax - float(m_RightBorder), xMax};
    const float us[4] = {0.0f, float(m_LeftBorder) / tw, 1.0f - float(m_RightBorder) / tw, 1.0f};
    const float ys[4] = {yMin, yMin + float(m_BottomBorder), yMax - float(m_TopBorder), yMax};
    const float vs[4] = {0.0f, float(m_BottomBorder) / th, 1.0f - float(m_TopBorder) / th, 1.0f};
    DynamicVBOChunk chunk;
    if (!WriteNineSlice(chunk, xs, us, ys, vs, ColorRGBAToColor32(m_Color).GetWord()))
        return;
    Prismel::SubShader& sub = shader->GetRuntime()->GetActiveSubShader();
    // The chunk is written once and drawn again for each pass, with this element's sheet supplying
    // the texture and its scale.
    for (size_t p = 0; p < sub.passes.size(); ++p)
    {
        device.AddSetPassCall();
        DrawChunkWith(chunk, Prismel::Pass::Apply(*sub.passes[p], 0, m_PropertySheet, GetSharedPassContext(), shader,
                                                  int(p)));
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, Color32 color, Material* material)
{
    Material* shared = GUITextureMaterial();
    VELTO_FAIL_IF(texture == nullptr, "DrawGUITexture: texture is null");
    if (material == nullptr)
        material = shared;
    if (material == nullptr)
        return;
    const float xMin = Round(screenRect.x), xMax = Round(screenRect.x + screenRect.width);
    const float yMin = Round(screenRect.y), yMax = Round(screenRect.y + screenRect.height);
    const float sx = source.x, sy = source.y, sw = source.width, sh = source.height;
    const uint32_t word = color.GetWord();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunk chunk;
    // Without borders eight of the nine cells would be empty, so a single quad does.
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        if (!vbo.GetChunk(chunk, sizeof(EffectVertex), 4, 6, kPrimitiveTriangles))
            return;
        // The texture's bottom (v = sy) at yMax: GUI space grows downwards.
        EffectVertex* v = reinterpret_cast<EffectVertex*>(chunk.vertices);
        v[0] = EffectVertex{xMin, yMax, 0.0f, word, sx, sy};
        v[1] = EffectVertex{xMax, yMax, 0.0f, word, sx + sw, sy};
        v[2] = EffectVertex{xMin, yMin, 0.0f, word, sx, sy + sh};
        v[3] = EffectVertex{xMax, yMin, 0.0f, word, sx + sw, sy + sh};
        // Both triangles share the diagonal from vertex 1 to vertex 2 and turn the same way round,
        // so culling treats them alike.
        const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
        std::copy(indices, indices + 6, chunk.indices);
        vbo.ReleaseChunk(chunk, 4, 6);
    }
    else
    {
        const float tw = float(std::max(1, texture->GetDataWidth())), th = float(std::max(1, texture->GetDataHeight()));
        const float xs[4] = {xMin, xMin + float(left), xMax - float(right), xMax};
        // The source rectangle is in fractions and the borders in texels, hence the division. A
        // source from 0.5 to 1 with a left border of 8 on a texture 64 wide starts its middle part
        // at 0.625.
        const float us[4] = {sx, sx + float(left) / tw, sx + sw - float(right) / tw, sx + sw};
        // Row 0 is the texture's bottom edge, so ys falls while vs grows. A quad from y = 10 to
        // 110 with bottom 5 and top 20 gives 110, 105, 30, 10.
        const float ys[4] = {yMax, yMax - float(bottom), yMin + float(top), yMin};
        const float vs[4] = {sy, sy + float(bottom) / th, sy + sh - float(top) / th, sy + sh};
        if (!WriteNineSlice(chunk, xs, us, ys, vs, word))
            return;
    }
    float scale[2];
    GetGUITextureScale(*texture, 0, scale[0], scale[1]);
    // The material may be shared between calls and keeps what was set last, so texture and scale
    // are written for each draw, before SetPass applies them.
    material->SetTexture(MainTex(), texture);
    material->SetTextureScale(MainTex(), Vector2f(scale[0], scale[1]));
    const int passes = material->GetPassCount();
    for (int p = 0; p < passes; ++p)
        DrawChunkWith(chunk, material->SetPass(p, GetSharedPassContext()));
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, Color32 color, Material* material)
{
    // The whole texture without borders, which takes the single-quad path.
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}
