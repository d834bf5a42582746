#pragma once
// Rect clipping without the stencil buffer: clippers (rect masks) compute a
// clip rectangle in canvas space once per canvas update and hand it to the
// clippables registered with them. The registry runs every clipper between
// the layout and graphic stages of the rebuild pass.
#include "managed/ui/PooledCollections.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
// IRectClipper: ApplyClipping.
struct IRectClipper : ambrel::Object
{
    static void CallApplyClipping(Object* clipper);
};

// IRectClippable: FindClipper, get_rectTransform, CullToClip (rect, valid),
// ApplyClipRect (rect, valid); dispatched on the object's class.
struct IRectClippable : ambrel::Object
{
    static void CallFindClipper(Object* clippable);
    static RectTransform* CallRectTransform(Object* clippable);
    static void CallCullToClip(Object* clippable, Rect clipRect, bool valid);
    static void CallApplyClipRect(Object* clippable, Rect clipRect, bool valid);
};

struct ClipAreaRegistry : ambrel::Object
{
    UniqueIndexedList* m_Clippers;

    void Ctor();
    // Made on first use.
    static ClipAreaRegistry* get_instance();
    // Ignored for null; hooks ClipAll into the rebuild pass.
    static void Register(Object* clipper);
    static void Unregister(Object* clipper);
    static void ClipAll();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::IRectClipper, "VeltoEngine.UI", "IRectClipper")
AMBREL_MANAGED_NAME(VeltoEngine::UI::IRectClippable, "VeltoEngine.UI", "IRectClippable")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ClipAreaRegistry, "VeltoEngine.UI", "ClipAreaRegistry")
