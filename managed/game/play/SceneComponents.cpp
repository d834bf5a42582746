/*
 * Gives scene objects small behaviours driven by frames, messages or calls by name, and registers
 * their classes at the end. Some hold a short-lived state that one call starts and Update plays
 * out, as StartFade and React do with a clock or a countdown. Others write their settings to the
 * scene in every Update, so a changed field shows without a further call. Several look up their
 * partners in Start, and their later methods rely on what was found there.
 */
#include "managed/game/play/SceneComponents.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/game/common/CurveAnimators.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/GameAudio.h"

#include <cmath>
#include <limits>

namespace Game
{
using namespace VeltoEngine;

// ---- MusicChanger ----------------------------------------------------------------------

void MusicChanger::Start()
{
    ambrel::RequireAlive(GameAudio::Instance).PlayMusic(music, true);
}

// ---- MaterialFader ---------------------------------------------------------------------

void MaterialFader::Ctor()
{
    rampTime = 5.0f;
    fadeTime = 2.0f;
}

// Starts over from the beginning even while a fade is running; Update does the rest.
void MaterialFader::StartFade()
{
    playing = true;
    elapsed = 0.0f;
}

// Leaves the material as the last Update wrote it: neither the alpha nor the progress property is
// put back.
void MaterialFader::StopFade()
{
    playing = false;
}

// Two phases share one clock: during rampTime the progress property climbs to 1 at full alpha,
// then during fadeTime the alpha falls. With the defaults, 6 seconds in give a progress of 6 / 5 =
// 1.2 and an alpha of 1 - 1 / 2 = 0.5.
void MaterialFader::Update()
{
    if (!playing)
        return;
    elapsed += Time::get_deltaTime();
    Material* material = ambrel::RequireAlive(target).get_material();
    material->SetFloat(ambrel::NewString(kFadeProgressProperty), elapsed / rampTime);
    Color c = material->get_color();
    // Full alpha is written first, so a fade started again after an earlier one is opaque during
    // its ramp.
    c.a = 1.0f;
    material->set_color(c);
    if (elapsed > rampTime)
    {
        c.a = 1.0f - (elapsed - rampTime) / fadeTime;
        material->set_color(c);
        // Tested after the colour is written: the frame that passes the end still stores its
        // alpha, so no faint remainder stays on the material.
        if (elapsed - rampTime > fadeTime)
            playing = false;
    }
}

// ---- RandomFlasher ---------------------------------------------------------------------

void RandomFlasher::Ctor()
{
    firstDelay = 2.0f;
    period = 5.0f;
}

void RandomFlasher::Start()
{
    // The call goes by name, so kFlashMethod has to match the name under which FlashRandom is
    // registered below.
    InvokeRepeating(ambrel::NewString(kFlashMethod), firstDelay, period);
    // One missing entry is enough to replace the whole assigned array with the faders found among
    // the children; an array whose entries are all alive is kept.
    bool refill = faders == nullptr || faders->length == 0;
    for (uintptr_t i = 0; faders != nullptr && i < faders->length && !refill; ++i)
        refill = !ambrel::IsAlive((*faders)[i]);
    if (refill)
        faders = GetComponentsInChildren<MaterialFader>();
}

void RandomFlasher::FlashRandom()
{
    // The search in Start may have found no fader either, and the modulo below needs a length
    // above zero.
    if (faders == nullptr || faders->length == 0)
        return;
    const int32_t r = Random::Range(0, std::numeric_limits<int32_t>::max());
    // The draw is reduced to an index: 17 with 5 faders picks index 2. A fader that is still
    // running starts over.
    ambrel::RequireAlive((*faders)[static_cast<uintptr_t>(r) % faders->length]).StartFade();
}

// ---- PullAnimatorDriver ----------------------------------------------------------------

void PullAnimatorDriver::Start()
{
    level = LevelController::FindActive();
    animator = GetComponent<Animator>();
}

void PullAnimatorDriver::Update()
{
    // The scene search runs only while no body is held and the level reports some, not on every
    // frame.
    if (!body && ambrel::RequireAlive(level).HasBodies())
        body = FindObjectOfType<ThrownBody>();
    if (!body)
    {
        // Clearing the flag here gives the next body a launch pulse of its own.
        launchPulsed = false;
        return;
    }
    Animator* a = &ambrel::RequireAlive(animator);
    if (!body->thrown)
    {
        // The parameter is the pull as a share of its maximum: a length of 1.5 with a maxPull of 3
        // sets 0.5.
        a->SetFloat(ambrel::NewString(kPullParameter), body->pull.get_magnitude() / body->maxPull);
        return;
    }
    // Launch is true only on the first update that sees the body thrown: launchPulsed is still
    // false then and is set below, so the next update writes false.
    a->SetBool(ambrel::NewString(kLaunchParameter), !launchPulsed);
    a->SetFloat(ambrel::NewString(kPullParameter), 0.0f);
    launchPulsed = true;
}

// ---- BumpFace --------------------------------------------------------------------------

void BumpFace::Ctor()
{
    duration = 0.3f;
}

void BumpFace::Start()
{
    face = GetComponentInChildren<SkinnedMeshRenderer>();
    Transform* t = ambrel::RequireAlive(face).get_transform();
    // Moves the face one unit along its own z axis, once, on top of the position it has in the
    // scene.
    t->set_position(t->get_position() + t->TransformDirection(Vector3{0.0f, 0.0f, 1.0f}));
}

// Refilling timeLeft restarts the motion from the curve's beginning if one is still running;
// Update counts it down.
void BumpFace::React()
{
    timeLeft = duration;
    SoundPlayer::Play(SoundId::BumpReaction);
}

void BumpFace::Update()
{
    if (timeLeft > 0.0f)
        timeLeft -= Time::get_deltaTime();
    // Curve time counts from 0 at React to 1 at the end: with a duration of 0.3 and 0.15 left it
    // is 0.5. Between reactions timeLeft is zero or a little below, so the curve's value at 1 and
    // just after sets the resting shape. The duration is a divisor and must not be zero.
    ambrel::RequireAlive(face).SetBlendShapeWeight(kBlendShape, 100.0f * curve->Evaluate(1.0f - timeLeft / duration));
}

// ---- HitAnimatorRestart ----------------------------------------------------------------

void HitAnimatorRestart::Start()
{
    animator = GetComponentInChildren<ScaleAnimator>();
}

// Stop and the reset to scale one come before Play, so a hit in the middle of a run begins again
// at the unscaled size.
void HitAnimatorRestart::React()
{
    ambrel::RequireAlive(animator).Stop();
    animator->get_transform()->set_localScale(Vector3::get_one());
    if (animator)
        ambrel::CallVirtual<&CurveAnimator::Play>(animator);
    SoundPlayer::Play(SoundId::HitReaction);
}

// ---- DropSpawner -----------------------------------------------------------------------

void DropSpawner::Start()
{
    // The catcher is switched off here, so nothing can be placed before the first Rearm.
    level = LevelController::FindActive();
    catcher = GetComponent<Collider2D>();
    ambrel::RequireAlive(catcher).set_enabled(false);
}

void DropSpawner::Rearm()
{
    ambrel::RequireAlive(catcher).set_enabled(true);
}

void DropSpawner::PlaceAt(UI::UIEventData* eventData)
{
    // One object per Rearm: once placed, the catcher is off until rearmed.
    if (!ambrel::RequireAlive(catcher).get_enabled())
        return;
    // Only a pointer record carries the raycast position that the new object needs; other events
    // are ignored.
    if (eventData == nullptr || !ambrel::IsSubclassOf(eventData->klass, ambrel::ClassOf<UI::PointerEventRecord>()))
        return;
    auto* pointer = static_cast<UI::PointerEventRecord*>(eventData);
    EngineObject* made =
        EngineObject::Instantiate(&ambrel::RequireAlive(prefab), pointer->get_pointerCurrentRaycast().m_WorldPosition,
                                  Quaternion::get_identity());
    if (made == nullptr || !ambrel::IsSubclassOf(made->klass, ambrel::ClassOf<GameObject>()))
        return;
    static_cast<GameObject*>(made)->get_transform()->SetParent(ambrel::RequireAlive(level).get_transform());
    // Switched off last, after an object was made and attached to the level: the earlier returns
    // leave the spawner armed for another try.
    catcher->set_enabled(false);
}

// ---- BehaviourToggler ------------------------------------------------------------------

void BehaviourToggler::TurnOff()
{
    // Without a target both switches do nothing.
    if (target)
        target->set_enabled(false);
}

void BehaviourToggler::TurnOn()
{
    if (target)
        target->set_enabled(true);
}

// ---- SelectionEnabler ------------------------------------------------------------------

void SelectionEnabler::Update()
{
    const bool selected = owner == EditorSelection::selected;
    Ref<ambrel::List> all = behaviours;
    // Written in both directions on every frame, so a behaviour switched by other code goes back
    // to the selection's state at the next Update.
    for (int32_t i = 0; i < all->size; ++i)
        ambrel::RequireAlive(static_cast<Behaviour*>(ambrel::ListGet(all, i))).set_enabled(selected);
}

// ---- ShadedAngle -----------------------------------------------------------------------

void ShadedAngle::Ctor()
{
    color = Color{0.0f, 0.0f, 1.0f, 1.0f};
    size = 10.0f;
}

void ShadedAngle::Update()
{
    Apply();
}

// Gives the share of the circle that the angle leaves over: 0 gives 1, 90 gives 270 / 360 = 0.75,
// and 450 wraps to 90 and gives 0.75 too. A full turn gives 1, not 0.
float ShadedAngle::AngleValue(float degrees)
{
    return (360.0f - std::fmod(degrees, 360.0f)) / 360.0f;
}

// Sends the angle and the colour to the material; size is not sent, it is only saved and restored
// by ToData and FromData.
void ShadedAngle::Apply()
{
    Renderer* renderer = &ambrel::RequireAlive(ambrel::RequireAlive(holder).get_gameObject()->GetComponent<Renderer>());
    Material* material = renderer->get_material();
    material->SetFloat(ambrel::NewString(kAngleProperty), AngleValue(angle));
    material->SetColor(ambrel::NewString(kColorProperty), color);
}

// Uses the same keys that FromData reads, so a setting added to one has to be added to the other.
Object* ShadedAngle::ToData()
{
    ambrel::Dictionary* data = PieceData::NewMap();
    PieceData::SetFloat(data, kAngleKey, angle);
    PieceData::SetFloat(data, kSizeKey, size);
    PieceData::SetFloat(data, kRedKey, color.r);
    PieceData::SetFloat(data, kGreenKey, color.g);
    PieceData::SetFloat(data, kBlueKey, color.b);
    PieceData::SetFloat(data, kAlphaKey, color.a);
    return data;
}

void ShadedAngle::FromData(Object* value)
{
    ambrel::Dictionary* data = PieceData::AsMap(value);
    auto read = [data](const char* key) { return PieceData::ToSingleViaDecimal(PieceData::Get(data, key)); };
    // All six reads finish before the first field is assigned; assigning as they come would leave
    // a mix of new and old settings when a later read raises.
    const float newAngle = read(kAngleKey);
    const float newSize = read(kSizeKey);
    const Color newColor{read(kRedKey), read(kGreenKey), read(kBlueKey), read(kAlphaKey)};
    angle = newAngle;
    size = newSize;
    color = newColor;
}

// ---- CountedObjects --------------------------------------------------------------------

void CountedObjects::Ctor()
{
    count = 1;
}

void CountedObjects::Update()
{
    Apply();
}

// The default count of 1 hides everything. A count of 3 shows the objects at 0 and 1, and a count
// larger than the list's size shows them all.
void CountedObjects::Apply()
{
    Ref<ambrel::List> all = objects;
    for (int32_t i = 0; i < all->size; ++i)
        ambrel::RequireAlive(static_cast<GameObject*>(ambrel::ListGet(all, i))).SetActive(i < count - 1);
}
} // namespace Game

AMBREL_CLASSES(GameSceneComponents)
{
    using namespace ambrel;
    using namespace Game;
    // For fields that the methods fill at run time: it keeps them private and out of the
    // serialized data.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    auto behaviour = [](auto builder) { return builder.Parent("VeltoEngine", "MonoBehaviour"); };
    behaviour(DefineClass<MusicChanger>(kGameAssembly, kGameNamespace, "MusicChanger"))
        .Field("music", &MusicChanger::music);
    behaviour(DefineClass<MaterialFader>(kGameAssembly, kGameNamespace, "MaterialFader"))
        .Field("target", &MaterialFader::target)
        .Field("rampTime", &MaterialFader::rampTime)
        .Field("fadeTime", &MaterialFader::fadeTime)
        .Field("playing", &MaterialFader::playing)
        .Field("elapsed", &MaterialFader::elapsed)
        .Method<&MaterialFader::Ctor>(".ctor")
        .Method<&MaterialFader::StartFade>("StartFade")
        .Method<&MaterialFader::StopFade>("StopFade");
    behaviour(DefineClass<RandomFlasher>(kGameAssembly, kGameNamespace, "RandomFlasher"))
        .Field("faders", &RandomFlasher::faders)
        .Field("firstDelay", &RandomFlasher::firstDelay)
        .Field("period", &RandomFlasher::period)
        .Method<&RandomFlasher::Ctor>(".ctor")
        .Method<&RandomFlasher::FlashRandom>("FlashRandom");
    behaviour(DefineClass<PullAnimatorDriver>(kGameAssembly, kGameNamespace, "PullAnimatorDriver"))
        .Field("body", &PullAnimatorDriver::body, kState)
        .Field("animator", &PullAnimatorDriver::animator, kState)
        .Field("level", &PullAnimatorDriver::level, kState)
        .Field("launchPulsed", &PullAnimatorDriver::launchPulsed, kState);
    // BumpFace and HitAnimatorRestart register their reaction under the same message name, so a
    // sender need not know which of them an object carries.
    behaviour(DefineClass<BumpFace>(kGameAssembly, kGameNamespace, "BumpFace"))
        .Field("face", &BumpFace::face, kState)
        .Field("duration", &BumpFace::duration)
        .Field("curve", &BumpFace::curve)
        .Field("timeLeft", &BumpFace::timeLeft, kState)
        .Method<&BumpFace::Ctor>(".ctor")
        .Method<&BumpFace::React>(kReactMessage);
    behaviour(DefineClass<HitAnimatorRestart>(kGameAssembly, kGameNamespace, "HitAnimatorRestart"))
        .Field("animator", &HitAnimatorRestart::animator, kState)
        .Method<&HitAnimatorRestart::React>(kReactMessage);
    behaviour(DefineClass<DropSpawner>(kGameAssembly, kGameNamespace, "DropSpawner"))
        .Field("prefab", &DropSpawner::prefab)
        .Field("level", &DropSpawner::level, kState)
        .Field("catcher", &DropSpawner::catcher, kState)
        .Method<&DropSpawner::Rearm>("Rearm")
        .Method<&DropSpawner::PlaceAt>("PlaceAt");
    behaviour(DefineClass<BehaviourToggler>(kGameAssembly, kGameNamespace, "BehaviourToggler"))
        .Field("target", &BehaviourToggler::target)
        .Method<&BehaviourToggler::TurnOff>("TurnOff")
        .Method<&BehaviourToggler::TurnOn>("TurnOn");
    // The C++ member is a plain List without an element type, so the registration has to spell out
    // the type of its elements.
    behaviour(DefineClass<SelectionEnabler>(kGameAssembly, kGameNamespace, "SelectionEnabler"))
        .Field("owner", &SelectionEnabler::owner)
        .FieldOfGenericType("behaviours", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "Behaviour"}}, detail::MemberOffset(&SelectionEnabler::behaviours));
    behaviour(DefineClass<ShadedAngle>(kGameAssembly, kGameNamespace, "ShadedAngle"))
        .Field("holder", &ShadedAngle::holder)
        .Field("color", &ShadedAngle::color)
        .Field("angle", &ShadedAngle::angle)
        .Field("size", &ShadedAngle::size)
        .Method<&ShadedAngle::Ctor>(".ctor")
        .Method<&ShadedAngle::Apply>("Apply")
        .Method<&ShadedAngle::AngleValue>("AngleValue")
        .Method<&ShadedAngle::ToData>("ToData")
        .Method<&ShadedAngle::FromData>("FromData");
    behaviour(DefineClass<CountedObjects>(kGameAssembly, kGameNamespace, "CountedObjects"))
        .FieldOfGenericType("objects", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "GameObject"}}, detail::MemberOffset(&CountedObjects::objects))
        .Field("count", &CountedObjects::count)
        .Method<&CountedObjects::Ctor>(".ctor")
        .Method<&CountedObjects::Apply>("Apply");
}
