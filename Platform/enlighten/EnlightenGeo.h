#pragma once
// The kit's base layer: 128-bit object identifiers, releasable objects, the
// byte stream its readers load from and the allocator every kit block comes
// from.
#include <cstddef>
#include <cstdint>

namespace Geo
{

// Identifies systems, probe sets, lights and environments; stored like a
// Hash128 (two 64-bit words) and ordered by the first word, then the second.
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;

    friend bool operator==(const GeoGuid& x, const GeoGuid& y) { return x.A == y.A && x.B == y.B; }
    friend bool operator!=(const GeoGuid& x, const GeoGuid& y) { return !(x == y); }
    friend bool operator<(const GeoGuid& x, const GeoGuid& y) { return x.A != y.A ? x.A < y.A : x.B < y.B; }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is two 64-bit words");

// Four floats, 16-byte aligned.
struct alignas(16) v128
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

// The kit's readers and writers take this; IsOk turns false on the first
// failed transfer and they test it after reading.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    // Returns count on success, 0 on failure.
    virtual size_t Write(const void* data, size_t elementSize, size_t count) = 0;
    // Returns the number of whole elements read.
    virtual size_t Read(void* buffer, size_t elementSize, size_t count) = 0;
    virtual uint64_t Tell() = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
};

// A stream over a block of memory (the data builder writes through it, tests
// and the fuzz targets read through it). Reads past the end deliver what is
// there and clear the ok flag; writes grow the block.
class MemoryStream final : public IGeoStream
{
public:
    MemoryStream() = default;
    // Reads from data (not copied, must outlive the stream).
    MemoryStream(const void* data, size_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    size_t Write(const void* data, size_t elementSize, size_t count) override;
    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    uint64_t Tell() override { return m_Position; }
    bool Seek(uint64_t position) override;
    bool IsEof() override { return m_Position >= m_Size; }
    bool IsOk() override { return m_Ok; }

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    const uint8_t* m_Data = nullptr;
    uint8_t* m_Owned = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};

// Every block the kit allocates comes from the installed allocator; the
// file, line and description name the allocation for the host's tracking.
class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) = 0;
    virtual void Free(void* pointer, const char* file, int line, const char* description) = 0;
};

// Aligned blocks from the C library; counts the live blocks.
class AnsiAllocator final : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* description) override;
    void Free(void* pointer, const char* file, int line, const char* description) override;
    int64_t GetLiveBlockCount() const;

private:
    alignas(8) int64_t m_LiveBlocks = 0;
};

// Null restores the kit's own default allocator.
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);
IGeoMemoryAllocator* GetMemoryAllocator();

// Through the installed allocator; size 0 gives null, alignment at least 8.
void* AlignedMalloc(size_t size, size_t alignment, const char* file, int line, const char* description);
void AlignedFree(void* pointer, const char* file, int line, const char* description);

} // namespace Geo

#define GEO_ALIGNED_MALLOC(size, alignment, description) \
    ::Geo::AlignedMalloc((size), (alignment), __FILE__, __LINE__, (description))
#define GEO_ALIGNED_FREE(pointer, description) ::Geo::AlignedFree((pointer), __FILE__, __LINE__, (description))
