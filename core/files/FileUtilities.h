#pragma once
// Whole-file helpers over the virtual file system, and SimpleFile.
#include "core/files/FileSystem.h"
#include "core/memory/EngineString.h"

#include <cstdint>
#include <set>
#include <string_view>

bool DirectoryExists(std::string_view path);
bool IsFile(std::string_view path);
bool IsPathAbsolute(std::string_view path);
EngineString ResolveAbsolutePath(std::string_view path);
// Asks the path's handler as given (not made absolute first).
bool FileOrDirectoryExists(std::string_view path);
uint64_t GetFileLength(std::string_view path);
bool SetFileAttributeFlags(std::string_view path, uint32_t mask, uint32_t values);
bool IsPathLocked(std::string_view path);
// Always true; an unreadable folder gives an empty set.
bool ListDirectory(std::string_view path, std::set<EngineString>& paths);
// True only when every byte was read; on a short read `bytes` is emptied, on
// a failed open it is left as it was.
bool ReadFileToString(EngineString& bytes, std::string_view path);
bool WriteBytesToFile(const void* data, uint64_t size, std::string_view path);
bool ReadFileRange(std::string_view path, void* buffer, uint64_t offset, uint64_t size);
bool DeleteFileOrDirectory(std::string_view path);
bool DeleteIfExists(std::string_view path, bool recursive);
bool CreateDirectoryIfMissing(std::string_view path);
bool CreateFileIfMissing(std::string_view path);
// Prints "CreateDirectory '<path>' failed: ..." to the console on failure.
bool CreateDirectoryReporting(std::string_view path);
// Makes the folder and every missing parent.
bool MakeDirectoryTree(std::string_view path);
// Replaces a file at the target (kept as "<target>.bak" until the move has
// succeeded); refuses an existing folder at the target unless only the case
// of the name changes.
bool MoveFileOrDirectory(std::string_view from, std::string_view to);
EngineString GetDataFolder();
// The application's documents folder, made when missing; empty when there
// is none or it cannot be made.
EngineString GetPersistentDataPath();
void SetCurrentDirectoryPath(std::string_view path);
void ResetCurrentDirectory();

// A byte range of a resource file: bulk data (encoded audio, streamed image
// data) stored beside an asset instead of inside it. An empty path means no
// data. Stored as "StreamedResource": the path, aligned to 4, then offset and
// size as UInt64.
struct StreamedResource
{
    EngineString m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // 1: hidden in the inspector (the string's own array node carries it too).
        transfer.Transfer(m_Source, "m_Source", 1);
        transfer.Transfer(m_Offset, "m_Offset", 1);
        transfer.Transfer(m_Size, "m_Size", 1);
    }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};

enum SimpleFileFlags : uint32_t
{
    kSimpleFileRetryOpen = 2, // up to 5 attempts, 0.2 s apart
};

// A heap-held open file with its own position; one thread at a time.
class SimpleFile
{
public:
    SimpleFile();
    ~SimpleFile();
    SimpleFile(const SimpleFile&) = delete;
    SimpleFile& operator=(const SimpleFile&) = delete;

    bool Open(std::string_view path, FileOpenMode mode, uint32_t flags);
    // Logs "Closing file <path>" when the close fails.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    uint64_t Read(void* buffer, uint64_t size);
    uint64_t ReadAt(uint64_t offset, void* buffer, uint64_t size);
    // True only when every byte was written.
    bool Write(const void* data, uint64_t size);
    bool WriteAt(uint64_t offset, const void* data, uint64_t size);
    uint64_t GetPosition() const { return m_Position; }
    const char* GetPath() const { return m_Entry ? m_Entry->GetPath() : ""; }

private:
    FilePathEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
