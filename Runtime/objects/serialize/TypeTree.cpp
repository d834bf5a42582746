/*
 * Builds, parses, writes and compares type trees. A tree is one array of nodes in depth-first
 * order, and m_Level alone gives its shape: a node's parent is the nearest earlier node one level
 * up. Names are 32-bit offsets, into the common string table when the top bit is set and into
 * m_StringBuffer otherwise. Read and Write choose by file version between a flat form, which
 * copies the array, and a recursive one, which nests each child in its parent. Iterators are just
 * a tree and an index, so inserting a node moves what later indices refer to.
 */
#include "Runtime/objects/serialize/TypeTree.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryLabels.h"
#include "Runtime/objects/serialize/TransferFlags.h"

#include <cstring>

namespace
{
// A size and an index of -1 mean not known. Type and name start at offset 0, which is whatever
// string comes first in the tree's buffer, so both have to be set afterwards.
TypeTreeNode MakeNode(uint8_t level)
{
    TypeTreeNode n;
    n.m_Version = 1;
    n.m_Level = level;
    n.m_IsArray = 0;
    n.m_Type = 0;
    n.m_Name = 0;
    n.m_ByteSize = -1;
    n.m_Index = -1;
    n.m_MetaFlag = 0;
    return n;
}

// Copies with memcpy because the cursor may stand at any alignment. With too few bytes left it
// returns false and moves nothing.
template <class T>
bool ReadRaw(const uint8_t*& cursor, const uint8_t* end, bool swap, T& out)
{
    if (end - cursor < static_cast<std::ptrdiff_t>(sizeof(T)))
        return false;
    std::memcpy(&out, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        SwapEndianBytes(out);
    return true;
}

// value is a copy, so swapping it leaves the caller's node in its own byte order.
template <class T>
void WriteRaw(dynamic_array<uint8_t>& out, T value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    const size_t at = out.size();
    out.resize_uninitialized(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// out points into the input itself and lives only as long as that. A string whose zero byte isn't
// found before end is refused.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, const char*& out)
{
    if (cursor >= end)
        return false;
    const void* zero = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (zero == nullptr)
        return false;
    out = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(zero) + 1;
    return true;
}
}

// Walks back to the nearest node one level up. With levels 0,1,2,2,1 the father of index 3 is
// index 1. The root has nothing before it and gives a null iterator.
TypeTreeIterator TypeTreeIterator::Father() const
{
    const auto& nodes = m_Tree->Nodes();
    const uint8_t level = nodes[m_Index].m_Level;
    // The test comes before the decrement, so the first node looked at is m_Index - 1 and the
    // unsigned counter stops at 0 without wrapping.
    for (uint32_t i = m_Index; i-- > 0;)
        if (nodes[i].m_Level + 1 == level)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

// The last sibling from this node on, which is the node itself when none follows.
TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator it = *this;
    for (TypeTreeIterator n = it.Next(); n; n = n.Next())
        it = n;
    return it;
}

int32_t TypeTreeIterator::ByteOffset() const
{
    const auto& offsets = m_Tree->ByteOffsets();
    // The offsets may cover fewer nodes than the tree has; those beyond the end have none.
    return m_Index < offsets.size() ? offsets[m_Index] : -1;
}

TypeTree::TypeTree() : m_Nodes(kMemTypeTree), m_StringBuffer(kMemTypeTree), m_ByteOffsets(kMemTypeTree)
{
    // A tree holds at least its root, so Root() can be used without a check. Clear keeps the same
    // rule.
    m_Nodes.push_back(MakeNode(0));
}

void TypeTree::Clear()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeNode(0));
}

TypeTreeIterator TypeTree::AddChildNode(const TypeTreeIterator& parent)
{
    const uint8_t level = static_cast<uint8_t>(m_Nodes[parent.GetIndex()].m_Level + 1);
    // Children go after the parent's last descendant.
    uint32_t at = parent.GetIndex() + 1;
    // Every node at the child's level or deeper still belongs to the parent. With levels 0,1,2,1
    // and parent index 1, the walk stops at index 3 and the tree becomes 0,1,2,2,1.
    while (at < m_Nodes.size() && m_Nodes[at].m_Level >= level)
        ++at;
    if (at == m_Nodes.size())
        m_Nodes.push_back(MakeNode(level));
    else
    {
        // The array grows by one first, with a node that only makes room; then the tail moves up
        // and the new child takes the gap. In the example above one node moves, 5 - 1 - 3.
        m_Nodes.push_back(MakeNode(0));
        std::memmove(m_Nodes.data() + at + 1, m_Nodes.data() + at, (m_Nodes.size() - 1 - at) * sizeof(TypeTreeNode));
        m_Nodes[at] = MakeNode(level);
        // The offsets run parallel to the nodes and must shift with them. If they end before the
        // new node, their indices still match and nothing is done.
        if (at < m_ByteOffsets.size())
        {
            m_ByteOffsets.push_back(-1);
            std::memmove(m_ByteOffsets.data() + at + 1, m_ByteOffsets.data() + at,
                         (m_ByteOffsets.size() - 1 - at) * sizeof(int32_t));
            m_ByteOffsets[at] = -1;
        }
    }
    // Iterators to nodes before at stay right, the parent's among them; those at or behind it now
    // name the node one place earlier in the tree.
    return TypeTreeIterator(this, at);
}

// Gives equal strings equal offsets within one tree. The common table is asked first, so a common
// name never takes room in m_StringBuffer.
uint32_t TypeTree::InternString(const char* name)
{
    if (name == nullptr)
        name = "";
    // Find returns a pointer into the table, so the difference to its start is the offset; the top
    // bit tells GetString which buffer it belongs to.
    if (const char* common = CommonStringTable::Find(name))
        return static_cast<uint32_t>(common - kCommonTypeStrings) | kCommonStringOffsetBit;
    const size_t length = std::strlen(name);
    size_t at = 0;
    // The buffer is a run of zero-terminated strings, walked one by one; the time grows with the
    // size of the buffer.
    while (at < m_StringBuffer.size())
    {
        const char* s = m_StringBuffer.data() + at;
        const size_t n = strnlen(s, m_StringBuffer.size() - at);
        if (n == length && std::memcmp(s, name, length) == 0)
            return static_cast<uint32_t>(at);
        at += n + 1;
    }
    const uint32_t offset = static_cast<uint32_t>(m_StringBuffer.size());
    m_StringBuffer.resize_uninitialized(offset + length + 1);
    std::memcpy(m_StringBuffer.data() + offset, name, length + 1);
    return offset;
}

// Setting a new name doesn't remove the old string from the buffer, as other nodes may share it.
void TypeTree::SetNodeType(const TypeTreeIterator& node, const char* name) { Node(node).m_Type = InternString(name); }
void TypeTree::SetNodeName(const TypeTreeIterator& node, const char* name) { Node(node).m_Name = InternString(name); }

void TypeTree::SetNodeByteOffset(const TypeTreeIterator& node, int32_t offset)
{
    // Fills the gap with -1, so nodes skipped over still read as having no offset.
    while (m_ByteOffsets.size() <= node.GetIndex())
        m_ByteOffsets.push_back(-1);
    m_ByteOffsets[node.GetIndex()] = offset;
}

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    if (UsesFlatForm(fileVersion))
        return ReadFlat(cursor, end, swap);
    // Starts from a bare root, which ReadRecursive fills in and then hangs the children below. If
    // it fails midway, the nodes read so far stay and cursor has moved.
    m_Nodes.resize_uninitialized(1);
    m_Nodes[0] = MakeNode(0);
    return ReadRecursive(cursor, end, fileVersion, swap, Root(), 0);
}

// Stored as node count, string size, the nodes, then the strings. Everything is checked in local
// copies first, so a failure leaves both the tree and cursor as they were.
bool TypeTree::ReadFlat(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    const uint8_t* p = cursor;
    uint32_t count, stringSize;
    if (!ReadRaw(p, end, swap, count) || !ReadRaw(p, end, swap, stringSize))
        return false;
    // In 64 bits: 24 x count overflows 32.
    const uint64_t need = uint64_t(24) * count + stringSize;
    // A tree can't be without its root, so a count of 0 is malformed. The size is checked before
    // the allocation, so a damaged count can't ask for more memory than the input could fill.
    if (count == 0 || need > static_cast<uint64_t>(end - p))
        return false;
    dynamic_array<TypeTreeNode> nodes(kMemTypeTree);
    nodes.resize_uninitialized(count);
    std::memcpy(nodes.data(), p, size_t(24) * count);
    p += size_t(24) * count;
    const char* strings = reinterpret_cast<const char*>(p);
    // With a zero as the last byte, every offset inside the buffer leads to a terminated string.
    // An empty buffer is allowed, but then no node may refer to it.
    if (stringSize > 0 && strings[stringSize - 1] != 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        TypeTreeNode& n = nodes[i];
        // Level and array flag are single bytes and need no swapping.
        if (swap)
        {
            SwapEndianBytes(n.m_Version);
            SwapEndianBytes(n.m_Type);
            SwapEndianBytes(n.m_Name);
            SwapEndianBytes(n.m_ByteSize);
            SwapEndianBytes(n.m_Index);
            SwapEndianBytes(n.m_MetaFlag);
        }
        // Every name must lie inside its buffer; levels must form a tree.
        for (uint32_t offset : {n.m_Type, n.m_Name})
        {
            if (offset & kCommonStringOffsetBit)
            {
                if ((offset & ~kCommonStringOffsetBit) >= kCommonTypeStringsSize)
                    return false;
            }
            else if (offset >= stringSize)
                return false;
        }
        // Only the first node is at level 0, and a level may rise by one at most: after level 1 a
        // 2 is fine and a 3 is refused, as it would have no parent.
        if (i == 0 ? n.m_Level != 0 : (n.m_Level == 0 || n.m_Level > nodes[i - 1].m_Level + 1))
            return false;
    }
    m_Nodes.swap(nodes);
    m_StringBuffer.assign(strings, strings + stringSize);
    m_ByteOffsets.clear();
    cursor = p + stringSize;
    return true;
}

// Reads one node and then its children, each in the same form. The order of the reads is the
// stored layout, and WriteRecursive has to match it.
bool TypeTree::ReadRecursive(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap,
                             const TypeTreeIterator& node, int depth)
{
    const char* type;
    const char* name;
    if (!ReadString(cursor, end, type) || !ReadString(cursor, end, name))
        return false;
    int32_t byteSize, index = -1, isArray, version, childCount;
    uint32_t metaFlags = 0;
    if (!ReadRaw(cursor, end, swap, byteSize))
        return false;
    // Version 2 holds one more number here. It is read only to step over it.
    if (fileVersion == 2)
    {
        int32_t variableCount;
        if (!ReadRaw(cursor, end, swap, variableCount))
            return false;
    }
    // Version 3 has neither index nor meta flags, so they keep the defaults set above.
    if (fileVersion != 3 && !ReadRaw(cursor, end, swap, index))
        return false;
    if (!ReadRaw(cursor, end, swap, isArray) || !ReadRaw(cursor, end, swap, version))
        return false;
    if (fileVersion != 3 && !ReadRaw(cursor, end, swap, metaFlags))
        return false;
    if (!ReadRaw(cursor, end, swap, childCount))
        return false;

    const char* common = CommonStringTable::Find(type);
    // Find hands back the table's own pointer, so comparing addresses is enough. The two names are
    // replaced so that the tree knows these types as int and unsigned int only.
    if (common == CommonString.SInt32)
        type = CommonString.Int;
    else if (common == CommonString.UInt32)
        type = CommonString.unsigned_int;
    {
        // The reference is kept to this short block because adding children can move the node
        // array.
        TypeTreeNode& n = Node(node);
        n.m_ByteSize = byteSize;
        n.m_Index = index;
        n.m_IsArray = static_cast<uint8_t>(isArray & 0xFF);
        n.m_Version = static_cast<uint16_t>(version);
        n.m_MetaFlag = metaFlags;
    }
    SetNodeType(node, type);
    SetNodeName(node, name);

    // The cast turns a negative count into a huge one: -1 becomes 4294967295 and fails the same
    // test as 5001 does. The depth limit bounds the recursion on damaged data.
    VELTO_FAIL_IF_V(static_cast<uint32_t>(childCount) > 5000 || depth >= 50,
                    "Fatal error while reading file. Header is invalid!", false);
    for (int32_t i = 0; i < childCount; ++i)
    {
        VELTO_FAIL_IF_V(depth + 1 >= 50, "Fatal error while reading file. Header is invalid!", false);
        // Children are inserted behind node, so its index stays valid through the whole loop.
        TypeTreeIterator child = AddChildNode(node);
        if (!ReadRecursive(cursor, end, fileVersion, swap, child, depth + 1))
            return false;
    }
    return true;
}

void TypeTree::Write(dynamic_array<uint8_t>& out, int fileVersion, bool swap) const
{
    if (!UsesFlatForm(fileVersion))
    {
        WriteRecursive(out, 0, fileVersion, swap);
        return;
    }
    WriteRaw(out, static_cast<uint32_t>(m_Nodes.size()), swap);
    WriteRaw(out, static_cast<uint32_t>(m_StringBuffer.size()), swap);
    // Written field by field in the order of the record, 2 + 1 + 1 + 5 x 4 = 24 bytes, which is
    // what ReadFlat copies back in one piece.
    for (const TypeTreeNode& n : m_Nodes)
    {
        WriteRaw(out, n.m_Version, swap);
        WriteRaw(out, n.m_Level, swap);
        WriteRaw(out, n.m_IsArray, swap);
        WriteRaw(out, n.m_Type, swap);
        WriteRaw(out, n.m_Name, swap);
        WriteRaw(out, n.m_ByteSize, swap);
        WriteRaw(out, n.m_Index, swap);
        WriteRaw(out, n.m_MetaFlag, swap);
    }
    const size_t at = out.size();
    out.resize_uninitialized(at + m_StringBuffer.size());
    // An empty buffer may have no storage, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!m_StringBuffer.empty())
        std::memcpy(out.data() + at, m_StringBuffer.data(), m_StringBuffer.size());
}

void TypeTree::WriteRecursive(dynamic_array<uint8_t>& out, uint32_t index, int fileVersion, bool swap) const
{
    TypeTreeIterator it(this, index);
    const TypeTreeNode& n = m_Nodes[index];
    // This form has no string buffer: type and name are spelled out in each node, with their zero
    // bytes.
    for (const char* s : {it.Type(), it.Name()})
    {
        const size_t len = std::strlen(s) + 1;
        const size_t at = out.size();
        out.resize_uninitialized(at + len);
        std::memcpy(out.data() + at, s, len);
    }
    WriteRaw(out, n.m_ByteSize, swap);
    // Fills the place of the number that ReadRecursive steps over.
    if (fileVersion == 2)
        WriteRaw(out, int32_t(0), swap);
    if (fileVersion != 3)
        WriteRaw(out, n.m_Index, swap);
    WriteRaw(out, static_cast<int32_t>(n.m_IsArray), swap);
    WriteRaw(out, static_cast<int32_t>(n.m_Version), swap);
    if (fileVersion != 3)
        WriteRaw(out, n.m_MetaFlag, swap);
    // The count stands before the children, so they are walked twice: once to count, once to
    // write.
    int32_t children = 0;
    for (TypeTreeIterator c = it.Children(); c; c = c.Next())
        ++children;
    WriteRaw(out, children, swap);
    for (TypeTreeIterator c = it.Children(); c; c = c.Next())
        WriteRecursive(out, c.GetIndex(), fileVersion, swap);
}

std::string TypeTree::Dump() const
{
    std::string s;
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        TypeTreeIterator it(this, i);
        s.append(size_t(m_Nodes[i].m_Level) * 2, ' ');
        s += std::string(it.Type()) + " " + it.Name() + " size=" + std::to_string(m_Nodes[i].m_ByteSize) +
             " flags=" + std::to_string(m_Nodes[i].m_MetaFlag) + "\n";
    }
    return s;
}

bool TypeNamesEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Common strings share one table, so two of them are equal exactly when their addresses are.
    // If only one is common, the characters decide.
    if (IsCommonString(a) && IsCommonString(b))
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Index, array flag and the other meta flags are left out, so trees that differ only in those
// count as equal.
bool EqualSubtrees(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    if (!TypeNamesEqual(a.Name(), b.Name()) || !TypeNamesEqual(a.Type(), b.Type()))
        return false;
    // The XOR leaves the bits that differ, and the mask keeps only the align flag, which affects
    // where the following data lies.
    if (((na.m_MetaFlag ^ nb.m_MetaFlag) & kAlignBytesFlag) != 0)
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (ca && cb)
    {
        if (!EqualSubtrees(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both lists must end together; if one still has a child, the trees differ.
    return ca.IsNull() && cb.IsNull();
}

bool EqualTypeTrees(const TypeTree& a, const TypeTree& b) { return EqualSubtrees(a.Root(), b.Root()); }

// For "a.b" it finds child a of node, then child b of that. An empty path gives node itself, and a
// component without a match gives a null iterator.
TypeTreeIterator FindTypeTreeNodeByPath(const TypeTreeIterator& node, const char* path)
{
    TypeTreeIterator current = node;
    while (current && *path)
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
        TypeTreeIterator found;
        for (TypeTreeIterator c = current.Children(); c; c = c.Next())
        {
            const char* name = c.Name();
            // The component isn't zero-terminated inside path, so the lengths are compared first;
            // otherwise "data" would also match a child named "database".
            if (std::strlen(name) == length && std::memcmp(name, path, length) == 0)
            {
                found = c;
                break;
            }
        }
        current = found;
        path += length;
        if (*path == '.')
            ++path;
    }
    return current;
}
