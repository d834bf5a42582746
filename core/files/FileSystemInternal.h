#pragma once
// Helpers shared by the handlers of this folder; not for other code.
#include "core/files/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// A file's identity on the device, to notice a folder seen before through a
// symbolic link.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// Whether a record is dropped by an EnumerateFilter.
bool EnumerateFilterDrops(bool isDirectory, bool isHidden, const char* name, uint32_t filter);
// record.path = prefix + name; false, and the record untouched, when the
// result would not fit.
bool FillEntryPath(FileEntryInfo& record, const char* prefix, size_t prefixLength, const char* name);

// The file system when start-up (or a first use) has built it, else null.
FileSystem* GetFileSystemIfCreated();
