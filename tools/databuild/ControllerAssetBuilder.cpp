/*
 * Wraps the constant from BuildController in an AnimatorController and adds what the constant
 * holds only as numbers: the clips its leaves index and the names behind its hashes.
 */
#include "tools/databuild/ControllerAssetBuilder.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/objects/BaseObject.h"

namespace databuild
{
namespace
{
void AddName(AnimatorController& controller, const std::string& name)
{
    // Unset names, such as a missing tag, get no entry in the table.
    if (!name.empty())
        controller.GetTOS().emplace(AnimationNameID(name), name);
}
} // namespace

AnimatorController* BuildAnimatorController(const ControllerDescription& description,
                                            const std::vector<AnimationClip*>& clips)
{
    AnimatorController* controller = NewObject<AnimatorController>();
    kinetra::ControllerConstant* constant = BuildController(description, controller->GetBlobAllocator());
    controller->SetControllerConstant(constant, constant ? kinetra::blob::ComputeBlobSize(*constant) : 0);
    // Order matters: a leaf with clip 2 means the third pointer here, so the list must not be
    // sorted or thinned.
    for (AnimationClip* clip : clips)
        controller->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(clip));
    for (const ParameterDescription& p : description.parameters)
        AddName(*controller, p.name);
    for (const LayerDescription& l : description.layers)
        AddName(*controller, l.name);
    for (const StateMachineDescription& m : description.stateMachines)
    {
        AddName(*controller, m.name);
        for (const StateDescription& s : m.states)
        {
            AddName(*controller, s.name);
            AddName(*controller, s.tag);
            // Must be spelled exactly as StatePathID joins it, for example "Base.Run", or the key
            // would not be the hash of its text.
            const std::string path = m.name + "." + s.name;
            controller->GetTOS().emplace(StatePathID(m.name, s.name), path);
        }
    }
    return controller;
}
} // namespace databuild
