#include "Runtime/animation/kinetra/Clip.h"

#include <cmath>
#include <cstring>

namespace kinetra
{
namespace
{
float WordAsFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

bool StreamSound(const StreamedClip& streamed)
{
    if (streamed.dataSize > 0 && streamed.data.IsNull())
        return false;
    const uint32_t* words = streamed.data.Get();
    const uint64_t size = streamed.dataSize;
    uint64_t at = 0;
    float previous = -INFINITY;
    while (at < size)
    {
        if (size - at < kStreamFrameHeaderWords)
            return false;
        const float time = WordAsFloat(words[at]);
        // Times ascend; a NaN would stop every seek at the same frame.
        if (!(time >= previous))
            return false;
        previous = time;
        const uint64_t keys = words[at + 1];
        at += kStreamFrameHeaderWords;
        if (keys > (size - at) / kStreamKeyWords)
            return false;
        for (uint64_t k = 0; k < keys; ++k, at += kStreamKeyWords)
            if (words[at] >= streamed.curveCount)
                return false;
    }
    return true;
}

bool DenseSound(const DenseClip& dense)
{
    if (dense.m_CurveCount == 0)
        return true;
    if (dense.m_FrameCount <= 0 || dense.m_SampleArray.IsNull())
        return false;
    return uint64_t(dense.m_SampleArraySize) >= uint64_t(dense.m_FrameCount) * dense.m_CurveCount;
}
} // namespace

uint32_t ClipCurveCount(const Clip& clip)
{
    const uint64_t n = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount +
                       clip.m_ConstantClip.dataSize;
    return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

uint32_t ClipCurveCount(const ClipMuscleConstant& constant)
{
    return constant.m_Clip.IsNull() ? 0 : ClipCurveCount(*constant.m_Clip);
}

bool CheckConstant(const Clip& clip)
{
    if (clip.m_ConstantClip.dataSize > 0 && clip.m_ConstantClip.data.IsNull())
        return false;
    // Value indices are 32-bit and tables of them 16-bit: keep the sum far
    // from wrapping.
    if (uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize >=
        0x80000000u)
        return false;
    if (!StreamSound(clip.m_StreamedClip) || !DenseSound(clip.m_DenseClip))
        return false;
    return clip.m_Binding.IsNull() || CheckConstant(*clip.m_Binding);
}

bool CheckConstant(const ClipMuscleConstant& constant)
{
    if (!constant.m_Clip.IsNull() && !CheckConstant(*constant.m_Clip))
        return false;
    if (constant.m_ValueArrayDeltaCount > 0 && constant.m_ValueArrayDelta.IsNull())
        return false;
    // Players size their rows and stream caches by the value count, and the
    // streamed count is a bare number: only the stored start and stop of
    // every value (an array the bytes had to hold) backs it.
    const int64_t values = ClipCurveCount(constant);
    if (values > int64_t(constant.m_ValueArrayDeltaCount))
        return false;
    for (int32_t index : constant.m_IndexArray)
        if (index < -1 || index >= values)
            return false;
    return true;
}
} // namespace kinetra
