/*
 * Turns paths given as string views into one-call file operations, and wraps an open file in
 * SimpleFile. The free functions bind a FilePathEntry or go through GetFileSystem(), so the
 * handler that claims the path does the work and nothing is remembered between calls. Some make
 * the path absolute first, others hand it over as given. MakeDirectoryTree climbs to an existing
 * parent and then creates one level at a time through CreateDirectoryReporting. SimpleFile owns an
 * entry and an accessor as a pair, and reads or writes only while it holds both.
 */
#include "core/files/FileUtilities.h"

#include "core/files/LocalFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"

#include <time.h>
#include <vector>

namespace
{
void SleepSeconds(double seconds)
{
    timespec t;
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    // nanosleep writes the time left back into t, so a sleep cut short by a signal goes on for the
    // remainder instead of starting over.
    while (nanosleep(&t, &t) != 0)
    {
    }
}
} // namespace

bool DirectoryExists(std::string_view path)
{
    // The EngineString copy supplies the terminating zero that a string_view does not promise;
    // c_str() is valid until the end of the full expression.
    FilePathEntry entry(GetFileSystem().ToAbsolutePath(EngineString(path).c_str()));
    return entry.IsExistingDirectory();
}

bool IsFile(std::string_view path)
{
    FilePathEntry entry(GetFileSystem().ToAbsolutePath(EngineString(path).c_str()));
    // Whatever exists and is not a folder counts as a file.
    return entry.Exists() && !entry.IsDirectory();
}

bool IsPathAbsolute(std::string_view path)
{
    return GetFileSystem().IsAbsolutePath(EngineString(path).c_str());
}

EngineString ResolveAbsolutePath(std::string_view path)
{
    return GetFileSystem().ToAbsolutePath(EngineString(path).c_str());
}

bool FileOrDirectoryExists(std::string_view path)
{
    FilePathEntry entry(path);
    return entry.Exists();
}

// A length of 0 does not tell an empty file from a missing one, since a handler without an answer
// gives 0 too.
uint64_t GetFileLength(std::string_view path)
{
    FilePathEntry entry(path);
    return entry.Size();
}

bool SetFileAttributeFlags(std::string_view path, uint32_t mask, uint32_t values)
{
    FilePathEntry entry(path);
    return entry.SetFileAttributes(mask, values);
}

bool IsPathLocked(std::string_view path)
{
    FilePathEntry entry(path);
    return entry.IsFileLocked();
}

bool ListDirectory(std::string_view path, std::set<EngineString>& paths)
{
    dynamic_array<FileEntryInfo> records;
    GetFileSystem().Enumerate(EngineString(path).c_str(), records, false, kEnumerateAll);
    // Paths are added to what the set already holds, and the set sorts them and drops duplicates.
    // Records gathered before a listing failed are still added.
    for (const FileEntryInfo& record : records)
        paths.insert(record.path);
    return true;
}

bool ReadFileToString(EngineString& bytes, std::string_view path)
{
    FilePathEntry entry(path);
    // The size is taken once, before the open. A file that grows afterwards is read up to this
    // size, and one that shrinks ends the loop early and counts as a failure.
    const uint64_t size = entry.Size();
    FileAccessor file;
    if (!file.Open(entry, kFileOpenRead, 0))
        return false;
    bytes.resize(size);
    uint64_t total = 0;
    while (total < size)
    {
        uint64_t count = 0;
        // One read may deliver less than was asked for, so the loop continues at bytes[total]. A
        // count of 0 must end it, or a file that became shorter would keep it spinning.
        if (!file.Read(size - total, &bytes[total], &count) || count == 0)
            break;
        total += count;
    }
    file.Close();
    if (total != size)
    {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* data, uint64_t size, std::string_view path)
{
    FileAccessor file;
    // Write mode truncates at the open, so a failure after this point has already lost the old
    // content.
    if (!file.OpenPath(EngineString(path).c_str(), kFileOpenWrite, 0))
        return false;
    uint64_t written = 0;
    const bool ok = file.Write(size, data, &written) && written == size;
    // Buffered bytes reach the disk only at the close; a failed close is a
    // failed write.
    const bool closed = file.Close();
    return ok && closed;
}

bool ReadFileRange(std::string_view path, void* buffer, uint64_t offset, uint64_t size)
{
    FileAccessor file;
    if (!file.OpenPath(EngineString(path).c_str(), kFileOpenRead, 0))
        return false;
    uint64_t count = 0;
    // A range cut short by the end of the file leaves part of the buffer
    // unfilled: that is a failure, not a read.
    const bool ok = file.ReadAt(offset, size, buffer, &count) && count == size;
    file.Close();
    return ok;
}

bool DeleteFileOrDirectory(std::string_view path)
{
    // Folders go with everything in them, because the recursive flag is fixed to true.
    return GetFileSystem().DeletePath(EngineString(path).c_str(), true);
}

bool DeleteIfExists(std::string_view path, bool recursive)
{
    FilePathEntry entry(path);
    // False covers both a path that was not there and a delete that failed.
    return entry.Exists() && entry.Delete(recursive);
}

bool CreateDirectoryIfMissing(std::string_view path)
{
    FilePathEntry entry(path);
    // An existing folder is a success, but a file of the same name is a failure, as no folder can
    // be made there.
    if (entry.Exists())
        return entry.IsDirectory();
    return entry.CreateDirectory();
}

bool CreateFileIfMissing(std::string_view path)
{
    FilePathEntry entry(path);
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateEmptyFile();
}

bool CreateDirectoryReporting(std::string_view path)
{
    FileSystem& fs = GetFileSystem();
    // Made absolute first so that the console message names the full path.
    const EngineString absolute = fs.ToAbsolutePath(EngineString(path).c_str());
    FilePathEntry entry(absolute);
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateDirectory())
        return true;
    ConsoleProblemPrintf("CreateDirectory '%s' failed: %s\n", absolute.c_str(),
                         fs.GetLocalHandler()->GetLastErrorText().c_str());
    return false;
}

bool MakeDirectoryTree(std::string_view path)
{
    // The empty path ends the recursion for a path such as "/a", whose part before the slash is
    // empty.
    if (path.empty() || DirectoryExists(path))
        return true;
    const EngineString parent = GetParentDirectory(path);
    if (DirectoryExists(parent))
        return IsFile(path) ? false : CreateDirectoryReporting(path);
    const size_t slash = path.rfind('/');
    if (slash == EngineString::npos)
    {
        // A single name lies in the current folder; answering true without
        // making it would report a folder that is not there.
        return IsFile(path) ? false : CreateDirectoryReporting(path);
    }
    // With only "a" present, "a/b/c" recurses once with "a/b", which finds its parent and is
    // created; then "c" is made here. A failure at one level stops the levels below it.
    if (!MakeDirectoryTree(path.substr(0, slash)))
        return false;
    return IsFile(path) ? false : CreateDirectoryReporting(path);
}

bool MoveFileOrDirectory(std::string_view from, std::string_view to)
{
    const EngineString parent = DeleteLastPathComponent(to, "/");
    // The move does not create folders: a missing target parent is refused before anything is
    // touched.
    if (!parent.empty() && !DirectoryExists(parent))
        return false;
    FilePathEntry source(from);
    FilePathEntry target(to);
    // On a volume that ignores case, renaming "Data" to "data" finds the source itself at the
    // target, so names differing only in case skip the folder check.
    if (CompareCaseInsensitive(from, to) != 0 && DirectoryExists(to))
        return false;
    return MoveWithBackup(source, target, kMoveReplaceTarget);
}

EngineString GetDataFolder()
{
    return GetFileSystem().GetLocalHandler()->GetDataPath();
}

EngineString GetPersistentDataPath()
{
    const FileSystemRoots& roots = CurrentFileSystemRoots();
    // The callback is optional, and without it the result is the empty string.
    const EngineString documents = roots.documentsPath != nullptr ? roots.documentsPath() : EngineString();
    if (documents.empty())
        return documents;
    return MakeDirectoryTree(documents) ? documents : EngineString();
}

void SetCurrentDirectoryPath(std::string_view path)
{
    GetFileSystem().SetCurrentDirectory(EngineString(path).c_str());
}

void ResetCurrentDirectory()
{
    GetFileSystem().SetCurrentDirectory("");
}

// ---------------------------------------------------------------------------
// SimpleFile

SimpleFile::SimpleFile() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}

SimpleFile::~SimpleFile()
{
    Close();
}

bool SimpleFile::Open(std::string_view path, FileOpenMode mode, uint32_t flags)
{
    Close();
    m_Position = 0;
    m_Entry = velto::NewWithLabel<FilePathEntry>(kMemFile, path);
    m_Accessor = velto::NewWithLabel<FileAccessor>(kMemFile);
    // With the retry flag a hopeless open blocks the calling thread for four pauses, about 0.8 s,
    // since the first attempt does not wait.
    const int attempts = (flags & kSimpleFileRetryOpen) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            SleepSeconds(0.2);
        if (m_Accessor->Open(*m_Entry, mode, 0))
            return true;
    }
    // Nothing was opened, so there is no close to fail or report.
    velto::DeleteWithLabel(m_Accessor, kMemFile);
    velto::DeleteWithLabel(m_Entry, kMemFile);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    return false;
}

bool SimpleFile::Close()
{
    bool ok = true;
    if (m_Accessor && !m_Accessor->Close())
    {
        // The message needs the path, so it is built before the entry is deleted below.
        ErrorString(EngineString("Closing file ") + (m_Entry ? m_Entry->GetPath() : ""));
        ok = false;
    }
    velto::DeleteWithLabel(m_Accessor, kMemFile);
    velto::DeleteWithLabel(m_Entry, kMemFile);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    return ok;
}

uint64_t SimpleFile::Read(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t count = 0;
    m_Accessor->Read(size, buffer, &count);
    // The count is added even when the accessor reports an error, so bytes that did arrive are
    // still counted.
    m_Position += count;
    return count;
}

uint64_t SimpleFile::ReadAt(uint64_t offset, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t count = 0;
    m_Accessor->ReadAt(offset, size, buffer, &count);
    // The position follows the given offset, not the previous position: 100 bytes read at 4000
    // leave it at 4100.
    m_Position = offset + count;
    return count;
}

bool SimpleFile::Write(const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t count = 0;
    const bool ok = m_Accessor->Write(size, data, &count);
    m_Position += count;
    // Both checks are needed, as a handler can report success together with a smaller count.
    return ok && count == size;
}

bool SimpleFile::WriteAt(uint64_t offset, const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t count = 0;
    const bool ok = m_Accessor->WriteAt(offset, size, data, &count);
    m_Position = offset + count;
    return ok && count == size;
}
