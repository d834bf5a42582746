/*
 * Gives NavigationRecord its value equality and describes the record and its mode enum to the
 * managed class library. The accessors registered here have their bodies in the header.
 */
#include "managed/ui/NavigationRecord.h"

#include "managed/ui/Selectable.h"

namespace VeltoEngine::UI
{
// Compares the four targets in every mode, even where they have no effect: two Automatic records
// that differ only in m_SelectOnUp are unequal. The mode comes first, so the reference comparisons
// are skipped when the modes differ.
bool SamePropertyValue(const NavigationRecord& a, const NavigationRecord& b)
{
    return a.m_Mode == b.m_Mode && a.m_SelectOnUp == b.m_SelectOnUp && a.m_SelectOnDown == b.m_SelectOnDown &&
           a.m_SelectOnLeft == b.m_SelectOnLeft && a.m_SelectOnRight == b.m_SelectOnRight;
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUINavigationRecord)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    // Registered with int32_t as the underlying type, matching the enum class in the header; the
    // two must change together.
    DefineEnum<int32_t>(kUIAssembly, ns, "NavigationMode");
    // As a value type the record is copied whole on assignment, so managed code that changes a
    // copy must assign it back for the change to take effect. The private fields reach the
    // serializer through SerializeField.
    DefineValueType<NavigationRecord>(kUIAssembly, ns, "NavigationRecord")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_Mode", &NavigationRecord::m_Mode, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_SelectOnUp", &NavigationRecord::m_SelectOnUp, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_SelectOnDown", &NavigationRecord::m_SelectOnDown, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_SelectOnLeft", &NavigationRecord::m_SelectOnLeft, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_SelectOnRight", &NavigationRecord::m_SelectOnRight, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Method<&NavigationRecord::get_mode>("get_mode")
        .Method<&NavigationRecord::set_mode>("set_mode")
        .Method<&NavigationRecord::get_selectOnUp>("get_selectOnUp")
        .Method<&NavigationRecord::set_selectOnUp>("set_selectOnUp")
        .Method<&NavigationRecord::get_selectOnDown>("get_selectOnDown")
        .Method<&NavigationRecord::set_selectOnDown>("set_selectOnDown")
        .Method<&NavigationRecord::get_selectOnLeft>("get_selectOnLeft")
        .Method<&NavigationRecord::set_selectOnLeft>("set_selectOnLeft")
        .Method<&NavigationRecord::get_selectOnRight>("get_selectOnRight")
        .Method<&NavigationRecord::set_selectOnRight>("set_selectOnRight")
        .Method<&NavigationRecord::get_defaultNavigation>("get_defaultNavigation");
}
