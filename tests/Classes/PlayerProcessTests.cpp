// The player binary with a missing, empty or broken Data folder: the text it
// prints and the exit code.
#include "Platform/ambrel/Ambrel.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct PlayerRun
{
    std::string output;
    int exitCode = -1;
};

PlayerRun RunPlayer(const std::string& arguments, const std::filesystem::path& directory = {}, int timeoutSeconds = 0)
{
    std::string command = std::string(VELTO_PLAYER_PATH) + " " + arguments + " 2>&1";
    // A run that could hang ends with the exit code 124 instead.
    if (timeoutSeconds > 0)
        command = "timeout " + std::to_string(timeoutSeconds) + " " + command;
    if (!directory.empty())
        command = "cd '" + directory.string() + "' && " + command;
    PlayerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 512> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class PlayerProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bundle = std::filesystem::temp_directory_path() / ("velto-player-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Bundle);
        std::filesystem::create_directories(m_Bundle);
    }
    void TearDown() override { std::filesystem::remove_all(m_Bundle); }
    // The metadata the player's runtime expects: the same classes as this
    // program's engine.
    void WriteMetadata(const std::filesystem::path& data)
    {
        std::filesystem::create_directories(data / "Managed" / "Metadata");
        std::string error;
        ASSERT_TRUE(ambrel::WriteMetadataFile((data / "Managed" / "Metadata" / "global-metadata.dat").c_str(), &error))
            << error;
    }
    std::filesystem::path m_Bundle;
};
} // namespace

TEST_F(PlayerProcess, NoDataFolderEndsWithTheRuntimeFailure)
{
    const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("\n   AMBREL intialization failed\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos);
    // Standard output is a pipe here: console lines go to the system log,
    // with its time and process prefix.
    const size_t reason = run.output.find("The managed runtime could not start");
    ASSERT_NE(reason, std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("velto[", reason), std::string::npos) << run.output;
}

TEST_F(PlayerProcess, AnUnreadableInputScriptEndsTheRun)
{
    // A missing file, and a folder (which opens but cannot be read).
    std::filesystem::create_directories(m_Bundle / "folder");
    for (const char* name : {"none.txt", "folder"})
    {
        SCOPED_TRACE(name);
        const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string() + " --input " + (m_Bundle / name).string());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("could not be read"), std::string::npos) << run.output;
    }
}

// Only a regular file of at most a few megabytes is read: a device is never
// read whole and a FIFO without a writer does not hold up the start.
TEST_F(PlayerProcess, AnInputScriptThatIsNoSmallRegularFileEndsTheRunAtOnce)
{
    const std::filesystem::path fifo = m_Bundle / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path big = m_Bundle / "big.txt";
    {
        // Comment lines only, so that a size is the only thing wrong.
        std::ofstream out(big);
        const std::string line = "#" + std::string(1022, 'x') + "\n";
        for (int i = 0; i < 5 * 1024; ++i)
            out << line;
    }
    struct Case
    {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{"/dev/zero", "not a regular file"}, Case{fifo.string(), "not a regular file"},
                          Case{big.string(), "larger than"}})
    {
        SCOPED_TRACE(c.path);
        const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string() + " --input " + c.path, {}, 60);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("Input script '" + c.path + "' could not be read: " + c.reason), std::string::npos)
            << run.output;
    }
}

TEST_F(PlayerProcess, AnEmptyDataFolderEndsWithTheRuntimeFailure)
{
    std::filesystem::create_directories(m_Bundle / "Data");
    const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("   AMBREL intialization failed\n"), std::string::npos) << run.output;
}

TEST_F(PlayerProcess, DataWithoutOrWithABrokenMainDataEndsWithTheEngineFailure)
{
    WriteMetadata(m_Bundle / "Data");
    PlayerRun run = RunPlayer("--bundle " + m_Bundle.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("   engine intialization failed\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AMBREL"), std::string::npos) << run.output;

    std::ofstream(m_Bundle / "Data" / "mainData") << "not a serialized file";
    run = RunPlayer("--bundle " + m_Bundle.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("   engine intialization failed\n"), std::string::npos) << run.output;

    // The data folder may also be named directly.
    const std::filesystem::path elsewhere = m_Bundle / "Elsewhere";
    WriteMetadata(elsewhere);
    run = RunPlayer("--bundle /nonexistent --data " + elsewhere.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("   engine intialization failed\n"), std::string::npos) << run.output;
}

TEST_F(PlayerProcess, ADataFolderOfAnyNameBringsItsBuiltinResources)
{
    // Not called Data, and not beside a folder that is: the built-in
    // resources are read from the folder named, relative or absolute.
    const std::filesystem::path content = m_Bundle / "Content";
    const std::string build = std::string(VELTO_DATABUILD_PATH) + " --sample " + content.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(content / "velto default resources"));
    for (const std::string& data : {content.string(), std::string("Content")})
    {
        SCOPED_TRACE(data);
        const PlayerRun run = RunPlayer("--bundle /nonexistent --data " + data + " --frames 2", m_Bundle);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("could not be loaded from the resource file"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    }
}

TEST_F(PlayerProcess, HelpPrintsTheUsage)
{
    const PlayerRun run = RunPlayer("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.rfind("usage: velto", 0), 0u) << run.output;
}

TEST_F(PlayerProcess, AnUnknownOptionOrStrayArgumentEndsTheRunWithTheUsage)
{
    struct Case
    {
        const char* arguments;
        const char* named;
    };
    const Case cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"--frames 2 -bogus", "unknown option -bogus"},
        // A player option is matched exactly, unlike the engine's.
        {"--Frames 2", "unknown option --Frames"},
        {"--frames 2 leftover", "unexpected argument \"leftover\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string() + " " + c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find(std::string("velto: ") + c.named + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: velto"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << "nothing starts";
    }
}

// A bad option value is named with the option before anything starts, as an
// unknown option is.
TEST_F(PlayerProcess, ABadOptionValueNamesTheOptionAndEndsWithTheUsage)
{
    struct Case
    {
        const char* arguments;
        const char* named;
    };
    const Case cases[] = {
        {"-systemVersion abc", "-systemVersion takes a version such as 9.1, not \"abc\""},
        {"-systemVersion 6.1", "-systemVersion 6.1 is older than 7.0"},
        {"-screenWidth abc", "-screenWidth takes a number, not \"abc\""},
        {"-screenWidth nan", "-screenWidth takes a number, not \"nan\""},
        {"-screenWidth", "-screenWidth needs a value"},
        {"--frames 2 --data", "--data needs a value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string() + " " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(std::string("velto: ") + c.named), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: velto"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << "nothing starts";
    }
}

TEST_F(PlayerProcess, AMissingDataFolderIsNamedBeforeTheRuntimeFailure)
{
    const std::string data = (m_Bundle / "Data").string();
    for (const std::string& arguments : {"--bundle " + m_Bundle.string(), "--data " + data})
    {
        SCOPED_TRACE(arguments);
        const PlayerRun run = RunPlayer(arguments);
        EXPECT_EQ(run.exitCode, 1);
        const size_t named = run.output.find("no Data folder at " + data + "\n");
        const size_t failed = run.output.find("\n   AMBREL intialization failed\n");
        ASSERT_NE(named, std::string::npos) << run.output;
        ASSERT_NE(failed, std::string::npos) << run.output;
        EXPECT_LT(named, failed);
    }
    // A folder that is there but holds nothing is not called missing.
    std::filesystem::create_directories(m_Bundle / "Data");
    const PlayerRun run = RunPlayer("--bundle " + m_Bundle.string());
    EXPECT_EQ(run.output.find("no Data folder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("   AMBREL intialization failed\n"), std::string::npos) << run.output;
}

// The console shows warnings and errors; the information lines (the GL
// driver's report, memory statistics, script logs) go to the player log in
// the persistent data folder, and --verbose prints them as well.
TEST_F(PlayerProcess, TheConsoleIsQuietAndThePlayerLogKeepsEveryLine)
{
    const std::filesystem::path content = m_Bundle / "Content";
    const std::string build = std::string(VELTO_DATABUILD_PATH) + " --sample " + content.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    const std::filesystem::path documents = m_Bundle / "documents" / "nested";
    // An out-of-range screen width is a warning: it stays on the console.
    const std::string arguments =
        "--data " + content.string() + " --frames 3 -documentsPath " + documents.string() + " -screenWidth 99999";
    const char* kInformation[] = {"Renderer: ", "GL_EXT_", "Initialize engine version", "Requesting Native Resolution"};
    const char* kWarning = "-screenWidth 99999 is outside 1 to 16384 pixels";

    const PlayerRun quiet = RunPlayer(arguments);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    std::ifstream file(documents / "player.log");
    ASSERT_TRUE(file.good()) << "the log is made in the persistent data folder";
    const std::string log((std::istreambuf_iterator<char>(file)), {});
    for (const char* line : kInformation)
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(quiet.output.find(line), std::string::npos) << quiet.output;
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    EXPECT_NE(quiet.output.find(kWarning), std::string::npos) << quiet.output;
    EXPECT_NE(log.find(kWarning), std::string::npos) << log;

    const PlayerRun verbose = RunPlayer(arguments + " --verbose");
    ASSERT_EQ(verbose.exitCode, 0) << verbose.output;
    for (const char* line : kInformation)
        EXPECT_NE(verbose.output.find(line), std::string::npos) << line << "\n" << verbose.output;
    EXPECT_NE(verbose.output.find(kWarning), std::string::npos) << verbose.output;
}
