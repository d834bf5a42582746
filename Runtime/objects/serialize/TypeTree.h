#pragma once
// The serialized layout of a class: one node per transferred field, in
// transfer order, depth first.
#include <cstdint>
#include <string>

#include "core/memory/dynamic_array.h"
#include "Runtime/objects/CommonStrings.h"

struct TypeTreeNode
{
    uint16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_Type;
    uint32_t m_Name;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the flat stored form is this record");

enum : uint32_t
{
    kCommonStringOffsetBit = 0x80000000u
};

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}
    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;
    const TypeTreeNode* operator->() const;
    const TypeTreeNode& GetNode() const { return *operator->(); }
    const char* Name() const;
    const char* Type() const;
    int32_t ByteOffset() const;
    uint32_t GetIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }
    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && m_Index == o.m_Index; }

private:
    const TypeTree* m_Tree;
    uint32_t m_Index;
};

class TypeTree
{
public:
    TypeTree();
    TypeTree(const TypeTree& other) = default;
    TypeTree& operator=(const TypeTree& other) = default;

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChildNode(const TypeTreeIterator& parent);
    TypeTreeNode& Node(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }
    void SetNodeType(const TypeTreeIterator& node, const char* name);
    void SetNodeName(const TypeTreeIterator& node, const char* name);
    void SetNodeByteOffset(const TypeTreeIterator& node, int32_t offset);
    // The offset a name gets in this tree (common names carry the top bit).
    uint32_t InternString(const char* name);
    const char* GetString(uint32_t offset) const;

    // Fills the tree from its stored form; false on malformed data.
    bool Read(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
    // Appends the stored form for the file version (flat for 10 and above 11).
    void Write(dynamic_array<uint8_t>& out, int fileVersion, bool swap) const;
    static bool UsesFlatForm(int fileVersion) { return fileVersion == 10 || fileVersion > 11; }

    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<int32_t>& ByteOffsets() const { return m_ByteOffsets; }
    // Empties the tree back to a bare root.
    void Clear();
    // One line per node, indented by level, for diagnostics and tests.
    std::string Dump() const;

private:
    bool ReadFlat(const uint8_t*& cursor, const uint8_t* end, bool swap);
    bool ReadRecursive(const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap,
                       const TypeTreeIterator& node, int depth);
    void WriteRecursive(dynamic_array<uint8_t>& out, uint32_t index, int fileVersion, bool swap) const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// The iterator's steps are inline: a type-checked read takes several per field.
inline const TypeTreeNode* TypeTreeIterator::operator->() const { return &m_Tree->Nodes()[m_Index]; }

inline TypeTreeIterator TypeTreeIterator::Children() const
{
    const auto& nodes = m_Tree->Nodes();
    if (m_Index + 1 < nodes.size() && nodes[m_Index + 1].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeIterator::Next() const
{
    const auto& nodes = m_Tree->Nodes();
    const uint8_t level = nodes[m_Index].m_Level;
    for (uint32_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeIterator(m_Tree, i);
        if (nodes[i].m_Level < level)
            break;
    }
    return TypeTreeIterator();
}

inline const char* TypeTree::GetString(uint32_t offset) const
{
    if (offset & kCommonStringOffsetBit)
    {
        offset &= ~kCommonStringOffsetBit;
        return offset < kCommonTypeStringsSize ? kCommonTypeStrings + offset : "";
    }
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

inline const char* TypeTreeIterator::Name() const { return m_Tree->GetString(GetNode().m_Name); }
inline const char* TypeTreeIterator::Type() const { return m_Tree->GetString(GetNode().m_Type); }

// Names equal by common offset, else by characters; null equals only null.
bool TypeNamesEqual(const char* a, const char* b);
// Structural equality of two subtrees (names, types, sizes, versions and the
// align-after flag).
bool EqualSubtrees(const TypeTreeIterator& a, const TypeTreeIterator& b);
bool EqualTypeTrees(const TypeTree& a, const TypeTree& b);
// The first child of node named by each component of a dotted path.
TypeTreeIterator FindTypeTreeNodeByPath(const TypeTreeIterator& node, const char* path);
