#include "tools/databuild/GameContentParts.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/physics/Collider2D.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/editor/EditorSelection.h"
#include "managed/game/level/LevelFileKeys.h"
#include "tools/databuild/GameAssets.h"

namespace databuild
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

// The level editor: the edited level with its container, marker and play
// prefabs (the editor's kind prefabs are among the boot scene's resources),
// the drop area and the spawn target by name, and the camera whose 2D
// raycaster brings touches to the objects.
void DescribeEditor(SceneObjects& scene)
{
    SceneDescription d(scene);
    scene.objects.push_back({"Main Camera", {"Camera"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, -10.0f);
    scene.objects.back().tag = "MainCamera";
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* camera = go.QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(10.0f);
    };
    d.UI("Main Camera", "Physics2DRaycaster");
    d.Canvas("Editor UI");
    // What the palette drops objects on, behind the level.
    for (const char* name : {Game::EditorDropNames::kDropArea, Game::EditorDropNames::kSpawnTarget})
    {
        scene.objects.push_back({name, {"BoxCollider2D"}});
        scene.objects.back().position = Vector3f(0.0f, 0.0f, 5.0f);
        scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
        {
            auto* box = go.QueryComponent<BoxCollider2D>();
            box->SetSize(Vector2f(11.2f, 19.9f));
            box->SetIsTrigger(true);
        };
    }
    const std::string holder = "Editor prefabs";
    d.Object(holder, {}, false);
    DescribeThrownBody(scene, holder + "/Body");
    DescribeLauncher(scene, holder + "/Launcher");
    d.Object(holder + "/Container");
    d.Object(holder + "/Marker");
    d.Game(holder + "/Marker", "EditorObject",
           [](MonoBehaviour& c, const SceneRefs&)
           {
               auto* marker = InstanceAs<Game::EditorObject>(c);
               marker->kind = ambrel::NewString(Game::LevelFile::kMarkerKind);
               marker->canMove = true;
               marker->canScale = true;
           });
    d.Object(holder + "/Play");
    DescribePlayPrefab(scene, holder, holder + "/Play");
    d.Object("Editor");
    d.Game("Editor", "EditorLevel",
           [holder](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* level = InstanceAs<Game::EditorLevel>(c);
               level->containerPrefab = refs.GameObject<VE::GameObject>(holder + "/Container");
               level->markerPrefab = refs.GameObject<VE::GameObject>(holder + "/Marker");
               level->playPrefab = refs.GameObject<VE::GameObject>(holder + "/Play");
               level->editorUi = refs.GameObject<VE::GameObject>("Editor UI");
           });
}
} // namespace databuild
