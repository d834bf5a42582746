#include "tools/databuild/UIControlsContent.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "managed/game/ControlSampleScripts.h"
#include "managed/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace databuild
{
namespace
{
using L = UIControlsContentLayout;
namespace ui = VeltoEngine::UI;
constexpr const char* kCanvasName = "UI Controls Canvas";

// What a sprite's shape is at a point (pixels, y up): covered or not, and
// the grey it shows there.
struct Texel
{
    bool covered;
    float shade;
};
using Shape = std::function<Texel(float x, float y)>;

// Each texel is the shape sampled 4 x 4 times: its alpha the covered part,
// its grey the covered samples' mean. White stays white, tinted by the image.
Texture2D* MakeTexture(const char* name, const Shape& shape)
{
    constexpr int n = L::kSpriteSize;
    constexpr int kSamples = 4;
    Image image(n, n, kTexFormatRGBA32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            int covered = 0;
            float shade = 0.0f;
            // The samples sit at 0.125, 0.375, 0.625 and 0.875 of a texel on each axis, symmetric
            // about its centre.
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    const Texel t =
                        shape(float(x) + (float(sx) + 0.5f) / kSamples, float(y) + (float(sy) + 0.5f) / kSamples);
                    if (t.covered)
                    {
                        ++covered;
                        shade += t.shade;
                    }
                }
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // The mean is taken over covered samples only, so an edge texel keeps the shape's grey
            // and just its alpha drops: with 4 of 16 samples covered, alpha is 64. A texel with
            // none covered becomes transparent white, which also avoids a division by zero.
            const float grey = covered > 0 ? shade / float(covered) : 1.0f;
            p[0] = p[1] = p[2] = uint8_t(std::lround(255.0f * grey));
            p[3] = uint8_t(std::lround(255.0f * float(covered) / float(kSamples * kSamples)));
        }
    std::vector<uint8_t> png;
    EncodeImageToPNG(image, png);
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    if (!texture->LoadImage(png.data(), png.size()))
    {
        // The caller sees null; MakeSprite then returns null as well and adds nothing to the
        // builder.
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

// A rounded square filling the sprite, its rim a band of another grey.
Shape RoundedSquare(float radius, float rim, float fill, float rimShade)
{
    // Clamping finds the nearest point of the inner square whose corners are the centres of the
    // rounded corners; inside is then the distance to the outline, capped at the radius. With
    // radius 7 and rim 1.5, a point 0.5 in from the middle of a side has inside 0.5 and gets the
    // rim's grey, one 3 in gets the fill, and (0.5, 0.5) is about 9.2 from the corner centre and
    // stays uncovered. The radius must not exceed half the sprite size, or the clamp's bounds
    // cross.
    return [=](float x, float y)
    {
        constexpr float n = float(L::kSpriteSize);
        const float cx = std::clamp(x, radius, n - radius), cy = std::clamp(y, radius, n - radius);
        const float inside = radius - std::hypot(x - cx, y - cy);
        return Texel{inside >= 0.0f, inside < rim ? rimShade : fill};
    };
}

// Projects the point onto the line and clamps t to 0..1, so beyond an end the distance is to that
// end point; this gives the tick's strokes round caps. The end points must differ, as the squared
// length is the divisor.
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Which side of the edge a to b the point is on (positive: left).
float Side(float x, float y, float ax, float ay, float bx, float by)
{
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
}

const Shape kKnob = [](float x, float y)
{
    constexpr float r = float(L::kSpriteSize) / 2.0f;
    // The circle stops one pixel short of the sprite's edge, which leaves room for its smoothed
    // outline. The outer 2.5 pixels are the darker rim.
    const float inside = r - 1.0f - std::hypot(x - r, y - r);
    return Texel{inside >= 0.0f, inside < 2.5f ? 0.55f : 1.0f};
};
// A tick of two strokes, dark: the image keeps its white tint.
const Shape kCheckmark = [](float x, float y)
{
    // The strokes share the point (13, 10), and the smaller distance counts, so they join without
    // a gap. Each is 5 pixels thick, 2.5 to either side.
    const float d =
        std::min(SegmentDistance(x, y, 7.0f, 17.0f, 13.0f, 10.0f), SegmentDistance(x, y, 13.0f, 10.0f, 25.0f, 24.0f));
    return Texel{d <= 2.5f, 0.2f};
};
// A triangle pointing down.
const Shape kArrow = [](float x, float y)
{
    // The corners run counter-clockwise with y up, so an inside point is left of all three edges:
    // (16, 18) gives 56, 56 and 48. Listing them the other way round would turn the signs and
    // leave the triangle empty.
    const bool inside = Side(x, y, 8.0f, 21.0f, 16.0f, 11.0f) >= 0.0f &&
                        Side(x, y, 16.0f, 11.0f, 24.0f, 21.0f) >= 0.0f && Side(x, y, 24.0f, 21.0f, 8.0f, 21.0f) >= 0.0f;
    return Texel{inside, 0.25f};
};

Sprite* MakeSprite(SampleBuilder& b, const char* name, const Shape& shape, bool sliced)
{
    Texture2D* texture = MakeTexture(name, shape);
    if (texture == nullptr)
        return nullptr;
    b.Asset(texture);
    // The sliced sprites get the same border on all four sides, so their corners keep their size
    // when the image is stretched; the others have a border of 0 and scale as a whole.
    const float n = float(L::kSpriteSize), border = sliced ? float(L::kSpriteBorder) : 0.0f;
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName(name);
    sprite->Initialize(texture, Rectf(0, 0, n, n), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshFullRect,
                       Vector4f(border, border, border, border));
    return b.Asset(sprite);
}
} // namespace

UIControlsContent AddUIControlsContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled)
{
    UIControlsContent content;
    if (!enabled)
        return content;
    // Comes before this sample's camera is created, so that one is not switched off.
    DisableOtherBehaviours(kClassCamera);
    DisableOtherBehaviours(kClassLight);
    SampleBuilder b{writer, pathID, objectCount, content, L::kLayer};

    // The overlay canvas draws after every camera; this one only clears.
    Velto::GameObject& cameraObject = CreateGameObject("UI Controls Camera", "Transform", "Camera", nullptr);
    Camera& camera = *static_cast<Camera*>(cameraObject.FindComponentExact(kClassCamera));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(L::kBackground[0], L::kBackground[1], L::kBackground[2], 1.0f));
    // An empty mask: the camera draws no layer and contributes only its background colour.
    camera.SetCullingMask(0);
    camera.SetDepth(10.0f);
    b.Root(cameraObject);

    content.controlSprite = MakeSprite(b, "UI Control", RoundedSquare(7.0f, 1.5f, 1.0f, 0.62f), true);
    content.backgroundSprite = MakeSprite(b, "UI Control Background", RoundedSquare(7.0f, 1.5f, 0.86f, 0.58f), true);
    content.inputFieldSprite = MakeSprite(b, "UI Control Input Field", RoundedSquare(4.0f, 2.0f, 1.0f, 0.5f), true);
    content.knobSprite = MakeSprite(b, "UI Control Knob", kKnob, false);
    content.checkmarkSprite = MakeSprite(b, "UI Control Checkmark", kCheckmark, false);
    content.arrowSprite = MakeSprite(b, "UI Control Arrow", kArrow, false);
    // With a rim of 0 no covered sample falls into the rim band, so the mask is plain white.
    content.maskSprite = MakeSprite(b, "UI Control Mask", RoundedSquare(7.0f, 0.0f, 1.0f, 1.0f), true);
    content.font = AddBuiltinFontStandIn(writer, content);

    Velto::GameObject& canvas = CreateGameObject(kCanvasName, "RectTransform", "Canvas", nullptr);
    static_cast<UI::Canvas*>(canvas.FindComponentExact(kClassCanvas))->SetRenderMode(UI::kRenderOverlay);
    b.Root(canvas);
    // Marks the content as built; AppendUIControlsScripts adds no scripts while this list is
    // empty.
    content.scripted.push_back(&canvas);
    return content;
}

void AppendUIControlsScripts(const UIControlsContent& content, std::vector<ScriptComponentEntry>& scripts)
{
    // True when the sample was not enabled, since AddUIControlsContent then returns before making
    // the canvas.
    if (content.scripted.empty())
        return;
    scripts.push_back({kCanvasName, ui::kUIAssembly, ui::kUINamespace, "CanvasScaler",
                       [](MonoBehaviour& component, const ScriptComponentLookup&)
                       {
                           auto* s = reinterpret_cast<ui::CanvasScaler*>(component.GetInstance());
                           s->m_ScaleMode = ui::CanvasScaleMode::ScreenSizeRelative;
                           s->m_DesignResolution = VeltoEngine::Vector2{L::kDesignWidth, L::kDesignHeight};
                           s->m_AspectMatchMode = ui::AspectMatchMode::BlendWidthHeight;
                           s->m_WidthHeightBlend = 0.0f; // by the width
                       }});
    // The lambda below copies this array, so it does not depend on content staying in place, but
    // it copies pointers only. The sprites and the font must still exist when it runs.
    Sprite* const sprites[] = {content.controlSprite, content.backgroundSprite, content.inputFieldSprite,
                               content.knobSprite,    content.checkmarkSprite,  content.arrowSprite,
                               content.maskSprite};
    TextRenderingPrivate::Font* font = content.font;
    scripts.push_back({kCanvasName, sample::kSampleAssembly, sample::kSampleNamespace, "ControlShowcase",
                       [sprites, font](MonoBehaviour& component, const ScriptComponentLookup&)
                       {
                           auto* s = reinterpret_cast<sample::ControlShowcase*>(component.GetInstance());
                           // Must list the fields in the same order as sprites above, because they
                           // are paired by index: 3 is the knob in both. A new sprite needs an
                           // entry at the same position in each list.
                           VeltoEngine::Sprite** fields[] = {
                               &s->controlSprite,   &s->backgroundSprite, &s->inputFieldSprite, &s->knobSprite,
                               &s->checkmarkSprite, &s->arrowSprite,      &s->maskSprite};
                           for (size_t i = 0; i < std::size(fields); ++i)
                               *fields[i] = reinterpret_cast<VeltoEngine::Sprite*>(ManagedWrapperOf(sprites[i]));
                           s->font = reinterpret_cast<VeltoEngine::Font*>(ManagedWrapperOf(font));
                       }});
}
} // namespace databuild
