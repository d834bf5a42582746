#pragma once
// VeltoEngine.SocialPlatforms.GameCenter: the managed side of the engine's
// Game Center service. Each request starts through an internal call; the
// native layer answers later, on the main thread, by calling the static
// methods named in the "native side calls these" block below, which convert
// its records into the social classes of Social.h and call the caller back.
//
// Every request keeps its own callback: requests of one kind wait in order,
// and each completion of that kind answers the oldest waiting request once
// (the native layer completes the requests of one kind in the order they
// were made). A completion nobody waits for calls nobody.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Social.h"

#include <cstdint>

namespace VeltoEngine::SocialPlatforms::GameCenter
{
constexpr const char* kGameCenterNamespace = "VeltoEngine.SocialPlatforms.GameCenter";

// Records written by the native layer, in this field order.
struct GcUserProfileData
{
    ambrel::String* userName;
    ambrel::String* userID;
    int32_t isFriend; // 1: a friend
    Texture2D* image;

    UserProfile* ToUserProfile() const;
    // Outside the array: logged, nothing stored.
    void AddToArray(ambrel::ArrayOf<UserProfile*>*& array, int32_t index) const;
};

struct GcAchievementDescriptionData
{
    ambrel::String* identifier;
    ambrel::String* title;
    Texture2D* image;
    ambrel::String* achievedDescription;
    ambrel::String* unachievedDescription;
    int32_t hidden;
    int32_t points;

    AchievementDescription* ToAchievementDescription() const;
};

struct GcAchievementData
{
    ambrel::String* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate; // seconds since 1970-01-01 00:00:00

    Achievement* ToAchievement() const;
};
static_assert(sizeof(GcAchievementData) == 32);

struct GcScoreData
{
    ambrel::String* category;
    int32_t valueLow; // the low 32 bits, unsigned
    int32_t valueHigh;
    int32_t date; // seconds since 1970-01-01 00:00:00
    ambrel::String* formattedValue;
    ambrel::String* playerID;
    int32_t rank;

    Score* ToScore() const;
};
static_assert(sizeof(GcScoreData) == 48);

// One native leaderboard query filling a Leaderboard.
struct GcLeaderboard : ambrel::Object
{
    void* m_NativeRequest; // set and released by the native side
    Leaderboard* m_GenericLeaderboard;

    void Ctor(Leaderboard* board);
    bool Contains(Leaderboard* board) { return m_GenericLeaderboard == board; }
    // Native side calls these.
    void SetScores(ambrel::ArrayOf<GcScoreData>* scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(ambrel::String* title);
    // Internal calls.
    void Internal_LoadScores(ambrel::String* category, int32_t from, int32_t count, int32_t playerScope,
                             int32_t timeScope);
    void Internal_LoadScoresWithUsers(ambrel::String* category, int32_t timeScope,
                                      ambrel::ArrayOf<ambrel::String*>* userIDs);
    bool Loading();
    void Dispose();
};

struct GameCenterPlatform : SocialPlatform
{
    // Waiting callbacks, oldest first (List`1 of delegates), one list per kind.
    static ambrel::List* s_AuthenticateCallbacks;
    static ambrel::List* s_FriendsCallbacks;
    static ambrel::List* s_DescriptionsCallbacks;
    static ambrel::List* s_AchievementsCallbacks;
    static ambrel::List* s_ProgressCallbacks;
    static ambrel::List* s_ScoreCallbacks;
    static ambrel::List* s_ScoresCallbacks;
    static ambrel::List* s_LeaderboardCallbacks;
    static ambrel::List* s_UsersCallbacks;
    static ambrel::List* s_ResetCallbacks;
    static ambrel::ArrayOf<AchievementDescription*>* s_adCache; // descriptions
    static ambrel::ArrayOf<UserProfile*>* s_friends;
    static ambrel::ArrayOf<UserProfile*>* s_users;
    static LocalUser* m_LocalUser;
    static ambrel::List* m_GcBoards; // every leaderboard query started

    void Ctor() {}
    static void StaticCtor();

    // ---- SocialPlatform -----------------------------------------------------------
    LocalUser* get_localUser();
    void Authenticate(LocalUser* user, BoolResultAction* callback);
    void LoadFriends(LocalUser* user, BoolResultAction* callback);
    void LoadAchievementDescriptions(AchievementDescriptionsAction* callback);
    void LoadAchievements(AchievementsAction* callback);
    void ReportProgress(ambrel::String* id, double progress, BoolResultAction* callback);
    void ReportScore(int64_t score, ambrel::String* board, BoolResultAction* callback);
    void LoadScores(ambrel::String* category, ScoresAction* callback);
    void LoadScores(Leaderboard* board, BoolResultAction* callback);
    bool GetLoading(Leaderboard* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void LoadUsers(ambrel::ArrayOf<ambrel::String*>* userIDs, UserProfilesAction* callback);
    Leaderboard* CreateLeaderboard();
    Achievement* CreateAchievement();

    // ---- for scripts -----------------------------------------------------------------
    static void ResetAllAchievements(BoolResultAction* callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    static void ShowLeaderboardUI(ambrel::String* leaderboardID, int32_t timeScope);

    // ---- native side calls these (by name) --------------------------------------------
    static void AuthenticateCallbackWrapper(int32_t result);
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void FriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    static void AchievementCallbackWrapper(ambrel::ArrayOf<GcAchievementData>* result);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(ambrel::ArrayOf<GcScoreData>* result);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool success);

    // ---- internal calls ------------------------------------------------------------------
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static ambrel::String* Internal_UserName();
    static ambrel::String* Internal_UserID();
    static bool Internal_Underage();
    static Texture2D* Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(ambrel::String* id, double progress);
    static void Internal_ReportScore(int64_t score, ambrel::String* category);
    static void Internal_LoadScores(ambrel::String* category);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_LoadUsers(ambrel::ArrayOf<ambrel::String*>* userIds);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
    static void Internal_ShowSpecificLeaderboardUI(ambrel::String* leaderboardID, int32_t timeScope);

    static void PopulateLocalUser();
    // The local user's authenticated flag; logs the not-signed-in message when false.
    bool VerifyAuthentication();
    static void SafeClearArray(ambrel::ArrayOf<UserProfile*>*& array, int32_t size);
    static void SafeSetUserImage(ambrel::ArrayOf<UserProfile*>*& array, Texture2D* texture, int32_t index);
    // Forgets every waiting callback and the local user (tests start over with it).
    static void ResetForTests();
};
} // namespace VeltoEngine::SocialPlatforms::GameCenter

AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::GameCenter::GcUserProfileData,
                    "VeltoEngine.SocialPlatforms.GameCenter", "GcUserProfileData")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData,
                    "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::GameCenter::GcAchievementData,
                    "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementData")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::GameCenter::GcScoreData, "VeltoEngine.SocialPlatforms.GameCenter",
                    "GcScoreData")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::GameCenter::GcLeaderboard, "VeltoEngine.SocialPlatforms.GameCenter",
                    "GcLeaderboard")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::GameCenter::GameCenterPlatform,
                    "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform")
