/*
 * Installs the animation module's services and computes skin matrices from an animator's pose
 * instead of from bone transforms. Starting registers one object under two interfaces, plus a
 * runner for skinning jobs; stopping withdraws all three and deletes the object. Bone hashes are
 * first turned into skeleton node indices. A job then uses such indices to pick nodes from the
 * global pose, writes one matrix per bone and disposes of itself.
 */
#include "Runtime/animation/KinetraAnimation.h"

#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "core/log/LogAssert.h"
#include "core/math/Quaternion.h"
#include "core/memory/MemoryManager.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"

#include <cstdio>

namespace
{
// Marks a bone without a node, which leaves 65534 as the highest node index that can be stored.
constexpr uint16_t kNoNode = 0xFFFF;

// The slot's callers find animators by class ID; an object of that class ID
// that is something else (a placeholder) answers as a non-animator.
Animator* AsAnimator(Velto::Component* component)
{
    return dynamic_cast<Animator*>(component);
}

// The text goes into a fixed buffer, so snprintf cuts it short when the avatar's name is long.
// Without an avatar the error carries instance ID 0.
void ReportBoneMismatch(const Animator& animator)
{
    const Avatar* avatar = animator.GetAvatar();
    char message[512];
    std::snprintf(message, sizeof(message),
                  "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                  "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                  avatar != nullptr ? avatar->GetName() : "NULL");
    ErrorStringObject(static_cast<const char*>(message), avatar != nullptr ? avatar->GetInstanceID() : 0);
}

// Holds no state of its own: answers come from the component passed in, so one instance serves all
// animators.
class KinetraAnimation final : public IAnimation, public IAnimatorSkinning
{
public:
    bool GetBoneIndices(Velto::Component& component, const uint32_t* boneHashes, int count,
                        uint16_t* outIndices) override
    {
        Animator* animator = AsAnimator(&component);
        // This refusal and the one for a missing skeleton give no message; only bones that fail
        // the lookup are reported.
        if (animator == nullptr || animator->GetHasTransformHierarchy())
            return false;
        const AnimatorAvatarBinding* binding = animator->GetAvatarBinding();
        const kinetra::AvatarConstant* constant = binding != nullptr ? binding->m_AvatarConstant : nullptr;
        const kinetra::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
        if (skeleton == nullptr)
            return false;
        // Comes after the skeleton check, so an empty bone list succeeds only for an animator that
        // has a skeleton.
        if (count <= 0)
            return true;
        if (FindSkeletonBoneIndices(*skeleton, boneHashes, count, outIndices))
            return true;
        ReportBoneMismatch(*animator);
        return false;
    }

    void RegisterAnimationBinding(ClassID classID, int bindingType, IAnimationBinding* binding) override
    {
        GenericAnimationBindingCache::RegisterAnimationBinding(classID, bindingType, binding);
    }

    JobSyncPoint* GetAnimatorJobFence(Velto::Component& component) override
    {
        Animator* animator = AsAnimator(&component);
        return animator != nullptr ? &animator->GetJobFence() : nullptr;
    }
};

Matrix4x4f NodeMatrix(const kinetra::xform& x)
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w),
                                   Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}
// Registered by address, so it needs static storage to outlive the registration.
const SkinMatrixJobRunner kSkinMatrixJobRunner{&RunSkinMatrixJob};
} // namespace

void StartAnimationModule(void*)
{
    // Set ahead of the early return, so a repeated start sets the runner again but creates no
    // second module.
    Service<const SkinMatrixJobRunner>::Set(&kSkinMatrixJobRunner);
    if (Service<IAnimation>::Get() != nullptr)
        return;
    KinetraAnimation* module = velto::NewWithLabel<KinetraAnimation>(kMemAnimation);
    Service<IAnimation>::Set(module);
    Service<IAnimatorSkinning>::Set(module);
}

void StopAnimationModule(void*)
{
    Service<const SkinMatrixJobRunner>::Set(nullptr);
    // Fetched before the slots are cleared, since no other pointer to the module is kept here.
    IAnimation* module = Service<IAnimation>::Get();
    Service<IAnimation>::Set(nullptr);
    Service<IAnimatorSkinning>::Set(nullptr);
    // The cast leads from one interface back to the whole object, and is valid only while the slot
    // holds the module made by StartAnimationModule.
    velto::DeleteWithLabel(static_cast<KinetraAnimation*>(module), kMemAnimation);
}

bool FindSkeletonBoneIndices(const kinetra::Skeleton& skeleton, const uint32_t* boneHashes, int count,
                             uint16_t* outIndices)
{
    for (int i = 0; i < count; ++i)
    {
        // The search ends at the first bone without a usable node. Earlier entries stay filled and
        // later ones are not written, so the array is complete only when the result is true.
        const int32_t node = kinetra::SkeletonFindNode(skeleton, boneHashes[i]);
        // A node past 16 bits cannot be named in the index array.
        if (node < 0 || node >= kNoNode)
        {
            outIndices[i] = kNoNode;
            return false;
        }
        outIndices[i] = static_cast<uint16_t>(node);
    }
    return true;
}

void ComputeSkinMatricesFromPose(const kinetra::SkeletonPose& globalPose, uint32_t rootIndex,
                                 const uint16_t* boneIndices, int count, const Matrix4x4f* bindPoses,
                                 int bindPoseCount, Matrix4x4f* out)
{
    const kinetra::xform* nodes = globalPose.m_X.Get();
    // A null node array counts as zero nodes, which turns every output into the identity.
    const uint32_t nodeCount = nodes != nullptr ? globalPose.m_Count : 0;
    // Vertices are skinned into the root's space without its scale, as for
    // bones that are transforms.
    Matrix4x4f inverseRoot(Matrix4x4f::IdentityTag{});
    // With a root index outside the pose the identity stays, and the matrices remain in the pose's
    // own space.
    if (rootIndex < nodeCount)
    {
        const kinetra::xform& root = nodes[rootIndex];
        inverseRoot.MakeInverseTranslationRotation(Vector3f(root.t.x, root.t.y, root.t.z),
                                                   Quaternionf(root.q.x, root.q.y, root.q.z, root.q.w));
    }
    for (int i = 0; i < count; ++i)
    {
        // A bad index, kNoNode for instance, costs only its own bone; the others are still
        // computed.
        if (boneIndices[i] >= nodeCount)
        {
            out[i] = Matrix4x4f(Matrix4x4f::IdentityTag{});
            continue;
        }
        // With the root at x = 1 and the bone at x = 3, both unrotated and unscaled, bone moves by
        // 2. A bind pose that moves by -2 then gives the identity, so the vertex stays where it
        // was modelled. Bones beyond the bind poses use the node matrix alone.
        const Matrix4x4f bone = inverseRoot * NodeMatrix(nodes[boneIndices[i]]);
        out[i] = i < bindPoseCount ? bone * bindPoses[i] : bone;
    }
}

void RunSkinMatrixJob(void* data)
{
    SkinMatrixJob* job = static_cast<SkinMatrixJob*>(data);
    Animator* animator = AsAnimator(job->animator);
    bool temporary = false;
    // ComputeGlobalPose tells through temporary whether the pose has to be given back with
    // FreeTemporaryPose after use.
    kinetra::SkeletonPose* pose = animator != nullptr ? animator->ComputeGlobalPose(temporary) : nullptr;
    if (pose == nullptr)
    {
        // The matrices are still written on failure, so no output is left uninitialised.
        ErrorString("no animated pose. thread failure.");
        for (int i = 0; i < job->boneCount; ++i)
            job->outMatrices[i] = Matrix4x4f(Matrix4x4f::IdentityTag{});
    }
    else
    {
        // Points into the mesh data, which is why the release waits until the matrices are done.
        const Matrix4x4f* bindPoses = job->meshData != nullptr ? job->meshData->bindPose.data() : nullptr;
        const int bindPoseCount = job->meshData != nullptr ? static_cast<int>(job->meshData->bindPose.size()) : 0;
        ComputeSkinMatricesFromPose(*pose, job->rootIndex, job->boneIndices, job->boneCount, bindPoses, bindPoseCount,
                                    job->outMatrices);
        if (temporary)
            animator->FreeTemporaryPose(pose);
    }
    // With or without a pose, the job gives up its reference to the mesh data and then its own
    // memory, so nobody may touch the job after this call.
    if (job->meshData != nullptr)
        job->meshData->Release(kMemVertexData);
    FreeWithLabel(job, kMemTempJobAlloc);
}
