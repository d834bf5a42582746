/*
 * Gives object loading and saving a byte cursor over a cache that hands out one locked block at a
 * time. The reader copies straight from its window while the bytes suffice; otherwise it checks
 * the range, then moves to another block or reads directly from the source. A failure sets a flag
 * that makes later checked reads return zeros until the next Init. Init and End bracket one
 * object's range, and a HeldBlock can carry the lock from one object to the next. The writer keeps
 * a block locked from Init to CompleteWriting and moves on as soon as one is full.
 */
#include "Runtime/objects/serialize/BlockStream.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

#include <algorithm>

// Aims the window at a member array with zero length, so a non-empty read takes the checked path.
// That path uses m_Source, so Init has to come first.
BlockStreamReader::BlockStreamReader()
    : m_ResourceImages{nullptr, nullptr, nullptr}, m_Cur(m_EmptyWindow), m_BlockBegin(m_EmptyWindow),
      m_BlockEnd(m_EmptyWindow), m_LockedEnd(m_EmptyWindow), m_Source(nullptr), m_BlockIndex(-1), m_BlockSize(1), m_StartPosition(0),
      m_EndPosition(0), m_OutOfBounds(false), m_BlockFailed(false), m_ActiveResourceImage(nullptr), m_WindowStart(0),
      m_EmptyWindow{0}
{
}

BlockStreamReader::~BlockStreamReader()
{
    if (m_Source && m_BlockIndex >= 0 && !m_BlockFailed)
        m_Source->UnlockCacheBlock(m_BlockIndex);
}

void BlockStreamReader::LockBlock(int32_t block, uint64_t position)
{
    m_BlockIndex = block;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Source->LockCacheBlock(block, &begin, &end);
    if (begin == nullptr || begin == end)
    {
        // Nothing to read there (past the end, or a failed read): an empty
        // window at the position, so every read takes the checked path.
        if (begin != nullptr)
            m_Source->UnlockCacheBlock(block);
        m_BlockFailed = true;
        m_BlockBegin = m_Cur = m_BlockEnd = m_EmptyWindow;
        m_WindowStart = position;
        return;
    }
    m_BlockFailed = false;
    m_BlockBegin = begin;
    m_BlockEnd = m_LockedEnd = end;
    m_WindowStart = static_cast<uint64_t>(block) * m_BlockSize;
    // Block 3 of 1024 bytes starts at 3072, so position 3100 puts the cursor 28 bytes in. Past the
    // end of a short block the cursor lands beyond m_BlockEnd, which is why reads first test that
    // the difference is not negative.
    m_Cur = m_BlockBegin + (position - m_WindowStart);
}

void BlockStreamReader::HeldBlock::Release()
{
    if (block >= 0)
        source->UnlockCacheBlock(block);
    block = -1;
    source = nullptr;
}

void BlockStreamReader::Init(CacheReaderBase* source, uint64_t start, uint64_t length, HeldBlock* held)
{
    m_Source = source;
    m_StartPosition = start;
    m_EndPosition = start + length;
    m_OutOfBounds = false;
    if (held != nullptr && held->block >= 0 && held->source == source && start >= held->windowStart &&
        start - held->windowStart < static_cast<uint64_t>(held->end - held->begin))
    {
        // The next object of a load starts in the block the last one ended
        // in, as a rule: taken over without asking the source again.
        m_BlockSize = held->blockSize;
        m_BlockIndex = held->block;
        m_BlockFailed = false;
        m_BlockBegin = held->begin;
        m_BlockEnd = m_LockedEnd = held->end;
        m_WindowStart = held->windowStart;
        m_Cur = m_BlockBegin + (start - m_WindowStart);
        // The lock now belongs to this reader; without this it would be unlocked twice.
        held->block = -1;
        held->source = nullptr;
    }
    else
    {
        if (held != nullptr)
            held->Release();
        m_BlockSize = source->GetCacheSize();
        LockBlock(static_cast<int32_t>(start / m_BlockSize), start);
    }
    const uint64_t windowEnd = m_WindowStart + static_cast<uint64_t>(m_BlockEnd - m_BlockBegin);
    // Trims the window to the object: start 100 and length 200 in a 1024-byte block at 0 leave 200
    // readable bytes. m_LockedEnd keeps the block's real end for End to hand on.
    if (windowEnd > m_EndPosition)
        m_BlockEnd = m_Cur + (m_EndPosition > start ? m_EndPosition - start : 0);
}

uint64_t BlockStreamReader::End(HeldBlock* held)
{
    const uint64_t position = GetPosition();
    const bool inLockedBlock = !m_BlockFailed && m_BlockIndex >= 0 &&
                               position <= m_WindowStart + static_cast<uint64_t>(m_LockedEnd - m_BlockBegin);
    // A position inside the locked block lies inside the data: only the
    // object's own range is left to check.
    if (!inLockedBlock || m_OutOfBounds || position < m_StartPosition || position > m_EndPosition)
        CheckBounds(position, 0);
    if (m_Source && m_BlockIndex >= 0 && !m_BlockFailed)
    {
        if (held != nullptr)
        {
            // A nested read of the same file may have handed one over already.
            held->Release();
            held->source = m_Source;
            held->block = m_BlockIndex;
            held->begin = m_BlockBegin;
            held->end = m_LockedEnd;
            held->windowStart = m_WindowStart;
            held->blockSize = m_BlockSize;
        }
        else
            m_Source->UnlockCacheBlock(m_BlockIndex);
    }
    // The reader no longer owns a lock, so the destructor has nothing to release.
    m_BlockIndex = -1;
    m_BlockFailed = false;
    m_BlockBegin = m_Cur = m_BlockEnd = m_EmptyWindow;
    m_WindowStart = position;
    return position;
}

void BlockStreamReader::Corrupted(const char* why)
{
    std::string message = "The file '" + m_Source->GetPathName() +
                          "' is corrupted! Remove it and launch velto again!\n[" + why + "]";
    WriteLogEntry(message.c_str(), 0, "", __LINE__, 0x8011, 0, 0, 0);
    m_OutOfBounds = true;
}

bool BlockStreamReader::CheckBounds(uint64_t p, uint64_t n)
{
    if (m_OutOfBounds)
        return false;
    const uint64_t end = p + n;
    if (end < p || end > m_Source->GetDataLength() || end > m_EndPosition || p < m_StartPosition)
    {
        Corrupted("Position out of bounds!");
        return false;
    }
    return true;
}

bool BlockStreamReader::CheckCount(int32_t count, uint64_t elementSize)
{
    // Dividing avoids an overflowing product: with 4000 bytes left, 1000 elements of 8 bytes fail
    // because 4000 / 8 is 500. An element size of 0 skips that test.
    if (count < 0 || (elementSize != 0 && static_cast<uint64_t>(count) > BytesLeft() / elementSize))
    {
        if (!m_OutOfBounds)
            Corrupted("Array size out of bounds!");
        return false;
    }
    return true;
}

void BlockStreamReader::SetPosition(uint64_t position)
{
    const int32_t block = static_cast<int32_t>(position / m_BlockSize);
    // A failed block is locked again even at the same index. No bounds are checked here; a
    // position whose block has no data gets the empty window, and the next read takes the checked
    // path.
    if (block != m_BlockIndex || m_BlockFailed)
    {
        if (m_BlockIndex >= 0 && !m_BlockFailed)
            m_Source->UnlockCacheBlock(m_BlockIndex);
        LockBlock(block, position);
        return;
    }
    m_Cur = m_BlockBegin + (position - m_WindowStart);
}

void BlockStreamReader::ReadSlow(void* destination, uint64_t n)
{
    const uint64_t p = GetPosition();
    if (!CheckBounds(p, n))
    {
        std::memset(destination, 0, n);
        return;
    }
    // Align may have moved the cursor past the window, so the block that holds p is locked first.
    SetPosition(p);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Reading 8 bytes at 1020 with 1024-byte blocks takes 4 here and 4 from the next block. Only
    // one block change is made, so n may not exceed the block size; Read cuts its pieces
    // accordingly.
    const uint64_t inWindow = m_Cur <= m_BlockEnd ? std::min<uint64_t>(n, static_cast<uint64_t>(m_BlockEnd - m_Cur)) : 0;
    std::memcpy(out, m_Cur, inWindow);
    if (inWindow == n)
    {
        m_Cur += n;
        return;
    }
    SetPosition(p + inWindow);
    const uint64_t rest = n - inWindow;
    if (m_BlockEnd - m_Cur < 0 || rest > static_cast<uint64_t>(m_BlockEnd - m_Cur))
    {
        // The block holding the rest could not be read.
        Corrupted("Block read failed!");
        // Clears the part already copied too, so the caller gets all zeros and the cursor returns
        // to p.
        std::memset(out, 0, n);
        SetPosition(p);
        return;
    }
    std::memcpy(out + inWindow, m_Cur, rest);
    m_Cur += rest;
}

void BlockStreamReader::Read(void* destination, uint64_t n)
{
    if (n == 0)
        return;
    if (m_BlockEnd - m_Cur >= 0 && n <= static_cast<uint64_t>(m_BlockEnd - m_Cur))
    {
        std::memcpy(destination, m_Cur, n);
        m_Cur += n;
        return;
    }
    uint64_t p = GetPosition();
    if (!CheckBounds(p, n))
    {
        std::memset(destination, 0, n);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    // A large payload is one direct read from its first byte to its last:
    // no part of it goes through a block slot and is copied again.
    if (n >= kWholeDirectReadBlocks * m_BlockSize)
    {
        if (!m_Source->DirectRead(out, p, n))
        {
            Corrupted("Block read failed!");
            std::memset(destination, 0, n);
            return;
        }
        SetPosition(p + n);
        return;
    }
    uint64_t left = n;
    const uint64_t intoBlock = p % m_BlockSize;
    if (intoBlock != 0)
    {
        // Brings p to a block boundary, so that whole blocks can go directly to the destination.
        // With 1024-byte blocks, 2000 bytes at 1000 split into 24, then 1024 directly, then 952,
        // if 2000 is below the threshold above.
        const uint64_t head = std::min(left, m_BlockSize - intoBlock);
        ReadSlow(out, head);
        out += head;
        left -= head;
        p += head;
    }
    const uint64_t limit = std::min(m_Source->GetDataLength(), p + left);
    const uint64_t whole = limit > p ? ((limit - p) / m_BlockSize) * m_BlockSize : 0;
    if (whole > 0)
    {
        if (!m_Source->DirectRead(out, p, whole))
        {
            Corrupted("Block read failed!");
            std::memset(destination, 0, n);
            return;
        }
        out += whole;
        left -= whole;
        p += whole;
        // The direct read left the window behind, and ReadSlow starts from the cursor.
        SetPosition(p);
    }
    while (left > 0)
    {
        const uint64_t piece = std::min(left, m_BlockSize);
        ReadSlow(out, piece);
        out += piece;
        left -= piece;
    }
}

bool BlockStreamReader::SkipIfNextBytesAre(const void* bytes, uint64_t n)
{
    const uint64_t p = GetPosition();
    // On a mismatch the cursor stays put, so the caller can read the same bytes normally.
    if (n > BytesLeft() || !m_Source->HoldsBytes(bytes, p, n))
        return false;
    SetPosition(p + n);
    return true;
}

void BlockStreamReader::Skip(uint64_t n)
{
    if (m_BlockEnd - m_Cur >= 0 && n <= static_cast<uint64_t>(m_BlockEnd - m_Cur))
        m_Cur += n;
    else
        SetPosition(GetPosition() + n);
}

void BlockStreamReader::Align()
{
    const uint64_t p = GetPosition();
    // Rounds the stream position, 13 to 16 for example, and may push the cursor past the window's
    // end; the next read notices and repositions.
    m_Cur += ((p + 3) & ~uint64_t(3)) - p;
}

void BlockStreamReader::SetActiveResourceImage(int slot)
{
    m_ActiveResourceImage = (slot >= 0 && slot < ResourceImageGroup::kSlotCount) ? m_ResourceImages[slot] : nullptr;
}

const uint8_t* BlockStreamReader::GetResourceImageData(uint64_t offset, uint64_t size)
{
    ResourceImage* image = m_ActiveResourceImage;
    // A selection serves one call: it is cleared even when the call fails.
    m_ActiveResourceImage = nullptr;
    VELTO_FAIL_IF_V(image == nullptr || image->GetData() == nullptr,
                    "Resource image for '" + m_Source->GetPathName() + "' couldn't be loaded!", nullptr);
    // Comparing with the remainder avoids overflow in offset + size: 90 and 20 fail for a 100-byte
    // image, where 10 remain.
    if (offset > image->GetSize() || image->GetSize() - offset < size)
    {
        Corrupted("Resource image range out of bounds!");
        return nullptr;
    }
    return image->GetData() + offset;
}

BlockStreamWriter::BlockStreamWriter()
    : m_Cur(nullptr), m_BlockBegin(nullptr), m_BlockEnd(nullptr), m_BlockIndex(0), m_Sink(nullptr)
{
}

void BlockStreamWriter::Init(CacheWriterBase* sink)
{
    m_Sink = sink;
    m_BlockIndex = 0;
    m_Sink->LockCacheBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_Cur = m_BlockBegin;
}

void BlockStreamWriter::WriteSlow(const void* source, uint64_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (n > 0)
    {
        const uint64_t room = static_cast<uint64_t>(m_BlockEnd - m_Cur);
        const uint64_t piece = std::min(room, n);
        std::memcpy(m_Cur, in, piece);
        m_Cur += piece;
        in += piece;
        n -= piece;
        if (m_Cur == m_BlockEnd)
        {
            m_Sink->UnlockCacheBlock(m_BlockIndex);
            ++m_BlockIndex;
            m_Sink->LockCacheBlock(m_BlockIndex, &m_BlockBegin, &m_BlockEnd);
            m_Cur = m_BlockBegin;
        }
    }
}

void BlockStreamWriter::Write(const void* source, uint64_t n)
{
    // An empty array hands over no storage at all.
    if (n == 0)
        return;
    // Strictly less: a write that fills the block exactly must go through WriteSlow, which locks
    // the next one.
    if (n < static_cast<uint64_t>(m_BlockEnd - m_Cur))
    {
        std::memcpy(m_Cur, source, n);
        m_Cur += n;
    }
    else
        WriteSlow(source, n);
}

void BlockStreamWriter::Align()
{
    const uint8_t zero = 0;
    // Position 5 gets three zeros and ends at 8.
    while ((GetPosition() & 3) != 0)
        WriteValue(zero);
}

void BlockStreamWriter::SetPosition(uint64_t position)
{
    const uint64_t size = m_Sink->GetCacheSize();
    const int32_t block = static_cast<int32_t>(position / size);
    // Only the current block and the one after it can be reached; for any other position the
    // cursor stays where it is.
    if (block == m_BlockIndex + 1)
    {
        m_Sink->UnlockCacheBlock(m_BlockIndex);
        m_BlockIndex = block;
        m_Sink->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
    }
    else if (block != m_BlockIndex)
        return;
    m_Cur = m_BlockBegin + (position - static_cast<uint64_t>(block) * size);
}

bool BlockStreamWriter::CompleteWriting()
{
    // The cursor marks the final size, so a caller that moved back has to return to the end first.
    const uint64_t size = GetPosition();
    m_Sink->UnlockCacheBlock(m_BlockIndex);
    return m_Sink->CompleteWriting(size);
}
