// SendMouseEvents: per camera, what lies under the pointer (GUI elements, 3D
// and 2D physics), compared with the previous frame to pick the messages.
#include "managed/engine-api/MouseEvents.h"

#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/Textures.h"

#include <cmath>
#include <limits>

namespace VeltoEngine
{
namespace
{
// The seven literals, made once; statics are roots of the collector.
struct MessageNames
{
    String* down;
    String* drag;
    String* up;
    String* upAsButton;
    String* enter;
    String* over;
    String* exit;
};
// Zero-initialised, so a null down means that the names have not been made yet.
MessageNames gNames{};

const MessageNames& Names()
{
    // down doubles as the "done" mark and is therefore assigned last. Were it set first, an
    // allocation that failed midway would leave later calls with null names.
    if (gNames.down == nullptr)
    {
        gNames.drag = ambrel::NewString(SendMouseEvents::kMouseDrag);
        gNames.up = ambrel::NewString(SendMouseEvents::kMouseUp);
        gNames.upAsButton = ambrel::NewString(SendMouseEvents::kMouseUpAsButton);
        gNames.enter = ambrel::NewString(SendMouseEvents::kMouseEnter);
        gNames.over = ambrel::NewString(SendMouseEvents::kMouseOver);
        gNames.exit = ambrel::NewString(SendMouseEvents::kMouseExit);
        gNames.down = ambrel::NewString(SendMouseEvents::kMouseDown);
    }
    return gNames;
}

ambrel::ArrayOf<HitInfo>* NewHits()
{
    return static_cast<ambrel::ArrayOf<HitInfo>*>(
        ambrel::NewArray(ManagedClassOf<HitInfo>(), SendMouseEvents::kHitSlots));
}

void EnsureStatics()
{
    // m_CurrentHit is the last of the three hit arrays that Cctor creates, so once it is set the
    // other two are set as well.
    if (SendMouseEvents::m_CurrentHit == nullptr)
        SendMouseEvents::Cctor();
}

// The element of the camera's GUI layer under p, or null; hasLayer tells
// whether the camera has a live layer at all.
GameObject* GUIElementUnder(Camera* camera, Vector3 p, bool* hasLayer)
{
    // Two kinds of null come out of here: no layer, and a layer with nothing under the pointer.
    // The caller treats them differently, hence the separate hasLayer flag.
    Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
    *hasLayer = static_cast<bool>(layer);
    if (!*hasLayer)
        return nullptr;
    Ref<GUIElement> element = layer->HitTest(p);
    return element ? element->get_gameObject() : nullptr;
}
} // namespace

// ---- HitInfo -------------------------------------------------------------------------------------
void HitInfo::SendMessage(String* name)
{
    // Most objects under the pointer need not handle these messages, so a missing receiver is not
    // to be reported.
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool HitInfo::op_Implicit(HitInfo exists)
{
    return exists.target && exists.camera;
}

bool HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    // Camera counts too: the same object seen through another camera is a different hit. Two empty
    // hits are equal, which keeps a pointer over nothing silent.
    return lhs.target == rhs.target && lhs.camera == rhs.camera;
}

// ---- SendMouseEvents -----------------------------------------------------------------------------
bool SendMouseEvents::s_MouseUsed = false;
// The hit arrays share one index: slot i of each describes the same kind of hit. This one holds
// the previous call's result and is the basis for enter and exit.
ambrel::ArrayOf<HitInfo>* SendMouseEvents::m_LastHit = nullptr;
// Keeps what was pressed until the button is released, even when the pointer has moved elsewhere.
ambrel::ArrayOf<HitInfo>* SendMouseEvents::m_MouseDownHit = nullptr;
ambrel::ArrayOf<HitInfo>* SendMouseEvents::m_CurrentHit = nullptr;
ambrel::ArrayOf<Camera*>* SendMouseEvents::m_Cameras = nullptr;

void SendMouseEvents::Cctor()
{
    s_MouseUsed = false;
    m_LastHit = NewHits();
    m_MouseDownHit = NewHits();
    m_CurrentHit = NewHits();
    m_Cameras = nullptr;
}

void SendMouseEvents::SetMouseMoved()
{
    // Makes the next DoSendMouseEvents skip the camera scan. Its hits then stay empty, so hovered
    // objects get exit, and a release sends up without up-as-button.
    s_MouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    EnsureStatics();
    const Vector3 p = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The array is reused while the camera count stays the same; going from 2 cameras to 3
    // allocates a new one.
    if (m_Cameras == nullptr || static_cast<int32_t>(m_Cameras->length) != count)
        m_Cameras = static_cast<ambrel::ArrayOf<Camera*>*>(ambrel::NewArray(ManagedClassOf<Camera>(), count));
    Camera::GetAllCameras(m_Cameras);

    // Without this reset, a slot that no camera writes would keep the old hit and its object would
    // go on receiving over.
    for (uintptr_t i = 0; i < m_CurrentHit->length; ++i)
        (*m_CurrentHit)[i] = HitInfo{};

    if (!s_MouseUsed)
    {
        // Cameras write to the same three slots, so a later camera in the array overrides an
        // earlier one.
        for (Ref<Camera> camera : *m_Cameras)
        {
            if (!camera)
                continue;
            if (skipRTCameras != 0 && ambrel::IsAlive(camera->get_targetTexture()))
                continue;
            if (!camera->get_pixelRect().Contains(p))
                continue;

            bool hasLayer = false;
            GameObject* element = GUIElementUnder(camera, p, &hasLayer);
            // A layer with no element under the pointer empties the slot, wiping an earlier
            // camera's element; a camera without a layer leaves it alone.
            if (hasLayer)
                (*m_CurrentHit)[0] = element != nullptr ? HitInfo{element, camera} : HitInfo{};

            const int32_t eventMask = camera->get_eventMask();
            // Skips the raycasts only; the GUI slot has already been handled above.
            if (eventMask == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(p);
            const float z = ray.direction.z;
            // Stretches the near-to-far depth along a slanted ray: near 1, far 101 and z 0.5 give
            // 100 / 0.5 = 200. fabs covers a negative z, and infinity replaces a division by
            // almost zero.
            const float distance = Mathf::Approximately(0.0f, z)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
            // A layer must be both drawn and open to events: culling bits 0110 with event bits
            // 0011 leave 0010.
            const int32_t mask = camera->get_cullingMask() & eventMask;
            const CameraClearFlags clearFlags = camera->get_clearFlags();
            // A camera that paints its whole background covers what earlier cameras drew, so its
            // miss empties the slot. With other clear flags the earlier hit shows through and
            // stays.
            const bool clearsSlot =
                clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor;

            if (GameObject* hit = camera->RaycastTry(ray, distance, mask))
                (*m_CurrentHit)[1] = HitInfo{hit, camera};
            else if (clearsSlot)
                (*m_CurrentHit)[1] = HitInfo{};

            if (GameObject* hit = camera->RaycastTry2D(ray, distance, mask))
                (*m_CurrentHit)[2] = HitInfo{hit, camera};
            else if (clearsSlot)
                (*m_CurrentHit)[2] = HitInfo{};
        }
    }

    // Empty slots are sent as well, since exit, drag and up concern objects from earlier calls.
    for (uintptr_t i = 0; i < m_CurrentHit->length; ++i)
        SendEvents(static_cast<int32_t>(i), (*m_CurrentHit)[i]);
    s_MouseUsed = false;
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    EnsureStatics();
    const MessageNames& names = Names();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // A reference into the array, so the assignments below persist to the next call.
    HitInfo& pressed = (*m_MouseDownHit)[i];

    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed = hit;
            pressed.SendMessage(names.down);
        }
    }
    else if (held)
    {
        // Drag goes to the pressed object, whatever is under the pointer now.
        if (HitInfo::op_Implicit(pressed))
            pressed.SendMessage(names.drag);
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        // Up-as-button needs the release over the same target and camera as the press, and
        // precedes up. Clearing the slot afterwards keeps up from being sent again.
        if (HitInfo::Compare(hit, pressed))
            pressed.SendMessage(names.upAsButton);
        pressed.SendMessage(names.up);
        pressed = HitInfo{};
    }

    HitInfo& last = (*m_LastHit)[i];
    // Moving from A to B sends exit to A, then enter and over to B; staying on B sends over alone.
    if (!HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(last))
            last.SendMessage(names.exit);
        if (HitInfo::op_Implicit(hit))
        {
            hit.SendMessage(names.enter);
            hit.SendMessage(names.over);
        }
    }
    else if (HitInfo::op_Implicit(hit))
    {
        hit.SendMessage(names.over);
    }
    // Must come after the comparison above. An empty hit is stored too, so that coming back to the
    // object counts as a new enter.
    last = hit;
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineSendMouseEvents)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    constexpr uint16_t kPrivateStatic = kFieldPrivate | kFieldStatic;

    DefineValueType<HitInfo>(kEngineAssembly, "VeltoEngine", "HitInfo")
        .NestedIn("VeltoEngine", "SendMouseEvents")
        .Field("target", &HitInfo::target)
        .Field("camera", &HitInfo::camera)
        .Method<&HitInfo::SendMessage>("SendMessage")
        .Method<&HitInfo::op_Implicit>("op_Implicit")
        .Method<&HitInfo::Compare>("Compare");

    // The three hit arrays are init-only because Cctor alone assigns them; m_Cameras is not, as
    // DoSendMouseEvents replaces it. With no instance fields, the size is that of a bare object.
    DefineClass(kEngineAssembly, "VeltoEngine", "SendMouseEvents", sizeof(ambrel::Object))
        .Flags(kTypeSealed)
        .StaticField("s_MouseUsed", &SendMouseEvents::s_MouseUsed, kPrivateStatic)
        .StaticField("m_LastHit", &SendMouseEvents::m_LastHit, kPrivateStatic | kFieldInitOnly)
        .StaticField("m_MouseDownHit", &SendMouseEvents::m_MouseDownHit, kPrivateStatic | kFieldInitOnly)
        .StaticField("m_CurrentHit", &SendMouseEvents::m_CurrentHit, kPrivateStatic | kFieldInitOnly)
        .StaticField("m_Cameras", &SendMouseEvents::m_Cameras, kPrivateStatic)
        .Method<&SendMouseEvents::Cctor>(".cctor", kMethodPrivate)
        .Method<&SendMouseEvents::SetMouseMoved>("SetMouseMoved", kMethodPrivate)
        .Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", kMethodPrivate)
        .Method<&SendMouseEvents::SendEvents>("SendEvents", kMethodPrivate);
}
