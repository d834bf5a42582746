#pragma once
// Files whose stored type tree differs from the running class's, so that the
// reader takes the type-checked path: the stored tree has one field more, in
// front of the class's own, and the data holds its value. Also trees and
// bytes put together by hand from a field list.
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"

#include <cstring>
#include <map>

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace serialize_test
{
// Owns the bytes a memory reader reads.
class OwnedMemoryReader : public MemoryCacheReader
{
public:
    explicit OwnedMemoryReader(dynamic_array<uint8_t> bytes) : MemoryCacheReader(m_Bytes), m_Bytes(std::move(bytes)) {}

private:
    dynamic_array<uint8_t> m_Bytes;
};

inline SerializedFile* OpenBytes(const dynamic_array<uint8_t>& bytes, int& result, uint32_t options = 0)
{
    SerializedFile* file = new SerializedFile();
    result = file->OpenFromReader(new OwnedMemoryReader(bytes), ResourceImageGroup(), options, 0, -1);
    return file;
}

class MapToFile : public WriteIDMapper
{
public:
    explicit MapToFile(const std::map<InstanceID, LocalObjectID>& ids) : m_IDs(ids) {}
    LocalObjectID InstanceIDToLocal(InstanceID id) override
    {
        auto it = m_IDs.find(id);
        return it == m_IDs.end() ? LocalObjectID{0, 0} : it->second;
    }

private:
    const std::map<InstanceID, LocalObjectID>& m_IDs;
};

// The object's tree with an "int" field "m_FormerField" before its first one.
inline TypeTree ForeignTree(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, kSerializeGameRelease);
    dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    TypeTreeNode extra = nodes[0];
    extra.m_Level = 1;
    extra.m_IsArray = 0;
    extra.m_Version = 1;
    extra.m_ByteSize = 4;
    extra.m_MetaFlag = 0;
    extra.m_Type = tree.InternString("int");
    extra.m_Name = tree.InternString("m_FormerField");
    nodes.push_back(extra);
    std::memmove(nodes.data() + 2, nodes.data() + 1, (nodes.size() - 2) * sizeof(TypeTreeNode));
    nodes[1] = extra;
    if (nodes[0].m_ByteSize != -1)
        nodes[0].m_ByteSize += 4;
    return tree;
}

// Adds object under pathID with the foreign tree; ids maps the instance IDs
// of the file's objects to their stored references.
// tree: the foreign tree of the object's class, or null to make it here.
inline void AddWithForeignTree(SerializedFileWriter& writer, Object& object, int64_t pathID, bool bigEndian,
                               const std::map<InstanceID, LocalObjectID>& ids, const TypeTree* tree = nullptr)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    int32_t former = 0x5EED;
    if (bigEndian)
        SwapEndianBytes(former);
    data.resize_uninitialized(4);
    std::memcpy(data.data(), &former, 4);
    dynamic_array<uint8_t> body(kMemTempAlloc);
    MemoryCacheWriter sink(body);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile | kSerializeGameRelease, &sink);
    transfer.SetSwapOutput(bigEndian);
    MapToFile mapper(ids);
    transfer.SetIDMapper(&mapper);
    object.TransferBinaryWrite(transfer);
    transfer.CompleteWriting();
    const size_t at = data.size();
    data.resize_uninitialized(at + body.size());
    if (!body.empty())
        std::memcpy(data.data() + at, body.data(), body.size());
    if (tree)
        writer.AddRawObject(pathID, object.GetClassID(), data, tree);
    else
    {
        const TypeTree made = ForeignTree(object);
        writer.AddRawObject(pathID, object.GetClassID(), data, &made);
    }
}

// One node of a type tree written out by hand, depth first: its depth below
// the root, type, name, byte size (-1 when variable), whether an align step
// follows it, whether it is an array, and its version.
struct TreeRow
{
    int level;
    const char* type;
    const char* name;
    int32_t size;
    bool alignAfter = false;
    bool array = false;
    int version = 1;
};

// The tree the rows describe, with the flags a writer sets: align after a
// node, and "a child aligns" on every node above it.
inline TypeTree TreeFromRows(const std::vector<TreeRow>& rows)
{
    TypeTree tree;
    std::vector<TypeTreeIterator> path;
    for (const TreeRow& row : rows)
    {
        path.resize(static_cast<size_t>(row.level));
        const TypeTreeIterator node = path.empty() ? tree.Root() : tree.AddChildNode(path.back());
        tree.SetNodeType(node, row.type);
        tree.SetNodeName(node, row.name);
        TypeTreeNode& n = tree.Node(node);
        n.m_ByteSize = row.size;
        n.m_IsArray = row.array ? 1 : 0;
        n.m_Version = static_cast<uint16_t>(row.version);
        n.m_Index = static_cast<int32_t>(node.GetIndex());
        if (row.alignAfter)
        {
            n.m_MetaFlag |= kAlignBytesFlag;
            for (const TypeTreeIterator& above : path)
                tree.Node(above).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
        }
        path.push_back(node);
    }
    return tree;
}

// Little-endian stored bytes put together by hand.
struct StoredBytes
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};

    template <class T> StoredBytes& Put(T value)
    {
        const size_t at = bytes.size();
        bytes.resize_uninitialized(at + sizeof(T));
        std::memcpy(bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    // Length, characters, then zeros up to a multiple of 4.
    StoredBytes& PutString(std::string_view text)
    {
        Put(static_cast<int32_t>(text.size()));
        for (char c : text)
            Put(c);
        while (bytes.size() % 4 != 0)
            Put(uint8_t(0));
        return *this;
    }
};

// The stored tree of a game object as its file form reads: the component
// list of "pair"s of class ID and reference, layer, name, tag, active flag.
// Files of earlier builds named the element type otherwise.
inline TypeTree GameObjectStoredTree(int version = 4, const char* elementType = "pair")
{
    return TreeFromRows({
        {0, "GameObject", "Base", -1, false, false, version},
        {1, "vector", "m_Component", -1},
        {2, "Array", "Array", -1, false, true},
        {3, "int", "size", 4},
        {3, elementType, "data", 16},
        {4, "int", "first", 4},
        {4, "PPtr<Component>", "second", 12},
        {5, "int", "m_FileID", 4},
        {5, "SInt64", "m_PathID", 8},
        {1, "unsigned int", "m_Layer", 4},
        {1, "string", "m_Name", -1},
        {2, "Array", "Array", -1, true, true},
        {3, "int", "size", 4},
        {3, "char", "data", 1},
        {1, "UInt16", "m_Tag", 2},
        {1, "bool", "m_IsActive", 1},
    });
}

// A game object's stored bytes: components as (class ID, path ID in the same
// file) pairs, then layer, name, tag and active flag.
inline dynamic_array<uint8_t> GameObjectStoredBytes(const std::vector<std::pair<int32_t, int64_t>>& components,
                                                    uint32_t layer, std::string_view name, uint16_t tag, bool active)
{
    StoredBytes out;
    out.Put(static_cast<int32_t>(components.size()));
    for (const auto& [classID, pathID] : components)
        out.Put(classID).Put(int32_t(0)).Put(pathID);
    out.Put(layer).PutString(name).Put(tag).Put(static_cast<uint8_t>(active));
    return std::move(out.bytes);
}
} // namespace serialize_test
