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
        for (int k = 0; k < throwsAllowed; ++k)
        {
            std::vector<Scored> pool;
            const int n = std::max(1, m_Options.directions);
            for (int i = 0; i < n && !m_Done; ++i)
                for (float length : m_Options.lengths)
                    if (!m_Done)
                        Consider(Polar(90.0f + 360.0f * float(i) / float(n), length), pool);
            if (!m_Solution.outcome.loaded)
                return Finish();
            float turn = 360.0f / float(n) / 2.0f;
            float stretch = 0.375f;
            for (int round = 0; round < m_Options.refineRounds && !m_Done; ++round)
            {
                std::stable_sort(pool.begin(), pool.end(),
                                 [](const Scored& a, const Scored& b) { return Better(a.outcome, b.outcome); });
                const size_t keep = std::min(pool.size(), size_t(std::max(1, m_Options.refineKeep)));
                const std::vector<Scored> best(pool.begin(), pool.begin() + long(keep));
                for (const Scored& c : best)
                    for (int ia = -2; ia <= 2 && !m_Done; ++ia)
                        for (int il = -1; il <= 1 && !m_Done; ++il)
                            if (ia != 0 || il != 0)
                                Consider(Polar(AngleOf(c.pull) + float(ia) * turn,
                                               LengthOf(c.pull) + float(il) * stretch),
                                         pool);
                turn /= 2.0f;
                stretch /= 2.0f;
            }
            if (m_Done || m_Fallback.found)
                return Finish();
            const Scored best = *std::min_element(pool.begin(), pool.end(), [](const Scored& a, const Scored& b) {
                return Better(a.outcome, b.outcome);
            });
            m_Solution.outcome = best.outcome;
            // A throw that hits nothing new cannot lead to a win.
            if (best.outcome.hits <= m_PrefixHits)
                return Finish();
            m_Prefix.push_back(best.pull);
            m_PrefixHits = best.outcome.hits;
        }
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

    struct Nearby
    {
        float margin = 0.0f;
        Pull centre; // the middle of the winning pulls (this one among them)
    };

    // The share of one pull's neighbours (the other pulls kept) that still
    // win, and the middle of the winning ones; stops early (with what it
    // has) once the floor is out of reach.
    Nearby PullMargin(std::vector<Pull> sequence, size_t k)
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
                if (!Play(sequence).won)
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

    // A win of several throws is as forgiving as its least forgiving pull:
    // every pull is nudged in turn. Once one is below the floor the rest
    // are not measured (the margin is then a lower bound).
    struct Forgiveness
    {
        float margin = 1.0f;  // the least of the pulls' shares
        float total = 0.0f;   // their sum, which breaks ties between moves
        size_t weakest = 0;
        Pull centre;          // the middle of the weakest pull's winning neighbours
    };

    Forgiveness Margin(const std::vector<Pull>& sequence)
    {
        Forgiveness f;
        for (size_t k = 0; k < sequence.size(); ++k)
        {
            const Nearby n = PullMargin(sequence, k);
            f.total += n.margin;
            if (k == 0 || n.margin < f.margin)
            {
                f.margin = n.margin;
                f.weakest = k;
                f.centre = n.centre;
            }
            if (f.margin < m_Options.marginFloor)
                break;
        }
        return f;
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
        // A win found on a grid lies anywhere in its window of winning
        // pulls: moved toward the middle of its winning neighbours, its
        // margin tells how wide the window is.
        Forgiveness best = Margin(sequence);
        std::vector<Pull> bestSequence = sequence;
        TrialOutcome bestOutcome = outcome;
        for (int step = 0; step < m_Options.centringSteps; ++step)
        {
            std::vector<Pull> moved = bestSequence;
            const Pull was = moved[best.weakest];
            moved[best.weakest] = best.centre;
            if (std::fabs(AngleOf(best.centre) - AngleOf(was)) < 0.25f &&
                std::fabs(LengthOf(best.centre) / LengthOf(was) - 1.0f) < 0.005f)
                break;
            const TrialOutcome there = Play(moved);
            if (!there.won)
                break;
            const Forgiveness around = Margin(moved);
            if (around.margin < best.margin || (around.margin == best.margin && around.total <= best.total))
                break;
            best = around;
            bestSequence = moved;
            bestOutcome = there;
        }
        if (best.margin >= m_Options.marginFloor)
        {
            m_Solution.found = m_Solution.robust = true;
            m_Solution.throws = bestSequence;
            m_Solution.outcome = bestOutcome;
            m_Solution.margin = best.margin;
            m_Done = true;
        }
        else if (!m_Fallback.found || best.margin > m_Fallback.margin)
        {
            m_Fallback.found = true;
            m_Fallback.throws = bestSequence;
            m_Fallback.outcome = bestOutcome;
            m_Fallback.margin = best.margin;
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
    bool m_Done = false;
    Solution m_Solution;
    Solution m_Fallback;
};
} // namespace

Solution Solve(const Trial& trial, int throwsAllowed, const SearchOptions& options)
{
    return Search(trial, options).Run(throwsAllowed);
}
} // namespace solver
