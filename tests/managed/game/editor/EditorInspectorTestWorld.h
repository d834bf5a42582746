#pragma once
// The inspector's and the palette's tests: a playing world with 2D physics,
// an editor level (container and marker prefabs), editor prefabs in the
// editor prefab folder, input fields and buttons made as bare components,
// and editor objects made in the scene.
#include "managed/engine-api/Physics2D.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/ui/Button.h"
#include "managed/ui/InputField.h"
#include "tests/managed/game/GameTestWorld.h"

#include <functional>
#include <string>
#include <vector>

namespace inspectortest
{
namespace VE = VeltoEngine;
using VE::UI::InputField;

// Components the tests make bare (texts without fonts, counted objects
// without objects) complain to the log each frame: the log is kept quiet.
class EditorWorld : private gameworld::LogRecorder, public gameworld::GameTestWorld
{
public:
    EditorWorld();
    ~EditorWorld();

    // An active editor object in the scene with a circle collider and the
    // world's gizmo prefab, named name.
    Game::EditorObject* NewEditorObject(const char* name, const char* kind = "Box", VE::GameObject* parent = nullptr);
    // An editor prefab of that kind in the editor prefab folder (an active
    // object far from the level, as the prefab's stand-in).
    Game::EditorObject* NewEditorPrefab(const char* kind);
    // The editor level, woken (its container and marker made).
    Game::EditorLevel* Level();

    InputField* NewField(const char* name);
    VE::UI::Button* NewButton(const char* name);

    // What a user's edit does: the text typed, then the end of the edit.
    static void Type(InputField* field, const char* text);
    static void Focus(InputField* field, bool focused) { field->m_IsEditing = focused; }
    static std::string Text(InputField* field);

private:
    Game::GizmoRoot* GizmoPrefab();
    Game::EditorLevel* m_Level = nullptr;
    Game::GizmoRoot* m_Gizmo = nullptr;
    VE::GameObject* m_Controls = nullptr;
};

std::string Utf8(ambrel::String* s);
// The class name of the managed exception the call raises ("" when none),
// with its message after a colon.
std::string Raised(const std::function<void()>& call);
} // namespace inspectortest
