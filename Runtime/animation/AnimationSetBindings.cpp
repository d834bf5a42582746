/*
 * Merges the curve bindings of a group of clips into one set of value slots and records, per clip,
 * which curve feeds which slot. CreateAnimationSetBindings gathers the bindings of the usable
 * clips in a sorted map, marks them constant or animated, gives out slots, then builds the clip
 * maps, the value layout and the binding lists. The map's entries carry the state from step to
 * step, so the steps cannot be reordered. Slots, lists and layout agree because they follow one
 * collected order. The controller variant adds a value mask per layer; DestroyAnimationSetBindings
 * frees the result.
 */
#include "Runtime/animation/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/ClipEvaluation.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/utility/CRC32.h"

using namespace kinetra;

namespace
{
// A muscle curve of the Animator: evaluated through the human pose, it gets
// no value slot.
constexpr uint8_t kAnimatorMuscleCurve = 8;
// Curve offsets are stored as int16.
constexpr uint32_t kMaxClipCurveOffset = 32767;

// How a binding behaves over all the clips that have it. The state only moves forward, from new to
// constant to animated, so the order of the clips does not change the result.
enum EntryState
{
    // Only between insertion in the map and the end of the same visit; after the union is
    // collected no entry is left in this state.
    kEntryNew,
    kEntryConstant,
    // Final: a later clip that holds the value constant does not turn it back.
    kEntryAnimated,
};

// What is known of one binding of the union. The state and constant are filled while the clips are
// walked, the slot afterwards; slot index -1 means the binding has no value slot.
struct Entry
{
    EntryState state = kEntryNew;
    // Four floats hold the widest transform value, a rotation; positions and scales use the first
    // three.
    float constant[4] = {};
    uint32_t slotType = kLastType;
    int32_t slotIndex = -1;
};

// The map treats two bindings as the same when neither sorts before the other, so this order also
// decides which bindings of different clips share a slot.
struct BindingOrder
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return GenericBindingLess(a, b); }
};
typedef std::map<GenericBinding, Entry, BindingOrder> EntryMap;

bool IsTransformBinding(const GenericBinding& b)
{
    return b.classID == kClassTransform;
}

// An attribute other than 1, 2 or 3 gives kLastType: such a transform binding gets no slot, but it
// stays in the transform list and still takes one curve in its clip.
uint32_t TransformValueType(uint32_t attribute)
{
    switch (attribute)
    {
    case 1: return kPositionType;
    case 2: return kQuaternionType;
    case 3: return kScaleType;
    default: return kLastType;
    }
}

// How far a binding advances the curve offset within its clip. A position, a rotation and a float
// in a row start at curves 0, 3 and 7, and the next binding at 8.
uint32_t CurveCountOf(const GenericBinding& b)
{
    return IsTransformBinding(b) ? uint32_t(GetTransformBindingCurveCount(b)) : 1u;
}

bool IsMuscleCurve(const GenericBinding& b)
{
    return b.classID == kClassAnimator && b.bindingKind == kAnimatorMuscleCurve;
}

uint32_t ConstantCountOf(const GenericBinding& b)
{
    return CurveCountOf(b);
}

template <class T>
T* CopyArray(const std::vector<T>& source, memory::Allocator& allocator)
{
    T* out = memory::NewArray<T>(allocator, uint32_t(source.size()));
    // A null array from the allocator is handed back as it is and nothing is copied.
    if (out)
        std::copy(source.begin(), source.end(), out);
    return out;
}

// Every slot starts at -1, which says that the clip has no curve for it; offset 0 is a valid curve
// and could not serve as the mark.
int16_t* NewMap(memory::Allocator& allocator, uint32_t count)
{
    int16_t* map = memory::NewArray<int16_t>(allocator, count);
    for (uint32_t i = 0; i < count; ++i)
        map[i] = -1;
    return map;
}
} // namespace

int GetTransformBindingCurveCount(const GenericBinding& binding)
{
    switch (binding.attribute)
    {
    case 2: return 4;
    case 1:
    case 3: return 3;
    default: return 1;
    }
}

// Transforms come before everything else, grouped by attribute and then by path: a position at
// path 9 sorts before a rotation at path 2. For them the remaining fields are not compared, so
// transform bindings that agree in attribute and path are one entry. Other bindings are told apart
// by all six fields.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    const bool ta = IsTransformBinding(a), tb = IsTransformBinding(b);
    if (ta != tb)
        return ta;
    if (ta)
    {
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.bindingKind != b.bindingKind)
        return a.bindingKind < b.bindingKind;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return a.attribute < b.attribute;
}

namespace
{
// The value slots of the set, by kind.
struct SlotCounts
{
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, integers = 0;
};

// The set's binding lists, in slot order.
struct SetBindingLists
{
    std::vector<AnimationSetTransformBinding> transforms;
    std::vector<GenericBinding> floatBindings, integerBindings;
    std::vector<float> constantValues;
    uint32_t animatedTransforms = 0;
};

// The set with a record per clip; blobs gets each usable clip's runtime
// asset, null for clips that cannot play.
AnimationSet* CreateSetRecords(const std::vector<AnimationClip*>& clips, uint32_t layerCount,
                               const ValueArrayConstant* controllerValues, memory::Allocator& allocator,
                               std::vector<const ClipMuscleConstant*>& blobs)
{
    AnimationSet* set = memory::New<AnimationSet>(allocator);
    set->m_LayerCount = layerCount;
    set->m_ClipCount = uint32_t(clips.size());
    set->m_ClipConstant = memory::NewArray<AnimationSetClip>(allocator, set->m_ClipCount);
    set->m_IntegerRemapStride = 4;
    // One entry per controller value. It stays -1 unless an Animator float binding with that
    // value's identifier is found once the slots are known.
    set->m_AdditionalCount = controllerValues ? controllerValues->m_Count : 0;
    set->m_AdditionalIndexArray = memory::NewArray<int32_t>(allocator, set->m_AdditionalCount);
    for (uint32_t i = 0; i < set->m_AdditionalCount; ++i)
        set->m_AdditionalIndexArray[i] = -1;
    set->m_LayerMaskArray = memory::NewArray<ValueArrayMask*>(allocator, layerCount);

    // Kept parallel to the clips: an unusable clip leaves a null here and its record unfilled, so
    // clip indices do not shift and later steps skip it by this null.
    blobs.assign(clips.size(), nullptr);
    for (size_t c = 0; c < clips.size(); ++c)
    {
        AnimationClip* clip = clips[c];
        const ClipMuscleConstant* blob = clip ? clip->GetRuntimeAsset() : nullptr;
        if (blob == nullptr || blob->m_Clip.IsNull())
            continue;
        blobs[c] = blob;
        set->m_ClipConstant[c].m_Clip = clip;
        // Points into the clip's own binding constant and is not copied, so the clip must outlive
        // the set.
        set->m_ClipConstant[c].m_PPtrCurveMapping = &clip->GetBindingConstant().pptrCurveMapping;
        set->m_HasMotionCurves |= HasMotionCurves(*blob);
    }
    return set;
}

// The union of the clips' bindings, with each transform binding's
// constancy across the clips: a binding is constant only if every clip
// that has it holds the same constant.
void CollectBindingUnion(const std::vector<AnimationClip*>& clips, const std::vector<const ClipMuscleConstant*>& blobs,
                         EntryMap& entries)
{
    for (size_t c = 0; c < clips.size(); ++c)
    {
        if (blobs[c] == nullptr)
            continue;
        const Clip& clip = *blobs[c]->m_Clip;
        // A clip numbers its curves streamed first, then dense, then constant. With 10 streamed
        // and 5 dense curves the constants begin at 15, and a rotation at offset 18 reads
        // constants 3 to 6, which needs at least 7 of them.
        const uint32_t firstConstant = clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount;
        const float* constants = clip.m_ConstantClip.data.Get();
        const uint32_t constantCount = clip.m_ConstantClip.dataSize;
        uint32_t offset = 0;
        for (const GenericBinding& b : clips[c]->GetBindingConstant().genericBindings)
        {
            Entry& entry = entries[b];
            const uint32_t curves = CurveCountOf(b);
            // Only transforms can be constant. A float or integer binding counts as animated even
            // when its curve lies among the clip's constants, so it is listed without a stored
            // constant value.
            const bool constantHere = IsTransformBinding(b) && offset >= firstConstant;
            // A constant whose values lie outside the clip's constants is not
            // known: the binding is treated as animated (sampled, and read as
            // its default where the clip has no curve).
            const bool known = constantHere && constants != nullptr && offset - firstConstant + curves <= constantCount;
            if (constantHere && known)
            {
                const float* values = constants + (offset - firstConstant);
                // The first clip supplies the constant and later ones are compared with it bit by
                // bit, so 0.0 and -0.0 count as different and make the binding animated. An entry
                // that is already animated stays so.
                if (entry.state == kEntryNew)
                {
                    entry.state = kEntryConstant;
                    std::memcpy(entry.constant, values, curves * sizeof(float));
                }
                else if (entry.state == kEntryConstant && std::memcmp(entry.constant, values, curves * sizeof(float)) != 0)
                    entry.state = kEntryAnimated;
            }
            else
                entry.state = kEntryAnimated;
            offset += curves;
        }
    }
}

// Animated bindings take the first slots of each kind, constant ones the
// rest; muscle curves get none.
SlotCounts AssignValueSlots(const std::vector<EntryMap::value_type*>& collected)
{
    // Each kind counts from zero on its own. If positions A and C are animated and B is constant,
    // the collected order is A, C, B and their slots are 0, 1 and 2.
    SlotCounts n;
    for (EntryMap::value_type* e : collected)
    {
        const GenericBinding& b = e->first;
        Entry& entry = e->second;
        if (IsTransformBinding(b))
        {
            entry.slotType = TransformValueType(b.attribute);
            switch (entry.slotType)
            {
            case kPositionType: entry.slotIndex = int32_t(n.positions++); break;
            case kQuaternionType: entry.slotIndex = int32_t(n.rotations++); break;
            case kScaleType: entry.slotIndex = int32_t(n.scales++); break;
            default: entry.slotIndex = -1; break;
            }
        }
        else if (b.isPPtrCurve)
            entry.slotType = kIntType, entry.slotIndex = int32_t(n.integers++);
        else if (IsMuscleCurve(b))
            entry.slotType = kLastType, entry.slotIndex = -1;
        else
            entry.slotType = kFloatType, entry.slotIndex = int32_t(n.floats++);
    }
    return n;
}

// Needs the slot types from AssignValueSlots. Floats and integers are pushed in the order their
// slots were counted, so a list index equals the slot index.
SetBindingLists ListSetBindings(const std::vector<EntryMap::value_type*>& collected)
{
    SetBindingLists lists;
    for (EntryMap::value_type* e : collected)
    {
        const GenericBinding& b = e->first;
        const Entry& entry = e->second;
        if (IsTransformBinding(b))
        {
            lists.transforms.push_back(AnimationSetTransformBinding{b.path, b.attribute});
            // Animated transforms precede constant ones in the collected order, so this ends as
            // the length of the animated front part. The constant values follow for the rest,
            // packed without gaps: 3 floats for a position or scale, 4 for a rotation.
            if (entry.state == kEntryAnimated)
                lists.animatedTransforms = uint32_t(lists.transforms.size());
            else
                lists.constantValues.insert(lists.constantValues.end(), entry.constant,
                                            entry.constant + ConstantCountOf(b));
        }
        else if (entry.slotType == kIntType)
            lists.integerBindings.push_back(b);
        else if (entry.slotType == kFloatType)
            lists.floatBindings.push_back(b);
    }
    return lists;
}

// Per clip: where each slot's value starts among the clip's curves.
void MapClipCurves(const std::vector<AnimationClip*>& clips, const std::vector<const ClipMuscleConstant*>& blobs,
                   EntryMap& entries, const SlotCounts& slots, AnimationSet& set, memory::Allocator& allocator)
{
    for (size_t c = 0; c < clips.size(); ++c)
    {
        if (blobs[c] == nullptr)
            continue;
        AnimationSetClip& record = set.m_ClipConstant[c];
        record.m_PositionMap = NewMap(allocator, slots.positions);
        record.m_RotationMap = NewMap(allocator, slots.rotations);
        record.m_ScaleMap = NewMap(allocator, slots.scales);
        record.m_FloatMap = NewMap(allocator, slots.floats);
        record.m_IntegerMap = NewMap(allocator, slots.integers);
        // For an animated position, an animated rotation and a constant scale the maps receive 0,
        // 3 and 7, and usedCurves ends at 7 because the constant scale comes last.
        uint32_t offset = 0, usedCurves = 0;
        for (const GenericBinding& b : clips[c]->GetBindingConstant().genericBindings)
        {
            // Finds an existing entry and inserts none: the union was collected from these same
            // clips and bindings.
            const Entry& entry = entries[b];
            const uint32_t curves = CurveCountOf(b);
            int16_t* map = nullptr;
            switch (entry.slotType)
            {
            case kPositionType: map = record.m_PositionMap; break;
            case kQuaternionType: map = record.m_RotationMap; break;
            case kScaleType: map = record.m_ScaleMap; break;
            case kFloatType: map = record.m_FloatMap; break;
            case kIntType: map = record.m_IntegerMap; break;
            default: break;
            }
            // An offset the map cannot hold leaves the value unmapped rather
            // than pointing at a wrapped-around curve.
            if (map && entry.slotIndex >= 0 && offset <= kMaxClipCurveOffset)
                map[entry.slotIndex] = int16_t(offset);
            // Advances for bindings without a slot too, muscle curves among them, since their
            // curves still take up room before the next binding.
            offset += curves;
            // A constant binding between animated ones is still covered, as the count is the end
            // of the last animated binding; only constants after it are left out.
            if (entry.state == kEntryAnimated)
                usedCurves = offset;
        }
        // The clip's index array also refers to curves by number, so the count must reach past the
        // largest of them: 7 used curves and a largest index of 8 give 9. An array that is empty
        // or holds only -1 adds nothing.
        int32_t largestIndex = -1;
        for (int32_t i : blobs[c]->m_IndexArray)
            largestIndex = std::max(largestIndex, i);
        record.m_TotalUsedOptimizedCurveCount = std::max(int32_t(usedCurves), largestIndex + 1);
    }
}

// The set's values: floats, integers, then transforms in list order.
ValueArrayConstant* CreateSetValues(const SetBindingLists& lists, memory::Allocator& allocator)
{
    ValueArrayConstant* values = memory::New<ValueArrayConstant>(allocator);
    memory::AllocateArray(allocator, values->m_Count, values->m_ValueArray,
                          uint32_t(lists.floatBindings.size() + lists.integerBindings.size() + lists.transforms.size()));
    uint32_t v = 0;
    for (size_t i = 0; i < lists.floatBindings.size(); ++i, ++v)
    {
        ValueConstant& value = values->m_ValueArray[v];
        value.m_ID = lists.floatBindings[i].attribute;
        value.m_Type = kFloatType;
        value.m_Index = uint32_t(i);
    }
    for (size_t i = 0; i < lists.integerBindings.size(); ++i, ++v)
    {
        ValueConstant& value = values->m_ValueArray[v];
        value.m_ID = lists.integerBindings[i].attribute;
        value.m_Type = kIntType;
        value.m_Index = uint32_t(i);
    }
    // Repeats the numbering of AssignValueSlots by walking the transforms in the same order. The
    // subtraction relies on the position, rotation and scale types having consecutive numbers
    // starting at kPositionType.
    uint32_t perKind[3] = {};
    for (const AnimationSetTransformBinding& t : lists.transforms)
    {
        ValueConstant& value = values->m_ValueArray[v++];
        value.m_ID = t.path;
        value.m_Type = TransformValueType(t.attribute);
        value.m_Index = value.m_Type == kLastType ? 0 : perKind[value.m_Type - kPositionType]++;
    }
    return values;
}
} // namespace

AnimationSetBindings* CreateAnimationSetBindings(const std::vector<AnimationClip*>& clips, uint32_t layerCount,
                                                 const ValueArrayConstant* controllerValues,
                                                 memory::Allocator& allocator)
{
    std::vector<const ClipMuscleConstant*> blobs;
    AnimationSet* set = CreateSetRecords(clips, layerCount, controllerValues, allocator, blobs);
    EntryMap entries;
    CollectBindingUnion(clips, blobs, entries);

    // Holds pointers to the map's own elements, which std::map keeps in place, so slots written
    // through them are seen when MapClipCurves looks the bindings up. Two passes put all animated
    // entries before the constant ones while keeping the sorted order within each group.
    std::vector<EntryMap::value_type*> collected;
    collected.reserve(entries.size());
    for (auto& e : entries)
        if (e.second.state == kEntryAnimated)
            collected.push_back(&e);
    for (auto& e : entries)
        if (e.second.state == kEntryConstant)
            collected.push_back(&e);
    const SlotCounts slots = AssignValueSlots(collected);
    const SetBindingLists lists = ListSetBindings(collected);
    MapClipCurves(clips, blobs, entries, slots, *set, allocator);
    ValueArrayConstant* values = CreateSetValues(lists, allocator);
    set->m_DynamicFullValuesConstant = values;

    const std::vector<GenericBinding>& floatBindings = lists.floatBindings;
    if (controllerValues)
    {
        for (size_t i = 0; i < floatBindings.size(); ++i)
        {
            // A float of another class may carry the same attribute hash and must not be taken for
            // a controller value.
            if (floatBindings[i].classID != kClassAnimator)
                continue;
            // Maps a controller value to the float slot that drives it: if float slot 5 has the
            // identifier of controller value 2, entry 2 becomes 5. When several float bindings
            // match one value, the last one stays.
            const uint32_t found = FindValueIndex(controllerValues, floatBindings[i].attribute);
            if (found != kNoValueIndex)
                set->m_AdditionalIndexArray[found] = int32_t(i);
        }
    }

    // Float values are identified by their attribute hash, so the name is hashed the same way; 13
    // is its length without the terminator. What is stored is the index within the value's kind,
    // not its position in the whole layout.
    const uint32_t gravity = FindValueIndex(values, CRC32Finalize(CRC32Update(CRC32Begin(), "GravityWeight", 13)));
    if (gravity != kNoValueIndex)
        set->m_GravityWeightIndex = int32_t(values->m_ValueArray[gravity].m_Index);

    AnimationSetBindings* result = memory::New<AnimationSetBindings>(allocator);
    result->floatBindingCount = uint32_t(floatBindings.size());
    result->floatBindings = CopyArray(floatBindings, allocator);
    result->integerBindingCount = uint32_t(lists.integerBindings.size());
    result->integerBindings = CopyArray(lists.integerBindings, allocator);
    result->animatedTransformCount = lists.animatedTransforms;
    result->transformBindingCount = uint32_t(lists.transforms.size());
    result->transformBindings = CopyArray(lists.transforms, allocator);
    result->constantValueCount = uint32_t(lists.constantValues.size());
    result->constantValues = CopyArray(lists.constantValues, allocator);
    result->animationSet = set;
    return result;
}

namespace
{
// Floats pass whatever the mask says. Other values need an element of positive weight with their
// identifier, and identifier 0 passes as soon as one element has positive weight. A mask without
// elements therefore lets through floats only.
bool LayerPasses(const SkeletonMask* mask, const ValueConstant& value)
{
    if (mask == nullptr || value.m_Type == kFloatType)
        return true;
    for (uint32_t i = 0; i < mask->m_Count; ++i)
    {
        const SkeletonMaskElement& element = mask->m_Data[i];
        if (element.m_Weight > 0 && (value.m_ID == 0 || value.m_ID == element.m_PathHash))
            return true;
    }
    return false;
}

// Null for a type without mask entries or an index beyond the mask's count; the caller then leaves
// that value out.
bool* MaskEntry(ValueArrayMask& mask, const ValueConstant& value)
{
    switch (value.m_Type)
    {
    case kFloatType: return value.m_Index < mask.m_FloatCount ? &mask.m_FloatValues[value.m_Index] : nullptr;
    case kIntType: return value.m_Index < mask.m_IntCount ? &mask.m_IntValues[value.m_Index] : nullptr;
    case kPositionType:
        return value.m_Index < mask.m_PositionCount ? &mask.m_PositionValues[value.m_Index] : nullptr;
    case kQuaternionType:
        return value.m_Index < mask.m_QuaternionCount ? &mask.m_QuaternionValues[value.m_Index] : nullptr;
    case kScaleType: return value.m_Index < mask.m_ScaleCount ? &mask.m_ScaleValues[value.m_Index] : nullptr;
    default: return nullptr;
    }
}
} // namespace

AnimationSetBindings* CreateControllerAnimationSetBindings(const ControllerConstant* controller,
                                                           const std::vector<PPtr<AnimationClip>>& clips,
                                                           memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    // Clips that do not resolve stay in the list as null, so a clip's index in the set matches its
    // index in the controller's list.
    std::vector<AnimationClip*> resolved;
    resolved.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
        resolved.push_back(clip.Get());
    AnimationSetBindings* bindings =
        CreateAnimationSetBindings(resolved, controller->m_LayerCount, controller->m_Values.Get(), allocator);
    AnimationSet& set = *bindings->animationSet;
    const ValueArrayConstant& values = *set.m_DynamicFullValuesConstant;
    // Runs after the set is built because a mask is sized and indexed by the final value layout.
    // The layer count is the one the mask array was allocated with.
    for (uint32_t l = 0; l < controller->m_LayerCount; ++l)
    {
        ValueArrayMask* mask = CreateValueArrayMask(&values, allocator);
        const LayerConstant* layer = controller->m_LayerArray[l].Get();
        // A missing layer is treated like a layer without a skeleton mask: every value passes.
        const SkeletonMask* skeletonMask = layer ? layer->m_SkeletonMask.Get() : nullptr;
        for (uint32_t i = 0; i < values.m_Count; ++i)
        {
            if (bool* entry = MaskEntry(*mask, values.m_ValueArray[i]))
                *entry = LayerPasses(skeletonMask, values.m_ValueArray[i]);
        }
        set.m_LayerMaskArray[l] = mask;
    }
    return bindings;
}

// One layer and no controller values, so the additional index array has no entries, and no layer
// mask is created here.
AnimationSetBindings* CreateClipAnimationSetBindings(const std::vector<AnimationClip*>& clips,
                                                     memory::Allocator& allocator)
{
    return CreateAnimationSetBindings(clips, 1, nullptr, allocator);
}

// Must be given the allocator the bindings were created with. The clips and their curve mappings
// are only referenced by the set and are not freed.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    if (AnimationSet* set = bindings->animationSet)
    {
        // The maps go before the record array that holds their pointers, and likewise the layer
        // masks before their array.
        for (uint32_t c = 0; c < set->m_ClipCount; ++c)
        {
            AnimationSetClip& clip = set->m_ClipConstant[c];
            for (int16_t* map : {clip.m_PositionMap, clip.m_RotationMap, clip.m_ScaleMap, clip.m_FloatMap,
                                 clip.m_IntegerMap})
                allocator.Deallocate(map);
        }
        allocator.Deallocate(set->m_ClipConstant);
        allocator.Deallocate(set->m_AdditionalIndexArray);
        for (uint32_t l = 0; l < set->m_LayerCount; ++l)
            DestroyValueArrayMask(set->m_LayerMaskArray[l], allocator);
        allocator.Deallocate(set->m_LayerMaskArray);
        DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
        memory::Delete(allocator, set);
    }
    allocator.Deallocate(bindings->floatBindings);
    allocator.Deallocate(bindings->integerBindings);
    allocator.Deallocate(bindings->transformBindings);
    allocator.Deallocate(bindings->constantValues);
    memory::Delete(allocator, bindings);
}
