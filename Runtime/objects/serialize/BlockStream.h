#pragma once
// The read and write cursors of the byte-stream transfers. Basic values are
// read and written inline; only a value crossing a block boundary calls out.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/objects/serialize/CacheReader.h"

class BlockStreamReader
{
public:
    BlockStreamReader();
    ~BlockStreamReader();
    BlockStreamReader(const BlockStreamReader&) = delete;
    BlockStreamReader& operator=(const BlockStreamReader&) = delete;

    // A block lock handed from one reader to the next, so reads of
    // neighbouring objects do not unlock and lock the same block again.
    struct HeldBlock
    {
        CacheReaderBase* source = nullptr;
        int32_t block = -1;
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        // The block's absolute position, and the source's block size.
        uint64_t windowStart = 0;
        uint64_t blockSize = 0;
        // Unlocks the held block, if any.
        void Release();
    };

    // With held, a lock on start's block is taken over from it; any other
    // block it holds is unlocked.
    void Init(CacheReaderBase* source, uint64_t start, uint64_t length, HeldBlock* held = nullptr);
    // The absolute position; unlocks the block, or with held hands its lock
    // over to it.
    uint64_t End(HeldBlock* held = nullptr);

    template <class T>
    inline void ReadValue(T& value)
    {
        if (m_BlockEnd - m_Cur >= static_cast<std::ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(&value, m_Cur, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            ReadSlow(&value, sizeof(T));
    }
    void Read(void* destination, uint64_t n);
    void Skip(uint64_t n);
    // Whether the next n bytes are `bytes`: the cursor passes them if so and
    // stays where it is otherwise.
    bool SkipIfNextBytesAre(const void* bytes, uint64_t n);
    void Align();
    void SetPosition(uint64_t position);
    uint64_t GetPosition() const { return m_WindowStart + static_cast<uint64_t>(m_Cur - m_BlockBegin); }
    // Bytes between the cursor and the end of the readable range.
    uint64_t BytesLeft() const
    {
        const uint64_t p = GetPosition();
        return p < m_EndPosition ? m_EndPosition - p : 0;
    }

    uint8_t ReadUInt8At(uint64_t p) { return ReadAt<uint8_t>(p); }
    uint16_t ReadUInt16At(uint64_t p) { return ReadAt<uint16_t>(p); }
    int32_t ReadSInt32At(uint64_t p) { return ReadAt<int32_t>(p); }
    uint32_t ReadUInt32At(uint64_t p) { return ReadAt<uint32_t>(p); }
    float ReadFloatAt(uint64_t p) { return ReadAt<float>(p); }
    int64_t ReadSInt64At(uint64_t p) { return ReadAt<int64_t>(p); }
    uint64_t ReadUInt64At(uint64_t p) { return ReadAt<uint64_t>(p); }
    template <class T>
    T ReadAt(uint64_t p)
    {
        SetPosition(p);
        T v;
        ReadValue(v);
        return v;
    }

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Logs the corruption message when [position, position + n) is outside the
    // readable range; false then.
    bool CheckBounds(uint64_t position, uint64_t n);
    // Refuses a count the remaining bytes cannot hold: logs the corruption
    // message and answers false.
    bool CheckCount(int32_t count, uint64_t elementSize);

    const uint8_t* GetResourceImageData(uint64_t offset, uint64_t size);
    void SetActiveResourceImage(int slot);
    bool HasActiveResourceImage() const { return m_ActiveResourceImage != nullptr; }
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    ResourceImage* m_ResourceImages[ResourceImageGroup::kSlotCount];

    CacheReaderBase* GetSource() const { return m_Source; }

private:
    // Reads of at least this many blocks go to the source in one request.
    static constexpr uint64_t kWholeDirectReadBlocks = 4;
    void ReadSlow(void* destination, uint64_t n);
    void Corrupted(const char* why);
    void LockBlock(int32_t block, uint64_t position);

    uint8_t* m_Cur;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    // The locked block's own end (m_BlockEnd may stop at the object's end).
    uint8_t* m_LockedEnd;
    CacheReaderBase* m_Source;
    int32_t m_BlockIndex;
    uint64_t m_BlockSize;
    uint64_t m_StartPosition;
    uint64_t m_EndPosition;
    bool m_OutOfBounds;
    bool m_BlockFailed;
    ResourceImage* m_ActiveResourceImage;
    // Absolute position of m_BlockBegin.
    uint64_t m_WindowStart;
    uint8_t m_EmptyWindow[1];
};

class BlockStreamWriter
{
public:
    BlockStreamWriter();
    void Init(CacheWriterBase* sink);
    template <class T>
    inline void WriteValue(const T& value)
    {
        if (m_Cur + sizeof(T) < m_BlockEnd)
        {
            std::memcpy(m_Cur, &value, sizeof(T));
            m_Cur += sizeof(T);
        }
        else
            WriteSlow(&value, sizeof(T));
    }
    void Write(const void* source, uint64_t n);
    void Align();
    uint64_t GetPosition() const { return static_cast<uint64_t>(m_Cur - m_BlockBegin) + static_cast<uint64_t>(m_BlockIndex) * m_Sink->GetCacheSize(); }
    void SetPosition(uint64_t position);
    bool CompleteWriting();

private:
    void WriteSlow(const void* source, uint64_t n);
    uint8_t* m_Cur;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    int32_t m_BlockIndex;
    CacheWriterBase* m_Sink;
};
