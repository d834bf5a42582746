#pragma once
// What an animator binds when it meets its hierarchy: which transforms stand
// for which skeleton nodes (AvatarBindingConstant), which transform,
// property or object reference each value slot writes to
// (AnimatorGenericBindingConstant), and the value layout evaluation fills
// with its defaults from the scene (AnimatorControllerBindingConstant).
// With a hierarchy every transform is bound by the CRC-32 of its path below
// the root; an optimised hierarchy exposes only the root's direct children,
// placed from the avatar's pose. The writers put evaluated value arrays back
// onto the targets. Bound objects that are destroyed are forgotten through
// their destroy event. Main thread.
#include <cstdint>

#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "Runtime/animation/kinetra/ValueArray.h"

class Transform;
namespace kinetra
{
struct AvatarConstant;
struct ControllerConstant;
} // namespace kinetra

struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t skeletonIndex = -1;
    int32_t skeletonIndexForPose = -1;
};

struct AvatarBindingConstant
{
    uint32_t skeletonBindingsCount = 0;
    Transform** skeletonBindings = nullptr; // per skeleton node, null where nothing is bound
    int32_t transformChangedMask = 0;
    InstanceID rootGameObjectID = 0;
    uint32_t exposedTransformCount = 0;
    ExposedTransform* exposedTransforms = nullptr;
    kinetra::SkeletonPose* skeletonPose = nullptr; // the bound nodes' scene pose
};

struct AnimatorControllerBindingConstant
{
    kinetra::ValueArrayConstant* dynamicValuesConstant = nullptr;
    kinetra::ValueArray* dynamicValuesDefault = nullptr;
    uint32_t skeletonNodeCount = 0;
    kinetra::TransformValueBinding* skeletonBindings = nullptr; // per avatar node (none without a skeleton)
    uint32_t layerCount = 0;
    uint8_t* rootMotionLayerMask = nullptr; // per layer: the root-motion bone passes its mask
    const kinetra::AvatarConstant* avatar = nullptr;
    const kinetra::ControllerConstant* controller = nullptr;
    const kinetra::AnimationSet* animationSet = nullptr;
};

struct BoundTransformBinding
{
    int32_t attribute = 0; // 1 position, 2 rotation, 3 scale
    Transform* transform = nullptr;
};

struct AnimatorGenericBindingConstant
{
    uint32_t transformBindingsCount = 0;
    BoundTransformBinding* transformBindings = nullptr;
    uint32_t genericBindingsCount = 0;
    GenericBoundCurve* genericBindings = nullptr; // per float slot
    uint32_t genericPPtrBindingsCount = 0;
    GenericBoundCurve* genericPPtrBindings = nullptr; // per integer slot
    uint32_t scaleEnableCount = 0;
    uint8_t* scaleEnable = nullptr; // per exposed transform, optimised hierarchy only
    int32_t transformChangedMask = 0;
    bool compareBeforeSet = false; // a rectangle transform is involved
    AnimatorControllerBindingConstant* controllerBindingConstant = nullptr;
    bool allowConstantClipSamplingOptimization = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinetra::AvatarConstant& avatar,
                                                   kinetra::memory::Allocator& allocator);
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const kinetra::AvatarConstant& avatar,
                                                      kinetra::memory::Allocator& allocator);
void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, kinetra::memory::Allocator& allocator);

// avatar and controller may be null. trim: constant transform bindings that
// equal the scene may be left out.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const kinetra::AvatarConstant* avatar,
                                                              const kinetra::ControllerConstant* controller, bool trim,
                                                              kinetra::memory::Allocator& allocator);
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const kinetra::AvatarConstant& avatar,
                                                                 const kinetra::ControllerConstant* controller,
                                                                 const AvatarBindingConstant& avatarBinding, bool trim,
                                                                 kinetra::memory::Allocator& allocator);
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, kinetra::memory::Allocator& allocator);

// Writers, after evaluation.
void SetTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values,
                                const Transform* excluded);
bool HasRootTransformValues(const AnimatorGenericBindingConstant& constant, bool applyRootMotion);
void SetRootTransformValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values,
                            Transform& root, bool applyRootMotion);
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values);
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values);
void SetHumanTransformPropertyValues(const AvatarBindingConstant& binding, const kinetra::SkeletonPose& pose,
                                     uint32_t firstNode);
void SetFlattenedSkeletonTransforms(const AvatarBindingConstant& binding, const AnimatorGenericBindingConstant& constant,
                                    const kinetra::SkeletonPose& globalPose);
void SendTransformChanges(Transform& root);
