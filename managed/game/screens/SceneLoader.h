#pragma once
// Scene changes of the game's scripts: SceneLoader is a full-screen curtain
// (a canvas group among its children) kept across scene loads. A load fades
// the curtain in over the old scene, blocking its input at once, and loads
// the scene when the fade ends; the new scene lifts the curtain again
// (SceneLoader::FadeIn, CurtainLifter). One load per fade: a load asked while
// one is under way is dropped, so the scene asked first is the one loaded,
// once. Without a live loader a load happens at once, with no fade.
//
// IntroScreen is the splash scene: a blinking face, then a background load of
// the menu scene with a progress bar. SceneShortcuts are the static loads of
// buttons.
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Meshes.h"

#include <cstdint>

namespace Tween
{
struct TweenBase;
struct Tweener;
} // namespace Tween

namespace VeltoEngine::UI
{
struct Image;
}

namespace Game
{
using ambrel::Ref;
struct SceneLoader;

// A load waiting for the curtain's fade: the scene by name, or by build
// index when the name is null.
struct SceneLoadRequest : ambrel::Object
{
    SceneLoader* loader;
    ambrel::String* sceneName;
    int32_t buildIndex;
    Tween::Tweener* fade;

    void OnFadeComplete(Tween::TweenBase* tween);
};

struct SceneLoader : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kAlphaProperty = "alpha";

    static SceneLoader* Instance;

    VeltoEngine::CanvasGroup* curtain;
    float fadeTime;
    // The load under way, until its fade ends; null when none.
    SceneLoadRequest* pendingLoad;
    // The curtain's lift, while it runs.
    Tween::Tweener* liftTween;

    void Ctor();
    void Awake();

    static void Load(ambrel::String* sceneName);
    static void Load(int32_t buildIndex);
    static void FadeIn();

    void LoadScene(ambrel::String* sceneName);
    void LoadScene(int32_t buildIndex);
    void FadeInCurtain();
    void OnLiftComplete(Tween::TweenBase* tween);

    // The engine's own load, at once.
    static void LoadNow(ambrel::String* sceneName, int32_t buildIndex);

private:
    void StartLoad(ambrel::String* sceneName, int32_t buildIndex);
};

// Lifts the curtain when its scene starts.
struct CurtainLifter : VeltoEngine::MonoBehaviour
{
    void Start();
};

struct SceneShortcuts
{
    static void ReloadScene();
    static void LoadScene(int32_t buildIndex);
    static void LoadMenu();
};

struct IntroScreen : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kActivateMethod = "ActivateLater";
    static constexpr const char* kLoadMethod = "StartLoading";
    static constexpr int32_t kBlinkShape = 1;

    float blinkDuration;
    float activateDelay;
    VeltoEngine::AnimationCurve* blinkCurve;
    VeltoEngine::Behaviour* activateLater;
    float loadDelay;
    Ref<VeltoEngine::Component> loadingPanel;
    VeltoEngine::UI::Image* progressFill;
    VeltoEngine::SkinnedMeshRenderer* face;
    VeltoEngine::AsyncOperation* loadOperation;

    void Ctor();
    void Awake();
    ambrel::Iterator Start();
    void Update();
    void ActivateLater();
    void StartLoading();
    void OnBlinkUpdate(Tween::TweenBase* tween);
    void OnBlinkComplete(Tween::TweenBase* tween);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SceneLoadRequest, "Game", "SceneLoadRequest")
AMBREL_MANAGED_NAME(Game::SceneLoader, "Game", "SceneLoader")
AMBREL_MANAGED_NAME(Game::CurtainLifter, "Game", "CurtainLifter")
AMBREL_MANAGED_NAME(Game::IntroScreen, "Game", "IntroScreen")
