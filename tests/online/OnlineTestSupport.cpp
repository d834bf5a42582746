#include "tests/online/OnlineTestSupport.h"

#include "core/files/FileUtilities.h"
#include "Runtime/online/CachingManager.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace webtest
{
namespace
{
std::string gLibrary;
const char* LibraryPath()
{
    return gLibrary.c_str();
}
} // namespace

void EnsureOnlineEngine()
{
    objects_test::EnsureObjectModel();
    GetFileSystem().MountMemoryFileSystem();
}

ScratchCache::ScratchCache()
{
    EnsureOnlineEngine();
    char pattern[] = "/tmp/velto-cache-XXXXXX";
    m_Library = mkdtemp(pattern);
    gLibrary = m_Library;
    DestroyCachingManager();
    static const CacheLibraryPath kScratchLibrary{&LibraryPath};
    Service<const CacheLibraryPath>::Set(&kScratchLibrary);
}

ScratchCache::~ScratchCache()
{
    DestroyCachingManager();
    Service<const CacheLibraryPath>::Set(nullptr);
    SetCacheClockForTests(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_Library, ignored);
}

std::string ReadWholeFile(const std::string& path)
{
    EngineString bytes;
    if (!ReadFileToString(bytes, path))
        return "<missing>";
    return std::string(bytes.data(), bytes.size());
}
} // namespace webtest
