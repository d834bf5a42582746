#pragma once
// The linking steps shared by the engine's intrusive circular lists. A node
// type has next and prev members (in whatever order its layout needs); an
// unlinked node has a null next.
namespace velto::intrusive_list
{
template <class Node> inline void Unlink(Node& node)
{
    if (node.next == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.next = nullptr;
    node.prev = nullptr;
}

// Links node just before position (unlinking it first).
template <class Node> inline void InsertBefore(Node& node, Node& position)
{
    Unlink(node);
    node.next = &position;
    node.prev = position.prev;
    position.prev->next = &node;
    position.prev = &node;
}
} // namespace velto::intrusive_list
