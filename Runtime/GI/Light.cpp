/*
 * Keeps a light's stored settings and the values derived from them, and hands both to the
 * renderer. Setters and loading change the settings, mark the light dirty and, where a derived
 * value depends on the change, run Precalc, which rebuilds the final colour, cone terms, texture,
 * keyword, matrix kind, halo and flare. Transform values are cached and followed only while the
 * light is registered, so registration reads them again first. Draw code then uses the cached
 * results through ComputeLightMatrix, ApplyLightKeyword, ApplyColorAndTexture and the vertex
 * cache. Registered lights sit in one intrusive list owned by the light manager, while halos,
 * flares and command buffers go through optional hooks.
 */
#include "Runtime/GI/Light.h"

#include "Runtime/GI/LightingShaderParams.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
LightManager* gLightManager = nullptr;

// The cast is unchecked; it holds because InitializeClass registers this handler for kClassLight.
void LightTransformChanged(Object* receiver, int, MessageData*)
{
    static_cast<Light*>(receiver)->TransformChanged();
}

// The name is built on the first call, which InitializeClass makes, so later draws only read it.
const FastPropertyName& LightTexturePropertyName()
{
    static const FastPropertyName name("_LightTexture0");
    return name;
}
} // namespace

namespace lighting_detail
{
// The index starts at -1 so that a name the lookup does not find trips the assert instead of
// passing as slot 0.
int VectorSlot(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    VELTO_ASSERT(index >= 0);
    return index;
}

int MatrixSlot(const char* name)
{
    int index = -1;
    FindBuiltinMatrix(name, &index);
    VELTO_ASSERT(index >= 0);
    return index;
}
} // namespace lighting_detail

using namespace lighting_detail;

// Inverse-square style falloff, bent to reach zero at x = 1, where the plain curve would still
// give 1/26. Up to 0.64 the curve is used as it is; from there a linear factor runs from 1 down to
// 0. For x = 0.82 the curve gives 1/21.5 = 0.0465 and the factor is 0.5, so the result is about
// 0.023.
float LightAttenuateNormalized(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    const float kFadeStart = 0.64000005f;
    if (x < kFadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * ((x - kFadeStart) / -0.35999995f + 1.0f);
}

// The mode indexes the table directly, so the order of the entries must match the render mode
// values. A mode outside 0 to 2 gets no bias.
float LightRenderModeImportanceBias(int renderMode)
{
    static const float kBias[3] = {0.0f, 1000.0f, -1000.0f};
    return renderMode >= 0 && renderMode < 3 ? kBias[renderMode] : 0.0f;
}

// lightRect is in fractions of the viewport. With a viewport 1920 wide starting at x = 100, a rect
// x of 0.25 becomes 480, then 580 once the origin is added; noOffset leaves it at 480, relative to
// the viewport. Rounding comes last, so the offset is part of the rounded value.
RectInt ComputeLightScissorRect(const Rectf& lightRect, const RectInt& viewport, bool noOffset)
{
    Rectf r(lightRect.x * viewport.width, lightRect.y * viewport.height, lightRect.width * viewport.width,
            lightRect.height * viewport.height);
    if (!noOffset)
    {
        r.x += float(viewport.x);
        r.y += float(viewport.y);
    }
    return RoundRectfToRectInt(r);
}

void SetLightScissorRect(const Rectf& lightRect, const RectInt& viewport, bool noOffset, GfxDevice& device)
{
    device.SetScissorRect(ComputeLightScissorRect(lightRect, viewport, noOffset));
}

// rect is read only when a scissor was set before; otherwise scissoring is switched off.
void RestoreScissorRect(bool hadScissor, const RectInt& rect, GfxDevice& device)
{
    if (hadScissor)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

namespace
{
// Without a registered service this returns an empty table instead of null, so callers need no
// pointer check on the table itself. They must still test an entry before calling it.
const LightEffectsHooks& EffectsHooks()
{
    static constexpr LightEffectsHooks kNone{};
    const LightEffectsHooks* hooks = Service<const LightEffectsHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}
} // namespace

void ExecuteLightEvent(const Light& light, int event)
{
    const LightEffectsHooks& hooks = EffectsHooks();
    if (hooks.executeLightEvent && !light.GetCommandBuffers(event).empty())
        hooks.executeLightEvent(light, event);
}

// --- LightManager -----------------------------------------------------------

void LightManager::AddLight(Light& light)
{
    // The list is circular around m_Head, so inserting before the head appends at the end with no
    // special case for an empty list. A light already listed is taken out first, which moves it to
    // the end and leaves the count unchanged; linking it twice would corrupt its neighbours.
    LightListNode& node = light.m_ListNode;
    if (Contains(light))
        RemoveLight(light);
    node.owner = &light;
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
    ++m_Count;
}

// Does nothing for a light that is not listed, so the teardown paths may call it repeatedly.
// Clearing the links matters: ~Light reads a non-null next as still listed.
void LightManager::RemoveLight(Light& light)
{
    LightListNode& node = light.m_ListNode;
    if (!Contains(light))
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
    --m_Count;
}

// Creates the manager on first use, also after a cleanup. OnBeforeDestroy and ~Light test
// gLightManager themselves and so do not bring a new one to life.
LightManager& GetLightManager()
{
    if (!gLightManager)
        gLightManager = new LightManager();
    return *gLightManager;
}

void InitializeLightManager()
{
    GetLightManager();
}

void CleanupLightManager()
{
    // Lights still listed must not point at the freed head.
    if (gLightManager)
        while (Light* light = gLightManager->First())
            gLightManager->RemoveLight(*light);
    delete gLightManager;
    gLightManager = nullptr;
}

// --- Light ------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(Light)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Light)

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

Light::~Light()
{
    // Harmless after OnBeforeDestroy has already done it, since the lists are empty by then and no
    // buffer is released twice.
    ReleaseAllCommandBuffers();
    // A destroyed light left the list in OnBeforeDestroy on the main thread;
    // only a light freed without it is still listed here.
    if (m_ListNode.next != nullptr && gLightManager)
        gLightManager->RemoveLight(*this);
}

void Light::InitializeClass()
{
    RegisterMessageHandler(kClassLight, kOnTransformChanged, &LightTransformChanged, kMessageParamInt);
    RegisterRenamedField("Light", "m_IndirectIntensity", "m_BounceIntensity");
    LightTexturePropertyName();
}

void Light::Reset()
{
    Super::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBA(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_RenderMode = kLightRenderAuto;
    m_Lightmapping = kLightmappingRealtimeOnly;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_DrawHalo = false;
    m_BounceIntensity = 1.0f;
    m_Shadows = ShadowSettings();
    // The fields above were written directly, not through the setters, so the dirty mark and the
    // derived values have to be brought up to date here.
    m_Dirty = true;
    Precalc();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Get())
    {
        // A point light takes only a cubemap cookie and the other types only a non-cubemap one; a
        // mismatch drops the cookie.
        const bool isCube = cookie->GetClassID() == kClassCubemap;
        if (isCube != (m_Type == kLightPoint))
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Type = std::clamp(m_Type, int32_t(0), int32_t(3));
    // Exactly one of the three low bits may be set. 2 and 4 pass; 5 fails because 5 & 4 is not
    // zero, 8 fails because it has none of the low bits, and both fall back to realtime only.
    const uint32_t mode = uint32_t(m_Lightmapping);
    if ((mode & 7u) == 0 || (mode & (mode - 1)) != 0)
        m_Lightmapping = kLightmappingRealtimeOnly;
    m_Range = std::max(m_Range, 0.0f);
    // Half of this range is 0.5 to 89.5 degrees, which keeps the sine and cosine that Precalc
    // divides by away from zero. SetSpotAngle applies the same limits.
    m_SpotAngle = std::max(std::min(m_SpotAngle, 179.0f), 1.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
}

void Light::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The transform is read before Precalc because the halo and flare set up there use the cached
    // position and direction.
    if ((mode & 1) == 0 && GetEnabled() && IsActive())
        RefreshTransformValues();
    m_Dirty = true;
    Precalc();
}

void Light::OnBeforeDestroy()
{
    Super::OnBeforeDestroy();
    ReleaseAllCommandBuffers();
    if (gLightManager)
        gLightManager->RemoveLight(*this);
}

void Light::RegisterWithManagers()
{
    AddToManager();
}

void Light::UnregisterFromManagers()
{
    RemoveFromManager();
}

void Light::AddToManager()
{
    // Must come first: moves made while the light was unregistered did not update the cached
    // transform, and the halo and flare below are placed from it.
    RefreshTransformValues();
    GetLightManager().AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(*this);
    const LightEffectsHooks& hooks = EffectsHooks();
    // The empty handle is 0 for a halo but -1 for a flare. Both are reset even when no delete hook
    // exists, so a later setup starts afresh.
    if (m_HaloHandle != 0)
    {
        if (hooks.deleteHalo)
            hooks.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (hooks.deleteFlare)
            hooks.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// The matrix is taken without scale, so its rotation rows keep unit length and GetForward can
// return one without normalizing. With no transform the earlier values stay.
void Light::RefreshTransformValues()
{
    Transform* transform = GetTransformPtr();
    if (!transform)
        return;
    m_WorldToLocal = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

Vector3f Light::GetForward() const
{
    // Rows of the inverse rotation are the world axes.
    return Vector3f(m_WorldToLocal.Get(2, 0), m_WorldToLocal.Get(2, 1), m_WorldToLocal.Get(2, 2));
}

void Light::TransformChanged()
{
    // An unregistered light is only marked dirty; AddToManager reads the transform when it is
    // registered.
    if (IsAddedToManagers())
    {
        RefreshTransformValues();
        Precalc();
    }
    m_Dirty = true;
}

void Light::SetType(int type)
{
    m_Type = type;
    m_Dirty = true;
    Precalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    m_Dirty = true;
    Precalc();
}

// Limits the value to 0 to 8: 12 stores 8 and -2 stores 0.
void Light::SetIntensity(float intensity)
{
    // A NaN stores 0.
    m_Intensity = intensity > 0.0f ? std::min(intensity, 8.0f) : 0.0f;
    m_Dirty = true;
    Precalc();
}

void Light::SetRange(float range)
{
    m_Range = std::max(range, 0.0f);
    m_Dirty = true;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = std::max(std::min(angle, 179.0f), 1.0f);
    m_Dirty = true;
    Precalc();
}

// Needs no Precalc, as the size enters only the cookie matrix, which ComputeLightMatrix builds
// from the current value on each call.
void Light::SetCookieSize(float size)
{
    m_CookieSize = std::max(size, 0.0f);
    m_Dirty = true;
}

// The cookie decides the texture, the keyword and, for a directional light, the matrix kind, so
// Precalc has to follow.
void Light::SetCookie(InstanceID texture)
{
    m_Cookie = PPtr<Texture>::FromInstanceID(texture);
    m_Dirty = true;
    Precalc();
}

// Applies the same bias limits as CheckConsistency. Precalc uses no shadow setting and is not run.
void Light::SetShadowSettings(const ShadowSettings& shadows)
{
    m_Shadows = shadows;
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    m_Dirty = true;
}

void Light::SetCullingMask(uint32_t mask)
{
    m_CullingMask.m_Bits = mask;
    m_Dirty = true;
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    m_Dirty = true;
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    SetupHalo();
}

// The weights add up to 1, so a white light's importance equals its intensity. It uses the stored
// colour, not m_FinalColor, and so does not change with the active colour space.
float Light::GetImportance() const
{
    return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b);
}

// Rejects point and spot lights too small to light anything; the range is also a divisor in their
// matrices and in AttenuateApprox.
bool Light::HasExtent() const
{
    if (m_Type == kLightPoint)
        return m_Range >= 1e-8f;
    if (m_Type == kLightSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    return true;
}

// -1 in the light's own setting means that the quality level's resolution applies.
int Light::GetShadowResolution(int qualityResolution) const
{
    return m_Shadows.m_Resolution == -1 ? qualityResolution : m_Shadows.m_Resolution;
}

// Takes the squared distance, which saves a square root. With range 10 and distance 5 this is 1 /
// (25 * 25 / 100 + 1) = 0.138. Unlike LightAttenuateNormalized it does not fade to zero: at the
// full range it is still 1/26.
float Light::AttenuateApprox(float sqrDistance) const
{
    return 1.0f / (25.0f * sqrDistance / (m_Range * m_Range) + 1.0f);
}

// Rebuilds what is derived from the settings; code that writes a colour, intensity, type, angle,
// range or cookie field directly must call it afterwards.
void Light::Precalc()
{
    float r = m_Color.r * m_Intensity;
    float g = m_Color.g * m_Intensity;
    float b = m_Color.b * m_Intensity;
    // Intensity is multiplied in before the conversion, so in linear colour space doubling it more
    // than doubles the final colour. Alpha is scaled but not converted.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        r = GammaToLinearSpace(r);
        g = GammaToLinearSpace(g);
        b = GammaToLinearSpace(b);
    }
    m_FinalColor = ColorRGBA(r, g, b, m_Color.a * m_Intensity);
    // Half the full cone angle, in radians: 30 degrees gives 0.2618, a cotangent of about 3.73 and
    // an inverse cosine of about 1.035.
    const float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_CotanHalfSpotAngle = std::cos(h) / std::sin(h);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(h);
    UpdateLightTexture();
    SetupHalo();
    SetupFlare();
}

// Chooses three values that must agree: the texture that ApplyColorAndTexture binds, the keyword
// index (0 to 4) that ApplyLightKeyword enables, and the matrix kind that ComputeLightMatrix
// switches on. The texture is kept as an instance ID, with 0 for none.
void Light::UpdateLightTexture()
{
    const bool hasCookie = m_Cookie.Get() != nullptr;
    switch (m_Type)
    {
    case kLightPoint:
        if (hasCookie)
        {
            m_LightTexture = m_Cookie.GetInstanceID();
            m_LightKeyword = 4;
        }
        else
        {
            Texture2D* attenuation = GetAttenuationTexture();
            m_LightTexture = attenuation ? attenuation->GetInstanceID() : 0;
            m_LightKeyword = 3;
        }
        m_LightMatrixKind = kLightMatrixPoint;
        break;
    case kLightDirectional:
        m_LightTexture = hasCookie ? m_Cookie.GetInstanceID() : 0;
        m_LightMatrixKind = hasCookie ? kLightMatrixDirectionalCookie : kLightMatrixNone;
        m_LightKeyword = hasCookie ? 2 : 1;
        break;
    case kLightSpot:
        m_LightTexture = hasCookie ? m_Cookie.GetInstanceID() : 0;
        // The default spot cookie from the render settings stands in only while the light is
        // active and enabled; without it the ID stays 0.
        if (!hasCookie && IsActive() && GetEnabled())
            if (RenderSettings* settings = GetRenderSettingsPointer())
                if (Texture* cookie = settings->GetDefaultSpotCookie())
                    m_LightTexture = cookie->GetInstanceID();
        m_LightMatrixKind = kLightMatrixSpot;
        m_LightKeyword = 0;
        break;
    // Other types leave the texture, keyword and matrix kind as they were.
    default:
        break;
    }
}

// Brings the halo in line with the current state: creates it when first wanted, updates it on
// later calls and deletes it once the light is off or draws none. It can be called at any time, as
// the handle records whether a halo exists.
void Light::SetupHalo()
{
    const LightEffectsHooks& hooks = EffectsHooks();
    if (m_DrawHalo && IsActive() && GetEnabled())
    {
        const RenderSettings* settings = GetRenderSettingsPointer();
        const float s = settings ? settings->GetHaloStrength() : 0.5f;
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = hooks.addHalo ? hooks.addHalo() : 0;
            // Either there is no hook or it made no halo. The handle stays 0, so the next call
            // tries again.
            if (m_HaloHandle == 0)
                return;
        }
        if (hooks.updateHalo)
        {
            // The halo strength affects both brightness and size: at 0.5 a light of range 10 gets
            // a halo size of 5. The colour uses the strength converted to gamma space.
            const Color32 color = ColorRGBAToColor32(m_Color * (m_Intensity * LinearToGammaSpace(s)));
            hooks.updateHalo(m_HaloHandle, color, 1u << GetGameObject().GetLayer(), this, m_WorldPosition,
                             s * m_Range);
        }
    }
    else if (m_HaloHandle != 0)
    {
        if (hooks.deleteHalo)
            hooks.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

Object* DereferenceFlare(InstanceID id)
{
    // The engine has no flare asset class, so no object is one and a stored
    // flare never resolves; a flare class would be found by its name.
    if (id == 0)
        return nullptr;
    Object* object = InstanceIDToObject(id);
    return object != nullptr && std::strcmp(object->GetClassName(), LightFlareTag::GetClassStringStatic()) == 0
               ? object
               : nullptr;
}

// Works like SetupHalo, with -1 as the empty handle.
void Light::SetupFlare()
{
    const LightEffectsHooks& hooks = EffectsHooks();
    Object* flare = DereferenceFlare(m_Flare.GetInstanceID());
    if (flare != nullptr && IsActive() && GetEnabled())
    {
        const RenderSettings* settings = GetRenderSettingsPointer();
        const bool directional = m_Type == kLightDirectional;
        if (m_FlareHandle == -1 && hooks.addFlare)
            m_FlareHandle = hooks.addFlare();
        // A directional light has no meaningful position, so its forward direction goes in the
        // same argument and the flag after it tells the two apart. Without render settings,
        // strength 1 and fade speed 3 are used.
        if (m_FlareHandle != -1 && hooks.updateFlare)
            hooks.updateFlare(m_FlareHandle, flare->GetInstanceID(), directional ? GetForward() : m_WorldPosition,
                              directional, m_Color * m_Intensity, 1u << GetGameObject().GetLayer(), 6u,
                              settings ? settings->GetFlareStrength() : 1.0f,
                              settings ? settings->GetFlareFadeSpeed() : 3.0f);
    }
    else if (m_FlareHandle != -1)
    {
        if (hooks.deleteFlare)
            hooks.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Relies on the matrix kind left by the last Precalc. For a kind with no case here, such as a
// directional light without a cookie, out is not written, so the caller must not expect a matrix.
void Light::ComputeLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    switch (m_LightMatrixKind)
    {
    case kLightMatrixDirectionalCookie:
    {
        // Applied from right to left: into light space, divided by the cookie size, then shifted
        // by a half. With size 10, x from -5 to 5 maps to 0 to 1. The zero z scale flattens depth,
        // since the cookie does not vary along the light's direction.
        Matrix4x4f t;
        t.MakeTranslation(Vector3f(0.5f, 0.5f, 0.0f));
        const float s = 1.0f / m_CookieSize;
        Matrix4x4f scale;
        scale.MakeScale(Vector3f(s, s, 0.0f));
        out = t * scale * worldToLight;
        break;
    }
    case kLightMatrixPoint:
    {
        // Divides light space by the range, so a point at the full range has length 1 and one at 5
        // of 10 units has length 0.5.
        const float s = 1.0f / m_Range;
        Matrix4x4f scale;
        scale.MakeScale(Vector3f(s, s, s));
        out = scale * worldToLight;
        break;
    }
    case kLightMatrixSpot:
        out = GetSpotProjection() * worldToLight;
        break;
    default:
        break;
    }
}

// Row 3 makes w = 2 * tan(half angle) * z, so after the divide the cone's edge lies at 0.5 from
// the centre. For a 90 degree cone the cotangent is 1; a point with x = z gives w = 2z and x / w =
// 0.5. No half is added here, so the result is centred on 0.
Matrix4x4f Light::GetSpotProjection() const
{
    Matrix4x4f p(Matrix4x4f::IdentityTag{});
    p.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
    p.Get(3, 3) = 0.0f;
    const float s = 1.0f / m_Range;
    Matrix4x4f scale;
    scale.MakeScale(Vector3f(s, s, s));
    return p * scale;
}

void Light::ApplyLightKeyword() const
{
    ShaderKeywordSet& keywords = GetSharedPassContext().keywords;
    // The keyword set is shared between passes, so the one left by the previous light has to go
    // before this light's is enabled; exactly one of the five then remains on.
    for (int i = 0; i < 5; ++i)
        keywords.Disable(i);
    keywords.Enable(m_LightKeyword);
}

void Light::ApplyColorAndTexture(float fade) const
{
    static const int kLightColorSlot = VectorSlot("_LightColor0");
    SetVector(GetGfxDevice(), kLightColorSlot, m_FinalColor * fade);
    // If the ID is 0 or no longer resolves to a texture, the shared property is left as it is.
    if (Texture* texture = dynamic_instanceid_cast<Texture>(InstanceIDToObject(m_LightTexture)))
        GetSharedPassContext().properties.SetTexture(LightTexturePropertyName().index, texture);
}

// Copies the cached transform and m_FinalColor into the form the vertex light setup reads, so both
// must be current before the call.
void Light::UpdateCachedRenderData()
{
    LightVertexCache& c = m_VertexCache;
    c.type = m_Type;
    const Vector3f forward = GetForward();
    switch (m_Type)
    {
    case kLightSpot:
        c.position = Vector4f(m_WorldPosition, 1.0f);
        c.spotDirection = Vector4f(forward, 0.0f);
        c.spotAngle = m_SpotAngle;
        c.quadAttenuation = AttenuationQuadForRange(m_Range);
        break;
    case kLightDirectional:
        // w = 0 marks a direction, while point and spot lights store a position with w = 1. A spot
        // angle of -1 means no cone, and zero quadratic attenuation means no falloff with
        // distance.
        c.position = Vector4f(forward, 0.0f);
        c.quadAttenuation = 0.0f;
        c.spotAngle = -1.0f;
        c.spotDirection = Vector4f(1, 0, 0, 0);
        break;
    case kLightPoint:
        c.position = Vector4f(m_WorldPosition, 1.0f);
        c.spotAngle = -1.0f;
        c.quadAttenuation = AttenuationQuadForRange(m_Range);
        c.spotDirection = Vector4f(1, 0, 0, 0);
        break;
    // An area light keeps the earlier position, cone and attenuation; only type, colour and range
    // are refreshed.
    case kLightArea:
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    c.color = m_FinalColor;
    c.range = m_Range;
}

// Each entry holds its own reference: adding the same buffer twice stores it twice and retains it
// twice. Null is ignored.
void Light::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    VELTO_ASSERT(event >= 0 && event < kLightEventCount);
    if (!buffer)
        return;
    if (EffectsHooks().retainCommandBuffer)
        EffectsHooks().retainCommandBuffer(buffer);
    m_CommandBuffers[event].push_back(buffer);
}

void Light::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    VELTO_ASSERT(event >= 0 && event < kLightEventCount);
    std::vector<RenderingCommandBuffer*>& list = m_CommandBuffers[event];
    // Removes each occurrence of the buffer and releases once per entry, matching the retains. The
    // index advances only when nothing was erased, because erasing moves the next entry into the
    // current place.
    for (size_t i = 0; i < list.size();)
    {
        if (list[i] == buffer)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (EffectsHooks().releaseCommandBuffer)
                EffectsHooks().releaseCommandBuffer(buffer);
        }
        else
            ++i;
    }
}

void Light::RemoveCommandBuffers(int event)
{
    VELTO_ASSERT(event >= 0 && event < kLightEventCount);
    std::vector<RenderingCommandBuffer*> list;
    // The list is emptied before the first release, so a release hook that looks at this light no
    // longer finds the buffers. The entries are dropped even when there is no hook.
    list.swap(m_CommandBuffers[event]);
    if (EffectsHooks().releaseCommandBuffer)
        for (RenderingCommandBuffer* buffer : list)
            EffectsHooks().releaseCommandBuffer(buffer);
}

// Returns the live list, not a copy; adding or removing buffers for this event while iterating
// over it invalidates the iteration.
const std::vector<RenderingCommandBuffer*>& Light::GetCommandBuffers(int event) const
{
    VELTO_ASSERT(event >= 0 && event < kLightEventCount);
    return m_CommandBuffers[event];
}

void Light::ReleaseAllCommandBuffers()
{
    for (int e = 0; e < kLightEventCount; ++e)
        RemoveCommandBuffers(e);
}
