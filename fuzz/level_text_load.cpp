// Loads arbitrary bytes as a level text into the level editor of a small
// playing world (the game tests' world: the managed runtime, the object model,
// 2D physics and resources with one editor prefab per kind): level files come
// from any folder. A text is loaded whole or refused with nothing changed;
// no error escapes a load, nothing crashes or runs out of stack, a level
// that loaded saves to a text that loads again, and what the editor hands
// the play loader is what reading that text gives. The play loader's rules
// check the text's description too (as for a prefab that needs every
// component): they refuse with a managed error or pass.
#include "managed/kits/curvy/Curvy.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/LevelDescription.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/SceneComponents.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/support/EngineTestEnvironment.h"

#include <cstdint>
#include <string>

namespace
{
namespace VE = VeltoEngine;
constexpr size_t kMaxInput = 1 << 16;

class FuzzWorld : public gameworld::GameTestWorld
{
public:
    FuzzWorld()
        : GameTestWorld({.assemblies = {"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll"},
                         .physics2D = true,
                         .resources = true})
    {
        m_Holder = NewGameObject("Prefabs");
        m_Holder->SetActive(false);
        VE::GameObject* gizmo = NewGameObject("Gizmo", m_Holder);
        m_Gizmo = Add<Game::GizmoRoot>(gizmo);
        Add<Game::MoveHandle>(NewGameObject("Move", gizmo));
        Add<Game::RotateHandle>(NewGameObject("Rotate", gizmo));
        Prefab("Box");
        Add<Game::CountedObjects>(Prefab("Counted"))->objects = ambrel::NewList(ambrel::ClassOf<VE::GameObject>());
        Add<Game::TintColor>(Prefab("Tinted"));
        auto* shaded = Add<Game::ShadedAngle>(Prefab("Shaded"));
        shaded->set_enabled(false);
        VE::GameObject* shape = NewGameObject("Shape", Prefab("Piece"));
        Add<Curvy::Spline>(shape);
        Add<Game::LevelPiece>(shape)->editable = false;
        VE::GameObject* marker = Prefab(Game::LevelFile::kMarkerKind);
        VE::GameObject* container = NewGameObject("Container", m_Holder);
        level = AddScript<Game::EditorLevel>("Level", nullptr,
                                             [&](Game::EditorLevel* l)
                                             {
                                                 l->containerPrefab = container;
                                                 l->markerPrefab = marker;
                                                 l->editorUi = NewGameObject("EditorUI");
                                             });
    }

    Game::EditorLevel* level = nullptr;

private:
    // An editor prefab of that kind in the editor prefab folder.
    VE::GameObject* Prefab(const char* kind)
    {
        VE::GameObject* go = NewGameObject(kind, m_Holder);
        go->AddComponent<VE::CircleCollider2D>();
        auto* object = Add<Game::EditorObject>(go);
        object->kind = ambrel::NewString(kind);
        object->gizmoPrefab = m_Gizmo;
        std::string path = std::string(Game::LevelFile::kEditorPrefabFolder) + "/" + kind;
        for (char& c : path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<::Object>(&gameworld::NativeOf<Velto::GameObject>(go)));
        return go;
    }

    VE::GameObject* m_Holder = nullptr;
    Game::GizmoRoot* m_Gizmo = nullptr;
};

void CheckByPlayRules(ambrel::String* text)
{
    namespace File = Game::LevelFile;
    const File::EntryNeeds everything{true, true, true, true, true};
    try
    {
        const File::LevelDescription level = File::ReadLevelText(text);
        File::CheckForPlay(level);
        for (const File::EntryDescription& entry : level.entries)
            File::CheckEntryForPlay(entry, everything);
    }
    catch (const ambrel::ManagedException&)
    {
        // A refusal.
    }
}

FuzzWorld& World()
{
    // Lives for the process: its objects are the editor's scene.
    static FuzzWorld* world = []
    {
        velto::test::InitializeEngineForTests();
        return new FuzzWorld();
    }();
    return *world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorld& world = World();
    if (size > kMaxInput)
        return 0;
    gameworld::LogRecorder quiet;
    ambrel::String* text = ambrel::NewString(reinterpret_cast<const char*>(data), size);
    CheckByPlayRules(text);
    try
    {
        if (world.level->LoadFromText(text))
        {
            world.Frames(2); // pieces rebuild their points
            ambrel::String* saved = world.level->ToText();
            if (!(world.level->Describe() == Game::LevelFile::ReadLevelText(saved)))
                __builtin_trap();
            if (!world.level->LoadFromText(saved))
                __builtin_trap();
            world.Frames(2);
        }
    }
    catch (const ambrel::ManagedException&)
    {
        // A text that passed the checks must build without an error.
        __builtin_trap();
    }
    return 0;
}
