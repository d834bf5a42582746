/*
 * Connects the managed GameCenterPlatform class with the gamekit service. The public functions
 * start gamekit requests, and the completion lambdas turn the results into managed records and
 * hand them over by calling static methods looked up by name. Achievement and score arrays are
 * passed straight to their callback, while most other answers go through a mutex-guarded queue.
 * RegisterGameCenter installs the end-of-frame hook that polls gamekit and delivers at most one
 * queued call per frame, so a data call made directly is seen before the trigger queued after it.
 * GetGameCenterState creates the shared state on first use and gives gamekit a storage file if it
 * has none.
 */
#include "Runtime/online/GameCenter.h"

#include "Platform/gamekit/GameKit.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/files/FileUtilities.h"
#include "core/log/LogAssert.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/textures/Texture2D.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace
{
constexpr const char* kAssembly = "VeltoEngine.dll";
constexpr const char* kNamespace = "VeltoEngine.SocialPlatforms.GameCenter";
constexpr const char* kStorageFileName = "gamecenter.txt";
constexpr int kPlaceholderSize = 76;
constexpr int kTextureFormatARGB32 = 5;

// Layouts of the managed records (GcAchievementData 32 bytes, GcScoreData 48).
struct GcUserProfileData
{
    ScriptingStringPtr m_Alias;
    ScriptingStringPtr m_PlayerId;
    int32_t m_IsFriend;
    // Left null when ProcessPlayers fills the record; the photo follows in a separate image call
    // with the same index.
    ScriptingObjectPtr m_Photo;
};

// GameCenterLoadAchievementDescriptions fills this by position, so reordering the fields would
// silently shift values there as well as break the match with the managed layout.
struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;
    ScriptingStringPtr m_AchievedText;
    ScriptingStringPtr m_UnachievedText;
    int32_t m_IsHidden;
    int32_t m_MaximumPoints;
};

struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentComplete;
    int32_t m_IsCompleted;
    int32_t m_IsHidden;
    int32_t m_LastReportedSeconds;
};
// With 8-byte pointers the string and the double take 16 bytes and the three ints 12, which makes
// 28, padded to 32. Array elements are addressed with this size, so a mismatch would write into
// the wrong element.
static_assert(sizeof(GcAchievementData) == 32);

struct GcScoreData
{
    ScriptingStringPtr m_Category;
    // The 64-bit score travels as two 32-bit halves; FillScoreData does the split.
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_DateSeconds;
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerId;
    int32_t m_Rank;
};
// With 8-byte pointers the three ints end at byte 20 and are padded to 24, the two strings reach
// 40, and the rank ends at 44, padded to 48.
static_assert(sizeof(GcScoreData) == 48);

struct QueueEntry
{
    // Only the pointer is kept, so the text must outlive the entry; the callers in this file pass
    // string literals.
    const char* name;
    int32_t argument;
};

struct CallbackQueue
{
    std::recursive_mutex mutex;
    std::deque<QueueEntry> entries;
};

// The function-local static is built on first use, and the language makes that construction
// thread-safe, so queueing works however early it happens.
CallbackQueue& Queue()
{
    static CallbackQueue queue;
    return queue;
}

// Created by GetGameCenterState and deleted by ResetGameCenterForTests. Unlike the callback queue,
// this and the globals below have no lock.
GameCenterState* g_State = nullptr;
bool g_DefaultBanner = false;
// Counts up from 1, so the first load gets ticket 1 and 0 can stand for no load.
uint64_t g_NextTicket = 1;
std::map<uint64_t, bool> g_LeaderboardLoads; // the tickets of the loads still running

// A class of the engine API's assembly, also when no scripting manager
// lists the assembly yet.
ScriptingClassPtr RecordClass(const char* name)
{
    // Tries the engine image first, then opens the assembly through the scripting domain, and last
    // asks the general class lookup. The result may still be null, which CallPlatformWith checks
    // for.
    if (ScriptingImagePtr engine = GetEngineScriptingImage())
        if (ScriptingClassPtr klass = GetScriptingClassFromImage(engine, kNamespace, name))
            return klass;
    if (ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), kAssembly))
        if (ScriptingClassPtr klass = GetScriptingClassFromImage(image, kNamespace, name))
            return klass;
    return FindScriptingClass(kAssembly, kNamespace, name);
}

ScriptingClassPtr PlatformClass()
{
    return RecordClass("GameCenterPlatform");
}

// Passes the length explicitly, so the conversion does not depend on a terminating zero.
ScriptingStringPtr Managed(const std::string& text)
{
    return NewScriptingStringWithLength(text.data(), text.size());
}

// The managed records hold dates in 32-bit fields, so values up to 2147483647 pass unchanged.
int32_t Seconds32(int64_t seconds)
{
    return static_cast<int32_t>(seconds);
}

// Static methods of GameCenterPlatform by name, with the arguments add puts
// in; nothing when the class or the method is missing. A managed exception is
// logged by the invocation and does not stop the layer.
template <typename AddArguments>
void CallPlatformWith(const char* name, AddArguments add)
{
    ScriptingClassPtr klass = PlatformClass();
    if (klass == nullptr)
        return;
    ScriptingInvocation invocation = ScriptingInvocation::ConstructForClass(klass, name);
    if (invocation.method == nullptr)
        return;
    // Arguments are added only once the method is known to exist, and in the order in which add
    // lists them, which has to be the parameter order of the managed method.
    add(invocation.arguments);
    invocation.Invoke(nullptr);
}

void CallPlatform(const char* name)
{
    CallPlatformWith(name, [](ScriptingArguments&) {});
}

void CallPlatformInt(const char* name, int32_t value)
{
    CallPlatformWith(name, [&](ScriptingArguments& a) { a.AddInt(value); });
}

void CallPlatformArray(const char* name, ScriptingArrayPtr array)
{
    CallPlatformWith(name, [&](ScriptingArguments& a) { a.AddArray(array); });
}

// The record is passed by address and often lives on the caller's stack, so it has to stay valid
// until this call returns. The index tells the managed side which slot to fill.
void CallPlatformRecord(const char* name, void* record, int32_t index)
{
    CallPlatformWith(name, [&](ScriptingArguments& a) {
        a.AddStruct(record);
        a.AddInt(index);
    });
}

void CallPlatformTexture(const char* name, ScriptingObjectPtr texture, int32_t index)
{
    CallPlatformWith(name, [&](ScriptingArguments& a) {
        a.AddObject(texture);
        a.AddInt(index);
    });
}

// Makes a new native texture on each call and returns its managed object; nothing is cached here.
// A list of three players therefore creates three textures.
ScriptingObjectPtr CreatePlaceholderUserImage()
{
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->InitTexture(kPlaceholderSize, kPlaceholderSize, kTextureFormatARGB32, 0, 1, -1, 0);
    return GetOrCreateScriptingObject(texture);
}

void FillScoreData(const gamekit::Score& score, GcScoreData& record)
{
    // Going through unsigned keeps the bit pattern, so negative scores survive the split. For
    // example, 5000000000 becomes high 1 and low 705032704, and -1 becomes -1 in both halves.
    const uint64_t bits = static_cast<uint64_t>(score.value);
    record.m_Category = Managed(score.category);
    record.m_ValueLow = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xffffffffu));
    record.m_ValueHigh = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    record.m_DateSeconds = Seconds32(score.date);
    record.m_FormattedValue = Managed(score.FormattedValue());
    record.m_PlayerId = Managed(score.playerID);
    record.m_Rank = score.rank;
}

// Builds a managed array of value records and fills each element in place through its address. An
// empty score list gives an array of length zero, not null.
ScriptingArrayPtr ScoreArray(const std::vector<gamekit::Score>& scores)
{
    ScriptingArrayPtr array =
        NewScriptingArray(RecordClass("GcScoreData"), sizeof(GcScoreData), static_cast<int>(scores.size()));
    for (size_t i = 0; i < scores.size(); ++i)
        FillScoreData(scores[i], *static_cast<GcScoreData*>(GetScriptingArrayElementAddress(
                                     array, static_cast<int>(i), sizeof(GcScoreData))));
    return array;
}

// Player lists: "Clear…"(count), "Set…"(record, i) and "Set…Image"(photo, i)
// at once, then the queued trigger. The stand-in has no photos: each
// player's photo is a placeholder.
void ProcessPlayers(const std::vector<gamekit::Player>& players, bool friends)
{
    const int32_t count = static_cast<int32_t>(players.size());
    // The count goes over before the first record, since the calls below address slots 0 to count
    // - 1.
    CallPlatformInt(friends ? "ClearFriends" : "ClearUsers", count);
    for (int32_t i = 0; i < count; ++i)
    {
        GcUserProfileData record{Managed(players[i].alias), Managed(players[i].playerID),
                                 players[i].isFriend ? 1 : 0, nullptr};
        CallPlatformRecord(friends ? "SetFriends" : "SetUser", &record, i);
        CallPlatformTexture(friends ? "SetFriendImage" : "SetUserImage", CreatePlaceholderUserImage(), i);
    }
}

// Queued and not called directly, so it runs from a later drain, after the records that
// ProcessPlayers has already handed over. The friends trigger takes an argument, the users trigger
// takes none.
void TriggerPlayersCallback(bool friends)
{
    if (friends)
        QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterCallbackNoArgument("TriggerUsersCallbackWrapper");
}

void LoadUsersWithCondition(const std::vector<std::string>& ids, bool friends)
{
    // With no ids there is nothing to ask gamekit for, but the trigger is still queued so that the
    // waiting request gets its answer.
    if (ids.empty())
        return TriggerPlayersCallback(friends);
    gamekit::LoadPlayers(ids, [friends](const std::vector<gamekit::Player>& players, gamekit::Error error) {
        // On an error the player records are left as they are and only the trigger goes out.
        if (error == nullptr)
            ProcessPlayers(players, friends);
        TriggerPlayersCallback(friends);
    });
}

void EndOfFrameHook()
{
    DrainGameCenterCallback();
}
} // namespace

GameCenterState& GetGameCenterState()
{
    if (g_State == nullptr)
    {
        g_State = new GameCenterState();
        g_State->available = true;
        // A storage file that is already set is kept. If the persistent folder is empty no file is
        // set, and this is not tried again later because the state exists by then.
        if (gamekit::GetStorageFile().empty())
        {
            const EngineString folder = GetPersistentDataPath();
            if (!folder.empty())
                gamekit::SetStorageFile(std::string(folder.c_str(), folder.size()) + "/" + kStorageFileName);
        }
    }
    return *g_State;
}

// Answers at once with 0 when the service is unavailable or with 1 when the player is already
// signed in. Otherwise gamekit is asked and the answer comes through the queue.
void GameCenterAuthenticate()
{
    GameCenterState& state = GetGameCenterState();
    if (!state.available)
        return CallPlatformInt("AuthenticateCallbackWrapper", 0);
    if (GameCenterIsAuthenticated())
        return CallPlatformInt("AuthenticateCallbackWrapper", 1);
    gamekit::Authenticate([](gamekit::Error) {
        // The answer is taken from the sign-in state at completion time, not from the error
        // argument.
        QueueGameCenterCallback("AuthenticateCallbackWrapper", gamekit::IsAuthenticated() ? 1 : 0);
    });
}

bool GameCenterIsAuthenticated()
{
    return GetGameCenterState().available && gamekit::IsAuthenticated();
}

std::string GameCenterUserName()
{
    return GetGameCenterState().available ? gamekit::LocalPlayerAlias() : std::string();
}

std::string GameCenterUserId()
{
    return GetGameCenterState().available ? gamekit::LocalPlayerID() : std::string();
}

bool GameCenterIsUnderage()
{
    return GetGameCenterState().available && gamekit::LocalPlayerIsUnderage();
}

// Returns the cached image only while the player is signed in and the handle still has a target.
// In other cases it makes a new placeholder and caches that, so while signed out each call gives a
// new object.
ScriptingObjectPtr GameCenterUserImage()
{
    GameCenterState& state = GetGameCenterState();
    if (GameCenterIsAuthenticated() && state.localUserImage != 0)
        if (ScriptingObjectPtr image = ScriptingGCHandleGetTarget(state.localUserImage))
            return image;
    ScriptingObjectPtr image = CreatePlaceholderUserImage();
    // The old handle is freed before its value is overwritten, since the state holds the one copy
    // of it and the handle would otherwise leak.
    if (state.localUserImage != 0)
        ScriptingGCHandleFree(state.localUserImage);
    state.localUserImage = ScriptingGCHandleNew(image);
    return image;
}

void GameCenterLoadFriends()
{
    if (!GameCenterIsAuthenticated())
        return CallPlatformInt("FriendsCallbackWrapper", 0);
    // Loading friends takes two steps: first the identifiers, then the players behind them. An
    // empty identifier list goes straight to the friends trigger.
    gamekit::LoadFriendIdentifiers([](const std::vector<std::string>& ids, gamekit::Error) {
        LoadUsersWithCondition(ids, true);
    });
}

void GameCenterLoadUsers(const std::vector<std::string>& playerIDs)
{
    // Called for its side effect: the first call sets gamekit's storage file, which has to happen
    // before the request below. The other loads and reports do the same.
    GetGameCenterState();
    LoadUsersWithCondition(playerIDs, false);
}

void GameCenterLoadAchievementDescriptions()
{
    GetGameCenterState();
    gamekit::LoadAchievementDescriptions(
        [](const std::vector<gamekit::AchievementDescription>& descriptions, gamekit::Error error) {
            if (error != nullptr)
            {
                ErrorString(("Failed to load achievement descriptions " + *error).c_str());
                // Both calls are queued, so they keep their order: one drain clears the list with
                // count 0, and a later one fires the trigger.
                QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                QueueGameCenterCallbackNoArgument("TriggerAchievementDescriptionCallback");
                return;
            }
            const int32_t count = static_cast<int32_t>(descriptions.size());
            // Called directly because the records below are also set directly; a queued clear
            // would run after them.
            CallPlatformInt("ClearAchievementDescriptions", count);
            for (int32_t i = 0; i < count; ++i)
            {
                const gamekit::AchievementDescription& d = descriptions[i];
                GcAchievementDescriptionData record{Managed(d.identifier),
                                                    Managed(d.title),
                                                    nullptr,
                                                    Managed(d.achievedDescription),
                                                    Managed(d.unachievedDescription),
                                                    d.hidden ? 1 : 0,
                                                    d.maximumPoints};
                CallPlatformRecord("SetAchievementDescription", &record, i);
            }
            // The stand-in's descriptions carry no images.
            QueueGameCenterCallbackNoArgument("TriggerAchievementDescriptionCallback");
        });
}

void GameCenterLoadAchievements()
{
    GetGameCenterState();
    gamekit::LoadAchievements([](const std::vector<gamekit::Achievement>& achievements, gamekit::Error error) {
        if (error != nullptr)
            ErrorString(("Failed to load achievements " + *error).c_str());
        // After an error the count is 0, so the managed callback still gets its one answer, as an
        // empty array.
        const int count = error != nullptr ? 0 : static_cast<int>(achievements.size());
        ScriptingArrayPtr array = NewScriptingArray(RecordClass("GcAchievementData"), sizeof(GcAchievementData), count);
        for (int i = 0; i < count; ++i)
        {
            const gamekit::Achievement& a = achievements[static_cast<size_t>(i)];
            auto* record =
                static_cast<GcAchievementData*>(GetScriptingArrayElementAddress(array, i, sizeof(GcAchievementData)));
            record->m_Identifier = Managed(a.identifier);
            record->m_PercentComplete = a.percentComplete;
            record->m_IsCompleted = a.IsCompleted() ? 1 : 0;
            record->m_IsHidden = a.hidden ? 1 : 0;
            record->m_LastReportedSeconds = Seconds32(a.lastReportedDate);
        }
        CallPlatformArray("AchievementCallbackWrapper", array);
    });
}

// One report, one answer: the stand-in keeps the larger progress, so a
// report at or below the stored progress is a success that changes nothing.
void GameCenterReportProgress(const std::string& identifier, double progress)
{
    GetGameCenterState();
    // The banner flag is read when the report is made, so a later GameCenterSetDefaultBanner
    // affects only later reports.
    gamekit::ReportAchievement(identifier, progress, g_DefaultBanner, [](gamekit::Error error) {
        QueueGameCenterCallback("ProgressCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

void GameCenterReportScore(int64_t value, const std::string& category)
{
    GetGameCenterState();
    gamekit::ReportScore(category, value, [](gamekit::Error error) {
        QueueGameCenterCallback("ScoreCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

void GameCenterLoadScores(const std::string& category)
{
    GetGameCenterState();
    gamekit::LeaderboardQuery query;
    query.category = category;
    query.timeScope = 2;
    query.from = 1;
    query.count = 1; // the top entry only
    gamekit::LoadScores(query, [](const gamekit::LeaderboardResult& result, gamekit::Error error) {
        if (error != nullptr)
            ErrorString(("Failed to load scores " + *error).c_str());
        // An error is logged and delivered as an empty array, so the loader on the managed side
        // gets a call in both cases.
        CallPlatformArray("ScoreLoaderCallbackWrapper",
                          ScoreArray(error != nullptr ? std::vector<gamekit::Score>() : result.scores));
    });
}

// Starts a leaderboard load and returns a ticket that GameCenterLeaderboardLoading can be asked
// about. On success the results are set on the owner object first, and then the callback is queued
// with 1; on an error the setters are skipped and 0 is queued. With a null owner the request still
// runs, but just the callback is delivered.
uint64_t LoadLeaderboardScores(const GameCenterLeaderboardQuery& query, ScriptingObjectPtr owner)
{
    GetGameCenterState();
    // Filled by position, so the order has to follow the fields of gamekit's query type.
    gamekit::LeaderboardQuery q{query.category, query.playerScope, query.timeScope,
                                query.from,     query.count,       query.playerIDs};
    const uint64_t ticket = g_NextTicket++;
    // Entered before the request starts, so that a completion running inside LoadScores would
    // still find its ticket to erase.
    g_LeaderboardLoads[ticket] = true;
    // The owner stays alive until its answer arrived.
    const ScriptingGCHandle handle = owner != nullptr ? ScriptingGCHandleNew(owner) : 0;
    gamekit::LoadScores(q, [ticket, handle](const gamekit::LeaderboardResult& result, gamekit::Error error) {
        // The ticket goes first, on success and on error alike. A caller can therefore see loading
        // as false while the queued callback is still waiting for a drain.
        g_LeaderboardLoads.erase(ticket);
        ScriptingObjectPtr target = handle != 0 ? ScriptingGCHandleGetTarget(handle) : nullptr;
        if (error != nullptr)
        {
            ErrorString(("Failed to load scores " + *error).c_str());
            QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
        }
        else if (target != nullptr)
        {
            ScriptingInvocation scores = ScriptingInvocation::ConstructForObject(target, "SetScores");
            scores.arguments.AddArray(ScoreArray(result.scores));
            if (scores.method != nullptr && scores.CheckArguments())
                scores.InvokeChecked(nullptr);
            // The local player's score is set only if the result has one; otherwise SetLocalScore
            // is not called and the owner keeps what it had.
            if (result.hasLocalPlayerScore)
            {
                GcScoreData local{};
                FillScoreData(result.localPlayerScore, local);
                ScriptingInvocation call = ScriptingInvocation::ConstructForObject(target, "SetLocalScore");
                call.arguments.AddStruct(&local);
                if (call.method != nullptr)
                    call.Invoke(nullptr);
            }
            ScriptingInvocation range = ScriptingInvocation::ConstructForObject(target, "SetMaxRange");
            range.arguments.AddInt(static_cast<int32_t>(result.maxRange));
            if (range.method != nullptr)
                range.Invoke(nullptr);
            ScriptingInvocation title = ScriptingInvocation::ConstructForObject(target, "SetTitle");
            // A managed string is itself an object, so the cast only changes the pointer type to
            // the one AddObject takes.
            title.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(Managed(result.title)));
            if (title.method != nullptr)
                title.Invoke(nullptr);
            QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
        }
        else
            QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
        // Freed last, after the setters have used the target, and on the error path too. Leaving
        // it out would keep the owner alive for good.
        if (handle != 0)
            ScriptingGCHandleFree(handle);
    });
    return ticket;
}

// A ticket that was never handed out gives false, just like a finished one, because finished loads
// are removed from the map.
bool GameCenterLeaderboardLoading(uint64_t ticket)
{
    return g_LeaderboardLoads.count(ticket) != 0;
}

void GameCenterShowAchievementsUI()
{
    gamekit::ShowAchievements();
}

void GameCenterShowLeaderboardUI()
{
    gamekit::ShowLeaderboard(std::string(), 2);
}

void GameCenterShowSpecificLeaderboardUI(const std::string& category, int32_t timeScope)
{
    gamekit::ShowLeaderboard(category, timeScope);
}

void GameCenterResetAllAchievements()
{
    GetGameCenterState();
    gamekit::ResetAchievements([](gamekit::Error error) {
        QueueGameCenterCallback("TriggerResetAchievementCallback", error == nullptr ? 1 : 0);
    });
}

void GameCenterSetDefaultBanner(bool show)
{
    g_DefaultBanner = show;
}

bool GameCenterDefaultBanner()
{
    return g_DefaultBanner;
}

// May be called from any thread, since the queue is locked. Entries leave in the order they came
// in.
void QueueGameCenterCallback(const char* methodName, int32_t argument)
{
    CallbackQueue& queue = Queue();
    std::lock_guard<std::recursive_mutex> lock(queue.mutex);
    queue.entries.push_back(QueueEntry{methodName, argument});
}

void QueueGameCenterCallbackNoArgument(const char* methodName)
{
    // The special value marks a call without arguments. It is reserved: passing it as a real
    // argument would make the drain call the method with none.
    QueueGameCenterCallback(methodName, kGameCenterNoArgument);
}

// The entry is taken off the queue before managed code runs, so a callback
// that queues again (or another thread queueing) never waits on the call.
void DrainGameCenterCallback()
{
    // Polled before the queue is read, so an answer queued during the poll can go out in this same
    // call if nothing was waiting ahead of it.
    gamekit::Poll();
    QueueEntry entry{nullptr, 0};
    {
        CallbackQueue& queue = Queue();
        std::lock_guard<std::recursive_mutex> lock(queue.mutex);
        // Just one entry is taken per call. Three waiting callbacks therefore need three drains,
        // which is three frames when only the end-of-frame hook drains.
        if (queue.entries.empty())
            return;
        entry = queue.entries.front();
        queue.entries.pop_front();
    }
    if (entry.name == nullptr)
        return;
    if (entry.argument == kGameCenterNoArgument)
        CallPlatform(entry.name);
    else
        CallPlatformInt(entry.name, entry.argument);
}

size_t GameCenterQueuedCallbacks()
{
    CallbackQueue& queue = Queue();
    std::lock_guard<std::recursive_mutex> lock(queue.mutex);
    return queue.entries.size();
}

void ResetGameCenterForTests()
{
    {
        CallbackQueue& queue = Queue();
        std::lock_guard<std::recursive_mutex> lock(queue.mutex);
        queue.entries.clear();
    }
    // The handle must be freed before the state is deleted, because the state holds its value.
    if (g_State != nullptr && g_State->localUserImage != 0)
        ScriptingGCHandleFree(g_State->localUserImage);
    delete g_State;
    g_State = nullptr;
    g_DefaultBanner = false;
    // The ticket counter is not reset, so a completion that arrives late from before the reset
    // erases a ticket no newer load has.
    g_LeaderboardLoads.clear();
}

// Without this hook nothing in this file drains the queue, and the queued callbacks would pile up
// undelivered.
void RegisterGameCenter()
{
    AddPlayerLoopCallback(kStageEndOfFrame, kOrderOnline, &EndOfFrameHook);
}
