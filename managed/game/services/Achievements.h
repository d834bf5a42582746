#pragma once
// The game's achievements. Each one is a game object with an
// AchievementRecord: its local progress (0 to 1, 1 = complete) kept in the
// preferences under the object's name, its ids on Android and iOS and an
// optional parent record that gains parentAmount when this one completes.
// Changed progress is reported to the online service at every level end until
// the service confirms it. The records sit below one AchievementList, which
// loads the service's achievements once the player has signed in and merges
// their state into the matching records.
//
// Every report carries its own completion: a record's OnReported runs once,
// for the result of its own report, however many records report at once.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Social.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct AchievementRecord : VeltoEngine::MonoBehaviour
{
    String* androidId;
    String* iosId;
    VeltoEngine::SocialPlatforms::Achievement* achievement;
    VeltoEngine::SocialPlatforms::SocialPlatform* platform;
    float parentAmount;
    Ref<AchievementRecord> parent;
    float progress;
    bool completed;
    bool completedOnService;
    bool pending;

    void Ctor();
    void Start();

    float GetProgress() { return progress; }
    void SetProgress(float value) { progress = value; }
    void LoadProgress();
    void SaveProgress();
    void AddProgress(float amount);
    // One step of `count`, counted in whole steps so that the record
    // completes at exactly the count-th step (a count of 0 or less completes
    // at once).
    void AddStep(int32_t count);
    void InitFromService(VeltoEngine::SocialPlatforms::Achievement* serviceAchievement,
                         VeltoEngine::SocialPlatforms::SocialPlatform* servicePlatform);
    void Report();
    void OnReported(bool success);
    void OnLevelEnded(Object* argument);

    // The record's id and the value reported for a platform value: Android
    // the progress (0..1), iOS a percentage, any other the empty id and 0.
    static String* ReportId(const AchievementRecord* record, int32_t platform);
    static double ReportValue(float progress, int32_t platform);

    static constexpr int32_t kPlatformIOS = 8;
    static constexpr int32_t kPlatformAndroid = 11;

private:
    // AddProgress with the new progress already worked out.
    void AdvanceTo(float newProgress);
};

struct AchievementList : VeltoEngine::MonoBehaviour
{
    ambrel::ArrayOf<AchievementRecord*>* records;

    void Awake();
    void Start();
    void OnSignedIn(Object* argument);
    void OnAchievementsLoaded(Ref<ambrel::ArrayOf<VeltoEngine::SocialPlatforms::Achievement*>> achievements);
    void GetAchievements() {}
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::AchievementRecord, "Game", "AchievementRecord")
AMBREL_MANAGED_NAME(Game::AchievementList, "Game", "AchievementList")
