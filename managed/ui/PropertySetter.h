#pragma once
// The compare-and-store of the UI's component properties: each setter stores
// a new value only when it differs from the stored one and says whether it
// did, so that assigning a property its current value re-evaluates, dirties
// and rebuilds nothing.
//
// Values compare by SamePropertyValue: numbers, bools and enumerations by
// value, floats also equal when both are NaN (NaN over NaN is no change),
// 2D vectors by that float rule per component (not the approximate vector
// ==). A record declares its field-by-field SamePropertyValue beside its
// type, with engine-object equality for its references; a type without one
// does not compile here. References compare by the stored object's own
// equality: for an engine object the engine-object equality, under which a
// destroyed object equals null.
#include "managed/engine-api/Objects.h"

#include <cmath>
#include <type_traits>

namespace VeltoEngine::UI
{
inline bool SamePropertyValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) inline bool SamePropertyValue(T a, T b)
{
    return a == b;
}
inline bool SamePropertyValue(Vector2 a, Vector2 b)
{
    return SamePropertyValue(a.x, b.x) && SamePropertyValue(a.y, b.y);
}
// A colour inside a record: its channels by the float rule.
inline bool SamePropertyValue(const Color& a, const Color& b)
{
    return SamePropertyValue(a.r, b.r) && SamePropertyValue(a.g, b.g) && SamePropertyValue(a.b, b.b) &&
           SamePropertyValue(a.a, b.a);
}

struct PropertySetter
{
    // Exact float equality per channel: a NaN channel is always a change.
    static bool SetColor(Color& current, Color value)
    {
        if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
            return false;
        current = value;
        return true;
    }

    template <typename T> static bool SetValue(T& current, T value)
    {
        if (SamePropertyValue(current, value))
            return false;
        current = value;
        return true;
    }

    // Unchanged when both are null, or when the stored object equals the new
    // one. Null over a destroyed engine object is therefore no change, and
    // the dead reference stays stored.
    template <typename T> static bool SetReference(T*& current, std::type_identity_t<T>* value)
    {
        if (current == nullptr && value == nullptr)
            return false;
        if (current != nullptr && SameObject(current, value))
            return false;
        current = value;
        return true;
    }
    // The same rule for a field held as a reference: the null tests above
    // are plain ones, whatever the class's truth test says.
    template <typename T> static bool SetReference(Ref<T>& current, std::type_identity_t<T>* value)
    {
        T* stored = current.Get();
        if (!SetReference(stored, value))
            return false;
        current = stored;
        return true;
    }

private:
    template <typename T> static bool SameObject(T* current, T* value)
    {
        if constexpr (std::is_base_of_v<EngineObject, T>)
            return EngineObject::CompareBaseObjects(current, value);
        else
            return current == value;
    }
};

// The first live component of T on go, else a new one.
template <typename T> T* GetOrAddComponent(GameObject* go)
{
    Ref<T> component = go->GetComponent<T>();
    if (!component)
        component = go->AddComponent<T>();
    return component;
}
} // namespace VeltoEngine::UI
