/*
 * Plays ramp clips through a controller's state machines and reads back the value of curve 0 from
 * the playables hanging under the slot roots. Clips are added first; Build, or Bind once the
 * constant is set, then publishes their addresses and creates the memory, input and workspace.
 * After that a test sets parameters, calls Step and reads Value. Reading changes state too: the
 * result is kept per machine and motion set, and a frozen pose met later takes over that number.
 */
#pragma once
// A controller played at the Kinetra level, for the state-machine tests and
// the benchmark: the constant with its clip table, the per-animator memory,
// input and workspace, one slot root per state machine and motion set, and
// a small evaluator that reads the played value of a clip curve out of the
// slot playables (port weights times mixer weights times the sampled clips;
// a frozen pose holds the value its slot had when it froze). Header-only,
// without the test framework.
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "Runtime/animation/kinetra/StateMachine.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "tools/databuild/ControllerBuilders.h"

#include <cmath>
#include <typeinfo>
#include <vector>

namespace kinetra_test
{
// Sits in played at the same index as its record in clips, which lets Sample get from a record's
// address to the data needed for sampling.
struct PlayedClip
{
    kinetra::ClipMuscleConstant* constant = nullptr;
    kinetra::StreamedClipCache* cache = nullptr;
};

class ControllerRig
{
public:
    kinetra::memory::ChainedAllocator arena{1 << 16};
    kinetra::memory::KinetraAllocator heap{kMemAnimation};
    kinetra::ControllerConstant* constant = nullptr;
    std::vector<kinetra::StateMachineClip> clips;
    std::vector<PlayedClip> played;
    kinetra::StateMachineClipTable table;
    kinetra::ControllerMemory* memory = nullptr;
    kinetra::ControllerInput* input = nullptr;
    kinetra::ControllerWorkspace* workspace = nullptr;
    std::vector<std::vector<Playable*>> roots; // [state machine][motion set]
    // Bind overwrites this with one 0 per layer, so weights have to be set after Build.
    std::vector<float> layerWeights;
    // Not sized from the constant, so it covers controllers of up to 16 layers.
    bool layerAdditive[16] = {};
    kinetra::ControllerStepContext context;

    ControllerRig() = default;
    // The rig owns raw pointers and its context points at its own table and heap; a copy would
    // free the same objects twice.
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    // A clip of one curve going linearly from a to b over length seconds
    // (looping clips wrap).
    int32_t AddRampClip(float a, float b, float length = 1.0f)
    {
        using databuild::CurveKey;
        // Both tangents of both keys equal the slope of the chord, which makes the cubic between
        // them a straight line. From 2 to 6 over 2 seconds the slope is 2, and the value at 0.5 is
        // 3. The length must not be 0.
        const float slope = (b - a) / length;
        kinetra::Clip* clip =
            databuild::BuildClip({{CurveKey{0, a, slope, slope}, CurveKey{length, b, slope, slope}}}, {}, {}, arena);
        PlayedClip p;
        p.constant = databuild::BuildClipMuscleConstant(clip, 0, length, arena);
        p.cache = kinetra::CreateStreamedClipCache(*clip, kinetra::ClipCurveCount(*clip), heap);
        played.push_back(p);
        kinetra::StateMachineClip record;
        record.m_Constant = p.constant;
        // Read before the push, so the first clip gets 1000 and the third 1002, while the returned
        // index is 0 and 2.
        record.m_InstanceID = int32_t(1000 + clips.size());
        clips.push_back(record);
        return int32_t(clips.size() - 1);
    }

    void Build(const databuild::ControllerDescription& description)
    {
        constant = databuild::BuildController(description, arena);
        Bind();
    }

    void Bind()
    {
        // The table keeps a bare pointer into the vector. A clip added after this point may move
        // the storage and is not counted in the table either.
        table.m_Clips = clips.data();
        table.m_Count = uint32_t(clips.size());
        memory = kinetra::CreateControllerMemory(*constant, heap);
        input = kinetra::CreateControllerInput(*constant, heap);
        workspace = kinetra::CreateControllerWorkspace(*constant, heap);
        roots.resize(constant->m_StateMachineCount);
        for (uint32_t s = 0; s < constant->m_StateMachineCount; ++s)
        {
            const uint32_t sets = constant->m_StateMachineArray[s]->m_MotionSetCount;
            for (uint32_t m = 0; m < sets; ++m)
            {
                Playable* root = new Playable();
                ConnectPlayables(nullptr, root, -1, -1);
                ConnectPlayables(nullptr, root, -1, -1);
                roots[s].push_back(root);
            }
            // Taken only after the inner vector has all its roots, because a later push_back could
            // reallocate it and leave the workspace with a stale pointer.
            workspace->m_StateMachineOutputs[s]->m_SlotRoots = roots[s].data();
        }
        layerWeights.assign(constant->m_LayerCount, 0.0f);
        context.m_Clips = &table;
        context.m_PlayableAllocator = &heap;
        // Four entries per state machine, addressed as s * 4 + set, so the motion set passed to
        // Value has to stay below 4.
        lastValue.assign(constant->m_StateMachineCount * 4, 0.0f);
        // The reserved capacity doubles as the limit at which Capture starts to drop its oldest
        // entry, so Value relies on Bind having run.
        captures.reserve(64);
    }

    ~ControllerRig()
    {
        for (auto& perMachine : roots)
            for (Playable* root : perMachine)
            {
                // The subtrees go back to the heap they were allocated from before their root is
                // deleted, since the root is the way to reach them.
                for (uint32_t i = 0; i < root->GetInputCount(); ++i)
                    kinetra::GetPlainStateMachinePlayables().DestroySubtree(root->GetInput(i), heap);
                delete root;
            }
        kinetra::DestroyControllerWorkspace(workspace, heap);
        kinetra::DestroyControllerInput(input, heap);
        kinetra::DestroyControllerMemory(memory, heap);
        for (PlayedClip& p : played)
            kinetra::DestroyStreamedClipCache(p.cache, heap);
    }

    // One frame, with the first-evaluation bookkeeping of the caller.
    void Step(float dt)
    {
        // The state goes from 0 to 1 on the first step with a nonzero dt and to 2 after that
        // evaluation. Steps with dt 0 before it leave the state at 0, so they don't use up the
        // first evaluation.
        if (memory->m_FirstEval == 0 && dt != 0)
            memory->m_FirstEval = 1;
        kinetra::EvaluateControllerStateMachines(*constant, *memory, *input, *workspace, context, dt,
                                                 layerWeights.data(), layerAdditive);
        if (memory->m_FirstEval == 1)
            memory->m_FirstEval = 2;
    }

    kinetra::StateMachineMemory& Machine(uint32_t s = 0) { return *memory->m_StateMachineMemory[s]; }
    kinetra::StateMachineOutput& Output(uint32_t s = 0) { return *workspace->m_StateMachineOutputs[s]; }
    const kinetra::ValueConstant& Parameter(const std::string& name) const
    {
        // The result is used as an index without a check, so the name must be a parameter of the
        // built controller.
        const uint32_t i = kinetra::FindValueIndex(constant->m_Values.Get(), databuild::AnimationNameID(name));
        return constant->m_Values->m_ValueArray[i];
    }
    void SetFloat(const std::string& name, float v) { memory->m_Values->m_FloatValues[Parameter(name).m_Index] = v; }
    void SetBool(const std::string& name, bool v) { memory->m_Values->m_BoolValues[Parameter(name).m_Index] = v; }
    bool GetBool(const std::string& name) { return memory->m_Values->m_BoolValues[Parameter(name).m_Index]; }
    void SetInt(const std::string& name, int32_t v) { memory->m_Values->m_IntValues[Parameter(name).m_Index] = v; }

    // The value curve 0 takes below the slot root of a state machine.
    float Value(uint32_t s = 0, uint32_t set = 0)
    {
        Playable* root = roots[s][set];
        float v = 0;
        for (uint32_t port = 0; port < root->GetInputCount(); ++port)
        {
            const float w = root->GetInputWeight(int32_t(port));
            Playable* slot = root->GetInput(port);
            if (slot == nullptr || w == 0)
                continue;
            // Slots are summed by port weight without normalising: 0.25 of a slot at 4 and 0.75 of
            // a slot at 8 give 7.
            v += w * SlotValue(slot, lastValue[s * 4 + set]);
        }
        // Stored after the loop, so that poses met during this read still see the previous result.
        // A test that wants a pose to hold a particular value has to call Value just before the
        // freeze.
        lastValue[s * 4 + set] = v;
        return v;
    }

    // The sum of the weights a mixer gives its clips (1 for a frozen pose).
    static float SlotWeight(Playable* slot)
    {
        if (slot == nullptr)
            return 0;
        if (IsPose(slot))
            return 1;
        float sum = 0;
        for (uint32_t j = 0; j < slot->GetInputCount(); ++j)
            if (slot->GetInput(j))
                sum += slot->GetInputWeight(int32_t(j));
        return sum;
    }

private:
    static bool IsPose(Playable* p) { return typeid(*p) == typeid(kinetra::StatePosePlayable); }

    float SlotValue(Playable* slot, float previous)
    {
        if (IsPose(slot))
            return Capture(slot, previous);
        float v = 0;
        for (uint32_t j = 0; j < slot->GetInputCount(); ++j)
        {
            Playable* p = slot->GetInput(j);
            const float w = slot->GetInputWeight(int32_t(j));
            if (p == nullptr || w == 0)
                continue;
            // A pose can also be one input of a mixer, where it counts by its mixer weight like a
            // clip.
            if (IsPose(p))
            {
                v += w * Capture(p, previous);
                continue;
            }
            kinetra::StateClipFields* f = kinetra::GetPlainStateMachinePlayables().GetClipFields(p);
            if (f == nullptr || f->m_Clip == nullptr)
                continue;
            v += w * Sample(*f);
        }
        return v;
    }

    float Sample(const kinetra::StateClipFields& f)
    {
        // The record's position in clips is its index in played; an address outside the array
        // gives an index that the next check turns into 0.
        const uint32_t index = uint32_t(f.m_Clip - clips.data());
        if (index >= played.size())
            return 0;
        const PlayedClip& p = played[index];
        const float length = p.constant->m_StopTime - p.constant->m_StartTime;
        // The cycle offset is a fraction of the clip length. With length 2, time 4.5 and offset
        // 0.25 this gives 5, which a looping clip wraps to 1 and a clip that doesn't loop clamps
        // to 2.
        float t = float(f.m_Time) + f.m_CycleOffset * length;
        if (f.m_Loop && length > 0)
        {
            // fmod keeps the sign of its argument, so -0.5 with length 2 stays -0.5 and needs one
            // length added to become 1.5.
            t = std::fmod(t, length);
            if (t < 0)
                t += length;
        }
        t = t < 0 ? 0 : (t > length ? length : t);
        return kinetra::SampleClipCurve(*p.constant->m_Clip, t, *p.cache, 0);
    }

    // The first sight of a pose fixes its value; later reads return the stored number even though
    // previous has moved on.
    float Capture(Playable* pose, float previous)
    {
        for (auto& c : captures)
            if (c.first == pose)
                return c.second;
        if (captures.size() == captures.capacity())
            captures.erase(captures.begin());
        captures.push_back({pose, previous});
        return previous;
    }

    std::vector<float> lastValue;
    std::vector<std::pair<Playable*, float>> captures;
};
} // namespace kinetra_test
