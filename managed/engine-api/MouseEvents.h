#pragma once
// SendMouseEvents: the pointer turned into messages to the objects under it
// (down, drag, up, up as button, enter, over, exit). The engine calls
// DoSendMouseEvents once a frame and SetMouseMoved by name.
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
struct HitInfo
{
    Ref<GameObject> target;
    Ref<Camera> camera;

    void SendMessage(String* name);
    static bool op_Implicit(HitInfo exists);
    static bool Compare(HitInfo lhs, HitInfo rhs);
};
static_assert(sizeof(HitInfo) == 16, "VeltoEngine.SendMouseEvents+HitInfo layout");

struct SendMouseEvents
{
    static constexpr int kHitSlots = 3; // GUI elements, 3D physics, 2D physics

    static bool s_MouseUsed;
    static ambrel::ArrayOf<HitInfo>* m_LastHit;
    static ambrel::ArrayOf<HitInfo>* m_MouseDownHit;
    static ambrel::ArrayOf<HitInfo>* m_CurrentHit;
    static ambrel::ArrayOf<Camera*>* m_Cameras;

    static void Cctor();
    static void SetMouseMoved();
    static void DoSendMouseEvents(int32_t skipRTCameras);
    static void SendEvents(int32_t i, HitInfo hit);

    // The message names scripts define.
    static constexpr const char* kMouseDown = "OnMouseDown";
    static constexpr const char* kMouseDrag = "OnMouseDrag";
    static constexpr const char* kMouseUp = "OnMouseUp";
    static constexpr const char* kMouseUpAsButton = "OnClicked";
    static constexpr const char* kMouseEnter = "OnMouseEnter";
    static constexpr const char* kMouseOver = "OnMouseOver";
    static constexpr const char* kMouseExit = "OnMouseExit";
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::HitInfo, "VeltoEngine", "HitInfo")
