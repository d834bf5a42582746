/*
 * Serializes the queued live objects and raw entries into one contiguous image of header, metadata
 * and object data. Objects and ID mappings must be added before Write, which turns each object
 * into bytes first, because the type and script tables are only known once all objects have been
 * visited. It then sorts the entries by path ID, assigns data offsets, builds the metadata in its
 * own buffer and lays everything out behind a header that needs the metadata's final size.
 * Metadata and object data follow the chosen byte order, while the header's numbers are big-endian
 * in both cases.
 */
#include "Runtime/objects/serialize/SerializedFileWriter.h"

#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/ScriptComponentServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Turns instance IDs into file and path ID pairs while objects are written. It refers to the
// writer's own map without copying it, so that map must outlive the mapper. An unmapped ID becomes
// path ID 0, which readers take as the null reference, so a link to an object nobody added is
// written as null.
class MapIDs : public WriteIDMapper
{
public:
    explicit MapIDs(const std::map<InstanceID, LocalObjectID>& ids) : m_IDs(ids) {}
    LocalObjectID InstanceIDToLocal(InstanceID id) override
    {
        auto it = m_IDs.find(id);
        return it == m_IDs.end() ? LocalObjectID{0, 0} : it->second;
    }

private:
    const std::map<InstanceID, LocalObjectID>& m_IDs;
};

// Appends values to a buffer owned by the caller, reversing multi-byte values when swap is set.
struct Out
{
    dynamic_array<uint8_t>& bytes;
    bool swap;
    // Grows geometrically: resizing alone reserves the exact size, which
    // copies the whole file once per value written.
    void Grow(size_t n)
    {
        const size_t needed = bytes.size() + n;
        if (needed > bytes.capacity())
            bytes.reserve(std::max(needed, bytes.capacity() * 2));
        bytes.resize_uninitialized(needed);
    }
    template <class T> void Put(T v)
    {
        if (swap)
            SwapEndianBytes(v);
        // The old size is taken before Grow, since it is where the new bytes belong afterwards.
        const size_t at = bytes.size();
        Grow(sizeof(T));
        std::memcpy(bytes.data() + at, &v, sizeof(T));
    }
    void PutString(const std::string& s)
    {
        const size_t at = bytes.size();
        // The terminating zero is stored too, and no length or padding goes with it.
        Grow(s.size() + 1);
        std::memcpy(bytes.data() + at, s.c_str(), s.size() + 1);
    }
    // Pads with zero bytes until the distance from start is a multiple of 4: at 13 bytes from
    // start it adds three, at 16 none.
    void Align4From(size_t start)
    {
        while ((bytes.size() - start) & 3)
            Put<uint8_t>(0);
    }
};

void PutBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The type table: every type's class ID and hashes (version 13 on), and its
// tree when the file carries trees (always before version 13).
void PutTypeTable(Out& m, uint32_t N, bool typeTrees, const std::map<int32_t, TypeTree>& trees)
{
    // Up to version 12 trees are written even when the option is off; from 13 on a leading byte
    // tells whether they follow.
    const bool withTrees = typeTrees || N <= 12;
    if (N >= 13)
    {
        m.Put<uint8_t>(typeTrees ? 1 : 0);
        m.Put<int32_t>(static_cast<int32_t>(trees.size()));
    }
    else
        m.Put<int32_t>(static_cast<int32_t>(withTrees ? trees.size() : 0));
    if (N >= 13 || withTrees)
        for (const auto& [classID, tree] : trees)
        {
            m.Put<int32_t>(classID);
            if (N >= 13)
            {
                // A negative key, a script's own type, carries four more words ahead of the four
                // that every type has here, so its entry holds 32 bytes of hashes instead of 16.
                if (classID < 0)
                    for (int w = 0; w < 4; ++w)
                        m.Put<uint32_t>(0);
                for (int w = 0; w < 4; ++w)
                    m.Put<uint32_t>(0);
            }
            if (withTrees)
                tree.Write(m.bytes, static_cast<int>(N), m.swap);
        }
}

// The script type table (version 11 on).
void PutScriptTypes(Out& m, uint32_t N, const std::vector<ScriptTypeReference>& scripts)
{
    if (N < 11)
        return;
    m.Put<int32_t>(static_cast<int32_t>(scripts.size()));
    for (const ScriptTypeReference& s : scripts)
    {
        m.Put<int32_t>(s.localFileID);
        if (N >= 14)
        {
            // The 64-bit path ID starts on a multiple of 4 counted from the metadata's first byte.
            // Older versions store the path ID in 32 bits without padding.
            m.Align4From(0);
            m.Put<int64_t>(s.pathID);
        }
        else
            m.Put<int32_t>(static_cast<int32_t>(s.pathID));
    }
}

// The order of this list matters: a reference's file ID is the 1-based position of its entry, as
// AddExternal returned it.
void PutExternals(Out& m, uint32_t N, const std::vector<ExternalReference>& externals)
{
    m.Put<int32_t>(static_cast<int32_t>(externals.size()));
    for (const ExternalReference& e : externals)
    {
        if (N >= 6)
            m.PutString("");
        if (N >= 5)
        {
            for (uint32_t w : e.guid)
                m.Put<uint32_t>(w);
            m.Put<int32_t>(e.kind);
        }
        m.PutString(e.pathName);
    }
}
} // namespace

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterOptions& options) : m_Options(options) {}

// Keeps the bare pointer, so the object must stay alive until Write has run. File ID 0 in the
// mapping means this same file, which lets other objects' references to it resolve.
void SerializedFileWriter::AddObject(Object* object, int64_t pathID)
{
    m_Objects.push_back(object);
    m_PathIDs.push_back(pathID);
    m_IDs[object->GetInstanceID()] = LocalObjectID{0, pathID};
}

int32_t SerializedFileWriter::AddExternal(const std::string& pathName, int32_t kind, const uint32_t* guid)
{
    ExternalReference e;
    e.pathName = pathName;
    e.kind = kind;
    if (guid)
        std::memcpy(e.guid, guid, sizeof(e.guid));
    m_Externals.push_back(e);
    // The size after the push is the 1-based position: the first external gets 1, leaving 0 for
    // the file itself.
    return static_cast<int32_t>(m_Externals.size());
}

void SerializedFileWriter::MapExternalObject(InstanceID id, int32_t localFileID, int64_t pathID)
{
    m_IDs[id] = LocalObjectID{localFileID, pathID};
}

// The bytes are copied and later stored unchanged, so they must already be in the output's byte
// order and layout. A tree given again for the same class replaces the earlier one.
void SerializedFileWriter::AddRawObject(int64_t pathID, int32_t classID, const dynamic_array<uint8_t>& data,
                                        const TypeTree* tree)
{
    Entry e{pathID, classID, classID, -1, dynamic_array<uint8_t>(kMemSerialization)};
    e.data = data;
    m_RawEntries.push_back(std::move(e));
    if (tree)
        m_RawTrees[classID] = *tree;
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& out)
{
    const uint32_t N = m_Options.version;
    if (N < 9 || N > kSerializedFileMaxVersion)
        return false;
    const bool swap = m_Options.bigEndian;
    MapIDs mapper(m_IDs);
    std::vector<Entry> entries;
    // Starting from the raw trees means a live object whose type already has one uses it, and none
    // is generated.
    std::map<int32_t, TypeTree> trees = m_RawTrees;
    std::vector<ScriptTypeReference> scripts;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        Object& object = *m_Objects[i];
        Entry e{m_PathIDs[i], object.GetClassID(), object.GetClassID(), -1, dynamic_array<uint8_t>(kMemSerialization)};
        // The sink writes straight into e.data, so the transfer has to be completed before the
        // entry is moved into the list below.
        MemoryCacheWriter sink(e.data);
        BinaryWriteTransfer transfer(kReadWriteFromSerializedFile | kSerializeGameRelease, &sink);
        transfer.SetSwapOutput(swap);
        transfer.SetIDMapper(&mapper);
        object.TransferBinaryWrite(transfer);
        if (!transfer.CompleteWriting())
            return false;
        if (object.IsDerivedFromClassID(kClassMonoBehaviour))
        {
            const LocalObjectID script = mapper.InstanceIDToLocal(ScriptComponents().GetScriptAssetID(object));
            if (script.pathID != 0)
            {
                // Finds the script among those already listed or appends it, so objects sharing a
                // script share one index and one type.
                size_t s = 0;
                while (s < scripts.size() &&
                       !(scripts[s].localFileID == script.fileID && scripts[s].pathID == script.pathID))
                    ++s;
                if (s == scripts.size())
                    scripts.push_back(ScriptTypeReference{script.fileID, script.pathID});
                e.scriptIndex = static_cast<int16_t>(s);
                // Each script has fields of its own: its objects get a type
                // (and a tree) of their own, keyed negative.
                if (N >= 13)
                    e.typeID = -1 - static_cast<int32_t>(s);
            }
        }
        // The first object of a type supplies the tree for all later ones of that type.
        if (trees.find(e.typeID) == trees.end())
            GenerateTypeTree(object, trees[e.typeID], kSerializeGameRelease);
        entries.push_back(std::move(e));
    }
    for (const Entry& raw : m_RawEntries)
    {
        Entry e{raw.pathID, raw.typeID, raw.classID, -1, dynamic_array<uint8_t>(kMemSerialization)};
        e.data = raw.data;
        entries.push_back(std::move(e));
    }
    // Sorting must come before the offsets are assigned, because starts[i] is matched with
    // entries[i] from here on.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.pathID < b.pathID; });

    // Object data offsets, relative to the data area, each aligned to 8.
    std::vector<uint32_t> starts;
    uint64_t dataSize = 0;
    for (const Entry& e : entries)
    {
        // Rounds up to the next multiple of 8: entries of 5 and 12 bytes start at 0 and 8, and a
        // third would start at 24. The sum is kept in 64 bits so that the size check further down
        // sees an overflow that the 32-bit starts cannot show.
        dataSize = (dataSize + 7) & ~uint64_t(7);
        starts.push_back(static_cast<uint32_t>(dataSize));
        dataSize += e.data.size();
    }

    dynamic_array<uint8_t> meta(kMemSerialization);
    Out m{meta, swap};
    if (N >= 7)
        m.PutString(m_Options.engineVersion);
    if (N >= 8)
        m.Put<int32_t>(m_Options.targetPlatform);
    PutTypeTable(m, N, m_Options.typeTrees, trees);
    if (N >= 7 && N <= 13)
        m.Put<int32_t>(0);
    m.Put<int32_t>(static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& e = entries[i];
        if (N >= 14)
        {
            // A version 15 entry takes 25 bytes because of its last single byte, so three bytes of
            // padding come before the next one.
            m.Align4From(0);
            m.Put<int64_t>(e.pathID);
        }
        else
            m.Put<int32_t>(static_cast<int32_t>(e.pathID));
        m.Put<uint32_t>(starts[i]);
        m.Put<uint32_t>(static_cast<uint32_t>(e.data.size()));
        m.Put<int32_t>(e.typeID);
        m.Put<uint16_t>(static_cast<uint16_t>(e.classID));
        // 0xFFFF is -1 when read as a signed 16-bit value, meaning no script.
        m.Put<uint16_t>(N >= 11 && e.scriptIndex >= 0 ? static_cast<uint16_t>(e.scriptIndex) : 0xFFFF);
        if (N >= 15)
            m.Put<uint8_t>(0);
    }
    PutScriptTypes(m, N, scripts);
    PutExternals(m, N, m_Externals);
    if (N >= 5)
        m.PutString("");

    // Failures up to here leave out as it was; the size failure below leaves it empty.
    out.clear();
    uint8_t header[kSerializedFileHeaderSize] = {};
    uint64_t dataOffset = 0;
    uint64_t fileSize = 0;
    {
        // The data area starts on a multiple of 16: with 100 bytes of metadata, 20 + 100 + 15 =
        // 135 is rounded down to 128. That also keeps the 8-byte alignment of the starts valid
        // within the whole file.
        dataOffset = (kSerializedFileHeaderSize + meta.size() + 15) & ~uint64_t(15);
        fileSize = dataOffset + dataSize;
        header[16] = swap ? 1 : 0;
        PutBigEndian32(header + 0, static_cast<uint32_t>(meta.size()));
    }
    // The header stores sizes and offsets in 32 bits, so a larger file is refused before any
    // object data is copied.
    if (fileSize > 0xFFFFFFFFu)
        return false;
    PutBigEndian32(header + 4, static_cast<uint32_t>(fileSize));
    PutBigEndian32(header + 8, N);
    PutBigEndian32(header + 12, static_cast<uint32_t>(dataOffset));
    out.resize_initialized(static_cast<size_t>(fileSize));
    std::memcpy(out.data(), header, sizeof(header));
    std::memcpy(out.data() + kSerializedFileHeaderSize, meta.data(), meta.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].data.empty())
            std::memcpy(out.data() + dataOffset + starts[i], entries[i].data.data(), entries[i].data.size());
    return true;
}

// The image is built completely before the file is opened, so a failed Write leaves an existing
// file at path untouched. A failed disk write can leave a partial file behind.
bool SerializedFileWriter::WriteToFile(const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!Write(bytes))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered bytes may only reach the disk there.
    return std::fclose(f) == 0 && ok;
}
