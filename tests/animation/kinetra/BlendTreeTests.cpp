// Blend-tree evaluation: the weight rules of every node kind and the leaf
// list with its blended duration, from trees made by the controller builder.
#include "Runtime/animation/kinetra/BlendTree.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"
#include "tools/databuild/ControllerBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinetra;
using databuild::BlendTreeDescription;

namespace
{
// A tree with its parameters, evaluated against clips of the given lengths.
struct TreeRig
{
    memory::ChainedAllocator arena{1 << 14};
    BlendTreeConstant* tree = nullptr;
    ValueArrayConstant* description = nullptr;
    ValueArray* values = nullptr;
    std::vector<ClipMuscleConstant*> constants;
    std::vector<StateMachineClip> clips;
    StateMachineClipTable table;
    BlendTreeInput input;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;

    TreeRig(const BlendTreeDescription& d, const std::vector<std::string>& parameters,
            const std::vector<float>& clipLengths)
    {
        databuild::ControllerDescription c;
        databuild::StateMachineDescription sm;
        databuild::StateDescription s;
        s.name = "S";
        s.motions.push_back(d);
        sm.states.push_back(s);
        c.stateMachines.push_back(sm);
        for (const std::string& p : parameters)
            c.parameters.push_back({p, kFloatType, 0});
        ControllerConstant* constant = databuild::BuildController(c, arena);
        tree = constant->m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0].Get();
        description = constant->m_Values.Get();
        values = CreateValueArray(description, arena);
        for (float length : clipLengths)
        {
            ClipMuscleConstant* k = memory::New<ClipMuscleConstant>(arena);
            k->m_StartTime = 0;
            k->m_StopTime = length;
            constants.push_back(k);
        }
        for (ClipMuscleConstant* k : constants)
            clips.push_back({k, 0});
        table = {clips.data(), uint32_t(clips.size())};
        input.m_Description = description;
        input.m_Values = values;
        output = CreateBlendTreeOutput(tree->m_NodeCount, arena);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, arena);
    }

    void Set(const std::string& name, float v)
    {
        const uint32_t i = FindValueIndex(description, databuild::AnimationNameID(name));
        values->m_FloatValues[description->m_ValueArray[i].m_Index] = v;
    }

    // The weight of each clip index (0 when not listed).
    std::vector<float> Evaluate()
    {
        EvaluateBlendTree(*tree, input, *output, *workspace, table);
        std::vector<float> w(clips.size(), 0.0f);
        for (uint32_t i = 0; i < output->m_Capacity && output->m_Leaves[i].m_ClipIndex != kNoClip; ++i)
            w[output->m_Leaves[i].m_ClipIndex] += output->m_Leaves[i].m_Weight;
        return w;
    }
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " child " << i;
}
} // namespace

TEST(KinetraBlendTree, OneDimensionalWeightsFollowTheThresholdsWithoutNormalising)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    } cases[] = {
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}},
        {{0, 1, 2}, -3.0f, {1, 0, 0}},
        {{0, 1, 2}, 7.0f, {0, 0, 1}},
        {{0, 1, 2}, 0.25f, {0.75f, 0.25f, 0}},
        // Two children on one threshold both get 1 there.
        {{0, 1, 1}, 1.0f, {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        TreeRig rig(BlendTreeDescription::Blend1d("Speed", c.thresholds, {0, 1, 2}), {"Speed"}, {1, 1, 1});
        rig.Set("Speed", c.x);
        ExpectWeights(rig.Evaluate(), c.expected, "x = " + std::to_string(c.x));
    }
    // Thresholds 0, 1, 1 at 1: the sum is 2, so the duration is not divided.
    TreeRig rig(BlendTreeDescription::Blend1d("Speed", {0, 1, 1}, {0, 1, 2}), {"Speed"}, {2, 2, 2});
    rig.Set("Speed", 1);
    rig.Evaluate();
    EXPECT_NEAR(rig.output->m_Duration, 4.0f, 1e-5f);
}

TEST(KinetraBlendTree, DirectWeightsDropNegativesAndNormaliseATotalAboveOne)
{
    TreeRig rig(BlendTreeDescription::Direct({"A", "B", "C"}, {0, 1, 2}, true), {"A", "B", "C"}, {1, 1, 1});
    rig.Set("A", 0.8f);
    rig.Set("B", -0.5f);
    rig.Set("C", 0.9f);
    ExpectWeights(rig.Evaluate(), {0.8f / 1.2f, 0, 0.9f / 1.2f}, "normalised");

    TreeRig plain(BlendTreeDescription::Direct({"A", "", "C"}, {0, 1, 2}, false), {"A", "C"}, {1, 1, 1});
    plain.Set("A", 0.8f);
    plain.Set("C", 0.9f);
    ExpectWeights(plain.Evaluate(), {0.8f, 0, 0.9f}, "not normalised, one child without a parameter");
}

TEST(KinetraBlendTree, SimpleDirectionalSolvesBetweenTheTwoNeighboursAroundTheInput)
{
    const std::vector<float2> withCentre = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<float2> noCentre = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    struct Case
    {
        std::vector<float2> positions;
        float x, y;
        std::vector<float> expected;
    } cases[] = {
        {withCentre, 0.25f, 0.25f, {0.5f, 0.25f, 0.25f}},
        {withCentre, 0, 0, {1, 0, 0}},
        {withCentre, 0.5f, 0.25f, {0.25f, 0.5f, 0.25f}},
        {noCentre, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
        // No centre child: the centre's share is spread over every child.
        {noCentre, 0.5f, 0, {0.5f + 0.125f, 0.125f, 0.125f, 0.125f}},
        // Two children at the origin: nothing to weigh by.
        {{{0, 0}, {0, 0}, {1, 0}}, 0.5f, 0.5f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> clipIndices;
        std::vector<float> lengths;
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            clipIndices.push_back(int32_t(i));
            lengths.push_back(1);
        }
        TreeRig rig(BlendTreeDescription::Blend2d(kBlendSimpleDirectional2d, "X", "Y", c.positions, clipIndices),
                    {"X", "Y"}, lengths);
        rig.Set("X", c.x);
        rig.Set("Y", c.y);
        ExpectWeights(rig.Evaluate(), c.expected, "input " + std::to_string(c.x) + ", " + std::to_string(c.y));
    }
}

TEST(KinetraBlendTree, FreeformWeightsAreNormalisedAndPeakAtTheirChild)
{
    const std::vector<float2> square = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (uint32_t type : {uint32_t(kBlendFreeformCartesian2d), uint32_t(kBlendFreeformDirectional2d)})
    {
        TreeRig rig(BlendTreeDescription::Blend2d(type, "X", "Y", square, {0, 1, 2, 3, 4}), {"X", "Y"},
                    {1, 1, 1, 1, 1});
        for (size_t child = 0; child < square.size(); ++child)
        {
            rig.Set("X", square[child].x);
            rig.Set("Y", square[child].y);
            const std::vector<float> w = rig.Evaluate();
            EXPECT_NEAR(w[child], 1.0f, 1e-4f) << "type " << type << " child " << child;
        }
        rig.Set("X", 0.3f);
        rig.Set("Y", 0.4f);
        float sum = 0;
        for (float w : rig.Evaluate())
        {
            EXPECT_GE(w, 0.0f);
            sum += w;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << "type " << type;
    }
}

TEST(KinetraBlendTree, FreeformDirectionalStartsFromTheWholeRadiansOfTheAngle)
{
    // Two children without neighbours: only the start weights remain, so the
    // normalised pair shows them (1 for 0.9 rad, 1 - 1/pi for 1.2 rad).
    TreeRig rig(BlendTreeDescription::Blend2d(kBlendFreeformDirectional2d, "X", "Y",
                                              {{std::cos(0.9f), std::sin(0.9f)}, {std::cos(-1.2f), std::sin(-1.2f)}},
                                              {0, 1}),
                {"X", "Y"}, {1, 1});
    Blend2dDataConstant& data = *rig.tree->m_NodeArray[0]->m_Blend2dData;
    for (uint32_t i = 0; i < data.m_ChildNeighborListCount; ++i)
        data.m_ChildNeighborListArray[i].m_Count = 0;
    rig.Set("X", 1);
    rig.Set("Y", 0);
    const std::vector<float> w = rig.Evaluate();
    const float a = 1, b = 1 - 0.31830987f;
    EXPECT_NEAR(w[0], a / (a + b), 1e-5f);
    EXPECT_NEAR(w[1], b / (a + b), 1e-5f);
}

TEST(KinetraBlendTree, LeavesListTheirClipsDurationsAndLeafPositions)
{
    // Empty tree: no entries, duration 1.
    {
        TreeRig rig(BlendTreeDescription(), {}, {});
        rig.Evaluate();
        EXPECT_EQ(rig.output->m_Capacity, 0u);
        EXPECT_FLOAT_EQ(rig.output->m_Duration, 1.0f);
    }
    // One leaf: weight 1, time scale 1 / duration (1 for 0), duration |L x d|
    // (0 for d 0: the state then plays it over 1).
    for (float d : {2.0f, 0.0f, -0.5f})
    {
        TreeRig rig(BlendTreeDescription::Leaf(0, d), {}, {3});
        rig.Evaluate();
        const BlendTreeLeafOutput& leaf = rig.output->m_Leaves[0];
        EXPECT_FLOAT_EQ(leaf.m_Weight, 1);
        EXPECT_FLOAT_EQ(leaf.m_TimeScale, d == 0 ? 1 : 1 / d) << d;
        EXPECT_FLOAT_EQ(rig.output->m_Duration, std::fabs(3 * d)) << d;
    }
    // A zero-weight leaf gets no entry but still counts for the leaves after
    // it; the duration is the weighted sum of the clips' lengths.
    TreeRig rig(BlendTreeDescription::Blend1d("Speed", {0, 1, 2}, {0, 1, 2}), {"Speed"}, {1, 2, 4});
    rig.Set("Speed", 1.5f);
    rig.Evaluate();
    ASSERT_EQ(rig.output->m_Leaves[0].m_ClipIndex, 1u);
    EXPECT_EQ(rig.output->m_Leaves[0].m_LeafIndex, 1u);
    EXPECT_EQ(rig.output->m_Leaves[1].m_LeafIndex, 2u);
    EXPECT_EQ(rig.output->m_Leaves[2].m_ClipIndex, kNoClip);
    EXPECT_NEAR(rig.output->m_Duration, 0.5f * 2 + 0.5f * 4, 1e-5f);
}

TEST(KinetraBlendTree, LeafWeightsBelowOneStretchTheDuration)
{
    TreeRig rig(BlendTreeDescription::Direct({"A", "B"}, {0, 1}, false), {"A", "B"}, {2, 2});
    rig.Set("A", 0.25f);
    rig.Set("B", 0.25f);
    rig.Evaluate();
    EXPECT_NEAR(rig.output->m_Duration, (0.25f * 2 + 0.25f * 2) / 0.5f, 1e-5f);
    rig.Set("A", 0);
    rig.Set("B", 0);
    rig.Evaluate();
    EXPECT_FLOAT_EQ(rig.output->m_Duration, 1.0f);
}

// A node whose parameter is missing must not reuse the child weights the
// previous node left in the scratch row.
TEST(KinetraBlendTree, ANodeWithAMissingParameterGivesItsChildrenNothing)
{
    // Root (direct, parameter A) over two 1D nodes: the first blends by
    // Speed, the second by a parameter that does not exist.
    BlendTreeDescription d;
    databuild::BlendNodeDescription root;
    root.type = kBlendDirect;
    root.directParameters = {"A", "A"};
    root.children = {1, 2};
    databuild::BlendNodeDescription first;
    first.type = kBlend1d;
    first.parameterX = "Speed";
    first.thresholds = {0, 1};
    first.children = {3, 4};
    databuild::BlendNodeDescription second = first;
    second.parameterX = "Missing";
    second.children = {5, 6};
    d.nodes = {root, first, second};
    for (int32_t clip = 0; clip < 4; ++clip)
    {
        databuild::BlendNodeDescription leaf;
        leaf.clip = clip;
        d.nodes.push_back(leaf);
    }
    TreeRig rig(d, {"A", "Speed"}, {1, 1, 1, 1});
    rig.Set("A", 0.5f);
    rig.Set("Speed", 0.25f);
    ExpectWeights(rig.Evaluate(), {0.375f, 0.125f, 0, 0}, "second node's children");
}

// Every weight of a cartesian node can vanish (an input far outside the
// bands); the node then shares evenly instead of dividing by zero.
TEST(KinetraBlendTree, CartesianWeightsThatAllVanishShareEvenly)
{
    TreeRig rig(BlendTreeDescription::Blend2d(kBlendFreeformCartesian2d, "X", "Y", {{-1, 0}, {1, 0}}, {0, 1}),
                {"X", "Y"}, {1, 1});
    // Pair vectors that never let the input through.
    Blend2dDataConstant& data = *rig.tree->m_NodeArray[0]->m_Blend2dData;
    for (uint32_t i = 0; i < data.m_ChildPairAvgMagInvCount; ++i)
        data.m_ChildPairAvgMagInvArray[i] = 100;
    data.m_ChildPairVectorArray[0 * 2 + 1] = {1, 0};
    data.m_ChildPairVectorArray[1 * 2 + 0] = {-1, 0};
    rig.Set("X", 0);
    rig.Set("Y", 50);
    const std::vector<float> w = rig.Evaluate();
    ASSERT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
    ExpectWeights(w, {0.5f, 0.5f}, "vanished");
}

// Two neighbours on one line through the origin make the solve singular.
TEST(KinetraBlendTree, SimpleDirectionalNeighboursOnOneLineStayFinite)
{
    // Up and down are the neighbours of an input just left of up: the
    // better-scored one takes the input's projection, the centre the rest.
    TreeRig rig(BlendTreeDescription::Blend2d(kBlendSimpleDirectional2d, "X", "Y", {{0, 0}, {0, 1}, {0, -1}},
                                              {0, 1, 2}),
                {"X", "Y"}, {1, 1, 1});
    rig.Set("X", -0.5f);
    rig.Set("Y", 0.1f);
    const std::vector<float> w = rig.Evaluate();
    for (float v : w)
        ASSERT_TRUE(std::isfinite(v));
    ExpectWeights(w, {0.9f, 0.1f, 0}, "singular solve");
}

TEST(KinetraBlendTree, ACheckRefusesTreesWhoseIndicesLeaveTheirArrays)
{
    auto damaged = [](void (*damage)(BlendTreeConstant&)) {
        TreeRig rig(BlendTreeDescription::Blend2d(kBlendFreeformCartesian2d, "X", "Y", {{0, 0}, {1, 0}}, {0, 1}),
                    {"X", "Y"}, {1, 1});
        EXPECT_TRUE(CheckConstant(*rig.tree));
        damage(*rig.tree);
        return CheckConstant(*rig.tree);
    };
    EXPECT_FALSE(damaged([](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 9; }));
    EXPECT_FALSE(damaged([](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[0] = 0; })); // a cycle
    EXPECT_FALSE(damaged([](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend2dData->m_ChildPositionCount = 1; }));
    EXPECT_FALSE(damaged([](BlendTreeConstant& t) {
        t.m_NodeArray[0]->m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0] = 5;
    }));
    EXPECT_FALSE(damaged([](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend2dData.Reset(); }));
}
