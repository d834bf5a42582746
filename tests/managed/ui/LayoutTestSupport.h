#pragma once
// Rect transforms and layout participants for the layout tests: a size
// source with set values that notes its size passes, drivers that note their
// passes, and the placement of a child read back as insets from its
// parent's left and top edges.
#include "managed/ui/LayoutElement.h"
#include "managed/ui/LayoutGroupBase.h"
#include "tests/managed/ui/UITestSupport.h"

namespace layouttest
{
namespace VE = VeltoEngine;
using VE::RectTransform;
using VE::Vector2;

struct FixedSizes : VE::MonoBehaviour
{
    float wMin, wPreferred, wFlexible, hMin, hPreferred, hFlexible;
    int32_t priority;

    void Note(const char* what);
    void ComputeHorizontalSizes() { Note("sizeH"); }
    void ComputeVerticalSizes() { Note("sizeV"); }
    float get_widthMin() { return wMin; }
    float get_widthPreferred() { return wPreferred; }
    float get_widthFlexible() { return wFlexible; }
    float get_heightMin() { return hMin; }
    float get_heightPreferred() { return hPreferred; }
    float get_heightFlexible() { return hFlexible; }
    int32_t get_sizePriority() { return priority; }
    void Set(float widthMin, float widthPreferred, float widthFlexible, int32_t sizePriority = 0);
};

struct NotingDriver : VE::MonoBehaviour
{
    void ApplyHorizontalLayout();
    void ApplyVerticalLayout();
};
struct NotingChildDriver : NotingDriver
{
};
struct NotingSelfDriver : NotingDriver
{
};

// A root rect of that size, or a child of parent (anchors and pivot as made).
RectTransform* NewRect(uitest::UIWorld& world, const char* name, RectTransform* parent = nullptr,
                       Vector2 size = Vector2{100, 100});
float InsetLeft(RectTransform* child);
float InsetTop(RectTransform* child);
float Width(RectTransform* r);
float Height(RectTransform* r);
// The roots of the layout tasks queued now, by name.
std::vector<std::string> QueuedRoots();
} // namespace layouttest

AMBREL_MANAGED_NAME(layouttest::FixedSizes, "Tests", "FixedSizes")
AMBREL_MANAGED_NAME(layouttest::NotingDriver, "Tests", "NotingDriver")
AMBREL_MANAGED_NAME(layouttest::NotingChildDriver, "Tests", "NotingChildDriver")
AMBREL_MANAGED_NAME(layouttest::NotingSelfDriver, "Tests", "NotingSelfDriver")
