// Render settings: fog values and keywords, repairs, the ambient probe, the
// sun, the stored form; lightmap settings' tables.
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/Texture2D.h"
#include "core/math/ColorSpace.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/LinearColorSpace.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Gives the index of a built-in vector by its shader name. The result goes straight into an array
// subscript in Vector(), so a name passed here must be one that FindBuiltinVector knows.
int Slot(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

// Values as a stored file may hold them, before repair.
struct StoredRenderSettings
{
    // Each value but the fog flag lies outside what CheckConsistency is expected to keep, or
    // outside the usual range: a negative density, a fog end below its start, a halo above 1 and 9
    // bounces. The names and types must match the real layout, as the reader finds fields by them.
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(6);
        bool fog = true;
        t.Transfer(fog, "m_Fog");
        // The bool takes one byte, so the stream is aligned before the four-byte values that
        // follow.
        t.Align();
        float density = -1.0f, start = 10.0f, end = 5.0f, halo = 3.0f;
        int resolution = 1, bounces = 9;
        t.Transfer(density, "m_FogDensity");
        t.Transfer(start, "m_LinearFogStart");
        t.Transfer(end, "m_LinearFogEnd");
        t.Transfer(halo, "m_HaloStrength");
        t.Transfer(resolution, "m_DefaultReflectionResolution");
        t.Transfer(bounces, "m_ReflectionBounces");
    }
};

// Ambient values as an older layout stored them.
struct OlderAmbientLayout
{
    // Both members are set by the tests through aggregate initialisation, as in {c.version,
    // c.mode}, so their order matters.
    int version = 6;
    int mode = kAmbientFlat;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        // Sky and equator differ clearly in green, 0.1 against 0.8, so reading the sky's green
        // afterwards tells which of the two colours it came from.
        ColorRGBA sky(0.9f, 0.1f, 0.1f, 1), equator(0.1f, 0.8f, 0.1f, 1);
        float intensity = 0.5f, reflection = 0.5f;
        t.Transfer(sky, "m_AmbientSkyColor");
        t.Transfer(equator, "m_AmbientEquatorColor");
        t.Transfer(intensity, "m_AmbientIntensity");
        t.Transfer(mode, "m_AmbientMode");
        t.Transfer(reflection, "m_ReflectionIntensity");
    }
};

// Installs a recording device and a freshly reset RenderSettings as the active ones for each test.
// What the settings write for the shaders lands in the device, where Vector() reads it back.
class RenderSettingsTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        // The device is set before the settings are created and changed, so whatever they write
        // for the shaders is recorded from the start.
        SetGfxDevice(device.get());
        settings = NewObject<RenderSettings>();
        settings->Reset();
        SetManagerSlot(kRenderSettingsSlot, settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so the manager table never points at
        // a dead object. The device is likewise unset while the fixture still owns it; the
        // unique_ptr frees it only later.
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(settings);
        SetGfxDevice(nullptr);
        LightFixture::TearDown();
    }
    // Looks the slot up on every call and returns what was last written there, so a test must call
    // it again after a change to be sure of the new value.
    const BuiltinVector& Vector(const char* name) const
    {
        return device->GetBuiltinParamValues().vectors[Slot(name)];
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> device;
    RenderSettings* settings = nullptr;
};
} // namespace

TEST_F(RenderSettingsTest, FogValuesAndKeywordsPerMode)
{
    // A reference to the shared set, not a snapshot: the checks below see each keyword change as
    // the setters make it.
    const ShaderKeywordSet& keywords = GetSharedPassContext().keywords;
    const int linearKeyword = GetShaderKeywordIndex("FOG_LINEAR");
    const int exp2Keyword = GetShaderKeywordIndex("FOG_EXP2");

    // Fog that is off still writes values: a start of 10000, an end of 20000 and a density of 0.
    // No separate ApplyFog call is needed, since the setters push the values themselves.
    settings->SetFogEnabled(false);
    EXPECT_EQ(Vector("velto_FogStart").x, 10000.0f);
    EXPECT_EQ(Vector("velto_FogEnd").w, 20000.0f);
    EXPECT_EQ(Vector("velto_FogDensity").x, 0.0f);
    EXPECT_FALSE(keywords.IsEnabled(exp2Keyword));

    settings->SetFogDensity(0.5f);
    settings->SetFogEnabled(true);
    // Reset left the mode at squared exponential, so switching fog on is enough to raise this
    // keyword.
    EXPECT_TRUE(keywords.IsEnabled(exp2Keyword));
    // The factors are 1 / sqrt(ln 2) = 1.2011224 and 1 / ln 2 = 1.442695, which let a shader use a
    // power of two in place of e. With a density of 0.5 they give about 0.6006 and 0.7213. The
    // linear term z stays 0 outside linear mode.
    EXPECT_NEAR(Vector("velto_FogParams").x, 0.5f * 1.2011224f, 1e-6f);
    EXPECT_NEAR(Vector("velto_FogParams").y, 0.5f * 1.442695f, 1e-6f);
    EXPECT_EQ(Vector("velto_FogParams").z, 0.0f);

    settings->SetFogMode(kFogLinear);
    settings->SetLinearFog(10.0f, 30.0f);
    EXPECT_TRUE(keywords.IsEnabled(linearKeyword));
    EXPECT_FALSE(keywords.IsEnabled(exp2Keyword));
    // With a start of 10 and an end of 30, z = -1 / (end - start) = -0.05 and w = end / (end -
    // start) = 1.5. Distance * z + w is then 1 at distance 10 and 0 at distance 30.
    EXPECT_NEAR(Vector("velto_FogParams").z, -1.0f / 20.0f, 1e-7f);
    EXPECT_NEAR(Vector("velto_FogParams").w, 30.0f / 20.0f, 1e-6f);
    // The span here is about 0.00005, so both terms become 0 instead of the result of dividing by
    // almost nothing.
    settings->SetLinearFog(10.0f, 10.00005f);
    EXPECT_EQ(Vector("velto_FogParams").z, 0.0f) << "a span of 0.0001 or less";
    EXPECT_EQ(Vector("velto_FogParams").w, 0.0f);

    // The mode is still linear, yet the density decides: 0.5 x 2 = 1, whose square is also 1, so
    // the factor is 1 - exp(-1), about 0.632. Switching fog off forces it to 0.
    EXPECT_NEAR(settings->CalculateFogFactor(2.0f), 1.0f - std::exp(-1.0f), 1e-6f) << "the same curve for every mode";
    settings->SetFogEnabled(false);
    EXPECT_EQ(settings->CalculateFogFactor(2.0f), 0.0f);
    EXPECT_FALSE(keywords.IsEnabled(linearKeyword));
}

// The fog and ambient colours reach the shaders as stored in gamma space and
// with red, green and blue made linear in linear space; alpha never changes.
TEST_F(RenderSettingsTest, FogAndAmbientColoursFollowTheColourSpace)
{
    // The alphas differ from 1 on purpose in fog, sky and ground, so a conversion wrongly applied
    // to alpha would show.
    const ColorRGBA fog(0.5f, 0.25f, 0.75f, 0.5f);
    const ColorRGBA sky(0.8f, 0.6f, 0.4f, 0.5f), equator(0.2f, 0.4f, 0.6f, 1.0f), ground(0.3f, 0.1f, 0.9f, 0.25f);
    settings->SetFogColor(fog);
    settings->SetAmbientColors(sky, equator, ground);
    settings->SetAmbientIntensity(0.5f);
    // Gamma has to come first, because the linear colour space stays provided until it is cleared
    // after the loop.
    for (const bool linear : {false, true})
    {
        if (linear)
            velto::test::ProvideLinearColorSpace();
        // Only the colour space differs between the two passes, not the settings, so fog and
        // ambient are written again explicitly before the vectors are read.
        settings->SetFogEnabled(true);
        settings->ApplyFog();
        settings->SetupAmbient();
        auto expect = [&](const char* name, const ColorRGBA& stored, float scale) {
            const BuiltinVector& v = Vector(name);
            const float got[4] = {v.x, v.y, v.z, v.w};
            // The intensity is applied before the conversion, and to alpha too: a sky red of 0.8
            // at intensity 0.5 is converted as 0.4, and its alpha of 0.5 arrives as 0.25.
            const float in[4] = {stored.r * scale, stored.g * scale, stored.b * scale, stored.a * scale};
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[c], linear && c < 3 ? GammaToLinearSpace(in[c]) : in[c], 1e-6f)
                    << name << " channel " << c << (linear ? " linear" : " gamma");
        };
        expect("velto_FogColor", fog, 1.0f);
        expect("velto_AmbientSky", sky, 0.5f);
        expect("velto_AmbientEquator", equator, 0.5f);
        expect("velto_AmbientGround", ground, 0.5f);
        // This vector holds half the final sky colour, and the halving comes after the conversion.
        // Red is 0.8 x 0.5 = 0.4, converted if linear, then halved; alpha is 0.5 x 0.5 = 0.25,
        // then 0.125.
        const BuiltinVector& model = Vector("glstate_lightmodel_ambient");
        EXPECT_NEAR(model.x, (linear ? GammaToLinearSpace(0.4f) : 0.4f) * 0.5f, 1e-6f);
        EXPECT_NEAR(model.w, 0.25f * 0.5f, 1e-6f);
    }
    // The colour space is global state, so it is put back for the tests that expect gamma.
    velto::test::ClearColorSpaceSlots();
}

// Settings change before any graphics device exists (a headless load): they
// are kept, with no device to write them into.
TEST_F(RenderSettingsTest, FogSettingsChangeWithoutADevice)
{
    // The fixture still owns the device; it is only no longer the active one, which is why it can
    // be set again at the end.
    SetGfxDevice(nullptr);
    settings->SetFogMode(kFogLinear);
    settings->SetFogEnabled(true);
    EXPECT_TRUE(settings->GetFog());
    EXPECT_EQ(settings->GetFogMode(), kFogLinear);
    SetGfxDevice(device.get());
}

// Reads out-of-range values from a file, then checks what CheckConsistency makes of them. The call
// is explicit: density -1 becomes 0, halo 3 becomes 1 and 9 bounces become 5. The fog end of 5
// lies below the start of 10 and moves to start + 0.01 = 10.01.
TEST_F(RenderSettingsTest, ConsistencyRepairsStoredValues)
{
    StoredRenderSettings stored;
    RenderSettings* read = NewObject<RenderSettings>();
    read->Reset();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassRenderSettings, stored), *read));
    read->CheckConsistency();
    EXPECT_EQ(read->GetFogDensity(), 0.0f);
    EXPECT_FLOAT_EQ(read->GetLinearFogEnd(), 10.01f);
    EXPECT_EQ(read->GetHaloStrength(), 1.0f);
    EXPECT_EQ(read->GetReflectionBounces(), 5);
    // An end at the start is kept: only one below it is moved.
    read->SetLinearFog(7.0f, 7.0f);
    read->CheckConsistency();
    EXPECT_EQ(read->GetLinearFogEnd(), 7.0f);
    DestroySingleObject(read);
}

// Walks the sources of the ambient probe in turn: a flat sky colour when there is no skybox, the
// three-colour gradient, and the stored probe once a skybox is set. The setters refresh the probe,
// so it is read with no call to UpdateAmbientProbe.
TEST_F(RenderSettingsTest, AmbientProbeFromColoursOrTheStoredProbe)
{
    const ColorRGBA sky(0.4f, 0.2f, 0.1f, 1.0f), equator(0.1f, 0.1f, 0.1f, 1.0f), ground(0.0f, 0.05f, 0.0f, 1.0f);
    settings->SetAmbientColors(sky, equator, ground);
    settings->SetAmbientIntensity(2.0f);
    settings->SetAmbientMode(kAmbientSkybox);
    SphericalHarmonicsL2 flat;
    flat.SetZero();
    // The expected colour is the sky times the intensity: (0.4, 0.2, 0.1) x 2 = (0.8, 0.4, 0.2).
    flat.AddAmbientLight(ColorRGBA(0.8f, 0.4f, 0.2f, 0.0f));
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(settings->GetAmbientProbe().sh[i], flat.sh[i], 1e-6f) << "no skybox: a flat sky colour";

    settings->SetAmbientMode(kAmbientTrilight);
    // Channel 0 is red, which is 0.4 in the sky and 0 in the ground, so the coefficient along y
    // cannot cancel out.
    EXPECT_NE(settings->GetAmbientProbe().GetCoefficient(0, 1), 0.0f) << "the sky-ground gradient along y";

    SphericalHarmonicsL2 stored;
    for (int i = 0; i < 27; ++i)
        stored.sh[i] = float(i);
    // The same probe is given for linear and for gamma space, so the check does not depend on
    // which one is chosen.
    settings->SetStoredAmbientProbe(stored, stored);
    settings->SetSkyboxMaterial(12345); // a reference that does not load still counts
    settings->SetAmbientMode(kAmbientSkybox);
    // Coefficient 5 was stored as 5, and the intensity of 2 makes it 10.
    EXPECT_EQ(settings->GetAmbientProbe().sh[5], 10.0f) << "the stored probe x intensity";

    // The colour vectors still follow the sky colour while the probe comes from storage: red 0.4 x
    // 2 = 0.8, and half of that in the light model's ambient. The scaled getter multiplies alpha
    // as well and does not clamp it, hence the 2.0.
    settings->SetupAmbient();
    EXPECT_NEAR(Vector("velto_AmbientSky").x, 0.8f, 1e-6f);
    EXPECT_NEAR(Vector("glstate_lightmodel_ambient").x, 0.4f, 1e-6f);
    EXPECT_EQ(settings->GetAmbientSkyColor(), ColorRGBA(0.8f, 0.4f, 0.2f, 2.0f));
}

TEST_F(RenderSettingsTest, AMissingDefaultSpotCookieIsNotReported)
{
    // The capture starts before the object exists, so messages from both Reset and PostLoad are
    // covered.
    velto::test::ScopedLogCapture log;
    RenderSettings* other = NewObject<RenderSettings>();
    other->Reset();
    other->PostLoad(0);
    EXPECT_EQ(other->GetDefaultSpotCookie(), nullptr);
    EXPECT_FALSE(log.ConsoleContains("could not be loaded")) << "the built-in cookie may be absent";
    DestroySingleObject(other);
}

namespace
{
// Holds the ID that the lookup below hands out. The lookup's lambda captures nothing, so the test
// passes the texture to it through this static; 0 stands for no texture.
InstanceID& SoftTexture()
{
    static InstanceID id = 0;
    return id;
}
// Answers for one resource only, the Texture2D named "Soft.psd"; any other class or name gets 0.
const BuiltinResourceLookup kSoftLookup{[](ClassID classID, const char* name) -> InstanceID
                                        {
                                            return classID == kClassTexture2D && std::string(name) == "Soft.psd"
                                                       ? SoftTexture()
                                                       : 0;
                                        }};
} // namespace

TEST_F(RenderSettingsTest, TheDefaultSpotCookieIsTheBuiltInSoftTexture)
{
    Texture2D* soft = NewObject<Texture2D>();
    SoftTexture() = soft->GetInstanceID();
    // Must be in place before Reset, which is where the default cookie is looked up. The fixture's
    // own settings were reset before this, hence the second RenderSettings object.
    velto::test::ScopedService<const BuiltinResourceLookup> lookup{&kSoftLookup};
    RenderSettings* other = NewObject<RenderSettings>();
    other->Reset();
    EXPECT_EQ(other->GetDefaultSpotCookie(), soft);
    // A spot without a cookie of its own takes it while it is enabled.
    SetManagerSlot(kRenderSettingsSlot, other);
    // The light finds the default cookie through the active RenderSettings, so the slot has to be
    // switched first. Precalc is run again after each change, before the texture is read.
    Light& spot = MakeLight(kLightSpot);
    spot.Precalc();
    EXPECT_EQ(spot.GetLightTexture(), soft->GetInstanceID());
    spot.SetEnabled(false);
    spot.Precalc();
    EXPECT_EQ(spot.GetLightTexture(), 0);
    Light& point = MakeLight(kLightPoint);
    point.Precalc();
    EXPECT_NE(point.GetLightTexture(), soft->GetInstanceID()) << "only spots";
    // The fixture's settings go back into the slot before the others are destroyed, and the
    // texture goes last because those settings refer to it.
    SetManagerSlot(kRenderSettingsSlot, settings);
    DestroySingleObject(other);
    DestroySingleObject(soft);
    // Clears the static so that a later lookup cannot return the ID of a destroyed texture.
    SoftTexture() = 0;
}

// With no light there is no sun. Otherwise the brightest directional light is taken, unless one
// was set explicitly, which wins even when it is dimmer. The point light at 8 is the brightest of
// all and must be passed over for its type.
TEST_F(RenderSettingsTest, SunIsTheStoredLightOrTheBrightestDirectional)
{
    EXPECT_EQ(settings->GetSunLight(), nullptr);
    Light& dim = MakeLight(kLightDirectional);
    dim.SetIntensity(0.5f);
    // Keeps the intensity MakeLight gives it, which has to be above the 0.5 of the dim light for
    // this test to hold.
    Light& bright = MakeLight(kLightDirectional);
    MakeLight(kLightPoint).SetIntensity(8.0f);
    EXPECT_EQ(settings->GetSunLight(), &bright);
    settings->SetSun(dim.GetInstanceID());
    EXPECT_EQ(settings->GetSunLight(), &dim);
}

// Writes the settings and reads them into a new object, once without type trees and once with
// them, so both ways of reading a file must give the same values.
TEST_F(RenderSettingsTest, StoredFormRoundTrips)
{
    settings->SetFogEnabled(true);
    settings->SetFogMode(kFogExp);
    settings->SetFogColor(ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetFlareValues(0.7f, 5.0f);
    SphericalHarmonicsL2 probe;
    for (int i = 0; i < 27; ++i)
        probe.sh[i] = float(i) * 0.5f;
    // Both probes are equal, so the result does not depend on the active colour space.
    settings->SetStoredAmbientProbe(probe, probe);
    settings->SetAmbientMode(kAmbientCustom);
    for (bool typeTrees : {false, true})
    {
        RenderSettings* read = NewObject<RenderSettings>();
        ASSERT_TRUE(player_test::RoundTrip(*settings, *read, false, typeTrees));
        EXPECT_TRUE(read->GetFog());
        EXPECT_EQ(read->GetFogMode(), kFogExp);
        EXPECT_EQ(read->GetFogColor().b, 0.3f);
        EXPECT_EQ(read->GetFlareStrength(), 0.7f);
        EXPECT_EQ(read->GetFlareFadeSpeed(), 5.0f);
        EXPECT_EQ(read->GetAmbientMode(), kAmbientCustom);
        // The active probe is derived, so it is rebuilt from the stored one after reading. The
        // last coefficient is 26 x 0.5 = 13, with the intensity at its default of 1.
        read->UpdateAmbientProbe();
        EXPECT_EQ(read->GetAmbientProbe().sh[26], 13.0f);
        DestroySingleObject(read);
    }
}

TEST(LightmapSettings, TablesAndDecodeValues)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
    // Two entries without textures: their IDs are still filled in, and a lightmap and an indirect
    // map of different entries share the same fallback.
    std::vector<LightmapData> maps(2);
    settings->SetLightmaps(maps);
    ASSERT_EQ(settings->GetLightmapTextureIDs().size(), 2u);
    EXPECT_EQ(settings->GetLightmapTextureIDs()[0].lightmap, settings->GetLightmapTextureIDs()[1].indirect)
        << "missing textures bind the black texture";
    const TextureID triples[6] = {1, 2, 3, 4, 5, 6};
    // The count is in triples, not in IDs: 2 takes all six entries, and 0 empties the table even
    // though the pointer is valid.
    settings->SetDynamicLightmapTextures(triples, 2);
    EXPECT_EQ(settings->GetDynamicLightmapTextures().size(), 6u);
    settings->SetDynamicLightmapTextures(triples, 0);
    EXPECT_TRUE(settings->GetDynamicLightmapTextures().empty());
    // (5, c, 0, 0): every value written over what the caller had.
    float decode[4] = {9, 9, 9, 9};
    settings->GetDynamicLightmapDecodeValues(decode);
    // 0.45454547 is 1 / 2.2. The expected value follows the active colour space, so the test holds
    // in either one.
    const float c = GetActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f;
    EXPECT_EQ(std::vector<float>(decode, decode + 4), (std::vector<float>{5, c, 0, 0}));
    EXPECT_FALSE(settings->HasLightProbes());
    DestroySingleObject(settings);
}

// The lightmaps' decode values come from the first lightmap's usage mode;
// its stored colour space counts only when the project renders linear.
TEST(LightmapSettings, LightmapDecodeValuesFollowTheFirstLightmap)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    Texture2D* lightmap = NewObject<Texture2D>();
    lightmap->InitTexture(4, 4, kTexFormatRGBA32);
    lightmap->SetUsageMode(2);
    std::vector<LightmapData> maps(1);
    maps[0].m_Lightmap = lightmap;
    settings->SetLightmaps(maps);
    // Scale 5 and exponent 1 apply unless the project is linear and the stored space is 1. Then
    // the exponent is 2.2 and the scale is raised to it as well: 5 to the power 2.2 is about
    // 34.493.
    const struct
    {
        bool linear;
        int storedSpace;
        float scale, exponent;
    } cases[] = {{false, 1, 5.0f, 1.0f}, {true, 1, 34.493244f, 2.2f}, {true, 0, 5.0f, 1.0f}};
    for (const auto& c : cases)
    {
        if (c.linear)
            velto::test::ProvideLinearColorSpace();
        // Changed after SetLightmaps, with no second call to it: the decode values are worked out
        // from the texture when they are asked for.
        lightmap->SetStoredColorSpace(c.storedSpace);
        float decode[4] = {-1, -1, -1, -1};
        settings->GetLightmapDecodeValues(decode);
        EXPECT_FLOAT_EQ(decode[0], c.scale) << c.linear << " " << c.storedSpace;
        EXPECT_FLOAT_EQ(decode[1], c.exponent) << c.linear << " " << c.storedSpace;
        // Cleared on every pass, so each case chooses its colour space afresh.
        velto::test::ClearColorSpaceSlots();
    }
    // Without lightmaps: the plain decode of usage mode 0.
    settings->SetLightmaps({});
    float decode[4] = {-1, -1, -1, -1};
    settings->GetLightmapDecodeValues(decode);
    EXPECT_EQ(decode[0], 1.0f);
    DestroySingleObject(settings);
    DestroySingleObject(lightmap);
}


// The stored form field by field, in order, with the type names of the
// layout; each ambient probe is 27 floats named by their index.
TEST_F(RenderSettingsTest, TheStoredLayoutListsTheFieldsInOrder)
{
    TypeTree tree;
    // Builds the tree by running the settings' own Transfer, with no file involved, so the tree
    // mirrors the order of the calls there.
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    build.TransferRoot(*settings);
    EXPECT_STREQ(tree.Root().Type(), "RenderSettings");
    EXPECT_EQ(tree.Root()->m_Version, 6);
    // Order, names and types are all part of the stored format. A field added, renamed or moved in
    // Transfer has to be changed here too, and older files need thought before that is done.
    const std::vector<std::string> expected = {
        "m_Fog bool", "m_FogColor ColorRGBA", "m_FogMode int", "m_FogDensity float", "m_LinearFogStart float",
        "m_LinearFogEnd float", "m_AmbientSkyColor ColorRGBA", "m_AmbientEquatorColor ColorRGBA",
        "m_AmbientGroundColor ColorRGBA", "m_AmbientIntensity float", "m_AmbientMode int",
        "m_SkyboxMaterial PPtr<Material>", "m_HaloStrength float", "m_FlareStrength float", "m_FlareFadeSpeed float",
        "m_HaloTexture PPtr<Texture2D>", "m_SpotCookie PPtr<Texture2D>", "m_DefaultReflectionMode int",
        "m_DefaultReflectionResolution int", "m_ReflectionBounces int", "m_ReflectionIntensity float",
        "m_CustomReflection PPtr<Cubemap>", "m_AmbientProbe SphericalHarmonicsL2",
        "m_AmbientProbeInGamma SphericalHarmonicsL2", "m_GeneratedSkyboxReflection PPtr<Cubemap>", "m_Sun PPtr<Light>"};
    std::vector<std::string> fields;
    // Visits only the direct children of the root; the coefficients inside a probe are checked
    // separately below.
    for (TypeTreeIterator f = tree.Root().Children(); f; f = f.Next())
    {
        fields.push_back(std::string(f.Name()) + " " + f.Type());
        if (std::string(f.Type()) != "SphericalHarmonicsL2")
            continue;
        std::vector<std::string> coefficients, names;
        for (TypeTreeIterator c = f.Children(); c; c = c.Next())
            coefficients.push_back(std::string(c.Name()) + " " + c.Type());
        // Indices below ten are padded with a space to two characters, so the names run "sh[ 0]",
        // "sh[ 9]", "sh[10]" up to "sh[26]". The space is part of the field name.
        for (int i = 0; i < 27; ++i)
            names.push_back(std::string(i < 10 ? "sh[ " : "sh[") + std::to_string(i) + "] float");
        EXPECT_EQ(coefficients, names) << f.Name();
    }
    EXPECT_EQ(fields, expected);
}
// Reset gives every setting its default, whatever it held before.
TEST_F(RenderSettingsTest, ResetGivesTheDefaults)
{
    // Moves several settings away from their defaults first, so that Reset has to write them and
    // cannot pass by leaving them alone.
    settings->SetFogEnabled(true);
    settings->SetFogMode(kFogExp);
    settings->SetFogColor(ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientIntensity(0.25f);
    settings->SetFlareValues(0.7f, 5.0f);
    settings->Reset();
    EXPECT_FALSE(settings->GetFog());
    // 3 is squared exponential fog; the ambient mode of 0 further down is the skybox.
    EXPECT_EQ(settings->GetFogMode(), 3);
    EXPECT_EQ(settings->GetFogColor(), ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(settings->GetFogDensity(), 0.01f);
    EXPECT_EQ(settings->GetLinearFogStart(), 0.0f);
    EXPECT_EQ(settings->GetLinearFogEnd(), 300.0f);
    const ColorRGBA sky = settings->GetAmbientSkyColorRaw();
    EXPECT_FLOAT_EQ(sky.r, 0.212f);
    EXPECT_FLOAT_EQ(sky.g, 0.227f);
    EXPECT_FLOAT_EQ(sky.b, 0.259f);
    EXPECT_EQ(sky.a, 1.0f);
    // These getters multiply by the ambient intensity, so they equal the raw defaults only because
    // Reset put it back to 1. At the earlier 0.25 the equator's red would read 0.0285 instead of
    // 0.114.
    const ColorRGBA equator = settings->GetAmbientEquatorColorScaled(),
                    ground = settings->GetAmbientGroundColorScaled();
    EXPECT_FLOAT_EQ(equator.r, 0.114f);
    EXPECT_FLOAT_EQ(equator.g, 0.125f);
    EXPECT_FLOAT_EQ(equator.b, 0.133f);
    EXPECT_FLOAT_EQ(ground.r, 0.047f);
    EXPECT_FLOAT_EQ(ground.g, 0.043f);
    EXPECT_FLOAT_EQ(ground.b, 0.035f);
    EXPECT_EQ(equator.a, 1.0f);
    EXPECT_EQ(ground.a, 1.0f);
    EXPECT_EQ(settings->GetAmbientIntensity(), 1.0f);
    EXPECT_EQ(settings->GetAmbientMode(), 0);
    EXPECT_EQ(settings->GetHaloStrength(), 0.5f);
    EXPECT_EQ(settings->GetFlareStrength(), 1.0f);
    EXPECT_EQ(settings->GetFlareFadeSpeed(), 3.0f);
    EXPECT_EQ(settings->GetDefaultReflectionMode(), 0);
    EXPECT_EQ(settings->GetReflectionBounces(), 1);
    EXPECT_EQ(settings->GetReflectionIntensity(), 1.0f);
}

// Before version 5 a flat ambient took the equator colour; before 6 the
// reflection intensity (and, in linear space, the ambient one) was stored
// linear.
TEST_F(RenderSettingsTest, OlderLayoutsAreBroughtUpToDateWhenRead)
{
    struct Case
    {
        int version, mode;
        bool skyFromEquator, reflectionConverted;
    };
    // The two version 4 rows show that only a flat ambient takes the equator colour; versions 5
    // and 6 lie on either side of the change to the reflection intensity.
    const Case cases[] = {
        {4, kAmbientFlat, true, true},
        {4, kAmbientTrilight, false, true},
        {5, kAmbientFlat, false, true},
        {6, kAmbientFlat, false, false},
    };
    for (const Case& c : cases)
    {
        OlderAmbientLayout stored{c.version, c.mode};
        RenderSettings* read = NewObject<RenderSettings>();
        read->Reset();
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassRenderSettings, stored), *read));
        // Green is 0.8 if the sky was replaced by the equator colour and 0.1 if it was kept.
        EXPECT_EQ(read->GetAmbientSkyColorRaw().g, c.skyFromEquator ? 0.8f : 0.1f) << c.version << ", " << c.mode;
        EXPECT_FLOAT_EQ(read->GetReflectionIntensity(), c.reflectionConverted ? LinearToGammaSpace(0.5f) : 0.5f)
            << c.version << ", " << c.mode;
        EXPECT_EQ(read->GetAmbientIntensity(), 0.5f) << "kept in gamma space";
        DestroySingleObject(read);
    }
}

namespace
{
// A custom ambient probe as a stored file of some version holds it: the
// linear probe all ones, the gamma one all twos.
struct StoredProbesLayout
{
    int version = 6;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        // An intensity of 1 leaves the coefficients unscaled, so a result of 1 or 2 names the
        // probe that was used.
        float intensity = 1.0f;
        int mode = kAmbientCustom;
        StoredSphericalHarmonics linear, gamma;
        for (int i = 0; i < 27; ++i)
        {
            linear.value.sh[i] = 1.0f;
            gamma.value.sh[i] = 2.0f;
        }
        t.Transfer(intensity, "m_AmbientIntensity");
        t.Transfer(mode, "m_AmbientMode");
        t.Transfer(linear, "m_AmbientProbe");
        t.Transfer(gamma, "m_AmbientProbeInGamma");
    }
};
// The first layout's one ambient colour.
struct SingleAmbientColourLayout
{
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        ColorRGBA ambient(0.3f, 0.6f, 0.9f, 1.0f);
        // Stored as a gradient on purpose: the upgrade has to replace the mode with flat, not just
        // copy the colour.
        int mode = kAmbientTrilight;
        t.Transfer(ambient, "m_AmbientLight");
        t.Transfer(mode, "m_AmbientMode");
    }
};
} // namespace

// Layouts up to version 2 had no gamma-space probe: it is the linear one;
// from version 3 on the stored gamma probe is kept. In gamma space a custom
// ambient takes the gamma probe.
TEST_F(RenderSettingsTest, AStoredGammaProbeIsKeptFromVersionThreeOn)
{
    // The version 2 file also holds a gamma probe of twos, yet the ones of the linear probe are
    // expected: the version decides, not whether the field is present.
    const struct
    {
        int version;
        float coefficient;
    } cases[] = {{2, 1.0f}, {3, 2.0f}, {6, 2.0f}};
    for (const auto& c : cases)
    {
        StoredProbesLayout stored{c.version};
        RenderSettings* read = NewObject<RenderSettings>();
        read->Reset();
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassRenderSettings, stored), *read));
        ASSERT_EQ(read->GetAmbientMode(), kAmbientCustom);
        read->UpdateAmbientProbe();
        for (int i = 0; i < 27; ++i)
            EXPECT_EQ(read->GetAmbientProbe().sh[i], c.coefficient) << "version " << c.version << ", " << i;
        DestroySingleObject(read);
    }
    // The first layout's one colour lights flat, from all three directions.
    SingleAmbientColourLayout first;
    RenderSettings* read = NewObject<RenderSettings>();
    read->Reset();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassRenderSettings, first), *read));
    EXPECT_EQ(read->GetAmbientMode(), kAmbientFlat);
    const ColorRGBA ambient(0.3f, 0.6f, 0.9f, 1.0f);
    // The one colour fills sky, equator and ground alike. The layout stores no intensity, so it
    // stays at the 1 from Reset and the scaled getters return the colour unchanged.
    EXPECT_EQ(read->GetAmbientSkyColorRaw(), ambient);
    EXPECT_EQ(read->GetAmbientEquatorColorScaled(), ambient);
    EXPECT_EQ(read->GetAmbientGroundColorScaled(), ambient);
    DestroySingleObject(read);
}

// Up to version 5 the ambient intensity was kept in linear space: in a linear
// project it is brought to gamma space on reading, unless the ambient is a
// gradient; from version 6 it is read as stored.
TEST_F(RenderSettingsTest, AnOlderLinearAmbientIntensityIsBroughtToGammaSpace)
{
    // Provided before any file is read, because the conversion happens during reading and depends
    // on the active colour space.
    velto::test::ProvideLinearColorSpace();
    // Versions 5 and 6 with a flat ambient mark the boundary; the skybox row shows that the
    // conversion is not limited to flat, and the gradient row is the exception.
    const struct
    {
        int version, mode;
        bool converted;
    } cases[] = {{5, kAmbientFlat, true}, {4, kAmbientSkybox, true}, {5, kAmbientTrilight, false},
                 {6, kAmbientFlat, false}};
    for (const auto& c : cases)
    {
        OlderAmbientLayout stored{c.version, c.mode};
        RenderSettings* read = NewObject<RenderSettings>();
        read->Reset();
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassRenderSettings, stored), *read));
        EXPECT_FLOAT_EQ(read->GetAmbientIntensity(), c.converted ? LinearToGammaSpace(0.5f) : 0.5f)
            << "version " << c.version << ", mode " << c.mode;
        DestroySingleObject(read);
    }
    velto::test::ClearColorSpaceSlots();
}

// The ambient modes are stored by number.
TEST(RenderSettingsModes, AmbientAndFogModesKeepTheirStoredNumbers)
{
    // The modes are written to files as plain ints, so renumbering one would change the meaning of
    // settings already saved. The ambient numbers skip 2, and the gap has to stay.
    EXPECT_EQ(int(kAmbientSkybox), 0);
    EXPECT_EQ(int(kAmbientTrilight), 1);
    EXPECT_EQ(int(kAmbientFlat), 3);
    EXPECT_EQ(int(kAmbientCustom), 4);
    EXPECT_EQ(int(kFogLinear), 1);
    EXPECT_EQ(int(kFogExp), 2);
    EXPECT_EQ(int(kFogExp2), 3);
}
