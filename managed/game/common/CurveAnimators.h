#pragma once
// Small components that animate one property of their object (or of objects
// they list) along animation curves, driven by the frame's delta time: local
// position and scale, world rotation, light intensity, and the alpha of
// renderers, UI images and texts.
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Meshes.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
enum class AnimationWrap : int32_t
{
    Once = 0,
    Loop = 1,
    PingPong = 2,
};

// Normalised time of t seconds over duration; any other wrap value gives 0.
float WrapTime(AnimationWrap wrap, float t, float duration);

// Virtual operations in this order: Play, Stop, Evaluate (abstract).
struct CurveAnimator : VeltoEngine::MonoBehaviour
{
    bool playOnStart;
    bool playing;

    void Ctor();
    void Start();
    void Play() {}
    void Stop() {}
    bool get_IsPlaying() { return playing; }
    void set_IsPlaying(bool value) { playing = value; }

    // Abstract: every animator evaluates its own property.
    using Evaluate = ambrel::InterfaceMethod<CurveAnimator, "Evaluate", void(float)>;
};

struct PositionAnimator : CurveAnimator
{
    VeltoEngine::AnimationCurve* curveX;
    VeltoEngine::AnimationCurve* curveY;
    VeltoEngine::AnimationCurve* curveZ;
    float duration;
    bool additive;
    AnimationWrap wrap;
    float time;
    VeltoEngine::Vector3 startPosition;

    void Ctor();
    void Start();
    void Play();
    void Stop();
    void Update();
    void Evaluate(float t);
};

struct ScaleAnimator : CurveAnimator
{
    VeltoEngine::AnimationCurve* curveX;
    VeltoEngine::AnimationCurve* curveY;
    VeltoEngine::AnimationCurve* curveZ;
    float duration;
    bool additive;
    AnimationWrap wrap;
    float time;
    VeltoEngine::Vector3 startScale;

    void Ctor();
    void Start();
    void Play();
    void Stop();
    void Update();
    void Evaluate(float t);
};

struct RotationAnimator : VeltoEngine::MonoBehaviour
{
    VeltoEngine::AnimationCurve* curveX; // Euler angles in degrees
    VeltoEngine::AnimationCurve* curveY;
    VeltoEngine::AnimationCurve* curveZ;
    float duration;
    bool additive;
    AnimationWrap wrap;
    float time;
    VeltoEngine::Quaternion startRotation;
    bool randomStart;

    void Ctor();
    void Start();
    void Update();
};

struct LightAnimator : VeltoEngine::MonoBehaviour
{
    VeltoEngine::AnimationCurve* curve;
    float duration;
    float factor;
    ambrel::List* lights; // of Light
    bool loop;
    float time;

    void Ctor();
    void Start();
    void Update();
};

struct FadeAnimator : CurveAnimator
{
    VeltoEngine::AnimationCurve* curve;
    ambrel::ArrayOf<VeltoEngine::Renderer*>* renderers;
    ambrel::ArrayOf<VeltoEngine::UI::Image*>* images;
    ambrel::ArrayOf<VeltoEngine::UI::Text*>* texts;
    bool applyOnAwake;
    float time;
    bool includeChildren;

    void Ctor();
    void Awake();
    void Play();
    void Stop();
    void Update();
    void Evaluate(float t) { Apply(curve->Evaluate(t)); }
    void Apply(float alpha);

    // The first of the two colour properties the material has; magenta with neither.
    static VeltoEngine::Color ReadColor(VeltoEngine::Material* material);
    // Writes each of the two colour properties the material has.
    static void WriteColor(VeltoEngine::Material* material, VeltoEngine::Color color);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::AnimationWrap, "Game", "AnimationWrap")
AMBREL_MANAGED_NAME(Game::CurveAnimator, "Game", "CurveAnimator")
AMBREL_MANAGED_NAME(Game::PositionAnimator, "Game", "PositionAnimator")
AMBREL_MANAGED_NAME(Game::ScaleAnimator, "Game", "ScaleAnimator")
AMBREL_MANAGED_NAME(Game::RotationAnimator, "Game", "RotationAnimator")
AMBREL_MANAGED_NAME(Game::LightAnimator, "Game", "LightAnimator")
AMBREL_MANAGED_NAME(Game::FadeAnimator, "Game", "FadeAnimator")
