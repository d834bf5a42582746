// Editing a level piece's points in the editor: each point gets a 2D collider
// and markers that show while the piece's editor object is selected; the
// handle spheres follow the piece's mode; dragging a point or a handle
// sphere moves it and records one undo step once the edit has settled; a
// click with deletion armed removes the point as one undo step.
#include "Platform/ambrel/Ref.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Particles.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/editor/EditorMessages.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/PieceHandles.h"
#include "managed/game/level/PointHandleSync.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <string>
#include <vector>

namespace
{
using namespace leveltest;
using namespace Game;
using Curvy::ControlPoint;
using Curvy::Spline;
using VE::Vector3;

// Each axis is compared on its own with a tolerance of 0.0001, which absorbs float rounding from
// the transforms; the label tells which check failed.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Builds a pointer event that carries only a world position, with no event system behind it. The
// raycast result is edited as a local copy, so it must be set back on the record or the position
// would be lost.
VE::UI::PointerEventRecord* PointerAt(Vector3 world)
{
    auto* record = VE::New<VE::UI::PointerEventRecord>(static_cast<VE::UI::EventSystem*>(nullptr));
    VE::UI::RaycastHitInfo hit = record->get_pointerCurrentRaycast();
    hit.m_WorldPosition = world;
    record->set_pointerCurrentRaycast(hit);
    return record;
}

// A test calls MakePiece first, since Select and the accessors use the objects it creates. Changes
// to the piece settle over frames, so the tests run some before they check, and they fetch points
// again after anything that rebuilds them.
class PieceHandlesTest : public ::testing::Test
{
protected:
    // The undo history, the selection and the armed flag are static and outlive a test, so a step
    // or a selection left over from an earlier one would change the results here.
    void SetUp() override
    {
        EditorHistory::Clear();
        EditorSelection::selected = nullptr;
        EditablePoint::deleteArmed = false;
    }
    // The world is a member and is destroyed after this runs, so the static selection is cleared
    // while the object it points to still exists.
    void TearDown() override
    {
        EditorHistory::Clear();
        EditorSelection::selected = nullptr;
        EditablePoint::deleteArmed = false;
    }

    // An editor object holding an editable piece, its points restored from
    // data (mode 0 bezier, 1 line) and started.
    void MakePiece(int32_t mode = 0)
    {
        holder = world.NewGameObject("Holder");
        editorObject = world.Add<EditorObject>(holder);
        // The piece must be a child of the holder: the selection messages are broadcast from the
        // holder down and reach the points through this hierarchy.
        VE::GameObject* pieceObject = world.NewGameObject("Piece", holder);
        spline = world.Add<Spline>(pieceObject);
        spline->set_Closed(true);
        piece = world.Add<LevelPiece>(pieceObject);
        Restore(mode);
    }

    // Replaces the piece's points with three new ones, whatever it had before, so an EditablePoint
    // fetched earlier must not be used after this call.
    void Restore(int32_t mode)
    {
        ambrel::Dictionary* data = PieceData::NewMap();
        // With the piece at the origin and unrotated, local and world positions agree, so the
        // tests can use the same numbers for pointer positions and for points.
        PieceData::SetFloat(data, LevelPiece::kPositionXKey, 0.0f);
        PieceData::SetFloat(data, LevelPiece::kPositionYKey, 0.0f);
        PieceData::SetFloat(data, LevelPiece::kPositionZKey, 0.0f);
        ambrel::List* points = PieceData::NewList();
        for (const Vector3& p : std::vector<Vector3>{{0, 0, 0}, {4, 0, 0}, {2, 3, 0}})
        {
            ambrel::Dictionary* point = PieceData::NewMap();
            PieceData::SetFloat(point, LevelPiece::kPositionXKey, p.x);
            PieceData::SetFloat(point, LevelPiece::kPositionYKey, p.y);
            PieceData::SetFloat(point, LevelPiece::kPositionZKey, p.z);
            // The handles lie one unit to each side of the point, so the in handle of point 0
            // starts at {-1, 0, 0}, the value the handle test expects back after undo.
            PieceData::SetFloat(point, LevelPiece::kHandleInXKey, -1.0f);
            PieceData::SetFloat(point, LevelPiece::kHandleInYKey, 0.0f);
            PieceData::SetFloat(point, LevelPiece::kHandleInZKey, 0.0f);
            PieceData::SetFloat(point, LevelPiece::kHandleOutXKey, 1.0f);
            PieceData::SetFloat(point, LevelPiece::kHandleOutYKey, 0.0f);
            PieceData::SetFloat(point, LevelPiece::kHandleOutZKey, 0.0f);
            // All points get the same mode, and it is in the data before they start, which decides
            // whether they ever get handle spheres.
            PieceData::SetInt(point, LevelPiece::kModeKey, mode);
            ambrel::ListAdd(points, point);
        }
        PieceData::Set(data, LevelPiece::kPointsKey, points);
        piece->RestoreData(data);
        // The points need these frames to be created and started before their colliders and
        // markers can be read.
        world.Frames(4);
    }

    // Gives null when the control point has no EditablePoint, so tests check the result where that
    // is in question. The index itself must be valid.
    EditablePoint* Point(int32_t i) { return spline->GetControlPoint(i)->GetComponent<EditablePoint>(); }
    VE::Transform* Marker(int32_t i, const char* name)
    {
        return spline->GetControlPoint(i)->get_transform()->Find(Str(name));
    }
    // Takes a component or a game object, since both offer GetComponent. The template keyword is
    // required because the type of o depends on T.
    template <typename T> VE::CircleCollider2D* ColliderOf(T* o)
    {
        return o->template GetComponent<VE::CircleCollider2D>();
    }

    void Select(bool selected)
    {
        // The static selection is set before the message goes out, so a receiver that looks at it
        // already sees the new state.
        EditorSelection::selected = selected ? editorObject : nullptr;
        holder->BroadcastMessage(Str(selected ? kEditorSelectedMessage : kEditorDeselectedMessage), nullptr,
                                 VE::SendMessageOptions::DontRequireReceiver);
    }

    LevelWorld world;
    VE::GameObject* holder = nullptr;
    EditorObject* editorObject = nullptr;
    Spline* spline = nullptr;
    LevelPiece* piece = nullptr;
};

// The markers are made of classes the player has (a cube's box collider is
// not one) and are seen: they have a shape with corners.
TEST_F(PieceHandlesTest, MarkersAreMadeWithoutAskingForAMissingClass)
{
    // Recording starts before the piece is made, because the markers are created while its points
    // start and a complaint about a missing class would be logged then.
    gameworld::LogRecorder log;
    MakePiece();
    Select(true);
    world.Frames(2);
    // The matching messages are collected, not counted, so that a failure prints which classes
    // were asked for.
    std::string missing;
    for (const auto& entry : log.Entries())
        if (entry.message.find("doesn't exist") != std::string::npos)
            missing += entry.message + "\n";
    EXPECT_EQ(missing, "");
    for (int32_t i = 0; i < spline->get_ControlPointCount(); ++i)
    {
        EditablePoint* point = Point(i);
        ASSERT_TRUE(ambrel::IsAlive(point->cubeMarker));
        EXPECT_TRUE(point->cubeMarker->get_activeSelf()) << "shown while selected";
        EXPECT_NE(point->cubeMarker->GetComponent<VE::MeshRenderer>(), nullptr);
        VE::Mesh* square = point->cubeMarker->GetComponent<VE::MeshFilter>()->get_sharedMesh();
        ASSERT_TRUE(ambrel::IsAlive(square));
        EXPECT_GT(square->get_vertexCount(), 0) << "drawn: a shape of its own where the built-in one is empty";
        // The clicks and drags go to the 2D collider on the point, so the marker must not carry a
        // 3D one.
        EXPECT_EQ(point->cubeMarker->GetComponent<VE::Collider>(), nullptr) << "no 3D collider left on it";
    }
}

TEST_F(PieceHandlesTest, EveryPointGetsAColliderAndMarkersThatShowWhileSelected)
{
    MakePiece();
    // The loop below relies on this count, so the test stops here if it is wrong.
    ASSERT_EQ(spline->get_ControlPointCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const std::string at = "point " + std::to_string(i);
        EditablePoint* point = Point(i);
        ASSERT_NE(point, nullptr) << at;
        EXPECT_TRUE(point->handlesShown) << at;
        VE::CircleCollider2D* collider = ColliderOf(point);
        ASSERT_NE(collider, nullptr) << at;
        EXPECT_FLOAT_EQ(collider->get_radius(), EditablePoint::kColliderRadius);
        // The collider exists from the start but is off, so a piece that is not selected cannot be
        // picked by its points.
        EXPECT_FALSE(collider->get_enabled()) << at << ": not selected";
        ASSERT_TRUE(ambrel::IsAlive(point->cubeMarker)) << at;
        EXPECT_EQ(NameOf(point->cubeMarker), EditablePoint::kCubeMarkerName);
        EXPECT_EQ(point->cubeMarker->get_transform()->get_parent(), point->get_transform());
        EXPECT_FALSE(point->cubeMarker->get_activeSelf()) << at;
        // These are local values: the cube sits at its point's x and y, moved only by -5 along z.
        ExpectNear(point->cubeMarker->get_transform()->get_localPosition(), {0, 0, -5}, at + " cube position");
        ExpectNear(point->cubeMarker->get_transform()->get_localScale(), {0.4f, 0.4f, 0.4f}, at + " cube size");
        // The point must use the marker objects already found under its control point by name, not
        // create a second pair.
        EXPECT_EQ(point->inMarkerObject, Marker(i, LevelPiece::kInHandleMarkerName)->get_gameObject());
        EXPECT_EQ(point->outMarkerObject, Marker(i, LevelPiece::kOutHandleMarkerName)->get_gameObject());
        EXPECT_FALSE(point->inMarkerObject->get_activeSelf()) << at;
        EXPECT_FALSE(point->outMarkerObject->get_activeSelf()) << at;
        // Both spheres carry their own drag component and a 2D collider in place of the
        // primitive's 3D one. They hang under the markers, so hiding a marker hides its sphere as
        // well.
        for (VE::GameObject* sphere : {point->inSphere, point->outSphere})
        {
            ASSERT_TRUE(ambrel::IsAlive(sphere)) << at;
            EXPECT_NE(sphere->GetComponent<HandleMarkerDrag>(), nullptr) << at;
            EXPECT_EQ(sphere->GetComponent<VE::Collider>(), nullptr) << at << ": the primitive's collider went";
            ASSERT_NE(ColliderOf(sphere), nullptr) << at;
            EXPECT_FLOAT_EQ(ColliderOf(sphere)->get_radius(), HandleMarkerDrag::kColliderRadius);
        }
        EXPECT_EQ(point->inSphere->get_transform()->get_parent(), point->inMarkerObject->get_transform());
        EXPECT_EQ(point->outSphere->get_transform()->get_parent(), point->outMarkerObject->get_transform());
    }

    Select(true);
    EditablePoint* point = Point(1);
    EXPECT_TRUE(ColliderOf(point)->get_enabled());
    EXPECT_TRUE(point->cubeMarker->get_activeSelf());
    EXPECT_TRUE(point->inMarkerObject->get_activeSelf());
    EXPECT_TRUE(point->outMarkerObject->get_activeSelf());
    // The cube stays upright however the level object turns.
    holder->get_transform()->set_rotation(VE::Quaternion::Euler(0, 0, 30));
    // The correction is made per frame. The holder is turned by 30 degrees and the cube inherits
    // that through its parents, so it has to be turned back for its world angle to be 0.
    world.Frame();
    EXPECT_NEAR(point->cubeMarker->get_transform()->get_eulerAngles().z, 0.0f, 1e-3f);

    Select(false);
    EXPECT_FALSE(ColliderOf(point)->get_enabled());
    EXPECT_FALSE(point->cubeMarker->get_activeSelf());
    EXPECT_FALSE(point->inMarkerObject->get_activeSelf());
    EXPECT_FALSE(point->outMarkerObject->get_activeSelf());

    // Points made while the object is selected start shown.
    EditorSelection::selected = editorObject;
    // No message is sent this time, only the static selection is set. The new points therefore
    // have to read it themselves when they start, or they would stay hidden until the next
    // selection.
    Restore(0);
    point = Point(0);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(ColliderOf(point)->get_enabled());
    EXPECT_TRUE(point->cubeMarker->get_activeSelf());
    EXPECT_TRUE(point->inMarkerObject->get_activeSelf());
}

TEST_F(PieceHandlesTest, TheSpheresFollowTheModeWhenThePointStartedWithHandles)
{
    MakePiece();
    EditablePoint* point = Point(0);
    // The old sphere is remembered because the field is checked separately: the object itself must
    // be destroyed, not merely dropped from the point.
    VE::GameObject* firstIn = point->inSphere;
    piece->SetMode(static_cast<int32_t>(PieceMode::Line));
    world.Frame();
    EXPECT_FALSE(ambrel::IsAlive(firstIn));
    EXPECT_FALSE(ambrel::IsAlive(point->inSphere)) << "line mode makes no spheres";
    EXPECT_FALSE(ambrel::IsAlive(point->outSphere));
    // Returning to bezier mode makes new spheres under the same markers, which outlive the change
    // of mode.
    piece->SetMode(static_cast<int32_t>(PieceMode::Bezier));
    world.Frame();
    ASSERT_TRUE(ambrel::IsAlive(point->inSphere));
    EXPECT_EQ(point->inSphere->get_transform()->get_parent(), point->inMarkerObject->get_transform());
    ASSERT_TRUE(ambrel::IsAlive(point->outSphere));

    // Points that started in line mode never get spheres.
    Restore(static_cast<int32_t>(PieceMode::Line));
    point = Point(0);
    ASSERT_NE(point, nullptr);
    // The flag is settled by the mode the point starts in. A later switch to bezier does not raise
    // it, so the spheres stay away, unlike for a point that started with handles.
    EXPECT_FALSE(point->handlesShown);
    EXPECT_FALSE(ambrel::IsAlive(point->inSphere));
    piece->SetMode(static_cast<int32_t>(PieceMode::Bezier));
    world.Frame();
    EXPECT_FALSE(ambrel::IsAlive(point->inSphere));
    EXPECT_FALSE(ambrel::IsAlive(point->outSphere));
}

TEST_F(PieceHandlesTest, DraggingAPointRecordsOneStepAfterTheFixedStep)
{
    MakePiece();
    Select(true);
    EditablePoint* point = Point(1);
    // The drag begins exactly on the point, at {4, 0, 0}, so there is no offset between pointer
    // and point, and the point ends where the pointer does.
    point->HandleBeginDrag(PointerAt({4, 0, 0}));
    point->HandleDrag(PointerAt({3.5f, 1.0f, 7.0f}));
    point->HandleDrag(PointerAt({3.0f, 2.0f, 7.0f}));
    // The pointer's z of 7 is ignored: {3, 2, 7} puts the point at {3, 2, 0}, so a drag never
    // takes it off the piece's plane.
    ExpectNear(point->get_transform()->get_position(), {3, 2, 0}, "the point follows on the plane");
    point->HandleEndDrag(PointerAt({3.0f, 2.0f, 7.0f}));
    EXPECT_FALSE(EditorHistory::CanUndo()) << "nothing is recorded before the fixed step";
    // These frames let the fixed step pass, after which the edit is recorded. Two drag calls were
    // made, but they must end up as a single step.
    world.Frames(2);
    ASSERT_TRUE(EditorHistory::CanUndo());

    EditorHistory::Undo();
    world.Frames(3);
    EXPECT_FALSE(EditorHistory::CanUndo()) << "one step";
    // The point is fetched from the spline again, because undo may rebuild the points and leave
    // the earlier pointer stale.
    ExpectNear(spline->GetControlPoint(1)->get_transform()->get_localPosition(), {4, 0, 0}, "undone");
    EditorHistory::Redo();
    world.Frames(3);
    ExpectNear(spline->GetControlPoint(1)->get_transform()->get_localPosition(), {3, 2, 0},
               "the step holds the final position");
}

TEST_F(PieceHandlesTest, DraggingAHandleSphereMovesTheHandle)
{
    MakePiece();
    Select(true);
    EditablePoint* point = Point(0);
    // The drag component sits on the sphere, but what it moves is the sphere's parent, the in
    // marker; the handle of the control point then follows that marker.
    auto* drag = point->inSphere->GetComponent<HandleMarkerDrag>();
    ASSERT_NE(drag, nullptr);
    drag->HandleBeginDrag(PointerAt({-1, 0, 0}));
    drag->HandleDrag(PointerAt({-2.0f, 1.5f, 9.0f}));
    ExpectNear(point->inMarkerObject->get_transform()->get_position(), {-2.0f, 1.5f, 0.0f}, "the marker moves");
    drag->HandleEndDrag(PointerAt({-2.0f, 1.5f, 9.0f}));
    EXPECT_FALSE(EditorHistory::CanUndo()) << "recorded at the end of the frame";
    // One frame is enough here, as a handle edit is recorded at the end of the frame.
    world.Frame();
    ControlPoint* cp = spline->GetControlPoint(0);
    Vector3 marker = point->inMarkerObject->get_transform()->get_localPosition();
    // Only x and y are carried over to the handle, so the marker's own z is cleared before
    // comparing. With point 0 at the origin, the drag to {-2, 1.5} gives the same numbers as the
    // local handle.
    marker.z = 0.0f;
    ExpectNear(cp->get_HandleIn(), marker, "the point's handle follows its marker");
    ASSERT_TRUE(EditorHistory::CanUndo());
    EditorHistory::Undo();
    EXPECT_FALSE(EditorHistory::CanUndo()) << "one step";
    world.Frames(3);
    ExpectNear(spline->GetControlPoint(0)->get_HandleIn(), {-1, 0, 0}, "undone");
}

TEST_F(PieceHandlesTest, AClickWithDeletionArmedRemovesThePointOnce)
{
    MakePiece();
    Select(true);
    // An unarmed click must change nothing and record nothing; the frames give a delayed removal
    // the chance to show up.
    Point(2)->HandlePointerClick(PointerAt({2, 3, 0}));
    world.Frames(2);
    EXPECT_EQ(spline->get_ControlPointCount(), 3) << "deletion not armed";
    EXPECT_FALSE(EditorHistory::CanUndo());

    EditablePoint::deleteArmed = true;
    Point(2)->HandlePointerClick(PointerAt({2, 3, 0}));
    // The flag drops within the click itself, before any frame runs, so one arming can remove at
    // most one point.
    EXPECT_FALSE(EditablePoint::deleteArmed);
    world.Frames(3);
    EXPECT_EQ(spline->get_ControlPointCount(), 2);
    ASSERT_TRUE(EditorHistory::CanUndo());

    // This click lands on a different point that still exists, so the count stays at 2 only
    // because the flag was used up.
    Point(0)->HandlePointerClick(PointerAt({0, 0, 0}));
    world.Frames(3);
    EXPECT_EQ(spline->get_ControlPointCount(), 2) << "a second click does nothing";

    EditorHistory::Undo();
    EXPECT_FALSE(EditorHistory::CanUndo()) << "exactly one step";
    world.Frames(3);
    ASSERT_EQ(spline->get_ControlPointCount(), 3);
    // The point returns at its old index 2 as well as its old position, so undo restores the order
    // of the points too.
    ExpectNear(spline->GetControlPoint(2)->get_transform()->get_localPosition(), {2, 3, 0}, "the point is back");
}
} // namespace
