/*
 * Scores the transforms of a hierarchy against a skeleton and picks the best one. FindAvatarRoot
 * flattens the hierarchy into a list, then rates each candidate either by walking skeleton and
 * transforms down together with path hashes, or by comparing only its direct children's name
 * hashes. Path hashes are passed down as unfinalized CRC registers, so a child's hash extends its
 * parent's instead of starting over.
 */
#include "Runtime/animation/AvatarRootSearch.h"

#include "Runtime/animation/kinetra/Skeleton.h"
#include "core/utility/CRC32.h"
#include "Runtime/objects/Transform.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t NameHash(Transform& transform)
{
    const char* name = transform.GetName();
    return CRC32Finalize(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}
} // namespace

uint32_t AppendPathHash(uint32_t parentRegister, const char* name)
{
    uint32_t r = parentRegister;
    // The untouched start register means an empty path: "Hips" under the root hashes as "Hips",
    // its child "Spine" as "Hips/Spine".
    if (r != CRC32Begin())
        r = CRC32Update(r, "/", 1);
    return CRC32Update(r, name, std::strlen(name));
}

Transform* FindChildByPathHash(Transform& transform, uint32_t parentRegister, uint32_t target, size_t start,
                               uint32_t& out)
{
    const size_t n = transform.GetChildrenCount();
    for (size_t i = 0; i < n; ++i)
    {
        // With three children and start 2 the order is 2, 0, 1. Without children the loop never
        // runs, so n is not zero in the modulo.
        Transform& child = transform.GetChild((start + i) % n);
        const uint32_t r = AppendPathHash(parentRegister, child.GetName());
        if (CRC32Finalize(r) == target)
        {
            out = r;
            return &child;
        }
    }
    return nullptr;
}

int CountSkeletonMatches(Transform& transform, const kinetra::Skeleton& skeleton, int32_t parent,
                         uint32_t parentRegister)
{
    if (parent < 0 || skeleton.m_Count <= uint32_t(parent))
        return 0;
    int matched = 0;
    size_t found = 0;
    // Children come after their parent, so the walk starts past it (which
    // also keeps a node naming itself as parent from recursing forever).
    for (uint32_t j = uint32_t(parent) + 1; j < skeleton.m_Count; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != parent)
            continue;
        uint32_t childRegister = CRC32Begin();
        // found is only a starting hint: when children and nodes share one order, the first probe
        // hits. A node without a match drops its whole subtree from the score.
        if (Transform* c = FindChildByPathHash(transform, parentRegister, skeleton.m_ID[j], found, childRegister))
        {
            matched += CountSkeletonMatches(*c, skeleton, int32_t(j), childRegister) + 1;
            ++found;
        }
    }
    return matched;
}

int CountChildNameMatches(Transform& transform, size_t count, const uint32_t* hashes)
{
    if (hashes == nullptr)
        return 0;
    int matched = 0;
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        const uint32_t h = NameHash(transform.GetChild(c));
        // A hash listed twice counts twice for one child.
        matched += int(std::count(hashes, hashes + count, h));
    }
    return matched;
}

void CollectHierarchy(Transform& transform, std::vector<Transform*>& list)
{
    list.push_back(&transform);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        CollectHierarchy(transform.GetChild(c), list);
}

Transform* FindAvatarRoot(const kinetra::Skeleton& skeleton, const uint32_t* hashes, size_t hashCount, Transform& root,
                          bool hasTransformHierarchy)
{
    std::vector<Transform*> candidates;
    candidates.reserve(size_t(skeleton.m_Count) * 2);
    CollectHierarchy(root, candidates);
    // Name hashes beyond those stored are not there to compare.
    const size_t names = std::min<size_t>(skeleton.m_Count, hashes != nullptr ? hashCount : 0);
    Transform* best = nullptr;
    int bestScore = 0;
    const size_t n = candidates.size();
    for (size_t i = 0; i < n; ++i)
    {
        // The candidate stands in for node 0, whose own name is never compared; paths begin at its
        // children.
        const int score = hasTransformHierarchy ? CountSkeletonMatches(*candidates[i], skeleton, 0, CRC32Begin())
                                                : CountChildNameMatches(*candidates[i], names, hashes);
        // Strictly greater, so a tie keeps the earlier candidate and a score of 0 never selects
        // one.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // Descendants follow their ancestor in the list, so a later candidate has fewer transforms
        // below it than the n - i - 1 still to come. With n 10 and i 3, a best score of 6 ends the
        // search.
        if (size_t(bestScore) >= n - i - 1)
            break;
    }
    return best;
}
