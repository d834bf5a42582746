/*
 * Finds prefabs by name through a component that outlives scene loads. The first registry to wake
 * stores itself in Instance, and a later one that finds it alive destroys its own game object. The
 * static Find goes through Instance, so a registry must have woken before the first lookup.
 */
#include "managed/game/services/PrefabRegistry.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/common/GameAssembly.h"

namespace Game
{
using namespace VeltoEngine;

PrefabRegistry* PrefabRegistry::Instance = nullptr;

void PrefabRegistry::Awake()
{
    DontDestroyOnLoad(get_gameObject());
    // Tests for a live object, not just a non-null pointer, so a new registry can take over from a
    // destroyed one.
    if (ambrel::IsAlive(Instance))
    {
        Destroy(get_gameObject());
        return;
    }
    Instance = this;
}

GameObject* PrefabRegistry::Find(ambrel::String* name)
{
    return Ref<PrefabRegistry>(Instance)->FindPrefab(name);
}

GameObject* PrefabRegistry::FindPrefab(ambrel::String* name)
{
    // A null name finds a prefab of the empty name.
    String* wanted = name != nullptr ? name : ambrel::NewString("");
    // Of several prefabs with the same name the first in the list wins, and entries that are not
    // alive are skipped.
    for (int32_t i = 0; i < prefabs->size; ++i)
    {
        auto* prefab = static_cast<GameObject*>(ambrel::ListGet(prefabs, i));
        if (ambrel::IsAlive(prefab) && ambrel::StringEquals(prefab->get_name(), wanted))
            return prefab;
    }
    return nullptr;
}
} // namespace Game

AMBREL_CLASSES(GamePrefabRegistry)
{
    using namespace ambrel;
    using Game::PrefabRegistry;
    DefineClass<PrefabRegistry>(Game::kGameAssembly, "Game", "PrefabRegistry")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Instance", &PrefabRegistry::Instance, kFieldPublic | kFieldStatic)
        .FieldOfGenericType("prefabs", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "GameObject"}}, detail::MemberOffset(&PrefabRegistry::prefabs))
        .Method<&PrefabRegistry::Find>("Find")
        .Method<&PrefabRegistry::FindPrefab>("FindPrefab");
}
