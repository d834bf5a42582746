/*
 * Turns changes to a UI element into deferred drawing work. Setters, hierarchy hooks and animation
 * set dirty marks, which queue the element in CanvasRebuildRegistry or LayoutRebuildTask; Rebuild
 * later puts the mesh and material on the CanvasRenderer. Steps a subclass may replace are called
 * through CallVirtual, so an override takes part even when base code makes the call. The static
 * mesh and vertex helper are scratch space common to all graphics, so one fill has to reach its
 * renderer before the next begins. The enable, disable and reparenting hooks keep
 * CanvasGraphicIndex in step with the cached canvas.
 */
#include "managed/ui/Graphic.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/GraphicIndex.h"
#include "managed/ui/LayoutRebuild.h"

namespace VeltoEngine::UI
{
Ref<Material> Graphic::s_DefaultMaterial = nullptr;
Ref<Texture2D> Graphic::s_WhiteTexture = nullptr;
Ref<Mesh> Graphic::s_SharedMesh = nullptr;
VertexHelper* Graphic::s_SharedVertexHelper = nullptr;

namespace
{
// The name and parameter count must match an entry in the class table at the end. The count
// matters: "FadeColor" is registered twice there, with four and with five parameters.
const ambrel::Method* GraphicMethod(const char* name, size_t parameterCount)
{
    return DeclaredMethod(ManagedClassOf<Graphic>(), name, parameterCount);
}

// Borrows a component list that the caller hands back through GiveComponents. The pool is looked
// up on the first call and kept in the static.
ambrel::List* TakeComponents()
{
    static ReusePool* const pool = SharedListPool::PoolFor(ManagedClassOf<Component>());
    return static_cast<ambrel::List*>(pool->Take());
}

void GiveComponents(ambrel::List* list)
{
    SharedListPool::Give(list);
}

// The components of go that implement kind, in component order.
void CollectImplementing(Component* on, ambrel::Class* kind, ambrel::List* into)
{
    // Whatever the caller's list held is dropped, so it ends up with this call's matches alone.
    ambrel::ListClear(into);
    // A second borrowed list holds the unfiltered components, so that appending matches does not
    // disturb the list being walked.
    ambrel::List* all = TakeComponents();
    on->GetComponents<Component>(all);
    for (int32_t i = 0; i < all->size; ++i)
    {
        Object* c = ambrel::ListGet(all, i);
        if (c != nullptr && ambrel::IsSubclassOf(c->klass, kind))
            ambrel::ListAdd(into, c);
    }
    GiveComponents(all);
}

// No listeners is the normal case and returns at once. An exception from a listener is caught by
// the invoke and raised again here, so it reaches whoever made the mark; by then the dirty flag
// and the queueing are already done.
void Notify(ambrel::Delegate* listeners)
{
    if (listeners == nullptr)
        return;
    Object* exception = nullptr;
    ambrel::InvokeDelegate(listeners, nullptr, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// Exact comparison without tolerance: 0.5 and 0.5000001 count as different colours, and a NaN
// channel makes a colour differ even from itself.
bool SameColor(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

// ---- the neighbours' interfaces -------------------------------------------------------------------
// ---- Graphic -----------------------------------------------------------------------------------------
void Graphic::Ctor()
{
    UIComponentBase::Ctor();
    m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_RaycastTarget = true;
    // With this default, ApplyGeometry fills the engine mesh first and modifiers edit that mesh. A
    // subclass that clears the flag has its modifiers edit the vertex helper instead.
    m_UseLegacyMeshPath = true;
    m_ColorTweens = TweenDriver::NewColor();
    m_ColorTweens->Attach(this);
}

Mesh* Graphic::SharedMesh()
{
    if (!s_SharedMesh)
    {
        s_SharedMesh = New<Mesh>();
        s_SharedMesh->set_name(ambrel::NewString(kSharedMeshName));
        s_SharedMesh->set_hideFlags(HideFlags::HideAndDontSave);
    }
    return s_SharedMesh;
}

VertexHelper* Graphic::SharedVertexHelper()
{
    if (s_SharedVertexHelper == nullptr)
        s_SharedVertexHelper = New<VertexHelper>();
    return s_SharedVertexHelper;
}

// Setting the same colour again queues nothing. A new one marks the vertices alone, because
// OnPopulateMesh writes the colour into each vertex; layout and material do not depend on it.
void Graphic::set_color(Color value)
{
    if (SameColor(m_Color, value))
        return;
    m_Color = value;
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
}

int32_t Graphic::get_depth()
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    return renderer->get_absoluteDepth();
}

RectTransform* Graphic::get_rectTransform()
{
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    if (!m_CanvasRenderer)
        m_CanvasRenderer = GetComponent<CanvasRenderer>();
    // A reference that tests false is returned as plain nullptr, which FadeColorChannels,
    // ApplyTweenColor and OnDisable check for.
    return m_CanvasRenderer ? m_CanvasRenderer.Get() : nullptr;
}

// While no canvas has been found, each call searches the parents again; once one is cached, only
// the hooks refresh it.
Canvas* Graphic::get_canvas()
{
    if (!m_Canvas)
        FindCanvas();
    return m_Canvas ? m_Canvas.Get() : nullptr;
}

void Graphic::FindCanvas()
{
    // A component not bound to its object yet (while a scene is built) has no canvas.
    GameObject* go = get_gameObject();
    if (go == nullptr)
        return;
    ambrel::List* canvases = SharedListPool::Take(ManagedClassOf<Canvas>());
    go->GetComponentsInParent<Canvas>(false, canvases);
    for (int32_t i = 0; i < canvases->size; ++i)
    {
        Ref<Canvas> c = static_cast<Canvas*>(ambrel::ListGet(canvases, i));
        // The first active and enabled canvas in list order wins: if the first of three is
        // disabled, the second is cached. With no match m_Canvas is not written, so the earlier
        // value stays.
        if (c && c->get_isActiveAndEnabled())
        {
            m_Canvas = c;
            break;
        }
    }
    SharedListPool::Give(canvases);
}

// Unlike MarkLayoutDirty this does not ask IsOperational and tells no listeners, so OnDisable and
// OnBeforeTransformParentChanged can request a layout whatever the element's state.
void Graphic::QueueLayout()
{
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

// ---- dirty marks -------------------------------------------------------------------------------------
void Graphic::MarkAllDirty()
{
    ambrel::CallVirtual<&Graphic::MarkLayoutDirty>(this);
    ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}

// A mark on an element that is not operational is dropped. This holds for all three marks, and
// OnEnable makes up for it by marking everything again.
void Graphic::MarkLayoutDirty()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    QueueLayout();
    Notify(m_OnLayoutDirty);
}

void Graphic::MarkVerticesDirty()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    // Flag and registration belong together: the registry gets Rebuild called, and Rebuild looks
    // at the flag to decide what to redo. Listeners run last, when both are in place.
    m_VerticesDirty = true;
    CanvasRebuildRegistry::RegisterForGraphic(this);
    Notify(m_OnVerticesDirty);
}

void Graphic::MarkMaterialDirty()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::RegisterForGraphic(this);
    Notify(m_OnMaterialDirty);
}

void Graphic::add_layoutDirty(ambrel::Delegate* action)
{
    // The combined delegate is a result, not a change in place, so it has to be stored back; the
    // same goes for the other add and remove methods.
    m_OnLayoutDirty = ambrel::CombineDelegates(m_OnLayoutDirty, action);
}
void Graphic::remove_layoutDirty(ambrel::Delegate* action)
{
    m_OnLayoutDirty = ambrel::RemoveDelegate(m_OnLayoutDirty, action);
}
void Graphic::add_verticesDirty(ambrel::Delegate* action)
{
    m_OnVerticesDirty = ambrel::CombineDelegates(m_OnVerticesDirty, action);
}
void Graphic::remove_verticesDirty(ambrel::Delegate* action)
{
    m_OnVerticesDirty = ambrel::RemoveDelegate(m_OnVerticesDirty, action);
}
void Graphic::add_materialDirty(ambrel::Delegate* action)
{
    m_OnMaterialDirty = ambrel::CombineDelegates(m_OnMaterialDirty, action);
}
void Graphic::remove_materialDirty(ambrel::Delegate* action)
{
    m_OnMaterialDirty = ambrel::RemoveDelegate(m_OnMaterialDirty, action);
}

// ---- materials and textures --------------------------------------------------------------------------
Material* Graphic::get_defaultMaterial()
{
    if (!s_DefaultMaterial)
        s_DefaultMaterial = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultMaterial;
}

Material* Graphic::get_material()
{
    // The fallback is a virtual call, so a subclass can supply its own default without storing a
    // material.
    return m_Material ? m_Material.Get() : ambrel::CallVirtual<&Graphic::get_defaultMaterial>(this);
}

void Graphic::set_material(Material* value)
{
    // Compares with the stored material, not with what get_material returns. Assigning the default
    // material to a graphic that stores none therefore still stores it and marks the material
    // dirty.
    if (m_Material == value)
        return;
    m_Material = value;
    ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(this);
}

// Passes the material through the filters on this object in component order, each receiving the
// previous one's result: with filters A then B the outcome is B(A(material)). Without filters it
// is get_material unchanged.
Material* Graphic::get_materialForRendering()
{
    ambrel::List* filters = TakeComponents();
    CollectImplementing(this, ManagedClassOf<IMaterialFilter>(), filters);
    Material* current = ambrel::CallVirtual<&Graphic::get_material>(this);
    for (int32_t i = 0; i < filters->size; ++i)
        current = IMaterialFilter::GetModifiedMaterial::Call(ambrel::ListGet(filters, i), current);
    GiveComponents(filters);
    return current;
}

// Filled by the first OnEnable of any graphic and null until then. Subclasses with a texture of
// their own override this.
Texture* Graphic::get_mainTexture()
{
    return s_WhiteTexture;
}

// ---- the rebuild ---------------------------------------------------------------------------------------
void Graphic::Rebuild(CanvasRebuildStage stage)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // A culled element returns with both dirty flags still set, so the pending work is kept for a
    // later call.
    if (renderer->get_cull())
        return;
    // Only the BeforeRender stage does work here; calls for other stages leave the flags alone.
    if (stage != CanvasRebuildStage::BeforeRender)
        return;
    // Geometry first: a refused mesh leaves the material for a later pass.
    if (m_VerticesDirty)
    {
        // The flag is cleared after the call, so an exception from ApplyGeometry leaves the
        // vertices marked and skips the material step below.
        ambrel::CallVirtual<&Graphic::ApplyGeometry>(this);
        m_VerticesDirty = false;
    }
    if (m_MaterialDirty)
    {
        ambrel::CallVirtual<&Graphic::ApplyMaterial>(this);
        m_MaterialDirty = false;
    }
}

// Fills the renderer's single material slot. The count is set before slot 0 is written, and the
// texture is passed separately from the filtered material.
void Graphic::ApplyMaterial()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    renderer->set_materialCount(1);
    renderer->SetMaterial(ambrel::CallVirtual<&Graphic::get_materialForRendering>(this), 0);
    renderer->SetTexture(ambrel::CallVirtual<&Graphic::get_mainTexture>(this));
}

void Graphic::ApplyGeometry()
{
    Ref<RectTransform> rect = get_rectTransform();
    // Zero size is valid, negative size is not: a 0 by 20 rect still gets its four vertices, while
    // a width of -1 gives an empty mesh. The modifiers run in either case and must cope with
    // having no vertices.
    const bool valid = rect && rect->get_rect().width >= 0.0f && rect->get_rect().height >= 0.0f;
    Mesh* mesh = SharedMesh();
    VertexHelper* vh = SharedVertexHelper();
    // Taken before the try block, so the handler has a list to give back wherever the exception
    // starts.
    ambrel::List* modifiers = TakeComponents();
    try
    {
        CollectImplementing(this, ManagedClassOf<IMeshModifier>(), modifiers);
        // The two paths differ in what the modifiers edit. Here the mesh is written first and each
        // modifier changes it in turn; in the other branch they change the vertex helper.
        if (m_UseLegacyMeshPath)
        {
            if (valid)
                ambrel::CallVirtual<&Graphic::OnPopulateEngineMesh>(this, mesh);
            else
                mesh->Clear();
            for (int32_t i = 0; i < modifiers->size; ++i)
                IMeshModifier::ModifyEngineMesh::Call(ambrel::ListGet(modifiers, i), mesh);
        }
        else
        {
            if (valid)
                ambrel::CallVirtual<&Graphic::OnPopulateMesh>(this, vh);
            else
                vh->Clear();
            for (int32_t i = 0; i < modifiers->size; ++i)
                IMeshModifier::ModifyMesh::Call(ambrel::ListGet(modifiers, i), vh);
            // Written once, after the last modifier; writing earlier would lose their edits to the
            // helper.
            vh->WriteToMesh(mesh);
        }
    }
    catch (...)
    {
        // The list goes back to the pool before the exception travels on. SetMesh is not reached,
        // so the renderer is not handed a half-built mesh.
        GiveComponents(modifiers);
        throw;
    }
    GiveComponents(modifiers);
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    renderer->SetMesh(mesh);
}

void Graphic::LegacyFillVertices(ambrel::List*) {}

// Bridges the legacy path to OnPopulateMesh, so a subclass that overrides only OnPopulateMesh
// draws the same on both paths.
void Graphic::OnPopulateEngineMesh(Mesh* mesh)
{
    VertexHelper* vh = SharedVertexHelper();
    ambrel::CallVirtual<&Graphic::OnPopulateMesh>(this, vh);
    vh->WriteToMesh(mesh);
}

// Emits one quad over the snapped rect with the full 0 to 1 texture range.
void Graphic::OnPopulateMesh(VertexHelper* vh)
{
    const Rect r = SnappedRect();
    const Color32 c = Color32::op_Implicit(m_Color);
    // A rect with x -50, y -10, width 100 and height 20 gives corners from (-50, -10) to (50, 10).
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // The helper is shared, so it may still hold the vertices of the graphic filled before this
    // one.
    vh->Clear();
    vh->AddVertex(Vector3{x0, y0, 0.0f}, c, Vector2{0.0f, 0.0f});
    vh->AddVertex(Vector3{x0, y1, 0.0f}, c, Vector2{0.0f, 1.0f});
    vh->AddVertex(Vector3{x1, y1, 0.0f}, c, Vector2{1.0f, 1.0f});
    vh->AddVertex(Vector3{x1, y0, 0.0f}, c, Vector2{1.0f, 0.0f});
    // Vertices 0 to 3 run bottom-left, top-left, top-right, bottom-right. Both triangles share the
    // diagonal from 0 to 2 and turn the same way, clockwise with y pointing up; changing the
    // vertex order means changing these indices too.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// Raises a null reference when there is no rect transform. The rect is adjusted to pixels only
// under a pixel-perfect canvas; otherwise, or without a canvas, it is the plain rect.
Rect Graphic::SnappedRect()
{
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        RaiseNullReference();
    Canvas* canvas = get_canvas();
    if (canvas != nullptr && canvas->get_pixelPerfect())
        return RectTransformUtility::PixelAdjustRect(rect, canvas);
    return rect->get_rect();
}

// The same choice as SnappedRect for a single point: it comes back unchanged unless the canvas is
// pixel perfect.
Vector2 Graphic::SnapPoint(Vector2 point)
{
    Canvas* canvas = get_canvas();
    if (canvas == nullptr || !canvas->get_pixelPerfect())
        return point;
    Vector2 out{};
    RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(point, get_transform(), canvas, out);
    return out;
}

// ---- raycasts ------------------------------------------------------------------------------------------
bool Graphic::AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera)
{
    // A disabled or inactive graphic refuses before any filter is asked.
    if (!get_isActiveAndEnabled())
        return false;
    ambrel::List* components = TakeComponents();
    ambrel::Class* filterKind = ManagedClassOf<IRaycastFilter>();
    bool ignoreGroups = false;
    bool valid = true;
    try
    {
        // Climbs from this object to the root, asking each raycast filter on the way, and stops at
        // the first refusal. If no filter refuses, the point is accepted.
        for (Transform* t = get_transform(); t != nullptr && valid; t = t->get_parent())
        {
            t->GetComponents<Component>(components);
            for (int32_t i = 0; i < components->size && valid; ++i)
            {
                Object* c = ambrel::ListGet(components, i);
                if (c == nullptr || !ambrel::IsSubclassOf(c->klass, filterKind))
                    continue;
                // Suppose a group on this object ignores its parents and another sits on the
                // parent. The first sets the flag and is still asked below; the second is skipped.
                // Filters that are not canvas groups are asked at every level regardless.
                if (auto* group = As<CanvasGroup>(c))
                {
                    // Past a group that ignores its parents, the groups above do not count.
                    if (ignoreGroups)
                        continue;
                    // Reached only while the flag is false, so once set it stays set for the rest
                    // of the climb.
                    ignoreGroups = group->get_ignoreParentGroups();
                }
                valid = IRaycastFilter::IsRaycastLocationValid::Call(c, screenPoint, eventCamera);
            }
        }
    }
    catch (...)
    {
        GiveComponents(components);
        throw;
    }
    GiveComponents(components);
    return valid;
}

// ---- fades ----------------------------------------------------------------------------------------------
void Graphic::FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    FadeColorChannels(target, duration, ignoreTimeScale, useAlpha, true);
}

// Starts a tween on the renderer's colour, for RGB, alpha or both. It does nothing without a
// renderer or with both channel switches off.
void Graphic::FadeColorChannels(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr || (!useRGB && !useAlpha))
        return;
    // Starting from the colour now on the renderer lets a fade begun during another carry on from
    // what is shown, without a jump.
    const Color current = renderer->GetColor();
    // All four channels are compared, even for a fade of alpha alone. FadeAlpha to 1 on a white,
    // opaque renderer compares (1, 1, 1, 1) with (0, 0, 0, 1) and so still starts a tween.
    if (SameColor(current, target))
        return;
    ColorTweenSpec tween{};
    tween.m_StartColor = current;
    tween.m_TargetColor = target;
    tween.m_Duration = duration;
    tween.m_UseUnscaledTime = ignoreTimeScale;
    // Neither channel switch being set was ruled out above, so the last case can only mean alpha
    // alone.
    tween.m_Channels = useRGB && useAlpha ? ColorTweenChannels::All
                       : useRGB           ? ColorTweenChannels::RGB
                                          : ColorTweenChannels::Alpha;
    // Looked up once for all graphics. The string is the registered name of ApplyTweenColor, so
    // renaming that entry in the class table breaks this lookup.
    static const ambrel::Method* const receiver = GraphicMethod("ApplyTweenColor", 1);
    tween.AddReceiver(Events::NewEventAction(Events::EventActionClass({ambrel::ClassOf<Color>()}), this, receiver));
    m_ColorTweens->Start(tween);
}

void Graphic::FadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // The black is only a carrier for the alpha value: FadeAlpha(0.25) passes the target (0, 0, 0,
    // 0.25) with RGB switched off.
    FadeColorChannels(BlackWithAlpha(alpha), duration, ignoreTimeScale, true, false);
}

// Writes to the renderer and leaves m_Color and the dirty flags alone, so a fade refills no mesh.
// The renderer is looked up and checked for each value, since it may go away while the tween runs.
void Graphic::ApplyTweenColor(Color value)
{
    if (CanvasRenderer* renderer = get_canvasRenderer())
        renderer->SetColor(value);
}

// ---- hooks -----------------------------------------------------------------------------------------------
void Graphic::OnEnable()
{
    UIComponentBase::OnEnable();
    // Searched afresh instead of relying on the cache, which may date from before the element was
    // disabled. It must come before Register, which files the graphic under the cached canvas.
    FindCanvas();
    CanvasGraphicIndex::Register(get_canvas(), this);
    if (!s_WhiteTexture)
        s_WhiteTexture = Texture2D::get_whiteTexture();
    // OnDisable cleared the renderer and marks made while disabled were dropped, so everything is
    // redone.
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

void Graphic::OnDisable()
{
    // Undoes OnEnable: the graphic leaves its canvas's set, then the rebuild queue, and then the
    // renderer is cleared so that nothing stays on screen.
    CanvasGraphicIndex::Unregister(get_canvas(), this);
    CanvasRebuildRegistry::Unregister(this);
    if (CanvasRenderer* renderer = get_canvasRenderer())
        renderer->Clear();
    // Goes directly to the layout queue, so the surrounding layout can react to the element
    // leaving without layout listeners being told.
    QueueLayout();
    UIComponentBase::OnDisable();
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // A size change made by the layout pass itself needs new vertices but must not ask for layout
    // again from inside that pass. Any other size change marks both.
    if (CanvasRebuildRegistry::IsLayoutRebuilding())
        ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
    else
    {
        ambrel::CallVirtual<&Graphic::MarkVerticesDirty>(this);
        ambrel::CallVirtual<&Graphic::MarkLayoutDirty>(this);
    }
}

// Runs while the old parent is still in place, so the graphic leaves the old canvas's set and the
// layout request is made from the old position.
void Graphic::OnBeforeTransformParentChanged()
{
    CanvasGraphicIndex::Unregister(get_canvas(), this);
    QueueLayout();
}

void Graphic::OnTransformParentChanged()
{
    UIComponentBase::OnTransformParentChanged();
    // An element that is not operational stays unregistered here; OnEnable finds its canvas and
    // registers it later.
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    FindCanvas();
    CanvasGraphicIndex::Register(get_canvas(), this);
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

// The hook does not say which properties the animation wrote, and such writes need not pass
// through the setters, so everything is marked.
void Graphic::OnDidApplyAnimationProperties()
{
    ambrel::CallVirtual<&Graphic::MarkAllDirty>(this);
}

void Graphic::OnCanvasHierarchyChanged()
{
    // The old canvas is kept in a local because FindCanvas overwrites the cache, and it is needed
    // to unregister. When the search finds no canvas the cache is unchanged, so the registration
    // stays too.
    Ref<Canvas> before = m_Canvas;
    FindCanvas();
    if (before != m_Canvas)
    {
        CanvasGraphicIndex::Unregister(before, this);
        CanvasGraphicIndex::Register(get_canvas(), this);
    }
}

} // namespace VeltoEngine::UI

// Publishes the classes to the managed runtime under their string names.
AMBREL_CLASSES(VeltoUIGraphic)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using G = Graphic;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Fields with these flags are left out of serialization, so lookups, marks and Ctor have to
    // fill them again.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineInterface(kUIAssembly, ns, "IMeshModifier")
        .Abstract<IMeshModifier::ModifyEngineMesh>()
        .Abstract<IMeshModifier::ModifyMesh>();
    DefineInterface(kUIAssembly, ns, "IMaterialFilter").Abstract<IMaterialFilter::GetModifiedMaterial>();
    // Only material, colour and raycast target carry SerializeField. ApplyTweenColor has to keep
    // its name and single parameter, because FadeColorChannels finds it by both.
    DefineClass<G>(kUIAssembly, ns, "Graphic")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "ICanvasRebuildTarget")
        .Field("m_Material", &G::m_Material, kFieldFamily)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_Mat"
        .Field("m_Color", &G::m_Color, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_RaycastTarget", &G::m_RaycastTarget, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_RectTransform", &G::m_RectTransform, kRunTime)
        .Field("m_CanvasRenderer", &G::m_CanvasRenderer, kRunTime)
        .Field("m_Canvas", &G::m_Canvas, kRunTime)
        .Field("m_VerticesDirty", &G::m_VerticesDirty, kRunTime)
        .Field("m_MaterialDirty", &G::m_MaterialDirty, kRunTime)
        .Field("m_OnLayoutDirty", &G::m_OnLayoutDirty, kRunTime)
        .Field("m_OnVerticesDirty", &G::m_OnVerticesDirty, kRunTime)
        .Field("m_OnMaterialDirty", &G::m_OnMaterialDirty, kRunTime)
        .Field("m_ColorTweens", &G::m_ColorTweens, kRunTime)
        .Field("m_UseLegacyMeshPath", &G::m_UseLegacyMeshPath, kFieldFamily | kFieldNotSerialized)
        .StaticField("s_DefaultMaterial", &G::s_DefaultMaterial, kFieldPrivate | kFieldStatic)
        .StaticField("s_WhiteTexture", &G::s_WhiteTexture, kFieldFamily | kFieldStatic)
        .StaticField("s_SharedMesh", &G::s_SharedMesh, kFieldPrivate | kFieldStatic)
        .StaticField("s_SharedVertexHelper", &G::s_SharedVertexHelper, kFieldPrivate | kFieldStatic)
        .Method<&G::Ctor>(".ctor", kMethodFamily)
        .Method<&G::get_color>("get_color", kVirtual)
        .Method<&G::set_color>("set_color", kVirtual)
        .Method<&G::get_raycastTarget>("get_raycastTarget", kVirtual)
        .Method<&G::set_raycastTarget>("set_raycastTarget", kVirtual)
        .Method<&G::get_depth>("get_depth")
        .Method<&G::get_rectTransform>("get_rectTransform")
        .Method<&G::get_canvasRenderer>("get_canvasRenderer")
        .Method<&G::get_canvas>("get_canvas")
        .Method<&G::MarkAllDirty>("MarkAllDirty", kVirtual)
        .Method<&G::MarkLayoutDirty>("MarkLayoutDirty", kVirtual)
        .Method<&G::MarkVerticesDirty>("MarkVerticesDirty", kVirtual)
        .Method<&G::MarkMaterialDirty>("MarkMaterialDirty", kVirtual)
        .Method<&G::get_defaultMaterial>("get_defaultMaterial", kVirtual)
        .Method<&G::get_material>("get_material", kVirtual)
        .Method<&G::set_material>("set_material", kVirtual)
        .Method<&G::get_materialForRendering>("get_materialForRendering", kVirtual)
        .Method<&G::get_mainTexture>("get_mainTexture", kVirtual)
        .Method<&G::Rebuild>("Rebuild", kVirtual)
        .Method<&G::OnLayoutRebuilt>("OnLayoutRebuilt", kVirtual)
        .Method<&G::OnGraphicRebuilt>("OnGraphicRebuilt", kVirtual)
        .Method<&G::ApplyMaterial>("ApplyMaterial", kMethodFamily | kMethodVirtual)
        .Method<&G::ApplyGeometry>("ApplyGeometry", kMethodFamily | kMethodVirtual)
        .Method<&G::LegacyFillVertices>("LegacyFillVertices", kMethodFamily | kMethodVirtual)
        .Method<&G::OnPopulateEngineMesh>("OnPopulateEngineMesh", kMethodFamily | kMethodVirtual)
        .Method<&G::OnPopulateMesh>("OnPopulateMesh", kMethodFamily | kMethodVirtual)
        .Method<&G::FitToContent>("FitToContent", kVirtual)
        .Method<&G::AcceptsRaycast>("AcceptsRaycast", kVirtual)
        .Method<&G::GetTransform>("GetTransform")
        .Method<&G::IsDestroyed>("IsDestroyed")
        .Method<&G::add_layoutDirty>("add_layoutDirty")
        .Method<&G::remove_layoutDirty>("remove_layoutDirty")
        .Method<&G::add_verticesDirty>("add_verticesDirty")
        .Method<&G::remove_verticesDirty>("remove_verticesDirty")
        .Method<&G::add_materialDirty>("add_materialDirty")
        .Method<&G::remove_materialDirty>("remove_materialDirty")
        .Method<&G::SnappedRect>("SnappedRect")
        .Method<&G::SnapPoint>("SnapPoint")
        .Method<&G::FadeColor>("FadeColor")
        .Method<&G::FadeColorChannels>("FadeColor")
        .Method<&G::FadeAlpha>("FadeAlpha")
        .Method<&G::BlackWithAlpha>("BlackWithAlpha", kMethodPrivate | kMethodStatic)
        .Method<&G::ApplyTweenColor>("ApplyTweenColor", kMethodPrivate)
        .Method<&G::OnEnable>("OnEnable", kVirtual)
        .Method<&G::OnDisable>("OnDisable", kVirtual)
        .Method<&G::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual)
        .Method<&G::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kVirtual)
        .Method<&G::OnTransformParentChanged>("OnTransformParentChanged", kVirtual)
        .Method<&G::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual)
        .Method<&G::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
}
