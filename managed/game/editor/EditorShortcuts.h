#pragma once
// The level editor's keyboard shortcuts: key chords that send a message to
// target objects. Every frame EditorShortcuts reads the modifier and shift
// keys and lets each KeyCommand test its chord. Shortcuts are off while a
// text field has focus, while the file dialog is open (enabled) and, for
// commands not allowed then, while the level is played (playing).
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::String;

// Engine key codes the shortcuts use.
namespace KeyCodes
{
constexpr int32_t kRightShift = 303;
constexpr int32_t kLeftShift = 304;
constexpr int32_t kRightControl = 305;
constexpr int32_t kLeftControl = 306;
constexpr int32_t kRightCommand = 309;
constexpr int32_t kLeftCommand = 310;
} // namespace KeyCodes

struct KeyCommand : Object
{
    String* name;
    int32_t keyCode;
    // Both must match the held state exactly: a chord without the modifier
    // does not fire while the modifier is held.
    bool needsModifier;
    bool needsShift;
    bool allowedWhilePlaying;
    String* methodName;
    ambrel::List* targets; // List`1 of GameObject, in sending order

    // Executes when the chord and the play state match and the key went
    // down this frame.
    void Check(bool modifierDown, bool shiftDown, bool playing);
    // Logs the command and sends methodName to every target in order; a
    // target without a receiver is reported by the engine, the others still
    // get the message.
    void Execute();
};

struct EditorShortcuts : VeltoEngine::MonoBehaviour
{
    int32_t controlKey1;
    int32_t controlKey2;
    int32_t commandKey1;
    int32_t commandKey2;
    ambrel::List* commands; // List`1 of KeyCommand

    // Off while the file dialog is shown.
    static bool enabled;
    // Set while the edited level is being played.
    static bool playing;

    void Ctor();
    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::KeyCommand, "Game", "KeyCommand")
AMBREL_MANAGED_NAME(Game::EditorShortcuts, "Game", "EditorShortcuts")
