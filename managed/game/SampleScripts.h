#pragma once
// The sample scene's two scripts: the launcher on the ball, which throws it
// on the first touch with a sound, and the target, which changes its
// material's colour and sounds when a body hits it.
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Physics2D.h"

namespace sample
{
using ambrel::Ref;

constexpr const char* kSampleAssembly = "Assembly - Sample.dll";
constexpr const char* kSampleNamespace = "Sample";

struct Launcher : VeltoEngine::MonoBehaviour
{
    VeltoEngine::Vector2 throwVelocity;
    // Played where the ball starts, besides its own source's clip.
    Ref<VeltoEngine::AudioClip> launchChirp;
    bool thrown;

    void Update();
};

struct Target : VeltoEngine::MonoBehaviour
{
    // The material its renderer draws with; a hit recolours it.
    Ref<VeltoEngine::Material> material;
    VeltoEngine::Color hitColor;
    // The sound of every hit after the first (the first plays the target's own source).
    Ref<VeltoEngine::AudioClip> thud;
    int32_t hits;

    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision);
};
} // namespace sample

AMBREL_MANAGED_NAME(sample::Launcher, "Sample", "Launcher")
AMBREL_MANAGED_NAME(sample::Target, "Sample", "Target")
