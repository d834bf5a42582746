// One block of the mix. Under the state lock (short): free dead channels,
// rebuild the plan when the graph changed, work out each playing channel's
// frames, step and gains for this block, and choose the real channels (the
// software channel count, by priority then audibility); mark what the real
// channels and the units with a read (which may make sound from silence)
// reach, and take those units' volume and bypass. Without the lock: advance
// the virtual channels, then walk the marked part of the plan from the
// leaves up, mixing real channels into their group's mix unit (or straight
// into the sum above it) and running the units; the rest of the graph is
// silence and is not visited. Under the lock again: publish positions and
// ends. The DSP clock then moves on by one block.
#include "Platform/fmod/internal/Core.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FMOD
{
// Turns the unit graph into an array in which inputs stand before what they feed, and reuses it
// from block to block. BuildPlan makes a new array when the graph or the block size changes.
// Cached plan indices are checked against the stamp, and the per-block fields of an entry against
// the block number. PrepareBlock copies a slot's settings into its Voice under the state lock;
// MixSample, MixPull and MixSourceUnit then work from the Voice, and MixBlock publishes the
// outcome back to the slot. PrepareVoice must run before a decoded-as-it-plays sound is mixed,
// because MixPull ends a voice that has no queue.
struct Mixer
{
    // One unit's place in the plan. The input and output ranges hold until the next BuildPlan;
    // gain, bypass, result and the voice range mean something only while audible equals the
    // mixer's block.
    struct Entry
    {
        DSPImpl* unit;
        // Start of this entry's run in planInputs. The values there are plan indices, and each is
        // lower than this entry's own index.
        uint32_t firstInput;
        uint32_t inputCount;
        // Start of this entry's run in planOutputs, which holds the plan indices of the entries it
        // feeds.
        uint32_t firstOutput;
        uint32_t outputCount;
        // The group's volume for a head unit and 1 for the other kinds, copied under the state
        // lock so that the walk sees one value for the whole block.
        float gain;
        bool bypass;
        // Borrowed pointer to this block's output: the unit's own buffer, an input's result passed
        // on, a sum further down the plan, or the mixer's zeros. A pointer left from an earlier
        // block is stale, so readers go through resultOf.
        const float* result;
        uint64_t audible;         // the block it is walked in
        int voiceFirst, voiceEnd; // into voices
        // A sum whose inputs feed only it, in plan order: each input adds
        // itself into the unit's sum as it completes, in input order, and a
        // group's channels may be mixed straight into it.
        bool eager;
        uint64_t filled; // the block its sum was started in
    };
    // A channel that could be heard this block. The index is its slot number, which also breaks
    // ties so that the choice does not depend on the order of the list.
    struct Candidate
    {
        int priority;
        float audibility;
        int index;
    };
    detail::Vector<Entry> plan;
    detail::Vector<uint32_t> planInputs;
    detail::Vector<uint32_t> planOutputs;
    detail::Vector<uint32_t> running; // units that run on silence too
    // Number of the current plan. A unit whose planStamp equals it has been visited for this plan;
    // a slot's cached route is good only while its stamp matches.
    uint64_t stamp = 0;
    // Counts mixed blocks and is raised before any marking. New entries carry 0 in audible and
    // filled, so they never look current, and raising the number clears every mark at once without
    // touching the entries.
    uint64_t block = 0;
    detail::Vector<int> processed;  // slots mixed or advanced this block
    detail::Vector<Candidate> candidates;
    detail::Vector<uint32_t> walk;  // this block's audible entries, leaves first
    // Work list of MarkAudible, emptied at the start of each walk.
    detail::Vector<uint32_t> stack;
    detail::Vector<uint64_t> byUnit; // plan entry << 32 | rank, of the real slots
    detail::Vector<int> voices;      // real slots grouped by plan entry
    // One block of silence shared by the whole plan. Its address is the sign of silence: results
    // are compared with this pointer, not sample by sample, so nothing may write into it.
    float* zeros = nullptr;
    // Input block for units played as a channel's sound; MixSourceUnit clears it again before each
    // read.
    float* scratch = nullptr;
    // Samples in one block, frames times output channels. MixBlock compares it with the current
    // setup to notice a change of size.
    size_t floats = 0;
};

Mixer* CreateMixer()
{
    return detail::New<Mixer>(FMOD_MEMORY_NORMAL);
}

void DestroyMixer(Mixer* mixer)
{
    if (mixer == nullptr)
        return;
    // Blocks must go back under the type they were allocated with, since Release chooses between
    // the user's hook and free by that type.
    detail::Release(mixer->zeros, FMOD_MEMORY_DSP_BUFFER);
    detail::Release(mixer->scratch, FMOD_MEMORY_DSP_BUFFER);
    detail::Delete(mixer, FMOD_MEMORY_NORMAL);
}

// Frees the decoder and the queue, which the voice owns, and resets the rest so that no stale
// pointer stays behind. The sound and the source unit are only referred to and are left alone.
void ReleaseVoice(Voice& voice)
{
    detail::DeleteDecoder(voice.decoder);
    detail::Release(voice.queue, FMOD_MEMORY_STREAM_DECODE);
    voice = Voice();
}

namespace
{
// Capacity in source frames of a voice's queue. At the top step MixPull allows, 8 source frames
// per output frame, a full queue covers 4096 / 8 = 512 output frames; longer blocks refill it on
// the way.
constexpr uint32_t kQueueFrames = 4096;
// A step of exactly one source frame per output frame in 32.32 fixed point.
constexpr int64_t kOne = int64_t(1) << 32;

// Gives a unit an output buffer and a sum buffer of the block's size, and keeps them when the size
// already fits. The old contents are lost on a change.
bool EnsureBuffers(DSPImpl* unit, size_t floats)
{
    if (unit->bufferFloats == floats && unit->buffer != nullptr)
        return true;
    detail::Release(unit->buffer, FMOD_MEMORY_DSP_BUFFER);
    detail::Release(unit->sum, FMOD_MEMORY_DSP_BUFFER);
    unit->buffer = detail::AllocateArray<float>(floats, FMOD_MEMORY_DSP_BUFFER);
    unit->sum = detail::AllocateArray<float>(floats, FMOD_MEMORY_DSP_BUFFER);
    // The size is recorded only when both allocations worked. After a failure it is 0, so the next
    // call does not take the early return and tries again.
    unit->bufferFloats = unit->buffer != nullptr && unit->sum != nullptr ? floats : 0;
    return unit->bufferFloats != 0;
}

// Depth-first walk that appends a unit after its inputs. With C feeding A, and A and B feeding the
// output O, the plan is C, A, B, O with indices 0 to 3.
void Visit(Mixer& m, DSPImpl* unit, size_t floats)
{
    if (unit->planStamp == m.stamp)
        return;
    // Stamped before going into the inputs, so a unit reached by two paths is planned once and a
    // loop in the graph cannot recurse without end.
    unit->planStamp = m.stamp;
    unit->planIndex = -1;
    for (DSPImpl* in : unit->inputs)
        Visit(m, in, floats);
    if (!EnsureBuffers(unit, floats))
        return; // out of memory: the unit and what feeds only it stay silent
    // Taken after the recursion, because the inputs append their own runs to planInputs. From here
    // on nothing else is appended until this unit's run is complete, which keeps the run
    // contiguous.
    const uint32_t first = static_cast<uint32_t>(m.planInputs.size());
    // Inputs that got no buffers have index -1 and are left out, so the mix can use the stored
    // indices without checking them.
    for (DSPImpl* in : unit->inputs)
        if (in->planIndex >= 0 && in->planStamp == m.stamp)
            m.planInputs.push_back(static_cast<uint32_t>(in->planIndex));
    unit->planIndex = static_cast<int>(m.plan.size());
    m.plan.push_back({unit, first, static_cast<uint32_t>(m.planInputs.size()) - first, 0, 0, 1.0f, false, nullptr, 0,
                      0, 0, false, 0});
}

// Stamps are unique across mixers, so units that outlive a close never look
// visited to the next system's first plan.
std::atomic<uint64_t> g_PlanStamp{0};

// Rebuilds the plan from the output unit, then derives the reverse edges, the units that always
// run and the eager sums. Called under the state lock. Raising the stamp also makes the slots'
// cached routes stale, so PrepareBlock looks them up again.
void BuildPlan(SystemImpl* s, size_t floats)
{
    Mixer& m = *s->mixer;
    m.plan.clear();
    m.planInputs.clear();
    m.stamp = ++g_PlanStamp;
    if (s->outputUnit != nullptr)
        Visit(m, s->outputUnit, floats);
    // Each entry's outputs, for marking what a sounding entry feeds.
    m.running.clear();
    for (Mixer::Entry& e : m.plan)
        e.outputCount = 0;
    // Reverse edges are laid out by counting: count the outputs, give each entry a range, then
    // fill the ranges. For C, A, B, O from above the counts are 1, 1, 1, 0, the ranges start at 0,
    // 1, 2, 3, and planOutputs becomes 1, 3, 3.
    for (uint32_t in : m.planInputs)
        ++m.plan[in].outputCount;
    uint32_t at = 0;
    for (Mixer::Entry& e : m.plan)
    {
        e.firstOutput = at;
        at += e.outputCount;
        // Zeroed to serve as the fill position of the loop below, which brings it back to the full
        // count.
        e.outputCount = 0;
    }
    m.planOutputs.assign(m.planInputs.size(), 0);
    for (uint32_t k = 0; k < m.plan.size(); ++k)
    {
        const Mixer::Entry& e = m.plan[k];
        for (uint32_t i = 0; i < e.inputCount; ++i)
        {
            Mixer::Entry& in = m.plan[m.planInputs[e.firstInput + i]];
            m.planOutputs[in.firstOutput + in.outputCount++] = k;
        }
        // A unit's read may make sound from silence: it runs every block.
        if (e.unit->kind == UnitKind::kUser && e.unit->description.read != nullptr)
            m.running.push_back(k);
    }
    for (uint32_t k = 0; k < m.plan.size(); ++k)
    {
        Mixer::Entry& e = m.plan[k];
        // With a single input there is nothing to add up; its result can be handed on by pointer.
        e.eager = e.inputCount > 1;
        for (uint32_t i = 0; i < e.inputCount && e.eager; ++i)
        {
            const uint32_t in = m.planInputs[e.firstInput + i];
            // The input must feed nothing else, and the inputs must complete in input order, since
            // floating-point sums depend on the order of adding. A unit connected twice to the
            // same consumer has two outputs and so rules out an eager sum.
            e.eager = m.plan[in].outputCount == 1 && (i == 0 || in > m.planInputs[e.firstInput + i - 1]);
        }
    }
}

// Whether the entry hands its single input on unchanged this block.
bool PassesThrough(const Mixer::Entry& e)
{
    // Relies on the gain, bypass and voice range of this block, so the entry must have been marked
    // audible and had its settings taken.
    switch (e.unit->kind)
    {
        case UnitKind::kGroupHead:
            return e.gain == 1.0f;
        case UnitKind::kGroupMix:
            return e.voiceFirst == e.voiceEnd;
        case UnitKind::kUser:
            return e.bypass || e.unit->description.read == nullptr;
        default:
            return true;
    }
}

// The eager sum a group's mix can be added straight into: reached through
// units that pass it on unchanged, and still empty unless the group brings
// a single channel (whose frames then add into the sum exactly as its own
// buffer would have). -1 when there is none.
int ForwardTarget(const Mixer& m, uint32_t k, bool single)
{
    for (;;)
    {
        const Mixer::Entry& x = m.plan[k];
        // With several outputs the others would need this entry's own signal, which is lost once
        // it is blended into a sum.
        if (x.outputCount != 1)
            return -1;
        const uint32_t next = m.planOutputs[x.firstOutput];
        const Mixer::Entry& y = m.plan[next];
        // Several voices may go only into an empty sum: adding a and then b to an existing s gives
        // (s + a) + b, which can round differently from s + (a + b). A single voice adds the same
        // value either way.
        if (y.inputCount > 1)
            return y.eager && (single || y.filled != m.block) ? static_cast<int>(next) : -1;
        if (!PassesThrough(y))
            return -1;
        k = next;
    }
}

void AddInto(float* __restrict sum, const float* __restrict add, size_t count);

// Adds one completed input to an eager sum. The first to arrive this block is copied over the old
// contents, so the buffer never needs clearing here; later ones are added.
void AddToSum(Mixer& m, Mixer::Entry& e, const float* add, size_t floats)
{
    if (e.filled != m.block)
    {
        std::memcpy(e.unit->sum, add, sizeof(float) * floats);
        e.filled = m.block;
    }
    else
        AddInto(e.unit->sum, add, floats);
}

// Marks an entry and everything it feeds as audible this block.
void MarkAudible(Mixer& m, uint32_t index)
{
    VELTO_ASSERT(index < m.plan.size());
    // An audible entry already has everything it feeds marked, so there is nothing more to follow.
    if (m.plan[index].audible == m.block)
        return;
    m.stack.clear();
    m.stack.push_back(index);
    while (!m.stack.empty())
    {
        const uint32_t k = m.stack.back();
        m.stack.pop_back();
        Mixer::Entry& e = m.plan[k];
        // Where two paths meet again, an entry can be put on the stack twice before it is taken
        // off; the second time it is skipped, so it enters the walk once.
        if (e.audible == m.block)
            continue;
        e.audible = m.block;
        // The voice range is emptied on the first mark of the block. MixBlock therefore has to
        // mark a unit before it assigns voices to it, and later marks leave the range alone.
        e.voiceFirst = e.voiceEnd = 0;
        m.walk.push_back(k);
        for (uint32_t o = 0; o < e.outputCount; ++o)
        {
            const uint32_t out = m.planOutputs[e.firstOutput + o];
            if (m.plan[out].audible != m.block)
                m.stack.push_back(out);
        }
    }
}

// Product of the volumes from this group up to the root. It serves to rank channels; the mix
// itself applies each volume at the group's head unit.
float GroupGain(const GroupImpl* group)
{
    float g = 1.0f;
    for (; group != nullptr; group = group->parent)
        g *= group->volume;
    return g;
}

// Position advance by one output frame in 32.32 fixed point.
inline void Step(int64_t& position, uint32_t& fraction, int64_t step)
{
    // The low word of a negative step is its positive remainder and the high word rounds down, so
    // both directions use the same sums. A step of -0.5 is -1 plus 0.5: from 3.25 the fraction
    // becomes 0.75 and the position 3 - 1 = 2, which is 2.75.
    const uint64_t f = uint64_t(fraction) + uint64_t(step & 0xFFFFFFFF);
    position += (step >> 32) + int64_t(f >> 32);
    fraction = static_cast<uint32_t>(f);
}

// Frames from here whose interpolation pair (p, p + 1) stays below `limit`
// (exclusive), at most n. Forward steps only.
uint32_t RunLength(int64_t position, uint32_t fraction, int64_t step, int64_t limit, uint32_t n)
{
    // The last usable pair starts at limit - 2. With position 0 and limit 10, room is 8.
    const int64_t room = limit - 2 - position; // largest whole-frame advance allowed
    if (room < 0 || n == 0)
        return 0;
    // A zero step never leaves the current pair, and it would divide by zero below.
    if (step == 0)
        return n;
    // The furthest 32.32 distance that still keeps the whole part within room. With room 8,
    // fraction 0 and a step of 1.5, span is just under 9, so k = 5 + 1 = 6: the frames at 0, 1.5,
    // 3, 4.5, 6 and 7.5. The next one, 9, would need frame 10. 128 bits keep the shift from
    // overflowing for long sounds.
    const unsigned __int128 span = ((unsigned __int128)(room + 1) << 32) - 1 - fraction;
    const unsigned __int128 k = span / (unsigned __int128)step + 1;
    return k >= n ? n : static_cast<uint32_t>(k);
}

// Factors for the first, second and remaining channels of a voice. A mono output uses the last one
// for every source channel.
struct Gains
{
    float left, right, other;
};

// Adds n output frames read from `src` (frames of sc channels, positions
// relative to src) into out (C channels). `interp` false: nearest frame.
// sum[i] += add[i]; four at a time where SSE2 is, with the same result.
void AddInto(float* __restrict sum, const float* __restrict add, size_t count)
{
    size_t j = 0;
#if defined(__SSE2__)
    // Unaligned loads and stores, so the buffers need no special alignment; the loop after it
    // takes the last zero to three samples.
    for (; j + 4 <= count; j += 4)
        _mm_storeu_ps(sum + j, _mm_add_ps(_mm_loadu_ps(sum + j), _mm_loadu_ps(add + j)));
#endif
    for (; j < count; ++j)
        sum[j] += add[j];
}

// The caller must have limited n with RunLength, since the frame after the last position is read
// even when interpolation is off. The step must not be negative. Position and fraction come back
// advanced by n steps, exactly as n calls of Step would leave them.
void Kernel(const float* src, int sc, int64_t& position, uint32_t& fraction, int64_t step, float* out, int C,
            uint32_t n, const Gains& g, bool interp)
{
    int64_t p = position;
    uint32_t f = fraction;
    // Only a whole position with a step of exactly one qualifies. With a fraction left over, every
    // output frame still falls between two source frames.
    if (step == kOne && f == 0)
    {
        // Same rate: no interpolation.
        const float* s = src + p * sc;
        if (C == 2 && sc == 1)
            for (uint32_t i = 0; i < n; ++i)
            {
                out[2 * i] += s[i] * g.left;
                out[2 * i + 1] += s[i] * g.right;
            }
        else if (C == 2 && sc == 2)
            for (uint32_t i = 0; i < n; ++i)
            {
                out[2 * i] += s[2 * i] * g.left;
                out[2 * i + 1] += s[2 * i + 1] * g.right;
            }
        else
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < sc; ++c)
                {
                    // A mono output gets the average of the source channels. A mono source goes to
                    // the first two outputs. Otherwise source channels beyond the output count
                    // wrap round: the third of a six-channel source is added to the first of two
                    // outputs, with the gain for other channels.
                    const float v = s[i * sc + c];
                    if (C == 1)
                        out[i] += v * g.other / sc;
                    else if (sc == 1)
                    {
                        out[i * C] += v * g.left;
                        out[i * C + 1] += v * g.right;
                    }
                    else
                        out[i * C + (c % C)] += v * (c == 0 ? g.left : c == 1 ? g.right : g.other);
                }
        position = p + n;
        return;
    }
    // Without interpolation the weight is 0, so a + (b - a) * 0 leaves the first frame of the pair
    // and the same loops serve both modes.
    const float scale = interp ? 1.0f / 4294967296.0f : 0.0f;
    // Whole frames from p in the high word, the fraction in the low one: one
    // add a frame (steps here are never negative).
    const uint64_t ustep = static_cast<uint64_t>(step);
    // Starts with the fraction alone; whole frames then collect in the high word. With fraction 0
    // and a step of 1.5 it runs 0, 1.5, 3, so after two frames the position has moved by 3 and the
    // fraction is 0.
    uint64_t at = f;
    if (C == 2 && sc == 1)
    {
        uint32_t i = 0;
#if defined(__SSE2__)
        // Four frames at a time: the same operations in the same order.
        const __m128 left = _mm_set1_ps(g.left), right = _mm_set1_ps(g.right), weight = _mm_set1_ps(scale);
        for (; i + 4 <= n; i += 4)
        {
            // The four positions are found with integer adds, so they are the ones the one-frame
            // loop would reach, with no rounding built up.
            const uint64_t at1 = at + ustep, at2 = at1 + ustep, at3 = at2 + ustep;
            const float* s0 = src + p + int64_t(at >> 32);
            const float* s1 = src + p + int64_t(at1 >> 32);
            const float* s2 = src + p + int64_t(at2 >> 32);
            const float* s3 = src + p + int64_t(at3 >> 32);
            const __m128 a = _mm_setr_ps(s0[0], s1[0], s2[0], s3[0]);
            const __m128 b = _mm_setr_ps(s0[1], s1[1], s2[1], s3[1]);
            const __m128 t = _mm_setr_ps(static_cast<float>(uint32_t(at)), static_cast<float>(uint32_t(at1)),
                                         static_cast<float>(uint32_t(at2)), static_cast<float>(uint32_t(at3)));
            at = at3 + ustep;
            const __m128 v = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_mul_ps(t, weight)));
            const __m128 l = _mm_mul_ps(v, left), r = _mm_mul_ps(v, right);
            float* o = out + 2 * i;
            // Unpacking turns LLLL and RRRR into LRLR pairs: the low half holds frames 0 and 1,
            // the high half frames 2 and 3.
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
        }
#endif
        for (; i < n; ++i)
        {
            const float* s = src + p + int64_t(at >> 32);
            const float a = s[0];
            const float v = a + (s[1] - a) * (uint32_t(at) * scale);
            out[2 * i] += v * g.left;
            out[2 * i + 1] += v * g.right;
            at += ustep;
        }
    }
    else if (C == 2 && sc == 2)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float t = uint32_t(at) * scale;
            const float* s = src + 2 * (p + int64_t(at >> 32));
            out[2 * i] += (s[0] + (s[2] - s[0]) * t) * g.left;
            out[2 * i + 1] += (s[1] + (s[3] - s[1]) * t) * g.right;
            at += ustep;
        }
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float t = uint32_t(at) * scale;
            const int64_t q = p + int64_t(at >> 32);
            for (int c = 0; c < sc; ++c)
            {
                const float a = src[q * sc + c];
                const float v = a + (src[(q + 1) * sc + c] - a) * t;
                if (C == 1)
                    out[i] += v * g.other / sc;
                else if (sc == 1)
                {
                    out[i * C] += v * g.left;
                    out[i * C + 1] += v * g.right;
                }
                else
                    out[i * C + (c % C)] += v * (c == 0 ? g.left : c == 1 ? g.right : g.other);
            }
            at += ustep;
        }
    }
    // The whole frames gathered in the high word go to the position; the low word carries the
    // fraction into the next run.
    position = p + int64_t(at >> 32);
    fraction = uint32_t(at);
}

// One output frame from explicit frame pointers (boundaries).
void AddFrame(const float* a, const float* b, int sc, uint32_t fraction, float* out, int C, const Gains& g,
              bool interp)
{
    // Taking the two frames as separate pointers lets the caller pair the last frame of a region
    // with the loop start, or a frame with itself, which Kernel cannot do.
    const float t = interp ? fraction / 4294967296.0f : 0.0f;
    for (int c = 0; c < sc; ++c)
    {
        const float v = a[c] + (b[c] - a[c]) * t;
        if (C == 1)
            out[0] += v * g.other / sc;
        else if (sc == 1)
        {
            out[0] += v * g.left;
            out[1] += v * g.right;
        }
        else
            out[c % C] += v * (c == 0 ? g.left : c == 1 ? g.right : g.other);
    }
}

// An in-memory sample: loops, ends, backwards. out null advances only.
void MixSample(Voice& v, float* out, int C, bool interp)
{
    // Alternates between long runs through Kernel, where each pair lies inside the region, and
    // single frames at its edges. Backward steps always go frame by frame.
    const SoundImpl* snd = v.sound;
    const int sc = snd->channels;
    const int64_t length = snd->frames;
    // Loop points that are reversed or reach past the sound are ignored, and the sound then plays
    // once to its end. This also keeps loopLength at 1 or more for the remainders below.
    const bool loop = v.loop && v.loopEnd >= v.loopStart && v.loopEnd < length;
    const int64_t loopStart = loop ? v.loopStart : 0;
    const int64_t loopLength = loop ? int64_t(v.loopEnd) - v.loopStart + 1 : 0;
    // loopEnd is itself part of the loop, so the region ends one past it: start 100 and end 199
    // give a length of 100 and a region end of 200.
    const int64_t regionEnd = loop ? int64_t(v.loopEnd) + 1 : length;
    if (length == 0 || sc == 0)
    {
        v.finished = true;
        return;
    }
    uint32_t n = v.end - v.begin;
    // A start delay leaves the frames before v.begin untouched; the position begins to move at
    // v.begin.
    float* dst = out != nullptr ? out + size_t(v.begin) * C : nullptr;
    const Gains g{v.gainLeft, v.gainRight, v.gainOther};
    while (n > 0)
    {
        if (v.step >= 0)
        {
            if (v.position >= regionEnd)
            {
                if (!loop)
                {
                    v.finished = true;
                    return;
                }
                // A remainder rather than one subtraction, because a large step can jump over a
                // short loop more than once. With the loop 100 to 199, position 205 becomes 100 +
                // 105 % 100 = 105.
                v.position = loopStart + (v.position - loopStart) % loopLength;
            }
            const uint32_t run = RunLength(v.position, v.fraction, v.step, regionEnd, n);
            if (run > 0)
            {
                if (dst != nullptr)
                    Kernel(snd->pcm, sc, v.position, v.fraction, v.step, dst, C, run, g, interp);
                else
                {
                    // Moves all frames at once and lands where Kernel would, as fixed-point steps
                    // add up exactly. A virtual channel thus resumes at the right place when it
                    // turns real. The product may need more than 64 bits.
                    const unsigned __int128 total = (unsigned __int128)v.step * run + v.fraction;
                    v.position += static_cast<int64_t>(total >> 32);
                    v.fraction = static_cast<uint32_t>(total);
                }
                if (dst != nullptr)
                    dst += size_t(run) * C;
                n -= run;
                continue;
            }
            // The last frame before the region's end pairs with the loop start (or itself).
            const float* a = snd->pcm + v.position * sc;
            const float* b = v.position + 1 < regionEnd ? a + sc : (loop ? snd->pcm + loopStart * sc : a);
            if (dst != nullptr)
            {
                AddFrame(a, b, sc, v.fraction, dst, C, g, interp);
                dst += C;
            }
            Step(v.position, v.fraction, v.step);
            --n;
        }
        else
        {
            const int64_t regionStart = loopStart;
            if (v.position < regionStart)
            {
                if (!loop)
                {
                    v.finished = true;
                    return;
                }
                // Mirror of the forward wrap: with the loop 100 to 199, position 99 goes to 199
                // and 98 to 198.
                v.position = regionEnd - 1 - ((regionStart - 1 - v.position) % loopLength);
            }
            // Playing backwards can begin at or past the end of the sound; it is moved to the last
            // frame that can be read.
            if (v.position >= length)
                v.position = length - 1;
            const float* a = snd->pcm + v.position * sc;
            const float* b = v.position + 1 < length ? a + sc : a;
            if (dst != nullptr)
            {
                AddFrame(a, b, sc, v.fraction, dst, C, g, interp);
                dst += C;
            }
            Step(v.position, v.fraction, v.step);
            --n;
        }
    }
}

// Pulls frames for a voice whose sound is decoded as it plays.
uint32_t Pull(Voice& v, float* dst, uint32_t frames)
{
    // Returns how many frames were written, which may be fewer than asked and even zero. Zero
    // alone does not mean the end; sourceDone does.
    SoundImpl* snd = v.sound;
    if (snd->kind == SoundKind::kStream)
    {
        StreamState& st = *snd->stream;
        std::lock_guard<std::mutex> lock(st.lock);
        if (st.seekPending)
            return 0; // silent until the seek lands
        const uint32_t n = std::min(frames, st.count);
        const int sc = st.channels;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Copied frame by frame so that the read index can wrap at the ring's capacity at any
            // point.
            std::memcpy(dst + size_t(i) * sc, st.ring + size_t(st.readIndex) * sc, sizeof(float) * sc);
            st.readIndex = (st.readIndex + 1) % st.capacity;
        }
        st.count -= n;
        if (n > 0)
            st.consumed = true;
        // An end or an error counts only once the ring is empty, so frames decoded before it are
        // still played.
        if (st.count == 0 && (st.eof || st.error != FMOD_OK))
            v.sourceDone = true;
        return n;
    }
    // A decoder per channel: loops by seeking back to the loop start.
    const bool loop = v.loop && snd->frames > 0 && v.loopEnd >= v.loopStart;
    uint32_t got = 0;
    int rounds = 0;
    // The limit on rounds stops a looping source whose reads give no frames from seeking and
    // reading here for ever.
    while (got < frames && !v.sourceDone && rounds++ < 64)
    {
        uint32_t want = frames - got;
        // Stops the read exactly at the loop end. With loopEnd 999 and decodeFrame 900 at most 100
        // frames are asked for, so decodeFrame comes to 1000 and the test below sees the loop end.
        if (loop && v.decodeFrame <= v.loopEnd)
            want = static_cast<uint32_t>(std::min<uint64_t>(want, uint64_t(v.loopEnd) + 1 - v.decodeFrame));
        uint32_t n = 0;
        if (v.decoder == nullptr || v.decoder->Read(dst + size_t(got) * snd->channels, want, &n) != FMOD_OK)
        {
            v.sourceDone = true;
            break;
        }
        got += n;
        v.decodeFrame += n;
        const bool atLoopEnd = loop && v.decodeFrame == uint64_t(v.loopEnd) + 1;
        if (n == 0 || atLoopEnd)
        {
            if (!loop || v.decoder->Seek(v.loopStart) != FMOD_OK)
            {
                v.sourceDone = true;
                break;
            }
            // Only the decoder's position goes back. The queue and v.position keep counting
            // upwards across the loop, and MixBlock folds the position when it publishes it.
            v.decodeFrame = v.loopStart;
        }
    }
    return got;
}

// A decoded-as-it-plays voice: the queue holds source frames from queueBase.
void MixPull(Voice& v, float* out, int C, bool interp)
{
    SoundImpl* snd = v.sound;
    const int sc = snd->channels;
    if (v.queue == nullptr || sc == 0)
    {
        v.finished = true;
        return;
    }
    if (snd->kind == SoundKind::kStream)
    {
        StreamState& st = *snd->stream;
        std::lock_guard<std::mutex> lock(st.lock);
        // A new serial means the stream now delivers from another frame. Queued frames belong to
        // the old place, so they are dropped and the position is set to where the new run begins.
        if (st.serial != v.streamSerial)
        {
            v.streamSerial = st.serial;
            v.position = v.queueBase = static_cast<int64_t>(st.serialFrame);
            v.fraction = 0;
            v.queueCount = 0;
            v.sourceDone = false;
        }
    }
    // Queued sources run forwards only, at up to eight times the output rate; RunLength and Kernel
    // also need a step that is not negative.
    const int64_t step = std::clamp<int64_t>(v.step, 0, 8 * kOne);
    uint32_t n = v.end - v.begin;
    float* dst = out != nullptr ? out + size_t(v.begin) * C : nullptr;
    const Gains g{v.gainLeft, v.gainRight, v.gainOther};
    while (n > 0)
    {
        // Drop what lies behind, then fill the queue.
        const int64_t drop = std::min<int64_t>(v.position - v.queueBase, v.queueCount);
        // The position may already be past the queue after a large step. Then the whole queue is
        // dropped, its base moves on, and the next pull brings the frames that follow.
        if (drop > 0)
        {
            // Source and destination overlap, so this must be memmove.
            std::memmove(v.queue, v.queue + size_t(drop) * sc, sizeof(float) * sc * (v.queueCount - drop));
            v.queueCount -= static_cast<uint32_t>(drop);
            v.queueBase += drop;
        }
        if (!v.sourceDone && v.queueCount < v.queueCapacity)
            v.queueCount += Pull(v, v.queue + size_t(v.queueCount) * sc, v.queueCapacity - v.queueCount);
        const int64_t end = v.queueBase + v.queueCount;
        const uint32_t run = RunLength(v.position, v.fraction, step, end, n);
        if (run > 0)
        {
            // Kernel indexes from the start of its buffer, so it gets the position relative to the
            // queue's base.
            int64_t local = v.position - v.queueBase;
            if (dst != nullptr)
            {
                Kernel(v.queue, sc, local, v.fraction, step, dst, C, run, g, interp);
                dst += size_t(run) * C;
            }
            else
            {
                const unsigned __int128 total = (unsigned __int128)step * run + v.fraction;
                local += static_cast<int64_t>(total >> 32);
                v.fraction = static_cast<uint32_t>(total);
            }
            v.position = v.queueBase + local;
            n -= run;
            continue;
        }
        // While the source is still going, the last queued frame is held back until its successor
        // has arrived, so no click comes from pairing it with itself too early.
        if (v.position < end && v.sourceDone)
        {
            // The final frame has no successor: it pairs with itself.
            const float* a = v.queue + size_t(v.position - v.queueBase) * sc;
            if (dst != nullptr)
            {
                AddFrame(a, a, sc, v.fraction, dst, C, g, interp);
                dst += C;
            }
            Step(v.position, v.fraction, step);
            --n;
            continue;
        }
        if (v.sourceDone)
            v.finished = true;
        return; // finished, or starving: the rest of the block is silence
    }
}

// A unit played as a channel's sound: its read runs on silence.
void MixSourceUnit(SystemImpl* s, Voice& v, float* out, int C, uint32_t L)
{
    // The read runs for the whole block even if the channel sounds in only part of it, so the
    // unit's own state moves on by full blocks; begin and end limit just what is added to the mix.
    DSPImpl* unit = v.source;
    if (unit->buffer == nullptr)
        return;
    const FMOD_DSP_READCALLBACK read = unit->description.read;
    if (read == nullptr || v.sourceBypass)
        return; // the input is silence
    float* in = s->mixer->scratch;
    std::memset(in, 0, sizeof(float) * L * C);
    read(&unit->state, in, unit->buffer, L, C, C);
    if (out == nullptr)
        return;
    const Gains g{v.gainLeft, v.gainRight, v.gainOther};
    // Both frame pointers are the same and the fraction is 0, so AddFrame does no more than apply
    // the gains.
    for (uint32_t i = v.begin; i < v.end; ++i)
        AddFrame(unit->buffer + size_t(i) * C, unit->buffer + size_t(i) * C, C, 0, out + size_t(i) * C, C, g, false);
}

// Frames, step, gains and audibility of one channel for the block at clock B.
void PrepareBlock(SystemImpl* s, ChannelSlot& slot, uint64_t B, uint32_t L, int rate)
{
    // Runs under the state lock and copies what the unlocked mixing needs from the slot into the
    // voice. If it returns early, processed stays false and the channel is left out of the block.
    Voice& v = slot.voice;
    v.begin = v.end = 0;
    v.audibility = 0;
    v.unit = -1;
    v.endHit = v.pauseHit = false;
    v.processed = false;
    if (slot.ending)
        return;
    v.sound = slot.sound;
    v.source = slot.dspSource;
    v.loop = (slot.mode & FMOD_LOOP_NORMAL) != 0;
    v.sourceBypass = slot.dspSource != nullptr && slot.dspSource->bypass;
    if (slot.sound != nullptr)
    {
        v.loopStart = slot.sound->loopStart;
        v.loopEnd = slot.sound->loopEnd;
    }
    // The serial makes each seek take effect once. It is handled before the pause test, so a
    // paused channel takes its new place too. A compressed sound's decoder and queue move here; a
    // stream's queue follows in MixPull when the stream's serial changes.
    if (slot.seekSerial != v.seekSerial)
    {
        v.seekSerial = slot.seekSerial;
        v.position = static_cast<int64_t>(slot.seekFrame);
        v.fraction = 0;
        v.finished = false;
        if (slot.sound != nullptr && slot.sound->kind == SoundKind::kCompressed && v.decoder != nullptr)
        {
            v.sourceDone = v.decoder->Seek(slot.seekFrame) != FMOD_OK;
            v.decodeFrame = slot.seekFrame;
            v.queueBase = v.position;
            v.queueCount = 0;
        }
    }
    if (slot.paused)
        return;
    const uint64_t start = slot.delay[FMOD_DELAYTYPE_DSPCLOCK_START];
    const uint64_t endClock = slot.delay[FMOD_DELAYTYPE_DSPCLOCK_END];
    const uint64_t pauseClock = slot.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
    // Example for B = 10240 and L = 1024: a start clock of 10340 gives begin 100, and an end clock
    // of 10500 gives stop 260. A start beyond the block gives begin = L, an empty range.
    uint32_t begin = start > B ? static_cast<uint32_t>(std::min<uint64_t>(start - B, L)) : 0;
    uint32_t stop = L;
    // Zero means no end is set. An end exactly at B + L is left to the next block, which then has
    // stop 0 and ends the channel without a sound.
    if (endClock != 0 && endClock < B + L)
    {
        stop = endClock > B ? static_cast<uint32_t>(endClock - B) : 0;
        v.endHit = true;
    }
    if (pauseClock != 0 && pauseClock < B + L)
    {
        const uint32_t p = pauseClock > B ? static_cast<uint32_t>(pauseClock - B) : 0;
        // A pause earlier than the end wins and cancels the end for this block; when both fall on
        // the same clock, the end wins.
        if (p < stop || (p == stop && !v.endHit))
        {
            stop = p;
            v.pauseHit = true;
            v.endHit = false;
        }
    }
    v.processed = true;
    // A start after the stop gives an empty range, so end - begin cannot wrap below zero.
    v.begin = std::min(begin, stop);
    v.end = stop;

    const bool positioned = (slot.mode & FMOD_3D) != 0;
    const float level = positioned ? std::clamp(slot.panLevel, 0.0f, 1.0f) : 0.0f;
    const bool fromUnit = slot.dspSource != nullptr;
    // The step is computed again only when one of its inputs has changed, which spares the
    // division and rounding for most blocks of a steady channel. A new factor in the formula must
    // be added to this test as well.
    if (!slot.stepKnown || slot.stepFrequency != slot.frequency || slot.stepLevel != level ||
        slot.stepDoppler != slot.doppler || slot.stepRate != rate || slot.stepFromUnit != fromUnit)
    {
        // The Doppler factor is blended in by the pan level: with level 0.5 and doppler 1.2 the
        // frequency is multiplied by 1.1.
        double frequency = slot.frequency * (1.0f + level * (slot.doppler - 1.0f));
        if (fromUnit)
            frequency = rate;
        // Source frames per output frame in 32.32: 22050 played at a rate of 44100 gives 0.5,
        // stored as 2147483648.
        slot.step = static_cast<int64_t>(std::llround(frequency / rate * 4294967296.0));
        slot.stepKnown = true;
        slot.stepFromUnit = fromUnit;
        slot.stepFrequency = slot.frequency;
        slot.stepLevel = level;
        slot.stepDoppler = slot.doppler;
        slot.stepRate = rate;
    }
    v.step = slot.step;
    // Sounds of other kinds than kSample stand still instead of running backwards. The slot keeps
    // its own negative step.
    if (slot.sound != nullptr && slot.sound->kind != SoundKind::kSample && v.step < 0)
        v.step = 0;

    const float volume = slot.mute ? 0.0f : slot.volume;
    const float pan = std::clamp(slot.pan, -1.0f, 1.0f);
    // The side panned away from fades while the other stays at full level: pan 0.5 gives left 0.5
    // and right 1, and the centre gives 1 on both.
    const float left2 = std::min(1.0f, 1.0f - pan), right2 = std::min(1.0f, 1.0f + pan);
    float left = left2, right = right2, other = 1.0f;
    if (positioned)
    {
        const float p3 = std::clamp(slot.pan3D, -1.0f, 1.0f);
        const float g3 = slot.gain3D;
        // Crossfade between the 2D and the 3D gains. With level 0.5, gain3D 0.4 and both pans
        // centred, left is 0.5 + 0.5 * 0.4 = 0.7.
        left = (1 - level) * left2 + level * g3 * std::min(1.0f, 1.0f - p3);
        right = (1 - level) * right2 + level * g3 * std::min(1.0f, 1.0f + p3);
        other = (1 - level) + level * g3;
    }
    v.gainLeft = left * volume;
    v.gainRight = right * volume;
    v.gainOther = other * volume;
    GroupImpl* group = slot.group != nullptr ? slot.group : s->master;
    // The route is kept until the group, the plan or the volume serial changes. A change to a
    // group's volume therefore has to raise volumeSerial, or channels would be ranked by the old
    // volume.
    if (slot.routeGroup != group || slot.routeStamp != s->mixer->stamp || slot.routeVolumes != s->volumeSerial)
    {
        const DSPImpl* mix = group->mix;
        // A mix unit that the output does not reach, or that got no buffers, is not in the plan.
        // The channel then has no unit and cannot become real, but its position still advances.
        const bool planned = mix->planStamp == s->mixer->stamp && mix->planIndex >= 0;
        slot.routeGroup = group;
        slot.routeStamp = s->mixer->stamp;
        slot.routeVolumes = s->volumeSerial;
        slot.routeUnit = planned ? mix->planIndex : -1;
        slot.routeGain = planned ? GroupGain(group) : 0.0f;
    }
    if (slot.routeUnit >= 0)
    {
        v.unit = slot.routeUnit;
        // Loudest gain times the group volumes, used for choosing real channels and not applied to
        // the sound.
        v.audibility = std::max({v.gainLeft, v.gainRight, v.gainOther}) * slot.routeGain;
    }
}
} // namespace

FMOD_RESULT PrepareVoice(SystemImpl* s, ChannelSlot& slot)
{
    Voice& v = slot.voice;
    // Overwrites the voice without freeing anything, so whatever it owned must have been released
    // before.
    v = Voice();
    SoundImpl* snd = slot.sound;
    // These kinds are read straight from the sound's memory by MixSample and need neither queue
    // nor decoder.
    if (snd == nullptr || snd->kind == SoundKind::kSample || snd->kind == SoundKind::kBank)
        return FMOD_OK;
    v.queue = detail::AllocateArray<float>(size_t(kQueueFrames) * snd->channels, FMOD_MEMORY_STREAM_DECODE);
    if (v.queue == nullptr)
        return FMOD_ERR_MEMORY;
    v.queueCapacity = kQueueFrames;
    if (snd->kind == SoundKind::kCompressed)
    {
        detail::ByteSource* source = detail::NewMemorySource(snd->encoded, snd->encodedSize);
        if (source == nullptr)
            return FMOD_ERR_MEMORY;
        const FMOD_RESULT r = detail::OpenVorbisDecoder(source, &v.decoder);
        if (r != FMOD_OK)
        {
            ReleaseVoice(v);
            return r;
        }
        return FMOD_OK;
    }
    StreamState& st = *snd->stream;
    bool restart;
    {
        std::lock_guard<std::mutex> lock(st.lock);
        v.streamSerial = st.serial;
        v.position = v.queueBase = static_cast<int64_t>(st.serialFrame);
        // A stream that has been read from, stands at another frame or has a seek waiting cannot
        // start this channel from the beginning, so a seek to frame 0 is asked for. An untouched
        // stream keeps its buffered frames and can play at once.
        restart = st.consumed || st.serialFrame != 0 || st.seekPending;
    }
    (void)s;
    if (restart)
        RequestStreamSeek(snd, 0);
    return FMOD_OK;
}

void SystemImpl::MixBlock(float* out)
{
    // Held for the whole block, so two callers cannot mix at the same time. The state lock is
    // taken inside it, twice, and is free while the audio is computed.
    std::lock_guard<std::mutex> mixing(mixLock);
    const std::thread::id previous = mixingThread.exchange(std::this_thread::get_id());
    Mixer& m = *mixer;
    // The settings are read once here, so a change made during the block takes effect in the next
    // one.
    const uint32_t L = blockLength.load();
    const int C = outputChannels.load();
    const int rate = sampleRate.load();
    const bool interp = resampler.load() != FMOD_DSP_RESAMPLER_NOINTERP;
    const size_t floats = size_t(L) * C;
    const uint64_t B = dspClock.load();

    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        if (m.floats != floats)
        {
            detail::Release(m.zeros, FMOD_MEMORY_DSP_BUFFER);
            detail::Release(m.scratch, FMOD_MEMORY_DSP_BUFFER);
            m.zeros = detail::AllocateArray<float>(floats, FMOD_MEMORY_DSP_BUFFER);
            m.scratch = detail::AllocateArray<float>(floats, FMOD_MEMORY_DSP_BUFFER);
            m.floats = floats;
            // A new size has to rebuild the plan even if the graph is the same, since it is Visit
            // that resizes the units' buffers.
            graphDirty = true;
        }
        CleanDeadSlots();
        if (graphDirty)
        {
            BuildPlan(this, floats);
            graphDirty = false;
        }
        m.processed.clear();
        m.candidates.clear();
        for (int a : activeSlots)
        {
            ChannelSlot& slot = slots[a];
            if (slot.state != ChannelSlot::kActive)
                continue;
            PrepareBlock(this, slot, B, L, rate);
            if (!slot.voice.processed)
                continue;
            // BuildPlan makes buffers just for units reached from the output, so a unit played as
            // a channel's sound gets its own here.
            if (slot.dspSource != nullptr && !EnsureBuffers(slot.dspSource, floats))
                slot.voice.unit = -1;
            m.processed.push_back(a);
            slot.voice.real = false;
            // Silent, unrouted and empty channels never compete, so they take no software channel
            // from one that can be heard.
            if (slot.voice.end > slot.voice.begin && slot.voice.unit >= 0 && slot.voice.audibility > 0)
                m.candidates.push_back({slot.priority, slot.voice.audibility, a});
        }
        // The most important first: lower priority value, then louder, then older slot.
        const size_t realCount = std::min<size_t>(m.candidates.size(), size_t(softwareChannels));
        auto before = [](const Mixer::Candidate& x, const Mixer::Candidate& y) {
            if (x.priority != y.priority)
                return x.priority < y.priority;
            if (x.audibility != y.audibility)
                return x.audibility > y.audibility;
            return x.index < y.index;
        };
        // A partition is enough: the mix needs to know which channels come first, not their full
        // order, and that is cheaper than a sort.
        if (realCount < m.candidates.size())
            std::nth_element(m.candidates.begin(), m.candidates.begin() + realCount, m.candidates.end(), before);
        // Only what a real channel or a running unit reaches is walked: the
        // rest of the graph is silence and costs nothing.
        ++m.block;
        m.walk.clear();
        m.byUnit.clear();
        for (size_t i = 0; i < realCount; ++i)
        {
            ChannelSlot& slot = slots[m.candidates[i].index];
            slot.voice.real = true;
            // Unit in the high word and rank in the low word, so a plain integer sort groups the
            // channels by unit and keeps the rank order within each.
            m.byUnit.push_back(uint64_t(slot.voice.unit) << 32 | i);
        }
        for (uint32_t k : m.running)
            MarkAudible(m, k);
        // Real channels by unit, in the order they were chosen.
        std::sort(m.byUnit.begin(), m.byUnit.end());
        m.voices.clear();
        for (size_t i = 0; i < m.byUnit.size(); ++i)
        {
            const uint32_t k = static_cast<uint32_t>(m.byUnit[i] >> 32);
            MarkAudible(m, k);
            Mixer::Entry& e = m.plan[k];
            // An empty range means this is the unit's first voice. Keys for units 2, 2 and 5 give
            // entry 2 the range 0 to 2 and entry 5 the range 2 to 3, ends not included.
            if (e.voiceFirst == e.voiceEnd)
                e.voiceFirst = e.voiceEnd = static_cast<int>(i);
            ++e.voiceEnd;
            // The cast keeps the low word of the key, which is the rank in candidates.
            m.voices.push_back(m.candidates[static_cast<uint32_t>(m.byUnit[i])].index);
        }
        // Marking adds entries in any order. Plan indices grow from inputs to consumers, so
        // sorting them ensures that an entry's inputs are finished before it runs.
        std::sort(m.walk.begin(), m.walk.end());
        for (uint32_t k : m.walk)
        {
            Mixer::Entry& e = m.plan[k];
            // Copied while the lock is held; ForwardTarget looks ahead at entries not yet run and
            // must see the same values they will use later.
            e.gain = e.unit->kind == UnitKind::kGroupHead ? e.unit->group->volume : 1.0f;
            e.bypass = e.unit->bypass;
        }
    }

    // Virtual channels keep their place in time (first, while their slots
    // are still in the cache: the walk reads none of them).
    for (int index : m.processed)
    {
        Voice& v = slots[index].voice;
        // A virtual channel that plays a unit is passed over: its read is not called, so the
        // unit's state waits until the channel is real again.
        if (v.real || v.source != nullptr)
            continue;
        if (v.sound->kind == SoundKind::kSample || v.sound->kind == SoundKind::kBank)
            MixSample(v, nullptr, C, interp);
        else
            MixPull(v, nullptr, C, interp);
    }

    // The audible part of the plan, leaves first; an entry not walked this
    // block gives silence.
    auto resultOf = [&m](uint32_t k) {
        // An entry not walked this block still holds an old result pointer, so the block number
        // decides whether it may be used.
        const Mixer::Entry& e = m.plan[k];
        return e.audible == m.block ? e.result : m.zeros;
    };
    for (uint32_t k : m.walk)
    {
        Mixer::Entry& e = m.plan[k];
        DSPImpl* unit = e.unit;
        const float* in;
        if (e.inputCount == 0)
            in = m.zeros;
        else if (e.eager)
            in = e.filled == m.block ? unit->sum : m.zeros;
        else if (e.inputCount == 1)
            in = resultOf(m.planInputs[e.firstInput]);
        else
        {
            // Silent inputs (a group whose channels are all virtual or idle)
            // add nothing: most groups of a busy scene are silent.
            const float* first = nullptr;
            bool summed = false;
            for (uint32_t i = 0; i < e.inputCount; ++i)
            {
                const float* other = resultOf(m.planInputs[e.firstInput + i]);
                if (other == m.zeros)
                    continue;
                if (first == nullptr)
                {
                    first = other;
                    continue;
                }
                // The sum begins with the second sounding input. With just one, its pointer is
                // handed on and no samples are copied.
                if (!summed)
                {
                    // Summed in this unit's own buffer, because the first input's buffer may also
                    // feed other units.
                    std::memcpy(unit->sum, first, sizeof(float) * floats);
                    summed = true;
                }
                AddInto(unit->sum, other, floats);
            }
            in = summed ? unit->sum : first != nullptr ? first : m.zeros;
        }
        switch (unit->kind)
        {
            case UnitKind::kGroupHead:
                // Silence scaled stays silence, and stays known as such.
                if (e.gain == 1.0f || in == m.zeros)
                    e.result = in;
                else
                {
                    for (size_t j = 0; j < floats; ++j)
                        unit->buffer[j] = in[j] * e.gain;
                    e.result = unit->buffer;
                }
                break;
            case UnitKind::kGroupMix:
            {
                const int first = e.voiceFirst, last = e.voiceEnd;
                if (first == last)
                {
                    e.result = in;
                    break;
                }
                // Mixing straight into a sum further on is possible only when the group has no
                // input signal of its own to carry along.
                const int target = in == m.zeros ? ForwardTarget(m, k, last - first == 1) : -1;
                float* mix = unit->buffer;
                if (target >= 0)
                {
                    Mixer::Entry& sum = m.plan[target];
                    mix = sum.unit->sum;
                    if (sum.filled != m.block)
                    {
                        // The first to use the sum this block clears it and marks it filled, so
                        // that AddToSum adds later inputs instead of copying over these voices.
                        std::memset(mix, 0, sizeof(float) * floats);
                        sum.filled = m.block;
                    }
                }
                else
                    std::memcpy(mix, in, sizeof(float) * floats);
                for (int i = first; i < last; ++i)
                {
                    Voice& v = slots[m.voices[i]].voice;
                    if (v.source != nullptr)
                        MixSourceUnit(this, v, mix, C, L);
                    else if (v.sound->kind == SoundKind::kSample || v.sound->kind == SoundKind::kBank)
                        MixSample(v, mix, C, interp);
                    else
                        MixPull(v, mix, C, interp);
                }
                e.result = mix;
                break;
            }
            case UnitKind::kUser:
                if (e.bypass || unit->description.read == nullptr)
                    e.result = in;
                else
                {
                    float* input = const_cast<float*>(in);
                    // The read gets a writable pointer, so it is given a cleared private buffer in
                    // place of the shared zeros. A callback writing to its input would otherwise
                    // put sound into every silent path.
                    if (in == m.zeros)
                    {
                        std::memset(unit->sum, 0, sizeof(float) * floats);
                        input = unit->sum;
                    }
                    unit->description.read(&unit->state, input, unit->buffer, L, C, C);
                    e.result = unit->buffer;
                }
                break;
            default:
                e.result = in;
        }
        if (e.outputCount == 1)
        {
            // An entry with one output delivers its result as soon as it is done. Silence is
            // skipped, so a sum that nothing reached stays unfilled and is read as zeros.
            Mixer::Entry& out = m.plan[m.planOutputs[e.firstOutput]];
            // A mix forwarded into this sum is in it already.
            if (out.eager && e.result != m.zeros && e.result != out.unit->sum)
                AddToSum(m, out, e.result, floats);
        }
    }

    // Visit appends a unit after its inputs, which puts the output unit it began with at the end
    // of the plan.
    const float* result = m.plan.empty() ? m.zeros : resultOf(static_cast<uint32_t>(m.plan.size() - 1));
    if (out != nullptr)
        std::memcpy(out, result, sizeof(float) * floats);
    if (output != nullptr)
        output->Consume(result, L, C);

    {
        std::lock_guard<std::recursive_mutex> lock(stateLock);
        for (int index : m.processed)
        {
            ChannelSlot& slot = slots[index];
            Voice& v = slot.voice;
            // A sound that ran backwards past its start would have a negative position, which the
            // unsigned published value cannot hold.
            int64_t position = v.position < 0 ? 0 : v.position;
            const SoundImpl* snd = v.sound;
            // Queued sounds count on through their loops, so the position is folded back: with the
            // loop 0 to 999, 2500 is published as 500. MixSample wraps its own position as it
            // plays.
            if (snd != nullptr && snd->kind != SoundKind::kSample && v.loop && position > int64_t(v.loopEnd) &&
                v.loopEnd >= v.loopStart)
                position = v.loopStart + (position - v.loopStart) % (int64_t(v.loopEnd) - v.loopStart + 1);
            slot.publishedPosition = static_cast<uint64_t>(position);
            slot.publishedReal = v.real;
            slot.publishedSeekSerial = v.seekSerial;
            // The state may have changed while the lock was free; such a slot gets its position
            // published but is not ended or paused here.
            if (slot.state != ChannelSlot::kActive)
                continue;
            if (v.finished || v.endHit)
                slot.state = ChannelSlot::kEnded;
            else if (v.pauseHit)
            {
                slot.paused = true;
                // Cleared because the clock now lies in the past; left in place, it would pause
                // the channel again in the first block after it resumes.
                slot.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
            }
        }
    }
    // Stored after the slots are published, so whoever sees the new clock value with an acquiring
    // load also sees what was written for this block.
    dspClock.store(B + L, std::memory_order_release);
    blocksMixed.fetch_add(1);
    // Puts back the value found at the start instead of clearing it.
    mixingThread.store(previous);
    if (!MixesOnCaller())
        streamWake.notify_one();
}
} // namespace FMOD
