#pragma once
// Screenshots, taken when the frame has been rendered, before it is shown; a factor of 2 or more renders every camera n x n times with
// sub-pixel offsets and interleaves the tiles. A writer thread converts the
// picture to RGB, encodes it as PNG and writes it, through a temporary file
// so that a failed write never leaves a finished-looking PNG behind.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

// The largest picture a capture allocates (RGBA bytes); bigger ones are refused.
constexpr uint64_t kMaxScreenshotBytes = uint64_t(256) << 20;

// Captures the presented frame for the full destination path (the factor is
// clamped to 0..16); answers whether a picture was handed to the writer.
bool CaptureScreenshotNow(const std::string& path, int superSize);
// Joins the writer; at shutdown and before each new write.
void WaitForScreenshotWriter();

// What the capture may take from elsewhere instead of the engine's own
// (Service<const ScreenshotHooks>); a missing table or a null entry keeps the
// engine's.
struct ScreenshotHooks
{
    // Back-buffer read-back (bottom row first, RGBA); null: the device's.
    bool (*readBack)(int x, int y, int width, int height, uint8_t* rgba) = nullptr;
    // Size of the main display; null: the screen manager's.
    bool (*getScreenSize)(int& width, int& height) = nullptr;
    // Renders every camera once (a tile); null: the camera manager's.
    void (*renderAllCameras)() = nullptr;
    // Writes count bytes, answers how many were written (short: disk full).
    size_t (*writeBytes)(const uint8_t* bytes, size_t count, std::FILE* file) = nullptr;
};
