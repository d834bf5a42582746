// Canvases: the root list and its order, nesting and override sorting, the
// derived values a nested canvas takes from its root, the scale-factor
// minimum, and the root rect transform over the screen or a camera's view.
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/shaders/Material.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/ui/UITestSupport.h"

#include <cmath>
#include <limits>

using namespace ui_test;
using UI::Canvas;

namespace
{
// Builds small canvas hierarchies, changes one property at a time and compares the getters with
// the registry's root list. A root answers from its own stored values, while a nested canvas
// answers from its owner until it overrides sorting, and this switch also moves it in and out of
// the root list. Membership and parent links are checked right after a change. Screen rects and
// placement before a camera are worked out by separate update functions, so those tests call them
// after the setters and before reading the transform.
class CanvasTest : public UITest
{
protected:
    // The mode is set before the order, so the canvas is already an overlay one when its order
    // sorts it. Canvases with equal orders keep the sequence of these calls.
    Canvas& Overlay(const char* name, int order)
    {
        Canvas& c = MakeCanvas(name);
        c.SetRenderMode(UI::kRenderOverlay);
        c.SetSortingOrder(order);
        return c;
    }
};
} // namespace

TEST_F(CanvasTest, TheClassesAreTheCanvasModulesNotPlaceholders)
{
    struct Row
    {
        ClassID id;
        const char* name;
        ClassID base;
    };
    // For each class the record must carry the right name and base and must be concrete.
    for (const Row& row :
         {Row{kClassCanvasRenderer, "CanvasRenderer", kClassComponent}, Row{kClassCanvas, "Canvas", kClassBehaviour},
          Row{kClassCanvasGroup, "CanvasGroup", kClassBehaviour}})
    {
        const ClassRecord* record = GetClassRecord(row.id);
        ASSERT_NE(record, nullptr) << row.name;
        EXPECT_STREQ(record->name, row.name);
        EXPECT_EQ(GetSuperClassID(row.id), row.base) << row.name;
        EXPECT_FALSE(record->isAbstract);
    }
    // Compares the registered size with that of the real class, so a record standing in for a
    // smaller or different type would fail.
    EXPECT_EQ(GetClassRecord(kClassCanvas)->size, static_cast<int>(sizeof(Canvas)));
    EXPECT_EQ(GetClassRecord(kClassCanvasRenderer)->size, static_cast<int>(sizeof(UI::CanvasRenderer)));
    EXPECT_EQ(GetClassRecord(kClassCanvasGroup)->size, static_cast<int>(sizeof(UI::CanvasGroup)));
}

TEST_F(CanvasTest, OverlayCanvasesJoinTheRootListBySortingOrderAndArrival)
{
    Canvas& world = MakeCanvas("World");
    Canvas& a = Overlay("A", 5);
    Canvas& b = Overlay("B", 1);
    Canvas& c = Overlay("C", 5); // equal to A: after it
    Canvas& d = Overlay("D", 3);
    // SetSortingOrder re-sorts; world canvases stay where they compare equal.
    const dynamic_array<Canvas*>& roots = Registry().GetRootCanvases();
    // World canvases share the root list, so the overlay ones are picked out before comparing.
    // Orders 1, 3, 5, 5 give B, D, A, C, with the tie settled by arrival.
    std::vector<Canvas*> overlays;
    for (Canvas* r : roots)
        if (r->GetRenderMode() == UI::kRenderOverlay)
            overlays.push_back(r);
    EXPECT_EQ(overlays, (std::vector<Canvas*>{&b, &d, &a, &c}));
    EXPECT_LT(b.GetRenderOrder(), d.GetRenderOrder());
    EXPECT_LT(a.GetRenderOrder(), c.GetRenderOrder());
    EXPECT_TRUE(Registry().IsInRootList(world));

    // A stopped canvas leaves the list; its render order is the list's length.
    a.SetEnabled(false);
    EXPECT_FALSE(Registry().IsInRootList(a));
    EXPECT_EQ(a.GetRenderOrder(), static_cast<int>(Registry().GetRootCanvases().size()));
}

TEST_F(CanvasTest, NestedCanvasInheritsFromItsRootAndIgnoresItsOwnSorting)
{
    Canvas& root = Overlay("Root", 7);
    root.SetScaleFactor(2.0f);
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    EXPECT_EQ(nested.GetParentCanvas(), &root);
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_FALSE(Registry().IsInRootList(nested));
    ASSERT_EQ(root.GetChildren().size(), 1u);
    EXPECT_EQ(root.GetChildren()[0], &nested);

    EXPECT_EQ(nested.GetRenderMode(), UI::kRenderOverlay);
    EXPECT_FLOAT_EQ(nested.GetScaleFactor(), 2.0f);
    // Both calls are made on a canvas that does not own its sorting. Neither its own answer nor
    // the root's order may move away from 7.
    nested.SetSortingOrder(-4);
    nested.SetSortingLayerID(99);
    EXPECT_EQ(nested.GetSortingOrder(), 7) << "a nested canvas reports its owner's order";
    EXPECT_EQ(root.GetSortingOrder(), 7);

    // Override sorting makes it its own owner and a member of the root list.
    nested.SetOverrideSorting(true);
    EXPECT_TRUE(Registry().IsInRootList(nested));
    EXPECT_TRUE(root.GetChildren().empty());
    // Given again now that the canvas owns its sorting, so the check does not depend on what the
    // ignored call above may have stored. With -4 against 7 it is drawn before its former root.
    nested.SetSortingOrder(-4);
    EXPECT_EQ(nested.GetSortingOrder(), -4);
    EXPECT_LT(nested.GetRenderOrder(), root.GetRenderOrder());
    // Giving up the override restores the old state: out of the root list, and reporting the
    // root's 7 in place of its own -4.
    nested.SetOverrideSorting(false);
    EXPECT_FALSE(Registry().IsInRootList(nested));
    EXPECT_EQ(nested.GetSortingOrder(), 7);

    // Stopping the root makes the nested canvas a root of its own.
    root.SetEnabled(false);
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_TRUE(Registry().IsInRootList(nested));
    root.SetEnabled(true);
    EXPECT_EQ(nested.GetParentCanvas(), &root);
    EXPECT_FALSE(Registry().IsInRootList(nested));
}

TEST_F(CanvasTest, ReparentingMovesACanvasBetweenParentsAndTheRootList)
{
    Canvas& first = MakeCanvas("First");
    Canvas& second = MakeCanvas("Second");
    Velto::GameObject& holder = MakeRect("Holder", &first.GetGameObject());
    Canvas& moving = MakeCanvas("Moving", &holder);
    EXPECT_EQ(moving.GetParentCanvas(), &first);

    // Creating the canvases raised the same flags. They have to be gone before the move, or the
    // resort and bounds checks would pass without it.
    SettleCanvases();
    moving.GetTransform().SetParent(second.GetTransformPtr(), kWorldPositionStays);
    EXPECT_EQ(moving.GetParentCanvas(), &second);
    EXPECT_TRUE(first.GetChildren().empty());
    ASSERT_EQ(second.GetChildren().size(), 1u);
    // Both sides are affected, as the old parent loses a child from its order and bounds and the
    // new one gains it.
    EXPECT_TRUE(ListFlags(first) & UI::kInstructionListResort);
    EXPECT_TRUE(ListFlags(second) & UI::kInstructionListResort);
    EXPECT_TRUE(first.IsBoundsDirty() && second.IsBoundsDirty());

    moving.GetTransform().SetParent(nullptr, kWorldPositionStays);
    // Without a parent the object is no longer destroyed along with First or Second, so it joins
    // the roots the base fixture cleans up.
    m_Roots.push_back(&moving.GetGameObject());
    EXPECT_EQ(moving.GetParentCanvas(), nullptr);
    EXPECT_TRUE(Registry().IsInRootList(moving));
}

TEST_F(CanvasTest, DisabledCanvasInTheChainIsSkippedWhenFindingTheParent)
{
    Canvas& top = MakeCanvas("Top");
    Canvas& middle = MakeCanvas("Middle", &top.GetGameObject());
    // Disabled before Bottom exists, so the first search for a parent already has to walk past it.
    middle.SetEnabled(false);
    Canvas& bottom = MakeCanvas("Bottom", &middle.GetGameObject());
    EXPECT_EQ(bottom.GetParentCanvas(), &top);
}

TEST_F(CanvasTest, CameraModeWithoutACameraCountsAsOverlay)
{
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetRenderMode(UI::kRenderCamera);
    // The stored mode keeps what was set, and the effective mode falls back as long as no camera
    // is assigned. That is why assigning a camera is enough to switch over, without setting the
    // mode again.
    EXPECT_EQ(canvas.GetStoredRenderMode(), UI::kRenderCamera);
    EXPECT_EQ(canvas.GetRenderMode(), UI::kRenderOverlay);
    Camera& camera = MakeCamera();
    canvas.SetWorldCamera(&camera);
    EXPECT_EQ(canvas.GetRenderMode(), UI::kRenderCamera);
    EXPECT_EQ(canvas.GetWorldCamera(), &camera);
    // Taking the camera away brings the fallback back, so the effective mode is derived from the
    // present state and not fixed when a camera is first set.
    canvas.SetWorldCamera(nullptr);
    EXPECT_EQ(canvas.GetRenderMode(), UI::kRenderOverlay);
}

// The setter and the load check share one minimum, so a value the setter
// accepts is never changed by the check afterwards.
TEST_F(CanvasTest, ScaleFactorHasOneMinimumInTheSetterAndTheCheck)
{
    struct Case
    {
        float set;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero and a negative value rise to the minimum. 0.00011 lies just above 0.0001 and has to
    // pass through unchanged. NaN ends as 1 and not as the minimum.
    for (const Case& c : {Case{0.0f, UI::kMinCanvasScaleFactor}, Case{-3.0f, UI::kMinCanvasScaleFactor},
                          Case{0.0005f, 0.0005f}, Case{0.00011f, 0.00011f}, Case{nan, 1.0f}, Case{2.5f, 2.5f}})
    {
        // A new canvas for each row, so a value left from the row before cannot pass for the
        // result.
        Canvas& canvas = MakeCanvas("Canvas");
        canvas.SetScaleFactor(c.set);
        EXPECT_FLOAT_EQ(canvas.GetScaleFactor(), c.expected) << "set " << c.set;
        canvas.CheckConsistency();
        EXPECT_FLOAT_EQ(canvas.GetScaleFactor(), c.expected) << "after the check, set " << c.set;
    }
    // The first two rows compare with the constant itself and would follow any change to it, so
    // its number is pinned here.
    EXPECT_FLOAT_EQ(UI::kMinCanvasScaleFactor, 0.0001f);
}

TEST_F(CanvasTest, ReferencePixelsPerUnitIsClampedAndNaNIgnored)
{
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetReferencePixelsPerUnit(0.0f);
    EXPECT_FLOAT_EQ(canvas.GetReferencePixelsPerUnit(), 0.0001f);
    // Tried while the value is 0.0001, so that ignoring NaN can be told apart from going back to
    // some default.
    canvas.SetReferencePixelsPerUnit(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(canvas.GetReferencePixelsPerUnit(), 0.0001f);
    canvas.SetReferencePixelsPerUnit(32.0f);
    EXPECT_FLOAT_EQ(canvas.GetReferencePixelsPerUnit(), 32.0f);
}

TEST_F(CanvasTest, OverlayRootCoversTheScreenAtItsScale)
{
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetRenderMode(UI::kRenderOverlay);
    canvas.SetScaleFactor(2.0f);
    // A turn of 45 degrees about z, given so that the update has something to undo: the rotation
    // must be the identity afterwards.
    canvas.GetTransform().SetRotation(Quaternionf(0.0f, 0.0f, 0.3826834f, 0.9238795f));
    UI::UpdateCanvasRects();
    UI::RectTransform& rect = *CastToRectTransform(canvas.GetTransformPtr());
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    // Size times scale covers the screen: 400 by 300 at scale 2 is 800 by 600. The anchors sit in
    // the lower left corner and the pivot in the middle, so the position is half the screen, again
    // (400, 300).
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(400.0f, 300.0f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(400.0f, 300.0f));
    EXPECT_EQ(rect.GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(rect.GetRotation(), Quaternionf::identity());

    // World canvases keep their own rect.
    Canvas& world = MakeCanvas("World");
    UI::RectTransform& worldRect = *CastToRectTransform(world.GetTransformPtr());
    // A size unlike the screen's, so that an update reaching world canvases as well would show.
    worldRect.SetSizeDelta(Vector2f(10.0f, 20.0f));
    UI::UpdateCanvasRects();
    EXPECT_EQ(worldRect.GetSizeDelta(), Vector2f(10.0f, 20.0f));
}

TEST_F(CanvasTest, CameraCanvasIsPlacedInFrontOfItsCameraUnlessTheCameraIsBelowIt)
{
    Camera& camera = MakeCamera();
    camera.GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const Quaternionf turn(0.0f, 0.7071068f, 0.0f, 0.7071068f); // 90 degrees about y
    camera.GetTransform().SetRotation(turn);
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetRenderMode(UI::kRenderCamera);
    canvas.SetPlaneDistance(10.0f);
    canvas.SetWorldCamera(&camera);
    // The turn takes the forward axis z to x, so a plane distance of 10 moves the canvas from (1,
    // 2, 3) to (11, 2, 3). It also takes over the camera's rotation.
    UI::UpdateCameraCanvasPlacement();
    const Vector3f p = canvas.GetTransform().GetPosition();
    EXPECT_NEAR(p.x, 11.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    EXPECT_TRUE(CompareApproximately(canvas.GetTransform().GetRotation(), turn));

    // A camera under the canvas's own rect transform is not followed.
    Canvas& holder = MakeCanvas("Holder");
    holder.SetRenderMode(UI::kRenderCamera);
    Velto::GameObject& inner = CreateGameObject("Inner", "Transform", "Camera", nullptr);
    // The camera now moves with the canvas. Following it would shift the canvas, and with it the
    // camera, at each update, so the position could never come to rest.
    inner.GetTransform().SetParent(holder.GetTransformPtr(), kWorldPositionStays);
    inner.GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, -5.0f));
    holder.SetWorldCamera(static_cast<Camera*>(inner.FindComponentExact(kClassCamera)));
    // Set after the camera is assigned, so that the update has a position of its own to leave
    // alone.
    holder.GetTransform().SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
    UI::UpdateCameraCanvasPlacement();
    EXPECT_EQ(holder.GetTransform().GetPosition(), Vector3f(7.0f, 0.0f, 0.0f));
}

TEST_F(CanvasTest, ChildComparisonOrdersByLayerThenOrderThenPlacedIndex)
{
    Canvas& root = MakeCanvas("Root"); // world mode: layers count
    Canvas& a = MakeCanvas("A", &root.GetGameObject());
    Canvas& b = MakeCanvas("B", &root.GetGameObject());
    Canvas& c = MakeCanvas("C", &root.GetGameObject());
    // Layer and order are equal among the three, so the index decides. Negative means not placed:
    // a plain numeric comparison would put A first, but the expected order is C (1), B (2), A.
    a.SetOrderIndex(-1.0f);
    b.SetOrderIndex(2.0f);
    c.SetOrderIndex(1.0f);
    root.SortChildren();
    EXPECT_EQ(root.GetChildren()[0], &c);
    EXPECT_EQ(root.GetChildren()[1], &b);
    EXPECT_EQ(root.GetChildren()[2], &a) << "an unplaced child sorts after every placed one";
    // Sorting needs a strict comparison, so an element is not less than itself, and of C and A
    // just one direction may be true.
    EXPECT_FALSE(Canvas::ChildLess(&a, &a));
    EXPECT_TRUE(Canvas::ChildLess(&c, &a));
    EXPECT_FALSE(Canvas::ChildLess(&a, &c));
}

TEST_F(CanvasTest, TransferKeepsEveryStoredField)
{
    Canvas& source = MakeCanvas("Source");
    // Fields are set to values that a new canvas would not be expected to hold, among them a
    // negative order, so a skipped field shows up in the copy.
    source.SetEnabled(false);
    source.SetRenderMode(UI::kRenderCamera);
    Camera& camera = MakeCamera();
    source.SetWorldCamera(&camera);
    source.SetPlaneDistance(42.0f);
    source.SetPixelPerfect(true);
    source.SetSortingOrder(-12);
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            // A fresh target for each of the four combinations, so no value can be left over from
            // an earlier round trip.
            Canvas* back = NewObject<Canvas>();
            ASSERT_TRUE(player_test::RoundTrip(source, *back, big, trees));
            // Read as the stored mode, because the effective one also depends on the camera and
            // could hide what was transferred.
            EXPECT_EQ(back->GetStoredRenderMode(), UI::kRenderCamera);
            EXPECT_FLOAT_EQ(back->GetPlaneDistance(), 42.0f);
            EXPECT_TRUE(back->GetPixelPerfect());
            EXPECT_EQ(back->GetSortingOrder(), -12);
            // Never set on the source, so this checks that a value left at its default survives
            // too.
            EXPECT_TRUE(back->GetReceivesEvents());
            DestroySingleObject(back);
        }
}

TEST_F(CanvasTest, OverlayModeResetsTheSortingLayerAndIgnoresItUntilTheModeChanges)
{
    // The tag manager is shared global state, so the present one is remembered and put back at the
    // end.
    TagManager* previous = GetTagManagerPtr();
    TagManager* tags = NewObject<TagManager>();
    tags->Reset();
    std::vector<SortingLayerEntry> layers(3);
    // A layer's value is its place relative to the default one, which is deliberately not first in
    // the list: Back gives -1, Default 0 and Front 1. The IDs 7 and 9 are just names for the
    // layers and say nothing about their order.
    layers[0].name = "Back";
    layers[0].uniqueID = 7;
    layers[1].name = "Default";
    layers[1].uniqueID = 0;
    layers[2].name = "Front";
    layers[2].uniqueID = 9;
    tags->SetSortingLayers(layers);
    tags->FinishReadSortingLayers();
    SetManagerSlot(kTagManagerSlot, tags);

    Canvas& canvas = MakeCanvas("Canvas"); // world
    canvas.SetSortingLayerID(9);
    EXPECT_EQ(canvas.GetSortingLayerID(), 9);
    EXPECT_EQ(canvas.GetSortingLayerValue(), 1);
    canvas.SetSortingLayerID(12345);
    EXPECT_EQ(canvas.GetSortingLayerID(), 0) << "an unknown layer becomes the default one";
    canvas.SetSortingLayerID(7);
    EXPECT_EQ(canvas.GetSortingLayerValue(), -1);

    // Changing to overlay overwrites the stored layer and does not merely hide it, which is why 9
    // is set once more after the return to world mode.
    canvas.SetRenderMode(UI::kRenderOverlay);
    EXPECT_EQ(canvas.GetSortingLayerID(), 0);
    EXPECT_EQ(canvas.GetSortingLayerValue(), 0);
    canvas.SetSortingLayerID(9);
    EXPECT_EQ(canvas.GetSortingLayerID(), 0) << "ignored while overlay";
    canvas.SetRenderMode(UI::kRenderWorld);
    canvas.SetSortingLayerID(9);
    EXPECT_EQ(canvas.GetSortingLayerID(), 9);

    // Children of a world canvas sort by layer before order.
    Canvas& low = MakeCanvas("Low", &canvas.GetGameObject());
    Canvas& high = MakeCanvas("High", &canvas.GetGameObject());
    // While it overrides, the canvas may take a layer of its own. Giving up the override makes it
    // report its owner's layer 9 again and not the 7 just set.
    high.SetOverrideSorting(true);
    high.SetSortingLayerID(7);
    high.SetSortingOrder(-100);
    high.SetOverrideSorting(false);
    EXPECT_EQ(high.GetSortingLayerID(), 9) << "back under its owner";
    low.SetOverrideSorting(true);
    low.SetSortingLayerID(7);
    // Low's layer 7 has the value -1 and the canvas's layer 9 the value 1, so Low comes first by
    // layer alone.
    EXPECT_TRUE(Canvas::ChildLess(&low, &canvas));

    // The slot is restored before the temporary manager is destroyed, so it does not point to a
    // dead object in between.
    SetManagerSlot(kTagManagerSlot, previous);
    DestroySingleObject(tags);
}

TEST_F(CanvasTest, DefaultCanvasMaterialIsMadeOnceNamedAndHidden)
{
    // One material shared by the callers, so the test does not destroy it. The second call at the
    // end must return the same pointer.
    Material* material = Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), 61);
    EXPECT_EQ(Canvas::GetDefaultCanvasMaterial(), material);
}

TEST_F(CanvasTest, LoadCheckGivesACanvasOnAPlainTransformARectTransform)
{
    Velto::GameObject& go = CreateGameObject("Plain", "Transform", nullptr);
    m_Roots.push_back(&go);
    // Added by the low-level call and not by MakeCanvas, whose canvases come with a rect
    // transform. The assert below makes sure that the missing one is really missing before the
    // check runs.
    Canvas* canvas = static_cast<Canvas*>(AddComponentUnchecked(go, kClassCanvas, nullptr, nullptr));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(go.FindComponentExact(kClassRectTransform), nullptr);
    canvas->CheckConsistency();
    EXPECT_NE(go.FindComponentExact(kClassRectTransform), nullptr);
    // The repaired canvas has to build its instruction order again.
    EXPECT_TRUE(ListFlags(*canvas) & UI::kInstructionListResort);
}
