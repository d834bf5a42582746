/*
 * Remembers one collision result per voxel and travel direction in a hash table. Store and Lookup
 * both build their key with ComputeKey, and that 64-bit key alone decides a match, since the entry
 * keeps neither position nor direction. The table reserves one key value to mark empty slots, so
 * an entry with that key sits in a separate slot that Store, Lookup and the count each handle.
 */
#include "core/utility/ParticleCollisionVoxelCache.h"

#include <google/dense_hash_map>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/memory/MemoryManager.h"
#include "core/utility/HashFunctions.h"

namespace
{
// floor(v) as int32, saturating instead of overflowing for huge or
// non-finite coordinates.
int32_t VoxelCoordinate(float v)
{
    // Rounding down rather than towards zero keeps the cells around the origin equal in size: -0.5
    // gives -1, while 0.5 gives 0.
    const double f = std::floor(static_cast<double>(v));
    // Only NaN differs from itself; it maps to 0.
    if (!(f == f))
        return 0;
    if (f >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    // Both limits are handled above because converting an out-of-range double to int32_t is
    // undefined.
    return static_cast<int32_t>(f);
}

struct Entry
{
    VoxelCacheRecord record;
    int32_t value1;
    int32_t value2;
};

// Keys come out of MurmurHash64A already well spread, so they serve as their own hash.
struct KeyHash
{
    size_t operator()(uint64_t key) const { return static_cast<size_t>(key); }
};

// Table memory goes to the particle label.
template <typename T>
struct ParticleAllocator
{
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <typename U>
    struct rebind
    {
        typedef ParticleAllocator<U> other;
    };

    ParticleAllocator() = default;
    template <typename U>
    ParticleAllocator(const ParticleAllocator<U>&)
    {
    }
    pointer address(reference x) const { return &x; }
    const_pointer address(const_reference x) const { return &x; }
    pointer allocate(size_type n, const void* = nullptr)
    {
        return static_cast<pointer>(AllocateWithLabel(n * sizeof(T), kMemParticles, 0, 16, "", __LINE__));
    }
    void deallocate(pointer p, size_type) { FreeWithLabel(p, kMemParticles); }
    size_type max_size() const { return size_type(-1) / sizeof(T); }
    void construct(pointer p, const T& v) { new (p) T(v); }
    void destroy(pointer p) { p->~T(); }
    // The allocator holds no state, so memory from one instance can be released by another.
    bool operator==(const ParticleAllocator&) const { return true; }
    bool operator!=(const ParticleAllocator&) const { return false; }
};

// A key equal to the table's reserved empty key lives beside the table.
constexpr uint64_t kEmptyKey = ~uint64_t(0);
}

struct VoxelCache::Impl
{
    google::dense_hash_map<uint64_t, Entry, KeyHash, std::equal_to<uint64_t>,
                           ParticleAllocator<std::pair<const uint64_t, Entry>>>
        table;
    bool hasReserved = false;
    Entry reserved{};

    // dense_hash_map requires its empty key to be set before the first insertion.
    Impl() { table.set_empty_key(kEmptyKey); }
};

VoxelCache::VoxelCache() : m_Impl(velto::NewWithLabel<Impl>(kMemParticles)) {}

VoxelCache::~VoxelCache()
{
    velto::DeleteWithLabel(m_Impl, kMemParticles);
}

int VoxelCache::DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // Ties go to x, then y. (1, -3, 2) gives 3, and a zero vector gives 1 because 0 is not greater
    // than 0.
    if (ay <= ax && az <= ax)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

uint64_t VoxelCache::ComputeKey(const Vector3f& p, const Vector3f& d, float s)
{
    // With s = 0.5, the point (1.2, 5, -0.3) falls in voxel (2, 2, -1). The size itself is not
    // hashed, so Store and Lookup must be given the same one.
    const int32_t voxel[3] = {VoxelCoordinate(p.x / s), VoxelCoordinate(p.y / (4.0f * s)), VoxelCoordinate(p.z / s)};
    // The direction code changes only the low three bits, giving the six directions of a voxel six
    // distinct keys.
    return MurmurHash64A(voxel, sizeof voxel, 0xdeadbeef186726feULL) ^ static_cast<uint64_t>(DirectionCode(d));
}

bool VoxelCache::Store(const Vector3f& position, const Vector3f& direction, const VoxelCacheRecord& record,
                       int32_t value1, int32_t value2, float voxelSize)
{
    const uint64_t key = ComputeKey(position, direction, voxelSize);
    const Entry entry{record, value1, value2};
    if (key == kEmptyKey)
    {
        m_Impl->reserved = entry;
        m_Impl->hasReserved = true;
        return true;
    }
    m_Impl->table[key] = entry;
    return true;
}

bool VoxelCache::Lookup(const Vector3f& position, const Vector3f& direction, VoxelCacheRecord& record,
                        int32_t& value1, int32_t& value2, float voxelSize) const
{
    const uint64_t key = ComputeKey(position, direction, voxelSize);
    const Entry* entry = nullptr;
    if (key == kEmptyKey)
        entry = m_Impl->hasReserved ? &m_Impl->reserved : nullptr;
    else
    {
        const auto it = m_Impl->table.find(key);
        if (it != m_Impl->table.end())
            entry = &it->second;
    }
    if (entry == nullptr)
        return false;
    // The outputs are written only on a hit; after a miss they keep the caller's values.
    record = entry->record;
    value1 = entry->value1;
    value2 = entry->value2;
    return true;
}

size_t VoxelCache::GetEntryCount() const
{
    return m_Impl->table.size() + (m_Impl->hasReserved ? 1 : 0);
}
