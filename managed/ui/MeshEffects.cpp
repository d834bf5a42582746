/*
 * Rewrites a graphic's geometry through a VertexHelper and asks for a rebuild when an effect's
 * settings or state change. The setters and the enable, disable and animation callbacks lead to
 * MarkGraphic, which dirties the vertices; the rewriting itself happens in ModifyMesh. Shadow and
 * Outline expand the mesh to a flat triangle stream in a pooled list, append copies through
 * AppendOffsetCopies and load the stream back. PositionAsUV1 edits the vertices in place.
 */
#include "managed/ui/MeshEffects.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"

#include <algorithm>

namespace VeltoEngine::UI
{
namespace
{
using ValueLists::Items;

// A list with no backing array yet counts as capacity 0, so EnsureCapacity reserves for it instead
// of reading a null array.
int32_t Capacity(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    return list->items != nullptr ? int32_t(list->items->length) : 0;
}

void EnsureCapacity(ambrel::List* list, int32_t count)
{
    if (Capacity(list) < count)
        ValueLists::Reserve(list, count, sizeof(UIVertex));
}

ambrel::List* TakeStream()
{
    return ValueLists::Take(ambrel::ClassOf<UIVertex>());
}
} // namespace

// ---- BaseMeshEffect ------------------------------------------------------------------------------------
Graphic* BaseMeshEffect::get_graphic()
{
    // A cached reference that tests false is looked up again on each call, so a graphic added
    // later is still found.
    if (!m_Graphic)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic ? m_Graphic.Get() : nullptr;
}

void BaseMeshEffect::MarkGraphic()
{
    if (Graphic* graphic = get_graphic())
        ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(graphic);
}

void BaseMeshEffect::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkGraphic();
}

void BaseMeshEffect::OnDisable()
{
    // Disabling needs a rebuild as much as enabling does: the built mesh keeps the effect's
    // changes until the graphic's vertices are generated again.
    MarkGraphic();
    UIComponentBase::OnDisable();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    // Animation writes the serialized fields directly, past the setters, so the marking they would
    // have done happens here.
    MarkGraphic();
    UIComponentBase::OnDidApplyAnimationProperties();
}

void BaseMeshEffect::ModifyEngineMesh(Mesh* mesh)
{
    // Loads the mesh into a temporary helper, lets the concrete effect's VertexHelper overload
    // edit it through the interface, then writes the result back to the same mesh.
    VertexHelper* vh = New<VertexHelper, &VertexHelper::CtorWithMesh>(mesh);
    try
    {
        IMeshModifier::ModifyMesh::Call(this, vh);
        vh->WriteToMesh(mesh);
    }
    catch (...)
    {
        vh->Release();
        throw;
    }
    vh->Release();
}

// ---- Shadow ----------------------------------------------------------------------------------------------
void Shadow::Ctor()
{
    UIComponentBase::Ctor();
    m_EffectColor = Color{0.0f, 0.0f, 0.0f, 0.5f};
    m_EffectDistance = Vector2{1.0f, -1.0f};
    m_UseGraphicAlpha = true;
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    MarkGraphic();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamped before the comparison, so setting 1000 while 600 is stored changes nothing and
    // causes no rebuild.
    value.x = std::max(std::min(value.x, kMaxDistance), -kMaxDistance);
    value.y = std::max(std::min(value.y, kMaxDistance), -kMaxDistance);
    if (m_EffectDistance == value)
        return;
    m_EffectDistance = value;
    MarkGraphic();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphic();
}

void Shadow::AppendOffsetCopiesReserved(ambrel::List* vertices, Color32 color, int32_t start, int32_t end, float x,
                                        float y)
{
    EnsureCapacity(vertices, vertices->size * 2);
    AppendOffsetCopies(vertices, color, start, end, x, y);
}

void Shadow::AppendOffsetCopies(ambrel::List* vertices, Color32 color, int32_t start, int32_t end, float x, float y)
{
    EnsureCapacity(vertices, vertices->size * 2);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex vt = Items<UIVertex>(vertices)[i];
        // The untouched vertex goes to the end, and slot i is then overwritten with the offset
        // copy. Order within the range is kept on both sides, so each group of three still forms
        // the same triangle.
        ValueLists::Append(vertices, vt); // may move the items: index again below
        vt.position.x += x;
        vt.position.y += y;
        Color32 c = color;
        // Slot i still holds the untouched vertex here, so its own alpha scales the tint: 128 with
        // 128 gives 16384 / 255 = 64. The product can reach 65025, so it is cut to a byte only
        // after the division.
        if (m_UseGraphicAlpha)
            c.a = uint8_t((int32_t(color.a) * int32_t(Items<UIVertex>(vertices)[i].color.a)) / 255);
        vt.color = c;
        Items<UIVertex>(vertices)[i] = vt;
    }
}

void Shadow::ModifyMesh(VertexHelper* vh)
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    ambrel::List* stream = TakeStream();
    vh->GetTriangleStream(stream);
    // The range is the whole stream: 6 vertices come back as 12, the first 6 the shadow and the
    // last 6 the original.
    AppendOffsetCopiesReserved(stream, Color32::op_Implicit(m_EffectColor), 0, stream->size, m_EffectDistance.x,
                               m_EffectDistance.y);
    // The stream now holds the complete geometry, old and new, so the helper is emptied first;
    // otherwise the original would be in it twice.
    vh->Clear();
    vh->AddTriangleStream(stream);
    ValueLists::Give(stream);
}

// ---- Outline ---------------------------------------------------------------------------------------------
void Outline::ModifyMesh(VertexHelper* vh)
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    ambrel::List* stream = TakeStream();
    vh->GetTriangleStream(stream);
    const int32_t n = stream->size;
    EnsureCapacity(stream, n * 5);
    const Color32 c = Color32::op_Implicit(m_EffectColor);
    const float dx = m_EffectDistance.x, dy = m_EffectDistance.y;
    // Each call works on the range the previous one appended.
    const float offsets[4][2] = {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}};
    // With 6 vertices the calls get [0, 6), [6, 12), [12, 18) and [18, 24). Each range holds the
    // untouched vertices that the call before moved to the end, so offsets and tints do not add
    // up, and the originals finish in [24, 30).
    int32_t start = 0;
    for (const auto& o : offsets)
    {
        const int32_t end = stream->size;
        AppendOffsetCopies(stream, c, start, end, o[0], o[1]);
        start = end;
    }
    vh->Clear();
    vh->AddTriangleStream(stream);
    ValueLists::Give(stream);
}

// ---- PositionAsUV1 ---------------------------------------------------------------------------------------
void PositionAsUV1::ModifyMesh(VertexHelper* vh)
{
    // One scratch vertex serves the whole loop: ReadVertex fills it, and everything but uv1 is
    // written back as read.
    UIVertex vertex{};
    for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
    {
        vh->ReadVertex(vertex, i);
        vertex.uv1 = Vector2{vertex.position.x, vertex.position.y};
        vh->WriteVertex(vertex, i);
    }
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIMeshEffects)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Two overloads share the managed name ModifyMesh: the one taking a Mesh has its body here,
    // the one taking a VertexHelper is abstract and supplied by the concrete effects.
    DefineClass<BaseMeshEffect>(kUIAssembly, ns, "BaseMeshEffect")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "IMeshModifier")
        .Field("m_Graphic", &BaseMeshEffect::m_Graphic, kFieldPrivate | kFieldNotSerialized)
        .Method<&BaseMeshEffect::get_graphic>("get_graphic")
        .Method<&BaseMeshEffect::OnEnable>("OnEnable", kVirtual)
        .Method<&BaseMeshEffect::OnDisable>("OnDisable", kVirtual)
        .Method<&BaseMeshEffect::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual)
        .Method<&BaseMeshEffect::ModifyEngineMesh>("ModifyMesh", kVirtual)
        .AbstractMethod("ModifyMesh", TypeRefOf<void>(), {TypeRefOf<VertexHelper*>()});
    // Menu "UI/Effects/Shadow", order 14.
    DefineClass<Shadow>(kUIAssembly, ns, "Shadow")
        .Parent(ns, "BaseMeshEffect")
        .Field("m_EffectColor", &Shadow::m_EffectColor, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_EffectDistance", &Shadow::m_EffectDistance, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&Shadow::Ctor>(".ctor")
        .Method<&Shadow::get_effectColor>("get_effectColor")
        .Method<&Shadow::set_effectColor>("set_effectColor")
        .Method<&Shadow::get_effectDistance>("get_effectDistance")
        .Method<&Shadow::set_effectDistance>("set_effectDistance")
        .Method<&Shadow::get_useGraphicAlpha>("get_useGraphicAlpha")
        .Method<&Shadow::set_useGraphicAlpha>("set_useGraphicAlpha")
        .Method<&Shadow::AppendOffsetCopies>("ApplyShadowZeroAlloc", kMethodFamily)
        .Method<&Shadow::AppendOffsetCopiesReserved>("ApplyShadow", kMethodFamily)
        .Method<&Shadow::ModifyMesh>("ModifyMesh", kVirtual);
    // Menu "UI/Effects/Outline", order 15.
    DefineClass<Outline>(kUIAssembly, ns, "Outline")
        .Parent(ns, "Shadow")
        .Method<&Outline::Ctor>(".ctor")
        .Method<&Outline::ModifyMesh>("ModifyMesh", kVirtual);
    // Menu "UI/Effects/Position As UV1", order 16.
    DefineClass<PositionAsUV1>(kUIAssembly, ns, "PositionAsUV1")
        .Parent(ns, "BaseMeshEffect")
        .Method<&PositionAsUV1::ModifyMesh>("ModifyMesh", kVirtual);
    // Kept for old scripts; no behaviour.
    DefineInterface(kUIAssembly, ns, "ILegacyVertexModifier")
        .AbstractMethod("ModifyVertices", TypeRefOf<void>(), {TypeRefOf<ambrel::List*>()});
}
