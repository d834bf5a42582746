#pragma once
// AnimationClip assets made from code (there is no importer): streamed
// curves in the clip's blob with the generic bindings that name what each
// drives, for the tests and the sample content.
#include <string>
#include <vector>

#include "Runtime/objects/ClassID.h"
#include "tools/databuild/AnimationBuilders.h"

class AnimationClip;

namespace databuild
{
// One animated value: a transform channel (3, 4 or 3 component curves) of
// the transform at path ('/'-joined names below the animated root, "" for
// the root), or one float property of a component there.
struct ClipChannel
{
    enum Kind
    {
        kPosition,
        kRotation,
        kScale,
        kFloat,
    };
    Kind kind = kFloat;
    std::string path;
    std::vector<std::vector<CurveKey>> components;
    // kFloat: the property, the component class and, for a property that a
    // registered custom binding serves, that binding's kind (which hashes
    // the attribute its own way).
    std::string attribute;
    ClassID classID = kClassIDNone;
    int customType = 0;
};

// A new clip (run-time object, not legacy) whose blob holds the channels'
// curves in list order over [startTime, stopTime]; its generic bindings
// have one entry per channel.
AnimationClip* BuildAnimationClip(const std::vector<ClipChannel>& channels, float startTime, float stopTime,
                                  bool loop = false);
} // namespace databuild
