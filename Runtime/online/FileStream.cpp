/*
 * Turns the bytes of a web stream, arriving in pieces, into separate files in a cache folder.
 * Compressed data passes through the LZMA decoder and uncompressed data through a staging buffer;
 * both end in WritePayload, which reads the directory, prepares the folder and cuts the payload
 * into files. Finish then checks the CRC and has the folder finalized, which for a disk folder
 * means a move from scratch space into the cache. m_Error is the shared failure state, and once it
 * is set Finish does not finalize.
 */
#include "Runtime/online/FileStream.h"

#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/DecompressorAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/CRC32.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/WebStreamFormat.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

extern "C"
{
#include "LzmaDec.h"
}

static_assert(kMaxLzmaDictionarySize == velto::memory::kDecompressorCachedBlockSize,
              "the largest dictionary is what the decompressor's cached block holds");

namespace
{
std::mutex gMemoryFolderMutex;
std::atomic<bool> gOutputAllocationFails{false};

void* LzmaAlloc(void*, size_t size)
{
    return velto::memory::DecompressorAllocate(size);
}
void LzmaFree(void*, void* address)
{
    velto::memory::DecompressorFree(address);
}
// LzmaDec_Allocate and LzmaDec_Free must be given the same hooks, so that memory returns to the
// allocator it came from.
ISzAlloc gLzmaAllocHooks = {&LzmaAlloc, &LzmaFree};

EngineString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString Format(const char* format, ...)
{
    // Longer messages are cut to 511 characters, since vsnprintf keeps room for the null.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Reads big-endian: 00 00 01 02 gives 258. p moves only on success, so with fewer than four bytes
// left it stays where it was.
bool ReadU32(const uint8_t*& p, const uint8_t* end, uint32_t& out)
{
    if (end - p < 4)
        return false;
    out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    p += 4;
    return true;
}

bool PathExists(const EngineString& path)
{
    return IsFile(path) || DirectoryExists(path);
}
} // namespace

void SetFileStreamOutputAllocationFailsForTests(bool fails)
{
    gOutputAllocationFails.store(fails);
}

// ---- FileStream ----
FileStream::FileStream()
{
    m_DirectoryBuffer.reserve(1024);
}

FileStream::~FileStream() {}

// Starts afresh on each call, so a caller can pass the same growing buffer until the directory is
// complete. Running out of bytes gives kDirectoryIncomplete, which more data can cure; a rejected
// name gives kDirectoryInvalid, which it cannot. Both leave m_Files empty and m_Error set.
DirectoryReadResult FileStream::ReadDirectory(const uint8_t* bytes, uint64_t length)
{
    MutexAutoLock lock(m_Mutex);
    m_Files.clear();
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + length;
    uint32_t count = 0;
    bool ok = ReadU32(p, end, count);
    // The count comes from the data: entries are added only as they are read.
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        EngineString name, safe;
        uint32_t offset = 0, size = 0;
        ok = ReadTerminatedText(p, end, &name) && ReadU32(p, end, offset) && ReadU32(p, end, size);
        if (!ok)
            break;
        // The names are joined to the folder the stream writes into and later
        // deleted from it: nothing may point outside.
        if (!NormalizeStreamFileName(name, safe))
        {
            m_Files.clear();
            m_Error = "Invalid Velto Web File (Unsafe file name in Directory).";
            return kDirectoryInvalid;
        }
        // The end is summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 ends at 0x100000010
        // instead of wrapping to 0x10.
        AddFile(safe, offset, static_cast<uint64_t>(offset) + size);
    }
    if (!ok)
    {
        m_Files.clear();
        m_Error = "Invalid Velto Web File (Can't read Directory).";
        return kDirectoryIncomplete;
    }
    return kDirectoryRead;
}

// Takes no lock itself; ReadDirectory calls it with m_Mutex held.
void FileStream::AddFile(const EngineString& name, uint64_t start, uint64_t end)
{
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    m_Files.push_back(std::move(entry));
}

void FileStream::BeginCRC()
{
    m_RunningCRC = CRC32Begin();
}

// An expected CRC of 0 means that no check was asked for, so the work is skipped. The result
// depends on the order of the bytes, so each piece must be added once, as it is written.
void FileStream::UpdateCRC(const void* data, uint64_t length)
{
    if (m_ExpectedCRC != 0)
        m_RunningCRC = CRC32Update(m_RunningCRC, data, static_cast<size_t>(length));
}

bool FileStream::CheckCRC()
{
    if (m_ExpectedCRC == 0)
        return true;
    const uint32_t computed = CRC32Finalize(m_RunningCRC);
    if (computed == m_ExpectedCRC)
        return true;
    m_Error = Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                     m_ExpectedCRC, computed);
    return false;
}

EngineString FileStream::GetFirstFileName()
{
    MutexAutoLock lock(m_Mutex);
    return m_Files.empty() ? EngineString() : m_Files.front().name;
}

std::vector<FileStreamEntry> FileStream::GetFiles()
{
    MutexAutoLock lock(m_Mutex);
    return m_Files;
}

// The highest end offset serves PrepareDiskFolder as the size when the real one is unknown: files
// ending at 300 and 200 give 300. An empty list gives 0.
uint64_t FileStream::GetDirectoryEnd()
{
    MutexAutoLock lock(m_Mutex);
    uint64_t end = 0;
    for (const FileStreamEntry& entry : m_Files)
        end = std::max(end, entry.end);
    return end;
}

// Tries the first file's own name if it contains one of the three markers, then "VeltoWebStream-1"
// to "VeltoWebStream-9999". base must end in a separator, because the first try appends the name
// directly. An empty result means that no candidate was both unused and creatable.
EngineString FileStream::MakeMemoryCacheFolder(const char* base)
{
    // Two streams choosing at once must not get the same folder.
    std::lock_guard<std::mutex> lock(gMemoryFolderMutex);
    FileSystem& fs = GetFileSystem();
    const EngineString first = GetFirstFileName();
    if (!first.empty())
    {
        const EngineString name = GetFileNameFromPath(first);
        if (name.find("CAB-") != EngineString::npos || name.find("BuildPlayer-") != EngineString::npos ||
            name.find("CustomAssetBundle-") != EngineString::npos)
        {
            const EngineString candidate = EngineString(base) + name;
            if (!PathExists(candidate) && fs.MakeDirectoryPath(candidate.c_str()))
                return candidate;
        }
    }
    for (int n = 1; n <= 9999; ++n)
    {
        const EngineString candidate = JoinPath(base, "VeltoWebStream-" + std::to_string(n));
        if (!PathExists(candidate) && fs.MakeDirectoryPath(candidate.c_str()))
            return candidate;
    }
    return EngineString();
}

bool FileStream::PrepareMemoryFolder()
{
    // A web stream mounts the memory file system on the main thread and keeps
    // it mounted. A stream used on its own finds it unmounted once the last
    // memory file went; unmounted, "mem:/" paths would reach the disk.
    GetFileSystem().MountMemoryFileSystem();
    m_CacheFolder = MakeMemoryCacheFolder("mem:/");
    m_MemoryFolder = true;
    if (m_CacheFolder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    return true;
}

// Removes an old entry for the same URL and hash, takes a scratch folder and makes room. A size of
// UINT64_MAX means unknown. With a maximum of 100 and 70 in use, a size of 50 exceeds the 30 left,
// so FreeSpace has to evict. On a failure after the scratch folder is made, its path stays in
// m_CacheFolder for CleanCacheFolder to remove.
bool FileStream::PrepareDiskFolder(const EngineString& url, uint64_t hashLow, uint64_t hashHigh, uint64_t size)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const EngineString entry = cache.GetPath(cache.GetEntryName(url, hashLow, hashHigh), false);
    // An entry a loaded bundle still uses is never deleted under it.
    if (DirectoryExists(entry) && (cache.IsInUse(entry) || IsPathLocked(entry) || !DeleteFileOrDirectory(entry)))
    {
        m_Error = "Couldn't remove existing cached file.";
        return false;
    }
    m_CacheFolder = GetCacheTempPath();
    if (size == UINT64_MAX)
        size = GetDirectoryEnd();
    if (static_cast<uint64_t>(cache.GetMaximumBytes() - cache.GetBytesUsed()) < size && !cache.FreeSpace(size))
    {
        m_Error = "Not enough space in cache to write file.";
        return false;
    }
    if (m_CacheFolder.empty() || (!DirectoryExists(m_CacheFolder) && !CreateDirectoryIfMissing(m_CacheFolder)))
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    return true;
}

// The info file is written in the scratch folder before the move, so an entry shows up under its
// final name with its info already there. A failure up to and including the move leaves
// m_CacheFolder set, and CleanCacheFolder can then remove the scratch folder.
bool FileStream::FinalizeDiskFolder(const EngineString& url, uint64_t hashLow, uint64_t hashHigh)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    // Called for its side effect: the cache's own folder has to exist before an entry can be moved
    // into it.
    cache.GetPath("", true);
    std::vector<EngineString> names;
    for (const FileStreamEntry& entry : GetFiles())
        names.push_back(entry.name);
    const uint64_t info = Cache::WriteEntryInfoNow(m_CacheFolder, names);
    if (info == 0)
    {
        m_Error = "Couldn't write cache header file.";
        return false;
    }
    m_BytesWritten += info;
    // The lock file goes before the move, or the finished entry would carry a "__lock" of its own.
    m_LockFile.Close();
    DeleteFileOrDirectory(JoinPath(m_CacheFolder, "__lock"));
    const EngineString final = cache.GetPath(cache.GetEntryName(url, hashLow, hashHigh), false);
    if (!MoveIntoCache(m_CacheFolder, final))
    {
        m_Error = "Couldn't move cache data into place.";
        return false;
    }
    // The files now belong to the cache; the empty path keeps CleanCacheFolder away from them.
    m_CacheFolder.clear();
    if (const auto exclude = CurrentFileSystemRoots().excludeFromBackup)
        for (const EngineString& name : names)
            exclude(JoinPath(final, name).c_str(), 1);
    ConsolePrintf("%s cached to %s\n", StripUrlCredentials(url).c_str(), final.c_str());
    // m_BytesWritten holds the payload plus the info file, the same files that GetDirectorySize
    // adds up in a later scan.
    cache.AddEntry(final, static_cast<int64_t>(m_BytesWritten));
    return true;
}

void FileStream::CleanCacheFolder()
{
    if (m_CacheFolder.empty() || !DirectoryExists(m_CacheFolder))
        return;
    // Open files are closed before anything is deleted, the lock file included.
    if (m_DataFile.IsOpen())
        m_DataFile.Close();
    m_LockFile.Close();
    DeleteFileOrDirectory(JoinPath(m_CacheFolder, "__lock"));
    for (const FileStreamEntry& entry : GetFiles())
        if (!entry.completedPath.empty())
            DeleteFileOrDirectory(entry.completedPath);
    if (m_MemoryFolder)
    {
        // Memory folders have no children list of their own to empty: drop
        // every partly written file too.
        for (const FileStreamEntry& entry : GetFiles())
            DeleteIfExists(JoinPath(m_CacheFolder, entry.name), false);
    }
    GetFileSystem().DeletePath(m_CacheFolder.c_str(), true);
}

// position is the offset of this piece in the unpacked stream, the same origin that the directory
// offsets use. Pieces must come in order and without gaps, because the directory is gathered by
// appending and a file split over pieces stays open from one call to the next.
void FileStream::WritePayload(const uint8_t* data, uint64_t length, uint64_t position)
{
    if (!m_DirectoryRead)
    {
        // ReadDirectory reports missing bytes as an error, but here they only mean waiting for the
        // next piece. The message is therefore cleared again, unless an error stood before the
        // call.
        const bool hadError = !m_Error.empty();
        m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), data, data + length);
        const DirectoryReadResult read = ReadDirectory(m_DirectoryBuffer.data(), m_DirectoryBuffer.size());
        if (read == kDirectoryIncomplete)
        {
            if (!hadError)
                m_Error.clear();
            return;
        }
        if (read == kDirectoryInvalid)
            return;
        m_DirectoryRead = true;
        std::vector<uint8_t>().swap(m_DirectoryBuffer);
        if (!PrepareCache())
            return;
        SetFileAttributeFlags(m_CacheFolder, 3, 3);
        m_LockFile.Open(JoinPath(m_CacheFolder, "__lock"));
        // Starting the checksum here keeps the directory out of it: only bytes written to files
        // are added. Earlier pieces ended inside the directory, so writing begins with the current
        // piece.
        BeginCRC();
    }
    // One data file is open at a time. If the list names B before A while A is still open, B is
    // passed over, and once A closes another pass reaches B. A pass that closed nothing cannot
    // help a waiting file, so the loop ends there. written keeps a file from taking the same piece
    // twice.
    bool passedOver = true;
    std::vector<bool> written(m_Files.size(), false);
    while (passedOver)
    {
        passedOver = false;
        bool closed = false;
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            FileStreamEntry& entry = m_Files[i];
            if (written[i] || position + length < entry.start || position >= entry.end)
                continue;
            // A file that begins exactly where the piece ends waits for the next piece, unless it
            // is empty. An empty file at 150 has to be made by the piece from 100 to 150, because
            // the next one starts at its end and would skip it.
            if (position + length == entry.start && entry.end != entry.start)
                continue;
            if (m_OpenFileName != entry.name)
            {
                if (!m_OpenFileName.empty())
                {
                    passedOver = true;
                    continue;
                }
                const EngineString path = JoinPath(m_CacheFolder, entry.name);
                MakeDirectoryTree(GetParentDirectory(path));
                if (!CreateMemoryFile(path, entry.end - entry.start))
                {
                    m_Error = "Couldn't create cache file in memory!";
                    continue;
                }
                if (!m_DataFile.Open(path, kFileOpenReadWrite, 0))
                {
                    m_Error = "Couldn't open the cache file!";
                    continue;
                }
                m_OpenFileName = entry.name;
            }
            written[i] = true;
            // h is the offset in the file, s the offset in the piece. Take a piece at 100 of 50
            // bytes and files from 90 to 120 and from 120 to 200: the first gets h 10, s 0 and
            // count 20, which completes it; the second gets h 0, s 20 and count 30, and stays
            // open.
            const uint64_t h = position > entry.start ? position - entry.start : 0;
            const uint64_t s = entry.start > position ? entry.start - position : 0;
            const uint64_t count = std::min((entry.end - entry.start) - h, length - s);
            if (count > 0 && !m_DataFile.WriteAt(h, data + s, count))
            {
                m_Error = "Couldn't write to the cache file!";
                continue;
            }
            m_BytesWritten += count;
            UpdateCRC(data + s, count);
            if (h + count == entry.end - entry.start)
            {
                m_DataFile.Close();
                m_OpenFileName.clear();
                // GetFiles copies the entries under this lock, so a path that shows up there
                // belongs to a file already closed.
                MutexAutoLock lock(m_Mutex);
                entry.completedPath = JoinPath(m_CacheFolder, entry.name);
                closed = true;
            }
        }
        if (!closed)
            break;
    }
}

// ---- CompressedFileStream ----
struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream() {}

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

// Can be called at any stage and more than once, since each part is freed only if present and then
// reset. The buffers go before the Decoder that holds their pointers.
void CompressedFileStream::ReleaseDecoder()
{
    if (m_Decoder)
    {
        LzmaDec_Free(&m_Decoder->state, &gLzmaAllocHooks);
        m_Decoder.reset();
    }
    if (m_Output != nullptr)
    {
        VELTO_FREE(kMemFile, m_Output);
        m_Output = nullptr;
    }
    m_DecoderReady = false;
}

// Feeds one piece of the compressed stream. The decoder keeps its state between calls, so pieces
// may be cut at any byte, even within the header. After an error or Abort further input is
// ignored.
void CompressedFileStream::Process(const uint8_t* data, uint64_t length)
{
    if (m_Aborted || !m_Error.empty())
        return;
    if (!m_DecoderReady)
    {
        // The 13 header bytes may arrive over several pieces.
        const uint64_t take = std::min<uint64_t>(13 - m_LzmaHeaderBytes, length);
        // With pieces of 10 and 20 bytes, the first gives 10 to the header and returns; the second
        // gives 3, and its other 17 go on to the decoder.
        std::copy(data, data + take, m_LzmaHeader + m_LzmaHeaderBytes);
        m_LzmaHeaderBytes += static_cast<uint32_t>(take);
        data += take;
        length -= take;
        if (m_LzmaHeaderBytes < 13)
            return;
        // The decoder allocates the whole dictionary the header names. Streams
        // are written with dictionaries of at most the decompressor's cached
        // block, so anything larger is a damaged or hostile header.
        const uint32_t dictionary = uint32_t(m_LzmaHeader[1]) | (uint32_t(m_LzmaHeader[2]) << 8) |
                                    (uint32_t(m_LzmaHeader[3]) << 16) | (uint32_t(m_LzmaHeader[4]) << 24);
        // Header bytes 1 to 4 hold the size lowest byte first: 00 00 80 00 is 0x00800000, or
        // 8388608 bytes.
        if (dictionary > kMaxLzmaDictionarySize)
        {
            m_Error = Format("Invalid Velto Web File (LZMA dictionary of %u bytes, the largest supported is %u).",
                             dictionary, unsigned(kMaxLzmaDictionarySize));
            return;
        }
        m_Decoder = std::make_unique<Decoder>();
        // Nulls the decoder's buffer pointers, which LzmaDec_Allocate examines before it
        // allocates.
        LzmaDec_Construct(&m_Decoder->state);
        const SRes result = LzmaDec_Allocate(&m_Decoder->state, m_LzmaHeader, LZMA_PROPS_SIZE, &gLzmaAllocHooks);
        if (result != SZ_OK)
        {
            m_Decoder.reset();
            m_Error =
                Format("Invalid Velto Web File (Couldn't Decode LZMA Header, Error %d, props: "
                       "%02x%02x%02x%02x%02x)",
                       result, m_LzmaHeader[0], m_LzmaHeader[1], m_LzmaHeader[2], m_LzmaHeader[3], m_LzmaHeader[4]);
            return;
        }
        LzmaDec_Init(&m_Decoder->state);
        // Header bytes 5 to 12 are the unpacked size, lowest byte first: 00 01 followed by zeros
        // means 256.
        uint64_t total = 0;
        for (int i = 0; i < 8; ++i)
            total |= static_cast<uint64_t>(m_LzmaHeader[5 + i]) << (8 * i);
        m_TotalSize.store(total, std::memory_order_relaxed);
        m_Output = gOutputAllocationFails.load()
                       ? nullptr
                       : static_cast<uint8_t*>(VELTO_MALLOC_NULL(kMemFile, kFileStreamPieceSize));
        if (m_Output == nullptr)
        {
            // Nothing could be decoded: that is a failure, not an empty success.
            ReleaseDecoder();
            m_Error = "Invalid Velto Web File (Couldn't allocate the decompression buffer).";
            return;
        }
        m_DecoderReady = true;
    }
    // Goes on without input while output is still due, because the decoder can hold data that did
    // not fit into the last buffer. Input left over after the announced size is ignored.
    while (length > 0 || m_Produced.load(std::memory_order_relaxed) < m_TotalSize.load(std::memory_order_relaxed))
    {
        const uint64_t produced = m_Produced.load(std::memory_order_relaxed);
        const uint64_t total = m_TotalSize.load(std::memory_order_relaxed);
        if (produced >= total)
            break;
        SizeT request = kFileStreamPieceSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        // The last request is cut to what is left: with a piece size of 10 and a total of 25, full
        // buffers come as 10, 10 and 5. LZMA_FINISH_END tells the decoder that the data must end
        // there.
        if (produced + kFileStreamPieceSize > total)
        {
            request = static_cast<SizeT>(total - produced);
            mode = LZMA_FINISH_END;
        }
        // request and consumed are passed in as the room and input available and come back as the
        // amounts used.
        SizeT consumed = static_cast<SizeT>(length);
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToBuf(&m_Decoder->state, m_Output, &request, data, &consumed, mode, &status);
        if (result != SZ_OK)
        {
            m_Error = "Invalid Velto Web File (Decompression Failure).";
            break;
        }
        data += consumed;
        length -= consumed;
        // No output means that the decoder needs more input; the next call continues from its
        // saved state.
        if (request == 0)
            break;
        WriteDecompressed(m_Output, request);
        // Moved only after WriteDecompressed, which reads m_Produced as the position of the piece
        // it is given.
        m_Produced.store(produced + request, std::memory_order_relaxed);
        if (!m_Error.empty())
            break;
    }
}

void CompressedFileStream::Finish()
{
    ReleaseDecoder();
}

void CompressedFileStream::Abort()
{
    // Without this flag a later Process call would build a new decoder from the stored header and
    // feed it data from mid-stream.
    m_Aborted = true;
    ReleaseDecoder();
}

// ---- CompressedFileStreamMemory ----
CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    CleanCacheFolder();
}

// Cuts output at the announced size: with 90 of 100 produced, a piece of 20 is reduced to 10.
void CompressedFileStreamMemory::WriteDecompressed(const uint8_t* data, uint64_t length)
{
    const uint64_t produced = m_Produced.load(std::memory_order_relaxed);
    const uint64_t total = m_TotalSize.load(std::memory_order_relaxed);
    if (produced + length > total)
        length = total - produced;
    WritePayload(data, length, produced);
}

// An error from Process is kept and nothing is finalized. If the CRC or FinalizeCache fails, the
// decoder is left for the base destructor to free.
void CompressedFileStreamMemory::Finish()
{
    if (m_Aborted || !m_Error.empty())
        return;
    if (!m_DecoderReady && m_LzmaHeaderBytes < 13)
    {
        m_Error =
            Format("Invalid Velto Web File (LZMA header to short, got %d, needed %d).", int(m_LzmaHeaderBytes), 13);
        return;
    }
    if (CheckCRC() && FinalizeCache())
        ReleaseDecoder();
}

// ---- UncompressedFileStream ----
UncompressedFileStream::~UncompressedFileStream()
{
    CleanCacheFolder();
    if (m_Staging != nullptr)
        VELTO_FREE(kMemFile, m_Staging);
}

// m_Processed is the position handed to WritePayload, so it moves only after each piece is
// written. Input longer than the staging buffer is split: with a buffer of 10, 25 bytes go through
// as 10, 10 and 5.
void UncompressedFileStream::Process(const uint8_t* data, uint64_t length)
{
    if (m_Aborted)
        return;
    if (m_Staging == nullptr)
        m_Staging = static_cast<uint8_t*>(VELTO_MALLOC(kMemFile, kFileStreamPieceSize));
    const uint64_t expected = m_ExpectedSize.load(std::memory_order_relaxed);
    VELTO_FAIL_IF(m_Processed.load(std::memory_order_relaxed) > expected,
                  "Processing more than expected, " + std::to_string(m_Processed.load()) + " < " +
                      std::to_string(expected));
    while (length > 0)
    {
        const uint64_t piece = std::min(length, kFileStreamPieceSize);
        std::copy(data, data + piece, m_Staging);
        const uint64_t processed = m_Processed.load(std::memory_order_relaxed);
        WritePayload(m_Staging, piece, processed);
        m_Processed.store(processed + piece, std::memory_order_relaxed);
        data += piece;
        length -= piece;
    }
}

void UncompressedFileStream::Finish()
{
    // The tests run left to right, so FinalizeCache is reached only after the CRC has passed.
    if (!m_Aborted && m_Error.empty() && CheckCRC())
        FinalizeCache();
}

// Makes the file at its full size, known from the directory, before WritePayload opens it and
// writes at offsets. Without a memory file system it returns false, which WritePayload turns into
// an error.
bool UncompressedFileStream::CreateMemoryFile(const EngineString& path, uint64_t size)
{
    MemoryFileSystem* memory = GetFileSystem().GetMemoryFileSystem();
    return memory != nullptr && memory->AddFile(path.c_str(), nullptr, size, true);
}
