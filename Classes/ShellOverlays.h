#pragma once
// What the shell shows over the game view: ad rectangles and the full-screen
// movie, as the system would composite its own views over the rendering
// view. Sources say what is on screen now; the presentation draws it into
// the screen's framebuffer just before a present, so the window and frame
// captures both show it. With nothing to show nothing is drawn. Main thread.
#include "Platform/avfoundation/AVFoundation.h"
#include "Platform/uikit/UIKit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ShellOverlay
{
    // In the main view's points, origin top left.
    uikit::CGRect frame;
    // RGBA 0..1: the rectangle's fill.
    float fill[4] = {1, 1, 1, 1};
    // Drawn centred in dark letters; may be empty.
    std::string label;
    // A picture (BGRA) placed inside the rectangle by the scaling mode: 0 its
    // own size, 1 fit keeping its shape, 2 fill keeping its shape, 3 stretched.
    avf::CVPixelBufferRef picture;
    int scalingMode = 1;
    // Whether a thin border outlines it.
    bool outlined = false;
    // Opaque and over the whole view: the game is not seen while it shows.
    bool coversView = false;
};

// Higher layers are drawn later (over lower ones).
enum ShellOverlayLayer
{
    kOverlayLayerBanner = 0,
    kOverlayLayerMovie = 1,
    kOverlayLayerInterstitial = 2,
};

typedef std::function<void(std::vector<ShellOverlay>& out)> ShellOverlaySource;
int AddShellOverlaySource(int layer, ShellOverlaySource source);
void RemoveShellOverlaySource(int id);

// What is showing now, lowest layer first.
std::vector<ShellOverlay> CollectShellOverlays();
// Whether something showing now hides the whole game view.
bool ShellOverlaysCoverView(const std::vector<ShellOverlay>& overlays);

// One overlay as RGBA8 pixels, rows from the top: width x height pixels of
// a rectangle drawn at `scale` pixels per point.
std::vector<uint8_t> ComposeShellOverlay(const ShellOverlay& overlay, int width, int height, double scale);

// Where an overlay lands on a screen of width x height pixels that shows the
// main view (pointsWidth x pointsHeight points), rows from the top: the
// rectangle it is composed at (x0..x1, y0..y1, may reach off the screen),
// the part of it on the screen (cx0..cx1, cy0..cy1) and the pixels per point
// across. False when none of it is on the screen, or when it is far larger
// than the screen (composed whole, it is left out rather than allocated).
struct ShellOverlayPlacement
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    double scale = 1.0;
};
bool PlaceShellOverlay(const ShellOverlay& overlay, int width, int height, double pointsWidth, double pointsHeight,
                       ShellOverlayPlacement& out);
// The main view's size in points: the screen's without a view, the screen's
// pixel size (width x height) when neither has one.
void MainViewPointSize(int width, int height, double& pointsWidth, double& pointsHeight);

// A view's frame in the coordinates of the top of its view tree.
uikit::CGRect FrameInRootView(const uikit::UIView& view);
