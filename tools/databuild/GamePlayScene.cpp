#include "tools/databuild/GameContentParts.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/physics/Collider2D.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelDisplay.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/ui/Text.h"
#include "tools/databuild/GameAssets.h"

namespace databuild
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

// The play scene: the camera whose 2D raycaster brings touches to the body,
// the spawner of the chosen level, the throws left, and the overlay with the
// end screen.
void DescribeGame(SceneObjects& scene)
{
    SceneDescription d(scene);
    DescribeGameMusic(scene, GameMusic::Level);
    scene.objects.push_back({"Main Camera", {"Camera"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, -10.0f);
    scene.objects.back().tag = "MainCamera";
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* camera = go.QueryComponent<Camera>();
        camera->SetOrthographic(true);
        // The playing area of the levels: 11.2 x 19.9 units around the origin.
        camera->SetOrthographicSize(10.0f);
    };
    d.UI("Main Camera", "Physics2DRaycaster");
    // Behind the level: a press there brings the next body.
    scene.objects.push_back({"Background", {"BoxCollider2D"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 5.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* box = go.QueryComponent<BoxCollider2D>();
        box->SetSize(Vector2f(40.0f, 40.0f));
        box->SetIsTrigger(true);
    };
    d.Game("Background", "TapSpawner");

    const std::string overlay = "Overlay";
    d.Canvas(overlay);
    const std::string won = overlay + "/Won panel", lost = overlay + "/Lost panel";
    d.Rect(won, Vector2f(640, 960));
    d.Button(won + "/Next", Vector2f(300, 100), Vector2f(0, -200), overlay, "GameSceneUI", "NextLevelButton");
    d.Rect(lost, Vector2f(640, 960));
    d.Text(overlay + "/Result");
    d.Game(overlay, "GameSceneUI",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* sceneUI = InstanceAs<Game::GameSceneUI>(c);
               ambrel::ListAdd(sceneUI->shownOnWin, refs.GameObject<VE::GameObject>(won));
               ambrel::ListAdd(sceneUI->shownOnFail, refs.GameObject<VE::GameObject>(lost));
               sceneUI->resultText = refs.Script<ui::Text>(overlay + "/Result");
           });
    d.Object(overlay + "/End screen");
    d.Game(overlay + "/End screen", "LevelEndScreen");

    // A row of icons for the bodies still to come.
    const std::string throws = overlay + "/Throws";
    constexpr int kIcons = 5;
    d.Rect(throws, Vector2f(300, 60), Vector2f(0, 420));
    for (int i = 1; i <= kIcons; ++i)
    {
        const std::string icon = throws + "/" + Numbered("Icon", i);
        d.Rect(icon, Vector2f(40, 40), Vector2f(-100.0f + 50.0f * float(i - 1), 0));
        d.UI(icon, "Image");
    }
    d.Game(throws, "ThrowsDisplay",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* display = InstanceAs<Game::ThrowsDisplay>(c);
               display->icons = NewArrayOf<VE::GameObject>(kIcons);
               for (int i = 1; i <= kIcons; ++i)
                   (*display->icons)[i - 1] = refs.GameObject<VE::GameObject>(throws + "/" + Numbered("Icon", i));
           });

    d.Object("Level spawner");
    d.Game("Level spawner", "LevelSpawner",
           [throws](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* spawner = InstanceAs<Game::LevelSpawner>(c);
               ambrel::List** lists[] = {&spawner->group1, &spawner->group2, &spawner->group3, &spawner->group4,
                                         &spawner->group5};
               for (int g = 1; g <= 5; ++g)
               {
                   ambrel::List* names = NewStringList();
                   for (int l = 1; l <= 20; ++l)
                       ambrel::ListAdd(names,
                                       ambrel::NewString(("G" + std::to_string(g) + "_" + std::to_string(l)).c_str()));
                   *lists[g - 1] = names;
               }
               spawner->levelUser = refs.Script<Game::ThrowsDisplay>(throws);
           });
}
} // namespace databuild
