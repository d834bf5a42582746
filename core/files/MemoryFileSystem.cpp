/*
 * Keeps whole files in memory behind a sorted map from normalized path to entry, where an entry
 * without contents is a directory. Open finds or makes the entry, counts the new reader or writer
 * and hands out a MemoryFile with its own reference to the contents, so later reads and writes
 * bypass the map. Close finds the entry again and takes the count back. The file system's mutex
 * guards the map and its entries, and each contents object guards its own bytes with another;
 * where both are held, the file system's is taken first.
 */
#include "core/files/MemoryFileSystem.h"

#include "core/files/FileSystemInternal.h"
#include "core/files/PathNameUtility.h"
#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

namespace
{
// Map nodes and keys under the file system's label.
template <typename T> struct LabelAllocator
{
    using value_type = T;
    MemoryLabel label;

    LabelAllocator() : label(kMemFile) {}
    explicit LabelAllocator(MemoryLabel l) : label(l) {}
    // Containers rebind the allocator to their node type, and this conversion carries the label
    // along, so map nodes are charged to the same label as the map.
    template <typename U> LabelAllocator(const LabelAllocator<U>& other) : label(other.label) {}
    T* allocate(size_t n)
    {
        constexpr int32_t align = alignof(T) < 16 ? 16 : static_cast<int32_t>(alignof(T));
        return static_cast<T*>(AllocateWithLabel(n * sizeof(T), label, 0, align, "", __LINE__));
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, label); }
    // Memory must be freed under the label it came from, so two allocators are interchangeable
    // only when their labels match.
    template <typename U> bool operator==(const LabelAllocator<U>& other) const { return label == other.label; }
    template <typename U> bool operator!=(const LabelAllocator<U>& other) const { return label != other.label; }
};

uint8_t* AllocateBytes(MemoryLabel label, uint64_t size)
{
    return static_cast<uint8_t*>(AllocateWithLabel(size, label, 0, 16, "", __LINE__));
}

// `out` may be null when the caller doesn't want the count. The read and write methods report 0
// before their checks, so a failed call never leaves a stale count behind.
void ReportCount(uint64_t* out, uint64_t count)
{
    if (out)
        *out = count;
}

// More blocks than this is no file anyone keeps in memory; refusing the
// write beats an allocation failure.
constexpr uint64_t kMaxBlocks = uint64_t(1) << 32;
} // namespace

typedef std::basic_string<char, std::char_traits<char>, LabelAllocator<char>> MemoryKey;

namespace
{
// The key of a path, built on the stack: every operation needs one.
class KeyText
{
public:
    // Drops everything up to and including the first match of the prefix, then leading slashes and
    // one trailing slash, and folds ASCII capitals. With the prefix "mem:", both "mem:/Data/A.txt"
    // and "data/a.txt" give "data/a.txt", and "mem:/" gives the empty key of the root. The prefix
    // is matched before folding, so its case matters. A null path counts as empty.
    KeyText(const char* path, const EngineString& prefix)
    {
        const char* p = path ? path : "";
        if (!prefix.empty())
        {
            if (const char* found = std::strstr(p, prefix.c_str()))
                p = found + prefix.size();
        }
        while (*p == '/')
            ++p;
        size_t length = std::strlen(p);
        if (length > 0 && p[length - 1] == '/')
            --length;
        // Strictly less, to leave room for the terminator written below. Longer keys go to the
        // heap string instead.
        if (length < sizeof(m_Buffer))
            m_Text = m_Buffer;
        else
        {
            m_Long.resize(length);
            m_Text = m_Long.data();
        }
        for (size_t i = 0; i < length; ++i)
        {
            const char c = p[i];
            m_Text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        m_Text[length] = '\0';
        m_Length = length;
    }
    // m_Text may point into this object's own m_Buffer, so a member-wise copy would point into the
    // source object.
    KeyText(const KeyText&) = delete;
    KeyText& operator=(const KeyText&) = delete;

    // Valid only while this KeyText lives. A temporary passed straight to map.find() lasts until
    // the end of that full expression, which is long enough.
    std::string_view View() const { return std::string_view(m_Text, m_Length); }
    bool Empty() const { return m_Length == 0; }
    // The heap copy that the map stores. It is made only when an entry is inserted; lookups use
    // View.
    MemoryKey Make(MemoryLabel label) const { return MemoryKey(m_Text, m_Length, LabelAllocator<char>(label)); }

private:
    char m_Buffer[kFilePathBufferSize];
    EngineString m_Long;
    char* m_Text;
    size_t m_Length;
};
} // namespace

// What the map holds for one path. The entry owns one reference to its contents, and open files
// hold others, so removing an entry doesn't pull the bytes from under an open file.
struct MemoryEntry
{
    MemoryFileData* contents = nullptr; // null for a directory
    DateTime lastModified;
    int32_t state = MemoryFileSystem::kStateIdle;
    // Open files per kind. Open lets in at most one writer and refuses readers while it is there,
    // but a writer may join files already open for reading.
    int32_t readers = 0;
    int32_t writers = 0;

    // Must follow each change of the counts, because GetEntryState returns the stored state. A
    // writer outranks readers: 2 readers and 1 writer give kStateOpenForWriting.
    void UpdateState()
    {
        state = writers > 0   ? MemoryFileSystem::kStateOpenForWriting
                : readers > 0 ? MemoryFileSystem::kStateOpenForReading
                              : MemoryFileSystem::kStateIdle;
    }
};

// The transparent comparison lets a lookup take a string_view without building a MemoryKey. Plain
// byte order also keeps all keys that share a prefix next to each other, which Delete and
// Enumerate rely on.
struct KeyLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
};

struct MemoryFileEntries
{
    typedef std::map<MemoryKey, MemoryEntry*, KeyLess, LabelAllocator<std::pair<const MemoryKey, MemoryEntry*>>> Map;
    explicit MemoryFileEntries(MemoryLabel label) : map(LabelAllocator<std::pair<const MemoryKey, MemoryEntry*>>(label))
    {
    }
    Map map;
};

// ---------------------------------------------------------------------------
// Contents

MemoryFileData::~MemoryFileData() = default;

// A block size of 0 falls back to the default, since every offset is divided by it.
MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize ? blockSize : kDefaultBlockSize), m_Blocks(label), m_FileSize(0),
      m_LockedCopy(nullptr)
{
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block)
            FreeWithLabel(block, m_Label);
    }
}

// Gives the block for writing, adding null slots up to the index and allocating only the block
// asked for. A write far past the end thus leaves null slots, which take no block memory and which
// Read answers with zeros. Call it with m_Mutex held.
uint8_t* MultiBlocksMemoryFileData::Block(size_t index)
{
    while (m_Blocks.size() <= index)
        m_Blocks.push_back(nullptr); // doubles, so growing a file stays linear
    if (m_Blocks[index] == nullptr)
        m_Blocks[index] = AllocateBytes(m_Label, m_BlockSize);
    return m_Blocks[index];
}

// Bytes at or past the file size are left as they are; whenever the size
// grows over them they are cleared here, so bytes never written read as 0.
void MultiBlocksMemoryFileData::ZeroRange(uint64_t from, uint64_t to)
{
    while (from < to)
    {
        const uint64_t index = from / m_BlockSize;
        const uint64_t inBlock = from % m_BlockSize;
        // Stops at the block's end or the range's end, whichever is nearer. With 8192-byte blocks,
        // clearing 8000 to 8300 takes 192 bytes in block 0 and then 108 in block 1.
        const uint64_t chunk = std::min(m_BlockSize - inBlock, to - from);
        // Missing blocks are skipped rather than allocated, because Read already yields zeros for
        // them.
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            std::memset(m_Blocks[index] + inBlock, 0, chunk);
        from += chunk;
    }
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination)
{
    MutexAutoLock lock(m_Mutex);
    if (offset >= m_FileSize)
        return 0;
    // Cut to what the file holds: 50 bytes asked at offset 80 of a 100-byte file give 20. The
    // check above keeps the subtraction from wrapping.
    const uint64_t count = std::min(size, m_FileSize - offset);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = offset + done;
        const uint64_t index = at / m_BlockSize;
        const uint64_t inBlock = at % m_BlockSize;
        const uint64_t chunk = std::min(m_BlockSize - inBlock, count - done);
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            std::memcpy(out + done, m_Blocks[index] + inBlock, chunk);
        else
            std::memset(out + done, 0, chunk);
        done += chunk;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    MutexAutoLock lock(m_Mutex);
    // An empty write must stop here: it doesn't extend the file, and `end - 1` below would wrap at
    // offset 0. The second test keeps `offset + size` from overflowing.
    if (size == 0 || offset > UINT64_MAX - size)
        return 0;
    const uint64_t end = offset + size;
    // Tests the index of the last block touched. With the default 8192-byte blocks the file may
    // end at 2^45 bytes at most. The check comes before any copy, so a refused write changes
    // nothing.
    if ((end - 1) / m_BlockSize >= kMaxBlocks)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t at = offset + done;
        const uint64_t inBlock = at % m_BlockSize;
        const uint64_t chunk = std::min(m_BlockSize - inBlock, size - done);
        std::memcpy(Block(static_cast<size_t>(at / m_BlockSize)) + inBlock, in + done, chunk);
        done += chunk;
    }
    // Clears the gap between the old end and the write. This has to follow the copy, because
    // ZeroRange skips missing blocks and the copy may just have allocated the one the gap lies in.
    // Writing 10 bytes at offset 100 of an empty file allocates block 0, then clears bytes 0 to
    // 99.
    if (offset > m_FileSize)
        ZeroRange(m_FileSize, offset);
    m_FileSize = std::max(m_FileSize, end);
    return size;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    MutexAutoLock lock(m_Mutex);
    // Blocks needed, rounded up: with 8192-byte blocks a size of 10000 keeps 2, 8192 keeps 1 and 0
    // keeps none. Growing adds no blocks here.
    const uint64_t keep = (size + m_BlockSize - 1) / m_BlockSize;
    while (m_Blocks.size() > keep)
    {
        if (m_Blocks.back())
            FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    // The last kept block may still hold bytes from before an earlier shrink. Cutting a file from
    // 100 bytes to 10 and growing it to 50 must not bring the old bytes 10 to 49 back.
    if (size > m_FileSize)
        ZeroRange(m_FileSize, size);
    m_FileSize = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    MutexAutoLock lock(m_Mutex);
    return m_FileSize;
}

// Returns with m_Mutex held, also when the answer is null. A file that fits one block is handed
// out directly, so changes through the pointer stay. A larger one is copied, and Unlock drops the
// copy without writing it back.
void* MultiBlocksMemoryFileData::Lock()
{
    m_Mutex.Lock();
    if (m_FileSize == 0)
        return nullptr;
    if (m_FileSize > m_BlockSize)
    {
        m_LockedCopy = AllocateBytes(m_Label, m_FileSize);
        // Read takes m_Mutex again on the same thread, so the mutex has to allow recursive
        // locking.
        Read(0, m_FileSize, m_LockedCopy);
        return m_LockedCopy;
    }
    if (m_Blocks.empty() || m_Blocks[0] == nullptr)
    {
        // Never written: the bytes are zeros.
        std::memset(Block(0), 0, m_BlockSize);
    }
    return m_Blocks[0];
}

void MultiBlocksMemoryFileData::Unlock(void* pointer)
{
    // Only a temporary copy is freed; a pointer to block 0 still belongs to the file. This happens
    // before the mutex is released because m_LockedCopy is guarded by it.
    if (pointer != nullptr && pointer == m_LockedCopy)
    {
        FreeWithLabel(m_LockedCopy, m_Label);
        m_LockedCopy = nullptr;
    }
    m_Mutex.Unlock();
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* data, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Data(static_cast<uint8_t*>(data)), m_Size(size), m_Capacity(size), m_Owned(takeOwnership)
{
    // With no buffer to wrap, the object owns its memory whatever takeOwnership says. m_Capacity
    // keeps the requested size while m_Size is 0, so the first writes fit without a new
    // allocation.
    if (data == nullptr)
    {
        m_Size = 0;
        m_Owned = true;
        m_Data = size ? AllocateBytes(label, size) : nullptr;
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Data)
        FreeWithLabel(m_Data, m_Label);
}

// Moves the bytes to a new buffer, which must be at least m_Size long. The result is always owned:
// once a wrapped buffer is outgrown through SetSize, the caller's memory is left alone and no
// longer sees changes.
void SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    uint8_t* bytes = AllocateBytes(m_Label, capacity);
    if (m_Size)
        std::memcpy(bytes, m_Data, m_Size);
    if (m_Owned && m_Data)
        FreeWithLabel(m_Data, m_Label);
    m_Data = bytes;
    m_Capacity = capacity;
    m_Owned = true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination)
{
    MutexAutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - offset);
    std::memcpy(destination, m_Data + offset, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    MutexAutoLock lock(m_Mutex);
    if (size == 0 || offset > UINT64_MAX - size)
        return 0;
    uint64_t count = size;
    // For a wrapped 100-byte buffer, 20 bytes written at offset 90 store 10 and report 10.
    if (!m_Owned)
    {
        // A caller's buffer never grows: the write stops at its end.
        if (offset >= m_Capacity)
            return 0;
        count = std::min(size, m_Capacity - offset);
    }
    else if (offset + size > m_Capacity)
    {
        // At least doubles, so that many small appends don't copy the file each time. From a
        // capacity of 100, a write ending at 101 reserves 200 and one ending at 500 reserves 500.
        Reserve(std::max(offset + size, m_Capacity * 2));
    }
    // The gap may hold bytes from before a shrink or memory fresh from Reserve, so it is cleared
    // before the size grows over it.
    if (offset > m_Size)
        std::memset(m_Data + m_Size, 0, offset - m_Size);
    std::memcpy(m_Data + offset, source, count);
    m_Size = std::max(m_Size, offset + count);
    return count;
}

// Unlike Write, this can grow past a caller's buffer, by moving to an owned one. Shrinking keeps
// the capacity and the old bytes, which are cleared if the size grows over them again.
void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    MutexAutoLock lock(m_Mutex);
    if (size > m_Capacity)
        Reserve(size);
    if (size > m_Size)
        std::memset(m_Data + m_Size, 0, size - m_Size);
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    MutexAutoLock lock(m_Mutex);
    return m_Size;
}

// Hands out the live buffer, so changes through it reach the file. Holding the mutex until Unlock
// keeps Reserve on another thread from freeing that buffer meanwhile.
void* SingleBlockMemoryFileData::Lock()
{
    m_Mutex.Lock();
    return m_Size ? m_Data : nullptr;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------
// MemoryFile

IFile::~IFile() = default;

MemoryFile::MemoryFile(MemoryFileData* contents, FileOpenMode mode, MemoryLabel label)
    : m_Contents(contents), m_Mode(mode), m_Label(label), m_Position(0)
{
    // Shared contents get a reference of their own, which Close gives back. Contents made here are
    // kept by the reference they are created with.
    if (m_Contents)
        m_Contents->AddRef();
    else
        m_Contents = velto::NewWithLabel<MultiBlocksMemoryFileData>(m_Label, m_Label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

// May be called twice; the destructor calls it again. Afterwards reads, writes, seeks and
// SetLength fail and Size is 0.
void MemoryFile::Close()
{
    if (m_Contents)
    {
        m_Contents->Release();
        m_Contents = nullptr;
    }
}

// Reading at or past the end succeeds with a count of 0 and leaves the position alone. Otherwise
// the position moves to the end of what was read, so a following Read continues from there. The
// position has no lock of its own, unlike the contents.
bool MemoryFile::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    ReportCount(bytesRead, 0);
    if (!m_Contents || (m_Mode != kFileOpenRead && m_Mode != kFileOpenReadWrite))
        return false;
    const uint64_t count = m_Contents->Read(offset, size, buffer);
    ReportCount(bytesRead, count);
    if (count > 0)
        m_Position = offset + count;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

// True means the file accepts writes, not that all bytes were stored: the contents may take fewer,
// or none, and only bytesWritten tells. The position ends up after the bytes stored.
bool MemoryFile::WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    ReportCount(bytesWritten, 0);
    if (!m_Contents || m_Mode == kFileOpenRead)
        return false;
    const uint64_t count = m_Contents->Write(offset, size, data);
    ReportCount(bytesWritten, count);
    m_Position = offset + count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, int32_t origin)
{
    if (!m_Contents)
        return false;
    // Any origin other than end or current counts from the start. In a 100-byte file, -10 from the
    // end gives 90, while +1 from the end fails.
    const int64_t size = static_cast<int64_t>(m_Contents->GetSize());
    int64_t base = 0;
    if (origin == kFileSeekEnd)
        base = size;
    else if (origin == kFileSeekCurrent)
        base = static_cast<int64_t>(m_Position);
    // Tests the sum before forming it, since signed overflow is undefined.
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset))
        return false;
    const int64_t position = base + offset;
    if (position < 0 || position > size)
        return false;
    m_Position = static_cast<uint64_t>(position);
    return true;
}

bool MemoryFile::SetLength(uint64_t size)
{
    if (!m_Contents || m_Mode == kFileOpenRead)
        return false;
    m_Contents->SetSize(size);
    return true;
}

uint64_t MemoryFile::Size() const
{
    return m_Contents ? m_Contents->GetSize() : 0;
}

// ---------------------------------------------------------------------------
// MemoryFileSystem

namespace
{
// The cast holds because Open stores a MemoryFile in the entry. Null means that the entry has no
// open file.
MemoryFile* FileOf(const FilePathEntry& entry)
{
    return static_cast<MemoryFile*>(entry.GetOpenFile());
}

const char* NameOfKey(const char* key)
{
    const char* slash = std::strrchr(key, '/');
    return slash ? slash + 1 : key;
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* prefix, MemoryLabel label)
    : m_Label(label), m_Prefix(prefix ? prefix : ""), m_Entries(velto::NewWithLabel<MemoryFileEntries>(label, label))
{
    // "mem:/" is kept as "mem:", so a path matches with or without the slash; KeyText strips the
    // slashes that follow.
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
    // The root is a directory under the empty key. Enumerate needs it to list the top level,
    // Delete refuses to remove it, and IsEmpty counts on it being there.
    m_Entries->map.emplace(MemoryKey(LabelAllocator<char>(m_Label)), velto::NewWithLabel<MemoryEntry>(m_Label));
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Entries->map)
    {
        if (item.second->contents)
            item.second->contents->Release();
        velto::DeleteWithLabel(item.second, m_Label);
    }
    velto::DeleteWithLabel(m_Entries, m_Label);
}

EngineString MemoryFileSystem::GetKey(const char* path) const
{
    return EngineString(KeyText(path, m_Prefix).View());
}

// Reading needs an existing file without a writer. The other modes create a missing file and need
// that no writer has it open. Only kFileOpenWrite empties the file; kFileOpenAppend starts at the
// end, and the rest start at 0 with the contents kept.
bool MemoryFileSystem::Open(FilePathEntry& entry, FileOpenMode mode, uint32_t)
{
    // The earlier file must be closed first, or its reader or writer would stay counted in the map
    // entry.
    if (entry.GetOpenFile())
        Close(entry);
    entry.SetHandlers(this, this);
    if (mode < kFileOpenRead || mode > kFileOpenAppend)
    {
        entry.SetLastError(kFileErrorOther);
        return false;
    }
    MemoryFile* file = nullptr;
    {
        MutexAutoLock lock(m_Mutex);
        const KeyText key(entry.GetPath(), m_Prefix);
        auto it = m_Entries->map.find(key.View());
        MemoryEntry* item = it != m_Entries->map.end() ? it->second : nullptr;
        if (mode == kFileOpenRead)
        {
            if (item == nullptr)
            {
                entry.SetLastError(kFileErrorNotFound);
                return false;
            }
            if (item->contents == nullptr || item->writers > 0)
            {
                entry.SetLastError(kFileErrorOther);
                return false;
            }
            ++item->readers;
        }
        else
        {
            if (item == nullptr)
            {
                item = velto::NewWithLabel<MemoryEntry>(m_Label);
                item->contents = velto::NewWithLabel<MultiBlocksMemoryFileData>(m_Label, m_Label);
                m_Entries->map.emplace(key.Make(m_Label), item);
            }
            if (item->contents == nullptr || item->writers > 0)
            {
                entry.SetLastError(kFileErrorOther);
                return false;
            }
            ++item->writers;
        }
        item->UpdateState();
        // Made under the lock, so the file has its own reference before another thread can delete
        // the entry and release the contents.
        file = velto::NewWithLabel<MemoryFile>(m_Label, item->contents, mode, m_Label);
    }
    // Done after the lock is dropped. The writer is already counted, so no other Open of this
    // entry gets in before the file is emptied.
    if (mode == kFileOpenWrite)
        file->SetLength(0);
    else if (mode == kFileOpenAppend)
        file->Seek(0, kFileSeekEnd);
    entry.SetOpenFile(file);
    entry.SetLastError(kFileErrorNone);
    return true;
}

// Works on the open file alone, without the map's mutex. An open file therefore stays readable
// after its path is deleted, moved or replaced.
bool MemoryFileSystem::ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    ReportCount(bytesRead, 0);
    MemoryFile* file = FileOf(entry);
    return file && file->ReadAt(offset, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FilePathEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    ReportCount(bytesRead, 0);
    MemoryFile* file = FileOf(entry);
    return file && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FilePathEntry& entry, uint64_t offset, uint64_t size, const void* data,
                               uint64_t* bytesWritten)
{
    ReportCount(bytesWritten, 0);
    MemoryFile* file = FileOf(entry);
    return file && file->WriteAt(offset, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FilePathEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    ReportCount(bytesWritten, 0);
    MemoryFile* file = FileOf(entry);
    return file && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FilePathEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    {
        MutexAutoLock lock(m_Mutex);
        // The file may have been moved meanwhile: its entry is the one that
        // now holds its contents (none when it was deleted or replaced).
        MemoryFileData* contents = file->GetContents();
        MemoryEntry* item = nullptr;
        auto it = m_Entries->map.find(KeyText(entry.GetPath(), m_Prefix).View());
        // Comparing contents, not just the path, keeps a close from lowering the counts of a
        // different file that has since taken the same path.
        if (it != m_Entries->map.end() && it->second->contents == contents)
        {
            item = it->second;
        }
        else
        {
            for (auto& other : m_Entries->map)
            {
                if (other.second->contents == contents)
                {
                    item = other.second;
                    break;
                }
            }
        }
        if (item)
        {
            // Mirrors Open, which counts kFileOpenRead as a reader and every other mode as a
            // writer.
            if (file->GetMode() == kFileOpenRead)
                item->readers = std::max(0, item->readers - 1);
            else
                item->writers = std::max(0, item->writers - 1);
            item->UpdateState();
        }
    }
    // Drops the file's reference. If the entry was deleted or replaced meanwhile, this may be the
    // last one and destroy the contents.
    velto::DeleteWithLabel(file, m_Label);
    entry.SetOpenFile(nullptr);
    entry.SetLastError(kFileErrorNone);
    return true;
}

bool MemoryFileSystem::Seek(FilePathEntry& entry, int64_t offset, int32_t origin)
{
    MemoryFile* file = FileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Tell(FilePathEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    return file ? file->Tell() : 0;
}

bool MemoryFileSystem::SetLength(FilePathEntry& entry, uint64_t size)
{
    MemoryFile* file = FileOf(entry);
    return file && file->SetLength(size);
}

// An open file answers from its own contents, even if its path has since been deleted. Otherwise
// the path is looked up, and a missing path or a directory gives 0.
uint64_t MemoryFileSystem::Size(FilePathEntry& entry)
{
    if (MemoryFile* file = FileOf(entry))
        return file->Size();
    MutexAutoLock lock(m_Mutex);
    auto it = m_Entries->map.find(KeyText(entry.GetPath(), m_Prefix).View());
    if (it == m_Entries->map.end() || it->second->contents == nullptr)
        return 0;
    return it->second->contents->GetSize();
}

// Accepts the prefix anywhere in the path, as KeyText does, whereas IsAbsolutePath wants it at the
// start.
bool MemoryFileSystem::HandlesPath(const char* path)
{
    return path != nullptr && std::strstr(path, m_Prefix.c_str()) != nullptr;
}

EngineString MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return JoinPath(m_Prefix, path ? path : "");
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool MemoryFileSystem::Attach(FilePathEntry& entry)
{
    entry.SetHandlers(this, this);
    return true;
}

// Attach only records the handlers, so there is nothing to undo.
void MemoryFileSystem::Release(FilePathEntry&) {}

const char* MemoryFileSystem::GetName()
{
    return "Memory";
}

// `parent` is filled in even when the answer is false. False is normal for a file whose folder was
// never created as an entry.
bool MemoryFileSystem::GetParentFolder(const char* path, EngineString& parent)
{
    parent = GetParentDirectory(path ? path : "");
    return Exists(parent.c_str());
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    if (path == nullptr)
        return "";
    // A backslash counts only when the path has no slash at all: "a/b\c" gives "b\c". The result
    // points into the caller's string.
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

// Only a folder with an entry of its own counts: the file "a/b" alone doesn't make "a" a
// directory.
bool MemoryFileSystem::IsDirectory(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    auto it = m_Entries->map.find(KeyText(path, m_Prefix).View());
    return it != m_Entries->map.end() && it->second->contents == nullptr;
}

DateTime MemoryFileSystem::GetLastModified(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    auto it = m_Entries->map.find(KeyText(path, m_Prefix).View());
    return it != m_Entries->map.end() ? it->second->lastModified : DateTime();
}

// Open readers don't lock a file; only a writer does.
bool MemoryFileSystem::IsFileLocked(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    auto it = m_Entries->map.find(KeyText(path, m_Prefix).View());
    return it != m_Entries->map.end() && it->second->contents != nullptr && it->second->writers > 0;
}

// Fails when the key is taken, by a file or a directory, and leaves that entry untouched. Parent
// folders are not created.
bool MemoryFileSystem::CreateEmptyFile(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    const KeyText key(path, m_Prefix);
    if (m_Entries->map.find(key.View()) != m_Entries->map.end())
        return false;
    MemoryEntry* item = velto::NewWithLabel<MemoryEntry>(m_Label);
    item->contents = velto::NewWithLabel<MultiBlocksMemoryFileData>(m_Label, m_Label);
    m_Entries->map.emplace(key.Make(m_Label), item);
    return true;
}

bool MemoryFileSystem::CreateDirectory(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    const KeyText key(path, m_Prefix);
    if (m_Entries->map.find(key.View()) != m_Entries->map.end())
        return false;
    m_Entries->map.emplace(key.Make(m_Label), velto::NewWithLabel<MemoryEntry>(m_Label));
    return true;
}

// Removes a file even while it is open; open files keep the bytes through their own references. A
// directory with anything below it needs `recursive`, and otherwise nothing is changed.
bool MemoryFileSystem::Delete(const char* path, bool recursive)
{
    MutexAutoLock lock(m_Mutex);
    const KeyText key(path, m_Prefix);
    if (key.Empty())
        return false;
    auto it = m_Entries->map.find(key.View());
    if (it == m_Entries->map.end())
        return false;
    if (it->second->contents == nullptr)
    {
        // The slash keeps siblings out: deleting "a" takes "a/b" and "a/c/d" but not "ab".
        const EngineString childPrefix = EngineString(key.View()) + "/";
        auto first = m_Entries->map.lower_bound(std::string_view(childPrefix));
        auto last = first;
        while (last != m_Entries->map.end() && last->first.compare(0, childPrefix.size(), childPrefix.c_str()) == 0)
            ++last;
        if (first != last && !recursive)
            return false;
        for (auto child = first; child != last; ++child)
        {
            if (child->second->contents)
                child->second->contents->Release();
            velto::DeleteWithLabel(child->second, m_Label);
        }
        // Erasing the children leaves `it` valid, as a map erase only invalidates iterators to the
        // erased elements.
        m_Entries->map.erase(first, last);
    }
    else
    {
        it->second->contents->Release();
    }
    velto::DeleteWithLabel(it->second, m_Label);
    m_Entries->map.erase(it);
    return true;
}

// Moves files only, and replaces an existing target file unless it is being written. Files open on
// the source stay open.
bool MemoryFileSystem::Move(FilePathEntry& from, FilePathEntry& to)
{
    MutexAutoLock lock(m_Mutex);
    auto source = m_Entries->map.find(KeyText(from.GetPath(), m_Prefix).View());
    if (source == m_Entries->map.end() || source->second->contents == nullptr)
        return false;
    const KeyText targetKey(to.GetPath(), m_Prefix);
    auto target = m_Entries->map.find(targetKey.View());
    MemoryEntry* item;
    if (target != m_Entries->map.end())
    {
        item = target->second;
        // Moving an entry onto itself must stop here, or its contents would be released below. As
        // keys are case-folded, this also covers a rename from "A.txt" to "a.txt".
        if (item->contents == nullptr || item->writers > 0 || item == source->second)
            return false;
        item->contents->Release();
    }
    else
    {
        item = velto::NewWithLabel<MemoryEntry>(m_Label);
        m_Entries->map.emplace(targetKey.Make(m_Label), item);
    }
    // Files still open on the contents now count against the target.
    item->contents = source->second->contents;
    item->readers = source->second->readers;
    item->writers = source->second->writers;
    item->UpdateState();
    // The source's reference to the contents now belongs to the target, so the entry goes without
    // a Release.
    velto::DeleteWithLabel(source->second, m_Label);
    m_Entries->map.erase(source);
    return true;
}

// Appends one record per matching entry, in key order and with the case-folded name. A missing
// path fails, and a file gives no records but succeeds.
bool MemoryFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>& records, bool recursive, void*,
                                 uint32_t filter)
{
    const bool absolute = IsAbsolutePath(path);
    MutexAutoLock lock(m_Mutex);
    const KeyText key(path, m_Prefix);
    if (m_Entries->map.find(key.View()) == m_Entries->map.end())
        return false;
    const EngineString childPrefix = key.Empty() ? EngineString() : EngineString(key.View()) + "/";
    // Records follow the form of the request: listing "mem:/a" gives "mem:/a/b", listing "a" gives
    // "a/b".
    const EngineString recordPrefix = absolute ? m_Prefix + "/" : EngineString();
    // Keys such as "a!b" sort between "a" and "a/...", so start at the
    // children themselves.
    for (auto it = m_Entries->map.lower_bound(std::string_view(childPrefix)); it != m_Entries->map.end(); ++it)
    {
        const MemoryKey& childKey = it->first;
        if (childKey.empty())
            continue; // the root is never listed
        // Keys with this prefix are contiguous, so the first one without it ends the listing.
        if (childKey.compare(0, childPrefix.size(), childPrefix.c_str()) != 0)
            break;
        // A further slash means a deeper level: listing "a" keeps "a/b" and skips "a/b/c". A
        // folder that exists only as part of a file's key is therefore not listed.
        if (!recursive && childKey.find('/', childPrefix.size()) != MemoryKey::npos)
            continue;
        FileEntryInfo record;
        EngineString name = recordPrefix;
        name.append(childKey.data(), childKey.size());
        // A name that can't be stored ends the listing; records added so far stay in the array.
        if (!FillEntryPath(record, name.c_str(), name.size(), ""))
            return false;
        record.isDirectory = it->second->contents == nullptr;
        record.isSymLink = false;
        record.isHidden = false;
        record.lastModified = it->second->lastModified;
        if (EnumerateFilterDrops(record.isDirectory, false, NameOfKey(childKey.c_str()), filter))
            continue;
        records.push_back(record);
    }
    return true;
}

bool MemoryFileSystem::Exists(const char* path)
{
    MutexAutoLock lock(m_Mutex);
    return m_Entries->map.find(KeyText(path, m_Prefix).View()) != m_Entries->map.end();
}

// Replaces an existing file's contents even while it is open. When it returns false the buffer was
// not taken, so it remains the caller's to free.
bool MemoryFileSystem::AddFile(const char* path, void* data, uint64_t size, bool takeOwnership)
{
    if (path == nullptr || std::strlen(path) > static_cast<size_t>(kMaxFilePathLength))
        return false;
    MutexAutoLock lock(m_Mutex);
    const KeyText key(path, m_Prefix);
    auto it = m_Entries->map.find(key.View());
    MemoryEntry* item;
    if (it == m_Entries->map.end())
    {
        item = velto::NewWithLabel<MemoryEntry>(m_Label);
        m_Entries->map.emplace(key.Make(m_Label), item);
    }
    else
    {
        item = it->second;
        if (item->contents)
            item->contents->Release();
    }
    // Files open on the old contents keep them and no longer count here.
    item->contents = velto::NewWithLabel<SingleBlockMemoryFileData>(m_Label, m_Label, data, size, takeOwnership);
    item->readers = 0;
    item->writers = 0;
    item->UpdateState();
    return true;
}

bool MemoryFileSystem::IsEmpty() const
{
    MutexAutoLock lock(m_Mutex);
    // The root entry accounts for the 1.
    return m_Entries->map.size() <= 1;
}

int32_t MemoryFileSystem::GetEntryState(const char* path) const
{
    MutexAutoLock lock(m_Mutex);
    auto it = m_Entries->map.find(KeyText(path, m_Prefix).View());
    return it != m_Entries->map.end() ? it->second->state : 0;
}
