#include "tools/databuild/AnimationBuilders.h"

#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "Runtime/core/utility/CRC32.h"

#include <cmath>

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
