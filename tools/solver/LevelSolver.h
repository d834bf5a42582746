#pragma once
// The search for a winning throw sequence. A trial plays a level from its
// start with a sequence of pulls (one per body, in order) and tells how it
// went; the search looks for a sequence that wins within the level's throws.
// Each throw is chosen in turn: a grid of pull directions and lengths, then
// finer grids around the best few, scored by the targets hit and how near
// the body came to the nearest target not yet hit. A win's margin is the
// share of the nearby pulls (one pull turned and stretched a little, on a
// grid round it, the others kept) that still win, taken for every pull of
// the win and the least of them kept: a player's pull is never exact, so
// the margin is how forgiving the level is, and a win of several throws is
// as forgiving as its least forgiving throw. An earlier throw's margin is
// taken when it is chosen, as the share of its nearby pulls that still hit
// as many targets (the player aims the later throws from where it left
// things); the last throw's as the share that still win. Each pull is
// first moved (step by step) toward the middle of those neighbours, so
// that its margin measures its window rather than where the grid met it;
// of the best tries for an earlier throw, those whose centred margin
// reaches the floor are followed in turn until a robust win turns up. A
// win is robust when its margin reaches the floor; without such a win the
// most forgiving plain win found is returned, marked not robust.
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

// The margin a robust win keeps at least: a quarter of the nearby pulls.
constexpr float kMarginFloor = 0.25f;

// The floor a finger can hit in a group's levels: half of the nearby pulls
// in group 1, 10 of 24 in group 2, a third later on (the search goes on
// until it finds a win that forgiving).
float MarginFloorOf(int group);

// The frames a trial plays a second (the game's fixed step).
constexpr int kFramesPerSecond = 50;

struct TrialOutcome
{
    bool loaded = false; // the level text was a valid level
    bool won = false;
    int targets = 0;
    int hits = 0;        // targets hit
    int throwsUsed = 0;  // bodies thrown
    int frames = 0;      // frames played
    int releaseFrame = 0; // of the first throw's release: its flight is frames - releaseFrame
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
    // The nearby pulls of a win's pull: it turned by each of the turns
    // (degrees) and scaled by 1 + each of the stretches, every pair but the
    // pull itself.
    std::vector<float> marginTurns = {-6.0f, -3.0f, 0.0f, 3.0f, 6.0f};
    std::vector<float> marginStretches = {-0.08f, -0.04f, 0.0f, 0.04f, 0.08f};
    // The least margin of a robust win.
    float marginFloor = kMarginFloor;
    // Moves of a win (or an earlier throw) toward the middle of its winning
    // neighbours, each kept while it widens the margin.
    int centringSteps = 3;
    // The earlier throws whose margins reach the floor followed in turn,
    // at most, for a robust win after them (of twice as many best tries
    // measured); past the trials' budget, one.
    int throwCandidates = 3;
    int branchTrials = 3000;
};

struct Solution
{
    bool found = false;
    bool robust = false;
    float margin = 0.0f; // of the returned win (a lower bound when not robust)
    std::vector<Pull> throws;
    TrialOutcome outcome; // of the returned sequence (or the best try)
    int trials = 0;
};

Solution Solve(const Trial& trial, int throwsAllowed, const SearchOptions& options = {});
} // namespace solver
