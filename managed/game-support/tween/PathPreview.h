#pragma once
// TweenPathPreview: lets a designer see a path in the editor. At each gizmo
// message it builds a SplinePath over its points (sharing the list, the
// solver chosen by the count) and draws it in its colour; nothing is kept
// between messages. Gizmos are not drawn on a device.
#include "managed/engine-api/Behaviours.h"
#include "managed/game-support/tween/SplinePath.h"

namespace Tween
{
struct TweenPathPreview : VeltoEngine::MonoBehaviour
{
    VeltoEngine::Color color;
    ambrel::List* points; // List<Vector3>
    bool hidden;
    // Line segments per node.
    int32_t resolution;

    // Magenta, two points at the origin, shown, 50 segments per node.
    void Ctor();
    void OnDrawGizmos();
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::TweenPathPreview, "Tween", "TweenPathPreview")
