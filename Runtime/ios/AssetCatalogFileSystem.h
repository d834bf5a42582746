#pragma once
// Read-only file system for the application's data assets: paths starting
// with the prefix ("res:") name an asset, whose bytes are held in memory while
// the file is open. On this platform the assets are the files of a folder in
// the bundle ("<bundle>/AssetCatalog" unless given); an asset name may not
// leave that folder.
#include "core/files/FileSystem.h"

#include <string>

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix, const char* assetFolder = nullptr);
    ~AssetCatalogFileSystemHandler() override;

    bool Open(FilePathEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Close(FilePathEntry& entry) override;
    // Origin 3 counts from the end like every handler (end + offset); an
    // unknown origin is refused.
    bool Seek(FilePathEntry& entry, int64_t offset, int32_t origin) override;
    uint64_t Tell(FilePathEntry& entry) override;
    uint64_t Size(FilePathEntry& entry) override;

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    bool Attach(FilePathEntry& entry) override;
    const char* GetName() override;
    bool Exists(const char* path) override;

    // The asset a path names: the path past the characters it shares with the
    // prefix, then past every '/'.
    std::string AssetNameForPath(const char* path) const;

private:
    struct OpenAsset;
    // False when the asset is missing or its name leaves the folder.
    bool LoadAsset(const char* path, std::string& bytes) const;
    bool AssetLength(const char* path, uint64_t& length) const;
    std::string AssetFile(const char* path) const;

    std::string m_Prefix;
    std::string m_Folder; // empty: "<bundle>/AssetCatalog", looked up when used
};
