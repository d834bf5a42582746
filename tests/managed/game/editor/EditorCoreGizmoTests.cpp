// The gizmo of a selected object: moves kept inside the level's bounds less
// the object's radius, typed moves, turns by the drag distance, one undoable
// step per drag, a world size independent of the object's scale, and the
// handles an object does not allow left out.
#include "managed/ui/EventData.h"
#include "tests/managed/game/editor/EditorTestWorld.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using namespace editorworld;
using namespace Game;
using VE::Quaternion;
using VE::Vector3;

// The tolerance absorbs the rounding of positions that went from world to screen coordinates and
// back.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Degrees between two rotations.
float AngleBetween(Quaternion a, Quaternion b)
{
    // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
    // push the product slightly above 1, where acos gives NaN, hence the limit. For a quarter turn
    // the product is 0.7071, acos gives 0.7854, and doubled and converted that is 90 degrees.
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::fmin(dot, 1.0f)) * 57.2957795f;
}

class EditorCoreGizmos : public ::testing::Test
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;
    VE::Camera* camera = nullptr;

    void SetUp() override
    {
        world.AddStandardPrefabs();
        // Only moving is switched off here; the rest is left as the helper sets it up. The last
        // test uses this kind to see which handles appear.
        world.AddEditorPrefab("TurnOnly", [](VE::GameObject* go) { go->GetComponent<EditorObject>()->canMove = false; });
        level = world.NewLevel();
        camera = world.MainCamera();
    }

    // A selected object of that kind at (x, y), its handles started.
    EditorObject* Selected(const char* kind, float x, float y)
    {
        level->CreateObject(FindEditorPrefab(Str(kind))->get_gameObject(), {x, y, 0}, Quaternion::get_identity());
        world.Frame();
        return EditorSelection::GetLiveSelection();
    }

    // A pointer over the world point (x, y).
    VE::UI::PointerEventRecord* At(float x, float y)
    {
        auto* pointer = VE::New<VE::UI::PointerEventRecord>(nullptr);
        // The handles get screen coordinates from the pointer. Converting here lets the tests
        // state their drags in world units, whatever the camera's scale.
        const Vector3 screen = camera->WorldToScreenPoint({x, y, 0});
        pointer->set_pointerPosition({screen.x, screen.y});
        return pointer;
    }

    // The end event repeats the last drag point, so ending the drag adds no movement of its own.
    template <typename Handle>
    void Drag(Handle* handle, float fromX, float fromY, float toX, float toY)
    {
        handle->OnBeginDrag(At(fromX, fromY));
        handle->OnDrag(At(toX, toY));
        handle->OnEndDrag(At(toX, toY));
    }
};

TEST_F(EditorCoreGizmos, ADragMovesTheObjectByTheGrabbedOffsetInsideTheBoundsLessItsRadius)
{
    EditorObject* box = Selected("Box", 0, 0);
    auto* move = box->GetComponentInChildren<MoveHandle>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->margin, 0.5f) << "the radius of the object's circle";
    VE::Transform* t = box->get_transform();

    // Each drag begins where the one before ended. In the first, the pointer grabs at x = 0.3 and
    // travels 2 to 2.3, so the centre goes to 2 and does not jump to the pointer. The second
    // limits x to -5.1 and keeps y = 1, so the axes are limited separately.
    const struct
    {
        float fromX, fromY, toX, toY;
        Vector3 expected;
        const char* what;
    } drags[] = {
        {0.3f, 0, 2.3f, 1, {2, 1, 0}, "grabbed beside the centre"},
        {2, 1, -50, 1, {-5.1f, 1, 0}, "far to the left: half of 11.2 less 0.5"},
        {-5.1f, 1, -5.1f, 60, {-5.1f, 9.45f, 0}, "far up: half of 19.9 less 0.5"},
        {-5.1f, 9.45f, 80, -80, {5.1f, -9.45f, 0}, "far to the lower right"},
    };
    for (const auto& d : drags)
    {
        Drag(move, d.fromX, d.fromY, d.toX, d.toY);
        ExpectNear(t->get_position(), d.expected, d.what);
    }
    // One step per drag, each undone to where its drag began.
    EditorHistory::Undo();
    ExpectNear(t->get_position(), {-5.1f, 9.45f, 0}, "first undo");
    // Three more undos make four, one for each drag, and bring the box back to where it was
    // created. An extra step recorded within a drag would leave it short of that.
    EditorHistory::Undo();
    EditorHistory::Undo();
    EditorHistory::Undo();
    ExpectNear(t->get_position(), {0, 0, 0}, "all undone");

    // A drag that does not move still records its step.
    EditorHistory::Clear();
    // No OnDrag comes in between, and the history was cleared just before, so the step found below
    // can only come from this drag.
    move->OnBeginDrag(At(0, 0));
    move->OnEndDrag(At(0, 0));
    EXPECT_TRUE(EditorHistory::CanUndo());
    EditorHistory::Undo();
    ExpectNear(t->get_position(), {0, 0, 0}, "the still drag's undo");
}

TEST_F(EditorCoreGizmos, ATypedMoveEndsClampedAndUndoReturnsThePreviousPosition)
{
    EditorObject* box = Selected("Box", 1, 2);
    // The depth is set directly, so it is no step of the history. It shows that the limits apply
    // to x and y while z passes through unchanged.
    box->get_transform()->set_position({1, 2, 0.25f});
    auto* move = box->GetComponentInChildren<MoveHandle>();
    move->MoveTo(100, 0, 0.25f);
    ExpectNear(box->get_transform()->get_position(), {5.1f, 0, 0.25f}, "clamped to the right edge");
    EditorHistory::Undo();
    ExpectNear(box->get_transform()->get_position(), {1, 2, 0.25f}, "undone");
    EditorHistory::Redo();
    ExpectNear(box->get_transform()->get_position(), {5.1f, 0, 0.25f}, "redone");

    // The object deleted and rebuilt since: the typed move finds it by name.
    level->DeleteObject(box->get_gameObject());
    EditorHistory::Undo();
    VE::GameObject* rebuilt = EditorSelection::GetLiveSelection()->get_gameObject();
    // The undo before this one took back the deletion and rebuilt the box. This one takes back the
    // typed move, which has to act on the new object because the one it first moved is gone.
    EditorHistory::Undo();
    ExpectNear(rebuilt->get_transform()->get_position(), {1, 2, 0.25f}, "undone on the rebuilt object");
    EditorHistory::Redo();
    ExpectNear(rebuilt->get_transform()->get_position(), {5.1f, 0, 0.25f}, "redone on the rebuilt object");
}

TEST_F(EditorCoreGizmos, ADragTurnsByTenDegreesAUnitSignedByItsLargerComponent)
{
    EditorObject* box = Selected("Box", 0, 0);
    VE::Transform* t = box->get_transform();
    // A start other than zero shows that a drag turns relative to the rotation it began with.
    const Quaternion start = Quaternion::Euler(0, 0, 15);
    t->set_rotation(start);
    auto* rotate = box->GetComponentInChildren<RotateHandle>();
    ASSERT_NE(rotate, nullptr);
    // All drags start at (1, 1). For the last row the pointer moves by (2, -1): the distance is
    // the root of 5, about 2.236, and x is the larger part and positive, so the turn is about
    // -22.36 degrees. Rightward and upward turn negative, leftward and downward positive.
    const struct
    {
        float toX, toY, degrees;
        const char* what;
    } turns[] = {
        {4, 1, -30, "3 units straight right"},
        {1, 3, -20, "2 units up"},
        {0, 1, 10, "1 unit left"},
        {1, -1.5f, 25, "2.5 units down"},
        {3, 0, -10.0f * std::sqrt(5.0f), "right and a little down: the larger component signs, the distance sizes"},
    };
    for (const auto& turn : turns)
    {
        rotate->OnBeginDrag(At(1, 1));
        rotate->OnDrag(At(turn.toX, turn.toY));
        EXPECT_LT(AngleBetween(t->get_rotation(), start * Quaternion::Euler(0, 0, turn.degrees)), 0.01f) << turn.what;
        // Going back to the start point within the same drag must give the start rotation. The
        // turn is thus worked out from where the drag began and not added up event by event.
        rotate->OnDrag(At(1, 1));
        EXPECT_LT(AngleBetween(t->get_rotation(), start), 0.01f) << turn.what << ": back at the start point";
        rotate->OnDrag(At(turn.toX, turn.toY));
        rotate->OnEndDrag(At(turn.toX, turn.toY));
        EditorHistory::Undo();
        EXPECT_LT(AngleBetween(t->get_rotation(), start), 0.01f) << turn.what << ": undone";
    }
    // Sets the angle itself and does not add to it: the result is 90, not 15 + 90. It is one
    // undoable step as well.
    rotate->SetRotation(90);
    EXPECT_LT(AngleBetween(t->get_rotation(), Quaternion::Euler(0, 0, 90)), 0.01f);
    EditorHistory::Undo();
    EXPECT_LT(AngleBetween(t->get_rotation(), start), 0.01f);
}

TEST_F(EditorCoreGizmos, TheGizmoKeepsItsWorldSizeAndTheMoveHandleStaysUpright)
{
    EditorObject* plain = Selected("Box", -2, 0);
    GizmoRoot* plainGizmo = plain->gizmo;
    // Creating the second box selects it and so deselects the first, whose gizmo is checked
    // through the pointer kept above.
    EditorObject* big = Selected("Box", 2, 0);
    big->get_transform()->set_localScale({4, 4, 4});
    big->get_transform()->set_rotation(Quaternion::Euler(0, 0, 60));
    world.Frames(2);
    ASSERT_TRUE(VE::EngineObject::op_Implicit(big->gizmo));
    // The gizmo hangs below a box scaled by 4, so a world scale of 1 means that it makes up for
    // its parent, with 4 x 0.25 = 1.
    EXPECT_NEAR(big->gizmo->get_transform()->get_lossyScale().x, 1.0f, 1e-5f);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(plainGizmo)) << "deselected: its gizmo went";
    auto* move = big->GetComponentInChildren<MoveHandle>();
    EXPECT_LT(AngleBetween(move->get_transform()->get_rotation(), Quaternion::get_identity()), 0.01f);
    // A radius scaled with the box would give 4 x 0.5 = 2 here.
    EXPECT_EQ(move->margin, 0.5f) << "the circle's own radius, not its scaled one";
}

TEST_F(EditorCoreGizmos, AnObjectThatMayOnlyTurnGetsOnlyTheRotateHandle)
{
    EditorObject* turner = Selected("TurnOnly", 0, 0);
    world.Frame();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(turner->gizmo));
    EXPECT_EQ(turner->GetComponentInChildren<MoveHandle>(), nullptr);
    auto* rotate = turner->GetComponentInChildren<RotateHandle>();
    ASSERT_NE(rotate, nullptr);
    // The remaining handle has to turn the object itself, not the gizmo that holds the handle.
    EXPECT_EQ(rotate->target, turner->get_transform());
}
} // namespace
