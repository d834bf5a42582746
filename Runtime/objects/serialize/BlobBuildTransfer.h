#pragma once
// Lays a graph of plain structures linked by self-relative offset pointers
// out into one contiguous blob, so that the blob can be copied or mapped
// anywhere. A structure's field routine runs with this transfer: plain fields
// are copied into the structure's block, each offset pointer gets the
// distance to its pointee and the pointee is appended as a new block.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory/dynamic_array.h"
#include "Runtime/objects/serialize/TransferFlags.h"

// One open block of the blob: where it starts, how much of it the routine has
// written, what it was built from and how large it is.
struct BlobBlockRecord
{
    uint64_t offset;
    uint64_t bytesWritten;
    const void* source;
    uint64_t size;
};

// Where an offset pointer and its pointee went, for sharing equal pointees.
struct BlobPointerResult
{
    enum : uint64_t
    {
        kNone = 0xFFFFF
    };
    uint64_t fieldPosition = kNone;
    uint64_t pointeePosition = kNone;
    uint64_t sizeBeforePointee = kNone;
};

class BlobBuildTransfer
{
public:
    BlobBuildTransfer(dynamic_array<uint8_t>& blob, TransferFlags flags, int32_t targetPlatform);
    BlobBuildTransfer(const BlobBuildTransfer&) = delete;
    BlobBuildTransfer& operator=(const BlobBuildTransfer&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    TransferFlags GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    bool IsForRunningPlatform() const { return m_TargetPlatform == kRunningPlatform; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    BlobBuildTransfer& GetTransfer() { return *this; }

    bool IsReservePending() const { return m_ReservePending != 0; }
    bool GetReduceCopy() const { return m_ReduceCopy != 0; }
    // Set before building to share equal pointees.
    void SetReduceCopy(bool reduce) { m_ReduceCopy = reduce ? 1 : 0; }
    bool Uses64BitOffsets() const { return m_Use64BitOffsets != 0; }
    bool IsSwapped() const { return m_Swap != 0; }
    // Bytes an offset pointer field occupies in this blob.
    uint64_t GetOffsetPtrSize() const { return (m_Use64BitOffsets ? 8 : 4) + (IsForRunningPlatform() ? 8 : 0); }

    // Opens a block of size bytes (zero-filled) at the blob's end rounded up to
    // alignment, a power of two.
    void ReserveBlock(uint64_t size, const void* source, uint64_t alignment);
    // Closes the current block.
    void EndBlock();
    // Writes an offset pointer field at the current position of the current
    // block; its pointee, when it has one, gets the next block.
    void WriteOffsetPtr(bool hasTarget, BlobPointerResult* result, uint64_t alignment);
    // After the pointee was written: replaces it with an equal earlier copy.
    void ReduceCopy(const BlobPointerResult& result, uint64_t alignment);
    // An offset value at a blob position, in the blob's width and byte order.
    void WriteOffsetValue(uint64_t position, int64_t offset);

    size_t GetBlockDepth() const { return m_Blocks.size(); }
    const BlobBlockRecord& CurrentBlock() const { return m_Blocks.back(); }
    dynamic_array<uint8_t>& GetBlob() { return m_Blob; }

    // Copies size bytes at the current position of the current block.
    void WriteBytes(const void* data, uint64_t size);
    // Moves the current position up to a multiple of alignment within the block.
    void AlignBlockPosition(uint64_t alignment);
    void Align() { AlignBlockPosition(4); }
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsVersionOlderThan(int) const { return false; }

    // A plain field: at its natural alignment, in the blob's byte order. A
    // structure: its own block when one is pending, else inline.
    template <class T>
    bool Transfer(T& value, const char* = nullptr, TransferMetaFlags = 0)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        {
            AlignBlockPosition(alignof(T));
            if constexpr (sizeof(T) > 1)
            {
                if (m_Swap)
                {
                    T swapped = value;
                    SwapEndianBytes(swapped);
                    WriteBytes(&swapped, sizeof(T));
                    return true;
                }
            }
            WriteBytes(&value, sizeof(T));
        }
        else if constexpr (std::is_array_v<T>)
        {
            for (auto& e : value)
                Transfer(e);
        }
        else
            TransferStructure(value);
        return true;
    }

    // size and alignment default to the running platform's layout; a build for
    // another target passes the structure's size there.
    template <class T>
    void TransferStructure(T& value, uint64_t size = sizeof(T), uint64_t alignment = alignof(T))
    {
        if (m_ReservePending)
        {
            ReserveBlock(size, &value, alignment);
            value.Transfer(*this);
            EndBlock();
            return;
        }
        AlignBlockPosition(alignment);
        value.Transfer(*this);
        AlignBlockPosition(alignment);
    }

    // An offset pointer to one structure or value: P offers value_type and
    // Get() (the resolved pointee, null for none).
    template <class P>
    void TransferOffsetPtr(P& pointer, const char* = nullptr)
    {
        typedef typename P::value_type Pointee;
        Pointee* target = pointer.Get();
        AlignBlockPosition(m_Use64BitOffsets ? 8 : 4);
        BlobPointerResult result;
        WriteOffsetPtr(target != nullptr, m_ReduceCopy ? &result : nullptr, alignof(Pointee));
        if (target == nullptr)
            return;
        if constexpr (std::is_class_v<Pointee>)
            Transfer(*target);
        else
        {
            ReserveBlock(sizeof(Pointee), target, alignof(Pointee));
            Transfer(*target);
            EndBlock();
        }
        if (m_ReduceCopy)
            ReduceCopy(result, alignof(Pointee));
    }

    // A counted array: count elements behind an offset pointer (null for 0).
    template <class P>
    void TransferOffsetPtrArray(P& pointer, uint32_t count, const char* = nullptr)
    {
        typedef typename P::value_type Element;
        Element* elements = count ? pointer.Get() : nullptr;
        AlignBlockPosition(m_Use64BitOffsets ? 8 : 4);
        BlobPointerResult result;
        WriteOffsetPtr(elements != nullptr, m_ReduceCopy ? &result : nullptr, alignof(Element));
        if (elements == nullptr)
            return;
        ReserveBlock(uint64_t(count) * sizeof(Element), elements, alignof(Element));
        for (uint32_t i = 0; i < count; ++i)
            Transfer(elements[i]);
        EndBlock();
        if (m_ReduceCopy)
            ReduceCopy(result, alignof(Element));
    }

private:
    uint64_t RoundedBlobSize(uint64_t alignment) const;
    void GrowBlob(uint64_t size);

    TransferFlags m_Flags;
    void* m_UserData;
    dynamic_array<uint8_t>& m_Blob;
    int32_t m_TargetPlatform;
    uint8_t m_ReservePending;
    uint8_t m_ReduceCopy;
    uint8_t m_Use64BitOffsets;
    uint8_t m_Swap;
    dynamic_array<BlobBlockRecord> m_Blocks;
    // Offset fields that ReduceCopy pointed at earlier copies.
    dynamic_array<uint64_t> m_RedirectedFields;
};

// Builds the blob of a root structure for the running platform: the blob is
// cleared first, the root gets the first block.
template <class T>
void BuildBlob(T& root, dynamic_array<uint8_t>& blob, bool reduceCopies = false)
{
    blob.clear();
    BlobBuildTransfer transfer(blob, 0, kRunningPlatform);
    transfer.SetReduceCopy(reduceCopies);
    transfer.Transfer(root);
}
