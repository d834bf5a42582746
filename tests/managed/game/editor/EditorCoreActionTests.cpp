// The editor's undo actions on a level: creation, deletion and duplication
// with undo and redo, member changes and transforms, Done and Undone after
// the work, and an action whose undo or redo fails staying in the history.
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/editor/EditorTestWorld.h"

#include "Platform/ambrel/ClassBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace editortest
{
// The list is a function-local static, so it is built on the first call and then outlives the
// fixture. A test sees notes left by an earlier one unless they are cleared first.
std::vector<std::string>& Notes()
{
    static std::vector<std::string> notes;
    return notes;
}

// Notes the x of a transform when an action it listens to is done or undone.
struct ActionProbe : ambrel::Object
{
    // Has to be set before an action with this probe as listener runs, because Note reads through
    // it without a check.
    VeltoEngine::Transform* watched;

    // Reads the position at the moment of the call, so the text shows whether the event came
    // before or after the move. std::to_string writes six decimals: x = 3 gives "done 3.000000".
    void Note(const char* what)
    {
        Notes().push_back(std::string(what) + " " + std::to_string(watched->get_position().x));
    }
    // The handlers ignore the action they are given, but the parameter has to stay: the test looks
    // them up as methods with one parameter.
    void OnDone(Game::EditorAction*) { Note("done"); }
    void OnUndone(Game::EditorAction*) { Note("undone"); }
};
} // namespace editortest

AMBREL_MANAGED_NAME(editortest::ActionProbe, "EditorTests", "ActionProbe")

AMBREL_REGISTER(EditorCoreActionTestClasses)
{
    using namespace ambrel;
    using editortest::ActionProbe;
    // The method names given here are the strings that the handler lambda of the Done and Undone
    // test looks up, so a renamed handler has to change in both places.
    DefineClass<ActionProbe>(editorworld::kTestAssembly, "EditorTests", "ActionProbe")
        .Field("watched", &ActionProbe::watched)
        .Method<&ActionProbe::OnDone>("OnDone")
        .Method<&ActionProbe::OnUndone>("OnUndone");
}

namespace
{
using namespace editorworld;
using namespace editortest;
using namespace Game;
using VE::Quaternion;
using VE::Vector3;

// The result's class is exactly System.Int32. The member tests rely on that to offer a plain
// integer to an int field, to an enumeration field and to a string field.
ambrel::Object* BoxInt(int32_t value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &value);
}

// The test framework builds a new fixture for each test, so world, level and prefabs are not
// shared between tests; the notes are.
class EditorCoreActions : public ::testing::Test
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;

    void SetUp() override
    {
        Notes().clear();
        world.AddStandardPrefabs();
        level = world.NewLevel();
    }

    // The new object is not returned by CreateObject but read from the selection, so this helper
    // depends on a creation selecting what it made. The kind has to be one of the registered
    // prefabs.
    VE::GameObject* Create(const char* kind, Vector3 position = {0, 0, 0})
    {
        level->CreateObject(FindEditorPrefab(Str(kind))->get_gameObject(), position, Quaternion::get_identity());
        return EditorSelection::selected->get_gameObject();
    }

    // Turns the object's whole data into one text, name included, so two states can be compared
    // with a single equality.
    std::string DataText(VE::GameObject* go) { return Utf8(Json::Serialize(go->GetComponent<EditorObject>()->ToData())); }

    // Fits actions that are built without arguments. TransformAction takes its mode on
    // construction and is made with VE::New directly.
    template <typename Action>
    Action* NewAction()
    {
        return VE::New<Action>();
    }
};

TEST_F(EditorCoreActions, ACreatedObjectIsNamedFreshlySelectedAndComesBackUnderItsNameOnRedo)
{
    VE::GameObject* box = Create("Box", {1, 2, 0});
    const std::string name = Utf8(box->get_name());
    // 32 digits and 4 dashes make 36 characters, the usual text form of a GUID, whose first dash
    // stands at index 8.
    EXPECT_EQ(name.size(), 36u) << name;
    EXPECT_EQ(name[8], '-');
    EXPECT_EQ(box->get_transform()->get_parent(), level->container->get_transform());
    EXPECT_EQ(EditorSelection::GetLiveSelection(), box->GetComponent<EditorObject>());

    EditorHistory::Undo();
    // No frame runs between the undo and this lookup, so an object that was merely waiting to be
    // destroyed at the end of the frame would still be found.
    EXPECT_EQ(world.Find(name.c_str()), nullptr) << "gone at once";
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
    EXPECT_FALSE(EditorHistory::CanUndo()) << "the deselection of the undo is no step of its own";

    EditorHistory::Redo();
    // The object is looked up again by name, because the redo builds a new one and the old pointer
    // belongs to the object that the undo removed.
    VE::GameObject* again = world.Find(name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_transform()->get_position(), (Vector3{1, 2, 0}));
    EXPECT_EQ(EditorSelection::GetLiveSelection(), again->GetComponent<EditorObject>());
}

TEST_F(EditorCoreActions, ADeletedObjectIsRebuiltFromItsKindWithPlacementScaleAndPiece)
{
    VE::GameObject* piece = Create("Piece", {-2, 1, 0});
    auto* levelPiece = piece->GetComponentInChildren<LevelPiece>();
    levelPiece->RestoreData(PieceData::AsMap(Json::Deserialize(Str(
        R"({"x":0,"y":0,"z":0,"points":[{"x":0,"y":0,"z":0,"inX":0,"inY":0,"inZ":0,"outX":1,"outY":0,"outZ":0},)"
        R"({"x":2,"y":1,"z":0,"inX":0,"inY":0,"inZ":0,"outX":0,"outY":1,"outZ":0}]})"))));
    // The piece rebuilds its points over a frame. Without this wait the text taken below could
    // miss the restored shape.
    world.Frames(2);
    // Rotation and scale are set on the transform directly, outside the history. The deletion
    // therefore has to read them from the object itself at the moment it deletes, or the undo
    // could not bring them back.
    piece->get_transform()->set_rotation(Quaternion::Euler(0, 0, 45));
    piece->get_transform()->set_localScale({3, 3, 3});
    const std::string before = DataText(piece);
    const std::string name = Utf8(piece->get_name());

    level->DeleteObject(piece);
    EXPECT_EQ(world.Find(name.c_str()), nullptr);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);

    EditorHistory::Undo();
    // The rebuilt piece needs the same wait before its data is compared with the text taken
    // earlier.
    world.Frames(2);
    VE::GameObject* rebuilt = world.Find(name.c_str());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(DataText(rebuilt), before);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), rebuilt->GetComponent<EditorObject>());
    // The redo has to delete the rebuilt object, which is not the one first deleted. This works
    // because the deletion refers to its object by name.
    EditorHistory::Redo();
    EXPECT_EQ(world.Find(name.c_str()), nullptr);
}

TEST_F(EditorCoreActions, ADuplicateKeepsItsFreshNameAcrossUndoAndRedoAlsoWhenItWasSelected)
{
    VE::GameObject* source = Create("Counted", {1, 1, 0});
    auto* action = NewAction<CreateFromDataAction>();
    // Writing the data to text and reading it back gives the action a map of its own. The action
    // puts the fresh name into that map, as checked below.
    action->data = PieceData::AsMap(Json::Deserialize(Json::Serialize(source->GetComponent<EditorObject>()->ToData())));
    action->parent = level->container->get_transform();
    // With true as second argument, Record also carries the action out, which is why created and
    // createdName can be read right after it.
    EditorHistory::Record(action, true);
    ASSERT_TRUE(action->created);
    const std::string name = Utf8(action->createdName);
    EXPECT_NE(name, Utf8(source->get_name()));
    EXPECT_EQ(Utf8(static_cast<ambrel::String*>(Json::Member(action->data, "name"))), name)
        << "the stored data carries the fresh name";
    VE::GameObject* copy = world.Find(name.c_str());
    ASSERT_NE(copy, nullptr);
    // The copy lies exactly on its source, since the position comes unchanged from the data.
    EXPECT_EQ(copy->get_transform()->get_position(), (Vector3{1, 1, 0}));

    // The copy selected when its creation is undone: the undo deselects it as
    // its own part, so the copy can still be made again.
    EditorSelection::Select(copy->GetComponent<EditorObject>(), false);
    EditorHistory::Undo();
    EXPECT_EQ(world.Find(name.c_str()), nullptr);
    EXPECT_EQ(EditorSelection::GetLiveSelection(), nullptr);
    ASSERT_TRUE(EditorHistory::CanRedo());
    EditorHistory::Redo();
    EXPECT_NE(world.Find(name.c_str()), nullptr) << "re-created under the name of its first creation";
    // The second round makes the undo find and remove the object built by the redo instead of the
    // first copy, and the name must hold once more.
    EditorHistory::Undo();
    EditorHistory::Redo();
    EXPECT_NE(world.Find(name.c_str()), nullptr);
}

// A piece rebuilds its points over a frame: a copy made again on redo has
// the shape of its source, not the empty shape of the moment it was made.
TEST_F(EditorCoreActions, ARedoneDuplicateOfAPieceHasTheSourcesShape)
{
    VE::GameObject* source = Create("Piece", {1, 1, 0});
    source->GetComponentInChildren<LevelPiece>()->RestoreData(PieceData::AsMap(Json::Deserialize(Str(
        R"({"x":0,"y":0,"z":0,"points":[{"x":0,"y":0,"z":0,"inX":0,"inY":0,"inZ":0,"outX":1,"outY":0,"outZ":0},)"
        R"({"x":2,"y":1,"z":0,"inX":0,"inY":0,"inZ":0,"outX":0,"outY":1,"outZ":0}]})"))));
    world.Frames(2);
    auto* action = NewAction<CreateFromDataAction>();
    action->data = PieceData::AsMap(Json::Deserialize(Json::Serialize(source->GetComponent<EditorObject>()->ToData())));
    action->parent = level->container->get_transform();
    EditorHistory::Record(action, true);
    // The undo follows with no frame in between, so the copy goes before its points are rebuilt.
    // An action that took its data from the copy at this moment would store an empty shape and
    // repeat it on redo.
    EditorHistory::Undo();
    EditorHistory::Redo();
    world.Frames(2);
    VE::GameObject* copy = world.Find(Utf8(action->createdName).c_str());
    ASSERT_NE(copy, nullptr);
    // Compares the data of the piece alone, since the data of the whole objects differs at least
    // in the name.
    auto pieceText = [](VE::GameObject* go) {
        return Utf8(Json::Serialize(go->GetComponentInChildren<LevelPiece>()->ToData()));
    };
    EXPECT_EQ(pieceText(copy), pieceText(source));
}

TEST_F(EditorCoreActions, AMemberChangeAssignsTheFieldOfItsNameAndRefusesOtherTypes)
{
    const struct
    {
        const char* member;
        ambrel::Object* oldValue;
        ambrel::Object* newValue;
    } cases[] = {
        {"levelName", Str("Old"), Str("New")},
        {"throwsLeft", BoxInt(2),
         BoxInt(8)},
    };
    // Both actions are built by hand, so their old values need not match the level. A new level
    // has 3 throws while the action says 2, and the undo below gives 2: it writes the stored
    // value, not one read from the field.
    for (const auto& c : cases)
    {
        auto* action = NewAction<MemberChangeAction>();
        action->oldValue = c.oldValue;
        action->newValue = c.newValue;
        action->memberName = Str(c.member);
        action->target = level;
        EditorHistory::Record(action, true);
    }
    EXPECT_EQ(Utf8(level->levelName), "New");
    EXPECT_EQ(level->throwsLeft, 8);
    EditorHistory::Undo();
    EditorHistory::Undo();
    EXPECT_EQ(Utf8(level->levelName), "Old");
    EXPECT_EQ(level->throwsLeft, 2);

    // The mode takes its own enumeration and its underlying integer.
    int32_t one = 1;
    // Assign is called without an action, so this part leaves the history alone. The first value
    // is boxed as LevelMode itself, the next one as a plain Int32.
    MemberChangeAction::Assign(level, Str("mode"), ambrel::Box(ambrel::ClassOf<LevelMode>(), &one));
    EXPECT_EQ(static_cast<int32_t>(level->mode), 1);
    int32_t zero = 0;
    MemberChangeAction::Assign(level, Str("mode"), BoxInt(zero));
    EXPECT_EQ(level->mode, LevelMode::Default);

    // A value of another type or a member the class lacks: nothing recorded.
    EditorHistory::Clear();
    // Text for a float field, an integer for a string field, and a name that matches no field. The
    // history was cleared before, so CanUndo below answers for these actions alone.
    const struct
    {
        const char* member;
        ambrel::Object* value;
    } refused[] = {{"gravityScale", Str("fast")}, {"levelName", BoxInt(one)}, {"noSuchField", Str("x")}};
    for (const auto& r : refused)
    {
        auto* action = NewAction<MemberChangeAction>();
        action->newValue = r.value;
        action->memberName = Str(r.member);
        action->target = level;
        // Record carries the action out, so the refusal reaches the caller as an exception, and
        // the checks after the loop show that the step was not kept.
        EXPECT_ANY_THROW(EditorHistory::Record(action, true)) << r.member;
    }
    EXPECT_FALSE(EditorHistory::CanUndo());
    EXPECT_EQ(level->gravityScale, 0.1f);
    EXPECT_EQ(Utf8(level->levelName), "Old");
}

TEST_F(EditorCoreActions, ATransformActionChangesOnlyWhatItsModeNames)
{
    VE::GameObject* box = Create("Box", {1, 1, 0});
    VE::Transform* t = box->get_transform();
    const Quaternion turned = Quaternion::Euler(0, 0, 90);
    // The numbers stand for position (0), rotation (1) and scale (2), as the checks below pair
    // them.
    for (int mode = 0; mode < 3; ++mode)
    {
        // The undo at the end of a round leaves the old values in place, for example (-7, -7, 0)
        // after mode 0, so each round starts from a known state.
        t->set_position({1, 1, 0});
        t->set_rotation(Quaternion::get_identity());
        t->set_localScale({1, 1, 1});
        auto* action = VE::New<TransformAction>(static_cast<TransformActionMode>(mode));
        action->objectName = box->get_name();
        action->newPosition = {5, 6, 0};
        // The old values differ from the values the box really has. In mode 0 the position goes
        // from (1, 1, 0) to (5, 6, 0) and then to (-7, -7, 0), which shows that undo writes what
        // the action holds.
        action->oldPosition = {-7, -7, 0};
        action->newRotation = turned;
        action->oldRotation = Quaternion::Euler(0, 0, -45);
        action->newScale = {2, 2, 2};
        action->oldScale = {4, 4, 4};
        EditorHistory::Record(action, true);
        // Comparing the equality with the mode checks both directions: the value must change in
        // its own mode and must not change in the other two.
        EXPECT_EQ(t->get_position() == (Vector3{5, 6, 0}), mode == 0) << "mode " << mode;
        EXPECT_EQ(t->get_rotation() == turned, mode == 1) << "mode " << mode;
        EXPECT_EQ(t->get_localScale() == (Vector3{2, 2, 2}), mode == 2) << "mode " << mode;
        EditorHistory::Undo();
        EXPECT_EQ(t->get_position() == (Vector3{-7, -7, 0}), mode == 0) << "mode " << mode;
        EXPECT_EQ(t->get_rotation() == Quaternion::Euler(0, 0, -45), mode == 1) << "mode " << mode;
        EXPECT_EQ(t->get_localScale() == (Vector3{4, 4, 4}), mode == 2) << "mode " << mode;
    }
}

TEST_F(EditorCoreActions, DoneAndUndoneFollowTheWorkAndARemovedListenerHearsNothing)
{
    VE::GameObject* box = Create("Box");
    auto* probe = VE::New<ActionProbe>();
    probe->watched = box->get_transform();
    // Binds the named one-parameter method of the probe to a new delegate on each call. To remove
    // a listener that was added, the test therefore keeps the delegate in a variable.
    auto handler = [probe](const char* method) {
        return static_cast<EditorActionHandler*>(ambrel::NewDelegate(
            ambrel::ClassOf<EditorActionHandler>(), probe, ambrel::DeclaredMethod(ambrel::ClassOf<ActionProbe>(), method, 1)));
    };
    auto* move = VE::New<TransformAction>(TransformActionMode::Position);
    move->objectName = box->get_name();
    move->newPosition = {3, 0, 0};
    move->oldPosition = {0, 0, 0};
    move->add_Done(handler("OnDone"));
    move->add_Undone(handler("OnUndone"));
    EditorHistory::Record(move, true);
    EditorHistory::Undo();
    EditorHistory::Redo();
    // The box starts at x = 0, so a Done raised before the move would have noted 0 first. The
    // third entry shows that a redo raises Done again.
    EXPECT_EQ(Notes(), (std::vector<std::string>{"done 3.000000", "undone 0.000000", "done 3.000000"}));

    auto* callback = VE::New<CallbackAction>();
    EditorActionHandler* done = handler("OnDone");
    callback->add_Done(done);
    callback->remove_Done(done);
    callback->remove_Undone(handler("OnUndone")); // never added: nothing changes
    // Drops the three notes of the move above, so that an empty list at the end speaks for the
    // callback action alone.
    Notes().clear();
    EditorHistory::Record(callback, true);
    EditorHistory::Undo();
    EXPECT_TRUE(Notes().empty());
}

// Actions name their objects; one removed outside the history makes the
// action fail, and the failed step stays where it was.
TEST_F(EditorCoreActions, AnActionWhoseObjectOrPrefabIsGoneFailsAndStaysInTheHistory)
{
    VE::GameObject* box = Create("Box");
    auto* move = VE::New<TransformAction>(TransformActionMode::Position);
    move->objectName = box->get_name();
    move->newPosition = {2, 0, 0};
    EditorHistory::Record(move, true);
    // Deselects without recording, so the move stays the newest step and is the one the undo below
    // tries.
    EditorSelection::Select(nullptr, false);
    VE::EngineObject::DestroyImmediate(box);
    EXPECT_ANY_THROW(EditorHistory::Undo());
    EXPECT_TRUE(EditorHistory::CanUndo());
    // The creation of the box is also in the history, so CanUndo would hold even without the move.
    // An empty redo side shows that the failed step was not passed over to it.
    EXPECT_FALSE(EditorHistory::CanRedo());
    EditorHistory::Clear();

    // A deletion whose kind has lost its prefab cannot be undone, and stays.
    VE::GameObject* other = Create("Box");
    // The action is filled by hand because the level's own DeleteObject refuses a kind without a
    // prefab before it records anything.
    auto* remove = NewAction<DeleteObjectAction>();
    remove->objectName = other->get_name();
    remove->kindName = Str("Vanished");
    remove->rotation = Quaternion::get_identity();
    remove->localScale = {1, 1, 1};
    remove->parent = level->container->get_transform();
    EditorHistory::Record(remove, true);
    // Counted after the deletion has run, so an undo that built an object before failing would
    // raise the number.
    const int before = world.EditorObjectCount();
    EXPECT_ANY_THROW(EditorHistory::Undo());
    EXPECT_EQ(world.EditorObjectCount(), before) << "nothing is created";
    EXPECT_TRUE(EditorHistory::CanUndo());

    // A selection step whose object went away: its redo fails and stays.
    EditorHistory::Clear();
    VE::GameObject* third = Create("Box");
    EditorSelection::Select(nullptr, true);
    EditorSelection::Select(third->GetComponent<EditorObject>(), true);
    // Takes back the selection of the third box, which leaves nothing selected and that selection
    // step waiting to be redone.
    EditorHistory::Undo();
    third->SetActive(false); // not recorded: nothing is selected
    EXPECT_ANY_THROW(EditorHistory::Redo());
    EXPECT_TRUE(EditorHistory::CanRedo());
}
} // namespace
