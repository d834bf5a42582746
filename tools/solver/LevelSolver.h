#pragma once
// The search for a winning throw sequence. A trial plays a level from its
// start with a sequence of pulls (one per body, in order) and tells how it
// went; the search looks for a sequence that wins within the level's throws.
// Each throw is chosen in turn: a grid of pull directions and lengths, then
// finer grids around the best few, scored by the targets hit and how near
// the body came to the nearest target not yet hit. A winning sequence must
// also win with its last pull turned or stretched a little, so that a hint
// made from it survives small differences of timing; without such a
// sequence the first plain win found is returned, marked not robust.
// Everything is deterministic: the same trials give the same answer.
#include <functional>
#include <vector>

namespace solver
{
// A pull: the body's position minus the pointer's, in world units; the body
// flies along it.
struct Pull
{
    float x = 0.0f, y = 0.0f;
};

struct TrialOutcome
{
    bool loaded = false; // the level text was a valid level
    bool won = false;
    int targets = 0;
    int hits = 0;        // targets hit
    int throwsUsed = 0;  // bodies thrown
    int frames = 0;      // frames played
    // Nearest distance of the last body to a target not hit; large when all
    // are hit or none is left.
    float nearest = 1e9f;
    // Where the first body was thrown from.
    float startX = 0.0f, startY = 0.0f;
};

using Trial = std::function<TrialOutcome(const std::vector<Pull>&)>;

struct SearchOptions
{
    int directions = 36;                                // the first grid's angles round the circle
    std::vector<float> lengths = {1.0f, 1.75f, 2.5f, 3.0f};
    int refineRounds = 4;                               // finer grids, each half as wide
    int refineKeep = 3;                                 // candidates refined per round
    float shortest = 0.6f, longest = 3.0f;              // pull lengths the body takes
    // The checks of a win: the last pull turned by +-turn degrees and
    // scaled by 1 +- stretch.
    float robustTurn = 0.5f, robustStretch = 0.02f;
};

struct Solution
{
    bool found = false;
    bool robust = false;
    std::vector<Pull> throws;
    TrialOutcome outcome; // of the returned sequence (or the best try)
    int trials = 0;
};

Solution Solve(const Trial& trial, int throwsAllowed, const SearchOptions& options = {});
} // namespace solver
