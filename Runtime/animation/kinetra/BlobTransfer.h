#pragma once
// How Kinetra records travel through the serialization transfers. A blob is
// stored field by field, never as raw memory: an OffsetPtr member is a field
// of type "OffsetPtr" with one child "data" (the pointee), a counted array a
// "vector" named after its pointer member (the count member has no field of
// its own), a fixed-capacity array a "staticvector" that always stores its
// capacity. No kind ever stores an offset or an address.
//
// Each record type has one routine, template <class TF> void Transfer(TF&),
// that lists its fields with t.Transfer(field, "name") and the helpers below;
// the helpers pick the behaviour of each transfer kind: binary write, binary
// read, swapped read, type-tree build, type-checked read, the reference visit
// (blobs hold no references: nothing) and the blob image build
// (BlobBuildTransfer: the record's own memory layout, see Memory.h).
//
// Allocation: a transfer's user data is the kinetra::memory::Allocator the
// owner reads into (its ChainedAllocator); the caller sets it before the
// transfer. A null OffsetPtr met by a read or a write gets a default pointee
// from it first (a write of a blob that is missing writes a default blob and
// keeps it). Counted arrays read get fresh storage; the old storage stays in
// the allocator, which owners reset when they read again.
//
// Damaged data: counts are refused (as 0) when the bytes left cannot hold
// them, a stored fixed-capacity count is clamped (the excess is read past so
// the fields that follow stay in step), the stored blob size only reserves
// what the data could fill, and a read root whose indices point outside its
// own arrays is replaced by an empty one (TransferConstantBlob).
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/animation/kinetra/Memory.h"
#include "core/log/Assert.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/BlobBuildTransfer.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"

namespace kinetra::blob
{
template <class TF>
inline constexpr bool kIsBlobBuild = std::is_same_v<TF, BlobBuildTransfer>;
template <class TF>
inline constexpr bool kIsTypeTreeBuild = std::is_same_v<TF, TypeTreeBuildTransfer>;
template <class TF>
inline constexpr bool kIsTypeCheckedRead = std::is_same_v<TF, TypeCheckedReadTransfer>;
template <class TF>
inline constexpr bool kIsStreamRead =
    std::is_base_of_v<StreamedReadTransfer<false>, TF> || std::is_base_of_v<StreamedReadTransfer<true>, TF>;
template <class TF>
inline constexpr bool kIsSwappedRead = std::is_base_of_v<StreamedReadTransfer<true>, TF>;
template <class TF>
inline constexpr bool kIsWrite = std::is_same_v<TF, BinaryWriteTransfer>;
template <class TF>
inline constexpr bool kIsVisit = std::is_base_of_v<PPtrVisitTransfer, TF>;
template <class TF>
inline constexpr bool kIsKnownKind = kIsBlobBuild<TF> || kIsTypeTreeBuild<TF> || kIsTypeCheckedRead<TF> ||
                                     kIsStreamRead<TF> || kIsWrite<TF> || kIsVisit<TF>;

// The allocator of the transfer (its user data).
template <class TF>
memory::Allocator* TransferAllocator(TF& t)
{
    return static_cast<memory::Allocator*>(t.GetUserData());
}

namespace detail
{
template <class T>
constexpr bool IsPlain()
{
    return std::is_arithmetic_v<T>;
}

// The fewest stream bytes one element takes: every record stores at least
// one 4-byte field or count.
template <class T>
constexpr uint64_t StreamMinBytes()
{
    if constexpr (IsPlain<T>())
        return sizeof(T);
    else
        return 4;
}

// The pointee of member, made (default-constructed) when it is null. Null
// only when the allocator refuses.
template <class TF, class T>
T* EnsurePointee(TF& t, OffsetPtr<T>& member)
{
    if (!member.IsNull())
    {
        if constexpr (!kIsWrite<TF>)
            member.Set(member.Get()); // reads own the record; writes leave it untouched
        return member.Get();
    }
    memory::Allocator* allocator = TransferAllocator(t);
    VELTO_ASSERT(allocator != nullptr);
    if (allocator == nullptr)
        return nullptr;
    T* p = memory::New<T>(*allocator);
    member.Set(p);
    return p;
}
} // namespace detail

template <class TF, class T>
void TransferOffsetPtr(TF& t, OffsetPtr<T>& member, const char* name);

namespace detail
{
// One element of a counted or fixed array, in place.
template <class TF, class E>
void TransferElement(TF& t, E& element)
{
    if constexpr (IsOffsetPtr<E>::value)
        TransferOffsetPtr(t, element, "data");
    else
        t.Transfer(element, "data");
}

// An element the storage has no room for: read into a scratch one, so that
// the stream stays in step.
template <class TF, class E>
void SkipElement(TF& t)
{
    E scratch{};
    TransferElement(t, scratch);
}

template <class TF, class E>
void BuildElementTree(TF& t)
{
    E proto{};
    TransferElement(t, proto);
}

// Fresh storage of n elements for a read (the old storage stays in the
// allocator). A shared count keeps its value: the storage always holds count
// elements, and the array's stored size only decides how many are read.
template <class TF, class E>
E* StorageForRead(TF& t, uint32_t& count, OffsetPtr<E>& data, uint32_t n, bool sharedCount)
{
    const uint32_t wanted = sharedCount ? count : n;
    memory::Allocator* allocator = TransferAllocator(t);
    VELTO_ASSERT(allocator != nullptr);
    E* elements = (allocator && wanted) ? memory::NewArray<E>(*allocator, wanted) : nullptr;
    if (!sharedCount || elements == nullptr)
        count = elements ? wanted : 0;
    data.Set(elements);
    return elements;
}
} // namespace detail

// An OffsetPtr member: "OffsetPtr" holding "data" of the pointee's type.
template <class TF, class T>
void TransferOffsetPtr(TF& t, OffsetPtr<T>& member, const char* name)
{
    static_assert(kIsKnownKind<TF>, "a transfer kind Kinetra records do not know");
    if constexpr (kIsVisit<TF>)
        return;
    else if constexpr (kIsBlobBuild<TF>)
        t.TransferOffsetPtr(member);
    else if constexpr (kIsTypeTreeBuild<TF>)
    {
        t.BeginNode(name, "OffsetPtr", &member, 0);
        detail::BuildElementTree<TF, T>(t);
        t.EndNode();
    }
    else if constexpr (kIsTypeCheckedRead<TF>)
    {
        // Not stored: the member stays as it is (null when it was null).
        if (t.BeginField(name, "OffsetPtr", nullptr, true) == 0)
            return;
        if (T* p = detail::EnsurePointee(t, member))
            t.Transfer(*p, "data");
        else
            detail::SkipElement<TF, T>(t);
        t.EndField();
    }
    else
    {
        if (T* p = detail::EnsurePointee(t, member))
            t.Transfer(*p, "data");
        else
            detail::SkipElement<TF, T>(t);
    }
}

// A count member: a field of its own only in the blob image (the serialized
// forms carry the count as the array's size).
template <class TF>
void TransferCount(TF& t, uint32_t& count)
{
    if constexpr (kIsBlobBuild<TF>)
        t.Transfer(count);
}

// Alignment of the stream to 4 bytes after byte-sized fields; the blob image
// keeps the record's own layout instead.
template <class TF>
void TransferAlign(TF& t)
{
    if constexpr (!kIsBlobBuild<TF>)
        t.Align();
}

// A counted array (count member, then an OffsetPtr to the elements): a
// "vector" of the element type. sharedCount: a second array under a count
// another array already read (the skeleton's nodes and identifiers).
template <class TF, class E>
void TransferArray(TF& t, uint32_t& count, OffsetPtr<E>& data, const char* name, bool sharedCount = false)
{
    static_assert(kIsKnownKind<TF>, "a transfer kind Kinetra records do not know");
    using detail::IsPlain;
    if constexpr (kIsVisit<TF>)
        return;
    else if constexpr (kIsBlobBuild<TF>)
        t.TransferOffsetPtrArray(data, count);
    else if constexpr (kIsTypeTreeBuild<TF>)
    {
        t.BeginNode(name, "vector", &data, 0);
        t.BeginArray("Array", "Array", nullptr, 0);
        detail::BuildElementTree<TF, E>(t);
        t.EndArray();
        if constexpr (IsPlain<E>() && sizeof(E) < 4)
            t.Align();
        t.EndNode();
    }
    else if constexpr (kIsWrite<TF>)
    {
        E* elements = data.Get();
        int32_t n = elements ? static_cast<int32_t>(count) : 0;
        t.Transfer(n, "size");
        for (int32_t i = 0; i < n; ++i)
            detail::TransferElement(t, elements[i]);
        if constexpr (IsPlain<E>() && sizeof(E) < 4)
            t.Align();
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        const uint32_t n = static_cast<uint32_t>(t.ReadCount(detail::StreamMinBytes<E>()));
        E* elements = detail::StorageForRead(t, count, data, n, sharedCount);
        const uint32_t room = elements ? (sharedCount ? count : n) : 0;
        const uint32_t inPlace = n < room ? n : room;
        if constexpr (IsPlain<E>() && !std::is_same_v<E, bool>)
        {
            // Plain numbers in one read, then swapped one by one.
            t.GetReader().Read(elements, uint64_t(inPlace) * sizeof(E));
            if constexpr (kIsSwappedRead<TF> && sizeof(E) > 1)
                for (uint32_t i = 0; i < inPlace; ++i)
                    SwapEndianBytes(elements[i]);
        }
        else
        {
            for (uint32_t i = 0; i < inPlace; ++i)
                detail::TransferElement(t, elements[i]);
        }
        for (uint32_t i = inPlace; i < n; ++i)
            detail::SkipElement<TF, E>(t);
        if constexpr (IsPlain<E>() && sizeof(E) < 4)
            t.Align();
    }
    else
    {
        if (t.BeginField(name, "vector", nullptr, true) == 0)
            return;
        int32_t size = static_cast<int32_t>(count);
        if (t.BeginArray("Array", "Array", size))
        {
            const uint32_t n = size > 0 ? static_cast<uint32_t>(size) : 0;
            E* elements = detail::StorageForRead(t, count, data, n, sharedCount);
            const uint32_t room = elements ? (sharedCount ? count : n) : 0;
            const uint32_t inPlace = n < room ? n : room;
            for (uint32_t i = 0; i < inPlace; ++i)
                detail::TransferElement(t, elements[i]);
            t.EndArray();
        }
        t.EndField();
    }
}

// An inline array of N elements: a "staticvector". Writes store N; reads
// take min(stored count, N) elements and leave the rest as they were.
template <class TF, class E, size_t N>
void TransferStaticArray(TF& t, E (&elements)[N], const char* name)
{
    static_assert(kIsKnownKind<TF>, "a transfer kind Kinetra records do not know");
    if constexpr (kIsVisit<TF>)
        return;
    else if constexpr (kIsBlobBuild<TF>)
    {
        for (auto& e : elements)
            t.Transfer(e);
    }
    else if constexpr (kIsTypeTreeBuild<TF>)
    {
        t.BeginNode(name, "staticvector", elements, 0);
        t.BeginArray("Array", "Array", nullptr, 0);
        detail::BuildElementTree<TF, E>(t);
        t.EndArray();
        t.EndNode();
    }
    else if constexpr (kIsWrite<TF>)
    {
        int32_t n = static_cast<int32_t>(N);
        t.Transfer(n, "size");
        for (auto& e : elements)
            detail::TransferElement(t, e);
    }
    else if constexpr (kIsStreamRead<TF>)
    {
        const uint32_t stored = static_cast<uint32_t>(t.ReadCount(detail::StreamMinBytes<E>()));
        const uint32_t n = stored < N ? stored : static_cast<uint32_t>(N);
        for (uint32_t i = 0; i < n; ++i)
            detail::TransferElement(t, elements[i]);
        for (uint32_t i = n; i < stored; ++i)
            detail::SkipElement<TF, E>(t);
    }
    else
    {
        if (t.BeginField(name, "staticvector", nullptr, true) == 0)
            return;
        int32_t size = static_cast<int32_t>(N);
        if (t.BeginArray("Array", "Array", size))
        {
            const uint32_t stored = size > 0 ? static_cast<uint32_t>(size) : 0;
            const uint32_t n = stored < N ? stored : static_cast<uint32_t>(N);
            for (uint32_t i = 0; i < n; ++i)
                detail::TransferElement(t, elements[i]);
            t.EndArray();
        }
        t.EndField();
    }
}

template <class T>
uint32_t ComputeBlobSize(T& root);

// Logs that a read constant was damaged and replaced.
void ReportDamagedConstant(const char* fieldName);

// The size a stored blob may reserve: no more than the bytes left could make
// (a record takes at most this many times its stored bytes in memory).
constexpr uint64_t kMemoryPerStreamByte = 16;
constexpr uint64_t kReserveSlack = 4096;
uint64_t ReservableBlobSize(uint64_t storedSize, uint64_t bytesLeft);

// An asset's blob root: "<name>Size" (the whole blob's bytes, a reserve hint
// for the allocator), then the root under name. A null root is made first
// (default-constructed, alignment 16) when reading and when writing; after a
// read the root is checked with the CheckConstant overload of its type, and a
// damaged one is replaced by a fresh default root (answer false, logged; the
// size member then holds the new root's size).
template <class TF, class T>
bool TransferConstantBlob(TF& t, T*& root, const char* name, uint32_t& size, const char* sizeName)
{
    static_assert(kIsKnownKind<TF> && !kIsBlobBuild<TF>, "blob roots travel in the serialized kinds");
    if constexpr (kIsVisit<TF>)
        return true;
    else if constexpr (kIsTypeTreeBuild<TF>)
    {
        t.Transfer(size, sizeName);
        T proto{};
        t.Transfer(proto, name);
        return true;
    }
    else
    {
        t.Transfer(size, sizeName);
        memory::Allocator* allocator = TransferAllocator(t);
        VELTO_ASSERT(allocator != nullptr);
        if (root == nullptr && allocator != nullptr)
        {
            if constexpr (!kIsWrite<TF>)
            {
                if (auto* arena = dynamic_cast<memory::ChainedAllocator*>(allocator))
                    arena->Reserve(ReservableBlobSize(size, t.GetReader().BytesLeft()));
            }
            root = memory::New<T>(*allocator, 16);
        }
        if (root == nullptr)
        {
            detail::SkipElement<TF, T>(t);
            return false;
        }
        t.Transfer(*root, name);
        if constexpr (kIsWrite<TF>)
            return true;
        else
        {
            if (CheckConstant(*root))
                return true;
            ReportDamagedConstant(name);
            root = memory::New<T>(*allocator, 16);
            size = root ? ComputeBlobSize(*root) : 0;
            return false;
        }
    }
}

// TransferConstantBlob with the owner's allocator set as the transfer's
// user data for its duration (what an asset's transfer does).
template <class TF, class T>
bool TransferOwnedBlob(TF& t, memory::Allocator& allocator, T*& root, const char* name, uint32_t& size,
                       const char* sizeName)
{
    void* saved = t.GetUserData();
    t.SetUserData(static_cast<void*>(&allocator));
    const bool sound = TransferConstantBlob(t, root, name, size, sizeName);
    t.SetUserData(saved);
    return sound;
}

// The blob image of a record graph for the running platform.
template <class T>
void BuildBlobImage(T& root, dynamic_array<uint8_t>& image)
{
    BuildBlob(root, image);
}

template <class T>
uint32_t ComputeBlobSize(T& root)
{
    dynamic_array<uint8_t> image(kMemDynamicArray);
    BuildBlob(root, image);
    return static_cast<uint32_t>(image.size());
}

// Packs a record graph into one block (alignment 16) from the allocator;
// size receives its bytes. The piecewise record is left to the caller.
template <class T>
T* PackIntoBlock(T& record, memory::Allocator& allocator, uint32_t& size)
{
    dynamic_array<uint8_t> image(kMemDynamicArray);
    BuildBlob(record, image);
    void* block = allocator.Allocate(image.size(), 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, image.data(), image.size());
    size = static_cast<uint32_t>(image.size());
    return static_cast<T*>(block);
}

// Replaces a packed block by the image of another record: in place when it
// fits the old block's size, else in a new block (the old one given back).
// size is the old block's size on entry and the new image's on return.
template <class T>
T* ReplacePackedBlock(T* packed, uint32_t& size, T& other, memory::Allocator& allocator)
{
    dynamic_array<uint8_t> image(kMemDynamicArray);
    BuildBlob(other, image);
    void* block = nullptr;
    if (packed)
    {
        memory::InPlaceAllocator inPlace(packed, size);
        block = inPlace.Allocate(image.size(), 16);
    }
    if (block == nullptr)
    {
        allocator.Deallocate(packed);
        block = allocator.Allocate(image.size(), 16);
        if (block == nullptr)
        {
            size = 0;
            return nullptr;
        }
    }
    std::memcpy(block, image.data(), image.size());
    size = static_cast<uint32_t>(image.size());
    return static_cast<T*>(block);
}
} // namespace kinetra::blob
