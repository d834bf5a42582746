#pragma once
// The canvas sample's script: each coloured quad of its canvases gives its
// canvas renderer one quad over its rectangle, built as channel streams and
// turned into vertices by the canvas renderer's stream call.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/game/SampleScripts.h"

namespace sample
{
struct StreamQuad : VeltoEngine::MonoBehaviour
{
    VeltoEngine::Color color;

    void Start();
};
} // namespace sample

AMBREL_MANAGED_NAME(sample::StreamQuad, "Sample", "StreamQuad")
