// Playing an edited level: the loader writes the header's rules into the play
// prefab's controller, replaces the launcher character at the marker, builds
// every object from the play-mode prefabs among the resources and drives the
// controller; a text that is no valid level changes nothing at all, and a
// level file of the game that would not play is refused as damaged.
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Resources.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelFileLevel.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/services/Json.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace leveltest;
using namespace Game;
using VE::Vector3;

// The tolerance is absolute, 1e-5 on each axis. EXPECT instead of ASSERT reports all three axes in
// one run, each with the caller's description.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// The header of a level text with these objects (a JSON array's members).
std::string LevelText(const std::string& objects, const std::string& throws = "4")
{
    // The throws argument goes in unquoted, so a caller can pass a number out of range or a text
    // with its own quotes. Other tests replace pieces of this header by exact match, such as
    // "throwForce":6, so its spelling and member order must stay as they are.
    return R"({"name":"Trial","throws":)" + throws +
           R"(,"gravityScale":0.25,"throwForce":6,"firstBounciness":0.75,"firstFriction":1,)"
           R"("secondFriction":0.125,"secondBounciness":0.375,"mode":0,"markerX":1.5,"markerY":-2,)"
           R"("markerScale":2,"objects":[)" +
           objects + "]}";
}

// Rest is pasted before the closing brace and so has to begin with a comma. The position (1, 2, 0)
// and the identity rotation are fixed; a scale or components exist only when rest brings them.
std::string Entry(const std::string& name, const std::string& kind, const std::string& rest = "")
{
    return R"({"name":")" + name + R"(","kind":")" + kind + R"(","position":[1,2,0],"rotation":[0,0,0,1])" + rest +
           "}";
}

// Holds a small set of play-mode prefabs and the latest play instance. GoogleTest constructs a new
// fixture for each test, so the world, the pointers and the file counter start afresh every time.
class PlayLevelLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slot may already be filled, and then that manager is kept. One has to exist before
        // the first NewPrefab call, which uses the pointer without a check.
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
        // The templates hang below an inactive object, so they are not active in the scene
        // themselves. The target test depends on this separation: it expects one target although
        // the Target prefab exists as well.
        holder = world.NewGameObject("Prefabs");
        holder->SetActive(false);
        // Resources load in path order: the first box wins its kind.
        world.NewGameObject("First", NewPrefab("levelprefabs/a-box", "Box"));
        // The children First and Second serve to tell the two Box prefabs apart: a built box that
        // contains First came from a-box.
        world.NewGameObject("Second", NewPrefab("levelprefabs/b-box", "Box"));
        world.Add<Target>(NewPrefab("levelprefabs/target", "Target"));
        world.Add<TintColor>(NewPrefab("levelprefabs/tinted", "Tinted"));
        // Spline and LevelPiece sit on a child of the prefab and not on its root, which is why the
        // piece test looks them up with GetComponentInChildren.
        VE::GameObject* piece = NewPrefab("levelprefabs/piece", "Piece");
        VE::GameObject* shape = world.NewGameObject("Shape", piece);
        world.Add<Curvy::Spline>(shape);
        world.Add<LevelPiece>(shape)->editable = false;
        characterPrefab = world.NewCharacter("Launcher", holder);
    }

    // Makes an object below the inactive holder, tags it with the kind that level entries refer to
    // and registers it under the resource path. The object is returned so that the caller can add
    // the components its kind needs. Two paths may carry the same kind, as the boxes do.
    VE::GameObject* NewPrefab(const char* path, const char* kind)
    {
        VE::GameObject* go = world.NewGameObject(kind, holder);
        world.Add<LevelPrefab>(go)->kind = Str(kind);
        GetResourceManagerPtr()->AddResource(path, PPtr<::Object>(static_cast<::Object*>(go->m_CachedPtr)));
        return go;
    }

    // The play prefab's instance: the loader on the root, the controller
    // (disabled: the loader drives it) on a child with its first character.
    template <typename Controller = LevelController> PlayLevelLoader* NewPlay()
    {
        // Each call overwrites play, loader, controller and oldCharacter, and nothing here
        // destroys the earlier instance. Checks made through these fields therefore concern the
        // latest play only.
        play = world.NewGameObject("Play");
        // The root stays inactive until the loader has its controller and character prefab, so
        // activation finds the references in place.
        play->SetActive(false);
        loader = world.Add<PlayLevelLoader>(play);
        // Rules is the root's single child before a load, and the old character hangs below Rules.
        // A child count of 1 on the root therefore means that no level object was made.
        VE::GameObject* rules = world.NewGameObject("Rules", play);
        controller = world.Add<Controller>(rules);
        controller->set_enabled(false);
        oldCharacter = world.NewCharacter("Old launcher", rules);
        controller->character = oldCharacter;
        loader->levelController = controller;
        loader->characterPrefab = characterPrefab;
        play->SetActive(true);
        return loader;
    }

    // Wakes a level file carrier over the text in a new play instance;
    // whether the level was taken.
    bool WakeLevelFile(const std::string& text)
    {
        NewPlay();
        // The counter gives every text its own resource path, so a test that wakes many files
        // loads the text just added and not one from an earlier case.
        const std::string path = "levelfiles/file-" + std::to_string(files++);
        world.AddTextResource(path, text);
        VE::GameObject* go = world.NewGameObject("Level file");
        // The carrier must have its text and its loader before it wakes, so it is filled in while
        // inactive.
        go->SetActive(false);
        auto* carrier = world.Add<LevelFileLevel>(go);
        carrier->levelFile = VE::Resources::Load<VE::TextAsset>(Str(path.c_str()));
        carrier->loader = loader;
        go->SetActive(true);
        // No frame passes between activation and this read: the whole load has to happen inside
        // SetActive(true).
        return carrier->loaded;
    }

    // Looks below the root of the latest play instance. A missing name gives null, so tests can
    // assert that an object was not made.
    VE::GameObject* Child(const char* name)
    {
        VE::Transform* t = play->get_transform()->Find(Str(name));
        return t != nullptr ? t->get_gameObject() : nullptr;
    }

    // The objects behind the raw pointers below are created through this world; the fixture itself
    // deletes none of them.
    LevelWorld world;
    VE::GameObject* holder = nullptr;
    VE::GameObject* characterPrefab = nullptr;
    VE::GameObject* play = nullptr;
    PlayLevelLoader* loader = nullptr;
    // Typed as the base class even when NewPlay was given a derived controller; a test that needs
    // the derived members has to cast.
    LevelController* controller = nullptr;
    VE::GameObject* oldCharacter = nullptr;
    int files = 0;
};

// Covers the full path of a valid text: header into the controller, character exchanged, entries
// built. The header values differ from what the controller holds before a load, such as 4 throws
// against 3 and gravity 0.25 against 0.1, so an unapplied value shows.
TEST_F(PlayLevelLoaderTest, TheRulesTheCharacterAndEveryObjectComeFromTheText)
{
    NewPlay();
    const std::string objects =
        R"({"name":"m","kind":"Marker","position":[1.5,-2,0],"rotation":[0,0,0,1],"scale":[2,2,2]},)" +
        Entry("box-1", "Box", R"(,"scale":[2,3,1],"components":{})") + "," +
        R"({"name":"box-2","kind":"Box","position":[-1,0.5,0],"rotation":[0,0,0.70710677,0.70710677]},)" +
        Entry("ghost", "Nothing") + "," + Entry("target-1", "Target", R"(,"components":{"count":2})") + "," +
        Entry("tinted", "Tinted", R"(,"components":{"tint":{"r":0.5,"g":0.25,"b":1,"a":1}})");
    ASSERT_TRUE(loader->LoadLevelText(Str(LevelText(objects).c_str())));

    EXPECT_EQ(controller->throwsLeft, 4);
    EXPECT_TRUE(controller->applySettings);
    // Integers the writer wrote without a '.' read as the same floats.
    EXPECT_FLOAT_EQ(controller->gravityScale, 0.25f);
    EXPECT_FLOAT_EQ(controller->throwForce, 6.0f);
    EXPECT_FLOAT_EQ(controller->firstBounciness, 0.75f);
    EXPECT_FLOAT_EQ(controller->firstFriction, 1.0f);
    EXPECT_FLOAT_EQ(controller->secondFriction, 0.125f);
    EXPECT_FLOAT_EQ(controller->secondBounciness, 0.375f);

    // The replacement has to be a different object that takes the old one's place below the
    // controller, since the controller refers to it from now on.
    VE::GameObject* character = controller->character;
    ASSERT_NE(character, nullptr);
    EXPECT_NE(character, oldCharacter);
    EXPECT_EQ(character->get_transform()->get_parent(), controller->get_transform());
    ExpectNear(character->get_transform()->get_position(), {1.5f, -2.0f, 0.0f}, "the character stands at the marker");
    // The header has a single markerScale, 2, which is applied to all three axes, z included.
    ExpectNear(character->get_transform()->get_localScale(), {2.0f, 2.0f, 2.0f}, "and has its size");

    // The marker and the kind without a prefab make nothing.
    EXPECT_EQ(play->get_transform()->get_childCount(), 5);
    // The five children are Rules, box-1, box-2, target-1 and tinted. The new character is below
    // Rules and does not count here.
    EXPECT_EQ(Child("m"), nullptr);
    EXPECT_EQ(Child("ghost"), nullptr);
    VE::GameObject* box1 = Child("box-1");
    ASSERT_NE(box1, nullptr);
    EXPECT_NE(box1->get_transform()->Find(Str("First")), nullptr) << "the first prefab of a kind wins";
    ExpectNear(box1->get_transform()->get_position(), {1.0f, 2.0f, 0.0f}, "box-1 position");
    ExpectNear(box1->get_transform()->get_localScale(), {2.0f, 3.0f, 1.0f}, "box-1 scale");
    VE::GameObject* box2 = Child("box-2");
    ASSERT_NE(box2, nullptr);
    ExpectNear(box2->get_transform()->get_position(), {-1.0f, 0.5f, 0.0f}, "box-2 position");
    ExpectNear(box2->get_transform()->get_localScale(), {1.0f, 1.0f, 1.0f}, "no scale member: unit scale");
    // The entry's quaternion has z = w = 0.70710677, the sine and cosine of 45 degrees. A
    // quaternion holds half the angle, so the turn about z is 90 degrees. The conversion gets a
    // wider tolerance than the positions.
    EXPECT_NEAR(box2->get_transform()->get_eulerAngles().z, 90.0f, 1e-3f);
    ASSERT_NE(Child("target-1"), nullptr);
    // The count from the entry's components ends up as the number of hits the target has left.
    EXPECT_EQ(Child("target-1")->GetComponent<Target>()->hitsLeft, 2);
    ASSERT_NE(Child("tinted"), nullptr);
    const VE::Color tint = Child("tinted")->GetComponent<TintColor>()->color;
    EXPECT_EQ(tint, (VE::Color{0.5f, 0.25f, 1.0f, 1.0f}));

    // The old character is checked after a frame has passed, when its destruction has taken
    // effect. The pointer itself stays non-null, so the engine's own conversion to bool is asked
    // instead.
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(oldCharacter)) << "the old character is gone";
}

// LoadLevelText accepts a level without objects, whereas the same empty list in a level file is
// refused for having no target. The two entrances differ in what they demand.
TEST_F(PlayLevelLoaderTest, AnEmptyObjectListGivesTheCharacterOnly)
{
    NewPlay();
    ASSERT_TRUE(loader->LoadLevelText(Str(LevelText("").c_str())));
    EXPECT_EQ(play->get_transform()->get_childCount(), 1) << "only the rules";
    // With no Marker entry in the list, this position can only come from markerX and markerY in
    // the header.
    ExpectNear(controller->character->get_transform()->get_position(), {1.5f, -2.0f, 0.0f}, "character");
}

TEST_F(PlayLevelLoaderTest, TheLoaderRunsTheControllersOwnStartAndUpdate)
{
    // A target level's controller: its own Start finds the loaded target,
    // its Update spends the first throw.
    NewPlay<TargetLevelController>();
    ASSERT_TRUE(loader->LoadLevelText(Str(LevelText(Entry("t", "Target", R"(,"components":{"count":1})")).c_str())));
    // The controller component is disabled, so its Start and Update run here because the loader
    // calls them. One frame covers both: the 4 throws of the text are loaded and one is spent,
    // leaving 3.
    world.Frame();
    // The cast is valid because this test asked NewPlay for a TargetLevelController.
    auto* targets = static_cast<TargetLevelController*>(controller);
    EXPECT_TRUE(controller->playing);
    ASSERT_NE(targets->targets, nullptr);
    EXPECT_EQ(targets->targets->size, 1) << "the target level's Start ran, after the load";
    EXPECT_EQ(controller->throwsLeft, 3) << "one throw spent on the first body";
    VE::Animator* animator = controller->character->GetComponent<VE::Animator>();
    EXPECT_TRUE(animator->GetBool(Str(kReadyParameter)));
    // Further frames show that a throw is not spent on every Update while the first body is still
    // waiting.
    world.Frames(3);
    EXPECT_EQ(controller->throwsLeft, 3) << "nothing more while the body is signalled";
}

TEST_F(PlayLevelLoaderTest, APieceGetsItsPointsFromThePieceData)
{
    NewPlay();
    // A template for one control point: its position, the in and out handles and the mode. The
    // placeholders %X and %Y are filled in for each point below.
    const std::string point = R"({"x":%X,"y":%Y,"z":0,"inX":-1,"inY":0,"inZ":0,"outX":1,"outY":0,"outZ":0,"mode":1})";
    std::string points;
    for (const auto& [x, y] : std::vector<std::pair<const char*, const char*>>{{"0", "0"}, {"4", "0"}, {"2", "3"}})
    {
        // Every point starts from a fresh copy, because the replacement consumes the placeholders.
        std::string p = point;
        p.replace(p.find("%X"), 2, x);
        p.replace(p.find("%Y"), 2, y);
        // The comma goes before every point but the first, which keeps the joined list valid JSON.
        points += (points.empty() ? "" : ",") + p;
    }
    const std::string piece = R"(,"components":{"piece":{"x":0,"y":0,"z":0,"points":[)" + points + "]}}";
    ASSERT_TRUE(loader->LoadLevelText(Str(LevelText(Entry("shape-1", "Piece", piece)).c_str())));
    world.Frames(3);
    VE::GameObject* shape = Child("shape-1");
    ASSERT_NE(shape, nullptr);
    auto* spline = shape->GetComponentInChildren<Curvy::Spline>();
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(spline->get_ControlPointCount(), 3);
    // Points are compared in local space. The piece stands at (1, 2, 0), so the world position of
    // this point would not be (4, 0, 0).
    ExpectNear(spline->GetControlPoint(1)->get_transform()->get_localPosition(), {4.0f, 0.0f, 0.0f}, "point 1");
    ExpectNear(spline->GetControlPoint(2)->get_transform()->get_localPosition(), {2.0f, 3.0f, 0.0f}, "point 2");
    EXPECT_EQ(shape->GetComponentInChildren<LevelPiece>()->lineMode, PieceMode::Line);
}

// All cases run against one play instance, so whatever a refused text leaves behind is also seen
// by the cases after it.
TEST_F(PlayLevelLoaderTest, ATextThatIsNoValidLevelChangesNothing)
{
    NewPlay();
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "[";
    std::string many;
    // One entry more than the limit, 1001 in all. They are markers, which make no object, so the
    // limit has to count the entries of the list and not the objects built from them.
    for (int i = 0; i < LevelObjectFactory::kMaxObjects + 1; ++i)
        many += std::string(i > 0 ? "," : "") + Entry("m", LevelFile::kMarkerKind);
    // A valid box in front of a bad entry shows that the whole list is checked before anything is
    // built: the box must not appear either. Entries are numbered from 0, so the bad one is
    // reported as object 1.
    const std::string box = Entry("box-1", "Box");
    struct Case
    {
        const char* what;
        std::string text;
        // A part of the logged message, matched as a substring; some cases name the exception type
        // and others the exact complaint.
        const char* reason;
    };
    // The number cases sit past their type's range: 4294967296 is 2 to the power of 32, and 1e300
    // is far above the largest decimal, about 7.9e28. The latter spells out its own header because
    // LevelText has no parameter for gravity.
    const std::vector<Case> cases = {
        {"a null text", "", "no JSON object"},
        {"an array", "[1,2]", "no JSON object"},
        {"nesting beyond the reader's limit", R"({"name":)" + deep, "FormatException"},
        {"no throws", R"({"name":"x"})", "KeyNotFoundException"},
        {"throws that are no number", LevelText("", R"("many")"), "FormatException"},
        {"throws beyond 32 bits", LevelText("", "4294967296"), "OverflowException"},
        {"a float beyond the decimal range",
         R"({"throws":1,"gravityScale":1e300,"throwForce":6,"firstBounciness":0.75,"firstFriction":1,)"
         R"("secondFriction":0.125,"secondBounciness":0.375,"markerX":0,"markerY":0,"markerScale":1,"objects":[]})",
         "OverflowException"},
        {"an entry that is no object", LevelText(box + ",5"), "object 1: FormatException: the entry is no object"},
        {"an entry without a position", LevelText(box + R"(,{"name":"b","kind":"Box","rotation":[0,0,0,1]})"),
         "object 1: KeyNotFoundException"},
        {"a position that is no list",
         LevelText(box + R"(,{"name":"b","kind":"Box","position":{},"rotation":[0,0,0,1]})"),
         "the member 'position' is no list"},
        {"a rotation of three numbers",
         LevelText(box + R"(,{"name":"b","kind":"Box","position":[0,0,0],"rotation":[0,0,1]})"),
         "the list 'rotation' has fewer than 4 numbers"},
        {"a scale number that is no number", LevelText(Entry("b", "Box", R"(,"scale":[1,"wide",1])")),
         "FormatException"},
        {"an entry without a kind", LevelText(R"({"name":"b","position":[0,0,0],"rotation":[0,0,0,1]})"),
         "KeyNotFoundException"},
        {"an object without a name", LevelText(R"({"kind":"Box","position":[0,0,0],"rotation":[0,0,0,1]})"),
         "KeyNotFoundException"},
        {"a target without its count", LevelText(Entry("t", "Target", R"(,"components":{})")),
         "KeyNotFoundException"},
        {"a tint channel that is no number",
         LevelText(Entry("c", "Tinted", R"(,"components":{"tint":{"r":"red","g":0,"b":0,"a":1}})")),
         "the tint channel 'r' is no number"},
        {"a piece without piece data", LevelText(Entry("p", "Piece")), "the member 'components' is no object"},
        {"piece points that are no objects",
         LevelText(Entry("p", "Piece", R"(,"components":{"piece":{"x":0,"y":0,"z":0,"points":[7]}})")),
         "piece point 0 is no object"},
        {"too many objects", LevelText(many), "more than 1000 objects"},
    };
    for (const Case& c : cases)
    {
        // A recorder per case keeps a message logged for an earlier text from satisfying this one.
        LogRecorder log;
        // The empty string in the table stands for a null text and is passed as a null pointer.
        EXPECT_FALSE(loader->LoadLevelText(c.text.empty() ? nullptr : Str(c.text.c_str()))) << c.what;
        EXPECT_TRUE(log.Contains("the level was not loaded")) << c.what;
        EXPECT_TRUE(log.Contains(c.reason)) << c.what << ": " << ::testing::PrintToString(log.Messages());
        EXPECT_EQ(play->get_transform()->get_childCount(), 1) << c.what << ": no object was made";
        EXPECT_EQ(controller->character, oldCharacter) << c.what;
        // 3 throws, and gravity 0.1 below, are the controller's values before any load, so they
        // show that the header was not written even in part.
        EXPECT_EQ(controller->throwsLeft, 3) << c.what;
        EXPECT_FALSE(controller->applySettings) << c.what;
        EXPECT_FLOAT_EQ(controller->gravityScale, 0.1f) << c.what;
    }
    // A destruction requested by one of the refused loads would take effect in this frame, so the
    // old character is checked once more after it.
    world.Frame();
    EXPECT_TRUE(VE::EngineObject::op_Implicit(oldCharacter));
}

// The game's own level files: a file that would play as an empty, frozen or
// unwinnable level is refused as a cut file is, with the damaged-level
// message, and nothing of it is built.
TEST_F(PlayLevelLoaderTest, ADamagedLevelFileIsRefusedWithTheDamagedLevelMessage)
{
    const std::string target = Entry("t", "Target", R"(,"components":{"count":1})");
    const std::string marker = Entry("m", LevelFile::kMarkerKind);
    // The smallest level file accepted here has a target; the marker alone is among the refused
    // cases. The other cases are made from this text by changing one spot.
    const std::string good = LevelText(marker + "," + target);
    // Replaces the first match of from. If there is none, the test fails with the text it looked
    // for and the level is returned unchanged, instead of replace throwing on a position of npos.
    const auto with = [&](const std::string& from, const std::string& to)
    {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The leading comma belongs to the match, so replacing it with nothing removes the member
    // together with its separator and leaves valid JSON.
    const std::string objects = R"(,"objects":[)" + marker + "," + target + "]";
    const auto wake = [&](const std::string& text) { return WakeLevelFile(text); };

    struct Case
    {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Gravity may lie in [-10, 10] with both ends allowed, so 10.5 is refused. The throw force
    // lies in (0, 100]: 0 and -6 are refused while 100 is taken below. Null members are refused by
    // name and do not count as zero.
    const std::vector<Case> refused = {
        {"no objects member", with(objects, ""), "KeyNotFoundException"},
        {"a null objects member", with(objects, R"(,"objects":null)"), "the member 'objects' is no list"},
        {"objects that are a text", with(objects, R"(,"objects":"x")"), "the member 'objects' is no list"},
        {"an empty object list", with(objects, R"(,"objects":[])"), "the level has no target"},
        {"the marker alone", with(objects, R"(,"objects":[)" + marker + "]"), "the level has no target"},
        {"null throws", with(R"("throws":4)", R"("throws":null)"), "the member 'throws' is null"},
        {"no throw at all", with(R"("throws":4)", R"("throws":0)"), "no throw at all"},
        {"a null throw force", with(R"("throwForce":6)", R"("throwForce":null)"), "the member 'throwForce' is null"},
        {"a null gravity", with(R"("gravityScale":0.25)", R"("gravityScale":null)"), "'gravityScale' is null"},
        {"a null marker scale", with(R"("markerScale":2)", R"("markerScale":null)"), "'markerScale' is null"},
        {"a huge gravity", with(R"("gravityScale":0.25)", R"("gravityScale":1e20)"), "'gravityScale' is 1E+20"},
        {"a huge negative gravity", with(R"("gravityScale":0.25)", R"("gravityScale":-1e20)"),
         "'gravityScale' is -1E+20"},
        {"a gravity past the bound", with(R"("gravityScale":0.25)", R"("gravityScale":10.5)"), "outside [-10, 10]"},
        {"a huge throw force", with(R"("throwForce":6)", R"("throwForce":1e20)"), "'throwForce' is 1E+20"},
        {"a negative throw force", with(R"("throwForce":6)", R"("throwForce":-6)"), "outside (0, 100]"},
        {"no throw force", with(R"("throwForce":6)", R"("throwForce":0)"), "outside (0, 100]"},
        {"a gravity that is no number", with(R"("gravityScale":0.25)", R"("gravityScale":NaN)"), "OverflowException"},
        {"text after the level", good + "x", "text follows the JSON value"},
        {"the level twice", good + good, "text follows the JSON value"},
        {"the file cut in half", good.substr(0, good.size() / 2), "no JSON object"},
    };
    // Each text wakes in a play instance of its own, so the checks below start from an untouched
    // controller.
    for (const Case& c : refused)
    {
        LogRecorder log;
        EXPECT_FALSE(wake(c.text)) << c.what;
        EXPECT_TRUE(log.Contains("is damaged; back to the menu")) << c.what;
        EXPECT_TRUE(log.Contains(c.reason)) << c.what << ": " << ::testing::PrintToString(log.Messages());
        // The loader is what runs the controller, so disabling the loader keeps the rules of a
        // refused level from starting.
        EXPECT_FALSE(loader->get_enabled()) << c.what << ": the controller must not run";
        EXPECT_EQ(controller->character, oldCharacter) << c.what;
        EXPECT_FALSE(controller->applySettings) << c.what;
        EXPECT_EQ(play->get_transform()->get_childCount(), 1) << c.what << ": no object was made";
    }

    // Within the bounds, and blanks after the level, the file plays.
    const std::vector<std::pair<const char*, std::string>> taken = {
        {"the file as written", good},
        {"blanks after it", good + "\n  \n"},
        {"a gravity that pulls upwards", with(R"("gravityScale":0.25)", R"("gravityScale":-0.5)")},
        {"no gravity", with(R"("gravityScale":0.25)", R"("gravityScale":0)")},
        {"the gravity and force bounds",
         with(R"("gravityScale":0.25,"throwForce":6)", R"("gravityScale":-10,"throwForce":100)")},
    };
    // The counterpart of the refused cases: blanks may follow the level where other text may not,
    // gravity may be zero or negative, and -10 and 100 are themselves allowed.
    for (const auto& [what, text] : taken)
    {
        LogRecorder log;
        EXPECT_TRUE(wake(text)) << what << ": " << ::testing::PrintToString(log.Messages());
        EXPECT_TRUE(controller->applySettings) << what;
        EXPECT_EQ(controller->throwsLeft, 4) << what;
        // The target is looked up by its entry name, which shows that the objects were built and
        // not just the header applied.
        EXPECT_NE(Child("t"), nullptr) << what;
    }
}

// Runs the shipped levels through the same checks as the damaged ones, so a tightened rule that
// would refuse one of them fails here with the file's path.
TEST_F(PlayLevelLoaderTest, EveryCommittedLevelFileIsTaken)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELTO_SOURCE_DIR) + "/content/levels"))
    {
        if (entry.path().extension() != ".level")
            continue;
        // Binary mode hands over the bytes as they are, without newline translation.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        LogRecorder log;
        EXPECT_TRUE(WakeLevelFile(text)) << entry.path() << ": " << ::testing::PrintToString(log.Messages());
        ++count;
    }
    // The exact count keeps the test from passing on an empty or incomplete folder. It has to be
    // changed whenever a level file is added or removed; subfolders are not searched.
    EXPECT_EQ(count, 100);
}

// The text itself is valid, so the refusal comes from the missing character prefab alone. It has
// to be noticed before the header is written, as the 3 throws show.
TEST_F(PlayLevelLoaderTest, ALoaderWithoutItsPartsLoadsNothing)
{
    NewPlay();
    loader->characterPrefab = nullptr;
    LogRecorder log;
    EXPECT_FALSE(loader->LoadLevelText(Str(LevelText(Entry("b", "Box")).c_str())));
    EXPECT_TRUE(log.Contains("no character prefab"));
    EXPECT_EQ(controller->throwsLeft, 3);
    EXPECT_EQ(play->get_transform()->get_childCount(), 1);
}

// Calls the factory directly for single entries. A marker or a kind without a prefab is a normal
// outcome and gives null, whereas an entry that lacks a required member throws.
TEST_F(PlayLevelLoaderTest, OneEntryIsCheckedBeforeItsObjectIsMade)
{
    NewPlay();
    VE::Transform* parent = play->get_transform();
    const auto entry = [](const std::string& text) { return Json::Deserialize(Str(text.c_str())); };
    EXPECT_EQ(LevelObjectFactory::CreateFromEntry(entry(Entry("m", LevelFile::kMarkerKind)), parent), nullptr);
    EXPECT_EQ(LevelObjectFactory::CreateFromEntry(entry(Entry("g", "Nothing")), parent), nullptr);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] {
                  LevelObjectFactory::CreateFromEntry(
                      entry(R"({"kind":"Box","position":[0,0,0],"rotation":[0,0,0,1]})"), parent);
              }),
              "KeyNotFoundException");
    // The remaining child is Rules. The kind of the nameless entry does have a prefab, so a check
    // made after instantiation would have left a box here.
    EXPECT_EQ(parent->get_childCount(), 1) << "an entry without a name makes no object";
    VE::GameObject* made = LevelObjectFactory::CreateFromEntry(entry(Entry("b", "Box")), parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(NameOf(made), "b");
    EXPECT_EQ(made->get_transform()->get_parent(), parent);
}
} // namespace
