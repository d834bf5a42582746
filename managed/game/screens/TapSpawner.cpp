/*
 * Turns presses on the pad into aiming and throwing of the level's waiting body, and shows a timed
 * notice. A press asks WaitingBody for a body and keeps it in aimed; drag and release go to that
 * same body, and the release lets go of it whether or not it was thrown. ShortPullNotice stands
 * apart: its static Show and Hide act on one registered instance, and its Update counts the time
 * down.
 */
#include "managed/game/screens/TapSpawner.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/play/ThrownBody.h"

namespace Game
{
using namespace VeltoEngine;

// ---- the launcher's pad ----------------------------------------------------------------------------------
void TapSpawner::Start()
{
    FindLevel();
}

// True when level can be used. The search is repeated on each call until it finds one, and again
// once the level held is destroyed.
bool TapSpawner::FindLevel()
{
    // The level comes from the spawner's prefab after this start at the earliest.
    if (!ambrel::IsAlive(level))
        level = LevelController::FindActive();
    return ambrel::IsAlive(level);
}

void TapSpawner::LateUpdate()
{
    if (!followLauncher || !FindLevel() || !ambrel::IsAlive(level->character))
        return;
    // Between the launcher and the body's place above it, so that it covers both.
    const Vector3 at = level->character->get_transform()->get_position();
    // Half the body's offset is the middle of the two. A launcher at x 3 puts the pad at x 3 and
    // depth 5, whatever the launcher's own depth.
    get_transform()->set_position(Vector3{at.x, at.y + kBodyAboveLauncher / 2.0f, kPadDepth});
}

ThrownBody* TapSpawner::WaitingBody()
{
    if (!FindLevel())
        return nullptr;
    ThrownBody* body = level->LauncherBody();
    if (body != nullptr)
        spawned = body->get_gameObject();
    return body;
}

void TapSpawner::OnPointerDown(UI::PointerEventRecord*)
{
    // Taken anew at each press; a null here makes the drag and release that follow do nothing.
    aimed = WaitingBody();
    if (aimed)
        aimed->BeginAim();
}

void TapSpawner::OnDrag(UI::PointerEventRecord* eventData)
{
    if (ambrel::IsAlive(aimed))
        aimed->HandleDrag(eventData);
}

void TapSpawner::OnPointerUp(UI::PointerEventRecord* eventData)
{
    // Cleared before the body is told, so the pad holds nothing even if a call below raises.
    Ref<ThrownBody> body = aimed;
    aimed = nullptr;
    if (!ambrel::IsAlive(body))
        return;
    body->HandlePointerUp(eventData);
    // Not thrown: the launcher, which squashes with the pull, springs back too.
    if (!body->thrown)
        body->pull = Vector3::get_zero();
}

// ---- the short pull's notice ------------------------------------------------------------------------------
ShortPullNotice* ShortPullNotice::instance = nullptr;

void ShortPullNotice::Awake()
{
    instance = this;
    shownFor = 0.0f;
    get_gameObject()->SetActive(false);
}

void ShortPullNotice::Update()
{
    // With showSeconds at 1.5 and frames of 0.5 the count goes 1.0, 0.5, 0.0, and the third frame
    // hides the notice.
    shownFor -= Time::get_deltaTime();
    if (shownFor <= 0.0f)
        Hide();
}

void ShortPullNotice::Show()
{
    if (!ambrel::IsAlive(instance))
        return;
    // Showing it again while it is up starts the time afresh rather than adding to it.
    instance->shownFor = instance->showSeconds;
    instance->get_gameObject()->SetActive(true);
}

void ShortPullNotice::Hide()
{
    if (!ambrel::IsAlive(instance))
        return;
    instance->shownFor = 0.0f;
    instance->get_gameObject()->SetActive(false);
}
} // namespace Game

AMBREL_CLASSES(GameTapSpawner)
{
    using namespace ambrel;
    using Game::ShortPullNotice;
    using Game::TapSpawner;
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    // For state that lives only at run time and stays out of serialization, unlike followLauncher
    // and showSeconds.
    constexpr uint16_t kState = kFieldPublic | kFieldNotSerialized;
    const char* ui = "VeltoEngine.UI";
    DefineClass<TapSpawner>(Game::kGameAssembly, Game::kGameNamespace, "TapSpawner")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IPointerUpTarget")
        .Field("followLauncher", &TapSpawner::followLauncher)
        .Field("level", &TapSpawner::level, kState)
        .Field("spawned", &TapSpawner::spawned, kState)
        .Field("aimed", &TapSpawner::aimed, kState)
        // The UI event system's handler kinds call these names.
        .Method<&TapSpawner::OnPointerDown>("HandlePointerDown", kHandler)
        .Method<&TapSpawner::OnDrag>("HandleDrag", kHandler)
        .Method<&TapSpawner::OnPointerUp>("HandlePointerUp", kHandler);
    DefineClass<ShortPullNotice>(Game::kGameAssembly, Game::kGameNamespace, "ShortPullNotice")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("instance", &ShortPullNotice::instance, kFieldPrivate | kFieldStatic)
        .Field("showSeconds", &ShortPullNotice::showSeconds)
        .Field("shownFor", &ShortPullNotice::shownFor, kState)
        .Method<&ShortPullNotice::Ctor>(".ctor")
        .Method<&ShortPullNotice::Show>("Show")
        .Method<&ShortPullNotice::Hide>("Hide");
}
