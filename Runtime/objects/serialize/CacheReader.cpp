#include "Runtime/objects/serialize/CacheReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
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
        m_Blocks.push_back(static_cast<uint8_t*>(AllocateWithLabel(kMemoryCacheBlockSize, m_Label, 0, 16, "", __LINE__)));
    *begin = m_Blocks[block];
    *end = *begin + kMemoryCacheBlockSize;
    ++m_LockCount;
}

// The read-ahead slot is filled with a plain positional read until the
// asynchronous read service is available to this code.
FileCacherRead::FileCacherRead(const std::string& path, uint64_t blockSize)
    : m_Path(path), m_BlockSize(blockSize), m_FileSize(0), m_File(-1), m_Requests(0)
{
    m_File = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (m_File >= 0 && ::fstat(m_File, &st) == 0)
        m_FileSize = static_cast<uint64_t>(st.st_size);
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, kMemFile, 0, 16, "", __LINE__));
        slot.block = -1;
        slot.locked = 0;
        slot.size = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
        FreeWithLabel(slot.buffer, kMemFile);
    if (m_File >= 0)
        ::close(m_File);
}

static bool ReadFully(int file, void* destination, uint64_t position, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (size > 0)
    {
        const ssize_t got = ::pread(file, out, size, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        position += static_cast<uint64_t>(got);
        size -= static_cast<uint64_t>(got);
    }
    return true;
}

bool FileCacherRead::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        WriteLogEntry("m_FileSize - position < size", 0, "", __LINE__, 0x8011, 0, 0, 0);
        std::memset(destination, 0, size);
        return false;
    }
    ++m_Requests;
    if (m_File < 0 || !ReadFully(m_File, destination, position, size))
    {
        ErrorString("Failed to read '" + m_Path + "'");
        std::memset(destination, 0, size);
        return false;
    }
    return true;
}

void FileCacherRead::ReadBlockInto(Slot& slot, int32_t block)
{
    const uint64_t offset = static_cast<uint64_t>(block) * m_BlockSize;
    if (offset >= m_FileSize)
        return;
    const uint64_t size = std::min(m_BlockSize, m_FileSize - offset);
    slot.block = block;
    ++m_Requests;
    slot.size = (m_File >= 0 && ReadFully(m_File, slot.buffer, offset, size)) ? static_cast<int64_t>(size) : -1;
}

void FileCacherRead::ReadBlockPair(Slot& first, Slot& second, int32_t block)
{
    const uint64_t offset = static_cast<uint64_t>(block) * m_BlockSize;
    if (offset >= m_FileSize)
        return;
    const uint64_t firstSize = std::min(m_BlockSize, m_FileSize - offset);
    const uint64_t secondSize = std::min(m_BlockSize, m_FileSize - offset - firstSize);
    if (secondSize == 0 || m_File < 0)
    {
        ReadBlockInto(first, block);
        return;
    }
    iovec parts[2] = {{first.buffer, static_cast<size_t>(firstSize)}, {second.buffer, static_cast<size_t>(secondSize)}};
    ssize_t got;
    do
        got = ::preadv(m_File, parts, 2, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(firstSize + secondSize))
    {
        // A short read: block by block, as the single reads report it.
        ReadBlockInto(first, block);
        ReadBlockInto(second, block + 1);
        return;
    }
    m_Requests += 2;
    first.block = block;
    first.size = static_cast<int64_t>(firstSize);
    second.block = block + 1;
    second.size = static_cast<int64_t>(secondSize);
}

FileCacherRead::Slot& FileCacherRead::FindSlot(int32_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            return slot;
    // The last slot not in use, else slot 0.
    Slot* chosen = &m_Slots[0];
    for (Slot& slot : m_Slots)
        if (!slot.locked)
            chosen = &slot;
    ReadBlockInto(*chosen, block);
    return *chosen;
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    if (block < 0 || static_cast<uint64_t>(block) * m_BlockSize >= m_FileSize)
        return;
    Slot* slot = nullptr;
    for (Slot& s : m_Slots)
        if (slot == nullptr && s.block == block)
            slot = &s;
    if (slot == nullptr)
    {
        // The last slot not in use, else slot 0.
        slot = &m_Slots[0];
        for (Slot& s : m_Slots)
            if (!s.locked)
                slot = &s;
        Slot& ahead = (slot == &m_Slots[0]) ? m_Slots[1] : m_Slots[0];
        // A miss with the next block wanted too: both in one request.
        if (!ahead.locked && ahead.block != block + 1)
            ReadBlockPair(*slot, ahead, block);
        else
            ReadBlockInto(*slot, block);
    }
    Slot& other = (slot == &m_Slots[0]) ? m_Slots[1] : m_Slots[0];
    if (!other.locked && other.block != block + 1)
        ReadBlockInto(other, block + 1);
    Slot& found = *slot;
    if (found.size < 0)
    {
        ErrorString("Failed to read block " + std::to_string(block) + " of '" + m_Path + "'");
        found.block = -1;
        return;
    }
    found.locked = 1;
    *begin = found.buffer;
    *end = found.buffer + found.size;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block && slot.locked)
        {
            slot.locked = 0;
            return;
        }
}

ResourceImage::ResourceImage(const std::string& path, bool pathOnly) : m_Data(nullptr), m_Size(0), m_Path(path)
{
    if (pathOnly)
        return;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat st;
    if (::fstat(file, &st) == 0 && st.st_size > 0)
    {
        m_Size = static_cast<uint64_t>(st.st_size);
        m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Size, kMemResource, 0, 16, "", __LINE__));
        if (!ReadFully(file, m_Data, 0, m_Size))
        {
            FreeWithLabel(m_Data, kMemResource);
            m_Data = nullptr;
            m_Size = 0;
        }
    }
    ::close(file);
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
