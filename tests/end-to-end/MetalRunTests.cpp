// The player through the Metal device (-force-metal, the stand-in over
// OpenGL ES) against the golden images the GLES device's runs keep: the
// sample scene's first and resting frames and every golden frame of the
// game's README run, all within the GLES goldens' own tolerance.
#include "tests/end-to-end/EndToEndSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
const fs::path kSource = VELTO_SOURCE_DIR;
const fs::path kGolden = kSource / "tests/end-to-end/golden";

class MetalRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Work = new TemporaryFolder("velto-metal-run"); }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    static TemporaryFolder* s_Work;
};
TemporaryFolder* MetalRun::s_Work = nullptr;

} // namespace

TEST_F(MetalRun, TheSampleSceneMatchesTheGLESGoldenImages)
{
    const ProgramRun built = RunProgram(VELTO_DATABUILD_PATH, {"--sample", (s_Work->Path() / "Data").string()});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    SampleRun sample;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/sample-run.txt", sample, &error)) << error;
    std::vector<std::string> arguments = ArgumentsFromSource(sample.arguments, kSource);
    const fs::path frames = s_Work->Path() / "sample-frames";
    arguments.insert(arguments.end(),
                     {"--data", (s_Work->Path() / "Data").string(), "--capture", frames.string(), "-force-metal"});
    const ProgramRun run = RunPlayer(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const auto& [frame, golden] : sample.goldens)
    {
        SCOPED_TRACE(golden);
        const std::string mismatch =
            MatchGolden(frames / frame, kGolden / golden, fs::current_path() / "metal-run-frames");
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

TEST_F(MetalRun, TheGamesWholeRunMatchesTheGLESGoldenImages)
{
    ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output;
    SampleRun game;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/game-run.txt", game, &error)) << error;
    const fs::path frames = s_Work->Path() / "game-frames";
    const fs::path config = s_Work->Path() / "config", documents = s_Work->Path() / "documents";
    fs::create_directories(config);
    fs::create_directories(documents);
    // The README's run of a new game, as the GLES run plays it: the splash,
    // the menus, level 1 with its tutorial, the throw, the result panel over
    // the blurred level, level 2 and back to the group select. With one
    // sample a frame is the GLES one; with the game's multisampling a few
    // edge pixels of the level's polygons differ (about 0.03% of the frame),
    // well inside the goldens' rule.
    std::vector<std::string> arguments = {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + documents.string(),
                                          VELTO_PLAYER_PATH};
    for (const std::string& argument : ArgumentsFromSource(game.arguments, kSource))
        arguments.push_back(argument);
    arguments.insert(arguments.end(),
                     {"--data", GameData().folder.string(), "--capture", frames.string(), "-force-metal"});
    const ProgramRun run = RunProgram("env", arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(game.goldens.size(), 10u);
    for (const auto& [frame, golden] : game.goldens)
    {
        SCOPED_TRACE(golden);
        const std::string mismatch =
            MatchGolden(frames / frame, kGolden / golden, fs::current_path() / "metal-run-frames");
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}
