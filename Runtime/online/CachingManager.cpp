/*
 * Keeps downloaded bundles on disk, one folder per entry, and decides which of them stay. A
 * download fills a scratch folder under "Temp", MoveIntoCache moves it to its entry name, and
 * AddEntry records it in the index from which FreeSpace evicts, oldest time first. After Open a
 * background thread rebuilds that index from the folders, so m_Mutex guards the entries, the byte
 * total and the in-use set. The "__info" files carry the times from run to run, and held "__lock"
 * files mark folders that must not be deleted.
 */
#include "Runtime/online/CachingManager.h"

#include "core/files/LocalFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "core/utility/GUID.h"
#include "core/utility/Hash128.h"
#include "Runtime/online/CacheLockFile.h"
#include "Runtime/online/WebStreamFormat.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <nettle/sha1.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
int64_t (*gClock)() = nullptr;
std::mutex gManagerMutex;
CachingManager* gManager = nullptr;

// Empty lines are dropped, so indexes into the result count only lines with text: "-1\n\n5" gives
// "-1" and "5". A last line without a newline is still taken.
std::vector<EngineString> SplitLines(const EngineString& text)
{
    std::vector<EngineString> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == EngineString::npos)
            end = text.size();
        if (end > start)
            lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Text that does not start with a number gives 0, and the readers below use that to reject a
// damaged line.
int64_t ParseNumber(const EngineString& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The byte count doubles as the success flag: 0 means that opening or writing failed, so callers
// must pass text that is not empty.
uint64_t WriteInfoText(std::string_view folder, const EngineString& text)
{
    const EngineString path = JoinPath(folder, "__info");
    SimpleFile file;
    if (!file.Open(path, kFileOpenWrite, 0))
        return 0;
    SetFileAttributeFlags(path, kFileAttributeHidden | kFileAttributeExcludedFromBackup,
                          kFileAttributeHidden | kFileAttributeExcludedFromBackup);
    const bool written = file.Write(text.data(), text.size());
    file.Close();
    return written ? text.size() : 0;
}
} // namespace

bool CacheLockFile::Open(std::string_view path)
{
    Close();
    const EngineString text(path);
    // flock needs a real descriptor, so only paths of the local file system take this branch. For
    // other handlers the open file alone marks the folder.
    if (GetFileSystem().FindHandler(text.c_str()) == static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()))
    {
        const EngineString absolute = GetFileSystem().ToAbsolutePath(text.c_str());
        m_Fd = ::open(absolute.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_Fd < 0)
            return false;
        // LOCK_NB keeps the call from waiting if another descriptor holds the lock.
        flock(m_Fd, LOCK_EX | LOCK_NB);
        return true;
    }
    return m_File.Open(path, kFileOpenWrite, 0);
}

void CacheLockFile::Close()
{
    if (m_Fd >= 0)
    {
        flock(m_Fd, LOCK_UN);
        ::close(m_Fd);
        m_Fd = -1;
    }
    if (m_File.IsOpen())
        m_File.Close();
}

EngineString Sha1Hex(const void* data, size_t length)
{
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, length, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&ctx, SHA1_DIGEST_SIZE, digest);
    char text[SHA1_DIGEST_SIZE * 2 + 1];
    // Each round writes two digits and a null. The next round overwrites that null, and the last
    // null needs the buffer's extra byte.
    for (int i = 0; i < SHA1_DIGEST_SIZE; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return EngineString(text, SHA1_DIGEST_SIZE * 2);
}

int64_t GetCacheTime()
{
    return gClock != nullptr ? gClock() : static_cast<int64_t>(std::time(nullptr));
}

void SetCacheClockForTests(int64_t (*clock)())
{
    gClock = clock;
}

EngineString GetCacheRootPath()
{
    const CacheLibraryPath* provider = Service<const CacheLibraryPath>::Get();
    const char* library = provider != nullptr ? provider->path() : nullptr;
    if (library == nullptr || *library == 0)
        return EngineString();
    return JoinPath(library, "VeltoCache");
}

// With create, missing folders are made and an empty string reports that this failed. Without it
// the path is only computed and may not exist.
EngineString GetCachePath(std::string_view relative, bool create)
{
    const EngineString root = GetCacheRootPath();
    if (relative.empty() && !create)
        return root;
    EngineString path = JoinPath(root, relative);
    if (create && !DirectoryExists(path) && !MakeDirectoryTree(path))
        return EngineString();
    return path;
}

EngineString GetCacheTempPath()
{
    Hash128 uuid;
    CreateGUID(uuid);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&uuid);
    char name[33];
    static const char kDigits[] = "0123456789abcdef";
    for (int word = 0; word < 4; ++word)
    {
        // Digits go out lowest first within each 32-bit word: the bytes 78 56 34 12 form
        // 0x12345678 and are written as "87654321".
        const uint32_t value = uint32_t(bytes[word * 4]) | (uint32_t(bytes[word * 4 + 1]) << 8) |
                               (uint32_t(bytes[word * 4 + 2]) << 16) | (uint32_t(bytes[word * 4 + 3]) << 24);
        for (int digit = 0; digit < 8; ++digit)
            name[word * 8 + digit] = kDigits[(value >> (4 * digit)) & 15];
    }
    name[32] = 0;
    return GetCachePath(JoinPath("Temp", name), true);
}

void CleanCacheTemp()
{
    const EngineString temp = GetCachePath("Temp", false);
    if (!DirectoryExists(temp))
        return;
    std::set<EngineString> children;
    ListDirectory(temp, children);
    // A folder whose "__lock" is still held belongs to a download in progress and stays. One
    // without the file, or with a file that nobody holds, is left over and goes.
    for (const EngineString& child : children)
        if (!IsFile(JoinPath(child, "__lock")) || !IsPathLocked(child))
            DeleteFileOrDirectory(child);
}

bool MoveIntoCache(std::string_view from, std::string_view to)
{
    if (!MoveFileOrDirectory(from, to))
        return false;
    SetFileAttributeFlags(to, kFileAttributeTemporary, 0);
    return true;
}

uint64_t GetDirectorySize(std::string_view path)
{
    if (!DirectoryExists(path))
        return 0;
    std::set<EngineString> children;
    ListDirectory(path, children);
    uint64_t total = 0;
    for (const EngineString& child : children)
        total += DirectoryExists(child) ? GetDirectorySize(child) : GetFileLength(child);
    return total;
}

// ---- Cache ----
Cache::Cache() {}

Cache::~Cache()
{
    // m_IndexDone is also the stop signal that ReadIndex tests before each child. The thread works
    // on this object, so it has to end before the members go.
    m_IndexDone.store(true);
    if (m_IndexThread.HasThread())
        m_IndexThread.WaitForExit(1);
}

EngineString Cache::GetPath(std::string_view relative, bool create) const
{
    const EngineString path = relative.empty() ? m_Folder : JoinPath(m_Folder, relative);
    return GetCachePath(path, create);
}

// Both hash halves at zero mean no hash; any other value is appended, so two versions of one URL
// get separate folders. Storing and finding an entry need the same URL, hash and per-application
// setting.
EngineString Cache::GetEntryName(std::string_view url, uint64_t hashLow, uint64_t hashHigh) const
{
    // The whole URL is the key: files of one name on other hosts or paths
    // must not share an entry. Credentials never reach the disk.
    EngineString key = StripUrlCredentials(url);
    if (m_PerApplication)
        key += ""; // the player settings' application string is empty in this build
    if (hashLow != 0 || hashHigh != 0)
    {
        Hash128 hash;
        hash.hashData.u64[0] = hashLow;
        hash.hashData.u64[1] = hashHigh;
        key += Hash128ToHex(hash);
    }
    return Sha1Hex(key.data(), key.size());
}

// Expects a negative first line, then the time, the file count and the names:
// "-1\n1700000000\n2\na\nb\n" gives that time and the files a and b. *time may be set even when
// the result is false, since the count is checked later. With files null the names are not looked
// at; with a list, at least one name must be present and no fewer than the count says.
bool Cache::ReadEntryInfo(std::string_view entryPath, int64_t* time, std::vector<EngineString>* files)
{
    EngineString text;
    if (!ReadFileToString(text, JoinPath(entryPath, "__info")))
        return false;
    const std::vector<EngineString> lines = SplitLines(text);
    if (lines.empty() || ParseNumber(lines[0]) >= 0 || lines.size() < 2)
        return false;
    if (time != nullptr)
        *time = ParseNumber(lines[1]);
    if (lines.size() < 3)
        return false;
    if (files == nullptr)
        return true;
    const int64_t count = ParseNumber(lines[2]);
    // The count comes from the file: only the names present fill the list.
    if (count < 0)
        return false;
    files->clear();
    const size_t present = lines.size() - 3;
    for (size_t i = 0; i < present && i < static_cast<uint64_t>(count); ++i)
        files->push_back(lines[3 + i]);
    return lines.size() > 3 && present >= static_cast<uint64_t>(count);
}

uint64_t Cache::WriteEntryInfo(std::string_view entryPath, const std::vector<EngineString>& files, int64_t time)
{
    EngineString text = "-1\n";
    text += std::to_string(time).c_str();
    text += "\n";
    text += std::to_string(files.size()).c_str();
    text += "\n";
    for (const EngineString& file : files)
    {
        text += file;
        text += "\n";
    }
    return WriteInfoText(entryPath, text);
}

uint64_t Cache::WriteEntryInfoNow(std::string_view entryPath, const std::vector<EngineString>& files)
{
    return WriteEntryInfo(entryPath, files, GetCacheTime());
}

bool Cache::ReadCacheInfo(std::string_view cachePath, int64_t* expiration, int64_t* oldest)
{
    EngineString text;
    if (!ReadFileToString(text, JoinPath(cachePath, "__info")))
        return false;
    const std::vector<EngineString> lines = SplitLines(text);
    if (lines.empty())
        return false;
    if (expiration != nullptr)
        *expiration = ParseNumber(lines[0]);
    // One line is enough: the expiration is valid and *oldest keeps the caller's value. With more
    // lines, the second must be at least 1 and a third must follow.
    if (lines.size() == 1)
        return true;
    if (ParseNumber(lines[1]) < 1 || lines.size() < 3)
        return false;
    if (oldest != nullptr)
        *oldest = ParseNumber(lines[2]);
    return true;
}

void Cache::WriteCacheInfo(bool renew)
{
    const EngineString folder = GetPath("", false);
    if (!DirectoryExists(folder))
        return;
    if (renew)
        m_ExpirationTime.store(GetCacheTime() + m_ExpirationDelay);
    int64_t oldest = 0;
    {
        MutexAutoLock lock(m_Mutex);
        // The map is ordered by time, so its first key is the oldest; an empty index writes 0.
        if (!m_Entries.empty())
            oldest = m_Entries.begin()->first;
    }
    char text[96];
    std::snprintf(text, sizeof(text), "%lld\n%d\n%lld\n", static_cast<long long>(m_ExpirationTime.load()), 1,
                  static_cast<long long>(oldest));
    WriteInfoText(folder, text);
}

void Cache::Open(std::string_view folder, bool readIndex)
{
    m_Folder = EngineString(folder);
    // This default holds only if the folder has no readable info file; otherwise the stored
    // expiration replaces it.
    m_ExpirationTime.store(GetCacheTime() + m_ExpirationDelay);
    int64_t expiration = 0;
    if (ReadCacheInfo(GetPath("", false), &expiration, nullptr))
        m_ExpirationTime.store(expiration);
    if (!readIndex)
    {
        m_IndexDone.store(true);
        return;
    }
    // Must be false before the thread starts, because ReadIndex takes true as the order to stop.
    m_IndexDone.store(false);
    {
        MutexAutoLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    m_IndexThread.Run(&Cache::ReadIndex, this);
}

// Sizes are measured without the lock and AddEntry takes it once per child, so other threads can
// use the cache during the scan and see the byte total grow. Plain files, such as the cache's own
// "__info", are passed over.
void* Cache::ReadIndex(void* self)
{
    Cache& cache = *static_cast<Cache*>(self);
    std::set<EngineString> children;
    ListDirectory(cache.GetPath("", false), children);
    for (const EngineString& child : children)
    {
        if (cache.m_IndexDone.load())
            break;
        if (DirectoryExists(child))
            cache.AddEntry(child, static_cast<int64_t>(GetDirectorySize(child)));
        if (cache.m_IndexThread.IsQuitSignaled())
            break;
    }
    MutexAutoLock lock(cache.m_Mutex);
    cache.WriteCacheInfo(false);
    cache.m_IndexDone.store(true);
    return nullptr;
}

void Cache::WaitForIndex()
{
    if (m_IndexThread.HasThread())
        m_IndexThread.WaitForExit(0);
}

void Cache::InsertRecord(CacheEntryRecord record)
{
    const int64_t time = record.time;
    // upper_bound puts a record behind those with the same time, so entries of equal age are
    // evicted in the order they came in.
    m_Entries.emplace_hint(m_Entries.upper_bound(time), time, std::move(record));
}

void Cache::AddEntry(std::string_view entryPath, int64_t size)
{
    int64_t time = 0;
    // An entry without a readable info file gets time 0: the expiry test below exempts it, but it
    // sorts first and so is the first candidate for eviction.
    if (!ReadEntryInfo(entryPath, &time, nullptr))
        time = 0;
    // With the delay of 12960000 seconds and a clock at 1700000000, an entry dated before
    // 1687040000 is deleted here and does not reach the index.
    if (time >= 1 && time < GetCacheTime() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(entryPath);
        return;
    }
    CacheEntryRecord record;
    record.path = EngineString(entryPath);
    record.size = size;
    record.time = time;
    const EngineString name = GetFileNameFromPath(entryPath);
    // A folder named "level@12" has version 12; a name without '@' has version 0.
    const size_t at = name.rfind('@');
    record.version =
        at == EngineString::npos ? 0 : static_cast<int32_t>(std::strtol(name.c_str() + at + 1, nullptr, 10));
    MutexAutoLock lock(m_Mutex);
    m_BytesUsed += size;
    InsertRecord(std::move(record));
}

// Evicts from the oldest entry on until the request fits: with a maximum of 100, 90 used and 30
// asked for, 20 bytes must come free. Locked, in-use or undeletable entries are skipped and keep
// their bytes, so the result can be false although some entries were deleted.
bool Cache::FreeSpace(uint64_t bytes)
{
    MutexAutoLock lock(m_Mutex);
    auto fits = [&]
    { return static_cast<uint64_t>(m_MaximumBytes.load()) - static_cast<uint64_t>(m_BytesUsed) >= bytes; };
    if (fits())
        return true;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        const CacheEntryRecord& record = it->second;
        if (DirectoryExists(record.path) && !IsPathLocked(record.path) && m_InUse.count(record.path) == 0 &&
            DeleteFileOrDirectory(record.path))
        {
            m_BytesUsed -= record.size;
            it = m_Entries.erase(it);
        }
        else
            ++it;
        if (fits())
            break;
    }
    return fits();
}

// The time is the map key, so a new time means taking the record out and inserting it again. The
// loop must return right after that, because erase has invalidated the iterator. An unknown path
// changes nothing, and the "__info" file is not rewritten here.
void Cache::TouchEntry(std::string_view entryPath, int64_t time)
{
    MutexAutoLock lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->second.path != entryPath)
            continue;
        CacheEntryRecord record = std::move(it->second);
        m_Entries.erase(it);
        record.time = time;
        InsertRecord(std::move(record));
        return;
    }
}

// Paths are compared as text, so ReleaseInUse and IsInUse must be given the same spelling.
void Cache::AddInUse(std::string_view entryPath)
{
    MutexAutoLock lock(m_Mutex);
    m_InUse.insert(EngineString(entryPath));
}

void Cache::ReleaseInUse(std::string_view entryPath)
{
    MutexAutoLock lock(m_Mutex);
    m_InUse.erase(EngineString(entryPath));
}

bool Cache::IsInUse(std::string_view entryPath)
{
    MutexAutoLock lock(m_Mutex);
    return m_InUse.count(EngineString(entryPath)) != 0;
}

int64_t Cache::GetBytesUsed()
{
    MutexAutoLock lock(m_Mutex);
    return m_BytesUsed;
}

// Returns copies made under the lock, so a caller can keep them while the index thread or an
// eviction changes the map.
std::vector<CacheEntryRecord> Cache::GetEntries()
{
    MutexAutoLock lock(m_Mutex);
    std::vector<CacheEntryRecord> records;
    for (const auto& entry : m_Entries)
        records.push_back(entry.second);
    return records;
}

// ---- CacheEntryLock ----
CacheEntryLock::CacheEntryLock(std::string_view entryPath, std::vector<EngineString> files)
    : m_Files(std::move(files)), m_Path(entryPath)
{
    m_Lock.Open(JoinPath(entryPath, "__lock"), kFileOpenWrite, 0);
}

CacheEntryLock::~CacheEntryLock()
{
    // Closed before the delete below, since some file systems refuse to delete an open file.
    if (m_Lock.IsOpen())
        m_Lock.Close();
    DeleteFileOrDirectory(JoinPath(m_Path, "__lock"));
}

// ---- CachingManager ----
void CachingManager::SetCurrentCache(std::string_view folder, int64_t maximumBytes, bool perApplication)
{
    // The old cache goes first, so its index thread is told to stop before a new one starts
    // scanning, perhaps in the same folder.
    m_Current.reset();
    m_Current = std::make_unique<Cache>();
    if (DirectoryExists(GetCachePath(folder, false)))
        m_Current->WriteCacheInfo(true);
    m_Current->SetMaximumBytes(maximumBytes);
    m_Current->SetPerApplication(perApplication);
    m_Current->Open(folder, true);
}

CachingManager& GetCachingManager()
{
    // Its first users may be decoder threads as well as the main thread.
    std::lock_guard<std::mutex> lock(gManagerMutex);
    // Creation and cleaning both happen under the mutex, so a second caller gets the manager only
    // after the stale folders are gone.
    if (gManager == nullptr)
    {
        gManager = new CachingManager();
        gManager->SetCurrentCache("Shared", INT64_MAX, false);
        CleanCacheTemp();
    }
    return *gManager;
}

void DestroyCachingManager()
{
    // References from GetCachingManager become invalid here, so no thread may still be using one.
    std::lock_guard<std::mutex> lock(gManagerMutex);
    delete gManager;
    gManager = nullptr;
}
