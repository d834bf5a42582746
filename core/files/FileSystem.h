#pragma once
// The virtual file system: a path is bound to the handler that claims it and
// every later operation goes through that handler.
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"

#include <cstdint>
#include <string_view>

enum FileError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorDifferentFileSystem = 10,
    kFileErrorOther = 14,
};

enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,     // create or truncate
    kFileOpenReadWrite = 2, // open existing, else create
    kFileOpenAppend = 3,    // positioned at the end
};

enum FileSeekOrigin : int32_t
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3, // end + offset, in every handler
};

enum FileAttributeFlags : uint32_t
{
    kFileAttributeTemporary = 1,          // kept out of device backups
    kFileAttributeHidden = 2,             // no effect on this platform
    kFileAttributeExcludedFromBackup = 8, // kept out of device backups
};

// 0 keeps everything.
enum EnumerateFilter : uint32_t
{
    kEnumerateAll = 0,
    kEnumerateDropHiddenFiles = 0x02,
    kEnumerateDropHiddenDirectories = 0x04,
    kEnumerateDropVisibleFiles = 0x08,
    kEnumerateDropVisibleDirectories = 0x10,
    kEnumerateDropDotNames = 0x20,
};

enum CopyOptions : uint32_t
{
    kCopyReplaceTarget = 0x1,
    kCopySkipExisting = 0x4,
};

enum MoveOptions : uint32_t
{
    kMoveReplaceTarget = 2, // in the low two bits
};

enum : int32_t
{
    kFilePathBufferSize = 1040,
    kMaxFilePathLength = kFilePathBufferSize - 1,
};

// Seconds split as stored: bits 32..47 in `high`, bits 0..31 in `low`.
// The zero value marks a missing time.
struct DateTime
{
    uint16_t high = 0;
    uint16_t fraction = 0;
    uint32_t low = 0;

    static DateTime FromPosixSeconds(int64_t seconds);
    uint64_t GetSeconds() const { return (static_cast<uint64_t>(high) << 32) | low; }
    bool IsZero() const { return high == 0 && fraction == 0 && low == 0; }
};
static_assert(sizeof(DateTime) == 8, "DateTime is stored in 8 bytes");

struct FileEntryInfo
{
    char path[kFilePathBufferSize];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden; // the name begins with "."
};

class FilePathEntry;

// File operations on an open entry. Every operation a handler does not
// implement answers false, 0 or empty.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler();

    virtual bool Open(FilePathEntry& entry, FileOpenMode mode, uint32_t flags);
    virtual bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t size, const void* data,
                         uint64_t* bytesWritten);
    virtual bool Write(FilePathEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten);
    virtual bool Close(FilePathEntry& entry);
    virtual bool Seek(FilePathEntry& entry, int64_t offset, int32_t origin);
    virtual uint64_t Tell(FilePathEntry& entry);
    virtual bool SetLength(FilePathEntry& entry, uint64_t size);
    virtual uint64_t Size(FilePathEntry& entry);
};

// Path and directory operations of one file system.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool HandlesPath(const char* path);
    virtual EngineString ToAbsolutePath(const char* path);
    virtual bool IsAbsolutePath(const char* path);
    // Binds both handler pointers of the entry (to itself, or to the handler
    // of a redirect target).
    virtual bool Attach(FilePathEntry& entry);
    virtual void Release(FilePathEntry& entry);
    virtual const char* GetName();
    virtual bool GetParentFolder(const char* path, EngineString& parent);
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(const char* path);
    virtual bool IsSymLink(const char* path);
    virtual DateTime GetLastModified(const char* path);
    virtual bool IsFileLocked(const char* path);
    virtual bool SetFileAttributes(const char* path, uint32_t mask, uint32_t values);
    virtual bool CreateEmptyFile(const char* path);
    virtual bool CreateDirectory(const char* path);
    virtual bool Delete(const char* path, bool recursive);
    virtual bool DeleteRecursively(FilePathEntry& entry);
    virtual bool ResolveSymLink(const char* path, FilePathEntry& target);
    virtual bool Copy(const char* from, const char* to);
    virtual bool Move(FilePathEntry& from, FilePathEntry& to);
    virtual bool ExistsForMode(FilePathEntry& entry, int32_t mode);
    // `context` is passed down unchanged.
    virtual bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, void* context,
                           uint32_t filter);
    virtual bool Exists(const char* path);
};

// A path bound to its handlers. Paths longer than kMaxFilePathLength are
// refused (the entry stays unbound), never cut: two cut paths would name one
// file.
class FilePathEntry
{
public:
    FilePathEntry();
    explicit FilePathEntry(const char* path);
    explicit FilePathEntry(std::string_view path);
    ~FilePathEntry();
    FilePathEntry(const FilePathEntry&) = delete;
    FilePathEntry& operator=(const FilePathEntry&) = delete;

    // False when the path was refused (too long) or no handler took it.
    bool SetPath(const char* path);
    bool SetPath(std::string_view path);
    // Binds to the given handler instead of looking one up: the children of a
    // listing stay in their parent's file system whatever their names hold.
    bool SetPathInHandler(const char* path, FileSystemHandler* handler);
    void CopyFrom(const FilePathEntry& other);

    const char* GetPath() const { return m_Path; }
    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessor)
    {
        m_Handler = handler;
        m_AccessorHandler = accessor;
    }
    // Rewrites the stored path (a redirect); false, and nothing changes, when
    // it does not fit.
    bool ReplacePath(std::string_view path);
    void* GetOpenFile() const { return m_OpenFile; }
    void SetOpenFile(void* file) { m_OpenFile = file; }
    FileError GetLastError() const { return m_LastError; }
    void SetLastError(FileError error) { m_LastError = error; }

    bool Delete(bool recursive);
    const char* GetFileName() const;

    uint64_t Size();
    bool IsDirectory() const;
    bool CreateEmptyFile() const;
    bool CreateDirectory() const;
    bool SetFileAttributes(uint32_t mask, uint32_t values) const;
    bool Exists() const;
    bool IsFileLocked() const;
    bool IsExistingDirectory() const;

private:
    void Unbind();

    char m_Path[kFilePathBufferSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_OpenFile;
    FileError m_LastError;
};

// An open file. The accessor counts as open once Open was called, even when
// that failed, so Close is always safe.
class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FilePathEntry& entry, FileOpenMode mode, uint32_t flags);
    bool OpenPath(const char* path, FileOpenMode mode, uint32_t flags);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, int32_t origin);
    uint64_t Size();
    bool Close();

    bool IsOpen() const { return m_IsOpen; }
    FilePathEntry& GetEntry() { return m_Entry; }

private:
    bool OpenBound(FileOpenMode mode, uint32_t flags);

    FilePathEntry m_Entry;
    bool m_IsOpen;
};

class LocalFileSystemHandler;
class MemoryFileSystem;

// The registry of file systems. The mount list has no lock: mount and
// unmount on the main thread only, never while other threads look paths up.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    void Mount(FileSystemHandler* handler);
    void Unmount(FileSystemHandler* handler);
    MemoryFileSystem* MountMemoryFileSystem();
    MemoryFileSystem* GetMemoryFileSystem() const { return m_Memory; }
    bool IsMounted(const FileSystemHandler* handler) const;

    // The last mounted handler that claims the path, else the local handler.
    FileSystemHandler* FindHandler(const char* path) const;
    bool IsAbsolutePath(const char* path) const;
    EngineString ToAbsolutePath(const char* path) const;
    bool MakeDirectoryPath(const char* path);
    bool DeletePath(const char* path, bool recursive);
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, uint32_t filter);

    LocalFileSystemHandler* GetLocalHandler() const { return m_Local; }
    EngineString GetCurrentDirectory() const;
    // Returns the previous directory; a path too long to store is refused and
    // the directory stays.
    EngineString SetCurrentDirectory(const char* path);

private:
    LocalFileSystemHandler* m_Local;
    MemoryFileSystem* m_Memory;
    dynamic_array<FileSystemHandler*> m_Mounted;
};

// Engine start-up and shutdown. GetFileSystem builds the file system on first
// use when start-up has not.
void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();

bool CopyFileOrDirectory(FilePathEntry& from, FilePathEntry& to, uint32_t options);
bool MoveWithBackup(FilePathEntry& from, FilePathEntry& to, uint32_t options);
bool CopyThenDeleteSource(FilePathEntry& from, FilePathEntry& to, uint32_t options);
