// Value arrays: layouts, clip values and deltas into arrays, arrays to and
// from skeleton poses, the blend steps, and the fixed name tables.
#include "Runtime/animation/kinetra/HumanNames.h"
#include "Runtime/animation/kinetra/ValueArray.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/utility/CRC32.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace kinetra;
using databuild::ValueDescription;
using kinetra::memory::KinetraAllocator;
using kinetra_test::Near4;
using kinetra_test::NearRotation;

namespace
{
// Hashes the characters without the terminating zero. The lookups below expect exactly this CRC as
// a value's identifier, so the tests can name values in plain text.
uint32_t Crc(const char* text)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

// One array of each kind of a small layout, made and freed together.
struct Layout
{
    // Must stay ahead of constant: members are initialised in declaration order, and the
    // constructor builds constant with this allocator.
    KinetraAllocator allocator{kMemAnimation};
    ValueArrayConstant* constant = nullptr;

    explicit Layout(const std::vector<ValueDescription>& values)
        : constant(databuild::BuildValueArrayConstant(values, allocator))
    {
    }
    // Frees what was made from the constant first and the constant last. The allocator is a
    // member, so it is still alive while this body runs.
    ~Layout()
    {
        for (ValueArray* v : arrays)
            DestroyValueArray(v, allocator);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, allocator);
        for (ValueArrayWeights* w : weights)
            DestroyValueArrayWeights(w, allocator);
        DestroyValueArrayConstant(constant, allocator);
    }
    // The vector holds pointers, so its growth moves only those. A reference returned earlier
    // stays valid while a test asks for more arrays, masks or weights.
    ValueArray& Values() { return *arrays.emplace_back(CreateValueArray(constant, allocator)); }
    ValueArrayMask& Mask() { return *masks.emplace_back(CreateValueArrayMask(constant, allocator)); }
    ValueArrayWeights& Weights() { return *weights.emplace_back(CreateValueArrayWeights(constant, allocator)); }

    // These vectors own what they point to. A test must not destroy an array, mask or weights
    // object it got from the layout, or the destructor would free it a second time.
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    std::vector<ValueArrayWeights*> weights;
};

// One value of every row: position, rotation, scale, float, int, bool.
const std::vector<ValueDescription> kOneOfEach = {
    {"p", kPositionType}, {"q", kQuaternionType}, {"s", kScaleType},
    {"f", kFloatType},    {"i", kIntType},        {"b", kBoolType},
};

// Builds a transform with zero translation and keeps only its rotation, so tests get quaternions
// by the same construction as the skeleton data.
float4 AxisAngle(float x, float y, float z, float angle)
{
    return databuild::MakeXform(0, 0, 0, x, y, z, angle).q;
}
} // namespace

TEST(KinetraValueArray, RowsAreSizedPerKindWithTriggersAmongTheBools)
{
    // The entry of type 2 adds nothing to the bool, float, int and quaternion counts checked
    // below, while the trigger raises the bool count to two.
    Layout layout({{"a", kBoolType}, {"t", kTriggerType}, {"f", kFloatType}, {"x", 2}, {"q", kQuaternionType},
                   {"q2", kQuaternionType}, {"s", kScaleType}});
    ValueArray& v = layout.Values();
    EXPECT_EQ(v.m_BoolCount, 2u);
    EXPECT_EQ(v.m_FloatCount, 1u);
    EXPECT_EQ(v.m_IntCount, 0u);
    // A kind with no values has a null row, so code must look at the count before it touches the
    // row.
    EXPECT_TRUE(v.m_IntValues.IsNull());
    EXPECT_EQ(v.m_QuaternionCount, 2u);
    // A new array starts at neutral values, not at zero bytes: identity for rotations, ones for
    // scales, false for bools. A tolerance of 0 asks for an exact match.
    EXPECT_TRUE(Near4(v.m_QuaternionValues[1], QuatIdentity(), 0));
    EXPECT_TRUE(Near4(v.m_ScaleValues[0], float4(1, 1, 1, 1), 0));
    EXPECT_FALSE(v.m_BoolValues[1]);
    ValueArrayMask& mask = layout.Mask();
    EXPECT_EQ(mask.m_BoolCount, 0u) << "masks carry no bool entries";
    EXPECT_EQ(mask.m_QuaternionCount, 2u);
    EXPECT_EQ(layout.constant->m_ValueArray[1].m_Index, 1u) << "the trigger is the second bool";

    // A null constant is accepted and gives an array with empty rows. It is still a real object
    // that the caller has to destroy.
    ValueArray* empty = CreateValueArray(nullptr, layout.allocator);
    EXPECT_EQ(empty->m_FloatCount, 0u);
    DestroyValueArray(empty, layout.allocator);
}

TEST(KinetraValueArray, ClipValuesFillBoundValuesAndDefaultsElsewhere)
{
    Layout layout({{"p", kPositionType}, {"p2", kPositionType}, {"q", kQuaternionType}, {"s", kScaleType},
                   {"f", kFloatType}, {"i", kIntType}, {"i2", kIntType}, {"b", kBoolType}});
    // The defaults are set to numbers that occur nowhere in the sampled row, so a value that fell
    // back can be told from one that was sampled.
    ValueArray& defaults = layout.Values();
    defaults.m_PositionValues[1] = float4(7, 8, 9, 0);
    defaults.m_FloatValues[0] = 5;
    defaults.m_IntValues[0] = 11;
    defaults.m_IntValues[1] = 12;
    ValueArray& out = layout.Values();
    // The defaults hold false here, so a call that copied the bools would clear this one.
    out.m_BoolValues[0] = true;
    ValueArrayMask& mask = layout.Mask();

    // Floats 0 to 2 are the position, 3 to 6 the quaternion, 7 to 9 the scale, 10 the float, and
    // 11 the selector for the int.
    const float row[] = {1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f, 4, 5, 6, 9.5f, 1.0f};
    // Each index table has one entry per value of its kind, holding the first float of that value
    // in the row. An entry of -1 means that no curve drives the value.
    const int16_t position[] = {0, -1};
    const int16_t quaternion[] = {3};
    const int16_t scale[] = {7};
    const int16_t floats[] = {10};
    const int16_t ints[] = {11, -1};
    ClipValueIndexTables index;
    index.m_Position = position;
    index.m_Quaternion = quaternion;
    index.m_Scale = scale;
    index.m_Float = floats;
    index.m_Int = ints;
    // The int table is the caller's: records of 8 bytes, the int first.
    struct Entry
    {
        int32_t id;
        float unused;
    } table[] = {{100, 0}, {200, 0}};
    // The arguments are base, stride and count. The stride of a whole record lets the lookup step
    // over the second field and read only the leading int.
    ClipIntTable intTable{table, sizeof(Entry), 2};

    // The last argument is the mask flag given to values that fall back to their default. With
    // false, the mask ends up marking only what the clip really drives.
    ValueArrayFromClipValues(defaults, row, 12, index, intTable, out, mask, false);
    EXPECT_TRUE(Near4(out.m_PositionValues[0], float4(1, 2, 3, 0), 0));
    EXPECT_TRUE(mask.m_PositionValues[0]);
    EXPECT_TRUE(Near4(out.m_PositionValues[1], float4(7, 8, 9, 0), 0));
    EXPECT_FALSE(mask.m_PositionValues[1]);
    EXPECT_TRUE(Near4(out.m_QuaternionValues[0], float4(0.5f, 0.5f, 0.5f, 0.5f), 0));
    // The row stores three floats per scale and position. The fourth component is filled in, with
    // 1 for a scale and 0 for a position.
    EXPECT_TRUE(Near4(out.m_ScaleValues[0], float4(4, 5, 6, 1), 0));
    EXPECT_EQ(out.m_FloatValues[0], 9.5f);
    // An int is never taken from the row itself. Float 11 holds 1.0, which picks record 1 of the
    // caller's table, whose id is 200.
    EXPECT_EQ(out.m_IntValues[0], 200) << "row value 1 selects table entry 1";
    EXPECT_TRUE(mask.m_IntValues[0]);
    EXPECT_EQ(out.m_IntValues[1], 12);
    EXPECT_TRUE(out.m_BoolValues[0]) << "bools are not touched";

    // Every index -1: the defaults, every mask entry the default flag.
    ValueArrayFromClipValues(defaults, row, 12, ClipValueIndexTables(), intTable, out, mask, true);
    // The earlier call left (1, 2, 3) here. Zero shows that an unbound value is overwritten with
    // its default and not merely skipped.
    EXPECT_TRUE(Near4(out.m_PositionValues[0], float4(0, 0, 0, 0), 0));
    EXPECT_EQ(out.m_IntValues[0], 11);
    EXPECT_TRUE(mask.m_PositionValues[0] && mask.m_QuaternionValues[0] && mask.m_ScaleValues[0] &&
                mask.m_FloatValues[0] && mask.m_IntValues[0] && mask.m_IntValues[1]);
}

// The int a discrete curve selects comes from clip data: a selector outside
// the caller's table (or not a number) must not read outside it.
TEST(KinetraValueArray, AnIntSelectorOutsideTheTableTakesTheDefault)
{
    Layout layout({{"i", kIntType}});
    ValueArray& defaults = layout.Values();
    defaults.m_IntValues[0] = -7;
    ValueArray& out = layout.Values();
    ValueArrayMask& mask = layout.Mask();
    const int32_t table[2] = {100, 200};
    const int16_t ints[] = {0};
    ClipValueIndexTables index;
    index.m_Int = ints;
    // With two entries only 0 and 1 are valid. 2.0 is the first value past the end, and NaN and
    // infinity have no defined conversion to an int, so they must be sorted out before the cast.
    const float selectors[] = {2.0f, 1e9f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()};
    for (float selector : selectors)
    {
        // Reset on each pass, so that -7 can only come from the call under test and not from the
        // selector before it.
        out.m_IntValues[0] = 0;
        // The sampled row is the single selector, and the table is plain ints, hence a stride of
        // 4.
        ValueArrayFromClipValues(defaults, &selector, 1, index, ClipIntTable{table, 4, 2}, out, mask, false);
        EXPECT_EQ(out.m_IntValues[0], -7) << selector;
        EXPECT_FALSE(mask.m_IntValues[0]) << selector;
    }
    // A curve index past the sampled row is no curve either.
    const int16_t far[] = {5};
    // The row has one float, so index 5 must be treated like -1. Without that check the call would
    // read beyond the variable passed as the row.
    index.m_Int = far;
    const float one = 1;
    ValueArrayFromClipValues(defaults, &one, 1, index, ClipIntTable{table, 4, 2}, out, mask, false);
    EXPECT_EQ(out.m_IntValues[0], -7);
}

TEST(KinetraValueArray, DeltasFillMaskedValuesFromConsecutiveCurves)
{
    Layout layout({{"p", kPositionType}, {"q", kQuaternionType}, {"f", kFloatType}, {"f2", kFloatType}});
    ValueArray& start = layout.Values();
    ValueArray& stop = layout.Values();
    ValueArrayMask& mask = layout.Mask();
    FillValueArrayMask(mask, true);
    // Here the mask is an input: it says which values to fill, whereas the clip value call writes
    // its mask as a result.
    mask.m_FloatValues[1] = false;
    ValueDelta deltas[8];
    // Curve i starts at i and stops at 10 + i, so each result shows which curve it came from.
    for (int i = 0; i < 8; ++i)
        deltas[i] = ValueDelta{float(i), float(10 + i)};
    const int16_t position[] = {0};
    const int16_t quaternion[] = {3};
    // Both floats name curve 7, the last one. Only the mask keeps the second from also becoming
    // 17.
    const int16_t floats[] = {7, 7};
    ClipValueIndexTables index;
    index.m_Position = position;
    index.m_Quaternion = quaternion;
    index.m_Float = floats;
    ValueArrayFromValueDeltas(deltas, 8, index, mask, start, stop);
    // An index names the first of several consecutive curves: three for the position (0 to 2) and
    // four for the quaternion (3 to 6). The fourth position component stays 0.
    EXPECT_TRUE(Near4(start.m_PositionValues[0], float4(0, 1, 2, 0), 0));
    EXPECT_TRUE(Near4(stop.m_PositionValues[0], float4(10, 11, 12, 0), 0));
    EXPECT_TRUE(Near4(start.m_QuaternionValues[0], float4(3, 4, 5, 6), 0));
    EXPECT_EQ(stop.m_FloatValues[0], 17.0f);
    EXPECT_EQ(stop.m_FloatValues[1], 0.0f) << "masked out";
}

TEST(KinetraValueArray, PosesAndValuesConvertThroughTheBindingTable)
{
    KinetraAllocator allocator(kMemAnimation);
    // The number after each name is the parent's index, so B hangs below A, while A and C hang
    // below Root. Parents come before their children.
    const std::vector<databuild::BoneDescription> bones = {
        {"Root", -1, databuild::MakeXform(9, 9, 9)}, {"A", 0}, {"B", 1}, {"C", 0}};
    Skeleton* skeleton = databuild::BuildSkeleton(bones, allocator);
    SkeletonPose* defaults = databuild::BuildLocalPose(bones, *skeleton, allocator);
    // Gives the one unbound node a default that cannot be mistaken for a bound value or for zero.
    defaults->m_X[3].t = float4(3, 3, 3, 0);
    Layout layout({{"Root.p", kPositionType}, {"A.q", kQuaternionType}, {"B.p", kPositionType}, {"B.s", kScaleType}});
    ValueArray& values = layout.Values();
    values.m_PositionValues[0] = float4(1, 0, 0, 0);
    values.m_QuaternionValues[0] = AxisAngle(0, 0, 1, 1.0f);
    values.m_PositionValues[1] = float4(0, 2, 0, 0);
    values.m_ScaleValues[0] = float4(2, 2, 2, 1);
    // There is one binding per node, and its indices are slots within a kind's row, not places in
    // the layout. B.p is the third value of the layout but the second position, hence index 1.
    TransformValueBinding binding[4];
    binding[0].m_PositionIndex = 0;
    binding[1].m_QuaternionIndex = 0;
    binding[2].m_PositionIndex = 1;
    binding[2].m_ScaleIndex = 0;

    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    // A marker that neither the defaults nor the values contain, so any write to the root would
    // show.
    pose->m_X[0].t = float4(-5, 0, 0, 0);
    // The null filter skips no node, and the last argument is the first node to write.
    ValueArrayToSkeletonPose(*skeleton, *defaults, values, binding, nullptr, *pose, 1);
    EXPECT_TRUE(Near4(pose->m_X[0].t, float4(-5, 0, 0, 0), 0)) << "started at node 1, the root is left";
    EXPECT_TRUE(Near4(pose->m_X[1].q, values.m_QuaternionValues[0], 0));
    EXPECT_TRUE(Near4(pose->m_X[2].t, float4(0, 2, 0, 0), 0));
    EXPECT_TRUE(Near4(pose->m_X[2].s, float4(2, 2, 2, 1), 0));
    EXPECT_TRUE(Near4(pose->m_X[3].t, float4(3, 3, 3, 0), 0)) << "an unbound node takes its default";

    // A filtered node (a human bone) is left alone.
    const int32_t filter[4] = {-1, 0, -1, -1};
    // Undoes the rotation written by the call before. If the filter were ignored, the bound
    // rotation would come back.
    pose->m_X[1].q = float4(0, 0, 0, 1);
    // Starting at node 0 this time, so the root does receive its bound position.
    ValueArrayToSkeletonPose(*skeleton, *defaults, values, binding, filter, *pose, 0);
    EXPECT_TRUE(Near4(pose->m_X[1].q, float4(0, 0, 0, 1), 0));
    EXPECT_TRUE(Near4(pose->m_X[0].t, float4(1, 0, 0, 0), 0));

    // Back into a fresh array: only bound components are written.
    ValueArray& back = layout.Values();
    SkeletonPoseToValueArray(*skeleton, *pose, binding, back);
    EXPECT_TRUE(Near4(back.m_PositionValues[0], float4(1, 0, 0, 0), 0));
    EXPECT_TRUE(Near4(back.m_PositionValues[1], float4(0, 2, 0, 0), 0));

    // Chains walk parents first and stop below the stop node; index maps each
    // node onto the bound skeleton (here itself).
    const int32_t identity[4] = {0, 1, 2, 3};
    SkeletonPose* chain = CreateSkeletonPose(skeleton, allocator);
    // Starts at node 2 and climbs towards node 0, which is excluded. Nodes 1 and 2 are written,
    // and node 3 is not on the path.
    ValueArrayToSkeletonPoseChain(*skeleton, *defaults, values, binding, identity, *chain, 2, 0);
    EXPECT_TRUE(Near4(chain->m_X[2].t, float4(0, 2, 0, 0), 0));
    EXPECT_TRUE(Near4(chain->m_X[1].q, values.m_QuaternionValues[0], 0));
    // The root is bound to (1, 0, 0), so zero means that the walk ended before it.
    EXPECT_TRUE(Near4(chain->m_X[0].t, float4(0, 0, 0, 0), 0)) << "the stop node is not written";
    ValueArray& fromChain = layout.Values();
    // The stop of -1 is the root's own parent index, so no node on the path is excluded.
    SkeletonPoseToValueArrayChain(*skeleton, *chain, binding, identity, fromChain, 2, -1);
    EXPECT_TRUE(Near4(fromChain.m_PositionValues[1], float4(0, 2, 0, 0), 0));
    EXPECT_TRUE(Near4(fromChain.m_PositionValues[0], float4(0, 0, 0, 0), 0));

    DestroySkeletonPose(chain, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeletonPose(defaults, allocator);
    DestroySkeleton(skeleton, allocator);
}

TEST(KinetraValueArrayOps, FindAndCopyLayouts)
{
    // Two values share a name but not a type. The lookup goes by identifier alone, so the position
    // called "a" cannot be found this way.
    Layout layout({{"a", kFloatType}, {"b", kIntType}, {"a", kPositionType}});
    EXPECT_EQ(FindValueIndex(layout.constant, Crc("a")), 0u) << "the first of duplicates";
    EXPECT_EQ(FindValueIndex(layout.constant, Crc("b")), 1u);
    EXPECT_EQ(FindValueIndex(layout.constant, Crc("zz")), kNoValueIndex);
    EXPECT_EQ(FindValueIndex(nullptr, Crc("a")), kNoValueIndex);
    ValueArrayConstant* none = CreateValueArrayConstant(kFloatType, 0, layout.allocator);
    // An empty layout must answer for any identifier, 0 included, without looking at an entry.
    EXPECT_EQ(FindValueIndex(none, 0), kNoValueIndex);
    DestroyValueArrayConstant(none, layout.allocator);

    // This overload of the layout takes one type and a count: all entries share the type, and
    // their slots run 0, 1, 2.
    ValueArrayConstant* floats = CreateValueArrayConstant(kFloatType, 3, layout.allocator);
    EXPECT_EQ(floats->m_ValueArray[2].m_Index, 2u);
    EXPECT_EQ(floats->m_ValueArray[2].m_Type, uint32_t(kFloatType));
    // Copies only the first two entries, which gives a smaller layout with the same slots for the
    // values they share.
    ValueArrayConstant* two = CopyValueArrayConstant(*floats, 2, layout.allocator);
    EXPECT_EQ(two->m_Count, 2u);
    ValueArray* big = CreateValueArray(floats, layout.allocator);
    ValueArray* small = CreateValueArray(two, layout.allocator);
    big->m_FloatValues[0] = 1;
    big->m_FloatValues[1] = 2;
    big->m_FloatValues[2] = 3;
    // Three floats into two: the count of the smaller array limits the copy, so nothing is written
    // past its row.
    CopyValueArray(*big, *small);
    EXPECT_EQ(small->m_FloatValues[1], 2.0f);
    small->m_FloatValues[0] = -1;
    CopyValueArray(*small, *big);
    EXPECT_EQ(big->m_FloatValues[0], -1.0f);
    EXPECT_EQ(big->m_FloatValues[2], 3.0f) << "only the common prefix";

    // By map: values whose types match are copied slot to slot.
    const int32_t destinationMap[2] = {2, -1};
    // The map is indexed by destination value and holds the source value. Entry 0 is 2, so
    // small[0] takes big[2], which is 3; the -1 leaves small[1] alone.
    CopyValuesByDestinationMap(*floats, *big, *two, *small, destinationMap);
    EXPECT_EQ(small->m_FloatValues[0], 3.0f);
    const int32_t sourceMap[3] = {-1, 0, -1};
    // This map runs the other way: it is indexed by source value and holds the destination. Entry
    // 1 is 0, so big[1], which is 2, lands in small[0].
    CopyValuesBySourceMap(*floats, *big, *two, *small, sourceMap);
    EXPECT_EQ(small->m_FloatValues[0], 2.0f);
    const int32_t mismatched[3] = {0, 1, 2};
    // Markers that show whether a slot was written. The source float is still 0, so a copied slot
    // changes from -5 to 0.
    small->m_FloatValues[0] = -5;
    small->m_FloatValues[1] = -5;
    CopyValuesByDestinationMap(*layout.constant, layout.Values(), *two, *small, mismatched);
    EXPECT_EQ(small->m_FloatValues[1], -5.0f) << "int into float: types differ, nothing copied";
    EXPECT_EQ(small->m_FloatValues[0], 0.0f) << "float into float is copied";

    DestroyValueArray(big, layout.allocator);
    DestroyValueArray(small, layout.allocator);
    DestroyValueArrayConstant(two, layout.allocator);
    DestroyValueArrayConstant(floats, layout.allocator);
}

TEST(KinetraValueArrayOps, MasksFillCopyAndInvertEveryRow)
{
    Layout layout(kOneOfEach);
    ValueArrayMask& a = layout.Mask();
    ValueArrayMask& b = layout.Mask();
    FillValueArrayMask(a, true);
    EXPECT_TRUE(a.m_IntValues[0] && a.m_FloatValues[0] && a.m_PositionValues[0] && a.m_QuaternionValues[0] &&
                a.m_ScaleValues[0]);
    // New mask entries start out false, so b lets only the float through the And.
    b.m_FloatValues[0] = true;
    AndValueArrayMask(a, b);
    EXPECT_TRUE(a.m_FloatValues[0]);
    EXPECT_FALSE(a.m_PositionValues[0]);
    InvertValueArrayMask(a);
    EXPECT_FALSE(a.m_FloatValues[0]);
    EXPECT_TRUE(a.m_ScaleValues[0]);
    // The destination comes first here, the reverse of CopyValueArray. The scale flag is true only
    // in a, and it arrives in b.
    CopyValueArrayMask(b, a);
    EXPECT_TRUE(b.m_ScaleValues[0]);
    ClearValueArrayMask(b);
    EXPECT_FALSE(b.m_ScaleValues[0]);
    ValueArrayWeights& w = layout.Weights();
    FillValueArrayWeights(w, 0.25f);
    EXPECT_EQ(w.m_QuaternionValues[0], 0.25f);
    EXPECT_EQ(w.m_BoolCount, 0u);
}

// Masks have no bool entries; a masked copy through one must not read a
// mask entry per bool value.
TEST(KinetraValueArrayOps, AMaskedCopyLeavesBoolsWhenTheMaskHasNone)
{
    Layout layout(kOneOfEach);
    ValueArray& source = layout.Values();
    ValueArray& destination = layout.Values();
    ValueArrayMask& mask = layout.Mask();
    // The rest of the test relies on this. With a bool row in the mask, the bool check at the end
    // would prove nothing about a missing one.
    ASSERT_TRUE(mask.m_BoolValues.IsNull());
    // Set in the source only, so a bool copied without a mask entry would show up as true in the
    // destination.
    source.m_BoolValues[0] = true;
    source.m_FloatValues[0] = 4;
    source.m_IntValues[0] = 9;
    source.m_PositionValues[0] = float4(1, 1, 1, 0);
    mask.m_FloatValues[0] = true;
    mask.m_IntValues[0] = true;
    CopyValueArrayMasked(source, destination, mask);
    EXPECT_EQ(destination.m_FloatValues[0], 4.0f);
    EXPECT_EQ(destination.m_IntValues[0], 9);
    EXPECT_TRUE(Near4(destination.m_PositionValues[0], float4(0, 0, 0, 0), 0)) << "masked out";
    EXPECT_FALSE(destination.m_BoolValues[0]);
}

TEST(KinetraValueArrayOps, AccumulatingSourcesWeighsValuesAndPicksTheHeaviestInt)
{
    Layout layout(kOneOfEach);
    ValueArray& sum = layout.Values();
    ValueArrayWeights& weights = layout.Weights();
    ValueArrayMask& written = layout.Mask();
    ValueArrayMask& all = layout.Mask();
    FillValueArrayMask(all, true);
    ValueArray& first = layout.Values();
    ValueArray& second = layout.Values();
    const float4 q = AxisAngle(0, 1, 0, 0.8f);
    first.m_PositionValues[0] = float4(1, 0, 0, 0);
    first.m_FloatValues[0] = 10;
    first.m_IntValues[0] = 1;
    first.m_QuaternionValues[0] = q;
    second.m_PositionValues[0] = float4(0, 1, 0, 0);
    second.m_FloatValues[0] = 20;
    second.m_IntValues[0] = 2;
    // A plain weighted sum of q and -q at equal weights would be zero, so the sign has to be
    // aligned before adding.
    second.m_QuaternionValues[0] = -q; // the same rotation, opposite sign
    // The sum starts from whatever the row held: the first write resets it.
    sum.m_FloatValues[0] = 1000;
    // The written mask is still clear, so this call replaces the 1000 with 10 * 0.3 = 3. The next
    // finds the flag set and adds 20 * 0.3 = 6, which makes 9.
    AccumulateValueArray(sum, weights, written, first, all, 0.3f);
    AccumulateValueArray(sum, weights, written, second, all, 0.3f);
    EXPECT_TRUE(Near4(sum.m_PositionValues[0], float4(0.3f, 0.3f, 0, 0)));
    EXPECT_NEAR(sum.m_FloatValues[0], 9.0f, 1e-5f);
    EXPECT_EQ(sum.m_IntValues[0], 1) << "equal weights: the first int stays";
    // The sum is left unnormalised with length 0.6, the total weight. Normalising is left to the
    // completion step.
    EXPECT_TRUE(Near4(sum.m_QuaternionValues[0], q * 0.6f)) << "q and -q add up, not cancel";
    EXPECT_NEAR(weights.m_FloatValues[0], 0.6f, 1e-6f);
    ValueArray& heavier = layout.Values();
    heavier.m_IntValues[0] = 3;
    AccumulateValueArray(sum, weights, written, heavier, all, 0.31f);
    // Ints cannot be averaged, so the heaviest single source wins. The 0.31 is compared with the
    // earlier 0.3 and not with the summed weight of 0.6, or the 1 would have stayed.
    EXPECT_EQ(sum.m_IntValues[0], 3);

    // Completion: the missing weight comes from the defaults.
    Layout small(kOneOfEach);
    ValueArray& s = small.Values();
    ValueArrayWeights& w = small.Weights();
    ValueArrayMask& m = small.Mask();
    ValueArrayMask& k = small.Mask();
    FillValueArrayMask(k, true);
    ValueArray& v = small.Values();
    v.m_FloatValues[0] = 4;
    v.m_QuaternionValues[0] = float4(0, 0, 1, 0);
    AccumulateValueArray(s, w, m, v, k, 0.25f);
    ValueArray& defaults = small.Values();
    defaults.m_FloatValues[0] = 2;
    // Has to follow the last accumulation, as it reads the total weight: 0.25 is present, so the
    // defaults supply 0.75. For the float that gives 1 + 1.5 = 2.5.
    CompleteValueArray(s, m, w, &defaults);
    EXPECT_NEAR(s.m_FloatValues[0], 0.25f * 4 + 0.75f * 2, 1e-6f);
    // The default rotation is identity, so its share goes into the last component, and the result
    // is brought back to unit length.
    EXPECT_TRUE(Near4(s.m_QuaternionValues[0], QuatNormalize(float4(0, 0, 0.25f, 0.75f))));
    EXPECT_TRUE(Near4(s.m_ScaleValues[0], float4(1, 1, 1, 1) * 0.25f + float4(1, 1, 1, 1) * 0.75f));
}

TEST(KinetraValueArrayOps, LayersOverrideOrAddOntoTheUnderlay)
{
    Layout layout(kOneOfEach);
    ValueArray& base = layout.Values();
    ValueArray& layer = layout.Values();
    ValueArray& out = layout.Values();
    ValueArrayMask& mask = layout.Mask();
    // A true entry means that no layer has written the value yet, so the blend takes base as its
    // underlay. Once it is false, the output so far is the underlay.
    ValueArrayMask& pending = layout.Mask();
    FillValueArrayMask(mask, true);
    base.m_FloatValues[0] = 1;
    base.m_IntValues[0] = 5;
    base.m_PositionValues[0] = float4(1, 0, 0, 0);
    layer.m_FloatValues[0] = 3;
    layer.m_IntValues[0] = 7;
    layer.m_PositionValues[0] = float4(3, 0, 0, 0);
    const float4 r = AxisAngle(0, 0, 1, 1.2f);
    layer.m_QuaternionValues[0] = r;
    out.m_FloatValues[0] = 100;

    // One blend of the layer's float 3 and int 7 over an underlay. An override moves towards the
    // layer, so 1 becomes 1 + (3 - 1) * 0.5 = 2; an additive layer adds its share, so 1 becomes 1
    // + 3 * 0.5 = 2.5.
    struct Case
    {
        bool additive;
        float w;
        bool fromBase;
        float expectedFloat;
        int32_t expectedInt;
    };
    const Case cases[] = {
        {false, 0.5f, true, 2.0f, 5},    // an override of exactly 0.5 keeps the underlay's int
        {false, 0.51f, true, 1.0f + 2 * 0.51f, 7},
        {false, 1.0f, true, 3.0f, 7},
        {true, 0.5f, true, 2.5f, 5},
        {false, 0.5f, false, 100.0f + (3 - 100.0f) * 0.5f, 0}, // nothing pending: the output is the underlay
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "additive " << c.additive << " w " << c.w << " base " << c.fromBase);
        FillValueArrayMask(pending, c.fromBase);
        // Both outputs are reset, since every case writes them. The 100 would be plain to see if a
        // case used the output where base was meant.
        out.m_FloatValues[0] = 100;
        out.m_IntValues[0] = 0;
        BlendValueArrayLayer(base, layer, mask, c.additive, out, pending, c.w);
        EXPECT_NEAR(out.m_FloatValues[0], c.expectedFloat, 1e-5f);
        // The layer's int takes over only above a weight of 0.5, in additive layers too. At
        // exactly 0.5 the underlay's int stays: 5 from base, or 0 from the output.
        EXPECT_EQ(out.m_IntValues[0], c.w > 0.5f ? 7 : c.expectedInt);
        // Clearing the flag is what lets layers stack: the next blend builds on this result
        // instead of starting again from base.
        EXPECT_FALSE(pending.m_FloatValues[0]) << "written: no longer pending";
    }
    // An additive layer of weight 1 on an identity underlay is the layer's own rotation.
    FillValueArrayMask(pending, true);
    // Pending was filled again first, so the underlay is base, whose rotation is still the
    // identity it was created with.
    BlendValueArrayLayer(base, layer, mask, true, out, pending, 1.0f);
    EXPECT_TRUE(NearRotation(out.m_QuaternionValues[0], r));
    // A masked-out value is left as it is.
    ClearValueArrayMask(mask);
    out.m_FloatValues[0] = 42;
    BlendValueArrayLayer(base, layer, mask, false, out, pending, 1.0f);
    EXPECT_EQ(out.m_FloatValues[0], 42.0f);
}

TEST(KinetraValueArrayOps, SubtractThenAddDeltaRestoresTheValues)
{
    Layout layout(kOneOfEach);
    ValueArray& a = layout.Values();
    ValueArray& b = layout.Values();
    ValueArray& values = layout.Values();
    ValueArrayMask& mask = layout.Mask();
    FillValueArrayMask(mask, true);
    a.m_PositionValues[0] = float4(1, 2, 3, 0);
    a.m_QuaternionValues[0] = AxisAngle(1, 0, 0, 0.9f);
    a.m_FloatValues[0] = 6;
    b.m_PositionValues[0] = float4(-1, 0, 1, 0);
    b.m_QuaternionValues[0] = AxisAngle(0, 1, 0, -0.4f);
    b.m_FloatValues[0] = 2;

    // Weight 1 applied to values equal to b gives a.
    CopyValueArray(b, values);
    // Adds the weighted difference of a and b to values in place. For the float that is 2 + (6 -
    // 2) * 1 = 6.
    AddValueArrayDelta(a, b, values, mask, 1.0f);
    EXPECT_TRUE(Near4(values.m_PositionValues[0], a.m_PositionValues[0]));
    EXPECT_NEAR(values.m_FloatValues[0], 6.0f, 1e-6f);
    EXPECT_TRUE(NearRotation(values.m_QuaternionValues[0], a.m_QuaternionValues[0]));
    // Weight 0 leaves positions and only normalises rotations.
    values.m_QuaternionValues[0] = float4(0, 0, 0, 2);
    // A zero weight still touches rotations: (0, 0, 0, 2) comes out with unit length, as the
    // identity.
    AddValueArrayDelta(a, b, values, mask, 0.0f);
    EXPECT_TRUE(Near4(values.m_PositionValues[0], a.m_PositionValues[0]));
    EXPECT_TRUE(Near4(values.m_QuaternionValues[0], QuatIdentity()));

    // Subtracting the reference gives the delta: conj(b) * a.
    CopyValueArray(a, values);
    // Works in place, with the reference as the first argument: (1, 2, 3) - (-1, 0, 1) = (2, 2,
    // 2).
    SubtractValueArray(b, values, mask);
    EXPECT_TRUE(Near4(values.m_PositionValues[0], float4(2, 2, 2, 0)));
    // The order matters, as quaternion products do not commute. With conj(b) on the left, b times
    // the delta gives a again; the two rotations use different axes, so a swapped product would
    // not match.
    EXPECT_TRUE(NearRotation(values.m_QuaternionValues[0],
                             QuatNormalize(QuatMul(QuatConj(b.m_QuaternionValues[0]), a.m_QuaternionValues[0]))));
}

TEST(KinetraValueArray, ASoundLayoutKeepsEverySlotInsideItsRow)
{
    Layout layout({{"a", kFloatType}, {"b", kFloatType}, {"t", kTriggerType}});
    EXPECT_TRUE(CheckConstant(*layout.constant));
    // The row has two floats, so slots 0 and 1 are valid and 2 is the first one outside.
    layout.constant->m_ValueArray[1].m_Index = 2;
    EXPECT_FALSE(CheckConstant(*layout.constant)) << "float slot 2 of 2";
    // Puts the float back in range, so that only the bool can fail next. It now shares slot 0 with
    // "a", which the last check accepts: slots are tested for range, not for being unique.
    layout.constant->m_ValueArray[1].m_Index = 0;
    layout.constant->m_ValueArray[2].m_Index = 1;
    EXPECT_FALSE(CheckConstant(*layout.constant)) << "bool slot 1 of 1";
    // The slot is still 1, which failed a moment ago. Only the type has changed, so the check must
    // look at the type before it judges the slot.
    layout.constant->m_ValueArray[2].m_Type = 99;
    EXPECT_TRUE(CheckConstant(*layout.constant)) << "a type without a row has no slot to check";
}

TEST(KinetraNames, WellKnownIdentifiersAreTheCrcOfTheirNames)
{
    EXPECT_EQ(WellKnownValueID(0), Crc("T"));
    EXPECT_EQ(WellKnownValueID(kWellKnownGravityWeight), Crc("GravityWeight"));
    EXPECT_EQ(WellKnownValueID(kWellKnownPositionX), Crc("PositionX"));
    EXPECT_EQ(WellKnownValueID(kWellKnownQuaternionX), Crc("QuaternionX"));
    EXPECT_EQ(WellKnownValueID(kWellKnownScaleX), Crc("ScaleX"));
    EXPECT_EQ(WellKnownValueID(102), Crc("DynamicCurve"));
    EXPECT_STREQ(WellKnownValueName(67), "LeftFoot.WeightT");
    // One past the last identifier, 102, gives 0 instead of a read outside the table.
    EXPECT_EQ(WellKnownValueID(103), 0u);
    // The table is built once, on first use from any thread.
    std::vector<std::thread> threads;
    // Sized before any thread starts, so the vector never reallocates and each thread writes an
    // element of its own. The index t is captured by value because the loop goes on changing it.
    std::vector<uint32_t> seen(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { seen[t] = WellKnownValueID(50); });
    // All threads are joined before the results are read; without that the reads below would race
    // with the writes.
    for (auto& th : threads)
        th.join();
    for (uint32_t id : seen)
        EXPECT_EQ(id, Crc("XI"));
}

TEST(KinetraNames, HumanTablesAndTheMuscleCurveNames)
{
    using namespace kinetra::human;
    EXPECT_STREQ(HumanBoneName(23), "Jaw");
    EXPECT_STREQ(MuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(FingerMuscleName(1), "Spread");
    EXPECT_STREQ(FingerName(4), "Little");
    EXPECT_STREQ(PhalanxName(2), "Distal");
    // Valid indices end at 6. One past the end and a negative index both give -1 rather than a
    // read outside the table.
    EXPECT_EQ(TDoFBone(7), -1);
    EXPECT_EQ(TDoFBone(-1), -1);
    EXPECT_EQ(TDoFBone(3), int32_t(kLeftUpperLeg));
    // The second argument picks one of the bone's axes, and -1 means that no muscle drives that
    // axis. For the right hand, axis 1 gives 51, the muscle whose name is checked above.
    EXPECT_EQ(BoneMuscle(kLeftLowerLeg, 1), -1);
    EXPECT_EQ(BoneMuscle(kRightHand, 1), 51);
    EXPECT_EQ(GoalBone(2), int32_t(kLeftHand));

    // The samples sit at the edges of the runs that make up the curve numbering. Four goals of
    // seven curves fill 14 to 41, so muscles start at 42, and muscle 51 is curve 42 + 51 = 93.
    // Fingers take 94 to 133, 20 per hand, and three curves for each of seven bones follow: 134 +
    // 6 * 3 + 2 = 154.
    const struct
    {
        int32_t index;
        const char* name;
    } curves[] = {{0, "MotionT.x"},
                  {13, "RootQ.w"},
                  {14, "LeftFootT.x"},
                  {20, "LeftFootQ.w"},
                  {41, "RightHandQ.w"},
                  {42, "Spine Front-Back"},
                  {93, "Right Hand In-Out"},
                  {94, "LeftHand.Thumb.1 Stretched"},
                  {113, "LeftHand.Little.3 Stretched"},
                  {114, "RightHand.Thumb.1 Stretched"},
                  {134, "SpineTDOF.x"},
                  {154, "RightShoulderTDOF.z"}};
    for (const auto& c : curves)
    {
        EXPECT_STREQ(MuscleClipCurveName(c.index), c.name);
        EXPECT_EQ(FindMuscleClipCurveIndex(Crc(c.name)), c.index) << c.name;
    }
    // Going from index to name to hash and back also shows that no two curve names share a hash,
    // since a clash would return the wrong index for one of them.
    for (int32_t i = 0; i < kMuscleClipCurveCount; ++i)
        EXPECT_EQ(FindMuscleClipCurveIndex(Crc(MuscleClipCurveName(i))), i);
    EXPECT_EQ(FindMuscleClipCurveIndex(Crc("NotACurve")), -1);
}
