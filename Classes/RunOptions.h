#pragma once
// How long a headless run lasts and which presented frames it keeps: read
// from the command line by the player's entry, used by the app controller.
#include <string>

struct RunOptions
{
    // Frames to run before the normal shutdown; 0 runs until a script quits.
    int frameLimit = 0;
    // Folder the presented frames are written to as PNG; empty keeps none.
    std::string captureFolder;
    // Keeps every Kth presented frame.
    int captureEvery = 1;
};

RunOptions& GetRunOptions();
// Reads --frames, --capture and --capture-every; false with *error set on a
// bad value.
bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string* error);
