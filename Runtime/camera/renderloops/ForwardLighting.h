#pragma once
// The lights the forward and vertex-lit loops draw an object with, and the
// seams to the lighting code that computes and applies them. Until a
// lighting source is provided every object is lit by nothing but the
// ambient probe the source reports (zero without one). Main thread.
#include "core/math/Rect.h"
#include "core/base/Service.h"

#include <cstddef>
#include <cstdint>

class BaseRenderer;
class Camera;
class GfxDevice;
struct CullResults;
struct CullResultsLighting;
struct ShaderPassContext;
struct VisibleNode;

enum : int
{
    kLoopMaxAdditiveLights = 8,
    kLoopMaxVertexLights = 4,
    kForwardSHCoefficients = 27,
};

// One object's lights: ambient harmonics (9 per colour channel), the main
// light, the per-pixel additive lights and the vertex lights. Lights are
// the lighting subsystem's own records, compared by address.
struct ForwardLightBlock
{
    float sh[kForwardSHCoefficients];
    const void* mainLight;
    int additiveCount;
    float lastAdditiveFade;
    const void* additive[kLoopMaxAdditiveLights];
    int vertexCount;
    const void* vertex[kLoopMaxVertexLights];
    // The last vertex light's share (1 = whole) at the boundary to the SH.
    float lastVertexFade;
    bool mainLightCastsShadows;
    // Where the lighting source keeps the object's own record.
    size_t sourceOffset;
};

// The lights, from the shadows' camera lighting
// (Service<const ForwardLightingSource>).
struct ForwardLightingSource
{
    // At the end of a cull that wants lights: makes results.lighting (the
    // results destroy it through destroyLighting).
    void (*prepareLights)(Camera& camera, CullResults& results) = nullptr;
    void (*destroyLighting)(CullResultsLighting* lighting) = nullptr;
    // Before the objects of a pass: waits for the per-object light job.
    void (*beginPass)(const CullResults& results) = nullptr;
    // Fills the whole block of one object (the caller does not clear it).
    void (*computeBlock)(const CullResults& results, const VisibleNode& node, bool lightmapped, bool vertexLitMode,
                         int pixelLightCount, ForwardLightBlock& out) = nullptr;
    // The ambient harmonics of the scene (27 floats), or null.
    const float* (*ambientSH)() = nullptr;
    // Base pass: main light and vertex lights; 0-type passes: no lights.
    void (*setupBaseLights)(GfxDevice& device, const ForwardLightBlock* block, ShaderPassContext& context) = nullptr;
    void (*setupVertexLights)(GfxDevice& device, const ForwardLightBlock* block, ShaderPassContext& context) = nullptr;
    // Additive pass k; answers whether the light needs the scissor rectangle.
    bool (*setupAdditiveLight)(GfxDevice& device, const ForwardLightBlock& block, int k, float fade,
                               ShaderPassContext& context, RectInt& scissor) = nullptr;
};
// The frame set-up (ambient, fog) and lightmaps, from the lighting subsystem
// (Service<const ForwardEnvironmentSource>).
struct ForwardEnvironmentSource
{
    // Once per camera frame: ambient and fog values, the lightmaps' decode
    // values.
    void (*beginFrame)() = nullptr;
    // Binds the object's lightmaps and their keywords.
    void (*setupLightmaps)(const BaseRenderer& renderer, ShaderPassContext& context) = nullptr;
    // The scene's fog switch; setting it re-applies the fog state.
    bool (*getFog)() = nullptr;
    void (*setFog)(bool on) = nullptr;
};
// What the loops read: the provided tables, or empty ones (all null).
inline const ForwardLightingSource& ForwardLights()
{
    static constexpr ForwardLightingSource kNone{};
    const ForwardLightingSource* source = Service<const ForwardLightingSource>::Get();
    return source != nullptr ? *source : kNone;
}
inline const ForwardEnvironmentSource& ForwardEnvironment()
{
    static constexpr ForwardEnvironmentSource kNone{};
    const ForwardEnvironmentSource* source = Service<const ForwardEnvironmentSource>::Get();
    return source != nullptr ? *source : kNone;
}
// Provides the frame set-up, the lightmaps and the skybox's environment from
// the lighting subsystem (the camera module's registration calls it); the
// lights themselves come from the shadows' camera lighting.
void InstallForwardLightingFromGI();

// What the loops call: each falls back to "no lights" without a source.
void ComputeForwardLightBlock(const CullResults& results, const VisibleNode& node, bool lightmapped,
                              bool vertexLitMode, int pixelLightCount, ForwardLightBlock& out);
bool SameLights(const ForwardLightBlock& a, const ForwardLightBlock& b);
