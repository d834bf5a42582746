/*
 * Builds the rects and the noting components of the layout tests and reads results back from them.
 * Size sources and drivers write "Name:what" lines to the shared journal when a layout pass calls
 * them, so a test can compare the order of the passes as a list of strings. The classes are
 * registered with the managed runtime together with the layout interfaces they implement, which is
 * how the layout code recognises them. QueuedRoots looks at the rebuild queue without running it,
 * so it has to be called before the rebuild.
 */
#include "tests/managed/ui/LayoutTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace layouttest
{
void FixedSizes::Note(const char* what)
{
    uitest::Journal().push_back(uitest::NameOf(this) + ":" + what);
}

// Leaves the height fields as they are; a test that asks for heights assigns them itself.
void FixedSizes::Set(float widthMin, float widthPreferred, float widthFlexible, int32_t sizePriority)
{
    wMin = widthMin, wPreferred = widthPreferred, wFlexible = widthFlexible, priority = sizePriority;
}

void NotingDriver::ApplyHorizontalLayout()
{
    // Both kinds of driver share this method, so the kind is told from the object's runtime class:
    // a NotingSelfDriver notes "self", any other driver "driver".
    const char* kind = ambrel::IsSubclassOf(klass, VE::ManagedClassOf<NotingSelfDriver>()) ? "self" : "driver";
    uitest::Journal().push_back(uitest::NameOf(this) + ":" + kind + "H");
}

void NotingDriver::ApplyVerticalLayout()
{
    const char* kind = ambrel::IsSubclassOf(klass, VE::ManagedClassOf<NotingSelfDriver>()) ? "self" : "driver";
    uitest::Journal().push_back(uitest::NameOf(this) + ":" + kind + "V");
}

RectTransform* NewRect(uitest::UIWorld& world, const char* name, RectTransform* parent, Vector2 size)
{
    VE::GameObject* go = world.NewGameObject(name);
    auto* rect = go->AddComponent<RectTransform>();
    EXPECT_NE(rect, nullptr) << name;
    if (parent != nullptr)
        rect->SetParent(parent, false);
    // Set after the parent, so that the size asked for is the one that stays.
    rect->set_sizeDelta(size);
    return rect;
}

float InsetLeft(RectTransform* child)
{
    // Counts from the left edge only if the child is anchored there. With x 60, width 40 and pivot
    // 0.5 the inset is 60 - 20 = 40.
    return child->get_anchoredPosition().x - child->get_sizeDelta().x * child->get_pivot().x;
}

float InsetTop(RectTransform* child)
{
    // Y grows upwards, so a child anchored to the top edge has a negative y. With y -30, height 20
    // and pivot 0.5 the inset is 30 - 10 = 20.
    return -child->get_anchoredPosition().y - (1.0f - child->get_pivot().y) * child->get_sizeDelta().y;
}

float Width(RectTransform* r)
{
    // Taken from the computed rect and not from sizeDelta, which differs from the real size once
    // the anchors are apart.
    return r->get_rect().width;
}

float Height(RectTransform* r)
{
    return r->get_rect().height;
}

std::vector<std::string> QueuedRoots()
{
    std::vector<std::string> roots;
    // The names come out in queue order. The cast below is unchecked and relies on this queue
    // holding layout tasks only.
    VE::UI::UniqueIndexedList* queue = VE::UI::CanvasRebuildRegistry::get_instance()->m_LayoutQueue;
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        auto* task = static_cast<VE::UI::LayoutRebuildTask*>(queue->get_Item(i));
        roots.push_back(uitest::NameOf(task->m_Root));
    }
    return roots;
}
} // namespace layouttest

AMBREL_REGISTER(UILayoutTestClasses)
{
    using namespace ambrel;
    using namespace layouttest;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The registered names have to match the interface's methods, since calls through the
    // interface are resolved to them.
    DefineClass<FixedSizes>(uitest::kTestAssembly, "Tests", "FixedSizes")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "ILayoutSizeSource")
        .Method<&FixedSizes::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)
        .Method<&FixedSizes::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)
        .Method<&FixedSizes::get_widthMin>("get_widthMin", kVirtual)
        .Method<&FixedSizes::get_widthPreferred>("get_widthPreferred", kVirtual)
        .Method<&FixedSizes::get_widthFlexible>("get_widthFlexible", kVirtual)
        .Method<&FixedSizes::get_heightMin>("get_heightMin", kVirtual)
        .Method<&FixedSizes::get_heightPreferred>("get_heightPreferred", kVirtual)
        .Method<&FixedSizes::get_heightFlexible>("get_heightFlexible", kVirtual)
        .Method<&FixedSizes::get_sizePriority>("get_sizePriority", kVirtual);
    DefineClass<NotingDriver>(uitest::kTestAssembly, "Tests", "NotingDriver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "ILayoutDriver")
        .Method<&NotingDriver::ApplyHorizontalLayout>("ApplyHorizontalLayout", kVirtual)
        .Method<&NotingDriver::ApplyVerticalLayout>("ApplyVerticalLayout", kVirtual);
    // Adds no methods of its own: both passes are inherited from NotingDriver, and only the
    // interface sets the two kinds apart.
    DefineClass<NotingChildDriver>(uitest::kTestAssembly, "Tests", "NotingChildDriver")
        .Parent("Tests", "NotingDriver")
        .Implements("VeltoEngine.UI", "ILayoutChildDriver");
    DefineClass<NotingSelfDriver>(uitest::kTestAssembly, "Tests", "NotingSelfDriver")
        .Parent("Tests", "NotingDriver")
        .Implements("VeltoEngine.UI", "ILayoutSelfDriver");
}
