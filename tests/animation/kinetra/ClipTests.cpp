// Clip curves, the clip constant's blob and clip sampling, checked against a
// plain reference: a linear search for the key before the time and the
// Hermite formula between two keys.
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace kinetra;
using namespace kinetra_test;
using databuild::CurveKey;

namespace
{
// Expects keys in ascending time order. A curve reads 0 before its first key and holds the last
// key's value from that key on.
float ReferenceHermite(const std::vector<CurveKey>& keys, float x)
{
    if (keys.empty() || x < keys[0].time)
        return 0;
    size_t i = 0;
    // The comparison includes equality, so a time exactly on a key belongs to the segment that
    // starts there. It also means the next key is later than x, so dt below is above zero.
    while (i + 1 < keys.size() && keys[i + 1].time <= x)
        ++i;
    if (i + 1 == keys.size())
        return keys[i].value;
    const float dt = keys[i + 1].time - keys[i].time;
    const float u = (x - keys[i].time) / dt;
    const float u2 = u * u, u3 = u2 * u;
    // Slopes are per second while u runs from 0 to 1, hence the factor dt. For keys (0, 0) and (1,
    // 2) with slopes 2, x = 0.5 gives 0.125 * 2 + 0.5 * 2 - 0.125 * 2 = 1.
    return (2 * u3 - 3 * u2 + 1) * keys[i].value + (u3 - 2 * u2 + u) * keys[i].outSlope * dt +
           (-2 * u3 + 3 * u2) * keys[i + 1].value + (u3 - u2) * keys[i + 1].inSlope * dt;
}

// Samples lie frame by frame, curveCount values to a frame. Truncating towards zero instead of
// flooring matters below beginTime: F = -0.5 gives n = 0 and f = -0.5, so the line through frames
// 0 and 1 is extended backwards. At F = -1 the fraction is 0 and frame 0 is returned unchanged.
float ReferenceDense(const databuild::DenseCurves& d, uint32_t curve, float x)
{
    const int frames = int(d.samples.size() / d.curveCount);
    const float F = (x - d.beginTime) * d.sampleRate;
    const int n = int(std::trunc(F));
    const float f = F - std::trunc(F);
    const int lo = std::clamp(n, 0, frames - 1), hi = std::clamp(n + 1 <= 0 ? 0 : n + 1, 0, frames - 1);
    const float a = d.samples[size_t(lo) * d.curveCount + curve], b = d.samples[size_t(hi) * d.curveCount + curve];
    return a + f * (b - a);
}

// Curves get 2 to 6 keys, depending on their number. Gaps are at least 0.05, so key times strictly
// ascend, and the last key falls no later than 2.4.
std::vector<std::vector<CurveKey>> SampleCurves(uint32_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-2, 2), gap(0.05f, 0.4f);
    std::vector<std::vector<CurveKey>> curves(count);
    for (uint32_t c = 0; c < count; ++c)
    {
        float t = c % 3 == 0 ? 0.0f : gap(rng); // some curves start late
        const int keys = 2 + int(c % 5);
        for (int k = 0; k < keys; ++k, t += gap(rng))
            curves[c].push_back(CurveKey{t, value(rng), value(rng), value(rng)});
    }
    return curves;
}

// Six frames from 0.2 to 0.7 seconds. Each value names its own place, 21 being frame 2 of curve 1,
// so a mixed-up row or column shows in the result.
databuild::DenseCurves SampleDense()
{
    databuild::DenseCurves d;
    d.curveCount = 3;
    d.sampleRate = 10;
    d.beginTime = 0.2f;
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 3; ++c)
            d.samples.push_back(float(f * 10 + c));
    return d;
}

// Creates the cache and the value row for one clip and returns both to the same allocator. It
// keeps references to clip and allocator, so these must outlive it.
struct Sampler
{
    Sampler(const Clip& c, memory::Allocator& a) : clip(c), allocator(a)
    {
        cache = CreateStreamedClipCache(clip, ClipCurveCount(clip), allocator);
        values = CreateClipValues(clip, allocator);
    }
    ~Sampler()
    {
        DestroyClipValues(values, allocator);
        DestroyStreamedClipCache(cache, allocator);
    }
    // The returned row belongs to values and is overwritten by the next call. The cache also
    // carries its position from call to call, so the order of the times is part of what a test
    // exercises.
    const float* Sample(float t)
    {
        SampleClip(clip, t, *cache, *values);
        return values->m_Values.Get();
    }
    const Clip& clip;
    memory::Allocator& allocator;
    StreamedClipCache* cache = nullptr;
    ClipValues* values = nullptr;
};
} // namespace

TEST(KinetraClipSampling, EveryCurveKindMatchesThePlainReferenceAtKeysAndBetween)
{
    memory::ChainedAllocator arena(4096);
    const auto curves = SampleCurves(9, 7);
    const auto dense = SampleDense();
    const std::vector<float> constants = {4.5f, -1};
    Clip* clip = databuild::BuildClip(curves, dense, constants, arena);
    ASSERT_TRUE(CheckConstant(*clip));
    // Nine streamed, three dense and two constant curves. The row keeps that order: 0 to 8, 9 to
    // 11, then 12 and 13.
    ASSERT_EQ(ClipCurveCount(*clip), 14u);
    Sampler s(*clip, arena);

    std::vector<float> times;
    // The exact key times are included because a segment changes there, so a wrong comparison in
    // the seek would pick the neighbouring segment.
    for (const auto& c : curves)
        for (const CurveKey& k : c)
            times.push_back(k.time);
    std::mt19937 rng(3);
    // The range reaches below time 0 and past the last key of every curve, covering both ends as
    // well as the middle.
    std::uniform_real_distribution<float> any(-0.3f, 3.0f);
    for (int i = 0; i < 200; ++i)
        times.push_back(any(rng));
    std::vector<float> forward = times;
    std::sort(forward.begin(), forward.end());
    // In ascending order (forward seeks), then shuffled (backward ones too).
    for (const std::vector<float>* order : {&forward, &times})
        for (float t : *order)
        {
            const float* row = s.Sample(t);
            for (uint32_t c = 0; c < curves.size(); ++c)
                ASSERT_NEAR(row[c], ReferenceHermite(curves[c], t), 2e-4f) << "curve " << c << " at " << t;
            for (uint32_t c = 0; c < 3; ++c)
                ASSERT_NEAR(row[9 + c], ReferenceDense(dense, c, t), 1e-4f) << "dense " << c << " at " << t;
            EXPECT_EQ(row[12], 4.5f);
            EXPECT_EQ(row[13], -1.0f);
            // Reading a single curve must agree bit for bit with the whole row at the same time,
            // through the same cache.
            for (uint32_t c = 0; c < 14; ++c)
                EXPECT_EQ(SampleClipCurve(*clip, t, *s.cache, c), row[c]) << c;
        }
    EXPECT_EQ(SampleClipCurve(*clip, 0.5f, *s.cache, 14), 0.0f) << "an index outside the clip";
}

TEST(KinetraClipSampling, SeekingBackRestartsEveryCurveIncludingThoseThatStartLater)
{
    memory::ChainedAllocator arena(4096);
    // Curve 1 has its first key at 1.5, between the two times sampled below. Its constant 7 makes
    // a value left over from the later time easy to tell from the expected 0.
    const std::vector<std::vector<CurveKey>> curves = {{{0, 1, 0, 0}, {3, 1, 0, 0}}, {{1.5f, 7, 0, 0}, {3, 7, 0, 0}}};
    Clip* clip = databuild::BuildClip(curves, {}, {}, arena);
    Sampler s(*clip, arena);
    EXPECT_FLOAT_EQ(s.Sample(2.0f)[1], 7.0f);
    // Going from 2.0 back to 1.0 crosses no key of curve 1 that could overwrite its cached one, so
    // the restart itself has to clear it.
    const float* back = s.Sample(1.0f);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[1], 0.0f) << "before its first key a curve reads 0, also after a later seek";
}

TEST(KinetraClipSampling, DenseFramesClampAndExtrapolateBelowTheFirst)
{
    memory::ChainedAllocator arena(4096);
    databuild::DenseCurves d;
    d.curveCount = 1;
    d.sampleRate = 1;
    d.samples = {10, 20, 40};
    Clip* clip = databuild::BuildClip({}, d, {}, arena);
    Sampler s(*clip, arena);
    // One frame per second, so time equals frame number: 1.5 lies between 20 and 40 and gives 30.
    // At -0.5 the line through 10 and 20 gives 5, but at -1 and -7 both neighbours clamp to frame
    // 0 and the result is 10. Past the last frame it stays at 40.
    const struct
    {
        float time, expected;
    } cases[] = {{0, 10}, {0.5f, 15}, {1.5f, 30}, {2, 40}, {9, 40}, {-0.5f, 5}, {-1, 10}, {-7, 10}, {1e30f, 40}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(s.Sample(c.time)[0], c.expected) << c.time;
    EXPECT_TRUE(s.cache->m_Keys.IsNull()) << "no streamed curves: the cache holds nothing";
}

TEST(KinetraClipSampling, ADamagedStreamIsRefusedAndSamplingItStaysInside)
{
    memory::ChainedAllocator arena(4096);
    const auto curves = SampleCurves(3, 1);
    // Each entry edits the raw stream words. A frame starts with its time in word 0 and its key
    // count in word 1; word 2 is the curve index of the first key. With three curves, 3 is the
    // first index out of range.
    struct Damage
    {
        const char* name;
        void (*apply)(std::vector<uint32_t>&);
    } damages[] = {
        {"key of a curve past the count", [](std::vector<uint32_t>& w) { w[2] = 3; }},
        {"key count past the end", [](std::vector<uint32_t>& w) { w[1] = 0x40000000u; }},
        {"frame cut short", [](std::vector<uint32_t>& w) { w.resize(w.size() - 3); }},
        {"no final frame", [](std::vector<uint32_t>& w) { w.resize(w.size() - 2); }},
        {"times descend", [](std::vector<uint32_t>& w) {
             // The word holds the bits of a float, so the time is copied bytewise. 50 is later
             // than any key in these curves, which puts the first frame after its successors.
             const float late = 50;
             std::memcpy(&w[0], &late, 4);
         }},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        Clip* clip = databuild::BuildClip(curves, {}, {}, arena);
        std::vector<uint32_t> words(clip->m_StreamedClip.data.Get(),
                                    clip->m_StreamedClip.data.Get() + clip->m_StreamedClip.dataSize);
        d.apply(words);
        // An exact-size copy so that a read past the end is a sanitizer error.
        uint32_t* exact = new uint32_t[words.size()];
        std::copy(words.begin(), words.end(), exact);
        clip->m_StreamedClip.data.Set(exact);
        clip->m_StreamedClip.dataSize = uint32_t(words.size());
        // The case without a final frame makes no claim about CheckConstant; for it only the
        // sampling below is checked.
        if (std::strcmp(d.name, "no final frame") != 0)
        {
            EXPECT_FALSE(CheckConstant(*clip));
        }
        Sampler s(*clip, arena);
        // The times go forward, far past the end, back again, and then to infinity, so the seek
        // has to run through the damaged part and also restart on it. Values at 100 and infinity
        // may be anything; there the point is only which memory is read.
        for (float t : {0.2f, 100.0f, 0.1f, std::numeric_limits<float>::infinity()})
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_TRUE(std::isfinite(s.Sample(t)[c]) || t > 99);
        // The array comes from new[], not from the arena, so the clip must let go of it before it
        // is deleted.
        clip->m_StreamedClip.data.Reset();
        delete[] exact;
    }
}

TEST(KinetraClipConstant, TheDefaultConstantComesBackFromEveryReadKind)
{
    // Every read kind must yield the same defaults: stop time 1, all indices -1, meaning no curve,
    // and a clip that exists but has no curves.
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        BlobAsset<ClipMuscleConstant> in, out;
        RoundTrip(in, out, kind);
        ASSERT_TRUE(out.sound);
        ASSERT_NE(out.root, nullptr);
        EXPECT_EQ(out.root->m_StopTime, 1.0f);
        for (int32_t i : out.root->m_IndexArray)
            ASSERT_EQ(i, -1);
        EXPECT_TRUE(out.root->m_KeepOriginalPositionY);
        EXPECT_FALSE(out.root->m_LoopTime || out.root->m_Mirror || out.root->m_HeightFromFeet);
        ASSERT_FALSE(out.root->m_Clip.IsNull());
        EXPECT_EQ(ClipCurveCount(*out.root), 0u);
    }
}

TEST(KinetraClipConstant, AClipComesBackFromEveryReadKindAndSamplesTheSame)
{
    BlobAsset<ClipMuscleConstant> in;
    // Five streamed, three dense and two constant curves make the ten values that the counts below
    // expect.
    Clip* clip = databuild::BuildClip(SampleCurves(5, 11), SampleDense(), {2, 3}, in.arena,
                                      nullptr);
    in.root = databuild::BuildClipMuscleConstant(clip, 0.1f, 1.4f, in.arena);
    in.root->m_IndexArray[kMuscleCurveRoot] = 2;
    // Only the loop blend is set and the loop time stays false, so a reader that swaps or merges
    // the two flags is caught further down.
    in.root->m_LoopBlend = true;
    in.root->m_DeltaPose.m_DoFArray[5] = 0.25f;
    // The blob was assembled by hand in the arena, so its size is computed once all its parts are
    // in place.
    in.size = blob::ComputeBlobSize(*in.root);
    Sampler reference(*clip, in.arena);
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        BlobAsset<ClipMuscleConstant> out;
        RoundTrip(in, out, kind);
        ASSERT_TRUE(out.sound);
        const ClipMuscleConstant& c = *out.root;
        EXPECT_EQ(c.m_StartTime, 0.1f);
        EXPECT_EQ(c.m_StopTime, 1.4f);
        EXPECT_EQ(c.m_IndexArray[kMuscleCurveRoot], 2);
        EXPECT_TRUE(c.m_LoopBlend);
        EXPECT_FALSE(c.m_LoopTime);
        EXPECT_EQ(c.m_DeltaPose.m_DoFArray[5], 0.25f);
        ASSERT_EQ(c.m_ValueArrayDeltaCount, 10u);
        EXPECT_EQ(c.m_ValueArrayDelta[7].m_Stop, in.root->m_ValueArrayDelta[7].m_Stop);
        ASSERT_EQ(ClipCurveCount(c), 10u);
        Sampler back(*c.m_Clip, out.arena);
        // The step from 0.9 to 0.2 forces a backward seek, and 2.5 lies past every key. Both
        // samplers see the same times in the same order, and the results must be equal exactly,
        // not just close.
        for (float t : {0.0f, 0.3f, 0.9f, 0.2f, 2.5f})
        {
            const float* a = reference.Sample(t);
            const float* b = back.Sample(t);
            for (uint32_t i = 0; i < 10; ++i)
                ASSERT_EQ(a[i], b[i]) << i << " at " << t;
        }
    }
}

TEST(KinetraClipConstant, DamagedClipsAreReplacedByAnEmptyOne)
{
    // Each entry breaks one rule of a clip that has ten values, five of them streamed. Seven dense
    // frames of three curves would need 21 samples where 18 are stored. Index 10 is the first one
    // past the values, and -1 is the lowest allowed. One extra streamed curve is enough to make
    // the count disagree.
    struct Damage
    {
        const char* name;
        void (*apply)(ClipMuscleConstant&);
    } damages[] = {
        {"stream key of a curve past the count", [](ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.data[2] = 9; }},
        {"stream key count past the end", [](ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.data[1] = 1000; }},
        {"dense frames past the samples", [](ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_FrameCount = 7; }},
        {"dense curves without frames", [](ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_FrameCount = 0; }},
        {"index past the values", [](ClipMuscleConstant& c) { c.m_IndexArray[20] = 10; }},
        {"index below -1", [](ClipMuscleConstant& c) { c.m_IndexArray[20] = -2; }},
        {"binding slot past its row",
         [](ClipMuscleConstant& c) { c.m_Clip->m_Binding->m_ValueArray[0].m_Index = 40; }},
        // Bare counts no stored bytes back: a player would size its stream
        // cache and rows by them.
        {"streamed curves past the stored values",
         [](ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.curveCount = 0x7FFFFF00u; }},
        {"one streamed curve past the stored values",
         [](ClipMuscleConstant& c) { ++c.m_Clip->m_StreamedClip.curveCount; }},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        BlobAsset<ClipMuscleConstant> in;
        // One description for each of the ten values gives the clip a binding, which the slot case
        // needs in order to have something to damage.
        const std::vector<databuild::ValueDescription> binding(10, databuild::ValueDescription("v"));
        Clip* clip = databuild::BuildClip(SampleCurves(5, 2), SampleDense(), {2, 3}, in.arena, &binding);
        in.root = databuild::BuildClipMuscleConstant(clip, 0, 1, in.arena);
        // Passing here first shows that the later refusal comes from the damage alone.
        ASSERT_TRUE(CheckConstant(*in.root));
        d.apply(*in.root);
        for (ReadKind kind : kAllReadKinds)
        {
            BlobAsset<ClipMuscleConstant> out;
            RoundTrip(in, out, kind);
            // A refused constant still arrives with a root and an empty clip, so a caller that
            // ignores the flag finds zero curves and not the damaged data.
            EXPECT_FALSE(out.sound) << ReadKindName(kind);
            ASSERT_NE(out.root, nullptr);
            EXPECT_EQ(ClipCurveCount(*out.root), 0u);
        }
    }
}

TEST(KinetraClipConstant, HumanPosesReadThroughTheIndexArray)
{
    memory::ChainedAllocator arena(4096);
    Clip* clip = databuild::BuildClip({}, {}, {0.5f, 2, 0, 0, 0, 0.3f, 0.7f}, arena);
    ClipMuscleConstant* c = databuild::BuildClipMuscleConstant(clip, 0, 1, arena);
    HumanPose pose;
    // A non-default weight is planted before the first read so that the check further down can
    // tell whether reading a pose touches it.
    pose.m_GoalArray[1].m_WeightT = 0.6f;
    // With all indices at -1 no value is looked up, so a null row of length 0 is acceptable.
    // Positions and muscles become 0 and rotations the identity.
    ReadHumanPose(*c, nullptr, 0, pose);
    EXPECT_TRUE(Near4(pose.m_RootX.t, float4(0, 0, 0, 0)));
    EXPECT_TRUE(Near4(pose.m_RootX.q, QuatIdentity()));
    EXPECT_TRUE(Near4(pose.m_GoalArray[3].m_X.q, QuatIdentity()));
    EXPECT_EQ(pose.m_DoFArray[51], 0.0f);
    EXPECT_TRUE(Near4(pose.m_TDoFArray[6], float4(0, 0, 0, 0)));

    c->m_IndexArray[kMuscleCurveRoot + 1] = 1;     // RootT y
    // Constants 2 and 1 give x = 0 and w = 2. Normalised, (0, 0, 0, 2) becomes the identity
    // expected below.
    c->m_IndexArray[kMuscleCurveRoot + 3] = 2;     // RootQ x, unnormalised with w
    c->m_IndexArray[kMuscleCurveRoot + 6] = 1;     // RootQ w = 2
    c->m_IndexArray[kMuscleCurveMuscles + 3] = 0;  // muscle 3
    c->m_IndexArray[kMuscleCurveRightFingers + 19] = 5;
    // Each translation entry takes three indices, so 3 * 2 + 2 is the z of entry 2.
    c->m_IndexArray[kMuscleCurveTDoF + 3 * 2 + 2] = 6;
    ASSERT_TRUE(CheckConstant(*c));
    Sampler s(*clip, arena);
    ReadHumanPose(*c, s.Sample(0), 7, pose);
    EXPECT_TRUE(Near4(pose.m_RootX.t, float4(0, 2, 0, 0)));
    EXPECT_TRUE(Near4(pose.m_RootX.q, float4(0, 0, 0, 1)));
    EXPECT_FLOAT_EQ(pose.m_DoFArray[3], 0.5f);
    EXPECT_FLOAT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.3f);
    EXPECT_TRUE(Near4(pose.m_TDoFArray[2], float4(0, 0, 0.7f, 0)));
    EXPECT_EQ(pose.m_GoalArray[1].m_WeightT, 0.6f) << "goal weights are left alone";
    HumanPose start;
    // The start pose takes no row: it comes from the constant itself, and agrees with the sampled
    // pose because these curves are constant.
    ReadHumanPoseStart(*c, start);
    EXPECT_FLOAT_EQ(start.m_DoFArray[3], 0.5f);
    EXPECT_FLOAT_EQ(start.m_RootX.t.y, 2.0f);
    // The same row is passed with a length of 3. Index 5 now falls outside it and reads 0, though
    // the memory still holds 0.3: the given count decides, not the clip's own.
    ReadHumanPose(*c, s.Sample(0), 3, pose);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], 0.0f) << "an index past the row reads 0";
}

TEST(KinetraClipSampling, SampledValuesFillAValueArray)
{
    memory::ChainedAllocator arena(4096);
    const std::vector<databuild::ValueDescription> layout = {{"Speed"}, {"Mode", kIntType}};
    const std::vector<std::vector<CurveKey>> curves = {{{0, 0, 2, 2}, {1, 2, 2, 2}}};
    Clip* clip = databuild::BuildClip(curves, {}, {1}, arena);
    ValueArrayConstant* constant = databuild::BuildValueArrayConstant(layout, arena);
    ValueArray* defaults = CreateValueArray(constant, arena);
    ValueArray* out = CreateValueArray(constant, arena);
    ValueArrayMask mask;
    memory::AllocateArray(arena, mask.m_FloatCount, mask.m_FloatValues, 1);
    memory::AllocateArray(arena, mask.m_IntCount, mask.m_IntValues, 1);
    // Each table is indexed by the position among the values of its type and names the clip curve
    // to read: the first float takes curve 0, the first int curve 1.
    const int16_t floatIndex[] = {0}, intIndex[] = {1};
    ClipValueIndexTables index;
    index.m_Float = floatIndex;
    index.m_Int = intIndex;
    // An int curve does not hold the int itself but an entry number in this table. The constant
    // curve is 1, so Mode becomes modes[1] = 20.
    const int32_t modes[] = {10, 20, 30};
    ClipIntTable ints{modes, sizeof(int32_t), 3};
    Sampler s(*clip, arena);
    ValueArrayFromClipValues(*defaults, s.Sample(0.5f), s.values->m_Count, index, ints, *out, mask, false);
    EXPECT_NEAR(out->m_FloatValues[0], 1.0f, 1e-5f);
    EXPECT_EQ(out->m_IntValues[0], 20);
    EXPECT_TRUE(mask.m_FloatValues[0] && mask.m_IntValues[0]);
}

TEST(KinetraClipConstant, AVersionOneConstantTakesItsLoopTimeFromTheLoopBlend)
{
    BlobAsset<ClipMuscleConstant> in;
    in.root = databuild::BuildClipMuscleConstant(databuild::BuildClip({}, {}, {1}, in.arena), 0, 1, in.arena);
    in.root->m_LoopBlend = true;
    in.size = blob::ComputeBlobSize(*in.root);
    // The bytes are written once and read under both versions, so any difference in the result
    // comes from the version number in the type tree.
    const dynamic_array<uint8_t> data = Write(in);
    for (int version : {1, 2})
    {
        TypeTree tree = BuildTree(in);
        const TypeTreeIterator found = FindTypeTreeNodeByPath(tree.Root(), "m_Blob");
        ASSERT_FALSE(found.IsNull());
        // The iterator only gives const access. The tree is a local one rebuilt in each pass, so
        // the changed version does not carry over to the next.
        auto* node = const_cast<TypeTreeNode*>(&found.GetNode());
        node->m_Version = version;
        BlobAsset<ClipMuscleConstant> out;
        ReadTypeChecked(out, data, tree);
        ASSERT_TRUE(out.sound);
        // The stored loop time is false. Version 1 replaces it with the loop blend, which is true;
        // version 2 keeps it as stored.
        EXPECT_EQ(out.root->m_LoopTime, version == 1) << version;
        EXPECT_TRUE(out.root->m_LoopBlend);
    }
}
