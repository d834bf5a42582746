#pragma once
// The tween sample: an orthographic camera on layer 8 over a flat
// background, a red square that a script sends along a Catmull-Rom path at
// start and a blue square that the same script fades out and back in with a
// chain of two tweens (the path and the times are the script's,
// managed/game/TweenSampleScripts.h). Written only when the build options
// ask for it; every other camera and light is then switched off.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace databuild
{
struct TweenContentLayout
{
    static constexpr int kLayer = 8;
    // The camera looks down +z at the origin and sees 2 x kOrthographicSize units high.
    static constexpr float kOrthographicSize = 5.0f;
    static constexpr float kMoverSize = 0.5f;
    static constexpr float kFaderX = -1.4f, kFaderY = 3.4f, kFaderSize = 1.2f;
    static constexpr float kBackground[3] = {0.1f, 0.11f, 0.13f};
    static constexpr float kMoverColor[3] = {0.95f, 0.2f, 0.15f};
    static constexpr float kFaderColor[3] = {0.15f, 0.4f, 0.95f};
};

struct TweenContent : SampleContent
{
    // "Tween Sample", the parent of both squares, for the script entry.
    std::vector<Velto::GameObject*> scripted;
};

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
TweenContent AddTweenContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);
// The sample's script on "Tween Sample", its fields naming the two squares.
void AppendTweenSceneScripts(std::vector<ScriptComponentEntry>& scripts);
} // namespace databuild
