#pragma once
// The device's own file system, the fallback handler of every path.
#include "core/files/FileSystem.h"
#include "core/memory/EngineString.h"

// The platform's folders the local file system is rooted in. The engine's
// platform layer provides Service<const FileSystemRoots> at start-up, before
// other threads read them; each is asked when needed, and one not provided
// reads as empty.
struct FileSystemRoots
{
    const char* (*bundlePath)() = nullptr;
    // The data folder when it is not the bundle's "Data" (the player's
    // --data); empty or not provided: the bundle's.
    const char* (*dataPath)() = nullptr;
    const char* (*cachesPath)() = nullptr;
    // Empty when there is none.
    EngineString (*documentsPath)() = nullptr;
    // Keeps a file out of backups (flag 1) or lets it in (0); greater than 0
    // on success.
    int (*excludeFromBackup)(const char* path, int flag) = nullptr;
};
// The provided roots, or none (every entry null).
const FileSystemRoots& CurrentFileSystemRoots();

// Adds the special folders.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual EngineString GetApplicationPath();
    virtual EngineString GetApplicationContentsPath();
    virtual EngineString GetManagedPath();
    virtual EngineString GetDataPath();
    virtual EngineString GetCachesPath();
    virtual EngineString GetUserDataPath();
    // "$HOME/.config/velto3d", made (0700) when missing; empty without HOME.
    virtual EngineString GetUserConfigPath();
    virtual EngineString GetLastErrorText();
};

// C library streams and POSIX calls. An open entry's open file is its FILE*.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;

    bool Open(FilePathEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t size, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FilePathEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FilePathEntry& entry) override;
    bool Seek(FilePathEntry& entry, int64_t offset, int32_t origin) override;
    uint64_t Tell(FilePathEntry& entry) override;
    bool SetLength(FilePathEntry& entry, uint64_t size) override;
    uint64_t Size(FilePathEntry& entry) override;

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    bool Attach(FilePathEntry& entry) override;
    void Release(FilePathEntry& entry) override;
    const char* GetName() override;
    bool GetParentFolder(const char* path, EngineString& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(const char* path) override;
    bool IsSymLink(const char* path) override;
    DateTime GetLastModified(const char* path) override;
    bool IsFileLocked(const char* path) override;
    bool SetFileAttributes(const char* path, uint32_t mask, uint32_t values) override;
    bool CreateEmptyFile(const char* path) override;
    bool CreateDirectory(const char* path) override;
    bool Delete(const char* path, bool recursive) override;
    bool DeleteRecursively(FilePathEntry& entry) override;
    bool ResolveSymLink(const char* path, FilePathEntry& target) override;
    bool Copy(const char* from, const char* to) override;
    bool Move(FilePathEntry& from, FilePathEntry& to) override;
    bool ExistsForMode(FilePathEntry& entry, int32_t mode) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, void* context,
                   uint32_t filter) override;
    bool Exists(const char* path) override;

    EngineString GetApplicationPath() override;
    EngineString GetApplicationContentsPath() override;
    EngineString GetCachesPath() override;

    // The process-wide current directory (empty at start).
    static EngineString GetCurrentDirectoryPath();
    // Returns the previous value; refuses (keeps the old one) a path too long.
    static EngineString SetCurrentDirectoryPath(const char* path);
    // The process-wide application path another platform layer may set.
    static void SetApplicationPath(const char* path);

private:
    const EngineString& GetHomeDirectory();

    EngineString m_Home;
    bool m_HomeLooked;
};

// The handler the file system builds: application and caches folders and the
// backup attribute come from the platform layer.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    EngineString GetApplicationPath() override;
    EngineString GetApplicationContentsPath() override;
    EngineString GetDataPath() override;
    EngineString GetCachesPath() override;
    bool SetFileAttributes(const char* path, uint32_t mask, uint32_t values) override;
};
