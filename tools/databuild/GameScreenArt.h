#pragma once
// The game's screens at every screen size, and the art they carry that the
// builder draws: the splash with the game's name and its logo, the hud's
// icons for throws, coins, hints and the palette's pebble, and the scaler
// and anchors every canvas of the game lays its screens out with.
#include "tools/databuild/SceneDescription.h"
#include "tools/databuild/SceneObjects.h"

#include <string>

namespace databuild
{
// The game's name, as the splash and the title show it.
constexpr const char* kGameName = "Velto";

// The names refs.assets holds the icons under once AddHudIcons ran.
constexpr const char* kHudBallIcon = "Hud ball";     // the body to throw, with its face
constexpr const char* kHudCoinIcon = "Hud coin";     // a coin with its rim and a star
constexpr const char* kHudHintIcon = "Hud hint";     // a light bulb
constexpr const char* kHudPebbleIcon = "Hud pebble"; // the palette's stone
constexpr const char* kSplashLogo = "Splash logo";   // the body in flight over its track

// The screens are laid out for 640 x 960 units: the scaler fits those into
// any screen whole, so a taller or wider screen gets more units, never fewer.
constexpr float kDesignWidth = 640.0f, kDesignHeight = 960.0f;

// The scaler on the root canvas at path.
void AddScreenScaler(SceneDescription& d, const std::string& canvas);
// Filling the parent's rect.
RectPlace Stretched();
// Pinned to a point of the parent (0..1 each way; (0, 1) the top left
// corner), the rect's own same point offset from it.
RectPlace Pinned(Vector2f anchor, Vector2f size, Vector2f offset);

// Adds the hud's icons to the builder and to refs.assets (once per scene).
void AddHudIcons(SampleBuilder& b, SceneRefs& refs);

// The first scene's splash: the logo and the name over the backdrop, and
// the loading bar that the intro fills while the menu loads.
void DescribeSplash(SceneObjects& scene);
} // namespace databuild
