// The scene side of the level editor with 2D physics and scripted touches:
// what the editor picks at a point, the selection panel and its apply button,
// and the pointer forwarder, which picks the editor object under a touch on
// the background and hands it the drag, and steps aside while something is
// selected.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/objects/GameObject.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/editor/EditorTools.h"
#include "managed/ui/EventDispatch.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace editortest
{
namespace VE = VeltoEngine;

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Notes the drags it is handed and the editor's apply message.
struct DragNotes : VE::MonoBehaviour
{
    void Note(const char* what)
    {
        Journal().push_back(ambrel::StringToUTF8(get_gameObject()->get_name()) + " " + what);
    }
    void HandleBeginDrag(VE::UI::PointerEventRecord*) { Note("begin"); }
    void HandleDrag(VE::UI::PointerEventRecord*) { Note("drag"); }
    void HandleEndDrag(VE::UI::PointerEventRecord*) { Note("end"); }
    void OnEditorApply() { Note("apply"); }
};
} // namespace editortest

AMBREL_MANAGED_NAME(editortest::DragNotes, "PlayTests", "DragNotes")

AMBREL_REGISTER(EditorToolsTestClasses)
{
    using namespace ambrel;
    using editortest::DragNotes;
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    DefineClass<DragNotes>("Assembly - PlayTests.dll", "PlayTests", "DragNotes")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IBeginDragTarget")
        .Implements("VeltoEngine.UI", "IDragTarget")
        .Implements("VeltoEngine.UI", "IEndDragTarget")
        .Method<&DragNotes::HandleBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&DragNotes::HandleDrag>("HandleDrag", kHandler)
        .Method<&DragNotes::HandleEndDrag>("HandleEndDrag", kHandler)
        .Method<&DragNotes::OnEditorApply>("OnEditorApply");
}

namespace
{
using namespace bodytest;
using namespace editortest;
using Game::EditorObject;
using Game::EditorSelection;
using Game::LevelEditor;

class EditorTools : public ::testing::Test
{
protected:
    BodyWorld world;

    void SetUp() override
    {
        Journal().clear();
        EditorSelection::selected = nullptr;
        Game::EditorSelectionPanel::Instance = nullptr;
    }
    void TearDown() override { EditorSelection::selected = nullptr; }

    LevelEditor* NewEditor() { return world.Add<LevelEditor>(world.NewGameObject("Editor")); }
    // An editor object with a box collider at (x, y, z).
    EditorObject* NewPiece(const char* name, float x, float y, float z = 0.0f)
    {
        VE::GameObject* go = world.NewWall(name, x, y, 1.0f, 1.0f);
        world.SetPosition(go, x, y, z);
        world.Add<DragNotes>(go);
        return world.Add<EditorObject>(go);
    }
};

TEST_F(EditorTools, PickFindsTheEditorObjectCoveringThePointOnly)
{
    LevelEditor* editor = NewEditor();
    EditorObject* piece = NewPiece("Piece", 2.0f, 1.0f);
    VE::GameObject* child = world.NewGameObject("Part", piece->get_gameObject());
    world.SetPosition(child, 5.0f, 1.0f);
    world.NewWall("Plain wall", -3.0f, 0.0f, 1.0f, 1.0f); // no editor object
    world.Frame();
    struct Case
    {
        float x, y;
        const char* expected;
    } cases[] = {{2.0f, 1.0f, "Piece"}, {2.4f, 1.4f, "Piece"}, {0.0f, 0.0f, "null"}, {-3.0f, 0.0f, "null"}};
    for (const Case& c : cases)
    {
        VE::GameObject* picked = editor->Pick(c.x, c.y, 0.0f);
        EXPECT_EQ(picked != nullptr ? ambrel::StringToUTF8(picked->get_name()) : "null", c.expected)
            << c.x << ", " << c.y;
    }
}

TEST_F(EditorTools, ThePanelHidesOnWakingAndItsApplyWorksOnTheSelectionThenHides)
{
    NewEditor();
    EditorObject* piece = NewPiece("Piece", 0.0f, 0.0f);
    VE::GameObject* panelObject = world.NewGameObject("Panel");
    auto* panel = world.Add<Game::EditorSelectionPanel>(panelObject);
    EXPECT_EQ(Game::EditorSelectionPanel::Instance, panel);
    EXPECT_FALSE(panelObject->get_activeSelf());
    Game::EditorSelectionPanel::Show();
    EXPECT_TRUE(panelObject->get_activeSelf());

    panel->OnApplyClicked(); // nothing selected: nothing to apply, still hides
    EXPECT_FALSE(panelObject->get_activeSelf());
    EXPECT_TRUE(Journal().empty());

    EditorSelection::selected = piece;
    Game::EditorSelectionPanel::Show();
    panel->OnApplyClicked();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Piece apply"}));
    EXPECT_FALSE(panelObject->get_activeSelf());
}

TEST_F(EditorTools, ATouchOnTheBackgroundPicksTheObjectUnderItAndHandsItTheDrag)
{
    TouchRig rig(world);
    NativeOf<Velto::GameObject>(rig.camera->get_gameObject()).SetTag(5); // MainCamera: the forwarder's ray
    NewEditor();
    // The background lies nearer the camera than the piece, so the touch
    // reaches the forwarder first.
    NewPiece("Piece", 1.0f, 1.0f, 1.0f);
    VE::GameObject* background = world.NewWall("Background", 0.0f, 0.0f, 20.0f, 20.0f);
    auto* forwarder = world.Add<Game::EditorPointerForwarder>(background);
    world.Frame();

    std::string drag = "0 down 1 " + TouchRig::Point(1.0f, 1.0f) + "\n";
    for (int i = 1; i <= 3; ++i)
        drag += std::to_string(i) + " move 1 " + TouchRig::Point(1.0f + 0.5f * i, 1.0f) + "\n";
    drag += "4 up 1\n";
    rig.Play(drag, 6);
    ASSERT_FALSE(Journal().empty());
    EXPECT_EQ(Journal().front(), "Piece begin");
    EXPECT_EQ(Journal().back(), "Piece end");
    EXPECT_GE(std::count(Journal().begin(), Journal().end(), "Piece drag"), 1);
    EXPECT_EQ(forwarder->pickedTarget, nullptr) << "cleared after the end of the drag";

    // A touch on empty background picks nothing and forwards nothing.
    Journal().clear();
    rig.Play("0 down 1 " + TouchRig::Point(-4.0f, -4.0f) + "\n1 move 1 " + TouchRig::Point(-3.0f, -4.0f) +
                 "\n2 move 1 " + TouchRig::Point(-2.0f, -4.0f) + "\n3 up 1\n",
             5);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(EditorTools, WhileSomethingIsSelectedTheForwarderStepsAside)
{
    LevelEditor* editor = NewEditor();
    EditorObject* piece = NewPiece("Piece", 1.0f, 1.0f, 1.0f);
    VE::GameObject* background = world.NewWall("Background", 0.0f, 0.0f, 20.0f, 20.0f);
    world.Add<Game::EditorPointerForwarder>(background);
    auto* collider = background->GetComponent<VE::Collider2D>();
    world.Frame();
    EXPECT_TRUE(collider->get_enabled());
    EditorSelection::selected = piece;
    EXPECT_TRUE(editor->HasSelection());
    world.Frame();
    EXPECT_FALSE(collider->get_enabled());
    VE::EngineObject::DestroyImmediate(piece->get_gameObject());
    EXPECT_FALSE(editor->HasSelection()) << "a destroyed selection is none";
    world.Frame();
    EXPECT_TRUE(collider->get_enabled());
}
} // namespace
