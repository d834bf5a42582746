#pragma once
// "archive:/" names for the files of a downloaded archive: a redirect table
// to wherever each file really lives. Binding an archive name hands the entry
// to the handler of its target.
#include "core/files/FileSystem.h"
#include "core/memory/EngineString.h"

struct ArchiveRedirectTable;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* root);
    ~AssetBundleFileSystem() override;

    // Mounts the handler on its first call; a later redirect of the same
    // name replaces the earlier one.
    void AddRedirect(const char* name, const char* targetPath);
    // The target of a name, empty when there is none.
    EngineString GetRedirect(const char* name) const;
    // Handler for names without a redirect (owned); null means the local one.
    void SetFallbackHandler(FileSystemHandler* handler);

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    bool Attach(FilePathEntry& entry) override;
    void Release(FilePathEntry& entry) override;
    const char* GetName() override;
    bool DeleteRecursively(FilePathEntry& entry) override;

private:
    const char* KeyOf(const char* name) const;

    ArchiveRedirectTable* m_Table;
    FileSystemHandler* m_Fallback;
    EngineString m_Root;
    bool m_Mounted;
};

// Built with the root "archive:/" on first use.
AssetBundleFileSystem* GetArchiveFileSystem();
// Shut-down step: unmounts and destroys the handler; a second call does nothing.
void DestroyArchiveFileSystem();
