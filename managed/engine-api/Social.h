#pragma once
// The social API (VeltoEngine.SocialPlatforms): the plain result classes of an
// online player service, the service interface `SocialPlatform`, the one
// active service (`ActivePlatform`, always the Game Center platform of
// SocialGameCenter.h) and `VeltoEngine.Social`, the scripts' entry.
//
// Results reach scripts through callbacks of the delegate types below; the
// platform fills the data classes through their setters. Main thread only.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Textures.h"

#include <cstdint>

namespace VeltoEngine::SocialPlatforms
{
constexpr const char* kSocialNamespace = "VeltoEngine.SocialPlatforms";
// Defaults of a profile, an achievement and a board nobody has filled.
constexpr const char* kDefaultUserName = "Uninitialized";
constexpr const char* kDefaultUserID = "0";
constexpr const char* kDefaultAchievementID = "unknown";
constexpr const char* kDefaultBoardID = "unkown_board";
constexpr const char* kTextSeparator = " - ";

struct UserProfile;
struct Achievement;
struct AchievementDescription;
struct Score;

// ---- callbacks (Invoke's argument in the comment) --------------------------------
struct BoolResultAction : ambrel::Delegate // (System.Boolean)
{
};
struct AchievementsAction : ambrel::Delegate // (Achievement[])
{
};
struct AchievementDescriptionsAction : ambrel::Delegate // (AchievementDescription[])
{
};
struct ScoresAction : ambrel::Delegate // (Score[])
{
};
struct UserProfilesAction : ambrel::Delegate // (UserProfile[])
{
};

// Calls a callback with one argument; a managed exception goes on to the caller.
void InvokeBool(BoolResultAction* callback, bool result);
void InvokeWithArray(ambrel::Delegate* callback, ambrel::Array* results);

// ---- data ---------------------------------------------------------------------------
struct UserProfile : ambrel::Object
{
    ambrel::String* m_UserName;
    ambrel::String* m_ID;
    bool m_IsFriend;
    int32_t m_State;
    Texture2D* m_Image;

    // Defaults: the default name and id, no friend, state 3, a new 32 x 32 image.
    void Ctor();
    void Ctor(ambrel::String* name, ambrel::String* id, bool friend_, int32_t state, Texture2D* image);
    ambrel::String* get_userName() { return m_UserName; }
    ambrel::String* get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    Texture2D* get_image() { return m_Image; }
    void SetUserName(ambrel::String* name) { m_UserName = name; }
    void SetUserID(ambrel::String* id) { m_ID = id; }
    void SetImage(Texture2D* image) { m_Image = image; }
    // id, user name, isFriend and state.
    ambrel::String* ToString();
};

struct LocalUser : UserProfile
{
    ambrel::ArrayOf<UserProfile*>* m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    void Ctor();
    // Asks the active platform to sign this user in.
    void Authenticate(BoolResultAction* callback);
    void LoadFriends(BoolResultAction* callback);
    void SetFriends(ambrel::ArrayOf<UserProfile*>* friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
    ambrel::ArrayOf<UserProfile*>* get_friends() { return m_Friends; }
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
};

struct Achievement : ambrel::Object
{
    ambrel::String* m_Id;
    double m_PercentCompleted;
    bool m_Completed;
    bool m_Hidden;
    ambrel::DateTime m_LastReportedDate;

    void Ctor(); // the default id, 0, not completed, not hidden, the smallest date
    void Ctor(ambrel::String* id, double percentCompleted);
    void Ctor(ambrel::String* id, double percentCompleted, bool completed, bool hidden, ambrel::DateTime lastReportedDate);
    ambrel::String* get_id() { return m_Id; }
    void set_id(ambrel::String* value) { m_Id = value; }
    double get_percentCompleted() { return m_PercentCompleted; }
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    ambrel::DateTime get_lastReportedDate() { return m_LastReportedDate; }
    // Reports this achievement's progress through the active platform.
    void ReportProgress(BoolResultAction* callback);
    // id, percentCompleted, completed, hidden and lastReportedDate.
    ambrel::String* ToString();
};

struct AchievementDescription : ambrel::Object
{
    ambrel::String* m_Identifier;
    ambrel::String* m_Title;
    Texture2D* m_Image;
    ambrel::String* m_AchievedDescription;
    ambrel::String* m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;

    void Ctor(ambrel::String* id, ambrel::String* title, Texture2D* image, ambrel::String* achievedDescription,
              ambrel::String* unachievedDescription, bool hidden, int32_t points);
    ambrel::String* get_id() { return m_Identifier; }
    void set_id(ambrel::String* value) { m_Identifier = value; }
    ambrel::String* get_title() { return m_Title; }
    Texture2D* get_image() { return m_Image; }
    ambrel::String* get_achievedDescription() { return m_AchievedDescription; }
    ambrel::String* get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    void SetImage(Texture2D* image) { m_Image = image; }
    // id, title, achievedDescription, unachievedDescription, points, hidden.
    ambrel::String* ToString();
};

struct Score : ambrel::Object
{
    ambrel::String* m_LeaderboardID;
    int64_t m_Value;
    ambrel::String* m_UserID;
    ambrel::DateTime m_Date;
    ambrel::String* m_FormattedValue;
    int32_t m_Rank;

    void Ctor(); // the default board, 0
    // The default user id, now, an empty formatted value, rank -1.
    void Ctor(ambrel::String* leaderboardID, int64_t value);
    void Ctor(ambrel::String* leaderboardID, int64_t value, ambrel::String* userID, ambrel::DateTime date,
              ambrel::String* formattedValue, int32_t rank);
    ambrel::String* get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(ambrel::String* value) { m_LeaderboardID = value; }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    ambrel::String* get_userID() { return m_UserID; }
    ambrel::DateTime get_date() { return m_Date; }
    ambrel::String* get_formattedValue() { return m_FormattedValue; }
    int32_t get_rank() { return m_Rank; }
    ambrel::String* ToString();
};

struct Range
{
    int32_t from;
    int32_t count;
    void Ctor(int32_t fromValue, int32_t valueCount)
    {
        from = fromValue;
        count = valueCount;
    }
};

// Player scope 0 global, 1 friends only; time scope 0 today, 1 week, 2 all time.
struct Leaderboard : ambrel::Object
{
    bool m_Loading;
    Score* m_LocalUserScore;
    uint32_t m_MaxRange;
    ambrel::ArrayOf<Score*>* m_Scores;
    ambrel::String* m_Title;
    ambrel::ArrayOf<ambrel::String*>* m_UserIDs;
    ambrel::String* m_Id;
    int32_t m_UserScope;
    Range m_Range;
    int32_t m_TimeScope;

    void Ctor(); // entries 1 to 10 of the global all-time board
    ambrel::String* get_id() { return m_Id; }
    void set_id(ambrel::String* value) { m_Id = value; }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t value) { m_UserScope = value; }
    Range get_range() { return m_Range; }
    void set_range(Range value) { m_Range = value; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t value) { m_TimeScope = value; }
    bool get_loading(); // asks the active platform
    Score* get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    ambrel::ArrayOf<Score*>* get_scores() { return m_Scores; }
    ambrel::String* get_title() { return m_Title; }
    void SetLocalUserScore(Score* score) { m_LocalUserScore = score; }
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetScores(ambrel::ArrayOf<Score*>* scores) { m_Scores = scores; }
    void SetTitle(ambrel::String* title) { m_Title = title; }
    void SetUserFilter(ambrel::ArrayOf<ambrel::String*>* userIDs) { m_UserIDs = userIDs; }
    ambrel::ArrayOf<ambrel::String*>* GetUserFilter() { return m_UserIDs; }
    ambrel::String* ToString();
};

// The service interface. In this build the only implementation is the Game
// Center platform; the C++ members forward to it (after a class test).
struct SocialPlatform : ambrel::Object
{
    LocalUser* get_localUser();
    void Authenticate(LocalUser* user, BoolResultAction* callback);
    void LoadFriends(LocalUser* user, BoolResultAction* callback);
    void LoadAchievementDescriptions(AchievementDescriptionsAction* callback);
    void LoadAchievements(AchievementsAction* callback);
    void ReportProgress(ambrel::String* achievementID, double progress, BoolResultAction* callback);
    void ReportScore(int64_t score, ambrel::String* board, BoolResultAction* callback);
    void LoadScores(ambrel::String* leaderboardID, ScoresAction* callback);
    void LoadScores(Leaderboard* board, BoolResultAction* callback);
    bool GetLoading(Leaderboard* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void LoadUsers(ambrel::ArrayOf<ambrel::String*>* userIDs, UserProfilesAction* callback);
    Leaderboard* CreateLeaderboard();
    Achievement* CreateAchievement();
};

struct ActivePlatform
{
    static SocialPlatform* s_ActivePlatform;
    // Created on first access (SelectSocialPlatform) and kept for the run.
    static SocialPlatform* get_Instance();
    static SocialPlatform* SelectSocialPlatform();
};
} // namespace VeltoEngine::SocialPlatforms

namespace VeltoEngine
{
struct Social
{
    static SocialPlatforms::SocialPlatform* get_Active() { return SocialPlatforms::ActivePlatform::get_Instance(); }
    static SocialPlatforms::LocalUser* get_localUser() { return get_Active()->get_localUser(); }
    static void ReportProgress(ambrel::String* achievementID, double progress, SocialPlatforms::BoolResultAction* cb)
    {
        get_Active()->ReportProgress(achievementID, progress, cb);
    }
    static void LoadAchievements(SocialPlatforms::AchievementsAction* cb) { get_Active()->LoadAchievements(cb); }
    static void LoadAchievementDescriptions(SocialPlatforms::AchievementDescriptionsAction* cb)
    {
        get_Active()->LoadAchievementDescriptions(cb);
    }
    static void ShowAchievementsUI() { get_Active()->ShowAchievementsUI(); }
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::BoolResultAction, "VeltoEngine.SocialPlatforms", "BoolResultAction")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::AchievementsAction, "VeltoEngine.SocialPlatforms", "AchievementsAction")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::AchievementDescriptionsAction, "VeltoEngine.SocialPlatforms",
                    "AchievementDescriptionsAction")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::ScoresAction, "VeltoEngine.SocialPlatforms", "ScoresAction")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::UserProfilesAction, "VeltoEngine.SocialPlatforms", "UserProfilesAction")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::UserProfile, "VeltoEngine.SocialPlatforms.Impl", "UserProfile")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::LocalUser, "VeltoEngine.SocialPlatforms.Impl", "LocalUser")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::Achievement, "VeltoEngine.SocialPlatforms.Impl", "Achievement")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::AchievementDescription, "VeltoEngine.SocialPlatforms.Impl",
                    "AchievementDescription")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::Score, "VeltoEngine.SocialPlatforms.Impl", "Score")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::Leaderboard, "VeltoEngine.SocialPlatforms.Impl", "Leaderboard")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::Range, "VeltoEngine.SocialPlatforms", "Range")
AMBREL_MANAGED_NAME(VeltoEngine::SocialPlatforms::SocialPlatform, "VeltoEngine.SocialPlatforms", "SocialPlatform")
