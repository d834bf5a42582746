#pragma once
// Shared helpers of the animation asset tests: an object's stored form in
// each transfer kind, old stored layouts read into an object, the walk that
// plays a clip's blob onto a hierarchy through its generic bindings, and an
// allocation count over a scope.
#include "Runtime/Mono/AnimationBindingRegistry.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"

#include <vector>

namespace animation_test
{
enum class ReadKind
{
    kBinary,
    kSwapped,
    kTypeChecked,
    kTypeCheckedSwapped,
};
constexpr ReadKind kAllReadKinds[] = {ReadKind::kBinary, ReadKind::kSwapped, ReadKind::kTypeChecked,
                                      ReadKind::kTypeCheckedSwapped};
const char* ReadKindName(ReadKind kind);
bool IsSwapped(ReadKind kind);

dynamic_array<uint8_t> WriteObject(Object& object, TransferFlags flags = 0, bool swap = false);
TypeTree ObjectTree(Object& object, TransferFlags flags = 0);
// Writes from (in the byte order the kind reads) and reads into to.
void RoundTrip(Object& from, Object& to, ReadKind kind);
void ReadTypeChecked(Object& object, const dynamic_array<uint8_t>& data, const TypeTree& tree, bool swapped = false);

// A stored layout of another version: Layout lists the fields with its own
// root version; the object reads the data through its type-checked read.
template <class Layout>
struct LayoutRoot
{
    Layout& layout;
    ClassID classID;
    ClassID GetClassID() const { return classID; }
    template <class TF> void Transfer(TF& t) { layout.Transfer(t); }
};

template <class Layout>
void ReadLayout(Object& object, Layout& layout)
{
    LayoutRoot<Layout> root{layout, object.GetClassID()};
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(root);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer write(0, &sink);
    write.TransferRoot(root);
    write.CompleteWriting();
    ReadTypeChecked(object, data, tree);
}

// The node at a dotted path of names below the root, null when absent.
TypeTreeIterator FindNode(const TypeTree& tree, const char* dottedPath);

// A clip's blob played onto a hierarchy: every generic binding bound below
// root (transform channels by path, the rest through the binding cache),
// written from the values sampled at a time.
class ClipPlayer
{
public:
    ClipPlayer(AnimationClip& clip, Transform& root);
    ~ClipPlayer();
    void Sample(float time);
    // Bindings that found their target.
    int BoundCount() const { return m_Bound; }

private:
    struct Channel
    {
        uint32_t firstCurve;
        Transform* transform; // transform channels
        int attribute;
        GenericBoundCurve curve; // the others
    };
    AnimationClip& m_Clip;
    std::vector<Channel> m_Channels;
    struct State;
    State* m_State;
    int m_Bound = 0;
};

// The transform at a '/'-joined path below root (null when none).
Transform* FindByPathHash(Transform& root, uint32_t pathHash);

// Puts back, when it goes, the binding a kind had when it was made: a test
// that registers its own leaves the started engine's for the tests after it.
class AnimationBindingRestore
{
public:
    explicit AnimationBindingRestore(int kind)
        : m_Kind(kind), m_Binding(GetIAnimationBinding(kind)), m_ClassID(GetIAnimationBindingClassID(kind))
    {
    }
    ~AnimationBindingRestore()
    {
        if (m_Binding != nullptr)
            RegisterIAnimationBinding(m_ClassID, m_Kind, m_Binding);
        else
            UnregisterIAnimationBinding(m_Kind);
    }
    AnimationBindingRestore(const AnimationBindingRestore&) = delete;
    AnimationBindingRestore& operator=(const AnimationBindingRestore&) = delete;

private:
    int m_Kind;
    IAnimationBinding* m_Binding;
    ClassID m_ClassID;
};
} // namespace animation_test
