#include "Runtime/objects/serialize/CacheReader.h"

#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VELTO_TSAN)
#include <emmintrin.h>
#include <xmmintrin.h>
#define VELTO_STREAMING_STORES 1
#endif

namespace
{
// Copies a large payload with stores that bypass the caches. A load writes
// its arrays into memory no cache holds and nobody reads before the load
// is done; ordinary stores first fetch every line they write, half again
// the memory traffic of the copy. A streaming store that misses the TLB
// stalls the copy for the whole page walk, so each destination page is
// touched by a prefetch one page ahead, and the source is prefetched as
// far ahead. The stores are ordered before return.
void CopyStreaming(void* destination, const void* source, size_t size)
{
#if VELTO_STREAMING_STORES
    constexpr size_t kPage = 4096;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    _mm_prefetch(reinterpret_cast<const char*>(out) + kPage, _MM_HINT_T0);
    const size_t head = std::min(size, (64 - (reinterpret_cast<uintptr_t>(out) & 63)) & 63);
    std::memcpy(out, in, head);
    out += head;
    in += head;
    size -= head;
    for (; size >= 64; size -= 64, out += 64, in += 64)
    {
        // Prefetches never fault: past either end they only cost a line.
        _mm_prefetch(reinterpret_cast<const char*>(in) + kPage, _MM_HINT_NTA);
        if ((reinterpret_cast<uintptr_t>(out) & (kPage - 1)) == 0)
            _mm_prefetch(reinterpret_cast<const char*>(out) + kPage, _MM_HINT_T0);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 48), d);
    }
    std::memcpy(out, in, size);
    _mm_sfence();
#else
    std::memcpy(destination, source, size);
#endif
}
} // namespace

bool CacheReaderBase::HoldsBytes(const void* bytes, uint64_t position, uint64_t size)
{
    uint8_t chunk[16 * 1024];
    const uint8_t* expected = static_cast<const uint8_t*>(bytes);
    for (uint64_t done = 0; done < size;)
    {
        const uint64_t n = std::min<uint64_t>(sizeof(chunk), size - done);
        if (!DirectRead(chunk, position + done, n) || std::memcmp(chunk, expected + done, size_t(n)) != 0)
            return false;
        done += n;
    }
    return true;
}

bool MemoryCacheReader::HoldsBytes(const void* bytes, uint64_t position, uint64_t size)
{
    return position <= m_Data.size() && m_Data.size() - position >= size &&
           (size == 0 || std::memcmp(m_Data.data() + position, bytes, size_t(size)) == 0);
}

bool MemoryCacheReader::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (position > m_Data.size() || m_Data.size() - position < size)
    {
        std::memset(destination, 0, size);
        return false;
    }
    std::memcpy(destination, m_Data.data() + position, size);
    return true;
}

void MemoryCacheReader::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    const uint64_t length = m_Data.size();
    uint64_t first = static_cast<uint64_t>(block) * kMemoryCacheBlockSize;
    uint64_t last = std::min<uint64_t>(first + kMemoryCacheBlockSize, length);
    if (block < 0 || first >= length)
        first = last = length;
    uint8_t* base = const_cast<uint8_t*>(m_Data.data());
    *begin = base + first;
    *end = base + last;
    ++m_LockCount;
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (size == 0)
        return true;
    if (position > static_cast<uint64_t>(m_Length) || static_cast<uint64_t>(m_Length) - position < size)
    {
        std::memset(destination, 0, size);
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t firstBlock = position / m_BlockSize;
    const uint64_t lastBlock = (position + size - 1) / m_BlockSize;
    for (uint64_t b = firstBlock; b <= lastBlock; ++b)
    {
        uint8_t* begin;
        uint8_t* end;
        LockCacheBlock(static_cast<int32_t>(b), &begin, &end);
        const uint64_t blockStart = b * m_BlockSize;
        const uint64_t from = std::max(position, blockStart);
        const uint64_t to = std::min(position + size, blockStart + static_cast<uint64_t>(end - begin));
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        UnlockCacheBlock(static_cast<int32_t>(b));
    }
    return true;
}

void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    if (block < 0 || static_cast<size_t>(block) >= m_Blocks.size() || start >= static_cast<uint64_t>(m_Length))
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[block];
    *end = m_Blocks[block] + std::min<uint64_t>(m_BlockSize, static_cast<uint64_t>(m_Length) - start);
}

bool MemoryCacheWriter::CompleteWriting(uint64_t size)
{
    if (size > m_Data.size())
        m_Data.resize_initialized(size);
    else
        m_Data.resize_uninitialized(size);
    if (m_Data.owns_data() && m_Data.capacity() != m_Data.size())
    {
        dynamic_array<uint8_t> trimmed(kMemDynamicArray);
        trimmed.assign(m_Data.data(), m_Data.data() + m_Data.size());
        m_Data.swap(trimmed);
    }
    return true;
}

void MemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    const size_t needed = static_cast<size_t>(block + 1) * kMemoryCacheBlockSize;
    if (m_Data.capacity() < needed)
        m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
    if (m_Data.size() < needed)
        m_Data.resize_initialized(needed);
    *begin = m_Data.data() + static_cast<size_t>(block) * kMemoryCacheBlockSize;
    *end = *begin + kMemoryCacheBlockSize;
    ++m_LockCount;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_Length(0), m_LockCount(0), m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FreeWithLabel(block, m_Label);
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_Length = size;
    const size_t keep = static_cast<size_t>(size / kMemoryCacheBlockSize + 1);
    while (m_Blocks.size() > keep)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    while (m_Blocks.size() <= static_cast<size_t>(block))
        m_Blocks.push_back(
            static_cast<uint8_t*>(AllocateWithLabel(kMemoryCacheBlockSize, m_Label, 0, 16, "", __LINE__)));
    *begin = m_Blocks[block];
    *end = *begin + kMemoryCacheBlockSize;
    ++m_LockCount;
}

FileCacherRead::FileCacherRead(const std::string& path, uint64_t blockSize)
    : m_BlockSize(blockSize), m_FileSize(0), m_LastLocked(-1), m_DirectFile(nullptr), m_MapTried(false), m_Exists(false), m_Requests(0)
{
    m_Path = GetFileSystem().ToAbsolutePath(path.c_str()).c_str();
    FilePathEntry entry(m_Path.c_str());
    if (entry.Exists() && !entry.IsDirectory())
    {
        m_Exists = true;
        m_FileSize = entry.Size();
    }
    for (Slot& slot : m_Slots)
    {
        slot.buffer =
            static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize * kReadAheadBlocks, kMemFile, 0, 16, "", __LINE__));
        slot.block = -1;
        slot.blocks = 0;
        slot.locked = 0;
        slot.readHere = false;
        slot.readHereOK = false;
        slot.readHereSize = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    AsyncReadManager& reads = GetAsyncReadManager();
    for (Slot& slot : m_Slots)
    {
        reads.WaitDone(slot.command);
        FreeWithLabel(slot.buffer, kMemFile);
    }
    reads.CloseCachedFile(m_Path.c_str());
    if (m_DirectFile != nullptr)
    {
        if (m_DirectFile->IsOpen())
            m_DirectFile->Close();
        velto::DeleteWithLabel(m_DirectFile, kMemFile);
    }
}

bool FileCacherRead::MapForLargeReads()
{
    if (m_MapTried)
        return UsesMap();
    m_MapTried = true;
    // Only a file the local file system serves is a file of the system's
    // own; mounted file systems are read through their handlers.
    FileSystem& fileSystem = GetFileSystem();
    FilePathEntry entry(m_Path.c_str());
    FileSystemHandler* local = fileSystem.GetLocalHandler();
    if (!m_Exists || m_FileSize == 0 || fileSystem.FindHandler(m_Path.c_str()) != local ||
        entry.GetAccessorHandler() != local)
        return false;
    // A file no longer as long as it was when opened is not mapped: it is
    // read through the file, which fails cleanly where the bytes are missing.
    return m_Map.Open(m_Path.c_str(), m_FileSize);
}

bool FileCacherRead::ReadHere(void* destination, uint64_t position, uint64_t size)
{
    if (m_DirectFile == nullptr)
    {
        m_DirectFile = velto::NewWithLabel<SimpleFile>(kMemFile);
        if (!m_DirectFile->Open(m_Path, kFileOpenRead, 0))
            ErrorString("Could not open file " + m_Path + " for read");
    }
    return m_DirectFile->IsOpen() && m_DirectFile->ReadAt(position, destination, size) == size;
}

bool FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        WriteLogEntry("m_FileSize - position < size", 0, "", __LINE__, 0x8011, 0, 0, 0);
        std::memset(destination, 0, size);
        return false;
    }
    if (size == 0)
        return true;
    ++m_Requests;
    // A large payload is copied from the file's pages straight into its
    // destination, with stores that bypass the caches.
    if (size >= kMappedReadMinSize && MapForLargeReads())
    {
        CopyStreaming(destination, m_Map.Data() + position, static_cast<size_t>(size));
        // Cut short while mapped: the missing pages read as zeros.
        if (!m_Map.Torn())
        {
            // The payload is its destination's now: its pages need not stay
            // resident beside it.
            if (size >= kDropPagesMinSize)
                m_Map.DropPages(position, size);
            return true;
        }
        ErrorString("Failed to read '" + m_Path + "': the file was cut short while it was read");
        std::memset(destination, 0, size);
        return false;
    }
    if (!ReadHere(destination, position, size))
    {
        ErrorString("Failed to read '" + m_Path + "'");
        std::memset(destination, 0, size);
        return false;
    }
    return true;
}

bool FileCacherRead::HoldsBytes(const void* bytes, uint64_t position, uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        return false;
    if (size < kMappedReadMinSize || !MapForLargeReads())
        return CacheReaderBase::HoldsBytes(bytes, position, size);
    ++m_Requests;
    const bool same = std::memcmp(m_Map.Data() + position, bytes, size_t(size)) == 0;
    // Cut short while mapped: the missing pages read as zeros.
    if (m_Map.Torn())
        return false;
    if (size >= kDropPagesMinSize)
        m_Map.DropPages(position, size);
    return same;
}

void FileCacherRead::ReadBlockAhead(Slot& slot, int32_t block)
{
    const uint64_t offset = static_cast<uint64_t>(block) * m_BlockSize;
    if (offset >= m_FileSize)
        return;
    const uint64_t size = std::min(m_BlockSize * kReadAheadBlocks, m_FileSize - offset);
    slot.block = block;
    slot.blocks = static_cast<int32_t>((size + m_BlockSize - 1) / m_BlockSize);
    slot.readHere = false;
    ++m_Requests;
    slot.command.path = m_Path.c_str();
    slot.command.buffer = slot.buffer;
    slot.command.offset = offset;
    slot.command.size = size;
    slot.command.kind = kAsyncReadRead;
    GetAsyncReadManager().Request(slot.command);
}

void FileCacherRead::ReadBlockNow(Slot& slot, int32_t block)
{
    const uint64_t offset = static_cast<uint64_t>(block) * m_BlockSize;
    slot.block = block;
    slot.blocks = 1;
    slot.readHere = true;
    ++m_Requests;
    slot.readHereSize = std::min(m_BlockSize, m_FileSize - offset);
    slot.readHereOK = ReadHere(slot.buffer, offset, slot.readHereSize);
}

FileCacherRead::Slot& FileCacherRead::FindSlot(int32_t block)
{
    for (Slot& slot : m_Slots)
        if (Holds(slot, block))
            return slot;
    // The last slot whose read is not running and that is not locked; when
    // none, wait for one that is not locked (slot 0 when all are).
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
        if (!IsBusy(slot) && !slot.locked)
            chosen = &slot;
    if (chosen == nullptr)
    {
        chosen = &m_Slots[0];
        for (Slot& slot : m_Slots)
            if (!slot.locked)
            {
                chosen = &slot;
                break;
            }
        GetAsyncReadManager().WaitDone(chosen->command);
    }
    ReadBlockNow(*chosen, block);
    return *chosen;
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    if (block < 0 || static_cast<uint64_t>(block) * m_BlockSize >= m_FileSize)
        return;
    // Once the file is mapped, a block no slot holds is a window into the
    // mapping: no read and no copy. A block a slot holds stays there, so its
    // lock count stays in one place.
    if (UsesMap() && !Holds(m_Slots[0], block) && !Holds(m_Slots[1], block))
    {
        const uint64_t from = static_cast<uint64_t>(block) * m_BlockSize;
        *begin = const_cast<uint8_t*>(m_Map.Data()) + from;
        *end = *begin + std::min(m_BlockSize, m_FileSize - from);
        return;
    }
    Slot* found = &FindSlot(block);
    Slot& other = (found == &m_Slots[0]) ? m_Slots[1] : m_Slots[0];
    // Only a walk through the blocks reads ahead: a reader that jumps (past
    // an array read directly into its destination) would not use the blocks.
    const bool walking = m_LastLocked < 0 || block == m_LastLocked + 1;
    m_LastLocked = block;
    const int32_t next = found->block + found->blocks;
    // Slots take no new blocks once the file is mapped.
    if (walking && !m_Map.IsOpen() && !other.locked && !IsBusy(other) && !Holds(other, next))
        ReadBlockAhead(other, next);
    bool ok;
    uint64_t size;
    for (;;)
    {
        Slot& slot = *found;
        if (slot.readHere)
        {
            ok = slot.readHereOK;
            size = slot.readHereSize;
        }
        else
        {
            GetAsyncReadManager().WaitDone(slot.command);
            ok = slot.command.GetStatus() == kAsyncReadDone;
            size = slot.command.size;
        }
        const uint64_t from = static_cast<uint64_t>(block - slot.block) * m_BlockSize;
        ok = ok && from < size;
        if (ok || slot.blocks == 1 || slot.locked)
            break;
        // A read of several blocks failed: this block alone decides, as if
        // it had been read by itself.
        slot.block = -1;
        slot.blocks = 0;
        ReadBlockNow(slot, block);
    }
    Slot& slot = *found;
    if (!ok)
    {
        // A failed or short read: no window, so the reader fails instead of
        // taking stale bytes.
        ErrorString("Failed to read block " + std::to_string(block) + " of '" + m_Path + "'");
        slot.block = -1;
        slot.blocks = 0;
        return;
    }
    // Counted: a read nested in another (a script asset read while a
    // component is) may lock the block the outer read holds.
    ++slot.locked;
    const uint64_t from = static_cast<uint64_t>(block - slot.block) * m_BlockSize;
    *begin = slot.buffer + from;
    *end = slot.buffer + std::min(size, from + m_BlockSize);
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    // A window into the mapping is in no slot: nothing to release.
    for (Slot& slot : m_Slots)
        if (Holds(slot, block) && slot.locked)
        {
            --slot.locked;
            return;
        }
}

ResourceImage::ResourceImage(const std::string& path, bool pathOnly) : m_Data(nullptr), m_Size(0), m_Path(path)
{
    if (pathOnly)
        return;
    SimpleFile file;
    if (!file.Open(path, kFileOpenRead, 0))
        return;
    FilePathEntry entry(GetFileSystem().ToAbsolutePath(path.c_str()).c_str());
    const uint64_t size = entry.Size();
    if (size > 0)
    {
        m_Data = static_cast<uint8_t*>(AllocateWithLabel(size, kMemResource, 0, 16, "", __LINE__));
        if (file.ReadAt(0, m_Data, size) == size)
            m_Size = size;
        else
        {
            FreeWithLabel(m_Data, kMemResource);
            m_Data = nullptr;
        }
    }
    file.Close();
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        FreeWithLabel(m_Data, kMemResource);
}

void ResourceImageGroup::Release()
{
    for (ResourceImage*& image : images)
    {
        delete image;
        image = nullptr;
    }
}
