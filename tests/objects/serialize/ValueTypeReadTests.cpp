// Value types read against stored layouts that differ from the current ones:
// older versions, the other byte order, missing or retyped components.
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace
{
// Stored layouts, named like the value types they stand in for.
struct StoredBits
{
    // Gives the current type's name, so that the tree describes this struct as an older BitField.
    static const char* GetTypeString() { return "BitField"; }
    // A member instead of a constant, so one struct can produce both the version 1 and the version
    // 2 trees.
    int version = 1;
    uint32_t m_Bits = 0;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(m_Bits, "m_Bits");
    }
};
struct StoredColor32
{
    // Shares its type name with the float colour below; the two stored forms differ in their
    // fields and in the version set here.
    static const char* GetTypeString() { return "ColorRGBA"; }
    // The colour is one packed 32-bit number, so swapping it as an integer changes which byte is
    // which channel.
    uint32_t rgba = 0;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(rgba, "rgba");
    }
};
struct StoredColorWithoutAlpha
{
    // Has no field for alpha, so the reader finds nothing to put there and the value passed in as
    // initial shows through.
    static const char* GetTypeString() { return "ColorRGBA"; }
    float r = 0.25f, g = 0.5f, b = 0.75f;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(r, "r");
        t.Transfer(g, "g");
        t.Transfer(b, "b");
    }
};
struct StoredNarrowPPtr
{
    // Carries the name of the real reference type but keeps the path ID in 32 bits, which makes
    // the reader convert it.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    int32_t m_FileID = 0;
    int32_t m_PathID = 0;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_FileID, "m_FileID");
        t.Transfer(m_PathID, "m_PathID");
    }
};

// Puts a value under the field name m_Value. Both the stored and the current type are wrapped this
// way, so the reader can pair them by name although their C++ types differ.
template <class T> struct Holder
{
    T value{};
    template <class TF> void Transfer(TF& t) { t.Transfer(value, "m_Value"); }
};

// Writes stored in the given byte order and reads it back as Current through
// the type-checked path; the reader's value starts as initial.
template <class Stored, class Current>
Current ReadAs(Stored stored, bool swap, Current initial, TransferFlags flags = 0)
{
    Holder<Stored> s{stored};
    // The tree and the bytes come from the same Transfer, so they agree on the order and size of
    // the stored fields.
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        t.BeginNode("Base", "Holder", nullptr, 0);
        s.Transfer(t);
        t.EndNode();
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        // The inner scope ends the writer and its sink before a reader is opened on the same
        // array.
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        w.SetSwapOutput(swap);
        s.Transfer(w);
        w.CompleteWriting();
    }
    MemoryCacheReader source(data);
    // The caller's flags are kept and the swap flag is added, matching the order in which the
    // bytes were written.
    TypeCheckedReadTransfer r(flags | (swap ? TransferFlags(kSwapEndianess) : 0), kMemTempAlloc);
    r.SetupRead(&source, 0, data.size(), tree);
    // Starts from initial and not from a default, so a component absent from the stored layout can
    // be seen to keep its old value.
    Holder<Current> c{initial};
    EXPECT_EQ(1, r.BeginField("Base", "Holder", nullptr, true));
    c.Transfer(r);
    r.EndField();
    r.End();
    return c.value;
}

// Resolves (0, path ID) to the instance ID 1000 + path ID.
class PathPlusThousand : public PersistentObjectProvider
{
public:
    // The overrides here do nothing except FileAndPathIDToInstanceID, which gives the test a
    // result it can predict.
    void MakeObjectUnpersistent(InstanceID, bool) override {}
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* GetOrProduceObject(InstanceID) override { return nullptr; }
    Object* FindCompletedThreadedObject(InstanceID) override { return nullptr; }
    bool GetStoredClassID(InstanceID, ClassID&) override { return false; }
    LocalObjectID InstanceIDToFileAndPathID(InstanceID) override { return LocalObjectID{0, 0}; }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id) override
    {
        // Path ID 7 in file 0 gives 1007. A path ID of 0, or another file, gives the null instance
        // ID 0.
        return id.fileID == 0 && id.pathID != 0 ? static_cast<InstanceID>(1000 + id.pathID) : 0;
    }
    bool IsExternalStream(const std::string&) override { return false; }
    void SetupInstanceIDRanges() override {}
    bool ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) override { return false; }
};
} // namespace

TEST(ValueTypeRead, BitFieldOfVersionOneWidensBitFiveInBothByteOrders)
{
    objects_test::EnsureObjectModel();
    struct Case
    {
        int version;
        uint32_t stored;
        uint32_t expected;
    };
    // 0x25 has bit 5 set, so a version 1 value gains its upper 16 bits: 0xFFFF0025. 0x05 has that
    // bit clear and stays as it is, and version 2 data is not widened even with bit 5 set.
    const Case cases[] = {{1, 0x25, 0xFFFF0025u}, {1, 0x05, 0x05}, {2, 0x25, 0x25}};
    for (bool swap : {false, true})
        for (const Case& c : cases)
        {
            StoredBits stored;
            stored.version = c.version;
            stored.m_Bits = c.stored;
            EXPECT_EQ(c.expected, ReadAs(stored, swap, BitField{}).m_Bits) << c.version << " " << c.stored << swap;
        }
}

TEST(ValueTypeRead, Color32KeepsItsStoredByteOrderAndColorWithoutAlphaKeepsAlpha)
{
    objects_test::EnsureObjectModel();
    for (bool swap : {false, true})
    {
        // The four bytes in the file are 10 20 30 40 whatever the byte order.
        StoredColor32 stored;
        // The two constants are byte reversals of each other. Written with the matching swap
        // setting, both leave 10 20 30 40 in the data, so both passes expect the same channels.
        stored.rgba = swap ? 0x10203040u : 0x40302010u;
        const Color32 c = ReadAs(stored, swap, Color32(0, 0, 0, 0));
        EXPECT_EQ(0x10, c.r) << swap;
        EXPECT_EQ(0x20, c.g) << swap;
        EXPECT_EQ(0x30, c.b) << swap;
        EXPECT_EQ(0x40, c.a) << swap;

        // The initial alpha of 0.125 occurs nowhere in the stored data, so finding it afterwards
        // proves that the field was left alone.
        const ColorRGBA rgb = ReadAs(StoredColorWithoutAlpha{}, swap, ColorRGBA(0, 0, 0, 0.125f));
        EXPECT_EQ(0.25f, rgb.r);
        EXPECT_EQ(0.5f, rgb.g);
        EXPECT_EQ(0.75f, rgb.b);
        EXPECT_EQ(0.125f, rgb.a);
    }
}

TEST(ValueTypeRead, ReferenceWithA32BitPathIDIsConvertedAndResolves)
{
    objects_test::EnsureObjectModel();
    RegisterAllowTypeNameConversions();
    PathPlusThousand files;
    // The service now points at a local object. It is set back to null before the function ends,
    // so no dangling pointer stays behind.
    Service<PersistentObjectProvider>::Set(&files);
    for (bool swap : {false, true})
    {
        StoredNarrowPPtr stored;
        stored.m_PathID = 7;
        // Reading with this flag sends the file and path ID through the provider: (0, 7) becomes
        // instance ID 1007.
        const PPtr<Object> back = ReadAs(stored, swap, PPtr<Object>(), kReadWriteFromSerializedFile);
        EXPECT_EQ(1007, back.GetInstanceID()) << swap;
    }
    Service<PersistentObjectProvider>::Set(nullptr);
    ClearAllowTypeNameConversions();
}

TEST(ValueTypeRead, RootOfAnotherNameIsReportedAndReadAllTheSame)
{
    objects_test::EnsureObjectModel();
    Holder<int32_t> stored{77};
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        t.BeginNode("Base", "Holder", nullptr, 0);
        stored.Transfer(t);
        t.EndNode();
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        stored.Transfer(w);
        w.CompleteWriting();
    }
    MemoryCacheReader source(data);
    TypeCheckedReadTransfer r(0, kMemTempAlloc);
    r.SetupRead(&source, 0, data.size(), tree);
    Holder<int32_t> back{0};
    // Created after the writing is done, so the count below covers only what the reader logs.
    objects_test::LogCapture log;
    // The root is stored as Base but asked for as Other. The mismatch is logged once, yet the call
    // still returns 1 and the fields below are read.
    EXPECT_EQ(1, r.BeginField("Other", "Holder", nullptr, true));
    back.Transfer(r);
    r.EndField();
    r.End();
    EXPECT_EQ(1u, log.Count("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(77, back.value);
}

namespace
{
struct StoredArrays
{
    // The bytes are laid out as count at 0, elements at 4, second count at 12, its elements at 16
    // and last at 24, 28 bytes in all.
    std::vector<int32_t> skipped{1, 2};
    std::vector<int32_t> read{3, 4};
    int32_t last = 9;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(skipped, "skipped");
        t.Transfer(read, "read");
        t.Transfer(last, "last");
    }
};
// Leaves the first stored array out, so it is stepped over.
struct ReadingArrays
{
    // To reach this field the reader must work out the size of the skipped array from its stored
    // count, so a bad count matters even for data nobody asks for.
    std::vector<int32_t> read;
    int32_t last = 0;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(read, "read");
        t.Transfer(last, "last");
    }
};
} // namespace

// Counts met by the type-checked reader, read or skipped, are bounded by the
// object's bytes like those of the binary read.
TEST(ValueTypeRead, HostileArrayCountsAreRefusedWhenReadAndWhenSkipped)
{
    objects_test::EnsureObjectModel();
    StoredArrays stored;
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        t.BeginNode("Base", "StoredArrays", nullptr, 0);
        stored.Transfer(t);
        t.EndNode();
    }
    dynamic_array<uint8_t> good(kMemTempAlloc);
    {
        MemoryCacheWriter sink(good);
        BinaryWriteTransfer w(0, &sink);
        stored.Transfer(w);
        w.CompleteWriting();
    }
    // The cases below overwrite the counts at fixed offsets 0 and 12, so the layout is checked
    // first.
    ASSERT_EQ(4u + 8 + 4 + 8 + 4, good.size());
    struct Case
    {
        const char* what;
        size_t at;
        int32_t count;
        bool lastRead;
        size_t readCount;
    };
    // The first case writes back the count already there and serves as the control. The others
    // expect both fields to keep their defaults. 0x40000000 elements of 4 bytes come to 2^32,
    // which is 0 in 32 bits.
    const Case cases[] = {
        {"as written", 0, 2, true, 2},
        {"skipped -1", 0, -1, false, 0},
        {"skipped huge", 0, 0x7FFFFFFF, false, 0},
        {"read -1", 12, -1, false, 0},
        {"read huge", 12, 0x40000000, false, 0},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> data = good;
        // Only the count changes; the elements and the total size stay the same. A plain copy will
        // do because this data is written without swapping.
        std::memcpy(data.data() + c.at, &c.count, 4);
        MemoryCacheReader source(data);
        TypeCheckedReadTransfer r(0, kMemTempAlloc);
        r.SetupRead(&source, 0, data.size(), tree);
        ReadingArrays back;
        objects_test::LogCapture log;
        EXPECT_EQ(1, r.BeginField("Base", "StoredArrays", nullptr, true));
        back.Transfer(r);
        r.EndField();
        r.End();
        EXPECT_EQ(c.lastRead ? 9 : 0, back.last) << c.what;
        EXPECT_EQ(c.readCount, back.read.size()) << c.what;
        // A refused count is reported exactly once, and the good data logs nothing.
        EXPECT_EQ(c.count == 2 ? 0u : 1u, log.Count("is corrupted! Remove it and launch velto again!")) << c.what;
    }
}
