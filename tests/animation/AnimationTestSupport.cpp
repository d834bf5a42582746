/*
 * Serialises objects to memory and reads them back in four ways, and plays clip blobs onto
 * transform hierarchies for tests. WriteObject produces the bytes and ObjectTree their
 * description; RoundTrip combines them with the reader the kind asks for. ClipPlayer resolves the
 * generic bindings once in its constructor, giving each the index of its first curve, and Sample
 * then evaluates the clip and writes the values through those channels. Paths are matched by CRC,
 * with 0 standing for the root.
 */
#include "tests/animation/AnimationTestSupport.h"

#include "Runtime/animation/kinetra/ClipSampling.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/CRC32.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

#include <cmath>
#include <cstring>
#include <string>

namespace animation_test
{
const char* ReadKindName(ReadKind kind)
{
    switch (kind)
    {
    case ReadKind::kBinary: return "binary";
    case ReadKind::kSwapped: return "swapped";
    case ReadKind::kTypeChecked: return "type-checked";
    case ReadKind::kTypeCheckedSwapped: return "type-checked swapped";
    }
    return "";
}

bool IsSwapped(ReadKind kind)
{
    return kind == ReadKind::kSwapped || kind == ReadKind::kTypeCheckedSwapped;
}

dynamic_array<uint8_t> WriteObject(Object& object, TransferFlags flags, bool swap)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(flags, &sink);
    w.SetSwapOutput(swap);
    object.TransferBinaryWrite(w);
    w.CompleteWriting();
    return data;
}

TypeTree ObjectTree(Object& object, TransferFlags flags)
{
    TypeTree tree;
    TypeTreeBuildTransfer t(tree, flags);
    object.TransferTypeTreeBuild(t);
    return tree;
}

// The tree describes the stored bytes, not the object, so data in another layout can be read as
// long as its own tree comes with it.
void ReadTypeChecked(Object& object, const dynamic_array<uint8_t>& data, const TypeTree& tree, bool swapped)
{
    MemoryCacheReader source(data);
    TypeCheckedReadTransfer r(swapped ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
    r.SetupRead(&source, 0, data.size(), tree);
    object.TransferTypeCheckedRead(r);
    r.End();
}

void RoundTrip(Object& from, Object& to, ReadKind kind)
{
    const dynamic_array<uint8_t> data = WriteObject(from, 0, IsSwapped(kind));
    MemoryCacheReader source(data);
    switch (kind)
    {
    case ReadKind::kBinary:
    {
        BinaryReadTransfer r(0, kMemTempAlloc);
        r.GetReader().Init(&source, 0, data.size());
        to.TransferBinaryRead(r);
        r.GetReader().End();
        break;
    }
    case ReadKind::kSwapped:
    {
        SwappedReadTransfer r(kSwapEndianess, kMemTempAlloc);
        r.GetReader().Init(&source, 0, data.size());
        to.TransferSwappedRead(r);
        r.GetReader().End();
        break;
    }
    case ReadKind::kTypeChecked: ReadTypeChecked(to, data, ObjectTree(from)); break;
    case ReadKind::kTypeCheckedSwapped: ReadTypeChecked(to, data, ObjectTree(from), true); break;
    }
}

// Walks one name per level: "a.b" looks for a below the root and then b below a. An empty path
// gives the root, and among equal names the first child is taken.
TypeTreeIterator FindNode(const TypeTree& tree, const char* dottedPath)
{
    TypeTreeIterator node = tree.Root();
    std::string rest = dottedPath;
    while (!rest.empty())
    {
        const size_t dot = rest.find('.');
        const std::string name = rest.substr(0, dot);
        rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        TypeTreeIterator child = node.Children();
        while (child && name != child.Name())
            child = child.Next();
        if (!child)
            return TypeTreeIterator();
        node = child;
    }
    return node;
}

namespace
{
// Depth-first search that carries the unfinished CRC of the path down the tree, so no path strings
// are built. Because a child is tested before its own children and its later siblings, the first
// match in walk order wins when names repeat.
Transform* FindBelow(Transform& t, uint32_t state, bool isRoot, uint32_t pathHash)
{
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        const char* name = child.GetGameObject().GetName();
        // Names directly below the root start a new CRC without a slash, so Hand under Arm is
        // hashed as Arm/Hand.
        uint32_t s = isRoot ? CRC32Begin() : CRC32Update(state, "/", 1);
        s = CRC32Update(s, name, std::strlen(name));
        if (CRC32Finalize(s) == pathHash)
            return &child;
        if (Transform* found = FindBelow(child, s, false, pathHash))
            return found;
    }
    return nullptr;
}
} // namespace

Transform* FindByPathHash(Transform& root, uint32_t pathHash)
{
    return pathHash == 0 ? &root : FindBelow(root, CRC32Begin(), true, pathHash);
}

// Cache and values live in the arena and go with it. The clip pointer leads into the asset's blob,
// so the asset must outlive the player.
struct ClipPlayer::State
{
    kinetra::memory::ChainedAllocator arena{4096};
    kinetra::StreamedClipCache* cache = nullptr;
    kinetra::ClipValues* values = nullptr;
    const kinetra::Clip* clip = nullptr;
};

ClipPlayer::ClipPlayer(AnimationClip& clip, Transform& root) : m_Clip(clip), m_State(new State)
{
    const kinetra::ClipMuscleConstant* blob = clip.GetRuntimeAsset();
    // A clip without a blob leaves the player without channels: the bound count stays 0 and Sample
    // returns at once.
    m_State->clip = blob ? blob->m_Clip.Get() : nullptr;
    if (m_State->clip == nullptr)
        return;
    m_State->cache =
        kinetra::CreateStreamedClipCache(*m_State->clip, kinetra::ClipCurveCount(*m_State->clip), m_State->arena);
    m_State->values = kinetra::CreateClipValues(*m_State->clip, m_State->arena);
    // Advances past unbound bindings too, since their values still take up room in the sampled
    // row. A position, a rotation and a float start at 0, 3 and 7.
    uint32_t curve = 0;
    for (const GenericBinding& b : clip.GetBindingConstant().genericBindings)
    {
        Channel channel{curve, nullptr, 0, GenericBoundCurve()};
        Transform* target = FindByPathHash(root, b.path);
        if (b.classID == kClassTransform && b.attribute >= 1 && b.attribute <= 3)
        {
            channel.transform = target;
            channel.attribute = int(b.attribute);
            curve += b.attribute == 2 ? 4 : 3;
            m_Bound += target != nullptr;
        }
        else
        {
            if (target != nullptr &&
                GetGenericAnimationBindingCache().BindCurve(b, *target, channel.curve) != -1 &&
                channel.curve.kind != kBoundNone)
                ++m_Bound;
            curve += 1;
        }
        m_Channels.push_back(channel);
    }
}

ClipPlayer::~ClipPlayer()
{
    delete m_State;
}

void ClipPlayer::Sample(float time)
{
    if (m_State->clip == nullptr)
        return;
    kinetra::SampleClip(*m_State->clip, time, *m_State->cache, *m_State->values);
    const float* v = m_State->values->m_Values.Get();
    const uint32_t n = m_State->values->m_Count;
    for (const Channel& c : m_Channels)
    {
        const uint32_t width = c.transform ? (c.attribute == 2 ? 4 : 3) : 1;
        // Skips a channel whose values would run past the sampled row, as when a blob holds fewer
        // constants than its bindings need.
        if (c.firstCurve + width > n)
            continue;
        const float* x = v + c.firstCurve;
        if (c.transform == nullptr)
        {
            SetBoundCurveFloatValue(c.curve, x[0]);
            continue;
        }
        switch (c.attribute)
        {
        case 1: c.transform->SetLocalPosition(Vector3f(x[0], x[1], x[2])); break;
        case 2:
        {
            // Components are interpolated one by one, so the result need not have unit length and
            // is normalised here.
            const float length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3]);
            c.transform->SetLocalRotation(Quaternionf(x[0] / length, x[1] / length, x[2] / length, x[3] / length));
            break;
        }
        case 3: c.transform->SetLocalScale(Vector3f(x[0], x[1], x[2])); break;
        }
    }
}
} // namespace animation_test
