// Merging the bindings of several clips into one set: slot order, per-clip
// curve maps, constant transform values, controller parameters and layer
// masks.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "Runtime/objects/BaseObject.h"
#include "tests/animation/AnimationSetTestSupport.h"
#include "tools/databuild/AnimationBuilders.h"

#include <gtest/gtest.h>

using namespace animation_test;
using namespace kinetra;

namespace
{
// Builds merged binding sets from small hand-made clips and checks the slots, per-clip curve maps,
// value list and layer masks that come out. Each test makes clips through Clip(), stores the set
// it creates in m_Set and reads the results through the set's animationSet. The fixture owns both:
// TearDown destroys the set first, then the clips, because the set's records hold pointers to the
// clips and into their binding data. A test that builds more than one set must destroy the earlier
// one itself.
class AnimationSetBindingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        DestroyAnimationSetBindings(m_Set, m_Allocator);
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
    }
    AnimationClip* Clip(const std::vector<ClipBinding>& bindings)
    {
        m_Clips.push_back(MakeClip(bindings));
        return m_Clips.back();
    }
    // Copies count entries so that a whole map can be compared at once. A null map becomes an
    // empty vector, which makes a comparison fail instead of reading through null.
    std::vector<int16_t> Map(const int16_t* map, uint32_t count)
    {
        return map ? std::vector<int16_t>(map, map + count) : std::vector<int16_t>();
    }
    std::vector<AnimationClip*> m_Clips;
    memory::KinetraAllocator m_Allocator{kMemAnimation};
    AnimationSetBindings* m_Set = nullptr;
};

TEST_F(AnimationSetBindingsTest, OverlappingAndDisjointClipsShareOneSlotOrder)
{
    // Clip 0: position of Arm, float on a renderer, rotation of Hand.
    // Clip 1: position of Arm, scale of Hand, another float, a reference.
    AnimationClip* a =
        Clip({Animated(TransformBinding("Arm", 1)), Animated(FloatBinding("Arm", "a", kClassMeshRenderer)),
              Animated(TransformBinding("Arm/Hand", 2))});
    // The bindings are listed in a different order from clip 0's, so the same Arm position sits at
    // curve 0 in one clip and curve 4 in the other while both share one slot.
    AnimationClip* b = Clip({Animated(FloatBinding("Arm", "z", kClassMeshRenderer)),
                             Animated(TransformBinding("Arm/Hand", 3)), Animated(TransformBinding("Arm", 1)),
                             Animated(ReferenceBinding("Arm", "sprite"))});
    m_Set = CreateClipAnimationSetBindings({a, b}, m_Allocator);

    // Transforms by attribute, then path; all animated.
    ASSERT_EQ(m_Set->transformBindingCount, 3u);
    EXPECT_EQ(m_Set->animatedTransformCount, 3u);
    EXPECT_EQ(m_Set->transformBindings[0].attribute, 1u);
    EXPECT_EQ(m_Set->transformBindings[1].attribute, 2u);
    EXPECT_EQ(m_Set->transformBindings[2].attribute, 3u);
    EXPECT_EQ(m_Set->transformBindings[0].path, Hash("Arm"));
    ASSERT_EQ(m_Set->floatBindingCount, 2u);
    ASSERT_EQ(m_Set->integerBindingCount, 1u);
    // Float slots are ordered by attribute hash, not by name, so the test works out which comes
    // first and picks its expected values to match.
    const bool aBeforeZ = Hash("a") < Hash("z");
    EXPECT_EQ(m_Set->floatBindings[0].attribute, aBeforeZ ? Hash("a") : Hash("z"));
    EXPECT_EQ(m_Set->constantValueCount, 0u);

    const AnimationSet& set = *m_Set->animationSet;
    EXPECT_EQ(set.m_LayerCount, 1u);
    ASSERT_EQ(set.m_ClipCount, 2u);
    // Clip 0's curves: Arm position 0-2, float a 3, Hand rotation 4-7.
    const AnimationSetClip& c0 = set.m_ClipConstant[0];
    // A map is indexed by the slot within its value type and yields the clip's first curve for
    // that value, or -1 when the clip lacks it. Curves are counted in the clip's own binding
    // order: position takes 3, float 1, rotation 4, so rotation starts at 3 + 1 = 4.
    EXPECT_EQ(Map(c0.m_PositionMap, 1), std::vector<int16_t>({0}));
    EXPECT_EQ(Map(c0.m_RotationMap, 1), std::vector<int16_t>({4}));
    EXPECT_EQ(Map(c0.m_ScaleMap, 1), std::vector<int16_t>({-1}));
    EXPECT_EQ(Map(c0.m_FloatMap, 2), aBeforeZ ? std::vector<int16_t>({3, -1}) : std::vector<int16_t>({-1, 3}));
    EXPECT_EQ(Map(c0.m_IntegerMap, 1), std::vector<int16_t>({-1}));
    // 3 position + 1 float + 4 rotation curves; with no constant transforms, none are left out of
    // the count.
    EXPECT_EQ(c0.m_TotalUsedOptimizedCurveCount, 8);
    // Clip 1's curves: float z 0, Hand scale 1-3, Arm position 4-6, reference 7.
    const AnimationSetClip& c1 = set.m_ClipConstant[1];
    EXPECT_EQ(Map(c1.m_PositionMap, 1), std::vector<int16_t>({4}));
    EXPECT_EQ(Map(c1.m_RotationMap, 1), std::vector<int16_t>({-1}));
    EXPECT_EQ(Map(c1.m_ScaleMap, 1), std::vector<int16_t>({1}));
    EXPECT_EQ(Map(c1.m_FloatMap, 2), aBeforeZ ? std::vector<int16_t>({-1, 0}) : std::vector<int16_t>({0, -1}));
    EXPECT_EQ(Map(c1.m_IntegerMap, 1), std::vector<int16_t>({7}));
    EXPECT_EQ(c1.m_TotalUsedOptimizedCurveCount, 8);
    // Compares addresses: the record points at the mapping inside the clip's binding constant, so
    // the clip has to outlive the set.
    EXPECT_EQ(c1.m_PPtrCurveMapping, &b->GetBindingConstant().pptrCurveMapping);

    // Values: floats, the reference, then the transforms in list order.
    const ValueArrayConstant& values = *set.m_DynamicFullValuesConstant;
    // Two floats, one reference and three transforms, with the overlapping Arm position counted
    // once.
    ASSERT_EQ(values.m_Count, 6u);
    const uint32_t types[] = {kFloatType, kFloatType, kIntType, kPositionType, kQuaternionType, kScaleType};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(values.m_ValueArray[i].m_Type, types[i]) << i;
    // m_Index restarts for each value type; this is the second float, hence 1.
    EXPECT_EQ(values.m_ValueArray[1].m_Index, 1u);
    EXPECT_EQ(values.m_ValueArray[3].m_ID, Hash("Arm"));
    EXPECT_EQ(values.m_ValueArray[5].m_ID, Hash("Arm/Hand"));
    EXPECT_EQ(set.m_AdditionalCount, 0u);
    EXPECT_EQ(set.m_GravityWeightIndex, -1);
}

TEST_F(AnimationSetBindingsTest, TransformsHeldAtOneConstantInEveryClipAreRecognised)
{
    // Each row describes the Arm position in two clips. It counts as constant only if every clip
    // that has the binding holds it at the same values; a clip without the binding does not spoil
    // that, as the last row shows.
    const struct
    {
        const char* name;
        std::vector<float> first, second; // empty second: the second clip animates it
        bool secondHasIt;
        bool constant;
    } cases[] = {
        {"the same constant in both clips", {1, 2, 3}, {1, 2, 3}, true, true},
        {"different constants", {1, 2, 3}, {1, 2, 4}, true, false},
        {"constant in one, animated in the other", {1, 2, 3}, {}, true, false},
        {"constant in the only clip that has it", {1, 2, 3}, {}, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Other is animated in both clips, so there is always one animated transform for Arm to be
        // sorted against.
        std::vector<ClipBinding> second = {Animated(TransformBinding("Other", 1))};
        if (c.secondHasIt)
            second.push_back(c.second.empty() ? Animated(TransformBinding("Arm", 1))
                                              : Constant(TransformBinding("Arm", 1), c.second));
        // Arm comes last in the clip, so its curves 3-5 trail the animated curves 0-2. That is why
        // the used count below is 3 when Arm is constant and 6 when it is not.
        AnimationClip* a = Clip({Animated(TransformBinding("Other", 1)), Constant(TransformBinding("Arm", 1), c.first)});
        AnimationClip* b = Clip(second);
        m_Set = CreateClipAnimationSetBindings({a, b}, m_Allocator);
        ASSERT_EQ(m_Set->transformBindingCount, 2u);
        const AnimationSetTransformBinding& last = m_Set->transformBindings[1];
        // Checked only for the constant rows; in the others both bindings are animated positions
        // and their order depends on the path hashes.
        const bool armLast = last.path == Hash("Arm");
        if (c.constant)
        {
            EXPECT_TRUE(armLast) << "the constant binding goes after the animated ones";
            EXPECT_EQ(m_Set->animatedTransformCount, 1u);
            ASSERT_EQ(m_Set->constantValueCount, 3u);
            EXPECT_EQ(std::vector<float>(m_Set->constantValues, m_Set->constantValues + 3), c.first);
            // Clip 0's trailing constant curves are not evaluated.
            EXPECT_EQ(m_Set->animationSet->m_ClipConstant[0].m_TotalUsedOptimizedCurveCount, 3);
        }
        else
        {
            EXPECT_EQ(m_Set->animatedTransformCount, 2u);
            EXPECT_EQ(m_Set->constantValueCount, 0u);
            EXPECT_EQ(m_Set->animationSet->m_ClipConstant[0].m_TotalUsedOptimizedCurveCount, 6);
        }
        // Whatever its state, the position slots stay in transform-list order.
        const ValueArrayConstant& values = *m_Set->animationSet->m_DynamicFullValuesConstant;
        EXPECT_EQ(values.m_ValueArray[1].m_Index, 1u);
        // The next pass overwrites m_Set, so this set is released here. Clearing the pointer keeps
        // TearDown from destroying the last one twice. The clips stay in m_Clips until TearDown.
        DestroyAnimationSetBindings(m_Set, m_Allocator);
        m_Set = nullptr;
    }
}

TEST_F(AnimationSetBindingsTest, AnimatorCurvesDriveParametersOrGetNoSlot)
{
    // The controller lives in this local arena, which goes out of scope before TearDown destroys
    // the set.
    memory::ChainedAllocator arena(4096);
    ControllerConstant* controller = MakeController({"Speed", "Blend"}, {nullptr}, arena);
    GenericBinding muscle = FloatBinding("", "Spine Front-Back", kClassAnimator);
    muscle.bindingKind = 8;
    AnimationClip* clip =
        Clip({Animated(FloatBinding("", "Blend", kClassAnimator)), Animated(FloatBinding("", "Loose", kClassAnimator)),
              Animated(muscle), Animated(FloatBinding("", "GravityWeight", kClassAnimator))});
    // The second entry is a null clip reference, to check that clip records keep their positions
    // in the input list.
    m_Set = CreateControllerAnimationSetBindings(controller, {PPtr<AnimationClip>(clip), PPtr<AnimationClip>()},
                                                 m_Allocator);
    ASSERT_NE(m_Set, nullptr);
    // The muscle curve gets no slot; the other three are floats.
    ASSERT_EQ(m_Set->floatBindingCount, 3u);
    const AnimationSet& set = *m_Set->animationSet;
    // One entry per controller parameter, in the controller's order: Speed at 0, Blend at 1. Each
    // holds a float slot, or -1.
    ASSERT_EQ(set.m_AdditionalCount, 2u);
    EXPECT_EQ(set.m_AdditionalIndexArray[0], -1) << "no curve animates Speed";
    const int32_t blendSlot = set.m_AdditionalIndexArray[1];
    // Stops the test before a -1 could be used as an index on the next line.
    ASSERT_GE(blendSlot, 0);
    EXPECT_EQ(m_Set->floatBindings[blendSlot].attribute, Hash("Blend"));
    ASSERT_GE(set.m_GravityWeightIndex, 0);
    EXPECT_EQ(m_Set->floatBindings[set.m_GravityWeightIndex].attribute, Hash("GravityWeight"));
    // Map returns exactly the requested number of entries for a non-null map, so this checks that
    // the clip has a float map, not what it contains.
    EXPECT_EQ(Map(set.m_ClipConstant[0].m_FloatMap, 3).size(), 3u);
    EXPECT_EQ(set.m_ClipConstant[1].m_Clip, nullptr) << "a missing clip keeps an empty record";
    EXPECT_EQ(set.m_ClipConstant[1].m_FloatMap, nullptr);
    EXPECT_EQ(CreateControllerAnimationSetBindings(nullptr, {}, m_Allocator), nullptr);
}

TEST_F(AnimationSetBindingsTest, LayerMasksFollowTheLayersSkeletonMasks)
{
    memory::ChainedAllocator arena(4096);
    SkeletonMask* mask = memory::New<SkeletonMask>(arena);
    memory::AllocateArray(arena, mask->m_Count, mask->m_Data, 2);
    // Each element pairs a path hash with a weight.
    mask->m_Data[0] = SkeletonMaskElement{Hash("Arm"), 1.0f};
    mask->m_Data[1] = SkeletonMaskElement{Hash("Leg"), 0.0f};
    ControllerConstant* controller = MakeController({}, {nullptr, mask}, arena);
    AnimationClip* clip = Clip({Animated(TransformBinding("Arm", 1)), Animated(TransformBinding("Leg", 1)),
                                Animated(FloatBinding("Leg", "f", kClassMeshRenderer)),
                                Animated(ReferenceBinding("Leg", "sprite"))});
    m_Set = CreateControllerAnimationSetBindings(controller, {PPtr<AnimationClip>(clip)}, m_Allocator);
    const AnimationSet& set = *m_Set->animationSet;
    ASSERT_EQ(set.m_LayerCount, 2u);
    // Both bindings are positions, so their slots are ordered by path hash; the expected mask
    // index follows from that.
    const bool armFirst = Hash("Arm") < Hash("Leg");
    // Layer 0 was given no skeleton mask, so every value passes.
    const ValueArrayMask& open = *set.m_LayerMaskArray[0];
    EXPECT_TRUE(open.m_PositionValues[0] && open.m_PositionValues[1] && open.m_FloatValues[0] && open.m_IntValues[0]);
    const ValueArrayMask& masked = *set.m_LayerMaskArray[1];
    EXPECT_EQ(masked.m_PositionValues[armFirst ? 0 : 1], true) << "a weighted element lets its path through";
    EXPECT_EQ(masked.m_PositionValues[armFirst ? 1 : 0], false) << "an element of weight 0 does not";
    // The float is bound on Leg, whose weight is 0, and passes all the same.
    EXPECT_TRUE(masked.m_FloatValues[0]) << "floats always pass";
    EXPECT_FALSE(masked.m_IntValues[0]) << "a reference is matched by its attribute, not its path";
}

TEST_F(AnimationSetBindingsTest, ClipsWithoutABlobTakeNoPart)
{
    AnimationClip* empty = NewObject<AnimationClip>();
    // Made without the Clip() helper, so it is added by hand for TearDown to destroy.
    m_Clips.push_back(empty);
    AnimationClip* clip = Clip({Animated(TransformBinding("Arm", 2))});
    m_Set = CreateClipAnimationSetBindings({nullptr, empty, clip}, m_Allocator);
    const AnimationSet& set = *m_Set->animationSet;
    // The null and empty clips still take up records, so index 2 in the input is index 2 in the
    // set.
    ASSERT_EQ(set.m_ClipCount, 3u);
    EXPECT_EQ(set.m_ClipConstant[0].m_Clip, nullptr);
    EXPECT_EQ(set.m_ClipConstant[1].m_Clip, nullptr);
    EXPECT_EQ(set.m_ClipConstant[1].m_TotalUsedOptimizedCurveCount, 0);
    EXPECT_EQ(set.m_ClipConstant[2].m_Clip, clip);
    EXPECT_EQ(m_Set->transformBindingCount, 1u);
    EXPECT_EQ(set.m_LayerCount, 1u);
    EXPECT_EQ(set.m_IntegerRemapStride, 4);
}

// A curve offset past what the int16 maps hold must not wrap to another
// curve: the value stays unmapped.
TEST_F(AnimationSetBindingsTest, CurveOffsetsBeyondTheMapRangeStayUnmapped)
{
    std::vector<ClipBinding> bindings;
    for (uint32_t i = 0; i < 32768; ++i)
    {
        GenericBinding b = FloatBinding("Arm", "f", kClassMeshRenderer);
        // Distinct, rising attributes stop the floats from merging and put curve i in float slot
        // i.
        b.attribute = i + 1;
        bindings.push_back(Constant(b, {float(i)}));
    }
    // The floats take curves 0-32767, so this position starts at 32768, one more than an int16 can
    // hold.
    bindings.push_back(Constant(TransformBinding("Arm", 1), {1, 2, 3}));
    AnimationClip* clip = Clip(bindings);
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    const AnimationSetClip& record = m_Set->animationSet->m_ClipConstant[0];
    // A plain narrowing of 32768 would give -32768 here rather than the -1 that marks an unmapped
    // value.
    EXPECT_EQ(record.m_PositionMap[0], -1);
    EXPECT_EQ(record.m_FloatMap[32766], 32766);
    // 32767 is the largest int16, so the last float is still mapped; the limit itself is a valid
    // offset.
    EXPECT_EQ(record.m_FloatMap[32767], 32767);
}

// A constant transform binding whose values lie past the clip's constant
// data is not read from there: it counts as animated.
TEST_F(AnimationSetBindingsTest, ConstantsPastTheClipsDataAreNotRead)
{
    AnimationClip* clip = Clip({Constant(TransformBinding("Arm", 1), {1, 2, 3})});
    // The position needs three constant values, and the shortened data no longer holds them all.
    TruncateConstants(*clip, 1);
    m_Set = CreateClipAnimationSetBindings({clip}, m_Allocator);
    EXPECT_EQ(m_Set->animatedTransformCount, 1u);
    // Nothing is copied for the binding, not even the values that are still present.
    EXPECT_EQ(m_Set->constantValueCount, 0u);
}
} // namespace
