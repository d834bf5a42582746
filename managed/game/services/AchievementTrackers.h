#pragma once
// Achievement trackers: small components that turn one kind of game event
// into progress on their AchievementRecord. The event-driven ones register
// with the messenger when they start, their game object as owner, and never
// remove it (the messenger drops it with the object). Counting trackers
// advance in whole steps: "n of count" completes at exactly the count-th
// event.
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
struct AchievementRecord;

struct AchievementTracker : VeltoEngine::MonoBehaviour
{
    Ref<AchievementRecord> record;

    // The won level's text: the level object's name without the suffix that
    // instantiation adds.
    static String* LevelText(Object* argument);
    static constexpr const char* kCloneSuffix = "(Clone)";
    // Level objects are named "G<group>_L<level>".
    static constexpr const char* kGroupPrefix = "G";

protected:
    void Listen(const char* eventName, const char* methodName);
};

struct ThrowTracker : AchievementTracker
{
    int32_t count;
    void Ctor() { count = 10; }
    void Start();
    void OnThrow(Object* argument);
};

struct ContactTracker : AchievementTracker
{
    int32_t count;
    void Start();
    void OnContact(Object* argument);
};

struct TargetHitTracker : AchievementTracker
{
    int32_t count;
    void Ctor() { count = 10; }
    void Start();
    void OnTargetHit(Object* argument);
};

struct HintUsedTracker : AchievementTracker
{
    void Start();
    void OnHintUsed(Object* argument);
};

struct SkinChoiceTracker : AchievementTracker
{
    // The skin every player starts with.
    static constexpr const char* kDefaultSkinId = "default";
    void Start();
    void OnItemSelected(Object* argument);
};

struct SkinsTracker : AchievementTracker
{
    static constexpr const char* kMarkSuffix = "_used";
    void Start();
    void OnItemSelected(Object* argument);
};

struct LevelWonTracker : AchievementTracker
{
    String* levelName;
    void Start();
    void OnLevelWon(Object* argument);
};

struct LevelRepeatTracker : AchievementTracker
{
    int32_t winLimit;
    ambrel::Dictionary* winCounts; // level text -> boxed Int32
    static constexpr const char* kCountsSuffix = "_wins";
    void Ctor();
    void Start();
    void OnDestroy();
    void OnLevelWon(Object* argument);
    void SaveCounts();
};

struct GroupStarsTracker : AchievementTracker
{
    int32_t groupNumber;
    int32_t requiredStars;
    void Start();
    void OnLevelWon(Object* argument);
};

struct PlayTimeTracker : AchievementTracker
{
    float seconds;
    float elapsed;
    bool paused;
    static constexpr const char* kElapsedSuffix = "_playTime";
    void Ctor() { seconds = 1000.0f; }
    void Start();
    void Update();
    void OnDestroy();
    void OnApplicationPause(bool pause);
};

struct AllCompleteTracker : AchievementTracker
{
    ambrel::List* records; // of AchievementRecord
    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::AchievementTracker, "Game", "AchievementTracker")
AMBREL_MANAGED_NAME(Game::ThrowTracker, "Game", "ThrowTracker")
AMBREL_MANAGED_NAME(Game::ContactTracker, "Game", "ContactTracker")
AMBREL_MANAGED_NAME(Game::TargetHitTracker, "Game", "TargetHitTracker")
AMBREL_MANAGED_NAME(Game::HintUsedTracker, "Game", "HintUsedTracker")
AMBREL_MANAGED_NAME(Game::SkinChoiceTracker, "Game", "SkinChoiceTracker")
AMBREL_MANAGED_NAME(Game::SkinsTracker, "Game", "SkinsTracker")
AMBREL_MANAGED_NAME(Game::LevelWonTracker, "Game", "LevelWonTracker")
AMBREL_MANAGED_NAME(Game::LevelRepeatTracker, "Game", "LevelRepeatTracker")
AMBREL_MANAGED_NAME(Game::GroupStarsTracker, "Game", "GroupStarsTracker")
AMBREL_MANAGED_NAME(Game::PlayTimeTracker, "Game", "PlayTimeTracker")
AMBREL_MANAGED_NAME(Game::AllCompleteTracker, "Game", "AllCompleteTracker")
