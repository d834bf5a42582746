#pragma once
// The canvas rebuild registry: components that need layout or geometry work
// queue themselves here, and once a frame, from the canvases' will-render
// event, all queued layout work runs first (parents before children) and all
// graphic work second. Each target is queued at most once per frame.
#include "managed/ui/PooledCollections.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
enum class CanvasRebuildStage : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};

// ICanvasRebuildTarget: Rebuild (stage), GetTransform, OnLayoutRebuilt,
// OnGraphicRebuilt, IsDestroyed. C++ callers reach a target's operations
// through these, dispatched on its class.
struct ICanvasRebuildTarget : ambrel::Object
{
    using Rebuild = ambrel::InterfaceMethod<ICanvasRebuildTarget, "Rebuild", void(CanvasRebuildStage)>;
    using GetTransform = ambrel::InterfaceMethod<ICanvasRebuildTarget, "GetTransform", Transform*()>;
    using OnLayoutRebuilt = ambrel::InterfaceMethod<ICanvasRebuildTarget, "OnLayoutRebuilt", void()>;
    using OnGraphicRebuilt = ambrel::InterfaceMethod<ICanvasRebuildTarget, "OnGraphicRebuilt", void()>;
    using IsDestroyed = ambrel::InterfaceMethod<ICanvasRebuildTarget, "IsDestroyed", bool()>;
};

struct CanvasRebuildRegistry : ambrel::Object
{
    bool m_LayoutRebuilding;
    bool m_GraphicRebuilding;
    UniqueIndexedList* m_LayoutQueue;
    UniqueIndexedList* m_GraphicQueue;

    void Ctor();
    // Made on first use; it subscribes the pass to the canvases' event.
    static CanvasRebuildRegistry* get_instance();

    static void RegisterForLayout(Object* target) { TryRegisterForLayout(target); }
    static bool TryRegisterForLayout(Object* target);
    static void RegisterForGraphic(Object* target) { TryRegisterForGraphic(target); }
    // Refused (logged, false) while the render stages run.
    static bool TryRegisterForGraphic(Object* target);
    // From both queues, with both completion notices, unless a queue is
    // being rebuilt (logged; the target leaves with that queue).
    static void Unregister(Object* target);
    static bool IsLayoutRebuilding();
    static bool IsGraphicRebuilding();
    // The per-frame pass.
    static void RunRebuild();

    // Ancestors of the transform; 0 for null.
    static int32_t ParentDepth(Transform* transform);

    // The rect-clipping cull of the pass, run once between layout and
    // graphics; set by the clipping registry.
    using ClipPass = void (*)();
    static void SetClipPass(ClipPass pass);

private:
    void DropInvalid();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::CanvasRebuildStage, "VeltoEngine.UI", "CanvasRebuildStage")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ICanvasRebuildTarget, "VeltoEngine.UI", "ICanvasRebuildTarget")
AMBREL_MANAGED_NAME(VeltoEngine::UI::CanvasRebuildRegistry, "VeltoEngine.UI", "CanvasRebuildRegistry")
