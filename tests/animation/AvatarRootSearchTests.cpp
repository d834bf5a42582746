// Finding where an avatar's skeleton sits below an animator: path hashes,
// matching down the skeleton, matching children by name, and the scored
// search with its order rules.
#include "Runtime/animation/AvatarRootSearch.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/AnimationBuilders.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using databuild::AnimationNameID;

namespace
{
// Builds a hierarchy of game objects for one test. The destructor destroys only the first object
// added, so that one must be the root the others hang below, and at least one must have been
// added.
struct Tree
{
    std::vector<Velto::GameObject*> objects;
    Tree() { objects_test::EnsureObjectModel(); }
    ~Tree() { objects_test::DestroyNow(objects.front()); }
    Transform& Add(const char* name, Transform* parent)
    {
        Velto::GameObject& go = objects_test::NewGameObject(name);
        if (parent != nullptr)
            go.GetTransform().SetParent(parent, 0);
        objects.push_back(&go);
        return go.GetTransform();
    }
};

// A skeleton whose node identifiers are the paths below its root.
struct PathSkeleton
{
    // The skeleton is both built and destroyed with this allocator. The destructor's body runs
    // before the members go, so the allocator is still there when it is needed.
    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    kinetra::Skeleton* skeleton = nullptr;
    // Entry i is the hash of node i's own name, while the node's identifier in the skeleton stands
    // for its whole path.
    std::vector<uint32_t> names;
    explicit PathSkeleton(const std::vector<databuild::BoneDescription>& bones)
    {
        skeleton = databuild::BuildSkeleton(bones, allocator);
        // The root's own path is empty and hashes to 0, whatever name the description gives it.
        // The count is checked because one test builds a skeleton with no nodes.
        if (skeleton->m_Count > 0)
            skeleton->m_ID[0] = 0;
        for (const auto& b : bones)
        {
            // For "Hips/Spine/Head" the last slash is at 10, so "Head" is hashed; "Root" has no
            // slash and is hashed whole.
            const size_t slash = b.name.rfind('/');
            names.push_back(AnimationNameID(slash == std::string::npos ? b.name : b.name.substr(slash + 1)));
        }
    }
    ~PathSkeleton() { kinetra::DestroySkeleton(skeleton, allocator); }
};

// Six nodes, each with its parent's index; the root has none. Five lie below the root, which is
// the best score a full match can reach.
const std::vector<databuild::BoneDescription> kBody = {
    {"Root"}, {"Hips", 0}, {"Hips/Spine", 1}, {"Hips/Spine/Head", 2}, {"Hips/LegL", 1}, {"Hips/LegR", 1},
};

// Hips with its subtree below parent, children in the order given.
void AddBody(Tree& t, Transform& parent, bool reversed = false)
{
    Transform& hips = t.Add("Hips", &parent);
    // Reversed, the children of Hips come as LegR, LegL, Spine, while the skeleton lists Spine,
    // LegL, LegR. Matching by position would fail here.
    if (reversed)
    {
        t.Add("LegR", &hips);
        t.Add("LegL", &hips);
    }
    Transform& spine = t.Add("Spine", &hips);
    t.Add("Head", &spine);
    if (!reversed)
    {
        t.Add("LegL", &hips);
        t.Add("LegR", &hips);
    }
}
} // namespace

TEST(AvatarRootSearch, PathHashesAreTheCrcOfTheSlashJoinedNames)
{
    // The running value is kept uninverted, so it can be extended name by name; inverting it gives
    // the finished hash.
    const uint32_t empty = 0xFFFFFFFFu;
    EXPECT_EQ(~AppendPathHash(empty, "abc"), 891568578u);
    const uint32_t hips = AppendPathHash(empty, "Hips");
    EXPECT_EQ(~hips, AnimationNameID("Hips"));
    // The slash is added between names but not before the first, which is why "Hips" alone matched
    // its plain hash above.
    EXPECT_EQ(~AppendPathHash(AppendPathHash(hips, "Spine"), "Head"), AnimationNameID("Hips/Spine/Head"));
    EXPECT_EQ(~empty, 0u) << "the root's own path";
}

TEST(AvatarRootSearch, TheSkeletonIsFoundBelowTheAnimatorWhereverItsChildrenSit)
{
    PathSkeleton body(kBody);
    for (bool reversed : {false, true})
    {
        Tree t;
        Transform& player = t.Add("Player", nullptr);
        Transform& model = t.Add("Model", &player);
        Transform& armature = t.Add("Armature", &model);
        AddBody(t, armature, reversed);
        // The root node is the starting point and is not counted, so six nodes give 5.
        EXPECT_EQ(CountSkeletonMatches(armature, *body.skeleton, 0, 0xFFFFFFFFu), 5) << reversed;
        // The search starts two levels above the match, and Model in between must not be chosen.
        EXPECT_EQ(FindAvatarRoot(*body.skeleton, body.names.data(), body.names.size(), player, true), &armature)
            << reversed;
    }
}

TEST(AvatarRootSearch, ScoresDecideAndTheEarlierCandidateWinsATie)
{
    PathSkeleton body(kBody);
    Tree t;
    Transform& player = t.Add("Player", nullptr);
    Transform& partial = t.Add("Partial", &player);
    // Partial comes first but scores 1 against 5, so order cannot save it. First and Second both
    // score 5, and there the order decides.
    t.Add("Hips", &partial); // one node only
    Transform& first = t.Add("First", &player);
    AddBody(t, first);
    Transform& second = t.Add("Second", &player);
    AddBody(t, second);
    EXPECT_EQ(FindAvatarRoot(*body.skeleton, body.names.data(), body.names.size(), player, true), &first);
    // A search root that is itself the skeleton's root.
    EXPECT_EQ(FindAvatarRoot(*body.skeleton, body.names.data(), body.names.size(), second, true), &second);
}

TEST(AvatarRootSearch, NothingToMatchFindsNothing)
{
    Tree t;
    Transform& player = t.Add("Player", nullptr);
    AddBody(t, t.Add("Armature", &player));
    PathSkeleton other({{"Root"}, {"Pelvis", 0}, {"Pelvis/Tail", 1}});
    PathSkeleton none({});
    // A node that names itself as its parent is never its own child.
    PathSkeleton looped(kBody);
    // Every other node hangs below Hips. Once Hips no longer names the root as its parent, the
    // root has no children left to match and the score stays at nothing.
    looped.skeleton->m_Node[1].m_ParentId = 1;
    struct Case
    {
        const char* what;
        // Held by reference because PathSkeleton destroys its skeleton, and a copy would destroy
        // the same one again.
        PathSkeleton& skeleton;
        bool hierarchy;
        const Transform* expected;
    } cases[] = {
        {"other names", other, true, nullptr},
        {"other names by name", other, false, nullptr},
        {"no nodes", none, true, nullptr},
        {"no nodes by name", none, false, nullptr},
        {"a node that is its own parent", looped, true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            FindAvatarRoot(*c.skeleton.skeleton, c.skeleton.names.data(), c.skeleton.names.size(), player, c.hierarchy),
            c.expected)
            << c.what;
    // Missing name hashes compare as none.
    PathSkeleton body(kBody);
    // Armature does have a child called Hips, so it is the absence of hashes, not of a matching
    // name, that gives null here.
    EXPECT_EQ(FindAvatarRoot(*body.skeleton, nullptr, 0, player, false), nullptr);
}

TEST(AvatarRootSearch, WithoutAHierarchyDirectChildrenAreMatchedByName)
{
    Tree t;
    Transform& player = t.Add("Player", nullptr);
    Transform& a = t.Add("A", &player);
    t.Add("Hips", &a);
    Transform& b = t.Add("B", &player);
    t.Add("Hips", &b);
    t.Add("Spine", &b);
    const uint32_t hips = AnimationNameID("Hips"), spine = AnimationNameID("Spine");
    // Hips stands twice on purpose. For B the two Hips entries and Spine make 3; for A the two
    // Hips entries make 2; Tail matches nothing.
    const std::vector<uint32_t> twice = {hips, hips, spine, AnimationNameID("Tail")};
    EXPECT_EQ(CountChildNameMatches(b, twice.size(), twice.data()), 3) << "a name counts once per equal hash";
    EXPECT_EQ(CountChildNameMatches(a, twice.size(), twice.data()), 2);
    // The skeleton's node count limits the hashes compared.
    PathSkeleton four({{"Root"}, {"Hips", 0}, {"Spine", 0}, {"Tail", 0}});
    EXPECT_EQ(FindAvatarRoot(*four.skeleton, twice.data(), twice.size(), player, false), &b);
    // Two nodes admit only the two Hips entries, so A and B both score 2.
    PathSkeleton two({{"Root"}, {"Hips", 0}});
    EXPECT_EQ(FindAvatarRoot(*two.skeleton, twice.data(), twice.size(), player, false), &a)
        << "with two hashes B scores no more than A, and A comes first";
}
