#pragma once
// The lights the forward and vertex-lit loops draw an object with, and the
// seam to the lighting subsystem that computes and applies them. Until a
// lighting source is installed every object is lit by nothing but the
// ambient probe the source reports (zero without one). Main thread.
#include "Runtime/core/math/Rect.h"

#include <cstdint>

class BaseRenderer;
class GfxDevice;
struct CullResults;
struct ShaderPassContext;
struct VisibleNode;

enum : int
{
    kMaxForwardAdditiveLights = 8,
    kMaxForwardVertexLights = 4,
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
    const void* additive[kMaxForwardAdditiveLights];
    int vertexCount;
    const void* vertex[kMaxForwardVertexLights];
    bool mainLightCastsShadows;
};

struct ForwardLightingSource
{
    // Before the objects of a pass: waits for the per-object light job.
    void (*beginPass)(const CullResults& results) = nullptr;
    // Fills the block of one object.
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
    // Binds the object's lightmaps and their keywords.
    void (*setupLightmaps)(const BaseRenderer& renderer, ShaderPassContext& context) = nullptr;
};
ForwardLightingSource& GetForwardLightingSource();

// What the loops call: each falls back to "no lights" without a source.
void ComputeForwardLightBlock(const CullResults& results, const VisibleNode& node, bool lightmapped,
                              bool vertexLitMode, int pixelLightCount, ForwardLightBlock& out);
bool SameLights(const ForwardLightBlock& a, const ForwardLightBlock& b);
