// Text assets: content of any bytes, its stored layout, and the defined name.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/core/memory/dynamic_array.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

namespace
{
dynamic_array<uint8_t> Write(TextAsset& asset)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    asset.Transfer(w);
    w.CompleteWriting();
    return data;
}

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
    std::memcpy(&count, data.data() + 12, 4);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::memcmp(data.data() + 16, "hello", 5), 0);
    for (size_t i = 21; i < 24; ++i)
        EXPECT_EQ(data[i], 0u) << "padding byte " << i;

    const char bytes[] = {'a', '\0', 'b', '\0', '\0', 'c'};
    asset->SetScriptText(EngineString(bytes, sizeof bytes));
    asset->SetPathName("Assets/notes.bytes");
    dynamic_array<uint8_t> binary = Write(*asset);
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
    EXPECT_EQ(&asset->GetDefinedName(), &back->GetDefinedName()) << "one shared empty name";
    DeleteObject(asset);
    DeleteObject(back);
}
}
