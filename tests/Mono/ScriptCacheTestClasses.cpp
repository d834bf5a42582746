/*
 * Defines the managed classes on which the script-cache tests run, and installs the common-class
 * table for them. Empty C++ structs supply the object layouts and method bodies; the registration
 * block gives them managed names, parents and methods, and that managed hierarchy is what the
 * cache's checks see. StartScriptCacheTests starts the object model, then the bridge, and then
 * looks up the registered classes by name. It has to run before a test uses any of them.
 */
#include "tests/Mono/ScriptCacheTestClasses.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"
#include "tests/Mono/MonoTestSupport.h"

namespace cachetest
{
using ambrel::Object;
using ambrel::String;

// The layout shared by the engine and script classes here: the object header, then the instance ID
// and the pointer to the native object. Derived structs add no fields, so they can stand in for
// one another as layouts.
struct EngineObject : Object
{
    int32_t instanceID;
    void* cachedPtr;
};
// Derives from the bare object, not EngineObject: it is passed to messages but has no native
// counterpart.
struct Collision : Object
{
};
struct RenderTexture : EngineObject
{
};
struct Component : EngineObject
{
};
struct Collider : Component
{
};

// Message methods, right and wrong.
struct Mover : EngineObject
{
    void Update() {}
    // The co_return makes this a coroutine, and the iterator return type is what the cache goes
    // by. It is allowed for Start and refused for LateUpdate.
    ambrel::Iterator Start() { co_return; }
    ambrel::Iterator LateUpdate() { co_return; }
    // Awake may take no parameters, so this one is refused.
    void Awake(int32_t) {}
    // One parameter short: the slot needs exactly two.
    void OnRenderImage(RenderTexture*) {}
    void OnCollisionEnter(Collision*) {}
    // An integer where the message passes a Collision.
    void OnCollisionStay(int32_t) {}
    // Wider than the Collision that is passed, so it fits, as does Component for a collider below.
    void OnCollisionExit(Object*) {}
    void OnTriggerEnter(Component*) {}
    void OnApplicationPause(String*) {}
    void OnJointBreak(float) {}
    void OnBecameVisible(int32_t) {}
    // One parameter too many, since this message allows none or one.
    void OnLevelWasLoaded(int32_t, int32_t) {}
    // Static, so it never fills a slot and isn't reported either.
    static void Main() {}
};
// A native-class parameter: the class itself, a native base, an unrelated one.
struct Toucher : EngineObject
{
    void OnTriggerEnter(Collider*) {}
    void OnTriggerStay(Component*) {}
    void OnTriggerExit(RenderTexture*) {}
};
// The well-formed counterpart of Mover: each signature fits its message, so building its table
// logs no error.
struct Plain : EngineObject
{
    void Start() {}
    void OnRenderImage(RenderTexture*, RenderTexture*) {}
    void OnRenderObject() {}
    void FixedUpdate() {}
};
struct Derived : Plain
{
    // Hides the base method without being virtual in C++. Which one runs is settled by the managed
    // class, where the most derived method is found first.
    void FixedUpdate() {}
};
} // namespace cachetest

// Ties each struct to its managed name, so that a parameter such as Collider* is seen as
// VeltoEngine.Collider when a signature is checked. The names have to agree with the DefineClass
// calls below.
AMBREL_MANAGED_NAME(cachetest::EngineObject, "VeltoEngine", "Object")
AMBREL_MANAGED_NAME(cachetest::Collision, "VeltoEngine", "Collision")
AMBREL_MANAGED_NAME(cachetest::RenderTexture, "VeltoEngine", "RenderTexture")
AMBREL_MANAGED_NAME(cachetest::Component, "VeltoEngine", "Component")
AMBREL_MANAGED_NAME(cachetest::Collider, "VeltoEngine", "Collider")
AMBREL_MANAGED_NAME(cachetest::Toucher, "Tests", "Toucher")
AMBREL_MANAGED_NAME(cachetest::Mover, "Tests", "Mover")
AMBREL_MANAGED_NAME(cachetest::Plain, "Tests", "Plain")
AMBREL_MANAGED_NAME(cachetest::Derived, "Tests", "Derived")

AMBREL_REGISTER(ScriptCacheTestClasses)
{
    using namespace ambrel;
    using namespace cachetest;
    const char* dll = "TestEngine.dll";
    DefineClass<EngineObject>(dll, "VeltoEngine", "Object");
    DefineClass<Component>(dll, "VeltoEngine", "Component").Parent("VeltoEngine", "Object");
    // Behaviour and MonoBehaviour need no structs of their own and reuse Component's layout; only
    // their names and parents differ.
    DefineClass<Component>(dll, "VeltoEngine", "Behaviour").Parent("VeltoEngine", "Component");
    DefineClass<Component>(dll, "VeltoEngine", "MonoBehaviour").Parent("VeltoEngine", "Behaviour");
    DefineClass<Collider>(dll, "VeltoEngine", "Collider").Parent("VeltoEngine", "Component");
    DefineClass<EngineObject>(dll, "VeltoEngine", "ScriptableObject").Parent("VeltoEngine", "Object");
    DefineClass<EngineObject>(dll, "VeltoEngine", "StateMachineBehaviour").Parent("VeltoEngine", "ScriptableObject");
    DefineClass<RenderTexture>(dll, "VeltoEngine", "RenderTexture").Parent("VeltoEngine", "Object");
    DefineClass<Collision>(dll, "VeltoEngine", "Collision");
    // Named like a native class, but no engine object: never mapped.
    DefineClass<Collision>(dll, "VeltoEngine", "Transform");
    // No object layout is needed beyond the header: the cache only asks whether a class carries
    // this attribute.
    DefineClass(dll, "VeltoEngine", "SharedBetweenAnimatorsAttribute", sizeof(ambrel::Object)).Parent("System", "Attribute");

    // A method counts only if it is listed here. One added to the struct alone stays invisible to
    // the cache.
    DefineClass<Mover>(dll, "Tests", "Mover")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Mover::Update>("Update")
        .Method<&Mover::Start>("Start")
        .Method<&Mover::LateUpdate>("LateUpdate")
        .Method<&Mover::Awake>("Awake")
        .Method<&Mover::OnRenderImage>("OnRenderImage")
        .Method<&Mover::OnCollisionEnter>("OnCollisionEnter")
        .Method<&Mover::OnCollisionStay>("OnCollisionStay")
        .Method<&Mover::OnCollisionExit>("OnCollisionExit")
        .Method<&Mover::OnTriggerEnter>("OnTriggerEnter")
        .Method<&Mover::OnApplicationPause>("OnApplicationPause")
        .Method<&Mover::OnJointBreak>("OnJointBreak")
        .Method<&Mover::OnBecameVisible>("OnBecameVisible")
        .Method<&Mover::OnLevelWasLoaded>("OnLevelWasLoaded")
        .Method<&Mover::Main>("Main");
    DefineClass<Toucher>(dll, "Tests", "Toucher")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Toucher::OnTriggerEnter>("OnTriggerEnter")
        .Method<&Toucher::OnTriggerStay>("OnTriggerStay")
        .Method<&Toucher::OnTriggerExit>("OnTriggerExit");
    DefineClass<Plain>(dll, "Tests", "Plain")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "SharedBetweenAnimatorsAttribute")
        .Method<&Plain::Start>("Start")
        .Method<&Plain::OnRenderImage>("OnRenderImage")
        .Method<&Plain::OnRenderObject>("OnRenderObject")
        .Method<&Plain::FixedUpdate>("FixedUpdate");
    // Lists just its own FixedUpdate; Start and OnRenderImage are reached through the parent.
    DefineClass<Derived>(dll, "Tests", "Derived").Parent("Tests", "Plain").Method<&Derived::FixedUpdate>("FixedUpdate");
    DefineClass<EngineObject>(dll, "Tests", "Asset").Parent("VeltoEngine", "ScriptableObject");
    // Reaches ScriptableObject by way of StateMachineBehaviour, which sets the record's
    // state-machine flag.
    DefineClass<EngineObject>(dll, "Tests", "Machine").Parent("VeltoEngine", "StateMachineBehaviour");
    // Has no engine parent. The EngineObject struct only gives the layout and doesn't make it a
    // script class.
    DefineClass<EngineObject>(dll, "Tests", "Unrelated");
    DefineClass<EngineObject>(dll, "Tests", "AbstractScript").Parent("VeltoEngine", "MonoBehaviour").Abstract();
    DefineClass<EngineObject>(dll, "Tests", "Outer").Parent("VeltoEngine", "MonoBehaviour");
    // Nested in Outer, which puts "Outer+Inner" into its class key.
    DefineClass<EngineObject>(dll, "Tests", "Inner").NestedIn("Tests", "Outer").Parent("VeltoEngine", "MonoBehaviour");
    // Two classes whose keys hash alike under the cache's hash.
    DefineClass<Plain>(dll, "Tests", "HashTwin330").Parent("VeltoEngine", "MonoBehaviour").Method<&Plain::Start>("Start");
    // Shares Plain's struct with its twin but registers a different method, so the two records can
    // be told apart. Renaming either class would break the hash collision.
    DefineClass<Plain>(dll, "Tests", "HashTwin166078")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Plain::FixedUpdate>("FixedUpdate");
}

namespace monotest
{
// Kept apart from the bridge's own table. It is static because its address is handed to the
// scripting manager.
CommonScriptingClasses& ScriptCacheCommonClasses()
{
    static CommonScriptingClasses table;
    return table;
}

// Looks only in VeltoEngine, unlike TestClass, so a class of the same name under Tests can't be
// returned.
ScriptingClassPtr EngineClass(const char* name)
{
    return GetScriptingClassFromImage(ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll"), "VeltoEngine",
                                      name);
}

void StartScriptCacheTests()
{
    // The object model is started once per process, while the rest of the function runs for each
    // test.
    static bool objectModel = false;
    if (!objectModel)
    {
        objectModel = true;
        StartObjectModelClasses();
    }
    // Installs the bridge's table and clears its switches. It has to run before the lookups below,
    // which need a running runtime.
    StartBridgeForTests();
    CommonScriptingClasses& c = ScriptCacheCommonClasses();
    // Copies the stack-trace entries and at the same time clears what an earlier test left in the
    // other fields.
    c = TestCommonClasses();
    c.veltoEngineObject = EngineClass("Object");
    c.monoBehaviour = EngineClass("MonoBehaviour");
    c.scriptableObject = EngineClass("ScriptableObject");
    c.stateMachineBehaviour = EngineClass("StateMachineBehaviour");
    c.renderTexture = EngineClass("RenderTexture");
    c.collision = EngineClass("Collision");
    c.component = EngineClass("Component");
    c.sharedBetweenAnimatorsAttribute = EngineClass("SharedBetweenAnimatorsAttribute");
    // Taken from the class set above, so that assignment has to come first.
    c.engineImage = ScriptingClassGetImage(c.veltoEngineObject);
    // The system classes come from the core library, not from the test assembly.
    c.iEnumerator = GetScriptingClassFromImage(GetCorlibImage(), "System.Collections", "IEnumerator");
    c.systemObject = GetScriptingClassFromImage(GetCorlibImage(), "System", "Object");
    c.systemInt32 = GetScriptingClassFromImage(GetCorlibImage(), "System", "Int32");
    c.systemSingle = GetScriptingClassFromImage(GetCorlibImage(), "System", "Single");
    c.systemBoolean = GetScriptingClassFromImage(GetCorlibImage(), "System", "Boolean");
    // Replaces the table that StartBridgeForTests installed but keeps its image list. Without this
    // call the manager would go on using the table that lacks the engine classes.
    SetScriptingManagerTables(GetScriptingManagerImages(), &c);
}
}
