/*
 * Opens a serialized asset file, parses its header and metadata into tables of types, objects,
 * script types and externals, and fills live objects from the stored bytes. Open passes a reader
 * to OpenFromReader, which must succeed before the lookups or ReadObject can give useful results.
 * ReadObject finds the table entry, compares the stored type tree with the running class's tree
 * once per type, and then picks a plain, byte-swapped, type-checked or partial binary read.
 * Comparison results, field plans and the held cache block stay in the file object and are shared
 * by later reads. The free functions at the end build type trees and move objects through memory
 * buffers with the same transfer classes.
 */
#include "Runtime/objects/serialize/SerializedFile.h"

#include "core/base/Mutex.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/LabelledGlobalObject.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/objects/ScriptComponentServices.h"

#include <algorithm>
#include <cstring>
#include <optional>

const char* const kSerializedFileEngineVersion = "5.2.3p1";

namespace
{
// A bounded cursor over the metadata block: no field is read from outside it.
struct MetaCursor
{
    // Kept at the start of the block because Align4 measures offsets from here, not from the
    // memory address or the start of the file.
    const uint8_t* begin;
    const uint8_t* cur;
    const uint8_t* end;
    bool swap;
    // Failure is sticky: once this is false, Read returns zeros without moving, so a caller can
    // read several fields and test ok once afterwards.
    bool ok = true;

    template <class T> T Read()
    {
        T v{};
        // Comparing the bytes left avoids forming a pointer past end. With 3 bytes left, a 4-byte
        // read fails and cur stays where it is.
        if (!ok || end - cur < static_cast<std::ptrdiff_t>(sizeof(T)))
        {
            ok = false;
            return v;
        }
        // Fields may sit at odd addresses, so the value is copied rather than read through a cast
        // pointer.
        std::memcpy(&v, cur, sizeof(T));
        cur += sizeof(T);
        if (swap)
            SwapEndianBytes(v);
        return v;
    }
    std::string ReadString()
    {
        if (!ok || cur == end)
            return std::string();
        // The search is bounded by end. A string with no terminator takes all remaining bytes and
        // leaves cur at end; otherwise cur steps over the zero byte.
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(cur, 0, static_cast<size_t>(end - cur)));
        const uint8_t* stop = zero ? zero : end;
        std::string s(reinterpret_cast<const char*>(cur), static_cast<size_t>(stop - cur));
        cur = zero ? zero + 1 : end;
        return s;
    }
    void Align4()
    {
        const size_t offset = static_cast<size_t>(cur - begin);
        // Rounds the offset up to a multiple of 4: offset 13 gives 16 - 13 = 3 bytes of padding,
        // offset 16 gives none.
        const size_t pad = ((offset + 3) & ~size_t(3)) - offset;
        if (static_cast<size_t>(end - cur) < pad)
            ok = false;
        else
            cur += pad;
    }
};

uint32_t BigEndian32(const uint8_t* p)
{
    // The header words are big-endian whatever byte order the rest of the file uses, so they
    // bypass the swap flag. Each byte is widened to unsigned first, because shifting a promoted
    // int by 24 could reach its sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
} // namespace

// The count starts at 1, so the creator holds a reference and one matching Release destroys the
// object.
SerializedFile::SerializedFile()
    : m_ReadOffset(0), m_ReadEnd(0), m_Endianess(0), m_IsExternalStream(false), m_Options(0), m_HasTypeTrees(false),
      m_ObjectMemLabel(kMemBaseObject), m_Version(0), m_Reader(nullptr), m_RefCount(1)
{
}

SerializedFile::~SerializedFile()
{
    // The held block was filled through m_Reader, so it is let go before the reader is deleted
    // below.
    m_HeldBlock.Release();
    if (m_TypeCheckedTransfer != nullptr)
        velto::DeleteWithLabel(m_TypeCheckedTransfer, kMemSerialization);
    delete m_Reader;
    // Each type entry owns its tree and its plan. Either may still be null, which delete accepts.
    for (auto& entry : m_Types)
    {
        delete entry.second.tree;
        delete entry.second.plan;
    }
    m_Resources.Release();
}

void SerializedFile::Release()
{
    // fetch_sub returns the value before the decrement, so exactly one thread sees 1 and deletes,
    // even when several release at once.
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

int SerializedFile::Open(const std::string& path, ResourceImageGroup resources, uint64_t cacheBlockSize, int,
                         uint32_t options, uint32_t readOffset, int64_t readEnd)
{
    // Set first so that OpenFromReader keeps this path instead of asking the reader for one.
    m_Path = path;
    return OpenFromReader(new FileCacherRead(path, cacheBlockSize), resources, options, readOffset, readEnd);
}

int SerializedFile::OpenFromReader(CacheReaderBase* reader, ResourceImageGroup resources, uint32_t options,
                                   uint32_t readOffset, int64_t readEnd)
{
    // Ownership passes before any check can fail, so the destructor deletes the reader even after
    // an unsuccessful open, and the caller must not.
    m_Reader = reader;
    m_Resources = resources;
    if (m_Path.empty())
        m_Path = reader->GetPathName();
    m_ReadOffset = readOffset;
    // A negative readEnd means the end of the data, and the next line clamps larger values. For
    // 1000 bytes of data, both -1 and 5000 end up as 1000.
    m_ReadEnd = readEnd < 0 ? reader->GetDataLength() : static_cast<uint64_t>(readEnd);
    m_ReadEnd = std::min<uint64_t>(m_ReadEnd, reader->GetDataLength());
    // The added flag stays in m_Options and so reaches every transfer ReadObject makes, as well as
    // the key of the class tree cache.
    m_Options = options | kSerializeGameRelease;
    // A provisional value: both version branches below overwrite it with the byte order stored in
    // the file.
    m_Endianess = (options & kSwapEndianess) ? 1 : 0;

    // The first test keeps the unsigned subtraction in the second from wrapping. Together they
    // ensure a whole header fits between m_ReadOffset and m_ReadEnd.
    if (m_ReadEnd < kSerializedFileHeaderSize || m_ReadEnd - kSerializedFileHeaderSize < m_ReadOffset)
        return -1;
    uint8_t header[kSerializedFileHeaderSize];
    if (!reader->DirectRead(header, m_ReadOffset, sizeof(header)))
        return -1;
    const uint32_t metadataSize = BigEndian32(header + 0);
    const uint32_t fileSize = BigEndian32(header + 4);
    const uint32_t version = BigEndian32(header + 8);
    uint32_t dataOffset = BigEndian32(header + 12);
    m_Version = version;
    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return -1;
    // A format newer than this code supports returns 1, which lets a caller tell it from a
    // malformed or unreadable file, which returns -1.
    if (version > kSerializedFileMaxVersion)
        return 1;
    // Summed in 64 bits, so a large offset plus a large size cannot wrap round and pass.
    if (uint64_t(m_ReadOffset) + fileSize > m_ReadEnd)
        return -1;
    uint64_t metadataStart;
    uint32_t metadataLength;
    uint32_t dataLimit;
    // From version 9 the metadata follows the header. Before that it is the tail of the file and
    // begins with a byte-order byte: with fileSize 1000 and metadataSize 200, that byte is at 800,
    // the metadata fills 801 to 999 and object data must end by 800.
    if (version >= 9)
    {
        if (dataOffset > fileSize)
            return -1;
        m_Endianess = header[16];
        metadataStart = m_ReadOffset + uint64_t(kSerializedFileHeaderSize);
        metadataLength = metadataSize;
        if (uint64_t(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return -1;
        dataLimit = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize)
            return -1;
        // In these versions object starts count from the beginning of the file, so nothing is
        // added to them and the header's fourth word is ignored.
        dataOffset = 0;
        metadataStart = m_ReadOffset + uint64_t(fileSize - metadataSize);
        uint8_t endian = 0;
        if (!reader->DirectRead(&endian, metadataStart, 1))
            return -1;
        m_Endianess = endian;
        metadataStart += 1;
        metadataLength = metadataSize - 1;
        dataLimit = fileSize - metadataSize;
    }
    // The flag is later used as a plain yes or no for swapping, so any value other than 0 or 1 is
    // refused here.
    if (m_Endianess > 1)
        return -1;
    dynamic_array<uint8_t> metadata(kMemSerialization);
    // The contents need no clearing, because DirectRead either fills the whole buffer or fails the
    // open.
    metadata.resize_uninitialized(metadataLength);
    if (metadataLength > 0 && !reader->DirectRead(metadata.data(), metadataStart, metadataLength))
        return -1;
    if (!ReadMetadata(metadata.data(), metadata.size(), dataOffset, dataLimit))
        return -1;
    // Versions up to 10 have no script type table, so it is rebuilt from the objects' own bytes.
    // This needs the trees, objects and externals from ReadMetadata, and must precede
    // ReplaceClassIDs, which looks at scriptTypeIndex.
    if (version <= 10 && !DeriveScriptTypes())
        return -1;
    ReplaceClassIDs();
    return 0;
}

namespace
{
// The object table, ascending by path ID; every object's bytes lie inside the
// data (dataOffset is added to each start).
bool ReadObjectTable(MetaCursor& c, uint32_t N, size_t size, uint32_t dataOffset, uint32_t dataLimit,
                     std::vector<SerializedObjectInfo>& objects)
{
    const int32_t objectCount = c.Read<int32_t>();
    // Bounds the reserve below by the block size: 1600 bytes of metadata can claim at most 100
    // objects. The smallest record takes 20 bytes, so no complete table is refused.
    if (!c.ok || objectCount < 0 || static_cast<size_t>(objectCount) > size / 16)
        return false;
    objects.reserve(static_cast<size_t>(objectCount));
    // Each object's bytes lie in the data, and the table ascends strictly:
    // objects are found by bisection.
    const auto append = [&](SerializedObjectInfo& o, uint32_t byteStart) {
        // Computed in 64 bits so the sums cannot wrap. A byteStart of 100 with dataOffset 4096
        // gives 4196, and a 50-byte object then ends at 4246, which must not exceed dataLimit.
        const uint64_t start = uint64_t(byteStart) + dataOffset;
        if (start > 0xFFFFFFFFu || start + o.byteSize > 0xFFFFFFFFu || start + o.byteSize > dataLimit)
            return false;
        o.byteStart = static_cast<uint32_t>(start);
        // An equal ID fails as well as a smaller one, so duplicate path IDs make the whole table
        // invalid.
        if (!objects.empty() && objects.back().pathID >= o.pathID)
            return false;
        objects.push_back(o);
        return true;
    };
    // Byte-swapped files take the field loop further down, because the copies here use the bytes
    // as they stand.
    if (N >= 14 && !c.swap && objectCount > 0)
    {
        // Records of one size, each starting 4-aligned: when the whole table
        // is there, read it without a bounds check per field.
        c.Align4();
        // Version 15 adds one byte for stripped, making a record 25 bytes with a stride of 28. In
        // version 14 both are 24.
        const size_t record = N >= 15 ? 25 : 24;
        const size_t stride = (record + 3) & ~size_t(3);
        const size_t count = static_cast<size_t>(objectCount);
        // The last record needs no trailing padding: three version 15 records take 2 * 28 + 25 =
        // 81 bytes, not 84.
        if (c.ok && static_cast<size_t>(c.end - c.cur) >= (count - 1) * stride + record)
        {
            const uint8_t* p = c.cur;
            for (size_t i = 0; i < count; ++i, p += stride)
            {
                SerializedObjectInfo o;
                uint32_t byteStart;
                uint16_t classID;
                uint16_t scriptIndex;
                std::memcpy(&o.pathID, p, 8);
                std::memcpy(&byteStart, p + 8, 4);
                std::memcpy(&o.byteSize, p + 12, 4);
                std::memcpy(&o.typeID, p + 16, 4);
                std::memcpy(&classID, p + 20, 2);
                std::memcpy(&scriptIndex, p + 22, 2);
                o.classID = static_cast<int16_t>(classID);
                // 0xFFFF is the stored mark for an object without a script and becomes -1.
                o.scriptTypeIndex = scriptIndex != 0xFFFF ? static_cast<int16_t>(scriptIndex) : -1;
                o.stripped = N >= 15 ? p[24] : 0;
                if (!append(o, byteStart))
                    return false;
            }
            // Leaves the cursor where the field loop would, right after the last record without
            // its padding. After two version 15 records p is 56 bytes on, and the cursor lands at
            // 56 - 28 + 25 = 53.
            c.cur = p - stride + record;
            return true;
        }
    }
    for (int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo o;
        if (N >= 14)
        {
            // The padding came with the 64-bit path IDs. Earlier records are 20 bytes, packed with
            // no gaps.
            c.Align4();
            o.pathID = c.Read<int64_t>();
        }
        else
            o.pathID = c.Read<int32_t>();
        const uint32_t byteStart = c.Read<uint32_t>();
        o.byteSize = c.Read<uint32_t>();
        o.typeID = c.Read<int32_t>();
        o.classID = static_cast<int16_t>(c.Read<uint16_t>());
        const uint16_t scriptIndex = c.Read<uint16_t>();
        // Before version 11 the two bytes are still consumed to keep the cursor in step, but the
        // value is dropped and DeriveScriptTypes fills in the index later.
        o.scriptTypeIndex = (N >= 11 && scriptIndex != 0xFFFF) ? static_cast<int16_t>(scriptIndex) : -1;
        o.stripped = N >= 15 ? c.Read<uint8_t>() : 0;
        if (!c.ok || !append(o, byteStart))
            return false;
    }
    return true;
}

// The script type table (version 11 on).
bool ReadScriptTypes(MetaCursor& c, uint32_t N, size_t size, std::vector<ScriptTypeReference>& scripts)
{
    // Having no table is a success. The list stays empty for DeriveScriptTypes to fill.
    if (N < 11)
        return true;
    const int32_t scriptCount = c.Read<int32_t>();
    // The smallest entry is two 32-bit values, hence at most one entry per 8 bytes of metadata.
    if (!c.ok || scriptCount < 0 || static_cast<size_t>(scriptCount) > size / 8)
        return false;
    for (int32_t i = 0; i < scriptCount; ++i)
    {
        ScriptTypeReference s;
        s.localFileID = c.Read<int32_t>();
        if (N >= 14)
        {
            c.Align4();
            s.pathID = c.Read<int64_t>();
        }
        else
            s.pathID = c.Read<int32_t>();
        scripts.push_back(s);
    }
    // An entry cut short by the end of the block shows up in c.ok rather than in this result, and
    // ReadExternals tests that flag first.
    return true;
}

bool ReadExternals(MetaCursor& c, uint32_t N, size_t size, std::vector<ExternalReference>& externals)
{
    const int32_t externalCount = c.Read<int32_t>();
    // Every entry takes at least the one byte of a string terminator, so the count cannot exceed
    // the block size.
    if (!c.ok || externalCount < 0 || static_cast<size_t>(externalCount) > size)
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference e;
        // Read only to move past it; the value is not kept.
        if (N >= 6)
            c.ReadString();
        if (N >= 5)
        {
            for (uint32_t& w : e.guid)
                w = c.Read<uint32_t>();
            e.kind = c.Read<int32_t>();
        }
        e.pathName = c.ReadString();
        if (!c.ok)
            return false;
        externals.push_back(e);
    }
    return true;
}

// Script types must name an entry of their table and a known file.
bool ScriptReferencesResolve(const std::vector<SerializedObjectInfo>& objects,
                             const std::vector<ScriptTypeReference>& scripts,
                             const std::vector<ExternalReference>& externals)
{
    // An index of -1 means no script and passes.
    for (const SerializedObjectInfo& o : objects)
        if (o.scriptTypeIndex >= 0 && static_cast<size_t>(o.scriptTypeIndex) >= scripts.size())
            return false;
    // File IDs count externals from 1, and 0 refers to none of them. With three externals, 0 to 3
    // pass and 4 fails. Later code indexes both tables relying on these two loops.
    for (const ScriptTypeReference& s : scripts)
        if (s.localFileID < 0 || static_cast<size_t>(s.localFileID) > externals.size())
            return false;
    return true;
}
} // namespace

bool SerializedFile::ReadMetadata(const uint8_t* data, size_t size, uint32_t dataOffset, uint32_t dataLimit)
{
    const uint32_t N = m_Version;
    MetaCursor c{data, data, data + size, m_Endianess != 0};
    std::string engineVersion;
    if (N >= 7)
        engineVersion = c.ReadString();
    if (N >= 8)
    {
        // Tested before the tables are parsed, so a file for another platform is reported as such
        // and not as a parse failure further on.
        const int32_t platform = c.Read<int32_t>();
        if (!c.ok)
            return false;
        VELTO_FAIL_IF_V(platform != static_cast<int32_t>(kSerializedFileTargetPlatform),
                        "The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                        "target platform that it is used by.\nFile's Build target is: " +
                            std::to_string(platform) + "\n",
                        false);
    }
    int32_t typeCount;
    if (N >= 13)
    {
        // From version 13 a type entry may come without a tree, so a flag says whether trees are
        // present. In older versions each entry carries one, and a nonzero count is enough.
        m_HasTypeTrees = c.Read<uint8_t>() != 0;
        typeCount = c.Read<int32_t>();
    }
    else
    {
        typeCount = c.Read<int32_t>();
        m_HasTypeTrees = typeCount > 0;
    }
    if (!c.ok || typeCount < 0 || static_cast<size_t>(typeCount) > size)
        return false;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        const int32_t classID = c.Read<int32_t>();
        // A class ID that occurs twice lands in the same entry, and the tree allocated the first
        // time is reused below instead of being leaked.
        SerializedType& type = m_Types[classID];
        if (N >= 13)
        {
            // Negative IDs carry four extra words ahead of the hash. They must be consumed here or
            // everything after them would be read out of place.
            if (classID < 0)
                for (uint32_t& w : type.scriptID)
                    w = c.Read<uint32_t>();
            for (uint32_t& w : type.typeHash)
                w = c.Read<uint32_t>();
        }
        if (!c.ok)
            return false;
        if (N < 13 || m_HasTypeTrees)
        {
            if (type.tree == nullptr)
                type.tree = new TypeTree();
            // The next entry is parsed from c.cur, so this call has to leave it just past the
            // tree.
            if (!type.tree->Read(c.cur, c.end, static_cast<int>(N), m_Endianess != 0))
                return false;
        }
    }
    // Versions 7 to 13 store one more word here, which is skipped to reach the object table.
    if (N >= 7 && N <= 13)
        c.Read<int32_t>();
    if (!ReadObjectTable(c, N, size, dataOffset, dataLimit, m_Objects))
        return false;
    if (!ReadScriptTypes(c, N, size, m_ScriptTypes))
        return false;
    if (!ReadExternals(c, N, size, m_Externals))
        return false;
    // A trailing string, consumed but not kept. The ok test after it also catches a failure left
    // over from the earlier tables.
    if (N >= 5)
        c.ReadString();
    if (!c.ok)
        return false;

    // Has to wait until all three tables are loaded, because the script types are stored ahead of
    // the externals they refer to.
    if (!ScriptReferencesResolve(m_Objects, m_ScriptTypes, m_Externals))
        return false;

    // Without stored trees the bytes are read with the running classes' layouts, so the engine
    // version has to match. Files with trees, with no objects or with the builtin resources option
    // skip the test.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kBuiltinResourcesOption) == 0)
    {
        // With a line feed, only the text after it counts: "5.2.3p1" followed by a line feed and
        // "2" passes on the "2". Without one, the whole string must equal the expected version.
        const size_t lineFeed = engineVersion.find('\n');
        const bool matches = lineFeed != std::string::npos ? engineVersion.substr(lineFeed + 1) == "2"
                                                           : engineVersion == kSerializedFileEngineVersion;
        VELTO_FAIL_IF_V(!matches,
                        "Invalid serialized file version. File: \"" + m_Path + "\". Expected version: " +
                            kSerializedFileEngineVersion + ". Actual version: " + engineVersion + ".",
                        false);
    }
    return true;
}

// Finds each behaviour's script reference by adding up the stored sizes of the fields ahead of
// m_Script, reads the file ID and path ID found there, and gives equal pairs one shared entry in
// m_ScriptTypes.
bool SerializedFile::DeriveScriptTypes()
{
    for (SerializedObjectInfo& o : m_Objects)
    {
        if (o.classID != kClassMonoBehaviour)
            continue;
        // Uses find rather than the subscript operator, so an unknown type is an error and does
        // not create an empty entry.
        auto type = m_Types.find(o.typeID);
        VELTO_FAIL_IF_V(type == m_Types.end() || type->second.tree == nullptr, "Script extraction failure", false);
        uint64_t offset = 0;
        bool found = false;
        for (TypeTreeIterator c = type->second.tree->Root().Children(); c; c = c.Next())
        {
            if (std::strcmp(c.Name(), "m_Script") == 0)
            {
                found = true;
                break;
            }
            // A size of -1 marks a field whose length varies, so the position of anything behind
            // it cannot be computed. found stays false and the file is refused.
            if (c->m_ByteSize == -1)
                break;
            offset += static_cast<uint32_t>(c->m_ByteSize);
            // A field with this flag is padded to 4 bytes: a 4-byte field and then an aligned
            // 1-byte field move the offset from 4 to 5 and on to 8.
            if (c->m_MetaFlag & kAlignBytesFlag)
                offset = (offset + 3) & ~uint64_t(3);
        }
        VELTO_FAIL_IF_V(!found || offset + 8 > o.byteSize, "Script extraction failure", false);
        int32_t pair[2];
        // byteStart already includes the data offset, so only the file's own position within the
        // reader is added.
        if (!m_Reader->DirectRead(pair, uint64_t(m_ReadOffset) + o.byteStart + offset, 8))
            return false;
        if (m_Endianess)
        {
            SwapEndianBytes(pair[0]);
            SwapEndianBytes(pair[1]);
        }
        // ScriptReferencesResolve ran before these entries existed, so the same range rule is
        // applied here. ReplaceClassIDs depends on it when it indexes the externals.
        if (pair[0] < 0 || static_cast<size_t>(pair[0]) > m_Externals.size())
            return false;
        size_t index = 0;
        while (index < m_ScriptTypes.size() &&
               !(m_ScriptTypes[index].localFileID == pair[0] && m_ScriptTypes[index].pathID == pair[1]))
            ++index;
        if (index == m_ScriptTypes.size())
            m_ScriptTypes.push_back(ScriptTypeReference{pair[0], pair[1]});
        o.scriptTypeIndex = static_cast<int16_t>(index);
    }
    return true;
}

// Maps stored class IDs to the ones used at run time. Only classID changes: typeID keeps the
// stored number, by which ReadObject finds the type entry.
void SerializedFile::ReplaceClassIDs()
{
    for (SerializedObjectInfo& o : m_Objects)
    {
        switch (o.classID)
        {
            case 114:
                if (o.scriptTypeIndex >= 0)
                {
                    const ScriptTypeReference& s = m_ScriptTypes[static_cast<size_t>(o.scriptTypeIndex)];
                    // An ID of 0 names no external, so it must be excluded before the subtraction
                    // below. An ID of 1 maps to index 0.
                    if (s.localFileID > 0 && s.pathID == 12000)
                    {
                        const ExternalReference& e = m_Externals[static_cast<size_t>(s.localFileID - 1)];
                        if (e.pathName == "library/velto default resources" ||
                            (e.guid[0] == 0 && e.guid[1] == 0 && e.guid[2] == 14 && e.guid[3] == 0))
                        {
                            o.classID = 218;
                            // The object no longer counts as scripted, so GetProduceData reports
                            // no script for it.
                            o.scriptTypeIndex = -1;
                        }
                    }
                }
                break;
            case 241:
                o.classID = 240;
                break;
            case 243:
                o.classID = 273;
                break;
            case 245:
                o.classID = 272;
                break;
            case 1012:
                o.classID = 1011;
                break;
            default:
                break;
        }
    }
}

const SerializedObjectInfo* SerializedFile::FindObject(int64_t pathID) const
{
    // Loads walk the table in order, asking twice per object (to produce it,
    // then to read it): the last hit and the entry after it come first.
    const size_t count = m_Objects.size();
    // The hint is only a guess, and the path ID is compared before it is trusted. A stale value
    // stored by another thread costs a binary search but cannot give a wrong object, so relaxed
    // ordering is enough.
    const size_t hint = m_FindHint.load(std::memory_order_relaxed);
    for (size_t i = hint; i < count && i <= hint + 1; ++i)
        if (m_Objects[i].pathID == pathID)
        {
            m_FindHint.store(i, std::memory_order_relaxed);
            return &m_Objects[i];
        }
    // Depends on the strictly ascending order that ReadObjectTable enforces.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                               [](const SerializedObjectInfo& o, int64_t id) { return o.pathID < id; });
    if (it == m_Objects.end() || it->pathID != pathID)
        return nullptr;
    m_FindHint.store(static_cast<size_t>(it - m_Objects.begin()), std::memory_order_relaxed);
    return &*it;
}

int SerializedFile::GetClassID(int64_t pathID) const
{
    const SerializedObjectInfo* o = FindObject(pathID);
    return o ? o->classID : -1;
}

bool SerializedFile::GetProduceData(int64_t pathID, int& classID, LocalObjectID& script, MemoryLabel& label) const
{
    const SerializedObjectInfo* o = FindObject(pathID);
    if (o == nullptr)
        return false;
    classID = o->classID;
    // File ID -1 stands for no script, since 0 is a valid file ID in a script reference.
    script = LocalObjectID{-1, 0};
    if (o->scriptTypeIndex >= 0)
    {
        const ScriptTypeReference& s = m_ScriptTypes[static_cast<size_t>(o->scriptTypeIndex)];
        script = LocalObjectID{s.localFileID, s.pathID};
    }
    label = m_ObjectMemLabel;
    return true;
}

void SerializedFile::GetProducibleObjects(std::vector<int64_t>& out, std::vector<int>* classIDs) const
{
    out.reserve(out.size() + m_Objects.size());
    if (classIDs != nullptr)
        classIDs->reserve(classIDs->size() + m_Objects.size());
    for (const SerializedObjectInfo& o : m_Objects)
    {
        const ClassRecord* record = GetClassRecord(o.classID);
        // Classes that are unknown, abstract or without a factory are left out of both lists, so
        // out and classIDs gain entries in step.
        if (record && record->factory && !record->isAbstract)
        {
            out.push_back(o.pathID);
            if (classIDs != nullptr)
                classIDs->push_back(o.classID);
        }
    }
}

bool SerializedFile::GetStoredScript(int64_t pathID, ScriptTypeReference& out) const
{
    const SerializedObjectInfo* o = FindObject(pathID);
    // On failure out is left untouched.
    if (o == nullptr || o->scriptTypeIndex < 0 || static_cast<size_t>(o->scriptTypeIndex) >= m_ScriptTypes.size())
        return false;
    out = m_ScriptTypes[static_cast<size_t>(o->scriptTypeIndex)];
    return true;
}

namespace
{
// Whether the class's fields (current's top level) are stored as one run of
// equal subtrees, in order, behind stored fields of fixed size only; the run
// starts offset bytes into the object. Every stored top-level name must be
// unique, so that a type-checked read finds each field in the run and only
// there.
bool FindStoredRun(const TypeTree& current, const TypeTree& stored, SerializedType& type)
{
    const TypeTreeIterator classRoot = current.Root();
    const TypeTreeIterator storedRoot = stored.Root();
    const TypeTreeNode& cr = classRoot.GetNode();
    const TypeTreeNode& sr = storedRoot.GetNode();
    // The exclusive or leaves the bits in which the two flags differ, and the mask keeps only the
    // alignment bit. Any other difference in flags is accepted.
    if (cr.m_Version != sr.m_Version || ((cr.m_MetaFlag ^ sr.m_MetaFlag) & kAlignBytesFlag) != 0 ||
        !TypeNamesEqual(classRoot.Name(), storedRoot.Name()) || !TypeNamesEqual(classRoot.Type(), storedRoot.Type()))
        return false;
    std::vector<TypeTreeIterator> storedFields;
    for (TypeTreeIterator c = storedRoot.Children(); c; c = c.Next())
        storedFields.push_back(c);
    for (size_t i = 0; i < storedFields.size(); ++i)
        for (size_t j = i + 1; j < storedFields.size(); ++j)
            if (std::strcmp(storedFields[i].Name(), storedFields[j].Name()) == 0)
                return false;
    const TypeTreeIterator first = classRoot.Children();
    if (!first)
        return false;
    uint64_t offset = 0;
    for (size_t k = 0; k < storedFields.size(); ++k)
    {
        // The class's first field marks where the run must begin. If the file stores a (4 bytes),
        // b (8 bytes), x, y and the class has x, y, the run starts at offset 12 and has a count of
        // 2.
        if (std::strcmp(storedFields[k].Name(), first.Name()) == 0)
        {
            uint32_t count = 0;
            size_t s = k;
            for (TypeTreeIterator c = first; c; c = c.Next(), ++s, ++count)
                if (s >= storedFields.size() || !EqualSubtrees(c, storedFields[s]))
                    return false;
            if (offset > 0xFFFFFFFFu)
                return false;
            type.runOffset = static_cast<uint32_t>(offset);
            // Kept as a node index so AskedForRunOnly can start walking the stored tree from the
            // same field.
            type.runFirst = storedFields[k].GetIndex();
            type.runCount = count;
            return true;
        }
        const TypeTreeNode& n = storedFields[k].GetNode();
        // A field of varying length, or one involving alignment, ahead of the run would keep the
        // start from being one fixed offset for every object of the type.
        if (n.m_ByteSize == -1 || (n.m_MetaFlag & (kAnyChildUsesAlignBytesFlag | kAlignBytesFlag)) != 0)
            return false;
        offset += static_cast<uint32_t>(n.m_ByteSize);
    }
    return false;
}

// Whether a type-checked read asked for exactly the run's fields, in order.
bool AskedForRunOnly(const std::vector<const char*>& asked, const TypeTree& stored, const SerializedType& type)
{
    if (asked.size() != type.runCount)
        return false;
    // Starts at the run's first field and follows its siblings, so a name that is missing, extra
    // or out of order gives false.
    TypeTreeIterator field(&stored, type.runFirst);
    for (const char* name : asked)
    {
        if (!field || std::strcmp(field.Name(), name) != 0)
            return false;
        field = field.Next();
    }
    return true;
}
} // namespace

namespace
{
// The running classes' own trees, built once a process each: a class's
// stored fields are fixed when it is compiled and a class ID once registered
// keeps its class, so a tree is keyed by class ID and the build's flags. A
// class whose fields can change while it runs (HasVariableLayout) is never
// kept here. Trees stay until the shutdown pass.
struct ClassTreeCache
{
    // References to std::map entries survive later insertions. ClassTreeForComparison relies on
    // this when it returns one after its lock is gone.
    std::map<std::pair<int, uint32_t>, TypeTree> trees;
};
// Held around each use of the cache in ClassTreeForComparison, including the call that creates it
// on first use.
Mutex gClassTreeMutex;
LabelledGlobalObject<ClassTreeCache> gClassTrees("ClassTypeTrees", "Serialize", kMemSerialization, 16,
                                                 kLabelledGlobalCreateOnFirstUse, 0, &gClassTreeMutex);

// Object's class tree for a comparison with stored ones: the process's copy,
// or for a class of variable layout one built into `scratch` now.
const TypeTree& ClassTreeForComparison(Object& object, uint32_t flags, TypeTree& scratch)
{
    if (object.HasVariableLayout())
    {
        GenerateTypeTree(object, scratch, flags);
        return scratch;
    }
    // The flags belong in the key because they are passed to the build, so trees made with
    // different flags must not stand in for each other.
    const std::pair<int, uint32_t> key(object.GetClassID(), flags);
    {
        MutexAutoLock lock(gClassTreeMutex);
        const ClassTreeCache& cache = *gClassTrees.GetOrCreate();
        const auto found = cache.trees.find(key);
        if (found != cache.trees.end())
            return found->second;
    }
    // Built outside the lock: another thread may build the same tree meanwhile
    // and the first one in is kept.
    GenerateTypeTree(object, scratch, flags);
    MutexAutoLock lock(gClassTreeMutex);
    // emplace leaves an existing entry alone and returns it, so threads that raced all get the
    // same tree. The result refers to the map's copy, not to scratch.
    return gClassTrees.GetOrCreate()->trees.emplace(key, scratch).first->second;
}

// A type-checked read starts from the class's reset values (fields the file
// lacks keep them); an object produced just for the read has them already
// where the class says so.
void ResetBeforeTypeCheckedRead(Object& object, bool fresh)
{
    if (!fresh || !object.IsResetNoOpWhenFresh())
        object.Reset();
}
} // namespace

// Fills object from the bytes stored under pathID. The outcome goes to m_LastReadResult as well as
// the return value, and the type's comparison state is updated so that later objects of the type
// can take a faster path.
bool SerializedFile::ReadObject(int64_t pathID, int threaded, bool persistent, TypeTree** storedTree,
                                bool* readWithTypeTree, Object& object, bool fresh)
{
    // The outputs are set before the lookup, so an unknown path ID still leaves them defined.
    if (readWithTypeTree)
        *readWithTypeTree = false;
    if (storedTree)
        *storedTree = nullptr;
    m_LastReadResult = kReadFailed;
    const SerializedObjectInfo* o = FindObject(pathID);
    if (o == nullptr)
        return false;
    SerializedType& type = m_Types[o->typeID];
    // False when the class ID was replaced on opening: an object stored as 241 is now class 240.
    // The tree comparison is then skipped, since the entry's cached state describes the stored
    // type's own class.
    const bool ownClass = object.GetClassID() == o->typeID;
    // A matchState of -1 means not compared yet. The result is cached in the type entry, so later
    // objects of the type skip the comparison.
    if (m_HasTypeTrees && ownClass && type.matchState == -1)
    {
        if (type.tree == nullptr)
            type.matchState = 1;
        else
        {
            TypeTree scratch;
            const TypeTree& current =
                ClassTreeForComparison(object, m_Options | kBuildTypeTreeForComparison, scratch);
            type.matchState = EqualTypeTrees(current, *type.tree) ? 0 : 1;
            // The run is later read with the plain binary transfer, which does no swapping, and
            // needs a layout that stays the same between objects. Other types are marked as having
            // no run.
            if (type.matchState == 1)
                type.runState = !m_Endianess && !object.HasVariableLayout() && FindStoredRun(current, *type.tree, type)
                                    ? SerializedType::kRunToConfirm
                                    : SerializedType::kRunNone;
        }
    }
    object.SetIsPersistent(persistent);
    TransferFlags flags = m_Options | kReadWriteFromSerializedFile;
    if (m_Endianess)
        flags |= kSwapEndianess;
    if (threaded == 1)
        flags |= kThreadedSerialization;
    const uint64_t start = uint64_t(m_ReadOffset) + o->byteStart;
    const MemoryLabel label = m_ObjectMemLabel;
    uint64_t consumed;
    bool ok;
    bool outOfBounds;
    // The size test keeps the subtraction below from wrapping for an object shorter than the run's
    // offset.
    if (type.runState == SerializedType::kRunConfirmed && ownClass &&
        !object.HasVariableLayout() && o->byteSize >= type.runOffset)
    {
        // The class's own fields, read as binary where they are stored; the
        // fields around them are skipped as a type-checked read skips them.
        BinaryReadTransfer transfer(flags, label);
        for (int i = 0; i < ResourceImageGroup::kSlotCount; ++i)
            transfer.GetReader().m_ResourceImages[i] = m_Resources.images[i];
        // The window covers the object from the run onwards: a 100-byte object with runOffset 12
        // leaves 88 readable bytes.
        transfer.GetReader().Init(m_Reader, start + type.runOffset, o->byteSize - type.runOffset, &m_HeldBlock);
        ResetBeforeTypeCheckedRead(object, fresh);
        object.TransferBinaryRead(transfer);
        outOfBounds = transfer.GetReader().IsOutOfBounds();
        consumed = transfer.GetReader().End(&m_HeldBlock) - start;
        if (readWithTypeTree)
            *readWithTypeTree = true;
        // The size is not compared here, because stored fields behind the run stay unread and
        // consumed may rightly fall short of byteSize.
        ok = !outOfBounds;
    }
    else if (type.tree && type.matchState != 0)
    {
        // One transfer per file keeps its field stacks; a read nested in
        // another of this file makes its own.
        std::optional<TypeCheckedReadTransfer> nested;
        const bool reuse = !m_TypeCheckedBusy;
        if (!reuse)
            nested.emplace(flags, label);
        else if (m_TypeCheckedTransfer == nullptr)
            m_TypeCheckedTransfer = velto::NewWithLabel<TypeCheckedReadTransfer>(kMemSerialization, flags, label);
        else
            m_TypeCheckedTransfer->Reuse(flags, label);
        TypeCheckedReadTransfer& transfer = reuse ? *m_TypeCheckedTransfer : *nested;
        // Set before the object's transfer code runs, since that code may read another object of
        // this file and must then find the shared transfer taken.
        if (reuse)
            m_TypeCheckedBusy = true;
        // The plan is created once per type, is owned by the type entry and is handed to every
        // later type-checked read of it.
        if (type.plan == nullptr)
            type.plan = new TypeCheckedFieldPlan();
        transfer.SetupRead(m_Reader, start, o->byteSize, *type.tree, &m_HeldBlock, type.plan);
        // Recording is limited to reads using the shared transfer, because m_AskedFields is a
        // single list per file and a nested read would overwrite it.
        const bool confirming = reuse && type.runState == SerializedType::kRunToConfirm && ownClass &&
                                !object.HasVariableLayout();
        if (confirming)
        {
            m_AskedFields.clear();
            transfer.RecordTopLevelFields(&m_AskedFields);
        }
        ResetBeforeTypeCheckedRead(object, fresh);
        object.TransferTypeCheckedRead(transfer);
        // Detaches the list so that the next user of this transfer does not keep adding to it.
        transfer.RecordTopLevelFields(nullptr);
        outOfBounds = transfer.GetReader().IsOutOfBounds();
        // A read that ran out of bounds settles nothing, so the type stays to be confirmed and the
        // next object tries again.
        if (confirming && !outOfBounds)
            type.runState = AskedForRunOnly(m_AskedFields, *type.tree, type) ? SerializedType::kRunConfirmed
                                                                              : SerializedType::kRunNone;
        consumed = transfer.GetReader().End(&m_HeldBlock) - start;
        if (reuse)
            m_TypeCheckedBusy = false;
        if (readWithTypeTree)
            *readWithTypeTree = true;
        ok = !outOfBounds;
        // Reading too much is an error but reading less is not: the file may hold trailing fields
        // that the class does not ask for.
        if (consumed > o->byteSize)
        {
            ReportSerializationSizeMismatch(object, o->classID, o->byteSize, consumed);
            ok = false;
        }
    }
    else if (m_Endianess)
    {
        SwappedReadTransfer transfer(flags, label);
        transfer.GetReader().Init(m_Reader, start, o->byteSize, &m_HeldBlock);
        object.TransferSwappedRead(transfer);
        outOfBounds = transfer.GetReader().IsOutOfBounds();
        consumed = transfer.GetReader().End(&m_HeldBlock) - start;
        ok = !outOfBounds;
        // With no tree to guide the read, the class must consume exactly the stored bytes. A
        // difference either way means the layouts disagree.
        if (consumed != o->byteSize)
        {
            ReportSerializationSizeMismatch(object, o->classID, o->byteSize, consumed);
            ok = false;
        }
    }
    else
    {
        BinaryReadTransfer transfer(flags, label);
        for (int i = 0; i < ResourceImageGroup::kSlotCount; ++i)
            transfer.GetReader().m_ResourceImages[i] = m_Resources.images[i];
        transfer.GetReader().Init(m_Reader, start, o->byteSize, &m_HeldBlock);
        object.TransferBinaryRead(transfer);
        outOfBounds = transfer.GetReader().IsOutOfBounds();
        consumed = transfer.GetReader().End(&m_HeldBlock) - start;
        ok = !outOfBounds;
        if (consumed != o->byteSize)
        {
            ReportSerializationSizeMismatch(object, o->classID, o->byteSize, consumed);
            ok = false;
        }
    }
    // The type entry still owns this tree, so the caller must not delete it or use it after the
    // file is destroyed.
    if (storedTree)
        *storedTree = type.tree;
    // Running out of bounds takes precedence over a size mismatch when both happened.
    m_LastReadResult = ok ? kReadOK : (outOfBounds ? kReadFailed : kReadSizeMismatch);
    if (m_Options & kBuiltinResourcesOption)
        object.SetHideFlags(0x3F);
    return ok;
}

void ReportSerializationSizeMismatch(Object& object, int classID, uint32_t expected, uint64_t read)
{
    char message[1024];
    if (classID == kClassMonoBehaviour)
    {
        std::string name = "script unknown or not yet loaded";
        // The stored class ID can say behaviour while the live object is something else, so the
        // script is looked up only when the object really derives from that class. Otherwise the
        // generic wording stays.
        if (object.IsDerivedFromClassID(kClassMonoBehaviour))
        {
            Object* script = FindObjectIncludingPendingLoads(ScriptComponents().GetScriptAssetID(object), 1);
            EngineString scriptName;
            if (ScriptComponents().GetScriptAssetFullClassName(script, scriptName))
                name = "probably " + std::string(scriptName.c_str()) + "?";
        }
        snprintf(message, sizeof(message),
                 "A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but "
                 "expected %d bytes)\nDid you #ifdef VELTO_EDITOR a section of your serialized properties in any of "
                 "your scripts?",
                 name.c_str(), static_cast<int>(read), static_cast<int>(expected));
    }
    else
        snprintf(message, sizeof(message),
                 "Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                 ClassIDToName(classID), static_cast<int>(read), static_cast<int>(expected));
    ErrorStringObject(static_cast<const char*>(message), object.GetInstanceID());
}

// Describes the object's layout by running its own transfer code against a builder that records
// fields in tree. Earlier contents are cleared, so a tree can be reused.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Clear();
    const ClassRecord* record = GetClassRecord(object.GetClassID());
    // A class without a record passes a size of 0.
    TypeTreeBuildTransfer transfer(tree, flags, &object, record ? static_cast<size_t>(record->size) : 0);
    object.TransferTypeTreeBuild(transfer);
}

void WriteObjectToBuffer(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    buffer.clear();
    MemoryCacheWriter writer(buffer);
    BinaryWriteTransfer transfer(flags, &writer);
    object.TransferBinaryWrite(transfer);
    // The position is taken before CompleteWriting and must equal the final buffer size, which
    // exposes bytes lost or left over when the writer finishes.
    const uint64_t end = transfer.GetWriter().GetPosition();
    if (!transfer.CompleteWriting() || end != buffer.size())
        ErrorString("Error while writing serialized data.");
}

// The counterpart of WriteObjectToBuffer. No type information travels with the bytes, so the
// object needs the same layout and the flags must match those used for writing.
void ReadObjectFromBuffer(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    MemoryCacheReader reader(buffer);
    BinaryReadTransfer transfer(flags, object.GetMemoryLabel());
    transfer.GetReader().Init(&reader, 0, buffer.size());
    object.TransferBinaryRead(transfer);
    // Only reading past the end is reported; unread bytes at the end of the buffer are accepted.
    if (transfer.GetReader().End() > buffer.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerializedObject(Object& source, Object& destination)
{
    VELTO_FAIL_IF(source.GetClassID() != destination.GetClassID(), "Source and Destination Types do not match");
    // Equal class IDs settle the layout for fixed classes. Where fields vary per object, the two
    // trees are compared first, because the buffer carries nothing that could reveal a mismatch.
    if (source.HasVariableLayout())
    {
        TypeTree a, b;
        GenerateTypeTree(source, a, kPerformUnloadDependencyTracking);
        GenerateTypeTree(destination, b, kPerformUnloadDependencyTracking);
        VELTO_FAIL_IF(!EqualTypeTrees(a, b), "Source and Destination Types do not match");
    }
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToBuffer(source, buffer, kPerformUnloadDependencyTracking);
    ReadObjectFromBuffer(destination, buffer, kPerformUnloadDependencyTracking);
    // Runs last, once all fields of the destination have been overwritten.
    destination.PostLoad(4);
}
