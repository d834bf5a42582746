// The mesh colour pulse: the triangles fall into connected groups that are
// never merged, and over frames each group's red channel follows the pulse
// curve at the game time plus the group's own phase, repeating with the
// curve's length, while green, blue and alpha stay white.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game/play/MeshColorPulse.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using namespace bodytest;
using Game::MeshColorPulse;
using Groups = std::vector<std::vector<int32_t>>;

template <typename T> ambrel::ArrayOf<T>* ArrayOf(std::initializer_list<T> values)
{
    auto* a = static_cast<ambrel::ArrayOf<T>*>(ambrel::NewArray(ambrel::ClassOf<T>(), values.size()));
    size_t i = 0;
    for (const T& v : values)
        (*a)[i++] = v;
    return a;
}

Groups GroupsOf(ambrel::List* groups)
{
    Groups out;
    for (int32_t g = 0; g < groups->size; ++g)
    {
        auto* group = static_cast<ambrel::List*>(ambrel::ListGet(groups, g));
        out.emplace_back();
        for (int32_t i = 0; i < group->size; ++i)
            out.back().push_back(MeshColorPulse::GroupAt(group, i));
    }
    return out;
}

TEST(ColorPulseGroups, TrianglesJoinTheFirstGroupTheyTouchAndGroupsNeverMerge)
{
    BodyWorld world;
    struct Case
    {
        const char* name;
        std::initializer_list<int32_t> triangles;
        Groups groups;
    } cases[] = {
        {"two separate quads", {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        // The last triangle links the first two groups: its new corners go to the first.
        {"a late link", {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 3, 9}, {{0, 1, 2, 3, 9}, {3, 4, 5}, {6, 7, 8}}},
        {"one corner shared with a later group only", {0, 1, 2, 3, 4, 5, 5, 6, 7}, {{0, 1, 2}, {3, 4, 5, 6, 7}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupsOf(MeshColorPulse::GroupTriangles(ArrayOf<int32_t>(c.triangles))), c.groups);
    }
}

// Two quads side by side without colours, the curve rising from 0 to 1 over
// 2 seconds.
TEST(ColorPulse, EachGroupPulsesWithItsOwnPhaseAndRepeatsWithTheCurve)
{
    BodyWorld world;
    VE::GameObject* go = world.NewGameObject("Decoration");
    VE::Mesh* mesh = VE::New<VE::Mesh>();
    mesh->set_vertices(ArrayOf<VE::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {3, 0, 0}, {4, 0, 0},
                                             {3, 1, 0}, {4, 1, 0}}));
    mesh->set_triangles(ArrayOf<int32_t>({0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5}));
    ASSERT_EQ(mesh->get_colors()->length, 0u) << "made without colours";
    auto* filter = world.Add<VE::MeshFilter>(go);
    filter->set_sharedMesh(mesh);
    auto* pulse = world.Add<MeshColorPulse>(go);
    pulse->meshFilter = filter;
    pulse->pulseCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 1.0f);

    world.Frame();
    ASSERT_NE(pulse->mesh, nullptr);
    EXPECT_EQ(pulse->curveLength, 2.0f);
    ASSERT_EQ(pulse->groups->size, 2);
    ASSERT_EQ(pulse->phases->length, 2u);
    const float phase[2] = {(*pulse->phases)[0], (*pulse->phases)[1]};
    for (float p : phase)
    {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 2.0f);
    }
    EXPECT_NE(phase[0], phase[1]) << "independent draws";

    // Red of the first vertex of each group, frame by frame over 3 seconds.
    std::vector<float> reds[2];
    for (int frame = 0; frame < 150; ++frame)
    {
        world.Frame();
        const float t = VE::Time::get_time();
        ambrel::ArrayOf<VE::Color>* colors = pulse->mesh->get_colors();
        ASSERT_EQ(colors->length, 8u);
        for (int g = 0; g < 2; ++g)
        {
            const float expected = std::fmod(t + phase[g], 2.0f) / 2.0f;
            for (int v = 4 * g; v < 4 * g + 4; ++v)
            {
                const VE::Color c = (*colors)[size_t(v)];
                ASSERT_NEAR(c.r, expected, 1e-3f) << "group " << g << " vertex " << v << " at " << t;
                ASSERT_EQ(c.g, 1.0f);
                ASSERT_EQ(c.b, 1.0f);
                ASSERT_EQ(c.a, 1.0f);
            }
            reds[g].push_back((*colors)[size_t(4 * g)].r);
        }
    }
    // 2 seconds later (100 frames) each group shows the same red again, and
    // in between it has really moved.
    for (int g = 0; g < 2; ++g)
    {
        float lowest = 1.0f, highest = 0.0f;
        for (size_t i = 0; i + 100 < reds[g].size(); ++i)
        {
            const float change = std::fabs(reds[g][i + 100] - reds[g][i]);
            if (change > 1e-3f)
            {
                EXPECT_GT(change, 0.99f) << "only at the curve's wrap";
            }
        }
        for (float red : reds[g])
        {
            lowest = std::min(lowest, red);
            highest = std::max(highest, red);
        }
        EXPECT_LT(lowest, 0.1f);
        EXPECT_GT(highest, 0.9f);
    }
}

TEST(ColorPulse, ACurveWithoutKeysFailsTheStartWithAnIndexError)
{
    BodyWorld world;
    VE::GameObject* go = world.NewGameObject("Decoration");
    VE::Mesh* mesh = VE::New<VE::Mesh>();
    mesh->set_vertices(ArrayOf<VE::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    mesh->set_triangles(ArrayOf<int32_t>({0, 2, 1}));
    auto* filter = world.Add<VE::MeshFilter>(go);
    filter->set_sharedMesh(mesh);
    auto* pulse = world.Add<MeshColorPulse>(go);
    pulse->meshFilter = filter;
    pulse->pulseCurve = VE::New<VE::AnimationCurve>();
    LogRecorder log;
    world.Frame();
    EXPECT_GE(log.Count("IndexOutOfRangeException"), 1u);
    EXPECT_EQ(pulse->phases, nullptr);
}
} // namespace
