#pragma once
// A tester's panel of three sliders that tune the thrown body while playing:
// its gravity scale, the bounciness of its collider's shared physics material
// (so every collider of that material changes with it) and its throw force.
// Each label's scene text is the format its value is shown with, kept at
// start and applied every frame. The body is found when not set, and looked
// for again each frame while there is none; each slider takes its first
// value from the body once, and only a slider that did so is written back.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"

namespace Game
{
using ambrel::Ref;
using ambrel::String;

struct PhysicsTuningPanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::GameObject> target;
    // Gravity
    Ref<VeltoEngine::UI::Text> gravityLabel;
    Ref<VeltoEngine::UI::Slider> gravitySlider;
    String* gravityFormat;
    bool gravityReady;
    // Bounce
    Ref<VeltoEngine::UI::Text> bounceLabel;
    Ref<VeltoEngine::UI::Slider> bounceSlider;
    String* bounceFormat;
    bool bounceReady;
    // ThrowForce
    Ref<VeltoEngine::UI::Text> forceLabel;
    Ref<VeltoEngine::UI::Slider> forceSlider;
    String* forceFormat;
    bool forceReady;

    void Start();
    void Update();

    void FindTarget();
    // Takes each slider's first value from the target, once per slider.
    void InitialiseGroups();
    static String* FormatValue(String* format, float value);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::PhysicsTuningPanel, "Game", "PhysicsTuningPanel")
