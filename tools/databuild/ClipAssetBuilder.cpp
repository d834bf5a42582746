/*
 * Turns a list of channel descriptions into an AnimationClip with its curves, generic bindings and
 * value bindings. BuildAnimationClip flattens the channels into one curve list, builds the runtime
 * clip from it, then walks the channels again to describe the value behind each curve. Both walks
 * rely on ComponentCount and on list order, which keeps curve i and value i together. The result
 * is packed into one block before the clip receives it.
 */
#include "tools/databuild/ClipAssetBuilder.h"

#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"

namespace databuild
{
namespace
{
// Fixes how many consecutive curves a channel takes, whatever number of component lists it was
// given.
uint32_t ComponentCount(ClipChannel::Kind kind)
{
    switch (kind)
    {
    case ClipChannel::kPosition:
    case ClipChannel::kScale: return 3;
    case ClipChannel::kRotation: return 4;
    default: return 1;
    }
}

// Transform channels use the fixed attributes 1 to 3; a float property is named by the hash of its
// attribute and its component class.
GenericBinding BindingOf(const ClipChannel& channel)
{
    GenericBinding b;
    b.path = channel.path.empty() ? 0 : AnimationNameID(channel.path);
    switch (channel.kind)
    {
    case ClipChannel::kPosition: b.attribute = 1, b.classID = kClassTransform; break;
    case ClipChannel::kRotation: b.attribute = 2, b.classID = kClassTransform; break;
    case ClipChannel::kScale: b.attribute = 3, b.classID = kClassTransform; break;
    case ClipChannel::kFloat:
        b.classID = channel.classID;
        b.attribute = AnimationNameID(channel.attribute);
        if (channel.customType != 0)
        {
            // Stored in 8 bits, so customType has to lie within 0 to 255 to be kept whole.
            b.bindingKind = uint8_t(channel.customType);
            // The plain attribute hash set above stays in place when no binding is registered for
            // this kind.
            if (IAnimationBinding* custom = GetIAnimationBinding(channel.customType))
                custom->GenerateBinding(EngineString(channel.attribute.c_str()), false, b);
        }
        break;
    }
    return b;
}
} // namespace

AnimationClip* BuildAnimationClip(const std::vector<ClipChannel>& channels, float startTime, float stopTime, bool loop)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    kinetra::memory::ChainedAllocator& arena = clip->GetBlobAllocator();
    std::vector<std::vector<CurveKey>> curves;
    for (const ClipChannel& channel : channels)
    {
        clip->GetBindingConstant().genericBindings.push_back(BindingOf(channel));
        // A component without keys still gets an empty curve. A position given only x yields three
        // curves, so later channels keep their places.
        for (uint32_t c = 0; c < ComponentCount(channel.kind); ++c)
            curves.push_back(c < channel.components.size() ? channel.components[c] : std::vector<CurveKey>());
    }
    kinetra::Clip* runtime = BuildClip(curves, DenseCurves(), {}, arena);

    // The clip's own binding: one value per curve, transform channels by
    // the identifiers of their components.
    auto* values = kinetra::memory::New<kinetra::ValueArrayConstant>(arena);
    kinetra::memory::AllocateArray(arena, values->m_Count, values->m_ValueArray, uint32_t(curves.size()));
    // v counts curves across channels; ordinal counts channels per value type and is indexed by
    // the type, which must stay below 16.
    uint32_t v = 0, ordinal[16] = {};
    for (const ClipChannel& channel : channels)
    {
        const GenericBinding b = BindingOf(channel);
        const uint32_t n = ComponentCount(channel.kind);
        uint32_t type = kinetra::kFloatType, first = 0;
        switch (channel.kind)
        {
        case ClipChannel::kPosition: type = kinetra::kPositionType, first = kinetra::kWellKnownPositionX; break;
        case ClipChannel::kRotation: type = kinetra::kQuaternionType, first = kinetra::kWellKnownQuaternionX; break;
        case ClipChannel::kScale: type = kinetra::kScaleType, first = kinetra::kWellKnownScaleX; break;
        case ClipChannel::kFloat: break;
        }
        // Shared by the channel's components: position, rotation, position get the indices 0, 0
        // and 1.
        const uint32_t index = ordinal[type]++;
        for (uint32_t c = 0; c < n && v < values->m_Count; ++c, ++v)
        {
            kinetra::ValueConstant& value = values->m_ValueArray[v];
            // A transform value is found by path plus component identifier, a float by its
            // attribute with a type identifier of 0.
            value.m_ID = channel.kind == ClipChannel::kFloat ? b.attribute : b.path;
            value.m_TypeID = channel.kind == ClipChannel::kFloat ? 0 : kinetra::WellKnownValueID(first + c);
            value.m_Type = type;
            value.m_Index = index;
        }
    }
    runtime->m_Binding.Set(values);

    kinetra::ClipMuscleConstant* constant = BuildClipMuscleConstant(runtime, startTime, stopTime, arena);
    constant->m_LoopTime = loop;
    // Packed into one block, as a loaded clip holds it.
    uint32_t size = 0;
    kinetra::ClipMuscleConstant* packed = kinetra::blob::PackIntoBlock(*constant, arena, size);
    clip->SetRuntimeAsset(packed, size);
    return clip;
}
} // namespace databuild
