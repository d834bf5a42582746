#pragma once
// The game's component for the online player service. It wakes in the first
// scene, survives scene loads and, on iOS, signs the player in and announces
// the result with SignInResultEvent (the result, boxed) and, on success,
// SignedInEvent. It offers the menus a score report, the achievements and
// leaderboard screens and the loading of the achievements.
//
// Where no platform exists (any platform other than iOS) the requests take
// the signed-out path instead of failing: a score report and a show request
// log a false result, loading the achievements answers an empty array.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Social.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::String;

struct GameCenterService : VeltoEngine::MonoBehaviour
{
    static GameCenterService* Instance;

    String* androidBoardId;
    String* iosBoardId;
    VeltoEngine::SocialPlatforms::SocialPlatform* platform;

    void Ctor();
    void Awake();

    void ReportScore(int64_t score);
    void ShowAchievements();
    void ShowLeaderboards();
    void LoadAchievements(VeltoEngine::SocialPlatforms::AchievementsAction* callback);

    void OnSignInResult(bool success);
    void OnSignInForAchievements(bool success);
    void OnSignInForLeaderboards(bool success);
    void LogShowResult(bool success);
    void LogScoreResult(bool success);

    // A callback bound to target's one-argument method of that name (found on
    // its class and its bases); null when there is none.
    static VeltoEngine::SocialPlatforms::BoolResultAction* BoolAction(Object* target, const char* methodName);
    static VeltoEngine::SocialPlatforms::AchievementsAction* AchievementsActionFor(Object* target,
                                                                                  const char* methodName);

    static constexpr const char* kPlatformCreatedText = "Game Center platform created";
    static constexpr const char* kSigningInText = "Signing in to Game Center";
    static constexpr const char* kSignInFailedText = "Game Center sign-in failed";
    static constexpr const char* kSignedInText = "Signed in to Game Center";
    static constexpr const char* kShowResultText = "Game Center screen shown: ";
    static constexpr const char* kScoreResultText = "Score reported: ";
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::GameCenterService, "Game", "GameCenterService")
