#pragma once
// Plays a level file headless through the game's play code: the play
// loader builds the level from its text into a target level's controller,
// bodies spawn where the level signals the next one (above the launcher
// character) and each is thrown the way a replayed hint throws it (its pull
// set, then released); a body that does not come to rest in time is
// cleared away as the level's clear button does. The kind prefabs, the body
// and the launcher are simple ones made in code: pieces and force areas of
// the level's splines, box targets and a ball (no trigger objects), until
// the game's built prefabs take their place.
//
// One runner holds one playing world; every trial starts the level afresh.
#include "tools/solver/LevelSolver.h"

#include <functional>
#include <memory>
#include <string>

namespace Game
{
struct TargetLevelController;
}

namespace solver
{
struct ThrowLimits
{
    int readyFrames = 240;   // waiting for the next body
    // One body's flight, until it rests; one still going then is cleared
    // away (the level's clear button) for the next.
    int flightFrames = 600;
};

class LevelRunner
{
public:
    LevelRunner();
    ~LevelRunner();
    LevelRunner(const LevelRunner&) = delete;
    LevelRunner& operator=(const LevelRunner&) = delete;

    TrialOutcome Play(const std::string& levelText, const std::vector<Pull>& throws,
                      const ThrowLimits& limits = {});
    // The log of the last trial (the loader's reasons for a refused text).
    const std::string& LastLog() const { return m_Log; }

private:
    struct World;
    std::unique_ptr<World> m_World;
    std::string m_Log;
};

// The throws of a level already loaded into its controller: each body
// spawned at start once the level signals it and thrown with its pull;
// step plays one frame. Fills the outcome's play and result.
void PlayLoadedLevel(Game::TargetLevelController* level, Pull start, const std::function<void()>& step,
                     const std::vector<Pull>& throws, const ThrowLimits& limits, TrialOutcome& outcome);

// The targets of a level found and hit so far, into the outcome.
void CountTargets(Game::TargetLevelController* level, TrialOutcome& outcome);

// The hint file's line for a level's first throw.
std::string HintLine(int group, int level, const TrialOutcome& outcome, Pull pull);
} // namespace solver
