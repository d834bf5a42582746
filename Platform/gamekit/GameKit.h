#pragma once
// The GameKit stand-in: one local player, the game's achievement
// descriptions, the player's achievements and scores, kept in one text file
// (SetStorageFile, normally under the user's data folder) that every change
// rewrites atomically (a temporary file renamed over it).
//
// Requests never complete inside the call. Each one queues its completion;
// Poll, called once per frame on the main thread, runs the completions that
// are due, oldest first, and a completion waits for every older one. Sign-in
// is due a short delay after the request; the rest at the next Poll.
//
// Failure injection: without network every request fails with
// kNoNetworkError; a refused sign-in leaves the player signed out.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gamekit
{
extern const char* const kNoNetworkError;       // "The Internet connection appears to be offline."
extern const char* const kSignInRefusedError;   // "The player refused to sign in."
extern const char* const kNotAuthenticatedError; // "The local player is not signed in."
extern const char* const kStorageError;         // "The game data could not be saved."
extern const char* const kFileHeader;           // first line of the storage file

// Null: no error; else the error's description.
using Error = const std::string*;

struct Player
{
    std::string alias;
    std::string playerID;
    bool isFriend = false;
};

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970
    bool IsCompleted() const { return percentComplete >= 100.0; }
};

struct Score
{
    std::string category;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970
    std::string playerID;
    int32_t rank = 0; // 1 for the best
    std::string FormattedValue() const { return std::to_string(value); }
};

// A leaderboard query: player scope 0 global, 1 friends; time scope 0 today,
// 1 this week, 2 all time; entries from `from` (1 is the best), `count` of them.
struct LeaderboardQuery
{
    std::string category;
    int32_t playerScope = 0;
    int32_t timeScope = 2;
    int64_t from = 1;
    int64_t count = 10;
    std::vector<std::string> playerIDs; // when not empty, only these players
};

struct LeaderboardResult
{
    std::vector<Score> scores;
    bool hasLocalPlayerScore = false;
    Score localPlayerScore;
    uint32_t maxRange = 0; // entries on the board
    std::string title;
};

// ---- configuration (shell and tests) -----------------------------------------------
// The storage file; read again at the next request. Empty: kept in memory only.
void SetStorageFile(const std::string& path);
const std::string& GetStorageFile();
void SetSignInDelay(double seconds);
void SetNetworkAvailable(bool available);
void SetSignInRefused(bool refused);
// The clock of the delays, in seconds; null for the steady clock.
void SetClock(std::function<double()> clock);
// Forgets the player's sign-in, the queued completions and the loaded file,
// and restores the defaults (delay 0.5 s, network up, sign-in accepted).
void ResetForTests();

// ---- the local player ---------------------------------------------------------------
bool IsAuthenticated();
// The file's player, or the default "Player" / "G:1000000001"; valid signed in or not.
std::string LocalPlayerAlias();
std::string LocalPlayerID();
bool LocalPlayerIsUnderage();
void Authenticate(std::function<void(Error)> completion);
void LoadFriendIdentifiers(std::function<void(const std::vector<std::string>&, Error)> completion);
void LoadPlayers(const std::vector<std::string>& playerIDs,
                 std::function<void(const std::vector<Player>&, Error)> completion);

// ---- achievements ---------------------------------------------------------------------
void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, Error)> completion);
void LoadAchievements(std::function<void(const std::vector<Achievement>&, Error)> completion);
// Progress only grows: a lower percentage than the stored one keeps the stored one.
void ReportAchievement(const std::string& identifier, double percentComplete, bool showsCompletionBanner,
                       std::function<void(Error)> completion);
void ResetAchievements(std::function<void(Error)> completion);
// Completion banners shown so far (an achievement reaching 100 with the banner on).
int32_t CompletionBannersShown();

// ---- scores ------------------------------------------------------------------------------
// The board keeps each player's best score.
void ReportScore(const std::string& category, int64_t value, std::function<void(Error)> completion);
void LoadScores(const LeaderboardQuery& query, std::function<void(const LeaderboardResult&, Error)> completion);

// ---- screens ------------------------------------------------------------------------------
// No system screens here: the requests are counted.
void ShowAchievements();
void ShowLeaderboard(const std::string& category, int32_t timeScope);
int32_t ScreensShown();

// ---- delivery -------------------------------------------------------------------------------
// Runs every due completion, oldest first; a completion may queue new ones
// (they run at a later Poll). Returns how many ran.
int32_t Poll();
int32_t PendingCompletions();
} // namespace gamekit
