/*
 * Holds hand-set layout sizes for one object and queues a layout rebuild when they may have
 * changed. The setters, the parent-change callbacks and the animation callback all end in
 * MarkDirty, which does nothing unless the component is operational. The layout system reads the
 * values back through the getters, so a change shows at the next rebuild and not at the moment of
 * the set.
 */
#include "managed/ui/LayoutElement.h"

#include "managed/ui/PropertySetter.h"

namespace VeltoEngine::UI
{
// Zero wouldn't do as the starting value: it is a real size and, with this element's priority,
// would override what a layout group computes. At -1 a new element leaves all six sizes to the
// other sources.
void LayoutElement::Ctor()
{
    UIComponentBase::Ctor();
    m_WidthMin = m_HeightMin = m_WidthPreferred = m_HeightPreferred = m_WidthFlexible = m_HeightFlexible = -1.0f;
}

// The base runs first so that MarkDirty's operational test sees the component as enabled.
void LayoutElement::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkDirty();
}

void LayoutElement::OnDisable()
{
    // No longer operational here, so this queues nothing (see MarkDirty).
    MarkDirty();
    UIComponentBase::OnDisable();
}

// Runs while the element is still under its old parent, so the layout it is leaving gets queued.
// OnTransformParentChanged does the same for the layout it joins; without both, one of the two
// would keep a stale arrangement.
void LayoutElement::OnBeforeTransformParentChanged()
{
    MarkDirty();
}

void LayoutElement::OnTransformParentChanged()
{
    MarkDirty();
}

// No old value is at hand to compare with, so this marks the layout without checking for a change.
void LayoutElement::OnDidApplyAnimationProperties()
{
    MarkDirty();
}

// The virtual call lets a derived class's own IsOperational decide.
void LayoutElement::MarkDirty()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    LayoutRebuildTask::MarkForRebuild(LayoutRebuildTask::AsRect(get_transform()));
}

// SetValue takes the field by name and writes it; only a true result queues a rebuild. Code that
// assigns a field directly, as Ctor does, skips that step and must call MarkDirty itself if the
// layout has to follow.
#define VELTO_UI_ELEMENT_SETTER(Setter, Field, Type)                                                                   \
    void LayoutElement::Setter(Type value)                                                                             \
    {                                                                                                                  \
        if (PropertySetter::SetValue(Field, value))                                                                    \
            MarkDirty();                                                                                               \
    }
// A new setting needs a line here, a field and declarations in the header, and its Field and
// Method entries in the class description below.
VELTO_UI_ELEMENT_SETTER(set_excludeFromLayout, m_ExcludeFromLayout, bool)
VELTO_UI_ELEMENT_SETTER(set_widthMin, m_WidthMin, float)
VELTO_UI_ELEMENT_SETTER(set_heightMin, m_HeightMin, float)
VELTO_UI_ELEMENT_SETTER(set_widthPreferred, m_WidthPreferred, float)
VELTO_UI_ELEMENT_SETTER(set_heightPreferred, m_HeightPreferred, float)
VELTO_UI_ELEMENT_SETTER(set_widthFlexible, m_WidthFlexible, float)
VELTO_UI_ELEMENT_SETTER(set_heightFlexible, m_HeightFlexible, float)
#undef VELTO_UI_ELEMENT_SETTER
} // namespace VeltoEngine::UI

// The size getters and the two Compute methods serve ILayoutSizeSource, and get_excludeFromLayout
// serves ILayoutExcludable. They are registered as virtual so that calls through those interfaces
// can reach them. MarkDirty is open to derived classes only.
AMBREL_CLASSES(VeltoUILayoutElement)
{
    using namespace ambrel;
    using VeltoEngine::UI::LayoutElement;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* ns = VeltoEngine::UI::kUINamespace;
    DefineClass<LayoutElement>(VeltoEngine::UI::kUIAssembly, ns, "LayoutElement")
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "ILayoutSizeSource")
        .Implements(ns, "ILayoutExcludable")
        .Field("m_ExcludeFromLayout", &LayoutElement::m_ExcludeFromLayout)
        .Field("m_WidthMin", &LayoutElement::m_WidthMin)
        .Field("m_HeightMin", &LayoutElement::m_HeightMin)
        .Field("m_WidthPreferred", &LayoutElement::m_WidthPreferred)
        .Field("m_HeightPreferred", &LayoutElement::m_HeightPreferred)
        .Field("m_WidthFlexible", &LayoutElement::m_WidthFlexible)
        .Field("m_HeightFlexible", &LayoutElement::m_HeightFlexible)
        .Method<&LayoutElement::Ctor>(".ctor")
        .Method<&LayoutElement::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)
        .Method<&LayoutElement::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)
        .Method<&LayoutElement::get_widthMin>("get_widthMin", kVirtual)
        .Method<&LayoutElement::get_widthPreferred>("get_widthPreferred", kVirtual)
        .Method<&LayoutElement::get_widthFlexible>("get_widthFlexible", kVirtual)
        .Method<&LayoutElement::get_heightMin>("get_heightMin", kVirtual)
        .Method<&LayoutElement::get_heightPreferred>("get_heightPreferred", kVirtual)
        .Method<&LayoutElement::get_heightFlexible>("get_heightFlexible", kVirtual)
        .Method<&LayoutElement::get_sizePriority>("get_sizePriority", kVirtual)
        .Method<&LayoutElement::get_excludeFromLayout>("get_excludeFromLayout", kVirtual)
        .Method<&LayoutElement::set_excludeFromLayout>("set_excludeFromLayout", kVirtual)
        .Method<&LayoutElement::set_widthMin>("set_widthMin", kVirtual)
        .Method<&LayoutElement::set_heightMin>("set_heightMin", kVirtual)
        .Method<&LayoutElement::set_widthPreferred>("set_widthPreferred", kVirtual)
        .Method<&LayoutElement::set_heightPreferred>("set_heightPreferred", kVirtual)
        .Method<&LayoutElement::set_widthFlexible>("set_widthFlexible", kVirtual)
        .Method<&LayoutElement::set_heightFlexible>("set_heightFlexible", kVirtual)
        .Method<&LayoutElement::MarkDirty>("MarkDirty", kMethodFamily);
}
