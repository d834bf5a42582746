/*
 * Turns plain descriptions into kinetra records in the caller's allocator. Bone lists become a
 * skeleton, then a pose laid out for it, then a human holding both; value lists become a value
 * array layout. Curves go through BuildKeyStream into the streamed part of a clip, beside dense
 * samples and constants, and BuildClipMuscleConstant samples a finished clip at both ends of its
 * range. Names are hashed by one function, so a string gets the same identifier in a skeleton and
 * in a binding.
 */
#include "tools/databuild/AnimationBuilders.h"

#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/utility/CRC32.h"

#include "Runtime/animation/kinetra/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace databuild
{
uint32_t AnimationNameID(const std::string& name)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), name.data(), name.size()));
}

kinetra::Skeleton* BuildSkeleton(const std::vector<BoneDescription>& bones, kinetra::memory::Allocator& allocator,
                                 uint32_t axesCount)
{
    kinetra::Skeleton* skeleton = kinetra::CreateSkeleton(static_cast<uint32_t>(bones.size()), axesCount, allocator);
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = bones[i].parent;
        skeleton->m_Node[i].m_AxesId = bones[i].axes;
        skeleton->m_ID[i] = AnimationNameID(bones[i].name);
    }
    return skeleton;
}

kinetra::SkeletonPose* BuildLocalPose(const std::vector<BoneDescription>& bones, const kinetra::Skeleton& skeleton,
                                      kinetra::memory::Allocator& allocator)
{
    kinetra::SkeletonPose* pose = kinetra::CreateSkeletonPose(&skeleton, allocator);
    // Stops at the shorter of the two, so a list shorter than the skeleton leaves the remaining
    // transforms as CreateSkeletonPose made them.
    for (uint32_t i = 0; i < pose->m_Count && i < bones.size(); ++i)
        pose->m_X[i] = bones[i].local;
    return pose;
}

kinetra::Human* BuildHuman(const std::vector<BoneDescription>& bones, const std::vector<int32_t>& humanBoneOf,
                           kinetra::memory::Allocator& allocator)
{
    kinetra::Human* human = kinetra::memory::New<kinetra::Human>(allocator, 16);
    kinetra::Skeleton* skeleton = BuildSkeleton(bones, allocator);
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(BuildLocalPose(bones, *skeleton, allocator));
    // Inverts the mapping, which comes in from bone to human bone and is stored from human bone to
    // bone. With humanBoneOf = {-1, 0, 5}, slot 0 gets 1 and slot 5 gets 2. When two bones name
    // the same human bone, the later one wins.
    for (size_t i = 0; i < humanBoneOf.size() && i < bones.size(); ++i)
        if (humanBoneOf[i] >= 0 && humanBoneOf[i] < kinetra::human::kBoneCount)
            human->m_HumanBoneIndex[humanBoneOf[i]] = static_cast<int32_t>(i);
    return human;
}

kinetra::xform MakeXform(float tx, float ty, float tz, float ax, float ay, float az, float angle, float scale)
{
    kinetra::xform x;
    x.t = kinetra::float4(tx, ty, tz, 0);
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    // Dividing by the length normalises the axis, so it need not be a unit vector; a zero axis
    // gives a zero vector part instead of a division by zero. Axis (0, 0, 2) with angle pi has
    // length 2 and s = 0.5, so q is (0, 0, 1, 0) up to rounding.
    const float s = length > 0 ? std::sin(angle * 0.5f) / length : 0;
    x.q = kinetra::float4(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
    x.s = kinetra::float4(scale, scale, scale, 1);
    return x;
}

kinetra::ValueArrayConstant* BuildValueArrayConstant(const std::vector<ValueDescription>& values,
                                                     kinetra::memory::Allocator& allocator)
{
    kinetra::ValueArrayConstant* constant = kinetra::memory::New<kinetra::ValueArrayConstant>(allocator);
    kinetra::memory::AllocateArray(allocator, constant->m_Count, constant->m_ValueArray,
                                   static_cast<uint32_t>(values.size()));
    uint32_t next[16] = {};
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        kinetra::ValueConstant& v = constant->m_ValueArray[i];
        v.m_ID = AnimationNameID(values[i].name);
        v.m_Type = values[i].type;
        // Bools and triggers share one row.
        const uint32_t row = v.m_Type == kinetra::kTriggerType ? kinetra::kBoolType : v.m_Type;
        // Slots count up per row, not over the whole list: float, bool, trigger, float get 0, 0,
        // 1, 1. The bound keeps a type number of 16 or more from running past next; such a value
        // gets slot 0.
        v.m_Index = row < 16 ? next[row]++ : 0;
        switch (v.m_Type)
        {
        case kinetra::kPositionType: v.m_TypeID = kinetra::WellKnownValueID(kinetra::kWellKnownPositionX); break;
        case kinetra::kQuaternionType: v.m_TypeID = kinetra::WellKnownValueID(kinetra::kWellKnownQuaternionX); break;
        case kinetra::kScaleType: v.m_TypeID = kinetra::WellKnownValueID(kinetra::kWellKnownScaleX); break;
        default: v.m_TypeID = 0; break;
        }
    }
    return constant;
}
} // namespace databuild

namespace databuild
{
namespace
{
// Copies the bits instead of converting the number, so a float can travel unchanged in a stream of
// 32-bit words.
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// A key on its way into the stream. c holds the cubic's coefficients from the highest power down
// to the constant, in time since this key.
struct StreamKey
{
    float time;
    uint32_t curve;
    float c[4];
};
} // namespace

std::vector<uint32_t> BuildKeyStream(const std::vector<std::vector<CurveKey>>& curves)
{
    std::vector<StreamKey> keys;
    for (uint32_t c = 0; c < curves.size(); ++c)
    {
        const std::vector<CurveKey>& k = curves[c];
        for (size_t i = 0; i < k.size(); ++i)
        {
            // Starts as a constant segment holding the key's value. The last key of a curve stays
            // that way, as does a key whose successor isn't later, which keeps a zero dt out of
            // the divisions below.
            StreamKey key{k[i].time, c, {0, 0, 0, k[i].value}};
            const float dt = i + 1 < k.size() ? k[i + 1].time - k[i].time : 0.0f;
            if (dt > 0)
            {
                // Hermite basis in t = x - time, as a cubic polynomial.
                const float p0 = k[i].value, p1 = k[i + 1].value;
                // Slopes are per unit of time while the basis runs from 0 to 1 across the segment,
                // hence the factor dt.
                const float m0 = k[i].outSlope * dt, m1 = k[i + 1].inSlope * dt;
                const float a = 2 * p0 + m0 - 2 * p1 + m1;
                const float b = -3 * p0 - 2 * m0 + 3 * p1 - m1;
                // The divisions turn the 0 to 1 basis back into time. From value 0 to 1 over dt =
                // 2 with flat slopes, a = -2 and b = 3 give c = {-0.25, 0.75, 0, 0}, which is 1 at
                // t = 2.
                key.c[0] = a / (dt * dt * dt);
                key.c[1] = b / (dt * dt);
                key.c[2] = k[i].outSlope;
            }
            keys.push_back(key);
        }
    }
    // Merges the curves by time. Stability keeps keys of equal time in curve order, and those of
    // one curve in their given order.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamKey& a, const StreamKey& b) { return a.time < b.time; });
    std::vector<uint32_t> words;
    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i;
        // Keys with exactly the same time form one frame: the time, the key count, then five words
        // per key. Two curves with one key each at time 0 make 2 + 2 * 5 = 12 words, and the
        // closing frame brings the stream to 14.
        while (end < keys.size() && keys[end].time == keys[i].time)
            ++end;
        words.push_back(FloatWord(keys[i].time));
        words.push_back(static_cast<uint32_t>(end - i));
        for (; i < end; ++i)
        {
            words.push_back(keys[i].curve);
            for (float f : keys[i].c)
                words.push_back(FloatWord(f));
        }
    }
    words.push_back(FloatWord(std::numeric_limits<float>::infinity()));
    words.push_back(0);
    return words;
}

kinetra::Clip* BuildClip(const std::vector<std::vector<CurveKey>>& streamed, const DenseCurves& dense,
                         const std::vector<float>& constants, kinetra::memory::Allocator& allocator,
                         const std::vector<ValueDescription>* binding)
{
    kinetra::Clip* clip = kinetra::memory::New<kinetra::Clip>(allocator);
    if (clip == nullptr)
        return nullptr;
    const std::vector<uint32_t> stream = BuildKeyStream(streamed);
    kinetra::StreamedClip& s = clip->m_StreamedClip;
    kinetra::memory::AllocateArray(allocator, s.dataSize, s.data, static_cast<uint32_t>(stream.size()));
    if (s.dataSize == stream.size())
        std::copy(stream.begin(), stream.end(), s.data.Get());
    s.curveCount = static_cast<uint32_t>(streamed.size());
    kinetra::DenseClip& d = clip->m_DenseClip;
    d.m_CurveCount = dense.curveCount;
    // Counts whole frames: 7 samples of 2 curves are 3 frames, though the array still receives all
    // 7 samples. Without curves the count is 0, which avoids dividing by zero.
    d.m_FrameCount = dense.curveCount ? static_cast<int32_t>(dense.samples.size() / dense.curveCount) : 0;
    d.m_SampleRate = dense.sampleRate;
    d.m_BeginTime = dense.beginTime;
    kinetra::memory::AllocateArray(allocator, d.m_SampleArraySize, d.m_SampleArray,
                                   static_cast<uint32_t>(dense.samples.size()));
    if (d.m_SampleArraySize == dense.samples.size())
        std::copy(dense.samples.begin(), dense.samples.end(), d.m_SampleArray.Get());
    kinetra::ConstantClip& c = clip->m_ConstantClip;
    kinetra::memory::AllocateArray(allocator, c.dataSize, c.data, static_cast<uint32_t>(constants.size()));
    if (c.dataSize == constants.size())
        std::copy(constants.begin(), constants.end(), c.data.Get());
    if (binding)
        clip->m_Binding.Set(BuildValueArrayConstant(*binding, allocator));
    return clip;
}

kinetra::ClipMuscleConstant* BuildClipMuscleConstant(kinetra::Clip* clip, float startTime, float stopTime,
                                                     kinetra::memory::Allocator& allocator)
{
    auto* constant = kinetra::memory::New<kinetra::ClipMuscleConstant>(allocator, 16);
    if (constant == nullptr)
        return nullptr;
    constant->m_Clip.Set(clip);
    constant->m_StartTime = startTime;
    constant->m_StopTime = stopTime;
    // Without a clip the record still carries its range, but no start and stop values are sampled.
    if (clip == nullptr)
        return constant;
    const uint32_t n = kinetra::ClipCurveCount(*clip);
    kinetra::memory::AllocateArray(allocator, constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta, n);
    kinetra::StreamedClipCache* cache = kinetra::CreateStreamedClipCache(*clip, n, allocator);
    kinetra::ClipValues* values = kinetra::CreateClipValues(*clip, allocator);
    if (cache && values && constant->m_ValueArrayDeltaCount == n && values->m_Count == n)
    {
        // Both samplings write into the same buffer, so the start values must be copied out before
        // the clip is sampled at stopTime.
        kinetra::SampleClip(*clip, startTime, *cache, *values);
        for (uint32_t i = 0; i < n; ++i)
            constant->m_ValueArrayDelta[i].m_Start = values->m_Values[i];
        kinetra::SampleClip(*clip, stopTime, *cache, *values);
        for (uint32_t i = 0; i < n; ++i)
            constant->m_ValueArrayDelta[i].m_Stop = values->m_Values[i];
    }
    kinetra::DestroyClipValues(values, allocator);
    kinetra::DestroyStreamedClipCache(cache, allocator);
    return constant;
}
} // namespace databuild
