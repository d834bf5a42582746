// The player on the sample Data folder with the scripted touch, at a fixed
// frame rate: the first frame and a frame after the thrown ball has come to
// rest match the golden images of the repository (scripts/regen-goldens
// writes them; this test only reads them).
#include "tests/end-to-end/EndToEndSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
const fs::path kSource = VELTO_SOURCE_DIR;

class SampleSceneRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Work = new TemporaryFolder("velto-end-to-end");
        s_Built = RunProgram(VELTO_DATABUILD_PATH, {"--sample", (s_Work->Path() / "Data").string()});
    }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Built.exitCode, 0) << s_Built.output; }

    static TemporaryFolder* s_Work;
    static ProgramRun s_Built;
};
TemporaryFolder* SampleSceneRun::s_Work = nullptr;
ProgramRun SampleSceneRun::s_Built;
} // namespace

TEST_F(SampleSceneRun, TheFirstFrameAndTheRestingFrameMatchTheGoldenImages)
{
    SampleRun sample;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/sample-run.txt", sample, &error)) << error;
    std::vector<std::string> arguments = sample.arguments;
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--input")
            arguments[i + 1] = (kSource / arguments[i + 1]).string();
    const fs::path frames = s_Work->Path() / "frames";
    arguments.insert(arguments.end(), {"--data", (s_Work->Path() / "Data").string(), "--capture", frames.string()});
    const ProgramRun run = RunPlayer(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Whatever the golden images say: the thrown ball and the hit target
    // change the picture (a present that repeats an old frame does not).
    RGBImage first, last;
    ASSERT_TRUE(ReadPNG(frames / sample.goldens.front().first, first, &error)) << error;
    ASSERT_TRUE(ReadPNG(frames / sample.goldens.back().first, last, &error)) << error;
    EXPECT_GT(CompareImages(first, last, kGoldenChannelTolerance).pixelsBeyondTolerance, 1000u)
        << "the first and the last frame look alike";

    for (const auto& [frame, golden] : sample.goldens)
    {
        SCOPED_TRACE(golden);
        const std::string mismatch = MatchGolden(frames / frame, kSource / "tests/end-to-end/golden" / golden,
                                                 fs::current_path() / "end-to-end-frames");
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// The player changes the working folder while it starts; folders given
// relative to where it was started still work.
TEST_F(SampleSceneRun, RelativeDataAndCaptureFoldersAreTakenFromTheStartingFolder)
{
    const ProgramRun run = RunPlayer({"--data", "Data", "--frames", "2", "--capture", "relative-frames"}, s_Work->Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(s_Work->Path() / "relative-frames" / "frame_00001.png"));
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;

    fs::create_directories(s_Work->Path() / "bundle");
    fs::create_directory_symlink(s_Work->Path() / "Data", s_Work->Path() / "bundle" / "Data");
    const ProgramRun bundle = RunPlayer({"--bundle", "bundle", "--frames", "2"}, s_Work->Path());
    EXPECT_EQ(bundle.exitCode, 0) << bundle.output;
}
