// The scripting manager: the class-ID map both ways, its stored form, and the
// stored form of script assets.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

#include <gtest/gtest.h>

namespace
{
class ScriptingManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        monotest::StartScriptCacheTests();
        manager = NewObject<MonoManager>();
    }
    void TearDown() override
    {
        // Null when a test has already deleted the manager itself.
        if (manager)
            DeleteObject(manager);
    }
    MonoManager* manager = nullptr;
};

TEST_F(ScriptingManagerTest, ClassIDMapFollowsNamesAndNativeBases)
{
    manager->RebuildClassIDMap();
    const ScriptingClassPtr object = monotest::EngineClass("Object");
    const ScriptingClassPtr component = monotest::EngineClass("Component");
    const ScriptingClassPtr collider = monotest::EngineClass("Collider");
    EXPECT_EQ(manager->GetClassForClassID(kClassObject), object);
    EXPECT_EQ(manager->GetClassForClassID(56), collider);
    // No managed class of its own: the nearest native base's.
    EXPECT_EQ(manager->GetClassForClassID(64), collider);
    // Two IDs now lead to Collider, 56 and 64. The reverse lookup must give the ID the class
    // belongs to, not the one that borrowed it.
    EXPECT_EQ(manager->GetClassIDForClass(collider), 56);
    // A managed Transform that is no engine object is ignored.
    EXPECT_EQ(manager->GetClassForClassID(kClassTransform), component);
    // The ignored class gets no ID of its own, while its native ID falls back to Component, as
    // checked above.
    EXPECT_EQ(manager->GetClassIDForClass(monotest::EngineClass("Transform")), -1);
    EXPECT_EQ(manager->GetClassIDForClass(monotest::EngineClass("MonoBehaviour")), kClassMonoBehaviour);
    EXPECT_EQ(manager->GetClassIDForClass(monotest::TestClass("Mover")), -1);
    EXPECT_EQ(manager->GetClassIDForClass(nullptr), -1);
    // The free function has to answer from this manager's map.
    EXPECT_EQ(GetScriptingClassForClassID(56), collider);
    // Rebuilding starts from scratch.
    manager->SetClassForClassID(64, object);
    manager->RebuildClassIDMap();
    EXPECT_EQ(manager->GetClassForClassID(64), collider);
    // The override had pointed 64 at Object as well, so the reverse entry is checked too: nothing
    // of it may survive the rebuild.
    EXPECT_EQ(manager->GetClassIDForClass(object), kClassObject);
}

// Writes the source once and reads it into the same destination as often as asked. Reading twice
// shows whether a read replaces the contents or adds to them.
template <class T> void WriteRead(T& source, T& destination, int times)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToBuffer(source, data, 0);
    for (int i = 0; i < times; ++i)
        ReadObjectFromBuffer(destination, data, 0);
}

TEST_F(ScriptingManagerTest, StoredFormReplacesTheScriptSet)
{
    MonoScript* a = NewObject<MonoScript>();
    MonoScript* b = NewObject<MonoScript>();
    manager->GetScripts() = {a->GetInstanceID(), b->GetInstanceID()};
    // The empty name in the middle has to survive the round trip, because an assembly's position
    // in this list is also its image index.
    manager->GetAssemblyNames() = {"VeltoEngine.dll", "", "Assembly - Game.dll"};
    MonoManager* copy = NewObject<MonoManager>();
    // An entry the source lacks. It must be gone after the read, or the set was merged instead of
    // replaced.
    copy->GetScripts() = {12345};
    WriteRead(*manager, *copy, 2);
    EXPECT_EQ(copy->GetScripts(), manager->GetScripts());
    EXPECT_EQ(copy->GetAssemblyNames(), manager->GetAssemblyNames());

    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    EXPECT_EQ(tree.Root()->m_Version, 2);
    TypeTreeIterator scripts = FindTypeTreeNodeByPath(tree.Root(), "m_Scripts");
    ASSERT_FALSE(scripts.IsNull());
    EXPECT_STREQ(scripts.Type(), "set");
    // Container elements are addressed as Array.data below the field's name.
    TypeTreeIterator element = FindTypeTreeNodeByPath(tree.Root(), "m_Scripts.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "PPtr<MonoScript>");
    for (const char* field : {"m_Scripts.Array.data.m_FileID", "m_Scripts.Array.data.m_PathID"})
    {
        TypeTreeIterator node = FindTypeTreeNodeByPath(tree.Root(), field);
        ASSERT_FALSE(node.IsNull()) << field;
        EXPECT_EQ(node->m_MetaFlag & 0x1, 0x1u) << field;
    }
    // Path IDs are stored in 8 bytes, so the node has to declare that size for the file to be read
    // correctly.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree.Root(), "m_Scripts.Array.data.m_PathID")->m_ByteSize, 8);
    EXPECT_FALSE(FindTypeTreeNodeByPath(tree.Root(), "m_AssemblyNames.Array").IsNull());

    // A file described by that tree reads back through the type-checked path.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToBuffer(*manager, data, 0);
    MonoManager* typed = NewObject<MonoManager>();
    MemoryCacheReader source(data);
    TypeCheckedReadTransfer t(0, kMemTempAlloc);
    t.SetupRead(&source, 0, data.size(), tree);
    // Enters the root by name and type before the object's own fields are read. The result must be
    // 1 to go on, and EndField closes what this opened.
    ASSERT_EQ(1, t.BeginField("Base", "MonoManager", nullptr, true));
    typed->Transfer(t);
    t.EndField();
    EXPECT_EQ(typed->GetScripts(), manager->GetScripts());
    EXPECT_EQ(typed->GetAssemblyNames(), manager->GetAssemblyNames());
    DeleteObject(typed);
    DeleteObject(copy);
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(ScriptingManagerTest, ScriptAssetsStoreTheirNamesAndReadOldAssemblyIdentifiers)
{
    MonoScript* script = NewObject<MonoScript>();
    script->SetName("Plain");
    // The last argument marks an editor script, and the first is the text that must not reach the
    // stored form.
    script->Init("ignored text", "Plain", "Tests", "TestEngine.dll", true);
    script->SetExecutionOrder(-5);
    MonoScript* copy = NewObject<MonoScript>();
    WriteRead(*script, *copy, 1);
    EXPECT_STREQ(copy->GetName(), "Plain");
    EXPECT_EQ(copy->GetExecutionOrder(), -5);
    EXPECT_EQ(copy->GetScriptFullClassName(), "Tests.Plain");
    EXPECT_EQ(copy->GetAssemblyName(), "TestEngine.dll");
    EXPECT_TRUE(copy->IsEditorScript());
    EXPECT_EQ(copy->GetScript(), "") << "the text is not stored";

    TypeTree tree;
    GenerateTypeTree(*script, tree, 0);
    EXPECT_EQ(tree.Root()->m_Version, 4);
    struct Expected
    {
        const char* path;
        const char* type;
        uint32_t meta;
    };
    // A meta of 0xFF is no expected value but tells the loop to skip that check. The path
    // bytes[15] names the last of the hash's 16 bytes.
    for (const Expected& e : {Expected{"m_ExecutionOrder", "int", 16}, Expected{"m_PropertiesHash", "Hash128", 16},
                              Expected{"m_PropertiesHash.bytes[15]", "UInt8", 0xFF},
                              Expected{"m_ClassName", "string", 16}, Expected{"m_IsEditorScript", "bool", 1}})
    {
        TypeTreeIterator node = FindTypeTreeNodeByPath(tree.Root(), e.path);
        ASSERT_FALSE(node.IsNull()) << e.path;
        EXPECT_STREQ(node.Type(), e.type) << e.path;
        if (e.meta != 0xFF) // nested nodes carry what the framework gives them
        {
            EXPECT_EQ(node->m_MetaFlag & 0xFF, e.meta) << e.path;
        }
    }
    // The text has no node at all, so it is absent from the format and not merely written empty.
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), "m_Script").IsNull());
    DeleteObject(copy);
    DeleteObject(script);
}

// The stored form of version 1: an assembly identifier instead of a name.
struct OldScript
{
    SharedString name;
    EngineString className;
    EngineString identifier;
    // The field names have to equal the ones MonoScript asks for, because the type-checked reader
    // matches stored fields by name. The same function describes the tree and writes the data,
    // which keeps the two in step.
    template <class T> void Transfer(T& t)
    {
        // Recorded in the tree, so the reader can tell this form from the current version 4 and
        // convert the identifier.
        t.SetVersion(1);
        t.Transfer(name, "m_Name", 1);
        t.Transfer(className, "m_ClassName");
        t.Transfer(identifier, "m_AssemblyIdentifier");
    }
};

TEST_F(ScriptingManagerTest, VersionOneAssemblyIdentifiers)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The first two identifiers map to fixed assemblies and also supply the namespace. Any other
    // name is wrapped, as "Game" becomes "Assembly - Game.dll", and the namespace stays empty.
    for (const Case& c :
         {Case{"Velto Engine Special", "VeltoEngine.dll", "VeltoEngine"},
          Case{"Velto Editor Special", "VeltoEditor.dll", "VeltoEditor"}, Case{"Game", "Assembly - Game.dll", ""}})
    {
        OldScript old;
        old.className = "Mover";
        old.identifier = c.identifier;
        TypeTree stored;
        {
            TypeTreeBuildTransfer t(stored, 0);
            // Writes the root by hand, with the name and type that BeginField asks for further
            // down.
            t.BeginNode("Base", "MonoScript", nullptr, 0);
            old.Transfer(t);
            t.EndNode();
        }
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter sink(data);
            BinaryWriteTransfer w(0, &sink);
            old.Transfer(w);
            // Completes the buffered output. The data is read back right after this block, so it
            // has to be whole by then.
            w.CompleteWriting();
        }
        MonoScript* script = NewObject<MonoScript>();
        MemoryCacheReader source(data);
        TypeCheckedReadTransfer t(0, kMemTempAlloc);
        // The reader gets the old tree, not one generated from the current class. That mismatch is
        // what triggers the conversion.
        t.SetupRead(&source, 0, data.size(), stored);
        ASSERT_EQ(1, t.BeginField("Base", "MonoScript", nullptr, true));
        script->Transfer(t);
        t.EndField();
        EXPECT_EQ(script->GetAssemblyName(), c.assembly);
        EXPECT_EQ(script->GetNameSpace(), c.nameSpace);
        EXPECT_EQ(script->GetScriptClassName(), "Mover");
        DeleteObject(script);
    }
}
} // namespace

namespace
{
TEST_F(ScriptingManagerTest, LoadStepOpensAssembliesFillsTheTablesAndMapsClasses)
{
    // One assembly that opens, one empty name and one that does not exist.
    manager->GetAssemblyNames() = {"TestEngine.dll", "", "Missing.dll"};
    monotest::LogRecorder log;
    manager->PostLoad(3);
    ScriptingImagePtr engine = ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll");
    // Names without an image keep a null slot, so positions in the name list and the image list
    // stay aligned.
    ASSERT_EQ(manager->GetImages().size(), 3u);
    EXPECT_EQ(manager->GetImage(0), engine);
    EXPECT_EQ(manager->GetImage(1), nullptr);
    EXPECT_EQ(manager->GetImage(2), nullptr);
    EXPECT_EQ(manager->GetImageIndex(engine), 0);
    // Slots 1 and 2 hold null, yet looking up null must not return one of them.
    EXPECT_EQ(manager->GetImageIndex(nullptr), -1);
    // The global pointer leads into the manager's own member, so it is valid no longer than the
    // manager lives.
    EXPECT_EQ(GetCommonScriptingClassesPtr(), &manager->GetCommonClasses());
    EXPECT_EQ(manager->GetCommonClasses().monoBehaviour, monotest::EngineClass("MonoBehaviour"));
    EXPECT_EQ(manager->GetCommonClasses().engineImage, engine);
    EXPECT_EQ(manager->GetClassIDForClass(monotest::EngineClass("MonoBehaviour")), kClassMonoBehaviour);
    // Required entries the assembly lacks are named once each; optional ones are not.
    EXPECT_EQ(log.Count("Unable to find type [VeltoEngine.dll]VeltoEngine.Vector3"), 1u);
    EXPECT_EQ(log.Count("VeltoEngine.Vector2"), 0u);
    DeleteObject(manager);
    // Keeps TearDown from deleting the manager a second time.
    manager = nullptr;
    EXPECT_EQ(GetCommonScriptingClassesPtr(), nullptr) << "the tables go with the manager";
    // The tables are gone at this point, so the usual setup is restored for whatever runs next in
    // this process.
    monotest::StartScriptCacheTests();
}
} // namespace
