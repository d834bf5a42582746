/*
 * Measures a row or column of children and then places them. CollectChildren picks the children
 * that take part, ComputeAxisTotals turns their sizes into the group's own min, preferred and
 * flexible totals, and PlaceChildrenAlongAxis shares the group's real size out by those stored
 * totals. For each axis the totals must therefore be computed before children are placed, and the
 * child list, refilled in the horizontal size pass, serves both axes. Changes to a property, the
 * rect or the children only request a rebuild through LayoutRebuildTask. The class table at the
 * end registers the types and their members by name.
 */
#include "managed/ui/LayoutGroupBase.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <algorithm>

namespace VeltoEngine::UI
{
namespace
{
ReusePool* gComponentLists = nullptr; // a global, so the collector sees it

// Each list taken here goes back through gComponentLists->Give once the caller has finished
// reading it. The pool is looked up on first use.
ambrel::List* TakeComponents()
{
    if (gComponentLists == nullptr)
        gComponentLists = SharedListPool::PoolFor(ManagedClassOf<Component>());
    return static_cast<ambrel::List*>(gComponentLists->Take());
}


// Limits the blend between min and preferred size, so children are neither shrunk below min nor
// stretched past preferred by it.
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}
} // namespace

LayoutInsets* LayoutInsets::New(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    auto* insets = static_cast<LayoutInsets*>(ambrel::NewObject(ManagedClassOf<LayoutInsets>()));
    insets->m_Left = left;
    insets->m_Right = right;
    insets->m_Top = top;
    insets->m_Bottom = bottom;
    return insets;
}

// ---- LayoutGroupBase ----------------------------------------------------------------------------------------
void LayoutGroupBase::Ctor()
{
    // Every group gets its own insets and list objects; the other methods use m_LayoutChildren
    // without a null check.
    m_Insets = LayoutInsets::New(0, 0, 0, 0);
    m_LayoutChildren = ambrel::NewList(ManagedClassOf<RectTransform>());
    UIComponentBase::Ctor();
    if (m_Insets == nullptr)
        m_Insets = LayoutInsets::New(0, 0, 0, 0);
}

void LayoutGroupBase::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkDirty();
}

// Calls MarkForRebuild directly, so the IsOperational test in MarkDirty has no say in whether this
// last request goes out.
void LayoutGroupBase::OnDisable()
{
    // The layout that contained the group is rebuilt without it.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIComponentBase::OnDisable();
}

// Requests a rebuild without the change test that the property setters make.
void LayoutGroupBase::OnDidApplyAnimationProperties()
{
    MarkDirty();
}

void LayoutGroupBase::OnRectTransformDimensionsChange()
{
    UIComponentBase::OnRectTransformDimensionsChange();
    // A nested group is rebuilt from its root anyway.
    if (get_isOutermostGroup())
        MarkDirty();
}

// The child list is not touched here; the next horizontal size pass refills it.
void LayoutGroupBase::OnTransformChildrenChanged()
{
    MarkDirty();
}

// The transform is cached and looked up again once the cached one is no longer alive. The result
// is null when the object's transform is not a RectTransform, so callers have to allow for that.
RectTransform* LayoutGroupBase::get_rectTransform()
{
    if (!ambrel::IsAlive(m_Rect))
        m_Rect = LayoutRebuildTask::AsRect(get_transform());
    return m_Rect;
}

// The comparison is between references. Editing the fields of the current insets object does not
// pass through here and marks nothing dirty.
void LayoutGroupBase::set_insets(LayoutInsets* value)
{
    SetLayoutProperty(m_Insets, value);
}

void LayoutGroupBase::set_childAnchor(int32_t value)
{
    SetLayoutProperty(m_ChildAnchor, value);
}

// A child takes part if it is active in the hierarchy and either has no ILayoutExcludable
// component or has at least one that does not ask for exclusion. With two such components, one
// answering true and one false, the child stays in.
void LayoutGroupBase::CollectChildren()
{
    // Cleared before the null test, so a group without a rect transform ends up with an empty list
    // and not with the children of an earlier pass.
    ambrel::ListClear(m_LayoutChildren);
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return;
    ambrel::List* components = TakeComponents();
    ambrel::Class* excludable = ManagedClassOf<ILayoutExcludable>();
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        RectTransform* child = LayoutRebuildTask::AsRect(rect->GetChild(i));
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        child->GetComponents<Component>(components);
        bool sawExcludable = false;
        bool include = false;
        // The loop ends at the first component that wants the child included, since later ones
        // cannot change the result.
        for (int32_t c = 0; c < components->size && !include; ++c)
        {
            Object* component = ambrel::ListGet(components, c);
            // Only the type is tested, not whether the component is enabled, so a disabled
            // excludable component still has its say.
            if (component == nullptr || !ambrel::IsSubclassOf(component->klass, excludable))
                continue;
            sawExcludable = true;
            include = !ILayoutExcludable::get_excludeFromLayout::Call(component);
        }
        if (!sawExcludable || include)
            ambrel::ListAdd(m_LayoutChildren, child);
    }
    gComponentLists->Give(components);
}

// Axis 0 writes the x parts and any other axis the y parts, so the totals of one axis survive the
// computation of the other.
void LayoutGroupBase::SetAxisTotals(float min, float preferred, float flexible, int32_t axis)
{
    (axis == 0 ? m_TotalMin.x : m_TotalMin.y) = min;
    (axis == 0 ? m_TotalPreferred.x : m_TotalPreferred.y) = preferred;
    (axis == 0 ? m_TotalFlexible.x : m_TotalFlexible.y) = flexible;
}

float LayoutGroupBase::OwnSize(int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return 0.0f;
    const Rect r = rect->get_rect();
    return axis == 0 ? r.width : r.height;
}

// Finds where a block of children starts, measured from the left or top edge with the inset
// included. With a width of 200, insets of 10 on both sides and a block of 100, the surplus is 80:
// anchor 3 (left) gives 10, anchor 4 (centre) gives 50 and anchor 5 (right) gives 90. A block that
// is too large makes the surplus negative, so a centred one spills over both sides evenly.
float LayoutGroupBase::AlignedStartOffset(int32_t axis, float requiredWithoutPadding)
{
    const float required = requiredWithoutPadding + float(InsetsAlong(axis));
    const float surplus = OwnSize(axis) - required;
    const float fraction = axis == 0 ? float(m_ChildAnchor % 3) * 0.5f : float(m_ChildAnchor / 3) * 0.5f;
    const int32_t start = m_Insets == nullptr ? 0 : axis == 0 ? m_Insets->m_Left : m_Insets->m_Top;
    return float(start) + surplus * fraction;
}

// The child list was filled earlier in the rebuild, so a child may have been destroyed since; such
// a child is skipped.
void LayoutGroupBase::PlaceChildAlongAxis(RectTransform* child, int32_t axis, float position, float size)
{
    if (!ambrel::IsAlive(child))
        return;
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, position,
                                         size);
}

void LayoutGroupBase::MarkDirty()
{
    // A virtual call, so that an override of IsOperational in a derived class decides.
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

// OnRectTransformDimensionsChange uses this to let only the outermost group request a rebuild. It
// looks at the direct parent alone, not at ancestors further up.
bool LayoutGroupBase::get_isOutermostGroup()
{
    Transform* parent = get_transform()->get_parent();
    if (parent == nullptr)
        return true;
    ambrel::List* components = TakeComponents();
    parent->GetComponents<Component>(components);
    bool driven = false;
    ambrel::Class* childDriver = ManagedClassOf<ILayoutChildDriver>();
    for (int32_t i = 0; i < components->size && !driven; ++i)
    {
        Object* c = ambrel::ListGet(components, i);
        driven = c != nullptr && ambrel::IsSubclassOf(c->klass, childDriver);
    }
    gComponentLists->Give(components);
    return !driven;
}

// ---- LinearLayoutGroup -------------------------------------------------------------------------------------
void LinearLayoutGroup::Ctor()
{
    LayoutGroupBase::Ctor();
    m_ExpandChildWidth = true;
    m_ExpandChildHeight = true;
}

// Adds up the children along the group's main axis and takes the largest child across it. With
// insets of 20 in total, spacing 5 and child minimums of 30 and 40, the main axis gives 20 + 35 +
// 45 - 5 = 95, and the cross axis gives 40 + 20 = 60.
void LinearLayoutGroup::ComputeAxisTotals(int32_t axis, bool vertical)
{
    const float pad = float(InsetsAlong(axis));
    float minTotal = pad;
    float preferredTotal = pad;
    float flexibleTotal = 0.0f;
    // True for the width of a vertical group and for the height of a horizontal one.
    const bool cross = (axis == 1) != vertical;
    const bool expand = axis == 0 ? m_ExpandChildWidth : m_ExpandChildHeight;
    const int32_t n = m_LayoutChildren->size;
    for (int32_t i = 0; i < n; ++i)
    {
        RectTransform* child = ChildAt(i);
        float min, preferred, flexible;
        LayoutQuery::GetAxisSizes(child, axis, min, preferred, flexible);
        // Expanding gives each child a flexible weight of at least 1; a larger weight of its own
        // is kept. PlaceChildrenAlongAxis must apply the same rule, or its shares would not match
        // the total stored here.
        if (expand)
            flexible = std::max(flexible, 1.0f);
        if (cross)
        {
            minTotal = std::max(min + pad, minTotal);
            preferredTotal = std::max(preferred + pad, preferredTotal);
            flexibleTotal = std::max(flexible, flexibleTotal);
        }
        else
        {
            minTotal += min + m_ItemSpacing;
            preferredTotal += preferred + m_ItemSpacing;
            flexibleTotal += flexible;
        }
    }
    // The loop added spacing after every child, but there is none after the last. An empty group
    // added none, so nothing is taken off.
    if (!cross && n > 0)
    {
        minTotal -= m_ItemSpacing;
        preferredTotal -= m_ItemSpacing;
    }
    // Preferred is never stored below min, which keeps the blend range in PlaceChildrenAlongAxis
    // from being negative.
    SetAxisTotals(minTotal, std::max(minTotal, preferredTotal), flexibleTotal, axis);
}

// Across the main axis each child is sized and aligned by itself. Along it, the children are
// placed one after another, using the totals ComputeAxisTotals stored for the same axis and
// direction.
void LinearLayoutGroup::PlaceChildrenAlongAxis(int32_t axis, bool vertical)
{
    const float size = OwnSize(axis);
    const float pad = float(InsetsAlong(axis));
    const bool cross = (axis == 1) != vertical;
    const bool expand = axis == 0 ? m_ExpandChildWidth : m_ExpandChildHeight;
    const int32_t n = m_LayoutChildren->size;
    if (cross)
    {
        const float inner = size - pad;
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = ChildAt(i);
            float min, preferred, flexible;
            LayoutQuery::GetAxisSizes(child, axis, min, preferred, flexible);
            if (expand)
                flexible = std::max(flexible, 1.0f);
            // A flexible child may fill the space inside the insets, while others stop at their
            // preferred size. With size 100, insets of 20 in total and a preferred size of 50, the
            // child gets 50, or 80 if flexible. The minimum wins even when it does not fit.
            const float limit = flexible > 0.0f ? size : preferred;
            const float childSize = inner < min ? min : inner > limit ? limit : inner;
            PlaceChildAlongAxis(child, axis, AlignedStartOffset(axis, childSize), childSize);
        }
        return;
    }
    const float minTotal = GetTotalMin(axis);
    const float preferredTotal = GetTotalPreferred(axis);
    const float flexibleTotal = GetTotalFlexible(axis);
    float position = m_Insets == nullptr ? 0.0f : float(axis == 0 ? m_Insets->m_Left : m_Insets->m_Top);
    // Space is left over and no child can take it, so the whole block is aligned instead. The
    // total includes the insets and AlignedStartOffset adds them again, hence the subtraction.
    if (flexibleTotal == 0.0f && preferredTotal < size)
        position = AlignedStartOffset(axis, preferredTotal - pad);
    // With totals of min 100 and preferred 200, a size of 150 gives 0.5, so a child with min 40
    // and preferred 80 becomes 60. Equal totals would divide by zero and give 0 instead. Below the
    // min total the blend stays 0 and the children overflow.
    const float blend = minTotal == preferredTotal ? 0.0f : Clamp01((size - minTotal) / (preferredTotal - minTotal));
    // Space beyond the preferred total is split by weight: 60 spare units over a total weight of 3
    // give 20 per unit, so a child of weight 2 grows by 40.
    const float flexibleShare =
        size > preferredTotal && flexibleTotal > 0.0f ? (size - preferredTotal) / flexibleTotal : 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        RectTransform* child = ChildAt(i);
        float min, preferred, flexible;
        LayoutQuery::GetAxisSizes(child, axis, min, preferred, flexible);
        if (expand)
            flexible = std::max(flexible, 1.0f);
        const float childSize = min + (preferred - min) * blend + flexible * flexibleShare;
        PlaceChildAlongAxis(child, axis, position, childSize);
        position += childSize + m_ItemSpacing;
    }
}
} // namespace VeltoEngine::UI

// Member names here are strings and do not follow a rename of the C++ member.
AMBREL_CLASSES(VeltoUILayoutGroupBase)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* ns = kUINamespace;
    DefineClass<LayoutInsets>(kUIAssembly, ns, "LayoutInsets")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_Left", &LayoutInsets::m_Left)
        .Field("m_Right", &LayoutInsets::m_Right)
        .Field("m_Top", &LayoutInsets::m_Top)
        .Field("m_Bottom", &LayoutInsets::m_Bottom)
        .Method<&LayoutInsets::get_horizontal>("get_horizontal")
        .Method<&LayoutInsets::get_vertical>("get_vertical");

    // CollectChildren is registered twice: under its own name, and as the base
    // ComputeHorizontalSizes, which a concrete group replaces with one that also computes totals.
    // The fields marked as not serialized hold state that is cached or worked out again by a
    // rebuild.
    DefineClass<LayoutGroupBase>(kUIAssembly, ns, "LayoutGroupBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "ILayoutSizeSource")
        .Implements(ns, "ILayoutDriver")
        .Implements(ns, "ILayoutChildDriver")
        .Field("m_Insets", &LayoutGroupBase::m_Insets)
        .Field("m_ChildAnchor", &LayoutGroupBase::m_ChildAnchor)
        .Field("m_Rect", &LayoutGroupBase::m_Rect, kFieldPrivate | kFieldNotSerialized)
        .Field("m_TotalMin", &LayoutGroupBase::m_TotalMin, kFieldPrivate | kFieldNotSerialized)
        .Field("m_TotalPreferred", &LayoutGroupBase::m_TotalPreferred, kFieldPrivate | kFieldNotSerialized)
        .Field("m_TotalFlexible", &LayoutGroupBase::m_TotalFlexible, kFieldPrivate | kFieldNotSerialized)
        .Field("m_LayoutChildren", &LayoutGroupBase::m_LayoutChildren, kFieldPrivate | kFieldNotSerialized)
        .Method<&LayoutGroupBase::Ctor>(".ctor", kMethodFamily)
        .Method<&LayoutGroupBase::CollectChildren>("ComputeHorizontalSizes", kVirtual)
        .Method<&LayoutGroupBase::get_rectTransform>("get_rectTransform")
        .Method<&LayoutGroupBase::get_insets>("get_insets")
        .Method<&LayoutGroupBase::set_insets>("set_insets")
        .Method<&LayoutGroupBase::get_childAnchor>("get_childAnchor")
        .Method<&LayoutGroupBase::set_childAnchor>("set_childAnchor")
        .Method<&LayoutGroupBase::get_widthMin>("get_widthMin", kVirtual)
        .Method<&LayoutGroupBase::get_widthPreferred>("get_widthPreferred", kVirtual)
        .Method<&LayoutGroupBase::get_widthFlexible>("get_widthFlexible", kVirtual)
        .Method<&LayoutGroupBase::get_heightMin>("get_heightMin", kVirtual)
        .Method<&LayoutGroupBase::get_heightPreferred>("get_heightPreferred", kVirtual)
        .Method<&LayoutGroupBase::get_heightFlexible>("get_heightFlexible", kVirtual)
        .Method<&LayoutGroupBase::get_sizePriority>("get_sizePriority", kVirtual)
        .Method<&LayoutGroupBase::CollectChildren>("CollectChildren", kMethodFamily)
        .Method<&LayoutGroupBase::SetAxisTotals>("SetAxisTotals", kMethodFamily)
        .Method<&LayoutGroupBase::AlignedStartOffset>("AlignedStartOffset", kMethodFamily)
        .Method<&LayoutGroupBase::PlaceChildAlongAxis>("PlaceChildAlongAxis", kMethodFamily)
        .Method<&LayoutGroupBase::MarkDirty>("MarkDirty", kMethodFamily)
        .Method<&LayoutGroupBase::get_isOutermostGroup>("get_isOutermostGroup", kMethodPrivate);

    DefineClass<LinearLayoutGroup>(kUIAssembly, ns, "LinearLayoutGroup")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "LayoutGroupBase")
        .Field("m_ItemSpacing", &LinearLayoutGroup::m_ItemSpacing)
        .Field("m_ExpandChildWidth", &LinearLayoutGroup::m_ExpandChildWidth)
        .Field("m_ExpandChildHeight", &LinearLayoutGroup::m_ExpandChildHeight)
        .Method<&LinearLayoutGroup::Ctor>(".ctor", kMethodFamily)
        .Method<&LinearLayoutGroup::get_itemSpacing>("get_itemSpacing")
        .Method<&LinearLayoutGroup::set_itemSpacing>("set_itemSpacing")
        .Method<&LinearLayoutGroup::get_expandChildWidth>("get_expandChildWidth")
        .Method<&LinearLayoutGroup::set_expandChildWidth>("set_expandChildWidth")
        .Method<&LinearLayoutGroup::get_expandChildHeight>("get_expandChildHeight")
        .Method<&LinearLayoutGroup::set_expandChildHeight>("set_expandChildHeight")
        .Method<&LinearLayoutGroup::ComputeAxisTotals>("ComputeAxisTotals", kMethodFamily)
        .Method<&LinearLayoutGroup::PlaceChildrenAlongAxis>("PlaceChildrenAlongAxis", kMethodFamily);

// The two concrete groups register the same members and differ only in type. Both take their
// constructor from LinearLayoutGroup, made public here because these types are not abstract.
#define VELTO_UI_LINEAR_GROUP(Type)                                                                                    \
    DefineClass<Type>(kUIAssembly, ns, #Type)                                                                          \
        .Parent(ns, "LinearLayoutGroup")                                                                               \
        .Method<&Type::Ctor>(".ctor")                                                                                  \
        .Method<&Type::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)                                     \
        .Method<&Type::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)                                         \
        .Method<&Type::ApplyHorizontalLayout>("ApplyHorizontalLayout", kVirtual)                                       \
        .Method<&Type::ApplyVerticalLayout>("ApplyVerticalLayout", kVirtual);
    // No semicolon follows, since the macro's text already ends with one.
    VELTO_UI_LINEAR_GROUP(HorizontalLayoutGroup)
    VELTO_UI_LINEAR_GROUP(VerticalLayoutGroup)
#undef VELTO_UI_LINEAR_GROUP
}
