#pragma once
// Sampling a clip's curves into a flat row of floats (streamed curves, then
// dense, then constant ones) and reading a human pose out of such a row. A
// cache per playing clip remembers the stream position and every streamed
// curve's active segment, so playing forward reads each frame once; sampling
// backward replays the stream from its start. Nothing here allocates except
// the create functions.
#include <cstdint>

#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/Memory.h"

namespace kinetra
{
// A streamed curve's active segment.
struct StreamedClipKey
{
    float time = 0;
    float c0 = 0;
    float c1 = 0;
    float c2 = 0;
    float c3 = 0;
};

struct StreamedClipCache
{
    uint32_t m_CurveCount = 0; // keys held: the clip's streamed count
    OffsetPtr<StreamedClipKey> m_Keys;
    float m_Time;             // of the last seek, -infinity at creation
    uint32_t m_ReadOffset = 0; // byte offset of the first frame not applied
    uint32_t m_ConstantCount = 0;
};

// One float per clip value, zeroed at creation.
struct ClipValues
{
    uint32_t m_Count = 0;
    OffsetPtr<float> m_Values;
};

// totalCurveCount: the clip's value count; the constants are what it leaves
// after the streamed and dense curves.
StreamedClipCache* CreateStreamedClipCache(const Clip& clip, uint32_t totalCurveCount,
                                           memory::Allocator& allocator);
void DestroyStreamedClipCache(StreamedClipCache* cache, memory::Allocator& allocator);
ClipValues* CreateClipValues(const Clip& clip, memory::Allocator& allocator);
void DestroyClipValues(ClipValues* values, memory::Allocator& allocator);

// Every curve's value at time into values, in curve order (values past the
// row's count are not written).
void SampleClip(const Clip& clip, float time, StreamedClipCache& cache, ClipValues& values);
// One curve's value at time (0 for an index outside the clip).
float SampleClipCurve(const Clip& clip, float time, StreamedClipCache& cache, uint32_t curve);

// The pose from sampled values through the constant's index array: root,
// goal positions and rotations (normalised), muscles, fingers, translation
// offsets. A name without a curve (or with one outside the row) reads 0, a
// rotation's w 1; goal scales, weights and hints are left as they are.
void ReadHumanPose(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, HumanPose& pose);
// The same from the clip's start values (m_ValueArrayDelta).
void ReadHumanPoseStart(const ClipMuscleConstant& constant, HumanPose& pose);
} // namespace kinetra
