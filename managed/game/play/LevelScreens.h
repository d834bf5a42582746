#pragma once
// The screens the level rules drive, declared below the screens: the
// level controller and the thrown bodies call them, and their sources
// (screens/LevelEndScreen.cpp, screens/ClearBodiesButton.cpp,
// screens/TapSpawner.cpp) read the level controller back.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace Game
{
struct LevelController;

// The level-end screen as the level rules use it: the level controller finds
// it, activates it and tells it whether the level was won (with the throws
// left) or lost. It reports the result to the event tracker and raises the
// messenger's level-won and level-ended events (the reports carry the
// seconds of LevelTimer), then passes the result on to the scene's
// GameSceneUI: a win with the stars its throws left earn, or a loss.
struct LevelEndScreen : VeltoEngine::MonoBehaviour
{
    // 0 nothing shown yet, 1 won, 2 lost.
    int32_t shownResult;
    int32_t shownThrowsLeft;

    void ShowWon(int32_t throwsLeft);
    void ShowLost();

    // What plays on behind the result panel stops or goes: the hud's
    // canvas, the clear button, the comment bubbles and their table, the
    // tutorial and the short pull's notice; and the level's motion
    // (StopLevelMotion).
    static void StopLevelBehind();
    // The level stands still behind the panel, where its blur keeps one
    // picture of it: the animators off the canvases (the launcher's) stop,
    // and so do the bodies' faces with their timers, the launcher's pull
    // driver, the mesh pulses and the flashers.
    static void StopLevelMotion();

    // The objects the reports count: the level's targets.
    static int32_t CountedObjects();
    // The stars of a win with throwsLeft, against the throws the scene's
    // level started with.
    static int32_t StarsFor(int32_t throwsLeft);
};

// The result panel's row of stars: the first count images take the earned
// colour, the others the empty one.
struct ResultStars : VeltoEngine::MonoBehaviour
{
    ambrel::List* stars; // of UI.Image
    VeltoEngine::Color earnedColor;
    VeltoEngine::Color emptyColor;
    int32_t shown; // the count shown last

    void Ctor();
    void Show(int32_t count);
};

// The level screen's button that clears the bodies in play; shown when a body
// is thrown and hidden once no body is left.
struct ClearBodiesButton : VeltoEngine::MonoBehaviour
{
    static ClearBodiesButton* instance;
    LevelController* level;

    void Awake();
    // Without a live button both do nothing.
    static void Show();
    static void Hide();
    // The button's action.
    void OnClick();
};
// The launcher's word to a player whose pull was too short to throw: a
// label shown for a moment. Without a live notice Show does nothing.
struct ShortPullNotice : VeltoEngine::MonoBehaviour
{
    static ShortPullNotice* instance;
    float showSeconds;
    float shownFor; // seconds left on screen; 0 hidden

    void Ctor() { showSeconds = 2.0f; }
    void Awake();
    void Update();
    static void Show();
    static void Hide();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelEndScreen, "Game", "LevelEndScreen")
AMBREL_MANAGED_NAME(Game::ClearBodiesButton, "Game", "ClearBodiesButton")
AMBREL_MANAGED_NAME(Game::ResultStars, "Game", "ResultStars")
AMBREL_MANAGED_NAME(Game::ShortPullNotice, "Game", "ShortPullNotice")
