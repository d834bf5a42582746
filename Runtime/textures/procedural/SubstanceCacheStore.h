#pragma once
// What the procedural output cache needs of the engine's disk cache, which
// the online subsystem owns and fills in (Service<const SubstanceCacheStore>):
// a named folder of the current cache, its file list with a time, marking
// it used, room before a write. Any thread (the disk cache locks).
#include "core/memory/EngineString.h"

#include <cstdint>
#include <vector>

struct SubstanceCacheStore
{
    // The folder's full path, created when asked; empty without a cache.
    EngineString (*folderPath)(const char* name, bool create);
    // False when the list cannot be read.
    bool (*readFileList)(const char* folder, std::vector<EngineString>& files);
    // With the current time.
    bool (*writeFileList)(const char* folder, const std::vector<EngineString>& files);
    void (*markUsed)(const char* folder);
    // May evict other folders; false without room.
    bool (*reserve)(uint64_t bytes);
};
