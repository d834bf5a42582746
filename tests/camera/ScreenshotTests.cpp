// Screenshots: factor clamping and the size limit, tile interleaving, and
// failures (read-back, unwritable folder, full disk) that leave no PNG.
#include "Runtime/camera/Screenshot.h"
#include "core/base/Service.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
int g_Width = 8, g_Height = 4;
int g_Tile = 0;
bool g_FailReadBack = false;

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("velto_shots_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        g_Width = 8;
        g_Height = 4;
        g_Tile = 0;
        g_FailReadBack = false;
        ScreenshotHooks& h = hooks;
        h = ScreenshotHooks();
        h.getScreenSize = [](int& w, int& hgt) {
            w = g_Width;
            hgt = g_Height;
            return true;
        };
        // Each read-back fills the picture with the number of the tile.
        h.readBack = [](int, int, int w, int hgt, uint8_t* rgba) {
            for (int i = 0; i < w * hgt; ++i)
            {
                rgba[i * 4] = uint8_t(g_Tile);
                rgba[i * 4 + 1] = 10;
                rgba[i * 4 + 2] = 20;
                rgba[i * 4 + 3] = 255;
            }
            ++g_Tile;
            return !g_FailReadBack;
        };
        h.renderAllCameras = [] {};
        Service<const ScreenshotHooks>::Set(&hooks);
    }
    void TearDown() override
    {
        WaitForScreenshotWriter();
        Service<const ScreenshotHooks>::Set(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string PathOf(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
    ScreenshotHooks hooks; // the slot holds it for the test
};

bool IsPng(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char sig[8] = {};
    const size_t n = std::fread(sig, 1, 8, f);
    std::fclose(f);
    return n == 8 && sig[0] == 0x89 && sig[1] == 'P' && sig[2] == 'N' && sig[3] == 'G';
}

TEST_F(ScreenshotTest, FactorsBelowTwoReadOnceAndLargerOnesTile)
{
    for (int factor : {-3, 0, 1})
    {
        g_Tile = 0;
    EXPECT_TRUE(CaptureScreenshotNow(PathOf("single.png"), factor));
        EXPECT_EQ(g_Tile, 1) << factor;
    }
    g_Tile = 0;
    EXPECT_TRUE(CaptureScreenshotNow(PathOf("double.png"), 2));
    EXPECT_EQ(g_Tile, 4);
    g_Tile = 0;
    EXPECT_TRUE(CaptureScreenshotNow(PathOf("sixteen.png"), 16)); // 128 x 64 from 8 x 4
    EXPECT_EQ(g_Tile, 256);
    WaitForScreenshotWriter();
    EXPECT_TRUE(IsPng(PathOf("single.png")));
    EXPECT_TRUE(IsPng(PathOf("double.png")));
    EXPECT_TRUE(IsPng(PathOf("sixteen.png")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("double.png.part")));
}

TEST_F(ScreenshotTest, HugePicturesAreRefusedBeforeAllocating)
{
    g_Width = 2048;
    g_Height = 1536;
    velto::test::ScopedLogCapture log;
    EXPECT_FALSE(CaptureScreenshotNow(PathOf("huge.png"), 40)); // behaves as 16
    EXPECT_EQ(g_Tile, 0) << "nothing was rendered or read";
    EXPECT_TRUE(log.Contains("Screen shot of 32768x24576 with super-size 16 is too large"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("huge.png")));

    EXPECT_TRUE(CaptureScreenshotNow(PathOf("fine.png"), 2)); // 4096 x 3072: 48 MB
}

TEST_F(ScreenshotTest, FailuresLeaveNoFinishedPng)
{
    velto::test::ScopedLogCapture log;
    g_FailReadBack = true;
    EXPECT_FALSE(CaptureScreenshotNow(PathOf("lost.png"), 1));
    EXPECT_FALSE(CaptureScreenshotNow(PathOf("lost_tiles.png"), 3));
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 2u);
    g_FailReadBack = false;

    EXPECT_TRUE(CaptureScreenshotNow(PathOf("no/such/folder/shot.png"), 1));
    WaitForScreenshotWriter();
    EXPECT_EQ(log.Count("Failed to store screen shot"), 1u);

    // A disk that fills up half way through the file.
    hooks.writeBytes = [](const uint8_t* bytes, size_t count, std::FILE* file)
    { return std::fwrite(bytes, 1, count / 2, file); };
    EXPECT_TRUE(CaptureScreenshotNow(PathOf("full.png"), 1));
    WaitForScreenshotWriter();
    EXPECT_EQ(log.Count("Failed to store screen shot"), 2u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("full.png")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("full.png.part")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("lost.png")));
}
// A process that ends while the writer still runs (no engine shutdown to
// wait for it) finishes the file and exits normally.
TEST_F(ScreenshotTest, AProcessEndingWhileTheWriterRunsExitsNormallyWithTheFileWritten)
{
    // A fresh process (a forked one would also join, at its exit, threads
    // only its parent has); it runs this test again up to here, so it takes
    // the parent's file name from the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kPathVariable = "VELTO_SHOT_AT_EXIT";
    if (std::getenv(kPathVariable) == nullptr)
        ::setenv(kPathVariable, PathOf("at-exit.png").c_str(), 1);
    const std::string path = std::getenv(kPathVariable);
    EXPECT_EXIT(
        {
            g_Width = 1024;
            g_Height = 1024;
            CaptureScreenshotNow(path, 2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(IsPng(path));
    ::unsetenv(kPathVariable);
}
} // namespace
