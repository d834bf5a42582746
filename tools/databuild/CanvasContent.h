#pragma once
// The canvas sample: an overlay canvas and a world-space canvas, each with
// coloured quads (overlapping, one translucent) whose canvas renderers a
// script fills through the vertex-stream calls at start. Its own camera on
// layer 8 clears to a flat colour and sees the world canvas turned a little
// away. Written only when the build options ask for it; every other camera
// and light is then switched off.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace databuild
{
struct CanvasContentLayout
{
    static constexpr int kLayer = 8;
    static constexpr int kOverlayQuads = 3;
    static constexpr int kWorldQuads = 4;
};

struct CanvasContent : SampleContent
{
    // The quads, for the script entries that go onto them.
    std::vector<Velto::GameObject*> scripted;
};

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
CanvasContent AddCanvasContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);
// The quad script on every quad of the sample, with its colour.
void AppendCanvasSceneScripts(std::vector<ScriptComponentEntry>& scripts);
} // namespace databuild
