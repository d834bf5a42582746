/*
 * Stands in for a game-centre service inside the process: sign-in, friends, achievements and
 * leaderboards are answered from a local text file instead of a network. A request queues a
 * closure, and Poll later runs it; the closure picks its error or its data at that moment and
 * hands it to the completion. Settings, queue and loaded store share one static state without a
 * lock, so calls belong on one thread. Requests that change the store edit it in memory, save it,
 * and put the old content back if the save fails.
 */
#include "Platform/gamekit/GameKit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace gamekit
{
const char* const kNoNetworkError = "The Internet connection appears to be offline.";
const char* const kSignInRefusedError = "The player refused to sign in.";
const char* const kNotAuthenticatedError = "The local player is not signed in.";
const char* const kStorageError = "The game data could not be saved.";
// First line of a store file. ParseStore compares it whole, so a file that starts with anything
// else reads as a default store.
const char* const kFileHeader = "velto-gamecenter 1";

namespace
{
constexpr double kDefaultSignInDelay = 0.5;

struct Pending
{
    // In seconds of Now(), not wall time.
    double due;
    std::function<void()> run;
};

// The file's contents. Lines: a tag, then tab-separated fields with '\t',
// '\n' and '\\' escaped.
struct Store
{
    // These values hold for a store with no file, or with a file that has no player line.
    Player player{"Player", "G:1000000001", false};
    bool underage = false;
    std::vector<Player> friends;
    std::vector<AchievementDescription> descriptions;
    std::map<std::string, Achievement> achievements;
    std::vector<Score> scores;
};

struct State
{
    std::string path;
    // False makes the next Loaded() read the file again; SetStorageFile and ResetForTests rely on
    // that.
    bool loaded = false;
    Store store;
    bool authenticated = false;
    double signInDelay = kDefaultSignInDelay;
    bool network = true;
    bool refuseSignIn = false;
    // When empty, Now() uses the steady clock.
    std::function<double()> clock;
    std::deque<Pending> pending;
    int32_t banners = 0;
    int32_t screens = 0;
};

// A function-local static is built at its first use, so calls from other static initialisers find
// it ready.
State& S()
{
    static State state;
    return state;
}

// Times the queue. The steady clock does not jump when the system time is changed, so a waiting
// sign-in is neither hurried nor held up by that.
double Now()
{
    State& s = S();
    if (s.clock)
        return s.clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Dates written to the file need a clock that means the same after a restart, which the one in
// Now() does not promise. SetClock has no effect here.
int64_t WallSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Undoes Escape while splitting, so an escaped tab inside a name does not end its field. A
// backslash before a character other than t or n gives that character, which is how a doubled
// backslash becomes one; a lone backslash at the end of the line is kept.
std::vector<std::string> SplitFields(const std::string& line)
{
    // Starting with one empty field means even an empty line gives one, so ParseStore may read the
    // first without a check.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i)
    {
        char c = line[i];
        if (c == '\t')
            fields.emplace_back();
        else if (c == '\\' && i + 1 < line.size())
        {
            char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        }
        else
            fields.back() += c;
    }
    return fields;
}

bool ToInt64(const std::string& text, int64_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a number: "12x" stops at the x and is refused. out is written on
    // success alone.
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

bool ToDouble(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The comparison of v with itself is true for NaN alone, which would break the comparisons
    // made on percentages later.
    if (*end != '\0' || v != v)
        return false;
    out = v;
    return true;
}

// Lines that do not parse are skipped: a damaged line loses itself only.
Store ParseStore(std::istream& in)
{
    Store store;
    std::string line;
    if (!std::getline(in, line) || line != kFileHeader)
        return store;
    while (std::getline(in, line))
    {
        std::vector<std::string> f = SplitFields(line);
        // The field counts below include the tag itself, so "friend" with an alias and an ID has
        // 3. Tags are tested together with their counts, so no field is read that the line lacks.
        const std::string& tag = f[0];
        int64_t a = 0, b = 0;
        double d = 0;
        if (tag == "player" && f.size() == 4)
        {
            store.player = Player{f[1], f[2], false};
            store.underage = f[3] == "1";
        }
        else if (tag == "friend" && f.size() == 3)
            store.friends.push_back(Player{f[1], f[2], true});
        else if (tag == "description" && f.size() == 7 && ToInt64(f[6], a))
            store.descriptions.push_back(
                AchievementDescription{f[1], f[2], f[3], f[4], f[5] == "1", static_cast<int32_t>(a)});
        else if (tag == "achievement" && f.size() == 5 && ToDouble(f[2], d) && ToInt64(f[4], a))
            store.achievements[f[1]] = Achievement{f[1], d, f[3] == "1", a};
        else if (tag == "score" && f.size() == 5 && ToInt64(f[2], a) && ToInt64(f[3], b))
            store.scores.push_back(Score{f[1], a, b, f[4], 0});
    }
    return store;
}

std::string FormatStore(const Store& store)
{
    std::ostringstream out;
    // 17 significant digits bring a double back exactly, so a percentage does not drift over
    // repeated loads and saves.
    out.precision(17);
    out << kFileHeader << '\n';
    out << "player\t" << Escape(store.player.alias) << '\t' << Escape(store.player.playerID) << '\t'
        << (store.underage ? 1 : 0) << '\n';
    for (const Player& p : store.friends)
        out << "friend\t" << Escape(p.alias) << '\t' << Escape(p.playerID) << '\n';
    for (const AchievementDescription& d : store.descriptions)
        out << "description\t" << Escape(d.identifier) << '\t' << Escape(d.title) << '\t'
            << Escape(d.achievedDescription) << '\t' << Escape(d.unachievedDescription) << '\t' << (d.hidden ? 1 : 0)
            << '\t' << d.maximumPoints << '\n';
    for (const auto& [id, a] : store.achievements)
        out << "achievement\t" << Escape(id) << '\t' << a.percentComplete << '\t' << (a.hidden ? 1 : 0) << '\t'
            << a.lastReportedDate << '\n';
    // The rank is left out because it depends on the query; LoadScores works it out.
    for (const Score& sc : store.scores)
        out << "score\t" << Escape(sc.category) << '\t' << sc.value << '\t' << sc.date << '\t' << Escape(sc.playerID)
            << '\n';
    return out.str();
}

// Reads the file at first use and gives the store in memory afterwards. The reference points into
// the static state, so edits through it are what Save writes.
Store& Loaded()
{
    State& s = S();
    if (!s.loaded)
    {
        // Set before the file is tried, so a missing file counts as loaded with defaults and is
        // not looked for at each call.
        s.loaded = true;
        s.store = Store{};
        if (!s.path.empty())
        {
            std::ifstream in(s.path);
            if (in)
                s.store = ParseStore(in);
        }
    }
    return s.store;
}

// Write the whole file beside itself, flush it to disk, then rename it over
// the old one: a crash leaves the old file or the new one, never a part.
bool Save()
{
    State& s = S();
    // With no path the store lives in memory alone, and callers treat that as a successful save.
    if (s.path.empty())
        return true;
    const std::string text = FormatStore(s.store);
    // Beside the target, and so normally on the same file system, which rename needs to replace
    // the old file in one step.
    const std::string temp = s.path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands left of && so that it runs even after an earlier failure. Turned round, a
    // failed write would skip fclose and leak the handle.
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), s.path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Does not run the closure, even with delay 0, so a caller's completion is not entered from inside
// its own request.
void Queue(double delay, std::function<void()> run)
{
    S().pending.push_back(Pending{Now() + delay, std::move(run)});
}

const std::string* NetworkError()
{
    // Errors are handed out as pointers, so the text has to outlive the call; null means no error.
    static const std::string text = kNoNetworkError;
    return S().network ? nullptr : &text;
}

// Finds the string by the pointer, not by the characters, so pass one of the constants above and
// not a temporary buffer. Map nodes stay in place when others are added, so pointers given out
// earlier stay valid.
const std::string* Text(const char* literal)
{
    // The literals above; one string each, alive for the run.
    static std::map<const char*, std::string> texts;
    auto [it, added] = texts.try_emplace(literal, literal);
    return &it->second;
}

// The error a request of the signed-in player fails with, or null.
const std::string* RequestError()
{
    // The network is checked first: a player who is both offline and signed out gets the offline
    // error.
    if (const std::string* e = NetworkError())
        return e;
    return S().authenticated ? nullptr : Text(kNotAuthenticatedError);
}

// Scope 0 is the last 24 hours, 1 the last 7 days, and other values take in the whole history. The
// windows slide with now and exclude their far edge: a score 86399 seconds old is in scope 0, one
// of 86400 is not.
bool InTimeScope(const Score& score, int32_t timeScope, int64_t now)
{
    if (timeScope == 0)
        return now - score.date < 24 * 3600;
    if (timeScope == 1)
        return now - score.date < 7 * 24 * 3600;
    return true;
}
} // namespace

// Reads nothing yet; the next use of the store does. The sign-in state and the queue stay as they
// are.
void SetStorageFile(const std::string& path)
{
    S().path = path;
    S().loaded = false;
}

const std::string& GetStorageFile()
{
    return S().path;
}

// Applies to later Authenticate calls; a sign-in already queued keeps its due time. The network
// and refusal switches differ: they are read when the closure runs, so they also affect waiting
// requests.
void SetSignInDelay(double seconds)
{
    S().signInDelay = seconds;
}

void SetNetworkAvailable(bool available)
{
    S().network = available;
}

void SetSignInRefused(bool refused)
{
    S().refuseSignIn = refused;
}

// Due times already queued came from the former clock and are compared with the new one, so set
// the clock before making requests. An empty function brings the steady clock back.
void SetClock(std::function<double()> clock)
{
    S().clock = std::move(clock);
}

// Drops waiting requests without calling their completions. The storage path and its file are
// kept, so the next use reads the saved data again; with no path the store returns to defaults.
void ResetForTests()
{
    State& s = S();
    s.authenticated = false;
    s.pending.clear();
    s.loaded = false;
    s.signInDelay = kDefaultSignInDelay;
    s.network = true;
    s.refuseSignIn = false;
    s.clock = nullptr;
    s.banners = 0;
    s.screens = 0;
}

bool IsAuthenticated()
{
    return S().authenticated;
}

std::string LocalPlayerAlias()
{
    return Loaded().player.alias;
}

std::string LocalPlayerID()
{
    return Loaded().player.playerID;
}

bool LocalPlayerIsUnderage()
{
    return Loaded().underage;
}

void Authenticate(std::function<void(Error)> completion)
{
    Queue(S().signInDelay, [completion] {
        State& s = S();
        const std::string* error = NetworkError();
        if (error == nullptr && s.refuseSignIn)
            error = Text(kSignInRefusedError);
        // A failed attempt also signs out a player who was signed in. The flag is set before the
        // completion runs, so IsAuthenticated already agrees with the error it receives.
        s.authenticated = error == nullptr;
        completion(error);
    });
}

void LoadFriendIdentifiers(std::function<void(const std::vector<std::string>&, Error)> completion)
{
    Queue(0, [completion] {
        std::vector<std::string> ids;
        const std::string* error = RequestError();
        if (error == nullptr)
            for (const Player& p : Loaded().friends)
                ids.push_back(p.playerID);
        completion(ids, error);
    });
}

// Answers in the order of the IDs asked for. Unknown IDs are left out without an error, so the
// result can be shorter than the request and must not be matched to it by index.
void LoadPlayers(const std::vector<std::string>& playerIDs,
                 std::function<void(const std::vector<Player>&, Error)> completion)
{
    Queue(0, [playerIDs, completion] {
        std::vector<Player> players;
        const std::string* error = RequestError();
        if (error == nullptr)
        {
            const Store& store = Loaded();
            for (const std::string& id : playerIDs)
            {
                if (id == store.player.playerID)
                    players.push_back(store.player);
                for (const Player& p : store.friends)
                    if (p.playerID == id)
                        players.push_back(p);
            }
        }
        completion(players, error);
    });
}

void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, Error)> completion)
{
    Queue(0, [completion] {
        const std::string* error = RequestError();
        static const std::vector<AchievementDescription> none;
        // Passes the store's own vector, not a copy, so a completion that wants the list later has
        // to copy it. The static empty one gives the error case something to refer to.
        completion(error == nullptr ? Loaded().descriptions : none, error);
    });
}

void LoadAchievements(std::function<void(const std::vector<Achievement>&, Error)> completion)
{
    Queue(0, [completion] {
        std::vector<Achievement> list;
        const std::string* error = RequestError();
        if (error == nullptr)
            for (const auto& [id, a] : Loaded().achievements)
                list.push_back(a);
        completion(list, error);
    });
}

void ReportAchievement(const std::string& identifier, double percentComplete, bool showsCompletionBanner,
                       std::function<void(Error)> completion)
{
    Queue(0, [identifier, percentComplete, showsCompletionBanner, completion] {
        if (const std::string* error = RequestError())
            return completion(error);
        Store& store = Loaded();
        auto found = store.achievements.find(identifier);
        const bool known = found != store.achievements.end();
        // An identifier without stored progress starts from 0, whether or not a description for it
        // exists.
        Achievement before = known ? found->second : Achievement{identifier, 0.0, false, 0};
        Achievement after = before;
        // Progress does not go back and stays within 0 to 100: with 40 stored, a report of 25
        // leaves 40 and one of 130 gives 100. The stored value comes first in max, so a NaN report
        // leaves it unchanged.
        after.percentComplete = std::clamp(std::max(before.percentComplete, percentComplete), 0.0, 100.0);
        after.lastReportedDate = WallSeconds();
        store.achievements[identifier] = after;
        if (!Save())
        {
            // Puts memory back in line with the file. An entry that was new is erased, since
            // restoring a zero one would make it show up in LoadAchievements.
            if (known)
                store.achievements[identifier] = before;
            else
                store.achievements.erase(identifier);
            return completion(Text(kStorageError));
        }
        // Counted when the report crosses into completion, and after the save, so repeating a
        // finished achievement or failing to store it shows no banner.
        if (showsCompletionBanner && after.IsCompleted() && !before.IsCompleted())
            ++S().banners;
        completion(nullptr);
    });
}

void ResetAchievements(std::function<void(Error)> completion)
{
    Queue(0, [completion] {
        if (const std::string* error = RequestError())
            return completion(error);
        Store& store = Loaded();
        auto kept = std::move(store.achievements);
        // A moved-from map is valid but has unspecified content, so it is emptied explicitly
        // before the save.
        store.achievements.clear();
        if (!Save())
        {
            store.achievements = std::move(kept);
            return completion(Text(kStorageError));
        }
        completion(nullptr);
    });
}

int32_t CompletionBannersShown()
{
    return S().banners;
}

void ReportScore(const std::string& category, int64_t value, std::function<void(Error)> completion)
{
    Queue(0, [category, value, completion] {
        if (const std::string* error = RequestError())
            return completion(error);
        Store& store = Loaded();
        // The rollback copy is of the whole list, because the change below may either append an
        // entry or overwrite one.
        const std::vector<Score> kept = store.scores;
        const std::string player = store.player.playerID;
        auto mine = std::find_if(store.scores.begin(), store.scores.end(),
                                 [&](const Score& s) { return s.category == category && s.playerID == player; });
        // One entry per category and player, holding the best value. With 500 stored, 450 or
        // another 500 changes nothing and keeps the old date; 620 replaces both value and date.
        if (mine == store.scores.end())
            store.scores.push_back(Score{category, value, WallSeconds(), player, 0});
        else if (value > mine->value)
            *mine = Score{category, value, WallSeconds(), player, 0};
        if (!Save())
        {
            store.scores = kept;
            return completion(Text(kStorageError));
        }
        completion(nullptr);
    });
}

void LoadScores(const LeaderboardQuery& query, std::function<void(const LeaderboardResult&, Error)> completion)
{
    Queue(0, [query, completion] {
        LeaderboardResult result;
        result.title = query.category;
        const std::string* error = RequestError();
        if (error != nullptr)
            return completion(result, error);
        const Store& store = Loaded();
        const int64_t now = WallSeconds();
        std::vector<Score> board;
        for (const Score& s : store.scores)
        {
            if (s.category != query.category || !InTimeScope(s, query.timeScope, now))
                continue;
            bool wanted = true;
            // A list of player IDs takes precedence over the scope. Without one, scope 1 keeps the
            // local player and friends, and other scopes keep everybody.
            if (!query.playerIDs.empty())
                wanted = std::find(query.playerIDs.begin(), query.playerIDs.end(), s.playerID) != query.playerIDs.end();
            else if (query.playerScope == 1)
                wanted = s.playerID == store.player.playerID ||
                         std::any_of(store.friends.begin(), store.friends.end(),
                                     [&](const Player& p) { return p.playerID == s.playerID; });
            if (wanted)
                board.push_back(s);
        }
        // Highest value first. Stable, so equal scores keep their stored order and the ranks do
        // not shuffle between queries; ties still get separate ranks, as 900, 700, 700 become 1,
        // 2, 3.
        std::stable_sort(board.begin(), board.end(), [](const Score& a, const Score& b) { return a.value > b.value; });
        for (size_t i = 0; i < board.size(); ++i)
        {
            board[i].rank = static_cast<int32_t>(i + 1);
            // Looked up on the whole filtered board, so the player's own score is reported even
            // when it lies outside the requested range.
            if (board[i].playerID == store.player.playerID)
            {
                result.hasLocalPlayerScore = true;
                result.localPlayerScore = board[i];
            }
        }
        // The size before the range is cut out, so a caller can tell how far it may page.
        result.maxRange = static_cast<uint32_t>(board.size());
        // from counts from 1, and smaller values act as 1. On a board of 25, from 21 with count 10
        // starts at index 20 and gives ranks 21 to 25, stopping at the end of the board.
        const int64_t first = std::max<int64_t>(query.from, 1) - 1;
        for (int64_t i = first; i < static_cast<int64_t>(board.size()) && i < first + query.count; ++i)
            result.scores.push_back(board[static_cast<size_t>(i)]);
        completion(result, nullptr);
    });
}

// Draws nothing; the count lets a caller see that a screen was asked for.
void ShowAchievements()
{
    ++S().screens;
}

void ShowLeaderboard(const std::string&, int32_t)
{
    ++S().screens;
}

int32_t ScreensShown()
{
    return S().screens;
}

// Runs due completions on the caller's thread and returns how many ran, so it has to be called
// regularly for requests to finish.
int32_t Poll()
{
    State& s = S();
    // Only what was queued before this poll runs now.
    size_t available = s.pending.size();
    int32_t ran = 0;
    const double now = Now();
    // Strictly first in, first out: the front entry holds back those behind it. With a sign-in
    // queued at 10.0 and due at 10.5, a friend request made at 10.1 runs after it, at a poll from
    // 10.5 on. The empty check matters because a completion may call ResetForTests, which clears
    // the queue while available is still above 0.
    while (available > 0 && !s.pending.empty() && s.pending.front().due <= now)
    {
        // Taken out of the queue before it runs, because the completion may add requests or clear
        // the queue, which would destroy the closure while it is running.
        Pending next = std::move(s.pending.front());
        s.pending.pop_front();
        --available;
        next.run();
        ++ran;
    }
    return ran;
}

// Counts entries still waiting, due or not. Inside a completion its own entry is already gone.
int32_t PendingCompletions()
{
    return static_cast<int32_t>(S().pending.size());
}
} // namespace gamekit
