#include "tools/databuild/GameContentParts.h"
#include "tools/databuild/GameScreenArt.h"

// clang-format off
// First: the menu's header declares a function of the localized text's name.
#include "managed/game/ui/LocalizedText.h"
// clang-format on
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "managed/game/screens/Tutorial.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"

namespace databuild
{
namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

// A step's panel: the text of key and the button that asks for the next
// step, faded in and out by its canvas group. It sits at the top of the
// screen, so that the body and the launcher below stay free to touch.
void DescribeStep(SceneObjects& scene, const std::string& tutorial, const std::string& step, const char* key)
{
    SceneDescription d(scene);
    scene.objects.push_back({step, {"CanvasRenderer", "CanvasGroup"}, Centred(Vector2f(580, 210), Vector2f(0, 250))});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        // Hidden until the sequence shows it.
        auto* group = go.QueryComponent<::UI::CanvasGroup>();
        group->SetAlpha(0.0f);
        group->SetInteractable(false);
        group->SetBlocksRaycasts(false);
    };
    d.UI(step, "Image",
         [step](MonoBehaviour&, const SceneRefs& refs) {
             refs.Script<ui::Image>(step)->m_Color = VE::Color{1.0f, 0.98f, 0.9f, 0.95f};
         });
    const std::string label = step + "/Text", next = step + "/Next", nextLabel = next + "/Label";
    const std::string k = key;
    d.Text(label);
    scene.objects.back().rect = Centred(Vector2f(540, 120), Vector2f(0, 35));
    d.Game(label, "LocalizedText",
           [k, label](MonoBehaviour& c, const SceneRefs& refs)
           {
               InstanceAs<struct Game::LocalizedText>(c)->key = ambrel::NewString(k.c_str());
               auto* text = refs.Script<ui::Text>(label);
               text->m_FontData->fontSize = 26;
               text->m_FontData->alignment = VE::TextAnchor::MiddleCenter;
               text->m_Color = VE::Color{0.15f, 0.15f, 0.2f, 1.0f};
           });
    d.Button(next, Vector2f(200, 56), Vector2f(0, -65), tutorial, "TutorialSequence", "Next");
    d.Text(nextLabel);
    scene.objects.back().rect = Centred(Vector2f(200, 56));
    d.Game(nextLabel, "LocalizedText",
           [next, nextLabel](MonoBehaviour& c, const SceneRefs& refs)
           {
               InstanceAs<struct Game::LocalizedText>(c)->key = ambrel::NewString("Tutorial.Next");
               refs.Script<ui::Image>(next)->m_Color = VE::Color{1.0f, 0.84f, 0.35f, 1.0f};
               auto* text = refs.Script<ui::Text>(nextLabel);
               text->m_FontData->fontSize = 24;
               text->m_FontData->alignment = VE::TextAnchor::MiddleCenter;
               text->m_Color = VE::Color{0.15f, 0.15f, 0.2f, 1.0f};
           });
    d.Game(step, "CanvasGroupStep",
           [step](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* s = InstanceAs<Game::CanvasGroupStep>(c);
               s->fadeInDuration = 0.3f;
               s->fadeOutDuration = 0.3f;
               s->group = reinterpret_cast<VE::CanvasGroup*>(
                   ManagedWrapperOf(refs.Object(step)->QueryComponent<::UI::CanvasGroup>()));
           });
}
} // namespace

// A group's first level teaches the group's idea in two steps: the idea,
// then the throws left and the clear button. The panels live on a canvas of
// the level's own, so that they come and go with the level.
void DescribeLevelTutorial(SceneObjects& scene, const std::string& root, const GameLevelFile& level)
{
    if (level.number != 1)
        return;
    SceneDescription d(scene);
    const std::string tutorial = root + "/Tutorial";
    scene.objects.push_back({tutorial, {"Canvas"}, Centred(Vector2f(640, 960))});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* canvas = static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas));
        canvas->SetRenderMode(::UI::kRenderOverlay);
        // Over the hud, under the end screen.
        canvas->SetSortingOrder(3);
    };
    d.UI(tutorial, "GraphicRaycaster");
    // Scaled as the hud is, so that the panels stay whole on a small screen.
    AddScreenScaler(d, tutorial);
    const std::string idea = "Tutorial.Group" + std::to_string(level.group);
    const std::string first = tutorial + "/Step 1", second = tutorial + "/Step 2";
    DescribeStep(scene, tutorial, first, idea.c_str());
    DescribeStep(scene, tutorial, second, "Tutorial.Throws");
    d.Game(tutorial, "TutorialSequence",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* sequence = InstanceAs<Game::TutorialSequence>(c);
               sequence->stepPause = 0.5f;
               if (sequence->steps == nullptr)
                   sequence->steps = ambrel::NewList(VE::ManagedClassOf<Game::TutorialStep>());
               ambrel::ListAdd(sequence->steps, refs.Script<Game::CanvasGroupStep>(first));
               ambrel::ListAdd(sequence->steps, refs.Script<Game::CanvasGroupStep>(second));
           });
}
} // namespace databuild
