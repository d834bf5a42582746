// The editor's keyboard shortcuts: the modifier and shift state must match a
// command's chord exactly, only commands allowed while playing fire then,
// nothing fires while a text field has focus or the file dialog is open, and
// a command sends its message to every target in order, reporting a target
// without a receiver while the others still get it.
#include "Runtime/player/InputManager.h"
#include "managed/game/editor/EditorShortcuts.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/InputField.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include "Platform/ambrel/ClassBuilder.h"

#include <string>
#include <vector>

namespace shortcuttest
{
// The class registration below and the fixture's world both take this name, so the receiver is
// registered in the assembly the test world is built for.
constexpr const char* kTestAssembly = "Assembly - EditorFilesShortcutTests.dll";

// The list is created on first use and then shared by every test in the process, so it keeps its
// entries until somebody clears it. SetUp and Press both do.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Notes "<object name>.<message>" for the messages a command sends.
struct ShortcutReceiver : VeltoEngine::MonoBehaviour
{
    // The object's name comes first so that a test can tell which target got the message: Undo on
    // the object "Editor" is noted as "Editor.Undo".
    void Note(const char* message)
    {
        Journal().push_back(ambrel::StringToUTF8(get_gameObject()->get_name()) + "." + message);
    }
    void Undo() { Note("Undo"); }
    void Redo() { Note("Redo"); }
    void Save() { Note("Save"); }
    void Play() { Note("Play"); }
};
} // namespace shortcuttest

AMBREL_MANAGED_NAME(shortcuttest::ShortcutReceiver, "EditorFilesShortcutTests", "ShortcutReceiver")

AMBREL_REGISTER(EditorFilesShortcutTestClasses)
{
    using namespace ambrel;
    using shortcuttest::ShortcutReceiver;
    // The strings given to Method are the message names that AddCommand puts into a command's
    // methodName. A new message needs its method and its line here.
    DefineClass<ShortcutReceiver>(shortcuttest::kTestAssembly, "EditorFilesShortcutTests", "ShortcutReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&ShortcutReceiver::Undo>("Undo")
        .Method<&ShortcutReceiver::Redo>("Redo")
        .Method<&ShortcutReceiver::Save>("Save")
        .Method<&ShortcutReceiver::Play>("Play");
}

namespace
{
using namespace shortcuttest;
using Game::EditorShortcuts;
using Game::KeyCommand;
namespace KeyCodes = Game::KeyCodes;
namespace VE = VeltoEngine;
using Strings = std::vector<std::string>;

constexpr int32_t kKeyZ = 122;
constexpr int32_t kKeyS = 115;
constexpr int32_t kKeyP = 112;

// The tests fill this by position, so the order of the fields matters: {true, false, false} is a
// chord with the modifier, without shift, not allowed while playing.
struct Chord
{
    bool modifier;
    bool shift;
    bool whilePlaying;
};

class EditorShortcutsTest : public ::testing::Test
{
protected:
    kittest::World world{kTestAssembly};
    gameworld::LogRecorder quiet;
    InputManager* input = nullptr;
    VE::UI::EventSystem* events = nullptr;
    VE::GameObject* receiver = nullptr;
    EditorShortcuts* shortcuts = nullptr;

    void SetUp() override
    {
        input = gameworld::ResetInputManager();
        // These two flags are static and outlive a test, so they are set before each test and put
        // back after it.
        EditorShortcuts::enabled = true;
        EditorShortcuts::playing = false;
        Journal().clear();
        events = world.Add<VE::UI::EventSystem>(world.NewGameObject("Events"));
        receiver = world.NewGameObject("Editor");
        world.Add<ShortcutReceiver>(receiver);
        shortcuts = world.Add<EditorShortcuts>(world.NewGameObject("Shortcuts"));
        // The component gets an empty list here because AddCommand only appends to it.
        shortcuts->commands = ambrel::NewList(VE::ManagedClassOf<KeyCommand>());
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so a key left down or a play state left on does not
        // reach the next test.
        input->ResetInput();
        EditorShortcuts::enabled = true;
        EditorShortcuts::playing = false;
    }

    // Builds a command and appends it, so the order of the calls is the order of the list. An
    // empty targets argument stands for the "Editor" receiver, which means a command without
    // targets cannot be made through this helper.
    KeyCommand* AddCommand(const char* message, int32_t key, Chord chord, std::vector<VE::GameObject*> targets = {})
    {
        auto* command = static_cast<KeyCommand*>(ambrel::NewObject(VE::ManagedClassOf<KeyCommand>()));
        // The name differs from the message, "Undo command" against "Undo", so that a test can
        // look for the command's own name in the log.
        command->name = ambrel::NewString((std::string(message) + " command").c_str());
        command->keyCode = key;
        command->needsModifier = chord.modifier;
        command->needsShift = chord.shift;
        command->allowedWhilePlaying = chord.whilePlaying;
        command->methodName = ambrel::NewString(message);
        command->targets = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
        if (targets.empty())
            targets.push_back(receiver);
        for (VE::GameObject* target : targets)
            ambrel::ListAdd(command->targets, target);
        ambrel::ListAdd(shortcuts->commands, command);
        return command;
    }
    // The key goes down and up with the held keys held throughout.
    Strings Press(int32_t key, std::vector<int32_t> held = {})
    {
        // Cleared first, so the returned list covers this one press and nothing from an earlier
        // one.
        Journal().clear();
        for (int32_t h : held)
            input->SetKeyState(h, true);
        // The held keys get a frame of their own before the key goes down, so the modifier state
        // is already in place in the frame that sees the key press.
        world.Frame();
        input->SetKeyState(key, true);
        world.Frame();
        input->SetKeyState(key, false);
        for (int32_t h : held)
            input->SetKeyState(h, false);
        // This frame takes in the releases, so the next Press starts with all its keys up.
        // Anything fired on a release would also land in the returned list.
        world.Frame();
        return Journal();
    }
};

TEST_F(EditorShortcutsTest, TheModifierAndShiftStateMustMatchTheChordExactly)
{
    // Four commands share one key and cover the four combinations of modifier and shift. A command
    // that ignored one of the two states would fire beside the right one and add a second entry.
    AddCommand("Undo", kKeyZ, {false, false, false});
    AddCommand("Redo", kKeyZ, {true, false, false});
    AddCommand("Save", kKeyZ, {false, true, false});
    AddCommand("Play", kKeyZ, {true, true, false});
    const struct
    {
        std::vector<int32_t> held;
        const char* fired;
    } cases[] = {
        {{}, "Editor.Undo"},
        {{KeyCodes::kLeftControl}, "Editor.Redo"},
        {{KeyCodes::kRightControl}, "Editor.Redo"},
        {{KeyCodes::kLeftShift}, "Editor.Save"},
        {{KeyCodes::kRightShift}, "Editor.Save"},
        {{KeyCodes::kLeftControl, KeyCodes::kRightShift}, "Editor.Play"},
        // The command keys are the modifier only where the platform has them.
        {{KeyCodes::kLeftCommand}, "Editor.Undo"},
    };
    // The whole list is compared, so each case demands exactly one message, not just that the
    // expected one is among them.
    for (const auto& c : cases)
        EXPECT_EQ(Press(kKeyZ, c.held), Strings{c.fired}) << "held keys: " << c.held.size();
    EXPECT_EQ(Press(kKeyS), Strings{}) << "another key fires nothing";
}

TEST_F(EditorShortcutsTest, WhilePlayingOnlyCommandsAllowedThenFireAndInListOrder)
{
    AddCommand("Undo", kKeyZ, {false, false, false});
    AddCommand("Play", kKeyZ, {false, false, true});
    AddCommand("Save", kKeyZ, {false, false, true});
    // Outside play all three fire, which shows that allowedWhilePlaying adds a permission and does
    // not tie a command to play mode.
    EXPECT_EQ(Press(kKeyZ), (Strings{"Editor.Undo", "Editor.Play", "Editor.Save"}));
    EditorShortcuts::playing = true;
    EXPECT_EQ(Press(kKeyZ), (Strings{"Editor.Play", "Editor.Save"}));
}

TEST_F(EditorShortcutsTest, NothingFiresWhileTheDialogIsOpenOrATextFieldHasFocus)
{
    // The command is allowed while playing and its chord is pressed exactly, so only the closed
    // gate or the focus can keep it silent.
    AddCommand("Save", kKeyS, {true, false, true});
    const std::vector<int32_t> control{KeyCodes::kLeftControl};

    EditorShortcuts::enabled = false;
    EXPECT_EQ(Press(kKeyS, control), Strings{});
    EditorShortcuts::enabled = true;

    VE::GameObject* fieldObject = world.NewGameObject("Name field");
    world.Add<VE::UI::InputField>(fieldObject);
    // Focus is whatever object the event system has selected; the text field is recognised by the
    // InputField component on it.
    events->SetSelection(fieldObject);
    EXPECT_EQ(Press(kKeyS, control), Strings{});

    // Focus on something that is no text field leaves the shortcuts on.
    events->SetSelection(receiver);
    // The same press now fires, which proves that the empty results above came from the two blocks
    // and not from a command that never works.
    EXPECT_EQ(Press(kKeyS, control), Strings{"Editor.Save"});
}

TEST_F(EditorShortcutsTest, ACommandSendsToEveryTargetAndReportsOneWithoutReceiver)
{
    // This object has no ShortcutReceiver. It stands between two that have one, so the message
    // reaching "Second" shows that the failed target does not end the loop.
    VE::GameObject* deaf = world.NewGameObject("Deaf");
    VE::GameObject* second = world.NewGameObject("Second");
    world.Add<ShortcutReceiver>(second);
    AddCommand("Undo", kKeyZ, {false, false, false}, {receiver, deaf, second});

    gameworld::LogRecorder log;
    EXPECT_EQ(Press(kKeyZ), (Strings{"Editor.Undo", "Second.Undo"}));
    EXPECT_EQ(log.Count("Undo command"), 1u) << "the command's name is logged";
    // An assertion that stops the test, because the loop below would check nothing and pass if no
    // such entry existed.
    ASSERT_EQ(log.Count("has no receiver"), 1u);
    for (const auto& entry : log.Entries())
        if (entry.message.find("has no receiver") != std::string::npos)
        {
            EXPECT_EQ(entry.type, kLogTypeError);
            EXPECT_NE(entry.message.find("Undo"), std::string::npos) << entry.message;
        }
}
} // namespace
