#pragma once
// The Game Center native layer over the GameKit stand-in (Platform/gamekit):
// the entry points behind the internal calls of the managed
// GameCenterPlatform and GcLeaderboard, and the answers back to them by
// method name ("VeltoEngine.SocialPlatforms.GameCenter").
//
// The stand-in runs its completions on the main thread when polled, once per
// frame from the end of the player loop, right before DrainGameCenterCallback.
// Record fills (lists, images, achievement arrays, scores) reach managed code
// inside those completions; the final answer of a request goes through the
// callback queue, which hands managed code one entry per frame, oldest first.
// Every request ends in exactly one final answer.
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct GameCenterState
{
    bool available = false;
    ScriptingGCHandle localUserImage = 0; // the stored managed Texture2D, or 0
};

// The storage file of the stand-in: "gamecenter.txt" in the persistent data
// folder, unless a test set another.
GameCenterState& GetGameCenterState();
void GameCenterAuthenticate();
bool GameCenterIsAuthenticated();
std::string GameCenterUserName();
std::string GameCenterUserId();
bool GameCenterIsUnderage();
ScriptingObjectPtr GameCenterUserImage();
void GameCenterLoadFriends();
void GameCenterLoadUsers(const std::vector<std::string>& playerIDs);
void GameCenterLoadAchievementDescriptions();
void GameCenterLoadAchievements();
void GameCenterReportProgress(const std::string& identifier, double progress);
void GameCenterReportScore(int64_t value, const std::string& category);
void GameCenterLoadScores(const std::string& category);
void GameCenterShowAchievementsUI();
void GameCenterShowLeaderboardUI();
void GameCenterShowSpecificLeaderboardUI(const std::string& category, int32_t timeScope);
void GameCenterResetAllAchievements();
void GameCenterSetDefaultBanner(bool show);
bool GameCenterDefaultBanner();

// A leaderboard load for a managed GcLeaderboard (owner): its scores,
// local score, entry count and title go to the owner's SetScores,
// SetLocalScore, SetMaxRange and SetTitle, then "LeaderboardCallbackWrapper"
// is queued. The owner is held by a handle until then. Returns the load's
// ticket (never 0) for GameCenterLeaderboardLoading.
struct GameCenterLeaderboardQuery
{
    std::string category;
    int32_t playerScope = 0;
    int32_t timeScope = 2;
    int64_t from = 1;
    int64_t count = 10;
    std::vector<std::string> playerIDs;
};
uint64_t LoadLeaderboardScores(const GameCenterLeaderboardQuery& query, ScriptingObjectPtr owner);
bool GameCenterLeaderboardLoading(uint64_t ticket);

// The callback queue: any thread may queue; the drain runs on the main thread.
constexpr int32_t kGameCenterNoArgument = -1000;
void QueueGameCenterCallback(const char* methodName, int32_t argument);
void QueueGameCenterCallbackNoArgument(const char* methodName);
// Polls the stand-in, then delivers at most one queued entry.
void DrainGameCenterCallback();
size_t GameCenterQueuedCallbacks();
// Tests: empties the queue and forgets the state (the stand-in is reset apart).
void ResetGameCenterForTests();

// Fills the end-of-frame hook of the player loop. Called by RegisterOnline.
void RegisterGameCenter();
