// Animator controllers read from arbitrary bytes (seeded by the writer with
// both byte orders, with and without type trees): a read must give a
// controller whose blob is sound, whose behaviour ranges stay inside their
// lists, whose post-load builds its binding set once, and which a controller
// playable can play for some frames with parameters taken from the data.
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>

namespace
{
using transfer_read::Require;

// The check callback receives only the object, so the input bytes reach it through these two.
const uint8_t* gData = nullptr;
size_t gSize = 0;

// Checks the lists as read first, then the blob, and only then loads and plays the controller. A
// controller without a blob is accepted once its lists have passed.
void CheckController(Object& object)
{
    AnimatorController* controller = dynamic_instanceid_cast<AnimatorController>(&object);
    if (controller == nullptr)
        return;
    const kinetra::StateMachineBehaviourVectorDescription& d = controller->GetStateMachineBehaviourDescription();
    for (uint32_t index : d.m_StateMachineBehaviourIndices)
        Require(index < controller->GetStateMachineBehaviours().size());
    // The start is widened before the addition so that a huge one cannot wrap back into range:
    // 0xFFFFFFFF plus 2 stays 0x100000001 instead of becoming 1.
    for (const kinetra::StateMachineBehaviourRange& r : d.m_StateMachineBehaviourRanges)
        Require(uint64_t(r.second.m_StartIndex) + r.second.m_Count <= d.m_StateMachineBehaviourIndices.size());
    for (const auto& entry : controller->GetTOS())
        Require(controller->LookupNameByHash(entry.first) == entry.second);
    kinetra::ControllerConstant* constant = controller->GetControllerConstant();
    if (constant == nullptr)
        return;
    Require(kinetra::CheckConstant(*constant));
    controller->PostLoad(0);
    const ControllerClipBindings* bindings = controller->GetClipBindings();
    Require(bindings != nullptr && bindings->m_ClipCount == controller->GetAnimationClips().size());
    // A second load must keep the same binding set; a changed pointer means it was built again.
    controller->PostLoad(0);
    Require(controller->GetClipBindings() == bindings);

    // Declared before the playable and the output because both are created from it and must be
    // handed back to it below.
    kinetra::memory::KinetraAllocator heap(kMemAnimation);
    AnimatorControllerPlayable* playable = CreateAnimatorControllerPlayable(heap);
    playable->SetController(controller);
    Require(playable->IsValid());
    // Points into the controller's own blob, so the controller has to outlive the frames below.
    // Either array may be null, which is why evaluation is guarded in the loop.
    AnimationEvaluationConstant evaluation;
    evaluation.m_Values = constant->m_Values.Get();
    evaluation.m_DefaultValues = constant->m_DefaultValues.Get();
    EvaluationOutput* output = CreateEvaluationOutput(evaluation, heap);
    const kinetra::ValueArrayConstant* parameters = constant->m_Values.Get();
    for (int frame = 0; frame < 12; ++frame)
    {
        // A parameter and a value from the data each frame.
        if (parameters && parameters->m_Count && gSize)
        {
            // The stride of 7 spreads the picks over the input: with 20 bytes, frames 0 to 3 read
            // offsets 0, 7, 14 and 1. The byte 200 with three parameters picks index 2 and sets
            // 3.125, 0 and false. All three setters get the same id, whatever type that parameter
            // has.
            const uint8_t byte = gData[size_t(frame * 7) % gSize];
            const uint32_t id = parameters->m_ValueArray[byte % parameters->m_Count].m_ID;
            playable->SetFloat(id, float(byte) / 64.0f);
            playable->SetInteger(id, byte & 3);
            playable->SetBool(id, (byte & 1) != 0);
        }
        // Frames 4 and 9 advance by zero time, the other ten by 0.1.
        playable->UpdateStateMachines(frame % 5 == 4 ? 0.0f : 0.1f);
        AllocateMemoryRecursive(playable, evaluation);
        AnimationEvaluationInput input;
        playable->PrepareAnimationEvaluation(evaluation, nullptr);
        // Preparation runs even when there is nothing to evaluate into; only the evaluation itself
        // needs the output and the default values.
        if (output && evaluation.m_DefaultValues)
        {
            BeginEvaluation(evaluation, input, *output);
            playable->Evaluate(evaluation, input, *output);
            EndEvaluation(evaluation, input, *output);
        }
        // Queried after every frame, so the state and clip records are also read in the middle of
        // whatever the parameters set off. The flag for the clip query alternates, true on even
        // frames.
        for (int32_t layer = 0; layer < playable->GetLayerCount(); ++layer)
        {
            AnimatorStateInfoRecord info;
            for (int32_t kind = 0; kind < 3; ++kind)
                playable->GetAnimatorStateInfoOfKind(layer, kind, info);
            std::vector<AnimatorClipInfoRecord> clips;
            playable->GetAnimatorClipInfo(layer, frame % 2 == 0, clips);
        }
    }
    // The output goes first, then what the playable tree holds, and last the tree itself, since
    // releasing still needs the playable.
    DestroyEvaluationOutput(output, heap);
    ReleaseRecursive(playable);
    playable->DestroyTree(heap);
}

bool IsController(ClassID id)
{
    return id == kClassAnimatorController;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    // Set before the objects are read, because the checks run during that call. The bytes belong
    // to the caller, so each run stores its own pointer and size.
    gData = data;
    gSize = size;
    transfer_read::ReadEachObject(data, size, 8, &IsController, &CheckController);
    return 0;
}
