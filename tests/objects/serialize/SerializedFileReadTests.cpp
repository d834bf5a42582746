// What the reader does with a file's objects beyond their fields: script
// types of old files, replaced class IDs, built-in resources, size reports,
// and copies between live objects.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

using objects_test::LogCapture;

namespace
{
// The object's bytes as the writer stores them.
dynamic_array<uint8_t> Body(Object& object, const std::map<InstanceID, LocalObjectID>& ids)
{
    dynamic_array<uint8_t> body(kMemTempAlloc);
    MemoryCacheWriter sink(body);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile | kSerializeGameRelease, &sink);
    serialize_test::MapToFile mapper(ids);
    transfer.SetIDMapper(&mapper);
    object.TransferBinaryWrite(transfer);
    transfer.CompleteWriting();
    return body;
}

struct ScriptLate
{
    EngineString m_Name;
    PPtr<Object> m_Script;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_Name, "m_Name");
        t.Transfer(m_Script, "m_Script");
    }
};
} // namespace

TEST(SerializedFileRead, ScriptTypesOfOldFilesAndReplacedClassIDs)
{
    objects_test::EnsureObjectModel();
    MonoScript* script = NewObject<MonoScript>();
    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    behaviour->SetScriptByInstanceID(script->GetInstanceID());
    struct Case
    {
        uint32_t version;
        const char* scriptFile;
        int64_t scriptPath;
        int expectedClass;
        int expectedScriptFile;
    };
    // Old files carry no script index: it comes from "m_Script" in the tree.
    const Case cases[] = {
        {10, "library/scripts", 7, 114, 1},
        {15, "library/scripts", 7, 114, 1},
        {10, "library/velto default resources", 12000, 218, -1},
        {15, "library/velto default resources", 12000, 218, -1},
        {15, "library/velto default resources", 12001, 114, 1},
        {15, "library/scripts", 12000, 114, 1},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriterOptions options;
        options.version = c.version;
        SerializedFileWriter writer(options);
        writer.AddObject(behaviour, 3);
        writer.MapExternalObject(script->GetInstanceID(), writer.AddExternal(c.scriptFile), c.scriptPath);
        writer.AddRawObject(4, 241, dynamic_array<uint8_t>(kMemTempAlloc), nullptr);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        int result;
        SerializedFile* file = serialize_test::OpenBytes(bytes, result);
        ASSERT_EQ(0, result) << c.version << c.scriptFile;
        EXPECT_EQ(c.expectedClass, file->GetClassID(3)) << c.version << " " << c.scriptFile << " " << c.scriptPath;
        EXPECT_EQ(240, file->GetClassID(4));
        int classID;
        LocalObjectID ref;
        MemoryLabel label;
        ASSERT_TRUE(file->GetProduceData(3, classID, ref, label));
        EXPECT_EQ(c.expectedScriptFile, ref.fileID) << c.version << " " << c.scriptFile;
        if (c.expectedScriptFile > 0)
        {
            EXPECT_EQ(c.scriptPath, ref.pathID);
        }
        file->Release();
    }

    // A script field after one of variable size cannot be located.
    ScriptLate late;
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        t.BeginNode("Base", "MonoBehaviour", nullptr, 0);
        late.Transfer(t);
        t.EndNode();
    }
    SerializedFileWriterOptions options;
    options.version = 10;
    SerializedFileWriter writer(options);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(16, 0);
    writer.AddRawObject(1, 114, data, &tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    LogCapture log;
    int result;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result);
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(log.Contains("Script extraction failure"));
    file->Release();
    DestroySingleObject(behaviour);
    DestroySingleObject(script);
}

TEST(SerializedFileRead, SizeReportsBuiltinResourcesAndTypeCheckedShortReads)
{
    objects_test::EnsureObjectModel();
    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    Transform* transform = NewObject<Transform>();
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    const std::map<InstanceID, LocalObjectID> none;
    dynamic_array<uint8_t> longer = Body(*behaviour, none);
    longer.resize_initialized(longer.size() + 4, 0);
    const size_t consumed = longer.size() - 4;

    SerializedFileWriterOptions plain;
    plain.typeTrees = false;
    SerializedFileWriter writer(plain);
    writer.AddRawObject(1, 114, longer, nullptr);
    writer.AddObject(transform, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    int result;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result, kBuiltinResourcesOption);
    ASSERT_EQ(0, result);
    {
        MonoBehaviour* back = NewObject<MonoBehaviour>();
        LogCapture log;
        file->ReadObject(1, 0, false, nullptr, nullptr, *back);
        const std::string expected =
            "A script behaviour (script unknown or not yet loaded) has a different serialization "
            "layout when loading. (Read " +
            std::to_string(consumed) + " bytes but expected " + std::to_string(consumed + 4) +
            " bytes)\nDid you #ifdef VELTO_EDITOR";
        EXPECT_EQ(1u, log.Count(expected)) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        DestroySingleObject(back);
    }
    {
        // Built-in resources come out with every hide flag set.
        Transform* back = NewObject<Transform>();
        EXPECT_EQ(0, back->GetHideFlags());
        EXPECT_TRUE(file->ReadObject(2, 0, false, nullptr, nullptr, *back));
        EXPECT_EQ(0x3F, back->GetHideFlags());
        EXPECT_EQ(Vector3f(1, 2, 3), back->GetLocalPosition());
        DestroySingleObject(back);
    }
    file->Release();

    // Type-checked: bytes left over are no fault; a field past the object's
    // bytes fails the read with the corruption message.
    const TypeTree foreign = serialize_test::ForeignTree(*transform);
    for (int extra : {8, -4})
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // The foreign tree's extra int, then the class's own fields.
        const dynamic_array<uint8_t> body = Body(*transform, none);
        data.resize_initialized(4 + body.size(), 0);
        std::memcpy(data.data() + 4, body.data(), body.size());
        if (extra > 0)
            data.resize_initialized(data.size() + static_cast<size_t>(extra), 0);
        else
            data.resize_uninitialized(data.size() - static_cast<size_t>(-extra));
        SerializedFileWriter w;
        w.AddRawObject(1, transform->GetClassID(), data, &foreign);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        ASSERT_TRUE(w.Write(out));
        SerializedFile* f = serialize_test::OpenBytes(out, result);
        ASSERT_EQ(0, result);
        Transform* back = NewObject<Transform>();
        LogCapture log;
        bool withTree = false;
        const bool read = f->ReadObject(1, 0, false, nullptr, &withTree, *back);
        EXPECT_TRUE(withTree);
        EXPECT_EQ(extra > 0, read) << extra;
        if (extra > 0)
        {
            EXPECT_TRUE(log.Entries().empty());
            EXPECT_EQ(Vector3f(1, 2, 3), back->GetLocalPosition());
        }
        else
        {
            EXPECT_TRUE(log.Contains("is corrupted! Remove it and launch velto again!\n[Position out of bounds!]"));
        }
        DestroySingleObject(back);
        f->Release();
    }
    DestroySingleObject(transform);
    DestroySingleObject(behaviour);
}

TEST(SerializedFileRead, CopyBetweenClassesIsRefusedAndTheDestinationUntouched)
{
    objects_test::EnsureObjectModel();
    Transform* source = NewObject<Transform>();
    source->SetLocalPosition(Vector3f(4, 5, 6));
    Velto::GameObject* other = NewObject<Velto::GameObject>();
    other->SetName("Kept");
    {
        LogCapture log;
        CopySerializedObject(*source, *other);
        EXPECT_EQ(1u, log.Count("Source and Destination Types do not match"));
        EXPECT_STREQ("Kept", other->GetName());
    }
    Transform* copy = NewObject<Transform>();
    LogCapture log;
    CopySerializedObject(*source, *copy);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Vector3f(4, 5, 6), copy->GetLocalPosition());
    DestroySingleObject(copy);
    DestroySingleObject(other);
    DestroySingleObject(source);
}
