/*
 * Implements the handlers for the device's own file system on top of POSIX calls and C streams.
 * Open hangs a LocalOpenFile on the entry; reads, writes, seeks and Size find it there, and Close
 * takes it off and frees it. Path operations need no open file and work from the path text. Folder
 * walks carry a chain of device and inode pairs to stop at links back to a folder being walked.
 * The current directory and application path are process-wide and guarded by g_PathsLock, while
 * the iPhone handler takes its folders from the registered FileSystemRoots.
 */
#include "core/files/LocalFileSystem.h"

#include "core/files/FileSystemInternal.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/base/Service.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const size_t kReadBufferSize = 64 * 1024;
// From this size on a read at an offset goes straight from the file into the
// caller's memory: through the stream buffer it would cost a second copy, and
// the buffer helps only reads much smaller than itself.
const size_t kDirectReadSize = 4 * 1024;
// Guards the two path buffers below and the lazily found home directory. It is not recursive, so
// code holding it must not call a getter that takes it again.
std::mutex g_PathsLock;
char g_CurrentDirectory[kFilePathBufferSize];
char g_ApplicationPath[kFilePathBufferSize];

// Reduces errno to the few cases callers can tell apart. EXDEV keeps a code of its own because
// rename cannot cross file systems, which a caller may answer by copying instead.
FileError ErrorFromErrno(int error)
{
    switch (error)
    {
        case 0:
            return kFileErrorNone;
        case EPERM:
        case EACCES:
            return kFileErrorAccessDenied;
        case ENOENT:
            return kFileErrorNotFound;
        case EXDEV:
            return kFileErrorDifferentFileSystem;
        default:
            return kFileErrorOther;
    }
}

// An open entry holds the stream and, for readers, the stream's buffer.
struct LocalOpenFile
{
    FILE* stream;
    // Owned by this struct and null except for files opened for reading only. The stream uses it
    // until fclose, so it may be freed only after that.
    void* buffer;
    // Where the stream stands after a read, -1 when unknown or after a write
    // (input may follow output only after a seek).
    int64_t readPosition;
};

LocalOpenFile* OpenFileOf(const FilePathEntry& entry)
{
    return static_cast<LocalOpenFile*>(entry.GetOpenFile());
}

FILE* StreamOf(const FilePathEntry& entry)
{
    const LocalOpenFile* file = static_cast<const LocalOpenFile*>(entry.GetOpenFile());
    return file ? file->stream : nullptr;
}

// Callers may pass null when they do not need the count.
void ReportCount(uint64_t* out, uint64_t count)
{
    if (out)
        *out = count;
}

// stat follows links, so the answer describes the target, and a dangling link fails.
bool StatOf(const char* path, struct stat& st)
{
    return path != nullptr && stat(path, &st) == 0;
}

bool IdentityOf(const char* path, FileIdentity& id)
{
    struct stat st;
    if (!StatOf(path, st))
        return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return true;
}

// Directory listing with the folders on the current descent, so a link back
// to one of them is listed but not entered again.
bool EnumerateLocal(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, uint32_t filter,
                    std::vector<FileIdentity>& chain)
{
    // Each level of a recursive walk keeps its own directory stream open until its children are
    // done, so depth costs descriptors.
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    FileIdentity self;
    // Only a recursive walk needs the chain. The flag remembers whether this call pushed an entry,
    // so that the pop at the end matches.
    const bool tracked = recursive && IdentityOf(path, self);
    if (tracked)
        chain.push_back(self);

    EngineString prefix = path;
    // The separator is added once here: "/a" and "/a/" both give the prefix "/a/".
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    bool ok = true;
    while (dirent* item = readdir(dir))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        FileEntryInfo record;
        // A child whose full path does not fit cannot be named without
        // aliasing another file: the listing fails rather than miss it.
        if (!FillEntryPath(record, prefix.c_str(), prefix.size(), name))
        {
            ok = false;
            break;
        }
        struct stat st;
        record.isHidden = name[0] == '.';
        if (stat(record.path, &st) == 0)
        {
            record.isDirectory = S_ISDIR(st.st_mode);
            record.isSymLink = S_ISLNK(st.st_mode);
            record.lastModified = DateTime::FromPosixSeconds(st.st_mtime);
        }
        else
        {
            // A dangling link or a file that went away meanwhile.
            struct stat lst;
            record.isDirectory = false;
            record.isSymLink = lstat(record.path, &lst) == 0 && S_ISLNK(lst.st_mode);
            record.lastModified = DateTime();
        }
        // The filter runs before the descent, so a dropped folder also hides everything beneath
        // it.
        if (EnumerateFilterDrops(record.isDirectory, record.isHidden, name, filter))
            continue;
        records.push_back(record);
        if (recursive && record.isDirectory)
        {
            FileIdentity child;
            // The chain holds only the ancestors of this folder, not every folder seen. Two
            // sibling links to one folder are therefore both walked, while a link back to an
            // ancestor is only listed.
            if (IdentityOf(record.path, child) && std::find(chain.begin(), chain.end(), child) != chain.end())
                continue;
            // records may move while the child is listed.
            const EngineString childPath = record.path;
            // A subfolder that cannot be opened ends the whole listing with false; the records
            // gathered so far stay in the array.
            if (!EnumerateLocal(childPath.c_str(), records, true, filter, chain))
            {
                ok = false;
                break;
            }
        }
    }
    closedir(dir);
    // Without the pop a later sibling leading to this folder would be mistaken for a loop.
    if (tracked)
        chain.pop_back();
    return ok;
}
} // namespace

// ---------------------------------------------------------------------------
// Special folders shared by every local handler

EngineString LocalFileSystemHandler::GetApplicationPath()
{
    return EngineString();
}

EngineString LocalFileSystemHandler::GetApplicationContentsPath()
{
    return GetParentDirectory(GetApplicationPath());
}

EngineString LocalFileSystemHandler::GetManagedPath()
{
    return JoinPath(GetDataPath(), "Managed");
}

EngineString LocalFileSystemHandler::GetDataPath()
{
    return JoinPath(GetApplicationContentsPath(), "Data");
}

// An empty base path is returned as it is, because joining "Caches" to it would name a folder that
// does not belong to the user. A failed creation is printed to the console, and the path is
// returned all the same.
EngineString LocalFileSystemHandler::GetCachesPath()
{
    EngineString path = GetUserDataPath();
    if (path.empty())
        return path;
    path = JoinPath(path, "Caches");
    CreateDirectoryReporting(path);
    return path;
}

EngineString LocalFileSystemHandler::GetUserDataPath()
{
    return GetUserConfigPath();
}

EngineString LocalFileSystemHandler::GetUserConfigPath()
{
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one are treated alike: there is no config folder, and callers get
    // an empty string.
    if (home == nullptr || home[0] == '\0')
        return EngineString();
    const EngineString path = JoinPath(home, ".config/velto3d");
    struct stat st;
    // The folder is checked on every call, so it is made again if it was removed while the program
    // ran. The path is returned whether or not mkdir succeeded.
    if (!StatOf(path.c_str(), st) || !S_ISDIR(st.st_mode))
    {
        ConsolePrintf("Creating user config folder: %s\n", path.c_str());
        // ~/.config itself may be missing on a fresh account.
        mkdir(GetParentDirectory(path).c_str(), 0700);
        mkdir(path.c_str(), 0700);
    }
    return path;
}

EngineString LocalFileSystemHandler::GetLastErrorText()
{
    return EngineString();
}

// ---------------------------------------------------------------------------
// LocalFileSystemPosix

LocalFileSystemPosix::LocalFileSystemPosix() : m_HomeLooked(false) {}

LocalFileSystemPosix::~LocalFileSystemPosix() = default;

bool LocalFileSystemPosix::Open(FilePathEntry& entry, FileOpenMode mode, uint32_t)
{
    entry.SetHandlers(this, this);
    // An entry holds one open file at a time; opening it again closes the earlier stream first
    // instead of leaking it.
    if (entry.GetOpenFile() != nullptr)
        Close(entry);
    // Indexed by FileOpenMode, so the order must match the enum, and the range check has to come
    // before the lookup. In "ab" mode the C library puts every write at the end, whatever seek
    // came before it.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    if (mode < kFileOpenRead || mode > kFileOpenAppend)
    {
        entry.SetLastError(kFileErrorOther);
        return false;
    }
    errno = 0;
    FILE* stream = std::fopen(entry.GetPath(), kModes[mode]);
    // "r+b" refuses a missing file, and "w+b" then creates it. The order matters, because "w+b"
    // first would empty an existing file.
    if (stream == nullptr && mode == kFileOpenReadWrite)
    {
        errno = 0;
        stream = std::fopen(entry.GetPath(), "w+b");
    }
    if (stream != nullptr && mode == kFileOpenAppend)
        fseeko(stream, 0, SEEK_END);
    if (stream != nullptr)
    {
        LocalOpenFile* file = velto::NewWithLabel<LocalOpenFile>(kMemFile);
        file->stream = stream;
        file->buffer = nullptr;
        // An append stream starts as unknown because it was moved to the end without asking where
        // that is; the others start at offset 0.
        file->readPosition = mode == kFileOpenAppend ? -1 : 0;
        // Readers mostly walk a file in blocks of a few KiB at given offsets;
        // a larger buffer turns most of those seeks and reads into copies.
        if (mode == kFileOpenRead)
        {
            file->buffer = VELTO_MALLOC(kMemFile, kReadBufferSize);
            // setvbuf has to come before the first read on the stream, so the buffer is set up
            // here and not on demand.
            setvbuf(stream, static_cast<char*>(file->buffer), _IOFBF, kReadBufferSize);
        }
        entry.SetOpenFile(file);
    }
    // EIO stands in when the failed call left errno at 0. Otherwise the error would map to
    // kFileErrorNone and the line below would report success with no stream.
    entry.SetLastError(stream ? kFileErrorNone : ErrorFromErrno(errno ? errno : EIO));
    return entry.GetLastError() == kFileErrorNone;
}

// Reads at a given offset in one of two ways, direct or through the stream. Reaching the end of
// the file is a success with a smaller count, even 0, so callers must compare the count with the
// size they asked for.
bool LocalFileSystemPosix::ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer,
                                  uint64_t* bytesRead)
{
    ReportCount(bytesRead, 0);
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Block-sized reads gain nothing from the buffer: straight from the file
    // into the caller's memory, without a seek. The stream's own position and
    // buffer stay as they were.
    if (file->buffer != nullptr && size >= kDirectReadSize)
    {
        const int fd = fileno(file->stream);
        uint64_t done = 0;
        while (done < size)
        {
            // pread may return fewer bytes than asked, so both the destination and the file offset
            // advance by what is done. It leaves the descriptor's own offset alone, which the
            // stream relies on.
            const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(size - done),
                                    static_cast<off_t>(offset + done));
            // Interrupted by a signal before any byte arrived: the same range is asked for again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                entry.SetLastError(ErrorFromErrno(errno));
                ReportCount(bytesRead, done);
                return false;
            }
            // Zero means the end of the file, and the bytes read so far are reported as a success.
            if (n == 0)
                break;
            done += static_cast<uint64_t>(n);
        }
        ReportCount(bytesRead, done);
        entry.SetLastError(kFileErrorNone);
        return true;
    }
    // Every seek costs a system call, even inside the buffer; a run of
    // blocks read in order needs none.
    if (file->readPosition >= 0 && static_cast<uint64_t>(file->readPosition) == offset)
    {
        std::clearerr(file->stream); // a stale end-of-file mark would stop the read
    }
    else if (fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) != 0)
    {
        file->readPosition = -1;
        entry.SetLastError(ErrorFromErrno(errno));
        return false;
    }
    const size_t count = std::fread(buffer, 1, size, file->stream);
    ReportCount(bytesRead, count);
    if (std::ferror(file->stream))
    {
        file->readPosition = -1;
        entry.SetLastError(ErrorFromErrno(errno ? errno : EIO));
        std::clearerr(file->stream);
        return false;
    }
    // A short read moves the position only by the bytes that arrived.
    file->readPosition = static_cast<int64_t>(offset + count);
    entry.SetLastError(kFileErrorNone);
    return true;
}

// Reads on from where the stream stands. Unlike ReadAt it answers false when nothing was read, so
// the end of the file and a request for 0 bytes both give false with the error left at none.
bool LocalFileSystemPosix::Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    ReportCount(bytesRead, 0);
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    const size_t count = std::fread(buffer, 1, size, file->stream);
    ReportCount(bytesRead, count);
    if (std::ferror(file->stream))
    {
        file->readPosition = -1;
        entry.SetLastError(ErrorFromErrno(errno ? errno : EIO));
        std::clearerr(file->stream);
        return false;
    }
    // An unknown position stays unknown: adding to -1 would give a number that looks valid and
    // could make ReadAt skip a seek it needs.
    if (file->readPosition >= 0)
        file->readPosition += static_cast<int64_t>(count);
    entry.SetLastError(kFileErrorNone);
    return count > 0;
}

bool LocalFileSystemPosix::WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t size, const void* data,
                                   uint64_t* bytesWritten)
{
    ReportCount(bytesWritten, 0);
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    if (fseeko(file->stream, static_cast<off_t>(offset), SEEK_SET) != 0)
    {
        file->readPosition = -1;
        entry.SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FilePathEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    ReportCount(bytesWritten, 0);
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Marked unknown before the write, so the next ReadAt through the stream has to seek. C
    // requires that between output and input on one stream.
    file->readPosition = -1;
    const size_t count = std::fwrite(data, 1, size, file->stream);
    // These bytes may still sit in the stream's buffer; an error in writing them out can appear as
    // late as Close.
    ReportCount(bytesWritten, count);
    if (std::ferror(file->stream))
    {
        entry.SetLastError(ErrorFromErrno(errno ? errno : EIO));
        std::clearerr(file->stream);
        return false;
    }
    entry.SetLastError(kFileErrorNone);
    return true;
}

bool LocalFileSystemPosix::Close(FilePathEntry& entry)
{
    LocalOpenFile* file = static_cast<LocalOpenFile*>(entry.GetOpenFile());
    if (file == nullptr)
        return true;
    // Detached before fclose, because the stream is gone even when fclose fails. A second Close
    // then finds nothing and answers true.
    entry.SetOpenFile(nullptr);
    entry.SetLastError(kFileErrorNone);
    const int result = std::fclose(file->stream);
    // errno is saved at once, since freeing the memory below may change it.
    const int error = errno;
    if (file->buffer)
        VELTO_FREE(kMemFile, file->buffer);
    velto::DeleteWithLabel(file, kMemFile);
    if (result != 0)
    {
        entry.SetLastError(ErrorFromErrno(error ? error : EIO));
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FilePathEntry& entry, int64_t offset, int32_t origin)
{
    LocalOpenFile* file = OpenFileOf(entry);
    if (file == nullptr)
        return false;
    // Any origin other than current or end counts as the beginning.
    const int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
    const bool moved = fseeko(file->stream, static_cast<off_t>(offset), whence) == 0;
    // Only a seek from the beginning tells the new position without asking the stream; after the
    // other two the next ReadAt seeks for itself.
    file->readPosition = moved && whence == SEEK_SET ? offset : -1;
    return moved;
}

uint64_t LocalFileSystemPosix::Tell(FilePathEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t at = ftello(stream);
    // A failed ftello and an entry that is not open both give 0, the same as the start of the
    // file.
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

bool LocalFileSystemPosix::SetLength(FilePathEntry& entry, uint64_t size)
{
    // Buffered bytes would otherwise land after the cut.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    // The cut goes by path and not by descriptor, so it also works on an entry that is not open.
    return truncate(entry.GetPath(), static_cast<off_t>(size)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FilePathEntry& entry)
{
    struct stat st;
    if (FILE* stream = StreamOf(entry))
    {
        // An open file counts the bytes still in its buffer.
        std::fflush(stream);
        if (fstat(fileno(stream), &st) == 0)
            return static_cast<uint64_t>(st.st_size);
        return 0;
    }
    // An entry that is not open is measured by its path, and a missing file gives 0.
    return StatOf(entry.GetPath(), st) ? static_cast<uint64_t>(st.st_size) : 0;
}

// Claims every path, null included, as fits the handler FileSystem::FindHandler falls back to.
// Mounted over others it would take all their paths.
bool LocalFileSystemPosix::HandlesPath(const char*)
{
    return true;
}

// Looks the home directory up once and keeps the answer, even an empty one. HOME wins over the
// user database. The reference is used after the lock is released, which works because m_Home is
// written only during that first lookup.
const EngineString& LocalFileSystemPosix::GetHomeDirectory()
{
    std::lock_guard<std::mutex> lock(g_PathsLock);
    if (!m_HomeLooked)
    {
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] != '\0')
        {
            m_Home = home;
        }
        else
        {
            struct passwd entry;
            struct passwd* found = nullptr;
            char buffer[4096];
            if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir)
                m_Home = found->pw_dir;
        }
        m_HomeLooked = true;
    }
    return m_Home;
}

EngineString LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (path == nullptr)
        return EngineString();
    if (IsAbsolutePath(path))
        return path;
    if (path[0] == '~')
        return GetHomeDirectory() + (path + 1);
    // Relative paths are joined to the directory stored by SetCurrentDirectoryPath, not to the
    // process's working directory.
    return JoinPath(GetCurrentDirectoryPath(), path);
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

bool LocalFileSystemPosix::Attach(FilePathEntry& entry)
{
    entry.SetHandlers(this, this);
    return true;
}

void LocalFileSystemPosix::Release(FilePathEntry&) {}

const char* LocalFileSystemPosix::GetName()
{
    return "Local";
}

// Works on the text alone and does not look at the disk. "/a/b/" gives "/a", "a\b" gives "a", and
// "/a" gives an empty parent with true. A single name such as "a" gives false and leaves the
// parent untouched.
bool LocalFileSystemPosix::GetParentFolder(const char* path, EngineString& parent)
{
    if (path == nullptr)
        return false;
    EngineString text = path;
    ConvertBackslashes(text);
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == EngineString::npos)
        return false;
    parent = text.substr(0, slash);
    return true;
}

// The result points into the argument and lives only as long as it does. A backslash counts only
// when there is no slash at all, so "a/b\c" gives "b\c"; a trailing slash gives an empty name.
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (path == nullptr)
        return "";
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(const char* path)
{
    struct stat st;
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(const char* path)
{
    struct stat st;
    return path != nullptr && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

DateTime LocalFileSystemPosix::GetLastModified(const char* path)
{
    struct stat st;
    return StatOf(path, st) ? DateTime::FromPosixSeconds(st.st_mtime) : DateTime();
}

namespace
{
// Answers for a folder by asking its children in turn until one is locked, and for a file by
// trying to take the lock itself. The chain plays the same part as in EnumerateLocal.
bool IsLockedLocal(LocalFileSystemPosix& local, const char* path, std::vector<FileIdentity>& chain)
{
    const EngineString absolute = GetFileSystem().ToAbsolutePath(path);
    if (local.IsDirectory(absolute.c_str()))
    {
        FileIdentity id;
        const bool tracked = IdentityOf(absolute.c_str(), id);
        if (tracked)
        {
            // A link back to a folder being searched adds nothing new.
            if (std::find(chain.begin(), chain.end(), id) != chain.end())
                return false;
            chain.push_back(id);
        }
        dynamic_array<FileEntryInfo> records;
        // A listing that is not recursive never touches its chain, so an empty one is passed; this
        // function keeps track of the descent itself.
        std::vector<FileIdentity> unused;
        // A folder that cannot be listed cannot be shown to be free.
        bool locked = !EnumerateLocal(absolute.c_str(), records, false, 0, unused);
        std::set<EngineString> children;
        for (const FileEntryInfo& record : records)
            children.insert(record.path);
        for (auto it = children.begin(); !locked && it != children.end(); ++it)
            locked = IsLockedLocal(local, it->c_str(), chain);
        if (tracked)
            chain.pop_back();
        return locked;
    }
    // A path that is not there cannot be locked.
    if (!local.Exists(absolute.c_str()))
        return false;
    FilePathEntry entry;
    entry.SetPathInHandler(absolute.c_str(), &local);
    FileAccessor file;
    // A file that exists but cannot be opened for reading is reported as locked.
    if (!file.Open(entry, kFileOpenRead, 0))
        return true;
    FILE* stream = StreamOf(file.GetEntry());
    bool locked = true;
    if (stream != nullptr)
    {
        const int fd = fileno(stream);
        // LOCK_NB makes flock fail at once instead of waiting for the holder. A lock that was
        // obtained is dropped again right away, so the answer holds only for this moment.
        locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!locked)
            flock(fd, LOCK_UN);
    }
    file.Close();
    return locked;
}
} // namespace

bool LocalFileSystemPosix::IsFileLocked(const char* path)
{
    std::vector<FileIdentity> chain;
    return path != nullptr && IsLockedLocal(*this, path, chain);
}

// Accepts every attribute without doing anything; a platform with real attributes overrides it.
bool LocalFileSystemPosix::SetFileAttributes(const char*, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateEmptyFile(const char* path)
{
    // Mode "w" also empties a file that already exists, so a caller that wants to keep one must
    // check first, as CreateFileIfMissing does.
    FILE* stream = path ? std::fopen(path, "w") : nullptr;
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(const char* path)
{
    // Makes one level only. An existing folder or a missing parent gives false.
    return path != nullptr && mkdir(path, 0755) == 0;
}

bool LocalFileSystemPosix::Delete(const char* path, bool recursive)
{
    if (path == nullptr)
        return false;
    // IsDirectory follows links, so the second test is what keeps a link to a folder from having
    // the target's content deleted.
    if (IsDirectory(path) && !IsSymLink(path))
    {
        if (recursive)
        {
            dynamic_array<FileEntryInfo> records;
            std::vector<FileIdentity> unused;
            EnumerateLocal(path, records, false, 0, unused);
            // Children stay in this file system whatever their names hold.
            for (const FileEntryInfo& record : records)
                Delete(record.path, true);
        }
        // Results of the children are not collected: whatever could not be deleted keeps the
        // folder non-empty, rmdir refuses it and the failure shows here. Without the recursive
        // flag a folder that is not empty fails the same way.
        return rmdir(path) == 0;
    }
    // A file, or a link (to a folder too): the link goes, never its target.
    return unlink(path) == 0;
}

bool LocalFileSystemPosix::DeleteRecursively(FilePathEntry& entry)
{
    Delete(entry.GetPath(), true);
    return true;
}

bool LocalFileSystemPosix::ResolveSymLink(const char* path, FilePathEntry& target)
{
    if (IsSymLink(path))
    {
        char buffer[1024];
        const ssize_t n = readlink(path, buffer, sizeof(buffer));
        // readlink adds no terminator and cuts a long target silently. A full buffer may therefore
        // be a cut one and is refused, which also leaves room for the zero written below.
        if (n < 0 || n >= static_cast<ssize_t>(sizeof(buffer)))
            return false;
        buffer[n] = '\0';
        return target.SetPath(buffer);
    }
    return target.SetPath(path);
}

bool LocalFileSystemPosix::Copy(const char* from, const char* to)
{
    FilePathEntry fromEntry;
    FilePathEntry toEntry;
    // Both paths are bound to this handler directly, so neither can be claimed by another mounted
    // file system.
    if (!fromEntry.SetPathInHandler(from, this) || !toEntry.SetPathInHandler(to, this))
        return false;
    FileAccessor source;
    FileAccessor target;
    if (!source.Open(fromEntry, kFileOpenRead, 0) || !target.Open(toEntry, kFileOpenWrite, 0))
        return false;
    const uint64_t size = source.Size();
    if (size == 0)
        return true;
    // A file of 100000 bytes is copied as 65536 and then 34464 bytes; a small file gets a buffer
    // of just its own size.
    const uint64_t bufferSize = std::min<uint64_t>(size, 65536);
    std::vector<char> buffer(bufferSize);
    uint64_t written = 0;
    while (written < size)
    {
        uint64_t read = 0;
        uint64_t count = 0;
        // The size was fixed before the loop, so a source that shrinks meanwhile runs dry here and
        // fails the copy.
        if (!source.Read(std::min(bufferSize, size - written), buffer.data(), &read) || read == 0)
            return false;
        if (!target.Write(read, buffer.data(), &count) || count != read)
            return false;
        written += count;
    }
    // Closing writes out the last buffered bytes, so its result decides whether the copy
    // succeeded.
    return target.Close();
}

bool LocalFileSystemPosix::Move(FilePathEntry& from, FilePathEntry& to)
{
    const EngineString source = ToAbsolutePath(from.GetPath());
    const EngineString target = ToAbsolutePath(to.GetPath());
    const int result = std::rename(source.c_str(), target.c_str());
    // The error goes to the source entry only. A target on another file system shows there as
    // kFileErrorDifferentFileSystem.
    from.SetLastError(result == 0 ? kFileErrorNone : ErrorFromErrno(errno));
    return result == 0;
}

bool LocalFileSystemPosix::ExistsForMode(FilePathEntry& entry, int32_t mode)
{
    // Modes 0 and 2 ask whether the path exists; an odd mode answers false without looking at the
    // disk.
    return (mode & 1) == 0 && Exists(entry.GetPath());
}

bool LocalFileSystemPosix::Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, void*,
                                     uint32_t filter)
{
    if (path == nullptr)
        return false;
    std::vector<FileIdentity> chain;
    return EnumerateLocal(path, records, recursive, filter, chain);
}

bool LocalFileSystemPosix::Exists(const char* path)
{
    return path != nullptr && access(path, F_OK) == 0;
}

EngineString LocalFileSystemPosix::GetApplicationPath()
{
    std::lock_guard<std::mutex> lock(g_PathsLock);
    // The return value is a copy made while the lock is held, so a later SetApplicationPath cannot
    // change it under the caller.
    return g_ApplicationPath;
}

EngineString LocalFileSystemPosix::GetApplicationContentsPath()
{
    return GetParentDirectory(GetApplicationPath());
}

EngineString LocalFileSystemPosix::GetCachesPath()
{
    return LocalFileSystemHandler::GetCachesPath();
}

EngineString LocalFileSystemPosix::GetCurrentDirectoryPath()
{
    std::lock_guard<std::mutex> lock(g_PathsLock);
    return g_CurrentDirectory;
}

EngineString LocalFileSystemPosix::SetCurrentDirectoryPath(const char* path)
{
    std::lock_guard<std::mutex> lock(g_PathsLock);
    EngineString previous = g_CurrentDirectory;
    const size_t length = path ? std::strlen(path) : 0;
    // At most 1039 bytes fit beside the terminator in the 1040-byte buffer. A longer path changes
    // nothing, while null or an empty path clears the directory.
    if (length <= static_cast<size_t>(kMaxFilePathLength))
    {
        if (length)
            std::memcpy(g_CurrentDirectory, path, length);
        g_CurrentDirectory[length] = '\0';
    }
    return previous;
}

void LocalFileSystemPosix::SetApplicationPath(const char* path)
{
    std::lock_guard<std::mutex> lock(g_PathsLock);
    const size_t length = path ? std::strlen(path) : 0;
    // A path that is too long is dropped without a report, and the earlier one stays.
    if (length <= static_cast<size_t>(kMaxFilePathLength))
    {
        if (length)
            std::memcpy(g_ApplicationPath, path, length);
        g_ApplicationPath[length] = '\0';
    }
}

// ---------------------------------------------------------------------------
// LocalFileSystemiPhone

namespace
{
// Folder callbacks are optional; a missing one reads as an empty path.
EngineString Root(const char* (*folder)())
{
    return folder != nullptr ? EngineString(folder()) : EngineString();
}
} // namespace

const FileSystemRoots& CurrentFileSystemRoots()
{
    // Stands in when no roots are registered. Its members are null, so callers always get a valid
    // reference but must test each callback before calling it. Being static, it outlives the call.
    static constexpr FileSystemRoots kNone{};
    const FileSystemRoots* roots = Service<const FileSystemRoots>::Get();
    return roots != nullptr ? *roots : kNone;
}

EngineString LocalFileSystemiPhone::GetApplicationPath()
{
    return Root(CurrentFileSystemRoots().bundlePath);
}

EngineString LocalFileSystemiPhone::GetApplicationContentsPath()
{
    // Here the bundle is itself the contents folder, whereas the POSIX handler takes the parent of
    // the application path.
    return GetApplicationPath();
}

EngineString LocalFileSystemiPhone::GetDataPath()
{
    const EngineString data = Root(CurrentFileSystemRoots().dataPath);
    // Without a registered data folder, the inherited path is used.
    return data.empty() ? LocalFileSystemPosix::GetDataPath() : data;
}

EngineString LocalFileSystemiPhone::GetCachesPath()
{
    return Root(CurrentFileSystemRoots().cachesPath);
}

bool LocalFileSystemiPhone::SetFileAttributes(const char* path, uint32_t mask, uint32_t values)
{
    const bool result = LocalFileSystemPosix::SetFileAttributes(path, mask, values);
    const uint32_t backupBits = kFileAttributeTemporary | kFileAttributeExcludedFromBackup;
    // Only a mask naming one of the two backup bits reaches the platform callback, whose result
    // then replaces the inherited one. Mask 8 with values 8 passes 1, and mask 8 with values 0
    // passes 0; a return above 0 means success.
    if ((mask & backupBits) && CurrentFileSystemRoots().excludeFromBackup != nullptr)
        return CurrentFileSystemRoots().excludeFromBackup(path, (values & backupBits) ? 1 : 0) > 0;
    return result;
}
