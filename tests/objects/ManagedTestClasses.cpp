/*
 * Poses as a managed assembly by describing C++ structs and functions to the scripting runtime as
 * classes and methods, then starts that runtime on the metadata written from them.
 * StartManagedForTests has to run before classes are looked up. From then on, script constructors,
 * messages and the rect transform event write into the one record behind Managed(). The two
 * attribute helpers answer from tables that the tests fill. All of this state lasts for the
 * process, so a test must allow for what earlier ones left in it.
 */
#include "tests/support/ProcessTempFolder.h"
#include "tests/objects/ManagedTestClasses.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "managed/engine-api/Objects.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// This global Object is a different type from ambrel::Object. Inside objtest the using declaration
// makes the plain name mean the ambrel one.
class Object;

namespace objtest
{
using ambrel::Object;

// VeltoEngine.Object's layout: the native object's instance ID and pointer.
struct EngineObject : Object
{
    // The order and the types of these two fields fix their offsets, so nothing may be put before
    // or between them.
    int32_t instanceID;
    void* cachedPtr;
};

// Adds no fields, which lets it serve as the native layout of several managed classes below
// (Helper, Single, SingleChild, Hybrid) that differ only in name and parent.
struct Behaviour : EngineObject
{
};

struct Player : Behaviour
{
    int32_t collisions;
    // An ordinary method registered as ".ctor", not a C++ constructor, so the field has to be
    // given its value here.
    void Ctor()
    {
        collisions = 0;
        ++objects_test::Managed().constructed;
    }
    void OnCollisionEnter(Object*)
    {
        // Counted twice over: the field tells which object received the message, the shared record
        // keeps the order across all objects.
        ++collisions;
        objects_test::Managed().messages.push_back("OnCollisionEnter");
    }
    // Not a script message: never called by the engine.
    void OnTransformChanged(int32_t) { objects_test::Managed().messages.push_back("OnTransformChanged"); }
};

// Layout for classes that matter by name only. They descend from EngineObject and not from
// Behaviour, which keeps them apart from the scripts.
struct Named : EngineObject
{
};

// Gives the runtime's type object for a class. The cast only changes the pointer's type, from the
// bridge's view of an object to ambrel's; FromType goes the other way.
Object* ToType(ScriptingClassPtr klass)
{
    return reinterpret_cast<Object*>(ScriptingClassGetSystemType(klass));
}

ScriptingClassPtr FromType(Object* type)
{
    return ScriptingClassFromSystemType(reinterpret_cast<ScriptingObjectPtr>(type));
}

// A class without a table entry yields null, whereas an entry with an empty list yields an array
// of length 0. The elements are type objects in the order of the table.
ambrel::ArrayOf<Object*>* GetRequiredComponents(Object* type)
{
    auto it = objects_test::RequiredComponentsOf().find(FromType(type));
    if (it == objects_test::RequiredComponentsOf().end())
        return nullptr;
    // The array's element class is taken from the type object that was passed in, so no lookup of
    // the type class by name is needed.
    ScriptingClassPtr typeClass = GetScriptingObjectClass(reinterpret_cast<ScriptingObjectPtr>(type));
    ScriptingArrayPtr array = NewScriptingArray(typeClass, 8, static_cast<int>(it->second.size()));
    for (size_t i = 0; i < it->second.size(); ++i)
        SetScriptingArrayElement(array, static_cast<int>(i),
                                 reinterpret_cast<ScriptingObjectPtr>(ToType(it->second[i])));
    return reinterpret_cast<ambrel::ArrayOf<Object*>*>(array);
}

// Only the exact class is looked up, without walking its parents. A derived class such as
// SingleChild therefore needs an entry of its own, and null stands for no restriction.
Object* GetParentTypeDisallowingMultipleInclusion(Object* type)
{
    auto it = objects_test::DisallowMultipleParentOf().find(FromType(type));
    return it == objects_test::DisallowMultipleParentOf().end() ? nullptr : ToType(it->second);
}

// Listens to VeltoEngine.RectTransform.reapplyDrivenProperties.
void OnReapplyDrivenProperties(Object* rectTransform)
{
    ++objects_test::Managed().reapplyCalls;
    objects_test::Managed().lastReapplyArgument = reinterpret_cast<ScriptingObjectPtr>(rectTransform);
}
} // namespace objtest

AMBREL_MANAGED_NAME(objtest::EngineObject, "ObjectsTest", "EngineObject")
AMBREL_MANAGED_NAME(objtest::Behaviour, "ObjectsTest", "Behaviour")
AMBREL_MANAGED_NAME(objtest::Player, "ObjectsTest", "Player")

AMBREL_REGISTER(ObjectsTestClasses)
{
    using namespace ambrel;
    using namespace objtest;
    DefineClass<EngineObject>("ObjectsTest.dll", "ObjectsTest", "EngineObject");
    DefineClass<Behaviour>("ObjectsTest.dll", "ObjectsTest", "Behaviour").Parent("ObjectsTest", "EngineObject");
    DefineClass<Player>("ObjectsTest.dll", "ObjectsTest", "Player")
        .Parent("ObjectsTest", "Behaviour")
        .Field("collisions", &Player::collisions)
        .Method<&Player::Ctor>(".ctor")
        .Method<&Player::OnCollisionEnter>("OnCollisionEnter")
        .Method<&Player::OnTransformChanged>("OnTransformChanged");
    DefineClass<Behaviour>("ObjectsTest.dll", "ObjectsTest", "Helper").Parent("ObjectsTest", "Behaviour");
    DefineClass<Behaviour>("ObjectsTest.dll", "ObjectsTest", "Single").Parent("ObjectsTest", "Behaviour");
    DefineClass<Behaviour>("ObjectsTest.dll", "ObjectsTest", "SingleChild").Parent("ObjectsTest", "Single");
    DefineClass<Named>("ObjectsTest.dll", "ObjectsTest", "Camera").Parent("ObjectsTest", "EngineObject");
    // This class, SphereCollider and Rigidbody2D are in the "VeltoEngine" namespace, while Camera
    // and Teleporter are in "ObjectsTest". ManagedClass searches only the latter, so these three
    // cannot be found through it.
    DefineClass<Named>("ObjectsTest.dll", "VeltoEngine", "Light").Parent("ObjectsTest", "EngineObject");
    DefineClass<Named>("ObjectsTest.dll", "ObjectsTest", "Teleporter").Parent("ObjectsTest", "EngineObject");
    DefineClass<Named>("ObjectsTest.dll", "VeltoEngine", "SphereCollider").Parent("ObjectsTest", "EngineObject");
    DefineClass<Named>("ObjectsTest.dll", "VeltoEngine", "Rigidbody2D").Parent("ObjectsTest", "EngineObject");
    DefineClass<Behaviour>("ObjectsTest.dll", "ObjectsTest", "Hybrid").Parent("ObjectsTest", "Behaviour");
    // Has no instance data, hence the size of a bare object; its methods are free functions that
    // take no instance.
    DefineClass("ObjectsTest.dll", "ObjectsTest", "AttributeHelperEngine", sizeof(ambrel::Object))
        .Method<&GetRequiredComponents>("GetRequiredComponents")
        .Method<&GetParentTypeDisallowingMultipleInclusion>("GetParentTypeDisallowingMultipleInclusion");
    // A handler of the rect transforms' driven-properties event.
    DefineClass("ObjectsTest.dll", "ObjectsTest", "ReapplyListener", sizeof(ambrel::Object))
        .Method<&OnReapplyDrivenProperties>("OnReapplyDrivenProperties");
}

namespace objects_test
{
namespace
{
// The scripting manager is handed the addresses of these two, so they have to outlive the function
// that installs them.
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;
} // namespace

ManagedRecord& Managed()
{
    // Built on first use, so it is ready whichever caller comes first. Nothing here resets it.
    static ManagedRecord record;
    return record;
}

std::map<ScriptingClassPtr, std::vector<ScriptingClassPtr>>& RequiredComponentsOf()
{
    static std::map<ScriptingClassPtr, std::vector<ScriptingClassPtr>> table;
    return table;
}

std::map<ScriptingClassPtr, ScriptingClassPtr>& DisallowMultipleParentOf()
{
    static std::map<ScriptingClassPtr, ScriptingClassPtr> table;
    return table;
}

// Returns nothing because the ASSERT macros leave the function with a plain return. A caller goes
// on after such a failure unless it checks for one.
void StartManagedForTests()
{
    static bool started = false;
    if (started)
    {
        // A scripting manager made by an earlier test of this process (a
        // scene load creates one from code) installed its own tables.
        SetScriptingManagerTables(&gImages, &gCommon);
        return;
    }
    const std::filesystem::path root = velto::test::MakeProcessTempFolder("velto-objects-managed");
    // The folder must exist before the metadata file is written into it, and the file before the
    // runtime starts from it.
    std::filesystem::create_directories(root / "Metadata");
    std::string error;
    ASSERT_TRUE(ambrel::WriteMetadataFile((root / "Metadata" / "global-metadata.dat").string().c_str(), &error))
        << error;
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime(root.string().c_str(), root.string().c_str(), 1, argv));
    // Set as soon as the runtime is up and before the remaining checks, so a failure further down
    // does not lead to a second initialization.
    started = true;
    gImages = {ScriptingOpenAssembly(GetScriptingDomain(), "ObjectsTest.dll"),
               ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll")};
    SetScriptingManagerTables(&gImages, &gCommon);
    // Player, Helper, Single, SingleChild and Hybrid descend from this class; those laid out as
    // Named do not.
    gCommon.monoBehaviour = ManagedClass("Behaviour");
    gCommon.systemObject = FindScriptingClass("mscorlib.dll", "System", "Object");
    gCommon.attributeHelperEngine_GetRequiredComponents = FindScriptingMethodInAssembly(
        "ObjectsTest.dll", "ObjectsTest", "AttributeHelperEngine", "GetRequiredComponents");
    gCommon.attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion = FindScriptingMethodInAssembly(
        "ObjectsTest.dll", "ObjectsTest", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion");
    // The engine's RectTransform raises its event; the test listens to it.
    ambrel::Class* delegateClass = ambrel::FindClassInAnyImage("VeltoEngine", "ReapplyDrivenProperties");
    const ambrel::Method* handler = reinterpret_cast<const ambrel::Method*>(FindScriptingMethodInAssembly(
        "ObjectsTest.dll", "ObjectsTest", "ReapplyListener", "OnReapplyDrivenProperties"));
    ASSERT_NE(delegateClass, nullptr);
    ASSERT_NE(handler, nullptr);
    // The delegate has no target because the handler takes no instance. Subscribing belongs to the
    // first start only: a second subscription would count every event twice in reapplyCalls.
    VeltoEngine::RectTransform::add_reapplyDrivenProperties(ambrel::NewDelegate(delegateClass, nullptr, handler));
}

ScriptingClassPtr ManagedClass(const char* name)
{
    return FindScriptingClass("ObjectsTest.dll", "ObjectsTest", name);
}

ScriptingObjectPtr SystemTypeOf(ScriptingClassPtr klass)
{
    return ScriptingClassGetSystemType(klass);
}
} // namespace objects_test
