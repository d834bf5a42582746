#include "managed/game/screens/LevelEndScreen.h"

#include "managed/game/common/EventTracker.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"

namespace Game
{
using namespace VeltoEngine;

float LevelTimer::elapsed = 0.0f;

int32_t LevelEndScreen::CountedObjects()
{
    ambrel::ArrayOf<Target*>* targets = EngineObject::FindObjectsOfType<Target>();
    return targets != nullptr ? int32_t(targets->length) : 0;
}

void LevelEndScreen::ShowWon(int32_t throwsLeft)
{
    shownResult = 1;
    shownThrowsLeft = throwsLeft;
    EventTracker::LevelWon(LevelSpawner::currentLevelName, throwsLeft, CountedObjects(), 0, LevelTimer::elapsed);
    GameMessenger::Broadcast(GameMessenger::LevelWonEvent, LevelSpawner::currentLevelName);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
}

void LevelEndScreen::ShowLost()
{
    shownResult = 2;
    EventTracker::LevelLost(LevelSpawner::currentLevelName, CountedObjects(), LevelTimer::elapsed);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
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
        .Method<&LevelEndScreen::ShowLost>("ShowLost");
}
