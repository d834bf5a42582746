// Light: defaults, repairs, derived values, the light list, the stored form
// with its older layouts, and the helpers the render loops call.
#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/Light.h"
#include "core/math/ColorSpace.h"
#include "tests/support/LinearColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using gi_test::LightFixture;

// A light in the layout of an older version.
struct OldLight
{
    // Used twice: it is the layout number given to the transfer, and it decides whether the cookie
    // size is written at all.
    int version;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        uint8_t enabled = 1;
        t.Transfer(enabled, "m_Enabled");
        // The enabled flag takes one byte, so the stream is aligned before the four-byte type that
        // follows.
        t.Align();
        int32_t type = kLightSpot;
        t.Transfer(type, "m_Type");
        ColorRGBA color(1, 1, 1, 1);
        t.Transfer(color, "m_Color");
        // The values are picked so that an upgrade shows. Intensity 1.5 is expected back as 3.0
        // from versions 2 and 5 but as 1.5 from version 6, and a stored cookie size of 7 comes
        // back as it is.
        float intensity = 1.5f, range = 4.0f, angle = 40.0f, cookieSize = 7.0f;
        t.Transfer(intensity, "m_Intensity");
        t.Transfer(range, "m_Range");
        t.Transfer(angle, "m_SpotAngle");
        // Version 2 stores no cookie size, so the reader has to derive one. The test expects 80,
        // which is twice the 40 degree spot angle written above.
        if (version > 2)
            t.Transfer(cookieSize, "m_CookieSize");
        // This is the older name of the bounce intensity. The reader must still accept it, and the
        // test finds the 0.25 through GetBounceIntensity.
        float bounce = 0.25f;
        t.Transfer(bounce, "m_IndirectIntensity");
    }
};

// Switches the colour space to linear for the length of a scope. The destructor clears the slots
// again, so a failed check inside the scope cannot leave the setting behind for later tests.
class LinearColorSpace
{
public:
    LinearColorSpace()
    {
        velto::test::ProvideLinearColorSpace();
    }
    ~LinearColorSpace()
    {
        velto::test::ClearColorSpaceSlots();
    }
};

// Counters at file scope, because the hooks that raise them are lambdas without captures and can't
// reach a test's locals. The test that uses them sets both to zero first.
int gRetained = 0;
int gReleased = 0;
} // namespace

// The settings are moved away from their defaults before the call, so a field that Reset forgot
// would keep its odd value and fail the check.
TEST_F(LightFixture, ResetGivesThePointLightDefaults)
{
    Light& l = MakeLight(kLightSpot);
    l.SetColor(ColorRGBA(0.5f, 0.25f, 0.0f, 0.5f));
    l.SetIntensity(3.0f);
    l.SetRange(2.0f);
    l.SetSpotAngle(80.0f);
    l.SetCookieSize(4.0f);
    // One past the default is sure to differ from it, whatever number the constant has. The
    // lightmapping mode below uses one less for the same reason.
    l.SetRenderMode(kLightRenderAuto + 1);
    l.SetLightmapping(kLightmappingRealtimeOnly - 1);
    l.SetCullingMask(1u);
    l.SetBounceIntensity(0.25f);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsSoft;
    shadows.m_Resolution = 2;
    shadows.m_Strength = 0.25f;
    shadows.m_Bias = 1.0f;
    shadows.m_NormalBias = 2.0f;
    l.SetShadowSettings(shadows);
    l.Reset();
    EXPECT_EQ(l.GetType(), kLightPoint);
    EXPECT_EQ(l.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(l.GetIntensity(), 1.0f);
    EXPECT_EQ(l.GetCookieSize(), 10.0f);
    EXPECT_EQ(l.GetRenderMode(), kLightRenderAuto);
    EXPECT_FALSE(l.GetDrawHalo());
    EXPECT_EQ(l.GetBounceIntensity(), 1.0f);
    EXPECT_EQ(l.GetRange(), 10.0f);
    EXPECT_EQ(l.GetSpotAngle(), 30.0f);
    // Both derived values belong to half of the default 30 degree angle: cot(15) is 3.7320508 and
    // 1/cos(15) is 1.0352762. Reset must therefore recompute them and not just store the angle,
    // since the light had 80 degrees before.
    EXPECT_NEAR(l.GetCotanHalfSpotAngle(), 3.7320508f, 1e-5f);
    EXPECT_NEAR(l.GetInvCosHalfSpotAngle(), 1.0352762f, 1e-6f);
    EXPECT_EQ(l.GetStoredLightmapping(), kLightmappingRealtimeOnly);
    EXPECT_EQ(l.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(l.GetShadowSettings().m_Type, 0);
    EXPECT_EQ(l.GetShadowSettings().m_Resolution, -1);
    EXPECT_EQ(l.GetShadowSettings().m_Strength, 1.0f);
    EXPECT_EQ(l.GetShadowSettings().m_Bias, 0.05f);
    EXPECT_EQ(l.GetShadowSettings().m_NormalBias, 0.4f);
    EXPECT_EQ(l.GetLightKeyword(), 3) << "POINT";
}

TEST_F(LightFixture, IntensityIsClampedAndColoursFollowTheColourSpace)
{
    Light& l = MakeLight(kLightPoint);
    // Intensity is held to 0..8 by the setter itself. NaN must end as 0: it compares false with
    // both bounds, so a clamp written without regard to it could let it through.
    const struct
    {
        float in, stored;
    } cases[] = {{12.0f, 8.0f}, {-1.0f, 0.0f}, {3.0f, 3.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
    {
        l.SetIntensity(c.in);
        EXPECT_EQ(l.GetIntensity(), c.stored) << c.in;
    }
    l.SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 0.5f));
    l.SetIntensity(0.5f);
    // The final colour is colour times intensity in all four channels, alpha included: (0.5, 0.25,
    // 1, 0.5) x 0.5 gives (0.25, 0.125, 0.5, 0.25).
    EXPECT_EQ(l.GetFinalColor(), ColorRGBA(0.25f, 0.125f, 0.5f, 0.25f));
    {
        LinearColorSpace linear;
        // The final colour is a cached value and no setter ran when the colour space changed, so
        // it has to be recomputed by hand.
        l.Precalc();
        // The conversion comes after the multiplication by intensity. Red is 0.5 x 0.5 = 0.25,
        // converted to about 0.0509; converting 0.5 first and then halving it would give about
        // 0.107.
        EXPECT_NEAR(l.GetFinalColor().r, GammaToLinearSpace(0.25f), 1e-6f);
        EXPECT_NEAR(l.GetFinalColor().r, 0.0508761f, 1e-5f);
        EXPECT_EQ(l.GetFinalColor().a, 0.25f) << "alpha stays linear";
    }
}

TEST_F(LightFixture, ConsistencyRepairsOutOfRangeValues)
{
    Light& l = MakeLight(kLightSpot);
    // The modes 1, 2 and 4 are single bits and survive the repair. Zero, the combinations 3, 5, 6
    // and 7, and the next bit, 8, all fall back to realtime only.
    for (int mode : {1, 2, 4})
    {
        l.SetLightmapping(mode);
        l.CheckConsistency();
        EXPECT_EQ(l.GetStoredLightmapping(), mode);
    }
    for (int mode : {0, 3, 5, 6, 7, 8})
    {
        l.SetLightmapping(mode);
        l.CheckConsistency();
        EXPECT_EQ(l.GetStoredLightmapping(), kLightmappingRealtimeOnly) << mode;
    }
    // A type past the last (area) or below the first comes back in range.
    for (const auto& [stored, repaired] : {std::pair{4, 3}, std::pair{9, 3}, std::pair{-2, 0}, std::pair{3, 3}})
    {
        // Each case gets a light of its own, so no repaired type carries over to the next. The
        // fixture holds them all until the test ends.
        Light& t = MakeLight(kLightPoint);
        t.SetType(stored);
        t.CheckConsistency();
        EXPECT_EQ(t.GetType(), repaired) << stored;
    }
    // The setter clamps the angle to 1..179 without waiting for the consistency check. The limits
    // keep the half angle away from 0, where the cotangent is infinite, and from 90 degrees, where
    // 1/cos is.
    l.SetSpotAngle(0.5f);
    EXPECT_EQ(l.GetSpotAngle(), 1.0f);
    l.SetSpotAngle(200.0f);
    EXPECT_EQ(l.GetSpotAngle(), 179.0f);

    Light& p = MakeLight(kLightPoint);
    // A negative range is stored as 0, again by the setter alone, and a point light with no range
    // has no extent.
    p.SetRange(-3.0f);
    EXPECT_EQ(p.GetRange(), 0.0f);
    EXPECT_FALSE(p.HasExtent());
    // A directional light has an extent without any range being set for it.
    EXPECT_TRUE(MakeLight(kLightDirectional).HasExtent());
    // Shadow biases are kept to 0..10, normal biases to 0..3; a cookie size
    // is never negative.
    const struct
    {
        // The rows lie below, inside, exactly on and above the limits. The two biases have
        // different upper limits, so 12 and 3.5 come back as 10 and 3.
        float bias, normalBias, keptBias, keptNormalBias;
    } biases[] = {{-1, -1, 0, 0}, {4, 2, 4, 2}, {10, 3, 10, 3}, {12, 3.5f, 10, 3}};
    for (const auto& b : biases)
    {
        ShadowSettings shadows;
        shadows.m_Bias = b.bias;
        shadows.m_NormalBias = b.normalBias;
        p.SetShadowSettings(shadows);
        EXPECT_EQ(p.GetShadowSettings().m_Bias, b.keptBias) << b.bias;
        EXPECT_EQ(p.GetShadowSettings().m_NormalBias, b.keptNormalBias) << b.normalBias;
    }
    p.SetCookieSize(-2.0f);
    EXPECT_EQ(p.GetCookieSize(), 0.0f);
    // A spot light reaches nowhere without range, whatever its angle.
    l.SetRange(0.0f);
    EXPECT_FALSE(l.HasExtent());
    l.SetRange(5.0f);
    EXPECT_TRUE(l.HasExtent());
    // The least range with an extent: 1e-8 for a point light, 0.001 for a spot.
    const struct
    {
        Light* light;
        float range;
        bool extent;
    } bounds[] = {{&p, 1e-8f, true}, {&p, 0.9e-8f, false}, {&l, 0.001f, true}, {&l, 0.0009f, false}};
    for (const auto& b : bounds)
    {
        b.light->SetRange(b.range);
        EXPECT_EQ(b.light->HasExtent(), b.extent) << b.light->GetType() << " " << b.range;
    }
}

TEST_F(LightFixture, WorldValuesFollowTheTransform)
{
    // The turn of 90 degrees about y takes the light's forward axis from +z to +x, which makes a
    // wrong axis or a wrong sign visible in the checks below.
    Light& l = MakeLight(kLightSpot, Vector3f(1, 2, 3), Vector3f(0, 90, 0));
    EXPECT_NEAR(l.GetWorldPosition().x, 1.0f, 1e-6f);
    const Vector3f forward = l.GetForward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << "+z turned 90 degrees about y";
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    // The point (6, 2, 3) lies five units along world +x from the light at (1, 2, 3). That is the
    // light's forward axis, so in local space it becomes (0, 0, 5).
    const Vector3f local = l.GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(6, 2, 3));
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 5.0f, 1e-5f) << "five ahead of the light";

    l.GetGameObject().GetTransform().SetPosition(Vector3f(-4, 0, 0));
    EXPECT_NEAR(l.GetWorldPosition().x, -4.0f, 1e-6f);
    EXPECT_TRUE(l.IsDirty());

    // A disabled light keeps the values it had, also through a load; enabled
    // again it takes the transform's.
    l.SetEnabled(false);
    l.GetGameObject().GetTransform().SetPosition(Vector3f(7, 0, 0));
    EXPECT_NEAR(l.GetWorldPosition().x, -4.0f, 1e-6f);
    // The mark is cleared first, so that the check after the load can only see the one the load
    // sets.
    l.ClearDirty();
    l.PostLoad(0);
    EXPECT_NEAR(l.GetWorldPosition().x, -4.0f, 1e-6f);
    EXPECT_TRUE(l.IsDirty()) << "a load always marks the light";
    l.SetEnabled(true);
    EXPECT_NEAR(l.GetWorldPosition().x, 7.0f, 1e-6f);
    // Enabled, it takes a silently moved transform's values from a load of
    // its own (mode bit 0 clear), not from a file's (bit 0 set).
    l.GetGameObject().GetTransform().SetPositionSilently(Vector3f(2, 0, 0));
    // The two loads below prove something only if the light still holds the old position here, so
    // the test stops if the silent move has already reached it.
    ASSERT_NEAR(l.GetWorldPosition().x, 7.0f, 1e-6f) << "no notification";
    l.PostLoad(1);
    EXPECT_NEAR(l.GetWorldPosition().x, 7.0f, 1e-6f) << "loaded from a file";
    l.PostLoad(0);
    EXPECT_NEAR(l.GetWorldPosition().x, 2.0f, 1e-6f);
}

TEST_F(LightFixture, TheListKeepsEnableOrder)
{
    Light& a = MakeLight(kLightPoint);
    Light& b = MakeLight(kLightPoint);
    Light& c = MakeLight(kLightPoint);
    auto order = [] {
        std::vector<Light*> out;
        // Next takes just the light and no manager, because the links are stored in the light
        // itself. The walk ends at a null pointer.
        for (Light* l = GetLightManager().First(); l; l = LightManager::Next(*l))
            out.push_back(l);
        return out;
    };
    EXPECT_EQ(order(), (std::vector<Light*>{&a, &b, &c}));
    // Disabling unlinks a light and enabling appends it, so a light switched off and on again
    // moves to the back and doesn't regain its old place.
    a.SetEnabled(false);
    EXPECT_EQ(order(), (std::vector<Light*>{&b, &c}));
    a.SetEnabled(true);
    EXPECT_EQ(order(), (std::vector<Light*>{&b, &c, &a}));
    // Deactivating the game object takes the light off the list just as disabling the light does.
    b.GetGameObject().SetActive(false);
    EXPECT_EQ(order(), (std::vector<Light*>{&c, &a}));
    EXPECT_EQ(GetLightManager().GetCount(), 2);
    // Adding a linked light again unlinks it first: it moves to the end once.
    GetLightManager().AddLight(c);
    EXPECT_EQ(order(), (std::vector<Light*>{&a, &c}));
    EXPECT_EQ(GetLightManager().GetCount(), 2);
    GetLightManager().RemoveLight(c);
    // The second call finds the light unlinked and must leave the count alone. The light stays
    // enabled while off the list, and the fixture later destroys it in that state.
    GetLightManager().RemoveLight(c);
    EXPECT_EQ(order(), (std::vector<Light*>{&a}));
    EXPECT_EQ(GetLightManager().GetCount(), 1) << "an unlinked light is removed once";
}

TEST_F(LightFixture, LightMatricesOfEachKind)
{
    // A uniform scale of 7 is a result that none of these lights would produce, so an untouched
    // output can be told from a written one.
    const Matrix4x4f marker = [] {
        Matrix4x4f m;
        m.MakeScale(Vector3f(7, 7, 7));
        return m;
    }();
    Light& directional = MakeLight(kLightDirectional);
    Matrix4x4f out = marker;
    directional.ComputeLightMatrix(directional.GetWorldToLocalMatrix(), out);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(out, marker)) << "no cookie: left untouched";

    Light& point = MakeLight(kLightPoint, Vector3f(0, 0, 2));
    point.SetRange(4.0f);
    point.ComputeLightMatrix(point.GetWorldToLocalMatrix(), out);
    // The point is four units along x from the light at (0, 0, 2). Divided by the range of 4, that
    // gives (1, 0, 0), so the edge of the range lies at distance 1.
    const Vector3f p = out.MultiplyPoint3(Vector3f(4, 0, 2));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);

    Light& spot = MakeLight(kLightSpot);
    spot.SetRange(10.0f);
    spot.SetSpotAngle(90.0f);
    spot.ComputeLightMatrix(spot.GetWorldToLocalMatrix(), out);
    // With range 10, x becomes 1 / 10 = 0.1 and the scaled depth is 5 / 10 = 0.5. At 90 degrees
    // cot(45) is 1, so w is 0.5 x 2 = 1. A point on the edge of the cone, x = 5 at that depth,
    // would give x / w = 0.5.
    const Vector4f s = out.MultiplyVector4(Vector4f(1, 0, 5, 1));
    EXPECT_NEAR(s.x, 0.1f, 1e-6f);
    EXPECT_NEAR(s.w, 0.5f * 2.0f / 1.0f, 1e-5f) << "w = z / range x 2 / cot(45)";
}

TEST_F(LightFixture, StoredFormRoundTripsAndOlderLayoutsAreUpgraded)
{
    Light& l = MakeLight(kLightSpot);
    l.SetColor(ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
    l.SetIntensity(2.0f);
    l.SetRange(6.0f);
    l.SetSpotAngle(50.0f);
    l.SetCookieSize(3.0f);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsSoft;
    shadows.m_Resolution = 2;
    shadows.m_Strength = 0.5f;
    l.SetShadowSettings(shadows);
    l.SetCullingMask(0x0F0Fu);
    l.SetRenderMode(kLightRenderImportant);
    l.SetLightmapping(kLightmappingMixed);
    l.SetActuallyLightmapped(true);
    // The same light is stored once without and once with type trees, and both ways must give the
    // same values.
    for (bool typeTrees : {false, true})
    {
        // This light has no game object, so the fixture doesn't know it and the loop has to
        // destroy it itself.
        Light* read = NewObject<Light>();
        ASSERT_TRUE(player_test::RoundTrip(l, *read, false, typeTrees));
        EXPECT_EQ(read->GetType(), kLightSpot);
        EXPECT_EQ(read->GetColor().g, 0.2f);
        EXPECT_EQ(read->GetIntensity(), 2.0f);
        EXPECT_EQ(read->GetRange(), 6.0f);
        EXPECT_EQ(read->GetSpotAngle(), 50.0f);
        EXPECT_EQ(read->GetCookieSize(), 3.0f);
        EXPECT_EQ(read->GetShadowType(), kShadowsSoft);
        EXPECT_EQ(read->GetShadowResolution(0), 2);
        EXPECT_EQ(read->GetShadowStrength(), 0.5f);
        EXPECT_EQ(read->GetCullingMask(), 0x0F0Fu);
        EXPECT_EQ(read->GetRenderMode(), kLightRenderImportant);
        EXPECT_EQ(read->GetStoredLightmapping(), kLightmappingMixed);
        EXPECT_TRUE(read->GetActuallyLightmapped());
        DestroySingleObject(read);
    }

    const struct
    {
        // Intensity is doubled for versions below 6, tried here with 2 and 5, and left alone at 6.
        // The cookie size is derived only for version 2, where the file has none.
        int version;
        float intensity, cookieSize;
    } cases[] = {{2, 3.0f, 80.0f}, {5, 3.0f, 7.0f}, {6, 1.5f, 7.0f}};
    for (const auto& c : cases)
    {
        OldLight old{c.version};
        Light* read = NewObject<Light>();
        // The old layout lacks many fields, such as shadows and the culling mask, so the light
        // needs defaults before the read. The default cookie size of 10 also differs from every
        // expected result, so a size that was never set would show.
        read->Reset();
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassLight, old), *read));
        EXPECT_EQ(read->GetIntensity(), c.intensity) << "version " << c.version;
        EXPECT_EQ(read->GetCookieSize(), c.cookieSize) << "version " << c.version;
        EXPECT_EQ(read->GetBounceIntensity(), 0.25f) << "the former name is read";
        DestroySingleObject(read);
    }
}

// At shutdown the light list goes with the lighting classes before the last
// objects do: the lights it held are let go first, and a light destroyed
// afterwards, listed then or not, has no list to leave.
TEST_F(LightFixture, ALightDestroyedAfterTheLightListIsGoneLeavesNoList)
{
    for (const bool listed : {true, false})
    {
        SCOPED_TRACE(listed ? "listed" : "disabled");
        Light& light = MakeLight(kLightPoint);
        Velto::GameObject& go = light.GetGameObject();
        light.SetEnabled(listed);
        ASSERT_EQ(GetLightManager().Contains(light), listed);
        // The list goes while the light still exists. It must clear the light's links, or the
        // destructor below would follow pointers into a list that is gone.
        CleanupLightManager();
        EXPECT_FALSE(light.m_ListNode.next != nullptr) << "let go with the list";
        // The test destroys this object itself, so it must leave the fixture's vector first or
        // TearDown would destroy it a second time.
        objects.erase(std::find(objects.begin(), objects.end(), &go));
        DestroyGameObjectHierarchy(go);
        // The list is needed again by the next round's light and by the tests that follow. It must
        // start empty, with nothing left over from the destroyed light.
        InitializeLightManager();
        EXPECT_EQ(GetLightManager().First(), nullptr);
        EXPECT_EQ(GetLightManager().GetCount(), 0);
    }
}

// The layout version is what a reader compares with, so a stored light must
// carry the current one: version 6, whose values are read unchanged.
TEST_F(LightFixture, TheStoredLayoutIsVersionSix)
{
    Light& l = MakeLight(kLightSpot);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    // The builder records the layout that the light's transfer describes, so the version can be
    // read from the root node without going through a file.
    build.TransferRoot(l);
    EXPECT_STREQ(tree.Root().Type(), "Light");
    EXPECT_EQ(tree.Root()->m_Version, 6);
}

TEST(LightHelpers, AttenuationAndImportanceBias)
{
    const struct
    {
        // The expected values follow 1 / (1 + 25x) up to 0.64: 25 x 0.64 + 1 = 17. From there the
        // result fades to reach 0 at 1. At 0.82, midway between the two, half of 1 / 21.5 is left.
        float x, expected;
    } cases[] = {{0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {0.82f, (1.0f / 21.5f) * 0.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(LightAttenuateNormalized(c.x), c.expected, 1e-4f) << c.x;
    EXPECT_EQ(LightRenderModeImportanceBias(0), 0.0f);
    EXPECT_EQ(LightRenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(LightRenderModeImportanceBias(2), -1000.0f);
    // A mode that is not known gets no bias, the same as mode 0.
    EXPECT_EQ(LightRenderModeImportanceBias(7), 0.0f);
    // The second argument is a squared distance: 100 / (10 x 10) = 1, hence 1 / (1 + 25). Unlike
    // the normalized form, this one doesn't fade to 0 at the end of the range.
    EXPECT_EQ(LightDistanceAttenuation(10.0f, 100.0f), 1.0f / 26.0f);
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(0.4f)), 0.4f, 1e-4f);
}

TEST(LightHelpers, ScissorRectFollowsTheViewport)
{
    velto::test::RecordingGfxDevice device;
    // The rectangle is given in fractions of the viewport: x = 10 + 0.25 x 200 = 60, y = 20 + 0.5
    // x 100 = 70, width 0.5 x 200 = 100, height 0.25 x 100 = 25.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), RectInt(10, 20, 200, 100), false, device);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(device.GetScissorRect(), RectInt(60, 70, 100, 25));
    // With the flag set, the viewport's origin is left out, so the corner is (50, 50) and the size
    // stays the same.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), RectInt(10, 20, 200, 100), true, device);
    EXPECT_EQ(device.GetScissorRect(), RectInt(50, 50, 100, 25));
    // The first argument tells whether the scissor was on before. If it was, the given rectangle
    // is put back; if not, the scissor is switched off.
    RestoreScissorRect(true, RectInt(1, 2, 3, 4), device);
    EXPECT_EQ(device.GetScissorRect(), RectInt(1, 2, 3, 4));
    RestoreScissorRect(false, RectInt(1, 2, 3, 4), device);
    EXPECT_FALSE(device.IsScissorEnabled());
}

TEST_F(LightFixture, CommandBuffersAreHeldAndReleasedOnDestroy)
{
    const LightEffectsHooks* saved = Service<const LightEffectsHooks>::Get();
    static LightEffectsHooks hooks;
    // Starting from a copy of the present hooks keeps the others working, and just the three that
    // the test watches are replaced.
    hooks = saved != nullptr ? *saved : LightEffectsHooks();
    // The service is given the address, so the hooks changed below take effect without another
    // call. The object is static so that the address stays valid while it is registered.
    Service<const LightEffectsHooks>::Set(&hooks);
    gRetained = gReleased = 0;
    hooks.retainCommandBuffer = [](RenderingCommandBuffer*) { ++gRetained; };
    hooks.releaseCommandBuffer = [](RenderingCommandBuffer*) { ++gReleased; };
    int executed = -1;
    // The hook can't capture a local, so it writes through this static pointer, which is set to
    // the current run's variable each time.
    static int* sExecuted = nullptr;
    sExecuted = &executed;
    hooks.executeLightEvent = [](const Light&, int event) { *sExecuted = event; };

    Light& l = MakeLight(kLightDirectional);
    // A made-up, non-null address serves as the buffer. The hooks just count and never look behind
    // the pointer.
    auto* fake = reinterpret_cast<RenderingCommandBuffer*>(uintptr_t(0x10));
    ExecuteLightEvent(l, kLightEventAfterShadowMap);
    EXPECT_EQ(executed, -1) << "no buffers, nothing to run";
    l.AddCommandBuffer(kLightEventAfterShadowMap, fake);
    l.AddCommandBuffer(kLightEventBeforeScreenspaceMask, fake);
    ExecuteLightEvent(l, kLightEventAfterShadowMap);
    EXPECT_EQ(executed, kLightEventAfterShadowMap);
    // Two additions retained the buffer twice. This removal releases one of them, and the entry
    // left under the other event is released when the light is destroyed.
    l.RemoveCommandBuffer(kLightEventAfterShadowMap, fake);
    EXPECT_EQ(gReleased, 1);
    DestroyGameObjectHierarchy(l.GetGameObject());
    // The light was destroyed by hand, so the fixture's vector is emptied to keep TearDown from
    // destroying it again.
    objects.clear();
    EXPECT_EQ(gRetained, 2);
    EXPECT_EQ(gReleased, 2) << "destruction releases what is left";

    // Without command-buffer code (no hooks) the lists are still kept.
    hooks = LightEffectsHooks();
    Light& plain = MakeLight(kLightPoint);
    plain.AddCommandBuffer(kLightEventAfterShadowMap, fake);
    plain.AddCommandBuffer(kLightEventAfterShadowMap, fake);
    ASSERT_EQ(plain.GetCommandBuffers(kLightEventAfterShadowMap).size(), 2u);
    plain.RemoveCommandBuffer(kLightEventAfterShadowMap, fake);
    EXPECT_TRUE(plain.GetCommandBuffers(kLightEventAfterShadowMap).empty()) << "every entry of that buffer goes";
    // Only the named buffer goes, wherever it stands in the list.
    auto* other = reinterpret_cast<RenderingCommandBuffer*>(uintptr_t(0x20));
    // The buffer to remove stands both between others and at the end, so a removal that skips an
    // entry after erasing one would leave something behind.
    for (RenderingCommandBuffer* b : {other, fake, other, fake})
        plain.AddCommandBuffer(kLightEventAfterShadowMap, b);
    plain.RemoveCommandBuffer(kLightEventAfterShadowMap, fake);
    EXPECT_EQ(plain.GetCommandBuffers(kLightEventAfterShadowMap),
              (std::vector<RenderingCommandBuffer*>{other, other}));
    plain.RemoveCommandBuffers(kLightEventAfterShadowMap);
    // The light is destroyed with one buffer still held and no release hook present, so the
    // destructor has to cope with both.
    plain.AddCommandBuffer(kLightEventBeforeScreenspaceMask, fake);
    DestroyGameObjectHierarchy(plain.GetGameObject());
    objects.clear();
    // Puts back whatever was registered before, which may be null, so later tests don't run with
    // this test's hooks.
    Service<const LightEffectsHooks>::Set(saved);
}

// Lights whose memory goes to the batch-delete thread leave the list on the
// main thread first: the destructors there must not read the manager while
// the main thread relinks the list and finally deletes it (the sanitizer
// build reports any such read).
TEST_F(LightFixture, BatchDeletedLightsLeaveTheListBeforeTheirMemoryGoes)
{
    StartBatchDeleteThread();
    Light& survivor = MakeLight(kLightPoint);
    for (int round = 0; round < 4; ++round)
    {
        Light& a = MakeLight(kLightSpot);
        Light& b = MakeLight(kLightDirectional);
        // One light of each round is on the list and one is not, so both ways through destruction
        // are covered.
        b.SetEnabled(false);
        EXPECT_TRUE(GetLightManager().Contains(a));
        EXPECT_FALSE(GetLightManager().Contains(b));
        // The round's two lights were added last, so two pops take exactly those and leave the
        // survivor in the fixture's vector.
        objects.pop_back();
        objects.pop_back();
        DestroyGameObjectHierarchy(b.GetGameObject());
        DestroyGameObjectHierarchy(a.GetGameObject());
        // The count is right at once, with no wait for the thread: unlinking is part of the
        // destroy call and not of the later freeing.
        EXPECT_EQ(GetLightManager().GetCount(), 1);
        EXPECT_EQ(GetLightManager().First(), &survivor);
        // The main thread keeps relinking while those are freed.
        survivor.SetEnabled(false);
        survivor.SetEnabled(true);
    }
    DestroyGameObjectHierarchy(survivor.GetGameObject());
    objects.clear();
    EXPECT_EQ(GetLightManager().GetCount(), 0);
    // The list is deleted before the thread is stopped, so light memory may still be waiting to be
    // freed at this point. Those destructors must manage without the list.
    CleanupLightManager();
    StopBatchDeleteThread();
    InitializeLightManager();
    EXPECT_EQ(GetLightManager().GetCount(), 0);
}

namespace
{
// Halo calls as the effects code would see them.
struct HaloLog
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    // The handle that the next halo allocation returns. Zero stands for a failed allocation. It
    // outlives a test, so a test that changes it has to set it back.
    static int& NextHandle()
    {
        static int handle = 7;
        return handle;
    }
};
const LightEffectsHooks kHaloHooks{
    .addHalo = [] { return HaloLog::NextHandle(); },
    .updateHalo =
        [](int handle, Color32, uint32_t, const Light*, const Vector3f&, float size) {
            // The size is logged in tenths as a whole number, which keeps float formatting out of
            // the comparison: range 4 x 0.5 = 2.0 is logged as 20.
            HaloLog::Lines().push_back("update " + std::to_string(handle) + " size " +
                                       std::to_string(int(std::lround(size * 10.0f))));
        },
    .deleteHalo = [](int handle) { HaloLog::Lines().push_back("delete " + std::to_string(handle)); },
    // No flare resolves, so none is ever added, updated or removed.
    .addFlare = [] {
        // The flare hooks write to the same log as the halo hooks, so an unexpected flare call
        // would show up as an extra line in the exact comparisons.
        HaloLog::Lines().push_back("add flare");
        return 3;
    },
    .updateFlare = [](int handle, InstanceID, const Vector3f&, bool, const ColorRGBA&, uint32_t, uint32_t, float,
                      float) { HaloLog::Lines().push_back("update flare " + std::to_string(handle)); },
    .deleteFlare = [](int handle) { HaloLog::Lines().push_back("delete flare " + std::to_string(handle)); },
};
} // namespace

// The halo follows the draw-halo flag and the active state; a failed
// allocation leaves the light without one until the next set-up. No stored
// flare resolves, since the engine has no flare class.
TEST_F(LightFixture, TheHaloFollowsTheFlagAndTheActiveStateAndNoFlareResolves)
{
    velto::test::ScopedService<const LightEffectsHooks> hooks{&kHaloHooks};
    HaloLog::Lines().clear();
    Light& light = MakeLight(kLightPoint);
    light.SetRange(4.0f);
    light.SetDrawHalo(true);
    // Halo strength 0.5 without render settings: size 0.5 x range.
    EXPECT_EQ(HaloLog::Lines(), (std::vector<std::string>{"update 7 size 20"}));
    HaloLog::Lines().clear();
    light.SetEnabled(false);
    EXPECT_EQ(HaloLog::Lines(), (std::vector<std::string>{"delete 7"}));
    HaloLog::Lines().clear();
    HaloLog::NextHandle() = 0;
    light.SetEnabled(true);
    EXPECT_TRUE(HaloLog::Lines().empty()) << "no handle, no halo";
    HaloLog::NextHandle() = 9;
    // The failed allocation is tried again here. The new handle 9 must be the one used from now
    // on, as the update and the later delete show.
    light.Precalc();
    EXPECT_EQ(HaloLog::Lines(), (std::vector<std::string>{"update 9 size 20"}));
    HaloLog::Lines().clear();
    light.SetDrawHalo(false);
    EXPECT_EQ(HaloLog::Lines(), (std::vector<std::string>{"delete 9"}));
    HaloLog::NextHandle() = 7;

    EXPECT_EQ(DereferenceFlare(0), nullptr);
    EXPECT_EQ(DereferenceFlare(light.GetInstanceID()), nullptr) << "a light is no flare";
}

// A cookie must fit its light: a cube map only on a point light, a square
// texture on a spot; one that does not fit is dropped by the repair. A kept
// cookie becomes the light texture with its keyword and matrix kind.
TEST_F(LightFixture, CookiesThatDoNotFitTheLightAreDroppedAndKeptOnesSelectTheVariant)
{
    Cubemap* cube = NewObject<Cubemap>();
    cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1, 0);
    Texture2D* square = NewObject<Texture2D>();
    square->InitTexture(4, 4, kTexFormatRGBA32);
    Texture2D* wide = NewObject<Texture2D>();
    wide->InitTexture(8, 4, kTexFormatRGBA32);
    enum Cookie
    {
        // The enumerators index the textures array below, so the two must keep the same order.
        kCube,
        kSquare,
        kWide
    };
    struct Case
    {
        // A light whose cookie is dropped gets the keyword and matrix kind of one without a
        // cookie: 3 for point, 1 for directional. With a cookie they are 4 and 2. A spot light has
        // keyword 0 either way. The wide texture fits the directional light, since only a spot
        // needs a square one.
        int type;
        Cookie cookie;
        bool kept;
        int keyword;
        int matrixKind;
    } cases[] = {
        {kLightPoint, kCube, true, 4, kLightMatrixPoint},
        {kLightPoint, kSquare, false, 3, kLightMatrixPoint},
        {kLightSpot, kCube, false, 0, kLightMatrixSpot},
        {kLightSpot, kSquare, true, 0, kLightMatrixSpot},
        {kLightSpot, kWide, false, 0, kLightMatrixSpot},
        {kLightDirectional, kCube, false, 1, kLightMatrixNone},
        {kLightDirectional, kWide, true, 2, kLightMatrixDirectionalCookie},
    };
    Texture* textures[] = {cube, square, wide};
    for (const Case& c : cases)
    {
        Light& l = MakeLight(c.type);
        const InstanceID id = textures[c.cookie]->GetInstanceID();
        l.SetCookie(id);
        velto::test::ScopedLogCapture log;
        // The order matters: the check drops a cookie that does not fit, and Precalc then derives
        // the texture, keyword and matrix kind from what is left.
        l.CheckConsistency();
        l.Precalc();
        const std::string what = "type " + std::to_string(c.type) + " cookie " + std::to_string(c.cookie);
        EXPECT_EQ(l.GetCookie(), c.kept ? id : 0) << what;
        EXPECT_EQ(l.GetLightKeyword(), c.keyword) << what;
        EXPECT_EQ(l.GetLightMatrixKind(), c.matrixKind) << what;
        if (c.kept)
        {
            EXPECT_EQ(l.GetLightTexture(), id) << what;
        }
        // The message belongs to the wide texture on a spot light alone. A cube map there is
        // dropped without it. The capture is made anew for each case, so the count covers one
        // light.
        EXPECT_EQ(log.Count("Spotlight cookies must be square"), c.cookie == kWide && c.type == kLightSpot ? 1u : 0u)
            << what;
    }

    // A directional cookie spans the cookie size around the light, centred.
    Light& sun = MakeLight(kLightDirectional);
    sun.SetCookie(wide->GetInstanceID());
    sun.SetCookieSize(4.0f);
    sun.Precalc();
    Matrix4x4f out;
    sun.ComputeLightMatrix(sun.GetWorldToLocalMatrix(), out);
    // The light stands unturned at the origin, so local and world space agree. Offsets are divided
    // by the cookie size of 4 and shifted by 0.5: x = 0.5 + 0.5 = 1, the cookie's edge, and y =
    // 0.5 - 0.25 = 0.25.
    const Vector3f p = out.MultiplyPoint3(Vector3f(2, -1, 5));
    EXPECT_NEAR(p.x, 0.5f + 2.0f / 4.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.5f - 1.0f / 4.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f) << "depth is dropped";
    DestroySingleObject(cube);
    DestroySingleObject(square);
    DestroySingleObject(wide);
}

// Every change that affects rendering marks the light for its consumers'
// caches.
TEST_F(LightFixture, EveryRenderingChangeMarksTheLightDirty)
{
    Light& l = MakeLight(kLightPoint);
    // The changes run in this order on one light and build on each other. Setting cookie 0 on a
    // light that was given none must also mark it, so that setter may not return early when the
    // value is the same.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"type", [&] { l.SetType(kLightSpot); }},
        {"colour", [&] { l.SetColor(ColorRGBA(0.5f, 0.2f, 0.1f, 1)); }},
        {"intensity", [&] { l.SetIntensity(2.0f); }},
        {"range", [&] { l.SetRange(7.0f); }},
        {"spot angle", [&] { l.SetSpotAngle(45.0f); }},
        {"cookie size", [&] { l.SetCookieSize(3.0f); }},
        {"cookie", [&] { l.SetCookie(0); }},
        {"shadows", [&] { l.SetShadowSettings(ShadowSettings()); }},
        {"culling mask", [&] { l.SetCullingMask(5u); }},
        {"render mode", [&] { l.SetRenderMode(kLightRenderImportant); }},
        {"reset", [&] { l.Reset(); }},
    };
    for (const auto& [name, change] : changes)
    {
        // Cleared before each change, so the mark can't be left over from the one before.
        l.ClearDirty();
        change();
        EXPECT_TRUE(l.IsDirty()) << name;
    }
}
