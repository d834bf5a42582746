/*
 * Manages the byte buffer behind a blob under construction, with a stack of open blocks whose top
 * receives the field writes. An offset field is written before its pointee exists: WriteOffsetPtr
 * predicts where the next block will start, and the ReserveBlock that follows must use the same
 * alignment to land there. EndBlock then returns writing to the enclosing block, just after that
 * field. ReduceCopy may afterwards drop the pointee from the blob's end and aim the field at an
 * equal earlier copy.
 */
#include "Runtime/objects/serialize/BlobBuildTransfer.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

#include <algorithm>

namespace
{
// Targets whose blobs hold 8-byte offsets.
bool TargetUses64BitOffsets(int32_t platform)
{
    return platform == kRunningPlatform || platform == 19 || platform == 20 || platform == 25;
}

uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    if (alignment <= 1)
        return value;
    // Works for powers of two only: 13 with alignment 8 gives 20 & ~7 = 16.
    return (value + alignment - 1) & ~(alignment - 1);
}
}

// The pending flag starts at 1 so that the first structure transferred, the root, opens a block of
// its own.
BlobBuildTransfer::BlobBuildTransfer(dynamic_array<uint8_t>& blob, TransferFlags flags, int32_t targetPlatform)
    : m_Flags(flags), m_UserData(nullptr), m_Blob(blob), m_TargetPlatform(targetPlatform), m_ReservePending(1),
      m_ReduceCopy(0), m_Use64BitOffsets(TargetUses64BitOffsets(targetPlatform) ? 1 : 0),
      m_Swap((flags & kSwapEndianess) ? 1 : 0), m_Blocks(kMemTempAlloc), m_RedirectedFields(kMemTempAlloc)
{
    m_Blocks.reserve(128);
}

uint64_t BlobBuildTransfer::RoundedBlobSize(uint64_t alignment) const { return RoundUp(m_Blob.size(), alignment); }

void BlobBuildTransfer::GrowBlob(uint64_t size)
{
    const size_t old = m_Blob.size();
    if (size <= old)
        return;
    // Doubling keeps a blob of many small blocks from reallocating per block.
    if (size > m_Blob.capacity())
        m_Blob.reserve(std::max<size_t>(static_cast<size_t>(size), m_Blob.capacity() * 2));
    m_Blob.resize_uninitialized(static_cast<size_t>(size));
    // Zeroed padding lets equal structures match byte for byte, which the comparison in ReduceCopy
    // relies on.
    std::memset(m_Blob.data() + old, 0, static_cast<size_t>(size) - old);
}

void BlobBuildTransfer::ReserveBlock(uint64_t size, const void* source, uint64_t alignment)
{
    const uint64_t offset = RoundedBlobSize(alignment);
    m_Blocks.push_back(BlobBlockRecord{offset, 0, source, size});
    GrowBlob(offset + size);
    m_ReservePending = 0;
}

void BlobBuildTransfer::EndBlock()
{
    if (!m_Blocks.empty())
        m_Blocks.pop_back();
}

void BlobBuildTransfer::WriteBytes(const void* data, uint64_t size)
{
    VELTO_FAIL_IF(m_Blocks.empty(), "Blob field written outside of a block.");
    BlobBlockRecord& block = m_Blocks.back();
    const uint64_t at = block.offset + block.bytesWritten;
    // A routine that writes more than its structure's size grows the blob
    // rather than writing past it.
    GrowBlob(at + size);
    std::memcpy(m_Blob.data() + at, data, static_cast<size_t>(size));
    block.bytesWritten += size;
}

void BlobBuildTransfer::AlignBlockPosition(uint64_t alignment)
{
    if (m_Blocks.empty())
        return;
    BlobBlockRecord& block = m_Blocks.back();
    // Counts from the block's start, which ReserveBlock has already aligned in the blob.
    block.bytesWritten = RoundUp(block.bytesWritten, alignment);
}

void BlobBuildTransfer::WriteOffsetValue(uint64_t position, int64_t offset)
{
    const uint64_t width = m_Use64BitOffsets ? 8 : 4;
    GrowBlob(position + width);
    if (m_Use64BitOffsets)
    {
        uint64_t v = static_cast<uint64_t>(offset);
        if (m_Swap)
            v = SwapBytes64(v);
        std::memcpy(m_Blob.data() + position, &v, 8);
    }
    else
    {
        // Distances can be negative after ReduceCopy: -24 is stored as 0xFFFFFFE8. They must fit
        // in 32 signed bits here.
        uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(offset));
        if (m_Swap)
            v = SwapBytes32(v);
        std::memcpy(m_Blob.data() + position, &v, 4);
    }
}

void BlobBuildTransfer::WriteOffsetPtr(bool hasTarget, BlobPointerResult* result, uint64_t alignment)
{
    m_ReservePending = hasTarget ? 1 : 0;
    VELTO_FAIL_IF(m_Blocks.empty(), "Blob field written outside of a block.");
    // With the blob ending at 24 and the field at 8, alignment 8 gives target 24 and a stored
    // distance of 16; a null pointer stores 0.
    const uint64_t target = RoundedBlobSize(alignment);
    BlobBlockRecord& block = m_Blocks.back();
    const uint64_t position = block.offset + block.bytesWritten;
    WriteOffsetValue(position, hasTarget ? static_cast<int64_t>(target - position) : 0);
    if (result)
    {
        // The size is taken before the pointee's padding, so shrinking to it removes the padding
        // too.
        if (hasTarget)
            *result = BlobPointerResult{position, target, m_Blob.size()};
        else
            *result = BlobPointerResult();
    }
    // WriteOffsetValue may have grown the blob; the record is still the same.
    BlobBlockRecord& current = m_Blocks.back();
    current.bytesWritten += m_Use64BitOffsets ? 8 : 4;
    if (IsForRunningPlatform())
        current.bytesWritten += 8; // the cached pointer, left zero
}

void BlobBuildTransfer::ReduceCopy(const BlobPointerResult& result, uint64_t alignment)
{
    if (!m_ReduceCopy)
        return;
    const uint64_t t = result.pointeePosition;
    if (t == BlobPointerResult::kNone || t == 0 || t > m_Blob.size())
        return;
    // Covers the pointee and the blocks appended after it for its own pointers.
    const uint64_t n = m_Blob.size() - t;
    if (alignment == 0)
        alignment = 1;
    // A pointee whose own pointers were redirected to earlier copies holds
    // offsets that leave it: equal bytes elsewhere would point elsewhere.
    for (uint64_t field : m_RedirectedFields)
        if (field >= t)
            return;
    const uint8_t* bytes = m_Blob.data();
    // Only a copy that lies wholly before the new one survives the shrink.
    const uint64_t limit = std::min<uint64_t>(t, result.sizeBeforePointee);
    for (uint64_t q = 0; q < t && q + n <= limit; q += alignment)
    {
        if (std::memcmp(bytes + q, bytes + t, static_cast<size_t>(n)) == 0)
        {
            // For a field at 8 and equal 16-byte copies at 32 and 48, the field gets 32 - 8 = 24
            // and the blob shrinks from 64 to 48.
            WriteOffsetValue(result.fieldPosition, static_cast<int64_t>(q) - static_cast<int64_t>(result.fieldPosition));
            m_Blob.resize_uninitialized(static_cast<size_t>(result.sizeBeforePointee));
            m_RedirectedFields.push_back(result.fieldPosition);
            return;
        }
    }
}
