#pragma once
// Small application facts and requests of the player that scripts reach: the
// platform code and the pending screenshot, taken at the end of the frame.
#include <string>

enum : int
{
    kRuntimePlatformIPhone = 8,
};

// This player reports itself as the iPhone player.
int GetRuntimePlatform();

struct ScreenshotRequest
{
    bool pending = false;
    std::string path;   // in the documents folder
    int sizeFactor = 0; // 0..16
};

// Stores the documents-folder path of the file name and the size factor
// clamped to 0..16; a later request replaces an earlier one.
void RequestScreenshot(const std::string& fileName, int sizeFactor);
const ScreenshotRequest& GetScreenshotRequest();
// The end of the frame took (or dropped) the request.
void ClearScreenshotRequest();
