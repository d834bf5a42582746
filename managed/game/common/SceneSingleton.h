#pragma once
// The base of the game's script components that exist once per running game
// and are made on demand: Instance finds the first active T of the loaded
// scenes or adds a T to a new game object named after T's full type name.
// Once the instance has been destroyed, or the application quits, Instance
// stays null for the rest of the run, so nothing is made during teardown.
// One set of statics per T. T registers with its own block (parent
// "VeltoEngine", "MonoBehaviour"); OnDestroy and OnApplicationQuit come from
// this base. A T that needs its own OnDestroy calls SceneSingleton<T>::OnDestroy.
//
// Also the small generic helpers of the scripts: typed property accessors by
// name and enum-flag arithmetic.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

#include <type_traits>

namespace Game
{
using ambrel::Ref;

template <typename T> struct SceneSingleton : VeltoEngine::MonoBehaviour
{
    static inline Ref<T> instance;
    static inline bool applicationIsQuitting = false;

    static T* get_Instance()
    {
        if (applicationIsQuitting)
            return nullptr;
        // A plain null test: a destroyed instance is still returned, as it was found.
        if (instance.Get() == nullptr)
            instance = VeltoEngine::EngineObject::FindObjectOfType<T>();
        if (instance.Get() == nullptr)
        {
            auto* go = VeltoEngine::New<VeltoEngine::GameObject, &VeltoEngine::GameObject::CtorWithName>(
                ambrel::Concat(ambrel::ManagedName<T>::nameSpace, ".", ambrel::ManagedName<T>::name));
            instance = go->template AddComponent<T>();
        }
        return instance;
    }
    // Destroyed counts as missing.
    static bool get_IsMissing() { return !instance; }
    static bool get_HasInstance() { return !get_IsMissing(); }

    void OnDestroy()
    {
        instance = nullptr;
        applicationIsQuitting = true;
    }
    void OnApplicationQuit()
    {
        instance = nullptr;
        applicationIsQuitting = true;
    }
};

// Logged before the name when a property is missing.
constexpr const char* kPropertyNotFoundText = "Property not found: ";

// A delegate of class delegateClass bound to target for the set (or get)
// accessor of its public instance property; null, after a log line, when the
// target's class has no such property.
ambrel::Delegate* CreateAccessorDelegate(ambrel::Class* delegateClass, ambrel::Object* target, ambrel::String* property,
                                         bool setter);

template <typename D> D* CreateSetterDelegate(ambrel::Object* target, ambrel::String* property)
{
    return static_cast<D*>(CreateAccessorDelegate(VeltoEngine::ManagedClassOf<D>(), target, property, true));
}
template <typename D> D* CreateGetterDelegate(ambrel::Object* target, ambrel::String* property)
{
    return static_cast<D*>(CreateAccessorDelegate(VeltoEngine::ManagedClassOf<D>(), target, property, false));
}

// The values an enum defines, for IncludeAll: specialise with
// `static constexpr E values[] = {...};` beside the enum.
template <typename E> struct EnumValues;

struct EnumFlags
{
    template <typename E> static E Set(E value, E flag, bool on)
    {
        static_assert(std::is_enum_v<E>);
        uint64_t v = static_cast<uint64_t>(value);
        uint64_t f = static_cast<uint64_t>(flag);
        return static_cast<E>(on ? (v | f) : (v & ~f));
    }
    template <typename E> static E Include(E value, E flag) { return Set(value, flag, true); }
    // value with every value of E's EnumValues list set.
    template <typename E> static E IncludeAll(E value)
    {
        for (E each : EnumValues<E>::values)
            value = Include(value, each);
        return value;
    }
};
} // namespace Game
