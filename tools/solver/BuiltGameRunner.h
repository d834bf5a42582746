#pragma once
// Plays the game's levels as the game is built: a Data folder written with
// the game option, the player started on it in this process, the menu left
// for the play scene; each trial then replaces the level there by a fresh
// copy of its prefab from the prefab registry (the level file it carries
// builds itself on wake) and throws the bodies as LevelRunner does. The
// preferences go to a file of their own, not the player's.
#include "tools/solver/LevelRunner.h"

#include <memory>
#include <string>

namespace Game
{
struct TargetLevelController;
}

namespace solver
{
class BuiltGameRunner
{
public:
    BuiltGameRunner();
    ~BuiltGameRunner();
    BuiltGameRunner(const BuiltGameRunner&) = delete;
    BuiltGameRunner& operator=(const BuiltGameRunner&) = delete;

    // False when the game did not build or start; the log says why.
    bool Started() const;
    // The level prefab "G<g>_<l>" played with these throws.
    TrialOutcome Play(const std::string& levelName, const std::vector<Pull>& throws, const ThrowLimits& limits = {});
    // The level played with its hint, spent through the hud's Hint button
    // as a player spends it: the hint of (group, level) in hintFile, until
    // the level ends or the hint's body comes to rest.
    TrialOutcome PlayHint(const std::string& levelName, int group, int level, const std::string& hintFile);
    const std::string& LastLog() const { return m_Log; }

private:
    // A fresh copy of the level's prefab in the play scene; its controller, or null.
    Game::TargetLevelController* Fresh(const std::string& levelName);

    struct Player;
    std::unique_ptr<Player> m_Player;
    std::string m_Log;
};
} // namespace solver
