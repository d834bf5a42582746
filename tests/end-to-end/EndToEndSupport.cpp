#include "tests/end-to-end/EndToEndSupport.h"

#include <array>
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
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
} // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder)
{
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
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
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
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
        m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ec;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ec);
}

bool ReadSampleRun(const std::filesystem::path& file, SampleRun& out, std::string* error)
{
    std::ifstream in(file);
    if (!in)
    {
        *error = "cannot read " + file.string();
        return false;
    }
    out = SampleRun();
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        if (key == "args")
        {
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

bool ReadPNG(const std::filesystem::path& file, RGBImage& out, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
    {
        *error = file.string() + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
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
    d.sameSize = a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size();
    if (!d.sameSize)
        return d;
    d.pixelCount = a.pixels.size() / 3;
    for (size_t p = 0; p < d.pixelCount; ++p)
    {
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
    if (d.sameSize && double(d.pixelsBeyondTolerance) <= kGoldenMaxShareBeyondTolerance * double(d.pixelCount))
        return {};
    // Kept for a look; the golden stays as it is.
    const fs::path kept = keptFolder / golden.filename();
    fs::create_directories(keptFolder);
    fs::copy_file(frame, kept, fs::copy_options::overwrite_existing);
    std::ostringstream why;
    why << frame.filename().string() << " differs from " << golden.string() << ": " << actual.width << "x"
        << actual.height << " against " << expected.width << "x" << expected.height << ", "
        << d.pixelsBeyondTolerance << " of " << d.pixelCount << " pixels off by more than "
        << kGoldenChannelTolerance << " (largest " << d.maxChannelDifference << "); the frame is " << kept.string();
    return why.str();
}
} // namespace endtoend
