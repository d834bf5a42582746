// The editor's undo history: order of undo and redo, recording without
// doing, the redo stack emptied by a new record, and an action whose undo
// or redo fails staying in the history.
#include "managed/game/level/EditorUndo.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include "Platform/ambrel/ClassBuilder.h"

#include <string>
#include <vector>

namespace historytest
{
constexpr const char* kTestAssembly = "Assembly - HistoryTests.dll";

// One vector shared by every test that uses it: it is built on the first call and outlives each
// test, so SetUp has to clear it or lines from an earlier test would count here.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Writes "do <label>" and "undo <label>"; fails instead while `failing`.
struct NoteAction : Game::EditorAction
{
    ambrel::String* label;
    // Read at call time, so a test can set it on an action that is already in the history and make
    // its next Undo or Redo throw.
    bool failing;

    void Do() { Note("do "); }
    void Undo() { Note("undo "); }
    void Note(const char* what)
    {
        // The raise comes before the push, so a failed call leaves no line in the journal.
        if (failing)
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "failed"));
        Journal().push_back(what + ambrel::StringToUTF8(label));
    }
};
} // namespace historytest

AMBREL_MANAGED_NAME(historytest::NoteAction, "HistoryTests", "NoteAction")

AMBREL_REGISTER(EditorHistoryTestClasses)
{
    using namespace ambrel;
    using historytest::NoteAction;
    // Registers Do and Undo as virtual methods under the parent EditorAction, the type the history
    // records; the journal lines depend on the history's calls reaching them.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<NoteAction>(historytest::kTestAssembly, "HistoryTests", "NoteAction")
        .Parent("Game", "EditorAction")
        .Field("label", &NoteAction::label)
        .Field("failing", &NoteAction::failing)
        .Method<&NoteAction::Do>("Do", kVirtual)
        .Method<&NoteAction::Undo>("Undo", kVirtual);
}

namespace
{
using namespace historytest;
using Game::EditorHistory;
using Journal_t = std::vector<std::string>;

class EditorHistoryTest : public ::testing::Test
{
protected:
    // Constructed before SetUp and destroyed after TearDown, so both clear the history while the
    // managed world still exists.
    kittest::World world{kTestAssembly};

    void SetUp() override
    {
        EditorHistory::Clear();
        Journal().clear();
    }
    void TearDown() override { EditorHistory::Clear(); }

    NoteAction* Action(const char* label)
    {
        auto* action = static_cast<NoteAction*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<NoteAction>()));
        action->label = ambrel::NewString(label);
        return action;
    }
};

TEST_F(EditorHistoryTest, UndoAndRedoRunInStackOrderAndANewRecordEmptiesTheRedoStack)
{
    EditorHistory::Record(Action("a"), true);
    EditorHistory::Record(Action("b"), true);
    // With false the action goes on the undo stack without its Do being run: the journal gets no
    // "do quiet", yet the first Undo writes "undo quiet".
    EditorHistory::Record(Action("quiet"), false);
    EditorHistory::Undo();
    EditorHistory::Undo();
    EditorHistory::Undo();
    EditorHistory::Redo();
    EXPECT_EQ(Journal(), (Journal_t{"do a", "do b", "undo quiet", "undo b", "undo a", "do a"}));
    EXPECT_TRUE(EditorHistory::CanRedo());
    // At this point "b" and "quiet" still wait for redo and "a" has been redone. Recording "c"
    // drops the waiting two.
    EditorHistory::Record(Action("c"), true);
    EXPECT_FALSE(EditorHistory::CanRedo());
    // The undo stack holds "a" and "c", so the three calls undo "c", then "a", then find nothing.
    // The last journal line therefore stays "undo a".
    EditorHistory::Undo();
    EditorHistory::Undo();
    EditorHistory::Undo(); // empty: nothing
    EXPECT_FALSE(EditorHistory::CanUndo());
    EXPECT_EQ(Journal().back(), "undo a");
}

TEST_F(EditorHistoryTest, AnActionWhoseUndoOrRedoFailsStaysWhereItWas)
{
    NoteAction* action = Action("a");
    EditorHistory::Record(action, true);
    action->failing = true;
    EXPECT_ANY_THROW(EditorHistory::Undo());
    EXPECT_TRUE(EditorHistory::CanUndo()) << "the failed undo keeps the action";
    EXPECT_FALSE(EditorHistory::CanRedo());

    action->failing = false;
    EditorHistory::Undo();
    action->failing = true;
    EXPECT_ANY_THROW(EditorHistory::Redo());
    EXPECT_TRUE(EditorHistory::CanRedo()) << "the failed redo keeps the action";

    // A record whose action fails records nothing and keeps the redo stack.
    NoteAction* broken = Action("b");
    broken->failing = true;
    // Undoing "a" left the undo stack empty, so CanUndo would turn true if the failing "b" had
    // been pushed before its Do ran.
    EXPECT_ANY_THROW(EditorHistory::Record(broken, true));
    EXPECT_FALSE(EditorHistory::CanUndo());
    EXPECT_TRUE(EditorHistory::CanRedo());
}
} // namespace
