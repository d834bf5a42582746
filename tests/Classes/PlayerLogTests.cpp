// The player log: every console line lands in the file, those printed before
// it opened first; without a folder nothing is written and nothing piles up.
#include "Classes/PlayerLog.h"
#include "core/log/LogAssert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(PlayerLog, KeepsTheLinesFromBeforeItOpenedAndEveryLineAfter)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velto-player-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kPlayerLogName) << "an older run\n";

    InstallPlayerConsole(false, false);
    ConsolePrintf("early information\n");
    ConsoleProblemPrintf("early problem\n");
    ASSERT_TRUE(OpenPlayerLog(folder.string()));
    EXPECT_EQ(GetPlayerLogPath(), (folder / kPlayerLogName).string());
    ConsolePrintf("later information\n");
    UninstallPlayerConsole();
    ConsolePrintf("after the console was given back\n");

    const std::string text = ReadText(folder / kPlayerLogName);
    EXPECT_EQ(text, "early information\nearly problem\nlater information\n") << "a new run starts a new log";

    // No folder: no file in the working folder, and the early lines are let go.
    InstallPlayerConsole(false, false);
    ConsolePrintf("kept nowhere\n");
    EXPECT_FALSE(OpenPlayerLog(""));
    EXPECT_TRUE(GetPlayerLogPath().empty());
    EXPECT_FALSE(std::filesystem::exists(kPlayerLogName));
    ConsolePrintf("dropped\n");
    ASSERT_TRUE(OpenPlayerLog(folder.string()));
    ConsolePrintf("after a late open\n");
    UninstallPlayerConsole();
    EXPECT_EQ(ReadText(folder / kPlayerLogName), "after a late open\n");
    std::filesystem::remove_all(folder);
}
