#include "managed/game/play/LevelScreens.h"

#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"

namespace Game
{
using namespace VeltoEngine;

ClearBodiesButton* ClearBodiesButton::instance = nullptr;

void ClearBodiesButton::Awake()
{
    instance = this;
    // The spawner may make the level after this wakes: OnClick looks again.
    level = LevelController::FindActive();
    get_gameObject()->SetActive(false);
}

void ClearBodiesButton::Show()
{
    if (ambrel::IsAlive(instance))
        instance->get_gameObject()->SetActive(true);
}

void ClearBodiesButton::Hide()
{
    if (ambrel::IsAlive(instance))
        instance->get_gameObject()->SetActive(false);
}

void ClearBodiesButton::OnClick()
{
    // The level in play now: the one found on wake may be gone, or not yet
    // made when the button woke.
    if (!ambrel::IsAlive(level))
        level = LevelController::FindActive();
    // A destroyed level raises as well: clearing it is managed work.
    if (!ambrel::IsAlive(level))
        RaiseNullReference();
    level->ClearBodies();
    Hide();
}
} // namespace Game

AMBREL_CLASSES(GameClearBodiesButton)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<ClearBodiesButton>(kGameAssembly, "Game", "ClearBodiesButton")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("instance", &ClearBodiesButton::instance, kFieldPrivate | kFieldStatic)
        .Field("level", &ClearBodiesButton::level)
        .Method<&ClearBodiesButton::Show>("Show")
        .Method<&ClearBodiesButton::Hide>("Hide")
        .Method<&ClearBodiesButton::OnClick>("OnClick");
}
