// Text assets: content of any bytes, its stored layout, and the defined name.
#include "Runtime/Mono/TextAsset.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Runs the asset's own Transfer into a memory buffer and returns the stored bytes. CompleteWriting
// has to come before the return, because the callers check the exact size and content of the
// buffer.
dynamic_array<uint8_t> Write(TextAsset& asset)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    asset.Transfer(w);
    w.CompleteWriting();
    return data;
}

// A string is stored as a 4-byte count, its bytes, and padding up to a multiple of four. "hello"
// therefore takes 4 + 5 + 3 = 12 bytes, and an empty string only the 4 of its count.
TEST(TextAsset, ContentIsStoredCountBytesPaddingAndSurvivesNulBytes)
{
    monotest::StartScriptCacheTests();
    TextAsset* asset = NewObject<TextAsset>();
    asset->SetName("notes");
    EXPECT_TRUE(asset->SetScript(EngineString("hello")));
    dynamic_array<uint8_t> data = Write(*asset);
    // m_Name "notes" (4 + 5 + 3), m_Script (4 + 5 + 3), m_PathName (4).
    ASSERT_EQ(data.size(), 12u + 12u + 4u);
    int32_t count = 0;
    // m_Script begins at byte 12, after the name. Its count fills bytes 12 to 15, the text 16 to
    // 20 and the padding 21 to 23.
    std::memcpy(&count, data.data() + 12, 4);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::memcmp(data.data() + 16, "hello", 5), 0);
    for (size_t i = 21; i < 24; ++i)
        EXPECT_EQ(data[i], 0u) << "padding byte " << i;

    const char bytes[] = {'a', '\0', 'b', '\0', '\0', 'c'};
    // The length is passed explicitly, 6 bytes here. Taken as a C string, the content would end at
    // the first NUL and keep only "a".
    asset->SetScriptText(EngineString(bytes, sizeof bytes));
    asset->SetPathName("Assets/notes.bytes");
    dynamic_array<uint8_t> binary = Write(*asset);
    // Reading into a new object ensures that the values checked below came from the stored bytes.
    TextAsset* back = NewObject<TextAsset>();
    MemoryCacheReader source(binary);
    BinaryReadTransfer r(0, kMemTempAlloc);
    r.GetReader().Init(&source, 0, binary.size());
    back->Transfer(r);
    EXPECT_EQ(back->GetScript().size(), sizeof bytes);
    EXPECT_EQ(std::memcmp(back->GetScript().data(), bytes, sizeof bytes), 0);
    EXPECT_EQ(back->GetPathName(), "Assets/notes.bytes");
    EXPECT_STREQ(back->GetName(), "notes");

    EXPECT_TRUE(asset->GetDefinedName().empty());
    // Compares addresses, not text: two different assets return a reference to the same empty
    // string.
    EXPECT_EQ(&asset->GetDefinedName(), &back->GetDefinedName()) << "one shared empty name";
    DeleteObject(asset);
    DeleteObject(back);
}

TEST(TextAsset, RegistrationAndStoredDescription)
{
    monotest::StartScriptCacheTests();
    const ClassRecord* record = GetClassRecord(kClassTextAsset);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "TextAsset");
    ASSERT_NE(record->base, nullptr);
    EXPECT_EQ(record->base->classID, 130) << "a named object";
    EXPECT_FALSE(record->isAbstract);

    TextAsset* asset = NewObject<TextAsset>();
    EXPECT_TRUE(asset->GetScript().empty());
    EXPECT_TRUE(asset->GetPathName().empty());
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    struct Expected
    {
        const char* path;
        const char* type;
        // Expected flag bits; 0 means that the flags of this field are not checked.
        uint32_t meta;
    };
    for (const Expected& e : {Expected{"m_Name", "string", 0}, Expected{"m_Script", "string", 0x4000001},
                              Expected{"m_PathName", "string", 0x1}})
    {
        TypeTreeIterator node = FindTypeTreeNodeByPath(tree.Root(), e.path);
        ASSERT_FALSE(node.IsNull()) << e.path;
        EXPECT_STREQ(node.Type(), e.type) << e.path;
        if (e.meta != 0)
        {
            // The mask limits the comparison to these two bits and ignores all others. For
            // m_PathName the expected 0x1 also proves that 0x4000000 is not set.
            EXPECT_EQ(node->m_MetaFlag & 0x4000001u, e.meta) << e.path;
        }
        // A string node holds an Array node, whose first child is the element count and whose
        // second is the element type. Next() steps over the count to reach "data".
        TypeTreeIterator array = node.Children();
        ASSERT_FALSE(array.IsNull()) << e.path;
        EXPECT_STREQ(array.Type(), "Array");
        EXPECT_EQ(array->m_ByteSize, -1) << "variable-sized";
        TypeTreeIterator data = array.Children().Next();
        ASSERT_FALSE(data.IsNull());
        EXPECT_STREQ(data.Name(), "data");
        EXPECT_STREQ(data.Type(), "char");
        // One byte per element is why the stored count equals the number of content bytes.
        EXPECT_EQ(data->m_ByteSize, 1);
    }
    DeleteObject(asset);
}
} // namespace
