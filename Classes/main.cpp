// The player's entry point: prepares the process, hands the command line to
// the engine and runs the application with its controller. Headless unless
// --window opens a window to play in.
//   velto [--bundle DIR | --data DIR] [--window] [engine options]
#include "Classes/FrameCapture.h"
#include "Classes/PlayerLog.h"
#include "Classes/RunOptions.h"
#include "Classes/VeltoAppController.h"
#include "Platform/eagl/EAGL.h"
#include "Platform/uikit/InputScript.h"
#include "Platform/uikit/UIKit.h"
#include "Platform/uikit/Window.h"
#include "Runtime/Audio/Audio.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerEntryPoints.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
void PrintUsage(FILE* stream)
{
    std::fprintf(stream,
                 "usage: velto [options]\n"
                 "  --bundle <dir>              the application bundle (default: the executable's folder)\n"
                 "  --data <dir>                the data folder (default: <bundle>/Data)\n"
                 "  --window                    play in a window on the display (headless without it): the\n"
                 "                              mouse is a touch, the keyboard gives keys and text, and the\n"
                 "                              sound plays on the audio device unless --audio-out is given;\n"
                 "                              closing the window quits\n"
                 "  --input <file>              play scripted touches and keys, frame by frame\n"
                 "  --frames <n>                run n frames, then shut down normally (exit code 0)\n"
                 "  --capture <dir>             write presented frames into dir as PNG files\n"
                 "  --capture-every <k>         with --capture, keep every kth frame (default 1)\n"
                 "  --audio-out <file>          write the mixed sound into file as a 16-bit WAV (without it:\n"
                 "                              no sound); with --fixed-fps each frame adds 1/n s of sound,\n"
                 "                              else the sound is written in real time\n"
                 "  --fixed-fps <n>             advance the clock 1/n s per frame, whatever the wall clock;\n"
                 "                              frames then follow each other as fast as they are made,\n"
                 "                              without waiting for the display's refresh, and the\n"
                 "                              scripts' random numbers start from one fixed seed\n"
                 "  --frame-times <file>        write each frame's wall, process CPU and main-thread CPU\n"
                 "                              milliseconds into file, one line a frame\n"
                 "  --verbose                   print the information lines too (without it: warnings and\n"
                 "                              errors; every line goes to the player log, \"player.log\" in\n"
                 "                              the persistent data folder)\n"
                 "  -batchmode                  run without a human at the controls\n"
                 "  -automated                  run under an automated driver\n"
                 "  -runUnitTests               run the engine's unit tests\n"
                 "  -stackTraceLogType <type>   source detail on log lines: None, ScriptOnly (default) or Full\n"
                 "  -screenWidth <px> -screenHeight <px> -screenScale <s> -screenDPI <dpi>\n"
                 "                              the main screen (750 x 1334, scale 2, 326 DPI); a window is\n"
                 "                              its size in points (pixels / scale)\n"
                 "  -no-extensions              GLES: treat every driver extension as absent\n"
                 "  -force-clamped              GLES: use only what the API level itself guarantees\n"
                 "  -force-desktop-glcontext    render through a desktop OpenGL core context\n"
                 "  -force-metal                render through the Metal device (a stand-in over OpenGL ES)\n"
                 "  -systemVersion <v> -deviceIdiom <idiom>\n"
                 "                              the device the player reports\n"
                 "  -bundlePath -cachesPath -documentsPath -libraryPath <dir>\n"
                 "                              the application's folders\n"
                 "  -fmoddebuglevel <n> -fmodprofiler\n"
                 "                              the audio engine's debugging\n");
}

// The data folder named on the command line ("--data DIR"), else empty.
const char* DataFolderArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--data") == 0)
            return argv[i + 1];
    return nullptr;
}
} // namespace

#if defined(VELTO_ASAN)
// The sanitizer's __tls_get_addr hook misreads dynamic thread-local blocks
// (libraries the GL driver loads have them) when one starts 16 bytes into a
// page (it takes the allocator's chunk header for a glibc TLS header), and
// the leak check at exit crashes on the bogus range. Those blocks are found
// without it.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argvGiven)
{
    // The engine changes the working folder while it starts: relative
    // folders are taken from where the player was started.
    std::vector<std::string> arguments(argvGiven, argvGiven + argc);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argvGiven[i], "--data") == 0 || std::strcmp(argvGiven[i], "--bundle") == 0)
            if (!arguments[i + 1].empty())
                arguments[i + 1] = std::filesystem::absolute(arguments[i + 1]).lexically_normal().string();
    std::vector<char*> argvAbsolute;
    for (std::string& argument : arguments)
        argvAbsolute.push_back(argument.data());
    argvAbsolute.push_back(nullptr);
    char** argv = argvAbsolute.data();

    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
    std::string optionError;
    if (!ParseRunOptions(argc, argv, GetRunOptions(), &optionError))
    {
        std::fprintf(stderr, "velto: %s\n", optionError.c_str());
        PrintUsage(stderr);
        return 2;
    }
    // Before the engine starts its threads: they leave the signals to the
    // one thread that waits for them.
    uikit::InstallTerminationSignals();
    if (!GetRunOptions().captureFolder.empty() && !PrepareCaptureFolder(GetRunOptions().captureFolder, &optionError))
    {
        std::fprintf(stderr, "velto: %s\n", optionError.c_str());
        return 1;
    }
    if (const std::string& times = GetRunOptions().frameTimesFile; !times.empty() && !OpenFrameTimes(times))
    {
        std::fprintf(stderr, "velto: cannot write the frame times file %s\n", times.c_str());
        return 1;
    }
    if (const std::string& audioOut = GetRunOptions().audioOutFile; !audioOut.empty())
    {
        // Taken from where the player was started, like the folders; made
        // now so that a path that cannot be written ends the run here.
        const std::string path = std::filesystem::absolute(audioOut).lexically_normal().string();
        if (FILE* probe = std::fopen(path.c_str(), "wb"))
            std::fclose(probe);
        else
        {
            std::fprintf(stderr, "velto: cannot write the audio file %s\n", path.c_str());
            return 1;
        }
        // On a fixed clock the file follows the frames, not the wall clock.
        SetAudioOutputFile(path.c_str(), GetRunOptions().fixedFps);
    }
    else if (GetRunOptions().window)
        SetAudioOutputToDevice(true);
    InstallRunClock(GetRunOptions());
    PrepareProcess();
    EngineInitRuntime(argc, argv);
    // The folders are known from the command line now.
    {
        std::error_code ec;
        const std::string documents = ShellGetDocumentsPath();
        std::filesystem::create_directories(documents, ec);
        if (!OpenPlayerLog(documents))
            WarningString("The player log cannot be written in " + documents);
    }
    // The device's version and the screen come from the command line.
    uikit::UIDevice::CurrentDevice().ConfigureFromCommandLine();
    SetSystemVersionFlags();
    // A scripted-input file that cannot be played ends the run (its reasons
    // are logged).
    if (!StartInputReplayFromCommandLine())
        return 1;
    ShellResetFeatureFlags();
    std::signal(SIGPIPE, SIG_IGN);

    if (GetRunOptions().window)
    {
        // Before anything asks for a GL display: the engine's contexts come
        // from the window's.
        uikit::UIScreen::MainScreen().ConfigureFromCommandLine();
        std::string windowError;
        if (!uikit::OpenScreenWindow(&windowError))
        {
            std::fprintf(stderr, "velto: %s\n", windowError.c_str());
            return 1;
        }
        if (!eagl::AdoptCurrentWindowSurface())
        {
            std::fprintf(stderr, "velto: the window cannot show the engine's frames: %s\n", eagl::GetLastError());
            return 1;
        }
        // However the run ends (a script's quit, the frame limit, the window
        // closed): what reached the window.
        std::atexit([] {
            std::printf("velto: presented %" PRIu64 " frames, %" PRIu64 " drawn straight into the window\n",
                        eagl::GetWindowSwapCount(), eagl::GetWindowDrawnSwapCount());
        });
    }

    if (const char* data = DataFolderArgument(argc, argv))
        SetDataFolderOverride(data);
    uikit::Bundle::Main().SetBundlePath(ShellGetBundlePath());

    VeltoAppController controller(GetPlayerShellEngine());
    const int code = uikit::UIApplicationMain(argc, argv, controller);
    // Reached when the window was closed: the engine has shut down.
    uikit::CloseScreenWindow();
    return code;
}
