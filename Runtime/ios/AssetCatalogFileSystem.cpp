/*
 * Serves read-only files under a path prefix from an asset folder, by default one inside the
 * application bundle. Opening reads the whole file into memory and hangs it on the entry, so later
 * reads, seeks and size queries on that entry no longer touch the disk. Paths become file names in
 * one place, AssetFile, which returns an empty string for a refused name; loading and length
 * queries both go through it. The entry's open-file pointer owns the loaded asset until Close or a
 * repeated Open deletes it.
 */
#include "Runtime/ios/AssetCatalogFileSystem.h"

#include "core/files/PathNameUtility.h"
#include "Runtime/ios/PlatformPaths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct AssetCatalogFileSystemHandler::OpenAsset
{
    std::string bytes;
    uint64_t position = 0;
};

namespace
{
// No empty, "." or ".." component and no leading '/': the name stays inside
// the asset folder whatever the path holds.
bool IsContainedName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // Running up to and including the size catches a trailing slash: for "a/" the second pass
    // starts at 2, finds an empty part and refuses the name. For "a" the start moves to 2, past
    // the size of 1, and the loop ends.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool ReadWholeFile(const std::string& file, std::string& bytes)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Opening a directory read-only can succeed, so the file type is checked before reading.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok)
    {
        bytes.assign(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (ok && done < bytes.size())
        {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            // A signal interrupted the read before any data came; try again.
            if (n < 0 && errno == EINTR)
                continue;
            // Zero here means the file ended before the size fstat reported. That counts as
            // failure, since the rest of the buffer would hold only filler zeros.
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const char* assetFolder)
    : m_Prefix(prefix != nullptr ? prefix : ""), m_Folder(assetFolder != nullptr ? assetFolder : "")
{
}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

std::string AssetCatalogFileSystemHandler::AssetNameForPath(const char* path) const
{
    if (path == nullptr)
        return std::string();
    size_t i = 0;
    while (i < m_Prefix.size() && path[i] != '\0' && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return std::string(path + i);
}

std::string AssetCatalogFileSystemHandler::AssetFile(const char* path) const
{
    const std::string name = AssetNameForPath(path);
    if (!IsContainedName(name))
        return std::string();
    const std::string folder = m_Folder.empty() ? std::string(ShellGetBundlePath()) + "/AssetCatalog" : m_Folder;
    return folder + "/" + name;
}

bool AssetCatalogFileSystemHandler::LoadAsset(const char* path, std::string& bytes) const
{
    const std::string file = AssetFile(path);
    return !file.empty() && ReadWholeFile(file, bytes);
}

bool AssetCatalogFileSystemHandler::AssetLength(const char* path, uint64_t& length) const
{
    const std::string file = AssetFile(path);
    struct stat st;
    // Directories and unreadable files count as missing, in line with what LoadAsset can open.
    if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(file.c_str(), R_OK) != 0)
        return false;
    length = static_cast<uint64_t>(st.st_size);
    return true;
}

bool AssetCatalogFileSystemHandler::Open(FilePathEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    OpenAsset* asset = new OpenAsset;
    // Loads before changing the entry, so a failed reopen leaves the earlier asset and its
    // position in place and only sets the error.
    if (!LoadAsset(entry.GetPath(), asset->bytes))
    {
        delete asset;
        entry.SetLastError(kFileErrorNotFound);
        return false;
    }
    // The pointer is an OpenAsset only when this handler set it, hence the check before the cast.
    if (entry.GetAccessorHandler() == this)
        delete static_cast<OpenAsset*>(entry.GetOpenFile()); // opened again without a close
    entry.SetHandlers(this, this);
    entry.SetOpenFile(asset);
    entry.SetLastError(kFileErrorNone);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer,
                                           uint64_t* bytesRead)
{
    OpenAsset* asset = static_cast<OpenAsset*>(entry.GetOpenFile());
    if (asset == nullptr)
    {
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    const uint64_t length = asset->bytes.size();
    uint64_t count = 0;
    if (offset <= length)
    {
        // Clamps to what is left: with 10 bytes, offset 8 and size 5, it copies 2. Comparing with
        // length - offset avoids the overflow that offset + size could cause. Reading at the end
        // succeeds with a count of 0.
        count = size < length - offset ? size : length - offset;
        if (count > 0)
            std::memcpy(buffer, asset->bytes.data() + offset, static_cast<size_t>(count));
    }
    if (bytesRead != nullptr)
        *bytesRead = count;
    // A read from beyond the end leaves the position where it was asked.
    asset->position = offset + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    OpenAsset* asset = static_cast<OpenAsset*>(entry.GetOpenFile());
    // ReadAt moves the position, so successive reads continue from each other. With nothing open
    // the 0 is irrelevant, as ReadAt fails by itself.
    return ReadAt(entry, asset != nullptr ? asset->position : 0, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FilePathEntry& entry)
{
    OpenAsset* asset = static_cast<OpenAsset*>(entry.GetOpenFile());
    if (asset == nullptr)
        return false;
    delete asset;
    // Clearing the pointer makes a second Close return false instead of deleting the asset again.
    entry.SetOpenFile(nullptr);
    entry.SetLastError(kFileErrorNone);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FilePathEntry& entry, int64_t offset, int32_t origin)
{
    OpenAsset* asset = static_cast<OpenAsset*>(entry.GetOpenFile());
    if (asset == nullptr)
        return false;
    const int64_t length = static_cast<int64_t>(asset->bytes.size());
    int64_t base;
    if (origin == kFileSeekBegin)
        base = 0;
    else if (origin == kFileSeekCurrent)
        base = static_cast<int64_t>(asset->position);
    else if (origin == kFileSeekEnd)
        base = length;
    else
        return false;
    // Checks the range before adding, because signed overflow is undefined. With base 5 and offset
    // INT64_MAX, 5 > 0 holds and the seek is refused.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        return false;
    const int64_t position = base + offset;
    // The end itself is a valid position. A refused seek leaves the old position unchanged.
    if (position < 0 || position > length)
        return false;
    asset->position = static_cast<uint64_t>(position);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Tell(FilePathEntry& entry)
{
    const OpenAsset* asset = static_cast<const OpenAsset*>(entry.GetOpenFile());
    return asset != nullptr ? asset->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FilePathEntry& entry)
{
    // An open entry reports its loaded bytes, even if the file has changed since; otherwise the
    // file is queried, and 0 stands for a missing or an empty one.
    if (const OpenAsset* asset = static_cast<const OpenAsset*>(entry.GetOpenFile()))
        return asset->bytes.size();
    uint64_t length = 0;
    return AssetLength(entry.GetPath(), length) ? length : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    // An empty prefix must claim nothing: strncmp over zero characters would match every path.
    return path != nullptr && !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

EngineString AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return JoinPath(m_Prefix, path != nullptr ? path : "");
}

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path)
{
    return HandlesPath(path);
}

bool AssetCatalogFileSystemHandler::Attach(FilePathEntry& entry)
{
    // Only binds the entry to this handler; it neither loads the asset nor checks that it exists.
    entry.SetHandlers(this, this);
    return true;
}

const char* AssetCatalogFileSystemHandler::GetName()
{
    return "AssetCatalog";
}

bool AssetCatalogFileSystemHandler::Exists(const char* path)
{
    // The length is discarded; only the lookup's success matters. A null path yields an empty name
    // and so false.
    uint64_t length = 0;
    return AssetLength(path, length);
}
