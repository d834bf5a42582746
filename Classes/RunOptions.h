#pragma once
// How long a run lasts, which presented frames it keeps and whether it plays
// in a window: read from the command line by the player's entry, used by the
// app controller.
#include <string>

struct RunOptions
{
    // Frames to run before the normal shutdown; 0 runs until a script quits.
    int frameLimit = 0;
    // Folder the presented frames are written to as PNG; empty keeps none.
    std::string captureFolder;
    // Keeps every Kth presented frame.
    int captureEvery = 1;
    // When set, the engine's clock advances 1/fixedFps seconds per frame
    // instead of following the wall clock, and the scripts' random numbers
    // start from kFixedRunRandomSeed, so that a run plays the same every time.
    int fixedFps = 0;
    // WAV file the mixed sound is written to; empty plays into no sound
    // (headless) or the audio device (windowed).
    std::string audioOutFile;
    // File every frame's cost is written to, one line a frame; empty keeps none.
    std::string frameTimesFile;
    // Plays in a window instead of headless.
    bool window = false;
    // Prints the information lines too, not only warnings and errors (the
    // player log gets every line either way).
    bool verbose = false;
};

constexpr unsigned kFixedRunRandomSeed = 20261219;

RunOptions& GetRunOptions();
// Reads --frames, --capture, --capture-every, --fixed-fps, --audio-out,
// --frame-times, --window and --verbose, and checks that every other argument is an option
// the player or the engine knows (with its values); false with *error set on
// a bad value, an unknown option or a stray argument.
bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string* error);
// With a fixed frame rate: the engine's clock starts at 0 and from then on
// moves only in AdvanceRunClock, once per frame before the frame runs.
void InstallRunClock(const RunOptions& options);
void AdvanceRunClock();

// The --frame-times log: "frame wall_ms process_cpu_ms main_cpu_ms", one
// line a frame from BeginFrameTime to EndFrameTime (the process's CPU
// counts llvmpipe's threads, which draw most of a frame). Opened before the
// engine starts; false when the file cannot be written.
bool OpenFrameTimes(const std::string& path);
void BeginFrameTime();
void EndFrameTime();
