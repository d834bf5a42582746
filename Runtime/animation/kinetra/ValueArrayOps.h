#pragma once
// Operations on value arrays (ValueArray.h): constants, masks and weight rows
// for a layout, copies between layouts, and the blend steps the mixers and
// layers combine clip outputs with. Every operation walks each row once and
// allocates nothing; rows of different lengths are handled over the shorter
// one. Also the table of well-known value identifiers.
#include <cstdint>

#include "Runtime/animation/kinetra/ValueArray.h"

namespace kinetra
{
enum : uint32_t
{
    kWellKnownValueCount = 103,
    kWellKnownGravityWeight = 43,
    kWellKnownPositionX = 92,
    kWellKnownQuaternionX = 95,
    kWellKnownScaleX = 99,
};
// CRC-32 of table entry i (0 ... 102; 0 for any other i). The table is built
// on first use, safely from any thread.
uint32_t WellKnownValueID(uint32_t index);
const char* WellKnownValueName(uint32_t index);

constexpr uint32_t kNoValueIndex = 0xFFFFFFFFu;
// The first value with the identifier; kNoValueIndex for none (or a null or
// empty constant).
uint32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t identifier);

// count values of one type, m_Index = position.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
// Copies of the first count values (at most the constant's).
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// Each row element by element over the smaller of the two counts.
void CopyValueArray(const ValueArray& source, ValueArray& destination);

// Int, float, position, rotation and scale rows, all 0; an empty bool row.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void FillValueArrayMask(ValueArrayMask& mask, bool value);
inline void ClearValueArrayMask(ValueArrayMask& mask) { FillValueArrayMask(mask, false); }
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator);
void FillValueArrayWeights(ValueArrayWeights& weights, float value);

// For each destination value i with map[i] != -1 whose type matches source
// value map[i]: the source slot's value into the destination slot.
void CopyValuesByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                const int32_t* map);
// The same iterating the source values, map[i] naming the destination value.
void CopyValuesBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);

// Each value whose mask entry is 1. Bools only where the mask has bool
// entries: masks made by CreateValueArrayMask have none, so bools are not
// copied through them.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// Adds one source with weight w into a running sum: floats, positions and
// scales weighted, rotations sign-aligned to the sum, ints from the source of
// the strictly highest weight. A value first written resets its sum.
void AccumulateValueArray(ValueArray& sum, ValueArrayWeights& weights, ValueArrayMask& written, const ValueArray& source,
                          const ValueArrayMask& sourceMask, float w);
// Fills the weight missing below 1 from the defaults (when given) and
// normalises every written rotation.
void CompleteValueArray(ValueArray& sum, const ValueArrayMask& written, const ValueArrayWeights& weights,
                        const ValueArray* defaults);
// Blends one layer into the output (override or additive); the underlay is
// the base where pending is 1 (nothing below wrote it yet), else the output.
void BlendValueArrayLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& pending, float w);
// values = values - reference (rotations conj(reference) * values).
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// values += w (a - b) (rotations values * part w of conj(b) * a).
void AddValueArrayDelta(const ValueArray& a, const ValueArray& b, ValueArray& values, const ValueArrayMask& mask,
                        float w);
} // namespace kinetra
