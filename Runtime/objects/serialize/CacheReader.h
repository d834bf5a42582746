#pragma once
// Block sources and sinks beneath the stream cursors: a file read two blocks
// at a time, byte arrays and lists of blocks in memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/AsyncReadManager.h"
#include "core/files/MappedFileView.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/dynamic_array.h"

class SimpleFile;

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // False when the bytes could not all be read (the destination is zeroed).
    virtual bool DirectRead(void* destination, uint64_t position, uint64_t size) = 0;
    // Whether [position, position + size) holds `bytes`; false as well when
    // the range cannot be read. Compared where the bytes lie when they can
    // be, without a copy.
    virtual bool HoldsBytes(const void* bytes, uint64_t position, uint64_t size);
    // The window of block i; an empty window when the block does not exist or
    // could not be read.
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint64_t GetDataLength() const = 0;
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    virtual bool CompleteWriting(uint64_t size) = 0;
    virtual bool IsFileWriter() const { return false; }
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint64_t GetDataLength() const = 0;
};

enum : uint32_t
{
    kMemoryCacheBlockSize = 256,
    kSerializedFileCacheBlockSize = 7168,
};

class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data), m_LockCount(0) {}
    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    bool HoldsBytes(const void* bytes, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint64_t GetDataLength() const override { return m_Data.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Data;
    int m_LockCount;
};

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(const dynamic_array<uint8_t*>& blocks, int32_t length, uint64_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }
    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "none"; }
    uint64_t GetDataLength() const override { return static_cast<uint64_t>(m_Length); }

private:
    const dynamic_array<uint8_t*>& m_Blocks;
    int32_t m_Length;
    uint64_t m_BlockSize;
};

class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data), m_LockCount(0) {}
    bool CompleteWriting(uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint64_t GetDataLength() const override { return m_Data.size(); }

private:
    dynamic_array<uint8_t>& m_Data;
    int m_LockCount;
};

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    bool CompleteWriting(uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint64_t GetDataLength() const override { return m_Length; }
    const dynamic_array<uint8_t*>& GetBlocks() const { return m_Blocks; }

private:
    uint64_t m_Length;
    int m_LockCount;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};

// Reads a file through two block slots. A block the caller has to wait for
// anyway is read on the calling thread, straight into its slot; while the
// caller walks the file block after block, the next one is requested ahead on
// the asynchronous read thread, so that it finds it there. Direct reads (whole blocks into
// the caller's memory) are made on the calling thread too. Any mounted file
// system serves the file.
class FileCacherRead : public CacheReaderBase
{
public:
    // Direct reads of at least this many bytes copy from a mapping of the
    // file when it is a local one.
    static constexpr uint64_t kMappedReadMinSize = 32 * 1024;
    // A mapped payload of at least this many bytes gives its pages back once
    // copied out or compared; smaller ones stay mapped until the file
    // closes: a drop costs a call and a flush of every thread's TLB, more
    // than a small payload's pages are worth (a scene's fonts are the large
    // ones).
    static constexpr uint64_t kDropPagesMinSize = 512 * 1024;
    FileCacherRead(const std::string& path, uint64_t blockSize);
    ~FileCacherRead() override;
    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    bool HoldsBytes(const void* bytes, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t block) override;
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    uint64_t GetDataLength() const override { return m_FileSize; }
    bool IsOpen() const { return m_Exists; }
    // Reads issued so far (block reads and direct reads).
    int GetRequestCount() const { return m_Requests; }

private:
    // A read ahead fetches this many blocks at once: a system call per 7 KiB
    // block costs more than the copy.
    static constexpr int32_t kReadAheadBlocks = 8;
    struct Slot
    {
        uint8_t* buffer;
        // The first block held and how many follow it (-1 and 0 when none).
        int32_t block;
        int32_t blocks;
        int32_t locked;
        // The block was read on the calling thread: its bytes and result are
        // here rather than in the command.
        bool readHere;
        bool readHereOK;
        uint64_t readHereSize;
        AsyncReadCommand command;
    };
    Slot& FindSlot(int32_t block);
    void ReadBlockAhead(Slot& slot, int32_t block);
    void ReadBlockNow(Slot& slot, int32_t block);
    bool ReadHere(void* destination, uint64_t position, uint64_t size);
    // Maps the file for large direct reads, once; false when it is not a
    // local file or cannot be mapped (reads then go through the file).
    bool MapForLargeReads();
    bool UsesMap() const { return m_Map.IsOpen() && !m_Map.Torn(); }
    static bool IsBusy(const Slot& slot) { return slot.command.GetStatus() == kAsyncReadQueued; }
    static bool Holds(const Slot& slot, int32_t block)
    {
        return slot.block >= 0 && block >= slot.block && block - slot.block < slot.blocks;
    }

    std::string m_Path;
    uint64_t m_BlockSize;
    uint64_t m_FileSize;
    Slot m_Slots[2];
    // The block locked last, -1 before the first lock.
    int32_t m_LastLocked;
    // The calling thread's own handle: reads it waits for anyway need no
    // hand-off to the read thread.
    SimpleFile* m_DirectFile;
    // The whole file mapped read-only, for large payloads and, once mapped,
    // blocks no slot holds; not used once the file was found cut short.
    MappedFileView m_Map;
    bool m_MapTried;
    bool m_Exists;
    int m_Requests;
};

// One companion file of bulk data, held in memory.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool pathOnly);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    uint8_t* m_Data;
    uint64_t m_Size;
    std::string m_Path;
};

struct ResourceImageGroup
{
    enum
    {
        kSlotCount = 3,
        kStreamedSlot = 2
    };
    ResourceImage* images[kSlotCount] = {nullptr, nullptr, nullptr};
    void Release();
};
