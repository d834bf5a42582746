// Script components: the checks script classes add to the component rules,
// and engine messages delivered to scripts.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/objects/ManagedTestClasses.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using Velto::Component;
using Velto::GameObject;

namespace
{
// Builds a script asset whose state is set independently of its class, so a test can pair an
// ordinary class with any state. The caller deletes the result with DeleteObject.
MonoScript* ScriptFor(const char* className, int state = kScriptTypeValid, bool editor = false)
{
    MonoScript* script = NewObject<MonoScript>();
    script->SetClass(ManagedClass(className));
    script->SetName(className);
    script->SetScriptTypeState(state);
    script->SetEditorScript(editor);
    return script;
}

// Lists the components in their order on the game object. Script components all share one class
// ID, so they are listed by script class name and the others by engine class name.
std::vector<std::string> ScriptsOf(const GameObject& go)
{
    std::vector<std::string> names;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        const ClassID id = go.GetComponentClassIDAtIndex(i);
        if (id == kClassMonoBehaviour)
            names.push_back(static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i)).GetScriptClassName().c_str());
        else
            names.push_back(ClassIDToName(id));
    }
    return names;
}
} // namespace

TEST(ScriptComponents, TheScriptAssetsStateRefusesUnusableScripts)
{
    StartManagedForTests();
    struct Case
    {
        int state;
        bool editor;
        const char* message;
    };
    // kScriptTypeNotBehaviour appears twice, with the editor flag on and off. The flag decides
    // which message comes out, so the editor check has to win over the one about the base class.
    const Case cases[] = {
        {kScriptTypeClassNameMismatch, false,
         "Can't add script behaviour Helper. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {kScriptTypeNotBehaviour, true,
         "Can't add script behaviour Helper because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {kScriptTypeInterface, false, "Can't add script behaviour Helper. The script can't be an interface!"},
        {kScriptTypeAbstract, false, "Can't add script behaviour Helper. The script class can't be abstract!"},
        {kScriptTypeNoClassInfo, false,
         "Script Helper has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {kScriptTypeGeneric, false, "Can't add script behaviour Helper. Generic MonoBehaviours are not supported!"},
        {kScriptTypeNotBehaviour, false,
         "Can't add script behaviour Helper. The script needs to derive from MonoBehaviour!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // AddComponent is given just the managed class, so the state has to be found through the
        // script asset made for that class. Each round deletes its asset, so the next one can't
        // meet an older state.
        MonoScript* script = ScriptFor("Helper", c.state, c.editor);
        GameObject& go = NewGameObject("Scripted");
        EngineString error;
        EXPECT_EQ(AddComponent(go, kClassMonoBehaviour, ManagedClass("Helper"), &error), nullptr);
        EXPECT_EQ(error, c.message);
        DestroyNow(&go);
        DeleteObject(script);
    }
}

TEST(ScriptComponents, SingleInstanceAttributesAndRequiredTypes)
{
    StartManagedForTests();
    ScriptingClassPtr single = ManagedClass("Single");
    ScriptingClassPtr singleChild = ManagedClass("SingleChild");
    ScriptingClassPtr player = ManagedClass("Player");
    // Each entry maps a class to the class that carries the attribute. SingleChild points at
    // Single, meaning that it inherits the limit.
    DisallowMultipleParentOf()[single] = single;
    DisallowMultipleParentOf()[singleChild] = single;
    // The player needs a light (an engine type by its managed name) and the
    // helper script.
    ScriptingClassPtr light = FindScriptingClass("", "VeltoEngine", "Light");
    RequiredComponentsOf()[player] = {light, ManagedClass("Helper")};
    // The scripting manager knows which managed class stands for lights, and
    // lists the script assets.
    MonoManager* manager = NewObject<MonoManager>();
    manager->SetClassForClassID(kClassLight, light);
    SetManagerSlot(kMonoManagerSlot, manager);
    // The assets must exist before the first AddComponent below and stay until the objects that
    // use them are gone.
    MonoScript* scripts[] = {ScriptFor("Single"), ScriptFor("SingleChild"), ScriptFor("Player"), ScriptFor("Helper")};

    GameObject& go = NewGameObject("Holder");
    EngineString error;
    ASSERT_NE(AddComponent(go, kClassMonoBehaviour, single, &error), nullptr) << error;
    // The same class twice gives the short message, with one name for both the new and the present
    // component.
    EXPECT_EQ(AddComponent(go, kClassMonoBehaviour, single, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Single' to Holder because a 'Single' is already added to the game object!");
    GameObject& other = NewGameObject("Other");
    // Here the present component is a SingleChild and the new one a Single. The classes differ,
    // but both lead to Single in the table, so the longer message names the class that sets the
    // limit.
    ASSERT_NE(AddComponent(other, kClassMonoBehaviour, singleChild, &error), nullptr) << error;
    EXPECT_EQ(AddComponent(other, kClassMonoBehaviour, single, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'Single' to Other because a 'SingleChild' is already added to the game object!\nA "
                     "GameObject can only contain one 'Single' component");
    DestroyNow(&other);

    Component* added = AddComponent(go, kClassMonoBehaviour, player, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->GetScriptClass(), player);
    // The requirements come first, in the order they were listed, and the script that needs them
    // last.
    EXPECT_EQ(ScriptsOf(go), (std::vector<std::string>{"Transform", "Single", "Light", "Helper", "Player"}));
    // Requirements already present are not added twice.
    ASSERT_NE(AddComponent(go, kClassMonoBehaviour, player, &error), nullptr) << error;
    // Five components were there and the second Player is the sixth; the Light and the Helper
    // already present satisfy it.
    EXPECT_EQ(ScriptsOf(go).size(), 6u);

    // Both tables are shared by the whole program, so entries left behind would change what later
    // tests can add.
    DisallowMultipleParentOf().clear();
    RequiredComponentsOf().clear();
    DestroyNow(&go);
    DeleteObject(manager);
    for (MonoScript* script : scripts)
        DeleteObject(script);
}

TEST(ScriptComponents, RequiredTypesThatConflictWithEachOtherAreRefused)
{
    StartManagedForTests();
    // A script asking for a 3D collider and a 2D body: the body conflicts
    // with the collider accepted a moment before, not yet on the game object.
    ScriptingClassPtr hybrid = ManagedClass("Hybrid");
    // The order matters: the collider is looked at first and accepted, and the body is then
    // refused because of it. The refusal must therefore weigh the requirements gathered so far as
    // well as the components on the object.
    RequiredComponentsOf()[hybrid] = {FindScriptingClass("", "VeltoEngine", "SphereCollider"),
                                      FindScriptingClass("", "VeltoEngine", "Rigidbody2D")};
    MonoScript* script = ScriptFor("Hybrid");
    GameObject& go = NewGameObject("Hybrid");
    EngineString error;
    EXPECT_EQ(AddComponent(go, kClassMonoBehaviour, hybrid, &error), nullptr);
    // The message names the base class 'Collider' that the rule is written for, not the
    // SphereCollider that was asked for.
    EXPECT_EQ(error, "Can't add component 'Rigidbody2D' to Hybrid because it conflicts with the 'Collider' derived "
                     "component!");
    EXPECT_EQ(ScriptsOf(go), std::vector<std::string>{"Transform"}) << "nothing of the refused set was added";
    RequiredComponentsOf().clear();
    DestroyNow(&go);
    DeleteObject(script);
}

TEST(ScriptComponents, ScriptsReceiveScriptMessagesOnly)
{
    StartManagedForTests();
    MonoScript* script = ScriptFor("Player");
    GameObject& go = NewGameObject("Listener");
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(AddComponent(go, kClassMonoBehaviour, ManagedClass("Player"), nullptr));
    // Stops the test here if the script was refused, since the rest needs it on the object.
    ASSERT_NE(behaviour, nullptr);
    // Drops whatever adding the component sent, so the list holds the two sends below and nothing
    // earlier.
    Managed().messages.clear();
    // The payload pointer is null: this test looks at which messages arrive, and the parameter
    // type is enough for that.
    MessageData collision = MessageData::Pointer(nullptr, kMessageParamCollision);
    go.SendMessage(kOnCollisionEnter, collision);
    MessageData change = MessageData::Int(1);
    go.SendMessage(kOnTransformChanged, change);
    // Both messages were sent to the same object, and comparing the whole list shows that the
    // transform change never reached the script.
    EXPECT_EQ(Managed().messages, std::vector<std::string>{"OnCollisionEnter"});
    // The object carries just a Transform and the script, so the answer has to be no for both of
    // them.
    EXPECT_FALSE(go.WillHandleMessage(kOnTransformChanged));
    EXPECT_TRUE(go.WillHandleMessage(kOnCollisionEnter));
    DestroyNow(&go);
    DeleteObject(script);
}
