/*
 * Checks the tree that describes a value's stored layout, and the reader that uses such a tree to
 * load data whose layout differs from the current one. BuildTree turns a value's own Transfer
 * method into a tree; the same method, given a write transfer, yields the matching bytes. The
 * first tests build trees, store them in several versions and byte orders, damage the stored bytes
 * and compare the results. The last test writes an OldLayout, then reads it as a NewLayout through
 * the tree, matching fields by name instead of position. Renames and type conversions are
 * registered before that read.
 */
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using objects_test::LogCapture;

namespace
{
struct Named
{
    EngineString m_Name;
    template <class TF> void Transfer(TF& t) { t.Transfer(m_Name, "m_Name"); }
};

// Opens a root node called Base with the given type name, lets the value's Transfer add its fields
// as children, then closes the root. BeginNode and EndNode must pair up around the Transfer call.
template <class T> TypeTree BuildTree(T& value, const char* type)
{
    TypeTree tree;
    TypeTreeBuildTransfer t(tree, 0);
    t.BeginNode("Base", type, nullptr, 0);
    value.Transfer(t);
    t.EndNode();
    return tree;
}

// Old layout: fields reordered, one renamed, one stored as int.
struct OldLayout
{
    int32_t count = 7;
    Vector2f position{3, 4};
    float scale = 2.5f;
    // Above the largest int8_t, so reading it into NewLayout's signed big has to wrap: 200 - 256 =
    // -56.
    uint8_t big = 200;
    // Negative on purpose: widened to 32 bits and read as unsigned it becomes 4294967294, which
    // shows that the sign is extended.
    int16_t negative = -2;
    // Neither 0 nor 1, so reading it as a bool tests for nonzero instead of copying the value.
    int32_t flag = 5;
    std::vector<EngineString> names{"a", "bb", "ccc"};
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(scale, "scale");
        t.Transfer(count, "count");
        t.Transfer(position, "m_Position");
        t.Transfer(big, "big");
        t.Transfer(negative, "negative");
        t.Transfer(flag, "flag");
        t.Transfer(names, "names");
    }
};
struct NewLayout
{
    float count = 0;
    float scale = 0;
    Vector2f anchored{0, 0};
    int8_t big = 0;
    uint32_t negative = 0;
    bool flag = false;
    // OldLayout has no such field. The start value is nonzero so that the test can tell a field
    // left alone from one that was cleared.
    int32_t added = 42;
    float fromFloat = 0;
    std::vector<EngineString> names;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(count, "count");
        t.Transfer(scale, "scale");
        // Stored as m_Position, so it is found only through the rename that the test registers for
        // the type New.
        t.Transfer(anchored, "m_AnchoredPosition");
        t.Transfer(big, "big");
        t.Transfer(negative, "negative");
        t.Transfer(flag, "flag");
        t.Transfer(added, "added");
        t.Transfer(names, "names");
    }
};

struct Converters
{
    // Ties the registered conversions to a scope: the destructor clears them even when an ASSERT
    // leaves the test early, so later tests don't inherit them.
    Converters() { RegisterAllowTypeNameConversions(); }
    ~Converters() { ClearAllowTypeNameConversions(); }
};
} // namespace

TEST(TypeTree, StringFieldBuildsFourNodesWithAlignFlags)
{
    Named n;
    TypeTree tree = BuildTree(n, "Named");
    // The root plus four nodes for the string: the string itself, its Array, the size and the char
    // element.
    ASSERT_EQ(5u, tree.Nodes().size());
    struct Expect
    {
        const char* type;
        const char* name;
        int32_t size;
        uint32_t flags;
    };
    // Listed in node order, parents before children. A size of -1 marks nodes whose length varies
    // with the data, while the int and the char have fixed sizes of 4 and 1.
    const Expect expected[] = {{"Named", "Base", -1, 0x8000},
                               {"string", "m_Name", -1, 0x8000},
                               {"Array", "Array", -1, 0x4001},
                               {"int", "size", 4, 0x1},
                               {"char", "data", 1, 0x1}};
    for (uint32_t i = 0; i < 5; ++i)
    {
        TypeTreeIterator it(&tree, i);
        EXPECT_STREQ(expected[i].type, it.Type()) << i;
        EXPECT_STREQ(expected[i].name, it.Name()) << i;
        EXPECT_EQ(expected[i].size, it->m_ByteSize) << i;
        EXPECT_EQ(expected[i].flags, it->m_MetaFlag) << i;
    }
    // A name from the common table yields its table offset with the marker bit set. Other names go
    // to the tree's own buffer, where a second request for the same text must give the first
    // offset back.
    EXPECT_EQ(427u | kCommonStringOffsetBit, tree.InternString("m_Name"));
    const uint32_t first = tree.InternString("NotCommon");
    EXPECT_EQ(first, tree.InternString("NotCommon"));
}

TEST(TypeTree, BothStoredFormsRoundTripInBothByteOrders)
{
    OldLayout o;
    TypeTree tree = BuildTree(o, "Old");
    // Five versions in two byte orders make ten round trips. Version 9 uses the recursive form and
    // 15 the flat one.
    for (int version : {9, 10, 11, 12, 15})
        for (bool swap : {false, true})
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            tree.Write(bytes, version, swap);
            TypeTree back;
            const uint8_t* cursor = bytes.data();
            ASSERT_TRUE(back.Read(cursor, bytes.data() + bytes.size(), version, swap)) << version << swap;
            // The cursor must stop exactly at the end, since a caller goes on reading from there;
            // a tree that compares equal would not reveal leftover bytes.
            EXPECT_EQ(bytes.data() + bytes.size(), cursor);
            EXPECT_TRUE(EqualTypeTrees(tree, back)) << version;
            EXPECT_EQ(tree.Dump(), back.Dump());
        }
}

TEST(TypeTree, RecursiveFormNamesThirtyTwoBitIntegersByTheirCommonNames)
{
    TypeTree tree;
    for (const char* type : {"SInt32", "UInt32", "SInt16"})
    {
        TypeTreeIterator c = tree.AddChildNode(tree.Root());
        tree.SetNodeType(c, type);
        tree.SetNodeName(c, "x");
        tree.Node(c).m_ByteSize = 4;
    }
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        tree.Write(bytes, 9, swap);
        TypeTree back;
        const uint8_t* cursor = bytes.data();
        ASSERT_TRUE(back.Read(cursor, bytes.data() + bytes.size(), 9, swap));
        ASSERT_EQ(4u, back.Nodes().size());
        // SInt32 and UInt32 come back under other names, while SInt16 stays as written, so only
        // the two 32-bit names are translated on this path.
        EXPECT_STREQ("int", TypeTreeIterator(&back, 1).Type());
        EXPECT_STREQ("unsigned int", TypeTreeIterator(&back, 2).Type());
        EXPECT_STREQ("SInt16", TypeTreeIterator(&back, 3).Type());
    }
}

TEST(TypeTree, MalformedStoredFormsFail)
{
    OldLayout o;
    TypeTree tree = BuildTree(o, "Old");
    dynamic_array<uint8_t> flat(kMemTempAlloc);
    tree.Write(flat, 15, false);
    {
        // A string buffer one byte longer than the data.
        TypeTree back;
        const uint8_t* cursor = flat.data();
        // The data is intact but the end pointer is one byte early, so the last byte of the string
        // buffer lies outside the range.
        EXPECT_FALSE(back.Read(cursor, flat.data() + flat.size() - 1, 15, false));
        // A node count whose 24-byte records overflow 32 bits.
        dynamic_array<uint8_t> huge = flat;
        // 0x0AAAAAAB records of 24 bytes take 2^32 + 8 bytes. Cut to 32 bits that is 8, which
        // would pass a careless size check.
        const uint32_t count = 0x0AAAAAABu;
        std::memcpy(huge.data(), &count, 4);
        cursor = huge.data();
        EXPECT_FALSE(back.Read(cursor, huge.data() + huge.size(), 15, false));
        // A name offset outside its buffer.
        dynamic_array<uint8_t> bad = flat;
        const uint32_t offset = 0x7FFF;
        // Byte 40: past the 8 bytes ahead of the records, the first 24-byte record, and 8 bytes
        // into the second record.
        std::memcpy(bad.data() + 8 + 24 + 8, &offset, 4);
        cursor = bad.data();
        EXPECT_FALSE(back.Read(cursor, bad.data() + bad.size(), 15, false));
    }
    // Recursive form: 5001 children fail, 5000 pass; 50 levels fail.
    for (int children : {5000, 5001})
    {
        TypeTree wide;
        for (int i = 0; i < children; ++i)
        {
            TypeTreeIterator c = wide.AddChildNode(wide.Root());
            wide.SetNodeType(c, "int");
            wide.SetNodeName(c, "x");
            wide.Node(c).m_ByteSize = 4;
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        wide.Write(bytes, 9, false);
        LogCapture log;
        TypeTree back;
        const uint8_t* cursor = bytes.data();
        // The limit is inclusive: 5000 children still load, and one more fails with a single
        // logged error.
        EXPECT_EQ(children == 5000, back.Read(cursor, bytes.data() + bytes.size(), 9, false));
        EXPECT_EQ(children == 5000 ? 0u : 1u, log.Count("Fatal error while reading file. Header is invalid!"));
    }
    TypeTree deep;
    TypeTreeIterator at = deep.Root();
    // Each new node becomes the parent of the next, giving a chain 50 levels below the root
    // instead of 50 siblings.
    for (int i = 0; i < 50; ++i)
        at = deep.AddChildNode(at);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    deep.Write(bytes, 9, false);
    LogCapture log;
    TypeTree back;
    const uint8_t* cursor = bytes.data();
    EXPECT_FALSE(back.Read(cursor, bytes.data() + bytes.size(), 9, false));
    EXPECT_TRUE(log.Contains("Fatal error while reading file. Header is invalid!"));
}

TEST(TypeTree, ComparisonIgnoresIndexAndOtherFlagsButNotAlign)
{
    Named n;
    TypeTree a = BuildTree(n, "Named");
    TypeTree b = a;
    // Changes the index of one node and a flag bit other than align on another; neither counts as
    // a difference.
    b.Nodes()[1].m_Index = 99;
    b.Nodes()[3].m_MetaFlag ^= 0x1;
    EXPECT_TRUE(EqualTypeTrees(a, b));
    // The earlier edits are still in b and compared equal, so the failure can only come from the
    // align flag cleared here.
    b.Nodes()[2].m_MetaFlag &= ~kAlignBytesFlag;
    EXPECT_FALSE(EqualTypeTrees(a, b));
}

TEST(TypeCheckedRead, ReorderedRenamedConvertedAndMissingFields)
{
    objects_test::EnsureObjectModel();
    Converters converters;
    // Keyed by the type name New, which must match the type passed to BeginField below, and not by
    // the stored type Old.
    RegisterRenamedField("New", "m_Position", "m_AnchoredPosition");
    for (bool swap : {false, true})
    {
        OldLayout old;
        TypeTree stored = BuildTree(old, "Old");
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter sink(data);
            BinaryWriteTransfer w(0, &sink);
            // The writer's byte order and the reader's swap flag follow the same variable; if they
            // disagreed, the numbers would come out reversed.
            w.SetSwapOutput(swap);
            old.Transfer(w);
            w.CompleteWriting();
        }
        MemoryCacheReader source(data);
        TypeCheckedReadTransfer t(swap ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
        t.SetupRead(&source, 0, data.size(), stored);
        NewLayout n;
        ASSERT_EQ(1, t.BeginField("Base", "New", nullptr, true));
        n.Transfer(t);
        t.EndField();
        // Depth zero shows that the fields entered during the read were all left again.
        EXPECT_EQ(0u, t.GetStackDepth());
        EXPECT_EQ(7.0f, n.count);      // int read as float
        EXPECT_EQ(2.5f, n.scale);      // out of stored order
        EXPECT_EQ(3.0f, n.anchored.x); // found by its former name
        EXPECT_EQ(-56, n.big);         // UInt8 200 as SInt8
        EXPECT_EQ(4294967294u, n.negative);
        EXPECT_TRUE(n.flag);
        EXPECT_EQ(42, n.added);        // not stored: keeps its value
        ASSERT_EQ(3u, n.names.size()); // variable-size elements
        EXPECT_EQ("ccc", std::string(n.names[2].c_str()));
        // Fields are read out of stored order, so the end position is only required to stay within
        // the data.
        EXPECT_LE(t.End(), data.size());
    }
}
