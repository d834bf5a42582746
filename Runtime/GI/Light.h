#pragma once
// Light: the scene component that lights everything. Keeps its stored
// settings, derives what rendering needs (final colour, spot constants, light
// texture, keyword, light matrix, vertex-light cache) and is listed in the
// engine-wide light list while enabled. Main thread only; culling jobs read
// lights but never change them.
#include "core/math/Color.h"
#include "core/math/ColorSpace.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/SerializeTraits.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class Texture;
class RenderingCommandBuffer;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

// Stored "m_Lightmapping" values.
enum LightmappingMode : int32_t
{
    kLightmappingMixed = 1,
    kLightmappingBakedOnly = 2,
    kLightmappingRealtimeOnly = 4,
};

enum LightShadowType : int32_t
{
    kShadowsNone = 0,
    kShadowsHard = 1,
    kShadowsSoft = 2,
};

// The events at which a light runs its command buffers.
enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventCount = 4,
};

enum LightMatrixKind : int32_t
{
    kLightMatrixSpot = 0,
    kLightMatrixPoint = 1,
    kLightMatrixDirectionalCookie = 2,
    kLightMatrixNone = 3,
};

struct ShadowSettings
{
    int32_t m_Type = kShadowsNone;
    int32_t m_Resolution = -1; // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
    }
};

// Reference types of the stored pointers that name classes this build lacks.
struct LightFlareTag
{
    static const char* GetClassStringStatic() { return "Flare"; }
};

struct LightVertexCache
{
    Vector4f position = Vector4f(0, 0, 1, 0);
    Vector4f spotDirection = Vector4f(1, 0, 0, 0);
    ColorRGBA color = ColorRGBA(0, 0, 0, 0);
    float range = 0.0f;
    float quadAttenuation = 0.0f;
    float spotAngle = -1.0f;
    int32_t type = kLightDirectional;
};

class Light;

// An element of the light list; the list's head is one without an owner.
struct LightListNode
{
    LightListNode* prev = nullptr;
    LightListNode* next = nullptr;
    Light* owner = nullptr;
};

class Light : public Behaviour
{
    VELTO_OBJECT_CLASS(Light, Behaviour, kClassLight, "Light", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void OnBeforeDestroy() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    static void InitializeClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    // Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    InstanceID GetCookie() const { return m_Cookie.GetInstanceID(); }
    void SetCookie(InstanceID texture);
    InstanceID GetFlare() const { return m_Flare.GetInstanceID(); }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    void SetShadowSettings(const ShadowSettings& shadows);
    int GetShadowType() const { return m_Shadows.m_Type; }
    float GetShadowStrength() const { return m_Shadows.m_Strength; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask);
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode);
    // Stored mode; area lights count as baked only.
    int GetLightmappingMode() const { return m_Type == kLightArea ? kLightmappingBakedOnly : m_Lightmapping; }
    int GetStoredLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool value) { m_ActuallyLightmapped = value; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    float GetBounceIntensity() const { return m_BounceIntensity; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }

    // Derived values.
    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The transform's +z axis in world space.
    Vector3f GetForward() const;
    InstanceID GetLightTexture() const { return m_LightTexture; }
    int GetLightMatrixKind() const { return m_LightMatrixKind; }
    int GetLightKeyword() const { return m_LightKeyword; }
    // Intensity x the colour's luminance.
    float GetImportance() const;
    bool HasExtent() const;
    // The light's own resolution, or qualityResolution when it is -1.
    int GetShadowResolution(int qualityResolution) const;
    float AttenuateApprox(float sqrDistance) const;

    void Precalc();
    void TransformChanged();
    void UpdateLightTexture();
    // Halo and flare registrations follow the draw-halo flag, the flare and
    // the active state.
    void SetupHalo();
    void SetupFlare();
    // Listing in the light list, with the halo and flare.
    void AddToManager();
    void RemoveFromManager();
    // The light's matrix of its kind into out; kind none leaves out as it is.
    void ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    // The spot projection x scale(1/range) of the light matrix.
    Matrix4x4f GetSpotProjection() const;
    void ApplyLightKeyword() const;
    void ApplyColorAndTexture(float fade) const;

    // The vertex-light cache; consumers rebuild it when dirty.
    bool IsDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }
    void UpdateCachedRenderData();
    const LightVertexCache& GetVertexCache() const { return m_VertexCache; }

    // Command buffers per light event; the command-buffer code holds the
    // references and runs them.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    const std::vector<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;

    // Light list links; linked while listed, so the destructor (which may
    // run on the batch-delete thread) can tell without reading the manager.
    LightListNode m_ListNode;

private:
    void RefreshTransformValues();
    void ReleaseAllCommandBuffers();

    Matrix4x4f m_WorldToLocal = Matrix4x4f(Matrix4x4f::IdentityTag{});
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    ShadowSettings m_Shadows;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_FinalColor = ColorRGBA(1, 1, 1, 1);
    PPtr<LightFlareTag> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 3.7320508f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int32_t m_RenderMode = kLightRenderAuto;
    int32_t m_Lightmapping = kLightmappingRealtimeOnly;
    int32_t m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    float m_BounceIntensity = 1.0f;
    InstanceID m_LightTexture = 0;
    int32_t m_LightMatrixKind = kLightMatrixNone;
    int32_t m_LightKeyword = 1;
    std::vector<RenderingCommandBuffer*> m_CommandBuffers[kLightEventCount];
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    LightVertexCache m_VertexCache;
    bool m_Dirty = true;
};

// The engine-wide list of enabled lights, in the order they were enabled: a
// circular list through a head of its own, appended at the tail and walked
// from the head's next.
class LightManager
{
public:
    LightManager() { m_Head.prev = m_Head.next = &m_Head; }
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // A listed light is moved to the end.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    bool Contains(const Light& light) const { return light.m_ListNode.next != nullptr; }
    int GetCount() const { return m_Count; }
    // Null when empty.
    Light* First() const { return m_Head.next->owner; }
    // Null after the last (the head has no owner).
    static Light* Next(const Light& light) { return light.m_ListNode.next->owner; }

private:
    LightListNode m_Head;
    int m_Count = 0;
};

LightManager& GetLightManager();
void InitializeLightManager();
void CleanupLightManager();

// What lights hand to the effects code (halos and flares) and how a light's
// command buffers are held and run (Service<const LightEffectsHooks>, from
// the camera effects). The table may be missing and each hook may stay null.
struct LightEffectsHooks
{
    // Handle 0 on failure.
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, Color32 color, uint32_t layerMask, const Light* light, const Vector3f& position,
                       float size) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, InstanceID flare, const Vector3f& position, bool directional,
                        const ColorRGBA& color, uint32_t layerMask, uint32_t ignoreLayers, float strength,
                        float fadeSpeed) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
    void (*retainCommandBuffer)(RenderingCommandBuffer* buffer) = nullptr;
    void (*releaseCommandBuffer)(RenderingCommandBuffer* buffer) = nullptr;
    // Runs the light's buffers of one event on the current camera.
    void (*executeLightEvent)(const Light& light, int event) = nullptr;
};
// A stored flare reference resolved: null for 0 and for any object that is
// not of the flare class (which this build lacks, so always null here).
Object* DereferenceFlare(InstanceID id);

// Runs the light's command buffers of event through the hook, if any.
void ExecuteLightEvent(const Light& light, int event);

// 1 / (1 + 25 x) faded to 0 between 0.8² and 1; x = distance² / range².
float LightAttenuateNormalized(float x);
inline float AttenuationQuadForRange(float range)
{
    return 25.0f / (range * range);
}
// 0, +1000, -1000 for render modes 0, 1, 2; 0 for others.
float LightRenderModeImportanceBias(int renderMode);


// The light's screen rectangle (0..1 of the viewport) as the scissor.
RectInt ComputeLightScissorRect(const Rectf& lightRect, const RectInt& viewport, bool noOffset);
void SetLightScissorRect(const Rectf& lightRect, const RectInt& viewport, bool noOffset, GfxDevice& device);
void RestoreScissorRect(bool hadScissor, const RectInt& rect, GfxDevice& device);

// The lighting module's registration: the rows of the render settings, light
// and lightmap settings classes, and the light list.
void RegisterLighting();

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    if (!transfer.IsReading() || !transfer.IsVersionOlderThan(3))
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    else
        m_CookieSize = 2.0f * m_SpotAngle;
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800001);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    if (transfer.IsReading() && transfer.IsVersionOlderThan(6))
    {
        m_Intensity *= 2.0f;
        if (GetActiveColorSpace() == kLinearColorSpace)
            m_Intensity = LinearToGammaSpace(m_Intensity);
    }
}
