#pragma once
// The point-handle component of an editable level piece's control point: it
// owns the point's two handle-marker children and copies their local
// positions into the point's bezier handles every frame. On start it adds the
// point's EditablePoint.
#include "managed/kits/curvy/Curvy.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

namespace Game
{
using ambrel::Ref;

struct PointHandleSync : VeltoEngine::MonoBehaviour
{
    Ref<Curvy::ControlPoint> point;
    Ref<VeltoEngine::Transform> inMarker;
    Ref<VeltoEngine::Transform> outMarker;
    // The piece's showHandles, taken on start.
    bool handlesShown;

    void Start();
    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::PointHandleSync, "Game", "PointHandleSync")
