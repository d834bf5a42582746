// The disk cache as the procedural output cache sees it: folders of the
// current cache, their "__info" file lists, their use times and the room
// reserved before a write.
#include "core/base/Service.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/textures/procedural/SubstanceCacheStore.h"

namespace
{
EngineString FolderPath(const char* name, bool create)
{
    return GetCachingManager().GetCurrentCache().GetPath(name, create);
}

bool ReadFileList(const char* folder, std::vector<EngineString>& files)
{
    int64_t time = 0;
    files.clear();
    return Cache::ReadEntryInfo(folder, &time, &files);
}

bool WriteFileList(const char* folder, const std::vector<EngineString>& files)
{
    return Cache::WriteEntryInfoNow(folder, files) != 0;
}

void MarkUsed(const char* folder)
{
    GetCachingManager().GetCurrentCache().TouchEntry(folder, GetCacheTime());
}

bool Reserve(uint64_t bytes)
{
    return GetCachingManager().GetCurrentCache().FreeSpace(bytes);
}

const SubstanceCacheStore kStore{&FolderPath, &ReadFileList, &WriteFileList, &MarkUsed, &Reserve};
} // namespace

void RegisterSubstanceCacheStore()
{
    Service<const SubstanceCacheStore>::Set(&kStore);
}
