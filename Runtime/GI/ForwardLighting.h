#pragma once
// Per-object light choice for the forward loops (one main directional light,
// additional per-pixel lights, up to four vertex lights, the rest folded into
// the object's spherical harmonics) and the writing of the chosen lights into
// the device's built-in values before each pass. Main thread only.
#include "Runtime/GI/ActiveLights.h"
#include "core/math/AABB.h"
#include "core/math/SphericalHarmonicsL2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ShaderKeywordSet;
struct LightVertexCache;
class BaseRenderer;

// Object lighting flags.
enum ForwardLightingFlags : uint32_t
{
    kForwardLightmapped = 1u << 0,
    kForwardVertexLitOnly = 1u << 1,
    kForwardNoAddPass = 1u << 2,
    kForwardBakedProbesAvailable = 1u << 3,
    kForwardRealtimeProbesAvailable = 1u << 4,
};

// The probe flags of the scene's light probes as they stand.
uint32_t GetLightProbeAvailabilityFlags();

// What the light choice needs of the drawn object.
struct ForwardLightingObject
{
    uint32_t layer = 0;
    AABB worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Vector3f localExtents = Vector3f(0, 0, 0);
    bool onscreenLightsOnly = false;
    // The drawn renderer: one that uses light probes takes its SH from them
    // in place of the ambient term. Null for none.
    BaseRenderer* renderer = nullptr;
};

// Header of one object's light block; the light pointers follow it (the
// additional pixel lights, then the vertex lights).
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const ActiveLight* mainLight;
    int32_t addLightCount;
    int32_t vertexLightCount;
    float lastAddLightBlend;
    float lastVertexLightBlend;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + addLightCount; }
    size_t GetSize() const;
};

enum : int
{
    kForwardVertexLightSlots = 4,
    kVertexLitLightSlots = 8,
};

// Whether the scene's main light lights an object of `layer` as its main
// light (before the object's own list is looked at).
inline bool MainLightReaches(const ActiveLight& main, uint32_t layer, bool usesProbes)
{
    return (main.cullingMask & (1u << layer)) != 0 && !main.hasCookie &&
           (!usesProbes || main.lightmapMode != kActiveMixed);
}

// Appends the object's block to buffer and returns its offset.
size_t BuildForwardLightsBlock(std::vector<uint8_t>& buffer, const LightReference* lights, int count,
                               const ActiveLights& active, const ForwardLightingObject& object, uint32_t flags,
                               int pixelLightCount, const SphericalHarmonicsL2& ambientSH);
inline const ForwardLightsBlock& GetForwardLightsBlock(const std::vector<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}
// Appends min(count, 8) lights as {count, pointers} and returns its offset.
size_t BuildVertexLightList(std::vector<uint8_t>& buffer, const ActiveLights& active, const LightReference* lights,
                            int count);
int GetVertexLightList(const std::vector<uint8_t>& buffer, size_t offset, const ActiveLight* const** outLights);

// Before a forward base pass: four vertex lights and the main light.
void SetupForwardBaseLights(const ForwardLightsBlock& block);
// Before each forward additive pass.
void SetupForwardAddLight(const ActiveLight& light, float fade);
// Vertex-lit passes: up to 8 lights; count 0 clears them.
void SetupVertexLights(int count, const LightVertexCache* lights, ShaderKeywordSet& keywords);
void SetupVertexLightsFromActive(int count, const ActiveLight* const* lights, ShaderKeywordSet& keywords);
// Passes that take no light: no main light colour and no vertex lights.
void ClearForwardLights();
