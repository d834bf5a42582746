#pragma once
// Runs the player and the data builder as programs, and reads and compares
// the PNG frames the player captures.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace endtoend
{
struct ProgramRun
{
    std::string output; // standard output and error
    int exitCode = -1;  // -1 when the program did not exit normally (a signal)
};

// Runs the program with the arguments (each passed as one word) in folder.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder = std::filesystem::current_path());
ProgramRun RunPlayer(const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder = std::filesystem::current_path());

// A fresh folder under the temporary folder, removed with this.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// The sample run of sample-run.txt: the player's arguments, with paths from
// the source folder, and (captured frame, golden image) pairs.
struct SampleRun
{
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> goldens;
};
bool ReadSampleRun(const std::filesystem::path& file, SampleRun& out, std::string* error);

struct RGBImage
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // rows top first, 3 bytes a pixel
};
bool ReadPNG(const std::filesystem::path& file, RGBImage& out, std::string* error);

struct ImageDifference
{
    bool sameSize = false;
    int maxChannelDifference = 0;
    size_t pixelsBeyondTolerance = 0; // pixels with a channel off by more than the tolerance
    size_t pixelCount = 0;
};
ImageDifference CompareImages(const RGBImage& a, const RGBImage& b, int tolerance);

// A channel of a captured frame may differ from its golden image by this
// much (rasterization of edges), and this share of pixels by more.
constexpr int kGoldenChannelTolerance = 8;
constexpr double kGoldenMaxShareBeyondTolerance = 0.001;
// Empty when the captured frame matches the golden image; else why not, and
// the frame is copied into keptFolder (under the golden's name) for a look.
std::string MatchGolden(const std::filesystem::path& frame, const std::filesystem::path& golden,
                        const std::filesystem::path& keptFolder);
} // namespace endtoend
