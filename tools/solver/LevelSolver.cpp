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
            // A throw that hits nothing new cannot lead to a win; nor can
            // one after the last.
            if (best.outcome.hits <= m_PrefixHits || k + 1 >= throwsAllowed)
                return Finish();
            ChooseThrow(pool);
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

    // The next earlier throw: of the best tries (those hitting the most
    // targets), the first whose pull, centred, still hits as many when
    // nudged by a floor's share of its neighbours; else the most forgiving.
    // It is measured once, here, and not again for every later pull tried.
    void ChooseThrow(std::vector<Scored>& pool)
    {
        std::stable_sort(pool.begin(), pool.end(),
                         [](const Scored& a, const Scored& b) { return Better(a.outcome, b.outcome); });
        const int hits = pool.front().outcome.hits;
        std::vector<Pull> tried;
        Centred chosen;
        bool any = false;
        for (const Scored& c : pool)
        {
            if (c.outcome.hits < hits || int(tried.size()) >= std::max(1, m_Options.throwCandidates))
                break;
            bool seen = false;
            for (const Pull& t : tried)
                seen = seen || (std::fabs(std::remainder(AngleOf(t) - AngleOf(c.pull), 360.0f)) < 2.0f &&
                                std::fabs(LengthOf(t) / LengthOf(c.pull) - 1.0f) < 0.05f);
            if (seen)
                continue;
            tried.push_back(c.pull);
            std::vector<Pull> sequence = m_Prefix;
            sequence.push_back(c.pull);
            const Centred centred = Centre(sequence, c.outcome, hits);
            if (!any || centred.margin > chosen.margin)
            {
                chosen = centred;
                any = true;
            }
            if (chosen.margin >= m_Options.marginFloor)
                break;
        }
        m_Prefix = chosen.sequence;
        m_PrefixHits = hits;
        m_PrefixMargin = std::min(m_PrefixMargin, chosen.margin);
        m_Solution.outcome = chosen.outcome;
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
