#pragma once
// The sample movie written once per test program into a temporary folder
// that is the readable media folder, damaged copies of it beside it, and
// the run loop on its manual clock.
#include "Platform/avfoundation/AVFoundation.h"
#include "Platform/uikit/Foundation.h"
#include "tools/databuild/MovieContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace media_test
{
inline const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path f = std::filesystem::temp_directory_path() /
                                  ("velto-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        static const std::filesystem::path removed = f;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        std::string error;
        if (!databuild::WriteSampleMovie(f / "SampleMovie.mp4", &error))
            ADD_FAILURE() << error;
        if (!databuild::WriteSampleMovie(f / "SampleMovieB.mp4", &error, 2))
            ADD_FAILURE() << error;
        return f;
    }();
    return folder;
}

inline std::string MoviePath()
{
    return (Folder() / "SampleMovie.mp4").string();
}

// The same frames with two B-frames between references.
inline std::string BFrameMoviePath()
{
    return (Folder() / "SampleMovieB.mp4").string();
}

inline std::vector<uint8_t> MovieBytes()
{
    std::ifstream in(MoviePath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A file of the readable folder with these bytes.
inline std::string WriteMediaFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = Folder() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

// The band level of a BGRA frame (its top band is grey).
inline int BandLevel(const avf::CVPixelBuffer& pixels)
{
    const int x = pixels.width / 2, y = databuild::kSampleMovieBandHeight / 2;
    return pixels.data[size_t(y) * size_t(pixels.bytesPerRow) + size_t(x) * 4 + 1];
}

inline int FrameNumber(const avf::CVPixelBuffer& pixels)
{
    return databuild::SampleMovieFrameOfLevel(BandLevel(pixels));
}

// The sample movie with its video's stream description naming MPEG-2
// video, a codec the player does not take: only its sound is left. Empty
// when the file is not as expected.
inline std::vector<uint8_t> MovieOfSoundOnly()
{
    std::vector<uint8_t> bytes = MovieBytes();
    const uint8_t esds[4] = {'e', 's', 'd', 's'};
    const auto description = std::search(bytes.begin(), bytes.end(), esds, esds + 4);
    if (bytes.end() - description < 22 || description[21] != 0x20) // MPEG-4 visual
        return {};
    description[21] = 0x61;
    return bytes;
}

// Runs the main run loop until the condition holds (or many turns passed).
template <typename F>
bool PumpUntil(F condition, int turns = 2000)
{
    for (int i = 0; i < turns && !condition(); ++i)
    {
        uikit::RunLoop::Main().RunOnce(false);
        if (!condition())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class MediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder();
        avf::SetReadableFolders({Folder().string()});
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(true);
    }
    void TearDown() override
    {
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(false);
        uikit::NotificationCenter::Default().RemoveAllObservers();
    }
    // The asset of a file, its keys loaded.
    static avf::AVURLAssetRef LoadedAsset(const std::string& path)
    {
        avf::AVURLAssetRef asset = avf::AVURLAsset::Create(avf::URL::FileURLWithPath(path));
        if (asset)
        {
            asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
            asset->WaitForLoading();
        }
        return asset;
    }
};
} // namespace media_test
