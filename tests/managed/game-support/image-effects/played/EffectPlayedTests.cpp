// The player program on a built scene whose camera carries an effect of the
// game support library: every frame of its loop on the GLES driver sends the
// effect OnRenderImage (the draw helper, which only logs one line).
#include "managed/game-support/GameSupportRegistration.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
TEST(EffectPlayed, ThePlayersCameraSendsItsEffectOnRenderImageEveryFrame)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.scripts = {
        {"Effect Camera", kGameSupportAssembly, "ImageEffects", "ImageEffectDrawHelper", nullptr, {"Camera"}}};
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    constexpr int kFrames = 5;
    const std::string failure = camera_test::CaptureWithPlayer(data, "draw_helper", kFrames);
    databuild::RemoveTemporaryDataFolder(data);
    std::ifstream in(std::filesystem::path(VELTO_CAMERA_GOLDEN_OUT) / "draw_helper" / "player.log");
    std::stringstream log;
    log << in.rdbuf();
    ASSERT_EQ(failure, "") << log.str();
    size_t lines = 0;
    for (size_t at = log.str().find("draws nothing by itself"); at != std::string::npos;
         at = log.str().find("draws nothing by itself", at + 1))
        ++lines;
    EXPECT_EQ(lines, size_t(kFrames)) << log.str();
}
} // namespace
