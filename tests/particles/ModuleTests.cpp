// The modules' own mathematics: start values and gravity, shape samples,
// the over-life tints, sizes, rotations and sheet positions, and the
// velocity-changing modules.
#include "Runtime/meshes/LocalWind.h"
#include "Runtime/particles/ParticlePhysics.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/internal/ParticleNeighbours.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>

namespace
{
using particles_test::ParticleFixture;

// n fresh particles at the origin flying +z at speed 1, seeds 0..n-1.
void Spawn(ParticleSystem& ps, size_t n)
{
    // Writes every array the tests below rely on, so calling it again gives a clean start after a
    // module has changed positions or velocities.
    ParticleArrays& p = ps.GetParticles();
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.position[i] = Vector3f(0, 0, 0);
        p.velocity[i] = Vector3f(0, 0, 1);
        p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.rotation[i] = 0.0f;
        p.size[i] = 1.0f;
        p.color[i] = 0xFFFFFFFFu;
        // The product is cut to 32 bits. The multiplier is odd, so different indexes below 2^32
        // get different seeds, and particle 0 has seed 0.
        p.randomSeed[i] = uint32_t(i * 2654435761u);
        // Age is a percentage from 0 to 100, and the lifetime is stored as its inverse, so 1.0
        // here means a life of one second.
        p.agePercent[i] = 0.0f;
        p.invStartLifetime[i] = 1.0f;
    }
}
} // namespace

TEST_F(ParticleFixture, SameSeedsSameStartValues)
{
    ParticleSystem& a = MakeSystem(42);
    ParticleSystem& b = MakeSystem(42);
    for (ParticleSystem* ps : {&a, &b})
    {
        ps->GetInitialModule().startSize.minMaxState = kMinMaxTwoScalars;
        ps->GetInitialModule().startSize.maxCurve.GetKey(0).value = 5.0f;
        // Reseeding comes after the settings and before any draw, so both systems begin the same
        // random sequence. The particle slots are added before InitNewParticles fills them.
        ps->GetInitialModule().ResetSeed(ps->GetMainSettings());
        ps->AddParticles(ps->GetParticles(), 4);
        Matrix4x4f identity;
        identity.MakeIdentity();
        ps->GetInitialModule().InitNewParticles(ps->GetMainSettings(), ps->GetParticles(), identity, 0, 0.0f);
    }
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a.GetParticles().randomSeed[i], b.GetParticles().randomSeed[i]);
        EXPECT_EQ(a.GetParticles().size[i], b.GetParticles().size[i]);
    }
    // Guards against a false pass: if the size were a constant, the equality checks above would
    // hold without any random draw being compared.
    EXPECT_NE(a.GetParticles().size[0], a.GetParticles().size[1]) << "random between 0 and 5";

    // Seed 0 takes the next value of the global counter, one per asking module.
    const uint32_t next = NextAutoRandomSeed();
    EXPECT_EQ(NextAutoRandomSeed(), next + 1);
}

TEST_F(ParticleFixture, RecordedParticlesSkipTheDeadButNotTheirDraws)
{
    ParticleSystem& ps = MakeSystem(3);
    InitialModule& initial = ps.GetInitialModule();
    initial.startLifetime.SetScalar(1.0f);
    // The last two numbers are the total and how many of them came from the rate. Rate particles
    // are spread by the spacing of 0.25, so their ages are 0.5 + 0.25 i, and with a lifetime of 1
    // an age of exactly 1.0 already counts as dead.
    EmissionRecord record{0.0f, 0.5f, 0.0f, 0.25f, 4, 4};
    // Ages 0.5, 0.75, 1.0 (dead), 1.25 (dead): two particles.
    initial.ResetSeed(ps.GetMainSettings());
    initial.SpawnFromRecord(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), record);
    ASSERT_EQ(ps.GetParticleCount(), 2u);
    EXPECT_NEAR(ps.GetParticles().agePercent[0], 50.0f, 1e-3f);
    EXPECT_NEAR(ps.GetParticles().agePercent[1], 75.0f, 1e-3f);

    // The live particle after a dead one gets the same values as without it.
    ParticleSystem& other = MakeSystem(3);
    other.GetInitialModule().startLifetime.SetScalar(1.0f);
    other.GetInitialModule().ResetSeed(other.GetMainSettings());
    // A total of 3 with a rate count of 0 makes all three burst particles, which get no spacing
    // between them.
    EmissionRecord burst{0.0f, 0.2f, 0.0f, 0.0f, 3, 0}; // burst particles share one age
    other.GetInitialModule().SpawnFromRecord(other.GetMainSettings(), other.GetState(), other.GetParticles(), burst);
    ASSERT_EQ(other.GetParticleCount(), 3u);
    EXPECT_EQ(other.GetParticles().agePercent[2], other.GetParticles().agePercent[0]);
    // Both systems start from seed 3, so the second particle draws the same seed whether it came
    // from the rate or from a burst.
    EXPECT_EQ(other.GetParticles().randomSeed[1], ps.GetParticles().randomSeed[1]);
}

TEST_F(ParticleFixture, GravityFallsBackWithOneWarning)
{
    // The warning is given once per process, so its flag must be cleared or an earlier test could
    // have used it up. The capture below has to exist before the first call that may warn.
    ResetParticleGravityWarningForTests();
    ParticleSystem& ps = MakeSystem();
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    EXPECT_EQ(ps.GetInitialModule().GetGravity(ps.GetMainSettings(), ps.GetState()), Vector3f(0, 0, 0));
    EXPECT_TRUE(log.Entries().empty()) << "no modifier, no warning";
    ps.GetInitialModule().gravityModifier = 2.0f;
    // A local-space system turned about z by 90 degrees sees gravity turned.
    Matrix4x4f turn;
    turn.MakeIdentity();
    // The matrix is column-major: local x maps to world +y and local y to world -x. World gravity
    // of 2 x -9.81 along y therefore lies along local -x, which gives (-19.62, 0, 0).
    turn.m_Data[0] = 0; turn.m_Data[1] = 1; turn.m_Data[4] = -1; turn.m_Data[5] = 0;
    ps.GetState().localToWorld = turn;
    // The inverse is kept as its own field and does not follow localToWorld, so both must be set
    // together, or gravity would be turned by the old matrix.
    Matrix4x4f::InvertAffine(turn, ps.GetState().worldToLocal);
    const Vector3f local = ps.GetInitialModule().GetGravity(ps.GetMainSettings(), ps.GetState());
    EXPECT_NEAR(local.x, -19.62f, 1e-4f);
    EXPECT_NEAR(local.y, 0.0f, 1e-4f);
    // Simulated in world space, the particles take gravity as it is, even though the transform is
    // still turned.
    ps.GetMainSettings().moveWithTransform = false;
    EXPECT_NEAR(ps.GetInitialModule().GetGravity(ps.GetMainSettings(), ps.GetState()).y, -19.62f, 1e-4f);
    size_t warnings = 0;
    for (const auto& e : log.Entries())
        warnings += e.message.find("gravityModifier") != std::string::npos;
    // Two calls above ran with a modifier other than zero, so a count of 1 shows that the second
    // one stayed silent.
    EXPECT_EQ(warnings, 1u) << "once per process";
}

namespace
{
// Its value differs from the -9.81 fallback, so the result tells which source was asked.
class MoonPhysics : public IPhysicsGravity
{
public:
    Vector3f GetGravity() const override { return Vector3f(0.0f, -1.62f, 0.0f); }
};
} // namespace

TEST_F(ParticleFixture, TheNeighboursFillTheSlots)
{
    // Gravity from a 3D physics module when there is one, the engine's
    // wind zones as wind sources, the default budget without quality levels.
    SetParticleGravitySource(&PhysicsGravity);
    ParticleSystem& ps = MakeSystem();
    ps.GetMainSettings().moveWithTransform = false;
    ps.GetInitialModule().gravityModifier = 1.0f;
    MoonPhysics moon;
    Service<IPhysicsGravity>::Set(&moon);
    EXPECT_NEAR(ps.GetInitialModule().GetGravity(ps.GetMainSettings(), ps.GetState()).y, -1.62f, 1e-6f);
    // The service holds a pointer to a local object, so it must be cleared before that object goes
    // out of scope. Clearing it also sets up the next check, where PhysicsGravity finds no module
    // and the fallback applies.
    Service<IPhysicsGravity>::Set(nullptr);
    ResetParticleGravityWarningForTests();
    {
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        EXPECT_NEAR(ps.GetInitialModule().GetGravity(ps.GetMainSettings(), ps.GetState()).y, -9.81f, 1e-6f);
    }

    WindZoneInfo east, around;
    east.forward = Vector3f(1, 0, 0);
    east.mainStrength = 3.0f;
    around.mode = 7; // any other mode is spherical
    around.radius = 4.0f;
    around.position = Vector3f(0, 2, 0);
    GetWindManager().AddZone(&east);
    GetWindManager().AddZone(&around);
    ParticleWindSourceInfo out[4];
    // The return value is the number of entries written. It is asserted before the entries are
    // read, since a smaller count would leave some of them unfilled.
    ASSERT_EQ(SceneWindZones(out, 4), 2);
    EXPECT_EQ(out[0].direction, Vector3f(1, 0, 0));
    EXPECT_EQ(out[0].mode, 0);
    EXPECT_EQ(out[0].mainStrength, 3.0f);
    EXPECT_EQ(out[1].mode, 1);
    EXPECT_EQ(out[1].radius, 4.0f);
    EXPECT_EQ(out[1].position, Vector3f(0, 2, 0));
    EXPECT_EQ(SceneWindZones(out, 1), 1) << "within the room given";
    // The manager was given the addresses of two locals, so they have to be taken out before the
    // function ends.
    GetWindManager().RemoveZone(&east);
    GetWindManager().RemoveZone(&around);

    EXPECT_EQ(QualityRayBudget(), 4096);
}

TEST_F(ParticleFixture, ShapeSamplesStayInsideTheirBounds)
{
    ParticleSystem& ps = MakeSystem(5);
    ShapeModule& shape = ps.GetShapeModule();
    shape.SetEnabled(true);
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 3.0f;
    shape.boxX = 1.0f;
    shape.boxY = 2.0f;
    shape.boxZ = 3.0f;
    Matrix4x4f identity;
    identity.MakeIdentity();
    for (int type = 0; type < kShapeTypeCount; ++type)
    {
        if (type == kShapeMesh)
            continue;
        shape.type = type;
        // Placement overwrites both position and velocity, so each shape needs fresh particles;
        // otherwise it would start from the result of the shape before it.
        Spawn(ps, 200);
        shape.PlaceParticles(ps.GetState(), ps.GetParticles(), identity, 0);
        Vector3f lo, hi;
        // Bounds and samples are worked out separately from the same settings. Comparing them
        // catches a change made to one and not the other, which would let particles appear outside
        // the volume used for the system's bounds.
        shape.ComputeEmissionBounds(Vector3f(1, 1, 1), 0.0f, 0.0f, lo, hi);
        for (size_t i = 0; i < 200; ++i)
        {
            const Vector3f& p = ps.GetParticles().position[i];
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_GE(p[a], lo[a] - 1e-4f) << "shape " << type << " axis " << a;
                EXPECT_LE(p[a], hi[a] + 1e-4f) << "shape " << type << " axis " << a;
            }
            // Spawn gives speed 1, and a shape may only turn the velocity, not scale it.
            EXPECT_NEAR(Magnitude(ps.GetParticles().velocity[i]), 1.0f, 1e-4f) << "speed is kept, shape " << type;
        }
    }
    // A cone of angle 0 emits along +z; a circle of arc 0 lies on +x.
    shape.type = kShapeConeBase;
    shape.angle = 0.0f;
    Spawn(ps, 20);
    shape.PlaceParticles(ps.GetState(), ps.GetParticles(), identity, 0);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(ps.GetParticles().velocity[i].z, 1.0f, 1e-5f);
    shape.type = kShapeCircleRim;
    shape.arc = 0.0f;
    Spawn(ps, 20);
    shape.PlaceParticles(ps.GetState(), ps.GetParticles(), identity, 0);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(ps.GetParticles().position[i].y, 0.0f, 1e-5f);
    // A mesh shape without a mesh leaves the particles where they are.
    shape.type = kShapeMesh;
    Spawn(ps, 3);
    shape.PlaceParticles(ps.GetState(), ps.GetParticles(), identity, 0);
    // The last of the three is checked against the position and velocity Spawn wrote, so neither
    // may be touched.
    EXPECT_EQ(ps.GetParticles().position[2], Vector3f(0, 0, 0));
    EXPECT_EQ(ps.GetParticles().velocity[2], Vector3f(0, 0, 1));
}

TEST_F(ParticleFixture, ColourAndSizeWorkOnTheRenderCopy)
{
    ParticleSystem& ps = MakeSystem();
    Spawn(ps, 2);
    ps.GetParticles().color[1] = Color32(200, 200, 200, 255).GetWord();
    ColorModule& color = ps.GetColorModule();
    color.SetEnabled(true);
    color.gradient.maxColor = Color32(128, 64, 0, 255);
    ColorBySpeedModule& bySpeed = ps.GetColorBySpeedModule();
    bySpeed.SetEnabled(true);
    bySpeed.gradient.maxColor = Color32(128, 255, 255, 255);
    SizeModule& size = ps.GetSizeModule();
    size.SetEnabled(true);
    size.curve.SetScalar(-2.0f);

    uint32_t colors[2];
    float sizes[2];
    // Only points at the caller's arrays, which must outlive the calls and hold at least as many
    // entries as the range's end.
    ParticleRenderValues values;
    values.color = colors;
    values.size = sizes;
    values.capacity = 2;
    ps.UpdateRenderValues(ps.GetParticles(), values, 0, 2);
    const Color32 c0 = Color32::FromWord(colors[0]);
    // The tints multiply one after the other: 255 x 128 / 255 = 128, then 128 x 128 / 255 = 64.25,
    // stored as 64. Green is cut to 64 by the first gradient and kept by the second.
    EXPECT_EQ(c0.r, 64) << "255 through 128, then through 128";
    EXPECT_EQ(c0.g, 64);
    EXPECT_EQ(c0.b, 0);
    EXPECT_EQ(c0.a, 255);
    EXPECT_EQ(sizes[0], 0.0f) << "a negative factor draws size 0";
    EXPECT_EQ(ps.GetParticles().color[0], 0xFFFFFFFFu) << "the stored colour stays";

    // With the sheet module off, a present sheet array is zeroed in the range.
    float sheet[2] = {0.7f, 0.7f};
    values.sheetFrame = sheet;
    // The range is half open: [1, 2) touches only index 1, and the 0.7 at index 0 must survive.
    // This matters when ranges of one system are filled by separate calls.
    ps.UpdateRenderValues(ps.GetParticles(), values, 1, 2);
    EXPECT_EQ(sheet[0], 0.7f);
    EXPECT_EQ(sheet[1], 0.0f);
}

TEST_F(ParticleFixture, SpeedRangesMapIntoCurveTime)
{
    // For the range 1 to 3 the scale is 1 / (3 - 1) = 0.5 and the offset is -1 x 0.5 = -0.5, so
    // speed 2 maps to 0.5.
    const InverseLerpOffsetScale m = CalculateInverseLerpOffsetScale(Vector2f(1, 3));
    EXPECT_FLOAT_EQ(1 * m.scale + m.offset, 0.0f);
    EXPECT_FLOAT_EQ(2 * m.scale + m.offset, 0.5f);
    EXPECT_FLOAT_EQ(3 * m.scale + m.offset, 1.0f);

    ParticleSystem& ps = MakeSystem();
    Spawn(ps, 3);
    SizeBySpeedModule& bySpeed = ps.GetSizeBySpeedModule();
    bySpeed.range = Vector2f(2, 4);
    const Keyframe ramp[2] = {Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)};
    bySpeed.curve.maxCurve.Assign(ramp, ramp + 2);
    bySpeed.curve.minMaxState = kMinMaxCurve;
    // The curves are built after the keys and the mode are set, and the flag stores whether that
    // succeeded. Changing keys later without building again would leave the flag and the built
    // form out of step with them.
    bySpeed.curve.isOptimizedCurve = bySpeed.curve.BuildCurves();
    // With the range 2 to 4, speed 3 lands at curve time 0.5. Speeds 1 and 10 map to -0.5 and 4,
    // outside the curve, and are held at its ends. Sizes start at 1 so that the results read as
    // plain curve values.
    const float speeds[3] = {1.0f, 3.0f, 10.0f};
    float sizes[3] = {1, 1, 1};
    for (int i = 0; i < 3; ++i)
        ps.GetParticles().velocity[i] = Vector3f(0, 0, speeds[i]);
    bySpeed.Update(ps.GetParticles(), sizes, 0, 3);
    EXPECT_NEAR(sizes[0], 0.0f, 1e-5f);
    EXPECT_NEAR(sizes[1], 0.5f, 1e-5f);
    EXPECT_NEAR(sizes[2], 1.0f, 1e-5f);

    // A range of no width would make the speed mapping divide by zero, so CheckConsistency keeps
    // the ends 0.001 apart. The modules differ in which end gives way: colour lowers x below y,
    // rotation raises y above x. For the stored pair (5, 3) that is 2.999 to 3 against 5 to 5.001.
    const struct
    {
        Vector2f stored;
        Vector2f colour, rotation;
    } ranges[] = {{Vector2f(5, 5), Vector2f(4.999f, 5), Vector2f(5, 5.001f)},
                  {Vector2f(5, 3), Vector2f(2.999f, 3), Vector2f(5, 5.001f)}};
    for (const auto& c : ranges)
    {
        ColorBySpeedModule colour;
        colour.range = c.stored;
        colour.CheckConsistency();
        EXPECT_FLOAT_EQ(colour.range.x, c.colour.x);
        RotationBySpeedModule rotation;
        rotation.range = c.stored;
        rotation.CheckConsistency();
        EXPECT_FLOAT_EQ(rotation.range.y, c.rotation.y);
    }
}

TEST_F(ParticleFixture, RotationNeedsItsSpeedArray)
{
    ParticleSystem& ps = MakeSystem();
    Spawn(ps, 2);
    RotationModule& rotation = ps.GetRotationModule();
    rotation.curve.SetScalar(3.0f);
    // Without the speed array Update must do nothing and must not create it; the array appears
    // only through EnsureRotationSpeed, which has to run first.
    rotation.Update(ps.GetParticles(), 0, 2);
    EXPECT_FALSE(ps.GetParticles().hasRotationSpeed);
    ps.EnsureRotationSpeed();
    rotation.Update(ps.GetParticles(), 0, 2);
    EXPECT_EQ(ps.GetParticles().rotationSpeed[1], 3.0f);

    // The closed form of a constant speed over age t of a life T is w T t.
    ps.GetParticles().agePercent[0] = 40.0f;
    ps.GetParticles().invStartLifetime[0] = 0.5f;
    rotation.ApplyClosedForm(ps.GetParticles());
    // The inverse lifetime 0.5 means a life of 2 seconds, and 40 percent of it is 0.8 seconds. At
    // speed 3 from rotation 0 that gives 2.4.
    EXPECT_NEAR(ps.GetParticles().rotation[0], 3.0f * 2.0f * 0.4f, 1e-4f);
}

TEST_F(ParticleFixture, SheetPositions)
{
    UVModule uv;
    uv.tilesX = 0;
    uv.tilesY = -3;
    uv.cycles = 0.5f;
    uv.CheckConsistency();
    EXPECT_EQ(uv.tilesX, 1);
    EXPECT_EQ(uv.cycles, 1.0f);
    uv.tilesY = 3;
    uv.rowIndex = 5;
    uv.CheckConsistency();
    // The row is limited by the current tile count: with 3 rows the last valid index is 2. This is
    // why tilesY is set before the second check.
    EXPECT_EQ(uv.rowIndex, 2);

    ParticleSystem& ps = MakeSystem();
    Spawn(ps, 8);
    float sheet[8];
    UVModule constant;
    constant.Update(ps.GetParticles(), sheet, 0, 1);
    EXPECT_EQ(sheet[0], 0.0f) << "frac(1) is the first tile";

    UVModule row;
    row.tilesY = 4;
    row.animationType = kSheetOneRow;
    row.randomRow = false;
    row.rowIndex = 2;
    const Keyframe ramp[2] = {Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)};
    row.frameOverTime.maxCurve.Assign(ramp, ramp + 2);
    row.frameOverTime.minMaxState = kMinMaxCurve;
    row.frameOverTime.isOptimizedCurve = row.frameOverTime.BuildCurves();
    for (int i = 0; i < 8; ++i)
        ps.GetParticles().agePercent[i] = i * 12.0f;
    row.Update(ps.GetParticles(), sheet, 0, 8);
    for (int i = 0; i < 8; ++i)
    {
        // Sheet positions run over the whole sheet from 0 to 1. With 4 rows, row 2 covers 2/4 to
        // 3/4, and the animation has to stay in that band at every age, from 0 to 84 percent.
        EXPECT_GE(sheet[i], 0.5f) << i;
        EXPECT_LE(sheet[i], 0.75f) << i;
    }
}

TEST_F(ParticleFixture, VelocityLimitDampsTowardsTheLimit)
{
    ParticleSystem& ps = MakeSystem();
    ClampVelocityModule& clamp = ps.GetClampVelocityModule();
    clamp.magnitude.SetScalar(4.0f);
    const struct
    {
        // The speed is 10 and the limit 4, so 6 is in excess. Dampen is measured against a step of
        // 1/30 second: at 0.5 such a step removes half the excess and leaves 4 + 3 = 7. Dampen 0
        // removes nothing, and with a dt of 0 even full dampen leaves the speed alone.
        float dampen, dt, speed;
    } cases[] = {{1.0f, 0.02f, 4.0f}, {0.5f, 1.0f / 30.0f, 7.0f}, {0.0f, 0.02f, 10.0f}, {1.0f, 0.0f, 10.0f}};
    for (const auto& c : cases)
    {
        Spawn(ps, 1);
        ps.GetParticles().velocity[0] = Vector3f(0, 0, 10);
        clamp.dampen = c.dampen;
        clamp.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, c.dt);
        EXPECT_NEAR(Magnitude(ps.GetParticles().velocity[0]), c.speed, 1e-4f) << c.dampen << " " << c.dt;
    }
    // A resting particle's total becomes exactly zero.
    Spawn(ps, 1);
    ps.GetParticles().velocity[0] = Vector3f(0, 0, 0);
    // The limit applies to the sum of both velocities, so the check reads the sum and not the
    // parts. A length this close to zero is the delicate case for any step that divides by it.
    ps.GetParticles().moduleVelocity[0] = Vector3f(0, 0, 0.000001f);
    clamp.dampen = 1.0f;
    clamp.magnitude.SetScalar(0.0f);
    clamp.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 0.02f);
    EXPECT_EQ(ps.GetParticles().velocity[0] + ps.GetParticles().moduleVelocity[0], Vector3f(0, 0, 0));
    // Per axis, each component keeps its sign.
    Spawn(ps, 1);
    ps.GetParticles().velocity[0] = Vector3f(-10, 2, 0);
    // The magnitude limit is still 0 from the step above, so a result other than zero also shows
    // that it is ignored in this mode. Dampen is still 1, so -10 goes straight to -5, while 2 is
    // under the limit and stays.
    clamp.separateAxis = true;
    for (MinMaxCurve* axis : {&clamp.x, &clamp.y, &clamp.z})
        axis->SetScalar(5.0f);
    clamp.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 0.02f);
    EXPECT_EQ(ps.GetParticles().velocity[0], Vector3f(-5, 2, 0));
}

TEST_F(ParticleFixture, ForceAndWind)
{
    ParticleSystem& ps = MakeSystem();
    ForceModule& force = ps.GetForceModule();
    force.x.minMaxState = kMinMaxTwoScalars;
    force.x.maxCurve.GetKey(0).value = 10.0f;
    force.x.BuildCurves();
    force.randomizePerFrame = true;
    Spawn(ps, 1);
    force.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 1.0f);
    const float first = ps.GetParticles().velocity[0].x;
    force.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 1.0f);
    // With dt 1 each step adds the drawn force itself to the velocity. Subtracting the first gain
    // leaves the second, which must differ.
    EXPECT_NE(ps.GetParticles().velocity[0].x - first, first) << "new factors every step";
    force.randomizePerFrame = false;
    Spawn(ps, 1);
    force.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 1.0f);
    const float fixed = ps.GetParticles().velocity[0].x;
    force.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 1.0f);
    // With fixed factors both steps add the same amount, so the velocity doubles exactly up to
    // rounding. Spawn put x back to 0 before the first of them.
    EXPECT_FLOAT_EQ(ps.GetParticles().velocity[0].x, 2.0f * fixed) << "the particle's own factors";

    // Directional wind: strength 2 x multiplier 1.5 x 0.1 s along its axis.
    ParticleWindEntry wind[2] = {{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, 1.0f, 2.0f},
                                 {Vector3f(100, 0, 0), Vector3f(0, 0, 0), 1, 1.0f, 5.0f}};
    ps.GetState().windSources.data = wind;
    ps.GetState().windSources.count = 2;
    ps.GetMainSettings().moveWithTransform = false;
    ExternalForcesModule& external = ps.GetExternalForcesModule();
    external.multiplier = 1.5f;
    Spawn(ps, 1);
    // The bounds have to be current before Update, because distant spherical sources are culled
    // against them. The second source is 100 units away with radius 1, so the sum stays at 0.3.
    ps.UpdateBounds(ps.GetParticles());
    external.Update(ps.GetMainSettings(), ps.GetState(), ps.GetParticles(), 0, 1, 0.1f);
    EXPECT_NEAR(ps.GetParticles().velocity[0].x, 0.3f, 1e-5f) << "the far spherical source is culled";
    // The table points at the local wind array, so it is emptied before that array goes out of
    // scope.
    ps.GetState().windSources = ParticleFrameTable<ParticleWindEntry>();
}
