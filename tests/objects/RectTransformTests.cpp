// Rect transforms: the rectangle and local position from anchors, pivot,
// anchored position and size, the change propagation and reparenting.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/textures/Sprite.h"
#include "tests/objects/ManagedTestClasses.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using UI::RectTransform;
using Velto::GameObject;

namespace
{
// Borrowed pointers to one game object and two of its components. They are valid until that
// object, or a father above it, is destroyed.
struct RectNode
{
    GameObject* go;
    RectTransform* rect;
    TestRecorder* recorder;
};

RectNode MakeRect(const char* name, RectTransform* parent = nullptr)
{
    EnsureObjectModel();
    GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
    RectTransform* rect = CastToRectTransform(go.GetTransformPtr());
    // The recorder is attached before SetParent, so the list also collects messages sent by the
    // parenting. Tests that check messages clear the list once their hierarchy is built.
    TestRecorder& recorder = AddTestComponent<TestRecorder>(go);
    if (parent != nullptr)
        rect->SetParent(parent, kLocalPositionStays);
    return RectNode{&go, rect, &recorder};
}

// A father of 800 x 600 with its pivot in the middle.
RectNode MakeScreen()
{
    RectNode screen = MakeRect("Screen");
    screen.rect->SetSizeDelta(Vector2f(800.0f, 600.0f));
    return screen;
}

// EXPECT_FLOAT_EQ allows a difference of 4 units in the last place, so this is close to an exact
// comparison. x and y are the rectangle's lower corner measured from its own pivot.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
} // namespace

TEST(RectTransformLayout, AnchoredPositionPlacesThePivotInsideTheFatherRect)
{
    RectNode screen = MakeScreen();
    // The pivot is the origin of the rectangle. With the pivot in the middle, x is -0.5 * 800 =
    // -400 and y is -0.5 * 600 = -300.
    ExpectRect(screen.rect->GetRect(), -400.0f, -300.0f, 800.0f, 600.0f);
    RectNode child = MakeRect("Child", screen.rect);
    EXPECT_EQ(child.go->GetComponentClassIDAtIndex(0), kClassRectTransform);
    // A new rect transform is 100 x 100 with a middle pivot, hence the corner at (-50, -50).
    ExpectRect(child.rect->GetRect(), -50.0f, -50.0f, 100.0f, 100.0f);
    EXPECT_EQ(child.rect->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));

    // The default anchors sit in the middle of the father, which is also the father's origin here,
    // so the anchored position and the local position are the same numbers. The rectangle is
    // measured from the child's own pivot and doesn't move with it.
    child.rect->SetAnchoredPosition(Vector2f(10.0f, 0.0f));
    EXPECT_EQ(child.rect->GetLocalPosition(), Vector3f(10.0f, 0.0f, 0.0f));
    ExpectRect(child.rect->GetRect(), -50.0f, -50.0f, 100.0f, 100.0f);

    // Stretched over the whole father.
    child.rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    child.rect->SetAnchorMax(Vector2f(1.0f, 1.0f));
    // The size is the anchor span times the father's size plus the size delta: 1 * 800 + 0 = 800
    // and 1 * 600 + 0 = 600. Leaving the default delta of 100 would give 900 x 700.
    child.rect->SetSizeDelta(Vector2f(0.0f, 0.0f));
    child.rect->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
    ExpectRect(child.rect->GetRect(), -400.0f, -300.0f, 800.0f, 600.0f);
    // Destroying the root takes the child with it, so the child needs no call of its own.
    DestroyNow(screen.go);
}

TEST(RectTransformLayout, ApproximatelyEqualValuesChangeNothing)
{
    RectNode node = MakeRect("Node");
    // This read comes before the clear, so that anything it sends isn't counted against the setter
    // below.
    node.rect->GetRect();
    ReceivedMessages().clear();
    // Floats near 100 are about 0.0000076 apart, so 100.00001f really is a different value from
    // 100.0f. The exact comparison below would notice if the setter had stored it.
    node.rect->SetSizeDelta(Vector2f(100.00001f, 100.0f));
    EXPECT_EQ(node.rect->GetSizeDelta().x, 100.0f);
    EXPECT_TRUE(ReceivedMessages().empty());
    DestroyNow(node.go);
}

TEST(RectTransformLayout, MovingTheLocalPositionMovesTheAnchoredPositionAndKeepsZ)
{
    RectNode screen = MakeScreen();
    RectNode child = MakeRect("Child", screen.rect);
    // The anchored position has no z, so the 5 can't be rebuilt from it. Reading the local
    // position back shows that z survives the conversion.
    child.rect->SetLocalPosition(Vector3f(10.0f, 20.0f, 5.0f));
    EXPECT_FLOAT_EQ(child.rect->GetAnchoredPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(child.rect->GetAnchoredPosition().y, 20.0f);
    EXPECT_EQ(child.rect->GetLocalPosition(), Vector3f(10.0f, 20.0f, 5.0f));
    DestroyNow(screen.go);
}

// A father's move reaches the children as an inherited change: their
// anchored positions stay, unless their own local position changed in the
// same walk (a deferred move sent with the father's).
TEST(RectTransformLayout, AFatherMoveKeepsTheAnchoredPositionsAndADeferredOwnMoveStillCounts)
{
    struct Case
    {
        const char* name;
        bool deferredChildMove;
        float anchoredX;
    };
    for (const Case& c : {Case{"father only", false, 10.0f}, Case{"with the child's deferred move", true, 30.0f}})
    {
        SCOPED_TRACE(c.name);
        RectNode screen = MakeScreen();
        RectNode child = MakeRect("Child", screen.rect);
        RectNode grandchild = MakeRect("Grandchild", child.rect);
        child.rect->SetAnchoredPosition(Vector2f(10.0f, 0.0f));
        grandchild.rect->SetAnchoredPosition(Vector2f(5.0f, 0.0f));
        if (c.deferredChildMove)
            child.rect->SetLocalPositionDeferred(Vector3f(30.0f, 0.0f, 0.0f));
        screen.rect->SetLocalPosition(Vector3f(200.0f, 0.0f, 0.0f));
        // The child's anchors are in the middle of its father, so both values are the same number:
        // 10 when only the father moves, 30 when the deferred move goes along.
        EXPECT_FLOAT_EQ(child.rect->GetAnchoredPosition().x, c.anchoredX);
        EXPECT_FLOAT_EQ(child.rect->GetLocalPosition().x, c.anchoredX);
        // The grandchild never moves by itself, so it keeps its 5 in both cases, even though its
        // father's own position changed in the second.
        EXPECT_FLOAT_EQ(grandchild.rect->GetAnchoredPosition().x, 5.0f);
        // World x adds up the chain: 200 + 10 + 5 = 215 in the first case and 200 + 30 + 5 = 235
        // in the second.
        EXPECT_FLOAT_EQ(grandchild.rect->GetPosition().x, 200.0f + c.anchoredX + 5.0f);
        DestroyNow(screen.go);
    }
}

TEST(RectTransformLayout, DimensionChangesReachTheDeepestChangedRectFirst)
{
    RectNode screen = MakeScreen();
    RectNode child = MakeRect("Stretched", screen.rect);
    child.rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    child.rect->SetAnchorMax(Vector2f(1.0f, 1.0f));
    RectNode fixed = MakeRect("Fixed", screen.rect); // keeps its size
    ReceivedMessages().clear();
    // The stretched child follows the father's width, from 800 + 100 = 900 to 1000 + 100 = 1100.
    // The fixed one has both anchors at one point and stays at 100 x 100.
    screen.rect->SetSizeDelta(Vector2f(1000.0f, 600.0f));
    std::vector<InstanceID> order;
    for (const Received& r : ReceivedMessages())
    {
        if (r.message == "OnRectTransformDimensionsChange")
            order.push_back(r.receiver);
    }
    // Comparing the whole list checks three things: the child comes before the father, each is
    // told once, and the fixed rect isn't told at all.
    EXPECT_EQ(order, (std::vector<InstanceID>{child.recorder->GetInstanceID(), screen.recorder->GetInstanceID()}));
    (void)fixed;
    DestroyNow(screen.go);
}

TEST(RectTransformLayout, ReparentingKeepsSizeAndWorldPosition)
{
    RectNode left = MakeScreen();
    RectNode right = MakeRect("Right");
    right.rect->SetSizeDelta(Vector2f(300.0f, 200.0f));
    right.rect->SetLocalPosition(Vector3f(50.0f, -20.0f, 0.0f));
    RectNode child = MakeRect("Child", left.rect);
    child.rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    child.rect->SetAnchorMax(Vector2f(1.0f, 1.0f));
    // Under the 800 x 600 father this gives 800 - 100 = 700 by 600 - 100 = 500.
    child.rect->SetSizeDelta(Vector2f(-100.0f, -100.0f));
    child.rect->SetAnchoredPosition(Vector2f(15.0f, 5.0f));
    const Rectf before = child.rect->GetRect();
    const Vector3f world = child.rect->GetPosition();

    // While the anchors stay stretched, keeping 700 x 500 inside a 300 x 200 father takes a size
    // delta of (400, 300). The world position (15, 5) becomes the local position (15 - 50, 5 + 20)
    // = (-35, 25) under the new father.
    ASSERT_TRUE(child.rect->SetParent(right.rect, kWorldPositionStays));
    const Rectf after = child.rect->GetRect();
    // Size and position are worked out anew from the new father, so rounding is allowed for with a
    // tolerance.
    EXPECT_NEAR(after.width, before.width, 1e-3f);
    EXPECT_NEAR(after.height, before.height, 1e-3f);
    const Vector3f now = child.rect->GetPosition();
    EXPECT_NEAR(now.x, world.x, 1e-3f);
    EXPECT_NEAR(now.y, world.y, 1e-3f);
    // The child now belongs to the right father, so this call leaves it alone and the next one
    // destroys it.
    DestroyNow(left.go);
    DestroyNow(right.go);
}

TEST(RectTransformLifecycle, SpriteSizeIsTakenWhenAddedNextToASpriteRenderer)
{
    EnsureObjectModel();
    Sprite* sprite = NewObject<Sprite>();
    // A 200 x 100 rect at 100 pixels per unit with its pivot a quarter in:
    // bounds centred at (0.5, 0) with extents (1, 0.5).
    sprite->Initialize(nullptr, Rectf(0, 0, 200, 100), Vector2f(0.25f, 0.5f), 100.0f, 0, 0, Vector4f(0, 0, 0, 0));
    struct Case
    {
        Sprite* sprite;
        Vector2f size;
        Vector2f pivot;
    };
    // With the sprite, the size is twice the extents, (2, 1), and the pivot is where the origin
    // lies in the bounds: they start at x = 0.5 - 1 = -0.5, so 0.5 / 2 = 0.25. Without a sprite
    // the result is a unit square with a middle pivot, not the usual 100 x 100.
    const Case cases[] = {{sprite, Vector2f(2.0f, 1.0f), Vector2f(0.25f, 0.5f)},
                          {nullptr, Vector2f(1.0f, 1.0f), Vector2f(0.5f, 0.5f)}};
    for (const Case& c : cases)
    {
        GameObject& go = CreateGameObject("Sprite", "SpriteRenderer", nullptr);
        static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer))->SetSprite(c.sprite ? c.sprite->GetInstanceID() : 0);
        ASSERT_NE(AddComponent(go, kClassRectTransform, nullptr, nullptr), nullptr);
        // Fetched through the game object's transform pointer, so the check below also proves that
        // the added component took over as its transform.
        RectTransform* rect = CastToRectTransform(go.GetTransformPtr());
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->GetSizeDelta().x, c.size.x);
        EXPECT_FLOAT_EQ(rect->GetSizeDelta().y, c.size.y);
        EXPECT_FLOAT_EQ(rect->GetPivot().x, c.pivot.x);
        EXPECT_FLOAT_EQ(rect->GetPivot().y, c.pivot.y);
        DestroyNow(&go);
    }
    // Deleted after the loop because the renderer of the first case refers to it by instance ID.
    DeleteObject(sprite);
}

TEST(RectTransformLifecycle, RemovalMessageAndDrivenPropertiesGoToTheScripts)
{
    StartManagedForTests();
    RectNode screen = MakeScreen();
    RectNode child = MakeRect("Child", screen.rect);
    MonoManager* manager = NewObject<MonoManager>();
    // Tells the manager which managed class stands for rect transforms, which the wrapper checked
    // below depends on.
    manager->SetClassForClassID(kClassRectTransform, FindScriptingClass("", "VeltoEngine", "RectTransform"));
    SetManagerSlot(kMonoManagerSlot, manager);
    // The counter runs on across tests, so the checks compare against its value at this point.
    const int callsBefore = Managed().reapplyCalls;

    ReceivedMessages().clear();
    screen.rect->Deactivate(Velto::kDeprecatedDeactivateToggleForLevelLoad);
    EXPECT_EQ(ReceivedNames(child.recorder->GetInstanceID()), std::vector<std::string>{"OnRectTransformRemoved"});
    EXPECT_EQ(ReceivedNames(screen.recorder->GetInstanceID()), std::vector<std::string>{"OnRectTransformRemoved"});
    EXPECT_EQ(Managed().reapplyCalls, callsBefore + 1);
    ASSERT_NE(screen.rect->GetScriptingObject(), nullptr) << "the wrapper was made for the call";
    // Without the null check before it, this comparison could pass with both sides null.
    EXPECT_EQ(Managed().lastReapplyArgument, screen.rect->GetScriptingObject());
    // Follows the link the other way, from the managed wrapper back to the native object.
    EXPECT_EQ(GetCachedPtrOfScriptingObject(screen.rect->GetScriptingObject()), screen.rect);

    // Deleting the manager also empties its slot, which sets up the second Deactivate without one.
    DeleteObject(manager);
    EXPECT_EQ(GetGlobalManager(kMonoManagerSlot), nullptr);
    screen.rect->Deactivate(Velto::kNormalDeactivate);
    EXPECT_EQ(Managed().reapplyCalls, callsBefore + 1) << "no managed call without the scripting manager";
    DestroyNow(screen.go);
}
