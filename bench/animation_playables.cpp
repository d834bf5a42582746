// Animators evaluated through their playable trees: 100 controller
// playables of one layer (an idle state blending two clips by a parameter,
// a blink and a squash state reached by parameters and cross-fades), each
// frame stepped, allocated and evaluated (layer mixer, state-machine mixer,
// state mixers, clip playables) over a layout of 32 float values that every
// clip animates; against the same clips sampled and mixed with the same
// weights by a hand-written loop (the floor). Allocations per frame are
// counted: the mixers take their temporary outputs per evaluation.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "Runtime/player/RegistrationLists.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using databuild::BlendTreeDescription;
using databuild::TransitionDescription;
// Used both as the number of playable trees in Scene and as the item count per iteration in the
// two benchmarks, so their rates are both per animator.
constexpr int kAnimators = 100;
constexpr int kValues = 32;
constexpr float kFrame = 1.0f / 60.0f;

// The name is what ties a clip's channel to a slot of the layout: Clip and Scene both call this
// for the same indices, and the two must go on agreeing for the bindings to match.
std::string ValueName(int i)
{
    return "V" + std::to_string(i);
}

// Every value ramps from a to a + 1 over a second, looping.
AnimationClip* Clip(float a)
{
    // Value i runs from a + i at 0 s to a + i + 1 at 1 s, so Clip(10) takes V3 from 13 to 14. The
    // slopes of 1 equal the rise per second, which keeps the ramp straight.
    std::vector<databuild::ClipChannel> channels(kValues);
    for (int i = 0; i < kValues; ++i)
    {
        channels[i].attribute = ValueName(i);
        channels[i].classID = kClassAnimator;
        const float v = a + float(i);
        channels[i].components = {{{0, v, 1, 1}, {1, v + 1, 1, 1}}};
    }
    return databuild::BuildAnimationClip(channels, 0, 1, true);
}

// With the duration read as seconds, 0.25 is 15 frames of kFrame, half of the 30 frames between
// two triggers in Scene::Frame, so a cross-fade ends before the next one is asked for.
TransitionDescription To(const char* destination, const char* parameter, float duration)
{
    TransitionDescription t;
    t.destination = destination;
    t.conditions = {{kinetra::kConditionIf, parameter, 0}};
    t.duration = duration;
    t.fixedDuration = true;
    return t;
}

// The states form a ring, Idle to Blink to Squash to Idle, each link opened by its own trigger.
// Motion numbers are indices into the clip list handed to BuildAnimatorController, so Leaf(3)
// needs that list to hold at least four clips in this order.
databuild::ControllerDescription Description()
{
    databuild::StateDescription idle, blink, squash;
    idle.name = "Idle";
    idle.motions = {BlendTreeDescription::Blend1d("Speed", {0, 1}, {0, 1})};
    idle.transitions = {To("Blink", "Blink", 0.25f)};
    blink.name = "Blink";
    blink.motions = {BlendTreeDescription::Leaf(2)};
    blink.transitions = {To("Squash", "Squash", 0.25f)};
    squash.name = "Squash";
    squash.motions = {BlendTreeDescription::Leaf(3)};
    TransitionDescription back = To("Idle", "Rest", 0.25f);
    squash.transitions = {back};
    databuild::StateMachineDescription machine;
    machine.name = "Base";
    machine.states = {idle, blink, squash};
    databuild::ControllerDescription c;
    c.stateMachines = {machine};
    c.layers = {{"Base"}};
    c.parameters = {{"Speed", kinetra::kFloatType, 0.5f},
                    {"Blink", kinetra::kTriggerType, 0},
                    {"Squash", kinetra::kTriggerType, 0},
                    {"Rest", kinetra::kTriggerType, 0}};
    return c;
}

// The arena and the heap are declared first so that they are destroyed last, after the members
// that point into them. The layout and the default values live in the arena and go with it; what
// comes from the heap is given back by the destructor.
struct Scene
{
    kinetra::memory::ChainedAllocator arena{1 << 16};
    kinetra::memory::KinetraAllocator heap{kMemAnimation};
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    kinetra::ValueArrayConstant* layout = nullptr;
    std::vector<AnimationClipBindingRecord> bindings;
    AnimationEvaluationConstant constant;
    std::vector<AnimatorControllerPlayable*> playables;
    std::vector<EvaluationOutput*> outputs;
    int frame = 0;

    Scene()
    {
        clips = {Clip(0), Clip(10), Clip(100), Clip(1000)};
        controller = databuild::BuildAnimatorController(Description(), clips);
        controller->PostLoad(0);
        std::vector<databuild::ValueDescription> values;
        for (int i = 0; i < kValues; ++i)
            values.emplace_back(ValueName(i));
        // The position in the name list is the value's index in the layout, which is why
        // m_FloatValues[0] in Frame is V0.
        layout = databuild::BuildValueArrayConstant(values, arena);
        // Sized once, before constant takes the raw pointer to its data. Growing this vector later
        // would leave that pointer dangling.
        bindings.resize(clips.size());
        for (size_t i = 0; i < clips.size(); ++i)
            BuildClipBindingRecord(*clips[i]->GetRuntimeAsset(), *layout, bindings[i], heap);
        constant.m_Values = layout;
        constant.m_DefaultValues = kinetra::CreateValueArray(layout, arena);
        constant.m_ClipBindings = bindings.data();
        constant.m_ClipBindingCount = uint32_t(bindings.size());
        // Controller, layout and bindings are shared by all animators; only the playable and its
        // output are per animator, so their state machines run independently.
        for (int i = 0; i < kAnimators; ++i)
        {
            playables.push_back(CreateAnimatorControllerPlayable(heap));
            playables.back()->SetController(controller);
            outputs.push_back(CreateEvaluationOutput(constant, heap));
        }
    }
    ~Scene()
    {
        // Teardown runs from user to used: each tree's evaluation memory, the tree itself and its
        // output, then the bindings, then the controller, and last the clips it was built from.
        for (size_t i = 0; i < playables.size(); ++i)
        {
            ReleaseRecursive(playables[i]);
            playables[i]->DestroyTree(heap);
            DestroyEvaluationOutput(outputs[i], heap);
        }
        for (AnimationClipBindingRecord& b : bindings)
            DestroyClipBindingRecord(b, heap);
        DestroySingleObject(controller);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }

    // Each animator walks idle, blink, squash and back on its own phase.
    float Frame()
    {
        ++frame;
        float sum = 0;
        for (int i = 0; i < kAnimators; ++i)
        {
            AnimatorControllerPlayable& p = *playables[i];
            // The phases are 7 frames apart. As 7 and 120 share no factor, no two of the 100
            // animators have the same step, so at most three triggers fire in a frame. Animator 0
            // gets Blink at frame 30, animator 1 already at frame 23.
            const int step = (frame + i * 7) % 120;
            // Stays within 0 to 1, the range of the idle state's blend, so the mix of its two
            // clips changes every frame.
            p.SetFloat(databuild::AnimationNameID("Speed"), 0.5f + 0.5f * std::sin(float(frame + i) * 0.05f));
            if (step == 30)
                p.SetTrigger(databuild::AnimationNameID("Blink"));
            else if (step == 60)
                p.SetTrigger(databuild::AnimationNameID("Squash"));
            else if (step == 90)
                p.SetTrigger(databuild::AnimationNameID("Rest"));
            // The flag is 1 only during an animator's first frame: raised from 0 before the state
            // machines step and moved on to 2 once the evaluation has ended.
            if (p.GetControllerMemory()->m_FirstEval == 0)
                p.GetControllerMemory()->m_FirstEval = 1;
            // The order matters: the state machines step first, memory is then allocated for the
            // tree as it now stands, and Evaluate runs between BeginEvaluation and EndEvaluation.
            // The output is read only after the last of these.
            p.UpdateStateMachines(kFrame);
            AllocateMemoryRecursive(&p, constant);
            AnimationEvaluationInput input;
            input.m_DeltaTime = kFrame;
            p.PrepareAnimationEvaluation(constant, nullptr);
            BeginEvaluation(constant, input, *outputs[i]);
            p.Evaluate(constant, input, *outputs[i]);
            EndEvaluation(constant, input, *outputs[i]);
            if (p.GetControllerMemory()->m_FirstEval == 1)
                p.GetControllerMemory()->m_FirstEval = 2;
            sum += outputs[i]->m_Values->m_FloatValues[0];
        }
        return sum;
    }
};

// Registers the classes only. Each benchmark builds its own Scene as a local, so there is no
// shared scene and no tear-down to set in main.
bool SetUp()
{
    StartObjectModelClasses();
    return true;
}

void BM_PlayableTreesFrame(benchmark::State& state)
{
    Scene scene;
    // 240 frames are two full rounds of the 120-frame cycle, so each animator has been sent all
    // three triggers before anything is measured.
    for (int warm = 0; warm < 240; ++warm)
    {
        PlayableStoragePool::Get().Replenish();
        benchmark::DoNotOptimize(scene.Frame());
    }
    long allocations = 0;
    for (auto _ : state)
    {
        // Replenishing comes before StartCounting, so what it allocates is left out of the
        // counter, though its time is still part of the iteration.
        PlayableStoragePool::Get().Replenish();
        g_Allocations = 0;
        StartCounting();
        benchmark::DoNotOptimize(scene.Frame());
        StopCounting();
        allocations += g_Allocations.load();
    }
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

// The floor: two clips per animator sampled and mixed by hand into the
// value row (no state machines, no graph, no masks).
void BM_HandWrittenMix(benchmark::State& state)
{
    // Built for its clips and its heap; its playables are never stepped here.
    Scene scene;
    struct Played
    {
        const kinetra::ClipMuscleConstant* clip;
        kinetra::StreamedClipCache* cache;
        kinetra::ClipValues* values;
    };
    std::vector<Played> played;
    // Entries 2i and 2i + 1 belong to animator i and hold clips 0 and 1, each with a cache and
    // value buffer of its own. Animator 3 thus samples entries 6 and 7.
    for (int i = 0; i < kAnimators * 2; ++i)
    {
        const kinetra::ClipMuscleConstant* clip = scene.clips[i % 2]->GetRuntimeAsset();
        played.push_back({clip,
                          kinetra::CreateStreamedClipCache(*clip->m_Clip, kinetra::ClipCurveCount(*clip->m_Clip),
                                                           scene.heap),
                          kinetra::CreateClipValues(*clip->m_Clip, scene.heap)});
    }
    std::vector<float> row(kValues);
    float t = 0;
    for (auto _ : state)
    {
        // Wraps at 1 s, the length of the clips, as their looping would.
        t = std::fmod(t + kFrame, 1.0f);
        float sum = 0;
        for (int i = 0; i < kAnimators; ++i)
        {
            // w lies in 0 to 1 and the two weights sum to 1. With w = 0.5 at t = 0.5, V0 mixes 0.5
            // and 10.5 into 5.5.
            const float w = 0.5f + 0.5f * std::sin(float(i) * 0.05f + t);
            for (int k = 0; k < kValues; ++k)
                row[k] = 0;
            for (int c = 0; c < 2; ++c)
            {
                Played& p = played[i * 2 + c];
                kinetra::SampleClip(*p.clip->m_Clip, t, *p.cache, *p.values);
                const float weight = c == 0 ? 1 - w : w;
                for (int k = 0; k < kValues; ++k)
                    row[k] += weight * p.values->m_Values[k];
            }
            sum += row[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    // Must happen before the function returns, while the scene's heap that these came from still
    // exists.
    for (Played& p : played)
    {
        kinetra::DestroyStreamedClipCache(p.cache, scene.heap);
        kinetra::DestroyClipValues(p.values, scene.heap);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

BENCHMARK(BM_PlayableTreesFrame);
BENCHMARK(BM_HandWrittenMix);

// The last two strings must equal the registered benchmark names, since the pair refers to them by
// text.
const BenchPair kPairs[] = {
    {"100 animators' playable trees per frame vs their clips mixed by hand", "BM_PlayableTreesFrame",
     "BM_HandWrittenMix"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    return RunBenchmarkProgram(argc, argv, program);
}
