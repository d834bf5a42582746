/*
 * Builds serialized files in memory with SerializedFileWriter, opens them through SerializedFile
 * and compares what comes back with what went in. The rejection tests either patch chosen bytes of
 * a good file or write one with options the reader refuses, then check the open result and
 * sometimes the log. Those patches depend on the exact layout of the header, object table and
 * script table, so a change of format has to be followed in the offsets here. Each test calls
 * EnsureObjectModel before it creates objects or opens files, and releases a file even when its
 * open failed.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TransferBase.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

using objects_test::LogCapture;

namespace
{
// Owns the bytes a memory reader reads.
class OwnedMemoryReader : public MemoryCacheReader
{
public:
    explicit OwnedMemoryReader(dynamic_array<uint8_t> bytes) : MemoryCacheReader(m_Bytes), m_Bytes(std::move(bytes)) {}

private:
    // Held by value, so the reader keeps working after the array passed to OpenBytes has gone out
    // of scope.
    dynamic_array<uint8_t> m_Bytes;
};

// Returns the file even when the open fails: result carries the verdict (0 for success), and the
// caller has to call Release in both cases.
SerializedFile* OpenBytes(const dynamic_array<uint8_t>& bytes, int& result, uint32_t options = 0)
{
    SerializedFile* file = new SerializedFile();
    // The reader gets its own copy of the bytes. The tests keep no pointer to it and deal only
    // with the file from here on.
    result = file->OpenFromReader(new OwnedMemoryReader(bytes), ResourceImageGroup(), options, 0, -1);
    return file;
}
} // namespace

TEST(SerializedFile, ObjectsRoundTripInEveryVersionByteOrderAndTreeForm)
{
    // One source object serves all 28 combinations (7 versions, 2 byte orders, 2 tree forms). Its
    // six numbers all differ, so a component read from the wrong place shows up in the comparison.
    objects_test::EnsureObjectModel();
    Transform* source = NewObject<Transform>();
    source->SetLocalPosition(Vector3f(1, 2, 3));
    source->SetLocalScale(Vector3f(4, 5, 6));
    for (uint32_t version = 9; version <= 15; ++version)
        for (bool big : {false, true})
            for (bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.version = version;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(source, 5);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                int result;
                SerializedFile* file = OpenBytes(bytes, result);
                // Stops the test at the first file that does not open, because the calls below
                // need loaded tables. The streamed values name the failing combination.
                ASSERT_EQ(0, result) << version << big << trees;
                ASSERT_TRUE(file->HasObject(5));
                EXPECT_EQ(kClassTransform, file->GetClassID(5));
                Transform* back = NewObject<Transform>();
                // Created just before the read, so it collects what ReadObject logs and not what
                // writing or opening may have logged. A read that succeeds but logs something
                // still fails the test.
                LogCapture log;
                bool withTree = false;
                TypeTree* stored = nullptr;
                EXPECT_TRUE(file->ReadObject(5, 1, false, &stored, &withTree, *back)) << version << big << trees;
                EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
                // Matching stored trees read by layout; no tree in new versions means none stored.
                EXPECT_FALSE(withTree);
                EXPECT_EQ(Vector3f(1, 2, 3), back->GetLocalPosition());
                EXPECT_EQ(Vector3f(4, 5, 6), back->GetLocalScale());
                file->Release();
                DestroySingleObject(back);
            }
    DestroySingleObject(source);
}

namespace
{
// A file of raw objects of distinct sizes and classes, and one external.
dynamic_array<uint8_t> RawObjectsFile(uint32_t version, bool big, const std::vector<int64_t>& pathIDs)
{
    // Object k has class 9000 + k and 4 * (k + 1) bytes of value 0xA0 + k. For k = 2 that is class
    // 9002 with twelve bytes of 0xA2, so an entry mixed up with its neighbour differs in class,
    // size and content.
    SerializedFileWriterOptions options;
    options.version = version;
    options.bigEndian = big;
    SerializedFileWriter writer(options);
    for (size_t k = 0; k < pathIDs.size(); ++k)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.resize_initialized(4 * (k + 1), uint8_t(0xA0 + k));
        writer.AddRawObject(pathIDs[k], int32_t(9000 + k), data, nullptr);
    }
    // Gives the file one external, which the reader only gets right if it has stepped over the
    // object table by the correct number of bytes.
    writer.AddExternal("library/other.assets");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

// Where the stored little-endian 64-bit value lies in bytes (-1: nowhere).
long FindValue(const dynamic_array<uint8_t>& bytes, int64_t value)
{
    // Adding 8 on the left keeps the bound right for arrays shorter than 8 bytes, where size() - 8
    // would wrap round. The first match wins, so callers need values that occur nowhere earlier in
    // the file.
    for (size_t at = 0; at + 8 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, &value, 8) == 0)
            return long(at);
    return -1;
}
} // namespace

// The object table reads as written in every version and byte order: each
// entry's path ID, class, size and place, and the externals behind it; a
// table that does not ascend, places bytes past the data or is cut short
// fails the open.
TEST(SerializedFile, ObjectTablesReadAsWrittenAndBadOnesFail)
{
    objects_test::EnsureObjectModel();
    for (uint32_t version = 9; version <= 15; ++version)
        for (bool big : {false, true})
        {
            SCOPED_TRACE(std::to_string(version) + (big ? " big-endian" : " little-endian"));
            // The IDs must be listed in ascending order, since the reader rejects a table that
            // does not ascend and the loop below compares entries by position.
            std::vector<int64_t> pathIDs = {1, 2, 9, 300, 0x5A5A0001};
            // This ID needs more than 32 bits, so it is only added for the versions whose table
            // stores 64-bit path IDs.
            if (version >= 14)
                pathIDs.push_back(0x123456789ALL);
            const dynamic_array<uint8_t> bytes = RawObjectsFile(version, big, pathIDs);
            int result;
            SerializedFile* file = OpenBytes(bytes, result);
            ASSERT_EQ(0, result);
            const std::vector<SerializedObjectInfo>& objects = file->GetObjects();
            ASSERT_EQ(pathIDs.size(), objects.size());
            for (size_t k = 0; k < objects.size(); ++k)
            {
                EXPECT_EQ(pathIDs[k], objects[k].pathID) << k;
                EXPECT_EQ(9000 + int(k), file->GetClassID(pathIDs[k])) << k;
                ASSERT_EQ(4 * (k + 1), objects[k].byteSize) << k;
                // The sum is formed in 64 bits so that a large start cannot wrap round to a small
                // end. It also guards the loop below, which uses byteStart as an index from the
                // beginning of the whole file.
                ASSERT_LE(uint64_t(objects[k].byteStart) + objects[k].byteSize, bytes.size()) << k;
                for (uint32_t b = 0; b < objects[k].byteSize; ++b)
                    ASSERT_EQ(uint8_t(0xA0 + k), bytes[objects[k].byteStart + b]) << k << " byte " << b;
            }
            ASSERT_EQ(1u, file->GetExternals().size());
            EXPECT_EQ("library/other.assets", file->GetExternals()[0].pathName);
            file->Release();
        }

    // One way to damage a good table. For a non-negative fieldOffset, four bytes of the record are
    // overwritten with value; otherwise value is not used and the header's metadata size is
    // lowered.
    struct Fault
    {
        const char* what;
        int64_t recordPathID; // the record patched (found by its stored path ID)
        int fieldOffset;      // into the record; -1: cut the metadata one byte short of the record's end
        uint32_t value;
    };
    // Within a record the path ID is at 0 (8 bytes), the start at 8 and the size at 12. A patch at
    // 0 replaces the low half of the path ID and leaves the zero upper half: the second record's
    // 0x5A5A0002 becomes 0x5A5A0001, a duplicate of the first.
    const Fault faults[] = {
        {"a path ID equal to the one before", 0x5A5A0002, 0, 0x5A5A0001},
        {"a path ID below the one before", 0x5A5A0003, 0, 0x5A5A0001},
        {"bytes past the data", 0x5A5A0003, 12, 0x7FFFFFFF},
        {"a start past the data", 0x5A5A0002, 8, 0x7FFFFFF0},
        {"metadata ending inside the last record", 0x5A5A0003, -1, 0},
    };
    // Only these versions are patched, because FindValue looks for a 64-bit path ID and the
    // offsets in faults assume that width.
    for (uint32_t version : {14u, 15u})
        for (const Fault& f : faults)
        {
            SCOPED_TRACE(std::to_string(version) + " " + f.what);
            dynamic_array<uint8_t> bytes = RawObjectsFile(version, false, {0x5A5A0001, 0x5A5A0002, 0x5A5A0003});
            const long at = FindValue(bytes, f.recordPathID);
            ASSERT_GE(at, 0);
            if (f.fieldOffset >= 0)
                std::memcpy(bytes.data() + at + f.fieldOffset, &f.value, 4);
            else
            {
                // Version 15 records are one byte longer than the 24 bytes of version 14. The size
                // has to be exact, or the cut would not fall inside the last record.
                const uint32_t record = version >= 15 ? 25 : 24;
                // The metadata size counts from the end of the header. The last record ends at at
                // + record, so taking off one byte and the header leaves a table that lacks just
                // its final byte.
                const uint32_t metadata = uint32_t(at) + record - 1 - kSerializedFileHeaderSize;
                // The header's size field is big-endian even though this file's tables are
                // little-endian, hence the bytes are laid out by hand.
                const uint8_t be[4] = {uint8_t(metadata >> 24), uint8_t(metadata >> 16), uint8_t(metadata >> 8),
                                       uint8_t(metadata)};
                std::memcpy(bytes.data(), be, 4);
            }
            LogCapture quiet;
            int result;
            SerializedFile* file = OpenBytes(bytes, result);
            EXPECT_EQ(-1, result);
            file->Release();
        }
}

TEST(SerializedFile, HeaderChecks)
{
    objects_test::EnsureObjectModel();
    // A file without objects is enough here, since each case damages the header or cuts the file
    // short.
    SerializedFileWriter writer;
    dynamic_array<uint8_t> good(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(good));
    // A length of 0 keeps the whole file and a patchOffset of -1 leaves the header as written, so
    // a case can use one kind of damage without the other.
    struct Case
    {
        const char* what;
        size_t length;
        int patchOffset;
        uint32_t bigEndianValue;
        int expected;
    };
    // The patches hit the header's big-endian fields: metadata size at 0, file size at 4, version
    // at 8 and data offset at 12. A version above the newest one, 15, gives 1 instead of -1, so
    // callers can tell a file that is too new from a broken one.
    const Case cases[] = {
        {"19 bytes", 19, -1, 0, -1},
        {"version 16", 0, 8, 16, 1},
        {"version 1", 0, 8, 1, -1},
        {"metadata size all ones", 0, 0, 0xFFFFFFFFu, -1},
        {"file size past the end", 0, 4, 0x7FFFFFFFu, -1},
        {"data offset past file size", 0, 12, 0x7FFFFFFFu, -1},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so the damage of one does not carry over into the
        // next.
        dynamic_array<uint8_t> bytes = good;
        if (c.length)
            bytes.resize_uninitialized(c.length);
        if (c.patchOffset >= 0)
        {
            const uint32_t v = c.bigEndianValue;
            const uint8_t be[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
            std::memcpy(bytes.data() + c.patchOffset, be, 4);
        }
        LogCapture quiet;
        int result;
        SerializedFile* file = OpenBytes(bytes, result);
        EXPECT_EQ(c.expected, result) << c.what;
        file->Release();
    }
}

TEST(SerializedFile, EngineVersionAndPlatformChecks)
{
    objects_test::EnsureObjectModel();
    Transform* source = NewObject<Transform>();
    struct Case
    {
        const char* engineVersion;
        int32_t platform;
        bool builtin;
        int expected;
        const char* message;
    };
    // The engine version may be followed by a newline and a number, of which 2 is accepted and 3
    // refused. A different engine version fails the open unless kBuiltinResourcesOption is passed,
    // as the two 4.0.0 rows show. Rows with a null message leave the log unchecked.
    const Case cases[] = {
        {"5.2.3p1", 9, false, 0, nullptr},
        {"5.2.3p1\n2", 9, false, 0, nullptr},
        {"5.2.3p1\n3", 9, false, -1, "Invalid serialized file version."},
        {"4.0.0", 9, false, -1, "Expected version: 5.2.3p1. Actual version: 4.0.0."},
        {"4.0.0", 9, true, 0, nullptr},
        {"5.2.3p1", 11, false, -1, "File's Build target is: 11"},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        options.engineVersion = c.engineVersion;
        options.targetPlatform = c.platform;
        SerializedFileWriter writer(options);
        writer.AddObject(source, 1);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        LogCapture log;
        int result;
        SerializedFile* file = OpenBytes(bytes, result, c.builtin ? uint32_t(kBuiltinResourcesOption) : 0u);
        EXPECT_EQ(c.expected, result) << c.engineVersion;
        if (c.message)
        {
            // Exactly one entry is required, which also makes the index 0 below valid. The text is
            // then matched as a substring, so wording around it may change.
            ASSERT_EQ(1u, log.Entries().size()) << c.engineVersion;
            EXPECT_NE(std::string::npos, log.Entries()[0].message.find(c.message)) << log.Entries()[0].message;
        }
        file->Release();
    }
    DestroySingleObject(source);
}

TEST(SerializedFile, TruncatedObjectDataIsReportedAndTheReadFails)
{
    objects_test::EnsureObjectModel();
    Velto::GameObject* go = NewObject<Velto::GameObject>();
    go->SetName("Player");
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddObject(go, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    // Claim a huge name: the count is bounded by the object's bytes.
    const char* needle = "Player";
    // The range needle to needle + 6 leaves out the terminating zero, which the stored string does
    // not have to contain. A miss returns the end pointer, and the assertion stops the test before
    // at - 4 is written.
    uint8_t* at = std::search(bytes.data(), bytes.data() + bytes.size(), needle, needle + 6);
    ASSERT_NE(bytes.data() + bytes.size(), at);
    const int32_t huge = 0x40000000;
    // The string's count is stored in the four bytes before its characters. It changes from 6 to
    // 1,073,741,824, far more than the object holds.
    std::memcpy(at - 4, &huge, 4);
    int result;
    SerializedFile* file = OpenBytes(bytes, result);
    // The open still succeeds, as only object data was changed and the tables are intact. The
    // damage comes to light in ReadObject.
    ASSERT_EQ(0, result);
    Velto::GameObject* back = NewObject<Velto::GameObject>();
    LogCapture log;
    EXPECT_FALSE(file->ReadObject(1, 1, false, nullptr, nullptr, *back));
    EXPECT_TRUE(log.Contains(
        "The file 'MemoryStream' is corrupted! Remove it and launch velto again!\n[Array size out of bounds!]"));
    size_t mismatches = 0;
    // rfind with position 0 tests for a prefix, so the byte counts that follow in the message are
    // left open. Each comparison adds 0 or 1 to the sum.
    for (const auto& e : log.Entries())
        mismatches += e.message.rfind("Mismatched serialization in the builtin class 'GameObject'. (Read ", 0) == 0;
    EXPECT_EQ(1u, mismatches);
    file->Release();
    DestroySingleObject(back);
    DestroySingleObject(go);
}

// A script type index past the script table, or a script reference into a
// file the externals do not list, rejects the file instead of reading past
// the tables.
TEST(SerializedFile, ScriptTypesMustNameTheirTablesEntries)
{
    objects_test::EnsureObjectModel();
    MonoScript* script = NewObject<MonoScript>();
    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    behaviour->SetScriptByInstanceID(script->GetInstanceID());
    SerializedFileWriterOptions options;
    options.version = 13; // 32-bit path IDs, no padding in the tables
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    // Unusual values on purpose: find takes the first match in the file, so they must not turn up
    // by chance in other data.
    const int32_t scriptPath = 0x11223344, behaviourPath = 0x55667788;
    writer.AddObject(behaviour, behaviourPath);
    // The behaviour knows its script by instance ID. This mapping lets the writer store it as a
    // file index and path ID instead, so it has to be in place before Write.
    writer.MapExternalObject(script->GetInstanceID(), writer.AddExternal("library/scripts"), scriptPath);
    dynamic_array<uint8_t> good(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(good));
    // A value that is not found yields good.size(). For the script path that makes fileIDAt + 8
    // four more than the size, and the assertion below stops the test.
    auto find = [&](int32_t value)
    {
        const uint8_t* at =
            std::search(good.data(), good.data() + good.size(), reinterpret_cast<const uint8_t*>(&value),
                        reinterpret_cast<const uint8_t*>(&value) + 4);
        return static_cast<size_t>(at - good.data());
    };
    // With 32-bit path IDs the fields in front of the script index take 4 + 4 + 4 + 4 + 2 = 18
    // bytes.
    const size_t scriptIndexAt = find(behaviourPath) + 18; // path, start, size, type, class
    // An entry here is a 4-byte file index followed by the 4-byte path ID, so the index starts 4
    // bytes before the path that was found.
    const size_t fileIDAt = find(scriptPath) - 4;          // the script table's entry
    ASSERT_LT(fileIDAt + 8, good.size());
    {
        int result;
        SerializedFile* file = serialize_test::OpenBytes(good, result);
        ASSERT_EQ(0, result);
        int classID;
        LocalObjectID ref;
        MemoryLabel label;
        // Checks the undamaged file first: the behaviour's script index must lead to the entry for
        // external 1. Without this, the rejections below could have some other cause.
        ASSERT_TRUE(file->GetProduceData(behaviourPath, classID, ref, label));
        EXPECT_EQ(1, ref.fileID);
        EXPECT_EQ(scriptPath, ref.pathID);
        file->Release();
    }
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        int size;
    };
    // Script indices count from 0, so with one entry 1 is already out of range. External files
    // count from 1, so with one external 2 is the first bad index. The size column keeps a patch
    // within its field: 2 bytes for a script index, 4 for a file index.
    const Case cases[] = {
        {"script index 1 of 1", scriptIndexAt, 1, 2},
        {"script index 0x7FFF", scriptIndexAt, 0x7FFF, 2},
        {"script in file 2 of 1", fileIDAt, 2, 4},
        {"script in file -1", fileIDAt, 0xFFFFFFFFu, 4},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.at, &c.value, static_cast<size_t>(c.size));
        LogCapture quiet;
        int result;
        SerializedFile* file = serialize_test::OpenBytes(bytes, result);
        EXPECT_EQ(-1, result) << c.what;
        file->Release();
    }
    DestroySingleObject(behaviour);
    DestroySingleObject(script);
}
