/*
 * Draws one coloured quad over the object's own rectangle, once, at Start. The corner data goes
 * into separate lists, one for each vertex channel, which are merged into a single vertex list and
 * handed to the canvas renderer.
 */
#include "managed/game/CanvasSampleScripts.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Textures.h"

namespace sample
{
using namespace VeltoEngine;

namespace
{
// A List`1 of a value type with count elements in use, filled in place.
template <typename T> ambrel::List* ValueList(int32_t count)
{
    ambrel::Class* element = ambrel::ClassOf<T>();
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {element})));
    // The array length and size must agree: all count slots are in use from the start, and the
    // caller has to fill each of them.
    list->items = ambrel::NewArray(element, uintptr_t(count));
    list->size = count;
    return list;
}

template <typename T> T* Items(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    // T must be the element type the list was made with; the cast does not check it, and writes
    // past the list's size are not caught here.
    return static_cast<ambrel::ArrayOf<T>*>(list->items)->begin();
}
} // namespace

void StreamQuad::Start()
{
    CanvasRenderer* renderer = GetComponent<CanvasRenderer>();
    auto* rect = As<RectTransform>(get_transform());
    // Without a canvas renderer or a RectTransform there is nothing to draw on or measure, so the
    // quad is left out silently.
    if (renderer == nullptr || rect == nullptr)
        return;
    const Rect r = rect->get_rect();
    // Corners from the lower left, clockwise: the order the quad path expects.
    const Vector3 corners[4] = {{r.x, r.y, 0.0f},
                                {r.x, r.y + r.height, 0.0f},
                                {r.x + r.width, r.y + r.height, 0.0f},
                                {r.x + r.width, r.y, 0.0f}};
    // Matched to corners by index: entry 2 is the upper right corner and gets (1, 1).
    const Vector2 uvs[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    ambrel::List* positions = ValueList<Vector3>(4);
    ambrel::List* colors = ValueList<Color32>(4);
    ambrel::List* uv0 = ValueList<Vector2>(4);
    ambrel::List* uv1 = ValueList<Vector2>(4);
    ambrel::List* normals = ValueList<Vector3>(4);
    ambrel::List* tangents = ValueList<Vector4>(4);
    ambrel::List* indices = ValueList<int32_t>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        Items<Vector3>(positions)[i] = corners[i];
        Items<Color32>(colors)[i] = Color32::op_Implicit(color);
        Items<Vector2>(uv0)[i] = uvs[i];
        Items<Vector2>(uv1)[i] = Vector2{0.0f, 0.0f};
        Items<Vector3>(normals)[i] = UIVertex::simpleVert.normal;
        Items<Vector4>(tangents)[i] = UIVertex::simpleVert.tangent;
        // Each index picks the entry of the same number from every channel, so the corner order
        // above is kept.
        Items<int32_t>(indices)[i] = i;
    }
    ambrel::List* verts = ValueList<UIVertex>(0);
    CanvasRenderer::CreateUIVertexStream(verts, positions, colors, uv0, uv1, normals, tangents, indices);
    // Items and size are read only after the stream call, since a list that grows may replace its
    // array. The array can also be longer than the part in use, hence the separate count.
    renderer->SetVertices(static_cast<ambrel::ArrayOf<UIVertex>*>(verts->items), verts->size);
    // As UI graphics do: no texture of their own means the white one.
    renderer->SetMaterial(Canvas::GetDefaultCanvasMaterial(), Texture2D::get_whiteTexture());
}
} // namespace sample

AMBREL_CLASSES(CanvasSampleScripts)
{
    using namespace ambrel;
    using sample::StreamQuad;
    DefineClass<StreamQuad>(sample::kSampleAssembly, sample::kSampleNamespace, "StreamQuad")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("color", &StreamQuad::color);
}
