/*
 * Plays a level's tutorial as nested coroutines: each step fades in, waits for a request to
 * advance and fades out, and a pause follows. Steps and sequence talk through flags: the end of a
 * tween sets shown or hidden, and the routine polling that flag clears it. The scene's
 * TutorialSuspended component is disabled while the sequence runs and enabled again by its end or
 * by StopAll. Start decides whether to play at all, from the selected level's state and the levels
 * already marked as seen.
 */
#include "managed/game/screens/Tutorial.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/services/GameSettings.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

namespace
{
Ref<TutorialSuspended> Suspended()
{
    return EngineObject::FindObjectOfType<TutorialSuspended>();
}

// The level by its prefab's name: the instance's without the clone mark.
ambrel::String* LevelName(ambrel::String* instanceName)
{
    if (instanceName == nullptr)
        return nullptr;
    std::string name = ambrel::StringToUTF8(instanceName);
    static const std::string mark = "(Clone)";
    // Only a mark at the very end is cut, and only once: "Level3(Clone)" gives "Level3", while
    // "Level3" stays as it is.
    if (name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
        name.erase(name.size() - mark.size());
    return ambrel::NewString(name.c_str());
}

} // namespace

// ---- steps ---------------------------------------------------------------------------------------------------
void TutorialStep::ShowVirtual()
{
    // Dispatches by the step's managed class, so the sequence can hold plain TutorialStep
    // references and still run CanvasGroupStep's fades.
    ambrel::CallVirtual<&TutorialStep::Show>(this);
}

void TutorialStep::HideVirtual()
{
    ambrel::CallVirtual<&TutorialStep::Hide>(this);
}

void CanvasGroupStep::Ctor()
{
    fadeInDuration = 1.0f;
    fadeOutDuration = 1.0f;
}

// Animates the group's alpha by property name. completion names a method of this class that takes
// the tween; it is looked up among the registered ones, so a new handler has to be registered
// below as well.
void CanvasGroupStep::Fade(float alpha, float duration, const char* completion)
{
    // Raised before the tween is made: nothing here touches the group itself.
    if (!group)
        ambrel::RaiseNullReference();
    static ambrel::String* const property = ambrel::NewString(kAlphaProperty);
    auto* parameters = New<Tween::TweenParameters>()->AddNamedFloat(property, alpha, false);
    const ambrel::Method* method = DeclaredMethod(ambrel::ClassOf<CanvasGroupStep>(), completion, 1);
    auto* done = static_cast<Tween::TweenCallback*>(
        ambrel::NewDelegate(ambrel::ClassOf<Tween::TweenCallback>(), this, method));
    auto* tween = New<Tween::Tweener>(static_cast<ambrel::Object*>(group.Get()), duration, parameters, done);
    // The engine holds the tween from here until the completion handler removes it, which is why
    // both handlers end with Remove.
    Tween::TweenEngine::Add(tween);
    tween->Play();
}

void CanvasGroupStep::Show()
{
    // Input opens with the start of the fade, so the group takes taps before it is fully visible.
    group->set_interactable(true);
    group->set_blocksRaycasts(true);
    Fade(1.0f, fadeInDuration, "OnShown");
}

void CanvasGroupStep::Hide()
{
    // The group stops responding at once but goes on blocking raycasts until OnHidden, so a tap
    // during the fade-out does not fall through to what lies beneath.
    group->set_interactable(false);
    Fade(0.0f, fadeOutDuration, "OnHidden");
}

void CanvasGroupStep::OnShown(Tween::TweenBase* tween)
{
    shown = true;
    Tween::TweenEngine::Remove(tween);
}

void CanvasGroupStep::OnHidden(Tween::TweenBase* tween)
{
    // Set before the group is looked at: even with the group destroyed, HideRoutine gets its flag
    // and the sequence goes on.
    hidden = true;
    if (group)
        group->set_blocksRaycasts(false);
    Tween::TweenEngine::Remove(tween);
}

// ---- the sequence ----------------------------------------------------------------------------------------------
void TutorialSequence::Ctor()
{
    stepPause = 1.0f;
    steps = ambrel::NewList(ambrel::ClassOf<TutorialStep>());
}

void TutorialSequence::Start()
{
    Ref<GameSettings> settings = GameSettings::Instance;
    // With no settings or no selected level this check is passed over and the tutorial may still
    // play.
    if (settings && settings->selectedLevel != nullptr && settings->selectedLevel->state > LevelProgress::kOpen)
        return; // completed: no tutorial
    ambrel::String* level = LevelName(LevelSpawner::currentLevelName);
    if (settings && settings->TutorialSeen(level))
        return;
    // Marked at the start, not the end, so a tutorial broken off midway counts as seen. The same
    // trimmed name serves the check and the mark, so that they match.
    if (settings)
        settings->MarkTutorialSeen(level);
    StartCoroutine_Auto(SequenceRoutine().ToEnumerator());
}

void TutorialSequence::StopAll()
{
    ambrel::ArrayOf<TutorialSequence*>* sequences = FindObjectsOfType<TutorialSequence>();
    for (uintptr_t i = 0; sequences != nullptr && i < sequences->length; ++i)
    {
        TutorialSequence* sequence = (*sequences)[i];
        sequence->get_gameObject()->SetActive(false);
    }
    // A sequence switched off midway does not reach the last line of SequenceRoutine, so the
    // component is enabled here. A scene without one is fine for this method.
    if (Ref<TutorialSuspended> suspended = Suspended())
        suspended->set_enabled(true);
}

ambrel::Iterator TutorialSequence::ShowRoutine(TutorialStep* step)
{
    ambrel::RequireAlive(step).ShowVirtual();
    while (!step->shown)
        co_yield nullptr;
    // Cleared once read, so that the same step can be shown again and waited for anew.
    step->shown = false;
}

ambrel::Iterator TutorialSequence::HideRoutine(TutorialStep* step)
{
    ambrel::RequireAlive(step).HideVirtual();
    while (!step->hidden)
        co_yield nullptr;
    step->hidden = false;
}

ambrel::Iterator TutorialSequence::SequenceRoutine()
{
    // Unlike StopAll, the sequence needs a TutorialSuspended in the scene, here and at its end.
    Suspended()->set_enabled(false);
    for (int32_t i = 0; steps != nullptr && i < steps->size; ++i)
    {
        auto* step = static_cast<TutorialStep*>(ambrel::ListGet(steps, i));
        co_yield StartCoroutine_Auto(ShowRoutine(step).ToEnumerator());
        // A request made while the step still fades in is kept, and the step then leaves as soon
        // as it is shown.
        while (!advanceRequested)
            co_yield New<WaitForEndOfFrame>();
        advanceRequested = false;
        co_yield StartCoroutine_Auto(HideRoutine(step).ToEnumerator());
        // The pause follows the last step too. With the default times a step takes at least 1 + 1
        // + 1 = 3 seconds, so two steps keep the component disabled for 6 or more.
        co_yield New<WaitForSeconds>(stepPause);
    }
    Suspended()->set_enabled(true);
}
} // namespace Game

AMBREL_CLASSES(GameTutorial)
{
    using namespace ambrel;
    using namespace Game;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint16_t kState = kFieldPublic | kFieldNotSerialized;
    DefineClass<TutorialSuspended>(kGameAssembly, kGameNamespace, "TutorialSuspended")
        .Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<TutorialStep>(kGameAssembly, kGameNamespace, "TutorialStep")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("shown", &TutorialStep::shown, kState)
        .Field("hidden", &TutorialStep::hidden, kState)
        .Method<&TutorialStep::Show>("Show", kVirtual)
        .Method<&TutorialStep::Hide>("Hide", kVirtual);
    // OnShown and OnHidden are registered, though private, because Fade finds them by name.
    DefineClass<CanvasGroupStep>(kGameAssembly, kGameNamespace, "CanvasGroupStep")
        .Parent(kGameNamespace, "TutorialStep")
        .Field("fadeInDuration", &CanvasGroupStep::fadeInDuration)
        .Field("fadeOutDuration", &CanvasGroupStep::fadeOutDuration)
        .Field("group", &CanvasGroupStep::group)
        .Method<&CanvasGroupStep::Ctor>(".ctor")
        .Method<&CanvasGroupStep::Show>("Show", kVirtual)
        .Method<&CanvasGroupStep::Hide>("Hide", kVirtual)
        .Method<&CanvasGroupStep::OnShown>("OnShown", kMethodPrivate)
        .Method<&CanvasGroupStep::OnHidden>("OnHidden", kMethodPrivate);
    // steps is spelled out as a list of TutorialStep, the element class that Ctor gives the list
    // and SequenceRoutine casts its items to.
    DefineClass<TutorialSequence>(kGameAssembly, kGameNamespace, "TutorialSequence")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("stepPause", &TutorialSequence::stepPause)
        .FieldOfGenericType("steps", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{kGameNamespace, "TutorialStep"}},
                            detail::MemberOffset(&TutorialSequence::steps))
        .Field("advanceRequested", &TutorialSequence::advanceRequested, kState)
        .Method<&TutorialSequence::Ctor>(".ctor")
        .Method<&TutorialSequence::Next>("Next")
        .Method<&TutorialSequence::StopAll>("StopAll")
        .Method<&TutorialSequence::SequenceRoutine>("SequenceRoutine", kMethodPrivate)
        .Method<&TutorialSequence::ShowRoutine>("ShowRoutine", kMethodPrivate)
        .Method<&TutorialSequence::HideRoutine>("HideRoutine", kMethodPrivate);
}
