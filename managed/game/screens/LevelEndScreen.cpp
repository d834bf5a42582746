/*
 * Ends a level on screen: the level behind is brought to a standstill, the outcome is reported to
 * the tracker and the messenger, and the scene's GameSceneUI then takes over. ShowWon and ShowLost
 * are the two ways in, and both stop the level before they report anything. A win also turns the
 * throws left into stars, which colour the ResultStars row and go on to the overlay. The scene's
 * objects are looked up at the moment of use, and those missing are skipped.
 */
#include "managed/game/play/LevelScreens.h"

#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/LevelTable.h"
#include "managed/game/play/BodyFace.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/MeshColorPulse.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LevelTimer.h"
#include "managed/game/screens/Tutorial.h"
#include "managed/ui/Image.h"

namespace Game
{
using namespace VeltoEngine;

// Counts the Target components found at the moment of the call, so the reports carry the number at
// the level's end; no array counts as 0.
int32_t LevelEndScreen::CountedObjects()
{
    ambrel::ArrayOf<Target*>* targets = EngineObject::FindObjectsOfType<Target>();
    return targets != nullptr ? int32_t(targets->length) : 0;
}

void LevelEndScreen::StopLevelBehind()
{
    // Only the canvas is switched off, so the hud object and its other components stay as they
    // are.
    if (Ref<GameHud> hud = FindObjectOfType<GameHud>())
        if (auto* canvas = hud->GetComponent<Canvas>())
            canvas->set_enabled(false);
    ClearBodiesButton::Hide();
    ShortPullNotice::Hide();
    TutorialSequence::StopAll();
    if (Ref<LevelTable> table = FindObjectOfType<LevelTable>())
    {
        // Made on the first call and kept for later ones. The names come from LevelTable's own
        // constants, so the cancelled calls match its methods.
        static ambrel::String* const spawn = ambrel::NewString(LevelTable::kSpawnMethod);
        static ambrel::String* const refresh = ambrel::NewString(LevelTable::kRefreshMethod);
        // The pending timed calls are cancelled by name as well as the table being switched off,
        // so that no further spawn or refresh comes up behind the result.
        table->CancelInvoke(spawn);
        table->CancelInvoke(refresh);
        table->set_enabled(false);
    }
    ambrel::ArrayOf<CommentBubble*>* bubbles = FindObjectsOfType<CommentBubble>();
    // The whole object of each bubble goes, not just its component.
    for (uintptr_t i = 0; bubbles != nullptr && i < bubbles->length; ++i)
        Destroy((*bubbles)[i]->get_gameObject());
    StopLevelMotion();
}

namespace
{
// Switches off every loaded T for which stops(T&) is true (it may stop
// more of the object first).
template <typename T, typename F> void StopAll(F stops)
{
    // The test runs first and may clean up the object; returning false leaves that component
    // enabled. Empty entries are passed over before the test sees them.
    ambrel::ArrayOf<T*>* all = EngineObject::FindObjectsOfType<T>();
    for (uintptr_t i = 0; all != nullptr && i < all->length; ++i)
        if (Ref<T> one = (*all)[i]; one && stops(*one))
            one->set_enabled(false);
}
template <typename T> void StopAll()
{
    StopAll<T>([](T&) { return true; });
}

// A face's running expression or blink ends where it is.
void StopFaceTimers(SkinnedMeshRenderer* face)
{
    // Tweens are looked up by their target, here the renderer, so switching off the face component
    // would not reach them.
    if (face != nullptr)
        Tween::TweenEngine::KillTweensOf(face);
}
} // namespace

void LevelEndScreen::StopLevelMotion()
{
    // The result panel's own animators live on canvases and play on.
    StopAll<Animator>([](Animator& animator) { return animator.GetComponentInParent<Canvas>() == nullptr; });
    // Static, so the lambdas below can use both names without capturing them.
    static ambrel::String* const blink = ambrel::NewString("Blink");
    static ambrel::String* const flash = ambrel::NewString(RandomFlasher::kFlashMethod);
    StopAll<BlinkFace>(
        [](BlinkFace& face)
        {
            // The repeating blink is cancelled before the tweens are ended, so no later blink
            // starts a new one on a stopped face.
            face.CancelInvoke(blink);
            StopFaceTimers(face.face.Get());
            return true;
        });
    StopAll<FaceStretch>(
        [](FaceStretch& face)
        {
            StopFaceTimers(face.face.Get());
            return true;
        });
    StopAll<LookOffsets>();
    StopAll<ImpactSquash>();
    StopAll<BumpFace>();
    StopAll<PullAnimatorDriver>();
    StopAll<MeshColorPulse>();
    StopAll<RandomFlasher>(
        [](RandomFlasher& flasher)
        {
            flasher.CancelInvoke(flash);
            return true;
        });
}

void LevelEndScreen::ShowWon(int32_t throwsLeft)
{
    // 1 stands for a win and 2 for a loss.
    shownResult = 1;
    shownThrowsLeft = throwsLeft;
    // Comes before the overlay is called, so what the overlay starts afterwards is not caught by
    // this stop.
    StopLevelBehind();
    const int32_t stars = StarsFor(throwsLeft);
    if (Ref<ResultStars> row = FindObjectOfType<ResultStars>())
        row->Show(stars);
    EventTracker::LevelWon(LevelSpawner::currentLevelName, throwsLeft, CountedObjects(), 0, LevelTimer::Elapsed);
    // A win raises two events, the won event with the level's name first and then the ended event
    // that a loss raises too.
    GameMessenger::Broadcast(GameMessenger::LevelWonEvent, LevelSpawner::currentLevelName);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    if (Ref<GameSceneUI> ui = FindObjectOfType<GameSceneUI>())
        ui->LevelComplete(stars);
}

int32_t LevelEndScreen::StarsFor(int32_t throwsLeft)
{
    Ref<LevelController> level = LevelController::FindActive();
    // Without an active level the win is taken as made with the first throw: 2 left gives 3
    // throws, and 1 + ceil(2 * 2 / 2) is three stars. With a level of 5 throws and 2 left it is 1
    // + ceil(4 / 4), two stars.
    const int32_t throws = level ? level->levelThrows : throwsLeft + 1;
    return GameSceneUI::StarsFor(throwsLeft, throws);
}

void LevelEndScreen::ShowLost()
{
    // The throws left are not touched here, so shownThrowsLeft keeps the value of an earlier win,
    // if there was one.
    shownResult = 2;
    StopLevelBehind();
    EventTracker::LevelLost(LevelSpawner::currentLevelName, CountedObjects(), LevelTimer::Elapsed);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    if (Ref<GameSceneUI> ui = FindObjectOfType<GameSceneUI>())
        ui->LevelFailed();
}

void ResultStars::Ctor()
{
    // The list starts empty, and Show colours nothing until it has images.
    stars = ambrel::NewList(ambrel::ClassOf<UI::Image>());
    earnedColor = Color{1.0f, 0.8f, 0.2f, 1.0f};
    emptyColor = Color{0.3f, 0.32f, 0.4f, 0.6f};
}

void ResultStars::Show(int32_t count)
{
    // Kept even when there is no image to colour.
    shown = count;
    // Images are filled by position: with three of them and a count of 2, indices 0 and 1 get the
    // earned colour and index 2 the empty one. A missing image still takes up its place, and a
    // count beyond the list just colours them all.
    for (int32_t i = 0; stars != nullptr && i < stars->size; ++i)
        if (Ref<UI::Image> star = static_cast<UI::Image*>(ambrel::ListGet(stars, i)))
            star->set_color(i < count ? earnedColor : emptyColor);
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
        .Method<&LevelEndScreen::StarsFor>("StarsFor")
        .Method<&LevelEndScreen::StopLevelBehind>("StopLevelBehind")
        .Method<&LevelEndScreen::StopLevelMotion>("StopLevelMotion");
    // The element type of the stars list is spelled out here and has to agree with the one Ctor
    // creates it with, since Show casts the entries to Image without a check.
    DefineClass<ResultStars>(kGameAssembly, "Game", "ResultStars")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("stars", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine.UI", "Image"}}, detail::MemberOffset(&ResultStars::stars))
        .Field("earnedColor", &ResultStars::earnedColor)
        .Field("emptyColor", &ResultStars::emptyColor)
        .Field("shown", &ResultStars::shown, kFieldPublic | kFieldNotSerialized)
        .Method<&ResultStars::Ctor>(".ctor")
        .Method<&ResultStars::Show>("Show");
}
