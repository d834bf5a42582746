// VeltoEngine.SocialPlatforms.GameCenter: GameCenterPlatform's and
// GcLeaderboard's internal calls over the Game Center native layer.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/online/GameCenter.h"

#include <string>
#include <vector>

namespace
{
// Forwards managed calls to the Game Center layer's free functions, converting strings and arrays
// on the way in and text on the way out. The GameCenterPlatform calls keep no state here, and
// those that load something return void, so their answers do not come back through the call.
// GcLeaderboard is different: both of its load calls fill a query and end in StartRequest, which
// stores the returned ticket in the managed object; Loading asks the native layer about that
// ticket and Dispose zeroes it. RegisterGameCenterBindings ties the functions to their managed
// names.
std::string Text(ICallString s)
{
    // The converted text is a local that dies on return, so the result has to be a copy. Passing
    // the size keeps the whole text even if it holds a zero character.
    const EngineString text = s.ToUTF8();
    return std::string(text.c_str(), text.size());
}

ScriptingStringPtr Managed(const std::string& text)
{
    // The length is passed along, so the text is not cut at an embedded zero.
    return NewScriptingStringWithLength(text.data(), text.size());
}

// Null arrays and null elements become empty.
std::vector<std::string> StringArray(ScriptingArrayPtr array)
{
    // The result keeps the array's length and order: {"a", null, "b"} gives {"a", "", "b"}.
    // Dropping nulls instead would shift the later entries.
    std::vector<std::string> out;
    if (array == nullptr)
        return out;
    const int length = GetScriptingArrayLength(array);
    for (int i = 0; i < length; ++i)
    {
        // The elements are taken to be strings without a type check, so callers must pass a string
        // array.
        auto s = reinterpret_cast<ScriptingStringPtr>(GetScriptingArrayElement(array, i));
        if (s == nullptr)
        {
            out.emplace_back();
            continue;
        }
        const EngineString text = ScriptingStringToUTF8(s);
        out.emplace_back(text.c_str(), text.size());
    }
    return out;
}

// A GcLeaderboard's first field holds its load's ticket (0: none). A ticket
// owns nothing, so an object that is never finalized leaks nothing, and a
// second load simply replaces the first one's ticket.
uintptr_t& TicketOf(ScriptingObjectPtr self)
{
    // The 16 bytes skipped are the managed object's header, two pointers on a 64-bit platform. The
    // ticket has to stay the first field of the managed class, or this would overwrite another
    // one. Callers check self for null before they come here.
    return *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(self) + 16);
}

// Shared end of both leaderboard loads. The null check comes first, so no request is started for
// an object that could not hold the ticket.
void StartRequest(ScriptingObjectPtr self, const GameCenterLeaderboardQuery& query)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    // The object goes along with the query, and the ticket that comes back is what Loading later
    // asks about. Storing it overwrites the previous one, so Loading then answers for the newest
    // request.
    TicketOf(self) = static_cast<uintptr_t>(LoadLeaderboardScores(query, self));
}

// ---- GameCenterPlatform ----
void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    GameCenterAuthenticate();
}
ScriptingBool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return GameCenterIsAuthenticated() ? 1 : 0;
}
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return Managed(GameCenterUserName());
}
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return Managed(GameCenterUserId());
}
ScriptingBool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return GameCenterIsUnderage() ? 1 : 0;
}
ScriptingObjectPtr GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    return GameCenterUserImage();
}
void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    GameCenterLoadFriends();
}
void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions()
{
    GameCenterLoadAchievementDescriptions();
}
void GameCenterPlatform_CUSTOM_Internal_LoadAchievements()
{
    GameCenterLoadAchievements();
}
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ICallString id, double progress)
{
    // The temporary string lives until the call returns; the native layer must copy it if it needs
    // the text for longer.
    GameCenterReportProgress(Text(id), progress);
}
void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ICallString category)
{
    GameCenterReportScore(score, Text(category));
}
void GameCenterPlatform_CUSTOM_Internal_LoadScores(ICallString category)
{
    GameCenterLoadScores(Text(category));
}
void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}
void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(ScriptingArrayPtr userIds)
{
    // A null array arrives as an empty list, not as an error.
    GameCenterLoadUsers(StringArray(userIds));
}
void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}
void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(ScriptingBool value)
{
    // A managed bool may come as any non-zero value, so it is compared with zero instead of with
    // one.
    GameCenterSetDefaultBanner(value != 0);
}
void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ICallString category, int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(Text(category), timeScope);
}

// ---- GcLeaderboard ----
void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ICallString category, int32_t from,
                                              int32_t count, int32_t playerScope, int32_t timeScope)
{
    // This form takes its range and scope from the caller and leaves playerIDs as the query type
    // sets it up.
    GameCenterLeaderboardQuery query;
    query.category = Text(category);
    query.from = from;
    query.count = count;
    query.playerScope = playerScope;
    query.timeScope = timeScope;
    StartRequest(self, query);
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ICallString category,
                                                       int32_t timeScope, ScriptingArrayPtr userIds)
{
    GameCenterLeaderboardQuery query;
    query.category = Text(category);
    query.timeScope = timeScope;
    // The managed call has no range or player scope to pass, so the query gets fixed ones: from 1
    // with a count of 10, and scope 0.
    query.from = 1;
    query.count = 10;
    query.playerScope = 0;
    query.playerIDs = StringArray(userIds);
    StartRequest(self, query);
}

// False before the first load and once its answer came.
ScriptingBool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self)
{
    // Reading the ticket of a null object would touch address 16, so the null case is raised
    // first.
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    return GameCenterLeaderboardLoading(TicketOf(self)) ? 1 : 0;
}

// Also run by the finalizer thread; it touches the object's field only.
void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self)
{
    // A null object is ignored here, where Loading raises. Clearing the ticket makes no call into
    // the native layer, and a repeated Dispose just writes zero again.
    if (self != nullptr)
        TicketOf(self) = 0;
}
} // namespace

// Must run before managed code makes the first of these calls.
void RegisterGameCenterBindings()
{
// Adjacent string literals join at compile time: the prefix and "GcLeaderboard::Loading" become
// "VeltoEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading". The macro is undefined after
// the table so it stays local to it.
#define VELTO_GC "VeltoEngine.SocialPlatforms.GameCenter."
    // Each name must match the managed declaration exactly, and each function's signature must fit
    // it.
    static const InternalCallEntry kCalls[] = {
        {VELTO_GC "GameCenterPlatform::Internal_Authenticate", &GameCenterPlatform_CUSTOM_Internal_Authenticate},
        {VELTO_GC "GameCenterPlatform::Internal_Authenticated", &GameCenterPlatform_CUSTOM_Internal_Authenticated},
        {VELTO_GC "GameCenterPlatform::Internal_UserName", &GameCenterPlatform_CUSTOM_Internal_UserName},
        {VELTO_GC "GameCenterPlatform::Internal_UserID", &GameCenterPlatform_CUSTOM_Internal_UserID},
        {VELTO_GC "GameCenterPlatform::Internal_Underage", &GameCenterPlatform_CUSTOM_Internal_Underage},
        {VELTO_GC "GameCenterPlatform::Internal_UserImage", &GameCenterPlatform_CUSTOM_Internal_UserImage},
        {VELTO_GC "GameCenterPlatform::Internal_LoadFriends", &GameCenterPlatform_CUSTOM_Internal_LoadFriends},
        {VELTO_GC "GameCenterPlatform::Internal_LoadAchievementDescriptions",
         &GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions},
        {VELTO_GC "GameCenterPlatform::Internal_LoadAchievements",
         &GameCenterPlatform_CUSTOM_Internal_LoadAchievements},
        {VELTO_GC "GameCenterPlatform::Internal_ReportProgress", &GameCenterPlatform_CUSTOM_Internal_ReportProgress},
        {VELTO_GC "GameCenterPlatform::Internal_ReportScore", &GameCenterPlatform_CUSTOM_Internal_ReportScore},
        {VELTO_GC "GameCenterPlatform::Internal_LoadScores", &GameCenterPlatform_CUSTOM_Internal_LoadScores},
        {VELTO_GC "GameCenterPlatform::Internal_ShowAchievementsUI",
         &GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI},
        {VELTO_GC "GameCenterPlatform::Internal_ShowLeaderboardUI",
         &GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI},
        {VELTO_GC "GameCenterPlatform::Internal_LoadUsers", &GameCenterPlatform_CUSTOM_Internal_LoadUsers},
        {VELTO_GC "GameCenterPlatform::Internal_ResetAllAchievements",
         &GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements},
        {VELTO_GC "GameCenterPlatform::Internal_ShowDefaultAchievementBanner",
         &GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner},
        {VELTO_GC "GameCenterPlatform::Internal_ShowSpecificLeaderboardUI",
         &GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI},
        {VELTO_GC "GcLeaderboard::Internal_LoadScores", &GcLeaderboard_CUSTOM_Internal_LoadScores},
        {VELTO_GC "GcLeaderboard::Internal_LoadScoresWithUsers", &GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers},
        {VELTO_GC "GcLeaderboard::Loading", &GcLeaderboard_CUSTOM_Loading},
        {VELTO_GC "GcLeaderboard::Dispose", &GcLeaderboard_CUSTOM_Dispose},
    };
#undef VELTO_GC
    // The count is worked out from the array, so a new row needs no other change.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
