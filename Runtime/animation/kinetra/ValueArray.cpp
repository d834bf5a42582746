/*
 * Converts between three forms of animation data: a clip's flat row of sampled floats, the typed
 * rows of a ValueArray, and the per-node transforms of a SkeletonPose. CreateValueArray sizes the
 * rows from a constant, ValueArrayFromClipValues fills them and marks in a mask what the clip
 * wrote, and the pose functions move bound slots to nodes or back. Indices from clips and bindings
 * are tested against row lengths, and a miss falls back to a default or leaves the target alone.
 * The fixed curve names live in one table, built on first use and searched by CRC-32.
 */
#include "Runtime/animation/kinetra/ValueArray.h"

#include "Runtime/animation/kinetra/HumanNames.h"
#include "core/utility/CRC32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kinetra
{
namespace
{
// Number of values per kind. CreateValueArray sizes rows with it and CheckConstant tests slots
// against it, so both agree on how long a row is.
struct RowCounts
{
    uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

// Counts by m_Type alone and does not look at m_Index. A null constant or a null value list gives
// all zeros, and kLastType or an unknown code adds to no row. Types float, trigger, bool, float
// give bools = 2 and floats = 2.
RowCounts CountRows(const ValueArrayConstant* constant)
{
    RowCounts c;
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return c;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        switch (constant->m_ValueArray[i].m_Type)
        {
        case kBoolType:
        case kTriggerType: ++c.bools; break;
        case kIntType: ++c.ints; break;
        case kFloatType: ++c.floats; break;
        case kPositionType: ++c.positions; break;
        case kQuaternionType: ++c.quaternions; break;
        case kScaleType: ++c.scales; break;
        default: break;
        }
    }
    return c;
}

template <class T>
void FillRow(uint32_t count, OffsetPtr<T>& row, const T& value)
{
    for (uint32_t i = 0; i < count; ++i)
        row[i] = value;
}

// The index of a value's first curve, or -1 when the clip has none or the
// curve's components would lie outside the row.
inline int32_t CurveIndex(const int16_t* table, uint32_t i, uint32_t components, uint32_t rowCount)
{
    // A negative entry is tested before the cast below, which would turn -1 into 4294967295.
    if (table == nullptr || table[i] < 0)
        return -1;
    const uint32_t at = static_cast<uint32_t>(table[i]);
    // All components must fit, not just the first. With 3 components and rowCount 8, an entry of 5
    // passes (5 + 3 = 8) and reads 5, 6 and 7, while 6 gives 9 and is refused. A rowCount of 0
    // refuses everything, so the row is then not read at all.
    return at + components <= rowCount ? static_cast<int32_t>(at) : -1;
}

// The int a sampled selector names, false when it names none of the table.
inline bool SelectInt(const ClipIntTable& ints, float selector, int32_t& value)
{
    // The comparisons are written negated so that a NaN selector fails them too; the cast to an
    // unsigned integer below is undefined for NaN and for values out of range.
    if (ints.m_Base == nullptr || !(selector >= 0.0f) || !(selector < static_cast<float>(ints.m_Count)))
        return false;
    // The cast drops the fraction, so 2.9 selects entry 2.
    const uint32_t k = static_cast<uint32_t>(selector);
    if (k >= ints.m_Count)
        return false;
    // The stride may be larger than an int when the table is a field inside bigger records, and
    // memcpy asks for no alignment of the entry. The 64-bit product keeps k * stride from wrapping
    // at 32 bits.
    std::memcpy(&value, static_cast<const uint8_t*>(ints.m_Base) + uint64_t(k) * ints.m_Stride, sizeof(int32_t));
    return true;
}

inline float4 Row3(const float* row, int32_t i, float w) { return float4(row[i], row[i + 1], row[i + 2], w); }
inline float4 Row4(const float* row, int32_t i) { return float4(row[i], row[i + 1], row[i + 2], row[i + 3]); }

// kNoValueSlot is the largest uint32_t, so it would fail the count test as well; the first test
// states the unbound case outright.
inline bool Bound(uint32_t slot, uint32_t count) { return slot != kNoValueSlot && slot < count; }

// Writes node a of the destination from binding c and default c.
inline void ValuesToNode(const SkeletonPose& defaultPose, const ValueArray& values, const TransformValueBinding& b,
                         uint32_t c, xform& out)
{
    // The three components are decided separately, so a node with only its rotation bound takes
    // position and scale from the default pose.
    const xform& d = defaultPose.m_X[c];
    out.t = Bound(b.m_PositionIndex, values.m_PositionCount) ? values.m_PositionValues[b.m_PositionIndex] : d.t;
    out.q = Bound(b.m_QuaternionIndex, values.m_QuaternionCount) ? values.m_QuaternionValues[b.m_QuaternionIndex] : d.q;
    out.s = Bound(b.m_ScaleIndex, values.m_ScaleCount) ? values.m_ScaleValues[b.m_ScaleIndex] : d.s;
}

inline void NodeToValues(const xform& x, const TransformValueBinding& b, ValueArray& values)
{
    if (Bound(b.m_PositionIndex, values.m_PositionCount))
        values.m_PositionValues[b.m_PositionIndex] = x.t;
    if (Bound(b.m_QuaternionIndex, values.m_QuaternionCount))
        values.m_QuaternionValues[b.m_QuaternionIndex] = x.q;
    if (Bound(b.m_ScaleIndex, values.m_ScaleCount))
        values.m_ScaleValues[b.m_ScaleIndex] = x.s;
}

// Visits the parent path of node (node included, stopNode and above not),
// parents first. A path longer than the skeleton (a cycle) is cut.
template <class F>
void WalkChainParentsFirst(const Skeleton& skeleton, int32_t node, int32_t stopNode, F&& visit)
{
    // Parent links lead upwards only, so the path is stored from node to root and then replayed
    // backwards. The buffer is on the stack, which spares an allocation per call.
    int32_t path[128];
    uint32_t depth = 0;
    // The bound on depth ends a cyclic parent chain after m_Count + 1 steps. A parent index
    // outside the skeleton also ends the walk, as does a negative node, which visits nothing.
    for (int32_t a = node; a >= 0 && a != stopNode && static_cast<uint32_t>(a) < skeleton.m_Count &&
                           depth <= skeleton.m_Count;
         a = skeleton.m_Node[a].m_ParentId)
    {
        // depth goes on counting past the buffer, since the loop below needs the true length to
        // reach the top nodes.
        if (depth < 128)
            path[depth] = a;
        ++depth;
    }
    const uint32_t kept = depth < 128 ? depth : 128;
    // A path deeper than the buffer: its top part is found again per step.
    for (uint32_t extra = depth; extra > kept; --extra)
    {
        // Entry extra - 1 of the path lies extra - 1 parent steps above node. For depth 130 the
        // outer loop visits entry 129, then 128, and the buffer supplies 127 down to 0. Each such
        // visit climbs again from node, a cost that paths of up to 128 nodes don't pay.
        int32_t a = node;
        for (uint32_t s = 1; s < extra; ++s)
            a = skeleton.m_Node[a].m_ParentId;
        visit(a);
    }
    for (uint32_t i = kept; i > 0; --i)
        visit(path[i - 1]);
}

// Curve names by index, plus a list of their hashes sorted for binary search. The order of the Put
// calls in the constructor defines the curve indices, so it has to match the kMuscleCurve...
// starts in the header, and the calls together must fill exactly kMuscleClipCurveCount names.
struct CurveNameTable
{
    char names[kMuscleClipCurveCount][128];
    struct Entry
    {
        uint32_t hash;
        int32_t index;
    } byHash[kMuscleClipCurveCount];

    CurveNameTable()
    {
        static const char* const kMotion[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                                "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                                "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
        static const char* const kXYZW[4] = {".x", ".y", ".z", ".w"};
        int n = 0;
        for (const char* name : kMotion)
            Put(n++, "%s", name);
        // Seven curves per goal, three for T and four for Q. The goals start at 14, so goal 1
        // starts at 14 + 7 = 21.
        for (int g = 0; g < human::kGoalCount; ++g)
        {
            const char* bone = human::HumanBoneName(human::GoalBone(g));
            for (int c = 0; c < 3; ++c)
                Put(n++, "%sT%s", bone, kXYZW[c]);
            for (int c = 0; c < 4; ++c)
                Put(n++, "%sQ%s", bone, kXYZW[c]);
        }
        for (int m = 0; m < human::kMuscleCount; ++m)
            Put(n++, "%s", human::MuscleName(m));
        // All left-hand names come before the right-hand ones, in line with
        // kMuscleCurveLeftFingers and kMuscleCurveRightFingers. A name is the hand prefix, the
        // finger, a dot and the finger muscle.
        for (const char* hand : {"LeftHand.", "RightHand."})
            for (int f = 0; f < human::kFingerCount; ++f)
                for (int m = 0; m < human::kFingerMuscleCount; ++m)
                    Put(n++, "%s%s.%s", hand, human::FingerName(f), human::FingerMuscleName(m));
        for (int i = 0; i < human::kTDoFBoneCount; ++i)
            for (int c = 0; c < 3; ++c)
                Put(n++, "%sTDOF%s", human::HumanBoneName(human::TDoFBone(i)), kXYZW[c]);
        for (int i = 0; i < kMuscleClipCurveCount; ++i)
        {
            const size_t length = std::strlen(names[i]);
            // The hash covers the characters without the terminating zero. The index travels with
            // it, because the sort below breaks the link between position and curve.
            byHash[i] = Entry{CRC32Finalize(CRC32Update(CRC32Begin(), names[i], length)), i};
        }
        std::sort(byHash, byHash + kMuscleClipCurveCount,
                  [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
    }

    template <class... A>
    void Put(int i, const char* format, A... args)
    {
        // snprintf cuts a name that would not fit in 128 bytes and still terminates it.
        std::snprintf(names[i], sizeof(names[i]), format, args...);
    }
};

const CurveNameTable& CurveNames()
{
    // A function-local static: built on the first call, with thread-safe initialisation, and kept
    // until the program ends. The name pointers handed out by MuscleClipCurveName rely on that
    // lifetime.
    static const CurveNameTable table;
    return table;
}
} // namespace

// Returns null when the record itself can't be allocated. The caller owns the result and releases
// it with DestroyValueArray.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArray* v = memory::New<ValueArray>(allocator);
    if (v == nullptr)
        return nullptr;
    const RowCounts c = CountRows(constant);
    memory::AllocateArray(allocator, v->m_BoolCount, v->m_BoolValues, c.bools);
    memory::AllocateArray(allocator, v->m_IntCount, v->m_IntValues, c.ints);
    memory::AllocateArray(allocator, v->m_FloatCount, v->m_FloatValues, c.floats);
    memory::AllocateArray(allocator, v->m_PositionCount, v->m_PositionValues, c.positions);
    memory::AllocateArray(allocator, v->m_QuaternionCount, v->m_QuaternionValues, c.quaternions);
    memory::AllocateArray(allocator, v->m_ScaleCount, v->m_ScaleValues, c.scales);
    // A quaternion of zeros is no rotation and a scale of zero would collapse a node, so these two
    // rows get neutral values. The loops use the counts stored in the record by AllocateArray.
    FillRow(v->m_QuaternionCount, v->m_QuaternionValues, QuatIdentity());
    FillRow(v->m_ScaleCount, v->m_ScaleValues, float4(1, 1, 1, 1));
    return v;
}

void DestroyValueArray(ValueArray* v, memory::Allocator& allocator)
{
    if (v == nullptr)
        return;
    // The rows go before the record, because the pointers to them are stored in it.
    memory::DeallocateArray(allocator, v->m_BoolValues);
    memory::DeallocateArray(allocator, v->m_IntValues);
    memory::DeallocateArray(allocator, v->m_FloatValues);
    memory::DeallocateArray(allocator, v->m_PositionValues);
    memory::DeallocateArray(allocator, v->m_QuaternionValues);
    memory::DeallocateArray(allocator, v->m_ScaleValues);
    memory::Delete(allocator, v);
}

void ValueArrayFromClipValues(const ValueArray& defaults, const float* row, uint32_t rowCount,
                              const ClipValueIndexTables& index, const ClipIntTable& ints, ValueArray& destination,
                              ValueArrayMask& mask, bool defaultFlag)
{
    // Rows of the destination beyond what the defaults or the mask hold are
    // left alone.
    uint32_t n = std::min({destination.m_PositionCount, defaults.m_PositionCount, mask.m_PositionCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Position, i, 3, rowCount);
        // The fourth component follows the row's convention: 0 for positions here, 1 for scales
        // below.
        destination.m_PositionValues[i] = c < 0 ? defaults.m_PositionValues[i] : Row3(row, c, 0.0f);
        // defaultFlag lets the caller choose whether a value that fell back to its default counts
        // as written. With false, later masked operations skip it.
        mask.m_PositionValues[i] = c < 0 ? defaultFlag : true;
    }
    n = std::min({destination.m_QuaternionCount, defaults.m_QuaternionCount, mask.m_QuaternionCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Quaternion, i, 4, rowCount);
        // The four components are taken as sampled; nothing is normalised here.
        destination.m_QuaternionValues[i] = c < 0 ? defaults.m_QuaternionValues[i] : Row4(row, c);
        mask.m_QuaternionValues[i] = c < 0 ? defaultFlag : true;
    }
    n = std::min({destination.m_ScaleCount, defaults.m_ScaleCount, mask.m_ScaleCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Scale, i, 3, rowCount);
        destination.m_ScaleValues[i] = c < 0 ? defaults.m_ScaleValues[i] : Row3(row, c, 1.0f);
        mask.m_ScaleValues[i] = c < 0 ? defaultFlag : true;
    }
    n = std::min({destination.m_FloatCount, defaults.m_FloatCount, mask.m_FloatCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Float, i, 1, rowCount);
        destination.m_FloatValues[i] = c < 0 ? defaults.m_FloatValues[i] : row[c];
        mask.m_FloatValues[i] = c < 0 ? defaultFlag : true;
    }
    n = std::min({destination.m_IntCount, defaults.m_IntCount, mask.m_IntCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Int, i, 1, rowCount);
        int32_t value = 0;
        // An int has two ways to miss: no curve, or a sampled selector that names no table entry.
        // Both end in the default branch, so value is used only after SelectInt has set it.
        if (c >= 0 && SelectInt(ints, row[c], value))
        {
            destination.m_IntValues[i] = value;
            mask.m_IntValues[i] = true;
        }
        else
        {
            destination.m_IntValues[i] = defaults.m_IntValues[i];
            mask.m_IntValues[i] = defaultFlag;
        }
    }
}

// Deltas are indexed like the sampled row, one pair per curve, so the same index tables and the
// same CurveIndex test serve here with deltaCount as the length. Values that are masked out or
// have no curve keep what start and stop already held. The int and bool rows are not touched.
void ValueArrayFromValueDeltas(const ValueDelta* deltas, uint32_t deltaCount, const ClipValueIndexTables& index,
                               const ValueArrayMask& mask, ValueArray& start, ValueArray& stop)
{
    uint32_t n = std::min({mask.m_PositionCount, start.m_PositionCount, stop.m_PositionCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Position, i, 3, deltaCount);
        if (!mask.m_PositionValues[i] || c < 0)
            continue;
        start.m_PositionValues[i] = float4(deltas[c].m_Start, deltas[c + 1].m_Start, deltas[c + 2].m_Start, 0);
        stop.m_PositionValues[i] = float4(deltas[c].m_Stop, deltas[c + 1].m_Stop, deltas[c + 2].m_Stop, 0);
    }
    n = std::min({mask.m_QuaternionCount, start.m_QuaternionCount, stop.m_QuaternionCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Quaternion, i, 4, deltaCount);
        if (!mask.m_QuaternionValues[i] || c < 0)
            continue;
        start.m_QuaternionValues[i] =
            float4(deltas[c].m_Start, deltas[c + 1].m_Start, deltas[c + 2].m_Start, deltas[c + 3].m_Start);
        stop.m_QuaternionValues[i] =
            float4(deltas[c].m_Stop, deltas[c + 1].m_Stop, deltas[c + 2].m_Stop, deltas[c + 3].m_Stop);
    }
    n = std::min({mask.m_ScaleCount, start.m_ScaleCount, stop.m_ScaleCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Scale, i, 3, deltaCount);
        if (!mask.m_ScaleValues[i] || c < 0)
            continue;
        start.m_ScaleValues[i] = float4(deltas[c].m_Start, deltas[c + 1].m_Start, deltas[c + 2].m_Start, 1);
        stop.m_ScaleValues[i] = float4(deltas[c].m_Stop, deltas[c + 1].m_Stop, deltas[c + 2].m_Stop, 1);
    }
    n = std::min({mask.m_FloatCount, start.m_FloatCount, stop.m_FloatCount});
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t c = CurveIndex(index.m_Float, i, 1, deltaCount);
        if (!mask.m_FloatValues[i] || c < 0)
            continue;
        start.m_FloatValues[i] = deltas[c].m_Start;
        stop.m_FloatValues[i] = deltas[c].m_Stop;
    }
}

void ValueArrayToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                              const TransformValueBinding* binding, const int32_t* nodeFilter,
                              SkeletonPose& destination, uint32_t firstNode)
{
    // binding, and nodeFilter when given, are read at the node's own index, so they need an entry
    // for each node visited. A firstNode at or past n does nothing.
    const uint32_t n = std::min({skeleton.m_Count, defaultPose.m_Count, destination.m_Count});
    for (uint32_t i = firstNode; i < n; ++i)
        if (nodeFilter == nullptr || nodeFilter[i] == -1)
            ValuesToNode(defaultPose, values, binding[i], i, destination.m_X[i]);
}

void ValueArrayToSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& defaultPose,
                                   const ValueArray& values, const TransformValueBinding* binding,
                                   const int32_t* index, SkeletonPose& destination, int32_t node, int32_t stopNode)
{
    WalkChainParentsFirst(skeleton, node, stopNode, [&](int32_t a) {
        // Two numberings meet here: a is a node of the skeleton and of the destination, while c
        // numbers the bindings and the default pose. A negative c leaves node a of the destination
        // as it was.
        const int32_t c = index[a];
        if (c >= 0 && static_cast<uint32_t>(c) < defaultPose.m_Count && static_cast<uint32_t>(a) < destination.m_Count)
            ValuesToNode(defaultPose, values, binding[c], static_cast<uint32_t>(c), destination.m_X[a]);
    });
}

// The reverse of ValueArrayToSkeletonPose. Unbound components are dropped, and if two nodes are
// bound to one slot the later node wins.
void SkeletonPoseToValueArray(const Skeleton& skeleton, const SkeletonPose& pose, const TransformValueBinding* binding,
                              ValueArray& values)
{
    const uint32_t n = std::min(skeleton.m_Count, pose.m_Count);
    for (uint32_t i = 0; i < n; ++i)
        NodeToValues(pose.m_X[i], binding[i], values);
}

void SkeletonPoseToValueArrayChain(const Skeleton& skeleton, const SkeletonPose& pose,
                                   const TransformValueBinding* binding, const int32_t* index, ValueArray& values,
                                   int32_t node, int32_t stopNode)
{
    WalkChainParentsFirst(skeleton, node, stopNode, [&](int32_t a) {
        const int32_t c = index[a];
        // The pose is read at a and the binding at c, mirroring ValueArrayToSkeletonPoseChain.
        if (c >= 0 && static_cast<uint32_t>(a) < pose.m_Count)
            NodeToValues(pose.m_X[a], binding[c], values);
    });
}

bool CheckConstant(const ValueArrayConstant& constant)
{
    // Must come first: CountRows treats a null list as empty, but the loop below would read
    // through it.
    if (constant.m_Count > 0 && constant.m_ValueArray.IsNull())
        return false;
    const RowCounts c = CountRows(&constant);
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& v = constant.m_ValueArray[i];
        // A type without a row keeps this limit, so its index passes unless it is 0xFFFFFFFF
        // itself.
        uint32_t rowCount = 0xFFFFFFFFu;
        switch (v.m_Type)
        {
        case kBoolType:
        case kTriggerType: rowCount = c.bools; break;
        case kIntType: rowCount = c.ints; break;
        case kFloatType: rowCount = c.floats; break;
        case kPositionType: rowCount = c.positions; break;
        case kQuaternionType: rowCount = c.quaternions; break;
        case kScaleType: rowCount = c.scales; break;
        default: break;
        }
        // Slots are compared with the row length CreateValueArray would allocate. Two floats and
        // one int give limits 2 and 1, so a float at slot 2 fails.
        if (v.m_Index >= rowCount)
            return false;
    }
    return true;
}

// A row with a non-zero count needs a pointer, while an empty row may have a null one.
bool CheckConstant(const ValueArray& v)
{
    return (v.m_BoolCount == 0 || !v.m_BoolValues.IsNull()) && (v.m_IntCount == 0 || !v.m_IntValues.IsNull()) &&
           (v.m_FloatCount == 0 || !v.m_FloatValues.IsNull()) &&
           (v.m_PositionCount == 0 || !v.m_PositionValues.IsNull()) &&
           (v.m_QuaternionCount == 0 || !v.m_QuaternionValues.IsNull()) &&
           (v.m_ScaleCount == 0 || !v.m_ScaleValues.IsNull());
}

const char* MuscleClipCurveName(int32_t index)
{
    // The cast turns negative indices into large numbers, so one comparison covers both ends: -1
    // becomes 4294967295.
    if (static_cast<uint32_t>(index) >= uint32_t(kMuscleClipCurveCount))
        return "";
    return CurveNames().names[index];
}

int32_t FindMuscleClipCurveIndex(uint32_t identifier)
{
    const auto& table = CurveNames().byHash;
    const auto* end = table + kMuscleClipCurveCount;
    const auto* it = std::lower_bound(table, end, identifier,
                                      [](const CurveNameTable::Entry& e, uint32_t id) { return e.hash < id; });
    // lower_bound stops at the first hash not below identifier, which may be a different, larger
    // one or the end, hence both tests.
    return it != end && it->hash == identifier ? it->index : -1;
}
} // namespace kinetra
