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
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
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

namespace
{
// Stored trees made from a class's own by one change.
enum class Change
{
    FieldBefore, // an "int" before the class's fields
    FieldAfter,  // an "int" after them
    Renamed,     // m_LocalScale stored as "m_Scale"
};

TypeTree ChangedTree(Object& object, Change change)
{
    if (change == Change::FieldBefore)
        return serialize_test::ForeignTree(object);
    TypeTree tree;
    GenerateTypeTree(object, tree, kSerializeGameRelease);
    dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    if (change == Change::FieldAfter)
    {
        TypeTreeNode extra = nodes[0];
        extra.m_Level = 1;
        extra.m_IsArray = 0;
        extra.m_ByteSize = 4;
        extra.m_MetaFlag = 0;
        extra.m_Type = tree.InternString("int");
        extra.m_Name = tree.InternString("m_LaterField");
        extra.m_Index = static_cast<int32_t>(nodes.size());
        nodes.push_back(extra);
        if (nodes[0].m_ByteSize != -1)
            nodes[0].m_ByteSize += 4;
        return tree;
    }
    for (TypeTreeIterator c = tree.Root().Children(); c; c = c.Next())
        if (std::strcmp(c.Name(), "m_LocalScale") == 0)
            tree.SetNodeName(c, "m_Scale");
    return tree;
}

// The stored bytes of object under the changed tree: the class's, with the
// extra int where the tree has it.
dynamic_array<uint8_t> ChangedData(Object& object, Change change)
{
    const std::map<InstanceID, LocalObjectID> none;
    const dynamic_array<uint8_t> body = Body(object, none);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    const size_t before = change == Change::FieldBefore ? 4 : 0;
    const size_t after = change == Change::FieldAfter ? 4 : 0;
    data.resize_initialized(before + body.size() + after, 0x11);
    std::memcpy(data.data() + before, body.data(), body.size());
    return data;
}

struct ReadBack
{
    bool read = false;
    Vector3f position;
    Vector3f scale;
    Quaternionf rotation;
};

ReadBack ReadTransform(SerializedFile& file, int64_t pathID)
{
    Transform* back = NewObject<Transform>();
    ReadBack r;
    bool withTree = false;
    r.read = file.ReadObject(pathID, 0, false, nullptr, &withTree, *back);
    EXPECT_TRUE(withTree);
    r.position = back->GetLocalPosition();
    r.scale = back->GetLocalScale();
    r.rotation = back->GetLocalRotation();
    DestroySingleObject(back);
    return r;
}
} // namespace

// Objects of one stored tree that differs from the class's read one after
// the other from a file give what each gives read alone (the first object of
// a tree always takes the type-checked path): fields around the class's are
// skipped, a class field stored under another name keeps its default, and an
// object cut short fails as alone.
TEST(SerializedFileRead, ObjectsOfAChangedTreeReadAsEachAlone)
{
    objects_test::EnsureObjectModel();
    const struct
    {
        const char* what;
        Change change;
        Vector3f scale; // what the reads must give for the stored (5, 6, 7)
        // Whether the object cut short fails (a search that meets the end
        // gives up on the field instead).
        bool cutFails;
    } cases[] = {
        {"a field before the class's", Change::FieldBefore, Vector3f(5, 6, 7), true},
        {"a field after the class's", Change::FieldAfter, Vector3f(5, 6, 7), true},
        {"a class field under another name", Change::Renamed, Vector3f(1, 1, 1), false},
    };
    constexpr int kObjects = 4;
    // Bytes cut off each object's end; the third ends inside its fields.
    const size_t cut[kObjects] = {0, 0, 20, 0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Transform*> made;
        SerializedFileWriter writer;
        std::vector<dynamic_array<uint8_t>> alone;
        TypeTree tree;
        for (int i = 0; i < kObjects; ++i)
        {
            Transform* t = NewObject<Transform>();
            t->SetLocalPosition(Vector3f(float(i), 2, 3));
            t->SetLocalScale(Vector3f(5, 6, 7));
            tree = ChangedTree(*t, c.change);
            dynamic_array<uint8_t> data = ChangedData(*t, c.change);
            data.resize_uninitialized(data.size() - cut[i]);
            writer.AddRawObject(i + 1, t->GetClassID(), data, &tree);
            SerializedFileWriter single;
            single.AddRawObject(i + 1, t->GetClassID(), data, &tree);
            alone.emplace_back(kMemTempAlloc);
            ASSERT_TRUE(single.Write(alone.back()));
            made.push_back(t);
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        int result;
        SerializedFile* file = serialize_test::OpenBytes(bytes, result);
        ASSERT_EQ(0, result);
        for (int i = 0; i < kObjects; ++i)
        {
            SerializedFile* single = serialize_test::OpenBytes(alone[size_t(i)], result);
            ASSERT_EQ(0, result);
            ReadBack expected;
            ReadBack got;
            size_t alonesCorruptions = 0;
            {
                LogCapture log;
                expected = ReadTransform(*single, i + 1);
                alonesCorruptions = log.Count("is corrupted! Remove it and launch velto again!");
            }
            {
                LogCapture log;
                got = ReadTransform(*file, i + 1);
                EXPECT_EQ(alonesCorruptions, log.Count("is corrupted! Remove it and launch velto again!"))
                    << "object " << i;
            }
            single->Release();
            EXPECT_EQ(cut[i] == 0 || !c.cutFails, expected.read) << "object " << i;
            EXPECT_EQ(expected.read, got.read) << "object " << i;
            if (!expected.read)
                continue;
            if (cut[i] == 0)
            {
                EXPECT_EQ(Vector3f(float(i), 2, 3), got.position) << "object " << i;
                EXPECT_EQ(c.scale, got.scale) << "object " << i;
            }
            EXPECT_EQ(expected.position, got.position) << "object " << i;
            EXPECT_EQ(expected.scale, got.scale) << "object " << i;
            EXPECT_TRUE(expected.rotation == got.rotation) << "object " << i;
        }
        file->Release();
        for (Transform* t : made)
            DestroySingleObject(t);
    }
}

namespace
{
// Takes over a value files of older builds kept under "m_FormerField": a
// type-checked read looks for a field its own tree does not have.
class TestFormerFieldReader : public EditorExtension
{
    VELTO_OBJECT_CLASS(TestFormerFieldReader, EditorExtension, 315, "TestFormerFieldReader", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TestFormerFieldReader(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t value = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        if constexpr (std::is_same_v<TransferFunction, TypeCheckedReadTransfer>)
        {
            int32_t former = 0;
            if (transfer.Transfer(former, "m_FormerField"))
                value += former;
        }
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TestFormerFieldReader)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TestFormerFieldReader)
objects_test::TestClassRegistrar gFormerFieldReader(315, &TestFormerFieldReader::RegisterClass);
} // namespace

// A class whose type-checked read asks for a field beyond its own gets it
// from every object of the file, not only from the first.
TEST(SerializedFileRead, AFieldOnlyATypeCheckedReadAsksForIsReadForEveryObject)
{
    objects_test::EnsureObjectModel();
    SerializedFileWriter writer;
    const std::map<InstanceID, LocalObjectID> none;
    std::vector<TestFormerFieldReader*> made;
    for (int i = 0; i < 3; ++i)
    {
        TestFormerFieldReader* o = NewObject<TestFormerFieldReader>();
        o->value = 10 * (i + 1);
        // The stored tree: "m_FormerField" (0x5EED) before the class's fields.
        serialize_test::AddWithForeignTree(writer, *o, i + 1, false, none);
        made.push_back(o);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(bytes));
    int result;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result);
    ASSERT_EQ(0, result);
    for (int i = 0; i < 3; ++i)
    {
        TestFormerFieldReader* back = NewObject<TestFormerFieldReader>();
        EXPECT_TRUE(file->ReadObject(i + 1, 0, false, nullptr, nullptr, *back));
        EXPECT_EQ(10 * (i + 1) + 0x5EED, back->value) << "object " << i;
        DestroySingleObject(back);
    }
    file->Release();
    for (TestFormerFieldReader* o : made)
        DestroySingleObject(o);
}

namespace
{
// Counts the builds of its tree: the reader builds a class's own tree once a
// process and compares every file's stored one with it.
class TestCountedTree : public EditorExtension
{
    VELTO_OBJECT_CLASS(TestCountedTree, EditorExtension, 314, "TestCountedTree", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TestCountedTree(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static inline int s_TreeBuilds = 0;
    int32_t value = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
            ++s_TreeBuilds;
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TestCountedTree)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TestCountedTree)
objects_test::TestClassRegistrar gCountedTree(314, &TestCountedTree::RegisterClass);

// Its stored fields follow a switch the running program turns, and it says
// so: its tree is built afresh for every file.
bool gShiftedLayout = false;
class TestShiftingLayout : public EditorExtension
{
    VELTO_OBJECT_CLASS(TestShiftingLayout, EditorExtension, 313, "TestShiftingLayout", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TestShiftingLayout(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    bool HasVariableLayout() const override { return true; }
    int32_t value = 0;
    int32_t added = 42;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        if (gShiftedLayout)
            transfer.Transfer(added, "m_Added");
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(TestShiftingLayout)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(TestShiftingLayout)
objects_test::TestClassRegistrar gShiftingLayout(313, &TestShiftingLayout::RegisterClass);

template <class T> SerializedFile* FileOfOne(int32_t value, bool foreignTree)
{
    T* o = NewObject<T>();
    o->value = value;
    SerializedFileWriter writer;
    if (foreignTree)
        serialize_test::AddWithForeignTree(writer, *o, 1, false, {});
    else
        writer.AddObject(o, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    DestroySingleObject(o);
    int result;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result);
    EXPECT_EQ(0, result);
    return file;
}
} // namespace

// Every file's stored tree is held against the class's own, which is built
// once: files of the class's tree read as binary, one whose tree differs
// (a field before the class's) by names, whatever came before it.
TEST(SerializedFileRead, TheClassTreeIsBuiltOnceAndEachFileComparedWithIt)
{
    objects_test::EnsureObjectModel();
    const bool foreign[] = {false, true, false, true};
    SerializedFile* files[4];
    for (int i = 0; i < 4; ++i)
        files[i] = FileOfOne<TestCountedTree>(10 + i, foreign[i]);
    const int before = TestCountedTree::s_TreeBuilds;
    for (int i = 0; i < 4; ++i)
    {
        TestCountedTree* back = NewObject<TestCountedTree>();
        bool withTree = false;
        EXPECT_TRUE(files[i]->ReadObject(1, 0, false, nullptr, &withTree, *back)) << "file " << i;
        EXPECT_EQ(foreign[i], withTree) << "file " << i;
        EXPECT_EQ(10 + i, back->value) << "file " << i;
        DestroySingleObject(back);
        files[i]->Release();
    }
    EXPECT_LE(TestCountedTree::s_TreeBuilds - before, 1);
}

// A class whose fields change while the program runs is not compared with a
// tree built before the change: a file stored before it is read by names
// (the added field is left as it was), one stored after it as binary.
TEST(SerializedFileRead, AClassOfVariableLayoutIsComparedWithItsTreeOfNow)
{
    objects_test::EnsureObjectModel();
    gShiftedLayout = false;
    SerializedFile* earlier[2] = {FileOfOne<TestShiftingLayout>(7, false), FileOfOne<TestShiftingLayout>(8, false)};
    TestShiftingLayout* back = NewObject<TestShiftingLayout>();
    bool withTree = true;
    EXPECT_TRUE(earlier[0]->ReadObject(1, 0, false, nullptr, &withTree, *back));
    EXPECT_FALSE(withTree);
    EXPECT_EQ(7, back->value);
    DestroySingleObject(back);

    gShiftedLayout = true;
    SerializedFile* later = FileOfOne<TestShiftingLayout>(9, false);
    struct
    {
        SerializedFile* file;
        bool byNames;
        int32_t value;
    } cases[] = {{earlier[1], true, 8}, {later, false, 9}};
    for (const auto& c : cases)
    {
        back = NewObject<TestShiftingLayout>();
        back->added = -1;
        LogCapture log;
        EXPECT_TRUE(c.file->ReadObject(1, 0, false, nullptr, &withTree, *back)) << c.value;
        EXPECT_TRUE(log.Entries().empty()) << c.value;
        EXPECT_EQ(c.byNames, withTree) << c.value;
        EXPECT_EQ(c.value, back->value);
        EXPECT_EQ(c.byNames ? -1 : 42, back->added) << c.value;
        DestroySingleObject(back);
        c.file->Release();
    }
    gShiftedLayout = false;
    earlier[0]->Release();
}
