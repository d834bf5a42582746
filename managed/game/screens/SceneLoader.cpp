/*
 * Changes scenes behind a curtain: a canvas group fades to opaque, the scene is loaded when that
 * fade completes, and a CurtainLifter starts the fade back. The static Load and FadeIn work
 * through the one Instance; without a live one, Load switches at once and FadeIn does nothing.
 * pendingLoad and liftTween record the running fade in each direction. IntroScreen stands apart:
 * it loads the menu asynchronously with a progress bar while a face blinks.
 */
#include "managed/game/screens/SceneLoader.h"

#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/ui/Image.h"

namespace Game
{
using namespace VeltoEngine;
using Tween::TweenBase;
using Tween::TweenCallback;
using Tween::TweenEngine;
using Tween::Tweener;
using Tween::TweenParameters;

// Awake sets it and nothing here clears it, so the static entry points ask IsAlive instead of
// comparing with null.
SceneLoader* SceneLoader::Instance = nullptr;

namespace
{
// The method is looked up by name and its one parameter, so each callback named this way needs a
// matching Method entry in the class tables below.
TweenCallback* CallbackOf(ambrel::Object* target, const char* method)
{
    return static_cast<TweenCallback*>(
        ambrel::NewDelegate(ManagedClassOf<TweenCallback>(), target, ambrel::DeclaredMethod(target->klass, method, 1)));
}

// A tween of the canvas group's alpha to the value, added and started.
Tweener* FadeTo(CanvasGroup* group, float alpha, float seconds, TweenCallback* onComplete)
{
    auto* parameters = New<TweenParameters>()
                           ->AddNamedFloat(ambrel::NewString(SceneLoader::kAlphaProperty), alpha, false)
                           ->SetOnComplete(onComplete);
    auto* tween = New<Tweener>(static_cast<ambrel::Object*>(group), seconds, parameters);
    // The completion callbacks take the tween out of the engine again.
    TweenEngine::Add(tween);
    tween->Play();
    return tween;
}
} // namespace

// Runs once the curtain is opaque. pendingLoad is cleared before the switch because the loader
// outlives the scene, and a leftover request would make StartLoad refuse every later load.
void SceneLoadRequest::OnFadeComplete(TweenBase* tween)
{
    TweenEngine::Remove(tween);
    if (loader != nullptr && loader->pendingLoad == this)
        loader->pendingLoad = nullptr;
    SceneLoader::LoadNow(sceneName, buildIndex);
}

void SceneLoader::Ctor()
{
    fadeTime = 0.5f;
}

// A missing curtain is tolerated here, but StartLoad and FadeInCurtain raise on it. The object is
// kept across loads so that the curtain still covers the screen when the next scene asks for the
// lift.
void SceneLoader::Awake()
{
    curtain = GetComponentInChildren<CanvasGroup>();
    if (curtain != nullptr)
        curtain->set_alpha(0.0f);
    Instance = this;
    DontDestroyOnLoad(get_gameObject());
}

void SceneLoader::Load(ambrel::String* sceneName)
{
    if (ambrel::IsAlive(Instance))
        Instance->LoadScene(sceneName);
    else
        LoadNow(sceneName, -1);
}

void SceneLoader::Load(int32_t buildIndex)
{
    if (ambrel::IsAlive(Instance))
        Instance->LoadScene(buildIndex);
    else
        LoadNow(nullptr, buildIndex);
}

void SceneLoader::FadeIn()
{
    if (ambrel::IsAlive(Instance))
        Instance->FadeInCurtain();
}

// The name wins when there is one; the index counts only when the name is null. Callers with a
// name therefore pass -1 as a filler.
void SceneLoader::LoadNow(ambrel::String* sceneName, int32_t buildIndex)
{
    if (sceneName != nullptr)
        Application::LoadLevel(sceneName);
    else
        Application::LoadLevel(buildIndex);
}

void SceneLoader::LoadScene(ambrel::String* sceneName)
{
    StartLoad(sceneName, -1);
}

void SceneLoader::LoadScene(int32_t buildIndex)
{
    StartLoad(nullptr, buildIndex);
}

// The request carries the name or index through the fade. With a fadeTime of 0.5, a call at 0 s
// loads at about 0.5 s, and another call at 0.3 s is dropped.
void SceneLoader::StartLoad(ambrel::String* sceneName, int32_t buildIndex)
{
    // The curtain already falls for a load: a second one would load twice.
    if (pendingLoad != nullptr)
        return;
    // Raised before the running lift is touched.
    if (curtain == nullptr)
        RaiseNullReference();
    // A lift still running would clear the curtain under the new fade.
    if (liftTween != nullptr)
    {
        TweenEngine::Remove(liftTween);
        liftTween = nullptr;
    }
    // The fade starts from clear even if a lift was cut off halfway. Raycasts are blocked from
    // here until OnLiftComplete, so clicks cannot reach the scene underneath.
    curtain->set_alpha(0.0f);
    curtain->set_blocksRaycasts(true);
    auto* request = New<SceneLoadRequest>();
    request->loader = this;
    request->sceneName = sceneName;
    request->buildIndex = buildIndex;
    // Set before the fade starts, so that OnFadeComplete finds its own request to clear however
    // soon it runs.
    pendingLoad = request;
    request->fade = FadeTo(curtain, 1.0f, fadeTime, CallbackOf(request, "OnFadeComplete"));
}

// Unlike StartLoad, this leaves the alpha alone, so the lift goes on from whatever the curtain
// shows. A running lift is replaced, which keeps two tweens from driving the same alpha.
void SceneLoader::FadeInCurtain()
{
    // Raised before the running lift is removed.
    if (curtain == nullptr)
        RaiseNullReference();
    if (liftTween != nullptr)
        TweenEngine::Remove(liftTween);
    liftTween = FadeTo(curtain, 0.0f, fadeTime, CallbackOf(this, "OnLiftComplete"));
}

void SceneLoader::OnLiftComplete(TweenBase* tween)
{
    curtain->set_alpha(0.0f);
    curtain->set_blocksRaycasts(false);
    TweenEngine::Remove(tween);
    // A newer lift may have taken the field; its handle must stay so that StartLoad can still
    // remove it.
    if (liftTween == tween)
        liftTween = nullptr;
}

void CurtainLifter::Start()
{
    SceneLoader::FadeIn();
}

void SceneShortcuts::ReloadScene()
{
    // Reloading goes by the current level's build index and passes through the curtain like any
    // other load.
    SceneLoader::Load(Application::get_loadedLevel());
}

void SceneShortcuts::LoadScene(int32_t buildIndex)
{
    SceneLoader::Load(buildIndex);
}

void SceneShortcuts::LoadMenu()
{
    SceneLoader::Load(ambrel::NewString(SceneNames::kMenu));
}

// With these defaults activateLater is enabled 1 s after Awake and loading starts 3 s after that,
// at 4 s.
void IntroScreen::Ctor()
{
    blinkDuration = 1.0f;
    activateDelay = 1.0f;
    loadDelay = 3.0f;
}

void IntroScreen::Awake()
{
    Invoke(ambrel::NewString(kActivateMethod), activateDelay);
}

void IntroScreen::ActivateLater()
{
    if (activateLater != nullptr)
        activateLater->set_enabled(true);
    // Chained outside the null test, so the menu loads even when there is nothing to enable.
    Invoke(ambrel::NewString(kLoadMethod), loadDelay);
}

// The panel is shown first because Update moves the bar only while the panel is active. This load
// does not use SceneLoader, so no curtain falls.
void IntroScreen::StartLoading()
{
    loadingPanel->get_gameObject()->SetActive(true);
    loadOperation = Application::LoadLevelAsync(ambrel::NewString(SceneNames::kMenu));
}

void IntroScreen::Update()
{
    // loadOperation stays null until StartLoading, so the earlier frames end here.
    if (loadingPanel.Get() == nullptr || loadOperation == nullptr || progressFill == nullptr)
        return;
    if (loadingPanel->get_gameObject()->get_activeInHierarchy())
        progressFill->set_fillAmount(loadOperation->get_progress());
}

// A coroutine that hands control back at each co_yield. The loop has no exit of its own, and the
// face is tested only once here, so the blink callbacks test it again.
ambrel::Iterator IntroScreen::Start()
{
    co_yield New<WaitForSeconds>(1.0f);
    if (face == nullptr)
        co_return;
    for (;;)
    {
        // The tween is given no property to animate; it serves as a clock for OnBlinkUpdate.
        auto* parameters = New<TweenParameters>()->SetOnUpdate(CallbackOf(this, "OnBlinkUpdate"));
        auto* blink = New<Tweener>(static_cast<ambrel::Object*>(face), blinkDuration, parameters,
                                   CallbackOf(this, "OnBlinkComplete"));
        TweenEngine::Add(blink);
        blink->Play();
        // The wait is at least 2 s, longer than the default blink of 1 s, so one blink ends before
        // the next begins.
        co_yield New<WaitForSeconds>(float(Random::Range(2, 3)));
    }
}

void IntroScreen::OnBlinkUpdate(TweenBase* tween)
{
    if (face == nullptr || blinkCurve == nullptr)
        return;
    const float duration = tween->get_duration();
    // At 0.25 s of a 1 s blink t is 0.25; a curve value of 0.8 there gives a weight of 80. A zero
    // duration counts as finished, which avoids dividing by zero.
    const float t = duration > 0.0f ? tween->elapsed / duration : 1.0f;
    face->SetBlendShapeWeight(kBlinkShape, 100.0f * blinkCurve->Evaluate(t));
}

// The weight is reset because the curve need not end at 0. Each blink adds a new tween, so each is
// removed here.
void IntroScreen::OnBlinkComplete(TweenBase* tween)
{
    if (face != nullptr)
        face->SetBlendShapeWeight(kBlinkShape, 0.0f);
    TweenEngine::Remove(tween);
}
} // namespace Game

AMBREL_CLASSES(GameSceneLoader)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<SceneLoadRequest>(kGameAssembly, kGameNamespace, "SceneLoadRequest")
        .Field("loader", &SceneLoadRequest::loader)
        .Field("sceneName", &SceneLoadRequest::sceneName)
        .Field("buildIndex", &SceneLoadRequest::buildIndex)
        .Field("fade", &SceneLoadRequest::fade)
        .Method<&SceneLoadRequest::OnFadeComplete>("OnFadeComplete");
    // The casts choose between overloads that share a managed name and differ only in parameter
    // type. pendingLoad and liftTween are not serialized, as they mean something only while a
    // tween runs.
    DefineClass<SceneLoader>(kGameAssembly, kGameNamespace, "SceneLoader")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Instance", &SceneLoader::Instance)
        .Field("curtain", &SceneLoader::curtain, kFieldPrivate)
        .Field("fadeTime", &SceneLoader::fadeTime)
        .Field("pendingLoad", &SceneLoader::pendingLoad, kFieldPrivate | kFieldNotSerialized)
        .Field("liftTween", &SceneLoader::liftTween, kFieldPrivate | kFieldNotSerialized)
        .Method<&SceneLoader::Ctor>(".ctor")
        .Method<static_cast<void (*)(String*)>(&SceneLoader::Load)>("Load")
        .Method<static_cast<void (*)(int32_t)>(&SceneLoader::Load)>("Load")
        .Method<&SceneLoader::FadeIn>("FadeIn")
        .Method<static_cast<void (SceneLoader::*)(String*)>(&SceneLoader::LoadScene)>("LoadScene")
        .Method<static_cast<void (SceneLoader::*)(int32_t)>(&SceneLoader::LoadScene)>("LoadScene")
        .Method<&SceneLoader::FadeInCurtain>("FadeInCurtain")
        .Method<&SceneLoader::OnLiftComplete>("OnLiftComplete");
    DefineClass<CurtainLifter>(kGameAssembly, kGameNamespace, "CurtainLifter").Parent("VeltoEngine", "MonoBehaviour");
    // Sealed and abstract together are the managed form of a static class, which has no instances.
    DefineClass(kGameAssembly, kGameNamespace, "SceneShortcuts", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&SceneShortcuts::ReloadScene>("ReloadScene")
        .Method<&SceneShortcuts::LoadScene>("LoadScene")
        .Method<&SceneShortcuts::LoadMenu>("LoadMenu");
    DefineClass<IntroScreen>(kGameAssembly, kGameNamespace, "IntroScreen")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("blinkDuration", &IntroScreen::blinkDuration)
        .Field("activateDelay", &IntroScreen::activateDelay)
        .Field("blinkCurve", &IntroScreen::blinkCurve)
        .Field("activateLater", &IntroScreen::activateLater)
        .Field("loadDelay", &IntroScreen::loadDelay)
        .Field("loadingPanel", &IntroScreen::loadingPanel)
        .Field("progressFill", &IntroScreen::progressFill)
        .Field("face", &IntroScreen::face)
        .Field("loadOperation", &IntroScreen::loadOperation, kFieldPrivate | kFieldNotSerialized)
        .Method<&IntroScreen::Ctor>(".ctor")
        .Method<&IntroScreen::ActivateLater>("ActivateLater")
        .Method<&IntroScreen::StartLoading>("StartLoading")
        .Method<&IntroScreen::OnBlinkUpdate>("OnBlinkUpdate")
        .Method<&IntroScreen::OnBlinkComplete>("OnBlinkComplete");
}
