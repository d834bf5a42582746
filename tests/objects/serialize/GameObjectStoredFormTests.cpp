// A game object's file form put together by hand, field by field: its tree is
// the class's own, so such files take the binary read, and old versions read
// through the type-checked path get their repairs.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/TransferFlags.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

using objects_test::LogCapture;
using serialize_test::GameObjectStoredBytes;
using serialize_test::GameObjectStoredTree;

namespace
{
// A file holding one raw game object (path ID 1) with the given tree.
SerializedFile* OpenGameObjectFile(const dynamic_array<uint8_t>& data, const TypeTree& tree)
{
    SerializedFileWriter writer;
    writer.AddRawObject(1, kClassGameObject, data, &tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    int result = -1;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result);
    EXPECT_EQ(0, result);
    return file;
}
} // namespace

TEST(GameObjectStoredForm, TheHandWrittenTreeIsTheClassTreeAndTakesTheBinaryRead)
{
    objects_test::EnsureObjectModel();
    Velto::GameObject* probe = NewObject<Velto::GameObject>();
    TypeTree generated;
    GenerateTypeTree(*probe, generated, kSerializeGameRelease | kBuildTypeTreeForComparison);
    const TypeTree stored = GameObjectStoredTree();
    EXPECT_TRUE(EqualTypeTrees(stored, generated)) << "stored:\n" << stored.Dump() << "class:\n" << generated.Dump();
    DestroySingleObject(probe);

    // A null component reference keeps the read to this one object. Files of
    // earlier builds, whose element type had another name, read the same
    // through the type-checked path.
    const dynamic_array<uint8_t> data = GameObjectStoredBytes({{kClassTransform, 0}}, 5, "Hand", 3, true);
    struct Form
    {
        const char* elementType;
        bool typeChecked;
    };
    for (const Form& form : {Form{"pair", false}, Form{"ComponentPair", true}})
    {
        SerializedFile* file = OpenGameObjectFile(data, GameObjectStoredTree(4, form.elementType));
        Velto::GameObject* back = NewObject<Velto::GameObject>();
        LogCapture log;
        bool withTree = !form.typeChecked;
        ASSERT_TRUE(file->ReadObject(1, 0, false, nullptr, &withTree, *back)) << form.elementType;
        EXPECT_EQ(form.typeChecked, withTree) << form.elementType;
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        EXPECT_STREQ("Hand", back->GetName());
        EXPECT_EQ(5u, back->GetLayer());
        EXPECT_EQ(3, back->GetTag());
        EXPECT_TRUE(back->IsSelfActive());
        ASSERT_EQ(1, back->GetComponentCount()) << form.elementType;
        EXPECT_EQ(kClassTransform, back->GetComponentClassIDAtIndex(0));

        // The class writes the same bytes back.
        dynamic_array<uint8_t> written(kMemTempAlloc);
        WriteObjectToBuffer(*back, written, 0);
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>(written.begin(), written.end()))
            << form.elementType;
        back->GetComponentContainer().clear();
        DestroySingleObject(back);
        file->Release();
    }
}

TEST(GameObjectStoredForm, PersistentObjectsOfVersionThreeOrOlderReadActive)
{
    objects_test::EnsureObjectModel();
    struct Case
    {
        int version;
        bool persistent;
        bool storedActive;
        bool expected;
    };
    const Case cases[] = {
        {3, true, false, true},  {2, true, false, true},   {1, true, false, true},
        {3, true, true, true},   {3, false, false, false}, // only objects of files
        {4, true, false, false},                           // the current version keeps the flag
        {4, false, true, true},
    };
    for (const Case& c : cases)
    {
        const dynamic_array<uint8_t> data = GameObjectStoredBytes({}, 0, "Old", 0, c.storedActive);
        SerializedFile* file = OpenGameObjectFile(data, GameObjectStoredTree(c.version));
        Velto::GameObject* back = NewObject<Velto::GameObject>();
        LogCapture log;
        bool withTree = false;
        EXPECT_TRUE(file->ReadObject(1, 0, c.persistent, nullptr, &withTree, *back)) << c.version;
        EXPECT_EQ(c.version != 4, withTree) << c.version;
        EXPECT_STREQ("Old", back->GetName()) << c.version;
        EXPECT_EQ(c.expected, back->IsSelfActive())
            << "version " << c.version << (c.persistent ? " persistent" : "") << " stored " << c.storedActive;
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        back->SetIsPersistent(false);
        DestroySingleObject(back);
        file->Release();
    }
}
