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

// The game's Data folder (the data builder's default), built once per test
// program for the tests that play it; they only read it or copy it. build is
// the data builder's run (exit code 0 when the folder is there).
struct SharedData
{
    std::filesystem::path folder; // the Data folder
    ProgramRun build;
};
const SharedData& GameData();

// A run file (sample-run.txt, game-run.txt): the player's arguments, with
// paths from the source folder, (captured frame, golden image) pairs, and
// the recorded loudness of its sound when the run has one.
struct SampleRun
{
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> goldens;
    std::string envelope; // a file of tests/end-to-end/golden/, or empty
};
bool ReadSampleRun(const std::filesystem::path& file, SampleRun& out, std::string* error);
// The arguments with the value of --input made a path from the source folder.
std::vector<std::string> ArgumentsFromSource(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& source);
// The value of the argument option (e.g. "--frames"), or 0 without it.
int IntegerArgument(const std::vector<std::string>& arguments, const std::string& option);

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

// The loudness of a 16-bit PCM WAV: its length and the RMS of its samples
// (both channels) in each whole window of a tenth of a second. The file form
// (scripts/regen-goldens writes it the same way):
//   rate <sample rate>
//   channels <count>
//   frames <sample frames>
//   window <sample frames a window>
//   rms <value>            (one line a window, in order)
struct LoudnessEnvelope
{
    int sampleRate = 0, channels = 0, window = 0;
    uint64_t frames = 0;
    std::vector<int> rms;
};
bool MeasureLoudness(const std::filesystem::path& wav, LoudnessEnvelope& out, std::string* error);
bool ReadLoudness(const std::filesystem::path& file, LoudnessEnvelope& out, std::string* error);
// The length may differ from the recorded one by this many frames of 60 a
// second; each window's RMS may lie this share and this much beyond the
// band its recorded window and their neighbours span (a sound that starts a
// frame or two early or late stays inside).
constexpr int kLoudnessLengthFrames = 4;
constexpr double kLoudnessShare = 0.3;
constexpr int kLoudnessFloor = 150;
// Empty when the measured sound matches the recorded loudness; else why not.
std::string MatchLoudness(const LoudnessEnvelope& measured, const LoudnessEnvelope& recorded);
} // namespace endtoend
