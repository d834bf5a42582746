// The palette and the background: a tap on an entry creates its prefab at
// the origin, a drag shows the preview and a drop on the level area creates
// the prefab there; a background click clears the selection or, armed, adds
// one point and records the edit after the frame; drops while playing reach
// the drop spawner only when they hit its target; the transform panel's
// typed moves and turns go through the handles.
#include "managed/game/editor/EditorInspector.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/ui/Image.h"
#include "managed/ui/ScrollRect.h"
#include "tests/managed/game/editor/EditorInspectorTestWorld.h"

#include <cmath>
#include <string>

namespace
{
using namespace inspectortest;
using namespace Game;
using VE::Vector3;
using VE::UI::PointerEventRecord;

// Builds a pointer event by hand, with no event system behind it. The hit object and world
// position go in as the current raycast, the screen position apart from them: the drag tests
// expect the preview to follow the screen position and new objects to appear at the world
// position. A null hit stands for a pointer over nothing.
PointerEventRecord* Pointer(VE::GameObject* hit, Vector3 world, VE::Vector2 screen = {0, 0})
{
    auto* pointer = ambrel::New<PointerEventRecord>(static_cast<VE::UI::EventSystem*>(nullptr));
    pointer->m_PointerCurrentRaycast.m_HitObject = hit;
    pointer->m_PointerCurrentRaycast.m_WorldPosition = world;
    pointer->m_PointerPosition = screen;
    return pointer;
}

class PaletteTest : public ::testing::Test
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;
    EditorObject* prefab = nullptr;
    DragPreview* preview = nullptr;
    VE::UI::ScrollRect* scroll = nullptr;
    PaletteEntryView* view = nullptr;
    PaletteItem* item = nullptr;
    // A bare object whose name, EditorDropNames::kDropArea, is all that sets it apart from other
    // hits.
    VE::GameObject* dropArea = nullptr;

    void SetUp() override
    {
        prefab = world.NewEditorPrefab("Box");
        level = world.Level();
        preview = world.AddScript<DragPreview>(
            "Preview", nullptr,
            [&](DragPreview* p) { p->image = world.Add<VE::UI::Image>(world.NewGameObject("PreviewImage")); });
        // A scroll view lives on rect transforms, as in a canvas.
        VE::GameObject* list = world.NewGameObject("Palette");
        world.Add<VE::RectTransform>(list);
        VE::GameObject* content = world.NewGameObject("Content", list);
        VE::RectTransform* contentRect = world.Add<VE::RectTransform>(content);
        scroll = world.Add<VE::UI::ScrollRect>(list);
        // The list scrolls its content, and the entry is a child of that content, so the entry has
        // the ScrollRect above it in the hierarchy. The drag test needs this: dragging the entry
        // has to switch that scroll view off.
        scroll->set_content(contentRect);
        VE::GameObject* entry = world.NewGameObject("Entry", content);
        view = world.Add<PaletteEntryView>(entry);
        view->image = world.Add<VE::UI::Image>(world.NewGameObject("Icon", entry));
        view->label = world.Add<VE::UI::Text>(world.NewGameObject("Label", entry));
        // The item shares the entry object with its view. The fixture never assigns item->view;
        // the tap test checks that the link has been made by itself.
        item = world.Add<PaletteItem>(entry);
        dropArea = world.NewGameObject(EditorDropNames::kDropArea);
        auto* record = ambrel::New<PaletteEntry>();
        record->label = ambrel::NewString("Box");
        record->prefab = prefab->get_gameObject();
        view->Set(record);
        world.Frame();
        // Comes last, so a test's first Undo cannot reach a step recorded while the fixture was
        // being built.
        EditorHistory::Clear();
    }

    // Tests compare this count with one taken earlier, so they don't depend on how many children
    // the container starts with.
    int32_t LevelObjects() { return level->container->get_transform()->get_childCount(); }
};

TEST_F(PaletteTest, ATapCreatesTheEntrysPrefabAtTheOriginSelectedAndUndoRemovesIt)
{
    EXPECT_EQ(item->view, view);
    EXPECT_EQ(view->prefab, prefab->get_gameObject());
    EXPECT_EQ(Utf8(view->label->get_text()), "Box");
    const int32_t before = LevelObjects();

    item->OnClick();
    EditorObject* made = EditorSelection::GetLiveSelection();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(LevelObjects(), before + 1);
    const Vector3 p = made->get_transform()->get_position();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    // A w of 1 in a unit quaternion means no rotation.
    EXPECT_EQ(made->get_transform()->get_rotation().w, 1.0f);

    EditorHistory::Undo();
    // The children are counted after a frame, so the check also holds when the object is destroyed
    // at the end of the frame.
    world.Frame();
    EXPECT_EQ(LevelObjects(), before);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
}

TEST_F(PaletteTest, ADragShowsThePreviewAndOnlyADropOnTheLevelAreaCreatesThePrefabThere)
{
    EXPECT_FALSE(preview->get_gameObject()->get_activeSelf()) << "hidden outside drags";
    const int32_t before = LevelObjects();
    // A drop can hit the level area, another object (the palette list itself) or nothing. Just the
    // first may create something.
    struct Case
    {
        VE::GameObject* hit;
        bool creates;
    } cases[] = {{dropArea, true}, {scroll->get_gameObject(), false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        // Both components on the entry get the begin and end events, called by hand in place of an
        // event system. The checks look at the joint result and not at which of the two turns the
        // scrolling off or shows the preview.
        view->OnBeginDrag(Pointer(nullptr, {}, {30, 40}));
        item->OnBeginDrag(Pointer(nullptr, {}, {30, 40}));
        EXPECT_FALSE(scroll->get_enabled()) << "dragging an entry does not scroll the list";
        EXPECT_TRUE(preview->get_gameObject()->get_activeSelf());
        item->OnDrag(Pointer(nullptr, {}, {50, 60}));
        EXPECT_EQ(preview->get_transform()->get_position().x, 50.0f);
        EXPECT_EQ(preview->get_transform()->get_position().y, 60.0f);

        // Counted afresh in each round, because the object made in the first round stays in the
        // level. The total after the loop must then be one more than at the start.
        const int32_t count = LevelObjects();
        // World and screen positions differ, so mixing them up would fail: the object has to land
        // at (1.5, -2), while the preview ends at x 70.
        PointerEventRecord* release = Pointer(c.hit, {1.5f, -2.0f, 0.0f}, {70, 80});
        item->OnEndDrag(release);
        view->OnEndDrag(release);
        EXPECT_TRUE(scroll->get_enabled());
        EXPECT_FALSE(preview->get_gameObject()->get_activeSelf());
        EXPECT_EQ(preview->get_transform()->get_position().x, 70.0f);
        EXPECT_EQ(LevelObjects(), count + (c.creates ? 1 : 0)) << gameworld::NameOf(c.hit);
        if (c.creates)
        {
            EditorObject* made = EditorSelection::GetLiveSelection();
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->get_transform()->get_position().x, 1.5f);
            EXPECT_EQ(made->get_transform()->get_position().y, -2.0f);
        }
    }
    EXPECT_EQ(LevelObjects(), before + 1);
}

TEST_F(PaletteTest, APlainBackgroundClickRecordsClearingTheSelection)
{
    auto* background = world.Add<BackgroundClick>(world.NewGameObject("Background"));
    EditorObject* box = world.NewEditorObject("Box");
    struct Case
    {
        EditorObject* before;
    } cases[] = {{box}, {nullptr}};
    for (const Case& c : cases)
    {
        EditorSelection::Select(c.before, false);
        // Selecting comes first and clearing second, so CanUndo below reports a step made by the
        // click and nothing older.
        EditorHistory::Clear();
        background->OnPointerClick(Pointer(nullptr, {}));
        EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
        // In the null case this check carries the whole test: undoing an empty history does
        // nothing, and the selection would read null either way.
        ASSERT_TRUE(EditorHistory::CanUndo()) << "also with nothing selected: a step from null to null";
        EditorHistory::Undo();
        EXPECT_EQ(EditorSelection::GetLiveSelection(), c.before);
    }
}

TEST_F(PaletteTest, AnArmedClickAddsOnePointDisarmsAndRecordsAnEditThatUndoTakesBack)
{
    auto* background = world.Add<BackgroundClick>(world.NewGameObject("Background"));
    EditorObject* holder = world.NewEditorObject("Holder");
    VE::GameObject* pieceObject = world.NewGameObject("Piece", holder->get_gameObject());
    auto* spline = world.Add<Curvy::Spline>(pieceObject);
    spline->set_Interpolation(Curvy::SplineInterpolation::Linear);
    spline->set_Closed(true);
    auto* piece = world.Add<LevelPiece>(pieceObject);
    Curvy::ControlPoint* last = nullptr;
    // Each Add takes the point added before it, null for the first, so the points follow one
    // another in this order: a closed triangle (0, 0), (4, 0), (4, 4).
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{4, 4, 0}})
    {
        last = spline->Add(last);
        last->get_transform()->set_localPosition(p);
    }
    world.Frame();

    // Armed without a selection: an error, and the next click is still armed.
    BackgroundClick::armed = true;
    // The click has to fail before it disarms, or the user would have to arm again after selecting
    // an object.
    EXPECT_NE(Raised([&] { background->OnPointerClick(Pointer(nullptr, {5, 2, 0})); }), "");
    EXPECT_TRUE(BackgroundClick::armed);

    EditorSelection::Select(holder, false);
    // Cleared after selecting, so the CanUndo checks below speak of the added point alone.
    EditorHistory::Clear();
    background->OnPointerClick(Pointer(nullptr, {5, 2, 7}));
    EXPECT_FALSE(BackgroundClick::armed);
    // The point is there at once, 3 + 1 = 4, while the history entry comes a frame later.
    ASSERT_EQ(spline->get_ControlPointCount(), 4);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), holder) << "the selection stays";
    EXPECT_FALSE(EditorHistory::CanUndo()) << "recorded once the piece has rebuilt";
    world.Frame();
    ASSERT_TRUE(EditorHistory::CanUndo());
    world.Frames(2); // the recorded edit is applied again, as recording does
    EXPECT_EQ(spline->get_ControlPointCount(), 4);

    EditorHistory::Undo();
    // Undo and Redo rebuild the piece over some frames, so the count is read after three of them
    // and not straight after the call.
    world.Frames(3);
    EXPECT_EQ(spline->get_ControlPointCount(), 3);
    // The piece rebuilt by the undo must still be in Line mode, in keeping with the Linear
    // interpolation its spline was given.
    EXPECT_EQ(piece->lineMode, PieceMode::Line);
    EditorHistory::Redo();
    world.Frames(3);
    EXPECT_EQ(spline->get_ControlPointCount(), 4);
}

TEST_F(PaletteTest, TheSnapshotRoutineCannotBeReset)
{
    auto* routine = ambrel::New<PieceSnapshotRoutine>();
    // The raised text starts with the exception's type name, and "NotSupportedException" is 21
    // characters long, so the message behind it is left out of the comparison.
    EXPECT_EQ(Raised([&] { routine->Reset(); }).substr(0, 21), "NotSupportedException");
    routine->Dispose();
    EXPECT_FALSE(routine->MoveNext()) << "a disposed routine is over";
}

TEST_F(PaletteTest, DropsWhilePlayingReachTheSpawnerOnlyOnItsTarget)
{
    VE::GameObject* spawnerObject = world.NewGameObject("Spawner");
    world.Add<VE::CircleCollider2D>(spawnerObject);
    auto* spawner = world.Add<DropSpawner>(spawnerObject);
    spawner->prefab = world.NewGameObject("Dropped");
    VE::GameObject* levelObject = world.NewGameObject("PlayLevel");
    // Deactivated before the controller is added and never activated again, so the level
    // controller stays on an inactive object. The test needs the level just as the parent that
    // dropped objects are counted under.
    levelObject->SetActive(false);
    spawner->level = world.Add<LevelController>(levelObject);
    auto* forwarder = world.Add<DropForwarder>(world.NewGameObject("Forwarder"));
    VE::GameObject* target = world.NewGameObject(EditorDropNames::kSpawnTarget);
    world.Frame();
    // Set again after the frame, so the spawner points at this level whatever its start-up did
    // with the field.
    spawner->level = levelObject->GetComponent<LevelController>();
    // Resetting arms the spawner: its catcher must be enabled from here until a drop spawns
    // something.
    forwarder->ResetSpawner();
    EXPECT_TRUE(spawner->catcher->get_enabled());

    EXPECT_EQ(Raised([&] { forwarder->OnDrop(Pointer(nullptr, {1, 1, 0})); }), "") << "a drop that hit nothing";
    // A real object under the pointer, but not the target: nothing may spawn, and the catcher has
    // to stay on for the next drop.
    forwarder->OnDrop(Pointer(dropArea, {1, 1, 0}));
    EXPECT_EQ(levelObject->get_transform()->get_childCount(), 0);
    EXPECT_TRUE(spawner->catcher->get_enabled());

    // The target is told by its name, kSpawnTarget. The new object becomes a child of the level at
    // the drop's world position, and the spawn turns the catcher off.
    forwarder->OnDrop(Pointer(target, {2, 3, 0}));
    ASSERT_EQ(levelObject->get_transform()->get_childCount(), 1);
    EXPECT_EQ(levelObject->get_transform()->GetChild(0)->get_position().y, 3.0f);
    EXPECT_FALSE(spawner->catcher->get_enabled());
}

class TransformPanelTest : public ::testing::Test
{
protected:
    EditorWorld world;
    TransformPanel* panel = nullptr;
    EditorObject* box = nullptr;

    void SetUp() override
    {
        world.Level(); // the move handle keeps objects inside its bounds
        panel = world.AddScript<TransformPanel>("Transform", nullptr,
                                                [&](TransformPanel* p)
                                                {
                                                    p->xField = world.NewField("X");
                                                    p->yField = world.NewField("Y");
                                                    p->rotationField = world.NewField("Rotation");
                                                    p->scaleField = world.NewField("Scale");
                                                    p->gizmoToggle =
                                                        world.Add<VE::UI::Toggle>(world.NewGameObject("GizmoToggle"));
                                                });
        panel->gizmoToggle->set_isOn(true);
        box = world.NewEditorObject("Box");
        // The z of 0.5 is there to be kept: the move test checks that typing x and y leaves it
        // alone.
        world.SetPosition(box->get_gameObject(), 1.0f, 2.0f, 0.5f);
        world.Frame();
        EditorSelection::Select(box, false);
        // These frames come after the selection, since the first test expects the gizmo to exist
        // and the fields to show "1" and "2" without running a frame of its own.
        world.Frames(2);
        EditorHistory::Clear();
    }
};

TEST_F(TransformPanelTest, TypedPositionsMoveThroughTheHandleClampedAndUndoable)
{
    ASSERT_NE(box->gizmo, nullptr);
    EXPECT_TRUE(panel->xField->get_interactable());
    EXPECT_EQ(EditorWorld::Text(panel->xField), "1");
    EXPECT_EQ(EditorWorld::Text(panel->yField), "2");

    // Sets the text without ending an edit, so nothing moves yet. The commit on the x field below
    // then picks up both numbers.
    panel->yField->set_text(ambrel::NewString("-3"));
    EditorWorld::Type(panel->xField, "100"); // both fields are read
    // Read before the next frame: the move happens within the commit. 100 is cut to 11.2 / 2 - 0.5
    // = 5.1, while -3 lies inside the bounds and stays.
    const Vector3 moved = box->get_transform()->get_position();
    EXPECT_FLOAT_EQ(moved.x, 11.2f / 2 - 0.5f) << "kept inside the bounds";
    EXPECT_FLOAT_EQ(moved.y, -3.0f);
    EXPECT_FLOAT_EQ(moved.z, 0.5f) << "z stays";
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(panel->xField), ambrel::FormatSingle(moved.x, ""));

    // A single Undo brings back x and y together, so one commit makes one history step even when
    // both numbers changed.
    EditorHistory::Undo();
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().x, 1.0f);
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().y, 2.0f);

    // Text that is no number moves nothing.
    EXPECT_NE(Raised([&] { EditorWorld::Type(panel->yField, "up"); }), "");
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().y, 2.0f);
}

TEST_F(TransformPanelTest, ThePlaceTheAngleAndTheScaleShowAtMostThreeDecimalsAndAnUntouchedFieldKeepsItsValue)
{
    // 1.23456 rounds up to "1.235" and -3.0009 to "-3.001"; trailing zeros are dropped, so 2 shows
    // as "2". -0.0004 rounds to zero and must show as "0", without a minus sign.
    const struct
    {
        float value;
        const char* shown;
    } cases[] = {{1.23456f, "1.235"}, {-4.5f, "-4.5"}, {2.0f, "2"}, {0.1f, "0.1"}, {-0.0004f, "0"}, {-3.0009f, "-3.001"}};
    for (const auto& c : cases)
    {
        world.SetPosition(box->get_gameObject(), c.value, -c.value, 0.5f);
        box->get_transform()->set_localScale(Vector3{c.value, 1.0f, 1.0f});
        world.Frame();
        EXPECT_EQ(EditorWorld::Text(panel->xField), c.shown) << c.value;
        // y holds the negated value, so its sign differs from the expected text and just the last
        // character is compared: for 1.23456 the field shows "-1.235", which also ends in 5.
        EXPECT_EQ(EditorWorld::Text(panel->yField).back(), std::string(c.shown).back()) << c.value;
        // The comparison yields 0 or 1 and serves as the start index, cutting off a leading minus:
        // "-4.5" becomes "4.5", "2" stays "2".
        EXPECT_EQ(EditorWorld::Text(panel->scaleField), std::string(c.shown).substr(c.shown[0] == '-'))
            << "the scale's absolute value: " << c.value;
    }
    box->get_transform()->set_rotation(VE::Quaternion::Euler(0.0f, 0.0f, 12.3456f));
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(panel->rotationField), "12.346");

    // Typing one coordinate keeps the other exactly where it was, not at
    // the rounded value its field shows.
    world.SetPosition(box->get_gameObject(), 1.23456f, 2.34567f, 0.5f);
    world.Frame();
    // The commit reads both fields, and the y field shows "2.346". Writing that back would shift y
    // from 2.34567, so an unchanged text must leave its coordinate alone. y is compared exactly,
    // because it must not have been written at all.
    EditorWorld::Type(panel->xField, "3");
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(box->get_transform()->get_position().y, 2.34567f);
    EditorWorld::Type(panel->yField, "2.346");
    EXPECT_EQ(box->get_transform()->get_position().y, 2.34567f) << "the shown text is the value it shows";
    // This text differs from the shown "2.346", so it counts as an edit and moves y.
    EditorWorld::Type(panel->yField, "2.5");
    EXPECT_FLOAT_EQ(box->get_transform()->get_position().y, 2.5f);
}

TEST_F(TransformPanelTest, ATypedAngleTurnsUndoablyAndTheToggleShowsOrHidesTheGizmo)
{
    EditorWorld::Type(panel->rotationField, "30");
    // The angle goes through a quaternion and back, so it is compared within a tolerance.
    EXPECT_NEAR(box->get_transform()->get_rotation().get_eulerAngles().z, 30.0f, 1e-3f);
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(panel->rotationField).substr(0, 2), "30");
    EditorHistory::Undo();
    EXPECT_NEAR(box->get_transform()->get_rotation().get_eulerAngles().z, 0.0f, 1e-3f);

    panel->gizmoToggle->set_isOn(false);
    // The toggle's effect on the gizmo is looked at a frame later, in both directions.
    world.Frame();
    EXPECT_FALSE(box->gizmo->get_gameObject()->get_activeSelf());
    panel->gizmoToggle->set_isOn(true);
    world.Frame();
    EXPECT_TRUE(box->gizmo->get_gameObject()->get_activeSelf());
}

TEST_F(TransformPanelTest, TheLiveScaleFieldScalesOnEveryChangeWithoutTheHistory)
{
    // The three axes differ, so a uniform scale written by mistake would show in y and z.
    box->get_transform()->set_localScale(Vector3{1.0f, 3.0f, 4.0f});
    LiveScaleField* live = world.AddScript<LiveScaleField>(
        "LiveScale", nullptr, [&](LiveScaleField* f) { f->scaleField = world.NewField("Live"); });
    world.Frame();
    // Changed behind the field's back. The field has to refresh to "2", and that refresh must not
    // be taken for typing: if it were, the uniform scale of 2 would replace the 3 and 4 checked
    // below.
    box->get_transform()->set_localScale(Vector3{2.0f, 3.0f, 4.0f});
    world.Frame();
    EXPECT_EQ(EditorWorld::Text(live->scaleField), "2");
    EXPECT_EQ(box->get_transform()->get_localScale().y, 3.0f) << "showing the scale changes nothing";
    EXPECT_EQ(box->get_transform()->get_localScale().z, 4.0f);
    // With the focus on the field, a changed text counts as typed. Each set_text then scales at
    // once, with no frame and no end of edit in between.
    EditorWorld::Focus(live->scaleField, true);
    live->scaleField->set_text(ambrel::NewString("1.5"));
    EXPECT_EQ(box->get_transform()->get_localScale().y, 1.5f) << "no end of the edit needed";
    live->scaleField->set_text(ambrel::NewString("2.5"));
    EXPECT_EQ(box->get_transform()->get_localScale().z, 2.5f);
    // The fixture cleared the history after selecting the box, so one recorded scale would show
    // here.
    EXPECT_FALSE(EditorHistory::CanUndo());
}
} // namespace
