/*
 * Builds animation clips and controller constants in memory, so that tests need no stored assets.
 * The binding functions describe what a curve targets, Animated and Constant pair such a target
 * with its data, and MakeClip turns a list of those pairs into a packed blob on a new clip. The
 * order of the clip's generic bindings has to agree with the order of the curves in the blob, and
 * MakeClip keeps the two in step. MakeController fills a controller inside the caller's arena.
 */
#include "tests/animation/AnimationSetTestSupport.h"

#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "core/utility/CRC32.h"
#include "Runtime/objects/BaseObject.h"

namespace animation_test
{
uint32_t Hash(const std::string& text)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), text.data(), text.size()));
}

GenericBinding TransformBinding(const std::string& path, uint32_t attribute)
{
    GenericBinding b;
    // An empty path is stored as 0, which the hierarchy lookup of the clip player takes as the
    // root itself.
    b.path = path.empty() ? 0 : Hash(path);
    b.attribute = attribute;
    b.classID = kClassTransform;
    return b;
}

GenericBinding FloatBinding(const std::string& path, const std::string& attribute, ClassID classID)
{
    GenericBinding b;
    b.path = path.empty() ? 0 : Hash(path);
    b.attribute = Hash(attribute);
    b.classID = classID;
    return b;
}

GenericBinding ReferenceBinding(const std::string& path, const std::string& attribute)
{
    GenericBinding b = FloatBinding(path, attribute, kClassSpriteRenderer);
    b.isPPtrCurve = true;
    return b;
}

ClipBinding Animated(const GenericBinding& binding, std::vector<std::vector<databuild::CurveKey>> keys)
{
    ClipBinding c;
    c.binding = binding;
    c.keys = std::move(keys);
    return c;
}

ClipBinding Constant(const GenericBinding& binding, std::vector<float> values)
{
    ClipBinding c;
    c.binding = binding;
    c.constant = true;
    c.constants = std::move(values);
    return c;
}

AnimationClip* MakeClip(const std::vector<ClipBinding>& bindings)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    kinetra::memory::ChainedAllocator& arena = clip->GetBlobAllocator();
    std::vector<std::vector<databuild::CurveKey>> streamed;
    std::vector<float> constants;
    std::vector<GenericBinding>& generic = clip->GetBindingConstant().genericBindings;
    for (const ClipBinding& c : bindings)
    {
        // Animated bindings go first because the streamed curves come before the constants in the
        // clip's values; a single pass in list order would pair bindings with the wrong curves.
        if (c.constant)
            continue;
        generic.push_back(c.binding);
        const int curves = c.binding.classID == kClassTransform ? GetTransformBindingCurveCount(c.binding) : 1;
        for (int i = 0; i < curves; ++i)
        {
            // Curves without a key list get a line from 0 to 1. A position binding given one list
            // keeps it for x, while y and z take the line.
            if (size_t(i) < c.keys.size())
                streamed.push_back(c.keys[i]);
            else
                streamed.push_back({databuild::CurveKey{0, 0, 1, 1}, databuild::CurveKey{1, 1, 1, 1}});
        }
    }
    for (const ClipBinding& c : bindings)
    {
        if (!c.constant)
            continue;
        generic.push_back(c.binding);
        // Appended as given, so the caller must supply one float per curve, or later constants
        // shift.
        constants.insert(constants.end(), c.constants.begin(), c.constants.end());
    }
    kinetra::Clip* runtime = databuild::BuildClip(streamed, databuild::DenseCurves(), constants, arena);
    kinetra::ClipMuscleConstant* constant = databuild::BuildClipMuscleConstant(runtime, 0, 1, arena);
    uint32_t size = 0;
    // The packing sets size, so it has to come before the blob is handed over.
    kinetra::ClipMuscleConstant* packed = kinetra::blob::PackIntoBlock(*constant, arena, size);
    clip->SetRuntimeAsset(packed, size);
    return clip;
}

void TruncateConstants(AnimationClip& clip, uint32_t count)
{
    // Only the count changes; the floats stay in the blob.
    clip.GetRuntimeAsset()->m_Clip->m_ConstantClip.dataSize = count;
}

kinetra::ControllerConstant* MakeController(const std::vector<std::string>& parameters,
                                            const std::vector<kinetra::SkeletonMask*>& layerMasks,
                                            kinetra::memory::Allocator& arena, const std::vector<float>& defaults)
{
    using namespace kinetra;
    ControllerConstant* controller = memory::New<ControllerConstant>(arena);
    std::vector<databuild::ValueDescription> values;
    for (const std::string& p : parameters)
        values.emplace_back(p, kFloatType);
    controller->m_Values.Set(databuild::BuildValueArrayConstant(values, arena));
    ValueArray* defaultValues = CreateValueArray(controller->m_Values.Get(), arena);
    // Given {0.25} for two parameters, the first starts at 0.25 and the second at 0.5.
    for (uint32_t i = 0; i < defaultValues->m_FloatCount; ++i)
        defaultValues->m_FloatValues[i] = i < defaults.size() ? defaults[i] : 0.5f;
    controller->m_DefaultValues.Set(defaultValues);
    memory::AllocateArray(arena, controller->m_LayerCount, controller->m_LayerArray, uint32_t(layerMasks.size()));
    for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
    {
        LayerConstant* layer = memory::New<LayerConstant>(arena);
        layer->m_SkeletonMask.Set(layerMasks[l]);
        controller->m_LayerArray[l].Set(layer);
    }
    return controller;
}
} // namespace animation_test
