/*
 * Resolves archive names to the files behind them through a table of redirects. AddRedirect fills
 * the table and mounts the handler on first use; Attach follows the redirects, rewriting the
 * entry's path, until another handler owns it, and that handler does the binding. Names are cut
 * down to a key by KeyOf both when stored and when looked up, so the two sides agree. One shared
 * instance is made on demand and destroyed at shutdown; its lock guards the pointer to it, not the
 * table.
 */
#include "core/files/ArchiveFileSystem.h"

#include "core/files/FileSystemInternal.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"

#include <cstring>
#include <mutex>
#include <sparsehash/dense_hash_map>

namespace
{
// 64-bit: start 5381, times 33, then xor with the byte as a signed value.
struct ArchiveKeyHash
{
    // The key "a" gives 5381 * 33 = 177573, xor 97 = 177604. A byte of 0x80 or more is
    // sign-extended and so flips the upper 56 bits as well; the int8_t cast makes this the same
    // whether or not char is signed.
    size_t operator()(const EngineString& key) const
    {
        uint64_t hash = 5381;
        for (char c : key)
            hash = (hash * 33) ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(c)));
        return static_cast<size_t>(hash);
    }
};

// Redirect chains through other archive names end after this many steps,
// so a loop of redirects cannot recurse without end.
const int kMaxRedirectHops = 8;

std::mutex g_ArchiveLock;
AssetBundleFileSystem* g_Archive = nullptr;

void ArchiveShutdown(void*)
{
    DestroyArchiveFileSystem();
}
// Registers a shutdown step only; the handler itself is made on demand by GetArchiveFileSystem.
StartupShutdownRegistrar g_ArchiveRegistrar(nullptr, ArchiveShutdown);
} // namespace

struct ArchiveRedirectTable
{
    ArchiveRedirectTable()
    {
        // dense_hash_map needs its empty key before any insert. Neither marker may be used as a
        // real key, which is why AddRedirect and GetRedirect turn both away.
        map.set_empty_key(EngineString());
        map.set_deleted_key("<>");
    }
    google::dense_hash_map<EngineString, EngineString, ArchiveKeyHash> map;
};

AssetBundleFileSystem::AssetBundleFileSystem(const char* root)
    : m_Table(velto::NewWithLabel<ArchiveRedirectTable>(kMemFile)), m_Fallback(nullptr), m_Root(root ? root : ""),
      m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    velto::DeleteWithLabel(m_Table, kMemFile);
    velto::DeleteWithLabel(m_Fallback, kMemFile);
}

// With the root "archive:/", the names "archive:/CAB-1", "/CAB-1" and "CAB-1" all give "CAB-1".
// The result points into the given name, so it lives no longer than that does.
const char* AssetBundleFileSystem::KeyOf(const char* name) const
{
    if (name == nullptr)
        return "";
    if (std::strncmp(name, m_Root.c_str(), m_Root.size()) == 0)
        name += m_Root.size();
    while (*name == '/')
        ++name;
    return name;
}

void AssetBundleFileSystem::AddRedirect(const char* name, const char* targetPath)
{
    if (!m_Mounted)
    {
        GetFileSystem().Mount(this);
        m_Mounted = true;
    }
    const EngineString key = KeyOf(name);
    // The empty key marks free buckets in the table; a name without a key
    // cannot be redirected.
    if (key.empty() || key == "<>")
        return;
    m_Table->map[key] = targetPath ? targetPath : "";
}

// Returns a copy, so a later AddRedirect that moves the table's contents cannot disturb the
// caller.
EngineString AssetBundleFileSystem::GetRedirect(const char* name) const
{
    const EngineString key = KeyOf(name);
    if (key.empty() || key == "<>")
        return EngineString();
    auto it = m_Table->map.find(key);
    return it != m_Table->map.end() ? it->second : EngineString();
}

// Takes ownership and deletes the previous handler. Setting the current one again must do nothing,
// or it would be deleted and then kept.
void AssetBundleFileSystem::SetFallbackHandler(FileSystemHandler* handler)
{
    if (handler == m_Fallback)
        return;
    velto::DeleteWithLabel(m_Fallback, kMemFile);
    m_Fallback = handler;
}

bool AssetBundleFileSystem::HandlesPath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

EngineString AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return JoinPath(m_Root, path ? path : "");
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path)
{
    return HandlesPath(path);
}

// If "a" leads to "archive:/b" and that to "/data/b", the first round rewrites the path to
// "archive:/b", which is still ours, and the second to "/data/b", whose handler takes over. A name
// without a redirect goes to the fallback under the path reached so far.
bool AssetBundleFileSystem::Attach(FilePathEntry& entry)
{
    FileSystem& fs = GetFileSystem();
    for (int hop = 0; hop < kMaxRedirectHops; ++hop)
    {
        const EngineString target = GetRedirect(entry.GetPath());
        if (target.empty())
        {
            FileSystemHandler* handler = m_Fallback;
            if (handler == nullptr)
                handler = fs.GetLocalHandler();
            return handler->Attach(entry);
        }
        // A target too long to hold stays unbound rather than cut.
        if (!entry.ReplacePath(target.c_str()))
        {
            entry.SetHandlers(nullptr, nullptr);
            entry.SetLastError(kFileErrorOther);
            return false;
        }
        FileSystemHandler* handler = fs.FindHandler(entry.GetPath());
        if (handler != this)
            return handler->Attach(entry);
    }
    // The last permitted redirect still led back to this handler, so the entry is left unbound
    // with an error.
    entry.SetHandlers(nullptr, nullptr);
    entry.SetLastError(kFileErrorOther);
    return false;
}

// Attach keeps nothing per entry, so there is nothing to give back.
void AssetBundleFileSystem::Release(FilePathEntry&) {}

const char* AssetBundleFileSystem::GetName()
{
    return "ArchiveRedirect";
}

bool AssetBundleFileSystem::DeleteRecursively(FilePathEntry& entry)
{
    Delete(entry.GetPath(), true);
    return true;
}

AssetBundleFileSystem* GetArchiveFileSystem()
{
    // Held while building too, so that two first callers get the same instance.
    std::lock_guard<std::mutex> lock(g_ArchiveLock);
    if (g_Archive == nullptr)
        g_Archive = velto::NewWithLabel<AssetBundleFileSystem>(kMemFile, "archive:/");
    return g_Archive;
}

void DestroyArchiveFileSystem()
{
    AssetBundleFileSystem* archive;
    {
        // The pointer is taken out under the lock and the rest done outside it, so one caller
        // alone gets to destroy the handler.
        std::lock_guard<std::mutex> lock(g_ArchiveLock);
        archive = g_Archive;
        g_Archive = nullptr;
    }
    if (archive == nullptr)
        return;
    // Asks for the file system only if it exists, rather than creating one during shutdown.
    // Unmounting comes before the delete, or the file system would keep a dangling handler.
    if (FileSystem* fs = GetFileSystemIfCreated())
        fs->Unmount(archive);
    velto::DeleteWithLabel(archive, kMemFile);
}
