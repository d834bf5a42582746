#pragma once
// The asset-bundle disk cache: one folder per cached item under the
// Library folder's "VeltoCache", each with an "__info" file, an index built
// on the "ReadCacheIndex" thread, least-recently-used eviction and a
// scratch area for downloads in progress.
#include "core/base/Mutex.h"
#include "core/base/Service.h"
#include "core/files/FileUtilities.h"
#include "core/memory/EngineString.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

struct CacheEntryRecord
{
    EngineString path;
    int64_t size = 0;
    int32_t version = 0;
    int64_t time = 0;
};

class Cache
{
public:
    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    EngineString GetPath(std::string_view relative, bool create) const;
    // SHA-1 (40 hexadecimal digits) of the URL without credentials, the
    // application string when asked for, and the hash when not zero.
    EngineString GetEntryName(std::string_view url, uint64_t hashLow, uint64_t hashHigh) const;

    static bool ReadEntryInfo(std::string_view entryPath, int64_t* time, std::vector<EngineString>* files);
    // Bytes written; 0 on failure.
    static uint64_t WriteEntryInfo(std::string_view entryPath, const std::vector<EngineString>& files, int64_t time);
    static uint64_t WriteEntryInfoNow(std::string_view entryPath, const std::vector<EngineString>& files);
    static bool ReadCacheInfo(std::string_view cachePath, int64_t* expiration, int64_t* oldest);
    void WriteCacheInfo(bool renew);

    void Open(std::string_view folder, bool readIndex);
    void AddEntry(std::string_view entryPath, int64_t size);
    bool FreeSpace(uint64_t bytes);
    void TouchEntry(std::string_view entryPath, int64_t time);
    void AddInUse(std::string_view entryPath);
    void ReleaseInUse(std::string_view entryPath);
    bool IsInUse(std::string_view entryPath);

    int64_t GetBytesUsed();
    int64_t GetMaximumBytes() const { return m_MaximumBytes.load(); }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes.store(bytes); }
    void SetPerApplication(bool flag) { m_PerApplication = flag; }
    int64_t GetExpirationTime() const { return m_ExpirationTime.load(); }
    bool IsIndexDone() const { return m_IndexDone.load(); }
    void WaitForIndex();
    std::vector<CacheEntryRecord> GetEntries();
    const EngineString& GetFolder() const { return m_Folder; }

private:
    static void* ReadIndex(void* self);
    void InsertRecord(CacheEntryRecord record);

    bool m_PerApplication = true;
    EngineString m_Folder;
    std::atomic<int64_t> m_ExpirationTime{2147483647};
    int64_t m_BytesUsed = 0;
    std::atomic<int64_t> m_MaximumBytes{INT64_MAX};
    int32_t m_ExpirationDelay = 12960000; // 150 days
    Thread m_IndexThread;
    Mutex m_Mutex;
    std::atomic<bool> m_IndexDone{true};
    std::multimap<int64_t, CacheEntryRecord> m_Entries;
    std::set<EngineString> m_InUse;
};

// An entry held by a bundle loaded from the cache: its files, its folder and
// its open "__lock" file. Destroying it closes and deletes the lock.
class CacheEntryLock
{
public:
    CacheEntryLock(std::string_view entryPath, std::vector<EngineString> files);
    ~CacheEntryLock();
    const EngineString& GetPath() const { return m_Path; }
    const std::vector<EngineString>& GetFiles() const { return m_Files; }

private:
    std::vector<EngineString> m_Files;
    EngineString m_Path;
    SimpleFile m_Lock;
};

class CachingManager
{
public:
    Cache& GetCurrentCache() { return *m_Current; }
    void SetCurrentCache(std::string_view folder, int64_t maximumBytes, bool perApplication);

private:
    std::unique_ptr<Cache> m_Current;
};

// Made (and the stale work folders cleaned) on the first call, from any thread.
CachingManager& GetCachingManager();
// Tests: destroys the manager so that the next use starts afresh.
void DestroyCachingManager();

// The Library folder the cache lives in, Service<const CacheLibraryPath>:
// the platform layer fills it; without it the cache paths are relative.
struct CacheLibraryPath
{
    const char* (*path)();
};
EngineString GetCacheRootPath();
EngineString GetCachePath(std::string_view relative, bool create);
EngineString GetCacheTempPath();
void CleanCacheTemp();
bool MoveIntoCache(std::string_view from, std::string_view to);
uint64_t GetDirectorySize(std::string_view path);
// Seconds since 1970; tests may set the clock.
int64_t GetCacheTime();
void SetCacheClockForTests(int64_t (*clock)());
EngineString Sha1Hex(const void* data, size_t length);

// Fills the procedural output cache's slot (SubstanceCacheStore.h) with this cache.
void RegisterSubstanceCacheStore();
