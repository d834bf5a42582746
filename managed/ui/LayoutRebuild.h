#pragma once
// Layout: the interfaces of layout participants, the rebuild task that
// finds a layout root, queues it once a frame and runs the four passes
// (horizontal sizes, widths, vertical sizes, heights), and the size queries
// that pick one value among the size sources of one rect transform.
//
// A size value below 0 means "not set"; flexible values are weights.
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
// The interfaces; each operation is called as ILayoutDriver::ApplyHorizontalLayout::Call(driver).
struct ILayoutSizeSource : ambrel::Object
{
    using ComputeHorizontalSizes = ambrel::InterfaceMethod<ILayoutSizeSource, "ComputeHorizontalSizes", void()>;
    using ComputeVerticalSizes = ambrel::InterfaceMethod<ILayoutSizeSource, "ComputeVerticalSizes", void()>;
    using get_widthMin = ambrel::InterfaceMethod<ILayoutSizeSource, "get_widthMin", float()>;
    using get_widthPreferred = ambrel::InterfaceMethod<ILayoutSizeSource, "get_widthPreferred", float()>;
    using get_widthFlexible = ambrel::InterfaceMethod<ILayoutSizeSource, "get_widthFlexible", float()>;
    using get_heightMin = ambrel::InterfaceMethod<ILayoutSizeSource, "get_heightMin", float()>;
    using get_heightPreferred = ambrel::InterfaceMethod<ILayoutSizeSource, "get_heightPreferred", float()>;
    using get_heightFlexible = ambrel::InterfaceMethod<ILayoutSizeSource, "get_heightFlexible", float()>;
    using get_sizePriority = ambrel::InterfaceMethod<ILayoutSizeSource, "get_sizePriority", int32_t()>;
};
struct ILayoutDriver : ambrel::Object
{
    using ApplyHorizontalLayout = ambrel::InterfaceMethod<ILayoutDriver, "ApplyHorizontalLayout", void()>;
    using ApplyVerticalLayout = ambrel::InterfaceMethod<ILayoutDriver, "ApplyVerticalLayout", void()>;
};
// Drivers of their children (groups) and of their own rect (fitters).
struct ILayoutChildDriver : ILayoutDriver
{
};
struct ILayoutSelfDriver : ILayoutDriver
{
};
struct ILayoutExcludable : ambrel::Object
{
    using get_excludeFromLayout = ambrel::InterfaceMethod<ILayoutExcludable, "get_excludeFromLayout", bool()>;
};

struct LayoutRebuildTask : ambrel::Object
{
    RectTransform* m_Root; // null while pooled
    int32_t m_CachedHash;

    // Queues the layout root above rect: the topmost ancestor of an unbroken
    // chain of enabled child drivers, or rect itself when it has a driver.
    static void MarkForRebuild(RectTransform* rect);
    static void MarkRootForRebuild(RectTransform* root);
    // The layout stage at once, outside the registry.
    static void RebuildNow(RectTransform* root);
    static void OnReapplyDrivenProperties(RectTransform* driven);

    // ICanvasRebuildTarget.
    void Rebuild(CanvasRebuildStage stage);
    Transform* GetTransform() { return m_Root; }
    void OnLayoutRebuilt();
    void OnGraphicRebuilt() {}
    bool IsDestroyed();
    int32_t GetHashCode() { return m_CachedHash; }
    bool Equals(Object* other);
    ambrel::String* ToString();

    // Whether the object has a component of the interface that is not a
    // disabled or inactive behaviour.
    static bool HasEnabled(RectTransform* rect, ambrel::Class* kind);
    // Those components into the list, in component order.
    static void CollectEnabled(RectTransform* rect, ambrel::Class* kind, ambrel::List* into);
    // The child as a rect transform that exists, else null.
    static RectTransform* AsRect(Transform* transform);
};

using SizeSelector = float (*)(Object* source);

struct LayoutQuery
{
    // The value of the highest size priority that sets one (largest among
    // equals); the default when none does; 0 for a null rect.
    static float GetLayoutValue(RectTransform* rect, SizeSelector selector, float defaultValue, Object*& source);
    static float GetLayoutValue(RectTransform* rect, SizeSelector selector, float defaultValue);

    static float GetWidthMin(RectTransform* rect);
    static float GetWidthPreferred(RectTransform* rect);
    static float GetWidthFlexible(RectTransform* rect);
    static float GetHeightMin(RectTransform* rect);
    static float GetHeightPreferred(RectTransform* rect);
    static float GetHeightFlexible(RectTransform* rect);
    // Axis 0 horizontal, any other vertical.
    static float GetAxisMin(RectTransform* rect, int32_t axis);
    static float GetAxisPreferred(RectTransform* rect, int32_t axis);
    static float GetAxisFlexible(RectTransform* rect, int32_t axis);
    // The three of one axis, as the three queries above give them, from one
    // walk over the components: the groups ask for all three per child.
    static void GetAxisSizes(RectTransform* rect, int32_t axis, float& min, float& preferred, float& flexible);
};

} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ILayoutSizeSource, "VeltoEngine.UI", "ILayoutSizeSource")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ILayoutDriver, "VeltoEngine.UI", "ILayoutDriver")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ILayoutChildDriver, "VeltoEngine.UI", "ILayoutChildDriver")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ILayoutSelfDriver, "VeltoEngine.UI", "ILayoutSelfDriver")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ILayoutExcludable, "VeltoEngine.UI", "ILayoutExcludable")
AMBREL_MANAGED_NAME(VeltoEngine::UI::LayoutRebuildTask, "VeltoEngine.UI", "LayoutRebuildTask")
AMBREL_MANAGED_NAME(VeltoEngine::UI::LayoutQuery, "VeltoEngine.UI", "LayoutQuery")
