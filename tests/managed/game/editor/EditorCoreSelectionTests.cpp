// The editor's selection: select by name with its change event, gizmos and
// colliders of the selected and deselected object, the selected and
// deselected messages, undoable selects and clicks, and a selected object
// that goes away.
#include "managed/game/editor/EditorMessages.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/managed/game/editor/EditorTestWorld.h"

#include "Platform/ambrel/ClassBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace editortest
{
// One log shared by all probes, whichever object they sit on, so the order between messages and
// change events can be checked. It outlives a test, so SetUp empties it.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Notes the selection's changes and the selection messages on its object.
struct SelectionProbe : VeltoEngine::MonoBehaviour
{
    // Reached through the delegate made in SetUp, not through a message. Only the listener is
    // bound to it, so a probe on an object's child adds no "changed" lines.
    void OnChanged(Game::EditorObject* object)
    {
        Heard().push_back("changed " + (object != nullptr ? ambrel::StringToUTF8(object->get_gameObject()->get_name())
                                                          : std::string("null")));
    }
    // Called by message name on the selected object's side. The listener stands on an object that
    // is never selected, so it hears none of these.
    void OnEditorSelected() { Heard().push_back("selected " + ambrel::StringToUTF8(get_gameObject()->get_name())); }
    void OnEditorDeselected() { Heard().push_back("deselected " + ambrel::StringToUTF8(get_gameObject()->get_name())); }
};
} // namespace editortest

AMBREL_MANAGED_NAME(editortest::SelectionProbe, "EditorTests", "SelectionProbe")

AMBREL_REGISTER(EditorCoreSelectionTestClasses)
{
    using namespace ambrel;
    using editortest::SelectionProbe;
    // The probe's methods are registered under literal names. If a message were renamed, the probe
    // would silently hear nothing; these turn that into a compile error.
    static_assert(std::string_view(Game::kEditorSelectedMessage) == "OnEditorSelected");
    static_assert(std::string_view(Game::kEditorDeselectedMessage) == "OnEditorDeselected");
    DefineClass<SelectionProbe>(editorworld::kTestAssembly, "EditorTests", "SelectionProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&SelectionProbe::OnChanged>("OnChanged")
        .Method<&SelectionProbe::OnEditorSelected>("OnEditorSelected")
        .Method<&SelectionProbe::OnEditorDeselected>("OnEditorDeselected");
}

namespace
{
using namespace editorworld;
using namespace editortest;
using namespace Game;
using VE::Quaternion;

using Heard_t = std::vector<std::string>;

// Each test starts with a fresh level and one listener on the change event. Make then adds objects
// and wipes the traces of making them, so a test's log and history hold just its own steps.
class EditorCoreSelection : public ::testing::Test
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;
    SelectionProbe* listener = nullptr;
    EditorSelectionHandler* handler = nullptr;

    void SetUp() override
    {
        Heard().clear();
        world.AddStandardPrefabs();
        // A kind that may neither move nor rotate, for the case of a selection without a gizmo.
        world.AddEditorPrefab("Fixed", [](VE::GameObject* go) {
            auto* object = go->GetComponent<EditorObject>();
            object->canMove = false;
            object->canRotate = false;
        });
        level = world.NewLevel();
        listener = world.Add<SelectionProbe>(world.NewGameObject("Listener"));
        // The delegate is kept in a field because RemoveListener is given the same one later.
        // DeclaredMethod looks the method up by name and parameter count, so both have to match
        // the registration above.
        handler = static_cast<EditorSelectionHandler*>(
            ambrel::NewDelegate(ambrel::ClassOf<EditorSelectionHandler>(), listener,
                                ambrel::DeclaredMethod(ambrel::ClassOf<SelectionProbe>(), "OnChanged", 1)));
        EditorSelection::AddListener(handler);
    }

    // An object of that kind, named, with a probe on a child ("<name>'s child"); nothing selected.
    EditorObject* Make(const char* kind, const char* name)
    {
        level->CreateObject(FindEditorPrefab(Str(kind))->get_gameObject(), {0, 0, 0}, Quaternion::get_identity());
        // CreateObject leaves the new object selected, which is how it is picked up here.
        EditorObject* object = EditorSelection::selected;
        object->get_gameObject()->set_name(Str(name));
        // The probe sits on a child, so a heard message also shows that it reached below the
        // selected object.
        world.Add<SelectionProbe>(world.NewGameObject((std::string(name) + "'s child").c_str(), object->get_gameObject()));
        // The order matters: deselecting raises events of its own, so the log is emptied after it,
        // and clearing the history drops the entry of the creation.
        EditorSelection::Select(nullptr, false);
        EditorHistory::Clear();
        Heard().clear();
        return object;
    }

    static bool ColliderOn(EditorObject* object) { return object->GetComponent<VE::Collider2D>()->get_enabled(); }
    static bool HasGizmo(EditorObject* object) { return VE::EngineObject::op_Implicit(object->gizmo); }
};

TEST_F(EditorCoreSelection, SelectingByNameMovesGizmoColliderAndMessagesAndRaisesTheEventOnce)
{
    EditorObject* a = Make("Box", "A");
    EditorObject* b = Make("Box", "B");
    EditorSelection::SelectByName(Str("A"));
    EXPECT_EQ(EditorSelection::selected, a);
    EXPECT_FALSE(ColliderOn(a)) << "clicks go to the gizmo's handles";
    ASSERT_TRUE(HasGizmo(a));
    // The gizmo hangs below the object, so it follows the object's transform.
    EXPECT_EQ(a->gizmo->get_transform()->get_parent(), a->get_transform());

    EditorSelection::SelectByName(Str("A")); // the same again: nothing
    EditorSelection::SelectByName(Str("B"));
    EXPECT_TRUE(ColliderOn(a));
    EXPECT_FALSE(HasGizmo(a));
    EXPECT_TRUE(HasGizmo(b));
    EditorSelection::SelectByName(nullptr);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
    EXPECT_TRUE(ColliderOn(b));
    // Four calls, seven entries: selecting A a second time adds none. On a change the old object
    // is told first, then the new one, and the event comes last.
    EXPECT_EQ(Heard(), (Heard_t{"selected A's child", "changed A", "deselected A's child", "selected B's child",
                                "changed B", "deselected B's child", "changed null"}));

    // A listener removed hears nothing more.
    EditorSelection::RemoveListener(handler);
    EditorSelection::SelectByName(Str("A"));
    // The event follows the message, so with the handler still attached the last entry would be
    // "changed A".
    EXPECT_EQ(Heard().back(), "selected A's child");
}

TEST_F(EditorCoreSelection, ANameOfNoObjectRaisesAndKeepsTheSelection)
{
    EditorObject* a = Make("Box", "A");
    EditorSelection::SelectByName(Str("A"));
    Heard().clear();
    // The name has to be looked up before the old selection is let go: the log stays empty,
    // without even a "deselected" for A.
    EXPECT_ANY_THROW(EditorSelection::SelectByName(Str("Nobody")));
    EXPECT_EQ(EditorSelection::selected, a);
    EXPECT_TRUE(HasGizmo(a));
    EXPECT_TRUE(Heard().empty());
}

TEST_F(EditorCoreSelection, AnObjectThatMayNeitherMoveNorRotateGetsNoGizmoAndItsColliderComesBack)
{
    EditorObject* fixed = Make("Fixed", "F");
    EditorSelection::Select(fixed, false);
    EXPECT_FALSE(HasGizmo(fixed));
    // The collider goes off although no gizmo takes its place, so switching it back on must not
    // depend on there having been a gizmo.
    EXPECT_FALSE(ColliderOn(fixed));
    EditorSelection::Select(nullptr, false);
    EXPECT_TRUE(ColliderOn(fixed));
}

TEST_F(EditorCoreSelection, ClicksAreUndoableSelectsAndUndoBringsBackTheFormerSelection)
{
    EditorObject* a = Make("Box", "A");
    EditorObject* b = Make("Box", "B");
    // Two clicks make two history entries. Undoing the second selects A again, not nothing.
    a->OnClicked();
    b->OnClicked();
    EditorHistory::Undo();
    world.Frame(); // the deselected gizmo goes at the end of the frame
    EXPECT_EQ(EditorSelection::selected, a);
    EXPECT_TRUE(HasGizmo(a));
    EXPECT_FALSE(HasGizmo(b));
    EXPECT_TRUE(ColliderOn(b));
    // Counting the gizmos below each object catches one left over from the first selection, which
    // the gizmo field alone would not show.
    EXPECT_EQ(a->get_transform()->GetComponentsInChildren<GizmoRoot>()->length, 1u);
    EXPECT_EQ(b->get_transform()->GetComponentsInChildren<GizmoRoot>()->length, 0u);
    EditorHistory::Redo();
    EXPECT_EQ(EditorSelection::selected, b);

    // Selecting nothing with nothing selected is a step that changes nothing.
    EditorSelection::Select(nullptr, false);
    // The plain deselect before this did raise an event, so the log is emptied again. After this,
    // neither the recorded select nor its undo and redo may add an entry.
    Heard().clear();
    EditorSelection::Select(nullptr, true);
    EXPECT_TRUE(EditorHistory::CanUndo());
    EditorHistory::Undo();
    EditorHistory::Redo();
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(EditorCoreSelection, TheSelectedObjectGoingAwayClearsTheSelectionWithARecordedStep)
{
    EditorObject* a = Make("Box", "A");
    Make("Box", "B");
    EditorSelection::Select(a, true);
    EditorSelection::SelectByName(Str("B"));
    EditorSelection::SelectByName(Str("A"));
    // This action is recorded and undone just to put something on the redo stack; otherwise its
    // emptying below could not be seen.
    EditorHistory::Record(VE::New<CallbackAction>(), true);
    EditorHistory::Undo();
    ASSERT_TRUE(EditorHistory::CanRedo());

    // Nobody calls Select here: switching the object off has to clear the selection by itself.
    a->get_gameObject()->SetActive(false);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
    EXPECT_FALSE(EditorHistory::CanRedo()) << "the recorded deselection empties the redo stack";
    EXPECT_TRUE(ColliderOn(a));
    // Its undo would select an object that is no longer active: it fails and stays.
    EXPECT_ANY_THROW(EditorHistory::Undo());
    // The failed undo must not use up its entry or leave a half-made selection behind.
    EXPECT_TRUE(EditorHistory::CanUndo());
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
}
} // namespace
