#pragma once
// File streams: the payload of a streamed web file turned into the named
// files of its directory, written into a folder of the memory file system
// ("mem:/") or into a work folder of the disk cache that is moved into the
// cache once the stream is complete. Compressed ("VeltoWeb") streams are
// LZMA-decoded on the way; uncompressed ("VeltoRaw") ones are copied.
// Process, Finish and Abort run on one thread at a time; the sizes may be
// read from any thread.
#include "core/base/Mutex.h"
#include "core/files/FileUtilities.h"
#include "core/memory/EngineString.h"
#include "Runtime/online/CacheLockFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct FileStreamEntry
{
    EngineString name;
    EngineString completedPath;
    uint64_t start = 0;
    uint64_t end = 0;
};

enum FileStreamCacheKind : int
{
    kCompressedMemory = 0,
    kCompressedDiskCache = 1,
    kUncompressedMemory = 2,
    kUncompressedDiskCache = 3,
};

enum DirectoryReadResult : int
{
    kDirectoryRead = 0,
    kDirectoryIncomplete = 1,
    kDirectoryInvalid = 2, // a name that is absolute or leaves the folder
};

class FileStream
{
public:
    FileStream();
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void Process(const uint8_t* data, uint64_t length) = 0;
    virtual void Finish() = 0;
    virtual void Abort() = 0;
    virtual int GetCacheKind() const = 0;
    virtual uint64_t GetTotalSize() const = 0;
    virtual uint64_t GetProcessedSize() const = 0;

    // The directory at the start of the bytes; the error text says why not.
    DirectoryReadResult ReadDirectory(const uint8_t* bytes, uint64_t length);
    void AddFile(const EngineString& name, uint64_t start, uint64_t end);

    void BeginCRC();
    void UpdateCRC(const void* data, uint64_t length);
    bool CheckCRC();
    EngineString MakeMemoryCacheFolder(const char* base);

    const EngineString& GetError() const { return m_Error; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    // The name of the directory's first file (empty before the directory).
    EngineString GetFirstFileName();
    std::vector<FileStreamEntry> GetFiles();
    const EngineString& GetCacheFolder() const { return m_CacheFolder; }
    // The bytes before the payload's end that belong to the last file
    // (for streams whose header gives no total).
    uint64_t GetDirectoryEnd();

protected:
    // The cache-writing pass: `length` payload bytes at `position`.
    void WritePayload(const uint8_t* data, uint64_t length, uint64_t position);
    virtual bool PrepareCache() = 0;
    virtual bool FinalizeCache() { return true; }
    virtual bool CreateMemoryFile(const EngineString& path, uint64_t size)
    {
        (void)path, (void)size;
        return true;
    }
    void CleanCacheFolder();
    bool PrepareMemoryFolder();
    bool PrepareDiskFolder(const EngineString& url, uint64_t hashLow, uint64_t hashHigh, uint64_t size);
    bool FinalizeDiskFolder(const EngineString& url, uint64_t hashLow, uint64_t hashHigh);

    Mutex m_Mutex;
    std::vector<FileStreamEntry> m_Files;
    EngineString m_Error;
    uint32_t m_ExpectedCRC = 0;
    uint32_t m_RunningCRC = 0;
    std::atomic<bool> m_Aborted{false};

    EngineString m_CacheFolder;
    EngineString m_OpenFileName;
    SimpleFile m_DataFile;
    CacheLockFile m_LockFile;
    uint64_t m_BytesWritten = 0;
    std::vector<uint8_t> m_DirectoryBuffer;
    bool m_DirectoryRead = false;
    bool m_MemoryFolder = false;
};

class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;
    void Process(const uint8_t* data, uint64_t length) override;
    void Finish() override;
    void Abort() override;
    uint64_t GetTotalSize() const override { return m_TotalSize.load(std::memory_order_relaxed); }
    uint64_t GetProcessedSize() const override { return m_Produced.load(std::memory_order_relaxed); }

protected:
    virtual void WriteDecompressed(const uint8_t* data, uint64_t length) = 0;
    void ReleaseDecoder();

    struct Decoder;
    std::unique_ptr<Decoder> m_Decoder;
    uint8_t m_LzmaHeader[13] = {};
    uint32_t m_LzmaHeaderBytes = 0;
    bool m_DecoderReady = false;
    std::atomic<uint64_t> m_TotalSize{0};
    std::atomic<uint64_t> m_Produced{0};
    uint8_t* m_Output = nullptr;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    ~CompressedFileStreamMemory() override;
    void Finish() override;
    int GetCacheKind() const override { return kCompressedMemory; }

protected:
    void WriteDecompressed(const uint8_t* data, uint64_t length) override;
    bool PrepareCache() override { return PrepareMemoryFolder(); }
};

class CompressedFileStreamDiskCache : public CompressedFileStreamMemory
{
public:
    CompressedFileStreamDiskCache(const EngineString& url, uint64_t hashLow, uint64_t hashHigh)
        : m_URL(url), m_HashLow(hashLow), m_HashHigh(hashHigh)
    {
    }
    int GetCacheKind() const override { return kCompressedDiskCache; }

protected:
    bool PrepareCache() override { return PrepareDiskFolder(m_URL, m_HashLow, m_HashHigh, GetTotalSize()); }
    bool FinalizeCache() override { return FinalizeDiskFolder(m_URL, m_HashLow, m_HashHigh); }

private:
    EngineString m_URL;
    uint64_t m_HashLow, m_HashHigh;
};

class UncompressedFileStream : public FileStream
{
public:
    ~UncompressedFileStream() override;
    void Process(const uint8_t* data, uint64_t length) override;
    void Finish() override;
    void Abort() override { m_Aborted = true; }
    int GetCacheKind() const override { return kUncompressedMemory; }
    uint64_t GetTotalSize() const override { return m_ExpectedSize.load(std::memory_order_relaxed); }
    uint64_t GetProcessedSize() const override { return m_Processed.load(std::memory_order_relaxed); }
    void SetExpectedSize(uint64_t size) { m_ExpectedSize.store(size, std::memory_order_relaxed); }

protected:
    bool PrepareCache() override { return PrepareMemoryFolder(); }
    bool CreateMemoryFile(const EngineString& path, uint64_t size) override;

    std::atomic<uint64_t> m_ExpectedSize{UINT64_MAX};
    std::atomic<uint64_t> m_Processed{0};
    uint8_t* m_Staging = nullptr;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const EngineString& url, uint64_t hashLow, uint64_t hashHigh)
        : m_URL(url), m_HashLow(hashLow), m_HashHigh(hashHigh)
    {
    }
    int GetCacheKind() const override { return kUncompressedDiskCache; }

protected:
    bool PrepareCache() override { return PrepareDiskFolder(m_URL, m_HashLow, m_HashHigh, GetTotalSize()); }
    bool FinalizeCache() override { return FinalizeDiskFolder(m_URL, m_HashLow, m_HashHigh); }
    bool CreateMemoryFile(const EngineString&, uint64_t) override { return true; }

private:
    EngineString m_URL;
    uint64_t m_HashLow, m_HashHigh;
};

constexpr uint64_t kFileStreamPieceSize = 256 * 1024;
// The largest LZMA dictionary a compressed stream may name (the size of the
// decompressor's one cached block); larger ones are refused.
constexpr uint32_t kMaxLzmaDictionarySize = 8u << 20;

// Tests: the decoder's output buffer cannot be had while set.
void SetFileStreamOutputAllocationFailsForTests(bool fails);
