/*
 * Holds the scene-wide fog, ambient, halo, flare, sun and default-reflection settings and pushes
 * them to the code that draws with them. Fog setters store a value and run ApplyFog, which writes
 * shader vectors and keywords; ambient setters rebuild one computed spherical-harmonics probe,
 * while SetupAmbient separately writes the ambient colours to the device. The default reflection
 * is handed to the reflection-probe manager as an instance ID plus an intensity. PostLoad repeats
 * all these pushes except SetupAmbient, because loading fills the fields without going through the
 * setters. Colours are kept as authored and converted to the active colour space only on their way
 * out.
 */
#include "Runtime/GI/RenderSettings.h"

#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/LightingShaderParams.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lighting_detail;

namespace
{
// Shared by the constructor and Reset, so a new object and a reset one start from the same
// colours. They are gamma-space values, which ToActiveSpace converts at the point of use.
const ColorRGBA kDefaultFogColor(0.5f, 0.5f, 0.5f, 1.0f);
const ColorRGBA kDefaultSky(0.212f, 0.227f, 0.259f, 1.0f);
const ColorRGBA kDefaultEquator(0.114f, 0.125f, 0.133f, 1.0f);
const ColorRGBA kDefaultGround(0.047f, 0.043f, 0.035f, 1.0f);

// Alpha is passed through untouched, since only the three colour channels carry a gamma curve. The
// input must still be in gamma space; converting twice would darken it.
ColorRGBA ToActiveSpace(ColorRGBA c)
{
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return c;
}

// 0 when the built-in resources hold none.
InstanceID DefaultSpotCookieID()
{
    // The ID counts only if it also resolves to an object, so callers get either a usable cookie
    // or 0, never an ID that leads nowhere.
    const BuiltinResourceLookup* lookup = Service<const BuiltinResourceLookup>::Get();
    const InstanceID id = lookup != nullptr ? lookup->find(kClassTexture2D, "Soft.psd") : 0;
    return id != 0 && Object::IDToPointer(id) != nullptr ? id : 0;
}

const FastPropertyName& LightTextureBName()
{
    static const FastPropertyName name("_LightTextureB0");
    return name;
}

const FastPropertyName& HaloFalloffName()
{
    static const FastPropertyName name("_HaloFalloff");
    return name;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(RenderSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(RenderSettings)

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_AmbientSkyColor(kDefaultSky), m_AmbientEquatorColor(kDefaultEquator),
      m_AmbientGroundColor(kDefaultGround), m_FogColor(kDefaultFogColor)
{
    // The computed probe stays zero until Reset, PostLoad or an ambient setter runs
    // UpdateAmbientProbe.
    m_AmbientProbe.value.SetZero();
    m_AmbientProbeInGamma.value.SetZero();
    m_ComputedAmbientProbe.SetZero();
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::InitializeClass()
{
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterRenamedField("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    InitializeLightManager();
    CreateReflectionProbes();
    // Called for their side effect: the function-local statics are built here, at class setup,
    // instead of at the first texture binding.
    LightTextureBName();
    HaloFalloffName();
}

// Once this has run, GetReflectionProbesPointer returns null, which is why ApplyDefaultReflection
// tests the pointer before using it.
void RenderSettings::CleanupClass()
{
    CleanupLightManager();
    DestroyReflectionProbes();
}

// Changes the fields and the computed ambient probe only. Fog, halo texture and default reflection
// are not pushed from here; that happens in PostLoad or in the setters.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = kDefaultFogColor;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = kDefaultSky;
    m_AmbientEquatorColor = kDefaultEquator;
    m_AmbientGroundColor = kDefaultGround;
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_SpotCookie = PPtr<Texture2D>::FromInstanceID(DefaultSpotCookieID());
    m_HaloTexture = PPtr<Texture2D>();
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = PPtr<Cubemap>();
    UpdateAmbientProbe();
}

// Brings values that bypassed the setters into the ranges the rest of the class relies on. A
// linear fog end below its start is moved just past it: start 50 and end 20 become 50 and 50.01.
// Equal values pass unchanged, and ApplyFog copes with that empty range.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, int32_t(2));
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, int32_t(1), int32_t(5));
}

void RenderSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (Texture2D* attenuation = GetAttenuationTexture())
        GetSharedPassContext().properties.SetTexture(LightTextureBName().index, attenuation);
    // Covers both an unset cookie and one whose texture does not resolve. If there is no built-in
    // cookie either, the reference ends up empty and GetDefaultSpotCookie has nothing to return.
    if (!m_SpotCookie.Get())
        m_SpotCookie = PPtr<Texture2D>::FromInstanceID(DefaultSpotCookieID());
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    if ((mode & 1) == 0)
        RefreshLights();
    ApplyDefaultReflection();
}

// The property is left as it was when neither the chosen halo texture nor the built-in one is
// there.
void RenderSettings::ApplyHaloTexture() const
{
    Texture* halo = m_HaloTexture.Get();
    if (!halo)
        halo = GetHaloTexture();
    if (halo)
        GetSharedPassContext().properties.SetTexture(HaloFalloffName().index, halo);
}

void RenderSettings::RefreshLights()
{
    std::vector<Object*> lights;
    FindAllObjectsDerivedFrom(kClassLight, lights, false);
    // The query returns only objects of kClassLight or derived from it, which is what makes the
    // unchecked static_cast valid.
    for (Object* object : lights)
    {
        Light* light = static_cast<Light*>(object);
        light->UpdateLightTexture();
        light->SetupHalo();
        light->SetupFlare();
    }
}

// Mode 0 selects the generated skybox reflection and every other mode the custom cube map. The ID
// is passed without being resolved here; the probe manager falls back to its black cube when the
// ID leads to no texture.
void RenderSettings::ApplyDefaultReflection() const
{
    if (ReflectionProbes* probes = GetReflectionProbesPointer())
        probes->SetDefaultReflection(m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID()
                                                                  : m_CustomReflection.GetInstanceID(),
                                     m_ReflectionIntensity);
}

void RenderSettings::SetDefaultReflection(int mode, InstanceID customReflection, float intensity)
{
    m_DefaultReflectionMode = mode;
    m_CustomReflection = PPtr<Cubemap>::FromInstanceID(customReflection);
    m_ReflectionIntensity = intensity;
    ApplyDefaultReflection();
}

void RenderSettings::SetFogEnabled(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBA& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = std::clamp(density, 0.0f, 1.0f);
    ApplyFog();
}

// Applies the same ordering rule as CheckConsistency, so values set at run time and values loaded
// from data obey one invariant.
void RenderSettings::SetLinearFog(float start, float end)
{
    m_LinearFogStart = start;
    m_LinearFogEnd = end < start ? start + 0.01f : end;
    ApplyFog();
}

float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float f = m_FogDensity * distance;
    return 1.0f - std::exp(-(f * f));
}

void RenderSettings::ApplyFog() const
{
    // Without a device the setters still keep their values in the members, and a later call sends
    // them. Returning here also keeps the slot statics below from being initialised too early.
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    static const int kStart = VectorSlot("velto_FogStart");
    static const int kEnd = VectorSlot("velto_FogEnd");
    static const int kDensity = VectorSlot("velto_FogDensity");
    static const int kParams = VectorSlot("velto_FogParams");
    static const int kColor = VectorSlot("velto_FogColor");
    const int mode = GetEffectiveFogMode();
    // With fog off these values stay in force: a distant range, zero density and zero parameters.
    // They are still written, so nothing from an earlier fog setting remains in the shader
    // constants.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    float params[4] = {0, 0, 0, 0};
    if (mode != kFogNone)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        params[0] = density * 1.2011224f;
        params[1] = density * 1.442695f;
        if (mode == kFogLinear)
        {
            // The pair turns a distance z into z * params[2] + params[3] = (end - z) / (end -
            // start), which is 1 at the start and 0 at the end. With start 0 and end 300 they are
            // -1/300 and 1, so z = 150 gives 0.5. A range of nearly zero leaves both at 0 and
            // avoids the division.
            const float d = end - start;
            if (std::fabs(d) > 0.0001f)
            {
                params[2] = -1.0f / d;
                params[3] = end / d;
            }
        }
    }
    SetVector(device, kStart, start, start, start, start);
    SetVector(device, kEnd, end, end, end, end);
    SetVector(device, kDensity, density, density, density, density);
    SetVector(device, kParams, params[0], params[1], params[2], params[3]);
    SetVector(device, kColor, ToActiveSpace(m_FogColor));

    static const int kLinearKeyword = GetShaderKeywordIndex("FOG_LINEAR");
    static const int kExpKeyword = GetShaderKeywordIndex("FOG_EXP");
    static const int kExp2Keyword = GetShaderKeywordIndex("FOG_EXP2");
    ShaderKeywordSet& keywords = GetSharedPassContext().keywords;
    // All three are cleared before at most one is set. Skipping this would leave the previous
    // mode's keyword on after a mode change, with two fog variants requested at once.
    keywords.Disable(kLinearKeyword);
    keywords.Disable(kExpKeyword);
    keywords.Disable(kExp2Keyword);
    if (mode == kFogLinear)
        keywords.Enable(kLinearKeyword);
    else if (mode == kFogExp)
        keywords.Enable(kExpKeyword);
    else if (mode == kFogExp2)
        keywords.Enable(kExp2Keyword);
}

void RenderSettings::SetAmbientColors(const ColorRGBA& sky, const ColorRGBA& equator, const ColorRGBA& ground)
{
    m_AmbientSkyColor = sky;
    m_AmbientEquatorColor = equator;
    m_AmbientGroundColor = ground;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientMode(int mode)
{
    m_AmbientMode = mode;
    UpdateAmbientProbe();
}

void RenderSettings::SetAmbientIntensity(float intensity)
{
    m_AmbientIntensity = intensity;
    UpdateAmbientProbe();
}

// Both versions must be supplied, because UpdateAmbientProbe picks one by the active colour space
// and does not convert between them. They show in the result only in custom mode, or in skybox
// mode with a skybox material set.
void RenderSettings::SetStoredAmbientProbe(const SphericalHarmonicsL2& linear, const SphericalHarmonicsL2& gamma)
{
    m_AmbientProbe.value = linear;
    m_AmbientProbeInGamma.value = gamma;
    UpdateAmbientProbe();
}

// Scaled by the intensity but not converted, so the result is still in gamma space, unlike the
// colours SetupAmbient sends.
ColorRGBA RenderSettings::GetAmbientSkyColor() const
{
    return m_AmbientSkyColor * m_AmbientIntensity;
}

// Rebuilds the probe from zero each time, since the Add calls below accumulate. It has two
// sources: the stored probe, or the ambient colours. Skybox mode without a material uses the sky
// colour alone, exactly like flat mode.
void RenderSettings::UpdateAmbientProbe()
{
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    m_ComputedAmbientProbe.SetZero();
    if (m_AmbientMode == kAmbientCustom || (m_AmbientMode == kAmbientSkybox && !m_SkyboxMaterial.IsNull()))
    {
        // The stored probe is already in the active space, so the intensity itself has to be
        // converted before it can weight it. In linear space 0.5 becomes about 0.21.
        const float intensity = linear ? GammaToLinearSpace(m_AmbientIntensity) : m_AmbientIntensity;
        m_ComputedAmbientProbe.AddWeighted(linear ? m_AmbientProbe.value : m_AmbientProbeInGamma.value, intensity);
        return;
    }
    // Here the intensity is applied before conversion, while the colour is still in gamma space:
    // grey 0.5 at intensity 2 becomes 1.0 and only then is converted.
    auto scaled = [&](const ColorRGBA& c) {
        ColorRGBA s(c.r * m_AmbientIntensity, c.g * m_AmbientIntensity, c.b * m_AmbientIntensity, 0.0f);
        return ToActiveSpace(s);
    };
    const ColorRGBA sky = scaled(m_AmbientSkyColor);
    ColorRGBA ambient, skyTerm, groundTerm;
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
        ambient = skyTerm = groundTerm = sky;
    else
    {
        ambient = scaled(m_AmbientEquatorColor);
        skyTerm = sky;
        groundTerm = scaled(m_AmbientGroundColor);
    }
    // The equator colour is the uniform base, and the two lights add only the difference from it
    // above and below. In gamma space at intensity 1, the default red channel gives a base of
    // 0.114, +0.098 from above and -0.067 from below; negative light is expected here. In the flat
    // case both differences are zero and only the base remains.
    m_ComputedAmbientProbe.AddAmbientLight(ambient);
    m_ComputedAmbientProbe.AddDirectionalLight(Vector3f(0, 1, 0), skyTerm + ambient * -1.0f);
    m_ComputedAmbientProbe.AddDirectionalLight(Vector3f(0, -1, 0), groundTerm + ambient * -1.0f);
}

// Unlike ApplyFog this does not check for a device, so it may be called only once one exists.
void RenderSettings::SetupAmbient() const
{
    GfxDevice& device = GetGfxDevice();
    static const int kSky = VectorSlot("velto_AmbientSky");
    static const int kEquator = VectorSlot("velto_AmbientEquator");
    static const int kGround = VectorSlot("velto_AmbientGround");
    static const int kLightModel = VectorSlot("glstate_lightmodel_ambient");
    const ColorRGBA s = ToActiveSpace(m_AmbientSkyColor * m_AmbientIntensity);
    SetVector(device, kSky, s);
    SetVector(device, kEquator, ToActiveSpace(m_AmbientEquatorColor * m_AmbientIntensity));
    SetVector(device, kGround, ToActiveSpace(m_AmbientGroundColor * m_AmbientIntensity));
    // Halved after the colour-space conversion; halving before it would give a different value in
    // linear space.
    SetVector(device, kLightModel, s * 0.5f);
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Get();
}

void RenderSettings::SetFlareValues(float strength, float fadeSpeed)
{
    m_FlareStrength = strength;
    m_FlareFadeSpeed = fadeSpeed;
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    return m_SpotCookie.Get();
}

// An assigned sun takes precedence. The reference is resolved on each call, so if the light no
// longer resolves, the brightest directional light takes over without SetSun being called again.
Light* RenderSettings::GetSunLight() const
{
    if (Light* sun = m_Sun.Get())
        return sun;
    return FindBrightestDirectionalLight(false);
}

void RenderSettings::SetSun(InstanceID light)
{
    m_Sun = PPtr<Light>::FromInstanceID(light);
}

// Looked up in the manager slot on every call and not cached, so a replaced manager is seen at
// once.
RenderSettings* GetRenderSettingsPointer()
{
    return dynamic_instanceid_cast<RenderSettings>(GetGlobalManagerPointer(kRenderSettingsSlot));
}

// Requires the manager to exist, as the pointer is dereferenced unchecked. Code that can run
// before it is created or after it is gone should use GetRenderSettingsPointer and test for null.
RenderSettings& GetRenderSettings()
{
    return *GetRenderSettingsPointer();
}
