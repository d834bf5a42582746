/*
 * Binds path strings to the handler that serves them and forwards file operations to it, with copy
 * and move built on top for paths that may belong to different handlers. A path entry looks up its
 * handler among the mounted ones, falling back to the local one, and an accessor keeps its own
 * copy of such an entry while a file is open. The process-wide instance sits in an atomic pointer,
 * built on demand under a mutex and destroyed explicitly. Entries hold plain handler pointers and
 * call back into them on destruction, so they have to be gone before their handlers are. Moves try
 * the handler's own rename first, then copy and delete, undoing partial work on failure.
 */
#include "core/files/FileSystem.h"

#include "core/files/ArchiveFileSystem.h"
#include "core/files/FileSystemInternal.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

// Splits the seconds across two fields: bits 32 to 47 go to `high` and the lower 32 to `low`. For
// example 4294967301 (2^32 + 5) gives high 1 and low 5. Negative input wraps as two's complement,
// so -1 gives 0xffff and 0xffffffff.
DateTime DateTime::FromPosixSeconds(int64_t seconds)
{
    const uint64_t s = static_cast<uint64_t>(seconds);
    DateTime t;
    t.high = static_cast<uint16_t>(s >> 32);
    t.fraction = 0;
    t.low = static_cast<uint32_t>(s);
    return t;
}

// Picks one drop flag from the entry's type and hidden state, then applies the dot-name rule to
// whatever that flag let through, directories included. A null name never counts as a dot name.
bool EnumerateFilterDrops(bool isDirectory, bool isHidden, const char* name, uint32_t filter)
{
    if (filter == 0)
        return false;
    if (isDirectory)
    {
        if (filter & (isHidden ? kEnumerateDropHiddenDirectories : kEnumerateDropVisibleDirectories))
            return true;
    }
    else if (filter & (isHidden ? kEnumerateDropHiddenFiles : kEnumerateDropVisibleFiles))
    {
        return true;
    }
    return (filter & kEnumerateDropDotNames) && name != nullptr && name[0] == '.';
}

bool FillEntryPath(FileEntryInfo& record, const char* prefix, size_t prefixLength, const char* name)
{
    const size_t nameLength = std::strlen(name);
    // The limit excludes the terminator, which the second memcpy brings along through `nameLength
    // + 1`. The check comes before any write, so a name that does not fit leaves the record
    // untouched. The prefix needs no terminator of its own.
    if (prefixLength + nameLength > static_cast<size_t>(kMaxFilePathLength))
        return false;
    std::memcpy(record.path, prefix, prefixLength);
    std::memcpy(record.path + prefixLength, name, nameLength + 1);
    return true;
}

// ---------------------------------------------------------------------------
// Handler defaults: anything not implemented answers false, 0 or empty.

FileAccessorHandler::~FileAccessorHandler() = default;
bool FileAccessorHandler::Open(FilePathEntry&, FileOpenMode, uint32_t)
{
    return false;
}
bool FileAccessorHandler::ReadAt(FilePathEntry&, uint64_t, uint64_t, void*, uint64_t* bytesRead)
{
    // The count is optional, but when given it is zeroed even on failure, so a caller that looks
    // at the count alone does not pick up a stale value. The other transfer defaults do the same.
    if (bytesRead)
        *bytesRead = 0;
    return false;
}
bool FileAccessorHandler::Read(FilePathEntry&, uint64_t, void*, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    return false;
}
bool FileAccessorHandler::WriteAt(FilePathEntry&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}
bool FileAccessorHandler::Write(FilePathEntry&, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}
bool FileAccessorHandler::Close(FilePathEntry&)
{
    return false;
}
bool FileAccessorHandler::Seek(FilePathEntry&, int64_t, int32_t)
{
    return false;
}
uint64_t FileAccessorHandler::Tell(FilePathEntry&)
{
    return 0;
}
bool FileAccessorHandler::SetLength(FilePathEntry&, uint64_t)
{
    return false;
}
uint64_t FileAccessorHandler::Size(FilePathEntry&)
{
    return 0;
}

bool FileSystemHandler::HandlesPath(const char*)
{
    return false;
}
EngineString FileSystemHandler::ToAbsolutePath(const char*)
{
    return EngineString();
}
bool FileSystemHandler::IsAbsolutePath(const char*)
{
    return false;
}
bool FileSystemHandler::Attach(FilePathEntry& entry)
{
    // By default one object serves both roles, path operations and open-file operations. A handler
    // that wants a separate accessor overrides this.
    entry.SetHandlers(this, this);
    return true;
}
void FileSystemHandler::Release(FilePathEntry&) {}
const char* FileSystemHandler::GetName()
{
    return "";
}
bool FileSystemHandler::GetParentFolder(const char*, EngineString&)
{
    return false;
}
const char* FileSystemHandler::GetFileName(const char*)
{
    return "";
}
bool FileSystemHandler::IsDirectory(const char*)
{
    return false;
}
bool FileSystemHandler::IsSymLink(const char*)
{
    return false;
}
DateTime FileSystemHandler::GetLastModified(const char*)
{
    return DateTime();
}
bool FileSystemHandler::IsFileLocked(const char*)
{
    return false;
}
bool FileSystemHandler::SetFileAttributes(const char*, uint32_t, uint32_t)
{
    return false;
}
bool FileSystemHandler::CreateEmptyFile(const char*)
{
    return false;
}
bool FileSystemHandler::CreateDirectory(const char*)
{
    return false;
}
bool FileSystemHandler::Delete(const char*, bool)
{
    return false;
}
bool FileSystemHandler::DeleteRecursively(FilePathEntry&)
{
    return false;
}
bool FileSystemHandler::ResolveSymLink(const char*, FilePathEntry&)
{
    return false;
}
bool FileSystemHandler::Copy(const char*, const char*)
{
    return false;
}
bool FileSystemHandler::Move(FilePathEntry&, FilePathEntry&)
{
    return false;
}
bool FileSystemHandler::ExistsForMode(FilePathEntry&, int32_t)
{
    return false;
}
bool FileSystemHandler::Enumerate(const char*, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t)
{
    return false;
}
bool FileSystemHandler::Exists(const char*)
{
    return false;
}

// ---------------------------------------------------------------------------
// FilePathEntry

FilePathEntry::FilePathEntry()
    : m_Handler(nullptr), m_AccessorHandler(nullptr), m_OpenFile(nullptr), m_LastError(kFileErrorNone)
{
    m_Path[0] = '\0';
}

FilePathEntry::FilePathEntry(const char* path) : FilePathEntry()
{
    SetPath(path);
}

FilePathEntry::FilePathEntry(std::string_view path) : FilePathEntry()
{
    SetPath(path);
}

FilePathEntry::~FilePathEntry()
{
    // Calls into the handler, so a handler must outlive the entries bound to it.
    if (m_Handler)
        m_Handler->Release(*this);
}

// Returns the entry to its just-constructed state. Release comes first because the handler may
// still need the path and open file that the following lines wipe.
void FilePathEntry::Unbind()
{
    if (m_Handler)
        m_Handler->Release(*this);
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_OpenFile = nullptr;
    m_LastError = kFileErrorNone;
}

// Stores the path with backslashes turned into slashes, so `a\b` becomes `a/b`. On failure the old
// text stays as it was. Callers unbind first, so for them a rejected path leaves the entry empty.
bool FilePathEntry::ReplacePath(std::string_view path)
{
    const size_t length = path.size();
    // A NUL inside would silently cut the name as well.
    if (length > static_cast<size_t>(kMaxFilePathLength) || path.find('\0') != std::string_view::npos)
        return false;
    if (length)
        std::memcpy(m_Path, path.data(), length);
    // The length may equal kMaxFilePathLength, so the buffer needs one byte beyond that for this
    // terminator.
    m_Path[length] = '\0';
    for (size_t i = 0; i < length; ++i)
    {
        if (m_Path[i] == '\\')
            m_Path[i] = '/';
    }
    return true;
}

// Binds to a given handler without consulting the mount list. Unbind clears the buffer before the
// path is read, so `path` must not point into this entry's own path. A null handler stores the
// path but leaves the entry unbound, and the result is false.
bool FilePathEntry::SetPathInHandler(const char* path, FileSystemHandler* handler)
{
    Unbind();
    if (!ReplacePath(path ? path : ""))
    {
        m_LastError = kFileErrorOther;
        return false;
    }
    if (handler)
        handler->Attach(*this);
    return m_Handler != nullptr;
}

bool FilePathEntry::SetPath(const char* path)
{
    return SetPath(std::string_view(path ? path : ""));
}

// The handler is looked up with the stored, normalised text rather than the argument. The result
// tells whether a handler is bound, not whether the file exists; kFileErrorOther marks a path that
// was rejected. The view must not refer to this entry's own buffer, which Unbind clears first.
bool FilePathEntry::SetPath(std::string_view path)
{
    Unbind();
    if (!ReplacePath(path))
    {
        m_LastError = kFileErrorOther;
        return false;
    }
    if (FileSystemHandler* handler = GetFileSystem().FindHandler(m_Path))
        handler->Attach(*this);
    return m_Handler != nullptr;
}

void FilePathEntry::CopyFrom(const FilePathEntry& other)
{
    // Unbinding would wipe the very path about to be copied.
    if (&other == this)
        return;
    Unbind();
    std::memcpy(m_Path, other.m_Path, std::strlen(other.m_Path) + 1);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // The handler is told about the new entry as well, so that the Release made when this copy
    // goes away has its own Attach. The open file and last error are not carried over: a copy
    // starts out closed and without error.
    if (m_Handler)
        m_Handler->Attach(*this);
}

bool FilePathEntry::Delete(bool recursive)
{
    if (!m_Handler)
        return false;
    const bool result = m_Handler->Delete(m_Path, recursive);
    FileSystem& fs = GetFileSystem();
    MemoryFileSystem* memory = fs.GetMemoryFileSystem();
    // Once its last file is gone the memory file system leaves the mount list, so path lookups no
    // longer consult it. The object itself belongs to FileSystem and stays alive, which keeps
    // entries already bound to it valid; MountMemoryFileSystem puts it back.
    if (memory && m_Handler == memory && memory->IsEmpty())
        fs.Unmount(memory);
    return result;
}

// Returns a pointer into m_Path, valid until the entry is rebound or destroyed. `/a/b.txt` gives
// `b.txt`, and a path ending in a slash gives an empty string.
const char* FilePathEntry::GetFileName() const
{
    if (const char* slash = std::strrchr(m_Path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(m_Path, '\\'))
        return backslash + 1;
    return m_Path;
}

uint64_t FilePathEntry::Size()
{
    return m_AccessorHandler ? m_AccessorHandler->Size(*this) : 0;
}

bool FilePathEntry::IsDirectory() const
{
    return m_Handler && m_Handler->IsDirectory(m_Path);
}

bool FilePathEntry::CreateEmptyFile() const
{
    return m_Handler && m_Handler->CreateEmptyFile(m_Path);
}

bool FilePathEntry::CreateDirectory() const
{
    return m_Handler && m_Handler->CreateDirectory(m_Path);
}

bool FilePathEntry::SetFileAttributes(uint32_t mask, uint32_t values) const
{
    return m_Handler && m_Handler->SetFileAttributes(m_Path, mask, values);
}

bool FilePathEntry::Exists() const
{
    return m_Handler && m_Handler->Exists(m_Path);
}

bool FilePathEntry::IsFileLocked() const
{
    return m_Handler && m_Handler->IsFileLocked(m_Path);
}

bool FilePathEntry::IsExistingDirectory() const
{
    return m_Handler && m_Handler->IsDirectory(m_Path) && m_Handler->Exists(m_Path);
}

// ---------------------------------------------------------------------------
// FileAccessor

FileAccessor::FileAccessor() : m_IsOpen(false) {}

FileAccessor::~FileAccessor()
{
    // Runs before the member entry is destroyed, so the handler sees Close first and Release
    // second.
    if (m_IsOpen && m_Entry.GetAccessorHandler())
        m_Entry.GetAccessorHandler()->Close(m_Entry);
}

bool FileAccessor::OpenBound(FileOpenMode mode, uint32_t flags)
{
    m_Entry.SetOpenFile(nullptr);
    // Set before the handler is asked, and left set when opening fails. A later Close or the
    // destructor therefore still reaches the handler, whose Close has to cope with an entry that
    // never got an open file.
    m_IsOpen = true;
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    return accessor != nullptr && accessor->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const FilePathEntry& entry, FileOpenMode mode, uint32_t flags)
{
    // Reopening must not leak the file that is open now.
    Close();
    // The accessor works on its own copy, so the caller's entry may be rebound or destroyed while
    // the file is open. Close has to come first, because CopyFrom unbinds and drops the open file
    // pointer.
    m_Entry.CopyFrom(entry);
    return OpenBound(mode, flags);
}

bool FileAccessor::OpenPath(const char* path, FileOpenMode mode, uint32_t flags)
{
    Close();
    m_Entry.SetPath(path);
    return OpenBound(mode, flags);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    if (!accessor)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return accessor->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    if (!accessor)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return accessor->ReadAt(m_Entry, offset, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    if (!accessor)
    {
        if (bytesWritten)
            *bytesWritten = 0;
        return false;
    }
    return accessor->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    if (!accessor)
    {
        if (bytesWritten)
            *bytesWritten = 0;
        return false;
    }
    return accessor->WriteAt(m_Entry, offset, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, int32_t origin)
{
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    return accessor && accessor->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    return accessor ? accessor->Size(m_Entry) : 0;
}

// Closing twice is harmless: the flag is cleared before the handler is called, and a closed
// accessor reports true. After a write the result matters, since it carries the handler's verdict
// on finishing the file.
bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    m_IsOpen = false;
    FileAccessorHandler* accessor = m_Entry.GetAccessorHandler();
    return accessor && accessor->Close(m_Entry);
}

// ---------------------------------------------------------------------------
// FileSystem

FileSystem::FileSystem()
    : m_Local(velto::NewWithLabel<LocalFileSystemiPhone>(kMemFile)),
      m_Memory(velto::NewWithLabel<MemoryFileSystem>(kMemFile, "mem:/", kMemFile))
{
}

FileSystem::~FileSystem()
{
    // The list does not own its handlers. Just the two built in the constructor are deleted here;
    // others, such as the archive handler, are destroyed by whoever made them.
    m_Mounted.clear();
    velto::DeleteWithLabel(static_cast<FileSystemHandler*>(m_Memory), kMemFile);
    velto::DeleteWithLabel(static_cast<FileSystemHandler*>(m_Local), kMemFile);
}

// Null is ignored, but duplicates are not filtered. Unmount removes every occurrence of the
// handler, so mounting twice does not call for unmounting twice.
void FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler)
        m_Mounted.push_back(handler);
}

void FileSystem::Unmount(FileSystemHandler* handler)
{
    m_Mounted.erase(std::remove(m_Mounted.begin(), m_Mounted.end(), handler), m_Mounted.end());
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    if (!IsMounted(m_Memory))
        Mount(m_Memory);
    return m_Memory;
}

bool FileSystem::IsMounted(const FileSystemHandler* handler) const
{
    return std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end();
}

FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    // Walks backwards so that the handler mounted last wins when several claim a path. The index
    // is tested before it is decremented, which ends the unsigned loop properly at zero and on an
    // empty list. With no taker the local handler answers, so the result is not null.
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        if (m_Mounted[i]->HandlesPath(path))
            return m_Mounted[i];
    }
    return m_Local;
}

bool FileSystem::IsAbsolutePath(const char* path) const
{
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        if (m_Mounted[i]->IsAbsolutePath(path))
            return true;
    }
    return m_Local->IsAbsolutePath(path);
}

EngineString FileSystem::ToAbsolutePath(const char* path) const
{
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        // A path that a mounted handler regards as absolute is returned unchanged; the local
        // handler resolves the rest.
        if (m_Mounted[i]->IsAbsolutePath(path))
            return EngineString(path ? path : "");
    }
    return m_Local->ToAbsolutePath(path);
}

// Tries an absolute path in one step, which is enough when its parent exists, and otherwise
// creates each prefix in turn. For `a/b/c` that is `a`, `a/b`, `a/b/c`. True means the path was
// not null; it does not prove that the directories exist.
bool FileSystem::MakeDirectoryPath(const char* path)
{
    if (path == nullptr)
        return false;
    std::vector<EngineString> components = SplitPathComponents(path, "/");
    if (IsAbsolutePath(path))
    {
        FilePathEntry whole(path);
        if (whole.CreateDirectory())
            return true;
        // Splitting on slashes loses the root, so it is put back as the first component. The loop
        // adds no second slash after it: `/a/b` is built as `/`, `/a`, `/a/b`.
        components.insert(components.begin(), "/");
    }
    EngineString built;
    for (const EngineString& component : components)
    {
        if (!built.empty() && built.back() != '/')
            built += '/';
        built += component;
        FilePathEntry entry(built.c_str());
        entry.CreateDirectory(); // existing directories fail harmlessly
    }
    return true;
}

bool FileSystem::DeletePath(const char* path, bool recursive)
{
    FilePathEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, uint32_t filter)
{
    FilePathEntry entry(path);
    if (!entry.GetHandler())
        return false;
    // Scratch state for the handler, living on this stack frame, so a handler must not keep its
    // address after the call.
    uint32_t context = 0;
    return entry.GetHandler()->Enumerate(entry.GetPath(), records, recursive, &context, filter);
}

EngineString FileSystem::GetCurrentDirectory() const
{
    return LocalFileSystemPosix::GetCurrentDirectoryPath();
}

EngineString FileSystem::SetCurrentDirectory(const char* path)
{
    return LocalFileSystemPosix::SetCurrentDirectoryPath(path);
}

namespace
{
// Readers load the pointer without locking; the mutex just serialises creation and destruction.
// The release store pairs with the acquire loads, so a thread that sees the pointer also sees the
// finished object.
std::atomic<FileSystem*> g_FileSystem{nullptr};
std::mutex g_FileSystemLock;

// The file system itself is built and destroyed by engine start-up and
// shutdown; its entry in the start-up table has nothing to do.
void FileSystemStartup(void*) {}
void FileSystemShutdown(void*) {}
StartupShutdownRegistrar g_FileSystemRegistrar(FileSystemStartup, FileSystemShutdown);
} // namespace

void CreateFileSystem()
{
    std::lock_guard<std::mutex> lock(g_FileSystemLock);
    // Checked again under the lock, because two threads can both find null in GetFileSystem and
    // both arrive here. The relaxed load suffices since the mutex already orders it.
    if (g_FileSystem.load(std::memory_order_relaxed) == nullptr)
        g_FileSystem.store(velto::NewWithLabel<FileSystem>(kMemFile), std::memory_order_release);
}

void DestroyFileSystem()
{
    // Stands in for the archive handler's shut-down step until the start-up
    // table runs it: it must not outlive the mount list it sits in.
    DestroyArchiveFileSystem();
    std::lock_guard<std::mutex> lock(g_FileSystemLock);
    // The pointer is cleared before the object is deleted, so new lookups no longer find the dying
    // instance. References obtained earlier become dangling. The mutex is held and is not
    // recursive, so nothing run by the deletion may call GetFileSystem on this thread.
    FileSystem* fs = g_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    velto::DeleteWithLabel(fs, kMemFile);
}

FileSystem* GetFileSystemIfCreated()
{
    return g_FileSystem.load(std::memory_order_acquire);
}

// Builds the file system on first use, so a call after DestroyFileSystem creates a fresh one. Use
// GetFileSystemIfCreated where that is not wanted.
FileSystem& GetFileSystem()
{
    FileSystem* fs = g_FileSystem.load(std::memory_order_acquire);
    if (fs == nullptr)
    {
        CreateFileSystem();
        fs = g_FileSystem.load(std::memory_order_acquire);
    }
    return *fs;
}

// ---------------------------------------------------------------------------
// Copy and move across handlers

namespace
{
bool SameHandlers(const FilePathEntry& a, const FilePathEntry& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

bool IsLocal(const FilePathEntry& entry)
{
    return entry.GetHandler() != nullptr &&
           entry.GetHandler() == static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler());
}

// Identifies a file by device and inode, so two spellings or links leading to the same file
// compare equal. Fails when stat does, for example on a target that does not exist yet. The entry
// must be bound.
bool LocalIdentity(const FilePathEntry& entry, FileIdentity& id)
{
    struct stat st;
    const EngineString absolute = entry.GetHandler()->ToAbsolutePath(entry.GetPath());
    if (stat(absolute.c_str(), &st) != 0)
        return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return true;
}

// Compares whole path components: `/a/b` contains `/a/b` and `/a/b/c` but not `/a/bc`, where the
// character after the prefix is `c`. Reading `inner[n]` stays in bounds because equal prefixes
// mean `inner` has at least n characters.
bool Contains(const char* outer, const char* inner)
{
    const size_t n = std::strlen(outer);
    return std::strncmp(outer, inner, n) == 0 && (inner[n] == '\0' || inner[n] == '/');
}

// Whether copying between the two would destroy what it reads: the same
// file, or one inside the other.
bool CopyOntoItself(const FilePathEntry& from, const FilePathEntry& to)
{
    if (from.GetHandler() != to.GetHandler())
        return false;
    if (Contains(from.GetPath(), to.GetPath()) || Contains(to.GetPath(), from.GetPath()))
        return true;
    // The names differ, but links may still lead both to one file, so local paths are compared by
    // identity too.
    FileIdentity a, b;
    return IsLocal(from) && LocalIdentity(from, a) && LocalIdentity(to, b) && a == b;
}

const char kCleanupMessage[] = "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
const char kRollbackMessage[] =
    "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'";
const char kDeleteBackupMessage[] = "Unable to delete backup after file move operation from '%s' to '%s'.";

// Copies in chunks of at most 64 KiB; 150000 bytes go as 65536, 65536 and 18928. The size is taken
// once at the start, so data appended later is not copied. The source is closed by its destructor
// on each way out.
bool StreamCopy(FilePathEntry& from, FilePathEntry& to)
{
    FileAccessor source;
    FileAccessor target;
    if (!source.Open(from, kFileOpenRead, 0) || !target.Open(to, kFileOpenWrite, 0))
        return false;
    const uint64_t size = source.Size();
    if (size == 0)
        return target.Close();
    const uint64_t bufferSize = std::min<uint64_t>(size, 65536);
    void* buffer = VELTO_MALLOC(kMemFile, bufferSize);
    bool ok = true;
    uint64_t copied = 0;
    while (ok && copied < size)
    {
        uint64_t read = 0;
        uint64_t written = 0;
        // A read of zero bytes before the expected end counts as failure; otherwise a file that
        // shrank meanwhile would keep the loop going forever.
        if (!source.Read(std::min(bufferSize, size - copied), buffer, &read) || read == 0)
            ok = false;
        else if (!target.Write(read, buffer, &written) || written != read)
            ok = false;
        copied += written;
    }
    VELTO_FREE(kMemFile, buffer);
    // Closing is part of the copy's success, so its result is combined with that of the loop.
    const bool closed = target.Close();
    return ok && closed;
}

// Copies one entry and descends into folders. `chain` holds the identities of the local folders
// being copied right now, outermost first. `options` applies to this level; children get
// kCopyReplaceTarget instead. The first failing child stops the loop and leaves what was copied so
// far, which the caller has to deal with.
bool CopyRecursive(FilePathEntry& from, FilePathEntry& to, uint32_t options, std::vector<FileIdentity>& chain)
{
    if (!from.GetHandler() || !to.GetHandler())
        return false;
    // Never give up the target for a source that is not there or is the target.
    if (!from.Exists() || CopyOntoItself(from, to))
        return false;
    // The result is ignored because the target may simply not exist.
    if (options & kCopyReplaceTarget)
        to.Delete(true);

    if (from.IsDirectory())
    {
        // Links are followed, so a link to an enclosing folder would copy
        // without end.
        FileIdentity id;
        const bool tracked = IsLocal(from) && LocalIdentity(from, id);
        if (tracked)
        {
            // Just enclosing folders are on the chain, so two sibling links to the same folder are
            // both copied, while a link back to an ancestor makes the copy fail.
            if (std::find(chain.begin(), chain.end(), id) != chain.end())
                return false;
            chain.push_back(id);
        }
        // The result is ignored, so an existing folder is merged into: entries of the same name
        // are replaced and others stay.
        to.CreateDirectory();
        dynamic_array<FileEntryInfo> records;
        uint32_t context = 0;
        bool ok = from.GetHandler()->Enumerate(from.GetPath(), records, false, &context, 0);
        EngineString targetBase = to.GetPath();
        targetBase += '/';
        for (size_t i = 0; ok && i < records.size(); ++i)
        {
            FilePathEntry child;
            FilePathEntry childTarget;
            const EngineString targetPath = targetBase + from.GetHandler()->GetFileName(records[i].path);
            // Children are bound to their parents' handlers directly, since a lookup by path could
            // pick another mounted handler. A path that is too long leaves the child unbound, and
            // the recursive call then fails.
            child.SetPathInHandler(records[i].path, from.GetHandler());
            childTarget.SetPathInHandler(targetPath.c_str(), to.GetHandler());
            ok = CopyRecursive(child, childTarget, kCopyReplaceTarget, chain);
        }
        if (tracked)
            chain.pop_back();
        return ok;
    }

    if ((options & kCopySkipExisting) && to.Exists())
        return true;
    if (SameHandlers(from, to))
    {
        if (from.GetHandler()->Copy(from.GetPath(), to.GetPath()))
            return true;
        // The local handler copies for itself; others (the memory file
        // system) leave copies to the stream below.
        if (IsLocal(from))
            return false;
    }
    return StreamCopy(from, to);
}

void LogCleanupFailure(const FilePathEntry& from, const FilePathEntry& to)
{
    ErrorString(FormatString(kCleanupMessage, from.GetPath(), to.GetPath()));
}

// Binds `path` + `suffix` in the file system of `base`; false when it does
// not fit or lands in another handler.
bool BindSibling(const FilePathEntry& base, const char* suffix, FilePathEntry& out)
{
    const EngineString path = EngineString(base.GetPath()) + suffix;
    out.SetPath(path.c_str());
    return out.GetHandler() != nullptr && SameHandlers(base, out);
}
} // namespace

bool CopyFileOrDirectory(FilePathEntry& from, FilePathEntry& to, uint32_t options)
{
    std::vector<FileIdentity> chain;
    return CopyRecursive(from, to, options, chain);
}

// Moves by copying first and deleting the source last, so the source is not touched until a full
// copy exists. When the copy fails, the partial target is removed again.
bool CopyThenDeleteSource(FilePathEntry& from, FilePathEntry& to, uint32_t options)
{
    // Cleaning up the "copy" would delete the source itself.
    if (CopyOntoItself(from, to) || CopyOntoItself(to, from))
        return false;
    if (!CopyFileOrDirectory(from, to, options))
    {
        if (!to.Delete(true))
            LogCleanupFailure(from, to);
        return false;
    }

    if (from.IsDirectory())
    {
        FilePathEntry temporary;
        // A folder is renamed before deletion, `/a/d` to `/a/d.tmp`, so its old name vanishes in
        // one step instead of the folder emptying gradually under that name. If the rename fails,
        // the source is still whole and the new copy is dropped.
        const bool renamed = BindSibling(from, ".tmp", temporary) && from.GetHandler()->Move(from, temporary);
        if (!renamed)
        {
            if (!temporary.GetHandler() || !SameHandlers(from, temporary))
                from.SetLastError(kFileErrorDifferentFileSystem);
            if (!to.Delete(true))
                LogCleanupFailure(from, to);
            return false;
        }
        if (temporary.Delete(true))
            return true;
        // The renamed folder may be partly deleted by now, so the source is rebuilt from the
        // finished copy under its old name. That copy is kept, which is why the message names the
        // target as the backup. The move reports failure either way.
        if (!CopyFileOrDirectory(to, from, kCopySkipExisting))
        {
            VELTO_LOG_ENTRY(FormatString(kRollbackMessage, from.GetPath(), to.GetPath(), to.GetPath()),
                            kLogModeErrorFlagged, 0);
        }
        return false;
    }

    if (from.Delete(false))
        return true;
    if (!to.Delete(true))
        LogCleanupFailure(from, to);
    return false;
}

// Tries the handler's own Move and goes on to copying just when the reason for failure is
// kFileErrorDifferentFileSystem; other errors end the move with nothing copied. Handlers therefore
// have to set that error on `from` for the fallback to happen.
bool MoveWithBackup(FilePathEntry& from, FilePathEntry& to, uint32_t options)
{
    if (!from.GetHandler() || !to.GetHandler())
        return false;
    if (SameHandlers(from, to))
    {
        if (from.GetHandler()->Move(from, to))
            return true;
        if (from.GetLastError() != kFileErrorDifferentFileSystem)
            return false;
    }
    else
    {
        from.SetLastError(kFileErrorDifferentFileSystem);
    }

    FilePathEntry backup;
    bool haveBackup = false;
    if ((options & 3) == kMoveReplaceTarget && to.Exists())
    {
        // The old target is set aside next to itself, `/x/f` as `/x/f.bak`, so it can be put back
        // by a rename. Without a usable backup name the move stops before the target is touched.
        if (!BindSibling(to, ".bak", backup))
        {
            to.SetLastError(kFileErrorDifferentFileSystem);
            return false;
        }
        if (!to.GetHandler()->Move(to, backup))
            return false;
        // The result is ignored, so a handler without attribute support still gets its backup.
        backup.SetFileAttributes(kFileAttributeTemporary | kFileAttributeHidden | kFileAttributeExcludedFromBackup,
                                 kFileAttributeTemporary | kFileAttributeHidden);
        haveBackup = true;
    }

    if (CopyThenDeleteSource(from, to, options))
    {
        // The data has arrived by this point, so a leftover backup is logged but does not turn the
        // move into a failure.
        if (haveBackup && !backup.Delete(true))
            ErrorString(FormatString(kDeleteBackupMessage, from.GetPath(), to.GetPath()));
        return true;
    }
    if (haveBackup)
    {
        // After a failed copy CopyThenDeleteSource has already tried to remove the partial target,
        // so the backup can take its old name again. If it cannot, the message tells where the old
        // target still lies.
        const bool restored = SameHandlers(backup, to) && backup.GetHandler()->Move(backup, to);
        if (!restored)
        {
            VELTO_LOG_ENTRY(FormatString(kRollbackMessage, from.GetPath(), to.GetPath(), backup.GetPath()),
                            kLogModeErrorFlagged, 0);
        }
    }
    return false;
}
