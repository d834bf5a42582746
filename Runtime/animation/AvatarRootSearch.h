#pragma once
// Finding the transform under which an avatar's skeleton fits best: among a
// search root and all its descendants, the one whose children (by path
// hashes down the skeleton, or by name hashes) match most skeleton nodes.
// Main thread.
#include <cstddef>
#include <cstdint>
#include <vector>

class Transform;

namespace kinetra
{
struct Skeleton;
}

// The hash register of a child's path: the parent's register, then "/"
// unless the parent's path is empty (register 0xFFFFFFFF), then the name.
// The path hash is the register's complement.
uint32_t AppendPathHash(uint32_t parentRegister, const char* name);
// The first child, searched from start on and wrapping around, whose path
// hash is target; its register goes to out (left alone when none matches).
Transform* FindChildByPathHash(Transform& transform, uint32_t parentRegister, uint32_t target, size_t start,
                               uint32_t& out);
// How many skeleton nodes below parent are matched below the transform.
int CountSkeletonMatches(Transform& transform, const kinetra::Skeleton& skeleton, int32_t parent,
                         uint32_t parentRegister);
// How many (child, name hash) pairs match by the child's name hash.
int CountChildNameMatches(Transform& transform, size_t count, const uint32_t* hashes);
// The transform, then every descendant depth first, children in order.
void CollectHierarchy(Transform& transform, std::vector<Transform*>& list);
// The best-matching transform, null when nothing matches. hashes holds one
// name hash per skeleton node (hashCount of them).
Transform* FindAvatarRoot(const kinetra::Skeleton& skeleton, const uint32_t* hashes, size_t hashCount, Transform& root,
                          bool hasTransformHierarchy);
