#include "tools/solver/LevelSolver.h"

#include <algorithm>
#include <cmath>

namespace solver
{
namespace
{
constexpr float kDegrees = 3.14159265358979f / 180.0f;

struct Scored
{
    Pull pull;
    TrialOutcome outcome;
};

// Wins first, then more targets hit, then the nearer miss.
bool Better(const TrialOutcome& a, const TrialOutcome& b)
{
    if (a.won != b.won)
        return a.won;
    if (a.hits != b.hits)
        return a.hits > b.hits;
    return a.nearest < b.nearest;
}

float AngleOf(Pull p)
{
    return std::atan2(p.y, p.x) / kDegrees;
}

float LengthOf(Pull p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

class Search
{
public:
    Search(const Trial& trial, const SearchOptions& options) : m_Trial(trial), m_Options(options) {}

    Solution Run(int throwsAllowed)
    {
        Descend(0, throwsAllowed);
        return Finish();
    }

private:
    Pull Polar(float degrees, float length) const
    {
        length = std::clamp(length, m_Options.shortest, m_Options.longest);
        return {length * std::cos(degrees * kDegrees), length * std::sin(degrees * kDegrees)};
    }

    TrialOutcome Play(const std::vector<Pull>& sequence)
    {
        ++m_Solution.trials;
        return m_Trial(sequence);
    }

    // Whether a trial does what a pull was for: the win, or (an earlier
    // throw) hitting as many targets as it did.
    static bool Achieves(const TrialOutcome& o, int hitsNeeded)
    {
        return hitsNeeded < 0 ? o.won : o.hits >= hitsNeeded;
    }

    struct Nearby
    {
        float margin = 0.0f;
        Pull centre; // the middle of the pulls that do it (this one among them)
    };

    // The share of one pull's neighbours (the pulls before it kept) that
    // still do what it did, and the middle of those; stops early (with what
    // it has) once the floor is out of reach.
    Nearby PullMargin(std::vector<Pull> sequence, size_t k, int hitsNeeded)
    {
        const Pull pull = sequence[k];
        const float a = AngleOf(pull), l = LengthOf(pull);
        Nearby n;
        n.centre = pull;
        int count = 0;
        for (float turn : m_Options.marginTurns)
            for (float stretch : m_Options.marginStretches)
                count += turn != 0.0f || stretch != 0.0f ? 1 : 0;
        if (count == 0)
        {
            n.margin = 1.0f;
            return n;
        }
        const int allowedMisses = count - int(std::ceil(m_Options.marginFloor * float(count) - 1e-4f));
        int wins = 0, misses = 0;
        float turns = 0.0f, stretches = 0.0f;
        for (float turn : m_Options.marginTurns)
            for (float stretch : m_Options.marginStretches)
            {
                if ((turn == 0.0f && stretch == 0.0f) || misses > allowedMisses)
                    continue;
                sequence[k] = Polar(a + turn, l * (1.0f + stretch));
                if (!Achieves(Play(sequence), hitsNeeded))
                {
                    ++misses;
                    continue;
                }
                ++wins;
                turns += turn;
                stretches += stretch;
            }
        n.margin = float(wins) / float(count);
        n.centre = Polar(a + turns / float(wins + 1), l * (1.0f + stretches / float(wins + 1)));
        return n;
    }

    struct Centred
    {
        std::vector<Pull> sequence;
        TrialOutcome outcome;
        float margin = 0.0f;
    };

    // The last pull of a sequence that does its job, moved (step by step,
    // while that widens its margin) toward the middle of its neighbours that
    // do it too: a pull found on a grid lies anywhere in its window, and
    // from the middle its margin tells how wide the window is.
    Centred Centre(std::vector<Pull> sequence, const TrialOutcome& outcome, int hitsNeeded)
    {
        const size_t k = sequence.size() - 1;
        Nearby near = PullMargin(sequence, k, hitsNeeded);
        Centred best{sequence, outcome, near.margin};
        for (int step = 0; step < m_Options.centringSteps; ++step)
        {
            const Pull was = sequence[k];
            if (std::fabs(AngleOf(near.centre) - AngleOf(was)) < 0.25f &&
                std::fabs(LengthOf(near.centre) / LengthOf(was) - 1.0f) < 0.005f)
                break;
            sequence[k] = near.centre;
            const TrialOutcome there = Play(sequence);
            if (!Achieves(there, hitsNeeded))
                break;
            const Nearby around = PullMargin(sequence, k, hitsNeeded);
            if (around.margin <= best.margin)
                break;
            near = around;
            best = {sequence, there, around.margin};
        }
        return best;
    }

    // The tries for throw k after the chosen earlier ones: a grid of pulls,
    // then finer grids round the best few.
    std::vector<Scored> TryThrow()
    {
        std::vector<Scored> pool;
        const int n = std::max(1, m_Options.directions);
        for (int i = 0; i < n && !m_Done; ++i)
            for (float length : m_Options.lengths)
                if (!m_Done)
                    Consider(Polar(90.0f + 360.0f * float(i) / float(n), length), pool);
        float turn = 360.0f / float(n) / 2.0f;
        float stretch = 0.375f;
        for (int round = 0; round < m_Options.refineRounds && !m_Done && !pool.empty(); ++round)
        {
            SortBest(pool);
            const size_t keep = std::min(pool.size(), size_t(std::max(1, m_Options.refineKeep)));
            const std::vector<Scored> best(pool.begin(), pool.begin() + long(keep));
            for (const Scored& c : best)
                for (int ia = -2; ia <= 2 && !m_Done; ++ia)
                    for (int il = -1; il <= 1 && !m_Done; ++il)
                        if (ia != 0 || il != 0)
                            Consider(Polar(AngleOf(c.pull) + float(ia) * turn, LengthOf(c.pull) + float(il) * stretch),
                                     pool);
            turn /= 2.0f;
            stretch /= 2.0f;
        }
        SortBest(pool);
        return pool;
    }

    static void SortBest(std::vector<Scored>& pool)
    {
        std::stable_sort(pool.begin(), pool.end(),
                         [](const Scored& a, const Scored& b) { return Better(a.outcome, b.outcome); });
    }

    // Throw k and, when it wins nothing, the throws after it. Of the best
    // tries (those hitting the most targets) an earlier throw is taken
    // centred, measured once here (the share of its nearby pulls that still
    // hit as many), not again for every later pull tried. The first few
    // whose margin reaches the floor are followed in turn until a robust
    // win turns up (while the trials are within a budget); without one,
    // the most forgiving try is followed.
    void Descend(int k, int throwsAllowed)
    {
        const int winsBefore = m_Wins;
        const std::vector<Scored> pool = TryThrow();
        if (m_Done || pool.empty() || !m_Solution.outcome.loaded)
            return;
        if (!m_HaveTry || Better(pool.front().outcome, m_Solution.outcome))
        {
            m_Solution.outcome = pool.front().outcome;
            m_HaveTry = true;
        }
        // A win with fewer throws ends the way down; a throw that hits
        // nothing new cannot lead to a win; nor can one after the last.
        const int hits = pool.front().outcome.hits;
        if (m_Wins > winsBefore || hits <= m_PrefixHits || k + 1 >= throwsAllowed)
            return;
        const std::vector<Pull> prefix = m_Prefix;
        const int prefixHits = m_PrefixHits;
        const float prefixMargin = m_PrefixMargin;
        auto follow = [&](const Centred& c)
        {
            m_Prefix = c.sequence;
            m_PrefixHits = hits;
            m_PrefixMargin = std::min(prefixMargin, c.margin);
            Descend(k + 1, throwsAllowed);
            m_Prefix = prefix;
            m_PrefixHits = prefixHits;
            m_PrefixMargin = prefixMargin;
        };
        const int most = std::max(1, m_Options.throwCandidates);
        float nearTurn = 2.0f, nearStretch = 0.05f;
        for (float turn : m_Options.marginTurns)
            nearTurn = std::max(nearTurn, std::fabs(turn));
        for (float stretch : m_Options.marginStretches)
            nearStretch = std::max(nearStretch, std::fabs(stretch));
        std::vector<std::pair<Pull, float>> tried; // and how far (in nearby pulls) its way reaches
        Centred forgiving;
        int followed = 0, measured = 0;
        for (const Scored& c : pool)
        {
            // Past the budget one way down is followed, not several.
            const int allowed = m_Solution.trials < m_Options.branchTrials ? most : 1;
            if (m_Done || c.outcome.hits < hits || followed >= allowed || measured >= 2 * most)
                break;
            // A try among the nearby pulls of one already measured, or in
            // the window round one centred, would lead the same way.
            bool seen = false;
            for (const auto& [t, reach] : tried)
                seen = seen || (std::fabs(std::remainder(AngleOf(t) - AngleOf(c.pull), 360.0f)) <= nearTurn * reach &&
                                std::fabs(LengthOf(c.pull) / LengthOf(t) - 1.0f) <= nearStretch * reach);
            if (seen)
                continue;
            std::vector<Pull> sequence = m_Prefix;
            sequence.push_back(c.pull);
            const Centred centred = Centre(sequence, c.outcome, hits);
            tried.push_back({c.pull, 1.0f});
            tried.push_back({centred.sequence.back(), 2.0f});
            ++measured;
            if (centred.margin >= m_Options.marginFloor)
            {
                ++followed;
                follow(centred);
            }
            else if (forgiving.sequence.empty() || centred.margin > forgiving.margin)
                forgiving = centred;
        }
        if (!m_Done && followed == 0 && !forgiving.sequence.empty())
            follow(forgiving);
    }

    void Consider(Pull pull, std::vector<Scored>& pool)
    {
        std::vector<Pull> sequence = m_Prefix;
        sequence.push_back(pull);
        const TrialOutcome outcome = Play(sequence);
        if (m_Solution.trials == 1)
            m_Solution.outcome = outcome;
        if (!outcome.loaded)
        {
            m_Done = true;
            return;
        }
        m_Solution.outcome.loaded = true;
        pool.push_back({pull, outcome});
        if (!outcome.won)
            return;
        ++m_Wins;
        // A win is as forgiving as its least forgiving pull: the earlier
        // ones were measured when chosen; after a fragile one no later pull
        // can make the win robust, so only a lower bound is kept.
        Centred win{sequence, outcome, m_PrefixMargin};
        if (m_PrefixMargin >= m_Options.marginFloor)
        {
            win = Centre(sequence, outcome, -1);
            win.margin = std::min(win.margin, m_PrefixMargin);
        }
        if (win.margin >= m_Options.marginFloor)
        {
            m_Solution.found = m_Solution.robust = true;
            m_Solution.throws = win.sequence;
            m_Solution.outcome = win.outcome;
            m_Solution.margin = win.margin;
            m_Done = true;
        }
        else if (!m_Fallback.found || win.margin > m_Fallback.margin)
        {
            m_Fallback.found = true;
            m_Fallback.throws = win.sequence;
            m_Fallback.outcome = win.outcome;
            m_Fallback.margin = win.margin;
        }
    }

    Solution Finish()
    {
        if (!m_Solution.found && m_Fallback.found)
        {
            const int trials = m_Solution.trials;
            m_Solution = m_Fallback;
            m_Solution.trials = trials;
        }
        return m_Solution;
    }

    const Trial& m_Trial;
    const SearchOptions& m_Options;
    std::vector<Pull> m_Prefix;
    int m_PrefixHits = 0;
    float m_PrefixMargin = 1.0f; // the least of the earlier throws' margins
    int m_Wins = 0;              // wins met so far
    bool m_HaveTry = false;      // the solution's outcome is a best try
    bool m_Done = false;
    Solution m_Solution;
    Solution m_Fallback;
};
} // namespace

float MarginFloorOf(int group)
{
    return group <= 1 ? 0.5f : group == 2 ? 0.4f : 0.33f;
}

Solution Solve(const Trial& trial, int throwsAllowed, const SearchOptions& options)
{
    return Search(trial, options).Run(throwsAllowed);
}
} // namespace solver
