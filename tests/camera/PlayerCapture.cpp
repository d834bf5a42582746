/*
 * Makes temporary Data folders and plays them in the player program to get one picture for each
 * capture. A test builds a folder with BuildScriptedDataFolder, gives it to CaptureWithPlayer,
 * which runs the player through the shell, and removes the folder itself. The last frame ends up
 * where ExpectActualMatchesGolden looks for it.
 */
#include "tests/camera/PlayerCapture.h"

#include "tests/camera/GoldenPictures.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleScene.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace camera_test
{
namespace fs = std::filesystem;

// The extra arguments go into the shell command unquoted, so they can hold several options; a path
// among them needs the caller's own quotes.
std::string CaptureWithPlayer(const std::string& dataFolder, const std::string& name, int frames,
                              const std::string& extraArguments)
{
    const fs::path out = GoldenOutputFolder(name);
    const fs::path captured = out / "frames";
    // Verbose: the tests read the scripts' information lines from the output.
    const std::string command = std::string(VELTO_PLAYER_PATH) + " --verbose --data '" + dataFolder + "' --frames " +
                                std::to_string(frames) + " --capture '" + captured.string() + "' " + extraArguments +
                                " > '" + (out / "player.log").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        return "the player failed; see " + (out / "player.log").string();
    char last[32];
    // The name follows from the frame count: 40 frames end with frame_00040.png.
    std::snprintf(last, sizeof(last), "frame_%05d.png", frames);
    std::error_code ec;
    fs::copy_file(captured / last, out / "actual.png", fs::copy_options::overwrite_existing, ec);
    return ec ? "no frame " + (captured / last).string() : std::string();
}

std::string BuildScriptedDataFolder(const databuild::DataBuildOptions& options)
{
    std::string root = (fs::temp_directory_path() / "velto-data-XXXXXX").string();
    // mkdtemp replaces the X's in place, so root holds the real folder name afterwards.
    if (mkdtemp(root.data()) == nullptr)
        return "";
    const std::string data = root + "/Data";
    std::string error;
    // Scripting starts before the build, which needs the managed runtime; if it fails, the build
    // is skipped.
    if (!databuild::StartScriptingForSampleScene(data, &error) ||
        !databuild::BuildDataFolder(data, options, nullptr, &error))
    {
        // Marks the test as failed but does not stop it, so callers still check for the empty
        // string.
        ADD_FAILURE() << error;
        return "";
    }
    return data;
}
} // namespace camera_test
