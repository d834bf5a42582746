#include "managed/game/play/LevelDisplay.h"

#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"

namespace Game
{
using namespace VeltoEngine;

void ThrowsDisplay::Update()
{
    // Without a level there is nothing to show, icons or not.
    if (level.Get() == nullptr)
        RaiseNullReference();
    Ref<ambrel::ArrayOf<GameObject*>> all = icons;
    // The throws left, the body waiting on the launcher among them.
    const int32_t left = level->ThrowsToShow();
    for (uintptr_t i = 0; i < all->length; ++i)
    {
        Ref<GameObject> icon = (*all)[i];
        icon->SetActive(int32_t(i) < left);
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
