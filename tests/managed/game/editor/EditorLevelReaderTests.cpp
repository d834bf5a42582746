// The level file's one reader, seen from its two users: the editor and the
// play loader each refuse a bad text with their own first reason (each in its
// own order, reported once), and playing from the editor hands the loader the
// level as the saved text would give it.
#include "Runtime/objects/GameObject.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/game/level/LevelDescription.h"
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

// Each prefix is used in two ways. Count gets it alone, so a second refusal with another reason
// would raise the number, while CountExact gets it joined to the expected reason and so needs the
// whole message to match.
constexpr const char* kEditorRefusal = "Level text refused: ";
constexpr const char* kPlayRefusal = "PlayLevelLoader: the level was not loaded: ";

// Builds a level text from pieces that are pasted in raw. The name argument is a whole member with
// its trailing comma, so "" leaves the member out; throws may be any JSON value, so a quoted
// "many" puts text where a number belongs. Empty objects drop the "objects" member altogether
// instead of writing an empty list.
std::string Level(const std::string& objects, const std::string& name = R"("name":"L",)",
                  const std::string& throws = "2")
{
    return "{" + name + R"("throws":)" + throws +
           R"(,"gravityScale":0.1,"throwForce":5,"firstBounciness":0.5,"firstFriction":0.4,)"
           R"("secondFriction":0.1,"secondBounciness":0.4,"mode":0,"markerX":0,"markerY":0,"markerScale":1)" +
           (objects.empty() ? std::string() : R"(,"objects":[)" + objects + "]") + "}";
}

// One valid entry of kind Box. The rest argument lands inside the object right behind the
// rotation, so it must start with a comma, as in ,"scale":null. The name is not escaped.
std::string Box(const std::string& name, const std::string& rest = "")
{
    return R"({"name":")" + name + R"(","kind":"Box","position":[1,2,0],"rotation":[0,0,0,1])" + rest + "}";
}

class EditorLevelReader : public ::testing::Test
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;
    VE::GameObject* playHolder = nullptr;

    void SetUp() override
    {
        world.AddStandardPrefabs();
        level = world.NewLevel();
        // Play-mode prefabs: a plain box, a counted kind that is a target
        // and a tinted one.
        playHolder = world.NewGameObject("PlayPrefabs");
        // The holder is switched off before the first prefab goes under it, so the prefabs
        // themselves are not active in the scene. PlayText copies the play prefab without a
        // parent, which takes the copy out from under the holder.
        playHolder->SetActive(false);
        PlayPrefab("Box");
        world.Add<Target>(PlayPrefab("Counted"));
        world.Add<TintColor>(PlayPrefab("Tinted"));
        level->playPrefab = NewPlay();
    }

    // Makes a prefab and registers it as a resource. The table refers to the object itself, so a
    // component that the caller adds after this returns, such as Target or TintColor, belongs to
    // the registered prefab too.
    VE::GameObject* PlayPrefab(const char* kind)
    {
        VE::GameObject* go = world.NewGameObject(kind, playHolder);
        world.Add<LevelPrefab>(go)->kind = Str(kind);
        GetResourceManagerPtr()->AddResource((std::string("readertests/") + kind).c_str(),
                                             PPtr<::Object>(&gameworld::NativeOf<Velto::GameObject>(go)));
        return go;
    }

    // A play prefab under the inactive holder: its loader, a disabled
    // controller and a launcher.
    VE::GameObject* NewPlay()
    {
        VE::GameObject* play = world.NewGameObject("Play", playHolder);
        auto* loader = world.Add<PlayLevelLoader>(play);
        auto* controller = world.Add<LevelController>(world.NewGameObject("Rules", play));
        controller->set_enabled(false);
        loader->levelController = controller;
        // The launcher lies beside the play prefab, not inside it, so a copy of the prefab does
        // not contain it. The controller's character is left unset here, which lets the last test
        // read a null character as a level that was not built.
        loader->characterPrefab = world.NewGameObject("Launcher", playHolder);
        return play;
    }

    // Relies on CreateObject leaving the new object selected, since the selection is the way the
    // object is found again. An ASSERT cannot stand in a function that returns a value, so the
    // check is an EXPECT that names the kind.
    VE::GameObject* Create(const char* kind, Vector3 position)
    {
        EditorObject* prefab = FindEditorPrefab(Str(kind));
        EXPECT_NE(prefab, nullptr) << kind;
        level->CreateObject(prefab->get_gameObject(), position, Quaternion::get_identity());
        return EditorSelection::selected->get_gameObject();
    }

    // Each part of the two descriptions, so that a difference names its place.
    static void ExpectSame(const LevelFile::LevelDescription& handed, const LevelFile::LevelDescription& read)
    {
        // The sizes must agree before the loop indexes both lists. A failure here leaves only this
        // helper, and the calling test goes on.
        ASSERT_EQ(handed.entries.size(), read.entries.size());
        for (size_t i = 0; i < handed.entries.size(); ++i)
            EXPECT_TRUE(handed.entries[i] == read.entries[i]) << "entry " << i;
        // Compares the descriptions as wholes. The label "the header" fits when no entry was
        // reported above, since what differs then lies outside the entries.
        EXPECT_TRUE(handed == read) << "the header";
    }

    // A fresh copy of the play prefab, its loader given the text.
    bool PlayText(const std::string& text)
    {
        // Each text gets a new copy, so a level that was built or half read cannot affect the next
        // text, and the prefab keeps its unset fields.
        auto* copy = VE::CastTo<VE::GameObject>(VE::EngineObject::Instantiate(level->playPrefab));
        const bool loaded = copy->GetComponent<PlayLevelLoader>()->LoadLevelText(Str(text.c_str()));
        // Gone before a frame runs its controller.
        VE::EngineObject::DestroyImmediate(copy);
        return loaded;
    }
};

// One text, two readers: each reports its own first reason, once, or loads.
TEST_F(EditorLevelReader, EachReaderReportsItsFirstReasonOnceWithItsOwnText)
{
    // A valid entry put in front of a bad one makes the bad one the second, which the loader
    // reports as "object 1" because it counts from 0. The same entry twice gives the row with two
    // equal names.
    const std::string good = Box("a");
    // Several rows hold two faults, to show which one each reader meets first. Without a name and
    // with throws of "many", the editor reports the missing name and the loader the bad number.
    // Other rows hold a fault that matters to one reader only: a missing object list stops the
    // editor and not the loader, a null scale the reverse.
    const struct
    {
        const char* what;
        std::string text;
        const char* editor; // null: the editor loads the text
        const char* play;   // null: the loader loads it
    } cases[] = {
        {"no JSON object", "[1]", "FormatException: The text is no JSON object",
         "FormatException: the text is no JSON object"},
        {"no name and throws that are text", Level(good, "", R"("many")"),
         "KeyNotFoundException: The given key was not present in the dictionary: name",
         "FormatException: Input string was not in a correct format."},
        {"a short rotation in the second entry",
         Level(good + R"(,{"name":"b","kind":"Box","position":[0,0,0],"rotation":[0,0,1]})"),
         "FormatException: the list 'rotation' has fewer than 4 numbers",
         "FormatException: object 1: FormatException: the list 'rotation' has fewer than 4 numbers"},
        {"a scale of text and no rotation", Level(R"({"name":"b","kind":"Box","position":[0,0,0],"scale":[1,"w",1]})"),
         "FormatException: Input string was not in a correct format.",
         "FormatException: object 0: KeyNotFoundException: The given key 'rotation' was not present in the "
         "dictionary."},
        {"a marker without a placement", Level(R"({"kind":"Marker"})"), nullptr,
         "FormatException: object 0: KeyNotFoundException: The given key 'position' was not present in the "
         "dictionary."},
        {"an entry that is a number", Level(good + ",5"), "InvalidCastException: Specified cast is not valid.",
         "FormatException: object 1: FormatException: the entry is no object"},
        {"an entry that is null", Level("null"),
         "NullReferenceException: ", "FormatException: object 0: FormatException: the entry is no object"},
        {"a kind without prefabs and without a name",
         Level(R"({"kind":"Nothing","position":[0,0,0],"rotation":[0,0,0,1]})"),
         "KeyNotFoundException: The given key was not present in the dictionary: name", nullptr},
        {"no object list", Level(""), "KeyNotFoundException: The given key was not present in the dictionary: objects",
         nullptr},
        {"a null scale", Level(Box("a", R"(,"scale":null)")), nullptr,
         "FormatException: object 0: FormatException: the member 'scale' is no list"},
        {"two objects of one name", Level(good + "," + good), "FormatException: Two objects are named a", nullptr},
        {"a target without its count",
         Level(R"({"name":"c","kind":"Counted","position":[0,0,0],"rotation":[0,0,0,1],"components":{}})"), nullptr,
         "FormatException: object 0: KeyNotFoundException: The given key 'count' was not present in the dictionary."},
        {"a null tint",
         Level(R"({"name":"t","kind":"Tinted","position":[0,0,0],"rotation":[0,0,0,1],"components":{"tint":null}})"),
         nullptr, "FormatException: object 0: FormatException: the member 'tint' is no object"},
        {"shading that is a number",
         Level(R"({"name":"s","kind":"Shaded","position":[0,0,0],"rotation":[0,0,0,1],"components":{"shaded":5}})"),
         "InvalidCastException: Specified cast is not valid.", nullptr},
    };
    // The rows share one EditorLevel and run on it in table order, while the loader starts from a
    // new copy for each text.
    for (const auto& c : cases)
    {
        {
            // The inner block gives the editor's run its own recorder, which is gone before the
            // loader's recorder below is made, so the counts of the two readers do not mix.
            gameworld::LogRecorder log;
            // A null reason stands for a text that loads, so the expected result is simply whether
            // the reason is null. The same holds for the play column below.
            EXPECT_EQ(level->LoadFromText(Str(c.text.c_str())), c.editor == nullptr) << c.what;
            EXPECT_EQ(log.Count(kEditorRefusal), c.editor != nullptr ? 1u : 0u) << c.what;
            if (c.editor != nullptr)
            {
                EXPECT_EQ(log.CountExact(kEditorRefusal + std::string(c.editor)), 1u)
                    << c.what << ": " << ::testing::PrintToString(log.Messages());
            }
        }
        gameworld::LogRecorder log;
        EXPECT_EQ(PlayText(c.text), c.play == nullptr) << c.what;
        EXPECT_EQ(log.Count(kPlayRefusal), c.play != nullptr ? 1u : 0u) << c.what;
        if (c.play != nullptr)
        {
            EXPECT_EQ(log.CountExact(kPlayRefusal + std::string(c.play)), 1u)
                << c.what << ": " << ::testing::PrintToString(log.Messages());
        }
    }
}

// The editor hands the loader, without text, what reading its saved text gives.
TEST_F(EditorLevelReader, PlayingHandsOverWhatTheSavedTextReadsAs)
{
    // Five objects are created in a fixed order, and the entry indexes below depend on it. Values
    // such as 135.1, 0.7 and 3.3 have no exact float form, so they come back equal only if the
    // text keeps enough digits.
    VE::GameObject* box = Create("Box", {1.25f, -2.5f, 0});
    box->get_transform()->set_rotation(Quaternion::Euler(0, 0, 30));
    box->get_transform()->set_localScale({2, 0.5f, 1});
    Create("Counted", {-1, 1, 0})->GetComponent<CountedObjects>()->count = 4;
    auto* shaded = Create("Shaded", {0, 3, 0})->GetComponent<ShadedAngle>();
    shaded->angle = 135.1f;
    shaded->size = 2.5f;
    shaded->color = VE::Color{0.25f, 0.5f, 0.7f, 1.0f};
    Create("Tinted", {2, 2, 0})->GetComponent<TintColor>()->color = VE::Color{0.1f, 0.2f, 0.3f, 0.4f};
    LevelPiece* piece = Create("Piece", {-3, -3, 0})->GetComponentInChildren<LevelPiece>();
    const std::string points = R"({"x":0.5,"y":-1,"z":0,"points":[)"
                               R"({"x":0,"y":0,"z":0,"inX":-1,"inY":0,"inZ":0,"outX":1,"outY":0,"outZ":0},)"
                               R"({"x":3.3,"y":0,"z":0,"inX":0,"inY":-1,"inZ":0,"outX":0,"outY":1,"outZ":0}]})";
    piece->RestoreData(PieceData::AsMap(Json::Deserialize(Str(points.c_str()))));
    // Pieces rebuild their points as frames run, so the level is described only after two frames.
    world.Frames(2);
    level->levelName = Str("Hills");
    level->throwsLeft = 7;
    level->gravityScale = 0.3f;
    level->marker->set_position({2.1f, -4, 0});

    const LevelFile::LevelDescription handed = level->Describe();
    ExpectSame(handed, LevelFile::ReadLevelText(level->ToText()));
    // Both sides hold the level, not two empty descriptions.
    ASSERT_EQ(handed.entries.size(), 6u);
    EXPECT_EQ(handed.throws.value, 7);
    EXPECT_EQ(handed.markerX.value, 2.1f);
    // Entry 0 is the marker, so the five objects follow as 1 to 5 in the order they were created:
    // box, counted, shaded, tinted, piece.
    const LevelFile::EntryDescription& first = handed.entries[1];
    EXPECT_EQ(first.scale.value, (std::array<float, 3>{2, 0.5f, 1}));
    EXPECT_EQ(handed.entries[2].count.value, 4);
    EXPECT_EQ(handed.entries[3].shaded.value[0], 135.1f);
    ASSERT_EQ(handed.entries[5].piece.value.points.size(), 2u);
    EXPECT_EQ(handed.entries[5].piece.value.points[1].position[0], 3.3f);
    EXPECT_NO_THROW(LevelFile::CheckForEditor(handed));
    EXPECT_NO_THROW(LevelFile::CheckForPlay(handed));
}

// A level loaded from members in other forms (numbers as text or Booleans,
// nulls, integer channels, names the writer must escape) is handed over as
// its saved text reads back.
TEST_F(EditorLevelReader, ALevelLoadedFromOddFormsIsHandedOverAsItsSavedTextReads)
{
    const std::string text =
        Level(R"({"name":"a\udc00\"","kind":"Box","position":["1.5",true,null],"rotation":[0,0,0,1],)"
              R"("scale":[7.9e27,1e-45,-0.0]},)"
              R"({"name":"b","kind":"Tinted","position":[0,0,0],"rotation":[0,0,0,1],)"
              R"("components":{"tint":{"r":16777217,"g":0.1,"b":1e-50,"a":1}}},)"
              R"({"name":"c","kind":"Shaded","position":[0,0,0],"rotation":[0,0,0,1],)"
              R"("components":{"shaded":{"angle":"12.5","size":true,"r":null,"g":1,"b":1,"a":1}}},)"
              R"({"name":"p","kind":"Piece","position":[0,0,0],"rotation":[0,0,0,1],"components":{"piece":)"
              R"({"x":"1","y":false,"z":null,"points":[{"x":1,"y":1,"z":0,"inX":0,"inY":0,"inZ":0,)"
              R"("outX":0,"outY":0,"outZ":0,"mode":1.5}]}}})",
              R"("name":"\ud800 hills",)");
    // The comparison below says nothing unless this text really was loaded, so a refusal ends the
    // test.
    ASSERT_TRUE(level->LoadFromText(Str(text.c_str())));
    world.Frames(2);
    ExpectSame(level->Describe(), LevelFile::ReadLevelText(level->ToText()));
}

// A level the loader cannot take (a number beyond the file's range) is
// refused when played from the editor as when its saved text is loaded.
TEST_F(EditorLevelReader, PlayingRefusesWhatTheSavedTextWouldBeRefusedFor)
{
    EditorObject* prefab = FindEditorPrefab(Str("Box"));
    level->CreateObject(prefab->get_gameObject(), Vector3{1, 2, 0}, Quaternion::get_identity());
    // The scale is set on the transform after creation. 1e30 fits a float but not a Decimal, whose
    // largest value is about 7.9e28.
    EditorSelection::selected->get_transform()->set_localScale(Vector3{1e30f, 1, 1});
    const std::string text = Utf8(level->ToText());
    // Description and reader agree even on this number, so the refusals below come from the
    // loader's own checks and not from reading the text.
    ExpectSame(level->Describe(), LevelFile::ReadLevelText(Str(text.c_str())));
    // The marker is object 0, so the box is object 1.
    const std::string reason =
        "FormatException: object 1: OverflowException: Value was either too large or too small for a Decimal.";
    {
        gameworld::LogRecorder log;
        EXPECT_FALSE(PlayText(text));
        EXPECT_EQ(log.CountExact(kPlayRefusal + reason), 1u) << ::testing::PrintToString(log.Messages());
    }
    gameworld::LogRecorder log;
    // Playing makes the play instance even though the loader then refuses the level, so the
    // instance can be inspected until Stop takes it away.
    level->Play();
    EXPECT_EQ(log.CountExact(kPlayRefusal + reason), 1u) << ::testing::PrintToString(log.Messages());
    EXPECT_EQ(level->playInstance->GetComponent<PlayLevelLoader>()->levelController->character, nullptr)
        << "nothing was built";
    level->Stop();
}
} // namespace
