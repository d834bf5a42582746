#pragma once
// The level scene's overlay: the result panel shown when the level ends
// (stars, the next level unlocked, the progress saved) with its next, replay
// and back buttons; the slide-down menu with the hint, throw and coin
// counters; the palette item dragged into the level; the level's timer and
// the click sound of its buttons.
//
// The level-end screen (LevelEndScreen) is what the level rules call: it
// reports the result, raises the messenger's events and then passes the
// result on to the scene's GameSceneUI, whose coroutines show it and record
// the progress. The progress only ever rises: replaying a level with fewer
// stars keeps its record.
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/ui/EventData.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
struct GameSettings;

struct GameSceneUI : VeltoEngine::MonoBehaviour
{
    // Values of the own animator's state parameter.
    static constexpr int32_t kStateIdle = -1;
    static constexpr int32_t kStateLost = 4;
    static constexpr const char* kStateParameter = "State";
    static constexpr const char* kPanelShowAnimation = "ResultPanelShow";
    static constexpr const char* kPanelHideAnimation = "ResultPanelHide";
    // Localization keys of the result message by stars.
    static constexpr const char* kOneStarKey = "LevelEnd.OneStar";
    static constexpr const char* kTwoStarsKey = "LevelEnd.TwoStars";
    static constexpr const char* kThreeStarsKey = "LevelEnd.ThreeStars";
    // The menu scene's entry modes a level leaves it with: the settings, the
    // level select of the group, and the end of the last group.
    static constexpr int32_t kEntrySettings = 1;
    static constexpr int32_t kEntryLevelSelect = 2;
    static constexpr int32_t kEntryAllDone = 3;
    // Seconds the leaving animation waits before the panel hides.
    static constexpr float kLeaveDelay = 0.5f;

    ambrel::List* shownOnWin;  // of GameObject
    ambrel::List* shownOnFail; // of GameObject
    Ref<VeltoEngine::UI::Image> resultImage;
    Ref<VeltoEngine::Animation> resultPanel;
    Ref<VeltoEngine::Sprite> failSprite;
    Ref<VeltoEngine::UI::Text> resultText; // optional

    void Ctor();
    void Start();

    // The level-end screen calls these after its reports; they start the
    // result coroutines and return at once.
    void LevelComplete(int32_t stars);
    void LevelFailed();
    // Buttons.
    void BackToLevelSelect();
    void Replay();
    static void NextLevel();
    // NextLevel for a button's stored action, which calls instance methods only.
    void NextLevelButton() { NextLevel(); }

    ambrel::Iterator LevelCompleteRoutine(int32_t stars);
    ambrel::Iterator LevelFailedRoutine();
    ambrel::Iterator LeaveSceneRoutine(ambrel::String* sceneName);

    // The stars of a won level: three when the winning body was the first
    // of the level's throws, one when it came with the last throw (or a
    // stored extra throw), and two in between by the share of throws left:
    // 1 + ceil(2 * left / (throws - 1)). A level of one throw won is three.
    static int32_t StarsFor(int32_t throwsLeft, int32_t levelThrows);

    // Records a win of the selected level with stars in the progress: the
    // level's state rises to 2 + stars (never falls), the next level opens
    // (after level 20 the next group unlocks), the last level played
    // advances (never past the group's level prefabs, never into a locked
    // group) and the progress is saved.
    static void RecordWin(Ref<GameSettings> settings, int32_t stars);
    // The selected level after NextLevel's rule; true when the level scene
    // is to be played again, false when the menu comes (after the last
    // level of the last group).
    static bool AdvanceToNextLevel(Ref<GameSettings> settings);

    // Switches on the scene's camera image effect (the first component of
    // the CameraImageEffect family, enabled or not), if there is one: the
    // level shows through it behind the result panel.
    static void EnableImageEffect();

private:
    void ShowPanel();
    void SetState(int32_t value);
    void SetActive(ambrel::List* objects, bool active);
};

// A plain box over the camera's kept picture (the blurred level behind the
// result panel): once the box has been drawn over that picture, it is drawn
// into it, and while the camera shows the picture unchanged the canvas leaves
// the box out. The pixels are the same; the box's blend is paid once, not
// every frame.
struct HeldPictureBox : VeltoEngine::MonoBehaviour
{
    Ref<ImageEffects::BlurOptimizedEffect> blur;
    Ref<VeltoEngine::UI::Image> box;
    // The kept picture the box was drawn into (not serialized).
    Ref<VeltoEngine::RenderTexture> drawnInto;

    void OnEnable();
    void OnDisable();
    void LateUpdate();
    ambrel::Iterator DrawRoutine();
    // Draws the box into the kept picture when it showed over it this frame.
    void DrawIntoHeldPicture();
};

// The whole overlay over the camera's kept picture (the end screen standing
// still): once the overlay has drawn two frames alike over that picture, the
// screen is copied, and while nothing the overlay draws changes the camera
// shows the copy and the overlay's renderers are culled (culled graphics still
// take touches). The frames are the same; the overlay's blends are paid once.
// The copy holds all the screen held, so the canvases drawn over the overlay
// must show nothing while it is taken (the loading curtain is clear then),
// and the overlay's own graphics must not be culled by anything else.
struct HeldOverlay : VeltoEngine::MonoBehaviour
{
    Ref<ImageEffects::BlurOptimizedEffect> blur;
    // Not serialized: the copy, the kept picture it was taken over, the
    // canvases' event handler, and the overlay's look last frame and in the copy.
    Ref<VeltoEngine::RenderTexture> copy;
    Ref<VeltoEngine::RenderTexture> copiedOver;
    Ref<VeltoEngine::WillRenderCanvasesHandler> beforeCanvases;
    uint64_t lastLook;
    uint64_t copiedLook;
    bool holding;
    // The device's copy comes out the other way up: nothing is held.
    bool refused;

    void OnEnable();
    void OnDisable();
    // Before the canvases are batched: hold the copy or draw the overlay.
    void BeforeCanvases();
    ambrel::Iterator CopyRoutine();

private:
    // What decides the overlay's pixels: its graphics, their colours,
    // materials, textures, places and sizes, its groups' alpha, the screen.
    uint64_t Look();
    void SetHolding(bool value);
    void ReleaseCopy();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::GameSceneUI, "Game", "GameSceneUI")
AMBREL_MANAGED_NAME(Game::HeldPictureBox, "Game", "HeldPictureBox")
AMBREL_MANAGED_NAME(Game::HeldOverlay, "Game", "HeldOverlay")
