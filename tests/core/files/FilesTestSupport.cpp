/*
 * Gives each test a private folder tree and a new file system, and captures printed output. Setup
 * points the environment and shell paths into the tree before creating the file system; teardown
 * destroys it before removing the files.
 */
#include "tests/core/files/FilesTestSupport.h"

#include "core/files/FileSystem.h"
#include "Runtime/ios/PlatformPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

void FilesTest::SetUp()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/velto-files-XXXXXX";
    // mkdtemp writes the final name into the string's own buffer, which then becomes the root.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Root = pattern;
    for (const char* folder : {"home", "bundle", "caches", "documents", "xdg-cache", "xdg-data"})
        mkdir(Path(folder).c_str(), 0755);
    setenv("HOME", Path("home").c_str(), 1);
    setenv("XDG_CACHE_HOME", Path("xdg-cache").c_str(), 1);
    setenv("XDG_DATA_HOME", Path("xdg-data").c_str(), 1);
    SetShellBundlePath(Path("bundle").c_str());
    SetShellCachesPath(Path("caches").c_str());
    SetShellDocumentsPath(Path("documents").c_str());
    CreateFileSystem();
}

void FilesTest::TearDown()
{
    DestroyFileSystem();
    std::error_code ec;
    // The error code form reports failure without throwing.
    std::filesystem::remove_all(m_Root, ec);
}

void FilesTest::WriteFile(std::string_view path, std::string_view bytes)
{
    std::ofstream out(std::string(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

EngineString FilesTest::ReadFile(std::string_view path)
{
    std::ifstream in(std::string(path), std::ios::binary);
    return EngineString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FilesTest::Exists(std::string_view path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link still exists.
    return lstat(std::string(path).c_str(), &st) == 0;
}

OutputCapture::OutputCapture() : m_Taken(false)
{
    // Flushed first so that earlier buffered text stays out of the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
}

OutputCapture::~OutputCapture()
{
    Take();
}

EngineString OutputCapture::Take()
{
    // The destructor calls Take again, and a capture can be fetched only once.
    if (m_Taken)
        return EngineString();
    m_Taken = true;
    std::fflush(stdout);
    return EngineString(testing::internal::GetCapturedStdout());
}
