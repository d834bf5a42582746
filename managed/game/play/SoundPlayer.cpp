/*
 * Turns a SoundId into a played clip with the help of static state: the loaded table, a volume and
 * a cached listener. Play gets its clip from GetClip, which passes the id on to the table, and
 * PlayChecked puts a listener test in front of the same path. LoadSoundTable has to run before a
 * sound is played, since GetClip uses the table without loading it.
 */
#include "managed/game/play/SoundPlayer.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameSettings.h"

namespace Game
{
using VeltoEngine::EngineObject;

float SoundPlayer::volume = 1.0f;
SoundTable* SoundPlayer::soundTable = nullptr;
Ref<VeltoEngine::AudioListener> SoundPlayer::listener;

namespace
{
struct SoundIdText
{
    SoundId id;
    const char* name;
};
// A new SoundId needs a row here as well; without one SoundIdName falls back to the number.
constexpr SoundIdText kSoundIdNames[] = {
    {SoundId::TargetHit, "TargetHit"},
    {SoundId::PullStart, "PullStart"},
    {SoundId::Launch, "Launch"},
    {SoundId::HitReaction, "HitReaction"},
    {SoundId::BumpReaction, "BumpReaction"},
    {SoundId::AreaEnter, "AreaEnter"},
    {SoundId::Split, "Split"},
    {SoundId::Grow, "Grow"},
    {SoundId::Shrink, "Shrink"},
    {SoundId::PlayerTrigger, "PlayerTrigger"},
    {SoundId::Pickup, "Pickup"},
    {SoundId::BodyRemoved, "BodyRemoved"},
    {SoundId::LevelSelectScreen, "LevelSelectScreen"},
    {SoundId::MenuScreen, "MenuScreen"},
    {SoundId::LevelEndScreen, "LevelEndScreen"},
};
} // namespace

String* SoundIdName(SoundId id)
{
    for (const SoundIdText& entry : kSoundIdNames)
        if (entry.id == id)
            return ambrel::NewString(entry.name);
    // A value without a member shows as its number, as an enum's text does.
    return ambrel::Concat(static_cast<int32_t>(id));
}

// Goes through the list twice, first to count the rows of the id, then to stop at the drawn one.
// With three matching rows and a draw of 1, the first match lowers pick to 0 and the second
// returns its clip. A matching row with an empty clip counts too, so a null result does not prove
// that the id has no rows.
VeltoEngine::AudioClip* SoundTable::GetClip(SoundId id)
{
    Ref<ambrel::List> all = entries;
    // Rows are variants of their id: pick one of the matching rows evenly.
    int32_t matching = 0;
    for (int32_t i = 0; i < all->size; ++i)
        if (auto* e = static_cast<SoundEntry*>(ambrel::ListGet(all, i)); e != nullptr && e->id == id)
            ++matching;
    if (matching == 0)
        return nullptr;
    // The draw has to lie between 0 and matching - 1 for the second pass to reach its row.
    int32_t pick = VeltoEngine::Random::Range(0, matching);
    for (int32_t i = 0; i < all->size; ++i)
        if (auto* e = static_cast<SoundEntry*>(ambrel::ListGet(all, i)); e != nullptr && e->id == id)
            if (pick-- == 0)
                return e->clip;
    return nullptr;
}

void SoundPlayer::LoadSoundTable()
{
    soundTable = VeltoEngine::Resources::Load<SoundTable>(ambrel::NewString(kSoundTablePath));
    VeltoEngine::Debug::Log(soundTable);
}

VeltoEngine::AudioClip* SoundPlayer::GetClip(SoundId id)
{
    return Ref<SoundTable>(soundTable)->GetClip(id);
}

void SoundPlayer::Play(SoundId id)
{
    Ref<VeltoEngine::AudioClip> clip = GetClip(id);
    // Covers both an id without rows and a drawn row whose clip is empty; the log then names the
    // id and nothing is played.
    if (!clip)
    {
        VeltoEngine::Debug::LogError(ambrel::Concat(kMissingClipText, SoundIdName(id)));
        return;
    }
    // Always at the origin, whoever plays it.
    VeltoEngine::AudioSource::PlayClipAtPoint(clip, VeltoEngine::Vector3{0.0f, 0.0f, 0.0f},
                                              volume * Ref<GameSettings>(GameSettings::Instance)->soundVolume);
}

void SoundPlayer::PlayChecked(SoundId id)
{
    // The listener found is kept in the static field, so the scene is searched only when that
    // reference tests empty.
    if (!listener)
        listener = EngineObject::FindObjectOfType<VeltoEngine::AudioListener>();
    if (!listener)
    {
        VeltoEngine::Debug::LogError(ambrel::NewString(kNoListenerText));
        return;
    }
    Play(id);
}
} // namespace Game

AMBREL_CLASSES(GameSoundPlayer)
{
    using namespace ambrel;
    using namespace Game;
    DefineEnum<int32_t>(kGameAssembly, kGameNamespace, "SoundId");
    DefineClass<SoundEntry>(kGameAssembly, kGameNamespace, "SoundEntry")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("id", &SoundEntry::id)
        .Field("clip", &SoundEntry::clip)
        .Method<&SoundEntry::Ctor>(".ctor");
    DefineClass<SoundTable>(kGameAssembly, kGameNamespace, "SoundTable")
        .Parent("VeltoEngine", "ScriptableObject")
        .FieldOfGenericType("entries", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "SoundEntry"}}, detail::MemberOffset(&SoundTable::entries))
        .Method<&SoundTable::GetClip>("GetClip");
    // Sealed and abstract together mark a static class in .NET: it has no instances, so its state
    // is registered as static fields and its size is that of a bare object.
    DefineClass(kGameAssembly, kGameNamespace, "SoundPlayer", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("volume", &SoundPlayer::volume)
        .StaticField("soundTable", &SoundPlayer::soundTable)
        .StaticField("listener", &SoundPlayer::listener)
        .Method<&SoundPlayer::LoadSoundTable>("LoadSoundTable")
        .Method<&SoundPlayer::Play>("Play")
        .Method<&SoundPlayer::PlayChecked>("PlayChecked")
        .Method<&SoundPlayer::GetClip>("GetClip");
}
