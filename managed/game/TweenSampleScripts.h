#pragma once
// The tween sample's script: at start it sends one sprite along a
// Catmull-Rom path through the nodes below and fades another sprite out and
// back in with a chain of two colour tweens of its renderer's "color"
// property (found by name). The nodes and times are here for the data
// builder that places the sprites and for the tests that watch them.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/SampleScripts.h"

namespace sample
{
using ambrel::Ref;

struct TweenSampleLayout
{
    // The curve runs from the second node to the last but one.
    static constexpr int kPathNodes = 6;
    static constexpr float kPath[kPathNodes][2] = {{-2.5f, -4.0f}, {-1.8f, -3.0f}, {1.5f, -1.5f},
                                                   {-1.5f, 1.0f},  {1.8f, 3.0f},   {2.5f, 4.0f}};
    static constexpr float kMoveSeconds = 2.0f;
    // Out to transparent, then back to opaque, each this long.
    static constexpr float kFadeSeconds = 1.0f;
};

struct TweenShowcase : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> mover;
    Ref<VeltoEngine::SpriteRenderer> fader;

    void Start();
};
} // namespace sample

AMBREL_MANAGED_NAME(sample::TweenShowcase, "Sample", "TweenShowcase")
