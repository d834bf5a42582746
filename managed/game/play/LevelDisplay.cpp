#include "managed/game/play/LevelDisplay.h"

#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"

namespace Game
{
using namespace VeltoEngine;

void ThrowsDisplay::Update()
{
    if (level == nullptr || icons == nullptr)
        RaiseNullReference();
    // The throws left are the bodies to come after the one signalled.
    for (uintptr_t i = 0; i < icons->length; ++i)
    {
        GameObject* icon = (*icons)[i];
        if (icon == nullptr)
            RaiseNullReference();
        icon->SetActive(int32_t(i) < level->throwsLeft);
    }
}
} // namespace Game

AMBREL_CLASSES(GameLevelDisplay)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<ThrowsDisplay>(kGameAssembly, "Game", "ThrowsDisplay")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("icons", &ThrowsDisplay::icons)
        .Field("level", &ThrowsDisplay::level);
    DefineClass<LevelColorFlag>(kGameAssembly, "Game", "LevelColorFlag")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("lightColors", &LevelColorFlag::lightColors)
        .Method<&LevelColorFlag::Ctor>(".ctor");
}
