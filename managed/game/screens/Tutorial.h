#pragma once
// The instruction panels a level opens with the first time it is played
// (never once it is completed, and once per level ever: the saved progress
// remembers it, so a retry or a restart does not bring it back): the sequence
// shows its steps one after another, waits for the player's next, hides the
// step, pauses and goes on; meanwhile the scene's TutorialSuspended component
// is disabled. A step reports the end of its show and hide through its two
// flags; CanvasGroupStep fades a canvas group in and out with the tween
// engine and switches its interactivity.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Game
{
using ambrel::Ref;
// Marks what a running tutorial holds back: the sequence disables it while
// it runs and enables it afterwards; nothing else is touched.
struct TutorialSuspended : VeltoEngine::MonoBehaviour
{
};

struct TutorialStep : VeltoEngine::MonoBehaviour
{
    bool shown;
    bool hidden;

    // Virtual; the base does nothing (a sequence waits at it for ever).
    void Show() {}
    void Hide() {}
    // Calls the override of the step's class.
    void ShowVirtual();
    void HideVirtual();
};

struct CanvasGroupStep : TutorialStep
{
    // The canvas group's property the fades animate.
    static constexpr const char* kAlphaProperty = "alpha";

    float fadeInDuration;
    float fadeOutDuration;
    Ref<VeltoEngine::CanvasGroup> group;

    void Ctor();
    void Show();
    void Hide();
    void OnShown(Tween::TweenBase* tween);
    void OnHidden(Tween::TweenBase* tween);

private:
    void Fade(float alpha, float duration, const char* completion);
};

struct TutorialSequence : VeltoEngine::MonoBehaviour
{
    float stepPause;
    ambrel::List* steps; // of TutorialStep
    bool advanceRequested;

    void Ctor();
    void Start();
    // The panels' next button.
    void Next() { advanceRequested = true; }
    // The level has ended: every running sequence stops, its panels go and
    // what it held back is released.
    static void StopAll();

    ambrel::Iterator SequenceRoutine();
    ambrel::Iterator ShowRoutine(TutorialStep* step);
    ambrel::Iterator HideRoutine(TutorialStep* step);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::TutorialSuspended, "Game", "TutorialSuspended")
AMBREL_MANAGED_NAME(Game::TutorialStep, "Game", "TutorialStep")
AMBREL_MANAGED_NAME(Game::CanvasGroupStep, "Game", "CanvasGroupStep")
AMBREL_MANAGED_NAME(Game::TutorialSequence, "Game", "TutorialSequence")
