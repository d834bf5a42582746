#pragma once
// The "__lock" file of a folder being written or held: open for writing and,
// on the local file system, exclusively locked, so the cache's lock test
// sees the folder as busy.
#include "core/files/FileUtilities.h"

#include <string_view>

class CacheLockFile
{
public:
    CacheLockFile() = default;
    ~CacheLockFile() { Close(); }
    CacheLockFile(const CacheLockFile&) = delete;
    CacheLockFile& operator=(const CacheLockFile&) = delete;

    bool Open(std::string_view path);
    void Close();
    bool IsOpen() const { return m_Fd >= 0 || m_File.IsOpen(); }

private:
    int m_Fd = -1;
    SimpleFile m_File;
};
