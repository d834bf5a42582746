#pragma once
// AnimatorController assets made from code: the controller constant of a
// description, the clips its leaves index (in order) and a name table of
// every parameter, state, state path, tag and layer name of the description.
#include <vector>

#include "tools/databuild/ControllerBuilders.h"

class AnimationClip;
class AnimatorController;

namespace databuild
{
// A new run-time controller, not yet post-loaded.
AnimatorController* BuildAnimatorController(const ControllerDescription& description,
                                            const std::vector<AnimationClip*>& clips);
} // namespace databuild
