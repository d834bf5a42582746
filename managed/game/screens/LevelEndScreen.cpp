#include "managed/game/play/LevelScreens.h"

#include "managed/game/common/EventTracker.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LevelTimer.h"

namespace Game
{
using namespace VeltoEngine;

int32_t LevelEndScreen::CountedObjects()
{
    ambrel::ArrayOf<Target*>* targets = EngineObject::FindObjectsOfType<Target>();
    return targets != nullptr ? int32_t(targets->length) : 0;
}

void LevelEndScreen::ShowWon(int32_t throwsLeft)
{
    shownResult = 1;
    shownThrowsLeft = throwsLeft;
    EventTracker::LevelWon(LevelSpawner::currentLevelName, throwsLeft, CountedObjects(), 0, LevelTimer::Elapsed);
    GameMessenger::Broadcast(GameMessenger::LevelWonEvent, LevelSpawner::currentLevelName);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    if (Ref<GameSceneUI> ui = FindObjectOfType<GameSceneUI>())
        ui->LevelComplete(StarsFor(throwsLeft));
}

int32_t LevelEndScreen::StarsFor(int32_t throwsLeft)
{
    Ref<LevelController> level = FindObjectOfType<LevelController>();
    const int32_t throws = level ? level->levelThrows : throwsLeft + 1;
    return GameSceneUI::StarsFor(throwsLeft, throws);
}

void LevelEndScreen::ShowLost()
{
    shownResult = 2;
    EventTracker::LevelLost(LevelSpawner::currentLevelName, CountedObjects(), LevelTimer::Elapsed);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    if (Ref<GameSceneUI> ui = FindObjectOfType<GameSceneUI>())
        ui->LevelFailed();
}
} // namespace Game

AMBREL_CLASSES(GameLevelScreens)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<LevelEndScreen>(kGameAssembly, "Game", "LevelEndScreen")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("shownResult", &LevelEndScreen::shownResult, kFieldPrivate)
        .Field("shownThrowsLeft", &LevelEndScreen::shownThrowsLeft, kFieldPrivate)
        .Method<&LevelEndScreen::ShowWon>("ShowWon")
        .Method<&LevelEndScreen::ShowLost>("ShowLost")
        .Method<&LevelEndScreen::StarsFor>("StarsFor");
}
