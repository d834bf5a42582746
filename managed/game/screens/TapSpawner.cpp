#include "managed/game/screens/TapSpawner.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Input.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"

namespace Game
{
using namespace VeltoEngine;

void TapSpawner::Start()
{
    level = FindObjectOfType<LevelController>();
}

void TapSpawner::OnPointerDown(UI::PointerEventRecord*)
{
    // The level comes from the spawner's prefab after this start at the earliest.
    if (!level)
        level = FindObjectOfType<LevelController>();
    if (!level || !level->playing || level->HasBodies())
        return;
    Ref<Camera> camera = Camera::get_main();
    if (!camera)
        return;
    const Ray ray = camera->ScreenPointToRay(Input::get_mousePosition());
    spawned = level->Spawn(Vector3{ray.origin.x, ray.origin.y, 0.0f});
}
} // namespace Game

AMBREL_CLASSES(GameTapSpawner)
{
    using namespace ambrel;
    using Game::TapSpawner;
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    constexpr uint16_t kState = kFieldPublic | kFieldNotSerialized;
    DefineClass<TapSpawner>(Game::kGameAssembly, Game::kGameNamespace, "TapSpawner")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IPointerDownTarget")
        .Field("level", &TapSpawner::level, kState)
        .Field("spawned", &TapSpawner::spawned, kState)
        // The UI event system's handler kind calls this name.
        .Method<&TapSpawner::OnPointerDown>("HandlePointerDown", kHandler);
}
