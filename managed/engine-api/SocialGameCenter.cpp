/*
 * Connects the scripts' social API to Game Center: a request parks its callback in a static queue
 * and makes an internal call, and the native side later calls a static method here, which takes
 * the oldest callback of that queue and invokes it. Friends, users and achievement descriptions
 * arrive piece by piece: a Clear method sizes a static array, Set methods fill it, and a Trigger
 * method hands it over. Scores and achievements arrive as a single array of plain records,
 * converted before the callback runs. Most data requests first check the cached sign-in state, and
 * answer at once with false or an empty array when nobody is signed in. The registration at the
 * end publishes the records, the leaderboard query and the platform to managed code.
 */
#include "managed/engine-api/SocialGameCenter.h"

#include "Platform/ambrel/New.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

#include <cstring>
#include <string>

AMBREL_MANAGED_NAME(ambrel::DateTime, "System", "DateTime")

namespace VeltoEngine::SocialPlatforms::GameCenter
{
namespace
{
using ambrel::ArrayOf;
using ambrel::List;
using ambrel::String;

constexpr const char* kNotSignedIn = "Not authenticated with Game Center: the request was not sent.";
constexpr const char* kNoDescriptions = "Game Center returned no achievement descriptions.";
constexpr const char* kNoAchievements = "Game Center returned no achievements.";
// Also logged when the index is inside the cache but no description has been stored at that place
// yet.
constexpr const char* kDescriptionImageIndex = "Achievement description image index out of range.";
constexpr const char* kProfileIndex = "User profile index out of range.";
// Covers an empty entry as well as an index outside the array; kProfileImageNotStored follows it
// in the log each time.
constexpr const char* kProfileImageIndex = "User profile image index out of range.";
constexpr const char* kProfileImageNotStored = "The user profile image was not stored.";

// Ticks are units of 100 ns counted from 0001-01-01: the 719162 days up to 1970 times 864000000000
// ticks a day give this number.
constexpr int64_t kEpochTicks = 621355968000000000; // 1970-01-01 00:00:00

void Log(const char* text)
{
    Debug::Log(ambrel::NewString(text));
}

// Turns Unix seconds, as the native records carry them, into a DateTime. Example: 0 gives
// kEpochTicks itself, 86400 gives 621356832000000000, which is 1970-01-02. Negative seconds give
// dates before 1970.
ambrel::DateTime FromSeconds(int32_t seconds)
{
    // The seconds are widened before the multiplication; in 32 bits the product would overflow
    // from 215 seconds on.
    return ambrel::DateTime{static_cast<uint64_t>(kEpochTicks + int64_t{seconds} * ambrel::kTicksPerSecond)};
}

// The managed element class comes from T, so the array has the type that the matching callback
// expects. Its entries start as null until somebody fills them.
template <typename T>
ArrayOf<T*>* NewArrayOf(size_t length)
{
    return static_cast<ArrayOf<T*>*>(ambrel::NewArray(ambrel::ClassOf<T>(), length));
}

// The element class is Object, so one kind of list serves all callback types. The type is not
// checked on the way out: a queue must hold a single delegate type, because the answer methods
// cast what they take from it.
List* NewCallbackList()
{
    return ambrel::NewList(ambrel::ClassOf<ambrel::Object>());
}

// Creates whatever part of the shared state is still null and leaves the rest alone, so it can be
// called any number of times without losing waiting callbacks. Requests and answers call it
// themselves and so do not depend on StaticCtor having run. m_LocalUser is not created here;
// get_localUser and the answer methods do that on demand.
void EnsureStatics()
{
    using P = GameCenterPlatform;
    // The loop runs over the addresses of the static pointers, so the new list lands in the static
    // itself. A new queue must be added here and in ResetForTests.
    for (List** slot : {&P::s_AuthenticateCallbacks, &P::s_FriendsCallbacks, &P::s_DescriptionsCallbacks,
                        &P::s_AchievementsCallbacks, &P::s_ProgressCallbacks, &P::s_ScoreCallbacks,
                        &P::s_ScoresCallbacks, &P::s_LeaderboardCallbacks, &P::s_UsersCallbacks,
                        &P::s_ResetCallbacks})
        if (*slot == nullptr)
            *slot = NewCallbackList();
    // The result arrays start with length 0 instead of null, so a Trigger method that runs before
    // any Clear method still hands scripts an array.
    if (P::s_adCache == nullptr)
        P::s_adCache = NewArrayOf<AchievementDescription>(0);
    if (P::s_friends == nullptr)
        P::s_friends = NewArrayOf<UserProfile>(0);
    if (P::s_users == nullptr)
        P::s_users = NewArrayOf<UserProfile>(0);
    if (P::m_GcBoards == nullptr)
        P::m_GcBoards = ambrel::NewList(ambrel::ClassOf<GcLeaderboard>());
}

// Waiting callbacks: a request appends its own, a completion takes the oldest.
void Wait(List* list, ambrel::Delegate* callback)
{
    ambrel::ListAdd(list, callback);
}

// Removes and returns the callback that has waited longest. This pairs answers with requests by
// order alone: if A and then B were queued, the first answer goes to A and the second to B. Null
// means that nothing was waiting, or that the queued callback was itself null.
ambrel::Delegate* TakeOldest(List*& list)
{
    // The list is taken by reference because this call may have just created it; a pointer copied
    // by the caller would still be null in the next line.
    EnsureStatics();
    if (list->size == 0)
        return nullptr;
    auto* callback = static_cast<ambrel::Delegate*>(ambrel::ListGet(list, 0));
    ambrel::ListRemoveAt(list, 0);
    return callback;
}

// True for 0 up to length - 1: an array of length 3 accepts 0, 1 and 2. A null array rejects each
// index, so callers need no null test of their own.
bool InRange(ambrel::Array* array, int32_t index)
{
    return array != nullptr && index >= 0 && static_cast<uintptr_t>(index) < array->length;
}

// Raises the managed exception that scripts know from a bad array access. It does not return, so
// the caller can use the index after the check without an else branch.
[[noreturn]] void RaiseIndexError()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                       "Index was outside the bounds of the array."));
}
} // namespace

// ---- records ---------------------------------------------------------------------------
UserProfile* GcUserProfileData::ToUserProfile() const
{
    // Only the value 1 counts as a friend; 2 would give false, unlike the hidden and completed
    // flags of the other records, where each nonzero value is true. The record has no state of its
    // own, so a profile gets 3, the same as the default profile.
    return ambrel::New<UserProfile>(userName, userID, isFriend == 1, int32_t{3}, image);
}

// Stores the converted profile in an array that must already have its size, set by ClearFriends or
// ClearUsers. A bad index is logged and the profile dropped; the array is never grown.
void GcUserProfileData::AddToArray(ArrayOf<UserProfile*>*& array, int32_t index) const
{
    if (!InRange(array, index))
        return Log(kProfileIndex);
    (*array)[static_cast<size_t>(index)] = ToUserProfile();
}

AchievementDescription* GcAchievementDescriptionData::ToAchievementDescription() const
{
    return ambrel::New<AchievementDescription>(identifier, title, image, achievedDescription, unachievedDescription,
                                               hidden != 0, points);
}

Achievement* GcAchievementData::ToAchievement() const
{
    return ambrel::New<Achievement>(identifier, percentCompleted, completed != 0, hidden != 0,
                                    FromSeconds(lastReportedDate));
}

// Rebuilds the 64-bit score from the two 32-bit halves of the record. Example: valueHigh 1 and
// valueLow -1 give 0x1FFFFFFFF, which is 8589934591; both halves -1 give -1.
Score* GcScoreData::ToScore() const
{
    // Both halves go through uint32_t first. Without that a negative low half would be
    // sign-extended and overwrite the high half with ones, and the shift is done unsigned so that
    // a negative high half is no problem.
    const int64_t value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(valueHigh)) << 32) |
                                               static_cast<uint32_t>(valueLow));
    return ambrel::New<Score>(category, value, playerID, FromSeconds(date), formattedValue, rank);
}

// ---- GcLeaderboard ------------------------------------------------------------------------
void GcLeaderboard::Ctor(Leaderboard* board)
{
    // The query keeps a pointer to the script's own board, and the setters below write the results
    // straight into it.
    m_GenericLeaderboard = board;
}

// Converts the whole batch before handing it to the board, so the board never holds a half-filled
// array. With null scores the board keeps what it had; an array of length 0 replaces it with an
// empty one.
void GcLeaderboard::SetScores(ArrayOf<GcScoreData>* scores)
{
    if (m_GenericLeaderboard == nullptr || scores == nullptr)
        return;
    ArrayOf<Score*>* converted = NewArrayOf<Score>(scores->length);
    for (size_t i = 0; i < scores->length; ++i)
        (*converted)[i] = (*scores)[i].ToScore();
    m_GenericLeaderboard->SetScores(converted);
}

// The record comes by value and becomes a new Score here, so the board does not depend on the
// record afterwards.
void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(score.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// Asks for a stretch of the board, chosen by range, player scope and time scope. The name text
// lists the managed parameters without the instance, while the pointer type starts with it; both
// must be changed together.
void GcLeaderboard::Internal_LoadScores(String* category, int32_t from, int32_t count, int32_t playerScope,
                                        int32_t timeScope)
{
    AMBREL_ICALL("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,"
                 "System.Int32,System.Int32,System.Int32,System.Int32)",
                 void (*)(GcLeaderboard*, String*, int32_t, int32_t, int32_t, int32_t))(this, category, from, count,
                                                                                        playerScope, timeScope);
}

// The variant for a fixed list of players. It takes neither a range nor a player scope.
void GcLeaderboard::Internal_LoadScoresWithUsers(String* category, int32_t timeScope, ArrayOf<String*>* userIDs)
{
    AMBREL_ICALL("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers(System.String,"
                 "System.Int32,System.String[])",
                 void (*)(GcLeaderboard*, String*, int32_t, ArrayOf<String*>*))(this, category, timeScope, userIDs);
}

// Asks the native request behind this query, so the answer is current and not taken from the
// m_Loading field of the board.
bool GcLeaderboard::Loading()
{
    return AMBREL_ICALL("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()",
                        bool (*)(GcLeaderboard*))(this);
}

void GcLeaderboard::Dispose()
{
    AMBREL_ICALL("VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()", void (*)(GcLeaderboard*))(this);
}

namespace
{
// Runs when the collector reclaims a query, so its native request is released even if no script
// calls Dispose. After an explicit Dispose the call is made a second time. The cast holds because
// this function is registered for GcLeaderboard alone.
void GcLeaderboardFinalize(ambrel::Object* self)
{
    static_cast<GcLeaderboard*>(self)->Dispose();
}
} // namespace

// ---- GameCenterPlatform: state ----------------------------------------------------------------
List* GameCenterPlatform::s_AuthenticateCallbacks = nullptr;
// Answered by TriggerFriendsCallbackWrapper. Like the other queues it holds the callbacks of
// requests that are still open, oldest first.
List* GameCenterPlatform::s_FriendsCallbacks = nullptr;
List* GameCenterPlatform::s_DescriptionsCallbacks = nullptr;
List* GameCenterPlatform::s_AchievementsCallbacks = nullptr;
List* GameCenterPlatform::s_ProgressCallbacks = nullptr;
List* GameCenterPlatform::s_ScoreCallbacks = nullptr;
List* GameCenterPlatform::s_ScoresCallbacks = nullptr;
List* GameCenterPlatform::s_LeaderboardCallbacks = nullptr;
List* GameCenterPlatform::s_UsersCallbacks = nullptr;
List* GameCenterPlatform::s_ResetCallbacks = nullptr;
// The descriptions of the latest load. Scripts receive this very array, not a copy.
ArrayOf<AchievementDescription*>* GameCenterPlatform::s_adCache = nullptr;
// Filled by ClearFriends, SetFriends and SetFriendImage, then attached to the local user when the
// friends answer arrives.
ArrayOf<UserProfile*>* GameCenterPlatform::s_friends = nullptr;
ArrayOf<UserProfile*>* GameCenterPlatform::s_users = nullptr;
// The one local user of the run, null until first needed. It is refilled in place, so a script's
// reference to it stays valid and sees the new values.
LocalUser* GameCenterPlatform::m_LocalUser = nullptr;
// The leaderboard queries started so far, searched by GetLoading to get from a script's board to
// its native request.
List* GameCenterPlatform::m_GcBoards = nullptr;

void GameCenterPlatform::StaticCtor()
{
    EnsureStatics();
}

// Drops all shared state and builds fresh, empty queues and arrays. Callbacks that were still
// waiting are discarded without being called, and the local user is left null until the next
// access.
void GameCenterPlatform::ResetForTests()
{
    for (List** slot : {&s_AuthenticateCallbacks, &s_FriendsCallbacks, &s_DescriptionsCallbacks,
                        &s_AchievementsCallbacks, &s_ProgressCallbacks, &s_ScoreCallbacks, &s_ScoresCallbacks,
                        &s_LeaderboardCallbacks, &s_UsersCallbacks, &s_ResetCallbacks, &m_GcBoards})
        *slot = nullptr;
    s_adCache = nullptr;
    s_friends = nullptr;
    s_users = nullptr;
    m_LocalUser = nullptr;
    EnsureStatics();
}

// ---- the local user ---------------------------------------------------------------------------
LocalUser* GameCenterPlatform::get_localUser()
{
    if (m_LocalUser == nullptr)
        m_LocalUser = ambrel::New<LocalUser>();
    // The default id serves as the mark of a user not filled yet. Once a real id is stored, later
    // calls return the cached data without asking for name and image again; the next refresh comes
    // with an authentication answer.
    if (Internal_Authenticated() && ambrel::StringToUTF8(m_LocalUser->m_ID) == kDefaultUserID)
        PopulateLocalUser();
    return m_LocalUser;
}

// Copies the complete native sign-in state into the user, creating it if needed. It also runs
// after a failed sign-in, so the authenticated flag can go back to false here.
void GameCenterPlatform::PopulateLocalUser()
{
    if (m_LocalUser == nullptr)
        m_LocalUser = ambrel::New<LocalUser>();
    m_LocalUser->SetAuthenticated(Internal_Authenticated());
    m_LocalUser->SetUserName(Internal_UserName());
    m_LocalUser->SetUserID(Internal_UserID());
    m_LocalUser->SetUnderage(Internal_Underage());
    m_LocalUser->SetImage(Internal_UserImage());
}

// Tests the flag cached in the local user, not the native state directly. Going through
// get_localUser matters: it picks up a player who is already signed in although no Authenticate
// answer has come yet. A negative result is logged, and the caller has to answer its callback
// itself.
bool GameCenterPlatform::VerifyAuthentication()
{
    if (get_localUser()->get_authenticated())
        return true;
    Log(kNotSignedIn);
    return false;
}

// ---- requests ------------------------------------------------------------------------------------
void GameCenterPlatform::Authenticate(LocalUser*, BoolResultAction* callback)
{
    EnsureStatics();
    // The callback is queued before the native call, so an answer that came during the call would
    // already find it. The other requests keep the same order.
    Wait(s_AuthenticateCallbacks, callback);
    Internal_Authenticate();
}

// Sent without the sign-in check, so the outcome reaches the script through the queue in each
// case. The user argument is ignored, as in Authenticate.
void GameCenterPlatform::LoadFriends(LocalUser*, BoolResultAction* callback)
{
    EnsureStatics();
    Wait(s_FriendsCallbacks, callback);
    Internal_LoadFriends();
}

void GameCenterPlatform::LoadAchievementDescriptions(AchievementDescriptionsAction* callback)
{
    EnsureStatics();
    // A refused request is answered right here and must not enter the queue; otherwise the next
    // native answer would go to the wrong callback.
    if (!VerifyAuthentication())
        return InvokeWithArray(callback, NewArrayOf<AchievementDescription>(0));
    Wait(s_DescriptionsCallbacks, callback);
    Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform::LoadAchievements(AchievementsAction* callback)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return InvokeWithArray(callback, NewArrayOf<Achievement>(0));
    Wait(s_AchievementsCallbacks, callback);
    Internal_LoadAchievements();
}

// Passes the progress on unchanged, without limiting its range. The callback is called once: with
// false at once, or later by ProgressCallbackWrapper.
void GameCenterPlatform::ReportProgress(String* id, double progress, BoolResultAction* callback)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return InvokeBool(callback, false);
    Wait(s_ProgressCallbacks, callback);
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::ReportScore(int64_t score, String* board, BoolResultAction* callback)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return InvokeBool(callback, false);
    Wait(s_ScoreCallbacks, callback);
    Internal_ReportScore(score, board);
}

// Loads the scores of a category as an array for the callback. The overload below writes into a
// board object instead and reports only success.
void GameCenterPlatform::LoadScores(String* category, ScoresAction* callback)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return InvokeWithArray(callback, NewArrayOf<Score>(0));
    Wait(s_ScoresCallbacks, callback);
    Internal_LoadScores(category);
}

// Starts a query that fills the given board. The native side writes the results through the
// GcLeaderboard setters, and LeaderboardCallbackWrapper then tells the script whether it worked.
void GameCenterPlatform::LoadScores(Leaderboard* board, BoolResultAction* callback)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return InvokeBool(callback, false);
    // Checked before anything is queued, so the exception leaves no callback behind that would
    // shift later answers. Without a signed-in player this point is not reached, and a null board
    // just yields false.
    if (board == nullptr)
        ambrel::RaiseArgumentNull("board");
    Wait(s_LeaderboardCallbacks, callback);
    GcLeaderboard* query = ambrel::New<GcLeaderboard>(board);
    // Listed before the load starts, so that GetLoading can find the query from the first moment.
    ambrel::ListAdd(m_GcBoards, query);
    ArrayOf<String*>* filter = board->GetUserFilter();
    // An absent or empty user filter selects the load by range and scope. With a filter, the
    // board's range and user scope are left out and only its id and time scope are sent.
    if (filter == nullptr || filter->length == 0)
        query->Internal_LoadScores(board->m_Id, board->m_Range.from, board->m_Range.count, board->m_UserScope,
                                   board->m_TimeScope);
    else
        query->Internal_LoadScoresWithUsers(board->m_Id, board->m_TimeScope, filter);
}

// Finds the query that belongs to the board and asks it. The result is false when nobody is signed
// in and also when the board was never loaded through LoadScores.
bool GameCenterPlatform::GetLoading(Leaderboard* board)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return false;
    for (int32_t i = 0; i < m_GcBoards->size; ++i)
    {
        auto* query = static_cast<GcLeaderboard*>(ambrel::ListGet(m_GcBoards, i));
        if (query->Contains(board))
            return query->Loading();
    }
    return false;
}

// Has no callback and makes no sign-in check, so there is nothing to queue; the same goes for
// ShowLeaderboardUI.
void GameCenterPlatform::ShowAchievementsUI()
{
    Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    Internal_ShowLeaderboardUI();
}

// The profiles come back through ClearUsers, SetUser and SetUserImage, and
// TriggerUsersCallbackWrapper ends the request.
void GameCenterPlatform::LoadUsers(ArrayOf<String*>* userIDs, UserProfilesAction* callback)
{
    EnsureStatics();
    if (!VerifyAuthentication())
        return InvokeWithArray(callback, NewArrayOf<UserProfile>(0));
    Wait(s_UsersCallbacks, callback);
    Internal_LoadUsers(userIDs);
}

// Gives a board with default settings. It is not known to the platform until LoadScores gets it.
Leaderboard* GameCenterPlatform::CreateLeaderboard()
{
    return ambrel::New<Leaderboard>();
}

Achievement* GameCenterPlatform::CreateAchievement()
{
    return ambrel::New<Achievement>();
}

// Queued and sent without the sign-in check; TriggerResetAchievementCallback delivers the result.
void GameCenterPlatform::ResetAllAchievements(BoolResultAction* callback)
{
    EnsureStatics();
    Wait(s_ResetCallbacks, callback);
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value)
{
    Internal_ShowDefaultAchievementBanner(value);
}

// Opens the window on one given board and time scope. The overload without arguments is the one
// that belongs to the service interface.
void GameCenterPlatform::ShowLeaderboardUI(String* leaderboardID, int32_t timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope);
}

// ---- answers from the native side -------------------------------------------------------------------
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // The user is refreshed before the callback runs, so a script that reads the local user inside
    // its callback sees the new name, id and sign-in flag. Only the result 1 is reported as
    // success.
    PopulateLocalUser();
    InvokeBool(static_cast<BoolResultAction*>(TakeOldest(s_AuthenticateCallbacks)), result == 1);
}

// Makes the array fit the number of profiles to come. If the length already matches, the array and
// its old entries stay, to be overwritten one by one; otherwise a new array with null entries
// takes its place. Example: length 5 and size 5 changes nothing, size 3 gives a new array of 3,
// and size -1 gives one of length 0.
void GameCenterPlatform::SafeClearArray(ArrayOf<UserProfile*>*& array, int32_t size)
{
    if (array != nullptr && static_cast<int64_t>(array->length) == size)
        return;
    array = NewArrayOf<UserProfile>(static_cast<size_t>(size < 0 ? 0 : size));
}

// Images arrive separately from the profiles, so the profile at this index must have been stored
// first. If it is missing, the image is logged as lost and nothing is changed.
void GameCenterPlatform::SafeSetUserImage(ArrayOf<UserProfile*>*& array, Texture2D* texture, int32_t index)
{
    if (!InRange(array, index) || (*array)[static_cast<size_t>(index)] == nullptr)
    {
        Log(kProfileImageIndex);
        Log(kProfileImageNotStored);
        return;
    }
    (*array)[static_cast<size_t>(index)]->SetImage(texture);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    SafeClearArray(s_friends, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    data.AddToArray(s_friends, index);
}

void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(s_friends, texture, index);
}

// Ends a friends request. The list is attached to the local user whatever the result is, and
// before the callback, so that the script can read its friends from there.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    if (s_friends != nullptr)
    {
        if (m_LocalUser == nullptr)
            m_LocalUser = ambrel::New<LocalUser>();
        m_LocalUser->SetFriends(s_friends);
    }
    InvokeBool(static_cast<BoolResultAction*>(TakeOldest(s_FriendsCallbacks)), result == 1);
}

// A second entry point with the same effect. Each call takes one callback from the queue, so one
// request must be answered through only one of the two.
void GameCenterPlatform::FriendsCallbackWrapper(int32_t result)
{
    TriggerFriendsCallbackWrapper(result);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    SafeClearArray(s_users, size);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    data.AddToArray(s_users, index);
}

void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    SafeSetUserImage(s_users, texture, index);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    // Needed although TakeOldest makes the same call: the order in which the two arguments below
    // are evaluated is not fixed, so s_users could be read before TakeOldest had created it.
    EnsureStatics();
    InvokeWithArray(TakeOldest(s_UsersCallbacks), s_users);
}

// Works on the descriptions as SafeClearArray does on profiles: an array of the right length is
// kept with its entries, another one is replaced, and a negative size counts as 0.
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    if (s_adCache != nullptr && static_cast<int64_t>(s_adCache->length) == size)
        return;
    s_adCache = NewArrayOf<AchievementDescription>(static_cast<size_t>(size < 0 ? 0 : size));
}

// Unlike the profile setters this one raises a managed exception on a bad index instead of logging
// it. ClearAchievementDescriptions must therefore have set the size first.
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    EnsureStatics();
    if (!InRange(s_adCache, index))
        RaiseIndexError();
    (*s_adCache)[static_cast<size_t>(index)] = data.ToAchievementDescription();
}

// Needs the description at this index to be stored already; otherwise the image is dropped with a
// log line.
void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    if (!InRange(s_adCache, index) || (*s_adCache)[static_cast<size_t>(index)] == nullptr)
        return Log(kDescriptionImageIndex);
    (*s_adCache)[static_cast<size_t>(index)]->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    EnsureStatics();
    ambrel::Delegate* callback = TakeOldest(s_DescriptionsCallbacks);
    // With nobody waiting, the cache stays as it is and no message is logged.
    if (callback == nullptr)
        return;
    // An empty result is only logged; the callback still runs and receives the empty array.
    if (s_adCache->length == 0)
        Log(kNoDescriptions);
    InvokeWithArray(callback, s_adCache);
}

// Takes its callback first, so without one the records are not converted at all. A null result is
// treated like an empty one, and the script gets an array of length 0 rather than null.
void GameCenterPlatform::AchievementCallbackWrapper(ArrayOf<GcAchievementData>* result)
{
    ambrel::Delegate* callback = TakeOldest(s_AchievementsCallbacks);
    if (callback == nullptr)
        return;
    const size_t count = result != nullptr ? result->length : 0;
    if (count == 0)
        Log(kNoAchievements);
    ArrayOf<Achievement*>* converted = NewArrayOf<Achievement>(count);
    for (size_t i = 0; i < count; ++i)
        (*converted)[i] = (*result)[i].ToAchievement();
    InvokeWithArray(callback, converted);
}

void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    InvokeBool(static_cast<BoolResultAction*>(TakeOldest(s_ProgressCallbacks)), success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    InvokeBool(static_cast<BoolResultAction*>(TakeOldest(s_ScoreCallbacks)), success);
}

// Same path as the achievements: null becomes an empty array, and each record becomes a new Score.
// An empty result is not logged here.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(ArrayOf<GcScoreData>* result)
{
    ambrel::Delegate* callback = TakeOldest(s_ScoresCallbacks);
    if (callback == nullptr)
        return;
    const size_t count = result != nullptr ? result->length : 0;
    ArrayOf<Score*>* converted = NewArrayOf<Score>(count);
    for (size_t i = 0; i < count; ++i)
        (*converted)[i] = (*result)[i].ToScore();
    InvokeWithArray(callback, converted);
}

// The scores themselves are not passed here; the script finds them in the board it gave to
// LoadScores.
void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    InvokeBool(static_cast<BoolResultAction*>(TakeOldest(s_LeaderboardCallbacks)), success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool success)
{
    InvokeBool(static_cast<BoolResultAction*>(TakeOldest(s_ResetCallbacks)), success);
}

// ---- internal calls ---------------------------------------------------------------------------------
#define VELTO_GC_ICALL(Name, Args) "VeltoEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" Name Args

// The macro joins adjacent string literals, so name and parameter list must be literals. Here the
// result ends in GameCenterPlatform::Internal_Authenticate(). In each call below, the managed
// types in the text and the C++ pointer type describe the same signature and have to change
// together.
void GameCenterPlatform::Internal_Authenticate()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_Authenticate", "()"), void (*)())();
}
bool GameCenterPlatform::Internal_Authenticated()
{
    // Read by get_localUser on each access and by PopulateLocalUser for the cached flag.
    return AMBREL_ICALL(VELTO_GC_ICALL("Internal_Authenticated", "()"), bool (*)())();
}
String* GameCenterPlatform::Internal_UserName()
{
    return AMBREL_ICALL(VELTO_GC_ICALL("Internal_UserName", "()"), String * (*)())();
}
String* GameCenterPlatform::Internal_UserID()
{
    return AMBREL_ICALL(VELTO_GC_ICALL("Internal_UserID", "()"), String * (*)())();
}
bool GameCenterPlatform::Internal_Underage()
{
    return AMBREL_ICALL(VELTO_GC_ICALL("Internal_Underage", "()"), bool (*)())();
}
Texture2D* GameCenterPlatform::Internal_UserImage()
{
    return AMBREL_ICALL(VELTO_GC_ICALL("Internal_UserImage", "()"), Texture2D * (*)())();
}
void GameCenterPlatform::Internal_LoadFriends()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_LoadFriends", "()"), void (*)())();
}
void GameCenterPlatform::Internal_LoadAchievementDescriptions()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_LoadAchievementDescriptions", "()"), void (*)())();
}
void GameCenterPlatform::Internal_LoadAchievements()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_LoadAchievements", "()"), void (*)())();
}
void GameCenterPlatform::Internal_ReportProgress(String* id, double progress)
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ReportProgress", "(System.String,System.Double)"),
                 void (*)(String*, double))(id, progress);
}
void GameCenterPlatform::Internal_ReportScore(int64_t score, String* category)
{
    // The score crosses as one 64-bit value, while GcScoreData brings scores back in two halves.
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ReportScore", "(System.Int64,System.String)"),
                 void (*)(int64_t, String*))(score, category);
}
void GameCenterPlatform::Internal_LoadScores(String* category)
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_LoadScores", "(System.String)"), void (*)(String*))(category);
}
void GameCenterPlatform::Internal_ShowAchievementsUI()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ShowAchievementsUI", "()"), void (*)())();
}
void GameCenterPlatform::Internal_ShowLeaderboardUI()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ShowLeaderboardUI", "()"), void (*)())();
}
void GameCenterPlatform::Internal_LoadUsers(ArrayOf<String*>* userIds)
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_LoadUsers", "(System.String[])"), void (*)(ArrayOf<String*>*))(userIds);
}
void GameCenterPlatform::Internal_ResetAllAchievements()
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ResetAllAchievements", "()"), void (*)())();
}
void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ShowDefaultAchievementBanner", "(System.Boolean)"), void (*)(bool))(value);
}
void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(String* leaderboardID, int32_t timeScope)
{
    AMBREL_ICALL(VELTO_GC_ICALL("Internal_ShowSpecificLeaderboardUI", "(System.String,System.Int32)"),
                 void (*)(String*, int32_t))(leaderboardID, timeScope);
}
#undef VELTO_GC_ICALL
} // namespace VeltoEngine::SocialPlatforms::GameCenter

// Publishes the types to the managed class library. The quoted names are the managed ones and may
// differ from the C++ members, as in m_Identifier for identifier, so renaming a C++ member must
// leave the text alone.
AMBREL_CLASSES(VeltoEngineSocialGameCenter)
{
    using namespace ambrel;
    using namespace VeltoEngine::SocialPlatforms;
    using namespace VeltoEngine::SocialPlatforms::GameCenter;
    const char* dll = VeltoEngine::kEngineAssembly;
    const char* ns = kGameCenterNamespace;
    DefineValueType<GcUserProfileData>(dll, ns, "GcUserProfileData")
        .Field("userName", &GcUserProfileData::userName)
        .Field("userID", &GcUserProfileData::userID)
        .Field("isFriend", &GcUserProfileData::isFriend)
        .Field("image", &GcUserProfileData::image);
    using DD = GcAchievementDescriptionData;
    DefineValueType<DD>(dll, ns, "GcAchievementDescriptionData")
        .Field("m_Identifier", &DD::identifier)
        .Field("m_Title", &DD::title)
        .Field("m_Image", &DD::image)
        .Field("m_AchievedDescription", &DD::achievedDescription)
        .Field("m_UnachievedDescription", &DD::unachievedDescription)
        .Field("m_Hidden", &DD::hidden)
        .Field("m_Points", &DD::points);
    DefineValueType<GcAchievementData>(dll, ns, "GcAchievementData")
        .Field("m_Identifier", &GcAchievementData::identifier)
        .Field("m_PercentCompleted", &GcAchievementData::percentCompleted)
        .Field("m_Completed", &GcAchievementData::completed)
        .Field("m_Hidden", &GcAchievementData::hidden)
        .Field("m_LastReportedDate", &GcAchievementData::lastReportedDate);
    DefineValueType<GcScoreData>(dll, ns, "GcScoreData")
        .Field("m_Category", &GcScoreData::category)
        .Field("m_ValueLow", &GcScoreData::valueLow)
        .Field("m_ValueHigh", &GcScoreData::valueHigh)
        .Field("m_Date", &GcScoreData::date)
        .Field("m_FormattedValue", &GcScoreData::formattedValue)
        .Field("m_PlayerID", &GcScoreData::playerID)
        .Field("m_Rank", &GcScoreData::rank);
    using GL = GcLeaderboard;
    // The native request handle and the board are private fields. The finalizer is registered with
    // the class, so it applies to each query that LoadScores creates.
    DefineClass<GcLeaderboard>(dll, ns, "GcLeaderboard")
        .Field("m_NativeRequest", &GL::m_NativeRequest, kFieldPrivate)
        .Field("m_GenericLeaderboard", &GL::m_GenericLeaderboard, kFieldPrivate)
        .Method<&GL::Ctor>(".ctor")
        .Method<&GL::Contains>("Contains")
        .Method<&GL::SetScores>("SetScores")
        .Method<&GL::SetLocalScore>("SetLocalScore")
        .Method<&GL::SetMaxRange>("SetMaxRange")
        .Method<&GL::SetTitle>("SetTitle")
        .Method<&GL::Internal_LoadScores>("Internal_LoadScores")
        .Method<&GL::Internal_LoadScoresWithUsers>("Internal_LoadScoresWithUsers")
        .Method<&GL::Loading>("Loading")
        .Method<&GL::Dispose>("Dispose")
        .Finalizer(&GcLeaderboardFinalize);
    using P = GameCenterPlatform;
    // The static fields are registered by address, so managed code and the C++ methods work on the
    // same pointers. The methods marked virtual implement SocialPlatform; the answer methods and
    // internal calls are private and static. Overloaded names need the static_cast to pick one
    // function, as for the two LoadScores methods.
    DefineClass<GameCenterPlatform>(dll, ns, "GameCenterPlatform")
        .Implements(kSocialNamespace, "SocialPlatform")
        .StaticField("s_AuthenticateCallbacks", &P::s_AuthenticateCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_FriendsCallbacks", &P::s_FriendsCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_DescriptionsCallbacks", &P::s_DescriptionsCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_AchievementsCallbacks", &P::s_AchievementsCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_ProgressCallbacks", &P::s_ProgressCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_ScoreCallbacks", &P::s_ScoreCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_ScoresCallbacks", &P::s_ScoresCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_LeaderboardCallbacks", &P::s_LeaderboardCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_UsersCallbacks", &P::s_UsersCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_ResetCallbacks", &P::s_ResetCallbacks, kFieldPrivate | kFieldStatic)
        .StaticField("s_adCache", &P::s_adCache, kFieldPrivate | kFieldStatic)
        .StaticField("s_friends", &P::s_friends, kFieldPrivate | kFieldStatic)
        .StaticField("s_users", &P::s_users, kFieldPrivate | kFieldStatic)
        .StaticField("m_LocalUser", &P::m_LocalUser, kFieldPrivate | kFieldStatic)
        .StaticField("m_GcBoards", &P::m_GcBoards, kFieldPrivate | kFieldStatic)
        .Method<&P::Ctor>(".ctor")
        .Method<&P::StaticCtor>(".cctor", kMethodPrivate)
        .Method<&P::get_localUser>("get_localUser", kMethodPublic | kMethodVirtual)
        .Method<&P::Authenticate>("Authenticate", kMethodPublic | kMethodVirtual)
        .Method<&P::LoadFriends>("LoadFriends", kMethodPublic | kMethodVirtual)
        .Method<&P::LoadAchievementDescriptions>("LoadAchievementDescriptions", kMethodPublic | kMethodVirtual)
        .Method<&P::LoadAchievements>("LoadAchievements", kMethodPublic | kMethodVirtual)
        .Method<&P::ReportProgress>("ReportProgress", kMethodPublic | kMethodVirtual)
        .Method<&P::ReportScore>("ReportScore", kMethodPublic | kMethodVirtual)
        .Method<static_cast<void (P::*)(String*, ScoresAction*)>(&P::LoadScores)>("LoadScores",
                                                                                 kMethodPublic | kMethodVirtual)
        .Method<static_cast<void (P::*)(Leaderboard*, BoolResultAction*)>(&P::LoadScores)>(
            "LoadScores", kMethodPublic | kMethodVirtual)
        .Method<&P::GetLoading>("GetLoading", kMethodPublic | kMethodVirtual)
        .Method<static_cast<void (P::*)()>(&P::ShowAchievementsUI)>("ShowAchievementsUI",
                                                                   kMethodPublic | kMethodVirtual)
        .Method<static_cast<void (P::*)()>(&P::ShowLeaderboardUI)>("ShowLeaderboardUI",
                                                                  kMethodPublic | kMethodVirtual)
        .Method<&P::LoadUsers>("LoadUsers", kMethodPublic | kMethodVirtual)
        .Method<&P::CreateLeaderboard>("CreateLeaderboard", kMethodPublic | kMethodVirtual)
        .Method<&P::CreateAchievement>("CreateAchievement", kMethodPublic | kMethodVirtual)
        .Method<&P::ResetAllAchievements>("ResetAllAchievements")
        .Method<&P::ShowDefaultAchievementCompletionBanner>("ShowDefaultAchievementCompletionBanner")
        .Method<static_cast<void (*)(String*, int32_t)>(&P::ShowLeaderboardUI)>("ShowLeaderboardUI")
        .Method<&P::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::ClearFriends>("ClearFriends", kMethodPrivate | kMethodStatic)
        .Method<&P::SetFriends>("SetFriends", kMethodPrivate | kMethodStatic)
        .Method<&P::SetFriendImage>("SetFriendImage", kMethodPrivate | kMethodStatic)
        .Method<&P::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::FriendsCallbackWrapper>("FriendsCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::ClearUsers>("ClearUsers", kMethodPrivate | kMethodStatic)
        .Method<&P::SetUser>("SetUser", kMethodPrivate | kMethodStatic)
        .Method<&P::SetUserImage>("SetUserImage", kMethodPrivate | kMethodStatic)
        .Method<&P::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::ClearAchievementDescriptions>("ClearAchievementDescriptions", kMethodPrivate | kMethodStatic)
        .Method<&P::SetAchievementDescription>("SetAchievementDescription", kMethodPrivate | kMethodStatic)
        .Method<&P::SetAchievementDescriptionImage>("SetAchievementDescriptionImage",
                                                    kMethodPrivate | kMethodStatic)
        .Method<&P::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback",
                                                           kMethodPrivate | kMethodStatic)
        .Method<&P::AchievementCallbackWrapper>("AchievementCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::ProgressCallbackWrapper>("ProgressCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::ScoreCallbackWrapper>("ScoreCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper", kMethodPrivate | kMethodStatic)
        .Method<&P::TriggerResetAchievementCallback>("TriggerResetAchievementCallback",
                                                     kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_Authenticate>("Internal_Authenticate", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_Authenticated>("Internal_Authenticated", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_UserName>("Internal_UserName", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_UserID>("Internal_UserID", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_Underage>("Internal_Underage", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_UserImage>("Internal_UserImage", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_LoadFriends>("Internal_LoadFriends", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_LoadAchievementDescriptions>("Internal_LoadAchievementDescriptions",
                                                          kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_LoadAchievements>("Internal_LoadAchievements", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ReportProgress>("Internal_ReportProgress", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ReportScore>("Internal_ReportScore", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_LoadScores>("Internal_LoadScores", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ShowAchievementsUI>("Internal_ShowAchievementsUI", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ShowLeaderboardUI>("Internal_ShowLeaderboardUI", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_LoadUsers>("Internal_LoadUsers", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ResetAllAchievements>("Internal_ResetAllAchievements", kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ShowDefaultAchievementBanner>("Internal_ShowDefaultAchievementBanner",
                                                           kMethodPrivate | kMethodStatic)
        .Method<&P::Internal_ShowSpecificLeaderboardUI>("Internal_ShowSpecificLeaderboardUI",
                                                        kMethodPrivate | kMethodStatic);
}
