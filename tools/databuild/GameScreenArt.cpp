/*
 * Draws the game's icons and logo with small functions that turn a point into a grey, and
 * describes the splash scene that shows the logo. A drawing returns a negative number where
 * nothing is to be painted, with y growing upwards, and the order of its tests decides which part
 * covers which. DescribeSplash records objects and callbacks in the scene; the callbacks receive a
 * SceneRefs and look up sprites, transforms and scripts there by name or path. Those names
 * therefore have to match the ones under which the sprites and objects were added.
 */
#include "tools/databuild/GameScreenArt.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/ui/Canvas.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/ui/CanvasScaler.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"
#include "tools/databuild/GameFonts.h"
#include "tools/databuild/SampleContent.h"

#include <cmath>

namespace databuild
{
namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;

// Greys of the drawings (the images tint the white).
constexpr float kWhite = 1.0f, kShade = 0.84f, kRim = 0.7f, kInk = 0.14f;

bool InDisc(float x, float y, float cx, float cy, float r)
{
    return std::hypot(x - cx, y - cy) <= r;
}

// The body's face on a disc of radius r at (cx, cy): shaded below, two eyes
// and a smile in ink; below zero outside the disc.
float Face(float x, float y, float cx, float cy, float r)
{
    if (!InDisc(x, y, cx, cy, r))
        return -1.0f;
    // From here on lengths are in radii, so the same features serve the icon (radius 30.5) and the
    // logo (radius 74).
    const float u = (x - cx) / r, v = (y - cy) / r;
    if (InDisc(u, v, -0.32f, 0.22f, 0.14f) || InDisc(u, v, 0.32f, 0.22f, 0.14f))
        return kInk;
    // The mouth is the lower arc of a ring centred just below the middle: at u = 0, v = -0.5 the
    // distance is 0.45, between 0.4 and 0.54, so the point is ink.
    const float smile = std::hypot(u, v + 0.05f);
    if (v < -0.2f && smile >= 0.4f && smile <= 0.54f && std::abs(u) < 0.42f)
        return kInk;
    if (InDisc(u, v, -0.45f, 0.55f, 0.16f))
        return kWhite;
    // The light sits at the upper left: (0.7, -0.7) is 1.41 away from (-0.3, 0.3) and gets the
    // shade, while the centre at 0.42 stays white.
    return std::hypot(u + 0.3f, v - 0.3f) > 1.15f ? kShade : kWhite;
}

const SpriteShape kBall = [](float x, float y) { return Face(x, y, 32.0f, 32.0f, 30.5f); };

const SpriteShape kCoin = [](float x, float y)
{
    const float r = std::hypot(x - 32.0f, y - 32.0f);
    if (r > 30.5f)
        return -1.0f;
    // The rim is the outer 5.5 units, and the star shares its grey.
    if (r > 25.0f || InStar(x, y, 32.0f, 31.0f, 15.0f))
        return kRim;
    return kWhite;
};

// A bulb: the glass with its filament, the neck and the screw with its threads.
const SpriteShape kBulb = [](float x, float y)
{
    // The glass spans y = 20 to 60 and is tested first, so it covers the upper part of the neck.
    const float glass = std::hypot(x - 32.0f, y - 40.0f);
    if (glass <= 20.0f)
    {
        // The filament is the upper half of a ring around a point a little below the middle of the
        // glass.
        const float wire = std::hypot(x - 32.0f, y - 36.0f);
        return wire >= 5.5f && wire <= 8.0f && y > 36.0f ? kRim : kWhite;
    }
    // Half the neck's width: 8 at y = 16, where it meets the screw of the same width, growing to
    // 12.5 at y = 26, already inside the glass.
    const float half = 8.0f + (y - 16.0f) * 0.45f;
    if (y >= 16.0f && y <= 26.0f && std::abs(x - 32.0f) <= half)
        return kWhite;
    // Whole rows whose number divides by four are threads, which within this range are rows 8 and
    // 12.
    if (y >= 5.0f && y < 16.0f && std::abs(x - 32.0f) <= 8.0f)
        return int(y) % 4 == 0 ? kInk : kRim;
    if (y >= 2.0f && y < 5.0f && std::abs(x - 32.0f) <= 4.0f)
        return kInk;
    return -1.0f;
};

// The palette's pebble: a flat, slightly lumpy stone lit from the top left,
// its rim darker, with a few specks on it.
const SpriteShape kPebble = [](float x, float y)
{
    const float u = (x - 32.0f) / 29.0f, v = (y - 30.0f) / 21.0f;
    // The outline swells and shrinks three times per turn, between 0.94 and 1.06 of the plain
    // ellipse.
    const float edge = 1.0f + 0.06f * std::sin(3.0f * std::atan2(v, u) + 0.8f);
    // Dividing by the outline makes 1 the edge in every direction, so the rim below follows the
    // lumps at an even share of the radius.
    const float r = std::hypot(u, v) / edge;
    if (r > 1.0f)
        return -1.0f;
    if (r > 0.86f)
        return kRim;
    const struct
    {
        float u, v, r;
    } specks[] = {{-0.38f, -0.22f, 0.08f}, {0.3f, 0.28f, 0.07f}, {0.45f, -0.3f, 0.06f}};
    for (const auto& s : specks)
        if (InDisc(u, v, s.u, s.v, s.r))
            return kRim;
    if (InDisc(u, v, -0.35f, 0.38f, 0.18f))
        return kWhite;
    return std::hypot(u + 0.35f, v - 0.35f) > 1.0f ? kShade : kWhite;
};

// The logo: the body flying over its curved track, a trail of puffs behind it.
constexpr int kLogoSize = 256;
const SpriteShape kLogo = [](float x, float y)
{
    // The body is tested first so that it lies over the puffs and the track; a negative result
    // means the point is outside it.
    const float face = Face(x, y, 152.0f, 146.0f, 74.0f);
    if (face >= 0.0f)
        return face;
    const struct
    {
        float x, y, r;
    } puffs[] = {{62, 92, 17}, {32, 62, 11}, {12, 38, 6}};
    for (const auto& p : puffs)
        if (InDisc(x, y, p.x, p.y, p.r))
            return kShade;
    // The track is a thin slice of a very large circle centred far below the picture, which makes
    // a gentle arch: at x = 128 it covers y = 22 to 34.
    const float track = std::hypot(x - 128.0f, y + 330.0f);
    // Off the texture's edges, which its filtering wraps round.
    if (track >= 352.0f && track <= 364.0f && y < 60.0f && x > 3.0f && x < 253.0f && y > 3.0f)
        return kRim;
    return -1.0f;
};

VE::Color Colour(float r, float g, float b, float a = 1.0f)
{
    return VE::Color{r, g, b, a};
}

// An image of the sprite (none: a plain box) that lets touches through.
void Picture(SceneDescription& d, const std::string& path, RectPlace place, const char* sprite, VE::Color colour)
{
    d.Scene().objects.push_back({path, {"CanvasRenderer"}, place});
    // The callback keeps just the pointer to the sprite's name, so callers must pass a string that
    // outlives it, such as the constants in the header.
    d.UI(path, "Image",
         [sprite, colour](MonoBehaviour& c, const SceneRefs& refs)
         {
             auto* image = InstanceAs<ui::Image>(c);
             if (sprite != nullptr)
                 image->m_Sprite = reinterpret_cast<VE::Sprite*>(ManagedWrapperOf(refs.Asset(sprite)));
             image->m_Color = colour;
             image->m_RaycastTarget = false;
         });
}
} // namespace

void AddScreenScaler(SceneDescription& d, const std::string& canvas)
{
    d.UI(canvas, "CanvasScaler",
         [](MonoBehaviour& c, const SceneRefs&)
         {
             auto* scaler = InstanceAs<ui::CanvasScaler>(c);
             scaler->m_ScaleMode = ui::CanvasScaleMode::ScreenSizeRelative;
             scaler->m_DesignResolution = VE::Vector2{kDesignWidth, kDesignHeight};
             // On a 1080 x 1920 screen the factors are 1.69 for the width and 2 for the height;
             // the smaller one wins and the canvas becomes 640 x 1138 units.
             scaler->m_AspectMatchMode = ui::AspectMatchMode::UseSmallerFactor;
         });
}

RectPlace Stretched()
{
    RectPlace place;
    place.anchorMin = Vector2f(0, 0);
    place.anchorMax = Vector2f(1, 1);
    // With the anchors on opposite corners the size is an addition to the parent's own, so zero
    // means an exact fit.
    place.size = Vector2f(0, 0);
    return place;
}

RectPlace Pinned(Vector2f anchor, Vector2f size, Vector2f offset)
{
    RectPlace place;
    // Sharing one point for anchors and pivot makes the offset a margin: with (0, 1) and an offset
    // of (20, -20) the top left corner sits 20 units in from the parent's.
    place.anchorMin = place.anchorMax = place.pivot = anchor;
    place.size = size;
    place.position = offset;
    return place;
}

void AddHudIcons(SampleBuilder& b, SceneRefs& refs)
{
    // The icons are drawn around x = 32, so this size and the coordinates in the shapes have to
    // change together.
    AddShapeSprite(b, refs, kHudBallIcon, kBall, 64);
    AddShapeSprite(b, refs, kHudCoinIcon, kCoin, 64);
    AddShapeSprite(b, refs, kHudHintIcon, kBulb, 64);
    AddShapeSprite(b, refs, kHudPebbleIcon, kPebble, 64);
}

void DescribeSplash(SceneObjects& scene)
{
    SceneDescription d(scene);
    const std::string splash = "Splash";
    scene.objects.push_back({splash, {"Canvas"}, Centred(Vector2f(kDesignWidth, kDesignHeight))});
    scene.objects.back().setup = [](Velto::GameObject& go, SampleBuilder& b, SceneRefs& refs)
    {
        static_cast<::UI::Canvas*>(go.FindComponentExact(kClassCanvas))->SetRenderMode(::UI::kRenderOverlay);
        // The Logo image's callback asks refs for this name, so the sprite has to be added before
        // that callback runs.
        AddShapeSprite(b, refs, kSplashLogo, kLogo, kLogoSize);
    };
    AddScreenScaler(d, splash);
    Picture(d, splash + "/Backdrop", Stretched(), nullptr, Colour(0.17f, 0.42f, 0.66f));
    Picture(d, splash + "/Logo", Centred(Vector2f(300, 300), Vector2f(0, 130)), kSplashLogo,
            Colour(0.98f, 0.62f, 0.16f));
    d.Text(splash + "/Name", kGameName);
    // This line and the next statement rely on Text having put its object and its script last in
    // their lists, so add nothing in between.
    scene.objects.back().rect = Centred(Vector2f(600, 150), Vector2f(0, -110));
    // The name in the builder's font, large and light over the backdrop.
    scene.scripts.back().fill = [first = std::move(scene.scripts.back().fill)](MonoBehaviour& c, const SceneRefs& refs)
    {
        // The builder's own fill goes first, because it would otherwise be free to overwrite the
        // size, alignment and colour set here; the font data must exist once it returns.
        first(c, refs);
        auto* text = InstanceAs<ui::Text>(c);
        text->m_FontData->fontSize = 120;
        text->m_FontData->alignment = VE::TextAnchor::MiddleCenter;
        text->m_Color = Colour(1.0f, 0.98f, 0.92f);
    };

    // The bar the intro fills while the menu loads.
    const std::string loading = splash + "/Loading", fill = loading + "/Progress";
    d.Rect(loading, Vector2f(400, 24), Vector2f(0, -300), false);
    d.UI(loading, "Image",
         [](MonoBehaviour& c, const SceneRefs&) { InstanceAs<ui::Image>(c)->m_Color = Colour(0.1f, 0.2f, 0.34f); });
    scene.objects.push_back({fill, {"CanvasRenderer"}, Stretched()});
    d.UI(fill, "Image",
         [](MonoBehaviour& c, const SceneRefs&)
         {
             auto* image = InstanceAs<ui::Image>(c);
             image->m_Color = Colour(0.98f, 0.62f, 0.16f);
             // Filled makes the picture show just the given fraction of its width, so the bar
             // starts out empty.
             image->m_Type = ui::ImageType::Filled;
             image->m_FillShape = ui::FillMethod::Horizontal;
             image->m_FillFraction = 0.0f;
             image->m_RaycastTarget = false;
         });
    d.Object(splash + "/Intro");
    // Both paths are captured by copy, since these locals are gone once DescribeSplash returns.
    d.Game(splash + "/Intro", "IntroScreen",
           [loading, fill](MonoBehaviour& c, const SceneRefs& refs)
           {
               auto* intro = InstanceAs<Game::IntroScreen>(c);
               intro->activateDelay = 0.5f;
               intro->loadDelay = 1.0f;
               intro->loadingPanel = refs.Transform<VE::Component>(loading);
               intro->progressFill = refs.Script<ui::Image>(fill);
           });
}
} // namespace databuild
