/*
 * Hashes the ambient inputs so that a change can be noticed by comparing two values. Each input is
 * chained through SpookyHash with the previous result as the seed, so the order and the size of
 * the steps are part of the value. ComputeEnvironmentHash selects the inputs by ambient mode and
 * builds on ComputeSkyboxHash when there is a skybox material.
 */
#include "Runtime/GI/Enlighten/GIInputHashing.h"

#include "Runtime/GI/Enlighten/GIParameterHashing.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/math/ColorSpace.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

#include <cstdint>

namespace
{
// The pair a, b is both seed and result; callers pass the same two variables from step to step.
void Chain(const void* data, size_t size, uint64_t& a, uint64_t& b)
{
    SpookyHash::Hash128(data, size, &a, &b);
}

int32_t LinearColorSpaceFlag()
{
    return GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
}
} // namespace

const char* GetSolverTypeName(int solverType)
{
    switch (solverType)
    {
    case 0: return "ref";
    case 1: return "sse";
    case 3: return "ps3";
    case 5:
    case -1: return "neo";
    default: return "nil";
    }
}

Hash128 ComputeSkyboxHash(const RenderSettings& settings)
{
    Vector3f direction(0.0f, 0.0f, -1.0f);
    // Without a sun the unrotated axis is hashed.
    if (const Light* sun = settings.GetSunLight())
        direction = sun->GetGameObject().GetTransform().TransformDirection(direction);
    const Hash128 material = HashMaterialProperties(settings.GetSkyboxMaterial());
    // Hashed after rounding, so tiny differences in the sun's rotation do not count as a change.
    const Hash128 quantized = HashVector3Rounded(&direction.x);
    uint64_t a = material.hashData.u64[0], b = material.hashData.u64[1];
    Chain(&quantized, sizeof(quantized), a, b);
    const int32_t linear = LinearColorSpaceFlag();
    Chain(&linear, sizeof(linear), a, b);
    return Hash128(a, b);
}

Hash128 ComputeEnvironmentHash(const RenderSettings& settings)
{
    const float intensity = settings.GetAmbientIntensity();
    // Written as a negated test so that NaN also yields the zero hash.
    if (!(intensity > 0.0f))
        return Hash128();
    const int mode = settings.GetAmbientMode();
    // Skybox mode without a material falls through to the flat colour, matching
    // FillEnvironmentCube.
    if (mode == kAmbientSkybox && settings.GetSkyboxMaterial() != nullptr)
    {
        const Hash128 sky = ComputeSkyboxHash(settings);
        uint64_t a = sky.hashData.u64[0], b = sky.hashData.u64[1];
        Chain(&intensity, sizeof(intensity), a, b);
        return Hash128(a, b);
    }
    uint64_t a = 0, b = 0;
    if (mode == kAmbientTrilight)
    {
        const ColorRGBA colours[3] = {settings.GetAmbientSkyColor(), settings.GetAmbientEquatorColorScaled(),
                                      settings.GetAmbientGroundColorScaled()};
        // One step per colour: the chain differs from one 48-byte step.
        for (const ColorRGBA& colour : colours)
            Chain(&colour, sizeof(colour), a, b);
        const int32_t linear = LinearColorSpaceFlag();
        Chain(&linear, sizeof(linear), a, b);
        return Hash128(a, b);
    }
    const ColorRGBA sky = settings.GetAmbientSkyColor();
    // Only exact black counts, whatever the alpha.
    if (sky.r == 0.0f && sky.g == 0.0f && sky.b == 0.0f)
        return Hash128();
    Chain(&sky, sizeof(sky), a, b);
    return Hash128(a, b);
}
