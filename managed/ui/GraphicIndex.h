#pragma once
// CanvasGraphicIndex: the graphics registered under each canvas, for the
// graphic raycaster. Graphics add and remove themselves as they are
// enabled, disabled and moved between canvases.
#include "managed/engine-api/Canvas.h"
#include "managed/ui/PooledCollections.h"
#include "managed/ui/UIComponentBase.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
struct Graphic;

struct CanvasGraphicIndex : ambrel::Object
{
    IndexMap* m_Slots;    // canvas -> index into m_Sets
    ambrel::List* m_Sets; // UniqueIndexedList`1 of Graphic, one per canvas
    UniqueIndexedList* m_Empty;

    static CanvasGraphicIndex* get_instance();
    // A null canvas does nothing.
    static void Register(Canvas* canvas, Graphic* graphic);
    static void Unregister(Canvas* canvas, Graphic* graphic);
    // The canvas's set, or a shared empty one; not to be changed.
    static UniqueIndexedList* GetGraphics(Canvas* canvas);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::CanvasGraphicIndex, "VeltoEngine.UI", "CanvasGraphicIndex")
