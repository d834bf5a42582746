#pragma once
// The sample movie: a few seconds of generated frames and a tone, encoded
// with libavcodec (MPEG-4 video, AAC audio) into an MP4 file of the Data
// folder. Each frame's top band is a flat grey whose level gives the frame's
// number, so a reader can tell which frame it shows.
#include "tools/databuild/DataBuilder.h"

#include <filesystem>
#include <string>

namespace databuild
{
constexpr const char* kSampleMovieFile = "Raw/SampleMovie.mp4";
constexpr int kSampleMovieWidth = 320;
constexpr int kSampleMovieHeight = 240;
constexpr int kSampleMovieFrameRate = 30;
constexpr int kSampleMovieFrames = 90;
constexpr int kSampleMovieBandHeight = 48;

// The band's grey level of frame n (0-based); levels are 2 apart, so the
// encoder's small errors leave the number readable.
int SampleMovieBandLevel(int frame);
// The frame whose band level is nearest the given one.
int SampleMovieFrameOfLevel(int level);

// bFrames > 0 encodes with that many B-frames between references, so the
// decoder holds frames back until the end (readers must drain it).
bool WriteSampleMovie(const std::filesystem::path& file, std::string* error, int bFrames = 0);
bool WriteMovieContent(const std::filesystem::path& dataFolder, DataBuildReport& report, std::string* error);
} // namespace databuild
