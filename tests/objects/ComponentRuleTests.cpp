// Adding and removing components under the rule tables, and immediate
// destruction with its refusals.
#include "Runtime/Mono/MonoBehaviour.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/ComponentRequirements.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using Velto::Component;
using Velto::GameObject;

namespace
{
// Keeps the component order, so a comparison also catches a component inserted at the wrong place
// or a Transform that was not replaced.
std::vector<ClassID> ClassesOf(const GameObject& go)
{
    std::vector<ClassID> classes;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        classes.push_back(go.GetComponentClassIDAtIndex(i));
    return classes;
}
} // namespace

// Each case starts from a fresh object named "Rules", which the messages quote. An accepted
// addition must return the requested component and leave the error empty; a refused one must
// return null with the exact text.
TEST(ComponentRules, AdditionsFollowTheRequiredConflictingAndMultipleTables)
{
    struct Case
    {
        const char* name;
        std::vector<ClassID> existing; // added first, after the Transform
        ClassID added;
        const char* message;        // empty: accepted
        std::vector<ClassID> after; // the list afterwards
    };
    // Additions can change more than the end of the list. Canvas turns the Transform at index 0
    // into a RectTransform, and FlareLayer puts its required Camera in front of itself, giving
    // Transform, Camera, FlareLayer. An abstract requirement with two candidate classes is refused
    // instead of being filled in.
    const Case cases[] = {
        {"second Transform",
         {},
         kClassTransform,
         "Can't add component 'Transform' to Rules because such a component is already added to the game object!",
         {kClassTransform}},
        {"second AudioSource",
         {kClassAudioSource},
         kClassAudioSource,
         "",
         {kClassTransform, kClassAudioSource, kClassAudioSource}},
        {"second SphereCollider",
         {kClassSphereCollider},
         kClassSphereCollider,
         "",
         {kClassTransform, kClassSphereCollider, kClassSphereCollider}},
        {"second BoxCollider2D",
         {kClassBoxCollider2D},
         kClassBoxCollider2D,
         "",
         {kClassTransform, kClassBoxCollider2D, kClassBoxCollider2D}},
        {"second MonoBehaviour",
         {kClassMonoBehaviour},
         kClassMonoBehaviour,
         "",
         {kClassTransform, kClassMonoBehaviour, kClassMonoBehaviour}},
        {"second Camera",
         {kClassCamera},
         kClassCamera,
         "Can't add component 'Camera' to Rules because such a component is already added to the game object!",
         {kClassTransform, kClassCamera}},
        {"sprite next to mesh filter",
         {kClassMeshFilter},
         kClassSpriteRenderer,
         "Can't add component 'SpriteRenderer' to Rules because it conflicts with the existing 'MeshFilter' derived "
         "component!",
         {kClassTransform, kClassMeshFilter}},
        {"2D body next to 3D collider",
         {kClassSphereCollider},
         kClassRigidbody2D,
         "Can't add component 'Rigidbody2D' to Rules because it conflicts with the existing 'SphereCollider' derived "
         "component!",
         {kClassTransform, kClassSphereCollider}},
        {"second effector",
         {kClassAreaEffector2D},
         kClassAreaEffector2D,
         "Can't add component 'AreaEffector2D' to Rules because it conflicts with the existing 'AreaEffector2D' "
         "derived component!",
         {kClassTransform, kClassAreaEffector2D}},
        {"canvas brings a rect transform", {}, kClassCanvas, "", {kClassRectTransform, kClassCanvas}},
        {"flare layer brings a camera", {}, kClassFlareLayer, "", {kClassTransform, kClassCamera, kClassFlareLayer}},
        {"abstract requirement",
         {},
         kClassTestAudioFilter,
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object "
         "'Rules' first.",
         {kClassTransform}},
        {"abstract class",
         {},
         kClassBehaviour,
         "Cannot add component of type 'Behaviour' because it is abstract. Add component of type that is derived from "
         "'Behaviour' instead.",
         {kClassTransform}},
        {"not a component",
         {},
         kClassMesh,
         "Can't add component because 'Mesh' is not derived from Component.",
         {kClassTransform}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = NewGameObject("Rules");
        // The starting components go through the same checked path, so they must be legal by
        // themselves; a refusal here would make the rest of the case meaningless.
        for (ClassID id : c.existing)
            ASSERT_NE(AddComponent(go, id, nullptr, nullptr), nullptr);
        EngineString error;
        Component* added = AddComponent(go, c.added, nullptr, &error);
        if (*c.message == 0)
        {
            ASSERT_NE(added, nullptr) << error;
            EXPECT_EQ(added->GetClassID(), c.added) << "the requested component is the result";
            EXPECT_EQ(error, "");
        }
        else
        {
            EXPECT_EQ(added, nullptr);
            EXPECT_EQ(error, c.message);
        }
        // Compared for refusals too: a failed addition must not leave a required component behind
        // or disturb what was there.
        EXPECT_EQ(ClassesOf(go), c.after);
        DestroyNow(&go);
    }
}

// Queries the tables directly for classes that get rows through a base class. The AreaEffector2D
// row lists Effector2D, which is why a second AreaEffector2D above is refused as a conflict and
// not as a duplicate.
TEST(ComponentRules, DerivedClassesInheritTheRules)
{
    EXPECT_TRUE(GetRequiredComponentClasses(kClassMeshRenderer).Contains(kClassTransform));
    EXPECT_TRUE(GetRequiredComponentClasses(kClassPolygonCollider2D).Contains(kClassTransform));
    EXPECT_TRUE(GetConflictingComponentClasses(kClassAreaEffector2D).Contains(kClassEffector2D));
    EXPECT_TRUE(GetRequiredComponentClasses(230).Contains(kClassRigidbody2D)) << "unregistered IDs keep their rows";
    EXPECT_TRUE(GetRequiredComponentClasses(kClassMesh).empty());
    EXPECT_TRUE(IsMultipleComponentAllowed(kClassMonoBehaviour));
    // Permission to repeat is not looked up through the hierarchy: BoxCollider2D may be added
    // twice, yet asking about Collider2D itself gives false.
    EXPECT_FALSE(IsMultipleComponentAllowed(kClassCollider2D)) << "membership is exact";
}

// Here the state of the game object refuses the addition, not the tables: a Camera would be
// accepted on an ordinary object holding just a Transform.
TEST(ComponentRules, GameObjectStateRefusesAdditions)
{
    GameObject& dying = NewGameObject("Dying");
    dying.WillDestroyGameObject();
    EngineString error;
    EXPECT_EQ(AddComponent(dying, kClassCamera, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");

    GameObject& prefab = NewGameObject("Generated");
    // The generated-prefab refusal is provoked with persistence and the hide flags set together.
    // Persistence is taken off again before the object is destroyed.
    prefab.SetIsPersistent(true);
    prefab.SetHideFlags(8);
    EXPECT_EQ(AddComponent(prefab, kClassCamera, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Camera' to Generated because the game object is a generated prefab and "
                     "can only be modified through an AssetPostprocessor.");
    prefab.SetIsPersistent(false);
    DestroyNow(&prefab);
    // The dying one was only marked: delete it by hand.
    Component& transform = dying.GetComponentAtIndex(0);
    // The component is detached before it is deleted so that the game object holds no pointer to
    // freed memory. The reference was taken beforehand, since index 0 no longer leads to it after
    // the removal.
    dying.RemoveComponentAtIndex(0);
    DeleteObject(&transform);
    DeleteObject(&dying);
}

// The unchecked path skips the rule tables but has its own guard for the Transform, with a text
// that differs from the duplicate message of the checked path.
TEST(ComponentRules, TheUncheckedPathStillKeepsOneTransform)
{
    GameObject& go = NewGameObject("Unchecked");
    EngineString error;
    EXPECT_EQ(AddComponentUnchecked(go, kClassTransform, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add a Transform component because one is already added.");
    EXPECT_EQ(ClassesOf(go), std::vector<ClassID>{kClassTransform});
    DestroyNow(&go);
}

TEST(ComponentRules, AddingByName)
{
    GameObject& go = NewGameObject("Named");
    EngineString error;
    EXPECT_NE(AddComponentByName(go, "Camera", &error), nullptr);
    // With the prefix gone this is a second Camera, so the call fails on the duplicate rule rather
    // than on an unknown name, and the message says 'Camera' without the prefix.
    EXPECT_EQ(AddComponentByName(go, "VeltoEngine.Camera", &error), nullptr) << "the prefix is dropped";
    EXPECT_EQ(error, "Can't add component 'Camera' to Named because such a component is already added to the game "
                     "object!");
    EXPECT_NE(AddComponentByName(go, "VeltoEngine.Light", &error), nullptr);
    EXPECT_EQ(AddComponentByName(go, "NoSuchComponent", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchComponent' doesn't exist!");
    // A name can fail in two ways: 'NoSuchComponent' matches no class, while 'Mesh' is found but
    // is not a component.
    EXPECT_EQ(AddComponentByName(go, "Mesh", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Mesh' is not derived from Component.");

    LogCapture log;
    // The names are a variable argument list that the final nullptr ends; leaving it out would
    // make the callee read past the arguments. There is no error parameter, so the one failure
    // arrives in the log, and the two AudioSource entries around it are both added.
    AddComponentsByName(go, "AudioSource", "Missing", "AudioSource", nullptr);
    EXPECT_EQ(go.CountDerivedComponents(kClassAudioSource), 2) << "a failure does not stop the list";
    EXPECT_EQ(log.Single().message, "Can't add component because class 'Missing' doesn't exist!");
    DestroyNow(&go);
}

// Asks CanRemoveComponent first and then attempts the removal, so that the predicted answer and
// the logged refusal are held to the same text.
TEST(ComponentRules, RemovalsRespectDependantsAndTransforms)
{
    struct Case
    {
        const char* name;
        std::vector<ClassID> components;
        ClassID removed;
        const char* message;
    };
    // With two cameras either one may go, because the other still satisfies GUILayer. With one
    // camera the dependency blocks the removal.
    const Case cases[] = {
        {"only camera under a GUILayer",
         {kClassCamera, kClassGUILayer},
         kClassCamera,
         "Can't remove Camera because GUILayer depends on it"},
        {"two cameras under a GUILayer", {kClassCamera, kClassGUILayer, kClassCamera}, kClassCamera, ""},
        {"the transform",
         {},
         kClassTransform,
         "Can't destroy Transform component of 'Removal'. If you want to destroy the game object, please call "
         "'Destroy' on the game object instead. Destroying the transform component is not allowed."},
        {"nothing depends", {kClassAudioSource}, kClassAudioSource, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = NewGameObject("Removal");
        for (ClassID id : c.components)
        {
            // Loaded data may hold what the add rules refuse.
            Component* component = AddComponentUnchecked(go, id, nullptr, nullptr);
            ASSERT_NE(component, nullptr);
        }
        Component* removed = go.FindComponentExact(c.removed);
        // Starts non-empty so that the comparison below proves an allowed removal clears the
        // string instead of leaving it untouched.
        EngineString error = "stale";
        const bool allowed = CanRemoveComponent(*removed, &error);
        EXPECT_EQ(allowed, *c.message == 0);
        EXPECT_EQ(error, c.message);

        LogCapture log;
        DestroyObjectImmediate(removed, false);
        if (allowed)
        {
            // The component has been destroyed by now, so its pointer serves purely as a value to
            // search for and must not be dereferenced. The refused branch may still call
            // GetInstanceID on it.
            EXPECT_EQ(go.GetComponentIndex(removed), -1);
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            EXPECT_EQ(log.Single().message, c.message);
            EXPECT_EQ(log.Single().instanceID, removed->GetInstanceID());
            EXPECT_GE(go.GetComponentIndex(removed), 0);
        }
        DestroyNow(&go);
    }
}

// Forcing separates the two classes: a forced removal takes a plain Transform away silently, while
// a RectTransform is still refused and stays at index 0.
TEST(ComponentDestruction, RectTransformsStayEvenWhenForcedAndTransformsGoWhenForced)
{
    EnsureObjectModel();
    // The component names end with nullptr. Asking for a RectTransform here puts it at index 0,
    // where a plain object has its Transform.
    GameObject& ui = CreateGameObject("Panel", "RectTransform", nullptr);
    Component& rect = ui.GetComponentAtIndex(0);
    LogCapture log;
    DestroyObjectImmediate(&rect, true);
    EXPECT_EQ(log.Single().message,
              "Can't destroy RectTransform component of 'Panel'. If you want to destroy the game object, please call "
              "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.");
    EXPECT_EQ(ui.GetComponentIndex(&rect), 0);

    GameObject& plain = NewGameObject("Plain");
    Component& transform = plain.GetComponentAtIndex(0);
    // Drops the RectTransform refusal, which would otherwise make the check for an empty log fail.
    log.Clear();
    ReceivedMessages().clear();
    DestroyObjectImmediate(&transform, true);
    EXPECT_TRUE(log.Entries().empty());
    // The game object survives the loss of its Transform with no components at all, and DestroyNow
    // still has to be called for it.
    EXPECT_EQ(plain.GetComponentCount(), 0);
    DestroyNow(&ui);
    DestroyNow(&plain);
}

namespace
{
// Runs as the recorder's onDeactivate hook, so the nested call arrives while the outer destruction
// of the same game object is still in progress.
void DestroyOwnGameObjectAgain(TestRecorder& self)
{
    DestroyObjectImmediate(self.GetGameObjectPtr(), false);
}
} // namespace

TEST(ComponentDestruction, RefusalsAreLoggedAndLeaveTheObjects)
{
    GameObject& go = NewGameObject("Guarded");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    LogCapture log;

    // The ban must be lifted again before the second half, which does destroy the game object.
    // Under the ban the component and the game object each log their own text once.
    SetImmediateDestroyForbidden(1);
    DestroyObjectImmediate(&recorder, false);
    DestroyObjectImmediate(&go, false);
    SetImmediateDestroyForbidden(0);
    EXPECT_EQ(log.Count("Destroying components immediately is not permitted during physics trigger/contact, "
                        "animation event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    EXPECT_EQ(log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                        "animation event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    // Index 1 is the slot behind the Transform: the refused calls left the recorder where it was.
    EXPECT_EQ(go.GetComponentIndex(&recorder), 1);

    // A component that destroys its game object again while it is being
    // deactivated for destruction is told once.
    log.Clear();
    recorder.onDeactivate = &DestroyOwnGameObjectAgain;
    // The outer call deactivates the object, which fires the hook; the nested call is refused with
    // a message, and the outer one carries on to the end. From here on go and recorder must not be
    // used, so the checks read the log alone.
    DestroyObjectImmediate(&go, false);
    WaitForBatchDeletes();
    EXPECT_EQ(log.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
}

namespace
{
// Differs from the hook above in its target: the component itself, while the game object is to
// survive.
void DestroySelf(TestRecorder& self)
{
    DestroyObjectImmediate(&self, false);
}
} // namespace

TEST(ComponentDestruction, ComponentsAndAssetBundlesThatMayNotGoStay)
{
    // A component that destroys itself while its game object is deactivated.
    GameObject& go = NewGameObject("Walking");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    recorder.onDeactivate = &DestroySelf;
    LogCapture log;
    // SetActive(false) fires the hook in the middle of deactivation. The refusal is logged against
    // the game object's ID, not the component's, and the recorder keeps index 1.
    go.SetActive(false);
    EXPECT_EQ(log.Single().message, "Cannot destroy Component while GameObject is being activated or deactivated.");
    EXPECT_EQ(log.Single().instanceID, go.GetInstanceID());
    EXPECT_EQ(go.GetComponentIndex(&recorder), 1);
    DestroyNow(&go);

    log.Clear();
    Object* bundle = Object::Produce(kClassAssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(bundle, nullptr);
    // Read before the destruction attempt, so that the later checks can look the bundle up by ID
    // without touching memory that a wrongly successful destruction would have freed.
    const InstanceID bundleID = bundle->GetInstanceID();
    // Passing true does not lift this refusal. DeleteObject below is the direct path and does
    // remove the bundle.
    DestroyObjectImmediate(bundle, true);
    EXPECT_EQ(
        log.Single().message,
        "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.");
    EXPECT_EQ(log.Single().instanceID, bundleID);
    EXPECT_EQ(Object::IDToPointer(bundleID), bundle);
    DeleteObject(bundle);
}

// Marking the game object up front stands in for being inside its destruction. Destroying the
// object and destroying its component are then each refused with the same text, which gives the
// count of two.
TEST(ComponentDestruction, DestroyingTwiceFromADestroyCallbackIsReportedOnce)
{
    GameObject& go = NewGameObject("Twice");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    go.WillDestroyGameObject();
    LogCapture log;
    DestroyObjectImmediate(&go, false);
    DestroyObjectImmediate(&recorder, false);
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                        "OnDisable or OnDestroy."),
              2u);
    // The message carries instance ID 0, so it is not tied to the object being destroyed.
    EXPECT_EQ(log.Entries()[0].instanceID, 0);
    // Finish the destruction by hand.
    while (go.GetComponentCount() > 0)
    {
        // Components shift down as they are removed, so index 0 is taken until none is left; the
        // game object goes last.
        Component& c = go.GetComponentAtIndex(0);
        go.RemoveComponentAtIndex(0);
        DeleteObject(&c);
    }
    DeleteObject(&go);
}
