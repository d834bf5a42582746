#pragma once
// Files whose stored type tree differs from the running class's, so that the
// reader takes the type-checked path: the stored tree has one field more, in
// front of the class's own, and the data holds its value.
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"

#include <cstring>
#include <map>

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
} // namespace serialize_test
