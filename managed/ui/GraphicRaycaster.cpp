/*
 * Finds which graphics of one canvas lie under the pointer and appends a hit record for each.
 * CastPointer settles the canvas, the camera and the view test, works out how far a blocking 2D
 * collider lets the ray travel, and then has RaycastGraphics fill m_RaycastResults with candidates
 * in depth order. It walks those candidates, dropping reversed and blocked ones, and writes the
 * rest to the caller's list. RaycastGraphics works through a static list and a static key vector,
 * so two calls must not overlap. The block at the end registers the class with the managed
 * runtime.
 */
#include "managed/ui/GraphicRaycaster.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/engine-api/Screen.h"
#include "managed/ui/Graphic.h"
#include "managed/ui/GraphicIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace VeltoEngine::UI
{
ambrel::List* GraphicRaycaster::s_SortedGraphics = nullptr;

namespace
{
// The largest finite float, so with nothing in the way no ordinary graphic distance reaches it and
// the blocking test drops nothing.
constexpr float kNoBlockingHit = 3.4028235e38f;
// Length of the 2D cast when there is no camera whose clip planes could supply one.
constexpr float kDistanceWithoutCamera = 100.0f;


// Direct view of the list's current backing array, null while it has none. Take it after the last
// add, because growing a list replaces its array.
Graphic** Slots(ambrel::List* list)
{
    VELTO_ASSERT(list != nullptr);
    return list->items != nullptr ? reinterpret_cast<Graphic**>(list->items->Data()) : nullptr;
}
} // namespace

void GraphicRaycaster::Ctor()
{
    RaycasterBase::Ctor();
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = BlockingKind::None;
    // -1 has every bit set, so by default the mask leaves out no layer.
    m_BlockingMask = -1;
    m_RaycastResults = ambrel::NewList(ManagedClassOf<Graphic>());
}

Canvas* GraphicRaycaster::get_canvas()
{
    // Looked up on first use and kept. A failed lookup is not remembered, so each later call tries
    // again until the component is there.
    if (!m_Canvas)
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas ? m_Canvas.Get() : nullptr;
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Canvas* canvas = get_canvas();
    if (canvas != nullptr && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_sortingOrder();
    return kLowestPriority;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Canvas* canvas = get_canvas();
    if (canvas != nullptr && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
        return canvas->get_renderOrder();
    return kLowestPriority;
}

// A null result means that pointer positions are used as plain screen coordinates. That holds for
// overlay canvases and for camera-space canvases whose camera is missing; the remaining mode falls
// back to the main camera instead.
Camera* GraphicRaycaster::get_raycastCamera()
{
    Canvas* canvas = get_canvas();
    if (canvas == nullptr)
        return nullptr;
    const RenderMode mode = canvas->get_renderMode();
    if (mode == RenderMode::ScreenSpaceOverlay)
        return nullptr;
    Camera* world = canvas->get_worldCamera();
    if (mode == RenderMode::ScreenSpaceCamera && !ambrel::IsAlive(world))
        return nullptr;
    return ambrel::IsAlive(world) ? world : Camera::get_main();
}

// Only appends to hits and never clears it, so results that other raycasters have put there stay
// in place.
void GraphicRaycaster::CastPointer(PointerEventRecord* record, ambrel::List* hits)
{
    Canvas* canvas = get_canvas();
    if (canvas == nullptr)
        return;
    Camera* camera = RaycasterBase::get_raycastCamera::Call(this);
    // Folds a dead camera into plain null, so the tests below need only compare pointers.
    if (!ambrel::IsAlive(camera))
        camera = nullptr;
    const Vector2 pointer = record->get_pointerPosition();

    Vector2 viewport;
    // Pixels become 0..1 fractions of the screen: x 960 on a screen 1920 wide gives 0.5.
    if (camera == nullptr)
        viewport = Vector2{pointer.x / float(Screen::get_width()), pointer.y / float(Screen::get_height())};
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(Vector3{pointer.x, pointer.y, 0.0f});
        viewport = Vector2{v.x, v.y};
    }
    // Outside the view (NaN included) nothing is hit.
    if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
        return;

    float hitDistance = kNoBlockingHit;
    Ray ray{};
    if (camera != nullptr)
        ray = camera->ScreenPointToRay(Vector3{pointer.x, pointer.y, 0.0f});

    const bool overlay = canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay;
    // An overlay canvas skips the collider cast altogether, whatever m_BlockingObjects says.
    if (!overlay && m_BlockingObjects != BlockingKind::None)
    {
        const float distance =
            camera != nullptr ? camera->get_farClipPlane() - camera->get_nearClipPlane() : kDistanceWithoutCamera;
        // 3D colliders: this build has no 3D ray cast service, so none block.
        if (m_BlockingObjects == BlockingKind::Colliders2D || m_BlockingObjects == BlockingKind::AllColliders)
        {
            RaycastHit2D hit = Physics2D::Raycast(Vector2{ray.origin.x, ray.origin.y},
                                                  Vector2{ray.direction.x, ray.direction.y}, distance, m_BlockingMask);
            // The fraction is scaled back to a length: clip planes at 1 and 1001 give a distance
            // of 1000, and a hit at fraction 0.25 blocks everything from 250 on.
            if (hit.get_collider() != nullptr)
                hitDistance = hit.get_fraction() * distance;
        }
    }

    // The list is reused, and RaycastGraphics appends, so leftovers of the previous cast must go
    // first.
    ambrel::ListClear(m_RaycastResults);
    RaycastGraphics(canvas, camera, pointer, m_RaycastResults);

    const Vector3 forward{0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < m_RaycastResults->size; ++i)
    {
        auto* graphic = static_cast<Graphic*>(ambrel::ListGet(m_RaycastResults, i));
        GameObject* go = graphic->get_gameObject();
        Transform* t = graphic->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            // The dot product must be strictly positive. Without a camera the reference is +Z, so
            // a graphic turned 180 degrees about Y scores -1 and is dropped, as is one seen
            // exactly edge-on.
            const Vector3 reference = camera == nullptr ? forward : camera->get_transform()->get_rotation() * forward;
            const Vector3 facing = t->get_rotation() * forward;
            if (!(Vector3::Dot(reference, facing) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (camera != nullptr && !overlay)
        {
            // Ray against the graphic's plane: a plane facing +Z at z = 10, met by a ray from the
            // origin along +Z, gives 10 / 1 = 10. A negative result lies behind the ray's start.
            const Vector3 f = t->get_forward();
            const float along = Vector3::Dot(f, ray.direction);
            distance = Vector3::Dot(f, t->get_position() - ray.origin) / along;
            // A ray along the graphic's plane never meets it.
            if (!std::isfinite(distance) || distance < 0.0f)
                continue;
        }
        // A tie goes to the collider: a graphic at exactly the blocking distance is dropped too.
        if (distance >= hitDistance)
            continue;
        RaycastHitInfo hit{};
        hit.m_HitObject = go;
        hit.m_Raycaster = this;
        hit.m_HitDistance = distance;
        // Read before the add, so it equals the hit's own position in the list, counting entries
        // from earlier raycasters.
        hit.m_HitIndex = static_cast<float>(hits->size);
        hit.m_HitDepth = graphic->get_depth();
        hit.m_SortingLayerId = canvas->get_sortingLayerID();
        hit.m_SortingOrder = canvas->get_sortingOrder();
        hit.m_ScreenPosition = pointer;
        HitList::Add(hits, hit);
    }
}

void GraphicRaycaster::RaycastGraphics(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition,
                                       ambrel::List* output)
{
    if (s_SortedGraphics == nullptr)
        s_SortedGraphics = ambrel::NewList(ManagedClassOf<Graphic>());
    ambrel::List* sorted = s_SortedGraphics;
    UniqueIndexedList* graphics = CanvasGraphicIndex::GetGraphics(canvas);
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
    {
        auto* graphic = static_cast<Graphic*>(graphics->get_Item(i));
        // Two plain checks come first, so that skipped graphics never reach the rectangle test or
        // the virtual filter call.
        if (graphic->get_depth() == -1 || !graphic->m_RaycastTarget)
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition,
                                                                eventCamera))
            continue;
        if (ambrel::CallVirtual<&Graphic::AcceptsRaycast>(graphic, pointerPosition, eventCamera))
            ambrel::ListAdd(sorted, graphic);
    }
    // Each depth is an engine call: read once, sort (depth, position) keys.
    // Plain numbers only, so a native vector may hold them.
    static std::vector<std::pair<int32_t, int32_t>> keys;
    keys.clear();
    Graphic** begin = Slots(sorted);
    for (int32_t i = 0; i < sorted->size; ++i)
        keys.emplace_back(begin[i]->get_depth(), i);
    // Highest depth first, and the stable sort keeps registration order among equals: depths 3, 7,
    // 3 at positions 0, 1, 2 come out as positions 1, 0, 2.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& key : keys)
        ambrel::ListAdd(output, begin[key.second]);
    // Emptied for the next call, which would otherwise add to these graphics, and so that the
    // static list does not keep them referenced.
    ambrel::ListClear(sorted);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIGraphicRaycaster)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using R = GraphicRaycaster;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kUIAssembly, ns, "BlockingKind");
    // Each FieldAttribute belongs to the Field before it, so the order within this chain matters.
    DefineClass<R>(kUIAssembly, ns, "GraphicRaycaster")
        .Parent(ns, "RaycasterBase")
        .Field("m_IgnoreReversedGraphics", &R::m_IgnoreReversedGraphics, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "ignoreReversedGraphics"
        .Field("m_BlockingObjects", &R::m_BlockingObjects, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "blockingObjects"
        .Field("m_BlockingMask", &R::m_BlockingMask, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Canvas", &R::m_Canvas, kFieldPrivate | kFieldNotSerialized)
        .Field("m_RaycastResults", &R::m_RaycastResults, kFieldPrivate | kFieldNotSerialized)
        .StaticField("s_SortedGraphics", &R::s_SortedGraphics, kFieldPrivate | kFieldStatic)
        .Method<&R::Ctor>(".ctor")
        .Method<&R::get_ignoreReversedGraphics>("get_ignoreReversedGraphics")
        .Method<&R::set_ignoreReversedGraphics>("set_ignoreReversedGraphics")
        .Method<&R::get_blockingObjects>("get_blockingObjects")
        .Method<&R::set_blockingObjects>("set_blockingObjects")
        .Method<&R::get_canvas>("get_canvas")
        .Method<&R::get_sortOrderPriority>("get_sortOrderPriority", kVirtual)
        .Method<&R::get_renderOrderPriority>("get_renderOrderPriority", kVirtual)
        .Method<&R::get_raycastCamera>("get_raycastCamera", kVirtual)
        .Method<&R::CastPointer>("CastPointer", kVirtual)
        .Method<&R::RaycastGraphics>("RaycastGraphics");
}
