/*
 * Describes in code the content of a small game: a splash scene, a menu scene and a level scene,
 * plus the language tables, the sound table and the methods run at startup. The scene functions
 * build nothing themselves. They append objects and scripts to a SceneObjects list, and the setups
 * and fills stored there run later, when the scene is made. Setups put assets such as fonts,
 * sprites and tones into SceneRefs, and fills read them back and find other objects by path, so
 * the path strings hold the whole description together. Helpers that amend a script, such as Look,
 * Style and AlsoOnClick, work only after the call that added that script.
 */
#include "tools/databuild/GameFlowContent.h"

#include "tools/databuild/GameAssets.h"

// clang-format off
// First: the menu's header declares a function of the localized text's name.
#include "managed/game/ui/LocalizedText.h"
// clang-format on
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/text/Font.h"
#include "Runtime/ui/Canvas.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/ui/Widgets.h"
#include "managed/ui/Button.h"
#include "managed/ui/GridLayoutGroup.h"
#include "managed/ui/Image.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Text.h"
#include "managed/ui/UIComponentBase.h"
#include "tools/databuild/AudioContent.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"
#include "tools/databuild/GameFonts.h"
#include "tools/databuild/GameScreenArt.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/SceneDescription.h"
#include "tools/databuild/SceneObjects.h"

#include <string>

namespace databuild
{
namespace
{

// The two languages on offer and their tables, in the kit's text format.
const char* const kLanguages = "en=English\nru=Русский\n";
// One Key=Text entry to a line. Adjacent literals join into one string, so each piece has to end
// its last entry with \n or two entries would run together. The keys Groups.Title1 to
// Groups.Title5 are put together from the group's number in DescribeGroups.
const char* const kEnglishTable =
    "Menu.Play=Play\nMenu.Continue=Continue\nSettings.Title=Settings\nSettings.Music=Music\n"
    "Settings.Sound=Sound\nSettings.CurrentLanguage=English\nSettings.Language=Language\n"
    "Groups.Title=Levels\nGroups.Title1=Meadow\nGroups.Title2=Canyon\nGroups.Title3=Windy Hills\n"
    "Groups.Title4=Orchard\nGroups.Title5=Summit\nGroups.Locked=Collect more stars to open\n"
    "LevelEnd.OneStar=Done\nLevelEnd.TwoStars=Well done\nLevelEnd.ThreeStars=Perfect\n";
// Holds the same keys as the English table, in the same order. Settings.CurrentLanguage gives the
// language's own name in each table, which is how the settings panel can show the current language
// through an ordinary localized text.
const char* const kRussianTable =
    "Menu.Play=Играть\nMenu.Continue=Продолжить\nSettings.Title=Настройки\nSettings.Music=Музыка\n"
    "Settings.Sound=Звук\nSettings.CurrentLanguage=Русский\nSettings.Language=Язык\n"
    "Groups.Title=Уровни\nGroups.Title1=Луг\nGroups.Title2=Каньон\nGroups.Title3=Ветреные холмы\n"
    "Groups.Title4=Сад\nGroups.Title5=Вершина\nGroups.Locked=Соберите больше звёзд\n"
    "LevelEnd.OneStar=Готово\nLevelEnd.TwoStars=Хорошо\nLevelEnd.ThreeStars=Отлично\n";

namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

} // namespace

// Adds a "Music" object whose setup makes a tone clip and whose MusicChanger script plays the part
// of its user. The two halves meet only through the clip's name: the setup stores the clip in
// refs.assets under it and the fill asks for it by the same name, so setups have to run before
// fills.
void DescribeMusic(SceneObjects& scene, const char* clipName, const char* file, float frequency)
{
    // The lambdas below run long after this call returns, so they capture string copies and not
    // the caller's pointers.
    const std::string name = clipName, fileName = file;
    scene.objects.push_back({"Music"});
    scene.objects.back().setup = [=](Velto::GameObject&, SampleBuilder& b, SceneRefs& refs)
    {
        // When no clip can be made, nothing is stored under the name and the build goes on; the
        // error text goes no further than this lambda.
        std::string error;
        if (::AudioClip* clip = MakeToneClip(refs.dataFolder, name.c_str(), fileName.c_str(), frequency, 2.0f, &error))
            refs.assets[name] = b.Asset(clip);
    };
    scene.scripts.push_back({"Music", Game::kGameAssembly, Game::kGameNamespace, "MusicChanger",
                             [name](MonoBehaviour& c, const SceneRefs& refs)
                             {
                                 InstanceAs<Game::MusicChanger>(c)->music =
                                     reinterpret_cast<VE::AudioClip*>(ManagedWrapperOf(refs.Asset(name)));
                             }});
}

namespace
{
// ---- the menu's look ---------------------------------------------------------------------------------
struct Tint
{
    // The default alpha lets the colours below be written with three numbers; a fourth is given
    // only where something has to show through.
    float r, g, b, a = 1.0f;
};
constexpr Tint kBackdrop{0.17f, 0.42f, 0.66f};
constexpr Tint kPanel{0.96f, 0.94f, 0.88f};
constexpr Tint kInk{0.16f, 0.18f, 0.24f};
constexpr Tint kLight{1.0f, 1.0f, 1.0f};
constexpr Tint kPlayColour{0.98f, 0.62f, 0.16f};
constexpr Tint kRowColour{0.32f, 0.62f, 0.86f};
constexpr Tint kLevelColour{0.99f, 0.80f, 0.28f};
constexpr Tint kLockedColour{0.55f, 0.58f, 0.64f};
constexpr Tint kGold{1.0f, 0.82f, 0.1f};
// Black at a quarter strength, so an unearned star is a darkened spot on whatever colour the
// button has.
constexpr Tint kDimStar{0.0f, 0.0f, 0.0f, 0.25f};
// One colour per group, as the group's image shows it.
constexpr Tint kGroupColours[] = {
    {0.45f, 0.76f, 0.36f}, {0.84f, 0.52f, 0.30f}, {0.40f, 0.70f, 0.86f}, {0.86f, 0.40f, 0.48f}, {0.62f, 0.52f, 0.86f}};

VE::Color ColourOf(const Tint& t)
{
    return VE::Color{t.r, t.g, t.b, t.a};
}

// Searches from the back, so when a path was added twice the newest object is the one found. The
// pointer leads into scene.objects and adding more objects may move them, so use it at once and do
// not keep it. Returns null for an unknown path.
SceneObject* FindObject(SceneObjects& scene, const std::string& path)
{
    for (auto it = scene.objects.rbegin(); it != scene.objects.rend(); ++it)
        if (it->path == path)
            return &*it;
    return nullptr;
}

// Changes only the size and the position and leaves the anchors as they were; Move replaces the
// whole placement. An unknown path, or an object without a rect, is passed over silently.
void Place(SceneObjects& scene, const std::string& path, Vector2f size, Vector2f position)
{
    if (SceneObject* object = FindObject(scene, path); object != nullptr && object->rect)
    {
        object->rect->size = size;
        object->rect->position = position;
    }
}

// Runs more after the fill of the script of that class on path.
void AlsoFill(SceneObjects& scene, const std::string& path, const char* className, SceneFill more)
{
    // Takes the newest script that matches both the path and the class. If there is none the call
    // does nothing and says nothing, so the script must have been described before.
    for (auto it = scene.scripts.rbegin(); it != scene.scripts.rend(); ++it)
        if (it->path == path && it->className == className)
        {
            // The old fill is moved into the new one, which runs it first. Repeated calls nest, so
            // the additions run in the order they were made and a later one overrides what an
            // earlier one set. That is how Screen turns touches back on after Picture has turned
            // them off.
            auto first = std::move(it->fill);
            it->fill = [first = std::move(first), more = std::move(more)](MonoBehaviour& c, const SceneRefs& refs)
            {
                if (first)
                    first(c, refs);
                more(c, refs);
            };
            return;
        }
}

// Gives the managed wrapper of a native asset, as the scripts' fields hold wrappers. The cast
// checks nothing, so the name has to be that of a sprite.
VE::Sprite* SpriteAsset(const SceneRefs& refs, const char* name)
{
    return reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(refs.Asset(name)));
}

// Sets the sprite, the way it is drawn and the tint. A null sprite leaves m_Sprite alone. Touch
// handling is not changed here, so a caller that wants touches to pass through sets that itself.
void Paint(ui::Image& image, const SceneRefs& refs, const char* sprite, const Tint& tint)
{
    if (sprite != nullptr)
        image.m_Sprite = SpriteAsset(refs, sprite);
    // The names are compared by content, since two equal strings need not share an address. Only
    // the button and panel sprites are sliced, which keeps their corners in shape at any size;
    // stars, discs and locks are stretched as a whole.
    const bool sliced =
        sprite != nullptr && (std::string(sprite) == kButtonSprite || std::string(sprite) == kPanelSprite);
    image.m_Type = sliced ? ui::ImageType::Sliced : ui::ImageType::Simple;
    image.m_Color = ColourOf(tint);
}

// The image the path has already (a button's) takes the sprite and the tint.
void Look(SceneObjects& scene, const std::string& path, const char* sprite, Tint tint)
{
    // The sprite name is captured as a bare pointer, so it has to live until the fills run. The
    // constants passed by the callers do; the c_str() of a local string would not.
    AlsoFill(scene, path, "Image",
             [sprite, tint](MonoBehaviour& c, const SceneRefs& refs)
             { Paint(*InstanceAs<ui::Image>(c), refs, sprite, tint); });
}

// A picture that lets touches through; no sprite: a plain box.
void Picture(SceneDescription& d, const std::string& path, Vector2f size, Vector2f position, const char* sprite,
             Tint tint, bool active = true)
{
    // The rect comes first and the image is then put on the same path. The order of Paint and the
    // raycast flag in the fill is free, but anything added with AlsoFill runs after both.
    d.Rect(path, size, position, active);
    d.UI(path, "Image",
         [sprite, tint](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* image = InstanceAs<ui::Image>(c);
             Paint(*image, refs, sprite, tint);
             image->m_RaycastTarget = false;
         });
}

// Callers fill this by position, as in {34, kLight, true}, so a new field belongs at the end and
// the order of the present ones must stay.
struct TextStyle
{
    int32_t size = 32;
    Tint colour = kInk;
    bool bold = false;
    VE::TextAnchor alignment = VE::TextAnchor::MiddleCenter;
};

// The text at path (made by SceneDescription::Text) in the menu's font.
void Style(SceneObjects& scene, const std::string& path, Vector2f size, Vector2f position, TextStyle style)
{
    // Both halves depend on the text being there already: Place looks for its object, AlsoFill for
    // its Text script. Called too early, Style would change nothing.
    Place(scene, path, size, position);
    AlsoFill(scene, path, "Text",
             [style](MonoBehaviour& c, const SceneRefs& refs)
             {
                 auto* text = InstanceAs<ui::Text>(c);
                 // Without the font asset the text keeps the font it has, while the size,
                 // alignment, wrapping and colour below are still applied.
                 if (::Object* font = refs.Asset(style.bold ? kMenuBoldFont : kMenuFont))
                     text->m_FontData->font = reinterpret_cast<VE::Font*>(ManagedWrapperOf(font));
                 text->m_FontData->fontSize = style.size;
                 text->m_FontData->alignment = style.alignment;
                 // Long text breaks at the width of its box, and lines that do not fit the height
                 // are drawn past the edge instead of being cut. A box that is too narrow
                 // therefore shows as an extra line, not as missing words.
                 text->m_FontData->horizontalWrap = VE::HorizontalWrapMode::Wrap;
                 text->m_FontData->verticalClip = VE::VerticalWrapMode::Overflow;
                 text->m_Color = ColourOf(style.colour);
             });
}

void Label(SceneDescription& d, const std::string& path, const char* value, Vector2f size, Vector2f position,
           TextStyle style)
{
    // Text adds the script that Style then amends, so the two calls cannot change places.
    d.Text(path, value);
    Style(d.Scene(), path, size, position, style);
}

void Localized(SceneDescription& d, const std::string& path, const char* key)
{
    // The key is copied because some callers pass the c_str() of a temporary, as DescribeGroups
    // does for "Groups.Title" plus a number, and that is gone before the fill runs.
    const std::string k = key;
    d.Game(path, "LocalizedText",
           [k](MonoBehaviour& c, const SceneRefs&)
           { InstanceAs<struct Game::LocalizedText>(c)->key = ambrel::NewString(k.c_str()); });
}

// A slider: its track, the fill that follows the value and the knob.
void DescribeSlider(SceneDescription& d, const std::string& path, Vector2f size, Vector2f position)
{
    SceneObjects& scene = d.Scene();
    d.Rect(path, size, position);
    d.UI(path, "Image",
         [](MonoBehaviour& c, const SceneRefs& refs)
         { Paint(*InstanceAs<ui::Image>(c), refs, kButtonSprite, kLockedColour); });
    // Anchors at opposite corners with a size of zero make the rect exactly as large as its
    // parent. The places below are variations of this one.
    RectPlace stretch;
    stretch.anchorMin = Vector2f(0, 0);
    stretch.anchorMax = Vector2f(1, 1);
    stretch.size = Vector2f(0, 0);
    scene.objects.push_back({path + "/Fill area", {"CanvasRenderer"}, stretch});
    scene.objects.push_back({path + "/Fill area/Fill", {"CanvasRenderer"}, stretch});
    d.UI(path + "/Fill area/Fill", "Image",
         [](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* image = InstanceAs<ui::Image>(c);
             Paint(*image, refs, kButtonSprite, kPlayColour);
             image->m_RaycastTarget = false;
         });
    RectPlace knobArea = stretch;
    // With stretched anchors the size is added to the parent's, so a negative width narrows the
    // area. A track of 260 by 36 leaves a knob area 224 wide, which keeps the knob from running a
    // full half past the ends.
    knobArea.size = Vector2f(-size.y, 0);
    scene.objects.push_back({path + "/Knob area", {"CanvasRenderer"}, knobArea});
    RectPlace knob = stretch;
    // Both anchors lie on the left edge, so the width counts as it stands while the height is
    // added to the parent's. For a track 36 high that gives 48 wide and 36 + 12 = 48 high: the
    // disc is round and stands 6 out above and below.
    knob.size = Vector2f(size.y + 12.0f, 12.0f);
    knob.anchorMax = Vector2f(0, 1);
    scene.objects.push_back({path + "/Knob area/Knob", {"CanvasRenderer"}, knob});
    d.UI(path + "/Knob area/Knob", "Image",
         [](MonoBehaviour& c, const SceneRefs& refs) { Paint(*InstanceAs<ui::Image>(c), refs, kDiscSprite, kLight); });
    d.UI(path, "Slider",
         [path](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* slider = InstanceAs<ui::Slider>(c);
             // In spite of the fields' names, the slider gets the fill and the knob themselves and
             // not the areas around them. The areas only bound the two as their parents.
             slider->m_FillArea = refs.Transform<VE::RectTransform>(path + "/Fill area/Fill");
             slider->m_KnobArea = refs.Transform<VE::RectTransform>(path + "/Knob area/Knob");
             slider->m_TintTarget = refs.Script<ui::Image>(path + "/Knob area/Knob");
             slider->m_RangeMin = 0.0f;
             slider->m_RangeMax = 1.0f;
             // The volumes of a first run, until the screen loads the settings'.
             slider->m_Value = 0.5f;
         });
}
} // namespace

// Adds a further button to the title screen. Its click goes to OpenEditor of the MainMenuScreen
// script, which DescribeTitle puts on the "Title screen" object, so the scene needs the menu's
// title as well.
void DescribeEditorEntry(SceneObjects& scene)
{
    SceneDescription d(scene);
    // Repeats the value of kTitle, which is declared further down; the two must stay equal or the
    // button's target is not found.
    const std::string title = "Menu canvas/Title", button = title + "/Editor";
    d.Button(button, Vector2f(260, 70), Vector2f(0, -400), title + "/Title screen", "MainMenuScreen", "OpenEditor");
    Look(scene, button, kButtonSprite, kRowColour);
    Label(d, button + "/Label", "Editor", Vector2f(260, 70), Vector2f(0, 0), {30, kLight, true});
    Localized(d, button + "/Label", "Menu.Editor");
}

namespace
{
// Strings at namespace scope in one file are initialised from top to bottom, so kCanvas has to
// stand above the paths built from it.
const std::string kCanvas = "Menu canvas";
const std::string kSettings = kCanvas + "/Settings panel", kTitle = kCanvas + "/Title", kLevels = kCanvas + "/Levels",
                  kGroups = kCanvas + "/Groups", kPopup = kCanvas + "/Locked popup";

// Replaces the whole placement, anchors included, and gives one to an object that had none. It is
// used after Rect or Button, which take just a size and a position, to pin something to a corner
// or stretch it.
void Move(SceneObjects& scene, const std::string& path, const RectPlace& place)
{
    if (SceneObject* object = FindObject(scene, path); object != nullptr)
        object->rect = place;
}

// A screen over the whole canvas, whatever its shape, with its backdrop.
void Screen(SceneDescription& d, const std::string& path, bool active)
{
    // The 640 by 960 here and for the backdrop is only a start: Move replaces it at once by a
    // placement that follows the canvas.
    d.Rect(path, Vector2f(640, 960), Vector2f(0, 0), active);
    Move(d.Scene(), path, Stretched());
    Picture(d, path + "/Backdrop", Vector2f(640, 960), Vector2f(0, 0), nullptr, kBackdrop);
    Move(d.Scene(), path + "/Backdrop", Stretched());
    // The screens below it take no touches while it is up.
    AlsoFill(d.Scene(), path + "/Backdrop", "Image",
             [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<ui::Image>(c)->m_RaycastTarget = true; });
}

// A listener calling the method of the script of that class on target, or,
// with no class, setting the target object active or not.
VE::Events::PersistentListener* NewListener(const SceneRefs& refs, const std::string& target,
                                            const std::string& className, const std::string& method, bool active)
{
    // The listener is a managed object put together by hand: NewObject only allocates it, and Ctor
    // has to run before the fields are set. The bool branch below writes through m_Arguments,
    // which nothing in this function creates.
    auto* listener = static_cast<VE::Events::PersistentListener*>(
        ambrel::NewObject(VE::ManagedClassOf<VE::Events::PersistentListener>()));
    listener->Ctor();
    listener->m_MethodName = ambrel::NewString(method.c_str());
    if (className.empty())
    {
        // With no class the target is the object itself, and the bool is stored as the argument of
        // the named method, in practice SetActive. With a class the target is the script and the
        // active parameter is ignored.
        listener->m_Target = refs.GameObject<VE::EngineObject>(target);
        listener->m_Mode = VE::Events::ListenerMode::BoolArgument;
        listener->m_Arguments->m_BoolArgument = active;
    }
    else
    {
        // The script is found by class name on the target path while the fills run. A button may
        // therefore name a screen that is described after it, as the title's Levels button does
        // with the groups.
        listener->m_Target = reinterpret_cast<VE::EngineObject*>(refs.ScriptOn(target, className.c_str()));
        listener->m_Mode = VE::Events::ListenerMode::NoArgument;
    }
    return listener;
}

// A click on the button at path also calls the method of the script of
// that class on target, or, with no class, sets the target object active
// or not.
void AlsoOnClick(SceneObjects& scene, const std::string& path, const std::string& target, const char* targetClass,
                 const char* method, bool active = false)
{
    // The names are copied into strings because the fill outlives the pointers; a null class
    // becomes the empty string that NewListener takes to mean the object itself.
    const std::string className = targetClass != nullptr ? targetClass : "", methodName = method;
    AlsoFill(scene, path, "Button",
             [=](MonoBehaviour& c, const SceneRefs& refs)
             {
                 ambrel::ListAdd(InstanceAs<ui::Button>(c)->get_onClick()->m_PersistentListenerGroup->m_ListenerList,
                                 NewListener(refs, target, className, methodName, active));
             });
}

// A change of the slider at path calls the method of the script of that
// class on target.
void OnSlide(SceneObjects& scene, const std::string& path, const std::string& target, const char* targetClass,
             const char* method)
{
    // Unlike AlsoOnClick this needs a class, as a null pointer cannot start a std::string. The
    // listener is in NoArgument mode, so the slider's new value is not handed to the method.
    const std::string className = targetClass, methodName = method;
    AlsoFill(scene, path, "Slider",
             [=](MonoBehaviour& c, const SceneRefs& refs)
             {
                 ambrel::ListAdd(
                     InstanceAs<ui::Slider>(c)->get_onValueChanged()->m_PersistentListenerGroup->m_ListenerList,
                     NewListener(refs, target, className, methodName, false));
             });
}

// A labelled button of the menu at a place of its screen.
void MenuButton(SceneDescription& d, const std::string& path, const char* key, const RectPlace& place, Tint colour,
                int32_t fontSize = 30)
{
    // Button, Move, Look and Label go in this order because each later call looks for what an
    // earlier one added. The label starts empty, as its text comes from the key, and it is as
    // large as the button so that centred text sits in the middle.
    d.Button(path, place.size, place.position);
    Move(d.Scene(), path, place);
    Look(d.Scene(), path, kButtonSprite, colour);
    Label(d, path + "/Label", "", place.size, Vector2f(0, 0), {fontSize, kLight, true});
    Localized(d, path + "/Label", key);
}

// The screen's Back, in its top left corner; Escape presses it too.
void BackButton(SceneDescription& d, const std::string& path, const RectPlace& place)
{
    MenuButton(d, path, "Menu.Back", place, kRowColour);
    // The script sits on the button's own object, so it lives and sleeps with the screen the
    // button belongs to, and it presses that same button: whatever is wired to the click holds for
    // Escape too.
    d.Game(path, "EscapeKey",
           [path](MonoBehaviour& c, const SceneRefs& refs)
           { InstanceAs<Game::EscapeKey>(c)->button = refs.Script<ui::Button>(path); });
}

// Pinned to the corner given by the first vector, with x from the left and y from the bottom. The
// offset counts from there, so (16, -16) is 16 to the right and 16 down, and the right corner
// needs a negative x.
const RectPlace kTopLeft = Pinned(Vector2f(0, 1), Vector2f(150, 60), Vector2f(16, -16));
const RectPlace kTopRight = Pinned(Vector2f(1, 1), Vector2f(190, 60), Vector2f(-16, -16));

// The settings panel: the title, two volume sliders with their labels, and
// the language list (a button per language) or, once one is chosen, the
// current language; over every other screen while it is open.
void DescribeSettingsPanel(SceneDescription& d, const std::vector<MenuLanguage>& languageList,
                           bool layOutLanguageList)
{
    SceneObjects& scene = d.Scene();
    const std::string& settings = kSettings;
    Screen(d, settings, false);
    Picture(d, settings + "/Card", Vector2f(580, 860), Vector2f(0, -20), kPanelSprite, kPanel);
    // A name is the object's path below the panel and a key is its entry in the language tables.
    // Positions count from the middle of the panel; the two volume labels share their heights, 260
    // and 190, with the sliders described further down.
    const struct
    {
        const char* name;
        const char* key;
        Vector2f size, position;
        TextStyle style;
    } labels[] = {{"Settings title", "Settings.Title", Vector2f(360, 80), Vector2f(70, 350), {52, kInk, true}},
                  {"Music label",
                   "Settings.Music",
                   Vector2f(220, 60),
                   Vector2f(-150, 260),
                   {32, kInk, false, VE::TextAnchor::MiddleLeft}},
                  {"Language label", "Settings.Language", Vector2f(520, 60), Vector2f(0, 110), {36, kInk, true}},
                  {"Sound label",
                   "Settings.Sound",
                   Vector2f(220, 60),
                   Vector2f(-150, 190),
                   {32, kInk, false, VE::TextAnchor::MiddleLeft}}};
    for (const auto& label : labels)
    {
        const std::string path = settings + "/" + label.name;
        Label(d, path, "", label.size, label.position, label.style);
        Localized(d, path, label.key);
    }
    // Back keeps the volumes and goes where the panel was opened from.
    const std::string back = settings + "/Back";
    BackButton(d, back, Centred(Vector2f(140, 60), Vector2f(-200, 350)));
    // SaveSettings is listed ahead of Close, so the volumes are stored while the panel is still
    // open.
    AlsoOnClick(scene, back, settings, "SettingsScreen", "SaveSettings");
    AlsoOnClick(scene, back, settings, "SettingsScreen", "Close");
    const std::string closedView = settings + "/Closed view", list = settings + "/Language list";
    // A tap on the current language opens the list again.
    d.Button(closedView, Vector2f(320, 80), Vector2f(0, 30), settings, "LanguageSelector", "Toggle");
    // The panel starts with the list open and the current language hidden. The lookup is not
    // tested and relies on the call above having just added the object.
    FindObject(scene, closedView)->active = false;
    Look(scene, closedView, kButtonSprite, kRowColour);
    d.Rect(list, Vector2f(640, 960));
    // Without the layout the list stays a plain 640 by 960 rect and the rows get no arrangement
    // here.
    if (layOutLanguageList)
    {
        // The rows one below the other from under the list's label.
        Place(scene, list, Vector2f(320, 520), Vector2f(0, -190));
        d.UI(list, "GridLayoutGroup",
             [](MonoBehaviour& c, const SceneRefs&)
             {
                 auto* grid = InstanceAs<ui::GridLayoutGroup>(c);
                 // A row takes 80 plus a gap of 18. Five rows need 5 * 80 + 4 * 18 = 472 and fit
                 // the list's height of 520; a sixth would need 570.
                 grid->m_CellExtent = VE::Vector2{320, 80};
                 grid->m_CellSpacing = VE::Vector2{0, 18};
                 grid->m_CountRule = ui::GridCountRule::ColumnCount;
                 grid->m_FixedCount = 1;
                 grid->m_ChildAnchor = int32_t(VE::TextAnchor::UpperCenter);
             });
    }
    // The row is a pattern to copy. Its holder is inactive, so the pattern itself is never seen
    // among the languages.
    d.Object(settings + "/Prefabs", {}, false);
    const std::string row = settings + "/Prefabs/Row";
    d.Button(row, Vector2f(300, 80), Vector2f(0, 0));
    Look(scene, row, kButtonSprite, kRowColour);
    Label(d, row + "/Label", "", Vector2f(300, 80), Vector2f(0, 0), {34, kLight, true});
    // The row points to its own button and label, so that a copy of it can be given its text and
    // its click.
    d.Game(row, "LanguageItem",
           [row](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* item = InstanceAs<Game::LanguageItem>(c);
               item->button = refs.Script<ui::Button>(row);
               item->label = refs.Script<ui::Text>(row + "/Label");
           });
    // The selector names the language when it refreshes; the table names it on every change.
    Label(d, closedView + "/Current language", "", Vector2f(320, 80), Vector2f(0, 0), {34, kLight, true});
    Localized(d, closedView + "/Current language", "Settings.CurrentLanguage");
    // The selector and the settings screen sit on the same object and refer to each other. The
    // selector's fill asks for a SettingsScreen that is described only below, which works because
    // the scripts exist before the fills look them up.
    d.Game(settings, "LanguageSelector",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* selector = InstanceAs<Game::LanguageSelector>(c);
               selector->listPanel = refs.GameObject<VE::GameObject>(list);
               selector->closedView = refs.GameObject<VE::GameObject>(closedView);
               selector->currentLanguageText = refs.Script<ui::Text>(closedView + "/Current language");
               selector->settings = refs.Script<Game::SettingsScreen>(settings);
           });
    DescribeSlider(d, settings + "/Music slider", Vector2f(260, 36), Vector2f(110, 260));
    DescribeSlider(d, settings + "/Sound slider", Vector2f(260, 36), Vector2f(110, 190));
    // A slide is heard at once; Back stores it.
    OnSlide(scene, settings + "/Music slider", settings, "SettingsScreen", "OnMusicChanged");
    OnSlide(scene, settings + "/Sound slider", settings, "SettingsScreen", "OnSoundChanged");
    // The fill keeps its own copy of the language list, since the caller may pass a temporary, as
    // AppendGameFlowScenes does.
    d.Game(settings, "SettingsScreen",
           [=, languageList = languageList](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* screen = InstanceAs<Game::SettingsScreen>(c);
               screen->musicSlider = refs.Script<ui::Slider>(settings + "/Music slider");
               screen->soundSlider = refs.Script<ui::Slider>(settings + "/Sound slider");
               screen->languageItemPrefab = refs.Script<Game::LanguageItem>(row);
               screen->languageListParent = refs.Transform<VE::Transform>(list);
               screen->languageSelector = refs.Script<Game::LanguageSelector>(settings);
               // One entry for each language, in the order of the list. DisplayName is what a
               // player reads, and LanguageNumber is the value that stands for the language in
               // code; an empty list gives an empty array.
               auto* entries = NewArrayOf<Game::LanguageEntry>(languageList.size());
               for (uintptr_t i = 0; i < languageList.size(); ++i)
               {
                   auto* entry = VE::New<Game::LanguageEntry>();
                   entry->DisplayName = ambrel::NewString(languageList[i].displayName.c_str());
                   entry->LanguageNumber = languageList[i].number;
                   (*entries)[i] = entry;
               }
               screen->languages = entries;
           });
}

// The title screen with the game's name and Play (or Continue), the way
// to the groups and the settings.
void DescribeTitle(SceneDescription& d)
{
    SceneObjects& scene = d.Scene();
    const std::string& title = kTitle;
    // The only menu screen described as active, so it is the one that shows first. The others wait
    // until a button turns them on.
    Screen(d, title, true);
    Picture(d, title + "/Ball", Vector2f(150, 150), Vector2f(0, 110), kDiscSprite, kPlayColour);
    Label(d, title + "/Name", kGameName, Vector2f(600, 140), Vector2f(0, 290), {110, kLight, true});
    d.Object(title + "/Title screen");
    // Not made by MenuButton, since its label shows Play or Continue and so is not tied to one
    // key: it gets no LocalizedText here. The click goes to the MainMenuScreen script on the
    // separate "Title screen" object.
    d.Button(title + "/Play", Vector2f(300, 100), Vector2f(0, -170), title + "/Title screen", "MainMenuScreen", "Play");
    Look(scene, title + "/Play", kButtonSprite, kPlayColour);
    // Small enough for the longest of its texts ("Продолжить") on one line.
    Label(d, title + "/Play/Label", "", Vector2f(300, 100), Vector2f(0, 0), {40, kLight, true});
    // The groups take the title's place.
    const std::string levels = title + "/Levels";
    MenuButton(d, levels, "Groups.Title", Centred(Vector2f(300, 80), Vector2f(0, -290)), kRowColour, 36);
    // Screens change places by two stored SetActive calls, the new one on and the old one off. A
    // button that moves between screens needs both, or two screens would be up together or none.
    AlsoOnClick(scene, levels, kGroups, nullptr, "SetActive", true);
    AlsoOnClick(scene, levels, title, nullptr, "SetActive", false);
    const std::string settings = title + "/Settings";
    MenuButton(d, settings, "Menu.Settings", kTopRight, kRowColour);
    AlsoOnClick(scene, settings, title + "/Title screen", "MainMenuScreen", "OpenSettings");
    d.Game(title + "/Title screen", "MainMenuScreen",
           [title](MonoBehaviour& c, const SceneRefs& refs)
           {
               // The kSettings path needs no capture, as it lives at namespace scope. The panel is
               // found although it is inactive, and it is described later than this screen.
               auto* screen = InstanceAs<Game::MainMenuScreen>(c);
               screen->playButton = refs.Transform<VE::Component>(title + "/Play");
               screen->settingsHolder = refs.GameObject<VE::GameObject>(kSettings);
           });
}

// The level list of the chosen group, five buttons to a row: a number and
// three star places when open, a lock when not.
void DescribeLevelList(SceneDescription& d)
{
    SceneObjects& scene = d.Scene();
    const std::string& levels = kLevels;
    Screen(d, levels, false);
    Label(d, levels + "/Levels title", "", Vector2f(600, 80), Vector2f(0, 340), {52, kLight, true});
    Picture(d, levels + "/Star icon", Vector2f(44, 44), Vector2f(-80, -230), kStarSprite, kGold);
    Label(d, levels + "/Group stars", "", Vector2f(200, 60), Vector2f(50, -230),
          {36, kLight, true, VE::TextAnchor::MiddleLeft});
    // Back to the groups, and the settings.
    BackButton(d, levels + "/Back", kTopLeft);
    AlsoOnClick(scene, levels + "/Back", kGroups, nullptr, "SetActive", true);
    AlsoOnClick(scene, levels + "/Back", levels, nullptr, "SetActive", false);
    MenuButton(d, levels + "/Settings", "Menu.Settings", kTopRight, kRowColour);
    AlsoOnClick(scene, levels + "/Settings", levels, "LevelSelectScreen", "OpenSettings");
    const int32_t levelCount = Game::LevelSelectScreen::kLevelCount;
    for (int32_t i = 0; i < levelCount; ++i)
    {
        // Object names count from 1 and the array index from 0. The fill at the end builds the
        // same path from i + 1, so the two expressions have to change together.
        const std::string button = levels + "/" + Numbered("Level", i + 1);
        // Five to a row, 120 apart. For i = 7, which is level 8, the column is 7 % 5 = 2 and the
        // row 7 / 5 = 1, so the button lies at x = -240 + 240 = 0 and y = 250 - 120 = 130.
        d.Button(button, Vector2f(100, 100), Vector2f(-240.0f + 120.0f * float(i % 5), 250.0f - 120.0f * float(i / 5)));
        Look(scene, button, kButtonSprite, kLevelColour);
        // Both faces of the button, Locked and Open, are described as active, and the LevelButton
        // script is given both to choose from. As pictures they let touches through to the button
        // underneath.
        Picture(d, button + "/Locked", Vector2f(100, 100), Vector2f(0, 0), kButtonSprite, kLockedColour);
        Picture(d, button + "/Locked/Lock", Vector2f(48, 48), Vector2f(0, 4), kLockSprite, kInk);
        d.Rect(button + "/Open", Vector2f(100, 100));
        Label(d, button + "/Open/Number", std::to_string(i + 1).c_str(), Vector2f(100, 60), Vector2f(0, 14),
              {40, kInk, true});
        for (int s = 1; s <= 3; ++s)
        {
            // The three places lie at x = -28, 0 and 28. The dark place and the gold star share
            // one spot, with the star described second so that it covers the place.
            const Vector2f at(-28.0f + 28.0f * float(s - 1), -28.0f);
            Picture(d, button + "/Open/" + Numbered("Place", s), Vector2f(26, 26), at, kStarSprite, kDimStar);
            Picture(d, button + "/Open/" + Numbered("Star", s), Vector2f(26, 26), at, kStarSprite, kGold);
        }
        d.Game(button, "LevelButton",
               [button](MonoBehaviour& c, const SceneRefs& refs)
               {
                   auto* b = InstanceAs<Game::LevelButton>(c);
                   b->lockedObject = refs.GameObject<VE::GameObject>(button + "/Locked");
                   b->unlockedObject = refs.GameObject<VE::GameObject>(button + "/Open");
                   b->lockedCoversCentre = true;
                   b->lockedCoversSides = true;
                   // Only the gold stars go into the list, first to third; the dark places are not
                   // handed over and stay visible under a star that is hidden.
                   b->starObjects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
                   for (int s = 1; s <= 3; ++s)
                       ambrel::ListAdd(b->starObjects,
                                       refs.GameObject<VE::GameObject>(button + Numbered("/Open/Star", s)));
               });
    }
    d.Game(levels, "LevelSelectScreen",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* screen = InstanceAs<Game::LevelSelectScreen>(c);
               screen->titleText = refs.Script<ui::Text>(levels + "/Levels title");
               screen->groupStarsText = refs.Script<ui::Text>(levels + "/Group stars");
               screen->settingsHolder = refs.GameObject<VE::GameObject>(kSettings);
               // Sized for every level and filled in the order of the level numbers, so index 0 is
               // level 1.
               screen->levelButtons = NewArrayOf<Game::LevelButton>(uintptr_t(levelCount));
               for (int32_t i = 0; i < levelCount; ++i)
                   (*screen->levelButtons)[i] = refs.Script<Game::LevelButton>(levels + "/" + Numbered("Level", i + 1));
           });
}

// The groups, each a coloured card with its number, its stars and, while
// locked, a lock button; and the pop-up a locked one shows.
void DescribeGroups(SceneDescription& d)
{
    SceneObjects& scene = d.Scene();
    const std::string &groups = kGroups, &popup = kPopup;
    // kGroupColours is indexed with g - 1 and not checked, so it needs at least this many colours.
    // A new group also needs a Groups.Title entry in both language tables and room in the row of
    // cards.
    const int32_t groupCount = Game::GameSettings::kGroupCount;
    Screen(d, groups, false);
    Label(d, groups + "/Groups title", "", Vector2f(600, 80), Vector2f(0, 300), {52, kLight, true});
    Localized(d, groups + "/Groups title", "Groups.Title");
    // Back to the title, and the settings.
    BackButton(d, groups + "/Back", kTopLeft);
    AlsoOnClick(scene, groups + "/Back", kTitle, nullptr, "SetActive", true);
    AlsoOnClick(scene, groups + "/Back", groups, nullptr, "SetActive", false);
    MenuButton(d, groups + "/Settings", "Menu.Settings", kTopRight, kRowColour);
    AlsoOnClick(scene, groups + "/Settings", groups, "GroupSelectScreen", "OpenSettings");
    // The pop-up dims what lies behind its card and takes the touches meant for it.
    d.Rect(popup, Vector2f(640, 960), Vector2f(0, 0), false);
    // The pop-up is a child of the canvas and not of the groups, so it can be shown while the
    // groups are hidden. It is built without Screen because it has no backdrop of its own, only
    // the see-through box below.
    Move(scene, popup, Stretched());
    d.UI(popup, "Image",
         [](MonoBehaviour& c, const SceneRefs& refs)
         {
             // No sprite, just black at 0.45. Unlike Picture this fill does not clear
             // m_RaycastTarget.
             auto* image = InstanceAs<ui::Image>(c);
             Paint(*image, refs, nullptr, Tint{0.0f, 0.0f, 0.0f, 0.45f});
         });
    Picture(d, popup + "/Card", Vector2f(520, 360), Vector2f(0, 0), kPanelSprite, kPanel);
    Picture(d, popup + "/Lock", Vector2f(72, 72), Vector2f(0, 110), kLockSprite, kInk);
    Label(d, popup + "/Message", "", Vector2f(460, 80), Vector2f(0, 20), {30, kInk});
    Localized(d, popup + "/Message", "Groups.Locked");
    Picture(d, popup + "/Star icon", Vector2f(50, 50), Vector2f(-62, -90), kStarSprite, kGold);
    Label(d, popup + "/Stars needed", "", Vector2f(160, 70), Vector2f(50, -90),
          {44, kInk, true, VE::TextAnchor::MiddleLeft});
    // Back closes the pop-up, and the groups come again.
    BackButton(d, popup + "/Back", Centred(Vector2f(200, 60), Vector2f(0, -150)));
    AlsoOnClick(scene, popup + "/Back", popup, "LockedGroupPopup", "Close");
    // One coloured bar for each group, all of the same size at the same spot. The pop-up gets them
    // in the order of the groups, index 0 for group 1; while several are active, they cover one
    // another.
    for (int32_t g = 1; g <= groupCount; ++g)
        Picture(d, popup + "/" + Numbered("Mark", g), Vector2f(480, 28), Vector2f(0, 150), kButtonSprite,
                kGroupColours[g - 1]);
    d.Game(popup, "LockedGroupPopup",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* p = InstanceAs<Game::LockedGroupPopup>(c);
               p->starsNeededText = refs.Script<ui::Text>(popup + "/Stars needed");
               p->groupMarksA = NewArrayOf<VE::Component>(uintptr_t(groupCount));
               for (int32_t g = 1; g <= groupCount; ++g)
                   (*p->groupMarksA)[g - 1] = refs.Transform<VE::Component>(popup + "/" + Numbered("Mark", g));
               // The object the pop-up goes back to, so its Back needs no SetActive pair like the
               // one on the other screens.
               p->backTarget = refs.GameObject<VE::GameObject>(groups);
           });
    for (int32_t g = 1; g <= groupCount; ++g)
    {
        // The entry takes the touches that open an unlocked group.
        const std::string group = groups + "/" + Numbered("Group", g);
        const Tint colour = kGroupColours[g - 1];
        // Cards 110 wide stand 120 apart, which leaves gaps of 10. Group 1 lies at x = -240, group
        // 3 at 0 and group 5 at 240.
        d.Rect(group, Vector2f(110, 250), Vector2f(-240.0f + 120.0f * float(g - 1), 0));
        d.UI(group, "Image",
             [colour](MonoBehaviour& c, const SceneRefs& refs)
             { Paint(*InstanceAs<ui::Image>(c), refs, kButtonSprite, colour); });
        // Added without a fill, so no entry for a touch is stored in the scene.
        d.UI(group, "EventTrigger");
        // A card is pressed as a button is: it clicks.
        d.Game(group, "ClickSound");
        Label(d, group + "/Number", std::to_string(g).c_str(), Vector2f(110, 70), Vector2f(0, 85), {52, kLight, true});
        Label(d, group + "/Name", "", Vector2f(106, 50), Vector2f(0, 42), {18, kLight, true});
        Localized(d, group + "/Name", ("Groups.Title" + std::to_string(g)).c_str());
        // The names of the two star labels come from GroupSelectScreen itself, so the description
        // and the screen cannot drift apart. Text is called directly because no starting value is
        // given, and Style then does what Label would have done.
        d.Text(group + "/" + Game::GroupSelectScreen::kNeededStarsLabel);
        Style(scene, group + "/" + Game::GroupSelectScreen::kNeededStarsLabel, Vector2f(110, 40), Vector2f(0, -100),
              {20, kLight, true});
        d.Text(group + "/" + Game::GroupSelectScreen::kGroupStarsLabel);
        Style(scene, group + "/" + Game::GroupSelectScreen::kGroupStarsLabel, Vector2f(110, 50), Vector2f(0, -60),
              {24, kLight, true});
        // The lock takes the taps at the card's centre.
        d.Button(group + "/Lock", Vector2f(64, 64), Vector2f(0, -12));
        Look(scene, group + "/Lock", kLockSprite, kInk);
    }
    Picture(d, groups + "/Star icon", Vector2f(50, 50), Vector2f(-90, -220), kStarSprite, kGold);
    Label(d, groups + "/Total stars", "", Vector2f(220, 70), Vector2f(50, -220),
          {40, kLight, true, VE::TextAnchor::MiddleLeft});
    d.Game(groups, "GroupSelectScreen",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* screen = InstanceAs<Game::GroupSelectScreen>(c);
               // The cards go in by group number. What is listed is the whole card object, with
               // its labels and lock below it.
               screen->groupButtons = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
               for (int32_t g = 1; g <= groupCount; ++g)
                   ambrel::ListAdd(screen->groupButtons,
                                   refs.GameObject<VE::GameObject>(groups + "/" + Numbered("Group", g)));
               screen->totalStarsText = refs.Script<ui::Text>(groups + "/Total stars");
               // The level list as an object, so it can be shown in place of the groups.
               screen->levelSelectScreen = refs.GameObject<VE::GameObject>(kLevels);
               screen->lockedPopup = refs.Script<Game::LockedGroupPopup>(popup);
               screen->settingsHolder = refs.GameObject<VE::GameObject>(kSettings);
           });
}
} // namespace

// Describes the whole menu scene on one canvas. Music and the laid-out language list are optional,
// and the language list is copied by the settings screen's fill, so it need not outlive the call.
void DescribeMenuScreens(SceneObjects& scene, const std::vector<MenuLanguage>& languageList, bool withMusic,
                         bool layOutLanguageList)
{
    SceneDescription d(scene);
    const std::string& canvas = kCanvas;
    d.Canvas(canvas);
    AddScreenScaler(d, canvas);
    // The canvas's setup makes the fonts and sprites every screen's fills use.
    if (SceneObject* root = FindObject(scene, canvas))
        root->setup = [setup = std::move(root->setup)](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
        {
            AddMenuLook(b, refs);
            setup(go, b, refs);
        };
    if (withMusic)
        DescribeMusic(scene, "Menu music", "menu-music.wav", 330.0f);
    // Later screens lie over earlier ones; the settings over them all.
    DescribeTitle(d);
    DescribeLevelList(d);
    DescribeGroups(d);
    DescribeSettingsPanel(d, languageList, layOutLanguageList);
}

// Gives the launcher a controller with a single idle state. It works from the inside out: a clip,
// a state that plays it, a machine that holds the state, then the controller with one layer. The
// object must already have an Animator, as the last line uses it untested.
void AddLauncherAnimator(Velto::GameObject& go, SampleBuilder& b)
{
    ClipChannel channel;
    channel.kind = ClipChannel::kPosition;
    // One pair of keys for each of x, y and z, at 0 and 1 and with zeros in the rest, so the clip
    // runs its length without moving anything.
    channel.components = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    AnimationClip* clip = b.Asset(BuildAnimationClip({channel}, 0, 1.0f));
    clip->SetName("Launcher idle");
    StateDescription idle;
    idle.name = "Idle";
    // The 0 is an index into the clip list handed to BuildAnimatorController below, so another
    // clip put in front would change what this state plays.
    idle.motions = {BlendTreeDescription::Leaf(0)};
    StateMachineDescription machine;
    machine.name = "Base";
    machine.states = {idle};
    ControllerDescription description;
    description.stateMachines = {machine};
    description.layers = {{"Base"}};
    // A bool that starts as false. The machine has one state and no transitions, so setting it
    // does not change what plays.
    description.parameters = {{Game::kReadyParameter, kinetra::kBoolType, 0.0f}};
    AnimatorController* controller = b.Asset(BuildAnimatorController(description, {clip}));
    controller->SetName("Launcher");
    // The controller is built here and not read from a file, so the step that follows loading is
    // called by hand before the animator takes it.
    controller->PostLoad(0);
    go.QueryComponent<Animator>()->SetController(controller);
}

namespace
{
// The level scene: a target level (its rules, the launcher, the body to throw
// and a trigger target to its right), and the overlay with the end screen's
// won and lost panels (Next on the won one), the result text and the hud's
// counter of throws left.
void DescribeLevel(SceneObjects& scene, int32_t throws)
{
    SceneDescription d(scene);
    DescribeMusic(scene, "Level music", "level-music.wav", 440.0f);
    const std::string overlay = "Overlay";
    // Its own canvas is hidden until the level ends.
    d.Canvas(overlay);
    // The overlay names both panels in its lists, won for a win and lost for a failure, and the
    // fill finds them by these paths.
    const std::string won = overlay + "/Won panel";
    d.Rect(won, Vector2f(640, 960));
    // Stored listeners call instance methods only: the static NextLevel is
    // wired at run time by whoever plays the scene.
    d.Button(won + "/Next", Vector2f(300, 100), Vector2f(0, -200));
    d.Object(overlay + "/Lost panel");
    d.Text(overlay + "/Result");
    d.Game(overlay, "GameSceneUI",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               // The local variable may share its name with the namespace: before :: only
               // namespaces, types and templates are looked up, so ui::Text below still means the
               // namespace. The two lists are made by the script itself and only added to here.
               auto* ui = InstanceAs<Game::GameSceneUI>(c);
               ambrel::ListAdd(ui->shownOnWin, refs.GameObject<VE::GameObject>(won));
               ambrel::ListAdd(ui->shownOnFail, refs.GameObject<VE::GameObject>(overlay + "/Lost panel"));
               ui->resultText = refs.Script<ui::Text>(overlay + "/Result");
           });
    d.Object(overlay + "/End screen");
    d.Game(overlay + "/End screen", "LevelEndScreen");

    scene.objects.push_back({"Level"});
    // The setup on the next line goes to back(), the object pushed last, so nothing may be added
    // between the two. The same holds for the body and the target below.
    scene.objects.push_back({"Level/Launcher", {"Animator"}});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs&) { AddLauncherAnimator(go, b); };
    // The body to throw, under an inactive holder so that the original never plays.
    d.Object("Prefabs", {}, false);
    scene.objects.push_back({"Prefabs/Body", {"Rigidbody2D", "CircleCollider2D"}});
    // The tag is set on the pattern, so that bodies copied from it carry it too.
    scene.objects.back().tag = Game::playerTag;
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    { go.QueryComponent<CircleCollider2D>()->SetRadius(0.25f); };
    d.Game("Prefabs/Body", "ThrownBody");
    d.Game("Prefabs/Body", "BodyLives");
    d.Object("Level/Rules");
    d.Game("Level/Rules", "TargetLevelController",
           [throws](MonoBehaviour& c, const SceneRefs& refs)
           {
               // The rules hold the body as a script on the inactive pattern, and the launcher as
               // a plain object. The number of throws is the only thing the caller decides about
               // this level.
               auto* level = InstanceAs<Game::TargetLevelController>(c);
               level->character = refs.GameObject<VE::GameObject>("Level/Launcher");
               level->bodyPrefab = refs.Script<Game::ThrownBody>("Prefabs/Body");
               level->throwsLeft = throws;
           });
    d.Text(overlay + "/Throws");
    d.Object(overlay + "/Hud");
    d.Game(overlay + "/Hud", "GameHud",
           [=](MonoBehaviour& c, const SceneRefs& refs)
           {
               // The hud takes its number from the rules and writes it into the text, so both have
               // to be in the scene under these paths.
               auto* hud = InstanceAs<Game::GameHud>(c);
               hud->counterText = refs.Script<ui::Text>(overlay + "/Throws");
               hud->counterSource = refs.Script<Game::TargetLevelController>("Level/Rules");
           });
    // The target: a trigger circle away from the launcher.
    scene.objects.push_back({"Target", {"CircleCollider2D"}});
    scene.objects.back().position = Vector3f(3.0f, 0.0f, 0.0f);
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder&, SceneRefs&)
    {
        auto* circle = go.QueryComponent<CircleCollider2D>();
        // A radius of 0.5 against the body's 0.25: at unit scale the two touch once their centres
        // are 0.75 apart.
        circle->SetRadius(0.5f);
        circle->SetIsTrigger(true);
    };
    d.Game("Target", "Target");
}

// Shortens entries of the first scene for scripts of the game's own assembly and namespace.
// Without a fill the entry holds an empty function, and the script keeps its defaults.
ScriptComponentEntry GameScript(const char* gameObject, const char* className,
                                std::function<void(MonoBehaviour&, const ScriptComponentLookup&)> fill = nullptr)
{
    return {gameObject, Game::kGameAssembly, Game::kGameNamespace, className, std::move(fill)};
}
} // namespace

// Makes a text asset for each table at once and registers it by path. The assets are also
// returned, in table order, so that the caller can store them.
std::vector<Object*> AddGameFlowResources(ResourceManager& resources)
{
    std::vector<Object*> assets;
    // Resource paths are looked up in lower case.
    const std::pair<const char*, const char*> tables[] = {
        {"localization/languages", kLanguages}, {"localization/en", kEnglishTable}, {"localization/ru", kRussianTable}};
    for (const auto& [path, text] : tables)
    {
        ::TextAsset* asset = NewObject<::TextAsset>();
        // An object made in code gets its defaults from Reset, so this comes before the name and
        // the text are set.
        asset->Reset();
        asset->SetName(path);
        asset->SetScriptText(EngineString(text));
        resources.AddResource(path, PPtr<Object>(asset));
        assets.push_back(asset);
    }
    return assets;
}

std::vector<Object*> AddGameFlowSoundTable(ResourceManager& resources, MonoManager& mono,
                                           const std::filesystem::path& dataFolder)
{
    // A target hit and the three screens' sounds, each its own pitch.
    const struct
    {
        Game::SoundId id;
        const char* name;
        const char* file;
        float frequency;
    } sounds[] = {{Game::SoundId::TargetHit, "Flow Hit", "flow-hit.wav", 880.0f},
                  {Game::SoundId::LevelSelectScreen, "Flow Click", "flow-click.wav", 1320.0f},
                  {Game::SoundId::MenuScreen, "Flow Won", "flow-won.wav", 660.0f},
                  {Game::SoundId::LevelEndScreen, "Flow Lost", "flow-lost.wav", 220.0f}};
    std::vector<Object*> made;
    std::vector<SoundTableClip> clips;
    for (const auto& sound : sounds)
    {
        // A tone that cannot be made is left out of both lists and the loop goes on, so the sound
        // table may have fewer entries than there are sounds here.
        std::string error;
        ::AudioClip* clip = MakeToneClip(dataFolder, sound.name, sound.file, sound.frequency, 0.5f, &error);
        if (clip == nullptr)
            continue;
        made.push_back(clip);
        clips.push_back({int32_t(sound.id), clip});
    }
    // Runs even when no clip was made. The result holds the clips first and the table's own
    // objects after them.
    for (Object* object : AddSoundTableResource(resources, mono, clips))
        made.push_back(object);
    return made;
}

// Fills the table of methods called at startup, which works entirely by index. An execution order
// points into m_ClassMethodInfos, a method's class index into m_ClassInfos, and a class's two
// indexes into the name lists. Moving an entry in one list means correcting the numbers that point
// at it.
void ConfigureGameFlowStartup(RuntimeInitializeOnLoadManager& manager)
{
    manager.m_AssemblyNames = {Game::kGameAssembly, "VeltoEngine.Analytics.dll"};
    manager.m_NamespaceNames = {Game::kGameNamespace, "VeltoEngine.Analytics"};
    RuntimeInitializeClassInfo player;
    player.m_ClassName = "SoundPlayer";
    player.m_NumOfMethods = 1;
    // The analytics client starts before the game's methods (off unless the
    // analytics settings turn it on); the game's event reports then reach it.
    RuntimeInitializeClassInfo analytics;
    // Index 1 is the analytics assembly and its namespace. The player and the tracker set no index
    // and so stay with the game's own names at the front of both lists.
    analytics.m_AssemblyNameIndex = 1;
    analytics.m_NamespaceIndex = 1;
    analytics.m_ClassName = "AnalyticsClient";
    analytics.m_NumOfMethods = 1;
    analytics.m_IsVeltoClass = true;
    RuntimeInitializeClassInfo tracker;
    tracker.m_ClassName = "EventTracker";
    tracker.m_NumOfMethods = 1;
    manager.m_ClassInfos = {player, analytics, tracker};
    RuntimeInitializeClassMethodInfo load;
    load.m_MethodName = "LoadSoundTable";
    RuntimeInitializeClassMethodInfo start;
    start.m_ClassIndex = 1;
    start.m_MethodName = "StartOnLoad";
    RuntimeInitializeClassMethodInfo trackers;
    trackers.m_ClassIndex = 2;
    trackers.m_MethodName = "RegisterAnalyticsTracker";
    manager.m_ClassMethodInfos = {load, start, trackers};
    // Traced through: 1 is StartOnLoad, whose class index 1 is AnalyticsClient, and it runs in the
    // earlier phase. Then 0 and 2 follow, LoadSoundTable and RegisterAnalyticsTracker, which both
    // belong to the game.
    manager.m_BeforeVeltoMethodExecutionOrders = {1};
    manager.m_BeforeMethodExecutionOrders = {0, 2};
}

// Fills in the first scene directly in the options, its services as script entries and its splash
// as described objects, and then appends the menu and the level as further scenes.
void AppendGameFlowScenes(DataBuildOptions& options)
{
    options.firstSceneName = Game::SceneNames::kSplash;
    std::vector<ScriptComponentEntry>& first = options.scripts;
    // "en" has to be one of the codes in kLanguages, for which a table localization/en is
    // registered.
    first.push_back({"Languages", SmartLocalization::kLocalizationAssembly,
                     SmartLocalization::kLocalizationNamespace, "LanguageManager",
                     [](MonoBehaviour& c, const ScriptComponentLookup&)
                     { InstanceAs<SmartLocalization::LanguageManager>(c)->defaultLanguage = ambrel::NewString("en"); }});
    // The language kit is found by the name of its object, "Languages". When it is not there, the
    // field is left as it was.
    first.push_back(GameScript("Settings", "GameSettings",
                               [](MonoBehaviour& c, const ScriptComponentLookup& find)
                               {
                                   if (MonoBehaviour* kit = find("Languages"))
                                       InstanceAs<Game::GameSettings>(c)->languageManager =
                                           InstanceAs<SmartLocalization::LanguageManager>(*kit);
                               }));
    first.push_back(GameScript("Audio", "GameAudio"));
    first.push_back(GameScript("Scene loader", "SceneLoader",
                               [](MonoBehaviour& c, const ScriptComponentLookup&)
                               { InstanceAs<Game::SceneLoader>(c)->fadeTime = 0.1f; }));
    // The loader finds its curtain in its own object.
    first.back().components = {"Canvas", "CanvasGroup"};
    // The splash: the intro, which asks for the menu, and its loading panel.
    SceneDescription splash(options.objects);
    splash.Object("Splash");
    // Inactive from the start; the intro gets it as its loading panel, together with the progress
    // image below it.
    splash.Object("Splash/Loading", {}, false);
    splash.Rect("Splash/Loading/Progress", Vector2f(100, 100));
    splash.UI("Splash/Loading/Progress", "Image");
    splash.Object("Splash/Intro");
    splash.Game("Splash/Intro", "IntroScreen",
                [](MonoBehaviour& c, const SceneRefs& refs)
                {
                    auto* intro = InstanceAs<Game::IntroScreen>(c);
                    intro->activateDelay = 0.1f;
                    intro->loadDelay = 0.2f;
                    intro->loadingPanel = refs.Transform<VE::Component>("Splash/Loading");
                    intro->progressFill = refs.Script<ui::Image>("Splash/Loading/Progress");
                });

    SceneContent menu;
    menu.name = Game::SceneNames::kMenu;
    // The names are those the player reads in the list, each in its own language, and the numbers
    // are the ones the game keeps.
    DescribeMenuScreens(menu.objects, {{"English", GameFlowLanguages::kEnglish}, {"Русский", GameFlowLanguages::kRussian}});
    SceneContent game;
    game.name = Game::SceneNames::kGame;
    DescribeLevel(game.objects, 3);
    // Both scenes are moved only when their description is complete, since afterwards menu and
    // game no longer hold the objects.
    options.scenes.push_back(std::move(menu));
    options.scenes.push_back(std::move(game));
}
} // namespace databuild
