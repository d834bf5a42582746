#pragma once
// The clips a controller plays, merged into one binding set: the union of
// their generic bindings in a fixed order, one value slot per distinct
// animated value, and per clip the maps from those slots to the clip's own
// curves. Transform values that every clip holds at the same constant are
// kept at the end of the transform list with that constant, so that an
// animator can leave them out when they equal its scene. Built once per
// controller (or per bare clip list) from the owner's allocator and
// destroyed with it; it never changes in between. Main thread.
#include <cstdint>
#include <vector>

#include "Runtime/animation/ClipCurves.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/ValueArray.h"
#include "Runtime/objects/PPtr.h"

class AnimationClip;

namespace kinetra
{
struct ControllerConstant;

// One clip of a set. The maps have one entry per slot of their kind: the
// index of the clip's first curve for that value, -1 where the clip lacks it.
struct AnimationSetClip
{
    AnimationClip* m_Clip = nullptr; // null for a missing clip or one without a blob
    int32_t m_TotalUsedOptimizedCurveCount = 0; // the leading curves evaluation must sample
    int16_t* m_PositionMap = nullptr;
    int16_t* m_RotationMap = nullptr;
    int16_t* m_ScaleMap = nullptr;
    int16_t* m_FloatMap = nullptr;
    int16_t* m_IntegerMap = nullptr;
    const std::vector<PPtr<Object>>* m_PPtrCurveMapping = nullptr; // the clip's own list

    ClipValueIndexTables GetIndexTables() const
    {
        return ClipValueIndexTables{m_PositionMap, m_RotationMap, m_ScaleMap, m_FloatMap, m_IntegerMap};
    }
};

struct AnimationSet
{
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_ClipConstant = nullptr;
    int32_t m_IntegerRemapStride = 4;
    // Per controller value: the float slot of the curve animating that
    // parameter, -1 for none.
    uint32_t m_AdditionalCount = 0;
    int32_t* m_AdditionalIndexArray = nullptr;
    ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    ValueArrayMask** m_LayerMaskArray = nullptr; // one per layer (null entries: no mask built)
    int32_t m_GravityWeightIndex = -1;
    bool m_HasMotionCurves = false;
};
} // namespace kinetra

// A transform value of the set: path hash and attribute (1 position,
// 2 rotation, 3 scale, others possible).
struct AnimationSetTransformBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

struct AnimationSetBindings
{
    uint32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr; // in float slot order
    uint32_t integerBindingCount = 0;
    GenericBinding* integerBindings = nullptr; // in integer slot order
    // The first animatedTransformCount transform bindings are animated by
    // some clip; the rest are constant in every clip.
    uint32_t animatedTransformCount = 0;
    uint32_t transformBindingCount = 0;
    AnimationSetTransformBinding* transformBindings = nullptr;
    // The constants of the constant transform bindings in their order: 3 per
    // position or scale, 4 per rotation, 1 for other attributes.
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    kinetra::AnimationSet* animationSet = nullptr;
};

// Curves a transform binding spans: 4 for a rotation, 3 for a position or a
// scale, 1 for any other attribute.
int GetTransformBindingCurveCount(const GenericBinding& binding);
// The order of a set's bindings: transforms first (by attribute, then
// path), then the others by class, reference flag, custom kind, path,
// script and attribute.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b);

// The set of the clips (null entries allowed) for layerCount layers;
// controllerValues (may be null) are the parameters that curves of class
// Animator may drive. Layer masks are not made here.
AnimationSetBindings* CreateAnimationSetBindings(const std::vector<AnimationClip*>& clips, uint32_t layerCount,
                                                 const kinetra::ValueArrayConstant* controllerValues,
                                                 kinetra::memory::Allocator& allocator);
// A controller's set: its clips resolved, its layers and parameters, and a
// value mask per layer from the layer's skeleton mask. Null for a null
// controller.
AnimationSetBindings* CreateControllerAnimationSetBindings(const kinetra::ControllerConstant* controller,
                                                           const std::vector<PPtr<AnimationClip>>& clips,
                                                           kinetra::memory::Allocator& allocator);
// One layer and no parameters: for a graph played without a controller.
AnimationSetBindings* CreateClipAnimationSetBindings(const std::vector<AnimationClip*>& clips,
                                                     kinetra::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& allocator);
