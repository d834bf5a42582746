// Level pieces in a playing world: the round trip through the piece data map
// (and its JSON text), restoring modes, the mode switch and its message,
// adding and removing points with the change notification, the mirrors and
// their undo steps, failed restores, and the fill mesh.
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/services/Json.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include "Platform/ambrel/ClassBuilder.h"

#include <cmath>
#include <string>
#include <vector>

namespace leveltest
{
// The probe class is registered under this assembly name and the fixture's World is made with it,
// so both have to go on using this one constant.
constexpr const char* kTestAssembly = "Assembly - LevelTests.dll";

// Counts the piece's change notifications and the mode-changed messages it
// receives (on the piece's own object or a child).
struct PieceProbe : VeltoEngine::MonoBehaviour
{
    // Starts counting with the piece's own start: it is already 1 when MakePiece returns, so tests
    // of later edits compare with a value taken just before the edit.
    int32_t changes;
    int32_t modeMessages;
    // The number SetMode takes: 1 after a switch to lines, 0 after one to bezier. Since 0 is a
    // real mode, read it together with modeMessages or after a 1.
    int32_t lastMode;

    void OnSplineChanged() { ++changes; }
    void OnPieceModeChanged(ambrel::Object* mode)
    {
        ++modeMessages;
        // Unbox gives a pointer to the value inside the box. It is read as 32 bits, so the sender
        // has to box a value of that size.
        lastMode = *static_cast<int32_t*>(ambrel::Unbox(mode));
    }
};
} // namespace leveltest

// Namespace and class name repeat the strings of the registration below; change them together.
AMBREL_MANAGED_NAME(leveltest::PieceProbe, "LevelTests", "PieceProbe")

AMBREL_REGISTER(LevelPieceTestClasses)
{
    using namespace ambrel;
    using leveltest::PieceProbe;
    // The C++ struct derives from MonoBehaviour alone, so the change-handler interface is declared
    // here by name. The method strings are the names under which the runtime knows the two
    // handlers.
    DefineClass<PieceProbe>(leveltest::kTestAssembly, "LevelTests", "PieceProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("Game", "ISplineChangedHandler")
        .Field("changes", &PieceProbe::changes)
        .Field("modeMessages", &PieceProbe::modeMessages)
        .Field("lastMode", &PieceProbe::lastMode)
        .Method<&PieceProbe::OnSplineChanged>("OnSplineChanged")
        .Method<&PieceProbe::OnPieceModeChanged>("OnPieceModeChanged");
}

namespace
{
using namespace kittest;
using namespace Game;
using leveltest::PieceProbe;
using Curvy::ControlPoint;
using Curvy::Spline;
using Curvy::SplineInterpolation;
using VE::Vector3;

struct PointState
{
    Vector3 position, in, out;
};

// Compares each axis on its own with an absolute tolerance. The checks are non-fatal, so one call
// can report all three axes.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Reads the live spline in control-point order. Positions are local, so moving the piece object
// does not change the result, and the list is empty while a restore has cleared the points but not
// yet rebuilt them.
std::vector<PointState> StateOf(Spline* spline)
{
    std::vector<PointState> points;
    for (int32_t i = 0; i < spline->get_ControlPointCount(); ++i)
    {
        ControlPoint* p = spline->GetControlPoint(i);
        points.push_back({p->get_transform()->get_localPosition(), p->get_HandleIn(), p->get_HandleOut()});
    }
    return points;
}

void ExpectSame(const std::vector<PointState>& actual, const std::vector<PointState>& expected)
{
    // The fatal check leaves only this helper, and the calling test goes on. It keeps the loop
    // below from indexing past the end of the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        ExpectNear(actual[i].position, expected[i].position, "position of point " + std::to_string(i));
        ExpectNear(actual[i].in, expected[i].in, "in-handle of point " + std::to_string(i));
        ExpectNear(actual[i].out, expected[i].out, "out-handle of point " + std::to_string(i));
    }
}

// MakePiece fills the pointers below for the piece made last. A second call in the same test
// overwrites them and leaves the earlier objects in the world, so a test that needs both has to
// keep its own pointers.
class LevelPieceTest : public ::testing::Test
{
protected:
    World world{leveltest::kTestAssembly};
    VE::GameObject* holder = nullptr;
    VE::GameObject* pieceObject = nullptr;
    Spline* spline = nullptr;
    LevelPiece* piece = nullptr;
    PieceProbe* probe = nullptr;

    // The history is reached through static calls and would carry steps from one test to the next.
    // Clearing it on both sides lets a test read CanUndo as a statement about its own edits.
    void SetUp() override { EditorHistory::Clear(); }
    void TearDown() override { EditorHistory::Clear(); }

    // A bezier piece under its holder (the editor object), with a probe
    // beside it, started by one frame.
    void MakePiece(std::vector<PointState> points, const char* holderName = "Holder", bool editable = true)
    {
        holder = world.NewGameObject(holderName);
        pieceObject = world.NewGameObject("Piece", holder);
        spline = world.Add<Spline>(pieceObject);
        // Set before the frame at the end, because the piece takes its mode from the spline when
        // it starts.
        spline->set_Interpolation(SplineInterpolation::Bezier);
        spline->set_Closed(true);
        piece = world.Add<LevelPiece>(pieceObject);
        piece->editable = editable;
        // Added before the first frame too, so that the notification sent by the piece's start is
        // counted.
        probe = world.Add<PieceProbe>(pieceObject);
        ControlPoint* last = nullptr;
        for (const PointState& p : points)
        {
            // For the first point last is null; after that each point goes in behind the one
            // before it, which gives the spline the order of the list.
            last = spline->Add(last);
            // Comes before the two handles, so that setting the out-handle leaves the in-handle
            // just set as it is.
            last->set_IndependentHandles(true);
            last->get_transform()->set_localPosition(p.position);
            last->set_HandleIn(p.in);
            last->set_HandleOut(p.out);
        }
        // Runs the starts. Without this frame the piece would not have read its spline and the
        // probe would still stand at 0.
        world.Frame();
    }

    // The third point, at (2, 3) with handles that have both an x and a y part, changes under
    // either mirror, so a mirror that did nothing would be noticed.
    const std::vector<PointState> kTriangle = {
        {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}},
        {{4, 0, 0}, {0, -1, 0}, {0, 1, 0}},
        {{2, 3, 0}, {1, 0.5f, 0}, {-1, -0.5f, 0}},
    };
};

// An editor prefab's piece brings its shape: placed, it is drawn without a restore.
TEST_F(LevelPieceTest, APieceWithPointsOfItsOwnIsFilledAtStart)
{
    holder = world.NewGameObject("Holder");
    pieceObject = world.NewGameObject("Piece", holder);
    // Inactive while it is put together, so the piece starts only after its points exist, as a
    // placed prefab does.
    pieceObject->SetActive(false);
    spline = world.Add<Spline>(pieceObject);
    spline->set_Closed(true);
    piece = world.Add<LevelPiece>(pieceObject);
    piece->hasFill = true;
    ControlPoint* last = nullptr;
    for (const PointState& p : kTriangle)
    {
        last = spline->Add(last);
        last->get_transform()->set_localPosition(p.position);
    }
    pieceObject->SetActive(true);
    world.Frames(3);
    // Only the fill object is asked for here. Its mesh is built after a delay, which the fill test
    // further down waits for.
    EXPECT_TRUE(VE::EngineObject::op_Implicit(piece->fillObject)) << "drawn";
}

// MakePiece sets the interpolation on the spline and gives the piece no mode, so this checks what
// the piece's start makes of the spline in one frame.
TEST_F(LevelPieceTest, StartTakesTheModeFromTheSplineAndNotifiesTheHandlers)
{
    MakePiece(kTriangle);
    EXPECT_EQ(piece->spline, spline);
    EXPECT_EQ(piece->lineMode, PieceMode::Bezier);
    EXPECT_EQ(ambrel::StringToUTF8(PieceModeName(piece->lineMode)), "Bezier");
    EXPECT_EQ(ambrel::StringToUTF8(PieceModeName(PieceMode::Line)), "Line");
    EXPECT_EQ(probe->changes, 1);
    EXPECT_TRUE(piece->IsSplineReady());
}

TEST_F(LevelPieceTest, DataRestoredThroughItsJsonTextGivesBackPointsHandlesPositionAndMode)
{
    MakePiece(kTriangle);
    pieceObject->get_transform()->set_localPosition({1.5f, -2, 0.25f});
    ambrel::Dictionary* data = piece->ToData();
    // Going through text matters: the restore then works on the values the JSON parser makes, not
    // on the objects ToData put in the map.
    ambrel::String* text = Json::Serialize(data);
    auto* parsed = PieceData::AsMap(Json::Deserialize(text));
    ASSERT_NE(parsed, nullptr) << ambrel::StringToUTF8(text);

    // Change everything the data holds, then restore it.
    pieceObject->get_transform()->set_localPosition({9, 9, 9});
    spline->GetControlPoint(1)->get_transform()->set_localPosition({7, 7, 0});
    // Leaves two points, so the restore has to create one and cannot merely move those that are
    // there.
    spline->Delete(spline->GetControlPoint(2), true);
    piece->SetMode(1);
    // Taken after the edits above, whose own notifications must not count towards the single one
    // expected from the restore.
    const int changesBefore = probe->changes;
    piece->RestoreData(parsed);
    // RestoreData only begins the work; the points are rebuilt later, so the checks have to wait
    // for frames.
    world.Frames(3);

    ExpectSame(StateOf(spline), kTriangle);
    ExpectNear(pieceObject->get_transform()->get_localPosition(), {1.5f, -2, 0.25f}, "piece position");
    EXPECT_EQ(piece->lineMode, PieceMode::Bezier);
    EXPECT_EQ(spline->get_Interpolation(), SplineInterpolation::Bezier);
    EXPECT_EQ(probe->changes, changesBefore + 1) << "one notification when the restore ends";
    // Looks at the first map, not the parsed one. 1.5 has an exact binary form, so plain equality
    // is enough.
    EXPECT_EQ(PieceData::ToSingle(PieceData::Get(data, LevelPiece::kPositionXKey)), 1.5f);

    // Every restored point carries its handle component and two markers.
    for (int32_t i = 0; i < spline->get_ControlPointCount(); ++i)
    {
        ControlPoint* p = spline->GetControlPoint(i);
        auto* handles = p->GetComponent<PointHandleSync>();
        ASSERT_NE(handles, nullptr);
        EXPECT_EQ(ambrel::StringToUTF8(handles->inMarker->get_name()), LevelPiece::kInHandleMarkerName);
        EXPECT_EQ(ambrel::StringToUTF8(handles->outMarker->get_name()), LevelPiece::kOutHandleMarkerName);
        EXPECT_TRUE(p->get_IndependentHandles());
    }
}

// Mode 0 is bezier and 1 is line. In the third case the piece is set to 1 and the key is taken out
// of every point map, so it has to stay in line mode; in the first it starts at 0, and the stored
// 1 wins.
TEST_F(LevelPieceTest, TheModeKeyOfTheRestoredPointsSwitchesTheModeAndItsAbsenceKeepsIt)
{
    struct Case
    {
        const char* name;
        int startMode;
        int storedMode; // -1: no mode key in the point maps
        PieceMode expected;
    } cases[] = {
        {"stored line mode", 0, 1, PieceMode::Line},
        {"stored bezier mode", 1, 0, PieceMode::Bezier},
        {"no mode key, line kept", 1, -1, PieceMode::Line},
        {"no mode key, bezier kept", 0, -1, PieceMode::Bezier},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePiece(kTriangle, c.name);
        ambrel::Dictionary* data = piece->ToData();
        ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
        for (int32_t i = 0; i < points->size; ++i)
        {
            auto* map = PieceData::AsMap(ambrel::ListGet(points, i));
            if (c.storedMode < 0)
            {
                // A map as a level file without the key would give.
                ambrel::Dictionary* copy = PieceData::NewMap();
                // Copies every entry but the mode key into a new map, which then takes the old
                // map's place in the list, so the rest of the point's data is unchanged.
                for (int32_t k = 0; k < ambrel::DictionaryCount(map); ++k)
                    if (ambrel::StringToUTF8(static_cast<ambrel::String*>(ambrel::DictionaryKeyAt(map, k))) !=
                        LevelPiece::kModeKey)
                        ambrel::DictionarySet(copy, ambrel::DictionaryKeyAt(map, k), ambrel::DictionaryValueAt(map, k));
                (*static_cast<ambrel::ArrayOf<ambrel::Object*>*>(points->items))[i] = copy;
            }
            else
                PieceData::SetInt(map, LevelPiece::kModeKey, c.storedMode);
        }
        // Set after ToData, so the start mode is not in the data. Once the key is gone, only the
        // piece's present mode can decide the result.
        piece->SetMode(c.startMode);
        piece->RestoreData(data);
        world.Frames(3);
        EXPECT_EQ(piece->lineMode, c.expected);
        EXPECT_EQ(spline->get_Interpolation(),
                  c.expected == PieceMode::Line ? SplineInterpolation::Linear : SplineInterpolation::Bezier);
        // Handles follow the mode here because MakePiece makes an editable piece unless told
        // otherwise.
        EXPECT_EQ(piece->showHandles, c.expected == PieceMode::Bezier);
        EXPECT_EQ(spline->get_ControlPointCount(), 3);
    }
}

TEST_F(LevelPieceTest, SetModeSwitchesTheInterpolationAndTellsThePieceAndItsChildren)
{
    MakePiece(kTriangle);
    VE::GameObject* child = spline->GetControlPoint(0)->get_gameObject();
    // A control point's object is a child of the piece, so this probe shows that the message
    // travels down the hierarchy.
    auto* childProbe = world.Add<PieceProbe>(child);
    piece->SetLineMode();
    EXPECT_EQ(spline->get_Interpolation(), SplineInterpolation::Linear);
    EXPECT_FALSE(piece->showHandles);
    EXPECT_EQ(probe->modeMessages, 1);
    EXPECT_EQ(childProbe->modeMessages, 1);
    EXPECT_EQ(childProbe->lastMode, 1);
    piece->SetBezierMode();
    EXPECT_TRUE(piece->showHandles);
    EXPECT_EQ(probe->lastMode, 0);

    // A piece that is not editable never shows handles.
    MakePiece(kTriangle, "Fixed", false);
    piece->SetMode(0);
    // The interpolation still switches on a piece that cannot be edited; only the showing of
    // handles is held back.
    EXPECT_EQ(spline->get_Interpolation(), SplineInterpolation::Bezier);
    EXPECT_FALSE(piece->showHandles);
}

TEST_F(LevelPieceTest, AddPointGoesAfterTheSegmentNearestThePositionAndRemovePointTakesItAway)
{
    MakePiece({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{4, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{4, 4, 0}, {0, 0, 0}, {0, 0, 0}},
               {{0, 4, 0}, {0, 0, 0}, {0, 0, 0}}});
    piece->SetLineMode();
    const int changes = probe->changes;
    ControlPoint* second = spline->GetControlPoint(1);

    // Position (5, 2) is 1 away from the edge x = 4 but about 2.24 from the nearest ends of the
    // edges y = 0 and y = 4. The new point therefore goes between points 1 and 2 and becomes index
    // 2. The z of 8 is dropped.
    piece->AddPoint({5, 2, 8}); // nearest to the segment from (4, 0) to (4, 4)
    ASSERT_EQ(spline->get_ControlPointCount(), 5);
    ControlPoint* added = spline->GetControlPoint(2);
    EXPECT_EQ(spline->GetControlPoint(1), second);
    ExpectNear(added->get_transform()->get_position(), {5, 2, 0}, "the new point, on the plane");
    EXPECT_TRUE(added->get_IndependentHandles());
    auto* handles = added->GetComponent<PointHandleSync>();
    ASSERT_NE(handles, nullptr);
    EXPECT_FALSE(handles->handlesShown) << "line mode shows no handles";
    EXPECT_EQ(probe->changes, changes + 1);

    piece->RemovePoint(added->get_gameObject());
    EXPECT_EQ(spline->get_ControlPointCount(), 4);
    // Index 2 is the corner (4, 4) again; the added point had y = 2 there.
    EXPECT_EQ(spline->GetControlPoint(2)->get_transform()->get_localPosition().y, 4.0f);
    EXPECT_EQ(probe->changes, changes + 2);
    // The point leaves the spline at once, but its object is destroyed only later. op_Implicit
    // asks the engine whether the object still lives, which the raw pointer cannot tell.
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(added));
}

TEST_F(LevelPieceTest, MirrorXTwiceReturnsEveryPointAndHandleAndRecordsTwoUndoSteps)
{
    MakePiece(kTriangle, "Mirrored");
    // Named after the axis it mirrors across: y changes sign and x stays, so the third point goes
    // from (2, 3) to (2, -3) and its in-handle from (1, 0.5) to (1, -0.5).
    piece->MirrorX();
    std::vector<PointState> mirrored = kTriangle;
    for (PointState& p : mirrored)
        p.position.y = -p.position.y, p.in.y = -p.in.y, p.out.y = -p.out.y;
    ExpectSame(StateOf(spline), mirrored);
    world.Frames(4); // the undo step is taken after 0.01 seconds and re-applied
    ExpectSame(StateOf(spline), mirrored);
    EXPECT_TRUE(EditorHistory::CanUndo());

    piece->MirrorX();
    world.Frames(4);
    ExpectSame(StateOf(spline), kTriangle);

    // Takes back the second mirror only, so the once-mirrored shape returns. An undo works through
    // a restore, hence the frames before the check.
    EditorHistory::Undo();
    world.Frames(2);
    ExpectSame(StateOf(spline), mirrored);
    EXPECT_TRUE(EditorHistory::CanUndo());
    EditorHistory::Undo();
    world.Frames(2);
    ExpectSame(StateOf(spline), kTriangle);
    EXPECT_FALSE(EditorHistory::CanUndo()) << "exactly two steps";
    EXPECT_TRUE(EditorHistory::CanRedo());
}

TEST_F(LevelPieceTest, MirrorYNegatesXAndAlsoMirrorsAPieceWithoutHandleComponents)
{
    MakePiece(kTriangle, "Plain", false);
    // The points are read with no frame in between, because a mirror changes them at once; only
    // its undo step comes later.
    piece->MirrorY();
    std::vector<PointState> mirrored = kTriangle;
    for (PointState& p : mirrored)
        p.position.x = -p.position.x, p.in.x = -p.in.x, p.out.x = -p.out.x;
    ExpectSame(StateOf(spline), mirrored);
}

TEST_F(LevelPieceTest, AFailedRestoreEndsWithTheErrorAndKeepsThePointsAddedBefore)
{
    MakePiece(kTriangle);
    {
        LogRecorder log;
        // Holds a complete position but no points key, so the restore fails on looking up the
        // list, before it removes any old point.
        ambrel::Dictionary* data = PieceData::NewMap();
        PieceData::SetFloat(data, LevelPiece::kPositionXKey, 1);
        PieceData::SetFloat(data, LevelPiece::kPositionYKey, 2);
        PieceData::SetFloat(data, LevelPiece::kPositionZKey, 3);
        piece->RestoreData(data);
        world.Frames(2);
        EXPECT_TRUE(log.Contains("KeyNotFoundException")) << "no points key";
        EXPECT_EQ(spline->get_ControlPointCount(), 3) << "nothing was cleared";
    }
    {
        // A recorder of its own, so the error of the first restore cannot satisfy the check of the
        // second.
        LogRecorder log;
        ambrel::Dictionary* data = piece->ToData();
        ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
        // Replaces the second of three point maps. The first point is built, the second is added
        // and then fails on its x, and the third is never reached, which leaves two.
        auto* broken = PieceData::NewMap();
        PieceData::Set(broken, LevelPiece::kPositionXKey, ambrel::NewString("not a number"));
        (*static_cast<ambrel::ArrayOf<ambrel::Object*>*>(points->items))[1] = broken;
        piece->RestoreData(data);
        world.Frames(2);
        EXPECT_TRUE(log.Contains("FormatException"));
        EXPECT_EQ(spline->get_ControlPointCount(), 2) << "the first point stays, the broken one was begun";
    }
}

// An undo and a redo in one frame restore twice before either rebuilt its
// points: the later data wins and the points are not built twice.
TEST_F(LevelPieceTest, TwoRestoresInOneFrameLeaveTheLaterDataOnly)
{
    MakePiece(kTriangle);
    ambrel::Dictionary* triangle = piece->ToData();
    spline->Delete(spline->GetControlPoint(2), true);
    world.Frame();
    ambrel::Dictionary* pair = piece->ToData();
    piece->RestoreData(triangle);
    // No frame runs between the two calls, so both restores are pending together. Building both
    // sets would give 3 + 2 = 5 points instead of 2.
    piece->RestoreData(pair);
    world.Frames(2);
    EXPECT_EQ(spline->get_ControlPointCount(), 2);
    // The other order as well, so that the result follows the later call and not the shorter or
    // longer list.
    piece->RestoreData(pair);
    piece->RestoreData(triangle);
    world.Frames(2);
    ExpectSame(StateOf(spline), kTriangle);
}

// Pieces are restored as soon as they are made (a level opened, a deletion
// undone, a piece duplicated or played), before their spline listed the
// points the copy brought from its prefab: the restored points replace them.
TEST_F(LevelPieceTest, ACopyRestoredAtOnceHasTheRestoredPointsOnly)
{
    MakePiece(kTriangle, "Prefab");
    const std::vector<PointState> pair = {{{1, 1, 0}, {0, 0, 0}, {0, 0, 0}}, {{3, 1, 0}, {0, 0, 0}, {0, 0, 0}}};
    ambrel::Dictionary* data = piece->ToData();
    ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
    // The list belongs to the data map, so this removal and the edits below change what the copy
    // is restored from.
    ambrel::ListRemoveAt(points, 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* map = PieceData::AsMap(ambrel::ListGet(points, i));
        PieceData::SetFloat(map, LevelPiece::kPositionXKey, pair[i].position.x);
        PieceData::SetFloat(map, LevelPiece::kPositionYKey, pair[i].position.y);
        for (const char* key : {LevelPiece::kHandleInXKey, LevelPiece::kHandleInYKey, LevelPiece::kHandleOutXKey,
                                LevelPiece::kHandleOutYKey})
            PieceData::SetFloat(map, key, 0.0f);
    }

    VE::GameObject* copy = VE::EngineObject::Instantiate(holder);
    world.Track(copy);
    auto* copied = copy->GetComponentInChildren<LevelPiece>();
    ASSERT_NE(copied, nullptr);
    // No frame has run since the copy was made, so its piece has not started yet. The prefab's
    // three points must not turn up beside the two restored ones.
    copied->RestoreData(data);
    world.Frames(2);
    Spline* copySpline = copy->GetComponentInChildren<Spline>();
    ExpectSame(StateOf(copySpline), pair);
    // A right count is not enough: an entry could still refer to a destroyed point, so each one is
    // asked whether it lives.
    for (int32_t i = 0; i < copySpline->get_ControlPointCount(); ++i)
        EXPECT_TRUE(VE::EngineObject::op_Implicit(copySpline->GetControlPoint(i))) << "point " << i;
}

// A restore rebuilds its points at the end of the frame; edits made before
// then start from the data being restored, so two edits in one frame (two
// mirrors, a redo and a mirror) compose and their undo steps are exact.
TEST_F(LevelPieceTest, EditsWhileARestoreIsPendingStartFromTheDataBeingRestored)
{
    MakePiece(kTriangle, "Edited");
    // Builds the expected shape from the triangle by flipping signs of positions and handles
    // alike. negateX stands for MirrorY and negateY for MirrorX.
    const auto mirrored = [this](bool negateX, bool negateY)
    {
        std::vector<PointState> points = kTriangle;
        for (PointState& p : points)
            for (Vector3* v : {&p.position, &p.in, &p.out})
                *v = Vector3{negateX ? -v->x : v->x, negateY ? -v->y : v->y, v->z};
        return points;
    };
    ambrel::Dictionary* triangle = piece->ToData();
    spline->Delete(spline->GetControlPoint(2), true);
    world.Frame();
    piece->RestoreData(triangle);
    EXPECT_EQ(spline->get_ControlPointCount(), 0) << "the old points are gone until the end of the frame";
    // While the rebuild is pending, ToData answers with the data being restored although the
    // spline is empty; a save or an edit at this moment would otherwise lose the shape. Comparing
    // the JSON text compares the whole nested content.
    EXPECT_EQ(ambrel::StringToUTF8(Json::Serialize(piece->ToData())), ambrel::StringToUTF8(Json::Serialize(triangle)));
    world.Frames(2);
    ExpectSame(StateOf(spline), kTriangle);
    EditorHistory::Clear();

    // The first mirror's undo step restores (and so rebuilds) in the frame
    // in which the second one's step is taken.
    piece->MirrorY();
    piece->MirrorX();
    world.Frames(4);
    // The third point goes from (2, 3) to (-2, 3) and then to (-2, -3). Had the second mirror
    // started from the cleared spline, or from the shape before the first, one of the sign changes
    // would be missing.
    ExpectSame(StateOf(spline), mirrored(true, true));
    EditorHistory::Undo();
    world.Frames(2);
    ExpectSame(StateOf(spline), mirrored(true, false));
    EditorHistory::Undo();
    world.Frames(2);
    ExpectSame(StateOf(spline), kTriangle);
    EXPECT_FALSE(EditorHistory::CanUndo()) << "one step per mirror";

    // A mirror right after a redo, in its frame.
    EditorHistory::Redo();
    piece->MirrorY();
    world.Frames(4);
    ExpectSame(StateOf(spline), mirrored(false, true));
    EditorHistory::Undo();
    world.Frames(2);
    ExpectSame(StateOf(spline), mirrored(true, true));
}

// Hiding the piece stops the restore's rebuild; the data is kept and the
// rebuild comes when the piece is shown again.
TEST_F(LevelPieceTest, ARestoreStoppedByHidingThePieceFinishesWhenItIsShownAgain)
{
    MakePiece(kTriangle, "Hidden");
    ambrel::Dictionary* triangle = piece->ToData();
    spline->Delete(spline->GetControlPoint(2), true);
    world.Frame();
    piece->RestoreData(triangle);
    // Hides the holder, and the piece with it, in the same frame as the restore and so before the
    // rebuild at the end of that frame.
    holder->SetActive(false);
    world.Frames(2);
    // The old points went when RestoreData was called, and a hidden piece rebuilds none, so the
    // spline stays empty however many frames pass.
    EXPECT_EQ(spline->get_ControlPointCount(), 0);
    EXPECT_EQ(ambrel::StringToUTF8(Json::Serialize(piece->ToData())), ambrel::StringToUTF8(Json::Serialize(triangle)));
    holder->SetActive(true);
    world.Frames(2);
    ExpectSame(StateOf(spline), kTriangle);
}

TEST_F(LevelPieceTest, TheFillIsAMeshOfTheOutlineWithUVsAboutItsCentroidPlacedByTheHolder)
{
    MakePiece({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{4, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{4, 2, 0}, {0, 0, 0}, {0, 0, 0}},
               {{0, 2, 0}, {0, 0, 0}, {0, 0, 0}}});
    holder->get_transform()->set_localEulerAngles({0, 0, 30});
    // Has to be set before the mode switch, which is what makes the fill object here.
    piece->hasFill = true;
    piece->SetLineMode();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(piece->fillObject));
    EXPECT_EQ(ambrel::StringToUTF8(piece->fillObject->get_name()), LevelPiece::kFillName);
    // The fill hangs under the holder beside the piece, not under the piece itself.
    EXPECT_EQ(piece->fillObject->get_transform()->get_parent(), holder->get_transform());
    world.Frames(10); // the fill waits 0.1 seconds

    auto* filter = piece->fillObject->GetComponent<VE::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    VE::Mesh* mesh = filter->get_sharedMesh();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(mesh));
    EXPECT_EQ(ambrel::StringToUTF8(mesh->get_name()), LevelPiece::kFillMeshName);
    ambrel::ArrayOf<Vector3>* v = mesh->get_vertices();
    ambrel::ArrayOf<VE::Vector2>* uv = mesh->get_uv();
    // Fatal, because the loop below uses one index for both arrays.
    ASSERT_EQ(uv->length, v->length);
    Vector3 sum{0, 0, 0};
    for (size_t i = 0; i < v->length; ++i)
        sum = sum + (*v)[i];
    // The mean of the mesh's vertices. With just the four corners of this 4 x 2 outline it is (2,
    // 1), and the corner (4, 2) gets the texture coordinate (2, 1).
    const Vector3 c = sum / static_cast<float>(v->length);
    for (size_t i = 0; i < v->length; ++i)
    {
        EXPECT_NEAR((*uv)[i].x, (*v)[i].x - c.x, 1e-5f);
        EXPECT_NEAR((*uv)[i].y, (*v)[i].y - c.y, 1e-5f);
    }
    // The holder is a root: the fill sits at the world origin, 2 behind, and
    // turned back by the holder's angle.
    ExpectNear(piece->fillObject->get_transform()->get_position(), {0, 0, 2}, "fill position");
    // This is the z part of a quaternion, not an angle. Had the holder's 30 degrees not been
    // turned back, it would be sin(15°), about 0.26.
    EXPECT_NEAR(piece->fillObject->get_transform()->get_rotation().z, 0.0f, 1e-4f);
}

TEST_F(LevelPieceTest, AnOutlineOfTwoPointsBuildsNoFill)
{
    MakePiece({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{4, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    // Made before the mode switch, so that a message logged at any point of the fill's making is
    // caught.
    LogRecorder log;
    piece->hasFill = true;
    piece->SetLineMode();
    // Long enough for the fill's delay to pass; checked earlier, the missing mesh would prove
    // nothing.
    world.Frames(10);
    auto* filter = piece->fillObject->GetComponent<VE::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    // The fill object and its filter exist even for an outline that cannot be filled; what stays
    // unset is the mesh.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(filter->get_sharedMesh()));
    EXPECT_TRUE(log.Contains("at least 3 points"));
}
} // namespace
