// The edited level and its file: a reset level's text, save -> load -> save
// with every kind of component data, the names a load keeps, texts that are
// refused whole (the level stays as it was), the old level gone before the
// new one's names are looked up, the undoable setters and deletion of an
// object whose kind has no prefab.
#include "Runtime/objects/GameObject.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/editor/EditorTestWorld.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace editorworld;
using namespace Game;
using VE::Quaternion;
using VE::Vector3;
namespace Keys = Game::LevelFile;

// Replaces the first occurrence only. A pattern that is not found fails the test, since otherwise
// a case meant to be broken would quietly go on with the unbroken text.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class EditorCoreLevel : public ::testing::Test
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;

    void SetUp() override
    {
        world.AddStandardPrefabs();
        level = world.NewLevel();
    }

    // Looks the prefab up by kind and then reads the new object from the selection, which
    // CreateObject sets. The kind has to be a registered one.
    VE::GameObject* Create(const char* kind, Vector3 position = {0, 0, 0})
    {
        EditorObject* prefab = FindEditorPrefab(Str(kind));
        EXPECT_NE(prefab, nullptr) << kind;
        level->CreateObject(prefab->get_gameObject(), position, Quaternion::get_identity());
        return EditorSelection::selected->get_gameObject();
    }

    // Saves the level and parses the text again, so the checks see what a file would hold and not
    // the fields in memory. It runs anew on each call and thus follows later changes.
    ambrel::Object* Header() { return Json::Deserialize(level->ToText()); }
    float HeaderFloat(const char* key) { return PieceData::ToSingle(Json::Member(Header(), key)); }

    // A piece of three points, restored and rebuilt.
    void ShapePiece(VE::GameObject* holder)
    {
        LevelPiece* piece = holder->GetComponentInChildren<LevelPiece>();
        // A failing ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_NE(piece, nullptr);
        const std::string text =
            R"({"x":0.5,"y":-1,"z":0,"mode":0,"points":[)"
            R"({"x":0,"y":0,"z":0,"inX":-1,"inY":0,"inZ":0,"outX":1,"outY":0,"outZ":0},)"
            R"({"x":3,"y":0,"z":0,"inX":0,"inY":-1,"inZ":0,"outX":0,"outY":1,"outZ":0},)"
            R"({"x":1.5,"y":2.25,"z":0,"inX":1,"inY":0.5,"inZ":0,"outX":-1,"outY":-0.5,"outZ":0}]})";
        piece->RestoreData(PieceData::AsMap(Json::Deserialize(Str(text.c_str()))));
        // The points are rebuilt over a frame, so a save made without this wait could miss the
        // restored shape.
        world.Frames(2);
    }
};

TEST_F(EditorCoreLevel, AResetLevelSavesTheDefaultsAndItsMarkerAndResetKeepsTheNumbers)
{
    ambrel::Object* header = Header();
    EXPECT_EQ(Utf8(static_cast<ambrel::String*>(Json::Member(header, Keys::kName))), Keys::kDefaultLevelName);
    EXPECT_EQ(Json::ToInt32(Json::Member(header, Keys::kThrows)), 3);
    // The numbers are compared exactly, so writing to text and reading back has to give the same
    // float, also for values such as 0.1 that have no exact binary form.
    const struct
    {
        const char* key;
        float value;
    } numbers[] = {{Keys::kGravity, 0.1f},       {Keys::kThrowForce, 5.0f},     {Keys::kFirstBounciness, 0.5f},
                   {Keys::kFirstFriction, 0.4f}, {Keys::kSecondFriction, 0.1f}, {Keys::kSecondBounciness, 0.1f},
                   {Keys::kMarkerScale, 1.0f}};
    for (const auto& n : numbers)
        EXPECT_EQ(HeaderFloat(n.key), n.value) << n.key;
    auto* objects = PieceData::AsList(Json::Member(header, Keys::kObjects));
    // A reset level saves one entry, the marker, although the marker has no prefab-made object
    // beside it.
    ASSERT_EQ(objects->size, 1);
    EXPECT_EQ(Utf8(static_cast<ambrel::String*>(Json::Member(ambrel::ListGet(objects, 0), Keys::kKind))),
              Keys::kMarkerKind);

    // A new level starts over with its name and throws; the physics numbers
    // and the mode stay as the author tuned them.
    level->levelName = Str("Old");
    level->throwsLeft = 9;
    // The values set here all differ from the defaults checked above, so a number that Reset put
    // back would show up.
    level->gravityScale = 2.0f;
    level->throwForce = 7.5f;
    level->firstBounciness = 0.25f;
    level->firstFriction = 0.0f;
    level->secondFriction = 0.75f;
    level->secondBounciness = 0.9f;
    level->mode = static_cast<LevelMode>(1);
    level->Reset();
    EXPECT_EQ(Utf8(level->levelName), Keys::kDefaultLevelName);
    EXPECT_EQ(level->throwsLeft, 3);
    EXPECT_EQ(level->gravityScale, 2.0f);
    EXPECT_EQ(level->throwForce, 7.5f);
    EXPECT_EQ(level->firstBounciness, 0.25f);
    EXPECT_EQ(level->firstFriction, 0.0f);
    EXPECT_EQ(level->secondFriction, 0.75f);
    EXPECT_EQ(level->secondBounciness, 0.9f);
    EXPECT_EQ(level->mode, static_cast<LevelMode>(1));

    // The marker entry of a saved level makes no object: the marker is rebuilt.
    ambrel::String* text = level->ToText();
    ASSERT_TRUE(level->LoadFromText(text));
    // The text holds a marker entry and the load builds a marker of its own. If the entry made an
    // object too, the count would be 2.
    EXPECT_EQ(world.EditorObjectCount(), 1);
}

TEST_F(EditorCoreLevel, SaveLoadSaveGivesTheSameTextWithEveryComponentsDataAndTheSameNames)
{
    VE::GameObject* box = Create("Box", {1.25f, -2.5f, 0});
    box->get_transform()->set_rotation(Quaternion::Euler(0, 0, 30));
    box->get_transform()->set_localScale({2, 2, 2});
    // The kinds created from here on carry different component data: a count, an angle with size
    // and colour, a tint, and a piece with points. Values other than simple defaults make a lost
    // member visible in the text.
    Create("Counted", {-1, 1, 0})->GetComponent<CountedObjects>()->count = 4;
    auto* shaded = Create("Shaded", {0, 3, 0})->GetComponent<ShadedAngle>();
    shaded->angle = 135.0f;
    shaded->size = 2.5f;
    shaded->color = VE::Color{0.25f, 0.5f, 0.75f, 1.0f};
    auto* tint = Create("Tinted", {2, 2, 0})->GetComponent<TintColor>();
    tint->color = VE::Color{0.1f, 0.2f, 0.3f, 0.4f};
    VE::GameObject* piece = Create("Piece", {-3, -3, 0});
    ShapePiece(piece);
    level->levelName = Str("Hills");
    level->throwsLeft = 7;
    level->gravityScale = 0.3f;
    level->secondFriction = 1.0f; // written without a '.' and read back as an integer
    // The marker is moved through its transform. The save has to read it from there, and the load
    // has to put the new marker at the same place.
    level->marker->set_position({2, -4, 0});
    level->marker->set_localScale({1.5f, 1.5f, 1.5f});
    const std::string boxName = Utf8(box->get_name());

    // Taken after the piece has had its frames, so this text holds the full shape and can serve as
    // the standard for the second save.
    ambrel::String* saved = level->ToText();
    ASSERT_TRUE(level->LoadFromText(saved));
    // The loaded piece also rebuilds over a frame. Saving at once could give a text without its
    // points.
    world.Frames(2);
    // Equal texts mean equal order as well as equal values: the objects have to come out in the
    // order they went in.
    EXPECT_EQ(Utf8(level->ToText()), Utf8(saved));
    EXPECT_FALSE(EditorHistory::CanUndo()) << "a load leaves nothing to undo";
    VE::GameObject* loadedBox = world.Find(boxName.c_str());
    ASSERT_NE(loadedBox, nullptr) << "a load keeps the names of the file";
    // Compares addresses only. The load replaced the old box, so the object of that name has to be
    // a new one.
    EXPECT_NE(loadedBox, box);
    EXPECT_EQ(level->marker->get_position(), (Vector3{2, -4, 0}));
    EXPECT_EQ(level->throwsLeft, 7);
    EXPECT_EQ(level->secondFriction, 1.0f);
    EXPECT_EQ(loadedBox->get_transform()->get_parent(), level->container->get_transform());
}

TEST_F(EditorCoreLevel, AnEntryWithoutScaleLoadsAtUnitScaleAndAnUnknownKindIsPassedOver)
{
    // Entry "a" leaves out the scale and has an empty components map; entry "b" leaves out
    // components altogether. A kind nobody registered does not refuse the file: the load succeeds
    // and merely makes no object for it.
    const std::string text = R"({"name":"L","throws":2,"gravityScale":0.1,"throwForce":5,"firstBounciness":0.5,)"
                             R"("firstFriction":0.4,"secondFriction":0.1,"secondBounciness":0.4,"mode":0,)"
                             R"("markerX":0,"markerY":0,"markerScale":1,"objects":[)"
                             R"({"name":"a","kind":"Box","position":[1,2,0],"rotation":[0,0,0,1],"components":{}},)"
                             R"({"name":"b","kind":"Unknown","position":[0,0,0],"rotation":[0,0,0,1]}]})";
    ASSERT_TRUE(level->LoadFromText(Str(text.c_str())));
    VE::GameObject* a = world.Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_transform()->get_localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(a->get_transform()->get_position(), (Vector3{1, 2, 0}));
    EXPECT_EQ(world.Find("b"), nullptr);
    // A new level has 3 throws, so the 2 shows that the header was taken over although one entry
    // was skipped.
    EXPECT_EQ(level->throwsLeft, 2);
}

// Level files come from any folder: a text that would stop a load midway is
// refused before the level changes.
TEST_F(EditorCoreLevel, AnInvalidTextChangesNothingAndLogsTheReason)
{
    Create("Box", {1, 1, 0});
    level->levelName = Str("Kept");
    // The state with one box. A second box is created after it as a recorded step, and undoing
    // that step at the end has to lead back to exactly this text.
    const std::string before = Utf8(level->ToText());
    VE::GameObject* container = level->container;
    EditorHistory::Clear();
    Create("Box", {2, 2, 0}); // something to undo, which a refused load keeps

    // The marker scale is not in the fixed part: a case passes it in members, with its trailing
    // comma, or leaves it out to test a missing member.
    auto header = [](const std::string& members, const std::string& objects)
    {
        return R"({"name":"L","throws":2,"gravityScale":0.1,"throwForce":5,"firstBounciness":0.5,)"
               R"("firstFriction":0.4,"secondFriction":0.1,"secondBounciness":0.4,"mode":0,)"
               R"("markerX":0,"markerY":0,)" +
               members + R"("objects":[)" + objects + "]}";
    };
    const std::string scale = R"("markerScale":1,)";
    // An entry that loads. Cases change it by one detail or repeat it, and the last check of the
    // test loads it unchanged, so a refusal comes from the change and not from the rest of the
    // text.
    const std::string good = R"({"name":"a","kind":"Box","position":[1,2,0],"rotation":[0,0,0,1]})";
    std::string many;
    // The loop runs up to and including kMaxObjects, which gives one entry more than the limit.
    // The comma is put before each entry except the first.
    for (int i = 0; i <= EditorLevel::kMaxObjects; ++i)
        many += std::string(i ? "," : "") + R"({"kind":"Marker"})";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"no JSON object", "[1,2,3]"},
        {"empty", ""},
        {"a header member missing", header("", good)},
        {"a header number that is text", header(R"("markerScale":"big",)", good)},
        {"a float beyond the decimal range", header(R"("markerScale":1e300,)", good)},
        {"throws beyond 32 bits", Replace(header(scale, good), R"("throws":2)", R"("throws":1e12)")},
        {"objects that are no array", Replace(header(scale, ""), R"("objects":[])", R"("objects":{})")},
        {"an entry that is no map", header(scale, good + ",5")},
        {"an entry without position", header(scale, R"({"name":"p","kind":"Box","rotation":[0,0,0,1]})")},
        {"a rotation of three numbers",
         header(scale, R"({"name":"p","kind":"Box","position":[0,0,0],"rotation":[0,0,1]})")},
        {"an entry without kind", header(scale, R"({"name":"p","position":[0,0,0],"rotation":[0,0,0,1]})")},
        {"an entry without name", header(scale, R"({"kind":"Box","position":[0,0,0],"rotation":[0,0,0,1]})")},
        {"a position number that is a list",
         header(scale, R"({"name":"p","kind":"Box","position":[[1],0,0],"rotation":[0,0,0,1]})")},
        {"a piece point without handles",
         header(scale, R"({"name":"p","kind":"Piece","position":[0,0,0],"rotation":[0,0,0,1],)"
                       R"("components":{"piece":{"x":0,"y":0,"z":0,"points":[{"x":1,"y":1,"z":0}]}}})")},
        {"a tint channel that is null",
         header(scale, R"({"name":"p","kind":"Tinted","position":[0,0,0],"rotation":[0,0,0,1],)"
                       R"("components":{"tint":{"r":null,"g":1,"b":1,"a":1}}})")},
        {"a tint without alpha", header(scale, R"({"name":"p","kind":"Tinted","position":[0,0,0],"rotation":[0,0,0,1],)"
                                               R"("components":{"tint":{"r":1,"g":1,"b":1}}})")},
        {"a count beyond 32 bits",
         header(scale, R"({"name":"p","kind":"Counted","position":[0,0,0],"rotation":[0,0,0,1],)"
                       R"("components":{"count":9999999999}})")},
        {"two objects of one name", header(scale, good + "," + good)},
        {"a name that is a path", header(scale, Replace(good, R"("name":"a")", R"("name":"a/b")"))},
        {"a name holding a NUL, which an object's name cannot",
         header(scale, Replace(good, R"("name":"a")", R"("name":"a\u0000b")"))},
        {"an empty name", header(scale, Replace(good, R"("name":"a")", R"("name":"")"))},
        {"too many objects", header(scale, many)},
        {"nesting beyond the reader's depth", std::string(400, '[')},
    };
    for (const auto& c : cases)
    {
        // A recorder per case, so a message logged for an earlier case cannot satisfy the check of
        // this one.
        gameworld::LogRecorder logs;
        EXPECT_FALSE(level->LoadFromText(Str(c.text.c_str()))) << c.what;
        EXPECT_TRUE(logs.Contains("Level text refused")) << c.what;
        // The same container object as before shows that the old level was not torn down and built
        // again.
        EXPECT_EQ(level->container, container) << c.what;
        EXPECT_TRUE(EditorHistory::CanUndo()) << c.what << ": the history stays";
    }
    // Goes beyond CanUndo: the step kept through all the refusals still works and removes the
    // second box.
    EditorHistory::Undo();
    EXPECT_EQ(Utf8(level->ToText()), before);
    EXPECT_TRUE(level->LoadFromText(Str(header(scale, good).c_str()))) << "the well-formed text of the table loads";
}

TEST_F(EditorCoreLevel, TheOldLevelIsGoneBeforeTheLoadedObjectsAreLookedUpByName)
{
    VE::GameObject* box = Create("Box", {1, 1, 0});
    const std::string name = Utf8(box->get_name());
    ambrel::String* saved = level->ToText();
    // Moved after saving, so the old box stands at (4, 4, 0) and the saved one at (1, 1, 0). Both
    // have the same name, and the position tells which of them a lookup returned.
    box->get_transform()->set_position({4, 4, 0});
    VE::GameObject* oldContainer = level->container;

    ASSERT_TRUE(level->LoadFromText(saved));
    // No frame has run since the load. An old container still waiting for destruction would keep
    // its objects within reach of lookups by name.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(oldContainer)) << "destroyed at once, not at the end of the frame";
    VE::GameObject* found = world.Find(name.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->get_transform()->get_position(), (Vector3{1, 1, 0})) << "the loaded object, not the old one";
}

TEST_F(EditorCoreLevel, TheSettersAreUndoableStepsOnTheirFields)
{
    // Six setters, each one step. The loop below undoes six times and has to arrive at the
    // defaults of a new level.
    level->SetLevelName(Str("Named"));
    level->SetThrowsLeft(9);
    level->SetGravityScale(0.7f);
    level->SetFirstBounciness(0.8f);
    level->SetThrowForce(6.5f);
    level->SetMode(static_cast<LevelMode>(1));
    EXPECT_EQ(Utf8(level->levelName), "Named");
    EXPECT_EQ(level->throwsLeft, 9);
    EXPECT_EQ(level->gravityScale, 0.7f);
    EXPECT_EQ(level->firstBounciness, 0.8f);
    EXPECT_EQ(level->throwForce, 6.5f);
    EXPECT_EQ(static_cast<int32_t>(level->mode), 1);
    for (int i = 0; i < 6; ++i)
        EditorHistory::Undo();
    EXPECT_EQ(Utf8(level->levelName), Keys::kDefaultLevelName);
    EXPECT_EQ(level->throwsLeft, 3);
    EXPECT_EQ(level->gravityScale, 0.1f);
    EXPECT_EQ(level->firstBounciness, 0.5f);
    EXPECT_EQ(level->throwForce, 5.0f);
    EXPECT_EQ(level->mode, LevelMode::Default);
    // Redo starts with the step undone last, which is the first one made, so the name comes back
    // first.
    EditorHistory::Redo();
    EXPECT_EQ(Utf8(level->levelName), "Named");
}

TEST_F(EditorCoreLevel, TheMarkerIsNotDeletedSoTheLevelStillSaves)
{
    // The marker is an editor object like the others, so a delete request can reach it and
    // DeleteObject has to turn it down itself.
    EditorObject* marker = level->marker->GetComponent<EditorObject>();
    ASSERT_NE(marker, nullptr);
    const std::string before = Utf8(level->ToText());
    gameworld::LogRecorder logs;
    level->DeleteObject(marker->get_gameObject());
    EXPECT_TRUE(logs.Contains("marker is not deleted"));
    EXPECT_TRUE(VE::EngineObject::op_Implicit(level->marker));
    // The refused deletion records no step, and the unchanged text after it shows that the marker
    // is still saved.
    EXPECT_FALSE(EditorHistory::CanUndo());
    EXPECT_EQ(Utf8(level->ToText()), before);
}

TEST_F(EditorCoreLevel, DeletingAnObjectWhoseKindHasNoPrefabFailsBeforeAnyChange)
{
    VE::GameObject* box = Create("Box");
    // Changes the kind on the living object. Undoing a deletion rebuilds from the kind's prefab,
    // so deleting this box would be a step that could not be undone.
    box->GetComponent<EditorObject>()->kind = Str("Vanished");
    // Removes the creation step, so CanUndo at the end answers for the failed deletion alone.
    EditorHistory::Clear();
    EXPECT_ANY_THROW(level->DeleteObject(box));
    EXPECT_TRUE(VE::EngineObject::op_Implicit(box));
    // The selection is unchanged too, so the failure comes before the deselection that goes with a
    // deletion.
    EXPECT_EQ(EditorSelection::GetLiveSelection(), box->GetComponent<EditorObject>());
    EXPECT_FALSE(EditorHistory::CanUndo());
}

TEST_F(EditorCoreLevel, PlayBuildsTheSavedLevelInAPlayInstanceAndStopBringsTheEditorBack)
{
    VE::GameObject* box = Create("Box", {1, 2, 0});
    const std::string name = Utf8(box->get_name());
    // The play prefab: its loader, a disabled controller and a launcher, and
    // a play-mode prefab of the box's kind among the resources.
    VE::GameObject* holder = world.NewGameObject("PlayPrefabs");
    // Below an inactive holder the prefabs are inactive in the hierarchy, while their own active
    // flags stay set. An instance placed below the level is therefore active.
    holder->SetActive(false);
    VE::GameObject* play = world.NewGameObject("Play", holder);
    auto* loader = world.Add<PlayLevelLoader>(play);
    auto* controller = world.Add<LevelController>(world.NewGameObject("Rules", play));
    controller->set_enabled(false);
    loader->levelController = controller;
    loader->characterPrefab = world.NewGameObject("Launcher", holder);
    VE::GameObject* playBox = world.NewGameObject("PlayBox", holder);
    // The kind links the two sides: an entry saved with kind "Box" is built in play mode from the
    // resource prefab that carries the same kind.
    world.Add<LevelPrefab>(playBox)->kind = Str("Box");
    GetResourceManagerPtr()->AddResource("editorplaytests/box",
                                         PPtr<::Object>(&gameworld::NativeOf<Velto::GameObject>(playBox)));
    level->playPrefab = play;
    level->throwsLeft = 5;
    // Something to redo, and the box selected when playing starts.
    Create("Box", {3, 3, 0});
    EditorHistory::Undo();
    ASSERT_TRUE(EditorHistory::CanRedo());
    // Selects without recording, because the redo step left by the undo above has to be still
    // there when playing starts.
    EditorSelection::Select(box->GetComponent<EditorObject>(), false);

    level->Play();
    ASSERT_NE(level->playInstance, nullptr);
    EXPECT_TRUE(EditorHistory::CanRedo()) << "hiding the selected object records no deselection";
    EXPECT_FALSE(level->editorUi->get_activeSelf());
    EXPECT_FALSE(level->container->get_activeSelf());
    EXPECT_EQ(level->playInstance->get_transform()->get_parent(), level->get_transform());
    // The edited box has the same name, but its container is inactive while playing, so the lookup
    // reaches the one built by the loader.
    VE::GameObject* played = world.Find(name.c_str());
    ASSERT_NE(played, nullptr) << "the level's box, built by the loader";
    EXPECT_NE(played, box);
    EXPECT_TRUE(played->get_transform()->IsChildOf(level->playInstance->get_transform()));
    EXPECT_EQ(played->get_transform()->get_position(), (Vector3{1, 2, 0}));
    // The changed number of throws arrives in the play instance, so Play hands over the current
    // state of the level and not the defaults.
    EXPECT_EQ(level->playInstance->GetComponent<PlayLevelLoader>()->levelController->throwsLeft, 5);

    // Kept before Stop, so the instance can still be checked afterwards.
    VE::GameObject* instance = level->playInstance;
    level->Stop();
    EXPECT_FALSE(instance->get_activeSelf()) << "out of every lookup at once";
    EXPECT_TRUE(level->editorUi->get_activeSelf());
    EXPECT_TRUE(box->get_activeInHierarchy());
    // The box of the editor and the played one share a name. The instance is not yet destroyed
    // here, so it has to be inactive for this lookup to give the editor's box.
    EXPECT_EQ(world.Find(name.c_str()), box);
    // The instance is destroyed with the frame, not by Stop at once, so the check for its end has
    // to come after this.
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(instance));
    EXPECT_TRUE(EditorHistory::CanRedo()) << "the history is kept through playing";
}
} // namespace
