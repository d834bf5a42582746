/*
 * Does the arithmetic and bookkeeping on value arrays: building layouts, masks and weights,
 * copying values between layouts, and blending. A weighted blend clears a written mask, calls
 * AccumulateValueArray per source, then CompleteValueArray to add defaults and normalise
 * rotations. Layers are stacked with BlendValueArrayLayer, whose pending mask tells which outputs
 * still have to be read from the base. SubtractValueArray makes the differences that additive
 * layers add back. Operations on two or more arrays run to the shortest row involved, so
 * mismatched layouts leave the surplus entries alone, except in AndValueArrayMask, which clears
 * them.
 */
#include "Runtime/animation/kinetra/ValueArrayOps.h"

#include "core/utility/CRC32.h"

#include <algorithm>
#include <cstring>

namespace kinetra
{
namespace
{
// The position in this list is the index that WellKnownValueID and WellKnownValueName take, so
// inserting or reordering names renumbers those after it. The list must fill all
// kWellKnownValueCount places: a shorter one would leave null pointers, which strlen in
// WellKnownTable can't take. Index 0 is "T" and index 12 is "Result".
const char* const kWellKnownNames[kWellKnownValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

// The CRC-32 of each name, without its terminating zero, at the name's own index. Unlike the
// muscle curve table it isn't sorted, since it is read by index and not searched by hash.
struct WellKnownTable
{
    uint32_t ids[kWellKnownValueCount];
    WellKnownTable()
    {
        for (uint32_t i = 0; i < kWellKnownValueCount; ++i)
            ids[i] = CRC32Finalize(CRC32Update(CRC32Begin(), kWellKnownNames[i], std::strlen(kWellKnownNames[i])));
    }
};

// The row of a value type, for the typed copies.
enum class Row
{
    kNone,
    kBool,
    kInt,
    kFloat,
    kPosition,
    kQuaternion,
    kScale
};

// Bool and trigger values share the bool row. kLastType and unknown codes give kNone, which
// CopySlot and MakeRows skip.
Row RowOf(uint32_t type)
{
    switch (type)
    {
    case kBoolType:
    case kTriggerType: return Row::kBool;
    case kIntType: return Row::kInt;
    case kFloatType: return Row::kFloat;
    case kPositionType: return Row::kPosition;
    case kQuaternionType: return Row::kQuaternion;
    case kScaleType: return Row::kScale;
    default: return Row::kNone;
    }
}

// Copies one value between slots of the same row kind. Both slots are tested against their own
// array, and a slot outside either one makes the call do nothing.
void CopySlot(Row row, const ValueArray& source, uint32_t from, ValueArray& destination, uint32_t to)
{
    switch (row)
    {
    case Row::kBool:
        if (from < source.m_BoolCount && to < destination.m_BoolCount)
            destination.m_BoolValues[to] = source.m_BoolValues[from];
        break;
    case Row::kInt:
        if (from < source.m_IntCount && to < destination.m_IntCount)
            destination.m_IntValues[to] = source.m_IntValues[from];
        break;
    case Row::kFloat:
        if (from < source.m_FloatCount && to < destination.m_FloatCount)
            destination.m_FloatValues[to] = source.m_FloatValues[from];
        break;
    case Row::kPosition:
        if (from < source.m_PositionCount && to < destination.m_PositionCount)
            destination.m_PositionValues[to] = source.m_PositionValues[from];
        break;
    case Row::kQuaternion:
        if (from < source.m_QuaternionCount && to < destination.m_QuaternionCount)
            destination.m_QuaternionValues[to] = source.m_QuaternionValues[from];
        break;
    case Row::kScale:
        if (from < source.m_ScaleCount && to < destination.m_ScaleCount)
            destination.m_ScaleValues[to] = source.m_ScaleValues[from];
        break;
    case Row::kNone: break;
    }
}

// Sizes the rows of a mask or of weights; the template works for both because their members have
// the same names. Bools and triggers fall into the default case and m_BoolCount isn't set, so the
// bool row stays empty. Types float, bool, float, int give two float entries, one int entry and
// none for the bool. A null constant gives empty rows.
template <class R>
void MakeRows(const ValueArrayConstant* constant, memory::Allocator& allocator, R& rows)
{
    uint32_t ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
    if (constant && !constant->m_ValueArray.IsNull())
        for (uint32_t i = 0; i < constant->m_Count; ++i)
            switch (RowOf(constant->m_ValueArray[i].m_Type))
            {
            case Row::kInt: ++ints; break;
            case Row::kFloat: ++floats; break;
            case Row::kPosition: ++positions; break;
            case Row::kQuaternion: ++quaternions; break;
            case Row::kScale: ++scales; break;
            default: break;
            }
    memory::AllocateArray(allocator, rows.m_IntCount, rows.m_IntValues, ints);
    memory::AllocateArray(allocator, rows.m_FloatCount, rows.m_FloatValues, floats);
    memory::AllocateArray(allocator, rows.m_PositionCount, rows.m_PositionValues, positions);
    memory::AllocateArray(allocator, rows.m_QuaternionCount, rows.m_QuaternionValues, quaternions);
    memory::AllocateArray(allocator, rows.m_ScaleCount, rows.m_ScaleValues, scales);
}

// Counterpart of MakeRows for records made by memory::New. The record is deleted last because it
// holds the row pointers.
template <class R>
void FreeRows(R* rows, memory::Allocator& allocator)
{
    if (rows == nullptr)
        return;
    memory::DeallocateArray(allocator, rows->m_BoolValues);
    memory::DeallocateArray(allocator, rows->m_IntValues);
    memory::DeallocateArray(allocator, rows->m_FloatValues);
    memory::DeallocateArray(allocator, rows->m_PositionValues);
    memory::DeallocateArray(allocator, rows->m_QuaternionValues);
    memory::DeallocateArray(allocator, rows->m_ScaleValues);
    memory::Delete(allocator, rows);
}

// Calls f(row, i, entry) for every entry of the five non-bool rows.
template <class R, class F>
void ForEachMaskRow(R& rows, F&& f)
{
    // f is called once per row with the row's count and the row itself, and runs its own loop over
    // the entries. The rows differ in meaning but share one element type within a mask or within
    // weights, so a single lambda fits all five.
    f(rows.m_IntCount, rows.m_IntValues);
    f(rows.m_FloatCount, rows.m_FloatValues);
    f(rows.m_PositionCount, rows.m_PositionValues);
    f(rows.m_QuaternionCount, rows.m_QuaternionValues);
    f(rows.m_ScaleCount, rows.m_ScaleValues);
}

template <class T, class M>
void CopyRowMasked(uint32_t count, const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination,
                   const OffsetPtr<M>& mask, uint32_t maskCount)
{
    // Entries that any of the three rows lacks are left as they are in the destination.
    const uint32_t n = std::min({count, sourceCount, maskCount});
    for (uint32_t i = 0; i < n; ++i)
        if (mask[i])
            destination[i] = source[i];
}

inline uint32_t Min3(uint32_t a, uint32_t b, uint32_t c) { return std::min({a, b, c}); }
} // namespace

uint32_t WellKnownValueID(uint32_t index)
{
    // The hashes are computed on the first call and reused after that; initialisation of a local
    // static is thread-safe.
    static const WellKnownTable table;
    // An index out of range gives 0, and WellKnownValueName gives an empty string for the same
    // index.
    return index < kWellKnownValueCount ? table.ids[index] : 0;
}

const char* WellKnownValueName(uint32_t index)
{
    return index < kWellKnownValueCount ? kWellKnownNames[index] : "";
}

// Linear search that returns the first match, so with duplicate identifiers the earlier value is
// found. The result is the position in the constant, not the slot in a row; for that, read m_Index
// of the value found.
uint32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t identifier)
{
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return kNoValueIndex;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == identifier)
            return i;
    return kNoValueIndex;
}

// Builds a layout in which all values have one type. Returns null when the record can't be
// allocated.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* c = memory::New<ValueArrayConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    memory::AllocateArray(allocator, c->m_Count, c->m_ValueArray, count);
    for (uint32_t i = 0; i < c->m_Count; ++i)
    {
        // With a single type, position and slot coincide: count = 3 gives slots 0, 1 and 2 of one
        // row. m_ID and m_TypeID are not set here, so a caller that wants to look values up by
        // identifier has to fill them in.
        c->m_ValueArray[i].m_Type = type;
        c->m_ValueArray[i].m_Index = i;
    }
    return c;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count,
                                           memory::Allocator& allocator)
{
    ValueArrayConstant* c = memory::New<ValueArrayConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    // count is an upper limit: asking for 10 values of a constant with 6 copies 6. A null source
    // list gives an empty constant and not a failure.
    const uint32_t n = constant.m_ValueArray.IsNull() ? 0 : std::min(count, constant.m_Count);
    memory::AllocateArray(allocator, c->m_Count, c->m_ValueArray, n);
    // Values are copied whole, including m_Index, so the slots still refer to the rows of the
    // original layout.
    for (uint32_t i = 0; i < c->m_Count; ++i)
        c->m_ValueArray[i] = constant.m_ValueArray[i];
    return c;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::DeallocateArray(allocator, constant->m_ValueArray);
    memory::Delete(allocator, constant);
}

void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    // Rows are matched by slot alone, without a constant, so both arrays should share a layout for
    // the values to correspond. Bools are copied too, unlike in the mask functions.
    auto copy = [](uint32_t sc, const auto& s, uint32_t dc, auto& d) {
        const uint32_t n = std::min(sc, dc);
        for (uint32_t i = 0; i < n; ++i)
            d[i] = s[i];
    };
    copy(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
    copy(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    copy(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
    copy(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues);
    copy(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount,
         destination.m_QuaternionValues);
    copy(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayMask* mask = memory::New<ValueArrayMask>(allocator);
    // A failed allocation is passed on as null. The new entries are not set here;
    // FillValueArrayMask gives them a defined state.
    if (mask)
        MakeRows(constant, allocator, *mask);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    FreeRows(mask, allocator);
}

void FillValueArrayMask(ValueArrayMask& mask, bool value)
{
    ForEachMaskRow(mask, [value](uint32_t n, OffsetPtr<bool>& row) {
        for (uint32_t i = 0; i < n; ++i)
            row[i] = value;
    });
}

// Entries of the destination past the end of the source keep their value, which differs from
// AndValueArrayMask.
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    auto copy = [](uint32_t dc, OffsetPtr<bool>& d, uint32_t sc, const OffsetPtr<bool>& s) {
        const uint32_t n = std::min(dc, sc);
        for (uint32_t i = 0; i < n; ++i)
            d[i] = s[i];
    };
    copy(destination.m_IntCount, destination.m_IntValues, source.m_IntCount, source.m_IntValues);
    copy(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount, source.m_FloatValues);
    copy(destination.m_PositionCount, destination.m_PositionValues, source.m_PositionCount, source.m_PositionValues);
    copy(destination.m_QuaternionCount, destination.m_QuaternionValues, source.m_QuaternionCount,
         source.m_QuaternionValues);
    copy(destination.m_ScaleCount, destination.m_ScaleValues, source.m_ScaleCount, source.m_ScaleValues);
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    auto both = [](uint32_t dc, OffsetPtr<bool>& d, uint32_t sc, const OffsetPtr<bool>& s) {
        // A missing source entry counts as false. With 4 destination and 2 source entries, entries
        // 2 and 3 are cleared. The test of i comes before s[i], so the source isn't read past its
        // end.
        for (uint32_t i = 0; i < dc; ++i)
            d[i] = d[i] && i < sc && s[i];
    };
    both(destination.m_IntCount, destination.m_IntValues, source.m_IntCount, source.m_IntValues);
    both(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount, source.m_FloatValues);
    both(destination.m_PositionCount, destination.m_PositionValues, source.m_PositionCount, source.m_PositionValues);
    both(destination.m_QuaternionCount, destination.m_QuaternionValues, source.m_QuaternionCount,
         source.m_QuaternionValues);
    both(destination.m_ScaleCount, destination.m_ScaleValues, source.m_ScaleCount, source.m_ScaleValues);
}

// Flips the five non-bool rows in place, so a mask of written values becomes one of values still
// to be filled.
void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskRow(mask, [](uint32_t n, OffsetPtr<bool>& row) {
        for (uint32_t i = 0; i < n; ++i)
            row[i] = !row[i];
    });
}

ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayWeights* weights = memory::New<ValueArrayWeights>(allocator);
    // Same sizing as a mask made from the same constant, so weights and mask line up entry by
    // entry, as AccumulateValueArray needs.
    if (weights)
        MakeRows(constant, allocator, *weights);
    return weights;
}

void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator)
{
    FreeRows(weights, allocator);
}

void FillValueArrayWeights(ValueArrayWeights& weights, float value)
{
    ForEachMaskRow(weights, [value](uint32_t n, OffsetPtr<float>& row) {
        for (uint32_t i = 0; i < n; ++i)
            row[i] = value;
    });
}

// map has one entry per destination value and holds the index of the source value to take, or a
// negative number for none. Indices refer to the constants; m_Index then turns them into row
// slots. One source value may feed several destinations.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t s = map[i];
        if (s < 0 || static_cast<uint32_t>(s) >= sourceConstant.m_Count)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[s];
        const ValueConstant& to = destinationConstant.m_ValueArray[i];
        // The types must be equal, not just share a row: a trigger isn't copied to a bool although
        // both live in the bool row.
        if (from.m_Type == to.m_Type)
            CopySlot(RowOf(to.m_Type), source, from.m_Index, destination, to.m_Index);
    }
}

// The same copy with the map seen from the other side: one entry per source value, naming its
// destination. If two sources name the same destination, the later one wins.
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t d = map[i];
        if (d < 0 || static_cast<uint32_t>(d) >= destinationConstant.m_Count)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const ValueConstant& to = destinationConstant.m_ValueArray[d];
        if (from.m_Type == to.m_Type)
            CopySlot(RowOf(to.m_Type), source, from.m_Index, destination, to.m_Index);
    }
}

// Copies the values whose mask entry is set. Masks made by CreateValueArrayMask have an empty bool
// row, so with them the bools of the destination stay as they were.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyRowMasked(destination.m_PositionCount, source.m_PositionValues, source.m_PositionCount,
                  destination.m_PositionValues, mask.m_PositionValues, mask.m_PositionCount);
    CopyRowMasked(destination.m_QuaternionCount, source.m_QuaternionValues, source.m_QuaternionCount,
                  destination.m_QuaternionValues, mask.m_QuaternionValues, mask.m_QuaternionCount);
    CopyRowMasked(destination.m_ScaleCount, source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                  mask.m_ScaleValues, mask.m_ScaleCount);
    CopyRowMasked(destination.m_FloatCount, source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                  mask.m_FloatValues, mask.m_FloatCount);
    CopyRowMasked(destination.m_IntCount, source.m_IntValues, source.m_IntCount, destination.m_IntValues,
                  mask.m_IntValues, mask.m_IntCount);
    CopyRowMasked(destination.m_BoolCount, source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues,
                  mask.m_BoolValues, mask.m_BoolCount);
}

// Adds one source with weight w. Clear written before the first source; sum and weights need no
// clearing, since an entry is reset when its first source arrives. Example for a float: value 4 at
// 0.25, then 2 at 0.5, gives sum 1 + 1 = 2 and weight 0.75. Entries that no source writes keep old
// contents, so read them only where written is set.
void AccumulateValueArray(ValueArray& sum, ValueArrayWeights& weights, ValueArrayMask& written, const ValueArray& source,
                          const ValueArrayMask& sourceMask, float w)
{
    // Positions, scales and floats: a weighted sum.
    auto add = [w](uint32_t n, auto& s, OffsetPtr<float>& weight, OffsetPtr<bool>& m, const auto& v,
                   const OffsetPtr<bool>& k, auto zero) {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!k[i])
                continue;
            // The first source to reach an entry resets it, which lets sources with different
            // masks share one accumulation.
            if (!m[i])
            {
                s[i] = zero;
                weight[i] = 0;
                m[i] = true;
            }
            // The weight is kept per entry because sources may cover different values.
            // CompleteValueArray uses it to see how much is missing.
            weight[i] += w;
            s[i] = s[i] + v[i] * w;
        }
    };
    const uint32_t np = std::min({sum.m_PositionCount, weights.m_PositionCount, written.m_PositionCount,
                                  source.m_PositionCount, sourceMask.m_PositionCount});
    add(np, sum.m_PositionValues, weights.m_PositionValues, written.m_PositionValues, source.m_PositionValues,
        sourceMask.m_PositionValues, float4(0, 0, 0, 0));
    const uint32_t ns = std::min({sum.m_ScaleCount, weights.m_ScaleCount, written.m_ScaleCount, source.m_ScaleCount,
                                  sourceMask.m_ScaleCount});
    add(ns, sum.m_ScaleValues, weights.m_ScaleValues, written.m_ScaleValues, source.m_ScaleValues,
        sourceMask.m_ScaleValues, float4(0, 0, 0, 0));
    const uint32_t nf = std::min({sum.m_FloatCount, weights.m_FloatCount, written.m_FloatCount, source.m_FloatCount,
                                  sourceMask.m_FloatCount});
    add(nf, sum.m_FloatValues, weights.m_FloatValues, written.m_FloatValues, source.m_FloatValues,
        sourceMask.m_FloatValues, 0.0f);

    const uint32_t nq = std::min({sum.m_QuaternionCount, weights.m_QuaternionCount, written.m_QuaternionCount,
                                  source.m_QuaternionCount, sourceMask.m_QuaternionCount});
    for (uint32_t i = 0; i < nq; ++i)
    {
        if (!sourceMask.m_QuaternionValues[i])
            continue;
        if (!written.m_QuaternionValues[i])
        {
            sum.m_QuaternionValues[i] = float4(0, 0, 0, 0);
            weights.m_QuaternionValues[i] = 0;
            written.m_QuaternionValues[i] = true;
        }
        weights.m_QuaternionValues[i] += w;
        const float4& q = source.m_QuaternionValues[i];
        // q and -q are the same rotation, yet summed with opposite signs they cancel out.
        // QuatAlign is therefore given the running sum to line q up with. The sum isn't of unit
        // length until CompleteValueArray normalises it.
        sum.m_QuaternionValues[i] += QuatAlign(sum.m_QuaternionValues[i], q) * w;
    }

    const uint32_t ni = std::min({sum.m_IntCount, weights.m_IntCount, written.m_IntCount, source.m_IntCount,
                                  sourceMask.m_IntCount});
    for (uint32_t i = 0; i < ni; ++i)
    {
        if (!sourceMask.m_IntValues[i])
            continue;
        if (!written.m_IntValues[i])
        {
            // Ints can't be averaged, so the source with the largest weight wins and the weight
            // row holds that maximum instead of a total. Starting at -1 lets a source of weight 0
            // still win when it is alone.
            weights.m_IntValues[i] = -1;
            sum.m_IntValues[i] = 0;
            written.m_IntValues[i] = true;
        }
        // Strictly greater, so the first of equals stays: weights 0.3, 0.5, 0.5 pick the second
        // source.
        if (w > weights.m_IntValues[i])
        {
            weights.m_IntValues[i] = w;
            sum.m_IntValues[i] = source.m_IntValues[i];
        }
    }
}

// Call once, after the last AccumulateValueArray. Running it twice with defaults would add the
// default share again, since weights is not changed here. Ints already hold a final value and are
// not touched.
void CompleteValueArray(ValueArray& sum, const ValueArrayMask& written, const ValueArrayWeights& weights,
                        const ValueArray* defaults)
{
    if (defaults)
    {
        auto fill = [](uint32_t n, auto& s, const OffsetPtr<bool>& m, const OffsetPtr<float>& weight, const auto& d) {
            for (uint32_t i = 0; i < n; ++i)
                if (m[i] && weight[i] < 1.0f)
                    s[i] = s[i] + d[i] * (1.0f - weight[i]);
        };
        fill(Min3(sum.m_PositionCount, written.m_PositionCount, std::min(weights.m_PositionCount, defaults->m_PositionCount)),
             sum.m_PositionValues, written.m_PositionValues, weights.m_PositionValues, defaults->m_PositionValues);
        fill(Min3(sum.m_ScaleCount, written.m_ScaleCount, std::min(weights.m_ScaleCount, defaults->m_ScaleCount)),
             sum.m_ScaleValues, written.m_ScaleValues, weights.m_ScaleValues, defaults->m_ScaleValues);
        fill(Min3(sum.m_FloatCount, written.m_FloatCount, std::min(weights.m_FloatCount, defaults->m_FloatCount)),
             sum.m_FloatValues, written.m_FloatValues, weights.m_FloatValues, defaults->m_FloatValues);
        const uint32_t nq = Min3(sum.m_QuaternionCount, written.m_QuaternionCount,
                                 std::min(weights.m_QuaternionCount, defaults->m_QuaternionCount));
        for (uint32_t i = 0; i < nq; ++i)
        {
            const float weight = weights.m_QuaternionValues[i];
            if (written.m_QuaternionValues[i] && weight < 1.0f)
            {
                float4& s = sum.m_QuaternionValues[i];
                // The default rotation is lined up with the sum first, for the same reason as in
                // the accumulation.
                s += QuatAlign(s, defaults->m_QuaternionValues[i]) * (1.0f - weight);
            }
        }
    }
    // Normalising comes last, after the defaults have been added, and runs even without defaults.
    // Unwritten entries are skipped because their contents are stale.
    const uint32_t nq = std::min(sum.m_QuaternionCount, written.m_QuaternionCount);
    for (uint32_t i = 0; i < nq; ++i)
        if (written.m_QuaternionValues[i])
            sum.m_QuaternionValues[i] = QuatNormalize(sum.m_QuaternionValues[i]);
}

// Applies one layer to output. A set pending entry means output has no value there yet, so the
// first layer to touch it starts from base, and later layers start from the result so far. Set
// pending before the first layer. Entries still pending after the last one were touched by no
// layer and have to come from base some other way.
void BlendValueArrayLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& pending, float w)
{
    // Positions and scales (float4) and floats share the linear rules.
    auto blend = [additive, w](uint32_t n, const auto& b, const auto& l, const OffsetPtr<bool>& k, auto& o,
                               OffsetPtr<bool>& p) {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!k[i])
                continue;
            // Base 2, layer 6, w = 0.25 and pending set gives 2 + (6 - 2) * 0.25 = 3. A following
            // additive layer of 4 at 0.5 finds pending cleared, starts from 3 and gives 5.
            const auto u = p[i] ? b[i] : o[i];
            if (additive)
                o[i] = u + l[i] * w;
            else if (w < 1.0f)
                o[i] = u + (l[i] - u) * w;
            else
                o[i] = l[i];
            p[i] = false;
        }
    };
    auto count = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { return std::min({a, b, c, d, e}); };
    blend(count(layer.m_PositionCount, base.m_PositionCount, layerMask.m_PositionCount, output.m_PositionCount,
                pending.m_PositionCount),
          base.m_PositionValues, layer.m_PositionValues, layerMask.m_PositionValues, output.m_PositionValues,
          pending.m_PositionValues);
    blend(count(layer.m_ScaleCount, base.m_ScaleCount, layerMask.m_ScaleCount, output.m_ScaleCount,
                pending.m_ScaleCount),
          base.m_ScaleValues, layer.m_ScaleValues, layerMask.m_ScaleValues, output.m_ScaleValues,
          pending.m_ScaleValues);
    blend(count(layer.m_FloatCount, base.m_FloatCount, layerMask.m_FloatCount, output.m_FloatCount,
                pending.m_FloatCount),
          base.m_FloatValues, layer.m_FloatValues, layerMask.m_FloatValues, output.m_FloatValues,
          pending.m_FloatValues);

    const uint32_t nq = count(layer.m_QuaternionCount, base.m_QuaternionCount, layerMask.m_QuaternionCount,
                              output.m_QuaternionCount, pending.m_QuaternionCount);
    for (uint32_t i = 0; i < nq; ++i)
    {
        if (!layerMask.m_QuaternionValues[i])
            continue;
        const float4 u = pending.m_QuaternionValues[i] ? base.m_QuaternionValues[i] : output.m_QuaternionValues[i];
        const float4& l = layer.m_QuaternionValues[i];
        float4& o = output.m_QuaternionValues[i];
        if (additive)
            o = QuatMul(u, QuatScaled(l, w));
        else if (w < 1.0f)
            o = QuatNormalize(u + (QuatAlign(u, l) - u) * w);
        else
            o = l;
        pending.m_QuaternionValues[i] = false;
    }

    const uint32_t ni = count(layer.m_IntCount, base.m_IntCount, layerMask.m_IntCount, output.m_IntCount,
                              pending.m_IntCount);
    for (uint32_t i = 0; i < ni; ++i)
    {
        if (!layerMask.m_IntValues[i])
            continue;
        const int32_t u = pending.m_IntValues[i] ? base.m_IntValues[i] : output.m_IntValues[i];
        // Ints switch instead of blending, and additive makes no difference to them. Exactly 0.5
        // keeps u. The result is written even when the layer loses, because pending is cleared
        // next and the base value must be in output by then.
        output.m_IntValues[i] = w > 0.5f ? layer.m_IntValues[i] : u;
        pending.m_IntValues[i] = false;
    }
}

// Turns values into differences from reference, in place, for use as an additive layer. Scales are
// subtracted, not divided: 3 against a reference of 2 gives 1. Their fourth component becomes 1 -
// 1 = 0, so adding the result to a scale leaves its 1 intact. Ints are left alone.
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto sub = [](uint32_t n, const auto& r, auto& v, const OffsetPtr<bool>& k) {
        for (uint32_t i = 0; i < n; ++i)
            if (k[i])
                v[i] = v[i] - r[i];
    };
    sub(Min3(values.m_PositionCount, reference.m_PositionCount, mask.m_PositionCount), reference.m_PositionValues,
        values.m_PositionValues, mask.m_PositionValues);
    sub(Min3(values.m_ScaleCount, reference.m_ScaleCount, mask.m_ScaleCount), reference.m_ScaleValues,
        values.m_ScaleValues, mask.m_ScaleValues);
    sub(Min3(values.m_FloatCount, reference.m_FloatCount, mask.m_FloatCount), reference.m_FloatValues,
        values.m_FloatValues, mask.m_FloatValues);
    const uint32_t nq = Min3(values.m_QuaternionCount, reference.m_QuaternionCount, mask.m_QuaternionCount);
    for (uint32_t i = 0; i < nq; ++i)
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] =
                QuatNormalize(QuatMul(QuatConj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
}

// Moves values by w times the step from b to a, for masked entries. With a = 5, b = 3, w = 0.5, a
// value of 10 becomes 11. A negative w moves the linear rows the other way. Ints and bools are not
// changed.
void AddValueArrayDelta(const ValueArray& a, const ValueArray& b, ValueArray& values, const ValueArrayMask& mask,
                        float w)
{
    auto add = [w](uint32_t n, const auto& x, const auto& y, auto& v, const OffsetPtr<bool>& k) {
        for (uint32_t i = 0; i < n; ++i)
            if (k[i])
                v[i] = v[i] + (x[i] - y[i]) * w;
    };
    auto count = [](uint32_t p, uint32_t q, uint32_t r, uint32_t s) { return std::min({p, q, r, s}); };
    add(count(values.m_PositionCount, a.m_PositionCount, b.m_PositionCount, mask.m_PositionCount), a.m_PositionValues,
        b.m_PositionValues, values.m_PositionValues, mask.m_PositionValues);
    add(count(values.m_ScaleCount, a.m_ScaleCount, b.m_ScaleCount, mask.m_ScaleCount), a.m_ScaleValues,
        b.m_ScaleValues, values.m_ScaleValues, mask.m_ScaleValues);
    add(count(values.m_FloatCount, a.m_FloatCount, b.m_FloatCount, mask.m_FloatCount), a.m_FloatValues,
        b.m_FloatValues, values.m_FloatValues, mask.m_FloatValues);
    const uint32_t nq = count(values.m_QuaternionCount, a.m_QuaternionCount, b.m_QuaternionCount,
                              mask.m_QuaternionCount);
    for (uint32_t i = 0; i < nq; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        // The rotation that leads from b to a, since b * (conj(b) * a) = a for a unit b. It is
        // found before weighting, so w scales the step and not the rotations themselves.
        const float4 delta = QuatNormalize(QuatMul(QuatConj(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]));
        // Multiplied on the right like the additive layers. Normalising the result keeps rounding
        // errors from building up when deltas are added to the same array again and again.
        values.m_QuaternionValues[i] = QuatNormalize(QuatMul(values.m_QuaternionValues[i], QuatScaled(delta, w)));
    }
}
} // namespace kinetra
