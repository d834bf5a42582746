#pragma once
// The animation module's services to the layers that must not depend on it:
// KinetraAnimation in the IAnimation slot (bone lookup on an animator's
// skeleton, binding registration, the animator's job fence) and the
// skin-matrix job in the skinned-mesh renderer's skinning hook. Both are set
// by the module's start-up entry, before the classes initialise (their
// InitializeClass registers bindings only when the slot is set), and cleared
// by its shutdown entry.
#include <cstdint>

#include "core/math/Matrix4x4.h"

namespace kinetra
{
struct Skeleton;
struct SkeletonPose;
} // namespace kinetra

void StartAnimationModule(void* userData);
void StopAnimationModule(void* userData);

// The node of each bone path hash, in order; stops at the first hash that
// is not in the skeleton, writes 0xFFFF for it and returns false.
bool FindSkeletonBoneIndices(const kinetra::Skeleton& skeleton, const uint32_t* boneHashes, int count,
                             uint16_t* outIndices);

// out[i] = R⁻¹ × G(boneIndices[i]) × B[i] over a global pose: R is the root
// node's translation and rotation (its scale stays in the matrices), G a
// node's full transform, B the bind pose (left out past bindPoseCount). A
// node outside the pose gives the identity.
void ComputeSkinMatricesFromPose(const kinetra::SkeletonPose& globalPose, uint32_t rootIndex,
                                 const uint16_t* boneIndices, int count, const Matrix4x4f* bindPoses,
                                 int bindPoseCount, Matrix4x4f* out);

// The skinning hook's job: a SkinMatrixJob (Runtime/meshes/SkinnedMeshDeform.h)
// computed from its animator's pose, then released. Job workers.
void RunSkinMatrixJob(void* job);
