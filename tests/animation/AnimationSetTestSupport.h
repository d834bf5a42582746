#pragma once
// Clips and controllers for the binding-set and animator-binding tests:
// clip blobs whose curves are listed binding by binding, each one animated
// (streamed keys) or held at constants.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "tools/databuild/AnimationBuilders.h"

#include <string>
#include <vector>

namespace animation_test
{
uint32_t Hash(const std::string& text);

GenericBinding TransformBinding(const std::string& path, uint32_t attribute);
GenericBinding FloatBinding(const std::string& path, const std::string& attribute, ClassID classID);
// An object-reference curve of a sprite renderer.
GenericBinding ReferenceBinding(const std::string& path, const std::string& attribute);

struct ClipBinding
{
    GenericBinding binding;
    bool constant = false;
    std::vector<float> constants;                    // constant: one per curve
    std::vector<std::vector<databuild::CurveKey>> keys; // animated: per curve; empty: 0 to 1 over a second
};
ClipBinding Animated(const GenericBinding& binding, std::vector<std::vector<databuild::CurveKey>> keys = {});
ClipBinding Constant(const GenericBinding& binding, std::vector<float> values);

// A clip over [0, 1] whose blob holds the animated bindings' curves
// (streamed) and then the constant ones, in list order within each group;
// its generic bindings follow the same order.
AnimationClip* MakeClip(const std::vector<ClipBinding>& bindings);
// Shortens the constant data of a clip's blob to count floats.
void TruncateConstants(AnimationClip& clip, uint32_t count);

// A controller of float parameters with default values (0.5 each unless
// given) and one layer per skeleton mask entry (null: no mask).
kinetra::ControllerConstant* MakeController(const std::vector<std::string>& parameters,
                                            const std::vector<kinetra::SkeletonMask*>& layerMasks,
                                            kinetra::memory::Allocator& arena,
                                            const std::vector<float>& defaults = {});
} // namespace animation_test
