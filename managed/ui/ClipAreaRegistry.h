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
    using ApplyClipping = ambrel::InterfaceMethod<IRectClipper, "ApplyClipping", void()>;
};

// IRectClippable: FindClipper, get_rectTransform, CullToClip (rect, valid),
// ApplyClipRect (rect, valid); dispatched on the object's class.
struct IRectClippable : ambrel::Object
{
    using FindClipper = ambrel::InterfaceMethod<IRectClippable, "FindClipper", void()>;
    using get_rectTransform = ambrel::InterfaceMethod<IRectClippable, "get_rectTransform", RectTransform*()>;
    using CullToClip = ambrel::InterfaceMethod<IRectClippable, "CullToClip", void(Rect, bool)>;
    using ApplyClipRect = ambrel::InterfaceMethod<IRectClippable, "ApplyClipRect", void(Rect, bool)>;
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
