#pragma once
// GraphicRaycaster: the raycaster of a canvas. It tests the pointer against
// every graphic registered for its canvas (cheap tests first, then the
// graphic's own raycast filter walk), drops graphics that face away or lie
// behind blocking colliders, and appends one hit per graphic, highest depth
// first.
#include "managed/engine-api/Canvas.h"
#include "managed/ui/Raycasters.h"

namespace VeltoEngine::UI
{
struct Graphic;

enum class BlockingKind : int32_t
{
    None = 0,
    Colliders2D = 1,
    Colliders3D = 2,
    AllColliders = 3,
};

struct GraphicRaycaster : RaycasterBase
{
    // Serialized.
    bool m_IgnoreReversedGraphics;
    BlockingKind m_BlockingObjects;
    int32_t m_BlockingMask;
    // Run-time.
    Ref<Canvas> m_Canvas;
    ambrel::List* m_RaycastResults; // Graphic, reused by every cast

    static ambrel::List* s_SortedGraphics;

    void Ctor();
    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingKind get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(BlockingKind value) { m_BlockingObjects = value; }
    Canvas* get_canvas();

    // The canvas's sorting order (overlay mode), else the lowest priority.
    int32_t get_sortOrderPriority();
    // The canvas's render order (overlay mode), else the lowest priority.
    int32_t get_renderOrderPriority();
    Camera* get_raycastCamera();
    void CastPointer(PointerEventRecord* record, ambrel::List* hits);

    // The graphics of canvas under the point, highest depth first, appended
    // to output.
    static void RaycastGraphics(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, ambrel::List* output);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::BlockingKind, "VeltoEngine.UI", "BlockingKind")
AMBREL_MANAGED_NAME(VeltoEngine::UI::GraphicRaycaster, "VeltoEngine.UI", "GraphicRaycaster")
