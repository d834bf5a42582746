// The animation playables on a small value layout (two floats, A and B):
// how mixers and layer mixers combine their inputs, what a clip playable
// writes and at which clip time, its played-clip records, the evaluation's
// start and end, and frames evaluated one after another on the same tree
// (what the mixers keep between frames, and that they allocate nothing).
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationPlayables.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/ClipEvaluation.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/memory/MemoryManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/AllocationCount.h"
#include "tools/databuild/AnimationBuilders.h"
#include "tools/databuild/ClipAssetBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using databuild::CurveKey;

namespace
{
// The two defaults differ from each other and from zero, so a result shows both that a slot fell
// back to its default and which slot it was.
constexpr float kDefaultA = 10, kDefaultB = 20;

// The layout, its defaults and clips of curves on A and B, with their
// bindings; evaluation records from the same heap.
class PlayableRig
{
public:
    // Layout, defaults and clips live in this arena and have no destroy call of their own. Both
    // allocators are declared before everything built from them, so they are destroyed last.
    kinetra::memory::ChainedAllocator arena{1 << 16};
    kinetra::memory::KinetraAllocator heap{kMemAnimation};
    kinetra::ValueArrayConstant* layout = nullptr;
    kinetra::ValueArray* defaults = nullptr;
    std::vector<kinetra::ClipMuscleConstant*> clips;
    // Playables and callers keep raw pointers to these records; holding each through a unique_ptr
    // keeps its address fixed when the vector grows.
    std::vector<std::unique_ptr<kinetra::StateMachineClip>> records;
    std::vector<AnimationClipBindingRecord> bindings;
    AnimationEvaluationConstant constant;
    std::vector<AnimationPlayable*> owned;

    PlayableRig()
    {
        layout = databuild::BuildValueArrayConstant({{"A"}, {"B"}}, arena);
        defaults = kinetra::CreateValueArray(layout, arena);
        defaults->m_FloatValues[0] = kDefaultA;
        defaults->m_FloatValues[1] = kDefaultB;
        // The evaluation constant points into this vector. Up to 16 clips can be added without the
        // array moving, and Add stores the pointer afresh each time.
        bindings.reserve(16);
    }
    // The playables go first, then the binding records they evaluate with; both need the heap,
    // which is still alive while this body runs.
    ~PlayableRig()
    {
        for (AnimationPlayable* p : owned)
        {
            p->Release();
            p->Destroy(heap);
        }
        for (AnimationClipBindingRecord& b : bindings)
            DestroyClipBindingRecord(b, heap);
    }

    // A clip whose curve on the value goes from a to b over length seconds.
    kinetra::StateMachineClip* Ramp(const char* value, float a, float b, float length = 1, bool loop = false)
    {
        // Giving both keys the average slope makes the curve a straight line: 0 to 1 over 2 s has
        // slope 0.5 and reads 0.25 at 0.5 s. Equal ends give a constant. The length must not be
        // zero.
        const float slope = (b - a) / length;
        // Only the named value is bound, so the clip leaves the other slot unwritten; many
        // expected values below depend on that.
        const std::vector<databuild::ValueDescription> binding = {{value}};
        kinetra::Clip* clip = databuild::BuildClip({{CurveKey{0, a, slope, slope}, CurveKey{length, b, slope, slope}}},
                                                   {}, {}, arena, &binding);
        kinetra::ClipMuscleConstant* muscle = databuild::BuildClipMuscleConstant(clip, 0, length, arena);
        muscle->m_LoopTime = loop;
        return Add(muscle);
    }
    // Binds the clip to the layout and refreshes the evaluation constant. Until the first call the
    // constant has no layout or defaults, so a test must add at least one clip before it creates
    // an evaluation output, even if that clip is never played.
    kinetra::StateMachineClip* Add(kinetra::ClipMuscleConstant* muscle)
    {
        clips.push_back(muscle);
        bindings.emplace_back();
        BuildClipBindingRecord(*muscle, *layout, bindings.back(), heap);
        constant.m_Values = layout;
        constant.m_DefaultValues = defaults;
        constant.m_ClipBindings = bindings.data();
        constant.m_ClipBindingCount = uint32_t(bindings.size());
        records.push_back(std::make_unique<kinetra::StateMachineClip>());
        records.back()->m_Constant = muscle;
        return records.back().get();
    }

    // The time is in seconds. A null clip is allowed, and is used both to test that case and to
    // attach an AnimationClip object afterwards with SetClip.
    AnimationClipPlayable* ClipPlayable(const kinetra::StateMachineClip* clip, double time = 0)
    {
        AnimationClipPlayable* p = Own(CreateAnimationClipPlayable(heap));
        p->GetFields().m_Clip = clip;
        p->GetFields().m_Time = time;
        return p;
    }
    template <class T> T* Make() { return Own(CreateAnimationPlayable<T>(heap)); }
    // Registers the playable for release in the destructor, so tests never destroy what Make or
    // ClipPlayable returns.
    template <class T> T* Own(T* p)
    {
        owned.push_back(p);
        return p;
    }

    // The values the node writes (NaN where it writes nothing).
    std::vector<float> Evaluate(AnimationPlayable& node, AnimationEvaluationInput input = {})
    {
        // Walks the whole tree, so a test may connect nodes and evaluate at once. It runs again on
        // every call, and nodes must keep what they already hold, such as a captured pose.
        AllocateMemoryRecursive(&node, constant);
        EvaluationOutput* out = CreateEvaluationOutput(constant, heap);
        // The mask starts cleared, so a set mark afterwards can only come from the node under
        // test.
        kinetra::FillValueArrayMask(*out->m_Mask, false);
        // BeginEvaluation and EndEvaluation are left out on purpose of the result: without them
        // the defaults are not filled in, and slots the node skipped stay visible as unwritten.
        node.Evaluate(constant, input, *out);
        std::vector<float> v;
        // NaN stands for "not written", which keeps an untouched slot apart from one that was
        // written with 0.
        for (uint32_t i = 0; i < 2; ++i)
            v.push_back(out->m_Mask->m_FloatValues[i] ? out->m_Values->m_FloatValues[i] : NAN);
        DestroyEvaluationOutput(out, heap);
        return v;
    }
};

void ExpectValues(const std::vector<float>& got, const std::vector<float>& want, const char* what)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it does stop the loop
    // from indexing past the shorter vector.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
    {
        // NaN compares unequal to everything, itself included, so an expected gap needs its own
        // check. The other way round, a NaN where a number is wanted fails EXPECT_NEAR.
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " slot " << i << " was written: " << got[i];
        else
            EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " slot " << i;
    }
}

// Holds value a on A and b on B at any time.
kinetra::StateMachineClip* Hold(PlayableRig& rig, float a, float b)
{
    // One key with zero slopes per curve gives a constant, and naming both values makes the clip
    // write both slots.
    const std::vector<databuild::ValueDescription> binding = {{"A"}, {"B"}};
    kinetra::Clip* clip = databuild::BuildClip({{CurveKey{0, a, 0, 0}}, {CurveKey{0, b, 0, 0}}}, {}, {}, rig.arena,
                                               &binding);
    return rig.Add(databuild::BuildClipMuscleConstant(clip, 0, 1, rig.arena));
}

TEST(AnimationMixerPlayable, MixesByWeightAndCompletesWithTheDefaults)
{
    struct Case
    {
        const char* what;
        float w0, w1;
        // For weights 0.3 and 0.3, A is 0.3 + 0.9 + 0.4 * 10 = 5.2. The second input does not
        // write B, so its share goes to the default too: 0.6 + 0.7 * 20 = 14.6. With two weights
        // of 1 nothing is left for the defaults, and A is simply 1 + 3 = 4.
        std::vector<float> want;
    };
    // Inputs: A=1, B=2 and A=3 (B not animated by the second).
    const Case cases[] = {
        {"one input at 1 passes through", 1, 0, {1, 2}},
        {"0.3 and 0.3 leave 0.4 to the defaults", 0.3f, 0.3f,
         {0.3f * 1 + 0.3f * 3 + 0.4f * kDefaultA, 0.3f * 2 + 0.7f * kDefaultB}},
        {"weights above 1 are not normalised", 1, 1, {4, 2}},
        {"all at 0 write nothing", 0, 0, {NAN, NAN}},
    };
    for (const Case& c : cases)
    {
        // A new rig per case keeps the mixer's memory from one set of weights out of the next.
        PlayableRig rig;
        kinetra::StateMachineClip* first = Hold(rig, 1, 2);
        kinetra::StateMachineClip* second = rig.Ramp("A", 3, 3);
        AnimationMixerPlayable* mixer = rig.Make<AnimationMixerPlayable>();
        // An index of -1 appends an input, so the order of these calls decides the numbers: the
        // held clip becomes input 0 and the ramp input 1. The weights can be set only once the
        // inputs exist.
        ConnectAnimationPlayable(rig.ClipPlayable(first), mixer, -1, 0);
        ConnectAnimationPlayable(rig.ClipPlayable(second), mixer, -1, 0);
        mixer->SetInputWeight(0, c.w0);
        mixer->SetInputWeight(1, c.w1);
        ExpectValues(rig.Evaluate(*mixer), c.want, c.what);
    }
}

TEST(AnimationLayerMixerPlayable, OverridesAddsAndBlendsFromTheDefaults)
{
    struct Case
    {
        const char* what;
        float w0, w1;
        bool additive1;
        // An override layer moves the result from what lies below towards its own value: at half
        // weight A is 1 + 0.5 * (2 - 1) = 1.5. An additive layer adds its weighted change instead,
        // 1 + 0.5 * 2 = 2. Layer 0 has nothing below it, so at half weight it starts from the
        // defaults: A is 10 - 4.5 = 5.5 and B is 20 - 9 = 11.
        std::vector<float> want;
    };
    // Layer 0 holds A=1, B=2; layer 1 plays A from 0 to 4 and is halfway
    // (B not animated): as an additive layer it adds A's change since its
    // first frame.
    const Case cases[] = {
        {"full override", 1, 1, false, {2, 2}},
        {"half override", 1, 0.5f, false, {1.5f, 2}},
        {"additive", 1, 0.5f, true, {1 + 0.5f * 2, 2}},
        {"layer 0 at half over nothing starts from the defaults", 0.5f, 0, false,
         {kDefaultA + 0.5f * (1 - kDefaultA), kDefaultB + 0.5f * (2 - kDefaultB)}},
        {"no layer at all", 0, 0, false, {NAN, NAN}},
    };
    for (const Case& c : cases)
    {
        PlayableRig rig;
        kinetra::StateMachineClip* base = Hold(rig, 1, 2);
        kinetra::StateMachineClip* top = rig.Ramp("A", 0, 4);
        AnimationLayerMixerPlayable* layers = rig.Make<AnimationLayerMixerPlayable>();
        ConnectAnimationPlayable(rig.ClipPlayable(base), layers, -1, 0);
        ConnectAnimationPlayable(rig.ClipPlayable(top, 0.5), layers, -1, 0);
        layers->SetInputWeight(0, c.w0);
        layers->SetInputWeight(1, c.w1);
        // The layer records come with the connected inputs, so the additive flag can be set only
        // after connecting; the next line dereferences the record.
        ASSERT_NE(layers->GetLayer(1), nullptr) << "a layer record per input";
        layers->GetLayer(1)->m_Additive = c.additive1;
        ExpectValues(rig.Evaluate(*layers), c.want, c.what);
    }
}

// With one layer there is nothing to blend with, so its weight is ignored: at 0 the values are
// still 7 and 8, where the two-layer cases above write nothing.
TEST(AnimationLayerMixerPlayable, ASingleLayerPlaysEvenAtWeightZeroAndKeepsItsOutput)
{
    PlayableRig rig;
    AnimationLayerMixerPlayable* layers = rig.Make<AnimationLayerMixerPlayable>();
    ConnectAnimationPlayable(rig.ClipPlayable(Hold(rig, 7, 8)), layers, -1, 0);
    layers->SetInputWeight(0, 0);
    ExpectValues(rig.Evaluate(*layers), {7, 8}, "single layer");
    ASSERT_NE(layers->GetLayerOutput(0), nullptr);
    // The output that Evaluate filled is already destroyed here; this one is the mixer's own and
    // stays readable.
    EXPECT_EQ(layers->GetLayerOutput(0)->m_Values->m_FloatValues[0], 7) << "the layer's result is kept for later layers";
}

// With no clip, m_WriteDefaultValues decides. When true, both slots are left unwritten, for
// EndEvaluation to complete. When false, the playable writes the input's base values, or the
// defaults if there is no base.
TEST(AnimationClipPlayable, WithoutAClipWritesNothingOrHoldsTheBase)
{
    PlayableRig rig;
    Hold(rig, 0, 0); // gives the constant its layout
    kinetra::ValueArray* base = kinetra::CreateValueArray(rig.layout, rig.arena);
    // The base differs from the defaults, so the last two cases can tell which of the two was
    // written.
    base->m_FloatValues[0] = 1.5f;
    base->m_FloatValues[1] = 2.5f;
    struct Case
    {
        const char* what;
        bool writeDefaults;
        const kinetra::ValueArray* base;
        std::vector<float> want;
    };
    const Case cases[] = {
        {"write defaults: nothing", true, base, {NAN, NAN}},
        {"hold: the base", false, base, {1.5f, 2.5f}},
        {"hold without a base: the defaults", false, nullptr, {kDefaultA, kDefaultB}},
    };
    for (const Case& c : cases)
    {
        AnimationClipPlayable* p = rig.ClipPlayable(nullptr);
        p->GetFields().m_WriteDefaultValues = c.writeDefaults;
        AnimationEvaluationInput input;
        input.m_BaseValues = c.base;
        ExpectValues(rig.Evaluate(*p, input), c.want, c.what);
    }
}

// The 2 s length keeps seconds and clip fractions apart: a mix-up of the two units gives a
// different value in the cases that are not clamped.
TEST(AnimationClipPlayable, SamplesAtTheClipTimeOfItsLoopSpeedAndCycleOffset)
{
    struct Case
    {
        const char* what;
        bool loop;
        // The time is divided by the length first, then wrapped or clamped. Looping at 2.5 s gives
        // 1.25, which wraps to 0.25; at -0.5 s it gives -0.25, which wraps upwards to 0.75.
        // Without looping, 3 s gives 1.5, which is clamped to 1.
        double time;
        // A negative speed mirrors the position, 1 - 0.25 = 0.75. The cycle offset is a fraction
        // of the clip and not seconds: 0.5 / 2 + 0.5 = 0.75.
        float speed, cycleOffset;
        float want; // the ramp 0 to 1 over 2 s: A = n; B is not animated and
                    // the clip writes defaults, so B is left unwritten
    };
    const Case cases[] = {
        {"forward", false, 0.5, 1, 0, 0.25f},
        {"clamped past the end", false, 3.0, 1, 0, 1.0f},
        {"looping wraps", true, 2.5, 1, 0, 0.25f},
        {"looping at -0.25 samples 0.75", true, -0.5, 1, 0, 0.75f},
        {"speed -1 at 0.25 samples 0.75", false, 0.5, -1, 0, 0.75f},
        {"cycle offset", true, 0.5, 1, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        PlayableRig rig;
        AnimationClipPlayable* p = rig.ClipPlayable(rig.Ramp("A", 0, 1, 2, c.loop), c.time);
        p->GetFields().m_Speed = c.speed;
        p->GetFields().m_CycleOffset = c.cycleOffset;
        ExpectValues(rig.Evaluate(*p), {c.want, NAN}, c.what);
    }
}

TEST(AnimationClipPlayable, AnAdditiveInputPlaysRelativeToTheFirstFrame)
{
    PlayableRig rig;
    AnimationClipPlayable* p = rig.ClipPlayable(rig.Ramp("A", 4, 6, 1), 0.5);
    AnimationEvaluationInput input;
    input.m_Additive = true;
    // The ramp reads 5 at 0.5 s and 4 on its first frame, so the additive value is 1. B is not
    // animated and stays unwritten.
    ExpectValues(rig.Evaluate(*p, input), {1, NAN}, "additive");
    // Holding now fills B. With no base values given, it receives the default 20 as it is, not a
    // difference.
    p->GetFields().m_WriteDefaultValues = false;
    input.m_BaseValues = nullptr;
    ExpectValues(rig.Evaluate(*p, input), {1, kDefaultB}, "holding the base where it animates nothing");
}

// The step is the frame's time difference times the playback speed, (1.25 - 1.0) * 2 = 0.5. The
// second call with the same frame count must do nothing; had it counted, the time would be 1.0 and
// the previous time 0.5.
TEST(AnimationClipPlayable, AdvancesOncePerFrameAndNotWhilePaused)
{
    PlayableRig rig;
    AnimationClipPlayable* p = rig.ClipPlayable(rig.Ramp("A", 0, 1));
    p->SetPlaybackSpeed(2);
    DirectorFrameData frame;
    frame.previousTime = 1.0;
    frame.time = 1.25;
    frame.frameCount = 7;
    p->PrepareFrame(frame);
    p->PrepareFrame(frame);
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.5);
    EXPECT_DOUBLE_EQ(p->GetFields().m_PreviousTime, 0.0);
    p->SetPlayState(0);
    // The frame count is raised so that the pause alone, and not the once-per-frame check, holds
    // the time still.
    frame.frameCount = 8;
    p->PrepareFrame(frame);
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.5);
    p->SetTime(2.0);
    EXPECT_DOUBLE_EQ(p->GetTime(), 2.0);
    // SetTime works even while paused, and moves the old time into the previous time.
    EXPECT_DOUBLE_EQ(p->GetFields().m_PreviousTime, 0.5);
}

// Played-clip records are what the animator fires events between.
TEST(AnimationClipPlayable, PlayedClipRecordsWidenTheWindowAtTheClipsEnds)
{
    // These records are taken from AnimationClip objects with instance IDs, which need the object
    // model; clips built in the rig's arena do not.
    objects_test::EnsureObjectModel();
    struct Case
    {
        const char* what;
        float length;
        double time, previous;
        // Flag value 1 turns widening on. When the time is exactly at a clip end, the given
        // previous time is replaced by one just outside the clip: -0.000001 at the start, and past
        // the stop by a millionth of the length, so 1.000001 for 1 s and 2.000002 for 2 s. Away
        // from the ends the previous time passes through unchanged.
        uint32_t flags;
        float weight;
        // A clip with zero weight is left out unless the flag is set; then it is recorded with its
        // weight of 0.
        bool recorded;
        float wantTime, wantPrevious;
    };
    const Case cases[] = {
        {"inside", 1, 0.5, 0.25, 0, 1, true, 0.5f, 0.25f},
        {"at 0 with widening", 1, 0, 0, 1, 1, true, 0, -1.0e-6f},
        {"at the end of a 1 s clip", 1, 1, 0.9, 1, 1, true, 1, 1.000001f},
        // Times are seconds: the end of a 2 s clip is 2, not 1.
        {"at the end of a 2 s clip", 2, 2, 1.9, 1, 1, true, 2, 2.000002f},
        {"1 s into a 2 s clip is not an end", 2, 1, 0.9, 1, 1, true, 1, 0.9f},
        {"zero weight without flags", 1, 0.5, 0.25, 0, 0, false, 0, 0},
        {"zero weight with widening", 1, 0.5, 0.25, 1, 0, true, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        PlayableRig rig;
        databuild::ClipChannel channel;
        channel.attribute = "A";
        channel.components = {{{0, 0, 1, 1}, {c.length, c.length, 1, 1}}};
        AnimationClip* clip = databuild::BuildAnimationClip({channel}, 0, c.length);
        clip->GetEvents().push_back(AnimationEvent());
        AnimationClipPlayable* p = rig.ClipPlayable(nullptr, c.time);
        p->SetClip(clip);
        p->GetFields().m_PreviousTime = c.previous;
        p->SetEventFlags(c.flags);
        p->GetFields().m_SpeedModifier = 1;
        std::vector<PlayedClipRecord> records;
        p->CollectPlayedClips(records, c.weight);
        // The size check is an ASSERT because the checks below read element 0.
        ASSERT_EQ(records.size(), c.recorded ? 1u : 0u) << c.what;
        if (c.recorded)
        {
            // The tolerance is ten times smaller than the widening step, so a window that was not
            // widened cannot pass.
            EXPECT_NEAR(records[0].m_Time, c.wantTime, 1e-7f) << c.what;
            EXPECT_NEAR(records[0].m_PreviousTime, c.wantPrevious, 1e-7f) << c.what;
            EXPECT_EQ(records[0].m_ClipInfo.m_ClipInstanceID, clip->GetInstanceID());
            EXPECT_EQ(records[0].m_ClipInfo.m_Weight, c.weight);
        }
        DestroySingleObject(clip);
    }
}

TEST(AnimationClipPlayable, PlayedClipRecordsEndAtTheOwningTransitionsEnd)
{
    objects_test::EnsureObjectModel();
    PlayableRig rig;
    databuild::ClipChannel channel;
    channel.attribute = "A";
    channel.components = {{{0, 0, 1, 1}, {2, 2, 1, 1}}};
    AnimationClip* clip = databuild::BuildAnimationClip({channel}, 0, 2, true);
    clip->GetEvents().push_back(AnimationEvent());
    kinetra::StateMachineMemory memory;
    memory.m_TransitionStartTime = 0.25f; // half a second into the clip
    // The two fields use different units: the start is a fraction of the clip, 0.25 * 2 s = 0.5 s,
    // while the duration is already in seconds. The transition therefore ends at 1.0 s.
    memory.m_TransitionDuration = 0.5f;
    struct Case
    {
        double time, previous;
        // Both ends of the window are limited to 1.0 s. From 1.5 to 1.75 both collapse to 1.0, an
        // empty window; from 0.75 to 1.75 only the later end moves.
        float wantTime, wantPrevious;
    };
    // The window is clamped to 0.5 + 0.5 s; a transition that would end past
    // the clip's stop leaves the window alone.
    const Case cases[] = {{1.75, 1.5, 1.0f, 1.0f}, {1.75, 0.75, 1.0f, 0.75f}};
    for (const Case& c : cases)
    {
        AnimationClipPlayable* p = rig.ClipPlayable(nullptr, c.time);
        p->SetClip(clip);
        p->GetFields().m_PreviousTime = c.previous;
        p->GetFields().m_Memory = &memory;
        p->SetEventFlags(AnimationClipPlayable::kClampEventWindowToTransition);
        std::vector<PlayedClipRecord> records;
        p->CollectPlayedClips(records, 1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(records[0].m_Time, c.wantTime, 1e-6f);
        EXPECT_NEAR(records[0].m_PreviousTime, c.wantPrevious, 1e-6f);
    }
    // Now the transition would end at 0.5 + 1.75 = 2.25 s, beyond the 2 s stop, so the time must
    // stay at 1.75.
    memory.m_TransitionDuration = 1.75f;
    AnimationClipPlayable* late = rig.ClipPlayable(nullptr, 1.75);
    late->SetClip(clip);
    late->GetFields().m_PreviousTime = 1.5;
    late->GetFields().m_Memory = &memory;
    late->SetEventFlags(AnimationClipPlayable::kClampEventWindowToTransition);
    std::vector<PlayedClipRecord> records;
    late->CollectPlayedClips(records, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].m_Time, 1.75f, 1e-6f);
    DestroySingleObject(clip);
}

// Runs the full sequence of begin, evaluate and end on a reused output. No input weight is set,
// and B comes out as exactly 3 rather than mixed with its default 20, so a newly connected input
// plays at full weight.
TEST(AnimationEvaluation, EndsWithTheDefaultsWhereNothingWrote)
{
    PlayableRig rig;
    AnimationMixerPlayable* mixer = rig.Make<AnimationMixerPlayable>();
    ConnectAnimationPlayable(rig.ClipPlayable(rig.Ramp("B", 3, 3)), mixer, -1, 0);
    AllocateMemoryRecursive(mixer, rig.constant);
    EvaluationOutput* out = CreateEvaluationOutput(rig.constant, rig.heap);
    out->m_Values->m_FloatValues[0] = 99; // left from an earlier frame
    // The mask is left fully set as well, so BeginEvaluation has to clear it; otherwise the stale
    // 99 would count as written and EndEvaluation would not replace it.
    kinetra::FillValueArrayMask(*out->m_Mask, true);
    AnimationEvaluationInput input;
    BeginEvaluation(rig.constant, input, *out);
    mixer->Evaluate(rig.constant, input, *out);
    EndEvaluation(rig.constant, input, *out);
    EXPECT_EQ(out->m_Values->m_FloatValues[0], kDefaultA);
    EXPECT_EQ(out->m_Values->m_FloatValues[1], 3);
    // EndEvaluation also marks the slots it filled, so a reader of the finished output finds every
    // slot set.
    EXPECT_TRUE(out->m_Mask->m_FloatValues[0] && out->m_Mask->m_FloatValues[1]);
    DestroyEvaluationOutput(out, rig.heap);
}

TEST(AnimationPlayableTree, ConnectsByTheOwnerLeaveNoChangeMarkButASetInputDoes)
{
    PlayableRig rig;
    AnimationMixerPlayable* mixer = rig.Make<AnimationMixerPlayable>();
    AnimationPosePlayable* pose = rig.Make<AnimationPosePlayable>();
    ConnectAnimationPlayable(pose, mixer, -1, 0);
    EXPECT_FALSE(mixer->HasInputsChanged());
    // The last two arguments are in the opposite order to ConnectAnimationPlayable: here the
    // source's output comes first and the target's input second, so -1 again appends an input.
    ConnectPlayables(rig.Make<AnimationPosePlayable>(), mixer, 0, -1);
    EXPECT_TRUE(mixer->HasInputsChanged());
    // Preparing the evaluation consumes the mark, so a change is reported until the next prepare
    // and not after it.
    mixer->PrepareAnimationEvaluation(rig.constant, nullptr);
    EXPECT_FALSE(mixer->HasInputsChanged());
}

TEST(AnimationPosePlayable, CapturesTheOutputItIsPreparedWithOnce)
{
    PlayableRig rig;
    Hold(rig, 0, 0);
    AnimationPosePlayable* pose = rig.Make<AnimationPosePlayable>();
    // The request is used up by the first prepare. The pose needs its own memory before that,
    // because the capture is copied into it.
    pose->SetCapturePose(true);
    pose->AllocateMemory(rig.constant);
    EvaluationOutput* previous = CreateEvaluationOutput(rig.constant, rig.heap);
    previous->m_Values->m_FloatValues[0] = 4;
    previous->m_Values->m_FloatValues[1] = 5;
    kinetra::FillValueArrayMask(*previous->m_Mask, true);
    pose->PrepareAnimationEvaluation(rig.constant, previous);
    // Changing the source proves two things at once: the pose holds a copy and does not refer to
    // the output, and the second prepare does not capture again. Either mistake would give 40.
    previous->m_Values->m_FloatValues[0] = 40;
    pose->PrepareAnimationEvaluation(rig.constant, previous);
    ExpectValues(rig.Evaluate(*pose), {4, 5}, "the first capture holds");
    DestroyEvaluationOutput(previous, rig.heap);
}
// ---- generic root motion -----------------------------------------------------------------------------------------

// A generic avatar whose root-motion bone (node 1 under the root node 0)
// moves forward as the clip's motion curves do: the bone's position curves
// go (0, 1, 2t) while the Motion z curve goes 2t. A float "GravityWeight"
// is bound when asked.
struct RootMotionBoneRig
{
    kinetra::memory::ChainedAllocator arena{1 << 16};
    kinetra::memory::KinetraAllocator heap{kMemAnimation};
    kinetra::ValueArrayConstant* layout = nullptr;
    kinetra::ValueArray* defaults = nullptr;
    kinetra::AvatarConstant* avatar = nullptr;
    kinetra::TransformValueBinding skeletonBindings[2];
    kinetra::ClipMuscleConstant* clip = nullptr;
    kinetra::StateMachineClip record;
    AnimationClipBindingRecord binding;
    AnimationEvaluationConstant constant;
    AnimationClipPlayable* playable = nullptr;

    explicit RootMotionBoneRig(bool gravityCurve = false)
    {
        layout = databuild::BuildValueArrayConstant({{"Bone", kinetra::kPositionType}, {"GravityWeight"}}, arena);
        defaults = kinetra::CreateValueArray(layout, arena);
        kinetra::Skeleton* skeleton = kinetra::CreateSkeleton(2, 0, arena);
        skeleton->m_ID[0] = 11;
        skeleton->m_ID[1] = 12;
        skeleton->m_Node[1].m_ParentId = 0;
        kinetra::SkeletonPose* pose = kinetra::CreateSkeletonPose(skeleton, arena);
        avatar = kinetra::CreateAvatarConstant(skeleton, pose, pose, nullptr, skeleton, 1, kinetra::xform(), arena);
        // Only the bone has a position in the value layout, at position slot 0; the root node's
        // binding keeps its initial state.
        skeletonBindings[1].m_PositionIndex = 0;

        const float slope = 2;
        // In order: bone x = 0, y = 1, z = 2t and motion z = 2t. The slope matches the rise from 0
        // to 2 over one second, so the last two are straight lines.
        std::vector<std::vector<CurveKey>> curves = {{CurveKey{0, 0, 0, 0}},
                                                     {CurveKey{0, 1, 0, 0}},
                                                     {CurveKey{0, 0, slope, slope}, CurveKey{1, 2, slope, slope}},
                                                     {CurveKey{0, 0, slope, slope}, CurveKey{1, 2, slope, slope}}};
        // A position takes three curves in a row. The first entry carries the type, and the next
        // two only fill the places of y and z, so the motion curve has index 3.
        std::vector<databuild::ValueDescription> names = {
            {"Bone", kinetra::kPositionType}, {"Bone.y"}, {"Bone.z"}, {"MotionT.z"}};
        if (gravityCurve)
        {
            curves.push_back({CurveKey{0, 0.25f, 0, 0}});
            names.push_back({"GravityWeight"});
        }
        kinetra::Clip* curvesClip = databuild::BuildClip(curves, {}, {}, arena, &names);
        clip = databuild::BuildClipMuscleConstant(curvesClip, 0, 1, arena);
        // The motion entries are x, y, z from this offset, so +2 selects z; it is pointed at curve
        // 3.
        clip->m_IndexArray[kinetra::kMuscleCurveMotion + 2] = 3;
        record.m_Constant = clip;
        BuildClipBindingRecord(*clip, *layout, binding, heap);

        constant.m_Values = layout;
        constant.m_DefaultValues = defaults;
        // The constant points at members of this same object, as the playable does with record, so
        // a rig must stay where it was built and not be copied or moved.
        constant.m_ClipBindings = &binding;
        constant.m_ClipBindingCount = 1;
        constant.m_Avatar = avatar;
        constant.m_SkeletonBindings = skeletonBindings;
        constant.m_SkeletonBindingCount = 2;
        constant.m_RootMotionScalarIndex = 0;
        constant.m_RootMotion = true;
        playable = CreateAnimationClipPlayable(heap);
        playable->GetFields().m_Clip = &record;
    }
    // Users go before what they use: the playable, then its binding record, then the avatar, while
    // both allocators are still alive.
    ~RootMotionBoneRig()
    {
        playable->Release();
        playable->Destroy(heap);
        DestroyClipBindingRecord(binding, heap);
        kinetra::DestroyAvatarConstant(avatar, arena);
    }

    struct Result
    {
        kinetra::float4 bone;
        float motionZ;
        float gravityWeight;
    };
    // Each call uses a new output, so results do not depend on the order of the times. The values
    // are copied into Result before that output is destroyed.
    Result Evaluate(double time, bool additive = false)
    {
        playable->SetTime(time);
        playable->AllocateMemory(constant);
        EvaluationOutput* out = CreateEvaluationOutput(constant, heap);
        AnimationEvaluationInput input;
        input.m_Additive = additive;
        input.m_DeltaTime = 0.1f;
        playable->Evaluate(constant, input, *out);
        Result r{out->m_Values->m_PositionValues[0], out->m_Motion->m_MotionX.t.z, out->m_Motion->m_GravityWeight};
        DestroyEvaluationOutput(out, heap);
        return r;
    }
};

// At 0.5 s the clip samples the bone at (0, 1, 1) and the motion at z = 1. Taking the motion out
// of the bone leaves (0, 1, 0).
TEST(AnimationClipPlayable, ARootMotionBoneKeepsItsPlaceWhileTheRootCarriesTheMotion)
{
    RootMotionBoneRig rig;
    for (double t : {0.0, 0.25, 0.5, 1.0})
    {
        const RootMotionBoneRig::Result r = rig.Evaluate(t);
        EXPECT_NEAR(r.motionZ, 2 * t, 1e-4) << t;
        // The bone's forward travel is the root's now: it stays over the root.
        EXPECT_NEAR(r.bone.z, 0, 1e-4) << t;
        // The motion has no height, so the bone's own height must survive the subtraction.
        EXPECT_NEAR(r.bone.y, 1, 1e-4) << t;
    }
    // An additive clip carries no root motion and leaves the bone as sampled.
    const RootMotionBoneRig::Result additive = rig.Evaluate(0.5, true);
    EXPECT_NEAR(additive.motionZ, 0, 1e-6);
    // The sample is z = 1 and the first frame z = 0, so the difference is 1; had the root motion
    // been removed as well, it would be 0.
    EXPECT_NEAR(additive.bone.z, 1, 1e-4) << "relative to the first frame, not re-based";
}

// The order of precedence is the curve first, then the clip's setting. With a root-motion bone and
// no curve, m_LoopBlendPositionY gives 1 when set and 0 when not; without an avatar the weight is
// 1 even though the setting is off.
TEST(AnimationClipPlayable, GravityWeightComesFromItsCurveElseTheClipsSettings)
{
    {
        RootMotionBoneRig rig(true);
        EXPECT_NEAR(rig.Evaluate(0.5).gravityWeight, 0.25f, 1e-6) << "the clip's GravityWeight curve";
    }
    RootMotionBoneRig rig;
    EXPECT_EQ(rig.Evaluate(0.5).gravityWeight, 0.0f) << "root-motion bone, no loop-blended height";
    rig.clip->m_LoopBlendPositionY = true;
    EXPECT_EQ(rig.Evaluate(0.5).gravityWeight, 1.0f) << "root-motion bone, loop-blended height";
    // Only the constant's pointer is cleared. The rig keeps its own, through which the destructor
    // still frees the avatar.
    rig.constant.m_Avatar = nullptr;
    rig.clip->m_LoopBlendPositionY = false;
    EXPECT_EQ(rig.Evaluate(0.5).gravityWeight, 1.0f) << "no avatar bone";
}

// ---- human poses --------------------------------------------------------------------------------------------------

TEST(AnimationClipPlayable, AnAdditiveHumanClipIsRelativeToItsOwnMirroredFirstPoseWithoutGoals)
{
    // The left foot goal walks along x and the first leg muscle holds 0.5;
    // the clip plays mirrored, so its pose has them on the other side.
    PlayableRig rig;
    const float slope = 2;
    // No value names are passed, so these curves are reached only through the index array set
    // below, not through A and B.
    kinetra::Clip* curves = databuild::BuildClip(
        {{CurveKey{0, 0, slope, slope}, CurveKey{1, 2, slope, slope}}, {CurveKey{0, 0.5f, 0, 0}}}, {}, {}, rig.arena);
    kinetra::ClipMuscleConstant* muscle = databuild::BuildClipMuscleConstant(curves, 0, 1, rig.arena);
    muscle->m_IndexArray[kinetra::kMuscleCurveGoals] = 0;
    muscle->m_IndexArray[kinetra::kMuscleCurveMuscles + 18] = 1;
    muscle->m_Mirror = true;
    AnimationClipPlayable* p = rig.ClipPlayable(rig.Add(muscle), 0.5);
    // Set before the playable's memory and the output are created, as both must be made for a
    // human pose for m_HumanPose to be usable below.
    rig.constant.m_Human = true;
    p->AllocateMemory(rig.constant);
    EvaluationOutput* out = CreateEvaluationOutput(rig.constant, rig.heap);
    AnimationEvaluationInput input;
    input.m_DeltaTime = 0.1f;

    p->Evaluate(rig.constant, input, *out);
    // The curve drives muscle 18; mirroring moves it to 26, the same muscle of the other leg.
    EXPECT_NEAR(out->m_HumanPose->m_DoFArray[26], 0.5f, 1e-5) << "played mirrored";
    // The same output is reused, so the second evaluation must overwrite the 0.5 left in muscle
    // 26. The reference pose has to be mirrored too: a constant 0.5 then cancels everywhere, while
    // an unmirrored reference would leave 0.5 at 26 and -0.5 at 18.
    input.m_Additive = true;
    p->Evaluate(rig.constant, input, *out);
    for (int m = 0; m < int(kinetra::human::kMuscleCount); ++m)
        EXPECT_NEAR(out->m_HumanPose->m_DoFArray[m], 0, 1e-5) << "muscle " << m;
    // At 0.5 s the sampled goal is 1 along x and its first frame is 0, so a plain difference would
    // leave 1. Additive evaluation resets the goals to the identity instead: no translation, and
    // rotation w = 1.
    for (const kinetra::HumanGoal& goal : out->m_HumanPose->m_GoalArray)
    {
        EXPECT_NEAR(goal.m_X.t.x, 0, 1e-5);
        EXPECT_NEAR(goal.m_X.q.w, 1, 1e-5);
    }
    EXPECT_NEAR(out->m_Motion->m_MotionX.t.x, 0, 1e-6);
    DestroyEvaluationOutput(out, rig.heap);
}

TEST(AnimationLayerMixerPlayable, FingersOfAHandTheAvatarLacksNeverBlend)
{
    PlayableRig rig;
    Hold(rig, 0, 0);
    rig.constant.m_Human = true;
    kinetra::Human body;
    body.m_HasLeftHand = false;
    body.m_HasRightHand = true;
    kinetra::AvatarConstant avatar;
    avatar.m_Human.Set(&body);
    rig.constant.m_Avatar = &avatar;

    AnimationLayerMixerPlayable* layers = rig.Make<AnimationLayerMixerPlayable>();
    EvaluationOutput* captured = CreateEvaluationOutput(rig.constant, rig.heap);
    // A and B are marked unwritten, so the captured poses carry only the human part.
    kinetra::FillValueArrayMask(*captured->m_Mask, false);
    // The first pass makes layer 0 with 0.3, the second layer 1 with 0.7. One source output serves
    // both, because each pose copies it during its prepare.
    for (float finger : {0.3f, 0.7f})
    {
        AnimationPosePlayable* pose = rig.Make<AnimationPosePlayable>();
        pose->SetCapturePose(true);
        pose->AllocateMemory(rig.constant);
        captured->m_HumanPose->m_LeftHandPose.m_DoFArray[0] = finger;
        captured->m_HumanPose->m_RightHandPose.m_DoFArray[0] = finger;
        captured->m_HumanPose->m_DoFArray[0] = finger;
        pose->PrepareAnimationEvaluation(rig.constant, captured);
        ConnectPlayables(pose, layers, 0, -1);
    }
    // The poses already have their memory from the loop, so only the layer mixer needs it here.
    layers->AllocateMemory(rig.constant);
    EvaluationOutput* out = CreateEvaluationOutput(rig.constant, rig.heap);
    layers->Evaluate(rig.constant, {}, *out);
    EXPECT_NEAR(out->m_HumanPose->m_DoFArray[0], 0.7f, 1e-6) << "the top layer overrides";
    EXPECT_NEAR(out->m_HumanPose->m_RightHandPose.m_DoFArray[0], 0.7f, 1e-6);
    // The body and the right hand, set to the same inputs, do reach 0.7, so this 0 comes from the
    // missing hand and not from a layer that failed to play.
    EXPECT_EQ(out->m_HumanPose->m_LeftHandPose.m_DoFArray[0], 0.0f) << "no left hand: its fingers stay reset";
    DestroyEvaluationOutput(out, rig.heap);
    DestroyEvaluationOutput(captured, rig.heap);
}

// ---- frame after frame on one tree -------------------------------------------------------------------------------

// Two layers, each a mixer of two clips, evaluated the way an animator does
// it into one output kept across frames.
struct TwoLayerTree
{
    // The tree borrows the rig's heap and clips, so the rig must be declared first and outlive it.
    PlayableRig& rig;
    AnimationLayerMixerPlayable* layers;
    AnimationMixerPlayable* mixers[2];
    EvaluationOutput* output;

    TwoLayerTree(PlayableRig& r, bool preallocate, const kinetra::StateMachineClip* clips[4]) : rig(r)
    {
        layers = rig.Make<AnimationLayerMixerPlayable>();
        // Chooses whether the layer mixer keeps an output per layer or shares one; it is set
        // before the layers are connected and before any memory is allocated.
        layers->SetPreallocateOutputs(preallocate);
        for (int l = 0; l < 2; ++l)
        {
            mixers[l] = rig.Make<AnimationMixerPlayable>();
            ConnectAnimationPlayable(mixers[l], layers, -1, 0);
            // Clips 0 and 1 go to layer 0, clips 2 and 3 to layer 1.
            for (int i = 0; i < 2; ++i)
                ConnectAnimationPlayable(rig.ClipPlayable(clips[l * 2 + i]), mixers[l], -1, 0);
        }
        output = CreateEvaluationOutput(rig.constant, rig.heap);
    }
    ~TwoLayerTree() { DestroyEvaluationOutput(output, rig.heap); }

    // Layer 0 has no parameter: it keeps the full weight it received on connection, and the
    // expected values rely on that.
    void Weights(float layer1, float w00, float w01, float w10, float w11)
    {
        layers->SetInputWeight(1, layer1);
        mixers[0]->SetInputWeight(0, w00);
        mixers[0]->SetInputWeight(1, w01);
        mixers[1]->SetInputWeight(0, w10);
        mixers[1]->SetInputWeight(1, w11);
    }
    void Frame()
    {
        // Runs every frame so that a node connected since the last one gets its memory; for nodes
        // that already have it, the call must not allocate again.
        AllocateMemoryRecursive(layers, rig.constant);
        AnimationEvaluationInput input;
        // Preparing comes before evaluating, as it settles pending input changes. The null means
        // there is no earlier output to capture from.
        layers->PrepareAnimationEvaluation(rig.constant, nullptr);
        BeginEvaluation(rig.constant, input, *output);
        layers->Evaluate(rig.constant, input, *output);
        EndEvaluation(rig.constant, input, *output);
    }
    std::vector<float> Values() const
    {
        return {output->m_Values->m_FloatValues[0], output->m_Values->m_FloatValues[1]};
    }
};

// What a mixer keeps from one frame (the values and marks of an input that
// no longer plays, a layer it no longer blends) never shows in a later one.
TEST(AnimationPlayableFrames, WhatTheMixersKeepDoesNotLeakIntoLaterFrames)
{
    struct Step
    {
        const char* what;
        float layer1, w00, w01, w10, w11;
        bool swapInW; // layer 0's second clip replaced by W before the frame
        // First step: layer 0 mixes to A = 2 and B = 0.5 * 2 + 0.5 * 20 = 11, layer 1 to A = 0.5 *
        // 100 + 0.5 * 10 = 55 and B = 125, giving 28.5 and 68. In the third step only Z plays, so
        // layer 1 writes just B = 0.5 * 50 + 0.5 * 20 = 35; a mark kept from Q would overwrite A
        // as well. With W, layer 0 mixes to A = 3 and B = 4.
        float a, b;
    };
    // Layer 0 mixes X (A=1, B=2) and Y (A=3 only); layer 1 mixes Q (A=100,
    // B=200) and Z (B=50 only); defaults A=10, B=20; W holds A=5, B=6.
    const Step steps[] = {
        {"both layers blend", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, false, 2 + 0.5f * (55 - 2), 11 + 0.5f * (125 - 11)},
        {"layer 1 at weight 0", 0, 0.5f, 0.5f, 0.5f, 0.5f, false, 2, 11},
        {"layer 1 back without Q: it writes only B", 1, 0.5f, 0.5f, 0, 0.5f, false, 2, 35},
        {"a clip swapped in layer 0", 1, 0.5f, 0.5f, 0, 0.5f, true, 3, 35},
        {"full inputs pass straight through", 0.5f, 0, 1, 1, 0, false, 5 + 0.5f * 95, 6 + 0.5f * 194},
        {"and blend again", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, false, 3 + 0.5f * (55 - 3), 4 + 0.5f * (125 - 4)},
    };
    // Both ways of storing layer outputs must give the same numbers.
    for (bool preallocate : {true, false})
    {
        PlayableRig rig;
        const kinetra::StateMachineClip* clips[4] = {Hold(rig, 1, 2), rig.Ramp("A", 3, 3), Hold(rig, 100, 200),
                                                     rig.Ramp("B", 50, 50)};
        // W is added before the tree is built, so its binding is already in the constant when the
        // nodes allocate their memory.
        const kinetra::StateMachineClip* w = Hold(rig, 5, 6);
        TwoLayerTree tree(rig, preallocate, clips);
        for (const Step& s : steps)
        {
            if (s.swapInW)
            {
                // The input is replaced at index 1 and not appended, so the mixer keeps two inputs
                // and the weights set below still refer to the same places.
                AnimationPlayable* old = tree.mixers[0]->GetAnimationInput(1);
                DisconnectAnimationPlayable(tree.mixers[0], 1);
                old->Release();
                ConnectAnimationPlayable(rig.ClipPlayable(w), tree.mixers[0], 1, 0);
            }
            tree.Weights(s.layer1, s.w00, s.w01, s.w10, s.w11);
            tree.Frame();
            ExpectValues(tree.Values(), {s.a, s.b},
                         (std::string(s.what) + (preallocate ? " (layer outputs)" : " (shared output)")).c_str());
        }
    }
}

// Once every node has played, frames allocate nothing: blended and
// pass-through mixers, both layer mixer kinds, an additive layer and a
// loop-blended clip.
TEST(AnimationPlayableFrames, AllocateNothingOnceEveryNodeHasPlayed)
{
    for (bool preallocate : {true, false})
    {
        PlayableRig rig;
        kinetra::StateMachineClip* looped = rig.Ramp("A", 0, 2, 1, true);
        // The last element is the looping ramp only until another clip is added, so this must
        // directly follow the Ramp call.
        rig.clips.back()->m_LoopBlend = true;
        const kinetra::StateMachineClip* clips[4] = {Hold(rig, 1, 2), looped, rig.Ramp("A", 0, 4),
                                                     rig.Ramp("B", 50, 60)};
        TwoLayerTree tree(rig, preallocate, clips);
        tree.layers->GetLayer(1)->m_Additive = true;
        // The time cycles through 0 to 0.9. Every third frame has weights 1 and 0, the
        // pass-through path, and the rest blend 0.25 with 0.75. When i % 4 is 1, layer 1 drops to
        // weight 0, so nodes stop and start playing again.
        auto frame = [&](int i) {
            const float t = 0.1f * float(i % 10);
            for (AnimationMixerPlayable* m : tree.mixers)
                for (uint32_t k = 0; k < 2; ++k)
                    static_cast<AnimationClipPlayable*>(m->GetAnimationInput(k))->SetTime(t);
            const float w = i % 3 == 0 ? 1.0f : 0.25f;
            tree.Weights(i % 4 == 1 ? 0.0f : 0.5f, w, 1 - w, 1 - w, w);
            tree.Frame();
        };
        // Three frames are enough to warm up: frame 0 passes one input of each mixer through,
        // frame 1 mutes layer 1, and frame 2 blends all four clips with both layers on.
        for (int i = 0; i < 3; ++i)
            frame(i);
        velto::test::AllocationCount count;
        // The weight pattern repeats every 12 frames, so 37 frames run through each combination at
        // least three times.
        for (int i = 3; i < 40; ++i)
            frame(i);
        // Counting ends before the check, so that allocations made by the test library are not
        // included.
        count.Stop();
        EXPECT_EQ(count.Count(), 0) << (preallocate ? "layer outputs" : "shared output");
        const std::vector<float> last = tree.Values();
        EXPECT_FALSE(std::isnan(last[0]) || std::isnan(last[1]));
    }
}
} // namespace
