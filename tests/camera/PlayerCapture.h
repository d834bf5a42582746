#pragma once
// The golden tests that play a built Data folder in the player program.
#include <string>

namespace databuild
{
struct DataBuildOptions;
}

namespace camera_test
{
// Plays the Data folder in the player for frames frames (extra arguments
// after the folder's) and leaves the last one in the output folder of name
// as actual.png. Empty on success, else what went wrong.
std::string CaptureWithPlayer(const std::string& dataFolder, const std::string& name, int frames,
                              const std::string& extraArguments = "");

// A temporary Data folder of these options with the samples' script fields
// written: the builder runs the managed runtime, started on the folder's own
// metadata. Empty (and the test fails) when it cannot be built.
std::string BuildScriptedDataFolder(const databuild::DataBuildOptions& options);
} // namespace camera_test
