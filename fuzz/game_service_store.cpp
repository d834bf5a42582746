// The game service's storage file read from arbitrary bytes: signing in and
// every request (friends, players, achievement descriptions and progress,
// leaderboards of every scope from the first entry and from far down) must
// complete with what the file held, a report must write the file again, and
// the file written must read again with the same achievements and scores.
#include "Platform/gamekit/GameKit.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

double gNow = 0.0;

void Drain()
{
    // Every completion is due at the next poll once the clock passed its delay.
    for (int i = 0; i < 64 && gamekit::PendingCompletions() > 0; ++i)
    {
        gNow += 1.0;
        gamekit::Poll();
    }
    Require(gamekit::PendingCompletions() == 0);
}

struct Seen
{
    std::vector<std::string> achievements;
    std::vector<std::string> categories;
    size_t scores = 0;
};

Seen LoadEverything(const std::vector<std::string>& categories)
{
    Seen seen;
    gamekit::LoadAchievements([&](const std::vector<gamekit::Achievement>& list, gamekit::Error) {
        for (const gamekit::Achievement& a : list)
            seen.achievements.push_back(a.identifier);
    });
    for (const std::string& category : categories)
        for (int64_t from : {int64_t(1), std::numeric_limits<int64_t>::max() - 1})
            for (int scope = 0; scope < 2; ++scope)
                for (int time = 0; time < 3; ++time)
                {
                    gamekit::LeaderboardQuery query;
                    query.category = category;
                    query.playerScope = scope;
                    query.timeScope = time;
                    query.from = from;
                    query.count = from == 1 ? 100 : std::numeric_limits<int64_t>::max();
                    gamekit::LoadScores(query, [&](const gamekit::LeaderboardResult& r, gamekit::Error) {
                        seen.scores += r.scores.size();
                        for (const gamekit::Score& s : r.scores)
                            Require(s.rank >= 1);
                    });
                }
    Drain();
    return seen;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velto-fuzz-game-service";
        std::filesystem::create_directories(folder);
        return folder / "store.txt";
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (size > 0)
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    gamekit::ResetForTests();
    gamekit::SetClock([] { return gNow; });
    gamekit::SetStorageFile(path.string());
    gamekit::Authenticate([](gamekit::Error) {});
    Drain();
    gamekit::LocalPlayerAlias();
    std::vector<std::string> friends;
    gamekit::LoadFriendIdentifiers([&](const std::vector<std::string>& ids, gamekit::Error) { friends = ids; });
    Drain();
    friends.push_back(gamekit::LocalPlayerID());
    gamekit::LoadPlayers(friends, [](const std::vector<gamekit::Player>&, gamekit::Error) {});
    std::vector<std::string> identifiers;
    gamekit::LoadAchievementDescriptions([&](const std::vector<gamekit::AchievementDescription>& list, gamekit::Error) {
        for (const gamekit::AchievementDescription& d : list)
            identifiers.push_back(d.identifier);
    });
    Drain();
    // The categories the file names, from a first read of its scores.
    std::vector<std::string> categories = {"fuzz"};
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line) && categories.size() < 4)
            if (line.rfind("score\t", 0) == 0)
                categories.push_back(line.substr(6, line.find('\t', 6) - 6));
    }
    const Seen before = LoadEverything(categories);

    // A report rewrites the file; what it holds then reads again alike.
    gamekit::ReportAchievement(identifiers.empty() ? std::string("fuzz") : identifiers[0], 50.0, true,
                               [](gamekit::Error) {});
    gamekit::ReportScore("fuzz", 7, [](gamekit::Error) {});
    Drain();
    const Seen written = LoadEverything(categories);
    gamekit::ResetForTests();
    gamekit::SetClock([] { return gNow; });
    gamekit::SetStorageFile(path.string());
    gamekit::Authenticate([](gamekit::Error) {});
    Drain();
    const Seen again = LoadEverything(categories);
    Require(again.achievements == written.achievements && again.scores == written.scores);
    (void)before;
    return 0;
}
