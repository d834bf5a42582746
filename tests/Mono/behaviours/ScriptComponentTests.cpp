// Binding a script component to its class: by script asset and by class,
// reading the same script again, cloning, script objects without a game
// object, and constructors that throw.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

using namespace scripttest;

// Follows the link between a native script component and its managed instance through rebinding,
// reading, cloning and failure. Each test creates its ScriptWorld first and then compares instance
// pointers, classes or the native pointer cached in the managed object. Where messages matter, the
// shared journal is checked, and it is cleared first when earlier entries would disturb the
// result.
TEST(ScriptComponent, ReadingTheSameScriptKeepsTheInstanceAnotherScriptRebinds)
{
    ScriptWorld world;
    MonoScript* probeScript = CreateMonoScriptForClass(ScriptClass("Probe"));
    MonoScript* receiverScript = CreateMonoScriptForClass(ScriptClass("Receiver"));
    ASSERT_NE(probeScript, nullptr);
    Velto::GameObject& go = world.NewGameObject("Bound");
    MonoBehaviour* source = world.AddScript(go, "Probe", Plan{"S", {}});
    MonoBehaviour* target = world.AddScript(go, "Probe", Plan{"T", {}});
    // AddScript bound both components by class. Setting the script asset gives them the same
    // reference by instance ID, which is what the transfer below writes and reads.
    source->SetScript(probeScript->GetInstanceID(), nullptr);
    target->SetScript(probeScript->GetInstanceID(), nullptr);
    // Taken after SetScript, so the comparison further down covers the read alone.
    ScriptingObjectPtr instance = target->GetInstance();
    ASSERT_NE(instance, nullptr);

    // Written and read back in memory: the reference stays the instance ID.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner scope ends the writer before the buffer is read and its size is taken.
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0, &sink);
        source->Transfer(write);
        write.CompleteWriting();
    }
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(0, kMemTempAlloc);
    read.GetReader().Init(&reader, 0, bytes.size());
    // The data comes from source, but it names the script that target already has, so the read
    // finds nothing to rebind.
    target->Transfer(read);
    EXPECT_EQ(target->GetInstance(), instance) << "the same script does not recreate the instance";
    EXPECT_EQ(target->GetScriptPPtr().GetInstanceID(), probeScript->GetInstanceID());

    // A different script does replace the instance. The local pointer still refers to the old one,
    // whose link to the native component must now be cleared.
    target->SetScript(receiverScript->GetInstanceID(), nullptr);
    EXPECT_NE(target->GetInstance(), instance);
    EXPECT_EQ(GetScriptingObjectClass(target->GetInstance()), ScriptClass("Receiver"));
    EXPECT_EQ(GetCachedPtrOfScriptingObject(instance), nullptr) << "the old instance let go of its native object";
}

TEST(ScriptComponent, AMissingScriptLeavesAnInertComponentAndSaysSo)
{
    ScriptWorld world;
    // Created before the component, so that it also records what is logged during binding.
    monotest::LogRecorder log;
    Velto::GameObject& go = world.NewGameObject("Inert");
    MonoBehaviour* behaviour = world.AddScript(go, "Probe", Plan{"P", {}});
    MonoScript* script = FindMonoScriptForClass(ScriptClass("Probe"));
    if (script == nullptr)
        script = CreateMonoScriptForClass(ScriptClass("Probe"));
    // Binding to a real script first makes the next SetScript a change from a working instance to
    // none, not a component that was empty all along.
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // The reference now names nothing: the component stays, inert.
    behaviour->SetScript(static_cast<InstanceID>(0), nullptr);
    EXPECT_EQ(log.Count("The referenced script on this Behaviour is missing!"), 1u);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeClassNotFound);
    // Cleared after the script went away, so entries from the earlier instance do not count; two
    // frames must then add nothing.
    Journal().clear();
    world.Frames(2);
    EXPECT_TRUE(Journal().empty());
}

TEST(ScriptComponent, AClonedObjectGetsItsOwnInstanceOfTheSameClass)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Original");
    MonoBehaviour* original = world.AddScript(go, "Probe", Plan{"P", {}});
    Object* clone = InstantiateObject(go);
    ASSERT_NE(clone, nullptr);
    auto* cloneGO = dynamic_instanceid_cast<Velto::GameObject>(clone);
    ASSERT_NE(cloneGO, nullptr);
    MonoBehaviour* copy = CastToMonoBehaviour(cloneGO->FindComponentExact(kClassMonoBehaviour));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetScriptClass(), original->GetScriptClass());
    // Sharing the instance would let the copy change the original's state, so only the class may
    // be the same.
    EXPECT_NE(copy->GetInstance(), original->GetInstance());
    EXPECT_TRUE(copy->GetDidAwake());
    // The clone was made by InstantiateObject and not through the world, so the test removes it
    // itself.
    DestroyObjectImmediate(cloneGO, true);
}

TEST(ScriptComponent, AScriptObjectIsNamedByItselfAndGetsItsMessagesWithoutAGameObject)
{
    ScriptWorld world;
    ScriptingObjectPtr managed = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("Settings")));
    ASSERT_NE(managed, nullptr);
    // Goes from the managed object to its native side by way of the instance ID, since creation
    // returns only the managed reference.
    const InstanceID id = GetInstanceIDOfScriptingObject(managed);
    MonoBehaviour* settings = CastToMonoBehaviour(Object::IDToPointer(id));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetGameObjectPtr(), nullptr);
    EXPECT_TRUE(settings->IsScriptableObjectInstance());
    settings->SetName("Tuning");
    EXPECT_STREQ(settings->GetName(), "Tuning");
    // No plan was given for this object, so its entries carry "?" in place of a name. Both
    // messages arrived without a single frame having run.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"?:Awake", "?:OnEnable"}));
    Journal().clear();
    DestroyObjectImmediate(settings, true);
    // Immediate destruction also sends its messages before it returns, with OnDisable ahead of
    // OnDestroy.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"?:OnDisable", "?:OnDestroy"}));
}

TEST(ScriptComponent, AThrowingConstructorIsLoggedAndTheInstanceStaysBound)
{
    ScriptWorld world;
    monotest::LogRecorder log;
    MonoBehaviour* fragile = world.AddScript(world.NewGameObject("Fragile"), "Fragile", Plan{"F", {}});
    ASSERT_NE(fragile, nullptr);
    // The exception does not leave AddScript: it is logged exactly once and the component is still
    // returned.
    EXPECT_EQ(log.Count("in ctor"), 1u);
    ScriptingObjectPtr instance = fragile->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(instance), fragile);
    // Reads the script's own fields straight from the object's memory. The fixed offset and the
    // int type tie this to the field layout of Fragile, so a field added ahead of these two would
    // shift what is checked.
    const int32_t* fields = reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(instance) + 32);
    EXPECT_EQ(fields[0], 1) << "what the constructor set before it threw";
    // Still zero, because code after the throw did not run.
    EXPECT_EQ(fields[1], 0);
}
