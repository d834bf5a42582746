// Quality levels: defaults, repair of stored values, the preference override,
// what applying a level pushes out, and the stored forms old and new.
#include "Runtime/camera/QualitySettings.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Gives each test fresh default settings with none of the three services set. The scoped services
// are members, so they are in place before SetUp and outlive TearDown: the object is made and
// destroyed under them.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture owns this object and destroys it in TearDown; Reset fills in the default
        // levels that the first test reads directly.
        settings = NewObject<QualitySettings>();
        settings->Reset();
    }
    void TearDown() override { DestroySingleObject(settings); }
    // Empty for the test, the engine's again afterwards.
    velto::test::ScopedService<const QualityTextureHooks> textureHooks{nullptr};
    velto::test::ScopedService<const QualityLodHooks> lodHooks{nullptr};
    velto::test::ScopedService<const QualityPreferenceSource> preferences{nullptr};
    QualitySettings* settings = nullptr;
};

// What the preference source answers; at file scope because the lambdas that use it capture
// nothing.
int g_Preference = 0;
// The hooks record their last argument here. None of the checks expects -1, so a hook that was not
// called shows up.
int g_Anisotropic = -1, g_TextureLimit = -1, g_MaximumLOD = -1;
float g_LODBias = -1.0f;
} // namespace

TEST_F(QualitySettingsTest, DefaultsAreTheSixLevelsWithFantasticCurrent)
{
    const std::vector<QualitySetting>& levels = settings->GetLevels();
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_EQ(settings->GetCurrentIndex(), kQualityFantastic);
    struct Row
    {
        const char* name;
        // Rows are filled by position, so a new member needs a value at the same place in each
        // row. "Good" reads: 2 pixel lights, 2 cascades, 2 blend weights, texture quality 0, no
        // antialiasing, budget 256, distance 40, LOD bias 1.
        int pixelLights, cascades, blendWeights, textureQuality, antiAliasing, budget;
        float distance, lodBias;
        bool softParticles, softVegetation;
    };
    const Row rows[] = {
        {"Fastest", 0, 1, 1, 1, 0, 4, 15.0f, 0.3f, false, false},
        {"Fast", 0, 1, 2, 0, 0, 16, 20.0f, 0.4f, false, false},
        {"Simple", 1, 1, 2, 0, 0, 64, 20.0f, 0.7f, false, false},
        {"Good", 2, 2, 2, 0, 0, 256, 40.0f, 1.0f, false, true},
        {"Beautiful", 3, 2, 4, 0, 2, 1024, 70.0f, 1.5f, true, true},
        {"Fantastic", 4, 4, 4, 0, 2, 4096, 150.0f, 2.0f, true, true},
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        const QualitySetting& l = levels[i];
        EXPECT_EQ(l.name, rows[i].name);
        EXPECT_EQ(l.pixelLightCount, rows[i].pixelLights);
        EXPECT_EQ(l.shadowCascades, rows[i].cascades);
        EXPECT_EQ(l.blendWeights, rows[i].blendWeights);
        EXPECT_EQ(l.textureQuality, rows[i].textureQuality);
        EXPECT_EQ(l.antiAliasing, rows[i].antiAliasing);
        EXPECT_EQ(l.particleRaycastBudget, rows[i].budget);
        // Exact comparison works for these floats because nothing is computed: both sides must be
        // the same literal.
        EXPECT_EQ(l.shadowDistance, rows[i].distance);
        EXPECT_EQ(l.lodBias, rows[i].lodBias);
        EXPECT_EQ(l.softParticles, rows[i].softParticles);
        EXPECT_EQ(l.softVegetation, rows[i].softVegetation);
        // From here on the values are the same in all six levels, so they have no column in the
        // table.
        EXPECT_EQ(l.shadowProjection, 1);
        EXPECT_EQ(l.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(l.shadowCascade4Split.x, 0.06666667f);
        EXPECT_EQ(l.shadowCascade4Split.z, 0.46666667f);
    }
    EXPECT_EQ(levels[kQualityGood].vSyncCount, 1);
    EXPECT_EQ(levels[kQualitySimple].vSyncCount, 0);
}

TEST_F(QualitySettingsTest, ConsistencyCheckClampsEveryField)
{
    struct Case
    {
        // Pairs of a stored value and its repaired one. Cascades go down to the nearest of 1, 2
        // and 4 (3 gives 2, 9 gives 4) and are at least 1; antialiasing goes down to 0, 2, 4 or 8
        // (6 gives 4, 16 gives 8).
        int cascades, cascadesOut;
        int antiAliasing, antiAliasingOut;
        float lodBias, lodBiasOut;
    };
    // Comparisons with NaN are false, so a plain "less than zero" test would let it through; the
    // case wants 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {3, 2, 1, 0, 0.5f, 0.5f}, {0, 1, 3, 2, 0.0f, 0.0f},  {9, 4, 6, 4, -2.0f, 0.0f},
        {2, 2, 16, 8, nan, 0.0f}, {4, 4, 8, 8, 3.0f, 3.0f}, {-1, 1, -4, 0, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        QualitySetting level;
        level.shadowCascades = c.cascades;
        // Blend weights get the cascade inputs and must give the same results, as both allow 1, 2
        // and 4.
        level.blendWeights = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.lodBias = c.lodBias;
        // These are out of range in every case and end at the nearest limit: -1 to 0, 7 to 2, 9 to
        // 7 and -3 to 0.
        level.shadowDistance = -1.0f;
        level.shadows = 7;
        level.maximumLODLevel = 9;
        level.vSyncCount = -3;
        // Index 3 is past the end of a list of one level, so it has to come back as 0.
        settings->SetLevels({level}, 3);
        const QualitySetting& out = settings->GetCurrent();
        SCOPED_TRACE(c.cascades);
        EXPECT_EQ(settings->GetCurrentIndex(), 0) << "the index follows the list";
        EXPECT_EQ(out.shadowCascades, c.cascadesOut);
        EXPECT_EQ(out.blendWeights, c.cascadesOut);
        EXPECT_EQ(out.antiAliasing, c.antiAliasingOut);
        EXPECT_EQ(out.lodBias, c.lodBiasOut);
        EXPECT_EQ(out.shadowDistance, 0.0f);
        EXPECT_EQ(out.shadows, 2);
        EXPECT_EQ(out.maximumLODLevel, 7);
        EXPECT_EQ(out.vSyncCount, 0);
    }

    // An empty list is replaced by a single "Good" level, so GetCurrent still has something to
    // return.
    settings->SetLevels({}, 0);
    ASSERT_EQ(settings->GetLevels().size(), 1u);
    EXPECT_EQ(settings->GetCurrent().name, "Good");

    // The setter clamps as well, without a new list being set.
    settings->SetShadowDistance(-10.0f);
    EXPECT_EQ(settings->GetShadowDistance(), 0.0f);
    settings->SetShadowDistance(33.0f);
    EXPECT_EQ(settings->GetShadowDistance(), 33.0f);
}

TEST_F(QualitySettingsTest, PreferenceChoosesTheLevelAndApplyingPushesIt)
{
    // Static because the services are given their addresses and stay set after the test body
    // returns, until the fixture is destroyed.
    static const QualityPreferenceSource kPreferences{[](const char* key, int fallback) {
        // Only this key is answered from g_Preference; any other gets the caller's fallback.
        return std::string(key) == "VeltoGraphicsQuality" ? g_Preference : fallback;
    }};
    static const QualityTextureHooks kTextures{[](int mode) { g_Anisotropic = mode; },
                                               [](int limit)
                                               {
                                                   g_TextureLimit = limit;
                                                   return true;
                                               }};
    static const QualityLodHooks kLod{[](float bias) { g_LODBias = bias; }, [](int level) { g_MaximumLOD = level; }};
    // Set only now, after SetUp, so the recorded values come from the calls below.
    Service<const QualityPreferenceSource>::Set(&kPreferences);
    Service<const QualityTextureHooks>::Set(&kTextures);
    Service<const QualityLodHooks>::Set(&kLod);

    const struct
    {
        // With six levels 9 is clamped to 5 and -1 to 0. The case of 5 must stay last, since the
        // checks after the loop expect Fantastic's values.
        int preference, index;
    } cases[] = {{9, 5}, {-1, 0}, {2, 2}, {5, 5}};
    for (const auto& c : cases)
    {
        g_Preference = c.preference;
        // PostLoad reads the preference, chooses the level and pushes its values to the hooks.
        settings->PostLoad(0);
        EXPECT_EQ(settings->GetCurrentIndex(), c.index) << c.preference;
    }
    // Level 5 (Fantastic) was applied last.
    EXPECT_EQ(g_Anisotropic, 2);
    EXPECT_EQ(g_TextureLimit, 0);
    EXPECT_EQ(g_LODBias, 2.0f);

    // The build's stripped LOD levels raise the limit while the world plays.
    settings->SetStrippedMaximumLODLevel(2);
    settings->ApplyCurrentLevel(-1, false);
    EXPECT_EQ(g_MaximumLOD, IsWorldPlaying() ? 2 : 0);
}

// ---- Stored forms ------------------------------------------------------------------------------

namespace
{
// A level as version 1 stored it: "syncToVBL" instead of "vSyncCount".
struct LevelV1
{
    // The values live in the current type and only the layout in Transfer is old. Fields not named
    // there, such as blendWeights, are not written to the file.
    QualitySetting level;
    bool syncToVBL = true;
    static const char* GetTypeString() { return "QualitySetting"; }
    // Names and order here are the stored layout itself; a change makes the test read a form that
    // is no longer version 1.
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        QualitySetting& l = level;
        t.Transfer(l.name, "name");
        t.Transfer(l.pixelLightCount, "pixelLightCount");
        t.Transfer(l.shadows, "shadows");
        t.Transfer(l.shadowResolution, "shadowResolution");
        t.Transfer(l.shadowProjection, "shadowProjection");
        t.Transfer(l.shadowCascades, "shadowCascades");
        t.Transfer(l.shadowDistance, "shadowDistance");
        t.Transfer(l.softParticles, "softParticles");
        // Pads after the bools so that the next value starts on an aligned position.
        t.Align();
        t.Transfer(syncToVBL, "syncToVBL");
        t.Align();
        t.Transfer(l.lodBias, "lodBias");
    }
};

struct SettingsV4
{
    int32_t mobile = 1;
    std::vector<LevelV1> levels;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(4);
        // All differ from the mobile value of 1, so a current index of 1 can only have come from
        // the mobile default.
        int32_t standalone = 3, web = 3, editor = 0;
        t.Transfer(standalone, "m_DefaultStandaloneQuality");
        t.Transfer(web, "m_DefaultWebPlayerQuality");
        t.Transfer(mobile, "m_DefaultMobileQuality");
        t.Transfer(editor, "m_EditorQuality");
        t.Transfer(levels, "m_QualitySettings");
    }
};

struct SettingsV2
{
    // Version 2 keeps each level as a field with the level's name, where version 4 has a list.
    LevelV1 good;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(2);
        // The first three defaults agree on 3, so this form shows that an index is taken over, not
        // which of them it came from.
        int32_t standalone = 3, web = 3, mobile = 3, editor = 0;
        t.Transfer(standalone, "m_DefaultStandaloneQuality");
        t.Transfer(web, "m_DefaultWebPlayerQuality");
        t.Transfer(mobile, "m_DefaultMobileQuality");
        t.Transfer(editor, "m_EditorQuality");
        // Only one of the six named levels is stored; the others keep their defaults.
        t.Transfer(good, "Good");
    }
};
} // namespace

TEST_F(QualitySettingsTest, StoredFormRoundTripsInEveryLayout)
{
    std::vector<QualitySetting> levels = QualitySettings::BuildDefaultLevels();
    // Only level 2 is changed, and to values that the consistency check in SetLevels leaves alone;
    // a repaired value would not come back as written here.
    levels[2].name = "Custom";
    levels[2].vSyncCount = 2;
    levels[2].billboardsFaceCameraPosition = true;
    levels[2].shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.3f);
    settings->SetLevels(levels, 2);
    settings->SetStrippedMaximumLODLevel(3);
    // Four runs: both byte orders, each with and without type trees.
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {false, true})
        {
            QualitySettings* read = NewObject<QualitySettings>();
            // Each pass reads into a new object, so nothing can be left over from the pass before.
            ASSERT_TRUE(player_test::RoundTrip(*settings, *read, bigEndian, typeTrees));
            EXPECT_EQ(read->GetCurrentIndex(), 2);
            EXPECT_EQ(read->GetStrippedMaximumLODLevel(), 3);
            ASSERT_EQ(read->GetLevels().size(), 6u);
            const QualitySetting& l = read->GetLevels()[2];
            EXPECT_EQ(l.name, "Custom");
            EXPECT_EQ(l.vSyncCount, 2);
            EXPECT_TRUE(l.billboardsFaceCameraPosition);
            EXPECT_EQ(l.shadowCascade4Split.z, 0.3f);
            // An untouched level behind the changed one: reading it right shows that the stream
            // did not slip after level 2.
            EXPECT_EQ(read->GetLevels()[5].particleRaycastBudget, 4096);
            DestroySingleObject(read);
        }
}

TEST_F(QualitySettingsTest, OldFormsLoad)
{
    // Version 4 with version-1 levels: the mobile default becomes current,
    // six levels take the standard names, syncToVBL becomes vSyncCount.
    SettingsV4 v4;
    v4.mobile = 1;
    // Six is the count at which the standard names are put back, whatever the file says.
    v4.levels.resize(6);
    v4.levels[1].syncToVBL = true;
    // Must be gone after loading, replaced by "Fast".
    v4.levels[1].level.name = "renamed";
    v4.levels[3].syncToVBL = false;
    // The old layout is written under the real class's ID, so QualitySettings reads it as its own
    // data.
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassQualitySettings, v4), *settings));
    ASSERT_EQ(settings->GetLevels().size(), 6u);
    EXPECT_EQ(settings->GetCurrentIndex(), 1);
    EXPECT_EQ(settings->GetLevels()[1].name, "Fast");
    EXPECT_EQ(settings->GetLevels()[1].vSyncCount, 1);
    EXPECT_EQ(settings->GetLevels()[3].vSyncCount, 0);

    // Version 2: named level fields, every projection reset to 0.
    SettingsV2 v2;
    // No default level has 7 pixel lights, so finding 7 proves that the stored field was read.
    v2.good.level.pixelLightCount = 7;
    QualitySettings* old = NewObject<QualitySettings>();
    // Needed before reading: the file holds only "Good", and the other five levels keep what Reset
    // put there.
    old->Reset();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassQualitySettings, v2), *old));
    ASSERT_EQ(old->GetLevels().size(), 6u);
    // Reset leaves Fantastic current, so 3 comes from the file.
    EXPECT_EQ(old->GetCurrentIndex(), 3);
    EXPECT_EQ(old->GetLevels()[kQualityGood].pixelLightCount, 7);
    EXPECT_EQ(old->GetLevels()[kQualityFantastic].pixelLightCount, 4) << "absent levels keep their defaults";
    // The defaults have projection 1, so 0 everywhere shows that the reset also reaches the levels
    // the file lacks.
    for (const QualitySetting& level : old->GetLevels())
        EXPECT_EQ(level.shadowProjection, 0);
    DestroySingleObject(old);
}
