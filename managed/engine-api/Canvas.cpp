// Canvas, CanvasGroup, CanvasRenderer and UIVertex: the internal-call
// wrappers, the will-render event, the quad-array mesh path and the
// registration.
#include "managed/engine-api/Canvas.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Textures.h"

#include <algorithm>

namespace VeltoEngine
{
namespace
{
// Namespace of the List`1 definition that NewValueList looks up in the core library.
constexpr const char* kListNamespace = "System.Collections.Generic";

// Narrows the general result of combining or removing delegates to the handler type. The test is
// for the exact class, so a delegate of another type raises an invalid-cast exception before it
// can be stored in the event field.
WillRenderCanvasesHandler* AsWillRenderHandler(ambrel::Object* d)
{
    // Null has to pass: removing the last handler leaves no delegate at all, and reading klass
    // from null would crash.
    if (d != nullptr && d->klass != ManagedClassOf<WillRenderCanvasesHandler>())
        RaiseInvalidCast(d->klass, ManagedClassOf<WillRenderCanvasesHandler>());
    return static_cast<WillRenderCanvasesHandler*>(d);
}

// A List`1 of a value type holding count default elements, to be filled in
// place.
template <typename T> ambrel::List* NewValueList(int32_t count)
{
    // The same class serves as the list's type argument and as the array's element type, so the
    // two cannot disagree.
    ambrel::Class* element = ambrel::ClassOf<T>();
    // A function-local static in a template exists once per T, so the generic lookup runs a single
    // time for Vector3, once for Color32 and so on, not for each list made.
    static ambrel::Class* const listClass =
        ambrel::GetGenericInstance(ambrel::FindClass(ambrel::GetCorlib(), kListNamespace, "List`1"), {element});
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(listClass));
    // The cast makes the length unsigned, so count must not be negative: -1 would turn into an
    // enormous length. SetVertices clamps its count to zero or more before coming here.
    list->items = ambrel::NewArray(element, uintptr_t(count));
    // Consumers of a List`1 go by its size, not by the length of its array. Setting it up front
    // makes the default elements count as present, so they can be overwritten by index with no Add
    // calls.
    list->size = count;
    return list;
}

// Gives direct access to the backing array with no index check, so callers must stay below the
// list's size and name the T it was built with. Use the pointer at once: a List`1 that grows
// replaces its array, and an old pointer would then refer to the abandoned one.
template <typename T> T* ListItems(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    return static_cast<ambrel::ArrayOf<T>*>(list->items)->begin();
}

// The attribute tells the compiler that control ends here, which holds because ambrel::Raise does
// not come back.
[[noreturn]] void RaiseIndexOutOfRange()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                       "Index was outside the bounds of the array."));
}
} // namespace

// ---- UIVertex ---------------------------------------------------------------------------------------
Color32 UIVertex::s_DefaultColor = {255, 255, 255, 255};
// The same four numbers are written out again at the end of simpleVert, as is the default colour
// in its middle. Changing a default here does not change simpleVert.
Vector4 UIVertex::s_DefaultTangent = {1.0f, 0.0f, 0.0f, -1.0f};
// Positional initialiser, so the values must follow the member order of UIVertex: position,
// normal, colour, uv0, uv1, tangent. The vertex sits at the origin, faces -Z, is opaque white and
// has zero texture coordinates.
UIVertex UIVertex::simpleVert = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {255, 255, 255, 255},
                                 {0.0f, 0.0f},       {0.0f, 0.0f},        {1.0f, 0.0f, 0.0f, -1.0f}};

// ---- Canvas -----------------------------------------------------------------------------------------
WillRenderCanvasesHandler* Canvas::willRenderCanvases = nullptr;

// Shows the pattern of the wrappers here. The string identifies the engine function by its managed
// signature, the second macro argument gives the C++ type to call it through, and the parentheses
// that follow make the call. For instance methods the object goes first as an explicit argument.
// The compiler cannot check string and pointer type against each other, so change them together.
RenderMode Canvas::get_renderMode()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_renderMode()", RenderMode(*)(Canvas*))(this);
}
// Parameter types in the string use full managed names: enums and engine classes with their
// VeltoEngine prefix, float as System.Single, bool as System.Boolean and int32_t as System.Int32.
void Canvas::set_renderMode(RenderMode value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_renderMode(VeltoEngine.RenderMode)", void (*)(Canvas*, RenderMode))
    (this, value);
}
bool Canvas::get_isRootCanvas()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_isRootCanvas()", bool (*)(Canvas*))(this);
}
Camera* Canvas::get_worldCamera()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_worldCamera()", Camera * (*)(Canvas*))(this);
}
void Canvas::set_worldCamera(Camera* value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_worldCamera(VeltoEngine.Camera)", void (*)(Canvas*, Camera*))(this, value);
}
float Canvas::get_scaleFactor()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_scaleFactor()", float (*)(Canvas*))(this);
}
void Canvas::set_scaleFactor(float value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_scaleFactor(System.Single)", void (*)(Canvas*, float))(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_referencePixelsPerUnit()", float (*)(Canvas*))(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_referencePixelsPerUnit(System.Single)", void (*)(Canvas*, float))
    (this, value);
}
bool Canvas::get_pixelPerfect()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_pixelPerfect()", bool (*)(Canvas*))(this);
}
int32_t Canvas::get_renderOrder()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_renderOrder()", int32_t(*)(Canvas*))(this);
}
bool Canvas::get_overrideSorting()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_overrideSorting()", bool (*)(Canvas*))(this);
}
void Canvas::set_overrideSorting(bool value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_overrideSorting(System.Boolean)", void (*)(Canvas*, bool))(this, value);
}
int32_t Canvas::get_sortingOrder()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_sortingOrder()", int32_t(*)(Canvas*))(this);
}
void Canvas::set_sortingOrder(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_sortingOrder(System.Int32)", void (*)(Canvas*, int32_t))(this, value);
}
int32_t Canvas::get_sortingLayerID()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::get_sortingLayerID()", int32_t(*)(Canvas*))(this);
}
void Canvas::set_sortingLayerID(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Canvas::set_sortingLayerID(System.Int32)", void (*)(Canvas*, int32_t))(this, value);
}
// Static on the managed side, so unlike the other Canvas calls it passes no object and its pointer
// type has no parameters.
Material* Canvas::GetDefaultCanvasMaterial()
{
    return AMBREL_ICALL("VeltoEngine.Canvas::GetDefaultCanvasMaterial()", Material * (*)())();
}

// Combining produces a new delegate and leaves the old one as it was, so the subscription takes
// effect through the store back into the field. Adding the same handler twice makes it run twice.
void Canvas::add_willRenderCanvases(WillRenderCanvasesHandler* value)
{
    willRenderCanvases = AsWillRenderHandler(ambrel::CombineDelegates(willRenderCanvases, value));
}
// Takes out one matching subscription, so a handler added twice needs two removals. Removing one
// that was not added leaves the event unchanged, and removing the last stores null, which
// SendWillRenderCanvases checks for.
void Canvas::remove_willRenderCanvases(WillRenderCanvasesHandler* value)
{
    willRenderCanvases = AsWillRenderHandler(ambrel::RemoveDelegate(willRenderCanvases, value));
}
void Canvas::SendWillRenderCanvases()
{
    // The null test and the call work on the same local. Delegates are immutable, so a handler
    // that subscribes or unsubscribes while this runs alters the field, and the change shows from
    // the next send.
    WillRenderCanvasesHandler* handlers = willRenderCanvases;
    if (handlers == nullptr)
        return;
    // InvokeDelegate reports a managed exception through this pointer. Without the check and the
    // Raise below, an error thrown by a handler would vanish here and the caller would carry on as
    // if all had gone well.
    Object* exception = nullptr;
    ambrel::InvokeDelegate(handlers, nullptr, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// ---- CanvasGroup ------------------------------------------------------------------------------------
float CanvasGroup::get_alpha()
{
    return AMBREL_ICALL("VeltoEngine.CanvasGroup::get_alpha()", float (*)(CanvasGroup*))(this);
}
void CanvasGroup::set_alpha(float value)
{
    AMBREL_ICALL("VeltoEngine.CanvasGroup::set_alpha(System.Single)", void (*)(CanvasGroup*, float))(this, value);
}
bool CanvasGroup::get_interactable()
{
    return AMBREL_ICALL("VeltoEngine.CanvasGroup::get_interactable()", bool (*)(CanvasGroup*))(this);
}
void CanvasGroup::set_interactable(bool value)
{
    AMBREL_ICALL("VeltoEngine.CanvasGroup::set_interactable(System.Boolean)", void (*)(CanvasGroup*, bool))
    (this, value);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return AMBREL_ICALL("VeltoEngine.CanvasGroup::get_blocksRaycasts()", bool (*)(CanvasGroup*))(this);
}
void CanvasGroup::set_blocksRaycasts(bool value)
{
    AMBREL_ICALL("VeltoEngine.CanvasGroup::set_blocksRaycasts(System.Boolean)", void (*)(CanvasGroup*, bool))
    (this, value);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return AMBREL_ICALL("VeltoEngine.CanvasGroup::get_ignoreParentGroups()", bool (*)(CanvasGroup*))(this);
}
// Fulfils ICanvasRaycastFilter for the whole group. Point and camera play no part, so the answer
// is the same everywhere on the screen; the void casts just silence unused-parameter warnings.
bool CanvasGroup::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    (void)screenPoint, (void)eventCamera;
    return get_blocksRaycasts();
}

// ---- CanvasRenderer ---------------------------------------------------------------------------------
void CanvasRenderer::INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color)
{
    // Color& in the signature marks a by-reference parameter, which crosses the boundary as a
    // Color*. The managed method is static, so the renderer is listed as a parameter in the string
    // as well, unlike in the instance calls.
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::INTERNAL_CALL_SetColor(VeltoEngine.CanvasRenderer,VeltoEngine.Color&)",
                 void (*)(CanvasRenderer*, Color*))
    (self, &color);
}
Color CanvasRenderer::GetColor()
{
    // The colour is returned by value here, whereas INTERNAL_CALL_SetColor passes it by address,
    // so the two pointer types are not mirror images.
    return AMBREL_ICALL("VeltoEngine.CanvasRenderer::GetColor()", Color(*)(CanvasRenderer*))(this);
}
void CanvasRenderer::INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect)
{
    AMBREL_ICALL(
        "VeltoEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(VeltoEngine.CanvasRenderer,VeltoEngine.Rect&)",
        void (*)(CanvasRenderer*, Rect*))
    (self, &rect);
}
void CanvasRenderer::DisableRectClipping()
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::DisableRectClipping()", void (*)(CanvasRenderer*))(this);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)", void (*)(CanvasRenderer*, bool))
    (this, value);
}
int32_t CanvasRenderer::get_materialCount()
{
    return AMBREL_ICALL("VeltoEngine.CanvasRenderer::get_materialCount()", int32_t(*)(CanvasRenderer*))(this);
}
void CanvasRenderer::set_materialCount(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::set_materialCount(System.Int32)", void (*)(CanvasRenderer*, int32_t))
    (this, value);
}
// The index picks one of the slots sized by set_materialCount, so set the count first, as the
// overload below does.
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::SetMaterial(VeltoEngine.Material,System.Int32)",
                 void (*)(CanvasRenderer*, Material*, int32_t))
    (this, material, index);
}
// Shorthand for the usual case of one material and one texture. It replaces slot 0 and the
// texture; further material slots keep what they had.
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Makes sure slot 0 exists before it is filled, without dropping slots already there: a count
    // of 0 becomes 1, a count of 3 stays 3.
    set_materialCount(std::max(1, get_materialCount()));
    SetMaterial(material, 0);
    SetTexture(texture);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", void (*)(CanvasRenderer*, int32_t))
    (this, value);
}
// Pop materials have their own count, set through set_popMaterialCount, and the two-argument
// SetMaterial shorthand does not touch them.
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::SetPopMaterial(VeltoEngine.Material,System.Int32)",
                 void (*)(CanvasRenderer*, Material*, int32_t))
    (this, material, index);
}
void CanvasRenderer::SetTexture(Texture* texture)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::SetTexture(VeltoEngine.Texture)", void (*)(CanvasRenderer*, Texture*))
    (this, texture);
}
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::SetMesh(VeltoEngine.Mesh)", void (*)(CanvasRenderer*, Mesh*))(this, mesh);
}

// Builds a temporary mesh from an array of quads: vertices are split into one list per attribute,
// each group of four gets two triangles, and the result goes to SetMesh. A size of zero or less
// hands over an empty mesh and never reads the array, so null is accepted in that case.
void CanvasRenderer::SetVertices(ambrel::ArrayOf<UIVertex>* vertices, int32_t size)
{
    // Whole groups of four: a size of 6 reads eight vertices. The reach is
    // checked before the mesh is made, so a refused call leaves nothing behind
    // and the renderer's geometry as it was.
    const int32_t groups = size > 0 ? (size + 3) / 4 : 0;
    // Adding 3 before dividing rounds up. Size 5 gives (5 + 3) / 4 = 2 groups and 8 vertices, size
    // 8 gives 11 / 4 = 2 groups and the same 8, and size -3 gives 0.
    const int32_t count = groups * 4;
    if (count > 0)
    {
        // Tested just when there is something to read, which is what lets a null array through
        // with size 0.
        if (vertices == nullptr)
            RaiseNullReference();
        // Compares the rounded count, not the size passed in. Size 6 with an array of 6 is refused
        // because 8 > 6, while size 6 with an array of 8 goes through. The cast is harmless, as
        // count is positive here.
        if (uintptr_t(count) > vertices->length)
            RaiseIndexOutOfRange();
    }
    // All six lists get the same length, so entry i in each describes the same vertex.
    ambrel::List* positions = NewValueList<Vector3>(count);
    ambrel::List* colors = NewValueList<Color32>(count);
    ambrel::List* uv0 = NewValueList<Vector2>(count);
    ambrel::List* uv1 = NewValueList<Vector2>(count);
    ambrel::List* normals = NewValueList<Vector3>(count);
    ambrel::List* tangents = NewValueList<Vector4>(count);
    // Two triangles of three corners for each group, so 2 groups and 8 vertices give 12 indices.
    auto* indices = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(ambrel::ClassOf<int32_t>(), groups * 6));
    // With a count of zero the body does not run, so a null array is not dereferenced here.
    for (int32_t i = 0; i < count; ++i)
    {
        // A reference, so the vertex is not copied as a whole before its six parts are spread over
        // the lists.
        const UIVertex& v = (*vertices)[size_t(i)];
        ListItems<Vector3>(positions)[i] = v.position;
        ListItems<Color32>(colors)[i] = v.color;
        ListItems<Vector2>(uv0)[i] = v.uv0;
        ListItems<Vector2>(uv1)[i] = v.uv1;
        ListItems<Vector3>(normals)[i] = v.normal;
        ListItems<Vector4>(tangents)[i] = v.tangent;
    }
    for (int32_t g = 0; g < groups; ++g)
    {
        // First vertex of the group. For g = 1 it is 4, and the quad becomes 4, 5, 6 and 6, 7, 4.
        const int32_t i = g * 4;
        // Both triangles share the diagonal from i to i + 2 and run the same way round. The four
        // vertices must therefore be given in order around the outline; a row-by-row order would
        // fold the quad over itself.
        const int32_t quad[6] = {i, i + 1, i + 2, i + 2, i + 3, i};
        // Each group owns six consecutive slots, so group 1 fills 6 to 11. Groups never overlap,
        // and together they fill the whole array.
        std::copy(quad, quad + 6, indices->begin() + g * 6);
    }
    // A Mesh is an engine object, not just managed memory, which is why it is destroyed explicitly
    // at the end instead of being left to the garbage collector.
    Mesh* mesh = New<Mesh>();
    // Positions go in first and indices last, so the vertices that the indices refer to are
    // already in the mesh when the triangles arrive.
    mesh->SetVertices(positions);
    mesh->SetColors(colors);
    mesh->SetNormals(normals);
    mesh->SetTangents(tangents);
    // The first argument is the texture-coordinate channel: uv0 goes to channel 0 and uv1 to
    // channel 1.
    mesh->SetUVs(0, uv0);
    mesh->SetUVs(1, uv1);
    // Triangles makes the mesh read the array three indices at a time, matching the two runs of
    // three written for each group.
    mesh->SetIndices(indices, MeshTopology::Triangles, 0);
    // Has to come before the destroy: the mesh must still be alive when it is handed over.
    SetMesh(mesh);
    // The renderer keeps its own reference to the geometry.
    EngineObject::DestroyImmediate(mesh, false);
}

void CanvasRenderer::Clear()
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::Clear()", void (*)(CanvasRenderer*))(this);
}
bool CanvasRenderer::get_cull()
{
    return AMBREL_ICALL("VeltoEngine.CanvasRenderer::get_cull()", bool (*)(CanvasRenderer*))(this);
}
void CanvasRenderer::set_cull(bool value)
{
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::set_cull(System.Boolean)", void (*)(CanvasRenderer*, bool))(this, value);
}
int32_t CanvasRenderer::get_absoluteDepth()
{
    return AMBREL_ICALL("VeltoEngine.CanvasRenderer::get_absoluteDepth()", int32_t(*)(CanvasRenderer*))(this);
}
bool CanvasRenderer::get_hasMoved()
{
    return AMBREL_ICALL("VeltoEngine.CanvasRenderer::get_hasMoved()", bool (*)(CanvasRenderer*))(this);
}

// Done as two internal calls over the same verts: the first handles the six attribute lists, the
// second the index list.
void CanvasRenderer::SplitUIVertexStreams(ambrel::List* verts, ambrel::List* positions, ambrel::List* colors,
                                          ambrel::List* uv0S, ambrel::List* uv1S, ambrel::List* normals,
                                          ambrel::List* tangents, ambrel::List* indicies)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
    SplitIndiciesStreamsInternal(verts, indicies);
}
// Runs just the attribute half of SplitUIVertexStreams, through the same internal call, and so
// takes no index list.
void CanvasRenderer::AddUIVertexStream(ambrel::List* verts, ambrel::List* positions, ambrel::List* colors,
                                       ambrel::List* uv0S, ambrel::List* uv1S, ambrel::List* normals,
                                       ambrel::List* tangents)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
}
// Unlike the split, attributes and indices go through one internal call together.
void CanvasRenderer::CreateUIVertexStream(ambrel::List* verts, ambrel::List* positions, ambrel::List* colors,
                                          ambrel::List* uv0S, ambrel::List* uv1S, ambrel::List* normals,
                                          ambrel::List* tangents, ambrel::List* indicies)
{
    CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, normals, tangents, indicies);
}
// The parameters are plain Objects, and even the public wrappers take an untyped ambrel::List, so
// nothing on this side checks element types. Callers must pass lists in the order given, since
// swapping uv0S and uv1S, for instance, would still compile.
void CanvasRenderer::SplitUIVertexStreamsInternal(Object* verts, Object* positions, Object* colors, Object* uv0S,
                                                  Object* uv1S, Object* normals, Object* tangents)
{
    // Adjacent literals join into one string, so the split between them must add no space and lose
    // no comma. It lists seven System.Object entries, matching the seven pointer parameters.
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,"
                 "System.Object,System.Object,System.Object,System.Object)",
                 void (*)(Object*, Object*, Object*, Object*, Object*, Object*, Object*))
    (verts, positions, colors, uv0S, uv1S, normals, tangents);
}
void CanvasRenderer::SplitIndiciesStreamsInternal(Object* verts, Object* indices)
{
    // The spelling Indicies is part of the lookup string and of the registered method name, so
    // correcting it in one place would break the match.
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::SplitIndiciesStreamsInternal(System.Object,System.Object)",
                 void (*)(Object*, Object*))
    (verts, indices);
}
void CanvasRenderer::CreateUIVertexStreamInternal(Object* verts, Object* positions, Object* colors, Object* uv0S,
                                                  Object* uv1S, Object* normals, Object* tangents, Object* indices)
{
    // Eight entries here, one more than the split call, the last being the index list.
    AMBREL_ICALL("VeltoEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,"
                 "System.Object,System.Object,System.Object,System.Object,System.Object)",
                 void (*)(Object*, Object*, Object*, Object*, Object*, Object*, Object*, Object*))
    (verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
}
} // namespace VeltoEngine

// Describes the types above to the managed runtime. Names are given as strings beside the C++
// members, so renaming a member leaves the managed name as it is, and a new method stays unknown
// to managed code until it is added here.
AMBREL_CLASSES(VeltoEngineCanvas)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // Used for simpleVert, which is public. The two private defaults spell out their own flags,
    // since this constant includes kFieldPublic.
    constexpr uint16_t kReadOnlyStatic = kFieldPublic | kFieldStatic | kFieldInitOnly;

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "RenderMode");

    // The fields are listed in the order that the initialiser of simpleVert follows. The statics
    // are bound by address, so managed code and C++ see the same variables.
    DefineValueType<UIVertex>(kEngineAssembly, "VeltoEngine", "UIVertex")
        .Field("position", &UIVertex::position)
        .Field("normal", &UIVertex::normal)
        .Field("color", &UIVertex::color)
        .Field("uv0", &UIVertex::uv0)
        .Field("uv1", &UIVertex::uv1)
        .Field("tangent", &UIVertex::tangent)
        .StaticField("s_DefaultColor", &UIVertex::s_DefaultColor, kFieldPrivate | kFieldStatic | kFieldInitOnly)
        .StaticField("s_DefaultTangent", &UIVertex::s_DefaultTangent, kFieldPrivate | kFieldStatic | kFieldInitOnly)
        .StaticField("simpleVert", &UIVertex::simpleVert, kReadOnlyStatic);

    // Vector2 and Camera are referred to by namespace and name, while bool comes from its C++
    // type. An implementing class has to offer a method with this name and these parameters.
    DefineInterface(kEngineAssembly, "VeltoEngine", "ICanvasRaycastFilter")
        .AbstractMethod("IsRaycastLocationValid", TypeRefOf<bool>(),
                        {TypeRef{"VeltoEngine", "Vector2"}, TypeRef{"VeltoEngine", "Camera"}});

    // The event's backing field and SendWillRenderCanvases are private, so scripts can subscribe
    // and unsubscribe through the public add and remove methods but not raise the event
    // themselves.
    DefineClass<Canvas>(kEngineAssembly, "VeltoEngine", "Canvas")
        .Parent("VeltoEngine", "Behaviour")
        .Flags(kTypePublic | kTypeSealed)
        .StaticField("willRenderCanvases", &Canvas::willRenderCanvases, kFieldPrivate | kFieldStatic)
        .Method<&Canvas::get_renderMode>("get_renderMode")
        .Method<&Canvas::set_renderMode>("set_renderMode")
        .Method<&Canvas::get_isRootCanvas>("get_isRootCanvas")
        .Method<&Canvas::get_worldCamera>("get_worldCamera")
        .Method<&Canvas::set_worldCamera>("set_worldCamera")
        .Method<&Canvas::get_scaleFactor>("get_scaleFactor")
        .Method<&Canvas::set_scaleFactor>("set_scaleFactor")
        .Method<&Canvas::get_referencePixelsPerUnit>("get_referencePixelsPerUnit")
        .Method<&Canvas::set_referencePixelsPerUnit>("set_referencePixelsPerUnit")
        .Method<&Canvas::get_pixelPerfect>("get_pixelPerfect")
        .Method<&Canvas::get_renderOrder>("get_renderOrder")
        .Method<&Canvas::get_overrideSorting>("get_overrideSorting")
        .Method<&Canvas::set_overrideSorting>("set_overrideSorting")
        .Method<&Canvas::get_sortingOrder>("get_sortingOrder")
        .Method<&Canvas::set_sortingOrder>("set_sortingOrder")
        .Method<&Canvas::get_sortingLayerID>("get_sortingLayerID")
        .Method<&Canvas::set_sortingLayerID>("set_sortingLayerID")
        .Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial")
        .Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases")
        .Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases")
        .Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", kMethodPrivate)
        .Method<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases");

    // IsRaycastLocationValid is the one method here marked virtual: it fills the slot of
    // ICanvasRaycastFilter, and interface calls are dispatched through virtual methods.
    DefineClass<CanvasGroup>(kEngineAssembly, "VeltoEngine", "CanvasGroup")
        .Parent("VeltoEngine", "Behaviour")
        .Implements("VeltoEngine", "ICanvasRaycastFilter")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&CanvasGroup::get_alpha>("get_alpha")
        .Method<&CanvasGroup::set_alpha>("set_alpha")
        .Method<&CanvasGroup::get_interactable>("get_interactable")
        .Method<&CanvasGroup::set_interactable>("set_interactable")
        .Method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts")
        .Method<&CanvasGroup::set_blocksRaycasts>("set_blocksRaycasts")
        .Method<&CanvasGroup::get_ignoreParentGroups>("get_ignoreParentGroups")
        .Method<&CanvasGroup::IsRaycastLocationValid>("IsRaycastLocationValid", kMethodPublic | kMethodVirtual);

    // SetMaterial is overloaded, so its address alone is ambiguous and the static_casts pick each
    // version. Both are registered under the same managed name and told apart by their parameters.
    // The INTERNAL_CALL_ and Internal functions are private, which keeps scripts away from the raw
    // by-reference and untyped forms.
    DefineClass<CanvasRenderer>(kEngineAssembly, "VeltoEngine", "CanvasRenderer")
        .Parent("VeltoEngine", "Component")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&CanvasRenderer::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", kMethodPrivate)
        .Method<&CanvasRenderer::SetColor>("SetColor")
        .Method<&CanvasRenderer::GetColor>("GetColor")
        .Method<&CanvasRenderer::INTERNAL_CALL_EnableRectClipping>("INTERNAL_CALL_EnableRectClipping", kMethodPrivate)
        .Method<&CanvasRenderer::EnableRectClipping>("EnableRectClipping")
        .Method<&CanvasRenderer::DisableRectClipping>("DisableRectClipping")
        .Method<&CanvasRenderer::set_hasPopInstruction>("set_hasPopInstruction")
        .Method<&CanvasRenderer::get_materialCount>("get_materialCount")
        .Method<&CanvasRenderer::set_materialCount>("set_materialCount")
        .Method<static_cast<void (CanvasRenderer::*)(Material*, int32_t)>(&CanvasRenderer::SetMaterial)>("SetMaterial")
        .Method<static_cast<void (CanvasRenderer::*)(Material*, Texture*)>(&CanvasRenderer::SetMaterial)>("SetMaterial")
        .Method<&CanvasRenderer::set_popMaterialCount>("set_popMaterialCount")
        .Method<&CanvasRenderer::SetPopMaterial>("SetPopMaterial")
        .Method<&CanvasRenderer::SetTexture>("SetTexture")
        .Method<&CanvasRenderer::SetMesh>("SetMesh")
        .Method<&CanvasRenderer::SetVertices>("SetVertices")
        .Method<&CanvasRenderer::Clear>("Clear")
        .Method<&CanvasRenderer::get_cull>("get_cull")
        .Method<&CanvasRenderer::set_cull>("set_cull")
        .Method<&CanvasRenderer::get_absoluteDepth>("get_absoluteDepth")
        .Method<&CanvasRenderer::get_hasMoved>("get_hasMoved")
        .Method<&CanvasRenderer::SplitUIVertexStreamsInternal>("SplitUIVertexStreamsInternal", kMethodPrivate)
        .Method<&CanvasRenderer::SplitIndiciesStreamsInternal>("SplitIndiciesStreamsInternal", kMethodPrivate)
        .Method<&CanvasRenderer::CreateUIVertexStreamInternal>("CreateUIVertexStreamInternal", kMethodPrivate);
}
