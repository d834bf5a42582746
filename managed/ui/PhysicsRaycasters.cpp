/*
 * Turns a pointer position into hits on 3D or 2D colliders. Both casters shoot a ray from the
 * camera through the pointer, limited to the layers in get_effectiveLayerMask, and append one
 * RaycastHitInfo per hit to the caller's list. The camera is fetched through the virtual
 * get_raycastCamera, so a subclass can supply another. The 3D caster sorts its hits by distance;
 * the 2D one keeps the order it receives and adds the sprite's sorting values.
 */
#include "managed/ui/PhysicsRaycasters.h"

#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Physics.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/engine-api/Sprites.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VeltoEngine::UI
{
void PhysicsRaycaster::Ctor()
{
    UIComponentBase::Ctor();
    // All 32 bits set: no layer is excluded until a mask is chosen.
    m_EventLayerMask = -1;
}

Camera* PhysicsRaycaster::get_raycastCamera()
{
    // The main camera is returned without being cached, so a camera added to this object later, or
    // a change of main camera, takes effect on the next call.
    if (!m_CachedCamera)
        m_CachedCamera = GetComponent<Camera>();
    return m_CachedCamera ? m_CachedCamera.Get() : Camera::get_main();
}

int32_t PhysicsRaycaster::get_cameraDepth()
{
    Camera* camera = RaycasterBase::get_raycastCamera::Call(this);
    if (!ambrel::IsAlive(camera))
        return kNoCameraDepth;
    // Truncation; a depth outside the integers (or NaN) must not be cast.
    const float depth = camera->get_depth();
    if (std::isnan(depth))
        return 0;
    // A float cannot hold 2147483647; the literal becomes 2147483648, so every value below it that
    // gets past these tests fits an int32_t.
    if (depth >= 2147483647.0f)
        return 2147483647;
    if (depth <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(depth);
}

int32_t PhysicsRaycaster::get_effectiveLayerMask()
{
    Camera* camera = RaycasterBase::get_raycastCamera::Call(this);
    // A layer must be in both masks: culling mask 0b0111 with event mask 0b0101 gives 0b0101, so
    // layers the camera does not draw are not hit. Without a live camera the result is -1, all
    // layers.
    return ambrel::IsAlive(camera) ? (camera->get_cullingMask() & m_EventLayerMask) : -1;
}

void PhysicsRaycaster::CastPointer(PointerEventRecord* record, ambrel::List* hits)
{
    Camera* camera = RaycasterBase::get_raycastCamera::Call(this);
    if (!ambrel::IsAlive(camera))
        return;
    const Vector2 pointer = record->get_pointerPosition();
    const Ray ray = camera->ScreenPointToRay(Vector3{pointer.x, pointer.y, 0.0f});
    // The reach is the depth between the clip planes: far 1000 and near 0.5 give 999.5.
    const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    ambrel::ArrayOf<RaycastHit>* found =
        Physics::RaycastAll(ray, length, get_effectiveLayerMask(), QueryTriggerInteraction::UseGlobal);
    if (found == nullptr)
        return;
    // Nearest first; the scene reports its hits unsorted.
    std::vector<RaycastHit> sorted(found->begin(), found->end());
    // Stable, so hits at equal distance keep the order they were reported in. The array from
    // RaycastAll itself is not reordered.
    if (sorted.size() > 1)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (RaycastHit& hit : sorted)
    {
        RaycastHitInfo info{};
        info.m_HitObject = hit.get_collider()->get_gameObject();
        info.m_Raycaster = this;
        info.m_HitDistance = hit.get_distance();
        // The size before adding, so numbering continues when the list already has entries: with 4
        // in it, two new hits get 4 and 5.
        info.m_HitIndex = static_cast<float>(hits->size);
        info.m_SortingLayerId = 0;
        info.m_SortingOrder = 0;
        info.m_WorldPosition = hit.get_point();
        info.m_WorldNormal = hit.get_normal();
        info.m_ScreenPosition = pointer;
        HitList::Add(hits, info);
    }
}

void Physics2DRaycaster::CastPointer(PointerEventRecord* record, ambrel::List* hits)
{
    Camera* camera = RaycasterBase::get_raycastCamera::Call(this);
    if (!ambrel::IsAlive(camera))
        return;
    const Vector2 pointer = record->get_pointerPosition();
    const Ray ray = camera->ScreenPointToRay(Vector3{pointer.x, pointer.y, 0.0f});
    const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
    // The z parts are dropped. A camera looking straight along z with parallel rays gives the
    // direction (0, 0), so the origin alone places the query.
    Vector2 origin{ray.origin.x, ray.origin.y};
    Vector2 direction{ray.direction.x, ray.direction.y};
    ambrel::ArrayOf<RaycastHit2D>* found = Physics2D::INTERNAL_CALL_RaycastAll(
        origin, direction, length, get_effectiveLayerMask(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::infinity());
    if (found == nullptr)
        return;
    const Vector3 eye = camera->get_transform()->get_position();
    for (RaycastHit2D& hit : *found)
    {
        GameObject* go = hit.get_collider()->get_gameObject();
        SpriteRenderer* sprite = go->GetComponent<SpriteRenderer>();
        RaycastHitInfo info{};
        info.m_HitObject = go;
        info.m_Raycaster = this;
        // Measured from the camera to the hit object's transform position, not to the hit point as
        // the planar query knows no z there. A camera at (0, 0, -10) and an object at (3, 0, -6)
        // give 5.
        info.m_HitDistance = Vector3::Distance(eye, hit.get_transform()->get_position());
        info.m_HitIndex = static_cast<float>(hits->size);
        info.m_SortingLayerId = sprite != nullptr ? sprite->get_sortingLayerID() : 0;
        info.m_SortingOrder = sprite != nullptr ? sprite->get_sortingOrder() : 0;
        info.m_WorldPosition = Vector3{hit.get_point().x, hit.get_point().y, 0.0f};
        info.m_WorldNormal = Vector3{hit.get_normal().x, hit.get_normal().y, 0.0f};
        info.m_ScreenPosition = pointer;
        HitList::Add(hits, info);
    }
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIPhysicsRaycasters)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using P = PhysicsRaycaster;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<P>(kUIAssembly, ns, "PhysicsRaycaster")
        .Parent(ns, "RaycasterBase")
        .Field("m_CachedCamera", &P::m_CachedCamera, kFieldPrivate | kFieldNotSerialized)
        .Field("m_EventLayerMask", &P::m_EventLayerMask, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&P::Ctor>(".ctor")
        .Method<&P::get_raycastCamera>("get_raycastCamera", kVirtual)
        .Method<&P::get_cameraDepth>("get_cameraDepth", kVirtual)
        .Method<&P::get_eventLayerMask>("get_eventLayerMask")
        .Method<&P::set_eventLayerMask>("set_eventLayerMask")
        .Method<&P::get_effectiveLayerMask>("get_effectiveLayerMask")
        .Method<&P::CastPointer>("CastPointer", kVirtual);
    // Overrides only CastPointer; the camera lookup, depth and layer mask come from
    // PhysicsRaycaster.
    DefineClass<Physics2DRaycaster>(kUIAssembly, ns, "Physics2DRaycaster")
        .Parent(ns, "PhysicsRaycaster")
        .Method<&Physics2DRaycaster::Ctor>(".ctor")
        .Method<&Physics2DRaycaster::CastPointer>("CastPointer", kVirtual);
}
