// The radiosity kit: the precompute and its blocks' readers against damaged
// data, the command queue's order and flush, and a solver whose bounce
// follows the lights, the albedo and the environment, deterministically on
// one thread or several.
#include "Platform/enlighten/Enlighten.h"
#include "Platform/enlighten/EnlightenPrecompute.h"
#include "Platform/enlighten/internal/EnlightenBlocks.h"
#include "Platform/enlighten/internal/EnlightenSolver.h"
#include "tests/Platform/enlighten/KitAllocators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
using namespace Enlighten;

const Geo::GeoGuid kFloorId{1, 11};
const Geo::GeoGuid kWallId{2, 22};
const Geo::GeoGuid kProbesId{3, 33};
const Geo::GeoGuid kEnvironmentId{4, 44};

PrecomputeTriangle Triangle(const float a[3], const float b[3], const float c[3], const float ua[2],
                            const float ub[2], const float uc[2])
{
    PrecomputeTriangle t;
    std::memcpy(t.m_Positions[0], a, 12);
    std::memcpy(t.m_Positions[1], b, 12);
    std::memcpy(t.m_Positions[2], c, 12);
    std::memcpy(t.m_Uvs[0], ua, 8);
    std::memcpy(t.m_Uvs[1], ub, 8);
    std::memcpy(t.m_Uvs[2], uc, 8);
    return t;
}

// A 4 x 4 floor at y = 0 and a 4 x 4 wall standing on its +z edge, facing
// the floor; one probe above the floor near the wall.
void SampleScene(std::vector<PrecomputeSystemInput>& systems, std::vector<PrecomputeProbeSetInput>& probes)
{
    const float uv00[2] = {0, 0}, uv01[2] = {0, 1}, uv11[2] = {1, 1}, uv10[2] = {1, 0};
    PrecomputeSystemInput floor;
    floor.m_SystemId = kFloorId;
    floor.m_Materials = {Geo::GeoGuid{100, 1}};
    const float f0[3] = {-2, 0, -2}, f1[3] = {-2, 0, 2}, f2[3] = {2, 0, 2}, f3[3] = {2, 0, -2};
    floor.m_Triangles = {Triangle(f0, f1, f2, uv00, uv01, uv11), Triangle(f0, f2, f3, uv00, uv11, uv10)};
    PrecomputeSystemInput wall;
    wall.m_SystemId = kWallId;
    wall.m_Directional = true;
    wall.m_Materials = {Geo::GeoGuid{200, 2}};
    const float w0[3] = {-2, 0, 2}, w1[3] = {2, 0, 2}, w2[3] = {2, 4, 2}, w3[3] = {-2, 4, 2};
    wall.m_Triangles = {Triangle(w0, w2, w1, uv00, uv11, uv10), Triangle(w0, w3, w2, uv00, uv01, uv11)};
    systems = {floor, wall};
    PrecomputeProbeSetInput set;
    set.m_ProbeSetId = kProbesId;
    set.m_Positions = {0, 1, 1.5f, 0, 1, -1.5f};
    probes = {set};
}

struct Scene
{
    std::vector<PrecomputedSystem> systems;
    std::vector<RadProbeSetCore*> probeSets;
    bool ok = false;
    Scene()
    {
        std::vector<PrecomputeSystemInput> in;
        std::vector<PrecomputeProbeSetInput> probes;
        SampleScene(in, probes);
        ok = PrecomputeScene(in, probes, systems, probeSets);
        EXPECT_TRUE(ok);
    }
    // The given inputs precomputed; whether they were is `ok`.
    Scene(const std::vector<PrecomputeSystemInput>& in, const std::vector<PrecomputeProbeSetInput>& probes)
        : ok(PrecomputeScene(in, probes, systems, probeSets))
    {
    }
    ~Scene()
    {
        for (PrecomputedSystem& s : systems)
            ReleasePrecomputedSystem(s);
        for (RadProbeSetCore* c : probeSets)
            DeleteRadProbeSetCore(c);
    }
};

// Threads started for each batch; enough to run the kit's parallel steps.
class TestThreadGroup final : public IThreadGroup
{
public:
    explicit TestThreadGroup(int32_t count) : m_Count(count) {}
    void Release() override { delete this; }
    void CreateThreads() override { ++m_Created; }
    void DestroyThreads() override { ++m_Destroyed; }
    int32_t GetNumThreads() const override { return m_Count; }
    void RunTasks(ThreadGroupTask* tasks, const char*) override
    {
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < m_Count; ++i)
            threads.emplace_back([task = tasks[i]] {
                while (ExecuteTaskStep(task.m_Processor, task.m_ThreadIndex))
                {
                }
            });
        for (std::thread& t : threads)
            t.join();
        ++m_Batches;
    }
    std::atomic<int> m_Created{0};
    std::atomic<int> m_Destroyed{0};
    std::atomic<int> m_Batches{0};

private:
    ~TestThreadGroup() override = default;
    int32_t m_Count;
};

std::vector<uint8_t> SolidAlbedo(const RadSystemCore* core, uint8_t r, uint8_t g, uint8_t b)
{
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GetTextureAlbedoSize(core, w, h));
    std::vector<uint8_t> texels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        texels[i] = r;
        texels[i + 1] = g;
        texels[i + 2] = b;
        texels[i + 3] = 255;
    }
    return texels;
}

InputLight DirectionalLight(float r, float g, float b)
{
    InputLight light;
    light.m_Type = kInputLightDirectional;
    light.m_Direction = {0.0f, -0.70710678f, 0.70710678f, 0.0f};
    light.m_Colour = {r, g, b, 1.0f};
    return light;
}

// The floor, a red wall and a probe set in a manager, with albedo sent.
struct Solve
{
    Scene scene;
    std::vector<uint8_t> floorAlbedo, wallAlbedo;
    std::vector<float> probeOutput;
    IUpdateManager* manager = nullptr;
    BaseSystem* floor = nullptr;
    BaseSystem* wall = nullptr;

    explicit Solve(IThreadGroup* group, bool threaded)
    {
        UpdateManagerProperties props;
        props.m_ThreadGroup = group;
        manager = threaded ? static_cast<IUpdateManager*>(MultithreadCpuUpdateManager::Create(props))
                           : static_cast<IUpdateManager*>(CpuUpdateManager::Create(props));
        const PrecomputedSystem& f = scene.systems[0];
        const PrecomputedSystem& w = scene.systems[1];
        floor = manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, f.m_Visibility, 1);
        wall = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 1);
        EXPECT_TRUE(floor && wall);
        EXPECT_TRUE(manager->EnqueueAddSystem(floor));
        EXPECT_TRUE(manager->EnqueueAddSystem(wall));
        floorAlbedo = SolidAlbedo(f.m_Core, 255, 255, 255);
        wallAlbedo = SolidAlbedo(w.m_Core, 230, 40, 30);
        manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                           SystemAlbedoData{0, floorAlbedo.data(), nullptr, 97.0f});
        manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                           SystemAlbedoData{0, wallAlbedo.data(), nullptr, 97.0f});
        probeOutput.assign(size_t(scene.probeSets[0]->m_NumProbes) * 12, -1.0f);
        BaseProbeSet* probes = manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 4, probeOutput.data());
        EXPECT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
    }
    ~Solve() { manager->Release(); }

    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            manager->Update();
        manager->FlushCommands();
    }
    // Decoded output 0 texel of a system.
    void Texel(BaseSystem* system, int x, int y, float rgb[3]) const
    {
        auto* cpu = static_cast<CpuSystem*>(system);
        uint32_t packed;
        std::memcpy(&packed,
                    static_cast<const uint8_t*>(cpu->GetOutputPointer(0)) + y * cpu->GetOutputRowBytes(0) + x * 4, 4);
        DecodeRgbm(packed, kRgbmOutputRange, rgb);
    }
    std::vector<uint8_t> Output(BaseSystem* system) const
    {
        auto* cpu = static_cast<CpuSystem*>(system);
        const uint8_t* p = static_cast<const uint8_t*>(cpu->GetOutputPointer(0));
        return std::vector<uint8_t>(p, p + cpu->GetOutputRowBytes(0) * system->GetRadSystemCore()->m_OutputHeight);
    }
};

// Two solves of the scene came to the same atlases and probe values.
void ExpectTheSameOutputs(const Solve& a, const Solve& b)
{
    EXPECT_EQ(a.Output(a.floor), b.Output(b.floor)) << "floor";
    EXPECT_EQ(a.Output(a.wall), b.Output(b.wall)) << "wall";
    EXPECT_EQ(a.probeOutput, b.probeOutput) << "probes";
}

// Floor texels near the wall (v near 1) and far from it.
constexpr int kNearY = 14, kFarY = 1, kMidX = 8;

// Only directional, point and spot lights light the scene: a light of any
// other type adds nothing.
TEST(EnlightenSolver, ALightOfAnUnknownTypeLightsNothing)
{
    Solve dark(nullptr, false);
    dark.Steps(2);
    for (int32_t type : {3, 7, -1})
    {
        Solve solve(nullptr, false);
        InputLight light = DirectionalLight(1, 1, 1);
        light.m_Type = type;
        light.m_Position = {0.0f, 1.0f, 0.0f, 0.0f};
        light.m_Range = 100.0f;
        solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, light, 1, 0, 0, 1);
        solve.Steps(2);
        EXPECT_EQ(solve.Output(solve.floor), dark.Output(dark.floor)) << "type " << type;
        EXPECT_EQ(solve.Output(solve.wall), dark.Output(dark.wall)) << "type " << type;
    }
    // Beside a directional light (solved first) it adds nothing either.
    Solve directional(nullptr, false);
    directional.manager->EnqueueUpdateLight(Geo::GeoGuid{6, 6}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    directional.Steps(2);
    for (int32_t type : {3, 7, -1})
    {
        Solve solve(nullptr, false);
        solve.manager->EnqueueUpdateLight(Geo::GeoGuid{6, 6}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
        InputLight light = DirectionalLight(1, 1, 1);
        light.m_Type = type;
        solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, light, 1, 0, 0, 1);
        solve.Steps(2);
        EXPECT_EQ(solve.Output(solve.floor), directional.Output(directional.floor)) << "type " << type;
        EXPECT_EQ(solve.Output(solve.wall), directional.Output(directional.wall)) << "type " << type;
    }
}

TEST(EnlightenSolver, BounceFollowsTheLightColourOnTheNextSolve)
{
    Solve solve(nullptr, true);
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    solve.Steps(4);
    float nearWall[3], farWall[3];
    solve.Texel(solve.floor, kMidX, kNearY, nearWall);
    solve.Texel(solve.floor, kMidX, kFarY, farWall);
    // The red wall's bounce reddens the floor next to it, more than far away.
    EXPECT_GT(nearWall[0], 0.05f);
    EXPECT_GT(nearWall[0], 2.0f * nearWall[1]);
    EXPECT_GT(nearWall[0], farWall[0]);
    // Every floor point sees the wall: no texel of a row is left dark, its
    // first texels included.
    const int width = solve.floor->GetRadSystemCore()->m_OutputWidth;
    for (int y : {0, kFarY, kNearY})
    {
        float first[3], next[3];
        solve.Texel(solve.floor, 0, y, first);
        solve.Texel(solve.floor, width / 2, y, next);
        EXPECT_GT(first[0], 0.25f * next[0]) << "row " << y;
    }
    float wallTexel[3];
    solve.Texel(solve.wall, kMidX, 2, wallTexel);
    // The white floor's bounce reaches the wall nearly white (a little red
    // from the wall's own light that the floor sends back).
    EXPECT_GT(wallTexel[1], 0.05f);
    EXPECT_GT(wallTexel[1], 0.6f * wallTexel[0]);

    // The light turns green under a new GUID: the next step already shows it.
    solve.manager->EnqueueRemoveLight(Geo::GeoGuid{7, 7});
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{8, 8}, DirectionalLight(0, 1, 0), 1, 0, 0, 1);
    solve.Steps(1);
    float greenWall[3];
    solve.Texel(solve.wall, kMidX, 2, greenWall);
    EXPECT_GT(greenWall[1], 2.0f * greenWall[0]);
    float greenNear[3];
    solve.Texel(solve.floor, kMidX, kNearY, greenNear);
    EXPECT_LT(greenNear[0], nearWall[0] * 0.5f);
    solve.Steps(3);
    solve.Texel(solve.floor, kMidX, kNearY, greenNear);
    EXPECT_GT(greenNear[1], greenNear[0]);
    solve.Texel(solve.wall, kMidX, 2, greenWall);
    EXPECT_GT(greenWall[1], 5.0f * greenWall[0]);
}

// A point's input lighting is its direct light plus its bounce in each
// channel, with 1 in the fourth; under a white light the direct part is
// grey, while the red wall's bounce is not.
TEST(EnlightenSolver, EachPointsInputLightingIsItsDirectLightPlusItsBounce)
{
    Solve solve(nullptr, false);
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    solve.Steps(4);
    const CpuSystemState& s = *solve.floor->GetSolverState();
    ASSERT_GT(s.m_NumPoints, 1);
    float most = 0.0f, direct = 0.0f;
    for (int32_t i = 0; i < s.m_NumPoints; ++i)
    {
        const float* lit = &s.m_InputLighting[size_t(i) * 4];
        const float* bounce = &s.m_Bounce[size_t(i) * 3];
        for (int c = 1; c < 3; ++c)
            EXPECT_NEAR(lit[c] - bounce[c], lit[0] - bounce[0], 1e-5f) << "point " << i << " channel " << c;
        EXPECT_EQ(lit[3], 1.0f) << "point " << i;
        most = std::max(most, bounce[0] - bounce[1]);
        direct = std::max(direct, lit[0] - bounce[0]);
    }
    EXPECT_GT(most, 0.01f) << "the red wall bounces more red than green";
    EXPECT_NEAR(direct, 0.7071f, 0.05f) << "the light falls at 45 degrees onto the floor";
}

TEST(EnlightenSolver, BouncesAddUpOverStepsAndAlbedoScalesThem)
{
    Solve solve(nullptr, false);
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    solve.Steps(1);
    // The first step shows the first bounce; each later one adds a bounce.
    float first[3];
    solve.Texel(solve.floor, kMidX, kNearY, first);
    EXPECT_GT(first[0], 0.0f);
    solve.Steps(1);
    float second[3];
    solve.Texel(solve.floor, kMidX, kNearY, second);
    solve.Steps(3);
    float later[3];
    solve.Texel(solve.floor, kMidX, kNearY, later);
    EXPECT_GT(second[0], first[0]);
    EXPECT_GE(later[0], second[0]);

    // A black wall bounces nothing onto the floor.
    std::vector<uint8_t> black = SolidAlbedo(solve.wall->GetRadSystemCore(), 0, 0, 0);
    std::vector<uint8_t> blackFloor = SolidAlbedo(solve.floor->GetRadSystemCore(), 0, 0, 0);
    solve.manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                             SystemAlbedoData{0, black.data(), nullptr, 97.0f});
    solve.manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                             SystemAlbedoData{0, blackFloor.data(), nullptr, 97.0f});
    solve.Steps(2);
    float none[3];
    solve.Texel(solve.floor, kMidX, kNearY, none);
    EXPECT_EQ(none[0], 0.0f);
}

// Each input point takes the albedo and the emission (RGBM in the range
// sent) of its own albedo texel. With no light the light leaving a point is
// its emission, which alone lights what sees it; albedo data sent without
// emission leaves every point dark.
TEST(EnlightenSolver, EachPointTakesTheAlbedoAndEmissionOfItsOwnTexel)
{
    Solve solve(nullptr, false);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetTextureAlbedoSize(solve.wall->GetRadSystemCore(), w, h));
    ASSERT_GT(w, 1);
    ASSERT_GT(h, 1);
    constexpr float kRange = 97.0f;
    // A different albedo byte and emission in each texel, x and y apart.
    auto albedoOf = [](int32_t x, int32_t y, int c) { return uint8_t(c == 0 ? 3 + 20 * x : c == 1 ? 5 + 20 * y : 7 + 9 * (x + y)); };
    auto emissionOf = [](int32_t x, int32_t y, int c) { return c == 0 ? 1.0f + float(x) : c == 1 ? 0.5f + 0.5f * float(y) : 0.25f; };
    std::vector<uint8_t> albedo(size_t(w) * size_t(h) * 4), emissive(albedo.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                albedo[at + size_t(c)] = albedoOf(x, y, c);
            albedo[at + 3] = 255;
            const uint32_t packed = EncodeRgbm(emissionOf(x, y, 0), emissionOf(x, y, 1), emissionOf(x, y, 2), kRange);
            std::memcpy(&emissive[at], &packed, 4);
        }
    solve.manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                             SystemAlbedoData{0, albedo.data(), emissive.data(), kRange});
    solve.Steps(1);
    const CpuSystemState& s = *solve.wall->GetSolverState();
    const InputWorkspace* points = solve.wall->GetInputWorkspace();
    ASSERT_EQ(s.m_NumPoints, w * h);
    // 8-bit RGBM keeps a channel within half a step of 22 / 255 x range / 255
    // at these peaks (at most 8); neighbouring texels differ by 0.5.
    const float step = 0.05f;
    for (int32_t i = 0; i < s.m_NumPoints; ++i)
    {
        InputWorkspaceDebugPoint p;
        ASSERT_TRUE(GetInputWorkspaceDebugPoint(points, &p, i));
        for (int c = 0; c < 3; ++c)
        {
            const size_t at = size_t(i) * 3 + size_t(c);
            EXPECT_FLOAT_EQ(s.m_Albedo[at], float(albedoOf(p.m_AlbedoTexelX, p.m_AlbedoTexelY, c)) / 255.0f)
                << "point " << i << " channel " << c;
            EXPECT_NEAR(s.m_Emission[at], emissionOf(p.m_AlbedoTexelX, p.m_AlbedoTexelY, c), step)
                << "point " << i << " channel " << c;
            EXPECT_FLOAT_EQ(s.m_Exitance[at], s.m_Emission[at]) << "point " << i << " channel " << c;
        }
    }
    // The glowing wall lights the white floor, more red than green.
    float nearWall[3];
    solve.Texel(solve.floor, kMidX, kNearY, nearWall);
    EXPECT_GT(nearWall[0], 0.05f);
    EXPECT_GT(nearWall[0], nearWall[1]);

    solve.manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                             SystemAlbedoData{0, albedo.data(), nullptr, kRange});
    solve.Steps(1);
    EXPECT_EQ(s.m_Emission, std::vector<float>(s.m_Emission.size(), 0.0f));
}

// A uniform environment of radiance L gives every point an irradiance of L
// in each channel, whatever its normal, times the fraction of its sky that
// is open.
TEST(EnlightenSolver, AUniformEnvironmentLightsEachPointByItsOpenSky)
{
    Solve solve(nullptr, false);
    solve.manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetEnvironmentGuid, kEnvironmentId);
    solve.manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetEnvironmentGuid, kEnvironmentId);
    const float radiance[3] = {0.2f, 0.5f, 0.8f};
    const int r = 4;
    std::vector<float> cube(size_t(6 * r * r * 4), 1.0f);
    for (size_t i = 0; i < cube.size(); i += 4)
        std::copy(radiance, radiance + 3, &cube[i]);
    solve.manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, r, cube.data()});
    solve.Steps(1);
    for (const PrecomputedSystem& system : solve.scene.systems)
    {
        const BaseSystem* solved = system.m_Core->m_SystemId == kFloorId ? solve.floor : solve.wall;
        const CpuSystemState& s = *solved->GetSolverState();
        for (int32_t i = 0; i < s.m_NumPoints; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(s.m_Environment[size_t(i) * 3 + size_t(c)],
                            radiance[c] * system.m_Visibility->m_SkyVisibility[i], 1e-4f)
                    << "point " << i << " channel " << c;
    }
}

TEST(EnlightenSolver, EnvironmentLightsTheOutputsAndProbes)
{
    Solve solve(nullptr, false);
    solve.manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetEnvironmentGuid, kEnvironmentId);
    solve.manager->EnqueueSetProbeSetParameter(kProbesId, &BaseProbeSet::SetEnvironmentGuid, kEnvironmentId);
    // Blue sky (+Y face), black elsewhere.
    const int r = 8;
    std::vector<float> cube(size_t(6 * r * r * 4), 0.0f);
    for (int i = 0; i < r * r; ++i)
    {
        float* t = &cube[size_t(2 * r * r + i) * 4];
        t[2] = 1.0f;
        t[3] = 1.0f;
    }
    solve.manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, r, cube.data()});
    solve.Steps(1);
    float sky[3];
    solve.Texel(solve.floor, kMidX, kFarY, sky);
    EXPECT_GT(sky[2], 0.1f);
    EXPECT_EQ(sky[0], 0.0f);
    // Probe 1, away from the wall: blue L0 and light arriving from above
    // (the y coefficient of blue is positive).
    const float* probe = &solve.probeOutput[12];
    EXPECT_GT(probe[8], 0.05f);
    EXPECT_GT(probe[10], 0.0f);
    EXPECT_EQ(probe[0], 0.0f);

    // Without it only the faint bounce of the sky's light off the wall stays.
    const float before = sky[2];
    solve.manager->EnqueueRemoveEnvironment(kEnvironmentId);
    solve.Steps(1);
    solve.Texel(solve.floor, kMidX, kFarY, sky);
    EXPECT_LT(sky[2], 0.05f * before);
}

TEST(EnlightenSolver, ProbeNearTheRedWallGathersItsBounceFromThatSide)
{
    Solve solve(nullptr, false);
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    solve.Steps(3);
    const float* nearWall = &solve.probeOutput[0];
    // Red: (L0, x, y, z) at 0-3, green at 4-7; the wall lies towards +z.
    EXPECT_GT(nearWall[0], nearWall[4]);
    EXPECT_GT(nearWall[3], 0.0f);
    // Probe 1, away from the wall above the white floor: the floor's bounce
    // arrives from below (a negative y coefficient of green).
    const float* overFloor = &solve.probeOutput[12];
    EXPECT_GT(overFloor[4], 0.0f);
    EXPECT_LT(overFloor[6], 0.0f);
}

// Each patch a probe sees adds to its first-order terms the patch's
// direction at twice its constant term (the direction integral over 2 pi
// against the mean over 4 pi), so the three together are twice the first.
TEST(EnlightenPrecompute, AProbesDirectionalTermsFromAPatchAreTwiceItsConstantTerm)
{
    Scene scene;
    const RadProbeSetTransfer& t = *scene.probeSets[0]->m_Transfer;
    ASSERT_GT(t.m_NumTransfers, 0);
    bool sideways = false;
    for (int32_t i = 0; i < t.m_NumTransfers; ++i)
    {
        const float* sh = t.m_Transfers[i].m_Sh;
        ASSERT_GT(sh[0], 0.0f) << "transfer " << i;
        const float length = std::sqrt(sh[1] * sh[1] + sh[2] * sh[2] + sh[3] * sh[3]);
        EXPECT_NEAR(length, 2.0f * sh[0], 1e-4f * sh[0]) << "transfer " << i;
        sideways = sideways || (std::fabs(sh[1]) > 0.5f * sh[0] && std::fabs(sh[3]) > 0.5f * sh[0]);
    }
    EXPECT_TRUE(sideways) << "some patch lies off every axis";
}

// A solver never sent worker properties solves as one sent the kit's
// documented defaults.
// The kit tells objects apart by the whole GUID: lights whose GUIDs share
// one word are two lights whose light adds up, removing one leaves the
// other, and updating one GUID replaces its light.
TEST(EnlightenSolver, LightsWhoseGuidsShareAWordAreTwoLights)
{
    const struct
    {
        const char* what;
        std::vector<Geo::GeoGuid> added;
        std::vector<Geo::GeoGuid> removed;
        float lights;
    } cases[] = {
        {"the first word shared", {{7, 1}, {7, 2}}, {}, 2.0f},
        {"the second word shared", {{7, 1}, {8, 1}}, {}, 2.0f},
        {"one of two removed", {{7, 1}, {7, 2}}, {{7, 2}}, 1.0f},
        {"the other removed", {{7, 1}, {7, 2}}, {{7, 1}}, 1.0f},
        {"one GUID updated twice", {{7, 1}, {7, 1}}, {}, 1.0f},
    };
    for (const auto& c : cases)
    {
        Solve solve(nullptr, false);
        for (const Geo::GeoGuid& id : c.added)
            solve.manager->EnqueueUpdateLight(id, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
        for (const Geo::GeoGuid& id : c.removed)
            solve.manager->EnqueueRemoveLight(id);
        solve.Steps(1);
        const CpuSystemState& s = *solve.floor->GetSolverState();
        // Each light falls at 45 degrees onto the floor.
        EXPECT_NEAR(s.m_InputLighting[0] - s.m_Bounce[0], c.lights * 0.70710678f, 1e-4f) << c.what;
    }
}

// The kit's values and defaults the engine relies on: light types 0 spot,
// 1 point and 2 directional; the worker properties 1, 1, 0.9, 0.75, 1,
// 0.0625, 1 and flags 0, 0, 1, 1, 1, 0; the manager's output formats the
// RGBM value 6, byte order 1, solve type 1, 4 probe coefficients and no
// affinity; the irradiance output's RGBM range 5, over which the host's
// debug view decodes it.
TEST(EnlightenSolver, TheKitsValuesAndDefaultsAreTheOnesTheEngineUses)
{
    EXPECT_EQ(kRgbmOutputRange, 5.0f);
    EXPECT_EQ(kInputLightSpot, 0);
    EXPECT_EQ(kInputLightPoint, 1);
    EXPECT_EQ(kInputLightDirectional, 2);
    const UpdateManagerWorkerProperties w;
    EXPECT_EQ(w.m_UpdateLimit, 1);
    const struct
    {
        const char* what;
        float value, expected;
    } floats[] = {{"indirect output scale", w.m_IndirectOutputScale, 1.0f},
                  {"bounce scale", w.m_BounceScale, 0.9f},
                  {"first kit value", w.m_Reserved0, 0.75f},
                  {"temporal coherence threshold", w.m_TemporalCoherenceThreshold, 1.0f},
                  {"second kit value", w.m_Reserved1, 0.0625f},
                  {"third kit value", w.m_Reserved2, 1.0f}};
    for (const auto& f : floats)
        EXPECT_EQ(f.value, f.expected) << f.what;
    EXPECT_EQ(std::vector<uint8_t>(w.m_Flags, w.m_Flags + 6), (std::vector<uint8_t>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(kOutputFormatRgbm8, 6);
    const UpdateManagerProperties m;
    EXPECT_EQ(m.m_IrradianceOutputFormat, 6);
    EXPECT_EQ(m.m_CubemapOutputFormat, 6);
    EXPECT_EQ(m.m_OutputFormatByteOrder, 1);
    EXPECT_EQ(m.m_SolveType, 1);
    EXPECT_EQ(m.m_ProbeCoefficients, 4);
    EXPECT_EQ(m.m_WorkerThreadAffinity, -1);
}

TEST(EnlightenSolver, TheDefaultWorkerPropertiesAreTheKitsDocumentedOnes)
{
    Solve implicit(nullptr, false);
    Solve sent(nullptr, false);
    UpdateManagerWorkerProperties p;
    p.m_UpdateLimit = 1;
    p.m_IndirectOutputScale = 1.0f;
    p.m_BounceScale = 0.9f;
    p.m_Reserved0 = 0.75f;
    p.m_TemporalCoherenceThreshold = 1.0f;
    p.m_Reserved1 = 0.0625f;
    p.m_Reserved2 = 1.0f;
    const uint8_t flags[6] = {0, 0, 1, 1, 1, 0};
    std::memcpy(p.m_Flags, flags, 6);
    sent.manager->SetWorkerProperties(p);
    for (Solve* s : {&implicit, &sent})
    {
        s->manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 0.8f, 0.6f), 1, 0, 0, 1);
        s->Steps(4);
    }
    ExpectTheSameOutputs(implicit, sent);
}

TEST(EnlightenSolver, ThreadedAndSingleThreadedSolvesWriteTheSameBytes)
{
    TestThreadGroup* group = new TestThreadGroup(3);
    Solve threaded(group, true);
    Solve single(nullptr, false);
    for (Solve* s : {&threaded, &single})
    {
        s->manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 0.8f, 0.6f), 1, 0, 0, 1);
        s->Steps(5);
    }
    ExpectTheSameOutputs(threaded, single);
    EXPECT_GT(group->m_Batches.load(), 0);
    EXPECT_EQ(group->m_Created.load(), 1);
    threaded.manager->StopWorker();
    EXPECT_EQ(group->m_Destroyed.load(), 1);
}

namespace
{
// A system built by hand: point 0 at the origin sees a red point at +x over
// form factor 0.75 and a cyan one at -x over 0.125 (their albedo texels);
// all face up under white light straight from above, and light bounces
// unscaled. Output texel (0, 0) shows point 0; the other texels show none.
// A probe sees the red point and a point of a system the manager does not
// hold (the last of five others it depends on).
struct HandBuiltSystem
{
    static constexpr Geo::GeoGuid kId{5, 55};
    RadSystemCore* core = CreateRadSystemCore(kId, 4, 4, 3, 1, 2);
    InputWorkspace* workspace = CreateInputWorkspace(kId, 3);
    RadProbeSetCore* probeCore = CreateRadProbeSetCore(kProbesId, 1, 6, 2);
    std::vector<float> probeOutput = std::vector<float>(12, -1.0f);
    IUpdateManager* manager = nullptr;
    BaseSystem* system = nullptr;
    std::vector<uint8_t> albedo = {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 255};

    HandBuiltSystem()
    {
        EXPECT_TRUE(core && workspace);
        core->m_Flags = kRadSystemHasDirectionalOutput;
        RadSystemTransfer& t = *core->m_Transfer;
        const int32_t starts[4] = {0, 2, 2, 2};
        std::copy(starts, starts + 4, t.m_TransferStart);
        t.m_Transfers[0] = {0, 1, 0.75f};
        t.m_Transfers[1] = {0, 2, 0.125f};
        t.m_Output[0].m_Points[0] = 0;
        t.m_Output[0].m_Weights[0] = 1.0f;
        const float x[3] = {0, 1, -1};
        const int32_t texelX[3] = {0, 1, 0}, texelY[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i)
            workspace->m_Points[i] = {{x[i], 0, 0}, {0, 1, 0}, 1.0f, texelX[i], texelY[i]};
        EXPECT_TRUE(probeCore);
        RadProbeSetTransfer& probe = *probeCore->m_Transfer;
        probe.m_Dependencies[0] = kId;
        for (int32_t d = 1; d < 6; ++d)
            probe.m_Dependencies[d] = Geo::GeoGuid{9, uint64_t(d)};
        probe.m_TransferStart[0] = 0;
        probe.m_TransferStart[1] = 2;
        probe.m_Transfers[0] = {0, 1, {0.5f, 0.25f, -0.125f, 0.0625f}};
        probe.m_Transfers[1] = {5, 0, {1.0f, 1.0f, 1.0f, 1.0f}};
        probe.m_EnvironmentVisibility[0] = 0.0f;
        manager = CpuUpdateManager::Create(UpdateManagerProperties());
        system = manager->AllocateSystem(core, workspace, nullptr, 1);
        EXPECT_TRUE(system && manager->EnqueueAddSystem(system));
        BaseProbeSet* probes = manager->AllocateProbeSet(probeCore, nullptr, 0, 4, probeOutput.data());
        EXPECT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
        UpdateManagerWorkerProperties properties;
        properties.m_BounceScale = 1.0f;
        manager->SetWorkerProperties(properties);
        manager->EnqueueSetSystemParameter(kId, &BaseSystem::SetAlbedoData,
                                           SystemAlbedoData{0, albedo.data(), nullptr, 97.0f});
        InputLight light = DirectionalLight(1, 1, 1);
        light.m_Direction = {0.0f, -1.0f, 0.0f, 0.0f};
        manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, light, 1, 0, 0, 1);
        manager->Update();
        manager->FlushCommands();
    }
    ~HandBuiltSystem()
    {
        manager->Release();
        DeleteInputWorkspace(workspace);
        DeleteRadSystemCore(core);
        DeleteRadProbeSetCore(probeCore);
    }
    std::array<uint8_t, 4> Texel(int32_t output, int32_t x, int32_t y) const
    {
        auto* cpu = static_cast<CpuSystem*>(system);
        const uint8_t* p = static_cast<const uint8_t*>(cpu->GetOutputPointer(output)) +
                           y * cpu->GetOutputRowBytes(output) + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};
} // namespace

// A point's bounce is the light leaving each point it sees times their form
// factor, in each channel; its output texel shows that, and its directional
// texel the direction the bounce comes from (x, y, z mapped to 0-255) and
// how directional it is (|sum of directions by weight| / sum of weights),
// each rounded to the nearest byte. A texel that shows no point is black
// and points nowhere.
TEST(EnlightenSolver, AnOutputTexelShowsItsBounceOverTheFormFactorsAndWhereItComesFrom)
{
    HandBuiltSystem s;
    const CpuSystemState& state = *s.system->GetSolverState();
    const float bounce[3] = {0.75f, 0.125f, 0.125f};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_FLOAT_EQ(state.m_Bounce[size_t(c)], bounce[c]) << "channel " << c;
        EXPECT_FLOAT_EQ(state.m_InputLighting[size_t(c)], 1.0f + bounce[c]) << "channel " << c;
    }
    uint32_t packed;
    const std::array<uint8_t, 4> shown = s.Texel(0, 0, 0);
    std::memcpy(&packed, shown.data(), 4);
    float rgb[3];
    DecodeRgbm(packed, kRgbmOutputRange, rgb);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[c], bounce[c], 0.01f) << "channel " << c;
    // Weights (the light arriving in all channels) 0.75 from +x and 0.25
    // from -x: direction +x, directionality 0.5 / 1 = 127.5 / 255, which
    // rounds to 128.
    EXPECT_EQ(s.Texel(1, 0, 0), (std::array<uint8_t, 4>{255, 128, 128, 128}));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            if (x || y)
            {
                EXPECT_EQ(s.Texel(0, x, y), (std::array<uint8_t, 4>{0, 0, 0, 0})) << x << "," << y;
                EXPECT_EQ(s.Texel(1, x, y), (std::array<uint8_t, 4>{128, 128, 128, 0})) << x << "," << y;
            }
}

// A probe gathers each channel from that channel of the light leaving the
// points it sees, by its transfer's terms; a point of a system the manager
// does not hold adds nothing. From a red point, green and blue stay 0.
TEST(EnlightenSolver, AProbeGathersEachChannelOnlyFromThatChannelOfWhatItSees)
{
    HandBuiltSystem s;
    EXPECT_EQ(s.probeOutput, (std::vector<float>{0.5f, 0.25f, -0.125f, 0.0625f, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A probe set writes 12 floats (48 bytes) per probe into the host's output
// and nothing past them.
TEST(EnlightenSolver, AProbeSetWritesTwelveFloatsPerProbeAndNothingPast)
{
    Scene scene;
    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    const PrecomputedSystem& f = scene.systems[0];
    BaseSystem* floor = manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, f.m_Visibility, 1);
    ASSERT_TRUE(floor && manager->EnqueueAddSystem(floor));
    std::vector<uint8_t> albedo = SolidAlbedo(f.m_Core, 255, 255, 255);
    manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, albedo.data(), nullptr, 97.0f});
    const size_t used = size_t(scene.probeSets[0]->m_NumProbes) * 12;
    std::vector<float> output(used + 8, -7.0f);
    BaseProbeSet* probes = manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 4, output.data());
    ASSERT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
    manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    manager->Update();
    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(std::count(output.begin(), output.begin() + std::ptrdiff_t(used), -7.0f), 0) << "every float written";
    EXPECT_EQ(std::vector<float>(output.begin() + std::ptrdiff_t(used), output.end()), std::vector<float>(8, -7.0f));
    manager->Release();
}

// The kit's task step runs one item and answers whether more remain: the
// step that runs the last item answers no, and a later one runs nothing.
TEST(EnlightenSolver, ATaskStepRunsOneItemAndAnswersWhetherMoreRemain)
{
    std::vector<int> ran(3, 0);
    auto run = [](void* context, int32_t item) { ++(*static_cast<std::vector<int>*>(context))[size_t(item)]; };
    TaskProcessor three(run, &ran, 3);
    EXPECT_TRUE(ExecuteTaskStep(&three, 0));
    EXPECT_TRUE(ExecuteTaskStep(&three, 1));
    EXPECT_FALSE(ExecuteTaskStep(&three, 0)) << "the last item";
    EXPECT_FALSE(ExecuteTaskStep(&three, 1)) << "past the last item";
    EXPECT_EQ(ran, (std::vector<int>{1, 1, 1}));
    TaskProcessor none(run, &ran, 0);
    EXPECT_FALSE(ExecuteTaskStep(&none, 0));
    EXPECT_FALSE(ExecuteTaskStep(nullptr, 0));
    EXPECT_EQ(ran, (std::vector<int>{1, 1, 1}));
}

namespace
{
// Threads that stop at once, as when the host's limiter stops them before
// they took any work.
class StoppedThreadGroup final : public IThreadGroup
{
public:
    void Release() override { delete this; }
    void CreateThreads() override {}
    void DestroyThreads() override {}
    int32_t GetNumThreads() const override { return 2; }
    void RunTasks(ThreadGroupTask*, const char*) override {}

private:
    ~StoppedThreadGroup() override = default;
};
} // namespace

// The thread group is woken only for work: a step with nothing to solve
// runs no batch on it. Work its threads leave undone (stopped early) the
// kit finishes itself, so the step's outputs are all there.
TEST(EnlightenSolver, ThreadsAreWokenOnlyForWorkAndWhatTheyLeaveIsStillSolved)
{
    auto* group = new TestThreadGroup(2);
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    IUpdateManager* empty = CpuUpdateManager::Create(properties);
    empty->Update();
    empty->Update();
    empty->FlushCommands();
    EXPECT_EQ(group->m_Batches.load(), 0);
    empty->Release();

    Solve alone(nullptr, false);
    Solve stopped(new StoppedThreadGroup(), false);
    for (Solve* solve : {&alone, &stopped})
    {
        solve->manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
        solve->Steps(2);
    }
    ExpectTheSameOutputs(stopped, alone);
    EXPECT_NE(alone.probeOutput[0], -1.0f) << "the probes were solved";
}

namespace
{
// Systems that count their commits and the outputs flagged at each.
struct Recording final : CpuSystem
{
    int commits = 0;
    int updatedZero = 0;
    int updatedOne = 0;
    void CommitOutputs() override
    {
        ++commits;
        updatedZero += IsOutputUpdated(0) ? 1 : 0;
        updatedOne += IsOutputUpdated(1) ? 1 : 0;
        SetOutputUpdated(0, false);
        SetOutputUpdated(1, false);
    }
};
struct RecordingManager final : CpuUpdateManager
{
    explicit RecordingManager(const UpdateManagerProperties& p) : CpuUpdateManager(p) {}
    CpuSystem* CreateSystem() override
    {
        void* block = GEO_ALIGNED_MALLOC(sizeof(Recording), alignof(Recording), "test system");
        last = new (block) Recording();
        return last;
    }
    Recording* last = nullptr;
};
using Manager = RecordingManager;
} // namespace

// A system the host made that the kit has not allocated has no solver state
// to take albedo into: the data are ignored.
TEST(EnlightenSolver, ASystemTheKitHasNotAllocatedIgnoresAlbedoData)
{
    Recording loose;
    const std::vector<uint8_t> albedo(64 * 64 * 4, 200);
    loose.SetAlbedoData(SystemAlbedoData{0, albedo.data(), albedo.data(), 97.0f});
    EXPECT_EQ(loose.GetSolverState(), nullptr);
}

TEST(EnlightenSolver, OutputsAreFlaggedOnlyWhenTheyChange)
{
    Scene scene;
    void* block = GEO_ALIGNED_MALLOC(sizeof(Manager), alignof(Manager), "test manager");
    Manager* manager = new (block) Manager(UpdateManagerProperties());
    const PrecomputedSystem& f = scene.systems[0];
    BaseSystem* floor = manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, f.m_Visibility, 1);
    ASSERT_EQ(floor, manager->last);
    ASSERT_TRUE(manager->EnqueueAddSystem(floor));
    std::vector<uint8_t> albedo = SolidAlbedo(f.m_Core, 200, 200, 200);
    manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, albedo.data(), nullptr, 97.0f});
    manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetEnvironmentGuid, kEnvironmentId);
    std::vector<float> cube(6 * 4 * 4 * 4, 0.5f);
    manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, 4, cube.data()});
    manager->Update();
    manager->Update();
    manager->Update();
    Recording* system = manager->last;
    EXPECT_EQ(system->commits, 3);
    // Only the floor alone: nothing bounces onto a plane, so after the
    // environment's first step nothing changes.
    EXPECT_EQ(system->updatedZero, 1);
    manager->EnqueueInvalidateAll();
    manager->Update();
    EXPECT_EQ(system->updatedZero, 2);
    EXPECT_EQ(system->commits, 4);
    // Counter 1: a system is solved every second step.
    manager->EnqueueSetUpdateCounters(1);
    for (int i = 0; i < 4; ++i)
        manager->Update();
    EXPECT_EQ(system->commits, 6);
    manager->EnqueueSetUpdateCounters(-1);
    manager->Update();
    EXPECT_EQ(system->commits, 7);
    // Counter n: once every n + 1 steps, so 0 is every step.
    for (const int32_t counter : {0, 2, 3})
    {
        manager->EnqueueSetUpdateCounters(counter);
        const int before = system->commits;
        for (int i = 0; i < 12; ++i)
            manager->Update();
        EXPECT_EQ(system->commits - before, 12 / (counter + 1)) << "counter " << counter;
    }
    // A new environment solves every system at the next step, in phase or not.
    int lastCommits = system->commits;
    do
    {
        lastCommits = system->commits;
        manager->Update();
    } while (system->commits == lastCommits);
    lastCommits = system->commits; // the next three steps are out of phase
    manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, 4, cube.data()});
    manager->Update();
    EXPECT_EQ(system->commits, lastCommits + 1);
    manager->Release();
}

namespace
{
// Outputs in the host's own images, each row kPad bytes wider than its
// texels, the padding holding a marker.
struct PitchedSystem final : CpuSystem
{
    static constexpr int32_t kPad = 12;
    std::vector<uint8_t> images[2];
    void* AllocateOutput(IGpuTextureAllocator*, int32_t index, int32_t) override
    {
        if (index < 0 || index > 1)
            return nullptr;
        const RadSystemCore* core = GetRadSystemCore();
        images[index].assign(size_t(core->m_OutputWidth * 4 + kPad) * size_t(core->m_OutputHeight), 0xEE);
        return images[index].data();
    }
    void* GetOutputPointer(int32_t index) const override
    {
        return index >= 0 && index < 2 && !images[index].empty() ? const_cast<uint8_t*>(images[index].data()) : nullptr;
    }
    int32_t GetOutputRowBytes(int32_t index) const override
    {
        return GetOutputPointer(index) ? GetRadSystemCore()->m_OutputWidth * 4 + kPad : 0;
    }
};
struct PitchedManager final : CpuUpdateManager
{
    explicit PitchedManager(const UpdateManagerProperties& p) : CpuUpdateManager(p) {}
    CpuSystem* CreateSystem() override
    {
        void* block = GEO_ALIGNED_MALLOC(sizeof(PitchedSystem), alignof(PitchedSystem), "test system");
        return new (block) PitchedSystem();
    }
};
} // namespace

// A system allocated without outputs is solved but has nothing written and
// no output flagged, the directional one included.
TEST(EnlightenSolver, ASystemWithoutOutputsHasNoneFlagged)
{
    Scene scene;
    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    const PrecomputedSystem& w = scene.systems[1];
    ASSERT_TRUE(w.m_Core->m_Flags & kRadSystemHasDirectionalOutput);
    BaseSystem* wall = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 0);
    ASSERT_TRUE(wall && manager->EnqueueAddSystem(wall));
    std::vector<uint8_t> albedo = SolidAlbedo(w.m_Core, 255, 255, 255);
    manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, albedo.data(), nullptr, 97.0f});
    manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    manager->Update();
    manager->Update();
    manager->FlushCommands();
    auto* cpu = static_cast<CpuSystem*>(wall);
    EXPECT_GT(wall->GetSolverState()->m_Exitance[0], 0.0f) << "solved";
    for (int32_t output : {0, 1})
    {
        EXPECT_EQ(cpu->GetOutputPointer(output), nullptr) << output;
        EXPECT_FALSE(cpu->IsOutputUpdated(output)) << output;
    }
    manager->Release();
}

// A host may keep a system's outputs in its own images (an atlas): the kit
// writes each row at the host's row pitch, the same texels as into its own
// outputs, and nothing between the rows.
TEST(EnlightenSolver, AHostsOutputImagesAreWrittenRowByRowAtTheirPitch)
{
    Solve plain(nullptr, false);
    plain.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    plain.Steps(3);

    Scene scene;
    void* block = GEO_ALIGNED_MALLOC(sizeof(PitchedManager), alignof(PitchedManager), "test manager");
    IUpdateManager* manager = new (block) PitchedManager(UpdateManagerProperties());
    std::vector<PitchedSystem*> systems;
    std::vector<std::vector<uint8_t>> albedo = {SolidAlbedo(scene.systems[0].m_Core, 255, 255, 255),
                                                SolidAlbedo(scene.systems[1].m_Core, 230, 40, 30)};
    for (size_t i = 0; i < 2; ++i)
    {
        const PrecomputedSystem& s = scene.systems[i];
        BaseSystem* system = manager->AllocateSystem(s.m_Core, s.m_InputWorkspace, s.m_Visibility, 1);
        ASSERT_TRUE(system && manager->EnqueueAddSystem(system));
        systems.push_back(static_cast<PitchedSystem*>(system));
        manager->EnqueueSetSystemParameter(s.m_Core->m_SystemId, &BaseSystem::SetAlbedoData,
                                           SystemAlbedoData{0, albedo[i].data(), nullptr, 97.0f});
    }
    manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    for (int i = 0; i < 3; ++i)
        manager->Update();
    manager->FlushCommands();
    const BaseSystem* expected[2] = {plain.floor, plain.wall};
    for (size_t i = 0; i < 2; ++i)
        for (int32_t output : {0, 1})
        {
            const auto* own = static_cast<const CpuSystem*>(expected[i]);
            const auto* theirs = static_cast<const uint8_t*>(own->GetOutputPointer(output));
            if (!theirs)
            {
                EXPECT_TRUE(systems[i]->images[output].empty()) << "system " << i << " output " << output;
                continue;
            }
            const RadSystemCore* core = expected[i]->GetRadSystemCore();
            const size_t row = size_t(core->m_OutputWidth) * 4, pitch = row + PitchedSystem::kPad;
            const std::vector<uint8_t>& image = systems[i]->images[output];
            ASSERT_EQ(image.size(), pitch * size_t(core->m_OutputHeight));
            for (int32_t y = 0; y < core->m_OutputHeight; ++y)
            {
                const uint8_t* at = image.data() + size_t(y) * pitch;
                EXPECT_TRUE(std::equal(at, at + row, theirs + size_t(y) * row))
                    << "system " << i << " output " << output << " row " << y;
                EXPECT_EQ(std::count(at + row, at + pitch, 0xEE), PitchedSystem::kPad)
                    << "system " << i << " output " << output << " row " << y;
            }
        }
    manager->Release();
}

TEST(EnlightenUpdateManager, CommandsRunInCallOrderOnTheWorkerAndFlushWaitsForThem)
{
    UpdateManagerProperties props;
    IUpdateManager* manager = MultithreadCpuUpdateManager::Create(props);
    ASSERT_TRUE(manager->IsWorkerThreaded());
    struct Record final : Command
    {
        Record(std::vector<int>& log, int n, std::thread::id& where) : m_Log(log), m_N(n), m_Where(where) {}
        void Execute(IUpdateManager&) override
        {
            m_Log.push_back(m_N);
            m_Where = std::this_thread::get_id();
        }
        std::vector<int>& m_Log;
        int m_N;
        std::thread::id& m_Where;
    };
    std::vector<int> log;
    std::thread::id where;
    for (int i = 0; i < 200; ++i)
    {
        manager->EnqueueCommand(std::make_unique<Record>(log, i, where));
        if (i % 50 == 0)
            manager->Update();
    }
    manager->FlushCommands();
    ASSERT_EQ(log.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(log[size_t(i)], i);
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(static_cast<BaseUpdateManager*>(manager)->GetCompletedSteps(), 4u);

    // After StopWorker commands run at once on the caller.
    manager->StopWorker();
    EXPECT_FALSE(manager->IsWorkerThreaded());
    manager->EnqueueCommand(std::make_unique<Record>(log, 999, where));
    EXPECT_EQ(log.back(), 999);
    EXPECT_EQ(where, std::this_thread::get_id());
    manager->Release();
}

TEST(EnlightenUpdateManager, IsBusyWhileTheUpdateLimitOfStepsIsPending)
{
    IUpdateManager* manager = MultithreadCpuUpdateManager::Create(UpdateManagerProperties());
    // The gate's state outlives the command, which the worker deletes as
    // soon as it ran.
    struct GateState
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    } state;
    struct Gate final : Command
    {
        explicit Gate(GateState& s) : m_State(s) {}
        void Execute(IUpdateManager&) override
        {
            std::unique_lock<std::mutex> lock(m_State.mutex);
            m_State.cv.wait(lock, [this] { return m_State.open; });
        }
        GateState& m_State;
    };
    UpdateManagerWorkerProperties props;
    props.m_UpdateLimit = 2;
    manager->SetWorkerProperties(props);
    manager->EnqueueCommand(std::make_unique<Gate>(state));
    EXPECT_FALSE(manager->IsBusy());
    manager->Update();
    EXPECT_FALSE(manager->IsBusy());
    manager->Update();
    EXPECT_TRUE(manager->IsBusy());
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.open = true;
    }
    state.cv.notify_all();
    manager->FlushCommands();
    EXPECT_FALSE(manager->IsBusy());
    manager->Release();
}

TEST(EnlightenUpdateManager, RefusesDataThatDoNotFitAndFreesEverythingItOwns)
{
    Geo::AnsiAllocator allocator;
    Geo::SetMemoryAllocator(&allocator);
    {
        Scene scene;
        const int64_t baseline = allocator.GetLiveBlockCount();
        IUpdateManager* manager = MultithreadCpuUpdateManager::Create(UpdateManagerProperties());
        const PrecomputedSystem& f = scene.systems[0];
        const PrecomputedSystem& w = scene.systems[1];
        // The wall's workspace with the floor's core, the wall's visibility
        // with the floor: refused.
        EXPECT_EQ(manager->AllocateSystem(f.m_Core, w.m_InputWorkspace, f.m_Visibility, 1), nullptr);
        // Never added: the caller's to release.
        BaseSystem* loose = manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, nullptr, 1);
        ASSERT_NE(loose, nullptr);
        loose->Release();
        EXPECT_EQ(manager->AllocateSystem(nullptr, f.m_InputWorkspace, nullptr, 1), nullptr);
        std::vector<float> out(24);
        EXPECT_EQ(manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 9, out.data()), nullptr);
        EXPECT_EQ(manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 4, nullptr), nullptr);
        EXPECT_FALSE(manager->EnqueueAddSystem(nullptr));
        EXPECT_FALSE(manager->EnqueueAddProbeSet(nullptr));
        BaseSystem* system = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 1);
        ASSERT_TRUE(manager->EnqueueAddSystem(system));
        EXPECT_FALSE(manager->EnqueueAddSystem(system));
        // A probe set is given once too: a second add would release the
        // one already held and keep it.
        std::vector<float> probeOut(size_t(scene.probeSets[0]->m_NumProbes) * 12);
        BaseProbeSet* probes = manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 4, probeOut.data());
        ASSERT_NE(probes, nullptr);
        ASSERT_TRUE(manager->EnqueueAddProbeSet(probes));
        EXPECT_FALSE(manager->EnqueueAddProbeSet(probes));
        manager->Update();
        // Another object under a GUID the manager holds takes its place; the
        // one it held is released.
        BaseSystem* twin = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 1);
        ASSERT_TRUE(manager->EnqueueAddSystem(twin));
        BaseProbeSet* twinProbes = manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 4, probeOut.data());
        ASSERT_TRUE(manager->EnqueueAddProbeSet(twinProbes));
        manager->FlushCommands();
        EXPECT_EQ(manager->FindSystem(kWallId), twin);
        EXPECT_EQ(manager->FindProbeSet(kProbesId), twinProbes);
        manager->EnqueueRemoveSystem(RemoveInfo{kWallId, 0});
        BaseSystem* again = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 1);
        ASSERT_TRUE(manager->EnqueueAddSystem(again));
        manager->FlushCommands();
        manager->Release();
        EXPECT_EQ(allocator.GetLiveBlockCount(), baseline);
    }
    Geo::SetMemoryAllocator(nullptr);
}

std::vector<uint8_t> Bytes(const Geo::MemoryStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// A block written and read back with some of its bytes changed.
template <typename Block>
Block* Reread(const std::vector<uint8_t>& bytes, const std::function<Block*(Geo::IGeoStream&)>& read)
{
    Geo::MemoryStream in(bytes.data(), bytes.size());
    return read(in);
}

TEST(EnlightenUpdateManager, RefusesAWorkspaceOrVisibilityThatDoesNotFitItsCore)
{
    Scene scene;
    const PrecomputedSystem& f = scene.systems[0];
    IUpdateManager* manager = MultithreadCpuUpdateManager::Create(UpdateManagerProperties());
    int32_t aw = 0, ah = 0;
    ASSERT_TRUE(GetTextureAlbedoSize(f.m_Core, aw, ah));
    const int32_t n = GetNumberOfPointsInInputWorkspace(f.m_InputWorkspace);
    ASSERT_GT(n, 1);

    // The last point's albedo texel (its last two fields) moved to the
    // albedo's edge and past it.
    Geo::MemoryStream iws;
    ASSERT_TRUE(WriteInputWorkspace(*f.m_InputWorkspace, iws));
    const std::vector<uint8_t> points = Bytes(iws);
    const size_t xAt = points.size() - 8, yAt = points.size() - 4;
    struct Case
    {
        int32_t x, y;
        bool fits;
    } cases[] = {{aw - 1, ah - 1, true}, {aw, 0, false}, {0, ah, false}, {aw, ah, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = points;
        PutI32(bytes, xAt, c.x);
        PutI32(bytes, yAt, c.y);
        InputWorkspace* moved = Reread<InputWorkspace>(bytes, [](Geo::IGeoStream& s) { return ReadInputWorkspace(s, 4); });
        ASSERT_NE(moved, nullptr) << c.x << "," << c.y;
        BaseSystem* system = manager->AllocateSystem(f.m_Core, moved, f.m_Visibility, 1);
        EXPECT_EQ(system != nullptr, c.fits) << "albedo texel " << c.x << "," << c.y << " of " << aw << "x" << ah;
        if (system)
            system->Release();
        DeleteInputWorkspace(moved);
    }

    // Visibility of one point fewer than the workspace: refused.
    Geo::MemoryStream vis;
    ASSERT_TRUE(WritePrecomputedVisibilityData(*f.m_Visibility, vis));
    std::vector<uint8_t> fewer = Bytes(vis);
    fewer.resize(fewer.size() - 4);
    PutI32(fewer, 0, 12 + 4 * (n - 1));
    PutI32(fewer, 12, n - 1);
    PrecomputedVisibilityData* shorter =
        Reread<PrecomputedVisibilityData>(fewer, [](Geo::IGeoStream& s) { return ReadPrecomputedVisibilityData(s); });
    ASSERT_NE(shorter, nullptr);
    EXPECT_EQ(manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, shorter, 1), nullptr);
    DeletePrecomputedVisibilityData(shorter);
    manager->Release();
}

TEST(EnlightenAllocator, CountsTheBlocksItHandsOutAndTakesBack)
{
    Geo::AnsiAllocator allocator;
    void* a = allocator.Allocate(24, 16, __FILE__, __LINE__, "a");
    void* b = allocator.Allocate(1, 8, __FILE__, __LINE__, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(allocator.GetLiveBlockCount(), 2);
    EXPECT_EQ(allocator.Allocate(0, 8, __FILE__, __LINE__, "none"), nullptr);
    allocator.Free(nullptr, __FILE__, __LINE__, "none");
    EXPECT_EQ(allocator.GetLiveBlockCount(), 2) << "freeing null frees nothing";
    allocator.Free(a, __FILE__, __LINE__, "a");
    allocator.Free(b, __FILE__, __LINE__, "b");
    EXPECT_EQ(allocator.GetLiveBlockCount(), 0);
    // Every block has at least the alignment asked for, wider ones too.
    for (size_t alignment : {size_t(8), size_t(16), size_t(64), size_t(256), size_t(4096)})
    {
        std::vector<void*> blocks;
        for (int i = 0; i < 8; ++i)
        {
            blocks.push_back(allocator.Allocate(40, alignment, __FILE__, __LINE__, "aligned"));
            ASSERT_NE(blocks.back(), nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % alignment, 0u) << alignment;
        }
        for (void* block : blocks)
            allocator.Free(block, __FILE__, __LINE__, "aligned");
    }
    EXPECT_EQ(allocator.GetLiveBlockCount(), 0);
}

// ---- Blocks -------------------------------------------------------------

struct Encoded
{
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<bool(Geo::IGeoStream&)> read;
};

std::vector<Encoded> EncodeAll(const Scene& scene)
{
    const PrecomputedSystem& w = scene.systems[1];
    std::vector<Encoded> out;
    Geo::MemoryStream iws, vis, taw, rsc, rpc;
    EXPECT_TRUE(WriteInputWorkspace(*w.m_InputWorkspace, iws));
    EXPECT_TRUE(WritePrecomputedVisibilityData(*w.m_Visibility, vis));
    EXPECT_TRUE(WriteTextureAlbedoWorkspaceMaterialData(*w.m_AlbedoWorkspace, taw));
    EXPECT_TRUE(WriteRadSystemCore(*w.m_Core, rsc));
    EXPECT_TRUE(WriteRadProbeSetCore(*scene.probeSets[0], rpc));
    out.push_back({"iws", Bytes(iws), [](Geo::IGeoStream& s) {
                       InputWorkspace* b = ReadInputWorkspace(s, 4);
                       DeleteInputWorkspace(b);
                       return b != nullptr;
                   }});
    out.push_back({"vis", Bytes(vis), [](Geo::IGeoStream& s) {
                       PrecomputedVisibilityData* b = ReadPrecomputedVisibilityData(s);
                       DeletePrecomputedVisibilityData(b);
                       return b != nullptr;
                   }});
    out.push_back({"taw", Bytes(taw), [](Geo::IGeoStream& s) {
                       TextureAlbedoWorkspaceMaterialData* b = ReadTextureAlbedoWorkspaceMaterialData(s, 1);
                       DeleteTextureAlbedoWorkspaceMaterialData(b);
                       return b != nullptr;
                   }});
    out.push_back({"rsc", Bytes(rsc), [](Geo::IGeoStream& s) {
                       RadSystemCore* b = ReadRadSystemCore(s, 0);
                       DeleteRadSystemCore(b);
                       return b != nullptr;
                   }});
    out.push_back({"rpc", Bytes(rpc), [](Geo::IGeoStream& s) {
                       RadProbeSetCore* b = ReadRadProbeSetCore(s, 0xffffffffu);
                       DeleteRadProbeSetCore(b);
                       return b != nullptr;
                   }});
    return out;
}

// Delivers every byte asked for, but reports itself failed from a given read
// on: the readers test the stream's ok flag after reading.
class FailingAfterStream final : public Geo::IGeoStream
{
public:
    FailingAfterStream(const std::vector<uint8_t>& bytes, int failFrom)
        : m_Inner(bytes.data(), bytes.size()), m_FailFrom(failFrom)
    {
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    size_t Read(void* buffer, size_t elementSize, size_t count) override
    {
        ++reads;
        return m_Inner.Read(buffer, elementSize, count);
    }
    uint64_t Tell() override { return m_Inner.Tell(); }
    bool Seek(uint64_t position) override { return m_Inner.Seek(position); }
    bool IsEof() override { return m_Inner.IsEof(); }
    bool IsOk() override { return reads < m_FailFrom && m_Inner.IsOk(); }
    int reads = 0;

private:
    Geo::MemoryStream m_Inner;
    int m_FailFrom;
};

TEST(EnlightenBlocks, AStreamThatReportsAFailureGivesNoBlockWhateverItDelivered)
{
    Scene scene;
    for (const Encoded& e : EncodeAll(scene))
    {
        SCOPED_TRACE(e.name);
        FailingAfterStream counting(e.bytes, INT32_MAX);
        ASSERT_TRUE(e.read(counting));
        ASSERT_GT(counting.reads, 0);
        for (int failFrom = 1; failFrom <= counting.reads; ++failFrom)
        {
            FailingAfterStream failing(e.bytes, failFrom);
            EXPECT_FALSE(e.read(failing)) << "failed from read " << failFrom << " of " << counting.reads;
        }
    }
}

// Reads short at its end without reporting a failure, as a file may: the
// readers count what each read delivered.
class QuietlyShortStream final : public Geo::IGeoStream
{
public:
    QuietlyShortStream(const uint8_t* bytes, size_t size) : m_Inner(bytes, size) {}
    size_t Write(const void*, size_t, size_t) override { return 0; }
    size_t Read(void* buffer, size_t elementSize, size_t count) override
    {
        return m_Inner.Read(buffer, elementSize, count);
    }
    uint64_t Tell() override { return m_Inner.Tell(); }
    bool Seek(uint64_t position) override { return m_Inner.Seek(position); }
    bool IsEof() override { return m_Inner.IsEof(); }
    bool IsOk() override { return true; }

private:
    Geo::MemoryStream m_Inner;
};

TEST(EnlightenBlocks, ReadWhatWasWrittenAndRefuseEveryShortenedCopy)
{
    Scene scene;
    for (const Encoded& e : EncodeAll(scene))
    {
        SCOPED_TRACE(e.name);
        Geo::MemoryStream whole(e.bytes.data(), e.bytes.size());
        EXPECT_TRUE(e.read(whole));
        for (size_t cut = 0; cut < e.bytes.size(); cut += (cut < 64 ? 1 : 97))
        {
            Geo::MemoryStream shortened(e.bytes.data(), cut);
            EXPECT_FALSE(e.read(shortened)) << "cut at " << cut;
            QuietlyShortStream quiet(e.bytes.data(), cut);
            EXPECT_FALSE(e.read(quiet)) << "cut at " << cut << ", the stream still ok";
        }
    }
    // A core read back writes the same bytes again.
    Geo::MemoryStream first;
    ASSERT_TRUE(WriteRadSystemCore(*scene.systems[0].m_Core, first));
    Geo::MemoryStream in(first.GetData(), first.GetSize());
    RadSystemCore* core = ReadRadSystemCore(in, 0);
    ASSERT_NE(core, nullptr);
    Geo::MemoryStream second;
    ASSERT_TRUE(WriteRadSystemCore(*core, second));
    EXPECT_EQ(Bytes(first), Bytes(second));
    DeleteRadSystemCore(core);
    // So does a probe set's.
    Geo::MemoryStream probesFirst;
    ASSERT_TRUE(WriteRadProbeSetCore(*scene.probeSets[0], probesFirst));
    Geo::MemoryStream probesIn(probesFirst.GetData(), probesFirst.GetSize());
    RadProbeSetCore* probes = ReadRadProbeSetCore(probesIn, 0xffffffffu);
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probesIn.Tell(), probesFirst.GetSize()) << "read to its end";
    Geo::MemoryStream probesSecond;
    ASSERT_TRUE(WriteRadProbeSetCore(*probes, probesSecond));
    EXPECT_EQ(Bytes(probesFirst), Bytes(probesSecond));
    DeleteRadProbeSetCore(probes);
}

// Every block the kit asks its allocator for, through a precompute, a
// solve and a read, has a power-of-two alignment of at least 8.
TEST(EnlightenAllocator, TheKitAsksOnlyForPowerOfTwoAlignments)
{
    int bad = 0;
    enlighten_test::WatchingAllocator allocator(
        [&bad](size_t, size_t alignment, const char*)
        {
            if (alignment < 8 || (alignment & (alignment - 1)) != 0)
                ++bad;
            return true;
        });
    Geo::SetMemoryAllocator(&allocator);
    {
        Solve solve(new TestThreadGroup(2), true);
        solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
        solve.Steps(2);
        for (const Encoded& e : EncodeAll(solve.scene))
        {
            Geo::MemoryStream in(e.bytes.data(), e.bytes.size());
            EXPECT_TRUE(e.read(in)) << e.name;
        }
        void* copy = nullptr;
        CopyInputLightingBuffer(*solve.manager, CopyInputLightingBufferInfo{kFloorId, &copy});
        ASSERT_NE(copy, nullptr);
        GEO_ALIGNED_FREE(copy, "inputBuffer");
    }
    Geo::SetMemoryAllocator(nullptr);
    EXPECT_EQ(bad, 0);
}

// A stream that takes its first `room` bytes and then refuses every write,
// as a full disk does.
class FillingStream final : public Geo::IGeoStream
{
public:
    explicit FillingStream(size_t room) : m_Room(room) {}
    size_t Write(const void*, size_t elementSize, size_t count) override
    {
        const size_t n = elementSize * count;
        if (n > m_Room - m_Used)
            return 0;
        m_Used += n;
        return count;
    }
    size_t Read(void*, size_t, size_t) override { return 0; }
    uint64_t Tell() override { return m_Used; }
    bool Seek(uint64_t) override { return false; }
    bool IsEof() override { return false; }
    bool IsOk() override { return true; }

private:
    size_t m_Room, m_Used = 0;
};

TEST(EnlightenBlocks, AWriteThatTheStreamRefusesFailsTheWholeBlock)
{
    Scene scene;
    const PrecomputedSystem& w = scene.systems[1];
    const std::pair<const char*, std::function<bool(Geo::IGeoStream&)>> writers[] = {
        {"iws", [&](Geo::IGeoStream& s) { return WriteInputWorkspace(*w.m_InputWorkspace, s); }},
        {"vis", [&](Geo::IGeoStream& s) { return WritePrecomputedVisibilityData(*w.m_Visibility, s); }},
        {"taw", [&](Geo::IGeoStream& s) { return WriteTextureAlbedoWorkspaceMaterialData(*w.m_AlbedoWorkspace, s); }},
        {"rsc", [&](Geo::IGeoStream& s) { return WriteRadSystemCore(*w.m_Core, s); }},
        {"rpc", [&](Geo::IGeoStream& s) { return WriteRadProbeSetCore(*scene.probeSets[0], s); }},
    };
    for (const auto& [name, write] : writers)
    {
        Geo::MemoryStream whole;
        ASSERT_TRUE(write(whole)) << name;
        const size_t size = whole.GetSize();
        FillingStream exact(size);
        EXPECT_TRUE(write(exact)) << name << ": room for every byte";
        for (size_t room = 0; room < size; room += (room < 64 ? 1 : 97))
        {
            FillingStream full(room);
            EXPECT_FALSE(write(full)) << name << " with room for " << room << " of " << size;
        }
    }
}


TEST(EnlightenBlocks, RefuseWrongTagsVersionsCountsAndIndices)
{
    Scene scene;
    std::vector<Encoded> all = EncodeAll(scene);
    auto find = [&](const char* name) -> Encoded& {
        for (Encoded& e : all)
            if (std::strcmp(e.name, name) == 0)
                return e;
        return all[0];
    };
    const int32_t points = GetNumberOfPointsInInputWorkspace(scene.systems[1].m_InputWorkspace);
    int32_t dependencies = 0;
    std::memcpy(&dependencies, find("rsc").bytes.data() + 40, 4);
    EXPECT_EQ(dependencies, 2);
    // rsc layout: tag 0, version 4, GUID 8, width 24, height 28, flags 32,
    // points 36, dependencies 40, transfers 44, then the dependency GUIDs.
    const size_t rscTransfers = 48 + 16 * size_t(dependencies) + 4 * (size_t(points) + 1);
    struct Damage
    {
        const char* block;
        size_t at;
        int32_t value;
    } damages[] = {
        {"iws", 0, 0x53574958},                   // tag
        {"iws", 4, 2},                            // version
        {"iws", 24, -1},                          // negative point count
        {"iws", 24, points + 1},                  // more points than stored
        {"iws", 28 + 28, -3},                     // negative albedo texel
        {"vis", 0, 5},                            // byte length
        {"vis", 12, 1 << 30},                     // count beyond the limit
        {"vis", 20, 0x7fc00000},                  // NaN visibility
        {"taw", 8, 5000},                         // width beyond the limit
        {"rsc", 24, 3},                           // odd output width
        {"rsc", 32, 8},                           // unknown flag
        {"rsc", 40, 0},                           // no dependency (itself)
        {"rsc", 8, 12345},                        // GUID not the first dependency
        {"rsc", 48 + 16 * 2, 5},                  // transfer starts not from 0
        {"rsc", rscTransfers, 9},                 // dependency out of range
        {"rsc", rscTransfers + 4, 1 << 18},       // point beyond the limit
        {"rsc", rscTransfers + 8, -1082130432},   // negative form factor (-1.0f)
        {"rpc", 24, 1 << 30},                     // probe count
        {"rpc", 24 + 8, -5},                      // transfer count
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(std::string(d.block) + " at " + std::to_string(d.at));
        Encoded& e = find(d.block);
        std::vector<uint8_t> bytes = e.bytes;
        ASSERT_LT(d.at + 4, bytes.size());
        PutI32(bytes, d.at, d.value);
        Geo::MemoryStream s(bytes.data(), bytes.size());
        EXPECT_FALSE(e.read(s));
    }
    // The edges of each range are still read.
    const Damage edges[] = {
        {"iws", 28 + 28, 0},                // albedo texel 0
        {"vis", 20, 0},                     // visibility 0.0f
        {"vis", 20, 0x3f800000},            // visibility 1.0f
        {"rsc", rscTransfers + 8, 0},       // form factor 0.0f
        {"rsc", rscTransfers + 4, 0},       // the first point
    };
    for (const Damage& d : edges)
    {
        SCOPED_TRACE(std::string(d.block) + " at " + std::to_string(d.at));
        Encoded& e = find(d.block);
        std::vector<uint8_t> bytes = e.bytes;
        PutI32(bytes, d.at, d.value);
        Geo::MemoryStream s(bytes.data(), bytes.size());
        EXPECT_TRUE(e.read(s));
    }
}

// A stored transfer names one of the system's own points (dependency 0) or a
// point of a listed dependency, with a finite factor of at least 0.
TEST(EnlightenBlocks, AStoredTransferMustNameAnExistingPointWithAFiniteFactor)
{
    const Geo::GeoGuid id{7, 7};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        int32_t dependency, point;
        float factor;
        bool read;
    } cases[] = {
        {"the system's last point", 0, 3, 0.5f, true},
        {"one past the system's points", 0, 4, 0.5f, false},
        {"a negative point", 0, -1, 0.5f, false},
        {"a dependency's point past this system's count", 1, 100, 0.5f, true},
        {"a point past the limit", 1, kMaxPoints, 0.5f, false},
        {"a dependency past the list", 2, 0, 0.5f, false},
        {"a negative dependency", -1, 0, 0.5f, false},
        {"a factor of 0", 0, 0, 0.0f, true},
        {"a negative factor", 0, 0, -0.25f, false},
        {"no number", 0, 0, nan, false},
    };
    for (const auto& c : cases)
    {
        RadSystemCore* core = CreateRadSystemCore(id, 2, 2, 4, 2, 1);
        ASSERT_NE(core, nullptr);
        RadSystemTransfer& t = *core->m_Transfer;
        t.m_Dependencies[1] = Geo::GeoGuid{8, 8};
        const int32_t starts[5] = {0, 1, 1, 1, 1};
        std::copy(starts, starts + 5, t.m_TransferStart);
        t.m_Transfers[0] = TransferEntry{c.dependency, c.point, c.factor};
        for (int i = 0; i < 4; ++i)
            for (float& w : t.m_Output[i].m_Weights)
                w = 0.0f;
        Geo::MemoryStream out;
        ASSERT_TRUE(WriteRadSystemCore(*core, out));
        DeleteRadSystemCore(core);
        const std::vector<uint8_t> bytes = Bytes(out);
        Geo::MemoryStream in(bytes.data(), bytes.size());
        RadSystemCore* read = ReadRadSystemCore(in, 0);
        EXPECT_EQ(read != nullptr, c.read) << c.what;
        DeleteRadSystemCore(read);
    }
}

TEST(EnlightenBlocks, FlippedBytesNeverGiveABlockThatBreaksTheSolver)
{
    Scene scene;
    Geo::MemoryStream rsc;
    ASSERT_TRUE(WriteRadSystemCore(*scene.systems[0].m_Core, rsc));
    const std::vector<uint8_t> good = Bytes(rsc);
    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    int accepted = 0;
    for (size_t at = 0; at < good.size(); at += 7)
    {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0xa5;
        Geo::MemoryStream s(bytes.data(), bytes.size());
        RadSystemCore* core = ReadRadSystemCore(s, 0);
        if (!core)
            continue;
        const PrecomputedSystem& f = scene.systems[0];
        BaseSystem* system = manager->AllocateSystem(core, f.m_InputWorkspace, f.m_Visibility, 1);
        if (system)
        {
            ++accepted;
            manager->EnqueueAddSystem(system);
            manager->Update();
            manager->EnqueueRemoveSystem(RemoveInfo{core->m_SystemId, 0});
        }
        DeleteRadSystemCore(core);
    }
    EXPECT_GT(accepted, 0);
    manager->Release();
}

// The copy of a system's input lighting holds 4 floats per input point,
// the last 1: the buffer the debug queries read.
TEST(EnlightenQueries, TheInputLightingCopyHoldsFourFloatsPerPoint)
{
    size_t recorded = 0;
    enlighten_test::WatchingAllocator allocator(
        [&recorded](size_t size, size_t, const char* description)
        {
            if (description != nullptr && std::strcmp(description, "inputBuffer") == 0)
                recorded = size;
            return true;
        });
    Geo::SetMemoryAllocator(&allocator);
    {
        Solve solve(nullptr, false);
        solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
        solve.Steps(1);
        void* copy = nullptr;
        CopyInputLightingBuffer(*solve.manager, CopyInputLightingBufferInfo{kWallId, &copy});
        ASSERT_NE(copy, nullptr);
        const int32_t n = solve.wall->GetInputWorkspace()->m_NumPoints;
        EXPECT_EQ(recorded, size_t(n) * 16);
        const float* values = static_cast<const float*>(copy);
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(values[size_t(i) * 4 + 3], 1.0f) << "point " << i;
        GEO_ALIGNED_FREE(copy, "inputBuffer");
    }
    Geo::SetMemoryAllocator(nullptr);
}

TEST(EnlightenQueries, AlbedoSizesMaterialsAndDebugPoints)
{
    Scene scene;
    const PrecomputedSystem& f = scene.systems[0];
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GetTextureAlbedoSize(f.m_Core, w, h));
    EXPECT_EQ(w, f.m_Core->m_OutputWidth / 2);
    EXPECT_FALSE(GetTextureAlbedoSize(nullptr, w, h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    GetTextureAlbedoSize(f.m_Core, w, h);

    const int32_t size = CalcMaterialGuidsLookupWorkspaceSize(f.m_AlbedoWorkspace);
    ASSERT_GT(size, 0);
    EXPECT_EQ(CalcMaterialGuidsLookupWorkspaceSize(nullptr), -1);
    std::vector<uint8_t> workspace(static_cast<size_t>(size));
    std::vector<uint8_t> emissive(size_t(w) * size_t(h) * 4, 0);
    const Geo::GeoGuid all{~0ull, ~0ull};
    const Geo::v128 zero, colour{0.5f, 2.0f, 0.0f, 1.0f}, range{97, 97, 97, 97};
    // Another material's GUID writes nothing; the floor's writes every
    // covered texel.
    EXPECT_TRUE(UpdateMaterialInAlbedoTextures(f.m_AlbedoWorkspace, nullptr, emissive.data(), w, h,
                                               Geo::GeoGuid{5, 5}, all, all, zero, zero, colour, zero, range,
                                               workspace.data()));
    EXPECT_EQ(emissive, std::vector<uint8_t>(emissive.size(), 0));
    EXPECT_TRUE(UpdateMaterialInAlbedoTextures(f.m_AlbedoWorkspace, nullptr, emissive.data(), w, h,
                                               Geo::GeoGuid{100, 1}, all, all, zero, zero, colour, zero, range,
                                               workspace.data()));
    uint32_t packed;
    std::memcpy(&packed, emissive.data(), 4);
    float rgb[3];
    DecodeRgbm(packed, 97.0f, rgb);
    EXPECT_NEAR(rgb[0], 0.5f, 0.2f);
    EXPECT_NEAR(rgb[1], 2.0f, 0.2f);
    // Another size, no material data or no scratch: refused, nothing written.
    struct Refused
    {
        const char* why;
        const TextureAlbedoWorkspaceMaterialData* data;
        int32_t width, height;
        void* scratch;
    } refused[] = {{"wider", f.m_AlbedoWorkspace, w + 1, h, workspace.data()},
                   {"taller", f.m_AlbedoWorkspace, w, h + 1, workspace.data()},
                   {"no material data", nullptr, w, h, workspace.data()},
                   {"no scratch", f.m_AlbedoWorkspace, w, h, nullptr}};
    for (const Refused& r : refused)
    {
        std::vector<uint8_t> untouched(emissive.size(), 0);
        EXPECT_FALSE(UpdateMaterialInAlbedoTextures(r.data, nullptr, untouched.data(), r.width, r.height,
                                                    Geo::GeoGuid{100, 1}, all, all, zero, zero, colour, zero, range,
                                                    r.scratch))
            << r.why;
        EXPECT_EQ(untouched, std::vector<uint8_t>(emissive.size(), 0)) << r.why;
    }

    const int32_t n = GetNumberOfPointsInInputWorkspace(f.m_InputWorkspace);
    EXPECT_EQ(n, w * h);
    InputWorkspaceDebugPoint point;
    ASSERT_TRUE(GetInputWorkspaceDebugPoint(f.m_InputWorkspace, &point, 0));
    EXPECT_FLOAT_EQ(point.m_Normal.y, 1.0f);
    EXPECT_FALSE(GetInputWorkspaceDebugPoint(f.m_InputWorkspace, &point, n));

    // The lit debug values come from a copy made on the worker.
    Solve solve(nullptr, true);
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    solve.manager->Update();
    void* copy = nullptr;
    solve.manager->EnqueueCommand(std::make_unique<WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>>(
        &CopyInputLightingBuffer, CopyInputLightingBufferInfo{kFloorId, &copy}));
    solve.manager->FlushCommands();
    ASSERT_NE(copy, nullptr);
    InputWorkspaceLitDebugPoint lit;
    ASSERT_TRUE(GetInputWorkspaceLitDebugPoint(solve.floor->GetInputWorkspace(), &lit, 0, copy));
    // Direct light at 45 degrees onto the floor.
    EXPECT_NEAR(lit.m_Irradiance.x, 0.7071f, 0.05f);
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(solve.floor->GetInputWorkspace(), &lit, n, copy)) << "past the points";
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(solve.floor->GetInputWorkspace(), &lit, -1, copy));
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(solve.floor->GetInputWorkspace(), &lit, 0, nullptr)) << "no buffer";
    GEO_ALIGNED_FREE(copy, "inputBuffer");

    // An unknown system gives no copy; no place for the result, nothing.
    copy = &lit;
    CopyInputLightingBuffer(*solve.manager, CopyInputLightingBufferInfo{Geo::GeoGuid{5, 5}, &copy});
    EXPECT_EQ(copy, nullptr);
    CopyInputLightingBuffer(*solve.manager, CopyInputLightingBufferInfo{kFloorId, nullptr});
}

namespace
{
// The direct irradiance (red) that a light gives the floor's first input
// point (or the wall's point of that index).
float LitAtFirstFloorPoint(const InputLight& light, bool wall = false, int32_t index = 0)
{
    Solve solve(nullptr, true);
    solve.manager->EnqueueUpdateLight(Geo::GeoGuid{9, 9}, light, 1, 0, 0, 1);
    solve.manager->Update();
    void* copy = nullptr;
    solve.manager->EnqueueCommand(std::make_unique<WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>>(
        &CopyInputLightingBuffer, CopyInputLightingBufferInfo{wall ? kWallId : kFloorId, &copy}));
    solve.manager->FlushCommands();
    InputWorkspaceLitDebugPoint lit;
    const BaseSystem* system = wall ? solve.wall : solve.floor;
    EXPECT_TRUE(copy != nullptr && GetInputWorkspaceLitDebugPoint(system->GetInputWorkspace(), &lit, index, copy));
    GEO_ALIGNED_FREE(copy, "inputBuffer");
    return lit.m_Irradiance.x;
}

// A white light two units straight above the floor's first input point.
InputLight LightAboveFirstFloorPoint(int32_t type)
{
    Scene scene;
    InputWorkspaceDebugPoint point;
    EXPECT_TRUE(GetInputWorkspaceDebugPoint(scene.systems[0].m_InputWorkspace, &point, 0));
    InputLight light;
    light.m_Type = type;
    light.m_Position = {point.m_Position.x, point.m_Position.y + 2.0f, point.m_Position.z, 1.0f};
    light.m_Direction = {0.0f, -1.0f, 0.0f, 0.0f};
    light.m_Colour = {1, 1, 1, 1};
    light.m_Range = 10.0f;
    return light;
}
} // namespace

// A directional light needs a direction and lights only what faces it; a
// point light reaches only the points nearer than its range and lights none
// from where it sits. A light without a direction or range, or from behind,
// adds nothing (it never takes light away), and none adds a non-number.
TEST(EnlightenSolver, ALightAddsNothingWithoutADirectionOrRangeOrFromBehind)
{
    const float dark = LitAtFirstFloorPoint(DirectionalLight(0, 0, 0));
    ASSERT_EQ(dark, 0.0f);
    InputWorkspaceDebugPoint first;
    {
        Scene scene;
        ASSERT_TRUE(GetInputWorkspaceDebugPoint(scene.systems[0].m_InputWorkspace, &first, 0));
    }
    const struct
    {
        const char* what;
        std::function<void(InputLight&)> make;
        bool lightsNothing;
    } cases[] = {
        {"directional without a direction", [](InputLight& l) { l = DirectionalLight(1, 1, 1); l.m_Direction = {0, 0, 0, 0}; }, true},
        {"directional from below the floor", [](InputLight& l) { l = DirectionalLight(1, 1, 1); l.m_Direction = {0, 1, 0, 0}; }, true},
        {"point whose falloff table is below 0",
         [](InputLight& l) {
             static const float negative[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
             l.m_FalloffTable = negative;
         },
         true},
        // (In reach of the floor alone: the wall, beyond the floor's plane,
        // would take its light.)
        {"point below the floor",
         [&first](InputLight& l) {
             l.m_Position = {first.m_Position.x, -1.0f, first.m_Position.z, 1.0f};
             l.m_Range = 1.5f;
         },
         true},
        {"point of range 0", [](InputLight& l) { l.m_Range = 0.0f; }, true},
        {"point of a range that is no number", [](InputLight& l) { l.m_Range = std::numeric_limits<float>::quiet_NaN(); }, true},
        {"point at exactly its range", [](InputLight& l) { l.m_Range = 2.0f; }, true},
        {"point on the point itself",
         [&first](InputLight& l) { l.m_Position = {first.m_Position.x, first.m_Position.y, first.m_Position.z, 1.0f}; },
         false},
    };
    for (const auto& c : cases)
    {
        InputLight light = LightAboveFirstFloorPoint(kInputLightPoint);
        c.make(light);
        const float lit = LitAtFirstFloorPoint(light);
        EXPECT_TRUE(std::isfinite(lit)) << c.what;
        if (c.lightsNothing)
        {
            EXPECT_EQ(lit, 0.0f) << c.what;
        }
    }
    // Just inside the range the point is lit.
    InputLight near = LightAboveFirstFloorPoint(kInputLightPoint);
    near.m_Range = 2.01f;
    EXPECT_GT(LitAtFirstFloorPoint(near), 0.0f);
}

TEST(EnlightenSolver, ASpotLightsOnlyWhatLiesInsideItsCone)
{
    // Aimed down at the point, which lies inside the inner cone: the light of
    // a point light of the same range. Straight up, away from it: none.
    const float point = LitAtFirstFloorPoint(LightAboveFirstFloorPoint(kInputLightPoint));
    InputLight spot = LightAboveFirstFloorPoint(kInputLightSpot);
    spot.m_ConeAngle = 1.0f;
    spot.m_InnerConeAngle = 0.5f;
    EXPECT_NEAR(LitAtFirstFloorPoint(spot), point, 0.03f * point) << "inside the inner cone";
    spot.m_Direction = {0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(LitAtFirstFloorPoint(spot), 0.0f);

    // An inner cone as wide as the outer one gives a hard edge: inside, the
    // point light's light too.
    spot = LightAboveFirstFloorPoint(kInputLightSpot);
    spot.m_ConeAngle = spot.m_InnerConeAngle = 1.0f;
    // (The point's irradiance gathers a few samples around it.)
    EXPECT_NEAR(LitAtFirstFloorPoint(spot), point, 0.03f * point);
    spot.m_Direction = {0.0f, -0.5f, 0.8660254f, 0.0f};
    EXPECT_LT(LitAtFirstFloorPoint(spot), 0.01f * point) << "60 degrees off its axis";

    // Between the cones the light fades smoothly in the cosine of the angle
    // off the axis: midway, half the light.
    spot = LightAboveFirstFloorPoint(kInputLightSpot);
    spot.m_ConeAngle = 1.0f;
    spot.m_InnerConeAngle = 0.5f;
    const float midway = std::acos(0.5f * (std::cos(0.5f) + std::cos(0.25f)));
    spot.m_Direction = {0.0f, -std::cos(midway), std::sin(midway), 0.0f};
    EXPECT_NEAR(LitAtFirstFloorPoint(spot), 0.5f * point, 0.03f * point) << "midway between the cones";

    // A point on the axis is fully lit whatever the cones, even an inner one
    // wider than the outer.
    spot = LightAboveFirstFloorPoint(kInputLightSpot);
    spot.m_ConeAngle = 1.0f;
    spot.m_InnerConeAngle = 1.2f;
    EXPECT_NEAR(LitAtFirstFloorPoint(spot), point, 0.03f * point) << "an inner cone wider than the outer";
}

// A point light's falloff: 1 / (1 + 25 t^2) of t = distance / range without
// a table; with one, its 16 values from the range (0) to the centre (15),
// linearly interpolated.
TEST(EnlightenSolver, APointLightFallsOffByItsTableOrByTheInverseSquareLaw)
{
    InputLight light = LightAboveFirstFloorPoint(kInputLightPoint);
    light.m_Range = 8.0f; // t = 0.25: 11.25 on the table
    float ones[16], ramp[16], step[16];
    for (int i = 0; i < 16; ++i)
    {
        ones[i] = 1.0f;
        ramp[i] = float(i) / 15.0f;
        step[i] = i >= 12 ? 1.0f : 0.0f;
    }
    light.m_FalloffTable = ones;
    const float full = LitAtFirstFloorPoint(light);
    ASSERT_GT(full, 0.1f);
    struct Case
    {
        const float* table;
        float falloff;
    } cases[] = {{nullptr, 1.0f / (1.0f + 25.0f * 0.0625f)}, {ramp, 11.25f / 15.0f}, {step, 0.25f}};
    for (const Case& c : cases)
    {
        light.m_FalloffTable = c.table;
        // Within the spread of the samples the point's irradiance gathers.
        EXPECT_NEAR(LitAtFirstFloorPoint(light) / full, c.falloff, 0.02f) << c.falloff;
    }
    light.m_FalloffTable = ones;
    light.m_Range = 2.0f;
    EXPECT_EQ(LitAtFirstFloorPoint(light), 0.0f) << "at its range a light gives nothing";
}

TEST(EnlightenPrecompute, EachTexelsChartIsOnePlusItsTrianglesMaterial)
{
    // The floor's second triangle of a second material.
    std::vector<PrecomputeSystemInput> in;
    std::vector<PrecomputeProbeSetInput> probes;
    SampleScene(in, probes);
    in[0].m_Materials.push_back(Geo::GeoGuid{101, 1});
    in[0].m_Triangles[1].m_Material = 1;
    std::vector<PrecomputedSystem> systems;
    std::vector<RadProbeSetCore*> probeSets;
    ASSERT_TRUE(PrecomputeScene(in, probes, systems, probeSets));
    const PrecomputedSystem& floor = systems[0];
    ASSERT_EQ(floor.m_ChartIds.size(), size_t(floor.m_Width) * size_t(floor.m_Height));
    std::set<int32_t> charts(floor.m_ChartIds.begin(), floor.m_ChartIds.end());
    charts.erase(0);
    EXPECT_EQ(charts, (std::set<int32_t>{1, 2}));
    // A material lookup needs a match flag for each of the two.
    EXPECT_GE(CalcMaterialGuidsLookupWorkspaceSize(floor.m_AlbedoWorkspace), 2);
    for (PrecomputedSystem& s : systems)
        ReleasePrecomputedSystem(s);
    for (RadProbeSetCore* c : probeSets)
        DeleteRadProbeSetCore(c);
}

// A material update reaches the texels whose material GUID equals the one
// given under both masks: bits outside a mask do not count, bits inside
// either one do.
TEST(EnlightenQueries, AMaterialMatchesItsTexelsUnderBothMasks)
{
    Scene scene;
    const PrecomputedSystem& f = scene.systems[0];
    ASSERT_EQ(f.m_AlbedoWorkspace->m_NumMaterials, 1);
    const Geo::GeoGuid material = f.m_AlbedoWorkspace->m_Materials[0];
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetTextureAlbedoSize(f.m_Core, w, h));
    std::vector<uint8_t> workspace(size_t(CalcMaterialGuidsLookupWorkspaceSize(f.m_AlbedoWorkspace)));
    const uint64_t all = ~0ull;
    const struct
    {
        const char* what;
        Geo::GeoGuid guid, maskA, maskB;
        bool matches;
    } cases[] = {
        {"the same GUID", material, {all, all}, {all, all}, true},
        {"the second word differs, outside both masks", {material.A, material.B + 1}, {all, 0}, {all, 0}, true},
        {"the second word differs, inside the second mask", {material.A, material.B + 1}, {all, 0}, {all, all}, false},
        {"the second word differs, inside the first mask", {material.A, material.B + 1}, {all, all}, {all, 0}, false},
        {"the first word differs, outside both masks", {material.A + 1, material.B}, {0, all}, {0, all}, true},
        {"the first word differs, inside the second mask", {material.A + 1, material.B}, {0, all}, {all, all}, false},
        {"a bit outside the masks", {material.A ^ 2, material.B ^ 4}, {~2ull, ~4ull}, {~2ull, all ^ 4}, true},
        {"no bits in either mask", {7, 7}, {0, 0}, {0, 0}, true},
    };
    const Geo::v128 zero, colour{1.0f, 1.0f, 1.0f, 1.0f}, range{97, 97, 97, 97};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> emissive(size_t(w) * size_t(h) * 4, 0);
        EXPECT_TRUE(UpdateMaterialInAlbedoTextures(f.m_AlbedoWorkspace, nullptr, emissive.data(), w, h, c.guid,
                                                   c.maskA, c.maskB, zero, zero, colour, zero, range,
                                                   workspace.data()))
            << c.what;
        EXPECT_EQ(std::count(emissive.begin(), emissive.end(), 0) == std::ptrdiff_t(emissive.size()), !c.matches)
            << c.what;
    }
}

TEST(EnlightenQueries, AMaterialsAlbedoTakesEachChannelClampedToTheRangeAndItsOpacity)
{
    Scene scene;
    const PrecomputedSystem& f = scene.systems[0];
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetTextureAlbedoSize(f.m_Core, w, h));
    std::vector<uint8_t> workspace(size_t(CalcMaterialGuidsLookupWorkspaceSize(f.m_AlbedoWorkspace)));
    const Geo::GeoGuid all{~0ull, ~0ull};
    const Geo::v128 zero, range{97, 97, 97, 97};
    struct Case
    {
        Geo::v128 colour;
        float transparency;
        float albedoRange;
        uint8_t want[4];
    } cases[] = {
        {{0.2f, 0.6f, 1.0f, 1.0f}, 0.0f, 97.0f, {51, 153, 255, 255}},
        {{1.0f, 0.0f, 0.4f, 1.0f}, 0.2f, 97.0f, {255, 0, 102, 204}},
        // Clamped to the range (at most 1) channel by channel.
        {{0.9f, 0.3f, 2.0f, 1.0f}, 0.0f, 0.5f, {128, 77, 128, 255}},
    };
    // Each covered texel is written whole and nothing past the buffer's end.
    std::vector<uint8_t> emissive(size_t(w) * size_t(h) * 4 + 8, 0xab);
    ASSERT_TRUE(UpdateMaterialInAlbedoTextures(f.m_AlbedoWorkspace, nullptr, emissive.data(), w, h,
                                               Geo::GeoGuid{100, 1}, all, all, zero, zero,
                                               Geo::v128{0.5f, 0.5f, 0.5f, 1.0f}, zero, range, workspace.data()));
    EXPECT_EQ(std::vector<uint8_t>(emissive.end() - 8, emissive.end()), std::vector<uint8_t>(8, 0xab));
    for (const Case& c : cases)
    {
        std::vector<uint8_t> albedo(size_t(w) * size_t(h) * 4, 0);
        const Geo::v128 transparency{c.transparency, c.transparency, c.transparency, 0.0f};
        const Geo::v128 albedoRange{c.albedoRange, c.albedoRange, c.albedoRange, c.albedoRange};
        ASSERT_TRUE(UpdateMaterialInAlbedoTextures(f.m_AlbedoWorkspace, albedo.data(), nullptr, w, h,
                                                   Geo::GeoGuid{100, 1}, all, all, c.colour, transparency, zero,
                                                   albedoRange, range, workspace.data()));
        EXPECT_EQ(std::vector<uint8_t>(albedo.begin(), albedo.begin() + 4),
                  std::vector<uint8_t>(c.want, c.want + 4));
    }
}

// The blocks' counts are bounded where they are made: at each limit a block
// is made, one past it (or below the least) none.
TEST(EnlightenBlocks, CoresAreMadeUpToEachCountsLimitAndNotPastIt)
{
    const Geo::GeoGuid id{9, 9};
    const struct
    {
        const char* what;
        int32_t points, dependencies, transfers;
        bool made;
    } systems[] = {
        {"small", 4, 1, 8, true},
        {"points at the limit", kMaxPoints, 1, 0, true},
        {"points past the limit", kMaxPoints + 1, 1, 0, false},
        {"negative points", -1, 1, 0, false},
        {"dependencies at the limit", 4, kMaxDependencies, 0, true},
        {"dependencies past the limit", 4, kMaxDependencies + 1, 0, false},
        {"no dependency", 4, 0, 0, false},
        {"transfers at the limit", 4, 1, kMaxTransfers, true},
        {"transfers past the limit", 4, 1, kMaxTransfers + 1, false},
        {"negative transfers", 4, 1, -1, false},
    };
    for (const auto& c : systems)
    {
        RadSystemCore* core = CreateRadSystemCore(id, 4, 4, c.points, c.dependencies, c.transfers);
        EXPECT_EQ(core != nullptr, c.made) << "system: " << c.what;
        if (core)
        {
            EXPECT_EQ(core->m_Transfer->m_NumPoints, c.points) << c.what;
            EXPECT_EQ(core->m_Transfer->m_NumDependencies, c.dependencies) << c.what;
            EXPECT_EQ(core->m_Transfer->m_NumTransfers, c.transfers) << c.what;
        }
        DeleteRadSystemCore(core);
    }
    // A core just made shows nothing in any output texel (every sample
    // unused, of weight 0) and is read back as it was written.
    {
        RadSystemCore* core = CreateRadSystemCore(id, 4, 4, 4, 1, 0);
        ASSERT_NE(core, nullptr);
        for (int32_t i = 0; i < 16; ++i)
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(core->m_Transfer->m_Output[i].m_Points[k], -1) << "texel " << i;
                EXPECT_EQ(core->m_Transfer->m_Output[i].m_Weights[k], 0.0f) << "texel " << i;
            }
        Geo::MemoryStream stream;
        ASSERT_TRUE(WriteRadSystemCore(*core, stream));
        ASSERT_TRUE(stream.Seek(0));
        RadSystemCore* again = ReadRadSystemCore(stream, 0);
        EXPECT_NE(again, nullptr);
        DeleteRadSystemCore(again);
        DeleteRadSystemCore(core);
    }
    const struct
    {
        const char* what;
        int32_t probes, dependencies, transfers;
        bool made;
    } probeSets[] = {
        {"small", 2, 1, 8, true},
        {"probes at the limit", kMaxProbes, 0, 0, true},
        {"probes past the limit", kMaxProbes + 1, 0, 0, false},
        {"negative probes", -1, 0, 0, false},
        {"dependencies at the limit", 2, kMaxDependencies, 0, true},
        {"dependencies past the limit", 2, kMaxDependencies + 1, 0, false},
        {"negative dependencies", 2, -1, 0, false},
        {"transfers at the limit", 2, 0, kMaxTransfers, true},
        {"transfers past the limit", 2, 0, kMaxTransfers + 1, false},
        {"negative transfers", 2, 0, -1, false},
    };
    for (const auto& c : probeSets)
    {
        RadProbeSetCore* core = CreateRadProbeSetCore(id, c.probes, c.dependencies, c.transfers);
        EXPECT_EQ(core != nullptr, c.made) << "probe set: " << c.what;
        if (core)
        {
            EXPECT_EQ(core->m_NumProbes, c.probes) << c.what;
        }
        DeleteRadProbeSetCore(core);
    }
    // The output is at least 2 x 2 texels, at most the largest texture side,
    // and even in each direction.
    const struct
    {
        int32_t width, height;
        bool made;
    } outputs[] = {{2, 2, true},   {kMaxTextureSide, 2, true},      {2, kMaxTextureSide, true},
                   {0, 2, false},  {2, 0, false},                   {kMaxTextureSide + 2, 2, false},
                   {2, kMaxTextureSide + 2, false}, {5, 4, false}, {4, 5, false}};
    for (const auto& c : outputs)
    {
        RadSystemCore* core = CreateRadSystemCore(id, c.width, c.height, 4, 1, 0);
        EXPECT_EQ(core != nullptr, c.made) << "output " << c.width << " x " << c.height;
        DeleteRadSystemCore(core);
    }
    // The input workspace and the visibility hold one record per point.
    for (const auto& [points, made] : {std::pair{0, true}, std::pair{kMaxPoints, true},
                                       std::pair{kMaxPoints + 1, false}, std::pair{-1, false}})
    {
        InputWorkspace* workspace = CreateInputWorkspace(id, points);
        EXPECT_EQ(workspace != nullptr, made) << "workspace of " << points;
        if (workspace)
        {
            EXPECT_EQ(workspace->m_NumPoints, points);
        }
        DeleteInputWorkspace(workspace);
        PrecomputedVisibilityData* visibility = CreatePrecomputedVisibilityData(points);
        EXPECT_EQ(visibility != nullptr, made) << "visibility of " << points;
        if (visibility)
        {
            EXPECT_EQ(visibility->m_NumPoints, points);
        }
        DeletePrecomputedVisibilityData(visibility);
    }
    const struct
    {
        int32_t width, height, materials;
        bool made;
    } albedo[] = {{0, 0, 0, true},
                  {kMaxTextureSide, kMaxTextureSide, kMaxMaterials, true},
                  {kMaxTextureSide + 1, 1, 1, false},
                  {1, kMaxTextureSide + 1, 1, false},
                  {1, 1, kMaxMaterials + 1, false},
                  {-1, 1, 1, false},
                  {1, -1, 1, false},
                  {1, 1, -1, false}};
    for (const auto& c : albedo)
    {
        TextureAlbedoWorkspaceMaterialData* materials =
            CreateTextureAlbedoWorkspaceMaterialData(c.width, c.height, c.materials);
        EXPECT_EQ(materials != nullptr, c.made) << "albedo workspace " << c.width << " x " << c.height << ", "
                                                << c.materials << " materials";
        DeleteTextureAlbedoWorkspaceMaterialData(materials);
    }
}


// An object the kit allocator refuses is no object: the manager, a system or
// a probe set comes back null and nothing of it stays allocated.
TEST(EnlightenUpdateManager, AManagerSystemOrProbeSetThatCannotBeAllocatedIsNullAndLeavesNothing)
{
    Scene scene;
    const PrecomputedSystem& f = scene.systems[0];
    for (const char* refused : {"MultithreadCpuUpdateManager", "CpuSystem", "CpuProbeSet"})
    {
        SCOPED_TRACE(refused);
        enlighten_test::RefusingAllocator allocator(refused);
        Geo::SetMemoryAllocator(&allocator);
        IUpdateManager* manager = MultithreadCpuUpdateManager::Create(UpdateManagerProperties());
        const bool managerRefused = std::strcmp(refused, "MultithreadCpuUpdateManager") == 0;
        EXPECT_EQ(manager == nullptr, managerRefused);
        if (manager != nullptr)
        {
            BaseSystem* system = manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, f.m_Visibility, 1);
            EXPECT_EQ(system == nullptr, std::strcmp(refused, "CpuSystem") == 0);
            std::vector<float> out(size_t(scene.probeSets[0]->m_NumProbes) * 12);
            BaseProbeSet* probes = manager->AllocateProbeSet(scene.probeSets[0], nullptr, 0, 4, out.data());
            EXPECT_EQ(probes == nullptr, std::strcmp(refused, "CpuProbeSet") == 0);
            if (system != nullptr)
                system->Release();
            if (probes != nullptr)
                probes->Release();
            manager->Release();
        }
        EXPECT_EQ(allocator.Live(), 0);
        Geo::SetMemoryAllocator(nullptr);
    }
}

TEST(EnlightenBlocks, ABlockWhosePartCannotBeAllocatedIsRefusedAndLeavesNothing)
{
    Scene scene;
    const std::pair<const char*, std::vector<const char*>> parts[] = {
        {"iws", {"InputWorkspace", "InputWorkspace points"}},
        {"vis", {"PrecomputedVisibilityData", "PrecomputedVisibilityData values"}},
        {"taw", {"TextureAlbedoWorkspaceMaterialData", "albedo workspace materials", "albedo workspace texels"}},
        {"rsc", {"RadSystemCore", "RadSystemTransfer", "system dependencies", "system transfer starts",
                 "system transfers", "system output samples"}},
        {"rpc", {"RadProbeSetCore", "RadProbeSetTransfer", "probe dependencies", "probe transfer starts",
                 "probe transfers", "probe environment visibility"}},
    };
    const std::vector<Encoded> encoded = EncodeAll(scene);
    for (const auto& [name, refusedParts] : parts)
    {
        const auto e = std::find_if(encoded.begin(), encoded.end(),
                                    [&](const Encoded& x) { return std::strcmp(x.name, name) == 0; });
        ASSERT_NE(e, encoded.end()) << name;
        for (const char* refused : refusedParts)
        {
            SCOPED_TRACE(refused);
            enlighten_test::RefusingAllocator allocator(refused);
            Geo::SetMemoryAllocator(&allocator);
            Geo::MemoryStream in(e->bytes.data(), e->bytes.size());
            EXPECT_FALSE(e->read(in));
            EXPECT_EQ(allocator.Live(), 0);
            Geo::SetMemoryAllocator(nullptr);
        }
    }
}

TEST(EnlightenQueries, RgbmRoundTripsWithinItsPrecision)
{
    const float cases[][3] = {{0, 0, 0}, {1, 1, 1}, {0.25f, 0.5f, 0.75f}, {7.5f, 0.1f, 3.0f}, {20, 1, 1}};
    for (const auto& c : cases)
    {
        float out[3];
        const uint32_t texel = EncodeRgbm(c[0], c[1], c[2], kRgbmOutputRange);
        DecodeRgbm(texel, kRgbmOutputRange, out);
        // Each channel is the nearest of the 255 steps its multiplier allows.
        const float step = float(texel >> 24) / 255.0f * kRgbmOutputRange / 255.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float want = std::min(c[i], kRgbmOutputRange);
            EXPECT_NEAR(out[i], want, 0.03f * kRgbmOutputRange / 2) << i;
            EXPECT_LE(std::fabs(out[i] - want), 0.5f * step * 1.001f) << c[0] << " " << c[1] << " " << c[2] << ": " << i;
        }
    }
    EXPECT_EQ(EncodeRgbm(-1, -2, -3, kRgbmOutputRange), 0u);
}

TEST(EnlightenSolver, ARemovedProbeSetIsNoLongerSolvedAndAnUnknownRemovalChangesNothing)
{
    Solve solve(nullptr, false);
    solve.Steps(1);
    EXPECT_EQ(std::count(solve.probeOutput.begin(), solve.probeOutput.end(), -1.0f), 0) << "the solve writes every probe";

    solve.manager->EnqueueRemoveSystem(RemoveInfo{Geo::GeoGuid{0x7777, 0x7777}});
    solve.manager->EnqueueRemoveProbeSet(RemoveInfo{Geo::GeoGuid{0x7777, 0x7777}});
    std::fill(solve.probeOutput.begin(), solve.probeOutput.end(), -1.0f);
    solve.Steps(1);
    EXPECT_EQ(std::count(solve.probeOutput.begin(), solve.probeOutput.end(), -1.0f), 0) << "another id's removal";

    solve.manager->EnqueueRemoveProbeSet(RemoveInfo{kProbesId});
    std::fill(solve.probeOutput.begin(), solve.probeOutput.end(), -1.0f);
    solve.Steps(1);
    EXPECT_EQ(std::count(solve.probeOutput.begin(), solve.probeOutput.end(), -1.0f),
              std::ptrdiff_t(solve.probeOutput.size()));
}

} // namespace

// An output index outside the five outputs names nothing: no pointer, no row
// bytes, no flag, and setting its flag leaves the whole system as it was.
TEST(EnlightenSolver, OutputIndicesOutsideTheOutputsNameNothing)
{
    Solve solve(nullptr, false);
    auto* system = static_cast<CpuSystem*>(solve.floor);
    system->SetOutputUpdated(0, true);
    std::vector<uint8_t> before(sizeof(CpuSystem));
    std::memcpy(before.data(), static_cast<const void*>(system), before.size());
    for (int32_t index : {-1, 5, 6})
    {
        system->SetOutputUpdated(index, true);
        EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(system), before.size()), 0) << index;
        system->SetOutputUpdated(index, false);
        EXPECT_EQ(system->GetOutputPointer(index), nullptr) << index;
        EXPECT_EQ(system->GetOutputRowBytes(index), 0) << index;
        EXPECT_FALSE(system->IsOutputUpdated(index)) << index;
    }
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(system), before.size()), 0);
    EXPECT_TRUE(system->IsOutputUpdated(0));
    EXPECT_NE(system->GetOutputPointer(0), nullptr);
    // A default output holds 4 bytes per texel of the system's output width.
    EXPECT_EQ(system->GetOutputRowBytes(0), system->GetRadSystemCore()->m_OutputWidth * 4);
}

// The kit's memory stream: caller memory is read-only; an owned stream grows,
// fills a gap left by a seek with zeros, and a short read gives the whole
// elements there were and fails the stream.
TEST(EnlightenGeo, AMemoryStreamGrowsFillsGapsAndFailsShortReads)
{
    const uint8_t fixed[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Geo::MemoryStream reader(fixed, sizeof(fixed));
    EXPECT_EQ(reader.Write(fixed, 1, 2), 0u);
    EXPECT_FALSE(reader.IsOk()) << "caller memory is never written";
    EXPECT_EQ(fixed[0], 1);
    Geo::MemoryStream shortRead(fixed, sizeof(fixed));
    uint32_t words[3] = {};
    EXPECT_EQ(shortRead.Read(words, 4, 3), 2u) << "two whole words of ten bytes";
    EXPECT_FALSE(shortRead.IsOk());

    Geo::MemoryStream owned;
    const uint8_t abc[3] = {0xA, 0xB, 0xC}, de[2] = {0xD, 0xE};
    EXPECT_EQ(owned.Write(abc, 1, 3), 3u);
    EXPECT_TRUE(owned.Seek(6));
    EXPECT_EQ(owned.Write(de, 2, 1), 1u);
    EXPECT_EQ(owned.Tell(), 8u);
    ASSERT_EQ(owned.GetSize(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(owned.GetData(), owned.GetData() + 8),
              (std::vector<uint8_t>{0xA, 0xB, 0xC, 0, 0, 0, 0xD, 0xE}));
    std::vector<uint8_t> big(300);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    EXPECT_EQ(owned.Write(big.data(), 1, big.size()), big.size()) << "past the first 256 bytes";
    ASSERT_EQ(owned.GetSize(), 308u);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), owned.GetData() + 8));
    EXPECT_EQ(owned.GetData()[7], 0xE) << "growing keeps what was written";
    EXPECT_TRUE(owned.IsEof());
    EXPECT_TRUE(owned.Seek(0));
    EXPECT_FALSE(owned.IsEof());
    std::vector<uint8_t> back(308);
    EXPECT_EQ(owned.Read(back.data(), 1, back.size()), back.size());
    EXPECT_TRUE(owned.IsOk());
    uint8_t more;
    EXPECT_EQ(owned.Read(&more, 1, 1), 0u);
    EXPECT_FALSE(owned.IsOk());

    // Overwriting inside keeps what follows it; writing nothing changes
    // nothing, after a seek past the end or over caller memory.
    Geo::MemoryStream edited;
    const uint8_t five[5] = {1, 2, 3, 4, 5}, two[2] = {8, 9};
    EXPECT_EQ(edited.Write(five, 1, 5), 5u);
    EXPECT_TRUE(edited.Seek(1));
    EXPECT_EQ(edited.Write(two, 1, 2), 2u);
    ASSERT_EQ(edited.GetSize(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(edited.GetData(), edited.GetData() + 5), (std::vector<uint8_t>{1, 8, 9, 4, 5}));
    EXPECT_TRUE(edited.Seek(40));
    EXPECT_EQ(edited.Write(two, 1, 0), 0u);
    EXPECT_EQ(edited.GetSize(), 5u);
    EXPECT_TRUE(edited.IsOk());
    Geo::MemoryStream caller(fixed, sizeof(fixed));
    EXPECT_EQ(caller.Write(fixed, 1, 0), 0u);
    EXPECT_TRUE(caller.IsOk()) << "an empty write is no write";
    // A gap far past the end reads as zeros even where the grown memory held
    // something else before (freed just now).
    {
        std::vector<uint8_t> junk(2048, 0xAB);
    }
    EXPECT_TRUE(edited.Seek(1500));
    EXPECT_EQ(edited.Write(two, 1, 2), 2u);
    ASSERT_EQ(edited.GetSize(), 1502u);
    EXPECT_EQ(std::count(edited.GetData() + 5, edited.GetData() + 1500, 0), 1495);
}

// The update manager starts its thread group's threads once and stops them
// once: on its worker when it runs threaded, else in its own construction and
// release; releasing the manager releases the group.
TEST(EnlightenUpdateManager, TheThreadGroupIsStartedAndStoppedOnceEitherWay)
{
    struct Counts
    {
        int created = 0, destroyed = 0, released = 0;
    };
    struct CountingGroup final : IThreadGroup
    {
        explicit CountingGroup(Counts& c) : counts(c) {}
        void Release() override
        {
            ++counts.released;
            delete this;
        }
        void CreateThreads() override { ++counts.created; }
        void DestroyThreads() override { ++counts.destroyed; }
        int32_t GetNumThreads() const override { return 1; }
        void RunTasks(ThreadGroupTask* tasks, const char*) override
        {
            while (ExecuteTaskStep(tasks[0].m_Processor, tasks[0].m_ThreadIndex))
            {
            }
        }
        Counts& counts;
    };
    for (bool threaded : {false, true})
    {
        Counts counts;
        UpdateManagerProperties props;
        props.m_ThreadGroup = new CountingGroup(counts);
        IUpdateManager* manager = threaded ? static_cast<IUpdateManager*>(MultithreadCpuUpdateManager::Create(props))
                                           : static_cast<IUpdateManager*>(CpuUpdateManager::Create(props));
        manager->Update();
        manager->FlushCommands();
        manager->Release();
        EXPECT_EQ(counts.created, 1) << threaded;
        EXPECT_EQ(counts.destroyed, 1) << threaded;
        EXPECT_EQ(counts.released, 1) << threaded;
    }
}

// The directional output too: the lone wall under a steady environment
// changes at its first step only.
TEST(EnlightenSolver, TheDirectionalOutputIsFlaggedOnlyWhenItChanges)
{
    Scene scene;
    void* block = GEO_ALIGNED_MALLOC(sizeof(RecordingManager), alignof(RecordingManager), "test manager");
    RecordingManager* manager = new (block) RecordingManager(UpdateManagerProperties());
    const PrecomputedSystem& w = scene.systems[1];
    BaseSystem* wall = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 2);
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(manager->EnqueueAddSystem(wall));
    std::vector<uint8_t> albedo = SolidAlbedo(w.m_Core, 200, 200, 200);
    manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, albedo.data(), nullptr, 97.0f});
    manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetEnvironmentGuid, kEnvironmentId);
    std::vector<float> cube(6 * 4 * 4 * 4, 0.5f);
    manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, 4, cube.data()});
    for (int i = 0; i < 3; ++i)
        manager->Update();
    EXPECT_EQ(manager->last->commits, 3);
    EXPECT_EQ(manager->last->updatedOne, 1);
    manager->EnqueueInvalidateAll();
    manager->Update();
    EXPECT_EQ(manager->last->updatedOne, 2) << "an invalidated system writes every output";
    manager->Release();
}

// The indirect output scale multiplies what is written, and a new manager
// writes at scale 1, as it solves.
TEST(EnlightenSolver, TheIndirectOutputScaleMultipliesTheOutputsFromOne)
{
    Solve plain(nullptr, false), doubled(nullptr, false);
    UpdateManagerWorkerProperties two;
    two.m_IndirectOutputScale = 2.0f;
    doubled.manager->SetWorkerProperties(two);
    for (Solve* s : {&plain, &doubled})
    {
        s->manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(0.2f, 0.2f, 0.2f), 1, 0, 0, 1);
        s->Steps(3);
    }
    float a[3], b[3];
    plain.Texel(plain.floor, kMidX, kNearY, a);
    doubled.Texel(doubled.floor, kMidX, kNearY, b);
    ASSERT_GT(a[0], 0.01f);
    EXPECT_NEAR(b[0], 2.0f * a[0], 0.05f * a[0]);
    ASSERT_FALSE(plain.probeOutput.empty());
    ASSERT_GT(std::fabs(plain.probeOutput[0]), 1e-4f);
    EXPECT_NEAR(doubled.probeOutput[0], 2.0f * plain.probeOutput[0], 1e-3f * std::fabs(plain.probeOutput[0]) + 1e-6f);
}

// The precompute refuses a system it cannot lay out: output sides that are
// odd, too small or too large, a triangle naming a material the system does
// not have, or a position or UV that is not a finite number.
TEST(EnlightenPrecompute, SystemsThatCannotBeLaidOutAreRefused)
{
    const struct
    {
        const char* what;
        void (*damage)(PrecomputeSystemInput&);
    } cases[] = {
        {"odd width", [](PrecomputeSystemInput& s) { s.m_OutputWidth = 15; }},
        {"too narrow", [](PrecomputeSystemInput& s) { s.m_OutputHeight = 0; }},
        {"too wide", [](PrecomputeSystemInput& s) { s.m_OutputWidth = 2048; }},
        {"material past the list", [](PrecomputeSystemInput& s) { s.m_Triangles[1].m_Material = 1; }},
        {"negative material", [](PrecomputeSystemInput& s) { s.m_Triangles[0].m_Material = -1; }},
        {"negative height", [](PrecomputeSystemInput& s) { s.m_OutputHeight = -4; }},
        {"negative width", [](PrecomputeSystemInput& s) { s.m_OutputWidth = -4; }},
        {"position", [](PrecomputeSystemInput& s) { s.m_Triangles[0].m_Positions[2][2] = std::numeric_limits<float>::infinity(); }},
        {"uv", [](PrecomputeSystemInput& s) { s.m_Triangles[1].m_Uvs[0][1] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& c : cases)
    {
        std::vector<PrecomputeSystemInput> in;
        std::vector<PrecomputeProbeSetInput> probes;
        SampleScene(in, probes);
        c.damage(in[0]);
        std::vector<PrecomputedSystem> systems;
        std::vector<RadProbeSetCore*> sets;
        EXPECT_FALSE(PrecomputeScene(in, probes, systems, sets)) << c.what;
        for (PrecomputedSystem& s : systems)
            ReleasePrecomputedSystem(s);
        for (RadProbeSetCore* s : sets)
            DeleteRadProbeSetCore(s);
    }
    // Probe positions are finite x, y, z triples.
    const struct
    {
        const char* what;
        void (*damage)(PrecomputeProbeSetInput&);
    } probeCases[] = {
        {"probe position", [](PrecomputeProbeSetInput& p) { p.m_Positions[1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"last probe position", [](PrecomputeProbeSetInput& p) { p.m_Positions.back() = std::numeric_limits<float>::infinity(); }},
        {"a partial triple", [](PrecomputeProbeSetInput& p) { p.m_Positions.push_back(0.0f); }},
    };
    for (const auto& c : probeCases)
    {
        std::vector<PrecomputeSystemInput> in;
        std::vector<PrecomputeProbeSetInput> probes;
        SampleScene(in, probes);
        ASSERT_FALSE(probes.empty());
        c.damage(probes[0]);
        std::vector<PrecomputedSystem> systems;
        std::vector<RadProbeSetCore*> sets;
        EXPECT_FALSE(PrecomputeScene(in, probes, systems, sets)) << c.what;
        EXPECT_TRUE(systems.empty() && sets.empty()) << c.what;
    }
}

// A block the kit allocator refuses fails the whole precompute, which then
// holds and leaves nothing.
TEST(EnlightenPrecompute, ABlockThatCannotBeAllocatedFailsThePrecomputeAndLeavesNothing)
{
    std::vector<PrecomputeSystemInput> in;
    std::vector<PrecomputeProbeSetInput> probes;
    SampleScene(in, probes);
    for (const char* refused : {"RadSystemCore", "InputWorkspace", "PrecomputedVisibilityData",
                                "TextureAlbedoWorkspaceMaterialData", "RadProbeSetCore"})
    {
        SCOPED_TRACE(refused);
        enlighten_test::RefusingAllocator allocator(refused);
        Geo::SetMemoryAllocator(&allocator);
        std::vector<PrecomputedSystem> systems;
        std::vector<RadProbeSetCore*> sets;
        EXPECT_FALSE(PrecomputeScene(in, probes, systems, sets));
        EXPECT_TRUE(systems.empty());
        EXPECT_TRUE(sets.empty());
        EXPECT_EQ(allocator.Live(), 0);
        Geo::SetMemoryAllocator(nullptr);
    }
}

// Over a fully covered 4 x 4 albedo grid, an 8 x 8 output texel blends its
// four neighbours bilinearly: texel (3, 4) sits at albedo (1.25, 1.75).
TEST(EnlightenPrecompute, AnOutputTexelBlendsItsFourAlbedoNeighboursBilinearly)
{
    PrecomputeSystemInput system;
    system.m_SystemId = kFloorId;
    system.m_OutputWidth = system.m_OutputHeight = 8;
    system.m_Materials = {Geo::GeoGuid{100, 1}};
    const float p0[3] = {0, 0, 0}, p1[3] = {0, 0, 1}, p2[3] = {1, 0, 1}, p3[3] = {1, 0, 0};
    const float uv00[2] = {0, 0}, uv01[2] = {0, 1}, uv11[2] = {1, 1}, uv10[2] = {1, 0};
    system.m_Triangles = {Triangle(p0, p1, p2, uv00, uv01, uv11), Triangle(p0, p2, p3, uv00, uv11, uv10)};
    Scene scene({system}, {});
    ASSERT_TRUE(scene.ok);
    std::vector<PrecomputedSystem>& systems = scene.systems;
    const RadSystemTransfer& t = *systems[0].m_Core->m_Transfer;
    ASSERT_EQ(t.m_NumPoints, 16) << "one point per albedo texel, in row order";
    const struct
    {
        int x, y;
        int32_t points[4];
        float weights[4];
    } cases[] = {
        {3, 4, {5, 6, 9, 10}, {0.75f * 0.25f, 0.25f * 0.25f, 0.75f * 0.75f, 0.25f * 0.75f}},
        {4, 3, {5, 6, 9, 10}, {0.25f * 0.75f, 0.75f * 0.75f, 0.25f * 0.25f, 0.75f * 0.25f}},
        {6, 5, {10, 11, 14, 15}, {0.25f * 0.75f, 0.75f * 0.75f, 0.25f * 0.25f, 0.75f * 0.25f}},
    };
    for (const auto& c : cases)
    {
        const OutputSample& sample = t.m_Output[c.y * 8 + c.x];
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(sample.m_Points[k], c.points[k]) << c.x << "," << c.y << " corner " << k;
            EXPECT_NEAR(sample.m_Weights[k], c.weights[k], 1e-6f) << c.x << "," << c.y << " corner " << k;
        }
    }
}

// An 8 x 8 output over a 4 x 4 albedo grid whose only covered texels are the
// listed ones (a small triangle around each centre). An output texel blends
// its four albedo neighbours when one is covered; when none is, it takes
// the nearest covered texel of the 6 x 6 window from two before its first
// neighbour to two past its last, or nothing.
TEST(EnlightenPrecompute, AnOutputTexelWithoutCoveredNeighboursTakesTheNearestWithinTwo)
{
    struct Probe
    {
        int x, y;
        int32_t point; // -1: no sample
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> covered;
        std::vector<Probe> probes;
    } cases[] = {
        {"covered neighbour", {{0, 0}}, {{1, 1, 0}}},
        {"nearest to the right", {{0, 0}}, {{4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, -1}}},
        {"nearest below", {{0, 0}}, {{0, 4, 0}, {0, 6, 0}, {0, 7, -1}}},
        {"nearest to the left and above", {{3, 3}}, {{1, 7, 0}, {0, 7, -1}, {7, 1, 0}, {7, 0, -1}}},
        {"the nearer of two", {{0, 0}, {3, 0}}, {{4, 2, 1}, {2, 2, 0}}},
        {"the nearer of two in a column", {{0, 0}, {0, 3}}, {{2, 4, 1}, {2, 3, 0}}},
    };
    const float pos[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (const auto& c : cases)
    {
        PrecomputeSystemInput system;
        system.m_SystemId = kFloorId;
        system.m_OutputWidth = system.m_OutputHeight = 8;
        system.m_Materials = {Geo::GeoGuid{100, 1}};
        for (const auto& [x, y] : c.covered)
        {
            const float u = (x + 0.5f) / 4.0f, v = (y + 0.5f) / 4.0f;
            const float a[2] = {u - 0.05f, v - 0.05f}, b[2] = {u + 0.05f, v - 0.05f}, d[2] = {u - 0.05f, v + 0.05f};
            system.m_Triangles.push_back(Triangle(pos[0], pos[1], pos[2], a, b, d));
        }
        Scene scene({system}, {});
        ASSERT_TRUE(scene.ok) << c.what;
        std::vector<PrecomputedSystem>& systems = scene.systems;
        const RadSystemTransfer& t = *systems[0].m_Core->m_Transfer;
        ASSERT_EQ(t.m_NumPoints, int32_t(c.covered.size())) << c.what;
        for (const Probe& p : c.probes)
        {
            const OutputSample& s = t.m_Output[p.y * 8 + p.x];
            int32_t point = -1;
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += s.m_Weights[k];
                if (s.m_Weights[k] > 0.0f)
                {
                    EXPECT_TRUE(point == -1 || point == s.m_Points[k]) << c.what << " " << p.x << "," << p.y;
                    point = s.m_Points[k];
                }
                else
                    EXPECT_EQ(s.m_Points[k], -1) << c.what << " " << p.x << "," << p.y;
            }
            EXPECT_EQ(point, p.point) << c.what << " " << p.x << "," << p.y;
            EXPECT_NEAR(sum, p.point < 0 ? 0.0f : 1.0f, 1e-5f) << c.what << " " << p.x << "," << p.y;
        }
    }
}

// Points sit on the albedo texels that the input's triangles cover, one per
// texel: a triangle reaching past the atlas places none beyond it, and a
// triangle no longer in the input places none at all.
TEST(EnlightenPrecompute, OnlyTheInputsTrianglesPlacePointsAndOnlyOnTheAtlas)
{
    const float p0[3] = {0, 0, 0}, p1[3] = {0, 0, 1}, p2[3] = {1, 0, 1}, p3[3] = {1, 0, 0};
    const float uv00[2] = {0, 0}, uv01[2] = {0, 1}, uv11[2] = {1, 1}, uv10[2] = {1, 0};
    const float uv02[2] = {0, 2}, uv12[2] = {1, 2}, uv20[2] = {2, 0}, uv21[2] = {2, 1};
    const float uvHalf0[2] = {0.5f, 0}, uvHalf1[2] = {0.5f, 1};
    const struct
    {
        const char* what;
        std::function<void(std::vector<PrecomputeTriangle>&)> triangles;
        int32_t points;
    } cases[] = {
        {"the atlas covered",
         [&](std::vector<PrecomputeTriangle>& t) {
             t = {Triangle(p0, p1, p2, uv00, uv01, uv11), Triangle(p0, p2, p3, uv00, uv11, uv10)};
         },
         16},
        {"twice as tall as the atlas",
         [&](std::vector<PrecomputeTriangle>& t) {
             t = {Triangle(p0, p1, p2, uv00, uv02, uv12), Triangle(p0, p2, p3, uv00, uv12, uv10)};
         },
         16},
        {"twice as wide as the atlas",
         [&](std::vector<PrecomputeTriangle>& t) {
             t = {Triangle(p0, p1, p2, uv00, uv01, uv21), Triangle(p0, p2, p3, uv00, uv21, uv20)};
         },
         16},
        // The removed triangle's bytes stay in the vector's spare room.
        {"the right half removed",
         [&](std::vector<PrecomputeTriangle>& t) {
             t = {Triangle(p0, p1, p2, uv00, uv01, uvHalf1), Triangle(p0, p2, p3, uv00, uvHalf1, uvHalf0),
                  Triangle(p3, p1, p2, uvHalf0, uv01, uv11), Triangle(p3, p2, p3, uvHalf0, uv11, uv10)};
             t.pop_back();
             t.pop_back();
         },
         8},
    };
    for (const auto& c : cases)
    {
        // Built in place: a copy would not keep the spare room.
        std::vector<PrecomputeSystemInput> in(1);
        in[0].m_SystemId = kFloorId;
        in[0].m_OutputWidth = in[0].m_OutputHeight = 8;
        in[0].m_Materials = {Geo::GeoGuid{100, 1}};
        c.triangles(in[0].m_Triangles);
        Scene scene(in, {});
        ASSERT_TRUE(scene.ok) << c.what;
        std::vector<PrecomputedSystem>& systems = scene.systems;
        const InputWorkspace& points = *systems[0].m_InputWorkspace;
        EXPECT_EQ(points.m_NumPoints, c.points) << c.what;
        std::set<std::pair<int32_t, int32_t>> texels;
        for (int32_t i = 0; i < points.m_NumPoints; ++i)
        {
            const InputPoint& p = points.m_Points[i];
            EXPECT_TRUE(p.m_AlbedoX >= 0 && p.m_AlbedoX < 4 && p.m_AlbedoY >= 0 && p.m_AlbedoY < 4)
                << c.what << ": point " << i << " at " << p.m_AlbedoX << "," << p.m_AlbedoY;
            texels.insert({p.m_AlbedoX, p.m_AlbedoY});
        }
        EXPECT_EQ(texels.size(), size_t(points.m_NumPoints)) << c.what << ": one point per texel";
    }
}

namespace
{
// A closed cube of side 2 around the origin, faces facing in, each face in
// its own sixth of the atlas (a 3 x 2 grid), of one system.
PrecomputeSystemInput ClosedCube()
{
    PrecomputeSystemInput cube;
    cube.m_SystemId = kWallId;
    cube.m_OutputWidth = 24;
    cube.m_OutputHeight = 16;
    cube.m_Materials = {Geo::GeoGuid{200, 2}};
    int face = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f})
        {
            float corner[4][3], uv[4][2];
            const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k)
            {
                // (u, v) along the next two axes; reversed on the + side so
                // that the face looks inwards.
                const float u = side > 0 ? square[k][1] : square[k][0];
                const float v = side > 0 ? square[k][0] : square[k][1];
                corner[k][axis] = side;
                corner[k][(axis + 1) % 3] = 2.0f * u - 1.0f;
                corner[k][(axis + 2) % 3] = 2.0f * v - 1.0f;
                uv[k][0] = (float(face % 3) + square[k][0]) / 3.0f;
                uv[k][1] = (float(face / 3) + square[k][1]) / 2.0f;
            }
            cube.m_Triangles.push_back(Triangle(corner[0], corner[1], corner[2], uv[0], uv[1], uv[2]));
            cube.m_Triangles.push_back(Triangle(corner[0], corner[2], corner[3], uv[0], uv[2], uv[3]));
            ++face;
        }
    return cube;
}
} // namespace

// Inside a closed box all light that leaves a surface arrives on another:
// the form factors from each point to the rest of the box add up to 1, and
// a probe at the centre sees the box in every direction, none of the sky,
// a mean over the sphere of 1 / pi of the exitance and no direction.
TEST(EnlightenPrecompute, InsideAClosedBoxTheFormFactorsOfEachPointAddUpToOne)
{
    PrecomputeProbeSetInput centre;
    centre.m_ProbeSetId = kProbesId;
    centre.m_Positions = {0, 0, 0};
    Scene scene({ClosedCube()}, {centre});
    ASSERT_TRUE(scene.ok);
    std::vector<PrecomputedSystem>& systems = scene.systems;
    std::vector<RadProbeSetCore*>& sets = scene.probeSets;
    const InputWorkspace& points = *systems[0].m_InputWorkspace;
    const RadSystemTransfer& t = *systems[0].m_Core->m_Transfer;
    ASSERT_EQ(points.m_NumPoints, 96) << "4 x 4 points a face";
    for (int32_t i = 0; i < points.m_NumPoints; ++i)
    {
        const float* n = points.m_Points[i].m_Normal;
        const float* p = points.m_Points[i].m_Position;
        EXPECT_LT(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 0.0f) << "point " << i << " faces in";
        float sum = 0.0f;
        for (int32_t e = t.m_TransferStart[i]; e < t.m_TransferStart[i + 1]; ++e)
            sum += t.m_Transfers[e].m_FormFactor;
        EXPECT_NEAR(sum, 1.0f, 0.15f) << "point " << i;
        EXPECT_EQ(systems[0].m_Visibility->m_SkyVisibility[i], 0.0f) << "point " << i;
    }
    const RadProbeSetTransfer& probe = *sets[0]->m_Transfer;
    ASSERT_EQ(probe.m_TransferStart[1], 96);
    float sh[4] = {0, 0, 0, 0};
    for (int32_t e = 0; e < probe.m_TransferStart[1]; ++e)
        for (int k = 0; k < 4; ++k)
            sh[k] += probe.m_Transfers[e].m_Sh[k];
    EXPECT_NEAR(sh[0], 1.0f / 3.14159265f, 0.03f);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(sh[k], 0.0f, 1e-3f) << "term " << k;
    EXPECT_EQ(probe.m_EnvironmentVisibility[0], 0.0f);
}

// A texel belongs to the triangle that covers its centre, in the albedo
// grid (its point) and in the output grid (its chart and normal).
TEST(EnlightenPrecompute, ATexelBelongsToTheTriangleThatCoversItsCentre)
{
    for (const auto& [right, top] : {std::pair{0.35f, 0.42f}, std::pair{0.42f, 0.35f}})
    {
        SCOPED_TRACE(testing::Message() << right << " x " << top);
        PrecomputeSystemInput system;
        system.m_SystemId = kFloorId;
        system.m_OutputWidth = system.m_OutputHeight = 8;
        system.m_Materials = {Geo::GeoGuid{100, 1}};
        const float p0[3] = {0, 0, 0}, p1[3] = {0, 0, 1}, p2[3] = {1, 0, 1}, p3[3] = {1, 0, 0};
        const float uv0[2] = {0, 0}, uv1[2] = {0, top}, uv2[2] = {right, top}, uv3[2] = {right, 0};
        system.m_Triangles = {Triangle(p0, p1, p2, uv0, uv1, uv2), Triangle(p0, p2, p3, uv0, uv2, uv3)};
        Scene scene({system}, {});
        ASSERT_TRUE(scene.ok);
        std::vector<PrecomputedSystem>& systems = scene.systems;
        std::set<std::pair<int32_t, int32_t>> placed, expected;
        const InputWorkspace& points = *systems[0].m_InputWorkspace;
        for (int32_t i = 0; i < points.m_NumPoints; ++i)
            placed.insert({points.m_Points[i].m_AlbedoX, points.m_Points[i].m_AlbedoY});
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                if ((float(x) + 0.5f) / 4.0f < right && (float(y) + 0.5f) / 4.0f < top)
                    expected.insert({x, y});
        EXPECT_EQ(placed, expected);
        EXPECT_EQ(size_t(points.m_NumPoints), expected.size());
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                const bool covered = (float(x) + 0.5f) / 8.0f < right && (float(y) + 0.5f) / 8.0f < top;
                const size_t i = size_t(y) * 8 + size_t(x);
                EXPECT_EQ(systems[0].m_ChartIds[i], covered ? 1 : 0) << x << "," << y;
                EXPECT_EQ(systems[0].m_NormalTexels[i], covered ? 0xFF80FF80u : 0u) << x << "," << y;
            }
    }
}

// A triangle collapsed to a point still lays out its texels: they face up
// (a finite normal) and carry no area.
TEST(EnlightenPrecompute, ACollapsedTriangleFacesUpWithoutArea)
{
    PrecomputeSystemInput system;
    system.m_SystemId = kFloorId;
    system.m_OutputWidth = system.m_OutputHeight = 4;
    system.m_Materials = {Geo::GeoGuid{100, 1}};
    const float p[3] = {1, 2, 3}, uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1};
    system.m_Triangles = {Triangle(p, p, p, uv0, uv1, uv2)};
    Scene scene({system}, {});
    ASSERT_TRUE(scene.ok);
    std::vector<PrecomputedSystem>& systems = scene.systems;
    const InputWorkspace& points = *systems[0].m_InputWorkspace;
    ASSERT_GT(points.m_NumPoints, 0);
    for (int32_t i = 0; i < points.m_NumPoints; ++i)
    {
        EXPECT_EQ(points.m_Points[i].m_Normal[0], 0.0f);
        EXPECT_EQ(points.m_Points[i].m_Normal[1], 1.0f);
        EXPECT_EQ(points.m_Points[i].m_Normal[2], 0.0f);
        EXPECT_EQ(points.m_Points[i].m_Area, 0.0f);
    }
    // (0, 1, 0) as bytes 128, 255, 128 and an opaque alpha; (0, 0) lies
    // inside the triangle.
    EXPECT_EQ(systems[0].m_NormalTexels[0], 0xFF80FF80u);
}

// Every triangle of the scene shades the sky: a probe under a wide roof
// sees about the lower half of a white sky, one out in the open all of it.
// A probe at the centre of a cube open on one side sees the sky through
// that side alone: one sixth of all directions.
TEST(EnlightenPrecompute, AProbeInABoxOpenOnOneSideSeesASixthOfTheSky)
{
    PrecomputeSystemInput box;
    box.m_SystemId = kWallId;
    box.m_OutputWidth = box.m_OutputHeight = 8;
    box.m_Materials = {Geo::GeoGuid{200, 2}};
    const float uv0[2] = {0.1f, 0.1f}, uv1[2] = {0.2f, 0.1f}, uv2[2] = {0.1f, 0.2f};
    // Faces at x = -1, x = 1, y = -1, y = 1 and z = -1; none at z = 1.
    auto corner = [](int axis, float side, float u, float v, float out[3]) {
        out[axis] = side;
        out[(axis + 1) % 3] = u;
        out[(axis + 2) % 3] = v;
    };
    const std::pair<int, float> faces[] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}, {2, -1}};
    for (const auto& [axis, side] : faces)
    {
        float a[3], b[3], c[3], d[3];
        corner(axis, side, -1, -1, a);
        corner(axis, side, 1, -1, b);
        corner(axis, side, 1, 1, c);
        corner(axis, side, -1, 1, d);
        box.m_Triangles.push_back(Triangle(a, b, c, uv0, uv1, uv2));
        box.m_Triangles.push_back(Triangle(a, c, d, uv0, uv1, uv2));
    }
    PrecomputeProbeSetInput set;
    set.m_ProbeSetId = kProbesId;
    set.m_Positions = {0, 0, 0};
    Scene scene({box}, {set});
    ASSERT_TRUE(scene.ok);
    std::vector<RadProbeSetCore*>& sets = scene.probeSets;
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_NEAR(sets[0]->m_Transfer->m_EnvironmentVisibility[0], 1.0f / 6.0f, 0.02f);
}

TEST(EnlightenPrecompute, ARoofShadesTheSkyOfAProbeBeneathIt)
{
    const float uv00[2] = {0, 0}, uv01[2] = {0, 1}, uv11[2] = {1, 1}, uv10[2] = {1, 0};
    PrecomputeSystemInput roof;
    roof.m_SystemId = kWallId;
    roof.m_Materials = {Geo::GeoGuid{200, 2}};
    const float r0[3] = {-6, 1, -6}, r1[3] = {-6, 1, 6}, r2[3] = {6, 1, 6}, r3[3] = {6, 1, -6};
    roof.m_Triangles = {Triangle(r0, r2, r1, uv00, uv11, uv01), Triangle(r0, r3, r2, uv00, uv10, uv11)};
    PrecomputeProbeSetInput set;
    set.m_ProbeSetId = kProbesId;
    set.m_Positions = {3, 0.5f, 3, 30, 0.5f, 0};
    Scene scene({roof}, {set});
    ASSERT_TRUE(scene.ok);
    std::vector<RadProbeSetCore*>& sets = scene.probeSets;

    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    std::vector<float> output(24, -1.0f);
    BaseProbeSet* probes = manager->AllocateProbeSet(sets[0], nullptr, 0, 4, output.data());
    ASSERT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
    manager->EnqueueSetProbeSetParameter(kProbesId, &BaseProbeSet::SetEnvironmentGuid, kEnvironmentId);
    const int r = 8;
    std::vector<float> cube(size_t(6 * r * r * 4), 1.0f);
    manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, r, cube.data()});
    manager->Update();
    manager->FlushCommands();
    const float under = output[0], open = output[12];
    EXPECT_GT(open, 0.0f);
    EXPECT_NEAR(under, 0.5f * open, 0.1f * open) << "under " << under << ", open " << open;
    manager->Release();
}

// The wall's directional output points where its bounce comes from: down
// and back towards the lit floor, whatever the floor's colour.
TEST(EnlightenSolver, TheDirectionalOutputPointsAtTheBouncingFloorOfAnyColour)
{
    const uint8_t colours[][3] = {{255, 255, 255}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    for (const auto& colour : colours)
    {
        SCOPED_TRACE(testing::Message() << int(colour[0]) << ", " << int(colour[1]) << ", " << int(colour[2]));
        Scene scene;
        IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
        const PrecomputedSystem& f = scene.systems[0];
        const PrecomputedSystem& w = scene.systems[1];
        BaseSystem* floor = manager->AllocateSystem(f.m_Core, f.m_InputWorkspace, f.m_Visibility, 1);
        BaseSystem* wall = manager->AllocateSystem(w.m_Core, w.m_InputWorkspace, w.m_Visibility, 2);
        ASSERT_TRUE(floor && wall);
        ASSERT_TRUE(manager->EnqueueAddSystem(floor) && manager->EnqueueAddSystem(wall));
        std::vector<uint8_t> floorAlbedo = SolidAlbedo(f.m_Core, colour[0], colour[1], colour[2]);
        std::vector<uint8_t> wallAlbedo = SolidAlbedo(w.m_Core, 200, 200, 200);
        manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                           SystemAlbedoData{0, floorAlbedo.data(), nullptr, 97.0f});
        manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                           SystemAlbedoData{0, wallAlbedo.data(), nullptr, 97.0f});
        manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
        for (int i = 0; i < 3; ++i)
            manager->Update();
        manager->FlushCommands();
        auto* cpu = static_cast<CpuSystem*>(wall);
        const uint8_t* out = static_cast<const uint8_t*>(cpu->GetOutputPointer(1));
        ASSERT_NE(out, nullptr);
        // The middle of the wall: x and y across it, z out of it.
        const uint8_t* texel = out + 8 * cpu->GetOutputRowBytes(1) + 8 * 4;
        EXPECT_LT(texel[1], 100) << "arriving from below";
        EXPECT_LT(texel[2], 128) << "from the floor's side of the wall";
        EXPECT_GT(texel[3], 0) << "with some directionality";
        manager->Release();
    }
}

// A probe gathers only the bounce it can see: one behind the wall gets
// nothing of the lit floor in front of it.
// A probe behind a surface gets none of its light, however far behind it
// is; one in front of it does.
TEST(EnlightenPrecompute, AProbeFarBehindASurfaceGetsNoneOfItsLight)
{
    std::vector<PrecomputeSystemInput> in;
    std::vector<PrecomputeProbeSetInput> probes;
    SampleScene(in, probes);
    in.resize(1); // the floor alone, facing up
    probes[0].m_Positions = {0, -30, 0, 0, -1, 0, 0, 30, 0};
    Scene scene(in, probes);
    ASSERT_TRUE(scene.ok);
    std::vector<PrecomputedSystem>& systems = scene.systems;
    std::vector<RadProbeSetCore*>& sets = scene.probeSets;
    const RadProbeSetTransfer& t = *sets[0]->m_Transfer;
    EXPECT_EQ(t.m_TransferStart[1] - t.m_TransferStart[0], 0) << "30 below";
    EXPECT_EQ(t.m_TransferStart[2] - t.m_TransferStart[1], 0) << "1 below";
    EXPECT_EQ(t.m_TransferStart[3] - t.m_TransferStart[2], systems[0].m_InputWorkspace->m_NumPoints) << "30 above";
}

// A probe sitting on an input point has no direction to it: it skips that
// point and stores only finite transfers from the others (the wall's).
TEST(EnlightenPrecompute, AProbeOnAnInputPointSkipsThatPointAndStoresOnlyFiniteTransfers)
{
    std::vector<PrecomputeSystemInput> in;
    std::vector<PrecomputeProbeSetInput> probes;
    SampleScene(in, probes);
    InputPoint on;
    {
        Scene scene;
        ASSERT_GT(scene.systems[0].m_InputWorkspace->m_NumPoints, 0);
        on = scene.systems[0].m_InputWorkspace->m_Points[0];
    }
    probes[0].m_Positions = {on.m_Position[0], on.m_Position[1], on.m_Position[2]};
    Scene scene(in, probes);
    ASSERT_TRUE(scene.ok);
    std::vector<RadProbeSetCore*>& sets = scene.probeSets;
    const RadProbeSetTransfer& t = *sets[0]->m_Transfer;
    EXPECT_GT(t.m_NumTransfers, 0) << "the wall faces the probe";
    for (int32_t e = 0; e < t.m_NumTransfers; ++e)
    {
        const ProbeTransferEntry& entry = t.m_Transfers[e];
        EXPECT_FALSE(t.m_Dependencies[entry.m_Dependency] == kFloorId && entry.m_Point == 0) << "the point it sits on";
        for (float v : entry.m_Sh)
            EXPECT_TRUE(std::isfinite(v)) << "transfer " << e;
    }
}

// Two systems laid on the same floor: each point of one sits on a point of
// the other, which has no direction to it and is skipped, and the rest lie
// in its plane. Neither stores a transfer, let alone one that is no number.
TEST(EnlightenPrecompute, PointsOfTwoSystemsThatCoincideGiveEachOtherNoTransfer)
{
    std::vector<PrecomputeSystemInput> in;
    std::vector<PrecomputeProbeSetInput> probes;
    SampleScene(in, probes);
    in[1] = in[0];
    in[1].m_SystemId = kWallId;
    Scene scene(in, {});
    ASSERT_TRUE(scene.ok);
    std::vector<PrecomputedSystem>& systems = scene.systems;
    ASSERT_EQ(systems.size(), 2u);
    for (const PrecomputedSystem& s : systems)
    {
        ASSERT_GT(s.m_InputWorkspace->m_NumPoints, 0);
        EXPECT_EQ(s.m_Core->m_Transfer->m_NumTransfers, 0);
    }
}

TEST(EnlightenPrecompute, AProbeBehindTheWallGetsNoneOfTheFloorsBounce)
{
    std::vector<PrecomputeSystemInput> in;
    std::vector<PrecomputeProbeSetInput> probeInputs;
    SampleScene(in, probeInputs);
    probeInputs[0].m_Positions = {0, 1, 3, 0, 1, -1.5f}; // behind the wall, over the floor
    Scene scene(in, probeInputs);
    ASSERT_TRUE(scene.ok);
    std::vector<PrecomputedSystem>& systems = scene.systems;
    std::vector<RadProbeSetCore*>& sets = scene.probeSets;
    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    std::vector<BaseSystem*> added;
    std::vector<std::vector<uint8_t>> albedo;
    for (const PrecomputedSystem& s : systems)
    {
        added.push_back(manager->AllocateSystem(s.m_Core, s.m_InputWorkspace, s.m_Visibility, 1));
        ASSERT_TRUE(added.back() && manager->EnqueueAddSystem(added.back()));
        albedo.push_back(SolidAlbedo(s.m_Core, 255, 255, 255));
    }
    manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, albedo[0].data(), nullptr, 97.0f});
    manager->EnqueueSetSystemParameter(kWallId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, albedo[1].data(), nullptr, 97.0f});
    std::vector<float> output(24, -1.0f);
    BaseProbeSet* probes = manager->AllocateProbeSet(sets[0], nullptr, 0, 4, output.data());
    ASSERT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
    manager->EnqueueUpdateLight(Geo::GeoGuid{7, 7}, DirectionalLight(1, 1, 1), 1, 0, 0, 1);
    for (int i = 0; i < 3; ++i)
        manager->Update();
    manager->FlushCommands();
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(output[size_t(k)], 0.0f) << "behind the wall, coefficient " << k;
    EXPECT_GT(output[12], 0.0f) << "over the floor";
    manager->Release();
}

namespace
{
// The red channel a uniform white sky gives a floor texel beside the
// floor's +z edge, with or without a tall, wide black wall standing there.
float SkyOnFloorBesideTheEdge(bool wall)
{
    const float uv00[2] = {0, 0}, uv01[2] = {0, 1}, uv11[2] = {1, 1}, uv10[2] = {1, 0};
    PrecomputeSystemInput floor;
    floor.m_SystemId = kFloorId;
    floor.m_Materials = {Geo::GeoGuid{100, 1}};
    const float f0[3] = {-100, 0, -100}, f1[3] = {-100, 0, 0}, f2[3] = {100, 0, 0}, f3[3] = {100, 0, -100};
    floor.m_Triangles = {Triangle(f0, f1, f2, uv00, uv01, uv11), Triangle(f0, f2, f3, uv00, uv11, uv10)};
    std::vector<PrecomputeSystemInput> in = {floor};
    if (wall)
    {
        PrecomputeSystemInput w;
        w.m_SystemId = kWallId;
        w.m_Materials = {Geo::GeoGuid{200, 2}};
        const float w0[3] = {-1000, 0, 0}, w1[3] = {1000, 0, 0}, w2[3] = {1000, 1000, 0}, w3[3] = {-1000, 1000, 0};
        w.m_Triangles = {Triangle(w0, w2, w1, uv00, uv11, uv10), Triangle(w0, w3, w2, uv00, uv01, uv11)};
        in.push_back(w);
    }
    std::vector<PrecomputedSystem> systems;
    std::vector<RadProbeSetCore*> sets;
    EXPECT_TRUE(PrecomputeScene(in, {}, systems, sets));
    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    BaseSystem* f = manager->AllocateSystem(systems[0].m_Core, systems[0].m_InputWorkspace, systems[0].m_Visibility, 1);
    EXPECT_TRUE(f && manager->EnqueueAddSystem(f));
    std::vector<uint8_t> black = SolidAlbedo(systems[0].m_Core, 0, 0, 0);
    manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetAlbedoData,
                                       SystemAlbedoData{0, black.data(), nullptr, 97.0f});
    manager->EnqueueSetSystemParameter(kFloorId, &BaseSystem::SetEnvironmentGuid, kEnvironmentId);
    std::vector<float> cube(size_t(6 * 8 * 8 * 4), 1.0f);
    manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, 8, cube.data()});
    manager->Update();
    manager->FlushCommands();
    auto* cpu = static_cast<CpuSystem*>(f);
    uint32_t packed = 0;
    std::memcpy(&packed, static_cast<const uint8_t*>(cpu->GetOutputPointer(0)) + 15 * cpu->GetOutputRowBytes(0) + 8 * 4,
                4);
    float rgb[3];
    DecodeRgbm(packed, kRgbmOutputRange, rgb);
    manager->Release();
    for (PrecomputedSystem& s : systems)
        ReleasePrecomputedSystem(s);
    return rgb[0];
}
} // namespace

// At the foot of a wall that fills the sky on its side, the floor sees half
// of the sky it sees in the open.
TEST(EnlightenPrecompute, AWallBesideTheFloorHidesHalfItsSky)
{
    const float open = SkyOnFloorBesideTheEdge(false);
    const float walled = SkyOnFloorBesideTheEdge(true);
    ASSERT_GT(open, 0.0f);
    EXPECT_NEAR(walled / open, 0.5f, 0.08f) << walled << " of " << open;
}

// The same point light two units along a surface's normal lights a point
// high on the wall as it lights the floor's.
TEST(EnlightenSolver, APointLightAlongTheNormalLightsTheWallAsTheFloor)
{
    Scene scene;
    const InputWorkspace* ws = scene.systems[1].m_InputWorkspace;
    InputWorkspaceDebugPoint point, highest;
    int32_t index = -1;
    for (int32_t i = 0; i < GetNumberOfPointsInInputWorkspace(ws); ++i)
        if (GetInputWorkspaceDebugPoint(ws, &point, i) && (index < 0 || point.m_Position.y > highest.m_Position.y))
        {
            highest = point;
            index = i;
        }
    ASSERT_GT(highest.m_Position.y, 3.0f);
    InputLight light = LightAboveFirstFloorPoint(kInputLightPoint);
    const float floor = LitAtFirstFloorPoint(light);
    ASSERT_GT(floor, 0.0f);
    light.m_Position = {highest.m_Position.x + 2.0f * highest.m_Normal.x, highest.m_Position.y + 2.0f * highest.m_Normal.y,
                        highest.m_Position.z + 2.0f * highest.m_Normal.z, 1.0f};
    EXPECT_NEAR(LitAtFirstFloorPoint(light, true, index), floor, 0.15f * floor);
}

// Each face of the environment cube lights a probe in the open from its own
// direction: the matching first-order coefficient has the face's sign.
// The environment's mean radiance weighs each texel by the solid angle it
// covers: a bright square in the middle of the +Y face, half the face wide,
// covers 4 asin(1 / 5) of the sphere's 4 pi, though a sixth of the face's
// texels.
TEST(EnlightenSolver, TheEnvironmentWeighsEachTexelByItsSolidAngle)
{
    PrecomputeProbeSetInput set;
    set.m_ProbeSetId = kProbesId;
    set.m_Positions = {0, 0, 0};
    std::vector<PrecomputedSystem> systems;
    std::vector<RadProbeSetCore*> sets;
    ASSERT_TRUE(PrecomputeScene({}, {set}, systems, sets));
    IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
    std::vector<float> output(12, -1.0f);
    BaseProbeSet* probes = manager->AllocateProbeSet(sets[0], nullptr, 0, 4, output.data());
    ASSERT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
    manager->EnqueueSetProbeSetParameter(kProbesId, &BaseProbeSet::SetEnvironmentGuid, kEnvironmentId);
    const int r = 8;
    std::vector<float> cube(size_t(6 * r * r * 4), 0.0f);
    for (int y = r / 4; y < 3 * r / 4; ++y)
        for (int x = r / 4; x < 3 * r / 4; ++x)
            cube[size_t(2 * r * r + y * r + x) * 4 + 1] = 1.0f;
    manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, r, cube.data()});
    manager->Update();
    manager->FlushCommands();
    // Green L0.
    EXPECT_NEAR(output[4], 4.0f * std::asin(0.2f) / (4.0f * 3.14159265f), 0.001f);
    EXPECT_EQ(output[0], 0.0f);
    EXPECT_GT(output[6], 0.0f) << "from above";
    // Mirror images of an environment have the same mean and mirrored
    // directions: a first or last column, a first or last row of a face.
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        EnvironmentSh sh[4];
        for (int k = 0; k < 4; ++k)
        {
            std::vector<float> side(size_t(6 * r * r * 4), 0.0f);
            for (int i = 0; i < r; ++i)
            {
                const int x = k < 2 ? (k == 0 ? 0 : r - 1) : i, y = k < 2 ? i : (k == 2 ? 0 : r - 1);
                side[size_t(face * r * r + y * r + x) * 4] = 1.0f;
            }
            ASSERT_TRUE(ProjectEnvironment(UpdateEnvironmentInfo{kEnvironmentId, r, side.data()}, sh[k]));
        }
        for (int k : {1, 3})
        {
            EXPECT_NEAR(sh[k].m_Sh[0], sh[k - 1].m_Sh[0], 1e-6f) << "mirror " << k;
            float moved = 0.0f;
            for (int axis = 1; axis < 4; ++axis)
            {
                const float a = sh[k].m_Sh[axis], b = sh[k - 1].m_Sh[axis];
                // Along the mirrored axis the term flips; along the others it stays.
                EXPECT_TRUE(std::fabs(a - b) < 1e-6f || std::fabs(a + b) < 1e-6f) << "mirror " << k << " axis " << axis;
                moved = std::max(moved, std::fabs(a - b));
            }
            EXPECT_GT(moved, 0.01f) << "mirror " << k;
        }
    }
    manager->Release();
    for (RadProbeSetCore* c : sets)
        DeleteRadProbeSetCore(c);
}

TEST(EnlightenSolver, EachEnvironmentFaceLightsAProbeFromItsDirection)
{
    PrecomputeProbeSetInput set;
    set.m_ProbeSetId = kProbesId;
    set.m_Positions = {0, 0, 0};
    std::vector<PrecomputedSystem> systems;
    std::vector<RadProbeSetCore*> sets;
    ASSERT_TRUE(PrecomputeScene({}, {set}, systems, sets));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        IUpdateManager* manager = CpuUpdateManager::Create(UpdateManagerProperties());
        std::vector<float> output(12, -1.0f);
        BaseProbeSet* probes = manager->AllocateProbeSet(sets[0], nullptr, 0, 4, output.data());
        ASSERT_TRUE(probes && manager->EnqueueAddProbeSet(probes));
        manager->EnqueueSetProbeSetParameter(kProbesId, &BaseProbeSet::SetEnvironmentGuid, kEnvironmentId);
        const int r = 4;
        std::vector<float> cube(size_t(6 * r * r * 4), 0.0f);
        for (int i = 0; i < r * r; ++i)
        {
            float* t = &cube[size_t(face * r * r + i) * 4];
            t[0] = 1.0f;
            t[3] = 1.0f;
        }
        manager->EnqueueUpdateEnvironment(UpdateEnvironmentInfo{kEnvironmentId, r, cube.data()});
        manager->Update();
        manager->FlushCommands();
        // Red: L0, then x, y and z.
        EXPECT_GT(output[0], 0.0f);
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        EXPECT_GT(output[size_t(1 + axis)] * sign, 0.5f * output[0]);
        for (int other = 0; other < 3; ++other)
        {
            if (other != axis)
            {
                EXPECT_LT(std::fabs(output[size_t(1 + other)]), 0.1f * output[0]) << "axis " << other;
            }
        }
        manager->Release();
    }
    for (RadProbeSetCore* s : sets)
        DeleteRadProbeSetCore(s);
}
