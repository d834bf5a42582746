/*
 * Draws a texture as one quad. Each setter compares the new value with the stored one and, on a
 * difference, marks the vertices dirty, and for a texture the material too. OnPopulateMesh and
 * FitToContent both ask the virtual get_mainTexture for the texture, so the material and white
 * fallbacks, or a derived override, apply to them as well.
 */
#include "managed/ui/RawImage.h"

#include "managed/engine-api/Mathf.h"

namespace VeltoEngine::UI
{
void RawImage::Ctor()
{
    MaskAwareGraphic::Ctor();
    // The whole texture by default. Both fields are set after the base constructor has run, so
    // these values stand.
    m_SourceRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
    m_UseLegacyMeshPath = false;
}

void RawImage::set_texture(Texture* value)
{
    if (m_SourceTexture == value)
        return;
    m_SourceTexture = value;
    // The mesh depends on the texture too: OnPopulateMesh emits no quad unless get_mainTexture
    // returns a living one.
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}

void RawImage::set_sourceRect(Rect value)
{
    if (value.x == m_SourceRect.x && value.y == m_SourceRect.y && value.width == m_SourceRect.width &&
        value.height == m_SourceRect.height)
        return;
    m_SourceRect = value;
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
}

Texture* RawImage::get_mainTexture()
{
    if (m_SourceTexture)
        return m_SourceTexture;
    Material* material = ambrel::CallVirtual<&Graphic::get_material>(this);
    if (ambrel::IsAlive(material))
        if (Ref<Texture> texture = material->get_mainTexture())
            return texture;
    return s_WhiteTexture;
}

void RawImage::FitToContent()
{
    Texture* texture = ambrel::CallVirtual<&Graphic::get_mainTexture>(this);
    if (!ambrel::IsAlive(texture))
        return;
    // A 256 by 128 texture with a source rectangle 0.5 wide and 1 high gives 128 by 128; 5 texels
    // at 0.5 give 2.5, which rounds to 2.
    const float w = Mathf::Round(float(texture->get_width()) * m_SourceRect.width);
    const float h = Mathf::Round(float(texture->get_height()) * m_SourceRect.height);
    RectTransform* rect = get_rectTransform();
    // With both anchors on one point sizeDelta is the size itself; with anchors apart it would be
    // added to the distance between them.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2{w, h});
}

void RawImage::OnPopulateMesh(VertexHelper* vh)
{
    Texture* texture = ambrel::CallVirtual<&Graphic::get_mainTexture>(this);
    // Cleared before the test, so a missing texture leaves an empty mesh, and the triangle indices
    // below can count from 0.
    vh->Clear();
    if (!ambrel::IsAlive(texture))
        return;
    const Rect r = SnappedRect();
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const Color32 c = Color32::op_Implicit(m_Color);
    const float u0 = m_SourceRect.get_xMin(), v0 = m_SourceRect.get_yMin();
    const float u1 = m_SourceRect.get_xMax(), v1 = m_SourceRect.get_yMax();
    // The corners run up, across and down from (x0, y0), so the two triangles share the diagonal
    // 0-2. A source rectangle {0.5, 0, 0.5, 1} gives u from 0.5 to 1, the right half.
    vh->AddVertex(Vector3{x0, y0, 0.0f}, c, Vector2{u0, v0});
    vh->AddVertex(Vector3{x0, y1, 0.0f}, c, Vector2{u0, v1});
    vh->AddVertex(Vector3{x1, y1, 0.0f}, c, Vector2{u1, v1});
    vh->AddVertex(Vector3{x1, y0, 0.0f}, c, Vector2{u1, v0});
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIRawImage)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using R = RawImage;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Menu "UI/Raw Image", position 12.
    DefineClass<R>(kUIAssembly, kUINamespace, "RawImage")
        .Parent(kUINamespace, "MaskAwareGraphic")
        .Field("m_SourceTexture", &R::m_SourceTexture, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_Tex"
        .Field("m_SourceRect", &R::m_SourceRect, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&R::Ctor>(".ctor")
        .Method<&R::get_texture>("get_texture")
        .Method<&R::set_texture>("set_texture")
        .Method<&R::get_sourceRect>("get_sourceRect")
        .Method<&R::set_sourceRect>("set_sourceRect")
        .Method<&R::get_mainTexture>("get_mainTexture", kVirtual)
        .Method<&R::FitToContent>("FitToContent", kVirtual)
        .Method<&R::OnPopulateMesh>("OnPopulateMesh", kMethodFamily | kMethodVirtual);
}
