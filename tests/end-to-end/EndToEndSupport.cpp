/*
 * Runs programs through the shell and collects what they print, then judges the files they leave:
 * captured frames against golden images, and a WAV file's loudness against a recorded envelope. A
 * run file is parsed into arguments and frame pairs, the program runs, and the Match functions
 * read or compare the results. Readers return false and fill the error string, which must not be
 * null when they fail. Match functions return a text that is empty on a match, so a test can print
 * the reason directly.
 */
#include "tests/end-to-end/EndToEndSupport.h"

#include "Platform/fmod/SoundFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <png.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace endtoend
{
namespace
{
// One word for the shell, whatever it holds.
std::string Quote(const std::string& word)
{
    // Single quotes stop the shell from expanding anything inside. A quote in the word closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder)
{
    // With exec the program takes the shell's place, so a signal that kills it shows in the status
    // from pclose instead of becoming an ordinary exit code of the shell. If cd fails, && keeps
    // the program from running in the wrong folder.
    std::string command = "cd " + Quote(folder.string()) + " && exec " + Quote(program);
    for (const std::string& argument : arguments)
        command += " " + Quote(argument);
    command += " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer;
    size_t n;
    // Reads to the end of the output before pclose: a program that fills the pipe would block
    // until someone reads it. The byte count is passed to append, so zero bytes in the output
    // survive.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    // Waits for the program to end; the result is a wait status, not yet an exit code.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun RunPlayer(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    return RunProgram(VELTO_PLAYER_PATH, arguments, folder);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix)
{
    // mkdtemp needs the six X at the end and replaces them in place, so afterwards the pattern
    // holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
        m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor. An empty path means no folder was made, so there is nothing to remove.
    std::error_code ec;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ec);
}

// The first call runs the builder and later calls return the same result, a failed one too, so
// callers check build.exitCode before they use the folder.
const SharedData& GameData()
{
    // Constructed before the data that takes its path, and kept until the program exits; its
    // destructor then removes the built folder.
    static TemporaryFolder work("velto-game-data");
    static const SharedData data = []
    {
        SharedData d;
        d.folder = work.Path() / "Data";
        d.build = RunProgram(VELTO_DATABUILD_PATH, {d.folder.string()});
        return d;
    }();
    return data;
}

bool ReadSampleRun(const std::filesystem::path& file, SampleRun& out, std::string* error)
{
    std::ifstream in(file);
    if (!in)
    {
        *error = "cannot read " + file.string();
        return false;
    }
    // Drops whatever the caller's object held, since the lines below append to its lists.
    out = SampleRun();
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key;
        // Skips blank lines and comment lines; the test for an empty key comes first, so key[0]
        // exists.
        if (!(words >> key) || key[0] == '#')
            continue;
        if (key == "args")
        {
            // Words split at white space and quotes have no meaning, so an argument cannot contain
            // a space. Several args lines add up in order.
            for (std::string word; words >> word;)
                out.arguments.push_back(word);
        }
        else if (key == "golden")
        {
            std::string frame, image;
            if (!(words >> frame >> image))
            {
                *error = "a golden line names a frame and an image: \"" + line + "\"";
                return false;
            }
            out.goldens.emplace_back(frame, image);
        }
        else if (key == "envelope")
        {
            if (!(words >> out.envelope))
            {
                *error = "an envelope line names a file: \"" + line + "\"";
                return false;
            }
        }
        else
        {
            *error = "unknown line \"" + line + "\" in " + file.string();
            return false;
        }
    }
    if (out.arguments.empty() || out.goldens.empty())
    {
        *error = file.string() + " names no arguments or no golden frames";
        return false;
    }
    return true;
}

std::vector<std::string> ArgumentsFromSource(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& source)
{
    std::vector<std::string> out = arguments;
    // Written as i + 1 < size, the bound also holds for an empty list, where size - 1 would wrap
    // round. An --input in last place has no value and stays as it is. An absolute value replaces
    // the source folder when the paths are joined.
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == "--input")
            out[i + 1] = (source / out[i + 1]).string();
    return out;
}

int IntegerArgument(const std::vector<std::string>& arguments, const std::string& option)
{
    // The first occurrence wins. A value that does not start with a number also gives 0, so a
    // caller that divides by the result must check it first.
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option)
            return std::atoi(arguments[i + 1].c_str());
    return 0;
}

bool ReadPNG(const std::filesystem::path& file, RGBImage& out, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
    {
        *error = file.string() + ": " + image.message;
        return false;
    }
    // Set before the size is computed, because PNG_IMAGE_SIZE depends on the format. libpng
    // converts other colour types to these 3 bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // The zero fill matters for a PNG with transparency: without a background colour, libpng
    // composes it onto what the buffer holds, here black.
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    {
        *error = file.string() + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

ImageDifference CompareImages(const RGBImage& a, const RGBImage& b, int tolerance)
{
    ImageDifference d;
    // With different sizes the counts stay 0, which looks like a perfect match, so callers look at
    // sameSize first.
    d.sameSize = a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size();
    if (!d.sameSize)
        return d;
    d.pixelCount = a.pixels.size() / 3;
    for (size_t p = 0; p < d.pixelCount; ++p)
    {
        // A pixel is judged by its worst channel and counted once: with tolerance 8, differences
        // of 3, 9 and 0 count as one pixel, while 8, 8 and 8 do not count.
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(a.pixels[3 * p + c]) - int(b.pixels[3 * p + c])));
        d.maxChannelDifference = std::max(d.maxChannelDifference, worst);
        d.pixelsBeyondTolerance += worst > tolerance;
    }
    return d;
}

std::string MatchGolden(const std::filesystem::path& frame, const std::filesystem::path& golden,
                        const std::filesystem::path& keptFolder)
{
    namespace fs = std::filesystem;
    std::string error;
    RGBImage actual, expected;
    if (!ReadPNG(frame, actual, &error))
        return error;
    if (!fs::exists(golden))
        return golden.string() + " is missing: scripts/regen-goldens writes it";
    if (!ReadPNG(golden, expected, &error))
        return error;
    const ImageDifference d = CompareImages(actual, expected, kGoldenChannelTolerance);
    // For a frame of 640 by 960, 614400 pixels, the share allows 614.4, so 614 pixels beyond the
    // tolerance pass and 615 fail.
    if (d.sameSize && double(d.pixelsBeyondTolerance) <= kGoldenMaxShareBeyondTolerance * double(d.pixelCount))
        return {};
    // Kept for a look; the golden stays as it is.
    const fs::path kept = keptFolder / golden.filename();
    fs::create_directories(keptFolder);
    // Overwriting lets a repeated run replace the frame kept by an earlier one; without it
    // copy_file would throw on the existing file.
    fs::copy_file(frame, kept, fs::copy_options::overwrite_existing);
    std::ostringstream why;
    why << frame.filename().string() << " differs from " << golden.string() << ": " << actual.width << "x"
        << actual.height << " against " << expected.width << "x" << expected.height << ", "
        << d.pixelsBeyondTolerance << " of " << d.pixelCount << " pixels off by more than "
        << kGoldenChannelTolerance << " (largest " << d.maxChannelDifference << "); the frame is " << kept.string();
    return why.str();
}

bool MeasureLoudness(const std::filesystem::path& wav, LoudnessEnvelope& out, std::string* error)
{
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    FMOD::files::WavInfo info;
    // A file that cannot be opened arrives here as an empty vector. A sample rate below 10 would
    // make the window 0, and the loop over windows would never advance.
    if (bytes.empty() || FMOD::files::ParseWav(bytes.data(), bytes.size(), info) != FMOD_OK || info.bitsPerSample != 16 ||
        info.isFloat || info.channels <= 0 || info.sampleRate < 10)
    {
        *error = wav.string() + " is not a 16-bit PCM WAV";
        return false;
    }
    out = LoudnessEnvelope();
    out.sampleRate = info.sampleRate;
    out.channels = info.channels;
    out.frames = info.frames;
    out.window = info.sampleRate / 10;
    const size_t values = size_t(out.window) * size_t(info.channels);
    // Takes whole windows only: at 48000 Hz a window is 4800 frames, so 50000 frames give 10
    // values and the last 2000 frames count just in the length.
    for (uint64_t start = 0; start + uint64_t(out.window) <= info.frames; start += uint64_t(out.window))
    {
        double sum = 0;
        const uint8_t* at = bytes.data() + info.dataOffset + start * uint64_t(info.channels) * 2;
        for (size_t i = 0; i < values; ++i)
        {
            int16_t v;
            // Copied rather than read through a cast pointer, since the sample data need not be
            // aligned for int16_t.
            std::memcpy(&v, at + 2 * i, 2);
            sum += double(v) * double(v);
        }
        // The mean runs over the samples of all channels together, so a stereo window of 4800
        // frames divides by 9600.
        out.rms.push_back(int(std::lround(std::sqrt(sum / double(values)))));
    }
    return true;
}

bool ReadLoudness(const std::filesystem::path& file, LoudnessEnvelope& out, std::string* error)
{
    std::ifstream in(file);
    if (!in)
    {
        *error = file.string() + " is missing: scripts/regen-goldens writes it";
        return false;
    }
    out = LoudnessEnvelope();
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        // Every known key takes one number, so it is read before the key is looked at. The keys
        // may come in any order, but the rms lines must follow the order of the windows.
        long long value = 0;
        if (!(words >> value))
        {
            *error = "no number in \"" + line + "\" of " + file.string();
            return false;
        }
        if (key == "rate")
            out.sampleRate = int(value);
        else if (key == "channels")
            out.channels = int(value);
        else if (key == "frames")
            out.frames = uint64_t(value);
        else if (key == "window")
            out.window = int(value);
        else if (key == "rms")
            out.rms.push_back(int(value));
        else
        {
            *error = "unknown line \"" + line + "\" in " + file.string();
            return false;
        }
    }
    // MatchLoudness relies on a recorded list that is not empty, and on a rate to turn its slack
    // into sample frames.
    if (out.sampleRate <= 0 || out.window <= 0 || out.rms.empty())
    {
        *error = file.string() + " names no rate, window or loudness";
        return false;
    }
    return true;
}

std::string MatchLoudness(const LoudnessEnvelope& measured, const LoudnessEnvelope& recorded)
{
    std::ostringstream why;
    // Windows of another rate, channel count or length cannot be compared one by one, so this
    // returns at once; the later checks gather their complaints.
    if (measured.sampleRate != recorded.sampleRate || measured.channels != recorded.channels ||
        measured.window != recorded.window)
    {
        why << "the sound is " << measured.channels << " channels at " << measured.sampleRate << " Hz, recorded "
            << recorded.channels << " at " << recorded.sampleRate << " Hz";
        return why.str();
    }
    // At 48000 Hz a frame of 60 a second is 800 sample frames, so the slack is 3200.
    const uint64_t slack = uint64_t(kLoudnessLengthFrames) * uint64_t(recorded.sampleRate / 60);
    // Subtracts the smaller from the larger, because an unsigned difference below zero would wrap
    // to a huge value.
    const uint64_t difference =
        measured.frames > recorded.frames ? measured.frames - recorded.frames : recorded.frames - measured.frames;
    if (difference > slack)
        why << "the sound is " << measured.frames << " sample frames long, recorded " << recorded.frames << "; ";
    // Compares the windows both sides have; a larger difference in length is already reported
    // above.
    const size_t windows = std::min(measured.rms.size(), recorded.rms.size());
    int reported = 0;
    for (size_t i = 0; i < windows; ++i)
    {
        // The neighbours are clamped to the list at both ends, so the first and last windows use a
        // band of two values, or one if the list has a single entry.
        const size_t from = i > 0 ? i - 1 : 0, to = std::min(i + 1, recorded.rms.size() - 1);
        const int low = *std::min_element(recorded.rms.begin() + long(from), recorded.rms.begin() + long(to) + 1);
        const int high = *std::max_element(recorded.rms.begin() + long(from), recorded.rms.begin() + long(to) + 1);
        // With recorded neighbours 4000, 6000 and 5000 the band is 4000 to 6000, widened to 2650
        // and 7950: a measured 4000 passes, 12000 or 0 fails. The fixed floor matters in quiet
        // parts, where a share of almost nothing would allow no noise.
        const double lowest = double(low) * (1.0 - kLoudnessShare) - kLoudnessFloor;
        const double highest = double(high) * (1.0 + kLoudnessShare) + kLoudnessFloor;
        const int value = measured.rms[i];
        // The count rises for each window outside its band, though the text lists the first eight;
        // the total is added below when there are more.
        if ((double(value) < lowest || double(value) > highest) && reported++ < 8)
            why << "window " << i << " (" << double(i) / 10.0 << " s) has RMS " << value << ", recorded " << recorded.rms[i]
                << " (neighbours " << low << " to " << high << "); ";
    }
    if (reported > 8)
        why << reported << " windows in all; ";
    return why.str();
}
} // namespace endtoend
