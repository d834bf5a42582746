// Primitives, game-object helpers of the managed API, lookups by tag and the
// main camera, ToString texts and hierarchy paths.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/math/ModuleInterfaces.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/services/ModuleServices.h"
#include "Runtime/objects/services/MonoBehaviour.h"
#include "Runtime/objects/services/PlayerLoopServices.h"
#include "Runtime/objects/services/RendererServices.h"
#include "Runtime/objects/services/ScriptingServices.h"
#include "tests/objects/ObjectTestSupport.h"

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

// A small managed world: classes are tagged pointers, type objects point at
// their class, strings are C strings.
struct FakeClass
{
    const char* name;
    const char* nameSpace;
    FakeClass* base;
};

class FakeScripting : public ScriptingBackend
{
public:
    std::vector<std::string> raised;
    ManagedEngineObject wrappers[8] = {};
    int nextWrapper = 0;

    static ScriptingClassPtr Klass(FakeClass& c) { return reinterpret_cast<ScriptingClassPtr>(&c); }
    static FakeClass& Of(ScriptingClassPtr k) { return *reinterpret_cast<FakeClass*>(k); }

    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        for (FakeClass* c = &Of(klass); c != nullptr; c = c->base)
        {
            if (Klass(*c) == base)
                return true;
        }
        return false;
    }
    const char* ClassGetName(ScriptingClassPtr klass) override { return Of(klass).name; }
    const char* ClassGetNamespace(ScriptingClassPtr klass) override { return Of(klass).nameSpace; }
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) override
    {
        return reinterpret_cast<ScriptingClassPtr>(type);
    }
    ScriptingObjectPtr SystemTypeOfClass(ScriptingClassPtr klass) override
    {
        return reinterpret_cast<ScriptingObjectPtr>(klass);
    }
    ScriptingObjectPtr CreateWrapper(Object& object) override
    {
        ScriptingObjectPtr wrapper = &wrappers[nextWrapper++ % 8].header;
        object.SetScriptingObject(wrapper);
        return wrapper;
    }
    ScriptingObjectPtr CreateScriptInstance(ScriptingClassPtr, Object& behaviour) override
    {
        return CreateWrapper(behaviour);
    }
    bool StringIsNull(ScriptingStringPtr s) override { return s == nullptr; }
    std::string StringToUTF8(ScriptingStringPtr s) override { return reinterpret_cast<const char*>(s); }
    void RaiseException(const char* nameSpace, const char* className, const char* message) override
    {
        raised.push_back(std::string(nameSpace) + "." + className + ": " + message);
    }
};

ScriptingStringPtr ManagedString(const char* text)
{
    return reinterpret_cast<ScriptingStringPtr>(const_cast<char*>(text));
}

class FakeAudio : public IAudio
{
public:
    std::vector<bool> paused;
    void SetPaused(bool value) override { paused.push_back(value); }
};
}

TEST(Primitives, EachTypeGetsItsComponentsMeshAndMaterial)
{
    EnsureObjectModel();
    Mesh* sphereMesh = NewObject<Mesh>();
    GetBuiltinResourceManager().RegisterResource(kClassMesh, "New-Sphere.fbx", sphereMesh->GetInstanceID());
    const size_t before = LiveGameObjects();
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(LiveGameObjects(), before);

    GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(sphere, nullptr);
    EXPECT_STREQ(sphere->GetName(), "Sphere");
    EXPECT_EQ(ClassesOf(*sphere), (std::vector<ClassID>{kClassTransform, kClassMeshFilter, kClassSphereCollider,
                                                        kClassMeshRenderer}));
    EXPECT_EQ(static_cast<MeshFilter*>(sphere->FindComponentExact(kClassMeshFilter))->GetSharedMesh(),
              sphereMesh->GetInstanceID());
    MeshRenderer* renderer = static_cast<MeshRenderer*>(sphere->FindComponentExact(kClassMeshRenderer));
    EXPECT_EQ(renderer->GetSharedMesh(), sphereMesh->GetInstanceID()) << "the filter hands the mesh on";
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0), Material::GetDefaultMaterial()->GetInstanceID());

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
    FakeScripting scripting;
    SetScriptingBackend(&scripting);
    FakeClass behaviourClass{"MonoBehaviour", "VeltoEngine", nullptr};
    FakeClass playerClass{"PlayerController", "Game", &behaviourClass};
    FakeClass cameraClass{"Camera", "VeltoEngine", nullptr};
    FakeClass unknownClass{"Teleporter", "VeltoEngine", nullptr};
    MonoManager* manager = NewObject<MonoManager>();
    manager->GetCommonClasses().monoBehaviour = FakeScripting::Klass(behaviourClass);
    SetManagerSlot(kMonoManagerSlot, manager);
    TagManager* tags = NewObject<TagManager>();
    tags->Reset();
    SetManagerSlot(kTagManagerSlot, tags);

    GameObject& go = NewGameObject("Hero");
    LogCapture log;
    EXPECT_EQ(AddComponentWithType(go, nullptr), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for invalid type"), 1u);
    EXPECT_EQ(AddComponentWithType(go, GetSystemTypeOfClass(FakeScripting::Klass(unknownClass))), nullptr);
    EXPECT_EQ(log.Count("AddComponent asking for \"Teleporter\" which is not a Velto engine type."), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeWarning);

    EXPECT_NE(AddComponentWithType(go, GetSystemTypeOfClass(FakeScripting::Klass(cameraClass))), nullptr);
    EXPECT_EQ(AddComponentWithType(go, GetSystemTypeOfClass(FakeScripting::Klass(cameraClass))), nullptr);
    EXPECT_EQ(log.Entries().back().mode, kLogModeMessage);
    EXPECT_EQ(log.Entries().back().instanceID, go.GetInstanceID());

    // A script type without a script asset gets one made at run time.
    EXPECT_EQ(FindMonoScriptForClass(FakeScripting::Klass(playerClass)), nullptr);
    ScriptingObjectPtr player = AddComponentWithType(go, GetSystemTypeOfClass(FakeScripting::Klass(playerClass)));
    ASSERT_NE(player, nullptr);
    MonoScript* script = FindMonoScriptForClass(FakeScripting::Klass(playerClass));
    ASSERT_NE(script, nullptr);
    MonoBehaviour* behaviour = CastToMonoBehaviour(go.FindComponentExact(kClassMonoBehaviour));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(ObjectToString(behaviour), "Hero (Game.PlayerController)");
    EXPECT_EQ(FindComponentOfClassOrScript(go, kClassMonoBehaviour, script), nullptr)
        << "the fake instance reports no class";

    EXPECT_EQ(TagFromManagedString(ManagedString("Respawn")), 1);
    EXPECT_EQ(TagFromManagedString(nullptr), -1);
    EXPECT_EQ(TagFromManagedString(ManagedString("Nope")), -1);
    EXPECT_EQ(scripting.raised, (std::vector<std::string>{"System.NullReferenceException: Tag: tag name is null.",
                                                          "VeltoEngine.VeltoException: Tag: Nope is not defined."}));
    EXPECT_EQ(PropertyNameToID(nullptr), -1);
    EXPECT_EQ(PropertyNameToID(ManagedString("_MainTex")), PropertyNameToID(ManagedString("_MainTex")));

    behaviour->SetScriptingObject(nullptr);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        go.GetComponentAtIndex(i).SetScriptingObject(nullptr);
    DestroyNow(&go);
    DeleteObject(script);
    DeleteObject(tags);
    DeleteObject(manager);
    SetScriptingBackend(nullptr);
}

TEST(GameObjectHelpers, PlayerPauseReachesTheAudioModule)
{
    FakeAudio audio;
    SetIAudio(&audio);
    SetAudioPausedForPlayerPause(1, 0);
    SetAudioPausedForPlayerPause(0, 0);
    SetIAudio(nullptr);
    SetAudioPausedForPlayerPause(1, 0);
    EXPECT_EQ(audio.paused, (std::vector<bool>{true, false}));
}
