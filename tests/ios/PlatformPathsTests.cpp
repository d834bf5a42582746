/*
 * Checks where the platform layer finds its folders and bundle facts, and in what order the
 * sources win: environment variables, command line, then setters. Each fixture test gets a fresh
 * temporary folder, with HOME pointing below it. Because answers are kept for the whole process,
 * the folder checks run in child processes that report success by exit code 0. The bundle tests
 * use Reset instead and restore the shared main bundle when they are done. Network flags and the
 * idle timer are checked without the fixture.
 */
#include "Platform/uikit/UIKit.h"
#include "core/log/CommandLine.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerEntryPoints.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
class PlatformPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/velto-ios-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // Child processes inherit this value, so a lookup that falls back to HOME stays inside the
        // temporary folder.
        setenv("HOME", (m_Root + "/home").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal cannot break the
        // teardown.
        std::filesystem::remove_all(m_Root, ec);
    }
    std::string m_Root;
};

// False for a missing path as well as for a plain file, so it also proves that a folder was
// created.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

// Folders are looked up once per process, so each check of the defaults
// runs in a child of its own.
TEST_F(PlatformPathsTest, DefaultsComeFromTheXdgFolders)
{
    const std::string root = m_Root;
    // Changes to the environment and the kept folders die with the child. std::_Exit skips
    // destructors and TearDown, so the child leaves the temporary folder to the parent.
    EXPECT_EXIT(
        {
            setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
            unsetenv("XDG_DATA_HOME");
            const bool ok = std::string(ShellGetCachesPath()) == root + "/cache/velto3d" &&
                            IsDirectory(root + "/cache/velto3d") &&
                            GetDocumentsPath() == root + "/home/.local/share/velto3d" &&
                            std::filesystem::path(ShellGetBundlePath()) ==
                                std::filesystem::canonical("/proc/self/exe").parent_path();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The same two lookups with the variables swapped: now the cache folder falls back to HOME and
    // the data folder comes from its variable.
    EXPECT_EXIT(
        {
            unsetenv("XDG_CACHE_HOME");
            setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
            const bool ok = std::string(ShellGetCachesPath()) == root + "/home/.cache/velto3d" &&
                            GetDocumentsPath() == root + "/data/velto3d";
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // With neither variable there is nothing to build a path from, and the answer is empty instead
    // of a relative path.
    EXPECT_EXIT(
        {
            unsetenv("XDG_DATA_HOME");
            unsetenv("HOME");
            std::_Exit(GetDocumentsPath().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
// Runs in a child and folds all its checks into one result. The bundle and cache paths come from
// the command line, the documents path from the environment, and the setters then replace two of
// them.
bool CommandLineThenSetters(const std::string& root)
{
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    // Option names match in any case, as "-CACHESPATH" shows. "-documentsPath" is followed by
    // another option, and "-batchmode" must not be taken as its value.
    static const char* argv[] = {"velto", "-bundlePath", "/b", "-CACHESPATH", "/c", "-documentsPath", "-batchmode"};
    ParseCommandLine(7, argv);
    bool ok = std::string_view(ShellGetBundlePath()) == "/b" && std::string_view(ShellGetCachesPath()) == "/c" &&
              GetDocumentsPath() == root + "/data/velto3d"; // "-documentsPath" had no value
    // A setter also wins over a path that has already been read.
    SetShellBundlePath("/other");
    SetShellDocumentsPath("/d");
    return ok && std::string_view(ShellGetBundlePath()) == "/other" && GetDocumentsPath() == "/d";
}
} // namespace

TEST_F(PlatformPathsTest, CommandLineAndSettersWin)
{
    const std::string root = m_Root;
    EXPECT_EXIT(std::_Exit(CommandLineThenSetters(root) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlatformPathsTest, BackupExclusion)
{
    const std::string path = m_Root + "/file";
    std::ofstream(path) << "x";
    // A file that does not exist gives 0; success is a value above 0.
    EXPECT_EQ(SetFileExcludedFromBackup((m_Root + "/missing").c_str(), 1), 0);
    ASSERT_GT(SetFileExcludedFromBackup(path.c_str(), 1), 0);
    char value[4];
    const ssize_t n = getxattr(path.c_str(), kExcludedFromBackupAttribute, value, sizeof(value));
    // Some file systems hold no user attributes. The value of errno belongs to the getxattr call
    // just above, so nothing may come between the two.
    if (n < 0 && errno == ENOTSUP)
        GTEST_SKIP() << "no user attributes here";
    // The attribute's value is a single byte.
    EXPECT_EQ(n, 1);
    EXPECT_GT(SetFileExcludedFromBackup(path.c_str(), 0), 0);
    // Clearing removes the attribute itself, so reading it fails; it is not set to a zero value.
    EXPECT_LT(getxattr(path.c_str(), kExcludedFromBackupAttribute, value, sizeof(value)), 0);
    EXPECT_GT(SetFileExcludedFromBackup(path.c_str(), 0), 0); // clearing twice is fine
}

namespace
{
bool LibraryAndBundle(const std::string& root)
{
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    static const char* argv[] = {"velto", "--bundle", "/game/bundle"};
    ParseCommandLine(3, argv);
    // Reads the library path while the variable is set. The "--bundle" spelling gives the bundle
    // path as "-bundlePath" does.
    bool ok = std::string(ShellGetLibraryPath()) == root + "/state/velto3d" &&
              std::string(ShellGetBundlePath()) == "/game/bundle";
    unsetenv("XDG_STATE_HOME");
    SetShellLibraryPath("/lib");
    ok = ok && std::string(ShellGetLibraryPath()) == "/lib";
    // Drops the path set by hand and the folder looked up earlier. The variable is gone by now, so
    // the next lookup falls back to HOME.
    ResetShellPaths();
    return ok && std::string(ShellGetLibraryPath()) == root + "/home/.local/state/velto3d" &&
           std::string(ShellGetDocumentsPath()) == GetDocumentsPath().c_str();
}
} // namespace

TEST_F(PlatformPathsTest, LibraryFolderAndBundleOption)
{
    const std::string root = m_Root;
    EXPECT_EXIT(std::_Exit(LibraryAndBundle(root) ? 0 : 1), ::testing::ExitedWithCode(0), "");
    const char* const* fonts = ShellGetFallbackFontNames();
    int n = 0;
    // The list has no count and ends with a null pointer.
    while (fonts[n] != nullptr)
        ++n;
    EXPECT_EQ(n, 9);
    EXPECT_STREQ(fonts[8], ".LastResort");
}

TEST(PlatformInfo, InternetReachabilityFromNetworkFlags)
{
    const uint32_t reachable = kReachabilityFlagReachable;
    const uint32_t required = kReachabilityFlagConnectionRequired;
    const uint32_t cellular = kReachabilityFlagCellular;
    // Connection required blocks a reachable network unless the cellular flag is set too:
    // reachable with required is not reachable, and adding cellular makes it the carrier network.
    // Unreadable flags count as not reachable whatever they hold.
    const struct
    {
        bool readable;
        uint32_t flags;
        int expected;
    } cases[] = {
        {false, reachable, kNotReachable},
        {true, 0, kNotReachable},
        {true, cellular, kNotReachable}, // not reachable at all
        {true, reachable, kReachableViaLocalAreaNetwork},
        {true, reachable | required, kNotReachable},
        {true, reachable | cellular, kReachableViaCarrierDataNetwork},
        {true, reachable | required | cellular, kReachableViaCarrierDataNetwork},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(c.readable, c.flags), c.expected) << c.readable << " " << c.flags;
    // The real answer depends on the machine, so any of the three values passes.
    const int here = GetInternetReachability();
    EXPECT_TRUE(here == kNotReachable || here == kReachableViaCarrierDataNetwork ||
                here == kReachableViaLocalAreaNetwork);
}

TEST_F(PlatformPathsTest, ApplicationInformationComesFromTheBundleOnce)
{
    uikit::Bundle& bundle = uikit::Bundle::Main();
    // The main bundle is shared by the whole process, so its path is kept here and put back at the
    // end.
    const std::string previous = bundle.GetBundlePath();
    std::filesystem::create_directories(m_Root + "/bundle");
    std::ofstream(m_Root + "/bundle/Info.txt") << "CFBundleIdentifier = com.example.velto\n"
                                                  "CFBundleShortVersionString = 1.2\n"
                                                  "UILaunchStoryboardName = LaunchScreen-iPhone\n";
    bundle.SetBundlePath(m_Root + "/bundle");
    // Answers kept from an earlier test would hide the new Info.txt.
    ApplicationInfo::Reset();
    EXPECT_STREQ(ApplicationInfo::GetBundleIdentifier().c_str(), "com.example.velto");
    EXPECT_STREQ(ApplicationInfo::GetVersion().c_str(), "1.2");
    EXPECT_EQ(ApplicationInfo::GetInstallMode(), 0); // no provisioning profile here
    ASSERT_NE(ShellGetLaunchStoryboardName(), nullptr);
    EXPECT_STREQ(ShellGetLaunchStoryboardName(), "LaunchScreen-iPhone");
    EXPECT_EQ(GetLaunchStoryboardName(), ShellGetLaunchStoryboardName()); // the engine's entry point

    // The build number wins over the short version; answers are kept.
    bundle.SetInfoString("CFBundleVersion", "345");
    // Both keys change with no Reset, so the version read next is still 1.2; only after the Reset
    // does it become 345.
    bundle.SetInfoString("CFBundleIdentifier", "other");
    EXPECT_STREQ(ApplicationInfo::GetVersion().c_str(), "1.2");
    EXPECT_STREQ(ShellGetLaunchStoryboardName(), "LaunchScreen-iPhone");
    ApplicationInfo::Reset();
    EXPECT_STREQ(ApplicationInfo::GetVersion().c_str(), "345");
    EXPECT_STREQ(ApplicationInfo::GetBundleIdentifier().c_str(), "other");

    // A bundle without the keys: empty answers, asked again next time.
    bundle.SetBundlePath(m_Root + "/nowhere");
    ApplicationInfo::Reset();
    EXPECT_TRUE(ApplicationInfo::GetBundleIdentifier().empty());
    EXPECT_TRUE(ApplicationInfo::GetVersion().empty());
    // The empty answer was not kept, so the new value shows without another Reset.
    bundle.SetInfoString("CFBundleIdentifier", "late");
    EXPECT_STREQ(ApplicationInfo::GetBundleIdentifier().c_str(), "late");
    bundle.SetBundlePath(previous);
    ApplicationInfo::Reset();
}

TEST(PlatformInfo, IdleTimer)
{
    ShellSetIdleTimerEnabled(false);
    EXPECT_FALSE(ShellIsIdleTimerEnabled());
    // UIKit's flag has the opposite sense: enabling the timer clears it.
    EXPECT_TRUE(uikit::UIApplication::SharedApplication().IsIdleTimerDisabled());
    ShellSetIdleTimerEnabled(true);
    EXPECT_TRUE(ShellIsIdleTimerEnabled());
}
