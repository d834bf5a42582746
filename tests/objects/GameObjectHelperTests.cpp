// Primitives, game-object helpers of the managed API, lookups by tag and the
// main camera, ToString texts and hierarchy paths.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "core/log/LogAssert.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "tests/objects/ManagedTestClasses.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <map>

using namespace objects_test;
using Velto::Component;
using Velto::GameObject;

namespace
{
std::vector<ClassID> ClassesOf(const GameObject& go)
{
    std::vector<ClassID> classes;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        classes.push_back(go.GetComponentClassIDAtIndex(i));
    return classes;
}

size_t LiveGameObjects()
{
    std::vector<InstanceID> ids;
    FindAllObjectIDsDerivedFrom(kClassGameObject, ids, false);
    return ids.size();
}

// The namespace, class and message of a managed exception a call raised.
std::string Raised(void (*call)())
{
    try
    {
        call();
    }
    catch (const ambrel::ManagedException& e)
    {
        ambrel::Exception* exception = static_cast<ambrel::Exception*>(e.GetObject());
        return ScriptingClassGetNamespace(GetScriptingObjectClass(reinterpret_cast<ScriptingObjectPtr>(exception))) +
               std::string(".") +
               ScriptingClassGetName(GetScriptingObjectClass(reinterpret_cast<ScriptingObjectPtr>(exception))) + ": " +
               ambrel::StringToUTF8(exception->message);
    }
    return "nothing raised";
}

class FakeAudio : public IAudio
{
public:
    std::vector<bool> paused;
    void SetPlayerPause(bool value) override { paused.push_back(value); }
};
} // namespace

TEST(Primitives, EachTypeGetsItsComponentsMeshAndMaterial)
{
    EnsureObjectModel();
    Mesh* sphereMesh = NewObject<Mesh>();
    GetBuiltinResourceManager().InitializeResources();
    GetBuiltinResourceManager().RegisterResource(kClassMesh, "New-Sphere.fbx", sphereMesh->GetInstanceID());
    const size_t before = LiveGameObjects();
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(LiveGameObjects(), before);

    GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(sphere, nullptr);
    EXPECT_STREQ(sphere->GetName(), "Sphere");
    EXPECT_EQ(ClassesOf(*sphere),
              (std::vector<ClassID>{kClassTransform, kClassMeshFilter, kClassSphereCollider, kClassMeshRenderer}));
    EXPECT_EQ(static_cast<MeshFilter*>(sphere->FindComponentExact(kClassMeshFilter))->GetSharedMesh(),
              sphereMesh->GetInstanceID());
    MeshRenderer* renderer = static_cast<MeshRenderer*>(sphere->FindComponentExact(kClassMeshRenderer));
    EXPECT_EQ(renderer->GetSharedMeshID(), sphereMesh->GetInstanceID()) << "the filter hands the mesh on";
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), Material::GetDefaultMaterial()->GetInstanceID());

    // This build registers no box collider: the cube is made without one.
    LogCapture log;
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    EXPECT_EQ(log.Count("Can't add component because class 'BoxCollider' doesn't exist!"), 1u);
    EXPECT_EQ(ClassesOf(*cube), (std::vector<ClassID>{kClassTransform, kClassMeshFilter, kClassMeshRenderer}));
    EXPECT_EQ(static_cast<MeshFilter*>(cube->FindComponentExact(kClassMeshFilter))->GetSharedMesh(), 0);
    DestroyNow(sphere);
    DestroyNow(cube);
    DeleteObject(sphereMesh);
}

TEST(GameObjectHelpers, ScriptCreationTagsAndTheMainCamera)
{
    GameObject& unnamed = CreateGameObjectFromScript(nullptr);
    EXPECT_STREQ(unnamed.GetName(), "New Game Object");
    EXPECT_EQ(ClassesOf(unnamed), std::vector<ClassID>{kClassTransform});
    EXPECT_TRUE(unnamed.IsActive());

    EXPECT_EQ(FindFirstGameObjectWithTag(0), nullptr) << "untagged objects are never found";
    GameObject& hidden = NewGameObject("Hidden", false);
    hidden.SetTag(20000);
    EXPECT_EQ(FindFirstGameObjectWithTag(20000), nullptr);

    GameObject& disabledCamera = NewGameObject("Off");
    GameObject& enabledCamera = NewGameObject("On");
    for (GameObject* go : {&disabledCamera, &enabledCamera})
    {
        go->SetTag(5);
        AddComponent(*go, kClassCamera, nullptr, nullptr);
    }
    static_cast<Behaviour*>(disabledCamera.FindComponentExact(kClassCamera))->SetEnabled(false);
    EXPECT_EQ(FindFirstGameObjectWithTag(5), &disabledCamera) << "oldest first";
    EXPECT_EQ(FindMainCamera(), enabledCamera.FindComponentExact(kClassCamera));
    for (GameObject* go : {&unnamed, &hidden, &disabledCamera, &enabledCamera})
        DestroyNow(go);
}

TEST(GameObjectHelpers, TextsAndPaths)
{
    GameObject& root = NewGameObject("World");
    GameObject& child = NewGameObject("Ship");
    TransformOf(child).SetParent(&TransformOf(root), kWorldPositionStays);
    EXPECT_EQ(ObjectToString(&root), "World (VeltoEngine.GameObject)");
    EXPECT_EQ(ObjectToString(&TransformOf(child)), "Ship (VeltoEngine.Transform)");
    EXPECT_EQ(ObjectToString(nullptr), "null");
    EXPECT_EQ(GetSceneHierarchyPath(&TransformOf(root)), "World") << "no leading slash";
    EXPECT_EQ(GetSceneHierarchyPath(&child), "World/Ship");
    EXPECT_EQ(FormatSceneHierarchyPath(&child), "Scene hierarchy path \"World/Ship\"");
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_EQ(FormatSceneHierarchyPath(mesh), "");

    TestRecorder& up = AddTestComponent<TestRecorder>(root);
    EXPECT_EQ(FindComponentInParents(child, kClassTestRecorder), &up);
    TestRecorder& down = AddTestComponent<TestRecorder>(child);
    std::vector<Component*> found;
    CollectComponentsInChildren(root, false, kClassTestRecorder, found);
    EXPECT_EQ(found, (std::vector<Component*>{&up, &down}));
    child.SetActive(false);
    found.clear();
    CollectComponentsInChildren(root, false, kClassTestRecorder, found);
    EXPECT_EQ(found, std::vector<Component*>{&up});
    found.clear();
    CollectComponentsInChildren(root, true, kClassTestRecorder, found);
    EXPECT_EQ(found.size(), 2u);
    DeleteObject(mesh);
    DestroyNow(&root);
}

TEST(GameObjectHelpers, ManagedTypesTagNamesAndScriptTexts)
{
    StartManagedForTests();
    TagManager* tags = NewObject<TagManager>();
    tags->Reset();
    SetManagerSlot(kTagManagerSlot, tags);

    GameObject& go = NewGameObject("Hero");
    LogCapture log;
    EXPECT_EQ(AddComponentWithType(go, nullptr), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for invalid type"), 1u);
    EXPECT_EQ(AddComponentWithType(go, SystemTypeOf(ManagedClass("Teleporter"))), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for \"Teleporter\" which is not a Velto engine type."), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);

    // A managed type named like an engine component adds that component.
    ASSERT_EQ(AddComponentWithType(go, SystemTypeOf(ManagedClass("Camera"))), nullptr)
        << "no managed class is mapped to cameras, so no wrapper comes back";
    EXPECT_NE(go.FindComponentExact(kClassCamera), nullptr);
    log.Clear();
    EXPECT_EQ(AddComponentWithType(go, SystemTypeOf(ManagedClass("Camera"))), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeMessage);
    EXPECT_EQ(log.Entries()[0].instanceID, go.GetInstanceID());

    // A script type without a script asset gets one made at run time.
    ScriptingClassPtr player = ManagedClass("Player");
    EXPECT_EQ(FindMonoScriptForClass(player), nullptr);
    ScriptingObjectPtr instance = AddComponentWithType(go, SystemTypeOf(player));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(instance), player);
    MonoScript* script = FindMonoScriptForClass(player);
    ASSERT_NE(script, nullptr);
    MonoBehaviour* behaviour = CastToMonoBehaviour(go.FindComponentExact(kClassMonoBehaviour));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(ObjectToString(behaviour), "Hero (ObjectsTest.Player)");
    EXPECT_EQ(FindComponentOfClassOrScript(go, kClassMonoBehaviour, script), behaviour);

    EXPECT_EQ(TagFromManagedString(ICallString{NewScriptingString("Respawn")}), 1);
    EXPECT_EQ(Raised([] { TagFromManagedString(ICallString{nullptr}); }),
              "System.NullReferenceException: Tag: tag name is null.");
    // VeltoEngine.VeltoException (System.Exception while the engine's assembly is absent).
    const std::string unknown = Raised([] { TagFromManagedString(ICallString{NewScriptingString("Nope")}); });
    EXPECT_NE(unknown.find("Exception: Tag: Nope is not defined."), std::string::npos) << unknown;
    EXPECT_EQ(PropertyNameToID(ICallString{nullptr}), -1);
    EXPECT_EQ(PropertyNameToID(ICallString{NewScriptingString("_MainTex")}),
              PropertyNameToID(ICallString{NewScriptingString("_MainTex")}));

    DestroyNow(&go);
    DeleteObject(script);
    DeleteObject(tags);
}

TEST(GameObjectHelpers, PlayerPauseReachesTheAudioModule)
{
    FakeAudio audio;
    Service<IAudio>::Set(&audio);
    SetAudioPausedForPlayerPause(1, 0);
    SetAudioPausedForPlayerPause(0, 0);
    Service<IAudio>::Set(nullptr);
    SetAudioPausedForPlayerPause(1, 0);
    EXPECT_EQ(audio.paused, (std::vector<bool>{true, false}));
}
