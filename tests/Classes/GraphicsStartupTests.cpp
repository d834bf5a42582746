// The player on a Data folder from the data builder: past the graphics stage
// on the real driver, with the device and capability report in its output.
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Runs the data builder and then the player as child processes and judges the run by the text they
// print. RunCommand joins stderr to stdout and reads until the pipe closes, so it blocks until the
// command has ended. It returns the text alone, without an exit status, which is why the tests
// look for mainData on disk before starting the player. A test builds its own sample folder, keeps
// the player's output in a string and deletes the folder before checking that string.
std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 512> buffer;
    size_t n;
    // The buffer has no terminating zero, so exactly the n bytes read are appended; a count of 0
    // means end of output or an error.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    pclose(pipe);
    return output;
}
} // namespace

TEST(GraphicsStartup, ThePlayerCreatesTheGLESDeviceAndReportsItsCapabilities)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    // The parent is removed first in case an earlier process with the same id left one behind.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("velto-gfx-" + std::to_string(::getpid())) / "Data";
    std::filesystem::remove_all(data.parent_path());
    RunCommand(std::string(VELTO_DATABUILD_PATH) + " --sample " + data.string());
    ASSERT_TRUE(std::filesystem::exists(data / "mainData"));
    // The player runs until stopped: a few seconds are enough for start-up.
    // The device's report is information: a verbose run prints it.
    const std::string player = "timeout 8 " + std::string(VELTO_PLAYER_PATH) + " --verbose --data " + data.string();
    const std::string output = RunCommand(player);
    // The same command with one more option, so differences between the two outputs come from the
    // choice of context.
    const std::string desktop = RunCommand(player + " -force-desktop-glcontext");
    std::filesystem::remove_all(data.parent_path());
    // The desktop-context option gives a core-profile device instead.
    EXPECT_NE(desktop.find("OPENGL LOG: Creating OpenGL 4."), std::string::npos) << desktop;
    EXPECT_EQ(desktop.find("intialization failed"), std::string::npos) << desktop;
    EXPECT_EQ(output.find("gfx device intialization failed"), std::string::npos) << output;
    EXPECT_NE(output.find("OPENGL LOG: Creating OpenGL ES 3."), std::string::npos) << output;
    EXPECT_NE(output.find("Renderer: "), std::string::npos);
    EXPECT_NE(output.find("Version:  OpenGL ES"), std::string::npos);
    EXPECT_NE(output.find(" GL_EXT_"), std::string::npos);
    EXPECT_EQ(output.find("OpenGLES error"), std::string::npos) << output;
    EXPECT_NE(output.find("Initialize engine version"), std::string::npos) << output;
}

TEST(GraphicsStartup, ForceMetalCreatesTheMetalDeviceOnTheStandIn)
{
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("velto-metal-" + std::to_string(::getpid())) / "Data";
    std::filesystem::remove_all(data.parent_path());
    RunCommand(std::string(VELTO_DATABUILD_PATH) + " --sample " + data.string());
    ASSERT_TRUE(std::filesystem::exists(data / "mainData"));
    // This run is bounded by its two frames, so it needs no timeout around it.
    const std::string output = RunCommand(std::string(VELTO_PLAYER_PATH) + " --verbose --frames 2 --data " +
                                          data.string() + " -force-metal");
    std::filesystem::remove_all(data.parent_path());
    EXPECT_NE(output.find("Init: screen size "), std::string::npos) << output;
    EXPECT_NE(output.find("Initializing Metal device caps"), std::string::npos) << output;
    // A GLES creation line here would mean that the player had started the other renderer in spite
    // of the option.
    EXPECT_EQ(output.find("OPENGL LOG: Creating OpenGL ES"), std::string::npos) << output;
    EXPECT_EQ(output.find("intialization failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("WARNING: Shader Unsupported"), std::string::npos) << output;
}
