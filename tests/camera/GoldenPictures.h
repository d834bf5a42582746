#pragma once
// Golden pictures of the camera tests: what a test rendered is written to
// VELTO_CAMERA_GOLDEN_OUT/<name>/actual.png, whatever the comparison says,
// and compared with tests/camera/golden/<name>.png under a small tolerance.
// Only scripts/update-camera-golden writes golden pictures.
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
} // namespace camera_test
