#pragma once
// The menu's look, made in code: its fonts (DejaVu Sans, with WenQuanYi Micro
// Hei behind it for the Chinese glyphs, both carried in the Data folder) and
// its button and panel sprites (rounded, white, tinted by the images).
#include "tools/databuild/SceneObjects.h"

#include <functional>
#include <string>

class Sprite;
namespace TextRenderingPrivate
{
class Font;
}

namespace databuild
{
// Where the font files are read from (fonts-dejavu-core, fonts-wqy-microhei).
const char* MenuFontFilePath();
const char* MenuBoldFontFilePath();
const char* CjkFontFilePath();
// The CJK font's family, as its file names it.
constexpr const char* kCjkFontFamily = "WenQuanYi Micro Hei";

// The names refs.assets holds them under once AddMenuLook ran.
constexpr const char* kMenuFont = "Menu font";          // DejaVu Sans; the CJK font as its fallback
constexpr const char* kMenuBoldFont = "Menu bold font"; // DejaVu Sans Bold; the same fallback
constexpr const char* kMenuCjkFont = "Menu CJK font";   // WenQuanYi Micro Hei
constexpr const char* kButtonSprite = "Menu button";    // a rounded box with a darker rim, 9-sliced
constexpr const char* kPanelSprite = "Menu panel";      // a rounded box, 9-sliced
constexpr float kPanelSpriteBorder = 24.0f;                 // its slices' border, in texels and canvas units
constexpr const char* kDiscSprite = "Menu disc";        // a filled circle
constexpr const char* kStarSprite = "Menu star";        // a five-pointed star
constexpr const char* kLockSprite = "Menu lock";        // a padlock

// Adds the fonts and sprites to the builder and to refs.assets (a second
// call in the same scene adds nothing). A font file that is missing leaves
// its font out, with an error in the log; the CJK font's licence is written
// beside the data with it.
void AddMenuLook(SampleBuilder& b, SceneRefs& refs);

// Inside a five-pointed star of that outer radius at (cx, cy), point up.
bool InStar(float x, float y, float cx, float cy, float outer);

// The grey of a shape at a point (pixels of the sprite, y up); below zero: outside.
using SpriteShape = std::function<float(float x, float y)>;
// A size x size sprite of the shape, white tinted by the image that shows
// it, added under name once per scene.
void AddShapeSprite(SampleBuilder& b, SceneRefs& refs, const char* name, const SpriteShape& shape, int size);
} // namespace databuild
