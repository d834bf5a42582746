#pragma once
// Value arrays: everything the runtime animates that is not a human muscle
// (controller parameters, generic transform curves, float properties, root
// motion values) travels as a ValueArray, six typed rows whose layout a
// ValueArrayConstant describes (which identifier lives at which slot of which
// row). This header holds the records, their create/destroy functions, the
// copies between clip results, value arrays and skeleton poses, and the table
// of the runtime's fixed muscle-clip curve names. The blend arithmetic is in
// ValueArrayOps.h.
#include <cstdint>

#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/Skeleton.h"

namespace kinetra
{
// m_Type codes and the row that holds the slot.
enum ValueType : uint32_t
{
    kFloatType = 1,      // m_FloatValues
    kIntType = 3,        // m_IntValues
    kBoolType = 4,       // m_BoolValues
    kPositionType = 6,   // m_PositionValues
    kQuaternionType = 7, // m_QuaternionValues
    kScaleType = 8,      // m_ScaleValues
    kTriggerType = 9,    // m_BoolValues (a bool the state machine resets when a condition on it fires)
    kLastType = 10,      // no row: ignored by every operation
};

struct ValueConstant
{
    uint32_t m_ID = 0;     // CRC-32 of the value's name or binding path
    uint32_t m_TypeID = 0; // identifier of the value's type name
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0; // slot in the row of its type

    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_ID, "m_ID");
        t.Transfer(m_TypeID, "m_TypeID");
        t.Transfer(m_Type, "m_Type");
        t.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 16);

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_Count);
        blob::TransferArray(t, m_Count, m_ValueArray, "m_ValueArray");
    }
};

// The six rows of a value array, its mask or its weights, in stored order.
template <class TF, class Rows>
void TransferValueRows(TF& t, Rows& r)
{
    blob::TransferCount(t, r.m_BoolCount);
    blob::TransferArray(t, r.m_BoolCount, r.m_BoolValues, "m_BoolValues");
    blob::TransferCount(t, r.m_IntCount);
    blob::TransferArray(t, r.m_IntCount, r.m_IntValues, "m_IntValues");
    blob::TransferCount(t, r.m_FloatCount);
    blob::TransferArray(t, r.m_FloatCount, r.m_FloatValues, "m_FloatValues");
    blob::TransferCount(t, r.m_PositionCount);
    blob::TransferArray(t, r.m_PositionCount, r.m_PositionValues, "m_PositionValues");
    blob::TransferCount(t, r.m_QuaternionCount);
    blob::TransferArray(t, r.m_QuaternionCount, r.m_QuaternionValues, "m_QuaternionValues");
    blob::TransferCount(t, r.m_ScaleCount);
    blob::TransferArray(t, r.m_ScaleCount, r.m_ScaleValues, "m_ScaleValues");
}

// Six rows in this order. float4 rows: positions (x, y, z, 0), rotations
// (x, y, z, w), scales (x, y, z, 1).
struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template <class TF>
    void Transfer(TF& t)
    {
        TransferValueRows(t, *this);
    }
};

// The same layout with one byte (0 or 1) per value: 1 where a source wrote
// it. Masks carry no bool entries (m_BoolCount 0).
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;

    static const char* GetTypeString() { return "ValueArrayMask"; }
    template <class TF>
    void Transfer(TF& t)
    {
        TransferValueRows(t, *this);
    }
};

// One weight per value (bool row empty).
struct ValueArrayWeights
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<float> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
};

// A clip value's sampled value at the start and the stop of the clip's range.
struct ValueDelta
{
    float m_Start = 0;
    float m_Stop = 0;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_Start, "m_Start");
        t.Transfer(m_Stop, "m_Stop");
    }
};

// Per skeleton node: the value slots of its position, rotation and scale, or
// kNoValueSlot where that component is not animated.
constexpr uint32_t kNoValueSlot = 0xFFFFFFFFu;
struct TransformValueBinding
{
    uint32_t m_PositionIndex = kNoValueSlot;
    uint32_t m_QuaternionIndex = kNoValueSlot;
    uint32_t m_ScaleIndex = kNoValueSlot;
};

// Per clip and value array layout: for each position, rotation, scale, float
// and int value of the array (in row order) the index of its first curve in
// the clip's sampled row, -1 where the clip has no curve for it. A null table
// means no curve for any value of that row.
struct ClipValueIndexTables
{
    const int16_t* m_Position = nullptr;
    const int16_t* m_Quaternion = nullptr;
    const int16_t* m_Scale = nullptr;
    const int16_t* m_Float = nullptr;
    const int16_t* m_Int = nullptr;
};

// The caller's table of ints that discrete curves select by sampled value:
// entry k is the int at base + k * stride bytes, for k < count.
struct ClipIntTable
{
    const void* m_Base = nullptr;
    uint32_t m_Stride = 0;
    uint32_t m_Count = 0;
};

// Rows sized by counting the constant's values per kind (bool and trigger
// both in the bool row), filled with each row's default. A null constant
// gives the empty form.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

// For every value of the destination: with index -1 (or a curve outside the
// row, or an int selector outside the int table) the default value and mask
// entry = defaultFlag; else the sampled value and mask entry 1. Bools are not
// touched.
void ValueArrayFromClipValues(const ValueArray& defaults, const float* row, uint32_t rowCount,
                              const ClipValueIndexTables& index, const ClipIntTable& ints, ValueArray& destination,
                              ValueArrayMask& mask, bool defaultFlag);
// For every value whose mask entry is 1: its start and stop values from the
// clip's deltas (one pair per curve) at the value's curve index.
void ValueArrayFromValueDeltas(const ValueDelta* deltas, uint32_t deltaCount, const ClipValueIndexTables& index,
                               const ValueArrayMask& mask, ValueArray& start, ValueArray& stop);

// For nodes firstNode ... last whose filter entry is -1 (or with no filter):
// each component from its bound value, or from the default pose.
void ValueArrayToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                              const TransformValueBinding* binding, const int32_t* nodeFilter,
                              SkeletonPose& destination, uint32_t firstNode);
// The same along the parent path of node (up to -1 or stopNode, exclusive),
// parents first; node a takes the binding and default of index[a].
void ValueArrayToSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& defaultPose,
                                   const ValueArray& values, const TransformValueBinding* binding,
                                   const int32_t* index, SkeletonPose& destination, int32_t node, int32_t stopNode);
// Every bound component of every node into its value slot.
void SkeletonPoseToValueArray(const Skeleton& skeleton, const SkeletonPose& pose, const TransformValueBinding* binding,
                              ValueArray& values);
void SkeletonPoseToValueArrayChain(const Skeleton& skeleton, const SkeletonPose& pose,
                                   const TransformValueBinding* binding, const int32_t* index, ValueArray& values,
                                   int32_t node, int32_t stopNode);

// Whether every value's slot lies inside the row its kind gets.
bool CheckConstant(const ValueArrayConstant& constant);
bool CheckConstant(const ValueArray& values);

// The runtime's fixed curve names under which root motion and human values
// are bound: 0-6 motion deltas, 7-13 body root, 14-41 goals, 42-133 muscles
// (body, then left and right fingers), 134-154 translation offsets.
enum : int32_t
{
    kMuscleClipCurveCount = 155,
    kMuscleCurveMotion = 0,
    kMuscleCurveRoot = 7,
    kMuscleCurveGoals = 14,
    kMuscleCurveMuscles = 42,
    kMuscleCurveLeftFingers = 94,
    kMuscleCurveRightFingers = 114,
    kMuscleCurveTDoF = 134,
};
// The name of curve index i (0 ... 154).
const char* MuscleClipCurveName(int32_t index);
// The curve index of a name's CRC-32, -1 for an identifier not in the table.
int32_t FindMuscleClipCurveIndex(uint32_t identifier);
} // namespace kinetra
