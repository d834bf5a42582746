#pragma once
// The named prefabs the game instantiates by name (the levels' content among
// them), kept across scenes by the first registry to wake.
#include "managed/engine-api/Behaviours.h"

namespace Game
{
using ambrel::Ref;
struct PrefabRegistry : VeltoEngine::MonoBehaviour
{
    static PrefabRegistry* Instance;
    Ref<ambrel::List> prefabs; // of GameObject

    void Awake();
    // FindPrefab of the live registry; without one, a null-reference error.
    static VeltoEngine::GameObject* Find(ambrel::String* name);
    // The first prefab whose name equals the name exactly; null when none.
    VeltoEngine::GameObject* FindPrefab(ambrel::String* name);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::PrefabRegistry, "Game", "PrefabRegistry")
