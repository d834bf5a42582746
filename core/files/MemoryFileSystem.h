#pragma once
// Files kept in memory under "mem:/". Keys are case-folded (ASCII) and have
// no parent entries: a file may exist without its folder.
#include "core/base/Mutex.h"
#include "core/files/FileSystem.h"
#include "core/memory/EngineString.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/ThreadSharedObject.h"
#include "core/memory/dynamic_array.h"

#include <cstdint>

// Reference-counted contents of one memory file. Every operation takes the
// object's own lock.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : m_Label(label) {}
    ~MemoryFileData() override;

    // Destroys the object with the last reference.
    void Release() { ThreadSharedObject::Release(m_Label); }

    // One contiguous pointer to every byte (null when empty), exclusive until
    // Unlock, which must follow even a null answer. Files of more than one
    // block hand out a temporary copy.
    virtual void* Lock() = 0;
    virtual void Unlock(void* pointer) = 0;
    virtual uint64_t Read(uint64_t offset, uint64_t size, void* destination) = 0;
    virtual uint64_t Write(uint64_t offset, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;

    MemoryLabel GetLabel() const { return m_Label; }

protected:
    MemoryLabel m_Label;
    Mutex m_Mutex;
};

// Contents in fixed-size blocks that grow as they are written; bytes never
// written read as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    enum : uint64_t
    {
        kDefaultBlockSize = 8192
    };
    explicit MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    void* Lock() override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

private:
    uint8_t* Block(size_t index);
    void ZeroRange(uint64_t from, uint64_t to);

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_FileSize;
    void* m_LockedCopy;
};

// One contiguous array, owned or wrapping a caller's buffer without copying.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // Wraps `data` (size bytes). An owned buffer must come from the file
    // label's allocator (VELTO_MALLOC(label, ...)); it is freed with the
    // contents. Null data gives an empty file with `size` bytes reserved.
    SingleBlockMemoryFileData(MemoryLabel label, void* data, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    void* Lock() override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;

private:
    void Reserve(uint64_t capacity);

    uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
};

// An open file.
class IFile
{
public:
    virtual ~IFile();
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    virtual bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, int32_t origin) = 0;
    virtual uint64_t Tell() const = 0;
    virtual bool SetLength(uint64_t size) = 0;
    virtual uint64_t Size() const = 0;
};

// One open memory file: a reference to the contents and a position.
class MemoryFile : public IFile
{
public:
    // Null contents: the file makes its own empty block contents.
    MemoryFile(MemoryFileData* contents, FileOpenMode mode, MemoryLabel label);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Contents != nullptr; }
    void Close() override;
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // Origin 3 counts from the end as the local handler does: size + offset.
    // A position past the end (or before the start) fails and leaves it.
    bool Seek(int64_t offset, int32_t origin) override;
    uint64_t Tell() const override { return m_Position; }
    bool SetLength(uint64_t size) override;
    uint64_t Size() const override;

    MemoryFileData* GetContents() const { return m_Contents; }
    FileOpenMode GetMode() const { return m_Mode; }

private:
    MemoryFileData* m_Contents;
    FileOpenMode m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position;
};

struct MemoryFileEntries;

class MemoryFileSystem : public FileSystemHandler
{
public:
    // Entry states.
    enum : int32_t
    {
        kStateOpenForReading = 1,
        kStateOpenForWriting = 2,
        kStateIdle = 8,
    };

    MemoryFileSystem(const char* prefix, MemoryLabel label);
    ~MemoryFileSystem() override;

    bool Open(FilePathEntry& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t size, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FilePathEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FilePathEntry& entry) override;
    bool Seek(FilePathEntry& entry, int64_t offset, int32_t origin) override;
    uint64_t Tell(FilePathEntry& entry) override;
    bool SetLength(FilePathEntry& entry, uint64_t size) override;
    uint64_t Size(FilePathEntry& entry) override;

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    bool Attach(FilePathEntry& entry) override;
    void Release(FilePathEntry& entry) override;
    const char* GetName() override;
    bool GetParentFolder(const char* path, EngineString& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(const char* path) override;
    DateTime GetLastModified(const char* path) override;
    bool IsFileLocked(const char* path) override;
    bool CreateEmptyFile(const char* path) override;
    bool CreateDirectory(const char* path) override;
    bool Delete(const char* path, bool recursive) override;
    bool Move(FilePathEntry& from, FilePathEntry& to) override;
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, void* context,
                   uint32_t filter) override;
    bool Exists(const char* path) override;

    // Gives the path new contents over the caller's bytes, without copying.
    // With takeOwnership the bytes must come from VELTO_MALLOC with this file
    // system's label. False only for a path too long to name.
    bool AddFile(const char* path, void* data, uint64_t size, bool takeOwnership);
    // Only the root is left.
    bool IsEmpty() const;
    // The entry's state (kState...), 0 when missing.
    int32_t GetEntryState(const char* path) const;
    EngineString GetKey(const char* path) const;

private:
    MemoryLabel m_Label;
    EngineString m_Prefix; // without its trailing "/"
    mutable Mutex m_Mutex;
    MemoryFileEntries* m_Entries;
};
