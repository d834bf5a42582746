#pragma once
// A small standing body for the retargeting and IK tests: a root node above
// the hips, legs down, spine up, arms out to the sides, every human bone with
// a joint frame whose rest orientation is the reference pose (m_PreQ = the
// bone's reference rotation, m_PostQ identity), limits of about 1 radian and
// the given combination type.
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/HumanRetarget.h"
#include "tools/databuild/AnimationBuilders.h"

#include <cmath>
#include <vector>

namespace kinetra_test
{
struct HumanBody
{
    struct Options
    {
        bool chest = true;
        bool eyes = true;
        bool neck = true;
        uint32_t type = 0;
    };

    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    kinetra::Human* human = nullptr;
    kinetra::SkeletonPose* local = nullptr;
    kinetra::SkeletonPose* global = nullptr;
    kinetra::SkeletonPose* scratch = nullptr;

    HumanBody() : HumanBody(Options()) {}
    explicit HumanBody(const Options& o)
    {
        using databuild::MakeXform;
        using namespace kinetra::human;
        std::vector<databuild::BoneDescription> bones;
        std::vector<int32_t> boneOf;
        auto add = [&](const char* name, int32_t bone, int32_t parent, const kinetra::xform& x)
        {
            bones.push_back({name, parent, x, -1});
            boneOf.push_back(bone);
            return int32_t(bones.size() - 1);
        };
        const float half = 1.5707963f;
        add("Root", -1, -1, kinetra::xform());
        const int32_t hips = add("Hips", kHips, 0, MakeXform(0, 1, 0));
        // Legs: the bone axis (local x) turned to point down.
        const int32_t lul = add("LUpLeg", kLeftUpperLeg, hips, MakeXform(-0.1f, 0, 0, 0, 0, 1, -half));
        const int32_t rul = add("RUpLeg", kRightUpperLeg, hips, MakeXform(0.1f, 0, 0, 0, 0, 1, -half));
        const int32_t lll = add("LLeg", kLeftLowerLeg, lul, MakeXform(0.45f, 0, 0));
        const int32_t rll = add("RLeg", kRightLowerLeg, rul, MakeXform(0.45f, 0, 0));
        add("LFoot", kLeftFoot, lll, MakeXform(0.45f, 0, 0));
        add("RFoot", kRightFoot, rll, MakeXform(0.45f, 0, 0));
        // Spine up: the bone axis turned to point up.
        int32_t top = add("Spine", kSpine, hips, MakeXform(0, 0.1f, 0, 0, 0, 1, half));
        if (o.chest)
            top = add("Chest", kChest, top, MakeXform(0.2f, 0, 0));
        int32_t neckParent = top;
        if (o.neck)
            neckParent = add("Neck", kNeck, top, MakeXform(0.25f, 0, 0));
        const int32_t head = add("Head", kHead, neckParent, MakeXform(0.1f, 0, 0));
        if (o.eyes)
        {
            add("LEye", kLeftEye, head, MakeXform(0.1f, 0.03f, 0.05f));
            add("REye", kRightEye, head, MakeXform(0.1f, -0.03f, 0.05f));
        }
        // Arms: from the top of the spine out along -x (left) and +x (right)
        // of the body, which is +y and -y of the spine's frame.
        const int32_t lsh = add("LShoulder", kLeftShoulder, top, MakeXform(0.2f, 0.05f, 0, 0, 0, 1, half));
        const int32_t rsh = add("RShoulder", kRightShoulder, top, MakeXform(0.2f, -0.05f, 0, 0, 0, 1, -half));
        const int32_t lua = add("LArm", kLeftUpperArm, lsh, MakeXform(0.1f, 0, 0));
        const int32_t rua = add("RArm", kRightUpperArm, rsh, MakeXform(0.1f, 0, 0));
        const int32_t lla = add("LForeArm", kLeftLowerArm, lua, MakeXform(0.3f, 0, 0));
        const int32_t rla = add("RForeArm", kRightLowerArm, rua, MakeXform(0.3f, 0, 0));
        add("LHand", kLeftHand, lla, MakeXform(0.25f, 0, 0));
        add("RHand", kRightHand, rla, MakeXform(0.25f, 0, 0));

        human = databuild::BuildHuman(bones, boneOf, allocator);
        // Joint frames on every human bone.
        kinetra::Skeleton& s = *human->m_Skeleton;
        kinetra::memory::AllocateArray(allocator, s.m_AxesCount, s.m_AxesArray, s.m_Count);
        for (uint32_t i = 0; i < s.m_Count; ++i)
        {
            kinetra::Axes a;
            a.m_PreQ = bones[i].local.q;
            a.m_Limit.m_Min = kinetra::float4(-1, -1, -1, 0);
            a.m_Limit.m_Max = kinetra::float4(1, 1, 1, 0);
            a.m_Type = o.type;
            a.m_Length = 0.1f;
            s.m_AxesArray[i] = a;
            s.m_Node[i].m_AxesId = i == 0 ? -1 : int32_t(i);
        }
        local = kinetra::CreateSkeletonPose(&s, allocator);
        global = kinetra::CreateSkeletonPose(&s, allocator);
        scratch = kinetra::CreateSkeletonPose(&s, allocator);
        kinetra::SkeletonPoseCopy(*human->m_SkeletonPose, *local);
        kinetra::SkeletonPoseComputeGlobal(s, *local, *global);
    }
    ~HumanBody()
    {
        kinetra::DestroySkeletonPose(local, allocator);
        kinetra::DestroySkeletonPose(global, allocator);
        kinetra::DestroySkeletonPose(scratch, allocator);
        kinetra::DestroySkeletonPose(human->m_SkeletonPose.Get(), allocator);
        kinetra::DestroySkeleton(human->m_Skeleton.Get(), allocator);
        kinetra::memory::Delete(allocator, human);
    }
    HumanBody(const HumanBody&) = delete;
    HumanBody& operator=(const HumanBody&) = delete;

    const kinetra::Skeleton& skeleton() const { return *human->m_Skeleton; }
    int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
    kinetra::float4 Position(int32_t bone) const { return global->m_X[Node(bone)].t; }
};

inline float Distance(const kinetra::float4& a, const kinetra::float4& b)
{
    const kinetra::float4 d = a - b;
    return std::sqrt(kinetra::Dot3(d, d));
}
} // namespace kinetra_test
