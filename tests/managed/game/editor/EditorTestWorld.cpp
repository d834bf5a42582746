/*
 * Builds the world the level editor tests run in and gives them helpers to read its state. Prefabs
 * are parented under one inactive holder and registered as resources by path, while the level and
 * its UI object are made outside that holder. The level and the camera are made on request, and a
 * test must call NewLevel before it counts editor objects. Editor state held in statics is cleared
 * through a hook given to the base world and once more on destruction. The string helpers turn
 * script strings into std::string, and CanonicalText lets two level texts be compared whatever the
 * order of their objects.
 */
#include "tests/managed/game/editor/EditorTestWorld.h"

#include "managed/kits/curvy/Curvy.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/services/Json.h"

#include <algorithm>
#include <vector>

namespace editorworld
{
namespace
{
// These statics belong to the process, not to a world, so undo steps, a selection or a level left
// by one test would otherwise show up in the next.
void ResetEditorStatics()
{
    Game::EditorHistory::Clear();
    Game::EditorSelection::selected = nullptr;
    Game::EditorSelection::SelectionChanged = nullptr;
    Game::EditorLevel::Instance = nullptr;
}

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters pass through untouched.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}

// A null string reads as "<null>", so a failed comparison tells it apart from an empty one.
std::string Utf8(ambrel::String* text)
{
    return text != nullptr ? ambrel::StringToUTF8(text) : std::string("<null>");
}

EditorWorld::EditorWorld()
    : GameTestWorld({.assemblies = {"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll", kTestAssembly},
                     .physics2D = true,
                     .resources = true,
                     .clearCameras = true,
                     .resetStatics = ResetEditorStatics})
{
    m_PrefabHolder = NewGameObject("EditorPrefabHolder");
    // Switched off before anything is parented to it, so no prefab below is ever active in the
    // hierarchy.
    m_PrefabHolder->SetActive(false);
    VE::GameObject* gizmo = NewGameObject("Gizmo", m_PrefabHolder);
    gizmoPrefab = Add<Game::GizmoRoot>(gizmo);
    Add<Game::MoveHandle>(NewGameObject("MoveHandle", gizmo));
    Add<Game::RotateHandle>(NewGameObject("RotateHandle", gizmo));
}

// Runs before the base destructor, so the statics let go of their objects while the base world
// still stands.
EditorWorld::~EditorWorld()
{
    ResetEditorStatics();
}

VE::GameObject* EditorWorld::AddEditorPrefab(const char* kind, const std::function<void(VE::GameObject*)>& setup)
{
    VE::GameObject* go = NewGameObject(kind, m_PrefabHolder);
    go->AddComponent<VE::CircleCollider2D>()->set_radius(0.5f);
    auto* object = Add<Game::EditorObject>(go);
    object->kind = Str(kind);
    object->gizmoPrefab = gizmoPrefab;
    // Setup runs after the common parts are in place, so it can change them, and before the prefab
    // is registered.
    if (setup)
        setup(go);
    // Only the resource path is lower-cased: kind "Box" is registered under a path ending in
    // "/box", while the object's kind stays "Box". Kinds that differ only in case would share a
    // path.
    const std::string path = Lower(std::string(Game::LevelFile::kEditorPrefabFolder) + "/" + kind);
    GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<::Object>(&gameworld::NativeOf<Velto::GameObject>(go)));
    return go;
}

void EditorWorld::AddStandardPrefabs()
{
    AddEditorPrefab("Box");
    AddEditorPrefab("Counted",
                    [this](VE::GameObject* go)
                    {
                        auto* counted = Add<Game::CountedObjects>(go);
                        counted->objects = ambrel::NewList(ambrel::ClassOf<VE::GameObject>());
                        // The count is 2 while the list starts out empty.
                        counted->count = 2;
                    });
    AddEditorPrefab("Shaded",
                    [this](VE::GameObject* go)
                    {
                        VE::GameObject* display = NewGameObject("Display", go);
                        display->AddComponent<VE::MeshRenderer>();
                        auto* shaded = Add<Game::ShadedAngle>(go);
                        shaded->holder = display->get_transform();
                        shaded->set_enabled(false); // no material to draw on here
                    });
    AddEditorPrefab("Tinted", [this](VE::GameObject* go) { Add<Game::TintColor>(go); });
    AddEditorPrefab("Piece",
                    [this](VE::GameObject* go)
                    {
                        VE::GameObject* pieceObject = NewGameObject("Piece", go);
                        auto* spline = Add<Curvy::Spline>(pieceObject);
                        spline->set_Interpolation(Curvy::SplineInterpolation::Bezier);
                        spline->set_Closed(true);
                        auto* piece = Add<Game::LevelPiece>(pieceObject);
                        piece->editable = false;
                    });
}

Game::EditorLevel* EditorWorld::NewLevel()
{
    VE::GameObject* containerPrefab = NewGameObject("Container", m_PrefabHolder);
    VE::GameObject* markerPrefab = AddEditorPrefab(Game::LevelFile::kMarkerKind);
    VE::GameObject* ui = NewGameObject("EditorUI");
    // The callback fills in the prefabs and the UI before the level wakes. A further call makes
    // another level and points the level field at it.
    level = AddScript<Game::EditorLevel>("Level", nullptr,
                                         [&](Game::EditorLevel* l)
                                         {
                                             l->containerPrefab = containerPrefab;
                                             l->markerPrefab = markerPrefab;
                                             l->editorUi = ui;
                                         });
    return level;
}

// Made on the first call and returned again afterwards. Half the height is 10 units, so 800 pixels
// span 20 units, or 40 pixels a unit, and the 400 pixel width shows 5 units to each side of the
// centre.
VE::Camera* EditorWorld::MainCamera()
{
    if (m_Camera != nullptr)
        return m_Camera;
    InitializeScreenManager();
    SetRenderingSizeFromSurface(400, 800);
    // The null pointer ends the list of component names.
    Velto::GameObject& go = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
    go.GetTransform().SetPosition(Vector3f(0, 0, -10));
    go.SetTag(5); // MainCamera
    auto* camera = static_cast<::Camera*>(go.FindComponentExact(kClassCamera));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(10.0f);
    OwnRoot(go.GetInstanceID());
    m_Camera = reinterpret_cast<VE::Camera*>(GetOrCreateScriptingObject(camera));
    return m_Camera;
}

VE::GameObject* EditorWorld::Find(const char* name)
{
    return VE::GameObject::Find(Str(name));
}

// Passing false leaves inactive objects out of the count.
int EditorWorld::EditorObjectCount()
{
    return static_cast<int>(level->GetComponentsInChildren<Game::EditorObject>(false)->length);
}

std::string CanonicalText(ambrel::String* levelText)
{
    ambrel::Object* root = Game::Json::Deserialize(levelText);
    ambrel::Object* objects = Game::Json::Member(root, Game::LevelFile::kObjects);
    // Text without an object list comes back exactly as given, not parsed and written again.
    if (!Game::Json::IsList(objects))
        return Utf8(levelText);
    auto* list = static_cast<ambrel::List*>(objects);
    std::vector<std::pair<std::string, ambrel::Object*>> entries; // kept alive by `list`
    for (int32_t i = 0; i < list->size; ++i)
    {
        ambrel::Object* entry = ambrel::ListGet(list, i);
        entries.emplace_back(Utf8(static_cast<ambrel::String*>(Game::Json::Member(entry, Game::LevelFile::kName))),
                             entry);
    }
    // Names compare byte by byte, so "Z" comes before "a". Entries with equal names keep their
    // relative order: B, A (first), A (second) becomes A (first), A (second), B, so swapping two
    // objects of the same name still changes the result.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ambrel::List* sorted = Game::Json::NewArray();
    for (const auto& e : entries)
        ambrel::ListAdd(sorted, e.second);
    // Only the object list is replaced; the root's other members are written out as they were
    // read.
    Game::Json::SetMember(static_cast<ambrel::Dictionary*>(root), Game::LevelFile::kObjects, sorted);
    return Utf8(Game::Json::Serialize(root));
}
} // namespace editorworld
