/*
 * Polls the keyboard once per frame and sends messages to listed objects when a key chord is
 * pressed. Update stops early when shortcuts are disabled or an input field is selected; otherwise
 * it reads the modifier and shift state once and hands the same values to each command. The
 * command decides by itself whether its chord and the play state fit, then messages its targets.
 */
#include "managed/game/editor/EditorShortcuts.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Input.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/InputField.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

bool EditorShortcuts::enabled = true;
bool EditorShortcuts::playing = false;

namespace
{
// The platform whose modifier is the command key.
constexpr int32_t kCommandKeyPlatform = 1;

// A method of that name some script on the active object could receive the
// message with (no argument or one), found along the class chain.
bool HasReceiver(GameObject* target, const char* methodName)
{
    // An inactive target counts as having no receiver, whatever its scripts declare.
    if (!target->get_activeInHierarchy())
        return false;
    auto* scripts = static_cast<ambrel::ArrayOf<MonoBehaviour*>*>(
        target->GetComponentsInternal(TypeOf<MonoBehaviour>(), true, false, true, false, nullptr));
    if (scripts == nullptr)
        return false;
    for (MonoBehaviour* script : *scripts)
    {
        if (script == nullptr)
            continue;
        // DeclaredMethod is asked class by class, so the walk to the parents is what finds an
        // inherited method.
        for (const ambrel::Class* k = script->klass; k != nullptr; k = k->parent)
            if (ambrel::DeclaredMethod(k, methodName, 0) != nullptr || ambrel::DeclaredMethod(k, methodName, 1) != nullptr)
                return true;
    }
    return false;
}
} // namespace

void KeyCommand::Check(bool modifierDown, bool shiftDown, bool isPlaying)
{
    // Equality, not "at least": with needsModifier true and needsShift false, modifier plus shift
    // gives true == true but true == false, so the command does not fire.
    const bool chord = modifierDown == needsModifier && shiftDown == needsShift;
    const bool allowed = !isPlaying || allowedWhilePlaying;
    // Tests the press and not the held key, so holding a chord runs the command once.
    if (chord && allowed && Input::GetKeyDown(keyCode))
        Execute();
}

void KeyCommand::Execute()
{
    Debug::Log(ambrel::Concat("Shortcut: ", name));
    if (targets == nullptr)
        return;
    const std::string method = ambrel::StringToUTF8(methodName);
    for (int32_t i = 0; i < targets->size; ++i)
    {
        Ref<GameObject> target = static_cast<GameObject*>(ambrel::ListGet(targets, i));
        // The message requires a receiver: a target without one is reported
        // and the others still get it.
        if (!HasReceiver(target, method.c_str()))
            Debug::LogError(ambrel::Concat("SendMessage ", methodName, " has no receiver!"), target);
        // Sent even after the error above, and the loop goes on to the next target either way.
        target->SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
}

void EditorShortcuts::Ctor()
{
    controlKey1 = KeyCodes::kLeftControl;
    controlKey2 = KeyCodes::kRightControl;
    commandKey1 = KeyCodes::kLeftCommand;
    commandKey2 = KeyCodes::kRightCommand;
}

void EditorShortcuts::Update()
{
    Ref<UI::EventSystem> events = UI::EventSystem::get_activeSystem();
    Ref<UI::InputField> field = nullptr;
    if (Ref<GameObject> selected = events->get_currentSelection())
        field = selected->GetComponent<UI::InputField>();
    if (!enabled)
        return;
    // Typing into a selected input field would otherwise trigger commands with its letters.
    if (field)
        return;
    const bool commandKeys = static_cast<int32_t>(Application::get_platform()) == kCommandKeyPlatform;
    // Only one pair counts on a given platform: where the command keys are used, a held control
    // key does not act as the modifier.
    const int32_t first = commandKeys ? commandKey1 : controlKey1;
    const int32_t second = commandKeys ? commandKey2 : controlKey2;
    const bool modifierDown = Input::GetKey(first) || Input::GetKey(second);
    const bool shiftDown = Input::GetKey(KeyCodes::kLeftShift) || Input::GetKey(KeyCodes::kRightShift);
    if (commands == nullptr)
        return;
    // The loop does not stop at a match, so two commands with the same chord both run, in list
    // order.
    for (int32_t i = 0; i < commands->size; ++i)
    {
        Ref<KeyCommand> command = static_cast<KeyCommand*>(ambrel::ListGet(commands, i));
        command->Check(modifierDown, shiftDown, playing);
    }
}
} // namespace Game
