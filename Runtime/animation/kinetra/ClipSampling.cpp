/*
 * Evaluates a clip's streamed, dense and constant curves at a time, either all into one row of
 * values or one curve by its number, and spreads such values into a human pose. Streamed curves
 * depend on a cache that remembers the current segment of each curve and how far the stream has
 * been read. Moving forward in time continues from there, while moving back replays the stream
 * from its start. A cache therefore belongs with one clip, and sampling changes it even when a
 * single curve is read.
 */
#include "Runtime/animation/kinetra/ClipSampling.h"

#include <cmath>
#include <cstring>

namespace kinetra
{
namespace
{
float WordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

float Evaluate(const StreamedClipKey& key, float x)
{
    // Segment time counts from the key's own frame: a key at 1 with c2 = 2, c3 = 5 and the rest 0
    // gives 2 * 0.5 + 5 = 6 at x = 1.5.
    const float t = x - key.time;
    return ((key.c0 * t + key.c1) * t + key.c2) * t + key.c3;
}

// Applies every frame at or before x. The stream's length bounds every read:
// a stream without a final frame above x simply ends, a key of a curve the
// cache does not hold is passed over, a frame cut short is not applied.
void Seek(const StreamedClip& streamed, StreamedClipCache& cache, float x)
{
    // The cached segments already belong to this time, which makes repeated single-curve reads
    // cheap.
    if (x == cache.m_Time)
        return;
    StreamedClipKey* keys = cache.m_Keys.Get();
    // Frames can only be applied forward, since each key overwrites its curve's previous segment;
    // going back means replaying from the first frame.
    if (x < cache.m_Time)
    {
        // Restarting clears the segments too: a curve whose first key lies
        // after x must read 0 again, not the segment a later seek found.
        cache.m_Time = -INFINITY;
        cache.m_ReadOffset = 0;
        for (uint32_t i = 0; i < cache.m_CurveCount; ++i)
            keys[i] = StreamedClipKey();
    }
    const uint32_t* words = streamed.data.Get();
    const uint64_t size = words ? streamed.dataSize : 0;
    // The cache keeps the offset in bytes, and the loop counts in 32-bit words.
    uint64_t at = cache.m_ReadOffset / 4;
    // The first test keeps the unsigned subtraction from wrapping when the offset lies past the
    // end of the stream.
    while (at <= size && size - at >= kStreamFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(words[at]);
        // Stopping leaves the offset on this frame, so the next forward seek tests it again. A NaN
        // time compares false with x and needs its own test.
        if (x < frameTime || frameTime != frameTime)
            break;
        const uint64_t count = words[at + 1];
        // Dividing the remaining words avoids multiplying an unchecked count. With 12 words left,
        // 10 follow the header and hold 2 keys, so a count of 3 stops here.
        if (count > (size - at - kStreamFrameHeaderWords) / kStreamKeyWords)
            break;
        const uint32_t* key = words + at + kStreamFrameHeaderWords;
        for (uint64_t k = 0; k < count; ++k, key += kStreamKeyWords)
        {
            const uint32_t curve = key[0];
            if (curve >= cache.m_CurveCount)
                continue;
            // The frame's time is stored with the coefficients because Evaluate measures from it.
            // Curves without a key in this frame keep their earlier segment.
            keys[curve] = StreamedClipKey{frameTime, WordAsFloat(key[1]), WordAsFloat(key[2]), WordAsFloat(key[3]),
                                          WordAsFloat(key[4])};
        }
        // A frame with 2 keys takes 2 + 2 * 5 = 12 words, which moves the byte offset by 48.
        at += kStreamFrameHeaderWords + count * kStreamKeyWords;
    }
    cache.m_Time = x;
    cache.m_ReadOffset = static_cast<uint32_t>(at * 4);
}

// The streamed curves the cache and the clip both know.
uint32_t StreamedCount(const Clip& clip, const StreamedClipCache& cache)
{
    const uint32_t s = clip.m_StreamedClip.curveCount;
    return s < cache.m_CurveCount ? s : cache.m_CurveCount;
}

// Two rows of dense samples and the blend factor from a to b. Both pointers are set or both are
// null, so testing a is enough.
struct DensePair
{
    const float* a = nullptr;
    const float* b = nullptr;
    float f = 0;
};

// The frames around x; null rows when the samples cannot hold a frame.
DensePair DenseFrames(const DenseClip& dense, float x)
{
    DensePair pair;
    const int32_t frames = dense.m_FrameCount;
    const uint32_t curves = dense.m_CurveCount;
    if (frames <= 0 || dense.m_SampleArray.IsNull() ||
        uint64_t(dense.m_SampleArraySize) < uint64_t(frames) * curves)
        return pair;
    // At 30 samples per second from time 0, x = 0.05 gives F = 1.5: rows 1 and 2, blended by 0.5.
    float F = (x - dense.m_BeginTime) * dense.m_SampleRate;
    if (F != F)
        F = 0;
    double whole;
    pair.f = static_cast<float>(std::modf(double(F), &whole));
    // Clamped before the conversion: a far time is the first or last frame.
    if (whole < -1.0)
        whole = -1.0;
    if (whole > double(frames))
        whole = double(frames);
    const int32_t n = static_cast<int32_t>(whole);
    int32_t low = n < 0 ? 0 : n;
    if (low > frames - 1)
        low = frames - 1;
    // Past the end both rows become the last one, so the fraction has no effect: with 3 frames and
    // F = 2.5, low is 2 and high drops from 3 to 2.
    int32_t high = n + 1 <= 0 ? 0 : n + 1;
    if (high > frames - 1)
        high = frames - 1;
    const float* samples = dense.m_SampleArray.Get();
    // The 64-bit product keeps the row offset from wrapping in large clips.
    pair.a = samples + uint64_t(low) * curves;
    pair.b = samples + uint64_t(high) * curves;
    return pair;
}
} // namespace

StreamedClipCache* CreateStreamedClipCache(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    StreamedClipCache* cache = memory::New<StreamedClipCache>(allocator);
    if (cache == nullptr)
        return nullptr;
    memory::AllocateArray(allocator, cache->m_CurveCount, cache->m_Keys, clip.m_StreamedClip.curveCount);
    // Minus infinity lies before every finite time, so the first seek runs forward from the start
    // of the stream.
    cache->m_Time = -INFINITY;
    cache->m_ReadOffset = 0;
    const uint64_t used = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    // What the caller's total leaves after streamed and dense curves: a total of 10 with 4 and 3
    // of them leaves 3 constants. A total of 7 or less leaves none, and SampleClip then copies no
    // constants.
    cache->m_ConstantCount = totalCurveCount > used ? static_cast<uint32_t>(totalCurveCount - used) : 0;
    return cache;
}

void DestroyStreamedClipCache(StreamedClipCache* cache, memory::Allocator& allocator)
{
    if (cache == nullptr)
        return;
    // The array goes first because its pointer lives inside the cache object.
    memory::DeallocateArray(allocator, cache->m_Keys);
    memory::Delete(allocator, cache);
}

ClipValues* CreateClipValues(const Clip& clip, memory::Allocator& allocator)
{
    ClipValues* values = memory::New<ClipValues>(allocator);
    if (values == nullptr)
        return nullptr;
    // The row has room for all three curve forms, in the order SampleClip writes them.
    memory::AllocateArray(allocator, values->m_Count, values->m_Values, ClipCurveCount(clip));
    return values;
}

void DestroyClipValues(ClipValues* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    memory::DeallocateArray(allocator, values->m_Values);
    memory::Delete(allocator, values);
}

void SampleClip(const Clip& clip, float time, StreamedClipCache& cache, ClipValues& values)
{
    float* row = values.m_Values.Get();
    // A missing row counts as length 0, which reduces each section's write count to 0. Row entries
    // that no section reaches keep their old contents.
    const uint64_t rowCount = row ? values.m_Count : 0;
    const uint32_t S = clip.m_StreamedClip.curveCount;
    if (S > 0)
    {
        Seek(clip.m_StreamedClip, cache, time);
        const StreamedClipKey* keys = cache.m_Keys.Get();
        uint32_t n = StreamedCount(clip, cache);
        if (n > rowCount)
            n = static_cast<uint32_t>(rowCount);
        uint32_t i = 0;
        // Whole blocks of four, then the rest singly: with n = 6 the block covers 0 to 3 and the
        // next loop 4 and 5.
        for (; i + 4 <= n; i += 4)
        {
            const float v0 = Evaluate(keys[i], time);
            const float v1 = Evaluate(keys[i + 1], time);
            const float v2 = Evaluate(keys[i + 2], time);
            const float v3 = Evaluate(keys[i + 3], time);
            row[i] = v0;
            row[i + 1] = v1;
            row[i + 2] = v2;
            row[i + 3] = v3;
        }
        for (; i < n; ++i)
            row[i] = Evaluate(keys[i], time);
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount > 0)
    {
        const DensePair pair = DenseFrames(dense, time);
        uint64_t d = dense.m_CurveCount;
        // Cuts the dense part to the space left: 4 streamed and 3 dense curves in a row of 6 write
        // 2 dense values.
        if (uint64_t(S) + d > rowCount)
            d = rowCount > S ? rowCount - S : 0;
        float* out = row + S;
        if (pair.a)
        {
            const float* a = pair.a;
            const float* b = pair.b;
            const float f = pair.f;
            for (uint64_t j = 0; j < d; ++j)
                out[j] = a[j] + f * (b[j] - a[j]);
        }
        else
        {
            // Unusable samples write zeros, so the row does not keep values from an earlier
            // sampling.
            for (uint64_t j = 0; j < d; ++j)
                out[j] = 0.0f;
        }
    }
    if (cache.m_ConstantCount > 0)
    {
        // Constants start after the clip's full streamed and dense counts, even if those sections
        // were cut short, so value numbers stay fixed.
        const uint64_t first = uint64_t(S) + dense.m_CurveCount;
        uint64_t c = cache.m_ConstantCount;
        if (c > clip.m_ConstantClip.dataSize)
            c = clip.m_ConstantClip.dataSize;
        if (first + c > rowCount)
            c = rowCount > first ? rowCount - first : 0;
        // memcpy needs valid pointers even for zero bytes, hence the test.
        if (c > 0)
            std::memcpy(row + first, clip.m_ConstantClip.data.Get(), c * sizeof(float));
    }
}

float SampleClipCurve(const Clip& clip, float time, StreamedClipCache& cache, uint32_t curve)
{
    const uint32_t S = clip.m_StreamedClip.curveCount;
    if (curve < S)
    {
        // Seeking updates every cached curve, not just this one, so reading several curves at one
        // time is cheaper than alternating between times.
        Seek(clip.m_StreamedClip, cache, time);
        return curve < cache.m_CurveCount ? Evaluate(cache.m_Keys[curve], time) : 0.0f;
    }
    // Subtracting each section's size turns the curve number into an index within the next
    // section. With 4 streamed and 3 dense curves, curve 5 is dense curve 1 and curve 8 is
    // constant 1.
    const uint64_t j = uint64_t(curve) - S;
    const DenseClip& dense = clip.m_DenseClip;
    if (j < dense.m_CurveCount)
    {
        const DensePair pair = DenseFrames(dense, time);
        return pair.a ? pair.a[j] + (pair.b[j] - pair.a[j]) * pair.f : 0.0f;
    }
    const uint64_t c = j - dense.m_CurveCount;
    return c < clip.m_ConstantClip.dataSize ? clip.m_ConstantClip.data[static_cast<uint32_t>(c)] : 0.0f;
}

namespace
{
// The callable gets a value index and a default, and must itself reject -1 and out-of-range
// indices, because nothing is tested here.
template <class Read>
void FillHumanPose(const ClipMuscleConstant& constant, const Read& read, HumanPose& pose)
{
    const int32_t* index = constant.m_IndexArray;
    auto value = [&](int32_t entry, float otherwise) { return read(index[entry], otherwise); };
    auto position = [&](int32_t first) { return float4(value(first, 0), value(first + 1, 0), value(first + 2, 0), 0); };
    auto rotation = [&](int32_t first) {
        return QuatNormalize(float4(value(first, 0), value(first + 1, 0), value(first + 2, 0), value(first + 3, 1)));
    };
    pose.m_RootX.t = position(kMuscleCurveRoot);
    pose.m_RootX.q = rotation(kMuscleCurveRoot + 3);
    pose.m_RootX.s = float4(1, 1, 1, 1);
    for (int32_t g = 0; g < int32_t(human::kGoalCount); ++g)
    {
        // Each goal takes seven entries, three for position and four for rotation, so goal 2
        // starts 14 entries after the first.
        pose.m_GoalArray[g].m_X.t = position(kMuscleCurveGoals + 7 * g);
        pose.m_GoalArray[g].m_X.q = rotation(kMuscleCurveGoals + 7 * g + 3);
    }
    for (int32_t m = 0; m < int32_t(human::kMuscleCount); ++m)
        pose.m_DoFArray[m] = value(kMuscleCurveMuscles + m, 0);
    for (int32_t m = 0; m < int32_t(human::kHandMuscleCount); ++m)
    {
        pose.m_LeftHandPose.m_DoFArray[m] = value(kMuscleCurveLeftFingers + m, 0);
        pose.m_RightHandPose.m_DoFArray[m] = value(kMuscleCurveRightFingers + m, 0);
    }
    for (int32_t k = 0; k < int32_t(human::kTDoFBoneCount); ++k)
        pose.m_TDoFArray[k] = position(kMuscleCurveTDoF + 3 * k);
}
} // namespace

void ReadHumanPose(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, HumanPose& pose)
{
    FillHumanPose(
        constant,
        [&](int32_t i, float otherwise) {
            // An unmapped curve and a row too short for its index are treated alike: both give the
            // default, which is 1 for a rotation's w and 0 elsewhere.
            return (values && i >= 0 && uint32_t(i) < valueCount) ? values[i] : otherwise;
        },
        pose);
}

void ReadHumanPoseStart(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // A null array counts as empty, so the lambda never dereferences it.
    const uint32_t count = deltas ? constant.m_ValueArrayDeltaCount : 0;
    FillHumanPose(
        constant,
        [&](int32_t i, float otherwise) { return (i >= 0 && uint32_t(i) < count) ? deltas[i].m_Start : otherwise; },
        pose);
}
} // namespace kinetra
