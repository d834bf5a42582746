#include "tools/databuild/GameContentParts.h"

// clang-format off
// First: the menu's header declares a function of the localized text's name.
#include "managed/game/ui/LocalizedText.h"
// clang-format on
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/ui/Canvas.h"
#include "managed/engine-api/Events.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/LevelTable.h"
#include "managed/game/play/LevelDisplay.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/play/PlayCamera.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/TapSpawner.h"
#include "managed/game/ui/Widgets.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameFonts.h"
#include "tools/databuild/GameScreenArt.h"
#include "tools/levelgen/LevelGenerator.h"

namespace databuild
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

namespace
{
// The height of the hud's menu bar; closed, the menu waits that far up,
// above the screen's top.
constexpr float kMenuHeight = 220.0f;
const VE::Color kLight{1.0f, 0.98f, 0.92f, 1.0f};
const VE::Color kDark{0.12f, 0.13f, 0.18f, 1.0f};
const VE::Color kButton{1.0f, 0.84f, 0.35f, 1.0f};

void Style(ui::Text* text, int32_t fontSize, VE::Color color)
{
    text->m_FontData->fontSize = fontSize;
    text->m_FontData->alignment = VE::TextAnchor::MiddleCenter;
    text->m_Color = color;
}

// A label of the builder's font showing the text of key in the game's
// language; the image of a button it labels takes the button colour.
void LocalizedLabel(SceneDescription& d, const std::string& path, const char* key, Vector2f size, Vector2f position,
                    int32_t fontSize, VE::Color color, const std::string& button = {})
{
    d.Text(path);
    d.Scene().objects.back().rect = Centred(size, position);
    const std::string k = key;
    d.Game(path, "LocalizedText",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               InstanceAs<struct Game::LocalizedText>(c)->key = ambrel::NewString(k.c_str());
               Style(refs.Script<ui::Text>(path), fontSize, color);
               if (!button.empty())
                   refs.Script<ui::Image>(button)->m_Color = kButton;
           });
}

// A button in the game's colour with a localized label; a click plays the
// click sound and calls the method of the target's script.
void LabelledButton(SceneDescription& d, const std::string& path, const char* key, Vector2f size, Vector2f position,
                    const std::string& target, const char* targetClass, const char* method, int32_t fontSize = 24)
{
    d.Button(path, size, position, target, targetClass, method);
    LocalizedLabel(d, path + "/Label", key, size, Vector2f(0, 0), fontSize, kDark, path);
}

// The menu's slide: "Toggle" moves it between closed (kMenuHeight up) and
// shown (anchored y 0), a quarter second each way.
void SetMenuSlide(Velto::GameObject& go, SampleBuilder& b)
{
    const auto slide = [&b](const char* name, float from, float to)
    {
        ClipChannel y;
        y.kind = ClipChannel::kFloat;
        y.attribute = "m_AnchoredPosition.y";
        y.classID = kClassRectTransform;
        y.components = {{{0.0f, from, 0, 0}, {0.25f, to, 0, 0}}};
        AnimationClip* clip = b.Asset(BuildAnimationClip({y}, 0.0f, 0.25f, false));
        clip->SetName(name);
        return clip;
    };
    const std::vector<AnimationClip*> clips = {
        slide("Hud menu closed", kMenuHeight, kMenuHeight), slide("Hud menu open", kMenuHeight, 0.0f),
        slide("Hud menu shown", 0.0f, 0.0f), slide("Hud menu close", 0.0f, kMenuHeight)};
    const auto state = [](const char* name, int32_t clip, const char* next, bool onToggle)
    {
        StateDescription s;
        s.name = name;
        s.motions = {BlendTreeDescription::Leaf(clip, 0.25f)};
        s.loop = false;
        TransitionDescription t;
        t.destination = next;
        t.duration = 0.0f;
        if (onToggle)
            t.conditions = {{kinetra::kConditionIf, Game::GameHud::kToggleTrigger}};
        else
        {
            t.hasExitTime = true;
            t.exitTime = 1.0f;
        }
        s.transitions = {t};
        return s;
    };
    StateMachineDescription machine;
    machine.name = "Base";
    machine.states = {state("Closed", 0, "Open", true), state("Open", 1, "Shown", false),
                      state("Shown", 2, "Close", true), state("Close", 3, "Closed", false)};
    ControllerDescription description;
    description.stateMachines = {machine};
    description.layers = {{"Base"}};
    description.parameters = {{Game::GameHud::kToggleTrigger, kinetra::kTriggerType, 0.0f}};
    AnimatorController* controller = b.Asset(BuildAnimatorController(description, clips));
    controller->SetName("Hud menu");
    controller->PostLoad(0);
    go.QueryComponent<Animator>()->SetController(controller);
}

// The hud, on a canvas of its own below the end screen's (which stays off
// while the level is played): the row of throws left, the menu that slides
// down from the top (by its tab, or a downward swipe on it) with the hints,
// the coins and its commands, the blocker over the level while it is down,
// and the button that clears the bodies in play.
// Moves the rect at path (the last one of that path described).
void Repin(SceneDescription& d, const std::string& path, const RectPlace& place)
{
    auto& objects = d.Scene().objects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (it->path == path)
        {
            it->rect = place;
            return;
        }
}

// An icon of the hud's art that lets touches through.
void HudIcon(SceneDescription& d, const std::string& path, const char* sprite, Vector2f size, Vector2f position,
             VE::Color colour)
{
    d.Rect(path, size, position);
    d.UI(path, "Image",
         [sprite, colour](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* image = InstanceAs<ui::Image>(c);
             image->m_Sprite = reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(refs.Asset(sprite)));
             image->m_Color = colour;
             image->m_RaycastTarget = false;
         });
}

void DescribeHud(SceneDescription& d, const std::string& hud, const std::string& throws, const std::string& pebble)
{
    d.Scene().objects.push_back({hud, {"Canvas"}, Centred(Vector2f(640, 960))});
    d.Scene().objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        auto* canvas = static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas));
        canvas->SetRenderMode(::UI::kRenderOverlay);
        // Over a level's tutorial (its menu covers it), under the end screen.
        canvas->SetSortingOrder(4);
        AddHudIcons(b, refs);
    };
    d.UI(hud, "GraphicRaycaster");
    // The counters and the menu keep to the top edge, Clear to its corner.
    AddScreenScaler(d, hud);
    const Vector2f top(0.5f, 1.0f);

    // A row of icons for the bodies still to come.
    constexpr int kIcons = 5;
    d.Rect(throws, Vector2f(300, 60));
    Repin(d, throws, Pinned(top, Vector2f(300, 60), Vector2f(-40, -20)));
    for (int i = 1; i <= kIcons; ++i)
        HudIcon(d, throws + "/" + Numbered("Icon", i), kHudBallIcon, Vector2f(42, 42),
                Vector2f(-100.0f + 50.0f * float(i - 1), 0), VE::Color{0.98f, 0.62f, 0.16f, 1.0f});
    d.Game(throws, "ThrowsDisplay",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* display = InstanceAs<Game::ThrowsDisplay>(c);
               display->icons = NewArrayOf<VE::GameObject>(kIcons);
               for (int i = 1; i <= kIcons; ++i)
                   (*display->icons)[i - 1] = refs.GameObject<VE::GameObject>(throws + "/" + Numbered("Icon", i));
           });

    // The palette item, beside the throws: dragged into the level, it drops
    // a pebble where it is let go and goes back to its place.
    const std::string palette = hud + "/Pebble";
    d.Rect(palette, Vector2f(50, 50));
    Repin(d, palette, Pinned(top, Vector2f(50, 50), Vector2f(-235, -20)));
    // The stone it drops, drawn; unlike the other icons it takes the touches.
    d.UI(palette, "Image",
         [palette](MonoBehaviour&, const SceneRefs& refs)
         {
             auto* image = refs.Script<ui::Image>(palette);
             image->m_Sprite = reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(refs.Asset(kHudPebbleIcon)));
             image->m_Color = VE::Color{0.75f, 0.72f, 0.66f, 1.0f};
         });
    d.Game(palette, "DragToSpawn",
           [hud](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::DragToSpawn>(c)->hud = refs.Script<Game::GameHud>(hud); });

    // The tab that opens the menu; a downward swipe on it does too.
    const std::string tab = hud + "/Menu tab";
    LabelledButton(d, tab, "Hud.Menu", Vector2f(100, 60), Vector2f(260, 440), hud, "GameHud", "OpenMenu", 22);
    Repin(d, tab, Pinned(Vector2f(1, 1), Vector2f(100, 60), Vector2f(-10, -10)));
    d.Game(tab, "SwipeOpener",
           [hud](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::SwipeOpener>(c)->hud = refs.Script<Game::GameHud>(hud); });

    // The menu comes down over the throws, the palette item and its tab.
    // Behind the menu, over the level: a press there closes the menu.
    const std::string blocker = hud + "/Blocker";
    d.Button(blocker, Vector2f(640, 960), Vector2f(0, 0), hud, "GameHud", "CloseMenu");
    d.Scene().objects.back().active = false;
    Repin(d, blocker, Stretched());

    // The sliding rect is the bar along the top edge: closed, it waits its
    // own height above it, out of sight.
    const std::string menu = hud + "/Menu", bar = menu + "/Bar";
    RectPlace slide = Pinned(top, Vector2f(0, kMenuHeight), Vector2f(0, kMenuHeight));
    slide.anchorMin = Vector2f(0, 1);
    slide.anchorMax = Vector2f(1, 1);
    d.Scene().objects.push_back({menu, {"Animator"}, slide});
    d.Scene().objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs&) { SetMenuSlide(go, b); };
    d.Rect(bar, Vector2f(640, kMenuHeight));
    Repin(d, bar, Stretched());
    d.UI(bar, "Image",
         [bar](MonoBehaviour&, const SceneRefs& refs) {
             refs.Script<ui::Image>(bar)->m_Color = VE::Color{0.16f, 0.2f, 0.3f, 0.95f};
         });
    HudIcon(d, bar + "/Hints icon", kHudHintIcon, Vector2f(48, 48), Vector2f(-255, 48), kButton);
    LocalizedLabel(d, bar + "/Hints label", "Hud.Hints", Vector2f(180, 40), Vector2f(-140, 70), 24, kLight);
    d.Text(bar + "/Hints", "0");
    d.Scene().objects.back().rect = Centred(Vector2f(180, 50), Vector2f(-140, 25));
    HudIcon(d, bar + "/Coins icon", kHudCoinIcon, Vector2f(48, 48), Vector2f(-25, 48),
            VE::Color{1.0f, 0.8f, 0.2f, 1.0f});
    LocalizedLabel(d, bar + "/Coins label", "Hud.Coins", Vector2f(160, 40), Vector2f(80, 70), 24, kLight);
    d.Text(bar + "/Coins", "x 0");
    d.Scene().objects.back().rect = Centred(Vector2f(160, 50), Vector2f(80, 25));
    LabelledButton(d, bar + "/Settings", "Menu.Settings", Vector2f(135, 56), Vector2f(225, 48), hud, "GameHud",
                   "OpenSettingsButton", 22);
    const struct
    {
        const char* name;
        const char* key;
        const char* method;
        float x;
    } commands[] = {{"Hint", "Hud.Hint", "UseHint", -225},
                    {"Retry", "Hud.Retry", "ReloadSceneButton", -75},
                    {"Levels", "Hud.Levels", "BackToLevelSelectButton", 75},
                    {"Close", "Hud.Close", "CloseMenu", 225}};
    for (const auto& c : commands)
        LabelledButton(d, bar + "/" + c.name, c.key, Vector2f(135, 56), Vector2f(c.x, -60), hud, "GameHud", c.method,
                       22);
    // Escape asks before the level is left: Leave goes to its level select,
    // as Levels does; Stay (or Escape again) goes back to the level.
    const std::string leave = hud + "/Leave";
    d.Rect(leave, Vector2f(460, 200), Vector2f(0, 120), false);
    d.UI(leave, "Image",
         [leave](MonoBehaviour&, const SceneRefs& refs) {
             refs.Script<ui::Image>(leave)->m_Color = VE::Color{0.16f, 0.2f, 0.3f, 0.95f};
         });
    LocalizedLabel(d, leave + "/Label", "Hud.LeaveAsk", Vector2f(420, 70), Vector2f(0, 45), 28, kLight);
    LabelledButton(d, leave + "/Leave", "Hud.Leave", Vector2f(160, 60), Vector2f(-95, -45), hud, "GameHud",
                   "BackToLevelSelectButton", 24);
    LabelledButton(d, leave + "/Stay", "Hud.Stay", Vector2f(160, 60), Vector2f(95, -45), hud, "GameHud",
                   "StayInLevel", 24);
    // Shown when a hint is asked for without one left; a press puts it away.
    const std::string noHints = hud + "/No hints";
    d.Rect(noHints, Vector2f(420, 120), Vector2f(0, 120), false);
    d.UI(noHints, "Image",
         [noHints](MonoBehaviour&, const SceneRefs& refs) {
             refs.Script<ui::Image>(noHints)->m_Color = VE::Color{0.16f, 0.2f, 0.3f, 0.95f};
         });
    d.UI(noHints, "Button",
         [noHints](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* listener = static_cast<VE::Events::PersistentListener*>(
                 ambrel::NewObject(VE::ManagedClassOf<VE::Events::PersistentListener>()));
             listener->Ctor();
             listener->m_Target = refs.GameObject<VE::EngineObject>(noHints);
             listener->m_MethodName = ambrel::NewString("SetActive");
             listener->m_Mode = VE::Events::ListenerMode::BoolArgument;
             listener->m_Arguments->m_BoolArgument = false;
             ambrel::ListAdd(InstanceAs<ui::Button>(c)->get_onClick()->m_PersistentListenerGroup->m_ListenerList,
                             listener);
         });
    LocalizedLabel(d, noHints + "/Label", "Hud.NoHints", Vector2f(400, 100), Vector2f(0, 0), 26, kLight);

    d.Game(hud, "GameHud",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* h = InstanceAs<Game::GameHud>(c);
               h->menuAnimator =
                   reinterpret_cast<VE::Animator*>(ManagedWrapperOf(refs.Object(menu)->QueryComponent<Animator>()));
               h->hintsText = refs.Script<ui::Text>(bar + "/Hints");
               h->coinsText = refs.Script<ui::Text>(bar + "/Coins");
               Style(h->hintsText, 30, kLight);
               Style(h->coinsText, 30, kLight);
               h->menuBlocker = refs.GameObject<VE::GameObject>(blocker);
               refs.Script<ui::Image>(blocker)->m_Color = VE::Color{0.0f, 0.0f, 0.0f, 0.35f};
               h->noHintsPanel = refs.GameObject<VE::GameObject>(noHints);
               h->leavePanel = refs.GameObject<VE::GameObject>(leave);
               h->spawnCamera = reinterpret_cast<VE::Camera*>(
                   ManagedWrapperOf(refs.Object("Main Camera")->QueryComponent<Camera>()));
               h->spawnPrefab = refs.GameObject<VE::GameObject>(pebble);
           });
    d.Game(hud, "LevelTimer");

    // Shown while a body is in play: clears them all, and the throw with them.
    const std::string clear = hud + "/Clear bodies";
    LabelledButton(d, clear, "Hud.Clear", Vector2f(120, 70), Vector2f(245, -430), clear, "ClearBodiesButton", "OnClick",
                   24);
    Repin(d, clear, Pinned(Vector2f(1, 0), Vector2f(120, 70), Vector2f(-15, 15)));
    d.Game(clear, "ClearBodiesButton");
}

// The level table's comment bubble: a small world-space canvas spawned at a
// target, its text in the holder on the target's side facing the middle of
// the playing area, kept between the walls.
void DescribeCommentBubble(SceneDescription& d, const std::string& path)
{
    d.Scene().objects.push_back({path, {"Canvas"}, Centred(Vector2f(1, 1))});
    d.Scene().objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas))->SetRenderMode(::UI::kRenderWorld);
        static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas))->SetSortingOrder(50);
    };
    const struct
    {
        const char* name;
        float x, y;
    } holders[] = {
        {"Right low", 1.9f, 1.0f}, {"Left low", -1.9f, 1.0f}, {"Right high", 1.9f, -1.0f}, {"Left high", -1.9f, -1.0f}};
    for (const auto& h : holders)
    {
        const std::string holder = path + "/" + h.name, label = holder + "/Text";
        d.Scene().objects.push_back({holder, {"CanvasRenderer"}, Centred(Vector2f(3.4f, 1.2f), Vector2f(h.x, h.y))});
        d.Scene().objects.back().active = false;
        d.UI(holder, "Image",
             [holder](MonoBehaviour&, const SceneRefs& refs) {
                 refs.Script<ui::Image>(holder)->m_Color = VE::Color{1.0f, 1.0f, 1.0f, 0.9f};
             });
        d.Text(label);
        // Sized in world units: the text's own scale brings the font's pixels down.
        d.Scene().objects.back().rect = Centred(Vector2f(160, 60));
        d.Scene().objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
        { go.GetTransform().SetLocalScale(Vector3f(0.02f, 0.02f, 1.0f)); };
        d.Game(holder, "BubbleText",
               [=](MonoBehaviour& c, const SceneRefs& refs)
               {
                   InstanceAs<Game::BubbleText>(c)->label = refs.Script<ui::Text>(label);
                   auto* text = refs.Script<ui::Text>(label);
                   text->m_FontData->fontSize = 20;
                   text->m_FontData->alignment = VE::TextAnchor::MiddleCenter;
                   text->m_Color = VE::Color{0.1f, 0.1f, 0.15f, 1.0f};
               });
    }
    d.Game(path, "CommentBubble",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* bubble = InstanceAs<Game::CommentBubble>(c);
               bubble->lifetime = 2.5f;
               bubble->areaHalfWidth = levelgen::kHalfWidth;
               bubble->areaHalfHeight = levelgen::kHalfHeight;
               bubble->holderRightLow = refs.Script<Game::BubbleText>(path + "/Right low");
               bubble->holderLeftLow = refs.Script<Game::BubbleText>(path + "/Left low");
               bubble->holderRightHigh = refs.Script<Game::BubbleText>(path + "/Right high");
               bubble->holderLeftHigh = refs.Script<Game::BubbleText>(path + "/Left high");
           });
}

// The camera's fast blur, off while the level is played: the level's end
// switches it on, so that the level shows softly behind the result panel
// (an overlay canvas, drawn after the camera's image effects). At 640 x 960
// a half-size blur of two iterations spreads a wall's edge over some 20
// pixels. The level stands still behind the panel (LevelEndScreen), so it
// is blurred once and the picture kept. The builder writes its shader beside
// it (the effect table).
void DescribeEndScreenBlur(SceneObjects& scene, const std::string& camera)
{
    scene.scripts.push_back({camera, kGameSupportAssembly, ImageEffects::kImageEffectsNamespace, "BlurOptimizedEffect",
                             [](MonoBehaviour& c, const SceneRefs&)
                             {
                                 auto* blur = InstanceAs<ImageEffects::BlurOptimizedEffect>(c);
                                 blur->downsample = 1;
                                 blur->blurSize = 3.0f;
                                 blur->blurIterations = 2;
                                 blur->blurPassSet = 0;
                                 blur->holdStillPicture = true;
                                 c.SetEnabled(false);
                             }});
}
// The launcher's pad reaches this far around the point between the launcher
// and the body's place above it (world units: some 77 pixels at 640 x 960),
// so that a finger finds either at once.
constexpr float kLauncherPadRadius = 1.6f;

// The word to a pull too short to throw, on a canvas of its own over the
// level and under the hud's menu, low on the screen: between the launchers
// and the targets of most levels.
void DescribeShortPullNotice(SceneDescription& d, const std::string& canvasPath)
{
    d.Scene().objects.push_back({canvasPath, {"Canvas"}, Centred(Vector2f(640, 960))});
    d.Scene().objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* canvas = static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas));
        canvas->SetRenderMode(::UI::kRenderOverlay);
        canvas->SetSortingOrder(3);
    };
    const std::string notice = canvasPath + "/Short pull";
    d.Rect(notice, Vector2f(520, 80), Vector2f(0, -230));
    d.UI(notice, "Image",
         [notice](MonoBehaviour&, const SceneRefs& refs)
         {
             auto* image = refs.Script<ui::Image>(notice);
             image->m_Color = VE::Color{0.12f, 0.13f, 0.18f, 0.8f};
             image->m_RaycastTarget = false;
         });
    LocalizedLabel(d, notice + "/Label", "Launcher.ShortPull", Vector2f(500, 70), Vector2f(0, 0), 28, kLight);
    d.Game(notice, "ShortPullNotice");
}

// The result panel on the end screen's canvas: the message, and on a win
// the row of stars earned with next, replay and back; on a loss replay and
// back. The canvas stays off until the level ends.
void DescribeResultPanel(SceneObjects& scene, const std::string& overlay)
{
    SceneDescription d(scene);
    d.Canvas(overlay);
    auto overlaySetup = scene.objects[scene.objects.size() - 3].setup;
    scene.objects[scene.objects.size() - 3].setup =
        [overlaySetup](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        // The star and panel sprites of the menus.
        AddMenuLook(b, refs);
        overlaySetup(go, b, refs);
        static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas))->SetSortingOrder(5);
    };
    const std::string backdrop = overlay + "/Panel";
    const VE::Color panelColour{0.12f, 0.13f, 0.18f, 0.92f};
    d.Rect(backdrop, Vector2f(560, 700), Vector2f(0, -20));
    // The sliced sprite draws the rounded rim; its centre, one white opaque
    // colour, is a plain box of the same tint, the same pixels without a
    // texture's taps.
    d.UI(backdrop, "Image",
         [panelColour](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* image = InstanceAs<ui::Image>(c);
             image->m_Sprite = reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(refs.Asset(kPanelSprite)));
             image->m_Type = ui::ImageType::Sliced;
             image->m_DrawCentre = false;
             image->m_Color = panelColour;
         });
    const float border = 2.0f * kPanelSpriteBorder;
    d.Rect(backdrop + "/Centre", Vector2f(560 - border, 700 - border), Vector2f(0, 0));
    d.UI(backdrop + "/Centre", "Image",
         [panelColour](MonoBehaviour& c, const SceneRefs&)
         {
             auto* image = InstanceAs<ui::Image>(c);
             image->m_Color = panelColour;
             image->m_RaycastTarget = false;
         });
    // Over the still, blurred level the box is drawn into the kept picture.
    d.Game(backdrop + "/Centre", "HeldPictureBox",
           [backdrop](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* held = InstanceAs<Game::HeldPictureBox>(c);
               held->blur = refs.Script<ImageEffects::BlurOptimizedEffect>("Main Camera");
               held->box = refs.Script<ui::Image>(backdrop + "/Centre");
           });

    const std::string won = overlay + "/Won panel", lost = overlay + "/Lost panel";
    d.Rect(won, Vector2f(640, 960));
    const std::string stars = won + "/Stars";
    d.Rect(stars, Vector2f(420, 130), Vector2f(0, 30));
    for (int i = 1; i <= 3; ++i)
    {
        const std::string star = stars + "/" + Numbered("Star", i);
        // The middle star stands a little higher and larger.
        const float size = i == 2 ? 130.0f : 110.0f;
        d.Rect(star, Vector2f(size, size), Vector2f(-140.0f + 140.0f * float(i - 1), i == 2 ? 12.0f : 0.0f));
        d.UI(star, "Image",
             [](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* image = InstanceAs<ui::Image>(c);
                 image->m_Sprite = reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(refs.Asset(kStarSprite)));
                 image->m_RaycastTarget = false;
             });
    }
    d.Game(stars, "ResultStars",
           [stars](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* row = InstanceAs<Game::ResultStars>(c);
               for (int i = 1; i <= 3; ++i)
                   ambrel::ListAdd(row->stars, refs.Script<ui::Image>(stars + "/" + Numbered("Star", i)));
           });
    // Next where the level's end has always put it, replay and back below.
    LabelledButton(d, won + "/Next", "LevelEnd.Next", Vector2f(300, 90), Vector2f(0, -200), overlay, "GameSceneUI",
                   "NextLevelButton", 36);
    LabelledButton(d, won + "/Replay", "LevelEnd.Replay", Vector2f(220, 76), Vector2f(-125, -310), overlay,
                   "GameSceneUI", "Replay", 28);
    LabelledButton(d, won + "/Back", "LevelEnd.Back", Vector2f(220, 76), Vector2f(125, -310), overlay, "GameSceneUI",
                   "BackToLevelSelect", 28);

    d.Rect(lost, Vector2f(640, 960));
    LocalizedLabel(d, lost + "/Message", "LevelEnd.Failed", Vector2f(520, 120), Vector2f(0, 150), 48, kLight);
    LabelledButton(d, lost + "/Replay", "LevelEnd.Replay", Vector2f(300, 90), Vector2f(0, -30), overlay, "GameSceneUI",
                   "Replay", 36);
    LabelledButton(d, lost + "/Back", "LevelEnd.Back", Vector2f(300, 90), Vector2f(0, -150), overlay, "GameSceneUI",
                   "BackToLevelSelect", 36);

    const std::string result = overlay + "/Result";
    d.Text(result);
    scene.objects.back().rect = Centred(Vector2f(520, 110), Vector2f(0, 190));
    d.Game(overlay, "GameSceneUI",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* sceneUI = InstanceAs<Game::GameSceneUI>(c);
               ambrel::ListAdd(sceneUI->shownOnWin, refs.GameObject<VE::GameObject>(won));
               ambrel::ListAdd(sceneUI->shownOnFail, refs.GameObject<VE::GameObject>(lost));
               sceneUI->resultText = refs.Script<ui::Text>(result);
               Style(sceneUI->resultText, 56, kLight);
           });
    // Standing still over the still, blurred level, the whole overlay is held.
    d.Game(overlay, "HeldOverlay",
           [](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::HeldOverlay>(c)->blur = refs.Script<ImageEffects::BlurOptimizedEffect>("Main Camera"); });
    d.Object(overlay + "/End screen");
    d.Game(overlay + "/End screen", "LevelEndScreen");
}
} // namespace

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
    // At every screen shape the walls, the floor and the ceiling show whole
    // and the hud's rows lie beyond them: the throws row along the top (20 +
    // 60 canvas units from the edge), Clear in the bottom corner (15 + 70),
    // each two units clear of the walls.
    d.Game("Main Camera", "PlayCamera",
           [](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* frame = InstanceAs<Game::PlayCamera>(c);
               frame->hud = reinterpret_cast<VE::Canvas*>(
                   ManagedWrapperOf(refs.Object("Hud")->FindComponentExact(kClassCanvas)));
               frame->halfWidth = levelgen::kHalfWidth + levelgen::kWallThickness;
               frame->halfHeight = levelgen::kHalfHeight + levelgen::kWallThickness;
               frame->topInset = 82.0f;
               frame->bottomInset = 87.0f;
           });
    // The listener the force areas' and other placed sounds need: one unit in
    // front of the level, so that the effects played at its centre sound at
    // their full level (the camera's distance would make them faint) and a
    // sound placed to one side comes from that side.
    scene.objects.push_back({"Main Camera/Listener", {"AudioListener"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, 9.0f);
    d.UI("Main Camera", "Physics2DRaycaster");
    DescribeEndScreenBlur(scene, "Main Camera");
    // The launcher's pad, behind the level where the launcher stands: the
    // one place a press brings the body, pulls and throws it.
    scene.objects.push_back({"Launcher pad", {"CircleCollider2D"}});
    scene.objects.back().position = Vector3f(0.0f, 0.0f, Game::TapSpawner::kPadDepth);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* pad = go.QueryComponent<CircleCollider2D>();
        pad->SetRadius(kLauncherPadRadius);
        pad->SetIsTrigger(true);
    };
    d.Game("Launcher pad", "TapSpawner",
           [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<Game::TapSpawner>(c)->followLauncher = true; });
    DescribeShortPullNotice(d, "Notice");

    DescribeResultPanel(scene, "Overlay");

    // What the hud's palette drops into the level: a pebble that falls and
    // rolls, solid to the bodies.
    d.Object("Prefabs", {}, false);
    const std::string pebble = "Prefabs/Pebble";
    scene.objects.push_back({pebble, {"Rigidbody2D", "CircleCollider2D", "MeshFilter", "MeshRenderer"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        go.QueryComponent<CircleCollider2D>()->SetRadius(0.35f);
        Mesh* mesh = b.Asset(MakeGameDiscMesh("Pebble disc", 0.35f, 16));
        go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        AddGameMaterials(b, refs);
        auto* material = static_cast<Material*>(refs.Asset(kBodyMaterial));
        Material* own = b.MakeMaterial(const_cast<Shader*>(material->GetShader()), "Pebble",
                                       ColorRGBA(0.75f, 0.72f, 0.66f, 1), nullptr);
        go.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
        go.QueryComponent<MeshRenderer>()->SetMaterial(own->GetInstanceID(), 0);
    };

    const std::string throws = "Hud/Throws";
    DescribeHud(d, "Hud", throws, pebble);

    // The comments of the level, now and then in a bubble at a target.
    const std::string bubble = "Prefabs/Comment bubble";
    DescribeCommentBubble(d, bubble);
    d.Object("Level table");
    d.Game("Level table", "LevelTable",
           [bubble](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* table = InstanceAs<Game::LevelTable>(c);
               table->spawnInterval = 2.0f;
               table->bubblePrefab = refs.GameObject<VE::GameObject>(bubble);
           });

    d.Object("Level spawner");
    // What a level's tutorial holds back while it runs.
    d.Game("Level spawner", "TutorialSuspended");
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
