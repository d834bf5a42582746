/*
 * Binds animation clips and an avatar's skeleton to the transforms and components below a root,
 * and writes evaluated values back to them. The builders walk the hierarchy once into a list of
 * path hashes, resolve every binding against it, and return constants that must be destroyed with
 * the allocator that made them. Value slots are positional: transform bindings are counted per
 * kind in set order, and the setters repeat that count, so a binding without a target still uses
 * up its slot. Bound objects carry a destroy listener that clears the entries pointing at them,
 * which is why the setters test each target first. Deferred transform writes are followed by one
 * send of the pending changes from the root.
 */
#include "Runtime/animation/AnimatorBindings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/utility/CRC32.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

using namespace kinetra;

namespace
{
// Changed by animation.
constexpr int kAnimationPostLoadMode = 16;

// One transform met by the walk. The hash covers the path below the root, with 0 for the root
// itself; the index is -1 when the avatar has no match or no avatar was given.
struct BoundTransform
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t skeletonIndex = -1;
};

// Which avatar table turns a path hash into an index. Both results are later used as skeleton node
// indices, so the name ID array has to run parallel to the skeleton's nodes.
enum NodeLookup
{
    kLookupSkeleton,
    kLookupNameID,
};

// Linear search, first match wins. The hash passed in covers the whole path, which for a direct
// child of the root is just its name.
int32_t FindNameID(const AvatarConstant& avatar, uint32_t hash)
{
    for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
        if (avatar.m_SkeletonNameIDArray[i] == hash)
            return int32_t(i);
    return -1;
}

int32_t FindSkeletonNode(const AvatarConstant* avatar, uint32_t hash)
{
    const Skeleton* skeleton = avatar ? avatar->m_AvatarSkeleton.Get() : nullptr;
    return skeleton ? SkeletonFindNode(*skeleton, hash) : -1;
}

// Depth first with parents before children, so the root is entry 0. crcState is the running CRC of
// the path so far, not yet finalized, which lets each child extend it without building a path
// string.
void Walk(Transform& t, uint32_t crcState, bool isRoot, const AvatarConstant* avatar, NodeLookup lookup,
          std::vector<BoundTransform>& out)
{
    BoundTransform b;
    b.transform = &t;
    b.pathHash = isRoot ? 0 : CRC32Finalize(crcState);
    if (avatar)
        b.skeletonIndex = lookup == kLookupSkeleton ? FindSkeletonNode(avatar, b.pathHash) : FindNameID(*avatar, b.pathHash);
    out.push_back(b);
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        const char* name = child.GetName();
        // Children of the root start a new CRC without a leading slash: below the root, Hips and
        // its child Spine hash as "Hips" and "Hips/Spine". The state is passed by value, so every
        // sibling continues from the parent's path and not from the sibling before it.
        uint32_t state = isRoot ? CRC32Begin() : CRC32Update(crcState, "/", 1);
        state = CRC32Update(state, name, std::strlen(name));
        Walk(child, state, false, avatar, lookup, out);
    }
}

std::vector<BoundTransform> GenerateBoundTransforms(Transform& root, const AvatarConstant* avatar, NodeLookup lookup)
{
    std::vector<BoundTransform> out;
    Walk(root, CRC32Begin(), true, avatar, lookup, out);
    return out;
}

// The first match in walk order wins: of two siblings with the same name only the first can be
// found. The result points into the list and is valid only as long as the list is unchanged.
const BoundTransform* FindByPath(const std::vector<BoundTransform>& walked, uint32_t path)
{
    for (const BoundTransform& b : walked)
        if (b.pathHash == path)
            return &b;
    return nullptr;
}

// Do not pass -1: it would match the first transform that has no node.
const BoundTransform* FindBySkeletonIndex(const std::vector<BoundTransform>& walked, int32_t index)
{
    for (const BoundTransform& b : walked)
        if (b.skeletonIndex == index)
            return &b;
    return nullptr;
}

// How many floats a constant takes in the packed constant values: 4 for a rotation (2), 3 for a
// position (1) or scale (3), 1 for anything else. A position, a rotation and a scale in a row take
// 3 + 4 + 3 = 10.
uint32_t ConstantCount(uint32_t attribute)
{
    return attribute == 2 ? 4 : (attribute == 1 || attribute == 3) ? 3 : 1;
}

// Whether the human pose drives this skeleton node: its reverse index entry is not -1. A missing
// or non-humanoid avatar and a node out of range, -1 included, all give false.
bool IsHumanBone(const AvatarConstant* avatar, int32_t node)
{
    if (avatar == nullptr || !IsHumanoid(*avatar) || node < 0 ||
        uint32_t(node) >= avatar->m_HumanSkeletonReverseIndexCount)
        return false;
    return avatar->m_HumanSkeletonReverseIndexArray[node] != -1;
}

// Fills three floats, or four for a rotation. Another attribute leaves the output untouched, so
// the caller clears it first and checks the attribute itself.
void LocalValue(const Transform& t, uint32_t attribute, float out[4])
{
    switch (attribute)
    {
    case 1: out[0] = t.GetLocalPosition().x, out[1] = t.GetLocalPosition().y, out[2] = t.GetLocalPosition().z; break;
    case 2:
    {
        const Quaternionf& q = t.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        break;
    }
    case 3: out[0] = t.GetLocalScale().x, out[1] = t.GetLocalScale().y, out[2] = t.GetLocalScale().z; break;
    default: break;
    }
}

// The pose counterpart of LocalValue. It fills four floats each time and takes every attribute
// other than 1 and 2 as scale, so here too the caller has to check the range.
void PoseValue(const xform& x, uint32_t attribute, float out[4])
{
    const float4& v = attribute == 1 ? x.t : attribute == 2 ? x.q : x.s;
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

// Absolute tolerance per component. A quaternion and its negation therefore count as different,
// which only means that the binding is kept.
bool Differs(const float* constant, const float* current, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (std::fabs(constant[i] - current[i]) > 1e-5f)
            return true;
    return false;
}

float4 Normalized(const float4& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negation so that a NaN length also ends up as the identity, as a zero
    // quaternion does. Otherwise (0, 0, 0, 2) has d = 4 and r = 0.5 and becomes (0, 0, 0, 1).
    if (!(d > 0))
        return float4(0, 0, 0, 1);
    const float r = 1.0f / std::sqrt(d);
    return float4(q.x * r, q.y * r, q.z * r, q.w * r);
}

// Clears every entry that points at a dying transform. The user data is the constant itself, so
// the listeners have to be removed before the constant is freed.
void AvatarBindingDestroyed(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kObjectEventDestroy)
        return;
    AvatarBindingConstant& c = *static_cast<AvatarBindingConstant*>(userData);
    for (uint32_t i = 0; i < c.skeletonBindingsCount; ++i)
        if (c.skeletonBindings[i] == sender)
            c.skeletonBindings[i] = nullptr;
    for (uint32_t i = 0; i < c.exposedTransformCount; ++i)
        if (c.exposedTransforms[i].transform == sender)
            c.exposedTransforms[i].transform = nullptr;
}

// Transform entries lose only their pointer, while curve entries are reset whole: a curve finds
// its value by its own array index, so nothing inside the entry is needed to keep the later slots
// in place.
void GenericBindingDestroyed(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kObjectEventDestroy)
        return;
    AnimatorGenericBindingConstant& c = *static_cast<AnimatorGenericBindingConstant*>(userData);
    for (uint32_t i = 0; i < c.transformBindingsCount; ++i)
        if (c.transformBindings[i].transform == sender)
            c.transformBindings[i].transform = nullptr; // the attribute still counts its kind's slots
    for (uint32_t i = 0; i < c.genericBindingsCount; ++i)
        if (c.genericBindings[i].target == sender)
            c.genericBindings[i] = GenericBoundCurve();
    for (uint32_t i = 0; i < c.genericPPtrBindingsCount; ++i)
        if (c.genericPPtrBindings[i].target == sender)
            c.genericPPtrBindings[i] = GenericBoundCurve();
}

// Adds the listener once per object. A transform bound for position, rotation and scale appears
// three times in the bindings but gets a single listener.
void Listen(Object* object, ObjectEventCallback callback, void* userData)
{
    if (object && !object->HasEventListener(callback, userData))
        object->AddEventListener(callback, userData);
}

// Called once per entry at teardown, so an object that is bound several times is asked again after
// its listener is gone.
void Unlisten(Object* object, ObjectEventCallback callback, void* userData)
{
    if (object)
        object->RemoveEventListener(callback, userData);
}

bool IsRectTransform(const Transform* t)
{
    return t && t->GetClassID() == kClassRectTransform;
}
} // namespace

// The shape with a transform hierarchy. Only human bones and the ancestors of the first one get a
// transform; every other node keeps a null binding and is left to the generic bindings. An avatar
// without human bones therefore binds nothing here.
AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const AvatarConstant& avatar,
                                                   memory::Allocator& allocator)
{
    const std::vector<BoundTransform> walked = GenerateBoundTransforms(root, &avatar, kLookupSkeleton);
    AvatarBindingConstant* c = memory::New<AvatarBindingConstant>(allocator);
    c->rootGameObjectID = root.GetGameObjectPtr() ? root.GetGameObject().GetInstanceID() : 0;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    c->skeletonPose = CreateSkeletonPose(skeleton, allocator);
    const uint32_t nodes = skeleton ? skeleton->m_Count : 0;
    c->skeletonBindingsCount = nodes;
    // The loop over the walk tests these entries for null before it sets them, so it relies on the
    // array starting out as null.
    c->skeletonBindings = memory::NewArray<Transform*>(allocator, nodes);

    std::vector<bool> needed(nodes, false);
    if (avatar.m_HumanSkeletonIndexCount > 0 && skeleton)
    {
        // Climbs from the first human bone to the top of the skeleton. If that bone is node 3 with
        // parent 1, whose parent is 0, nodes 3, 1 and 0 are marked, and the negative parent of
        // node 0 ends the loop.
        for (int32_t n = avatar.m_HumanSkeletonIndexArray[0]; n >= 0 && uint32_t(n) < nodes;
             n = skeleton->m_Node[n].m_ParentId)
            needed[n] = true;
        for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
        {
            const int32_t n = avatar.m_HumanSkeletonIndexArray[i];
            if (n >= 0 && uint32_t(n) < nodes)
                needed[n] = true;
        }
    }
    for (const BoundTransform& b : walked)
    {
        const int32_t n = b.skeletonIndex;
        // When two transforms resolve to the same node, the first one walked keeps it.
        if (n < 0 || uint32_t(n) >= nodes || !needed[n] || c->skeletonBindings[n] != nullptr)
            continue;
        c->skeletonBindings[n] = b.transform;
        // The same bits BindKeptTransforms reports for position and rotation, the two properties
        // written to a human bone.
        c->transformChangedMask |= 3;
        const Vector3f& p = b.transform->GetLocalPosition();
        const Quaternionf& q = b.transform->GetLocalRotation();
        // Seeds the pose with the scene's current local values. Scale is not taken over, and
        // SetHumanTransformPropertyValues does not write it either.
        c->skeletonPose->m_X[n].t = float4(p.x, p.y, p.z, 0);
        c->skeletonPose->m_X[n].q = float4(q.x, q.y, q.z, q.w);
        Listen(b.transform, AvatarBindingDestroyed, c);
    }
    return c;
}

// The shape without a transform hierarchy: skeleton nodes have no transforms of their own, and
// only direct children of the root that map to a node are exposed to be written from the global
// pose.
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const AvatarConstant& avatar,
                                                      memory::Allocator& allocator)
{
    const std::vector<BoundTransform> walked = GenerateBoundTransforms(root, &avatar, kLookupNameID);
    AvatarBindingConstant* c = memory::New<AvatarBindingConstant>(allocator);
    c->rootGameObjectID = root.GetGameObjectPtr() ? root.GetGameObject().GetInstanceID() : 0;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    std::vector<ExposedTransform> exposed;
    for (const BoundTransform& b : walked)
    {
        if (b.transform->GetParent() != &root)
            continue;
        // Both indices start as the transform's own node; only the one used for the pose can be
        // redirected below.
        ExposedTransform e{b.transform, b.skeletonIndex, b.skeletonIndex};
        if (Velto::GameObject* go = b.transform->GetGameObjectPtr())
        {
            if (SkinnedMeshRenderer* skin = go->QueryComponent<SkinnedMeshRenderer>())
            {
                // A skinned mesh follows the root bone of its mesh and not the node that matches
                // its own path. With own node 5 and root bone node 2, skeletonIndex stays 5 and
                // skeletonIndexForPose becomes 2. Without a mesh, with a hash of 0 or with a bone
                // the skeleton lacks, the own node remains.
                const Mesh* mesh = skin->GetMesh();
                const uint32_t rootBone = mesh ? mesh->GetRootBoneNameHash() : 0;
                const int32_t node = rootBone != 0 && skeleton ? SkeletonFindNode(*skeleton, rootBone) : -1;
                if (node != -1)
                    e.skeletonIndexForPose = node;
            }
        }
        // The pose index decides, so a child that matches no node itself is still exposed when its
        // mesh's root bone supplies one.
        if (e.skeletonIndexForPose != -1)
            exposed.push_back(e);
    }
    c->exposedTransformCount = uint32_t(exposed.size());
    c->exposedTransforms = memory::NewArray<ExposedTransform>(allocator, c->exposedTransformCount);
    for (uint32_t i = 0; i < c->exposedTransformCount; ++i)
    {
        c->exposedTransforms[i] = exposed[i];
        Listen(exposed[i].transform, AvatarBindingDestroyed, c);
    }
    return c;
}

// Accepts null. Listeners go first because they hold the constant as user data; transforms
// destroyed earlier were already set to null by AvatarBindingDestroyed and are skipped.
void DestroyAvatarBindingConstant(AvatarBindingConstant* c, memory::Allocator& allocator)
{
    if (c == nullptr)
        return;
    for (uint32_t i = 0; i < c->skeletonBindingsCount; ++i)
        Unlisten(c->skeletonBindings[i], AvatarBindingDestroyed, c);
    for (uint32_t i = 0; i < c->exposedTransformCount; ++i)
        Unlisten(c->exposedTransforms[i].transform, AvatarBindingDestroyed, c);
    allocator.Deallocate(c->skeletonBindings);
    allocator.Deallocate(c->exposedTransforms);
    DestroySkeletonPose(c->skeletonPose, allocator);
    memory::Delete(allocator, c);
}

namespace
{
// What the stages of one generic binding share: the inputs, the walk and the
// per-binding tables each stage fills for the later ones.
struct GenericBindingBuild
{
    const AnimationSetBindings& set;
    Transform& root;
    const AvatarConstant* avatar;
    const ControllerConstant* controller;
    // True without a transform hierarchy. Set bindings then resolve to skeleton nodes, and their
    // transforms stay null.
    bool optimised;
    const std::vector<BoundTransform>& walked;
    const Skeleton* skeleton;
    const SkeletonPose* defaultPose;
    // Per set transform binding: the transform it writes (with a hierarchy),
    // or the skeleton node it names (without).
    std::vector<Transform*> bound = {};
    // Filled in both shapes, with -1 for a binding that has no node. CreateControllerBinding uses
    // it to link nodes to value slots.
    std::vector<int32_t> nodeOf = {};
    // The transform bindings kept, and each one's index among its kind.
    uint32_t kept = 0;
    // The slot within the value array of its kind: position, rotation, position, scale gives 0, 0,
    // 1, 0. It is -1 for an attribute outside 1 to 3.
    std::vector<int32_t> kindIndex = {};
};

// The targets come first: every later stage reads them.
void FindSetTransformTargets(GenericBindingBuild& b)
{
    const uint32_t setTransforms = b.set.transformBindingCount;
    b.bound.assign(setTransforms, nullptr);
    b.nodeOf.assign(setTransforms, -1);
    for (uint32_t i = 0; i < setTransforms; ++i)
    {
        const AnimationSetTransformBinding& tb = b.set.transformBindings[i];
        // Paths are looked up in the skeleton here and not in the walk. Human bones are not
        // filtered out in this shape.
        if (b.optimised)
        {
            b.nodeOf[i] = b.skeleton ? SkeletonFindNode(*b.skeleton, tb.path) : -1;
            continue;
        }
        const BoundTransform* found = FindByPath(b.walked, tb.path);
        // Only the target stays empty. The binding keeps its place in the set, so the slots of the
        // bindings after it do not move.
        if (found == nullptr || IsHumanBone(b.avatar, found->skeletonIndex))
            continue; // the human pose drives that bone
        b.bound[i] = found->transform;
        b.nodeOf[i] = found->skeletonIndex;
    }
}

// The constant bindings to keep: up to the last one that differs from the
// scene (all of them untrimmed).
uint32_t CountKeptTransformBindings(const GenericBindingBuild& b, bool trim)
{
    const AnimationSetBindings& set = b.set;
    if (!trim)
        return set.transformBindingCount;
    // Animated bindings come first in the set and are always kept; the constant ones follow. Only
    // a prefix can be kept: with 5 animated bindings and constants at 5, 6 and 7 of which only 6
    // differs, the result is 7, so 5 stays although it matches the scene and 7 is dropped.
    uint32_t kept = set.animatedTransformCount;
    const float* constant = set.constantValues;
    for (uint32_t i = set.animatedTransformCount; i < set.transformBindingCount; ++i)
    {
        const uint32_t attribute = set.transformBindings[i].attribute;
        const uint32_t n = ConstantCount(attribute);
        float current[4] = {};
        bool have = false;
        // A binding without a target or with an unknown attribute leaves have false: there is
        // nothing to compare, so it does not extend the kept range.
        if (!b.optimised && b.bound[i])
            LocalValue(*b.bound[i], attribute, current), have = attribute >= 1 && attribute <= 3;
        else if (b.optimised && b.nodeOf[i] >= 0 && b.defaultPose && uint32_t(b.nodeOf[i]) < b.defaultPose->m_Count)
            PoseValue(b.defaultPose->m_X[b.nodeOf[i]], attribute, current), have = attribute >= 1 && attribute <= 3;
        if (have && Differs(constant, current, n))
            kept = i + 1;
        // The values are packed with a varying width, so the pointer has to advance for skipped
        // and equal bindings too, or every later comparison would read the wrong floats.
        constant += n;
    }
    return kept;
}

// The kept bindings' per-kind indices, and with a hierarchy the transforms
// they write and what writing them changes.
void BindKeptTransforms(GenericBindingBuild& b, AnimatorGenericBindingConstant& c, memory::Allocator& allocator)
{
    const uint32_t kept = b.kept;
    b.kindIndex.assign(kept, -1);
    // Indexed by attribute, so entry 0 stays unused.
    int32_t counts[4] = {};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t attribute = b.set.transformBindings[i].attribute;
        if (attribute >= 1 && attribute <= 3)
            b.kindIndex[i] = counts[attribute]++;
    }
    // Without a hierarchy there are no transforms to write one by one;
    // SetFlattenedSkeletonTransforms writes the exposed ones. The indices above are still needed
    // for the value layout, so they are filled before this return.
    if (b.optimised)
        return;
    c.transformBindingsCount = kept;
    c.transformBindings = memory::NewArray<BoundTransformBinding>(allocator, kept);
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t attribute = b.set.transformBindings[i].attribute;
        Transform* target = b.bound[i];
        // The attribute is stored even when the target is null, because SetTransformPropertyValues
        // counts slots by it.
        c.transformBindings[i].attribute = int32_t(attribute);
        c.transformBindings[i].transform = target;
        if (target == nullptr)
            continue;
        // The root's slots are remembered so that SetRootTransformValues can read them directly,
        // and so that position and rotation can be left out while root motion moves the root.
        if (target == &b.root)
        {
            if (attribute == 1)
                c.rootPositionIndex = b.kindIndex[i];
            else if (attribute == 2)
                c.rootRotationIndex = b.kindIndex[i];
            else if (attribute == 3)
                c.rootScaleIndex = b.kindIndex[i];
        }
        if (attribute == 1 || attribute == 2)
            c.transformChangedMask |= 3;
        else if (attribute == 3)
            c.transformChangedMask |= 3 | 8;
        // One flag for the whole binding: a single rect transform among the targets makes the
        // generic transform writes of this constant compare first.
        c.compareBeforeSet |= IsRectTransform(target);
    }
}

// The float and object-reference curves, each bound to the property of
// the transform its path names.
void BindGenericCurves(const GenericBindingBuild& b, AnimatorGenericBindingConstant& c, memory::Allocator& allocator)
{
    auto targetOf = [&](uint32_t path) -> Transform* {
        if (!b.optimised)
        {
            const BoundTransform* found = FindByPath(b.walked, path);
            return found ? found->transform : nullptr;
        }
        // A path that names no node of the skeleton binds nothing, rather
        // than the first transform that has no node either.
        const int32_t node = b.skeleton ? SkeletonFindNode(*b.skeleton, path) : -1;
        // Without a hierarchy the path goes through the skeleton to a node and from there to a
        // transform of the walk, so a node without a transform binds nothing.
        const BoundTransform* found = node >= 0 ? FindBySkeletonIndex(b.walked, node) : nullptr;
        return found ? found->transform : nullptr;
    };
    const AnimationSetBindings& set = b.set;
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    c.genericBindingsCount = set.floatBindingCount;
    c.genericBindings = memory::NewArray<GenericBoundCurve>(allocator, set.floatBindingCount);
    // Entry i belongs to float slot i, so a curve that cannot be bound leaves an empty entry and
    // is not left out. After -1 the entry is reset, so nothing from the failed attempt remains in
    // it.
    for (uint32_t i = 0; i < set.floatBindingCount; ++i)
        if (Transform* target = targetOf(set.floatBindings[i].path))
            if (cache.BindCurve(set.floatBindings[i], *target, c.genericBindings[i]) == -1)
                c.genericBindings[i] = GenericBoundCurve();
    c.genericPPtrBindingsCount = set.integerBindingCount;
    c.genericPPtrBindings = memory::NewArray<GenericBoundCurve>(allocator, set.integerBindingCount);
    // Same rule for the object-reference curves, whose entry i belongs to integer slot i.
    for (uint32_t i = 0; i < set.integerBindingCount; ++i)
        if (Transform* target = targetOf(set.integerBindings[i].path))
            if (cache.BindPPtrCurve(set.integerBindings[i], *target, c.genericPPtrBindings[i]) == -1)
                c.genericPPtrBindings[i] = GenericBoundCurve();
}

// Per controller layer: whether its mask lets the root-motion bone through.
void MaskRootMotionLayers(const GenericBindingBuild& b, AnimatorControllerBindingConstant& cb,
                          memory::Allocator& allocator)
{
    const AvatarConstant* avatar = b.avatar;
    const Skeleton* skeleton = b.skeleton;
    cb.layerCount = b.controller ? b.controller->m_LayerCount : 0;
    cb.rootMotionLayerMask = memory::NewArray<uint8_t>(allocator, cb.layerCount);
    const uint32_t rootMotionID =
        avatar && skeleton && avatar->m_RootMotionBoneIndex >= 0 && uint32_t(avatar->m_RootMotionBoneIndex) < skeleton->m_Count
            ? skeleton->m_ID[avatar->m_RootMotionBoneIndex]
            : 0;
    for (uint32_t l = 0; l < cb.layerCount; ++l)
    {
        const LayerConstant* layer = b.controller->m_LayerArray[l].Get();
        const SkeletonMask* mask = layer ? layer->m_SkeletonMask.Get() : nullptr;
        // No mask, or an empty one, lets everything through. A mask with entries passes only if it
        // lists the root-motion bone with a positive weight; a bone it does not list is blocked.
        bool passes = mask == nullptr || mask->m_Count == 0;
        // The test of passes comes first, which also keeps a null mask from being dereferenced.
        for (uint32_t e = 0; !passes && e < mask->m_Count; ++e)
            if (mask->m_Data[e].m_PathHash == rootMotionID)
            {
                passes = mask->m_Data[e].m_Weight > 0;
                break;
            }
        cb.rootMotionLayerMask[l] = passes ? 1 : 0;
    }
}

// The controller's view of the bindings: the value layout of the kept
// bindings, the skeleton nodes' value slots and the root-motion layers.
AnimatorControllerBindingConstant* CreateControllerBinding(const GenericBindingBuild& b, memory::Allocator& allocator)
{
    const AnimationSetBindings& set = b.set;
    const Skeleton* skeleton = b.skeleton;
    AnimatorControllerBindingConstant* cb = memory::New<AnimatorControllerBindingConstant>(allocator);
    cb->avatar = b.avatar;
    cb->controller = b.controller;
    cb->animationSet = set.animationSet;
    const ValueArrayConstant& full = *set.animationSet->m_DynamicFullValuesConstant;
    // The full layout less the trimmed transform bindings: with 10 in the set, 7 kept and 25
    // values in all, 7 + 25 - 10 = 22 remain.
    const uint32_t valueCount = b.kept + full.m_Count - set.transformBindingCount;
    cb->dynamicValuesConstant = CopyValueArrayConstant(full, valueCount, allocator);
    cb->dynamicValuesDefault = CreateValueArray(cb->dynamicValuesConstant, allocator);
    if (skeleton && skeleton->m_Count > 0)
    {
        cb->skeletonNodeCount = skeleton->m_Count;
        cb->skeletonBindings = memory::NewArray<TransformValueBinding>(allocator, skeleton->m_Count);
        for (uint32_t i = 0; i < b.kept; ++i)
        {
            const int32_t node = b.nodeOf[i];
            // Bindings with an unknown attribute must be skipped here, since the selection below
            // treats everything but 1 and 2 as scale. With a hierarchy, human bones drop out as
            // well, because their node was left at -1.
            if (node < 0 || uint32_t(node) >= skeleton->m_Count || b.kindIndex[i] < 0)
                continue;
            TransformValueBinding& tv = cb->skeletonBindings[node];
            const uint32_t attribute = set.transformBindings[i].attribute;
            (attribute == 1 ? tv.m_PositionIndex : attribute == 2 ? tv.m_QuaternionIndex : tv.m_ScaleIndex) =
                uint32_t(b.kindIndex[i]);
        }
    }
    MaskRootMotionLayers(b, *cb, allocator);
    return cb;
}

// The defaults are read from the scene once everything is bound: the kept
// transforms' local values (or the default pose), the bound curves' current
// values and the controller's parameter defaults.
void WriteSceneDefaults(const GenericBindingBuild& b, const AnimatorGenericBindingConstant& c,
                        const AnimatorControllerBindingConstant& cb)
{
    ValueArray& defaults = *cb.dynamicValuesDefault;
    if (!b.optimised)
    {
        for (uint32_t i = 0; i < b.kept; ++i)
        {
            Transform* t = b.bound[i];
            const int32_t k = b.kindIndex[i];
            // An unresolved binding, or one on a human bone, keeps the default that
            // CreateValueArray gave it.
            if (t == nullptr || k < 0)
                continue;
            const Vector3f& p = t->GetLocalPosition();
            const Quaternionf& q = t->GetLocalRotation();
            const Vector3f& s = t->GetLocalScale();
            switch (b.set.transformBindings[i].attribute)
            {
            case 1:
                if (uint32_t(k) < defaults.m_PositionCount)
                    defaults.m_PositionValues[k] = float4(p.x, p.y, p.z, 0);
                break;
            case 2:
                if (uint32_t(k) < defaults.m_QuaternionCount)
                    defaults.m_QuaternionValues[k] = float4(q.x, q.y, q.z, q.w);
                break;
            case 3:
                if (uint32_t(k) < defaults.m_ScaleCount)
                    defaults.m_ScaleValues[k] = float4(s.x, s.y, s.z, 1);
                break;
            }
        }
    }
    else if (b.skeleton && b.defaultPose && cb.skeletonBindings && b.defaultPose->m_Count == b.skeleton->m_Count)
        SkeletonPoseToValueArray(*b.skeleton, *b.defaultPose, cb.skeletonBindings, defaults);
    // Unbound curves are skipped and keep the default they were created with.
    for (uint32_t i = 0; i < c.genericBindingsCount && i < defaults.m_FloatCount; ++i)
        if (c.genericBindings[i].kind != kBoundNone)
            defaults.m_FloatValues[i] = GetBoundCurveFloatValue(c.genericBindings[i]);
    for (uint32_t i = 0; i < c.genericPPtrBindingsCount && i < defaults.m_IntCount; ++i)
        if (c.genericPPtrBindings[i].kind != kBoundNone)
            defaults.m_IntValues[i] = GetBoundCurveIntValue(c.genericPPtrBindings[i]);
    const AnimationSet& animationSet = *b.set.animationSet;
    const ControllerConstant* controller = b.controller;
    const ValueArrayConstant* parameters = controller ? controller->m_Values.Get() : nullptr;
    const ValueArray* parameterDefaults = controller ? controller->m_DefaultValues.Get() : nullptr;
    if (parameters && parameterDefaults)
    {
        // Maps controller parameters to float slots: if parameter 2 has additional index 14 and
        // value index 1, float default 1 is copied to float slot 14. A negative slot means no
        // mapping, and only float parameters are copied. This runs last, so a parameter default
        // replaces a scene value in the same slot.
        for (uint32_t p = 0; p < animationSet.m_AdditionalCount && p < parameters->m_Count; ++p)
        {
            const int32_t slot = animationSet.m_AdditionalIndexArray[p];
            const ValueConstant& value = parameters->m_ValueArray[p];
            if (slot < 0 || value.m_Type != kFloatType || uint32_t(slot) >= defaults.m_FloatCount ||
                value.m_Index >= parameterDefaults->m_FloatCount)
                continue;
            defaults.m_FloatValues[slot] = parameterDefaults->m_FloatValues[value.m_Index];
        }
    }
}

// Both shapes: the walk, the transform bindings (with a hierarchy), the
// bound curves, the controller binding constant and the defaults.
AnimatorGenericBindingConstant* CreateGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                      const AvatarConstant* avatar,
                                                      const ControllerConstant* controller, bool trim, bool optimised,
                                                      memory::Allocator& allocator)
{
    // The build record keeps a reference to this list, so the list has to live until the last
    // stage is done.
    const std::vector<BoundTransform> walked =
        GenerateBoundTransforms(root, avatar, optimised ? kLookupNameID : kLookupSkeleton);
    GenericBindingBuild b{set,
                          root,
                          avatar,
                          controller,
                          optimised,
                          walked,
                          avatar ? avatar->m_AvatarSkeleton.Get() : nullptr,
                          avatar ? avatar->m_DefaultPose.Get() : nullptr};
    AnimatorGenericBindingConstant* c = memory::New<AnimatorGenericBindingConstant>(allocator);
    // The stages depend on this order: trimming compares against the targets, and the per-kind
    // indices and the value layout both need the kept count.
    FindSetTransformTargets(b);
    b.kept = CountKeptTransformBindings(b, trim);
    // Holds only when trimming removed every constant binding. With 5 animated bindings and 7 kept
    // it is false, because two constant ones still have to be written.
    c->allowConstantClipSamplingOptimization = trim && b.kept == set.animatedTransformCount;
    // Set before BindKeptTransforms, which only ever adds to the flag.
    c->compareBeforeSet = IsRectTransform(&root);
    BindKeptTransforms(b, *c, allocator);
    BindGenericCurves(b, *c, allocator);
    AnimatorControllerBindingConstant* cb = CreateControllerBinding(b, allocator);
    c->controllerBindingConstant = cb;

    // All three lists share one callback and one user data, so an object that occurs in more than
    // one of them still gets a single listener.
    for (uint32_t i = 0; i < c->transformBindingsCount; ++i)
        Listen(c->transformBindings[i].transform, GenericBindingDestroyed, c);
    for (uint32_t i = 0; i < c->genericBindingsCount; ++i)
        Listen(c->genericBindings[i].target, GenericBindingDestroyed, c);
    for (uint32_t i = 0; i < c->genericPPtrBindingsCount; ++i)
        Listen(c->genericPPtrBindings[i].target, GenericBindingDestroyed, c);

    WriteSceneDefaults(b, *c, *cb);
    return c;
}
} // namespace

AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const AvatarConstant* avatar,
                                                              const ControllerConstant* controller, bool trim,
                                                              memory::Allocator& allocator)
{
    return CreateGenericBindings(set, root, avatar, controller, trim, false, allocator);
}

// Adds to the shared build a flag per exposed transform that tells whether its scale has to be
// written. The avatar binding must be the one later passed to SetFlattenedSkeletonTransforms,
// because the flags are matched to its exposed transforms by index.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const AvatarConstant& avatar,
                                                                 const ControllerConstant* controller,
                                                                 const AvatarBindingConstant& avatarBinding, bool trim,
                                                                 memory::Allocator& allocator)
{
    AnimatorGenericBindingConstant* c = CreateGenericBindings(set, root, &avatar, controller, trim, true, allocator);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t nodes = skeleton ? skeleton->m_Count : 0;
    std::vector<uint8_t> marked(nodes, 0);
    // Goes over the whole set and not just the kept bindings, so a trimmed scale binding marks its
    // node too.
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        if (set.transformBindings[i].attribute != 3 || skeleton == nullptr)
            continue;
        const int32_t node = SkeletonFindNode(*skeleton, set.transformBindings[i].path);
        if (node >= 0)
            marked[node] = 1;
    }
    // Passes the marks down in one sweep, which relies on parents having lower indices than their
    // children. If node 1 is scaled, its child 2 becomes marked; a human bone 3 below 2 is
    // cleared, and node 4 below 3 is then marked only if a binding scales it directly.
    for (uint32_t n = 1; n < nodes; ++n)
    {
        if (IsHumanBone(&avatar, int32_t(n)))
            marked[n] = 0;
        else
        {
            const int32_t parent = skeleton->m_Node[n].m_ParentId;
            if (parent >= 0 && uint32_t(parent) < nodes && marked[parent])
                marked[n] = 1;
        }
    }
    c->scaleEnableCount = avatarBinding.exposedTransformCount;
    c->scaleEnable = memory::NewArray<uint8_t>(allocator, c->scaleEnableCount);
    for (uint32_t i = 0; i < c->scaleEnableCount; ++i)
    {
        // The flag comes from the node that supplies the pose, so a redirected skinned mesh uses
        // the mark of its mesh's root bone.
        const int32_t node = avatarBinding.exposedTransforms[i].skeletonIndexForPose;
        c->scaleEnable[i] = node >= 0 && uint32_t(node) < nodes ? marked[node] : 0;
    }
    return c;
}

// Accepts null. Listeners are removed first, while the entries still name their objects and the
// constant they point to still exists.
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* c, memory::Allocator& allocator)
{
    if (c == nullptr)
        return;
    for (uint32_t i = 0; i < c->transformBindingsCount; ++i)
        Unlisten(c->transformBindings[i].transform, GenericBindingDestroyed, c);
    for (uint32_t i = 0; i < c->genericBindingsCount; ++i)
        Unlisten(c->genericBindings[i].target, GenericBindingDestroyed, c);
    for (uint32_t i = 0; i < c->genericPPtrBindingsCount; ++i)
        Unlisten(c->genericPPtrBindings[i].target, GenericBindingDestroyed, c);
    // Frees the value layout, defaults, node slots and layer mask. The avatar, controller and
    // animation set it refers to are borrowed and stay alive.
    if (AnimatorControllerBindingConstant* cb = c->controllerBindingConstant)
    {
        DestroyValueArray(cb->dynamicValuesDefault, allocator);
        DestroyValueArrayConstant(cb->dynamicValuesConstant, allocator);
        allocator.Deallocate(cb->skeletonBindings);
        allocator.Deallocate(cb->rootMotionLayerMask);
        memory::Delete(allocator, cb);
    }
    allocator.Deallocate(c->transformBindings);
    allocator.Deallocate(c->genericBindings);
    allocator.Deallocate(c->genericPPtrBindings);
    allocator.Deallocate(c->scaleEnable);
    memory::Delete(allocator, c);
}

namespace
{
void WritePosition(Transform& t, const float4& v, bool compare)
{
    const Vector3f p(v.x, v.y, v.z);
    compare ? t.SetLocalPositionDeferred(p) : t.StoreLocalPositionDeferred(p);
}
void WriteRotation(Transform& t, const float4& v, bool compare)
{
    // Evaluated rotations are not assumed to have unit length; a zero one is written as the
    // identity.
    const float4 n = Normalized(v);
    const Quaternionf q(n.x, n.y, n.z, n.w);
    compare ? t.SetLocalRotationDeferred(q) : t.StoreLocalRotationDeferred(q);
}
void WriteScale(Transform& t, const float4& v, bool compare)
{
    const Vector3f s(v.x, v.y, v.z);
    compare ? t.SetLocalScaleDeferred(s) : t.StoreLocalScaleDeferred(s);
}
} // namespace

// Writes the evaluated values to the bound transforms. Passing the root as excluded leaves it to
// SetRootTransformValues. The writes are deferred, and this function does not send them.
void SetTransformPropertyValues(const AnimatorGenericBindingConstant& c, const ValueArray& values,
                                const Transform* excluded)
{
    uint32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; i < c.transformBindingsCount; ++i)
    {
        const BoundTransformBinding& b = c.transformBindings[i];
        // Repeats the per-kind count of BindKeptTransforms and must run before the skip below. If
        // the first of two position bindings lost its transform, the second still reads position
        // slot 1 and not slot 0.
        const uint32_t index = b.attribute == 1 ? positions++ : b.attribute == 2 ? rotations++ : b.attribute == 3 ? scales++ : 0;
        if (b.transform == nullptr || b.transform == excluded)
            continue;
        if (b.attribute == 1 && index < values.m_PositionCount)
            WritePosition(*b.transform, values.m_PositionValues[index], c.compareBeforeSet);
        else if (b.attribute == 2 && index < values.m_QuaternionCount)
            WriteRotation(*b.transform, values.m_QuaternionValues[index], c.compareBeforeSet);
        else if (b.attribute == 3 && index < values.m_ScaleCount)
            WriteScale(*b.transform, values.m_ScaleValues[index], c.compareBeforeSet);
    }
}

// Mirrors what SetRootTransformValues would write: with root motion applied only the scale counts,
// otherwise any of the three kinds does.
bool HasRootTransformValues(const AnimatorGenericBindingConstant& c, bool applyRootMotion)
{
    if (applyRootMotion || (c.rootPositionIndex == -1 && c.rootRotationIndex == -1))
        return c.rootScaleIndex != -1;
    return true;
}

void SetRootTransformValues(const AnimatorGenericBindingConstant& c, const ValueArray& values, Transform& root,
                            bool applyRootMotion)
{
    // While root motion is applied it decides where the root goes, so the clip's own position and
    // rotation are not written. Scale is written either way.
    if (!applyRootMotion)
    {
        if (c.rootPositionIndex >= 0 && uint32_t(c.rootPositionIndex) < values.m_PositionCount)
            WritePosition(root, values.m_PositionValues[c.rootPositionIndex], c.compareBeforeSet);
        if (c.rootRotationIndex >= 0 && uint32_t(c.rootRotationIndex) < values.m_QuaternionCount)
            WriteRotation(root, values.m_QuaternionValues[c.rootRotationIndex], c.compareBeforeSet);
    }
    if (c.rootScaleIndex >= 0 && uint32_t(c.rootScaleIndex) < values.m_ScaleCount)
        WriteScale(root, values.m_ScaleValues[c.rootScaleIndex], c.compareBeforeSet);
    root.SendPendingChanges();
}

void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& c, const ValueArray& values)
{
    // The object whose values are being written. PostLoad waits until the target changes, so it
    // runs once per run of neighbouring curves: targets A, A, B, A give three calls, for A, B and
    // A.
    Object* pending = nullptr;
    for (uint32_t i = 0; i < c.genericBindingsCount && i < values.m_FloatCount; ++i)
    {
        const GenericBoundCurve& bound = c.genericBindings[i];
        if (bound.kind == kBoundNone)
            continue;
        // When the setter returns false the target is not made pending, so this curve alone causes
        // no PostLoad.
        if (!SetBoundCurveFloatValue(bound, values.m_FloatValues[i]))
            continue;
        // The curve was written through the bound property and not through a transform setter.
        // Storing the position the rect transform already has adds a deferred transform write for
        // it.
        if (bound.target && bound.target->IsDerivedFromClassID(kClassRectTransform))
            static_cast<Transform*>(bound.target)->StoreLocalPositionDeferred(
                static_cast<Transform*>(bound.target)->GetLocalPosition());
        if (pending && pending != bound.target)
            pending->PostLoad(kAnimationPostLoadMode);
        pending = bound.target;
    }
    // The last target has no successor to trigger its PostLoad, so it is handled after the loop.
    if (pending)
        pending->PostLoad(kAnimationPostLoadMode);
}

// Same scheme as the float setter, with object references read from the integer slots and PostLoad
// called once per run of equal targets.
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& c, const ValueArray& values)
{
    Object* pending = nullptr;
    for (uint32_t i = 0; i < c.genericPPtrBindingsCount && i < values.m_IntCount; ++i)
    {
        const GenericBoundCurve& bound = c.genericPPtrBindings[i];
        if (bound.kind == kBoundNone)
            continue;
        if (!SetBoundCurveIntValue(bound, values.m_IntValues[i]))
            continue;
        if (pending && pending != bound.target)
            pending->PostLoad(kAnimationPostLoadMode);
        pending = bound.target;
    }
    if (pending)
        pending->PostLoad(kAnimationPostLoadMode);
}

// Writes the human pose to the bones bound by CreateAvatarBindingConstant. The pose has to be in
// local space, as the values go straight into the local properties. firstNode lets the caller
// leave out the leading nodes. Writes are deferred and made without comparing.
void SetHumanTransformPropertyValues(const AvatarBindingConstant& binding, const SkeletonPose& pose, uint32_t firstNode)
{
    for (uint32_t n = firstNode; n < binding.skeletonBindingsCount && n < pose.m_Count; ++n)
    {
        Transform* t = binding.skeletonBindings[n];
        if (t == nullptr)
            continue;
        WritePosition(*t, pose.m_X[n].t, false);
        WriteRotation(*t, pose.m_X[n].q, false);
    }
}

// Places the exposed transforms from a pose that must already be global. Entries whose transform
// was destroyed, or whose node lies outside the pose, are skipped.
void SetFlattenedSkeletonTransforms(const AvatarBindingConstant& binding, const AnimatorGenericBindingConstant& c,
                                    const SkeletonPose& globalPose)
{
    for (uint32_t i = 0; i < binding.exposedTransformCount; ++i)
    {
        const ExposedTransform& e = binding.exposedTransforms[i];
        if (e.transform == nullptr || e.skeletonIndexForPose < 0 || uint32_t(e.skeletonIndexForPose) >= globalPose.m_Count)
            continue;
        const xform& x = globalPose.m_X[e.skeletonIndexForPose];
        const float4 q = Normalized(x.q);
        e.transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w));
        if (i < c.scaleEnableCount && c.scaleEnable[i])
        {
            // The pose's scale is global while the transform's is local, so the parent's scale is
            // divided out: a pose scale of 2 under a root scaled by 2 is written as 1. The parent
            // here is the root, since only its direct children are exposed.
            const Transform* root = e.transform->GetParent();
            const Vector3f rs = root ? root->GetLocalScale() : Vector3f(1, 1, 1);
            e.transform->SetLocalScale(Vector3f(x.s.x / rs.x, x.s.y / rs.y, x.s.z / rs.z));
        }
    }
}

// Call it once after a batch of deferred writes, not after each transform; SetRootTransformValues
// already does the same at its end.
void SendTransformChanges(Transform& root)
{
    root.SendPendingChanges();
}
