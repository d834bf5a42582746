#include "tests/managed/game/editor/EditorInspectorTestWorld.h"

#include "Runtime/objects/GameObject.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/PieceHandles.h"

#include <cctype>

namespace inspectortest
{
namespace
{
// These statics are not tied to one world, so a selection, an undo history or an armed delete
// could otherwise carry over from one test to the next.
void ResetEditorStatics()
{
    Game::EditorHistory::Clear();
    Game::EditorSelection::selected = nullptr;
    Game::EditorLevel::Instance = nullptr;
    Game::BackgroundClick::armed = false;
    Game::DragPreview::instance = nullptr;
    Game::EditablePoint::deleteArmed = false;
}
} // namespace

std::string Utf8(ambrel::String* s)
{
    // Null gets its own text, so a test can tell it from an empty string.
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

std::string Raised(const std::function<void()>& call)
{
    // Only managed exceptions become text; any other C++ exception passes through to the caller.
    try
    {
        call();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
        return exception->klass->name + ": " + Utf8(exception->message);
    }
    return "";
}

EditorWorld::EditorWorld()
    : GameTestWorld({.assemblies = {"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll"},
                     .physics2D = true,
                     .resources = true,
                     .resetStatics = &ResetEditorStatics})
{
    m_Controls = NewGameObject("Controls");
}

EditorWorld::~EditorWorld()
{
    // Runs while the base world is still whole, since base destructors come after this body.
    DestroyRoots();
}

Game::EditorObject* EditorWorld::NewEditorObject(const char* name, const char* kind, VE::GameObject* parent)
{
    VE::GameObject* go = NewGameObject(name, parent);
    Add<VE::CircleCollider2D>(go);
    auto* object = Add<Game::EditorObject>(go);
    object->kind = ambrel::NewString(kind);
    object->gizmoPrefab = GizmoPrefab();
    return object;
}

Game::GizmoRoot* EditorWorld::GizmoPrefab()
{
    if (m_Gizmo != nullptr)
        return m_Gizmo;
    VE::GameObject* root = NewGameObject("GizmoPrefab");
    SetPosition(root, -500.0f, -500.0f);
    m_Gizmo = Add<Game::GizmoRoot>(root);
    // The handles are children of the root, already moved away, and belong to the shared prefab.
    Add<Game::MoveHandle>(NewGameObject("Move", root));
    Add<Game::RotateHandle>(NewGameObject("Rotate", root));
    return m_Gizmo;
}

Game::EditorObject* EditorWorld::NewEditorPrefab(const char* kind)
{
    Game::EditorObject* prefab = NewEditorObject((std::string(kind) + "Prefab").c_str(), kind);
    SetPosition(prefab->get_gameObject(), 500.0f, 500.0f);
    std::string path = std::string(Game::LevelFile::kEditorPrefabFolder) + "/" + kind;
    // The whole path is lowered, folder included, so kind "Box" is registered under a path ending
    // in "/box", while the object's own kind stays "Box". The unsigned cast keeps tolower defined
    // for bytes above 127.
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    GetResourceManagerPtr()->AddResource(path.c_str(),
                                         PPtr<::Object>(&gameworld::NativeOf<::Object>(prefab->get_gameObject())));
    return prefab;
}

Game::EditorLevel* EditorWorld::Level()
{
    if (m_Level != nullptr)
        return m_Level;
    VE::GameObject* container = NewGameObject("ContainerPrefab");
    VE::GameObject* marker = NewEditorObject("MarkerPrefab", Game::LevelFile::kMarkerKind)->get_gameObject();
    SetPosition(marker, 600.0f, 600.0f);
    // Both prefabs are made beforehand because the callback only hands them over.
    m_Level = AddScript<Game::EditorLevel>("Editor", nullptr, [&](Game::EditorLevel* level) {
        level->containerPrefab = container;
        level->markerPrefab = marker;
    });
    return m_Level;
}

InputField* EditorWorld::NewField(const char* name)
{
    return Add<InputField>(NewGameObject(name, m_Controls));
}

VE::UI::Button* EditorWorld::NewButton(const char* name)
{
    return Add<VE::UI::Button>(NewGameObject(name, m_Controls));
}

void EditorWorld::Type(InputField* field, const char* text)
{
    // The text goes in first, so whatever handles the end of the edit finds the new value.
    field->set_text(ambrel::NewString(text));
    field->SendEndEdit();
}

std::string EditorWorld::Text(InputField* field)
{
    return Utf8(field->get_text());
}
} // namespace inspectortest
