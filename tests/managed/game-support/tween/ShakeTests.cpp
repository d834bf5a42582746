// The shake: bounded by its magnitude times what is left of the curve,
// back at rest at the end, written only on every frameInterval-th update,
// moving exactly the kinds it was given (each with its own random offsets),
// in local or world space.
#include "core/math/Random.h"
#include "managed/engine-api/Mathf.h"
#include "tests/managed/game-support/tween/EntryTestSupport.h"

#include <cmath>

namespace
{
using namespace tweentest;
using Tween::ShakeKinds;

class ShakeTest : public ::testing::Test
{
protected:
    // The same offsets every run: the checks on how far it shakes hold for
    // these draws, not for every possible one.
    void SetUp() override { InitRandomState(*GetGlobalRandom(), 1234); }
    TweenWorld world;
};

// Written values stand apart from these, which the test puts back before
// every update.
const Vector3 kSentinelPosition{100, 100, 100};
const Vector3 kSentinelScale{7, 7, 7};
const Vector3 kSentinelAngles{0, 200, 0};

constexpr int kUpdates = 10; // of 0.1 s, over a 1 s linear tween
const Vector3 kMagnitude{0.5f, 1.0f, 0.0f};

// Angles as they read back: each axis within (-180, 180] of the base.
Vector3 AroundBase(Vector3 angles, Vector3 base)
{
    return base + Vector3{VE::Mathf::DeltaAngle(base.x, angles.x), VE::Mathf::DeltaAngle(base.y, angles.y),
                          VE::Mathf::DeltaAngle(base.z, angles.z)};
}

bool Moved(Vector3 now, Vector3 sentinel)
{
    return !Near(now, sentinel, 1e-4f);
}

// Within magnitude x k of the base on every axis (an axis of magnitude 0
// exactly at the base).
::testing::AssertionResult WithinShake(Vector3 value, Vector3 base, float k)
{
    const float d[3] = {value.x - base.x, value.y - base.y, value.z - base.z};
    const float m[3] = {kMagnitude.x * k, kMagnitude.y * k, kMagnitude.z * k};
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(d[i]) <= m[i] + 1e-4f))
            return ::testing::AssertionFailure() << "axis " << i << " off by " << d[i] << ", allowed " << m[i];
    return ::testing::AssertionSuccess();
}

TEST_F(ShakeTest, ItStaysWithinItsMagnitudeWritesOnlyItsFramesAndComesBackToRest)
{
    struct Case
    {
        const char* what;
        int32_t kinds;
        int32_t frameInterval;
        bool useLocal;
        bool written[kUpdates];
    } cases[] = {
        {"position, every update", 1, 1, false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"position, interval 0 is every update", 1, 0, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"position every third update", 1, 3, false, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
        {"scale", 2, 1, false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"Euler angles, local", 4, 1, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"position and Euler angles", 5, 2, false, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"nothing", 0, 1, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool position = c.kinds & 1, scale = c.kinds & 2, angles = c.kinds & 4;
        Transform* parent = NewTransform(world, "Parent", {10, 0, 0});
        Transform* t = NewTransform(world, "Shaken", {11, 2, 3});
        t->SetParent(parent);
        const Vector3 base = c.useLocal ? Vector3{1, 2, 3} : Vector3{11, 2, 3};
        const Vector3 baseAngles{0, 30, 0};
        t->set_localEulerAngles(baseAngles);
        Tweener* tween = Build(t, 1.0f,
                               NewParameters()->AddShake(ShakeKinds(c.kinds), c.frameInterval, c.useLocal, kMagnitude.x,
                                                         kMagnitude.y, kMagnitude.z));
        ASSERT_EQ(tween->properties->size, 1);
        float largest = 0;
        Vector3 firstPositionOffset{}, firstAngleOffset{};
        bool firstTaken = false;
        for (int i = 0; i < kUpdates; ++i)
        {
            SCOPED_TRACE(i + 1);
            if (i > 0) // the first update takes the base values at its start
            {
                c.useLocal ? t->set_localPosition(kSentinelPosition) : t->set_position(kSentinelPosition);
                t->set_localScale(kSentinelScale);
                t->set_localEulerAngles(kSentinelAngles);
            }
            Advance(tween, 0.1f);
            const float k = 1.0f - 0.1f * float(i + 1);
            const Vector3 p = c.useLocal ? t->get_localPosition() : t->get_position();
            const Vector3 a = AroundBase(t->get_localEulerAngles(), baseAngles);
            const Vector3 s = t->get_localScale();
            if (i == 0)
                continue;
            EXPECT_EQ(Moved(p, kSentinelPosition), position && c.written[i]) << "position";
            EXPECT_EQ(Moved(s, kSentinelScale), scale && c.written[i]) << "scale";
            EXPECT_EQ(Moved(a, kSentinelAngles), angles && c.written[i]) << "angles";
            if (!c.written[i])
                continue;
            if (position)
            {
                EXPECT_TRUE(WithinShake(p, base, k));
                largest = std::fmax(largest, std::fabs(p.y - base.y));
                if (!firstTaken)
                    firstPositionOffset = p - base;
            }
            if (scale)
            {
                EXPECT_TRUE(WithinShake(s, {1, 1, 1}, k));
                largest = std::fmax(largest, std::fabs(s.y - 1));
            }
            if (angles)
            {
                EXPECT_TRUE(WithinShake(a, baseAngles, k));
                largest = std::fmax(largest, std::fabs(a.y - baseAngles.y));
                if (!firstTaken)
                    firstAngleOffset = a - baseAngles;
            }
            firstTaken = true;
        }
        if (c.kinds != 0)
        {
            EXPECT_GT(largest, 0.05f) << "it shakes at all";
        }
        if (position && angles)
        {
            EXPECT_NE(firstPositionOffset.x, firstAngleOffset.x) << "each kind has its own offsets";
        }
        if (c.written[kUpdates - 1] && c.kinds != 0)
        {
            // The last update is at the full duration: the curve is at 1, the shake at rest.
            if (position)
            {
                EXPECT_TRUE(Near(c.useLocal ? t->get_localPosition() : t->get_position(), base));
            }
            if (angles)
            {
                EXPECT_TRUE(Near(AroundBase(t->get_localEulerAngles(), baseAngles), baseAngles, 1e-3f));
            }
            if (scale)
            {
                EXPECT_TRUE(Near(t->get_localScale(), {1, 1, 1}));
            }
        }
    }
}

TEST_F(ShakeTest, ItsShortcutRunsInTheEngineAndAlwaysCountsFromWhereTheTargetIs)
{
    Transform* t = NewTransform(world, "Shaken", {4, 0, 0});
    Tweener* tween = Tween::TweenShortcuts::Shake(t, 0.5f, Vector3{1, 1, 1}, ShakeKinds::Position, 1, false);
    ASSERT_EQ(TweenEngine::RunningCount(), 1);
    auto* entry = static_cast<Tween::ShakeProperty*>(ambrel::ListGet(tween->properties, 0));
    EXPECT_TRUE(entry->isRelative);
    for (int i = 0; i < 40; ++i)
        world.Frame(0.02);
    EXPECT_EQ(TweenEngine::RunningCount(), 0) << "completed and gone";
    EXPECT_TRUE(Near(t->get_position(), {4, 0, 0})) << "at rest where it started";
}
} // namespace
