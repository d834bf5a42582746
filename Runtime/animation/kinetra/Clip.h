#pragma once
// The runtime form of an animation clip: its curves in three forms (streamed
// piecewise cubic segments, uniformly sampled dense frames, single-value
// constants) with their value binding, and around them the clip constant
// that root motion and human evaluation read (time range, loop settings,
// start and stop values, the index from the fixed curve names to the clip's
// values, the delta pose). Sampling is in ClipSampling.h.
//
// A clip's values are numbered streamed curves first, then dense, then
// constant ones.
#include <cstdint>

#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/ValueArray.h"

namespace kinetra
{
// The key stream: frames in ascending time, every field one 32-bit word:
// time (float), key count k, then k keys of {curve index, c0, c1, c2, c3}
// (the floats as their bits). A key starts a segment of its curve valued
// ((c0 t + c1) t + c2) t + c3 at t seconds after the frame's time; it holds
// until the curve's next key. The last frame's time lies above every time
// the clip is sampled at.
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, dataSize);
        blob::TransferArray(t, dataSize, data, "data");
        t.Transfer(curveCount, "curveCount");
    }
};

// Words of a frame header and of one key.
constexpr uint32_t kStreamFrameHeaderWords = 2;
constexpr uint32_t kStreamKeyWords = 5;

// m_FrameCount frames of m_CurveCount values, frame after frame.
struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_FrameCount, "m_FrameCount");
        t.Transfer(m_CurveCount, "m_CurveCount");
        t.Transfer(m_SampleRate, "m_SampleRate");
        t.Transfer(m_BeginTime, "m_BeginTime");
        blob::TransferCount(t, m_SampleArraySize);
        blob::TransferArray(t, m_SampleArraySize, m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClip
{
    uint32_t dataSize = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, dataSize);
        blob::TransferArray(t, dataSize, data, "data");
    }
};

struct alignas(8) Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding; // one value per curve, in curve order

    static const char* GetTypeString() { return "Clip"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_StreamedClip, "m_StreamedClip");
        t.Transfer(m_DenseClip, "m_DenseClip");
        t.Transfer(m_ConstantClip, "m_ConstantClip");
        blob::TransferOffsetPtr(t, m_Binding, "m_Binding");
    }
};

struct alignas(16) ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float4 m_AverageSpeed{0, 0, 0, 0};
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0; // degrees about the vertical axis
    float m_Level = 0;
    float m_CycleOffset = 0; // normalized time, looping clips only
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kMuscleClipCurveCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta; // one per clip value
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& i : m_IndexArray)
            i = -1;
    }

    static constexpr int kVersion = 2;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(kVersion);
        t.Transfer(m_DeltaPose, "m_DeltaPose");
        t.Transfer(m_StartX, "m_StartX");
        t.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        t.Transfer(m_RightFootStartX, "m_RightFootStartX");
        t.Transfer(m_AverageSpeed, "m_AverageSpeed");
        blob::TransferOffsetPtr(t, m_Clip, "m_Clip");
        t.Transfer(m_StartTime, "m_StartTime");
        t.Transfer(m_StopTime, "m_StopTime");
        t.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        t.Transfer(m_Level, "m_Level");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        blob::TransferStaticArray(t, m_IndexArray, "m_IndexArray");
        blob::TransferCount(t, m_ValueArrayDeltaCount);
        blob::TransferArray(t, m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
        t.Transfer(m_Mirror, "m_Mirror");
        t.Transfer(m_LoopTime, "m_LoopTime");
        t.Transfer(m_LoopBlend, "m_LoopBlend");
        // Version 1 kept a single loop setting for time and pose.
        if constexpr (blob::kIsTypeCheckedRead<TF>)
        {
            if (t.IsStoredVersionAtMost(1))
                m_LoopTime = m_LoopBlend;
        }
        t.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        t.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        t.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        t.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        t.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        t.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        t.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        blob::TransferAlign(t);
    }
};

// S + D + C: the clip's value count.
uint32_t ClipCurveCount(const Clip& clip);
uint32_t ClipCurveCount(const ClipMuscleConstant& constant);

// Whether sampling the clip stays inside its arrays: the stream parses into
// whole frames in ascending time with every key's curve below the streamed
// count, the dense samples hold every frame (at least one when there are
// dense curves), the binding's slots fit their rows. A constant also needs
// a stored start and stop for every clip value (which bounds the counts the
// stream only states) and every index entry -1 or a clip value.
bool CheckConstant(const Clip& clip);
bool CheckConstant(const ClipMuscleConstant& constant);
} // namespace kinetra
