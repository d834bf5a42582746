/*
 * Holds a scene's environment values as plain serialized fields, with inline getters that only
 * read them. Methods named Apply or Setup are const and push those values outward, so setting a
 * field and making it visible are separate concerns. The Transfer template is both reader and
 * writer: it walks the fields in stored order and, when reading, upgrades data of older versions
 * in place. The computed ambient probe is the one field outside that path, so it is runtime state
 * beside the two stored probes.
 */
#pragma once
// The scene's environment lighting: fog, ambient light (colours or a stored
// probe), skybox material, halo and flare strengths, the default spot cookie
// and the sun. Per-level manager slot 22; main thread.
#include "core/math/Color.h"
#include "core/math/ColorSpace.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"

#include "Runtime/objects/GfxDeviceServices.h"
// Callers of either manager include this header only.
#include "Runtime/GI/LightmapSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

class Light;
class Material;
class Texture;
class Texture2D;
class Cubemap;

// The numbers are stored as m_FogMode, so renumbering would change the meaning of saved scenes.
// kFogNone doubles as the answer of GetEffectiveFogMode while fog is off.
enum FogMode : int32_t
{
    kFogNone = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// Stored as a plain integer in m_AmbientMode, so existing numbers must stay. There is no
// enumerator for 2, and Transfer itself reads the integer without a range check.
enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

// The stored form of a probe: 27 floats "sh[ 0]" to "sh[26]".
struct StoredSphericalHarmonics
{
    // 27 values are nine second-order coefficients for each of three colour channels.
    SphericalHarmonicsL2 value;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class RenderSettings : public LevelGameManager
{
    VELTO_OBJECT_CLASS(RenderSettings, LevelGameManager, kClassRenderSettings, "RenderSettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);
    ~RenderSettings() override;

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;

    static void InitializeClass();
    static void CleanupClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Fog.
    bool GetFog() const { return m_Fog; }
    void SetFogEnabled(bool fog);
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode);
    // Fog mode with fog off counting as none.
    int GetEffectiveFogMode() const { return m_Fog ? m_FogMode : kFogNone; }
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBA& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFog(float start, float end);
    // 0 with fog off, else 1 - exp(-(density x distance)²).
    float CalculateFogFactor(float distance) const;
    // Writes the fog values and keywords into the device and global state.
    void ApplyFog() const;

    // Ambient.
    int GetAmbientMode() const { return m_AmbientMode; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    // The colour as stored, without the intensity factor that GetAmbientSkyColor puts in.
    const ColorRGBA& GetAmbientSkyColorRaw() const { return m_AmbientSkyColor; }
    void SetAmbientColors(const ColorRGBA& sky, const ColorRGBA& equator, const ColorRGBA& ground);
    void SetAmbientMode(int mode);
    void SetAmbientIntensity(float intensity);
    void SetStoredAmbientProbe(const SphericalHarmonicsL2& linear, const SphericalHarmonicsL2& gamma);
    // Sky colour x intensity, gamma space.
    ColorRGBA GetAmbientSkyColor() const;
    // Multiplied on each call and not cached, so a new intensity shows at once: a stored red of
    // 0.8 at intensity 0.5 comes back as 0.4.
    ColorRGBA GetAmbientEquatorColorScaled() const { return m_AmbientEquatorColor * m_AmbientIntensity; }
    ColorRGBA GetAmbientGroundColorScaled() const { return m_AmbientGroundColor * m_AmbientIntensity; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_ComputedAmbientProbe; }
    void UpdateAmbientProbe();
    void SetupAmbient() const;

    // Other environment values.
    InstanceID GetSkyboxMaterialID() const { return m_SkyboxMaterial.GetInstanceID(); }
    Material* GetSkyboxMaterial() const;
    // Only swaps the reference. The computed ambient probe is left as it was, and nothing is
    // pushed to the device from here.
    void SetSkyboxMaterial(InstanceID material) { m_SkyboxMaterial = PPtr<Material>::FromInstanceID(material); }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    void SetFlareValues(float strength, float fadeSpeed);
    Texture2D* GetDefaultSpotCookie() const;
    void SetDefaultSpotCookie(InstanceID texture) { m_SpotCookie = PPtr<Texture2D>::FromInstanceID(texture); }
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    int GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    // Mode 0 takes the generated sky reflection, any other the custom cube
    // map; handed to the reflection probes at once.
    void SetDefaultReflection(int mode, InstanceID customReflection, float intensity);
    // "_HaloFalloff": the halo texture, else the built-in "VeltoHalo".
    void ApplyHaloTexture() const;
    // Every light's texture, halo and flare again.
    static void RefreshLights();
    // m_Sun, else the brightest directional light, else null.
    Light* GetSunLight() const;
    void SetSun(InstanceID light);

private:
    void ApplyDefaultReflection() const;

    // The three colours are separate fields even in flat mode. Data older than version 2 has a
    // single ambient colour, which Transfer spreads over all three.
    ColorRGBA m_AmbientSkyColor;
    ColorRGBA m_AmbientEquatorColor;
    ColorRGBA m_AmbientGroundColor;
    StoredSphericalHarmonics m_AmbientProbe;
    // For data older than version 3, Transfer overwrites this with a copy of m_AmbientProbe.
    StoredSphericalHarmonics m_AmbientProbeInGamma;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    // Not passed to Transfer, so reading a scene does not fill it; GetAmbientProbe returns a
    // reference to this member and not to either stored probe.
    SphericalHarmonicsL2 m_ComputedAmbientProbe;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    // Keeps its value while m_Fog is false, so turning fog on again brings back the earlier mode.
    int32_t m_FogMode = kFogExp2;
    ColorRGBA m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
};


// Finds a built-in resource without loading it or complaining when absent;
// provided by the player (Service<const BuiltinResourceLookup>; the default
// spot cookie is one).
struct BuiltinResourceLookup
{
    // The result is an ID and not an object, which lets a caller hold a reference to the resource
    // while it is still unloaded.
    InstanceID (*find)(ClassID classID, const char* name);
};

RenderSettings& GetRenderSettings();
// Null while no scene manager of slot 22 exists.
RenderSettings* GetRenderSettingsPointer();

template <class TransferFunction> void StoredSphericalHarmonics::Transfer(TransferFunction& transfer)
{
    // These strings are field names in the stored format. Indices below ten are padded with a
    // space, as in "sh[ 7]", so they must match character for character.
    static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                           "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                           "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                           "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < 27; ++i)
        transfer.Transfer(value.sh[i], kNames[i]);
}


// One list of fields serves reading and writing, so the call order and the name strings are the
// format. Old data is handled in two places: the branch on version 2 while the colours are read,
// and the fix-ups at the end. Those run in ascending version order and each sees the result of the
// one before; version 1 data passes through all of them.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // This is the version of the layout below. The IsVersionOlderThan tests compare with the
    // version found in the data being read, so a change of meaning needs a higher number here and
    // a matching fix-up.
    transfer.SetVersion(6);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    // The bool before this takes a single byte, so the stream is padded before the four-byte
    // values that follow.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    // False whenever writing, so saved data has the three colours and the mode whatever version
    // the scene was loaded from.
    const bool oldAmbient = transfer.IsReading() && transfer.IsVersionOlderThan(2);
    if (oldAmbient)
    {
        // The single old colour is read into the sky slot under its old name, then copied to the
        // other two, and the mode is forced to flat to match.
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
        m_AmbientEquatorColor = m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    else
    {
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
        transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
        transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    }
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    // Skipped for old data so that the kAmbientFlat chosen above stands.
    if (!oldAmbient)
        transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", 0x800);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_AmbientProbeInGamma, "m_AmbientProbeInGamma");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", 0x800);
    transfer.Transfer(m_Sun, "m_Sun");
    // The fix-ups wait until every field is in, because they combine fields read far apart, such
    // as the mode with the colours and the intensity.
    if (transfer.IsReading())
    {
        if (transfer.IsVersionOlderThan(3))
            m_AmbientProbeInGamma = m_AmbientProbe;
        // Flat mode in this older data has its colour in the equator field, and it moves to the
        // sky field here. Version 1 data is unaffected, since its sky and equator are already
        // equal.
        if (transfer.IsVersionOlderThan(5) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionOlderThan(6))
        {
            // Trilight intensity is kept as read, and so is any intensity in a gamma project.
            // Otherwise the number is re-encoded: on the usual sRGB curve 0.5 becomes about 0.74,
            // while 0 and 1 stay put. The mode tested is the one already upgraded above.
            if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == kLinearColorSpace)
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            // Unlike the ambient intensity, this is converted whatever the ambient mode or the
            // active colour space.
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
    }
}
