/*
 * Checks the player settings object: its defaults, what a write and read back preserves or
 * corrects, loading under former field names, and the accessors other code uses. Settings are
 * created as objects, so each test first makes sure the object model is up and destroys what it
 * created at the end. The accessor test also places its settings in the manager slot, because the
 * free GetActiveColorSpace and the cursor start-up find them there. It empties the slot again
 * before destroying them.
 */
#include <gtest/gtest.h>

#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/objects/Cursor.h"
#include "Runtime/player/PlayerSettings.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

using objects_test::LogCapture;

TEST(PlayerSettings, DefaultsAndReset)
{
    objects_test::EnsureObjectModel();
    PlayerSettings* s = NewObject<PlayerSettings>();
    s->Reset();
    EXPECT_EQ(s->defaultScreenOrientation, 4);
    EXPECT_EQ(s->accelerometerFrequency, 60);
    EXPECT_EQ(s->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(s->bundleVersion, "1.0");
    EXPECT_TRUE(s->submitAnalytics);
    EXPECT_TRUE(s->m_SupportedAspectRatios.others);
    // Reset does not restore every field: the company name survives the second Reset, while the
    // bundle identifier and the screen width return to their defaults.
    s->companyName = "Kept";
    s->bundleIdentifier = "x";
    s->defaultScreenWidth = 5;
    s->Reset();
    EXPECT_EQ(s->companyName, "Kept");
    EXPECT_EQ(s->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(s->defaultScreenWidth, 1024);
    DestroySingleObject(s);
}

TEST(PlayerSettings, TargetResolutionRewriteClampsAndRoundTrip)
{
    objects_test::EnsureObjectModel();
    // Target resolution 1 becomes 6 and 2 becomes 0, while 3 stays. Colour space is limited to
    // 0..1 (5 gives 1, -3 gives 0) and the rendering path to 0..3 (7 gives 3, -1 gives 0). The
    // last row is in range and must come back unchanged.
    const struct
    {
        int targetResolution, colorSpace, renderingPath;
        int wantResolution, wantColorSpace, wantRenderingPath;
    } cases[] = {{1, 5, 7, 6, 1, 3}, {2, -3, -1, 0, 0, 0}, {3, 1, 2, 3, 1, 2}};
    for (const auto& k : cases)
        for (bool big : {false, true})
        {
            PlayerSettings* s = NewObject<PlayerSettings>();
            s->Reset();
            s->targetResolution = k.targetResolution;
            s->m_ActiveColorSpace = k.colorSpace;
            s->m_RenderingPath = k.renderingPath;
            // Above the limit of 3 that applies to m_RenderingPath, so clamping this field as well
            // would show.
            s->m_MobileRenderingPath = 9;
            s->productName = "Game";
            s->cloudProjectId = "cloud";
            // The top bit is set, so the value comes back only if all 32 bits are carried
            // unsigned.
            s->xboxSpeechDB = 0xFFFFFFF0u;
            s->cursorHotspot = Vector2f(2.0f, 3.0f);
            s->m_SupportedAspectRatios.ratio16x10 = false;
            s->cloudEnabled = true;
            PlayerSettings* back = NewObject<PlayerSettings>();
            ASSERT_TRUE(player_test::RoundTrip(*s, *back, big, true));
            back->CheckConsistency();
            EXPECT_EQ(back->targetResolution, k.wantResolution);
            EXPECT_EQ(back->m_ActiveColorSpace, k.wantColorSpace);
            EXPECT_EQ(back->m_RenderingPath, k.wantRenderingPath);
            EXPECT_EQ(back->m_MobileRenderingPath, 9) << "not clamped";
            EXPECT_EQ(back->productName, "Game");
            EXPECT_EQ(back->cloudProjectId, "cloud");
            EXPECT_EQ(back->xboxSpeechDB, 0xFFFFFFF0u);
            EXPECT_EQ(back->cursorHotspot.y, 3.0f);
            EXPECT_FALSE(back->m_SupportedAspectRatios.ratio16x10);
            // The neighbouring flag keeps its default, so clearing one ratio does not disturb the
            // other.
            EXPECT_TRUE(back->m_SupportedAspectRatios.ratio16x9);
            EXPECT_TRUE(back->cloudEnabled);
            DestroySingleObject(s);
            DestroySingleObject(back);
        }
}

namespace
{
// Settings written under a former field name.
struct OldSettings
{
    EngineString bundle{"com.old.name"};
    // The opposite of the default for submitAnalytics, which Reset sets to true; otherwise the
    // check could not tell a loaded value from an untouched one.
    bool stats = false;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(bundle, "iPhoneBundleIdentifier");
        t.Transfer(stats, "enableHWStatistics");
    }
};
} // namespace

TEST(PlayerSettings, FormerFieldNamesLoad)
{
    objects_test::EnsureObjectModel();
    PlayerSettings::InitializeClass();
    OldSettings old;
    PlayerSettings* back = NewObject<PlayerSettings>();
    // Gives every field a known value before the read, so fields absent from the file can be
    // recognised by their defaults.
    back->Reset();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassPlayerSettings, old), *back));
    EXPECT_EQ(back->bundleIdentifier, "com.old.name");
    EXPECT_FALSE(back->submitAnalytics);
    EXPECT_EQ(back->bundleVersion, "1.0") << "a field not stored keeps its value";
    DestroySingleObject(back);
}

namespace
{
// Read through Linear, which is handed over as a plain function pointer, so a test can change the
// reported capability between two calls.
bool gLinear = false;
bool Linear()
{
    return gLinear;
}
} // namespace

TEST(PlayerSettings, AccessorsColorSpaceAndCursor)
{
    objects_test::EnsureObjectModel();
    PlayerSettings::InitializeClass();
    PlayerSettings* s = NewObject<PlayerSettings>();
    s->Reset();
    s->allowedAutorotateToPortraitUpsideDown = false;
    EXPECT_TRUE(s->GetAutorotationAllowed(0));
    // Index 1 follows the flag cleared above, while index 0 keeps its default. Index 4 is out of
    // range: it answers false and logs a message.
    EXPECT_FALSE(s->GetAutorotationAllowed(1));
    {
        LogCapture log;
        EXPECT_FALSE(s->GetAutorotationAllowed(4));
        EXPECT_EQ(log.Single().message, "orientation out of range");
    }

    EXPECT_EQ(GetActiveColorSpace(), -1) << "no settings loaded";
    SetManagerSlot(kPlayerSettingsSlot, s);
    s->m_ActiveColorSpace = 1;
    // Static because the service is given its address. The service is set back to null once the
    // checks are done.
    static const GraphicsColorSpaceCapabilitySource kLinearCapable{&Linear};
    Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
    gLinear = false;
    // The setting asks for 1, but without linear support the answer drops to 0. The stored value
    // is untouched, so 1 is returned as soon as support is reported.
    EXPECT_EQ(s->GetActiveColorSpace(), 0);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    gLinear = true;
    EXPECT_EQ(s->GetActiveColorSpace(), 1);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);

    // Without a device the post-load leaves the cursor alone; start-up applies it.
    s->defaultCursor = PPtr<PlayerSettingsTexture2D>::FromInstanceID(1234);
    s->cursorHotspot = Vector2f(4.0f, 5.0f);
    s->PostLoad(1);
    // There may be no cursor state yet, or one left from earlier. Either is fine as long as it
    // does not hold this texture.
    EXPECT_TRUE(Cursor::GetCursorState() == nullptr || Cursor::GetCursorState()->defaultTexture != 1234);
    // Takes no settings object as an argument, so it depends on the slot filled earlier in this
    // test.
    PlayerSettings::PostInitializeClass();
    ASSERT_NE(Cursor::GetCursorState(), nullptr);
    EXPECT_EQ(Cursor::GetCursorState()->defaultTexture, 1234);
    EXPECT_EQ(Cursor::GetCursorState()->currentHotspotY, 5.0f);
    SetManagerSlot(kPlayerSettingsSlot, nullptr);
    DestroySingleObject(s);
}
