#pragma once
// Lens flares: lights with a flare asset keep a record here; a camera with
// an enabled FlareLayer draws them after its scene. Each flare fades in and
// out per camera as its light comes on screen or goes behind colliders, and
// is drawn as one quad per element along the line from the light's screen
// position through the centre. Main thread.
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"

#include <cstdint>
#include <map>
#include <vector>

class Camera;
class Material;
struct ShaderPassContext;
struct VertexChannelBindings;

struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f; // along the flare line
    float size = 0.0f;
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = false;
};

// What the drawing reads of a flare asset (the asset itself belongs to the
// lighting code, which answers it through FlareHooks).
struct FlareAssetView
{
    InstanceID texture = 0;
    int32_t textureLayout = 0;
    bool useFog = false;
    std::vector<FlareElement> elements;
    // Half a texel of the texture, -1 until first computed.
    float halfTexel[2] = {-1.0f, -1.0f};
};

struct FlareRecord
{
    ColorRGBA color = ColorRGBA(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0); // the direction for a directional light
    InstanceID flare = 0;
    int32_t layerMask = -1;
    int32_t ignoreLayers = -1;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool inUse = true;
};

// What the flares need from the lighting and physics code
// (Service<const FlareHooks>); without it, or with unset entries, there is
// no asset, nothing occludes and no fog.
struct FlareHooks
{
    FlareAssetView* (*resolveAsset)(InstanceID flare) = nullptr;
    // True when a collider of the mask lies on the ray within length.
    bool (*raycastHits)(const Vector3f& origin, const Vector3f& direction, float length, int32_t layerMask) = nullptr;
    // The fog factor at a view-space depth (0: no fog).
    float (*fogFactor)(float viewZ) = nullptr;
};

class FlareManager
{
public:
    // Reuses the first record not in use (visibility 0 for every camera).
    int AddFlare();
    void UpdateFlare(int handle, InstanceID flare, const Vector3f& position, bool directional, const ColorRGBA& color,
                     int32_t layerMask, int32_t ignoreLayers, float brightness, float fadeSpeed);
    void DeleteFlare(int handle);
    // (Re)creates the camera's visibilities, all 0.
    void AddFlareCamera(Camera& camera);
    void RemoveFlareCamera(Camera& camera);
    bool HasCamera(const Camera& camera) const;

    // For the camera, which must have been added.
    void UpdateFlareVisibility(Camera& camera);
    void RenderFlares(Camera& camera, ShaderPassContext& passContext);

    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }
    // The camera's visibility of a flare (0 when unknown).
    float GetVisibility(const Camera& camera, int handle) const;

private:
    void DrawFlare(FlareAssetView& asset, const Vector3f& viewPosition, const FlareRecord& record, float intensity,
                   const VertexChannelBindings& bindings);

    std::map<const Camera*, std::vector<float>> m_Visibility;
    std::vector<FlareRecord> m_Flares;
};

FlareManager& GetFlareManager();
void DestroyFlareManager();

// The texture rectangle (u0, u1, y0, y1) of an image of a flare texture
// layout, with (hx, hy) half a texel.
void GetFlareTextureRect(int layout, int image, float hx, float hy, float out[4]);
// The intensity as the gamma-encoded colour multiplier.
float FlareIntensityToGamma(float intensity);

// The component that makes its camera draw flares.
class FlareLayer : public Behaviour
{
    VELTO_OBJECT_CLASS(FlareLayer, Behaviour, kClassFlareLayer, "FlareLayer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~FlareLayer() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
