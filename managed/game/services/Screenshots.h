#pragma once
// Screenshots and the desktop window: ScreenshotTaker saves a PNG screenshot
// into the documents folder at the end of the first frame (when asked to)
// and each time F3 goes down; it survives scene loads. PortraitWindow gives
// the game a windowed 9:16 portrait window when it runs on a platform that
// is not mobile.
#include "managed/engine-api/Behaviours.h"

#include <cstdint>
#include <string>

namespace Game
{
// The extension of the game's image files (screenshots and loaded sprites).
constexpr const char* kImageExtension = ".png";

// True for a bare file name (no folder part, no "." or ".."): what the game
// may join to one of its folders.
bool IsPlainFileName(const std::string& name);

struct ScreenshotTaker : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kFilePrefix = "Screenshot";
    static constexpr int32_t kCaptureKey = 284; // F3

    int32_t superSize;
    bool captureAtStart;

    void Ctor();
    ambrel::Iterator Start();
    void Update();

    // The prefix, the local time's ticks and the extension.
    static ambrel::String* NewFileName();
    void Capture();
};

struct PortraitWindow : VeltoEngine::MonoBehaviour
{
    void Start();
    // The 9:16 width of a screen height (single precision, truncated).
    static int32_t PortraitWidth(int32_t height);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::ScreenshotTaker, "Game", "ScreenshotTaker")
AMBREL_MANAGED_NAME(Game::PortraitWindow, "Game", "PortraitWindow")
