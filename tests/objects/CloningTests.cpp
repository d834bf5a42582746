// Instantiation: copies of hierarchies and single objects, the remap table,
// names, placement and waking.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/RendererServices.h"
#include "tests/objects/ManagedTestClasses.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace objects_test;
using Velto::GameObject;

namespace
{
// Clones hierarchies, single components and assets with InstantiateObject and compares the copies
// with their sources. Cloning fills a table of source and clone IDs and hands it to the
// CloneDataCopy service, where the tests install their own step and take it out again right after
// the call. What the steps and wake hooks see is left in shared globals for the checks that
// follow. One test uses the remap table directly.
GameObject& Child(const char* name, GameObject& father, const Vector3f& position)
{
    GameObject& go = NewGameObject(name);
    TransformOf(go).SetParent(&TransformOf(father), kLocalPositionStays);
    TransformOf(go).SetLocalPosition(position);
    return go;
}

// Writes one line per transform, parent before children, indented by depth and holding the name
// and local x. Comparing two such strings checks names, child order, nesting and x positions at
// once.
std::string Describe(Transform& t, int depth = 0)
{
    std::string s = std::string(depth, ' ') + t.GetName() + " " + std::to_string(t.GetLocalPosition().x) + "\n";
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        s += Describe(t.GetChild(i), depth + 1);
    return s;
}

Vector3f gPositionAtWake;
void RememberPosition(TestRecorder& self, int)
{
    gPositionAtWake = self.GetTransform().GetPosition();
}

std::vector<std::pair<InstanceID, InstanceID>> gCopied;
// Only notes the ID pairs and copies no field. Names, parents and local positions that still match
// in the clone therefore come from the cloning itself.
void RecordCopyStep(const TempRemapTable& table)
{
    gCopied.clear();
    for (size_t i = 0; i < table.size(); ++i)
        gCopied.emplace_back(table[i].source, table[i].clone);
}

// Stands in for the serialized copy of an asset's fields: its name.
void CopyNames(const TempRemapTable& table)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        Object* source = Object::IDToPointer(table[i].source);
        // Both are looked up by ID, so the clones must already be in the map when the copy step
        // runs.
        Object* clone = Object::IDToPointer(table[i].clone);
        if (source != nullptr && clone != nullptr && source->Is<NamedObject>())
            clone->SetName(source->GetName());
    }
}
} // namespace

TEST(Cloning, AHierarchyIsCopiedWithItsOrderAndLocalValuesAndOnlyTheRootIsRenamed)
{
    GameObject& outer = NewGameObject("Outer");
    GameObject& root = Child("Root", outer, Vector3f(5, 0, 0));
    GameObject& a = Child("A", root, Vector3f(1, 0, 0));
    Child("B", root, Vector3f(2, 0, 0));
    Child("A1", a, Vector3f(3, 0, 0));
    TestRecorder& recorder = AddTestComponent<TestRecorder>(root);
    recorder.SetHideFlags(1);

    // Static, because the service is given its address rather than a copy.
    static const CloneDataCopy kRecordCopyStep{&RecordCopyStep};
    Service<const CloneDataCopy>::Set(&kRecordCopyStep);
    GameObject* clone = DynamicCastToGameObject(InstantiateObject(root));
    Service<const CloneDataCopy>::Set(nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    EXPECT_EQ(TransformOf(*clone).GetParent(), nullptr) << "a copy is always a new root";
    std::string expected = Describe(TransformOf(root));
    // The text starts with the root's name, so its four letters are swapped for the clone's. The
    // result reads Root(Clone) 5, A 1, A1 3, B 2: the clone has lost its parent Outer but keeps
    // its local x of 5.
    expected.replace(0, 4, "Root(Clone)");
    EXPECT_EQ(Describe(TransformOf(*clone)), expected);
    EXPECT_STREQ(TransformOf(*clone).GetChild(0).GetName(), "A");

    // Every clone is new, registered, visible and woken with mode 4.
    TestRecorder* clonedRecorder = static_cast<TestRecorder*>(clone->FindComponentExact(kClassTestRecorder));
    ASSERT_NE(clonedRecorder, nullptr);
    EXPECT_NE(clonedRecorder, &recorder);
    // The source recorder has hide flags 1, and the clone does not take them over.
    EXPECT_EQ(clonedRecorder->GetHideFlags(), 0);
    EXPECT_EQ(clonedRecorder->postLoadModes, std::vector<int>{kPostLoadCreatedByCode});
    EXPECT_EQ(clonedRecorder->GetGameObjectPtr(), clone);
    EXPECT_TRUE(clone->IsActive());

    // The copy step saw every source once, sorted by source ID.
    EXPECT_EQ(gCopied.size(), 4u + 4u + 1u) << "four game objects, four transforms, one recorder";
    // Pairs compare by their first member, so this checks the order of the source IDs.
    EXPECT_TRUE(std::is_sorted(gCopied.begin(), gCopied.end()));
    DestroyNow(&outer);
    DestroyNow(clone);
}

TEST(Cloning, PlacementHappensBeforeTheClonesAreWoken)
{
    GameObject& prefab = NewGameObject("Prefab");
    TestRecorder& recorder = AddTestComponent<TestRecorder>(prefab);
    // A turn of 0.5 radians about y, given by its half angle of 0.25. The sine and cosine of one
    // angle make it unit length.
    const Quaternionf rotation(0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f));
    // This hook runs for every recorder that wakes, so it is set after the prefab's own recorder
    // exists and cleared once the clone is made.
    TestRecorder::everyPostLoad = &RememberPosition;
    Object* clone = InstantiateObjectAt(recorder, Vector3f(7, 8, 9), rotation);
    TestRecorder::everyPostLoad = nullptr;
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassID(), kClassTestRecorder) << "cloning a component returns the cloned component";
    // The source was a component, yet its whole game object was cloned; the component answers with
    // that object's name.
    EXPECT_STREQ(clone->GetName(), "Prefab(Clone)");
    EXPECT_EQ(gPositionAtWake, Vector3f(7, 8, 9));
    Transform& placed = static_cast<TestRecorder*>(clone)->GetTransform();
    EXPECT_NEAR(placed.GetRotation().y, rotation.y, 1e-6f);
    DestroyNow(&prefab);
    DestroyNow(static_cast<TestRecorder*>(clone)->GetGameObjectPtr());
}

TEST(Cloning, AnAssetIsCopiedAloneAndScriptsKeepTheirScript)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Wheel");
    static const CloneDataCopy kCopyNames{&CopyNames};
    Service<const CloneDataCopy>::Set(&kCopyNames);
    Object* copy = InstantiateObject(*mesh);
    Service<const CloneDataCopy>::Set(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(copy->GetClassID(), kClassMesh);
    // The copy step sets the plain name "Wheel", so the suffix has to be added after it has run.
    EXPECT_STREQ(copy->GetName(), "Wheel(Clone)");
    EXPECT_STREQ(mesh->GetName(), "Wheel");

    StartManagedForTests();
    GameObject& go = NewGameObject("Scripted");
    ScriptingClassPtr player = ManagedClass("Player");
    MonoBehaviour& behaviour =
        static_cast<MonoBehaviour&>(*AddComponentUnchecked(go, kClassMonoBehaviour, player, nullptr));
    EXPECT_EQ(behaviour.GetScriptClass(), player);
    // Read once the original's managed instance exists, so the clone must account for exactly one
    // more.
    const int constructed = Managed().constructed;
    // No copy step is installed at this point, so the script class has to reach the clone through
    // the cloning itself.
    GameObject* clone = DynamicCastToGameObject(InstantiateObject(go));
    ASSERT_NE(clone, nullptr);
    MonoBehaviour* cloned = CastToMonoBehaviour(clone->FindComponentExact(kClassMonoBehaviour));
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetScriptClass(), player) << "the clone gets its script before any field is read";
    EXPECT_NE(cloned->GetInstance(), behaviour.GetInstance());
    EXPECT_EQ(Managed().constructed, constructed + 1);
    DestroyNow(clone);
    DeleteObject(mesh);
    DeleteObject(copy);
    DestroyNow(&go);
}

TEST(Cloning, TheRemapTableAnswersClonesAndKeepsEverythingElse)
{
    TempRemapTable table;
    table.Add(-20, -40);
    table.Add(-30, -50);
    table.Add(-10, -60);
    // Sorts by source ID, giving -30, -20, -10, before the lookups below.
    table.Sort();
    EXPECT_EQ(table[0].source, -30);
    EXPECT_EQ(table.GenerateInstanceID(-10), -60);
    // -15 lies between two entries but matches neither, so it comes back unchanged: a reference to
    // something outside the copied set keeps pointing there.
    EXPECT_EQ(table.GenerateInstanceID(-15), -15);
    // A null reference stays null.
    EXPECT_EQ(table.GenerateInstanceID(0), 0);
    // Find reports a missing source as 0, where GenerateInstanceID hands back the ID it was given.
    EXPECT_EQ(table.Find(-15), 0);
}
