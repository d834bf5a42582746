/*
 * Builds the menu in two passes that meet only through object names. AddUIMenuContent creates the
 * camera, sprites, font and rect transform hierarchy, hands them to the writer and records the
 * scripted objects in the returned content. AppendUIMenuScripts then takes that content and queues
 * one entry per UI component, each naming its game object and carrying a function that sets the
 * component's fields. A name changed in one pass must change in the other, and both loop over the
 * same counts from UIMenuContentLayout.
 */
#include "tools/databuild/UIMenuContent.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "managed/ui/CanvasScaler.h"
#include "managed/ui/Image.h"
#include "managed/ui/LayoutGroupBase.h"
#include "managed/ui/Text.h"
#include "tools/databuild/SceneObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace databuild
{
namespace
{
using L = UIMenuContentLayout;
namespace ui = VeltoEngine::UI;
using MColor = VeltoEngine::Color;

// Only for objects created with a RectTransform: the result of the cast is dereferenced at once.
UI::RectTransform& RectOf(Velto::GameObject& go)
{
    return *CastToRectTransform(go.GetTransformPtr());
}

using Place = RectPlace;
// Fills the parent, less inset on every side.
Place Filling(float inset)
{
    // With the anchors on the parent's corners the last pair is added to the parent's size, so it
    // is negative: Filling(7) makes the rect 14 units smaller each way, 7 on each side.
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset}};
}

// White texels of a rounded square whose rim is a little darker, with
// soft edges; tinted by each image's colour.
Texture2D* MakeButtonTexture()
{
    constexpr int n = L::kSpriteSize;
    constexpr float radius = 14.0f, rim = 3.0f;
    Image image(n, n, kTexFormatRGBA32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Distance inside the rounded square's edge.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Clamping to 14..34 finds the nearest point of an inner square, so one distance
            // serves straight sides and round corners alike. At mid-height the texel at 0.5 is
            // 13.5 from it and lies 0.5 inside; the corner texel (0.5, 0.5) is about 19.1 away and
            // lies 5.1 outside.
            const float cx = std::clamp(px, radius, n - radius), cy = std::clamp(py, radius, n - radius);
            const float inside = radius - std::hypot(px - cx, py - cy);
            // Fades over one texel centred on the edge: 0.5 inside is opaque, 0.5 outside is
            // clear.
            const float alpha = std::clamp(inside + 0.5f, 0.0f, 1.0f);
            const float shade = inside < rim ? 0.78f : 1.0f;
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = p[1] = p[2] = uint8_t(std::lround(255.0f * shade));
            p[3] = uint8_t(std::lround(255.0f * alpha));
        }
    std::vector<uint8_t> png;
    EncodeImageToPNG(image, png);
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName("UI Menu Button");
    // On failure the texture is deleted here and the caller gets null, which makes it skip both
    // sprites.
    if (!texture->LoadImage(png.data(), png.size()))
    {
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

// Unchecked cast: T has to be the class whose name was given to add() for the same entry.
template <typename T> T* InstanceOf(MonoBehaviour& component)
{
    return reinterpret_cast<T*>(component.GetInstance());
}

// Keeps references to the sample builder and the content, so it must not outlive either of them.
class MenuBuilder
{
public:
    MenuBuilder(SampleBuilder& b, UIMenuContent& content) : m_B(b), m_Content(content) {}

    // A game object with a rect transform (and a canvas renderer unless it
    // draws nothing) under the parent, written with its components.
    Velto::GameObject& Element(const std::string& name, Velto::GameObject& parent, const Place& place,
                               bool draws = true)
    {
        Velto::GameObject& go = draws ? CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr)
                                      : CreateGameObject(name, "RectTransform", nullptr);
        UI::RectTransform& rect = RectOf(go);
        // The parent comes first because the anchors set by PlaceRect are fractions of the
        // parent's rect.
        rect.SetParent(&RectOf(parent), kLocalPositionStays);
        PlaceRect(rect, place);
        go.SetLayer(m_B.layer);
        WriteWithComponents(m_B, go);
        m_Content.scripted.push_back(&go);
        return go;
    }

private:
    SampleBuilder& m_B;
    UIMenuContent& m_Content;
};

MColor ColorOf(float r, float g, float b, float a = 1.0f)
{
    return MColor{r, g, b, a};
}

struct ButtonSpec
{
    const char* label;
    MColor color;
};
// One row per button, indexed as the buttons are numbered. Raising kButtons without adding a row
// leaves a null label, which label() cannot turn into a string; more rows than kButtons do not
// compile.
const ButtonSpec kButtons[L::kButtons] = {
    {"Play", {0.30f, 0.72f, 0.42f, 1.0f}},
    {"Levels", {0.26f, 0.52f, 0.86f, 1.0f}},
    {"Settings", {0.86f, 0.62f, 0.22f, 1.0f}},
    {"Quit", {0.80f, 0.30f, 0.30f, 1.0f}},
};

// Both passes build their names with this, so that the entries find their objects: ("UI Menu
// Button", 0) gives "UI Menu Button 0".
std::string Numbered(const char* stem, int i)
{
    return std::string(stem) + " " + std::to_string(i);
}
} // namespace

UIMenuContent AddUIMenuContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    UIMenuContent content;
    // The empty scripted list returned here is what makes AppendUIMenuScripts add nothing.
    if (!enabled)
        return content;
    // Has to run before the menu's own camera is created, or that one would be switched off too.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, L::kLayer};

    // The overlay canvas draws after every camera; this one only clears.
    Velto::GameObject& cameraObject = CreateGameObject("UI Menu Camera", "Transform", "Camera", nullptr);
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.05f, 0.05f, 0.07f, 1.0f));
    // No layer is in the mask, so the camera draws no objects and leaves just its background
    // colour.
    camera.SetCullingMask(0);
    camera.SetDepth(10.0f);
    b.Root(cameraObject);

    if (Texture2D* texture = MakeButtonTexture())
    {
        b.Asset(texture);
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        sprite->SetName("UI Menu Button");
        const float n = float(L::kSpriteSize), border = float(L::kSpriteBorder);
        // The border of 16 is wider than the corner radius of 14, so each corner cell holds its
        // whole curve and keeps its shape when the 16-texel middle is stretched.
        sprite->Initialize(texture, Rectf(0, 0, n, n), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshFullRect,
                           Vector4f(border, border, border, border));
        content.buttonSprite = b.Asset(sprite);
        Sprite* plain = NewObject<Sprite>();
        plain->Reset();
        plain->SetName("UI Menu Plain");
        // Texels 16 to 32 of the same texture, well within the 3-texel rim, are all opaque white,
        // so this sprite shows no edge where a filled image is cut off.
        plain->Initialize(texture, Rectf(border, border, n - 2 * border, n - 2 * border), Vector2f(0.5f, 0.5f), 100.0f,
                          0, kSpriteMeshFullRect, Vector4f(0, 0, 0, 0));
        content.plainSprite = b.Asset(plain);
    }
    content.font = AddBuiltinFontStandIn(writer, content);

    Velto::GameObject& canvas = CreateGameObject("UI Menu Canvas", "RectTransform", "Canvas", nullptr);
    static_cast<UI::Canvas*>(canvas.FindComponentExact(kClassCanvas))->SetRenderMode(UI::kRenderOverlay);
    b.Root(canvas);
    // The canvas is a root and does not pass through Element, so it is recorded by hand.
    content.scripted.push_back(&canvas);

    MenuBuilder m(b, content);
    m.Element("UI Menu Background", canvas, Filling(0));
    m.Element("UI Menu Title", canvas, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {640, 150}});

    // Below the title; on a shorter screen the scroll area, kept at the bottom, moves up to them.
    Velto::GameObject& buttons =
        m.Element("UI Menu Buttons", canvas, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -220}, {460, 420}}, false);
    // The vertical layout group put on the parent later arranges the buttons, so the place given
    // here is just a start. The labels have no group above them and do fill their button.
    for (int i = 0; i < L::kButtons; ++i)
    {
        Velto::GameObject& button = m.Element(Numbered("UI Menu Button", i), buttons, Filling(0));
        m.Element(Numbered("UI Menu Button Label", i), button, Filling(0));
    }

    // Spans 200 to 500 units above the bottom, while the buttons end 640 below the top. At the
    // design height of 1334 that leaves 194 units between them; they would touch on a canvas 1140
    // units high.
    Velto::GameObject& scroll =
        m.Element("UI Menu Scroll Area", canvas, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 200}, {460, 300}});
    // Scrolled down a little: the mask cuts the first item and all below the fourth.
    Velto::GameObject& items =
        m.Element("UI Menu Scroll Content", scroll, {{0, 1}, {1, 1}, {0.5f, 1}, {0, 40}, {0, 560}}, false);
    // The content is 560 units tall and raised by 40 in a window of 300, so the part from 40 to
    // 340 below its top shows.
    for (int i = 0; i < L::kScrollItems; ++i)
    {
        Velto::GameObject& item = m.Element(Numbered("UI Menu Scroll Item", i), items, Filling(0));
        m.Element(Numbered("UI Menu Scroll Item Label", i), item, Filling(0));
    }

    Velto::GameObject& progress =
        m.Element("UI Menu Progress", canvas, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 110}, {520, 48}});
    // Leaves 506 by 34 units of the 520 by 48 bar, so the bar's own image shows as a frame.
    m.Element("UI Menu Progress Fill", progress, Filling(7));
    return content;
}

void AppendUIMenuScripts(const UIMenuContent& content, std::vector<ScriptComponentEntry>& scripts)
{
    if (content.scripted.empty())
        return;
    // Plain pointers are copied out so that the fill functions can hold them without holding the
    // content.
    Sprite* buttonSprite = content.buttonSprite;
    Sprite* plainSprite = content.plainSprite;
    Font* font = content.font;
    // The fill functions stay in scripts after this function returns, so the lambdas passed as
    // fill capture by value. The helpers themselves capture by reference and may only be called in
    // here.
    auto add = [&](const std::string& gameObject, const char* className,
                   std::function<void(MonoBehaviour&, const ScriptComponentLookup&)> fill)
    { scripts.push_back({gameObject, ui::kUIAssembly, "VeltoEngine.UI", className, std::move(fill)}); };
    // The button sprite, or the plain one for a filled image.
    auto image = [&](const std::string& gameObject, MColor color, ui::ImageType type, bool sprite, float fill = 1.0f)
    {
        // Chosen by image type alone; the sprite flag decides later whether it is used at all.
        Sprite* drawn = type == ui::ImageType::Filled ? plainSprite : buttonSprite;
        add(gameObject, "Image",
            [=](MonoBehaviour& component, const ScriptComponentLookup&)
            {
                auto* i = InstanceOf<ui::Image>(component);
                i->m_Color = color;
                i->m_Type = type;
                i->m_Sprite = sprite ? reinterpret_cast<VeltoEngine::Sprite*>(ManagedWrapperOf(drawn)) : nullptr;
                i->m_FillShape = ui::FillMethod::Horizontal;
                i->m_FillFraction = fill;
            });
    };
    // Centred in its rect, in the built-in font.
    auto label = [&](const std::string& gameObject, const std::string& value, int32_t size, MColor color)
    {
        add(gameObject, "Text",
            [=](MonoBehaviour& component, const ScriptComponentLookup&)
            {
                auto* t = InstanceOf<ui::Text>(component);
                t->m_Color = color;
                t->m_Text = ambrel::NewString(value.c_str());
                t->m_FontData->font = reinterpret_cast<VeltoEngine::Font*>(ManagedWrapperOf(font));
                t->m_FontData->fontSize = size;
                t->m_FontData->alignment = VeltoEngine::TextAnchor::MiddleCenter;
            });
    };
    auto column = [&](const std::string& gameObject, float spacing, int32_t inset)
    {
        add(gameObject, "VerticalLayoutGroup",
            [=](MonoBehaviour& component, const ScriptComponentLookup&)
            {
                auto* g = InstanceOf<ui::VerticalLayoutGroup>(component);
                g->m_ItemSpacing = spacing;
                g->m_Insets->m_Left = g->m_Insets->m_Right = g->m_Insets->m_Top = g->m_Insets->m_Bottom = inset;
            });
    };

    add("UI Menu Canvas", "CanvasScaler",
        [](MonoBehaviour& component, const ScriptComponentLookup&)
        {
            auto* s = InstanceOf<ui::CanvasScaler>(component);
            s->m_ScaleMode = ui::CanvasScaleMode::ScreenSizeRelative;
            s->m_DesignResolution = VeltoEngine::Vector2{L::kDesignWidth, L::kDesignHeight};
            s->m_AspectMatchMode = ui::AspectMatchMode::BlendWidthHeight;
            // Halfway between following the screen's width and following its height.
            s->m_WidthHeightBlend = 0.5f;
        });
    image("UI Menu Background", ColorOf(0.13f, 0.16f, 0.24f), ui::ImageType::Simple, false);
    label("UI Menu Title", "Velto", 110, ColorOf(0.98f, 0.93f, 0.72f));
    // Two insets of 10 and three gaps of 20 leave 340 of the group's 420 units for the four
    // buttons.
    column("UI Menu Buttons", 20.0f, 10);
    for (int i = 0; i < L::kButtons; ++i)
    {
        image(Numbered("UI Menu Button", i), kButtons[i].color, ui::ImageType::Sliced, true);
        label(Numbered("UI Menu Button Label", i), kButtons[i].label, 44, ColorOf(1, 1, 1));
    }
    image("UI Menu Scroll Area", ColorOf(0.22f, 0.26f, 0.36f), ui::ImageType::Sliced, true);
    // The area's own image is the stencil shape its content is cut to.
    add("UI Menu Scroll Area", "Mask", nullptr);
    // Two insets of 12 and five gaps of 10 leave 486 of the 560 units for the six items.
    column("UI Menu Scroll Content", 10.0f, 12);
    for (int i = 0; i < L::kScrollItems; ++i)
    {
        image(Numbered("UI Menu Scroll Item", i), i % 2 ? ColorOf(0.62f, 0.66f, 0.78f) : ColorOf(0.78f, 0.80f, 0.90f),
              ui::ImageType::Sliced, true);
        // Objects count from 0 but the text from 1: item 0 reads "Level 1".
        label(Numbered("UI Menu Scroll Item Label", i), Numbered("Level", i + 1), 36, ColorOf(0.14f, 0.16f, 0.24f));
    }
    image("UI Menu Progress", ColorOf(0.08f, 0.09f, 0.12f), ui::ImageType::Sliced, true);
    // The fraction 0.65 of 506 units fills about 329 of them.
    image("UI Menu Progress Fill", ColorOf(0.35f, 0.85f, 0.45f), ui::ImageType::Filled, true, L::kProgress);
}
} // namespace databuild
