// Random editor sessions (fixed seeds): creations, deletions, moves, turns,
// scalings, typed moves, selections, level numbers, duplicates and piece
// edits mixed with undo and redo. Every undo gives back the level text from
// before its step, every redo the text from after it; undoing everything
// gives the empty level, redoing everything the end of the session.
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/editor/EditorTestWorld.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace editorworld;
using namespace Game;
using VE::Quaternion;
using VE::Vector3;

// Command's create step indexes this with Pick(5), so the count there has to follow a change here.
// The "Piece" entry also feeds the piece edit step, which finds nothing to edit until one has been
// created.
constexpr const char* kKinds[] = {"Box", "Counted", "Shaded", "Tinted", "Piece"};

// Where two texts part, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    // The excerpt is 240 characters long and starts up to 120 before the first difference: texts
    // that part at 500 are shown from 380. When one text is the start of the other, the loop stops
    // at the shorter one's end, so substr still gets a valid position.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // Below 120 the unsigned subtraction would wrap round, so the excerpt then starts at 0.
    const size_t from = at > 120 ? at - 120 : 0;
    return "\n  " + a.substr(from, 240) + "\n  " + b.substr(from, 240);
}

class EditorCoreRandom : public ::testing::TestWithParam<unsigned>
{
protected:
    EditorWorld world;
    EditorLevel* level = nullptr;
    // The seed fixes the engine's numbers, but the standard leaves the distributions' algorithms
    // open, so a failing step number can be counted on to come back only with the same standard
    // library.
    std::mt19937 random{GetParam()};

    void SetUp() override
    {
        // Command uses the result of FindEditorPrefab without a null check, so the kinds have to
        // be there before the first step.
        world.AddStandardPrefabs();
        level = world.NewLevel();
        world.MainCamera();
    }

    // The bounds are inclusive, giving 0 to count - 1. A count of 0 would make an invalid range,
    // so callers with a possibly empty list test it first.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    float Number(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    // Quarters and eighths: values the level text holds exactly.
    float Step(float low, float high) { return static_cast<float>(static_cast<int>(Number(low, high) * 8)) / 8; }

    // Leaves out markers, so the steps that go through Any never delete, move or duplicate one.
    // The list is gathered anew on each call because steps, undo and redo change what the level
    // holds.
    std::vector<EditorObject*> Objects()
    {
        std::vector<EditorObject*> objects; // each also held by the scene
        ambrel::ArrayOf<EditorObject*>* all = level->GetComponentsInChildren<EditorObject>(false);
        for (uint32_t i = 0; i < all->length; ++i)
            if (Utf8((*all)[i]->kind) != LevelFile::kMarkerKind)
                objects.push_back((*all)[i]);
        return objects;
    }

    // A null kind accepts every kind. The result is null when nothing fits, which Command's steps
    // take as "no step possible", apart from select, where null means deselecting.
    EditorObject* Any(const char* kind = nullptr)
    {
        std::vector<EditorObject*> objects;
        for (EditorObject* o : Objects())
            if (kind == nullptr || Utf8(o->kind) == kind)
                objects.push_back(o);
        return objects.empty() ? nullptr : objects[Pick(static_cast<int>(objects.size()))];
    }

    ambrel::Dictionary* RandomPiece()
    {
        // to_string writes six decimals, enough for eighths: -0.375 becomes "-0.375000" and reads
        // back as the same value.
        std::string text = "{\"x\":" + std::to_string(Step(-1, 1)) + ",\"y\":0,\"z\":0,\"points\":[";
        // Gives 3 to 5 points.
        const int points = 3 + Pick(3);
        for (int i = 0; i < points; ++i)
            text += std::string(i ? "," : "") + "{\"x\":" + std::to_string(Step(-3, 3)) + ",\"y\":" +
                    std::to_string(Step(-3, 3)) + R"(,"z":0,"inX":-0.5,"inY":0,"inZ":0,"outX":0.5,"outY":0,"outZ":0,"mode":)" +
                    std::to_string(Pick(2)) + "}";
        return PieceData::AsMap(Json::Deserialize(Str((text + "]}").c_str())));
    }

    // Fills in the state before the step and leaves the new value to the caller, who sets the one
    // that belongs to the mode. It must run before anything changes the object, or undo would have
    // the wrong values to go back to. Position and rotation are taken in world space, the scale
    // locally.
    TransformAction* NewTransform(EditorObject* o, TransformActionMode mode)
    {
        auto* action = VE::New<TransformAction>(mode);
        VE::Transform* t = o->get_transform();
        action->objectName = o->get_gameObject()->get_name();
        action->oldPosition = t->get_position();
        action->oldRotation = t->get_rotation();
        action->oldScale = t->get_localScale();
        return action;
    }

    // One recorded step; false when the chosen step has nothing to work on.
    bool Command(std::string& what)
    {
        // Creating has two of the eleven numbers and deleting one, so the level tends to grow and
        // later steps find objects to work on.
        switch (Pick(11))
        {
        case 0:
        case 1:
        {
            const char* kind = kKinds[Pick(5)];
            what = std::string("create ") + kind;
            // Creating, deleting, selecting, the level setters and the typed move are not handed
            // to Record here. The test still counts each as one undo entry, so those calls have to
            // record exactly one themselves; none or two would shift its texts against the
            // editor's stack.
            level->CreateObject(FindEditorPrefab(Str(kind))->get_gameObject(), {Step(-5, 5), Step(-9, 9), 0},
                                Quaternion::Euler(0, 0, static_cast<float>(Pick(8) * 45)));
            return true;
        }
        case 2:
            if (EditorObject* o = Any())
            {
                what = "delete";
                level->DeleteObject(o->get_gameObject());
                return true;
            }
            return false;
        case 3:
            if (EditorObject* o = Any())
            {
                what = "move";
                TransformAction* a = NewTransform(o, TransformActionMode::Position);
                a->newPosition = {Step(-5, 5), Step(-9, 9), 0};
                // The transform is not touched here: the action carries the old and the new
                // position, and Record takes it from there.
                EditorHistory::Record(a, true);
                return true;
            }
            return false;
        case 4:
            if (EditorObject* o = Any())
            {
                what = "rotate";
                TransformAction* a = NewTransform(o, TransformActionMode::Rotation);
                a->newRotation = Quaternion::Euler(0, 0, static_cast<float>(Pick(8) * 45));
                EditorHistory::Record(a, true);
                return true;
            }
            return false;
        case 5:
            if (EditorObject* o = Any())
            {
                what = "scale";
                TransformAction* a = NewTransform(o, TransformActionMode::Scale);
                // Step cuts towards zero to eighths: 2.3 becomes 18.4, then 18, then 2.25. The low
                // end 0.5 is itself a multiple of an eighth, so the scale never reaches zero.
                const float s = Step(0.5f, 3);
                a->newScale = {s, s, s};
                EditorHistory::Record(a, true);
                return true;
            }
            return false;
        case 6:
        {
            // One time in four, and whenever the level has no object, this selects nothing. It
            // still returns true, as a recorded select of nothing counts as a step too.
            EditorObject* o = Pick(4) == 0 ? nullptr : Any();
            what = "select";
            EditorSelection::Select(o, true);
            return true;
        }
        case 7:
            what = "level numbers";
            // The value drawn may equal the present one, for example the same mode again. That
            // also counts as a step, so the setters have to record it even though the text stays
            // the same.
            switch (Pick(5))
            {
            case 0: level->SetThrowsLeft(1 + Pick(9)); break;
            case 1: level->SetGravityScale(Step(0, 2)); break;
            case 2: level->SetThrowForce(Step(1, 9)); break;
            case 3: level->SetLevelName(Str(("Level " + std::to_string(Pick(100))).c_str())); break;
            default: level->SetMode(static_cast<LevelMode>(Pick(2))); break;
            }
            return true;
        case 8:
            if (EditorObject* o = Any())
            {
                what = "duplicate";
                auto* a = VE::New<CreateFromDataAction>();
                // Going through JSON text gives the action a map of its own, sharing nothing with
                // the one ToData returned.
                a->data = PieceData::AsMap(Json::Deserialize(Json::Serialize(o->ToData())));
                a->parent = level->container->get_transform();
                EditorHistory::Record(a, true);
                return true;
            }
            return false;
        case 9:
            if (EditorObject* o = Any("Piece"))
            {
                what = "piece edit";
                auto* a = VE::New<PieceDataAction>();
                // The old data is read before the edit is recorded. Only objects of kind "Piece"
                // get here, which is why the LevelPiece is used without a null check.
                a->oldData = o->GetComponentInChildren<LevelPiece>()->ToData();
                a->newData = RandomPiece();
                a->objectName = o->get_gameObject()->get_name();
                EditorHistory::Record(a, true);
                return true;
            }
            return false;
        default:
            // The selection can be missing, and a selected object can be without a move handle;
            // both end in false and leave the history alone.
            if (EditorObject* o = EditorSelection::GetLiveSelection())
                if (auto* handle = o->GetComponentInChildren<MoveHandle>())
                {
                    what = "typed move";
                    handle->MoveTo(Step(-8, 8), Step(-12, 12), 0);
                    return true;
                }
            return false;
        }
    }

    // Each call moves the world on by a frame, so it is more than a read: every undo, redo and
    // step of the session is followed by one.
    std::string Text()
    {
        world.Frame(); // piece data is restored over a frame
        return CanonicalText(level->ToText());
    }
};

TEST_P(EditorCoreRandom, UndoAndRedoRetraceEveryStepOfASession)
{
    // The two vectors mirror the editor's stacks. After texts T0, T1, T2 the undo texts are T0, T1
    // and the current one is T2; an undo must give T1, leaving T0 to undo, T2 to redo and T1 as
    // current.
    std::vector<std::string> undoTexts; // the text before each step on the undo stack
    std::vector<std::string> redoTexts; // the text after each step on the redo stack
    const std::string start = Text();
    std::string current = start;
    int steps = 0;
    for (int i = 0; i < 300; ++i)
    {
        // 0 and 1 undo and 2 redoes. With nothing to undo, 0 and 1 redo if they can; what remains
        // becomes a new step.
        const int choice = Pick(10);
        if (choice < 2 && EditorHistory::CanUndo())
        {
            EditorHistory::Undo();
            const std::string after = Text();
            // back() on an empty vector is undefined, so this comes first. It fails when the
            // editor can undo more often than steps were made.
            ASSERT_FALSE(undoTexts.empty());
            ASSERT_EQ(after, undoTexts.back()) << "undo at step " << i << FirstDifference(after, undoTexts.back());
            undoTexts.pop_back();
            redoTexts.push_back(current);
            current = after;
        }
        else if (choice < 3 && EditorHistory::CanRedo())
        {
            EditorHistory::Redo();
            const std::string after = Text();
            ASSERT_FALSE(redoTexts.empty());
            ASSERT_EQ(after, redoTexts.back()) << "redo at step " << i << FirstDifference(after, redoTexts.back());
            redoTexts.pop_back();
            undoTexts.push_back(current);
            current = after;
        }
        else
        {
            std::string what;
            if (!Command(what))
                continue;
            ++steps;
            // The text from before the step has to be saved before current is overwritten. A new
            // step ends the redo branch, in these texts as in the editor.
            undoTexts.push_back(current);
            redoTexts.clear();
            current = Text();
            ASSERT_EQ(EditorHistory::CanRedo(), false) << what << " at step " << i;
        }
    }
    // Rounds that undo, redo or find nothing to work on do not count; this makes sure enough real
    // steps were left to test.
    EXPECT_GT(steps, 100);
    while (EditorHistory::CanRedo())
        EditorHistory::Redo();
    const std::string end = Text();
    // The next redo is at the back, so the front holds the last one: with T3, T2 stacked and T1
    // current, redoing everything passes T2 and ends at T3.
    const std::string expectedEnd = redoTexts.empty() ? current : redoTexts.front();
    ASSERT_EQ(end, expectedEnd) << FirstDifference(end, expectedEnd);
    while (EditorHistory::CanUndo())
        EditorHistory::Undo();
    const std::string undone = Text();
    EXPECT_EQ(undone, start) << FirstDifference(undone, start);
    // Going down to the empty level must have kept the whole redo stack, or this would stop short
    // of the end.
    while (EditorHistory::CanRedo())
        EditorHistory::Redo();
    const std::string redone = Text();
    EXPECT_EQ(redone, end) << FirstDifference(redone, end);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditorCoreRandom, ::testing::Values(1u, 2u, 3u));
} // namespace
