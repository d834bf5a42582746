#pragma once
// The golden tests that play a built Data folder in the player program.
#include <string>

namespace camera_test
{
// Plays the Data folder in the player for frames frames (extra arguments
// after the folder's) and leaves the last one in the output folder of name
// as actual.png. Empty on success, else what went wrong.
std::string CaptureWithPlayer(const std::string& dataFolder, const std::string& name, int frames,
                              const std::string& extraArguments = "");
} // namespace camera_test
