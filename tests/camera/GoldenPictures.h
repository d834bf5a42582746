#pragma once
// Golden pictures of the camera tests: what a test rendered is written to
// VELTO_CAMERA_GOLDEN_OUT/<name>/actual.png, whatever the comparison says,
// and compared with tests/camera/golden/<name>.png under a small tolerance.
// Only scripts/update-camera-golden writes golden pictures. A program with
// golden pictures of its own defines VELTO_GOLDEN_FOLDER (from the source
// root) and VELTO_GOLDEN_SCRIPT (the script that writes them).
#include <cstdint>
#include <string>
#include <vector>

namespace camera_test
{
// The folder a golden test leaves its output in (emptied first).
std::string GoldenOutputFolder(const std::string& name);
// rgba: bottom row first, as the device reads it back.
void ExpectMatchesGolden(const std::vector<uint8_t>& rgba, int width, int height, const std::string& name);
// A PNG already in the output folder as actual.png.
void ExpectActualMatchesGolden(const std::string& name);

// A decoded PNG, top row first.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int yFromBottom) const { return &rgba[(size_t(height - 1 - yFromBottom) * width + x) * 4]; }
};
bool LoadPicture(const std::string& path, Picture& out);

} // namespace camera_test
